/*
 * Shows, collects and checks the repo fields of a deal dialog, and requests calculated order
 * parameters for them. The field frames fill their edits in DisplayParams, hand back only edits
 * that hold a number in GatherParams, and have the dialog judge them in Validate. The request
 * frame gathers the whole dialog again after each change to decide whether its button is enabled.
 * A click sends the gathered values under the frame's own number, and the callback finds the
 * answer row by that number and shows it modally. A flag allows one request at a time per frame.
 */
#include "elements/repo_frames.h"

#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <atomic>
#include <cmath>

#include "connection/session/facade.h"
#include "controls/edit/number_edit.h"
#include "elements/frame_helpers.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/text/text_utils.h"
#include "forms/task_dialog.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/library/facade_calls.h"
#include "rtl/scope_guard.h"
#include "table/fixed/fixed_text.h"
#include "table/fixed/fixed_variant.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "transactions/frame_routines.h"
#include "transactions/price_frames.h"

namespace elements {

namespace {

// Each byte becomes one character, so the literals passed in must be Latin-1, not UTF-8.
QString RepoText(const char* Text) { return QString::fromLatin1(Text); }

bool ThousandsSetting() { return foundation::HBSettings()->Profile()->ThousandSeparators; }

// Precision and step are left to the caller, since they come from the security, the market or a
// constant depending on the frame.
controls::TZarelNumberEdit* AddRepoEdit(QWidget* Parent, const char* Name, int MaxLength, QRect Bounds) {
  auto* edit = new controls::TZarelNumberEdit(Parent);  // owned by the parent
  edit->setObjectName(RepoText(Name));
  edit->SetFormat(controls::nefFixed);
  edit->SetMaxLength(MaxLength);
  edit->setGeometry(Bounds);
  return edit;
}

// The current options are read, extended and written back, so those already set are kept.
void AllowNegative(controls::TZarelNumberEdit* Edit) {
  controls::TNumberEditOptions options = Edit->Options();
  options.Include(controls::neoNegativeAllowed);
  Edit->SetOptions(options);
}

// Gives the edits the precision and step of a security's prices, then
// empties off-step values; false without a row. A precision the edits cannot
// hold (past 15 places) is not checked: the edit would round it to 15 and
// then refuse values that are on the security's own step.
bool ApplySecurityStep(table::TVyxRecord* SecRow, std::initializer_list<controls::TZarelNumberEdit*> Edits) {
  // The result lets a caller tell that there is no security; the rate frame then clears its edits,
  // while the discount frame ignores it.
  if (SecRow == nullptr) return false;
  const rtl::Variant decimals = RowValue(SecRow, "DECIMALS");
  const rtl::Variant step = RowValue(SecRow, "MINSTEP");
  // Blank DECIMALS gives -1, which leaves the edit's precision alone and skips the off-step check,
  // though a known step is still applied.
  const int precision = IsBlank(decimals) ? -1 : int(decimals.ToInt64());
  // Precision and increment go in before the check because EmptyOffStep compares with the
  // increment just set. With 2 decimals and a step of 0.25, 10.25 stays and 10.30 is emptied.
  for (controls::TZarelNumberEdit* edit : Edits) {
    if (precision >= 0) edit->SetPrecision(precision);
    if (!IsBlank(step)) edit->SetIncrement(step.ToDouble());
    if (precision >= 0 && precision <= 15) EmptyOffStep(edit);
  }
  return true;
}

// The result is false in every case, so Validate can focus the offending edit and fail in one
// return statement.
bool FocusAndFail(QWidget* Edit) {
  if (Edit->isEnabled() && Edit->isVisible()) Edit->setFocus();
  return false;
}

// Uses the dialog's own facade first and the shared one otherwise. Repo2ParamsClick picks its
// facade in the same order, so the one tested is the one used.
bool ConnectedNow(transactions::TdlgBaseHB* Dialog) {
  marketdata::IIvraFacade* facade = Dialog->Manager();
  if (facade == nullptr) facade = marketdata::IvraFacade();
  return facade != nullptr && facade->State() == marketdata::mcsConnected;
}

// Every frame's requests carry a number no other frame of this run has had.
int64_t NextRepo2ParamsReference() {
  // The increment comes before the return, so numbering starts at 1, and being atomic it gives two
  // simultaneous callers different numbers.
  static std::atomic<int64_t> last{0};
  return ++last;
}

}  // namespace

// An increment of 0 means there is no step to compare with, so the value stays as it is.
void EmptyOffStep(controls::TCustomZarelNumberEdit* Edit) {
  // The framework's step adjustment without rounding empties an off-step value.
  if (Edit->Increment() == 0) return;
  transactions::AdjustToStep(Edit, false, false);
}

// ---- TfrmTransElemRepoRatePrice ----

TfrmTransElemRepoRatePrice::TfrmTransElemRepoRatePrice(QWidget* Parent) : TfrmBaseTransElem(Parent) {
  setObjectName(RepoText("frmTransElemRepoRatePrice"));
  resize(190, 48);
  Rate = AddFrameLabel(this, "Rate", RepoText("Rate, %:"), QRect(0, 3, 80, 16));
  edRate = AddRepoEdit(this, "edRate", 9, QRect(84, 0, 106, 22));
  // Only the rate is given this option here; the buyback price edit keeps its default options.
  AllowNegative(edRate);
  Price2 = AddFrameLabel(this, "Price2", RepoText("Buy back price:"), QRect(0, 29, 80, 16));
  edPrice2 = AddRepoEdit(this, "edPrice2", 9, QRect(84, 26, 106, 22));
  Rate->setBuddy(edRate);
  Price2->setBuddy(edPrice2);
}

TfrmTransElemRepoRatePrice::~TfrmTransElemRepoRatePrice() = default;

void TfrmTransElemRepoRatePrice::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  transactions::DisplayNumberParam(edRate, Params ? Params->Get(RepoText("REPORATE")) : rtl::Variant(), false);
  transactions::DisplayNumberParam(edPrice2, Params ? Params->Get(RepoText("PRICE2")) : rtl::Variant(), false);
}

