/*
 * Builds two dialogs that accept a batch of selected orders: a base one choosing trader and
 * account, and a derived one that also limits quantity, price and coupon. Edits restart a short
 * timer; its tick recounts the rows that pass the filters, then makes a trial run through
 * PacketLoaded, AcceptRecord and RecordNumber to show how many orders and lots would result. Both
 * steps share a per-row cache of price and quantity that must be dropped when the typed price
 * changes. Choosing an account can start a holdings request, whose result is compared with the
 * counted total before sending.
 */
#include "edition/accept_packets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "connection/session/facade.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "edition/packet_frames_kv.h"
#include "edition/positions_module.h"
#include "elements/client_code_frame.h"
#include "elements/member_frames.h"
#include "forms/application.h"
#include "forms/task_dialog.h"
#include "foundation/rights/access_manager.h"
#include "foundation/text/message_catalogue.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/security_math.h"
#include "marketdata/reference/accessors.h"
#include "risk/trading/risk_tables.h"
#include "rtl/format.h"
#include "rtl/format_settings.h"
#include "rtl/number_format.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/fixed/decimal_round.h"
#include "table/fixed/fixed_text.h"
#include "table/fixed/fixed_variant.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "table/view_filter.h"
#include "transactions/main_window.h"

namespace edition {

namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

bool IsNullCell(const rtl::Variant& Value) { return Value.IsNull() || Value.IsEmpty(); }

// A null row or column gives an empty string, so a column that Find did not deliver can be passed
// without a test.
QString CellText(table::TVyxRecord* Row, table::TVyxColumn* Column) {
  return Row && Column ? table::AsString(Row, Column).trimmed() : QString();
}

// False as well when there is no main window, so the trader list then falls back to the user's own
// entry.
bool IsAdministratorUser() {
  transactions::ITransactionMainWindow* host = transactions::TransactionMainWindow();
  return host && host->IsAdministrator();
}


// The mask ends in 0, so a count of zero is shown as "0" and not as an empty text.
QString Thousands(int64_t Value) { return rtl::FormatFloat(S("#,##0"), static_cast<long double>(Value)); }

// Rows the accept dialogs count as active incoming orders.
bool IsActiveStatus(const QString& Status) { return Status == u"E" || Status == u"O" || Status == u"T"; }

constexpr uint32_t kInfoWhite = 0xFFFFFFFF;
constexpr uint32_t kInfoRed = 0xFFFF0000;
constexpr uint32_t kInfoFrame = 0xFFC8C8C8;
constexpr uint32_t kCpPriceColor = 0xFF800000;
// Pause after the last edit before the recount; a further edit within it starts the pause again.
constexpr int kRecountDelayMs = 500;
constexpr int kHoldingsTickMs = 1000;
// Ten ticks of 1000 ms: after about ten seconds without an answer the holdings are taken as zero.
constexpr int kHoldingsTicks = 10;
constexpr int kMinTraderRows = 8;

// A Step of 0 leaves the editor's increment as the control sets it, which the integer inputs use.
controls::TZarelNumberEdit* NumberEdit(QWidget* Parent, const char* Name, controls::TNumberEditFormat Format,
                                       int MaxLength, double Step) {
  auto* edit = new controls::TZarelNumberEdit(Parent);  // owned by Parent
  edit->setObjectName(QLatin1String(Name));
  edit->SetFormat(Format);
  edit->SetMaxLength(MaxLength);
  if (Step > 0) edit->SetIncrement(Step);
  return edit;
}

QLabel* Label(QWidget* Parent, const char* Name, const QString& Text) {
  auto* label = new QLabel(Text, Parent);  // owned by Parent
  label->setObjectName(QLatin1String(Name));
  return label;
}

// Child widgets do not fill their background by default, so the palette colour shows only with
// autoFillBackground on.
void SetBackground(QWidget* Widget, uint32_t Color) {
  QPalette palette = Widget->palette();
  palette.setColor(QPalette::Window, QColor::fromRgba(Color));
  Widget->setPalette(palette);
  Widget->setAutoFillBackground(true);
}

}  // namespace

// ---- Counting ----

bool ReadCouponValue(const QString& MatchRef, table::TFixed& Value) {
  // Takes either decimal mark and an optional percent sign: " 7,25 % " is trimmed, becomes "7.25
  // %", loses the sign and the blank before it, and is parsed as 7.25. Empty text returns false
  // before the parser is reached.
  QString text = MatchRef.trimmed();
  text.replace(u',', u'.');
  if (text.endsWith(u'%')) text.chop(1);
  text = text.trimmed();
  if (text.isEmpty()) return false;
  rtl::TFormatSettings settings;
  settings.DecimalSeparator = u'.';
  // No thousands: "1.234" must not read as one thousand.
  settings.ThousandSeparator = QChar(0);
  return table::TryStrToFixed(text, Value, settings);
}

// Scales a quantity and drops the fraction of a lot: 7 at 0.5 is 3.5, giving 3 with RoundedOff
// set, while 8 at 0.5 gives 4 with it clear. The 1e-6 margin keeps floating-point noise from
// counting as a lost fraction.
int64_t PartialQuantity(int64_t Quantity, double Coeff, bool& RoundedOff) {
  const double exact = double(Quantity) * Coeff;
  const int64_t result = int64_t(table::DecimalRoundDouble(exact, 0, table::drRndDown));
  RoundedOff = std::fabs(exact - double(result)) > 1e-6;
  return result;
}

// Hands out the lots lost to rounding over two passes. With Coeff 10/21 and rows of 7, 7 and 7,
// the gather pass gives 3, 3, 3 and raises Gathered to 3. A dither pass that starts with Dithered
// at 1 gives 4, 3, 3, which is the wanted 10. Rows that divide evenly are left alone in both
// passes, so both must visit the same rows.
int64_t TQuantitySpreader::Apply(int64_t Quantity) {
  if (!Partial) return Quantity;
  bool roundedOff = false;
  int64_t result = PartialQuantity(Quantity, Coeff, roundedOff);
  if (Spread && roundedOff) {
    if (Mode == smGather) {
      ++Gathered;
    } else if (Dithered > 0) {
      ++result;
      --Dithered;
    }
  }
  return result;
}

// BuySell is the side of the incoming row, so "better" is seen from the accepting side. With 100
// typed, a buy order at 101 passes and one at 99 does not; a sell order at 99 passes and one at
// 101 does not. An equal price passes, and a missing or other side is refused.
bool PriceIsAcceptable(QChar BuySell, const table::TFixed& RowPrice, const table::TFixed& Typed) {
  if (BuySell == u'B') return !(RowPrice < Typed);
  if (BuySell == u'S') return !(Typed < RowPrice);
  return false;
}

// ---- TdlgAcceptPacket ----

