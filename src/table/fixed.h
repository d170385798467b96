// The fixed-point decimal of every price, amount and rate: a 64-bit mantissa
// and a decimal scale, Value x 10^-Scale. Arithmetic is exact integer
// arithmetic, never allocates and raises instead of wrapping.
#pragma once

#include <cstdint>
#include <cstddef>

namespace table {

// The ordinal is the stored value.
enum TFixedRoundingMode : uint8_t {
  rmNone,      // discarding a non-zero digit is an error
  rmCeiling,   // toward plus infinity
  rmDown,      // toward zero
  rmFloor,     // toward minus infinity
  rmUp,        // away from zero
  rmHalfDown,  // nearest, a half toward zero
  rmHalfEven,  // nearest, a half to the even neighbour
  rmHalfUp,    // nearest, a half away from zero
};

// Representations are not unique and never normalised behind the caller's
// back: {15, 1} and {150, 2} are both 1.5 and compare equal. The scale may be
// negative ({1, -2} is 100).
struct TFixed {
  int64_t Value;
  int16_t Scale;
};

// Rows keep the packed form: the eight bytes of Value followed by the two of
// Scale, which are the first ten bytes of the struct in memory.
inline constexpr size_t kFixedStoredSize = 10;
static_assert(offsetof(TFixed, Scale) == 8);

using PFixed = TFixed*;

}  // namespace table
