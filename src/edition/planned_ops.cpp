/*
 * Shows how much extra collateral a bank account needs for the orders in the packets, and what is
 * lacking or left over once the chosen currencies and securities are added. A change does not
 * calculate at once: ScheduleCalculation restarts a timer, the timer raises fNeedToCalculate, and
 * ActionsUpdate takes the flag up when the firm and account frame is ready. Compute feeds the
 * checked packets to one calculator, reads the limit, adds the collateral and reads it again.
 * Commissions and settlement codes still missing are answered later through ReplyArrived, which
 * may ask for another round.
 */
#include "edition/planned_ops.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <set>
#include <utility>

#include "connection/session/facade.h"
#include "controls/actions/display_actions.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "controls/treegrid/tree_grid.h"
#include "edition/positions_module.h"
#include "edition/utl_provider.h"
#include "elements/firm_account_frames.h"
#include "elements/member_frames.h"
#include "forms/application.h"
#include "forms/base_form.h"
#include "foundation/application/base_utils.h"
#include "foundation/text/message_catalogue.h"
#include "foundation/text/string_list.h"
#include "foundation/text/translator.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/security_math.h"
#include "marketdata/library/facade_calls.h"
#include "risk/calculator.h"
#include "risk/numeric_functions.h"
#include "risk/risk_consts.h"
#include "risk/trading/order_handler.h"
#include "risk/trading/sync_queries.h"
#include "risk/wealth.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/format_settings.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_filter.h"
#include "table/view_link.h"
#include "table/view_storage.h"
#include "transactions/main_window.h"

