/*
 * Keeps lists of actions whose items let go of an action when it is destroyed. SetAction
 * subscribes the item, through the one notifier of its collection, to QObject::destroyed of the
 * action. When the action dies, the signal runs from the notifier to ActionRemoved, which clears
 * the items that hold the dying pointer. Each change of an item ends in Changed, so the collection
 * hears of it. The items have to be destroyed before the notifier and the rest of the collection.
 */
#include "table_actions/action_group.h"

#include "table_actions/contained_action.h"

namespace table {

// ---- TRemoveNotifier -------------------------------------------------------------

QMetaObject::Connection TRemoveNotifier::FreeNotification(QObject* Component) {
  return connect(Component, &QObject::destroyed, this, &TRemoveNotifier::Notification);
}

void TRemoveNotifier::Notification(QObject* Component) {
  if (fOnRemove) fOnRemove(Component);
}

// ---- TVyxActionItem --------------------------------------------------------------

TVyxActionItem::~TVyxActionItem() {
  // A destructor is noexcept by default, so an exception leaving it would end the program.
  try {
    SetAction(nullptr);
  } catch (...) {
    // The collection's change handler failed; the item is going all the same,
    // and its subscription is already dropped.
  }
}

void TVyxActionItem::SetAction(TContainedAction* Value) {
  if (fAction == Value) return;
  // Only this item's own subscription goes: another item holding the same
  // action must still hear of its destruction.
  if (fNotification) QObject::disconnect(fNotification);
  fNotification = {};
  fAction = Value;
  fActionObject = Value;
  if (Value) {
    // An item whose collection is not a TVyxActionItems gets no subscription.
    if (auto* items = dynamic_cast<TVyxActionItems*>(Collection())) fNotification = items->fNexus->FreeNotification(Value);
  }
  Changed(false);
}

void TVyxActionItem::SetOptions(TVyxActionOptions Value) {
  if (fOptions == Value) return;
  fOptions = Value;
  Changed(false);
}

void TVyxActionItem::AssignTo(rtl::TPersistent* Dest) const {
  if (auto* item = dynamic_cast<TVyxActionItem*>(Dest)) {
    // Through the setters, so that the target subscribes with the notifier of its own collection;
    // copying the fields would copy this item's connection instead.
    item->SetAction(fAction);
    item->SetOptions(fOptions);
    return;
  }
  rtl::TCollectionItem::AssignTo(Dest);
}

QString TVyxActionItem::GetDisplayName() const {
  if (!fAction) return QStringLiteral("-");
  const QString name = fAction->objectName();
  if (!name.isEmpty()) return name;
  QString className = QString::fromLatin1(fAction->metaObject()->className());
  // Cuts off the namespace: "table::TContainedAction" is shown as "TContainedAction".
  const qsizetype scope = className.lastIndexOf(QLatin1String("::"));
  return scope >= 0 ? className.mid(scope + 2) : className;
}

// ---- TVyxActionItems -------------------------------------------------------------

TVyxActionItems::TVyxActionItems(QObject* AOwner)
    : rtl::TOwnedCollection(nullptr, FactoryOf<TVyxActionItem>()),
      fNexus(std::make_unique<TRemoveNotifier>()),
      fOwner(AOwner) {
  // Capturing this is sound because the notifier belongs to the collection and goes with it.
  fNexus->SetOnRemove([this](QObject* Sender) { ActionRemoved(Sender); });
}

TVyxActionItems::~TVyxActionItems() {
  // Destroying an item calls SetAction(nullptr), which ends in Changed; done here, that happens
  // while the collection's own members still exist.
  DestroyItems();
  fNexus.reset();
}

// A null Action finds the first item without an action, that is, the first separator.
int TVyxActionItems::IndexOf(const TContainedAction* Action) const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->fAction == Action) return i;
  return -1;
}

TVyxActionItem* TVyxActionItems::FindItem(const TContainedAction* Action) const {
  const int index = IndexOf(Action);
  return index >= 0 ? GetItem(index) : nullptr;
}

void TVyxActionItems::UpdateActions() {
  // By index, counted each time: an update handler may destroy an action or
  // change the list.
  for (int i = 0; i < Count(); ++i)
    if (TContainedAction* action = GetItem(i)->fAction) action->Update();
}

// Does not stop at the first match, because several items may hold the same action. The comparison
// uses the stored QObject pointer, as Sender no longer is a TContainedAction.
void TVyxActionItems::ActionRemoved(QObject* Sender) {
  for (int i = 0; i < Count(); ++i) {
    TVyxActionItem* item = GetItem(i);
    if (item->fAction && item->fActionObject == Sender) item->SetAction(nullptr);
  }
}

// ---- TVyxActionGroup -------------------------------------------------------------

TVyxActionGroup::TVyxActionGroup(QObject* AOwner) : QObject(AOwner), fItems(std::make_unique<TVyxActionItems>(this)) {}

TVyxActionGroup::~TVyxActionGroup() = default;

void TVyxActionGroup::SetItems(const TVyxActionItems* Value) { fItems->Assign(Value); }

}  // namespace table
