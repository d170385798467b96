// Action groups: the lists of actions, each with display options, from which
// the menus and toolbars of a table window are built. An item lets go of its
// action by itself when the action is destroyed, so a group never points at a
// freed action. The actions are not owned; the group owns its items.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "rtl/collection.h"
#include "table/data_types.h"

namespace table {

class TContainedAction;
class TVyxActionItems;

// Read by the menus and windows built from a group; the library only keeps them.
enum TVyxActionOption : uint8_t { aoRequireRecord, aoDefault, aoNoImage, aoBuySell, aoCanBeHidden };
using TVyxActionOptions = TEnumSet<TVyxActionOption, uint8_t>;

// Hears the destruction of the components it was attached to and passes each
// one to fOnRemove; the component is already being destroyed by then, so the
// handler may compare the pointer but must not use the object.
class TRemoveNotifier : public QObject {
  Q_OBJECT

public:
  using TRemoveEvent = std::function<void(QObject* Sender)>;

  explicit TRemoveNotifier(QObject* Parent = nullptr) : QObject(Parent) {}

  // One subscription per call, so that several holders of the same component
  // can each drop their own without cutting off the others.
  QMetaObject::Connection FreeNotification(QObject* Component);

  void SetOnRemove(TRemoveEvent Value) { fOnRemove = std::move(Value); }

protected:
  // The removal of Component: fOnRemove first, then whatever a descendant adds.
  virtual void Notification(QObject* Component);

private:
  TRemoveEvent fOnRemove;
};

class TVyxActionItem : public rtl::TCollectionItem {
public:
  TVyxActionItem() = default;
  // Lets go of the action first, so that its destruction cannot reach a freed item.
  ~TVyxActionItem() override;

  // None for a separator.
  TContainedAction* Action() const { return fAction; }
  // A different action: the old one's notification is dropped, the new one's
  // requested from the collection's notifier, and the collection told.
  void SetAction(TContainedAction* Value);
  TVyxActionOptions Options() const { return fOptions; }
  void SetOptions(TVyxActionOptions Value);

  // Into another item: Action, then Options.
  void AssignTo(rtl::TPersistent* Dest) const override;

protected:
  // The action's name, its class name when it has none, "-" without an action.
  QString GetDisplayName() const override;

private:
  friend class TVyxActionItems;

  TContainedAction* fAction = nullptr;
  // The same object seen as QObject, taken while it was alive: the notifier
  // hands over a component whose derived parts are already gone.
  const QObject* fActionObject = nullptr;
  QMetaObject::Connection fNotification;
  TVyxActionOptions fOptions;
};

class TVyxActionItems : public rtl::TOwnedCollection {
public:
  // The owner (a group, an action, or none) is only reported.
  explicit TVyxActionItems(QObject* AOwner = nullptr);
  // The items go first, then the notifier.
  ~TVyxActionItems() override;

  TVyxActionItem* Add() { return static_cast<TVyxActionItem*>(TCollection::Add()); }
  TVyxActionItem* GetItem(int Index) const { return static_cast<TVyxActionItem*>(Items(Index)); }
  void SetItem(int Index, const TVyxActionItem* Value) { TCollection::SetItem(Index, Value); }
  QObject* Owner() const { return fOwner; }

  // The first item holding Action, -1 (nullptr) when none does.
  int IndexOf(const TContainedAction* Action) const;
  TVyxActionItem* FindItem(const TContainedAction* Action) const;
  // Asks the action of every item, in order, to update itself.
  void UpdateActions();

private:
  friend class TVyxActionItem;
  // Every item still holding the destroyed action lets go of it.
  void ActionRemoved(QObject* Sender);

  std::unique_ptr<TRemoveNotifier> fNexus;
  QObject* fOwner;
};

class TVyxActionGroup : public QObject {
  Q_OBJECT

public:
  explicit TVyxActionGroup(QObject* AOwner = nullptr);
  ~TVyxActionGroup() override;

  TVyxActionItems* Items() const { return fItems.get(); }
  // Copies the given items (their actions and options).
  void SetItems(const TVyxActionItems* Value);

private:
  std::unique_ptr<TVyxActionItems> fItems;
};

}  // namespace table
