// One frame of the grid: the presentation's background, the header items and
// every visible cell through the painter (background pass, then content pass),
// the grid lines and the focus frame. Only rows and columns that meet the
// repainted rectangle are visited; nothing is allocated per cell.
#include "controls/grid/data_grid.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace controls {

// A 15 by 15 square, 3 pixels in from the right and bottom edges. A cell with Right 100 and Bottom
// 24 gives left 82, top 6, right 97 and bottom 21.
TRect TCustomDrunGrid::ComboButtonRect(const TRect& HeaderCell) const {
  const int left = HeaderCell.Right - 18, top = HeaderCell.Bottom - 18;
  return TRect{left, top, left + 15, top + 15};
}

// Beyond the header options, the column must accept combo clicks; the button then shows while its
// combo is active or the mouse is over that header.
bool TCustomDrunGrid::ComboButtonShown(int Col) {
  const TDrunHeaderOptions options = fHeader->Options();
  if (!options.Contains(dhoCombobox) || options.Contains(dhoTinySize)) return false;
  TDrunGridModelColumn* column = fModel->Column(Col);
  if (!CanClickColumnCombo(column)) return false;
  return ColumnComboActive(column) || fHoverHeader == Col;
}

void TCustomDrunGrid::paintEvent(QPaintEvent* Event) {
  QPainter painter(viewport());
  TDrunCanvas canvas(painter);
  const QRect clip = Event->rect();
  // The presentation's default cell background: cells of that colour are never filled again.
  painter.fillRect(clip, ToQColor(fColor));
  // This local reference lasts for the whole frame; the two paint methods receive only the raw
  // pointer.
  rtl::Ref<IZarelPainter> cellPainter = Painter();

  // Visible columns of this frame, with their edges on screen.
  fFrameColumns.clear();
  const int scrollX = ViewportPosition().X;
  // Runs in unscrolled coordinates; the scroll offset is taken off per column, and only for those
  // that are not fixed. With BodyOffset 12, extents of 50, lines of 1, one fixed column and a
  // scroll of 30, column 0 spans 12 to 62 and column 1 spans 33 to 83.
  int left = fColumnAxis.BodyOffset;
  for (int i = 0; i < ColCount(); ++i) {
    const int extent = ColumnExtent(i);
    // Skipped before left advances, so a column without width does not leave a stray line width
    // behind.
    if (extent < 1) continue;
    const bool fixed = i < fColumnAxis.FixedCount;
    const int l = left - (fixed ? 0 : scrollX);
    left += extent + fColumnAxis.LineExtent;
    if (l + extent + fColumnAxis.LineExtent <= clip.left() || l > clip.right()) continue;
    // A scrolled column wholly under the fixed ones is not seen.
    if (!fixed && fColumnAxis.FixedCount > 0 && l + extent <= fColumnAxis.FixedBound) continue;
    fFrameColumns.push_back(VisibleColumn{i, l, l + extent, fixed});
  }

  // Both methods read fFrameColumns, so the list must be complete by now. QRect's bottom is the
  // last pixel inside, hence the comparison with >=.
  if (clip.bottom() >= fRowAxis.BodyOffset) PaintDataRows(canvas, clip, cellPainter.get());
  if (fRowAxis.BodyOffset > 0 && clip.top() < fRowAxis.BodyOffset) PaintHeaderRow(canvas, clip, cellPainter.get());
}

