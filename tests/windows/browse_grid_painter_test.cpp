// The table window's grid painter: the painter it replaced draws every part
// but the header cells of existing columns and gets the grid back when the
// context goes; the header of a column the active user filter tests is
// shaded, and only while the filter is on.
#include "windows/browse_grid_painter.h"

#include "browse_test_world.h"
#include "controls/actions/browse_styler.h"
#include "table/params.h"
#include "table/view_filter.h"
#include "windows/base_browse.h"

#include <QImage>
#include <vector>

#include <gtest/gtest.h>

namespace windows::browse_testing {
namespace {

// Records what it was asked to paint and paints nothing.
class RecordingPainter : public controls::TDrunGridPainter {
public:
  void Paint(const controls::TZarelDrawInfo& Info, const controls::TRect&) override { parts.push_back(Info.Index); }
  std::vector<controls::TPoint> parts;
};

TEST(BrowseGridPainter, TheSavedPainterDrawsAllButColumnHeaders) {
  BrowseWorld w;
  TfrBaseBrowse* window = w.Open(w.Browse("Orders", "ORDERS"));
  controls::TVyxGrid* grid = window->Grid();
  const rtl::Ref<RecordingPainter> recorder(new RecordingPainter);
  grid->SetPainter(recorder);
  const rtl::Ref<TBrowseGridPainter> painter(new TBrowseGridPainter(window));
  EXPECT_EQ(painter->Saved().get(), static_cast<controls::IZarelPainter*>(recorder.get()));
  grid->SetPainter(painter);
  window->Frame()->resize(400, 200);
  (void)grid->grab();
  int cells = 0;
  for (const controls::TPoint& at : recorder->parts) {
    EXPECT_FALSE(at.Y == -1 && at.X >= 0 && at.X < grid->ColCount()) << at.X;
    cells += at.Y >= 0;
  }
  EXPECT_GT(cells, 0);
  painter->RestorePainter();
  EXPECT_EQ(grid->Painter().get(), static_cast<controls::IZarelPainter*>(recorder.get()));
  EXPECT_EQ(painter->Saved(), nullptr);
}

TEST(BrowseGridPainter, BindingInstallsAndUnbindingRestoresTheStylersPainter) {
  BrowseWorld w;
  TfrBaseBrowse* window = w.Open(w.Browse("Orders", "ORDERS"));
  controls::TVyxGrid* grid = window->Grid();
  auto* styler = dynamic_cast<controls::TVyxBrowseStyler*>(window->Context()->GetStyler());
  ASSERT_NE(styler, nullptr);
  ASSERT_NE(window->GridPainter(), nullptr);
  EXPECT_EQ(grid->Painter().get(), static_cast<controls::IZarelPainter*>(window->GridPainter()));
  EXPECT_EQ(window->GridPainter()->Saved(), styler->Painter());

  // The first context, and with it its styler, outlives the switch here.
  const rtl::Ref<table::IVyxBrowseContext> first = window->Context();
  window->SetBrowseContext(w.Browse("Trades", "TRADES")->CreateContext().As<table::IVyxBrowseContext>());
  auto* second = dynamic_cast<controls::TVyxBrowseStyler*>(window->Context()->GetStyler());
  EXPECT_EQ(window->GridPainter()->Saved(), second->Painter());
  EXPECT_EQ(styler->Target(), nullptr);
}

TEST(BrowseGridPainter, AFilteredColumnsHeaderIsDarkerWhileTheFilterIsOn) {
  BrowseWorld w;
  TfrBaseBrowse* window = w.Open(w.Browse("Orders", "ORDERS"));
  window->Frame()->resize(420, 200);
  controls::TVyxGrid* grid = window->Grid();
  const auto headerPixel = [grid](const char* Field) {
    const int cell = grid->CellByColumn(grid->Columns()->Find(S(Field)));
    const controls::TRect bounds = grid->GetActualColBounds(cell);
    const QImage image = grid->viewport()->grab().toImage();
    return image.pixelColor(bounds.Left + 3, bounds.Top - 3);
  };
  const QColor qtyBefore = headerPixel("QTY"), priceBefore = headerPixel("PRICE");

  table::TVyxFilter* user = window->Context()->GetFilter();
  user->Params()->Add(S("QTY"), rtl::Variant(20))->SetRelation(table::prGT);
  user->SetActive(true);
  ASSERT_NE(window->UserFilter(), nullptr);
  const QColor qtyFiltered = headerPixel("QTY");
  EXPECT_LT(qtyFiltered.lightness(), qtyBefore.lightness());
  // Black at 0.1 over the header's own colour.
  EXPECT_NEAR(qtyFiltered.red(), qtyBefore.red() * 0.9, 2);
  EXPECT_EQ(headerPixel("PRICE"), priceBefore);

  user->SetActive(false);
  EXPECT_EQ(headerPixel("QTY"), qtyBefore);
}

}  // namespace
}  // namespace windows::browse_testing
