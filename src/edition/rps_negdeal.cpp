/*
 * Runs the entry dialog for a negotiated deal: a buy/sell form assembled from frames for member,
 * security, counterparty, price, quantity and account. The constructor only builds and places the
 * frames; FormCreate then sets their filters and parameter names before the base class initialises
 * them, so that order matters. After that, each frame change passes through FrameChanged, which
 * refreshes the maximum quantity, the commission and the quantity or amount prompt. A price may be
 * typed or may stand in the price field's prompt, so the methods that need one read both. The risk
 * calculations go through CanCalculate and CreateOrder, and GatherParams completes the parameters
 * that are sent.
 */
#include "edition/rps_negdeal.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <algorithm>

#include "connection/session/facade.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "edition/buy_sell_layout.h"
#include "edition/complex_negdeal.h"
#include "edition/cp_firm_frame.h"
#include "edition/market_helpers.h"
#include "edition/order_frames.h"
#include "edition/positions_module.h"
#include "elements/chooser_frames.h"
#include "elements/client_code_frame.h"
#include "elements/commission_frames.h"
#include "elements/firm_frames.h"
#include "elements/instrument_frames.h"
#include "elements/member_frames.h"
#include "elements/option_frames.h"
#include "elements/order_option_frames.h"
#include "elements/reference_frames.h"
#include "foundation/text/message_catalogue.h"
#include "foundation/text/text_utils.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/security_math.h"
#include "marketdata/reference/accessors.h"
#include "risk/numeric_functions.h"
#include "rtl/float_text.h"
#include "table/fixed/fixed_text.h"
#include "table/params.h"
#include "table/record.h"
#include "transactions/frame_routines.h"
#include "transactions/main_window.h"
#include "transactions/quantity_frames.h"
#include "transactions/security_frame.h"
#include "transactions/value_frames.h"
#include "transactions/yield_frames.h"

