// Fixed-width texts of field values. Outgoing: the text an input field takes
// in a parameter string (see TZarelField::FormatValue). Incoming: the readers
// of the 8-bit texts of a data block's rows, which never fail: what they
// cannot read gives 0, false or no date.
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

// Incoming texts, each a start and a length of 8-bit characters.
// Optional sign, then decimal digits only; anything else, or a value beyond
// 64 bits, gives 0.
int64_t ParseIntText(const char* Text, int Len);
// True when the first character is "Y", "T" or "1".
bool ParseBoolText(const char* Text, int Len);
// True when every character is "+", "-" or "0" (the empty text too).
bool IsZeroDigits(const char* Text, int Len);
// Years 1 to 9999, Gregorian leap years; 1 January of year 1 is day 1.
bool TryEncodeDayNumber(int Year, int Month, int Day, int& DayNumber);
// An 8-character YYYYMMDD text other than "00000000" that holds only digits
// and a valid date; false (no date) otherwise.
bool ParseDateText(const char* Text, int Len, int& Day);
bool TryEncodeMilliseconds(int Hour, int Minute, int Second, int& Ms);
// Milliseconds since midnight of a 6-character HHMMSS text of digits; 0 for
// anything else.
int ParseTimeText(const char* Text, int Len);
// Bit i set when character i is "1"; at most 64 characters are read.
int64_t TextToBitsLsbFirst(const char* Text, int Count);
// The first character is bit Count-1, each following the next lower bit.
int64_t TextToBitsMsbFirst(const QString& Text, int Count);

// The first parameter whose alias (its name when it has none) equals Name,
// case-sensitive; nullptr when Params is nullptr or holds none.
table::TVyxParam* FindParam(const table::TVyxParams* Params, const QString& Name);
// nullptr for a disabled field unless IncludeDisabled; else by the field's
// name, then by its non-empty alias.
table::TVyxParam* FindFieldParam(const table::TVyxParams* Params, const TZarelField* Field, bool IncludeDisabled);

}  // namespace marketdata
