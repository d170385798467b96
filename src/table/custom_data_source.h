// What a custom-data handler (IVyxCustomData) may offer besides its values:
// the data type its values are filtered as, and the table a filter chooses
// its values from. The filter editors ask a column's handler for it with
// dynamic_cast; a handler without it filters by the column's own type.
#pragma once

#include "rtl/ref.h"
#include "table/data_types.h"

namespace table {

class TVyxColumn;
class TVyxTable;

class IVyxCustomDataSource : public virtual rtl::IInterface {
public:
  // The type a criterion on the column compares its values as.
  virtual TVyxDataType GetDataType(TVyxColumn* Column) = 0;
  // True with the table that lists the column's values, its key column and
  // the column that names each value; false when values are typed freely.
  virtual bool GetValueSource(TVyxColumn* Column, TVyxTable*& Table, TVyxColumn*& KeyColumn,
                              TVyxColumn*& DisplayColumn) = 0;
};

}  // namespace table
