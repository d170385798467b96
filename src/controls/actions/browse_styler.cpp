/*
 * Lets a browse action take part in how a grid paints its cells and, while its styler is attached,
 * supply the grid's cell texts and column widths. Attaching saves the grid's painter and puts the
 * styler's own in its place; painting then asks the action's hooks around the grid's own steps.
 * Detaching puts the saved painter back.
 */
#include "controls/actions/browse_styler.h"

#include "controls/actions/display_actions.h"

namespace controls {

bool TVyxGridPainter::PaintBackground(const TRect& Rect, const TPoint& Cell) {
  const bool result = TDrunGridPainter::PaintBackground(Rect, Cell);
  if (result && fAction->OnFormat) {
    TRect rect = Rect;
    fAction->OnFormat(fGrid, fStyles, *fInfo.Canvas, rect, Cell, fInfo.States);
  }
  return result;
}

void TVyxGridPainter::PaintText(const TRect& Rect, const TPoint& Cell) {
  bool handled = false;
  if (fAction->OnRender) {
    // The hook gets a copy of the rectangle, so what it changes there never reaches the grid's own
    // text step, which still works with Rect.
    TRect rect = Rect;
    fAction->OnRender(fGrid, fStyles, *fInfo.Canvas, rect, Cell, fInfo.States, handled);
  }
  if (!handled) TDrunGridPainter::PaintText(Rect, Cell);
}

TVyxBrowseStyler::TVyxBrowseStyler(TVyxBrowseAction* Action) : fAction(Action) {
  fPainter = rtl::Ref<IZarelPainter>(new TVyxGridPainter(Action, Styles()));
}

TVyxBrowseStyler::~TVyxBrowseStyler() {
  // Detached here, while this class's DetachTarget is still the one called.
  SetTarget(nullptr);
}

void TVyxBrowseStyler::AttachTarget() {
  TCustomDrunGrid* grid = Target();
  if (!grid) return;
  // Read before SetPainter, or the styler's own painter would be saved and later given back.
  fChained = grid->Painter();
  grid->SetPainter(fPainter);
  auto* vyxGrid = dynamic_cast<TCustomVyxGrid*>(grid);
  // A grid of another kind gets the painter only.
  if (!vyxGrid) return;
  if (fAction->OnGetText) {
    fSaveGetText = vyxGrid->OnGetText;
    vyxGrid->OnGetText = fAction->OnGetText;
  }
  if (fAction->OnOptimize) {
    fSaveOptimize = vyxGrid->OnOptimize;
    vyxGrid->OnOptimize = fAction->OnOptimize;
  }
}

void TVyxBrowseStyler::DetachTarget() {
  TCustomDrunGrid* grid = Target();
  if (!grid) return;
  grid->SetPainter(fChained);
  fChained = nullptr;
  auto* vyxGrid = dynamic_cast<TCustomVyxGrid*>(grid);
  if (!vyxGrid) return;
  if (fAction->OnGetText) vyxGrid->OnGetText = fSaveGetText;
  if (fAction->OnOptimize) vyxGrid->OnOptimize = fSaveOptimize;
}

std::unique_ptr<foundation::TZarelCustomStyles> TBandChartStyler::CreateStyles() {
  return std::make_unique<foundation::TZarelCustomStyles>(this);
}

std::unique_ptr<foundation::TZarelCustomStyles> TWebViewStyler::CreateStyles() {
  return std::make_unique<foundation::TZarelCustomStyles>(this);
}

}  // namespace controls
