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

bool InRange(long double z) { return z >= kLowest && z <= kHighest; }

}  // namespace

long double DecimalRound(long double value, int ndfd, double maxRelErr, tDecimalRoundingCtrl ctrl) {
  if (!std::isfinite(static_cast<double>(value)) || ctrl == drNone) return value;
  if (ndfd >= 19 || ndfd <= -19) return value;
  VYX_ASSERT(maxRelErr > 0, "MaxRelErr param in call to DecimalRound() must be greater than zero.");

  // Y is the value in units of the last kept digit, E the allowance in the same units.
  const long double p = static_cast<long double>(FixedPowerOfTen(ndfd < 0 ? -ndfd : ndfd));
  const long double allowance = std::fabs(value * static_cast<long double>(maxRelErr));
  const long double y = ndfd >= 0 ? value * p : value / p;
  const long double e = ndfd >= 0 ? allowance * p : allowance / p;

  long double z = 0;
  switch (ctrl) {
    case drNone: return value;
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
  if (!InRange(z)) return value;
  // nearbyint rounds to nearest with ties to even, the unit's default mode.
  int64_t r = static_cast<int64_t>(std::nearbyint(z));
  if (ctrl == drHalfEven && (r & 1) != 0) {
    // A tie first rounded down to an odd number goes up to the even one.
    z = y + e;
    if (!InRange(z)) return value;
    r = static_cast<int64_t>(std::nearbyint(z));
  }

  // For whole tens and beyond the product is taken in extended precision: a
  // 64-bit product could wrap for results near the top of the range.
  long double result = ndfd >= 0 ? static_cast<long double>(r) / p : static_cast<long double>(r) * p;
  if (value < 0 && (ctrl == drHalfDown || ctrl == drHalfUp || ctrl == drRndDown || ctrl == drRndUp)) result = -result;
  return result;
}

long double DecimalRoundDouble(double value, int ndfd, tDecimalRoundingCtrl ctrl) {
  return DecimalRound(value, ndfd, kDecimalRoundMaxRelErr, ctrl);
}

long double DecimalRoundExtended(long double value, int ndfd, tDecimalRoundingCtrl ctrl) {
  return DecimalRound(value, ndfd, kDecimalRoundMaxRelErr, ctrl);
}

long double DecimalRoundCur(rtl::Currency value, int ndfd, tDecimalRoundingCtrl ctrl) {
  VYX_ASSERT(ndfd <= 4, "NDFD param in call to DecimalRoundCur() must be less or equal than four.");
  return DecimalRoundExtended(static_cast<long double>(value.Value) / 10000.0L, ndfd, ctrl);
}

}  // namespace table
