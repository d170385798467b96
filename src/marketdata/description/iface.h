// The interface description of one trading session: read from the buffer the
// client library's structure call returns, it holds the enumeration types,
// tables and transactions, finds the tables the terminal treats specially,
// derives the market options and answers the security-attribute lookups. The
// session's connection creates it, loads it, binds it to the store and frees
// it; everything runs on the user-interface thread.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "marketdata/description/enum_types.h"
#include "marketdata/description/message.h"
#include "marketdata/description/table_kinds.h"
#include "marketdata/description/zarel_object.h"
#include "marketdata/reference/reference_tables.h"
#include "marketdata/reference/security_attributes.h"
#include "rtl/ref.h"
#include "rtl/xml_document.h"
#include "table/enum_set.h"
#include "table/table_fwd.h"
#include "table_actions/market_type.h"

namespace marketdata {

class TOrderBooks;
class TSecurityArithmetic;
class TStoreBuilder;
class TValueSets;

enum TZarelMarketOption : uint8_t { mmoSingleBoard, mmoClientCode, mmoSettleCode, mmoBigQuantity, mmoBigPrice };
using TZarelMarketOptions = table::TEnumSet<TZarelMarketOption, uint8_t>;

// The session's client, which creates the description.
class IZarelIfaceHost : public virtual rtl::IInterface {
public:
  // "tag:name" in the session of that tag, any other name among the client's
  // own tables (name or alias, ASCII case ignored); nullptr when absent.
  virtual TZarelMessage* FindTable(const QString& Name) = 0;
};

// A foreign key of an added column, applied once every table exists.
struct TExpressionForeignKey {
  QString Table;
  QString Field;
};

using TIfaceNotifyEvent = std::function<void(TZarelIface* Sender)>;
// A row of a system-time table was inserted or updated by the decoding.
using TSysTimeUpdateEvent = std::function<void(TZarelMessage* Sender, table::TVyxRecord* Row)>;

// Field numbers 0 to 255 in order: the row decoding's field list of rows that
// carry every field.
const std::array<uint8_t, 256>& AllFieldNumbers();

class TZarelIface : public TZarelObject {
public:
  // ==== Loading, table holds, security attributes and properties: iface.cpp.
  TZarelIface(const rtl::Ref<IZarelIfaceHost>& aHost, TValueSets* aValueSets, TSecurityAttributeList* aSecProps,
              const QStringList& aSystemIDs);
  ~TZarelIface() override;

  QString ClassName() const override { return QStringLiteral("TZarelIface"); }
  // Name, caption and description, the enumeration types, the tables and the
  // transactions; then the special tables and the market options.
  void LoadFromBuf(TZynBuf& Buf, int Version) override;
  // Loads a whole structure block: a uint32 byte count and that many bytes of
  // description, which must be read to their exact end ("ZynStructure parsed
  // incorrectly" otherwise).
  void LoadStructureBlock(const void* Block, int64_t BlockSize, int Version);

  void SetMarketType(table::TVyxMarketTypes aMarketType) { fMarketType = aMarketType; }
  table::TVyxMarketTypes MarketType() const { return fMarketType; }
  // Appends a type to the used enumerations unless it is there.
  void AddUsedEnum(TZarelEnumType* AType);
  // Holds back the change notifications of a table until UnlockTables.
  void FreezeTable(table::TVyxTable* Table);
  // Ends every hold, last first, and empties the list.
  void UnlockTables();
  // Every table cached as sttNone becomes sttSession.
  void MakeAllStorable();
  // At disconnect: tables forget their in-memory tables, options and the
  // single board are cleared, the order methods become unknown.
  void Reset();
  PSecurityAttributes GetSecurityAttributes(const QString& aSecBoard, const QString& aSecCode) const;
  PSecurityAttributes GetSecUniqAttributes(const QString& aSecCode) const;

