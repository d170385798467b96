/*
 * Draws marks, arrows, bars and colours into the cells of a table. Format methods set the canvas's
 * brush and pen, Render methods draw, Adjust methods change a width to make room for what is
 * drawn, and GetHint builds a text. Several renderers read a code from the column's source field,
 * or from the column ID where there is none. TSecCodeRenderer also keeps a mode, which is settled
 * while rendering. The renderers registered by name at the end are built without a table.
 */
#include "marketdata/description/cell_renderers.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "foundation/application/main_window_services.h"
#include "foundation/style/color_schemes.h"
#include "foundation/text/message_catalogue.h"
#include "marketdata/description/iface.h"
#include "marketdata/library/facade_calls.h"
#include "marketdata/reference/accessors.h"
#include "marketdata/render/cell_drawing.h"
#include "rtl/format.h"
#include "rtl/format_settings.h"
#include "table/column.h"
#include "table/fixed/fixed_text.h"
#include "table/fixed/fixed_variant.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"

namespace marketdata {
namespace {

using table::TVyxColumn;
using table::TVyxRecord;
using table::TVyxTable;

TAlphaColor FillColor(QPainter* Canvas) { return Canvas->brush().color().rgba(); }
void SetFillColor(QPainter* Canvas, TAlphaColor Color) { Canvas->setBrush(QColor::fromRgba(Color)); }
TAlphaColor StrokeColor(QPainter* Canvas) { return Canvas->pen().color().rgba(); }
void SetStrokeColor(QPainter* Canvas, TAlphaColor Color) {
  QPen pen = Canvas->pen();
  pen.setColor(QColor::fromRgba(Color));
  Canvas->setPen(pen);
}

// The width of a text on the canvas's font, rounded to whole pixels.
int TextWidth(QPainter* Canvas, const QString& Text) {
  return static_cast<int>(std::lround(QFontMetricsF(Canvas->font()).horizontalAdvance(Text)));
}

// Changes the canvas font's size by Delta in its own unit.
void ResizeFont(QPainter* Canvas, int Delta) {
  QFont font = Canvas->font();
  // A QFont is sized in pixels or in points, and pixelSize is -1 when points are in use, so the
  // change goes to the unit that is set.
  if (font.pixelSize() > 0)
    font.setPixelSize(font.pixelSize() + Delta);
  else
    font.setPointSizeF(font.pointSizeF() + Delta);
  Canvas->setFont(font);
}

// The mark "A" to "I" as its image position, -1 for anything else.
int MarkImage(char16_t Code) { return Code >= u'A' && Code <= u'I' ? 6 + (Code - u'A') : -1; }

}  // namespace

// The callers here use the result without a null test; those that can do without a code column go
// through FindCodeColumnOf.
TVyxColumn* CodeColumnOf(TVyxColumn* Column, TVyxRecord* Row) {
  if (TVyxColumn* source = Column->SourceField()) return source;
  return Row->Table()->Columns()->GetName(QStringLiteral("ID"));
}

TVyxColumn* FindCodeColumnOf(TVyxColumn* Column, TVyxRecord* Row) {
  if (TVyxColumn* source = Column->SourceField()) return source;
  return Row->Table()->Columns()->Find(QStringLiteral("ID"));
}

// ---- TPlusMinusRenderer ----------------------------------------------------------

bool TPlusMinusRenderer::Format(QPainter* Canvas, TVyxColumn* Column, TVyxRecord* Row, QRect& Bounds) {
  if (Row->GetIsNullC(Column)) return true;
  const double value = table::AsDouble(Row, Column);
  // A positive value is green, a negative one red; zero leaves before the contrast step and keeps
  // the pen as it was.
  if (value > 0)
    SetStrokeColor(Canvas, 0xFF006600);
  else if (value < 0)
    SetStrokeColor(Canvas, 0xFFDF0029);
  else
    return true;
  SetStrokeColor(Canvas, ContrastTextColor(FillColor(Canvas), StrokeColor(Canvas)));
  return true;
}

// ---- TPriceUpDownRenderer --------------------------------------------------------

bool TPriceUpDownRenderer::Render(QPainter* Canvas, TVyxColumn* Column, TVyxRecord* Row, QRect& Bounds) {
  if (Row->GetIsNullC(Column) || Row->GetIsNullC(fDeltaColumn)) return false;
  const double delta = table::AsDouble(Row, fDeltaColumn);
  if (delta == 0) return false;
  const int textWidth = TextWidth(Canvas, Row->Format(Column));
  // The arrow stands left of the right-aligned text with 4 pixels between: for a right edge of
  // 100, a text of 40 and an image 16 wide it takes 40 to 56. Where it would start left of the
  // cell, no arrow is drawn and the bounds stay as they were.
  const int right = RightEdge(Bounds) - textWidth - 4;
  const int left = right - RenderImageSize().width();
  if (left < Bounds.x()) return false;
  QRect arrow = EdgeRect(left, Bounds.y(), right, BottomEdge(Bounds));
  DrawRenderImage(Canvas, arrow, delta > 0 ? 1 : 0, false);
  // The caller gets the bounds back without the arrow's part, so that later drawing within them
  // stays clear of the arrow.
  Bounds = EdgeRect(right, Bounds.y(), RightEdge(Bounds), BottomEdge(Bounds));
  return false;
}

void TPriceUpDownRenderer::Adjust(int& Width) { Width += RenderImageSize().width(); }

// ---- image renderers -------------------------------------------------------------

bool TImageRenderer::Render(QPainter* Canvas, TVyxColumn* Column, TVyxRecord* Row, QRect& Bounds) {
  DrawRenderImage(Canvas, Bounds, GetImageIndex(CodeColumnOf(Column, Row), Row), RightAlign);
  return false;
}

void TImageRenderer::Adjust(int& Width) { Width += RenderImageSize().width() + 2; }

TCharMapImageRenderer::TCharMapImageRenderer(std::initializer_list<char16_t> aChars, int aOffset)
    : Indice(0x10000, -1), Offset(aOffset) {
  int i = 0;
  // The place in the list is the image position, so the order of the characters counts. The table
  // has an entry for each 16-bit code, which makes a range check needless.
  for (char16_t c : aChars) Indice[c] = i++;
}

int TCharMapImageRenderer::GetImageIndex(TVyxColumn* CodeColumn, TVyxRecord* Row) {
  const int position = Indice[table::AsChar(Row, CodeColumn)];
  // The -1 is kept apart from the offset: with 20 added, an unknown code would otherwise become
  // image 19.
  return position < 0 ? -1 : position + Offset;
}

int TOrderStatusRenderer::GetImageIndex(TVyxColumn* CodeColumn, TVyxRecord* Row) {
  switch (table::AsChar(Row, CodeColumn)) {
    case u'A': case u'B': case u'C': case u'D': case u'F': case u'L': case u'R': case u'W':
      return 4;
    case u'E': case u'T':
      return 5;
    case u'M':
      return 3;
    case u'O':
      return 2;
    case u'Q': case u'X':
      return 21;
    case u'S':
      return 22;
    default:
      return -1;
  }
}

// ---- TCheckMarkRenderer, TUrgencyRenderer ------------------------------------------

bool TCheckMarkRenderer::Render(QPainter* Canvas, TVyxColumn* Column, TVyxRecord* Row, QRect& Bounds) {
  const int image = MarkImage(table::AsChar(Row, CodeColumnOf(Column, Row)));
  if (image >= 0) DrawRenderImage(Canvas, Bounds, image, false);
  return true;
}

// Replaces the given width instead of adding to it as TImageRenderer does.
void TCheckMarkRenderer::Adjust(int& Width) { Width = 50; }

bool TUrgencyRenderer::Render(QPainter* Canvas, TVyxColumn* Column, TVyxRecord* Row, QRect& Bounds) {
  if (table::AsChar(Row, CodeColumnOf(Column, Row)) == u'U') DrawRenderImage(Canvas, Bounds, 15, false);
  return true;
}

void TUrgencyRenderer::Adjust(int& Width) { Width += RenderImageSize().width() + 2; }

// ---- TSecCodeRenderer ----------------------------------------------------------

TSecCodeRenderer::TSecCodeRenderer(TVyxTable* aTable, TVyxColumn* aSecBoard, TVyxColumn* aSecCode,
                                   TVyxTable* aSecurities)
    : fTable(aTable),
      fSecurities(aSecurities),
      fSecBoard(aSecBoard),
      fSecCode(aSecCode),
      fRendererMode(aSecCode ? rmUninitialized : rmDisabled) {}

// Called by Render while the mode is rmUninitialized, and leaves another mode in each case, so it
// runs once. The handlers are asked then and not again, so they must be set before the first cell
// is drawn.
void TSecCodeRenderer::Settle() {
  if (!fSecurities && fOnGetSecurities) fOnGetSecurities(fSecurities);
  if (!fSecurities) {
    fRendererMode = rmDisabled;
    return;
  }
  bool single = false;
  rtl::Variant board;
  if (fOnGetBoardMarketType) fOnGetBoardMarketType(single, board);
  // A security is found by board and code together. With a single board the row's own board column
  // is not needed; otherwise a missing one turns the renderer off, as half the key would be
  // lacking.
  if (single) {
    fBoard = board;
    fRendererMode = rmEnabledWithSingleBoard;
  } else {
    fRendererMode = fSecBoard ? rmEnabled : rmDisabled;
  }
  fMarkColumn = fSecurities->Columns()->Find(QStringLiteral("SYS_CHECKMARK"));
}

TVyxRecord* TSecCodeRenderer::FindSecurity(TVyxRecord* Row) {
  table::TVyxView* primary = fSecurities->PrimaryView();
  if (!primary) return nullptr;
  if (fRendererMode == rmEnabled) {
    // The view is searched with the row's own board and code; in the single-board mode below,
    // fBoard takes the place of the row's board.
    const int index = primary->FindRow(Row, {fSecBoard, fSecCode});
    return index >= 0 ? primary->Records()->GetItem(index) : nullptr;
  }
  return fSecurities->Records()->Find({fBoard, Row->GetDataC(fSecCode)});
}

bool TSecCodeRenderer::Render(QPainter* Canvas, TVyxColumn* Column, TVyxRecord* Row, QRect& Bounds) {
  // A row of another table switches the renderer off for good, since Settle runs only from
  // rmUninitialized and nothing else here sets the mode.
  if (Row->Table() != fTable) fRendererMode = rmDisabled;
  if (fRendererMode == rmUninitialized) Settle();
  if (fRendererMode == rmDisabled || !fMarkColumn) return false;
  if (TVyxRecord* security = FindSecurity(Row)) {
    const int image = MarkImage(table::AsChar(security, fMarkColumn));
    if (image >= 0) DrawRenderImage(Canvas, Bounds, image, true);
  }
  return false;
}

void TSecCodeRenderer::Adjust(int& Width) { Width += RenderImageSize().width() + 2; }

// ---- TEntryStatusRenderer --------------------------------------------------------

bool TEntryStatusRenderer::Format(QPainter* Canvas, TVyxColumn* Column, TVyxRecord* Row, QRect& Bounds) {
  TVyxColumn* code = FindCodeColumnOf(Column, Row);
  if (!code || Row->GetIsNullC(code)) return true;
  // N is white on red and Y black on green; another code keeps the canvas's colours, yet the
  // result is false as for these two.
  switch (table::AsChar(Row, code)) {
    case u'N':
      SetFillColor(Canvas, 0xFFFF2B05);
      SetStrokeColor(Canvas, 0xFFFFFFFF);
      break;
    case u'Y':
      SetFillColor(Canvas, 0xFF00FB9E);
      SetStrokeColor(Canvas, 0xFF000000);
      break;
    default:
      break;
  }
  return false;
}

void TEntryStatusRenderer::Adjust(int& Width) { Width = 50; }

QString TEntryStatusRenderer::GetHint(TVyxColumn* Column, TVyxRecord* Row) {
  TVyxColumn* source = Column->SourceField();
  if (!source || !Row->GetIsNullC(source)) return QString();
  TVyxTable* master = source->MasterTable();
  if (!master || !master->PrimaryView()) return QString();
  TVyxRecord* entry = master->Records()->Find({rtl::Variant(QString())});
  return entry ? table::AsString(entry, QStringLiteral("DESCRIPTION")) : QString();
}

// ---- TBuySellRenderer --------------------------------------------------------------

char16_t TBuySellRenderer::GetBuySell(TVyxColumn* CodeColumn, TVyxRecord* Row) {
  return table::AsChar(Row, CodeColumn);
}

bool TBuySellRenderer::Format(QPainter* Canvas, TVyxColumn* Column, TVyxRecord* Row, QRect& Bounds) {
  TVyxColumn* code = FindCodeColumnOf(Column, Row);
  if (!code) return true;
  foundation::IMainWindowServices* main = foundation::MainWindowServices();
  // Without a main window, or without colours for this code, the canvas stays untouched and the
  // result is true; false is returned once colours were applied.
  foundation::TZarelColors* item = main ? main->GetEntryColors(GetBuySell(code, Row)) : nullptr;
  if (!item) return true;
  foundation::ApplyCellColors(Canvas, item, false);
  return false;
}

// ---- TQuantityRenderer, TBalanceRenderer -----------------------------------------

QString TQuantityRenderer::GetHint(TVyxColumn* Column, TVyxRecord* Row) {
  if (fNoHint) return QString();
  IIvraFacade* facade = IvraFacade();
  TZarelIface* market = facade ? facade->Market() : nullptr;
  TVyxRecord* security = market ? market->FindSecurity(Row) : nullptr;
  if (!security) return QString();
  const table::TFixed lot = market->Securities()->LotSize(security);
  const rtl::TFormatSettings& settings = rtl::FormatSettings();
  QString hint = rtl::Format("%s: %s", foundation::ConstText(QStringLiteral("RendererLotSize")),
                             table::FixedToStrThousands(lot, settings, true));
  if (!Row->GetIsNullC(Column)) {
    // The cell counts lots: with a lot of 10 and a quantity of 25, the second line shows 10 * 25 =
    // 250.
    const table::TFixed quantity = table::VarToFixed(Row->GetDataC(Column));
    hint = rtl::Format("%s\r\n%s: %s", hint, foundation::ConstText(QStringLiteral("RendererPreciseQty")),
                       table::FixedToStrThousands(lot * quantity, settings, true));
  }
  return hint;
}

TBalanceRenderer::TBalanceRenderer(TVyxTable* aTable, TVyxColumn* aQtyColumn, bool aNoHint)
    : TQuantityRenderer(aNoHint),
      fQtyColumn(aQtyColumn),
      fHiddenQty(aTable->Columns()->Find(QStringLiteral("HIDDEN"))) {}

bool TBalanceRenderer::Render(QPainter* Canvas, TVyxColumn* Column, TVyxRecord* Row, QRect& Bounds) {
  if (Row->GetIsNullC(Column) || Row->GetIsNullC(fQtyColumn)) return false;
  int64_t quantity = table::AsInt64(Row, fQtyColumn);
  // The hidden quantity belongs to the whole; left out, a balance could exceed the quantity and
  // lose its bar.
  if (fHiddenQty && !Row->GetIsNullC(fHiddenQty)) quantity += table::AsInt64(Row, fHiddenQty);
  const int64_t balance = table::AsInt64(Row, Column);
  // From here on 0 < balance <= quantity: the divisor is positive, the bar stays within the cell
  // and the percentage within 0 to 100.
  if (quantity <= 0 || balance <= 0 || quantity < balance) return false;
  // In 128 bits: a cell width times a balance of a large order passes the
  // 64-bit range, and so does a balance times 100.
  const int left = Bounds.x(), right = RightEdge(Bounds);
  // The division truncates: a width of 200 with a balance of 200 out of 300 gives 200 * 200 / 300
  // = 133.
  const int barRight = left + static_cast<int>(static_cast<__int128>(right - left) * balance / quantity);
  // Half the quantity is added to round to the nearest percent: (20000 + 150) / 300 gives 67,
  // where plain division gives 66.
  const int percent = static_cast<int>((static_cast<__int128>(balance) * 100 + quantity / 2) / quantity);
  // Measured before the font shrinks, as the cell's own text has the full size.
  const int textStart = right - TextWidth(Canvas, Row->Format(Column)) - 4;
  TAlphaColor first, second;
  ShadeColors(FillColor(Canvas), first, second);
  SetFillColor(Canvas, first);
  // The label is one size smaller; the step is added back at the end, so no return may come
  // between the two.
  ResizeFont(Canvas, -1);
  // The bar is painted opaque whatever the cell's opacity, which is put back below.
  const qreal opacity = Canvas->opacity();
  Canvas->setOpacity(1.0);
  Canvas->fillRect(EdgeRect(left, Bounds.y(), barRight, BottomEdge(Bounds)), QColor::fromRgba(first));
  const QString text = rtl::Format("%d%%", percent);
  const int textWidth = TextWidth(Canvas, text);
  // The label ends at the bar's end or at the cell's own text, whichever comes first. When the
  // percentage does not fit there, it is left out and the bar stands alone.
  const QRect label = EdgeRect(left + 1, Bounds.y(), std::min(barRight, textStart), BottomEdge(Bounds));
  if (label.width() >= textWidth) {
    SetFillColor(Canvas, second);
    // Text is painted with the pen here, so the shade goes there for the
    // moment; the cell's own text colour comes back afterwards.
    const QPen pen = Canvas->pen();
    SetStrokeColor(Canvas, second);
    Canvas->drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    Canvas->setPen(pen);
  }
  Canvas->setOpacity(opacity);
  ResizeFont(Canvas, 1);
  return false;
}

void TBalanceRenderer::Adjust(int& Width) { Width += 24; }

// ---- registrations ---------------------------------------------------------------

void RegisterGenericRenderers() {
  RegisterRenderer(QStringLiteral("PlusMinus"), rtl::Ref<rtl::IInterface>(new TPlusMinusRenderer));
  RegisterRenderer(QStringLiteral("CheckMark"), rtl::Ref<rtl::IInterface>(new TCheckMarkRenderer));
  RegisterRenderer(QStringLiteral("EntryStatus"), rtl::Ref<rtl::IInterface>(new TEntryStatusRenderer));
  // A, C and F give the images 20, 21 and 22.
  RegisterRenderer(QStringLiteral("WobkStatus"),
                   rtl::Ref<rtl::IInterface>(new TCharMapImageRenderer({u'A', u'C', u'F'}, 20)));
}

void RegisterTradingRenderers() {
  RegisterRenderer(QStringLiteral("BuySell"), rtl::Ref<rtl::IInterface>(new TBuySellRenderer));
  RegisterRenderer(QStringLiteral("SecTransferBuySell"), rtl::Ref<rtl::IInterface>(new TBuySellRenderer));
  RegisterRenderer(QStringLiteral("PlusMinus"), rtl::Ref<rtl::IInterface>(new TPlusMinusRenderer));
  RegisterRenderer(QStringLiteral("OrderStatus"), rtl::Ref<rtl::IInterface>(new TOrderStatusRenderer));
  RegisterRenderer(QStringLiteral("CheckMark"), rtl::Ref<rtl::IInterface>(new TCheckMarkRenderer));
  RegisterRenderer(QStringLiteral("Urgency"), rtl::Ref<rtl::IInterface>(new TUrgencyRenderer));
  RegisterRenderer(QStringLiteral("AlertMark"), rtl::Ref<rtl::IInterface>(new TAlertMarkRenderer));
  RegisterRenderer(QStringLiteral("EntryStatus"), rtl::Ref<rtl::IInterface>(new TEntryStatusRenderer));
  RegisterRenderer(QStringLiteral("WobkStatus"),
                   rtl::Ref<rtl::IInterface>(new TCharMapImageRenderer({u'A', u'C', u'F'}, 20)));
  RegisterRenderer(QStringLiteral("Quantity"), rtl::Ref<rtl::IInterface>(new TQuantityRenderer(false)));
}

void RegisterStoreRenderers() {
  // PlusMinus, CheckMark, EntryStatus and WobkStatus are in both sets and so are registered twice,
  // the trading set last.
  RegisterGenericRenderers();
  RegisterTradingRenderers();
}

}  // namespace marketdata
