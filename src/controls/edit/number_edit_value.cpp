/*
 * Implements decimal numbers as a 64-bit integer with a count of decimals, so 12.50 is 1250 with
 * 2. Text and doubles are converted into this form, rescaled and compared in integer arithmetic,
 * and written back as text. Where a product or mantissa may outgrow 64 bits, the work is done in
 * 128 and then saturated or refused. The two conversions that can fail return false and leave
 * Result untouched.
 */
#include "controls/edit/number_edit_value.h"

#include "table/fixed/power_of_ten.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace controls {

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

int64_t Saturated(__int128 V) {
  if (V > kMax) return kMax;
  if (V < kMin) return kMin;
  return int64_t(V);
}

int Sign(int64_t V) { return V > 0 ? 1 : (V < 0 ? -1 : 0); }

}  // namespace

double TNumberEditValue::AsDouble() const {
  // Powers outside the table go through pow; a negative count of decimals multiplies, so 5 with -2
  // is 500.
  if (Decimals >= 0 && Decimals <= 18) return double(Value) / double(table::PowerOf10(Decimals));
  return double(Value) / std::pow(10.0, Decimals);
}

// Out-of-range exponents are clamped to the ends of the table rather than refused.
int64_t PowerOfTen(int Exponent) { return table::PowerOf10(std::clamp(Exponent, 0, table::kMaxPowerOf10)); }

bool SameNumberEditFloat(double A, double B) {
  // The tolerance is relative to the smaller magnitude, with a fixed floor so that numbers near
  // zero can still match.
  const double tolerance = std::max(std::min(std::fabs(A), std::fabs(B)) * kNumberEditEpsilon, kNumberEditEpsilon);
  return std::fabs(A - B) <= tolerance;
}

// Removes the first separator and reads the rest as one integer: "-12.50" gives -1250 with 2
// decimals. A second separator then fails as a non-digit, as do thousands separators; an empty
// text or a lone sign fails too.
bool ParseNumberEditValue(const QString& Text, QChar Separator, TNumberEditValue& Result) {
  QString digits = Text;
  int decimals = 0;
  const qsizetype at = digits.indexOf(Separator);
  if (at >= 0) {
    decimals = int(digits.size() - at - 1);
    digits.remove(at, 1);
  }
  qsizetype i = 0;
  bool negative = false;
  if (i < digits.size() && (digits[i] == u'+' || digits[i] == u'-')) {
    negative = digits[i] == u'-';
    ++i;
  }
  if (i >= digits.size()) return false;
  // Accumulated negatively so that the smallest 64-bit value parses too.
  int64_t value = 0;
  for (; i < digits.size(); ++i) {
    const char16_t c = digits[i].unicode();
    if (c < u'0' || c > u'9') return false;
    const int digit = c - u'0';
    // Tests before multiplying, so the accumulation cannot overflow. The quotient truncates toward
    // zero, which for these negative bounds is exactly the lowest value that still has room for
    // the digit.
    if (value < (kMin + digit) / 10) return false;
    value = value * 10 - digit;
  }
  if (!negative) {
    // The smallest value has no positive counterpart in 64 bits.
    if (value == kMin) return false;
    value = -value;
  }
  Result = TNumberEditValue(value, decimals);
  return true;
}

