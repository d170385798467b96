// The framing of the table data the trading system sends: a table reply is an
// int32 length and one block; a refresh packet is an int32 length (DataLen),
// an int32 table count and that many blocks, each opening with the Ref of the
// opened table it belongs to. This file is the one reader of those bytes: the
// client's refresh and table load, the decoding drivers, the tests, benches
// and fuzz targets all go through it. The blocks themselves are read by
// TDataDecoder::ParseData (data_decoding.h).
// TParsingBracket is the one bracket of a decoding run: the worker is told
// that parsing runs, and the held table notifications are released at its
// end, also when decoding raises.
// Everything here runs on the user-interface thread.
#pragma once

#include <QString>
#include <cstdint>
#include <exception>
#include <memory>

#include "marketdata/decoding/opened_tables.h"

namespace marketdata {

class TZarelIface;

// Refusals of a refresh packet (source "TZynClient.HandleRefreshPacket"; the
// length assertion's source is "Core\rkZyn").
inline constexpr const char* kInvalidTableCount = "Invalid number of tables (%d) returned by TS on market \"%s\"";
inline constexpr const char* kUnknownRef = "Unknown Ref = $%x on market \"%s\"";
inline constexpr const char* kBufferParsingError = "zyn buffer parsing error";

// Told when a decoding run starts and ends: the worker holds back its next
// data result meanwhile.
class IParsingObserver {
public:
  virtual void NotifyParsingData(bool ParsingInProgress) = 0;

protected:
  ~IParsingObserver() = default;
};

// NotifyParsingData(true) now; when the scope ends, also by an error, the
// interface's held notifications are released (UnlockTables) and then
// NotifyParsingData(false), which runs even when a listener raises on the
// release. Either may be null. As rtl::ScopeGuard: leaving by an error, that
// error is the one reported and a release's error is dropped.
// A bracket that stays open across several turns of the event loop (a batch
// applied in slices) is closed with Close, and borrows its observer weakly,
// since the observer's owner may go first.
class TParsingBracket {
public:
  explicit TParsingBracket(TZarelIface* Iface, IParsingObserver* Observer = nullptr);
  TParsingBracket(TZarelIface* Iface, std::weak_ptr<IParsingObserver> Observer);
  TParsingBracket(const TParsingBracket&) = delete;
  TParsingBracket& operator=(const TParsingBracket&) = delete;
  ~TParsingBracket() noexcept(false);

  // Releases now, as the end of the scope would (also when unwinding); the
  // end of the scope then does nothing.
  void Close();

private:
  TZarelIface* fIface;
  IParsingObserver* fObserver;
  std::weak_ptr<IParsingObserver> fWeakObserver;
  int fErrors;
  bool fClosed = false;
};

// The bytes of one data block between its first byte and the end of its frame.
struct TBlockSpan {
  const char* Begin;
  const char* End;
};

// A table reply of Size bytes at hand: the block after its length. Raises
// EZynError when the bytes are shorter than the length says.
TBlockSpan TableReplyBlock(const char* Reply, int64_t Size);

// A refresh packet's header, checked before any block is read: the length
// against the Size bytes at hand (the assertion "zyn buffer parsing error"),
// the table count against the OpenedTables (EZynError naming Market).
struct TRefreshPacketFrame {
  const char* Blocks;
  const char* End;
  int32_t Count;
};
TRefreshPacketFrame OpenRefreshPacket(const char* Data, int64_t Size, int OpenedTables, const QString& Market);
// The opened table of the block at Cursor, by its Ref. A Ref of no opened
// table (one closed while the packet was on its way included) raises
// EZynError "Unknown Ref": the rest of the packet cannot be cut without it.
TOpenedTable& RefreshBlockTable(const char* Cursor, const char* End, TTableList* Tables, const QString& Market);
// After the blocks: with any block, they must end exactly where the length says.
void CloseRefreshPacket(const TRefreshPacketFrame& Frame, const char* Cursor);

// Cuts one refresh packet into its blocks: for each, Decode(Table, Cursor,
// End) reads the block of the opened Table and leaves Cursor just past it.
// A template so that a block costs no indirect call.
template <class DecodeBlock>
void ReadRefreshPacket(const char* Data, int64_t Size, TTableList* Tables, const QString& Market,
                       DecodeBlock&& Decode) {
  const TRefreshPacketFrame frame = OpenRefreshPacket(Data, Size, Tables ? Tables->Count() : 0, Market);
  const char* cursor = frame.Blocks;
  for (int32_t i = 0; i < frame.Count; ++i) {
    TOpenedTable& table = RefreshBlockTable(cursor, frame.End, Tables, Market);
    Decode(table, cursor, frame.End);
  }
  CloseRefreshPacket(frame, cursor);
}

}  // namespace marketdata
