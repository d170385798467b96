// The grid's painting: the colour functions, stripes, the selection tint, the
// format step's two passes, sort marks, and check boxes, read back from images
// painted on the offscreen platform.
#include "grid_test_helpers.h"

#include "controls/grid/paint_colors.h"

#include <QApplication>
#include <QPainter>
#include <gtest/gtest.h>

namespace controls::test_support {
namespace {

// Paints grids into images and compares single pixels, or counts of blue pixels, with colours
// worked out through the same AverageColor function that the first test checks against fixed
// numbers. Prepare builds a bare two-column grid, Snapshot paints it, and CellPixel finds a cell's
// centre in the picture. Other tests count handler calls or read CellStates directly, which needs
// no image. The sort mark tests leave captions empty, so that no header text gets into the pixel
// counts. As in the option tests, SetUp has the application ready before a widget is built.
class GridPaint : public ::testing::Test {
protected:
  void SetUp() override { EnsureGridApplication(); }
};

TEST(PaintColors, AverageAndMix) {
  // Each channel is halved with the remainder dropped: (0 + 255) / 2 = 127, or 7F.
  EXPECT_EQ(AverageColor(0xFF000000, 0xFFFFFFFF), 0xFF7F7F7Fu);
  EXPECT_EQ(AverageColor(0x00000000, 0xFFFFFFFF), 0x7F7F7F7Fu) << "alpha is averaged too";
  struct Case {
    uint32_t a, b;
    int part, whole;
    uint32_t expect;
  };
  // A part equal to or above the whole gives A, and a part or whole of 0 gives B, which also
  // avoids dividing by zero. Both return the colour untouched, alpha included, while a real mix is
  // opaque. In the last row one division of the sum would give 040506, since (10 + 2) / 3 = 4;
  // dividing each share separately gives 3 + 0 = 3.
  const Case cases[] = {
      {0xFF808080, 0x00000000, 1, 4, 0xFF202020},  // a quarter of A, opaque
      {0xFF000000, 0x00FFFFFF, 1, 4, 0xFFBFBFBF},  // three quarters of B
      {0x12345678, 0x9ABCDEF0, 4, 4, 0x12345678},  // A unchanged
      {0x12345678, 0x9ABCDEF0, 9, 4, 0x12345678},
      {0x12345678, 0x9ABCDEF0, 0, 4, 0x9ABCDEF0},  // B unchanged
      {0x12345678, 0x9ABCDEF0, 1, 0, 0x9ABCDEF0},
      {0xFF0A0B0C, 0xFF010203, 1, 3, 0xFF030406},  // two integer divisions per channel: 3+0, 3+1, 4+2
  };
  for (const Case& c : cases)
    EXPECT_EQ(MixColors(c.a, c.b, c.part, c.whole), c.expect) << std::hex << c.a << " " << c.b << " " << c.part;
}

// A grid of plain rows (no lines, no indicator, no header) so that pixels are easy to find.
void Prepare(TTestGrid& Grid, TDrunGridOptions Options, int Rows = 6) {
  Grid.SetOptions(Options);
  // The empty set also drops dhoVisible, so row 0 is not pushed down by a header.
  Grid.Header()->SetOptions(TDrunHeaderOptions{});
  // With no lines or indicator, column A covers pixels 0 to 59 and B starts at 60. Tests that give
  // exact positions rely on this.
  Grid.AddColumn("A", 60);
  Grid.AddColumn("B", 60);
  Grid.resize(200, 200);
  Grid.show();
  Grid.SetupRows(Rows, false);
}

QRgb CellPixel(TTestGrid& Grid, const QImage& Image, int Col, int Row) {
  // The bounds come from the live grid, not from the image, so the snapshot must have been taken
  // with the same layout. The centre keeps clear of cell edges.
  const TRect r = Grid.GetActualCellBounds(TPoint{Col, Row});
  return Image.pixel((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
}

TEST_F(GridPaint, StripesEveryStepPlusOneRow) {
  TTestGrid grid;
  Prepare(grid, TDrunGridOptions{});
  grid.SetHiliteStep(1);
  const QImage image = grid.Snapshot();
  // White and D3D3D3 average to (255 + 211) / 2 = 233, or E9, in each colour channel.
  const QRgb stripe = QColor::fromRgba(AverageColor(0xFFFFFFFF, 0xFFD3D3D3)).rgba();
  EXPECT_EQ(CellPixel(grid, image, 1, 0), 0xFFFFFFFFu);
  EXPECT_EQ(CellPixel(grid, image, 1, 1), stripe);
  EXPECT_EQ(CellPixel(grid, image, 1, 2), 0xFFFFFFFFu);
  EXPECT_EQ(CellPixel(grid, image, 1, 3), stripe);
  // A stripe falls on the last row of every group of step + 1. Step 1 marks rows 1 and 3; step 2
  // moves the first stripe to row 2 and leaves row 1 plain.
  grid.SetHiliteStep(2);
  const QImage second = grid.Snapshot();
  EXPECT_EQ(CellPixel(grid, second, 1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(CellPixel(grid, second, 1, 2), stripe) << "row mod 3 = 2";
}

TEST_F(GridPaint, SelectedRowIsTintedAndFormatColoursCount) {
  TTestGrid grid;
  Prepare(grid, TDrunGridOptions{dgoMultiSelect, dgoHideFocus});
  grid.SetRowSelected(2, true);
  grid.OnFormatCell = [](TCustomDrunGrid*, TDrunCanvas& Canvas, TRect&, TPoint Cell, TZarelDrawStates) {
    if (Cell.Y == 4) Canvas.FillColor = 0xFF00FF00;
  };
  const QImage image = grid.Snapshot();
  // The tint is the average of white and the selection colour, FFD4EAFF: (255 + 170) / 2 = 212 is
  // D4 and (255 + 213) / 2 = 234 is EA.
  EXPECT_EQ(CellPixel(grid, image, 1, 2), QColor::fromRgba(AverageColor(0xFFFFFFFF, 0xFFAAD5FF)).rgba());
  EXPECT_EQ(CellPixel(grid, image, 1, 3), 0xFFFFFFFFu);
  EXPECT_EQ(CellPixel(grid, image, 1, 4), 0xFF00FF00u) << "a format handler's fill";
}

TEST_F(GridPaint, FocusStatesFollowTheHideFocusRule) {
  TTestGrid grid;
  Prepare(grid, TDrunGridOptions{dgoMultiSelect, dgoHideFocus, dgoRowHilight});
  // The empty set moves the focus without selecting row 1. The vyxPressed seen on that row at the
  // end therefore comes from dgoRowHilight, not from the selection.
  grid.MoveFocusTo(TPoint{1, 1}, false, {});
  grid.SetRowSelected(3, true);
  ASSERT_FALSE(grid.hasFocus());
  EXPECT_TRUE(grid.CellStates(1, 1).IsEmpty()) << "hidden focus of an unfocused grid";
  EXPECT_EQ(grid.CellStates(0, 3), TZarelDrawStates{vyxPressed}) << "a selected row still is";
  TDrunGridOptions options = grid.Options();
  options.Exclude(dgoHideFocus);
  grid.SetOptions(options);
  EXPECT_EQ(grid.CellStates(0, 1), (TZarelDrawStates{vyxCurrent, vyxPressed}));
  EXPECT_EQ(grid.CellStates(1, 1), (TZarelDrawStates{vyxCurrent, vyxPressed})) << "focused cell of an unfocused grid";
}

TEST_F(GridPaint, FocusedCellOfAFocusedGridKeepsItsPlainBackground) {
  TTestGrid grid;
  Prepare(grid, TDrunGridOptions{dgoMultiSelect, dgoHideFocus});
  grid.MoveFocusTo(TPoint{1, 2}, false, {smAnchor, smClear, smSelect});
  grid.activateWindow();
  grid.setFocus();
  // Activation and focus arrive as events, so they must be processed before hasFocus() can be
  // relied on. Some platforms never grant focus, hence the skip.
  QApplication::processEvents();
  if (!grid.hasFocus()) GTEST_SKIP() << "the platform gives no input focus";
  EXPECT_EQ(grid.CellStates(1, 2), (TZarelDrawStates{vyxCurrent, vyxFocused, vyxPressed}));
  const QImage image = grid.Snapshot();
  const QRgb tint = QColor::fromRgba(AverageColor(0xFFFFFFFF, 0xFFAAD5FF)).rgba();
  EXPECT_EQ(CellPixel(grid, image, 1, 2), 0xFFFFFFFFu) << "the presentation draws the focus";
  EXPECT_EQ(CellPixel(grid, image, 0, 2), tint) << "the rest of the selected row is tinted";
}

TEST_F(GridPaint, FormatStepRunsTwicePerCellAndRenderOnce) {
  TTestGrid grid;
  Prepare(grid, TDrunGridOptions{dgoCheckboxes}, 3);
  int background = 0, content = 0, render = 0;
  std::vector<int> renderLefts;
  grid.OnFormatCell = [&](TCustomDrunGrid*, TDrunCanvas&, TRect&, TPoint, TZarelDrawStates States) {
    // The format handler runs once per cell for the background, marked by vyxSkipRendering, and
    // once for the content. Three rows of two columns give 6 calls for each pass.
    ++(States.Contains(vyxSkipRendering) ? background : content);
  };
  grid.OnRenderCell = [&](TCustomDrunGrid*, TDrunCanvas&, TRect& Rect, TPoint Cell, TZarelDrawStates) {
    ++render;
    if (Cell.Y == 0) renderLefts.push_back(Rect.Left);
  };
  grid.Snapshot();
  EXPECT_EQ(background, 6);
  EXPECT_EQ(content, 6);
  EXPECT_EQ(render, 6);
  // Only row 0 is recorded. Column A's rectangle starts at 17 and not 0 because of the check box;
  // column B has none and starts at its own edge, 60.
  EXPECT_EQ(renderLefts, (std::vector<int>{17, 60})) << "the check box takes the first 17 pixels";
}

// Blue pixels of the sort mark's colour inside a rectangle of the image.
int BluePixels(const QImage& Image, int Left, int Top, int Right, int Bottom) {
  // Right and Bottom are exclusive, and the rectangle must lie inside the image.
  int n = 0;
  for (int y = Top; y < Bottom; ++y)
    for (int x = Left; x < Right; ++x)
      if (IsMarkBlue(Image.pixel(x, y))) ++n;
  return n;
}

TEST_F(GridPaint, SortMarkNeedsMoreThanThirteenPixels) {
  for (const int width : {13, 14}) {
    TTestGrid grid;
    grid.SetOptions(TDrunGridOptions{});
    TSortableColumn* column = grid.AddColumn("", width);
    column->SortMode = 1;
    grid.resize(100, 100);
    grid.show();
    // SortMode is assigned directly, so the layout is run again before the header is painted.
    grid.Relayout();
    const QImage image = grid.Snapshot();
    EXPECT_EQ(BluePixels(image, 0, 0, width, 8) > 0, width == 14) << width;
  }
}

TEST_F(GridPaint, TriangleDirectionAndSortPosition) {
  TTestGrid grid;
  grid.SetOptions(TDrunGridOptions{});
  TSortableColumn* first = grid.AddColumn("", 100);
  TSortableColumn* second = grid.AddColumn("", 100);
  first->SortMode = 1;
  // The sign gives the direction and the magnitude the place in the sort order: -2 is descending,
  // second.
  second->SortMode = -2;
  grid.resize(300, 100);
  grid.show();
  grid.Relayout();
  ASSERT_EQ(grid.SortedColumnCount(), 2);
  const QImage image = grid.Snapshot();
  // Both boxes are 18 x 3 at the header's top + 2, centred; the mark is their left 8 pixels.
  const int boxLeft = (100 - 18) / 2, top = 2;
  const int mid = boxLeft + 4;
  EXPECT_TRUE(IsMarkBlue(image.pixel(mid, top))) << "ascending: apex at the top";
  EXPECT_FALSE(IsMarkBlue(image.pixel(mid, top + 2)));
  EXPECT_TRUE(IsMarkBlue(image.pixel(100 + mid, top + 2))) << "descending: apex at the bottom";
  EXPECT_FALSE(IsMarkBlue(image.pixel(100 + mid, top)));
  EXPECT_GT(BluePixels(image, 100 + boxLeft + 10, 0, 100 + boxLeft + 30, 16), 0) << "the position is written";

  second->SortMode = 0;
  grid.Relayout();
  const QImage single = grid.Snapshot();
  // Without a number the box is only the 8-pixel mark, so centring moves it to (100 - 8) / 2 = 46
  // and the apex to 50.
  const int singleLeft = (100 - 8) / 2;
  EXPECT_TRUE(IsMarkBlue(single.pixel(singleLeft + 4, top)));
  EXPECT_EQ(BluePixels(single, singleLeft + 10, 0, singleLeft + 30, 16), 0) << "one sorted column: no number";
}

TEST_F(GridPaint, NoSortMarkWithTinyHeaderOrHiddenSort) {
  for (const bool tiny : {true, false}) {
    TTestGrid grid;
    // Each pass switches on just one of the two conditions, so either must be enough to suppress
    // the mark.
    grid.SetOptions(tiny ? TDrunGridOptions{} : TDrunGridOptions{dgoHideSort});
    if (tiny) grid.Header()->SetOptions(TDrunHeaderOptions{dhoVisible, dhoTinySize});
    grid.AddColumn("", 100)->SortMode = 1;
    grid.resize(200, 100);
    grid.show();
    grid.Relayout();
    EXPECT_EQ(BluePixels(grid.Snapshot(), 0, 0, 100, 8), 0) << (tiny ? "tiny" : "hidden sort");
  }
}

// Reaches the painter's check-box step directly.
class TCheckboxProbe : public TDrunGridPainter {
public:
  void Draw(TCustomDrunGrid* Grid, TDrunCanvas& Canvas, const TRect& Square, bool State) {
    TZarelDrawInfo info;
    info.Target = Grid;
    info.Canvas = &Canvas;
    // Setup must come first, as it gives the painter the grid and canvas that PaintCheckbox works
    // with. The info holds a plain pointer to Canvas, which has to outlive the call.
    Setup(info);
    PaintCheckbox(Square, State);
  }
};

TEST_F(GridPaint, CheckboxNeedsTwoByTwoPixels) {
  TTestGrid grid;
  grid.show();
  struct Case {
    TRect square;
    bool drawn;
  };
  const Case cases[] = {{{0, 0, 1, 17}, false}, {{0, 0, 17, 1}, false}, {{0, 0, 17, 17}, true}};
  for (const Case& c : cases) {
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(Qt::white);
    const QImage before = image;
    {
      // The inner block ends the painter before the images are compared. Locals are destroyed in
      // reverse order, so the probe goes before the canvas and the canvas before the painter.
      QPainter painter(&image);
      TDrunCanvas canvas(painter);
      rtl::Ref<TCheckboxProbe> probe(new TCheckboxProbe);
      probe->Draw(&grid, canvas, c.square, true);
    }
    EXPECT_EQ(image != before, c.drawn) << c.square.Right << "x" << c.square.Bottom;
  }
  // The square is 17 pixels wide from the left edge and centred vertically: (27 - 17) / 2 = 5
  // gives 5 to 22. A row of 15 cuts the height to 15 but keeps the width.
  EXPECT_EQ(TDrunGridPainter::CheckboxSquare(TRect{10, 0, 90, 27}), (TRect{10, 5, 27, 22}));
  EXPECT_EQ(TDrunGridPainter::CheckboxSquare(TRect{10, 0, 90, 15}), (TRect{10, 0, 27, 15}));
}

}  // namespace
}  // namespace controls::test_support
