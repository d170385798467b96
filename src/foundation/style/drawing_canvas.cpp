/*
 * Implements the toolkit-independent half of the canvas and selects the factory that makes a
 * concrete one. The public shape operations set antialiasing through a scoped TSmoothing object
 * and then call a virtual primitive, which does the painting. The base primitives draw nothing by
 * themselves, apart from passing single points and curves on to other primitives. CreateCanvas
 * goes through a process-wide choice that is settled on first use.
 */
#include "foundation/style/drawing_canvas.h"

#include "foundation/style/painter_canvas.h"
#include "rtl/command_line.h"

#include <QImage>
#include <mutex>

namespace foundation {

class TDJCustomCanvas::TSmoothing {
public:
  TSmoothing(TDJCustomCanvas* Canvas, bool On) : fCanvas(Canvas) { fCanvas->SetAntialiased(On); }
  // Sets the flag to false rather than to its earlier value, so antialiasing is off after every
  // shape call.
  ~TSmoothing() { fCanvas->SetAntialiased(false); }
  TSmoothing(const TSmoothing&) = delete;
  TSmoothing& operator=(const TSmoothing&) = delete;

private:
  TDJCustomCanvas* fCanvas;
};

TDJCustomCanvas::TDJCustomCanvas(QPainter* Canvas, const QRect& TargetRect, bool Monochrome)
    : fTargetRect(TargetRect), fMonochrome(Monochrome), fRawCanvas(Canvas) {}

TDJCustomCanvas::~TDJCustomCanvas() = default;

void TDJCustomCanvas::SetAntialiased(bool Value) {
  // The hook runs only on a real change, and after the field is set, so an override can read the
  // new value from Antialiased().
  if (Value == fAntialiased) return;
  fAntialiased = Value;
  AntialiasingChanged();
}

void TDJCustomCanvas::BeginDraw() { SetupRegion(fTargetRect); }
void TDJCustomCanvas::EndDraw() { ResetRgn(); }
void TDJCustomCanvas::VLine(int X, int T, int B) { Line(X, T, X, B); }
void TDJCustomCanvas::PushLayer(const QRect&, double) {}
void TDJCustomCanvas::PopLayer() {}
bool TDJCustomCanvas::Animatable() const { return false; }

void TDJCustomCanvas::AntialiasingChanged() {}
void TDJCustomCanvas::CirclePrimitive(int, int, int) {}
void TDJCustomCanvas::EllipsePrimitive(const QRect&) {}
void TDJCustomCanvas::CurvePrimitive(const TPolyline& Line) {
  // The last index would be -1 for an empty list, hence the test; Curve itself makes none.
  if (!Line.Items.empty()) PolylinePrimitive(Line.Items.data(), int(Line.Items.size()) - 1);
}
void TDJCustomCanvas::LinePrimitive(int, int) {}
void TDJCustomCanvas::PolylinePrimitive(const QPoint* Points, int High) {
  // A single point has no segment to draw, so it becomes a circle of radius 1; longer lists need
  // an override.
  if (High == 0) CirclePrimitive(Points[0].x(), Points[0].y(), 1);
}
void TDJCustomCanvas::PolygonPrimitive(const QPoint* Points, int High) {
  if (High == 0) CirclePrimitive(Points[0].x(), Points[0].y(), 1);
}
void TDJCustomCanvas::RoundRectPrimitive(int, int, int, int, int, int) {}
void TDJCustomCanvas::StretchPrimitive(const QRect&, const QImage&) {}

void TDJCustomCanvas::InitPen(TAlphaColor Color, int Width, Qt::PenStyle Style) {
  InitPenAlpha(Color, 255, Width, Style);
}
void TDJCustomCanvas::InitBrush(TAlphaColor Color) { InitBrushAlpha(Color, 255); }

void TDJCustomCanvas::Line(int X1, int Y1, int X2, int Y2) {
  MoveTo(X1, Y1);
  LineTo(X2, Y2);
}

void TDJCustomCanvas::LineTo(int X, int Y) {
  // The pen position is read before drawing because it is the line's start. From (10, 10), a line
  // to (50, 10) stays sharp and one to (50, 20) is smoothed.
  const QPoint pen = GetPenPos();
  TSmoothing smoothing(this, X != pen.x() && Y != pen.y());
  LinePrimitive(X, Y);
}

void TDJCustomCanvas::Circle(int X, int Y, int R) {
  TSmoothing smoothing(this, true);
  CirclePrimitive(X, Y, R);
}

void TDJCustomCanvas::Ellipse(const QRect& Rect) {
  TSmoothing smoothing(this, true);
  EllipsePrimitive(Rect);
}

void TDJCustomCanvas::Polyline(const TPointDynArray& Points) {
  if (Points.empty()) return;
  TSmoothing smoothing(this, true);
  PolylinePrimitive(Points.data(), int(Points.size()) - 1);
}
void TDJCustomCanvas::Polyline(const TPolyline& Line) { Polyline(Line.Items); }

void TDJCustomCanvas::Polygon(const TPointDynArray& Points) {
  if (Points.empty()) return;
  TSmoothing smoothing(this, true);
  PolygonPrimitive(Points.data(), int(Points.size()) - 1);
}
void TDJCustomCanvas::Polygon(const TPolyline& Line) { Polygon(Line.Items); }

void TDJCustomCanvas::Curve(const TPolyline& Line) {
  TSmoothing smoothing(this, true);
  CurvePrimitive(Line);
}

void TDJCustomCanvas::RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3) {
  TSmoothing smoothing(this, true);
  RoundRectPrimitive(X1, Y1, X2, Y2, X3, Y3);
}

