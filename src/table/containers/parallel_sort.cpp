#include "table/containers/parallel_sort.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "rtl/command_line.h"
#include "rtl/exceptions.h"
#include "table/containers/timsort.h"

namespace table {

constexpr int kItemsPerThread = 8192;
constexpr int kMostSortingThreads = 16;
constexpr const char* kMaxSortingThreadsSwitch = "maxsortingthreads";

// The waits of one sort. Every event lives under this one lock, so a thread
// that fails can end every wait at once: the threads have no other way out of
// a wait without a time limit.
struct SortSignals {
  std::mutex lock;
  std::condition_variable changed;
  bool aborted = false;
  std::exception_ptr failure;  // the first failure, rethrown on the calling thread

  void Abort(std::exception_ptr Error) {
    {
      std::lock_guard guard(lock);
      if (!failure) failure = std::move(Error);
      aborted = true;
    }
    changed.notify_all();
  }
};

namespace {

// Thrown inside a thread whose wait was ended because another thread failed.
struct SortAborted {};

std::atomic<int> gMaxSortingThreads{0};  // 0 until settled

int NextPowerOfTwo(int N) {
  int p = 1;
  while (p < N) p <<= 1;
  return p;
}

// -1 when the switch is missing or its value is not a number.
int FindSwitchValue(const QString& Name) {
  QString value;
  if (!rtl::FindCmdLineSwitch(Name, value)) return -1;
  bool ok = false;
  const int n = value.toInt(&ok);
  return ok ? n : -1;
}

// The first position in [lo, hi) whose item is not less than key.
int LowerBound(const TSortingTasks& Tasks, void* Key, int Lo, int Hi) {
  VYX_ASSERT(Lo <= Hi);
  while (Lo < Hi) {
    const int mid = int((unsigned(Lo) + unsigned(Hi)) >> 1);
    if (Tasks.Comparer(Key, Tasks.Items[mid]) > 0)
      Lo = mid + 1;
    else
      Hi = mid;
  }
  VYX_ASSERT(Lo == Hi);
  return Lo;
}

}  // namespace

// A worker of one sort: sorts its chunk, takes part in the merges of its groups,
// then merges the pieces it is given until it is told to stop.
class TSortingThread {
public:
  TSortingThread(PSortingTasks Tasks, int Index) : fTasks(Tasks), fIndex(Index), fThread([this] { Execute(); }) {}
  ~TSortingThread() {
    if (fThread.joinable()) fThread.join();
  }
  TSortingThread(const TSortingThread&) = delete;
  TSortingThread& operator=(const TSortingThread&) = delete;

  // Gives the idle signal, then waits for work; false once told to stop.
  bool ReadyToWork() {
    Signal(fIdleEvent);
    Wait(fHasWorkEvent);
    std::lock_guard guard(Signals().lock);
    return !fTerminated;
  }
  void WaitWorkDone() { Wait(fIdleEvent); }
  void AddMoreWork() { Signal(fHasWorkEvent); }
  void NoMoreWork() {
    {
      std::lock_guard guard(Signals().lock);
      fTerminated = true;
    }
    Signal(fHasWorkEvent);
  }
  void Join() {
    if (fThread.joinable()) fThread.join();
  }

private:
  void Execute();
  SortSignals& Signals() const { return *fTasks->Signals; }

  void Signal(bool& Event) {
    SortSignals& s = Signals();
    {
      std::lock_guard guard(s.lock);
      Event = true;
    }
    s.changed.notify_all();
  }
  // The event resets itself when the wait consumes it.
  void Wait(bool& Event) {
    SortSignals& s = Signals();
    std::unique_lock guard(s.lock);
    s.changed.wait(guard, [&] { return Event || s.aborted; });
    if (s.aborted) throw SortAborted{};
    Event = false;
  }