namespace edition {

using rtl::Variant;
using table::TFixed;
using table::TVyxParams;
using table::TVyxRecord;

namespace {

const QString kPriceYieldEnterType = QStringLiteral("PRICEYIELDENTERTYPE");

// The least width only: PlaceFrames widens the dialog when the right column needs more.
constexpr int kNegdealDialogWidth = 528;

// The number in a prompt the price and yield frames filled (thousands
// separators and any words left out); false when it holds none, as a prompt
// of words only does.
bool PromptPrice(const QString& Prompt, TFixed& Price) {
  // The digit test comes before the conversion, so an empty prompt or one left with punctuation
  // only gives false and Price stays untouched.
  const QString number = foundation::StripNonNumeric(Prompt);
  if (!std::any_of(number.begin(), number.end(), [](QChar C) { return C.isDigit(); })) return false;
  return table::TryStrToFixed(number, Price);
}

// Zero means both "no number" and a real price of zero; a caller that must tell them apart has to
// use PromptPrice.
double PromptNumber(const QString& Prompt) {
  TFixed price;
  return PromptPrice(Prompt, price) ? price.ToDouble() : 0;
}

}  // namespace

TdlgTransRpsNegdealA::TdlgTransRpsNegdealA(const transactions::TTransactionDialogArgs& Args)
    : TdlgBaseHBBuySell(Args) {
  setObjectName(QStringLiteral("dlgTransRpsNegdealA"));
  SetCaption(QStringLiteral("Enter RPS Negdeal"));
  // Created in tab order: the tab's frames first, then those below it.
  frmMember = WithName(new elements::TfrmTransElemMember(BuySell), "frmMember");  // owned by the tab control, as below
  frmSec = WithName(new elements::TfrmTransElemSecSettlA(BuySell), "frmSec");
  frmCpFirm = WithName(new TfrmTransElemKvFirm(BuySell), "frmCpFirm");
  frmCpUserAlias = WithName(new elements::TfrmTransElemCpUserAlias(BuySell), "frmCpUserAlias");
  frmSettleCode = WithName(new elements::TfrmTransElemSettleCodeA(BuySell), "frmSettleCode");
  frmPrice = WithName(new TfrmTransElemPriceC(BuySell), "frmPrice");
  frmByCpPrice = WithName(new transactions::TfrmTransElemByCpPrice(BuySell), "frmByCpPrice");
  frmYield = WithName(new transactions::TfrmTransElemYield(BuySell), "frmYield");
  frmQty = WithName(new TfrmTransElemQtyC(BuySell), "frmQty");
  frmValue = WithName(new transactions::TfrmTransElemValue(BuySell), "frmValue");
  frmOrderValue = WithName(new transactions::TfrmTransElemOrderValue(BuySell), "frmOrderValue");
  frmOrderValue->OrderValue->setText(QStringLiteral("Amount:"));
  frmOrderValue->edOrderValue->SetPrecision(2);
  frmOrderValue->edOrderValue->SetIncrement(0.01);
  // It shares its place with frmValue, so it stays hidden until BoardChanged finds a board that
  // takes deals by amount.
  frmOrderValue->setVisible(false);
  frmFullCovered = WithName(new TfrmTransElemFullCovered(BuySell), "frmFullCovered");
  frmTrdAccFirm = WithName(new elements::TfrmTransElemFirm(this), "frmTrdAccFirm");  // owned by the dialog, as below
  frmCcpTradeType = WithName(new elements::TfrmTransElemCcpTradeType(this), "frmCcpTradeType");
  frmTrdAcc = WithName(new elements::TfrmTransElemTrdAccGroup(this), "frmTrdAcc");
  frmTrdAcc->TrdAcc->setText(QStringLiteral("Trd. account:"));
  frmRefund = WithName(new transactions::TfrmTransElemRefund(this), "frmRefund");
  frmRef = WithName(new elements::TfrmTransElemMatchRef(this), "frmRef");
  frmCommission = WithName(new elements::TfrmTransElemCommission(this), "frmCommission");
  frmRmCheck = WithName(new elements::TfrmTransElemRmCheck(this), "frmRmCheck");
  PlaceFrames();
}

// Nothing to release by hand: the frames are Qt children and go with their parents.
TdlgTransRpsNegdealA::~TdlgTransRpsNegdealA() = default;

// Works from the current sizes of the frames, so it can run again at any time. It runs once from
// the constructor and once at the end of FormCreate, when frmCpUserAlias and frmCcpTradeType may
// already be null; any new use of those two here must allow for that.
void TdlgTransRpsNegdealA::PlaceFrames() {
  constexpr int kLeft = 8, kTop = 34;
  const int leftBottom = StackFrames({frmMember, frmSec, frmPrice, frmYield, frmQty, frmValue}, kLeft, kTop);
  // Exactly on top of frmValue, because only one of the two is shown. It is left out of the stack,
  // so it adds no height of its own.
  frmOrderValue->move(frmValue->pos());
  int leftWidth = 0;
  // The widest of these four frames sets where the right column begins. If it is 240 wide, the
  // column starts at 8 + 240 + 24 = 272.
  for (QWidget* frame : {static_cast<QWidget*>(frmMember), static_cast<QWidget*>(frmSec),
                         static_cast<QWidget*>(frmPrice), static_cast<QWidget*>(frmQty)})
    leftWidth = std::max(leftWidth, frame->width());
  // The full-covered sign stands between the columns, the right column
  // after it; the counter-price box beside the price.
  const int right = kLeft + leftWidth + 24;
  frmFullCovered->move(kLeft + leftWidth + 4, frmSec->y() + 2);
  const int rightBottom = StackFrames({frmCpFirm, frmCpUserAlias, frmSettleCode}, right, kTop);
  // Centred on the height of the price frame: a box 20 high beside a frame 40 high stands 10 below
  // its top.
  frmByCpPrice->move(right, frmPrice->y() + (frmPrice->height() - frmByCpPrice->height()) / 2);
  // Starts at the least width and grows with the right column. With the column at 272 and a frame
  // 250 wide, 272 + 250 + 24 = 546 replaces 528.
  int width = kNegdealDialogWidth;
  for (QWidget* frame : {static_cast<QWidget*>(frmCpFirm), static_cast<QWidget*>(frmSettleCode),
                         static_cast<QWidget*>(frmByCpPrice)})
    width = std::max(width, right + frame->width() + 24);
  const int bottom = std::max(leftBottom, rightBottom) + 4;
  PlaceBuySellTabs(this, width, bottom);
  // Below the tabs: the account's firm with the trade type beside it, the
  // account group, the refund rate with the match reference, the commission.
  int below = bottom + 8;
  frmTrdAccFirm->move(kLeft, below);
  if (frmCcpTradeType) frmCcpTradeType->move(width - 8 - frmCcpTradeType->width(), below);
  // The row is as high as the taller of its two frames; a deleted trade-type frame counts as 0.
  below += std::max(frmTrdAccFirm->height(), frmCcpTradeType ? frmCcpTradeType->height() : 0) + kStackGap;
  below = StackFrames({frmTrdAcc}, kLeft, below);
  frmRefund->move(kLeft, below);
  frmRef->move(width - 8 - frmRef->width(), below);
  below += std::max(frmRefund->height(), frmRef->height()) + kStackGap;
  below = StackFrames({frmCommission}, kLeft, below);
  // The buttons must be placed before frmRmCheck, whose position is worked out from those of Again
  // and Ok.
  PlaceBuySellButtons(this, width, below);
  frmRmCheck->move(Again->x() + Again->width() + 16,
                   Ok()->y() + (Ok()->height() - frmRmCheck->height()) / 2);
  // Each call puts its second widget after its first, so the pairs must stay in this order to give
  // commission, Ok, Again, frmRmCheck, Cancel.
  QWidget::setTabOrder(frmCommission, Ok());
  QWidget::setTabOrder(Ok(), Again);
  QWidget::setTabOrder(Again, frmRmCheck);
  QWidget::setTabOrder(frmRmCheck, Cancel());
}

// Without a main window the ordinary name is used, the same as for a user who is no administrator.
QString TdlgTransRpsNegdealA::DefaultTransName() {
  transactions::ITransactionMainWindow* main = transactions::TransactionMainWindow();
  return main && main->IsAdministrator() ? QStringLiteral("OPR_NEGDEAL") : QStringLiteral("NEGDEAL");
}

QString TdlgTransRpsNegdealA::ConfirmPrompt() { return foundation::ConstText(QStringLiteral("ConfirmRpsNegdeal")); }

// Everything the frames read while they initialise has to be set before the base FormCreate call
// in step 10; a filter or parameter name set after it would come too late for that first fill.
void TdlgTransRpsNegdealA::FormCreate() {
  // 1. The administrators' transaction for an administrator.
  SetTransactionName(DefaultTransName());
  // 2, 3. Negotiated-deal boards that are no internal-liquidity boards; no
  // swap securities (the swap dialog takes those).
  frmSec->OrderMethods().Add(kRpsNegdealOrderMethods, foundation::mmAnyBitSet);
  frmSec->OrderMethods().Add(kRpsNegdealExcludedMethods, foundation::mmNoneBitSet);
  frmSec->SecurityFilter()->Put(QStringLiteral("INSTRTYPE"), Variant(QStringLiteral("W")))->SetRelation(table::prNE);
  // 4. The currency shown; no bid, offer and last price lines.
  frmSec->SetShowCurrencyID(true);
  frmPrice->SetHidePriceInfo(true);
  frmSettleCode->lcSettleCode->SetListFields(QStringLiteral("SettleCode;SettleDate;Description"));
  // 5. The amount is the deal's VALUE, on the boards that take deals by amount.
  frmOrderValue->SetParamName(QStringLiteral("VALUE"));
  frmOrderValue->SetCompatibleWithQty(false);
  frmOrderValue->SetCompatibleWithPrice(true);
  frmOrderValue->SetOrderMethods(kNegdealByValueMethod);
  // 6. A negotiated deal's commission.
  frmCommission->RepoMode = risk::TCommissionManager::rfNormal;
  frmCommission->IsNegdeal = true;
  // 7. The firm of the trading account, cleared by the user's firm.
  SetupTrdAccFirm(frmTrdAccFirm, Manager() ? Manager()->FirmID() : QString());
  // 8. No alias or trade-type frame where the trading system does not describe the field.
  if (!frmCpUserAlias->Supported()) {
    delete frmCpUserAlias;
    frmCpUserAlias = nullptr;
  }
  if (!frmCcpTradeType->Supported()) {
    delete frmCcpTradeType;
    frmCcpTradeType = nullptr;
  }
  // 9. A federal-treasury firm sells only, unless it answers a counterparty.
  if (Mode() != transactions::dmAccept && Mode() != transactions::dmCpEdit && IsRosKazna())
    RemoveDirectionTab(this, u'B');
  // 10. The frames initialise; the amount waits for a board that takes it.
  TdlgBaseHBBuySell::FormCreate();
  frmOrderValue->setVisible(false);
  // The frames that went or hid themselves while they initialised leave no gaps.
  PlaceFrames();
}

// The two frames occupy the same spot, so their visibility is set from one flag and must stay
// opposite; otherwise they would overlap or leave a hole.
void TdlgTransRpsNegdealA::BoardChanged(TVyxRecord* BoardRow) {
  TdlgBaseHBBuySell::BoardChanged(BoardRow);
  const bool byValue = (CurrentOrderMethods() & kNegdealByValueMethod) != 0;
  frmValue->setVisible(!byValue);
  frmOrderValue->setVisible(byValue);
}

// The conversion between quantity and amount depends on the security, so the prompts are worked
// out again for the new row.
void TdlgTransRpsNegdealA::SecurityChanged(TVyxRecord* SecRow) {
  TdlgBaseHBBuySell::SecurityChanged(SecRow);
  UpdateAmountHints();
}

void TdlgTransRpsNegdealA::FrameChanged(QObject* Frame, QObject* Control) {
  TdlgBaseHBBuySell::FrameChanged(Frame, Control);
  // Changes reported while the controls are still being filled reach the base class but start no
  // calculation here.
  if (!ControlsInitialized()) return;
  // 1, 2. The member's firm down to the account list.
  FollowFirmChain({frmMember, frmTrdAccFirm, frmTrdAcc}, Control, Manager() ? Manager()->FirmID() : QString());
  // 3, 4. What the account, price and settlement decide.
  if (Frame == frmTrdAcc || Frame == frmPrice || Frame == frmSettleCode) frmQty->UpdateMaxQty(true);
  // Unlike the line above, this list includes frmQty: a typed quantity changes the commission but
  // does not ask for a new maximum.
  if (Frame == frmTrdAcc || Frame == frmPrice || Frame == frmSettleCode || Frame == frmQty)
    frmCommission->UpdateCommission(true);
  // 5. The other of quantity and amount follows.
  if (Frame == frmPrice || Frame == frmQty || Frame == frmOrderValue || Frame == frmSettleCode ||
      Frame == frmByCpPrice)
    UpdateAmountHints();
}

bool TdlgTransRpsNegdealA::ByCpPriceTicked() const { return frmByCpPrice && frmByCpPrice->ByCpPrice->isChecked(); }

// Looks for a price in a fixed order: the typed value, then the prompt, then the counter price if
// its box is ticked. A prompt that is not empty settles the matter even when it holds no number,
// so the counter price is tried only with an empty prompt. Price is zeroed first, so no value from
// an earlier call is left in it.
bool TdlgTransRpsNegdealA::GetEffectivePrice(TFixed& Price) {
  Price = TFixed{};
  controls::TZarelNumberEdit* edit = frmPrice->edPrice;
  if (edit->Valid()) {
    Price = edit->AsFixed();
    return true;
  }
  // A prompt may hold words instead of a price while the user types: no price
  // then, never an error out of the frame change that asked.
  if (!edit->EmptyText().isEmpty()) return PromptPrice(edit->EmptyText(), Price);
  if (!ByCpPriceTicked()) return false;
  marketdata::TSecuritiesTable* securities = transactions::SecuritiesOf(this);
  return securities && CurrentSecRow() && securities->HasCounterPrice(CurrentSecRow(), Price);
}

// False only when no settlement row is selected, and then both outputs keep what they held. A row
// with an empty code still gives true; HasSettleCode is the stricter test.
bool TdlgTransRpsNegdealA::GetSettleInfo(rtl::TDateTime& SettleDate, QString& SettleCode) {
  TVyxRecord* row = frmSettleCode->lcSettleCode->CurrentRow();
  if (!row) return false;
  SettleDate = row->GetDataN(QStringLiteral("SETTLEDATE")).ToDouble();
  SettleCode = rtl::VarToStr(row->GetDataN(QStringLiteral("SETTLECODE")));
  return true;
}

bool TdlgTransRpsNegdealA::HasSettleCode() {
  rtl::TDateTime date = 0;
  QString code;
  return GetSettleInfo(date, code) && !code.isEmpty();
}

// Shows the counterpart of whichever field is filled, as a prompt and not as an entered value.
// Quantity goes first: with 10 typed there, the amount's prompt gets the value of 10 and the
// quantity's own prompt is cleared, even if an amount is typed too.
void TdlgTransRpsNegdealA::UpdateAmountHints() {
  // Both start empty and are written at the end whatever happens, so a missing price, security or
  // settlement row wipes the old prompts instead of leaving stale figures.
  QString amountHint, qtyHint;
  TVyxRecord* sec = CurrentSecRow();
  TFixed price;
  rtl::TDateTime date = 0;
  QString code;
  marketdata::TZarelIface* market = Manager() ? Manager()->Market() : nullptr;
  marketdata::TSecurityArithmetic* math = market ? market->SecurityArithmetic() : nullptr;
  // The order of the tests matters: the last two also fill price, date and code for the branch
  // below.
  if (sec && math && GetEffectivePrice(price) && GetSettleInfo(date, code)) {
    const double dealPrice = price.ToDouble();
    if (frmQty->edQty->Valid()) {
      const double amount =
          math->QuantityToValue(sec, frmQty->edQty->AsInteger(), dealPrice, code, marketdata::vcrIncludePrice, 0);
      amountHint = risk::FormatAmount(true, 2, amount);
    } else if (frmOrderValue->edOrderValue->Valid()) {
      const int64_t qty = math->ValueToQuantity(sec, frmOrderValue->edOrderValue->AsFloat(), dealPrice, code,
                                                marketdata::vcrIncludePrice, 0);
      qtyHint = QString::number(qty);
    }
  }
  frmOrderValue->edOrderValue->SetEmptyText(amountHint);
  frmQty->edQty->SetEmptyText(qtyHint);
}

// The base class gathers first, because the steps below add to its result or delete from it.
void TdlgTransRpsNegdealA::GatherParams(TVyxParams* Params) {
  TdlgBaseHBBuySell::GatherParams(Params);
  // 1. The number answered travels with the deal without being listed.
  const Variant& number = OrdinalNumber();
  // The mode decides the parameter: a new entry refers to a quote, an acceptance to an order.
  // Other modes send neither.
  if (!number.IsEmpty() && !number.IsNull()) {
    if (Mode() == transactions::dmEnter)
      Params->Put(QStringLiteral("ACCEPTEDQUOTENO"), number)->SetVisible(false);
    else if (Mode() == transactions::dmAccept)
      Params->Put(QStringLiteral("ACCEPTEDORDERNO"), number)->SetVisible(false);
  }
  // 2. The price the yield frame worked out.
  controls::TZarelNumberEdit* price = frmPrice->edPrice;
  // A typed price wins and leaves PRICE as the base class gathered it; the prompt is used only
  // when a yield was typed and no valid price was.
  if (!price->Valid() && frmYield->edYield->Valid() && !price->EmptyText().isEmpty())
    Params->Put(QStringLiteral("PRICE"), price->EmptyText());
  // 3. A deal names no entry type.
  Params->Delete(kPriceYieldEnterType);
}

// Beyond the base class's checks, a deal needs a source for its price: the ticked counter-price
// box, a typed value or a prompt.
bool TdlgTransRpsNegdealA::InputAccepted() {
  if (!TdlgBaseHBBuySell::InputAccepted()) return false;
  if (ByCpPriceTicked()) return true;
  controls::TZarelNumberEdit* price = frmPrice->edPrice;
  return price->Valid() || !price->EmptyText().isEmpty();
}

void TdlgTransRpsNegdealA::BeforeExecute(TVyxParams* Params) {
  TdlgBaseHBBuySell::BeforeExecute(Params);
  transactions::TfrmTransElemRefund::BeforeExecute(Params);
}

// Unlike GetEffectivePrice, this ignores the counter-price box and returns 0 when there is no
// number.
double TdlgTransRpsNegdealA::DealPrice() const {
  controls::TZarelNumberEdit* edit = frmPrice->edPrice;
  if (edit->Valid()) return edit->AsFloat();
  return PromptNumber(edit->EmptyText());
}

// Decides whether the fields hold enough for one kind of calculation. Every kind needs a security,
// a price and an account; the switch adds what each needs besides.
bool TdlgTransRpsNegdealA::CanCalculate(risk::TRMCalculationType Kind) {
  if (!ControlsInitialized() || !CurrentSecRow()) return false;
  // Only a price that was not typed is refused at zero: a typed 0 passes, while an empty prompt
  // gives 0 and stops here. A ticked counter-price box alone is therefore not enough.
  if (!frmPrice->edPrice->Valid() && DealPrice() == 0) return false;
  TVyxRecord* account = frmTrdAcc->lcTrdAcc->CurrentRow();
  if (!account) return false;
  TmdlPositions* positions = TmdlPositions::Instance();
  // Without the positions module this is false, which leaves the commission as the only kind that
  // can still be calculated.
  const bool bankAcc = positions && positions->CanCalculateBankAcc(account, false);
  const bool settleRow = frmSettleCode->lcSettleCode->CurrentRow() != nullptr;
  const bool quantity = frmQty->edQty->Valid() && frmQty->edQty->AsInteger() > 0;
  // The two maximum kinds need a settlement code that is not empty, while the other two accept any
  // selected row but need a quantity above zero. Only the maximum quantity also depends on its
  // field being enabled.
  switch (Kind) {
    case risk::rmMaxQty: return HasSettleCode() && bankAcc && frmQty->isEnabled();
    case risk::rmMaxValue: return HasSettleCode() && bankAcc;
    case risk::rmSingleLimit: return settleRow && quantity && bankAcc;
    case risk::rmCommission: return settleRow && quantity;
  }
  return false;
}

// Builds the order for the risk calculations from what the dialog shows now. The result is null
// when no settlement row is selected or when missing data has already been reported.
std::unique_ptr<risk::TRMOrder> TdlgTransRpsNegdealA::CreateOrder(bool Flag) {
  rtl::TDateTime settleDate = 0;
  QString settleCode;
  if (!GetSettleInfo(settleDate, settleCode)) return nullptr;
  try {
    auto order = std::make_unique<risk::TRMOrder>(true, CurrentSecRow());
    order->RepoFlag = risk::TCommissionManager::rfNormal;
    if (TVyxRecord* account = frmTrdAcc->lcTrdAcc->CurrentRow()) order->SetAccount(account);
    order->BuySell = QChar(GetDirection());
    order->Price = DealPrice();
    if (frmQty->edQty->Valid()) order->Qty = frmQty->edQty->AsInteger();
    // An amount typed earlier stays in the field after a change to a board without deals by
    // amount, so a hidden or disabled frame must not count. Qt's isVisible is also false while a
    // parent is hidden, so no amount is taken before the dialog is shown.
    if (frmOrderValue->isVisible() && frmOrderValue->isEnabled() && frmOrderValue->edOrderValue->Valid())
      order->Value = frmOrderValue->edOrderValue->AsFloat();
    order->SetSettleCode(settleCode);
    order->SetSettleDate1(settleDate);
    // Without a chosen counterparty, CpFirmID keeps the value the order was created with.
    const Variant cpFirm = frmCpFirm->lcCpFirm->KeyValue();
    if (!cpFirm.IsEmpty() && !cpFirm.IsNull()) order->CpFirmID = rtl::VarToStr(cpFirm);
    return order;
  } catch (const risk::ELackOfData& E) {
    // The helper is told whether the maximum quantity was being calculated. If it returns false
    // the exception goes on to the caller; otherwise the caller gets a null order and must handle
    // it.
    if (!ShownMaxQtyLackOfData(this, E, Flag == OrderFlag(risk::rmMaxQty))) throw;
    return nullptr;
  }
}

bool TdlgTransRpsNegdealA::CalculateMaxQty(risk::TRMOrder* Order, int64_t& MaxQty, double& MaxValue) {
  return RunningMaxOrderQty(this, Order, MaxQty, MaxValue);
}

bool TdlgTransRpsNegdealA::CalculateSingleLimit(risk::TRMOrder* Order, double& Current, double& Planned,
                                                bool& CommissionAffects) {
  return RunningOrderSingleLimit(this, Order, Current, Planned, CommissionAffects);
}

// ---- TdlgTransQuoteAccept ----

TdlgTransQuoteAccept::TdlgTransQuoteAccept(const transactions::TTransactionDialogArgs& Args)
    : TdlgTransRpsNegdealA(Args) {
  setObjectName(QStringLiteral("dlgTransQuoteAccept"));
}

TdlgTransQuoteAccept::~TdlgTransQuoteAccept() = default;

// Has to run before either dialog is requested by its class key.
void RegisterRpsNegdealDialogs() {
  transactions::RegisterHBDialog<TdlgTransRpsNegdealA>(kRpsNegdealClass);
  transactions::RegisterHBDialog<TdlgTransQuoteAccept>(kQuoteAcceptClass);
}

}  // namespace edition
