/*
 * Implements a ring buffer of pointers: item i lives at slot fHead + i, reduced by fCapacity when
 * it passes the end, so the items may wrap from the last slot to slot 0. Adding to a full ring
 * goes through Grow, SetCapacity and Reallocate, which also repair a wrapped layout, since its
 * slots depend on the capacity. Insert and Delete open or close a gap by shifting the shorter side
 * by one slot, and Move, Remove and Extract build on them. Sort first straightens the ring into
 * one plain array for ParallelSort.
 */
#include "table/containers/deque.h"

#include <cstdlib>

#include <algorithm>
#include <cstring>
#include <new>

#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "table/containers/parallel_sort.h"
#include "table/containers/positional_sort.h"

namespace table {

namespace {

constexpr int kMinGrowth = 16;

inline void MovePointers(void** Dest, void** Src, int Count) {
  std::memmove(Dest, Src, size_t(Count) * sizeof(void*));
}

}  // namespace

TDeque::~TDeque() { TDeque::Clear(); }

void TDeque::Reallocate(int NewCapacity) {
  // What realloc does with size 0 varies between C libraries, so the empty case frees the block
  // itself.
  if (NewCapacity == 0) {
    fList.reset();
    return;
  }
  void** grown = static_cast<void**>(std::realloc(fList.get(), size_t(NewCapacity) * sizeof(void*)));
  // When realloc fails, the old block is intact and fList still owns it. When it succeeds, the old
  // pointer is dead, so it is released without being freed.
  if (!grown) throw std::bad_alloc();
  (void)fList.release();
  fList.reset(grown);
}

void TDeque::SetCapacity(int NewCapacity) {
  VYX_ASSERT(NewCapacity >= fCount && NewCapacity <= kMaxCapacity,
             rtl::Format("TDeque.SetCapacity(%d): out of bounds", NewCapacity));
  if (NewCapacity == fCapacity) return;
  const int oldCapacity = fCapacity;
  const bool wrapped = fHead + fCount > oldCapacity;

  if (NewCapacity > oldCapacity) {
    Reallocate(NewCapacity);
    fCapacity = NewCapacity;
    if (wrapped) {
      // The storage kept its slots; the shorter part of the ring moves so that
      // the items lie in order again.
      void** list = fList.get();
      const int tail = oldCapacity - fHead;  // fHead to the old end
      const int wrappedPart = fCount - tail;  // from slot 0
      // Growing 16 to 32 with head 12 and 16 items: the 4 items in slots 12-15 move to 28-31 and
      // the head becomes 28, while slots 0-11 stay put.
      if (tail <= wrappedPart) {
        MovePointers(list + NewCapacity - tail, list + fHead, tail);
        fHead = NewCapacity - tail;
      } else {
        // Here the wrapped part is shorter and continues past the old end. Growing 16 to 18 with
        // head 4 and 16 items, slots 0-1 move to 16-17, then slots 2-3 close up to 0-1.
        const int room = NewCapacity - oldCapacity;
        const int up = std::min(room, wrappedPart);
        MovePointers(list + oldCapacity, list, up);
        MovePointers(list, list + up, wrappedPart - up);
      }
    }
    return;
  }

  // Shrinking: first bring every item below the new end.
  void** list = fList.get();
  if (fCount == 0) {
    fHead = 0;
  } else if (wrapped) {
    // The run at the old end slides down to finish at the new end. It cannot hit the items at slot
    // 0, because NewCapacity is at least fCount.
    const int tail = oldCapacity - fHead;
    MovePointers(list + NewCapacity - tail, list + fHead, tail);
    fHead = NewCapacity - tail;
  } else if (fHead + fCount > NewCapacity) {
    MovePointers(list, list + fHead, fCount);
    fHead = 0;
  }
  Reallocate(NewCapacity);
  fCapacity = NewCapacity;
  if (fCapacity == 0) fHead = 0;
}

void TDeque::SetCount(int NewCount) {
  VYX_ASSERT(NewCount >= 0 && NewCount <= kMaxCapacity, rtl::Format("TDeque.SetCount(%d): out of bounds", NewCount));
  if (NewCount > fCapacity) SetCapacity(NewCount);
  for (int i = fCount; i < NewCount; ++i) fList[Slot(i)] = nullptr;
  fCount = NewCount;
}

void TDeque::Grow() {
  // By a quarter, at least 16: 0, 16, 32, 48, 64, 80, 100, 125 ...
  int64_t next = int64_t(fCapacity) + std::max(fCapacity / 4, table::kMinGrowth);
  // Near the limit the step is cut to kMaxCapacity; at the limit it asks for one slot more, which
  // SetCapacity's check rejects.
  if (next > kMaxCapacity) next = std::max<int64_t>(kMaxCapacity, fCapacity + 1);
  SetCapacity(int(next));
}

int TDeque::Add(void* Item) {
  if (fCount == fCapacity) Grow();
  fList[Slot(fCount)] = Item;
  return fCount++;
}

int TDeque::AddFirst(void* Item) {
  if (fCount == fCapacity) Grow();
  // The front steps back one slot, from slot 0 to the last. The slot is free because a full ring
  // has just grown.
  fHead = fHead == 0 ? fCapacity - 1 : fHead - 1;
  fList[fHead] = Item;
  ++fCount;
  return 0;
}

void TDeque::Append(const TDeque* Source) {
  const int n = Source->fCount;
  // Reserving the whole room first means that none of the Adds below has to reallocate.
  if (fCapacity < fCount + n) SetCapacity(fCount + n);
  // Reading by index keeps a deque appended to itself right: the new items
  // land behind the n being read.
  for (int i = 0; i < n; ++i) Add(Source->Get(i));
}

void TDeque::Prepand(const TDeque* Source) {
  const int n = Source->fCount;
  // From the last item to the first; a deque prepended to itself sees its own
  // items move up by one with every item put in front.
  for (int k = 0; k < n; ++k) AddFirst(Source->Get(Source == this ? n - 1 : n - 1 - k));
}

// Each of count items from ring slot fromSlot on moves to the slot before its
// own (slot 0 to the last slot), in blocks that do not cross the ring's end.
void TDeque::ShiftBack(int FromSlot, int Count) {
  // Blocks go front to back, so each target slot has already been vacated. With capacity 8, slot 6
  // and 4 items: 6-7 go to 5-6, 0 goes to 7, then 1 goes to 0.
  void** list = fList.get();
  int s = FromSlot;
  while (Count > 0) {
    if (s == 0) {
      list[fCapacity - 1] = list[0];
      s = 1 % fCapacity;
      --Count;
      continue;
    }
    const int chunk = std::min(Count, fCapacity - s);
    MovePointers(list + s - 1, list + s, chunk);
    s = (s + chunk) % fCapacity;
    Count -= chunk;
  }
}

// Each of count items from ring slot fromSlot on moves to the slot after its own
// (the last slot to slot 0), the last item first.
void TDeque::ShiftForward(int FromSlot, int Count) {
  if (Count <= 0) return;
  void** list = fList.get();
  // Starts at the last item's slot and works backwards. With capacity 8, slot 6 and 4 items, e is
  // 1: slots 0-1 go to 1-2, 7 goes to 0, then 6 goes to 7.
  int e = (FromSlot + Count - 1) % fCapacity;
  while (Count > 0) {
    if (e == fCapacity - 1) {
      list[0] = list[fCapacity - 1];
      e = fCapacity - 2;
      --Count;
      continue;
    }
    const int chunk = std::min(Count, e + 1);
    MovePointers(list + e - chunk + 2, list + e - chunk + 1, chunk);
    e = (e - chunk + fCapacity) % fCapacity;
    Count -= chunk;
  }
}

void TDeque::Insert(int Index, void* Item) {
  VYX_ASSERT(Index >= 0 && Index <= fCount,
             rtl::Format("TDeque.Insert(%d): index out of range 0-%d", Index, fCount));
  if (fCount == fCapacity) Grow();
  // The shorter side moves.
  if (Index < fCount - Index) {
    // With 10 items and Index 3, the first 3 move back one slot and the head follows them; Index 5
    // moves the last 5 forward instead.
    ShiftBack(fHead, Index);
    fHead = fHead == 0 ? fCapacity - 1 : fHead - 1;
  } else {
    ShiftForward(Slot(Index), fCount - Index);
  }
  fList[Slot(Index)] = Item;
  ++fCount;
}

void TDeque::Delete(int Index) {
  VYX_ASSERT(Index >= 0 && Index < fCount,
             rtl::Format("TDeque.Delete(%d): index out of range 0-%d", Index, fCount - 1));
  if (Index < fCount - Index - 1) {
    // The items before Index move over the deleted one, which leaves the old head slot unused, so
    // the head advances past it.
    ShiftForward(fHead, Index);
    fHead = fHead + 1 == fCapacity ? 0 : fHead + 1;
  } else {
    ShiftBack(Slot(Index + 1), fCount - Index - 1);
  }
  --fCount;
}

void TDeque::Exchange(int Index1, int Index2) {
  VYX_ASSERT(Index1 >= 0 && Index1 < fCount && Index2 >= 0 && Index2 < fCount,
             rtl::Format("TDeque.Exchange(%d, %d): index out of range 0-%d", Index1, Index2, fCount - 1));
  std::swap(fList[Slot(Index1)], fList[Slot(Index2)]);
}

void TDeque::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  void* item = Get(CurIndex);
  // Checked before the item is taken out, so a bad target loses nothing.
  VYX_ASSERT(NewIndex >= 0 && NewIndex <= fCount - 1,
             rtl::Format("TDeque.Insert(%d): index out of range 0-%d", NewIndex, fCount - 1));
  // Delete frees a slot, so the Insert that follows never has to grow and cannot fail for lack of
  // memory.
  Delete(CurIndex);
  Insert(NewIndex, item);
}

