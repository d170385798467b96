// A session snapshot comes back from the client's cache on disk: any bytes must
// be refused cleanly or read into a snapshot that writes back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "wire/bytes.h"
#include "wire/snapshot_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  sim::SessionSnapshot s;
  try {
    s = sim::DecodeSnapshot(bytes);
  } catch (const sim::WireError&) {
    return 0;
  }
  for (const auto& t : s.Tables)
    if (t.Handle < 0 || uint32_t(t.Handle) >= s.HandleSlots) abort();
  // The flag byte is not kept, so compare with it cleared.
  std::string expect = bytes;
  expect[16] = '\0';
  if (sim::EncodeSnapshot(s) != expect) abort();
  return 0;
}
