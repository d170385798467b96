#include "table/fixed/fixed_text.h"

#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/format_settings.h"

#include <limits>

namespace table {

namespace {

// Digits are gathered unsigned, so that the lowest mantissa, whose magnitude
// has no positive counterpart, can still be read.
bool ParseFixed(QStringView Text, QChar DecimalSeparator, QChar ThousandSeparator, TFixed& Result) {
  const qsizetype length = Text.size();
  if (length == 0) return false;
  qsizetype i = 0;
  bool negative = false;
  if (Text[0] == u'+' || Text[0] == u'-') {
    negative = Text[0] == u'-';
    ++i;
  }
  uint64_t value = 0;
  int scale = 0;
  bool decimalSeen = false;
  for (; i < length; ++i) {
    const QChar c = Text[i];
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') {
      if (value > 922337203685477580ULL) return false;
      value = value * 10 + (u - u'0');
      if (decimalSeen) {
        // A longer fraction would wrap the 16-bit scale into another number.
        if (scale == std::numeric_limits<int16_t>::max()) return false;
        ++scale;
      }
    } else if (c == DecimalSeparator) {
      if (decimalSeen) return false;
      decimalSeen = true;
    } else if (c == ThousandSeparator) {
      if (decimalSeen) return false;
    } else {
      return false;
    }
  }
  constexpr uint64_t kHighest = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  if (value > kHighest + (negative ? 1 : 0)) return false;
  Result.Value = negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
  Result.Scale = static_cast<int16_t>(scale);
  return true;
}

[[noreturn]] void RaiseInvalidText(const QString& Text) { throw rtl::EConvertError(rtl::Format(kFixedInvalidText, Text)); }

}  // namespace

bool TryStrToFixed(QStringView Text, TFixed& Value) { return TryStrToFixed(Text, Value, rtl::FormatSettings()); }

bool TryStrToFixed(QStringView Text, TFixed& Value, const rtl::TFormatSettings& Settings) {
  return ParseFixed(Text, Settings.DecimalSeparator, Settings.ThousandSeparator, Value);
}

TFixed StrToFixed(const QString& Text) { return StrToFixed(Text, rtl::FormatSettings()); }

TFixed StrToFixed(const QString& Text, const rtl::TFormatSettings& Settings) {
  TFixed value;
  if (!TryStrToFixed(Text, value, Settings)) RaiseInvalidText(Text);
  return value;
}

TFixed StrToFixedDef(QStringView Text, TFixed Fallback) { return StrToFixedDef(Text, Fallback, rtl::FormatSettings()); }

TFixed StrToFixedDef(QStringView Text, TFixed Fallback, const rtl::TFormatSettings& Settings) {
  TFixed value;
  return TryStrToFixed(Text, value, Settings) ? value : Fallback;
}

void TFixed::Parse(const QString& Text) { *this = StrToFixed(Text); }

void TFixed::Parse(const QString& Text, const rtl::TFormatSettings& Settings) { *this = StrToFixed(Text, Settings); }

QString TFixed::ToString() const { return FixedToStr(*this); }

QString FixedToStr(TFixed Value) { return FixedToStrF(Value, rtl::FormatSettings(), false, -1); }

QString FixedToStrFS(TFixed Value, const rtl::TFormatSettings& Settings) {
  return FixedToStrF(Value, Settings, false, -1);
}

QString FixedToStrThousands(TFixed Value, const rtl::TFormatSettings& Settings, bool Thousands) {
  return FixedToStrF(Value, Settings, Thousands, -1);
}

QString FixedToStrF(TFixed value, const rtl::TFormatSettings& Settings, bool Thousands, int Decimals) {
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
  if (Decimals >= 0 && Decimals < scale && end > first) {
    // The digit d[i] (i from first) weighs 10^((end - 1 - i) - scale).
    const int at = end - 1 - scale + Decimals + 1;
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
  const int dec = Decimals >= 0 ? Decimals : (scale >= 0 ? scale : 0);
  const QChar thousand = Settings.ThousandSeparator;
  const bool grouping = Thousands && thousand != QChar(u'\0');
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
    out[w++] = Settings.DecimalSeparator;
    for (int f = 1; f <= dec; ++f) out[w++] = digitAt(-f);
  }
  VYX_ASSERT(w == length, rtl::Format("Length mismatch: %d, expected %d", w, length));
  return QString(out, w);
}

}  // namespace table
