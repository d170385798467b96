// The value-set flag of one row: whether the row's key is in the user's
// value set (the list of the row's board, or the set's whole list), kept in
// the table's hidden Boolean flag column as true or null. Rows of the
// securities table that are in the set also fill the set's whole list, which
// tables without a board column are checked against.
#pragma once

#include "table/table_fwd.h"

namespace marketdata {

class TValueSet;

struct TValueSetFlagContext {
  // None: every row is in.
  TValueSet* Set = nullptr;
  // The set's whole list instead of the list of the row's board.
  bool UseWholeList = false;
  table::TVyxColumn* BoardColumn = nullptr;
  table::TVyxColumn* KeyColumn = nullptr;
  // Whose value a securities row in the set adds to the whole list.
  table::TVyxColumn* WholeListColumn = nullptr;
  table::TVyxColumn* FlagColumn = nullptr;
  // The rows are securities: those in the set fill the whole list.
  bool FillsWholeList = false;
};

// A stored row is edited and posted only when its flag changes; a row not
// yet in its table just takes the value.
void UpdateRowValueSetFlag(const TValueSetFlagContext& Context, table::TVyxRecord* Row);

}  // namespace marketdata