TdlgAcceptPacket::TdlgAcceptPacket(const transactions::TTransactionDialogArgs& Args) : TdlgBaseAcceptPacket(Args) {
  // The two refusal texts are fields that CanShow reads later, so they have to be set before the
  // dialog is asked whether it may open.
  setObjectName(S("dlgAcceptPacket"));
  fNoCpFirmMain = S("Negdeal can not be accepted");
  fNoCpFirmText = S("Perhaps, the corresponding firm has no special user that can accept negdeals.");

  TradePanel = new QWidget(this);
  TradePanel->setObjectName(S("TradePanel"));
  Trader = Label(TradePanel, "Trader", S("Trader:"));
  lcTrader = new controls::TVyxLookupCombo(TradePanel);  // owned by the panel
  lcTrader->setObjectName(S("lcTrader"));
  lcTrader->SetKeyField(S("UserId"));
  lcTrader->SetListFields(S("UserName;UserId"));
  lcTrader->SetStyle(controls::lcsDropDownList);
  lcTrader->SetSortable(true);
  lcTrader->OnChange = [this](controls::TCustomVyxLookupCombo*) { UpdateActions(); };
  Trader->setBuddy(lcTrader);
  auto* trader = new QHBoxLayout(TradePanel);  // owned by the panel
  trader->setContentsMargins(0, 0, 0, 0);
  trader->addWidget(Trader);
  trader->addWidget(lcTrader, 1);

  gbTrdAcc = new QGroupBox(S(" Create accept orders using "), this);
  gbTrdAcc->setObjectName(S("gbTrdAcc"));
  frmTrdAcc = new elements::TfrmTransElemTrdAccGroup(gbTrdAcc);  // owned by the group
  // Fixes the starting height as the minimum; SetShowClientCode later adds to or subtracts from
  // this value when it shows or hides the client rows.
  frmTrdAcc->setMinimumSize(frmTrdAcc->size());
  auto* group = new QVBoxLayout(gbTrdAcc);  // owned by the group
  group->addWidget(frmTrdAcc);
  // The frame answers its own account changes first; the dialog's follow.
  auto previous = frmTrdAcc->lcTrdAcc->OnChange;
  // The earlier handler is captured by value because the local variable ends with the constructor,
  // and it is tested because it may be empty.
  frmTrdAcc->lcTrdAcc->OnChange = [this, previous](controls::TCustomVyxLookupCombo* Sender) {
    if (previous) previous(Sender);
    TrdAccChanged();
  };

  ContentLayout()->addWidget(TradePanel);
  ContentLayout()->addWidget(gbTrdAcc);
}

// The combo box is a child widget and still exists here, as children are destroyed later by the
// QObject base. The list can therefore be detached from it properly.
TdlgAcceptPacket::~TdlgAcceptPacket() { ReleaseTraderList(); }

// The firm filter is read before BuildTraderList, which needs fUserID to preselect the trader.
// With a firm set but no user found, fUserID stays empty and CanShow refuses the dialog.
void TdlgAcceptPacket::FormCreate() {
  TdlgBaseAcceptPacket::FormCreate();
  frmTrdAcc->lcTrdAcc->setFocus();
  const QString firm = MainFirmFilterFirm();
  if (!firm.isEmpty()) {
    frmTrdAcc->SetFirmID(firm);
    fUserID = MainFirmFilterUser();
  }
  BuildTraderList();
  // Without a logged-on role (offline) nobody is a corporate user.
  const foundation::TAccessManager& access = foundation::AccessManager();
  SetShowClientCode(access.UserRoleSafe().isEmpty() || !access.AmI(S("Corporate")));
}

// An administrator gets the users of the filtered firm and may choose among them; everyone else
// gets a disabled list holding just their own entry. The old list is released first, so the method
// can be called again.
void TdlgAcceptPacket::BuildTraderList() {
  ReleaseTraderList();
  elements::TUserFirmJunction* join = elements::TUserFirmJunction::Instance();
  if (IsAdministratorUser() && join && join->Store()) {
    fTraders = join->SelectUsers(MainFirmFilterFirm(), S("USERNAME"));
    // Remembers where the view came from: a view from the junction must go back through
    // RemoveUsers, while one made by SelectA is freed directly.
    fTradersOfJunction = true;
    lcTrader->SetListSource(fTraders);
    if (!fUserID.isEmpty()) lcTrader->SetKeyValue(fUserID);
    lcTrader->setEnabled(true);
  } else {
    // The manager's USERS table is preferred, and the dialog's own store is the fallback. If
    // neither has it, the list stays empty and disabled.
    table::TVyxTable* users = Manager() ? Manager()->FindVyxTable(S("USERS")) : nullptr;
    if (!users && Store()) users = Store()->Tables()->FindTable(S("USERS"));
    const QString self = Manager() ? Manager()->UserID() : QString();
    if (users) {
      // The user's identifier is a value compared with USERID, never text
      // of a filter expression.
      fTraderFilter = std::make_unique<table::TParamsFilter>(users);
      table::TVyxParams only;
      only.Put(S("USERID"), self);
      fTraderFilter->Setup(&only);
      // The view's callback keeps this raw pointer, so fTraderFilter must outlive the view.
      // ReleaseTraderList observes that by freeing the view before the filter.
      table::TParamsFilter* filter = fTraderFilter.get();
      // An empty identifier would leave the filter without its test.
      const bool known = !self.isEmpty();
      fTraders = users->SelectA(S("USERNAME"), QString(),
                                [filter, known](table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
                                  Accept = known && filter->Match(Row);
                                });
      lcTrader->SetListSource(fTraders);
      lcTrader->SetKeyValue(self);
    }
    lcTrader->setEnabled(false);
  }
  // The drop-down is as long as the list, but at least eight rows: 3 traders give 8, 20 traders
  // give 20.
  const int rows = fTraders ? fTraders->Records()->Count() : 0;
  lcTrader->SetDropDownCount(std::max(rows, kMinTraderRows));
}

// The order matters: the combo box lets go of the view, then the view is given back or freed, then
// the filter its callback uses is destroyed. A second call finds fTraders null and returns early,
// so both NotifyFrames and the destructor may call it.
void TdlgAcceptPacket::ReleaseTraderList() {
  if (lcTrader) lcTrader->SetListSource(nullptr);
  if (!fTraders) return;
  if (fTradersOfJunction) {
    if (elements::TUserFirmJunction* join = elements::TUserFirmJunction::Instance()) join->RemoveUsers(fTraders);
  } else {
    table::TVyxItem::Free(fTraders);
  }
  fTraders = nullptr;
  fTradersOfJunction = false;
  fTraderFilter.reset();
}

bool TdlgAcceptPacket::NotifyFrames(QWidget* Parent, int Code, const transactions::TNotifyValue& Value) {
  // Releases the list when this dialog's own controls are being finalized, ahead of the base class
  // handling the notice. Notices for other parents leave the list in place.
  if (Code == transactions::fcFinalizeControls && Parent == this) ReleaseTraderList();
  return TdlgBaseAcceptPacket::NotifyFrames(Parent, Code, Value);
}

// Visibility is applied on each call, but the heights change only when the value differs from the
// last one; otherwise two calls with false would shrink the dialog twice.
void TdlgAcceptPacket::SetShowClientCode(bool Value) {
  const bool changed = Value != fShowClientCode;
  fShowClientCode = Value;
  for (QWidget* widget : std::initializer_list<QWidget*>{frmTrdAcc->Client, frmTrdAcc->lcClient, frmTrdAcc->Ref,
                                                           frmTrdAcc->lcBrokerRef})
    if (widget) widget->setVisible(Value);
  if (!changed) return;
  // The height to gain or lose is the distance from the account row to the broker reference row.
  // With the rows at y 30 and y 86, hiding takes 56 pixels off the frame and the dialog, and
  // showing adds them back. Each result is held at zero or above.
  const int distance = std::max(0, frmTrdAcc->lcBrokerRef->y() - frmTrdAcc->lcTrdAcc->y());
  const int delta = Value ? distance : -distance;
  frmTrdAcc->setMinimumHeight(std::max(0, frmTrdAcc->minimumHeight() + delta));
  frmTrdAcc->resize(frmTrdAcc->width(), std::max(0, frmTrdAcc->height() + delta));
  resize(width(), std::max(0, height() + delta));
}

// Relies on FormCreate having filled fUserID. A filtered firm without a user to accept for stops
// the dialog with a message; without a firm filter the check is skipped.
void TdlgAcceptPacket::CanShow(bool& Accept) {
  TdlgBaseAcceptPacket::CanShow(Accept);
  if (!Accept) return;
  if (MainFirmFilterFirm().isEmpty() || !fUserID.isEmpty()) return;
  forms::TaskMessageDlgFor(this, fNoCpFirmMain, forms::mtInformation, {forms::mrClose}, 0, forms::mrClose, nullptr,
                           fNoCpFirmText);
  Accept = false;
}

