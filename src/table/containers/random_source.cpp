#include "table/containers/random_source.h"

#include <atomic>
#include <chrono>
#include <cstdint>

namespace table {

namespace {

uint64_t ClockSeed() {
  return static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

// A counter stepped atomically and scrambled (SplitMix64): lock-free, and two
// threads drawing at once still get distinct, well-mixed values.
std::atomic<uint64_t> g_state{ClockSeed()};

uint64_t Next() {
  uint64_t z = g_state.fetch_add(0x9E3779B97F4A7C15ull, std::memory_order_relaxed) + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

int Random(int Range) {
  if (Range <= 0) return 0;
  // The high 32 bits scaled to the range: uniform enough for levels and weights,
  // and free of the modulo's bias towards small values.
  return static_cast<int>(((Next() >> 32) * static_cast<uint64_t>(Range)) >> 32);
}

void Randomize() { g_state.store(ClockSeed(), std::memory_order_relaxed); }

}  // namespace table