void TfrmTransElemRepoRatePrice::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  // An edit without a number adds nothing, and InitiateAction counts a missing parameter as not
  // given.
  if (transactions::HoldsNumber(edRate)) Params->Add(RepoText("REPORATE"), edRate->AsFloat());
  if (transactions::HoldsNumber(edPrice2)) Params->Put(RepoText("PRICE2"), edPrice2->AsFloat());
}

void TfrmTransElemRepoRatePrice::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  // Must come before SecurityChanged, which reads the frame's enabled state to set the edits; in
  // accept mode they therefore stay disabled.
  SetEnabled(Dialog()->Mode() != transactions::dmAccept);
  // No security is known yet, so this empties and disables both edits until a row arrives.
  SecurityChanged(nullptr, 0);
}

bool TfrmTransElemRepoRatePrice::InputAccepted() {
  // The rate is required, while the buyback price may stay empty.
  return TfrmBaseTransElem::InputAccepted() && transactions::HoldsNumber(edRate);
}

bool TfrmTransElemRepoRatePrice::Validate(table::TVyxParams* Params) {
  if (!TfrmBaseTransElem::Validate(Params)) return false;
  transactions::TdlgBaseHB* dialog = Dialog();
  // An empty rate passes here because InputAccepted is what demands one.
  if (dialog->Mode() == transactions::dmPacket || !transactions::HoldsNumber(edRate)) return true;
  if (!dialog->ValidateParameter(RepoText("REPORATE"), rtl::Variant(edRate->AsFixed()), Params))
    return FocusAndFail(edRate);
  return true;
}

void TfrmTransElemRepoRatePrice::SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) {
  TfrmBaseTransElem::SecurityChanged(SecRow, OrderMethods);
  // Without a row there is no step to judge old figures by, so they are dropped rather than
  // carried over to the next security.
  if (!ApplySecurityStep(SecRow, {edRate, edPrice2})) {
    edRate->Clear();
    edPrice2->Clear();
  }
  // Both conditions are needed: a security row alone must not open the edits of a disabled frame.
  const bool enabled = SecRow != nullptr && isEnabled();
  edRate->setEnabled(enabled);
  edPrice2->setEnabled(enabled);
}

// ---- TfrmTransElemDiscount ----

