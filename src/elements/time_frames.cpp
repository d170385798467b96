/*
 * Moves single values between a dialog's parameter set and small input frames: a time of day, an
 * activation time, a number, and a limit with two flags. Each frame loads its fields in
 * DisplayParams and writes them back in GatherParams, and a field with nothing to send is left out
 * unless a setting asks for a zero. The time frames let the tick box govern the time edit, and a
 * guard flag separates ticks set while loading from ticks made by the user. The activation time
 * also depends on the dialog's mode and board, so its state is worked out again after loading,
 * after initialising and after a change of board. The number and limit frames share
 * NumberEditValue, which is to be called only after the edit has passed Valid().
 */
#include "elements/time_frames.h"

#include <QCheckBox>
#include <QLabel>
#include <QTime>
#include <QTimeEdit>
#include <cmath>
#include <exception>

#include "connection/session/facade.h"
#include "controls/edit/number_edit.h"
#include "elements/frame_helpers.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/text/text_utils.h"
#include "marketdata/library/facade_calls.h"
#include "rtl/date_time.h"
#include "rtl/exceptions.h"
#include "rtl/scope_guard.h"
#include "table/fixed/fixed.h"
#include "table/params.h"
#include "table/record.h"
#include "transactions/frame_routines.h"

namespace elements {

namespace {

controls::TZarelNumberEdit* AddNumberEdit(QWidget* Parent, const char* Name, int MaxLength, QRect Bounds) {
  auto* edit = new controls::TZarelNumberEdit(Parent);  // owned by the parent
  edit->setObjectName(QString::fromLatin1(Name));
  edit->SetMaxLength(MaxLength);
  edit->setGeometry(Bounds);
  return edit;
}

// An unset Variant and a null one are different states, and both mean that no value was given.
bool Present(const rtl::Variant& Value) { return !Value.IsEmpty() && !Value.IsNull(); }

}  // namespace

// The Variant keeps the number type of the edit, so a fixed-point entry does not pass through a
// double. The float format leaves the switch and is handled by the last return.
rtl::Variant NumberEditValue(const controls::TCustomZarelNumberEdit* Edit) {
  switch (Edit->Format()) {
    case controls::nefInteger: return rtl::Variant(Edit->AsInteger());
    case controls::nefFixed: return rtl::Variant(Edit->AsFixed());
    case controls::nefFloat: break;
  }
  return rtl::Variant(Edit->AsFloat());
}

// ---- TfrmTransElemTime ----

TfrmTransElemTime::TfrmTransElemTime(QWidget* Parent) : TfrmBaseTransElem(Parent) {
  setObjectName(QStringLiteral("frmTransElemTime"));
  resize(168, 22);
  Check = AddFrameCheckBox(this, "Check", QStringLiteral("Check"), {0, 2, 80, 17});
  dtTime = new QTimeEdit(this);  // owned by the frame
  dtTime->setObjectName(QStringLiteral("dtTime"));
  dtTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  dtTime->setGeometry(84, 0, 84, 21);
  // The box starts unticked, so the edit starts disabled to agree with it.
  dtTime->setEnabled(false);
  fTimeLabel = new QLabel(this);  // owned by the frame
  fTimeLabel->setObjectName(QStringLiteral("TimeLabel"));
  fTimeLabel->hide();
  connect(Check, &QCheckBox::toggled, this, [this] { CheckClick(Check); });
}

TfrmTransElemTime::~TfrmTransElemTime() = default;

// isHidden reports whether the box itself was hidden, even while the dialog is not on screen yet.
// isVisible would be false until the dialog opens, and values loaded before that would follow the
// rules of the label style.
bool TfrmTransElemTime::Checkable() const { return !Check->isHidden(); }

void TfrmTransElemTime::FollowCheck() { dtTime->setEnabled(!Checkable() || Check->isChecked()); }

void TfrmTransElemTime::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  // The box and the label share one place and one text, and exactly one of them is shown.
  // Checkable() reads this visibility, so the style must be settled here before any values are
  // loaded.
  Check->setVisible(TimeLabelStyle == tlsCheck);
  fTimeLabel->setGeometry(Check->geometry());
  fTimeLabel->setText(Check->text());
  fTimeLabel->setVisible(TimeLabelStyle == tlsLabel);
  dtTime->setTime(QTime(0, 0));
}

