/*
 * Drives the schedule manager with a hand-set clock, so no test waits for real time. A reminder
 * moves from status "A" to "L" when a clock change finds its time of day reached, and goes back to
 * "A" when its table is bound on a later day. SetTable therefore only re-arms, while SetClock
 * fires. Tests set the clock before binding where the day matters, since re-arming compares the
 * last firing date with it.
 */
#include "foundation/tables/schedule_manager.h"

#include "rtl/date_time.h"
#include "rtl/variant.h"
#include "table/column.h"
#include "table/error.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using foundation::TScheduleManager;
using rtl::TDateTime;
using rtl::Variant;
using table::TVyxRecord;
using table::TVyxTable;

using TablePtr = table::VyxPtr<TVyxTable>;

// A date is a whole number of days and the time of day is the fraction, so subtracting 1 gives the
// day before and adding an encoded time gives a moment.
const TDateTime kToday = rtl::EncodeDate(2026, 12, 17);
const TDateTime kYesterday = kToday - 1;

TDateTime At(TDateTime Day, int Hour, int Minute, int Second = 0) {
  return Day + rtl::EncodeTime(Hour, Minute, Second, 0);
}

// The schedule table as the configuration declares it; Skip leaves one column out.
TablePtr MakeSchedule(const char* Skip = "") {
  TablePtr t(new TVyxTable(QStringLiteral("SYS_SCHEDULE")));
  const std::pair<const char*, table::TVyxDataType> columns[] = {
      {"FireTime", table::dtTime}, {"Status", table::dtChar},  {"LastDate", table::dtDate},
      {"LastTime", table::dtTime}, {"Urgent", table::dtChar}, {"Message", table::dtMemoString}};
  // The column order has to match the value list in AddReminder, which fills rows by position; a
  // table with a skipped column must not be given to it.
  for (const auto& [name, type] : columns)
    if (std::string(name) != Skip) t->Columns()->Add(QString::fromLatin1(name), type);
  return t;
}

Variant TextValue(const char* s) { return Variant(QString::fromLatin1(s)); }
Variant Stamp(TDateTime v) { return Variant::FromDate(v); }

// LastDate goes into both the LastDate and LastTime columns, so one stamp such as yesterday 10:00
// sets the date in the first and the time in the second. Urgent starts as "Y" so that a reset to
// "N" can be seen.
TVyxRecord* AddReminder(TVyxTable* T, int Hour, int Minute, const char* Status, Variant LastDate = Variant::Null(),
                        const char* Urgent = "Y") {
  return T->Insert({Stamp(rtl::EncodeTime(Hour, Minute, 0, 0)), TextValue(Status), LastDate, LastDate, TextValue(Urgent),
                    TextValue("Call the broker")});
}

QString StatusOf(TVyxRecord* R) { return R->GetDataN(QStringLiteral("Status")).ToString(); }

struct Scheduler {
  TScheduleManager manager;
  std::vector<TVyxRecord*> fired;
  Scheduler() {
    // The handler keeps a pointer to this object, so a Scheduler must not be copied or moved after
    // construction.
    manager.SetOnFired([this](TVyxRecord* R) {
      // The record is already posted when the handler runs.
      EXPECT_EQ(R->State(), table::rsRegular);
      fired.push_back(R);
    });
  }
};

TEST(ScheduleManager, FiresEachArmedReminderOnceWhenItsTimeOfDayComes) {
  TablePtr t = MakeSchedule();
  TVyxRecord* ten = AddReminder(t.get(), 10, 0, "A");
  TVyxRecord* tenFive = AddReminder(t.get(), 10, 5, "A");
  Scheduler s;
  s.manager.SetClock(At(kToday, 9, 59, 59));
  // Bound one second early: neither reminder is due yet.
  s.manager.SetTable(t.get());
  EXPECT_TRUE(s.fired.empty());

  s.manager.SetClock(At(kToday, 10, 0, 0));
  ASSERT_EQ(s.fired, std::vector<TVyxRecord*>{ten});
  EXPECT_EQ(StatusOf(ten), QStringLiteral("L"));
  EXPECT_EQ(StatusOf(tenFive), QStringLiteral("A"));
  // Both columns take the clock; each keeps its own part of it.
  EXPECT_EQ(ten->GetDataN(QStringLiteral("LastDate")).ToDateTime(), kToday);
  EXPECT_EQ(ten->GetDataN(QStringLiteral("LastTime")).ToDateTime(), rtl::EncodeTime(10, 0, 0, 0));

  s.manager.SetClock(At(kToday, 10, 5, 0));
  EXPECT_EQ(s.fired, (std::vector<TVyxRecord*>{ten, tenFive}));
  // Later clock changes on the same day find both reminders at "L" and leave them alone, so the
  // total stays at two.
  s.manager.SetClock(At(kToday, 10, 5, 1));
  s.manager.SetClock(At(kToday, 17, 0, 0));
  EXPECT_EQ(s.fired.size(), 2u);
}