TfrmTransElemDiscount::TfrmTransElemDiscount(QWidget* Parent)
    : TfrmBaseTransElem(Parent),
      StartDiscountParamName(RepoText("STARTDISCOUNT")),
      LowerDiscountParamName(RepoText("LOWERDISCOUNT")),
      UpperDiscountParamName(RepoText("UPPERDISCOUNT")) {
  setObjectName(RepoText("frmTransElemDiscount"));
  resize(320, 48);
  Discount = new QGroupBox(RepoText(" Discount, % "), this);  // owned by the frame
  Discount->setObjectName(RepoText("Discount"));
  Discount->setGeometry(0, 0, 320, 48);
  const char* names[3][2] = {{"Start", "edStart"}, {"Lower", "edLower"}, {"Upper", "edUpper"}};
  const char* captions[3] = {"Start:", "Lower:", "Upper:"};
  // Addresses of the members, so the loop can create the controls and store them in the frame's
  // own fields.
  QLabel** labels[3] = {&Start, &Lower, &Upper};
  controls::TZarelNumberEdit** edits[3] = {&edStart, &edLower, &edUpper};
  // Columns are 104 pixels apart: the third edit starts at 42 + 208 = 250 and ends at 312, inside
  // the 320 wide group.
  for (int i = 0; i < 3; ++i) {
    *labels[i] = AddFrameLabel(Discount, names[i][0], RepoText(captions[i]), QRect(6 + 104 * i, 21, 36, 16));
    *edits[i] = AddRepoEdit(Discount, names[i][1], 18, QRect(42 + 104 * i, 18, 62, 22));
    AllowNegative(*edits[i]);
    SelectAllOnEntry(*edits[i]);
    (*labels[i])->setBuddy(*edits[i]);
    (*edits[i])->OnChangeTracking = [this](controls::TCustomZarelNumberEdit* Sender) { edStartChange(Sender); };
  }
}

TfrmTransElemDiscount::~TfrmTransElemDiscount() = default;

void TfrmTransElemDiscount::InitializeColors() {
  TfrmBaseTransElem::InitializeColors();
  // The setting is read at each call, so a change to it takes effect the next time colours are
  // initialised.
  for (auto* edit : {edStart, edLower, edUpper}) edit->SetThousands(ThousandsSetting());
}

void TfrmTransElemDiscount::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  // Names and edits are paired by index here and in GatherParams, so both orders must match. The
  // names can differ per frame, but InitiateAction looks for the literal STARTDISCOUNT, and a
  // start discount sent under another name would not count there.
  const QString* names[3] = {&StartDiscountParamName, &LowerDiscountParamName, &UpperDiscountParamName};
  controls::TZarelNumberEdit* edits[3] = {edStart, edLower, edUpper};
  for (int i = 0; i < 3; ++i)
    transactions::DisplayNumberParam(edits[i], Params ? Params->Get(*names[i]) : rtl::Variant(), false);
}

void TfrmTransElemDiscount::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  const QString* names[3] = {&StartDiscountParamName, &LowerDiscountParamName, &UpperDiscountParamName};
  controls::TZarelNumberEdit* edits[3] = {edStart, edLower, edUpper};
  for (int i = 0; i < 3; ++i)
    if (transactions::HoldsNumber(edits[i])) Params->Add(*names[i], edits[i]->AsFloat());
}

void TfrmTransElemDiscount::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  transactions::TdlgBaseHB* dialog = Dialog();
  SetEnabled(dialog->Mode() != transactions::dmAccept);
  // The market's price decimals serve as a starting point. The SecurityChanged call below passes
  // no row and so leaves them in place; a real security later overrides them with its own.
  for (auto* edit : {edStart, edLower, edUpper}) transactions::ApplyPriceEditDecimals(edit, dialog->Market());
  SecurityChanged(nullptr, 0);
}

bool TfrmTransElemDiscount::Validate(table::TVyxParams* Params) {
  if (!TfrmBaseTransElem::Validate(Params)) return false;
  transactions::TdlgBaseHB* dialog = Dialog();
  if (dialog->Mode() == transactions::dmPacket) return true;
  // All three discounts are checked under the single name DISCOUNT. Empty ones are skipped, and
  // the first to fail takes the focus, so later ones are not checked in that pass.
  for (controls::TZarelNumberEdit* edit : {edStart, edLower, edUpper})
    if (transactions::HoldsNumber(edit) &&
        !dialog->ValidateParameter(RepoText("DISCOUNT"), rtl::Variant(edit->AsFixed()), Params))
      return FocusAndFail(edit);
  return true;
}