void TfrmTransElemTime::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  // Ticking the box below emits toggled, which runs CheckClick. Without this flag CheckClick would
  // replace the time just loaded with 00:00:00 or the system time. The scope guard clears the flag
  // on each way out, after an exception too.
  fInitializing = true;
  rtl::ScopeGuard done([this] { fInitializing = false; });
  try {
    const rtl::Variant value = Params && Params->Find(fParamName) ? Params->Get(fParamName) : rtl::Variant();
    const bool present = Present(value);
    if (present)
      ValueToTime(value);
    else
      dtTime->setTime(QTime(0, 0));
    if (Checkable()) Check->setChecked(present);
    FollowCheck();
  } catch (const std::exception&) {
    // A stored or received value that is no time must not keep the dialog
    // from opening: the frame shows no time, as if none had been given.
    Check->setChecked(false);
    // The flag is still set here, so unticking the box does not run CheckClick, and the edit has
    // to be disabled and zeroed by hand.
    dtTime->setEnabled(false);
    dtTime->setTime(QTime(0, 0));
  }
}

void TfrmTransElemTime::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  // In the check style a ticked box sends even 00:00:00. In the label style midnight stands for
  // "no time", so 00:00:00 puts nothing and 00:00:01 is sent.
  if (Checkable() ? Check->isChecked() : dtTime->time() != QTime(0, 0)) Params->Put(fParamName, TimeToValue());
}

rtl::Variant TfrmTransElemTime::TimeToValue() {
  const QTime time = dtTime->time();
  return rtl::Variant::FromDate(rtl::EncodeTime(time.hour(), time.minute(), time.second(), 0));
}

void TfrmTransElemTime::ValueToTime(const rtl::Variant& Value) { dtTime->setTime(TimeOfDay(Value.ToDateTime())); }

// Runs for a tick made by the user and for one taken back by UpdateEnabledState. Unticking always
// returns the edit to 00:00:00, so a time typed earlier does not come back with the next tick.
void TfrmTransElemTime::CheckClick(QObject*) {
  if (fInitializing) return;
  QTime shown(0, 0);
  if (Check->isChecked() && SystemTimeByDefault) {
    // The dialog's own facade goes first and the program-wide one is the fallback. With neither,
    // the ticked box starts at 00:00:00.
    marketdata::IIvraFacade* facade = Dialog()->Manager();
    if (facade == nullptr) facade = marketdata::IvraFacade();
    if (facade) shown = TimeOfDay(foundation::NextWholeMinute(facade->SystemDateTime()));
  }
  dtTime->setTime(shown);
  FollowCheck();
}

// ---- TfrmTransElemActivationTime ----

TfrmTransElemActivationTime::TfrmTransElemActivationTime(QWidget* Parent) : TfrmTransElemTime(Parent) {
  setObjectName(QStringLiteral("frmTransElemActivationTime"));
  Check->setText(QStringLiteral("Activate at"));
  SetParamName(QStringLiteral("ACTIVATIONTIME"));
  SystemTimeByDefault = true;
}

TfrmTransElemActivationTime::~TfrmTransElemActivationTime() = default;

// An activation time needs three things at once: an enabled frame, the method bit among the
// current order methods, and a mode other than amend. Methods of 0x4000001 masked with 0x4000000
// leave 0x4000000, so the time is allowed; methods of 0x1 leave 0 and it is not.
void TfrmTransElemActivationTime::UpdateEnabledState(bool Enabled) {
  TfrmTransElemTime::UpdateEnabledState(Enabled);
  transactions::TdlgBaseHB* dialog = Dialog();
  const bool enabled =
      FrameEnabled() && (dialog->CurrentOrderMethods() & kActivationTimeMethod) && dialog->Mode() != transactions::dmAmend;
  SetEnabled(enabled);
  // If the box was ticked, this runs CheckClick, which also clears the time.
  if (!enabled) Check->setChecked(false);
  // The toggled signal comes only when the tick changes, so the edit is brought in line here for
  // the case where it did not.
  FollowCheck();
}

void TfrmTransElemActivationTime::DisplayParams(table::TVyxParams* Params) {
  TfrmTransElemTime::DisplayParams(Params);
  // A shown time where none may be given (an amended order, a board without
  // timed orders) stays unticked.
  UpdateEnabledState(FrameEnabled());
}