// The chosen trader counts only while the list is enabled, that is for an administrator. Otherwise
// the user found through the firm filter is sent, and with neither of them USERFIRMID is not put
// at all.
void TdlgAcceptPacket::GatherParams(table::TVyxParams* Params) {
  TdlgBaseAcceptPacket::GatherParams(Params);
  const rtl::Variant chosen = lcTrader->KeyValue();
  if (lcTrader->isEnabled() && !IsNullCell(chosen) && !chosen.ToString().trimmed().isEmpty())
    Params->Put(S("USERFIRMID"), chosen.ToString().trimmed());
  else if (!fUserID.isEmpty())
    Params->Put(S("USERFIRMID"), fUserID);
}

// A trader is demanded only where one can be chosen; a disabled list must not block the user.
bool TdlgAcceptPacket::InputAccepted() {
  if (lcTrader->isEnabled()) {
    const rtl::Variant chosen = lcTrader->KeyValue();
    if (IsNullCell(chosen) || chosen.ToString().trimmed().isEmpty()) return false;
  }
  return TdlgBaseAcceptPacket::InputAccepted();
}

// The basket repo method bit makes the answer true whatever the base class says about the current
// row.
bool TdlgAcceptPacket::IsPrimarySecurity() {
  return TdlgBaseAcceptPacket::IsPrimarySecurity() || (OrderMethods() & kAcceptBasketRepoMethod) != 0;
}

void TdlgAcceptPacket::Validate(table::TVyxParams* Params, bool& Ok) { TdlgBaseAcceptPacket::Validate(Params, Ok); }

// ---- TdlgRpsAcceptPacket ----

TdlgRpsAcceptPacket::TdlgRpsAcceptPacket(const transactions::TTransactionDialogArgs& Args) : TdlgAcceptPacket(Args) {
  setObjectName(S("dlgRpsAcceptPacket"));
  MatchOrders = new QGroupBox(S(" Match orders "), this);
  MatchOrders->setObjectName(S("MatchOrders"));

  ByOrderQty = new QRadioButton(S("By order specified quantity"), MatchOrders);
  ByOrderQty->setObjectName(S("ByOrderQty"));
  ByOrderQty->setChecked(true);
  BySpecifiedQty = new QRadioButton(S("By quantity equal to:"), MatchOrders);
  BySpecifiedQty->setObjectName(S("BySpecifiedQty"));
  PartialQtyType = new QComboBox(MatchOrders);
  PartialQtyType->setObjectName(S("PartialQtyType"));
  // The item order must match the values of TPartialQtyType, since PartialQtyTypeChange casts the
  // index to that type and Validate uses the value as an array index.
  PartialQtyType->addItems({S("Simple fraction"), S("Decimal fraction"), S("Total quantity")});
  // Starts with no type chosen. The change signal is connected further down, so this does not
  // trigger a count.
  PartialQtyType->setCurrentIndex(-1);
  QtyNumerator = NumberEdit(MatchOrders, "QtyNumerator", controls::nefInteger, 2, 0);
  Slash = Label(MatchOrders, "Slash", S("/"));
  QtyDenominator = NumberEdit(MatchOrders, "QtyDenominator", controls::nefInteger, 2, 0);
  QtyFraction = NumberEdit(MatchOrders, "QtyFraction", controls::nefFloat, 10, 0.01);
  QtyFractionHint = Label(MatchOrders, "QtyFractionHint", S("of order specified quantity"));
  QtyTotalNeeded = NumberEdit(MatchOrders, "QtyTotalNeeded", controls::nefInteger, 12, 0);
  QtyTotalNeededHint = Label(MatchOrders, "QtyTotalNeededHint", S("lots in counter orders"));

  // Qt makes radio buttons exclusive among siblings of one parent. The price pair needs its own
  // panel, or choosing a price option would clear the quantity option.
  pnPrice = new QWidget(MatchOrders);
  pnPrice->setObjectName(S("pnPrice"));
  ByOrderPrice = new QRadioButton(S("By order specified price"), pnPrice);
  ByOrderPrice->setObjectName(S("ByOrderPrice"));
  ByOrderPrice->setChecked(true);
  BySpecifiedPrice = new QRadioButton(S("By price:"), pnPrice);
  BySpecifiedPrice->setObjectName(S("BySpecifiedPrice"));
  Price = NumberEdit(pnPrice, "Price", controls::nefFloat, 16, 0.01);
  BySpecifiedPriceHint = Label(pnPrice, "BySpecifiedPriceHint", S("or better"));

  AcceptedCoupon = new QCheckBox(S("Accept only orders with the coupon value not greater than"), MatchOrders);
  AcceptedCoupon->setObjectName(S("AcceptedCoupon"));
  CouponValue = NumberEdit(MatchOrders, "CouponValue", controls::nefFloat, 10, 0.01);
  CouponValueHint = Label(MatchOrders, "CouponValueHint", S("%"));

  lbInfo = Label(MatchOrders, "lbInfo", QString());
  // Never shown: the hidden label just holds the text template that UpdateSelectionHints fills in
  // for the hint line.
  SelectedQty = Label(MatchOrders, "SelectedQty", S("number of lots: %s"));
  SelectedQty->hide();
  CounterQty = Label(lbInfo, "CounterQty", S("%s %[order;orders] to create, number of lots: %s"));
  // Three texts in one, split at the bars by DisplayParams: the quantity note, the wording for a
  // known counterparty price and the wording for an unknown one.
  CpPriceWarning = Label(lbInfo, "CpPriceWarning",
                         S("Orders' quantity will be calculated at this price. |The counterparty price is defined "
                           "(%s)|The counterparty price is not defined"));
  {
    QPalette palette = CpPriceWarning->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(kCpPriceColor));
    CpPriceWarning->setPalette(palette);
  }
  CpPriceWarning->setWordWrap(true);
  auto* info = new QVBoxLayout(lbInfo);  // owned by the area
  info->setContentsMargins(6, 4, 6, 4);
  info->addWidget(CounterQty);
  info->addWidget(CpPriceWarning);
  lbInfo->setMinimumHeight(CounterQty->sizeHint().height() + 12);
  // Belongs to no layout, because it has to lie over the information area; HoldingsTimerTimer
  // places it there by hand.
  HoldingsLoadingStatus = Label(MatchOrders, "HoldingsLoadingStatus", S("Loading holdings quantity..."));
  HoldingsLoadingStatus->setAlignment(Qt::AlignCenter);
  SetBackground(HoldingsLoadingStatus, kInfoWhite);
  HoldingsLoadingStatus->hide();

  Timer = new QTimer(this);
  Timer->setObjectName(S("Timer"));
  Timer->setInterval(kRecountDelayMs);
  // The timer repeats by itself, and UpdateCounterQuantity stops it, so one burst of edits ends in
  // one recount.
  Timer->setSingleShot(false);
  HoldingsTimer = new QTimer(this);
  HoldingsTimer->setObjectName(S("HoldingsTimer"));
  HoldingsTimer->setInterval(kHoldingsTickMs);

  auto* grid = new QGridLayout(MatchOrders);  // owned by the group
  int row = 0;
  grid->addWidget(ByOrderQty, row++, 0, 1, 6);
  auto* partial = new QHBoxLayout;
  // The type sits 32 pixels right of the caption it completes.
  partial->addWidget(BySpecifiedQty);
  partial->addSpacing(32);
  partial->addWidget(PartialQtyType);
  partial->addWidget(QtyNumerator);
  partial->addWidget(Slash);
  partial->addWidget(QtyDenominator);
  partial->addWidget(QtyFraction);
  partial->addWidget(QtyFractionHint);
  partial->addWidget(QtyTotalNeeded);
  partial->addWidget(QtyTotalNeededHint);
  partial->addStretch();
  grid->addLayout(partial, row++, 0, 1, 6);
  auto* price = new QGridLayout(pnPrice);  // owned by the panel
  price->setContentsMargins(0, 0, 0, 0);
  price->addWidget(ByOrderPrice, 0, 0, 1, 3);
  price->addWidget(BySpecifiedPrice, 1, 0);
  price->addWidget(Price, 1, 1);
  price->addWidget(BySpecifiedPriceHint, 1, 2);
  price->setColumnStretch(3, 1);
  grid->addWidget(pnPrice, row++, 0, 1, 6);
  auto* coupon = new QHBoxLayout;
  coupon->addWidget(AcceptedCoupon);
  coupon->addWidget(CouponValue);
  coupon->addWidget(CouponValueHint);
  coupon->addStretch();
  grid->addLayout(coupon, row++, 0, 1, 6);
  grid->addWidget(lbInfo, row++, 0, 1, 6);
  ContentLayout()->addWidget(MatchOrders);

  // The clicked signal comes from user action and not from setChecked, so DisplayParams can set
  // the buttons without starting a count. The combo box signal below also fires on changes made by
  // code.
  connect(ByOrderQty, &QRadioButton::clicked, this, [this] { forms::Reported([this] { BySpecifiedQtyClick(); }); });
  connect(BySpecifiedQty, &QRadioButton::clicked, this, [this] { forms::Reported([this] { BySpecifiedQtyClick(); }); });
  connect(PartialQtyType, &QComboBox::currentIndexChanged, this,
          [this] { forms::Reported([this] { PartialQtyTypeChange(); }); });
  for (controls::TZarelNumberEdit* edit : {QtyNumerator, QtyDenominator, QtyFraction, QtyTotalNeeded})
    edit->OnChange = [this](controls::TCustomZarelNumberEdit*) { QtyNumeratorChange(); };
  Price->OnChange = [this](controls::TCustomZarelNumberEdit*) { PriceChange(); };
  CouponValue->OnChange = [this](controls::TCustomZarelNumberEdit*) { CouponValueChange(); };
  connect(ByOrderPrice, &QRadioButton::clicked, this, [this] { forms::Reported([this] { BySpecifiedPriceClick(); }); });
  connect(BySpecifiedPrice, &QRadioButton::clicked, this,
          [this] { forms::Reported([this] { BySpecifiedPriceClick(); }); });
  connect(AcceptedCoupon, &QCheckBox::clicked, this, [this] { forms::Reported([this] { AcceptedCouponClick(); }); });
  connect(Timer, &QTimer::timeout, this, [this] { forms::Reported([this] { TimerTimer(); }); });
  connect(HoldingsTimer, &QTimer::timeout, this, [this] { forms::Reported([this] { HoldingsTimerTimer(); }); });
}

