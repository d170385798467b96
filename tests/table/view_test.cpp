/*
 * Tests a view as the follower of its table: what its links are told, which settings it refuses,
 * how it is built and how it stays right when a filter, handler or link raises. Tests change rows
 * through the table, then read back the view's rows and the events its links received. For a row
 * change an event line gives the old and new position, with -1 for no place in the view. During a
 * freeze normal links hear nothing until a final status line with a count, while ctAlways links
 * hear each change as well.
 */
#include "table/view.h"

#include "rtl/exceptions.h"
#include "table/error.h"
#include "view_test_helpers.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace table;

namespace {

using namespace viewtest;
using Lines = std::vector<std::string>;

// Walks the records, so it needs no key and also sees rows that a view leaves out. An unknown ID
// gives null; the callers here ask for IDs they know to be present.
TVyxRecord* RowWithId(TVyxTable* Table, int Id) {
  for (int i = 0; i < Table->Records()->Count(); ++i)
    if (IdOf(Table->Records()->GetRecord(i)) == Id) return Table->Records()->GetRecord(i);
  return nullptr;
}

// ---- events -------------------------------------------------------------------------

TEST(View, TellsItsLinksEveryChangeInViewPositions) {
  TablePtr table = MakeTable();
  for (int i = 1; i <= 6; ++i) Add(table.get(), i, 10.0 * i);
  ViewPtr view(table->Select(QStringLiteral("Price"), QStringLiteral("Price < 100")));
  EventLog log(view.get());
  auto row = [&](int id) { return RowWithId(table.get(), id); };

  struct Step {
    const char* what;
    std::function<void()> act;
    Lines expect;
  };
  // The steps build on each other, so their order matters: the row that leaves the filter from
  // position 4 is the one that comes back at 1. A new position counts after the row has been taken
  // out, as in the first step: without row 3 the list is 1 2 4 5 6, and 55 goes in at 4, between
  // rows 5 and 6.
  const Step steps[] = {
      // The row at 2 goes before the row at 5.
      {"move 2 before 5", [&] { Set(row(3), "Price", 55.0); }, {"update 2 4"}},
      {"same key", [&] { Set(row(3), "Code", QByteArray("Q")); }, {"update 4 4"}},
      {"new key, same place", [&] { Set(row(3), "Price", 56.0); }, {"update 4 4"}},
      {"leave the filter", [&] { Set(row(3), "Price", 500.0); }, {"delete 4 -1"}},
      {"change outside", [&] { Set(row(3), "Price", 600.0); }, {}},
      {"enter the filter", [&] { Set(row(3), "Price", 15.0); }, {"insert -1 1"}},
      {"insert", [&] { Add(table.get(), 7, 45.0); }, {"insert -1 4"}},
      {"insert outside", [&] { Add(table.get(), 8, 200.0); }, {}},
      {"signal", [&] { row(4)->SetRowFlags({rfHighlight}); }, {"signal 3 3"}},
      {"signal outside", [&] { row(8)->SetRowFlags({rfHighlight}); }, {}},
      {"delete", [&] { row(2)->Delete(); }, {"delete 2 -1"}},
      {"delete outside", [&] { row(8)->Delete(); }, {}},
      {"to the front", [&] { Set(row(6), "Price", 1.0); }, {"update 5 0"}},
  };
  for (const Step& step : steps) {
    step.act();
    // Take hands over the lines and leaves the log empty, so each step is judged by its own
    // events, and an empty list demands silence.
    EXPECT_EQ(log.Take(), step.expect) << step.what;
  }
  EXPECT_EQ(Ids(view.get()), (std::vector<int>{6, 1, 3, 4, 7, 5}));
}

// A view ordered by columns alone keeps an updated row whose sort key is
// unchanged where it stands without searching for it; a view whose OnCompare
// adds nothing to the same order always searches. Both must tell their links
// the same events, in and out of a status bracket.
TEST(View, RowKeptInPlaceByItsUnchangedKeyIsToldLikeASearchedOne) {
  struct Neutral {
    // Leaves each decision to the columns, so the order is that of the plain view although this
    // view has a handler.
    int Tie(TVyxRecord*, TVyxRecord*) { return 0; }
  } neutral;
  TablePtr table = MakeTable();
  // The views start as 8, 1, 2, 3, 4, 7, 5: four equal keys in the middle, and row 6 outside the
  // filter at 150.
  const double prices[] = {10, 20, 20, 20, 30, 150, 20, 5};
  for (int i = 0; i < 8; ++i) Add(table.get(), i + 1, prices[i], "A");
  ViewPtr plain(table->Select(QStringLiteral("Price"), QStringLiteral("Price < 100")));
  ViewPtr searched(table->SelectEx(QStringLiteral("Price"), TVyxComparer(&neutral, &Neutral::Tie),
                                   QStringLiteral("Price < 100"), {}, false, {}));
  EventLog plainNormal(plain.get()), plainAlways(plain.get(), ctAlways);
  EventLog searchedNormal(searched.get()), searchedAlways(searched.get(), ctAlways);
  auto row = [&](int id) { return RowWithId(table.get(), id); };

  struct Step {
    const char* what;
    std::function<void()> act;
  };
  // Each action runs once against the table, so both views see the same change. 20 + 1e-9 is a
  // different double from 20, so row 4 then belongs behind row 7, the last of its former equals.
  const Step steps[] = {
      {"other column, among equal keys", [&] { Set(row(3), "Code", QByteArray("B")); }},
      {"other column, first row", [&] { Set(row(8), "Code", QByteArray("C")); }},
      {"other column, last row", [&] { Set(row(5), "Code", QByteArray("D")); }},
      {"key set to its own value", [&] { Set(row(2), "Price", 20.0); }},
      {"other column, outside the filter", [&] { Set(row(6), "Code", QByteArray("E")); }},
      {"key moves among equal keys", [&] { Set(row(4), "Price", 20.0 + 1e-9); }},
      {"freeze", [&] { table->FreezeControls(); }},
      {"other column while frozen", [&] { Set(row(7), "Code", QByteArray("F")); }},
      {"key moves while frozen", [&] { Set(row(1), "Price", 25.0); }},
      {"unlock", [&] { table->UnlockControls(); }},
      {"null key, other column", [&] { Set(row(2), "Price", Null()); Set(row(2), "Code", QByteArray("G")); }},
  };
  for (const Step& step : steps) {
    step.act();
    const Lines normal = searchedNormal.Take();
    const Lines always = searchedAlways.Take();
    EXPECT_EQ(plainNormal.Take(), normal) << step.what;
    EXPECT_EQ(plainAlways.Take(), always) << step.what;
    EXPECT_EQ(Ids(plain.get()), Ids(searched.get())) << step.what;
  }
  // The script did reach the in-place path: an update told at its own position.
  Set(row(3), "Code", QByteArray("H"));
  // Row 8 at 5.0 is the one row before row 3 by now: row 1 has gone to 25.0 and row 2 has a null
  // price.
  EXPECT_EQ(plainNormal.Take(), (Lines{"update 1 1"}));
  EXPECT_EQ(searchedNormal.Take(), (Lines{"update 1 1"}));
}

// The prices fall from 40 to 10 and later change, yet nothing moves: without an order, an update
// reports the same position twice and a new row goes to the end.
TEST(View, UnsortedViewKeepsRecordOrderAndUpdatesInPlace) {
  TablePtr table = MakeTable();
  for (int i = 1; i <= 4; ++i) Add(table.get(), i, 10.0 * (5 - i));
  ViewPtr view(table->Select(QString(), QString(), {}, true));
  EventLog log(view.get());
  Set(RowWithId(table.get(), 1), "Price", 1.0);
  Set(RowWithId(table.get(), 3), "Price", 99.0);
  Add(table.get(), 5, 0.5);
  EXPECT_EQ(log.Take(), (Lines{"update 0 0", "update 2 2", "insert -1 4"}));
  EXPECT_EQ(Ids(view.get()), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(View, FrozenTableTellsAlwaysLinksEachChangeAndNormalLinksTheCount) {
  TablePtr table = MakeTable();
  for (int i = 1; i <= 3; ++i) Add(table.get(), i, 10.0 * i);
  ViewPtr view(table->Select(QStringLiteral("Price"), QStringLiteral("Price < 100")));
  EventLog normal(view.get());
  EventLog always(view.get(), ctAlways);

  table->FreezeControls();
  table->FreezeControls();
  Add(table.get(), 4, 5.0);
  Set(RowWithId(table.get(), 2), "Price", 35.0);
  Add(table.get(), 5, 500.0);  // outside the filter: not a change of the view
  RowWithId(table.get(), 1)->Delete();
  EXPECT_EQ(table->Status(), mtsUploads);
  // The views stay exact while frozen.
  EXPECT_EQ(Ids(view.get()), (std::vector<int>{4, 3, 2}));
  // Freezes nest. This undoes the inner one, and the normal link must stay silent until the outer
  // one is undone too.
  table->UnlockControls();
  EXPECT_TRUE(normal.Lines.empty());
  table->UnlockControls();

  // Three changes reached the view: the insert of row 4, the move of row 2 and the delete of row
  // 1. Row 5 is outside the filter and does not count.
  EXPECT_EQ(normal.Take(), (Lines{"status 0 3"}));
  EXPECT_EQ(always.Take(), (Lines{"insert -1 0", "update 2 3", "delete 1 -1", "status 0 3"}));

  Add(table.get(), 6, 1.0);
  EXPECT_EQ(normal.Take(), (Lines{"insert -1 0"}));
  EXPECT_EQ(always.Take(), (Lines{"insert -1 0"}));

  // A link switched to ctAlways while attached hears the next freeze.
  normal.SetCall(ctAlways);
  table->FreezeControls();
  Add(table.get(), 7, 2.0);
  EXPECT_EQ(normal.Take(), (Lines{"insert -1 1"}));
  EXPECT_EQ(always.Take(), (Lines{"insert -1 1"}));
  // Changed in the middle of the freeze, this link misses row 8 at once.
  always.SetCall(ctNormal);
  Add(table.get(), 8, 3.0);
  EXPECT_EQ(always.Take(), Lines{});
  table->UnlockControls();
  EXPECT_EQ(normal.Take(), (Lines{"insert -1 2", "status 0 2"}));
  // The count covers the view's changes since the freeze, not those the link missed: this link
  // heard row 7 arrive and is still told 2.
  EXPECT_EQ(always.Take(), (Lines{"status 0 2"}));
}

// ---- settings ---------------------------------------------------------------------------

TEST(View, DefaultAndPrimaryViewsRefuseChangesOfTheirRows) {
  // Clearing a filter or handler that is already clear is allowed; a setting that could drop or
  // reorder rows of the default view raises.
  TablePtr table = MakeTable();
  TVyxView* natural = table->DefaultView();
  EXPECT_EQ(natural->Name(), QStringLiteral("DV_T"));
  struct Handler {
    void Accept(TVyxView*, TVyxRecord*, bool&) {}
  } handler;
  struct Case {
    const char* what;
    std::function<void()> act;
    const char* message;  // nullptr: allowed
  };
  const Case cases[] = {
      {"filter", [&] { natural->SetFilter(QStringLiteral("ID > 1")); },
       "Cannot change options for default table view"},
      {"clear filter", [&] { natural->SetFilter(QString()); }, nullptr},
      {"order", [&] { natural->SetOrderBy(QStringLiteral("Price")); },
       "Cannot change options for default table view"},
      {"accept", [&] { natural->SetOnAccept(TVyxAcceptRecordEvent(&handler, &Handler::Accept)); },
       "Cannot change options for default table view"},
      {"no accept", [&] { natural->SetOnAccept({}); }, nullptr},
  };
  for (const Case& c : cases) {
    if (!c.message) {
      EXPECT_NO_THROW(c.act()) << c.what;
      continue;
    }
    try {
      c.act();
      ADD_FAILURE() << c.what << ": no error";
    } catch (const EVyxError& e) {
      EXPECT_EQ(e.Message(), QString::fromLatin1(c.message)) << c.what;
    }
  }
  EXPECT_EQ(natural->Filter(), QString());
  EXPECT_EQ(natural->OrderBy(), QString());
}

TEST(View, PrimaryViewOrderChangesOnlyWhileTheTableIsEmpty) {
  TablePtr table = MakeTable();
  table->SetPrimaryKey(QStringLiteral("ID"));
  TVyxView* primary = table->PrimaryView();
  ASSERT_NE(primary, nullptr);
  EXPECT_EQ(primary->Name(), QStringLiteral("UV_T"));
  EXPECT_EQ(primary->Reason(), vrUnique);
  EXPECT_NO_THROW(primary->SetOrderBy(QStringLiteral("ID desc")));
  Add(table.get(), 1, 1.0);
  try {
    primary->SetOrderBy(QStringLiteral("ID"));
    FAIL() << "no error";
  } catch (const EVyxError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Cannot change options for primary table view"));
  }
  // The refused order leaves the earlier one in force, and the view goes on following its table.
  EXPECT_EQ(primary->OrderBy(), QStringLiteral("ID desc"));
  EXPECT_THROW(primary->SetFilter(QStringLiteral("ID > 0")), EVyxError);
  EXPECT_TRUE(primary->Actual());
}

TEST(View, OrderIsStoredInNormalFormAndTheSameOrderDoesNotRebuild) {
  TablePtr table = MakeTable();
  Add(table.get(), 1, 1.0);
  ViewPtr view(table->Select(QStringLiteral("ID"), QString()));
  view->SetOrderBy(QStringLiteral(" Price  DESC ,  code NOCASE  "));
  // Spaces are squeezed out and the keywords put in lower case, but the column name stays as
  // typed, code and not Code; the lookup of Code at the end shows that it still finds the column.
  EXPECT_EQ(view->OrderBy(), QStringLiteral("Price desc,code nocase"));
  const uint32_t builds = view->Stats().UpdateCount;
  // Both texts have the same normal form as the stored order, so neither builds the rows again;
  // Refresh builds without such a check.
  view->SetOrderBy(QStringLiteral("Price desc,code nocase"));
  view->SetOrderBy(QStringLiteral("Price desc , code nocase"));
  EXPECT_EQ(view->Stats().UpdateCount, builds);
  view->Refresh();
  EXPECT_EQ(view->Stats().UpdateCount, builds + 1);
  // The sign gives the direction, and 0 means that the column is not in the order; 2 is the mode
  // of an ascending column compared without case.
  EXPECT_EQ(view->GetSortMode(table->Columns()->GetName(QStringLiteral("Price"))), -1);
  EXPECT_EQ(view->GetSortMode(table->Columns()->GetName(QStringLiteral("Code"))), 2);
  EXPECT_EQ(view->GetSortMode(table->Columns()->GetName(QStringLiteral("ID"))), 0);
}

// Rows reach a build in the table's order, which may already be the view's
// order: the build must still give the sorted order, ties by row age.
TEST(View, BuildOverRowsInOrNearlyInOrderGivesTheSortedOrder) {
  struct Case {
    const char* name;
    std::vector<const char*> codes;  // row i has ID i + 1
    const char* orderBy;
  };
  const Case cases[] = {
      {"in order", {"A", "B", "C", "D"}, "Code"},
      {"in order with ties", {"A", "B", "B", "C", "C"}, "Code"},
      {"last row out of order", {"B", "C", "D", "A"}, "Code"},
      {"first row out of order", {"D", "A", "B", "C"}, "Code"},
      {"descending over ascending rows", {"A", "B", "C"}, "Code desc"},
      {"descending with ties", {"C", "B", "B", "A"}, "Code desc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TablePtr table = MakeTable();
    for (size_t i = 0; i < c.codes.size(); ++i) Add(table.get(), int(i) + 1, 1.0, c.codes[i]);
    ViewPtr view(table->Select(QString::fromLatin1(c.orderBy), QString()));
    // The model starts as the IDs in insertion order and is sorted stably, so equal codes keep
    // that order in descending views too: C B B A gives 1, 2, 3, 4, not 1, 3, 2, 4.
    std::vector<int> model(c.codes.size());
    for (size_t i = 0; i < model.size(); ++i) model[i] = int(i) + 1;
    const bool descending = std::string(c.orderBy).find("desc") != std::string::npos;
    std::stable_sort(model.begin(), model.end(), [&](int a, int b) {
      const int order = std::string(c.codes[a - 1]).compare(c.codes[b - 1]);
      return descending ? order > 0 : order < 0;
    });
    EXPECT_EQ(Ids(view.get()), model);
    view->Refresh();
    EXPECT_EQ(Ids(view.get()), model);
  }
}

// Keys in order over several storage buckets, one of them repeated (or not).
TEST(View, UniqueBuildOverRowsInKeyOrderFindsOneRepeatedKey) {
  // -1 stands for no repeat. Otherwise the row at that index takes the ID before it: 2500 gives
  // 2499 twice and no 2500. The pairs lie at the start, inside and at the very end of the run.
  for (const int repeated : {-1, 1, 2500, 2999}) {
    SCOPED_TRACE(repeated);
    TablePtr table = MakeTable();
    for (int i = 0; i < 3000; ++i) Add(table.get(), i == repeated ? i - 1 : i, 1.0);
    if (repeated < 0) {
      table->SetPrimaryKey(QStringLiteral("ID"));
      EXPECT_EQ(table->PrimaryView()->Records()->Count(), 3000);
      EXPECT_EQ(IdOf(table->PrimaryView()->Records()->GetItem(2999)), 2999);
      continue;
    }
    try {
      table->SetPrimaryKey(QStringLiteral("ID"));
      FAIL() << "no error";
    } catch (const EVyxError& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Duplicate rows for \"UV_T\""));
    }
  }
}

TEST(View, UniqueViewOverEqualKeysRaisesDuplicateRecords) {
  TablePtr table = MakeTable();
  Add(table.get(), 1, 1.0, "A");
  Add(table.get(), 2, 2.0, "A");
  try {
    table->SetPrimaryKey(QStringLiteral("Code"));
    FAIL() << "no error";
  } catch (const EVyxError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Duplicate rows for \"UV_T\""));
  }
}

