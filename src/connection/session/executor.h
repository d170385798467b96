// The executor: turns the terminal's requests (open, reload or close a table,
// execute a transaction, fetch external data, select boards) into jobs for the
// right session's worker, keeps the opened tables that all sessions share, and
// completes the results that concern tables and transactions. One executor
// serves every session of a terminal; session 0 is the principal.
// Threading: user-interface thread only; it takes no locks of its own.
// The clients reach it through their TClientExecutorLink; what belongs to
// its neighbours (decoding a loaded table, the table cache, the session group,
// the facade's connect parameters) comes through TZynExecutorNeighbours.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "connection/session/client.h"
#include "marketdata/library/facade_calls.h"
#include "rtl/date_time.h"
#include "rtl/ref.h"
#include "rtl/variant.h"
#include "table/table_fwd.h"

namespace marketdata {
class TOpenedTable;
class TSecurityAttributeList;
class TTableList;
class TZarelIface;
class TZarelMessage;
}  // namespace marketdata

namespace connection {

class TZynJobQueue;

// The transactions allowed in demo mode (ASCII case ignored).
bool AllowedInDemoMode(const QString& TransName);
// A parameter that holds a secret: its name ends with "PW" or holds
// "PASSWORD" (any case). The log, the confirmation and every display of a
// transaction show such a value as "****".
bool IsPasswordParam(const QString& Name);
// What a secret reads wherever a transaction is shown or logged.
inline const QString kMaskedSecret = QStringLiteral("****");
// The parameters as the transaction log shows them: every parameter whose name
// ends with "PW" or holds "PASSWORD" (any case) reads "****".
std::unique_ptr<table::TVyxParams> MaskedLogParams(const table::TVyxParams& Params);

// What the executor asks of the parts of each session: its description, the
// decoding of a loaded table, its table cache and its refresh bookkeeping.
class IExecutorSessionParts {
public:
  virtual ~IExecutorSessionParts() = default;
  // The interface description of a client's session; none before logon.
  virtual marketdata::TZarelIface* Market(TZynClient& Client) = 0;
  // Decodes a successful load with data into the store.
  virtual void HandleLoadedTable(TZynClient& Client, TZarelLoadTableJob& Job) = 0;
  // The table cache: offline mode, a table filled from the cache (true when
  // it was), the offline records served from the cache on a load, whether
  // the cache holds the session offline, and the boards the principal's
  // cache filter leaves out (it owns them; an empty list removes the filter).
  virtual bool OfflineMode(TZynClient& Client) = 0;
  virtual bool LoadCachedTable(TZynClient& Client, marketdata::TZarelMessage* Table) = 0;
  virtual void LoadOfflineTables(TZynClient& Client, marketdata::TZarelMessage* Table,
                                 marketdata::TOpenedTable* Record) = 0;
  virtual bool HasOfflineCache(TZynClient& Client) = 0;
  virtual void SetCacheBoardFilter(TZynClient& Client, const QStringList& ExcludedBoards) = 0;
  // The refresh bookkeeping after a transaction: whether it wants the
  // emergent refresh (the client's timer 2 is then enabled).
  virtual bool EmergentRefreshWanted(TZynClient& Client, TZarelExecuteJob& Job) = 0;
};

// What the executor asks of its session group and of the program.
class IExecutorGroup {
public:
  virtual ~IExecutorGroup() = default;
  // The trading-system time of the master session, 0 while unknown.
  virtual rtl::TDateTime SystemDateTime() = 0;
  // The facade's connect parameter (nulls allowed).
  virtual void RegisterConnectParam(const QString& Name, const QString& Value) = 0;
  // The clients of the session group when the principal fills the main
  // store (the coordinator's); Own are the executor's clients.
  virtual std::vector<TZynClient*> GroupClients(std::vector<TZynClient*> Own) = 0;
  // The security attributes of the master session's executor (with a master).
  virtual marketdata::TSecurityAttributeList* MasterSecurityAttributes() = 0;
  // Clears the whole list of the terminal's value set of a kind; false when
  // the terminal has no such set.
  virtual bool ClearValueSet(int Kind) = 0;
  virtual bool DemoMode() = 0;
};

// Time and the event loop as the executor uses them; tests give their own.
class IExecutorLoop {
public:
  virtual ~IExecutorLoop() = default;
  // Tick count in milliseconds, wrapping.
  virtual uint32_t TickCount() = 0;
  // Runs Call later on the user-interface thread.
  virtual void Later(std::function<void()> Call) = 0;
  // Lets a client's worker end its session.
  virtual void AllowToDisconnect(TZynClient& Client) = 0;
  // Milliseconds the principal waits for the other sessions to end before it
  // ends anyway.
  virtual uint32_t DisconnectBoundMs() = 0;
};

// Everything an executor is composed with; the references must outlive it.
struct TZynExecutorNeighbours {
  IExecutorSessionParts& Sessions;
  IExecutorGroup& Group;
  // The program's own (TProgramExecutorLoop) when null.
  IExecutorLoop* Loop = nullptr;
};

// ---------------------------------------------------------------- null bases

class TNullExecutorSessionParts : public IExecutorSessionParts {
public:
  marketdata::TZarelIface* Market(TZynClient&) override { return nullptr; }
  void HandleLoadedTable(TZynClient&, TZarelLoadTableJob&) override {}
  bool OfflineMode(TZynClient&) override { return false; }
  bool LoadCachedTable(TZynClient&, marketdata::TZarelMessage*) override { return false; }
  void LoadOfflineTables(TZynClient&, marketdata::TZarelMessage*, marketdata::TOpenedTable*) override {}
  bool HasOfflineCache(TZynClient&) override { return false; }
  void SetCacheBoardFilter(TZynClient&, const QStringList&) override {}
  bool EmergentRefreshWanted(TZynClient&, TZarelExecuteJob&) override { return false; }
};

// No master, no value sets; the group is the executor's own clients and demo
// mode the program's switch.
class TNullExecutorGroup : public IExecutorGroup {
public:
  rtl::TDateTime SystemDateTime() override { return 0; }
  void RegisterConnectParam(const QString&, const QString&) override {}
  std::vector<TZynClient*> GroupClients(std::vector<TZynClient*> Own) override { return Own; }
  marketdata::TSecurityAttributeList* MasterSecurityAttributes() override { return nullptr; }
  bool ClearValueSet(int) override { return false; }
  bool DemoMode() override;
};

// The program's: marketdata::TickCount, a zero-time timer, the client's
// worker, 10 seconds.
class TProgramExecutorLoop : public IExecutorLoop {
public:
  uint32_t TickCount() override;
  void Later(std::function<void()> Call) override;
  void AllowToDisconnect(TZynClient& Client) override;
  uint32_t DisconnectBoundMs() override { return 10000; }
};

// A session of the executor: its client and the refresh bookkeeping.
struct TZynSession {
  TZynClient* Client = nullptr;
  int RefreshCount = 0;
  bool RefreshPending = false;
  uint32_t LastRefreshTime = 0;
  marketdata::TZarelMessage* EmergentRefreshTransaction = nullptr;
};

class TZynExecutor {
public:
  TZynExecutor(TZynClient* aPrincipal, const std::vector<TZynClient*>& aSecondary, TZynClient* aMaster,
               const TZynExecutorNeighbours& aNeighbours);
  ~TZynExecutor();
  TZynExecutor(const TZynExecutor&) = delete;
  TZynExecutor& operator=(const TZynExecutor&) = delete;

