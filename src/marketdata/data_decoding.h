// Decoding of the trading system's data blocks (snapshots and refresh packets)
// into inserts and updates of a table description's in-memory table, and two
// drivers over the framing of packet_framing.h (a table reply, a batch of
// refresh packets) for callers without a client. This file owns the reading
// of a block's bytes; the writer is the simulator's encoder.
// Everything here runs on the user-interface thread. Every read stays inside
// the bytes it is given: a damaged block raises EZynError naming its table;
// rows applied before the fault stay, and the drivers still release the held
// change notifications.
#pragma once

#include <QString>
#include <cstdint>
#include <string_view>
#include <vector>

namespace marketdata {

class TOpenedTable;
class TTableList;
class TZarelIface;
class TZarelMessage;

// Messages of damaged blocks (source "TZarelMessage.ParseData").
inline constexpr const char* kBlockTruncated = "Data block of %s is damaged: %s";
inline constexpr const char* kFloatKey = "Float values in primary key (%s.%s) is not supported!";
inline constexpr const char* kQuoteParamTooLong = "Quote book parameter of %s is too long: %d";
// Messages of the drivers (source "TZarelDecoding").
inline constexpr const char* kPacketLength = "Refresh packet is damaged: %s";

// The decoding of one message; TZarelMessage::ParseData runs it. Its state
// between rows (current security, locator, last quote reference) lives in the
// message.
class TDataDecoder {
public:
  // Decodes the block at Data (its Ref first), reading nothing at or beyond
  // End. On return Data stands just past the block's last row.
  static int32_t ParseData(TZarelMessage* Message, const char*& Data, const char* End, int64_t RequestID);
};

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
