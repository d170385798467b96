// The skeleton of the table library: items with an owner, the notifications
// that climb the owner chain (where a prepare may be vetoed by raising), owning
// lists with their growth rule, named items and name lists, and active items
// that are built while they, their list and the list's table are switched on.
// Stores, tables, columns, records and views all derive from these classes.
#pragma once

#include "rtl/ref.h"
#include "rtl/scope_guard.h"
#include "table/containers/list_enumerator.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace table {

class TVyxItem;
class TVyxTable;

enum TVyxSphere : uint8_t { spData, spMeta };

// The ordinal is what listeners compare.
enum TVyxAction : uint8_t {
  acObjectDestroy,
  acPrepareInsert,
  acConfirmInsert,
  acPrepareDelete,
  acConfirmDelete,
  acPrepareRename,
  acConfirmRename,
  acPrepareUpdate,
  acConfirmUpdate,
  acStatusChanged,
};

struct TNotification {
  TVyxItem* Sender = nullptr;
  TVyxAction Action = acObjectDestroy;
  // The item inserted or deleted; nullptr when the notification is about the sender.
  TVyxItem* Target = nullptr;
  int32_t Index = 0;
};

// An item is freed through Free (or a VyxPtr), never by a bare delete: the
// destroy notification must run while the whole object still exists, since the
// lists and tables that hear it look at the item.
class TVyxItem {
public:
  explicit TVyxItem(TVyxItem* aOwner = nullptr) : fOwner(aOwner) {}
  TVyxItem(const TVyxItem&) = delete;
  TVyxItem& operator=(const TVyxItem&) = delete;
  virtual ~TVyxItem();

  // Announces the destruction, then deletes. Safe on nullptr.
  static void Free(TVyxItem* Item);

  virtual TVyxSphere Sphere() const { return spData; }
  // The entry of a notification: passes it to the owner; the root hands it to
  // its own Broadcast.
  virtual void Notification(TNotification& N);
  // The handler at the root and in broadcasting lists; nothing here.
  virtual void Broadcast(TNotification& N) {}

  void Notify(TVyxAction Action, TVyxItem* Target, int Index);

  TVyxItem* Owner() const { return fOwner; }
  bool Destroying() const { return fDestroying; }

protected:
  // Runs once, before the destructors: announces acObjectDestroy. Classes
  // that must act first (an active item switches itself off) override it and
  // call the inherited one last.
  virtual void BeforeDestruction();

  TVyxItem* fOwner = nullptr;

private:
  friend class TVyxList;
  bool fDestroying = false;
};

struct VyxFree {
  void operator()(TVyxItem* Item) const { TVyxItem::Free(Item); }
};
template <class T>
using VyxPtr = std::unique_ptr<T, VyxFree>;

// Adoption of a new item: Add sets the item up and hands it to its owner.
// When Add raises, the item is freed (leaving a list again, with its delete
// notifications, if it had entered one) and Add's error passes on; an error of
// that Free is dropped, the adoption's own being the one to report.
template <class T, class AddFn>
T* Adopt(VyxPtr<T> Item, AddFn Add) {
  rtl::ScopeGuard refused([&Item] { TVyxItem::Free(Item.release()); });
  Add(Item.get());
  refused.Cancel();
  return Item.release();
}

class TVyxList : public TVyxItem {
public:
  TVyxList(TVyxItem* aOwner, bool OwnsObjects, bool Broadcaster);
  ~TVyxList() override;

  void Notification(TNotification& N) override;
  void Broadcast(TNotification& N) override;

  // Virtual so that a list can keep its items elsewhere (the table's record
  // list keeps them in a skip list).
  virtual TVyxItem* Get(int Index) const;
  virtual int GetCount() const { return fCount; }
  int Count() const { return GetCount(); }
  TVyxItem* Items(int Index) const { return Get(Index); }
  int Capacity() const { return fLimit; }
  bool OwnsObjects() const { return fOwnsObjects; }
  bool Broadcaster() const { return fBroadcaster; }

  void Add(TVyxItem* Item) { Insert(GetCount(), Item); }
  void Insert(int Index, TVyxItem* Item);
  void Delete(int Index);
  // The former index, -1 (and nothing sent) when absent.
  int Remove(TVyxItem* Item);
  // No notification.
  void Move(int CurIndex, int NewIndex);
  virtual void Clear();
  bool Contains(TVyxItem* Item) const { return IndexOf(Item) >= 0; }
  virtual int IndexOf(TVyxItem* Item) const;

