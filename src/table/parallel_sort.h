// The stable sort of item-pointer arrays behind every sorted container and view:
// `TComparator`, the comparison every sort and sorted search takes, and
// `ParallelSort`, which sorts large ranges on several threads made for one call.
#pragma once

#include <type_traits>
#include <utility>

// A comparison of two items: negative when Item1 sorts first, zero when equal,
// positive when after; only the sign counts. It is a borrowed reference to a
// function or a bound method, two words wide and called through one pointer, so
// a sort never allocates per comparison. In a sort on several threads it is
// called from all of them at once and must not change shared state.
class TComparator {
public:
  TComparator() = default;

  // A plain function.
  TComparator(int (*function)(void* Item1, void* Item2)) : thunk_(function ? &CallFunction : nullptr) {
    target_.function = function;
  }

  // Any callable object (a lambda, a functor); the caller keeps it alive while
  // the comparator is in use, which is why temporaries are refused.
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, TComparator> &&
             std::is_invocable_r_v<int, F&, void*, void*>)
  TComparator(F& callable) : thunk_(&CallObject<F>) {
    target_.object = const_cast<void*>(static_cast<const void*>(&callable));
  }
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, TComparator> && !std::is_lvalue_reference_v<F> &&
             !std::is_convertible_v<F, int (*)(void*, void*)>)
  TComparator(F&& callable) = delete;

  // A method bound to its object: TComparator::Method<&TRowView::CompareRows>(this).
  template <auto M, class T>
  static TComparator Method(T* object) {
    TComparator c;
    c.target_.object = const_cast<void*>(static_cast<const void*>(object));
    c.thunk_ = [](const Target& t, void* a, void* b) -> int {
      return (static_cast<T*>(t.object)->*M)(a, b);
    };
    return c;
  }

  int operator()(void* Item1, void* Item2) const { return thunk_(target_, Item1, Item2); }
  explicit operator bool() const { return thunk_ != nullptr; }

private:
  union Target {
    void* object;
    int (*function)(void*, void*);
  };
  using Thunk = int (*)(const Target&, void*, void*);

  static int CallFunction(const Target& t, void* a, void* b) { return t.function(a, b); }
  template <class F>
  static int CallObject(const Target& t, void* a, void* b) { return (*static_cast<F*>(t.object))(a, b); }

  Target target_{nullptr};
  Thunk thunk_ = nullptr;
};

// Sorts Items[Lo..Hi] (Hi inclusive) in place, stably. A range of 16384 items or
// more runs on one thread per 8192 items, the calling thread included, at most
// GetMaxSortingThreads(), at most 16 and, when MaximumThreadCount is positive, at
// most that; the calling thread blocks until the range is sorted. An exception of
// the comparator, on whichever thread, stops every thread and reaches the caller;
// every item is then still in the range exactly once, in no particular order.
void ParallelSort(void** Items, int Lo, int Hi, TComparator Comparer, int MaximumThreadCount = 0);

// The most threads one sort may use: the "maxsortingthreads" command-line switch,
// or the number of processors when it is missing or not a positive number.
// Settled on first use, after the command line has been captured.
int GetMaxSortingThreads();

// The pieces of a sort on several threads, open to the tests.

class TSortingThread;
namespace table {
struct SortSignals;
}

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

// Shared by all threads of one sort; entry ThreadCount - 1 is the calling thread's.
struct TSortingTasks {
  void** Items = nullptr;
  TComparator Comparer;
  int ThreadCount = 0;
  TSortingTask Threads[16];
  table::SortSignals* Signals = nullptr;  // borrowed; ends every wait when a thread fails
};
using PSortingTasks = TSortingTasks*;

// Cuts the adjacent runs of entries First and Last into one merge piece per
// member of the group and lays the pieces out so that each piece's two parts
// are adjacent; afterwards every entry of the group describes the merged run.
void SplitMerge(TSortingTasks& Tasks, int First, int Last);

namespace table {

// The number of threads for n items: one per 8192, at most maxSortingThreads
// (at least 1), at most 16 and at most a positive maximumThreadCount.
int SortingThreadCount(int n, int maxSortingThreads, int maximumThreadCount);

// Gives entries 0 .. ThreadCount - 1 their chunks of Lo..Hi; the last takes the rest.
void PlanSortingChunks(TSortingTasks& Tasks, int Lo, int Hi);

// Whether member Index leads the merge at Step, and the group it belongs to.
// LastFirst is the first member of the last group it led (-1 for none).
bool LeadsMergeStep(int Index, int Step, int ThreadCount, int LastFirst, int& First, int& Last);

// The start-up value for the given number of processors: the switch
// "maxsortingthreads" if positive, else processorCount, and never below 1.
int MaxSortingThreadsAtStartUp(int processorCount);

// Replaces the process-wide setting; count is raised to 1. For tests and for
// a program that settles it itself.
void SetMaxSortingThreads(int count);

}  // namespace table
