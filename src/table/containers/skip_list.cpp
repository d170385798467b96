#include "table/containers/skip_list.h"

#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "table/containers/deque.h"
#include "table/containers/parallel_sort.h"
#include "table/containers/positional_sort.h"
#include "table/containers/random_source.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace table {

bool CacheSkipListIndexes = true;

namespace {

constexpr int kBucketCapacity = 1024;
// Ends fill to 1024 items; the middle splits at 1280, which leaves each half
// room for 640 middle insertions before it splits again.
constexpr int kEndSplit = 1024;
constexpr int kMiddleSplit = 1280;
// Neighbours whose counts add up to at most this are joined before a deletion.
constexpr int kJoinLimit = 513;
constexpr uint32_t kGuardWidth = 0x7FFFFFFF;
constexpr uint32_t kGuardFloor = 0x3FFFFFFF;

int RandomLevel() {
  int level = 1;
  while (level < TUnrolledSkipList::kMaxLevel && table::Random(4) == 0) ++level;
  return level;
}

// Grows Deque so that it holds Count items without another allocation.
void Reserve(TDeque* Deque, int Count) {
  if (Deque->Capacity() < Count) Deque->SetCapacity(Count);
}

}  // namespace

// ---- Enumerator --------------------------------------------------------------

class TUnrolledSkipListEnumerator final : public rtl::RefCounted, public IListEnumerator {
public:
  TUnrolledSkipListEnumerator(TUnrolledSkipList* Items, TListEnumeratorDirection Order)
      : fItems(Items), fOrder(Order) {
    if (fOrder == ledForward) {
      Bucket = fItems->fFirst;
      Offset = -1;
    } else {
      Bucket = fItems->fLast;
      Offset = Bucket->List->Count();
    }
  }
  ~TUnrolledSkipListEnumerator() override {
    if (fItems) fItems->Unregister(this);
  }

  void* GetCurrent() override {
    // Only an enumerator that outlived its list has no bucket: it reads as empty.
    VYX_ASSERT(Bucket, rtl::Format("TDeque.Get(%d): index out of range 0-%d", Offset, -1));
    return Bucket->List->Get(Offset);
  }

  bool MoveNext() override {
    if (!Bucket) return false;
    if (fOrder == ledForward) {
      if ((Bucket == fItems->fLast || Bucket == fItems->fTrailer) && Offset >= Bucket->List->Count() - 1) return false;
      ++Offset;
      if (Offset >= Bucket->List->Count()) {
        Bucket = Bucket->Level[0].Next;
        Offset = 0;
      }
    } else {
      if ((Bucket == fItems->fFirst || Bucket == fItems->fHeader) && Offset <= 0) return false;
      --Offset;
      if (Offset < 0) {
        Bucket = Bucket->Prev;
        Offset = Bucket->List->Count() - 1;
      }
    }
    return true;
  }

  TUnrolledSkipList* fItems;
  TListEnumeratorDirection fOrder;
  PSkipListBucket Bucket = nullptr;
  int Offset = 0;
};

template <class F>
void TUnrolledSkipList::ForEachEnumerator(F&& f) {
  if (!fEnums) return;
  for (int i = 0; i < fEnums->Count(); ++i) f(*static_cast<TUnrolledSkipListEnumerator*>(fEnums->Get(i)));
}

rtl::Ref<IListEnumerator> TUnrolledSkipList::GetEnumerator(TListEnumeratorDirection Direction) {
  std::unique_ptr<TDeque> made;
  if (!fEnums) made = std::make_unique<TDeque>();
  TDeque* registry = fEnums ? fEnums : made.get();
  auto e = std::make_unique<TUnrolledSkipListEnumerator>(this, Direction);
  registry->Add(e.get());
  if (made) fEnums = made.release();
  return rtl::Ref<IListEnumerator>(e.release());
}

void TUnrolledSkipList::Unregister(TUnrolledSkipListEnumerator* Enumerator) {
  fEnums->Remove(Enumerator);
  if (fEnums->Count() == 0) {
    delete fEnums;
    fEnums = nullptr;
  }
}

