// Powers of ten as 64-bit integers, 10^0 to 10^18 (the largest that fits):
// the one table the fixed point, the number edit and the data-block decoder
// scale by. Reading it is a plain look-up, kept free of checks for the hot
// paths; FixedPowerOfTen is the checked form.
#pragma once

#include <cstdint>

namespace table {

inline constexpr int kMaxPowerOf10 = 18;

namespace detail {
inline constexpr int64_t kPowersOf10[kMaxPowerOf10 + 1] = {
    1LL,
    10LL,
    100LL,
    1000LL,
    10000LL,
    100000LL,
    1000000LL,
    10000000LL,
    100000000LL,
    1000000000LL,
    10000000000LL,
    100000000000LL,
    1000000000000LL,
    10000000000000LL,
    100000000000000LL,
    1000000000000000LL,
    10000000000000000LL,
    100000000000000000LL,
    1000000000000000000LL,
};
}  // namespace detail

// 10^N for N from 0 to kMaxPowerOf10; any other N is the caller's to refuse.
constexpr int64_t PowerOf10(int N) { return detail::kPowersOf10[N]; }

}  // namespace table
