// The change of schedule event times over a small schedule of its own: which
// rows it shows and in which order, the block moves and when they are
// offered, the new time, "T + 3 sec." and events without a time.
#include "transactions/event_times_dialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QTimeEdit>
#include <memory>

#include "controls/tablegrid/table_grid.h"
#include "forms/forms_test_helpers.h"
#include "marketdata/reference/accessors.h"
#include "rtl/date_time.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/transactions_test_host.h"
#include "transactions/transactions_test_kit.h"

namespace event_times_dialog_test {

using namespace transactions;

namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

// Times of day are fractions of a day, so noon is 0.5 and 13:00 about 0.54.
const double kNoon = rtl::EncodeTime(12, 0, 0, 0);

// Gives each test a fresh schedule and builds the dialog in two steps: Select turns schedule rows
// into parameter sets, then Open hands those sets and the bound accessor to a new dialog. The
// dialog gets bare pointers to both. Dialog is the last member, so it is also the first to be
// destroyed.
class ChangeEventTime : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    // The counter outlives the fixture, so each store in the process gets its own name:
    // EventTimes1, EventTimes2 and so on.
    static int stores = 0;
    Store.reset(new table::TVyxStore(QStringLiteral("EventTimes%1").arg(++stores)));
    Schedule = Store->Tables()->Add(S("TRADETIME"));
    // Event fills rows by position, so the order of these nine columns has to match the order of
    // the values there.
    table::TVyxTableColumnList* c = Schedule->Columns();
    c->Add(S("RECID"), table::dtInteger);
    c->Add(S("TIME"), table::dtTime);
    for (const char* name : {"MARKETID", "BOARDID", "INSTRID"}) c->Add(S(name), table::dtAnsiString)->SetLength(4);
    c->Add(S("SECCODE"), table::dtAnsiString)->SetLength(12);
    for (const char* name : {"TYPE", "STATUS", "CONFIRMATION"}) c->Add(S(name), table::dtAnsiString)->SetLength(1);
    Accessor = std::make_unique<marketdata::TTradeTimeTable>(Store.get(), Schedule);
    Accessor->Bind();
  }
  void TearDown() override {
    // The sets were passed as bare pointers, so the dialog goes before them.
    Dialog.reset();
    Sets.clear();
  }

  // An event of the schedule; RECIDs are given in reverse of insertion to
  // show that the order is by RECID, not by arrival.
  table::TVyxRecord* Event(int RecId, double Time, const char* Type, const char* Confirmation = "") {
    // One value for each column, in the order of SetUp. The two empty variants leave INSTRID and
    // SECCODE without a value, and a Time of 0 stands for an event without time.
    return Schedule->Insert({rtl::Variant(RecId), rtl::Variant::FromDate(Time), rtl::Variant(S("FNDT")),
                             rtl::Variant(S("SMST")), rtl::Variant(), rtl::Variant(), rtl::Variant(S(Type)),
                             rtl::Variant(S("N")), rtl::Variant(S(Confirmation))});
  }
  // The events' parameter sets as the change command makes them.
  void Select(const std::vector<table::TVyxRecord*>& Rows) {
    // Sets are appended, so a test that selects again has to clear Sets first, or the next dialog
    // would get the earlier ones as well.
    for (table::TVyxRecord* row : Rows) {
      auto set = std::make_unique<table::TVyxParams>();
      for (const char* name : {"TIME", "TYPE", "MARKETID", "BOARDID", "RECID"})
        set->Put(S(name), row->GetDataN(S(name)));
      Sets.push_back(std::move(set));
    }
  }
  void Open() {
    Dialog = std::make_unique<TdlgChangeEventTime>();
    std::vector<table::TVyxParams*> list;
    for (auto& set : Sets) list.push_back(set.get());
    Dialog->SetEvents(nullptr, list, Accessor.get());
  }
  // The RECIDs shown, in display order.
  std::vector<int> Shown() const {
    std::vector<int> ids;
    for (table::TVyxRecord* row : Dialog->ShownRows()) ids.push_back(int(row->GetDataN(S("RECID")).ToInt64()));
    return ids;
  }
  // Ten events at noon, RECID 1 to 10, and one at another time.
  void TenAtNoon() {
    std::vector<table::TVyxRecord*> rows;
    // Inserted from 10 down to 1 but shown by RECID, so display index i holds RECID i + 1. The
    // tables of cases below count on that.
    for (int id = 10; id >= 1; --id) rows.push_back(Event(id, kNoon, "5"));
    // This event is in the schedule but in none of the sets: a dialog listing the whole table
    // would show an eleventh row.
    Event(11, rtl::EncodeTime(13, 0, 0, 0), "6");
    Select(rows);
    Open();
  }

  TransactionsHostDouble Host;
  txtest::TemporarySettings Settings;
  table::VyxPtr<table::TVyxStore> Store;
  table::TVyxTable* Schedule = nullptr;
  std::unique_ptr<marketdata::TTradeTimeTable> Accessor;
  std::vector<std::unique_ptr<table::TVyxParams>> Sets;
  std::unique_ptr<TdlgChangeEventTime> Dialog;
};

