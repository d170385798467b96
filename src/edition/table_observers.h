// The main window's watch over a few trading-system tables, independent of
// any open window: the signals of received negotiated deals, urgent
// unsettled trades, margin calls, trades to confirm and new trades; the
// columns computed on new rows before they are stored; the auction starts
// posted to the main window (messages 2024 and 2025); and the predicates that
// keep those tables refreshed while their signal is on. Also the value
// formatters the main window attaches to transactions and tables.
//
// The handlers run for every row of every refresh packet while a data block
// is decoded, so they read columns resolved once per store preparation
// (FindColumns) and neither look a column up by name nor allocate for a row
// they leave alone. User-interface thread only.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "marketdata/description/message.h"
#include "rtl/date_time.h"
#include "rtl/ref.h"
#include "rtl/variant.h"

class QAction;

namespace controls {
class TVyxBrowseAction;
}  // namespace controls

namespace foundation {
class ISignalManager;
}  // namespace foundation

namespace risk {
class TTrdAccTable;
}  // namespace risk

namespace table {
class TVyxColumn;
class TVyxParams;
class TVyxRecord;
class TVyxStore;
class TVyxTable;
}  // namespace table

namespace edition {

class TKVSignalSettings;

// The auction starts the main window posts to itself.
inline constexpr uint32_t kMsgDpAuctionStart = 2024;
inline constexpr uint32_t kMsgMMAuctionStart = 2025;
// How near an auction's start must be, in whole minutes, to be announced.
inline constexpr int kAuctionStartMinutes = 14;

// Whole minutes between two moments of the trading system's clock, either
// order. A moment without a date (a time of day only) is placed on the day
// of Now nearest to it, so an event just after midnight is minutes away from
// a clock just before it, not a day.
int64_t WholeMinutesBetween(rtl::TDateTime Now, rtl::TDateTime Moment);

// What the observers need of the main window. The main window provides it
// (TfmMain); tests provide their own.
class ITableObserversHost {
public:
  virtual ~ITableObserversHost() = default;
  // The main window's browse or other action of that code, or none.
  virtual QAction* MainAction(const QString& Code) = 0;
  virtual bool ActionAccessible(QAction* Action) = 0;
  // Presence of an action in this session (hidden when absent).
  virtual void CheckActionPresence(QAction* Action, bool Present) = 0;
  // The principal session's interface description; none without one.
  virtual marketdata::TZarelMessage* FindTable(const QString& Name) = 0;
  virtual marketdata::TZarelMessage* FindTransaction(const QString& Name) = 0;
  // The logged-on firm.
  virtual QString FirmID() = 0;
  // The edition profile's signals; none without a profile.
  virtual TKVSignalSettings* SignalSettings() = 0;
  virtual foundation::ISignalManager* SignalManager() = 0;
  virtual void SignalManagerBeginUpdate() = 0;
  virtual rtl::TDateTime SystemDateTime() = 0;
  // Posts Msg to the main window (delivered after the packet is decoded).
  virtual void PostToMainWindow(uint32_t Msg) = 0;
  // The reports module's rule: the unsettled trade may go into a report.
  virtual bool IsReportable(table::TVyxRecord* Row) = 0;
  // Some row of the main window's reports table is marked.
  virtual bool ReportsMarked() = 0;
  // The positions module's collateral account of the firm's trading account
  // (unassigned for none), and its trading-account table (none without one).
  virtual rtl::Variant CpCollateralAccount(const rtl::Variant& FirmID, const rtl::Variant& TradingAccount) = 0;
  virtual risk::TTrdAccTable* TrdAccs() = 0;
  // The main window's broker-reference formatting of a transaction's
  // parameter; false leaves the text as it is.
  virtual bool FormatParamValue(const QString& TransName, const table::TVyxParams* Params, const QString& Name,
                                QString& Text) = 0;
};

// The columns the handlers read, found in the store's tables; a missing
// table or column is nullptr and its rule is skipped.
struct TObservedColumns {
  struct {
    table::TVyxTable* Table = nullptr;
    table::TVyxColumn *UrgencyFlag = nullptr, *Status = nullptr, *Type = nullptr, *Confirmed = nullptr,
                      *FirmID = nullptr, *SettleCode = nullptr, *TrdAccID = nullptr, *SettleTrdAccID = nullptr,
                      *BankID = nullptr, *SettleBankID = nullptr, *ClearingTrdAcc = nullptr, *DepAccID = nullptr,
                      *FirmUse = nullptr;
  } UsTrades;
  struct {
    table::TVyxTable* Table = nullptr;
    table::TVyxColumn *TradeType = nullptr, *BuySell = nullptr, *DepositIntent = nullptr, *CorpIntent = nullptr;
  } Trades;
  struct {
    table::TVyxTable* Table = nullptr;
    table::TVyxColumn *Status = nullptr, *UserID = nullptr, *CpFirmID = nullptr, *FromFirmID = nullptr;
  } Negdeals;
  struct {
    table::TVyxTable* Table = nullptr;
    table::TVyxColumn* FirmID = nullptr;
  } Users;
  struct {
    table::TVyxTable* Table = nullptr;
    table::TVyxColumn *Type = nullptr, *Status = nullptr, *Time = nullptr;
  } TradeTime;
  struct {
    table::TVyxTable* Table = nullptr;
    table::TVyxColumn *Status = nullptr, *Period = nullptr, *StartTime = nullptr;
  } AuctStats;
};

class TTableObservers {
public:
  explicit TTableObservers(ITableObserversHost& aHost);
  ~TTableObservers();
  TTableObservers(const TTableObservers&) = delete;
  TTableObservers& operator=(const TTableObservers&) = delete;

