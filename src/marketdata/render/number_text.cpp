#include "marketdata/render/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "rtl/format_settings.h"
#include "table/record.h"

namespace marketdata {
namespace {

constexpr int kMaxDecimals = 18;
constexpr int kSignificant = 16;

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
  // The decimal value is the shortest text that reads back as the double
  // ("2.675" for 2.675, whose binary value lies a little below the half).
  char buffer[48];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(Value), std::chars_format::scientific);
  char digits[24];
  int count = 0;
  const char* p = buffer;
  for (; p < r.ptr && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits[count++] = *p;
  int exponent = 0;
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), r.ptr, exponent);
  if (exponent >= kSignificant) return Scientific(Value, 12, settings);
  // Halves away from zero at the last decimal shown, then at the 16th
  // significant digit: the digits from there on go.
  auto roundAt = [&](int Keep) {
    if (Keep >= count) return;
    if (Keep < 0) {
      count = 0;
      return;
    }
    const bool up = digits[Keep] >= '5';
    count = Keep;
    if (!up) return;
    int i = count - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {
      // 9.99 became 10.0: one digit more before the point.
      for (int j = count; j > 0; --j) digits[j] = digits[j - 1];
      digits[0] = '1';
      ++count;
      ++exponent;
    }
  };
  roundAt(exponent + 1 + decimals);
  roundAt(kSignificant);
  if (count == 0) exponent = 0;
  if (exponent >= kSignificant) return Scientific(Value, 12, settings);
  return LayOut(std::signbit(Value), digits, count, exponent + 1, decimals, settings);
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
