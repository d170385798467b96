// The bound of a sorted skip list found by descending its buckets: the
// search under the skip storage's Search and Find and the record list's RowID
// lookup. Header-only so that the caller's comparison inlines into it.
#pragma once

#include "table/containers/deque.h"
#include "table/containers/skip_list.h"

#include <cstdint>

namespace table {

// A record and its inline image span two cache lines.
inline void PrefetchRow(const void* Row) {
  __builtin_prefetch(Row);
  __builtin_prefetch(static_cast<const char*>(Row) + 64);
}

// The first position of a sorted skip list whose row is not before the key,
// found by descending the buckets: each step compares against the last row of
// the next bucket, and only the bucket reached is bisected. A search then costs
// one comparison per step instead of a positional lookup per probe.
//
// Decide(key) judges a row by the key the list keeps beside it: negative when
// the row is before the key, positive when it is not, 0 when the keys cannot
// tell; only then is Before(row) asked, which reads the row itself. Decide is
// called only for a list that keeps keys.
//
// KeyRow (nullptr for none) is stepped over: it may stand out of order (an
// updated row still held at its old place) and counts as its predecessor would,
// which keeps the answer away from its own position. False when a bucket holds
// no row but the key row, whose place the descent cannot judge.
template <class Decide, class Before>
inline bool SkipListBound(TUnrolledSkipList& List, void* KeyRow, Decide decide, Before before, int& Bound) {
  const bool keyed = List.HasKeys();
  auto judge = [&](void* row, uint64_t key) {
    if (keyed) {
      const int verdict = decide(key);
      if (verdict != 0) return verdict < 0;
    }
    return bool(before(row));
  };
  // The last row of a bucket other than the key row, with its key.
  auto lastRowOf = [KeyRow, keyed](PSkipListBucket bucket, void*& row, uint64_t& key) {
    row = bucket->LastItem;
    key = keyed ? bucket->LastKey : 0;
    if (row && row != KeyRow) return true;
    const TDeque* items = bucket->List;
    const int n = items->Count();
    if (n == 0) return false;
    row = items->Get(n - 1);
    if (row != KeyRow) return true;
    if (n < 2) return false;
    row = items->Get(n - 2);
    if (keyed) key = KeyOfSlot(bucket->Keys->Get(n - 2));
    return true;
  };
  PSkipListBucket node = List.Header();
  PSkipListBucket stop = List.Trailer();
  uint32_t base = 0;
  for (int l = List.Level() - 1; l >= 0; --l) {
    for (PSkipListBucket next = node->Level[l].Next; next != stop; next = node->Level[l].Next) {
      void* last;
      uint64_t lastKey;
      if (!lastRowOf(next, last, lastKey)) return false;
      if (!judge(last, lastKey)) break;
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
  const TDeque* keys = keyed ? bucket->Keys : nullptr;
  int lo = 0;
  int hi = items->Count();
  // A bucket's slots span many cache lines and each probe lands on another
  // one: the slots the step after next may probe are fetched two steps ahead.
  // With keys and no key row, a probe reads only its key, and its row only when
  // the keys tie; otherwise it reads the row pointer, then the row.
  const bool byKey = keys && !KeyRow;
  auto prefetchSlot = [items, keys, byKey](int index) {
    if (keys) __builtin_prefetch(keys->SlotAddress(index));
    if (!byKey) __builtin_prefetch(items->SlotAddress(index));
  };
  if (lo < hi) {
    const int mid = (lo + hi) / 2;
    prefetchSlot(mid);
    if (lo < mid) prefetchSlot((lo + mid) / 2);
    if (mid + 1 < hi) prefetchSlot((mid + 1 + hi) / 2);
  }
  auto keyAt = [keys](int index) { return keys ? KeyOfSlot(keys->Get(index)) : uint64_t(0); };
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    const int left = (lo + mid) / 2;
    const int right = (mid + 1 + hi) / 2;
    if (left < mid) {
      // Rows are read through their records, which lie far apart: fetching both
      // rows the next step may probe lets their cache misses overlap this one.
      if (!keys) PrefetchRow(items->Get(left));
      if (lo < left) prefetchSlot((lo + left) / 2);
      if (left + 1 < mid) prefetchSlot((left + 1 + mid) / 2);
    }
    if (right < hi) {
      if (!keys) PrefetchRow(items->Get(right));
      if (mid + 1 < right) prefetchSlot((mid + 1 + right) / 2);
      if (right + 1 < hi) prefetchSlot((right + 1 + hi) / 2);
    }
    bool isBefore;
    if (byKey) {
      const int verdict = decide(keyAt(mid));
      isBefore = verdict != 0 ? verdict < 0 : bool(before(items->Get(mid)));
    } else {
      void* row = items->Get(mid);
      // The bucket before this one ends in rows before the key.
      isBefore = row != KeyRow ? judge(row, keyAt(mid)) : (mid == 0 || judge(items->Get(mid - 1), keyAt(mid - 1)));
    }
    if (isBefore) lo = mid + 1;
    else hi = mid;
  }
  Bound = int(base) + lo;
  return true;
}

// The bound for a list whose order only its rows can tell.
template <class Before>
inline bool SkipListBound(TUnrolledSkipList& List, void* KeyRow, Before before, int& Bound) {
  return SkipListBound(List, KeyRow, [](uint64_t) { return 0; }, before, Bound);
}

}  // namespace table