void TfrmTransElemActivationTime::InitializeControls() {
  TfrmTransElemTime::InitializeControls();
  UpdateEnabledState(FrameEnabled());
}

void TfrmTransElemActivationTime::BoardChanged(table::TVyxRecord* BoardRow) {
  TfrmTransElemTime::BoardChanged(BoardRow);
  // The allowed order methods can differ by board. A tick lost on a board without timed orders is
  // not restored when the user returns to the earlier board.
  UpdateEnabledState(FrameEnabled());
}

// ---- TfrmTransElemNumeric ----

TfrmTransElemNumeric::TfrmTransElemNumeric(QWidget* Parent) : TfrmBaseTransElem(Parent) {
  setObjectName(QStringLiteral("frmTransElemNumeric"));
  resize(234, 22);
  Description = AddFrameLabel(this, "Description", QStringLiteral("Description"), {0, 3, 120, 16});
  Numeric = AddNumberEdit(this, "Numeric", 16, {124, 0, 110, 21});
  Numeric->OnChangeTracking = [this](controls::TCustomZarelNumberEdit*) { NumericChange(Numeric); };
}

TfrmTransElemNumeric::~TfrmTransElemNumeric() = default;

void TfrmTransElemNumeric::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  // A missing parameter set, an unnamed field and an absent field all give an empty Variant, so
  // the edit is still updated and does not keep an earlier number.
  const rtl::Variant value =
      Params && !fValueParamName.isEmpty() && Params->Find(fValueParamName) ? Params->Get(fValueParamName) : rtl::Variant();
  transactions::DisplayNumberParam(Numeric, value, fLoadZeroAsNull);
}

void TfrmTransElemNumeric::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  if (fValueParamName.isEmpty()) return;
  // Decides between leaving the field out and sending zero. With only fSaveZeroAsNull set, an
  // entered 0 is left out; with fSaveNullAsZero set as well, it goes as a hidden integer 0; with
  // neither, it is sent as a visible 0 in the edit's format. An edit without a valid number takes
  // the same path whatever fSaveZeroAsNull says.
  if (!Numeric->Valid() || (Numeric->IsZero() && fSaveZeroAsNull)) {
    if (fSaveNullAsZero) Params->Put(fValueParamName, rtl::Variant(0))->SetVisible(false);
    return;
  }
  Params->Put(fValueParamName, NumberEditValue(Numeric));
}

void TfrmTransElemNumeric::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  Numeric->SetThousands(foundation::HBSettings()->Profile()->ThousandSeparators);
}

void TfrmTransElemNumeric::SettingsChanged() {
  TfrmBaseTransElem::SettingsChanged();
  Numeric->SetThousands(foundation::HBSettings()->Profile()->ThousandSeparators);
}

bool TfrmTransElemNumeric::InputAccepted() {
  if (!TfrmBaseTransElem::InputAccepted()) return false;
  // A number the user cannot reach, being disabled or hidden, must not block the dialog.
  if (RequireValue() == transactions::rvAny || !Numeric->isEnabled() || Numeric->isHidden()) return true;
  // With rvNotNull an entered 0 is accepted; a stricter requirement refuses it.
  return Numeric->Valid() && (RequireValue() == transactions::rvNotNull || !Numeric->IsZero());
}

void TfrmTransElemNumeric::NumericChange(QObject* Sender) {
  // A frame placed outside a transaction dialog finds none here, and the change goes unreported.
  if (transactions::TdlgBaseTransaction* dialog = FindDialog()) dialog->FrameChanged(this, Sender);
}

// ---- TfrmTransElemSetLimit ----

