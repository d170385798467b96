// The grid's geometry: the layout step, fitting columns to the width, the row
// count with its focus rules, bounds, hit tests and the scroll ranges.
#include "controls/grid/data_grid.h"

#include "rtl/exceptions.h"
#include "rtl/scope_guard.h"

#include <QFontMetrics>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace controls {

int TCustomDrunGrid::ColumnExtent(int Index) const {
  VYX_ASSERT(Index >= 0, "Negative column index");
  if (Index >= fModel->ColumnCount()) return 0;
  return fModel->Column(Index)->GridColumn()->ActualWidth();
}

int TCustomDrunGrid::RowExtent(int Index) const {
  VYX_ASSERT(Index >= 0, "Negative row index");
  if (Index >= fModel->RowCount()) return 0;
  return fModel->EffectiveRowHeight();
}

// ---- brackets -----------------------------------------------------------------

void TCustomDrunGrid::BeginUpdate() {
  ++fUpdateCount;
  fModel->BeginUpdate();
}

void TCustomDrunGrid::EndUpdate() {
  if (fUpdateCount == 0) return;
  --fUpdateCount;
  fModel->EndUpdate();
  if (fUpdateCount == 0) Invalidate();
}

void TCustomDrunGrid::LaunchLayout() {
  BeginUpdate();
  if (++fLayoutCount == 1) fColumns->BeginUpdate();
}

void TCustomDrunGrid::FinishLayout() {
  if (fLayoutCount == 0) return;
  const rtl::ScopeGuard leave([this] { EndUpdate(); });
  if (fLayoutCount > 1) {
    --fLayoutCount;
    return;
  }
  // The collection's closing update asks for a relayout, which the open update
  // bracket skips: the step below already covers it.
  const rtl::ScopeGuard closeColumns([this] {
    fLayoutCount = 0;
    fColumns->EndUpdate();
  });
  UpdateLayout();
}

void TCustomDrunGrid::Relayout() {
  if (fUpdateCount == 0 && fLayoutCount == 0) UpdateLayout();
}

// ---- layout step ----------------------------------------------------------------

void TCustomDrunGrid::MeasureRowAndHeader(int& RowHeight, int& HeaderHeight) {
  const QFontMetrics metrics(fFont);
  const int probe = metrics.boundingRect(QStringLiteral("Wg")).height() > 0 ? metrics.height() : 0;
  RowHeight = probe >= 1 ? probe + 2 : fModel->EffectiveRowHeight();
  HeaderHeight = MeasureHeaderHeight();
}

int TCustomDrunGrid::MeasureHeaderHeight() {
  const QFontMetrics metrics(fFont);
  const int measured = metrics.height() + 6;
  int given = 0;
  bool allGiven = ColCount() > 0;
  for (int i = 0; i < ColCount(); ++i) {
    const int height = fModel->Column(i)->HeaderItemHeight;
    given = std::max(given, height);
    allGiven = allGiven && height > 0;
  }
  if (allGiven) return given;
  int h = std::max(measured, given);
  if (!fHeader->Options().Contains(dhoWordWrap)) return h;
  for (int i = 0; i < ColCount(); ++i) {
    const TDrunGridColumn* column = ColumnByCell(i);
    if (!column->Visible()) continue;
    const int w = column->ActualWidth() + fColumnAxis.LineExtent - 6;
    if (w <= 0) continue;
    const QRect box = metrics.boundingRect(QRect(0, 0, w, 65535), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                                           column->ActualCaption());
    h = std::max(h, box.height() + 6);
  }
  return h;
}

void TCustomDrunGrid::ComputeColumnExtents() {
  fColumnAxis.FullExtent = fColumnAxis.FixedBound = fColumnAxis.BodyOffset;
  fColumnAxis.FixedCount = 0;
  bool fixedRun = true;
  for (int i = 0; i < ColCount(); ++i) {
    const TDrunGridColumn* column = ColumnByCell(i);
    if (!column->Visible()) continue;
    fColumnAxis.FullExtent += column->ActualWidth() + fColumnAxis.LineExtent;
    fixedRun = fixedRun && column->Options().Contains(dcoFixed);
    if (fixedRun) {
      ++fColumnAxis.FixedCount;
      fColumnAxis.FixedBound = fColumnAxis.FullExtent;
    }
  }
}

