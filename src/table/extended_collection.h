// A collection that, besides its own update handling, tells an OnUpdate event
// and any number of further registered handlers about every update. The base
// of parameter sets, whose windows, filters and reports listen to them.
#pragma once

#include "rtl/collection.h"
#include "rtl/delegate.h"

#include <memory>
#include <vector>

namespace table {

// Sender: the collection; Item: the changed item, or nullptr when the whole
// collection changed.
using TCollectionEvent = rtl::Delegate<void(rtl::TCollection* Sender, rtl::TCollectionItem* Item)>;

class TExtendedCollection : public rtl::TOwnedCollection {
public:
  TExtendedCollection(rtl::TPersistent* Owner, ItemFactory Factory);
  // The items go first, then the handler list.
  ~TExtendedCollection() override;

  // A handler already registered (same routine of the same object) is not added again.
  void AppendHandler(const TCollectionEvent& Handler);
  void RemoveHandler(const TCollectionEvent& Handler);

  const TCollectionEvent& OnUpdate() const { return fOnUpdate; }
  void SetOnUpdate(const TCollectionEvent& Value) { fOnUpdate = Value; }

protected:
  // The inherited handling, then every handler in registration order, then OnUpdate.
  void Update(rtl::TCollectionItem* Item) override;

private:
  // Created on the first registration, dropped when the last handler goes.
  std::unique_ptr<std::vector<TCollectionEvent>> fHandlers;
  TCollectionEvent fOnUpdate;
};

}  // namespace table
