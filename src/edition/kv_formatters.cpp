#include "edition/kv_formatters.h"

#include <array>
#include <cstring>

#include "foundation/text/message_catalogue.h"
#include "foundation/text/translator.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/description/security_math.h"
#include "marketdata/library/facade_calls.h"
#include "rtl/format.h"
#include "table/error.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"

namespace edition {

using table::TVyxColumn;
using table::TVyxRecord;

namespace {

TVyxColumn* ColumnOf(TVyxColumn* Column, const char* Name) {
  table::TVyxTable* table = Column ? Column->Table() : nullptr;
  return table ? table->Columns()->Find(QString::fromLatin1(Name)) : nullptr;
}

marketdata::TZarelIface* PrincipalMarket() {
  marketdata::IIvraFacade* facade = marketdata::IvraFacade();
  return facade ? facade->Market() : nullptr;
}

const char* const kKindKeys[] = {"Norm", "Repo", "Depz", "DpRp", "Swap", "Cred"};

// The keys of the two sides, made once: the formatter runs per painted cell.
const QString& SideKey(TBuySellKind Kind, char16_t Side, bool Hint) {
  static const auto keys = [] {
    std::array<QString, 6 * 2 * 2> k;
    for (int kind = 0; kind < 6; ++kind)
      for (int side = 0; side < 2; ++side)
        for (int hint = 0; hint < 2; ++hint)
          k[size_t((kind * 2 + side) * 2 + hint)] = QStringLiteral("BuySell%1%2%3")
                                                        .arg(QLatin1String(kKindKeys[kind]))
                                                        .arg(side ? QLatin1Char('S') : QLatin1Char('B'))
                                                        .arg(hint ? QLatin1String("Hint") : QLatin1String("Text"));
    return k;
  }();
  return keys[size_t((int(Kind) * 2 + (Side == u'S' ? 1 : 0)) * 2 + (Hint ? 1 : 0))];
}

// The catalogue translates a text at every look-up; the 24 side texts are
// read once per language instead, as a grid asks for them at every cell.
const QString& SideText(TBuySellKind Kind, char16_t Side, bool Hint) {
  static QString language;
  static bool read = false;
  static std::array<QString, 6 * 2 * 2> texts;
  const QString& current = foundation::Translator().Language();
  if (!read || (!current.isSharedWith(language) && current != language)) {
    for (int kind = 0; kind < 6; ++kind)
      for (char16_t side : {u'B', u'S'})
        for (bool hint : {false, true})
          texts[size_t((kind * 2 + (side == u'S')) * 2 + hint)] =
              foundation::ConstText(SideKey(TBuySellKind(kind), side, hint));
    language = current;
    read = true;
  }
  return texts[size_t((int(Kind) * 2 + (Side == u'S' ? 1 : 0)) * 2 + (Hint ? 1 : 0))];
}

}  // namespace

bool IsDepositMarketCode(const QString& Code) { return Code == QLatin1String("DEPZ") || Code == QLatin1String("GCDP"); }

bool IsDepositMarketRow(TVyxRecord* Row) {
  return Row && IsDepositMarketCode(table::AsString(Row, QStringLiteral("MARKETID")));
}

bool IsDepositMarketCodeRow(TVyxRecord* Row) {
  return Row && IsDepositMarketCode(table::AsString(Row, QStringLiteral("MARKETCODE")));
}

// ---- TMarketFacts ----

namespace {

// The text kinds whose bytes a row holds in place, one or two to a character.
bool InPlaceText(table::TVyxDataType Kind) {
  return Kind == table::dtChar || Kind == table::dtAnsiString || Kind == table::dtWideString;
}

// Keys are a handful of bytes: a loop beats a library call.
bool SameBytes(const char* A, const char* B, size_t Count) {
  for (size_t i = 0; i < Count; ++i)
    if (A[i] != B[i]) return false;
  return true;
}

TBuySellKind KindOfInstrument(const QString& Type) {
  if (Type == QLatin1String("W")) return bskSwap;
  if (Type == QLatin1String("Z")) return bskCred;
  return bskNorm;
}

// The same of a row's own INSTRTYPE, read in place: it runs per painted cell.
TBuySellKind KindOfInstrument(TVyxRecord* Row, TVyxColumn* Column) {
  if (!InPlaceText(Column->DataType())) return KindOfInstrument(table::AsString(Row, Column));
  const void* data;
  int size;
  if (!Row->GetDataP(Column, data, size) || size != 1) return bskNorm;
  switch (table::AsChar(Row, Column)) {
    case u'W': return bskSwap;
    case u'Z': return bskCred;
    default: return bskNorm;
  }
}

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

TMarketFacts::TMarketFacts(TVyxColumn* aBuySell, bool aAskBoard)
    : cSecBoard(ColumnOf(aBuySell, "SECBOARD")), cSecCode(ColumnOf(aBuySell, "SECCODE")), fAskBoard(aAskBoard) {}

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
  facts.OrderMethods = math ? math->GetBoardOrderMethods(Row, 0) : 0;
  table::TVyxView* primary = fSecurities && cSecBoard && cSecCode ? fSecurities->PrimaryView() : nullptr;
  if (!primary) return facts;
  const int index = primary->Find(table::TVyxRowValues{Row->GetDataC(cSecBoard), Row->GetDataC(cSecCode)});
  if (index < 0) return facts;
  TVyxRecord* sec = primary->Records()->GetItem(index);
  facts.DepositMarket = cSecMarket && IsDepositMarketCode(table::AsString(sec, cSecMarket));
  if (cSecInsType) facts.SecurityKind = KindOfInstrument(table::AsString(sec, cSecInsType));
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

namespace {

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

TMarketFacts::TFacts TMarketFacts::Of(TVyxRecord* Row) {
  if (!Check(PrincipalMarket())) return TFacts();
  TKeyPart board, code;
  const uint32_t rowID = Row->RowID();
  // A row being edited changes its values without a stamp: it never takes a slot.
  if (rowID == table::kNoRowID || Row->State() != table::rsRegular || !Row->Table()) {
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

// ---- TRepoTest ----

TRepoTest::TRepoTest(TVyxColumn* aBuySell, bool aRepoKnown, bool aIsRepo)
    : cBuySell(aBuySell),
      cTradeType(ColumnOf(aBuySell, "TRADETYPE")),
      cUsTradeType(ColumnOf(aBuySell, "TYPE")),
      fIsRepo(aIsRepo),
      fRepoKnown(aRepoKnown),
      fFacts(aBuySell, !aRepoKnown) {}

bool TRepoTest::BoardIsRepo(TVyxRecord* Row) { return (fFacts.Of(Row).OrderMethods & kRepoOrderMethods) != 0; }

bool TRepoTest::TypeIsRepo(TVyxRecord* Row) const {
  if (cTradeType) {
    const char16_t type = table::AsChar(Row, cTradeType);
    return type == u'G' || type == u'I';
  }
  if (cUsTradeType) {
    const char16_t type = table::AsChar(Row, cUsTradeType);
    return !(type == u'H' || type == u'J' || type == u'h' || type == u'j');
  }
  return true;
}

bool TRepoTest::IsRepo(TVyxRecord* Row) {
  if (fRepoKnown) return fIsRepo;
  return BoardIsRepo(Row) && TypeIsRepo(Row);
}

// ---- TBuySellFormatter ----

TBuySellFormatter::TBuySellFormatter(TVyxColumn* aBuySell)
    : fRepo(aBuySell, false, false), cInsType(ColumnOf(aBuySell, "INSTRTYPE")) {}

TBuySellFormatter::TBuySellFormatter(TVyxColumn* aBuySell, bool aIsRepo)
    : fRepo(aBuySell, true, aIsRepo), cInsType(ColumnOf(aBuySell, "INSTRTYPE")) {}

TBuySellKind TBuySellFormatter::Kind(TVyxRecord* Row) {
  // The board and the security are answered by one look-up, made only when needed.
  TMarketFacts::TFacts facts;
  bool asked = false;
  auto market = [&]() -> const TMarketFacts::TFacts& {
    if (!asked) facts = fRepo.fFacts.Of(Row);
    asked = true;
    return facts;
  };
  bool repoRow;
  TBuySellKind kind = bskNorm;
  if (fRepo.fRepoKnown) {
    repoRow = fRepo.fIsRepo;
    kind = repoRow ? bskRepo : bskNorm;
  } else {
    repoRow = (market().OrderMethods & kRepoOrderMethods) != 0;
    if (repoRow) kind = fRepo.TypeIsRepo(Row) ? bskRepo : bskNorm;
  }
  if (repoRow) {
    if (market().DepositMarket) kind = kind == bskRepo ? bskDpRp : bskDepz;
    return kind;
  }
  if (cInsType) return KindOfInstrument(Row, cInsType);
  return market().SecurityKind;
}

QString TBuySellFormatter::Text(TVyxRecord* Row, bool Hint) {
  const TBuySellKind kind = Kind(Row);
  if (InPlaceText(fRepo.cBuySell->DataType())) {
    const char16_t letter = table::AsChar(Row, fRepo.cBuySell);
    if (letter == u'B' || letter == u'S') return SideText(kind, letter, Hint);
  }
  const QString side = table::AsString(Row, fRepo.cBuySell);
  const char16_t letter = side.isEmpty() ? u'\0' : side.at(0).unicode();
  if (letter == u'B' || letter == u'S') return SideText(kind, letter, Hint);
  // Another letter: a key the catalogue does not hold, answered as the catalogue answers it.
  return foundation::ConstText(QStringLiteral("BuySell") + QLatin1String(kKindKeys[kind]) + side.left(1) +
                               (Hint ? QLatin1String("Hint") : QLatin1String("Text")));
}

QString TBuySellFormatter::Format(TVyxColumn*, TVyxRecord* Row, const rtl::Variant&) { return Text(Row, false); }

QString TBuySellFormatter::GetHint(TVyxColumn*, TVyxRecord* Row) { return Text(Row, true); }

// ---- TKVBuySellRenderer ----

TKVBuySellRenderer::TKVBuySellRenderer(TVyxColumn* aBuySell) : fRepo(aBuySell, false, false) {}
TKVBuySellRenderer::TKVBuySellRenderer(TVyxColumn* aBuySell, bool aIsRepo) : fRepo(aBuySell, true, aIsRepo) {}

char16_t TKVBuySellRenderer::GetBuySell(TVyxColumn* CodeColumn, TVyxRecord* Row) {
  const char16_t letter = marketdata::TBuySellRenderer::GetBuySell(CodeColumn, Row);
  if ((letter != u'B' && letter != u'S') || !fRepo.IsRepo(Row)) return letter;
  return letter == u'B' ? u'S' : u'B';
}

// ---- TAuctStatsStatusFormatter ----

bool TAuctStatsStatusFormatter::Finished(TVyxColumn* Column, TVyxRecord* Row) {
  if (!cPeriod) {
    cPeriod = ColumnOf(Column, "PERIOD");
    if (!cPeriod) table::RaiseVyxErrorFmt(QStringLiteral("NameNotFound"), QStringLiteral("PERIOD"));
  }
  TVyxColumn* status = Column->SourceField() ? Column->SourceField() : Column;
  return table::AsChar(Row, cPeriod) == u'K' && table::AsString(Row, status) == QLatin1String("H");
}

QString TAuctStatsStatusFormatter::Format(TVyxColumn* Column, TVyxRecord* Row, const rtl::Variant& Value) {
  if (Finished(Column, Row)) return foundation::ConstText(QStringLiteral("AuctStatsStatusH"));
  return marketdata::TBaseFormatter::Format(Column, Row, Value);
}

QString TAuctStatsStatusFormatter::GetHint(TVyxColumn* Column, TVyxRecord* Row) {
  return Finished(Column, Row) ? foundation::ConstText(QStringLiteral("AuctStatsStatusH")) : QString();
}

// ---- TExtTradeStatusRenderer ----

int TExtTradeStatusRenderer::GetImageIndex(TVyxColumn* CodeColumn, TVyxRecord* Row) {
  switch (table::AsChar(Row, CodeColumn)) {
    case u'A': return 2;
    case u'M': return 3;
    case u'D': return 4;
    default: return -1;
  }
}

// ---- TAccountHinter ----

TAccountHinter::TAccountHinter(TVyxColumn* aAccount, TVyxColumn* aFirmID)
    : cAccount(aAccount), cFirmID(aFirmID), fAcccounts(aAccount ? aAccount->MasterTable() : nullptr) {}

QString TAccountHinter::GetHint(TVyxColumn* Column, TVyxRecord* Row) {
  if (!cAccount || !cFirmID || !fAcccounts || !fAcccounts->PrimaryView()) return QString();
  table::TVyxView* primary = fAcccounts->PrimaryView();
  const int index = primary->Find(table::TVyxRowValues{Row->GetDataC(cAccount), Row->GetDataC(cFirmID)});
  if (index < 0) return QString();
  TVyxRecord* account = primary->Records()->GetItem(index);
  QString prefix;
  if (Column != cAccount)
    prefix = rtl::Format(foundation::ConstText(QStringLiteral("RendererAccountHint")),
                         table::AsString(account, QStringLiteral("TRDACCID"))) +
             QLatin1Char('\n');
  return rtl::Format("%s%s", prefix, table::AsString(account, QStringLiteral("DESCRIPTION")));
}

void RegisterEditionRenderers() {
  marketdata::RegisterRenderer(QStringLiteral("ExtTradeStatus"), rtl::Ref<rtl::IInterface>(new TExtTradeStatusRenderer()));
  marketdata::RegisterColumnObjectClass(QStringLiteral("kvFormat.TBuySellFormatter"), [](TVyxColumn* Column) {
    return rtl::Ref<rtl::IInterface>(new TBuySellFormatter(Column));
  });
  marketdata::RegisterColumnObjectClass(QStringLiteral("kvVyxFormat.TKVBuySellRenderer"), [](TVyxColumn* Column) {
    return rtl::Ref<rtl::IInterface>(new TKVBuySellRenderer(Column));
  });
}

}  // namespace edition
