// Drawing helpers shared by the cell renderers: placing a render image in a
// cell and narrowing the cell's text rectangle past it, and the colour
// arithmetic behind readable text colours and the two shades of a bar.
// Rectangles follow the grid's cells: the right and bottom edges are the
// first pixel outside (Left + width). User-interface thread only.
#pragma once

#include <QRect>
#include <QSize>

#include "foundation/style/color_text.h"

class QPainter;

namespace marketdata {

using foundation::TAlphaColor;

// The size of the first render image, 8 by 8 without a main window or images.
QSize RenderImageSize();
// Draws render image Index (nothing for a negative one) at the left or right
// edge of Bounds, vertically centred, and narrows Bounds past it by 4 more
// pixels either way, so texts of an image column line up with or without an
// image. An image two or more pixels wider than Bounds leaves everything.
void DrawRenderImage(QPainter* Canvas, QRect& Bounds, int Index, bool RightAlign);

// 0.3 R + 0.59 G + 0.11 B, rounded half to even.
int ColorLuminance(TAlphaColor Color);
// Every channel gains its share of the luminance times Factor, stopping at
// 255; opaque.
TAlphaColor LightenColor(TAlphaColor Color, double Factor);
// Text lightened where it would not stand out against Background; opaque.
TAlphaColor ContrastTextColor(TAlphaColor Background, TAlphaColor Text);
// The light and the dark shade of a colour; the dark one first for colours
// with a strong channel.
void ShadeColors(TAlphaColor Color, TAlphaColor& First, TAlphaColor& Second);

// The right edge of a cell rectangle as the grid counts it (Left + width).
inline int RightEdge(const QRect& R) { return R.x() + R.width(); }
inline int BottomEdge(const QRect& R) { return R.y() + R.height(); }
// A rectangle from its four edges, right and bottom exclusive.
inline QRect EdgeRect(int Left, int Top, int Right, int Bottom) {
  return QRect(Left, Top, Right - Left, Bottom - Top);
}

}  // namespace marketdata