void TfrmTransElemDiscount::SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) {
  TfrmBaseTransElem::SecurityChanged(SecRow, OrderMethods);
  // The result is ignored on purpose of keeping the entries: with no row, typed discounts remain,
  // unlike the rate and price.
  ApplySecurityStep(SecRow, {edStart, edLower, edUpper});
}

// All three edits share this handler, so Sender is passed on to tell the dialog which one changed.
void TfrmTransElemDiscount::edStartChange(QObject* Sender) { Dialog()->FrameChanged(this, Sender); }

// ---- TfrmTransElemRepoValue ----

TfrmTransElemRepoValue::TfrmTransElemRepoValue(QWidget* Parent)
    : TfrmBaseTransElem(Parent), ParamName(RepoText("REPOORDERVALUE")), ValidationName(RepoText("REPOVALUE")) {
  setObjectName(RepoText("frmTransElemRepoValue"));
  resize(190, 22);
  Value = AddFrameLabel(this, "Value", RepoText("REPO value:"), QRect(0, 3, 80, 16));
  edValue = AddRepoEdit(this, "edValue", 16, QRect(84, 0, 106, 22));
  // A fixed 2 places, as this frame never takes precision or step from a security.
  edValue->SetPrecision(2);
  Value->setBuddy(edValue);
  // Attached last, so nothing done to the edit during construction can call the dialog.
  edValue->OnChangeTracking = [this](controls::TCustomZarelNumberEdit*) { edValueChange(); };
}

TfrmTransElemRepoValue::~TfrmTransElemRepoValue() = default;

void TfrmTransElemRepoValue::InitializeColors() {
  TfrmBaseTransElem::InitializeColors();
  edValue->SetThousands(ThousandsSetting());
}

// The argument is ignored and the state is worked out from FrameEnabled() and the dialog. In
// accept mode the value is editable only if the current order methods match the repo value deal
// kinds.
void TfrmTransElemRepoValue::UpdateEnabledState(bool) {
  transactions::TdlgBaseHB* dialog = Dialog();
  SetEnabled(FrameEnabled() && (dialog->Mode() != transactions::dmAccept ||
                                transactions::AcceptEditable(dialog->CurrentOrderMethods(), kRepoValueDealKinds)));
  // Tests FrameEnabled() and not the resulting state, so a value locked only by accept mode stays
  // visible. Nothing is cleared while the dialog is initialising.
  if (!FrameEnabled() && !dialog->Initializing() && ClearDisabled()) edValue->Clear();
}

void TfrmTransElemRepoValue::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  transactions::DisplayNumberParam(edValue, Params ? Params->Get(ParamName) : rtl::Variant(), false);
}

void TfrmTransElemRepoValue::AfterDisplayParams() {
  TfrmBaseTransElem::AfterDisplayParams();
  UpdateEnabledState(FrameEnabled());
}

void TfrmTransElemRepoValue::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  // Handed over as a fixed decimal, so an amount such as 0.10 does not pass through a binary
  // fraction.
  if (transactions::HoldsNumber(edValue)) Params->Add(ParamName, rtl::Variant(edValue->AsFixed()));
}

void TfrmTransElemRepoValue::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  SecurityChanged(nullptr, 0);
}

bool TfrmTransElemRepoValue::InputAccepted() {
  if (!TfrmBaseTransElem::InputAccepted()) return false;
  // With rvAny an empty edit is enough. Every other setting needs a number, and rvNotNullOrZero
  // also refuses a typed 0.
  if (RequireValue() == transactions::rvAny) return true;
  if (!transactions::HoldsNumber(edValue)) return false;
  return RequireValue() != transactions::rvNotNullOrZero || !edValue->IsZero();
}