namespace edition {

namespace {

// The colours of the results: a lack of collateral, and every other figure.
constexpr uint32_t kMaroon = 0xFF800000u;
constexpr uint32_t kBlack = 0xFF000000u;
// The board that takes the securities transfers has this order method.
constexpr uint32_t kTransferBoardMethod = 0x100;
// A calculation waits this long after the last change...
constexpr int kCalcDelay = 200;
// ...but a stream of table changes holds it back no longer than this.
constexpr uint32_t kMaxCalcDelay = 5000;
// The last day the full-covered parameters look to.
constexpr rtl::TDateTime kLastFullCoveredDate = 2147483647;

// The static lives inside the function so that it is built on first use, even when a registration
// runs during the start-up of another unit.
TPlannedCollateralFactory& CollateralFactory() {
  static TPlannedCollateralFactory factory;
  return factory;
}

TPlannedOpsClock& ClockSource() {
  static TPlannedOpsClock clock;
  return clock;
}

// The count wraps after 2^32 ms, about 49.7 days. ScheduleCalculation works on unsigned
// differences, which stay right across the wrap: 100 - 4294967196 gives 200.
uint32_t SteadyTicks() {
  return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

// The edition's words (${ccp_repo}, ${curr_id}) filled in; the text as it
// is when the language resource does not know them.
QString Expanded(const QString& Text) {
  try {
    bool expanded = false;
    return foundation::Translator().ExpandVariables(Text, QStringLiteral("TdlgPlannedOpsEx"),
                                                    QStringLiteral("Caption"), expanded);
  } catch (const rtl::Exception&) {
    return Text;
  }
}

// Lets the packet and position handlers pass over events that touch neither the rows nor the
// table's status.
bool IsRowEvent(table::PVyxEvent Event) {
  switch (Event->Reason) {
    case table::evStatusChange:
    case table::evRecordInsert:
    case table::evRecordDelete:
    case table::evRecordUpdate: return true;
    default: return false;
  }
}

// What one of the four packets is, in the order of the dialog's boxes.
struct TPacketKind {
  const char* CheckBox;
  const char* Caption;
  const char* Table;
  const char* AdminTable;
  uint32_t OrderMethods;
  bool Negdeal;
  const char* Action;
};
// The index ties the parts together: entry i captions the i-th box of the constructor and fills
// fPackets[i] in FormCreate. Moving or adding an entry means changing the constructor's boxes
// array in the same way.
constexpr TPacketKind kPacketKinds[TdlgPlannedOpsEx::kPacketCount] = {
    {"cbOrders", "T+ Orders", "SYS_PKT_ORDER", "SYS_PKT_OPR_ORDER", 3, false, "OrderFromMenu"},
    {"cbCcpRepoOrders", "${ccp_repo} Orders", "SYS_PKT_CCP_REPO_ORDER", "SYS_PKT_OPR_CCP_REPO_ORDER", 0x100000, false,
     "CcpRepoOrderFromMenu"},
    {"cbNegdeals", "T+ Negdeals", "SYS_PKT_NEGDEAL", "SYS_PKT_OPR_NEGDEAL", 4, true, "NegdealFromMenu"},
    {"cbCcpRepoNegdeals", "${ccp_repo} Negdeals", "SYS_PKT_CCP_REPO_NEGDEAL", "SYS_PKT_OPR_CCP_REPO_NEGDEAL", 0x200000,
     true, "CcpRepoNegdealFromMenu"},
};

// The table of the main window's browse action, else the one Fallback names.
QString ActionTableName(const char* Action, const char* Fallback) {
  // Fallback is used in four cases: there is no main window, it lacks the action, the action is
  // not a browse action, or the action names no table.
  if (transactions::ITransactionMainWindow* main = transactions::TransactionMainWindow())
    if (auto* browse = qobject_cast<controls::TVyxBrowseAction*>(main->MainAction(QString::fromLatin1(Action))))
      if (!browse->Table().isEmpty()) return browse->Table();
  return QString::fromLatin1(Fallback);
}

// A missing column and a null cell both give an empty variant, so callers can pass optional
// columns without testing them first.
rtl::Variant CellValue(table::TVyxRecord* Row, table::TVyxColumn* Column) {
  if (!Column || Row->GetIsNullC(Column)) return rtl::Variant();
  return Row->GetDataC(Column);
}

}  // namespace

// FormCreate reads the factory, so a new one reaches dialogs created afterwards and leaves
// existing ones as they are. With no factory set the dialog has no securities group, which is why
// fCollateralGroup is tested before use.
void SetPlannedCollateralFactory(TPlannedCollateralFactory Factory) { CollateralFactory() = std::move(Factory); }

// The constructor copies the clock into fClock, so a dialog keeps the clock it started with; an
// empty one makes it fall back to SteadyTicks.
void SetPlannedOpsClock(TPlannedOpsClock Clock) { ClockSource() = std::move(Clock); }

// ---- Construction: the form ----

TdlgPlannedOpsEx::TdlgPlannedOpsEx(const transactions::TTransactionDialogArgs& Args) : TdlgBaseVT(Args) {
  setObjectName(QStringLiteral("dlgPlannedOpsEx"));
  SetCaption(QStringLiteral("Calculation of Provision for Operations"));
  fClock = ClockSource() ? ClockSource() : TPlannedOpsClock([] { return SteadyTicks(); });

  // The planned operations.
  PlannedOps = new QGroupBox(QStringLiteral(" Planned operations (orders in \"Enter Packet\" dialog) "), this);
  PlannedOps->setObjectName(QStringLiteral("PlannedOps"));
  auto* planned = new QGridLayout(PlannedOps);  // owned by the group
  // Addresses of the members, so that the loop can store each new box in its own field while
  // taking names and captions from kPacketKinds.
  QCheckBox** boxes[kPacketCount] = {&cbOrders, &cbCcpRepoOrders, &cbNegdeals, &cbCcpRepoNegdeals};
  for (int i = 0; i < kPacketCount; ++i) {
    auto* box = new QCheckBox(Expanded(QString::fromUtf8(kPacketKinds[i].Caption)), PlannedOps);  // owned by the group
    box->setObjectName(QLatin1String(kPacketKinds[i].CheckBox));
    // The signal is clicked rather than toggled: it is not emitted by setChecked, so the initial
    // ticks set in FormCreate do not run the click handler.
    connect(box, &QCheckBox::clicked, this, [this] { forms::Reported([this] { cbOrdersClick(); }); });
    *boxes[i] = box;
    planned->addWidget(box, i, 0);
  }
  actEdit = new QAction(QStringLiteral("Edit Order Packet..."), this);  // owned by the dialog
  actEdit->setObjectName(QStringLiteral("actEdit"));
  connect(actEdit, &QAction::triggered, this, [this] { forms::Reported([this] { actEditExecute(); }); });
  btnEdit = new QPushButton(actEdit->text(), PlannedOps);  // owned by the group
  btnEdit->setObjectName(QStringLiteral("btnEdit"));
  connect(btnEdit, &QPushButton::clicked, actEdit, &QAction::trigger);
  planned->addWidget(btnEdit, kPacketCount, 0, Qt::AlignLeft);
  auto* limitBox = new QGroupBox(PlannedOps);  // owned by the group
  auto* limitLayout = new QVBoxLayout(limitBox);  // owned by the box
  UnifiedLimit = new QLabel(Expanded(QStringLiteral("Required additional collateral in ${curr_id}:")), limitBox);
  UnifiedLimit->setObjectName(QStringLiteral("UnifiedLimit"));
  lbUnifiedLimit = new QPlainTextEdit(limitBox);  // owned by the box
  lbUnifiedLimit->setObjectName(QStringLiteral("lbUnifiedLimit"));
  limitLayout->addWidget(UnifiedLimit);
  limitLayout->addWidget(lbUnifiedLimit);
  planned->addWidget(limitBox, 0, 1, kPacketCount + 1, 1);
  planned->setColumnStretch(1, 1);

  // The money proposed as collateral.
  CollateralCurr = new QGroupBox(QStringLiteral(" Choose additional collateral currencies, assets "), this);
  CollateralCurr->setObjectName(QStringLiteral("CollateralCurr"));
  auto* money = new QHBoxLayout(CollateralCurr);  // owned by the group
  const auto makeMoney = [this, money](const char* Name, const QString& Caption, const char* EditName,
                                       QLabel*& Label, controls::TZarelNumberEdit*& Edit) {
    Label = new QLabel(Caption, CollateralCurr);  // owned by the group
    Label->setObjectName(QLatin1String(Name));
    Edit = new controls::TZarelNumberEdit(CollateralCurr);  // owned by the group
    Edit->setObjectName(QLatin1String(EditName));
    Edit->SetFormat(controls::nefFixed);
    Edit->SetPrecision(2);
    Edit->SetThousands(true);
    Edit->SetMaxLength(17);
    controls::TNumberEditOptions options = Edit->Options();
    // A minus sign is allowed, and AddCurrencyCollateral passes the amount on with its sign.
    options.Include(controls::neoNegativeAllowed);
    Edit->SetOptions(options);
    // The filter is what selects the whole amount on entry and replaces an invalid one by 0 on
    // exit; see eventFilter.
    Edit->installEventFilter(this);
    // Unlike textEdited, textChanged is also emitted when code sets the text, so amounts written
    // by the dialog itself are noticed too.
    connect(Edit, &QLineEdit::textChanged, this, [this] { forms::Reported([this] { neAssetsChange(); }); });
    Label->setBuddy(Edit);
    money->addWidget(Label);
    money->addWidget(Edit, 1);
  };
  makeMoney("AssetsRUB", Expanded(QStringLiteral("${curr_id}:")), "neAssetsRUB", AssetsRUB, neAssetsRUB);
  makeMoney("AssetsUSD", QStringLiteral("USD:"), "neAssetsUSD", AssetsUSD, neAssetsUSD);
  makeMoney("AssetsEUR", QStringLiteral("EUR:"), "neAssetsEUR", AssetsEUR, neAssetsEUR);

  // The securities; the group's own unit fills it.
  CollateralSecs = new QGroupBox(QStringLiteral(" Choose securities for collateral "), this);
  CollateralSecs->setObjectName(QStringLiteral("CollateralSecs"));

  // The results.
  UnifiedLimitAfter = new QLabel(
      Expanded(QStringLiteral("Lack of additional collateral in ${curr_id}:|Excess of collateral choosen in ${curr_id}:")),
      this);  // owned by the dialog
  UnifiedLimitAfter->setObjectName(QStringLiteral("UnifiedLimitAfter"));
  lbUnifiedLimitAfter = new QPlainTextEdit(QStringLiteral("not calculated"), this);  // owned by the dialog
  lbUnifiedLimitAfter->setObjectName(QStringLiteral("lbUnifiedLimitAfter"));
  for (QPlainTextEdit* memo : {lbUnifiedLimit, lbUnifiedLimitAfter}) {
    memo->setReadOnly(true);
    memo->setMaximumHeight(memo->fontMetrics().height() * 2 + 12);
    memo->installEventFilter(this);
  }
  btnCalculate = new QPushButton(Calculate->text(), this);  // owned by the dialog
  btnCalculate->setObjectName(QStringLiteral("btnCalculate"));
  connect(btnCalculate, &QPushButton::clicked, Calculate, &QAction::trigger);
  connect(Calculate, &QAction::triggered, this, [this] { CalculateExecute(); });
  // Stays disabled until ActionsUpdate finds a firm and bank account ready.
  Calculate->setEnabled(false);

  const auto makeText = [this](const char* Name, const QString& Caption) {
    auto* label = new QLabel(Caption, this);  // owned by the dialog
    label->setObjectName(QLatin1String(Name));
    return label;
  };
  OrderCountText = makeText("OrderCountText", QStringLiteral("Considered in trading system, orders:"));
  lbOrderCount = makeText("lbOrderCount", QStringLiteral("-"));
  NegdealCountText = makeText("NegdealCountText", QStringLiteral("negdeals:"));
  lbNegdealCount = makeText("lbNegdealCount", QStringLiteral("-"));
  UncoveredBuysText = makeText("UncoveredBuysText", QStringLiteral("Uncovered buys:"));
  lbUncoveredBuys = makeText("lbUncoveredBuys", QStringLiteral("-"));
  // Never shown: its text is the pattern from which UpdatePacketCounts builds the check box
  // captions.
  NumberOfOrders = makeText("NumberOfOrders", QStringLiteral("%s  (%d pcs)"));
  NumberOfOrders->hide();

  Timer = new QTimer(this);  // owned by the dialog
  Timer->setObjectName(QStringLiteral("Timer"));
  Timer->setInterval(kCalcDelay);
  // With a single shot, restarting the timer on each change moves the calculation to 200 ms after
  // the last one.
  Timer->setSingleShot(true);
  connect(Timer, &QTimer::timeout, this, [this] { TimerTimer(); });
  WorkaroundTimer = new QTimer(this);  // owned by the dialog
  WorkaroundTimer->setObjectName(QStringLiteral("WorkaroundTimer"));
  WorkaroundTimer->setInterval(100);
  connect(WorkaroundTimer, &QTimer::timeout, this, [this] { WorkaroundTimerTimer(); });
  // Fires once in practice, because WorkaroundTimerTimer stops it before repainting the grid
  // header.
  WorkaroundTimer->start();

  EditCopy = new QAction(QStringLiteral("Copy"), this);  // owned by the dialog
  EditCopy->setObjectName(QStringLiteral("EditCopy"));
  EditCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  // Limits the shortcut to focus inside this dialog.
  EditCopy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(EditCopy);
  connect(EditCopy, &QAction::triggered, this, [this] { EditCopyExecute(); });

  // The bank-account picker at the left edge, its list 96 pixels from it.
  frmFirmBankAcc->BankAcc->setMinimumWidth(96);
  frmFirmBankAcc->lcBankAcc->OnChange = [this](controls::TCustomVyxLookupCombo*) {
    forms::Reported([this] { frmFirmBankAcclcBankAccChange(); });
  };

  auto* bottom = new QHBoxLayout;  // owned by the main layout below
  bottom->addWidget(OrderCountText);
  bottom->addWidget(lbOrderCount);
  bottom->addSpacing(12);
  bottom->addWidget(NegdealCountText);
  bottom->addWidget(lbNegdealCount);
  bottom->addStretch(1);
  bottom->addWidget(UncoveredBuysText);
  bottom->addWidget(lbUncoveredBuys);
  auto* result = new QGridLayout;  // owned by the main layout below
  result->addWidget(UnifiedLimitAfter, 0, 0);
  result->addWidget(lbUnifiedLimitAfter, 1, 0);
  auto* buttons = new QHBoxLayout;  // owned by the result grid
  buttons->addStretch(1);
  buttons->addWidget(btnCalculate);
  buttons->addWidget(Cancel());
  result->addLayout(buttons, 1, 1, Qt::AlignBottom);
  result->setColumnStretch(0, 1);
  auto* layout = new QVBoxLayout(this);  // owned by the dialog
  layout->addWidget(frmFirmBankAcc);
  layout->addWidget(PlannedOps);
  layout->addWidget(CollateralCurr);
  layout->addWidget(CollateralSecs, 1);
  layout->addLayout(result);
  layout->addLayout(bottom);

  // Each call places its second widget directly after its first, so the pairs have to run from the
  // front of the chain to its end.
  QWidget::setTabOrder(frmFirmBankAcc->lcBankAcc, cbOrders);
  QWidget::setTabOrder(cbOrders, cbCcpRepoOrders);
  QWidget::setTabOrder(cbCcpRepoOrders, cbNegdeals);
  QWidget::setTabOrder(cbNegdeals, cbCcpRepoNegdeals);
  QWidget::setTabOrder(cbCcpRepoNegdeals, btnEdit);
  resize(800, 580);
}

// The parts are released here, while the child widgets they refer to still exist; Qt deletes those
// children later, in the base destructor.
TdlgPlannedOpsEx::~TdlgPlannedOpsEx() { FormDestroy(); }

QString TdlgPlannedOpsEx::SelectedFirm() const { return frmFirmBankAcc->FirmID(); }

// An unset or null key becomes an empty string, which the callers take to mean that no bank
// account is chosen.
QString TdlgPlannedOpsEx::SelectedBankAcc() const {
  const rtl::Variant value = frmFirmBankAcc->lcBankAcc->KeyValue();
  return value.IsEmpty() || value.IsNull() ? QString() : value.ToString();
}

// Without a main window the answer is false, so the dialog then uses the ordinary packet tables
// and calculates automatically.
bool TdlgPlannedOpsEx::IsAdministrator() const {
  transactions::ITransactionMainWindow* main = transactions::TransactionMainWindow();
  return main && main->IsAdministrator();
}

// ---- Creation and destruction ----

void TdlgPlannedOpsEx::FormCreate() {
  TdlgBaseVT::FormCreate();
  // Administrators start in manual mode, where nothing is calculated until Calculate is triggered;
  // for other users changes schedule it.
  SetManualMode(IsAdministrator());

  // Has to exist before CreatePacketViews, because AcceptPacketRow refuses rows while there is no
  // list.
  fAccounts = std::make_unique<foundation::StringList>();
  fAccounts->SetSorted(true);
  // The label still holds both captions, joined by "|". They must be split off before the setText
  // below leaves just the first, and Compute later switches between the two.
  sCollateralLack = foundation::HintPart(UnifiedLimitAfter->text(), false);
  sCollateralExcess = foundation::HintPart(UnifiedLimitAfter->text(), true);
  UnifiedLimitAfter->setText(sCollateralLack);
  sNotCalculated = lbUnifiedLimitAfter->toPlainText();
  sNumberOfOrders = NumberOfOrders->text();
  sOverflow = OverflowPrompt->text();

  fTransferBoard = FindTransferBoard();

  fPositions = TmdlPositions::Instance();
  if (!fPositions) throw rtl::Exception(QStringLiteral("No positions module found"));
  // Without this currency in the positions module the euro field is disabled and keeps the 0 set
  // further down.
  const bool euro = fPositions->HasRmsCurrency(QStringLiteral("EUR"));
  neAssetsEUR->setEnabled(euro);
  AssetsEUR->setEnabled(euro);

  table::TVyxStore* store = Store();
  VYX_ASSERT(store, "The calculator has no store");
  fSecTable = store->Tables()->GetTable(QStringLiteral("SECURITIES"));
  cSettleCode = fSecTable->Columns()->GetName(QStringLiteral("SETTLECODE"));
  cShortName = fSecTable->Columns()->GetName(QStringLiteral("SHORTNAME"));

  transactions::ITransactionMainWindow* main = transactions::TransactionMainWindow();
  const bool admin = IsAdministrator();
  for (int i = 0; i < kPacketCount; ++i) {
    const TPacketKind& kind = kPacketKinds[i];
    TPlannedPacket& packet = fPackets[size_t(i)];
    packet.CheckBox = findChild<QCheckBox*>(QLatin1String(kind.CheckBox));
    packet.Caption = packet.CheckBox->text();
    packet.OrderMethods = kind.OrderMethods;
    // Administrators work on a separate set of packet tables. A table that is not found leaves the
    // packet disabled instead of stopping the dialog.
    packet.Table = store->Tables()->FindTable(QString::fromLatin1(admin ? kind.AdminTable : kind.Table));
    QAction* action = main ? main->MainAction(QString::fromLatin1(kind.Action)) : nullptr;
    // A non-null action implies a main window, so the last test does not dereference a null main.
    packet.Enabled = packet.Table && action && main->ActionAccessible(action);
    packet.CheckBox->setEnabled(packet.Enabled);
    // Packets that can be used start ticked, so they count in the first calculation without any
    // click.
    packet.CheckBox->setChecked(packet.Enabled);
    packet.Columns.IsNegdeal = kind.Negdeal;
    if (packet.Table) {
      packet.Columns.Init(packet.Table, true, kind.Negdeal);
      // Optional: a table without this column simply skips the status test in AcceptPacketRow.
      packet.cEntryStatus = packet.Table->Columns()->Find(QStringLiteral("SYS_ENTRYSTATUS"));
    }
  }
  // Comes after the loop because selecting rows runs AcceptPacketRow, which searches all of
  // fPackets and reads their tables and columns.
  CreatePacketViews();

  fProvider = std::make_unique<TUTLProvider>(fPositions);

  // The three position views start with filters that have no parameters yet; BankAccountChanged
  // supplies the bank account and refreshes them.
  WatchPositions("Positions", "POSITIONS", table::ctNormal,
                 table::TVyxViewEvent(this, &TdlgPlannedOpsEx::PositionsViewChanged), fPositionsFilter,
                 fPositionsHandler, fPositionsView);
  WatchPositions("SecAccountPosAll", "ACCOUNT_BALANCE", table::ctAlways,
                 table::TVyxViewEvent(this, &TdlgPlannedOpsEx::HoldingsViewChanged), fHoldingsFilter,
                 fHoldingsHandler, fHoldingsView);
  fHoldingsTable = fHoldingsView ? fHoldingsView->Table() : nullptr;
  WatchPositions("RmPosn", "RM_POSN", table::ctNormal,
                 table::TVyxViewEvent(this, &TdlgPlannedOpsEx::PositionsViewChanged), fRmPosnFilter, fRmPosnHandler,
                 fRmPosnView);

  for (controls::TZarelNumberEdit* edit : {neAssetsRUB, neAssetsUSD, neAssetsEUR}) edit->SetAsFloat(0);

  // Created late on purpose: the factory receives this dialog, whose transfer board, positions
  // module and holdings table are set by now.
  if (CollateralFactory()) fCollateralGroup = CollateralFactory()(*this, CollateralSecs);
  if (fCollateralGroup && fCollateralGroup->Grid()) BindGrid(fCollateralGroup->Grid());
  if (!fHoldingsTable || !fHoldingsTable->Columns()->Find(QStringLiteral("ACCOUNT"))) {
    // Without accounts in the holdings there are no lines to move.
    const int height = CollateralSecs->sizeHint().height();
    CollateralSecs->hide();
    // Takes the hidden group's height off the window, but goes no lower than that height. At 580
    // pixels a group of 200 leaves 380, while a group of 300 gives 300 and not 280.
    resize(width(), std::max(height, this->height() - height));
    setWindowFlag(Qt::Tool, true);
  }
  ResetResults(true);
}

// Builds a filter, a filtered view and a handler for one position table. If the table is not found
// all three stay null, and later code tests for that before it uses them.
void TdlgPlannedOpsEx::WatchPositions(const char* Action, const char* Fallback, table::TVyxCallTime Call,
                                      const table::TVyxViewEvent& OnHandle,
                                      std::unique_ptr<table::TParamsFilter>& Filter,
                                      std::unique_ptr<table::TVyxViewHandler>& Handler, table::TVyxView*& View) {
  table::TVyxTable* source = Store()->Tables()->FindTable(ActionTableName(Action, Fallback));
  if (!source) return;
  Filter = std::make_unique<table::TParamsFilter>(source);
  table::TParamsFilter* filter = Filter.get();
  // The view's test keeps a plain pointer to the filter, so the filter must outlive the view;
  // FormDestroy frees them in that order.
  View = source->SelectA(QString(), QString(), [filter](table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
    Accept = filter->Match(Row);
  });
  Handler = std::make_unique<table::TVyxViewHandler>();
  Handler->SetCall(Call);
  Handler->SetOnHandle(OnHandle);
  // The view is attached last, when the call time and the callback are already in place.
  Handler->SetView(View);
}

// Undoes FormCreate from the outside in: first the sources of events, then the views, then what
// the views read. Pointers are cleared as they are released, so a second run finds nothing left to
// free.
void TdlgPlannedOpsEx::FormDestroy() {
  // The edit in progress is dropped, and no view may call into a dialog
  // whose parts are going.
  UnbindGrids();
  Timer->stop();
  frmFirmBankAcc->lcBankAcc->OnChange = nullptr;
  for (controls::TZarelNumberEdit* edit : {neAssetsRUB, neAssetsUSD, neAssetsEUR}) edit->disconnect(this);
  // Handlers go before their views, so that freeing a view cannot call back into the dialog.
  for (auto* handler : {&fPositionsHandler, &fHoldingsHandler, &fRmPosnHandler}) handler->reset();
  for (auto* view : {&fPositionsView, &fHoldingsView, &fRmPosnView})
    if (*view) {
      table::TVyxItem::Free(*view);
      *view = nullptr;
    }
  // Only now, since the views freed above held plain pointers to these filters.
  fPositionsFilter.reset();
  fHoldingsFilter.reset();
  fRmPosnFilter.reset();
  fProvider.reset();
  for (TPlannedPacket& packet : fPackets) {
    packet.Handler.reset();
    if (packet.View) table::TVyxItem::Free(packet.View);
    packet.View = nullptr;
  }
  // Freed after the packet views, whose row test looks accounts up in it.
  fAccounts.reset();
  fCollateralGroup.reset();
}

void TdlgPlannedOpsEx::showEvent(QShowEvent* Event) {
  TdlgBaseVT::showEvent(Event);
  // The size is taken at the first showing, when FormCreate may already have shrunk the window;
  // later showings keep the height the user chose.
  if (fSizeFixed) return;
  // Only taller: the columns are laid out for this width.
  fSizeFixed = true;
  setMinimumWidth(width());
  setMaximumWidth(width());
  setMinimumHeight(height());
}

// Observes focus changes and does not consume them: each event still goes on to the base class.
bool TdlgPlannedOpsEx::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::FocusIn) {
    if (Watched == lbUnifiedLimit || Watched == lbUnifiedLimitAfter)
      static_cast<QPlainTextEdit*>(Watched)->selectAll();
    for (controls::TZarelNumberEdit* edit : {neAssetsRUB, neAssetsUSD, neAssetsEUR})
      if (Watched == edit)
        // After the click that gave the focus has placed the caret.
        QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
  } else if (Event->type() == QEvent::FocusOut) {
    // An amount left in an invalid state becomes 0 as soon as the field loses focus.
    for (controls::TZarelNumberEdit* edit : {neAssetsRUB, neAssetsUSD, neAssetsEUR})
      if (Watched == edit) neAssetsUSDExit(edit);
  }
  return TdlgBaseVT::eventFilter(Watched, Event);
}

