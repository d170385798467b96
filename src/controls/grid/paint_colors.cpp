/*
 * Blends two colours channel by channel in integer arithmetic.
 */
#include "controls/grid/paint_colors.h"

namespace controls {

foundation::TAlphaColor MixColors(foundation::TAlphaColor A, foundation::TAlphaColor B, int Part, int Whole) {
  if (Part <= 0 || Whole <= 0) return B;
  if (Part >= Whole) return A;
  foundation::TAlphaColor result = 0xFF000000u;
  for (unsigned shift = 0; shift < 24; shift += 8) {
    const long long a = (A >> shift) & 0xFF, b = (B >> shift) & 0xFF;
    // Each share rounds down on its own: 200 and 50 at 1 of 4 give 50 + 37 = 87.
    const long long channel = Part * a / Whole + (Whole - Part) * b / Whole;
    result |= foundation::TAlphaColor(channel & 0xFF) << shift;
  }
  return result;
}

}  // namespace controls
