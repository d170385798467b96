// The values of the columns that the interface configuration adds to the
// bank accounts' full-covered limits (BANKACC_FULLCOVERED_LIMITS): EFFLIMIT1
// and EFFLIMIT2, each its limit while the limit's flag is "Y", and MAXLIMIT,
// the greater of the limits whose flags are "Y". Each column is worked out
// from the row alone whenever it is read; reading one never writes another,
// so a row is the same before and after it is drawn or exported.
// User-interface thread only, like the store.
#pragma once

#include "rtl/variant.h"

namespace table {
class TVyxRecord;
class TVyxTable;
}  // namespace table

namespace admin {

// Makes the three columns computed on read. The table library changes a
// layout only while the table holds no rows, so this is done when the
// accessor is created at session set-up; a table that already holds rows,
// or that lacks a column, keeps that column as it is. False when nothing
// was installed.
bool SupplyFullCoveredLimitValues(table::TVyxTable* Limits);

// LIMITn while LIMITnSET is "Y", else null (n is 1 or 2).
rtl::Variant FullCoveredEffectiveLimit(table::TVyxRecord* Row, int N);
// The greater of the limits whose flags are "Y", as a double; null when neither is.
rtl::Variant FullCoveredMaxLimit(table::TVyxRecord* Row);

}  // namespace admin