void TCustomDrunGrid::UpdateLayout() {
  fModel->SyncColumnOrder();
  // 1. sorted columns
  fSortedColumnCount = 0;
  for (int i = 0; i < ColCount(); ++i) {
    const TDrunGridColumn* column = ColumnByCell(i);
    if (column->Visible() && column->GetSortMode() != 0) ++fSortedColumnCount;
  }
  // 2. column axis
  fColumnAxis.LineExtent = fPresentation->ColumnSeparatorWidth();
  fColumnAxis.BodyOffset = (fOptions.Contains(dgoIndicator) && ColCount() > 0) ? kIndicatorWidth : 0;
  if (fPresentation->HasContentArea()) fColumnAxis.BodyOffset += fPresentation->ContentLeft();
  fColumnAxis.FixedCount = 0;
  fColumnAxis.TotalCount = ColCount();
  // 3. row axis
  fRowAxis.LineExtent = fPresentation->RowSeparatorWidth();
  fRowAxis.FixedCount = 0;
  fRowAxis.TotalCount = RowCount();
  fRowAxis.BodyOffset = fRowAxis.FullExtent = fRowAxis.FixedBound = 0;
  InvalidateRowTops();
  // 4.
  if (fLoading || fDestroying) return;
  // 5. row height
  int rowHeight = 0, headerHeight = 0;
  MeasureRowAndHeader(rowHeight, headerHeight);
  if (OnDefaultRowHeight) OnDefaultRowHeight(this, fFont, rowHeight);
  fModel->SetRowHeight(rowHeight);
  // 6. header
  int header = 0;
  if (fHeader->Options().Contains(dhoVisible)) {
    header = fHeader->Options().Contains(dhoTinySize) ? kTinyHeaderHeight : headerHeight;
  }
  fModel->SetHeaderHeight(header);
  fRowAxis.BodyOffset = fPresentation->HasContentArea() ? fPresentation->ContentTop() : header;
  fRowAxis.FixedBound = fRowAxis.FullExtent = fRowAxis.BodyOffset;
  fRowAxis.FullExtent += RowCount() * (rowHeight + fRowAxis.LineExtent);
  // 7. default widths; setting a width here is part of the layout, not a user's sizing
  {
    ++fLayoutCount;
    const rtl::ScopeGuard restore([this] { --fLayoutCount; });
    for (int i = 0; i < ColCount(); ++i) {
      TDrunGridColumn* column = ColumnByCell(i);
      int width = column->GetDefaultWidth();
      if (column->MinWidth() > 0) width = std::max(width, column->MinWidth());
      if (column->MaxWidth() > 0) width = std::min(width, column->MaxWidth());
      column->SetDefaultWidth(width);
      if (column->StoredWidth() == 0) column->SetWidth(width);
    }
  }
  // 8. column extents
  ComputeColumnExtents();
  // 9. fit to width
  if (fOptions.Contains(dgoFitWidth) && !fFitWidthDone && fPresentation->HasContentArea()) FitColumnsToWidth();
  // 10.
  UpdateScrollBars();
  fModel->ContentChanged();
}

int TCustomDrunGrid::DataViewportWidth() const {
  return std::max(0, viewport()->width() - fColumnAxis.BodyOffset);
}

void TCustomDrunGrid::FitColumnsToWidth() {
  fFitWidthDone = true;
  {
    const rtl::UpdateBracket leave(*this);
    const TDrunHeaderOptions exact{dhoVisible, dhoWordWrap};
    const int passes = fHeader->Options() == exact ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
      FitColumns();
      if (passes == 1) break;
      const int header = MeasureHeaderHeight();
      fModel->SetHeaderHeight(header);
      const int top = fPresentation->ContentTop();
      if (top != fRowAxis.BodyOffset) {
        const int delta = top - fRowAxis.BodyOffset;
        fRowAxis.BodyOffset = top;
        fRowAxis.FullExtent += delta;
        fRowAxis.FixedBound += delta;
      }
    }
  }
  InvalidateRow(-1);
}