  PSortingTasks fTasks;
  int fIndex;
  bool fIdleEvent = false;
  bool fHasWorkEvent = false;
  bool fTerminated = false;
  std::thread fThread;  // last: starts once the events exist
};

namespace {

void DoOwnMerge(TSortingTasks& Tasks, int Index) {
  const TSortingTask& t = Tasks.Threads[Index];
  if (t.MergeLen2 > 0)
    Tasks.Ops.MergeRuns(Tasks.Ops.Compare, Tasks.Items, t.MergeBase1, t.MergeLen1, t.MergeBase2, t.MergeLen2);
}

void MergePhase(TSortingTasks& Tasks, int Index) {
  const int maxStep = NextPowerOfTwo(Tasks.ThreadCount);
  int lastFirst = -1;
  for (int step = 2; step <= maxStep; step *= 2) {
    int first = 0, last = 0;
    if (!LeadsMergeStep(Index, step, Tasks.ThreadCount, lastFirst, first, last)) continue;
    lastFirst = first;
    for (int m = last - 1; m >= first; --m) Tasks.Threads[m].Thread->WaitWorkDone();
    SplitMerge(Tasks, first, last);
    for (int m = first; m < last; ++m) Tasks.Threads[m].Thread->AddMoreWork();
    // The other members' pieces are covered by the waits of the next step.
    DoOwnMerge(Tasks, Index);
  }
}

// The worker passes itself: its own entry's pointer is stored by the calling
// thread only after the worker has started.
void WorkerLoop(TSortingTasks& Tasks, int Index, TSortingThread& Self) {
  while (Self.ReadyToWork()) DoOwnMerge(Tasks, Index);
}

void StopWorkers(TSortingTasks& Tasks) {
  const int workers = Tasks.ThreadCount - 1;
  for (int i = 0; i < workers; ++i) Tasks.Threads[i].Thread->WaitWorkDone();
  for (int i = 0; i < workers; ++i) Tasks.Threads[i].Thread->NoMoreWork();
  for (int i = 0; i < workers; ++i) Tasks.Threads[i].Thread->Join();
  for (int i = 0; i < workers; ++i) {
    delete Tasks.Threads[i].Thread;
    Tasks.Threads[i].Thread = nullptr;
  }
}

// After a failure every wait has been ended; each worker finishes what it is
// doing, leaves, and is joined here before the shared record goes away.
// Every thread is joined before any is freed: a worker still leading a group
// reaches the other members through their entries until it leaves.
void JoinAfterFailure(TSortingTasks& Tasks) {
  for (auto& entry : Tasks.Threads)
    if (entry.Thread) entry.Thread->Join();
  for (auto& entry : Tasks.Threads) {
    delete entry.Thread;
    entry.Thread = nullptr;
  }
}

void RunSortingThreads(TSortingTasks& Tasks, int lo, int Hi) {
  SortSignals sortSignals;
  Tasks.Signals = &sortSignals;
  const int caller = Tasks.ThreadCount - 1;
  try {
    for (int i = 0; i < caller; ++i) Tasks.Threads[i].Thread = new TSortingThread(&Tasks, i);
    const TSortingTask& own = Tasks.Threads[caller];
    Tasks.Ops.SortRange(Tasks.Ops.Compare, Tasks.Items, own.Lo, own.Lo + own.Count - 1);
    MergePhase(Tasks, caller);
    StopWorkers(Tasks);
  } catch (...) {
    sortSignals.Abort(std::current_exception());
    JoinAfterFailure(Tasks);
    Tasks.Signals = nullptr;
    std::rethrow_exception(sortSignals.failure);
  }
  Tasks.Signals = nullptr;
  const TSortingTask& result = Tasks.Threads[caller];
  VYX_ASSERT(result.Lo == lo && result.Lo + result.Count == Hi + 1);
}

}  // namespace

void SortOnThreads(void** Items, int Lo, int Hi, int Threads, TComparator Cuts, const SortOps& ops) {
  auto tasks = std::make_unique<TSortingTasks>();
  tasks->Items = Items;
  tasks->Comparer = Cuts;
  tasks->ThreadCount = Threads;
  tasks->Ops = ops;
  PlanSortingChunks(*tasks, Lo, Hi);
  RunSortingThreads(*tasks, Lo, Hi);
}

void CheckSortArguments(void** Items, int Lo, int Hi, bool HasComparer) {
  VYX_ASSERT(Items != nullptr);
  VYX_ASSERT(Hi >= Lo && Lo >= 0);
  VYX_ASSERT(HasComparer);
}

void RaiseNotSorted() { rtl::RaiseAssertion(__FILE__, __LINE__, "Not sorted list after sorting!"); }

int SortingThreadCount(int N, int MaxSortingThreads, int MaximumThreadCount) {
  int t = N / kItemsPerThread;
  if (t > MaxSortingThreads) t = std::max(MaxSortingThreads, 1);
  if (t > kMostSortingThreads) t = kMostSortingThreads;
  if (MaximumThreadCount > 0 && t > MaximumThreadCount) t = MaximumThreadCount;
  return t;
}

void PlanSortingChunks(TSortingTasks& Tasks, int Lo, int Hi) {
  const int t = Tasks.ThreadCount;
  VYX_ASSERT(t >= 1 && t <= kMostSortingThreads);
  const int chunk = (Hi - Lo + 1) / t;
  for (int i = 0; i < t - 1; ++i) {
    Tasks.Threads[i].Lo = Lo + i * chunk;
    Tasks.Threads[i].Count = chunk;
  }
  TSortingTask& last = Tasks.Threads[t - 1];
  last.Lo = Lo + (t - 1) * chunk;
  last.Count = Hi - last.Lo + 1;
}

bool LeadsMergeStep(int Index, int Step, int ThreadCount, int LastFirst, int& First, int& Last) {
  const int group = Index / Step;
  First = group * Step;
  Last = std::min((group + 1) * Step - 1, ThreadCount - 1);
  VYX_ASSERT(First <= Last);
  return First != Last && First != LastFirst && Last == Index;
}

int MaxSortingThreadsAtStartUp(int ProcessorCount) {
  int n = FindSwitchValue(kMaxSortingThreadsSwitch);
  if (n <= 0) n = ProcessorCount;
  return std::max(n, 1);
}

void SetMaxSortingThreads(int Count) { gMaxSortingThreads.store(std::max(Count, 1)); }

void TSortingThread::Execute() {
  try {
    const TSortingTask& own = fTasks->Threads[fIndex];
    fTasks->Ops.SortRange(fTasks->Ops.Compare, fTasks->Items, own.Lo, own.Lo + own.Count - 1);
    MergePhase(*fTasks, fIndex);
    WorkerLoop(*fTasks, fIndex, *this);
  } catch (...) {
    // Nothing may escape a thread; the calling thread rethrows the first failure.
    Signals().Abort(std::current_exception());
  }
}

void SplitMerge(TSortingTasks& Tasks, int First, int Last) {
  void** items = Tasks.Items;
  const int L1 = Tasks.Threads[First].Lo;
  const int N1 = Tasks.Threads[First].Count;
  const int L2 = Tasks.Threads[Last].Lo;
  const int N2 = Tasks.Threads[Last].Count;
  const int K = Last - First + 1;
  VYX_ASSERT(L1 + N1 == L2 && K >= 2);
  VYX_ASSERT(First >= 0 && Last < kMostSortingThreads);

  // Cut both runs into K pieces: equal parts of the left run, and the right run
  // before its first item not less than the next piece's first left item.
  int leftLo[kMostSortingThreads], leftLen[kMostSortingThreads];
  int rightLo[kMostSortingThreads], rightLen[kMostSortingThreads];
  int p1 = L1, p2 = L2;
  for (int i = First; i <= Last; ++i) {
    int s1, s2;
    if (i < Last) {
      s1 = p1 + N1 / K;
      s2 = LowerBound(Tasks, items[s1], p2, L2 + N2);
    } else {
      s1 = L1 + N1;
      s2 = L2 + N2;
    }
    leftLo[i] = p1;
    leftLen[i] = s1 - p1;
    rightLo[i] = p2;
    rightLen[i] = s2 - p2;
    p1 = s1;
    p2 = s2;
  }

  int S = 0, M = 0, leftTotal = 0, rightTotal = 0;
  for (int i = First; i <= Last; ++i) {
    if (i > First) S += leftLen[i];
    if (i < Last) M += rightLen[i];
    leftTotal += leftLen[i];
    rightTotal += rightLen[i];
  }
  VYX_ASSERT(leftTotal == N1 && rightTotal == N2);

  // The later left parts form one block ending at L1 + N1; they step aside while
  // the right parts move down between them.
  std::unique_ptr<void*[]> buffer;
  if (M > 0) {
    buffer = std::make_unique_for_overwrite<void*[]>(size_t(S));
    std::memcpy(buffer.get(), items + leftLo[First + 1], size_t(S) * sizeof(void*));
  }
  int out = L1;
  int taken = 0;
  for (int i = First; i <= Last; ++i) {
    TSortingTask& t = Tasks.Threads[i];
    t.MergeBase1 = out;
    t.MergeLen1 = leftLen[i];
    if (M > 0 && i > First) {
      std::memcpy(items + out, buffer.get() + taken, size_t(leftLen[i]) * sizeof(void*));
      taken += leftLen[i];
    }
    out += leftLen[i];
    t.MergeBase2 = out;
    t.MergeLen2 = rightLen[i];
    if (M > 0 && i < Last && rightLen[i] != 0)
      std::memmove(items + out, items + rightLo[i], size_t(rightLen[i]) * sizeof(void*));
    out += rightLen[i];
    t.Lo = L1;
    t.Count = N1 + N2;
  }
  buffer.reset();

  VYX_ASSERT(Tasks.Threads[First].MergeBase1 == L1);
  for (int i = First; i <= Last; ++i) {
    const TSortingTask& t = Tasks.Threads[i];
    VYX_ASSERT(t.MergeBase1 + t.MergeLen1 == t.MergeBase2);
    if (i < Last) VYX_ASSERT(t.MergeBase2 + t.MergeLen2 == Tasks.Threads[i + 1].MergeBase1);
  }
  const TSortingTask& lastEntry = Tasks.Threads[Last];
  VYX_ASSERT(lastEntry.MergeBase2 + lastEntry.MergeLen2 == L2 + N2);
}

void ParallelSort(void** Items, int Lo, int Hi, TComparator Comparer, int MaximumThreadCount) {
  ParallelSort<TComparator>(Items, Lo, Hi, Comparer, MaximumThreadCount);
}

int GetMaxSortingThreads() {
  int n = gMaxSortingThreads.load();
  if (n == 0) {
    // Settled once; a racing first use computes the same value.
    int processors = int(std::thread::hardware_concurrency());
    int expected = 0;
    gMaxSortingThreads.compare_exchange_strong(expected, MaxSortingThreadsAtStartUp(processors));
    n = gMaxSortingThreads.load();
  }
  return n;
}

}  // namespace table
