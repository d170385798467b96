/*
 * Implements the dialog parts that take an order's value, work it out from quantity and price or
 * turn it back into one of them, and take a refund rate. TfrmTransElemOrderValue holds a value
 * that goes into the transaction's parameters and locks itself while a conflicting field is
 * filled. TfrmTransElemValueBase shows a computed value: a change in a linked frame or an idle
 * step leads to QuantityToValue, which reads the inputs and asks an IValueArithmetic.
 * TfrmTransElemValue adds the button for the reverse calculation. InitializeControls has to run
 * before securities are shown, since it links the sibling frames and saves the label patterns.
 */
#include "transactions/value_frames.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>

#include "controls/desktop/active_control.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "forms/toolbar_classes.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/text/text_utils.h"
#include "foundation/text/translator.h"
#include "marketdata/description/iface.h"
#include "marketdata/reference/accessors.h"
#include "rtl/format.h"
#include "table/column.h"
#include "table/fixed/fixed_text.h"
#include "table/fixed/fixed_variant.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "transactions/frame_routines.h"
#include "transactions/price_frames.h"
#include "transactions/quantity_frames.h"
#include "transactions/settle_code_frame.h"
#include "transactions/yield_frames.h"

namespace transactions {

namespace {

using namespace detail;

const QString kValuePrompt = QStringLiteral("Value and AI:");
const QString kRefundRate = QStringLiteral("REFUNDRATE");

// The deal kinds whose received value stays editable on a board that allows it.
constexpr uint32_t kOmAcceptValueKinds = kOmNegotiated | kOmCcpRepoNegotiated;

// A table without the QUOTEBASIS column counts as not quoted in percent, so the money label is
// used. SecRow must not be null; ShowSecurityPrompts checks that before calling.
bool PercentQuoted(table::TVyxRecord* SecRow) {
  table::TVyxColumn* quoteBasis = SecRow->Table()->Columns()->Find(QStringLiteral("QUOTEBASIS"));
  return quoteBasis && table::AsString(SecRow, quoteBasis) == QLatin1String("F");
}

// The currency line and the label of a value frame for the security chosen.
void ShowSecurityPrompts(table::TVyxRecord* SecRow, QLabel* Label, QLabel* Currency, const QString& MoneyPrompt,
                         const QString& CurrencyPrompt, const QString& PercentPrompt) {
  // Without a security only the currency line is emptied; the label keeps the wording it had for
  // the previous security.
  if (SecRow == nullptr) {
    Currency->clear();
    return;
  }
  table::TVyxColumn* currency = SecRow->Table()->Columns()->Find(QStringLiteral("CURRENCYID"));
  // CurrencyPrompt is a pattern: "Currency: %s" with USD gives "Currency: USD". When the table has
  // no CURRENCYID column the pattern is filled with an empty string.
  Currency->setText(rtl::Format(CurrencyPrompt, currency ? SecRow->Format(currency) : QString()));
  Label->setText(PercentQuoted(SecRow) ? PercentPrompt : MoneyPrompt);
}

// The number a prompt text reads as.
bool PromptNumber(const controls::TZarelNumberEdit* Edit, table::TFixed& Value) {
  // A prompt may mix words and a number, so only its numeric part is parsed. The result is false
  // when nothing numeric is left or the rest does not convert, and callers must then not rely on
  // Value.
  const QString prompt = foundation::StripNonNumeric(Edit->EmptyText());
  return !prompt.isEmpty() && table::TryStrToFixed(prompt, Value);
}

// The store's arithmetic of the dialog's market.
class TMarketValueArithmetic : public IValueArithmetic {
public:
  explicit TMarketValueArithmetic(TdlgBaseHB* Dialog) : fDialog(Dialog) {}

