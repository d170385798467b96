// The option sets of columns, views, parameters and tables: rtl's enumeration
// set under the table library's name.
#pragma once

#include "rtl/enum_set.h"

namespace table {

template <class E, class TBits>
using TEnumSet = rtl::EnumSet<E, TBits>;

}  // namespace table
