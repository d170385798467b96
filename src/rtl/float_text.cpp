#include "rtl/float_text.h"

#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/format_settings.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace rtl {

void FloatToDecimal(TFloatRec& rec, long double value, int precision, int decimals) {
  rec = TFloatRec{};
  if (std::isnan(value)) {
    rec.Nan = true;
    return;
  }
  rec.Negative = std::signbit(value);
  if (std::isinf(value)) {
    rec.Infinite = true;
    return;
  }
  if (precision < 1) precision = 1;
  if (precision > 21) precision = 21;
  if (value == 0) {
    rec.Negative = false;
    return;
  }
  // Forty significant digits of the exact binary value: more than any rounding
  // below can look at, so the half-away-from-zero rule sees the true digits.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.39Le", std::fabs(value));
  char digits[48];
  int n = 0;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits[n++] = *p;
  const int exp10 = std::atoi(p + 1);
  RoundDecimalDigits(rec, digits, n, exp10 + 1, precision, decimals);
}

void RoundDecimalDigits(TFloatRec& rec, char* Digits, int Count, int Exponent, int Precision, int Decimals) {
  int keep = Precision;
  if (Decimals < 9999) keep = std::min(Precision, Exponent + Decimals);
  if (keep < 0) {
    rec.Negative = false;
    return;
  }
  int count = std::min(keep, Count);
  if (keep < Count && Digits[keep] >= '5') {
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
  if (count == 0) {
    rec.Negative = false;
    rec.Exponent = 0;
    return;
  }
  std::memcpy(rec.Digits, Digits, count);
  rec.Digits[count] = 0;
  rec.Exponent = static_cast<short>(Exponent);
}

namespace {

QString SpecialText(const TFloatRec& rec) {
  if (rec.Nan) return QStringLiteral("NAN");
  return rec.Negative ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// "d.dddE+xx": the digits of rec padded to `precision`, exponent with at least minDigits digits.
QString ExponentText(const TFloatRec& rec, int precision, int minDigits, bool alwaysSign, bool padDigits,
                     QChar decimal) {
  QString s;
  if (rec.Negative) s += u'-';
  const int n = static_cast<int>(std::strlen(rec.Digits));
  s += QChar(n > 0 ? rec.Digits[0] : '0');
  const int total = padDigits ? precision : n;
  if (total > 1) {
    s += decimal;
    for (int i = 1; i < total; ++i) s += QChar(i < n ? rec.Digits[i] : '0');
  }
  s += u'E';
  const int e = n > 0 ? rec.Exponent - 1 : 0;
  if (e < 0) s += u'-';
  else if (alwaysSign) s += u'+';
  QString digits = QString::number(std::abs(e));
  while (digits.size() < minDigits) digits.prepend(u'0');
  return s + digits;
}

// Integer digits (with separators when thousands is set) and `decimals` places.
QString FixedText(const TFloatRec& rec, int decimals, QChar decimal, QChar thousands, bool withThousands) {
  const int n = static_cast<int>(std::strlen(rec.Digits));
  QString intPart;
  if (rec.Exponent <= 0 || n == 0) {
    intPart = QStringLiteral("0");
  } else {
    for (int i = 0; i < rec.Exponent; ++i) intPart += QChar(i < n ? rec.Digits[i] : '0');
  }
  if (withThousands && intPart.size() > 3) {
    QString grouped;
    const int len = static_cast<int>(intPart.size());
    for (int i = 0; i < len; ++i) {
      if (i > 0 && (len - i) % 3 == 0) grouped += thousands;
      grouped += intPart[i];
    }
    intPart = grouped;
  }
  QString s = intPart;
  if (decimals > 0) {
    s += decimal;
    for (int k = 0; k < decimals; ++k) {
      const int i = rec.Exponent + k;  // index into Digits of the k-th decimal
      s += QChar(i >= 0 && i < n ? rec.Digits[i] : '0');
    }
  }
  return s;
}

QString CurrencyText(const QString& number, bool negative, const TFormatSettings& fs) {
  const QString& c = fs.CurrencyString;
  if (!negative) {
    switch (fs.CurrencyFormat) {
      case 0: return c + number;
      case 1: return number + c;
      case 2: return c + u' ' + number;
      default: return number + u' ' + c;
    }
  }
  switch (fs.NegCurrFormat) {
    case 0: return u'(' + c + number + u')';
    case 1: return u'-' + c + number;
    case 2: return c + u'-' + number;
    case 3: return c + number + u'-';
    case 4: return u'(' + number + c + u')';
    case 5: return u'-' + number + c;
    case 6: return number + u'-' + c;
    case 7: return number + c + u'-';
    case 8: return u'-' + number + u' ' + c;
    case 9: return u'-' + c + u' ' + number;
    case 10: return number + u' ' + c + u'-';
    case 11: return c + u' ' + number + u'-';
    case 12: return c + u' ' + u'-' + number;
    case 13: return number + u'-' + u' ' + c;
    case 14: return u'(' + c + u' ' + number + u')';
    default: return u'(' + number + u' ' + c + u')';
  }
}

}  // namespace

QString FloatToStrF(long double value, TFloatFormat format, int precision, int digits,
                    const TFormatSettings& fs) {
  if (precision < 2) precision = 2;
  if (precision > 18) precision = 18;
  TFloatRec rec;
  switch (format) {
    case ffGeneral: {
      if (digits < 0) digits = 0;
      if (digits > 4) digits = 4;
      FloatToDecimal(rec, value, precision, 9999);
      if (rec.Nan || rec.Infinite) return SpecialText(rec);
      if (rec.Digits[0] == 0) return QStringLiteral("0");
      if (rec.Exponent > precision || rec.Exponent < -3)
        return ExponentText(rec, precision, digits, false, false, fs.DecimalSeparator);
      const int n = static_cast<int>(std::strlen(rec.Digits));
      const int decimals = std::max(0, n - rec.Exponent);
      QString s = FixedText(rec, decimals, fs.DecimalSeparator, fs.ThousandSeparator, false);
      return rec.Negative ? u'-' + s : s;
    }
    case ffExponent:
      if (digits < 0) digits = 0;
      if (digits > 4) digits = 4;
      FloatToDecimal(rec, value, precision, 9999);
      if (rec.Nan || rec.Infinite) return SpecialText(rec);
      return ExponentText(rec, precision, digits, true, true, fs.DecimalSeparator);
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
      if (digits < 0) digits = 0;
      if (digits > 18) digits = 18;
      FloatToDecimal(rec, value, precision, digits);
      if (rec.Nan || rec.Infinite) return SpecialText(rec);
      if (rec.Exponent > precision)
        return FloatToStrF(value, ffGeneral, precision, 0, fs);
      const QString number = FixedText(rec, digits, fs.DecimalSeparator, fs.ThousandSeparator, format != ffFixed);
      if (format == ffCurrency) return CurrencyText(number, rec.Negative, fs);
      return rec.Negative ? u'-' + number : number;
    }
  }
  return QString();
}

QString FloatToStrF(long double value, TFloatFormat format, int precision, int digits) {
  return FloatToStrF(value, format, precision, digits, FormatSettings());
}

QString FloatToStr(long double value) { return FloatToStrF(value, ffGeneral, 15, 0); }
QString FloatToStr(long double value, const TFormatSettings& settings) {
  return FloatToStrF(value, ffGeneral, 15, 0, settings);
}

bool TextToFloat(const QString& text, long double& value, QChar decimalSeparator) {
  // Copy into a plain ASCII buffer with "." as separator; anything unexpected fails.
  char buf[400];
  int n = 0;
  qsizetype i = 0;
  const qsizetype len = text.size();
  while (i < len && text[i] == u' ') ++i;
  qsizetype end = len;
  while (end > i && text[end - 1] == u' ') --end;
  if (i == end || end - i >= static_cast<qsizetype>(sizeof buf) - 1) return false;
  if (text[i] == u'+' || text[i] == u'-') buf[n++] = static_cast<char>(text[i++].unicode());
  int mantissaDigits = 0;
  bool seenPoint = false;
  for (; i < end; ++i) {
    const QChar c = text[i];
    if (c >= u'0' && c <= u'9') {
      buf[n++] = static_cast<char>(c.unicode());
      ++mantissaDigits;
    } else if (c == decimalSeparator && !seenPoint) {
      buf[n++] = '.';
      seenPoint = true;
    } else {
      break;
    }
  }
  if (mantissaDigits == 0) return false;
  if (i < end && (text[i] == u'E' || text[i] == u'e')) {
    buf[n++] = 'e';
    ++i;
    if (i < end && (text[i] == u'+' || text[i] == u'-')) buf[n++] = static_cast<char>(text[i++].unicode());
    int expDigits = 0;
    for (; i < end && text[i] >= u'0' && text[i] <= u'9'; ++i) {
      buf[n++] = static_cast<char>(text[i].unicode());
      ++expDigits;
    }
    if (expDigits == 0) return false;
  }
  if (i != end) return false;
  buf[n] = 0;
  const char* first = buf[0] == '+' ? buf + 1 : buf;
  long double v = 0;
  auto [ptr, ec] = std::from_chars(first, buf + n, v);
  if (ec != std::errc() || ptr != buf + n) return false;
  value = v;
  return true;
}

bool TryStrToFloat(const QString& text, double& value, const TFormatSettings& settings) {
  long double v;
  if (!TextToFloat(text, v, settings.DecimalSeparator)) return false;
  if (std::fabs(v) > 1.7976931348623157e308L) return false;
  value = static_cast<double>(v);
  return true;
}

bool TryStrToFloat(const QString& text, double& value) { return TryStrToFloat(text, value, FormatSettings()); }

double StrToFloat(const QString& text, const TFormatSettings& settings) {
  double v;
  if (!TryStrToFloat(text, v, settings)) throw EConvertError(Format("'%s' is not a valid floating point value", text));
  return v;
}

double StrToFloat(const QString& text) { return StrToFloat(text, FormatSettings()); }

}  // namespace rtl
