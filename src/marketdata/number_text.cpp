#include "marketdata/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "rtl/format_settings.h"
#include "table/fixed/decimal_round.h"
#include "table/record.h"

namespace marketdata {
namespace {

constexpr int kMaxDecimals = 18;

// Lays out a number given as significant digits with the position of the
// decimal point (PointAt digits from the left; may be negative or past the
// digits): grouped integer part, exactly Decimals places, zeros where the
// digits run out.
QString LayOut(bool Negative, const char* Digits, int DigitCount, int PointAt, int Decimals,
               const rtl::TFormatSettings& Settings) {
  bool anyDigit = false;
  const int intDigits = std::max(PointAt, 1);
  char16_t text[64 + kMaxDecimals];
  int n = 0;
  auto digitAt = [&](int Position) -> char {
    return (Position >= 0 && Position < DigitCount) ? Digits[Position] : '0';
  };
  const char16_t thousands = Settings.ThousandSeparator.unicode();
  // Room for the sign, 3 digits a group of 4 characters and the decimals.
  for (int i = 0; i < intDigits; ++i) {
    const int position = PointAt - intDigits + i;
    const char c = digitAt(position);
    if (c != '0') anyDigit = true;
    text[n++] = char16_t(c);
    const int left = intDigits - 1 - i;
    if (left > 0 && left % 3 == 0 && thousands != 0) text[n++] = thousands;
  }
  if (Decimals > 0) {
    text[n++] = Settings.DecimalSeparator.unicode();
    for (int i = 0; i < Decimals; ++i) {
      const char c = digitAt(PointAt + i);
      if (c != '0') anyDigit = true;
      text[n++] = char16_t(c);
    }
  }
  QString result;
  result.reserve(n + 1);
  if (Negative && anyDigit) result += QLatin1Char('-');
  result.append(reinterpret_cast<const QChar*>(text), n);
  return result;
}

QString Scientific(double Value, int Significant, const rtl::TFormatSettings& Settings) {
  char buffer[48];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, Value, std::chars_format::scientific, Significant - 1);
  QString text = QString::fromLatin1(buffer, r.ptr - buffer);
  text.replace(QLatin1Char('e'), QLatin1Char('E'));
  text.replace(QLatin1Char('.'), Settings.DecimalSeparator);
  return text;
}

}  // namespace

QString FormatDecimals(int Decimals, double Value) {
  const rtl::TFormatSettings& settings = rtl::FormatSettings();
  if (std::isnan(Value)) return QStringLiteral("NAN");
  if (std::isinf(Value)) return Value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
  const int decimals = std::clamp(Decimals, 0, kMaxDecimals);
  const double rounded = static_cast<double>(table::DecimalRoundDouble(Value, decimals, table::drHalfUp));
  // 16 significant digits of the rounded value, correctly rounded: "d.ddd...e+XX".
  char buffer[48];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(rounded), std::chars_format::scientific, 15);
  char digits[16];
  int count = 0;
  const char* p = buffer;
  for (; p < r.ptr && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits[count++] = *p;
  int exponent = 0;
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), r.ptr, exponent);
  if (rounded == 0) exponent = 0;
  // More than 16 digits before the point: the number format gives up.
  if (exponent >= 16) return Scientific(Value, 12, settings);
  return LayOut(std::signbit(rounded), digits, count, exponent + 1, decimals, settings);
}

QString FormatColumnDecimals(table::TVyxRecord* Row, double Value) { return FormatDecimals(Row->Decimals(), Value); }

QString FormatCurrencyDecimals(rtl::Currency Value, int Decimals) {
  const rtl::TFormatSettings& settings = rtl::FormatSettings();
  const int decimals = std::clamp(Decimals, 0, kMaxDecimals);
  // The amount is an exact count of ten-thousandths: halves are rounded away
  // from zero on that count, in 128 bits so the largest amounts do not wrap.
  __int128 scaled = Value.Value;
  auto roundAt = [&scaled](int64_t Unit) {
    const __int128 q = scaled / Unit, rem = scaled % Unit;
    const __int128 twice = (rem < 0 ? -rem : rem) * 2;
    scaled = (q + (twice >= Unit ? (scaled < 0 ? -1 : 1) : 0)) * Unit;
  };
  if (decimals < 4) {
    int64_t unit = 1;
    for (int i = decimals; i < 4; ++i) unit *= 10;
    roundAt(unit);
  }
  char digits[48];
  int count = 0;
  auto takeDigits = [&]() {
    unsigned __int128 magnitude =
        scaled < 0 ? static_cast<unsigned __int128>(-scaled) : static_cast<unsigned __int128>(scaled);
    char reversed[48];
    count = 0;
    do {
      reversed[count++] = char('0' + int(magnitude % 10));
      magnitude /= 10;
    } while (magnitude != 0);
    while (count < 5) reversed[count++] = '0';
    for (int i = 0; i < count; ++i) digits[i] = reversed[count - 1 - i];
  };
  takeDigits();
  // At most 18 significant digits: an amount of 15 whole digits loses its fourth place.
  if (count - 4 + std::min(decimals, 4) > 18) {
    roundAt(10);
    takeDigits();
  }
  const bool negative = scaled < 0;
  const int pointAt = count - 4;
  return LayOut(negative, digits, count, pointAt, decimals, settings);
}

}  // namespace marketdata
