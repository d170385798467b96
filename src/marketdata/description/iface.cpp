/*
 * Loads an interface description and keeps the state built on it: special tables, market options,
 * used enumerations, frozen tables and order books. Loading reads types, tables and transactions
 * in that order, then looks up the well-known tables and derives options from the fields of two
 * transactions. CreateOrderBooks needs the in-memory tables of securities, orders and the order
 * book, and UserTypeKnown must come after it, because own orders are tracked only when the books
 * exist. Reset drops this derived state but leaves the loaded lists in place.
 */
#include "marketdata/description/iface.h"

#include <algorithm>

#include "foundation/rights/access_manager.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/settings/settings_manager.h"
#include "marketdata/description/interface_buffer.h"
#include "marketdata/description/lookups.h"
#include "marketdata/description/own_order_observers.h"
#include "marketdata/description/own_orderbooks.h"
#include "marketdata/description/security_math.h"
#include "marketdata/library/zyn_error.h"
#include "marketdata/library/zyn_texts.h"
#include "marketdata/reference/accessors.h"
#include "marketdata/reference/settle_codes.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace marketdata {
namespace {

std::array<uint8_t, 256> MakeFieldNumbers() {
  std::array<uint8_t, 256> numbers{};
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never end.
  for (int i = 0; i < 256; ++i) numbers[size_t(i)] = uint8_t(i);
  return numbers;
}

}  // namespace

const std::array<uint8_t, 256>& AllFieldNumbers() {
  // The static is built on the first call and shared afterwards, so the returned reference stays
  // valid until the program ends.
  static const std::array<uint8_t, 256> numbers = MakeFieldNumbers();
  return numbers;
}

// aSecProps may be null; the security attribute lookups then answer nullptr. The growth control
// starts without an orders table and gets it from FindSpecialTables.
TZarelIface::TZarelIface(const rtl::Ref<IZarelIfaceHost>& aHost, TValueSets* aValueSets,
                         TSecurityAttributeList* aSecProps, const QStringList& aSystemIDs)
    : fTypes(std::make_unique<TZarelEnumTypes>(this)),
      fTables(std::make_unique<TZarelMessages>(this, true)),
      fTransactions(std::make_unique<TZarelMessages>(this, false)),
      fSecProps(aSecProps),
      fValueSets(aValueSets),
      fHost(aHost),
      fSystemIDs(aSystemIDs),
      fGrowthControl(std::make_unique<TTableGrowthControl>(nullptr)) {
  AllFieldNumbers();
}

// The explicit resets fix the order of destruction here; otherwise it would follow the reverse of
// the order in which the members are declared.
TZarelIface::~TZarelIface() {
  FreeTableAccessors();
  // The books' view belongs to the order-book table.
  fOrderBooks.reset();
  // The lists go before the enumeration types their fields point to.
  fTransactions.reset();
  fTables.reset();
  fTypes.reset();
}

void TZarelIface::LoadFromBuf(TZynBuf& Buf, int Version) {
  fName = ReadBufString(Buf);
  ReadCaptionDescription(this, Buf, Version);
  // Types come first because each field record names its enumeration and looks it up at once,
  // raising an error when it is not there.
  fTypes->LoadFromBuf(Buf, Version);
  fTables->LoadFromBuf(Buf, Version);
  fTransactions->LoadFromBuf(Buf, Version);
  FindSpecialTables();
  DeriveMarketOptions();
}

void TZarelIface::LoadStructureBlock(const void* Block, int64_t BlockSize, int Version) {
  TZynBuf header(Block, BlockSize);
  // Read as unsigned, so a negative length becomes a huge one and fails the check below: -1 turns
  // into 4,294,967,295, more than the block holds. The comparison is made in 64 bits for the same
  // reason.
  const uint32_t announced = static_cast<uint32_t>(ReadBufInteger(header));
  if (int64_t(announced) > header.Remaining())
    RaiseZynError(QStringLiteral("TZarelIface.LoadFromBuf"),
                  kBlockPastEnd, int64_t(announced),
                  header.Remaining());
  // The description gets a buffer of exactly the announced length, so its reader is not offered
  // bytes that follow it in the block.
  TZynBuf description(header.Position(), announced);
  LoadFromBuf(description, Version);
  // Bytes left over mean that the records were read with a different layout than they were written
  // with, even if no single read failed.
  if (!description.AtEnd())
    throw EZynError(QString::fromLatin1(kStructureParsedIncorrectly), QStringLiteral("TZarelIface.LoadFromBuf"));
}