  double QuantityToValue(table::TVyxRecord* SecRow, int64_t Quantity, double Price, const QString& SettleCode,
                         marketdata::TValueCalculationRule Rule) override {
    // When the dialog has no market, or the market has no arithmetic, the answer is 0 and not an
    // error. The other two calculations do the same.
    marketdata::TSecurityArithmetic* math = Math();
    return math ? math->QuantityToValue(SecRow, Quantity, Price, SettleCode, Rule, 0) : 0;
  }
  double ValueToPrice(table::TVyxRecord* SecRow, double Value, int64_t Quantity, const QString& SettleCode,
                      marketdata::TValueCalculationRule Rule) override {
    marketdata::TSecurityArithmetic* math = Math();
    return math ? math->ValueToPrice(SecRow, Value, Quantity, SettleCode, Rule, 0) : 0;
  }
  int64_t ValueToQuantity(table::TVyxRecord* SecRow, double Value, double Price, const QString& SettleCode,
                          marketdata::TValueCalculationRule Rule) override {
    marketdata::TSecurityArithmetic* math = Math();
    return math ? math->ValueToQuantity(SecRow, Value, Price, SettleCode, Rule, 0) : 0;
  }

private:
  // The market is fetched from the dialog at each call and not kept, so a change of the dialog's
  // market takes effect with the next calculation. The dialog itself is only borrowed and must
  // outlive this object.
  marketdata::TSecurityArithmetic* Math() const {
    marketdata::TZarelIface* market = fDialog->Market();
    return market ? market->SecurityArithmetic() : nullptr;
  }

  TdlgBaseHB* fDialog;
};

}  // namespace

// ---- TfrmTransElemOrderValue ----

TfrmTransElemOrderValue::TfrmTransElemOrderValue(QWidget* Parent)
    : TfrmBaseTransElem(Parent),
      fParamName(QStringLiteral("ORDERVALUE")),
      fValidationName(QStringLiteral("VALUE")),
      sPercentValuePrompt(kValuePrompt) {
  // With this default InputAccepted refuses both an empty field and a zero.
  SetRequireValue(rvNotNullOrZero);
  setObjectName(QStringLiteral("frmTransElemOrderValue"));
  resize(260, 38);
  OrderValue = AddFrameLabel(this, "OrderValue", "Value:", QRect(0, 3, 80, 16));
  edOrderValue = AddFrameNumberEdit(this, "edOrderValue", QRect(84, 0, 124, 22));
  OrderValue->setBuddy(edOrderValue);
  edOrderValue->SetMaxLength(16);
  // The label's text is a pattern, not something to show as it stands. InitializeControls saves it
  // and empties the label, and ShowSecurityPrompts fills in the currency.
  Currency = AddFrameLabel(this, "Currency", "Currency: %s", QRect(84, 24, 176, 14));
  Currency->setVisible(false);
  edOrderValue->OnChangeTracking = [this](controls::TCustomZarelNumberEdit* Sender) { edOrderValueChange(Sender); };
}

TfrmTransElemOrderValue::~TfrmTransElemOrderValue() = default;

bool TfrmTransElemOrderValue::HoldsValidValue() const { return HoldsNumber(edOrderValue); }

void TfrmTransElemOrderValue::InitializeColors() {
  edOrderValue->SetThousands(foundation::HBSettings()->Profile()->ThousandSeparators);
  SetLabelColor(Currency, InfoLabelColor());
}

void TfrmTransElemOrderValue::UpdateEnabledState(bool Enabled) {
  TfrmBaseTransElem::UpdateEnabledState(Enabled);
  TdlgBaseHB* dialog = Dialog();
  const uint32_t methods = dialog->CurrentOrderMethods();
  // Price and quantities block the field only when they are declared incompatible, whereas a valid
  // yield blocks it regardless of those flags. The last term demands that every bit of
  // fOrderMethods is present in the current methods: with fOrderMethods 6 and methods 2, bit 4
  // remains and the field is blocked.
  const bool blocked = !FrameEnabled() || (!fCompatibleWithPrice && fPriceFrame && HoldsNumber(fPriceFrame->edPrice)) ||
                       (fYieldFrame && fYieldFrame->HoldsValidYield()) ||
                       (!fCompatibleWithQty && ((fQtyFrame && HoldsNumber(fQtyFrame->edQty)) ||
                                                (fHiddenFrame && HoldsNumber(fHiddenFrame->edHidden)))) ||
                       (fOrderMethods & ~methods) != 0;
  // In accept mode an unblocked field is still read-only unless AcceptEditable allows it for these
  // deal kinds.
  SetEnabled(!blocked && (dialog->Mode() != dmAccept || AcceptEditable(methods, kOmAcceptValueKinds)));
  // Only a blocked field is cleared, not one that is merely read-only in accept mode. The value
  // also survives while the dialog is initializing, when the other fields may not be settled yet.
  if (blocked && !dialog->Initializing() && ClearDisabled()) edOrderValue->Clear();
}

void TfrmTransElemOrderValue::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  DisplayNumberParam(edOrderValue, Params ? Params->Get(fParamName) : rtl::Variant(), true);
}