TfrmTransElemSetLimit::TfrmTransElemSetLimit(QWidget* Parent) : TfrmBaseTransElem(Parent) {
  setObjectName(QStringLiteral("frmTransElemSetLimit"));
  resize(360, 70);
  Limit = AddFrameLabel(this, "Limit", QStringLiteral("Limit:"), {0, 3, 96, 16});
  edLimit = AddNumberEdit(this, "edLimit", 17, {100, 0, 150, 21});
  ExtLimit = AddFrameLabel(this, "ExtLimit", QStringLiteral("External limit:"), {0, 28, 96, 16});
  edExtLimit = AddNumberEdit(this, "edExtLimit", 17, {100, 25, 150, 21});
  edExtLimit->setEnabled(false);
  for (controls::TZarelNumberEdit* edit : {edLimit, edExtLimit})
    edit->SetOptions(controls::TNumberEditOptions{controls::neoNegativeAllowed, controls::neoSignRequired});
  Check = AddFrameCheckBox(this, "Check", QStringLiteral("Check"), {258, 3, 100, 17});
  AllowBreach = AddFrameCheckBox(this, "AllowBreach", QStringLiteral("The planned positions can break limits"), {0, 51, 358, 17});
  SetRequireValue(transactions::rvNotNull);
  // Matches fExternalLimit being false and edExtLimit being disabled above.
  // SetExternalLimit(false) returns early on a new frame, so the constructor must set up this
  // state itself.
  fActiveEdit = edLimit;
}

TfrmTransElemSetLimit::~TfrmTransElemSetLimit() = default;

void TfrmTransElemSetLimit::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  edExtLimit->setText(ParamText(Params, FLimit1Name));
  transactions::DisplayNumberParam(
      edLimit, Params && Params->Find(FLimit2Name) ? Params->Get(FLimit2Name) : rtl::Variant(), false);
  Check->setChecked(ParamText(Params, FSetLimitName) == QLatin1String("Y"));
  AllowBreach->setChecked(ParamText(Params, QStringLiteral("ALLOWBREACH")) == QLatin1String("Y"));
}

void TfrmTransElemSetLimit::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  // Only the active edit is sent: by default its number goes to LIMIT2, and to LIMIT1 when the
  // external limit is chosen. Without a valid number the limit is left out, but both flags below
  // are still put.
  if (fActiveEdit->Valid()) Params->Put(fExternalLimit ? FLimit1Name : FLimit2Name, NumberEditValue(fActiveEdit));
  const auto flag = [](const QCheckBox* Box) { return QString::fromLatin1(Box->isChecked() ? "Y" : "N"); };
  Params->Put(FSetLimitName, flag(Check));
  Params->Put(QStringLiteral("ALLOWBREACH"), flag(AllowBreach));
}

bool TfrmTransElemSetLimit::InputAccepted() {
  if (!TfrmBaseTransElem::InputAccepted()) return false;
  if (fActiveEdit == nullptr || RequireValue() == transactions::rvAny) return true;
  // The inactive edit is not checked, since its number is not gathered.
  return fActiveEdit->Valid() && (RequireValue() == transactions::rvNotNull || !fActiveEdit->IsZero());
}

void TfrmTransElemSetLimit::DisplayRow(table::TVyxRecord* Row) {
  if (Row == nullptr) {
    edExtLimit->setText(QString());
    edLimit->setText(QString());
  } else {
    edExtLimit->setText(RowText(Row, FLimit1Name));
    const QString limit2 = RowText(Row, FLimit2Name);
    // The text only tells whether the row has a limit; the number itself comes from the row's data
    // and is not parsed back from the text.
    transactions::DisplayNumberParam(edLimit, limit2.isEmpty() ? rtl::Variant() : Row->GetDataN(FLimit2Name), false);
  }
  // AllowBreach keeps its state, as it is not read from the row.
  Check->setChecked(Row && RowText(Row, FSetLimitName) == QLatin1String("Y"));
}

void TfrmTransElemSetLimit::SetFormat(controls::TNumberEditFormat Format) {
  for (controls::TZarelNumberEdit* edit : {edLimit, edExtLimit}) {
    edit->SetFormat(Format);
    if (Format == controls::nefFixed) edit->SetPrecision(2);
  }
}

void TfrmTransElemSetLimit::SetExternalLimit(bool Value) {
  if (Value == fExternalLimit) return;
  fExternalLimit = Value;
  fActiveEdit = Value ? edExtLimit : edLimit;
  controls::TZarelNumberEdit* other = Value ? edLimit : edExtLimit;
  // Keeps the box level with the active edit: edLimit at 0 puts it at 3, where the constructor
  // placed it, and edExtLimit at 25 puts it at 28. The edit that loses its turn keeps its number
  // but is no longer gathered.
  Check->move(Check->x(), fActiveEdit->y() + 3);
  fActiveEdit->setEnabled(true);
  other->setEnabled(false);
}

}  // namespace elements
