#include "table/fixed/fixed.h"

#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/variant.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace table {

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

constexpr int64_t kPowers[19] = {
    1LL,
    10LL,
    100LL,
    1000LL,
    10000LL,
    100000LL,
    1000000LL,
    10000000LL,
    100000000LL,
    1000000000LL,
    10000000000LL,
    100000000000LL,
    1000000000000LL,
    10000000000000LL,
    100000000000000LL,
    1000000000000000LL,
    10000000000000000LL,
    100000000000000000LL,
    1000000000000000000LL,
};

constexpr int64_t kLimits[19] = {
    kMax / kPowers[0],  kMax / kPowers[1],  kMax / kPowers[2],  kMax / kPowers[3],
    kMax / kPowers[4],  kMax / kPowers[5],  kMax / kPowers[6],  kMax / kPowers[7],
    kMax / kPowers[8],  kMax / kPowers[9],  kMax / kPowers[10], kMax / kPowers[11],
    kMax / kPowers[12], kMax / kPowers[13], kMax / kPowers[14], kMax / kPowers[15],
    kMax / kPowers[16], kMax / kPowers[17], kMax / kPowers[18],
};
static_assert(kLimits[1] == 922337203685477580LL && kLimits[18] == 9);

// Powers in extended precision are exact up to 10^27; the table keeps the
// common range free of a library call.
constexpr long double kExtendedPowers[19] = {
    1e0L, 1e1L, 1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
    1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L,
};

using int128 = __int128;

constexpr int128 Power128(int n) {
  int128 p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

[[noreturn]] void RaiseOverflow() { throw EIntOverflow(QString::fromLatin1(rtl::kIntOverflow)); }
[[noreturn]] void RaiseScale(int index) { throw EIntOverflow(rtl::Format(kFixedScaleError, index)); }
[[noreturn]] void RaiseRounding() { throw EMathError(QString::fromLatin1(kFixedRoundingNecessary)); }
[[noreturn]] void RaiseInvalidFloat() { throw EInvalidOp(QString::fromLatin1(kInvalidFloatOperation)); }

int16_t ToScale(int scale) {
  if (scale < std::numeric_limits<int16_t>::min() || scale > std::numeric_limits<int16_t>::max()) [[unlikely]]
    RaiseOverflow();
  return static_cast<int16_t>(scale);
}

int64_t Power(int index) {
  if (index < 0 || index > 18) [[unlikely]]
    RaiseScale(index);
  return kPowers[index];
}

int64_t CheckedMul(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_mul_overflow(a, b, &r)) [[unlikely]]
    RaiseOverflow();
  return r;
}

int64_t CheckedAdd(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_add_overflow(a, b, &r)) [[unlikely]]
    RaiseOverflow();
  return r;
}

int64_t Fit(int128 v) {
  if (v < kMin || v > kMax) [[unlikely]]
    RaiseOverflow();
  return static_cast<int64_t>(v);
}

uint64_t Magnitude(int64_t v) { return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v); }

int Sign(int64_t v) { return (v > 0) - (v < 0); }

// a / b rounded by mode; b != 0 and the quotient fits. The rounding decision
// looks at the whole quotient, so a tie under rmHalfEven goes to the even
// neighbour of the result itself.
template <class T>
T RoundedDivide(T a, T b, TFixedRoundingMode mode) {
  const T q = a / b;
  const T r = a % b;
  if (r == 0) return q;
  const T away = ((a < 0) == (b < 0)) ? 1 : -1;
  bool add = false;
  switch (mode) {
    case rmNone: RaiseRounding();
    case rmCeiling: add = away > 0; break;
    case rmDown: add = false; break;
    case rmFloor: add = away < 0; break;
    case rmUp: add = true; break;
    case rmHalfDown:
    case rmHalfEven:
    case rmHalfUp: {
      // 2|r| against |b|, written so that it cannot overflow.
      const T ar = r < 0 ? -r : r;
      const T rest = (b < 0 ? -b : b) - ar;
      if (ar > rest) add = true;
      else if (ar == rest) add = mode == rmHalfUp || (mode == rmHalfEven && (q & 1) != 0);
      break;
    }
  }
  return add ? q + away : q;
}