void TDeque::RaiseIndexError(const char* Operation, int Index) const {
  VYX_ASSERT(false, rtl::Format("TDeque.%s(%d): index out of range 0-%d", Operation, Index, fCount - 1));
  // Keeps the [[noreturn]] promise even if the assertion were to return.
  std::abort();
}

void TDeque::Put(int Index, void* Item) {
  VYX_ASSERT(Index >= 0 && Index < fCount, rtl::Format("TDeque.Put(%d): index out of range 0-%d", Index, fCount - 1));
  fList[Slot(Index)] = Item;
}

void* TDeque::PopFirst() {
  VYX_ASSERT(fCount > 0, "TDeque.PopFirst called on empty deque");
  void* item = fList[fHead];
  fHead = fHead + 1 == fCapacity ? 0 : fHead + 1;
  --fCount;
  return item;
}

void* TDeque::PopLast() {
  VYX_ASSERT(fCount > 0, "TDeque.PopLast called on empty deque");
  // With the count lowered first, Slot(fCount) is the slot of the item being removed.
  --fCount;
  return fList[Slot(fCount)];
}

int TDeque::IndexOf(void* Item) const {
  for (int i = 0; i < fCount; ++i)
    if (fList[Slot(i)] == Item) return i;
  return -1;
}

int TDeque::Remove(void* Item) {
  const int index = IndexOf(Item);
  if (index >= 0) Delete(index);
  return index;
}

