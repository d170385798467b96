/*
 * Reads tables and transactions out of a description buffer, ties each one to the growth control
 * of its market, and finds a message by its kind. The list appends a new message before the
 * message reads its own record, because the reading looks for the market through the owner:
 * message, list, interface description. The kind comes from the name alone, and it is set once the
 * flags are in and before the fields are read. Row allocation and the purge of orders are passed
 * on to the growth control, so they need a message that has a market.
 */
#include "marketdata/description/message.h"

#include "marketdata/description/iface.h"
#include "marketdata/description/interface_buffer.h"
#include "marketdata/description/lookups.h"
#include "rtl/ascii.h"
#include "table/record.h"

namespace marketdata {
namespace {

// Smallest message record: name, caption (version 1) and the input count.
constexpr int kMinMessageRecord = 3 * 4;

struct TTableTypeName {
  TZarelTableType Type;
  const char* Name;
};

// The first name of each kind, in the order of the kinds.
constexpr TTableTypeName kFirstNames[] = {
    {mttOrderbook, "Orderbook"},
    {mttPositions, "Positions"},
    {mttPosnDetls, "Position_Details"},
    {mttBCMessages, "BCMessages"},
    {mttOrders, "Orders"},
    {mttTrades, "Trades"},
    {mttAllTrades, "All_Trades"},
    {mttSecs, "SECURITIES"},
    {mttSysTime, "HBSYSTIME"},
    {mttIndexes, "INDEXES"},
    {mttSecUniq, "SECUNIQ"},
    {mttBoards, "BOARDS"},
    {mttUsers, "USERS"},
    {mttHoldings, "FIRM_HOLDING_TOTAL"},
    {mttExchanges, "EXCHANGES"},
    {mttValidation, "SYS_VALIDATION"},
    {mttTransactions, "SYS_TRANSACTIONS"},
    {mttTransLog, "SYS_TRANSLOG"},
    {mttMarkets, "MARKETS"},
    {mttNegdeals, "NEGDEALS"},
    {mttUsTrades, "USTRADES"},
    {mttReports, "REPORTS"},
    {mttFirms, "FIRMS"},
    {mttLotSizeHist, "SYS_LOTSIZEHIST"},
    {mttStats, "STATS"},
};

// The further names, tested in this order when no first name matched.
constexpr TTableTypeName kOtherNames[] = {
    {mttOrderbook, "QUOTEBOOK"}, {mttOrderbook, "EXT_ORDERBOOK"}, {mttAllTrades, "ALLTRADES"},
    {mttSysTime, "SYSTIME"},     {mttSysTime, "RESYSTIME"},       {mttSecs, "SECS"},
    {mttOrders, "EXT_ORDERS"},
};

}  // namespace

// Two passes, so a first name wins over a further name wherever both could match. For example
// "secs" matches nothing in kFirstNames and is then found in kOtherNames as mttSecs.
TZarelTableType TableTypeOfName(const QString& Name) {
  for (const auto& t : kFirstNames)
    if (rtl::SameAsciiText(Name, QString::fromLatin1(t.Name))) return t.Type;
  for (const auto& t : kOtherNames)
    if (rtl::SameAsciiText(Name, QString::fromLatin1(t.Name))) return t.Type;
  return mttNone;
}

// The field lists and the lookups get this message as their owner. Only a transaction gets the
// vector of affected tables; for a table the pointer stays null, and the methods for affected
// tables test it to tell the two apart.
TZarelMessage::TZarelMessage(bool AIsTable)
    : fInput(std::make_unique<TZarelFields>(this, true)),
      fOutput(std::make_unique<TZarelFields>(this, false)),
      fLookups(std::make_unique<TZarelLookups>(this)) {
  if (AIsTable)
    fFlags.Include(mmfTable);
  else
    fAffectedTables = std::make_unique<std::vector<TZarelMessage*>>();
}

TZarelMessage::~TZarelMessage() = default;

TZarelMessages* TZarelMessage::Messages() const { return static_cast<TZarelMessages*>(fOwner); }

// A message outside a list has no market. Callers must expect nullptr here.
TZarelIface* TZarelMessage::Market() const {
  const TZarelMessages* list = Messages();
  return list ? static_cast<TZarelIface*>(list->Owner()) : nullptr;
}

// The reads follow the layout of the record, so their order must not change: a value skipped or
// read twice would shift everything after it.
void TZarelMessage::LoadFromBuf(TZynBuf& Buf, int Version) {
  fName = ReadBufString(Buf);
  ReadCaptionDescription(this, Buf, Version);
  // Only the low byte of Version counts: 0x0102 has the system index in its record, 0x0301 does
  // not, and fSystemIndex then keeps its 0.
  if ((Version & 0xFF) >= 2) fSystemIndex = ReadBufInteger(Buf);
  const bool table = IsTable();
  if (table) {
    const int32_t flags = ReadBufInteger(Buf);
    // The bits are independent: a value of 5 includes mmfUpdateable and mmfOrderBook. A clear bit
    // leaves its flag as it was.
    if (flags & kBufTableUpdateable) fFlags.Include(mmfUpdateable);
    if (flags & kBufTableClearOnUpdate) fFlags.Include(mmfClearOnUpdate);
    if (flags & kBufTableOrderBook) fFlags.Include(mmfOrderBook);
  }
  DetectTableType();
  fInput->LoadFromBuf(Buf, Version);
  if (table) fOutput->LoadFromBuf(Buf, Version);
}

void TZarelMessage::Rename(const QString& NewName) {
  // IfaceName() falls back to fName while fIfaceName is empty, so the old name has to be saved
  // before the base class replaces it.
  fIfaceName = fName;
  TZarelObject::Rename(NewName);
}

void TZarelMessage::DetectTableType() {
  fTableType = TableTypeOfName(fName);
  // Without a market the kind is still set, but no limits are detected.
  if (TZarelIface* market = Market()) market->GrowthControl()->DetectLimits(this);
}

table::VyxPtr<table::TVyxRecord> TZarelMessage::AllocateRow() {
  TZarelIface* market = Market();
  VYX_ASSERT(market != nullptr, "AllocateRow needs the message's interface description");
  return market->GrowthControl()->AllocateRow(this);
}

int32_t TZarelMessage::PurgeOrders(int32_t Count) {
  TZarelIface* market = Market();
  VYX_ASSERT(market != nullptr, "PurgeOrders needs the message's interface description");
  return market->GrowthControl()->PurgeOrders(this, Count);
}

void TZarelMessage::Reset() {
  fObservers.clear();
  fVyxTable = nullptr;
}

void TZarelMessages::LoadFromBuf(TZynBuf& Buf, int Version) {
  const int32_t count = ReadBufCount(Buf, kMinMessageRecord, "TZarelMessages.LoadFromBuf");
  for (int32_t i = 0; i < count; ++i) {
    auto* message = static_cast<TZarelMessage*>(Append(std::make_unique<TZarelMessage>(fIsTable)));
    message->LoadFromBuf(Buf, Version);
    // The name is known only after the record was read, so the check cannot come before the load.
    CheckLoadedName(message);
  }
}

TZarelMessage* TZarelMessages::Add(std::unique_ptr<TZarelMessage> aMessage) {
  return static_cast<TZarelMessage*>(TZarelList::Add(std::move(aMessage)));
}

TZarelMessage* TZarelMessages::FindByType(TZarelTableType aTableType, int aSystemIndex) const {
  // Messages of no known kind all carry mttNone, so a search for it would return an unrelated one.
  if (aTableType == mttNone) return nullptr;
  TZarelMessage* first = nullptr;
  for (int i = 0; i < Count(); ++i) {
    TZarelMessage* m = GetMessage(i);
    if (m->TableType() != aTableType) continue;
    if (m->SystemIndex() == aSystemIndex) return m;
    // Remembered as the fallback. With two tables of a kind, at system indexes 0 and 1, a request
    // for 1 returns the second, and a request for 2 returns the first.
    if (!first) first = m;
  }
  return first;
}

}  // namespace marketdata