// Prints the magnitude to fifteen significant digits and rounds on those digits. For 0.285 at two
// decimals the exponent is -1, so kept is 2: "28" is taken, the next digit 5 rounds it up, and the
// result is 29 with 2 decimals.
bool DoubleToNumberEditValue(double D, int MaxDecimals, bool Saturate, TNumberEditValue& Result) {
  if (!std::isfinite(D)) return false;
  const bool negative = D < 0;
  // Moved away from zero first, so that a decimal tie stored a hair below
  // its true value (0.285 as 0.28499999...) still rounds up.
  const double epsilon = std::max(std::fabs(D) * kNumberEditEpsilon, kNumberEditEpsilon);
  const double magnitude = std::fabs(D) + epsilon;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.14e", magnitude);
  // d.dddddddddddddde[+-]x: fifteen significant digits and the exponent.
  char digits[15];
  digits[0] = buffer[0];
  for (int k = 1; k < 15; ++k) digits[k] = buffer[k + 1];
  const int exponent = std::atoi(buffer + 17);
  const int kept = exponent + MaxDecimals + 1;  // digits at or above the last wanted decimal
  __int128 mantissa = 0;
  int decimals = 0;
  bool overflow = false;
  if (kept >= 15) {
    for (char c : digits) mantissa = mantissa * 10 + (c - '0');
    // All fifteen digits are used. An exponent of 16 gives -2 decimals, so the loop appends two
    // zeros to reach scale 0; it stops at the first overflow, which also keeps the 128-bit product
    // in range.
    decimals = 14 - exponent;
    for (; decimals < 0 && !overflow; ++decimals) {
      mantissa *= 10;
      overflow = mantissa > kMax;
    }
  } else if (kept >= 0) {
    for (int k = 0; k < kept; ++k) mantissa = mantissa * 10 + (digits[k] - '0');
    // With kept at 0 no digit is taken, but the first can still round up: 0.07 at one decimal
    // becomes 0.1. A negative kept leaves zero.
    if (digits[kept] >= '5') mantissa += 1;
    decimals = MaxDecimals;
  }
  if (overflow || mantissa > kMax) {
    if (!Saturate) return false;
    Result = TNumberEditValue(negative ? kMin : kMax, 0);
    return true;
  }
  // Trailing zeros are dropped so that Decimals tells how many are really needed; the increment
  // setters raise the precision by it.
  while (decimals > 0 && mantissa % 10 == 0) {
    mantissa /= 10;
    --decimals;
  }
  if (mantissa == 0) decimals = 0;
  Result = TNumberEditValue(negative ? -int64_t(mantissa) : int64_t(mantissa), decimals);
  return true;
}

// Reducing decimals rounds halves away from zero: 1.25 to one decimal is 1.3, and -1.25 is -1.3.
// The result can keep its old scale, when the scales are 19 or more apart or when adding decimals
// is not allowed, so callers must read Decimals from it.
TNumberEditValue RescaleNumberEditValue(const TNumberEditValue& V, int Decimals, bool AllowMultiply) {
  const int difference = V.Decimals - Decimals;
  if (difference == 0 || std::abs(difference) >= 19) return V;
  if (difference > 0) {
    const int64_t power = table::PowerOf10(difference);
    int64_t quotient = V.Value / power;
    const int64_t remainder = V.Value % power;
    if (std::abs(remainder) >= power - std::abs(remainder)) quotient += Sign(V.Value);
    return TNumberEditValue(quotient, Decimals);
  }
  if (!AllowMultiply) return V;
  return TNumberEditValue(Saturated(__int128(V.Value) * table::PowerOf10(-difference)), Decimals);
}

// Scales the finer side down instead of the coarser one up, which cannot overflow. For 1.5 against
// 1.49, 149 / 10 is 14 with 9 left; 14 is below 15, so 1.49 is the smaller.
int CompareNumberEditValues(const TNumberEditValue& A, const TNumberEditValue& B) {
  if (A.Decimals == B.Decimals) return A.Value < B.Value ? -1 : (A.Value > B.Value ? 1 : 0);
  if (A.Value == 0) return -Sign(B.Value);
  if (B.Value == 0) return Sign(A.Value);
  // The side with more decimals is divided down to the other's; what the
  // division left over breaks a tie.
  const bool aFiner = A.Decimals > B.Decimals;
  const TNumberEditValue& fine = aFiner ? A : B;
  const TNumberEditValue& coarse = aFiner ? B : A;
  const int difference = fine.Decimals - coarse.Decimals;
  // Beyond 18 decimals of difference a 64-bit mantissa divides to zero, so all of it counts as
  // remainder.
  const int64_t quotient = difference > 18 ? 0 : fine.Value / table::PowerOf10(difference);
  const int64_t remainder = difference > 18 ? fine.Value : fine.Value % table::PowerOf10(difference);
  int order = quotient < coarse.Value ? -1 : (quotient > coarse.Value ? 1 : Sign(remainder));
  return aFiner ? order : -order;
}

QString WriteNumberEditValue(const TNumberEditValue& V, QChar Separator) {
  // Negated as unsigned, because the smallest 64-bit value cannot be negated as signed.
  const uint64_t magnitude = V.Value < 0 ? uint64_t(0) - uint64_t(V.Value) : uint64_t(V.Value);
  const int decimals = std::max(V.Decimals, 0);
  QString digits = QString::number(magnitude);
  // Leading zeros guarantee a digit before the separator: 5 with 2 decimals becomes "005", then
  // "0.05".
  if (digits.size() < decimals + 1) digits.prepend(QString(decimals + 1 - digits.size(), u'0'));
  if (decimals > 0) digits.insert(digits.size() - decimals, Separator);
  if (V.Value < 0) digits.prepend(u'-');
  return digits;
}

}  // namespace controls
