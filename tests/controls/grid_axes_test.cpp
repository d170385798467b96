// The row tops of a grid whose rows differ in height: each row starts where the
// one above ends plus its line, a point on a line belongs to the row above, and
// the tops follow new extents only once invalidated.
#include "controls/grid/grid_axes.h"

#include <gtest/gtest.h>

#include <vector>

namespace controls {
namespace {

TEST(GridRowTops, TopsAndHitsFollowEachRowsOwnHeight) {
  std::vector<int> heights{10, 30, 5};
  TDrunGridAxis rows;
  rows.LineExtent = 1;
  rows.ItemExtent = [&](int Index) { return heights[size_t(Index)]; };
  GridRowTops tops;

  struct Case {
    int row;
    int top;
  };
  // Past the last row every further row adds only its line.
  const Case topCases[] = {{-1, 0}, {0, 0}, {1, 11}, {2, 42}, {3, 48}, {5, 50}};
  for (const Case& c : topCases) EXPECT_EQ(tops.Top(c.row, 3, rows), c.top) << "row " << c.row;

  struct Hit {
    int y;
    int row;
  };
  const Hit hits[] = {{-1, -1}, {0, 0}, {10, 0}, {11, 1}, {41, 1}, {42, 2}, {47, 2}, {48, 3}, {1000, 3}};
  for (const Hit& h : hits) EXPECT_EQ(tops.RowAt(h.y, 3, rows), h.row) << "y " << h.y;

  heights[0] = 20;
  EXPECT_EQ(tops.Top(1, 3, rows), 11) << "kept until invalidated";
  tops.Invalidate();
  EXPECT_EQ(tops.Top(1, 3, rows), 21);
  EXPECT_EQ(tops.RowAt(15, 3, rows), 0);
}

}  // namespace
}  // namespace controls
