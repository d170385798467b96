/*
 * Tests a deque of pointers kept in a ring, where a logical index and a storage slot differ once
 * the front part wraps round the end. Many tests fill a deque, often through FillWrapped so that
 * it wraps, change it, then read it back in logical order with Items and compare that with a
 * literal list or a model. Failed checks are caught by FailureText and compared by the start of
 * their message. The sorting tests at the end compare with a stable sort or, after a failure,
 * check that each row is still there once.
 */
#include "table/containers/deque.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <random>
#include <string>

#include "rtl/exceptions.h"
#include "sort_fixtures.h"
#include "vyx_test.h"
#include "pointer_items.h"

using namespace table;
using namespace pointer_items;
using namespace sort_fixtures;

namespace {

std::vector<void*> Items(const TDeque& d) {
  std::vector<void*> v;
  for (int i = 0; i < d.Count(); ++i) v.push_back(d.Get(i));
  return v;
}

std::vector<void*> Letters(const char* s) {
  std::vector<void*> v;
  for (; *s; ++s) v.push_back(P(*s));
  return v;
}

// Items 1..back added at the back after front..1 put in front: with a fresh
// 16-slot ring the front part wraps round the storage's end.
void FillWrapped(TDeque& d, int front, int back) {
  // With front 3 and back 2 the logical order is 97, 98, 99, 101, 102: each AddFirst goes ahead of
  // the one before it, so the numbers rise through the list.
  for (int i = 1; i <= back; ++i) d.Add(P(100 + i));
  for (int i = 1; i <= front; ++i) d.AddFirst(P(100 - i));
}

std::vector<void*> WrappedModel(int front, int back) {
  std::vector<void*> v;
  for (int i = front; i >= 1; --i) v.push_back(P(100 - i));
  for (int i = 1; i <= back; ++i) v.push_back(P(100 + i));
  return v;
}

// A call that returns normally yields a text that no expected prefix matches, so a check that did
// not fire shows up as a mismatch. Exceptions of other types pass through.
QString FailureText(const std::function<void()>& call) {
  try {
    call();
  } catch (const rtl::EAssertionFailed& e) {
    return e.Message();
  }
  return "no assertion";
}

}  // namespace

TEST(Deque, GrowsByAQuarterAtLeastSixteen) {
  TDeque d;
  std::vector<int> capacities;
  for (int i = 0; i < 125; ++i) {
    d.Add(P(i + 1));
    if (capacities.empty() || capacities.back() != d.Capacity()) capacities.push_back(d.Capacity());
  }
  // The step is the larger of 16 and a quarter of the capacity: 64 grows by 16 to 80, then 80 by
  // 20 to 100 and 100 by 25 to 125, which the 125 items fill exactly.
  EXPECT_EQ(capacities, (std::vector<int>{16, 32, 48, 64, 80, 100, 125}));

  TDeque big;
  big.SetCapacity(1024);
  // Item 1025 finds the 1024 slots full, and a quarter of them, 256, gives 1280; adding at the
  // front follows the same rule as adding at the back.
  for (int i = 0; i < 1025; ++i) big.AddFirst(P(i + 1));
  EXPECT_EQ(big.Capacity(), 1280);
}

TEST(Deque, AddFirstOnNewDequeGrowsIt) {
  TDeque d;
  EXPECT_EQ(d.Capacity(), 0);
  EXPECT_EQ(d.AddFirst(P(7)), 0);
  EXPECT_EQ(d.Capacity(), 16);
  EXPECT_EQ(d.Get(0), P(7));
  EXPECT_EQ(d.Add(P(8)), 1);
  EXPECT_EQ(Items(d), (std::vector<void*>{P(7), P(8)}));
}

