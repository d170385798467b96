// What the entry of a packet's rows decides row by row: which refusals of the
// trading system stop a run whatever the options say, and how often the
// counters of a run are repainted. User-interface thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include <QCursor>
#include <QString>
#include <vector>

#include "forms/base_dialog.h"
#include "table_actions/market_type.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace connection {
class TIvraManager;
class TZarelJob;
}  // namespace connection

namespace controls {
class TVyxGrid;
}

namespace table {
class TVyxColumn;
class TVyxParams;
class TVyxRecord;
}  // namespace table

namespace transactions {

// Whether the trading system's error code Code ends a packet run on a
// connection to Markets: the futures and commodity markets have their own list.
bool IsFatalErrorCode(int32_t Code, table::TVyxMarketTypes Markets);
// False for a successful job; else whether the code of its error text is fatal.
bool IsFatalResult(const connection::TZarelJob* Job, table::TVyxMarketTypes Markets);

// Lets a refresh through at most once per interval on a monotonic clock; a
// refresh held back stays pending until the next one that passes.
class TProgressThrottle {
public:
  using TClock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kInterval{200};

  // True when the refresh may run now (and is then counted as done).
  bool Pass(TClock::time_point Now = TClock::now());
  bool Pending() const { return fPending; }

private:
  // 64-bit ticks, so the interval never wraps in a long session.
  std::optional<TClock::time_point> fLast;
  bool fPending = false;
};

class THBDialogClass;
class TfrmBaseOrderPacket;

namespace detail {
class TPacketJobRelay;
}

// Enters the rows of one packet page, all or the selected ones, one
// transaction per row: each row's outcome is written back into its entry
// status ("Y" or "N"), and entered rows may leave the packet. Submission is
// asynchronous; in the high-speed mode up to three jobs wait in the queue.
class TdlgExecutePacket : public forms::TdlgBase {
  Q_OBJECT

public:
  // The posted call that looks again whether the run may finish.
  static constexpr uint32_t kFinishedMessage = 2025;
  // More rows than this offer the high-speed mode.
  static constexpr int kBatchThreshold = 1000;

  TdlgExecutePacket(QWidget* AOwner, connection::TIvraManager* AManager, TfrmBaseOrderPacket* AFrame,
                    bool AExecuteAll);
  ~TdlgExecutePacket() override;

  QPushButton* Close;
  QPushButton* StartStop;
  QProgressBar* ProgressBar;
  QLabel* Status;
  QLabel* ResultIcon;
  QLabel* TotalsNum;
  QLabel* SuccessNum;
  QLabel* ErrorsNum;
  QCheckBox* ExecuteAgain;
  QCheckBox* DeleteExecuted;
  QCheckBox* ValidateParams;
  QCheckBox* AskConfirmation;
  QCheckBox* ShowSuccess;
  QCheckBox* CloseDone;
  QWidget* BatchPanel;
  QCheckBox* BatchMode;
  QTimer* ProgressTimer;

  QString DonePrompt = QStringLiteral("Packet entered.");
  QString StopPrompt = QStringLiteral("Stop");
  QString StartPrompt = QStringLiteral("Continue");
  QString ErrorPrompt = QStringLiteral("Interrupt execution");
  QString NoAskPrompt = QStringLiteral("Don't show execution results");

  int TotalCount() const { return FTotalCount; }
  int SuccessCount() const { return FSuccessCount; }
  int ErrorCount() const { return FErrorCount; }
  int ExecutedCount() const { return FExecutedCount; }
  int Executing() const { return FExecuting; }
  bool Running() const { return FRunning; }
  bool IsFinished() const { return FFinished; }
  // How often the counters were repainted.
  int ProgressRepaints() const { return fRepaints; }

  void UpdateActions() override;
  void StartStopClick();
  void BatchModeClick();
  // Whether the dialog may close now: not while a run is under way or
  // transactions are in flight on a live connection.
  bool FormCloseQuery();
  void done(int Result) override;

protected:
  bool event(QEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;

private:
  friend class detail::TPacketJobRelay;

  table::TVyxRecord* FindNext(table::TVyxRecord* After);
  bool SkipEntered(table::TVyxRecord* Row);
  void Start();
  void ExecuteBatch();
  void ExecuteNext();
  void StopRun();
  void RowCompleted(connection::TZarelJob* Job);
  int ShowResult(connection::TZarelJob* Job);
  void UpdateProgress();
  void DeleteExecutedRows();
  void Finished();
  bool Connected() const;
  void RestoreCursor();
  bool Selected(table::TVyxRecord* Row) const;

  connection::TIvraManager* FManager;
  controls::TVyxGrid* FGrid;
  std::vector<table::TVyxRecord*> FDeleted;
  bool FExecuteAll;
  int FTotalCount = 0;
  int FSuccessCount = 0;
  int FErrorCount = 0;
  int FExecutedCount = 0;
  table::TVyxRecord* FNextRecord = nullptr;
  bool FRunning = false;
  bool FFinished = false;
  int FExecuting = 0;
  int FContinueAnswer = 0;
  QString FTransName;
  QString FTotalsPrompt;
  const THBDialogClass* FDialogClass;
  QString FConfirmPrompt;
  bool fDontAskConfirmAgain = false;
  bool fDontValidateAgain = false;
  bool fCursorSet = false;
  TfrmBaseOrderPacket* fFrame;
  table::TVyxColumn* fEntryStatusColumn = nullptr;
  bool fDialogOpened = false;
  TProgressThrottle fProgress;
  int fRepaints = 0;
  detail::TPacketJobRelay* fRelay;
};

}  // namespace transactions
