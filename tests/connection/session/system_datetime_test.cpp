// The trading-system clock fed with SYSTIME rows built here: how often it
// synchronises and by how much, the dates and their defaults, the SYSTIME
// refresh interval, the gateway-slowdown watch and the computer's clock set
// through a recording setter. Tick count and wall clock are the test's own.
#include "connection/clock_test_support.h"
#include "connection/session/system_datetime.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "foundation/settings/engine_settings.h"
#include "marketdata/reference/accessors.h"
#include "marketdata/reference_tables.h"
#include "table/column.h"
#include "table/table_column_list.h"
#include "rtl/date_time.h"
#include "rtl/exceptions.h"
#include "table/record.h"

namespace {

using namespace connection;
using mdtest::AddRow;
using mdtest::AddTable;
using table::TVyxRecord;

using clocktest::kStart;
using clocktest::kToday;

using clocktest::kSlack;

// Drives a TZynSystemDateTime through hand-made SYSTIME rows and checks what it keeps, announces
// and passes on. ClockFixture supplies the outside world: a tick counter and a wall clock that
// Advance moves in step, a RecordingOwner, a setter that records instead of touching the computer,
// and a count of problem announcements. EngineRow turns an offset from the wall clock into a row,
// Feed hands that row to UpdateFromRow, and ClockOffset reads back how far the clock has moved.
// The gateway tests bypass Feed and call GWCheck directly, after AfterBind and SetCheckGWSlowdown.
rtl::Variant Date(rtl::TDateTime Value) { return rtl::Variant::FromDate(Value); }
rtl::Variant Time(int H, int M, int S, int Ms = 0) { return rtl::Variant::FromDate(rtl::EncodeTime(H, M, S, Ms)); }

struct RecordingOwner : IZynSystemDateTimeOwner {
  void PostSyncTimeFailed(int ErrorCode) override { Posted.push_back(ErrorCode); }
  void SetSysTimeRefreshInterval(table::TVyxTable*, uint32_t Interval) override {
    // Raise stands for an owner that fails in the middle of a row: the exception leaves before the
    // interval is recorded, and UpdateFromRow has to absorb it and drop the half-applied state.
    if (Raise) throw rtl::Exception(QStringLiteral("broken"));
    Intervals.push_back(Interval);
  }
  std::vector<int> Posted;
  std::vector<uint32_t> Intervals;
  bool Raise = false;
};

// A SYSTIME table with every column, a clock on the test's ticks and wall clock.
struct ClockFixture {
  explicit ClockFixture(bool WithMicroseconds = true, bool WithGateway = true, bool WithDates = true) {
    Table = AddTable(Store.get(), "SYSTIME", {{"DATE", table::dtDate}, {"TIME", table::dtTime}});
    auto add = [&](const char* Name, table::TVyxDataType Type) { Table->Columns()->Add(QString::fromLatin1(Name), Type); };
    if (WithMicroseconds) add("MICROSECONDS", table::dtInteger);
    if (WithGateway) {
      add("LASTTRTIME", table::dtTime);
      add("LASTTRMSEC", table::dtInteger);
    }
    if (WithDates) {
      add("RATEDATE", table::dtDate);
      add("TOMORROWDATE", table::dtDate);
      add("TRADESESSIONDATE", table::dtDate);
    }
    // Made after the last column is added, because EngineRow reads from the helper's cHBMSec
    // whether this table has MICROSECONDS; a null there selects the form with milliseconds in
    // TIME.
    SysTime = table::CreateHelper<marketdata::TSysTimeTable>(Store.get());
    // The callbacks capture this and read Ticks, Wall and SetterSucceeds when called, so a test
    // may change them after construction. The fixture must stay where it was built, as a move
    // would leave them pointing at the old object.
    Clock = std::make_unique<TZynSystemDateTime>([this] { return Ticks; }, [this] { return Wall; },
                                                 [this](const TPreciseDateTime& T) {
                                                   SetterCalls.push_back(T);
                                                   // The reason for a refusal travels in errno: the
                                                   // EPERM set here is the code that reaches
                                                   // PostSyncTimeFailed and ends up in Posted.
                                                   if (!SetterSucceeds) errno = EPERM;
                                                   return SetterSucceeds;
                                                 });
    Clock->SetOwner(&Owner);
    Clock->SetGlobals(&Globals);
    Clock->SetOnProblems([this] { ++Problems; });
  }