void TfrmTransElemOrderValue::AfterDisplayParams() {
  TfrmBaseTransElem::AfterDisplayParams();
  UpdateEnabledState(true);
}

void TfrmTransElemOrderValue::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  // An empty field writes nothing, so an entry already stored under this name is left as it was.
  if (HoldsNumber(edOrderValue)) Params->Put(fParamName, FixedValue(edOrderValue->AsFixed()));
}

void TfrmTransElemOrderValue::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  TdlgBaseHB* dialog = Dialog();
  TfrmTransElemPriceBase* price = nullptr;
  IYieldFrame* yield = nullptr;
  TfrmTransElemQtyBase* qty = nullptr;
  TfrmTransElemHidden* hidden = nullptr;
  // The compatibility flags must be set before this point. A frame skipped here stays unlinked, so
  // clearing its flag later would neither block this field nor make FrameChanged react to that
  // frame.
  if (!fCompatibleWithPrice) dialog->FindFrame(price);
  dialog->FindFrame(yield);
  if (!fCompatibleWithQty) {
    dialog->FindFrame(qty);
    dialog->FindFrame(hidden);
  }
  fPriceFrame.Set(price);
  fYieldFrame.Set(yield);
  fQtyFrame.Set(qty);
  fHiddenFrame.Set(hidden);
  sMoneyValuePrompt = OrderValue->text();
  // The pattern has to be saved before the next line empties the label, or the %s would be lost.
  sCurrencyPrompt = Currency->text();
  Currency->clear();
}

void TfrmTransElemOrderValue::FrameChanged(TfrmBaseTransaction* Frame, QObject* Control) {
  TfrmBaseTransElem::FrameChanged(Frame, Control);
  if (fPriceFrame.Is(Frame) || fYieldFrame.Is(Frame) || fQtyFrame.Is(Frame) || fHiddenFrame.Is(Frame))
    UpdateEnabledState(true);
}

bool TfrmTransElemOrderValue::InputAccepted() {
  if (!TfrmBaseTransElem::InputAccepted()) return false;
  // A disabled or hidden field is not demanded. isVisibleTo asks whether the field would show once
  // its window does, so the answer is also right before the window is open.
  if (RequireValue() == rvAny || !edOrderValue->isEnabled() || !edOrderValue->isVisibleTo(window())) return true;
  // A typed 0 passes under rvNotNull and fails under rvNotNullOrZero; an empty field fails under
  // both.
  return HoldsNumber(edOrderValue) && (!edOrderValue->IsZero() || RequireValue() == rvNotNull);
}

bool TfrmTransElemOrderValue::Validate(table::TVyxParams* Params) {
  if (!TfrmBaseTransElem::Validate(Params)) return false;
  TdlgBaseHB* dialog = Dialog();
  if (!isVisibleTo(window()) || dialog->Mode() == dmPacket) return true;
  table::TFixed value;
  // The typed number comes first, then a number found in the prompt. With neither there is nothing
  // to check and validation passes; demanding an entry is the job of InputAccepted.
  if (HoldsNumber(edOrderValue))
    value = edOrderValue->AsFixed();
  else if (!PromptNumber(edOrderValue, value))
    return true;
  // The rule is looked up under fValidationName, by default VALUE, which differs from the
  // ORDERVALUE name the parameter is stored under.
  const bool ok = dialog->ValidateParameter(fValidationName, FixedValue(value), Params);
  if (!ok && controls::CanFocus(edOrderValue)) edOrderValue->setFocus();
  return ok;
}

void TfrmTransElemOrderValue::BoardChanged(table::TVyxRecord* BoardRow) {
  TfrmBaseTransElem::BoardChanged(BoardRow);
  UpdateEnabledState(true);
}

void TfrmTransElemOrderValue::SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) {
  TfrmBaseTransElem::SecurityChanged(SecRow, OrderMethods);
  ShowSecurityPrompts(SecRow, OrderValue, Currency, sMoneyValuePrompt, sCurrencyPrompt, sPercentValuePrompt);
}

void TfrmTransElemOrderValue::edOrderValueChange(QObject* Sender) {
  // Changes that arrive while the frame has no dialog are ignored.
  if (TdlgBaseTransaction* dialog = FindDialog()) dialog->FrameChanged(this, Sender);
}