// ---- Buckets -----------------------------------------------------------------

PSkipListBucket TUnrolledSkipList::NewBucket(int LevelCount, int Capacity, bool Keyed) {
  auto list = std::make_unique<TDeque>();
  if (Capacity > 0) list->SetCapacity(Capacity);
  std::unique_ptr<TDeque> keys;
  if (Keyed) {
    keys = std::make_unique<TDeque>();
    if (Capacity > 0) keys->SetCapacity(Capacity);
  }
  void* block = std::calloc(1, sizeof(TSkipListBucket) + sizeof(TBucketLevel) * LevelCount);
  if (!block) throw std::bad_alloc();
  auto b = static_cast<PSkipListBucket>(block);
  b->List = list.release();
  b->Keys = keys.release();
  b->LevelCount = LevelCount;
  return b;
}

void TUnrolledSkipList::FreeBucket(PSkipListBucket Bucket) {
  delete Bucket->List;
  delete Bucket->Keys;
  std::free(Bucket);
}

int TUnrolledSkipList::CountOf(PSkipListBucket Bucket) { return Bucket->List->Count(); }

namespace {
using BucketHolder = std::unique_ptr<TSkipListBucket, void (*)(PSkipListBucket)>;
}

TUnrolledSkipList::TUnrolledSkipList() {
  BucketHolder header(NewBucket(kMaxLevel, 0, false), FreeBucket);
  BucketHolder trailer(NewBucket(kMaxLevel, 0, false), FreeBucket);
  BucketHolder data(NewBucket(1, kBucketCapacity, false), FreeBucket);
  fHeader = header.release();
  fTrailer = trailer.release();
  InitialState(data.release());
}

// Header levels 1..9 lead to the trailer, header level 0 to the one empty data
// bucket, whose only link is a guard; nothing is cached.
void TUnrolledSkipList::InitialState(PSkipListBucket Data) {
  for (int l = 0; l < kMaxLevel; ++l) {
    fHeader->Level[l] = {fTrailer, kGuardWidth};
    fTrailer->Level[l] = {nullptr, kGuardWidth};
  }
  fHeader->Level[0] = {Data, 0};
  Data->Level[0] = {fTrailer, kGuardWidth};
  Data->Prev = fHeader;
  fTrailer->Prev = Data;
  fFirst = fLast = Data;
  fCount = 0;
  fLevel = 1;
  DropCache();
}

void TUnrolledSkipList::SetCache(PSkipListBucket Bucket, int Start, int Offset) {
  fCache = Bucket;
  fCacheOffset = Start;
  int first, count;
  fRunItems = Bucket->List->RunAt(Offset, first, count);
  fRunFirst = uint32_t(Start + first);
  fRunCount = uint32_t(count);
}

void TUnrolledSkipList::DropCache() {
  fCache = nullptr;
  fCacheOffset = 0;
  fRunItems = nullptr;
  fRunFirst = 0;
  fRunCount = 0;
}

void TUnrolledSkipList::FreeDataBuckets() {
  for (PSkipListBucket b = fFirst; b != fTrailer;) {
    PSkipListBucket next = b->Level[0].Next;
    FreeBucket(b);
    b = next;
  }
  fFirst = fLast = nullptr;
}

TUnrolledSkipList::~TUnrolledSkipList() {
  FreeDataBuckets();
  FreeBucket(fHeader);
  FreeBucket(fTrailer);
  // An enumerator that outlives its list must not reach back into it.
  ForEachEnumerator([](TUnrolledSkipListEnumerator& e) {
    e.fItems = nullptr;
    e.Bucket = nullptr;
  });
  delete fEnums;
}

