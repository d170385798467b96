/*
 * Checks a merge sort that builds on runs already present in the data, both through whole sorts
 * and through single merges. The items are pointers into a vector of rows, so comparing two item
 * vectors compares identities: a swap of equal keys fails just as a wrong order does. The rows
 * must be complete before the pointers are taken, as a reallocation would leave them dangling.
 * Special inputs and comparators that count, throw or contradict themselves steer the sort into
 * its rarer paths, and buffer and stack sizes are read directly from the sorter.
 */
#include "table/containers/timsort.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <random>

#include "rtl/exceptions.h"
#include "sort_fixtures.h"
#include "vyx_test.h"

using namespace table;
using namespace sort_fixtures;

namespace {

TComparator ByKey() { return TComparator(&CompareKeys); }

// Rows whose keys are 0 and 1 such that natural runs have exactly the given
// lengths: each run is zeros closed by a one.
std::vector<Row> RowsWithRuns(const std::deque<long>& runs, int n) {
  std::vector<Row> rows(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) rows[size_t(i)] = {0, i};
  // Starting at -1 makes end land on the last row of each run: lengths 3 and 4 mark rows 2 and 6.
  // The lengths may not add up to more than n, or the write leaves the vector.
  long end = -1;
  for (long len : runs) rows[size_t(end += len)].key = 1;
  // Needs at least one row. The final run then ends in a zero, which still does not descend, so
  // its length stays the same.
  rows[size_t(n - 1)].key = 0;
  return rows;
}

// Run lengths that keep the three-run collapse rule from merging early, so
// that the pending-run stack grows deeper than a Fibonacci-like bound suggests.
void AppendBrokenRuns(std::deque<long>& runs, long minRun, long x) {
  for (long next; x >= 2 * minRun + 1; x = next) {
    next = x / 2 + 1;
    // With minRun 16, a length of 60 lies in 51..65, so next becomes 33 and 27 is pushed. 33 then
    // splits into 16 and 17, giving 17, 16, 27 from front to back, which still add up to 60.
    if (3 * minRun + 3 <= x && x <= 4 * minRun + 1) next = 2 * minRun + 1;
    else if (5 * minRun + 5 <= x && x <= 6 * minRun + 5) next = 3 * minRun + 3;
    else if (8 * minRun + 9 <= x && x <= 10 * minRun + 9) next = 5 * minRun + 5;
    else if (13 * minRun + 15 <= x && x <= 16 * minRun + 17) next = 8 * minRun + 9;
    runs.push_front(x - next);
  }
  runs.push_front(x);
}

// Builds the list from the back of the array to its front. Each round puts a group of broken runs
// totalling x before the earlier ones, then a single run y before that group. For n = 100000,
// minRun is 25: the first round gives 29, 25, then x becomes 29 + 25 + 1 = 55 and y becomes 29 +
// 55 + 1 = 85.
std::deque<long> DeepStackRuns(int n) {
  const long minRun = MinRunLength(n);
  std::deque<long> runs;
  long total = 0, y = minRun + 4, x = minRun;
  while (total + y + x <= n) {
    total += x + y;
    AppendBrokenRuns(runs, minRun, x);
    runs.push_front(y);
    // runs[1] is the front piece of the group just added, as y now sits at runs[0]. The new x must
    // be computed before y, which uses it.
    x = y + runs[1] + 1;
    y += x + 1;
  }
  if (total + x <= n) {
    total += x;
    AppendBrokenRuns(runs, minRun, x);
  }
  // What is left becomes the last run, so the lengths add up to exactly n.
  runs.push_back(n - total);
  return runs;
}

}  // namespace

TEST(TimSort, MinRunLength) {
  // The results match halving n until it is below 32 and adding 1 if a set bit was shifted out:
  // 1000 comes down to 31 with a remainder, giving 32, while 1024 gives a plain 16.
  const std::pair<int, int> cases[] = {{32, 16}, {33, 17}, {63, 32}, {64, 16}, {100, 25},
                                       {1000, 32}, {1024, 16}, {8193, 17}, {31, 31}, {0, 0}};
  for (auto [n, expect] : cases) EXPECT_EQ(MinRunLength(n), expect) << n;
}

