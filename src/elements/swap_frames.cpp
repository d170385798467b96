/*
 * Shows what a swap does to the positions of both legs and lets the user enter it as a rate as
 * well as a price. The position frame collects security, direction, price and quantities from its
 * dialog, has ComputeSwapPositions work out the figures and fits them into labels. Its optional
 * custom base price also feeds the rate frame, which keeps the rate and price edits in step
 * through a converter found among the data modules. A change of one edit can set off the other, so
 * a counter and two flags mark values set by code. InitializeControls must run first, as it looks
 * up the neighbouring frames.
 */
#include "elements/swap_frames.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>

#include "connection/session/facade.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "elements/frame_helpers.h"
#include "elements/swap_arithmetic.h"
#include "foundation/application/data_modules.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/text/text_utils.h"
#include "marketdata/description/iface.h"
#include "marketdata/reference/accessors.h"
#include "marketdata/render/number_text.h"
#include "rtl/format.h"
#include "rtl/format_settings.h"
#include "rtl/number_format.h"
#include "rtl/scope_guard.h"
#include "table/fixed/decimal_round.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "transactions/engine_texts.h"
#include "transactions/main_window.h"
#include "transactions/price_frames.h"
#include "transactions/quantity_frames.h"
#include "transactions/repeat_dialogs.h"
#include "transactions/settle_code_frame.h"