void TUnrolledSkipList::Clear() {
  // Made first, so that a failed allocation leaves the list as it was.
  PSkipListBucket data = NewBucket(1, kBucketCapacity, fKeyOf != nullptr);
  FreeDataBuckets();
  InitialState(data);
  // Their buckets are gone. Each is parked where its next MoveNext gives false
  // (the header and the trailer live as long as the list and never hold items).
  ForEachEnumerator([this](TUnrolledSkipListEnumerator& e) {
    e.Bucket = e.fOrder == ledForward ? fTrailer : fHeader;
    e.Offset = e.fOrder == ledForward ? -1 : 0;
  });
}

void TUnrolledSkipList::CheckGuard(const TBucketLevel& Link, const char* Text) const {
  if (Link.Next == fTrailer) VYX_ASSERT(Link.Width > kGuardFloor, Text);
}

// ---- Access by position ------------------------------------------------------

PSkipListBucket TUnrolledSkipList::BucketFor(int Index, int& Offset) {
  VYX_ASSERT(Index >= 0 && Index < fCount,
             rtl::Format("TSmartList.BucketFor(%d): index out of range 0-%d", Index, fCount - 1));
  const bool useCache = CacheSkipListIndexes;
  if (useCache && fCache && fCacheOffset <= Index && Index < fCacheOffset + CountOf(fCache)) {
    Offset = Index - fCacheOffset;
    // Outside the cached run but in its bucket: the other run of the ring.
    SetCache(fCache, fCacheOffset, Offset);
    return fCache;
  }
  uint32_t pos = uint32_t(Index);
  PSkipListBucket node = fHeader;
  for (int l = fLevel - 1; l >= 0; --l)
    while (node->Level[l].Width <= pos) {
      pos -= node->Level[l].Width;
      node = node->Level[l].Next;
    }
  if (useCache) SetCache(node, Index - int(pos), int(pos));
  Offset = int(pos);
  return node;
}

void* TUnrolledSkipList::GetLocated(int Index) {
  VYX_ASSERT(Index >= 0 && Index < fCount,
             rtl::Format("TSmartList.Get(%d): index out of range 0-%d", Index, fCount - 1));
  int offset;
  PSkipListBucket b = BucketFor(Index, offset);
  return b->List->Get(offset);
}

void TUnrolledSkipList::Put(int Index, void* Value) {
  VYX_ASSERT(Index >= 0 && Index < fCount,
             rtl::Format("TSmartList.Put(%d): index out of range 0-%d", Index, fCount - 1));
  int offset;
  PSkipListBucket b = BucketFor(Index, offset);
  b->List->Put(offset, Value);
  if (b->Keys) b->Keys->Put(offset, KeySlotOf(Value));
  KeepLast(b);
}

int TUnrolledSkipList::IndexOf(void* Item) {
  for (int i = 0; i < fCount; ++i)
    if (Get(i) == Item) return i;
  return -1;
}

int TUnrolledSkipList::Add(void* Item) {
  const int index = fCount;
  Insert(index, Item);
  return index;
}

// ---- Insert ------------------------------------------------------------------