TEST(View, BadOrderLeavesTheViewReleasedWithNoRows) {
  TablePtr table = MakeTable();
  for (int i = 1; i <= 3; ++i) Add(table.get(), i, 1.0 * i);
  ViewPtr view(table->Select(QStringLiteral("Price"), QString()));
  // The call raises and yet keeps the bad text as the order. What is given up is the tie to the
  // table: the view is not actual, holds no lock and has no rows.
  EXPECT_THROW(view->SetOrderBy(QStringLiteral("Nope")), EVyxError);
  EXPECT_FALSE(view->Actual());
  EXPECT_EQ(view->OrderBy(), QStringLiteral("Nope"));
  EXPECT_TRUE(view->Locking().IsEmpty());
  // Rows kept by a view that no longer follows its table would dangle.
  EXPECT_EQ(view->Records()->Count(), 0);
  // The view no longer follows the table, and deleting one of its former rows must not reach it.
  RowWithId(table.get(), 2)->Delete();
  EXPECT_EQ(view->Records()->Count(), 0);
}

TEST(View, RenamingAnOrderColumnSwitchesTheViewOff) {
  TablePtr table = MakeTable();
  ViewPtr byPrice(table->Select(QStringLiteral("Price"), QString()));
  ViewPtr byCode(table->Select(QStringLiteral("Code"), QString()));
  EventLog log(byCode.get());
  // byPrice was ordered by a name that no column has any more, so it cannot go on. byCode does not
  // depend on that name; it stays built, and its link hears of the column change once.
  table->Columns()->GetName(QStringLiteral("Price"))->SetName(QStringLiteral("Cost"));
  EXPECT_FALSE(byPrice->Actual());
  EXPECT_TRUE(byCode->Actual());
  EXPECT_EQ(log.Take(), (Lines{"fields 0 0"}));
}