void TCustomDrunGrid::PaintDataRows(TDrunCanvas& Canvas, const QRect& Clip, IZarelPainter* CellPainter) {
  QPainter& p = Canvas.Painter();
  const int bodyTop = fRowAxis.BodyOffset;
  const int rows = RowCount();
  // Screen position of the right end of the columns, where the row lines stop.
  const int dataRight = fColumnAxis.FullExtent - ViewportPosition().X;
  p.save();
  p.setClipRect(QRect(0, bodyTop, viewport()->width(), viewport()->height() - bodyTop));
  if (rows > 0 && !fFrameColumns.empty()) {
    const int top = std::max(Clip.top(), bodyTop);
    // Finds the row at the top of the repainted area. If neither lookup yields one, the walk
    // starts at row 0.
    int first = GetRowAtPoint(TPoint{0, top});
    if (first < 0) first = GetCellAtPoint(TPoint{fColumnAxis.BodyOffset, top}).Y;
    if (first < 0) first = 0;
    const bool hasFocus = this->hasFocus();
    const int focusedRow = fModel->FocusedRow(), focusedCol = fModel->FocusedColumn();
    const bool showFocus = hasFocus || !fOptions.Contains(dgoHideFocus);
    const bool rowHilight = fOptions.Contains(dgoRowHilight);
    const bool multi = fOptions.Contains(dgoMultiSelect);
    const bool canFocus = focusPolicy() != Qt::NoFocus;
    TZarelDrawInfo info;
    info.Target = this;
    info.Canvas = &Canvas;
    info.Place = zdpIndex;
    const int scrollY = ViewportPosition().Y;
    const TAlphaColor lineColor = fPresentation->LineColor();
    for (int r = first; r < rows; ++r) {
      const int rowTop = bodyTop + RowTop(r) - scrollY;
      // Row tops grow with the index, so the first row below the repainted area ends the walk.
      if (rowTop > Clip.bottom()) break;
      const int rowBottom = rowTop + RowExtent(r);
      // The row's states once: selection lookups are per row, not per cell.
      TZarelDrawStates rowStates;
      const bool isFocusedRow = r == focusedRow && showFocus;
      if (isFocusedRow) {
        rowStates.Include(vyxCurrent);
        if (rowHilight) rowStates.Include(vyxPressed);
      }
      if (multi && GetRowSelected(r)) rowStates.Include(vyxPressed);
      for (const VisibleColumn& column : fFrameColumns) {
        // A scrolled column partly under the fixed ones is clipped at FixedBound, or it would
        // paint over them. With a bound of 63, a column from 33 to 83 shows only from 63 on. The
        // clip is put back after the cell because setClipRect replaces the previous one.
        if (!column.Fixed && fColumnAxis.FixedCount > 0 && column.Left < fColumnAxis.FixedBound) {
          p.setClipRect(QRect(fColumnAxis.FixedBound, bodyTop, viewport()->width(), viewport()->height()));
        }
        TZarelDrawStates states = rowStates;
        // The focused cell gets vyxFocused when the grid has the focus or can never take it;
        // otherwise it is drawn as vyxPressed.
        if (isFocusedRow && column.Index == focusedCol) states.Include(hasFocus || !canFocus ? vyxFocused : vyxPressed);
        const TRect cell{column.Left, rowTop, column.Right, rowBottom};
        info.Index = TPoint{column.Index, r};
        info.States = states;
        // The same info serves every cell, so the states are assigned afresh for each pass;
        // otherwise the flag of the first pass would leak into the second.
        info.States.Include(vyxSkipRendering);
        CellPainter->Paint(info, cell);
        info.States = states;
        CellPainter->Paint(info, cell);
        if (!column.Fixed && fColumnAxis.FixedCount > 0 && column.Left < fColumnAxis.FixedBound) {
          p.setClipRect(QRect(0, bodyTop, viewport()->width(), viewport()->height() - bodyTop));
        }
      }
      // The line lies in the gap just below the row, and the width is held at zero when the
      // columns are scrolled out of view.
      if (fRowAxis.LineExtent > 0 && fOptions.Contains(dgoRowLines))
        p.fillRect(QRect(fColumnAxis.BodyOffset, rowBottom, std::max(0, dataRight - fColumnAxis.BodyOffset),
                         fRowAxis.LineExtent),
                   ToQColor(lineColor));
      // Drawn after the row's cells and line so that neither covers the frame. It goes straight to
      // the painter, so the canvas must drop what it remembers of the painter's state.
      if (isFocusedRow && hasFocus && focusedCol >= 0) {
        for (const VisibleColumn& column : fFrameColumns)
          if (column.Index == focusedCol)
            fPresentation->DrawFocusFrame(p, TRect{column.Left, rowTop, column.Right, rowBottom}, fLineWidth);
        Canvas.ForgetPainterState();
      }
    }
  }
  // Column lines down to the last row.
  if (fColumnAxis.LineExtent > 0 && fOptions.Contains(dgoColLines) && !fFrameColumns.empty()) {
    // Lines end at the last row when the content is shorter than the viewport: a full extent of
    // 200, unscrolled in a viewport of 300, stops them at 200.
    const int bottom = std::min(viewport()->height(), fRowAxis.FullExtent - ViewportPosition().Y);
    const QColor color = ToQColor(fPresentation->LineColor());
    for (const VisibleColumn& column : fFrameColumns)
      p.fillRect(QRect(column.Right, bodyTop, fColumnAxis.LineExtent, std::max(0, bottom - bodyTop)), color);
  }
  // The indicator column.
  if (fColumnAxis.BodyOffset > 0 && Clip.left() < fColumnAxis.BodyOffset) {
    const int bottom = std::min(viewport()->height(), fRowAxis.FullExtent - ViewportPosition().Y);
    p.fillRect(QRect(0, bodyTop, fColumnAxis.BodyOffset, std::max(0, bottom - bodyTop)), ToQColor(fHeader->Color()));
    const int focusedRow = fModel->FocusedRow();
    // The focused row can be -1 or lie past the end after the row count shrinks; no arrow is drawn
    // then.
    if (focusedRow >= 0 && focusedRow < RowCount()) {
      const TRect row = GetActualRowBounds(focusedRow);
      const int mid = (row.Top + row.Bottom) / 2;
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0, 0, 0));
      // A triangle pointing right, centred on the row: for a row from 20 to 41, mid is 30 and the
      // corners are (3,26), (8,30) and (3,34).
      const QPoint arrow[3] = {QPoint(3, mid - 4), QPoint(8, mid), QPoint(3, mid + 4)};
      p.drawPolygon(arrow, 3);
    }
  }
  p.restore();
  Canvas.ForgetPainterState();
}