namespace elements {

namespace {

QString SwapText(const char* Text) { return QString::fromLatin1(Text); }

bool ThousandSeparators() { return foundation::HBSettings()->Profile()->ThousandSeparators; }

controls::TZarelNumberEdit* AddNumberEdit(QWidget* Parent, const char* Name, QRect Bounds) {
  auto* edit = new controls::TZarelNumberEdit(Parent);  // owned by the parent
  edit->setObjectName(SwapText(Name));
  edit->SetFormat(controls::nefFixed);
  edit->setGeometry(Bounds);
  return edit;
}

QGroupBox* AddGroup(QWidget* Parent, const char* Name, const char* Caption, QRect Bounds) {
  auto* group = new QGroupBox(SwapText(Caption), Parent);  // owned by the parent
  group->setObjectName(SwapText(Name));
  group->setGeometry(Bounds);
  return group;
}

double RoundHalfUp(double Value, int Decimals) {
  return double(table::DecimalRoundDouble(Value, Decimals, table::drHalfUp));
}

bool Editable(transactions::TDialogMode Mode) {
  return Mode == transactions::dmEnter || Mode == transactions::dmEdit || Mode == transactions::dmCpEdit ||
         Mode == transactions::dmPacket;
}

}  // namespace

// The first module that implements the interface wins. With none the result is null, and the rate
// frame then clears its rate and hides the currency rate.
ISwapYieldConverter* FindSwapYieldConverter() {
  for (foundation::TDataModule* module : foundation::DataModules())
    if (auto* converter = dynamic_cast<ISwapYieldConverter*>(module)) return converter;
  return nullptr;
}

// ---- TfrmTransElemPositionSWAP ----

TfrmTransElemPositionSWAP::TfrmTransElemPositionSWAP(QWidget* Parent)
    : TfrmBaseTransElem(Parent), fValidationName(SwapText("VALUE")) {
  setObjectName(SwapText("frmTransElemPositionSWAP"));
  resize(360, 118);
  Positions = AddGroup(this, "Positions", "Position changes", QRect(0, 0, 360, 118));
  Origin = AddGroup(Positions, "Origin", " Origin ", QRect(6, 16, 172, 96));
  Effect = AddGroup(Positions, "Effect", " Effect ", QRect(182, 16, 172, 96));
  // Lays out one leg: entries 0 to 2 of both arrays are the captions and 3 to 5 the values beside
  // them, so names and label pointers must be listed in the same order.
  const auto side = [](QGroupBox* Group, const char* Names[6], QLabel** Out[6]) {
    const char* captions[3] = {"Currency:", "Roubles:", "Price:"};
    const char* texts[3] = {"0", "0", "0.0000"};
    for (int i = 0; i < 3; ++i) {
      *Out[i] = AddFrameLabel(Group, Names[i], SwapText(captions[i]), QRect(6, 18 + 22 * i, 60, 16));
      *Out[i + 3] = AddFrameLabel(Group, Names[i + 3], SwapText(texts[i]), QRect(68, 18 + 22 * i, 98, 16));
      (*Out[i + 3])->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
  };
  const char* originNames[6] = {"OriginCurrency",   "OriginRoubles",   "OriginPrice",
                                "laOriginCurrency", "laOriginRoubles", "laOriginPrice"};
  QLabel** originOut[6] = {&OriginCurrency,   &OriginRoubles,   &OriginPrice,
                           &laOriginCurrency, &laOriginRoubles, &laOriginPrice};
  side(Origin, originNames, originOut);
  OriginPrice->resize(40, OriginPrice->height());  // room for the base-price box
  const char* effectNames[6] = {"EffectCurrency",   "EffectRoubles",   "EffectPrice",
                                "laEffectCurrency", "laEffectRoubles", "laEffectPrice"};
  QLabel** effectOut[6] = {&EffectCurrency,   &EffectRoubles,   &EffectPrice,
                           &laEffectCurrency, &laEffectRoubles, &laEffectPrice};
  side(Effect, effectNames, effectOut);
  cbOriginPrice = AddFrameCheckBox(Origin, "cbOriginPrice", QString(), QRect(48, 62, 16, 16));
  cbOriginPrice->hide();
  edOriginPrice = AddNumberEdit(Origin, "edOriginPrice", QRect(68, 60, 98, 20));
  edOriginPrice->hide();
  edOriginPrice->setEnabled(false);
  // The clicked signal comes from the user's action and not from setChecked, so DisplayParams and
  // UpdatePositions can set the box without running the click handler.
  connect(cbOriginPrice, &QCheckBox::clicked, this, [this] { cbOriginPriceClick(); });
  edOriginPrice->OnChangeTracking = [this](controls::TCustomZarelNumberEdit*) { edOriginPriceChange(); };
}

TfrmTransElemPositionSWAP::~TfrmTransElemPositionSWAP() = default;

// A buy/sell dialog is the authority on the direction; the frame's own fDirection counts only
// inside another kind of dialog.
char16_t TfrmTransElemPositionSWAP::Direction() const {
  if (auto* buySell = qobject_cast<transactions::TdlgBaseHBBuySell*>(FindDialog())) return buySell->GetDirection();
  return fDirection;
}

// A changed value recalculates at once through Dialog(), so the frame must already sit in its
// dialog by then.
void TfrmTransElemPositionSWAP::SetDirection(char16_t Value) {
  if (Value == fDirection) return;
  fDirection = Value;
  UpdatePositions(false);
}

// Only the controls are refreshed, and UpdateControls copes with a null dialog, so this can be set
// before the frame is placed in one.
void TfrmTransElemPositionSWAP::SetBasePriceEditable(bool Value) {
  if (Value == fBasePriceEditable) return;
  fBasePriceEditable = Value;
  UpdateControls();
}

// The one test of whether the user's base price replaces the security's. A checked box with an
// empty or invalid edit does not count, and the calculation then falls back to the security's
// price. The rate frame asks it as well.
bool TfrmTransElemPositionSWAP::CustomBasePrice() const {
  return fBasePriceEditable && cbOriginPrice->isChecked() && transactions::HoldsNumber(edOriginPrice);
}

bool TfrmTransElemPositionSWAP::IsAdministrator() const {
  auto* main = transactions::TransactionMainWindow();
  return main && main->IsAdministrator();
}

double TfrmTransElemPositionSWAP::SecurityBasePrice(table::TVyxRecord* SecRow) const {
  const rtl::Variant value = RowValue(SecRow, "BASEPRICE");
  return !IsBlank(value) ? value.ToDouble() : 0;
}

void TfrmTransElemPositionSWAP::InitializeColors() {
  TfrmBaseTransElem::InitializeColors();
  edOriginPrice->SetThousands(ThousandSeparators());
}

void TfrmTransElemPositionSWAP::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  transactions::TdlgBaseHB* dialog = Dialog();
  transactions::ApplyPriceEditDecimals(edOriginPrice, dialog->Market());
  // Each of these three frames may be absent from a dialog; its pointer is therefore tested before
  // each use, and a missing one adds nothing to the figures.
  dialog->FindNearestFrame(parentWidget(), fPrice);
  dialog->FindNearestFrame(parentWidget(), fQty);
  dialog->FindNearestFrame(parentWidget(), fHidden);
  for (QLabel* label : {laOriginCurrency, laOriginRoubles, laOriginPrice, laEffectCurrency, laEffectRoubles,
                        laEffectPrice})
    transactions::detail::SetLabelColor(label, transactions::detail::kNavy);
}

void TfrmTransElemPositionSWAP::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  if (!fBasePriceEditable) return;
  // While the counter is above zero edOriginPriceChange returns at once, so filling the edit here
  // neither recalculates nor notifies the dialog. It is a counter and not a flag because such
  // sections can nest.
  ++fChangeCount;
  rtl::ScopeGuard done([this] { --fChangeCount; });
  const rtl::Variant given = Params ? Params->Get(SwapText("BASEPRICE")) : rtl::Variant();
  table::TVyxRecord* row = Dialog()->CurrentSecRow();
  // Only a price that differs from the security's is a custom one: with a security price of 75.5,
  // a given 76 checks the box and fills the edit, while a given 75.5 goes to the other branch.
  if (!IsBlank(given) && !SameFloat(given.ToDouble(), SecurityBasePrice(row))) {
    cbOriginPrice->setChecked(true);
    edOriginPrice->SetAsFloat(given.ToDouble());
  } else {
    // For an administrator the box starts checked over an empty edit when there is no ACCOUNT
    // parameter and the dialog is not in dmAccept. InputAccepted then holds the input back until a
    // base price is entered.
    cbOriginPrice->setChecked(IsAdministrator() && (Params == nullptr || Params->Find(SwapText("ACCOUNT")) == nullptr) &&
                              Dialog()->Mode() != transactions::dmAccept);
    edOriginPrice->Clear();
  }
}