// The override cursor belongs to the whole application. If the dialog closes during a holdings
// wait, it must be taken back here or the busy cursor would stay.
TdlgRpsAcceptPacket::~TdlgRpsAcceptPacket() {
  Timer->stop();
  HoldingsTimer->stop();
  if (fHoldingsCursorSet) QApplication::restoreOverrideCursor();
}

void TdlgRpsAcceptPacket::FormCreate() {
  // The field holds -1 when no limit is known, -2 while holdings are being loaded, and otherwise
  // the number of lots held. The checks for a shortage therefore test for zero or above first.
  fMaximumQuantity = -1;
  transactions::ApplyPriceEditDecimals(Price, Market());
  SetBackground(lbInfo, kInfoWhite);
  TdlgAcceptPacket::FormCreate();
}

// Partial acceptance needs both the accept-quotes method bit and a selection in a single security.
bool TdlgRpsAcceptPacket::CanPartial() const {
  return (OrderMethods() & kAcceptQuotesMethod) != 0 && SingleSecMode();
}

void TdlgRpsAcceptPacket::DisplayParams(table::TVyxParams* Params) {
  // While this flag is set, the control handlers adjust enabled and visible states but do not
  // count or start the timer. The guard clears it on the early return too.
  fInitializing = true;
  rtl::ScopeGuard initialized([this] { fInitializing = false; });
  TdlgAcceptPacket::DisplayParams(Params);
  table::TVyxTable* source = Table();
  if (!source) return;
  // 1. Columns.
  table::TVyxTableColumnList* columns = source->Columns();
  // Columns fetched with Find may be absent from the table, so the code using them tests for null
  // or goes through CellText, which does.
  cQuantity = columns->GetName(S("QUANTITY"));
  cPrice = columns->GetName(S("PRICE"));
  cMatchRef = columns->Find(S("MATCHREF"));
  cEntryType = columns->Find(S("NEGDEALENTRY"));
  cBuySell = columns->Find(S("BUYSELL"));
  cValue = columns->Find(S("VALUE"));
  cSettleCode = columns->Find(S("SETTLECODE"));
  if (CanPartial()) {
    // Where an order can be taken in part, the quantity is read from BALANCE when the table has
    // it, so fractions apply to that column and not to QUANTITY.
    if (table::TVyxColumn* balance = columns->Find(S("BALANCE"))) QuantityColumn = balance;
  } else {
    BySpecifiedQty->setEnabled(false);
  }
  // Entry i belongs to Deals()[i]. Both arrays must be sized before UpdateSelectionHints, which
  // fills the cache through GetOrderProps.
  fOrderProps.assign(Deals().size(), TOrderProps());
  fOrderPropsValid.assign(Deals().size(), 0);
  // 2. Texts.
  sInputHint = HintMessage->text();
  sCounterHint = CounterQty->text();
  const QString warning = CpPriceWarning->text();
  sQtyByThisPrice = warning.section(u'|', 0, 0);
  sHasCpPrice = warning.section(u'|', 1, 1);
  sNoCpPrice = warning.section(u'|', 2, 2);
  // 3. Selection hints.
  UpdateSelectionHints();
  // 4. Price choice.
  if (fPriceHasNulls) {
    // A row without a price has none to accept by, so a typed price becomes the only choice.
    ByOrderPrice->setEnabled(false);
    BySpecifiedPrice->setChecked(true);
  } else if (!CanPartial()) {
    // With prices on all rows and no partial acceptance, the typed price is ruled out and the
    // orders' own prices remain.
    BySpecifiedPrice->setEnabled(false);
    BySpecifiedPriceHint->setEnabled(false);
  }
  // 5. One security: its price format and counter price.
  marketdata::TZarelIface* market = Market();
  marketdata::TSecuritiesTable* securities = market ? market->Securities() : nullptr;
  if (table::TVyxRecord* security = SingleSecMode() ? SingleSecRow() : nullptr; security && securities) {
    Price->SetFormat(controls::nefFixed);
    Price->SetPrecision(securities->Decimals(security));
    Price->SetIncrement(securities->MinStep(security, true));
    table::TFixed counter = table::TFixed::Zero();
    // The counterparty price is offered as a starting value just when some row lacks a price;
    // otherwise the field is left as it is.
    if (fPriceHasNulls && securities->HasCounterPrice(security, counter)) Price->SetAsFixed(counter);
  }
  // 6. The choices' states, and the partial inputs' starting values.
  BySpecifiedPriceClick();
  BySpecifiedQtyClick();
  PartialQtyTypeChange();
  // The starting values stand for the whole selection in each mode: the full lot count, 1/1 and
  // 1.0. They pass IsPartialInputValid unless the total mode has nothing left to take.
  QtyTotalNeeded->SetAsInteger(fSelectedQuantity);
  QtyNumerator->SetAsInteger(1);
  QtyDenominator->SetAsInteger(1);
  QtyFraction->SetAsFloat(1.0);
  // 7. The coupon filter, then the first count.
  AcceptedCoupon->setEnabled(cMatchRef != nullptr);
  AcceptedCouponClick();
  fHoldingsTable.clear();
  // Picks the table TrdAccChanged will request. The name stays empty for several securities or
  // when no source is known, and then no holdings are loaded and no limit applies.
  if (SingleSecMode()) {
    risk::THoldingsTable* holdings = TmdlPositions::Instance() ? TmdlPositions::Instance()->Holdings() : nullptr;
    if (holdings && holdings->Table()) fHoldingsTable = holdings->Table()->Name();
    else if (Manager() && Manager()->FindVyxTable(S("ACCOUNT_BALANCE"))) fHoldingsTable = S("ACCOUNT_BALANCE");
  }
  // The filtered sum has to come first, because PacketLoaded divides by it when the user asks for
  // a total quantity.
  CountFilteredQuantity();
  UpdateCounterQuantity();
}

