// The row tops of a grid whose rows may differ in height.
#include "controls/grid/grid_axes.h"

#include <algorithm>

namespace controls {

void GridRowTops::Build(int Count, const TDrunGridAxis& Rows) {
  fTops.resize(size_t(Count) + 1);
  int top = 0;
  for (int i = 0; i < Count; ++i) {
    fTops[i] = top;
    top += Rows.ItemExtent(i) + Rows.LineExtent;
  }
  fTops[Count] = top;
  fValid = true;
}

int GridRowTops::RowAt(int Y, int Count, const TDrunGridAxis& Rows) {
  if (!fValid) Build(Count, Rows);
  const auto it = std::upper_bound(fTops.begin(), fTops.end(), Y);
  return static_cast<int>(it - fTops.begin()) - 1;
}

}  // namespace controls