// ---- TfrmTransElemValueBase ----

TfrmTransElemValueBase::TfrmTransElemValueBase(QWidget* Parent)
    : TfrmBaseTransElem(Parent), fValidationName(QStringLiteral("VALUE")), sPercentValuePrompt(kValuePrompt) {
  setObjectName(QStringLiteral("frmTransElemValueBase"));
  resize(260, 38);
  TotalValue = AddFrameLabel(this, "TotalValue", "Value:", QRect(0, 3, 80, 16));
  edValue = AddFrameNumberEdit(this, "edValue", QRect(84, 0, 124, 22));
  TotalValue->setBuddy(edValue);
  edValue->SetMaxLength(16);
  // The result is shown with two decimals, and the field starts disabled until UpdateEnabledState
  // finds that the value can be turned into a price or a quantity.
  edValue->SetFormat(controls::nefFixed);
  edValue->SetOptions({controls::neoNoSpin});
  edValue->SetPrecision(2);
  edValue->setEnabled(false);
  Currency = AddFrameLabel(this, "Currency", "Currency: %s", QRect(84, 24, 176, 14));
}

TfrmTransElemValueBase::~TfrmTransElemValueBase() = default;

// The frame link and the pointer to its edit must change together, as the calculations read the
// edit directly. Setting the same frame again returns early and causes no recalculation.
void TfrmTransElemValueBase::SetQtyFrame(TfrmTransElemQtyBase* Value) {
  if (fQtyFrame.Get() == Value) return;
  fQtyFrame.Set(Value);
  fQty = Value ? Value->edQty : nullptr;
  QuantityToValue();
}

void TfrmTransElemValueBase::SetHiddenQtyFrame(TfrmTransElemHidden* Value) {
  if (fHiddenQtyFrame.Get() == Value) return;
  fHiddenQtyFrame.Set(Value);
  fHiddenQty = Value ? Value->edHidden : nullptr;
  QuantityToValue();
}

void TfrmTransElemValueBase::SetPriceFrame(TfrmTransElemPriceBase* Value) {
  if (fPriceFrame.Get() == Value) return;
  fPriceFrame.Set(Value);
  fPrice = Value ? Value->edPrice : nullptr;
  QuantityToValue();
}

void TfrmTransElemValueBase::SetExtraQuantity(int64_t Value) {
  if (fExtraQuantity == Value) return;
  fExtraQuantity = Value;
  QuantityToValue();
}

// Catches changes that come without a FrameChanged call. SecurityModified, for example, only drops
// the stored result and leaves the recalculation to this step.
void TfrmTransElemValueBase::InitiateAction() {
  TfrmBaseTransElem::InitiateAction();
  UpdateEnabledState(true);
  // The value the user is typing stays until the edit is left.
  if (!edValue->hasFocus()) QuantityToValue();
}

void TfrmTransElemValueBase::InitializeColors() {
  TfrmBaseTransElem::InitializeColors();
  SetLabelColor(Currency, InfoLabelColor());
}

void TfrmTransElemValueBase::UpdateEnabledState(bool Enabled) {
  TfrmBaseTransElem::UpdateEnabledState(Enabled);
  // When the price is excluded it counts as valid without being read and can't be a target, which
  // leaves quantity as the one field a value can be turned into.
  const bool excludePrice = fCalculationRule == marketdata::vcrExcludePrice;
  // The linked frames' edits go with their frames.
  if (!fPriceFrame) fPrice = nullptr;
  if (!fQtyFrame) fQty = nullptr;
  if (!fHiddenQtyFrame) fHiddenQty = nullptr;
  // The CanFill flags tell which edit may receive a result, the HasValid flags which one can serve
  // as an input. TfrmTransElemValue reads them right after this method to choose its button's
  // task.
  CanFillPrice = !excludePrice && fPrice && fPrice->isEnabled();
  CanFillQty = fQty && fQty->isEnabled();
  HasValidPrice = excludePrice || (fPrice && PriceUsable(false));
  HasValidQty = HoldsNumber(fQty) && fQty->IsPositive();
  // Zero is allowed here but not for HasValidPrice, so a typed price of 0 is neither empty nor
  // valid: it can't be used for a calculation, yet it doesn't count as a gap to fill.
  IsEmptyPrice = CanFillPrice && !PriceUsable(true);
  IsEmptyQty = CanFillQty && !HoldsNumber(fQty);
  // One field must be usable as input while the other is editable. A price of 10 with an editable
  // quantity enables the value; the same price with a locked quantity enables it only if the price
  // is editable and the quantity is positive.
  const bool enabled = FrameEnabled() && Dialog()->CurrentSecRow() &&
                       ((CanFillQty && HasValidPrice) || (CanFillPrice && HasValidQty));
  edValue->setEnabled(enabled);
  TotalValue->setEnabled(enabled);
}