bool TfrmTransElemRepoValue::Validate(table::TVyxParams* Params) {
  if (!TfrmBaseTransElem::Validate(Params)) return false;
  transactions::TdlgBaseHB* dialog = Dialog();
  if (dialog->Mode() == transactions::dmPacket) return true;
  // The value to check is the typed number or, failing that, the number in the edit's prompt text.
  table::TFixed value{0, 0};
  bool obtained = false;
  if (transactions::HoldsNumber(edValue)) {
    value = edValue->AsFixed();
    obtained = true;
  } else if (!edValue->EmptyText().isEmpty()) {
    // The dialog suggests a value in the prompt; that is what would be sent.
    obtained = table::TryStrToFixed(foundation::StripNonNumeric(edValue->EmptyText()), value);
  }
  // With neither a typed number nor a readable prompt there is nothing to check; whether empty is
  // acceptable is decided by InputAccepted.
  if (!obtained) return true;
  // Checked under ValidationName, which starts as REPOVALUE, although the value is gathered under
  // ParamName, which starts as REPOORDERVALUE.
  if (!dialog->ValidateParameter(ValidationName, rtl::Variant(value), Params)) return FocusAndFail(edValue);
  return true;
}

void TfrmTransElemRepoValue::BoardChanged(table::TVyxRecord* BoardRow) {
  TfrmBaseTransElem::BoardChanged(BoardRow);
  UpdateEnabledState(FrameEnabled());
}

void TfrmTransElemRepoValue::edValueChange() { Dialog()->FrameChanged(this, edValue); }

// ---- TdlgRepo2Params ----

TdlgRepo2Params::TdlgRepo2Params(QWidget* aOwner) {
  // Passing the flags keeps this a separate window, which setParent alone would undo.
  if (aOwner) setParent(aOwner, windowFlags() | Qt::Dialog);
  setObjectName(RepoText("dlgRepo2Params"));
  SetCaption(RepoText("REPO Order Parameters"));
  resize(300, 214);
  FirstLeg = new QGroupBox(RepoText(" First \"leg\" "), this);  // owned by the dialog
  FirstLeg->setObjectName(RepoText("FirstLeg"));
  FirstLeg->setGeometry(8, 8, 284, 112);
  SecondLeg = new QGroupBox(RepoText(" Second \"leg\" "), this);  // owned by the dialog
  SecondLeg->setObjectName(RepoText("SecondLeg"));
  SecondLeg->setGeometry(8, 124, 284, 60);
  // Adds a caption and a right-aligned value on one 22 pixel row and returns the value label for
  // ShowRow to fill. Row 3 lies at 20 + 66 = 86, still inside the 112 high first group.
  const auto line = [](QGroupBox* Group, int Row, const char* Name, const char* Caption, const char* Value) {
    AddFrameLabel(Group, Name, RepoText(Caption), QRect(10, 20 + 22 * Row, 110, 16));
    QLabel* text = AddFrameLabel(Group, Value, RepoText("-"), QRect(124, 20 + 22 * Row, 150, 16));
    text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return text;
  };
  lbRepoValue = line(FirstLeg, 0, "RepoValue", "REPO value:", "lbRepoValue");
  lbQuantity = line(FirstLeg, 1, "Quantity", "Quantity:", "lbQuantity");
  lbDiscount = line(FirstLeg, 2, "Discount", "Start discount:", "lbDiscount");
  lbPrice = line(FirstLeg, 3, "Price", "Price:", "lbPrice");
  lbRepo2Value = line(SecondLeg, 0, "Repo2Value", "Buyback value:", "lbRepo2Value");
  lbPrice2 = line(SecondLeg, 1, "Price2", "Buyback price:", "lbPrice2");
  Close = new QPushButton(RepoText("Close"), this);  // owned by the dialog
  Close->setObjectName(RepoText("Close"));
  Close->setGeometry(216, 188, 76, 24);
  Close->setDefault(true);
  SetModalResult(Close, forms::mrOk);
  SetCancelButton(Close);
  AfterConstruction();
}

// Row must not be null. Fields and labels are matched by index, so a new line needs an entry at
// the same place in both arrays and a larger count.
void TdlgRepo2Params::ShowRow(table::TVyxRecord* Row) {
  const char* fields[6] = {"REPOORDERVALUE", "QUANTITY", "STARTDISCOUNT", "PRICE", "REPO2VALUE", "PRICE2"};
  QLabel* texts[6] = {lbRepoValue, lbQuantity, lbDiscount, lbPrice, lbRepo2Value, lbPrice2};
  for (int i = 0; i < 6; ++i) texts[i]->setText(Row->Format(RepoText(fields[i])));
}

