/*
 * Tests a stable sort of pointer arrays that gives each thread a chunk to sort and then merges
 * neighbouring runs in steps, with a merge itself split among the threads of its group. Some tests
 * sort whole arrays and compare with StableSorted; others call the planning parts alone: the
 * thread count, the chunk bounds, who leads a merge and how SplitMerge cuts it. The processor
 * limit is a global setting, so tests that depend on it hold a ScopedSortingThreads while they
 * sort. The last group makes sorts fail and checks what reaches the caller.
 */
#include "table/containers/parallel_sort.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>

#include "rtl/command_line.h"
#include "rtl/exceptions.h"
#include "sort_fixtures.h"
#include "vyx_test.h"

using namespace sort_fixtures;

namespace {

// Stands in for the number of processors the sort may use.
class ScopedSortingThreads {
public:
  // The old limit is saved in the initializer, before the body overwrites it, and the destructor
  // puts it back even when an ASSERT leaves the test early.
  explicit ScopedSortingThreads(int n) : saved_(table::GetMaxSortingThreads()) { table::SetMaxSortingThreads(n); }
  ~ScopedSortingThreads() { table::SetMaxSortingThreads(saved_); }

private:
  int saved_;
};

// Counts the distinct threads that compared items.
struct ThreadRecordingCompare {
  std::mutex lock;
  std::set<std::thread::id> threads;
  int operator()(void* a, void* b) {
    {
      // The set is shared by the sorting threads and needs the lock; the comparison stays outside
      // it so that threads can still compare at the same time.
      std::lock_guard guard(lock);
      threads.insert(std::this_thread::get_id());
    }
    return CompareKeys(a, b);
  }
};

const Shape kShapes[] = {Shape::Random, Shape::ManyDuplicates, Shape::Sorted, Shape::Reversed, Shape::OrganPipe};

}  // namespace

TEST(ParallelSort, MatchesStableSortForEverySizeShapeAndThreadCount) {
  // Sixteen processors leave the thread argument as the limit that counts. Below 16384 items one
  // thread does all the work, so 16383 and 16384 lie on either side of that change.
  ScopedSortingThreads processors(16);
  for (int threads : {1, 2, 4}) {
    for (int n : {1, 2, 31, 32, 33, 1000, 16383, 16384, 100000, 1000000}) {
      for (Shape shape : kShapes) {
        auto rows = MakeRows(n, shape, uint32_t(n + threads));
        auto items = PointersTo(rows);
        table::ParallelSort(items.data(), 0, n - 1, table::TComparator(&CompareKeys), threads);
        ASSERT_TRUE(items == StableSorted(PointersTo(rows)))
            << n << " items, " << ShapeName(shape) << ", " << threads << " threads";
      }
    }
  }
}

TEST(ParallelSort, KnownComparatorTypeSortsTheSame) {
  ScopedSortingThreads processors(16);
  auto byKey = [](void* a, void* b) { return CompareKeys(a, b); };
  for (int threads : {1, 4}) {
    for (int n : {33, 16384, 100000}) {
      for (Shape shape : kShapes) {
        auto rows = MakeRows(n, shape, uint32_t(n * threads));
        auto items = PointersTo(rows);
        // The lambda is passed unwrapped, so the sort is built for its own type and not for
        // TComparator.
        table::ParallelSort(items.data(), 0, n - 1, byKey, threads);
        ASSERT_TRUE(items == StableSorted(PointersTo(rows)))
            << n << " items, " << ShapeName(shape) << ", " << threads << " threads";
      }
    }
  }
}

TEST(ParallelSort, SortsASubRangeOnSeveralThreads) {
  ScopedSortingThreads processors(16);
  // 41037 / 8192 is 5, so all five threads are used; the chunks hold 8207 items and the last one
  // 8209.
  const int n = 5 * 8192 + 77;
  auto rows = MakeRows(n + 20, Shape::ManyDuplicates);
  auto items = PointersTo(rows);
  table::ParallelSort(items.data(), 10, 10 + n - 1, table::TComparator(&CompareKeys), 5);
  // Sorting rearranges the pointers and leaves the rows alone, so this is the starting order
  // again. The ten items on each side of the range must still be in it.
  auto expect = PointersTo(rows);
  std::vector<void*> middle(expect.begin() + 10, expect.begin() + 10 + n);
  middle = StableSorted(middle);
  std::copy(middle.begin(), middle.end(), expect.begin() + 10);
  EXPECT_TRUE(items == expect);
}

