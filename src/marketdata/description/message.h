// A table or a transaction of the interface description: its input and output
// fields, its flags and kind, the in-memory table bound to it, and the list of
// tables or transactions of one description. The observers, opened tables and
// parameter strings build on these.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "marketdata/config/message_configuration.h"
#include "marketdata/description/fields.h"
#include "marketdata/description/zarel_object.h"
#include "marketdata/reference/security_attributes.h"
#include "rtl/ref.h"
#include "rtl/variant.h"
#include "rtl/xml_document.h"
#include "table/enum_set.h"
#include "table/item.h"
#include "table/table_fwd.h"

namespace marketdata {

class TDataDecoder;
class TOpenedTable;
class TStoreBuilder;
class TZarelIface;
class TZarelLookups;
class TZarelMessages;

enum TZarelMessageFlag : uint8_t {
  mmfTable,
  mmfUpdateable,
  mmfClearOnUpdate,
  mmfOrderBook,
  mmfSecSensitive,
  mmfVarBlock,
  mmfLookup,
  mmfSecWithoutBoard,
  mmfStaticData,
  mmfLowMemory,
  mmfOverflow,
  mmfInfoRequest,
  mmfCompleteOpen,
  mmfCompleteLoad,
  mmfCompleteWait,
};
using TZarelMessageFlags = table::TEnumSet<TZarelMessageFlag, uint16_t>;

// Table flags of the description buffer.
inline constexpr int32_t kBufTableUpdateable = 1;
inline constexpr int32_t kBufTableClearOnUpdate = 2;
inline constexpr int32_t kBufTableOrderBook = 4;

enum TZarelTableType : uint8_t {
  mttNone,
  mttOrderbook,
  mttPositions,
  mttPosnDetls,
  mttBCMessages,
  mttOrders,
  mttTrades,
  mttAllTrades,
  mttSecs,
  mttSysTime,
  mttIndexes,
  mttSecUniq,
  mttBoards,
  mttUsers,
  mttHoldings,
  mttExchanges,
  mttValidation,
  mttTransactions,
  mttTransLog,
  mttMarkets,
  mttNegdeals,
  mttUsTrades,
  mttReports,
  mttFirms,
  mttLotSizeHist,
  mttStats,
};

enum TStorableTableType : uint8_t { sttNone, sttSession, sttLocal, sttGlobal };
enum TZarelTransactionType : uint8_t { mtrSingleReply, mtrMultiReply, mtrMultiReplyWithSummary };

enum TUpdateReason : uint8_t { urInsert, urUpdate };
enum TUpdateMoment : uint8_t { umBefore, umAfter, umCache };

class TZarelMessage;

// Follows a table's rows: Updated for every insert or update (ChangedFields
// is the changed-fields mask, 0 for rows the store makes itself);
// RefreshRequired tells whether the table should still be refreshed for the
// opened table ViewID.
class IMessageObserver : public virtual rtl::IInterface {
public:
  virtual void Updated(TZarelMessage* Sender, table::TVyxRecord* Row, TUpdateReason Reason, TUpdateMoment Moment,
                       uint32_t ChangedFields) = 0;
  virtual void RefreshRequired(TZarelMessage* Sender, intptr_t ViewID, bool& Required) = 0;
};

using TUpdateEvent = std::function<void(TZarelMessage* Sender, table::TVyxRecord* Row, TUpdateReason Reason,
                                        TUpdateMoment Moment, uint32_t ChangedFields)>;
using TRefreshEvent = std::function<void(TZarelMessage* Sender, intptr_t ViewID, bool& Required)>;

// An observer made of two events; without a refresh event it answers its
// AutoRefresh.
class TMessageObserver : public rtl::RefCounted, public IMessageObserver {
public:
  TMessageObserver(TUpdateEvent aOnUpdate, TRefreshEvent aOnRefresh)
      : fOnUpdate(std::move(aOnUpdate)), fOnRefresh(std::move(aOnRefresh)) {}
  TMessageObserver(TUpdateEvent aOnUpdate, bool aAutoRefresh)
      : fOnUpdate(std::move(aOnUpdate)), fAutoRefresh(aAutoRefresh) {}

