// Rounding, formatting and cell-reading helpers of the unified-limit model:
// products and quotients rounded to decimal places, amounts in hundredths,
// the half-up rounding of the limit the calculator answers with, amounts as
// text in the program's format settings, and numeric cells read with a default.
// Used by the calculator, the order handler, the operation builders and the
// edition dialogs. Pure functions, callable from any thread.
#pragma once

#include <QString>
#include <cstdint>

#include "table/fixed/decimal_round.h"

namespace table {
class TVyxColumn;
class TVyxRecord;
}  // namespace table

namespace risk {

// A × B; when Decimals >= 0, rounded to Decimals places with ties away from
// zero (drHalfUp, within the decimal rounding's error allowance).
double MultiplyRounded(int Decimals, double A, double B);

// X rounded to Decimals places in Mode; NaN, infinities and values whose
// scaled form leaves the 64-bit range come back unchanged.
double RoundDecimal(int Decimals, table::tDecimalRoundingCtrl Mode, double X);

// RoundDecimal of A / B. A zero B gives the floating quotient (an infinity or
// NaN) back unchanged.
double DivideRounded(int Decimals, table::tDecimalRoundingCtrl Mode, double A, double B);

// X × 100 rounded to a whole number in Mode. Raises rtl::EInvalidOp when that
// number is not finite or does not fit 64 bits.
int64_t ToHundredths(table::tDecimalRoundingCtrl Mode, double X);

// X nudged up by 1e-12 and rounded to Decimals places with halves toward plus
// infinity: (2, 1.005) is 1.01, (2, -1.005) is -1.0. The nudge absorbs the
// binary error of amounts written with a few decimals, so it lies toward plus
// infinity for negative amounts too. From 11 places on the nudge is a
// hundredth of the last place instead, so that a value already on the grid
// (0 included) stays where it is. Evaluated exactly, without intermediate
// floating rounding; the result is the double nearest the rounded decimal.
// Decimals outside 0..18, NaN, infinities and values whose scaled form leaves
// the 64-bit range come back unchanged.
double RoundHalfUp(int Decimals, double X);

// X in fixed notation with Decimals places and at most 15 significant digits,
// with thousands separators when Thousands is true, in the program's format
// settings.
QString FormatAmount(bool Thousands, int Decimals, double X);

// The cell of Row in Column as a double, or Default when the cell is null.
double ValueOrDefault(table::TVyxRecord* Row, table::TVyxColumn* Column, double Default);
double ValueOrZero(table::TVyxRecord* Row, table::TVyxColumn* Column);

}  // namespace risk