TEST(TimSort, StackAndBufferSizesFollowTheRangeLength) {
  struct Case { int len, stackLen, tmpLen; };
  // Neighbouring lengths sit on both sides of each step in the stack size. The buffer starts at
  // half the length, 59 for 119, and stops growing at 256, which 512 is the first to reach.
  const Case cases[] = {{119, 5, 59},     {120, 10, 60},     {1541, 10, 256}, {1542, 19, 256},
                        {119150, 19, 256}, {119151, 40, 256}, {511, 10, 255},  {512, 10, 256}};
  // One pointer stands for the whole range, so the constructor must not read the items.
  void* dummy = nullptr;
  for (const auto& c : cases) {
    TTimSort sort(&dummy, c.len, ByKey());
    EXPECT_EQ(sort.StackLen(), c.stackLen) << c.len;
    EXPECT_EQ(sort.TmpLen(), c.tmpLen) << c.len;
    EXPECT_EQ(sort.MinGallop(), 7);
  }
}

TEST(TimSort, BufferGrowsToThePowerOfTwoAboveTheShorterRun) {
  // Odd keys 1..599 then even keys 0..1398: nothing is trimmed from the first
  // run, and 300 items of the second run lie beyond it, so MergeLo copies 300.
  std::vector<Row> rows;
  for (int i = 0; i < 300; ++i) rows.push_back({2 * i + 1, i});
  for (int i = 0; i < 700; ++i) rows.push_back({2 * i, 300 + i});
  auto items = PointersTo(rows);
  TTimSort sort(items.data(), 1000, ByKey());
  EXPECT_EQ(sort.TmpLen(), 256);
  sort.MergeRuns(0, 300, 300, 700);
  // 300 items do not fit into 256. The next power of two is 512, which is still within the
  // declared length of 1000.
  EXPECT_EQ(sort.TmpLen(), 512);
  EXPECT_EQ(items, StableSorted(PointersTo(rows)));
}

TEST(TimSort, BufferNeverGrowsBeyondTheRangeLength) {
  // A merge needing more than the declared length is a bookkeeping fault: it
  // stops before anything is written, with the sizes in the message.
  std::vector<Row> rows;
  for (int i = 0; i < 600; ++i) rows.push_back({2 * i + 1, i});
  for (int i = 0; i < 600; ++i) rows.push_back({2 * i, 600 + i});
  auto items = PointersTo(rows);
  const auto before = items;
  TTimSort sort(items.data(), 500, ByKey());
  try {
    // Nothing can be trimmed, since key 0 belongs before 1 and 1198 before 1199. All 600 items of
    // a run need buffering, while the declared length is 500. The vector really holds 1200 items,
    // so the merge itself stays inside memory.
    sort.MergeRuns(0, 600, 600, 600);
    FAIL() << "no assertion";
  } catch (const rtl::EAssertionFailed& e) {
    EXPECT_TRUE(e.Message().startsWith("TTimSort.EnsureCapacity(600) allocated only 500 elements")) << e.what();
  }
  EXPECT_EQ(items, before);
}

TEST(TimSort, ComparisonCountsUseExistingOrder) {
  struct Case { int n; Shape shape; int64_t calls; };
  // Sorted or strictly descending input is a single run, found with one comparison per
  // neighbouring pair, hence n - 1 calls. Reversing a descending run costs no further comparison.
  const Case cases[] = {{1, Shape::Random, 0},       {2, Shape::Sorted, 1},         {31, Shape::Sorted, 30},
                        {32, Shape::Sorted, 31},     {1000, Shape::Sorted, 999},    {100, Shape::Reversed, 99},
                        {100000, Shape::Sorted, 99999}, {100000, Shape::Reversed, 99999}};
  for (const auto& c : cases) {
    auto rows = MakeRows(c.n, c.shape);
    auto items = PointersTo(rows);
    // The atomic counter makes this object impossible to copy, so TComparator has to refer to it;
    // the count can therefore be read here after the sort.
    CountingCompare compare;
    TimSortRange(items.data(), 0, c.n - 1, TComparator(compare));
    EXPECT_EQ(compare.calls.load(), c.calls) << c.n << " " << ShapeName(c.shape);
    EXPECT_EQ(items, StableSorted(PointersTo(rows))) << c.n << " " << ShapeName(c.shape);
  }
}

