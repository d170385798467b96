/*
 * Lets an order show only a percentage of its lots, and keeps the labels, parameters and limits
 * for that percentage in step. A tick, an edited percentage, a new security or a change in the
 * quantity frame leads to UpdateParts, which splits the total lots and, where the dialog can build
 * an order, values both parts. InitializeControls has to come first: it learns whether the
 * transaction has the VISIBILITYFACTOR field and finds the quantity frame that supplies the total.
 * GatherParams writes the percentage out, and the validator checks that same parameter.
 */
#include "edition/repo_iceberg.h"

#include <QCheckBox>
#include <QLabel>
#include <QPalette>
#include <cmath>

#include "controls/edit/number_edit.h"
#include "edition/edition_startup.h"
#include "edition/market_helpers.h"
#include "edition/order_frames.h"
#include "edition/positions_module.h"
#include "forms/task_dialog.h"
#include "elements/frame_helpers.h"
#include "foundation/text/message_catalogue.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/security_math.h"
#include "marketdata/library/facade_calls.h"
#include "risk/trading/order_calculator.h"
#include "rtl/format.h"
#include "rtl/number_format.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "transactions/quantity_frames.h"
#include "transactions/validation_manager.h"

namespace edition {

namespace {

// The frame reads and writes the factor under this name and the validator looks it up by it, so
// the two must stay the same.
const QString kVisibilityFactor = QStringLiteral("VISIBILITYFACTOR");
// Order methods: orders of either kind, icebergs, CCP REPO orders.
constexpr uint32_t kOrders = 0x3, kIcebergOrders = 0x20000, kCcpRepoOrders = 0x100000;

QString Lots(int64_t Lots) { return rtl::FormatFloat(QStringLiteral("#,##0"), (long double)Lots); }
QString Money(double Value) { return rtl::FormatFloat(QStringLiteral("#,##0.00"), (long double)Value); }

QLabel* NewLabel(QWidget* Parent, const char* Name, const QString& Text, int X, int Y, int W) {
  return elements::AddFrameLabel(Parent, Name, Text, QRect(X, Y, W, 17));
}

// The digits and signs of a prompt such as "1,234": its number of lots.
bool LotsInPrompt(const QString& Prompt, int64_t& Lots) {
  // Thousands separators drop out, so "1,234" gives 1234. A prompt without digits leaves an empty
  // string, which fails to convert and tells the caller there is no total.
  QString digits;
  for (QChar c : Prompt)
    if (c.isDigit() || c == u'-' || c == u'+') digits += c;
  bool ok = false;
  Lots = digits.toLongLong(&ok);
  return ok;
}

// The currency of a security as its lookup shows it.
QString CurrencyText(table::TVyxRecord* SecRow) {
  const QString text = table::AsString(SecRow, "CURRENCYID.TEXT");
  return text.isEmpty() ? table::AsString(SecRow, "CURRENCYID") : text;
}

}  // namespace

// ---- TfrmTransElemRepoIceberg ----

TfrmTransElemRepoIceberg::TfrmTransElemRepoIceberg(QWidget* Parent) : TfrmBaseTransElem(Parent) {
  setObjectName(QStringLiteral("frmIceberg"));
  resize(480, 44);
  Iceberg = new QCheckBox(QStringLiteral("Iceberg-order"), this);  // owned by the frame
  Iceberg->setObjectName(QStringLiteral("Iceberg"));
  Iceberg->setGeometry(0, 2, 112, 17);
  VisiblePart = NewLabel(this, "VisiblePart", QStringLiteral("Visible part, %:"), 114, 3, 92);
  edVisibilityFactor = new controls::TZarelNumberEdit(this);  // owned by the frame
  edVisibilityFactor->setObjectName(QStringLiteral("edVisibilityFactor"));
  edVisibilityFactor->SetFormat(controls::nefFixed);
  edVisibilityFactor->SetPrecision(2);
  edVisibilityFactor->SetIncrement(0.01);
  edVisibilityFactor->setMaxLength(5);
  edVisibilityFactor->setGeometry(208, 0, 64, 21);
  VisibleQty = NewLabel(this, "VisibleQty", QStringLiteral("Lots:"), 280, 3, 76);
  VisibleValue = NewLabel(this, "VisibleValue", QStringLiteral("Value:"), 358, 3, 122);
  HiddenPart = NewLabel(this, "HiddenPart", QStringLiteral("Hidden part:"), 114, 25, 92);
  HiddenQty = NewLabel(this, "HiddenQty", QStringLiteral("Lots:"), 280, 25, 76);
  HiddenValue = NewLabel(this, "HiddenValue", QStringLiteral("Value:"), 358, 25, 122);
  SetRequireValue(transactions::rvNotNull);
  // The designed texts are kept as prefixes: UpdateParts appends numbers to them and
  // ShowBarePrompts restores them, so repeated updates never pile one number on another.
  sVisibleQtyPrompt = VisibleQty->text();
  sVisibleValuePrompt = VisibleValue->text();
  sHiddenQtyPrompt = HiddenQty->text();
  sHiddenValuePrompt = HiddenValue->text();
  // The clicked signal comes from the user and not from setChecked, so SetIceberg can set the box
  // without running IcebergClick again.
  connect(Iceberg, &QCheckBox::clicked, this, [this] { IcebergClick(); });
  edVisibilityFactor->OnChange = [this](controls::TCustomZarelNumberEdit*) { edVisibilityFactorChange(); };
  // The factor is clamped only when editing ends, so a half-typed number is not changed under the
  // user's hands.
  connect(edVisibilityFactor, &QLineEdit::editingFinished, this, [this] { edVisibilityFactorExit(); });
}

TfrmTransElemRepoIceberg::~TfrmTransElemRepoIceberg() = default;

void TfrmTransElemRepoIceberg::InitializeColors() {
  for (QLabel* label : {VisibleQty, VisibleValue, HiddenQty, HiddenValue}) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(transactions::InfoLabelColor()));
    label->setPalette(palette);
  }
}

