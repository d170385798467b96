/*
 * Decodes interface descriptions and data blocks with a Cursor that moves a position owned by its
 * caller. Nothing in the bytes names the parts, so the order of the reads is the format and must
 * not change. ReadPacket looks up each block's table by its reference and lets ReadBlock move the
 * shared position on. ReadIface and ReadPacket also require that the last byte is used up, so
 * leftover bytes end in std::runtime_error.
 */
#include "wire_reader.h"

#include <cstring>
#include <stdexcept>

namespace simtest {
namespace {

class Cursor {
public:
  Cursor(std::string_view B, size_t& P) : fB(B), fP(P) {}
  std::string_view Take(size_t N) {
    // Comparing with the bytes left, not fP + N with the size, keeps a huge N from wrapping round:
    // a length of -1 becomes the largest size_t and is refused here.
    if (N > fB.size() - fP) throw std::runtime_error("read past the end");
    const auto s = fB.substr(fP, N);
    fP += N;
    return s;
  }
  int32_t Int() {
    const auto s = Take(4);
    uint32_t v;
    // Copied because the four bytes may lie at any alignment. They are taken in the host's byte
    // order; on a little-endian machine 05 00 00 00 reads as 5.
    std::memcpy(&v, s.data(), 4);
    return int32_t(v);
  }
  // The inner Int moves the position past the length before Take reads that many bytes.
  std::string Str() { return std::string(Take(size_t(Int()))); }

private:
  std::string_view fB;
  size_t& fP;
};

void NameBlock(Cursor& C, int Version, std::string& Caption, std::string& Description) {
  if (Version >= 2) {
    Caption = C.Str();
    Description = C.Str();
  } else {
    const std::string s = C.Str();
    // Before version 2 both texts share one string, split at a null byte. Without one, substr(0,
    // npos) takes it all as the caption and the description stays empty.
    const size_t nul = s.find('\0');
    Caption = s.substr(0, nul);
    if (nul != std::string::npos) Description = s.substr(nul + 1);
  }
}

std::vector<RField> Fields(Cursor& C, int Version, bool Input) {
  std::vector<RField> out(size_t(C.Int()));
  for (auto& f : out) {
    f.Name = C.Str();
    NameBlock(C, Version, f.Caption, f.Description);
    f.Size = C.Int();
    f.Type = C.Int();
    if (Version >= 2) f.Decimals = C.Int();
    f.Flags = C.Int();
    // Version 1 sends no decimals for type 2 but hides them in flag bits 16 and 32: neither means
    // 2, 16 means 1, 32 means 3 and both mean 4. Flags keeps these bits.
    if (Version < 2 && f.Type == 2) {
      const int bits = f.Flags & 48;
      f.Decimals = bits == 16 ? 1 : bits == 32 ? 3 : bits == 48 ? 4 : 2;
    }
    f.Enum = C.Str();
    if (Input) f.Default = C.Str();
  }
  return out;
}

// The cast to uint8_t keeps bytes above 127 from comparing as negative and being cut like blanks.
std::string Trim(std::string_view S) {
  while (!S.empty() && uint8_t(S.back()) <= ' ') S.remove_suffix(1);
  return std::string(S);
}

}  // namespace

int RMessage::OutIndex(const std::string& FieldName) const {
  for (size_t i = 0; i < Out.size(); ++i)
    if (Out[i].Name == FieldName) return int(i);
  return -1;
}

const RMessage& RIface::Table(const std::string& TableName) const {
  for (const auto& t : Tables)
    if (t.Name == TableName) return t;
  throw std::runtime_error("no table " + TableName);
}

RIface ReadIface(std::string_view Bytes, int Version) {
  size_t pos = 0;
  Cursor c(Bytes, pos);
  RIface iface;
  iface.Name = c.Str();
  NameBlock(c, Version, iface.Caption, iface.Description);
  iface.Enums.resize(size_t(c.Int()));
  for (auto& e : iface.Enums) {
    e.Name = c.Str();
    NameBlock(c, Version, e.Caption, e.Description);
    e.Size = c.Int();
    e.Kind = c.Int();
    e.Consts.resize(size_t(c.Int()));
    for (auto& k : e.Consts) {
      // A braced list is evaluated from left to right, so the three reads follow the byte order;
      // arguments of an ordinary call would not guarantee that.
      if (Version >= 2) k = {c.Str(), c.Str(), c.Str()};
      else k = {c.Str()};
    }
  }
  // Tables come first, then transactions, which carry neither table flags nor output fields.
  for (const bool tables : {true, false}) {
    auto& list = tables ? iface.Tables : iface.Transactions;
    list.resize(size_t(c.Int()));
    for (auto& m : list) {
      m.Name = c.Str();
      NameBlock(c, Version, m.Caption, m.Description);
      if (Version >= 2) m.SystemIndex = c.Int();
      if (tables) m.TableFlags = c.Int();
      m.In = Fields(c, Version, true);
      if (tables) m.Out = Fields(c, Version, false);
    }
  }
  if (pos != Bytes.size()) throw std::runtime_error("description parsed incorrectly");
  return iface;
}

RBlock ReadBlock(std::string_view Bytes, size_t& Pos, const RMessage& Table) {
  Cursor c(Bytes, Pos);
  RBlock b;
  b.Ref = c.Int();
  const int32_t rows = c.Int();
  for (int32_t r = 0; r < rows; ++r) {
    RRow row;
    row.FieldCount = uint8_t(c.Take(1)[0]);
    const int32_t len = c.Int();
    std::vector<int> numbers;
    // A count of zero means a whole row, so every output field is expected in table order;
    // otherwise one byte per field gives its index.
    if (row.FieldCount == 0)
      for (int i = 0; i < int(Table.Out.size()); ++i) numbers.push_back(i);
    else
      for (const char n : c.Take(size_t(row.FieldCount))) numbers.push_back(uint8_t(n));
    // Bounds the row by its own length, so a wrong field size is caught in this row instead of
    // eating into the next.
    const std::string_view values = c.Take(size_t(len));
    size_t at = 0;
    for (const int n : numbers) {
      const RField& f = Table.Out.at(size_t(n));
      if (at + size_t(f.Size) > values.size()) throw std::runtime_error("row shorter than its fields");
      row.Values[f.Name] = Trim(values.substr(at, size_t(f.Size)));
      at += size_t(f.Size);
    }
    if (at != values.size()) throw std::runtime_error("row longer than its fields");
    b.Rows.push_back(std::move(row));
  }
  return b;
}

std::vector<RBlock> ReadPacket(std::string_view Payload, const std::map<int32_t, const RMessage*>& Tables) {
  size_t pos = 0;
  Cursor c(Payload, pos);
  const int32_t count = c.Int();
  if (count < 0 || size_t(count) > Tables.size()) throw std::runtime_error("invalid number of tables");
  std::vector<RBlock> out;
  for (int32_t i = 0; i < count; ++i) {
    // The reference is read through a copy of the position, because ReadBlock reads it again from
    // pos.
    size_t peek = pos;
    const int32_t ref = Cursor(Payload, peek).Int();
    const auto t = Tables.find(ref);
    if (t == Tables.end()) throw std::runtime_error("unknown ref");
    out.push_back(ReadBlock(Payload, pos, *t->second));
  }
  if (pos != Payload.size()) throw std::runtime_error("packet parsed incorrectly");
  return out;
}

}  // namespace simtest
