/*
 * Floating values pass through two stages here: the exact binary value is printed to decimal
 * digits and rounded into a TFloatRec, then FloatToStrF has those digits laid out in the form
 * asked for. Parsing runs the other way: TextToFloat rewrites the text into a plain ASCII buffer,
 * converts it to long double, and the double wrappers narrow the result and report failure as
 * false or as EConvertError. Overloads without settings fetch FormatSettings() when called.
 */
#include "rtl/float_text.h"

#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/format_settings.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace rtl {

// Zero, NaN and infinity all leave Digits empty, so a caller must test Nan and Infinite before it
// lays out digits. Infinity keeps its sign, while negative zero loses it and prints as plain zero.
void FloatToDecimal(TFloatRec& Rec, long double Value, int Precision, int Decimals) {
  Rec = TFloatRec{};
  if (std::isnan(Value)) {
    Rec.Nan = true;
    return;
  }
  Rec.Negative = std::signbit(Value);
  if (std::isinf(Value)) {
    Rec.Infinite = true;
    return;
  }
  if (Precision < 1) Precision = 1;
  if (Precision > 21) Precision = 21;
  if (Value == 0) {
    Rec.Negative = false;
    return;
  }
  // Forty significant digits of the exact binary value: more than any rounding
  // below can look at, so the half-away-from-zero rule sees the true digits.
  char buf[64];
  // One digit before the point and 39 after it make the forty. The loop below collects digits
  // alone, so the locale's choice of decimal point does not matter.
  std::snprintf(buf, sizeof buf, "%.39Le", std::fabs(Value));
  char digits[48];
  int n = 0;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits[n++] = *p;
  const int exp10 = std::atoi(p + 1);
  // printf puts the first digit before the point, TFloatRec puts it after: 1234.5 prints as
  // 1.2345e+03, which becomes 0.12345 x 10^4, hence the added one.
  RoundDecimalDigits(Rec, digits, n, exp10 + 1, Precision, Decimals);
}

// Rec.Digits is not cleared on the paths that end in zero, so Rec must arrive with no digits.
// Precision may be at most 23, as the digits and their terminator go into a 24-byte array.
void RoundDecimalDigits(TFloatRec& Rec, char* Digits, int Count, int Exponent, int Precision, int Decimals) {
  int keep = Precision;
  // Exponent digits stand before the point, so 1234.5 at 0 decimals keeps 4 digits. The next
  // digit, 5, then rounds it to 1235.
  if (Decimals < 9999) keep = std::min(Precision, Exponent + Decimals);
  // Below zero, even the first digit lies past the rounding position: 0.009 to 1 decimal has
  // Exponent -2 and keep -1, so it cannot round up. A keep of exactly 0 still can: 0.05 becomes
  // 0.1.
  if (keep < 0) {
    Rec.Negative = false;
    return;
  }
  int count = std::min(keep, Count);
  if (keep < Count && Digits[keep] >= '5') {
    // The carry runs left through the nines: 9.99 kept to 2 digits turns 99 into zeros, then into
    // a single 1 with Exponent 2, which is 10.
    int i = count - 1;
    while (i >= 0 && Digits[i] == '9') Digits[i--] = '0';
    if (i >= 0) {
      ++Digits[i];
    } else {
      // All nines (or nothing kept): the value becomes 1 x 10^Exponent.
      Digits[0] = '1';
      count = 1;
      ++Exponent;
    }
  }
  while (count > 0 && Digits[count - 1] == '0') --count;
  // Nothing is left, as with -0.04 to 1 decimal. Dropping the sign keeps the text from reading
  // "-0.0".
  if (count == 0) {
    Rec.Negative = false;
    Rec.Exponent = 0;
    return;
  }
  std::memcpy(Rec.Digits, Digits, count);
  Rec.Digits[count] = 0;
  Rec.Exponent = static_cast<short>(Exponent);
}

