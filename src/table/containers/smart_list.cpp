/*
 * Keeps an ordered run of pointers in a doubly linked chain of buckets and finds a position by
 * walking from the end nearer to it. Insert and Delete locate their bucket through BucketFor, then
 * edit it, split a full tail or merge thin neighbours. Enumerators hold a bucket and an offset and
 * are registered in fEnums, so these edits can shift the affected ones. Between calls the chain
 * has at least one bucket, and only a sole bucket may be empty.
 */
#include "table/containers/smart_list.h"

#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "table/containers/positional_sort.h"

#include <algorithm>

namespace table {

// Starts one step outside the list, so MoveNext must come before GetCurrent. The list rewrites
// Bucket and Offset directly, and sets fItems to null if it is destroyed first.
class TSmartListEnumerator final : public rtl::RefCounted, public IListEnumerator {
public:
  TSmartListEnumerator(TSmartList* Items, TListEnumeratorDirection Order)
      : fItems(Items), fOrder(Order) {
    if (fOrder == ledForward) {
      Bucket = fItems->fHead;
      Offset = -1;
    } else {
      Bucket = fItems->fTail;
      Offset = int(Bucket->Items.size());
    }
  }
  ~TSmartListEnumerator() override {
    if (fItems) fItems->Unregister(this);
  }

  void* GetCurrent() override {
    if (!Bucket || Offset < 0 || Offset >= int(Bucket->Items.size())) rtl::RaiseListIndexError(Offset);
    return Bucket->Items[Offset];
  }

  // Bucket is tested first because fItems is null as well once the list is gone.
  bool MoveNext() override {
    if (!Bucket) return false;  // ended by Clear or by the list's end
    if (fOrder == ledForward) {
      // The cast to int matters for an empty tail: 0 - 1 is -1, which the starting offset already
      // meets.
      if (Bucket == fItems->fTail && Offset >= int(Bucket->Items.size()) - 1) return false;
      ++Offset;
      while (Offset >= int(Bucket->Items.size()) && Bucket->fNext) {
        Bucket = Bucket->fNext;
        Offset = 0;
      }
    } else {
      if (Bucket == fItems->fHead && Offset <= 0) return false;
      --Offset;
      while (Offset < 0 && Bucket->fPrev) {
        Bucket = Bucket->fPrev;
        Offset = int(Bucket->Items.size()) - 1;
      }
    }
    return true;
  }

