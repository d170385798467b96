// The tests' own reader of the library's byte formats: the interface
// description and the data blocks of replies and refresh packets. Written from
// the formats, independently of the library's encoders, so that a fault in an
// encoder is not mirrored here.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace simtest {

struct RField {
  std::string Name, Caption, Description;
  int32_t Size = 0, Type = 0, Decimals = 0, Flags = 0;
  std::string Enum, Default;
};

struct RMessage {
  std::string Name, Caption, Description;
  int32_t SystemIndex = 0, TableFlags = 0;
  std::vector<RField> In, Out;
  int OutIndex(const std::string& Name) const;
};

struct REnum {
  std::string Name, Caption, Description;
  int32_t Size = 0, Kind = 0;
  std::vector<std::vector<std::string>> Consts;  // version 3: id, T1, T2; version 1: the one text
};

struct RIface {
  std::string Name, Caption, Description;
  std::vector<REnum> Enums;
  std::vector<RMessage> Tables, Transactions;
  const RMessage& Table(const std::string& Name) const;
};

// Throws std::runtime_error unless the bytes are exactly one description.
RIface ReadIface(std::string_view Bytes, int Version);

struct RRow {
  int FieldCount = 0;                          // as sent: 0 for a whole row
  std::map<std::string, std::string> Values;   // field name -> value text, trailing blanks cut
};

struct RBlock {
  int32_t Ref = 0;
  std::vector<RRow> Rows;
};

// One block at Pos, which moves past it.
RBlock ReadBlock(std::string_view Bytes, size_t& Pos, const RMessage& Table);
// A refresh packet's payload: the table count and the blocks, whose tables are found by Ref.
std::vector<RBlock> ReadPacket(std::string_view Payload, const std::map<int32_t, const RMessage*>& Tables);

}  // namespace simtest
