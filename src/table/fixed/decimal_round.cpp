#include "table/fixed/decimal_round.h"

#include "rtl/exceptions.h"
#include "rtl/variant.h"
#include "table/fixed/fixed.h"

#include <bit>
#include <cmath>

namespace table {

namespace {

static_assert(std::bit_cast<uint64_t>(kDecimalRoundMaxRelErr) == 0x3CC3C0000001E5EDULL);
static_assert(sizeof(long double) >= 10 && __LDBL_MANT_DIG__ == 64,
              "decimal rounding relies on the 64-bit mantissa of extended precision");

// -2^63 and 2^63 - 1 are both exact in extended precision.
constexpr long double kLowest = -9223372036854775808.0L;
constexpr long double kHighest = 9223372036854775807.0L;

bool InRange(long double Z) { return Z >= kLowest && Z <= kHighest; }

}  // namespace

long double DecimalRound(long double Value, int Ndfd, double MaxRelErr, tDecimalRoundingCtrl Ctrl) {
  if (!std::isfinite(static_cast<double>(Value)) || Ctrl == drNone) return Value;
  if (Ndfd >= 19 || Ndfd <= -19) return Value;
  VYX_ASSERT(MaxRelErr > 0, "MaxRelErr param in call to DecimalRound() must be greater than zero.");

  // Y is the value in units of the last kept digit, E the allowance in the same units.
  const long double p = static_cast<long double>(FixedPowerOfTen(Ndfd < 0 ? -Ndfd : Ndfd));
  const long double allowance = std::fabs(Value * static_cast<long double>(MaxRelErr));
  const long double y = Ndfd >= 0 ? Value * p : Value / p;
  const long double e = Ndfd >= 0 ? allowance * p : allowance / p;

  long double z = 0;
  switch (Ctrl) {
    case drNone: return Value;
    case drHalfEven:
    case drHalfNeg: z = y - e; break;
    case drHalfPos: z = y + e; break;
    case drHalfDown: z = std::fabs(y) - e; break;
    case drHalfUp: z = std::fabs(y) + e; break;
    case drRndNeg: z = y + e - 0.5L; break;
    case drRndPos: z = y - e + 0.5L; break;
    case drRndDown: z = std::fabs(y) + e - 0.5L; break;
    case drRndUp: z = std::fabs(y) - e + 0.5L; break;
  }
  if (!InRange(z)) return Value;
  // nearbyint rounds to nearest with ties to even, the unit's default mode.
  int64_t r = static_cast<int64_t>(std::nearbyint(z));
  if (Ctrl == drHalfEven && (r & 1) != 0) {
    // A tie first rounded down to an odd number goes up to the even one.
    z = y + e;
    if (!InRange(z)) return Value;
    r = static_cast<int64_t>(std::nearbyint(z));
  }

  // For whole tens and beyond the product is taken in extended precision: a
  // 64-bit product could wrap for results near the top of the range.
  long double result = Ndfd >= 0 ? static_cast<long double>(r) / p : static_cast<long double>(r) * p;
  if (Value < 0 && (Ctrl == drHalfDown || Ctrl == drHalfUp || Ctrl == drRndDown || Ctrl == drRndUp)) result = -result;
  return result;
}

long double DecimalRoundDouble(double Value, int Ndfd, tDecimalRoundingCtrl Ctrl) {
  return DecimalRound(Value, Ndfd, kDecimalRoundMaxRelErr, Ctrl);
}

long double DecimalRoundExtended(long double Value, int Ndfd, tDecimalRoundingCtrl Ctrl) {
  return DecimalRound(Value, Ndfd, kDecimalRoundMaxRelErr, Ctrl);
}

long double DecimalRoundCur(rtl::Currency value, int Ndfd, tDecimalRoundingCtrl Ctrl) {
  VYX_ASSERT(Ndfd <= 4, "NDFD param in call to DecimalRoundCur() must be less or equal than four.");
  return DecimalRoundExtended(static_cast<long double>(value.Value) / 10000.0L, Ndfd, Ctrl);
}

}  // namespace table