// Marks the cached entries stale and keeps the arrays. Needed before a recount, since rows without
// a price or quantity depend on what is typed.
void TdlgRpsAcceptPacket::DropOrderProps() { std::fill(fOrderPropsValid.begin(), fOrderPropsValid.end(), 0); }

// On blank or invalid input returns false and leaves Value as the caller set it.
bool TdlgRpsAcceptPacket::TypedPrice(table::TFixed& Value) const {
  if (Price->text().trimmed().isEmpty() || !Price->Valid()) return false;
  Value = Price->AsFixed();
  return true;
}

// Works out a row's price and quantity once and keeps them until DropOrderProps. A row outside the
// selection is computed into a shared scratch object, so that reference holds only until the next
// such call on the same thread.
const TdlgRpsAcceptPacket::TOrderProps& TdlgRpsAcceptPacket::GetOrderProps(table::TVyxRecord* Row) {
  static thread_local TOrderProps scratch;
  const elements::TDealArray& deals = Deals();
  // The binary search requires Deals to be sorted by row ID. The size test also covers a call made
  // before the cache was sized.
  const auto at = std::lower_bound(deals.begin(), deals.end(), Row->RowID());
  const bool cached = at != deals.end() && *at == Row->RowID() && size_t(at - deals.begin()) < fOrderProps.size();
  const size_t index = cached ? size_t(at - deals.begin()) : 0;
  if (cached && fOrderPropsValid[index]) return fOrderProps[index];
  TOrderProps& props = cached ? fOrderProps[index] : scratch;
  props = TOrderProps();
  // A row without a price takes the typed one, and HasPrice then tells whether a usable price was
  // typed.
  const rtl::Variant price = Row->GetDataC(cPrice);
  if (IsNullCell(price)) props.HasPrice = TypedPrice(props.Price);
  else props.Price = table::VarIsFixed(price) ? table::VarToFixed(price) : table::DoubleToFixed(price.ToDouble());
  // Whether the row states a quantity is decided by QUANTITY, but the number comes from
  // QuantityColumn, which may be BALANCE. A null there counts as 0.
  if (!IsNullCell(Row->GetDataC(cQuantity))) {
    const rtl::Variant quantity = QuantityColumn ? Row->GetDataC(QuantityColumn) : rtl::Variant::Null();
    props.Quantity = IsNullCell(quantity) ? 0 : quantity.ToInt64();
  } else if (props.HasPrice && cValue && cSettleCode) {
    // A row without a quantity but with a value has its lots worked out from that value at the
    // price found above. If the arithmetic, the security or the value is missing, the quantity
    // keeps its default.
    marketdata::TZarelIface* market = Market();
    marketdata::TSecurityArithmetic* math = market ? market->SecurityArithmetic() : nullptr;
    table::TVyxRecord* security = SingleSecMode() && SingleSecRow() ? SingleSecRow() : (math ? math->FindSecurity(Row) : nullptr);
    const rtl::Variant value = Row->GetDataC(cValue);
    if (math && security && !IsNullCell(value))
      props.Quantity = math->ValueToQuantity(security, value.ToDouble(), props.Price.ToDouble(),
                                             CellText(Row, cSettleCode), marketdata::vcrIncludePrice, 0);
  }
  if (cached) fOrderPropsValid[index] = 1;
  return props;
}

// Recomputes the null flags, the selected total and the two hint texts. It runs again from
// TimerTimer when quantities depend on the typed price, so it builds from the saved templates and
// not from the texts on screen.
void TdlgRpsAcceptPacket::UpdateSelectionHints() {
  fPriceHasNulls = false;
  fQtyHasNulls = false;
  DropOrderProps();
  fSelectedQuantity = 0;
  table::TVyxTable* source = Table();
  int rows = 0;
  for (uint32_t id : Deals()) {
    table::TVyxRecord* row = source ? source->Records()->FindRowID(id) : nullptr;
    // A selected row may have left the table since the selection was made; it is skipped and not
    // counted.
    if (!row) continue;
    ++rows;
    if (IsNullCell(row->GetDataC(cPrice))) fPriceHasNulls = true;
    if (IsNullCell(row->GetDataC(cQuantity))) fQtyHasNulls = true;
    fSelectedQuantity += GetOrderProps(row).Quantity;
  }
  QString hint = sInputHint;
  while (!hint.isEmpty() && (hint.back() == u' ' || hint.back() == u'.')) hint.chop(1);
  // The closing dots and blanks have been cut so the lot count can be joined on: "Choose an
  // account." with 15 lots becomes "Choose an account, number of lots: 15."
  const QString lots = rtl::Format(foundation::PluralizeAll(SelectedQty->text(), {rows, int(fSelectedQuantity)}),
                                   Thousands(fSelectedQuantity));
  HintMessage->setText(rtl::Format(S("%s, %s."), hint, lots));

  QString warning;
  // The note on quantities comes first, and the counterparty price wording is added to it. Without
  // such nulls the text holds the price wording alone.
  if (fQtyHasNulls) warning = sQtyByThisPrice;
  marketdata::TZarelIface* market = Market();
  marketdata::TSecuritiesTable* securities = market ? market->Securities() : nullptr;
  table::TVyxRecord* security = SingleSecMode() ? SingleSecRow() : nullptr;
  table::TFixed counter = table::TFixed::Zero();
  if (security && securities && securities->HasCounterPrice(security, counter))
    warning += rtl::Format(sHasCpPrice, table::FixedToStrF(counter, rtl::FormatSettings(), true,
                                                          securities->Decimals(security)));
  else
    warning += sNoCpPrice;
  CpPriceWarning->setText(warning);
  // The warning matters only if some row leaves its price or quantity open; the text is prepared
  // in either case.
  CpPriceWarning->setVisible(fPriceHasNulls || fQtyHasNulls);
}

// A row must pass the base class, the coupon limit and the price limit in turn. With the coupon
// filter on, a row whose coupon is missing or unreadable is refused, and a coupon equal to the
// limit passes.
bool TdlgRpsAcceptPacket::AcceptRecord(table::TVyxRecord* Row) {
  if (!TdlgAcceptPacket::AcceptRecord(Row)) return false;
  if (AcceptedCoupon->isChecked()) {
    table::TFixed coupon = table::TFixed::Zero();
    if (!cMatchRef || !ReadCouponValue(table::AsString(Row, cMatchRef), coupon)) return false;
    if (fCouponValue < coupon) return false;
  }
  table::TFixed typed = table::TFixed::Zero();
  // The price limit applies once a valid price is typed; until then it excludes nothing. A row
  // without a price has borrowed the typed one, so it compares as equal and passes if its side is
  // B or S.
  if (BySpecifiedPrice->isChecked() && cBuySell && cPrice && TypedPrice(typed)) {
    const TOrderProps& props = GetOrderProps(Row);
    if (props.HasPrice) {
      const QString side = CellText(Row, cBuySell);
      return PriceIsAcceptable(side.isEmpty() ? QChar() : side.front(), props.Price, typed);
    }
  }
  return true;
}