void TUnrolledSkipList::Insert(int Index, void* Item) {
  VYX_ASSERT(Index >= 0 && Index <= fCount,
             rtl::Format("TSmartList.Insert(%d): index out of range 0-%d", Index, fCount));
  static constexpr const char* kBroken = "TSkipList.Insert: guard width broken";
  PSkipListBucket target;
  int offset;
  void* const keySlot = fKeyOf ? KeySlotOf(Item) : nullptr;

  // The bucket's deques grow before any width changes: a failed growth then
  // leaves the list as it was.
  if (Index == fCount && CountOf(fLast) < kEndSplit) {
    target = fLast;
    offset = Index - (fCount - CountOf(fLast));
    target->List->MakeRoom();
    if (target->Keys) target->Keys->MakeRoom();
    for (int l = 0; l < fLast->LevelCount; ++l) {
      ++fLast->Level[l].Width;
      CheckGuard(fLast->Level[l], kBroken);
    }
  } else if (Index == 0 && CountOf(fFirst) < kEndSplit) {
    target = fFirst;
    offset = 0;
    target->List->MakeRoom();
    if (target->Keys) target->Keys->MakeRoom();
    for (int l = 0; l < fFirst->LevelCount; ++l) {
      ++fFirst->Level[l].Width;
      CheckGuard(fFirst->Level[l], kBroken);
    }
    for (int l = fFirst->LevelCount; l < fLevel; ++l) {
      ++fHeader->Level[l].Width;
      CheckGuard(fHeader->Level[l], kBroken);
    }
  } else {
    PSkipListBucket update[kMaxLevel];
    uint32_t skipped[kMaxLevel];
    uint32_t pos = uint32_t(Index);
    PSkipListBucket node = fHeader;
    for (int l = fLevel - 1; l >= 0; --l) {
      uint32_t s = 0;
      while (node->Level[l].Width <= pos) {
        pos -= node->Level[l].Width;
        s += node->Level[l].Width;
        node = node->Level[l].Next;
      }
      update[l] = node;
      skipped[l] = s;
    }
    target = node;
    offset = int(pos);

    const int threshold = (Index == 0 || Index == fCount) ? kEndSplit : kMiddleSplit;
    const int count = CountOf(target);
    if (count >= threshold) {
      const int h = RandomLevel();
      const bool middle = Index != 0 && offset < count;
      const int keep = count / 2;
      // Each half of a middle split gets room for a quarter more than it
      // holds, as a deque grows, rather than a whole bucket's worth: a table
      // filled in key order out of its view's order splits most of its buckets
      // in the middle, and their slack is memory every row pays for.
      const auto roomFor = [](int Count) { return Count + std::max(Count / 4, 16); };
      // Everything that can fail is allocated before the structure changes.
      PSkipListBucket b = NewBucket(h, middle ? roomFor(count - keep) : kBucketCapacity, fKeyOf != nullptr);
      if (middle) {
        rtl::ScopeGuard unused([&] { FreeBucket(b); });
        for (int i = keep; i < count; ++i) b->List->Add(target->List->Get(i));
        if (b->Keys)
          for (int i = keep; i < count; ++i) b->Keys->Add(target->Keys->Get(i));
        unused.Cancel();
        target->List->SetCount(keep);
        if (target->Keys) target->Keys->SetCount(keep);
        // Shrinking gives memory back and cannot leave a deque inconsistent;
        // where the heap refuses, the room simply stays.
        try {
          if (target->List->Capacity() > roomFor(keep)) target->List->SetCapacity(roomFor(keep));
          if (target->Keys && target->Keys->Capacity() > roomFor(keep)) target->Keys->SetCapacity(roomFor(keep));
        } catch (const std::bad_alloc&) {
        }
      } else if (Index == 0) {
        std::swap(target->List, b->List);
        std::swap(target->Keys, b->Keys);
      }
      if (h > fLevel) {
        for (int l = fLevel; l < h; ++l) {
          update[l] = fHeader;
          skipped[l] = 0;
        }
        fLevel = h;
      }
      if (target == fLast) fLast = b;

      PSkipListBucket old = target;
      uint32_t kept = uint32_t(CountOf(old));
      ForEachEnumerator([&](TUnrolledSkipListEnumerator& e) {
        if (e.Bucket == old && e.Offset >= int(kept)) {
          e.Bucket = b;
          e.Offset -= int(kept);
        }
      });
      if (offset != 0 && offset >= int(kept)) {
        offset -= int(kept);
        target = b;
      }
      for (int l = 0; l < h; ++l) {
        TBucketLevel& u = update[l]->Level[l];
        b->Level[l].Next = u.Next;
        u.Next = b;
        b->Level[l].Width = u.Width - kept;
        u.Width = kept;
        CheckGuard(b->Level[l], kBroken);
        kept += skipped[l];
      }
      b->Prev = old;
      b->Level[0].Next->Prev = b;
      KeepLast(old);
      KeepLast(b);
    }
    target->List->MakeRoom();
    if (target->Keys) target->Keys->MakeRoom();
    for (int l = 0; l < target->LevelCount; ++l) {
      ++target->Level[l].Width;
      CheckGuard(target->Level[l], kBroken);
    }
    for (int l = target->LevelCount; l < fLevel; ++l) {
      ++update[l]->Level[l].Width;
      CheckGuard(update[l]->Level[l], kBroken);
    }
  }

  target->List->Insert(offset, Item);
  if (target->Keys) target->Keys->Insert(offset, keySlot);
  KeepLast(target);
  ++fCount;
  SetCache(target, Index - offset, offset);
  ForEachEnumerator([&](TUnrolledSkipListEnumerator& e) {
    if (e.Bucket == target && e.Offset >= offset) ++e.Offset;
  });
}

