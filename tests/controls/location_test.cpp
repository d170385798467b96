// Locations: coordinates kept in their ranges, change reports and copying.
#include "controls/desktop/location.h"

#include "vyx_test.h"

#include <gtest/gtest.h>

using controls::TLocation;

namespace {

TEST(Location, CoordinatesAreClampedToASetRange) {
  struct Case { int min, max, value, expect; };
  const Case cases[] = {{1, 128, 500, 128}, {1, 128, -3, 1}, {1, 128, 64, 64}, {0, 0, 500, 500},
                        {5, 5, 500, 500} /* Min = Max: no range */, {9, 2, 500, 500} /* Min > Max */};
  for (const Case& c : cases) {
    TLocation l;
    l.SetRangeX(c.min, c.max);
    l.SetX(c.value);
    EXPECT_EQ(l.X(), c.expect) << c.min << ".." << c.max << " <- " << c.value;
  }
}

TEST(Location, ChangesAreReported) {
  TLocation l(10, 20);
  int changes = 0;
  l.SetOnChange([&](TLocation*) { ++changes; });
  l.SetX(10);
  EXPECT_EQ(changes, 0);
  l.SetRangeX(1, 128);
  l.SetX(500);
  l.SetX(600);  // clamped to the old value: still reported
  EXPECT_EQ(changes, 2);
  l.SetAsPoint(QPoint(5, 6));
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(l.AsPoint(), QPoint(5, 6));
  // A new range brings the coordinate inside.
  l.SetRangeY(10, 20);
  EXPECT_EQ(l.Y(), 10);
}

TEST(Location, CopyingTakesRangesOnlyWhenThePointDiffers) {
  TLocation source(4, 4);
  source.SetRangeX(1, 128);
  TLocation same(4, 4);
  int changes = 0;
  same.SetOnChange([&](TLocation*) { ++changes; });
  same.Assign(source);
  EXPECT_EQ(changes, 0);
  EXPECT_FALSE(same.RangeX().Applies());

  TLocation other(7, 7);
  other.SetOnChange([&](TLocation*) { ++changes; });
  other.Assign(source);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(other.AsPoint(), QPoint(4, 4));
  EXPECT_EQ(other.RangeX().Max, 128);
}

}  // namespace