  TZynClient* GetClient(int i) const;
  int GetSystemIndex(const TZynClient* Client) const;
  std::vector<int32_t> SessionIDs() const;
  std::vector<TZynClient*> Clients() const;
  TZynSession& Session(int i) { return fSessions.at(static_cast<size_t>(i)); }
  int SessionCount() const { return static_cast<int>(fSessions.size()); }
  marketdata::TTableList& OpenedTables() { return *fOpenedTables; }
  TZynClient* Master() const { return fMaster; }

  void SelectBoards(const QStringList& BoardList);
  // The opened-table reference the caller keeps, or 0.
  int64_t LoadTable(const QString& aTableName, const table::TVyxParams* aParams, bool aComplete,
                    const TZarelJobDoneEvent& aOnDone, marketdata::TTableLoadType aLoadType, int64_t aUserRef);
  int64_t LoadTableInternal(const QString& aTableName, const table::TVyxParams* aParams, bool aComplete,
                            const TZarelJobDoneEvent& aOnDone, marketdata::TTableLoadType aLoadType, int64_t aUserRef,
                            bool Delayed);
  void ClearTableForParams(table::TVyxTable* aTable, const table::TVyxParams* aParams);
  void CloseTable(int64_t aViewInfo, bool aPreservePosition);
  int64_t ReloadTable(int64_t aViewInfo, const table::TVyxParams* aParams, bool CloseIfUnused);
  int64_t ReloadQuotesWithParams(const QString& ATableName, const QString& AFieldName, const table::TVyxParams* AParams);
  void ClearBoardSensitiveData(const QStringList& ExcludedBoards);
  void UpdateValueSetFlags();
  marketdata::TSecurityAttributeList* SecurityAttributes() const { return fSecurityAttributes; }
  void Execute(const QString& ATransName, const table::TVyxParams* AParams, const TZarelJobDoneEvent& AOnDone,
               int64_t AUserRef, TZarelJobFlags aFlags, TZynClient* AClient);
  void LoadExtData(const QString& aDataSetId, const QString& aFileId, const TZarelJobDoneEvent& AOnDone,
                   int64_t AUserRef, uint32_t aOffset, uint32_t aSize);
  rtl::Variant GetOpenedTableParam(int64_t ViewId, const QString& AParamName) const;

