// Two drivers over the framing of packet_framing.h for callers without a
// client (tools, tests, fuzz targets): a table reply and a batch of refresh
// packets, each decoded block by block through TDataDecoder::ParseData
// (data_decoding.h). User-interface thread only; a damaged reply or packet
// raises EZynError, and the held change notifications are released whether
// decoding succeeds or not.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace marketdata {

class TOpenedTable;
class TTableList;
class TZarelIface;

// A table reply (TableReplyBlock). Table becomes its message's reference,
// takes Handle and is marked opened; the held notifications are released
// whether decoding succeeds or not. The result is the block's row count.
int32_t DecodeTableReply(TOpenedTable* Table, int32_t Handle, const char* Reply, int64_t Size, int64_t RequestID);

// A batch of refresh packets, each cut by ReadRefreshPacket over Tables as
// the client cuts it (an unknown Ref raises). The held notifications are
// released once after the batch, also after an error. The result is the sum
// of the blocks' row counts.
int64_t DecodeRefreshPackets(TZarelIface* Iface, TTableList* Tables, const std::vector<std::string_view>& Packets);

}  // namespace marketdata