// Where two names are tried, the second counts only if the first is absent, so EXT_ORDERBOOK wins
// over ORDERBOOK. Each pointer may stay null, and users must check it. The orders table is found
// by its type, not its name.
void TZarelIface::FindSpecialTables() {
  auto find = [this](const char* Name) { return fTables->FindMessage(QString::fromLatin1(Name)); };
  fSecTable = find("SECS");
  if (!fSecTable) fSecTable = find("SECURITIES");
  fBoardTable = find("BOARDS");
  fInstrTable = find("INSTRUMENTS");
  if (!fInstrTable) fInstrTable = find("INSTRS");
  fIndexesTable = find("INDEXES");
  fOrderBookTable = find("EXT_ORDERBOOK");
  if (!fOrderBookTable) fOrderBookTable = find("ORDERBOOK");
  fOrdersTable = fTables->FindByType(mttOrders, 0);
  fGrowthControl->SetOrdersTable(fOrdersTable);
}

// Options are derived from the width of the input fields: a QUANTITY of 10 characters is ordinary
// and 11 is big, while for PRICE 10 is already big. Options are only added here; Reset clears
// them.
void TZarelIface::DeriveMarketOptions() {
  if (TZarelMessage* order = fTransactions->FindMessage(QStringLiteral("ORDER"))) {
    TZarelFields* input = order->Input();
    if (input->FindField(QStringLiteral("CLIENTCODE"))) fOptions.Include(mmoClientCode);
    if (TZarelField* f = input->FindField(QStringLiteral("QUANTITY")); f && f->Size() > 10)
      fOptions.Include(mmoBigQuantity);
    if (TZarelField* f = input->FindField(QStringLiteral("PRICE")); f && f->Size() > 9) fOptions.Include(mmoBigPrice);
  }
  if (TZarelMessage* negdeal = fTransactions->FindMessage(QStringLiteral("NEGDEAL")))
    if (negdeal->Input()->FindField(QStringLiteral("SETTLECODE"))) fOptions.Include(mmoSettleCode);
}

// Called for each field that names an enumeration, so repeats are common; the list keeps one entry
// per type, in order of first use.
void TZarelIface::AddUsedEnum(TZarelEnumType* AType) {
  if (std::find(fUsedEnums.begin(), fUsedEnums.end(), AType) == fUsedEnums.end()) fUsedEnums.push_back(AType);
}

// A table is frozen once however often this is called, which matches the single unlock it gets
// from UnlockTables.
void TZarelIface::FreezeTable(table::TVyxTable* Table) {
  if (std::find(fFreezedTables.begin(), fFreezedTables.end(), Table) != fFreezedTables.end()) return;
  Table->FreezeControls();
  fFreezedTables.push_back(Table);
}

void TZarelIface::UnlockTables() {
  // Taken out of the list first: a listener that raises leaves no table held twice.
  while (!fFreezedTables.empty()) {
    table::TVyxTable* table = fFreezedTables.back();
    fFreezedTables.pop_back();
    table->UnlockControls();
  }
}

void TZarelIface::MakeAllStorable() {
  for (int i = 0; i < fTables->Count(); ++i) {
    TZarelMessage* m = fTables->GetMessage(i);
    // Only tables without any storage setting are raised to sttSession; a setting made before is
    // kept.
    if (m->Storable() == sttNone) m->SetStorable(sttSession);
  }
}

void TZarelIface::Reset() {
  FreeTableAccessors();
  for (int i = 0; i < fTables->Count(); ++i) fTables->GetMessage(i)->Reset();
  fOptions = {};
  fSingleBoardId.clear();
  fOrderMethodsAvailable = false;
  fOrderBooks.reset();
  fBuildOwnOrderBook = false;
}

PSecurityAttributes TZarelIface::GetSecurityAttributes(const QString& aSecBoard, const QString& aSecCode) const {
  if (!fSecProps) return nullptr;
  const TZarelSecurity key = MakeSecurityKey(aSecBoard, aSecCode);
  int index;
  // index is set by Find and has no initial value, so it may be read only when Find reports a
  // match.
  return fSecProps->Find(&key, 16, index) ? fSecProps->Get(index) : nullptr;
}

