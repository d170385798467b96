// The securities edition's main window: the shell's main window with the
// choice of transaction dialog by a board's order methods, the order types a
// security row offers, the order-packet kinds, the administrator rules and
// the separated quote and negotiated-deal books. Handlers of the edition's
// actions ask ShowOrderDialog and ShowNegdealDialog which dialog to open.
// User-interface thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "edition/book_updates.h"
#include "edition/cell_formats.h"
#include "edition/edition_actions.h"
#include "edition/edition_handlers.h"
#include "edition/market_helpers.h"
#include "edition/mm_stats.h"
#include "shell/main_window.h"
#include "transactions/transaction_dialog.h"

class QMenu;
class QToolBar;
class QToolButton;

namespace table {
class TParamsFilter;
class TVyxParams;
class TVyxRecord;
class TVyxView;
}  // namespace table

namespace marketdata {
class TZarelParamedJob;
}  // namespace marketdata

namespace connection {
class TZarelJob;
class TZynClient;
}  // namespace connection
namespace controls {
class TVyxBrowseAction;
class TVyxLookupCombo;
}  // namespace controls
namespace elements {
class TUserFirmJunction;
}  // namespace elements
namespace windows {
class TBankAccGlobalFilter;
class TMasterPeer;
}  // namespace windows

namespace edition {

class IStartupRegistries;
class ITableObserversHost;
class TKvStorage;
class TTableObservers;

// The order-method bits of a board as the edition reads them.
enum : uint32_t {
  omOrders = 0x3,
  omNegdeals = 0x4,
  omTransfers = 0x8,
  omExtRepo = 0x400,
  omQuotes = 0x10000,
  omRepoBook = 0x40000,
  omCcpRepoOrders = 0x100000,
  omCcpRepoNegdeals = 0x200000,
  omBktRepo = 0x2000000,
  omExtRepoQuotes = 0x10000000,
  omOtcTrades = 0x20000000,
};

// Instrument types that choose dialog variants.
inline constexpr char16_t kDepositInstrument = u'Z';
inline constexpr char16_t kSwapInstrument = u'W';
inline constexpr char16_t kMoneyInstrument = u'C';
inline constexpr char16_t kNoNegdealInstrument = u'?';

// Installs itself as the market the edition's helpers read while it exists.
class TfmMain : public shell::TfmBaseMain, public IEditionMarket, public IMarketMakerSettings {
  Q_OBJECT

public:
  explicit TfmMain(shell::TMainWindowNeighbours aNeighbours);
  ~TfmMain() override;

  // The edition window while it exists, else none.
  static TfmMain* MainFormInstance();

  // The edition's start-up, once, after the interface names are set and
  // before the application's own start-up (edition_startup.h); the first
  // over the program's registries.
  static void UnitInitialization();
  static void UnitInitialization(IStartupRegistries& Registries);

  // ---- IEditionMarket ----
  QString UserFirmID() override;
  table::TVyxStore* MainStore() override { return TfmBaseMain::MainStore(); }

  // ---- IMarketMakerSettings: the profile's (main_creation.cpp) ----
  foundation::TSignalItemSettings* SignalMMStats() override;
  foundation::TSignalItemSettings* SignalMMStatsExt() override;
  bool MarketMakerFlag() override;

  const QString& TrdAccOrderTypes() const { return fTrdAccOrderTypes; }
  // The dialog classes the handlers and the packet kinds open by name.
  static QString SecTransferDialogClass() { return QStringLiteral("TdlgTransSecTransferA"); }
  static QString ExtTradeDialogClass() { return QStringLiteral("TdlgTransExtTradeA"); }
  static QString SecTransferComplexDialogClass() { return QStringLiteral("TdlgTransSecTransferComplexA"); }

  // ---- Dialog choice ----
  // A security row whose QUOTEBASIS is not "F".
  virtual bool IsQuoteBasisPrice(table::TVyxRecord* SecRow);
  // Cleans the parameters of a negotiated deal or REPO order before its
  // dialog is filled; Mask: the order methods whose REPO quantity rules apply.
  virtual void AdjustRepoParams(table::TVyxParams* Params, uint32_t Mask);
  // Dialog class names; empty: no dialog fits.
  virtual QString GetOrderDialogClass();
  virtual QString GetCcpRepoOrderDialogClass(char16_t InstrType);
  virtual QString GetNegdealDialogClass(char16_t InstrType, uint32_t OrderMethods);
  virtual QString GetQuoteDialogClass(uint32_t OrderMethods);

  // Open the dialog that fits the board and security of Params; false when
  // none fits (nothing is opened or reported then).
  bool ShowOrderDialog(table::TVyxParams* Params, transactions::TDialogMode Mode);
  bool ShowNegdealDialog(table::TVyxParams* Params, transactions::TDialogMode Mode);

