// The action that menus, toolbars and action groups hold: a QAction with the
// update step that windows hook their enabling and checking into, the image
// index and help context of the catalogues, and the component that fired it.
// Groups ask every action they list to update itself before a menu is shown.
#pragma once

#include <QAction>
#include <QPointer>
#include <cstdint>
#include <functional>

namespace table {

class TContainedAction : public QAction {
  Q_OBJECT

public:
  using TUpdateEvent = std::function<void(TContainedAction* Sender)>;

  explicit TContainedAction(QObject* Parent = nullptr) : QAction(Parent) {}

  // Runs OnUpdate; true when a handler took part, so that a caller can tell an
  // action that manages its own state from one that nobody looks after.
  virtual bool Update();
  // Update; then, when the action is enabled, triggers it (a checkable action
  // toggles). True when someone listens to the trigger; a disabled action
  // does nothing and answers false.
  virtual bool Execute();

  int ImageIndex() const { return fImageIndex; }
  void SetImageIndex(int Value) { fImageIndex = Value; }
  int32_t HelpContext() const { return fHelpContext; }
  void SetHelpContext(int32_t Value) { fHelpContext = Value; }
  // The menu, button or other component through which the action was used,
  // or none; kept only while it lives.
  QObject* ActionComponent() const { return fActionComponent; }
  void SetActionComponent(QObject* Value) { fActionComponent = Value; }

  TUpdateEvent OnUpdate;

private:
  int fImageIndex = -1;
  int32_t fHelpContext = 0;
  QPointer<QObject> fActionComponent;
};

}  // namespace table
