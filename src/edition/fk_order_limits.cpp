/*
 * Keeps one daily time window in the edition's profile and holds orders to it. The dialog half
 * loads the window from the profile into its controls and writes it back when OK is clicked, so
 * the profile is the only state the two halves share. The validator half takes an order's
 * ACTIVATIONTIME, turns it into a time and compares it with the window by millisecond of the day.
 * An order passes unhindered while the action is inaccessible, the check is switched off or the
 * order carries no time. Both halves have to be registered by name before they can be created.
 */
#include "edition/fk_order_limits.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTime>
#include <QTimeEdit>
#include <algorithm>
#include <cmath>

#include "edition/edition_settings.h"
#include "edition/edition_startup.h"
#include "elements/frame_helpers.h"
#include "forms/application.h"
#include "forms/base_form.h"
#include "forms/task_dialog.h"
#include "foundation/settings/settings_manager.h"
#include "foundation/text/message_catalogue.h"
#include "marketdata/library/facade_calls.h"
#include "rtl/format.h"
#include "table/params.h"
#include "transactions/main_window.h"
#include "transactions/validation_manager.h"

namespace edition {

namespace {

// Only the time of day survives: the date part of Value is dropped, so 0.75 and 45000.75 both give
// 18:00.
QTime LimitTime(rtl::TDateTime Value) {
  int h = 0, m = 0, s = 0, ms = 0;
  rtl::DecodeTime(Value, h, m, s, ms);
  return QTime(h, m, s, ms);
}

rtl::TDateTime LimitDateTime(const QTime& Value) {
  return rtl::EncodeTime(Value.hour(), Value.minute(), Value.second(), Value.msec());
}

// The milliseconds of the day a date-time stands for, rounded: a time
// encoded as a fraction of the day is a millisecond short as often as not.
int64_t LimitMSecOfDay(rtl::TDateTime Value) {
  // The whole days are cut off first, so the date never counts; the absolute value keeps the
  // fraction positive for date-times below zero.
  const double fraction = std::abs(Value - std::trunc(Value));
  // 10:00 is stored as 0.41666..., which times 86,400,000 rounds to 36,000,000. A fraction a hair
  // below one would round up to a full day, so the result is capped at 86,399,999, the last
  // millisecond of the same day.
  return std::min<int64_t>(std::llround(fraction * rtl::kMSecsPerDay), int64_t(rtl::kMSecsPerDay) - 1);
}

QTimeEdit* AddLimitTimeEdit(QWidget* Parent, const char* Name, QTime Time, QRect Bounds) {
  auto* edit = new QTimeEdit(Time, Parent);  // owned by the dialog
  edit->setObjectName(QLatin1String(Name));
  edit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  edit->setGeometry(Bounds);
  // Starts disabled; ActivationTimeClick enables it once the box is ticked.
  edit->setEnabled(false);
  return edit;
}

// A reference into the live profile, not a copy: what GatherParams assigns through it is what the
// validator reads at its next call.
TKVProfile::TFkOrderLimits& FkLimits() { return EditionSettings()->TypedProfile()->FkOrderLimits; }

// The window the validator checks; none while the program's settings are not
// the edition's (a program without the edition's profile keeps no window).
const TKVProfile::TFkOrderLimits* CheckedLimits() {
  // The settings hook is tested before the manager is asked for, and the cast gives null for a
  // manager of another class. Validate takes either null as no window to check.
  if (!foundation::OnGetSettings) return nullptr;
  auto* manager = dynamic_cast<TKVSettingsManager*>(foundation::SettingsManager());
  return manager ? &manager->TypedProfile()->FkOrderLimits : nullptr;
}

}  // namespace

// ---- TdlgFkOrderLimits ----

TdlgFkOrderLimits::TdlgFkOrderLimits(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
  setObjectName(QStringLiteral("dlgFkOrderLimits"));
  SetCaption(QStringLiteral("Federal Treasury Order Limits"));
  resize(308, 140);
  ActivationTime = new QCheckBox(QStringLiteral("Check order activation time"), this);  // owned by the dialog
  ActivationTime->setObjectName(QStringLiteral("ActivationTime"));
  ActivationTime->setGeometry(16, 16, 276, 21);
  // 10:00 here and 18:45 below are what the user sees when the profile holds a zero time.
  dtActStart = AddLimitTimeEdit(this, "dtActStart", QTime(10, 0), {36, 48, 100, 23});
  Label1 = elements::AddFrameLabel(this, "Label1", QStringLiteral("-"), {144, 51, 12, 16});
  Label1->setAlignment(Qt::AlignCenter);
  dtActFinish = AddLimitTimeEdit(this, "dtActFinish", QTime(18, 45), {164, 48, 100, 23});
  Ok()->setText(QStringLiteral("OK"));
  Cancel()->setText(QStringLiteral("Cancel"));
  Ok()->setGeometry(146, 104, 75, 25);
  Cancel()->setGeometry(225, 104, 75, 25);
  QWidget::setTabOrder(ActivationTime, dtActStart);
  QWidget::setTabOrder(dtActStart, dtActFinish);
  QWidget::setTabOrder(dtActFinish, Ok());
  QWidget::setTabOrder(Ok(), Cancel());
  connect(ActivationTime, &QCheckBox::clicked, this, [this] { forms::Reported([this] { ActivationTimeClick(); }); });
  // The dialog edits the profile: OK gathers and closes, it submits nothing.
  Ok()->disconnect(this);
  // Has to follow the disconnect above, which would otherwise remove this connection too.
  connect(Ok(), &QPushButton::clicked, this, [this] { forms::Reported([this] { OkClick(); }); });
}

TdlgFkOrderLimits::~TdlgFkOrderLimits() = default;

void TdlgFkOrderLimits::DisplayParams(table::TVyxParams* Params) {
  TdlgBaseHB::DisplayParams(Params);
  const TKVProfile::TFkOrderLimits& limits = FkLimits();
  ActivationTime->setChecked(limits.CheckActivationTime);
  if (limits.CheckActivationTime) {
    if (limits.ActivationTimeFrom != 0) dtActStart->setTime(LimitTime(limits.ActivationTimeFrom));
    if (limits.ActivationTimeTo != 0) dtActFinish->setTime(LimitTime(limits.ActivationTimeTo));
  }
  // Setting the box from code does not emit clicked, so the edits' enabled state is brought in
  // line by hand.
  ActivationTimeClick();
}

void TdlgFkOrderLimits::GatherParams(table::TVyxParams* Params) {
  TdlgBaseHB::GatherParams(Params);
  TKVProfile::TFkOrderLimits& limits = FkLimits();
  // Stored before the early return, so that unticking the box is saved as well; the times already
  // in the profile then stay as they were.
  limits.CheckActivationTime = ActivationTime->isChecked();
  if (!limits.CheckActivationTime) return;
  limits.ActivationTimeFrom = LimitDateTime(dtActStart->time());
  limits.ActivationTimeTo = LimitDateTime(dtActFinish->time());
}

void TdlgFkOrderLimits::ActivationTimeClick() {
  const bool on = ActivationTime->isChecked();
  dtActStart->setEnabled(on);
  dtActFinish->setEnabled(on);
}

void TdlgFkOrderLimits::OkClick() {
  table::TVyxParams params;
  // The gathered parameters are dropped with the local variable; the call matters for what it
  // writes to the profile. The modal result comes after it, so an exception while gathering does
  // not close the dialog as accepted.
  GatherParams(&params);
  SetModalResult(forms::mrOk);
}

void RegisterFkOrderLimitsDialog() {
  // The static's initializer runs on the first call only, so repeated calls do not register the
  // class again.
  static const bool registered = [] {
    transactions::RegisterHBDialog<TdlgFkOrderLimits>(QLatin1String(TdlgFkOrderLimits::kClassName));
    return true;
  }();
  (void)registered;
}

int ShowFkOrderLimits(QObject* Owner, table::TVyxStore* Store) {
  // The dialog is created by its class name below, so the name has to be registered first.
  RegisterFkOrderLimitsDialog();
  if (!Store)
    if (transactions::ITransactionMainWindow* main = transactions::TransactionMainWindow()) Store = main->MainStore();
  transactions::TdlgBaseHB* dialog = transactions::CreateHBDialog(QLatin1String(TdlgFkOrderLimits::kClassName), Owner,
                                                                  nullptr, Store, nullptr, transactions::dmEnter);
  // Left empty, since the controls are filled from the profile and not from parameters.
  table::TVyxParams none;
  dialog->RestoreParams(&none);
  return dialog->ShowModal();
}

// ---- TFkOrderLimitValidator ----

TFkOrderLimitValidator::TFkOrderLimitValidator()
    : TTransactionValidator(
          transactions::TTransactionValidatorModes{transactions::tvmInteractive, transactions::tvmBatch}) {}

// Absent is set on every path, while Time is written only when the result is true. Callers must
// therefore look at Absent before they treat false as a refusal.
bool TFkOrderLimitValidator::ActivationTimeOf(const rtl::Variant& Value, rtl::TDateTime& Time, bool& Absent) {
  Absent = Value.IsEmpty() || Value.IsNull();
  if (Absent) return false;
  if (Value.Type() == rtl::varDate) {
    Time = Value.ToDateTime();
    return true;
  }
  // The trading system takes "C" for the time it receives the order; any
  // other value that is no time could slip past the window, so it is refused.
  if (Value.IsStr() && Value.ToString() == QString(QChar(kCurrentTimeMarker))) {
    marketdata::IIvraFacade* facade = marketdata::IvraFacade();
    // Without a facade there is no clock to compare with; the result is false with Absent false,
    // so the order is refused rather than let through unchecked.
    if (!facade) return false;
    Time = facade->SystemDateTime();
    return true;
  }
  return false;
}

// With a window of 10:00 to 18:45 the bounds are 36,000,000 and 67,500,000. An order at
// 18:45:00.000 passes, one at 18:45:00.001 does not, whatever its date.
bool TFkOrderLimitValidator::InWindow(rtl::TDateTime Time, rtl::TDateTime From, rtl::TDateTime To) {
  const int64_t t = LimitMSecOfDay(Time);
  return t >= LimitMSecOfDay(From) && t <= LimitMSecOfDay(To);
}

// Returns mrYes to let the transaction go on and mrNo to stop it. The tests run from the user's
// access through the profile to the order itself, and the first one that finds nothing to check
// ends the call. Mode goes only to the base class, so batches are held to the same window and show
// the same message.
int TFkOrderLimitValidator::Validate(transactions::TValidationManager* Manager, const QString& Transaction,
                                     table::TVyxParams* Params, transactions::TTransactionValidatorMode Mode) {
  TTransactionValidator::Validate(Manager, Transaction, Params, Mode);
  if (!Params) return forms::mrYes;
  transactions::ITransactionMainWindow* main = transactions::TransactionMainWindow();
  QAction* action = main ? main->MainAction(QStringLiteral("FkOrderLimits")) : nullptr;
  if (!action || !main->ActionAccessible(action)) return forms::mrYes;
  const TKVProfile::TFkOrderLimits* window = CheckedLimits();
  if (!window || !window->CheckActivationTime) return forms::mrYes;
  const TKVProfile::TFkOrderLimits& limits = *window;
  const rtl::Variant value = Params->Get(QStringLiteral("ACTIVATIONTIME"));
  rtl::TDateTime time = 0;
  bool absent = false;
  const bool isTime = ActivationTimeOf(value, time, absent);
  // The order of the tests matters: an absent time passes, and time is compared only if it was
  // really read. A value that is neither absent nor a time falls through to the refusal.
  if (absent || (isTime && InWindow(time, limits.ActivationTimeFrom, limits.ActivationTimeTo))) return forms::mrYes;
  const QString details =
      rtl::Format(foundation::ConstText(QStringLiteral("FkActivationTimeBreach")),
                  rtl::TimeToStr(limits.ActivationTimeFrom), rtl::TimeToStr(limits.ActivationTimeTo));
  forms::TaskMessageDlgFor(Manager ? Manager->PopupParent() : nullptr,
                           foundation::ConstText(QStringLiteral("FkOrderLimitBreach")), forms::mtWarning,
                           {forms::mrClose}, 0, forms::mrClose, nullptr, details);
  return forms::mrNo;
}

void RegisterFkOrderLimitValidator() {
  // The name is bound to a factory that makes a new validator at each call, which suffices because
  // the validator holds no state.
  SetValidatorClass(QStringLiteral("TFkOrderLimitValidator"),
                    [] { return std::make_unique<TFkOrderLimitValidator>(); });
}

}  // namespace edition