  void Updated(TZarelMessage* Sender, table::TVyxRecord* Row, TUpdateReason Reason, TUpdateMoment Moment,
               uint32_t ChangedFields) override;
  void RefreshRequired(TZarelMessage* Sender, intptr_t ViewID, bool& Required) override;

private:
  TUpdateEvent fOnUpdate;
  TRefreshEvent fOnRefresh;
  bool fAutoRefresh = true;
};

// May rewrite the text of a field in a parameter string. The text must keep
// the field's size.
class IValueFormatter : public virtual rtl::IInterface {
public:
  virtual void FormatValue(TZarelMessage* Message, TZarelField* Field, const rtl::Variant& Value, int Decimals,
                           const table::TVyxParams* Params, QString& Text) = 0;
};

// Refusals of parameter strings.
inline constexpr const char* kRefererParams = "Other tables refer to %s. Input parameters not allowed";
inline constexpr const char* kFormatterChangedSize =
    "Value formatter changed the size of %s.%s parameter from %d to %d";

// The kind that a table name selects: the kind whose first name it is (case
// ignored), else one of the alternative names; mttNone for any other name.
TZarelTableType TableTypeOfName(const QString& Name);

class TZarelMessage : public TZarelObject {
public:
  // ==== The description and the rows' life: message.cpp.
  explicit TZarelMessage(bool AIsTable);
  ~TZarelMessage() override;

  QString ClassName() const override { return QStringLiteral("TZarelMessage"); }
  // Name, caption and description; the system index from version 2 on; for a
  // table its flags; the kind; the input and, for a table, the output fields.
  void LoadFromBuf(TZynBuf& Buf, int Version) override;
  // Keeps the earlier name as the interface name first.
  void Rename(const QString& NewName) override;
  // Asked before the decoding adds a new row; every row is welcome here.
  virtual bool AcceptNewRow() { return true; }

  // Sets the kind from the name, and with it the growth state.
  void DetectTableType();
  // A new detached row of the table with its column defaults, or nullptr when
  // the table takes no more rows (the description's growth control decides).
  table::VyxPtr<table::TVyxRecord> AllocateRow();
  // Deletes up to Count (at least 1) ended, unfilled orders of the orders
  // table; the number deleted, 0 for any other table.
  int32_t PurgeOrders(int32_t Count);
  // Drops every observer and forgets the bound in-memory table.
  void Reset();

  // ==== Observers and affected tables: message_params.cpp (AffectedTables and
  // SetAffectedTables: message_config.cpp).
  // Observers of a table; each is added to and removed from the principal
  // and secondary messages too. A transaction has none (an assertion fails).
  void AppendObserver(const rtl::Ref<IMessageObserver>& aObserver);
  void RemoveObserver(const rtl::Ref<IMessageObserver>& aObserver);
  const std::vector<rtl::Ref<IMessageObserver>>& Observers() const { return fObservers; }
  void NotifyObservers(table::TVyxRecord* Row, TUpdateReason Reason, TUpdateMoment Moment, uint32_t ChangedFields);
  // Asks the observers in order until one requires the refresh.
  bool ObserversRequireRefresh(intptr_t ViewID);
  std::vector<rtl::Ref<IValueFormatter>>& ValueFormatters() { return fValueFormatters; }
  void SetPrincipalMsg(TZarelMessage* Value) { fPrincipalMsg = Value; }
  void SetSecondaryMsg(TZarelMessage* Value) { fSecondaryMsg = Value; }
  int32_t RefererCount() const { return fRefererCount; }
  void SetRefererCount(int32_t Value) { fRefererCount = Value; }
  void SetDefaultRefreshInterval(int32_t Value) { fDefaultRefreshInterval = Value; }
  void SetDefaultPriority(int32_t Value) { fDefaultPriority = Value; }
  // A transaction's affected tables: each added once; ignored for a table
  // message or a missing table.
  void AffectTable(TZarelMessage* aTable);
  bool AffectsTable(const TZarelMessage* aTable) const;
  // A transaction with at least one affected table.
  bool AffectsTables() const { return fAffectedTables && !fAffectedTables->empty(); }
  // Their names joined with ", ".
  QString AffectedTables() const;
  // The list emptied, then each listed name that the interface describes as
  // a table added; other names are ignored.
  void SetAffectedTables(const QString& CommaText);

  // ==== The configuration: applied here (message_config.cpp); the lists it
  // leaves for later steps are the message's TMessageConfiguration
  // (config/message_configuration.h); RequireAddedField in
  // config_conditions.cpp.
  // Consecutive failed loads of the table.
  void LoadFailed() { ++fLoadFailCount; }
  void LoadSuccess() { fLoadFailCount = 0; }
  bool FailedToLoad() const { return fLoadFailCount != 0; }

  // Applies a table's or transaction's configuration element (Table of
  // ModifyTables, Transaction of ModifyTransactions); a null element changes
  // nothing. Raises on a bad value; the store creation ends then.
  void Configure(const rtl::XmlNode& Config);
  void SetFlag(TZarelMessageFlag Flag, bool Include);
  const TMessageConfiguration& Configuration() const { return fConfiguration; }
  TMessageConfiguration& Configuration() { return fConfiguration; }
  // The configuration's Add elements of the table (copies the message owns).
  QList<rtl::XmlNode> AddedFields() const { return fConfiguration.AddedFields(); }
  // Replaces them by copies of Elements.
  void SetAddedFields(const QList<rtl::XmlNode>& Elements) { fConfiguration.SetAddedFields(Elements); }
  // Whether the first Add element named Name (ASCII case ignored) has its
  // requirements met; false when there is none.
  bool RequireAddedField(const QString& Name) const;