// Sums the full quantities of the rows that pass AcceptRecord. The result is the base for the
// total-quantity coefficient, so it must be refreshed before UpdateCounterQuantity whenever a
// filter changes.
void TdlgRpsAcceptPacket::CountFilteredQuantity() {
  fNeedUpdateFilter = false;
  DropOrderProps();
  QApplication::setOverrideCursor(Qt::BusyCursor);
  rtl::ScopeGuard cursor([] { QApplication::restoreOverrideCursor(); });
  fFilteredQuantity = 0;
  table::TVyxTable* source = Table();
  if (!source) return;
  for (uint32_t id : Deals())
    if (table::TVyxRecord* row = source->Records()->FindRowID(id); row && AcceptRecord(row))
      fFilteredQuantity += GetOrderProps(row).Quantity;
}

// Prepares the spreader for one pass over the rows, so it has to run before the first
// RecordNumber. Only the total-quantity type spreads rounding losses; both fraction types simply
// round each row down.
void TdlgRpsAcceptPacket::PacketLoaded() {
  TdlgAcceptPacket::PacketLoaded();
  fSpreader.Partial = BySpecifiedQty->isChecked();
  fSpreader.Spread = fSpreader.Partial && fPartialQtyType == qtTotalQuantity;
  if (fSpreader.Partial) {
    switch (fPartialQtyType) {
      case qtSimpleFraction: {
        const int64_t denominator = QtyDenominator->AsInteger();
        // A zero or blank denominator yields a coefficient of 0 and so no lots, instead of a
        // division by zero.
        fSpreader.Coeff = denominator != 0 ? double(QtyNumerator->AsInteger()) / double(denominator) : 0.0;
        break;
      }
      case qtDecimalFraction: fSpreader.Coeff = QtyFraction->AsFloat(); break;
      case qtTotalQuantity:
        // With 300 lots needed and 1,200 passing the filters, the coefficient is 0.25. It is
        // capped at 1, so a row is never raised above its own quantity by scaling, and it is 0
        // when nothing passes.
        fSpreader.Coeff = fFilteredQuantity > 0
                              ? std::min(1.0, double(QtyTotalNeeded->AsInteger()) / double(fFilteredQuantity))
                              : 0.0;
        break;
      default: fSpreader.Coeff = 1.0; break;
    }
  }
  // Comes after the settings above, so that each pass begins with the spreader's counters renewed.
  fSpreader.Restart();
}

// Needs CurrentRecord to be set. The base class may supply a quantity; if it leaves less than 1,
// the row's cached quantity is used, and the partial reduction is applied last. Each call can use
// up a spread lot, so it should run once per row and pass.
void TdlgRpsAcceptPacket::RecordNumber(int64_t& Quantity) {
  TdlgAcceptPacket::RecordNumber(Quantity);
  if (Quantity < 1) Quantity = GetOrderProps(CurrentRecord).Quantity;
  if (BySpecifiedQty->isChecked()) Quantity = fSpreader.Apply(Quantity);
}

// Besides the base rule, a row of entry type V with status O qualifies. The entry type column is
// optional, and without it the base answer stands.
bool TdlgRpsAcceptPacket::IsPrimarySecurity() {
  if (TdlgAcceptPacket::IsPrimarySecurity()) return true;
  return cEntryType && CellText(CurrentRecord, cEntryType) == u"V" && CellText(CurrentRecord, StatusColumn) == u"O";
}

// A trial run that sends nothing: it uses the same hooks for filtering and quantity and adds up
// the results. Inactive rows are left out, and a row reduced to zero, such as 1 lot at one half,
// adds no order.
int64_t TdlgRpsAcceptPacket::SumCounterQuantity(int& Orders) {
  QApplication::setOverrideCursor(Qt::BusyCursor);
  rtl::ScopeGuard cursor([] { QApplication::restoreOverrideCursor(); });
  // Clears the current row on every way out, so no pointer to a table row is left behind by the
  // count.
  rtl::ScopeGuard noCurrent([this] { CurrentRecord = nullptr; });
  PacketLoaded();
  Orders = 0;
  int64_t total = 0;
  table::TVyxTable* source = Table();
  if (!source) return 0;
  for (uint32_t id : Deals()) {
    table::TVyxRecord* row = source->Records()->FindRowID(id);
    if (!row || !AcceptRecord(row) || !IsActiveStatus(CellText(row, StatusColumn))) continue;
    CurrentRecord = row;
    // Starting from 0 lets RecordNumber fall back to the row's own quantity when the base class
    // sets none.
    int64_t quantity = 0;
    RecordNumber(quantity);
    total += quantity;
    if (quantity > 0) ++Orders;
  }
  return total;
}

// Zero counts as not filled in. As the price and coupon fields are tested here too, a price or
// coupon limit of 0 is not accepted as input.
bool TdlgRpsAcceptPacket::HasPartialFilled(controls::TZarelNumberEdit* Edit) const {
  return !Edit->text().trimmed().isEmpty() && Edit->Valid() && !Edit->IsZeroOrNull();
}

// Tells whether the inputs of the chosen type are filled in, not whether their values fit;
// IsPartialInputValid judges that. With no type chosen the answer is no.
bool TdlgRpsAcceptPacket::IsPartialInputSet() const {
  if (ByOrderQty->isChecked()) return true;
  switch (fPartialQtyType) {
    case qtSimpleFraction: return HasPartialFilled(QtyNumerator) && HasPartialFilled(QtyDenominator);
    case qtDecimalFraction: return HasPartialFilled(QtyFraction);
    case qtTotalQuantity: return HasPartialFilled(QtyTotalNeeded);
    default: return false;
  }
}

// No more than the whole may be asked for: 3/4 passes and 5/4 does not. A total is measured
// against the selected lots, so with 1,000 selected, 600 passing the filters and 800 asked, it is
// valid and PacketLoaded caps the coefficient at 1.
bool TdlgRpsAcceptPacket::IsPartialInputValid() const {
  if (ByOrderQty->isChecked()) return true;
  switch (fPartialQtyType) {
    case qtSimpleFraction: return QtyNumerator->AsInteger() <= QtyDenominator->AsInteger();
    case qtDecimalFraction: return QtyFraction->AsFloat() <= 1.0;
    case qtTotalQuantity: return fFilteredQuantity > 0 && QtyTotalNeeded->AsInteger() <= fSelectedQuantity;
    default: return false;
  }
}

void TdlgRpsAcceptPacket::UpdateCounterQuantity() {
  // Ends the repeating timer, and also cancels a pending recount when a click has led here
  // directly.
  Timer->stop();
  int orders = 0;
  int64_t total = 0;
  // Incomplete or out-of-range input is not counted; the zero totals are shown instead.
  const bool ready = (ByOrderQty->isChecked() || (IsPartialInputSet() && IsPartialInputValid())) &&
                     (!AcceptedCoupon->isChecked() || HasPartialFilled(CouponValue));
  if (ready) {
    // The first pass measures, with both counters cleared so that nothing remains from an earlier
    // count.
    fSpreader.Mode = smGather;
    fSpreader.Gathered = fSpreader.Dithered = 0;
    total = SumCounterQuantity(orders);
    if (BySpecifiedQty->isChecked() && fPartialQtyType == qtTotalQuantity) {
      const int64_t needed = QtyTotalNeeded->AsInteger();
      // A total that rounding left short is made up in a second pass. For 10 lots out of 7, 7 and
      // 7 the first pass gives 9 with 3 rounded rows; the stock becomes min(3, 10 - 9) = 1, and
      // one row receives the extra lot. The limit keeps the result from going past the target.
      if (total < needed && fSpreader.Gathered > 0) {
        fSpreader.Gathered = std::min(fSpreader.Gathered, needed - total);
        fSpreader.Mode = smDither;
        total = SumCounterQuantity(orders);
      }
    }
  }
  CounterQty->setText(rtl::Format(foundation::Pluralize(sCounterHint, orders), Thousands(orders), Thousands(total)));
  // The total is kept for UpdateInfoColor and Validate, which compare it with the holdings; both
  // must see the new value before the colour is set.
  fTargetQuantity = total;
  fCounterOrders = orders;
  UpdateInfoColor();
  UpdateActions();
}

