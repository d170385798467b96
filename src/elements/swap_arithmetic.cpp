/*
 * Turns a deal's lots and prices into the signed amounts of both legs and renders them as text
 * short enough for a narrow label. ComputeSwapPositions calls SwapOrderValue once per leg on one
 * shared amount; the formatting and fitting functions work on finished figures and keep no state.
 */
#include "elements/swap_arithmetic.h"

#include <algorithm>
#include <cmath>

#include "rtl/format.h"
#include "rtl/format_settings.h"
#include "table/fixed/fixed_text.h"

namespace elements {

double SwapFaceValue(double FaceValue) {
  // NaN from a broken field counts as missing too.
  return FaceValue > 0 ? FaceValue : 1;
}

table::TFixed SwapOrderValue(table::TFixed Amount, double Price, double FaceValue) {
  const table::TFixed quotient = table::DoubleToFixed(Price / SwapFaceValue(FaceValue));
  return table::FixedMultiply(Amount, quotient, 2, table::rmHalfUp, true);
}

TSwapPositions ComputeSwapPositions(const TSwapInputs& In) {
  TSwapPositions out;
  if (!In.HasSecurity) return out;
  // The sign is put on the lot and so runs through all later figures. Buying 5 lots of 1000 at
  // base price 90 plus 0.5, with face value 1, gives an amount of -5000, a first value of 450000
  // and a second of -452500.
  const table::TFixed lot = In.Buy ? -In.LotSize : In.LotSize;
  out.OriginPrice = In.BasePrice;
  out.EffectPrice = In.BasePrice + In.Price;
  out.Amount = (table::TFixed(In.Quantity) * lot).Normalize(0);
  out.OrderValue1 = SwapOrderValue(out.Amount, -out.OriginPrice, In.FaceValue);
  out.OrderValue2 = SwapOrderValue(out.Amount, out.EffectPrice, In.FaceValue);
  return out;
}

QString FormatSwapAmount(table::TFixed Value, const rtl::TFormatSettings& Settings) {
  return table::FixedToStrF(Value, Settings, true, 2);
}

bool SameFloat(double A, double B) {
  const double tolerance = std::max(std::min(std::fabs(A), std::fabs(B)) * 1e-12, 1e-12);
  return std::fabs(A - B) <= tolerance;
}

TFittedText FitValueText(const QString& Value, int Width, const std::function<int(const QString&)>& TextWidth,
                         const rtl::TFormatSettings& Settings) {
  QString text = Value;
  const auto tooWide = [&](const QString& s) { return TextWidth(s) > Width; };
  const bool scientific = text.contains(u'E', Qt::CaseInsensitive);
  const qsizetype point = text.indexOf(Settings.DecimalSeparator);
  if (point >= 0 && !scientific) {
    while (tooWide(text) && text.size() > point + 1) text.chop(1);
    // Only the separator left: it goes too, the integer part is never cut here.
    if (text.size() == point + 1) text.chop(1);
  }
  if (tooWide(text)) text.remove(Settings.ThousandSeparator);
  if (tooWide(text) && !scientific) {
    QString digits = text;
    int k = 0;
    while (tooWide(text) && !digits.isEmpty()) {
      // Digits are cut, not rounded, and each one cut is counted in the exponent: 1234 with room
      // for three characters goes through 123E1 and 12E2 to 1E3.
      digits.chop(1);
      ++k;
      text = rtl::Format("%sE%d", digits, k);
    }
  }
  return {text, text == Value ? QString() : Value};
}

}  // namespace elements