TEST(Deque, WrappedRingKeepsItsOrderThroughCapacityChanges) {
  // Front and back parts of different lengths make each part the one that moves,
  // and the long wrapped part outgrows the room behind the old end.
  struct Case { int front, back, grown, shrunk; };
  // In the 10+6 case the ring is full and gains only 4 slots, so the front part of 10, moved to
  // the new end, would overlap its old slots.
  const Case cases[] = {{3, 10, 40, 13}, {10, 3, 40, 14}, {10, 6, 20, 16}, {2, 14, 17, 16}, {14, 2, 100, 16}};
  for (const auto& c : cases) {
    TDeque d;
    FillWrapped(d, c.front, c.back);
    const auto model = WrappedModel(c.front, c.back);
    ASSERT_EQ(Items(d), model);
    d.SetCapacity(c.grown);
    EXPECT_EQ(Items(d), model) << c.front << "+" << c.back << " grown";
    d.SetCapacity(c.shrunk);
    EXPECT_EQ(Items(d), model) << c.front << "+" << c.back << " shrunk";
    // Apart from the 10+3 case the shrunk capacity equals the count, so this Add has to grow a
    // full ring.
    d.Add(P(1000));
    EXPECT_EQ(d.Last(), P(1000));
  }
}

TEST(Deque, RunAtGivesTheAdjacentSlotsThatHoldAnIndex) {
  // On a fresh 16-slot ring (FillWrapped); an index equal to the count is allowed.
  struct Case { int front, back, index, first, count; };
  // With 3+10 the first run is items 0 to 2 at the end of the storage and the second is items 3 to
  // 12 at its start; index 13, one past the last item, still gives the second. With 16 items added
  // at the back the storage is used to its end, so index 16 gives an empty run.
  const Case cases[] = {
      {0, 0, 0, 0, 0},    {0, 10, 0, 0, 10},  {0, 10, 9, 0, 10},  {0, 10, 10, 0, 10},
      {0, 16, 16, 16, 0}, {16, 0, 15, 0, 16}, {3, 10, 0, 0, 3},   {3, 10, 2, 0, 3},
      {3, 10, 3, 3, 10},  {3, 10, 12, 3, 10}, {3, 10, 13, 3, 10}, {15, 1, 15, 15, 1},
  };
  for (const auto& c : cases) {
    TDeque d;
    // The 0+0 case keeps a deque without storage, for which RunAt must still set both results.
    if (c.front + c.back > 0) d.SetCapacity(16);
    FillWrapped(d, c.front, c.back);
    int first = -1, count = -1;
    void** run = d.RunAt(c.index, first, count);
    const std::string at = std::to_string(c.front) + "+" + std::to_string(c.back) + " at " + std::to_string(c.index);
    EXPECT_EQ(first, c.first) << at;
    ASSERT_EQ(count, c.count) << at;
    for (int k = 0; k < count; ++k) EXPECT_EQ(run[k], d.Get(first + k)) << at << " item " << first + k;
  }
}

TEST(Deque, UnwrappedItemsBeyondANewEndMoveDown) {
  TDeque d;
  for (int i = 1; i <= 16; ++i) d.Add(P(i));
  for (int i = 0; i < 12; ++i) d.PopFirst();  // items 13..16 in the last four slots
  // Slots 12 to 15 lie past the end of a five-slot storage, so the items have to move before it
  // shrinks. The next call leaves four slots for four items, so the Add after it must grow.
  d.SetCapacity(5);
  EXPECT_EQ(Items(d), (std::vector<void*>{P(13), P(14), P(15), P(16)}));
  d.SetCapacity(4);
  d.Add(P(17));
  EXPECT_EQ(Items(d), (std::vector<void*>{P(13), P(14), P(15), P(16), P(17)}));
}

