// The memory stream of the table snapshot and of other large buffers: the
// ordinary memory stream with a reallocation step that grows with its size,
// from 32 KiB up to 1 MiB, and a count of its reallocations.
#pragma once

#include "rtl/streams.h"

#include <cstdint>

namespace table {

class TFastMemoryStream : public rtl::TMemoryStream {
public:
  // How many times the block was allocated, grown, shrunk or freed.
  uint32_t ReallocCount() const { return FReallocCount; }

protected:
  void Realloc(int64_t& Capacity) override;

private:
  uint32_t FReallocCount = 0;
};

}  // namespace table