// The figures depend on the price and quantity edits of other frames, so they are worked out in
// this later step and not in DisplayParams.
void TfrmTransElemPositionSWAP::AfterDisplayParams() {
  TfrmBaseTransElem::AfterDisplayParams();
  UpdatePositions(false);
}

void TfrmTransElemPositionSWAP::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  // The counterpart of the test in DisplayParams: a custom price equal to the security's is not
  // written, so showing the gathered parameters again does not turn it into a custom one.
  if (CustomBasePrice() && !SameFloat(edOriginPrice->AsFloat(), SecurityBasePrice(Dialog()->CurrentSecRow())))
    Params->Put(SwapText("BASEPRICE"), edOriginPrice->AsFloat());
}

void TfrmTransElemPositionSWAP::FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) {
  TfrmBaseTransElem::FrameChanged(Frame, Control);
  // The null test matters because fPrice, fQty and fHidden may be null themselves, and a null
  // Frame would then match a missing neighbour.
  if (Frame != nullptr && (Frame == fPrice || Frame == fQty || Frame == fHidden)) UpdatePositions(false);
}

void TfrmTransElemPositionSWAP::SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) {
  TfrmBaseTransElem::SecurityChanged(SecRow, OrderMethods);
  UpdatePositions(true);
}

void TfrmTransElemPositionSWAP::BuySellChanged(char16_t Direction) {
  TfrmBaseTransElem::BuySellChanged(Direction);
  UpdatePositions(false);
}

// Only administrators are held up by a checked box without a number. For other users the same
// state is accepted, since CustomBasePrice is then false and the security's base price applies.
bool TfrmTransElemPositionSWAP::InputAccepted() {
  if (!TfrmBaseTransElem::InputAccepted()) return false;
  return !(IsAdministrator() && fBasePriceEditable && cbOriginPrice->isChecked() &&
           !transactions::HoldsNumber(edOriginPrice));
}

bool TfrmTransElemPositionSWAP::Validate(table::TVyxParams* Params) {
  if (!TfrmBaseTransElem::Validate(Params)) return false;
  transactions::TdlgBaseHB* dialog = Dialog();
  if (dialog->Mode() == transactions::dmPacket) return true;
  // Checks the second leg's value as left by the last UpdatePositions, so that has to have run
  // after the latest input. The absolute value is used because the sign only tells the direction:
  // a purchase makes this value negative.
  return dialog->ValidateParameter(fValidationName, rtl::Variant(table::FixedAbs(fOrderValue2)), Params);
}

