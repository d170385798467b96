// The precise clock on an injected wall clock: the segment mapping, Setup's
// three-segment window, Synchronize's keep/slew/step thresholds and the slew's
// shape, the time-value helpers, the guarded system-clock setter, and a reader
// thread that only ever sees whole mappings while a writer resynchronises.
#include "connection/session/precise_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using namespace connection;
// The clock's own time value, not the system header's.
using connection::timeval;

constexpr int64_t kSec = 1000000;

timeval Tv(int64_t Micro) { return MicroToTimeval(Micro); }

// A wall clock the test moves by hand.
struct FakeWall {
  std::atomic<int64_t> Micro{int64_t(1700000000) * kSec};
  TWallClock Clock() {
    return [this] { return Tv(Micro.load()); };
  }
  void Advance(int64_t By) { Micro += By; }
  timeval At(int64_t Offset) const { return Tv(Micro.load() + Offset); }
};

TEST(PreciseClock, MapsFromTheTargetTimeAndKeepsTheLastThreeSegments) {
  FakeWall wall;
  const int64_t target = int64_t(1600000000) * kSec + 123456;
  TPreciseClock clock(Tv(target), wall.Clock());
  EXPECT_EQ(clock.Now(), Tv(target));
  wall.Advance(2500001);
  EXPECT_EQ(clock.Now(), Tv(target + 2500001));

  // Four resets, one second of wall time apart, each to a new target.
  const int64_t targets[] = {10 * kSec, 20 * kSec, 30 * kSec, 40 * kSec};
  for (const int64_t t : targets) {
    wall.Advance(kSec);
    clock.Setup(Tv(t));
  }
  const TMappingParams params = clock.Params();
  ASSERT_EQ(params.MapCount, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(params.Mappings[i].Mapped, Tv(targets[i + 1])) << i;
    EXPECT_EQ(params.Mappings[i].Reference, Tv(targets[i + 1])) << i;
    EXPECT_EQ(params.Mappings[i].Speed, 1.0) << i;
  }
  // Each wall time maps through the segment in force; before the first it is the first.
  struct Case {
    int64_t WallOffset;
    int64_t Expect;
  };
  const Case cases[] = {{0, 40 * kSec},           {250000, 40 * kSec + 250000}, {-1, 30 * kSec + kSec - 1},
                        {-kSec, 30 * kSec},       {-kSec - 1, 20 * kSec + kSec - 1},
                        {-3 * kSec, 20 * kSec - kSec}};
  for (const Case& c : cases) EXPECT_EQ(clock.Map(wall.At(c.WallOffset)), Tv(c.Expect)) << c.WallOffset;

  // Another clock takes the mapping over whole.
  TPreciseClock copy(wall.Clock());
  copy.Setup(clock);
  EXPECT_EQ(copy.Params().MapCount, 3);
  EXPECT_EQ(copy.Now(), clock.Now());
}

TEST(PreciseClock, SynchronizeKeepsSlewsOrStepsByDeviationAndAge) {
  struct Case {
    int64_t Age;        // wall time since the segment in force began
    int64_t Deviation;  // target minus the mapped time
    TPreciseTimeSyncResult Expect;
  };
  const int64_t day = 86400 * kSec;
  const Case cases[] = {
      {kSec, 2000, tsAlreadySync},         {kSec, -2000, tsAlreadySync},
      {3 * kSec, 2001, tsSynchronized},    {2001000, -2001, tsSynchronized},
      {2000999, 2001, tsChanged},          {10 * kSec, 10000, tsSynchronized},
      {9 * kSec, 10000, tsChanged},        {day, 86400000, tsSynchronized},
      {day, -86400000, tsSynchronized},    {2 * day, 86400001, tsChanged},
  };
  for (const Case& c : cases) {
    FakeWall wall;
    TPreciseClock clock(Tv(5 * kSec), wall.Clock());
    wall.Advance(c.Age);
    const timeval before = clock.Now();
    const timeval target = TimevalAddMicro(before, c.Deviation);
    EXPECT_EQ(clock.Synchronize(target), c.Expect) << c.Age << " " << c.Deviation;
    switch (c.Expect) {
      case tsAlreadySync:
        EXPECT_EQ(clock.Params().MapCount, 1);
        EXPECT_EQ(clock.Now(), before);
        break;
      case tsSynchronized:
        // No jump now: the deviation is absorbed over the slew period.
        EXPECT_EQ(clock.Params().MapCount, 3);
        EXPECT_EQ(clock.Now(), before) << c.Deviation;
        break;
      case tsChanged:
        EXPECT_EQ(clock.Params().MapCount, 2);
        EXPECT_EQ(clock.Now(), target);
        break;
    }
  }
}

TEST(PreciseClock, SlewConvergesOnTheObservedRate) {
  // The local clock runs fast: after 20 s of wall time the target has moved
  // 19.99 s. The 10 ms are absorbed over 10 s, then the clock runs at 0.9995.
  FakeWall wall;
  const int64_t t0 = int64_t(1650000000) * kSec;
  TPreciseClock clock(Tv(t0), wall.Clock());
  wall.Advance(20 * kSec);
  ASSERT_EQ(clock.Synchronize(Tv(t0 + 19990000)), tsSynchronized);

  const TMappingParams p = clock.Params();
  EXPECT_EQ(p.Mappings[1].Reference, Tv(t0 + 19990000));
  EXPECT_DOUBLE_EQ(p.Mappings[2].Speed, 0.9995);
  EXPECT_DOUBLE_EQ(p.Mappings[1].Speed, 0.9985);
  struct Case {
    int64_t WallOffset;
    int64_t Expect;
  };
  const Case cases[] = {{0, t0 + 20 * kSec},
                        {5 * kSec, t0 + 20 * kSec + 4992500},
                        {10 * kSec, t0 + 29985000},
                        {20 * kSec, t0 + 39980000},
                        {-10 * kSec, t0 + 10 * kSec}};
  for (const Case& c : cases) EXPECT_EQ(clock.Map(wall.At(c.WallOffset)), Tv(c.Expect)) << c.WallOffset;

  // A reading on the new course right after is already in sync.
  wall.Advance(10 * kSec);
  EXPECT_EQ(clock.Synchronize(Tv(t0 + 29985000 + 1500)), tsAlreadySync);
}