  int MaximumCapacity() const { return fMaximumCapacity; }
  void SetMaximumCapacity(int Value);

  rtl::Ref<IListEnumerator> GetEnumerator(TListEnumeratorDirection Direction = ledForward);

protected:
  void BeforeDestruction() override;

  virtual void SetCapacity(int NewCapacity);
  virtual void InsertItem(int Index, TVyxItem* Item);
  virtual void DeleteItem(int Index);
  virtual void MoveItem(int CurIndex, int NewIndex);
  virtual void ClearItems();
  // A full list at its maximum raises "MaximumCapacity".
  void CheckMaximumCapacity() const;
  static void SetOwner(TVyxItem* Item, TVyxItem* Owner) { Item->fOwner = Owner; }

  TVyxItem** RawItems() const { return fItems.get(); }

private:
  std::unique_ptr<TVyxItem*[]> fItems;
  int fCount = 0;
  int fLimit = 0;
  bool fBroadcaster;
  bool fOwnsObjects;
  int fMaximumCapacity = 0;
};

// Walks a list by index; the list must outlive the walk.
class TVyxListEnumerator final : public IListEnumerator, public rtl::RefCounted {
public:
  TVyxListEnumerator(TVyxList* aItems, TListEnumeratorDirection aOrder);
  void* GetCurrent() override;
  bool MoveNext() override;

private:
  TVyxList* fItems;
  int fIndex;
  TListEnumeratorDirection fOrder;
};

class TVyxName : public TVyxItem {
public:
  TVyxName(TVyxItem* aOwner, const QString& aName) : TVyxItem(aOwner), fName(aName) {}

  TVyxSphere Sphere() const override { return spMeta; }
  const QString& Name() const { return fName; }
  // Sends the rename pair; a veto (a duplicate in the list) restores the old name.
  void SetName(const QString& Value);

protected:
  QString fName;
};

// Names compare without case through the user's locale. Names are 7-bit ASCII
// by rule, for which this is a plain case-insensitive comparison.
int CompareNames(const QString& A, const QString& B);
bool SameNames(const QString& A, const QString& B);

class TVyxNameList : public TVyxList {
public:
  using TVyxList::TVyxList;

  TVyxSphere Sphere() const override { return spMeta; }
  void Notification(TNotification& N) override;

  TVyxName* GetName(int Index) const { return static_cast<TVyxName*>(Get(Index)); }
  // The text naming a missing item in the "NameNotFound" message.
  virtual QString ItemName(const QString& Name) const { return Name; }
  virtual TVyxName* Find(const QString& Name) const;

  int IndexOfName(const QString& Name) const;
  // Raises "NameNotFound".
  TVyxName* ItemByName(const QString& Name) const;
  // Base, or the first free "Base_0", "Base_1" ...
  QString UniqueName(const QString& Base) const;
  // Raises "DuplicateName" when another item has an equal name.
  void CheckDuplicateName(TVyxName* Item) const;
  void SortByName();

private:
  void QuickSortByName(int L, int R);
};

class TVyxActiveItem;

class TVyxActiveList : public TVyxNameList {
public:
  // The table passes itself twice: as the owning item and as the table.
  TVyxActiveList(TVyxItem* aOwner, TVyxTable* aTable);
  ~TVyxActiveList() override;

  void Notification(TNotification& N) override;
  void Clear() override;
  virtual bool IsActual() const { return fActive && fTable != nullptr; }

  bool Active() const { return fActive; }
  void SetActive(bool Value);
  TVyxTable* Table() const { return fTable; }
  TVyxActiveItem* GetActiveItem(int Index) const;

protected:
  void BeforeDestruction() override;

  bool fActive = true;
  TVyxTable* fTable;
};

class TVyxActiveItem : public TVyxName {
public:
  using TVyxName::TVyxName;

  bool Active() const { return fActive; }
  void SetActive(bool Value);
  bool Actual() const { return fActual; }
  // Releases and builds again, only when built.
  void Refresh();

  virtual bool CanBeActual() const;
  TVyxActiveList* Group() const { return fGroup; }
  TVyxTable* Table() const { return fTable; }

protected:
  friend class TVyxActiveList;

  virtual void Activate() {}
  virtual void Deactivate() {}
  void UpdateActual();
  void BeforeDestruction() override;

  bool fActive = false;
  bool fActual = false;
  TVyxActiveList* fGroup = nullptr;
  TVyxTable* fTable = nullptr;
};

}  // namespace table
