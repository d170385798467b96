// The deposit module and the base of the auxiliary-connection modules.
// TmdlDeposit owns the auxiliary connection: the store "AUX", the trading
// client "AUX" that the facade's session timer connects once the trading
// session is up, and the table helpers of that store while it exists; it
// carries the deposit windows, the withdrawal dialogs and the administrative
// actions of the auxiliary service (its catalogue is the resource
// ":/quotes/deposit_actions.json"), and makes the quotes module.
// Names of the auxiliary session's tables and transactions carry "aux:".
// One instance at a time (Instance). User-interface thread only: the
// broadcasts, the action handlers and the client's events all arrive there.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "connection/library/jobs.h"
#include "connection/session/session_coordinator.h"
#include "controls/actions/context_action.h"
#include "foundation/application/broadcasts.h"
#include "foundation/rights/access_manager.h"
#include "marketdata/library/facade_calls.h"
#include "shell/main_actions.h"
#include "shell/plugin_panel.h"
#include "table/item.h"
#include "table/table_fwd.h"
#include "transactions/transaction_dialog.h"
#include "windows/base_child.h"
#include "windows/feature_modules.h"

class QMenu;

namespace connection {
class TIvraManager;
class TZynClient;
}  // namespace connection
namespace controls {
class TCustomImageList;
class TVyxBrowseAction;
}  // namespace controls
namespace shell {
class TfmBaseMain;
}  // namespace shell
namespace windows {
class TRegisterRelationsBroadcast;
}  // namespace windows

namespace quotes {

class TmdlQuotes;

// ---- The base of the auxiliary-connection modules ----

// Their own image lists, merged into the main window's list at a base index,
// and their default desktop sheet, the resource "<Module>_sheet_layout".
class TmdlBasePlugin : public windows::TmdlHBBaseActions {
  Q_OBJECT

public:
  explicit TmdlBasePlugin(QObject* Owner = nullptr);

  // Owned by the module.
  controls::TCustomImageList* Images16() const { return fImages16; }
  controls::TCustomImageList* Images24() const { return fImages24; }

