/*
 * Carries out the canvas operations on a borrowed QPainter. Outlines use the painter's pen, while
 * the fill colour is held in fFill, apart from the painter's brush, and is read by FillRect,
 * FrameRect and the text methods. The pen position is the end of fPath, which LinePrimitive
 * advances and which is never painted itself. BeginDraw and EndDraw bracket a drawing, so that
 * pen, font, hints and clip return to what they were.
 */
#include "foundation/style/painter_canvas.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <cmath>

namespace foundation {

namespace {

// 0 is no colour; a value without alpha but with a colour is taken as opaque,
// as older code writes colours without the alpha byte.
QColor ToQColor(TAlphaColor Color) {
  if (Color != 0 && (Color >> 24) == 0) Color |= 0xFF000000u;
  return QColor::fromRgba(Color);
}

QRectF ToRectF(const QRect& Rect) { return QRectF(Rect.x(), Rect.y(), Rect.width(), Rect.height()); }

// High is the index of the last point, not the count: High 3 reads four points.
QPolygonF ToPolygon(const QPoint* Points, int High) {
  QPolygonF polygon;
  polygon.reserve(High + 1);
  for (int i = 0; i <= High; ++i) polygon << QPointF(Points[i]);
  return polygon;
}

}  // namespace

int TextAlignmentFlags(TTextFormat TextFormat) {
  int flags = 0;
  if (TextFormat.Contains(tfRight))
    flags |= Qt::AlignRight;
  else if (TextFormat.Contains(tfCenter))
    flags |= Qt::AlignHCenter;
  else
    flags |= Qt::AlignLeft;
  if (TextFormat.Contains(tfTop))
    flags |= Qt::AlignTop;
  else if (TextFormat.Contains(tfVerticalCenter))
    flags |= Qt::AlignVCenter;
  else
    flags |= Qt::AlignBottom;
  if (TextFormat.Contains(tfWordBreak)) flags |= Qt::TextWordWrap;
  return flags;
}

TDJCanvasFMX::TDJCanvasFMX(QPainter* Canvas, const QRect& TargetRect, bool Monochrome)
    : TDJCustomCanvas(Canvas, TargetRect, Monochrome) {}

// Covers a canvas destroyed between BeginDraw and EndDraw, keeping the painter's save stack
// balanced. The painter must therefore still exist here.
TDJCanvasFMX::~TDJCanvasFMX() {
  if (fSaved) RawCanvas()->restore();
}

std::unique_ptr<TDJCustomCanvas> TDJCanvasFMX::Make(QPainter* Canvas, const QRect& TargetRect, bool Monochrome) {
  return std::make_unique<TDJCanvasFMX>(Canvas, TargetRect, Monochrome);
}

// Saving comes before the base class begins, and EndDraw restores after the base has ended, so
// painter changes made by either step are undone too. One flag records the save, so the calls must
// be paired and not nested.
void TDJCanvasFMX::BeginDraw() {
  RawCanvas()->save();
  fSaved = true;
  TDJCustomCanvas::BeginDraw();
}

void TDJCanvasFMX::EndDraw() {
  TDJCustomCanvas::EndDraw();
  if (fSaved) RawCanvas()->restore();
  fSaved = false;
}

// The same switch governs the edges of shapes and the smoothing of scaled images.
void TDJCanvasFMX::AntialiasingChanged() {
  RawCanvas()->setRenderHint(QPainter::Antialiasing, Antialiased());
  RawCanvas()->setRenderHint(QPainter::SmoothPixmapTransform, Antialiased());
}

// The alpha argument is ignored; transparency comes from the top byte of Color. In monochrome
// every pen is white: 0xFFFFFF has no alpha byte, so ToQColor makes it opaque. Flat caps keep wide
// lines from running past their end points.
void TDJCanvasFMX::InitPenAlpha(TAlphaColor Color, uint8_t, int Width, Qt::PenStyle Style) {
  QPen pen(ToQColor(Monochrome() ? 0xFFFFFFu : Color));
  pen.setStyle(Style);
  pen.setWidth(Width);
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  RawCanvas()->setPen(pen);
}

void TDJCanvasFMX::InitBrushAlpha(TAlphaColor Color, uint8_t) {
  // Shapes are outlines: the painter's own brush stays empty, the fill colour
  // serves FillRect, FrameRect and text.
  RawCanvas()->setBrush(Qt::NoBrush);
  fFill = QBrush(ToQColor(Color), Qt::SolidPattern);
}

// From here until the next InitBrushAlpha, FillRect and the text methods paint nothing, and
// FrameRect draws with a transparent pen.
void TDJCanvasFMX::DropBrush() { fFill = QBrush(Qt::NoBrush); }

void TDJCanvasFMX::MoveTo(int X, int Y) { SetPenPosition(QPoint(X, Y)); }

QPoint TDJCanvasFMX::GetPenPos() const {
  const QPointF at = fPath.currentPosition();
  return QPoint(int(std::lround(at.x())), int(std::lround(at.y())));
}

// Clearing first drops the segments LinePrimitive has gathered, so the path does not keep growing;
// only its current position matters.
void TDJCanvasFMX::SetPenPosition(const QPoint& Value) {
  fPath.clear();
  fPath.moveTo(Value);
}

// The line must be drawn before lineTo, which moves the current position to the new end, where the
// next line starts.
void TDJCanvasFMX::LinePrimitive(int X, int Y) {
  RawCanvas()->drawLine(fPath.currentPosition(), QPointF(X, Y));
  fPath.lineTo(X, Y);
}

void TDJCanvasFMX::Rectangle(const QRect& Rect) { RawCanvas()->drawRect(ToRectF(Rect)); }

// The frame takes its colour from the fill but its width from the current pen. The style is forced
// to solid so that a dashed or absent pen still gives a full frame.
void TDJCanvasFMX::FrameRect(const QRect& Rect) {
  QPainter* p = RawCanvas();
  const QPen saved = p->pen();
  QPen frame = saved;
  frame.setColor(fFill.style() == Qt::NoBrush ? QColor(Qt::transparent) : fFill.color());
  frame.setStyle(Qt::SolidLine);
  p->setPen(frame);
  p->drawRect(ToRectF(Rect));
  p->setPen(saved);
}

void TDJCanvasFMX::FillRect(const QRect& Rect) { RawCanvas()->fillRect(ToRectF(Rect), fFill); }

// X and Y are the centre: X 10 with R 4 spans 6 to 14.
void TDJCanvasFMX::CirclePrimitive(int X, int Y, int R) {
  RawCanvas()->drawEllipse(QRectF(X - R, Y - R, 2.0 * R, 2.0 * R));
}

void TDJCanvasFMX::EllipsePrimitive(const QRect& Rect) { RawCanvas()->drawEllipse(ToRectF(Rect)); }

// Fewer than two points make no line, so that case is left to the base class.
void TDJCanvasFMX::PolylinePrimitive(const QPoint* Points, int High) {
  if (High < 1) return TDJCustomCanvas::PolylinePrimitive(Points, High);
  RawCanvas()->drawPolyline(ToPolygon(Points, High));
}

void TDJCanvasFMX::PolygonPrimitive(const QPoint* Points, int High) {
  if (High < 1) return TDJCustomCanvas::PolygonPrimitive(Points, High);
  RawCanvas()->drawPolygon(ToPolygon(Points, High));
}

// X3 and Y3 are the full width and height of the corner ellipse, while Qt takes radii: 10 becomes
// 5.
void TDJCanvasFMX::RoundRectPrimitive(int X1, int Y1, int X2, int Y2, int X3, int Y3) {
  RawCanvas()->drawRoundedRect(QRectF(QPointF(X1, Y1), QPointF(X2, Y2)), X3 / 2.0, Y3 / 2.0);
}

void TDJCanvasFMX::StretchPrimitive(const QRect& Rect, const QImage& Graphic) {
  RawCanvas()->drawImage(ToRectF(Rect), Graphic);
}

void TDJCanvasFMX::AssignFont(const QFont& Font) { RawCanvas()->setFont(Font); }

// The colour is ignored because FillText paints text in the fill colour.
void TDJCanvasFMX::SetFont(int Size, TAlphaColor) {
  QFont font = RawCanvas()->font();
  font.setPixelSize(Size);
  RawCanvas()->setFont(font);
}

// QPainter draws text with its pen, so the pen is swapped for the fill colour and put back for
// later outlines.
void TDJCanvasFMX::FillText(const QRectF& Rect, const QString& Text, int Flags) {
  if (fFill.style() == Qt::NoBrush) return;
  QPainter* p = RawCanvas();
  const QPen saved = p->pen();
  p->setPen(fFill.color());
  p->drawText(Rect, Flags, Text);
  p->setPen(saved);
}

void TDJCanvasFMX::TextOut(int X, int Y, const QString& Text) {
  const QSize size = TextExtent(Text);
  FillText(QRectF(X, Y, size.width(), size.height()), Text, Qt::AlignLeft | Qt::AlignTop);
}

void TDJCanvasFMX::TextRect(QRect& Rect, QString& Text, TTextFormat TextFormat) {
  FillText(ToRectF(Rect), Text, TextAlignmentFlags(TextFormat));
}

// The text starts at X, Y and may reach the right and bottom edges of Rect. These are computed
// from position plus size because QRect::right() is one less: x 10 and width 20 give 29, not 30.
void TDJCanvasFMX::TextRect(const QRect& Rect, int X, int Y, QString& Text) {
  if (!Rect.contains(X, Y)) return;
  FillText(QRectF(QPointF(X, Y), QPointF(Rect.x() + Rect.width(), Rect.y() + Rect.height())), Text,
           Qt::AlignLeft | Qt::AlignTop);
}

int TDJCanvasFMX::TextWidth(const QString& Text) {
  return int(std::lround(QFontMetricsF(RawCanvas()->font()).horizontalAdvance(Text)));
}

QSize TDJCanvasFMX::TextExtent(const QString& Text) {
  const QFontMetricsF metrics(RawCanvas()->font());
  return QSize(int(std::lround(metrics.horizontalAdvance(Text))), int(std::lround(metrics.height())));
}

// Rect is overwritten with the measured bounds, so a caller needing the original must keep a copy.
QSize TDJCanvasFMX::TextMetrics(QRect& Rect, QString& Text, TTextFormat TextFormat) {
  const QRectF measured =
      QFontMetricsF(RawCanvas()->font()).boundingRect(ToRectF(Rect), TextAlignmentFlags(TextFormat), Text);
  Rect = QRect(int(std::lround(measured.x())), int(std::lround(measured.y())), int(std::lround(measured.width())),
               int(std::lround(measured.height())));
  return Rect.size();
}

void TDJCanvasFMX::SetupRegion(const QRect& Rect) { RawCanvas()->setClipRect(Rect); }
// Turns clipping off altogether rather than returning to an earlier region.
void TDJCanvasFMX::ResetRgn() { RawCanvas()->setClipping(false); }
void TDJCanvasFMX::IntersectClipRect(const QRect& Rect) { RawCanvas()->setClipRect(Rect, Qt::IntersectClip); }
// Nothing is left to select, as SetupRegion and IntersectClipRect apply their clip to the painter
// at once.
void TDJCanvasFMX::SelectClipRgn() {}
void TDJCanvasFMX::Draw(int X, int Y, const QImage& Graphic) { RawCanvas()->drawImage(QPoint(X, Y), Graphic); }

}  // namespace foundation