void TDJCustomCanvas::RoundRect(const QRect& Rect, int X3, int Y3) {
  // The far edges are computed, since QRect::right() is one less than x + width: x 10 and width 20
  // give 30, not 29.
  RoundRect(Rect.x(), Rect.y(), Rect.x() + Rect.width(), Rect.y() + Rect.height(), X3, Y3);
}

void TDJCustomCanvas::StretchDraw(const QRect& Rect, const QImage& Graphic) {
  // An image of the same size needs no scaling, so smoothing is left off.
  TSmoothing smoothing(this, Graphic.width() != Rect.width() || Graphic.height() != Rect.height());
  StretchPrimitive(Rect, Graphic);
}

// ---- the choice of implementation ------------------------------------------------

namespace {

struct TGraphicsChoice {
  TDJCanvasClass canvasClass = &TDJCanvasFMX::Make;
  QString name = QStringLiteral("FMX");
};

// Kept apart from Choice() so that ChooseGraphics can write the choice while Choice() is still
// inside its call_once; going through Choice() there would enter the same flag again and hang.
TGraphicsChoice& Storage() {
  static TGraphicsChoice choice;
  return choice;
}

// The unit's start: the switch is read once, on first use.
TGraphicsChoice& Choice() {
  static std::once_flag settled;
  std::call_once(settled, [] {
    QString value;
    if (rtl::FindCmdLineSwitch(QStringLiteral("Graphics"), value)) ChooseGraphics(GraphicsKindOf(value));
  });
  return Storage();
}

}  // namespace

TGraphicsKind GraphicsKindOf(const QString& Value) {
  // Letter case does not matter: "fmx" gives gkFMX, and anything else, including an empty value,
  // gives gkUnknown.
  return Value.toUpper() == QLatin1String("FMX") ? gkFMX : gkUnknown;
}

void ChooseGraphics(TGraphicsKind Kind) {
  // The painter canvas is the only implementation: every kind chooses it.
  (void)Kind;
  Storage().canvasClass = &TDJCanvasFMX::Make;
  Storage().name = QStringLiteral("FMX");
}

TDJCanvasClass CanvasClass() { return Choice().canvasClass; }
// The reference points into static storage, so it stays valid, but a later ChooseGraphics assigns
// to the same string.
const QString& GraphicsName() { return Choice().name; }

std::unique_ptr<TDJCustomCanvas> CreateCanvas(QPainter* Canvas, const QRect& TargetRect, bool Monochrome) {
  return CanvasClass()(Canvas, TargetRect, Monochrome);
}

}  // namespace foundation
