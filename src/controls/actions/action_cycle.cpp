/*
 * Refreshes table actions from three triggers (a timer, a menu about to open, a focus change in a
 * watched window) and tells which menu or button fired an action. The timer and focus paths run
 * UpdateActions over the held list, while a menu updates its own items, listed or not. The firing
 * question is answered from the last click or key that an application-wide event filter noted.
 */
#include "controls/actions/action_cycle.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QWidget>
#include <algorithm>

#include "table_actions/contained_action.h"

namespace controls {

namespace {

// Notes the object that last received a click or a key; installed on the
// application with the first question.
class FiringTracker : public QObject {
public:
  // The tracker is a child of the application and is destroyed with it. The QPointer then reads
  // null, so a later application gets a new tracker; without an application the result is null.
  static FiringTracker* Instance() {
    static QPointer<FiringTracker> tracker;
    if (!tracker && QCoreApplication::instance()) {
      tracker = new FiringTracker(QCoreApplication::instance());
      QCoreApplication::instance()->installEventFilter(tracker);
    }
    return tracker;
  }
  QObject* Last() const { return fLast; }

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    switch (Event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::KeyPress:
        fLast = Watched;
        break;
      default:
        break;
    }
    // False lets the event go on to its receiver; true would swallow clicks and keys throughout
    // the application.
    return false;
  }

private:
  using QObject::QObject;
  QPointer<QObject> fLast;
};

}  // namespace

QObject* FiringComponent(QAction* Action) {
  FiringTracker* tracker = FiringTracker::Instance();
  QObject* last = tracker ? tracker->Last() : nullptr;
  // Only the action's own menus and buttons count: the last click may have
  // gone elsewhere (a shortcut reaches the action itself).
  return last && Action && Action->associatedObjects().contains(last) ? last : nullptr;
}

TVyxActionUpdater::TVyxActionUpdater(QObject* Owner) : QObject(Owner) {
  // Starts the tracking now, so that a click made before the first FiringComponent call is already
  // noted. The timer stays idle until SetInterval gets a positive value.
  FiringTracker::Instance();
  connect(&fTimer, &QTimer::timeout, this, &TVyxActionUpdater::UpdateActions);
}

TVyxActionUpdater::~TVyxActionUpdater() = default;

void TVyxActionUpdater::AddAction(table::TContainedAction* Action) {
  if (!Action) return;
  for (const auto& held : fActions)
    if (held == Action) return;
  fActions.emplace_back(Action);
}

void TVyxActionUpdater::RemoveAction(table::TContainedAction* Action) {
  fActions.erase(std::remove(fActions.begin(), fActions.end(), Action), fActions.end());
}

void TVyxActionUpdater::UpdateActions() {
  // By index: an update handler may add or remove actions.
  size_t gone = 0;
  for (size_t i = 0; i < fActions.size(); ++i) {
    table::TContainedAction* action = fActions[i].data();
    if (!action) {
      // Entries of destroyed actions are just counted here and erased after the loop, since
      // erasing now would shift the entries still to be visited.
      ++gone;
      continue;
    }
    if (action->isVisible()) action->Update();
  }
  if (gone) fActions.erase(std::remove(fActions.begin(), fActions.end(), nullptr), fActions.end());
}

void TVyxActionUpdater::WatchMenu(QMenu* Menu) {
  if (!Menu) return;
  connect(Menu, &QMenu::aboutToShow, this, [Menu] {
    for (QAction* item : Menu->actions())
      if (auto* action = qobject_cast<table::TContainedAction*>(item); action && action->isVisible()) action->Update();
  });
}

void TVyxActionUpdater::WatchWindow(QWidget* Window) {
  if (!Window) return;
  // Connected with the first window alone: one connection serves the whole list, and a second
  // would run each cycle twice.
  if (fWindows.empty() && qobject_cast<QApplication*>(QCoreApplication::instance()))
    connect(qApp, &QApplication::focusChanged, this, &TVyxActionUpdater::FocusChanged);
  fWindows.emplace_back(Window);
}

void TVyxActionUpdater::FocusChanged(QWidget* Old, QWidget* Now) {
  for (const auto& window : fWindows) {
    if (!window) continue;
    // isAncestorOf is false for the widget itself, so focus on the window proper needs the two
    // equality tests. The first window that matches ends the search, giving one cycle per focus
    // change.
    if ((Old && window->isAncestorOf(Old)) || (Now && window->isAncestorOf(Now)) || Old == window || Now == window) {
      UpdateActions();
      return;
    }
  }
}

void TVyxActionUpdater::SetInterval(int Milliseconds) {
  if (Milliseconds <= 0) {
    fTimer.stop();
    return;
  }
  fTimer.start(Milliseconds);
}

}  // namespace controls
