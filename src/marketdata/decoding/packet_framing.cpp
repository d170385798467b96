/*
 * Checks the framing of table data and brackets a decoding run. OpenRefreshPacket compares the
 * length and the table count with what is at hand, RefreshBlockTable finds the table of a block by
 * its Ref, and CloseRefreshPacket tests that the blocks used up the frame. What does not fit
 * raises an error instead of being skipped.
 */
#include "marketdata/decoding/packet_framing.h"

#include <cstring>

#include "marketdata/decoding/data_decoding.h"
#include "marketdata/description/iface.h"
#include "marketdata/library/zyn_error.h"
#include "rtl/exceptions.h"
#include "rtl/scope_guard.h"

namespace marketdata {
namespace {

const QString kPacketSource = QStringLiteral("TZynClient.HandleRefreshPacket");
const QString kReplySource = QStringLiteral("TZarelDecoding");

int32_t ReadInt32(const char* At) {
  int32_t v;
  // Copied with memcpy, because the int32 may stand at an unaligned address.
  std::memcpy(&v, At, sizeof v);
  return v;
}

[[noreturn]] void BufferParsingError() { rtl::RaiseAssertion("Core\\rkZyn", 1795, QString::fromUtf8(kBufferParsingError)); }

}  // namespace

TParsingBracket::TParsingBracket(TZarelIface* Iface, IParsingObserver* Observer)
    : fIface(Iface), fObserver(Observer), fErrors(std::uncaught_exceptions()) {
  if (fObserver) fObserver->NotifyParsingData(true);
}

TParsingBracket::TParsingBracket(TZarelIface* Iface, std::weak_ptr<IParsingObserver> Observer)
    : fIface(Iface), fObserver(nullptr), fWeakObserver(std::move(Observer)), fErrors(std::uncaught_exceptions()) {
  if (const std::shared_ptr<IParsingObserver> observer = fWeakObserver.lock()) observer->NotifyParsingData(true);
}

TParsingBracket::~TParsingBracket() noexcept(false) { Close(); }

void TParsingBracket::Close() {
  if (fClosed) return;
  // Set first, so a second call, such as the destructor's after an explicit Close, does nothing
  // even if the release raised.
  fClosed = true;
  rtl::ScopeGuard ended([this] {
    if (fObserver) fObserver->NotifyParsingData(false);
    else if (const std::shared_ptr<IParsingObserver> observer = fWeakObserver.lock())
      observer->NotifyParsingData(false);
  });
  if (fIface == nullptr) return;
  // More uncaught exceptions than at construction mean that this scope is left by an error.
  // Comparing with the count keeps this right for a bracket opened while another error is already
  // unwinding.
  if (std::uncaught_exceptions() <= fErrors) {
    fIface->UnlockTables();
    return;
  }
  try {
    fIface->UnlockTables();
  } catch (...) {
    // Dropped: the error unwinding this scope is the one to report.
  }
}

TBlockSpan TableReplyBlock(const char* Reply, int64_t Size) {
  if (Reply == nullptr || Size < 4) RaiseZynError(kReplySource, kPacketLength, QStringLiteral("reply too short"));
  const int32_t total = ReadInt32(Reply);
  if (total < 0 || total > Size - 4) RaiseZynError(kReplySource, kPacketLength, QStringLiteral("bad reply length"));
  return {Reply + 4, Reply + 4 + total};
}

TRefreshPacketFrame OpenRefreshPacket(const char* Data, int64_t Size, int OpenedTables, const QString& Market) {
  // The length is checked before any block is read, so that no block is
  // decoded beyond the bytes the buffer holds.
  if (Data == nullptr || Size < 8) BufferParsingError();
  uint32_t length;
  std::memcpy(&length, Data, sizeof length);
  // Added in 64 bits, as a length near 4294967295 would wrap to a small sum.
  if (uint64_t(length) + 4 > uint64_t(Size)) BufferParsingError();
  const int32_t count = ReadInt32(Data + 4);
  if (count < 0 || count > OpenedTables) RaiseZynError(kPacketSource, kInvalidTableCount, count, Market);
  // The length counts from the table count on: with 20, the blocks run from Data + 8 to Data + 24.
  return {Data + 8, Data + 4 + length, count};
}

TOpenedTable& RefreshBlockTable(const char* Cursor, const char* End, TTableList* Tables, const QString& Market) {
  // The Ref is read here but not skipped: the caller's cursor still points to it when the block is
  // decoded.
  if (End - Cursor < 4) BufferParsingError();
  const int32_t ref = ReadInt32(Cursor);
  TOpenedTable* table = Tables ? Tables->FindByID(ref) : nullptr;
  if (table == nullptr) RaiseZynError(kPacketSource, kUnknownRef, ref, Market);
  return *table;
}

void CloseRefreshPacket(const TRefreshPacketFrame& Frame, const char* Cursor) {
  if (Frame.Count > 0 && Cursor != Frame.End) BufferParsingError();
}

}  // namespace marketdata
