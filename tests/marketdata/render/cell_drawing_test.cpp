/*
 * Checks the colour arithmetic, the built-in render images and the drawing of an image into a
 * cell. The colour and geometry tests run tables of cases through one loop each, printing the
 * inputs on a mismatch. For drawing, each case paints into a fresh PaintedCell and is judged
 * twice: by the rectangle of changed pixels and by what is left of the bounds for the text. A main
 * window double supplies the images, so it has to be alive while DrawRenderImage runs.
 */
#include <gtest/gtest.h>

#include "foundation/main_window_double.h"
#include "foundation/style/render_images.h"
#include "marketdata/cell_test_support.h"
#include "marketdata/render/cell_drawing.h"

using namespace marketdata;

TEST(CellColors, LuminanceContrastAndShadesOfTheExamples) {
  // A grey has the luminance of its channels: 0x3C is 60.
  EXPECT_EQ(ColorLuminance(0xFF3C3C3C), 60);
  struct Case { TAlphaColor back, text, expect; };
  const Case cases[] = {
      {0xFF3C3C3C, 0xFFDF0029, 0xFFFF7E40},  // dark background: both signs lightened
      {0xFF3C3C3C, 0xFF006600, 0xFF36D014},
      {0xFF000000, 0xFFDF0029, 0xFFDF0029},  // black and white keep the colours
      {0xFF000000, 0xFF006600, 0xFF006600},
      {0xFFFFFFFF, 0xFFDF0029, 0xFFDF0029},
      {0xFFFFFFFF, 0xFF006600, 0xFF006600},
      {0xFFFFFFFF, 0x00F0F0F0, LightenColor(0xFFF0F0F0, 0.3)},  // light text on light: opaque, lightened
  };
  for (const auto& c : cases)
    EXPECT_EQ(ContrastTextColor(c.back, c.text), c.expect) << std::hex << c.back << " " << c.text;

  struct Shade { TAlphaColor color, first, second; };
  // The light shade lies half way to 255 and the dark one at four fifths, both cut to whole
  // numbers: 0x80 (128) gives 191 (0xBF) and 102 (0x66). Which of the two comes first depends on
  // how strong the colour is, so the order matters as much as the values.
  const Shade shades[] = {
      {0xFF808080, 0xFFBFBFBF, 0xFF666666},
      {0xFFC00000, 0xFF990000, 0xFFDF7F7F},  // red 192 counts as strong
      {0xFF00C000, 0xFF7FDF7F, 0xFF009900},  // green 192 does not: light shade first
      {0xFF0000C1, 0xFF00009A, 0xFF7F7FE0},
  };
  for (const auto& s : shades) {
    TAlphaColor first = 0, second = 0;
    ShadeColors(s.color, first, second);
    EXPECT_EQ(first, s.first) << std::hex << s.color;
    EXPECT_EQ(second, s.second) << std::hex << s.color;
  }
  // The input has alpha 0 and the result is opaque, so lightening sets the alpha as well.
  EXPECT_EQ(LightenColor(0x00FFFFFF, 1), 0xFFFFFFFF);  // channels stop at 255
}

TEST(RenderImages, TwentySevenImagesOfEightPixelsWithTheUsedOnesDrawn) {
  EnsureGuiApplication();
  foundation::TmdlBaseMainFormImages module;
  const foundation::TRenderImageList& images = module.RenderImages();
  ASSERT_EQ(images.Count(), 27);
  for (int i = 0; i < images.Count(); ++i) {
    EXPECT_EQ(images.Image(i).size(), QSize(8, 8)) << i;
    // One pixel that is not fully transparent is enough to count as drawn.
    bool drawn = false;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) drawn |= qAlpha(images.Image(i).pixel(x, y)) != 0;
    // Images 16 to 19 and 23 to 26 hold their places in the list but must stay fully transparent,
    // so that the later indexes do not shift.
    const bool used = i <= 15 || (i >= 20 && i <= 22);
    EXPECT_EQ(drawn, used) << i;
  }
  // The nine marks differ by the colour inside their frame.
  for (int i = 6; i < 14; ++i) EXPECT_NE(images.Image(i).pixel(4, 4), images.Image(i + 1).pixel(4, 4)) << i;
}

TEST(DrawRenderImage, PlacesCentresAndNarrowsEvenWithoutAnImage) {
  MainWindowDouble main;
  struct Case {
    QRect bounds;
    int index;
    bool right;
    QRect drawn;  // empty: nothing drawn
    QRect after;
  };
  // An image takes 8 pixels and a gap of 4, so the bounds lose 12 on the image's side: 0..100
  // becomes 12..100 on the left or 0..88 on the right. In height it is centred, (20 - 8) / 2 = 6.
  // Index -1 draws nothing but still takes the 12 pixels, which keeps texts aligned. At width 7
  // the image shrinks to 7 and the gap still comes off, leaving a width of -4 that callers must
  // expect.
  const Case cases[] = {
      {QRect(0, 0, 100, 20), 4, false, QRect(0, 6, 8, 8), QRect(12, 0, 88, 20)},
      {QRect(0, 0, 100, 20), 4, true, QRect(92, 6, 8, 8), QRect(0, 0, 88, 20)},
      {QRect(10, 3, 50, 15), 4, false, QRect(10, 6, 8, 8), QRect(22, 3, 38, 15)},  // (3 + 18 - 8) div 2
      {QRect(0, 0, 100, 20), -1, false, QRect(), QRect(12, 0, 88, 20)},
      {QRect(0, 0, 100, 20), -1, true, QRect(), QRect(0, 0, 88, 20)},
      {QRect(0, 0, 7, 20), 4, false, QRect(0, 6, 7, 8), QRect(11, 0, -4, 20)},   // one pixel short: squeezed
      {QRect(93, 0, 7, 20), 4, true, QRect(93, 6, 7, 8), QRect(93, 0, -4, 20)},
      {QRect(0, 0, 6, 20), 4, false, QRect(), QRect(0, 0, 6, 20)},               // two short: nothing at all
  };
  for (const auto& c : cases) {
    PaintedCell cell;
    // DrawRenderImage narrows the rectangle it is given, so it gets a copy and the case keeps its
    // input for the messages.
    QRect bounds = c.bounds;
    DrawRenderImage(&cell.painter, bounds, c.index, c.right);
    cell.Finish();
    EXPECT_EQ(cell.Changed(), c.drawn) << c.bounds.x() << "," << c.bounds.width() << " " << c.index;
    EXPECT_EQ(bounds.x(), c.after.x()) << c.bounds.x() << "," << c.bounds.width();
    EXPECT_EQ(RightEdge(bounds), RightEdge(c.after)) << c.bounds.x() << "," << c.bounds.width();
    EXPECT_EQ(bounds.y(), c.after.y());
    EXPECT_EQ(BottomEdge(bounds), BottomEdge(c.after));
  }
}

TEST(DrawRenderImage, ImageSizeWithoutImagesIsEightByEight) {
  // Has to run before the double is made, since it covers the size with no main window at all.
  EXPECT_EQ(RenderImageSize(), QSize(8, 8));  // no main window
  MainWindowDouble main;
  main.fNoImages = true;
  PaintedCell cell;
  QRect bounds(0, 0, 50, 20);
  DrawRenderImage(&cell.painter, bounds, 3, false);
  cell.Finish();
  // Without images the step is still 8 + 4, as if one had been drawn.
  EXPECT_EQ(bounds.x(), 12);
  EXPECT_TRUE(cell.Changed().isEmpty());
}