// Answers the first board whose order methods contain the transfer bit: 0x104 has it, 0x004 does
// not. The result is empty when the market, its arithmetic, the table or its key column is
// missing, or when no board qualifies.
QString TdlgPlannedOpsEx::FindTransferBoard() const {
  marketdata::TZarelIface* market = Market();
  marketdata::TSecurityArithmetic* math = market ? market->SecurityArithmetic() : nullptr;
  table::TVyxTable* boards = Store() ? Store()->Tables()->FindTable(QStringLiteral("BOARDS")) : nullptr;
  if (!math || !boards) return QString();
  table::TVyxColumn* boardId = boards->Columns()->Find(QStringLiteral("BOARDID"));
  if (!boardId) return QString();
  table::TVyxTableRecordList* rows = boards->Records();
  for (int i = 0; i < rows->Count(); ++i) {
    table::TVyxRecord* row = rows->GetRecord(i);
    if (math->GetBoardOrderMethods(row, 0) & kTransferBoardMethod) return table::AsString(row, boardId);
  }
  return QString();
}

// ---- The packets ----

void TdlgPlannedOpsEx::CreatePacketViews() {
  for (TPlannedPacket& packet : fPackets) {
    // A disabled packet gets no view, so a null View marks it everywhere else.
    if (!packet.Enabled) continue;
    packet.View = packet.Table->Select(QString(), QString(), table::TVyxAcceptRecordEvent(this, &TdlgPlannedOpsEx::AcceptPacketRow));
    packet.Handler = std::make_unique<table::TVyxViewHandler>();
    packet.Handler->SetOnHandle(table::TVyxViewEvent(this, &TdlgPlannedOpsEx::PacketViewChanged));
    packet.Handler->SetView(packet.View);
  }
  UpdatePacketCounts();
}

