// The interface of a cell renderer of the table-bound grid, widget-free so
// that the store can give columns their renderers: the grid asks a column's
// renderer object for it (dynamic_cast) and calls it while it measures,
// styles and draws the column's cells.
#pragma once

#include <QRect>

#include "rtl/ref.h"
#include "table/table_fwd.h"

class QPainter;

namespace foundation {

class IVyxRender : public virtual rtl::IInterface {
public:
  static constexpr const char* kGuid = "{7CDB289E-1185-4FFC-9F1D-14A316909E20}";
  // May change the optimal width the grid measured from the texts.
  virtual void AdjustWidth(int& Width) = 0;
  // Sets the cell's colours and font on the canvas (its brush is the
  // background, its pen the text colour); false ends the formatting of the
  // cell, so the window's own format handler does not run.
  virtual bool StyleCell(QPainter* Canvas, table::TVyxColumn* Column, table::TVyxRecord* Row, QRect& Bounds) = 0;
  // Draws into the cell's text rectangle and may narrow it; true: the cell is
  // complete, false: the grid draws the display text into what is left.
  virtual bool DrawCell(QPainter* Canvas, table::TVyxColumn* Column, table::TVyxRecord* Row, QRect& Bounds) = 0;
};

}  // namespace foundation
