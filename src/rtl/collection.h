// Persistent objects and collections: the assign protocol (TPersistent) and
// the owning list of items with update notification (TCollection) that
// parameter sets, column lists and settings are built on.
// A collection owns its items; an item deleted on its own leaves its collection.
#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace rtl {

class TCollection;

// The assign protocol: Assign asks the source to assign itself into this
// object (AssignTo); a pair that has no way to do so raises EConvertError
// "Cannot assign a <source class> to a <destination class>".
class TPersistent {
public:
  TPersistent() = default;
  TPersistent(const TPersistent&) = delete;
  TPersistent& operator=(const TPersistent&) = delete;
  virtual ~TPersistent() = default;

  // A null source raises the error too, naming "nil".
  virtual void Assign(const TPersistent* Source);
  // Default: the assignment error.
  virtual void AssignTo(TPersistent* Dest) const;
  // Who owns this object, for the collections that need to know; nullptr by default.
  virtual TPersistent* GetOwner() const { return nullptr; }

  // The class name as the assignment error shows it, without namespaces.
  QString ClassName() const;

protected:
  [[noreturn]] void AssignError(const TPersistent* Source) const;
};

// An item of a collection. Create it without a collection and let the
// collection's Add insert it, or have the most derived constructor call
// SetCollection last, once the item is fully built: joining notifies the
// collection, which may look at the item. For the same reason an item with
// state of its own leaves (SetCollection(nullptr)) first in its destructor.
class TCollectionItem : public TPersistent {
public:
  TCollectionItem() = default;
  // Leaves the collection (which notifies it) before the item goes.
  ~TCollectionItem() override;

  TCollection* Collection() const { return fCollection; }
  // Leaves the old collection and joins the new one; nullptr only leaves.
  void SetCollection(TCollection* NewCollection);
  // The position in the collection, -1 without one.
  int Index() const;
  // Moves the item; the whole collection counts as changed.
  void SetIndex(int NewIndex);
  // Unique within the collection for its lifetime, in order of joining.
  int ID() const { return fId; }
  QString DisplayName() const { return GetDisplayName(); }

  TPersistent* GetOwner() const override;

protected:
  // Tells the collection: this item (or, with AllItems, everything) changed.
  // Dropped while the collection's update bracket is open.
  void Changed(bool AllItems);
  // Default: the class name.
  virtual QString GetDisplayName() const;

private:
  friend class TCollection;
  TCollection* fCollection = nullptr;
  int fId = 0;
};

enum TCollectionNotification { cnAdded, cnExtracting, cnDeleting };

class TCollection : public TPersistent {
public:
  using ItemFactory = std::function<std::unique_ptr<TCollectionItem>()>;

  template <class T>
  static ItemFactory FactoryOf() {
    return [] { return std::unique_ptr<TCollectionItem>(std::make_unique<T>()); };
  }

  explicit TCollection(ItemFactory Factory);
  // Deletes the items without raising updates.
  ~TCollection() override;

  // A new item from the factory, appended.
  TCollectionItem* Add();
  // A new item at Index (0..Count).
  TCollectionItem* Insert(int Index);
  void Delete(int Index);
  void Clear();
  int Count() const { return static_cast<int>(fItems.size()); }
  // Out of range: EListError "List index out of bounds (%d)".
  TCollectionItem* Items(int Index) const;
  // Assigns Value into the item at Index.
  void SetItem(int Index, const TCollectionItem* Value);
  TCollectionItem* FindItemID(int Id) const;

  // Updates are collected while a bracket is open; closing the outermost one
  // raises one Update for the whole collection.
  virtual void BeginUpdate();
  virtual void EndUpdate();
  int UpdateCount() const { return fUpdateCount; }

  // From another collection: inside one bracket, clears this one and adds a
  // new item assigned from each source item. Other sources go to TPersistent.
  void Assign(const TPersistent* Source) override;

protected:
  // Item changed, or nullptr when the whole collection did. Raised per change
  // outside brackets and once when the outermost bracket closes.
  virtual void Update(TCollectionItem* Item);
  virtual void Notify(TCollectionItem* Item, TCollectionNotification Action);
  // Raises Update(nullptr) unless a bracket is open.
  void Changed();
  // Deletes every item without raising updates; for destructors of derived
  // collections whose items must go while the derived parts still exist.
  void DestroyItems();

private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* Item);
  void RemoveItem(TCollectionItem* Item);
  // Takes the item out (its handlers' errors pass on), then deletes it.
  void DeleteDetached(TCollectionItem* Item);

  ItemFactory fFactory;
  QList<TCollectionItem*> fItems;
  int fUpdateCount = 0;
  int fNextId = 0;
};

// A collection that answers who owns it.
class TOwnedCollection : public TCollection {
public:
  TOwnedCollection(TPersistent* Owner, ItemFactory Factory) : TCollection(std::move(Factory)), fOwner(Owner) {}
  TPersistent* GetOwner() const override { return fOwner; }

private:
  TPersistent* fOwner;
};

}  // namespace rtl