// Decides whether a packet row counts for the chosen account. It must be of the packet's kind, not
// have entry status "Y", belong to the chosen firm when the table has a firm column, and be on one
// of the trading accounts in fAccounts. The result depends on the selection, so the views need a
// Refresh when that changes.
void TdlgPlannedOpsEx::AcceptPacketRow(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept) {
  Accept = false;
  const TPlannedPacket* packet = nullptr;
  for (const TPlannedPacket& candidate : fPackets)
    if (candidate.Table == Row->Table()) packet = &candidate;
  if (!packet || !fAccounts) return;
  if (!MatchesPacketKind(*packet, Row)) return;
  if (packet->cEntryStatus && table::AsString(Row, packet->cEntryStatus) == u"Y") return;
  if (packet->Columns.cFirmId) {
    elements::TUserFirmJunction* junction = elements::TUserFirmJunction::Instance();
    // The column holds a user's identifier that is translated to a firm. Without the junction the
    // firm is empty and matches just an empty selection.
    const QString firm = junction ? junction->FirmOfUser(table::AsString(Row, packet->Columns.cFirmId)) : QString();
    if (firm != SelectedFirm()) return;
  }
  int index = 0;
  Accept = fAccounts->Find(table::AsString(Row, packet->Columns.cTrdAcc), index);
}

