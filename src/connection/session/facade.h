// The trading-system facade: the one object through which windows, dialogs
// and modules reach the trading system. It owns the trading ("HB") and
// clearing ("RE") clients and the session coordinator, routes every table or
// transaction name "ID:name" to the session of that client (a name without
// ":" to the trading session), forwards loads and transactions to the
// session's executor and keeps the further sessions connected while the
// trading session is. Exactly one exists at a time (Instance).
// User-interface thread only. Connection failures are reported by the
// clients, never by the facade.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "connection/session/session_coordinator.h"
#include "connection/library/jobs.h"
#include "foundation/application/broadcasts.h"
#include "foundation/application/feature_module.h"
#include "foundation/settings/connection_profiles.h"
#include "marketdata/library/facade_calls.h"
#include "table/table_fwd.h"
#include "table/table_helpers.h"
#include "table_actions/market_type.h"

class QWidget;

namespace marketdata {
class TZarelIface;
class TZarelMessage;
class TZynLibrary;
}  // namespace marketdata

namespace connection {

class TIvraClientFactory;
class TZynClient;

// The main window's session timer: sent on every tick; Online tells that the
// trading-system data are up to date.
class TZarelSessionTimerBroadcast : public foundation::TBroadcast {
public:
  explicit TZarelSessionTimerBroadcast(bool aOnline)
      : TBroadcast(foundation::irZarelSessionTimer), fOnline(aOnline) {}
  bool Online() const { return fOnline; }

private:
  bool fOnline;
};

// A session's identifier changed; Client is the trading client whose it is.
class TSessionUIDChangeBroadcast : public foundation::TBroadcast {
public:
  explicit TSessionUIDChangeBroadcast(TZynClient* aClient)
      : TBroadcast(foundation::irSessionUIDChange), fClient(aClient) {}
  TZynClient* Client() const { return fClient; }

private:
  TZynClient* fClient;
};

// The client-side validation of transactions, whose rules live in a layer
// above; the facade forwards to it. The answers are modal results: 6 go on,
// 7 skip, 14 go on and 13 skip without asking again, anything else stop.
class IIvraValidator {
public:
  virtual ~IIvraValidator() = default;
  // Binds the validation to the trading session's interface description.
  virtual void SetMarket(marketdata::TZarelIface* Market) = 0;
  virtual int ValidateTransaction(QWidget* APopupParent, const QString& Name, table::TVyxParams* Params, int Mode,
                                  bool AllowAbort) = 0;
  virtual int ValidateParameter(QWidget* APopupParent, marketdata::TZarelMessage* Transaction, const QString& Name,
                                const rtl::Variant& Value, const QString& BuySell, table::TVyxRecord* ValidationRow,
                                table::TVyxRecord* SecRow, bool AllowAbort, table::TVyxParams* Params) = 0;
  virtual void UpdateSecsValidationFlag(table::TVyxRecord* SecRow, table::TVyxRecord* ValidationRow,
                                        bool ValidationRowDeleted) = 0;
};
// The validation-manager class: makes the validation over a store.
using TValidatorFactory = std::function<std::unique_ptr<IIvraValidator>(table::TVyxStore* Store)>;
// The class the next facade creates its validation from; unassigned: none.
void RegisterValidationManagerClass(TValidatorFactory Factory);
// The modal result "go on", the answer when no validation is registered.
inline constexpr int kValidationGoOn = 6;

// Session-timer ticks between two connect attempts of a further session.
inline constexpr int32_t kReconnectDelayTicks = 20;
inline constexpr const char* kSettleCodeStatsTable = "SEC_SETTLECODE_STATS";

// What the facade asks of the parts of each session: its description (the
// store after logon provides it), its table cache and its job queue. The
// client factory that made the sessions is the real one.
class IFacadeSessionParts {
public:
  virtual ~IFacadeSessionParts() = default;
  // The interface description of a client's session; none before logon.
  virtual marketdata::TZarelIface* Market(const TZynClient& Client) = 0;
  // The session's table cache fills a table; false when it did not.
  virtual bool LoadFromCache(TZynClient& Client, table::TVyxTable* Table) = 0;
  // The jobs waiting in the client's job queue.
  virtual int WaitingJobs(TZynClient& Client) = 0;
};

// No description, nothing cached, no waiting jobs.
class TNullFacadeSessionParts : public IFacadeSessionParts {
public:
  marketdata::TZarelIface* Market(const TZynClient&) override { return nullptr; }
  bool LoadFromCache(TZynClient&, table::TVyxTable*) override { return false; }
  int WaitingJobs(TZynClient&) override { return 0; }
};

// The program's rights as the facade reads them.
class IFacadeRights {
public:
  virtual ~IFacadeRights() = default;
  // Whether the logged-on user's role is known (further sessions connect only then).
  virtual bool RoleKnown() = 0;
};

// The access manager's: the user's role is not empty.
class TProgramFacadeRights : public IFacadeRights {
public:
  bool RoleKnown() override;
};

// Everything a facade is composed with beside its clients; the references must outlive it.
struct TIvraManagerNeighbours {
  IFacadeSessionParts& Sessions;
  IFacadeRights& Rights;
};

// The facade is a feature module of its own (it hears the bus and takes the
// main window as its host on irFormCreate), although it lies below the
// windows layer: the module base it needs lives in the foundation.
class TIvraManager : public foundation::TmdlBaseActions, public marketdata::IIvraFacade {
  Q_OBJECT

public:
  // Makes the executor of a group of sessions: the principal client, its
  // secondary clients and the master client of another group (or none).
  using TExecutorFactory = std::function<std::unique_ptr<IIvraExecutor>(
      TIvraSessionCoordinator& Coordinator, TZynClient* Principal, const std::vector<TZynClient*>& Secondary,
      TZynClient* Master)>;

