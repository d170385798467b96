/*
 * Checks a collection of bit masks from two sides: which values pass when masks of different modes
 * are combined, and how often changes reach the OnUpdate callback.
 */
#include "foundation/tables/bit_masks.h"

#include "rtl/exceptions.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

namespace foundation {

TEST(Masks, AllOfTheMasksMustMatch) {
  TMasks masks;
  EXPECT_FALSE(masks.Match(0));
  EXPECT_FALSE(masks.Match(-1));  // an empty collection matches nothing

  masks.Add(6, mmAllBitsSet);
  EXPECT_TRUE(masks.Match(7));
  EXPECT_TRUE(masks.Match(6));
  EXPECT_FALSE(masks.Match(4));

  masks.Add(1, mmNoneBitSet);
  EXPECT_FALSE(masks.Match(7));
  EXPECT_TRUE(masks.Match(6));

  // 6 holds neither bit 63 nor bit 3, so it now fails; adding the sign bit satisfies this mask
  // while the first two still pass.
  masks.Add(int64_t{1} << 63 | 8, mmAnyBitSet);
  EXPECT_FALSE(masks.Match(6));
  EXPECT_TRUE(masks.Match(6 | (int64_t{1} << 63)));
}

TEST(Masks, UpdatesAreAnnouncedOncePerBracket) {
  TMasks masks;
  int updates = 0;
  masks.OnUpdate = [&](TMasks& sender) {
    EXPECT_EQ(&sender, &masks);
    ++updates;
  };
  TMask* mask = masks.Add(6, mmAllBitsSet);
  EXPECT_EQ(updates, 1);
  mask->SetFlags(6);  // same value: nothing
  EXPECT_EQ(updates, 1);
  mask->SetMode(mmAnyBitSet);
  EXPECT_EQ(updates, 2);
  // Two changes inside the bracket raise the count by one, from 2 to 3.
  masks.BeginUpdate();
  mask->SetFlags(1);
  masks.Add(2, mmNoneBitSet);
  masks.EndUpdate();
  EXPECT_EQ(updates, 3);
  EXPECT_EQ(masks.GetItem(1)->Flags(), 2);
  EXPECT_THROW(masks.GetItem(2), rtl::EListError);
}

}  // namespace foundation