namespace {

QString SpecialText(const TFloatRec& Rec) {
  if (Rec.Nan) return QStringLiteral("NAN");
  return Rec.Negative ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// "d.dddE+xx": the digits of Rec padded to `Precision`, exponent with at least MinDigits digits.
QString ExponentText(const TFloatRec& Rec, int Precision, int MinDigits, bool AlwaysSign, bool PadDigits,
                     QChar Decimal) {
  QString s;
  if (Rec.Negative) s += u'-';
  const int n = static_cast<int>(std::strlen(Rec.Digits));
  s += QChar(n > 0 ? Rec.Digits[0] : '0');
  // With padding, 1.5 at Precision 4 reads 1.500; without it, just the stored digits appear, and a
  // single digit gets no decimal separator.
  const int total = PadDigits ? Precision : n;
  if (total > 1) {
    s += Decimal;
    for (int i = 1; i < total; ++i) s += QChar(i < n ? Rec.Digits[i] : '0');
  }
  s += u'E';
  // The text has one digit before the point, so the exponent is one less than in Rec: 12345 has
  // Exponent 5 and reads 1.2345E+4. Zero has no digits and uses exponent 0.
  const int e = n > 0 ? Rec.Exponent - 1 : 0;
  if (e < 0) s += u'-';
  else if (AlwaysSign) s += u'+';
  QString digits = QString::number(std::abs(e));
  while (digits.size() < MinDigits) digits.prepend(u'0');
  return s + digits;
}

// Integer digits (with separators when WithThousands is set) and `Decimals` places.
QString FixedText(const TFloatRec& Rec, int Decimals, QChar Decimal, QChar Thousands, bool WithThousands) {
  // The sign is left out; the caller adds it, because currency patterns place it in different
  // spots.
  const int n = static_cast<int>(std::strlen(Rec.Digits));
  QString intPart;
  if (Rec.Exponent <= 0 || n == 0) {
    intPart = QStringLiteral("0");
  } else {
    for (int i = 0; i < Rec.Exponent; ++i) intPart += QChar(i < n ? Rec.Digits[i] : '0');
  }
  if (WithThousands && intPart.size() > 3) {
    QString grouped;
    const int len = static_cast<int>(intPart.size());
    for (int i = 0; i < len; ++i) {
      // A separator goes in where a multiple of three digits remains: 1234567 gets one before the
      // 2 and one before the 5.
      if (i > 0 && (len - i) % 3 == 0) grouped += Thousands;
      grouped += intPart[i];
    }
    intPart = grouped;
  }
  QString s = intPart;
  if (Decimals > 0) {
    s += Decimal;
    for (int k = 0; k < Decimals; ++k) {
      // The index is negative for zeros right after the point: 0.05 is digit 5 with Exponent -1,
      // so k = 0 gives '0' and k = 1 gives '5'.
      const int i = Rec.Exponent + k;  // index into Digits of the k-th decimal
      s += QChar(i >= 0 && i < n ? Rec.Digits[i] : '0');
    }
  }
  return s;
}

// Number arrives unsigned, and the negative patterns supply the minus or the parentheses. Pattern
// 8 makes "-1.50 EUR" of 1.50. The default branches also take in settings outside the listed
// range.
QString CurrencyText(const QString& Number, bool Negative, const TFormatSettings& Settings) {
  const QString& c = Settings.CurrencyString;
  if (!Negative) {
    switch (Settings.CurrencyFormat) {
      case 0: return c + Number;
      case 1: return Number + c;
      case 2: return c + u' ' + Number;
      default: return Number + u' ' + c;
    }
  }
  switch (Settings.NegCurrFormat) {
    case 0: return u'(' + c + Number + u')';
    case 1: return u'-' + c + Number;
    case 2: return c + u'-' + Number;
    case 3: return c + Number + u'-';
    case 4: return u'(' + Number + c + u')';
    case 5: return u'-' + Number + c;
    case 6: return Number + u'-' + c;
    case 7: return Number + c + u'-';
    case 8: return u'-' + Number + u' ' + c;
    case 9: return u'-' + c + u' ' + Number;
    case 10: return Number + u' ' + c + u'-';
    case 11: return c + u' ' + Number + u'-';
    case 12: return c + u' ' + u'-' + Number;
    case 13: return Number + u'-' + u' ' + c;
    case 14: return u'(' + c + u' ' + Number + u')';
    default: return u'(' + Number + u' ' + c + u')';
  }
}

}  // namespace

QString FloatToStrF(long double Value, TFloatFormat Format, int Precision, int Digits,
                    const TFormatSettings& Settings) {
  if (Precision < 2) Precision = 2;
  if (Precision > 18) Precision = 18;
  TFloatRec rec;
  switch (Format) {
    case ffGeneral: {
      // In this form Digits is the least number of exponent digits, not a number of decimals. The
      // 9999 below switches off rounding by decimals.
      if (Digits < 0) Digits = 0;
      if (Digits > 4) Digits = 4;
      FloatToDecimal(rec, Value, Precision, 9999);
      if (rec.Nan || rec.Infinite) return SpecialText(rec);
      if (rec.Digits[0] == 0) return QStringLiteral("0");
      // 0.0001 has Exponent -3 and stays in plain notation, while 0.00001 has -4 and reads 1E-5.
      // At the upper end, 1E15 at Precision 15 has Exponent 16 and also takes the exponent form.
      if (rec.Exponent > Precision || rec.Exponent < -3)
        return ExponentText(rec, Precision, Digits, false, false, Settings.DecimalSeparator);
      const int n = static_cast<int>(std::strlen(rec.Digits));
      const int decimals = std::max(0, n - rec.Exponent);
      QString s = FixedText(rec, decimals, Settings.DecimalSeparator, Settings.ThousandSeparator, false);
      return rec.Negative ? u'-' + s : s;
    }
    case ffExponent:
      if (Digits < 0) Digits = 0;
      if (Digits > 4) Digits = 4;
      FloatToDecimal(rec, Value, Precision, 9999);
      if (rec.Nan || rec.Infinite) return SpecialText(rec);
      return ExponentText(rec, Precision, Digits, true, true, Settings.DecimalSeparator);
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
      if (Digits < 0) Digits = 0;
      if (Digits > 18) Digits = 18;
      FloatToDecimal(rec, Value, Precision, Digits);
      if (rec.Nan || rec.Infinite) return SpecialText(rec);
      // The whole part needs more digits than Precision provides, so padding it would show
      // invented zeros. 1E20 at Precision 18 therefore reads "1E20", without separators or
      // currency string even in those formats.
      if (rec.Exponent > Precision)
        return FloatToStrF(Value, ffGeneral, Precision, 0, Settings);
      const QString number =
          FixedText(rec, Digits, Settings.DecimalSeparator, Settings.ThousandSeparator, Format != ffFixed);
      if (Format == ffCurrency) return CurrencyText(number, rec.Negative, Settings);
      return rec.Negative ? u'-' + number : number;
    }
  }
  return QString();
}

