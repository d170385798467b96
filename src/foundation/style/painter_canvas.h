// The drawing canvas over QPainter, the implementation the switch "Graphics"
// chooses. The painter is borrowed and must stay active while the canvas draws;
// the canvas keeps the pen position in a path of its own.
#pragma once

#include "foundation/style/drawing_canvas.h"

#include <QBrush>
#include <QPainterPath>

namespace foundation {

class TDJCanvasFMX : public TDJCustomCanvas {
public:
  TDJCanvasFMX(QPainter* Canvas, const QRect& TargetRect, bool Monochrome);
  ~TDJCanvasFMX() override;

  static std::unique_ptr<TDJCustomCanvas> Make(QPainter* Canvas, const QRect& TargetRect, bool Monochrome);

  void BeginDraw() override;
  void EndDraw() override;
  void InitPenAlpha(TAlphaColor Color, uint8_t Alpha, int Width, Qt::PenStyle Style) override;
  void InitBrushAlpha(TAlphaColor Color, uint8_t Alpha) override;
  void DropBrush() override;
  void MoveTo(int X, int Y) override;
  void Rectangle(const QRect& Rect) override;
  void FrameRect(const QRect& Rect) override;
  void FillRect(const QRect& Rect) override;
  void AssignFont(const QFont& Font) override;
  void SetFont(int Size, TAlphaColor Color) override;
  void TextOut(int X, int Y, const QString& Text) override;
  void TextRect(QRect& Rect, QString& Text, TTextFormat TextFormat) override;
  void TextRect(const QRect& Rect, int X, int Y, QString& Text) override;
  int TextWidth(const QString& Text) override;
  QSize TextExtent(const QString& Text) override;
  QSize TextMetrics(QRect& Rect, QString& Text, TTextFormat TextFormat) override;
  void SetupRegion(const QRect& Rect) override;
  void ResetRgn() override;
  void IntersectClipRect(const QRect& Rect) override;
  void SelectClipRgn() override;
  void Draw(int X, int Y, const QImage& Graphic) override;

protected:
  void AntialiasingChanged() override;
  void CirclePrimitive(int X, int Y, int R) override;
  void EllipsePrimitive(const QRect& Rect) override;
  void LinePrimitive(int X, int Y) override;
  void PolylinePrimitive(const QPoint* Points, int High) override;
  void PolygonPrimitive(const QPoint* Points, int High) override;
  void RoundRectPrimitive(int X1, int Y1, int X2, int Y2, int X3, int Y3) override;
  void StretchPrimitive(const QRect& Rect, const QImage& Graphic) override;
  QPoint GetPenPos() const override;
  void SetPenPosition(const QPoint& Value) override;

private:
  // Text is filled with the brush colour, as the toolkit fills it.
  void FillText(const QRectF& Rect, const QString& Text, int Flags);

  QPainterPath fPath;
  QBrush fFill{Qt::NoBrush};
  // The painter's state saved by BeginDraw, restored by EndDraw.
  bool fSaved = false;
};

// The flags QPainter aligns text with: horizontally tfRight, else tfCenter,
// else left; vertically tfTop, else tfVerticalCenter, else the bottom.
int TextAlignmentFlags(TTextFormat TextFormat);

}  // namespace foundation