void TfrmTransElemRepoIceberg::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  auto* dialog = qobject_cast<transactions::TdlgBaseHB*>(FindDialog());
  // In a dialog of another kind the cast gives null, the field counts as absent and the frame
  // hides itself.
  fHasField = dialog && dialog->HasTransactionField(kVisibilityFactor);
  // A federal-treasury firm places no icebergs.
  if (fHasField && !IsRosKazna()) {
    SetIceberg(false, 0);
  } else {
    HideAndAdjustRest();
  }
  // The first quantity frame found is kept. It is held by a guarded pointer, which turns null if
  // that frame is destroyed.
  if (dialog)
    for (auto* frame : dialog->findChildren<transactions::TfrmTransElemQtyBase*>())
      if (!fQtyFrame) fQtyFrame = frame;
  InitializeColors();
  ShowBarePrompts();
}

// Methods of 0, which is also the result without a suitable dialog, do not forbid an iceberg.
// Otherwise both bits are required: 0x20000 alone is refused, 0x120000 is accepted.
bool TfrmTransElemRepoIceberg::IcebergAllowed() const {
  auto* dialog = qobject_cast<transactions::TdlgBaseHB*>(FindDialog());
  const uint32_t methods = dialog ? dialog->CurrentOrderMethods() : 0;
  return FrameEnabled() && (methods == 0 || ((methods & kIcebergOrders) && (methods & kCcpRepoOrders)));
}

// The argument is not used, because IcebergAllowed asks FrameEnabled itself. Accept and amend
// modes disable the box but leave its tick, so an iceberg shown there still reads as one.
void TfrmTransElemRepoIceberg::UpdateEnabledState(bool Enabled) {
  (void)Enabled;
  transactions::TdlgBaseTransaction* dialog = FindDialog();
  const bool allowed = IcebergAllowed();
  const transactions::TDialogMode mode = dialog ? dialog->Mode() : transactions::dmEnter;
  const bool enabled = allowed && mode != transactions::dmAccept && mode != transactions::dmAmend;
  Iceberg->setEnabled(enabled);
  const bool parts = enabled && Iceberg->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{edVisibilityFactor, VisiblePart, HiddenPart, VisibleQty,
                                                     VisibleValue, HiddenQty, HiddenValue})
    w->setEnabled(parts);
  // The tick is cleared only once the dialog has finished initializing; until then a factor
  // already displayed is kept even if the board does not allow it.
  if (!allowed && !(dialog && dialog->Initializing()) && Iceberg->isChecked()) SetIceberg(false, 0);
}

