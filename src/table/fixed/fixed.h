// The fixed-point decimal of every price, amount and rate: a 64-bit mantissa
// and a decimal scale, Value x 10^-Scale. Arithmetic is exact integer
// arithmetic, never allocates and raises instead of wrapping.
#pragma once

#include <QString>
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>

namespace rtl {
struct Currency;
struct TFormatSettings;
class Variant;
}  // namespace rtl

namespace table {

// The ordinal is the stored value.
enum TFixedRoundingMode : uint8_t {
  rmNone,      // discarding a non-zero digit is an error
  rmCeiling,   // toward plus infinity
  rmDown,      // toward zero
  rmFloor,     // toward minus infinity
  rmUp,        // away from zero
  rmHalfDown,  // nearest, a half toward zero
  rmHalfEven,  // nearest, a half to the even neighbour
  rmHalfUp,    // nearest, a half away from zero
};

// Representations are not unique and never normalised behind the caller's
// back: {15, 1} and {150, 2} are both 1.5 and compare equal. The scale may be
// negative ({1, -2} is 100). Any 16-bit scale can be held, but every operation
// that needs a power of ten for a scale or a difference of scales accepts
// 0..18 only and raises rtl::EIntOverflow "%d is not a valid fixed scale" otherwise.
//
// Conversions from numbers are implicit; conversions to numbers are explicit,
// so that mixed expressions never pick the narrowing direction by accident.
struct TFixed {
  int64_t Value;
  int16_t Scale;

  TFixed() = default;
  constexpr TFixed(int64_t value, int16_t scale) noexcept : Value(value), Scale(scale) {}
  // Integers become scale 0. Unsigned integers are refused: the larger ones
  // do not fit the mantissa, and a Boolean would read as a number.
  template <std::signed_integral I>
    requires(sizeof(I) <= sizeof(int64_t))
  constexpr TFixed(I value) noexcept : Value(value), Scale(0) {}
  template <std::unsigned_integral U>
  TFixed(U) = delete;
  // DoubleToFixed.
  TFixed(double Value);
  // FixedFromCurrency.
  TFixed(rtl::Currency Value);
  // VarToFixed. Explicit, so that a comparison or sum of a number and a
  // Variant is never ambiguous; the way back to a Variant is implicit.
  explicit TFixed(const rtl::Variant& Value);

  static constexpr TFixed Create(int64_t Value, int16_t Scale) noexcept { return {Value, Scale}; }
  static constexpr TFixed Create(int64_t Value) noexcept { return {Value, 0}; }
  static constexpr TFixed Create(TFixed Value) noexcept { return Value; }
  // A double would silently become its integer part here; DoubleToFixed converts it.
  static TFixed Create(double) = delete;
  static constexpr TFixed Zero() noexcept { return {0, 0}; }

  // -1, 0 or 1, exact across scales. Fails with the scale error when both
  // mantissas are non-zero and the scales are more than 18 apart.
  static inline int Compare(const TFixed& Left, const TFixed& Right);

  bool IsZero() const noexcept { return Value == 0; }
  // The integer part, toward zero.
  int64_t Trunc() const;
  // The nearest integer, ties to even (through the double of the value).
  int64_t Round() const;
  // The nearest double.
  double ToDouble() const;
  // Trailing zeros removed while the scale stays above minScale. minScale
  // -32768 means no lower bound, and then zero becomes {0, 0}.
  TFixed Normalize(int32_t MinScale) const;
  TFixed Rescale(int16_t NewScale, TFixedRoundingMode Mode) const;
  // A power of ten only raises the scale; any other divisor goes through
  // floating point and keeps at most 15 significant digits.
  TFixed DivideByInt(int64_t N) const;

  // Text with the process format settings, or the given ones. Parse raises
  // rtl::EConvertError "'%s' is not a valid fixed value".
  void Parse(const QString& Text);
  void Parse(const QString& Text, const rtl::TFormatSettings& Settings);
  QString ToString() const;