void TfrmTransElemPositionSWAP::FitValue(QLabel* Label, const QString& Value) {
  // Text is measured in OriginCurrency's font for whichever label is passed, so the fit holds as
  // long as the value labels share that font.
  const QFontMetrics metrics(OriginCurrency->font());
  const TFittedText fitted = FitValueText(
      Value, Label->width(), [&metrics](const QString& Text) { return metrics.horizontalAdvance(Text); },
      rtl::FormatSettings());
  Label->setText(fitted.Text);
  Label->setToolTip(fitted.Hint);
}

void TfrmTransElemPositionSWAP::FitCaption(QLabel* Label, const QString& Text) {
  const QFontMetrics metrics(Label->font());
  // Eight pixels are kept back for the colon added after the shortening. The tooltip carries the
  // full text only when something was cut.
  const QString shortened = metrics.elidedText(Text, Qt::ElideRight, Label->width() - 8);
  Label->setText(shortened + u':');
  Label->setToolTip(shortened == Text ? QString() : Text);
}

// Recalculates and redraws both legs from the dialog's current state; the event handlers and
// setters that affect the figures end up here. It first reads the inputs, then computes, then
// fills the origin side, and last copies captions and visibility to the effect side.
// aSecurityChanged also resets the custom base price. The order values are kept in fields for
// Validate.
void TfrmTransElemPositionSWAP::UpdatePositions(bool aSecurityChanged) {
  ++fChangeCount;
  rtl::ScopeGuard done([this] { --fChangeCount; });
  transactions::TdlgBaseHB* dialog = Dialog();
  table::TVyxRecord* row = dialog->CurrentSecRow();
  marketdata::TZarelIface* market = dialog->Market();
  TSwapInputs in;
  in.HasSecurity = row != nullptr;
  if (row != nullptr) {
    if (market && market->Securities()) in.LotSize = market->Securities()->LotSize(row);
    const rtl::Variant face = RowValue(row, "FACEVALUE");
    in.FaceValue = !IsBlank(face) ? face.ToDouble() : 0;
    in.Buy = Direction() == u'B';
    // A custom price belongs to the security it was entered for, so a new security discards it.
    // Administrators get an empty edit, others the new security's own base price. This comes
    // before CustomBasePrice is asked below, or the old security's price would enter the figures.
    if (aSecurityChanged && fBasePriceEditable) {
      if (IsAdministrator())
        edOriginPrice->Clear();
      else
        edOriginPrice->SetAsFloat(SecurityBasePrice(row));
    }
    in.BasePrice = CustomBasePrice() ? edOriginPrice->AsFloat() : SecurityBasePrice(row);
    if (fPrice && transactions::HoldsNumber(fPrice->edPrice)) in.Price = fPrice->edPrice->AsFloat();
    if (fQty && transactions::HoldsNumber(fQty->edQty)) in.Quantity += fQty->edQty->AsInteger();
    if (fHidden && transactions::HoldsNumber(fHidden->edHidden)) in.Quantity += fHidden->edHidden->AsInteger();
  }
  const TSwapPositions p = ComputeSwapPositions(in);
  fOrderValue1 = p.OrderValue1;
  fOrderValue2 = p.OrderValue2;
  const rtl::TFormatSettings& settings = rtl::FormatSettings();
  // Without a security the computed figures are all zero. The rouble values need no text of their
  // own, as their labels are hidden here and, for the effect side, by the mirroring at the end.
  if (row == nullptr) {
    const QString zero = FormatSwapAmount(table::TFixed(0, 0), settings);
    for (QLabel* label : {laOriginPrice, laEffectPrice, laOriginCurrency, laEffectCurrency}) {
      label->setText(zero);
      label->setToolTip(QString());
    }
    for (QLabel* label : {laOriginCurrency, laOriginRoubles, OriginCurrency, OriginRoubles}) label->hide();
    // Unchecking makes UpdateControls hide the edit and bring back the price label with its zero.
    cbOriginPrice->setChecked(false);
  } else {
    // The connection's manager formats prices by board and security; without a manager the frame
    // formats them from the security row.
    const auto price = [&](double Value) {
      connection::TIvraManager* manager = dialog->Manager();
      return manager ? manager->FormatPrice(Value, dialog->CurrentBoard(), dialog->CurrentSec())
                     : FormatPrices(this, row, {Value}, true);
    };
    FitValue(laOriginPrice, price(p.OriginPrice));
    FitValue(laEffectPrice, price(p.EffectPrice));
    FitValue(laOriginCurrency, FormatSwapAmount(p.Amount, settings));
    // The second leg reverses the currency movement of the first. For the purchase of 5 lots of
    // 1000 the origin side shows -5000 and the effect side 5000, each with two decimals, while the
    // rouble values already carry opposite signs from the calculation.
    FitValue(laEffectCurrency, FormatSwapAmount(-p.Amount, settings));
    FitValue(laOriginRoubles, FormatSwapAmount(p.OrderValue1, settings));
    FitValue(laEffectRoubles, FormatSwapAmount(p.OrderValue2, settings));
    for (QLabel* label : {laOriginCurrency, laOriginRoubles}) label->show();
    FitCaption(OriginCurrency, RowText(row, SwapText("FACEUNIT.TEXT")));
    FitCaption(OriginRoubles, RowText(row, SwapText("CURRENCYID.TEXT")));
    OriginCurrency->show();
    OriginRoubles->show();
    edOriginPrice->SetPrecision(row->Decimals());
    // A security with a blank MINSTEP leaves the increment of the edit as it was.
    const rtl::Variant step = RowValue(row, "MINSTEP");
    if (!IsBlank(step)) edOriginPrice->SetIncrement(step.ToDouble());
    // The edit was cleared above, so for an administrator each change of security leads to a
    // checked box without a number, which blocks acceptance until a base price is entered.
    if (aSecurityChanged && fBasePriceEditable && IsAdministrator()) cbOriginPrice->setChecked(true);
  }
  UpdateControls();
  // The effect side follows the origin side, so this must come after both branches have settled
  // the origin labels. isHidden is asked because isVisible is also false while the window itself
  // is not yet shown, which would hide the effect labels for good on a first pass.
  laEffectCurrency->setVisible(!laOriginCurrency->isHidden());
  laEffectRoubles->setVisible(!laOriginRoubles->isHidden());
  for (auto [effect, origin] : {std::pair{EffectCurrency, OriginCurrency}, std::pair{EffectRoubles, OriginRoubles}}) {
    effect->setText(origin->text());
    effect->setToolTip(origin->toolTip());
    effect->setVisible(!origin->isHidden());
  }
}

