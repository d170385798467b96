// The number texts every window shows: a value with a fixed number of
// decimals, rounded half away from zero on its decimal value, with the
// thousands and decimal separators of the application's format settings.
// Grids call these for every visible cell: constant work, one small buffer.
#pragma once

#include <QString>

#include "rtl/variant.h"
#include "table/table_fwd.h"

namespace marketdata {

// Value rounded to Decimals places, halves away from zero on its decimal
// value (the shortest text that reads back as it), at most 16 significant
// digits, exactly Decimals places (0 to 18). A value with more
// than 16 digits before the point is shown unrounded in scientific notation
// with 12 significant digits and at least 2 exponent digits.
QString FormatDecimals(int Decimals, double Value);
// FormatDecimals with the row's own decimals.
QString FormatColumnDecimals(table::TVyxRecord* Row, double Value);
// A currency amount rounded to Decimals places (halves away from zero), at
// most 18 significant digits, exactly Decimals places, no currency symbol.
QString FormatCurrencyDecimals(rtl::Currency Value, int Decimals);

}  // namespace marketdata
