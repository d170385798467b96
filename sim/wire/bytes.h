// Little-endian appenders and a bounds-checked reader for the library's byte
// formats. Readers never step past the end: a short buffer raises WireError.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sim {

// Malformed outside bytes (a parameter string, a snapshot) or a value that
// does not fit its field.
class WireError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

inline void AppendInt32(std::string& Out, int32_t Value) {
  const uint32_t v = uint32_t(Value);
  const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
  Out.append(b, 4);
}

inline void AppendInt64(std::string& Out, int64_t Value) {
  AppendInt32(Out, int32_t(uint64_t(Value) & 0xFFFFFFFFu));
  AppendInt32(Out, int32_t(uint64_t(Value) >> 32));
}

// An int32 length, then the bytes.
inline void AppendString(std::string& Out, std::string_view Text) {
  AppendInt32(Out, int32_t(Text.size()));
  Out.append(Text);
}

inline void PutInt32At(std::string& Out, size_t Offset, int32_t Value) {
  const uint32_t v = uint32_t(Value);
  for (int i = 0; i < 4; ++i) Out[Offset + i] = char((v >> (8 * i)) & 0xFF);
}

class ByteReader {
public:
  explicit ByteReader(std::string_view Bytes) : fBytes(Bytes) {}

  size_t Position() const { return fPos; }
  size_t Remaining() const { return fBytes.size() - fPos; }
  bool AtEnd() const { return fPos == fBytes.size(); }

  std::string_view Take(size_t Count) {
    if (Count > Remaining()) throw WireError("unexpected end of data");
    const auto part = fBytes.substr(fPos, Count);
    fPos += Count;
    return part;
  }
  uint8_t Byte() { return uint8_t(Take(1)[0]); }
  int32_t Int32() {
    const auto b = Take(4);
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(b[i]);
    return int32_t(v);
  }
  int64_t Int64() {
    const uint64_t lo = uint32_t(Int32());
    const uint64_t hi = uint32_t(Int32());
    return int64_t(lo | (hi << 32));
  }
  uint32_t BigEndian32() {
    const auto b = Take(4);
    return (uint32_t(uint8_t(b[0])) << 24) | (uint32_t(uint8_t(b[1])) << 16) | (uint32_t(uint8_t(b[2])) << 8) |
           uint32_t(uint8_t(b[3]));
  }
  // An int32 length (at most MaxLength) and that many bytes.
  std::string String(size_t MaxLength = 1 << 20) {
    const int32_t n = Int32();
    if (n < 0 || size_t(n) > MaxLength) throw WireError("bad string length");
    return std::string(Take(size_t(n)));
  }

private:
  std::string_view fBytes;
  size_t fPos = 0;
};

}  // namespace sim
