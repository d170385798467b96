// Reading the rows that validation looks at (securities, rules, the lot-size
// history) by column name, where a missing column reads as null: the tables
// of different markets and configurations hold different columns.
// Used by this layer's validation files and the dialogs that read such rows.
#pragma once

#include <QString>

#include "table/column.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace transactions::detail {

inline table::TVyxColumn* ColumnOf(table::TVyxRecord* Row, const QString& Name) {
  return Row && !Name.isEmpty() ? Row->Table()->Columns()->Find(Name) : nullptr;
}

inline bool IsNullCell(table::TVyxRecord* Row, table::TVyxColumn* Column) {
  return !Row || !Column || Row->GetIsNullC(Column);
}

// A cell's text without its padding; empty for null or a missing column.
inline QString CellText(table::TVyxRecord* Row, table::TVyxColumn* Column) {
  return IsNullCell(Row, Column) ? QString() : table::AsString(Row, Column).trimmed();
}

inline QString CellText(table::TVyxRecord* Row, const QString& Name) { return CellText(Row, ColumnOf(Row, Name)); }

}  // namespace transactions::detail
