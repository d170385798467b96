// The cell painter of the data grid: every cell background, cell content,
// header cell extra and header combo button goes through IZarelPainter.
// TDrunGridPainter splits the work into overridable steps that windows replace
// one at a time. A painter keeps the info of the part being drawn between
// Setup and the next part, so it is never shared by grids drawing at once.
#pragma once

#include "controls/grid/grid_types.h"
#include "rtl/ref.h"

#include <QString>

namespace controls {

class TDrunGridColumn;

class IZarelPainter : public virtual rtl::IInterface {
public:
  virtual void Paint(const TZarelDrawInfo& Info, const TRect& Rect) = 0;
};

class TDrunGridPainter : public rtl::RefCounted, public IZarelPainter {
public:
  static constexpr int kCheckboxSize = 17;
  static constexpr int kSortMarkWidth = 8;
  static constexpr int kSortMarkWithNumberWidth = 18;
  static constexpr int kSortMarkHeight = 3;
  static constexpr TAlphaColor kMarkColor = 0xFF000080;

  void Paint(const TZarelDrawInfo& Info, const TRect& Rect) override;

  // The check box square of a content cell's rectangle: its left 17 pixels,
  // vertically centred when the rectangle is taller.
  static TRect CheckboxSquare(const TRect& CellRect);

protected:
  virtual void Setup(const TZarelDrawInfo& Info);
  virtual void PaintSpace(const TRect& Rect) {}
  virtual void PaintGripper(const TRect& Rect) {}
  virtual void PaintCorner(const TRect& Rect) {}
  virtual void PaintIndicator(const TRect& Rect) {}
  virtual void PaintTextPart(const TRect& Rect, const QString& Text) {}
  virtual void PaintHeaderExtras(const TRect& Rect, TDrunGridColumn* Column) {}
  virtual void PaintHeader(const TRect& Rect, int Col);
  virtual bool PaintBackground(const TRect& Rect, const TPoint& Cell);
  virtual void PaintText(const TRect& Rect, const TPoint& Cell);
  virtual void PaintCell(const TRect& Rect, const TPoint& Cell);

  // Draws the check-box picture of State in Square (nothing below 2 x 2 pixels).
  void PaintCheckbox(const TRect& Square, bool State);
  void PaintSortMark(const TRect& HeaderRect, int SortMode);
  // Half the grid's absolute opacity: marks, numbers and the combo arrow.
  double MarkOpacity() const;

  TAlphaColor fBackground = 0;
  TZarelDrawInfo fInfo;
  TCustomDrunGrid* fGrid = nullptr;
};

}  // namespace controls