  // ==== Building the in-memory table and binding a further session:
  // TStoreBuilder (store/store_builder.h), the class's friend.
  table::TVyxColumn* RequestIdColumn() const { return fRequestIdColumn; }

  // ==== Rows of the special tables: message_rows.cpp.
  // Prepares a table before its first request: the exchanges table gets the
  // row that stands for all exchanges.
  void BeforeHBAccess();
  // Recomputes the value-set flag of Row, or of every row when Row is
  // nullptr. Nothing without a table, a flag column, a key column or the
  // value set.
  void UpdateValueSetFlag(table::TVyxRecord* Row);
  // After the board choice: drops the rows of boards that are not offered
  // and, on chosen boards, of securities without attributes; marks the others
  // with whether their board is chosen.
  void HideNotChosenBoards(table::TVyxTable* Boards);
  // The securities table came from the local cache: every row is handled as
  // a new security.
  void OnCachedSecsLoaded();
  // A securities row that did not come through the decoding: added to the
  // unique-securities table and to the security attributes.
  void HandleNewSecurity(table::TVyxRecord* Row);
  // On the unique-securities table with a row of its base table: adds the
  // row's security unless its code is there already. True when added.
  bool AddSecUniqRecord(table::TVyxRecord* aRow, bool ValueSetFlag);
  // On the boards table after its load: a futures, commodities or auction
  // market with at most one board is a single-board market.
  void FindOutSingleBoardMarket();
  // The properties a stored row holds: its DECIMALS (2 bytes) and LOTDIVIDER
  // (4 bytes) values, and with MINSTEP and SECBOARD fields the decimals of its
  // minimum step when its board's order methods have bit 20 or 21, else its
  // decimals. ForceDefaults starts from decimals 0 and lot divider 1.
  void RowPropsFromRecord(table::TVyxRecord* Row, TZarelSecurityProps& Props, bool ForceDefaults) const;

  // ==== Parameter strings: message_params.cpp.
  // Parameter strings: every input field's fixed-width text in description
  // order, the repeatable block once per item; exactly the sum of the
  // written fields' sizes.
  QString ConstructParamString(const table::TVyxParams* aParams, bool ForceDisabled);
  // Cut or blank-padded to the input length with aExactLength; else only an
  // empty string becomes blanks. A table other tables refer to takes blank
  // parameters only.
  QString CheckInputParams(const QString& AParams, bool aExactLength) const;
  // The summed sizes of the input fields of visible parameters and of the
  // SECBOARD and SECCODE parameters.
  int32_t VisibleParamsLength(const table::TVyxParams* Params) const;
  // The decimals of the security named by SECBOARD and SECCODE; -1 when
  // there is none.
  int32_t GetDecimalsForParams(const table::TVyxParams* Params) const;

