// The small images that cell renderers draw into grid cells: 27 images of 8 by
// 8 pixels in a fixed order (arrows, order-status marks, the nine colour marks
// of securities, the urgency flag, the work-status marks), drawn by code when
// the image module is made. The main window owns one module while it lives;
// renderers reach the list through the main-window services.
// User-interface thread only.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <vector>

class QPainter;

namespace foundation {

// A list of images of one size, drawn by position.
class TRenderImageList {
public:
  int Count() const { return static_cast<int>(fImages.size()); }
  const QImage& Image(int Index) const { return fImages[static_cast<size_t>(Index)]; }
  void Add(QImage Image) { fImages.push_back(std::move(Image)); }
  // Draws the image at Index into Target (scaled when Target differs in
  // size) at full opacity; an index outside the list draws nothing.
  void Draw(QPainter* Canvas, const QRect& Target, int Index) const;

private:
  std::vector<QImage> fImages;
};

// The positions of the list that the store's renderers use; the others are
// kept empty for renderers of other windows.
enum TRenderImageIndex : int {
  riArrowDown = 0,
  riArrowUp = 1,
  riOpenCircle = 2,
  riFilledCircle = 3,
  riCross = 4,
  riHourglass = 5,
  riFirstMark = 6,  // 6 to 14: red, orange, yellow, green, light blue, dark blue, magenta, white, grey
  riFlag = 15,
  riTriangleRight = 20,
  riTwoBars = 21,
  riRingedCircle = 22,
  kRenderImageCount = 27,
  kRenderImageSide = 8,
};

// The main window's image module.
class TmdlBaseMainFormImages {
public:
  TmdlBaseMainFormImages();
  const TRenderImageList& RenderImages() const { return fRenderImages; }

private:
  TRenderImageList fRenderImages;
};

}  // namespace foundation
