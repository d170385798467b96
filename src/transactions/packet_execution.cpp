/*
 * Enters the rows of a packet page as transactions and counts the replies. Start sets the run
 * going through ExecuteBatch; ExecuteNext turns the next row into parameters, asks the questions
 * that the options call for and sends one job. The reply comes back through the relay to
 * RowCompleted, which marks the row and calls ExecuteBatch again, so replies drive the run.
 * FNextRecord is the row to send next, FRunning tells whether more may be sent, and FExecuting
 * counts the replies still awaited. Finished closes the run when neither rows nor replies are
 * left.
 */
#include "transactions/packet_execution.h"

#include <algorithm>
#include <array>

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "connection/library/jobs.h"
#include "connection/session/facade.h"
#include "controls/tablegrid/table_grid.h"
#include "forms/task_dialog.h"
#include "foundation/application/posted_messages.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/text/message_catalogue.h"
#include "rtl/format.h"
#include "table/column.h"
#include "table/grid_bookmarks.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/confirmation.h"
#include "transactions/engine_dialog.h"
#include "transactions/job_relay.h"
#include "transactions/lot_size_warning.h"
#include "transactions/packet_kinds.h"
#include "transactions/packet_page.h"
#include "transactions/validation_manager.h"

namespace transactions {

namespace detail {

// The facade keeps a handler until its job is done, however long that takes.
class TPacketJobRelay : public TJobRelay<TdlgExecutePacket> {
public:
  using TJobRelay::TJobRelay;

