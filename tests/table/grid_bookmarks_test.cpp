/*
 * Exercises a set of marked grid rows that is addressed by view position but remembers the rows
 * themselves. A position is translated through the grid's link to the view at the moment of the
 * call, so sorting moves the marks along with their rows. Rows that a filter hides stay marked
 * until Update is called, whereas deleted rows drop out by themselves.
 */
#include "table/grid_bookmarks.h"

#include <gtest/gtest.h>

#include "table/record.h"
#include "table/view.h"
#include "table/view_link.h"
#include "table/view_storage.h"
#include "table_fixtures.h"

using namespace table;
using namespace tabletest;

namespace {

// IDs 0..5 in a view sorted by ID, with a grid's link on it.
struct Grid {
  // Members are destroyed in reverse order, so the link goes first, then the view, then the table
  // the view selects from.
  TablePtr table = MakeTable(QStringLiteral("T"), {{"ID", dtInteger}});
  ViewPtr view;
  TVyxViewHandler link;
  std::vector<TVyxRecord*> rows;
  Grid() {
    for (int i = 0; i < 6; ++i) rows.push_back(table->Insert({Int(i)}));
    view.reset(table->Select(QStringLiteral("ID"), QString()));
    link.SetView(view.get());
  }
  int Position(TVyxRecord* row) { return view->IndexOf(row); }
};

}  // namespace

TEST(GridBookmarks, PositionsMapToRowsOfTheView) {
  Grid g;
  TVyxGridBookmarks marks(&g.link);
  marks.Append(3);
  // Marking the same row twice keeps one mark, and removing an unmarked position or adding one
  // past the end changes nothing.
  marks.Append(3);
  EXPECT_EQ(marks.Count(), 1);
  marks.Remove(4);
  EXPECT_EQ(marks.Count(), 1);
  EXPECT_FALSE(marks.Contains(-1));
  EXPECT_FALSE(marks.Contains(99));
  marks.Append(99);
  EXPECT_EQ(marks.Count(), 1);
  EXPECT_TRUE(marks.Contains(3));
  EXPECT_EQ(marks.GetItem(0), g.rows[3]);

  // The mark follows the row, not the position.
  g.view->SetOrderBy(QStringLiteral("ID desc"));
  // Descending order is 5, 4, 3, 2, 1, 0, so the row with ID 3 moves from position 3 to position
  // 2.
  EXPECT_EQ(g.Position(g.rows[3]), 2);
  EXPECT_TRUE(marks.Contains(2));
  EXPECT_FALSE(marks.Contains(3));
  marks.Remove(2);
  EXPECT_EQ(marks.Count(), 0);
}

TEST(GridBookmarks, UpdateDropsRowsThatLeftTheViewAndAllWithoutOne) {
  Grid g;
  TVyxGridBookmarks marks(&g.link);
  for (int i : {1, 4}) marks.Append(i);
  // The filter keeps IDs 0 to 2, so of the marked rows 1 and 4 only the first is still in the
  // view.
  g.view->SetFilter(QStringLiteral("ID < 3"));
  EXPECT_EQ(marks.Count(), 2);  // until the grid asks
  marks.Update();
  ASSERT_EQ(marks.Count(), 1);
  EXPECT_EQ(marks.GetItem(0), g.rows[1]);

  g.view.reset();
  EXPECT_EQ(marks.Count(), 1);
  EXPECT_EQ(marks.GetItem(0), g.rows[1]);  // readable without a view
  EXPECT_FALSE(marks.Contains(0));
  marks.Update();
  EXPECT_EQ(marks.Count(), 0);
}

TEST(GridBookmarks, DeletedRowsLeaveAtOnce) {
  Grid g;
  TVyxGridBookmarks marks(&g.link);
  for (int i : {0, 2, 5}) marks.Append(i);
  // Update has not been called yet, so the count below shows that the deletion itself removed the
  // mark.
  g.rows[2]->Delete();
  ASSERT_EQ(marks.Count(), 2);
  for (int i = 0; i < marks.Count(); ++i) EXPECT_NE(marks.GetItem(i), g.rows[2]);
  EXPECT_TRUE(marks.Contains(g.rows[5]));
  marks.Update();
  EXPECT_EQ(marks.Count(), 2);

  // The whole table going takes every mark with it.
  g.view.reset();
  // The view is released before the table it was selected from.
  g.table.reset();
  EXPECT_EQ(marks.Count(), 0);
}

TEST(GridBookmarks, RowsOfAnotherTableAreNotTaken) {
  Grid g;
  TablePtr other = MakeTable(QStringLiteral("U"), {{"ID", dtInteger}});
  TVyxRecord* foreign = other->Insert({Int(1)});
  TVyxGridBookmarks marks(&g.link);
  marks.Append(0);
  // The foreign row has ID 1, as one of the grid's rows does, so a match by value instead of by
  // record would wrongly accept it.
  marks.Append(foreign);
  EXPECT_EQ(marks.Count(), 1);
  EXPECT_FALSE(marks.Contains(foreign));
}

TEST(GridBookmarks, PositionsDoNothingWhileTheViewIsNotActual) {
  Grid g;
  TVyxGridBookmarks marks(&g.link);
  marks.Append(1);
  // An inactive view gives positions no meaning, so neither call below may add or drop a mark; the
  // existing one stays readable by index.
  g.view->SetActive(false);
  ASSERT_FALSE(g.view->Actual());
  EXPECT_FALSE(marks.Contains(0));
  marks.Append(0);
  marks.Remove(1);
  EXPECT_EQ(marks.Count(), 1);
  EXPECT_EQ(marks.GetItem(0), g.rows[1]);
}
