/*
 * Packs field values into rows, rows into blocks, and blocks into a reply or packet, by plain byte
 * concatenation. Each level takes the finished bytes of the level below, so a length is known
 * before it is written and nothing is patched afterwards.
 */
#include "wire/data_block.h"

#include "wire/bytes.h"

namespace sim {

std::string EncodeRow(const std::vector<FieldDef>& Output, const std::vector<Cell>& Cells,
                      const std::vector<uint8_t>& Fields, int RowDecimals) {
  std::string values;
  if (Fields.empty()) {
    // Cells must reach as far as Output here, as the index is not checked; the listed-field branch
    // uses at(), which throws on a bad number.
    for (size_t i = 0; i < Output.size(); ++i) values += EncodeFieldValue(Output[i], Cells[i], RowDecimals);
  } else {
    for (const uint8_t f : Fields) values += EncodeFieldValue(Output.at(f), Cells.at(f), RowDecimals);
  }
  std::string row;
  // The 5 is the count byte plus the int32 length. Two listed fields with 7 value bytes take 5 + 2
  // + 7 = 14 bytes.
  row.reserve(5 + Fields.size() + values.size());
  row += char(uint8_t(Fields.size()));
  AppendInt32(row, int32_t(values.size()));
  for (const uint8_t f : Fields) row += char(f);
  row += values;
  return row;
}

void AppendBlock(std::string& Out, int32_t Ref, const std::vector<std::string>& Rows) {
  AppendInt32(Out, Ref);
  AppendInt32(Out, int32_t(Rows.size()));
  for (const auto& r : Rows) Out += r;
}

std::string EncodeRawRow(const std::vector<uint8_t>& Fields, const std::string& Values) {
  std::string row;
  row += char(uint8_t(Fields.size()));
  AppendInt32(row, int32_t(Values.size()));
  for (const uint8_t f : Fields) row += char(f);
  row += Values;
  return row;
}

std::string EncodeReply(const std::string& Block) {
  std::string out;
  AppendInt32(out, int32_t(Block.size()));
  out += Block;
  return out;
}

std::string EncodePacket(const std::vector<std::string>& Blocks) {
  std::string body;
  AppendInt32(body, int32_t(Blocks.size()));
  for (const auto& b : Blocks) body += b;
  std::string out;
  AppendInt32(out, int32_t(body.size()));
  out += body;
  return out;
}

}  // namespace sim
