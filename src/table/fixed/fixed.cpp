#include "table/fixed/fixed.h"

#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/variant.h"
#include "table/fixed/power_of_ten.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace table {

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

constexpr int64_t kLimits[19] = {
    kMax / PowerOf10(0),  kMax / PowerOf10(1),  kMax / PowerOf10(2),  kMax / PowerOf10(3),
    kMax / PowerOf10(4),  kMax / PowerOf10(5),  kMax / PowerOf10(6),  kMax / PowerOf10(7),
    kMax / PowerOf10(8),  kMax / PowerOf10(9),  kMax / PowerOf10(10), kMax / PowerOf10(11),
    kMax / PowerOf10(12), kMax / PowerOf10(13), kMax / PowerOf10(14), kMax / PowerOf10(15),
    kMax / PowerOf10(16), kMax / PowerOf10(17), kMax / PowerOf10(18),
};
static_assert(kLimits[1] == 922337203685477580LL && kLimits[18] == 9);

// Powers in extended precision are exact up to 10^27; the integer table
// gives the common range without a library call.
long double ExtendedPower(int N) { return static_cast<long double>(PowerOf10(N)); }

using int128 = __int128;

constexpr int128 Power128(int N) {
  int128 p = 1;
  for (int i = 0; i < N; ++i) p *= 10;
  return p;
}

[[noreturn]] void RaiseOverflow() { throw rtl::EIntOverflow(QString::fromLatin1(rtl::kIntOverflow)); }
[[noreturn]] void RaiseScale(int Index) { throw rtl::EIntOverflow(rtl::Format(kFixedScaleError, Index)); }
[[noreturn]] void RaiseRounding() { throw rtl::EMathError(QString::fromLatin1(kFixedRoundingNecessary)); }
[[noreturn]] void RaiseInvalidFloat() { throw rtl::EInvalidOp(QString::fromLatin1(kInvalidFloatOperation)); }

int16_t ToScale(int Scale) {
  if (Scale < std::numeric_limits<int16_t>::min() || Scale > std::numeric_limits<int16_t>::max()) [[unlikely]]
    RaiseOverflow();
  return static_cast<int16_t>(Scale);
}

int64_t Power(int Index) {
  if (Index < 0 || Index > 18) [[unlikely]]
    RaiseScale(Index);
  return PowerOf10(Index);
}

int64_t CheckedMul(int64_t A, int64_t B) {
  int64_t r;
  if (__builtin_mul_overflow(A, B, &r)) [[unlikely]]
    RaiseOverflow();
  return r;
}

int64_t CheckedAdd(int64_t A, int64_t B) {
  int64_t r;
  if (__builtin_add_overflow(A, B, &r)) [[unlikely]]
    RaiseOverflow();
  return r;
}

int64_t Fit(int128 V) {
  if (V < kMin || V > kMax) [[unlikely]]
    RaiseOverflow();
  return static_cast<int64_t>(V);
}

uint64_t Magnitude(int64_t V) { return V < 0 ? 0 - static_cast<uint64_t>(V) : static_cast<uint64_t>(V); }

int Sign(int64_t V) { return (V > 0) - (V < 0); }

// a / b rounded by mode; b != 0 and the quotient fits. The rounding decision
// looks at the whole quotient, so a tie under rmHalfEven goes to the even
// neighbour of the result itself.
template <class T>
T RoundedDivide(T A, T B, TFixedRoundingMode Mode) {
  const T q = A / B;
  const T r = A % B;
  if (r == 0) return q;
  const T away = ((A < 0) == (B < 0)) ? 1 : -1;
  bool add = false;
  switch (Mode) {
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
      const T rest = (B < 0 ? -B : B) - ar;
      if (ar > rest) add = true;
      else if (ar == rest) add = Mode == rmHalfUp || (Mode == rmHalfEven && (q & 1) != 0);
      break;
    }
  }
  return add ? q + away : q;
}

// value moved by places: positive places divide (rounded by mode), negative
// ones multiply with the overflow check.
int64_t ShiftRound(int64_t Value, int Places, TFixedRoundingMode Mode) {
  if (Places == 0) return Value;
  if (Places > 0) return RoundedDivide<int64_t>(Value, Power(Places), Mode);
  return CheckedMul(Value, Power(-Places));
}

// The same, truncating toward zero.
int64_t Shift(int64_t Value, int Places) {
  if (Places == 0) return Value;
  if (Places > 0) return Value / Power(Places);
  return CheckedMul(Value, Power(-Places));
}

// The right operand of a product or quotient keeps at most 18 digits so that
// the rounding arithmetic stays inside 64 bits; the 19th digit is given up.
void ReduceDivisor(int64_t& Value, int& Scale) {
  if (Value == kMin || Magnitude(Value) > static_cast<uint64_t>(kLimits[1])) {
    Value /= 10;
    --Scale;
  }
}

}  // namespace

