// Order keys: a 64-bit number per row that follows a view's order on its first
// column, kept beside each row by the skip storage so that a search can tell
// most rows apart without reading them. A smaller key means the row comes
// earlier; equal keys, or a key of 0 on either side, tell nothing and the rows
// themselves are compared. Nulls take the largest key (they come after values
// in either direction). Where the first column is short enough to be told
// exactly (a number of up to 32 bits, a text of up to 6 characters), the bits
// left over carry the leading part of the second column: a key of a board and
// a code then tells rows of one board apart too.
#pragma once

#include "table/data_types.h"

#include <cstdint>

namespace table {

class TVyxColumn;
class TVyxRecord;
class TVyxView;

// What a view's keys are made of.
struct TOrderKeyPlan {
  TVyxColumn* Column = nullptr;
  TVyxDataType Type = dtUnknown;
  bool Descends = false;
  bool Caseless = false;
  // The second column, when the first is told exactly in its FirstBits high
  // bits (FirstLength: the first column's text length, 0 for a number).
  TVyxColumn* Then = nullptr;
  TVyxDataType ThenType = dtUnknown;
  bool ThenDescends = false;
  bool ThenCaseless = false;
  int FirstLength = 0;
  int FirstBits = 0;
  // How many order columns the key reads: a search comparing fewer cannot use it.
  int ColumnCount() const { return Then ? 2 : 1; }
  bool operator==(const TOrderKeyPlan&) const = default;
};

// False when the view's order cannot be told by keys: no column order, a
// compare handler, or a first column that is computed, referenced, another
// table's or of a type without an order-keeping number.
bool OrderKeyPlanOf(TVyxView* View, TOrderKeyPlan& Plan);

// The key of a row. Stored: the key kept in a list, read only from a plain
// committed image (0 for anything else; never raises). Otherwise the row is
// read as the comparison reads it, which may compute or page in.
uint64_t OrderKeyOf(const TOrderKeyPlan& Plan, TVyxRecord* Row, bool Stored);

// -1 when a row with key RowKey comes before the key Key, 1 when after, 0 when
// the keys cannot tell.
inline int CompareOrderKeys(uint64_t RowKey, uint64_t Key) {
  if (RowKey == 0 || Key == 0 || RowKey == Key) return 0;
  return RowKey < Key ? -1 : 1;
}

}  // namespace table
