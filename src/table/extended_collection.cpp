#include "table/extended_collection.h"

#include <algorithm>

namespace table {

TExtendedCollection::TExtendedCollection(rtl::TPersistent* Owner, ItemFactory Factory)
    : rtl::TOwnedCollection(Owner, std::move(Factory)) {}

TExtendedCollection::~TExtendedCollection() { DestroyItems(); }

void TExtendedCollection::AppendHandler(const TCollectionEvent& Handler) {
  if (!fHandlers) fHandlers = std::make_unique<std::vector<TCollectionEvent>>();
  if (std::find(fHandlers->begin(), fHandlers->end(), Handler) == fHandlers->end()) fHandlers->push_back(Handler);
}

void TExtendedCollection::RemoveHandler(const TCollectionEvent& Handler) {
  if (!fHandlers) return;
  auto it = std::find(fHandlers->begin(), fHandlers->end(), Handler);
  if (it != fHandlers->end()) fHandlers->erase(it);
  if (fHandlers->empty()) fHandlers.reset();
}

void TExtendedCollection::Update(rtl::TCollectionItem* Item) {
  rtl::TOwnedCollection::Update(Item);
  if (fHandlers) {
    // A handler may register or remove handlers while it runs: call the ones
    // registered when the update began and not removed since, whose objects
    // may be gone.
    const std::vector<TCollectionEvent> handlers = *fHandlers;
    for (const TCollectionEvent& handler : handlers)
      if (fHandlers && std::find(fHandlers->begin(), fHandlers->end(), handler) != fHandlers->end())
        handler(this, Item);
  }
  if (fOnUpdate) fOnUpdate(this, Item);
}

}  // namespace table
