// The client-side figures of a swap deal's two legs: the currency amount
// (quantity times lot), the rouble values at the base price and at the base
// price plus the entered price, their texts, and fitting a value into a
// narrow text. Pure functions, so that the swap frame and its tests share one
// arithmetic; no widget is touched here.
#pragma once

#include <QString>
#include <functional>

#include "table/fixed/fixed.h"

namespace rtl {
struct TFormatSettings;
}

namespace elements {

// What the swap frame reads from its dialog. Absent or invalid companions
// leave their fields at zero.
struct TSwapInputs {
  bool HasSecurity = false;
  table::TFixed LotSize{0, 0};
  double FaceValue = 0;  // FACEVALUE of the security; 0 or below counts as 1
  double BasePrice = 0;  // P1: the custom base price, else the security's
  double Price = 0;      // the entered price, 0 when not valid
  int64_t Quantity = 0;  // quantity plus hidden quantity
  bool Buy = false;      // direction "B"
};

struct TSwapPositions {
  double OriginPrice = 0;        // P1
  double EffectPrice = 0;        // P2 = P1 + price
  table::TFixed Amount{0, 0};    // A = Q x L, trailing zeros dropped
  table::TFixed OrderValue1{0, 0};  // A x (-P1 / F)
  table::TFixed OrderValue2{0, 0};  // A x (P2 / F)
};

// The face value a swap divides by: 1 for zero, negative and missing values.
double SwapFaceValue(double FaceValue);
// A x (P / F): the quotient in floating point, fixed through its decimal form
// of at most 15 significant digits, the product rounded half up to 2 places.
table::TFixed SwapOrderValue(table::TFixed Amount, double Price, double FaceValue);
TSwapPositions ComputeSwapPositions(const TSwapInputs& In);
// Thousand separators and exactly 2 decimals, more places rounded half away
// from zero first.
QString FormatSwapAmount(table::TFixed Value, const rtl::TFormatSettings& Settings);

// Whether two floating values are equal within the platform's default
// tolerance: max(min(|a|, |b|) x 1e-12, 1e-12).
bool SameFloat(double A, double B);

struct TFittedText {
  QString Text;
  QString Hint;  // the full value when Text differs from it, else empty
};
// Fits Value into Width as TextWidth measures it: fraction digits dropped
// first (the separator with the last one), then the thousand separators,
// then trailing digits counted into an "E" exponent.
TFittedText FitValueText(const QString& Value, int Width, const std::function<int(const QString&)>& TextWidth,
                         const rtl::TFormatSettings& Settings);

}  // namespace elements