// ---- Delete ------------------------------------------------------------------

void* TUnrolledSkipList::Delete(int Index) {
  VYX_ASSERT(Index >= 0 && Index < fCount,
             rtl::Format("TSmartList.Delete(%d): index out of range 0-%d", Index, fCount - 1));
  static constexpr const char* kBroken = "TSkipList.Delete: guard width broken";
  PSkipListBucket update[kMaxLevel];
  PSkipListBucket target;
  PSkipListBucket removed = nullptr;
  int offset;

  if (Index == fCount - 1 && CountOf(fLast) > 1) {
    target = fLast;
    offset = Index - (fCount - CountOf(fLast));
    for (int l = 0; l < fLast->LevelCount; ++l) {
      --fLast->Level[l].Width;
      CheckGuard(fLast->Level[l], kBroken);
    }
  } else if (Index == 0 && CountOf(fFirst) >= 2) {
    target = fFirst;
    offset = 0;
    for (int l = 0; l < fFirst->LevelCount; ++l) {
      --fFirst->Level[l].Width;
      CheckGuard(fFirst->Level[l], kBroken);
    }
    for (int l = fFirst->LevelCount; l < fLevel; ++l) {
      --fHeader->Level[l].Width;
      CheckGuard(fHeader->Level[l], kBroken);
    }
  } else {
    // The descent stops before the bucket that holds the index, so that each
    // level's update node is the predecessor of that bucket at the level.
    // A bucket before the last one counts its items in its own level-0 width,
    // read next to its links instead of through its deque.
    auto itemsIn = [this](PSkipListBucket b) {
      return b == fLast || b == fTrailer ? uint32_t(CountOf(b)) : b->Level[0].Width;
    };
    uint32_t pos = uint32_t(Index);
    PSkipListBucket node = fHeader;
    for (int l = fLevel - 1; l >= 0; --l) {
      while (pos >= node->Level[l].Width + itemsIn(node->Level[l].Next)) {
        pos -= node->Level[l].Width;
        node = node->Level[l].Next;
      }
      update[l] = node;
    }
    PSkipListBucket p = update[0];
    PSkipListBucket t = p->Level[0].Next;
    offset = int(pos) - CountOf(p);
    target = t;
    PSkipListBucket n = t->Level[0].Next;
    const int tCount = CountOf(t);
    if (p != fHeader && CountOf(p) + tCount <= kJoinLimit) {
      const int before = CountOf(p);
      // Both deques have room before either takes an item, so they stay in step.
      Reserve(p->List, before + tCount);
      if (p->Keys) {
        Reserve(p->Keys, before + tCount);
        p->Keys->Append(t->Keys);
        t->Keys->Clear();
      }
      p->List->Append(t->List);
      t->List->Clear();
      ForEachEnumerator([&](TUnrolledSkipListEnumerator& e) {
        if (e.Bucket == t) {
          e.Bucket = p;
          e.Offset += before;
        }
      });
      offset += before;
      removed = t;
      target = p;
    } else if (n != fTrailer && tCount + CountOf(n) <= kJoinLimit) {
      Reserve(n->List, CountOf(n) + tCount);
      if (n->Keys) {
        Reserve(n->Keys, CountOf(n) + tCount);
        n->Keys->Prepand(t->Keys);
        t->Keys->Clear();
      }
      n->List->Prepand(t->List);
      t->List->Clear();
      for (int l = 0; l < n->LevelCount; ++l) {
        n->Level[l].Width += uint32_t(tCount);
        CheckGuard(n->Level[l], kBroken);
        if (l < t->LevelCount) {
          t->Level[l].Width = 0;
        } else {
          update[l]->Level[l].Width -= uint32_t(tCount);
          CheckGuard(update[l]->Level[l], kBroken);
        }
      }
      ForEachEnumerator([&](TUnrolledSkipListEnumerator& e) {
        if (e.Bucket == n)
          e.Offset += tCount;
        else if (e.Bucket == t)
          e.Bucket = n;
      });
      removed = t;
      target = n;
    } else if (tCount == 1 && fFirst != fLast) {
      removed = t;  // about to become empty
    }
    for (int l = 0; l < target->LevelCount; ++l) {
      --target->Level[l].Width;
      CheckGuard(target->Level[l], kBroken);
    }
    for (int l = target->LevelCount; l < fLevel; ++l) {
      --update[l]->Level[l].Width;
      CheckGuard(update[l]->Level[l], kBroken);
    }
  }

  void* item = target->List->Get(offset);
  target->List->Delete(offset);
  if (target->Keys) target->Keys->Delete(offset);
  KeepLast(target);
  --fCount;
  SetCache(target, Index - offset, offset);
  ForEachEnumerator([&](TUnrolledSkipListEnumerator& e) {
    if (e.Bucket == target && (e.Offset > offset || (e.Offset == offset && e.fOrder == ledForward))) --e.Offset;
  });
  if (removed) RemoveBucket(removed, update);
  return item;
}