// Sets the box and brings the other controls in line with it. A DefaultFactor of 0 leaves the
// edit's text alone, which suits DisplayParams because it fills in its own factor afterwards. The
// part controls stay disabled under a ticked box that is itself disabled.
void TfrmTransElemRepoIceberg::SetIceberg(bool Ticked, double DefaultFactor) {
  Iceberg->setChecked(Ticked);
  for (QWidget* w : std::initializer_list<QWidget*>{edVisibilityFactor, VisiblePart, HiddenPart, VisibleQty,
                                                     VisibleValue, HiddenQty, HiddenValue})
    w->setEnabled(Ticked && Iceberg->isEnabled());
  if (!Ticked)
    edVisibilityFactor->clear();
  else if (DefaultFactor > 0)
    edVisibilityFactor->SetAsFloat(DefaultFactor);
}

void TfrmTransElemRepoIceberg::IcebergClick() {
  // The box has already changed when the click arrives, so isChecked gives the new state.
  SetIceberg(Iceberg->isChecked(), kDefaultVisibilityFactor);
  UpdateParts();
  if (transactions::TdlgBaseTransaction* dialog = FindDialog()) dialog->FrameChanged(this, Iceberg);
}

void TfrmTransElemRepoIceberg::edVisibilityFactorChange() {
  UpdateParts();
  if (transactions::TdlgBaseTransaction* dialog = FindDialog()) dialog->FrameChanged(this, edVisibilityFactor);
}

// Empty or invalid text is left for InputAccepted to refuse. The range here is wider than the
// validator's: 150 becomes 100, but 10 stays as typed and is refused only by the validator.
void TfrmTransElemRepoIceberg::edVisibilityFactorExit() {
  if (!edVisibilityFactor->Valid() || edVisibilityFactor->text().trimmed().isEmpty()) return;
  const double factor = edVisibilityFactor->AsFloat();
  if (factor < 0)
    edVisibilityFactor->SetAsFloat(0);
  else if (factor > 100)
    edVisibilityFactor->SetAsFloat(100);
}

bool TfrmTransElemRepoIceberg::IsIcebergOrder() const { return Iceberg->isChecked(); }

// The presence of a factor alone makes the order an iceberg; there is no separate flag. A stored 0
// still ticks the box, while a null or empty value clears it.
void TfrmTransElemRepoIceberg::DisplayParams(table::TVyxParams* Params) {
  table::TVyxParam* factor = Params ? Params->Find(kVisibilityFactor) : nullptr;
  if (factor && !factor->Value().IsEmpty() && !factor->Value().IsNull()) {
    SetIceberg(true, 0);
    edVisibilityFactor->SetAsFloat(factor->Value().ToDouble());
  } else {
    SetIceberg(false, 0);
  }
}

// A plain order puts no factor at all, and the validator lets a set without one pass.
void TfrmTransElemRepoIceberg::GatherParams(table::TVyxParams* Params) {
  if (fHasField && IsIcebergOrder() && edVisibilityFactor->Valid() && !edVisibilityFactor->text().trimmed().isEmpty())
    Params->Put(kVisibilityFactor, rtl::Variant(edVisibilityFactor->AsFloat()));
}

bool TfrmTransElemRepoIceberg::InputAccepted() {
  return !IsIcebergOrder() || (edVisibilityFactor->Valid() && !edVisibilityFactor->text().trimmed().isEmpty());
}

void TfrmTransElemRepoIceberg::FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) {
  TfrmBaseTransElem::FrameChanged(Frame, Control);
  // The test on Frame matters when the quantity frame is gone: a null sender would otherwise equal
  // the null pointer.
  if (Frame && Frame == fQtyFrame.data()) UpdateParts();
}

void TfrmTransElemRepoIceberg::BoardChanged(table::TVyxRecord* BoardRow) {
  TfrmBaseTransElem::BoardChanged(BoardRow);
  // What is allowed depends on the board's order methods, so the enabled state is worked out again
  // for each new board.
  UpdateEnabledState(isEnabled());
}