void* TDeque::Extract(void* Item) {
  const int index = IndexOf(Item);
  // A nullptr result is ambiguous when the deque stores null pointers: it can also mean that one
  // was found and deleted.
  if (index < 0) return nullptr;
  Delete(index);
  return Item;
}

bool TDeque::Find(void* Item, int& Index, TComparator Comparer) const {
  bool found = false;
  int l = 0;
  int h = fCount - 1;
  while (l <= h) {
    const int i = int((unsigned(l) + unsigned(h)) >> 1);
    const int c = Comparer(fList[Slot(i)], Item);
    if (c < 0) {
      l = i + 1;
    } else {
      h = i - 1;
      // Setting l to i with h below it ends the search at the first hit, not at the leftmost equal
      // item: among 5 equal items the index is 2.
      if (c == 0) {
        found = true;
        l = i;
      }
    }
  }
  Index = l;
  return found;
}

// Reads and writes go through Slot, so this also sorts a ring that is still wrapped because Sort
// could not allocate its straightened copy.
void TDeque::QuickSort(int Start, int End, const TComparator& Comparer) {
  struct Access {
    TDeque& d;
    void* Get(int I) const { return d.fList[d.Slot(I)]; }
    void Put(int I, void* V) const { d.fList[d.Slot(I)] = V; }
  } access{*this};
  table::QuickSortPositions(access, Start, End, Comparer);
}

void TDeque::Sort(TComparator Comparer, int MaximumThreadCount) {
  if (fCount <= 1) return;
  try {
    // Lay the ring out from slot 0 so that the items form one array.
    if (fHead + fCount > fCapacity) {
      // The copy keeps the full capacity, so fCapacity stays true, and it replaces fList only once
      // both runs are copied.
      std::unique_ptr<void*[], FreeStorage> laid(static_cast<void**>(std::malloc(size_t(fCapacity) * sizeof(void*))));
      if (!laid) throw std::bad_alloc();
      const int tail = fCapacity - fHead;
      std::memcpy(laid.get(), fList.get() + fHead, size_t(tail) * sizeof(void*));
      std::memcpy(laid.get() + tail, fList.get(), size_t(fCount - tail) * sizeof(void*));
      fList = std::move(laid);
      fHead = 0;
    } else if (fHead != 0) {
      table::MovePointers(fList.get(), fList.get() + fHead, fCount);
      fHead = 0;
    }
    ParallelSort(fList.get(), 0, fCount - 1, Comparer, MaximumThreadCount);
  } catch (const std::bad_alloc&) {
    QuickSort(0, fCount - 1, Comparer);
  } catch (const rtl::EOutOfMemory&) {
    QuickSort(0, fCount - 1, Comparer);
  }
}

int TDeque::CopyItems(void** Dest, int Index, int Count) const {
  VYX_ASSERT(Index >= 0 && Index < fCount && Count > 0 && Count <= fCount - Index,
             rtl::Format("TDeque.CopyItems(%d, %d): arguments out of range (count=%d)", Index, Count, fCount));
  const int start = Slot(Index);
  // At most two copies are needed: up to the ring's end, then on from slot 0. With capacity 16,
  // start 14 and Count 5, they take 2 and 3 items.
  const int first = std::min(Count, fCapacity - start);
  std::memcpy(Dest, fList.get() + start, size_t(first) * sizeof(void*));
  if (first < Count) std::memcpy(Dest + first, fList.get(), size_t(Count - first) * sizeof(void*));
  return Count;
}

void TDeque::Clear() {
  fList.reset();
  fHead = 0;
  fCount = 0;
  fCapacity = 0;
}

}  // namespace table
