/*
 * Splits grid painting between the painter the grid had before and this one. Paint hands each part
 * to one of them, and the header cells kept here reach PaintHeaderExtras, which adds the shading
 * over the finished extras.
 */
#include "windows/browse_grid_painter.h"

#include "controls/grid/grid_canvas.h"
#include "controls/tablegrid/table_grid.h"
#include "rtl/exceptions.h"
#include "table/view_filter.h"
#include "windows/base_browse.h"

namespace windows {

namespace {

// Mode 1 is a plain fill at the given opacity, the only mode this painter uses.
void FillTranslucent(controls::TDrunCanvas& Canvas, const controls::TRect& Rect, controls::TAlphaColor Color,
                     double Opacity, int Mode) {
  VYX_ASSERT(Mode == 1, "Assertion failure");
  Canvas.FillRect(Rect, Color, Opacity);
}

}  // namespace

// Must be constructed before it is installed: if the grid already used this painter, it would save
// itself and Paint would recurse.
TBrowseGridPainter::TBrowseGridPainter(TfrBaseBrowse* Browser)
    : fBrowser(Browser), fPainter(Browser->Grid()->Painter()) {}

void TBrowseGridPainter::Paint(const controls::TZarelDrawInfo& Info, const controls::TRect& Rect) {
  // With five columns, X from 0 to 4 at Y -1 is drawn here; X of -1 or 5 goes to the saved
  // painter.
  const bool columnHeader = Info.Place == controls::zdpIndex && Info.Index.Y == -1 && Info.Index.X >= 0 &&
                            Info.Target && Info.Index.X < Info.Target->ColCount();
  if (fPainter && !columnHeader)
    fPainter->Paint(Info, Rect);
  else
    TDrunGridPainter::Paint(Info, Rect);
}

void TBrowseGridPainter::RestorePainter() {
  // A second call does nothing, since the saved painter is forgotten after the first.
  if (fPainter) fBrowser->Grid()->SetPainter(fPainter);
  fPainter = nullptr;
}

void TBrowseGridPainter::PaintHeaderExtras(const controls::TRect& Rect, controls::TDrunGridColumn* Column) {
  TDrunGridPainter::PaintHeaderExtras(Rect, Column);
  const table::TParamsFilter* filter = fBrowser->UserFilter();
  const auto* bound = dynamic_cast<controls::TVyxGridColumn*>(Column);
  if (filter && filter->Active() && bound && bound->Binding() && filter->Contains(bound->Binding()))
    FillTranslucent(*fInfo.Canvas, Rect, kFilteredHeaderColor, kFilteredHeaderOpacity, 1);
}

void TBrowseGridPainter::PaintTextPart(const controls::TRect& Rect, const QString& Text) {
  TDrunGridPainter::PaintTextPart(Rect, Text);
}

}  // namespace windows
