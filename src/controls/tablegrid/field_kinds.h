// Which field types the bound grid treats as numbers: aligned to the right,
// searched without digit groups, shortened to asterisks.
#pragma once

#include "table/data_types.h"

namespace controls::detail {

inline bool IsNumericField(table::TVyxDataType Type) {
  return (Type >= table::dtShort && Type <= table::dtUInt64) || Type == table::dtDouble ||
         Type == table::dtCurrency || Type == table::dtFixed;
}

}  // namespace controls::detail