void TfrmTransElemRepoIceberg::SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) {
  TfrmBaseTransElem::SecurityChanged(SecRow, OrderMethods);
  UpdateParts();
}

TfrmTransElemRepoIceberg::TParts TfrmTransElemRepoIceberg::SplitLots(int64_t Total, double Factor) {
  TParts parts;
  // The factor has two decimals: work in hundredths of a percent so that
  // 50 % of 7 lots is 3.5 and rounds up to 4 whatever the binary fraction.
  const int64_t hundredths = std::llround(Factor * 100);
  // Adding 9999 before the integer division rounds any remainder up: 20 % of 11 lots is 11 * 2000
  // = 22000, then 31999 / 10000 = 3 visible and 8 hidden. A single lot at 20 % is wholly visible.
  parts.Visible = (Total * hundredths + 9999) / 10000;
  // A negative product needs no such addition, since integer division already cuts towards zero:
  // -35000 gives -3, where adding 9999 first would give -2.
  if (Total * hundredths <= 0) parts.Visible = (Total * hundredths) / 10000;
  parts.Hidden = Total - parts.Visible;
  return parts;
}

bool TfrmTransElemRepoIceberg::TotalLots(int64_t& Total) const {
  transactions::TfrmTransElemQtyBase* qty = fQtyFrame.data();
  if (!qty) return false;
  // A typed quantity wins. With the edit empty or invalid, the number in its prompt text stands
  // in, and the result is false if that holds none.
  if (qty->edQty->Valid() && !qty->edQty->text().trimmed().isEmpty()) {
    Total = qty->edQty->AsInteger();
    return true;
  }
  return LotsInPrompt(qty->edQty->EmptyText(), Total);
}

void TfrmTransElemRepoIceberg::ShowBarePrompts() {
  VisibleQty->setText(sVisibleQtyPrompt);
  VisibleValue->setText(sVisibleValuePrompt);
  HiddenQty->setText(sHiddenQtyPrompt);
  HiddenValue->setText(sHiddenValuePrompt);
}

// Every missing input, from the tick to the total, leads back to the bare prompts, so no numbers
// of an earlier state stay on show.
void TfrmTransElemRepoIceberg::UpdateParts() {
  auto* dialog = qobject_cast<transactions::TdlgBaseHB*>(FindDialog());
  table::TVyxRecord* sec = dialog ? dialog->CurrentSecRow() : nullptr;
  int64_t total = 0;
  if (!IsIcebergOrder() || !edVisibilityFactor->Valid() || edVisibilityFactor->text().trimmed().isEmpty() || !sec ||
      !TotalLots(total)) {
    ShowBarePrompts();
    return;
  }
  const TParts parts = SplitLots(total, edVisibilityFactor->AsFloat());
  VisibleQty->setText(QStringLiteral("%1 %2").arg(sVisibleQtyPrompt, Lots(parts.Visible)));
  HiddenQty->setText(QStringLiteral("%1 %2").arg(sHiddenQtyPrompt, Lots(parts.Hidden)));
  // The values are cleared before the valuation, because the returns below would otherwise leave
  // old values beside the new lots.
  VisibleValue->setText(sVisibleValuePrompt);
  HiddenValue->setText(sHiddenValuePrompt);
  // The dialog itself may be the order calculator; one that is not shows lots without values.
  auto* calculator = dynamic_cast<risk::IRMOrderCalculator*>(dialog);
  TmdlPositions* positions = TmdlPositions::Instance();
  if (!calculator || !positions) return;
  std::unique_ptr<risk::TRMOrder> order = calculator->CreateOrder(OrderFlag(risk::rmMaxValue));
  // Both settle dates must be known before the order is valued.
  if (!order || order->SettleDate1() == 0 || order->SettleDate2() == 0) return;
  double amount = 0, visible = 0, whole = 0, second = 0;
  try {
    order->Qty = parts.Visible;
    order->Value = 0;
    positions->GetAmountAndValue(order.get(), amount, visible, second);
    // The same order object is valued a second time for all the lots, so its quantity and value
    // are set afresh.
    order->Qty = total;
    order->Value = 0;
    positions->GetAmountAndValue(order.get(), amount, whole, second);
  } catch (const rtl::Exception&) {
    // Data still missing: the lots stand alone until the next update.
    return;
  }
  const QString currency = CurrencyText(sec);
  VisibleValue->setText(QStringLiteral("%1 %2 %3").arg(sVisibleValuePrompt, Money(visible), currency));
  // The hidden value is the difference of the two valuations, so the shown parts add up to the
  // value of the whole order.
  HiddenValue->setText(QStringLiteral("%1 %2 %3").arg(sHiddenValuePrompt, Money(whole - visible), currency));
}

