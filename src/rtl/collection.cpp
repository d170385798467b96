#include "rtl/collection.h"

#include "rtl/exceptions.h"
#include "rtl/format.h"

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

namespace rtl {

// ---- TPersistent ------------------------------------------------------------

QString TPersistent::ClassName() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  QString name = QString::fromUtf8(status == 0 && demangled ? demangled : mangled);
  std::free(demangled);
  const qsizetype scope = name.lastIndexOf(QLatin1String("::"));
  return scope >= 0 ? name.mid(scope + 2) : name;
}

void TPersistent::Assign(const TPersistent* source) {
  if (!source) AssignError(nullptr);
  source->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent* dest) const { dest->AssignError(this); }

void TPersistent::AssignError(const TPersistent* source) const {
  const QString sourceName = source ? source->ClassName() : QStringLiteral("nil");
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

void TCollectionItem::SetCollection(TCollection* collection) {
  if (collection_ == collection) return;
  if (collection_) collection_->RemoveItem(this);
  if (collection) collection->InsertItem(this);
}

int TCollectionItem::Index() const { return collection_ ? static_cast<int>(collection_->items_.indexOf(this)) : -1; }

void TCollectionItem::SetIndex(int index) {
  const int current = Index();
  if (current < 0 || current == index) return;
  if (index < 0 || index >= collection_->Count()) RaiseListIndexError(index);
  collection_->items_.move(current, index);
  Changed(true);
}

TPersistent* TCollectionItem::GetOwner() const { return collection_; }

void TCollectionItem::Changed(bool allItems) {
  if (collection_ && collection_->updateCount_ == 0) collection_->Update(allItems ? nullptr : this);
}

QString TCollectionItem::GetDisplayName() const { return ClassName(); }

// ---- TCollection ----------------------------------------------------------------

TCollection::TCollection(ItemFactory factory) : factory_(std::move(factory)) {}

TCollection::~TCollection() { DestroyItems(); }

void TCollection::DestroyItems() {
  // A collection on its way out raises no updates: the bracket is never closed.
  updateCount_ = 1;
  while (!items_.isEmpty()) delete items_.last();
}

void TCollection::DeleteDetached(TCollectionItem* item) {
  std::unique_ptr<TCollectionItem> owned(item);
  item->SetCollection(nullptr);
}

TCollectionItem* TCollection::Add() {
  std::unique_ptr<TCollectionItem> item = factory_();
  item->SetCollection(this);
  return item.release();  // owned by this collection from here on
}

TCollectionItem* TCollection::Insert(int index) {
  if (index < 0 || index > Count()) RaiseListIndexError(index);
  TCollectionItem* item = Add();
  item->SetIndex(index);
  return item;
}

void TCollection::Delete(int index) {
  TCollectionItem* item = Items(index);
  Notify(item, cnDeleting);
  DeleteDetached(item);
}

void TCollection::Clear() {
  if (items_.isEmpty()) return;
  BeginUpdate();
  try {
    while (!items_.isEmpty()) DeleteDetached(items_.last());
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

TCollectionItem* TCollection::Items(int index) const {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  return items_[index];
}

void TCollection::SetItem(int index, const TCollectionItem* value) { Items(index)->Assign(value); }

TCollectionItem* TCollection::FindItemID(int id) const {
  for (TCollectionItem* item : items_)
    if (item->id_ == id) return item;
  return nullptr;
}

void TCollection::BeginUpdate() { ++updateCount_; }

void TCollection::EndUpdate() {
  --updateCount_;
  Changed();
}

void TCollection::Assign(const TPersistent* source) {
  const auto* other = dynamic_cast<const TCollection*>(source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  if (other == this) return;
  BeginUpdate();
  try {
    Clear();
    for (TCollectionItem* item : other->items_) Add()->Assign(item);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TCollection::Update(TCollectionItem*) {}

void TCollection::Notify(TCollectionItem*, TCollectionNotification) {}

void TCollection::Changed() {
  if (updateCount_ == 0) Update(nullptr);
}

void TCollection::InsertItem(TCollectionItem* item) {
  items_.append(item);
  item->collection_ = this;
  item->id_ = nextId_++;
  Notify(item, cnAdded);
  Changed();
}

void TCollection::RemoveItem(TCollectionItem* item) {
  auto detach = [&] {
    if (!items_.isEmpty() && items_.last() == item) items_.removeLast();
    else items_.removeOne(item);
    item->collection_ = nullptr;
  };
  try {
    Notify(item, cnExtracting);
  } catch (...) {
    // The item leaves whatever its listeners say: a deleted item left in the list would dangle.
    detach();
    throw;
  }
  detach();
  Changed();
}

}  // namespace rtl