bool TdlgRepo2Params::Execute(table::TVyxRecord* Row) {
  // The texts are copied into the labels before the dialog opens, so later changes to the row do
  // not show in it.
  ShowRow(Row);
  return exec() == forms::mrOk;
}

// ---- TfrmTransElemRepo2Params ----

TfrmTransElemRepo2Params::TfrmTransElemRepo2Params(QWidget* Parent)
    : TfrmBaseTransElem(Parent),
      fParamsNotFound(RepoText("Can't calculate REPO order parameters")),
      fUserRef(NextRepo2ParamsReference()) {
  setObjectName(RepoText("frmTransElemRepo2Params"));
  resize(220, 26);
  Repo2Params = new QPushButton(RepoText("Calculate REPO order parameters..."), this);  // owned by the frame
  Repo2Params->setObjectName(RepoText("Repo2Params"));
  Repo2Params->setGeometry(0, 0, 220, 24);
  connect(Repo2Params, &QPushButton::clicked, this, [this] { Repo2ParamsClick(); });
}

TfrmTransElemRepo2Params::~TfrmTransElemRepo2Params() = default;

void TfrmTransElemRepo2Params::InitializeControls() {
  SetIsActionClient(true);
  TfrmBaseTransElem::InitializeControls();
  marketdata::TZarelIface* market = Dialog()->Market();
  // Stays null when there is no market, no table set or no such message; the button is then hidden
  // and the methods below return early or find nothing.
  fRepo2ParamsRequest = market && market->Tables() ? market->Tables()->FindMessage(RepoText("REPO2PARAMS")) : nullptr;
  setVisible(fRepo2ParamsRequest != nullptr);
  InitiateAction();
}

void TfrmTransElemRepo2Params::FinalizeControls() {
  TfrmBaseTransElem::FinalizeControls();
  // Removes this frame's answer, which nobody would look up again because the next frame gets a
  // new number.
  DeleteAnswerRow();
}

void TfrmTransElemRepo2Params::AfterDisplayParams() {
  TfrmBaseTransElem::AfterDisplayParams();
  InitiateAction();
}

// Any field may be one of the inputs, so the button state is recomputed from scratch instead of
// being tracked per control.
void TfrmTransElemRepo2Params::FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) {
  TfrmBaseTransElem::FrameChanged(Frame, Control);
  InitiateAction();
}

void TfrmTransElemRepo2Params::BoardChanged(table::TVyxRecord* BoardRow) {
  TfrmBaseTransElem::BoardChanged(BoardRow);
  InitiateAction();
}

void TfrmTransElemRepo2Params::SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) {
  TfrmBaseTransElem::SecurityChanged(SecRow, OrderMethods);
  InitiateAction();
}

void TfrmTransElemRepo2Params::InitiateAction() {
  // A missing dialog or one of another type gives null here, which simply disables the button.
  transactions::TdlgBaseHB* dialog = qobject_cast<transactions::TdlgBaseHB*>(FindDialog());
  // Checked before gathering, so frames that are not yet initialised are not asked for their
  // values.
  bool enabled = dialog != nullptr && dialog->ControlsInitialized() && fRepo2ParamsRequest != nullptr &&
                 !fRequestingRepo2Params;
  if (enabled) {
    table::TVyxParams gathered;
    dialog->GatherParams(&gathered);
    // A parameter that is present but blank counts as missing.
    const auto has = [&gathered](const char* Name) {
      return gathered.Find(RepoText(Name)) != nullptr && !IsBlank(gathered.Get(RepoText(Name)));
    };
    // Any two of the three amounts will do: a quantity and a start discount give 2 and pass, a
    // quantity alone gives 1 and does not.
    int values = 0;
    for (const char* name : {"QUANTITY", "REPOORDERVALUE", "STARTDISCOUNT"}) values += has(name) ? 1 : 0;
    enabled = has("SECBOARD") && has("SECCODE") && has("SETTLECODE") && has("REPOTERM") && has("REPORATE") &&
              values >= 2;
  }
  Repo2Params->setEnabled(enabled);
}