void TCustomDrunGrid::FitColumns() {
  const int n = ColCount();
  if (n == 0) return;
  std::vector<int> minimum(n, 0), width(n, 0);
  std::vector<double> real(n, 0);
  std::vector<char> adjustable(n, 0);
  long long total = 0;
  bool anyVisible = false;
  const int line = fColumnAxis.LineExtent;
  for (int i = 0; i < n; ++i) {
    const TDrunGridColumn* column = ColumnByCell(i);
    if (!column->Visible()) continue;
    anyVisible = true;
    minimum[i] = column->MinWidth() + line;
    width[i] = column->ActualWidth() + line;
    real[i] = width[i];
    adjustable[i] = 1;
    total += width[i];
  }
  if (!anyVisible || total == 0) return;
  const int target = DataViewportWidth();
  if (target != total) {
    const double ratio = double(target) / double(total);
    for (int i = 0; i < n; ++i) {
      real[i] *= ratio;
      width[i] = static_cast<int>(std::lround(real[i]));
      if (width[i] < minimum[i]) {
        width[i] = minimum[i];
        adjustable[i] = 0;
      }
    }
  }
  long long sum = 0;
  for (int w : width) sum += w;
  long long remainder = target - sum;
  bool changed = true;
  while (remainder != 0 && changed) {
    changed = false;
    for (int i = n - 1; i >= 0 && remainder != 0; --i) {
      if (remainder > 0) {
        ++width[i];
        --remainder;
        changed = true;
      } else if (adjustable[i] && width[i] > minimum[i]) {
        --width[i];
        ++remainder;
        changed = true;
      } else {
        adjustable[i] = 0;
      }
    }
  }
  {
    ++fLayoutCount;
    const rtl::ScopeGuard restore([this] { --fLayoutCount; });
    for (int i = 0; i < n; ++i) {
      TDrunGridColumn* column = ColumnByCell(i);
      if (column->Visible()) column->SetWidth(width[i] - line);
    }
  }
  ComputeColumnExtents();
}

// ---- rows -------------------------------------------------------------------------

void TCustomDrunGrid::SetupRows(int Count, bool UpdateBookmarks) {
  AdjustRows(Count, UpdateBookmarks);
  InvalidateData();
}

void TCustomDrunGrid::AdjustRows(int Count, bool UpdateBookmarks) {
  const TPoint remembered = Current();
  const int rememberedTop = remembered.Y >= 0 ? GetActualRowBounds(remembered.Y).Top : 0;
  const int savedCount = fSavedRowCount;
  const int selectedCount = (fOptions.Contains(dgoMultiSelect) && SelectionBookmarks())
                                ? SelectionBookmarks()->Count()
                                : 0;
  fModel->SetRowCount(Count);
  fRowAxis.TotalCount = RowCount();
  fRowAxis.FullExtent = fRowAxis.BodyOffset + RowCount() * (fModel->EffectiveRowHeight() + fRowAxis.LineExtent);
  InvalidateRowTops();
  UpdateScrollBars();
  if (UpdateBookmarks) {
    if (fOptions.Contains(dgoMultiSelect) && SelectionBookmarks()) SelectionBookmarks()->Update();
    if (fOptions.Contains(dgoCheckboxes) && CheckListBookmarks()) CheckListBookmarks()->Update();
  }
  const auto selectAlone = [this](int Row) {
    table::IZarelBookmarks* selection = SelectionBookmarks();
    if (!selection) return;
    selection->Clear();
    SetRowSelected(Row, true);
  };
  const bool keepOnLast = fOptions.Contains(dgoKeepOnLast);
  if (!keepOnLast || RowCount() < 1) {
    ValidateFocus();
  } else if (savedCount != 0 && remembered.Y >= 0 && remembered.Y != savedCount - 1) {
    if (remembered.Y == 0) {
      MoveFocusTo(TPoint{remembered.X, 0}, false, {});
      verticalScrollBar()->setValue(0);
      if (fOptions.Contains(dgoMultiSelect) && selectedCount == 1) selectAlone(0);
    } else {
      ValidateFocus();
      // Keep the focused row where it was on screen.
      const TPoint now = Current();
      if (now.Y >= 0) {
        const int top = GetActualRowBounds(now.Y).Top;
        verticalScrollBar()->setValue(verticalScrollBar()->value() + top - rememberedTop);
      }
    }
  } else {
    const int target = fOptions.Contains(dgoLastOnTop) ? 0 : RowCount() - 1;
    MoveFocusTo(TPoint{std::max(remembered.X, 0), target}, savedCount == 0, {});
    if (fOptions.Contains(dgoMultiSelect) && (savedCount == 0 || selectedCount == 1)) selectAlone(target);
    if (fOptions.Contains(dgoLastOnTop))
      verticalScrollBar()->setValue(0);
    else
      verticalScrollBar()->setValue(verticalScrollBar()->maximum());
  }
  if (savedCount != Count) DoRowNoChange();
  fSavedRowCount = Count;
}

