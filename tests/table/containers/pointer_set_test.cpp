/*
 * Tests a hash set of pointers that settles collisions by probing: its growth and shrinking,
 * removal, indexed reads and walks with a callback. Member turns small numbers into aligned
 * pointers, SameSlot picks pointers that collide, and InSlotOrder reads the table back through
 * ForEach. The expected sizes come from one series, 89, 179, 359, 719, 1439, each twice the one
 * before plus one. The random tests seed their generators with fixed numbers, so a failure comes
 * back on the next run.
 */
#include "table/containers/pointer_set.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>

#include "rtl/exceptions.h"
#include "vyx_test.h"
#include "pointer_items.h"

using namespace table;
using namespace pointer_items;

namespace {

// Aligned pointers as a heap would hand them out.
void* Member(uintptr_t n) { return P(0x10000 + 8 * n); }

// Distinct aligned pointers that all hash to the same slot of a table of `size`.
std::vector<void*> SameSlot(int size, int count) {
  std::vector<void*> found;
  // Repeats the set's own hash: the address without its low three bits, multiplied with 32-bit
  // wraparound, then taken modulo the size. The two must stay alike, or the pointers found here no
  // longer collide in the table. n = 0 matches at once, since this slot is computed from its
  // address.
  const uint32_t first = (uint32_t(0x10000 >> 3) * 2654435761u) % uint32_t(size);
  for (uintptr_t n = 0; int(found.size()) < count; ++n) {
    const uintptr_t p = 0x10000 + 8 * n;
    if ((uint32_t(p >> 3) * 2654435761u) % uint32_t(size) == first) found.push_back(P(p));
  }
  return found;
}

std::vector<void*> InSlotOrder(TPointerSet& s) {
  std::vector<void*> v;
  s.ForEach([&](void* p) { v.push_back(p); });
  return v;
}

}  // namespace

TEST(PointerSet, InitialSizesDoublePlusOne) {
  // A request is rounded up to the next size of the series: 89 fits exactly, 90 takes 179, and
  // 1000 passes over 719 to 1439. Zero and negative requests get the smallest table.
  const std::pair<int, int> cases[] = {{0, 89}, {89, 89}, {90, 179}, {179, 179}, {180, 359}, {1000, 1439}, {-5, 89}};
  for (auto [initial, size] : cases) EXPECT_EQ(TPointerSet(initial).Size(), size) << initial;
}

TEST(PointerSet, GrowsOnThe67thAppendAndShrinksBelowAQuarter) {
  TPointerSet s(0);
  // Three quarters of 89 is 66.75, so 66 members still fit and one more needs the next size.
  for (uintptr_t i = 1; i <= 66; ++i) ASSERT_TRUE(s.Append(Member(i)));
  EXPECT_EQ(s.Size(), 89);
  EXPECT_TRUE(s.Append(Member(67)));
  EXPECT_EQ(s.Size(), 179);
  EXPECT_EQ(s.Count(), 67);

  // The shrink is checked before each removal: at 43 members the table halves.
  for (uintptr_t i = 67; i > 43; --i) ASSERT_TRUE(s.Remove(Member(i)));
  EXPECT_EQ(s.Count(), 43);
  EXPECT_EQ(s.Size(), 179);
  EXPECT_TRUE(s.Remove(Member(43)));
  EXPECT_EQ(s.Size(), 89);
  for (uintptr_t i = 1; i <= 42; ++i) EXPECT_EQ(s.Contains(Member(i)), i != 43) << i;
  EXPECT_FALSE(s.Contains(Member(43)));
}

TEST(PointerSet, ProbeChainSurvivesADeletedSlot) {
  // With 89 slots the shared slot is 18, far from the table's end, so the chain does not wrap and
  // its slot order can be compared with the append order.
  const auto chain = SameSlot(89, 3);
  TPointerSet s;
  for (void* p : chain) ASSERT_TRUE(s.Append(p));
  ASSERT_TRUE(s.Remove(chain[1]));
  EXPECT_FALSE(s.Append(chain[2]));  // met beyond the deleted slot
  EXPECT_EQ(s.Count(), 2);
  EXPECT_TRUE(s.Contains(chain[2]));
  EXPECT_FALSE(s.Remove(chain[1]));
  // A new member takes the first deleted slot its probe passed.
  EXPECT_TRUE(s.Append(chain[1]));
  EXPECT_EQ(InSlotOrder(s), chain);
}

TEST(PointerSet, EveryProbeEndsAfterLongChurnAtTheInitialSize) {
  // Removals never rebuild a table at its initial size, so without reclaiming
  // deleted slots they would replace every empty one.
  TPointerSet s;
  uintptr_t next = 1;
  for (int round = 0; round < 200; ++round) {
    std::vector<void*> batch;
    // Every batch uses new pointers, 12000 in all. Sixty members stay below the 67 that would grow
    // the table, so growth never gets to clear the deleted slots.
    for (int i = 0; i < 60; ++i) batch.push_back(Member(next++));
    for (void* p : batch) ASSERT_TRUE(s.Append(p));
    for (void* p : batch) ASSERT_TRUE(s.Remove(p));
    ASSERT_EQ(s.Size(), 89);
  }
  // A pointer that was never added is the hard case: its probe stops only at an empty slot.
  EXPECT_FALSE(s.Contains(Member(next)));
  EXPECT_FALSE(s.Remove(Member(next)));
  EXPECT_EQ(s.Count(), 0);
}

