/*
 * Tests a set that keeps each enumerator as one bit of a 64-bit integer, with values on both sides
 * of bit 31.
 */
#include "rtl/enum_set.h"

#include <gtest/gtest.h>

namespace {
enum Wide : uint8_t { wLow = 0, wMiddle = 31, wHigh = 32, wTop = 63 };
}  // namespace

TEST(EnumSet, ValuesBeyondBit31StayApart) {
  rtl::EnumSet<Wide, uint64_t> set{wHigh};
  EXPECT_TRUE(set.Contains(wHigh));
  // If the bit were shifted in 32 bits, 32 could wrap round to 0 and wHigh would pass for wLow.
  EXPECT_FALSE(set.Contains(wLow));
  EXPECT_FALSE(set.Contains(wMiddle));
  set.Include(wTop);
  EXPECT_EQ(set.ToBits(), (uint64_t(1) << 32) | (uint64_t(1) << 63));
  set.Exclude(wHigh);
  EXPECT_EQ(set.ToBits(), uint64_t(1) << 63);
  EXPECT_TRUE(set.Intersects(rtl::EnumSet<Wide, uint64_t>{wTop, wLow}));
  set.Exclude(rtl::EnumSet<Wide, uint64_t>{wTop});
  EXPECT_TRUE(set.IsEmpty());
  EXPECT_EQ((rtl::EnumSet<Wide, uint64_t>::FromBits(1)), (rtl::EnumSet<Wide, uint64_t>{wLow}));
}
