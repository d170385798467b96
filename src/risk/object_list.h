// The keyed list every part of the unified-limit model is kept in: a vector of
// owned items sorted by a key, found by binary search, added at the insertion
// point the search gives, so keys stay unique and the list never needs sorting.
// A search takes the wanted key by value, so searches may nest freely (a search
// inside a comparison, or inside the building of another item).
// User-interface thread only, like the whole model.
#pragma once

#include <QString>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/text/string_list.h"
#include "rtl/exceptions.h"

namespace risk {

// The base of every item of the model; it has no fields of its own.
class TRMObject {};

// Ordinal three-way comparison (code unit by code unit, case-sensitive) of the
// codes and names of the model.
inline int CompareCode(const QString& Left, const QString& Right) { return foundation::CompareOrdinal(Left, Right); }
inline int CompareInt(int Left, int Right) { return (Left > Right) - (Left < Right); }

// TKeyPolicy gives `using Key = ...` and `static int Compare(const TItem&, const Key&)`,
// negative when the item sorts before the key.
template <class TOwner, class TItem, class TKeyPolicy>
class TRMObjectList {
public:
  using Key = typename TKeyPolicy::Key;

  explicit TRMObjectList(TOwner* aOwner) : fOwner(aOwner) {}
  TRMObjectList(const TRMObjectList&) = delete;
  TRMObjectList& operator=(const TRMObjectList&) = delete;

  TOwner* Owner() const { return fOwner; }
  int Count() const { return static_cast<int>(fList.size()); }
  // The item at Index; rtl::EListError outside 0..Count - 1.
  TItem* GetItem(int Index) const {
    if (Index < 0 || Index >= Count()) rtl::RaiseListIndexError(Index);
    return fList[static_cast<size_t>(Index)].get();
  }
  TItem* operator[](int Index) const { return GetItem(Index); }

  // Whether aKey is present; Index gets its position, or the position where
  // it would be inserted.
  bool Search(const Key& aKey, int& Index) const {
    int lo = 0, hi = Count() - 1;
    while (lo <= hi) {
      const int mid = lo + (hi - lo) / 2;
      const int c = TKeyPolicy::Compare(*fList[static_cast<size_t>(mid)], aKey);
      if (c < 0) {
        lo = mid + 1;
      } else if (c > 0) {
        hi = mid - 1;
      } else {
        Index = mid;
        return true;
      }
    }
    Index = lo;
    return false;
  }
  TItem* FindKey(const Key& aKey) const {
    int index;
    return Search(aKey, index) ? fList[static_cast<size_t>(index)].get() : nullptr;
  }

  auto begin() const { return fList.begin(); }
  auto end() const { return fList.end(); }

protected:
  // Inserts at the index a search gave for the item's key; the list owns the item.
  TItem* InsertAt(int Index, std::unique_ptr<TItem> aItem) {
    TItem* item = aItem.get();
    fList.insert(fList.begin() + Index, std::move(aItem));
    return item;
  }

private:
  TOwner* fOwner;
  std::vector<std::unique_ptr<TItem>> fList;
};

}  // namespace risk