// Both negative states mean that no limit is known yet, so red appears only for a real shortage:
// 50 held against 80 wanted.
void TdlgRpsAcceptPacket::UpdateInfoColor() {
  const bool short_ = fMaximumQuantity >= 0 && fMaximumQuantity < fTargetQuantity;
  SetBackground(lbInfo, short_ ? kInfoRed : kInfoWhite);
}

// Input stays unaccepted while holdings are loading (-2), because the shortage check would have
// nothing to compare. Values that are filled in but too large pass here, so that Validate can
// explain them.
bool TdlgRpsAcceptPacket::InputAccepted() {
  if (!TdlgAcceptPacket::InputAccepted() || fMaximumQuantity == -2) return false;
  if (!ByOrderPrice->isChecked() && !HasPartialFilled(Price)) return false;
  if (!IsPartialInputSet()) return false;
  return !AcceptedCoupon->isChecked() || HasPartialFilled(CouponValue);
}

void TdlgRpsAcceptPacket::Validate(table::TVyxParams* Params, bool& Ok) {
  TdlgAcceptPacket::Validate(Params, Ok);
  if (!Ok) return;
  if (!IsPartialInputValid()) {
    // The two arrays run parallel and follow the order of TPartialQtyType; a new type needs an
    // entry in both. The clamp below keeps the index inside them even when no type is chosen.
    const char* keys[] = {"AcceptPacketBadIn0", "AcceptPacketBadIn1", "AcceptPacketBadIn2"};
    controls::TZarelNumberEdit* edits[] = {QtyNumerator, QtyFraction, QtyTotalNeeded};
    const int type = std::clamp(int(fPartialQtyType), 0, 2);
    forms::TaskMessageDlgFor(this, foundation::ConstText(QLatin1String(keys[type])), forms::mtWarning,
                             {forms::mrClose}, 0, forms::mrClose, nullptr, QString());
    if (BySpecifiedQty->isChecked()) edits[type]->setFocus();
    Ok = false;
    return;
  }
  // Exceeding the holdings is a question and not a refusal: Yes lets the orders go, and No is the
  // default answer.
  if (fMaximumQuantity >= 0 && fMaximumQuantity < fTargetQuantity) {
    const QString detail =
        rtl::Format(foundation::PluralizeAll(foundation::ConstText(S("AcceptPacketExcessText")),
                                             {int(fTargetQuantity), int(fMaximumQuantity)}),
                    fTargetQuantity, fMaximumQuantity);
    Ok = forms::TaskMessageDlgFor(this, foundation::ConstText(S("AcceptPacketExcessMsg")), forms::mtWarning,
                                  {forms::mrYes, forms::mrNo}, 0, forms::mrNo, nullptr, detail) == forms::mrYes;
  }
}

// Adds PRICE when a typed price is in use and the base class has supplied none. The row's own
// price goes in first, as the typed one serves as a limit; a row without a price carries the typed
// one through its cached properties. CurrentRecord must be set.
void TdlgRpsAcceptPacket::GatherParams(table::TVyxParams* Params) {
  TdlgAcceptPacket::GatherParams(Params);
  if (!BySpecifiedPrice->isChecked()) return;
  const table::TVyxParam* price = Params->Find(S("PRICE"));
  if (price && !IsNullCell(price->Value())) return;
  const TOrderProps& props = GetOrderProps(CurrentRecord);
  table::TFixed typed = table::TFixed::Zero();
  if (props.HasPrice) Params->Put(S("PRICE"), rtl::Variant(props.Price.ToDouble()));
  else if (TypedPrice(typed)) Params->Put(S("PRICE"), rtl::Variant(typed.ToDouble()));
}

// ---- Control reactions ----

void TdlgRpsAcceptPacket::BySpecifiedQtyClick() {
  // Serves both quantity buttons, so it reads the resulting state instead of being told which one
  // was clicked.
  const bool partial = BySpecifiedQty->isChecked();
  for (QWidget* widget : std::initializer_list<QWidget*>{PartialQtyType, QtyNumerator, Slash, QtyDenominator,
                                                           QtyFraction, QtyFractionHint, QtyTotalNeeded,
                                                           QtyTotalNeededHint})
    widget->setEnabled(partial);
  if (partial) {
    switch (fPartialQtyType) {
      case qtSimpleFraction: QtyNumerator->setFocus(); break;
      case qtDecimalFraction: QtyFraction->setFocus(); break;
      case qtTotalQuantity: QtyTotalNeeded->setFocus(); break;
      default: PartialQtyType->setFocus(); break;
    }
  }
  if (!fInitializing) UpdateCounterQuantity();
}

void TdlgRpsAcceptPacket::PartialQtyTypeChange() {
  const int index = PartialQtyType->currentIndex();
  // An index of -1, meaning nothing selected, becomes qtNone, which hides all the inputs and makes
  // IsPartialInputSet return false. Index 1 shows the decimal field with its hint.
  fPartialQtyType = index >= 0 && index <= qtTotalQuantity ? TPartialQtyType(index) : qtNone;
  const bool simple = fPartialQtyType == qtSimpleFraction;
  QtyNumerator->setVisible(simple);
  Slash->setVisible(simple);
  QtyDenominator->setVisible(simple);
  QtyFractionHint->setVisible(simple || fPartialQtyType == qtDecimalFraction);
  QtyFraction->setVisible(fPartialQtyType == qtDecimalFraction);
  QtyTotalNeeded->setVisible(fPartialQtyType == qtTotalQuantity);
  QtyTotalNeededHint->setVisible(fPartialQtyType == qtTotalQuantity);
  if (!fInitializing) UpdateCounterQuantity();
}

void TdlgRpsAcceptPacket::QtyNumeratorChange() {
  // Starting a running timer begins the interval afresh, so the count waits until typing pauses.
  // The filter flag stays untouched, since a fraction or total does not change which rows pass.
  if (!fInitializing) Timer->start();
  UpdateActions();
}

void TdlgRpsAcceptPacket::PriceChange() {
  if (fInitializing) return;
  Timer->start();
  // The typed price decides both which rows pass and the quantity of rows without one, so the
  // filtered sum must be renewed before the next count.
  fNeedUpdateFilter = true;
  UpdateActions();
}

void TdlgRpsAcceptPacket::CouponValueChange() {
  table::TFixed limit = table::TFixed::Zero();
  // The limit is updated even during initialization, so the first count uses it. Blank or invalid
  // text gives a limit of 0.
  fCouponValue = !CouponValue->text().trimmed().isEmpty() && CouponValue->Valid() ? CouponValue->AsFixed() : limit;
  if (fInitializing) return;
  Timer->start();
  fNeedUpdateFilter = true;
  UpdateActions();
}

void TdlgRpsAcceptPacket::BySpecifiedPriceClick() {
  Price->setEnabled(BySpecifiedPrice->isChecked());
  if (fInitializing) return;
  // A click is a single action, so it recounts at once without the typing delay.
  CountFilteredQuantity();
  UpdateCounterQuantity();
}

void TdlgRpsAcceptPacket::AcceptedCouponClick() {
  CouponValue->setEnabled(AcceptedCoupon->isChecked());
  CouponValueHint->setEnabled(AcceptedCoupon->isChecked());
  if (fInitializing) return;
  CountFilteredQuantity();
  UpdateCounterQuantity();
}

void TdlgRpsAcceptPacket::TimerTimer() {
  if (fNeedUpdateFilter) {
    // A row without a quantity takes it from the typed price.
    if (fQtyHasNulls) UpdateSelectionHints();
    CountFilteredQuantity();
  }
  UpdateCounterQuantity();
}