// Unlinks an emptied bucket; Update holds its predecessor at every level it is in.
void TUnrolledSkipList::RemoveBucket(PSkipListBucket R, PSkipListBucket* Update) {
  for (int l = 0; l < R->LevelCount; ++l) {
    TBucketLevel& u = Update[l]->Level[l];
    u.Next = R->Level[l].Next;
    u.Width += R->Level[l].Width;
    CheckGuard(u, "TSkipList.Delete: guard width broken");
  }
  PSkipListBucket next = R->Level[0].Next;
  next->Prev = R->Prev;
  if (R == fFirst) fFirst = next;
  if (R == fLast) fLast = Update[0];
  if (R == fCache) DropCache();
  ForEachEnumerator([&](TUnrolledSkipListEnumerator& e) {
    if (e.Bucket != R) return;
    if (e.fOrder == ledReverse) {
      e.Bucket = R->Prev;
      e.Offset = CountOf(R->Prev);
    } else {
      e.Bucket = next;
      e.Offset = -1;
    }
  });
  FreeBucket(R);
  while (fLevel >= 2 && fHeader->Level[fLevel - 1].Width > kGuardFloor) --fLevel;
}

// ---- Search and sort ---------------------------------------------------------

bool TUnrolledSkipList::Find(void* Item, int& Index, TComparator Comparer) {
  if (fFirst == fLast) return fFirst->List->Find(Item, Index, Comparer);
  uint32_t base = 0;
  PSkipListBucket node = fHeader;
  PSkipListBucket stop = fTrailer;
  for (int l = fLevel - 1; l >= 0; --l) {
    while (node->Level[l].Next != stop) {
      PSkipListBucket next = node->Level[l].Next;
      if (Comparer(next->LastItem ? next->LastItem : next->List->Last(), Item) >= 0) break;
      base += node->Level[l].Width;
      node = next;
    }
    stop = node->Level[l].Next;
  }
  PSkipListBucket bucket = node->Level[0].Next;
  base += uint32_t(CountOf(node));
  int inBucket = 0;
  const bool found = bucket->List->Find(Item, inBucket, Comparer);
  if (CacheSkipListIndexes) SetCache(bucket, int(base), inBucket);
  Index = inBucket + int(base);
  return found;
}