// value moved by places: positive places divide (rounded by mode), negative
// ones multiply with the overflow check.
int64_t ShiftRound(int64_t value, int places, TFixedRoundingMode mode) {
  if (places == 0) return value;
  if (places > 0) return RoundedDivide<int64_t>(value, Power(places), mode);
  return CheckedMul(value, Power(-places));
}

// The same, truncating toward zero.
int64_t Shift(int64_t value, int places) {
  if (places == 0) return value;
  if (places > 0) return value / Power(places);
  return CheckedMul(value, Power(-places));
}

// The right operand of a product or quotient keeps at most 18 digits so that
// the rounding arithmetic stays inside 64 bits; the 19th digit is given up.
void ReduceDivisor(int64_t& value, int& scale) {
  if (value == kMin || Magnitude(value) > static_cast<uint64_t>(kLimits[1])) {
    value /= 10;
    --scale;
  }
}

}  // namespace

int64_t FixedPowerOfTen(int index) { return Power(index); }

int64_t FixedMantissaLimit(int index) {
  if (index < 0 || index > 18) [[unlikely]]
    RaiseScale(index);
  return kLimits[index];
}

// --- comparison -------------------------------------------------------------

void FixedRaiseOverflow() { RaiseOverflow(); }

int FixedCompareScaled(TFixed left, TFixed right) {
  if (left.Scale == right.Scale) return (left.Value > right.Value) - (left.Value < right.Value);
  if (left.Value == 0) return -Sign(right.Value);
  if (right.Value == 0) return Sign(left.Value);
  const int d = left.Scale - right.Scale;
  if (d > 0) {
    const int64_t p = Power(d);
    const int64_t q = left.Value / p;
    if (q != right.Value) return q > right.Value ? 1 : -1;
    return Sign(left.Value % p);
  }
  const int64_t p = Power(-d);
  const int64_t q = right.Value / p;
  if (left.Value != q) return left.Value > q ? 1 : -1;
  return -Sign(right.Value % p);
}

TFixed FixedMin(TFixed a, TFixed b) { return TFixed::Compare(a, b) == -1 ? a : b; }

// --- scale ------------------------------------------------------------------

TFixed TFixed::Normalize(int32_t minScale) const {
  if (Value == 0) return {0, minScale == std::numeric_limits<int16_t>::min() ? int16_t(0) : ToScale(minScale)};
  int64_t v = Value;
  int s = Scale;
  while (v % 10 == 0 && s > minScale) {
    v /= 10;
    --s;
  }
  return {v, ToScale(s)};
}

TFixed TFixed::Rescale(int16_t newScale, TFixedRoundingMode mode) const {
  return {ShiftRound(Value, Scale - newScale, mode), newScale};
}

// --- addition and negation -------------------------------------------------

TFixed operator-(TFixed value) {
  if (value.Value == kMin) [[unlikely]]
    RaiseOverflow();
  return {-value.Value, value.Scale};
}

TFixed FixedAbs(TFixed value) { return value.Value < 0 ? -value : value; }

TFixed FixedAddScaled(TFixed left, TFixed right) {
  if (left.Scale == right.Scale) return {CheckedAdd(left.Value, right.Value), left.Scale};
  // The operand with more places gives up its trailing zeros first, so the sum
  // carries the larger scale only where that operand needs it.
  const TFixed& high = left.Scale > right.Scale ? left : right;
  const TFixed& other = left.Scale > right.Scale ? right : left;
  const TFixed n = high.Normalize(other.Scale);
  const int k = n.Scale - other.Scale;
  return {CheckedAdd(n.Value, CheckedMul(other.Value, Power(k))), n.Scale};
}

TFixed operator-(TFixed left, TFixed right) { return left + (-right); }
TFixed& operator++(TFixed& value) { return value = value + TFixed(1, 0); }
TFixed& operator--(TFixed& value) { return value = value + TFixed(-1, 0); }
TFixed operator++(TFixed& value, int) {
  const TFixed old = value;
  ++value;
  return old;
}
TFixed operator--(TFixed& value, int) {
  const TFixed old = value;
  --value;
  return old;
}