  // Bookkeeping the clients call (through their TClientExecutorLink).
  void ResetClients(TZynClient& Client);
  void ResetSession(TZynClient& Client);
  void Disconnecting(TZynClient& Client);
  void LoadTableDone(TZynClient& Client, std::unique_ptr<TZarelJob>& Job);
  void ExecuteDone(TZynClient& Client, std::unique_ptr<TZarelJob>& Job);
  void DelayedLoadDone(TZynClient& Client, std::unique_ptr<TZarelJob>& Job);
  void RemoveOpenedTable(TZynClient& Client, int64_t TableRef);
  // Completes the log row of a transaction the session lost.
  void WriteTransLog(TZynClient& Client, TZarelJob& Job);

private:
  class DisconnectWaiter;
  class TransLogRows;

  marketdata::TZarelIface* MarketOf(TZynClient* Client) const;
  TZynJobQueue* QueueOf(TZynClient* Client) const;
  void AppendJob(TZynClient* Client, std::unique_ptr<TZarelJob> Job);
  void CompleteAtOnce(TZynClient* Client, std::unique_ptr<TZarelLoadTableJob> Job, marketdata::TOpenedTable* Record);
  void CloseRecord(marketdata::TOpenedTable* Record, bool Preserve);
  void CheckReferedTables(TZarelLoadTableJob& Job);
  bool InfoRowsPresent(marketdata::TZarelMessage* Desc, const table::TVyxParams* Params) const;
  TTransLogRef AddTransLogRow(TZynClient* Owner, marketdata::TZarelMessage* Trans, const table::TVyxParams* Params);
  void PropagatePassword(const QString& NewPassword);
  std::vector<TZynClient*> Group() const;
  uint32_t Now() const;
  void AllowToDisconnect(TZynClient& Client);
  void Later(std::function<void()> Call);

  std::vector<TZynSession> fSessions;
  std::unique_ptr<marketdata::TTableList> fOpenedTables;
  // Shared with the master executor when there is one, else owned.
  std::unique_ptr<marketdata::TSecurityAttributeList> fOwnSecurityAttributes;
  marketdata::TSecurityAttributeList* fSecurityAttributes = nullptr;
  TZynClient* fMaster;
  TZynExecutorNeighbours fNeighbours;
  TProgramExecutorLoop fProgramLoop;
  IExecutorLoop& fLoop;
  // The log rows of the transactions still running, each found by its job's reference.
  rtl::Ref<TransLogRows> fTransLogRows;
  // Cleared when the executor goes, so that a queued disconnect check does nothing.
  std::shared_ptr<bool> fAlive = std::make_shared<bool>(true);
};

// A client's executor neighbour. A client is made before the executor of its
// group: until SetExecutor (and after SetExecutor(nullptr)) the client has no
// executor, its completions go nowhere and its worker is let go at a disconnect.
class TClientExecutorLink : public TNullClientExecutor {
public:
  void SetExecutor(TZynExecutor* Value) { fExecutor = Value; }
  TZynExecutor* Executor() const { return fExecutor; }

  void LoadTableDone(TZynClient& Client, std::unique_ptr<TZarelJob>& Job) override;
  void ExecuteDone(TZynClient& Client, std::unique_ptr<TZarelJob>& Job) override;
  void DelayedLoadDone(TZynClient& Client, std::unique_ptr<TZarelJob>& Job) override;
  void RemoveOpenedTable(TZynClient& Client, int64_t TableRef) override;
  void ResetClients(TZynClient& Client) override;
  void ResetSession(TZynClient& Client) override;
  void Disconnecting(TZynClient& Client) override;
  void WriteTransLog(TZynClient& Client, TZarelJob& Job) override;
  int64_t LoadTable(TZynClient& Client, const QString& TableName, marketdata::TTableLoadType LoadType) override;

private:
  TZynExecutor* fExecutor = nullptr;
};
// Makes each client's TZynJobQueue over its worker.
TZynClient::TQueueFactory ZynJobQueueFactory();

}  // namespace connection
