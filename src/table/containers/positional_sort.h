// The in-place quicksort of the bucketed lists (smart list, unrolled skip list):
// sorts positions Start..End through the list's own item access, so that no
// array of all items is needed. Not stable. Access offers void* Get(int) and
// void Put(int, void*); it is expected to reach neighbouring positions cheaply.
#pragma once

#include "table/containers/comparator.h"

namespace table {

template <class Access>
void QuickSortPositions(Access& A, int Start, int End, const TComparator& Comparer) {
  auto exchange = [&A](int i, int j) {
    void* t = A.Get(i);
    A.Put(i, A.Get(j));
    A.Put(j, t);
  };
  for (;;) {
    if (End - Start < 5) {
      for (int i = Start + 1; i <= End; ++i) {
        void* x = A.Get(i);
        int j = i;
        for (; j > Start; --j) {
          void* y = A.Get(j - 1);
          if (Comparer(y, x) <= 0) break;
          A.Put(j, y);
        }
        if (j != i) A.Put(j, x);
      }
      return;
    }
    const int mid = (Start + End) / 2;
    if (Comparer(A.Get(Start), A.Get(mid)) > 0) exchange(Start, mid);
    if (Comparer(A.Get(Start), A.Get(End)) > 0) exchange(Start, End);
    if (Comparer(A.Get(mid), A.Get(End)) > 0) exchange(mid, End);
    exchange(mid, End - 1);
    void* pivot = A.Get(End - 1);
    int i = Start;
    int j = End - 1;
    for (;;) {
      ++i;
      while (i <= End && Comparer(A.Get(i), pivot) < 0) ++i;
      --j;
      while (j >= Start && Comparer(A.Get(j), pivot) > 0) --j;
      if (j < i) break;
      exchange(i, j);
    }
    if (i <= End) exchange(i, End - 1);
    // The two ranges are independent: recursing into the smaller one and looping
    // on the larger keeps the stack shallow on unlucky inputs, same result.
    if (j - Start < End - (i + 1)) {
      QuickSortPositions(A, Start, j, Comparer);
      Start = i + 1;
    } else {
      QuickSortPositions(A, i + 1, End, Comparer);
      End = j;
    }
  }
}

}  // namespace table