void TCustomDrunGrid::ClearRows() {
  fModel->SetRowCount(0);
  fRowAxis.TotalCount = 0;
  fRowAxis.FullExtent = fRowAxis.BodyOffset;
  InvalidateRowTops();
  UpdateScrollBars();
  if (fOptions.Contains(dgoMultiSelect) && SelectionBookmarks()) SelectionBookmarks()->Clear();
  if (fOptions.Contains(dgoCheckboxes) && CheckListBookmarks()) CheckListBookmarks()->Clear();
  const int saved = fSavedRowCount;
  fSavedRowCount = 0;
  if (saved != 0) DoRowNoChange();
  InvalidateData();
}

void TCustomDrunGrid::ValidateFocus() {
  const TPoint focused = Current();
  const int cols = fColumnAxis.TotalCount > 0 ? fColumnAxis.TotalCount : ColCount();
  const int rows = RowCount();
  if (focused.X >= 0 && focused.X < cols && focused.Y >= 0 && focused.Y < rows) {
    MoveFocusTo(focused, false, {});
    return;
  }
  if (rows == 0 || cols == 0) return;
  TPoint cell;
  if (focused.Y < rows) {
    cell = focused.X < cols ? TPoint{0, 0} : TPoint{cols - 1, focused.Y};
    if (cell.Y < 0) cell.Y = 0;
  } else {
    cell = TPoint{std::min(std::max(focused.X, 0), cols - 1), rows - 1};
  }
  MoveFocusTo(cell, false, {});
}

// ---- bounds ---------------------------------------------------------------------------

int TCustomDrunGrid::RowTop(int Row) {
  if (!fOptions.Contains(dgoVarHeight)) return Row * (fModel->EffectiveRowHeight() + fRowAxis.LineExtent);
  return fRowTops.Top(Row, RowCount(), fRowAxis);
}

TRect TCustomDrunGrid::GetRowBounds(int Row) {
  if (Row == -2) return TRect{};
  TRect r;
  r.Left = -fColumnAxis.BodyOffset;
  r.Right = fColumnAxis.FullExtent - fColumnAxis.BodyOffset;
  if (Row < 0) {
    r.Top = -fRowAxis.BodyOffset;
    r.Bottom = 0;
  } else {
    r.Top = RowTop(Row);
    r.Bottom = r.Top + fRowAxis.ItemExtent(Row);
  }
  return r;
}

TRect TCustomDrunGrid::GetColBounds(int Col) {
  if (Col == -2) return TRect{};
  TRect r;
  r.Top = -fRowAxis.BodyOffset;
  r.Bottom = r.Top + fRowAxis.FullExtent;
  if (Col < 0) {
    r.Left = -fColumnAxis.BodyOffset;
    r.Right = 0;
  } else {
    int left = 0;
    for (int i = 0; i < Col; ++i) {
      const int extent = fColumnAxis.ItemExtent(i);
      if (extent >= 1) left += extent + fColumnAxis.LineExtent;
    }
    r.Left = left;
    r.Right = left + fColumnAxis.ItemExtent(Col);
  }
  return r;
}