PSecurityAttributes TZarelIface::GetSecUniqAttributes(const QString& aSecCode) const {
  if (!fSecProps) return nullptr;
  const TZarelSecurity key = MakeSecurityKey(QString(), aSecCode);
  int index;
  // The index comes from FindSecUniq and is handed to GetSecUniq, the counterpart of Find and Get
  // above.
  return fSecProps->FindSecUniq(&key, index) ? fSecProps->GetSecUniq(index) : nullptr;
}

// Orders the tables so that each follows the tables it looks up. If C looks up B and B looks up A,
// listed as C, B, A, then A is taken at once, the first pass adds B and the second adds C.
std::vector<TZarelMessage*> TZarelIface::OrderTablesByLookups() const {
  std::vector<TZarelMessage*> order;
  std::vector<TZarelMessage*> left;
  for (int i = 0; i < fTables->Count(); ++i) {
    TZarelMessage* table = fTables->GetMessage(i);
    (table->Lookups()->Count() == 0 ? order : left).push_back(table);
  }
  while (!left.empty()) {
    std::vector<TZarelMessage*> still;
    for (TZarelMessage* table : left) {
      // order grows during the pass, so a table can follow one that was added just before it in
      // the same pass.
      if (table->Lookups()->AllLookupTablesLoaded(order))
        order.push_back(table);
      else
        still.push_back(table);
    }
    // A table that looks itself up, or tables that look each other up, would
    // otherwise keep the passes going for ever.
    if (still.size() == left.size()) {
      QStringList names;
      for (const TZarelMessage* table : still) names << table->Name();
      RaiseZynError(QStringLiteral("TZarelIface.OrderTablesByLookups"), kLookupCycle, names.join(QStringLiteral(", ")));
    }
    // At least one table was placed in this pass, so the remainder is shorter each time and the
    // loop ends.
    left = std::move(still);
  }
  return order;
}

// Old books are dropped first, so when one of the three in-memory tables is missing fOrderBooks
// stays null rather than pointing at earlier tables.
void TZarelIface::CreateOrderBooks() {
  fOrderBooks.reset();
  table::TVyxTable* secs = fSecTable ? fSecTable->VyxTable() : nullptr;
  table::TVyxTable* orders = fOrdersTable ? fOrdersTable->VyxTable() : nullptr;
  table::TVyxTable* book = fOrderBookTable ? fOrderBookTable->VyxTable() : nullptr;
  if (secs && orders && book) fOrderBooks = std::make_unique<TOrderBooks>(this, secs, orders, book);
}

void TZarelIface::UserTypeKnown() {
  foundation::TAccessManager& access = foundation::AccessManager();
  if (access.UserRoleSafe().isEmpty()) return;
  // Testing fOrderBooks first also guards the pointers after it, since books exist only when the
  // order-book table and its in-memory table do. MYORDERS must be a column of the in-memory table
  // but not a field of the description: if the description delivers it, the values are not
  // computed here.
  fBuildOwnOrderBook = fOrderBooks && access.MemberOf(QStringLiteral("Traders")) &&
                       fOrderBookTable->VyxTable()->Columns()->Find(QStringLiteral("MYORDERS")) &&
                       !fOrderBookTable->Output()->FindField(QStringLiteral("MYORDERS"));
  if (!fBuildOwnOrderBook) return;
  if (foundation::HBSettings()->Profile()->MyOrderbookPerUser)
    fOrderBooks->SetUserID(foundation::SettingsManager()->UserID());
  // The two observers cover both directions: a changed order updates the books, and an order-book
  // row gets its own orders filled in. Both test fOrderBooks at each call, because Reset and
  // CreateOrderBooks can drop the books after the observers were added.
  fOrdersTable->AppendObserver(OrdersObserver(
      *this, [this](bool NewOrder, table::TVyxRecord* Row) {
        if (fOrderBooks) fOrderBooks->Update(NewOrder, Row);
      }));
  fOrderBookTable->AppendObserver(OrderBookObserver([this](table::TVyxRecord* Row) {
    if (fOrderBooks) fOrderBooks->FillOwnOrders(Row);
  }));
}

}  // namespace marketdata