void TfrmTransElemValueBase::InitializeControls() {
  SetIsActionClient(true);
  TfrmBaseTransElem::InitializeControls();
  TdlgBaseHB* dialog = Dialog();
  TfrmTransElemQtyBase* qty = nullptr;
  TfrmTransElemPriceBase* price = nullptr;
  TfrmTransElemHidden* hidden = nullptr;
  TfrmTransElemSettleCode* settleCode = nullptr;
  IOrderValueFrame* orderValue = nullptr;
  TfrmTransElemByCpPrice* byCpPrice = nullptr;
  dialog->FindFrame(qty);
  dialog->FindFrame(price);
  dialog->FindFrame(hidden);
  dialog->FindFrame(settleCode);
  dialog->FindFrame(orderValue);
  dialog->FindFrame(byCpPrice);
  // The links are set directly and not through the setters, each of which would start
  // QuantityToValue while the remaining frames are still unlinked.
  fQtyFrame.Set(qty);
  fQty = qty ? qty->edQty : nullptr;
  fPriceFrame.Set(price);
  fPrice = price ? price->edPrice : nullptr;
  fHiddenQtyFrame.Set(hidden);
  fHiddenQty = hidden ? hidden->edHidden : nullptr;
  fSettleCodeFrame.Set(settleCode);
  fOrderValueFrame.Set(orderValue);
  fByCpPriceFrame.Set(byCpPrice);
  sMoneyValuePrompt = TotalValue->text();
  sCurrencyPrompt = Currency->text();
  Currency->clear();
}

void TfrmTransElemValueBase::FrameChanged(TfrmBaseTransaction* Frame, QObject* Control) {
  TfrmBaseTransElem::FrameChanged(Frame, Control);
  // A price change matters only while the price takes part in the calculation. The order value
  // frame is watched too, because QuantityToValue falls back on its number.
  if ((fPriceFrame.Is(Frame) && fCalculationRule == marketdata::vcrIncludePrice) || fQtyFrame.Is(Frame) ||
      fHiddenQtyFrame.Is(Frame) || fSettleCodeFrame.Is(Frame) || fOrderValueFrame.Is(Frame) ||
      fByCpPriceFrame.Is(Frame))
    QuantityToValue();
}

bool TfrmTransElemValueBase::Validate(table::TVyxParams* Params) {
  if (!TfrmBaseTransElem::Validate(Params)) return false;
  TdlgBaseHB* dialog = Dialog();
  if (!isVisibleTo(window()) || dialog->Mode() == dmPacket) return true;
  // The check must see the value that belongs to the current inputs. A number typed here but not
  // converted is replaced, or cleared when there is nothing to compute from.
  QuantityToValue();
  if (!HoldsNumber(edValue)) return true;
  const bool ok = dialog->ValidateParameter(fValidationName, FixedValue(edValue->AsFixed()), Params);
  if (!ok && controls::CanFocus(edValue)) edValue->setFocus();
  return ok;
}

void TfrmTransElemValueBase::SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) {
  TfrmBaseTransElem::SecurityChanged(SecRow, OrderMethods);
  // Must come before the recalculation: the same row with new figures would compare equal to the
  // stored inputs, and the old value would be shown.
  ForgetValue();
  ShowSecurityPrompts(SecRow, TotalValue, Currency, sMoneyValuePrompt, sCurrencyPrompt, sPercentValuePrompt);
  QuantityToValue();
}

// A change of the security's figures (accrued interest, lot) changes the value
// for the same inputs.
void TfrmTransElemValueBase::SecurityModified() {
  TfrmBaseTransElem::SecurityModified();
  ForgetValue();
}