// Derives the state of three controls in a chain: the box from mode and security, the edit from
// the box, and the label as the opposite of the edit, since edit and label share one place. Keep
// that order, as each step reads the one before. Outside the editable modes, a checked box and its
// edit stay visible but disabled, so a custom base price can still be read.
void TfrmTransElemPositionSWAP::UpdateControls() {
  transactions::TdlgBaseHB* dialog = qobject_cast<transactions::TdlgBaseHB*>(FindDialog());
  const bool editable = dialog && Editable(dialog->Mode());
  const bool hasSecurity = dialog && dialog->CurrentSecRow() != nullptr;
  cbOriginPrice->setVisible(fBasePriceEditable && (editable || cbOriginPrice->isChecked()));
  cbOriginPrice->setEnabled(fBasePriceEditable && editable && hasSecurity);
  edOriginPrice->setVisible(!cbOriginPrice->isHidden() && cbOriginPrice->isChecked());
  edOriginPrice->setEnabled(cbOriginPrice->isEnabled());
  laOriginPrice->setVisible(edOriginPrice->isHidden());
}

void TfrmTransElemPositionSWAP::cbOriginPriceClick() {
  // The edit has to be visible and enabled before the focus test below, so the controls are
  // brought up to date first and not only by the closing UpdatePositions.
  UpdateControls();
  if (!cbOriginPrice->isChecked()) {
    edOriginPrice->Clear();
  } else {
    if (IsAdministrator())
      edOriginPrice->Clear();
    else
      edOriginPrice->setText(foundation::StripNonNumeric(laOriginPrice->text()));
    if (fChangeCount == 0 && edOriginPrice->isEnabled() && !edOriginPrice->isHidden()) edOriginPrice->setFocus();
  }
  UpdatePositions(false);
}