// The ${ccp_repo} packets take all their rows. The other two keep rows whose security has a
// settlement code beginning with "Y"; a row whose security cannot be found is left out.
bool TdlgPlannedOpsEx::MatchesPacketKind(const TPlannedPacket& Packet, table::TVyxRecord* Row) const {
  if (Packet.IsCcpRepo()) return true;
  marketdata::TZarelIface* market = Market();
  table::TVyxRecord* security = market ? market->FindSecurity(Row) : nullptr;
  return security && table::AsString(security, cSettleCode).startsWith(u'Y');
}

void TdlgPlannedOpsEx::PacketViewChanged(table::TVyxView*, table::PVyxEvent Event) {
  if (IsRowEvent(Event)) UpdatePacketCounts();
}

// Rewrites the captions from the stored Caption, not from the current text, which already carries
// a count. With the pattern "%s  (%d pcs)" and three rows, "T+ Orders" becomes "T+ Orders  (3
// pcs)". Bold marks a ticked packet that has rows.
void TdlgPlannedOpsEx::UpdatePacketCounts() {
  for (TPlannedPacket& packet : fPackets) {
    if (!packet.View) continue;
    const int count = packet.View->Records()->Count();
    packet.CheckBox->setText(
        rtl::Format(foundation::Pluralize(sNumberOfOrders, count), packet.Caption, count));
    QFont font = packet.CheckBox->font();
    font.setBold(count > 0 && packet.CheckBox->isChecked());
    packet.CheckBox->setFont(font);
  }
  // Counts as a change by the user, so it restarts the delay without the 5000 ms limit, and in
  // manual mode it dims the shown results.
  ScheduleCalculation(true);
}

// ---- Scheduling ----

void TdlgPlannedOpsEx::SetManualMode(bool Flag) {
  // Showing Calculate and calculating by itself exclude each other; the button is visible exactly
  // while the mode is manual.
  fManualMode = Flag;
  Calculate->setVisible(Flag);
  btnCalculate->setVisible(Flag);
}

void TdlgPlannedOpsEx::ScheduleCalculation(bool FromUser) {
  // Manual mode starts no timer. A user's change just turns the old figures to the information
  // colour, as a sign that they no longer match the inputs.
  if (fManualMode) {
    if (FromUser) ResetResults(false);
    return;
  }
  Timer->stop();
  if (!FromUser) {
    const uint32_t now = fClock();
    if (fLastCallSet) {
      // The time stored is that of the first table change since the last calculation. If changes
      // come every 100 ms from 1000 on, the 200 ms timer never runs out, but the change at 6100 is
      // 5100 ms later and asks for the calculation directly. The timer is already stopped, so it
      // does not ask again.
      if (now - fLastCallTime > kMaxCalcDelay) {
        fNeedToCalculate = true;
        return;
      }
    } else {
      fLastCallTime = now;
      fLastCallSet = true;
    }
  }
  Timer->start(kCalcDelay);
}

void TdlgPlannedOpsEx::TimerTimer() {
  Timer->stop();
  // The mode is tested again because it may have become manual while the timer was running.
  if (!fManualMode) fNeedToCalculate = true;
}

void TdlgPlannedOpsEx::WorkaroundTimerTimer() {
  WorkaroundTimer->stop();
  if (fCollateralGroup) fCollateralGroup->RepaintHeader();
}

void TdlgPlannedOpsEx::CalculateExecute() {
  if (fManualMode) fNeedToCalculate = true;
}

void TdlgPlannedOpsEx::PositionsViewChanged(table::TVyxView*, table::PVyxEvent Event) {
  if (IsRowEvent(Event)) ScheduleCalculation(false);
}