  TZarelEnumTypes* Types() const { return fTypes.get(); }
  TZarelMessages* Tables() const { return fTables.get(); }
  TZarelMessages* Transactions() const { return fTransactions.get(); }
  TZarelMessage* SecTable() const { return fSecTable; }
  TZarelMessage* SecUniqTable() const { return fSecUniqTable; }
  void SetSecUniqTable(TZarelMessage* Value) { fSecUniqTable = Value; }
  TZarelMessage* IndexesTable() const { return fIndexesTable; }
  TZarelMessage* BoardTable() const { return fBoardTable; }
  TZarelMessage* InstrTable() const { return fInstrTable; }
  TZarelMessage* OrdersTable() const { return fOrdersTable; }
  TZarelMessage* OrderBookTable() const { return fOrderBookTable; }
  TZarelMessage* ValidationTable() const { return fValidationTable; }
  void SetValidationTable(TZarelMessage* Value) { fValidationTable = Value; }
  const std::vector<TZarelEnumType*>& UsedEnums() const { return fUsedEnums; }
  TSecurityAttributeList* SecProps() const { return fSecProps; }
  TValueSets* ValueSets() const { return fValueSets; }
  const QString& SingleBoardId() const { return fSingleBoardId; }
  void SetSingleBoardId(const QString& Value) { fSingleBoardId = Value; }
  int32_t SystemCount() const { return fSystemCount; }
  void SetSystemCount(int32_t Value) { fSystemCount = Value; }
  TZarelMarketOptions Options() const { return fOptions; }
  void SetOptions(TZarelMarketOptions Value) { fOptions = Value; }
  bool OrderMethodsAvailable() const { return fOrderMethodsAvailable; }
  const std::vector<table::TVyxTable*>& FreezedTables() const { return fFreezedTables; }
  const rtl::Ref<IZarelIfaceHost>& Host() const { return fHost; }
  table::TVyxStore* Store() const { return fStore; }
  table::TVyxStore* MainStore() const { return fMainStore; }
  const QStringList& SystemIDs() const { return fSystemIDs; }
  // ==== Lookup order: iface.cpp. The store is built by TStoreBuilder
  // (store/store_builder.h), which works on this state as the class's friend.
  // The table descriptions in the order their in-memory tables are created:
  // those without lookups first, then each once every table of this
  // interface it looks up is placed. A cycle of lookups raises EZynError
  // naming the tables it leaves unplaced.
  std::vector<TZarelMessage*> OrderTablesByLookups() const;
  const TIfaceNotifyEvent& OnFillTransaction() const { return fOnFillTransaction; }
  void SetOnFillTransaction(TIfaceNotifyEvent Value) { fOnFillTransaction = std::move(Value); }
  const TSysTimeUpdateEvent& OnSysTimeUpdate() const { return fOnSysTimeUpdate; }
  void SetOnSysTimeUpdate(TSysTimeUpdateEvent Value) { fOnSysTimeUpdate = std::move(Value); }
  void SetStores(table::TVyxStore* aStore, table::TVyxStore* aMainStore) {
    fStore = aStore;
    fMainStore = aMainStore;
  }
  // ==== Renderers for administrators and the configuration's dictionaries.
  // Columns whose renderer only administrators see; TStoreBuilder's
  // HideNotAdminRenderers takes their renderers away.
  void AddNotAdminRenderer(table::TVyxColumn* Column) { fNotAdminRenderers.push_back(Column); }
  const std::vector<table::TVyxColumn*>& NotAdminRenderers() const { return fNotAdminRenderers; }
  // The configuration's dictionaries by name (exact), each a dictionary text.
  const std::map<QString, QString>& Dictionaries() const { return fDictionaries; }
  std::map<QString, QString>& Dictionaries() { return fDictionaries; }

