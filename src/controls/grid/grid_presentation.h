// The styled presentation of the data grid: it answers the model's messages
// (default line width, check-box pictures, header height, header items) and
// draws what the style owns: the default cell background, header items with
// their captions, grid lines and the focus frame. The grid owns it; a test or
// another look replaces it through TCustomDrunGrid::SetPresentation.
#pragma once

#include "controls/grid/grid_types.h"

#include <QPixmap>
#include <QString>

class QPainter;

namespace controls {

class TDrunGridColumn;

// The check-box picture asked of the presentation: IsChecked in, Bitmap out
// (nullptr when the style has none). The picture stays owned by the presentation.
struct TCheckboxBitmap {
  bool IsChecked = false;
  const QPixmap* Bitmap = nullptr;
};

class TStyledDrunGrid {
public:
  explicit TStyledDrunGrid(TCustomDrunGrid* Grid) : fGrid(Grid) {}
  virtual ~TStyledDrunGrid() = default;

  TCustomDrunGrid* Grid() const { return fGrid; }

  // ---- messages of the model and the grid -----------------------------------
  virtual int DefaultLineWidth() { return 1; }
  virtual void GetCheckboxBitmap(TCheckboxBitmap& Request);
  virtual void SetHeaderHeight(int Value) { fHeaderHeight = Value; }
  // The header was repainted: the combo buttons follow the hover and active rules.
  virtual void UpdateComboButtons() {}
  // The whole column collection changed on a grid without rows.
  virtual void RebuildHeaderItems() {}
  // Columns were added to the model.
  virtual void ColumnsAdded() {}
  // The header options or the header popup menu changed.
  virtual void RehookHeaderItems() {}

  // The width of the separators between columns and between rows: LineWidth
  // when it is above 1, whether or not the lines are shown; otherwise 1 when
  // that direction's lines are shown, else 0.
  virtual int ColumnSeparatorWidth() const;
  virtual int RowSeparatorWidth() const;

  // ---- content area ---------------------------------------------------------
  // Laid out once the control got its size; until then no fit to width.
  bool HasContentArea() const { return fHasContentArea; }
  void SetContentAreaReady() { fHasContentArea = true; }
  int ContentLeft() const { return 0; }
  int ContentTop() const;
  int HeaderHeight() const { return fHeaderHeight; }

  // ---- drawing --------------------------------------------------------------
  virtual void DrawHeaderItem(QPainter& Painter, const TRect& Rect, const TDrunGridColumn* Column, bool Pressed);
  virtual void DrawHeaderSpace(QPainter& Painter, const TRect& Rect);
  virtual TAlphaColor LineColor() const { return 0xFFD0D0D0; }
  virtual void DrawFocusFrame(QPainter& Painter, const TRect& Rect, int LineWidth);

private:
  TCustomDrunGrid* fGrid;
  int fHeaderHeight = 0;
  bool fHasContentArea = false;
  QPixmap fChecked;
  QPixmap fUnchecked;
};

}  // namespace controls
