#include "table/parallel_sort.h"

#include <algorithm>

// Interim single-threaded form so that callers link while the engine arrives.
void ParallelSort(void** Items, int Lo, int Hi, TComparator Comparer, int) {
  std::stable_sort(Items + Lo, Items + Hi + 1, [&](void* a, void* b) { return Comparer(a, b) < 0; });
}

int GetMaxSortingThreads() { return 1; }
