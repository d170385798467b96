// The action that menus, toolbars and action groups hold: a QAction with the
// update step that windows hook their enabling and checking into. Groups ask
// every action they list to update itself before a menu is shown.
#pragma once

#include <QAction>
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

  TUpdateEvent OnUpdate;
};

}  // namespace table