int64_t FixedPowerOfTen(int Index) { return Power(Index); }

int64_t FixedMantissaLimit(int Index) {
  if (Index < 0 || Index > 18) [[unlikely]]
    RaiseScale(Index);
  return kLimits[Index];
}

// --- comparison -------------------------------------------------------------

void FixedRaiseOverflow() { RaiseOverflow(); }

int FixedCompareScaled(TFixed Left, TFixed Right) {
  if (Left.Scale == Right.Scale) return (Left.Value > Right.Value) - (Left.Value < Right.Value);
  if (Left.Value == 0) return -Sign(Right.Value);
  if (Right.Value == 0) return Sign(Left.Value);
  const int d = Left.Scale - Right.Scale;
  if (d > 0) {
    const int64_t p = Power(d);
    const int64_t q = Left.Value / p;
    if (q != Right.Value) return q > Right.Value ? 1 : -1;
    return Sign(Left.Value % p);
  }
  const int64_t p = Power(-d);
  const int64_t q = Right.Value / p;
  if (Left.Value != q) return Left.Value > q ? 1 : -1;
  return -Sign(Right.Value % p);
}

TFixed FixedMin(TFixed A, TFixed B) { return TFixed::Compare(A, B) == -1 ? A : B; }

// --- scale ------------------------------------------------------------------

TFixed TFixed::Normalize(int32_t MinScale) const {
  if (Value == 0) return {0, MinScale == std::numeric_limits<int16_t>::min() ? int16_t(0) : ToScale(MinScale)};
  int64_t v = Value;
  int s = Scale;
  while (v % 10 == 0 && s > MinScale) {
    v /= 10;
    --s;
  }
  return {v, ToScale(s)};
}

TFixed TFixed::Rescale(int16_t NewScale, TFixedRoundingMode Mode) const {
  return {ShiftRound(Value, Scale - NewScale, Mode), NewScale};
}

// --- addition and negation -------------------------------------------------

TFixed operator-(TFixed value) {
  if (value.Value == kMin) [[unlikely]]
    RaiseOverflow();
  return {-value.Value, value.Scale};
}

TFixed FixedAbs(TFixed value) { return value.Value < 0 ? -value : value; }

