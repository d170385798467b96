// The geometry of the data grid's two axes: the extents of one axis (columns
// or rows) as the layout step leaves them, and the row tops of a grid whose
// rows may differ in height. TCustomDrunGrid owns one axis of each kind and
// the row tops; the bounds and hit tests in grid_layout.cpp read them.
// User-interface thread only.
#pragma once

#include <functional>
#include <vector>

namespace controls {

// Geometry of one axis of the grid (columns or rows).
struct TDrunGridAxis {
  std::function<int(int Index)> ItemExtent;
  int LineExtent = 0;
  int BodyOffset = 0;
  int FixedBound = 0;
  int FixedCount = 0;
  int FullExtent = 0;
  int TotalCount = 0;
  int ClientSize = 0;
};

// The tops of the data rows with dgoVarHeight, below the header: built once
// per row-set change from the row axis, not per painted row, so that a frame
// and a hit test each cost a lookup.
class GridRowTops {
public:
  // The next Top or RowAt builds the list again.
  void Invalidate() { fValid = false; }
  // The top of Row among Count rows; past the last row every further row
  // adds only its line.
  int Top(int Row, int Count, const TDrunGridAxis& Rows) {
    if (!fValid) Build(Count, Rows);
    if (Row <= 0) return 0;
    if (Row >= static_cast<int>(fTops.size())) return fTops.back() + (Row - Count) * Rows.LineExtent;
    return fTops[Row];
  }
  // The row whose band (row and line) holds Y, -1 above the first; Count or
  // more below the last.
  int RowAt(int Y, int Count, const TDrunGridAxis& Rows);

private:
  void Build(int Count, const TDrunGridAxis& Rows);

  std::vector<int> fTops;
  bool fValid = false;
};

}  // namespace controls