  // Moves ticks and the wall clock on together.
  void Advance(uint32_t Ms) {
    Ticks += Ms;
    // The cast comes before the multiplication: a 32-bit product would wrap above 4,294,967 ms, a
    // little over 71 minutes.
    Wall = TimevalAddMicro(Wall, int64_t(Ms) * 1000);
  }
  // A row whose engine time is the wall clock plus OffsetMicro: its
  // microseconds in MICROSECONDS, or without that column the time of day
  // half a second earlier (the clock adds the half second back).
  TVyxRecord* EngineRow(int64_t OffsetMicro, std::initializer_list<std::pair<const char*, rtl::Variant>> More = {}) {
    const connection::timeval engine = TimevalAddMicro(Wall, OffsetMicro);
    const bool micro = SysTime->cHBMSec != nullptr;
    // Both forms describe the same instant. With offset 0 and a wall clock at 10:00:00.000 the row
    // carries TIME 10:00:00 and MICROSECONDS 0, or, without that column, TIME 09:59:59.500.
    const TPreciseDateTime t = TimevalToLocal(micro ? engine : TimevalAddMicro(engine, -500000));
    TVyxRecord* row = AddRow(Table, {{"DATE", Date(rtl::EncodeDate(t.Year, t.Month, t.Day))},
                                     {"TIME", Time(t.Hour, t.Minute, t.Second, micro ? 0 : t.Milliseconds)}});
    if (micro) mdtest::SetValue(row, "MICROSECONDS", rtl::Variant(int32_t(engine.tv_usec)));
    for (const auto& [name, value] : More) mdtest::SetValue(row, name, value);
    return row;
  }
  // The defaults describe the principal client's row in the main store, the combination for which
  // the computer's clock may be set; tests override them one at a time.
  void Feed(TVyxRecord* Row, uint32_t IntervalSeconds = 1, bool Principal = true, bool MainStore = true) {
    Clock->UpdateFromRow(SysTime.get(), Row, IntervalSeconds, Principal, MainStore);
  }
  // How far the clock's trading-system time is ahead of the wall clock.
  int64_t ClockOffset() const { return TimevalDiffMicro(Clock->PreciseTimer().Now(), Wall); }

