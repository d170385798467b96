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
#include <memory>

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

  // One block decoded a few rows at a time, for a driver that lets the event
  // loop turn between its slices: what ParseData does, cut at row boundaries.
  // Opening does what ParseData does before the first row (the checks, the
  // freezing, the clearing) and raises as it does; the message's state
  // between rows (current security, last quote reference) stays in the
  // message meanwhile, so nothing else may decode into the same message
  // until the cursor is done or gone. The bytes must outlive the cursor.
  class TBlockCursor {
  public:
    TBlockCursor(TZarelMessage* Message, const char* Data, const char* End, int64_t RequestID);
    ~TBlockCursor();
    TBlockCursor(const TBlockCursor&) = delete;
    TBlockCursor& operator=(const TBlockCursor&) = delete;

    // Decodes up to MaxRows more rows; how many it decoded. A damaged row
    // raises as in ParseData, the rows before it stay applied.
    int32_t Decode(int32_t MaxRows);
    bool Done() const { return fNext >= fRowCount; }
    // Decoding goes on after a turn of the event loop: what the block
    // remembered of other tables is asked again, as they may have changed.
    void Resume();
    // Just past the block once Done.
    const char* Position() const { return fPosition; }
    int32_t RowCount() const { return fRowCount; }

  private:
    struct State;
    std::unique_ptr<State> fState;  // none for a block without rows to decode
    const char* fPosition;
    const char* fEnd;
    int32_t fRowCount = 0;
    int32_t fNext = 0;
  };
};

}  // namespace marketdata
