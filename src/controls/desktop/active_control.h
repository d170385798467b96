// Whether the keyboard focus is inside a control and whether its form is the
// active one: TActivator hooks one control (its mouse presses and the focus
// changes of the application), TFocusMonitor tells its listeners when a form
// becomes active, and TCustomActiveControl is the bordered control that
// carries an activator. The caption panels derive from it.
// User-interface thread only; handlers run synchronously inside Qt's signals.
#pragma once

#include "controls/desktop/bordered_control.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace controls {

enum class TActivity {
  acInactive,
  // The focus is inside the control but its form is not the active form.
  acSelected,
  // The focus is inside the control and its form is active.
  acComplete,
};

// The form a control lies on: its nearest ancestor that is a window; none for
// a control without parent.
QWidget* FindParentForm(const QWidget* Control);
// The same, where lying on no form is an assertion failure "Parent Form is undefined".
QWidget* ParentFormOf(const QWidget* Control);
// The control that Container's tab order gives after Current (which may be
// none), forward or backward, without leaving Container.
QWidget* NextTabStop(QWidget* Container, QWidget* Current, bool Forward);
// Whether a control can take the keyboard focus now.
bool CanFocus(const QWidget* Control);

class IFocusListener {
public:
  virtual void FocusChanged(QWidget* Activated, QWidget* Deactivated) = 0;

protected:
  ~IFocusListener() = default;
};

// The process-wide list of focus listeners; one instance exists while at least
// one listener is registered.
class TFocusMonitor : public QObject {
  Q_OBJECT

public:
  static void RegisterFocusListener(IFocusListener* Listener);
  static void WithdrawFocusListener(IFocusListener* Listener);
  // The live monitor, none while no listener is registered.
  static TFocusMonitor* Instance();

  // A form was activated: its focused control goes to every listener in
  // registration order. A sender that is no form is an assertion failure.
  void FormActivated(QObject* Sender);

  ~TFocusMonitor() override;

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  TFocusMonitor();

  QList<IFocusListener*> fList;
};

// What a hook hears of its target.
struct THookMessage {
  enum TKind { hmMouseActivate, hmFocusChanging, hmFormActivate };
  TKind Kind;
  // The control gaining the focus (changing focus, form activation).
  QWidget* Control = nullptr;
};

class TWndProcHook : public QObject {
  Q_OBJECT

public:
  using THookEvent = std::function<void(QWidget* Sender, const THookMessage& Message, bool& Handled)>;

  explicit TWndProcHook(QObject* Owner = nullptr);
  ~TWndProcHook() override;

  QWidget* Target() const { return fTarget.data(); }
  // With a target the hook subscribes, without one it unsubscribes; a freed
  // target is dropped.
  void SetTarget(QWidget* Value);
  bool SubscriptionActive() const { return fSubscriptionToMessagesActive; }

  const THookEvent& OnHook() const { return fOnHook; }
  void SetOnHook(THookEvent Value) { fOnHook = std::move(Value); }

protected:
  // Subscribing twice or unsubscribing while not subscribed are assertion failures.
  virtual void Subscribe();
  virtual void Unsubscribe();
  // Every message ends here: it goes to OnHook with the target as sender.
  virtual void HandleMessage(QWidget* Sender, const THookMessage& Message);

private:
  void TargetDestroyed();

  QPointer<QWidget> fTarget;
  QMetaObject::Connection fTargetDestroyed;
  THookEvent fOnHook;
  bool fSubscriptionToMessagesActive = false;
};

class TActivator : public TWndProcHook, public IFocusListener {
  Q_OBJECT

public:
  using TNotifyEvent = std::function<void(QWidget* Sender)>;

  explicit TActivator(QObject* Owner = nullptr);
  ~TActivator() override;

  TActivity Activity() const { return fActivity; }
  // The last control inside the target that received the focus.
  QWidget* Selected() const { return fSelected.data(); }
  const TNotifyEvent& OnChange() const { return fOnChange; }
  void SetOnChange(TNotifyEvent Value) { fOnChange = std::move(Value); }

  void FocusChanged(QWidget* Activated, QWidget* Deactivated) override;
  // Recomputes the activity and fires OnChange when it changed.
  void UpdateActivity();

protected:
  void Subscribe() override;
  void Unsubscribe() override;
  void HandleMessage(QWidget* Sender, const THookMessage& Message) override;

private:
  // Focuses the last inner control, else the target's last tab stop; false
  // when nothing took the focus.
  bool FocusSelected();
  void FocusSelectedOrTarget();
  void ApplicationFocusChanged(QWidget* Old, QWidget* Now);

  TActivity fActivity = TActivity::acInactive;
  QPointer<QWidget> fSelected;
  TNotifyEvent fOnChange;
  QMetaObject::Connection fMouseActivate;
  QMetaObject::Connection fFocusChanging;
  bool fDestroying = false;
};

class TCustomActiveControl : public TCustomBorderedControl {
  Q_OBJECT

public:
  explicit TCustomActiveControl(QWidget* Parent = nullptr);
  ~TCustomActiveControl() override;

  TActivity Activity() const { return fActivator->Activity(); }
  TActivator* Activator() const { return fActivator.get(); }

protected:
  // Every change repaints; a control that gets the focus comes to the front.
  virtual void ActivityChanged();
  bool event(QEvent* Event) override;

private:
  std::unique_ptr<TActivator> fActivator;
};

}  // namespace controls