  // At connect: the six handlers, each only when its action is accessible,
  // and the formatters. Observers of an earlier connection are dropped.
  void InitializeDataHandlers(table::TVyxStore* Store);
  // At each store preparation: the columns the handlers read.
  void FindColumns(table::TVyxStore* Store);
  // Forgets the columns: the store goes, and until the next preparation the
  // handlers leave every row alone.
  void Clear();
  // Takes the observers off the tables of the current description (the
  // window goes while its session may live on).
  void Detach();

  // Wiring: the action's table in the interface description gets a new
  // observer; a missing table or action wires nothing.
  void ObserveTable(QAction* Action, marketdata::TUpdateEvent OnUpdate, marketdata::TRefreshEvent OnRefresh);
  void ObserveTableAuto(QAction* Action, marketdata::TUpdateEvent OnUpdate, bool AutoRefresh);

  // ---- Update handlers ----
  void ReceivedNegdealsChanged(marketdata::TZarelMessage* Sender, table::TVyxRecord* Row,
                               marketdata::TUpdateReason Reason, marketdata::TUpdateMoment Moment, uint32_t Changed);
  void UsTradesChanged(marketdata::TZarelMessage* Sender, table::TVyxRecord* Row, marketdata::TUpdateReason Reason,
                       marketdata::TUpdateMoment Moment, uint32_t Changed);
  void IndexesChanged(marketdata::TZarelMessage*, table::TVyxRecord*, marketdata::TUpdateReason,
                      marketdata::TUpdateMoment, uint32_t) {}
  void TradesChanged(marketdata::TZarelMessage* Sender, table::TVyxRecord* Row, marketdata::TUpdateReason Reason,
                     marketdata::TUpdateMoment Moment, uint32_t Changed);
  void TradeTimeChanged(marketdata::TZarelMessage* Sender, table::TVyxRecord* Row, marketdata::TUpdateReason Reason,
                        marketdata::TUpdateMoment Moment, uint32_t Changed);
  void AuctStatsChanged(marketdata::TZarelMessage* Sender, table::TVyxRecord* Row, marketdata::TUpdateReason Reason,
                        marketdata::TUpdateMoment Moment, uint32_t Changed);

  // ---- Refresh predicates ----
  void NegdealsRefreshRequired(marketdata::TZarelMessage* Sender, intptr_t ViewID, bool& Required);
  void UsTradesRefreshRequired(marketdata::TZarelMessage* Sender, intptr_t ViewID, bool& Required);
  void TradesRefreshRequired(marketdata::TZarelMessage* Sender, intptr_t ViewID, bool& Required);
  void AuctStatsRefreshRequired(marketdata::TZarelMessage* Sender, intptr_t ViewID, bool& Required);

  // ---- Formatters ----
  // The broker-reference formatter on each named transaction the
  // description holds.
  void AddBrokerRefFormatter(const QStringList& Names);
  // FormatPriceYield on each named transaction, else table.
  void AddPriceYieldFormatter(const QStringList& Names);
  // A multi-line formatter on TRANINFO of each action's table that has it;
  // the TransferInfo action is present only when one was found.
  void AddTranInfoFormatters(const QList<QAction*>& Actions, table::TVyxStore* Store);
  // PRICE with 2 decimals when PRICEYIELDENTERTYPE begins with 'Y'.
  static void FormatPriceYield(marketdata::TZarelMessage* Sender, marketdata::TZarelField* Field,
                               const rtl::Variant& Value, int Decimals, const table::TVyxParams* Params,
                               QString& Text);

  static const QStringList& BrokerRefTransactions();
  static const QStringList& PriceYieldTransactions();

  const TObservedColumns& Columns() const { return fCols; }
  // The tables observed now, in wiring order.
  const std::vector<marketdata::TZarelMessage*>& ObservedTables() const { return fObserved; }

private:
  // The action's table gets the observer MakeObserver makes, when it exists.
  void Wire(QAction* Action, const std::function<rtl::Ref<marketdata::IMessageObserver>()>& MakeObserver);
  controls::TVyxBrowseAction* Browse(const char* Code);
  bool Accessible(const char* Code);
  // Signal or forget Row's event of Action (its code).
  void Signal(controls::TVyxBrowseAction* Action, table::TVyxRecord* Row, bool Silent);
  void Forget(controls::TVyxBrowseAction* Action, table::TVyxRecord* Row);
  // CPFIRMID holds the logged-on firm.
  bool IsOwnFirm(table::TVyxRecord* Row, table::TVyxColumn* Column) const;
  void PrepareNewUsTrade(table::TVyxRecord* Row);
  bool AuctionNear(table::TVyxRecord* Row, table::TVyxColumn* Time);

  ITableObserversHost& fHost;
  TObservedColumns fCols;
  // The firm as the store's 8-bit text, for comparing cells in place.
  QByteArray fFirmAnsi;
  QString fFirm;
  const QByteArray fClearingBankAnsi;
  std::vector<rtl::Variant> fUserKey;
  // The signal actions, found once when the observers are wired.
  controls::TVyxBrowseAction *fReceivedNegdeals = nullptr, *fUsTrades = nullptr, *fMarginCalls = nullptr,
                             *fNonConfirmedTrades = nullptr, *fTrades = nullptr;
  struct TWired {
    QString Table;
    marketdata::TZarelMessage* Message;
    rtl::Ref<marketdata::IMessageObserver> Observer;
  };
  std::vector<TWired> fWired;
  std::vector<marketdata::TZarelMessage*> fObserved;
  rtl::Ref<marketdata::IValueFormatter> fBrokerRefFormatter;
  rtl::Ref<marketdata::IValueFormatter> fPriceYieldFormatter;
};

}  // namespace edition