TEST(TimSort, AlwaysNegativeComparatorMakesOneDescendingRun) {
  for (int n : {20, 100, 5000}) {
    auto rows = MakeRows(n, Shape::Random);
    auto items = PointersTo(rows);
    int64_t calls = 0;
    auto before = [&](void*, void*) { ++calls; return -1; };
    TimSortRange(items.data(), 0, n - 1, TComparator(before));
    auto reversed = PointersTo(rows);
    std::reverse(reversed.begin(), reversed.end());
    // Every item claims to come before its predecessor, so the whole range counts as one
    // descending run and is turned round once.
    EXPECT_EQ(items, reversed) << n;
    EXPECT_EQ(calls, n - 1) << n;
  }
}

// A descending run may contain only strict descents, because it is reversed in place: taking in
// both 4s of 5, 4, 4 would swap them.
TEST(TimSort, EqualNeighboursInsideDescendingStretchKeepTheirOrder) {
  const std::vector<std::vector<int>> keyLists = {
      {5, 4, 4, 3, 3, 2, 1},
      {3, 3, 2, 2, 1, 1},
      // Long enough for the run stack: descending stretches broken by equal pairs.
      {9, 8, 7, 7, 6, 5, 5, 4, 3, 3, 2, 1, 1, 0, 9, 9, 8, 7, 6, 6, 5, 4, 4, 3, 2, 2, 1, 0, 0, 5, 5, 5, 4, 4, 3, 3, 2},
  };
  for (const auto& keys : keyLists) {
    std::vector<Row> rows;
    // The size is read before the row is added, so the tag is the row's own position.
    for (int k : keys) rows.push_back({k, int(rows.size())});
    auto items = PointersTo(rows);
    TimSortRange(items.data(), 0, int(items.size()) - 1, ByKey());
    EXPECT_EQ(items, StableSorted(PointersTo(rows))) << keys.size();
  }
}

TEST(TimSort, SortsOnlyTheGivenRangeLikeAStableSort) {
  const Shape shapes[] = {Shape::Random, Shape::ManyDuplicates, Shape::Sorted, Shape::Reversed, Shape::OrganPipe};
  // 31, 32, 33 and 64, 65 surround points where the minimum run length jumps: 31 gives 31, 32
  // gives 16 and 33 gives 17.
  for (int n : {1, 2, 5, 31, 32, 33, 64, 65, 1000, 4097, 20000}) {
    for (Shape shape : shapes) {
      auto rows = MakeRows(n, shape, uint32_t(n));
      // Guards on both sides whose keys would sort into the middle of the range.
      std::vector<Row> guards = {{-5, -1}, {500, -2}, {1 << 30, -3}, {-7, -4}, {3, -5}, {2, -6}};
      std::vector<void*> items = {&guards[0], &guards[1], &guards[2]};
      for (auto& r : rows) items.push_back(&r);
      items.insert(items.end(), {&guards[3], &guards[4], &guards[5]});
      // Both bounds are inclusive, so n = 1 sorts the range 3..3.
      TimSortRange(items.data(), 3, 3 + n - 1, ByKey());

      auto expect = StableSorted(PointersTo(rows));
      expect.insert(expect.begin(), {&guards[0], &guards[1], &guards[2]});
      expect.insert(expect.end(), {&guards[3], &guards[4], &guards[5]});
      EXPECT_EQ(items, expect) << n << " " << ShapeName(shape);
    }
  }
}

TEST(TimSort, RunsThatOutgrowTheNominalStackStillSort) {
  // These runs keep more than 19 runs pending below 119151 items and more than
  // 40 for very large ranges; a sort of valid data must not fail on that.
  for (int n : {100000, 119150}) {
    auto rows = RowsWithRuns(DeepStackRuns(n), n);
    auto items = PointersTo(rows);
    TimSortRange(items.data(), 0, n - 1, ByKey());
    EXPECT_EQ(items, StableSorted(PointersTo(rows))) << n;
  }
}

TEST(TimSort, ComparatorExceptionPassesOutAndLosesNoItem) {
  // Fails at points spread over run detection, insertion and both merge directions.
  for (int64_t failAt : {1, 2, 40, 300, 1000, 2500, 5000, 9000, 14000, 18000}) {
    auto rows = MakeRows(2000, Shape::Random, uint32_t(failAt));
    auto items = PointersTo(rows);
    FailingCompare compare(failAt);
    EXPECT_THROW(TimSortRange(items.data(), 0, 1999, TComparator(compare)), CompareFailure) << failAt;
    // After a failure the order is open, but no pointer may be lost or doubled, as would happen if
    // buffered items were not written back.
    EXPECT_TRUE(HoldsEachRowOnce(items, rows)) << failAt;
  }
}

