#include "risk/numeric_functions.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "rtl/exceptions.h"
#include "rtl/float_text.h"
#include "rtl/variant.h"
#include "table/fixed/power_of_ten.h"
#include "table/record.h"

namespace risk {

namespace {

__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();

// The double nearest Units x 10^-Decimals. Up to 2^53 both operands of the
// division are exact doubles, so the one rounding of the division is the only
// one; above, the decimal text goes through the correctly rounding parser
// rather than an extended-precision division rounded twice.
double DecimalToDouble(int64_t Units, int Decimals) {
  constexpr int64_t kExactLimit = int64_t{1} << 53;
  if (Units >= -kExactLimit && Units <= kExactLimit)
    return static_cast<double>(Units) / static_cast<double>(table::PowerOf10(Decimals));
  char text[32];
  const int length = std::snprintf(text, sizeof text, "%llde-%d", static_cast<long long>(Units), Decimals);
  double result = 0;
  std::from_chars(text, text + length, result);
  return result;
}

}  // namespace

double MultiplyRounded(int Decimals, double A, double B) {
  if (Decimals < 0) return A * B;
  return static_cast<double>(table::DecimalRoundExtended(static_cast<long double>(A) * B, Decimals, table::drHalfUp));
}

double RoundDecimal(int Decimals, table::tDecimalRoundingCtrl Mode, double X) {
  return static_cast<double>(table::DecimalRoundDouble(X, Decimals, Mode));
}

double DivideRounded(int Decimals, table::tDecimalRoundingCtrl Mode, double A, double B) {
  return RoundDecimal(Decimals, Mode, A / B);
}

int64_t ToHundredths(table::tDecimalRoundingCtrl Mode, double X) {
  const double whole = RoundDecimal(0, Mode, X * 100);
  // 2^63 is exact as a double; anything from it up does not fit.
  if (!(whole >= -9223372036854775808.0 && whole < 9223372036854775808.0))
    throw rtl::EInvalidOp(QString::fromLatin1(rtl::kFloatInvalidOp));
  return static_cast<int64_t>(whole);
}

double RoundHalfUp(int Decimals, double X) {
  if (Decimals < 0 || Decimals > 18 || !std::isfinite(X)) return X;
  // Everything below is exact: X = M x 2^E with a 53-bit M, A = M x 10^Decimals
  // (below 2^113), and the nudge in units of the last place is 10^-Nudge.
  // c = A x 2^E + 1/2 + 10^-Nudge is never a whole number (the nudge is not a
  // binary fraction), so |c| <= 2^63 - 1 reads -(2^63 - 1) <= floor(c) <= 2^63 - 2.
  const int nudge = Decimals <= 10 ? 12 - Decimals : 2;
  int exponent = 0;
  const double fraction = std::frexp(X, &exponent);
  const auto mantissa = static_cast<int64_t>(std::ldexp(fraction, 53));
  exponent -= 53;
  const Int128 a = static_cast<Int128>(mantissa) * table::PowerOf10(Decimals);

  Int128 whole = 0;
  if (a == 0) {
    whole = 0;
  } else if (exponent >= 0) {
    // A whole number: 1/2 + 10^-Nudge never reaches the next one. A normal M
    // is at least 2^52, so from 2^11 on the scaled value is past the range.
    if (exponent >= 11) return X;
    whole = a * (Int128{1} << exponent);
  } else if (exponent <= -127) {
    // |A x 2^E| < 2^-14: c lies strictly between 0 and 1.
    whole = 0;
  } else {
    const int shift = -exponent;
    const Int128 unit = Int128{1} << shift;
    const Int128 floorPart = a >> shift;  // arithmetic shift: the floor
    const Int128 rest = a - floorPart * unit;
    // The fraction rest / 2^shift carries c past the next whole number when
    // rest >= 2^(shift-1) - 2^shift / 10^Nudge, rounded up to a whole rest.
    const Int128 threshold =
        (unit >> 1) - static_cast<Int128>(static_cast<UInt128>(unit) / static_cast<UInt128>(table::PowerOf10(nudge)));
    whole = floorPart + (rest >= threshold ? 1 : 0);
  }
  if (whole > kInt64Max - 1 || whole < -kInt64Max) return X;
  return DecimalToDouble(static_cast<int64_t>(whole), Decimals);
}

QString FormatAmount(bool Thousands, int Decimals, double X) {
  return rtl::FloatToStrF(X, Thousands ? rtl::ffNumber : rtl::ffFixed, 15, Decimals);
}

double ValueOrDefault(table::TVyxRecord* Row, table::TVyxColumn* Column, double Default) {
  if (Row->GetIsNullC(Column)) return Default;
  return Row->GetDataC(Column).ToDouble();
}

double ValueOrZero(table::TVyxRecord* Row, table::TVyxColumn* Column) { return ValueOrDefault(Row, Column, 0); }

}  // namespace risk
