// The grid's geometry: row and header heights, the indicator, fitting columns
// to the width, the row count with its focus rules, bounds and hit tests.
#include "grid_test_helpers.h"

#include <QFontMetrics>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace controls::test_support {
namespace {

// Compares the grid's computed geometry with sums worked out from column widths, row height and
// separator lines. Methods named Bounds answer in content coordinates, whose origin is the corner
// of the first body cell, while the Actual ones and the hit tests use viewport coordinates, which
// include header, indicator and scrolling. Tests that depend on a size call Show, and those that
// fit columns compare the result with the exact viewport width. Heights come from the font at run
// time, since they differ between machines.
class GridLayout : public ::testing::Test {
protected:
  void SetUp() override { EnsureGridApplication(); }
};

// A shown grid of the given viewport size: the presentation has its content area.
void Show(TTestGrid& Grid, int Width, int Height) {
  // A visible scroll bar would take space from the viewport and upset the exact widths. A hidden
  // one still has a value and a range, which the tests set and read.
  Grid.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Grid.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Grid.resize(Width, Height);
  Grid.show();
}

TEST_F(GridLayout, RowAndHeaderHeightsComeFromTheFont) {
  TTestGrid grid;
  grid.AddColumn("A", 50);
  Show(grid, 300, 200);
  const int text = QFontMetrics(grid.Font()).height();
  // Two pixels are added to the text for a row and six for the header: a text height of 15 gives
  // 17 and 21.
  EXPECT_EQ(grid.Model()->RowHeight(), text + 2);
  EXPECT_EQ(grid.Model()->HeaderHeight(), text + 6);
  EXPECT_EQ(grid.RowAxis().BodyOffset, text + 6);

  grid.Header()->SetOptions(TDrunHeaderOptions{dhoVisible, dhoTinySize});
  EXPECT_EQ(grid.Model()->HeaderHeight(), 5);
  EXPECT_EQ(grid.RowAxis().BodyOffset, 5);
  grid.Header()->SetOptions(TDrunHeaderOptions{});
  EXPECT_EQ(grid.RowAxis().BodyOffset, 0) << "row 0 starts at the top of the content area";
  EXPECT_EQ(grid.GetActualRowBounds(0).Top, 0);

  // The handler's height replaces the one taken from the font, but it is applied here through the
  // Relayout call that follows.
  grid.OnDefaultRowHeight = [](TCustomDrunGrid*, const QFont&, int& Height) { Height = 30; };
  grid.Relayout();
  EXPECT_EQ(grid.Model()->RowHeight(), 30);
}

TEST_F(GridLayout, IndicatorOnlyWithAColumn) {
  TTestGrid grid;
  Show(grid, 300, 200);
  EXPECT_EQ(grid.ColumnAxis().BodyOffset, 0);
  grid.AddColumn("A", 50);
  EXPECT_EQ(grid.ColumnAxis().BodyOffset, 12);
  // Clears just the indicator's bit, so the other options cannot be the cause of the change.
  grid.SetOptions(TDrunGridOptions::FromBits(grid.Options().Bits() & ~(1u << dgoIndicator)));
  EXPECT_EQ(grid.ColumnAxis().BodyOffset, 0);
}

TEST_F(GridLayout, FitToWidthDistributesTheRemainderFromTheLastColumn) {
  struct Case {
    int viewport;
    std::vector<int> widths;
  };
  // The three separator lines come off first. For 400 that leaves 397, or 132 each with 1 over,
  // which goes to the last column; for 301 it leaves 298, or 99, 99 and 100.
  const Case cases[] = {
      {303, {100, 100, 100}},
      {400, {132, 132, 133}},
      {301, {99, 99, 100}},
  };
  for (const Case& c : cases) {
    TTestGrid grid;
    grid.SetOptions(TDrunGridOptions{dgoColLines, dgoRowLines});
    for (const char* caption : {"A", "B", "C"}) grid.AddColumn(caption, 100);
    Show(grid, c.viewport, 200);
    TDrunGridOptions options = grid.Options();
    options.Include(dgoFitWidth);
    std::vector<int> sized;
    grid.OnColumnSized = [&](TCustomDrunGrid*, int Index) { sized.push_back(Index); };
    grid.SetOptions(options);
    std::vector<int> widths;
    for (int i = 0; i < 3; ++i) widths.push_back(grid.ColumnByCell(i)->Width());
    EXPECT_EQ(widths, c.widths) << "viewport " << c.viewport;
    EXPECT_TRUE(sized.empty()) << "fitting is no user sizing";
    EXPECT_EQ(grid.ColumnAxis().FullExtent, c.viewport);
  }
}

TEST_F(GridLayout, FitHappensOnceAfterSwitchingOn) {
  TTestGrid grid;
  grid.SetOptions(TDrunGridOptions{dgoColLines, dgoFitWidth});
  for (const char* caption : {"A", "B"}) grid.AddColumn(caption, 100);
  Show(grid, 400, 200);
  // The 2 stands for the two column lines.
  EXPECT_EQ(grid.ColumnByCell(0)->Width() + grid.ColumnByCell(1)->Width() + 2, 400);
  // The fit is still switched on, yet the columns no longer fill the width: a later sizing does
  // not start another fit.
  grid.ColumnByCell(0)->SetWidth(50);
  EXPECT_EQ(grid.ColumnByCell(0)->Width(), 50) << "the user's later sizing stands";
}

TEST_F(GridLayout, ColumnAtMinimumStaysWhileOthersAbsorbTheRest) {
  TTestGrid grid;
  grid.SetOptions(TDrunGridOptions{dgoColLines});
  TDrunGridColumn* narrow = grid.AddColumn("A", 100);
  narrow->SetMinWidth(80);
  grid.AddColumn("B", 100);
  grid.AddColumn("C", 100);
  Show(grid, 200, 100);
  grid.SetOptions(TDrunGridOptions{dgoColLines, dgoFitWidth});
  // After three lines, 197 pixels remain, which is under 66 for each column. A stays at its
  // minimum of 80 and the other two share the remaining 117.
  EXPECT_EQ(narrow->Width(), 80);
  EXPECT_EQ(grid.ColumnByCell(1)->Width() + grid.ColumnByCell(2)->Width() + 3 + 80, 200);
}

TEST_F(GridLayout, SetupRowsWithKeepOnLast) {
  struct Case {
    bool lastOnTop;
    int from, to, focusedBefore;
    int expectFocus;
    bool expectAtEnd;
  };
  // A grid filled from empty, or one focused on its last row, follows the new row. That is the
  // last row, 49 or 50, normally, and row 0 with dgoLastOnTop, where even a focus on row 49 jumps
  // to the top.
  const Case cases[] = {
      {false, 0, 50, -1, 49, true},
      {true, 0, 50, -1, 0, false},
      {false, 50, 51, 49, 50, true},
      {true, 50, 51, 49, 0, false},
  };
  for (const Case& c : cases) {
    TTestGrid grid;
    TDrunGridOptions options{dgoColLines, dgoRowLines, dgoKeepOnLast, dgoMultiSelect};
    if (c.lastOnTop) options.Include(dgoLastOnTop);
    grid.SetOptions(options);
    grid.AddColumn("A", 50);
    Show(grid, 200, 150);
    if (c.from > 0) {
      grid.SetupRows(c.from, false);
      grid.verticalScrollBar()->setValue(0);
      // The false keeps the grid from scrolling to the row, so the view is still at the top when
      // the new row arrives.
      grid.MoveFocusTo(TPoint{0, c.focusedBefore}, false, {});
    }
    const int scrollBefore = grid.verticalScrollBar()->value();
    grid.Log.clear();
    grid.SetupRows(c.to, true);
    EXPECT_EQ(grid.Current().Y, c.expectFocus) << c.from << " -> " << c.to;
    const QScrollBar* v = grid.verticalScrollBar();
    if (c.expectAtEnd)
      EXPECT_EQ(v->value(), v->maximum());
    else
      EXPECT_EQ(v->value(), 0);
    EXPECT_GT(v->maximum(), 0);
    if (c.from > 0) {
      EXPECT_EQ(scrollBefore, 0);
    }
    EXPECT_EQ(grid.Selection()->Count(), 1) << "the followed row is selected alone";
    EXPECT_TRUE(grid.Selection()->Contains(c.expectFocus));
    EXPECT_EQ(grid.Selection()->Updates, 1);
    EXPECT_NE(grid.TakeLog().find("RowNoChange"), std::string::npos);
  }
}

TEST_F(GridLayout, KeepOnLastFromTheLastRowDoesNotShowTheNewRowBeforeScrolling) {
  TTestGrid grid;
  grid.SetOptions(TDrunGridOptions{dgoKeepOnLast});
  grid.AddColumn("A", 50);
  Show(grid, 200, 150);
  grid.SetupRows(50, false);
  grid.MoveFocusTo(TPoint{0, 49}, false, {});
  grid.verticalScrollBar()->setValue(0);
  // Starts at -1, a value no scroll bar here reports, so the check for 0 also proves that the
  // handler ran.
  int scrollAtFocus = -1;
  grid.OnFocusCell = [&](TCustomDrunGrid* G, TPoint) { scrollAtFocus = G->verticalScrollBar()->value(); };
  grid.SetupRows(51, false);
  EXPECT_EQ(grid.Current().Y, 50);
  EXPECT_EQ(scrollAtFocus, 0) << "moved without showing";
  EXPECT_EQ(grid.verticalScrollBar()->value(), grid.verticalScrollBar()->maximum());
}

TEST_F(GridLayout, RowCountEventOnlyOnARealChange) {
  TTestGrid grid;
  grid.AddColumn("A", 50);
  grid.ClearRows();
  EXPECT_EQ(grid.TakeLog().find("RowNoChange"), std::string::npos) << "clearing an empty grid";
  grid.SetupRows(5, false);
  EXPECT_NE(grid.TakeLog().find("RowNoChange"), std::string::npos);
  // The same count again must stay silent, just like clearing an empty grid above.
  grid.SetupRows(5, false);
  EXPECT_EQ(grid.TakeLog().find("RowNoChange"), std::string::npos) << "same count";
  grid.ClearRows();
  EXPECT_NE(grid.TakeLog().find("RowNoChange"), std::string::npos);
  EXPECT_EQ(grid.RowCount(), 0);
}

TEST_F(GridLayout, ValidateFocusFindsACellAfterRowsGo) {
  TTestGrid grid;
  grid.AddColumn("A", 50);
  grid.AddColumn("B", 50);
  grid.SetupRows(10, false);
  EXPECT_EQ(grid.Current(), (TPoint{0, 0})) << "a fresh grid focuses the first cell";
  grid.MoveFocusTo(TPoint{1, 8}, false, {});
  // Row 8 no longer exists among four rows, so the focus falls back to row 3 and keeps column 1.
  grid.SetupRows(4, false);
  EXPECT_EQ(grid.Current(), (TPoint{1, 3})) << "the last row, the same column";
}

TEST_F(GridLayout, BoundsAndHitTests) {
  TTestGrid grid;  // indicator, column and row lines of 1
  grid.AddColumn("A", 50);
  grid.AddColumn("B", 70);
  TDrunGridColumn* hidden = grid.AddColumn("H", 30);
  grid.AddColumn("C", 40);
  // An empty option set drops dcoVisible. The column keeps its index, so C is still cell 3
  // although it is drawn third.
  hidden->SetOptions(TDrunColumnOptions{});
  Show(grid, 400, 300);
  grid.SetupRows(100, false);
  const int rh = grid.Model()->RowHeight(), header = grid.RowAxis().BodyOffset;

  EXPECT_EQ(grid.GetRowBounds(-2), TRect{});
  // The header lies above the origin and the indicator left of it. The total width is 12 + 50 + 1
  // + 70 + 1 + 40 + 1 = 175, and its right end is 175 - 12 = 163.
  EXPECT_EQ(grid.GetRowBounds(-1), (TRect{-12, -header, 12 + 50 + 1 + 70 + 1 + 40 + 1 - 12, 0}));
  EXPECT_EQ(grid.GetRowBounds(3), (TRect{-12, 3 * (rh + 1), 163, 3 * (rh + 1) + rh}));
  EXPECT_EQ(grid.GetColBounds(-1).Left, -12);
  EXPECT_EQ(grid.GetColBounds(-1).Right, 0);
  EXPECT_EQ(grid.GetColBounds(1).Left, 51);
  EXPECT_EQ(grid.GetColBounds(3).Left, 51 + 71) << "the hidden column adds nothing";
  EXPECT_EQ(grid.GetColBounds(2).Right - grid.GetColBounds(2).Left, 0);
  EXPECT_EQ(grid.GetCellBounds(TPoint{1, 2}), (TRect{51, 2 * (rh + 1), 121, 2 * (rh + 1) + rh}));

  // Scrolls by exactly one row and its line, so row 2 now appears where row 1 was.
  grid.verticalScrollBar()->setValue(rh + 1);
  const TRect actual = grid.GetActualCellBounds(TPoint{1, 2});
  EXPECT_EQ(actual, (TRect{12 + 51, header + (rh + 1), 12 + 121, header + (rh + 1) + rh}));
  EXPECT_EQ(grid.GetActualRowBounds(2).Top, actual.Top);

  struct Hit {
    TPoint point;
    TPoint cell;
  };
  const Hit hits[] = {
      {{12 + 60, header + 1}, {1, 1}},               // scrolled by one row
      {{12 + 5, 2}, {0, -1}},                        // header
      {{5, header + 1}, {-1, 1}},                    // indicator
      {{12 + 51 + 71 + 5, header + 1}, {3, 1}},      // after the hidden column
      {{390, header + 1}, kNoCell},                  // right of the columns
  };
  for (const Hit& h : hits) EXPECT_EQ(grid.GetCellAtPoint(h.point), h.cell) << h.point.X << "," << h.point.Y;
  EXPECT_EQ(grid.GetColAtPoint(TPoint{12 + 60, 0}), 1);
  // The point is two rows below the header, and the scrolled row makes it row 3.
  EXPECT_EQ(grid.GetRowAtPoint(TPoint{0, header + 2 * (rh + 1)}), 3);
}

TEST_F(GridLayout, VariableHeightSumsEqualTheFixedPitch) {
  TTestGrid grid;
  grid.AddColumn("A", 50);
  Show(grid, 300, 200);
  grid.SetupRows(1000, false);
  std::vector<TRect> fixed;
  // The first two rows, one in the middle and the last: a rounding or line error in the sum would
  // grow with the row number.
  for (int r : {0, 1, 17, 999}) fixed.push_back(grid.GetRowBounds(r));
  const TPoint probe{20, grid.RowAxis().BodyOffset + 100};
  const TPoint hitFixed = grid.GetCellAtPoint(probe);
  TDrunGridOptions options = grid.Options();
  // No handler supplies differing heights, so adding up the rows must give the same result as
  // multiplying by the pitch.
  options.Include(dgoVarHeight);
  grid.SetOptions(options);
  std::vector<TRect> summed;
  for (int r : {0, 1, 17, 999}) summed.push_back(grid.GetRowBounds(r));
  EXPECT_EQ(summed, fixed);
  EXPECT_EQ(grid.GetCellAtPoint(probe), hitFixed);
}

TEST_F(GridLayout, FixedColumnsStayWhenScrolledSideways) {
  TTestGrid grid;
  grid.SetOptions(TDrunGridOptions{dgoColLines});
  TDrunGridColumn* a = grid.AddColumn("A", 100);
  grid.AddColumn("B", 100);
  grid.AddColumn("C", 300);
  // SetOptions replaces the whole set, so dcoVisible has to be named again or the column would
  // disappear.
  a->SetOptions(TDrunColumnOptions{dcoVisible, dcoFixed});
  Show(grid, 250, 200);
  grid.SetupRows(3, false);
  EXPECT_EQ(grid.ColumnAxis().FixedCount, 1);
  EXPECT_EQ(grid.ColumnAxis().FixedBound, 101);
  grid.horizontalScrollBar()->setValue(50);
  EXPECT_EQ(grid.GetActualCellBounds(TPoint{0, 0}).Left, 0);
  // B now starts at 51, underneath A, which covers 0 to 99. At x = 60 both columns lie under the
  // point and the fixed one wins.
  EXPECT_EQ(grid.GetActualCellBounds(TPoint{1, 0}).Left, 101 - 50);
  EXPECT_EQ(grid.GetCellAtPoint(TPoint{60, grid.RowAxis().BodyOffset + 1}).X, 0) << "the fixed column covers B";
}

}  // namespace
}  // namespace controls::test_support

