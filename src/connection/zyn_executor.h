// The executor: turns the terminal's requests (open, reload or close a table,
// execute a transaction, fetch external data, select boards) into jobs for the
// right session's worker, keeps the opened tables that all sessions share, and
// completes the results that concern tables and transactions. One executor
// serves every session of a terminal; session 0 is the principal.
// Threading: user-interface thread only; it takes no locks of its own.
// The clients reach it through their TClientExecutorLink; what belongs to
// its neighbours (decoding a loaded table, the table cache, the session group,
// the facade's connect parameters) comes through TZynExecutorServices.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "connection/zyn_client.h"
#include "marketdata/facade_calls.h"
#include "rtl/date_time.h"
#include "rtl/ref.h"
#include "rtl/variant.h"

namespace marketdata {
class TOpenedTable;
class TSecurityAttributeList;
class TTableList;
class TZarelIface;
class TZarelMessage;
}  // namespace marketdata
namespace table {
class TVyxParams;
class TVyxTable;
}  // namespace table

namespace connection {

class TZynJobQueue;

// The transactions allowed in demo mode (ASCII case ignored).
bool AllowedInDemoMode(const QString& TransName);
// The parameters as the transaction log shows them: every parameter whose name
// ends with "PW" or holds "PASSWORD" (any case) reads "****".
std::unique_ptr<table::TVyxParams> MaskedLogParams(const table::TVyxParams& Params);

// What the executor asks of its neighbours; an unassigned member does nothing
// (or answers no), unless said otherwise.
struct TZynExecutorServices {
  // The interface description of a client's session; none before logon.
  std::function<marketdata::TZarelIface*(TZynClient&)> Market;
  // Decodes a successful load with data into the store.
  std::function<void(TZynClient&, TZarelLoadTableJob&)> HandleLoadedTable;
  // The table cache: offline mode, a table filled from the cache (true when it
  // was), and the offline records served from the cache on a load.
  std::function<bool(TZynClient&)> OfflineMode;
  std::function<bool(TZynClient&, marketdata::TZarelMessage*)> LoadCachedTable;
  std::function<void(TZynClient&, marketdata::TZarelMessage*, marketdata::TOpenedTable*)> LoadOfflineTables;
  std::function<bool(TZynClient&)> HasOfflineCache;
  // Demo mode; the program's switch when unassigned.
  std::function<bool()> DemoMode;
  // The trading-system time of the master session, 0 while unknown.
  std::function<rtl::TDateTime()> SystemDateTime;
  // The facade's connect parameter (nulls allowed).
  std::function<void(const QString& Name, const QString& Value)> RegisterConnectParam;
  // The clients of the session group when the principal fills the main store
  // (the coordinator's); this executor's clients when unassigned.
  std::function<std::vector<TZynClient*>()> GroupClients;
  // Runs a call later on the user-interface thread; a zero-time timer when unassigned.
  std::function<void(std::function<void()>)> ForceQueue;
  // Milliseconds the principal waits for the other sessions to end before it
  // ends anyway.
  uint32_t DisconnectBoundMs = 10000;
  std::function<uint32_t()> TickCount;
  // Lets a client's worker end its session; the worker's own when unassigned.
  std::function<void(TZynClient&)> AllowToDisconnect;
  // The refresh bookkeeping after a transaction: whether it wants the emergent
  // refresh (the client's timer 2 is then enabled).
  std::function<bool(TZynClient&, TZarelExecuteJob&)> EmergentRefreshWanted;
  // The security attributes of the master session's executor (with a master).
  std::function<marketdata::TSecurityAttributeList*()> MasterSecurityAttributes;
  // The principal's cache filter takes the boards to leave out (it owns them;
  // an empty list removes the filter).
  std::function<void(TZynClient&, const QStringList& ExcludedBoards)> SetCacheBoardFilter;
  // Clears the whole list of the terminal's value set of a kind; false when
  // the terminal has no such set.
  std::function<bool(int Kind)> ClearValueSet;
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
               TZynExecutorServices aServices);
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
  TZynExecutorServices fServices;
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
