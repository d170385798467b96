// The stable sort of item-pointer arrays behind every sorted container and view:
// `TComparator`, the comparison every sort and sorted search takes, and
// `ParallelSort`, which sorts large ranges on several threads made for one call.
#pragma once

#include "table/containers/comparator.h"
#include "table/containers/timsort.h"

namespace table {

// Sorts Items[Lo..Hi] (Hi inclusive) in place, stably. A range of 16384 items or
// more runs on one thread per 8192 items, the calling thread included, at most
// GetMaxSortingThreads(), at most 16 and, when MaximumThreadCount is positive, at
// most that; the calling thread blocks until the range is sorted. An exception of
// the comparator, on whichever thread, stops every thread and reaches the caller;
// every item is then still in the range exactly once, in no particular order.
// The form the containers and views call; compiled once.
void ParallelSort(void** Items, int Lo, int Hi, TComparator Comparer, int MaximumThreadCount = 0);
// The same sort for a comparator whose type is known (a lambda, a functor), which
// is then inlined into the sorting loops; it must be callable as const.
template <class Compare>
void ParallelSort(void** Items, int Lo, int Hi, const Compare& Comparer, int MaximumThreadCount = 0);

// The most threads one sort may use: the "maxsortingthreads" command-line switch,
// or the number of processors when it is missing or not a positive number.
// Settled on first use, after the command line has been captured.
int GetMaxSortingThreads();

// The pieces of a sort on several threads, open to the tests.

class TSortingThread;
struct SortSignals;

// One thread's entry: the run its current group holds, and the merge piece its
// group leader assigned to it (MergeBase1 + MergeLen1 = MergeBase2; a MergeLen2
// of 0 is no work).
struct TSortingTask {
  int Lo = 0;
  int Count = 0;
  int MergeBase1 = 0;
  int MergeLen1 = 0;
  int MergeBase2 = 0;
  int MergeLen2 = 0;
  TSortingThread* Thread = nullptr;  // none in the calling thread's entry
};

// The chunk sort and the piece merge of one comparator type, called once per
// chunk or piece, so that the threads need not know the type.
struct SortOps {
  const void* Compare = nullptr;
  void (*SortRange)(const void* compare, void** items, int lo, int hi) = nullptr;
  void (*MergeRuns)(const void* compare, void** items, int base1, int len1, int base2, int len2) = nullptr;
};

// Shared by all threads of one sort; entry ThreadCount - 1 is the calling thread's.
struct TSortingTasks {
  void** Items = nullptr;
  TComparator Comparer;  // for the cuts of SplitMerge
  int ThreadCount = 0;
  TSortingTask Threads[16];
  table::SortSignals* Signals = nullptr;  // borrowed; ends every wait when a thread fails
  table::SortOps Ops;
};
using PSortingTasks = TSortingTasks*;

// Cuts the adjacent runs of entries First and Last into one merge piece per
// member of the group and lays the pieces out so that each piece's two parts
// are adjacent; afterwards every entry of the group describes the merged run.
void SplitMerge(TSortingTasks& Tasks, int First, int Last);

// The number of threads for n items: one per 8192, at most maxSortingThreads
// (at least 1), at most 16 and at most a positive maximumThreadCount.
int SortingThreadCount(int N, int MaxSortingThreads, int MaximumThreadCount);

// Gives entries 0 .. ThreadCount - 1 their chunks of Lo..Hi; the last takes the rest.
void PlanSortingChunks(TSortingTasks& Tasks, int Lo, int Hi);

// Whether member Index leads the merge at Step, and the group it belongs to.
// LastFirst is the first member of the last group it led (-1 for none).
bool LeadsMergeStep(int Index, int Step, int ThreadCount, int LastFirst, int& First, int& Last);

// The start-up value for the given number of processors: the switch
// "maxsortingthreads" if positive, else processorCount, and never below 1.
int MaxSortingThreadsAtStartUp(int ProcessorCount);

// Replaces the process-wide setting; count is raised to 1. For tests and for
// a program that settles it itself.
void SetMaxSortingThreads(int Count);

void CheckSortArguments(void** Items, int Lo, int Hi, bool HasComparer);
// Sorts Lo..Hi on `threads` threads, the calling thread included.
void SortOnThreads(void** Items, int Lo, int Hi, int Threads, TComparator Cuts, const SortOps& Ops);
[[noreturn]] void RaiseNotSorted();

template <class Compare>
SortOps SortOpsOf(const Compare& C) {
  SortOps ops;
  ops.Compare = &C;
  ops.SortRange = [](const void* p, void** items, int lo, int hi) {
    TimSortRange(items, lo, hi, *static_cast<const Compare*>(p));
  };
  ops.MergeRuns = [](const void* p, void** items, int base1, int len1, int base2, int len2) {
    MergeAdjacentRuns(items, base1, len1, base2, len2, *static_cast<const Compare*>(p));
  };
  return ops;
}

// Every neighbouring pair in order: the last line of defence against a
// comparator that is not consistent.
template <class Compare>
bool IsSortedRange(void** Items, int Lo, int Hi, const Compare& compare) {
  for (int i = Lo + 1; i <= Hi; ++i)
    if (compare(Items[i - 1], Items[i]) > 0) return false;
  return true;
}

template <class Compare>
void ParallelSort(void** Items, int Lo, int Hi, const Compare& Comparer, int MaximumThreadCount) {
  table::CheckSortArguments(Items, Lo, Hi, table::IsAssignedComparer(Comparer));
  const int threads = table::SortingThreadCount(Hi - Lo + 1, GetMaxSortingThreads(), MaximumThreadCount);
  if (threads <= 1)
    TimSortRange(Items, Lo, Hi, Comparer);
  else
    table::SortOnThreads(Items, Lo, Hi, threads, TComparator(Comparer), table::SortOpsOf(Comparer));
  if (!table::IsSortedRange(Items, Lo, Hi, Comparer)) table::RaiseNotSorted();
}

}  // namespace table