  // ==== Reference data: iface_reference_data.cpp.
  // Reference data: the accessors of the reference tables, the settlement
  // codes and the security arithmetic over them exist from
  // CreateTableAccessors until FreeTableAccessors (or Reset); nullptr
  // otherwise. An accessor of an optional table the store lacks exists
  // unbound (Exists() is false).
  // Over Store, which is secondary unless it is the main store: a missing
  // required table or column raises the binding error and leaves every
  // accessor freed.
  void CreateTableAccessors(table::TVyxStore* Store);
  void FreeTableAccessors();
  // The accessors are the description's TReferenceTables
  // (reference/reference_tables.h); the getters below are its.
  const TReferenceTables& ReferenceTables() const { return fReferenceTables; }
  const rtl::Ref<ISecSettleCodes>& SecSettleCodes() const { return fReferenceTables.SecSettleCodes(); }
  TSecuritiesTable* Securities() const { return fReferenceTables.Securities(); }
  TSecAccIntTable* SecAccInt() const { return fReferenceTables.SecAccInt(); }
  TCurrencyTable* Currencies() const { return fReferenceTables.Currencies(); }
  TSysTimeTable* SysTimeTable() const { return fReferenceTables.SysTimeTable(); }
  TFirmsTable* FirmsTable() const { return fReferenceTables.FirmsTable(); }
  TUsersTable* UsersTable() const { return fReferenceTables.UsersTable(); }
  TTradeTimeTable* TradeTimeTable() const { return fReferenceTables.TradeTimeTable(); }
  TUniqueSecsTable* UniqueSecs() const { return fReferenceTables.UniqueSecs(); }
  TTrdAccTypesTable* TrdAccTypes() const { return fReferenceTables.TrdAccTypes(); }
  TSettleCodesTable* SettleCodes() const { return fReferenceTables.SettleCodes(); }
  TSecurityArithmetic* SecurityArithmetic() const { return fSecurityArithmetic.get(); }
  // The security of a row's board and code; nullptr without the accessors.
  table::TVyxRecord* FindSecurity(table::TVyxRecord* Row);

  // ==== Own-order books: iface.cpp.
  // Own-order books. CreateOrderBooks makes them over the in-memory
  // securities, orders and order-book tables when all three exist.
  // UserTypeKnown, once the user's role is known, switches them on for a
  // member of the group "Traders" when MYORDERS is the terminal's own column
  // of the order book: only the user's own orders with the profile's
  // MyOrderbookPerUser, and observers of both tables feed them. Reset frees
  // them.
  void CreateOrderBooks();
  void UserTypeKnown();
  TOrderBooks* OrderBooks() const { return fOrderBooks.get(); }
  bool BuildOwnOrderBook() const { return fBuildOwnOrderBook; }

  // ==== Table growth: iface_reference_data.cpp.
  // Growth of the tables and the purged orders.
  TTableGrowthControl* GrowthControl() const { return fGrowthControl.get(); }
  bool ShrinkOrdersTable();
  TPurgedOrders* PurgedOrders() const;
  const TTableOverflowEvent& OnTableOverflow() const;
  void SetOnTableOverflow(TTableOverflowEvent Value);

private:
  friend class TStoreBuilder;

  void FindSpecialTables();
  void DeriveMarketOptions();

  std::unique_ptr<TZarelEnumTypes> fTypes;
  std::unique_ptr<TZarelMessages> fTables;
  std::unique_ptr<TZarelMessages> fTransactions;
  TZarelMessage* fSecTable = nullptr;
  TZarelMessage* fSecUniqTable = nullptr;
  TZarelMessage* fIndexesTable = nullptr;
  TZarelMessage* fBoardTable = nullptr;
  TZarelMessage* fInstrTable = nullptr;
  TZarelMessage* fOrdersTable = nullptr;
  TZarelMessage* fOrderBookTable = nullptr;
  std::vector<TZarelEnumType*> fUsedEnums;
  TZarelMessage* fValidationTable = nullptr;
  TSecurityAttributeList* fSecProps;
  TValueSets* fValueSets;
  table::TVyxMarketTypes fMarketType;
  QString fSingleBoardId;
  int32_t fSystemCount = 0;
  std::vector<table::TVyxColumn*> fNotAdminRenderers;
  std::vector<table::TVyxTable*> fFreezedTables;
  TZarelMarketOptions fOptions;
  bool fBuildOwnOrderBook = false;
  bool fOrderMethodsAvailable = false;
  rtl::Ref<IZarelIfaceHost> fHost;
  table::TVyxStore* fStore = nullptr;
  table::TVyxStore* fMainStore = nullptr;
  QStringList fSystemIDs;
  std::unique_ptr<TTableGrowthControl> fGrowthControl;
  TReferenceTables fReferenceTables;
  // Borrows the reference tables' accessors: declared after them, so it goes first.
  std::unique_ptr<TSecurityArithmetic> fSecurityArithmetic;
  std::map<QString, QString> fDictionaries;
  std::unique_ptr<TOrderBooks> fOrderBooks;
  std::unique_ptr<std::map<table::TVyxColumn*, TExpressionForeignKey>> fExpressionForeignKeys;
  TIfaceNotifyEvent fOnFillTransaction;
  TSysTimeUpdateEvent fOnSysTimeUpdate;
};

}  // namespace marketdata