void TCustomDrunGrid::PaintHeaderRow(TDrunCanvas& Canvas, const QRect& Clip, IZarelPainter* CellPainter) {
  QPainter& p = Canvas.Painter();
  const int height = fRowAxis.BodyOffset;
  p.save();
  p.setClipRect(QRect(0, 0, viewport()->width(), height));
  // Tracks the rightmost edge painted so far, starting after the indicator's header item.
  int right = fColumnAxis.BodyOffset;
  if (fColumnAxis.BodyOffset > 0)
    fPresentation->DrawHeaderItem(p, TRect{0, 0, fColumnAxis.BodyOffset, height}, nullptr, false);
  TZarelDrawInfo info;
  info.Target = this;
  info.Canvas = &Canvas;
  info.Place = zdpIndex;
  const auto paintItem = [&](const VisibleColumn& column) {
    const TRect item{column.Left, 0, column.Right + fColumnAxis.LineExtent, height};
    fPresentation->DrawHeaderItem(p, item, ColumnByCell(column.Index), fPressedHeader == column.Index);
    Canvas.ForgetPainterState();
    // Row -1 stands for the header in both the cell index and the state lookup.
    info.Index = TPoint{column.Index, -1};
    info.States = CellStates(column.Index, -1);
    // The header cell proper; the item also covers the column line.
    CellPainter->Paint(info, TRect{column.Left, 0, column.Right, height});
    if (ComboButtonShown(column.Index)) {
      info.States.Include(vyxSkipRendering);
      CellPainter->Paint(info, ComboButtonRect(item));
    }
  };
  // Scrolled items go first and fixed ones second, so the fixed items cover whatever slid beneath
  // them. The data rows use clipping for this instead.
  for (const VisibleColumn& column : fFrameColumns) {
    if (column.Fixed) continue;
    paintItem(column);
    right = std::max(right, column.Right + fColumnAxis.LineExtent);
  }
  for (const VisibleColumn& column : fFrameColumns) {
    if (!column.Fixed) continue;
    paintItem(column);
    right = std::max(right, column.Right + fColumnAxis.LineExtent);
  }
  // Fills the strip between the last header item and the viewport's right edge, if there is one.
  if (right < viewport()->width()) fPresentation->DrawHeaderSpace(p, TRect{right, 0, viewport()->width(), height});
  p.restore();
  // restore has changed the painter behind the canvas, so its remembered state no longer holds.
  Canvas.ForgetPainterState();
}

}  // namespace controls