  // ==== Properties (message.cpp for Market and Messages).
  TZarelIface* Market() const;
  TZarelMessages* Messages() const;
  bool IsTable() const { return fFlags.Contains(mmfTable); }
  TZarelTableType TableType() const { return fTableType; }
  void SetTableType(TZarelTableType Value) { fTableType = Value; }
  TZarelFields* Input() const { return fInput.get(); }
  TZarelFields* Output() const { return fOutput.get(); }
  TZarelMessageFlags Flags() const { return fFlags; }
  void SetFlags(TZarelMessageFlags Value) { fFlags = Value; }
  void IncludeFlag(TZarelMessageFlag Flag) { fFlags.Include(Flag); }
  table::TVyxTable* VyxTable() const { return fVyxTable; }
  void SetVyxTable(table::TVyxTable* Value) { fVyxTable = Value; }
  TZarelLookups* Lookups() const { return fLookups.get(); }
  int32_t DefaultRefreshInterval() const { return fDefaultRefreshInterval; }
  int32_t DefaultPriority() const { return fDefaultPriority; }
  TZarelMessage* BaseTable() const { return fBaseTable; }
  void SetBaseTable(TZarelMessage* Value) { fBaseTable = Value; }
  bool NotHBTable() const { return fNotHBTable; }
  void SetNotHBTable(bool Value) { fNotHBTable = Value; }
  bool IsHbTable() const { return !fNotHBTable; }
  bool NotHbLoadAttempted() const { return fNotHbLoadAttempted; }
  void SetNotHbLoadAttempted(bool Value) { fNotHbLoadAttempted = Value; }
  // The opened table whose data is being decoded; set by the connection.
  // The block decoding (decoding/data_decoding.h) keeps its state between
  // rows here too: the current security and the last order-book request.
  TOpenedTable* Reference() const { return fReference; }
  void SetReference(TOpenedTable* Value) { fReference = Value; }
  // The security of the row being decoded.
  const TZarelSecurity& CurrentSecurity() const { return fCurrentSecurity; }
  table::TVyxColumn* ValueSetFlagColumn() const { return fValueSetFlagColumn; }
  void SetValueSetFlagColumn(table::TVyxColumn* Value) { fValueSetFlagColumn = Value; }
  // A transaction's order-packet table.
  const QString& TableName() const { return fConfiguration.TableName(); }
  // Columns moved to the end of the table; empty when there are none.
  const QStringList& OptionalFields() const { return fConfiguration.OptionalFields(); }
  // A hidden description gets no in-memory table.
  bool Hidden() const { return fHidden; }
  TStorableTableType Storable() const { return fStorable; }
  void SetStorable(TStorableTableType Value) { fStorable = Value; }
  int32_t PreParseIndex() const { return fPreParseIndex; }
  void SetPreParseIndex(int32_t Value) { fPreParseIndex = Value; }
  int32_t SystemIndex() const { return fSystemIndex; }
  void SetSystemIndex(int32_t Value) { fSystemIndex = Value; }
  bool VirtualKeys() const { return fVirtualKeys; }
  void SetVirtualKeys(bool Value) { fVirtualKeys = Value; }
  TZarelTransactionType TransactionType() const { return fTransactionType; }
  void SetTransactionType(TZarelTransactionType Value) { fTransactionType = Value; }
  // The name the trading system knows the message by.
  QString IfaceName() const { return fIfaceName.isEmpty() ? fName : fIfaceName; }
  TZarelMessage* PrincipalMsg() const { return fPrincipalMsg; }
  TZarelMessage* SecondaryMsg() const { return fSecondaryMsg; }

private:
  friend class TDataDecoder;
  friend class TStoreBuilder;

  TZarelTableType fTableType = mttNone;
  std::unique_ptr<TZarelFields> fInput;
  std::unique_ptr<TZarelFields> fOutput;
  TZarelMessageFlags fFlags;
  table::TVyxTable* fVyxTable = nullptr;
  std::unique_ptr<TZarelLookups> fLookups;
  int32_t fRefererCount = 0;
  int32_t fDefaultRefreshInterval = 0;
  int32_t fDefaultPriority = 1;
  TZarelMessage* fBaseTable = nullptr;
  bool fNotHBTable = false;
  bool fNotHbLoadAttempted = false;
  TStorableTableType fStorable = sttSession;
  TOpenedTable* fReference = nullptr;
  // The order-book request whose old rows were last cleared.
  TOpenedTable* fLastQuoteRef = nullptr;
  TZarelSecurity fCurrentSecurity{};
  table::TVyxColumn* fValueSetFlagColumn = nullptr;
  TMessageConfiguration fConfiguration;
  int32_t fPreParseIndex = -1;
  int32_t fSystemIndex = 0;
  bool fVirtualKeys = true;
  uint32_t fLoadFailCount = 0;
  table::TVyxColumn* fRequestIdColumn = nullptr;
  bool fHidden = false;
  TZarelTransactionType fTransactionType = mtrMultiReply;
  QString fIfaceName;
  TZarelMessage* fPrincipalMsg = nullptr;
  TZarelMessage* fSecondaryMsg = nullptr;
  std::unique_ptr<std::vector<TZarelMessage*>> fAffectedTables;
  std::vector<rtl::Ref<IMessageObserver>> fObservers;
  std::vector<rtl::Ref<IValueFormatter>> fValueFormatters;
};

// The tables or the transactions of one description.
class TZarelMessages : public TZarelList {
public:
  TZarelMessages(TZarelObject* aOwner, bool AIsTable) : TZarelList(aOwner), fIsTable(AIsTable) {}

  QString ClassName() const override { return QStringLiteral("TZarelMessages"); }
  // A count, then each message is added and read.
  void LoadFromBuf(TZynBuf& Buf, int Version) override;
  TZarelMessage* Add(std::unique_ptr<TZarelMessage> aMessage);
  // nullptr for mttNone; else the first message of the kind with the system
  // index, else the first of the kind.
  TZarelMessage* FindByType(TZarelTableType aTableType, int aSystemIndex) const;
  TZarelMessage* GetMessage(int aIndex) const { return static_cast<TZarelMessage*>(Get(aIndex)); }
  TZarelMessage* FindMessage(const QString& aName) const { return static_cast<TZarelMessage*>(Find(aName)); }
  bool IsTable() const { return fIsTable; }

private:
  bool fIsTable;
};

}  // namespace marketdata
