/*
 * Answers a request for a file by name with its bytes, asking the handler registry first and
 * falling back on the names built in here. The XML text passes through Gzip, which wraps the bytes
 * without compressing them and closes with the checksum from Crc32; the bulletin is generated as
 * plain text. Only the checksum table is kept between calls.
 */
#include "library/update_list.h"

#include "handlers/registry.h"

#include <array>
#include <cstdint>
#include <cstdio>

namespace sim {
namespace {

uint32_t Crc32(const std::string& Bytes) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (const char b : Bytes) c = table[(c ^ uint8_t(b)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void Le32(std::string& Out, uint32_t V) {
  for (int i = 0; i < 4; ++i) Out += char((V >> (8 * i)) & 0xFF);
}

// Numbered lines, so that a block read at the wrong offset shows.
std::string Bulletin() {
  std::string text;
  text.reserve(kBulletinSize + 64);
  for (int line = 1; text.size() < kBulletinSize; ++line) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%05d Trading hours and board notices of the simulated market.\r\n", line);
    text += buf;
  }
  text.resize(kBulletinSize);
  return text;
}

}  // namespace

std::string Gzip(const std::string& Bytes) {
  std::string out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
  size_t pos = 0;
  // A stored block's length field has 16 bits, hence at most 65535 bytes a block: 70000 bytes
  // become 65535 and 4465. Testing at the end gives empty input its one final block.
  do {
    const size_t n = std::min<size_t>(65535, Bytes.size() - pos);
    const bool last = pos + n == Bytes.size();
    out += char(last ? 1 : 0);
    out += char(n & 0xFF);
    out += char(n >> 8);
    out += char(~n & 0xFF);
    out += char((~n >> 8) & 0xFF);
    out.append(Bytes, pos, n);
    pos += n;
  } while (pos < Bytes.size());
  Le32(out, Crc32(Bytes));
  Le32(out, uint32_t(Bytes.size()));
  return out;
}

std::optional<std::string> ExternalFile(const std::string& DataSet, const std::string& FileName) {
  // A handler source may serve its own files, or the same names with other content.
  if (auto served = FindExternalData(DataSet, FileName)) return served;
  if (FileName == "UPG64")
    return Gzip("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
                "<Update><Header Version=\"0.1.0\" BaseVersion=\"0.1.0\" ZipSize=\"0\" ZipCRC=\"0\"/></Update>\r\n");
  if (FileName == "ZIP64") return std::string();
  if (FileName == "BULLETIN") return Bulletin();
  return std::nullopt;
}

}  // namespace sim
