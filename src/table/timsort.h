// The engine under ParallelSort: a stable natural-run merge sort of a range of an
// item-pointer array (binary insertion below 32 items, a stack of pending runs,
// galloping merges), and the in-place merge of two adjacent sorted runs.
#pragma once

#include <memory>

#include "table/parallel_sort.h"

// Sorts Items[Lo..Hi] (Hi inclusive) in place, stably.
void TimSortRange(void** Items, int Lo, int Hi, TComparator Comparer);

// Merges the sorted runs Items[Base1, Base1 + Len1) and Items[Base2, Base2 + Len2),
// which must be adjacent, into one sorted run from Base1.
void MergeAdjacentRuns(void** Items, int Base1, int Len1, int Base2, int Len2, TComparator Comparer);

// The shortest natural run worth extending by insertion for a range of n items
// (16 to 32 for every n of 32 or more).
int MinRunLength(int n);

// The state of one sort: the merge buffer, the galloping threshold and the stack
// of pending runs. Used by one thread at a time.
class TTimSort {
public:
  // Len is the number of items to be sorted, not the array's length.
  TTimSort(void** Items, int Len, TComparator Comparer);
  ~TTimSort();
  TTimSort(const TTimSort&) = delete;
  TTimSort& operator=(const TTimSort&) = delete;

  void PushRun(int base, int len);
  // Restores the stack invariant after a push, looking at the top three runs.
  void MergeCollapse();
  // Merges every pending run into one, at the end of a sort.
  void MergeForceCollapse();
  // Merges two adjacent sorted runs in place.
  void MergeRuns(int base1, int len1, int base2, int len2);

  int TmpLen() const { return fTmpLen; }
  int StackLen() const { return fStackLen; }
  int StackSize() const { return fStackSize; }
  int MinGallop() const { return fMinGallop; }

private:
  void MergeAt(int i);
  void MergeLo(int base1, int len1, int base2, int len2);
  void MergeHi(int base1, int len1, int base2, int len2);
  void** EnsureCapacity(int m);

  // Room for the pending runs of any range an Integer can count. The three-run
  // collapse rule does not always keep run lengths growing like Fibonacci
  // numbers, so a crafted sequence of runs needs more entries than fStackLen
  // suggests; a sort of valid data must not fail on a full stack.
  static constexpr int kRunStackRoom = 49;

  void** fItems;
  int fItemsLen;
  std::unique_ptr<void*[]> fTmp;
  int fTmpLen;
  TComparator fComparer;
  int fMinGallop;
  int fStackLen;
  int fStackSize = 0;
  int fRunBase[kRunStackRoom];
  int fRunLen[kRunStackRoom];
};
