// The row filter of a table window that shows only the rows inside the
// user's value sets: the store keeps the Boolean column "SYS_INVALUESET" of a
// bound table true for those rows, and the window adds this filter to its view.
#pragma once

#include "table/view_filter.h"

namespace marketdata {

class TValueSetsFilter : public table::TParamsFilter {
public:
  // Keeps exactly the rows of aTable whose "SYS_INVALUESET" holds true.
  explicit TValueSetsFilter(table::TVyxTable* aTable);
};

}  // namespace marketdata
