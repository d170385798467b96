/*
 * Runs one transaction for many parameter sets behind a modal progress window. MassExecute turns
 * the chosen rows into sets, sorts, limits and confirms them, then calls Execute. Showing the
 * window posts the first step; NextStep submits jobs, and TransactionDone counts each reply and
 * posts the next step until all are back or the user stops. fCurrent, fSubmitted and fExecCount
 * track what is taken, sent and returned, and fClosed blocks further steps. The sets must be
 * complete and in order before Execute, since jobs are matched to them by index.
 */
#include "transactions/mass_execution.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <climits>

#include "connection/library/jobs.h"
#include "connection/session/client.h"
#include "connection/session/facade.h"
#include "connection/session/job_queue.h"
#include "controls/actions/context_action.h"
#include "forms/dialog_parameters.h"
#include "forms/task_dialog.h"
#include "foundation/application/posted_messages.h"
#include "foundation/rights/access_manager.h"
#include "foundation/tables/param_refs.h"
#include "foundation/text/message_catalogue.h"
#include "foundation/text/translator.h"
#include "marketdata/description/message.h"
#include "rtl/format.h"
#include "table/grid_bookmarks.h"
#include "table/params.h"
#include "table/record.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "table_actions/context.h"
#include "transactions/job_relay.h"
#include "transactions/transaction_texts.h"

namespace transactions {

// Carries the name a failed transaction is listed under. MassExecute fills it from aNameParams and
// TransactionDone reads it back.
const QString TdlgMultipleExecute::kTransIdParam = QStringLiteral("$TRANSID$");

namespace {

constexpr const char* kSection = "MultipleExecute";

using TText = detail::TCatalogueText;

constexpr TText kInterrupted{"Interrupted", "Interrupted"};
constexpr TText kSuccess{"Success", "Succeded"};
constexpr TText kPartialSuccess{"PartialSuccess", "Executed with errors"};
constexpr TText kFailure{"Failure", "Failed"};
// The numbers are filled by position, so ShowResult must pass them as returned, total, good and
// bad: 5, 8, 4, 1 reads as 5 of 8 executed, 4 ok, 1 bad.
constexpr TText kResult{"Result", "Executed:\t%d of %d\r\nOk:\t%d\r\nBad:\t%d"};
constexpr TText kEmptyPacket{"MassExecEmptyPkt", "No records found to process"};
constexpr TText kTooBigPacketMain{"MassExecTooBigPktM", "Not more than %d %[record;records] can be processed at once"};
// Takes the selected number first and the limit second; the plural form is chosen by the selected
// number.
constexpr TText kTooBigPacketText{"MassExecTooBigPktT",
                                  "You've selected %d %[record;records]. Whould you like to process first %d ones"};

QString Text(const TText& T) {
  return foundation::Translator().Translate(QString::fromLatin1(kSection), QString::fromLatin1(T.Key),
                                            QString::fromUtf8(T.Default));
}

// A steady clock keeps the pause between progress updates right even when the system time is
// changed during a run.
int64_t MonotonicMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

enum class TResultKind { Interrupted, Success, PartialSuccess, Failure };

// The jobs waiting for the trading client's worker: those the client holds
// back and those in the worker's own queue. The facade's PendingJobCount
// counts the first kind only (while connected there are none), as the main
// window's enabling of its actions wants it.
int WaitingJobs(connection::TIvraManager* Manager) {
  if (auto* queue = dynamic_cast<connection::TZynJobQueue*>(&Manager->Principal()->JobQueue()))
    return queue->PendingCount();
  return Manager->PendingJobCount();
}

}  // namespace

namespace detail {

// The completion handler of the dialog's transactions. The facade keeps no
// owner with a job, so a completion may arrive after the dialog is freed (a
// run stopped with transactions in flight): the relay outlives the dialog
// until the last of them is back, and drops what comes for a dialog that is
// gone. A job the session drops without completing leaves the relay behind.
class TMultipleExecuteRelay : public TJobRelay<TdlgMultipleExecute> {
public:
  using TJobRelay::TJobRelay;