  // The facade registers itself on Bus (may be null), takes the principal
  // client and the factory that made it, and makes the clearing client
  // through that factory. MainStore is the main window's store; it outlives
  // the facade.
  TIvraManager(foundation::IBroadcastManager* Bus, table::TVyxStore* MainStore,
               std::unique_ptr<TIvraClientFactory> Factory, std::unique_ptr<TZynClient> aPrincipal,
               TExecutorFactory MakeExecutor, const TIvraManagerNeighbours& aNeighbours);
  ~TIvraManager() override;
  TIvraManager(const TIvraManager&) = delete;
  TIvraManager& operator=(const TIvraManager&) = delete;

  static TIvraManager* Instance();

  // The main window allows the clearing connection unless told
  // "noclearing"; the switch is read at creation.
  void SetClearingAllowed(bool Value) { fClearingAllowed = Value; }

  // Sessions.
  void AddAuxiliaryConnect(TZynClient* aClient, table::TVyxStore* aStore, TZynClient* aMaster);
  // Takes the session of a client added so out of the coordinator, with its
  // executor, before its owner frees the client; others are left alone.
  void RemoveAuxiliaryConnect(TZynClient* aClient);
  bool HasAuxiliaryConnects() const { return fCoordinator->Sessions().size() > 2; }
  std::vector<TZynClient*> Sessions() const { return fCoordinator->Clients(); }
  TZynClient* FindSession(const QString& aID) const { return fCoordinator->Find(aID); }
  TZynClient* GetSession(const QString& aID) const { return fCoordinator->Get(aID); }
  TZynClient* FindStore(const table::TVyxStore* AStore) const;
  TIvraSessionCoordinator& Coordinator() const { return *fCoordinator; }

  // Connection control.
  void Connect(foundation::TZynSrlDllType aDllKind, const QString& aProfileName, const QStringList& aParams,
               table::TVyxStore* AStore, bool AUseCachedData);
  void Disconnect();
  void GoOffline();
  TIvraManager& RegisterConnectParam(const QString& Name, const QString& Value, bool AllowNulls);
  bool IsSecondaryConfigured() const;
  void SelectBoards(const QStringList& BoardList);
  void ClearBoardSensitiveData(const QStringList& ExcludedBoards);
  void UpdateValueSetFlags();
  bool SaveSessionMetadata(const QString& Path);
  bool SaveSessionStore(const QString& SessionPath);

  // Tables and transactions; each name may name its session.
  intptr_t LoadTable(const QString& aTableName, const table::TVyxParams* aParams, bool aComplete,
                     marketdata::TZarelJobDoneEvent aOnDone, marketdata::TTableLoadType aLoadType,
                     intptr_t aUserRef) override;
  void LoadTableAndRefresh(const QString& aTableName, const table::TVyxParams* aParams, bool aComplete,
                           table::TVyxView* aTargetView);
  int64_t ReloadTable(int64_t aViewInfo, const table::TVyxParams* aParams);
  int64_t SetQuotesInputParams(const QString& ATableName, const QString& AFieldName, const table::TVyxParams* AParams);
  void Execute(const QString& ATransName, const table::TVyxParams* AParams, const TZarelJobDoneEvent& AOnDone,
               int64_t AUserRef, TZarelJobFlags aFlags, TZynClient* AClient);
  void ClearTableForParams(table::TVyxTable* aTable, const table::TVyxParams* aParams) override;
  rtl::Variant GetOpenedTableParam(int64_t ViewId, const QString& AParamName);
  bool LoadTableFromCache(table::TVyxTable* aTable) override;
  marketdata::TZarelMessage* FindTable(const QString& aTableName) const;
  marketdata::TZarelMessage* FindTransaction(const QString& aTransName) const;
  table::TVyxTable* FindVyxTable(const QString& aTableName) const;
  // Raises the table library's "NameNotFound" for an absent table.
  table::TVyxTable* NeedVyxTable(const QString& aTableName) const;
  // Waiting jobs of the trading client's queue.
  int PendingJobCount() const;
  bool LargeRefresh(int32_t SystemIndex) const;
  int32_t RefreshCount(int32_t SystemIndex) const;

