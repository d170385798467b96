// Field values as fixed-width wire text, both ways. The market keeps every
// value as a canonical text (a Cell): a Char value as its bytes, numbers as
// plain decimal text ("-12.50", "7"), dates as YYYYMMDD, times as HHMMSS; an
// absent value is empty. Encoding fits a cell to its field: numbers are padded
// with zeros on the left behind any sign, Fixed fields carry their own implied
// decimals, Float fields the security's, FloatPoint fields a written point.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "wire/interface_model.h"

namespace sim {

using Cell = std::optional<std::string>;

struct Decimal {
  int64_t Mantissa = 0;
  int Scale = 0;
};

// "[-|+]digits[.digits]" (at least one digit, at most 18 decimals); nothing else.
std::optional<Decimal> ParseDecimal(std::string_view Text);
// The value at another scale, rounded half away from zero. WireError on overflow.
int64_t Rescale(const Decimal& Value, int Scale);
// Canonical text of a mantissa at a scale: "-12.50", "7".
std::string DecimalText(int64_t Mantissa, int Scale);

// The value's wire text, exactly Field.Size bytes; blanks for an absent value.
// RowDecimals are the decimals of the row's security (Float fields). WireError
// when the value does not fit or does not suit the field's type.
std::string EncodeFieldValue(const FieldDef& Field, const Cell& Value, int RowDecimals);

// Trailing characters below '!' cut, as a reader of wire text does.
std::string_view TrimWire(std::string_view Text);

// A parameter's wire text read back into a canonical cell: Char trimmed,
// Integer, Fixed (field decimals) and Float (RowDecimals) with implied decimals,
// FloatPoint with its written point, Date and Time as given. Blank gives an
// absent value; a number that does not read gives WireError.
Cell DecodeFieldValue(const FieldDef& Field, std::string_view Text, int RowDecimals);

}  // namespace sim
