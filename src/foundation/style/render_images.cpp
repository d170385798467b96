/*
 * Builds the image list from character patterns and draws its entries into cells. Paint turns a
 * pattern into an image by looking up each character with ColorOf, and the module's constructor
 * adds the results one after another. An image's index is simply the order in which it was added,
 * so that order has to agree with TRenderImageIndex. After construction the module gives out the
 * list only as const.
 */
#include "foundation/style/render_images.h"

#include <QPainter>
#include <cstdint>

namespace foundation {
namespace {

// Each image is eight rows of eight characters: '.' is transparent, a letter
// one of the colours below, 'c' the colour the caller passes.
using TPattern = const char* const[kRenderImageSide];

constexpr TPattern kArrowDown = {"..RRRR..", "..RRRR..", "..RRRR..", "RRRRRRRR",
                                 ".RRRRRR.", "..RRRR..", "...RR...", "........"};
constexpr TPattern kArrowUp = {"........", "...GG...", "..GGGG..", ".GGGGGG.",
                               "GGGGGGGG", "..GGGG..", "..GGGG..", "..GGGG.."};
constexpr TPattern kOpenCircle = {"..BBBB..", ".BB..BB.", "BB....BB", "B......B",
                                  "B......B", "BB....BB", ".BB..BB.", "..BBBB.."};
constexpr TPattern kFilledCircle = {"..BBBB..", ".BBBBBB.", "BBBBBBBB", "BBBBBBBB",
                                    "BBBBBBBB", "BBBBBBBB", ".BBBBBB.", "..BBBB.."};
constexpr TPattern kCross = {"RR....RR", "RRR..RRR", ".RRRRRR.", "..RRRR..",
                             "..RRRR..", ".RRRRRR.", "RRR..RRR", "RR....RR"};
constexpr TPattern kHourglass = {"KKKKKKKK", ".KYYYYK.", "..KYYK..", "...KK...",
                                 "...KK...", "..K..K..", ".KYYYYK.", "KKKKKKKK"};
// The only pattern with 'c': a fixed border one pixel wide around a 6 by 6 field in the caller's
// colour.
constexpr TPattern kSquare = {"KKKKKKKK", "KccccccK", "KccccccK", "KccccccK",
                              "KccccccK", "KccccccK", "KccccccK", "KKKKKKKK"};
constexpr TPattern kFlag = {"KRRRRRR.", "KRRRRRRR", "KRRRRRR.", "KRRRRR..",
                            "K.......", "K.......", "K.......", "K......."};
constexpr TPattern kTriangleRight = {"GG......", "GGGG....", "GGGGGG..", "GGGGGGGG",
                                     "GGGGGGGG", "GGGGGG..", "GGGG....", "GG......"};
constexpr TPattern kTwoBars = {".YYY.YYY", ".YYY.YYY", ".YYY.YYY", ".YYY.YYY",
                               ".YYY.YYY", ".YYY.YYY", ".YYY.YYY", ".YYY.YYY"};
constexpr TPattern kRingedCircle = {"..RRRR..", ".RRRRRR.", "RRRWWRRR", "RRWWWWRR",
                                    "RRWWWWRR", "RRRWWRRR", ".RRRRRR.", "..RRRR.."};

// The nine marks of securities, "A" to "I".
constexpr uint32_t kMarkColors[] = {0xFFE00000, 0xFFFF8C00, 0xFFFFE000, 0xFF00B000, 0xFF50C8FF,
                                    0xFF0030C0, 0xFFE000E0, 0xFFFFFFFF, 0xFFA0A0A0};

// Colours are alpha, red, green, blue and not premultiplied. The default covers '.', and would
// also make a mistyped letter transparent.
uint32_t ColorOf(char Code, uint32_t Custom) {
  switch (Code) {
    case 'R': return 0xFFDF0029;
    case 'G': return 0xFF00A000;
    case 'B': return 0xFF1E50DC;
    case 'K': return 0xFF404040;
    case 'Y': return 0xFFF0C800;
    case 'W': return 0xFFFFFFFF;
    case 'c': return Custom;
    default: return 0;
  }
}

// setPixel stores the value as given, and this format expects channels already multiplied by
// alpha, hence qPremultiply. Rows come first in the pattern, so y is the outer index.
QImage Paint(const TPattern& Pattern, uint32_t Custom = 0) {
  QImage image(kRenderImageSide, kRenderImageSide, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < kRenderImageSide; ++y)
    for (int x = 0; x < kRenderImageSide; ++x)
      image.setPixel(x, y, qPremultiply(ColorOf(Pattern[y][x], Custom)));
  return image;
}

// A new QImage has undefined contents, so the fill is what makes it blank.
QImage Empty() {
  QImage image(kRenderImageSide, kRenderImageSide, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

}  // namespace

// The opacity is forced to full so that a faded cell still shows a clear mark, then put back for
// the caller's further painting.
void TRenderImageList::Draw(QPainter* Canvas, const QRect& Target, int Index) const {
  if (Index < 0 || Index >= Count()) return;
  const qreal opacity = Canvas->opacity();
  Canvas->setOpacity(1.0);
  const QImage& image = fImages[static_cast<size_t>(Index)];
  if (Target.size() == image.size())
    Canvas->drawImage(Target.topLeft(), image);
  else
    Canvas->drawImage(Target, image);
  Canvas->setOpacity(opacity);
}

// Inserting or removing an Add shifts the images after it, up to the next padding loop. The first
// six take 0 to 5, the flag lands on 15, blanks fill 16 to 19 so that the triangle falls on 20,
// and blanks from 23 to 26 bring the count to 27.
TmdlBaseMainFormImages::TmdlBaseMainFormImages() {
  fRenderImages.Add(Paint(kArrowDown));
  fRenderImages.Add(Paint(kArrowUp));
  fRenderImages.Add(Paint(kOpenCircle));
  fRenderImages.Add(Paint(kFilledCircle));
  fRenderImages.Add(Paint(kCross));
  fRenderImages.Add(Paint(kHourglass));
  // The colour at position i lands on riFirstMark + i, so the fourth one, green, is image 9.
  for (uint32_t color : kMarkColors) fRenderImages.Add(Paint(kSquare, color));
  fRenderImages.Add(Paint(kFlag));
  while (fRenderImages.Count() < riTriangleRight) fRenderImages.Add(Empty());
  fRenderImages.Add(Paint(kTriangleRight));
  fRenderImages.Add(Paint(kTwoBars));
  fRenderImages.Add(Paint(kRingedCircle));
  while (fRenderImages.Count() < kRenderImageCount) fRenderImages.Add(Empty());
}

}  // namespace foundation