// Item access for the in-place fallback sort: two cursors stepping bucket by
// bucket along level 0, one for each end of a partition.
class SkipListAccess {
public:
  explicit SkipListAccess(TUnrolledSkipList& List) : fList(List) {
    for (auto& c : fCursors) c = {List.fFirst, 0};
  }
  void* Get(int I) {
    Cursor& c = Locate(I);
    return c.bucket->List->Get(I - c.base);
  }
  void Put(int I, void* V) {
    Cursor& c = Locate(I);
    c.bucket->List->Put(I - c.base, V);
    if (c.bucket->Keys) c.bucket->Keys->Put(I - c.base, fList.KeySlotOf(V));
    TUnrolledSkipList::KeepLast(c.bucket);
  }

private:
  struct Cursor {
    PSkipListBucket bucket;
    int base;
  };
  static int Distance(const Cursor& C, int I) {
    if (I < C.base) return C.base - I;
    const int end = C.base + C.bucket->List->Count();
    return I >= end ? I - end + 1 : 0;
  }
  Cursor& Locate(int I) {
    Cursor& c = Distance(fCursors[0], I) <= Distance(fCursors[1], I) ? fCursors[0] : fCursors[1];
    while (I < c.base) {
      c.bucket = c.bucket->Prev;
      c.base -= c.bucket->List->Count();
    }
    while (I >= c.base + c.bucket->List->Count()) {
      c.base += c.bucket->List->Count();
      c.bucket = c.bucket->Level[0].Next;
    }
    return c;
  }
  TUnrolledSkipList& fList;
  Cursor fCursors[2];
};

void TUnrolledSkipList::QuickSortInPlace(TComparator Comparer) {
  SkipListAccess access(*this);
  table::QuickSortPositions(access, 0, fCount - 1, Comparer);
}

void TUnrolledSkipList::Sort(TComparator Comparer, int MaximumThreadCount) {
  VYX_ASSERT(!fEnums, "TUnrolledSkipList.Sort: not allowed while enumerators still alive");
  if (fCount <= 1) return;
  if (fFirst == fLast) {
    // Sorting may lay the ring out anew, which moves the cached run.
    DropCache();
    // A failing comparator may leave the items moved: the bucket's last item
    // and keys follow them either way.
    const rtl::ScopeGuard refresh([this] { RefreshBucketKeys(fFirst); });
    fFirst->List->Sort(Comparer, 0);
    return;
  }
  SortItems(Comparer, MaximumThreadCount);
}

// The items go out into one array, are sorted there, and come back appended, which
// rebuilds the list with full buckets. Whatever fails after the list was
// emptied, the items are put back before the failure travels on: out of memory
// falls back to sorting in place, any other failure reaches the caller.
void TUnrolledSkipList::SortItems(TComparator Comparer, int MaximumThreadCount) {
  const int n = fCount;
  std::unique_ptr<void*[]> items;
  try {
    items.reset(new void*[n]);
  } catch (const std::bad_alloc&) {
    QuickSortInPlace(Comparer);
    return;
  } catch (const rtl::EOutOfMemory&) {
    QuickSortInPlace(Comparer);
    return;
  }
  int copied = 0;
  for (PSkipListBucket b = fFirst; b != fTrailer; b = b->Level[0].Next)
    if (CountOf(b) > 0) copied += b->List->CopyItems(items.get() + copied, 0, CountOf(b));
  VYX_ASSERT(copied == n, "Assertion failure");

  auto restore = [&] {
    // The array holds every item exactly once, sorted or not.
    Clear();
    for (int i = 0; i < n; ++i) Insert(fCount, items[i]);
  };
  Clear();
  bool outOfMemory = false;
  {
    // Any other failure (a comparator's) puts the items back as they came.
    rtl::ScopeGuard failed(restore);
    try {
      ParallelSort(items.get(), 0, n - 1, Comparer, MaximumThreadCount);
      for (int i = 0; i < n; ++i) Insert(fCount, items[i]);
    } catch (const std::bad_alloc&) {
      outOfMemory = true;
    } catch (const rtl::EOutOfMemory&) {
      outOfMemory = true;
    }
    failed.Cancel();
  }
  if (outOfMemory) {
    restore();
    QuickSortInPlace(Comparer);
    return;
  }
  VYX_ASSERT(fCount == n, "Assertion failure");
}