  mdtest::Store Store;
  table::TVyxTable* Table = nullptr;
  std::unique_ptr<marketdata::TSysTimeTable> SysTime;
  foundation::THBDefaultGlobals Globals;
  RecordingOwner Owner;
  uint32_t Ticks = 100000;
  connection::timeval Wall = kStart;
  std::vector<TPreciseDateTime> SetterCalls;
  bool SetterSucceeds = true;
  int Problems = 0;
  // Declared last and so destroyed first, while the owner, the globals and the table it works with
  // are still alive.
  std::unique_ptr<TZynSystemDateTime> Clock;
};

TEST(ZynSystemDateTime, SynchronisesOnTheFirstRowThenAtMostEveryFiftyNineSeconds) {
  ClockFixture f;
  // Zero means not synchronised yet; tests below expect the same value after a failed row and
  // after a session end.
  EXPECT_EQ(f.Clock->SystemDateTime(), 0);
  // Each step: ms since the previous row, the engine's offset in the row, the clock's offset after it.
  struct Step {
    uint32_t AfterMs;
    int64_t RowOffset;
    int64_t ClockOffset;
  };
  // The rows at 30000 ms and 58999 ms come too early and leave the clock alone; 2 ms later, at
  // 59001, the 3 s difference is taken over whole. Counting starts again there: exactly 59000 ms
  // is still too early and 59001 is due.
  const Step steps[] = {{0, 2000000, 2000000},      {30000, 5000000, 2000000}, {28999, 5000000, 2000000},
                        {2, 5000000, 5000000},      {59000, 9000000, 5000000}, {1, 9000000, 9000000}};
  int i = 0;
  for (const Step& s : steps) {
    f.Advance(s.AfterMs);
    f.Feed(f.EngineRow(s.RowOffset, {{"RATEDATE", Date(kToday - i)}}));
    EXPECT_NEAR(f.ClockOffset(), s.ClockOffset, kSlack) << "step " << i;
    // The dates follow every row, synchronised or not.
    EXPECT_EQ(f.Clock->RateDate(), kToday - i) << "step " << i;
    ++i;
  }
  // The steps add up to 118.002 s from a start at 10:00:00 and the last offset adds 9 s, giving
  // 10:02:07.002. The tolerance of 2e-8 days is about 1.7 ms.
  EXPECT_NEAR(f.Clock->SystemDateTime(), rtl::TDateTime(kToday) + rtl::EncodeTime(10, 2, 7, 2), 2e-8);
}

TEST(ZynSystemDateTime, TickCountStartedRecentlyStillSynchronisesTheFirstRow) {
  // These counter values do not exceed the 59 s limit. Were the first row measured against a last
  // synchronisation at tick 0, none of them would make it due, so an unsynchronised clock has to
  // be recognised as such.
  for (uint32_t ticks : {0u, 5u, 59000u}) {
    ClockFixture f;
    f.Ticks = ticks;
    f.Feed(f.EngineRow(2000000));
    EXPECT_NEAR(f.ClockOffset(), 2000000, kSlack) << ticks;
    EXPECT_NE(f.Clock->SystemDateTime(), 0) << ticks;
    // The next row a second later is not due yet.
    f.Advance(1000);
    f.Feed(f.EngineRow(5000000));
    EXPECT_NEAR(f.ClockOffset(), 2000000, kSlack) << ticks;
  }
}

TEST(ZynSystemDateTime, DifferenceBeyondToleranceStepsOrMovesHalfWay) {
  struct Case {
    bool Microseconds;
    int64_t Difference, Moved;
  };
  // Small differences are ignored: 100000 microseconds with MICROSECONDS, 600000 without it.
  // Beyond that the clock moves half way, 300000 giving 150000, until the engine leads by a full
  // second, which is taken whole. A lag is halved even at 2 s: -2000000 moves the clock back by
  // 1000000.
  const Case cases[] = {
      {true, 50000, 0},          {true, 100000, 0},         {true, 300000, 150000},  {true, -300000, -150000},
      {true, 999999, 499999},    {true, 1000000, 1000000},  {true, 2000000, 2000000}, {true, -2000000, -1000000},
      {false, 500000, 0},        {false, -600000, 0},       {false, 700000, 350000},  {false, 3000000, 3000000},
  };
  for (const Case& c : cases) {
    ClockFixture f(c.Microseconds);
    f.Feed(f.EngineRow(0));
    ASSERT_NEAR(f.ClockOffset(), 0, kSlack);
    // Makes the second row due; without it the row would be passed over whatever the difference.
    f.Advance(TZynSystemDateTime::kSyncInterval);
    // The row's engine time lies Difference ahead of what the clock shows.
    f.Feed(f.EngineRow(c.Difference));
    EXPECT_NEAR(f.ClockOffset(), c.Moved, kSlack) << c.Microseconds << " " << c.Difference;
  }
}

TEST(ZynSystemDateTime, DatesDefaultFromTheTradingSystemDay) {
  const rtl::TDateTime rate = kToday - 3, tomorrow = kToday + 3, session = kToday - 1;
  struct Case {
    const char* Name;
    bool Columns;
    rtl::Variant Rate, Tomorrow, Session;
    rtl::TDateTime ExpectRate, ExpectTomorrow, ExpectSession;
  };
  // A null and an absent column come to the same: the rate date stays 0, while tomorrow and the
  // trade session are derived from the row's own DATE.
  const Case cases[] = {
      {"given", true, Date(rate), Date(tomorrow), Date(session), rate, tomorrow, session},
      {"null", true, rtl::Variant::Null(), rtl::Variant::Null(), rtl::Variant::Null(), 0, kToday + 1, kToday},
      {"missing", false, {}, {}, {}, 0, kToday + 1, kToday},
  };
  for (const Case& c : cases) {
    ClockFixture f(true, true, c.Columns);
    TVyxRecord* row = c.Columns ? f.EngineRow(0, {{"RATEDATE", c.Rate}, {"TOMORROWDATE", c.Tomorrow},
                                                  {"TRADESESSIONDATE", c.Session}})
                                : f.EngineRow(0);
    f.Feed(row);
    EXPECT_EQ(f.Clock->RateDate(), c.ExpectRate) << c.Name;
    EXPECT_EQ(f.Clock->TomorrowDate(), c.ExpectTomorrow) << c.Name;
    EXPECT_EQ(f.Clock->TradeSessionDate(), c.ExpectSession) << c.Name;
  }
}

TEST(ZynSystemDateTime, SysTimeIsRefreshedEverySecondUntilTheDayRollsOver) {
  struct Case {
    const char* Name;
    bool Principal;
    rtl::Variant Rate;
    std::vector<uint32_t> Expect;
  };
  // A rate date before the trading-system day asks for 1000 ms, one equal to it for 5000 ms.
  // Without a rate date, or for a client that is not the principal, the owner is not asked at all.
  const Case cases[] = {
      {"rate date behind", true, Date(kToday - 1), {1000}},
      {"rolled over", true, Date(kToday), {5000}},
      {"no rate date", true, rtl::Variant::Null(), {}},
      {"other client", false, Date(kToday - 1), {}},
  };
  for (const Case& c : cases) {
    ClockFixture f;
    f.Feed(f.EngineRow(0, {{"RATEDATE", c.Rate}}), 1, c.Principal);
    EXPECT_EQ(f.Owner.Intervals, c.Expect) << c.Name;
  }
}

TEST(ZynSystemDateTime, FailingRowLeavesTheClockToSynchroniseAfresh) {
  ClockFixture f;
  f.Owner.Raise = true;
  // RATEDATE is what makes the clock call the owner, so the throw happens inside UpdateFromRow. A
  // clock that kept its state would show a date here and would pass over the row fed 1000 ms
  // later.
  EXPECT_NO_THROW(f.Feed(f.EngineRow(0, {{"RATEDATE", Date(kToday)}})));
  EXPECT_EQ(f.Clock->SystemDateTime(), 0);
  EXPECT_EQ(f.Clock->RateDate(), 0);
  EXPECT_EQ(f.Clock->TradeSessionDate(), 0);
  // The next row, a second later, synchronises at once.
  f.Owner.Raise = false;
  f.Advance(1000);
  f.Feed(f.EngineRow(3000000, {{"RATEDATE", Date(kToday)}}));
  EXPECT_NEAR(f.ClockOffset(), 3000000, kSlack);
  EXPECT_EQ(f.Clock->RateDate(), kToday);
}

TEST(ZynSystemDateTime, SessionEndForgetsTheSynchronisationAndTheDates) {
  ClockFixture f;
  f.Feed(f.EngineRow(0, {{"RATEDATE", Date(kToday)}}));
  // Binding a table that has LASTTRTIME makes the watch possible, so the false further down comes
  // from the reset and not from a start value.
  f.Clock->AfterBind(f.SysTime.get());
  ASSERT_TRUE(f.Clock->CanGWSlowdown());
  f.Clock->ResetOnSessionEnd();
  EXPECT_EQ(f.Clock->SystemDateTime(), 0);
  EXPECT_EQ(f.Clock->RateDate(), 0);
  EXPECT_EQ(f.Clock->TomorrowDate(), 0);
  EXPECT_FALSE(f.Clock->CanGWSlowdown());
}

// Engine and gateway times of one row.
struct Times {
  // Seconds since midnight: 36000 is 10:00:00, and a 2 that follows 86395 lies on the next day.
  int EngineSec, GatewaySec;
};

TEST(ZynSystemDateTime, GatewaySlowdownAgainstTheRefreshIntervalOrFifteenSeconds) {
  const int h23 = 23 * 3600 + 59 * 60;  // 23:59:00
  struct Case {
    const char* Name;
    uint32_t Interval;
    std::vector<Times> Rows;
    bool Expect;
    uint32_t ExpectValue;
  };
  // The limit is the larger of the interval and 15 s, and it has to be exceeded. The lag is engine
  // minus gateway time, 36005 - 35989 = 16. An engine step as long as the limit, 15 s at interval
  // 5, leaves the row unmeasured, while 29 s at interval 30 is measured: 36029 - 35901 = 128. Past
  // midnight a day is added: 86402 - 86385 = 17.
  const Case cases[] = {
      {"lag 16 s, interval 5", 5, {{36000, 35980}, {36005, 35989}}, true, 16},
      {"lag 15 s, interval 5", 5, {{36000, 35980}, {36005, 35990}}, false, 15},
      {"lag 20 s, interval 30", 30, {{36000, 35970}, {36005, 35985}}, false, 20},
      {"lag 31 s, interval 30", 30, {{36000, 35960}, {36005, 35974}}, true, 31},
      {"engine moved 15 s, interval 5", 5, {{36000, 35990}, {36015, 35991}}, false, 0},
      {"engine moved 29 s, interval 30", 30, {{36000, 35900}, {36029, 35901}}, true, 128},
      {"first gateway time only remembered", 5, {{36000, 35000}}, false, 0},
      {"midnight, engine first", 5, {{h23 + 55, h23 + 40}, {2, h23 + 45}}, true, 17},
      {"midnight, gateway a row later", 5, {{h23 + 55, h23 + 50}, {2, h23 + 52}, {7, 1}}, false, 6},
  };
  for (const Case& c : cases) {
    ClockFixture f;
    f.Clock->AfterBind(f.SysTime.get());
    // Comes after the binding, which is where the clock learns whether the table has a gateway
    // time to watch.
    f.Clock->SetCheckGWSlowdown(true);
    for (const Times& t : c.Rows) {
      f.Advance(1000);
      f.Clock->GWCheck(f.SysTime.get(),
                       AddRow(f.Table, {{"TIME", Time(t.EngineSec / 3600, t.EngineSec / 60 % 60, t.EngineSec % 60)},
                                        {"LASTTRTIME", Time(t.GatewaySec / 3600, t.GatewaySec / 60 % 60, t.GatewaySec % 60)}}),
                       c.Interval);
    }
    EXPECT_EQ(f.Clock->GWSlowdown(), c.Expect) << c.Name;
    EXPECT_EQ(f.Clock->GWSlowdownValue(), c.ExpectValue) << c.Name;
    // Raising the flag is announced once; a lag within the limit announces nothing.
    EXPECT_EQ(f.Problems, c.Expect ? 1 : 0) << c.Name;
  }
}

TEST(ZynSystemDateTime, UnchangedGatewayTimeNeverChangesTheFlag) {
  ClockFixture f;
  f.Clock->AfterBind(f.SysTime.get());
  f.Clock->SetCheckGWSlowdown(true);
  auto feed = [&](int Engine, int Gateway) {
    f.Clock->GWCheck(f.SysTime.get(), AddRow(f.Table, {{"TIME", Time(10, 0, Engine)}, {"LASTTRTIME", Time(9, 59, Gateway)}}), 1);
  };
  feed(0, 0);
  feed(5, 30);  // lag 35 s
  ASSERT_TRUE(f.Clock->GWSlowdown());
  // The gateway stands still while the engine catches up: the flag stays.
  feed(6, 30);
  feed(7, 30);
  EXPECT_TRUE(f.Clock->GWSlowdown());
  // Measured at 10:00:05 against 09:59:30. The rows at 6 and 7 s would give 36 and 37, but a
  // gateway time that did not change is not measured again.
  EXPECT_EQ(f.Clock->GWSlowdownValue(), 35u);
  EXPECT_EQ(f.Problems, 1);
  // Switching the watch off clears the flag, announced; a disconnect after that changes nothing.
  f.Clock->SetCheckGWSlowdown(false);
  EXPECT_FALSE(f.Clock->GWSlowdown());
  f.Clock->OnStateChange(marketdata::mcsDisconnected);
  // One announcement for raising the flag and one for clearing it; the disconnect finds it already
  // down.
  EXPECT_EQ(f.Problems, 2);
}

TEST(ZynSystemDateTime, WatchNeedsTheGatewayTimeColumn) {
  ClockFixture without(true, false);
  without.Clock->AfterBind(without.SysTime.get());
  without.Clock->SetCheckGWSlowdown(true);
  EXPECT_FALSE(without.Clock->CheckGWSlowdown());

  ClockFixture with;
  with.Clock->AfterBind(with.SysTime.get());
  with.Clock->SetCheckGWSlowdown(true);
  EXPECT_TRUE(with.Clock->CheckGWSlowdown());
  // A connect clears the flags quietly until the interface is bound again.
  with.Clock->SetGWSlowdown(true);
  // Starts the count afresh, since raising the flag by hand is announced too.
  with.Problems = 0;
  with.Clock->ResetOnConnect();
  EXPECT_FALSE(with.Clock->GWSlowdown());
  EXPECT_FALSE(with.Clock->CanGWSlowdown());
  EXPECT_EQ(with.Problems, 0);
  // The disconnected state clears the flag with an announcement.
  with.Clock->SetGWSlowdown(true);
  with.Clock->OnStateChange(marketdata::mcsDisconnected);
  EXPECT_FALSE(with.Clock->GWSlowdown());
  // One for raising the flag again and one for the disconnect; ResetOnConnect added none.
  EXPECT_EQ(with.Problems, 2);
}

TEST(ZynSystemDateTime, ComputerClockIsSetOnlyForThePrincipalMainStoreWithTheOptionOn) {
  struct Case {
    const char* Name;
    bool Option, Principal, MainStore;
    int64_t OffsetMicro;
    bool ExpectSet;
  };
  // The LL keeps the product in 64 bits: 3.6 billion does not fit a 32-bit int.
  const int64_t hour = 3600LL * 1000000;
  // The last two rows mark the range: a difference of 14:59:58.999999 still sets the clock, one of
  // 15 hours leaves it alone.
  const Case cases[] = {
      {"on", true, true, true, 2000000, true},
      {"option off", false, true, true, 2000000, false},
      {"other client", true, false, true, 2000000, false},
      {"other store", true, true, false, 2000000, false},
      {"just under 15 hours", true, true, true, 15 * hour - 1000001, true},
      {"15 hours behind", true, true, true, -15 * hour, false},
  };
  for (const Case& c : cases) {
    ClockFixture f;
    f.Globals.SyncHBTime = c.Option;
    f.Feed(f.EngineRow(c.OffsetMicro), 1, c.Principal, c.MainStore);
    // Stops the test before SetterCalls[0] could be read from an empty vector.
    ASSERT_EQ(f.SetterCalls.size(), c.ExpectSet ? 1u : 0u) << c.Name;
    if (c.ExpectSet) {
      const TPreciseDateTime expect = TimevalToLocal(TimevalAddMicro(f.Wall, c.OffsetMicro));
      EXPECT_EQ(f.SetterCalls[0].Hour, expect.Hour) << c.Name;
      EXPECT_EQ(f.SetterCalls[0].Minute, expect.Minute) << c.Name;
      EXPECT_EQ(f.SetterCalls[0].Second, expect.Second) << c.Name;
    }
    // Leaving the computer's clock alone is not a failure, so nothing is posted for it.
    EXPECT_TRUE(f.Owner.Posted.empty()) << c.Name;
  }
}

TEST(ZynSystemDateTime, RefusedClockChangeTurnsTheOptionOffAndIsReportedOnce) {
  ClockFixture f;
  f.Globals.SyncHBTime = true;
  f.SetterSucceeds = false;
  f.Feed(f.EngineRow(2000000));
  f.Advance(TZynSystemDateTime::kSyncInterval);
  f.Feed(f.EngineRow(4000000));
  // The refusal clears SyncHBTime in the globals, so the second row, though due, no longer reaches
  // the setter.
  EXPECT_EQ(f.SetterCalls.size(), 1u);
  EXPECT_EQ(f.Owner.Posted, std::vector<int>{EPERM});
  EXPECT_FALSE(f.Globals.SyncHBTime);
  // The trading-system clock itself still follows the rows.
  EXPECT_NEAR(f.ClockOffset(), 4000000, kSlack);
}

}  // namespace