QString FloatToStrF(long double Value, TFloatFormat Format, int Precision, int Digits) {
  return FloatToStrF(Value, Format, Precision, Digits, FormatSettings());
}

// Fifteen digits is what a double can hold for any decimal, so 0.1 + 0.2 reads 0.3 rather than
// showing its binary remainder.
QString FloatToStr(long double Value) { return FloatToStrF(Value, ffGeneral, 15, 0); }
QString FloatToStr(long double Value, const TFormatSettings& Settings) {
  return FloatToStrF(Value, ffGeneral, 15, 0, Settings);
}

// Value is written only on success.
bool TextToFloat(const QString& Text, long double& Value, QChar DecimalSeparator) {
  // Copy into a plain ASCII buffer with "." as separator; anything unexpected fails.
  char buf[400];
  int n = 0;
  qsizetype i = 0;
  const qsizetype len = Text.size();
  while (i < len && Text[i] == u' ') ++i;
  qsizetype end = len;
  while (end > i && Text[end - 1] == u' ') --end;
  // Blank text fails, and so does text too long for the buffer; it is refused, not cut.
  if (i == end || end - i >= static_cast<qsizetype>(sizeof buf) - 1) return false;
  if (Text[i] == u'+' || Text[i] == u'-') buf[n++] = static_cast<char>(Text[i++].unicode());
  int mantissaDigits = 0;
  bool seenPoint = false;
  for (; i < end; ++i) {
    const QChar c = Text[i];
    if (c >= u'0' && c <= u'9') {
      buf[n++] = static_cast<char>(c.unicode());
      ++mantissaDigits;
    } else if (c == DecimalSeparator && !seenPoint) {
      buf[n++] = '.';
      seenPoint = true;
    } else {
      break;
    }
  }
  // A lone sign or separator ends here, while ".5" and "5." each have a digit and go on.
  if (mantissaDigits == 0) return false;
  if (i < end && (Text[i] == u'E' || Text[i] == u'e')) {
    buf[n++] = 'e';
    ++i;
    if (i < end && (Text[i] == u'+' || Text[i] == u'-')) buf[n++] = static_cast<char>(Text[i++].unicode());
    int expDigits = 0;
    for (; i < end && Text[i] >= u'0' && Text[i] <= u'9'; ++i) {
      buf[n++] = static_cast<char>(Text[i].unicode());
      ++expDigits;
    }
    if (expDigits == 0) return false;
  }
  // Anything left over fails the whole text: a second separator, a thousands separator, an inner
  // blank, or "." when the separator is a comma.
  if (i != end) return false;
  buf[n] = 0;
  // from_chars accepts a leading minus but not a plus. It ignores the locale, which is why the
  // buffer uses "." throughout.
  const char* first = buf[0] == '+' ? buf + 1 : buf;
  long double v = 0;
  auto [ptr, ec] = std::from_chars(first, buf + n, v);
  if (ec != std::errc() || ptr != buf + n) return false;
  Value = v;
  return true;
}

bool TryStrToFloat(const QString& Text, double& Value, const TFormatSettings& Settings) {
  long double v;
  if (!TextToFloat(Text, v, Settings.DecimalSeparator)) return false;
  // The range is tested while the value is still long double, since converting one beyond double's
  // range is undefined.
  if (std::fabs(v) > 1.7976931348623157e308L) return false;
  Value = static_cast<double>(v);
  return true;
}

bool TryStrToFloat(const QString& Text, double& Value) { return TryStrToFloat(Text, Value, FormatSettings()); }

double StrToFloat(const QString& Text, const TFormatSettings& Settings) {
  double v;
  if (!TryStrToFloat(Text, v, Settings)) throw EConvertError(Format("'%s' is not a valid floating point value", Text));
  return v;
}

double StrToFloat(const QString& Text) { return StrToFloat(Text, FormatSettings()); }

}  // namespace rtl
