// The drawing canvas: an abstract canvas with pen, brush, lines, shapes, text,
// clipping and layers in integer device coordinates, for painting code that
// should not depend on the widget toolkit, and the choice of its implementation
// by the command-line switch "Graphics" (TDJCanvasFMX, over QPainter, is the
// only one). Rectangles are QRect: x, y, width and height, the right edge at
// x + width. User-interface thread only, like the painter it draws with.
#pragma once

#include "foundation/style/color_text.h"
#include "table/enum_set.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <Qt>
#include <cstdint>
#include <memory>
#include <vector>

class QFont;
class QImage;
class QPainter;

namespace foundation {

enum TGraphicsKind : uint8_t { gkUnknown, gkDefault, gkFMX };

enum TTextFormats : uint8_t { tfBottom, tfCenter, tfLeft, tfRight, tfTop, tfVerticalCenter, tfWordBreak };
using TTextFormat = table::TEnumSet<TTextFormats, uint8_t>;

using TPointDynArray = std::vector<QPoint>;
// The operations use Items only.
struct TPolyline {
  int Count = 0;
  TPointDynArray Items;
};
using PPolyline = TPolyline*;

class TDJCustomCanvas {
public:
  TDJCustomCanvas(QPainter* Canvas, const QRect& TargetRect, bool Monochrome);
  virtual ~TDJCustomCanvas();
  TDJCustomCanvas(const TDJCustomCanvas&) = delete;
  TDJCustomCanvas& operator=(const TDJCustomCanvas&) = delete;

  const QRect& TargetRect() const { return fTargetRect; }
  bool Monochrome() const { return fMonochrome; }
  QPainter* RawCanvas() const { return fRawCanvas; }
  bool Antialiased() const { return fAntialiased; }
  void SetAntialiased(bool Value);
  QPoint PenPos() const { return GetPenPos(); }
  void SetPenPos(const QPoint& Value) { SetPenPosition(Value); }

  // Restricts painting to TargetRect until EndDraw.
  virtual void BeginDraw();
  virtual void EndDraw();

  // Alpha is not applied by the painter canvas; colours are 32-bit
  // alpha-red-green-blue values.
  virtual void InitPenAlpha(TAlphaColor Color, uint8_t Alpha, int Width, Qt::PenStyle Style) = 0;
  virtual void InitBrushAlpha(TAlphaColor Color, uint8_t Alpha) = 0;
  virtual void DropBrush() = 0;
  virtual void MoveTo(int X, int Y) = 0;
  virtual void Rectangle(const QRect& Rect) = 0;
  // The frame in the brush colour; the pen comes back afterwards.
  virtual void FrameRect(const QRect& Rect) = 0;
  virtual void FillRect(const QRect& Rect) = 0;
  virtual void VLine(int X, int T, int B);
  virtual void AssignFont(const QFont& Font) = 0;
  virtual void SetFont(int Size, TAlphaColor Color) = 0;
  // Text is painted in the brush colour.
  virtual void TextOut(int X, int Y, const QString& Text) = 0;
  virtual void TextRect(QRect& Rect, QString& Text, TTextFormat TextFormat) = 0;
  virtual void TextRect(const QRect& Rect, int X, int Y, QString& Text) = 0;
  virtual int TextWidth(const QString& Text) = 0;
  virtual QSize TextExtent(const QString& Text) = 0;
  // Rect becomes the rectangle the text takes with the given alignments.
  virtual QSize TextMetrics(QRect& Rect, QString& Text, TTextFormat TextFormat) = 0;
  virtual void SetupRegion(const QRect& Rect) = 0;
  virtual void ResetRgn() = 0;
  virtual void IntersectClipRect(const QRect& Rect) = 0;
  virtual void SelectClipRgn() = 0;
  virtual void Draw(int X, int Y, const QImage& Graphic) = 0;
  virtual void PushLayer(const QRect& Rect, double Opacity);
  virtual void PopLayer();
  virtual bool Animatable() const;

  void InitPen(TAlphaColor Color, int Width = 1, Qt::PenStyle Style = Qt::SolidLine);
  void InitBrush(TAlphaColor Color);
  void Line(int X1, int Y1, int X2, int Y2);
  // Antialiased only when the line is oblique.
  void LineTo(int X, int Y);
  // The shapes are antialiased.
  void Circle(int X, int Y, int R);
  void Ellipse(const QRect& Rect);
  void Polyline(const TPointDynArray& Points);
  void Polyline(const TPolyline& Line);
  void Polygon(const TPointDynArray& Points);
  void Polygon(const TPolyline& Line);
  void Curve(const TPolyline& Line);
  void RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3);
  void RoundRect(const QRect& Rect, int X3, int Y3);
  // Antialiased unless the image has the rectangle's size.
  void StretchDraw(const QRect& Rect, const QImage& Graphic);

protected:
  virtual void AntialiasingChanged();
  virtual void CirclePrimitive(int X, int Y, int R);
  virtual void EllipsePrimitive(const QRect& Rect);
  virtual void CurvePrimitive(const TPolyline& Line);
  virtual void LinePrimitive(int X, int Y);
  // High is the index of the last point.
  virtual void PolylinePrimitive(const QPoint* Points, int High);
  virtual void PolygonPrimitive(const QPoint* Points, int High);
  virtual void RoundRectPrimitive(int X1, int Y1, int X2, int Y2, int X3, int Y3);
  virtual void StretchPrimitive(const QRect& Rect, const QImage& Graphic);
  virtual QPoint GetPenPos() const = 0;
  virtual void SetPenPosition(const QPoint& Value) = 0;

private:
  // Antialiasing on for the life of the object, off again afterwards, also on an error.
  class TSmoothing;

  QRect fTargetRect;
  bool fMonochrome;
  QPainter* fRawCanvas;
  bool fAntialiased = false;
};

// Makes a canvas of the chosen implementation.
using TDJCanvasClass = std::unique_ptr<TDJCustomCanvas> (*)(QPainter* Canvas, const QRect& TargetRect,
                                                             bool Monochrome);

// The chosen implementation and its name ("FMX"); settled on first use from
// the switch "Graphics": its value, upper-cased, names the kind, and as the
// painter canvas is the only one, every value chooses it.
TDJCanvasClass CanvasClass();
const QString& GraphicsName();
TGraphicsKind GraphicsKindOf(const QString& Value);
void ChooseGraphics(TGraphicsKind Kind);
std::unique_ptr<TDJCustomCanvas> CreateCanvas(QPainter* Canvas, const QRect& TargetRect, bool Monochrome = false);

}  // namespace foundation
