// Hue, saturation and value of the 32-bit colours (alpha in the top byte,
// then red, green and blue): the conversions and a saturation adjustment that
// colour schemes use to derive shades.
#pragma once

#include <cstdint>

namespace foundation {

// Hue in degrees (0 to below 360), Saturation 0 to 1, Value 0 to 255.
void RGBToHSV(uint32_t Color, double& Hue, double& Saturation, double& Value);
// The colour of the three, alpha 0. Value and the channels are rounded (halves
// to even) and capped at 255; the hue is rounded to whole degrees first.
uint32_t HSVToRGB(double Hue, double Saturation, double Value);
// Saturation multiplied by Factor (at most 1), the result opaque.
uint32_t AdjustSaturation(uint32_t Color, double Factor);

}  // namespace foundation