TEST(PointerSet, AgreesWithAModel) {
  std::mt19937 random(3);
  TPointerSet s;
  std::set<void*> model;
  for (int step = 0; step < 50000; ++step) {
    void* p = Member(random() % 600);
    switch (random() % 3) {
      case 0: ASSERT_EQ(s.Append(p), model.insert(p).second) << step; break;
      case 1: ASSERT_EQ(s.Remove(p), model.erase(p) == 1) << step; break;
      case 2: ASSERT_EQ(s.Contains(p), model.count(p) == 1) << step; break;
    }
    ASSERT_EQ(s.Count(), int(model.size()));
    // Three quarters of the slots plus one member: at 89 slots, 67 members give 268, within 271,
    // and 68 would fail.
    ASSERT_LE(int64_t(s.Count()) * 4, int64_t(s.Size()) * 3 + 4);
  }
  auto members = InSlotOrder(s);
  EXPECT_EQ(std::set<void*>(members.begin(), members.end()), model);
}

TEST(PointerSet, GetItemWalksInSlotOrderFromTheNearestPlace) {
  TPointerSet s;
  for (uintptr_t i = 1; i <= 150; ++i) s.Append(Member(i * 7));
  const auto order = InSlotOrder(s);
  std::mt19937 random(5);
  int index = 0;
  for (int step = 0; step < 2000; ++step) {
    switch (random() % 4) {
      case 0: index = int(random() % order.size()); break;
      case 1: index = std::min(index + 1, int(order.size()) - 1); break;
      case 2: index = std::max(index - 1, 0); break;
      case 3: index = random() % 2 ? 0 : int(order.size()) - 1; break;
    }
    ASSERT_EQ(s.GetItem(index), order[size_t(index)]) << step;
    if (step % 50 == 0) {  // a change drops the cursor
      // The member goes back to the slot it left, so the saved order stays right. With 150 members
      // in 359 slots the removal is also too far from a quarter to shrink the table.
      s.Remove(order[0]);
      s.Append(order[0]);
    }
  }
}

TEST(PointerSet, GetItemOutsideTheMembersIsAnOrdinaryError) {
  TPointerSet s;
  for (uintptr_t i = 1; i <= 5; ++i) s.Append(Member(i));
  for (int index : {5, -1}) {
    try {
      s.GetItem(index);
      FAIL() << index;
    } catch (const rtl::EAssertionFailed&) {
      FAIL() << "an assertion, not an ordinary error";
    } catch (const rtl::Exception& e) {
      EXPECT_EQ(e.Message(), QString("Invalid index in TPointerSet.GetItem(%1). Valid range 0..4").arg(index));
    }
  }
}

TEST(PointerSet, ForEachLetsTheCallbackRemoveItsMemberThenShrinks) {
  TPointerSet s;
  for (uintptr_t i = 1; i <= 200; ++i) s.Append(Member(i));
  ASSERT_EQ(s.Size(), 359);
  int visited = 0;
  s.ForEach([&](void* p) {
    ++visited;
    EXPECT_TRUE(s.Remove(p));
    EXPECT_EQ(s.Size(), 359);  // no shrinking while the walk runs
  });
  EXPECT_EQ(visited, 200);
  EXPECT_EQ(s.Count(), 0);
  // The shrinking put off during the walk is made up when it ends, from 359 straight to 89.
  EXPECT_EQ(s.Size(), 89);
}

TEST(PointerSet, ForEachRefusesAppendsAndUnlocksWhenTheCallbackRaises) {
  TPointerSet s;
  s.Append(Member(1));
  try {
    s.ForEach([&](void*) { s.Append(Member(2)); });
    FAIL() << "no assertion";
  } catch (const rtl::EAssertionFailed& e) {
    EXPECT_TRUE(e.Message().startsWith("Appending is not allowed while in ForEach")) << e.what();
  }
  // Succeeds only if the walk gave up its lock although the callback raised.
  EXPECT_TRUE(s.Append(Member(2)));
  EXPECT_EQ(s.Count(), 2);
}

TEST(PointerSet, ForEachStopsAtTheTableEndWhenOtherMembersVanish) {
  TPointerSet s;
  for (uintptr_t i = 1; i <= 10; ++i) s.Append(Member(i));
  int visited = 0;
  s.ForEach([&](void*) {
    // The first visit removes its own member and the nine others, so the walk cannot wait until it
    // has met ten.
    if (visited++ == 0)
      for (uintptr_t i = 1; i <= 10; ++i) s.Remove(Member(i));
  });
  EXPECT_EQ(visited, 1);
}

TEST(PointerSet, SizeMakesRoomAhead) {
  TPointerSet s;
  // 179 slots take up to 134 members, so the hundred appends below cause no growth. A smaller
  // request leaves the size as it is.
  s.SetSize(100);
  EXPECT_EQ(s.Size(), 179);
  s.SetSize(10);
  EXPECT_EQ(s.Size(), 179);
  for (uintptr_t i = 1; i <= 100; ++i) s.Append(Member(i));
  EXPECT_EQ(s.Size(), 179);
}

TEST(PointerSet, MarkerValuesCannotBeMembers) {
  TPointerSet s;
  EXPECT_THROW(s.Append(nullptr), rtl::EAssertionFailed);
  EXPECT_THROW(s.Append(P(1)), rtl::EAssertionFailed);
  // Asking for a marker or removing it answers false instead of asserting, and must not match a
  // slot that holds the same value.
  EXPECT_FALSE(s.Contains(nullptr));
  EXPECT_FALSE(s.Remove(P(1)));
  EXPECT_EQ(s.Count(), 0);
}