// ---- Holdings ----

table::TVyxRecord* TdlgRpsAcceptPacket::FirstSelectedRow() const {
  // Stands for the whole selection where its rows share one security. Returns null when none of
  // the selected rows is left in the table.
  table::TVyxTable* source = Table();
  if (!source) return nullptr;
  for (uint32_t id : Deals())
    if (table::TVyxRecord* row = source->Records()->FindRowID(id)) return row;
  return nullptr;
}

void TdlgRpsAcceptPacket::TrdAccChanged() {
  // The holdings check needs one security. It applies when the first row is a buy order, since
  // accepting that means delivering securities; in other cases the limit stays at -1.
  if (!SingleSecMode()) return;
  fMaximumQuantity = -1;
  const rtl::Variant account = frmTrdAcc->lcTrdAcc->KeyValue();
  table::TVyxRecord* first = FirstSelectedRow();
  if (!IsNullCell(account) && !account.ToString().trimmed().isEmpty() && first && cBuySell &&
      CellText(first, cBuySell) == u"B" && Manager() && !fHoldingsTable.isEmpty()) {
    table::TVyxParams params;
    // The firm chosen in the account frame is used, and the user's own firm if the frame has none.
    // HoldingsLoaded repeats this choice, so the row it looks up matches the request.
    params.Put(S("FIRMID"), frmTrdAcc->FirmID().isEmpty() ? Manager()->FirmID() : frmTrdAcc->FirmID());
    params.Put(S("ACCOUNT"), account.ToString().trimmed());
    params.Put(S("SECCODE"), CellText(first, Table()->Columns()->Find(S("SECCODE"))));
    // Must be set before the request, as the answer is accepted only while the field still reads
    // -2.
    fMaximumQuantity = -2;
    fHoldingsLoadingCounter = 0;
    // Override cursors stack up. A wait still running from the previous account gives its cursor
    // back, because the first tick of the new wait pushes another.
    if (fHoldingsCursorSet) {
      QApplication::restoreOverrideCursor();
      fHoldingsCursorSet = false;
    }
    HoldingsTimer->start();
    // The answer may come after the dialog is gone, or after another account
    // was chosen: either drops it.
    QPointer<TdlgRpsAcceptPacket> self(this);
    Manager()->LoadTable(
        fHoldingsTable, &params, true,
        [self](void* Sender, marketdata::TZarelParamedJob* Job) {
          if (self && self->fMaximumQuantity == -2) self->HoldingsLoaded(static_cast<QObject*>(Sender), Job);
        },
        marketdata::tltInfoRequest, 0);
  }
  UpdateInfoColor();
  UpdateActions();
}

void TdlgRpsAcceptPacket::HoldingsTimerTimer() {
  ++fHoldingsLoadingCounter;
  // The cover and busy cursor appear at the first tick, so an answer within a second causes no
  // flicker. The cover is one pixel larger on each side to hide the frame that paintEvent draws.
  if (fHoldingsLoadingCounter == 1) {
    HoldingsLoadingStatus->setGeometry(lbInfo->geometry().adjusted(-1, -1, 1, 1));
    HoldingsLoadingStatus->raise();
    HoldingsLoadingStatus->show();
    if (!fHoldingsCursorSet) {
      QApplication::setOverrideCursor(Qt::BusyCursor);
      fHoldingsCursorSet = true;
    }
  }
  // On timeout the holdings count as 0, so sending a positive quantity brings up the question in
  // Validate. The field no longer reads -2, and an answer arriving later is ignored.
  if (fHoldingsLoadingCounter >= kHoldingsTicks) EndHoldingsWait(0);
}

// Both the timeout and the answer end the wait here, which keeps the timer, the cover, the cursor
// and the limit in step.
void TdlgRpsAcceptPacket::EndHoldingsWait(int64_t Held) {
  HoldingsLoadingStatus->hide();
  HoldingsTimer->stop();
  if (fHoldingsCursorSet) {
    QApplication::restoreOverrideCursor();
    fHoldingsCursorSet = false;
  }
  fMaximumQuantity = Held;
  UpdateInfoColor();
  UpdateActions();
}

void TdlgRpsAcceptPacket::HoldingsLoaded(QObject*, marketdata::TZarelParamedJob*) {
  // Any gap on the way, such as no row, no planned figure or no table, leaves 0: the wait ends
  // with nothing held, not with an unknown limit.
  int64_t held = 0;
  table::TVyxRecord* first = FirstSelectedRow();
  std::unique_ptr<risk::THoldingsTable> own;
  risk::THoldingsTable* holdings = TmdlPositions::Instance() ? TmdlPositions::Instance()->Holdings() : nullptr;
  // If the positions module offers no table, a temporary helper over the manager's data is made;
  // it lasts until this method returns.
  if ((!holdings || !holdings->Table()) && Manager()) {
    own = table::CreateHelper<risk::THoldingsTable>(Manager());
    holdings = own.get();
  }
  if (first && holdings && holdings->Table()) {
    table::TVyxTableColumnList* columns = Table()->Columns();
    const QString firm = frmTrdAcc->FirmID().isEmpty() && Manager() ? Manager()->FirmID() : frmTrdAcc->FirmID();
    table::TVyxRecord* row = holdings->Find(firm, CellText(first, columns->Find(S("SECCODE"))),
                                            frmTrdAcc->lcTrdAcc->KeyValue().ToString().trimmed());
    const rtl::Variant planned = row && holdings->cPlanned ? row->GetDataC(holdings->cPlanned) : rtl::Variant::Null();
    if (!IsNullCell(planned)) {
      marketdata::TZarelIface* market = Market();
      marketdata::TSecuritiesTable* securities = market ? market->Securities() : nullptr;
      const double lot =
          securities ? securities->LotSize(CellText(first, columns->Find(S("SECBOARD"))),
                                           CellText(first, columns->Find(S("SECCODE"))))
                           .ToDouble()
                     : 1.0;
      // Turns the planned amount into whole lots: 1,050 at a lot size of 100 is 10.5, so 10. The
      // 1e-9 stops a quotient such as 2.9999999999 from losing a lot, and a lot size of 0 gives 0
      // instead of a division by zero.
      held = lot > 0 ? int64_t(std::floor(planned.ToDouble() / lot + 1e-9)) : 0;
    }
  }
  EndHoldingsWait(held);
}

// The information area lies inside the group box, so its corner is mapped to dialog coordinates,
// in which paintEvent draws.
QRect TdlgRpsAcceptPacket::InfoRect() const {
  return QRect(lbInfo->mapTo(this, QPoint(0, 0)), lbInfo->size()).adjusted(-1, -1, 1, 1);
}

void TdlgRpsAcceptPacket::paintEvent(QPaintEvent* Event) {
  TdlgAcceptPacket::paintEvent(Event);
  QPainter painter(this);
  painter.setPen(QColor::fromRgba(kInfoFrame));
  // With a thin pen drawRect covers one pixel more than the given size. For a 200 by 40 area
  // InfoRect is 202 by 42, and passing 201 by 41 puts the line exactly on its edge.
  painter.drawRect(InfoRect().adjusted(0, 0, -1, -1));
}

void RegisterAcceptPacketDialogs() {
  // The initializer of a static local runs once, so repeated calls register nothing again.
  static const bool registered = [] {
    elements::RegisterAcceptPacketDialog();
    transactions::RegisterHBDialog<TdlgAcceptPacket>(QString::fromLatin1(TdlgAcceptPacket::kClassName));
    transactions::RegisterHBDialog<TdlgRpsAcceptPacket>(QString::fromLatin1(TdlgRpsAcceptPacket::kClassName));
    return true;
  }();
  (void)registered;
}

}  // namespace edition
