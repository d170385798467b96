// Numbers to text by a pattern: "0" a digit always written, "#" a digit written
// when significant, "." and "," the decimal point and thousands grouping (the
// characters written come from the settings), "E+"/"E-" an exponent, up to
// three ";" sections (positive, negative, zero) and quoted literal text.
// Used by the expression functions FormatFloat/FormatCurr and by column formats.
#pragma once

#include <QString>

namespace rtl {
struct Currency;
struct TFormatSettings;

// An empty pattern gives the general form with 15 significant digits, as do
// not-a-number and the infinities.
QString FormatFloat(const QString& Pattern, long double Value);
QString FormatFloat(const QString& Pattern, long double Value, const TFormatSettings& Settings);
// The same patterns over the exact four-decimal amount.
QString FormatCurr(const QString& Pattern, Currency Value);
QString FormatCurr(const QString& Pattern, Currency Value, const TFormatSettings& Settings);

}  // namespace rtl