TEST_F(ChangeEventTime, ShowsTheEventsAtTheirTimeInTheOrderOfTheirRecordIds) {
  TenAtNoon();
  EXPECT_EQ(Shown(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(Dialog->EventInfo()->text(),
            S("The following 10 events will be deleted and replaced by the corresponding events with new time:"));
  // The edit starts at the noon the events have now, not at the time of the clock.
  EXPECT_EQ(Dialog->NewTime()->time(), QTime(12, 0, 0));
}

TEST_F(ChangeEventTime, MovesTheSelectedRowsAsABlock) {
  enum Move { Up, Down, Top, Bottom };
  struct Case {
    const char* Name;
    std::vector<int> Selected;  // display indexes
    Move Action;
    std::vector<int> Expected;  // RECIDs after the move
  };
  // Indexes {2, 4} are RECIDs 3 and 5. Up puts the pair in front of the row above its first
  // member, RECID 2, giving 1, 3, 5, 2, 4. Down puts it behind the row below its last member,
  // RECID 6, giving 4, 6, 3, 5. The selected rows keep their order and end up adjacent, even when
  // the first of them is already at the top.
  const Case cases[] = {
      {"rows 3 and 5 up: at 2 and 3 before the former row 2", {2, 4}, Up, {1, 3, 5, 2, 4, 6, 7, 8, 9, 10}},
      {"a gap at the top closes", {0, 2}, Up, {1, 3, 2, 4, 5, 6, 7, 8, 9, 10}},
      {"down by one past the block's end", {2, 4}, Down, {1, 2, 4, 6, 3, 5, 7, 8, 9, 10}},
      {"to the top", {5, 7}, Top, {6, 8, 1, 2, 3, 4, 5, 7, 9, 10}},
      {"to the bottom", {1, 2}, Bottom, {1, 4, 5, 6, 7, 8, 9, 10, 2, 3}},
      {"down from the last but one", {8}, Down, {1, 2, 3, 4, 5, 6, 7, 8, 10, 9}},
  };
  for (const Case& c : cases) {
    // A move changes the order, so each case starts from new rows. Without clearing, the second
    // case would hand over twenty sets and have each RECID twice in the schedule.
    Sets.clear();
    Schedule->Clear();
    TenAtNoon();
    Dialog->SelectRows(c.Selected);
    switch (c.Action) {
      case Up: Dialog->MoveUp()->trigger(); break;
      case Down: Dialog->MoveDn()->trigger(); break;
      case Top: Dialog->MoveTop()->trigger(); break;
      case Bottom: Dialog->MoveBtm()->trigger(); break;
    }
    EXPECT_EQ(Shown(), c.Expected) << c.Name;
  }
}

TEST_F(ChangeEventTime, OffersAMoveOnlyWhereTheBlockCanGo) {
  struct Case {
    const char* Name;
    std::vector<int> Selected;
    bool Up, Down;
  };
  // Up is refused when the selection already fills the first places, as {0, 1} does. {0, 2} can
  // still close its gap, so it may go up although its first row cannot. The same holds at the
  // bottom for {8, 9} and {7, 9}. With every row selected there is nowhere to go.
  const Case cases[] = {
      {"nothing selected", {}, false, false},
      {"a closed run at the top", {0, 1}, false, true},
      {"a gap at the top", {0, 2}, true, true},
      {"one row in the middle", {4}, true, true},
      {"a closed run at the bottom", {8, 9}, true, false},
      {"a gap at the bottom", {7, 9}, true, true},
      {"every row", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, false, false},
  };
  // One dialog serves all cases, since no move is triggered and the order stays as it was. The
  // actions have to follow each new selection.
  TenAtNoon();
  for (const Case& c : cases) {
    Dialog->SelectRows(c.Selected);
    EXPECT_EQ(Dialog->MoveUp()->isEnabled(), c.Up) << c.Name;
    EXPECT_EQ(Dialog->MoveTop()->isEnabled(), c.Up) << c.Name;
    EXPECT_EQ(Dialog->MoveDn()->isEnabled(), c.Down) << c.Name;
    EXPECT_EQ(Dialog->MoveBtm()->isEnabled(), c.Down) << c.Name;
  }
}

TEST_F(ChangeEventTime, TheNewTimeIsThreeSecondsFromNowOrATimeOfDay) {
  TenAtNoon();
  Dialog->NewTime()->setTime(QTime(13, 45, 30));
  // 13:45:30 is 49530 of 86400 seconds, about 0.573.
  const rtl::Variant time = Dialog->Time();
  EXPECT_DOUBLE_EQ(time.ToDateTime(), rtl::EncodeTime(13, 45, 30, 0));
  EXPECT_LT(time.ToDateTime(), 1.0);  // no date part
  // With the box ticked the value is no longer a time but the string "C", and the time edit is
  // locked because its content no longer counts.
  Dialog->TPlus5()->setChecked(true);
  EXPECT_EQ(Dialog->Time().ToString(), S("C"));
  EXPECT_FALSE(Dialog->NewTime()->isEnabled());
  Dialog->TPlus5()->setChecked(false);
  EXPECT_TRUE(Dialog->NewTime()->isEnabled());
}

TEST_F(ChangeEventTime, AnEventToBeConfirmedHidesThreeSecondsAndAnEventWithoutTimeShowsNoTime) {
  struct Case {
    const char* Name;
    double Time;
    const char* Confirmation;
    bool Offered;
    // The text expected in the first cell of the list.
    const char* TimeText;  // nullptr: not empty
  };
  const Case cases[] = {
      {"an ordinary event", kNoon, "", true, nullptr},
      {"one to be confirmed", kNoon, "Y", false, nullptr},
      {"one without time", 0, "Y", false, ""},
  };
  for (const Case& c : cases) {
    Sets.clear();
    Schedule->Clear();
    Select({Event(1, c.Time, "y", c.Confirmation)});
    Open();
    Dialog->show();
    // isHidden asks about the box itself, while isVisible would also depend on the window around
    // it.
    EXPECT_EQ(!Dialog->TPlus5()->isHidden(), c.Offered) << c.Name;
    // The cell at row 0 is read next, so a missing row has to end the test here.
    ASSERT_EQ(Shown(), std::vector<int>{1}) << c.Name;
    const QString text = Dialog->EventList()->GetCellText({0, 0});
    if (c.TimeText)
      EXPECT_EQ(text, S(c.TimeText)) << c.Name;
    else
      EXPECT_FALSE(text.isEmpty()) << c.Name;
    // Closed before the next pass clears the sets it was given.
    Dialog.reset();
  }
}

TEST_F(ChangeEventTime, DecliningWithoutAConnectionClosesTheDialog) {
  // Asks for a confirmation before sending; the test is about the answer to it.
  Settings.Manager().THBSettingsManager::Profile()->ConfirmTransactions = true;
  TenAtNoon();
  Dialog->SetConfirmation(S("change %d time %[event;events]"));
  txtest::ModalScript script{forms::mrNo};
  Dialog->show();
  Dialog->OkClick();
  // One window proves that the question was put, so the mrCancel below comes from the answer No
  // and not from a skipped question.
  ASSERT_EQ(script.Shown.size(), 1u);
  EXPECT_EQ(Dialog->result(), forms::mrCancel);
  EXPECT_FALSE(Dialog->isVisible());
}

}  // namespace

}  // namespace event_times_dialog_test
