/*
 * Implements an owning list of items made by a factory, and the assignment protocol its classes
 * share. Membership changes only in InsertItem and RemoveItem, which Add, Delete, Clear and the
 * item's destructor reach through SetCollection. Notify reports each item at once, while Update is
 * held back as long as an update bracket is open.
 */
#include "rtl/collection.h"

#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"

#include <typeinfo>

namespace rtl {

// ---- TPersistent ------------------------------------------------------------

QString TPersistent::ClassName() const { return TypeName(typeid(*this)); }

// The source is asked to copy itself into this object. Unless a class overrides Assign or AssignTo
// for the pair, the call ends in EConvertError. AssignError throws, so a null Source is not
// dereferenced.
void TPersistent::Assign(const TPersistent* Source) {
  if (!Source) AssignError(nullptr);
  Source->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent* Dest) const { Dest->AssignError(this); }

void TPersistent::AssignError(const TPersistent* Source) const {
  const QString sourceName = Source ? Source->ClassName() : QStringLiteral("nil");
  throw EConvertError(Format(kAssignError, sourceName, ClassName()));
}

// ---- TCollectionItem ----------------------------------------------------------

TCollectionItem::~TCollectionItem() {
  try {
    SetCollection(nullptr);
  } catch (...) {
    // The item has left its collection; a handler that failed on the way must
    // not take the process with it. Delete and Clear detach items before
    // deleting them, so their handlers' errors reach the caller.
  }
}

void TCollectionItem::SetCollection(TCollection* NewCollection) {
  if (fCollection == NewCollection) return;
  // Leaves the old collection first. If a listener throws there, the item ends up in neither
  // collection.
  if (fCollection) fCollection->RemoveItem(this);
  if (NewCollection) NewCollection->InsertItem(this);
}

int TCollectionItem::Index() const { return fCollection ? static_cast<int>(fCollection->fItems.indexOf(this)) : -1; }

void TCollectionItem::SetIndex(int NewIndex) {
  const int current = Index();
  // An item without a collection has index -1, so the call does nothing.
  if (current < 0 || current == NewIndex) return;
  if (NewIndex < 0 || NewIndex >= fCollection->Count()) RaiseListIndexError(NewIndex);
  // NewIndex is the final position: moving A to 2 in A, B, C gives B, C, A.
  fCollection->fItems.move(current, NewIndex);
  Changed(true);
}

TPersistent* TCollectionItem::GetOwner() const { return fCollection; }

void TCollectionItem::Changed(bool AllItems) {
  if (fCollection && fCollection->fUpdateCount == 0) fCollection->Update(AllItems ? nullptr : this);
}

QString TCollectionItem::GetDisplayName() const { return ClassName(); }

// ---- TCollection ----------------------------------------------------------------

TCollection::TCollection(ItemFactory Factory) : fFactory(std::move(Factory)) {}

TCollection::~TCollection() { DestroyItems(); }

// Each deleted item removes itself from fItems in its destructor, which ends the loop. Called from
// ~TCollection, Notify resolves to the empty base version, so a derived class's override no longer
// hears of these items.
void TCollection::DestroyItems() {
  // A collection on its way out raises no updates: the bracket is never closed.
  fUpdateCount = 1;
  while (!fItems.isEmpty()) delete fItems.last();
}

void TCollection::DeleteDetached(TCollectionItem* Item) {
  // Ownership is taken before detaching, so the item is deleted even if a listener throws, and the
  // error still reaches the caller.
  std::unique_ptr<TCollectionItem> owned(Item);
  Item->SetCollection(nullptr);
}

TCollectionItem* TCollection::Add() {
  // If a listener throws during insertion, the item's destructor takes it out of the list again.
  std::unique_ptr<TCollectionItem> item = fFactory();
  item->SetCollection(this);
  return item.release();  // owned by this collection from here on
}

TCollectionItem* TCollection::Insert(int Index) {
  if (Index < 0 || Index > Count()) RaiseListIndexError(Index);
  // The item is appended and then moved, so listeners to cnAdded see it at the end. Index equal to
  // Count() simply appends.
  TCollectionItem* item = Add();
  item->SetIndex(Index);
  return item;
}

void TCollection::Delete(int Index) {
  TCollectionItem* item = Items(Index);
  // Sent while the item is still listed; cnExtracting follows from RemoveItem. Clear sends only
  // the latter.
  Notify(item, cnDeleting);
  DeleteDetached(item);
}

void TCollection::Clear() {
  if (fItems.isEmpty()) return;
  // Merges the removals into a single update.
  const rtl::UpdateBracket update(*this);
  while (!fItems.isEmpty()) DeleteDetached(fItems.last());
}

TCollectionItem* TCollection::Items(int Index) const {
  if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
  return fItems[Index];
}

void TCollection::SetItem(int Index, const TCollectionItem* Value) { Items(Index)->Assign(Value); }

TCollectionItem* TCollection::FindItemID(int Id) const {
  for (TCollectionItem* item : fItems)
    if (item->fId == Id) return item;
  return nullptr;
}

void TCollection::BeginUpdate() { ++fUpdateCount; }

void TCollection::EndUpdate() {
  --fUpdateCount;
  // With nested brackets only the outermost one raises the update, even if nothing changed.
  Changed();
}

void TCollection::Assign(const TPersistent* Source) {
  const auto* other = dynamic_cast<const TCollection*>(Source);
  if (!other) {
    TPersistent::Assign(Source);
    return;
  }
  // Must precede Clear, which would otherwise delete the very items to be copied.
  if (other == this) return;
  const rtl::UpdateBracket update(*this);
  Clear();
  for (TCollectionItem* item : other->fItems) Add()->Assign(item);
}

void TCollection::Update(TCollectionItem*) {}

void TCollection::Notify(TCollectionItem*, TCollectionNotification) {}

void TCollection::Changed() {
  if (fUpdateCount == 0) Update(nullptr);
}

void TCollection::InsertItem(TCollectionItem* Item) {
  fItems.append(Item);
  Item->fCollection = this;
  // Ids come from a running counter, so an item that changes collection gets a new one. All fields
  // are set before Notify, so listeners see a complete item.
  Item->fId = fNextId++;
  Notify(Item, cnAdded);
  Changed();
}

void TCollection::RemoveItem(TCollectionItem* Item) {
  auto detach = [&] {
    // Removal from the end, as in Clear and DestroyItems, avoids the search.
    if (!fItems.isEmpty() && fItems.last() == Item) fItems.removeLast();
    else fItems.removeOne(Item);
    Item->fCollection = nullptr;
  };
  {
    // The item leaves whatever its listeners say: a deleted item left in the list would dangle.
    const ScopeGuard detached(detach);
    // The item is still in the list with a valid index during this call. The guard detaches it
    // when the block ends, before Changed; if Notify throws, Changed is skipped.
    Notify(Item, cnExtracting);
  }
  Changed();
}

}  // namespace rtl
