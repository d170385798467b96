#include "table/containers/timsort.h"

#include "rtl/format.h"

namespace table {

int MinRunLength(int n) {
  VYX_ASSERT(n >= 0);
  int r = 0;
  while (n >= table::kMinMerge) {
    r |= n & 1;
    n >>= 1;
  }
  return n + r;
}

void RaiseContractViolation() { throw EArgumentError("Comparison method violates its general contract!"); }

void RaiseBufferTooSmall(int wanted, int allocated) {
  rtl::RaiseAssertion(__FILE__, __LINE__,
                      rtl::Format("TTimSort.EnsureCapacity(%d) allocated only %d elements", wanted, allocated));
}

// The comparator of the containers and views, compiled once here.
template class TTimSort<TComparator>;
template void TimSortRange<TComparator>(void**, int, int, const TComparator&);
template void MergeAdjacentRuns<TComparator>(void**, int, int, int, int, const TComparator&);

}  // namespace table
