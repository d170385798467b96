// Action lists: the actions of one feature module or form, with the update
// event through which their owner decides their state, and the main window's
// list of them, which the broadcast bus keeps in step with its listeners.
// User-interface thread only.
#pragma once

#include <QAction>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

namespace foundation {

class TActionList : public QObject {
  Q_OBJECT

public:
  // Asked for each action of the list before the action's own update;
  // Handled set means the list's owner decided the action's state.
  using TUpdateEvent = std::function<void(QAction* Action, bool& Handled)>;

  explicit TActionList(QObject* Owner = nullptr) : QObject(Owner) {}

  // The actions are borrowed (their owner is the module or form); one that
  // is destroyed leaves the list.
  void Add(QAction* Action);
  void Remove(QAction* Action);
  int Count() const;
  QAction* Action(int Index) const;
  QList<QAction*> Actions() const;
  // The first live action of the list named Name; nullptr without one. Read
  // by name on every idle pass, so kept in an index that follows the names.
  QAction* Find(const QString& Name) const;

  // Runs OnUpdate for one action; true when it handled the action.
  bool UpdateAction(QAction* Action);

  TUpdateEvent OnUpdate;

private:
  void ForgetIndex() { fIndexValid = false; }

  QList<QPointer<QAction>> fActions;
  // Name to the first action of that name; rebuilt on the first lookup after
  // an action came, went or was renamed.
  mutable QHash<QString, QAction*> fIndex;
  mutable bool fIndexValid = false;
};

// The main window's list of action lists; the lists are borrowed, and a list
// that is destroyed is no longer listed.
class TActionLists {
public:
  int Count() const;
  TActionList* Item(int Index) const;
  int IndexOf(const TActionList* List) const;
  // Appends the list unless it is listed already.
  void Add(TActionList* List);
  void Remove(const TActionList* List);

private:
  QList<TActionList*> Live() const;
  QList<QPointer<TActionList>> fItems;
};

}  // namespace foundation
