#include "table/fast_memory_stream.h"

namespace table {

void TFastMemoryStream::Realloc(int64_t& capacity) {
  if (capacity > 0 && capacity != Size()) {
    // The step doubles with each doubling of the capacity from 256 KiB on:
    // few reallocations for big snapshots, little slack for small ones.
    int k = 15;
    for (int64_t c = Capacity() >> 18; c > 0 && k < 20; c >>= 1) ++k;
    capacity = RoundUp(capacity, int64_t(1) << k);
  }
  if (capacity == Capacity()) return;
  ++FReallocCount;
  ResizeBlock(capacity);
}

}  // namespace table
