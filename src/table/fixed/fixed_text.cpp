#include "table/fixed/fixed_text.h"

#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/format_settings.h"

#include <limits>

namespace table {

namespace {

// Digits are gathered unsigned, so that the lowest mantissa, whose magnitude
// has no positive counterpart, can still be read.
bool ParseFixed(QStringView text, QChar decimalSeparator, QChar thousandSeparator, TFixed& result) {
  const qsizetype length = text.size();
  if (length == 0) return false;
  qsizetype i = 0;
  bool negative = false;
  if (text[0] == u'+' || text[0] == u'-') {
    negative = text[0] == u'-';
    ++i;
  }
  uint64_t value = 0;
  int scale = 0;
  bool decimalSeen = false;
  for (; i < length; ++i) {
    const QChar c = text[i];
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') {
      if (value > 922337203685477580ULL) return false;
      value = value * 10 + (u - u'0');
      if (decimalSeen) {
        // A longer fraction would wrap the 16-bit scale into another number.
        if (scale == std::numeric_limits<int16_t>::max()) return false;
        ++scale;
      }
    } else if (c == decimalSeparator) {
      if (decimalSeen) return false;
      decimalSeen = true;
    } else if (c == thousandSeparator) {
      if (decimalSeen) return false;
    } else {
      return false;
    }
  }
  constexpr uint64_t kHighest = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  if (value > kHighest + (negative ? 1 : 0)) return false;
  result.Value = negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
  result.Scale = static_cast<int16_t>(scale);
  return true;
}

[[noreturn]] void RaiseInvalidText(const QString& text) { throw EConvertError(rtl::Format(kFixedInvalidText, text)); }

}  // namespace

bool TryStrToFixed(QStringView text, TFixed& value) { return TryStrToFixed(text, value, rtl::FormatSettings()); }

bool TryStrToFixed(QStringView text, TFixed& value, const rtl::TFormatSettings& settings) {
  return ParseFixed(text, settings.DecimalSeparator, settings.ThousandSeparator, value);
}

TFixed StrToFixed(const QString& text) { return StrToFixed(text, rtl::FormatSettings()); }

TFixed StrToFixed(const QString& text, const rtl::TFormatSettings& settings) {
  TFixed value;
  if (!TryStrToFixed(text, value, settings)) RaiseInvalidText(text);
  return value;
}

TFixed StrToFixedDef(QStringView text, TFixed fallback) { return StrToFixedDef(text, fallback, rtl::FormatSettings()); }

TFixed StrToFixedDef(QStringView text, TFixed fallback, const rtl::TFormatSettings& settings) {
  TFixed value;
  return TryStrToFixed(text, value, settings) ? value : fallback;
}

void TFixed::Parse(const QString& text) { *this = StrToFixed(text); }

void TFixed::Parse(const QString& text, const rtl::TFormatSettings& settings) { *this = StrToFixed(text, settings); }

QString TFixed::ToString() const { return FixedToStr(*this); }

QString FixedToStr(TFixed value) { return FixedToStrF(value, rtl::FormatSettings(), false, -1); }

QString FixedToStrFS(TFixed value, const rtl::TFormatSettings& settings) {
  return FixedToStrF(value, settings, false, -1);
}

QString FixedToStrThousands(TFixed value, const rtl::TFormatSettings& settings, bool thousands) {
  return FixedToStrF(value, settings, thousands, -1);
}

QString FixedToStrF(TFixed value, const rtl::TFormatSettings& settings, bool thousands, int decimals) {
  // The magnitude's digits, most significant first, after one spare leading
  // place that a carry of the rounding may fill.
  char digits[22];
  const bool negative = value.Value < 0;
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value.Value) : static_cast<uint64_t>(value.Value);
  const int end = sizeof digits;
  int first = end;  // the first significant digit
  while (magnitude != 0) {
    digits[--first] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  }
  digits[first - 1] = '0';
  const int scale = value.Scale;

  // Rounding half away from zero: five is added in the place after the last
  // one written, and the places beyond are cut off below. Done on the digits,
  // so that rounding a number that fills the mantissa cannot overflow.
  if (decimals >= 0 && decimals < scale && end > first) {
    // The digit d[i] (i from first) weighs 10^((end - 1 - i) - scale).
    const int at = end - 1 - scale + decimals + 1;
    if (at >= first && digits[at] >= '5') {
      int i = at - 1;
      while (i >= first && digits[i] == '9') digits[i--] = '0';
      if (i >= first) {
        ++digits[i];
      } else {
        digits[i] = '1';
        first = i;
      }
    }
    // Digits beyond the rounding place no longer matter; zeros after the
    // place keep the weights of the others.
  }
  const int n = end - first;

  const int sign = negative ? 1 : 0;
  int intDigits = n > 0 ? n - scale : 0;
  if (intDigits < 0) intDigits = 0;
  const int dec = decimals >= 0 ? decimals : (scale >= 0 ? scale : 0);
  const QChar thousand = settings.ThousandSeparator;
  const bool grouping = thousands && thousand != QChar(u'\0');
  const int64_t length = int64_t(sign) + intDigits + (grouping ? (intDigits - 1) / 3 : 0) + dec + (dec > 0 ? 1 : 0) +
                         (intDigits == 0 ? 1 : 0);
  if (length > kFixedTextLimit) return QString();

  QChar out[kFixedTextLimit];
  int w = 0;
  if (negative) out[w++] = u'-';
  // The digit of weight 10^exponent, '0' outside the digits.
  const auto digitAt = [&](int exponent) -> QChar {
    const int i = end - 1 - scale - exponent;
    return (i >= first && i < end) ? QChar(char16_t(digits[i])) : QChar(u'0');
  };
  if (intDigits == 0) {
    out[w++] = u'0';
  } else {
    const int firstGroup = (intDigits - 1) % 3 + 1;
    for (int j = 0; j < intDigits; ++j) {
      if (grouping && j > 0 && (j - firstGroup) % 3 == 0) out[w++] = thousand;
      out[w++] = digitAt(intDigits - 1 - j);
    }
  }
  if (dec > 0) {
    out[w++] = settings.DecimalSeparator;
    for (int f = 1; f <= dec; ++f) out[w++] = digitAt(-f);
  }
  VYX_ASSERT(w == length, rtl::Format("Length mismatch: %d, expected %d", w, length));
  return QString(out, w);
}

}  // namespace table