  // The instrument type of a transaction: deposit when its account is a
  // deposit account, else the security's.
  char16_t TransactionInstrumentType(table::TVyxParams* Params);
  // The board's order methods of Params or of a row; 0 without a session.
  virtual uint32_t BoardOrderMethods(table::TVyxParams* Params);
  virtual uint32_t BoardOrderMethods(table::TVyxRecord* Row);
  // The security Params name; none without a session.
  virtual table::TVyxRecord* TransactionSecurity(table::TVyxParams* Params);
  virtual bool IsPrimarySecurity(table::TVyxRecord* SecRow);

  // ---- Administrators ----
  // Raises when USERFIRMID names no user of the firm (administrators only).
  void EnsureUserFirmID(table::TVyxParams* Params);
  // USERFIRMID made a valid user of the firm (administrators only).
  void AdjustUserFirmID(table::TVyxParams* Params);
  // The withdraw-all actions, in menu order; those not in the program are left out.
  void EnumWdAllActions(QList<QAction*>& Actions);
  // "OPR_" for an administrator, else empty.
  QString AdminPrefix();

  // ---- Hooks of the shell's main window ----
  void ListRoleNames(QStringList& Names) override;
  void RoleDisplayName(QString& Text) override;
  void EnumOrderTypes(QStringList* List, table::TVyxRecord* Row, QObject* Window) override;
  bool IsAdministrator() override;
  bool AdminMightTrade() override;
  void GetOrderPackets(transactions::TOrderPacketManager* PacketManager) override;
  controls::TVyxContextAction* FindContextAction(QObject* Owner, const QString& Code) override;
  void ApplyActionPermissions(const QString* UserRole, table::TVyxMarketTypes Markets, uint32_t OrderMethods) override;
  // Liquidation netting: its status in the caption, its end with the session
  // and with another user.
  void UpdateModeStatus(QString& Text) override;
  void SessionOpened() override;
  void SessionClosed(bool Abnormal) override;
  // The placement agents go with the store they were read from.
  void StoreDestroyed(connection::TZynClient* Client, table::TVyxStore* Store) override;
  void CancelOperations() override;
  // ---- Session hooks (main_creation.cpp; the security rows and the timer: session_hooks.cpp) ----
  void PrepareBoardsSelection(bool& NeedToChoose) override;
  void RegisterValueSets(marketdata::TValueSets* Sets) override;
  // The separated books offered when not an administrator or when the
  // profile separates them; else the common books.
  void SetupOptions() override;
  // The change-mask bit of a security's settlement dates.
  static constexpr uint32_t kSettleDatesChanged = 0x100;
  void SecuritiesRecordChanged(marketdata::TZarelMessage* Message, table::TVyxRecord* Row,
                               marketdata::TUpdateReason Reason, marketdata::TUpdateMoment Moment,
                               uint32_t ChangedFields) override;
  void SessionTimer(int Tick) override;
  // ---- Session hooks by the user's firm (session_hooks.cpp) ----
  // A treasury firm's users get the treasury role's interface customisation as well.
  void CustomizeForRole() override;
  // "%" and the bank-account filter's parameter name: its value while it applies.
  void ResolveParamDefault(table::TVyxParam* Param, bool& Resolved) override;
  // The bank-account filter's list and widenings follow the firm chosen.
  void ApplyFirmFilter() override;
  // Which of the edition's entries the session offers (before its row observers are wired).
  void CheckEditionPresence(table::TVyxStore* Store);
  // The store's buy/sell texts and account hints, and the confirmation
  // entries by the unsettled trades' columns, once per session.
  void PrepareEditionDrawing();
  // The reports module's received reports in the signal menu.
  void SetupReportsSignal(bool AllowResignal);

  // ---- Session set-up (session_setup.cpp) ----
  void RequestInitialTables() override;
  void StoreCreated(connection::TZynClient* Client, table::TVyxStore* Store) override;
  void SetupUserInterface(connection::TZynClient* Principal) override;
  void SettingsChanged(QDialog* Preferences) override;
  void ApplyBankAccFilter() override;
  // The program's user-firm junction (the window makes it for an
  // administrator's session when there is none); none otherwise.
  elements::TUserFirmJunction* BrokerJoin() const;
  // The toolbar filter by bank account and its master, while the session has the table.
  windows::TMasterPeer* BankAccMaster() const { return fBankAccMaster; }
  windows::TBankAccGlobalFilter* BankAccFilter() const { return fBankAccFilter.get(); }
  controls::TVyxLookupCombo* BankAccLookup() const { return lcBankAccFilter; }
  QToolButton* BankAccApplyButton() const { return BankAccApply; }
  // ---- Table observers, signals and auction starts (main_observers.cpp) ----
  void InitializeDataHandlers(connection::TIvraManager* Facade, table::TVyxStore* Store) override;
  void PrepareDrawing() override;
  void SetupSignals(bool AllowResignal) override;
  void LoadSignalTables() override;
  TTableObservers* TableObservers() const { return fTableObservers.get(); }
  // What the format handlers read, cached when drawing is prepared.
  const TCellFormatCache& CellFormats() const { return fCellFormats; }
  // Messages 2024 and 2025: the auction's window opened when its signal is on.
  void AuctionStarted(uint32_t Msg);

