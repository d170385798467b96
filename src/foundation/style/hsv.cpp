/*
 * Splits a packed colour into hue, saturation and value and builds one back from the three.
 * AdjustSaturation chains the two, scaling the saturation in between. Value is the largest channel
 * itself, so it stays on the 0 to 255 scale. Neither conversion carries alpha, which is why
 * AdjustSaturation sets the top byte afterwards.
 */
#include "foundation/style/hsv.h"

#include <algorithm>
#include <cmath>

namespace foundation {

namespace {

uint32_t Channel(double X) { return uint32_t(std::clamp(std::nearbyint(X), 0.0, 255.0)); }

uint32_t Rgb(uint32_t R, uint32_t G, uint32_t B) { return (R << 16) | (G << 8) | B; }

}  // namespace

void RGBToHSV(uint32_t Color, double& Hue, double& Saturation, double& Value) {
  const double r = (Color >> 16) & 0xFF;
  const double g = (Color >> 8) & 0xFF;
  const double b = Color & 0xFF;
  const double largest = std::max({r, g, b});
  const double smallest = std::min({r, g, b});
  Value = largest;
  // Black and greys leave here, since the divisions below would otherwise be by zero.
  if (largest == 0 || largest == smallest) {
    Saturation = 0;
    Hue = 0;
    return;
  }
  const double range = largest - smallest;
  Saturation = range / largest;
  if (r == largest) Hue = 60 * ((g - b) / range);
  else if (g == largest) Hue = 60 * ((b - r) / range + 2);
  else Hue = 60 * ((r - g) / range + 4);
  // Only the red branch can go negative, when blue exceeds green: 0xFF0080 gives 60 * (-128 /
  // 255), about -30, which becomes about 330.
  if (Hue < 0) Hue += 360;
}

uint32_t HSVToRGB(double Hue, double Saturation, double Value) {
  const double v = std::min(std::nearbyint(Value), 255.0);
  if (Saturation <= 0) return Rgb(Channel(v), Channel(v), Channel(v));
  // The remainder is taken after rounding, so 359.7 becomes 360 and then 0, keeping sector within
  // 0 to 5.
  int degrees = int(std::nearbyint(Hue)) % 360;
  if (degrees < 0) degrees += 360;
  const int sector = degrees / 60;
  const double f = degrees / 60.0 - sector;
  const uint32_t p = Channel((1 - Saturation) * v);
  const uint32_t q = Channel((1 - Saturation * f) * v);
  const uint32_t t = Channel((1 - Saturation * (1 - f)) * v);
  const uint32_t w = Channel(v);
  switch (sector) {
    case 0: return Rgb(w, t, p);
    case 1: return Rgb(q, w, p);
    case 2: return Rgb(p, w, t);
    case 3: return Rgb(p, q, w);
    case 4: return Rgb(t, p, w);
    default: return Rgb(w, p, q);
  }
}

uint32_t AdjustSaturation(uint32_t Color, double Factor) {
  double h, s, v;
  RGBToHSV(Color, h, s, v);
  return HSVToRGB(h, std::min(s * Factor, 1.0), v) | 0xFF000000u;
}

}  // namespace foundation
