// What sorted lists and ordered containers do with an equal item: ignore it,
// accept it, or refuse it with an error.
#pragma once

#include <cstdint>

namespace rtl {

enum TDuplicates : uint8_t { dupIgnore, dupAccept, dupError };

}  // namespace rtl

// The table library's containers still name the policy without rtl::. The
// declarations only make the names visible; they go once every use is qualified.
using rtl::TDuplicates;
using rtl::dupIgnore;
using rtl::dupAccept;
using rtl::dupError;