TEST(View, ReversedAndLongerDefaultOrdersFillTheSameRowsAsASort) {
  TablePtr table = MakeTable();
  table->SetPrimaryKey(QStringLiteral("Code,ID"));
  const char* codes[] = {"B", "A", "C", "A", "B"};
  // IDs fall from 5 to 1 as rows are added, so ID order and RowID order disagree for equal codes:
  // A is 2, 4 by ID and 4, 2 by RowID.
  for (int i = 0; i < 5; ++i) Add(table.get(), 5 - i, 1.0 * i, codes[i]);
  ViewPtr down(table->Select(QStringLiteral("Code desc,ID desc"), QString()));
  ViewPtr byCode(table->Select(QStringLiteral("Code"), QString()));
  EXPECT_EQ(Ids(down.get()), (std::vector<int>{3, 5, 1, 4, 2}));
  // Equal codes in RowID order, not in the default view's ID order.
  EXPECT_EQ(Ids(byCode.get()), (std::vector<int>{4, 2, 5, 1, 3}));
}

// ---- staying in step when something raises -------------------------------------------------

struct Failing : ::testing::Test {
  // Gives each test four live rows at 10 to 40, one view filtered by Live and one holding all
  // rows. The mirrors are attached last, once the views they follow exist.
  void SetUp() override {
    table->Columns()->Add(QStringLiteral("Live"), dtBoolean);
    for (int i = 1; i <= 4; ++i) table->Insert({i, 10.0 * i, QByteArray("X"), true});
    live.reset(table->Select(QStringLiteral("Price"), QStringLiteral("Live")));
    all.reset(table->Select(QStringLiteral("Price desc"), QString()));
    liveMirror.emplace(live.get());
    allMirror.emplace(all.get());
  }
  void TearDown() override {
    liveMirror.reset();
    allMirror.reset();
  }
  // Each view holds exactly the rows it accepts, in order, and its link agrees.
  void ExpectInStep() {
    // Works the expected rows out from the table itself, so it holds whatever rows a failed change
    // has left there. A null Live counts as not accepted. The sorts are not stable, so prices must
    // differ between rows.
    std::vector<int> liveIds, allIds;
    for (int i = 0; i < table->Records()->Count(); ++i) {
      TVyxRecord* row = table->Records()->GetRecord(i);
      const rtl::Variant flag = row->GetDataN(QStringLiteral("Live"));
      if (!flag.IsNull() && flag.ToBoolean()) liveIds.push_back(IdOf(row));
      allIds.push_back(IdOf(row));
    }
    auto price = [&](int id) { return RowWithId(table.get(), id)->GetDataN(QStringLiteral("Price")).ToDouble(); };
    std::sort(liveIds.begin(), liveIds.end(), [&](int a, int b) { return price(a) < price(b); });
    std::sort(allIds.begin(), allIds.end(), [&](int a, int b) { return price(a) > price(b); });
    EXPECT_EQ(Ids(live.get()), liveIds);
    EXPECT_EQ(Ids(all.get()), allIds);
    EXPECT_FALSE(liveMirror->Broken);
    EXPECT_FALSE(allMirror->Broken);
    // The mirror has its rows from events, so a lost event shows here even when the view itself is
    // right.
    EXPECT_EQ(liveMirror->Rows, Rows(live.get()));
    EXPECT_EQ(allMirror->Rows, Rows(all.get()));
  }

