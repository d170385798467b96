/*
 * Checks where rows stand in a sorted view and what its searches return for values, sample rows
 * and records. Tables come from MakeTable, and the view that Select returns is compared with
 * positions worked out by hand. The FindFixture tests share the layout of a six-row table and a
 * view by Code and Price, built anew for each test. The last two tests work by comparison instead:
 * one sets two ways of comparing rows against each other, the other sets two storages over the
 * same rows against each other.
 */
#include "rtl/exceptions.h"
#include "table/error.h"
#include "view_test_helpers.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

#include <vector>

using namespace table;

namespace {

using namespace viewtest;

TEST(ViewOrder, NullsComeAfterValuesInBothDirections) {
  TablePtr table = MakeTable();
  const rtl::Variant prices[] = {3.0, Null(), 1.0, Null(), 2.0};
  for (int i = 0; i < 5; ++i) Add(table.get(), i + 1, prices[i]);
  ViewPtr up(table->Select(QStringLiteral("Price"), QString()));
  ViewPtr down(table->Select(QStringLiteral("Price desc"), QString()));
  EXPECT_EQ(Ids(up.get()), (std::vector<int>{3, 5, 1, 2, 4}));
  EXPECT_EQ(Ids(down.get()), (std::vector<int>{1, 5, 3, 2, 4}));
}

// A row that leaves a group of equal keys must come back to its own place in it. Row 1 goes to the
// end at 9.0 and, set back to 5.0, must be first again rather than last among its equals; row 4
// makes the same trip by way of the front.
TEST(ViewOrder, EqualKeysKeepRowIDOrderThroughUpdates) {
  TablePtr table = MakeTable();
  std::vector<TVyxRecord*> rows;
  for (int i = 0; i < 4; ++i) rows.push_back(Add(table.get(), i + 1, 5.0));
  ViewPtr view(table->Select(QStringLiteral("Price"), QString()));
  Set(rows[0], "Price", 9.0);
  Set(rows[0], "Price", 5.0);
  Set(rows[3], "Price", 1.0);
  Set(rows[3], "Price", 5.0);
  EXPECT_EQ(Ids(view.get()), (std::vector<int>{1, 2, 3, 4}));
}

// Codes A A B B B C; the order is Code, then Price.
struct FindFixture : ::testing::Test {
  void SetUp() override {
    const char* codes[] = {"A", "A", "B", "B", "B", "C"};
    // The rows are added in the view's own order, at prices 10 to 60, so record index and view
    // position are the same number here.
    for (int i = 0; i < 6; ++i) Add(table.get(), i + 1, double(10 * (i + 1)), codes[i]);
    view.reset(table->Select(QStringLiteral("Code,Price"), QString()));
  }
  TablePtr table = MakeTable();
  ViewPtr view;
};

// The two cases for B alone show the ends of a run of equal keys: rows 2 to 4 match, loNearest
// gives 2 and loLastRow gives 4. A nearest search for D, which lies beyond the last key, gives -1
// rather than the row count.
TEST_F(FindFixture, FindsByLeadingValues) {
  struct Case {
    TVyxRowValues values;
    TVyxLocateOptions options;
    int expect;
  };
  const Case cases[] = {
      {{"B"}, {loNearest}, 2},
      {{"B"}, {loNearest, loLastRow}, 4},
      {{"B", 40.0}, {}, 3},
      // Values beyond the order columns are not used.
      {{"B", 40.0, 12345}, {}, 3},
      {{"B", 41.0}, {}, -1},
      {{"D"}, {loNearest}, -1},
      {{"b"}, {}, -1},
      {{"b"}, {loNoCase, loNearest}, 2},
      {{"C"}, {}, 5},
  };
  for (const Case& c : cases) {
    const int found = view->Find(c.values, c.options);
    EXPECT_EQ(found, c.expect) << c.values[0].ToString().toStdString() << " " << int(c.options.ToBits());
  }
}

// BCD sorts after B and before C, so the new row takes position 5 and C moves to 6. BC equals no
// code in full and matches just as the beginning of BCD.
TEST_F(FindFixture, FindsByPrefixWithPartial) {
  Add(table.get(), 7, 1.0, "BCD");
  EXPECT_EQ(view->Find(TVyxRowValues{"BC"}, TVyxLocateOptions{}), -1);
  EXPECT_EQ(view->Find(TVyxRowValues{"BC"}, TVyxLocateOptions{loPartial}), 5);
}

TEST_F(FindFixture, ColumnTextUsesTheOrderDirectOrReversedElseScans) {
  // The search position shows whether the bisection ran: a scan leaves it alone.
  ASSERT_EQ(view->Find(TVyxRowValues{"A", 10.0}, TVyxLocateOptions{}), 0);
  ASSERT_EQ(view->Storage()->SearchHint(), 0);
  EXPECT_EQ(view->Find(TVyxRowValues{"C"}, QStringLiteral("Code desc")), 5);
  EXPECT_EQ(view->Storage()->SearchHint(), 5);
  // Price is the second order column and cannot be bisected on its own. The scan finds 40.0 at 3
  // while the hint keeps the 5 of the search before.
  EXPECT_EQ(view->Find(TVyxRowValues{40.0}, QStringLiteral("Price")), 3);
  EXPECT_EQ(view->Storage()->SearchHint(), 5);
  EXPECT_EQ(view->Find(TVyxRowValues{"A", 20.0}, QStringLiteral("Code,Price")), 1);
  EXPECT_EQ(view->Storage()->SearchHint(), 1);
}

TEST_F(FindFixture, ColumnTextNamingAnUnknownColumnRaises) {
  EXPECT_THROW(view->Find(TVyxRowValues{1}, QStringLiteral("Nope")), EVyxError);
}

TEST_F(FindFixture, FindRowCopiesTheSampleColumns) {
  TablePtr other = MakeTable(QStringLiteral("Other"));
  TVyxRecord* sample = Add(other.get(), 1, 30.0, "B");
  std::vector<TVyxColumn*> columns{other->Columns()->GetName(QStringLiteral("Code")),
                                   other->Columns()->GetName(QStringLiteral("Price"))};
  EXPECT_EQ(view->FindRow(sample, columns, {}), 2);
  columns.pop_back();
  EXPECT_EQ(view->FindRow(sample, columns, {loNearest, loLastRow}), 4);
}

TEST_F(FindFixture, FindOfARecordAndIndexOf) {
  TVyxRecord* row = table->Records()->GetRecord(3);
  EXPECT_EQ(view->Find(row), 3);
  EXPECT_EQ(view->IndexOf(row), 3);
  TablePtr other = MakeTable(QStringLiteral("Other"));
  // The stranger repeats the ID, price and code of the row at 3, yet IndexOf gives -1: it goes by
  // the record, not by its contents.
  TVyxRecord* stranger = Add(other.get(), 4, 40.0, "B");
  EXPECT_EQ(view->IndexOf(stranger), -1);
}

TEST_F(FindFixture, RefusesSearchOptionsOfItsOwnAndAnswersNothingWhenNotBuilt) {
  EXPECT_THROW(view->Find(TVyxRowValues{"A"}, TVyxLocateOptions{loNoKeyRow}), rtl::EAssertionFailed);
  EXPECT_THROW(view->Find(TVyxRowValues{"A"}, TVyxLocateOptions{loUseRowID}), rtl::EAssertionFailed);
  view->SetActive(false);
  EXPECT_EQ(view->Find(TVyxRowValues{"A"}), -1);
}

TEST_F(FindFixture, LocatorStaysUsableAfterAValueThatDoesNotConvert) {
  ViewPtr byPrice(table->Select(QStringLiteral("Price"), QString()));
  EXPECT_ANY_THROW(byPrice->Find(TVyxRowValues{"not a number"}, TVyxLocateOptions{}));
  // The raise must leave the table's locator detached, just as a search that ends normally would;
  // the search for 30.0 then shows that it can be used again.
  EXPECT_EQ(table->Locator()->State(), rsDetached);
  EXPECT_EQ(byPrice->Find(TVyxRowValues{30.0}, TVyxLocateOptions{}), 2);
}

TEST_F(FindFixture, LocateWithoutTheKeyRowFindsOnlyOthers) {
  table->SetPrimaryKey(QStringLiteral("ID"));
  TVyxView* primary = table->PrimaryView();
  int index;
  bool found;
  TVyxRecord* held = table->Records()->GetRecord(2);
  // held is the row with ID 3. loNoKeyRow leaves the searched record itself out, and as the key is
  // unique no other row can match.
  primary->Locate(held, nullptr, -1, {loNoKeyRow}, index, found);
  EXPECT_FALSE(found);
  // The new row has the same ID but another price and code, so it matches by the key alone and
  // finds held at position 2.
  VyxPtr<TVyxRecord> fresh(table->NewRow({3, 1.0, "Z"}, false));
  primary->Locate(fresh.get(), nullptr, -1, {loNoKeyRow}, index, found);
  EXPECT_TRUE(found);
  EXPECT_EQ(index, 2);
}

TEST(ViewOrder, UnsortedViewLocatesRowsOfItsTableByIdentityAndOthersByScan) {
  TablePtr table = MakeTable();
  for (int i = 0; i < 4; ++i) Add(table.get(), 10 - i, double(i), "X");
  ViewPtr view(table->Select(QString(), QString(), {}, true));
  EXPECT_EQ(view->Find(table->Records()->GetRecord(2)), 2);
  // Other records are compared over every column.
  VyxPtr<TVyxRecord> fresh(table->NewRow({8, 2.0, "X"}, false));
  EXPECT_EQ(view->Find(fresh.get()), 2);
  int index;
  bool found;
  // No row has a price of 7.0, so the scan fails; with loNearest the index is then the row count,
  // 4, the place after the last row.
  fresh->SetDataN(QStringLiteral("Price"), 7.0);
  view->Locate(fresh.get(), nullptr, -1, {loNearest}, index, found);
  EXPECT_FALSE(found);
  EXPECT_EQ(index, 4);
}


// The comparison of a row with a key read once answers as the comparer that
// reads the key every time: every order (case, direction, nulls, text kinds),
// every compare option, every pair of rows.
TEST(ViewOrder, AKeyReadOnceComparesAsTheComparer) {
  TablePtr table = MakeTable();
  table->Columns()->Add(QStringLiteral("Board"), dtChar)->SetLength(4);
  table->Columns()->Add(QStringLiteral("Wide"), dtWideString)->SetLength(6);
  const rtl::Variant codes[] = {QByteArray("ab"), QByteArray("AB"), QByteArray("a"), QByteArray("abc"), Null()};
  const rtl::Variant boards[] = {QByteArray("SMST"), QByteArray("smst"), QByteArray("SM"), Null()};
  const rtl::Variant prices[] = {1.5, -2.0, 0.0, Null()};
  const rtl::Variant wides[] = {QStringLiteral("x"), QStringLiteral("X"), Null()};
  int id = 0;
  // Braced initializers are evaluated from left to right, so the price and wide values are picked
  // with the id already raised: the first row gets ID 1, price -2.0 and wide X. The remainders
  // repeat, which gives the orders ties to settle.
  for (const rtl::Variant& code : codes)
    for (const rtl::Variant& board : boards)
      table->Insert({rtl::Variant(++id % 3), prices[id % 4], code, board, wides[id % 3]});
  const char* const orders[] = {"Board,Code",          "Board desc,Code nocase", "Code nocase desc,Price",
                                "Price desc,Board,ID", "Wide,Code desc",         "ID,Wide nocase,Board nocase desc"};
  const TVyxCompareOptions options[] = {{}, {coUseRowID}, {coNoCase}, {coPartial}, {coNoCase, coUseRowID}};
  for (const char* order : orders) {
    ViewPtr view(table->Select(QString::fromLatin1(order), QString()));
    TVyxViewRecords* rows = view->Records();
    for (const TVyxCompareOptions o : options) {
      // Called for its effect on the view, as the two comparisons below are given no options of
      // their own.
      view->GetComparer(o);
      for (int k = 0; k < rows->Count(); ++k) {
        TVyxRecord* key = rows->GetItem(k);
        TVyxView::TKeyValues values;
        view->ReadKeyValues(key, values);
        ASSERT_TRUE(values.Ready) << order;
        for (int i = 0; i < rows->Count(); ++i) {
          const int expected = view->CompareRecords(rows->GetItem(i), key);
          const int c = view->CompareWithKey(rows->GetItem(i), key, values);
          // Just the signs have to agree: results of -7 and -1 both reduce to -1.
          EXPECT_EQ((c > 0) - (c < 0), (expected > 0) - (expected < 0)) << order << ": row " << i << " key " << k;
        }
      }
    }
    view->GetComparer({});
  }
}

// Searches by leading values and by every row's values give the rows the
// plain list storage gives, over the same mixed orders.
TEST(ViewOrder, SearchesWithKeysReadOnceFindWhatTheListStorageFinds) {
  TablePtr table = MakeTable();
  table->Columns()->Add(QStringLiteral("Board"), dtChar)->SetLength(4);
  const rtl::Variant codes[] = {QByteArray("ab"), QByteArray("AB"), QByteArray("a"), QByteArray("abc"), Null()};
  const rtl::Variant boards[] = {QByteArray("SMST"), QByteArray("smst"), QByteArray("SM"), Null()};
  int id = 0;
  for (const rtl::Variant& code : codes)
    for (const rtl::Variant& board : boards) table->Insert({rtl::Variant(++id), rtl::Variant(double(id % 4)), code, board});
  rtl::Ref<KindFactory> factory(new KindFactory(StorageKind::Skip));
  table->SetStorageFactory(factory);
  for (const char* order : {"Board,Code", "Board nocase desc,Code nocase", "Code desc,Board,Price"}) {
    factory->Next = StorageKind::Skip;
    ViewPtr keyed(table->Select(QString::fromLatin1(order), QString()));
    factory->Next = StorageKind::List;
    ViewPtr plain(table->Select(QString::fromLatin1(order), QString()));
    // Takes the bare column names out of the order text: "Board nocase desc,Code nocase" gives
    // Board and Code.
    const QString first = QString::fromLatin1(order).section(QLatin1Char(' '), 0, 0).section(QLatin1Char(','), 0, 0);
    const QString second = QString::fromLatin1(order).section(QLatin1Char(','), 1, 1).section(QLatin1Char(' '), 0, 0);
    // Both views belong to one table, so a row taken from the first can supply the key for both.
    // Null codes and boards are searched for too.
    for (TVyxRecord* row : Rows(keyed.get()))
      for (TVyxLocateOptions o : {TVyxLocateOptions{}, TVyxLocateOptions{loNearest}, TVyxLocateOptions{loNoCase},
                                  TVyxLocateOptions{loNearest, loLastRow}}) {
        const TVyxRowValues one{row->GetDataN(first)};
        const TVyxRowValues two{row->GetDataN(first), row->GetDataN(second)};
        EXPECT_EQ(keyed->Find(one, o), plain->Find(one, o)) << order;
        EXPECT_EQ(keyed->Find(two, o), plain->Find(two, o)) << order;
      }
  }
}

}  // namespace
