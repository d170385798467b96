// The text of floating-point values in every table export: rounded half away
// from zero to a number of significant digits and, in the fixed-point form, to
// a number of decimals; no digit grouping; a scientific form without "+" or
// leading exponent zeros outside the range a reader takes positionally.
// Currency and fixed-point values are formatted from their exact decimal
// digits, never through a binary double, so a price keeps every digit it has.
#pragma once

#include <cstdint>

namespace rtl { struct TFloatRec; }

namespace foundation {

// Room every function below needs at Out.
inline constexpr int kMaxExportFloatText = 80;

// The general form: Precision significant digits, positional unless the
// exponent is above Precision or below -3. Returns the bytes written.
int FormatExportGeneral(char* Out, const rtl::TFloatRec& Rec, int Precision, char DecimalSeparator);

// Decimals below 0: the general form; otherwise the fixed-point form with
// exactly Decimals digits after the separator (the general form when the
// integer part has more than Precision digits). Precision is bounded to 2..17.
int ExportDoubleText(char* Out, double Value, int Precision, int Decimals, char DecimalSeparator);
// An amount in units of 1/10000; Precision bounded to 2..19; Decimals 0 or more.
int ExportCurrencyText(char* Out, int64_t Scaled, int Precision, int Decimals, char DecimalSeparator);
// Value x 10^-Scale; Precision bounded to 2..17; Decimals below 0 take the
// value's own scale.
int ExportFixedText(char* Out, int64_t Value, int Scale, int Precision, int Decimals, char DecimalSeparator);

}  // namespace foundation
