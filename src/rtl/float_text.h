// Floating values to text in the general, exponent, fixed, number and currency
// forms, and text back to floating values with a given decimal separator.
// Decimal digits are rounded half away from zero from the exact binary value.
#pragma once

#include <QString>

namespace rtl {
struct TFormatSettings;

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// Decimal digits of a value: Digits holds up to Precision significant digits
// ('0'..'9', no trailing zeros), the number is 0.Digits x 10^Exponent.
struct TFloatRec {
  short Exponent = 0;
  bool Negative = false;
  bool Nan = false;
  bool Infinite = false;
  char Digits[24] = {};
};
// Precision 1..21; Decimals: when 9999 or more, Precision counts significant
// digits; otherwise rounding happens Decimals places after the point, within Precision.
void FloatToDecimal(TFloatRec& Rec, long double Value, int Precision, int Decimals);
// The rounding of FloatToDecimal over exact digits of another source: Digits
// holds Count digits ('0'..'9', overwritten) of the magnitude
// 0.Digits x 10^Exponent, and Rec its sign. Keeps Precision significant digits,
// or rounds Decimals places after the point (within Precision) when Decimals
// is below 9999. A value that rounds to nothing leaves rec zero, unsigned.
void RoundDecimalDigits(TFloatRec& Rec, char* Digits, int Count, int Exponent, int Precision, int Decimals);

// Precision is clamped to 2..18 for ffGeneral/ffExponent (the digits of an
// extended value), Digits to 0..18 for the fixed forms, 0..4 for exponents.
QString FloatToStrF(long double Value, TFloatFormat Format, int Precision, int Digits);
QString FloatToStrF(long double Value, TFloatFormat Format, int Precision, int Digits,
                    const TFormatSettings& Settings);
// General form with 15 significant digits.
QString FloatToStr(long double Value);
QString FloatToStr(long double Value, const TFormatSettings& Settings);

// Reads an optional sign, digits with at most one decimal separator, and an
// optional exponent ("E" or "e", sign, digits), allowing blanks at either end.
// No thousands separators. Returns false for anything else or an out-of-range value.
bool TextToFloat(const QString& Text, long double& Value, QChar DecimalSeparator);
bool TryStrToFloat(const QString& Text, double& Value);
bool TryStrToFloat(const QString& Text, double& Value, const TFormatSettings& Settings);
// Raises EConvertError "'%s' is not a valid floating point value".
double StrToFloat(const QString& Text);
double StrToFloat(const QString& Text, const TFormatSettings& Settings);

}  // namespace rtl
