// The session snapshot a client keeps between connections and hands back at the
// next logon: which tables were open under which handles and how far each had
// been delivered, so that a restored session goes on with the changes since.
// Layout: "ZSNP", int32 session id, int32 format version (1), big-endian uint32
// count of handle slots at offset 12 (every handle is below it), one flag byte;
// then the user id (int32 length and bytes), an int32 entry count and per open
// table its int32 handle, name, parameter string and int64 delivered position.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct SnapshotTable {
  int32_t Handle = 0;
  std::string Name;
  std::string Params;
  int64_t Delivered = 0;
};

struct SessionSnapshot {
  int32_t SessionId = 0;
  std::string UserId;
  uint32_t HandleSlots = 0;
  std::vector<SnapshotTable> Tables;
};

inline constexpr size_t kSnapshotHeaderSize = 17;

std::string EncodeSnapshot(const SessionSnapshot& Snapshot);
// WireError for anything that is not a well-formed snapshot.
SessionSnapshot DecodeSnapshot(std::string_view Bytes);

}  // namespace sim