TEST(Deque, AgreesWithAModelUnderRandomOperations) {
  std::mt19937 random(7);
  TDeque d;
  std::deque<void*> model;
  intptr_t next = 1;
  for (int step = 0; step < 40000; ++step) {
    const int n = int(model.size());
    // Single adds take 4 of the 11 cases; the two delete cases and the one that pops up to two
    // items balance them. The truncation in case 10 then keeps bringing the length down, so short
    // deques recur.
    switch (random() % 11) {
      case 0: d.Add(P(next)); model.push_back(P(next++)); break;
      case 1: d.AddFirst(P(next)); model.push_front(P(next++)); break;
      case 2: case 3: {
        const int i = int(random() % (n + 1));
        d.Insert(i, P(next));
        model.insert(model.begin() + i, P(next++));
        break;
      }
      case 4: case 5:
        if (n > 0) {
          const int i = int(random() % n);
          d.Delete(i);
          model.erase(model.begin() + i);
        }
        break;
      case 6:
        if (n > 0) {
          EXPECT_EQ(d.PopFirst(), model.front());
          model.pop_front();
          // n was read before PopFirst, so a value above one means that an item is still left to
          // pop.
          if (n > 1) {
            EXPECT_EQ(d.PopLast(), model.back());
            model.pop_back();
          }
        }
        break;
      case 7:
        // Two items are needed because the target below is taken modulo n - 1, which would be zero
        // for a single item.
        if (n > 1) {
          const int a = int(random() % n), b = int(random() % n);
          d.Exchange(a, b);
          std::swap(model[size_t(a)], model[size_t(b)]);
          const int to = int(random() % (n - 1));
          d.Move(a, to);
          // The model reads the item after the exchange and inserts it at an index counted with
          // the item already out, which is how Move counts.
          void* item = model[size_t(a)];
          model.erase(model.begin() + a);
          model.insert(model.begin() + to, item);
        }
        break;
      case 8:
        if (n > 0) {
          const int i = int(random() % n);
          d.Put(i, P(next));
          model[size_t(i)] = P(next++);
        }
        break;
      case 9: d.SetCapacity(n + int(random() % 20)); break;
      case 10:
        if (n > 0 && random() % 4 == 0) {
          const int keep = int(random() % n);
          d.SetCount(keep);
          model.resize(size_t(keep));
        }
        break;
    }
    ASSERT_EQ(d.Count(), int(model.size())) << "step " << step;
    if (step % 97 == 0) ASSERT_EQ(Items(d), std::vector<void*>(model.begin(), model.end())) << "step " << step;
  }
}

TEST(Deque, MoveTakesOutThenInsertsCountedAfterRemoval) {
  struct Case { int from, to; const char* expect; };
  // Moving 2 to 5 takes out c, leaving abdefg, then puts it at index 5 of those six, just before
  // g.
  const Case cases[] = {{2, 5, "abdefcg"}, {5, 2, "abfcdeg"}, {0, 6, "bcdefga"}, {6, 0, "gabcdef"}, {3, 3, "abcdefg"}};
  for (const auto& c : cases) {
    TDeque d;
    for (void* p : Letters("abcdefg")) d.Add(p);
    d.Move(c.from, c.to);
    EXPECT_EQ(Items(d), Letters(c.expect)) << c.from << "->" << c.to;
  }
}

TEST(Deque, MoveToABadIndexLosesNothing) {
  TDeque d;
  for (void* p : Letters("abcdefg")) d.Add(p);
  // Taking one of seven items out leaves six, so the highest target is 6, and the failure is
  // reported under Insert's name.
  EXPECT_TRUE(FailureText([&] { d.Move(2, 7); }).startsWith("TDeque.Insert(7): index out of range 0-6 ("));
  EXPECT_EQ(Items(d), Letters("abcdefg"));
}

TEST(Deque, FindBisectsASortedDeque) {
  std::vector<Row> rows;
  for (int k : {1, 3, 3, 3, 5, 7}) rows.push_back({k, 0});
  Row ten[10];
  for (auto& r : ten) r = {4, 0};
  Row probe[] = {{0, 0}, {1, 0}, {3, 0}, {4, 0}, {7, 0}, {9, 0}};

  TDeque empty, equal, sorted;
  for (auto& r : ten) equal.Add(&r);
  for (auto& r : rows) sorted.Add(&r);
  struct Case { const TDeque* d; Row* key; bool found; int index; };
  // Bisection starts in the middle: (0 + 9) / 2 is 4 among the ten equal rows and (0 + 5) / 2 is 2
  // among the sorted six, so a match need not be the first equal item. On a miss the index is the
  // insertion point: key 4 gives 4, between the last 3 and the 5.
  const Case cases[] = {
      {&empty, &probe[3], false, 0}, {&equal, &probe[3], true, 4},  {&sorted, &probe[0], false, 0},
      {&sorted, &probe[1], true, 0}, {&sorted, &probe[2], true, 2}, {&sorted, &probe[3], false, 4},
      {&sorted, &probe[4], true, 5}, {&sorted, &probe[5], false, 6},
  };
  for (const auto& c : cases) {
    int index = -99;
    EXPECT_EQ(c.d->Find(c.key, index, TComparator(&CompareKeys)), c.found) << c.key->key;
    EXPECT_EQ(index, c.index) << c.key->key;
  }
}