  explicit operator int64_t() const { return Trunc(); }
  // The integer part; rtl::EIntOverflow when it does not fit 32 bits.
  explicit operator int32_t() const;
  explicit operator double() const { return ToDouble(); }
  explicit operator rtl::Currency() const;
  // A fixed-point Variant holding the number.
  operator rtl::Variant() const;
};

// Rows keep the packed form: the eight bytes of Value followed by the two of
// Scale, which are the first ten bytes of the struct in memory.
inline constexpr size_t kFixedStoredSize = 10;
static_assert(offsetof(TFixed, Scale) == 8);

using PFixed = TFixed*;

// The messages of the fixed-point errors.
inline constexpr const char* kFixedScaleError = "%d is not a valid fixed scale";
inline constexpr const char* kFixedRoundingNecessary = "Rounding is necessary";
inline constexpr const char* kFixedDivideByZero = "Divide by zero";
inline constexpr const char* kFixedRangeOverflow = "Integer overflow (range)";
inline constexpr const char* kFixedInvalidDouble = "%g is not a valid double value";
inline constexpr const char* kFixedInvalidPrecision = "Invalid precision";
inline constexpr const char* kInvalidFloatOperation = "Invalid floating point operation";

// 10^index and 9223372036854775807 div 10^index for index 0..18; any other
// index raises the scale error. These are the only guards of the scale range.
int64_t FixedPowerOfTen(int Index);
int64_t FixedMantissaLimit(int Index);

constexpr TFixed MakeFixed(int64_t Value, int16_t Scale) noexcept { return {Value, Scale}; }
constexpr TFixed FixedFromInt64(int64_t Value) noexcept { return {Value, 0}; }
// The currency's count of ten-thousandths at scale 4.
TFixed FixedFromCurrency(rtl::Currency Value);
// The mantissa brought to scale 4: extra places cut off toward zero.
rtl::Currency FixedToCurrency(TFixed Value);
// The shortest decimal form of at most 15 significant digits: 0.1 -> {1, 1},
// 100 -> {1, -2}. rtl::EConvertError for infinities and not-a-number.
TFixed DoubleToFixed(double Value);
// value x 10^scale rounded to an integer, ties to even, in extended precision.
TFixed DoubleToFixedScale(int16_t Scale, double Value);

TFixed FixedAbs(TFixed Value);
// a when a < b, otherwise b (so equal values give b).
TFixed FixedMin(TFixed A, TFixed B);

// The product at a target scale. Low-order digits of the operands are given
// up instead of overflowing (at most one of the right operand). When the
// product has fewer places than asked and force is false, it keeps its own.
TFixed FixedMultiply(TFixed Left, TFixed Right, int Scale, TFixedRoundingMode Mode, bool Force);
// The quotient at a target scale, rounded by mode. rtl::EZeroDivide "Divide by zero".
TFixed FixedDivide(TFixed Left, TFixed Right, int Scale, TFixedRoundingMode Mode);
// The quotient truncated toward zero.
int64_t FixedDivideToInteger(TFixed Left, TFixed Right);

// The slow halves of comparison and addition, for operands of different scales.
int FixedCompareScaled(TFixed Left, TFixed Right);
TFixed FixedAddScaled(TFixed Left, TFixed Right);
[[noreturn]] void FixedRaiseOverflow();

// Comparison and addition of equal scales are inline: they run per row in
// sorting, filtering and totals.
inline int TFixed::Compare(const TFixed& Left, const TFixed& Right) {
  if (Left.Scale == Right.Scale) [[likely]]
    return (Left.Value > Right.Value) - (Left.Value < Right.Value);
  return FixedCompareScaled(Left, Right);
}

inline bool operator==(const TFixed& left, const TFixed& right) {
  if (left.Scale == right.Scale) [[likely]]
    return left.Value == right.Value;
  return FixedCompareScaled(left, right) == 0;
}

// The relations are spelled out rather than derived from <=>, so that equal
// scales compile to one comparison of the mantissas.
inline bool operator<(const TFixed& left, const TFixed& right) {
  if (left.Scale == right.Scale) [[likely]]
    return left.Value < right.Value;
  return FixedCompareScaled(left, right) < 0;
}
inline bool operator>(const TFixed& left, const TFixed& right) { return right < left; }
inline bool operator<=(const TFixed& left, const TFixed& right) { return !(right < left); }
inline bool operator>=(const TFixed& left, const TFixed& right) { return !(left < right); }

inline std::weak_ordering operator<=>(const TFixed& left, const TFixed& right) {
  const int c = TFixed::Compare(left, right);
  return c < 0 ? std::weak_ordering::less : c > 0 ? std::weak_ordering::greater : std::weak_ordering::equivalent;
}

// The scale of a sum is the larger scale only where that operand needs it:
// 1.5 + 2.505 = {4005, 3}, 1.5 + 2.500 = {40, 1}.
inline TFixed operator+(const TFixed& left, const TFixed& right) {
  if (left.Scale == right.Scale) [[likely]] {
    int64_t sum;
    if (__builtin_add_overflow(left.Value, right.Value, &sum)) [[unlikely]]
      FixedRaiseOverflow();
    return {sum, left.Scale};
  }
  return FixedAddScaled(left, right);
}

TFixed operator-(TFixed value);
constexpr TFixed operator+(TFixed value) noexcept { return value; }
TFixed operator-(TFixed left, TFixed right);
TFixed& operator++(TFixed& value);
TFixed& operator--(TFixed& value);
TFixed operator++(TFixed& value, int);
TFixed operator--(TFixed& value, int);
// The plain product: the scales add up. Use FixedMultiply for a fixed scale.
TFixed operator*(TFixed left, TFixed right);
// Integer division: the quotient truncated toward zero, as FixedDivideToInteger.
int64_t operator/(TFixed left, TFixed right);

}  // namespace table
