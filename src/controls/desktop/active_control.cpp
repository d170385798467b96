/*
 * Works out whether the focus lies inside a target control and whether that control's form is the
 * active window, and reports changes. Mouse presses, focus changes and form activations reach
 * TActivator as messages; it may move the focus to an inner control, recomputes the activity and
 * then passes the message to the hook's handler. Activators share one focus monitor, created for
 * the first listener and destroyed with the last withdrawal. Messages flow only while a target is
 * set, which TCustomActiveControl does for itself when it has a parent.
 */
#include "controls/desktop/active_control.h"

#include "controls/desktop/desktop_texts.h"
#include "forms/control_helpers.h"
#include "rtl/exceptions.h"

#include <QApplication>
#include <QEvent>

namespace controls {

QWidget* FindParentForm(const QWidget* Control) {
  if (Control == nullptr) return nullptr;
  // The search starts at the parent, so a window is never its own form.
  for (QWidget* w = Control->parentWidget(); w; w = w->parentWidget())
    if (w->isWindow()) return w;
  return nullptr;
}

QWidget* ParentFormOf(const QWidget* Control) {
  QWidget* form = FindParentForm(Control);
  VYX_ASSERT(form != nullptr, detail::kParentFormUndefined);
  return form;
}

QWidget* NextTabStop(QWidget* Container, QWidget* Current, bool Forward) {
  return forms::FindNextControl(Container, Current, Forward, true, false);
}

bool CanFocus(const QWidget* Control) {
  // Qt's enabled and visible states take the ancestors into account, so a control on a hidden page
  // is refused.
  return Control != nullptr && Control->focusPolicy() != Qt::NoFocus && Control->isEnabled() &&
         Control->isVisible();
}

// --- TFocusMonitor -------------------------------------------------------------

namespace {
std::unique_ptr<TFocusMonitor>& MonitorInstance() {
  static std::unique_ptr<TFocusMonitor> instance;
  return instance;
}
}  // namespace

TFocusMonitor::TFocusMonitor() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

TFocusMonitor::~TFocusMonitor() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

TFocusMonitor* TFocusMonitor::Instance() { return MonitorInstance().get(); }

void TFocusMonitor::RegisterFocusListener(IFocusListener* Listener) {
  auto& instance = MonitorInstance();
  if (!instance) instance.reset(new TFocusMonitor);
  // A listener is listed once however often it registers, so one withdrawal is enough.
  if (!instance->fList.contains(Listener)) instance->fList.append(Listener);
}

void TFocusMonitor::WithdrawFocusListener(IFocusListener* Listener) {
  auto& instance = MonitorInstance();
  if (!instance) return;
  instance->fList.removeAll(Listener);
  if (instance->fList.isEmpty()) instance.reset();
}

void TFocusMonitor::FormActivated(QObject* Sender) {
  auto* form = qobject_cast<QWidget*>(Sender);
  VYX_ASSERT(form != nullptr && form->isWindow(), detail::kUnexpectedSender);
  // A window remembers its focus child while inactive, so this may name a control without the
  // keyboard focus, or be null.
  QWidget* activated = form->focusWidget();
  // A listener may withdraw itself while it is told.
  const QList<IFocusListener*> listeners = fList;
  for (IFocusListener* listener : listeners)
    if (fList.contains(listener)) listener->FocusChanged(activated, nullptr);
}

bool TFocusMonitor::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::WindowActivate && Watched->isWidgetType() &&
      static_cast<QWidget*>(Watched)->isWindow())
    FormActivated(Watched);
  // The event is only observed; returning false lets it go on to the window.
  return false;
}

// --- TWndProcHook --------------------------------------------------------------

TWndProcHook::TWndProcHook(QObject* Owner) : QObject(Owner) {}

// A hook freed while subscribed drops its subscriptions with its connections;
// C++ gives a destructor no way to report the assertion.
TWndProcHook::~TWndProcHook() { QObject::disconnect(fTargetDestroyed); }

void TWndProcHook::SetTarget(QWidget* Value) {
  if (Value == fTarget.data()) return;
  QObject::disconnect(fTargetDestroyed);
  if (fSubscriptionToMessagesActive) Unsubscribe();
  // The order matters: Unsubscribe above still sees the old target, while an override of Subscribe
  // reads the new one through Target to connect to it.
  fTarget = Value;
  if (Value) {
    fTargetDestroyed = connect(Value, &QObject::destroyed, this, [this] { TargetDestroyed(); });
    Subscribe();
  }
}

void TWndProcHook::TargetDestroyed() {
  // Cleared first, so that nothing reached from Unsubscribe can use the dying widget.
  fTarget = nullptr;
  if (fSubscriptionToMessagesActive) Unsubscribe();
}

void TWndProcHook::Subscribe() {
  VYX_ASSERT(!fSubscriptionToMessagesActive, detail::kSubscriptionActive);
  fSubscriptionToMessagesActive = true;
}

void TWndProcHook::Unsubscribe() {
  VYX_ASSERT(fSubscriptionToMessagesActive, detail::kSubscriptionNotActive);
  fSubscriptionToMessagesActive = false;
}

void TWndProcHook::HandleMessage(QWidget* Sender, const THookMessage& Message) {
  bool handled = false;
  if (fOnHook) fOnHook(Sender, Message, handled);
}

// --- TActivator ----------------------------------------------------------------

TActivator::TActivator(QObject* Owner) : TWndProcHook(Owner) {}

TActivator::~TActivator() {
  // Must precede SetTarget, since it stops UpdateActivity from calling OnChange on an owner that
  // may be going away. The target is dropped here because in the base destructor the virtual call
  // would no longer reach this class's Unsubscribe, and the monitor would keep a dangling
  // listener.
  fDestroying = true;
  SetTarget(nullptr);
}

