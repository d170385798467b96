// The bound grid itself: focus that follows its record, sorting by a header
// click, incremental search in the grid's texts or the view, cell texts drawn
// with the column's renderer or shortened to fit, optimal widths, and copying
// rows to the clipboard.
#include "controls/tablegrid/table_grid.h"

#include "controls/tablegrid/grid_text_exporter.h"
#include "foundation/style/cell_render.h"
#include "rtl/ascii.h"
#include "rtl/code_page.h"
#include "rtl/format_settings.h"
#include "rtl/scope_guard.h"
#include "rtl/streams.h"
#include "table/column.h"
#include "table/error.h"
#include "table/view_storage.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScrollBar>
#include <algorithm>

namespace controls {

namespace {

bool IsNumberOrDate(table::TVyxDataType Type) {
  return table::IsNumericType(Type) || Type == table::dtDateTime || Type == table::dtDate || Type == table::dtTime;
}

// Gives the horizontal half only; RenderCell adds the vertical centring. Leading, like a value
// outside the enumeration, ends at the left.
Qt::Alignment CellAlignment(TTextAlign Align) {
  switch (Align) {
    case TTextAlign::Trailing: return Qt::AlignRight;
    case TTextAlign::Center: return Qt::AlignHCenter;
    case TTextAlign::Leading: break;
  }
  return Qt::AlignLeft;
}

// The canvas's colours and font handed to a renderer as the painter's brush,
// pen and font, and taken back afterwards.
class RendererCanvas {
public:
  // The painter's state is saved before the canvas's colours and font go in, and the destructor
  // restores it, so nothing a renderer sets outlives this object's scope except what TakeBack
  // copied out.
  explicit RendererCanvas(TDrunCanvas& Canvas) : fCanvas(Canvas), fPainter(Canvas.Painter()) {
    fPainter.save();
    fPainter.setBrush(ToQColor(Canvas.FillColor));
    fPainter.setPen(ToQColor(Canvas.StrokeColor));
    fPainter.setFont(Canvas.Font());
  }
  ~RendererCanvas() {
    fPainter.restore();
    // Comes after restore(), which changes the painter's pen, brush and font without going through
    // the canvas.
    fCanvas.ForgetPainterState();
  }
  QPainter* Painter() { return &fPainter; }
  // What the renderer set becomes the cell's colours and font.
  void TakeBack() {
    // Call this before the object goes out of scope, as the destructor drops the painter's
    // settings. A renderer that leaves no brush has given no fill, so the cell's own colour stays.
    if (fPainter.brush().style() != Qt::NoBrush) fCanvas.FillColor = fPainter.brush().color().rgba();
    fCanvas.StrokeColor = fPainter.pen().color().rgba();
    if (fPainter.font() != fCanvas.Font()) fCanvas.SetFont(fPainter.font());
  }

private:
  TDrunCanvas& fCanvas;
  QPainter& fPainter;
};

}  // namespace

// Text as wide as Width or narrower comes back unchanged; wider text is replaced by asterisks or
// cut with an ellipsis on the right.
QString FitCellText(const QString& Text, TTextShortenStyle Shorten, table::TVyxDataType Type,
                    const QFontMetrics& Metrics, int Width) {
  if (Metrics.horizontalAdvance(Text) <= Width) return Text;
  // A number or date cut short could be read as another value, so under tsAuto it is masked whole:
  // "12345" becomes "*****", one asterisk per character. Other types fall through to the ellipsis.
  if (Shorten == tsAsterisk || (Shorten == tsAuto && IsNumberOrDate(Type))) return QString(Text.size(), QChar(u'*'));
  return Metrics.elidedText(Text, Qt::ElideRight, Width);
}

// ---- creation ---------------------------------------------------------------------

TCustomVyxGrid::TCustomVyxGrid(QWidget* Parent)
    : TCustomDrunGrid(Parent,
                      [](TCustomDrunGrid* Grid) {
                        // The model is made here as a TVyxGridModel, the type RenderCell's cast to
                        // TVyxGridModelColumn and the VyxModel() calls build on.
                        return std::make_unique<TVyxGridModel>(Grid);
                      }),
      fVyxColumns(TCustomDrunGrid::Columns()) {
  SetPresentation(std::make_unique<TStyledVyxGrid>(this));
}

TCustomVyxGrid::~TCustomVyxGrid() {
  // Raised before the clean-up calls, so that code they reach can tell the grid is going away.
  fVyxDestroying = true;
  // The base destructor can no longer reach these overrides.
  VyxModel()->DeleteSelection();
  VyxModel()->DeleteCheckList();
  VyxModel()->SetView(nullptr);
}

rtl::TCollection::ItemFactory TCustomVyxGrid::ColumnClass() const {
  return rtl::TCollection::FactoryOf<TVyxGridColumn>();
}

void TCustomVyxGrid::SetOptionsEx(TVyxGridOptions Value) {
  if (Value == fOptionsEx) return;
  fOptionsEx = Value;
  // Options such as egoSkipRendering change how cells are drawn, so a real change repaints;
  // setting the same value costs nothing.
  Invalidate();
}

bool TCustomVyxGrid::HasActualView() const { return View() && View()->Actual(); }

// Null stands for a header row (negative), a row past the end, or a view that is missing or not
// actual. Callers test for null instead of checking the row beforehand.
table::TVyxRecord* TCustomVyxGrid::RecordAt(int Row) const {
  if (!HasActualView() || Row < 0) return nullptr;
  table::TVyxViewRecords* records = View()->Records();
  return Row < records->Count() ? records->GetItem(Row) : nullptr;
}

// The result is borrowed from the bound column, so don't keep or delete it. Null means the grid
// draws the text itself: no binding, no renderer, a renderer without this interface, or rendering
// switched off for a column lacking caAlwaysRender.
foundation::IVyxRender* TCustomVyxGrid::RendererOf(const TVyxGridColumn* Column) const {
  table::TVyxColumn* binding = Column ? Column->Binding() : nullptr;
  if (!binding || !binding->Renderer()) return nullptr;
  if (fOptionsEx.Contains(egoSkipRendering) && !binding->Attributes().Contains(table::caAlwaysRender)) return nullptr;
  return dynamic_cast<foundation::IVyxRender*>(binding->Renderer().get());
}

int TCustomVyxGrid::DesiredWidth() {
  const int bar = verticalScrollBar()->isVisible() ? verticalScrollBar()->sizeHint().width() : 0;
  return ColumnAxis().FullExtent + bar + 6;
}

int TCustomVyxGrid::GetDesiredHeight(int Count) {
  // Each row counts with its line: a fixed bound of 25, lines of 1, rows of 20 and a Count of 10
  // give 25 + 210 + 6 = 241.
  return RowAxis().FixedBound + Count * (RowAxis().LineExtent + GetEffectiveRowHeight()) + 6;
}

// Both ends are inclusive and may stick out of the grid: with 10 rows, 8 to 20 repaints rows 8 and
// 9, while 12 to 20 does nothing.
void TCustomVyxGrid::InvalidateRows(int Low, int High) {
  if (High < 0 || Low >= RowCount()) return;
  Low = std::max(Low, 0);
  High = std::min(High, RowCount() - 1);
  // One rectangle from the first row's top to the last row's bottom; what
  // lies off screen is clipped away by the viewport.
  const TRect first = GetActualRowBounds(Low);
  const TRect last = GetActualRowBounds(High);
  // The line below the last row belongs to the repainted area too, hence the added LineExtent.
  const QRect area = QRect(0, first.Top, viewport()->width(), last.Bottom + RowAxis().LineExtent - first.Top)
                         .intersected(viewport()->rect());
  if (!area.isEmpty()) viewport()->update(area);
}

void TCustomVyxGrid::showEvent(QShowEvent* Event) {
  TCustomDrunGrid::showEvent(Event);
  VyxModel()->GridShown(true);
}

void TCustomVyxGrid::hideEvent(QHideEvent* Event) {
  TCustomDrunGrid::hideEvent(Event);
  VyxModel()->GridShown(false);
}

// ---- focus ------------------------------------------------------------------------

void TCustomVyxGrid::DoFocusCell(TPoint& Cell) {
  // The record is noted before the base moves the focus, because ValidateFocus and
  // FollowMovedRecord later find the row again by this record and not by its number. An invalid
  // cell clears it.
  VyxModel()->SetFocusedRow(IsValidCell(Cell) ? RecordAt(Cell.Y) : nullptr);
  TCustomDrunGrid::DoFocusCell(Cell);
}

void TCustomVyxGrid::ValidateFocus() {
  table::TVyxRecord* row = FocusedRow();
  if (row && HasActualView()) {
    const int index = View()->IndexOf(row);
    // The column stays and only the row follows the record. When the record has left the view or
    // the move is refused, the base picks the focus by its own rules.
    if (index >= 0 && MoveFocusTo(TPoint{Model()->FocusedColumn(), index}, false, {})) return;
  }
  TCustomDrunGrid::ValidateFocus();
}

void TCustomVyxGrid::FollowMovedRecord(int OldRow, int NewRow, table::TVyxRecord* Origin) {
  table::TVyxRecord* focused = FocusedRow();
  if (!focused || OldRow == NewRow) return;
  // While the view tells of the move, its search still looks for records at
  // their old places: the focused row's new place comes from the move itself.
  const int row = Current().Y;
  // Rows between the two places shift by one towards the old place. A record moving from 2 to 5
  // takes a focus on 4 to 3; one moving from 5 to 2 takes a focus on 3 to 4. Rows outside that
  // span stay.
  int target = row;
  if (Origin == focused)
    target = NewRow;
  else if (OldRow < NewRow && row > OldRow && row <= NewRow)
    target = row - 1;
  else if (NewRow < OldRow && row >= NewRow && row < OldRow)
    target = row + 1;
  if (target == row && RecordAt(row) == focused) return;
  // The computed row is trusted only if the focused record really stands there; otherwise
  // ValidateFocus searches for it.
  if (RecordAt(target) == focused && MoveFocusTo(TPoint{Model()->FocusedColumn(), target}, false, {})) return;
  ValidateFocus();
}

// ---- sorting by the header --------------------------------------------------------

void TCustomVyxGrid::DoClickCell(TPoint& Cell) {
  if (Cell.Y < 0 && !Options().Contains(dgoHideSort) && View()) SortByHeader(Cell);
  TCustomDrunGrid::DoClickCell(Cell);
}

// Clicks on one column cycle through ascending, descending and unsorted, for sort modes zero,
// positive and negative. The mode's absolute value is the column's place in the order list,
// counted from 1. Without Ctrl the clicked column replaces the whole order, and if several columns
// were sorted it starts again at ascending.
QString TCustomVyxGrid::HeaderClickOrder(TVyxGridColumn* Column) {
  const int mode = Column->GetSortMode();
  const QString& mapping = Column->Mapping();
  const QString entry = mode == 0 ? mapping : mode > 0 ? mapping + QStringLiteral(" desc") : QString();
  if (!Model()->HeaderShiftState().Contains(ssCtrl)) return SortedColumnCount() > 1 ? mapping : entry;
  QStringList list = View()->OrderBy().split(u',');
  // With the order "A,B desc" and Ctrl held, a click on A (mode 1) gives "A desc,B desc", one on B
  // (mode -2) empties its entry and leaves "A", and one on an unsorted C gives "A,B desc,C".
  const int position = std::abs(mode) - 1;
  if (mode != 0 && position < list.size())
    list[position] = entry;
  else
    list.append(entry);
  // Splitting an empty order yields one empty item, and an unsorted column leaves another; both
  // must go, or stray commas would end up in the order.
  QStringList kept;
  for (const QString& item : list)
    if (!item.trimmed().isEmpty()) kept.append(item);
  return kept.join(u',');
}

void TCustomVyxGrid::SortByHeader(const TPoint& Cell) {
  TVyxGridColumn* column = ColumnByCell(Cell.X);
  if (!column) return;
  QGuiApplication::setOverrideCursor(Qt::BusyCursor);
  TZarelGridNotifyEvent rowNoChange = std::move(OnRowNoChange);
  // A moved-from handler need not be empty, so it is cleared explicitly; the focus moves during
  // the sort then don't raise it.
  OnRowNoChange = nullptr;
  LaunchLayout();
  // Two guards: a handler raising in the layout still gets the event and
  // the cursor back.
  const rtl::ScopeGuard restore([this, &rowNoChange] {
    OnRowNoChange = std::move(rowNoChange);
    QGuiApplication::restoreOverrideCursor();
  });
  // Declared last, so it runs first: the layout ends and the focus returns to its record while the
  // row event is still silenced and the busy cursor still shows.
  const rtl::ScopeGuard finish([this] {
    FinishLayout();
    ValidateFocus();
    ScrollIntoView(Current());
  });
  // Worked out before the view is touched, since it reads the column's present sort mode and the
  // view's present order.
  const QString order = HeaderClickOrder(column);
  MoveFocusTo(TPoint{Cell.X, Current().Y}, true, {});
  View()->SetOrderBy(order);
}

// ---- search -----------------------------------------------------------------------

int TCustomVyxGrid::SearchRow(TDrunGridColumn* Column, const QString& Text) {
  auto* column = dynamic_cast<TVyxGridColumn*>(Column);
  if (!HasActualView() || !column || !column->Binding()) return -1;
  table::TVyxColumn* binding = column->Binding();
  // In this mode the view searches stored values, not the shown texts, so references and non-text
  // columns find nothing.
  if (fSearchMode == vsmView) {
    if (binding->IsReference() || !table::IsTextType(binding->DataType())) return -1;
    return View()->Find(table::TVyxRowValues{rtl::Variant(Text)}, column->Mapping(),
                        table::TVyxLocateOptions{table::loNoCase, table::loPartial});
  }
  const int rows = RowCount();
  if (rows == 0) return -1;
  int start = Current().Y;
  // The search begins on the focused row itself, so typing one more letter can stay on a row that
  // still matches. It wraps round once: with 5 rows and the focus on 3 it tries 3, 4, 0, 1, 2.
  if (start < 0 || start >= rows) start = 0;
  const int cell = CellByColumn(column);
  const bool numeric = table::IsNumericType(binding->DataType());
  for (int k = 0; k < rows; ++k) {
    const int row = (start + k) % rows;
    QString text = GetCellText(TPoint{cell, row});
    // Digit groups are typed without their separators.
    if (numeric) {
      // A cell showing "1 234 567" is thus found by typing "1234".
      text.remove(QChar(0x00A0));
      text.remove(QChar(u' '));
    } else {
      text.replace(QChar(0x00A0), QChar(u' '));
    }
    if (!text.isEmpty() && rtl::StartsWithAsciiNoCase(text, Text)) return row;
  }
  return -1;
}

// ---- cells ------------------------------------------------------------------------

QString TCustomVyxGrid::GetCellText(const TPoint& Cell) {
  TVyxGridColumn* column = ColumnByCell(Cell.X);
  if (!column || !column->Binding()) return QString();
  table::TVyxRecord* row = RecordAt(Cell.Y);
  if (!row) return QString();
  QString text = row->Format(column->Binding());
  // The handler has the last word on the text, and drawing, the search in grid texts and copying
  // all come through here, so they agree. It is not called for a cell without a record.
  if (OnGetText) OnGetText(this, column, row, text);
  return text;
}

bool TCustomVyxGrid::FormatCell(TDrunCanvas& Canvas, TRect& Rect, TPoint Cell, TZarelDrawStates States) {
  const bool result = TCustomDrunGrid::FormatCell(Canvas, Rect, Cell, States);
  if (!result || Cell.Y < 0) return result;
  TVyxGridColumn* column = ColumnByCell(Cell.X);
  foundation::IVyxRender* renderer = RendererOf(column);
  // The record is looked up only when there is a renderer, so the one null test below covers both.
  table::TVyxRecord* row = renderer ? RecordAt(Cell.Y) : nullptr;
  if (!row) return result;
  RendererCanvas canvas(Canvas);
  QRect bounds = ToQRect(Rect);
  const bool styled = renderer->StyleCell(canvas.Painter(), column->Binding(), row, bounds);
  // Taken back while the painter still holds the renderer's settings, so the later drawing of the
  // cell uses them.
  canvas.TakeBack();
  Rect = ToTRect(bounds);
  return styled;
}

void TCustomVyxGrid::RenderCell(TDrunCanvas& Canvas, TRect& Rect, TPoint Cell, TZarelDrawStates States) {
  TCustomDrunGrid::RenderCell(Canvas, Rect, Cell, States);
  if (Cell.Y < 0) return;
  TVyxGridColumn* column = ColumnByCell(Cell.X);
  if (!column || !column->Binding()) return;
  table::TVyxRecord* row = RecordAt(Cell.Y);
  if (!row) return;
  if (foundation::IVyxRender* renderer = RendererOf(column)) {
    RendererCanvas canvas(Canvas);
    QRect bounds = ToQRect(Rect);
    // True means the renderer has drawn the whole cell. On false the grid adds the text inside the
    // bounds the renderer left, but colours it set here are dropped with the canvas object, as
    // there is no TakeBack.
    if (renderer->DrawCell(canvas.Painter(), column->Binding(), row, bounds)) return;
    Rect = ToTRect(bounds);
  }
  const QString text = GetCellText(Cell);
  if (text.isEmpty()) return;
  const auto* model = static_cast<const TVyxGridModelColumn*>(column->GridModelColumn());
  const TRect area{Rect.Left + model->Padding[0], Rect.Top, Rect.Right - model->Padding[2], Rect.Bottom};
  // Must precede the metrics: the width is measured with the painter's font, which has to be the
  // one the text is drawn in.
  Canvas.PreparePainterForText();
  const QFontMetrics metrics = Canvas.Painter().fontMetrics();
  const QString shown =
      FitCellText(text, column->Shorten(), column->Binding()->DataType(), metrics, area.Right - area.Left);
  Canvas.DrawText(area, shown, int(CellAlignment(model->CellAlign()) | Qt::AlignVCenter));
}

// ---- widths -----------------------------------------------------------------------

void TCustomVyxGrid::OptimizeColumns() {
  TDrunGridOptions options = Options();
  // This option is switched off and stays off after the call, so the widths set below are kept as
  // they are.
  options.Exclude(dgoFitWidth);
  SetOptions(options);
  // Split evenly over the columns but never below 1: 4 columns give 125 each, 600 columns give 1.
  // The test for zero columns avoids a division by zero.
  const unsigned share = ColCount() > 0 ? unsigned(std::max(1, 500 / ColCount())) : 500u;
  LaunchLayout();
  setUpdatesEnabled(false);
  // Undoes both calls above in reverse order, even when measuring a column throws; otherwise the
  // grid would stay frozen.
  const rtl::ScopeGuard close([this] {
    setUpdatesEnabled(true);
    FinishLayout();
  });
  for (int i = 0; i < ColCount(); ++i) {
    TVyxGridColumn* column = ColumnByCell(i);
    if (column && column->Visible()) column->SetWidth(column->OptimalWidth(share));
  }
}

// ---- clipboard --------------------------------------------------------------------

void TCustomVyxGrid::CopyToClipboard(bool ColumnNames, bool ExtendedContent) {
  if (!HasActualView() || ColCount() == 0) return;
  // Numbers are copied without digit grouping, whatever happens below.
  rtl::TFormatSettings settings = rtl::FormatSettings();
  settings.ThousandSeparator = QChar(0);
  // Replaces the settings for this scope only, and must stand before either branch formats a
  // value.
  const rtl::ScopedFormatSettings ungrouped(settings);
  QString text;
  if (ExtendedContent) {
    QStringList names;
    // Mappings are gathered in display order, so the copied columns follow the screen, not the
    // table.
    for (int i = 0; i < ColCount(); ++i) names.append(ColumnByCell(i)->Mapping());
    TVyxGridTextExporter exporter(this, View(), &names);
    exporter.SetIndicator(table::FindProgressIndicator(parent()));
    exporter.SetPrettyNames(ColumnNames);
    exporter.SetDelimiter(QChar(9));
    rtl::TMemoryStream stream;
    exporter.SaveToStream(&stream, 0, -1);
    // The exporter writes the tables' 8-bit bytes; the clipboard takes Unicode.
    text = rtl::AnsiToUnicode(static_cast<const char*>(stream.Memory()), qsizetype(stream.Size()));
  } else {
    // Without a valid focused cell the clipboard keeps what it held.
    if (!IsValidCell(Current())) return;
    text = GetCellText(Current());
  }
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

}  // namespace controls
