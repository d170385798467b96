/*
 * Converts a session snapshot to bytes and back. Encoding writes the fields in a fixed order, and
 * decoding reads them in that same order, so a change to one needs the matching change in the
 * other. The bytes come back from outside the process, so the decoder checks each count and handle
 * before using it and throws WireError on the first mismatch.
 */
#include "wire/snapshot_format.h"

#include "wire/bytes.h"

namespace sim {
namespace {

constexpr char kMagic[4] = {'Z', 'S', 'N', 'P'};
constexpr int32_t kFormatVersion = 1;
constexpr uint32_t kMaxHandleSlots = 1u << 20;

}  // namespace

std::string EncodeSnapshot(const SessionSnapshot& Snapshot) {
  std::string out(kMagic, 4);
  AppendInt32(out, Snapshot.SessionId);
  AppendInt32(out, kFormatVersion);
  // The slot count is written by shifts, high byte first, to match BigEndian32 in the decoder: 300
  // becomes 00 00 01 2C.
  const uint32_t n = Snapshot.HandleSlots;
  out += char(n >> 24);
  out += char((n >> 16) & 0xFF);
  out += char((n >> 8) & 0xFF);
  out += char(n & 0xFF);
  out += '\0';
  AppendString(out, Snapshot.UserId);
  AppendInt32(out, int32_t(Snapshot.Tables.size()));
  for (const auto& t : Snapshot.Tables) {
    AppendInt32(out, t.Handle);
    AppendString(out, t.Name);
    AppendString(out, t.Params);
    AppendInt64(out, t.Delivered);
  }
  return out;
}

SessionSnapshot DecodeSnapshot(std::string_view Bytes) {
  ByteReader r(Bytes);
  if (r.Take(4) != std::string_view(kMagic, 4)) throw WireError("not a session snapshot");
  SessionSnapshot s;
  s.SessionId = r.Int32();
  if (r.Int32() != kFormatVersion) throw WireError("unknown snapshot version");
  s.HandleSlots = r.BigEndian32();
  if (s.HandleSlots > kMaxHandleSlots) throw WireError("too many handles");
  // The flag byte is skipped whatever its value; the encoder writes zero.
  r.Byte();
  s.UserId = r.String(64);
  const int32_t count = r.Int32();
  // Handles lie below the slot count, so distinct ones cannot outnumber the slots. As the slots
  // were limited just before, this also bounds the loop.
  if (count < 0 || uint32_t(count) > s.HandleSlots) throw WireError("bad table count");
  for (int32_t i = 0; i < count; ++i) {
    SnapshotTable t;
    t.Handle = r.Int32();
    if (t.Handle < 0 || uint32_t(t.Handle) >= s.HandleSlots) throw WireError("handle out of range");
    t.Name = r.String(64);
    t.Params = r.String(4096);
    t.Delivered = r.Int64();
    if (t.Delivered < 0) throw WireError("bad delivered position");
    s.Tables.push_back(std::move(t));
  }
  // The bytes must end with the last table, so a longer input is refused as well.
  if (!r.AtEnd()) throw WireError("trailing bytes after snapshot");
  return s;
}

}  // namespace sim