// Succeeds only when the frame's box is ticked, a security is chosen and the securities table has
// a counter price for it. Price may be used only after a true result.
bool TfrmTransElemValueBase::CounterPrice(table::TFixed& Price) {
  if (!fByCpPriceFrame || !fByCpPriceFrame->PriceBoxChecked()) return false;
  TdlgBaseHB* dialog = Dialog();
  marketdata::TSecuritiesTable* securities = SecuritiesOf(dialog);
  return securities && dialog->CurrentSecRow() && securities->HasCounterPrice(dialog->CurrentSecRow(), Price);
}

// Sources are tried in a fixed order: typed number, prompt, counter price. PriceValue follows the
// same order, and the two must be changed together, or a price accepted here would be read from
// elsewhere there.
bool TfrmTransElemValueBase::PriceUsable(bool AllowZero) {
  table::TFixed price;
  if (fPrice && HoldsNumber(fPrice)) return AllowZero || !fPrice->IsZero();
  // A prompt with no number in it counts as usable even when zero is not allowed; PriceValue then
  // returns zero for it.
  if (fPrice && !fPrice->EmptyText().isEmpty()) return AllowZero || !PromptNumber(fPrice, price) || !price.IsZero();
  return CounterPrice(price);
}

table::TFixed TfrmTransElemValueBase::PriceValue() {
  table::TFixed price = table::TFixed::Zero();
  if (fPrice && HoldsNumber(fPrice)) return fPrice->AsFixed();
  if (fPrice && !fPrice->EmptyText().isEmpty()) return PromptNumber(fPrice, price) ? price : table::TFixed::Zero();
  if (CounterPrice(price)) return price;
  return table::TFixed::Zero();
}

// This quantity is added to the typed one before a value or price is computed and taken off again
// in ValueToQuantity.
int64_t TfrmTransElemValueBase::ExtraQty() const {
  return fExtraQuantity + (HoldsNumber(fHiddenQty) ? fHiddenQty->AsInteger() : 0);
}

QString TfrmTransElemValueBase::SettleCode() {
  // A row chosen in the settle code frame wins over the security's own SETTLECODE. Without either
  // the code is an empty string.
  if (TfrmTransElemSettleCode* frame = fSettleCodeFrame.Get())
    if (frame->lcSettleCode->CurrentRow()) return frame->lcSettleCode->KeyValue().ToString();
  table::TVyxRecord* row = Dialog()->CurrentSecRow();
  table::TVyxColumn* column = row ? row->Table()->Columns()->Find(QStringLiteral("SETTLECODE")) : nullptr;
  return column ? table::AsString(row, column) : QString();
}

IValueArithmetic& TfrmTransElemValueBase::Arithmetic() {
  // An arithmetic supplied from outside takes precedence. Otherwise the market's adapter is
  // created at the first calculation and kept by the frame.
  if (fArithmetic) return *fArithmetic;
  if (!fMarketArithmetic) fMarketArithmetic = std::make_unique<TMarketValueArithmetic>(Dialog());
  return *fMarketArithmetic;
}

// Qty is the typed quantity alone; ExtraQty is added here, so callers must not add it. Whatever
// else comes to influence the result has to become part of TValueInputs, or a stale value would be
// returned after it changes.
double TfrmTransElemValueBase::CalcOrderValue(int64_t Qty, double Price) {
  // The idle step asks for the value over and over: the market is asked only
  // when something it depends on changed.
  const TValueInputs inputs{Dialog()->CurrentSecRow(), Qty + ExtraQty(), Price, SettleCode(), fCalculationRule};
  if (fHasLastValue && inputs == fLastInputs) return fLastValue;
  fLastValue = Arithmetic().QuantityToValue(inputs.SecRow, inputs.Quantity, inputs.Price, inputs.SettleCode,
                                            inputs.Rule);
  fLastInputs = inputs;
  fHasLastValue = true;
  return fLastValue;
}

void TfrmTransElemValueBase::ShowValue(double Value) {
  // Idle steps bring the same value repeatedly, so the edit is left untouched when it already
  // holds it.
  if (HoldsNumber(edValue) && edValue->AsFloat() == Value) return;
  edValue->SetAsFloat(Value);
}

