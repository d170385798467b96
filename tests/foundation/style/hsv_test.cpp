/*
 * Checks the conversion between RGB and hue, saturation and value, and the saturation change built
 * on it. Hue is in degrees, saturation runs from 0 to 1 and value from 0 to 255.
 */
#include "foundation/style/hsv.h"

#include <gtest/gtest.h>

using foundation::HSVToRGB;
using foundation::RGBToHSV;

TEST(HSV, FromRgb) {
  struct Case {
    uint32_t color;
    double hue, saturation, value;
  };
  // For 0x804020 the largest channel is 128 and the smallest 32. Saturation is 96 / 128 = 0.75 and
  // hue 60 * (64 - 32) / 96 = 20. The top byte plays no part.
  const Case cases[] = {
      {0xFF000000, 0, 0, 0},          {0x00808080, 0, 0, 128},   {0x00FF0000, 0, 1, 255},
      {0x0000FF00, 120, 1, 255},      {0x000000FF, 240, 1, 255}, {0x00FF00FF, 300, 1, 255},
      {0x00FF0080, 60 * (-128.0 / 255) + 360, 1, 255},  // red largest, hue below 0 wraps
      {0x00804020, 60 * (32.0 / 96), 0.75, 128},
  };
  for (const Case& c : cases) {
    double h, s, v;
    RGBToHSV(c.color, h, s, v);
    EXPECT_DOUBLE_EQ(h, c.hue) << std::hex << c.color;
    EXPECT_DOUBLE_EQ(s, c.saturation) << std::hex << c.color;
    EXPECT_DOUBLE_EQ(v, c.value) << std::hex << c.color;
  }
}

TEST(HSV, ToRgbBySector) {
  struct Case {
    double hue, saturation, value;
    uint32_t expect;
  };
  // For hue 30, saturation 0.5 and value 200 the channels are 200, 200 * 0.75 = 150 and 200 * 0.5
  // = 100, which is 0xC89664.
  const Case cases[] = {
      {0, 0, 128, 0x808080},     {200, -1, 300, 0xFFFFFF},  // grey; value capped
      {0, 1, 255, 0xFF0000},     {60, 1, 255, 0xFFFF00},   {120, 1, 255, 0x00FF00},
      {180, 1, 255, 0x00FFFF},   {240, 1, 255, 0x0000FF},  {300, 1, 255, 0xFF00FF},
      {360, 1, 255, 0xFF0000},   {-60, 1, 255, 0xFF00FF},  {30, 0.5, 200, 0xC89664},
      {359.6, 1, 255, 0xFF0000},  // rounded to 360, which is 0
  };
  for (const Case& c : cases) EXPECT_EQ(HSVToRGB(c.hue, c.saturation, c.value), c.expect) << c.hue;
}

TEST(HSV, RoundTripAndSaturation) {
  // Colours whose hue is a whole degree come back unchanged.
  for (uint32_t color : {0x00804020u, 0x00FFFFFFu, 0x00FF8000u, 0x00336699u}) {
    double h, s, v;
    RGBToHSV(color, h, s, v);
    EXPECT_EQ(HSVToRGB(h, s, v), color) << std::hex << color;
  }
  EXPECT_EQ(foundation::AdjustSaturation(0x00804020, 0), 0xFF808080u);
  // Saturation 0.75 * 10 is cut to 1, so the smallest channel drops to 0 and the middle one
  // becomes 128 * 20 / 60, rounded to 43 or 0x2B.
  EXPECT_EQ(foundation::AdjustSaturation(0x00804020, 10), 0xFF802B00u);  // capped at full saturation
}