  // ---- The action catalogue (edition_actions.h) ----
  const TEditionCatalogue& Catalogue() const { return fCatalogue; }
  // The tool bars and tool windows the catalogue made, in its order.
  const QList<QToolBar*>& CatalogueToolbars() const { return fCatalogueBars; }
  // The order book without yields, for securities not priced in percent:
  // a copy of Orderbook under the code "OrderbookEQ", made with the catalogue.
  controls::TVyxBrowseAction* OrderbookEQ() const { return fOrderbookEQ; }

  // ---- Handlers the catalogue binds by name (edition_handlers.h) ----
  VYX_EDITION_HANDLER_DECLARATIONS
  // The shell's SendMsg prepared as the edition wants it: after the shell's
  // own rule, a message keeps its prefilled addressee only from the windows
  // whose rows name one. Bound over the shell's handler by BindSendMsgPrepare.
  void SendMsgPrepare(QObject* Sender, const rtl::Ref<table::IVyxContext>& Context);
  void BindSendMsgPrepare();
  // The completion of a row's information request: the job's error, or the
  // window Show makes of the answer.
  void RowInfoLoaded(marketdata::TZarelParamedJob* Job,
                     void (*Show)(QWidget* Owner, table::TVyxStore* Store, table::TVyxParams* Params));

protected:
  // ---- Creation (main_creation.cpp) ----
  void FormCreate() override;
  // Frees what the creation made, run by the destructor before the shell's
  // own destruction (which the shell's destructor runs): the junction and the
  // storage read the window's store and tables.
  void FormDestroy() override;

