/*
 * Checks how growth control caps the rows of a table: a table kind brings a step, a first cap and
 * a memory threshold, and orders may also get a hard limit from the command line or from physical
 * memory. The fixture binds tables to the messages of a small description, then asks for rows
 * through AllocateRow, which can raise the cap, purge ended orders or hand back no row. Memory
 * figures, command line, facade and log folder are process-wide, so helper objects set them for a
 * scope. Whatever is read while the description loads must be in place before the fixture is
 * built.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>

#include "foundation/telemetry/sys_info.h"
#include "marketdata/description/message.h"
#include "marketdata/description/table_kinds.h"
#include "marketdata/fake_facade.h"
#include "marketdata/reference_tables.h"
#include "rtl/command_line.h"
#include "rtl/date_time.h"
#include "rtl/exceptions.h"
#include "rtl/format_settings.h"
#include "support/description_builder.h"
#include "table/column.h"
#include "table/error.h"
#include "table/record.h"
#include "table/table_column_list.h"

using namespace marketdata;
using namespace mdtest;
using table::TVyxRecord;

namespace {

// Memory figures the test chooses, for as long as it lives.
struct Memory {
  // In bytes. At 0 the orders get no limit from memory.
  int64_t Physical = 0;
  // Compared with a table's MaxMemLoad. The initial 0 lies below the thresholds of 90 and 92, so
  // tables can grow until a test raises it.
  int64_t Load = 0;
  Memory() {
    // The source captures this, so the object must stay at one address for as long as the source
    // is set.
    foundation::SetSysInfoSource([this](int Kind) {
      return Kind == foundation::kSysInfoPhysicalMemory ? Physical : Kind == foundation::kSysInfoMemoryLoad ? Load : 0;
    });
  }
  // Clears the source, since its lambda would otherwise point at a dead object in the next test.
  ~Memory() { foundation::SetSysInfoSource({}); }
};

// The LL suffix makes the product 64-bit, which 4096 * kGiB below needs.
constexpr int64_t kGiB = 1024LL * 1024 * 1024;

TEST(TableGrowth, LimitsByKind) {
  // A bare program name keeps switches such as -maxorders out of the expected figures.
  rtl::ScopedCommandLine line({QStringLiteral("prog")});
  struct Case {
    TZarelTableType Kind;
    int32_t Increment, MemLoad;
  };
  const Case cases[] = {{mttOrderbook, 10000, 92}, {mttSecs, 10000, 92},   {mttReports, 10000, 92},
                        {mttPositions, 5000, 92},  {mttFirms, 5000, 92},   {mttOrders, 50000, 90},
                        {mttTrades, 25000, 90},    {mttAllTrades, 25000, 90}, {mttNone, 1000, 92},
                        {mttBoards, 1000, 92}};
  for (const Case& c : cases) {
    const TTableGrowth g = GrowthOfKind(c.Kind);
    EXPECT_EQ(g.MaxRecordsIncrement, c.Increment) << int(c.Kind);
    EXPECT_EQ(g.MaxMemLoad, c.MemLoad) << int(c.Kind);
    // The first cap equals one step, so a trades table starts at 25000 rows and would next go to
    // 50000.
    EXPECT_EQ(g.MaxRecords, c.Increment) << int(c.Kind);
    // 0 stands for no hard limit, not for a table that may hold no rows.
    EXPECT_EQ(g.MaxRecordsLimit, 0) << int(c.Kind);
    EXPECT_FALSE(g.LogReusedRecords);
  }
  // Goes from a table name to its kind first, so it covers the name mapping as well as the step.
  EXPECT_EQ(GrowthOfKind(TableTypeOfName(QStringLiteral("quotebook"))).MaxRecordsIncrement, 10000);
}

// A valid switch wins over memory: with 8 GiB and -maxorders 100000 the limit is 100000. Without
// the switch it is 2000000 orders for each GiB, with a started GiB counted as a whole one.
TEST(TableGrowth, OrdersLimitFromTheSwitchOrTheMemory) {
  Memory memory;
  struct Case {
    QStringList Args;
    int64_t Physical;
    int32_t Limit;
  };
  const QString p = QStringLiteral("prog");
  // Traced from memory: 3.5 GiB counts as 4 and gives 8000000, while 4096 GiB would give
  // 8192000000 and is held at the largest int32_t. The switch is matched without regard to case
  // and takes a dash or a slash.
  const Case cases[] = {
      {{p}, 0, 0},
      {{p, "-maxorders", "100000", "x"}, 8 * kGiB, 100000},
      {{p, "/MaxOrders", "7"}, 0, 7},
      {{p, "x", "-maxorders"}, 0, 0},           // the last argument has no value
      {{p, "-maxorders", "many", "x"}, 0, 0},   // not a number
      {{p}, 2 * kGiB, 4000000},
      {{p}, 2 * kGiB + 1023, 4000000},          // below a KiB is cut off
      {{p}, 2 * kGiB + 1024, 6000000},          // any more is a GiB more
      {{p}, kGiB * 7 / 2, 8000000},
      {{p}, 4096 * kGiB, 2147483647},           // the limit keeps to 32 bits
  };
  for (const Case& c : cases) {
    // GrowthOfKind reads the command line and the memory at the call, so both are set afresh for
    // each case before it.
    rtl::ScopedCommandLine line(c.Args);
    memory.Physical = c.Physical;
    EXPECT_EQ(GrowthOfKind(mttOrders).MaxRecordsLimit, c.Limit) << c.Args.join(' ').toStdString() << " " << c.Physical;
  }
}

// Unlike -maxorders, this switch is refused with a slash. Its case does not matter, and it takes
// no value, so it also works as the last argument.
TEST(TableGrowth, LogReusedTakesADashOnly) {
  const QString p = QStringLiteral("prog");
  const std::pair<QStringList, bool> cases[] = {
      {{p, "-logreused"}, true}, {{p, "-LOGREUSED", "x"}, true}, {{p, "/logreused"}, false}, {{p, "logreused"}, false}};
  for (const auto& [args, expect] : cases) {
    rtl::ScopedCommandLine line(args);
    EXPECT_EQ(GrowthOfKind(mttOrders).LogReusedRecords, expect) << args.join(' ').toStdString();
  }
}

TEST(TableGrowth, PurgeableOrders) {
  Store s;
  // HIDDEN is optional for purging: the ORDERS table of the Growth fixture has no such column and
  // its rows are purged all the same.
  table::TVyxTable* t = AddTable(s.get(), "ORDERS",
                                 {{"STATUS", table::dtChar, 1}, {"BALANCE", table::dtInteger},
                                  {"QUANTITY", table::dtInteger}, {"HIDDEN", table::dtInteger}});
  TPurgedOrders purged(t);
  const rtl::Variant null = rtl::Variant::Null();
  struct Case {
    const char* Status;
    rtl::Variant Balance, Quantity, Hidden;
    bool Expect;
  };
  // A row goes when its status is one of C, D, F, R, S or W and nothing of it was executed, which
  // means Balance plus Hidden equals Quantity: 6 + 4 = 10 passes, 6 + null against 10 does not. A
  // null Hidden adds nothing. R passes with all three figures null, but D with only Quantity null
  // is kept. Status letters are case-sensitive.
  const Case cases[] = {
      {"C", 10, 10, null, true}, {"D", 10, 10, null, true}, {"F", 10, 10, null, true}, {"R", 10, 10, null, true},
      {"S", 10, 10, null, true}, {"W", 6, 10, 4, true},     {"R", null, null, null, true},
      {"A", 10, 10, null, false}, {"O", 10, 10, null, false}, {"C", 5, 10, null, false},  // partly executed
      {"W", 6, 10, null, false}, {"D", 10, null, null, false}, {"c", 10, 10, null, false},
  };
  for (const Case& c : cases) {
    TVyxRecord* row = AddRow(t, {{"STATUS", c.Status}, {"BALANCE", c.Balance}, {"QUANTITY", c.Quantity}, {"HIDDEN", c.Hidden}});
    EXPECT_EQ(purged.IsPurgeable(row), c.Expect)
        << c.Status << " " << c.Balance.ToString().toStdString() << "/" << c.Quantity.ToString().toStdString();
  }
  Store bare;
  table::TVyxTable* noStatus = AddTable(bare.get(), "ORDERS", {{"BALANCE", table::dtInteger}, {"QUANTITY", table::dtInteger}});
  // Braces are needed here: with parentheses the statement would declare a variable called
  // noStatus and would not use the table. A table without STATUS is refused at construction,
  // before any row is looked at.
  EXPECT_THROW(TPurgedOrders{noStatus}, table::EVyxError);
}

// The names ORDERS and TRADES matter, as they lead to the steps of 50000 and 25000 that later
// tests expect. One field each is enough, because the rows live in separately built tables with
// columns of their own.
sim::InterfaceDef GrowthMarket() {
  using sim::FieldType;
  sim::InterfaceDef d;
  d.Name = "MKT";
  d.Tables.push_back(mdtest::Table("ORDERS", {Field("ORDERNO", FieldType::Integer, 10, 1)}));
  d.Tables.push_back(mdtest::Table("TRADES", {Field("TRADENO", FieldType::Integer, 10, 1)}));
  return d;
}

// Orders and trades of a description, with memory figures, the busy cursor
// and the log folder under the test's control.
struct Growth {
  // Members are built in this order, and it matters: memory comes before iface because limits are
  // read while the description loads, iface before the messages found in it, and orders before the
  // control that takes it.
  Memory memory;
  FakeFacade facade;
  QTemporaryDir dir;
  Store s;
  std::unique_ptr<TZarelIface> iface = Load(GrowthMarket(), 3);
  TZarelMessage* orders = iface->Tables()->FindMessage(QStringLiteral("ORDERS"));
  TZarelMessage* trades = iface->Tables()->FindMessage(QStringLiteral("TRADES"));
  table::TVyxTable* orderRows = AddTable(s.get(), "ORDERS",
                                         {{"ORDERNO", table::dtInteger}, {"STATUS", table::dtChar, 1},
                                          {"BALANCE", table::dtInteger}, {"QUANTITY", table::dtInteger},
                                          {"UPDATETIME", table::dtTime}, {"WITHDRAWTIME", table::dtTime}});
  table::TVyxTable* tradeRows = AddTable(s.get(), "TRADES", {{"TRADENO", table::dtInteger}});
  // A control of the fixture's own, separate from the one iface holds. Limits set on one do not
  // show in the other.
  TTableGrowthControl control{orders};
  // One entry for each event, such as "ORDERS low" or "ORDERS overflow", in the order raised.
  std::vector<std::string> overflows;

  Growth() {
    SetIvraFacade(&facade);
    SetPurgedOrdersFolder(dir.path() + QStringLiteral("/user/"));
    orders->SetVyxTable(orderRows);
    trades->SetVyxTable(tradeRows);
    // The flag is read inside the event, so the text records the state at that moment and not the
    // one at the end of the test.
    control.OnTableOverflow = [this](TZarelMessage* M) {
      overflows.push_back(M->Name().toStdString() + (M->Flags().Contains(mmfOverflow) ? " overflow" : " low"));
    };
  }
  ~Growth() {
    // The facade and the folder are members of this object, so the global settings must let go of
    // them before they are destroyed.
    SetIvraFacade(nullptr);
    SetPurgedOrdersFolder(QString());
  }
  // DetectLimits runs first because it fills in the figures of the table kind, which would
  // overwrite the chosen ones. MaxMemLoad is left as detected, so trades keep their threshold of
  // 90.
  void Limit(TZarelMessage* M, int32_t Step, int32_t Max, int32_t Hard) {
    control.DetectLimits(M);
    TTableGrowth& g = control.Growth(M);
    g.MaxRecordsIncrement = Step;
    g.MaxRecords = Max;
    g.MaxRecordsLimit = Hard;
  }
  // An order withdrawn or ended at the given minute; ended and unfilled when
  // Status is "C", partly filled when Balance is below 10. False when refused.
  bool Order(int No, const char* Status, int Minute, int Balance = 10) {
    // The cap is enforced here, before the row has any data or belongs to the table. A null row
    // means that the table is full and could not make room.
    table::VyxPtr<TVyxRecord> row = control.AllocateRow(orders);
    if (!row) return false;
    row->SetDataN(QStringLiteral("ORDERNO"), No);
    row->SetDataN(QStringLiteral("STATUS"), Status);
    row->SetDataN(QStringLiteral("BALANCE"), Balance);
    row->SetDataN(QStringLiteral("QUANTITY"), 10);
    // Minute 5 becomes 10:05. UPDATETIME stays unset, so the age of an order rests on WITHDRAWTIME
    // alone.
    const rtl::Variant at = rtl::Variant::FromDate(rtl::EncodeTime(10, Minute, 0, 0));
    row->SetDataN(QStringLiteral("WITHDRAWTIME"), at);
    // The row counts towards the table from here on. release gives up the holder's claim, so
    // leaving the function does not drop the row.
    orderRows->Records()->Add(row.release());
    return true;
  }
  bool Trade(int No) {
    table::VyxPtr<TVyxRecord> row = control.AllocateRow(trades);
    if (!row) return false;
    row->SetDataN(QStringLiteral("TRADENO"), No);
    tradeRows->Records()->Add(row.release());
    return true;
  }
  // Lists the numbers in table order, so a test sees both which orders were purged and that the
  // others kept their places.
  std::vector<int> OrderNumbers() const {
    std::vector<int> out;
    for (int i = 0; i < orderRows->Records()->Count(); ++i)
      out.push_back(orderRows->Records()->GetRecord(i)->GetDataN(QStringLiteral("ORDERNO")).ToInteger());
    return out;
  }
};

// Rows 1 to 5 fill the first cap, row 6 raises it from 5 to 10, and row 11 meets the hard limit,
// from where each new order has to push out an old one.
TEST(TableGrowth, OrdersGrowToTheLimitThenPurgeTheOldestEndedOrders) {
  Growth f;
  // Scaled down from steps of 50000 up to "maxorders" 100000.
  f.Limit(f.orders, 5, 5, 10);
  // Orders 1 to 10: 2, 4 and 6 ended unfilled (6 the oldest), 8 ended after
  // a partial fill.
  const int minutes[] = {0, 9, 1, 5, 2, 1, 3, 8, 4, 6};
  // Order 1 has the earliest time, 10:00, but is still open, so age alone must not select it.
  // Order 8 has a balance of 4 out of 10 and has to survive every purge.
  for (int no = 1; no <= 10; ++no) {
    const bool ended = no == 2 || no == 4 || no == 6 || no == 8;
    ASSERT_TRUE(f.Order(no, ended ? "C" : "O", minutes[no - 1], no == 8 ? 4 : 10)) << no;
  }
  EXPECT_EQ(f.control.Growth(f.orders).MaxRecords, 10);
  // Raising the cap is no event; a handler hears only of a table that can no longer grow.
  EXPECT_TRUE(f.overflows.empty());

  ASSERT_TRUE(f.Order(11, "O", 30));  // purges 6 (10:01)
  // The table's own MaxRecords is set once growth stops. While a table can still grow it stays 0,
  // as the trades test below shows.
  EXPECT_EQ(f.orderRows->MaxRecords(), 10);
  EXPECT_EQ(f.overflows, std::vector<std::string>{"ORDERS low"});
  ASSERT_TRUE(f.Order(12, "O", 31));  // purges 4 (10:05)
  ASSERT_TRUE(f.Order(13, "O", 32));  // purges 2 (10:09)
  EXPECT_EQ(f.OrderNumbers(), (std::vector<int>{1, 3, 5, 7, 8, 9, 10, 11, 12, 13}));
  EXPECT_EQ(f.overflows.size(), 1u);  // the flags did not change again

  // What is left is open, or partly filled like order 8, so no row can be freed and the event now
  // reports overflow.
  EXPECT_FALSE(f.Order(14, "O", 33));  // nothing left to purge
  EXPECT_TRUE(f.orders->Flags().Contains(mmfOverflow));
  EXPECT_EQ(f.overflows, (std::vector<std::string>{"ORDERS low", "ORDERS overflow"}));
  // Status C does not help: it is written after AllocateRow, which has already refused. The
  // repeated refusal raises no second event.
  EXPECT_FALSE(f.Order(15, "C", 34));
  EXPECT_EQ(f.overflows.size(), 2u);
  EXPECT_EQ(f.orderRows->Records()->Count(), 10);
}

// Uses the real figures: the cap goes from 50000 to 100000 in one step and then stops at the
// switch's value. Orders 1 and 2 are the only ones that may be purged, so 100001 and 100002 find
// room and 100003 does not.
TEST(TableGrowth, MaxOrdersSwitchStopsGrowthAtItsValue) {
  rtl::ScopedCommandLine line({QStringLiteral("prog"), QStringLiteral("-maxorders"), QStringLiteral("100000"),
                               QStringLiteral("-nss")});
  Growth f;
  f.control.DetectLimits(f.orders);
  std::vector<int32_t> limits;
  for (int no = 1; no <= 100000; ++no) {
    ASSERT_TRUE(f.Order(no, no <= 2 ? "C" : "O", 0)) << no;
    const int32_t limit = f.control.Growth(f.orders).MaxRecords;
    // Keeps a cap only when it differs from the last one, which leaves the sequence of steps out
    // of 100000 readings.
    if (limits.empty() || limits.back() != limit) limits.push_back(limit);
  }
  EXPECT_EQ(limits, (std::vector<int32_t>{50000, 100000}));
  EXPECT_TRUE(f.overflows.empty());
  ASSERT_TRUE(f.Order(100001, "O", 1));
  ASSERT_TRUE(f.Order(100002, "O", 1));
  EXPECT_FALSE(f.Order(100003, "O", 1));
  EXPECT_EQ(f.orderRows->Records()->Count(), 100000);
  EXPECT_EQ(f.overflows, (std::vector<std::string>{"ORDERS low", "ORDERS overflow"}));
}

TEST(TableGrowth, TablesGrowFreelyWhileMemoryAllows) {
  Growth f;
  // With step 3 and no hard limit the cap runs 3, 6, 9, 12, so ten trades end under a cap of 12.
  f.Limit(f.trades, 3, 3, 0);
  for (int no = 1; no <= 10; ++no) ASSERT_TRUE(f.Trade(no));
  EXPECT_EQ(f.control.Growth(f.trades).MaxRecords, 12);
  EXPECT_EQ(f.tradeRows->MaxRecords(), 0);
  EXPECT_TRUE(f.overflows.empty());
}

// Trades cannot be purged themselves. When memory keeps them from growing, the orders table must
// give up a full step of rows, and its cap falls by the same step.
TEST(TableGrowth, AFullTableAsksTheOrdersTableToShrink) {
  struct Case {
    int Purgeable;
    bool TradeTaken;
    int32_t OrdersLimit;
    std::vector<std::string> Events;
  };
  // Both cases start with 8 orders under a cap of 8 and a step of 4. Four purgeable orders bring
  // the cap to 4 and the trade is taken. With two, both are purged and 6 rows stay, but the step
  // is incomplete, so the cap remains 8 and the trade is refused.
  const Case cases[] = {
      {4, true, 4, {"ORDERS low"}},
      {2, false, 8, {"ORDERS low", "TRADES overflow"}},
  };
  for (const Case& c : cases) {
    Growth f;
    f.Limit(f.orders, 4, 8, 0);
    f.Limit(f.trades, 3, 3, 0);
    for (int no = 1; no <= 8; ++no) ASSERT_TRUE(f.Order(no, no <= c.Purgeable ? "C" : "O", no));
    for (int no = 1; no <= 3; ++no) ASSERT_TRUE(f.Trade(no));
    // Reaching the threshold is enough to stop growth; the load need not exceed it. It is raised
    // only now, so that the rows above are added without pressure.
    f.memory.Load = 90;  // at the trades' threshold
    EXPECT_EQ(f.Trade(4), c.TradeTaken) << c.Purgeable;
    EXPECT_EQ(f.control.Growth(f.orders).MaxRecords, c.OrdersLimit) << c.Purgeable;
    EXPECT_EQ(f.orderRows->MaxRecords(), c.OrdersLimit) << c.Purgeable;
    EXPECT_EQ(f.orderRows->Records()->Count(), 8 - std::min(4, c.Purgeable)) << c.Purgeable;
    EXPECT_EQ(f.tradeRows->MaxRecords(), c.TradeTaken ? 0 : 3) << c.Purgeable;
    EXPECT_EQ(f.overflows, c.Events) << c.Purgeable;
    // The batch purge showed the busy cursor and took it away again.
    ASSERT_FALSE(f.facade.BusyCalls.empty());
    // The last call must be false, or the busy cursor would stay on after the purge.
    EXPECT_FALSE(f.facade.BusyCalls.back());
  }
}

TEST(TableGrowth, PurgedOrdersAreLoggedWithOneHeaderPerRun) {
  // Stands before the fixture, because the switch is read together with the growth limits.
  rtl::ScopedCommandLine line({QStringLiteral("prog"), QStringLiteral("-logreused")});
  rtl::TFormatSettings settings = rtl::FormatSettings();
  // The log separates its columns with this setting, so it is fixed here to keep the expected
  // lines the same under any locale.
  settings.ListSeparator = u';';
  rtl::ScopedFormatSettings locale(settings);
  Growth f;
  // A log of an earlier run is replaced.
  QDir().mkpath(f.dir.path() + QStringLiteral("/user"));
  QFile old(f.dir.path() + QStringLiteral("/user/PurgedOrders.csv"));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old run\n");
  // Closed before the purge, so that the old text is on disk and the log can be opened anew.
  old.close();
  // The header uses a column's display label; the columns without one appear under their names, as
  // in "Order;STATUS".
  f.orderRows->Columns()->Find(QStringLiteral("ORDERNO"))->SetDisplayLabel(QStringLiteral("Order"));
  for (int no = 1; no <= 4; ++no) ASSERT_TRUE(f.Order(no, "C", no));
  // Returns the number of rows really purged. The second call continues the same log, which is how
  // a repeated header would show.
  EXPECT_EQ(f.control.PurgeOrders(f.orders, 2), 2);
  EXPECT_EQ(f.control.PurgeOrders(f.orders, 1), 1);
  EXPECT_EQ(f.control.PurgeOrders(f.trades, 1), 0);  // not the orders table
  EXPECT_EQ(f.OrderNumbers(), std::vector<int>{4});

  QFile log(f.control.PurgedOrders()->PurgedOrdersFileName());
  EXPECT_EQ(QFileInfo(log).fileName(), QStringLiteral("PurgedOrders.csv"));
  // The log holds order data, so neither the group nor others may read or write it.
  EXPECT_EQ(log.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
            QFile::Permissions());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  // Carriage returns are dropped so that both styles of line ending split into the same lines.
  const QList<QByteArray> lines = log.readAll().replace("\r", "").split('\n');
  ASSERT_GE(lines.size(), 4);
  EXPECT_TRUE(lines[0].startsWith("Order;STATUS;BALANCE;QUANTITY")) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].startsWith("1;C;10;10")) << lines[1].toStdString();
  EXPECT_TRUE(lines[2].startsWith("2;C;10;10")) << lines[2].toStdString();
  EXPECT_TRUE(lines[3].startsWith("3;C;10;10")) << lines[3].toStdString();
  // Two purges wrote to the file, yet the header occurs once.
  EXPECT_EQ(lines.count(lines[0]), 1);
}

TEST(TableGrowth, AnOrderThatCannotBeLoggedIsKept) {
  rtl::ScopedCommandLine line({QStringLiteral("prog"), QStringLiteral("-logreused")});
  Growth f;
  // The user's folder cannot be made: a file stands in its way.
  QFile blocker(f.dir.path() + QStringLiteral("/user"));
  // Opening for writing creates the file, and a folder of the same name can then not be made.
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  for (int no = 1; no <= 3; ++no) ASSERT_TRUE(f.Order(no, "C", no));
  // A row is removed only if it was logged. With the log out of reach the result is 0 and all
  // three orders stay, although each could be purged.
  EXPECT_EQ(f.control.PurgeOrders(f.orders, 2), 0);
  EXPECT_EQ(f.orderRows->Records()->Count(), 3);
  // Asking for no rows at all is a caller's error and raises an assertion instead of returning 0.
  EXPECT_THROW(f.control.PurgeOrders(f.orders, 0), rtl::EAssertionFailed);
}

}  // namespace

// The description's own growth control: limits set while the description is
// read, rows reached through the messages, a refused table shrinking the
// orders table the description found.
TEST(TableGrowth, OrdersGrowThroughTheirDescription) {
  // Held by pointer so that the fixture can be built inside the block and outlive the command line
  // there.
  std::unique_ptr<Growth> made;
  {
    rtl::ScopedCommandLine line({QStringLiteral("prog"), QStringLiteral("-maxorders"), QStringLiteral("4"),
                                 QStringLiteral("x")});
    made = std::make_unique<Growth>();
  }
  Growth& f = *made;
  // From here on the description's own control is tested, not the fixture's, so f.overflows
  // receives nothing and a local list is used.
  TTableGrowthControl* control = f.iface->GrowthControl();
  EXPECT_EQ(control->OrdersTable(), f.orders);
  EXPECT_EQ(control->Growth(f.orders).MaxRecordsIncrement, 50000);
  EXPECT_EQ(control->Growth(f.orders).MaxRecordsLimit, 4);  // read with the description, not later
  EXPECT_EQ(control->Growth(f.trades).MaxRecordsIncrement, 25000);
  std::vector<std::string> overflows;
  f.iface->SetOnTableOverflow([&](TZarelMessage* M) {
    overflows.push_back(M->Name().toStdString() + (M->Flags().Contains(mmfOverflow) ? " overflow" : " low"));
  });
  // Small steps make growth visible with a few rows. The hard limit of 4 from the switch is left
  // alone.
  control->Growth(f.orders).MaxRecordsIncrement = 2;
  control->Growth(f.orders).MaxRecords = 2;
  control->Growth(f.trades).MaxRecordsIncrement = 1;
  control->Growth(f.trades).MaxRecords = 1;

  // Like Order of the fixture, but the row comes from the message, which leads to the
  // description's control.
  auto order = [&](int No, const char* Status, int Minute) {
    table::VyxPtr<TVyxRecord> row = f.orders->AllocateRow();
    if (!row) return false;
    row->SetDataN(QStringLiteral("ORDERNO"), No);
    row->SetDataN(QStringLiteral("STATUS"), Status);
    row->SetDataN(QStringLiteral("BALANCE"), 10);
    row->SetDataN(QStringLiteral("QUANTITY"), 10);
    row->SetDataN(QStringLiteral("WITHDRAWTIME"), rtl::Variant::FromDate(rtl::EncodeTime(10, Minute, 0, 0)));
    f.orderRows->Records()->Add(row.release());
    return true;
  };
  auto trade = [&](int No) {
    table::VyxPtr<TVyxRecord> row = f.trades->AllocateRow();
    if (!row) return false;
    row->SetDataN(QStringLiteral("TRADENO"), No);
    f.tradeRows->Records()->Add(row.release());
    return true;
  };
  ASSERT_TRUE(order(1, "C", 5));
  ASSERT_TRUE(order(2, "O", 0));
  ASSERT_TRUE(order(3, "C", 1));
  ASSERT_TRUE(order(4, "O", 0));
  EXPECT_EQ(control->Growth(f.orders).MaxRecords, 4);
  // The purge helper is created on first need; growing from 2 to 4 rows needed none.
  EXPECT_EQ(f.iface->PurgedOrders(), nullptr);

  // Trades may not grow under memory pressure: the orders table gives up
  // its two ended orders and one step.
  ASSERT_TRUE(trade(1));
  f.memory.Load = 95;
  // The trades' cap of 1 is reached and 95 is above their threshold, so orders 3 and 1 are purged
  // and the orders' cap falls from 4 to 2.
  ASSERT_TRUE(trade(2));
  EXPECT_EQ(f.OrderNumbers(), (std::vector<int>{2, 4}));
  EXPECT_EQ(control->Growth(f.orders).MaxRecords, 2);
  EXPECT_EQ(f.orderRows->MaxRecords(), 2);
  EXPECT_NE(f.iface->PurgedOrders(), nullptr);
  EXPECT_EQ(overflows, std::vector<std::string>{"ORDERS low"});

  // The cap of 2 is below the hard limit of 4, yet the row is refused while the load stays at 95.
  EXPECT_FALSE(order(5, "O", 2));  // full, nothing left to purge
  EXPECT_EQ(overflows, (std::vector<std::string>{"ORDERS low", "ORDERS overflow"}));
  EXPECT_EQ(f.orders->PurgeOrders(1), 0);
  EXPECT_EQ(f.trades->PurgeOrders(1), 0);
  // The cap of 2 equals the step, so taking off another step would leave no rows at all.
  EXPECT_FALSE(f.iface->ShrinkOrdersTable());  // one step is the least
}