void TfrmTransElemPositionSWAP::edOriginPriceChange() {
  if (fChangeCount > 0) return;
  // The figures are renewed before the dialog is told, so frames that react to the notice find
  // them current. The rate frame is one of them and converts again with the new base price.
  UpdatePositions(false);
  Dialog()->FrameChanged(this, edOriginPrice);
}

// ---- TfrmTransElemSwapYield ----

TfrmTransElemSwapYield::TfrmTransElemSwapYield(QWidget* Parent) : TfrmBaseTransElem(Parent) {
  setObjectName(SwapText("frmTransElemSwapYield"));
  resize(300, 60);
  Yield = AddFrameLabel(this, "Yield", SwapText("Rate, %:"), QRect(0, 3, 80, 16));
  edYield = AddNumberEdit(this, "edYield", QRect(84, 0, 106, 22));
  edYield->SetOptions({controls::neoNegativeAllowed});
  edYield->SetPrecision(4);
  edYield->SetIncrement(0.0001);
  Yield->setBuddy(edYield);
  Min = AddFrameLabel(this, "Min", SwapText("Min:"), QRect(84, 24, 26, 14));
  lbLower = AddFrameLabel(this, "lbLower", SwapText("lbLower"), QRect(110, 24, 72, 14));
  lbLower->setToolTip(SwapText("Lower rate limit.\nClick to fill \"Rate\" field with this value."));
  Max = AddFrameLabel(this, "Max", SwapText("Max:"), QRect(184, 24, 28, 14));
  // This text, the two limit tooltips and the "Rate (%s):" caption are more than placeholders:
  // InitializeControls saves them as templates for later display.
  lbUpper = AddFrameLabel(this, "lbUpper", SwapText("not defined"), QRect(212, 24, 72, 14));
  lbUpper->setToolTip(SwapText("Upper rate limit.\nClick to fill \"Rate\" field with this value."));
  CurrRate = AddFrameLabel(this, "CurrRate", SwapText("Rate (%s):"), QRect(0, 42, 80, 14));
  lbCurrRate = AddFrameLabel(this, "lbCurrRate", QString(), QRect(84, 42, 106, 14));
  AutoSizeSaver = AddFrameLabel(this, "AutoSizeSaver", QString(), QRect(0, 58, 1, 1));
  for (QLabel* label : {Max, Min, lbLower, lbUpper, CurrRate, lbCurrRate}) label->hide();
  // Plain labels send no click signal, so the limits get their click and hover behaviour through
  // eventFilter.
  for (QLabel* label : {lbLower, lbUpper}) label->installEventFilter(this);
  edYield->installEventFilter(this);
  edYield->OnChangeTracking = [this](controls::TCustomZarelNumberEdit*) { edYieldChange(); };
}

TfrmTransElemSwapYield::~TfrmTransElemSwapYield() = default;

void TfrmTransElemSwapYield::InitializeColors() {
  TfrmBaseTransElem::InitializeColors();
  for (QLabel* label : {Min, Max, CurrRate, lbCurrRate})
    transactions::detail::SetLabelColor(label, transactions::InfoLabelColor());
  edYield->SetThousands(ThousandSeparators());
}

// The argument is ignored; the frame's own FrameEnabled() decides.
void TfrmTransElemSwapYield::UpdateEnabledState(bool) { SetEnabled(FrameEnabled()); }

void TfrmTransElemSwapYield::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  transactions::TdlgBaseHB* dialog = Dialog();
  transactions::ApplyPriceEditDecimals(edYield, dialog->Market());
  dialog->FindNearestFrame(parentWidget(), fPriceFrame);
  dialog->FindNearestFrame(parentWidget(), fBasePriceFrame);
  dialog->FindFrame(fSettleCodeFrame);
  fConverter = FindSwapYieldConverter();
  // The texts must be saved before DisplayLimit or UpdateCurrencyRate first runs, since both write
  // to these labels and would otherwise leave a finished value in place of the template.
  sNotDefined = lbUpper->text();
  sSavedLowerHint = lbLower->toolTip();
  sSavedUpperHint = lbUpper->toolTip();
  sSavedCurrRate = CurrRate->text();
}

