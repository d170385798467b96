// The text form of fixed-point numbers: parsing and formatting with the
// decimal and thousand separators of a format-settings record, by default the
// process-wide settings. Neither direction allocates until the result string.
#pragma once

#include "table/fixed/fixed.h"

#include <QString>
#include <QStringView>

namespace rtl {
struct TFormatSettings;
}

namespace table {

// A formatted number longer than this comes back as empty text.
inline constexpr int kFixedTextLimit = 391;

inline constexpr const char* kFixedInvalidText = "'%s' is not a valid fixed value";

// An optional sign, then digits, at most one decimal separator and thousand
// separators anywhere before it; nothing else, not even blanks. Every digit
// after the separator raises the scale (1.50 is {150, 2}). Text without a
// digit reads as {0, 0}; the empty text and digits beyond the signed 64-bit
// range fail.
bool TryStrToFixed(QStringView Text, TFixed& Value);
bool TryStrToFixed(QStringView Text, TFixed& Value, const rtl::TFormatSettings& Settings);
// rtl::EConvertError "'%s' is not a valid fixed value" with the whole text.
TFixed StrToFixed(const QString& Text);
TFixed StrToFixed(const QString& Text, const rtl::TFormatSettings& Settings);
TFixed StrToFixedDef(QStringView Text, TFixed Fallback);
TFixed StrToFixedDef(QStringView Text, TFixed Fallback, const rtl::TFormatSettings& Settings);

// As many decimals as the scale, no grouping.
QString FixedToStr(TFixed Value);
QString FixedToStrFS(TFixed Value, const rtl::TFormatSettings& Settings);
QString FixedToStrThousands(TFixed Value, const rtl::TFormatSettings& Settings, bool Thousands);
// decimals >= 0 writes that many, rounded half away from zero; -1 writes as
// many as the scale. Grouping needs a thousand separator other than #0.
QString FixedToStrF(TFixed Value, const rtl::TFormatSettings& Settings, bool Thousands, int Decimals);

}  // namespace table