  TablePtr table = MakeTable();
  ViewPtr live, all;
  std::optional<MirrorLink> liveMirror, allMirror;
};

TEST_F(Failing, FilterYieldingNullOnInsertReachesTheCallerAndNoViewFallsBehind) {
  // A null filter result raises, but must not cut the work short: the unfiltered view still has to
  // match the table.
  EXPECT_ANY_THROW(table->Insert({5, 25.0, QByteArray("X"), Null()}));
  ExpectInStep();
  EXPECT_EQ(Ids(live.get()), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(Failing, FilterYieldingNullOnUpdateTakesTheRowOutOfThatViewOnly) {
  TVyxRecord* row = RowWithId(table.get(), 2);
  row->Edit();
  row->SetDataN(QStringLiteral("Price"), 35.0);
  row->SetDataN(QStringLiteral("Live"), Null());
  // Post applies both values as one update. The live view cannot judge the row and drops it; the
  // other view moves it from position 2 to 1 for its new price of 35.
  EXPECT_ANY_THROW(row->Post());
  ExpectInStep();
  EXPECT_EQ(Ids(live.get()), (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(Ids(all.get()), (std::vector<int>{4, 2, 3, 1}));
}

TEST_F(Failing, ARaisingLinkDoesNotKeepOtherLinksOrViewsFromTheChange) {
  EventLog raising(live.get());
  raising.Also = [](PVyxEvent e) {
    if (e->Reason == evRecordUpdate) throw EVyxError("listener failed");
  };
  // Attached second, to show whether links are still called after one of them has raised.
  EventLog after(live.get());
  EXPECT_THROW(Set(RowWithId(table.get(), 1), "Price", 99.0), EVyxError);
  EXPECT_EQ(raising.Take(), (Lines{"update 0 3"}));
  EXPECT_EQ(after.Take(), (Lines{"update 0 3"}));
  ExpectInStep();
}

TEST_F(Failing, ARaisingAcceptHandlerTakesTheRowOutAndReachesTheCaller) {
  // Starts at an ID no row has, so the view builds with all four rows. The handler holds the
  // variable by reference, and once it is 3 the next judgement of that row raises.
  int refuseId = 0;
  ViewPtr picky(table->SelectA(QStringLiteral("ID"), QString(), [&](TVyxView*, TVyxRecord* row, bool&) {
    if (IdOf(row) == refuseId) throw EVyxError("cannot judge");
  }));
  MirrorLink pickyMirror(picky.get());
  refuseId = 3;
  EXPECT_THROW(Set(RowWithId(table.get(), 3), "Price", 1.0), EVyxError);
  EXPECT_EQ(Ids(picky.get()), (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(pickyMirror.Rows, Rows(picky.get()));
  ExpectInStep();
}

// ---- the model ------------------------------------------------------------------------

// Three views of one table against plain sorted vectors after every step of a
// long random script; each view's links replay the events and must agree too.
TEST(View, ThreeViewsFollowARandomScriptLikeSortedVectors) {
  struct ModelRow {
    int id;
    std::optional<double> price;
    QByteArray code;
    uint32_t rowId;
  };
  std::vector<ModelRow> model;

  TablePtr table = MakeTable();
  table->SetPrimaryKey(QStringLiteral("ID"));
  ViewPtr rich(table->Select(QStringLiteral("Price desc,Code"), QStringLiteral("Price > 20")));
  // The codes are all upper case, so the model can compare them plainly although this view ignores
  // case.
  ViewPtr coded(table->Select(QStringLiteral("Code nocase,Price"), QString()));
  ViewPtr odd(table->Select(QString(), QString(),
                            TVyxAcceptRecordEvent(), true));
  odd->SetAcceptProc([](TVyxView*, TVyxRecord* row, bool& accept) { accept = IdOf(row) % 2 == 1; });

  // Rows without a price come after those with one, in this comparer for falling prices as in the
  // next for rising ones.
  auto byPriceDescCode = [](const ModelRow& a, const ModelRow& b) {
    if (a.price.has_value() != b.price.has_value()) return a.price.has_value();
    if (a.price && *a.price != *b.price) return *a.price > *b.price;
    if (a.code != b.code) return a.code < b.code;
    return a.rowId < b.rowId;
  };
  auto byCodePrice = [](const ModelRow& a, const ModelRow& b) {
    if (a.code != b.code) return a.code < b.code;
    if (a.price.has_value() != b.price.has_value()) return a.price.has_value();
    if (a.price && *a.price != *b.price) return *a.price < *b.price;
    return a.rowId < b.rowId;
  };
  auto byRowId = [](const ModelRow& a, const ModelRow& b) { return a.rowId < b.rowId; };
  struct Expectation {
    TVyxView* view;
    std::function<bool(const ModelRow&)> keep;
    std::function<bool(const ModelRow&, const ModelRow&)> less;
  };
  const Expectation expectations[] = {
      {rich.get(), [](const ModelRow& r) { return r.price && *r.price > 20; }, byPriceDescCode},
      {coded.get(), [](const ModelRow&) { return true; }, byCodePrice},
      {odd.get(), [](const ModelRow& r) { return r.id % 2 == 1; }, byRowId},
  };
  std::vector<std::unique_ptr<MirrorLink>> mirrors;
  for (const Expectation& e : expectations) {
    mirrors.push_back(std::make_unique<MirrorLink>(e.view));
    mirrors.push_back(std::make_unique<MirrorLink>(e.view, ctAlways));
  }

  std::mt19937 random(20240611);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  // One price in ten is null on average; the others run from 0 to 39, so ties are common and the
  // filter at 20 splits them about evenly.
  auto randomPrice = [&]() -> std::optional<double> {
    if (pick(10) == 0) return std::nullopt;
    return double(pick(40));
  };
  const char* const codes[] = {"A", "B", "AB", "BA", "C", "CA"};
  auto priceVariant = [](const std::optional<double>& p) { return p ? rtl::Variant(*p) : Null(); };
  int nextId = 1;
  bool frozen = false;

  for (int step = 0; step < 3000; ++step) {
    // With no rows to update or delete the step has to insert; pick(0) would ask for a range from
    // 0 to -1.
    const int op = model.empty() ? 0 : pick(100);
    if (op < 40) {
      ModelRow m{nextId++, randomPrice(), QByteArray(codes[pick(6)]), 0};
      TVyxRecord* row = table->Insert({m.id, priceVariant(m.price), m.code});
      m.rowId = row->RowID();
      model.push_back(m);
    } else if (op < 65) {
      ModelRow& m = model[pick(int(model.size()))];
      m.price = randomPrice();
      Set(RowWithId(table.get(), m.id), "Price", priceVariant(m.price));
    } else if (op < 75) {
      ModelRow& m = model[pick(int(model.size()))];
      m.code = QByteArray(codes[pick(6)]);
      Set(RowWithId(table.get(), m.id), "Code", m.code);
    } else if (op < 95) {
      const int at = pick(int(model.size()));
      RowWithId(table.get(), model[at].id)->Delete();
      model.erase(model.begin() + at);
    } else {
      if (frozen) table->UnlockControls();
      else table->FreezeControls();
      frozen = !frozen;
    }

    for (const Expectation& e : expectations) {
      std::vector<ModelRow> expect;
      std::copy_if(model.begin(), model.end(), std::back_inserter(expect), e.keep);
      std::stable_sort(expect.begin(), expect.end(), e.less);
      std::vector<int> ids;
      for (const ModelRow& m : expect) ids.push_back(m.id);
      // Checked while frozen as well: a freeze holds back events, not the rows of the views.
      ASSERT_EQ(Ids(e.view), ids) << "step " << step << " view " << e.view->OrderBy().toStdString();
    }
    for (size_t i = 0; i < mirrors.size(); ++i) {
      // A normal link falls behind during a freeze, so it is left out until the step that unlocks,
      // where it must agree at once.
      const bool waiting = frozen && mirrors[i]->Call() == ctNormal;
      if (waiting) continue;
      ASSERT_FALSE(mirrors[i]->Broken) << "step " << step << " link " << i;
      ASSERT_EQ(mirrors[i]->Rows, Rows(mirrors[i]->View())) << "step " << step << " link " << i;
    }
  }
  // Ends a freeze the script may have left open, before the links and views are destroyed.
  if (frozen) table->UnlockControls();
}

}  // namespace