namespace controls::test_support {
namespace {

// With the focus on the first row or in the middle, new rows leave it where it is.
TEST(GridRows, KeepOnLastLeavesAFocusAwayFromTheEnd) {
  EnsureGridApplication();
  struct Case {
    int focused;
    int selectedBefore;  // rows selected before the change, from the focused one
    int expectSelected;
  };
  // A focus on row 0 keeps one or two selected rows and scrolls to the top; a focus on row 10
  // keeps its place on the screen.
  const Case cases[] = {{0, 1, 1}, {0, 2, 2}, {10, 1, 1}};
  for (const Case& c : cases) {
    TTestGrid grid;
    grid.SetOptions(TDrunGridOptions{dgoRowLines, dgoKeepOnLast, dgoMultiSelect});
    grid.AddColumn("A", 50);
    grid.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid.resize(200, 150);
    grid.show();
    grid.SetupRows(50, false);
    grid.MoveFocusTo(TPoint{0, c.focused}, true, {smAnchor, smClear, smSelect});
    for (int i = 1; i < c.selectedBefore; ++i) grid.SetRowSelected(c.focused + i, true);
    // The view is moved off the top in either case, so a position of 0 afterwards can only come
    // from adding the rows.
    grid.verticalScrollBar()->setValue(c.focused == 0 ? 40 : 60);
    // Measured after the scrolling and before the new rows, as this is the place the row must
    // still have afterwards.
    const int screenTop = grid.GetActualRowBounds(c.focused).Top;
    grid.SetupRows(55, false);
    EXPECT_EQ(grid.Current().Y, c.focused);
    if (c.focused == 0)
      EXPECT_EQ(grid.verticalScrollBar()->value(), 0) << "the first row is scrolled to the top";
    else
      EXPECT_EQ(grid.GetActualRowBounds(c.focused).Top, screenTop) << "the focused row keeps its place";
    EXPECT_EQ(grid.Selection()->Count(), c.expectSelected);
  }
}

}  // namespace
}  // namespace controls::test_support
