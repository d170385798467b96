#include "risk/numeric_functions.h"

#include <cmath>

#include "rtl/exceptions.h"
#include "rtl/float_text.h"
#include "rtl/variant.h"
#include "table/record.h"

namespace risk {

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
  if (Decimals < 0 || Decimals > 18) return X;
  const long double p = std::pow(10.0L, Decimals);
  const long double c = (static_cast<long double>(X) + 1e-12L) * p + 0.5L;
  if (!(std::fabs(c) <= 9223372036854775807.0L)) return X;
  return static_cast<double>(std::floor(c) / p);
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
