#include "edition/buy_sell_facts.h"

#include <cstring>

#include "edition/kv_formatters.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/description/security_math.h"
#include "marketdata/library/facade_calls.h"
#include "table/column.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"

namespace edition {

using table::TVyxColumn;
using table::TVyxRecord;

namespace {

marketdata::TZarelIface* PrincipalMarket() {
  marketdata::IIvraFacade* facade = marketdata::IvraFacade();
  return facade ? facade->Market() : nullptr;
}

// Keys are a handful of bytes: a loop beats a library call.
bool SameBytes(const char* A, const char* B, size_t Count) {
  for (size_t i = 0; i < Count; ++i)
    if (A[i] != B[i]) return false;
  return true;
}

// The answer for the row asked last after a change of its table, so that the
// renderer and the formatter of one cell, which ask one after the other, read
// the row's key once. It holds while the row's table, the boards and the
// securities keep their stamps.
struct TLastRow {
  TVyxRecord* Row = nullptr;
  uint64_t TableStamp = 0, BoardsStamp = 0, SecuritiesStamp = 0;
  marketdata::TZarelIface* Market = nullptr;
  TVyxColumn* SecBoard = nullptr;
  TVyxColumn* SecCode = nullptr;
  bool AskBoard = false;
  TMarketFacts::TFacts Facts;
};
thread_local TLastRow gLastRow;

}  // namespace

bool TMarketFacts::ReadKeyPart(TVyxRecord* Row, TVyxColumn* Column, TKeyPart& Part) {
  if (!Column) return true;
  const table::TVyxDataType kind = Column->DataType();
  if (!InPlaceText(kind)) return false;
  const void* data;
  int size;
  if (!Row->GetDataP(Column, data, size)) {
    Part.Tag = 1;
    return true;
  }
  const size_t bytes = size_t(size) * (kind == table::dtWideString ? 2 : 1);
  if (bytes > 255) return false;
  Part = TKeyPart{2, uint8_t(bytes), static_cast<const char*>(data)};
  return true;
}

TMarketFacts::TMarketFacts(TVyxColumn* aSecBoard, TVyxColumn* aSecCode, bool aAskBoard)
    : cSecBoard(aSecBoard), cSecCode(aSecCode), fAskBoard(aAskBoard) {}

bool TMarketFacts::Check(marketdata::TZarelIface* Market) {
  marketdata::TZarelMessage* boardsMessage = Market ? Market->BoardTable() : nullptr;
  marketdata::TZarelMessage* secsMessage = Market ? Market->SecTable() : nullptr;
  table::TVyxTable* boards = boardsMessage ? boardsMessage->VyxTable() : nullptr;
  table::TVyxTable* secs = secsMessage ? secsMessage->VyxTable() : nullptr;
  const uint64_t boardsStamp = boards ? boards->ChangeStamp() : 0;
  const uint64_t secsStamp = secs ? secs->ChangeStamp() : 0;
  if (Market != fMarket || boards != fBoards || secs != fSecurities || boardsStamp != fBoardsStamp ||
      secsStamp != fSecuritiesStamp) {
    fKnown.clear();
    ++fGeneration;
    fMarket = Market;
    fBoards = boards;
    fSecurities = secs;
    fBoardsStamp = boardsStamp;
    fSecuritiesStamp = secsStamp;
    // The securities' columns are taken only when the served table names a security.
    const bool named = secs && cSecBoard && cSecCode;
    cSecInsType = named ? secs->Columns()->Find(QStringLiteral("INSTRTYPE")) : nullptr;
    cSecMarket = named ? secs->Columns()->Find(QStringLiteral("MARKETCODE")) : nullptr;
  }
  return Market != nullptr;
}

TMarketFacts::TFacts TMarketFacts::Gathered(TVyxRecord* Row) const {
  TFacts facts;
  marketdata::TSecurityArithmetic* math = fAskBoard ? fMarket->SecurityArithmetic() : nullptr;
  facts.RepoBoard = math && (math->GetBoardOrderMethods(Row, 0) & kRepoOrderMethods) != 0;
  table::TVyxView* primary = fSecurities && cSecBoard && cSecCode ? fSecurities->PrimaryView() : nullptr;
  if (!primary) return facts;
  const int index = primary->Find(table::TVyxRowValues{Row->GetDataC(cSecBoard), Row->GetDataC(cSecCode)});
  if (index < 0) return facts;
  TVyxRecord* sec = primary->Records()->GetItem(index);
  facts.DepositMarket = cSecMarket && IsDepositMarketCode(table::AsString(sec, cSecMarket));
  if (cSecInsType) {
    const QString type = table::AsString(sec, cSecInsType);
    if (type == QLatin1String("W") || type == QLatin1String("Z")) facts.InstrumentType = type.at(0).unicode();
  }
  return facts;
}

TMarketFacts::TFacts TMarketFacts::Known(const TKeyPart& Board, const TKeyPart& Code, TVyxRecord* Row) {
  char key[2 * (2 + 255)];
  char* out = key;
  for (const TKeyPart* part : {&Board, &Code}) {
    *out++ = char(part->Tag);
    *out++ = char(part->Length);
    if (part->Length) std::memcpy(out, part->Data, part->Length);
    out += part->Length;
  }
  const std::string_view name(key, size_t(out - key));
  if (const auto known = fKnown.find(name); known != fKnown.end()) return known->second;
  const TFacts facts = Gathered(Row);
  fKnown.emplace(std::string(name), facts);
  return facts;
}

TMarketFacts::TFacts TMarketFacts::Of(TVyxRecord* Row) {
  if (!Check(PrincipalMarket())) return TFacts();
  const uint32_t rowID = Row->RowID();
  // A row being edited changes its values without a stamp: it never takes a slot.
  if (rowID == table::kNoRowID || Row->State() != table::rsRegular || !Row->Table()) {
    TKeyPart board, code;
    if (!ReadKeyPart(Row, cSecBoard, board) || !ReadKeyPart(Row, cSecCode, code)) return Gathered(Row);
    return Known(board, code, Row);
  }
  if (!fSlots) {
    fSlots = std::make_unique<TSlot[]>(kSlots);
    fSlotKeys = std::make_unique<TSlotKey[]>(kSlots);
  }
  const size_t index = rowID % uint32_t(kSlots);
  TSlot& slot = fSlots[index];
  const uint64_t stamp = Row->Table()->ChangeStamp();
  const bool mine = slot.Generation == fGeneration && slot.Row == Row;
  // Nothing in the row's table changed since the slot was filled: the row still names the same security.
  if (mine && slot.TableStamp == stamp) return slot.Facts;
  // The row's table changed: the cell's other asker may just have read the row anew.
  TLastRow& last = gLastRow;
  if (last.Row == Row && last.TableStamp == stamp && last.Market == fMarket && last.BoardsStamp == fBoardsStamp &&
      last.SecuritiesStamp == fSecuritiesStamp && last.SecBoard == cSecBoard && last.SecCode == cSecCode &&
      last.AskBoard == fAskBoard)
    return last.Facts;
  const TFacts facts = Answer(Row, slot, fSlotKeys[index], stamp, mine);
  // Field by field: a whole new record would be built on the stack and copied.
  last.Row = Row;
  last.TableStamp = stamp;
  last.Market = fMarket;
  last.BoardsStamp = fBoardsStamp;
  last.SecuritiesStamp = fSecuritiesStamp;
  last.SecBoard = cSecBoard;
  last.SecCode = cSecCode;
  last.AskBoard = fAskBoard;
  last.Facts = facts;
  return facts;
}

TMarketFacts::TFacts TMarketFacts::Answer(TVyxRecord* Row, TSlot& Slot, TSlotKey& Key, uint64_t Stamp, bool Mine) {
  TKeyPart board, code;
  if (!ReadKeyPart(Row, cSecBoard, board) || !ReadKeyPart(Row, cSecCode, code)) return Gathered(Row);
  if (Mine && Key.Tags[0] == board.Tag && Key.Tags[1] == code.Tag && Key.Lengths[0] == board.Length &&
      Key.Lengths[1] == code.Length && SameBytes(Key.Bytes, board.Data, board.Length) &&
      SameBytes(Key.Bytes + board.Length, code.Data, code.Length)) {
    Slot.TableStamp = Stamp;
    return Slot.Facts;
  }
  const TFacts facts = Known(board, code, Row);
  if (board.Length + code.Length > kSlotKey) return facts;
  Slot.Row = Row;
  Slot.TableStamp = Stamp;
  Slot.Generation = fGeneration;
  Slot.Facts = facts;
  Key.Tags[0] = board.Tag;
  Key.Tags[1] = code.Tag;
  Key.Lengths[0] = board.Length;
  Key.Lengths[1] = code.Length;
  if (board.Length) std::memcpy(Key.Bytes, board.Data, board.Length);
  if (code.Length) std::memcpy(Key.Bytes + board.Length, code.Data, code.Length);
  return facts;
}

}  // namespace edition