  bool event(QEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  // The action running now was started by its shortcut key (the event
  // filter's flag), not from a menu or a button.
  bool StartedByShortCut() const { return fHandlingShortCut; }
  void LoadCatalogue(foundation::TActionList& List) override;
  void BuildCatalogueMenuBar(
      const std::function<QAction*(const QString& Name, const QString& Caption, QObject* Parent)>& MakeToggle) override;
  void RegisterToolbars() override;

private:
  // ---- Dialogs from the current row (row_dialogs.cpp) ----
  friend struct TRowDialogsSeam;
  // The basket security in SECCODE and the chosen one in LSECCODE.
  void ApplyBasketSecurity(table::TVyxParams* Params);
  bool IsUnderwriterFirm(table::TVyxParams* Params);
  // The completions of the withdrawals that start an edit, and the fresh
  // rows an edit or a deal from the book asks for; a load answers whether
  // it was queued.
  void OrderEditWithdrawn(QObject* Sender, connection::TZarelJob* Job);
  bool LoadOneOrder(table::TVyxParams* Params);
  void OneOrderLoaded(marketdata::TZarelParamedJob* Job);
  void UseOrderRow(table::TVyxParams* Params, table::TVyxRecord* Row);
  void NegdealEditWithdrawn(QObject* Sender, connection::TZarelJob* Job);
  bool LoadOneNegdeal(table::TVyxParams* Params, bool Accept);
  void OneNegdealLoaded(marketdata::TZarelParamedJob* Job);
  // A received deal's dialog in Mode (accept or counterparty edit), chosen by its board and instrument type.
  void OpenReceivedNegdeal(table::TVyxParams* Params, transactions::TDialogMode Mode);
  void RemoveBenchmarkParam(table::TVyxParams* Params);
  void CheckPrimaryDistParams(table::TVyxParams* Params);
  // The context's parameters after CheckPrimaryDistParams.
  void PrimaryDistParams(const rtl::Ref<table::IVyxContext>& Context, table::TVyxParams& Params);
  // The transfer order Number in Direction whose fields are those of Params.
  table::TVyxRecord* FindTransferOrder(int64_t Number, char16_t Direction, table::TVyxParams* Params);
  void PrepareNegdealListParams(table::TVyxParams* Params, const QString& Name);
  void PrepareQuoteListParams(table::TVyxParams* Params, const QString& Name);
  void ExtTradeEditWithdrawn(QObject* Sender, connection::TZarelJob* Job);
  void ExtTradeLoaded(marketdata::TZarelParamedJob* Job);
  void IssuerConcLimitsLoaded(marketdata::TZarelParamedJob* Job);
  void TrdAccInfoLoaded(marketdata::TZarelParamedJob* Job);
  // Predicates of the update handlers.
  bool CanOrderFromContext();
  bool CanAcceptNegdeal();
  bool IsActiveNonTreasuryRow(table::TVyxRecord* Row);
  bool IsAccruedInterestSec(table::TVyxRecord* Row);

  void CreateOrderbookEQ(foundation::TActionList& List);
  // What the book entries read of the active window, and the entries
  // themselves (looked up once: they live as long as the window).
  TBookWindowFacts BookWindowFacts();
  const TBookEntries& BookEntries();
  void UpdateBook(TBookEntry Entry, QObject* Sender);

  controls::TVyxBrowseAction* fOrderbookEQ = nullptr;
  // The shell's Prepare of SendMsg, run first by SendMsgPrepare.
  controls::TVyxExecuteEvent fBaseSendMsgPrepare;
  TBookEntries fBookEntries;
  bool fBookEntriesFound = false;
  TEditionCatalogue fCatalogue;
  QList<QToolBar*> fCatalogueBars;
  // The names of the catalogue's sub-menus, hidden while none of their entries shows.
  QStringList fCatalogueSubMenus;
  // The trading-account order types the window offers.
  QString fTrdAccOrderTypes = QStringLiteral("BSW");

  // ---- Session set-up (session_setup.cpp) ----
  void SessionSetupOpened();
  void SessionSetupClosed();
  void SetupBroker();
  void SetupBankAccFilter();
  void ReleaseBankAccFilter();
  void BankAccFilterChanged();
  bool BankAccFilterAccepts(table::TVyxRecord* Row);
  void ApplyShowWdAll();
  void ArrangeMenusForUser();
  void ApplyReceivedNegdealsMode();
  // The catalogue's or a data module's action of Name.
  QAction* SetupAction(const QString& Name);

  // The junction the window made; another one made first is used instead.
  std::unique_ptr<elements::TUserFirmJunction> fBrokerJoin;
  // The edition storage the window made at creation (owned by the window).
  TKvStorage* fKvStorage = nullptr;
  // The catalogue's captions of AllTrades and FilterByBankAcc, as designed.
  QString fSavedAllTradesCaption;
  QString fSavedFilterByBankAccCaption;
  windows::TMasterPeer* fBankAccMaster = nullptr;
  std::unique_ptr<windows::TBankAccGlobalFilter> fBankAccFilter;
  std::unique_ptr<table::TParamsFilter> fBankAccFilterParams;
  // The accounts the lookup lists, its list source; freed with the filter.
  table::TVyxView* fBankAccList = nullptr;
  // The catalogue's state of the options: the withdraw-all actions offered,
  // received deals hidden once answered.
  bool fDangerousActionsVisible = true;
  bool fReceivedNegdealsMode = false;
  // The bank-account filter's tool window and its controls (made with the tool bars).
  QToolBar* fBankAccToolbar = nullptr;
  controls::TVyxLookupCombo* lcBankAccFilter = nullptr;
  QToolButton* BankAccApply = nullptr;
  QToolButton* BankAccLink = nullptr;
  QToolButton* BankAccLowerLevel = nullptr;
  // The classic table menu's market-maker statistics sub-menu and its separator.
  QMenu* fClassicMMStatsMenu = nullptr;
  QAction* fClassicMMStatsSep = nullptr;
  // ---- Table observers (main_observers.cpp) ----
  std::unique_ptr<ITableObserversHost> fObserversHost;
  std::unique_ptr<TTableObservers> fTableObservers;
  bool fProcessingDpAuctionSignal = false;
  bool fProcessingMMAuctionSignal = false;
  // ---- Cell formats (cell_formats.cpp) ----
  void PrepareCellFormats();
  TCellFormatCache fCellFormats;
  // ---- Window preparation, links and the bank-account filter (window_prepare.cpp) ----
  // The firm filter of the tool bar is on.
  bool FirmFilterOn() const;
  // The row of the security-description table for a security row, by its code.
  table::TVyxRecord* SecurityDescription(table::TVyxRecord* SecRow);
  // Runs the catalogue's action Code as its menu entry would.
  void ExecuteMainAction(const char* Code);
  void BankAccLinkClick();
  void BankAccLowerLevelClick();
  void ToolbarPopupPopup();
};

}  // namespace edition