void TActivator::Subscribe() {
  // The base call comes first so that its assertion stops a second subscription before any
  // connection is doubled. A target that is no TWinControl has no mouse signal and delivers only
  // focus and activation messages.
  TWndProcHook::Subscribe();
  if (auto* control = qobject_cast<TWinControl*>(Target()))
    fMouseActivate = connect(control, &TWinControl::MouseActivate, this,
                             [this] { HandleMessage(Target(), {THookMessage::hmMouseActivate, nullptr}); });
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
    fFocusChanging = connect(app, &QApplication::focusChanged, this,
                             [this](QWidget* old, QWidget* now) { ApplicationFocusChanged(old, now); });
  TFocusMonitor::RegisterFocusListener(this);
}

void TActivator::Unsubscribe() {
  TWndProcHook::Unsubscribe();
  QObject::disconnect(fMouseActivate);
  QObject::disconnect(fFocusChanging);
  TFocusMonitor::WithdrawFocusListener(this);
}

void TActivator::ApplicationFocusChanged(QWidget*, QWidget* Now) {
  if (Target() == nullptr) return;
  HandleMessage(Target(), {THookMessage::hmFocusChanging, Now});
}

void TActivator::FocusChanged(QWidget* Activated, QWidget*) {
  if (Target() == nullptr) return;
  HandleMessage(Target(), {THookMessage::hmFormActivate, Activated});
}

void TActivator::HandleMessage(QWidget* Sender, const THookMessage& Message) {
  QWidget* target = Target();
  switch (Message.Kind) {
    case THookMessage::hmMouseActivate:
      FocusSelectedOrTarget();
      UpdateActivity();
      break;
    case THookMessage::hmFocusChanging: {
      QWidget* c = Message.Control;
      // Qt counts a widget among its own ancestors.
      const bool inside = c != nullptr && target != nullptr && c != target && target->isAncestorOf(c);
      if (inside) {
        // Remembered weakly: a freed control is forgotten.
        fSelected = c;
      }
      // Focus landing on the target itself is passed on to an inner control. That raises a nested
      // focus message, which finds the control already focused and goes no further. Focus going
      // elsewhere is not pulled back.
      if (c != nullptr && (c == target || inside)) FocusSelectedOrTarget();
      UpdateActivity();
      break;
    }
    case THookMessage::hmFormActivate:
      UpdateActivity();
      break;
  }
  // Called last, so a handler that reads Activity gets the updated value.
  TWndProcHook::HandleMessage(Sender, Message);
}

bool TActivator::FocusSelected() {
  QWidget* target = Target();
  // Also covers a null target, which has no form; below this line the target is valid.
  if (FindParentForm(target) == nullptr) return false;
  QWidget* control = fSelected.data();
  // The remembered control may since have been disabled, hidden or moved out of the target; the
  // search backward from no control then supplies a replacement.
  if (!CanFocus(control) || control == target || !target->isAncestorOf(control)) control = NextTabStop(target, nullptr, false);
  if (!CanFocus(control)) return false;
  if (!control->hasFocus()) control->setFocus(Qt::OtherFocusReason);
  return true;
}

void TActivator::FocusSelectedOrTarget() {
  QWidget* target = Target();
  if (target == nullptr || FocusSelected()) return;
  if (CanFocus(target) && !target->hasFocus()) target->setFocus(Qt::OtherFocusReason);
}

void TActivator::UpdateActivity() {
  if (fDestroying) return;
  TActivity activity = TActivity::acInactive;
  QWidget* target = Target();
  if (QWidget* form = FindParentForm(target)) {
    // The form's own focus child is asked for, not the application's. With an edit inside the
    // target focused, an active form gives acComplete; switching to another window leaves the edit
    // as focus child and gives acSelected; focusing a control elsewhere on the form gives
    // acInactive.
    QWidget* focused = form->focusWidget();
    if (focused != nullptr && (focused == target || target->isAncestorOf(focused)))
      activity = form == QApplication::activeWindow() ? TActivity::acComplete : TActivity::acSelected;
  }
  if (activity == fActivity) return;
  // Stored before the callback, so a nested call that finds the same activity returns without
  // firing again.
  fActivity = activity;
  if (fOnChange) fOnChange(target);
}

// --- TCustomActiveControl ------------------------------------------------------

TCustomActiveControl::TCustomActiveControl(QWidget* Parent)
    : TCustomBorderedControl(Parent), fActivator(std::make_unique<TActivator>()) {
  fActivator->SetOnChange([this](QWidget*) { ActivityChanged(); });
  // A control created without a parent gets its target later, from the ParentChange event.
  if (parentWidget()) fActivator->SetTarget(this);
}

TCustomActiveControl::~TCustomActiveControl() { fActivator.reset(); }

void TCustomActiveControl::ActivityChanged() {
  const TActivity activity = Activity();
  if (activity == TActivity::acSelected || activity == TActivity::acComplete) raise();
  update();
}

bool TCustomActiveControl::event(QEvent* Event) {
  // Qt sends this event before the parent changes, so focus changes during the move find no
  // target. The target returns only after the base class has handled ParentChange; a control left
  // without a parent stays without one.
  if (Event->type() == QEvent::ParentAboutToChange) fActivator->SetTarget(nullptr);
  const bool result = TCustomBorderedControl::event(Event);
  if (Event->type() == QEvent::ParentChange && parentWidget() != nullptr) fActivator->SetTarget(this);
  return result;
}

}  // namespace controls
