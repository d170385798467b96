// Refresh packets a bench feeds as the trading system would send them: each
// packet one block of full rows of the session's first table and one of its
// second, the rows' keys counting up from packet to packet. The bench says
// what each cell holds.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <string>
#include <vector>

#include "wire/data_block.h"

namespace benchdata {

// A block of Rows full rows of Table whose keys start at FirstKey; CellFor
// gives the cell of a field in the i-th row.
template <class TTable, class TCellFor>
std::string RefreshBlock(const TTable& Table, int64_t FirstKey, int Rows, const TCellFor& CellFor) {
  std::vector<std::string> rows;
  for (int i = 0; i < Rows; ++i) {
    std::vector<sim::Cell> cells;
    for (const sim::FieldDef& f : Table.output) cells.push_back(CellFor(f, i));
    cells[0] = std::to_string(FirstKey + i);
    rows.push_back(sim::EncodeRow(Table.output, cells, {}, 2));
  }
  std::string out;
  sim::AppendBlock(out, Table.opened->ID(), rows);
  return out;
}

// Packets packets of a session whose tables[0] and tables[1] are streamed.
template <class TSession, class TCellFor>
std::vector<QByteArray> RefreshPackets(const TSession& Session, int Packets, int Rows, const TCellFor& CellFor) {
  std::vector<QByteArray> out;
  for (int p = 0; p < Packets; ++p) {
    const int64_t first = int64_t(p) * Rows + 1;
    const std::string packet = sim::EncodePacket(
        {RefreshBlock(Session.tables[0], first, Rows, CellFor), RefreshBlock(Session.tables[1], first, Rows, CellFor)});
    out.emplace_back(packet.data(), qsizetype(packet.size()));
  }
  return out;
}

}  // namespace benchdata
