/*
 * Keeps actions, and lists of actions, in order through guarded pointers, so objects deleted
 * elsewhere drop out by themselves. Their empty entries stay stored until the next Remove, and
 * counting, indexing and searching skip them. Finding an action by name uses an index that is
 * built on demand and dropped when membership or a name changes.
 */
#include "foundation/application/action_lists.h"

#include <algorithm>

namespace foundation {

void TActionList::Add(QAction* Action) {
  if (!Action || Actions().contains(Action)) return;
  fActions.append(Action);
  ForgetIndex();
  // Without these two connections the index could still answer to an old name or hold an entry for
  // a deleted action.
  connect(Action, &QObject::objectNameChanged, this, &TActionList::ForgetIndex);
  connect(Action, &QObject::destroyed, this, &TActionList::ForgetIndex);
}

void TActionList::Remove(QAction* Action) {
  // Empty entries are swept out too, so passing null just tidies the list.
  fActions.removeIf([Action](const QPointer<QAction>& Item) { return Item.isNull() || Item.data() == Action; });
  if (Action) disconnect(Action, nullptr, this, nullptr);
  ForgetIndex();
}

QAction* TActionList::Find(const QString& Name) const {
  if (!fIndexValid) {
    fIndex.clear();
    for (const QPointer<QAction>& item : fActions)
      if (item && !fIndex.contains(item->objectName())) fIndex.insert(item->objectName(), item.data());
    fIndexValid = true;
  }
  return fIndex.value(Name, nullptr);
}

QList<QAction*> TActionList::Actions() const {
  QList<QAction*> result;
  result.reserve(fActions.size());  // read on every idle pass
  for (const QPointer<QAction>& item : fActions)
    if (item) result.append(item.data());
  return result;
}

int TActionList::Count() const {
  return int(std::count_if(fActions.cbegin(), fActions.cend(),
                           [](const QPointer<QAction>& Item) { return !Item.isNull(); }));
}

QAction* TActionList::Action(int Index) const {
  if (Index < 0) return nullptr;
  for (const QPointer<QAction>& item : fActions)
    if (item && Index-- == 0) return item.data();
  return nullptr;
}

bool TActionList::UpdateAction(QAction* Action) {
  // Stays false when no handler is assigned.
  bool handled = false;
  if (OnUpdate) OnUpdate(Action, handled);
  return handled;
}

QList<TActionList*> TActionLists::Live() const {
  QList<TActionList*> result;
  result.reserve(fItems.size());
  for (const QPointer<TActionList>& item : fItems)
    if (item) result.append(item.data());
  return result;
}

int TActionLists::Count() const { return int(Live().size()); }

TActionList* TActionLists::Item(int Index) const {
  const QList<TActionList*> live = Live();
  return Index >= 0 && Index < live.size() ? live[Index] : nullptr;
}

// Positions count live lists only, matching Item, and shift down when an earlier list is deleted.
int TActionLists::IndexOf(const TActionList* List) const { return int(Live().indexOf(List)); }

void TActionLists::Add(TActionList* List) {
  if (List && IndexOf(List) < 0) fItems.append(List);
}

void TActionLists::Remove(const TActionList* List) {
  fItems.removeIf(
      [List](const QPointer<TActionList>& Item) { return Item.isNull() || Item.data() == List; });
}

}  // namespace foundation