TEST(ParallelSort, ComparisonsOnSortedInputAreTwoPasses) {
  // One pass finds the single run, the other is the final sortedness check.
  ScopedSortingThreads processors(1);
  for (int n : {2, 1000, 100000}) {
    auto rows = MakeRows(n, Shape::Sorted);
    auto items = PointersTo(rows);
    CountingCompare compare;
    table::ParallelSort(items.data(), 0, n - 1, table::TComparator(compare), 0);
    // For 1000 items this is 999 + 999 = 1998, so any comparison beyond the two passes fails the
    // test.
    EXPECT_EQ(compare.calls.load(), 2 * int64_t(n - 1)) << n;
  }
}

TEST(ParallelSort, ThreadCountFollowsSizeSettingAndCallerLimit) {
  struct Case { int n, processors, callerMax, threads; };
  // The count is n / 8192, held to 16, to the processors and to a positive caller limit, but at
  // least 1. For 100000 items that is 12; 1000000 would give 122 and stops at 16. A caller limit
  // of 0 or -1 sets no bound.
  const Case cases[] = {
      {16383, 4, 0, 1},    {16384, 2, 0, 2},    {16384, 1, 0, 1},   {100000, 12, 0, 12},
      {100000, 12, 1, 1},  {1000000, 32, 0, 16}, {1000000, 32, 5, 5}, {1000000, 0, 0, 1},
      {1000000, 3, -1, 3}, {8192, 16, 0, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(table::SortingThreadCount(c.n, c.processors, c.callerMax), c.threads)
        << c.n << " items, " << c.processors << " processors, limit " << c.callerMax;
}

TEST(ParallelSort, ChunksGiveTheRestToTheLastThread) {
  struct Case { int lo, hi, threads; std::vector<std::pair<int, int>> chunks; };
  // A chunk is the item count divided by the threads, rounded down: 100000 / 12 is 8333, and the 4
  // left over make the last one 8337. The upper bound is inclusive, so the third case has 3 * 8192
  // + 2 items.
  const Case cases[] = {
      {0, 16383, 2, {{0, 8192}, {8192, 8192}}},
      {0, 99999, 12, {{0, 8333}, {8333, 8333}, {2 * 8333, 8333}, {3 * 8333, 8333}, {4 * 8333, 8333},
                      {5 * 8333, 8333}, {6 * 8333, 8333}, {7 * 8333, 8333}, {8 * 8333, 8333},
                      {9 * 8333, 8333}, {10 * 8333, 8333}, {11 * 8333, 8337}}},
      {100, 100 + 3 * 8192 + 1, 3, {{100, 8192}, {100 + 8192, 8192}, {100 + 2 * 8192, 8194}}},
  };
  for (const auto& c : cases) {
    table::TSortingTasks tasks;
    tasks.ThreadCount = c.threads;
    table::PlanSortingChunks(tasks, c.lo, c.hi);
    for (int i = 0; i < c.threads; ++i) {
      EXPECT_EQ(tasks.Threads[i].Lo, c.chunks[size_t(i)].first) << c.threads << " threads, entry " << i;
      EXPECT_EQ(tasks.Threads[i].Count, c.chunks[size_t(i)].second) << c.threads << " threads, entry " << i;
    }
  }
}

TEST(ParallelSort, UsesAsManyThreadsAsPlanned) {
  struct Case { int n, processors, callerMax; size_t threads; };
  const Case cases[] = {{16383, 4, 0, 1}, {16384, 2, 0, 2}, {100000, 12, 0, 12}, {100000, 12, 1, 1}, {50000, 3, 0, 3}};
  for (const auto& c : cases) {
    ScopedSortingThreads processors(c.processors);
    auto rows = MakeRows(c.n, Shape::Random);
    auto items = PointersTo(rows);
    ThreadRecordingCompare compare;
    table::ParallelSort(items.data(), 0, c.n - 1, table::TComparator(compare), c.callerMax);
    // Each planned thread sorts a chunk of its own and so must compare something. The number
    // includes the calling thread: 12 means 11 others.
    EXPECT_EQ(compare.threads.size(), c.threads) << c.n << " items on " << c.processors;
    EXPECT_TRUE(compare.threads.count(std::this_thread::get_id())) << "the calling thread takes part";
  }
}

TEST(ParallelSort, MergeStepsAndTheirLeaders) {
  // Every member runs the same loop; collect who leads which group at which step.
  struct Merge {
    int step, first, last, leader;
    bool operator==(const Merge&) const = default;
  };
  auto schedule = [](int threads) {
    std::vector<Merge> merges;
    // The steps run up to the thread count rounded up to a power of two: 6 threads give 8, so that
    // entries 4 and 5 are still merged with the first four.
    int maxStep = 1;
    while (maxStep < threads) maxStep <<= 1;
    for (int index = 0; index < threads; ++index) {
      // Holds the first entry of the group this member last led, which tells a new merge from one
      // already done: with 6 threads, entries 4 and 5 merge at step 2 and must not do so again at
      // step 4.
      int lastFirst = -1;
      for (int step = 2; step <= maxStep; step *= 2) {
        int first = 0, last = 0;
        if (table::LeadsMergeStep(index, step, threads, lastFirst, first, last)) {
          lastFirst = first;
          merges.push_back({step, first, last, index});
        }
      }
    }
    // The merges were collected member by member, so they are put into step order before they are
    // compared.
    std::sort(merges.begin(), merges.end(), [](const Merge& a, const Merge& b) {
      return std::tie(a.step, a.first) < std::tie(b.step, b.first);
    });
    return merges;
  };
  EXPECT_EQ(schedule(2), (std::vector<Merge>{{2, 0, 1, 1}}));
  EXPECT_EQ(schedule(3), (std::vector<Merge>{{2, 0, 1, 1}, {4, 0, 2, 2}}));
  EXPECT_EQ(schedule(6), (std::vector<Merge>{{2, 0, 1, 1}, {2, 2, 3, 3}, {2, 4, 5, 5}, {4, 0, 3, 3}, {8, 0, 5, 5}}));
  EXPECT_EQ(schedule(4), (std::vector<Merge>{{2, 0, 1, 1}, {2, 2, 3, 3}, {4, 0, 3, 3}}));
}

namespace {

// Two adjacent sorted runs in entries First and Last of a group of K members.
struct GroupFixture {
  // The items point into rows and tasks points into items, so neither vector may be reallocated
  // once the constructor is done.
  std::vector<Row> rows;
  std::vector<void*> items;
  table::TSortingTasks tasks;

  // All rows are added before PointersTo takes their addresses, as a growing vector would move
  // them. The second value of a row is its position, left run first, which tells equal keys apart.
  GroupFixture(std::vector<int> leftKeys, std::vector<int> rightKeys, int K) {
    for (int k : leftKeys) rows.push_back({k, int(rows.size())});
    for (int k : rightKeys) rows.push_back({k, int(rows.size())});
    items = PointersTo(rows);
    tasks.Items = items.data();
    tasks.Comparer = table::TComparator(&CompareKeys);
    tasks.ThreadCount = K;
    // Only the first and last entries describe a run, as its start and length; SplitMerge takes
    // the two from there.
    tasks.Threads[0] = {0, int(leftKeys.size())};
    tasks.Threads[K - 1] = {int(leftKeys.size()), int(rightKeys.size())};
  }
  void MergeEveryPiece() {
    for (int i = 0; i < tasks.ThreadCount; ++i) {
      const table::TSortingTask& t = tasks.Threads[i];
      // A piece without items from the right run is already in order.
      if (t.MergeLen2 > 0) MergeAdjacentRunsForTest(t);
    }
  }
  void MergeAdjacentRunsForTest(const table::TSortingTask& t);
};

}  // namespace

#include "table/containers/timsort.h"

using namespace table;

void GroupFixture::MergeAdjacentRunsForTest(const TSortingTask& t) {
  MergeAdjacentRuns(items.data(), t.MergeBase1, t.MergeLen1, t.MergeBase2, t.MergeLen2, TComparator(&CompareKeys));
}

TEST(SplitMerge, RightRunBelowTheLeftRunGoesWholeToTheFirstPiece) {
  GroupFixture g({10, 11, 12, 13, 14, 15, 16, 17}, {1, 2, 3}, 4);
  SplitMerge(g.tasks, 0, 3);
  // A row gives the left base and length, then the right base and length. Four pieces take two
  // left items each. As 1, 2 and 3 are all below 12, where the second piece starts, piece 0 gets
  // them all: it covers slots 0 to 4 and the next begins at 5.
  const int expect[4][4] = {{0, 2, 2, 3}, {5, 2, 7, 0}, {7, 2, 9, 0}, {9, 2, 11, 0}};
  for (int i = 0; i < 4; ++i) {
    const TSortingTask& t = g.tasks.Threads[i];
    EXPECT_EQ((std::vector<int>{t.MergeBase1, t.MergeLen1, t.MergeBase2, t.MergeLen2}),
              (std::vector<int>(expect[i], expect[i] + 4))) << "piece " << i;
    // Every member's entry now describes the whole merged run of 8 + 3 items.
    EXPECT_EQ(t.Lo, 0);
    EXPECT_EQ(t.Count, 11);
  }
  std::vector<int> keys;
  for (void* p : g.items) keys.push_back(KeyOf(p));
  EXPECT_EQ(keys, (std::vector<int>{10, 11, 1, 2, 3, 12, 13, 14, 15, 16, 17}));
  g.MergeEveryPiece();
  EXPECT_EQ(g.items, StableSorted(PointersTo(g.rows)));
}

TEST(SplitMerge, RunsAlreadyInOrderMoveNothing) {
  GroupFixture g({1, 2, 3, 4, 5, 6}, {6, 7, 8, 9}, 3);
  const auto before = g.items;
  SplitMerge(g.tasks, 0, 2);
  EXPECT_EQ(g.items, before);
  // Two left items per piece put the cuts at keys 3 and 5. No right item is below either, so all
  // four go to the last piece, and the right run's 6 stays behind the left one.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(g.tasks.Threads[i].MergeLen2, 0) << i;
  EXPECT_EQ(g.tasks.Threads[2].MergeLen2, 4);
}

TEST(SplitMerge, EqualKeysAcrossPiecesStayStable) {
  // Duplicates on both sides of every cut: right-run items equal to a cut's left
  // item must land after it.
  GroupFixture g({1, 1, 2, 2, 2, 2, 3, 3, 4, 4, 4, 5}, {0, 1, 2, 2, 2, 3, 4, 4, 5, 5}, 4);
  // Three left items per piece put the cuts at keys 2, 3 and 4. The first cut falls between equal
  // twos, so the right run's twos must wait for the second piece, behind the left run's last two.
  SplitMerge(g.tasks, 0, 3);
  g.MergeEveryPiece();
  EXPECT_EQ(g.items, StableSorted(PointersTo(g.rows)));
}

TEST(ParallelSortStartUp, SwitchSetsTheThreadLimit) {
  struct Case { QStringList arguments; int processors; int expect; };
  // The switch is matched without regard to case, after a dash or a slash. A value that is
  // missing, not a number or not positive falls back to the processor count, itself raised to at
  // least 1, while a positive value may exceed the processors.
  const Case cases[] = {
      {{"prog", "-maxsortingthreads", "4"}, 12, 4},
      {{"prog", "/MAXSORTINGTHREADS", "4"}, 12, 4},
      {{"prog", "-maxsortingthreads", "0"}, 12, 12},
      {{"prog", "-maxsortingthreads", "-3"}, 12, 12},
      {{"prog", "-maxsortingthreads", "four"}, 12, 12},
      {{"prog", "-maxsortingthreads"}, 12, 12},
      {{"prog"}, 6, 6},
      {{"prog", "-maxsortingthreads", "40"}, 2, 40},  // the 16-thread cap applies per sort
      {{"prog"}, 0, 1},
  };
  for (const auto& c : cases) {
    rtl::ScopedCommandLine scope(c.arguments);
    EXPECT_EQ(table::MaxSortingThreadsAtStartUp(c.processors), c.expect) << c.arguments.join(' ').toStdString();
  }
}

TEST(ParallelSortFailure, ComparatorExceptionOnAnyThreadReachesTheCaller) {
  ScopedSortingThreads processors(4);
  // 32891 / 8192 is 4, enough items for all four threads to be used.
  const int n = 4 * 8192 + 123;
  // Spread over the chunk sorts and the merge steps of all four threads.
  for (int64_t failAt : {1, 5000, 40000, 120000, 300000, 420000}) {
    auto rows = MakeRows(n, Shape::Random, uint32_t(failAt));
    auto items = PointersTo(rows);
    FailingCompare compare(failAt);
    EXPECT_THROW(ParallelSort(items.data(), 0, n - 1, TComparator(compare), 0), CompareFailure) << failAt;
    // The order is open after a failure, but the array must still be a permutation of the rows,
    // with nothing lost in a merge buffer or present twice.
    EXPECT_TRUE(HoldsEachRowOnce(items, rows)) << failAt;
  }
}

TEST(ParallelSortFailure, FailureOfTheCallingThreadOrOfAWorkerStopsEveryThread) {
  ScopedSortingThreads processors(6);
  const int n = 6 * 8192;
  const std::thread::id caller = std::this_thread::get_id();
  for (bool onCaller : {true, false}) {
    for (int64_t afterCalls : {0, 10000, 60000, 100000}) {
      auto rows = MakeRows(n, Shape::Random, uint32_t(afterCalls));
      auto items = PointersTo(rows);
      std::atomic<int64_t> calls{0};
      auto compare = [&](void* a, void* b) {
        // True on the calling thread when onCaller is set and on the other threads when it is not.
        const bool mine = (std::this_thread::get_id() == caller) == onCaller;
        // Only the chosen side counts its calls, and from the limit on each of its comparisons
        // throws. Several workers can therefore fail at once, yet the caller must get a single
        // CompareFailure.
        if (mine && calls.fetch_add(1) >= afterCalls) throw CompareFailure();
        return CompareKeys(a, b);
      };
      // The comparator's own type: the chunk sorts and merges run through the
      // per-type operations rather than TComparator.
      EXPECT_THROW(ParallelSort(items.data(), 0, n - 1, compare, 0), CompareFailure)
          << (onCaller ? "caller" : "worker") << " after " << afterCalls;
      EXPECT_TRUE(HoldsEachRowOnce(items, rows));
    }
  }
}

TEST(ParallelSortFailure, UnsortedResultIsAnAssertion) {
  // The comparator claims the first two rows, asked in this order, are out of
  // order: whichever order the sort leaves them in, the final check objects.
  for (int threads : {1, 2}) {
    // 20000 / 8192 is 2, so the second round does sort on two threads.
    ScopedSortingThreads processors(threads);
    const int n = 20000;
    auto rows = MakeRows(n, Shape::Sorted);
    auto items = PointersTo(rows);
    Row* first = &rows[0];
    Row* second = &rows[1];
    // Only the question (first, second) gets the false answer; asked the other way round, the rows
    // compare by their keys as usual.
    auto compare = [&](void* a, void* b) { return a == first && b == second ? 1 : CompareKeys(a, b); };
    try {
      ParallelSort(items.data(), 0, n - 1, TComparator(compare), 0);
      FAIL() << "no assertion";
    } catch (const rtl::EAssertionFailed& e) {
      EXPECT_TRUE(e.Message().startsWith("Not sorted list after sorting!")) << e.what();
    }
  }
}

TEST(ParallelSortFailure, BrokenPreconditionsAreAssertions) {
  std::vector<void*> items(4, nullptr);
  EXPECT_THROW(ParallelSort(nullptr, 0, 3, TComparator(&CompareKeys)), rtl::EAssertionFailed);
  // An upper bound below the lower one is refused, not taken as an empty range, so a caller with
  // nothing to sort must not call at all.
  EXPECT_THROW(ParallelSort(items.data(), 3, 2, TComparator(&CompareKeys)), rtl::EAssertionFailed);
  EXPECT_THROW(ParallelSort(items.data(), 0, 3, TComparator()), rtl::EAssertionFailed);
}