// Returns true only when the value was computed. Otherwise the field shows the number from the
// order value frame, or is emptied if there is none.
bool TfrmTransElemValueBase::QuantityToValue() {
  TdlgBaseHB* dialog = Dialog();
  const bool excludePrice = fCalculationRule == marketdata::vcrExcludePrice;
  if (FrameEnabled() && dialog->CurrentSecRow() && HoldsNumber(fQty) && (excludePrice || PriceUsable(false))) {
    // With the price excluded, 0 is passed in its place and the rule tells the arithmetic to do
    // without it.
    ShowValue(CalcOrderValue(fQty->AsInteger(), excludePrice ? 0 : PriceValue().ToDouble()));
    return true;
  }
  // The link is to an interface, while the number sits in the edit of this concrete class. Another
  // implementation, or no frame, gives null and leads to clearing.
  auto* orderValue = dynamic_cast<TfrmTransElemOrderValue*>(fOrderValueFrame.Get());
  if (orderValue && orderValue->HoldsValidValue())
    edValue->SetAsFixed(orderValue->edOrderValue->AsFixed());
  else if (!edValue->text().isEmpty())
    edValue->Clear();
  return false;
}

void TfrmTransElemValueBase::ValueToPrice() {
  table::TVyxRecord* row = Dialog()->CurrentSecRow();
  if (row == nullptr || !HoldsNumber(edValue) || !HoldsNumber(fQty) || fPrice == nullptr) return;
  // The price is worked out for the whole quantity, extra and hidden parts included, just as
  // CalcOrderValue does in the other direction.
  fPrice->SetAsFloat(Arithmetic().ValueToPrice(row, edValue->AsFloat(), fQty->AsInteger() + ExtraQty(), SettleCode(),
                                               fCalculationRule));
  if (controls::CanFocus(fPrice)) fPrice->setFocus();
  QuantityToValue();
}

void TfrmTransElemValueBase::ValueToQuantity() {
  table::TVyxRecord* row = Dialog()->CurrentSecRow();
  if (row == nullptr || !HoldsNumber(edValue) || fQty == nullptr || fPrice == nullptr) return;
  const int64_t lots =
      Arithmetic().ValueToQuantity(row, edValue->AsFloat(), PriceValue().ToDouble(), SettleCode(), fCalculationRule);
  // The arithmetic returns the total, so the parts held elsewhere are taken off. With 125 lots, an
  // extra quantity of 5 and a hidden one of 20, the edit gets 100.
  fQty->SetAsInteger(lots - ExtraQty());
  if (controls::CanFocus(fQty)) fQty->setFocus();
  // Replaces the typed value with the one the whole lots give. If value were simply price times
  // quantity, 1000 at a price of 300 would give 3 lots and then show 900.
  QuantityToValue();
}

// ---- TfrmTransElemValue ----

TfrmTransElemValue::TfrmTransElemValue(QWidget* Parent) : TfrmTransElemValueBase(Parent) {
  setObjectName(QStringLiteral("frmTransElemValue"));
  resize(290, 38);
  ValueToQty = new forms::TTBXButton(QStringLiteral("-> qty"), this);  // owned by the frame
  ValueToQty->setObjectName(QStringLiteral("ValueToQty"));
  ValueToQty->setGeometry(212, 0, 78, 22);
  ValueToQty->setToolTip(QStringLiteral("Calculate quantity from value"));
  // A click moves the focus to the button, which edValueExit recognises, so the typed value is
  // still there when the click is handled. The Tab key skips the button.
  ValueToQty->setFocusPolicy(Qt::ClickFocus);
  connect(ValueToQty, &QPushButton::clicked, this, [this] { ValueToQtyClick(ValueToQty); });
  // Loss of focus is reported to the edit and not to the frame, so the frame has to watch the
  // edit's events.
  edValue->installEventFilter(this);
}

TfrmTransElemValue::~TfrmTransElemValue() = default;

void TfrmTransElemValue::InitializeColors() {
  TfrmTransElemValueBase::InitializeColors();
  edValue->SetThousands(foundation::HBSettings()->Profile()->ThousandSeparators);
}

