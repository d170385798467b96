// Fixed-width texts of field values: the text an input field takes in a
// parameter string (see TZarelField::FormatValue). The readers of a data
// block's texts are decoding/field_readers.h.
#pragma once

#include <QString>
#include <cstdint>

#include "rtl/variant.h"
#include "table/table_fwd.h"

namespace marketdata {

class TZarelField;

inline constexpr const char* kFormatFloatNoSecurity =
    "Unable to format float value for %s field in %s request, cos SECBOARD, SECCODE pair is not specified";
inline constexpr const char* kTooLongValue = "Too long value for %s.%s(%d) parameter: %d";
// A parameter string is positional 8-bit text: a character the code page
// cannot hold, or a NUL, would shift or cut what follows.
inline constexpr const char* kValueNotAnsi =
    "Value for %s.%s parameter holds a character that cannot be sent: U+%s at %d";

// Outgoing texts.
// Decimal text of a value, no thousands separators: a currency or fixed-point
// value with Decimals places (rounded half away from zero) or in its shortest
// form when Decimals is below 0; an integer as it is; anything else through
// a double's shortest 15-digit decimal form as a fixed-point value.
QString NumberText(const rtl::Variant& Value, int Decimals);
// Implied-decimal text of Width characters: the decimal separator removed,
// the fraction cut or zero-filled to Decimals digits, zeros inserted after a
// leading "-". A text already longer than Width comes back whole.
QString PadNumberText(const QString& Text, int Width, int Decimals);
// The value's text with "." as separator, zero-padded to Size characters
// (after the "-" of a negative value).
QString FloatPointText(const rtl::Variant& Value, int Size);
// Leading zeros up to Width characters; a longer text comes back as it is.
QString ZeroPadLeft(const QString& Text, int Width);
// Count characters, the i-th "1" when bit i is set (lowest bit first).
QString BitsToText(int64_t Value, int Count);

// The counterpart of BitsToText for a value held as text.
// The first character is bit Count-1, each following the next lower bit.
int64_t TextToBitsMsbFirst(const QString& Text, int Count);

// The first parameter whose alias (its name when it has none) equals Name,
// case-sensitive; nullptr when Params is nullptr or holds none.
table::TVyxParam* FindParam(const table::TVyxParams* Params, const QString& Name);
// nullptr for a disabled field unless IncludeDisabled; else by the field's
// name, then by its non-empty alias.
table::TVyxParam* FindFieldParam(const table::TVyxParams* Params, const TZarelField* Field, bool IncludeDisabled);

}  // namespace marketdata