// Hands over a custom base price only. Null stands for none, and the converter receives the
// security row beside it.
rtl::Variant TfrmTransElemSwapYield::BasePrice() const {
  if (fBasePriceFrame && fBasePriceFrame->CustomBasePrice()) return fBasePriceFrame->edOriginPrice->AsFloat();
  return rtl::Variant::Null();
}

rtl::Variant TfrmTransElemSwapYield::SettleDate() const {
  table::TVyxRecord* code = fSettleCodeFrame ? fSettleCodeFrame->lcSettleCode->CurrentRow() : nullptr;
  return code ? RowValue(code, "SETTLEDATE") : rtl::Variant::Null();
}

void TfrmTransElemSwapYield::FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) {
  TfrmBaseTransElem::FrameChanged(Frame, Control);
  // The neighbours may be null, so a null Frame could match one of them, and the comparison would
  // then read a control through a null pointer.
  if (Frame == nullptr) return;
  const bool inputsOfConversion =
      (Frame == fSettleCodeFrame && Control == fSettleCodeFrame->lcSettleCode) ||
      (Frame == fBasePriceFrame && Control == fBasePriceFrame->edOriginPrice);
  if (inputsOfConversion || (Frame == fPriceFrame && Control == fPriceFrame->edPrice)) UpdateYield();
  // Limits are stored as prices, so the rates shown for them go stale when the settlement code or
  // base price changes, but not when the entered price does. Hidden limits are left hidden,
  // because DisplayLimit would show the Min and Max captions.
  if (inputsOfConversion) {
    if (!lbLower->isHidden()) DisplayLimit(false, fPriceLimits[0]);
    if (!lbUpper->isHidden()) DisplayLimit(true, fPriceLimits[1]);
  }
}

void TfrmTransElemSwapYield::SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) {
  TfrmBaseTransElem::SecurityChanged(SecRow, OrderMethods);
  UpdateYield();
  UpdateCurrencyRate(SecRow);
}

// Converts the entered price into the rate. It does nothing while UpdatePrice is writing the
// price: the answer would otherwise overwrite the rate the user is still typing with its rounded
// round trip. Its own flag in turn stops edYieldChange from sending the new rate back to the
// price.
void TfrmTransElemSwapYield::UpdateYield() {
  if (fPriceChanging) return;
  fYieldChanging = true;
  rtl::ScopeGuard done([this] { fYieldChanging = false; });
  table::TVyxRecord* row = Dialog()->CurrentSecRow();
  rtl::Variant rate = rtl::Variant::Null();
  if (fConverter && row && fPriceFrame && transactions::HoldsNumber(fPriceFrame->edPrice))
    rate = fConverter->PriceToYield(fPriceFrame->edPrice->AsFloat(), BasePrice(), SettleDate(), row);
  // A blank result, from a missing converter, security or price or from the conversion itself,
  // empties the edit, so no rate of an earlier price is left standing.
  if (!!IsBlank(rate))
    edYield->Clear();
  else
    edYield->SetAsFloat(RoundHalfUp(rate.ToDouble(), edYield->Precision()));
}

// The mirror of UpdateYield, run when the user types a rate. A disabled price edit is left alone,
// and an empty or unconvertible rate clears the price.
void TfrmTransElemSwapYield::UpdatePrice() {
  if (fPriceFrame == nullptr || !fPriceFrame->edPrice->isEnabled()) return;
  fPriceChanging = true;
  rtl::ScopeGuard done([this] { fPriceChanging = false; });
  table::TVyxRecord* row = Dialog()->CurrentSecRow();
  rtl::Variant price = rtl::Variant::Null();
  if (fConverter && row && transactions::HoldsNumber(edYield))
    price = fConverter->YieldToPrice(edYield->AsFloat(), BasePrice(), SettleDate(), row);
  if (!!IsBlank(price))
    fPriceFrame->edPrice->Clear();
  else
    fPriceFrame->edPrice->SetAsFloat(RoundHalfUp(price.ToDouble(), fPriceFrame->edPrice->Precision()));
}

