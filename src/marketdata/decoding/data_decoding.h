// Decoding of the trading system's data blocks (snapshots and refresh packets)
// into inserts and updates of a table description's in-memory table. This
// file owns the reading of a block's bytes; the writer is the simulator's
// encoder. The framing around the blocks is packet_framing.h's, and the
// drivers over it for callers without a client are in reply_decoding.h.
// Everything here runs on the user-interface thread. Every read stays inside
// the bytes it is given: a damaged block raises EZynError naming its table;
// rows applied before the fault stay.
#pragma once

#include <cstdint>

namespace marketdata {

class TZarelMessage;

// Messages of damaged blocks (source "TZarelMessage.ParseData").
inline constexpr const char* kBlockTruncated = "Data block of %s is damaged: %s";
inline constexpr const char* kFloatKey = "Float values in primary key (%s.%s) is not supported!";
inline constexpr const char* kQuoteParamTooLong = "Quote book parameter of %s is too long: %d";
// Messages of the drivers (source "TZarelDecoding").
inline constexpr const char* kPacketLength = "Refresh packet is damaged: %s";

// The decoding of one message's blocks. Its state between rows (current
// security, last quote reference) lives in the message, whose friend it is.
class TDataDecoder {
public:
  // Decodes one data block (its Ref first) into Message's table: inserts and
  // updates, notifications held until the interface's UnlockTables. Nothing
  // at or beyond End is read; a damaged block raises EZynError naming the
  // table. Data ends just past the block; the result is its row count.
  static int32_t ParseData(TZarelMessage* Message, const char*& Data, const char* End, int64_t RequestID);
};

}  // namespace marketdata