TEST(ScheduleManager, AnEqualClockChecksNothing) {
  TablePtr t = MakeSchedule();
  Scheduler s;
  s.manager.SetClock(At(kToday, 10, 0, 0));
  s.manager.SetTable(t.get());
  // Armed after the clock was set: only a change of the clock finds it.
  TVyxRecord* r = AddReminder(t.get(), 9, 0, "A");
  s.manager.SetClock(At(kToday, 10, 0, 0));
  EXPECT_TRUE(s.fired.empty());
  EXPECT_EQ(StatusOf(r), QStringLiteral("A"));
  // One second is enough of a change: the 9:00 reminder is long past due and fires now.
  s.manager.SetClock(At(kToday, 10, 0, 1));
  EXPECT_EQ(s.fired, std::vector<TVyxRecord*>{r});
}

// The three rows separate the conditions: "L" from yesterday is re-armed, "L" from today has had
// its turn, and "X" is left alone despite its old date.
TEST(ScheduleManager, BindingRearmsOnlyRemindersFiredOnAnEarlierDay) {
  TablePtr t = MakeSchedule();
  TVyxRecord* yesterday = AddReminder(t.get(), 10, 0, "L", Stamp(At(kYesterday, 10, 0)));
  TVyxRecord* today = AddReminder(t.get(), 8, 0, "L", Stamp(At(kToday, 8, 0)));
  TVyxRecord* odd = AddReminder(t.get(), 8, 0, "X", Stamp(At(kYesterday, 8, 0)));
  Scheduler s;
  s.manager.SetClock(At(kToday, 9, 0, 0));
  s.manager.SetTable(t.get());

  EXPECT_EQ(StatusOf(yesterday), QStringLiteral("A"));
  // Re-arming clears the whole trace of the last firing, the urgent mark included. The empty
  // LastDate matters most, because an armed row that still has one does not fire.
  EXPECT_EQ(yesterday->GetDataN(QStringLiteral("Urgent")).ToString(), QStringLiteral("N"));
  EXPECT_TRUE(yesterday->GetIsNullN(QStringLiteral("LastDate")));
  EXPECT_TRUE(yesterday->GetIsNullN(QStringLiteral("LastTime")));
  EXPECT_EQ(StatusOf(today), QStringLiteral("L"));
  EXPECT_EQ(today->GetDataN(QStringLiteral("Urgent")).ToString(), QStringLiteral("Y"));
  EXPECT_EQ(StatusOf(odd), QStringLiteral("X"));
  // Binding fires nothing by itself.
  EXPECT_TRUE(s.fired.empty());
}

TEST(ScheduleManager, ReminderDueBeforeBindingFiresAtTheFirstClockChange) {
  TablePtr t = MakeSchedule();
  TVyxRecord* nine = AddReminder(t.get(), 9, 0, "A");
  Scheduler s;
  s.manager.SetClock(At(kToday, 11, 0, 0));
  s.manager.SetTable(t.get());
  EXPECT_TRUE(s.fired.empty());
  s.manager.SetClock(At(kToday, 11, 0, 1));
  EXPECT_EQ(s.fired, std::vector<TVyxRecord*>{nine});
}

// Status "A" alone is not enough: the reminder is past due at 12:00, yet its filled LastDate holds
// it back.
TEST(ScheduleManager, ArmedReminderWithALastDateNeverFires) {
  TablePtr t = MakeSchedule();
  AddReminder(t.get(), 9, 0, "A", Stamp(At(kToday, 9, 0)));
  Scheduler s;
  s.manager.SetClock(At(kToday, 8, 0, 0));
  s.manager.SetTable(t.get());
  s.manager.SetClock(At(kToday, 12, 0, 0));
  EXPECT_TRUE(s.fired.empty());
}

