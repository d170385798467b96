// TDeque: a double-ended queue of untyped pointers with access by index, kept in
// a ring buffer. It holds the items of every skip-list bucket and serves as a
// plain queue elsewhere. It never owns or frees its items.
#pragma once

#include <cstdlib>
#include <memory>

#include "table/containers/comparator.h"

namespace table {

class TDeque {
public:
  // The most slots a deque may have.
  static constexpr int kMaxCapacity = 0x3FFFFFFF;

  TDeque() = default;
  virtual ~TDeque();
  TDeque(const TDeque&) = delete;
  TDeque& operator=(const TDeque&) = delete;

  // Appends; returns the new item's index.
  int Add(void* Item);
  // Puts the item in front; returns 0.
  int AddFirst(void* Item);
  // Appends all of Source's items in order.
  void Append(const TDeque* Source);
  // Puts all of Source's items in front, in their order.
  void Prepand(const TDeque* Source);

  void Insert(int Index, void* Item);
  void Delete(int Index);
  void Exchange(int Index1, int Index2);
  // Takes the item out at CurIndex and inserts it at NewIndex, counted after the removal.
  void Move(int CurIndex, int NewIndex);

  void* Get(int Index) const {
    if (unsigned(Index) >= unsigned(fCount)) [[unlikely]] RaiseIndexError("Get", Index);
    return fList[Slot(Index)];
  }
  // Where the item at Index is stored (no range check): for prefetching.
  void* const* SlotAddress(int Index) const { return fList.get() + Slot(Index); }
  void Put(int Index, void* Item);
  void* First() const { return Get(0); }
  void* Last() const { return Get(fCount - 1); }
  void* PopFirst();
  void* PopLast();

  // The first index holding this very pointer, or -1.
  int IndexOf(void* Item) const;
  // Deletes the item; returns its former index, or -1 when absent.
  int Remove(void* Item);
  // Deletes the item and returns it, or nullptr when absent.
  void* Extract(void* Item);

  // Bisection in a deque sorted by Comparer: with an equal item, its index and
  // true; otherwise false and the index that keeps the order.
  bool Find(void* Item, int& Index, TComparator Comparer) const;
  // Stable sort through ParallelSort; when memory runs out, an unstable in-place
  // quicksort instead. MaximumThreadCount 0 sets no limit of its own.
  void Sort(TComparator Comparer, int MaximumThreadCount = 0);

  // The ring keeps its items in at most two runs of adjacent slots. Returns the
  // storage of the run that holds Index (0 <= Index <= Count) and sets RunFirst
  // and RunCount to the indexes it covers. Valid until the deque next changes
  // its count, capacity or order; the skip list reads its rows through it.
  void** RunAt(int Index, int& RunFirst, int& RunCount) const {
    const int toEnd = fCapacity - fHead;
    if (Index < toEnd) {
      RunFirst = 0;
      RunCount = fCount < toEnd ? fCount : toEnd;
      return fList.get() + fHead;
    }
    RunFirst = toEnd;
    RunCount = fCount - toEnd;
    return fList.get();
  }

  // Copies Count items from item Index on into Dest; returns Count.
  int CopyItems(void** Dest, int Index, int Count) const;

  // Grows now if full, so that the next Add or Insert needs no allocation.
  void MakeRoom() {
    if (fCount == fCapacity) Grow();
  }

  // Count and Capacity to 0.
  virtual void Clear();

  int Count() const { return fCount; }
  // A larger count adds items that read nullptr; a smaller one drops items at the back.
  void SetCount(int NewCount);
  int Capacity() const { return fCapacity; }
  void SetCapacity(int NewCapacity);

private:
  struct FreeStorage {
    void operator()(void** p) const { std::free(p); }
  };

  [[noreturn]] void RaiseIndexError(const char* Operation, int Index) const;
  int Slot(int Index) const {
    const int s = fHead + Index;
    return s >= fCapacity ? s - fCapacity : s;
  }
  void Grow();
  void Reallocate(int NewCapacity);
  void ShiftBack(int FromSlot, int Count);
  void ShiftForward(int FromSlot, int Count);
  void QuickSort(int Start, int End, const TComparator& Comparer);

  // Plain malloc'ed storage so that growth can extend it in place.
  std::unique_ptr<void*[], FreeStorage> fList;
  int fHead = 0;
  int fCount = 0;
  int fCapacity = 0;
};

}  // namespace table