TFixed FixedAddScaled(TFixed Left, TFixed Right) {
  if (Left.Scale == Right.Scale) return {CheckedAdd(Left.Value, Right.Value), Left.Scale};
  // The operand with more places gives up its trailing zeros first, so the sum
  // carries the larger scale only where that operand needs it.
  const TFixed& high = Left.Scale > Right.Scale ? Left : Right;
  const TFixed& other = Left.Scale > Right.Scale ? Right : Left;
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

TFixed FixedMultiply(TFixed Left, TFixed Right, int scale, TFixedRoundingMode Mode, bool Force) {
  if (Left.Value == 0 || Right.Value == 0) return {0, ToScale(scale)};
  int64_t d = Right.Value;
  int dScale = Right.Scale;
  ReduceDivisor(d, dScale);

  int64_t product;
  int dropped = 0;
  const bool overflow = __builtin_mul_overflow(Left.Value, d, &product);
  if (overflow || product == kMin) {
    // Digits of the left operand are given up until the product fits; the
    // lowest mantissa counts as above every limit except the largest one.
    const uint64_t limit = static_cast<uint64_t>(kMax) / Magnitude(d);
    if (!(Left.Value == kMin && limit == static_cast<uint64_t>(kMax))) {
      uint64_t n = Magnitude(Left.Value);
      while (n > limit) {
        n /= 10;
        ++dropped;
      }
    }
    if (dropped == 0 && overflow) RaiseOverflow();
  }
  const int pScale = Left.Scale - dropped + dScale;
  const int t = pScale - scale;

  if (dropped == 0) {
    if (t < 0 && !Force) return {product, ToScale(pScale)};
    return {ShiftRound(product, t, Mode), ToScale(scale)};
  }

  // The dropped digits still take part in the rounding: the exact product is
  // divided once, so the result is never rounded twice.
  const int128 exact = static_cast<int128>(Left.Value) * d;
  // A target with no more places than the operands' own is rounded straight
  // from the exact product: the product at the operands' scale may not fit
  // where the rounded result does.
  if (t >= 0 && t <= 18) return {Fit(RoundedDivide<int128>(exact, Power128(dropped + t), Mode)), ToScale(scale)};
  // Elsewhere the product at the operands' own scale is taken, or comes first
  // with its rounding and overflow errors, and only then is the target scale checked.
  const int64_t v = Fit(RoundedDivide<int128>(exact, Power128(dropped), Mode));
  if (t < 0 && !Force) return {v, ToScale(pScale)};
  if (t > 18 || t < -18) RaiseScale(t > 0 ? t : -t);
  return {CheckedMul(v, Power(-t)), ToScale(scale)};
}

// --- quotients ---------------------------------------------------------------

TFixed FixedDivide(TFixed Left, TFixed Right, int scale, TFixedRoundingMode Mode) {
  if (Right.Value == 0) throw rtl::EZeroDivide(QString::fromLatin1(kFixedDivideByZero));
  if (Left.Value == kMin && Right.Value == -1) throw rtl::EIntOverflow(QString::fromLatin1(kFixedRangeOverflow));
  if (Left.Value == 0) return {0, ToScale(scale)};
  int64_t d = Right.Value;
  int dScale = Right.Scale;
  ReduceDivisor(d, dScale);

  // The dividend is widened by as many places as fit, at most 18.
  int64_t n = Left.Value;
  int nScale = Left.Scale;
  int k = std::min(scale + dScale - nScale, 18);
  while (k > 0 && (n == kMin || Magnitude(n) > static_cast<uint64_t>(kLimits[k]))) --k;
  if (k > 0) {
    n *= PowerOf10(k);
    nScale += k;
  }

  const int e = scale + dScale - nScale;
  int64_t v;
  if (e == 0) {
    v = RoundedDivide<int64_t>(n, d, Mode);
  } else if (e > 0) {
    // The whole part of the quotient must fit at the target scale before the
    // places below it are rounded, so an overflow is met before a rounding error.
    const int64_t power = Power(e);
    int64_t whole;
    if (__builtin_mul_overflow(n / d, power, &whole)) RaiseOverflow();
    v = Fit(RoundedDivide<int128>(static_cast<int128>(n) * power, d, Mode));
  } else {
    v = Fit(RoundedDivide<int128>(n, static_cast<int128>(d) * Power(-e), Mode));
  }
  return {v, ToScale(scale)};
}

int64_t FixedDivideToInteger(TFixed Left, TFixed Right) { return FixedDivide(Left, Right, 0, rmDown).Value; }

int64_t operator/(TFixed left, TFixed right) { return FixedDivideToInteger(left, right); }

TFixed TFixed::DivideByInt(int64_t N) const {
  if (N > 0) {
    for (int i = 0; i <= 18 && PowerOf10(i) <= N; ++i)
      if (PowerOf10(i) == N) return {Value, ToScale(Scale + i)};
  }
  // Left open by the floating division; a zero divisor is refused like any
  // other division by zero rather than turned into an infinity.
  if (N == 0) throw rtl::EZeroDivide(QString::fromLatin1(kFixedDivideByZero));
  const long double q = static_cast<long double>(Value) / static_cast<long double>(N);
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
    const long double p = Scale <= 18 ? ExtendedPower(Scale) : std::pow(10.0L, static_cast<long double>(Scale));
    return static_cast<double>(m / p);
  }
  const long double p = -Scale <= 18 ? ExtendedPower(-Scale) : std::pow(10.0L, static_cast<long double>(-Scale));
  return static_cast<double>(m * p);
}

TFixed::TFixed(double Value) : TFixed(DoubleToFixed(Value)) {}

TFixed::TFixed(rtl::Currency value) : Value(value.Value), Scale(4) {}

TFixed FixedFromCurrency(rtl::Currency value) { return {value.Value, 4}; }

rtl::Currency FixedToCurrency(TFixed value) { return rtl::Currency::FromScaled(Shift(value.Value, value.Scale - 4)); }

TFixed::operator rtl::Currency() const { return FixedToCurrency(*this); }

TFixed DoubleToFixed(double Value) {
  if (!std::isfinite(Value)) throw rtl::EConvertError(rtl::Format(kFixedInvalidDouble, Value));
  if (Value == 0) return {0, 0};
  // Fifteen significant digits, correctly rounded: "d.dddddddddddddde[+-]x".
  char buffer[40];
  const auto res = std::to_chars(buffer, buffer + sizeof buffer, Value, std::chars_format::scientific, 14);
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

TFixed DoubleToFixedScale(int16_t Scale, double Value) {
  VYX_ASSERT(Scale >= 0, kFixedInvalidPrecision);
  if (Scale > 18) RaiseScale(Scale);
  // nearbyint follows the unit's rounding mode, which is to nearest, ties to even.
  const long double y = std::nearbyint(static_cast<long double>(Value) * ExtendedPower(Scale));
  if (!(y >= -9223372036854775808.0L && y < 9223372036854775808.0L)) RaiseInvalidFloat();
  return {static_cast<int64_t>(y), Scale};
}

}  // namespace table
