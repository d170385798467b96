// What Qt's actions lack and the table actions rely on: an idle update cycle
// (the actions shown are updated when a menu opens, when the focus moves
// within a watched window, and on a short timer) and the component that fired
// an action (the menu or button through which the user reached it).
// User-interface thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <vector>

#include "table/table_fwd.h"

class QAction;
class QMenu;
class QWidget;

namespace controls {

// The menu or button through which Action was just used; nullptr when it
// was fired otherwise (a shortcut, or a call of its own).
QObject* FiringComponent(QAction* Action);

class TVyxActionUpdater : public QObject {
  Q_OBJECT

public:
  static constexpr int kDefaultInterval = 250;

  explicit TVyxActionUpdater(QObject* Owner = nullptr);
  ~TVyxActionUpdater() override;

  // Actions updated by every cycle; not owned, forgotten when they go.
  void AddAction(table::TContainedAction* Action);
  void RemoveAction(table::TContainedAction* Action);
  int ActionCount() const { return int(fActions.size()); }
  // One cycle: every visible action is updated, in the order added.
  void UpdateActions();

  // The menu's visible actions are updated before it shows.
  void WatchMenu(QMenu* Menu);
  // A cycle whenever the focus enters, leaves or moves within Window.
  void WatchWindow(QWidget* Window);
  // The timer's interval in ms; 0 stops it.
  void SetInterval(int Milliseconds);
  int Interval() const { return fTimer.isActive() ? fTimer.interval() : 0; }

private:
  void FocusChanged(QWidget* Old, QWidget* Now);

  std::vector<QPointer<table::TContainedAction>> fActions;
  std::vector<QPointer<QWidget>> fWindows;
  QTimer fTimer;
};

}  // namespace controls