// --- products ----------------------------------------------------------------

TFixed operator*(TFixed left, TFixed right) {
  return {CheckedMul(left.Value, right.Value), ToScale(left.Scale + right.Scale)};
}

TFixed FixedMultiply(TFixed left, TFixed right, int scale, TFixedRoundingMode mode, bool force) {
  if (left.Value == 0 || right.Value == 0) return {0, ToScale(scale)};
  int64_t d = right.Value;
  int dScale = right.Scale;
  ReduceDivisor(d, dScale);

  int64_t product;
  int dropped = 0;
  const bool overflow = __builtin_mul_overflow(left.Value, d, &product);
  if (overflow || product == kMin) {
    // Digits of the left operand are given up until the product fits; the
    // lowest mantissa counts as above every limit except the largest one.
    const uint64_t limit = static_cast<uint64_t>(kMax) / Magnitude(d);
    if (!(left.Value == kMin && limit == static_cast<uint64_t>(kMax))) {
      uint64_t n = Magnitude(left.Value);
      while (n > limit) {
        n /= 10;
        ++dropped;
      }
    }
    if (dropped == 0 && overflow) RaiseOverflow();
  }
  const int pScale = left.Scale - dropped + dScale;
  const int t = pScale - scale;

  if (dropped == 0) {
    if (t < 0 && !force) return {product, ToScale(pScale)};
    return {ShiftRound(product, t, mode), ToScale(scale)};
  }

  // The dropped digits still take part in the rounding: the exact product is
  // divided once, so the result is never rounded twice.
  const int128 exact = static_cast<int128>(left.Value) * d;
  if (t < 0 && !force) return {Fit(RoundedDivide<int128>(exact, Power128(dropped), mode)), ToScale(pScale)};
  if (t > 18 || t < -18) RaiseScale(t > 0 ? t : -t);
  if (t >= 0) return {Fit(RoundedDivide<int128>(exact, Power128(dropped + t), mode)), ToScale(scale)};
  const int64_t v = Fit(RoundedDivide<int128>(exact, Power128(dropped), mode));
  return {CheckedMul(v, Power(-t)), ToScale(scale)};
}

// --- quotients ---------------------------------------------------------------

TFixed FixedDivide(TFixed left, TFixed right, int scale, TFixedRoundingMode mode) {
  if (right.Value == 0) throw EZeroDivide(QString::fromLatin1(kFixedDivideByZero));
  if (left.Value == kMin && right.Value == -1) throw EIntOverflow(QString::fromLatin1(kFixedRangeOverflow));
  if (left.Value == 0) return {0, ToScale(scale)};
  int64_t d = right.Value;
  int dScale = right.Scale;
  ReduceDivisor(d, dScale);

  // The dividend is widened by as many places as fit, at most 18.
  int64_t n = left.Value;
  int nScale = left.Scale;
  int k = std::min(scale + dScale - nScale, 18);
  while (k > 0 && (n == kMin || Magnitude(n) > static_cast<uint64_t>(kLimits[k]))) --k;
  if (k > 0) {
    n *= kPowers[k];
    nScale += k;
  }

  const int e = scale + dScale - nScale;
  int64_t v;
  if (e == 0) {
    v = RoundedDivide<int64_t>(n, d, mode);
  } else if (e > 0) {
    v = Fit(RoundedDivide<int128>(static_cast<int128>(n) * Power(e), d, mode));
  } else {
    v = Fit(RoundedDivide<int128>(n, static_cast<int128>(d) * Power(-e), mode));
  }
  return {v, ToScale(scale)};
}

int64_t FixedDivideToInteger(TFixed left, TFixed right) { return FixedDivide(left, right, 0, rmDown).Value; }

int64_t operator/(TFixed left, TFixed right) { return FixedDivideToInteger(left, right); }

