// Decimal rounding of floating values: money amounts and quantities computed
// in floating point are rounded to a number of decimal places with ten
// controls, treating a value within a small relative error of a decimal tie or
// boundary as lying on it (2.675 rounds half-up to 2.68, not 2.67).
// Independent of the fixed-point number, whose rounding works on exact digits.
#pragma once

#include <cstdint>

namespace rtl {
struct Currency;
}

namespace table {

// The ordinal is the stored value. drHalfDown, drHalfUp, drRndDown and
// drRndUp work on the magnitude and give the result the value's sign.
enum tDecimalRoundingCtrl : uint8_t {
  drNone,      // the value unchanged
  drHalfEven,  // nearest, a tie to the even neighbour
  drHalfPos,   // nearest, a tie toward plus infinity
  drHalfNeg,   // nearest, a tie toward minus infinity
  drHalfDown,  // nearest, a tie toward zero
  drHalfUp,    // nearest, a tie away from zero
  drRndNeg,    // toward minus infinity
  drRndPos,    // toward plus infinity
  drRndDown,   // toward zero
  drRndUp,     // away from zero
};

// The default relative error allowance (bit pattern 3CC3C0000001E5ED).
inline constexpr double kDecimalRoundMaxRelErr = 5.481726184209375e-16;

// ndfd places after the point; 0 rounds to whole units, -1 to tens and so on.
// Infinities, not-a-number, drNone, |ndfd| >= 19 and values whose scaled form
// leaves the 64-bit range come back unchanged. maxRelErr must be above zero.
// Everything is computed in 80-bit extended precision.
long double DecimalRound(long double Value, int Ndfd, double MaxRelErr, tDecimalRoundingCtrl Ctrl);
long double DecimalRoundDouble(double Value, int Ndfd, tDecimalRoundingCtrl Ctrl);
long double DecimalRoundExtended(long double Value, int Ndfd, tDecimalRoundingCtrl Ctrl);
// ndfd must be at most 4, the places a currency holds.
long double DecimalRoundCur(rtl::Currency Value, int Ndfd, tDecimalRoundingCtrl Ctrl);

}  // namespace table