void TfrmTransElemRepoIceberg::UpdateOrderQuantity(table::TVyxParams* Params, bool ForEditing) {
  if (!Params) return;
  marketdata::IIvraFacade* facade = marketdata::IvraFacade();
  marketdata::TZarelIface* market = facade ? facade->Market() : nullptr;
  marketdata::TSecurityArithmetic* arithmetic = market ? market->SecurityArithmetic() : nullptr;
  // Without the market data the methods are 0 and the parameters stay untouched.
  const uint32_t methods = arithmetic ? arithmetic->GetBoardOrderMethods(Params, 0) : 0;
  if (!(methods & kOrders) || !(methods & kCcpRepoOrders)) return;
  const rtl::Variant entry = Params->Get(QStringLiteral("VALUEENTRYTYPE"));
  if (!entry.IsEmpty() && !entry.IsNull() && entry.ToString().startsWith(u'V')) return;
  const QString quantity = QStringLiteral("QUANTITY"), hidden = QStringLiteral("HIDDEN");
  if (ForEditing) {
    // What is left of the order becomes the quantity to edit.
    Params->Put(quantity, Params->Get(QStringLiteral("BALANCE")));
    return;
  }
  auto whole = [Params](const QString& Name) {
    const rtl::Variant value = Params->Get(Name);
    return value.IsEmpty() || value.IsNull() ? int64_t(0) : value.ToInt64();
  };
  const int64_t visible = whole(quantity), rest = whole(hidden);
  // HIDDEN is written back as a number even if it was null, and QUANTITY then takes the sum: 40
  // visible and 60 hidden lots are copied as 100.
  Params->Put(hidden, rtl::Variant(rest));
  Params->Put(quantity, rtl::Variant(visible + rest));
}

// ---- TIcebergOrderLimitValidator ----

TIcebergOrderLimitValidator::TIcebergOrderLimitValidator()
    : TTransactionValidator(
          transactions::TTransactionValidatorModes{transactions::tvmInteractive, transactions::tvmBatch}) {}

int TIcebergOrderLimitValidator::Validate(transactions::TValidationManager* Manager, const QString& Transaction,
                                          table::TVyxParams* Params, transactions::TTransactionValidatorMode Mode) {
  TTransactionValidator::Validate(Manager, Transaction, Params, Mode);
  table::TVyxParam* param = Params ? Params->Find(kVisibilityFactor) : nullptr;
  // An order without a factor is no iceberg and has nothing to check.
  if (!param || param->Value().IsEmpty() || param->Value().IsNull()) return forms::mrYes;
  const double factor = param->Value().ToDouble();
  // Both limits are included: 20 and 80 pass, 19.99 and 80.01 do not.
  if (factor >= kMinVisibilityFactor && factor <= kMaxVisibilityFactor) return forms::mrYes;
  const QString details = rtl::Format(foundation::ConstText(QStringLiteral("IcebergVisFactorBreach")),
                                      QString::number(kMinVisibilityFactor), QString::number(kMaxVisibilityFactor));
  forms::TaskMessageDlgFor(Manager ? Manager->PopupParent() : nullptr,
                           foundation::ConstText(QStringLiteral("IcebergOrderBreach")), forms::mtWarning,
                           {forms::mrClose}, 0, forms::mrClose, nullptr, details);
  return forms::mrNo;
}

// The name is tied to a factory, which makes a new validator on each call.
void RegisterIcebergOrderLimitValidator() {
  SetValidatorClass(QStringLiteral("TIcebergOrderLimitValidator"),
                    [] { return std::make_unique<TIcebergOrderLimitValidator>(); });
}

}  // namespace edition
