/*
 * Places render images in grid cells and does the colour arithmetic for cell texts and bars.
 * DrawRenderImage takes its size from RenderImageSize, draws through the main window's image list
 * and hands the rest of the cell back through Bounds, so the text must be laid out after it. The
 * colour functions keep no state and return opaque colours whatever the alpha of their input.
 */
#include "marketdata/render/cell_drawing.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "foundation/application/main_window_services.h"
#include "foundation/style/render_images.h"

namespace marketdata {
namespace {

const foundation::TRenderImageList* Images() {
  foundation::IMainWindowServices* main = foundation::MainWindowServices();
  return main ? main->RenderImages() : nullptr;
}

int Red(TAlphaColor C) { return (C >> 16) & 0xFF; }
int Green(TAlphaColor C) { return (C >> 8) & 0xFF; }
int Blue(TAlphaColor C) { return C & 0xFF; }
TAlphaColor Opaque(int R, int G, int B) {
  return 0xFF000000u | (TAlphaColor(R) << 16) | (TAlphaColor(G) << 8) | TAlphaColor(B);
}

}  // namespace

QSize RenderImageSize() {
  const foundation::TRenderImageList* images = Images();
  // The first image stands for all of them: one of another size would still be placed in a
  // rectangle of this size.
  if (images && images->Count() > 0) return images->Image(0).size();
  return QSize(8, 8);
}

void DrawRenderImage(QPainter* Canvas, QRect& Bounds, int Index, bool RightAlign) {
  const QSize size = RenderImageSize();
  const int left = Bounds.x(), right = RightEdge(Bounds);
  int rLeft, rRight;
  if (RightAlign) {
    rRight = right;
    rLeft = rRight - size.width();
  } else {
    rLeft = left;
    rRight = rLeft + size.width();
  }
  // Pixels by which the image is too wide. At 1 the inner edge moves in, so the target is exactly
  // as wide as the cell; the narrowing below then gives Bounds a width of -4, which callers must
  // accept as empty.
  const int over = size.width() - (right - left);
  if (over == 1) {
    if (RightAlign) ++rLeft;
    else --rRight;
  } else if (over > 1) {
    return;
  }
  const int rTop = (Bounds.y() + BottomEdge(Bounds) - size.height()) / 2;
  if (Index >= 0)
    if (const foundation::TRenderImageList* images = Images())
      images->Draw(Canvas, EdgeRect(rLeft, rTop, rRight, rTop + size.height()), Index);
  if (RightAlign)
    Bounds = EdgeRect(left, Bounds.y(), rLeft - 4, BottomEdge(Bounds));
  else
    Bounds = EdgeRect(rRight + 4, Bounds.y(), right, BottomEdge(Bounds));
}

int ColorLuminance(TAlphaColor Color) {
  return static_cast<int>(std::nearbyint(0.3 * Red(Color) + 0.59 * Green(Color) + 0.11 * Blue(Color)));
}

// Grey 64, 64, 64 has luminance 64; with Factor 3 the gains are 58, 113 and 21, giving 122, 177,
// 85.
TAlphaColor LightenColor(TAlphaColor Color, double Factor) {
  const double l = ColorLuminance(Color);
  auto gain = [&](int Channel, double Share) {
    return std::min(255, Channel + static_cast<int>(std::nearbyint(Factor * Share * l)));
  };
  return Opaque(gain(Red(Color), 0.3), gain(Green(Color), 0.59), gain(Blue(Color), 0.11));
}

TAlphaColor ContrastTextColor(TAlphaColor Background, TAlphaColor Text) {
  const int lb = ColorLuminance(Background), lt = ColorLuminance(Text);
  if (lb <= 128 && lt < lb + 30)
    Text = LightenColor(Text, 3);
  else if (lb > 128 && lb < lt + 30)
    Text = LightenColor(Text, 0.3);
  return Text | 0xFF000000u;
}

void ShadeColors(TAlphaColor Color, TAlphaColor& First, TAlphaColor& Second) {
  const int r = Red(Color), g = Green(Color), b = Blue(Color);
  const TAlphaColor light = Opaque((r + 255) / 2, (g + 255) / 2, (b + 255) / 2);
  const TAlphaColor dark = Opaque(4 * r / 5, 4 * g / 5, 4 * b / 5);
  // Red counts as strong from 192, green and blue from 193. For 100, 150, 200 blue decides: First
  // is 80, 120, 160 and Second 177, 202, 227.
  if (b > 192 || g > 192 || r >= 192) {
    First = dark;
    Second = light;
  } else {
    First = light;
    Second = dark;
  }
}

}  // namespace marketdata