  // The job brings back the index SubmitOne gave it, so each reply reaches its own set even when
  // replies come out of order.
  void Done(QObject*, connection::TZarelJob* Job) {
    if (TdlgMultipleExecute* dialog = Arrived()) dialog->TransactionDone(int(Job->UserRef()), Job);
  }
};

}  // namespace detail

TdlgMultipleExecute::TdlgMultipleExecute(QWidget* aOwner, connection::TIvraManager* aManager)
    : fManager(aManager), fRelay(new detail::TMultipleExecuteRelay(this)) {
  // The flags are passed along because setParent with a parent alone would clear them and embed
  // the dialog in its owner instead of keeping it a window.
  if (aOwner) setParent(aOwner, windowFlags() | Qt::Dialog);
  setObjectName(QStringLiteral("dlgMultipleExecute"));
  SetCaption(QStringLiteral("Multiple Execute"));
  auto* layout = new QGridLayout(this);  // owned by the dialog
  auto* totals = new QLabel(QStringLiteral("Done:"), this);  // owned by the dialog
  totals->setObjectName(QStringLiteral("Totals"));
  fTotalsNum = new QLabel(QStringLiteral("%d of %d ..."), this);  // owned by the dialog
  fTotalsNum->setObjectName(QStringLiteral("TotalsNum"));
  auto* success = new QLabel(QStringLiteral("Succeded:"), this);  // owned by the dialog
  success->setObjectName(QStringLiteral("Success"));
  fSuccessNum = new QLabel(QStringLiteral("%d"), this);  // owned by the dialog
  fSuccessNum->setObjectName(QStringLiteral("SuccessNum"));
  auto* errors = new QLabel(QStringLiteral("Errors:"), this);  // owned by the dialog
  errors->setObjectName(QStringLiteral("Errors"));
  fErrorsNum = new QLabel(QStringLiteral("%d"), this);  // owned by the dialog
  fErrorsNum->setObjectName(QStringLiteral("ErrorsNum"));
  fProgressBar = new QProgressBar(this);  // owned by the dialog
  fProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  fProgressBar->setOrientation(Qt::Horizontal);
  fProgressBar->setTextVisible(false);
  fStop = new QPushButton(QStringLiteral("Stop"), this);  // owned by the dialog
  fStop->setObjectName(QStringLiteral("Stop"));
  // Otherwise Qt would make this sole button the default one, and pressing Enter would stop the
  // run.
  fStop->setAutoDefault(false);
  fProgressTimer = new QTimer(this);  // owned by the dialog
  fProgressTimer->setObjectName(QStringLiteral("ProgressTimer"));
  fProgressTimer->setInterval(1000);

  layout->addWidget(totals, 0, 0);
  layout->addWidget(fTotalsNum, 0, 1);
  layout->addWidget(success, 1, 0);
  layout->addWidget(fSuccessNum, 1, 1);
  layout->addWidget(errors, 2, 0);
  layout->addWidget(fErrorsNum, 2, 1);
  layout->addWidget(fProgressBar, 3, 0, 1, 2);
  layout->addWidget(fStop, 4, 0, 1, 2, Qt::AlignHCenter);
  layout->setColumnStretch(1, 1);
  setMinimumWidth(320);

  connect(fStop, &QPushButton::clicked, this, [this] { StopClick(); });
  connect(fProgressTimer, &QTimer::timeout, this, [this] { ProgressTimerTimer(); });
  AfterConstruction();
  // Read back from the label, so that the text it has after AfterConstruction becomes the format.
  // This has to happen before the first ShowProgress overwrites the label with numbers.
  fTotalsPrompt = fTotalsNum->text();
}

TdlgMultipleExecute::~TdlgMultipleExecute() {
  RestoreCursor();
  // The relay is told and not deleted, because jobs still in flight will call it.
  fRelay->WindowGone();
}

// Builds one set in layers: a copy of aParams, then the values of the record, then references
// resolved against aMoreParams. The condition is asked first, and an empty one admits every
// record.
void TdlgMultipleExecute::Add(const table::TVyxParams* aParams, table::TVyxParams* aMoreParams,
                              table::TVyxRecord* aRecord, const TRecordShouldBeAdded& aCondition) {
  if (aCondition && !aCondition(aRecord)) return;
  auto set = std::make_unique<table::TVyxParams>();
  if (aParams) set->Assign(aParams);
  if (aRecord) foundation::LoadParamsFromRecord(set.get(), aRecord, false);
  if (aMoreParams) foundation::ResolveParamReferences(set.get(), aMoreParams);
  fTransList.push_back(std::move(set));
}

void TdlgMultipleExecute::Add(const table::TVyxParams* aParams, table::TVyxGridBookmarks* aRecords,
                              const TRecordShouldBeAdded& aCondition) {
  if (!aRecords) return;
  for (int i = 0; i < aRecords->Count(); ++i) Add(aParams, nullptr, aRecords->GetItem(i), aCondition);
}

// The action's parameters serve as the template of each set, the context's only to resolve
// references in it.
void TdlgMultipleExecute::Add(controls::TVyxContextAction* aAction, table::IVyxContext* aContext,
                              table::TVyxGridBookmarks* aRecords, const TRecordShouldBeAdded& aCondition) {
  if (!aRecords) return;
  const table::TVyxParams* actionParams = aAction ? aAction->Params() : nullptr;
  table::TVyxParams* contextParams = aContext ? aContext->GetParams() : nullptr;
  for (int i = 0; i < aRecords->Count(); ++i) Add(actionParams, contextParams, aRecords->GetItem(i), aCondition);
}

// Reaches only the sets added so far; one added later does not get the value.
void TdlgMultipleExecute::Put(const QString& aName, const rtl::Variant& aValue) {
  for (auto& set : fTransList) set->Put(aName, aValue);
}

// CompareFunc returns a negative number when Left goes first and must give a consistent order, as
// std::sort requires. Sets that compare equal may end up in any order. Not to be called during a
// run, because replies are matched by position.
void TdlgMultipleExecute::SortTransactions(TVyxParamsCompare CompareFunc) {
  VYX_ASSERT(CompareFunc != nullptr, "SortTransactions needs a comparison function");
  std::sort(fTransList.begin(), fTransList.end(),
            [CompareFunc](const auto& Left, const auto& Right) { return CompareFunc(Left.get(), Right.get()) < 0; });
}

// An outcome is 1 for success, -1 for failure and 0 while no reply has come, so an unsent or
// unanswered transaction does not count as succeeded. Before Execute, or for an index out of
// range, the answer is false.
bool TdlgMultipleExecute::Succeeded(int Index) const {
  return Index >= 0 && size_t(Index) < fOutcomes.size() && fOutcomes[size_t(Index)] > 0;
}

// Blocks until the window closes and returns true only if every set came back without an error:
// with 5 sets, 4 good and 1 bad give false, and so does a run stopped after 4.
bool TdlgMultipleExecute::Execute(const QString& aTransName, bool ShowSuccess) {
  fTransName = aTransName;
  if (marketdata::TZarelMessage* description = fManager ? fManager->FindTransaction(aTransName) : nullptr)
    if (!description->Caption().isEmpty()) SetCaption(description->Caption());
  const int count = int(fTransList.size());
  // Small runs send one job and wait for its reply; larger ones keep several under way, as
  // NextStep decides.
  fBatchMode = count > kBatchModeThreshold;
  // Qt shows a busy indicator for a range of 0 to 0, hence at least 1.
  fProgressBar->setMaximum(std::max(count, 1));
  fOutcomes.assign(fTransList.size(), 0);
  // Nothing to run: nothing failed, and no completion would ever close the window.
  if (count == 0) return true;
  ShowProgress(true);
  fProgressTimer->start();
  exec();
  fProgressTimer->stop();
  // Steps still posted and replies still to come must not submit anything more.
  fClosed = true;
  RestoreCursor();
  // An error thrown while submitting is kept by SubmitOne and raised here, outside Qt's event
  // handling, so it reaches the caller of Execute. No result box is shown then.
  if (fSubmitError) std::rethrow_exception(std::exchange(fSubmitError, nullptr));
  // Taken before the result box opens, as replies arriving while it is open can still move the
  // counters.
  const bool success = fExecCount >= count && fBadCount == 0;
  ShowResult(ShowSuccess);
  return success;
}

void TdlgMultipleExecute::showEvent(QShowEvent* Event) {
  TdlgBase::showEvent(Event);
  FormActivate();
}

void TdlgMultipleExecute::FormActivate() {
  // A window can be shown more than once, but the run must start once. A run stopped before it
  // began has fCurrent at INT_MAX and does not start either.
  if (fStarted || fCurrent != 0) return;
  fStarted = true;
  foundation::PostMessage(this, kNextStepMessage, 0, 0);
}

// Each step comes as a posted message, so the window can paint and the Stop button can react
// between steps.
bool TdlgMultipleExecute::event(QEvent* Event) {
  if (Event->type() == foundation::TMessageEvent::EventType()) {
    const foundation::TMessage& message = static_cast<foundation::TMessageEvent*>(Event)->Message();
    if (message.Msg == kNextStepMessage) {
      ShowProgress();
      NextStep();
      return true;
    }
  }
  return TdlgBase::event(Event);
}

void TdlgMultipleExecute::NextStep() {
  // A step posted before the window closed may still be delivered afterwards.
  if (fClosed) return;
  if (!fBatchMode) {
    SubmitOne();
    return;
  }
  // The connection's queue is filled up to three waiting jobs. A job the
  // worker has taken no longer waits, nor does one whose completion is still
  // on its way back, so the queue's count alone would let every step add
  // three more: the run's own jobs not yet back are bounded too (three
  // waiting and one running). With none of its own out, the run always sends
  // one, or no completion would come to take the next step.
  while (!fClosed && fCurrent < int(fTransList.size())) {
    const int outstanding = fSubmitted - fExecCount;
    // With 3 jobs out and 2 of them waiting another one is sent; with 4 out the loop ends whatever
    // the queue reports. The next reply posts a new step, which fills the gap.
    if (outstanding > 0 && (outstanding > kBatchPendingJobs || WaitingJobs(fManager) >= kBatchPendingJobs)) break;
    SubmitOne();
  }
}

void TdlgMultipleExecute::SubmitOne() {
  // Also catches a stopped run, whose fCurrent is INT_MAX, before the increment below could
  // overflow it.
  if (fCurrent >= int(fTransList.size())) return;
  if (!fCursorSet) {
    // The application-start cursor: the user may go on working meanwhile.
    const QCursor* current = QGuiApplication::overrideCursor();
    // Qt keeps override cursors on a stack. An existing one is replaced and remembered, otherwise
    // a new one is pushed, and RestoreCursor has to undo whichever was done.
    fSavedCursor = current ? std::optional<QCursor>(*current) : std::nullopt;
    if (current) QGuiApplication::changeOverrideCursor(QCursor(Qt::BusyCursor));
    else QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    fCursorSet = true;
  }
  const int index = fCurrent++;
  connection::TZarelJobFlags flags;
  flags.Include(connection::mjfEmergentRefresh);
  flags.Include(connection::mjfNotWaitable);
  // Counted before Execute, so that a reply arriving during the call would never find more jobs
  // returned than sent. The catch takes both counts back, since no reply will come for a job that
  // failed to start.
  fRelay->Sent();
  ++fSubmitted;
  try {
    fManager->Execute(fTransName, fTransList[size_t(index)].get(),
                      rtl::MakeDelegate(fRelay, &detail::TMultipleExecuteRelay::Done), index, flags, nullptr);
  } catch (...) {
    fRelay->Unsent();
    --fSubmitted;
    // Closing through fClosed also ends the loop in NextStep.
    fSubmitError = std::current_exception();
    fClosed = true;
    done(forms::mrCancel);
  }
}

// Books one reply, then closes the window or asks for the next step. Replies that arrive after
// closing are still counted while the dialog exists, but go no further than OnCompletion.
void TdlgMultipleExecute::TransactionDone(int Index, connection::TZarelJob* Job) {
  ++fExecCount;
  fLastReply = Job->ErrorMsg();
  const bool ok = Job->Success();
  if (Index >= 0 && size_t(Index) < fOutcomes.size()) fOutcomes[size_t(Index)] = ok ? 1 : -1;
  if (ok) {
    ++fOkCount;
  } else {
    ++fBadCount;
    // Keeps the details short: after kMaxReportedFailures lines the next failure adds one "...",
    // and later ones add nothing.
    if (fBadCount <= kMaxReportedFailures) {
      QString name;
      if (Index >= 0 && size_t(Index) < fTransList.size()) {
        const rtl::Variant id = fTransList[size_t(Index)]->Get(kTransIdParam);
        if (!id.IsNull() && !id.IsEmpty()) name = id.ToString();
      }
      // Without a name the line gets the number of replies so far, this one included: the third to
      // come back is "#3", whatever its place in the list.
      if (name.isEmpty()) name = rtl::Format("#%d", fExecCount);
      fDetails += rtl::Format("%s: %s\r\n", name, fLastReply);
    } else if (fBadCount == kMaxReportedFailures + 1) {
      fDetails += QStringLiteral("...");
    }
  }
  ShowProgress();
  if (OnCompletion) OnCompletion();
  if (fClosed) return;
  // After Stop the first reply closes the window even if others are out. With 4 jobs in flight,
  // the remaining 3 arrive later through the relay.
  if (fCurrent == INT_MAX || fExecCount >= int(fTransList.size())) {
    fClosed = true;
    RestoreCursor();
    done(forms::mrOk);
    return;
  }
  // Posted rather than called, so the handler of this reply returns before the next job is
  // submitted.
  foundation::PostMessage(this, kNextStepMessage, 0, 0);
}

void TdlgMultipleExecute::StopClick() {
  if (fClosed) return;
  // Marks the run as stopped: no index is left to submit, and TransactionDone closes the window on
  // the next reply.
  fCurrent = INT_MAX;
  // Nothing in flight: no completion will come to close the window.
  if (fSubmitted == fExecCount) {
    fClosed = true;
    RestoreCursor();
    done(forms::mrOk);
  }
}

// Qt calls this for Escape and for closing the window. Both act like Stop, so the dialog does not
// vanish while a reply is awaited.
void TdlgMultipleExecute::reject() { StopClick(); }

// Shows the numbers ShowProgress held back; without it they would stay stale until the next reply.
void TdlgMultipleExecute::ProgressTimerTimer() {
  if (fProgressPending) ShowProgress(true);
}

// Redraws at most once per kProgressInterval unless forced, so a fast run does not spend its time
// on labels. A skipped update is left to the timer.
void TdlgMultipleExecute::ShowProgress(bool Force) {
  const int64_t now = MonotonicMs();
  if (!Force && now - fProgressUpdate < kProgressInterval) {
    fProgressPending = true;
    return;
  }
  fTotalsNum->setText(rtl::Format(fTotalsPrompt, fExecCount, int(fTransList.size())));
  fSuccessNum->setText(rtl::Format("%d", fOkCount));
  fErrorsNum->setText(rtl::Format("%d", fBadCount));
  fProgressBar->setValue(std::min(fExecCount, fProgressBar->maximum()));
  fProgressUpdate = now;
  fProgressPending = false;
}

// Several ways of ending a run call this, so fCursorSet lets only the first call act. A second one
// would take away a cursor set by someone else.
void TdlgMultipleExecute::RestoreCursor() {
  if (!fCursorSet) return;
  fCursorSet = false;
  if (fSavedCursor) QGuiApplication::changeOverrideCursor(*fSavedCursor);
  else QGuiApplication::restoreOverrideCursor();
  fSavedCursor.reset();
}

void TdlgMultipleExecute::ShowResult(bool ShowSuccess) {
  const int count = int(fTransList.size());
  // Tested in this order because a stopped run is interrupted even without errors: 7 of 10 back
  // and all good is Interrupted, 10 back with 3 bad is PartialSuccess, with 10 bad Failure.
  TResultKind kind = fExecCount < count ? TResultKind::Interrupted
                     : fBadCount == 0   ? TResultKind::Success
                     : fOkCount == 0    ? TResultKind::Failure
                                        : TResultKind::PartialSuccess;
  if (kind == TResultKind::Success && !ShowSuccess) return;
  // Stays in force for Interrupted and Failure, which set no kind of their own.
  forms::TMsgDlgTypeEx dialogKind = forms::mtError;
  QString kindText;
  switch (kind) {
    case TResultKind::Interrupted: kindText = Text(kInterrupted); break;
    case TResultKind::Success:
      kindText = Text(kSuccess);
      dialogKind = forms::mtInformation;
      break;
    case TResultKind::PartialSuccess:
      kindText = Text(kPartialSuccess);
      dialogKind = forms::mtWarning;
      break;
    case TResultKind::Failure: kindText = Text(kFailure); break;
  }
  QWidget* owner = parentWidget();
  // For a single transaction the reply itself says more than the totals would.
  if (count == 1 && fExecCount == 1) {
    forms::TaskMessageDlgFor(owner, fLastReply, dialogKind, {forms::mrClose}, 0, forms::mrClose, nullptr, QString());
    return;
  }
  std::unique_ptr<forms::TDialogParameter> memo;
  if (fBadCount > 0) memo = std::make_unique<forms::TdpMemo>(fDetails, false);
  forms::ExecuteTaskDialog(owner, QString(), rtl::Format(Text(kResult), fExecCount, count, fOkCount, fBadCount),
                           {forms::mrClose}, QStringList(), std::move(memo), nullptr,
                           rtl::Format("\"%s\": %s", Caption(), kindText), QString(), dialogKind, nullptr, 0,
                           forms::mrClose, nullptr);
}

void TdlgMultipleExecute::MassExecute(QWidget* aOwner, const QString& aTransaction,
                                      const table::TVyxParams* aActionParams, const QString& aConfirmation,
                                      TConfirmFlags aConfirmflags, table::TVyxView* aView,
                                      table::TVyxGridBookmarks* aSelection, const TRecordShouldBeAdded& aCondition,
                                      TVyxParamsCompare aCompare, const TVyxParamsName& aNameParams) {
  // The lambda may hold aConfirmation by reference because the other overload calls it before
  // returning.
  MassExecute(
      aOwner, aTransaction, aActionParams,
      [&aConfirmation](int Count) { return rtl::Format(foundation::Pluralize(aConfirmation, Count), Count); },
      aConfirmflags, aView, aSelection, aCondition, aCompare, aNameParams);
}

// Nothing is sent before the user agrees; each early return frees the dialog, never shown,
// together with its sets.
void TdlgMultipleExecute::MassExecute(QWidget* aOwner, const QString& aTransaction,
                                      const table::TVyxParams* aActionParams,
                                      const std::function<QString(int Count)>& aConfirmationFor,
                                      TConfirmFlags aConfirmflags, table::TVyxView* aView,
                                      table::TVyxGridBookmarks* aSelection, const TRecordShouldBeAdded& aCondition,
                                      TVyxParamsCompare aCompare, const TVyxParamsName& aNameParams) {
  // No selection at all means every row of the view, while an empty one means nothing to do.
  if (!aView || (aSelection && aSelection->Count() == 0)) return;
  auto dialog = std::make_unique<TdlgMultipleExecute>(aOwner, connection::TIvraManager::Instance());
  table::TVyxParams templ;
  if (aActionParams) templ.Assign(aActionParams);
  table::TVyxViewRecords* rows = aView->Records();
  // Walks the view and not the selection, so the sets follow the order of the view and selected
  // rows it does not hold are left out.
  for (int i = 0; i < rows->Count(); ++i) {
    table::TVyxRecord* row = rows->GetItem(i);
    if (!aSelection || aSelection->Contains(row)) dialog->Add(&templ, nullptr, row, aCondition);
  }
  if (aCompare) dialog->SortTransactions(aCompare);
  auto& queue = dialog->TransList();
  if (queue.empty()) {
    forms::TaskMessageDlgFor(aOwner, Text(kEmptyPacket), forms::mtInformation, {forms::mrClose}, 0, forms::mrClose,
                             nullptr, QString());
    return;
  }
  const QString withdrawAll = QStringLiteral("WdAllHbOrders");
  // The limit applies only if the group exists and the user belongs to it; otherwise the whole
  // queue goes on.
  if (int(queue.size()) > kMassExecuteLimit && foundation::AccessManager().HasGroup(withdrawAll) &&
      foundation::AccessManager().MemberOf(withdrawAll)) {
    const QString main = rtl::Format(foundation::Pluralize(Text(kTooBigPacketMain), kMassExecuteLimit),
                                     kMassExecuteLimit);
    const QString details = rtl::Format(foundation::Pluralize(Text(kTooBigPacketText), int(queue.size())),
                                        int(queue.size()), kMassExecuteLimit);
    if (forms::TaskMessageDlgFor(aOwner, main, forms::mtWarning, {forms::mrYes, forms::mrNo}, 0, forms::mrNo,
                                 nullptr, details) != forms::mrYes)
      return;
    // Keeps the first sets in sorted order, which is why sorting comes before the cut. The queue
    // is longer than the limit here, so resize only removes and adds no null sets.
    queue.resize(kMassExecuteLimit);
  }
  if (aNameParams)
    for (auto& set : queue) set->Put(kTransIdParam, rtl::Variant(aNameParams(set.get())))->SetVisible(false);
  // Counted after the cut, so the user confirms the number that will really be sent.
  const int count = int(queue.size());
  const QString confirmation = aConfirmationFor(count);
  if (!ConfirmTransactionOk(aOwner, confirmation, aTransaction, nullptr, aConfirmflags)) return;
  // The return value is not needed, since true makes ShowResult report success as well.
  dialog->Execute(aTransaction, true);
}

}  // namespace transactions
