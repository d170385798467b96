// One trading-system transaction executed many times, once per parameter set
// of a queue, with a progress window, a Stop button and a final report:
// withdrawing many orders, suspending a list of securities, re-creating
// schedule events. The queue is built from the rows of a view and a template
// set; MassExecute does the whole road for a table window's selection.
// User-interface thread only. The completions of the transactions arrive as
// queued calls; one that arrives after the dialog is gone is dropped.
#pragma once

#include <QCursor>
#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "forms/base_dialog.h"
#include "rtl/variant.h"
#include "transactions/confirmation.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace table {
class IVyxContext;
class TVyxGridBookmarks;
class TVyxParams;
class TVyxRecord;
class TVyxView;
}  // namespace table

namespace controls {
class TVyxContextAction;
}

namespace connection {
class TIvraManager;
class TZarelJob;
}  // namespace connection

namespace transactions {

// Whether a record enters the queue.
using TRecordShouldBeAdded = std::function<bool(table::TVyxRecord* Record)>;
// Orders two parameter sets for SortTransactions: negative, zero or positive.
using TVyxParamsCompare = int (*)(const table::TVyxParams* Left, const table::TVyxParams* Right);
// The text that names a queued set in the failure report ("$TRANSID$").
using TVyxParamsName = std::function<QString(table::TVyxParams* Params)>;

namespace detail {
class TMultipleExecuteRelay;
}

class TdlgMultipleExecute : public forms::TdlgBase {
  Q_OBJECT

public:
  // The message the dialog posts to itself to take the next step.
  static constexpr uint32_t kNextStepMessage = 1024;
  // Above this many sets several jobs wait in the connection's queue at once ...
  static constexpr int kBatchModeThreshold = 10000;
  // ... as many as this.
  static constexpr int kBatchPendingJobs = 3;
  // Failures listed in the report; later ones are summed up by "...".
  static constexpr int kMaxReportedFailures = 1000;
  // The sets a member of the withdraw-all group may run at once.
  static constexpr int kMassExecuteLimit = 1000;
  // The progress labels change at most this often (ms).
  static constexpr int64_t kProgressInterval = 200;
  // The "$TRANSID$" parameter: a set's name in the report, never sent.
  static const QString kTransIdParam;

  TdlgMultipleExecute(QWidget* aOwner, connection::TIvraManager* aManager);
  ~TdlgMultipleExecute() override;

  // A copy of aParams joins the queue, filled from aRecord when given and
  // its references to other parameters resolved from aMoreParams when given;
  // nothing when aCondition refuses the record.
  void Add(const table::TVyxParams* aParams, table::TVyxParams* aMoreParams, table::TVyxRecord* aRecord,
           const TRecordShouldBeAdded& aCondition = {});
  // The first Add for every row of aRecords, in bookmark order.
  void Add(const table::TVyxParams* aParams, table::TVyxGridBookmarks* aRecords,
           const TRecordShouldBeAdded& aCondition = {});
  // The first Add with the action's and the context's parameters for every row of aRecords.
  void Add(controls::TVyxContextAction* aAction, table::IVyxContext* aContext, table::TVyxGridBookmarks* aRecords,
           const TRecordShouldBeAdded& aCondition = {});
  // Sets the named parameter in every queued set.
  void Put(const QString& aName, const rtl::Variant& aValue);
  // Sorts the queue in place; equal sets keep no particular order.
  void SortTransactions(TVyxParamsCompare CompareFunc);

  // Runs the queue modally; true only when every transaction succeeded. An
  // error while submitting closes the dialog and is raised here.
  bool Execute(const QString& aTransName, bool ShowSuccess);

  // The whole road for the rows of a view (those of aSelection only, when
  // given): queue, sort, the limit question of the withdraw-all group, the
  // hidden names, the confirmation and the run.
  static void MassExecute(QWidget* aOwner, const QString& aTransaction, const table::TVyxParams* aActionParams,
                          const QString& aConfirmation, TConfirmFlags aConfirmflags, table::TVyxView* aView,
                          table::TVyxGridBookmarks* aSelection, const TRecordShouldBeAdded& aCondition,
                          TVyxParamsCompare aCompare, const TVyxParamsName& aNameParams);
  // The same with the confirmation made for the count of queued sets by the
  // caller, for a text that holds outside names and so is no format.
  static void MassExecute(QWidget* aOwner, const QString& aTransaction, const table::TVyxParams* aActionParams,
                          const std::function<QString(int Count)>& aConfirmationFor, TConfirmFlags aConfirmflags,
                          table::TVyxView* aView, table::TVyxGridBookmarks* aSelection,
                          const TRecordShouldBeAdded& aCondition, TVyxParamsCompare aCompare,
                          const TVyxParamsName& aNameParams);

  const std::vector<std::unique_ptr<table::TVyxParams>>& TransList() const { return fTransList; }
  std::vector<std::unique_ptr<table::TVyxParams>>& TransList() { return fTransList; }
  int ExecCount() const { return fExecCount; }
  int OkCount() const { return fOkCount; }
  int BadCount() const { return fBadCount; }
  const QString& Details() const { return fDetails; }
  const QString& LastReply() const { return fLastReply; }
  bool BatchMode() const { return fBatchMode; }
  // Whether the set at Index was executed and succeeded.
  bool Succeeded(int Index) const;

  QLabel* TotalsNum() const { return fTotalsNum; }
  QLabel* SuccessNum() const { return fSuccessNum; }
  QLabel* ErrorsNum() const { return fErrorsNum; }
  QProgressBar* ProgressBar() const { return fProgressBar; }
  QPushButton* StopButton() const { return fStop; }

  void FormActivate();
  void StopClick();
  void ProgressTimerTimer();

  // Told of every completion after it was counted (tests watch the queue with it).
  std::function<void()> OnCompletion;

protected:
  bool event(QEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void reject() override;

private:
  friend class detail::TMultipleExecuteRelay;

  void NextStep();
  void SubmitOne();
  void TransactionDone(int Index, connection::TZarelJob* Job);
  void ShowProgress(bool Force = false);
  void RestoreCursor();
  void ShowResult(bool ShowSuccess);

  connection::TIvraManager* fManager;
  std::vector<std::unique_ptr<table::TVyxParams>> fTransList;
  QString fTransName;
  int fCurrent = 0;
  int fExecCount = 0;
  int fOkCount = 0;
  int fBadCount = 0;
  QString fDetails;
  QString fTotalsPrompt;
  QString fLastReply;
  // Whether the run set the busy cursor, and the cursor before it (none: the
  // application had no cursor of its own).
  bool fCursorSet = false;
  std::optional<QCursor> fSavedCursor;
  bool fBatchMode = false;
  // Milliseconds of a monotonic clock.
  int64_t fProgressUpdate = 0;
  bool fProgressPending = false;
  bool fStarted = false;
  bool fClosed = false;
  int fSubmitted = 0;
  std::vector<int8_t> fOutcomes;  // per set: 0 not done, 1 success, -1 failure
  std::exception_ptr fSubmitError;
  // Receives the completions; outlives the dialog while jobs are in flight.
  detail::TMultipleExecuteRelay* fRelay;

  QLabel* fTotalsNum;
  QLabel* fSuccessNum;
  QLabel* fErrorsNum;
  QProgressBar* fProgressBar;
  QPushButton* fStop;
  QTimer* fProgressTimer;
};

}  // namespace transactions