TEST(TimSort, MergeRestoresTheCopiedRunWhenTheComparatorRaises) {
  // The shorter run sits in the merge buffer while the comparator runs; both
  // merge directions must put it back.
  struct Case { int len1, len2; };
  for (const Case c : {Case{300, 900}, Case{900, 300}}) {
    for (int64_t failAt : {3, 20, 150, 400, 700}) {
      std::mt19937 random(static_cast<uint32_t>(failAt));
      std::vector<Row> rows;
      for (int i = 0; i < c.len1 + c.len2; ++i) rows.push_back({int(random() % 5000), i});
      auto items = PointersTo(rows);
      // Both runs are sorted with a comparator that does not throw, so failAt counts only the
      // calls made by the merge.
      TimSortRange(items.data(), 0, c.len1 - 1, ByKey());
      TimSortRange(items.data(), c.len1, c.len1 + c.len2 - 1, ByKey());
      FailingCompare compare(failAt);
      EXPECT_THROW(MergeAdjacentRuns(items.data(), 0, c.len1, c.len1, c.len2, TComparator(compare)), CompareFailure)
          << c.len1 << "/" << c.len2 << " at " << failAt;
      EXPECT_TRUE(HoldsEachRowOnce(items, rows)) << c.len1 << "/" << c.len2 << " at " << failAt;
    }
  }
}

TEST(TimSort, InconsistentComparatorIsReported) {
  int raised = 0;
  // A random comparator is not sure to be noticed in a given sort, so up to 200 seeds are tried
  // and the loop stops at the first report. An exception of another type fails the test.
  for (uint32_t seed = 1; seed <= 200 && raised == 0; ++seed) {
    auto rows = MakeRows(3000, Shape::Random, seed);
    auto items = PointersTo(rows);
    std::mt19937 random(seed);
    auto coin = [&](void*, void*) { return int(random() % 3) - 1; };
    try {
      TimSortRange(items.data(), 0, 2999, TComparator(coin));
    } catch (const rtl::EArgumentError& e) {
      EXPECT_EQ(e.Message(), QString("Comparison method violates its general contract!"));
      ++raised;
    }
  }
  EXPECT_EQ(raised, 1);
}

TEST(TimSort, MergeOfRunsAlreadyInOrderMovesNothing) {
  std::vector<Row> rows;
  for (int i = 0; i < 1000; ++i) rows.push_back({i / 2, i});  // equal keys across the boundary too
  auto items = PointersTo(rows);
  const auto before = items;
  CountingCompare compare;
  // The first run ends with row 500 and the second starts with row 501, both with key 250. Equal
  // keys of the first run stay in front, so the search for the second run's first key ends behind
  // the whole first run and nothing is left to merge.
  MergeAdjacentRuns(items.data(), 0, 501, 501, 499, TComparator(compare));
  EXPECT_EQ(items, before);
  EXPECT_LE(compare.calls.load(), 20);  // one gallop over the first run
}

TEST(TimSort, BrokenPreconditionsAreAssertions) {
  // The items are null and CompareKeys dereferences its arguments, so the checks must fire before
  // the first comparison.
  std::vector<void*> items(10, nullptr);
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"no items", [&] { TimSortRange(nullptr, 0, 5, ByKey()); }},
      {"Hi below Lo", [&] { TimSortRange(items.data(), 5, 4, ByKey()); }},
      {"negative Lo", [&] { TimSortRange(items.data(), -1, 4, ByKey()); }},
      {"no comparator", [&] { TimSortRange(items.data(), 0, 4, TComparator()); }},
      {"empty run", [&] { MergeAdjacentRuns(items.data(), 0, 0, 0, 5, ByKey()); }},
      {"runs apart", [&] { MergeAdjacentRuns(items.data(), 0, 3, 4, 5, ByKey()); }},
      {"merge without comparator", [&] { MergeAdjacentRuns(items.data(), 0, 3, 3, 5, TComparator()); }},
  };
  for (const auto& [name, call] : cases) EXPECT_THROW(call(), rtl::EAssertionFailed) << name;
}