TEST(ScheduleManager, FiredReminderStaysFiredAfterMidnightUntilTheTableIsBoundAgain) {
  TablePtr t = MakeSchedule();
  TVyxRecord* r = AddReminder(t.get(), 10, 0, "A");
  Scheduler s;
  s.manager.SetClock(At(kYesterday, 9, 0, 0));
  s.manager.SetTable(t.get());
  s.manager.SetClock(At(kYesterday, 10, 0, 0));
  ASSERT_EQ(s.fired.size(), 1u);

  // Crossing midnight and passing 10:00 again does not fire it: the day is compared at binding,
  // not at clock changes.
  s.manager.SetClock(At(kToday, 0, 0, 1));
  s.manager.SetClock(At(kToday, 10, 30, 0));
  EXPECT_EQ(s.fired.size(), 1u);
  EXPECT_EQ(StatusOf(r), QStringLiteral("L"));

  // The next session binds the table again: re-armed, and due at once.
  s.manager.SetTable(nullptr);
  s.manager.SetTable(t.get());
  EXPECT_EQ(StatusOf(r), QStringLiteral("A"));
  // Binding alone fires nothing, so the clock has to move by a second before the re-armed reminder
  // goes off.
  s.manager.SetClock(At(kToday, 10, 30, 1));
  EXPECT_EQ(s.fired.size(), 2u);
  EXPECT_EQ(r->GetDataN(QStringLiteral("LastDate")).ToDateTime(), kToday);
}

TEST(ScheduleManager, TableMissingAColumnLeavesNoTableBound) {
  const char* columns[] = {"FireTime", "Status", "LastDate", "LastTime", "Urgent", "Message"};
  for (const char* missing : columns) {
    TablePtr good = MakeSchedule();
    TablePtr bad = MakeSchedule(missing);
    Scheduler s;
    s.manager.SetClock(At(kToday, 8, 0, 0));
    // A complete table is bound first, so the failed call also shows that the old binding is given
    // up and not restored.
    s.manager.SetTable(good.get());
    try {
      s.manager.SetTable(bad.get());
      ADD_FAILURE() << missing << ": no error";
    } catch (const table::EVyxError& e) {
      EXPECT_TRUE(e.Message().contains(QString::fromLatin1(missing))) << e.Message().toStdString();
    }
    EXPECT_EQ(s.manager.Table(), nullptr) << missing;
    // The table bound before is not checked afterwards either.
    AddReminder(good.get(), 7, 0, "A");
    s.manager.SetClock(At(kToday, 9, 0, 0));
    EXPECT_TRUE(s.fired.empty()) << missing;
  }
}

TEST(ScheduleManager, ForgetsABoundTableThatIsDestroyed) {
  TablePtr t = MakeSchedule();
  Scheduler s;
  s.manager.SetTable(t.get());
  t.reset();
  EXPECT_EQ(s.manager.Table(), nullptr);
  // One twenty-fourth of a day is an hour. The clock must really change here, because setting an
  // equal one would skip the check and prove nothing.
  s.manager.SetClock(s.manager.Clock() + 1.0 / 24);
  EXPECT_TRUE(s.fired.empty());
}

// The record is marked and posted before the handler is called, so an exception from the handler
// reaches the caller of SetClock but cannot leave the record in edit or armed to fire again.
TEST(ScheduleManager, HandlerErrorPassesOnAndKeepsTheRecordFired) {
  TablePtr t = MakeSchedule();
  TVyxRecord* r = AddReminder(t.get(), 9, 0, "A");
  TScheduleManager manager;
  manager.SetClock(At(kToday, 8, 0, 0));
  manager.SetTable(t.get());
  manager.SetOnFired([](TVyxRecord*) { throw rtl::Exception(QStringLiteral("handler failed")); });
  EXPECT_THROW(manager.SetClock(At(kToday, 9, 0, 0)), rtl::Exception);
  EXPECT_EQ(StatusOf(r), QStringLiteral("L"));
  EXPECT_EQ(r->State(), table::rsRegular);
}

}  // namespace