TEST(Deque, FailedChecksNameTheOperationAndChangeNothing) {
  TDeque d;
  for (void* p : Letters("abc")) d.Add(p);
  void* dest[4];
  struct Case { const char* expect; std::function<void()> call; };
  // Insert allows an index equal to the count, hence 0-3 where the other index checks stop at 2.
  // CopyItems refuses a count of zero even from a valid start. The calls share one deque, so
  // damage done by one would also show in those after it.
  const Case cases[] = {
      {"TDeque.Insert(4): index out of range 0-3", [&] { d.Insert(4, P(1)); }},
      {"TDeque.Insert(-1): index out of range 0-3", [&] { d.Insert(-1, P(1)); }},
      {"TDeque.Delete(3): index out of range 0-2", [&] { d.Delete(3); }},
      {"TDeque.Get(3): index out of range 0-2", [&] { d.Get(3); }},
      {"TDeque.Put(-1): index out of range 0-2", [&] { d.Put(-1, P(1)); }},
      {"TDeque.Exchange(0, 3): index out of range 0-2", [&] { d.Exchange(0, 3); }},
      {"TDeque.CopyItems(1, 3): arguments out of range (count=3)", [&] { d.CopyItems(dest, 1, 3); }},
      {"TDeque.CopyItems(0, 0): arguments out of range (count=3)", [&] { d.CopyItems(dest, 0, 0); }},
      {"TDeque.CopyItems(3, 1): arguments out of range (count=3)", [&] { d.CopyItems(dest, 3, 1); }},
      {"TDeque.SetCapacity(2): out of bounds", [&] { d.SetCapacity(2); }},
      {"TDeque.SetCapacity(1073741824): out of bounds", [&] { d.SetCapacity(0x40000000); }},
      {"TDeque.SetCount(-1): out of bounds", [&] { d.SetCount(-1); }},
  };
  for (const auto& c : cases) {
    const QString text = FailureText(c.call);
    EXPECT_TRUE(text.startsWith(QString(c.expect) + " (")) << text.toStdString();
    EXPECT_EQ(Items(d), Letters("abc")) << c.expect;
  }
}

TEST(Deque, EmptyDequeChecks) {
  TDeque d;
  EXPECT_TRUE(FailureText([&] { d.PopFirst(); }).startsWith("TDeque.PopFirst called on empty deque"));
  EXPECT_TRUE(FailureText([&] { d.PopLast(); }).startsWith("TDeque.PopLast called on empty deque"));
  // The message prints the range as 0 to count - 1, which is -1 here and gives the double dash.
  // Last asks for index count - 1, hence the -1 in its message.
  EXPECT_TRUE(FailureText([&] { d.First(); }).startsWith("TDeque.Get(0): index out of range 0--1"));
  EXPECT_TRUE(FailureText([&] { d.Last(); }).startsWith("TDeque.Get(-1): index out of range 0--1"));
}

TEST(Deque, AppendAndPrepandKeepSourceOrder) {
  TDeque full, hundred;
  for (int i = 0; i < 16; ++i) full.Add(P(i + 1));
  for (int i = 0; i < 100; ++i) hundred.Add(P(1000 + i));
  full.Append(&hundred);
  ASSERT_EQ(full.Count(), 116);
  for (int i = 0; i < 116; ++i) ASSERT_EQ(full.Get(i), P(i < 16 ? i + 1 : 1000 + i - 16)) << i;

  TDeque front, back;
  for (void* p : Letters("xyz")) front.Add(p);
  for (void* p : Letters("ab")) back.Add(p);
  back.Prepand(&front);
  EXPECT_EQ(Items(back), Letters("xyzab"));
  // Source and target are the same deque, so the number of items to copy must be that from before
  // it began to grow.
  back.Append(&back);
  EXPECT_EQ(Items(back), Letters("xyzabxyzab"));
  front.Prepand(&front);
  EXPECT_EQ(Items(front), Letters("xyzxyz"));
}

