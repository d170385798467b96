/*
 * Holds the sort engine's non-template helpers, the run length rule and two functions that raise
 * errors, and the code behind the header's extern template declarations.
 */
#include "table/containers/timsort.h"

#include "rtl/format.h"

namespace table {

// Adds 1 when any set bit was shifted out: 65 goes to 32, then 16, and returns 17.
int MinRunLength(int N) {
  VYX_ASSERT(N >= 0);
  int r = 0;
  while (N >= table::kMinMerge) {
    r |= N & 1;
    N >>= 1;
  }
  return N + r;
}

void RaiseContractViolation() { throw rtl::EArgumentError("Comparison method violates its general contract!"); }

void RaiseBufferTooSmall(int Wanted, int Allocated) {
  rtl::RaiseAssertion(__FILE__, __LINE__,
                      rtl::Format("TTimSort.EnsureCapacity(%d) allocated only %d elements", Wanted, Allocated));
}

// The comparator of the containers and views, compiled once here.
template class TTimSort<TComparator>;
template void TimSortRange<TComparator>(void**, int, int, const TComparator&);
template void MergeAdjacentRuns<TComparator>(void**, int, int, int, int, const TComparator&);

}  // namespace table
