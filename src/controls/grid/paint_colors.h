// Colour arithmetic of the grid painter and of the windows that fade one
// colour into another. Colours are 32-bit alpha-red-green-blue values.
#pragma once

#include "foundation/style/color_text.h"

namespace controls {

// Each of the four channels, alpha included, is (a + b) >> 1.
constexpr foundation::TAlphaColor AverageColor(foundation::TAlphaColor A, foundation::TAlphaColor B) {
  foundation::TAlphaColor result = 0;
  for (unsigned shift = 0; shift < 32; shift += 8) {
    const unsigned a = (A >> shift) & 0xFF, b = (B >> shift) & 0xFF;
    result |= foundation::TAlphaColor(((a + b) >> 1) & 0xFF) << shift;
  }
  return result;
}

// Part of Whole of A and the rest of B per colour channel, opaque; B when
// Part or Whole is not positive, A when Part reaches Whole.
foundation::TAlphaColor MixColors(foundation::TAlphaColor A, foundation::TAlphaColor B, int Part, int Whole);

}  // namespace controls
