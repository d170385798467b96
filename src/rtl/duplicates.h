// What sorted lists and ordered containers do with an equal item: ignore it,
// accept it, or refuse it with an error.
#pragma once

#include <cstdint>

namespace rtl {

enum TDuplicates : uint8_t { dupIgnore, dupAccept, dupError };

}  // namespace rtl