bool TUnrolledSkipList::IsConsistent() const {
  for (int l = fLevel - 1; l >= 1; --l) {
    for (PSkipListBucket node = fHeader; node != fTrailer;) {
      PSkipListBucket next = node->Level[l].Next;
      if (next != fTrailer) {
        uint32_t sum = 0;
        PSkipListBucket x = node;
        while (x != next) {
          if (x == fTrailer) return false;
          sum += x->Level[l - 1].Width;
          x = x->Level[l - 1].Next;
        }
        if (sum != node->Level[l].Width) return false;
      }
      node = next;
    }
  }
  for (PSkipListBucket node = fHeader; node != fLast; node = node->Level[0].Next) {
    if (node == fTrailer) return false;
    if (node->Level[0].Width != uint32_t(CountOf(node))) return false;
  }
  for (PSkipListBucket node = fFirst; node != fTrailer; node = node->Level[0].Next) {
    const TDeque* items = node->List;
    if (node->LastItem != (items->Count() > 0 ? items->Last() : nullptr)) return false;
    if (!fKeyOf) {
      if (node->Keys || node->LastKey != 0) return false;
      continue;
    }
    const TDeque* keys = node->Keys;
    if (!keys || keys->Count() != items->Count()) return false;
    for (int i = 0; i < items->Count(); ++i)
      if (KeyOfSlot(keys->Get(i)) != fKeyOf(fKeyContext, items->Get(i))) return false;
    if (node->LastKey != (items->Count() > 0 ? fKeyOf(fKeyContext, items->Last()) : 0)) return false;
  }
  if (fHeader->Keys || fTrailer->Keys) return false;
  return true;
}

// ---- Keys --------------------------------------------------------------------

void TUnrolledSkipList::SetKeyFunction(TSkipListKeyOf KeyOf, const void* Context) {
  if (!KeyOf) {
    for (PSkipListBucket b = fFirst; b != fTrailer; b = b->Level[0].Next) {
      delete b->Keys;
      b->Keys = nullptr;
      b->LastKey = 0;
    }
    fKeyOf = nullptr;
    fKeyContext = nullptr;
    return;
  }
  // Every missing key deque is made before any is given, so that a failed
  // allocation leaves keys as they were.
  std::vector<std::unique_ptr<TDeque>> made;
  for (PSkipListBucket b = fFirst; b != fTrailer; b = b->Level[0].Next) {
    if (b->Keys) continue;
    auto keys = std::make_unique<TDeque>();
    keys->SetCapacity(b->List->Capacity());
    keys->SetCount(CountOf(b));
    made.push_back(std::move(keys));
  }
  size_t next = 0;
  for (PSkipListBucket b = fFirst; b != fTrailer; b = b->Level[0].Next)
    if (!b->Keys) b->Keys = made[next++].release();
  fKeyOf = KeyOf;
  fKeyContext = Context;
  RefreshKeys();
}

void TUnrolledSkipList::RefreshBucketKeys(PSkipListBucket Bucket) {
  if (Bucket->Keys) {
    const TDeque* items = Bucket->List;
    for (int i = 0; i < items->Count(); ++i) Bucket->Keys->Put(i, KeySlotOf(items->Get(i)));
  }
  KeepLast(Bucket);
}

void TUnrolledSkipList::RefreshKeys() {
  if (!fKeyOf) return;
  for (PSkipListBucket b = fFirst; b != fTrailer; b = b->Level[0].Next) RefreshBucketKeys(b);
}

uint64_t TUnrolledSkipList::KeyAt(int Index) {
  VYX_ASSERT(Index >= 0 && Index < fCount,
             rtl::Format("TSmartList.KeyAt(%d): index out of range 0-%d", Index, fCount - 1));
  if (!fKeyOf) return 0;
  int offset;
  PSkipListBucket b = BucketFor(Index, offset);
  return KeyOfSlot(b->Keys->Get(offset));
}

}  // namespace table