TEST(Deque, SetCountAddsNilsAndDropsAtTheBack) {
  TDeque d;
  FillWrapped(d, 3, 2);
  d.SetCount(20);
  // The capacity goes to exactly the 20 asked for, not to the 32 that a growth step from 16 would
  // give.
  EXPECT_EQ(d.Capacity(), 20);
  auto expect = WrappedModel(3, 2);
  expect.resize(20, nullptr);
  EXPECT_EQ(Items(d), expect);
  d.SetCount(2);
  EXPECT_EQ(Items(d), (std::vector<void*>{P(97), P(98)}));
}

TEST(Deque, RemoveExtractAndCopyItems) {
  TDeque d;
  FillWrapped(d, 4, 4);  // wraps: CopyItems needs two pieces
  EXPECT_EQ(d.IndexOf(P(101)), 4);
  EXPECT_EQ(d.IndexOf(P(5)), -1);
  void* dest[8] = {};
  // The end of the storage supplies 98 and 99, and its start supplies 101 to 103.
  EXPECT_EQ(d.CopyItems(dest, 2, 5), 5);
  EXPECT_EQ(std::vector<void*>(dest, dest + 5), (std::vector<void*>{P(98), P(99), P(101), P(102), P(103)}));
  EXPECT_EQ(d.Remove(P(99)), 3);
  EXPECT_EQ(d.Remove(P(99)), -1);
  EXPECT_EQ(d.Extract(P(104)), P(104));
  EXPECT_EQ(d.Extract(P(104)), nullptr);
  EXPECT_EQ(Items(d), (std::vector<void*>{P(96), P(97), P(98), P(101), P(102), P(103)}));
  d.Clear();
  EXPECT_EQ(d.Count(), 0);
  EXPECT_EQ(d.Capacity(), 0);
}

TEST(Deque, SortIsStableAlsoWhenTheRingWraps) {
  for (int n : {2, 16, 40, 20000}) {
    auto rows = MakeRows(n, Shape::ManyDuplicates, uint32_t(n));
    TDeque d;
    // Half in front, half at the back: the ring wraps.
    for (int i = n / 2; i < n; ++i) d.Add(&rows[size_t(i)]);
    // Going down from n / 2 - 1 leaves row 0 in front, so the deque starts in row order and equal
    // keys must come out in that order.
    for (int i = n / 2 - 1; i >= 0; --i) d.AddFirst(&rows[size_t(i)]);
    d.Sort(TComparator(&CompareKeys), 2);
    EXPECT_EQ(Items(d), StableSorted(PointersTo(rows))) << n;
  }
}

TEST(Deque, SortFallsBackToQuickSortWhenMemoryRunsOut) {
  auto rows = MakeRows(3000, Shape::Random);
  TDeque d;
  for (auto& r : rows) d.Add(&r);
  int64_t calls = 0;
  auto compare = [&](void* a, void* b) {
    // Only call 20000 throws, so the comparisons that the fallback makes afterwards succeed. A
    // plain integer is enough as a counter because the sort is limited to one thread.
    if (++calls == 20000) throw rtl::EOutOfMemory("Out of memory");
    return CompareKeys(a, b);
  };
  d.Sort(TComparator(compare), 1);
  const auto items = Items(d);
  // Quicksort does not keep equal items in order, so the test asks for each row once and for keys
  // that never fall, not for a stable result.
  EXPECT_TRUE(HoldsEachRowOnce(items, rows));
  EXPECT_TRUE(std::is_sorted(items.begin(), items.end(), [](void* a, void* b) { return CompareKeys(a, b) < 0; }));
}

TEST(Deque, SortPassesOtherFailuresOn) {
  auto rows = MakeRows(500, Shape::Random);
  TDeque d;
  for (auto& r : rows) d.Add(&r);
  FailingCompare compare(1000);
  EXPECT_THROW(d.Sort(TComparator(compare), 1), CompareFailure);
  // Rows held outside the deque during a merge must be back in it when the exception leaves Sort.
  EXPECT_TRUE(HoldsEachRowOnce(Items(d), rows));
}