table::TVyxTable* TfrmTransElemRepo2Params::AnswerTable() const {
  return fRepo2ParamsRequest ? fRepo2ParamsRequest->VyxTable() : nullptr;
}

// Searches the answers for the row with this frame's number and returns the first match. Rows
// belonging to other frames are passed over.
table::TVyxRecord* TfrmTransElemRepo2Params::AnswerRow() const {
  table::TVyxTable* answers = AnswerTable();
  table::TVyxColumn* reference = fRepo2ParamsRequest ? fRepo2ParamsRequest->RequestIdColumn() : nullptr;
  if (answers == nullptr || reference == nullptr) return nullptr;
  table::TVyxRecordList* rows = answers->Records();
  for (int i = 0; i < rows->Count(); ++i) {
    table::TVyxRecord* row = rows->GetRecord(i);
    // The blank test comes first so that a row without a number is never converted and compared.
    const rtl::Variant id = row->GetDataC(reference);
    if (!IsBlank(id) && id.ToInt64() == fUserRef) return row;
  }
  return nullptr;
}

// Removes one row at most, and does nothing when no answer is present.
void TfrmTransElemRepo2Params::DeleteAnswerRow() {
  if (table::TVyxRecord* row = AnswerRow()) row->Delete();
}

void TfrmTransElemRepo2Params::Repo2ParamsClick() {
  transactions::TdlgBaseHB* dialog = Dialog();
  // The connection is tested at the click because InitiateAction does not look at it. The flag
  // prevents a second request under the same number while the first is pending.
  if (fRepo2ParamsRequest == nullptr || fRequestingRepo2Params || !ConnectedNow(dialog)) return;
  table::TVyxParams gathered;
  dialog->GatherParams(&gathered);
  // The old answer must go first; otherwise AnswerRow could find it again and show outdated
  // figures as the new result.
  DeleteAnswerRow();
  marketdata::IIvraFacade* facade = dialog->Manager();
  if (facade == nullptr) facade = marketdata::IvraFacade();
  // Set before LoadTable, so that an answer arriving during the call is not followed by a flag
  // that stays set and blocks the button.
  fRequestingRepo2Params = true;
  InitiateAction();
  // The last argument is the number that AnswerRow later compares with the request id column, so
  // both must use fUserRef.
  facade->LoadTable(RepoText("REPO2PARAMS"), &gathered, true,
                    [guard = QPointer<TfrmTransElemRepo2Params>(this)](void*, marketdata::TZarelParamedJob* Job) {
                      // A frame closed before the answer came has nothing to show it in.
                      if (guard) guard->Repo2ParamsLoaded(Job);
                    },
                    marketdata::tltInfoRequest, intptr_t(fUserRef));
}

void TfrmTransElemRepo2Params::Repo2ParamsLoaded(marketdata::TZarelParamedJob* Job) {
  // Cleared before the guard runs, since InitiateAction keeps the button disabled while the flag
  // is set.
  fRequestingRepo2Params = false;
  // Runs on every return path, after any message or result window has closed, so the button
  // reflects the dialog's fields at that moment.
  rtl::ScopeGuard idle([this] { InitiateAction(); });
  transactions::TdlgBaseHB* dialog = Dialog();
  // A missing job counts as a failure, and the general text stands in when the job brings no
  // message of its own.
  if (Job == nullptr || !Job->Success()) {
    forms::TaskMessageDlgFor(dialog, Job && !Job->ErrorMsg().isEmpty() ? Job->ErrorMsg() : fParamsNotFound,
                             forms::mtError, {forms::mrClose}, 0, forms::mrClose, nullptr, QString());
    return;
  }
  // Success of the job does not prove that a row came back, so the row is looked up and its
  // absence is reported separately below.
  if (table::TVyxRecord* row = AnswerRow()) {
    TdlgRepo2Params shown(this);
    shown.Execute(row);
    return;
  }
  // Reached when the job succeeded but left no row with this frame's number.
  forms::TaskMessageDlgFor(dialog, fParamsNotFound, forms::mtError, {forms::mrClose}, 0, forms::mrClose, nullptr,
                           QString());
}

}  // namespace elements
