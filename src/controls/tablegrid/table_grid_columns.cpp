// The bound grid's columns: binding by field name, default captions, widths
// measured from the field's display width or from the cells, sort modes from
// the view, and the cell alignment by the field's type.
#include "controls/tablegrid/table_grid.h"

#include "foundation/style/cell_render.h"
#include "table/column.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view_storage.h"

#include <QElapsedTimer>
#include <QFontMetrics>
#include <algorithm>
#include <cmath>

namespace controls {

namespace {

// Rounds up, so that a fractional advance such as 40.2 reserves 41 pixels and the text is not cut
// short.
int TextWidth(const QFontMetricsF& Metrics, const QString& Text) {
  return static_cast<int>(std::ceil(Metrics.horizontalAdvance(Text)));
}

}  // namespace

// ---- TVyxGridColumn ---------------------------------------------------------------

TVyxGridColumn::TVyxGridColumn() = default;

// Gives nullptr for a column outside a bound grid's collection, so each caller tests the result
// before using it.
TCustomVyxGrid* TVyxGridColumn::VyxGrid() const {
  auto* columns = dynamic_cast<TDrunGridColumns*>(Collection());
  return columns ? dynamic_cast<TCustomVyxGrid*>(columns->Grid()) : nullptr;
}

void TVyxGridColumn::SetMapping(const QString& Value) {
  if (Value == fMapping) return;
  fMapping = Value;
  Rebind();
}

void TVyxGridColumn::SetShorten(TTextShortenStyle Value) {
  if (Value == fShorten) return;
  fShorten = Value;
  Changed(false);
}

// The binding is a borrowed pointer into the view's table, so the model calls this again after a
// source or field change. A missing grid, view or table, or an empty mapping, leaves the column
// unbound. When the lookup gives the same column as before, nothing is notified.
void TVyxGridColumn::Rebind() {
  table::TVyxColumn* binding = nullptr;
  TCustomVyxGrid* grid = VyxGrid();
  if (grid && grid->View() && grid->View()->Table() && !fMapping.isEmpty())
    binding = grid->View()->Table()->Columns()->Find(fMapping);
  if (binding == fBinding) return;
  fBinding = binding;
  UpdateDefaults();
  Changed(false);
}

void TVyxGridColumn::UpdateDefaults() {
  // A column that loses its binding keeps the default caption and hint it last received.
  if (!fBinding) return;
  SetDefaultCaption(fBinding->DisplayLabel());
  // The hint falls back on the default caption, which must therefore be set first.
  SetDefaultHint(fBinding->Description().isEmpty() ? DefaultCaption() : fBinding->Description());
}

int TVyxGridColumn::GetSortMode() const {
  TCustomVyxGrid* grid = VyxGrid();
  if (!fBinding || !grid || !grid->View()) return 0;
  return grid->View()->GetSortMode(fBinding);
}

int TVyxGridColumn::CellWidth(const QString& Text, const QFontMetricsF& Metrics) const {
  int width = TextWidth(Metrics, Text) + 8;
  TCustomVyxGrid* grid = VyxGrid();
  if (grid && grid->Options().Contains(dgoCheckboxes) && grid->CellByColumn(this) == 0) width += 17;
  return width;
}

int TVyxGridColumn::GetDefaultWidth() const {
  TCustomVyxGrid* grid = VyxGrid();
  if (!fBinding || !grid) return TDrunGridColumn::GetDefaultWidth();
  const QFontMetricsF metrics(grid->Font());
  const int length = fBinding->DisplayWidth();
  // Text fields up to 12 characters wide are measured in the letter O, everything else in the
  // digit 0. A text field of display width 10 gets ten O's plus 8 pixels, one of width 40 gets
  // forty zeros plus 8.
  const bool letters = table::IsTextType(fBinding->DataType()) && length <= 12;
  int width = TextWidth(metrics, QString(std::max(length, 0), letters ? QChar(u'O') : QChar(u'0'))) + 8;
  if (grid->CellByColumn(this) == 0 && grid->Options().Contains(dgoCheckboxes)) width += 17 + 2;
  if (grid->Header()->Options().Contains(dhoVisible)) {
    const int caption = TextWidth(metrics, ActualCaption()) + 8 + 8;
    // The caption may widen the column, but only up to 100 pixels. With a caption of 140, a width
    // of 60 grows to 100, while a width of 120 stays at 120.
    width = std::max(width, std::min(caption, std::max(100, width)));
  }
  return width;
}

int TVyxGridColumn::OptimalWidth(unsigned MaxMeasuringTime) {
  TCustomVyxGrid* grid = VyxGrid();
  if (!fBinding || !grid) return TDrunGridColumn::OptimalWidth(MaxMeasuringTime);
  int width = MinWidth();
  // A limit of 0 stands for 32 milliseconds, not for unlimited measuring.
  const qint64 limit = MaxMeasuringTime == 0 ? 32 : qint64(MaxMeasuringTime);
  QElapsedTimer clock;
  clock.start();
  const QFontMetricsF metrics(grid->Font());
  const int cell = grid->CellByColumn(this);
  const int rows = grid->RowCount();
  // Measures through GetCellText, so text changed by OnGetText counts as it is displayed.
  const auto measure = [&](int Row) { width = std::max(width, CellWidth(grid->GetCellText(TPoint{cell, Row}), metrics)); };
  if (rows > 0 && cell >= 0) {
    // The rows on screen first, then below them, then above, for as long as the limit allows.
    int first = grid->GetRowAtPoint(TPoint{0, grid->RowAxis().BodyOffset});
    if (first < 0) first = 0;
    // Kept at 1 or more because the next line divides by it.
    const int pitch = std::max(1, grid->GetEffectiveRowHeight() + grid->RowAxis().LineExtent);
    // The extra row covers one that is cut off at the bottom: 200 pixels of body at a pitch of 21
    // give 9 + 1 = 10 rows.
    const int onScreen = std::max(1, (grid->viewport()->height() - grid->RowAxis().BodyOffset) / pitch + 1);
    const int last = std::min(rows - 1, first + onScreen - 1);
    // The rows on screen are measured whatever the time limit, so what the user sees always fits
    // before the bounds below apply.
    for (int r = first; r <= last; ++r) measure(r);
    // The clock is read every 16 rows: cheap, and never more than 64 rows apart.
    constexpr int kClockStep = 16;
    // Both loops share this flag and the counter: when time runs out below the screen, no row
    // above it is measured.
    bool expired = false;
    int counted = 0;
    const auto timeUp = [&] {
      if (++counted % kClockStep != 0) return false;
      return clock.elapsed() > limit;
    };
    for (int r = last + 1; r < rows && !expired; ++r) {
      measure(r);
      expired = timeUp();
    }
    for (int r = first - 1; r >= 0 && !expired; --r) {
      measure(r);
      expired = timeUp();
    }
  }
  // The renderer adjusts the measured width first and the handler sees its result. The bounds come
  // last, so neither can push the width past them, and the maximum wins if it is smaller than the
  // minimum. A bound of 0 or less does not apply.
  if (foundation::IVyxRender* renderer = grid->RendererOf(this)) renderer->AdjustWidth(width);
  if (grid->OnOptimize) grid->OnOptimize(grid, this, width);
  if (MinWidth() > 0) width = std::max(width, MinWidth());
  if (MaxWidth() > 0) width = std::min(width, MaxWidth());
  return width;
}

void TVyxGridColumn::Assign(const rtl::TPersistent* Source) {
  TDrunGridColumn::Assign(Source);
  if (const auto* source = dynamic_cast<const TVyxGridColumn*>(Source)) {
    fShorten = source->fShorten;
    // Goes through the setter so that the name is looked up in this column's own grid; the
    // source's binding may belong to another table. The created mark is not copied either, so a
    // copy in a new column survives the model's next rebuild.
    SetMapping(source->fMapping);
  }
}

QString TVyxGridColumn::GetDisplayName() const {
  return fMapping.isEmpty() ? TDrunGridColumn::GetDisplayName() : fMapping;
}

// ---- TVyxGridColumns --------------------------------------------------------------

TVyxGridColumn* TVyxGridColumns::Find(const QString& Name) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Mapping().compare(Name, Qt::CaseInsensitive) == 0) return Items(i);
  return nullptr;
}

// ---- TVyxGridModelColumn ----------------------------------------------------------

TTextAlign TVyxGridModelColumn::CellAlign() const {
  // Falls back to leading alignment when the grid column is of another class or has no binding.
  const auto* column = dynamic_cast<const TVyxGridColumn*>(GridColumn());
  if (!column || !column->Binding()) return TTextAlign::Leading;
  const table::TVyxDataType type = column->Binding()->DataType();
  if (table::IsNumericType(type)) return TTextAlign::Trailing;
  switch (type) {
    case table::dtBoolean:
    case table::dtDateTime:
    case table::dtDate:
    case table::dtTime: return TTextAlign::Center;
    default: return TTextAlign::Leading;
  }
}

}  // namespace controls