// A status change reaches the group without a row and also schedules a calculation. A row change
// is handed over with its record, and this method schedules nothing for it.
void TdlgPlannedOpsEx::HoldingsViewChanged(table::TVyxView*, table::PVyxEvent Event) {
  switch (Event->Reason) {
    case table::evStatusChange:
      if (fCollateralGroup) fCollateralGroup->HoldingsChanged(nullptr);
      ScheduleCalculation(false);
      break;
    case table::evRecordInsert:
    case table::evRecordDelete:
    case table::evRecordUpdate:
      if (fCollateralGroup && Event->Origin) fCollateralGroup->HoldingsChanged(Event->Origin);
      break;
    default: break;
  }
}

// The place where pending work is done: other methods merely raise flags, and this one acts on
// them when the frame reports a complete choice. Until then the flags stay up.
void TdlgPlannedOpsEx::ActionsUpdate() {
  TdlgBaseVT::ActionsUpdate();
  if (fCollateralGroup) fCollateralGroup->ActionsUpdate();
  EditCopy->setEnabled(qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr);
  // Qt disables a hidden action: the automatic mode, whose Calculate is
  // hidden, asks the frame itself.
  const bool ready = frmFirmBankAcc->IsReady(true);
  Calculate->setEnabled(ready);
  btnCalculate->setEnabled(ready);
  if (!ready) return;
  // The collateral lines are built before the calculation below, which reads them through the
  // group. The flag is lowered first, so a request raised during the work is kept for the next
  // pass.
  if (fNeedToInitializeCollateral) {
    fNeedToInitializeCollateral = false;
    if (fCollateralGroup) fCollateralGroup->InitializeCollateral();
  }
  if (fNeedToCalculate) ExecuteCalculate();
}

// ---- Inputs ----

void TdlgPlannedOpsEx::frmFirmBankAcclcBankAccChange() {
  BankAccountChanged();
  if (fManualMode) ResetResults(true);
}

// Moves the dialog to the chosen bank account: the account list first, then the packet views that
// depend on it, then the position filters and views, and finally the counts, which schedule the
// calculation.
void TdlgPlannedOpsEx::BankAccountChanged() {
  if (!fAccounts) return;
  const QString firm = SelectedFirm();
  const QString bankAcc = SelectedBankAcc();
  if (!bankAcc.isEmpty()) {
    // The lines are not built here but in the next ActionsUpdate that finds the frame ready.
    fNeedToInitializeCollateral = true;
    try {
      fAccounts->Clear();
      fPositions->GetAccountList(fAccounts.get(), firm, bankAcc);
      SetManualMode(IsAdministrator());
    } catch (const risk::ELackOfData& e) {
      // Drops whatever was listed before the failure, so the packet views show no rows for a
      // half-known account.
      fAccounts->Clear();
      SetManualMode(true);
      // The message needs a visible parent; before the dialog is shown the choice is taken back
      // instead.
      if (isVisible())
        fPositions->ShowLackOfDataError(this, e);
      else
        frmFirmBankAcc->lcBankAcc->SetKeyValue(rtl::Variant());
    }
  } else {
    fAccounts->Clear();
    if (fCollateralGroup) fCollateralGroup->ClearCollateral();
  }
  // The accept test reads fAccounts and the selected firm, which have just changed, so rows
  // accepted earlier must be tested again.
  for (TPlannedPacket& packet : fPackets)
    if (packet.View) packet.View->Refresh();
  table::TVyxParams params;
  params.Put(QStringLiteral("BANKACCID"), SelectedBankAcc());
  for (auto [filter, view] : {std::pair{fPositionsFilter.get(), fPositionsView},
                              std::pair{fHoldingsFilter.get(), fHoldingsView},
                              std::pair{fRmPosnFilter.get(), fRmPosnView}}) {
    if (!filter) continue;
    // The parameters go in before the refresh, which matches the rows against them.
    filter->Setup(&params);
    view->Refresh();
  }
  UpdatePacketCounts();
}

void TdlgPlannedOpsEx::neAssetsUSDExit(controls::TZarelNumberEdit* Edit) {
  if (!Edit->Valid()) Edit->SetAsFloat(0);
}

void TdlgPlannedOpsEx::actEditExecute() {
  transactions::ITransactionMainWindow* main = transactions::TransactionMainWindow();
  if (QAction* action = main ? main->MainAction(QStringLiteral("OrderPacket")) : nullptr) action->trigger();
}

// Copies the whole text of the focused field, not its selection, and drops the thousands
// separators: with "," as separator "1,234.50" is copied as "1234.50".
void TdlgPlannedOpsEx::EditCopyExecute() {
  auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  if (!edit) return;
  QString text = edit->text();
  text.remove(rtl::FormatSettings().ThousandSeparator);
  QApplication::clipboard()->setText(text);
}

// ---- Results ----

void TdlgPlannedOpsEx::UpdateColors() {
  // Results not calculated yet are in the information colour of the scheme.
  if (!fCalculationCount) ResetResults(false);
}

// A null Text keeps what is shown and changes just colour and weight; an empty but non-null string
// would clear the memo. ResetResults relies on this to dim old figures.
void TdlgPlannedOpsEx::ShowResult(QPlainTextEdit* Memo, const QString& Text, uint32_t Color, bool Bold) {
  QPalette palette = Memo->palette();
  palette.setColor(QPalette::Text, QColor::fromRgba(Color));
  Memo->setPalette(palette);
  QFont font = Memo->font();
  font.setBold(Bold);
  Memo->setFont(font);
  if (!Text.isNull()) Memo->setPlainText(Text);
}

void TdlgPlannedOpsEx::ShowCount(QLabel* Label, const QString& Text, uint32_t Color, bool Bold) {
  QPalette palette = Label->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(Color));
  Label->setPalette(palette);
  QFont font = Label->font();
  font.setBold(Bold);
  Label->setFont(font);
  if (!Text.isNull()) Label->setText(Text);
}

// With Placeholders the figures are replaced by "not calculated" and "-"; without, they stay
// readable in the information colour.
void TdlgPlannedOpsEx::ResetResults(bool Placeholders) {
  const uint32_t info = transactions::InfoLabelColor();
  for (QPlainTextEdit* memo : {lbUnifiedLimit, lbUnifiedLimitAfter})
    ShowResult(memo, Placeholders ? sNotCalculated : QString(), info, false);
  for (QLabel* label : {lbUncoveredBuys, lbOrderCount, lbNegdealCount})
    ShowCount(label, Placeholders ? QStringLiteral("-") : QString(), info, false);
}

void TdlgPlannedOpsEx::ShowOverflow() {
  // Dims first, then writes the overflow text over both limits; the three counts keep their last
  // values.
  ResetResults(false);
  for (QPlainTextEdit* memo : {lbUnifiedLimit, lbUnifiedLimitAfter}) memo->setPlainText(sOverflow);
}

