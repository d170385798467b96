/*
 * Builds and runs the entry dialog for a trade made outside the exchange, sent as EXT_TRADE. The
 * constructor lays out the price, quantity and settlement frames on the buy/sell tabs and the
 * trade's own fields below them. FormCreate then sets up board masks, parameter names and the
 * account list, DisplayParams loads a parameter set into the controls, and GatherParams writes
 * them back under the same names. The large-trade box governs the settlement date throughout: it
 * enables the edit and decides whether the date is sent.
 */
#include "edition/ext_trade_dialog.h"

#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "edition/buy_sell_layout.h"
#include "elements/chooser_frames.h"
#include "elements/frame_helpers.h"
#include "elements/instrument_frames.h"
#include "foundation/tables/bit_masks.h"
#include "foundation/text/message_catalogue.h"
#include "marketdata/description/enum_types.h"
#include "marketdata/description/fields.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "rtl/date_time.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/price_frames.h"
#include "transactions/quantity_frames.h"

namespace edition {

using rtl::Variant;

namespace {

const QString kTransName = QStringLiteral("EXT_TRADE");
const QString kTradesTable = QStringLiteral("EXT_TRADES");
const QString kForAccount = QStringLiteral("FORACCOUNT");
const QString kLargeTrade = QStringLiteral("LARGETRADE");
const QString kSettleDate = QStringLiteral("SETTLEDATE");
const QString kBrokerRef = QStringLiteral("BROKERREF");
// The opening parameters give the board as SECBOARD, while the board list is filtered on its
// BOARDID column; OfferOpeningBoard carries the value from one name to the other.
const QString kSecBoard = QStringLiteral("SECBOARD");
const QString kBoardId = QStringLiteral("BOARDID");

constexpr int kDialogWidth = 420;

// Treats an absent value and a null one alike, so neither overwrites a control nor blocks a
// default.
bool Blank(const Variant& Value) { return Value.IsEmpty() || Value.IsNull(); }

// Only the calendar day survives; a time of day in Value is dropped.
QDate ToQDate(rtl::TDateTime Value) {
  int year = 0, month = 0, day = 0;
  rtl::DecodeDate(Value, year, month, day);
  return QDate(year, month, day);
}

// A settlement date as a trade row carries it, or as text (a packet's stored
// parameters); false for none or text that is no date.
bool SettleDateOf(const Variant& Value, rtl::TDateTime& Date) {
  // Date is left untouched here, so the caller must use it only after a true result.
  if (Blank(Value)) return false;
  if (Value.Type() == rtl::varUString) return rtl::TryStrToDateTime(Value.ToString(), Date);
  Date = Value.ToDateTime();
  return true;
}

}  // namespace

TdlgTransExtTradeA::TdlgTransExtTradeA(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHBBuySell(Args) {
  setObjectName(QStringLiteral("dlgTransExtTradeA"));
  SetCaption(QStringLiteral("Register Over the Counter Trade"));
  frmSec = WithName(new elements::TfrmTransElemSecSettlA(BuySell), "frmSec");  // owned by the tab control
  frmSettleCode =
      WithName(new elements::TfrmTransElemSettleCodeA(BuySell), "frmSettleCode");  // owned by the tab control
  // The dialog has its own settlement date edit below the tabs, so the frame's date is hidden.
  frmSettleCode->SettleDate->hide();
  frmPrice = WithName(new transactions::TfrmTransElemPriceBase(BuySell), "frmPrice");  // owned by the tab control
  frmPrice->edPrice->SetMaxLength(kValueLength);
  frmQty = WithName(new transactions::TfrmTransElemQtyA(BuySell), "frmQty");  // owned by the tab control
  frmQty->edQty->SetMaxLength(kValueLength);
  frmCurrency = WithName(new elements::TfrmTransElemCurrency(BuySell), "frmCurrency");  // owned by the tab control
  const int bottom = StackFrames({frmSec, frmSettleCode, frmPrice, frmQty, frmCurrency}, 8, 34) + 4;
  PlaceBuySellTabs(this, kDialogWidth, bottom);

  // y runs down the rows under the tabs. With bottom = 200 the account row is at 216, the
  // reference at 242, the check box at 268, the date at 292 and the buttons at 318.
  int y = bottom + 16;
  ForAccount = elements::AddFrameLabel(this, "ForAccount", QStringLiteral("For account:"), QRect(16, y + 3, 110, 16));
  lcForAccount = elements::AddFrameLookup(this, "lcForAccount", QStringLiteral("ID"), QStringLiteral("TEXT;DESCRIPTION"),
                                          controls::lcsDropDownList, 0, QRect(130, y, 206, 21));
  lcForAccount->SetColumnsHeader(false);
  ForAccount->setBuddy(lcForAccount);
  y += 26;
  BrokerRef = elements::AddFrameLabel(this, "BrokerRef", QStringLiteral("BrokerRef:"), QRect(16, y + 3, 110, 16));
  edBrokerRef = elements::AddFrameEdit(this, "edBrokerRef", kBrokerRefLength, QRect(130, y, 206, 21));
  BrokerRef->setBuddy(edBrokerRef);
  y += 26;
  LargeTrade = elements::AddFrameCheckBox(this, "LargeTrade", QStringLiteral("Large trade"), QRect(16, y, 200, 17));
  connect(LargeTrade, &QCheckBox::clicked, this, [this] { LargeTradeClick(); });
  y += 24;
  SettleDate =
      elements::AddFrameLabel(this, "SettleDate", QStringLiteral("Settlement date:"), QRect(16, y + 3, 110, 16));
  edSettleDate = WithName(new QDateEdit(this), "edSettleDate");  // owned by the dialog
  edSettleDate->setCalendarPopup(true);
  edSettleDate->setGeometry(130, y, 120, 21);
  SettleDate->setBuddy(edSettleDate);
  y += 26;
  PlaceBuySellButtons(this, kDialogWidth, y);
  // Each call places its second widget right after its first, so the chain has to be built from
  // front to back.
  QWidget::setTabOrder(lcForAccount, edBrokerRef);
  QWidget::setTabOrder(edBrokerRef, LargeTrade);
  QWidget::setTabOrder(LargeTrade, edSettleDate);
  QWidget::setTabOrder(edSettleDate, Ok());
  QWidget::setTabOrder(Ok(), Again);
  QWidget::setTabOrder(Again, Cancel());
  // The box starts unchecked, so this disables the date edit from the outset.
  LargeTradeClick();
}

TdlgTransExtTradeA::~TdlgTransExtTradeA() { FormDestroy(); }

QString TdlgTransExtTradeA::DefaultTransName() { return kTransName; }

void TdlgTransExtTradeA::FormCreate() {
  SetTransactionName(kTransName);
  // No board carries this mask: the board is the one the dialog opens with.
  frmSec->OrderMethods().Add(0, foundation::mmAnyBitSet);
  frmPrice->SetValueParamName(QStringLiteral("LPRICE"));
  frmQty->SetValueParamName(QStringLiteral("LQTY"));
  TdlgBaseHBBuySell::FormCreate();
  // Without the table the account list stays without a source. The view belongs to
  // fForAccountView; the combo is merely pointed at it.
  if (table::TVyxTable* kinds = ForAccountTable()) {
    fForAccountView.reset(kinds->Select(QString(), QString(), {}, true));
    lcForAccount->SetListSource(fForAccountView.get());
  }
  // Today stands until DisplayParams finds a usable date in the parameters.
  edSettleDate->setDate(ToQDate(rtl::Date()));
  SetEditHint(foundation::ConstText(QStringLiteral("ExtTradeEditHint")));
}

// Detaches the combo before the view is freed. The combo is a child widget, destroyed only after
// this class's members, so it would otherwise keep a pointer to a dead view.
void TdlgTransExtTradeA::FormDestroy() {
  lcForAccount->SetListSource(nullptr);
  fForAccountView.reset();
}

// Finds the account kinds through the market description: the FORACCOUNT output field of
// EXT_TRADES names an enumeration, and that enumeration names the table in the store. Null when
// the market, message, field, enumeration or store is missing.
table::TVyxTable* TdlgTransExtTradeA::ForAccountTable() const {
  marketdata::TZarelIface* market = Market();
  marketdata::TZarelMessage* trades = market ? market->Tables()->FindMessage(kTradesTable) : nullptr;
  marketdata::TZarelField* field = trades ? trades->Output()->FindField(kForAccount) : nullptr;
  marketdata::TZarelEnumType* kinds = field ? field->Enumeration() : nullptr;
  table::TVyxStore* store = Store();
  return kinds && store ? store->Tables()->FindTable(kinds->VyxName()) : nullptr;
}

// The trade was made outside the exchange: the user picks no board, the one
// the dialog opens with stands alone in the list, whatever it trades.
void TdlgTransExtTradeA::OfferOpeningBoard(table::TVyxParams* Params) {
  const QString board = Params ? rtl::VarToStr(Params->Get(kSecBoard)) : QString();
  foundation::TMasks& methods = frmSec->OrderMethods();
  // Masks add up, so those of FormCreate or an earlier display must go first.
  methods.Clear();
  if (board.isEmpty()) {
    // Zero has no bit that could be set, so no board passes. The BOARDID filter of an earlier
    // display is removed as well.
    methods.Add(0, foundation::mmAnyBitSet);
    frmSec->BoardsFilter()->Delete(kBoardId);
    return;
  }
  // The opposite test on zero holds for every board, which leaves the BOARDID filter alone to pick
  // the one.
  methods.Add(0, foundation::mmNoneBitSet);
  frmSec->BoardsFilter()->Put(kBoardId, Variant(board));
}

void TdlgTransExtTradeA::LargeTradeClick() {
  const bool large = LargeTrade->isChecked();
  SettleDate->setEnabled(large);
  edSettleDate->setEnabled(large);
}

void TdlgTransExtTradeA::DisplayParams(table::TVyxParams* Params) {
  // Runs before the inherited display so that the board list is already narrowed when the
  // parameters are shown.
  OfferOpeningBoard(Params);
  TdlgBaseHBBuySell::DisplayParams(Params);
  // Gives an empty value for null Params or an absent name, so the lines below need no checks of
  // their own.
  const auto value = [Params](const QString& Name) {
    return Params && Params->Find(Name) ? Params->Get(Name) : Variant();
  };
  if (!Blank(value(kForAccount))) lcForAccount->SetKeyValue(value(kForAccount));
  LargeTrade->setChecked(rtl::VarToStr(value(kLargeTrade)) == QLatin1String("Y"));
  // setChecked does not emit clicked, so the date edit has to be brought in line by hand.
  LargeTradeClick();
  rtl::TDateTime settleDate = 0;
  if (SettleDateOf(value(kSettleDate), settleDate)) edSettleDate->setDate(ToQDate(settleDate));
  // Unlike the account and the date, which keep their state when the parameter is missing, the
  // reference is overwritten each time.
  edBrokerRef->setText(rtl::VarToStr(value(kBrokerRef)));
  // Defaults come after the inherited display, so they fill only what the parameters left blank.
  if (Blank(frmSettleCode->lcSettleCode->KeyValue()))
    frmSettleCode->lcSettleCode->SetKeyValue(Variant(QString::fromLatin1(kDefaultSettleCode)));
  controls::TVyxLookupCombo* currency = frmCurrency->lcCurrency;
  table::TVyxView* currencies = currency->ListSource();
  // The first listed currency is the default; with no list or an empty one the choice stays blank.
  if (Blank(currency->KeyValue()) && currencies && currencies->Records()->Count() > 0)
    currency->SetKeyValue(currencies->Records()->GetItem(0)->GetDataN(currency->KeyField()));
}

void TdlgTransExtTradeA::GatherParams(table::TVyxParams* Params) {
  TdlgBaseHBBuySell::GatherParams(Params);
  // The key is sent only when it belongs to a listed row, the same condition InputAccepted
  // demands.
  if (lcForAccount->CurrentRow()) Params->Put(kForAccount, lcForAccount->KeyValue());
  const bool large = LargeTrade->isChecked();
  Params->Put(kLargeTrade, Variant(large ? QStringLiteral("Y") : QStringLiteral("N")));
  // The flag goes out as Y or N either way, the date only with Y, so a disabled edit's date is not
  // added here.
  if (large) {
    const QDate date = edSettleDate->date();
    // The day alone: the trading system reads no time into a settlement date.
    Params->Put(kSettleDate, Variant::FromDate(rtl::EncodeDate(date.year(), date.month(), date.day())));
  }
  // "  AB1 " is sent as "AB1"; a reference of spaces alone is left out.
  const QString reference = edBrokerRef->text().trimmed();
  if (!reference.isEmpty()) Params->Put(kBrokerRef, Variant(reference));
}

// An account kind is mandatory on top of the inherited checks.
bool TdlgTransExtTradeA::InputAccepted() {
  return TdlgBaseHBBuySell::InputAccepted() && lcForAccount->CurrentRow() != nullptr;
}

QString TdlgTransExtTradeA::ConfirmAction(transactions::TDialogMode Mode) {
  // Only entering a new trade has its own wording; other modes keep the inherited one.
  if (Mode == transactions::dmEnter) return foundation::ConstText(QStringLiteral("RegisterExtTrade"));
  return TdlgBaseHBBuySell::ConfirmAction(Mode);
}

QString TdlgTransExtTradeA::ConfirmPrompt() { return foundation::ConstText(QStringLiteral("ConfirmExtTrade")); }

void RegisterExtTradeDialog() {
  transactions::RegisterHBDialogOnce<TdlgTransExtTradeA>();
}

}  // namespace edition
