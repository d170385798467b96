// The decoding drivers over the packet framing: a table reply and a batch of
// refresh packets, each under one parsing bracket.
#include "marketdata/decoding/reply_decoding.h"

#include "marketdata/decoding/data_decoding.h"
#include "marketdata/decoding/opened_tables.h"
#include "marketdata/decoding/packet_framing.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"

namespace marketdata {

int32_t DecodeTableReply(TOpenedTable* Table, int32_t Handle, const char* Reply, int64_t Size, int64_t RequestID) {
  TZarelMessage* message = Table->Message();
  // Opened before the length is checked, so a reply refused there releases the notifications too.
  TParsingBracket parsing(message->Market());
  const TBlockSpan block = TableReplyBlock(Reply, Size);
  // Reached only when the framing was accepted; if ParseData raises, the handle and the opened
  // status stay set.
  message->SetReference(Table);
  Table->SetHandle(Handle);
  Table->SetStatus(tosOpened);
  const char* cursor = block.Begin;
  return TDataDecoder::ParseData(message, cursor, block.End, RequestID);
}

int64_t DecodeRefreshPackets(TZarelIface* Iface, TTableList* Tables, const std::vector<std::string_view>& Packets) {
  // One bracket for the whole batch: an error in one packet ends it, and nothing here undoes the
  // packets before it.
  TParsingBracket parsing(Iface);
  const QString market = Iface ? Iface->Name() : QString();
  int64_t rows = 0;
  for (const std::string_view packet : Packets)
    ReadRefreshPacket(packet.data(), int64_t(packet.size()), Tables, market,
                      [&rows](TOpenedTable& Table, const char*& Cursor, const char* End) {
                        // Set for each block, because several tables can share one message and
                        // ParseData is given only the message.
                        Table.Message()->SetReference(&Table);
                        rows += TDataDecoder::ParseData(Table.Message(), Cursor, End, 0);
                      });
  return rows;
}

}  // namespace marketdata