// A negative limit is a requirement and is shown without its sign: -1250.5 gives 1250.5. Zero or a
// positive limit needs nothing and shows 0.
void TdlgPlannedOpsEx::ShowRequiredCollateral(QPlainTextEdit* Memo, double Limit) {
  ShowResult(Memo, risk::FormatAmount(true, 2, Limit < 0 ? -Limit : 0), kBlack, true);
}

// ---- The calculation ----

void TdlgPlannedOpsEx::ExecuteCalculate() {
  fNeedToCalculate = false;
  // Keeps a nested call from starting a second calculation, before the round counter and the reply
  // flag are touched.
  if (fCalcInProgress) return;
  // Counts the calculations in a row that were started by replies; one started for another reason
  // sets it back to 0. ReplyArrived uses it to stop repeated rounds for settlement codes.
  fReplyRounds = fCalcForReplies ? fReplyRounds + 1 : 0;
  fCalcForReplies = false;
  fCalcInProgress = true;
  const TCalcBusyCursor busy;
  // Resets the flag on every way out, the early return and exceptions included.
  const rtl::ScopeGuard done([this] { fCalcInProgress = false; });
  // Closes the current 5000 ms window; the next table change starts a new one.
  fLastCallSet = false;
  const QString firm = SelectedFirm();
  const QString bankAcc = SelectedBankAcc();
  if (bankAcc.isEmpty()) {
    ResetResults(true);
    return;
  }
  try {
    Compute(firm, bankAcc);
  } catch (const risk::ELackOfData& e) {
    // Manual mode keeps further table changes from running into the same error again. The user can
    // still press Calculate, and a successful run restores the usual mode.
    SetManualMode(true);
    ResetResults(false);
    fPositions->ShowLackOfDataError(this, e);
  } catch (const rtl::EMathError&) {
    SetManualMode(true);
    ShowOverflow();
  } catch (const rtl::EIntError&) {
    SetManualMode(true);
    ShowOverflow();
  }
}

void TdlgPlannedOpsEx::Compute(const QString& Firm, const QString& BankAcc) {
  // The wealth goes with the calculation, so the next one reads the positions anew.
  const TCalcWealth wealth{fProvider->GetWealth(Firm, BankAcc), true};
  // Declared after the wealth, so it is destroyed before it.
  std::unique_ptr<risk::TRMCalculator> calculator(
      fProvider->NewCalculator(wealth.Wealth->FirmID(), wealth.Wealth->Number(), nullptr));

  if (fCollateralGroup) fCollateralGroup->CalculateUncoveredSells();
  CalculateUncoveredBuys(Firm, BankAcc);

  for (TPlannedPacket& packet : fPackets)
    if (packet.CheckBox->isChecked()) FeedPacket(calculator.get(), packet, wealth.Wealth->Number());

  // This reading contains the planned orders but none of the proposed collateral, which is added
  // to the same calculator below.
  fLimitBefore = calculator->Calculate();
  ShowRequiredCollateral(lbUnifiedLimit, fLimitBefore);

  AddCurrencyCollateral(calculator.get(), neAssetsRUB, marketdata::BASE_CURR);
  AddCurrencyCollateral(calculator.get(), neAssetsUSD, QStringLiteral("USD"));
  AddCurrencyCollateral(calculator.get(), neAssetsEUR, QStringLiteral("EUR"));
  if (fCollateralGroup) fCollateralGroup->AddSecurityTransfers(calculator.get());

  // Second reading, now with currencies and transfers. If the first gave -1000 and this one gives
  // 500, the dialog shows 1000 as required and 500 as excess.
  fLimitAfter = calculator->Calculate();
  const bool lack = fLimitAfter < 0;
  UnifiedLimitAfter->setText(lack ? sCollateralLack : sCollateralExcess);
  ShowResult(lbUnifiedLimitAfter, risk::FormatAmount(true, 2, lack ? -fLimitAfter : fLimitAfter),
             lack ? kMaroon : kBlack, true);
  ShowCount(lbOrderCount, risk::FormatAmount(true, 0, calculator->ActiveOrders), kBlack, false);
  ShowCount(lbNegdealCount, risk::FormatAmount(true, 0, calculator->ActiveNegdeals), kBlack, false);
  // Brings non-administrators back to automatic mode after an earlier failure had made it manual.
  SetManualMode(IsAdministrator());
  // From the first success on, UpdateColors leaves the results in their own colours.
  ++fCalculationCount;
}

// Hands the packet's accepted rows to the calculator one by one; the callback completes each order
// with its settlement dates and bank account.
void TdlgPlannedOpsEx::FeedPacket(risk::TRMCalculator* Calculator, TPlannedPacket& Packet, const QString& BankAcc) {
  if (!Packet.Enabled || !Packet.View) return;
  const TPlannedPacket* packet = &Packet;
  // BankAcc and the calculator are captured without ownership, so the callback must not be kept
  // beyond this call.
  const risk::TRMOrderSettleDateProc settleDates = [this, Calculator, packet, &BankAcc](
                                                       risk::TRMOrder* Order, table::TVyxRecord* Row,
                                                       const risk::TRMOrdersColumns&) {
    SettleDateOfRow(Calculator, Order, Row, *packet, BankAcc);
  };
  table::TVyxViewRecords* rows = Packet.View->Records();
  const risk::TRMProvider::TFeedBatch batch(fProvider.get());
  for (int i = 0; i < rows->Count(); ++i)
    fProvider->FeedOrder(Calculator, rows->GetItem(i), Packet.Columns, false, false, settleDates);
}

// Completes one order before it is counted and, where its commission is missing, sends a question
// for it. The calculation goes on without waiting for the answer.
void TdlgPlannedOpsEx::SettleDateOfRow(risk::TRMCalculator*, risk::TRMOrder* Order, table::TVyxRecord* Row,
                                       const TPlannedPacket& Packet, const QString& BankAcc) {
  const risk::TRMOrdersColumns& columns = Packet.Columns;
  // The row's own settlement code wins; a table without that column falls back to the code of the
  // order's security.
  if (columns.cSettleCode)
    Order->SetSettleCode(table::AsString(Row, columns.cSettleCode));
  else if (Order->SecRow())
    Order->SetSettleCode(table::AsString(Order->SecRow(), cSettleCode));

  marketdata::TZarelIface* market = Market();
  if (market && market->SecSettleCodes()) {
    rtl::TDateTime date1 = 0, date2 = 0;
    const marketdata::TSettleCodesResult state = market->SecSettleCodes()->GetSettleDate(
        CellValue(Row, columns.cSecBoard), CellValue(Row, columns.cSecCode), rtl::Variant(Order->SettleCode()),
        CellValue(Row, columns.cRepoTerm), date1, &date2, this);
    // Dates still loading leave the order with what was returned so far, at worst 0. The pending
    // answer is counted here and taken off again in ReplyArrived.
    if (state == marketdata::scLoading) ++fRequestCount;
    Order->SetSettleDate1(date1);
    Order->SetSettleDate2(date2);
  }
  Order->BankAccID = BankAcc;
  fPositions->PrepareOpenDateRepo(Order);

  // Nothing is asked when the table has no commission column or the row already has a value. A
  // value stored by an earlier reply therefore ends the questions for that row.
  if (!columns.cCommission || !Row->GetIsNullC(columns.cCommission)) return;
  const TAskedRow asked{Row->Table()->Name(), Row->RowID()};
  // A row asked about already waits for that answer.
  if (fAskedRows.count(asked)) return;
  if (!fPositions->AffectsTPlusCommission(*Order)) return;
  if (!risk::TCommissionManager::CanQueryCommission(Order->IsNegdeal())) return;
  std::unique_ptr<table::TVyxParams> params = fProvider->Handler()->GetCommissionParams(Order);
  if (!params) return;
  // The reply finds its row again by table and row number: the row may be
  // gone by then, and the dialog closed.
  QPointer<TdlgPlannedOpsEx> self(this);
  const bool negdeal = Order->IsNegdeal();
  const bool sent = risk::TCommissionManager::SendCommissionRequest(
      Order->RepoFlag, negdeal, params.get(),
      [self, asked, negdeal](void*, marketdata::TZarelParamedJob* Job) {
        if (self) self->CommissionReceived(asked.first, asked.second, negdeal, Job);
      },
      int64_t(asked.second));
  // A request that was not sent must not be counted, or ReplyArrived would wait for an answer that
  // never comes.
  if (!sent) return;
  fAskedRows.insert(asked);
  ++fRequestCount;
}

