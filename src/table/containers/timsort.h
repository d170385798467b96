// The engine under ParallelSort: a stable natural-run merge sort of a range of an
// item-pointer array (binary insertion below 32 items, a stack of pending runs,
// galloping merges), and the in-place merge of two adjacent sorted runs.
// A template over the comparison, so that a comparator whose type is known is
// inlined into the loops; TComparator is instantiated once in timsort.cpp.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

#include "rtl/exceptions.h"
#include "rtl/scope_guard.h"
#include "table/containers/comparator.h"

namespace table {

// The shortest natural run worth extending by insertion for a range of n items
// (16 to 32 for every n of 32 or more).
int MinRunLength(int N);

constexpr int kMinMerge = 32;        // ranges below this use binary insertion alone
constexpr int kMinGallop = 7;        // consecutive wins of one run that start galloping
constexpr int kInitialTmpLen = 256;  // merge buffer of ranges of 512 items or more

[[noreturn]] void RaiseContractViolation();
[[noreturn]] void RaiseBufferTooSmall(int Wanted, int Allocated);

// Whether a comparator is set; only TComparator and function pointers can be empty.
template <class Compare>
bool IsAssignedComparer(const Compare& C) {
  if constexpr (std::is_constructible_v<bool, const Compare&>)
    return bool(C);
  else
    return true;
}

namespace timsort {

// Pointer runs move as blocks; memmove because source and destination may overlap.
inline void MovePointers(void** Dest, void** Src, int Count) {
  std::memmove(Dest, Src, size_t(Count) * sizeof(void*));
}
inline void CopyPointers(void** Dest, void** Src, int Count) {
  std::memcpy(Dest, Src, size_t(Count) * sizeof(void*));
}

inline int Midpoint(int A, int B) { return int((unsigned(A) + unsigned(B)) >> 1); }

// The next galloping offset 2 ofs + 1, or maxOfs when that leaves the Integer range.
inline int NextOffset(int Ofs, int MaxOfs) {
  const int64_t next = int64_t(Ofs) * 2 + 1;
  return next > INT_MAX ? MaxOfs : int(next);
}

inline void ReverseRange(void** A, int Lo, int Hi) {
  while (Lo < Hi) std::swap(A[Lo++], A[Hi--]);
}

template <class Compare>
int CountRunAndMakeAscending(void** A, int Lo, int Hi, const Compare& compare) {
  VYX_ASSERT(Lo <= Hi);
  int runHi = Lo + 1;
  if (runHi > Hi) return 1;
  if (compare(A[runHi++], A[Lo]) < 0) {
    // Strictly descending only: reversing a stretch with equal neighbours would
    // swap them and break stability.
    while (runHi <= Hi && compare(A[runHi], A[runHi - 1]) < 0) ++runHi;
    ReverseRange(A, Lo, runHi - 1);
  } else {
    while (runHi <= Hi && compare(A[runHi], A[runHi - 1]) >= 0) ++runHi;
  }
  return runHi - Lo;
}

template <class Compare>
void BinarySort(void** A, int Lo, int Hi, int Start, const Compare& compare) {
  VYX_ASSERT(Lo <= Start && Start <= Hi + 1);
  if (Start == Lo) ++Start;
  for (; Start <= Hi; ++Start) {
    void* pivot = A[Start];
    int left = Lo;
    int right = Start;
    while (left < right) {
      const int mid = Midpoint(left, right);
      if (compare(pivot, A[mid]) < 0)
        right = mid;
      else
        left = mid + 1;  // after every equal item: stable
    }
    const int n = Start - left;
    switch (n) {
      case 2: A[left + 2] = A[left + 1]; [[fallthrough]];
      case 1: A[left + 1] = A[left]; break;
      default: MovePointers(A + left + 1, A + left, n);
    }
    A[left] = pivot;
  }
}

// The leftmost place for key in a[base, base + len): a[base + k - 1] < key <= a[base + k].
template <class Compare>
int GallopLeft(void* Key, void** A, int Base, int Len, int Hint, const Compare& compare) {
  int lastOfs = 0;
  int ofs = 1;
  if (compare(Key, A[Base + Hint]) > 0) {
    const int maxOfs = Len - Hint;
    while (ofs < maxOfs && compare(Key, A[Base + Hint + ofs]) > 0) {
      lastOfs = ofs;
      ofs = NextOffset(ofs, maxOfs);
    }
    if (ofs > maxOfs) ofs = maxOfs;
    lastOfs += Hint;
    ofs += Hint;
  } else {
    const int maxOfs = Hint + 1;
    while (ofs < maxOfs && compare(Key, A[Base + Hint - ofs]) <= 0) {
      lastOfs = ofs;
      ofs = NextOffset(ofs, maxOfs);
    }
    if (ofs > maxOfs) ofs = maxOfs;
    const int tmp = lastOfs;
    lastOfs = Hint - ofs;
    ofs = Hint - tmp;
  }
  VYX_ASSERT(-1 <= lastOfs && lastOfs < ofs && ofs <= Len);
  ++lastOfs;
  while (lastOfs < ofs) {
    const int m = lastOfs + ((ofs - lastOfs) >> 1);
    if (compare(Key, A[Base + m]) > 0)
      lastOfs = m + 1;
    else
      ofs = m;
  }
  return ofs;
}

// The rightmost place for key in a[base, base + len): a[base + k - 1] <= key < a[base + k].
template <class Compare>
int GallopRight(void* Key, void** A, int Base, int Len, int Hint, const Compare& compare) {
  int lastOfs = 0;
  int ofs = 1;
  if (compare(Key, A[Base + Hint]) < 0) {
    const int maxOfs = Hint + 1;
    while (ofs < maxOfs && compare(Key, A[Base + Hint - ofs]) < 0) {
      lastOfs = ofs;
      ofs = NextOffset(ofs, maxOfs);
    }
    if (ofs > maxOfs) ofs = maxOfs;
    const int tmp = lastOfs;
    lastOfs = Hint - ofs;
    ofs = Hint - tmp;
  } else {
    const int maxOfs = Len - Hint;
    while (ofs < maxOfs && compare(Key, A[Base + Hint + ofs]) >= 0) {
      lastOfs = ofs;
      ofs = NextOffset(ofs, maxOfs);
    }
    if (ofs > maxOfs) ofs = maxOfs;
    lastOfs += Hint;
    ofs += Hint;
  }
  VYX_ASSERT(-1 <= lastOfs && lastOfs < ofs && ofs <= Len);
  ++lastOfs;
  while (lastOfs < ofs) {
    const int m = lastOfs + ((ofs - lastOfs) >> 1);
    if (compare(Key, A[Base + m]) < 0)
      ofs = m;
    else
      lastOfs = m + 1;
  }
  return ofs;
}

}  // namespace timsort

// The state of one sort: the merge buffer, the galloping threshold and the stack
// of pending runs. Used by one thread at a time.
template <class Compare = TComparator>
class TTimSort {
public:
  // Len is the number of items to be sorted, not the array's length.
  TTimSort(void** Items, int Len, Compare Comparer)
      : fItems(Items), fItemsLen(Len), fComparer(std::move(Comparer)), fMinGallop(table::kMinGallop) {
    fTmpLen = Len < 2 * table::kInitialTmpLen ? Len >> 1 : table::kInitialTmpLen;
    fTmp = std::make_unique_for_overwrite<void*[]>(size_t(fTmpLen));
    fStackLen = Len < 120 ? 5 : Len < 1542 ? 10 : Len < 119151 ? 19 : 40;
  }
  TTimSort(const TTimSort&) = delete;
  TTimSort& operator=(const TTimSort&) = delete;

