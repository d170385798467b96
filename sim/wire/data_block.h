// Data blocks of table replies and refresh packets: a block is int32 Ref,
// int32 RowCount, then the rows; a row is a uint8 field count, an int32 value
// length, the field numbers (indexes into the table's output fields) and the
// fixed-width values. A field count of 0 carries every field in description
// order and no numbers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "wire/interface_model.h"
#include "wire/value_text.h"

namespace sim {

// One encoded row. Fields empty: every output field (Cells holds one per
// output field). Otherwise the listed field numbers, which must be ascending.
std::string EncodeRow(const std::vector<FieldDef>& Output, const std::vector<Cell>& Cells,
                      const std::vector<uint8_t>& Fields, int RowDecimals);

// Appends a block of already encoded rows.
void AppendBlock(std::string& Out, int32_t Ref, const std::vector<std::string>& Rows);

// A row of already fitted value bytes (the field numbers as given, none for a
// row of every field). Tests use it to write padded, sharp or damaged values.
std::string EncodeRawRow(const std::vector<uint8_t>& Fields, const std::string& Values);

// A table reply: the int32 length of the block, then the block.
std::string EncodeReply(const std::string& Block);

// A refresh packet: the int32 length of what follows it, the int32 number of
// blocks, then the blocks one after the other.
std::string EncodePacket(const std::vector<std::string>& Blocks);

// Size of a block's header, before its rows.
inline constexpr size_t kBlockHeaderSize = 8;

}  // namespace sim