TFixed TFixed::DivideByInt(int64_t n) const {
  if (n > 0) {
    for (int i = 0; i <= 18 && kPowers[i] <= n; ++i)
      if (kPowers[i] == n) return {Value, ToScale(Scale + i)};
  }
  // Left open by the floating division; a zero divisor is refused like any
  // other division by zero rather than turned into an infinity.
  if (n == 0) throw EZeroDivide(QString::fromLatin1(kFixedDivideByZero));
  const long double q = static_cast<long double>(Value) / static_cast<long double>(n);
  const TFixed r = DoubleToFixed(static_cast<double>(q));
  return {r.Value, ToScale(r.Scale + Scale)};
}

// --- integers, currency and doubles -----------------------------------------

int64_t TFixed::Trunc() const { return Scale == 0 ? Value : Shift(Value, Scale); }

TFixed::operator int32_t() const {
  const int64_t t = Trunc();
  if (t < std::numeric_limits<int32_t>::min() || t > std::numeric_limits<int32_t>::max()) RaiseOverflow();
  return static_cast<int32_t>(t);
}

int64_t TFixed::Round() const {
  if (Scale == 0) return Value;
  const double x = ToDouble();
  if (!(std::fabs(x) < 9223372036854775808.0)) RaiseInvalidFloat();
  return static_cast<int64_t>(std::nearbyint(x));
}

double TFixed::ToDouble() const {
  // The mantissa goes through a double first, as every other reader of these
  // numbers does, so results agree to the last bit.
  const long double m = static_cast<double>(Value);
  if (Scale == 0) return static_cast<double>(m);
  if (Scale > 0) {
    const long double p = Scale <= 18 ? kExtendedPowers[Scale] : std::pow(10.0L, static_cast<long double>(Scale));
    return static_cast<double>(m / p);
  }
  const long double p = -Scale <= 18 ? kExtendedPowers[-Scale] : std::pow(10.0L, static_cast<long double>(-Scale));
  return static_cast<double>(m * p);
}

TFixed::TFixed(double value) : TFixed(DoubleToFixed(value)) {}

TFixed::TFixed(rtl::Currency value) : Value(value.Value), Scale(4) {}

TFixed FixedFromCurrency(rtl::Currency value) { return {value.Value, 4}; }

rtl::Currency FixedToCurrency(TFixed value) { return rtl::Currency::FromScaled(Shift(value.Value, value.Scale - 4)); }

TFixed::operator rtl::Currency() const { return FixedToCurrency(*this); }

TFixed DoubleToFixed(double value) {
  if (!std::isfinite(value)) throw EConvertError(rtl::Format(kFixedInvalidDouble, value));
  if (value == 0) return {0, 0};
  // Fifteen significant digits, correctly rounded: "d.dddddddddddddde[+-]x".
  char buffer[40];
  const auto res = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
  const char* p = buffer;
  const bool negative = *p == '-';
  if (negative) ++p;
  int64_t mantissa = 0;
  int digits = 0;
  int significant = 0;
  for (; p < res.ptr && *p != 'e'; ++p) {
    if (*p == '.') continue;
    ++digits;
    mantissa = mantissa * 10 + (*p - '0');
    if (*p != '0') significant = digits;
  }
  int exponent = 0;
  std::from_chars(p + 1 + (p[1] == '+'), res.ptr, exponent);
  // Trailing zeros are not part of the digit string.
  for (int i = digits; i > significant; --i) mantissa /= 10;
  // 0.d1..dn x 10^(exponent + 1)
  return {negative ? -mantissa : mantissa, ToScale(significant - (exponent + 1))};
}

TFixed DoubleToFixedScale(int16_t scale, double value) {
  VYX_ASSERT(scale >= 0, kFixedInvalidPrecision);
  if (scale > 18) RaiseScale(scale);
  // nearbyint follows the unit's rounding mode, which is to nearest, ties to even.
  const long double y = std::nearbyint(static_cast<long double>(value) * kExtendedPowers[scale]);
  if (!(y >= -9223372036854775808.0L && y < 9223372036854775808.0L)) RaiseInvalidFloat();
  return {static_cast<int64_t>(y), scale};
}

}  // namespace table