// The flag decides what a click does, so caption, hint and flag are changed together here and
// nowhere else in these methods.
void TfrmTransElemValue::SetButtonTask(bool ToPrice) {
  fCalculateValueToPrice = ToPrice;
  const QString section = QStringLiteral("TfrmTransElemValue");
  const foundation::TZarelTranslator& translator = foundation::Translator();
  if (ToPrice) {
    ValueToQty->setText(translator.Translate(section, QStringLiteral("ValueToPrice.Caption"), QStringLiteral("-> price")));
    ValueToQty->setToolTip(
        translator.Translate(section, QStringLiteral("ValueToPrice.Hint"), QStringLiteral("Calculate price from value")));
  } else {
    ValueToQty->setText(translator.Translate(section, QStringLiteral("ValueToQty.Caption"), QStringLiteral("-> qty")));
    ValueToQty->setToolTip(
        translator.Translate(section, QStringLiteral("ValueToQty.Hint"), QStringLiteral("Calculate quantity from value")));
  }
}

void TfrmTransElemValue::UpdateEnabledState(bool Enabled) {
  TfrmTransElemValueBase::UpdateEnabledState(Enabled);
  // A field that is empty, or the only editable one, becomes the target, provided the other is
  // valid. With price 10 and no quantity the button computes quantity; once both are filled and
  // editable neither branch applies and the last task stays. Testing the flag avoids setting the
  // texts again at each idle step.
  if (HasValidPrice && (IsEmptyQty || (CanFillQty && !CanFillPrice)) && fCalculateValueToPrice)
    SetButtonTask(false);
  else if (HasValidQty && (IsEmptyPrice || (CanFillPrice && !CanFillQty)) && !fCalculateValueToPrice)
    SetButtonTask(true);
  ValueToQty->setEnabled(edValue->isEnabled() && HoldsNumber(edValue));
}

void TfrmTransElemValue::ValueToQtyClick(QObject*) {
  if (fCalculateValueToPrice)
    ValueToPrice();
  else
    ValueToQuantity();
}

void TfrmTransElemValue::edValueExit(QObject*) {
  // During the FocusOut event Qt already reports the widget that receives the focus. If that is
  // the button, recalculating now would overwrite the typed value before the click could use it.
  QWidget* active = QApplication::focusWidget();
  if (active == ValueToQty || active == edValue) return;
  QuantityToValue();
}

bool TfrmTransElemValue::eventFilter(QObject* Watched, QEvent* Event) {
  // The event is only observed and then passed on, so the edit still does its own handling of the
  // lost focus.
  if (Watched == edValue && Event->type() == QEvent::FocusOut) edValueExit(edValue);
  return TfrmTransElemValueBase::eventFilter(Watched, Event);
}

// ---- TfrmTransElemRefund ----

TfrmTransElemRefund::TfrmTransElemRefund(QWidget* Parent) : TfrmBaseTransElem(Parent) {
  setObjectName(QStringLiteral("frmTransElemRefund"));
  resize(190, 22);
  Refund = AddFrameLabel(this, "Refund", "Refund rate,%:", QRect(0, 3, 86, 16));
  edRefund = AddFrameNumberEdit(this, "edRefund", QRect(90, 0, 100, 22));
  Refund->setBuddy(edRefund);
  edRefund->SetMaxLength(9);
  edRefund->SetFormat(controls::nefFixed);
  edRefund->SetIncrement(0.01);
  edRefund->SetPrecision(2);
}

TfrmTransElemRefund::~TfrmTransElemRefund() = default;

void TfrmTransElemRefund::InitializeColors() {
  edRefund->SetThousands(foundation::HBSettings()->Profile()->ThousandSeparators);
}

void TfrmTransElemRefund::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  // Runs before the value is read, so a stored "0" is shown as no entry. This removes the key from
  // the caller's parameters, not from a copy.
  BeforeExecute(Params);
  DisplayNumberParam(edRefund, Params ? Params->Get(kRefundRate) : rtl::Variant(), true);
}

void TfrmTransElemRefund::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  // An empty field adds no key, which keeps "no rate given" distinct from a number.
  if (HoldsNumber(edRefund)) Params->Put(kRefundRate, edRefund->AsFloat());
}

void TfrmTransElemRefund::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  // The rate can't be edited when accepting a deal. This is decided once, when the controls are
  // set up.
  SetEnabled(Dialog()->Mode() != dmAccept);
}

void TfrmTransElemRefund::BeforeExecute(table::TVyxParams* Params) {
  // The comparison is made on text, so only a value that reads exactly "0" is removed. Find comes
  // first so that Get is called only for a key that exists.
  if (Params && Params->Find(kRefundRate) && Params->Get(kRefundRate).ToString() == QLatin1String("0"))
    Params->Delete(kRefundRate);
}

}  // namespace transactions