  void PushRun(int Base, int Len);
  // Restores the stack invariant after a push, looking at the top three runs.
  void MergeCollapse();
  // Merges every pending run into one, at the end of a sort.
  void MergeForceCollapse();
  // Merges two adjacent sorted runs in place.
  void MergeRuns(int Base1, int Len1, int Base2, int Len2);

  int TmpLen() const { return fTmpLen; }
  int StackLen() const { return fStackLen; }
  int StackSize() const { return fStackSize; }
  int MinGallop() const { return fMinGallop; }

private:
  void MergeAt(int I);
  void MergeLo(int Base1, int Len1, int Base2, int Len2);
  void MergeHi(int Base1, int Len1, int Base2, int Len2);
  void** EnsureCapacity(int M);

  // Room for the pending runs of any range an Integer can count. The three-run
  // collapse rule does not always keep run lengths growing like Fibonacci
  // numbers, so a crafted sequence of runs needs more entries than fStackLen
  // suggests; a sort of valid data must not fail on a full stack.
  static constexpr int kRunStackRoom = 49;

  void** fItems;
  int fItemsLen;
  std::unique_ptr<void*[]> fTmp;
  int fTmpLen;
  Compare fComparer;
  int fMinGallop;
  int fStackLen;
  int fStackSize = 0;
  int fRunBase[kRunStackRoom];
  int fRunLen[kRunStackRoom];
};

template <class Compare>
void TTimSort<Compare>::PushRun(int Base, int Len) {
  VYX_ASSERT(fStackSize < kRunStackRoom);
  fRunBase[fStackSize] = Base;
  fRunLen[fStackSize] = Len;
  ++fStackSize;
}

template <class Compare>
void TTimSort<Compare>::MergeCollapse() {
  while (fStackSize > 1) {
    int k = fStackSize - 2;
    if (k > 0 && fRunLen[k - 1] <= fRunLen[k] + fRunLen[k + 1]) {
      if (fRunLen[k - 1] < fRunLen[k + 1]) --k;
      MergeAt(k);
    } else if (fRunLen[k] <= fRunLen[k + 1]) {
      MergeAt(k);
    } else {
      break;
    }
  }
}

template <class Compare>
void TTimSort<Compare>::MergeForceCollapse() {
  while (fStackSize > 1) {
    int k = fStackSize - 2;
    if (k > 0 && fRunLen[k - 1] < fRunLen[k + 1]) --k;
    MergeAt(k);
  }
}

template <class Compare>
void TTimSort<Compare>::MergeAt(int I) {
  VYX_ASSERT(fStackSize >= 2);
  VYX_ASSERT(I >= 0);
  VYX_ASSERT(I == fStackSize - 2 || I == fStackSize - 3);
  const int base1 = fRunBase[I];
  const int len1 = fRunLen[I];
  const int base2 = fRunBase[I + 1];
  const int len2 = fRunLen[I + 1];
  VYX_ASSERT(len1 > 0 && len2 > 0);
  VYX_ASSERT(base1 + len1 == base2);
  fRunLen[I] = len1 + len2;
  if (I == fStackSize - 3) {
    fRunBase[I + 1] = fRunBase[I + 2];
    fRunLen[I + 1] = fRunLen[I + 2];
  }
  --fStackSize;
  MergeRuns(base1, len1, base2, len2);
}

template <class Compare>
void TTimSort<Compare>::MergeRuns(int Base1, int Len1, int Base2, int Len2) {
  using namespace table::timsort;
  VYX_ASSERT(Len1 > 0 && Len2 > 0);
  VYX_ASSERT(Base1 + Len1 == Base2);
  void** a = fItems;
  // Items of run 1 not greater than run 2's first item are already in place.
  const int k = GallopRight(a[Base2], a, Base1, Len1, 0, fComparer);
  Base1 += k;
  Len1 -= k;
  if (Len1 == 0) return;
  // Items of run 2 not less than run 1's last item are already in place.
  Len2 = GallopLeft(a[Base1 + Len1 - 1], a, Base2, Len2, Len2 - 1, fComparer);
  if (Len2 == 0) return;
  if (Len1 <= Len2)
    MergeLo(Base1, Len1, Base2, Len2);
  else
    MergeHi(Base1, Len1, Base2, Len2);
}

template <class Compare>
void** TTimSort<Compare>::EnsureCapacity(int M) {
  if (fTmpLen < M) {
    uint32_t size = uint32_t(M);
    size |= size >> 1;
    size |= size >> 2;
    size |= size >> 4;
    size |= size >> 8;
    size |= size >> 16;
    ++size;
    const int newSize = size > uint32_t(INT_MAX) ? M : std::min(int(size), fItemsLen);
    fTmpLen = newSize;
    if (fTmpLen < M) table::RaiseBufferTooSmall(M, fTmpLen);
    fTmp = std::make_unique_for_overwrite<void*[]>(size_t(newSize));
  }
  return fTmp.get();
}

// Merges with run 1 (the shorter) copied out, working upwards. Between steps the
// gap a[dest, c2) is exactly as long as the part of tmp still to be placed, so
// when the comparator raises, copying that part into the gap keeps every item
// in the range once.
template <class Compare>
void TTimSort<Compare>::MergeLo(int Base1, int Len1, int Base2, int Len2) {
  using namespace table::timsort;
  VYX_ASSERT(Len1 > 0 && Len2 > 0 && Base1 + Len1 == Base2);
  void** a = fItems;
  void** tmp = EnsureCapacity(Len1);
  CopyPointers(tmp, a + Base1, Len1);
  int c1 = 0;
  int c2 = Base2;
  int dest = Base1;

  a[dest++] = a[c2++];
  if (--Len2 == 0) {
    CopyPointers(a + dest, tmp + c1, Len1);
    return;
  }
  if (Len1 == 1) {
    MovePointers(a + dest, a + c2, Len2);
    a[dest + Len2] = tmp[c1];
    return;
  }

  // The threshold lives in a local during the merge; the member gets it back at the end.
  int minGallop = fMinGallop;
  // A failing comparator leaves the merge half done: the rest of the run held
  // aside goes back into the array, so that no item is lost.
  rtl::ScopeGuard unfinished([&] {
    CopyPointers(a + dest, tmp + c1, Len1);
    fMinGallop = minGallop < 1 ? 1 : minGallop;
  });
  for (;;) {
    int count1 = 0;
    int count2 = 0;
    do {
      if (fComparer(a[c2], tmp[c1]) < 0) {
        a[dest++] = a[c2++];
        ++count2;
        count1 = 0;
        if (--Len2 == 0) goto done;
      } else {
        a[dest++] = tmp[c1++];
        ++count1;
        count2 = 0;
        if (--Len1 == 1) goto done;
      }
    } while ((count1 | count2) < minGallop);

    do {
      count1 = GallopRight(a[c2], tmp, c1, Len1, 0, fComparer);
      if (count1 != 0) {
        CopyPointers(a + dest, tmp + c1, count1);
        dest += count1;
        c1 += count1;
        Len1 -= count1;
        if (Len1 <= 1) goto done;
      }
      a[dest++] = a[c2++];
      if (--Len2 == 0) goto done;

      count2 = GallopLeft(tmp[c1], a, c2, Len2, 0, fComparer);
      if (count2 != 0) {
        MovePointers(a + dest, a + c2, count2);
        dest += count2;
        c2 += count2;
        Len2 -= count2;
        if (Len2 == 0) goto done;
      }
      a[dest++] = tmp[c1++];
      if (--Len1 == 1) goto done;
      --minGallop;
    } while (count1 >= table::kMinGallop || count2 >= table::kMinGallop);
    if (minGallop < 0) minGallop = 0;
    minGallop += 2;
  }
done:
  unfinished.Cancel();
  fMinGallop = minGallop < 1 ? 1 : minGallop;
  if (Len1 == 1) {
    VYX_ASSERT(Len2 > 0);
    MovePointers(a + dest, a + c2, Len2);
    a[dest + Len2] = tmp[c1];
  } else if (Len1 == 0) {
    table::RaiseContractViolation();
  } else {
    VYX_ASSERT(Len2 == 0);
    VYX_ASSERT(Len1 > 1);
    CopyPointers(a + dest, tmp + c1, Len1);
  }
}

// The mirror of MergeLo: run 2 (the shorter) is copied out and the merge works
// downwards. The gap a(c1, dest] always matches tmp[0, len2), which is put back
// when the comparator raises.
template <class Compare>
void TTimSort<Compare>::MergeHi(int Base1, int Len1, int Base2, int Len2) {
  using namespace table::timsort;
  VYX_ASSERT(Len1 > 0 && Len2 > 0 && Base1 + Len1 == Base2);
  void** a = fItems;
  void** tmp = EnsureCapacity(Len2);
  CopyPointers(tmp, a + Base2, Len2);
  int c1 = Base1 + Len1 - 1;
  int c2 = Len2 - 1;
  int dest = Base2 + Len2 - 1;

  a[dest--] = a[c1--];
  if (--Len1 == 0) {
    CopyPointers(a + dest - (Len2 - 1), tmp, Len2);
    return;
  }
  if (Len2 == 1) {
    dest -= Len1;
    c1 -= Len1;
    MovePointers(a + dest + 1, a + c1 + 1, Len1);
    a[dest] = tmp[c2];
    return;
  }

  int minGallop = fMinGallop;
  // A failing comparator leaves the merge half done: the rest of the run held
  // aside goes back into the array, so that no item is lost.
  rtl::ScopeGuard unfinished([&] {
    CopyPointers(a + dest - (Len2 - 1), tmp, Len2);
    fMinGallop = minGallop < 1 ? 1 : minGallop;
  });
  for (;;) {
    int count1 = 0;
    int count2 = 0;
    do {
      if (fComparer(tmp[c2], a[c1]) < 0) {
        a[dest--] = a[c1--];
        ++count1;
        count2 = 0;
        if (--Len1 == 0) goto done;
      } else {
        a[dest--] = tmp[c2--];
        ++count2;
        count1 = 0;
        if (--Len2 == 1) goto done;
      }
    } while ((count1 | count2) < minGallop);

    do {
      count1 = Len1 - GallopRight(tmp[c2], a, Base1, Len1, Len1 - 1, fComparer);
      if (count1 != 0) {
        dest -= count1;
        c1 -= count1;
        Len1 -= count1;
        MovePointers(a + dest + 1, a + c1 + 1, count1);
        if (Len1 == 0) goto done;
      }
      a[dest--] = tmp[c2--];
      if (--Len2 == 1) goto done;

      count2 = Len2 - GallopLeft(a[c1], tmp, 0, Len2, Len2 - 1, fComparer);
      if (count2 != 0) {
        dest -= count2;
        c2 -= count2;
        Len2 -= count2;
        CopyPointers(a + dest + 1, tmp + c2 + 1, count2);
        if (Len2 <= 1) goto done;
      }
      a[dest--] = a[c1--];
      if (--Len1 == 0) goto done;
      --minGallop;
    } while (count1 >= table::kMinGallop || count2 >= table::kMinGallop);
    if (minGallop < 0) minGallop = 0;
    minGallop += 2;
  }
done:
  unfinished.Cancel();
  fMinGallop = minGallop < 1 ? 1 : minGallop;
  if (Len2 == 1) {
    VYX_ASSERT(Len1 > 0);
    dest -= Len1;
    c1 -= Len1;
    MovePointers(a + dest + 1, a + c1 + 1, Len1);
    a[dest] = tmp[c2];
  } else if (Len2 == 0) {
    table::RaiseContractViolation();
  } else {
    VYX_ASSERT(Len1 == 0);
    VYX_ASSERT(Len2 > 0);
    CopyPointers(a + dest - (Len2 - 1), tmp, Len2);
  }
}

// Sorts Items[Lo..Hi] (Hi inclusive) in place, stably.
template <class Compare>
void TimSortRange(void** Items, int Lo, int Hi, const Compare& Comparer) {
  using namespace table::timsort;
  VYX_ASSERT(Items != nullptr);
  VYX_ASSERT(Hi >= Lo);
  VYX_ASSERT(Lo >= 0);
  VYX_ASSERT(table::IsAssignedComparer(Comparer));
  const int n = Hi - Lo + 1;
  if (n < 2) return;
  if (n < table::kMinMerge) {
    const int r = CountRunAndMakeAscending(Items, Lo, Hi, Comparer);
    BinarySort(Items, Lo, Hi, Lo + r, Comparer);
    return;
  }

  TTimSort<Compare> sort(Items, n, Comparer);
  const int minRun = MinRunLength(n);
  int remaining = n;
  do {
    int r = CountRunAndMakeAscending(Items, Lo, Hi, Comparer);
    if (r < minRun) {
      const int force = std::min(minRun, remaining);
      BinarySort(Items, Lo, Lo + force - 1, Lo + r, Comparer);
      r = force;
    }
    sort.PushRun(Lo, r);
    sort.MergeCollapse();
    Lo += r;
    remaining -= r;
  } while (remaining != 0);

  VYX_ASSERT(Lo == Hi + 1);
  sort.MergeForceCollapse();
  VYX_ASSERT(sort.StackSize() == 1);
}

// Merges the sorted runs Items[Base1, Base1 + Len1) and Items[Base2, Base2 + Len2),
// which must be adjacent, into one sorted run from Base1.
template <class Compare>
void MergeAdjacentRuns(void** Items, int Base1, int Len1, int Base2, int Len2, const Compare& Comparer) {
  VYX_ASSERT(Len1 > 0 && Len2 > 0);
  VYX_ASSERT(Base1 + Len1 == Base2);
  VYX_ASSERT(Items != nullptr);
  VYX_ASSERT(table::IsAssignedComparer(Comparer));
  TTimSort<Compare> sort(Items, Len1 + Len2, Comparer);
  sort.MergeRuns(Base1, Len1, Base2, Len2);
}

extern template class TTimSort<TComparator>;
extern template void TimSortRange<TComparator>(void**, int, int, const TComparator&);
extern template void MergeAdjacentRuns<TComparator>(void**, int, int, int, int, const TComparator&);

}  // namespace table