TRect TCustomDrunGrid::GetCellBounds(const TPoint& Cell) {
  const TRect col = GetColBounds(Cell.X);
  const TRect row = GetRowBounds(Cell.Y);
  return TRect{col.Left, row.Top, col.Right, row.Bottom};
}

TPoint TCustomDrunGrid::ViewportPosition() const {
  return TPoint{horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

TRect TCustomDrunGrid::GetActualColBounds(int Index) {
  if (Index < 0 || Index >= ColCount()) return TRect{};
  TRect r = GetColBounds(Index);
  r.Left += fColumnAxis.BodyOffset;
  r.Right += fColumnAxis.BodyOffset;
  if (Index >= fColumnAxis.FixedCount) {
    r.Left -= ViewportPosition().X;
    r.Right -= ViewportPosition().X;
  }
  r.Top = fRowAxis.BodyOffset;
  r.Bottom = std::max(r.Top, fRowAxis.FullExtent - ViewportPosition().Y);
  return r;
}

TRect TCustomDrunGrid::GetActualRowBounds(int Index) {
  TRect r = GetRowBounds(Index);
  if (Index == -2) return r;
  r.Left += fColumnAxis.BodyOffset;
  r.Right += fColumnAxis.BodyOffset;
  r.Top += fRowAxis.BodyOffset;
  r.Bottom += fRowAxis.BodyOffset;
  if (Index >= fRowAxis.FixedCount) {
    const int y = ViewportPosition().Y;
    r.Top -= y;
    r.Bottom -= y;
  }
  return r;
}

TRect TCustomDrunGrid::GetActualCellBounds(const TPoint& Cell) {
  TRect r = GetCellBounds(Cell);
  if (Cell.X == -2 || Cell.Y == -2) return r;
  r.Left += fColumnAxis.BodyOffset;
  r.Right += fColumnAxis.BodyOffset;
  r.Top += fRowAxis.BodyOffset;
  r.Bottom += fRowAxis.BodyOffset;
  const TPoint position = ViewportPosition();
  if (Cell.X >= fColumnAxis.FixedCount) {
    r.Left -= position.X;
    r.Right -= position.X;
  }
  if (Cell.Y >= fRowAxis.FixedCount) {
    r.Top -= position.Y;
    r.Bottom -= position.Y;
  }
  return r;
}

TPoint TCustomDrunGrid::GetCellAtPoint(const TPoint& Point) {
  const TPoint position = ViewportPosition();
  TPoint cell = kNoCell;
  // Row.
  if (Point.Y < 0 || Point.Y >= viewport()->height()) return kNoCell;
  if (Point.Y < fRowAxis.BodyOffset) {
    if (fRowAxis.BodyOffset == 0) return kNoCell;
    cell.Y = -1;
  } else {
    const int y = Point.Y - fRowAxis.BodyOffset + position.Y;
    int row;
    if (!fOptions.Contains(dgoVarHeight)) {
      const int pitch = fModel->EffectiveRowHeight() + fRowAxis.LineExtent;
      row = pitch > 0 ? y / pitch : -1;
    } else {
      row = fRowTops.RowAt(y, RowCount(), fRowAxis);
    }
    if (row < 0 || row >= RowCount()) return kNoCell;
    cell.Y = row;
  }
  // Column.
  if (Point.X < 0) return kNoCell;
  if (Point.X < fColumnAxis.BodyOffset) {
    cell.X = -1;
    return cell;
  }
  int left = fColumnAxis.BodyOffset;
  for (int i = 0; i < ColCount(); ++i) {
    const int extent = fColumnAxis.ItemExtent(i);
    if (extent < 1) continue;
    const int shift = i >= fColumnAxis.FixedCount ? position.X : 0;
    const int l = left - shift, r = l + extent + fColumnAxis.LineExtent;
    // Fixed columns cover the scrolled ones beneath them.
    if (Point.X >= l && Point.X < r && (i < fColumnAxis.FixedCount || Point.X >= fColumnAxis.FixedBound)) {
      cell.X = i;
      return cell;
    }
    left += extent + fColumnAxis.LineExtent;
  }
  return kNoCell;
}

int TCustomDrunGrid::GetColAtPoint(const TPoint& Point) {
  return GetCellAtPoint(TPoint{Point.X, fRowAxis.BodyOffset}).X;
}

int TCustomDrunGrid::GetRowAtPoint(const TPoint& Point) {
  return GetCellAtPoint(TPoint{fColumnAxis.BodyOffset, Point.Y}).Y;
}

// ---- scrolling ---------------------------------------------------------------------------

void TCustomDrunGrid::UpdateScrollBars() {
  const int dataHeight = std::max(0, viewport()->height() - fRowAxis.BodyOffset);
  const int rowsHeight = fRowAxis.FullExtent - fRowAxis.BodyOffset;
  QScrollBar* v = verticalScrollBar();
  v->setRange(0, std::max(0, rowsHeight - dataHeight));
  v->setPageStep(std::max(1, dataHeight));
  v->setSingleStep(std::max(1, fModel->EffectiveRowHeight() + fRowAxis.LineExtent));
  QScrollBar* h = horizontalScrollBar();
  h->setRange(0, std::max(0, fColumnAxis.FullExtent - viewport()->width()));
  h->setPageStep(std::max(1, viewport()->width()));
}

bool TCustomDrunGrid::ShownRowSlots(int& First, int& Last) {
  const int pitch = fModel->EffectiveRowHeight() + fRowAxis.LineExtent;
  const int dataHeight = viewport()->height() - fRowAxis.BodyOffset;
  if (fOptions.Contains(dgoVarHeight) || pitch <= 0 || dataHeight <= 0) return false;
  const int y = ViewportPosition().Y;
  First = y / pitch;
  Last = (y + dataHeight - 1) / pitch;
  return true;
}

void TCustomDrunGrid::InvalidateRowSlots(int Low, int High) {
  const int pitch = fModel->EffectiveRowHeight() + fRowAxis.LineExtent;
  const int top = fRowAxis.BodyOffset + Low * pitch - ViewportPosition().Y;
  // Whole width: the indicator column shows the focused row too.
  const QRect area = QRect(0, top, viewport()->width(), (High - Low + 1) * pitch)
                         .intersected(QRect(0, fRowAxis.BodyOffset, viewport()->width(),
                                            viewport()->height() - fRowAxis.BodyOffset));
  if (!area.isEmpty()) viewport()->update(area);
}

int TCustomDrunGrid::VisibleRowCount() {
  const int pitch = fModel->EffectiveRowHeight() + fRowAxis.LineExtent;
  const int dataHeight = viewport()->height() - fRowAxis.BodyOffset;
  return std::max(1, pitch > 0 ? dataHeight / pitch : 1);
}

bool TCustomDrunGrid::ScrollIntoView(const TPoint& Cell) {
  if (Cell != Current() || !IsValidCell(Cell)) return false;
  bool scrolled = false;
  const TRect r = GetActualCellBounds(Cell);
  QScrollBar* v = verticalScrollBar();
  const int dataTop = fRowAxis.BodyOffset, dataBottom = viewport()->height();
  int dy = 0;
  if (r.Top < dataTop)
    dy = r.Top - dataTop;
  else if (r.Bottom > dataBottom)
    dy = std::min(r.Bottom - dataBottom, r.Top - dataTop);
  if (dy != 0) {
    const int before = v->value();
    v->setValue(before + dy);
    scrolled = v->value() != before;
  }
  if (Cell.X >= fColumnAxis.FixedCount) {
    QScrollBar* h = horizontalScrollBar();
    const int left = std::max(fColumnAxis.FixedBound, fColumnAxis.BodyOffset), right = viewport()->width();
    int dx = 0;
    if (r.Left < left)
      dx = r.Left - left;
    else if (r.Right > right)
      dx = std::min(r.Right - right, r.Left - left);
    if (dx != 0) {
      const int before = h->value();
      h->setValue(before + dx);
      scrolled = scrolled || h->value() != before;
    }
  }
  return scrolled;
}

void TCustomDrunGrid::CenterIntoView(const TPoint& Cell) { ScrollIntoView(Cell); }

}  // namespace controls