  // The module's default sheet; Force asks before replacing a present one
  // and reports a module without such a sheet.
  void LoadDefaultLayout(bool Force);
  // Appends the module's images to the main window's and moves every action
  // whose image index is BaseIndex or more onto them; lower indexes keep
  // pointing into the main window's own images. The main window keeps one
  // list for both sizes, so the 16-pixel images are the ones appended.
  void MergeModuleImages(int BaseIndex);

protected:
  // The bytes of a compiled-in resource of the module; a missing one is a
  // broken build (an assertion fails).
  static QByteArray ModuleResource(const QString& Path);
  // Loads a module catalogue into the module's actions, with what only module
  // catalogues say: the store of table and execute actions, a window's table
  // to load, and the help topic of a handler action (property kHelpProperty).
  void LoadModuleCatalogue(const QByteArray& Document);
  // Appends to Menu an item named ItemName that shows Action's text and
  // states and runs it with the main window as the component that fired it.
  QAction* AddMenuItem(QMenu* Menu, QAction* Action, const QString& ItemName);
  // Binds the handler the catalogue names for Event ("execute" or
  // "prepare") to Module's member of that name in Runs; false when Runs has
  // none (or there is no action).
  template <class M>
  using TContextHandlers = QHash<QString, void (M::*)(QObject*, const rtl::Ref<table::IVyxContext>&)>;
  template <class M>
  static bool BindContextHandler(M* Module, controls::TVyxContextAction* Action, const char* Event,
                                 const TContextHandlers<M>& Runs) {
    const auto handler = Action ? Runs.value(shell::ActionHandlerName(Action, Event)) : nullptr;
    if (!handler) return false;
    auto bound = [Module, handler](QObject* Sender, const rtl::Ref<table::IVyxContext>& Context) {
      (Module->*handler)(Sender, Context);
    };
    if (QLatin1String(Event) == QLatin1String("prepare"))
      Action->OnPrepare = std::move(bound);
    else
      Action->OnExecute = std::move(bound);
    return true;
  }

private:
  controls::TCustomImageList* fImages16;
  controls::TCustomImageList* fImages24;
};

// The property holding a handler action's help topic.
inline constexpr const char* kHelpProperty = "moduleHelpContext";

// ---- The auxiliary store's table helpers as the module sees them ----

// What the module asks of the table helpers of the store "AUX" while the store
// exists; made at store creation, freed at its reset.
class IDepositStorage {
public:
  virtual ~IDepositStorage() = default;
  // Applies what the helpers keep pending until the next session-timer tick.
  virtual void ZarelSessionTimer() = 0;
  // DEPOSIT_SEC of the store; none while it is missing.
  virtual table::TVyxTable* DepositSecs() = 0;
  // The deposit exists and its rate type is 'L' (a floating rate).
  virtual bool FloatingRateDeposit(int64_t DepositNo) = 0;
  // The DEPOSIT_SEC rows of the security and currency that suit a deposit
  // withdrawal, by term; a new view the caller frees, its filter in Filter.
  virtual table::TVyxView* SuitableBoards(const rtl::Variant& SecCode, const rtl::Variant& CurrencyID,
                                          std::unique_ptr<table::TParamsFilter>& Filter) = 0;
};
using TDepositStorageFactory = std::function<std::unique_ptr<IDepositStorage>(
    table::TVyxStore* Store, connection::TIvraManager* Manager, bool IsAdmin)>;
// Replaces how the module makes its storage; empty: the auxiliary store's
// table helpers (TDepositStorage), which compute terms, offers and quote links.
void SetDepositStorageFactory(TDepositStorageFactory Factory);

// ---- The deposit module ----

inline constexpr const char* kAuxSessionID = "AUX";
inline constexpr const char* kAuxPrefix = "aux:";
// The auxiliary client is the principal of its own session group (its own
// store, description and executor), so its system index is 0; the library
// gives its connection a handle of its own.
inline constexpr int32_t kAuxSystemIndex = 0;
inline constexpr int kModuleImageBase = 500;
// Board order-method bit of the central-counterparty REPO negotiated deals.
inline constexpr uint32_t kCcpRepoNegdealBit = 1u << 21;

// A table or transaction name of the auxiliary session: kept when it names a
// session ("HB:SECUNIQ"), else "aux:" in front (also before a leading ":").
QString AuxTableName(const QString& Name);

class TmdlDeposit : public TmdlBasePlugin, public foundation::IExtAccessManager {
  Q_OBJECT
  Q_PROPERTY(QString ModuleName READ ModuleName WRITE SetModuleName)
  Q_PROPERTY(QString ModuleDescription READ ModuleDescription WRITE SetModuleDescription)
  Q_PROPERTY(QString ModuleMenuCaption READ ModuleMenuCaption WRITE SetModuleMenuCaption)
  Q_PROPERTY(QString ConnectionDrop READ ConnectionDrop WRITE SetConnectionDrop)

public:
  // Builds the catalogue and makes the quotes module with the same owner.
  explicit TmdlDeposit(QObject* Owner = nullptr);
  ~TmdlDeposit() override;

  // The module that exists, or none.
  static TmdlDeposit* Instance();
  // The program's start: the auxiliary store's configuration and the
  // module's texts are registered before any module exists.
  static void RegisterStartup();
  // The module's catalogue document.
  static QByteArray Catalogue();

  connection::TZynClient* Client() const { return fClient.get(); }
  table::TVyxStore* Store() const { return fStore.get(); }
  bool Connected() const { return fConnected; }
  IDepositStorage* Storage() const { return fStorage.get(); }
  shell::TPluginStatusPanel* StatusPanel() const { return fStatusPanel; }
  controls::TVyxActionRoles UserRole() const { return fUserRole; }
  QMenu* MainMenu() const { return fMainMenu; }
  QMenu* StatusPanelMenu() const { return fStatusPanelMenu; }
  TmdlQuotes* Quotes() const { return fQuotes; }

