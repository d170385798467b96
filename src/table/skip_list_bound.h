// The bound of a sorted skip list found by descending its buckets: the
// search under the skip storage's Search and Find and the record list's RowID
// lookup. Header-only so that the caller's comparison inlines into it.
#pragma once

#include "table/deque.h"
#include "table/skip_list.h"

#include <cstdint>

namespace table {

// A record and its inline image span two cache lines.
inline void PrefetchRow(const void* Row) {
  __builtin_prefetch(Row);
  __builtin_prefetch(static_cast<const char*>(Row) + 64);
}

// The first position of a sorted skip list whose row is not Before the key,
// found by descending the buckets: each step compares against the last row of
// the next bucket, and only the bucket reached is bisected. A search then costs
// one comparison per step instead of a positional lookup per probe. KeyRow
// (nullptr for none) is stepped over: it may stand out of order (an updated row
// still held at its old place) and counts as its predecessor would, which keeps
// the answer away from its own position. False when a bucket holds no row but
// the key row, whose place the descent cannot judge.
template <class Before>
inline bool SkipListBound(TUnrolledSkipList& List, void* KeyRow, Before before, int& Bound) {
  auto lastRowOf = [KeyRow](PSkipListBucket bucket, void*& row) {
    row = bucket->LastItem;
    if (row && row != KeyRow) return true;
    const TDeque* items = bucket->List;
    const int n = items->Count();
    if (n == 0) return false;
    row = items->Get(n - 1);
    if (row != KeyRow) return true;
    if (n < 2) return false;
    row = items->Get(n - 2);
    return true;
  };
  PSkipListBucket node = List.Header();
  PSkipListBucket stop = List.Trailer();
  uint32_t base = 0;
  for (int l = List.Level() - 1; l >= 0; --l) {
    for (PSkipListBucket next = node->Level[l].Next; next != stop; next = node->Level[l].Next) {
      void* last;
      if (!lastRowOf(next, last)) return false;
      if (!before(last)) break;
      base += node->Level[l].Width;
      node = next;
    }
    // What stopped this level stops the levels below it too.
    stop = node->Level[l].Next;
  }
  PSkipListBucket bucket = node->Level[0].Next;
  base += uint32_t(node->List->Count());
  if (bucket == List.Trailer()) {
    Bound = int(base);
    return true;
  }
  const TDeque* items = bucket->List;
  int lo = 0;
  int hi = items->Count();
  // A bucket's slots span many cache lines and each probe lands on another
  // one: the slots the step after next may probe are fetched two steps ahead,
  // so that reading a row pointer to fetch its row waits for nothing.
  auto prefetchSlot = [items](int index) { __builtin_prefetch(items->SlotAddress(index)); };
  if (lo < hi) {
    const int mid = (lo + hi) / 2;
    prefetchSlot(mid);
    if (lo < mid) prefetchSlot((lo + mid) / 2);
    if (mid + 1 < hi) prefetchSlot((mid + 1 + hi) / 2);
  }
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    // Rows are read through their records, which lie far apart: fetching both
    // rows the next step may probe lets their cache misses overlap this one.
    const int left = (lo + mid) / 2;
    const int right = (mid + 1 + hi) / 2;
    if (left < mid) {
      PrefetchRow(items->Get(left));
      if (lo < left) prefetchSlot((lo + left) / 2);
      if (left + 1 < mid) prefetchSlot((left + 1 + mid) / 2);
    }
    if (right < hi) {
      PrefetchRow(items->Get(right));
      if (mid + 1 < right) prefetchSlot((mid + 1 + right) / 2);
      if (right + 1 < hi) prefetchSlot((right + 1 + hi) / 2);
    }
    void* row = items->Get(mid);
    // The bucket before this one ends in rows before the key.
    const bool isBefore = row != KeyRow ? before(row) : (mid == 0 || before(items->Get(mid - 1)));
    if (isBefore) lo = mid + 1;
    else hi = mid;
  }
  Bound = int(base) + lo;
  return true;
}

}  // namespace table