  // Formatting and dates.
  QString FormatPrice(double Price, const QString& SecBoard, const QString& SecCode) const;
  QString FormatPrice(double Price, const table::TVyxParams* Params) const;
  rtl::TDateTime SystemDateTime() const override;
  // The principal session's clock can tell the gateway's delays.
  bool CanGWSlowdown() const;
  rtl::TDateTime TradeSessionDate() const override;
  rtl::TDateTime RateDate() const;
  bool IsWeekend() const;
  bool SingleBoardMarket() const;
  QString SingleBoardId() const;

  // Validation; without a validation manager every check goes on.
  int ValidateTransaction(QWidget* APopupParent, const QString& Name, table::TVyxParams* Params, int Mode,
                          bool AllowAbort);
  int ValidateParameter(QWidget* APopupParent, marketdata::TZarelMessage* Transaction, const QString& Name,
                        const rtl::Variant& Value, const QString& BuySell, table::TVyxRecord* ValidationRow,
                        table::TVyxRecord* SecRow, bool AllowAbort, table::TVyxParams* Params);
  void UpdateSecsValidationFlag(table::TVyxRecord* SecRow, table::TVyxRecord* ValidationRow,
                                bool ValidationRowDeleted);
  IIvraValidator* Validator() const { return fValidator.get(); }

  // Logging.
  bool LoggingTurnedOn() const;
  QString LoggingFolder() const;
  void OpenLoggingFolder(QWidget* APopupParent, bool ReportErrors);

  // Properties of the principal client.
  QString FirmID() const;
  QString UserID() const;
  QString UserName() const;
  QString SessionUID() const;
  marketdata::TZarelIface* Market() const override;
  table::TVyxMarketTypes MarketType() const;
  void SetMarketType(table::TVyxMarketTypes Value);
  QString ProfileName() const;
  // Whether the trading session's last connect asked for cached data.
  bool UseCachedData() const { return fUseCachedData; }
  marketdata::TZarelClientState State() const override;
  double RefreshInterval() const;
  void SetRefreshInterval(double Value);
  TZynClient* Principal() const { return fPrincipal.get(); }
  TZynClient* Secondary() const { return fSecondary.get(); }
  bool MultiConnectRequired() const;
  bool MultiConnected() const;
  TZynClient* Clearing() const;
  table::TVyxStore* MainStore() const { return fMainStore; }
  TIvraClientFactory& ClientFactory() const { return *fFactory; }

  void ShowBusyCursor(bool Busy) override;

  // The broadcast bus: the module's own reasons after the base's.
  void HandleBroadcast(foundation::TBroadcast* Broadcast) override;

private:
  struct TRoute {
    TIvraSessionCoordinator::TIvraSession* Session;
    QString Name;  // without the session identifier
  };
  TRoute Resolve(const QString& aName) const;
  // The name as the route's executor takes it.
  QString ExecutorName(const TRoute& Route, const QString& aName) const;
  TIvraSessionCoordinator::TIvraSession* SessionOf(const TZynClient* Client) const;
  marketdata::TZarelIface* MarketOfClient(const TZynClient* Client) const;
  void ConnectFurther(TZynClient& Client, table::TVyxStore* Store, const QStringList& Source);
  void SessionTimer();
  void SessionOpened();
  void StoreDestroyed();
  void StoreCreated();

  foundation::IBroadcastManager* fBus;
  table::TVyxStore* fMainStore;
  // Declared first: the clients it made are freed before it.
  std::unique_ptr<TIvraClientFactory> fFactory;
  std::unique_ptr<IIvraValidator> fValidator;
  std::unique_ptr<TZynClient> fPrincipal;
  std::unique_ptr<TZynClient> fSecondary;
  std::unique_ptr<IIvraExecutor> fExecutor;
  std::unique_ptr<TIvraSessionCoordinator> fCoordinator;
  TExecutorFactory fMakeExecutor;
  TIvraManagerNeighbours fNeighbours;
  marketdata::TZynLibrary* fLibrary = nullptr;
  bool fClearingAllowed = true;
  bool fUseCachedData = false;
  int fBusyDepth = 0;
};

// A typed helper of one trading-system table of the main window's store.
class TIvraTableHelper : public table::TNamedTableHelper {
public:
  TIvraTableHelper(TIvraManager* aManager, table::TVyxTable* aTable, bool aOptional = false);
  TIvraManager* Manager() const { return fManager; }

private:
  TIvraManager* fManager;
};

}  // namespace connection