  TSmartList* fItems;
  TListEnumeratorDirection fOrder;
  TListBucket* Bucket = nullptr;
  int Offset = 0;
};

TSmartList::TSmartList(int aBucketDefaultLength, int aBucketReleaseLength)
    : fBucketDefaultLength(aBucketDefaultLength), fBucketReleaseLength(aBucketReleaseLength) {
  VYX_ASSERT(aBucketDefaultLength > 0, "BucketDefaultLength > 0");
  VYX_ASSERT(aBucketReleaseLength >= 0, "BucketReleaseLength >= 0");
  VYX_ASSERT(aBucketDefaultLength > aBucketReleaseLength, "BucketDefaultLength > BucketReleaseLength");
  fHead = fTail = NewBucket();
}

TSmartList::~TSmartList() {
  FreeBuckets();
  // An enumerator that outlives its list must not reach back into it.
  if (fEnums)
    for (TSmartListEnumerator* e : *fEnums) {
      e->fItems = nullptr;
      e->Bucket = nullptr;
    }
}

// The caller owns the result; the unique_ptr frees the bucket if reserve throws.
TListBucket* TSmartList::NewBucket() const {
  auto b = std::make_unique<TListBucket>();
  b->Items.reserve(fBucketDefaultLength);
  return b.release();
}

void TSmartList::FreeBuckets() {
  for (TListBucket* b = fTail; b;) {
    TListBucket* prev = b->fPrev;
    delete b;
    b = prev;
  }
  fHead = fTail = nullptr;
}

// Index may equal fTotal, which gives the tail with its size as offset. With buckets of 4, 4 and 2
// items, index 5 starts at the tail with 5 - 8 = -3, and one step back makes it 1.
TListBucket* TSmartList::BucketFor(int Index, int& Offset) const {
  TListBucket* b;
  if (Index < fTotal / 2) {
    b = fHead;
    Offset = Index;
    while (b != fTail && Offset >= int(b->Items.size())) {
      Offset -= int(b->Items.size());
      b = b->fNext;
    }
  } else {
    b = fTail;
    Offset = Index - (fTotal - int(b->Items.size()));
    while (b != fHead && Offset < 0) {
      b = b->fPrev;
      Offset += int(b->Items.size());
    }
  }
  return b;
}

void TSmartList::Insert(int Index, void* Value) {
  VYX_ASSERT(Index >= 0 && Index <= fTotal, rtl::Format(rtl::kListIndexError, Index));
  int offset;
  TListBucket* b = BucketFor(Index, offset);
  const int count = int(b->Items.size());
  // A bucket before the tail just grows, past its reserved capacity if need be.
  if (b == fTail && count >= fBucketDefaultLength) {
    std::unique_ptr<TListBucket> fresh(NewBucket());
    // An append leaves the full bucket whole, so a list built by appending stays densely packed.
    if (offset == count) {
      fresh->Items.push_back(Value);
    } else {
      // With a length of 4, inserting X at offset 1 of a b c d leaves a X here and moves b c d to
      // the new tail.
      fresh->Items.assign(b->Items.begin() + offset, b->Items.end());
      b->Items.resize(offset + 1);
      b->Items[offset] = Value;
    }
    TListBucket* n = fresh.release();
    n->fPrev = b;
    b->fNext = n;
    fTail = n;
    // Enumerators follow their items into the new tail; an append moved none.
    if (fEnums && offset < count)
      for (TSmartListEnumerator* e : *fEnums)
        if (e->Bucket == b && e->Offset >= offset) {
          e->Bucket = n;
          e->Offset -= offset;
        }
  } else {
    b->Items.insert(b->Items.begin() + offset, Value);
    if (fEnums)
      for (TSmartListEnumerator* e : *fEnums)
        if (e->Bucket == b && e->Offset >= offset) ++e->Offset;
  }
  ++fTotal;
}

void TSmartList::Delete(int Index) {
  VYX_ASSERT(Index >= 0 && Index < fTotal, rtl::Format(rtl::kListIndexError, Index));
  int offset;
  TListBucket* b = BucketFor(Index, offset);
  b->Items.erase(b->Items.begin() + offset);
  --fTotal;
  // A forward enumerator on the deleted item steps back, so its next move lands on the item that
  // slid into the gap. A reverse one stays, since its next move goes down anyway.
  if (fEnums)
    for (TSmartListEnumerator* e : *fEnums)
      if (e->Bucket == b && (e->Offset > offset || (e->Offset == offset && e->fOrder == ledForward))) --e->Offset;

  const int release = fBucketReleaseLength;
  if (!b->Items.empty()) {
    // The head has no predecessor, so it can only take in a thin successor. With a release length
    // of 0 nothing is joined, as neither bucket is empty.
    if (int(b->Items.size()) <= release && b->fPrev)
      Join(b->fPrev, b);
    else if (b->fNext && int(b->fNext->Items.size()) <= release)
      Join(b, b->fNext);
  } else if (b != fHead || b != fTail) {
    // A sole bucket stays even when empty, because BucketFor reads fHead or fTail without a null
    // test.
    RemoveBucket(b);
  }
}

void TSmartList::Join(TListBucket* Into, TListBucket* Joined) {
  const int before = int(Into->Items.size());
  // This must precede RemoveBucket, which would move these enumerators off their items. Behind 4
  // items, offset 1 becomes 5.
  if (fEnums)
    for (TSmartListEnumerator* e : *fEnums)
      if (e->Bucket == Joined) {
        e->Bucket = Into;
        e->Offset += before;
      }
  Into->Items.insert(Into->Items.end(), Joined->Items.begin(), Joined->Items.end());
  Joined->Items.clear();
  RemoveBucket(Joined);
}

// Unlinks and frees a bucket that holds no items and is not the only one.
void TSmartList::RemoveBucket(TListBucket* Bucket) {
  TListBucket* prev = Bucket->fPrev;
  TListBucket* next = Bucket->fNext;
  if (fEnums)
    for (TSmartListEnumerator* e : *fEnums) {
      if (e->Bucket != Bucket) continue;
      // Past the end on its side: park it where its next MoveNext gives false.
      if (e->fOrder == ledReverse) {
        if (prev) {
          e->Bucket = prev;
          e->Offset = int(prev->Items.size());
        } else {
          e->Bucket = next;
          e->Offset = 0;
        }
      } else {
        if (next) {
          e->Bucket = next;
          e->Offset = -1;
        } else {
          // Without a next there must be a prev, which becomes the tail below, so this offset is
          // the list's end.
          e->Bucket = prev;
          e->Offset = int(prev->Items.size()) - 1;
        }
      }
    }
  if (prev) prev->fNext = next; else fHead = next;
  if (next) next->fPrev = prev; else fTail = prev;
  delete Bucket;
}

void* TSmartList::GetItem(int Index) {
  VYX_ASSERT(Index >= 0 && Index < fTotal, rtl::Format(rtl::kListIndexError, Index));
  int offset;
  return BucketFor(Index, offset)->Items[offset];
}

namespace {

// Item access for the in-place sort: two cursors, one for each end of a
// partition, each stepping bucket by bucket to the position asked for.
class SmartListAccess {
public:
  SmartListAccess(TListBucket* Head) {
    for (auto& c : fCursors) c = {Head, 0};
  }
  void* Get(int I) { return Locate(I); }
  void Put(int I, void* V) { Locate(I) = V; }

private:
  struct Cursor {
    TListBucket* bucket;
    int base;
  };
  static int Distance(const Cursor& C, int I) {
    if (I < C.base) return C.base - I;
    const int end = C.base + int(C.bucket->Items.size());
    return I >= end ? I - end + 1 : 0;
  }
  void*& Locate(int I) {
    Cursor& c = Distance(fCursors[0], I) <= Distance(fCursors[1], I) ? fCursors[0] : fCursors[1];
    while (I < c.base) {
      c.bucket = c.bucket->fPrev;
      c.base -= int(c.bucket->Items.size());
    }
    while (I >= c.base + int(c.bucket->Items.size())) {
      c.base += int(c.bucket->Items.size());
      c.bucket = c.bucket->fNext;
    }
    return c.bucket->Items[I - c.base];
  }
  Cursor fCursors[2];
};

}  // namespace

void TSmartList::Sort(TComparator Comparer) {
  if (fTotal <= 1) return;
  SmartListAccess access(fHead);
  table::QuickSortPositions(access, 0, fTotal - 1, Comparer);
}

rtl::Ref<IListEnumerator> TSmartList::GetEnumerator(TListEnumeratorDirection Direction) {
  if (!fEnums) fEnums = std::make_unique<std::vector<TSmartListEnumerator*>>();
  // Reserving first means push_back cannot throw and leak the new enumerator.
  fEnums->reserve(fEnums->size() + 1);
  auto e = new TSmartListEnumerator(this, Direction);
  fEnums->push_back(e);
  return rtl::Ref<IListEnumerator>(e);
}

void TSmartList::Unregister(TSmartListEnumerator* Enumerator) {
  auto& v = *fEnums;
  // The enumerator must still be registered, as erasing end() is undefined.
  v.erase(std::find(v.begin(), v.end(), Enumerator));
  if (v.empty()) fEnums.reset();
}

void TSmartList::Clear() {
  // Allocated before anything is freed, so a failure here leaves the list as it was.
  TListBucket* fresh = NewBucket();
  FreeBuckets();
  fTotal = 0;
  fHead = fTail = fresh;
  // The enumerators' buckets are gone: they end here rather than follow new items.
  if (fEnums)
    for (TSmartListEnumerator* e : *fEnums) e->Bucket = nullptr;
}

}  // namespace table
