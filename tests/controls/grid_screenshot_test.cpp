// A picture of the grid for the documentation, taken on the offscreen platform
// when VYX_SCREENSHOTS is set: stripes, a selection, check boxes, two sorted
// columns with their positions, and a second grid with the tiny header.
#include "grid_test_helpers.h"

#include <QDir>
#include <QHBoxLayout>
#include <QWidget>
#include <cstdlib>
#include <gtest/gtest.h>

namespace controls::test_support {
namespace {

// Fills two grids with the same sample data, one with a normal header and one with a tiny header,
// and shows them side by side in one window. Fill sets options, columns, rows, selection and
// checks in that order, because rows must exist before they can be focused or checked. The test
// then checks the sort count and the tiny header's height, and saves a picture only on request.
void Fill(TTestGrid& Grid, TDrunHeaderOptions Header) {
  static const char* const kCodes[] = {"SBER", "GAZP", "LKOH", "ROSN", "NVTK", "GMKN", "YNDX", "MGNT", "TATN", "VTBR"};
  Grid.SetOptions(TDrunGridOptions{dgoIndicator, dgoColLines, dgoRowLines, dgoMultiSelect, dgoCheckboxes});
  Grid.Header()->SetOptions(Header);
  Grid.LaunchLayout();
  TSortableColumn* code = Grid.AddColumn("Code", 90);
  TSortableColumn* price = Grid.AddColumn("Price", 80);
  Grid.AddColumn("Volume", 80);
  code->SortMode = 1;
  price->SortMode = -2;
  price->SetDefaultAlignment(taRightJustify);
  Grid.FinishLayout();
  Grid.SetHiliteStep(1);
  // The lambda captures nothing; it can use kCodes because that array is static. Row 2, for
  // example, shows LKOH, 114.50 and 6250.
  Grid.OnRenderCell = [](TCustomDrunGrid* Sender, TDrunCanvas& Canvas, TRect& Rect, TPoint Cell, TZarelDrawStates) {
    QString text;
    int flags = Qt::AlignVCenter | Qt::AlignLeft;
    switch (Cell.X) {
      case 0: text = QString::fromLatin1(kCodes[Cell.Y % 10]); break;
      case 1:
        text = QString::number(100 + Cell.Y * 7.25, 'f', 2);
        flags = Qt::AlignVCenter | Qt::AlignRight;
        break;
      default: text = QString::number((Cell.Y + 3) * 1250); flags = Qt::AlignVCenter | Qt::AlignRight;
    }
    Canvas.DrawText(TRect{Rect.Left + 3, Rect.Top, Rect.Right - 3, Rect.Bottom}, text, flags);
  };
  Grid.resize(270, 230);
  Grid.SetupRows(10, false);
  Grid.MoveFocusTo(TPoint{0, 2}, false, {smAnchor, smClear, smSelect});
  // Leaving out smAnchor keeps the anchor at row 2, so the selection extends from there to row 4.
  Grid.MoveFocusTo(TPoint{0, 4}, false, {smClear, smSelect});
  Grid.SetRowChecked(1, true);
  Grid.SetRowChecked(3, true);
  Grid.SetRowChecked(4, true);
}

TEST(GridScreenshot, StripesSelectionChecksAndSortMarks) {
  EnsureGridApplication();
  QWidget window;
  auto* layout = new QHBoxLayout(&window);  // owned by the window
  auto* normal = new TTestGrid(false);
  auto* tiny = new TTestGrid(false);
  // Adding a grid to the layout makes the window its parent, so the window deletes both grids and
  // they must be created with new.
  layout->addWidget(normal);
  layout->addWidget(tiny);
  window.resize(580, 250);
  window.show();
  Fill(*normal, TDrunHeaderOptions{dhoVisible});
  Fill(*tiny, TDrunHeaderOptions{dhoVisible, dhoTinySize});
  EXPECT_EQ(normal->SortedColumnCount(), 2);
  EXPECT_EQ(tiny->RowAxis().BodyOffset, 5);
  // An ordinary run stops here, with the checks done and no file written.
  if (std::getenv("VYX_SCREENSHOTS") == nullptr) return;
  // The path is joined by literal concatenation, so VYX_TEST_DATA must be defined as a string
  // literal.
  const QString folder = QStringLiteral(VYX_TEST_DATA "/../../docs/screenshots");
  QDir().mkpath(folder);
  EXPECT_TRUE(window.grab().save(folder + QStringLiteral("/data_grid.png")));
}

}  // namespace
}  // namespace controls::test_support