TEST(PreciseClock, TimeValueArithmetic) {
  struct AddCase {
    timeval Time;
    int64_t Micro;
    timeval Expect;
  };
  const AddCase adds[] = {
      {{10, 999999}, 1, {11, 0}},         {{10, 0}, -1, {9, 999999}},
      {{10, 200000}, -1500000, {8, 700000}}, {{0, 0}, -1, {-1, 999999}},
      {{5, 500000}, 2500000, {8, 0}},      {{5, 1}, -5000001, {0, 0}},
  };
  for (const AddCase& c : adds) {
    EXPECT_EQ(TimevalAddMicro(c.Time, c.Micro), c.Expect) << c.Time.tv_sec << "." << c.Time.tv_usec << " " << c.Micro;
    EXPECT_EQ(TimevalDiffMicro(c.Expect, c.Time), c.Micro);
  }
  EXPECT_EQ(TimevalCompare({1, 5}, {1, 6}), -1);
  EXPECT_EQ(TimevalCompare({2, 0}, {1, 999999}), 1);
  EXPECT_EQ(TimevalCompare({3, 3}, {3, 3}), 0);
  EXPECT_TRUE(timeval({1, 5}) < timeval({1, 6}));
}

TEST(PreciseClock, LocalTimeConversionsRoundTrip) {
  const timeval now = CurrentTimeval();
  const timeval toMs{now.tv_sec, now.tv_usec / 1000 * 1000};
  const TPreciseDateTime local = TimevalToLocal(now);
  EXPECT_EQ(local.Milliseconds, int(now.tv_usec / 1000));
  rtl::TDateTime stamp = 0;
  ASSERT_TRUE(PreciseDateTimeToDateTime(local, stamp));
  const timeval back = LocalDateTimeToTimeval(stamp);
  EXPECT_LE(std::llabs(TimevalDiffMicro(back, toMs)), 2) << back.tv_sec << "." << back.tv_usec;

  rtl::TDateTime value = 0;
  EXPECT_TRUE(PreciseDateTimeToDateTime({2026, 12, 17, 12, 0, 0, 0}, value));
  EXPECT_DOUBLE_EQ(value, rtl::EncodeDate(2026, 12, 17) + 0.5);
  EXPECT_FALSE(PreciseDateTimeToDateTime({2026, 2, 30, 0, 0, 0, 0}, value));
  EXPECT_FALSE(PreciseDateTimeToDateTime({2026, 1, 1, 24, 0, 0, 0}, value));
}

TEST(PreciseClock, SystemClockIsSetOnlyWithinItsYears) {
  struct Case {
    TPreciseDateTime Time;
    bool SetterAnswer;
    bool Expect;
    int Calls;
  };
  const Case cases[] = {
      {{2039, 1, 15, 10, 0, 0, 0}, true, false, 0}, {{1969, 12, 31, 23, 59, 59, 0}, true, false, 0},
      {{2038, 1, 1, 0, 0, 0, 0}, true, true, 1},    {{1970, 1, 1, 0, 0, 0, 0}, false, false, 1},
  };
  for (const Case& c : cases) {
    int calls = 0;
    const bool result = SetSystemClock(c.Time, [&](const TPreciseDateTime& Time) {
      ++calls;
      EXPECT_EQ(Time.Year, c.Time.Year);
      return c.SetterAnswer;
    });
    EXPECT_EQ(result, c.Expect) << c.Time.Year;
    EXPECT_EQ(calls, c.Calls) << c.Time.Year;
  }
}

TEST(PreciseClock, ReaderSeesOnlyWholeMappingsWhileAWriterResynchronises) {
  // Every mapping the writer publishes maps the (fixed) wall time to k seconds
  // and k microseconds; a reader mixing two mappings, or two halves of
  // one entry, breaks that pairing or goes back in time.
  FakeWall wall;
  TPreciseClock clock(Tv(0), wall.Clock());
  std::atomic<bool> done{false};
  std::atomic<int64_t> reads{0}, torn{0};
  std::thread reader([&] {
    int64_t last = 0;
    while (!done.load()) {
      const timeval now = clock.Now();
      if (now.tv_usec != now.tv_sec || now.tv_sec < last) ++torn;
      last = now.tv_sec;
      ++reads;
    }
  });
  int notReset = 0;
  for (int64_t k = 1; k < kSec; ++k) {
    // Steps of a second on a segment just begun: every one is a reset.
    if (clock.Synchronize(timeval{k, k}) != tsChanged) ++notReset;
  }
  while (reads.load() < 1000) std::this_thread::yield();
  done = true;
  reader.join();
  EXPECT_EQ(notReset, 0);
  EXPECT_EQ(torn.load(), 0) << "of " << reads.load();
  EXPECT_EQ(clock.Now(), (timeval{kSec - 1, kSec - 1}));
}

}  // namespace