  const QString& ModuleName() const { return sModuleName; }
  void SetModuleName(const QString& Value) { sModuleName = Value; }
  const QString& ModuleDescription() const { return sModuleDescription; }
  void SetModuleDescription(const QString& Value) { sModuleDescription = Value; }
  const QString& ModuleMenuCaption() const { return sModuleMenuCaption; }
  void SetModuleMenuCaption(const QString& Value) { sModuleMenuCaption = Value; }
  const QString& ConnectionDrop() const { return sConnectionDrop; }
  void SetConnectionDrop(const QString& Value) { sConnectionDrop = Value; }

  void Localize() override;
  QString GetModuleName() const override { return sModuleName; }
  // Handled is set; whether the auxiliary client is connected.
  bool IsOnline(bool& Handled) const;
  void HandleBroadcast(foundation::TBroadcast* Broadcast) override;

  // A transaction dialog of the class named DialogClass (none: no board suits
  // the operation), over the main store, shown modally; the modal result.
  // While the auxiliary connection is down the user is told and nothing opens.
  int ShowDialog(QObject* AOwner, const QString& ADialogClass, table::TVyxParams* AParams,
                 transactions::TDialogMode AMode, const QString& aConfirmMessage = QString(),
                 const QString& aTransactionName = QString(), int aHelpContext = -1);
  // A transaction known to the auxiliary description by exactly that name
  // goes to the auxiliary executor; any other name to the facade, which
  // routes a prefixed name to its session. With a completion handler the job
  // asks for an emergent refresh.
  void Execute(const QString& aTransName, const table::TVyxParams* aParams,
               const connection::TZarelJobDoneEvent& aOnDone = {});
  intptr_t LoadTable(const QString& aTableName, const table::TVyxParams* aParams, bool aComplete,
                     marketdata::TZarelJobDoneEvent aOnDone, marketdata::TTableLoadType aLoadType);
  void LoadTableAndRefresh(const QString& aTableName, const table::TVyxParams* aParams, bool aComplete,
                           table::TVyxView* aTargetView);
  // The validators' answer on a copy of Params in batch mode is "go on".
  bool ValidateTransaction(QWidget* APopupParent, const QString& Name, table::TVyxParams* Params);

  // The DEPOSIT_SEC rows of the security and currency with a term, ordered by
  // term, whose board takes CCP REPO orders (bit 20 and bit 0 or 1) and has no
  // floating rate. The caller owns the view and the filter; none without a
  // storage or its table.
  table::TVyxView* GetSuitableBoards(const rtl::Variant& SecCode, const QString& CurrencyID,
                                     std::unique_ptr<table::TParamsFilter>& Filter);
  table::TVyxView* GetSuitableBoards(table::TVyxRecord* DepositRow, std::unique_ptr<table::TParamsFilter>& Filter);
  // Menu gets one item per suitable board of DepositRow (its term, then the
  // best offer), each opening that board's withdrawal order book.
  void UpdateBoardsMenu(table::TVyxRecord* DepositRow, QMenu* Menu);
  // "\t<amount>   <rate>%" of the row's best offer; empty without one.
  static QString OfferText(table::TVyxRecord* Row);

  bool IsDepositAccount(table::TVyxRecord* TrdAccRow) const;
  bool IsDepositAccount(const rtl::Variant& Account, const rtl::Variant& FirmID) const;
  bool IsDepositOrder(table::TVyxParams* Params) const;
  bool IsDepositOrder(table::TVyxRecord* Row) const;
  void NotConnectedError();

  // The action roles of a role name; the last answer is cached. A name the
  // module does not know gives no role (logged once per name).
  controls::TVyxActionRoles UserRoleSet(const QString& RoleName);
  bool IsExchangeRole() const;
  // Asked for the module's actions without a permission row. While a desktop
  // loads every action is allowed; the answers given then are decided again
  // once the load has ended.
  bool ActionAllowed(QAction* Action, const QString& RoleName);
  bool Accessible(QAction* Action, const QString& aUserRole) override { return ActionAllowed(Action, aUserRole); }
  void ShowConnectionInfo();

