// The horizontal alignment of a text in our own controls: a column of the
// tree's header and of the data grid, and the caption of a desktop panel.
#pragma once

#include <cstdint>

namespace controls {

enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };

}  // namespace controls