void TfrmTransElemSwapYield::edYieldChange() {
  if (fYieldChanging) return;
  Dialog()->FrameChanged(this, edYield);
  UpdatePrice();
}

// On leaving the edit the rate is worked out again from the price, which was rounded to its own
// precision. The user thus sees the rate that the price really stands for, which may differ
// slightly from the one typed.
void TfrmTransElemSwapYield::edYieldExit() { UpdateYield(); }

void TfrmTransElemSwapYield::ShowLimits(bool aVisible) {
  for (QLabel* label : {lbLower, lbUpper, Min, Max}) label->setVisible(aVisible);
}

void TfrmTransElemSwapYield::DisplayLimit(bool aUpper, const rtl::Variant& PriceLimit) {
  // The price is kept, not the rate, for the later refresh in FrameChanged and for the click.
  // aUpper serves as the index: 0 is the lower limit, 1 the upper. FrameChanged passes the stored
  // element itself, so PriceLimit may refer to the very value assigned here.
  fPriceLimits[aUpper] = PriceLimit;
  QLabel* label = LimitLabel(aUpper);
  table::TVyxRecord* row = Dialog()->CurrentSecRow();
  rtl::Variant rate = rtl::Variant::Null();
  if (fConverter && !IsBlank(PriceLimit)) rate = fConverter->PriceToYield(PriceLimit, BasePrice(), SettleDate(), row);
  const int decimals = edYield->Precision();
  const QString text =
      !IsBlank(rate) ? marketdata::FormatDecimals(decimals, RoundHalfUp(rate.ToDouble(), decimals)) : QString();
  fLimitClickable[aUpper] = ShowLimitLabel(label, !IsBlank(rate), text, transactions::detail::kNavy, sNotDefined,
                                           aUpper ? sSavedUpperHint : sSavedLowerHint);
  Min->show();
  Max->show();
}

void TfrmTransElemSwapYield::UpdateCurrencyRate(table::TVyxRecord* SecRow) {
  // Both labels depend on the converter and the security, and are hidden when either is missing.
  // With a face unit of USD the saved caption becomes "Rate (USD):".
  const bool shown = fConverter != nullptr && SecRow != nullptr;
  if (shown) {
    CurrRate->setText(rtl::Format(sSavedCurrRate, RowText(SecRow, SwapText("FACEUNIT"))));
    lbCurrRate->setText(rtl::FormatFloat(SwapText("0.#########%"), fConverter->CurrencyRate(SecRow)));
  }
  CurrRate->setVisible(shown);
  lbCurrRate->setVisible(shown);
}

// Serves both limit labels, told apart by Sender. It fills in the stored limit price and not the
// displayed rate, as converting a rounded rate back could miss the limit; the rate then follows
// from the price change.
void TfrmTransElemSwapYield::lbLowerClick(QObject* Sender) {
  if (!edYield->isEnabled() || fPriceFrame == nullptr || !fPriceFrame->edPrice->isEnabled()) return;
  const rtl::Variant& limit = fPriceLimits[Sender == lbUpper];
  if (!IsBlank(limit)) fPriceFrame->edPrice->SetAsFloat(limit.ToDouble());
}

bool TfrmTransElemSwapYield::eventFilter(QObject* Watched, QEvent* Event) {
  // Events are only observed here: each one still goes on to the base class, so the edit handles
  // its loss of focus as usual.
  if (Watched == edYield && Event->type() == QEvent::FocusOut) edYieldExit();
  if ((Watched == lbLower || Watched == lbUpper) && fLimitClickable[Watched == lbUpper]) {
    auto* label = static_cast<QLabel*>(Watched);
    switch (Event->type()) {
      case QEvent::MouseButtonRelease: lbLowerClick(Watched); break;
      // The underline marks a limit as clickable and appears only while the rate edit is enabled.
      // Leaving removes it in any case, even if the edit was disabled in between.
      case QEvent::Enter: SetUnderline(label, edYield->isEnabled()); break;
      case QEvent::Leave: SetUnderline(label, false); break;
      default: break;
    }
  }
  return TfrmBaseTransElem::eventFilter(Watched, Event);
}

}  // namespace elements
