/*
 * Draws one part of the data grid per call: Paint stores the draw info, picks a step by place and
 * index, and the step draws on the info's canvas. The steps share fInfo, fGrid and fBackground, so
 * Setup has to run before them. For cells and headers, vyxSkipRendering selects between two
 * passes: with it a cell gets its fill and a header its combo button, without it a cell gets check
 * box and text and a header its extras and sort mark.
 */
#include "controls/grid/grid_painter.h"

#include "controls/grid/data_grid.h"
#include "controls/grid/paint_colors.h"

#include <QPainter>
#include <QPointF>
#include <algorithm>
#include <cstdlib>

namespace controls {

void TDrunGridPainter::Paint(const TZarelDrawInfo& Info, const TRect& Rect) {
  Setup(Info);
  switch (Info.Place) {
    case zdpSpace: PaintSpace(Rect); return;
    case zdpGripper: PaintGripper(Rect); return;
    case zdpIndex: break;
  }
  // Index (-1, -1) is the corner, (-1, 4) the indicator of row 4, (3, -1) the header of column 3,
  // and (3, 4) a content cell.
  const TPoint& at = Info.Index;
  if (at.X == -1 && at.Y == -1)
    PaintCorner(Rect);
  else if (at.X == -1)
    PaintIndicator(Rect);
  else if (at.Y == -1)
    PaintHeader(Rect, at.X);
  else
    PaintCell(Rect, at);
}

// Copies the record but not the canvas or grid it points to, so both must outlive the drawing of
// this part. An override that leaves out this step makes the others work on the previous part's
// info.
void TDrunGridPainter::Setup(const TZarelDrawInfo& Info) {
  fInfo = Info;
  fGrid = Info.Target;
}

double TDrunGridPainter::MarkOpacity() const { return fGrid ? fGrid->AbsoluteOpacity() / 2 : 0.5; }

// The width is 17 even in a narrower cell. With Top 10 and Bottom 40 the square runs from (50 -
// 17) / 2 = 16 to 33; a cell of 17 pixels or less keeps its own top and bottom.
TRect TDrunGridPainter::CheckboxSquare(const TRect& CellRect) {
  TRect square{CellRect.Left, CellRect.Top, CellRect.Left + kCheckboxSize, CellRect.Bottom};
  if (CellRect.Bottom - CellRect.Top > kCheckboxSize) {
    square.Top = (CellRect.Top + CellRect.Bottom - kCheckboxSize) / 2;
    square.Bottom = square.Top + kCheckboxSize;
  }
  return square;
}

void TDrunGridPainter::PaintCell(const TRect& Rect, const TPoint& Cell) {
  TDrunCanvas& canvas = *fInfo.Canvas;
  if (fInfo.States.Contains(vyxSkipRendering)) {
    PaintBackground(Rect, Cell);
    // Read after PaintBackground, so it holds the band colour of a highlighted row and any change
    // FormatCell made to the canvas.
    TAlphaColor fill = canvas.FillColor;
    if (fInfo.States.Contains(vyxPressed) && !fInfo.States.Contains(vyxFocused))
      fill = AverageColor(fill, fGrid->Colors()->SelectionBack());
    // Plain cells keep the background the presentation already laid.
    if (fill != fBackground) canvas.FillRect(Rect, fill);
    return;
  }
  TRect content = Rect;
  if (fGrid->Options().Contains(dgoCheckboxes) && Cell.X == 0) {
    const TRect square = CheckboxSquare(Rect);
    PaintCheckbox(square, fGrid->GetRowChecked(Cell.Y));
    // Background and text start right of the check box, so the cell's text cannot begin underneath
    // it.
    content.Left = square.Right;
  }
  PaintBackground(content, Cell);
  PaintText(content, Cell);
}

// Fills nothing itself: it prepares font and colours on the canvas and lets FormatCell adjust
// them. PaintCell fills from the result in one pass and hands the prepared canvas to PaintText in
// the other.
bool TDrunGridPainter::PaintBackground(const TRect& Rect, const TPoint& Cell) {
  TDrunCanvas& canvas = *fInfo.Canvas;
  canvas.UseFont(fGrid->Font());
  const TDrunGridColumn* column = fGrid->ColumnByCell(Cell.X);
  const TAlphaColor plain = column ? column->ActualColor() : fGrid->Color();
  canvas.FillColor = plain;
  canvas.StrokeColor = 0xFF000000;
  // Holds the colour before banding, so that PaintCell sees a banded row as different and fills
  // it.
  fBackground = plain;
  const int step = fGrid->HiliteStep();
  // A step of 2 tints rows 2, 5, 8 and so on, the last of each group of three; a step of 0 turns
  // banding off.
  if (step > 0 && Cell.Y % (step + 1) == step) canvas.FillColor = AverageColor(plain, fGrid->Colors()->FixedCellBack());
  TRect rect = Rect;
  return fGrid->FormatCell(canvas, rect, Cell, fInfo.States);
}

void TDrunGridPainter::PaintText(const TRect& Rect, const TPoint& Cell) {
  TRect rect = Rect;
  fGrid->RenderCell(*fInfo.Canvas, rect, Cell, fInfo.States);
}

void TDrunGridPainter::PaintHeader(const TRect& Rect, int Col) {
  TDrunGridColumn* column = fGrid->ColumnByCell(Col);
  if (!column) return;
  TDrunCanvas& canvas = *fInfo.Canvas;
  QPainter& p = canvas.Painter();
  if (fInfo.States.Contains(vyxSkipRendering)) {
    TRect r{Rect.Left + 2, Rect.Top + 2, Rect.Right - 2, Rect.Bottom - 2};
    const TDrunGridCombo* combo = fGrid->Header()->Combo();
    if (combo->Style() == cbsCombo) {
      r = TRect{r.Left + 1, r.Top + 3, r.Right - 1, r.Bottom - 3};
      // A header rectangle of 0, 0, 20, 20 has shrunk to 3, 5, 17, 15 here, which gives an arrow
      // through (3, 5), (10, 15) and (17, 5).
      const QPointF points[3] = {QPointF(r.Left, r.Top), QPointF((r.Left + r.Right) / 2.0, r.Bottom),
                                 QPointF(r.Right, r.Top)};
      p.save();
      p.setOpacity(p.opacity() * MarkOpacity());
      p.setPen(ToQColor(kMarkColor));
      p.drawPolyline(points, 3);
      p.restore();
      canvas.ForgetPainterState();
    } else {
      combo->DrawImage(canvas, r);
    }
    return;
  }
  PaintHeaderExtras(Rect, column);
  TRect r = Rect;
  r.Top += 2;
  const int sortMode = column->GetSortMode();
  // The mark needs a header at least 14 pixels wide.
  if (sortMode != 0 && !fGrid->Options().Contains(dgoHideSort) &&
      !fGrid->Header()->Options().Contains(dhoTinySize) && r.Right - r.Left > 13)
    PaintSortMark(r, sortMode);
}

// The sign of SortMode gives the direction and its absolute value the number, which is drawn when
// more than one column is sorted. In a header from 0 to 100 a numbered box spans 41 to 59, with
// the mark at 41 to 49 and the number at 51 to 59.
void TDrunGridPainter::PaintSortMark(const TRect& HeaderRect, int SortMode) {
  const bool numbered = fGrid->SortedColumnCount() > 1;
  const int width = numbered ? kSortMarkWithNumberWidth : kSortMarkWidth;
  TRect box;
  box.Left = HeaderRect.Left + (HeaderRect.Right - HeaderRect.Left - width) / 2;
  box.Top = HeaderRect.Top;
  box.Right = box.Left + width;
  box.Bottom = box.Top + kSortMarkHeight;
  // A numbered box in a 14 pixel header would span -2 to 16; clamping cuts it to 0 to 14. Right
  // was derived from the unclamped Left, so the order of these steps matters.
  box.Left = std::max(box.Left, HeaderRect.Left);
  box.Right = std::min(box.Right, HeaderRect.Right);
  box.Bottom = std::min(box.Bottom, HeaderRect.Bottom);
  const TRect mark{box.Left, box.Top, std::min(box.Left + kSortMarkWidth, box.Right), box.Bottom};

  TDrunCanvas& canvas = *fInfo.Canvas;
  QPainter& p = canvas.Painter();
  p.save();
  p.setOpacity(p.opacity() * MarkOpacity());
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(ToQColor(kMarkColor));
  const int l = mark.Left, r = mark.Right, t = mark.Top, b = mark.Bottom - 1, mid = (mark.Left + mark.Right) / 2;
  if (SortMode < 0) {
    const QPoint points[3] = {QPoint(l, t), QPoint(mid, b), QPoint(r, t)};
    p.drawPolyline(points, 3);
  } else {
    const QPoint points[3] = {QPoint(l, b), QPoint(mid, t), QPoint(r, b)};
    p.drawPolyline(points, 3);
  }
  if (numbered) {
    const TRect number{mark.Right + 2, box.Top - 2, box.Right, box.Bottom + 2};
    QFont font = fGrid->Header()->Font();
    // The floor of 1 keeps the size positive, as setPointSizeF requires.
    font.setPointSizeF(std::max(1.0, font.pointSizeF() - 4));
    p.setFont(font);
    p.drawText(ToQRect(number), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
               QString::number(std::abs(SortMode)));
  }
  p.restore();
  canvas.ForgetPainterState();
}

void TDrunGridPainter::PaintCheckbox(const TRect& Square, bool State) {
  if (Square.Right - Square.Left < 2 || Square.Bottom - Square.Top < 2) return;
  TCheckboxBitmap request;
  request.IsChecked = State;
  fGrid->Presentation()->GetCheckboxBitmap(request);
  if (request.Bitmap == nullptr || request.Bitmap->isNull()) return;
  const QPixmap& picture = *request.Bitmap;
  const double scale = picture.devicePixelRatio() > 0 ? picture.devicePixelRatio() : 1.0;
  // Converts device pixels to logical ones: a 34 pixel picture with ratio 2 takes up 17.
  int w = static_cast<int>(picture.width() / scale);
  int h = static_cast<int>(picture.height() / scale);
  w = std::min(w, Square.Right - Square.Left);
  h = std::min(h, Square.Bottom - Square.Top);
  const int top = Square.Top + (Square.Bottom - Square.Top - h) / 2;
  QPainter& p = fInfo.Canvas->Painter();
  const double old = p.opacity();
  p.setOpacity(old * fGrid->AbsoluteOpacity() * (fGrid->isEnabled() ? 1.0 : TCustomDrunGrid::kDisabledOpacity));
  p.drawPixmap(QRect(Square.Left, top, w, h), picture);
  p.setOpacity(old);
}

}  // namespace controls