  void Done(QObject*, connection::TZarelJob* Job) {
    // A dialog that lost its connection may close with replies still due, so a reply that finds no
    // dialog is dropped.
    if (TdlgExecutePacket* dialog = Arrived()) dialog->RowCompleted(Job);
  }
};

}  // namespace detail

namespace {

// The answers of a validation question that also stop further questions.
constexpr int kNoToAll = 13;
constexpr int kYesToAll = 14;

// The lists share their first six codes and differ in the rest: 403 is fatal for derivatives
// alone, 455 for the other markets alone. Keep the array sizes equal to the number of codes, since
// a larger size would be filled up with zeros and make code 0 fatal.
constexpr std::array<int32_t, 10> kFatalDerivatives{128, 148, 186, 280, 316, 317, 403, 453, 454, 474};
constexpr std::array<int32_t, 12> kFatalOthers{128, 148, 186, 280, 316, 317, 455, 479, 526, 527, 657, 659};

}  // namespace

bool IsFatalErrorCode(int32_t Code, table::TVyxMarketTypes Markets) {
  // One derivatives market in the set is enough to choose the derivatives list, whatever other
  // markets are there.
  if (Markets.Contains(table::mktFO) || Markets.Contains(table::mktCommodity))
    return std::find(kFatalDerivatives.begin(), kFatalDerivatives.end(), Code) != kFatalDerivatives.end();
  return std::find(kFatalOthers.begin(), kFatalOthers.end(), Code) != kFatalOthers.end();
}

bool IsFatalResult(const connection::TZarelJob* Job, table::TVyxMarketTypes Markets) {
  // No job and a successful job both count as not fatal, so the error code is read from failed
  // jobs alone.
  if (!Job || Job->Success()) return false;
  return IsFatalErrorCode(Job->ErrorMsgCode(), Markets);
}

// Lets the first call pass and then at most one per interval. A refused call leaves fLast alone,
// so a burst of calls cannot keep pushing the next repaint away: calls at 0, 0.4 and 1.1 intervals
// pass, wait and pass. The waiting one sets fPending, which the progress timer looks at.
bool TProgressThrottle::Pass(TClock::time_point Now) {
  if (fLast && Now - *fLast < kInterval) {
    fPending = true;
    return false;
  }
  fLast = Now;
  fPending = false;
  return true;
}



namespace {

// Null without settings or without a profile; the callers then neither load nor save the options.
foundation::TOrderPacketSettings* PacketSettings() {
  foundation::THBProfile* profile = foundation::HBSettings() ? foundation::HBSettings()->Profile() : nullptr;
  return profile ? &profile->OrderPacketSettings() : nullptr;
}

// The entry status of a row; empty when not entered yet.
QString EntryStatus(table::TVyxRecord* Row, table::TVyxColumn* Column) {
  const rtl::Variant value = Row->GetDataC(Column);
  return value.IsNull() || value.IsEmpty() ? QString() : value.ToString();
}

QCheckBox* MakeCheck(QWidget* Parent, const char* Name, const char* Text) {
  auto* box = new QCheckBox(QString::fromLatin1(Text), Parent);
  box->setObjectName(QLatin1String(Name));
  return box;
}

QLabel* MakeLabel(QWidget* Parent, const char* Name, const QString& Text) {
  auto* label = new QLabel(Text, Parent);
  label->setObjectName(QLatin1String(Name));
  return label;
}

}  // namespace

// AFrame must not be null and must outlive the dialog, because the frame and its grid are kept as
// plain pointers and used throughout the run.
TdlgExecutePacket::TdlgExecutePacket(QWidget* AOwner, connection::TIvraManager* AManager, TfrmBaseOrderPacket* AFrame,
                                     bool AExecuteAll)
    : FManager(AManager),
      FGrid(AFrame->Grid()),
      FExecuteAll(AExecuteAll),
      FDialogClass(AFrame->DialogClass()),
      fFrame(AFrame),
      fRelay(new detail::TPacketJobRelay(this)) {
  // Setting a parent without window flags would turn the dialog into a child widget inside its
  // owner, so the flags are passed along.
  if (AOwner) setParent(AOwner, windowFlags() | Qt::Dialog);
  setObjectName(QStringLiteral("dlgExecutePacket"));
  SetCaption(QStringLiteral("Enter Packet"));
  if (FDialogClass) {
    FConfirmPrompt = FDialogClass->ConfirmAction(dmEnter);
    // The blank goes in only when there is an action to separate from the prompt.
    if (!FConfirmPrompt.isEmpty()) FConfirmPrompt += u' ';
    FConfirmPrompt += FDialogClass->ConfirmPrompt();
  } else {
    FConfirmPrompt = AFrame->ConfirmPrompt();
  }

  Close = new QPushButton(QStringLiteral("Close"), this);
  Close->setObjectName(QStringLiteral("Close"));
  SetModalResult(Close, forms::mrCancel);
  StartStop = new QPushButton(QStringLiteral("Enter"), this);
  StartStop->setObjectName(QStringLiteral("StartStop"));
  StartStop->setDefault(true);
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->setOrientation(Qt::Horizontal);
  ProgressBar->setTextVisible(false);
  ProgressBar->hide();
  Status = MakeLabel(this, "Status", QStringLiteral("%d %[transaction;transactions]. Press \"Enter\" to enter packet"));
  Status->setWordWrap(true);
  ResultIcon = MakeLabel(this, "ResultIcon", QString());
  ResultIcon->hide();
  auto* totals = MakeLabel(this, "Totals", QStringLiteral("Done:"));
  TotalsNum = MakeLabel(this, "TotalsNum", QStringLiteral("%d of %d"));
  auto* success = MakeLabel(this, "Success", QStringLiteral("Registered:"));
  SuccessNum = MakeLabel(this, "SuccessNum", QStringLiteral("%d"));
  auto* errors = MakeLabel(this, "Errors", QStringLiteral("Errors:"));
  ErrorsNum = MakeLabel(this, "ErrorsNum", QStringLiteral("%d"));
  for (QLabel* label : {success, SuccessNum}) label->setStyleSheet(QStringLiteral("color: #008000"));
  for (QLabel* label : {errors, ErrorsNum}) label->setStyleSheet(QStringLiteral("color: #800000"));

  auto* options = new QGroupBox(QStringLiteral(" Execution options "), this);
  options->setObjectName(QStringLiteral("ExecutionOptions"));
  ExecuteAgain = MakeCheck(options, "ExecuteAgain", "Execute again successfully executed");
  DeleteExecuted = MakeCheck(options, "DeleteExecuted", "Delete from the list after successfull execution");
  ValidateParams = MakeCheck(options, "ValidateParams", "Validate parameters");
  AskConfirmation = MakeCheck(options, "AskConfirmation", "Require entry confirmation");
  ShowSuccess = MakeCheck(options, "ShowSuccess", "Show successful execution results");
  CloseDone = MakeCheck(options, "CloseDone", "Close dialog after execution have been completed");
  // The box is hidden, yet its setting still counts: it is loaded below, obeyed by Finished and
  // written back by the destructor.
  CloseDone->hide();
  BatchPanel = new QWidget(options);
  BatchPanel->setObjectName(QStringLiteral("BatchPanel"));
  BatchMode = MakeCheck(BatchPanel, "BatchMode", "High-speed entry without confirmation and waiting reply from server");
  auto* batchLayout = new QVBoxLayout(BatchPanel);
  batchLayout->setContentsMargins(0, 4, 0, 0);
  auto* bevel = new QFrame(BatchPanel);
  bevel->setObjectName(QStringLiteral("BatchBevel"));
  bevel->setFrameShape(QFrame::HLine);
  batchLayout->addWidget(bevel);
  batchLayout->addWidget(BatchMode);
  auto* optionsLayout = new QVBoxLayout(options);
  for (QWidget* w : std::initializer_list<QWidget*>{ExecuteAgain, DeleteExecuted, ValidateParams, AskConfirmation,
                                                    ShowSuccess, CloseDone, BatchPanel})
    optionsLayout->addWidget(w);

  auto* layout = new QGridLayout(this);
  layout->addWidget(ResultIcon, 0, 0);
  layout->addWidget(Status, 0, 1, 1, 2);
  layout->addWidget(ProgressBar, 1, 0, 1, 3);
  layout->addWidget(totals, 2, 0);
  layout->addWidget(TotalsNum, 2, 1);
  layout->addWidget(success, 3, 0);
  layout->addWidget(SuccessNum, 3, 1);
  layout->addWidget(errors, 4, 0);
  layout->addWidget(ErrorsNum, 4, 1);
  layout->addWidget(options, 5, 0, 1, 3);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(StartStop);
  buttons->addWidget(Close);
  layout->addLayout(buttons, 6, 0, 1, 3);
  layout->setColumnStretch(2, 1);

  ProgressTimer = new QTimer(this);
  ProgressTimer->setObjectName(QStringLiteral("ProgressTimer"));
  ProgressTimer->setInterval(1000);
  // Paints the counts that the throttle held back; without this they would stay out of date until
  // the next reply.
  connect(ProgressTimer, &QTimer::timeout, this, [this] {
    if (fProgress.Pending()) UpdateProgress();
  });
  ProgressTimer->start();
  connect(StartStop, &QPushButton::clicked, this, [this] { StartStopClick(); });
  connect(BatchMode, &QCheckBox::clicked, this, [this] { BatchModeClick(); });
  AfterConstruction();

  // BatchMode is not among the stored options, so a new dialog begins in normal mode.
  if (foundation::TOrderPacketSettings* settings = PacketSettings()) {
    DeleteExecuted->setChecked(settings->DeleteExecuted);
    ExecuteAgain->setChecked(settings->ExecuteAgain);
    AskConfirmation->setChecked(settings->AskConfirmation);
    ShowSuccess->setChecked(settings->ShowSuccess);
    CloseDone->setChecked(settings->CloseDone);
    ValidateParams->setChecked(settings->ValidateParams);
  }
  FTransName = AFrame->TransName();
  // The template is kept apart because each repaint overwrites the label's text with real numbers.
  FTotalsPrompt = TotalsNum->text();
  FTotalCount = FExecuteAll ? AFrame->RowCount() : AFrame->SelectedCount();
  // A maximum of 0 would make the bar a busy indicator, hence at least 1.
  ProgressBar->setMaximum(std::max(FTotalCount, 1));
  Status->setText(rtl::Format(foundation::Pluralize(Status->text(), FTotalCount), FTotalCount));
  if (table::TVyxTable* table = AFrame->Table())
    fEntryStatusColumn = table->Columns()->Find(QStringLiteral("SYS_ENTRYSTATUS"));
  UpdateProgress();
  // Needs fEntryStatusColumn to be set already, since FindNext passes over rows by their status.
  FNextRecord = FindNext(nullptr);
  BatchPanel->setVisible(FTotalCount > kBatchThreshold);
  setMinimumWidth(408);
  UpdateActions();
}

// Jobs may still be under way, so the relay is told that the window is gone. The options are not
// saved in batch mode, because BatchModeClick has cleared three of them and saving would overwrite
// the user's own choices.
TdlgExecutePacket::~TdlgExecutePacket() {
  RestoreCursor();
  fRelay->WindowGone();
  if (!BatchMode->isChecked()) {
    if (foundation::TOrderPacketSettings* settings = PacketSettings()) {
      settings->DeleteExecuted = DeleteExecuted->isChecked();
      settings->ExecuteAgain = ExecuteAgain->isChecked();
      settings->AskConfirmation = AskConfirmation->isChecked();
      settings->ShowSuccess = ShowSuccess->isChecked();
      settings->CloseDone = CloseDone->isChecked();
      settings->ValidateParams = ValidateParams->isChecked();
    }
  }
}

bool TdlgExecutePacket::Connected() const {
  return FManager && FManager->State() == marketdata::mcsConnected;
}

bool TdlgExecutePacket::Selected(table::TVyxRecord* Row) const {
  table::TVyxGridBookmarks* selection = FGrid->Selection();
  return selection && selection->Contains(Row);
}

// Walks the view in its present order from the row behind After, or from the top when After is
// null, and returns null at the end. The position is looked up anew on each call, so a view sorted
// in the meantime is followed as it now stands. Rows outside the selection are passed over unless
// the whole packet is entered, and so are rows with the calculation status.
table::TVyxRecord* TdlgExecutePacket::FindNext(table::TVyxRecord* After) {
  table::TVyxView* view = FGrid->View();
  if (!view) return nullptr;
  table::TVyxViewRecords* rows = view->Records();
  int start = 0;
  if (After) {
    // A row no longer in the view has no successor: never restart from the top.
    start = view->IndexOf(After) + 1;
    // IndexOf gives -1 for a missing row, which makes start 0; a row at index 4 makes it 5.
    if (start == 0) return nullptr;
  }
  for (int i = start; i < rows->Count(); ++i) {
    table::TVyxRecord* row = rows->GetItem(i);
    if (!FExecuteAll && !Selected(row)) continue;
    if (fEntryStatusColumn && EntryStatus(row, fEntryStatusColumn) == QString(kCalculationStatus)) continue;
    return row;
  }
  return nullptr;
}

// RowCompleted writes the "Y" that is looked for here. A row marked "N" is therefore tried again,
// and without a status column no row is skipped.
bool TdlgExecutePacket::SkipEntered(table::TVyxRecord* Row) {
  return fEntryStatusColumn && EntryStatus(Row, fEntryStatusColumn) == QLatin1String("Y") &&
         !ExecuteAgain->isChecked();
}

// Serves for the first start and for going on after a stop: the counts and FNextRecord are left as
// they are, so the run resumes where it halted.
void TdlgExecutePacket::Start() {
  FRunning = true;
  UpdateActions();
  StartStop->setText(StopPrompt);
  ProgressBar->show();
  Status->hide();
  // Answers of the "to all" kind hold for one run; after a stop the questions come back.
  fDontAskConfirmAgain = false;
  fDontValidateAgain = false;
  if (!fCursorSet) {
    // The application-start cursor: the user may go on working meanwhile.
    if (QGuiApplication::overrideCursor()) QGuiApplication::changeOverrideCursor(QCursor(Qt::BusyCursor));
    else QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    fCursorSet = true;
  }
  ExecuteBatch();
}

void TdlgExecutePacket::RestoreCursor() {
  if (!fCursorSet) return;
  QGuiApplication::restoreOverrideCursor();
  fCursorSet = false;
}

// In normal mode one job is sent and the next waits for its reply. Batch mode tops up the queue to
// about three: with one job pending after the first call, p runs over 1 and 2 and two more rows go
// out; with three or more pending, none does.
void TdlgExecutePacket::ExecuteBatch() {
  ExecuteNext();
  if (!BatchMode->isChecked() || !FManager) return;
  for (int p = FManager->PendingJobCount(); p <= 2; ++p) ExecuteNext();
}

// Sends at most one job. The loop goes round again only when a row was turned down, and ends with
// a job sent, with no row left or with the run stopped.
void TdlgExecutePacket::ExecuteNext() {
  if (FFinished) return;
  for (;;) {
    while (FNextRecord && SkipEntered(FNextRecord)) {
      // A row entered before counts as done, so the totals reach the end.
      ++FExecutedCount;
      FNextRecord = FindNext(FNextRecord);
    }
    if (!FNextRecord || !FRunning) {
      StopRun();
      // A row left over means the run was stopped, so the button offers to start again.
      if (FNextRecord) StartStop->setText(StartPrompt);
      else Finished();
      return;
    }
    table::TVyxRecord* row = FNextRecord;
    // The successor is found before this row is sent, since the reply may lead to the row being
    // deleted and a row gone from the view has no successor.
    FNextRecord = FindNext(row);
    table::TVyxParams params;
    table::TVyxTableColumnList* columns = row->Table()->Columns();
    for (int i = 0; i < columns->Count(); ++i) {
      table::TVyxColumn* column = columns->GetItem(i);
      // Calculated columns and empty values are left out, so the transaction gets just the stored
      // values that the row really has.
      if (column->Calculated()) continue;
      const rtl::Variant value = row->GetDataC(column);
      if (!value.IsNull() && !value.IsEmpty()) params.Put(column->Name(), value);
    }
    // Runs before the questions below, so that validation and confirmation see the parameters as
    // they will be sent.
    if (FDialogClass) FDialogClass->BeforeExecuteEx(FTransName, &params, dmEnter);
    else fFrame->BeforeExecute(&params);

    int answer = forms::mrYes;
    // Batch mode skips the lot size check as well as validation and confirmation. A refused lot
    // size counts as a No for this row alone, and the run goes on.
    if (BatchMode->isChecked()) {
      answer = forms::mrYes;
    } else if (!LotSizeHistory().CheckOrder(this, &params)) {
      answer = forms::mrNo;
    } else if (FDialogClass && ValidateParams->isChecked() && !fDontValidateAgain && FManager) {
      const int a = FManager->ValidateTransaction(this, FTransName, &params, tvmBatch, true);
      // Either "to all" answer ends validation for the rest of the run and is then reduced to a
      // plain Yes or No for this row: 14 sends it, 13 passes over it.
      fDontValidateAgain = a == kNoToAll || a == kYesToAll;
      answer = a == kYesToAll ? forms::mrYes : a == kNoToAll ? forms::mrNo : a;
    }
    if (answer == forms::mrYes && !BatchMode->isChecked()) {
      // A dialog class that wants no confirmation overrules the AskConfirmation box.
      if (FDialogClass && !FDialogClass->ConfirmTransactions()) {
        answer = forms::mrYes;
      } else if (AskConfirmation->isChecked() && !fDontAskConfirmAgain) {
        answer = ConfirmTransaction(this, FConfirmPrompt, FTransName, &params, TConfirmFlags{cfForce, cfBreak},
                                    &fDontAskConfirmAgain);
        // The confirmation's OK is its Yes.
        if (answer == forms::mrOk) answer = forms::mrYes;
      }
    }
    if (answer == forms::mrYes) {
      connection::TZarelJobFlags flags;
      flags.Include(connection::mjfNotWaitable);
      // Both counts go up before the call and are taken back if it throws. A count left too high
      // would keep the Close button disabled and Finished waiting for a reply that never comes.
      fRelay->Sent();
      ++FExecuting;
      try {
        // The row's address travels with the job and RowCompleted casts it back, so the row must
        // stay alive until the reply.
        FManager->Execute(FTransName, &params, rtl::MakeDelegate(fRelay, &detail::TPacketJobRelay::Done),
                          int64_t(reinterpret_cast<intptr_t>(row)), flags, nullptr);
      } catch (...) {
        fRelay->Unsent();
        --FExecuting;
        // The failed row becomes the next one again, so pressing the button retries it.
        FNextRecord = row;
        FRunning = false;
        StopRun();
        StartStop->setText(StartPrompt);
        throw;
      }
      return;
    }
    // No passes over the row and counts it as done: 3 of 10 becomes 4 of 10 while successes and
    // errors stay the same. Other answers, such as a cancel, stop the run and put the row back as
    // the next one.
    FRunning = answer == forms::mrNo;
    if (FRunning) ++FExecutedCount;
    else FNextRecord = row;
    UpdateProgress();
  }
}

// Ends the sending, not the waiting: jobs already sent still report to RowCompleted. Resetting
// FContinueAnswer lets result windows appear again after the user asked for no more of them.
void TdlgExecutePacket::StopRun() {
  FContinueAnswer = forms::mrNo;
  StartStop->setEnabled(FNextRecord != nullptr);
  DeleteExecutedRows();
  RestoreCursor();
  UpdateActions();
}

// Runs once for each reply and is what keeps the run moving.
void TdlgExecutePacket::RowCompleted(connection::TZarelJob* Job) {
  --FExecuting;
  ++FExecutedCount;
  if (Job->Success()) ++FSuccessCount;
  else ++FErrorCount;
  UpdateProgress();
  bool show = true;
  // In these three cases only a fatal result is shown. A success with ShowSuccess off stays
  // silent, while error 128 opens the window even in batch mode.
  if (BatchMode->isChecked() || (!ShowSuccess->isChecked() && Job->Success()) || FContinueAnswer == kYesToAll)
    show = IsFatalResult(Job, FManager->MarketType());
  auto* row = reinterpret_cast<table::TVyxRecord*>(intptr_t(Job->UserRef()));
  if (row && fEntryStatusColumn) {
    row->Edit();
    row->SetDataC(fEntryStatusColumn, QString(Job->Success() ? u'Y' : u'N'));
    row->Post();
  }
  if (show) {
    // Rows done earlier leave the list before the window opens. The row of this reply joins
    // FDeleted only further down, so it is still there to take the focus.
    DeleteExecutedRows();
    if (row) FGrid->VyxModel()->SetFocusedRow(row);
    FContinueAnswer = ShowResult(Job);
    if (FContinueAnswer == forms::mrNo) FRunning = false;
  }
  // Deletion is put off until a result is shown or the run stops, so that many rows go in one pass
  // with the controls frozen.
  if (Job->Success() && DeleteExecuted->isChecked() && row) FDeleted.push_back(row);
  if (!Connected()) FRunning = false;
  // Called for a stopped run too: ExecuteNext then sees FRunning false and resets the button and
  // the cursor through StopRun.
  ExecuteBatch();
}

// Answers mrNo to stop the run, kYesToAll to go on without further windows and mrYes to go on as
// before. Without a connection no window opens and the answer is mrNo.
int TdlgExecutePacket::ShowResult(connection::TZarelJob* Job) {
  // The window's own event loop lets other replies in while it is open; they get no second window,
  // and their mrNo halts the sending.
  if (fDialogOpened) return forms::mrNo;
  bool stop = !Connected() || IsFatalResult(Job, FManager->MarketType());
  bool dontShow = false;
  if (Connected()) {
    fDialogOpened = true;
    QDialog message(this);
    message.setObjectName(QStringLiteral("dlgPacketResult"));
    message.setWindowTitle(windowTitle());
    auto* layout = new QVBoxLayout(&message);
    auto* icon = new QLabel(&message);
    forms::LoadTaskDialogIcon(icon, Job->Success() ? forms::TTaskDialogIconName::Information
                                                   : forms::TTaskDialogIconName::Error);
    auto* text = new QLabel(Job->ErrorMsg(), &message);
    text->setObjectName(QStringLiteral("Text"));
    text->setWordWrap(true);
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(text, 1);
    layout->addLayout(top);
    QCheckBox* interrupt = nullptr;
    QCheckBox* noAsk = nullptr;
    // A fatal result ends the run whatever the user wants, so the two choices are offered only
    // when it can go on.
    if (!stop) {
      interrupt = MakeCheck(&message, "Interrupt", "");
      interrupt->setText(ErrorPrompt);
      noAsk = MakeCheck(&message, "NoAsk", "");
      noAsk->setText(NoAskPrompt);
      layout->addWidget(interrupt);
      layout->addWidget(noAsk);
    }
    auto* close = new QPushButton(QStringLiteral("Close"), &message);
    close->setObjectName(QStringLiteral("Close"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, &message, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
    message.exec();
    fDialogOpened = false;
    if (interrupt) stop = interrupt->isChecked();
    if (noAsk) dontShow = noAsk->isChecked();
  }
  // Stopping wins when both boxes are ticked.
  return stop ? forms::mrNo : dontShow ? kYesToAll : forms::mrYes;
}

void TdlgExecutePacket::UpdateProgress() {
  if (!fProgress.Pass()) return;
  ++fRepaints;
  TotalsNum->setText(rtl::Format(FTotalsPrompt, FExecutedCount, FTotalCount));
  SuccessNum->setText(QString::number(FSuccessCount));
  ErrorsNum->setText(QString::number(FErrorCount));
  // The bar ignores a value above its maximum, so the count is capped to let it reach the end.
  ProgressBar->setValue(std::min(FExecutedCount, ProgressBar->maximum()));
}

void TdlgExecutePacket::DeleteExecutedRows() {
  if (FDeleted.empty()) return;
  table::TVyxTable* table = FDeleted.front()->Table();
  table->FreezeControls();
  // The destructor unlocks the controls even when a deletion throws.
  struct TUnlock {
    table::TVyxTable* Table;
    ~TUnlock() { Table->UnlockControls(); }
  } unlock{table};
  for (auto it = FDeleted.rbegin(); it != FDeleted.rend(); ++it) {
    // Must come before the deletion, because FindNext needs the row to be in the view still.
    if (*it == FNextRecord) FNextRecord = FindNext(*it);
    (*it)->Delete();
  }
  FDeleted.clear();
}

void TdlgExecutePacket::Finished() {
  // Replies are still due, so the dialog posts itself a message and tries again from event();
  // returning to the event loop is what lets those replies in.
  if (FExecuting != 0) {
    foundation::PostMessage(this, kFinishedMessage, 0, 0);
    return;
  }
  // Several such messages may be queued, and only the first to get here may close the run.
  if (FFinished) return;
  FFinished = true;
  FRunning = false;
  UpdateActions();
  // No success and 2 errors give the error icon, 5 successes and 2 errors the warning, and no
  // errors at all the information icon.
  forms::LoadTaskDialogIcon(ResultIcon, FSuccessCount == 0 && FErrorCount > 0 ? forms::TTaskDialogIconName::Error
                                        : FErrorCount > 0 ? forms::TTaskDialogIconName::Warning
                                                          : forms::TTaskDialogIconName::Information);
  ResultIcon->show();
  Status->setText(DonePrompt);
  Status->show();
  ProgressBar->hide();
  // The last counts are shown, whatever the refresh interval held back.
  fProgress = TProgressThrottle();
  UpdateProgress();
  // FRunning is false and FExecuting is 0 by now, so done() is not refused.
  if (CloseDone->isChecked()) done(forms::mrCancel);
  else if (Close->isVisible()) Close->setFocus();
}

// Keeps Close and the options locked until sending has stopped and the last reply is in. The three
// options that batch mode overrides need BatchMode unticked as well.
void TdlgExecutePacket::UpdateActions() {
  const bool idle = !FRunning && FExecuting == 0;
  Close->setEnabled(idle);
  const bool e = idle && !FFinished;
  for (QCheckBox* box : {DeleteExecuted, ExecuteAgain, CloseDone, BatchMode}) box->setEnabled(e);
  for (QCheckBox* box : {AskConfirmation, ShowSuccess, ValidateParams}) box->setEnabled(e && !BatchMode->isChecked());
  if (FFinished) StartStop->setEnabled(false);
}

void TdlgExecutePacket::StartStopClick() {
  if (FRunning) {
    // Stopping only clears the flag. The button stays disabled until the outstanding reply leads
    // to StopRun, so a second chain of jobs cannot be started beside the first.
    FRunning = false;
    StartStop->setEnabled(false);
    return;
  }
  Start();
}

void TdlgExecutePacket::BatchModeClick() {
  // Batch mode asks nothing and shows only fatal results, so the boxes are cleared to match, and
  // UpdateActions disables them while it is ticked.
  ValidateParams->setChecked(false);
  AskConfirmation->setChecked(false);
  ShowSuccess->setChecked(false);
  UpdateActions();
}

bool TdlgExecutePacket::FormCloseQuery() {
  // With a connection the replies will come, so closing is refused unless the application itself
  // is ending. Without one they may never arrive, and the user must be able to leave.
  if ((FRunning || FExecuting > 0) && Connected()) return QCoreApplication::closingDown();
  return true;
}

// The Close button and Escape end up here and the window frame's button in closeEvent, so both ask
// FormCloseQuery.
void TdlgExecutePacket::done(int Result) {
  if (!FormCloseQuery()) return;
  forms::TdlgBase::done(Result);
}

void TdlgExecutePacket::closeEvent(QCloseEvent* Event) {
  if (!FormCloseQuery()) {
    Event->ignore();
    return;
  }
  forms::TdlgBase::closeEvent(Event);
}

bool TdlgExecutePacket::event(QEvent* Event) {
  if (Event->type() == foundation::TMessageEvent::EventType()) {
    const foundation::TMessage& message = static_cast<foundation::TMessageEvent*>(Event)->Message();
    // The message that Finished posts while replies are due; other messages go on to the base
    // class.
    if (message.Msg == kFinishedMessage) {
      Finished();
      return true;
    }
  }
  return forms::TdlgBase::event(Event);
}

}  // namespace transactions
