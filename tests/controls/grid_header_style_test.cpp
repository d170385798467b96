// What the grid's presentation adds around the header: a double click on a
// sizing grip fits the column left of it, the combo button shows on hover or
// while its column's combo is active, and the separators take the line width.
#include "grid_test_helpers.h"

#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace controls::test_support {
namespace {

// Sends mouse events to the viewport of a shown grid and reads the outcome from column widths,
// axis extents and the pixels of a snapshot. The fixture gives each test three columns of 100
// pixels and ten rows, and its helpers turn a header item, a cell in row -1, into viewport points.
// Whether a combo button is visible is judged by counting blue arrow pixels, so those checks
// depend on where the button is drawn.
class GridHeaderStyle : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureGridApplication();
    grid = std::make_unique<TTestGrid>();
    for (const char* caption : {"Code", "Name", "Price"}) columns.push_back(grid->AddColumn(caption, 100));
    grid->resize(500, 300);
    grid->show();
    grid->SetupRows(10, false);
  }
  // Aims at the separator before the column. With a line of 1, 1 / 2 is 0 and the point is Left -
  // 1, the line's own pixel.
  QPoint LeftEdge(int Col) {
    const TRect r = grid->GetActualCellBounds(TPoint{Col, -1});
    return QPoint(r.Left - grid->ColumnAxis().LineExtent / 2 - 1, (r.Top + r.Bottom) / 2);
  }
  QPoint Centre(int Col) {
    const TRect r = grid->GetActualCellBounds(TPoint{Col, -1});
    return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }
  // Pixels of the combo arrow inside the button's square of a header item.
  int ComboPixels(int Col) {
    const TRect item = grid->GetActualCellBounds(TPoint{Col, -1});
    const QImage image = grid->Snapshot();
    int blue = 0;
    // The button's square begins 18 pixels from the bottom and right, and the last 3 are left out.
    // For a bottom of 20, y runs from 2 to 16.
    for (int y = item.Bottom - 18; y < item.Bottom - 3; ++y)
      for (int x = item.Right + 1 - 18; x < item.Right + 1 - 3; ++x) blue += IsMarkBlue(image.pixel(x, y));
    return blue;
  }
  void Leave() {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(grid->viewport(), &leave);
  }

  std::unique_ptr<TTestGrid> grid;
  std::vector<TSortableColumn*> columns;
};

TEST_F(GridHeaderStyle, DoubleClickOnALeftGripFitsThePreviousColumn) {
  // All three columns get the same optimal width, so fitting a wrong one would show up as 150
  // instead of 100.
  for (TSortableColumn* column : columns) column->Optimal = 150;
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, LeftEdge(2));
  EXPECT_EQ(columns[1]->Width(), 150) << "the grip left of the third column belongs to the second";
  EXPECT_EQ(columns[2]->Width(), 100);
  EXPECT_EQ(columns[0]->Width(), 100);
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, LeftEdge(0));
  EXPECT_EQ(columns[0]->Width(), 100) << "no column before the first";
}

TEST_F(GridHeaderStyle, TheComboButtonShowsOnHoverOrWhileActive) {
  bool active = false;
  // The flag is captured by reference: setting it later changes the answer for column 2 without a
  // new handler.
  grid->OnColComboActive = [&](TCustomDrunGrid*, int Index, bool& Allow) { Allow = active && Index == 2; };
  grid->Header()->SetOptions(TDrunHeaderOptions{dhoVisible, dhoCombobox});
  EXPECT_EQ(ComboPixels(1), 0) << "inactive and not hovered";
  QTest::mouseMove(grid->viewport(), Centre(1));
  EXPECT_GT(ComboPixels(1), 0) << "hovered";
  Leave();
  EXPECT_EQ(ComboPixels(1), 0) << "the mouse left";
  active = true;
  // Changing the flag tells the grid nothing, so the header row is invalidated before the next
  // snapshot.
  grid->InvalidateRow(-1);
  EXPECT_GT(ComboPixels(2), 0) << "active stays shown without the mouse";

  grid->Header()->SetOptions(TDrunHeaderOptions{dhoVisible, dhoCombobox, dhoTinySize});
  QTest::mouseMove(grid->viewport(), QPoint(Centre(2).x(), 2));
  EXPECT_EQ(grid->RowAxis().BodyOffset, TCustomDrunGrid::kTinyHeaderHeight);
  std::vector<int> clicked;
  grid->OnColumnCombo = [&](TCustomDrunGrid*, int Index) { clicked.push_back(Index); };
  const TRect item = grid->GetActualCellBounds(TPoint{2, -1});
  // Ten pixels from the right edge would fall inside the 18 pixel button square of a header of
  // normal size.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(item.Right - 10, 2));
  EXPECT_TRUE(clicked.empty()) << "a tiny header has no combo button";
}

TEST_F(GridHeaderStyle, SeparatorsTakeALineWidthAboveOne) {
  struct Case {
    int width;
    bool colLines, rowLines;
    int colExtent, rowExtent;
  };
  // A width above 1 applies to both directions even with the line options off. At 1 or 0 the
  // options decide, so {0, true, true} still yields lines of 1.
  const Case cases[] = {
      {3, false, false, 3, 3}, {3, true, true, 3, 3}, {1, true, false, 1, 0},
      {1, false, true, 0, 1},  {0, true, true, 1, 1}, {0, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    TDrunGridOptions options = grid->Options();
    c.colLines ? options.Include(dgoColLines) : options.Exclude(dgoColLines);
    c.rowLines ? options.Include(dgoRowLines) : options.Exclude(dgoRowLines);
    grid->SetOptions(options);
    grid->SetLineWidth(c.width);
    EXPECT_EQ(grid->ColumnAxis().LineExtent, c.colExtent) << c.width << c.colLines;
    EXPECT_EQ(grid->RowAxis().LineExtent, c.rowExtent) << c.width << c.rowLines;
  }
  // The rows are laid out with the wider separator.
  grid->SetLineWidth(3);
  // The last case switched both line options off, so the gap comes from the width alone: rows 20
  // high start 23 apart.
  EXPECT_EQ(grid->GetActualRowBounds(1).Top - grid->GetActualRowBounds(0).Top, grid->GetEffectiveRowHeight() + 3);
}

}  // namespace
}  // namespace controls::test_support