void TdlgPlannedOpsEx::ReplyArrived(bool CommissionStored, bool CodesLoaded) {
  fCommissionsStored = fCommissionsStored || CommissionStored;
  fCodesLoaded = fCodesLoaded || CodesLoaded;
  // Waits for the last answer while remembering what the earlier ones brought. With two questions
  // out, a first reply that stored a commission leaves the count at 1; even if the second brings
  // nothing, the calculation is then run again.
  if (--fRequestCount > 0) return;
  fRequestCount = 0;
  // Once more only when an answer changed what the calculation reads. A row
  // that gets no commission is not asked about again for ever, and loaded
  // settlement codes that still leave a date to be loaded do not start a
  // second round of their own.
  const bool again = fCommissionsStored || (fCodesLoaded && fReplyRounds == 0);
  fCommissionsStored = false;
  fCodesLoaded = false;
  if (!again) return;
  // Just raises flags: the calculation runs in a later ActionsUpdate, and fCalcForReplies makes it
  // count as a reply round.
  fNeedToCalculate = true;
  fCalcForReplies = true;
}

void TdlgPlannedOpsEx::CommissionReceived(const QString& TableName, uint32_t RowId, bool Negdeal,
                                          marketdata::TZarelParamedJob* Job) {
  // The row may be asked about again by a later calculation if it still has no commission.
  fAskedRows.erase({TableName, RowId});
  double commission = 0;
  bool stored = false;
  if (risk::TCommissionManager::HandleCommissionReply(Negdeal, Job, commission)) {
    // The row is found again: it may have been deleted or its table
    // emptied while the question was out.
    table::TVyxTable* packetTable = Store() ? Store()->Tables()->FindTable(TableName) : nullptr;
    table::TVyxRecord* row = packetTable ? packetTable->Records()->FindRowID(RowId) : nullptr;
    table::TVyxColumn* column = packetTable ? packetTable->Columns()->Find(QStringLiteral("COMMISSION")) : nullptr;
    if (row && column) {
      row->Edit();
      row->SetDataC(column, commission);
      row->Post();
      stored = true;
    }
  }
  // Called for refused answers and vanished rows as well, since each reply has to be taken off the
  // count.
  ReplyArrived(stored, false);
}

void TdlgPlannedOpsEx::SettleCodesLoaded(bool Success, table::TVyxParams*) { ReplyArrived(false, Success); }

// Fills the "Uncovered buys" figure from the positions module alone; packets and proposed
// collateral do not enter it. The limits are fetched first because the second call takes them as
// input.
void TdlgPlannedOpsEx::CalculateUncoveredBuys(const QString& Firm, const QString& BankAcc) {
  TmdlPositions::TFullCoveredLimits limits;
  fPositions->GetFullCoveredLimits(Firm, BankAcc, rtl::Variant(), QString(), marketdata::BASE_CURR, limits);
  TmdlPositions::TFullCoveredParams params;
  connection::TIvraManager* manager = fPositions->IvraManager();
  const rtl::TDateTime today = manager ? manager->TradeSessionDate() : 0;
  fPositions->GatherFullCoveredParams(Firm, BankAcc, rtl::Variant(), QString(), marketdata::BASE_CURR, today,
                                      kLastFullCoveredDate, limits, params);
  // A negative amount is coloured as a lack only when the module marks it as set.
  const bool lack = params.Param3Set1 && params.Param3Date1 < 0;
  ShowCount(lbUncoveredBuys, risk::FormatAmount(true, 2, params.Param3Date1), lack ? kMaroon : kBlack, false);
}

void TdlgPlannedOpsEx::AddCurrencyCollateral(risk::TRMCalculator* Calculator, controls::TZarelNumberEdit* Edit,
                                             const QString& Currency) {
  if (!Edit->Valid()) return;
  // Rounded half up to the two decimals the field shows: 10.125 is added as 10.13. Fields that are
  // not valid were passed over above, so they add nothing.
  const double value = risk::RoundDecimal(2, table::drHalfUp, Edit->AsFloat());
  fProvider->Handler()->AlterCollateral(Calculator, risk::uamAppend, risk::kDefaultAccount, Currency, value);
}

// ---- The securities group's cells ----

QString TdlgPlannedOpsEx::GetCellText(controls::TBaseVirtualTree* Tree, controls::PVirtualNode Node, int Column,
                                      bool Formatted) {
  // These three cell methods forward to the securities group and leave Tree unused. Without a
  // group a cell is empty, cannot be edited and ignores new text.
  return fCollateralGroup ? fCollateralGroup->GetCellText(Node, Column, Formatted) : QString();
}

bool TdlgPlannedOpsEx::CanEditCell(controls::TBaseVirtualTree* Tree, controls::PVirtualNode Node, int Column) {
  return fCollateralGroup && fCollateralGroup->CanEditCell(Node, Column);
}

void TdlgPlannedOpsEx::SetCellText(controls::TBaseVirtualTree* Tree, controls::PVirtualNode Node, int Column,
                                   const QString& Text) {
  if (fCollateralGroup) fCollateralGroup->SetCellText(Node, Column, Text);
}

// ---- Registration ----

void RegisterPlannedOpsDialog() {
  // Ties the dialog's class name to a function that makes a new dialog, owned by the caller, for
  // each request.
  RegisterCalculatorDialog(TdlgPlannedOpsEx::kClassName, [](const transactions::TTransactionDialogArgs& Args) {
    return std::make_unique<TdlgPlannedOpsEx>(Args);
  });
}

}  // namespace edition
