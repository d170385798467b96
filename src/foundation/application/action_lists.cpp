#include "foundation/application/action_lists.h"

namespace foundation {

void TActionList::Add(QAction* Action) {
  if (Action && !Actions().contains(Action)) fActions.append(Action);
}

void TActionList::Remove(QAction* Action) {
  fActions.removeIf([Action](const QPointer<QAction>& Item) { return Item.isNull() || Item.data() == Action; });
}

QList<QAction*> TActionList::Actions() const {
  QList<QAction*> result;
  result.reserve(fActions.size());  // read on every idle pass
  for (const QPointer<QAction>& item : fActions)
    if (item) result.append(item.data());
  return result;
}

int TActionList::Count() const { return int(Actions().size()); }

QAction* TActionList::Action(int Index) const {
  const QList<QAction*> actions = Actions();
  return Index >= 0 && Index < actions.size() ? actions[Index] : nullptr;
}

bool TActionList::UpdateAction(QAction* Action) {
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

int TActionLists::IndexOf(const TActionList* List) const { return int(Live().indexOf(List)); }

void TActionLists::Add(TActionList* List) {
  if (List && IndexOf(List) < 0) fItems.append(List);
}

void TActionLists::Remove(const TActionList* List) {
  fItems.removeIf(
      [List](const QPointer<TActionList>& Item) { return Item.isNull() || Item.data() == List; });
}

}  // namespace foundation
