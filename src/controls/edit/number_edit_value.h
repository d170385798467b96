// The exact decimal of the number edit: a 64-bit integer and its count of
// decimals, with the text reading and writing, rescaling, comparison and the
// conversion from a double that the edit's value, step and limits go through.
// Pure functions: any thread may call them.
#pragma once

#include "rtl/variant.h"

#include <QChar>
#include <QString>
#include <cstdint>

namespace controls {

struct TNumberEditValue {
  int64_t Value = 0;
  int Decimals = 0;

  constexpr TNumberEditValue() = default;
  constexpr TNumberEditValue(int64_t AValue, int ADecimals) : Value(AValue), Decimals(ADecimals) {}
  // A currency amount is its raw value with four decimals; an integer has none.
  static constexpr TNumberEditValue FromCurrency(rtl::Currency Amount) { return {Amount.Value, 4}; }
  static constexpr TNumberEditValue FromInt64(int64_t AValue) { return {AValue, 0}; }

  double AsDouble() const;
};

// Ties and tolerances of every double the edit takes in.
inline constexpr double kNumberEditEpsilon = 2.7408630921046877E-16;

// 10^0 .. 10^18.
int64_t PowerOfTen(int Exponent);

// True when a and b differ by no more than the edit's relative tolerance.
bool SameNumberEditFloat(double A, double B);

// Reads text: the first Separator, if any, is removed and the characters after
// it count as decimals; the rest must be a 64-bit integer with an optional sign.
bool ParseNumberEditValue(const QString& Text, QChar Separator, TNumberEditValue& Result);

// The double as a value with at most MaxDecimals decimals and no trailing zero
// decimals. NaN and infinities fail; a magnitude beyond 64 bits fails, or with
// Saturate becomes the largest or smallest 64-bit value.
bool DoubleToNumberEditValue(double D, int MaxDecimals, bool Saturate, TNumberEditValue& Result);

// The value with Decimals decimals: fewer decimals round half away from zero,
// more are padded only with AllowMultiply (saturating at the 64-bit range);
// nothing changes when the counts differ by 19 or more.
TNumberEditValue RescaleNumberEditValue(const TNumberEditValue& V, int Decimals, bool AllowMultiply);

// -1, 0 or 1, exactly, whatever the decimals of the two sides.
int CompareNumberEditValues(const TNumberEditValue& A, const TNumberEditValue& B);

// Value written with at least Decimals + 1 digits and Separator before the
// last Decimals of them: (5, 2) is "0.05", (-5, 2) "-0.05".
QString WriteNumberEditValue(const TNumberEditValue& V, QChar Separator);

}  // namespace controls