  // The set-up steps of the main window's creation, in their order.
  void RegisterDefaults();
  void CreateConnection();
  // Moves the module's menu items before their anchors in MainForm's menus
  // and adds the accept item to its received-negotiated-deals group.
  void MergeMenus(QObject* MainForm);
  void ReleaseConnection();

  // The window class of a browse action's code (DepDeposits, DepOrderbook
  // ...), which the main window's creation registers with the child-window
  // factory; the deposit windows name theirs before the main window is made.
  static void RegisterWindowClass(const QString& Code, windows::TBaseChildClass Class);

  // ---- Handlers of the catalogue ----
  void DepDefaultLayoutExecute();
  void DepOrderbookUpdate(table::TContainedAction* Sender);
  void DepOrderEnterExecute(QObject* Sender, const rtl::Ref<table::IVyxContext>& Context);
  void DepNegdealEnterExecute(QObject* Sender, const rtl::Ref<table::IVyxContext>& Context);
  void DepDepositDetlUpdate(table::TContainedAction* Sender);
  void DepDepositDetlPrepare(QObject* Sender, const rtl::Ref<table::IVyxContext>& Context);
  void miDepOrderbookMenuPopup(QMenu* Sender);
  void DepOrderbookMenuExecute() {}
  void DepNegdealAcceptExecute(QObject* Sender, const rtl::Ref<table::IVyxContext>& Context);
  void DepNegdealAcceptUpdate(table::TContainedAction* Sender);
  void DepOrderEnterCtxUpdate(table::TContainedAction* Sender);

  // A catalogue action by name; none when absent.
  controls::TVyxContextAction* Action(const QString& Name) const;

private:
  void LoadCatalogue();
  void BindHandlers();
  void BuildMenus(const QByteArray& Document);
  void ClientJobDone(connection::TZynClient* Client, connection::TZarelJob* Job);
  void ClientStateChanged(connection::TZynClient* Client, marketdata::TZarelClientState State);
  void ClientProblems();
  void ClientStoreCreate(table::TVyxStore* Store);
  void ClientStoreReset();
  void ColorStatusPanel();
  void UpdateTradesAccess();
  void LoadSignalTables();
  void SessionTimerStep();
  void CloseDepositDialogs();
  void RegisterRelations(windows::TRegisterRelationsBroadcast* Broadcast);
  void SessionUIDChange(foundation::TBroadcast* Broadcast);
  void ExecuteAction(foundation::TExecuteActionBroadcast* Broadcast);
  void PrepareCopyParams(table::TVyxParams* Params, bool WithValue);
  void BoardItemClick(table::TVyxRecord* Row);
  void RecheckAllowedAfterLoad();
  shell::TfmBaseMain* MainWindow() const;
  table::IVyxBrowser* ActiveBrowser() const;
  bool OneCurrentRow(table::IVyxBrowser* Browser) const;
  QString ActiveCode() const;
  connection::IIvraExecutor* AuxExecutor() const;
  bool ClientConfigured() const;

  std::unique_ptr<connection::TZynClient> fClient;
  table::VyxPtr<table::TVyxStore> fStore;
  bool fConnected = false;
  std::unique_ptr<IDepositStorage> fStorage;
  bool fNeedChidrenUpdate = false;
  QPointer<shell::TPluginStatusPanel> fStatusPanel;
  // Reasons 0 to 31 heard since the last closed trading session.
  uint32_t fFiredEvents = 0;
  QString fCachedRoleStr;
  controls::TVyxActionRoles fCachedRole;
  controls::TVyxActionRoles fUserRole;
  QString sModuleName;
  QString sModuleDescription;
  QString sModuleMenuCaption;
  QString sConnectionDrop;

  TmdlQuotes* fQuotes = nullptr;
  // Widgets cannot be children of the module: it frees them itself.
  QMenu* fMainMenu = nullptr;
  QMenu* fStatusPanelMenu = nullptr;
  connection::TIvraManager* fManager = nullptr;
  // Role names already reported as unknown.
  QStringList fUnknownRoles;
  // Actions allowed while a desktop was loading, to be decided again after.
  QList<QPointer<QAction>> fAllowedWhileLoading;
  bool fRecheckQueued = false;
};

}  // namespace quotes
