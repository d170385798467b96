// TUnrolledSkipList: the positional list under every table's record list and
// every view kept in the skip storage. Items (untyped pointers, never freed
// here) live in buckets of at most 1280, each a TDeque; the buckets form a skip
// list whose links carry widths, so the bucket of an index is found in
// O(log n) steps, and a one-bucket cache makes runs of nearby accesses O(1).
// Enumerators keep their item through every change and end at Clear.
#pragma once

#include "rtl/ref.h"
#include "table/containers/deque.h"
#include "table/containers/list_enumerator.h"
#include "table/containers/comparator.h"

#include <cstdint>

namespace table {

struct TSkipListBucket;
using PSkipListBucket = TSkipListBucket*;

// Computes the key kept beside an item; must not throw.
using TSkipListKeyOf = uint64_t (*)(const void* Context, void* Item);

static_assert(sizeof(uintptr_t) == sizeof(uint64_t), "a key is kept in a pointer slot");
// A key as a key deque holds it, and back.
inline void* KeySlot(uint64_t Key) { return reinterpret_cast<void*>(uintptr_t(Key)); }
inline uint64_t KeyOfSlot(void* Slot) { return uint64_t(reinterpret_cast<uintptr_t>(Slot)); }

// One link of a bucket at one level. Width counts the items from the first item
// of this bucket up to, not including, the first item of Next; a link that ends
// at the trailer carries a guard width far above any index instead.
struct TBucketLevel {
  PSkipListBucket Next;
  uint32_t Width;
};

// One allocation sized for its levels: Level holds LevelCount entries.
// LastItem repeats the last item of List (nullptr when List is empty), so that a
// search stepping from bucket to bucket reads it here, next to the links,
// instead of through the deque and its slots.
// With keys on, Keys->Get(i) holds the key of List->Get(i) (see KeySlot) and
// LastKey the key of LastItem (0 when the bucket is empty), so that a search
// compares keys and reads an item only when they tie. Keys is nullptr with keys
// off, and always in the header and the trailer.
struct TSkipListBucket {
  TDeque* List;
  PSkipListBucket Prev;
  int32_t LevelCount;
  void* LastItem;
  TDeque* Keys;
  uint64_t LastKey;
  TBucketLevel Level[];
};

// Whether lists read and write their position cache in BucketFor and Find; off
// while comparators read lists from several sorting threads at once. Insert and
// Delete set the cache regardless.
extern bool CacheSkipListIndexes;

class TUnrolledSkipListEnumerator;

class TUnrolledSkipList {
public:
  TUnrolledSkipList();
  ~TUnrolledSkipList();
  TUnrolledSkipList(const TUnrolledSkipList&) = delete;
  TUnrolledSkipList& operator=(const TUnrolledSkipList&) = delete;

  int Count() const { return fCount; }
  // Appends; returns the new item's index.
  int Add(void* Item);
  void Insert(int Index, void* Item);
  void* Delete(int Index);
  // Views read their rows one after another through here, so a read inside the
  // cached run is one compare and one load from the run's own slots; anything
  // else takes the descent, which moves the cache.
  void* Get(int Index) {
    if (CacheSkipListIndexes) {
      const uint32_t k = uint32_t(Index) - fRunFirst;
      if (k < fRunCount) return fRunItems[k];
    }
    return GetLocated(Index);
  }
  void Put(int Index, void* Value);
  // The first index holding this very pointer, or -1.
  int IndexOf(void* Item);
  // Bisection in a list kept sorted by Comparer, called as Comparer(stored, Item).
  // Found: the index of an equal item; not found: the insertion point.
  bool Find(void* Item, int& Index, TComparator Comparer);
  // Stable; refused while enumerators are alive.
  void Sort(TComparator Comparer, int MaximumThreadCount = 0);
  // Live enumerators end at once: their next MoveNext gives false.
  void Clear();
  rtl::Ref<IListEnumerator> GetEnumerator(TListEnumeratorDirection Direction);
  // Every width against the widths below it and the bucket counts; with keys
  // on, every key against its item.
  bool IsConsistent() const;

  // Turns keys on (KeyOf not null: every item present gets its key now, and
  // every item that enters later through Add, Insert or Put gets
  // KeyOf(Context, item)) or off (nullptr: the key deques are freed).
  void SetKeyFunction(TSkipListKeyOf KeyOf, const void* Context);
  bool HasKeys() const { return fKeyOf != nullptr; }
  // Computes every key again (the owner changed what its function answers).
  void RefreshKeys();
  // The key kept for the item at Index (0 with keys off).
  uint64_t KeyAt(int Index);

  // The structure, for inspection.
  PSkipListBucket First() const { return fFirst; }
  PSkipListBucket Last() const { return fLast; }
  PSkipListBucket Header() const { return fHeader; }
  PSkipListBucket Trailer() const { return fTrailer; }
  int Level() const { return fLevel; }

  static constexpr int kMaxLevel = 10;

private:
  friend class TUnrolledSkipListEnumerator;
  friend class SkipListAccess;

  void* GetLocated(int Index);
  // Caches Bucket, whose first item has index Start, with the run of its slots
  // that holds its item Offset.
  void SetCache(PSkipListBucket Bucket, int Start, int Offset);
  void DropCache();
  PSkipListBucket BucketFor(int Index, int& Offset);
  // Keyed: with a key deque of the same capacity beside the items.
  static PSkipListBucket NewBucket(int LevelCount, int Capacity, bool Keyed);
  static void FreeBucket(PSkipListBucket Bucket);
  static int CountOf(PSkipListBucket Bucket);
  // Sets LastItem and LastKey after the bucket's items changed.
  static void KeepLast(PSkipListBucket Bucket) {
    const TDeque* items = Bucket->List;
    const bool any = items->Count() > 0;
    Bucket->LastItem = any ? items->Last() : nullptr;
    Bucket->LastKey = any && Bucket->Keys ? KeyOfSlot(Bucket->Keys->Last()) : 0;
  }
  void* KeySlotOf(void* Item) const { return KeySlot(fKeyOf(fKeyContext, Item)); }
  // Computes the keys of one bucket's items again, and its LastKey.
  void RefreshBucketKeys(PSkipListBucket Bucket);
  void InitialState(PSkipListBucket Data);
  void FreeDataBuckets();
  void CheckGuard(const TBucketLevel& Link, const char* Text) const;
  void RemoveBucket(PSkipListBucket R, PSkipListBucket* Update);
  void SortItems(TComparator Comparer, int MaximumThreadCount);
  void QuickSortInPlace(TComparator Comparer);
  void Unregister(TUnrolledSkipListEnumerator* Enumerator);
  template <class F>
  void ForEachEnumerator(F&& f);

  int fCount = 0;
  int fLevel = 1;
  PSkipListBucket fHeader = nullptr;
  PSkipListBucket fTrailer = nullptr;
  PSkipListBucket fFirst = nullptr;
  PSkipListBucket fLast = nullptr;
  TDeque* fEnums = nullptr;
  PSkipListBucket fCache = nullptr;
  int fCacheOffset = 0;
  // The cached bucket's run of adjacent slots: list indexes fRunFirst to
  // fRunFirst + fRunCount - 1 read fRunItems[0 ...]. Empty while nothing is
  // cached; every change to the cached bucket's deque sets it again.
  void** fRunItems = nullptr;
  uint32_t fRunFirst = 0;
  uint32_t fRunCount = 0;
  // Set while keys are on.
  TSkipListKeyOf fKeyOf = nullptr;
  const void* fKeyContext = nullptr;
};

}  // namespace table
