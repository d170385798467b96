/*
 * Implements a tree of owned items whose changes are announced up the owner chain, with the root
 * handing them to its Broadcast. Owning lists send a prepare notification before an insert or
 * delete and a confirm after it; an exception from the prepare stops the change while nothing has
 * moved yet. Name lists use the prepare step to refuse duplicates, and active lists use the same
 * notifications to link, build and release their items. Freeing an item and deleting it from its
 * list lead into each other, so the owner link is cleared first to mark who does the actual
 * delete.
 */
#include "table/item.h"

#include "rtl/collation.h"
#include "rtl/exceptions.h"
#include "rtl/scope_guard.h"
#include "table/error.h"

#include <algorithm>
#include <cstring>

namespace table {

// ---- TVyxItem --------------------------------------------------------------

TVyxItem::~TVyxItem() {
  // A bare delete skipped Free: announce now, late but better than a list
  // keeping a dangling reference.
  if (!fDestroying) {
    // Only the base part of the item is left here, so the overrides of derived classes no longer
    // run. An exception must not leave a destructor, hence the empty catch.
    fDestroying = true;
    try {
      Notify(acObjectDestroy, nullptr, 0);
    } catch (...) {
    }
  }
}

void TVyxItem::Free(TVyxItem* Item) {
  if (!Item) return;
  if (!Item->fDestroying) {
    Item->fDestroying = true;
    // Vetoed: the item lives on, and a later Free announces it again.
    rtl::ScopeGuard vetoed([Item] { Item->fDestroying = false; });
    // The owning list hears this and takes the item out, so the delete below meets an item that no
    // list owns. The flag set above keeps the destructor from announcing a second time.
    Item->BeforeDestruction();
    vetoed.Cancel();
  }
  delete Item;
}

void TVyxItem::BeforeDestruction() { Notify(acObjectDestroy, nullptr, 0); }

void TVyxItem::Notification(TNotification& N) {
  if (fOwner) fOwner->Notification(N);
  else Broadcast(N);
}

void TVyxItem::Notify(TVyxAction Action, TVyxItem* Target, int Index) {
  TNotification N;
  N.Sender = this;
  N.Action = Action;
  N.Target = Target;
  N.Index = Index;
  Notification(N);
}

// ---- TVyxList --------------------------------------------------------------

TVyxList::TVyxList(TVyxItem* aOwner, bool OwnsObjects, bool Broadcaster)
    : TVyxItem(aOwner), fBroadcaster(Broadcaster), fOwnsObjects(OwnsObjects) {}

// Inside this destructor the virtual calls reach TVyxList's own versions, not those of derived
// lists; what a derived list must do with its items belongs in BeforeDestruction.
TVyxList::~TVyxList() { Clear(); }

void TVyxList::BeforeDestruction() { TVyxItem::BeforeDestruction(); }

void TVyxList::Notification(TNotification& N) {
  if (N.Action == acObjectDestroy && N.Sender && N.Sender->fOwner == this) {
    // The owner link goes first, so the delete sequence below does not free
    // the item a second time.
    N.Sender->fOwner = nullptr;
    // A vetoed removal leaves the item in the list, owned as before.
    rtl::ScopeGuard vetoed([&] {
      // Once DeleteItem has run, an error comes from the confirm step; the item is then out of the
      // list and must not get its owner back.
      if (IndexOf(N.Sender) >= 0) N.Sender->fOwner = this;
    });
    Remove(N.Sender);
    vetoed.Cancel();
  }
  // Passed on only after the removal, so the owners above hear the delete pair before the destroy
  // notification.
  TVyxItem::Notification(N);
}

void TVyxList::Broadcast(TNotification& N) {
  if (!fBroadcaster) return;
  for (int i = 0; i < GetCount(); ++i) Get(i)->Broadcast(N);
}

TVyxItem* TVyxList::Get(int Index) const {
  VYX_ASSERT(Index >= 0 && Index < fCount, rtl::Format(rtl::kListIndexError, Index));
  return fItems[Index];
}

// The new array is allocated before any field changes, so a failed allocation leaves the list as
// it was. A capacity below the count cuts off the last items without notification or free.
void TVyxList::SetCapacity(int NewCapacity) {
  if (NewCapacity == fLimit) return;
  std::unique_ptr<TVyxItem*[]> items;
  if (NewCapacity > 0) {
    items.reset(new TVyxItem*[NewCapacity]);
    if (fItems) std::memcpy(items.get(), fItems.get(), sizeof(TVyxItem*) * std::min(fCount, NewCapacity));
  }
  fItems = std::move(items);
  fLimit = NewCapacity;
  fCount = std::min(fCount, NewCapacity);
}

void TVyxList::CheckMaximumCapacity() const {
  if (fMaximumCapacity > 0 && GetCount() >= fMaximumCapacity) RaiseVyxError(QStringLiteral("MaximumCapacity"));
}

void TVyxList::InsertItem(int Index, TVyxItem* Item) {
  if (fCount == fLimit) {
    CheckMaximumCapacity();
    // Grows by 16 up to 80 slots, then by a quarter: 0, 16, 32, 48, 64, 80, 100, 125. With a
    // maximum of 20 the second step stops at 20, and the next insert into the full list raises.
    int grown = fLimit <= 64 ? fLimit + 16 : fLimit + fLimit / 4;
    if (fMaximumCapacity > 0 && fMaximumCapacity < grown) grown = fMaximumCapacity;
    SetCapacity(grown);
  }
  // Fetched after the growth, which may have replaced the array.
  TVyxItem** items = fItems.get();
  std::memmove(items + Index + 1, items + Index, sizeof(TVyxItem*) * (fCount - Index));
  items[Index] = Item;
  ++fCount;
}

void TVyxList::DeleteItem(int Index) {
  TVyxItem** items = fItems.get();
  std::memmove(items + Index, items + Index + 1, sizeof(TVyxItem*) * (fCount - Index - 1));
  --fCount;
}

// NewIndex counts in the list without the moved item: moving 0 to 2 in A, B, C, D gives B, C, A,
// D. The slot freed by DeleteItem is used again, so no growth is needed.
void TVyxList::MoveItem(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  TVyxItem* item = fItems[CurIndex];
  DeleteItem(CurIndex);
  TVyxItem** items = fItems.get();
  std::memmove(items + NewIndex + 1, items + NewIndex, sizeof(TVyxItem*) * (fCount - NewIndex));
  items[NewIndex] = item;
  ++fCount;
}

void TVyxList::ClearItems() {
  fCount = 0;
  fLimit = 0;
  fItems.reset();
}

void TVyxList::Insert(int Index, TVyxItem* Item) {
  VYX_ASSERT(Index >= 0 && Index <= GetCount(), rtl::Format(rtl::kListIndexError, Index));
  // Sent before the list or the item is touched, so a listener that raises leaves both unchanged.
  // Lists that do not own their items send nothing.
  if (fOwnsObjects) Notify(acPrepareInsert, Item, Index);
  InsertItem(Index, Item);
  if (fOwnsObjects) {
    Item->fOwner = this;
    Notify(acConfirmInsert, Item, Index);
  }
}

void TVyxList::Delete(int Index) {
  VYX_ASSERT(Index >= 0 && Index < GetCount(), rtl::Format(rtl::kListIndexError, Index));
  TVyxItem* item = Get(Index);
  if (fOwnsObjects) Notify(acPrepareDelete, item, Index);
  DeleteItem(Index);
  if (!fOwnsObjects) return;
  // The deleted item is freed even when a confirm handler raises.
  struct FreeAfter {
    TVyxList* list;
    TVyxItem* item;
    ~FreeAfter() {
      // The owner is already cleared when the delete was started by Free on the item itself; that
      // call deletes it, and freeing it here too would be a double delete.
      if (item->fOwner == list) {
        item->fOwner = nullptr;
        TVyxItem::Free(item);
      }
    }
  } freeAfter{this, item};
  // The item still exists while the listeners run, and Index is the position it had before.
  Notify(acConfirmDelete, item, Index);
}

int TVyxList::Remove(TVyxItem* Item) {
  const int index = IndexOf(Item);
  if (index >= 0) Delete(index);
  return index;
}

void TVyxList::Move(int CurIndex, int NewIndex) {
  VYX_ASSERT(CurIndex >= 0 && CurIndex < GetCount(), rtl::Format(rtl::kListIndexError, CurIndex));
  VYX_ASSERT(NewIndex >= 0 && NewIndex < GetCount(), rtl::Format(rtl::kListIndexError, NewIndex));
  MoveItem(CurIndex, NewIndex);
}

// Deletes from the end, so no remaining item has to shift and the indexes sent stay true.
void TVyxList::Clear() {
  while (GetCount() > 0) Delete(GetCount() - 1);
  ClearItems();
}

int TVyxList::IndexOf(TVyxItem* Item) const {
  for (int i = 0; i < fCount; ++i)
    if (fItems[i] == Item) return i;
  return -1;
}

void TVyxList::SetMaximumCapacity(int Value) {
  if (Value == fMaximumCapacity) return;
  if ((fMaximumCapacity == 0 || Value < fMaximumCapacity) && Value < GetCount())
    throw EVyxError(QStringLiteral("Current capacity exceeds Maximum"));
  fMaximumCapacity = Value;
  // InsertItem tests the maximum only when the array is full, so an array larger than Value would
  // let too many items in.
  if (Value < fLimit) SetCapacity(Value);
}

rtl::Ref<IListEnumerator> TVyxList::GetEnumerator(TListEnumeratorDirection Direction) {
  return rtl::Ref<IListEnumerator>(new TVyxListEnumerator(this, Direction));
}

// ---- TVyxListEnumerator ----------------------------------------------------

TVyxListEnumerator::TVyxListEnumerator(TVyxList* aItems, TListEnumeratorDirection aOrder)
    : fItems(aItems), fIndex(aOrder == ledForward ? -1 : aItems->Count()), fOrder(aOrder) {}

void* TVyxListEnumerator::GetCurrent() { return fItems->Get(fIndex); }

// Must be called before the first GetCurrent, as the index starts just outside the list: at -1
// going forward, at the count going backward. Three items give 0, 1, 2 or 2, 1, 0.
bool TVyxListEnumerator::MoveNext() {
  if (fOrder == ledForward) {
    if (fIndex < fItems->Count() - 1) {
      ++fIndex;
      return true;
    }
    return false;
  }
  if (fIndex > 0) {
    --fIndex;
    return true;
  }
  return false;
}

// ---- names -----------------------------------------------------------------

namespace {

bool IsAscii(const QString& S) {
  for (QChar c : S)
    if (c.unicode() >= 0x80) return false;
  return true;
}

}  // namespace

int CompareNames(const QString& A, const QString& B) {
  const int r = rtl::CollateText(A, B, false);
  // The collator folds more than case for some texts; equality must agree with SameNames.
  if (r == 0 && !SameNames(A, B)) return A.compare(B, Qt::CaseInsensitive);
  return r;
}

bool SameNames(const QString& A, const QString& B) {
  // Different lengths settle the matter for ASCII only; a locale may treat other texts of unequal
  // length as equal.
  if (A.size() != B.size() && IsAscii(A) && IsAscii(B)) return false;
  if (IsAscii(A) && IsAscii(B)) return A.compare(B, Qt::CaseInsensitive) == 0;
  return rtl::CollateText(A, B, false) == 0;
}

void TVyxName::SetName(const QString& Value) {
  if (Value == fName) return;
  const QString old = fName;
  // The new name is in place before the prepare step because the duplicate check reads it from the
  // item.
  fName = Value;
  {
    rtl::ScopeGuard refused([&] { fName = old; });
    Notify(acPrepareRename, nullptr, 0);
    refused.Cancel();
  }
  Notify(acConfirmRename, nullptr, 0);
}

// Checks before passing on, so a duplicate is refused before the owners above hear of the change.
void TVyxNameList::Notification(TNotification& N) {
  if (N.Action == acPrepareInsert && N.Sender == this && N.Target)
    CheckDuplicateName(static_cast<TVyxName*>(N.Target));
  else if (N.Action == acPrepareRename && N.Sender && N.Sender->Owner() == this)
    CheckDuplicateName(static_cast<TVyxName*>(N.Sender));
  TVyxList::Notification(N);
}

int TVyxNameList::IndexOfName(const QString& Name) const {
  for (int i = 0; i < Count(); ++i) {
    TVyxItem* item = RawItems()[i];
    if (item && table::SameNames(static_cast<TVyxName*>(item)->Name(), Name)) return i;
  }
  return -1;
}

TVyxName* TVyxNameList::Find(const QString& Name) const {
  const int index = IndexOfName(Name);
  return index >= 0 ? GetName(index) : nullptr;
}

TVyxName* TVyxNameList::ItemByName(const QString& Name) const {
  TVyxName* item = Find(Name);
  if (!item) RaiseVyxErrorFmt(QStringLiteral("NameNotFound"), ItemName(Name));
  return item;
}

// With "Col" and "Col_0" taken the result is "Col_1". The loop ends because the list holds a
// finite number of names.
QString TVyxNameList::UniqueName(const QString& Base) const {
  if (IndexOfName(Base) < 0) return Base;
  for (int n = 0;; ++n) {
    const QString candidate = rtl::Format("%s_%d", Base, n);
    if (IndexOfName(candidate) < 0) return candidate;
  }
}

void TVyxNameList::CheckDuplicateName(TVyxName* Item) const {
  for (int i = 0; i < Count(); ++i) {
    TVyxItem* other = RawItems()[i];
    if (other && other != Item && table::SameNames(static_cast<TVyxName*>(other)->Name(), Item->Name()))
      RaiseVyxErrorFmt(QStringLiteral("DuplicateName"), Item->Name());
  }
}

void TVyxNameList::SortByName() {
  if (Count() < 2) return;
  QuickSortByName(0, Count() - 1);
}

void TVyxNameList::QuickSortByName(int L, int R) {
  TVyxItem** items = RawItems();
  auto name = [items](int i) -> const QString& { return static_cast<TVyxName*>(items[i])->Name(); };
  // Middle pivot; recursion into the left part, a loop over the right part.
  while (L < R) {
    int i = L, j = R;
    const QString pivot = name((L + R) / 2);
    do {
      while (table::CompareNames(name(i), pivot) < 0) ++i;
      while (table::CompareNames(name(j), pivot) > 0) --j;
      // Equal positions count too: both indexes then step past each other, which ends the loop.
      if (i <= j) {
        std::swap(items[i], items[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (L < j) QuickSortByName(L, j);
    L = i;
  }
}

// ---- active lists and items -------------------------------------------------

TVyxActiveList::TVyxActiveList(TVyxItem* aOwner, TVyxTable* aTable)
    : TVyxNameList(aOwner, true, true), fTable(aTable) {}

TVyxActiveList::~TVyxActiveList() = default;

// Switches the items off while the list and its overrides are still whole; the announcement and
// the destructors come later.
void TVyxActiveList::BeforeDestruction() {
  SetActive(false);
  TVyxNameList::BeforeDestruction();
}

TVyxActiveItem* TVyxActiveList::GetActiveItem(int Index) const { return static_cast<TVyxActiveItem*>(Get(Index)); }

void TVyxActiveList::Notification(TNotification& N) {
  if (N.Sender == this && N.Target) {
    auto* item = static_cast<TVyxActiveItem*>(N.Target);
    switch (N.Action) {
      case acConfirmInsert:
        // Group and table are set before UpdateActual, since CanBeActual needs the group and
        // Activate may need the table.
        item->fGroup = this;
        item->fTable = fTable;
        item->UpdateActual();
        break;
      case acPrepareDelete:
        // Released at the prepare step, while the item still has its group and table.
        item->SetActive(false);
        break;
      case acConfirmDelete:
        item->fGroup = nullptr;
        item->fTable = nullptr;
        break;
      default:
        break;
    }
  }
  TVyxNameList::Notification(N);
}

void TVyxActiveList::Clear() {
  // Switches off the whole list before the first delete, so each Deactivate runs while the other
  // items still exist.
  for (int i = 0; i < Count(); ++i) GetActiveItem(i)->SetActive(false);
  TVyxNameList::Clear();
}

void TVyxActiveList::SetActive(bool Value) {
  if (Value == fActive) return;
  fActive = Value;
  // The items keep their own fActive, so switching the list on again builds only those that were
  // switched on themselves.
  for (int i = 0; i < Count(); ++i) GetActiveItem(i)->UpdateActual();
}

bool TVyxActiveItem::CanBeActual() const { return fActive && fGroup && fGroup->Active(); }

void TVyxActiveItem::UpdateActual() {
  const bool can = CanBeActual();
  if (can == fActual) return;
  // A failed switch leaves the item off (the guard drops an error of that
  // Deactivate: the switch's own error is the one reported).
  rtl::ScopeGuard failed([this] {
    if (fActual) {
      fActual = false;
      Deactivate();
    }
  });
  if (fActual) Deactivate();
  fActual = can;
  if (fActual) Activate();
  // Still under the guard: a listener that raises after an activation causes the item to be
  // released again.
  Notify(acStatusChanged, nullptr, 0);
  failed.Cancel();
}

void TVyxActiveItem::SetActive(bool Value) {
  if (Value == fActive) return;
  // Records the wish even when the item cannot be built yet; entering a list or switching that
  // list on calls UpdateActual again.
  fActive = Value;
  UpdateActual();
}

void TVyxActiveItem::Refresh() {
  if (!fActual) return;
  Deactivate();
  // Cleared so that UpdateActual sees a change and builds again; otherwise it would return at
  // once.
  fActual = false;
  UpdateActual();
}

void TVyxActiveItem::BeforeDestruction() {
  // Must precede the announcement, which makes the owning list remove the item and clear its group
  // and table.
  SetActive(false);
  TVyxName::BeforeDestruction();
}

}  // namespace table
