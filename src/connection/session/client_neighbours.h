// The neighbours a connection client works with, each a small interface:
// the refresh packets and scheduler, the executor of its group, its table
// cache, its clock and statistics, its store after logon, the program around
// the session (markets, rights, logging) and the prompts. Whoever composes a
// client provides every one (the factory's session parts, or a test's
// doubles); the null bases below are for compositions that want a neighbour
// to do nothing on purpose, such as a facade over stand-ins.
// User-interface thread only, as the client.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "marketdata/library/facade_calls.h"
#include "table_actions/market_type.h"

namespace marketdata {
class TZarelIface;
}  // namespace marketdata

namespace connection {

class IConnectionPrompts;
class TZarelConnectJob;
class TZarelJob;
class TZynClient;

// The refresh packets and the refresh scheduler of the client's group.
class IClientRefresh {
public:
  virtual ~IClientRefresh() = default;
  // Applies the packets received so far, a batch under way finished at once;
  // drops them unapplied.
  virtual void ApplyPendingPackets(TZynClient& Client) = 0;
  // The refresh timer's turn: applies the packets received so far, a large
  // batch in slices; a batch under way just goes on.
  virtual void ContinuePendingPackets(TZynClient& Client) { ApplyPendingPackets(Client); }
  virtual void FreePendingPackets(TZynClient& Client) = 0;
  // Takes a successful refresh job's packet (and may take the job over).
  virtual void QueueRefreshPacket(TZynClient& Client, std::unique_ptr<TZarelJob>& Job) = 0;
  // The regular refresh when its interval passed (Emergent false), or one at once.
  virtual void QueueRefresh(TZynClient& Client, bool Emergent) = 0;
  // The session ended: the scheduler forgets its bookkeeping.
  virtual void ResetSession(TZynClient& Client) = 0;
};

// The executor of the client's group: completions of its jobs, the opened
// tables, the transaction log.
class IClientExecutor {
public:
  virtual ~IClientExecutor() = default;
  // Each may take the job over (leaving Job empty).
  virtual void LoadTableDone(TZynClient& Client, std::unique_ptr<TZarelJob>& Job) = 0;
  virtual void ExecuteDone(TZynClient& Client, std::unique_ptr<TZarelJob>& Job) = 0;
  virtual void DelayedLoadDone(TZynClient& Client, std::unique_ptr<TZarelJob>& Job) = 0;
  virtual void RemoveOpenedTable(TZynClient& Client, int64_t TableRef) = 0;
  virtual void ResetClients(TZynClient& Client) = 0;
  virtual void ResetSession(TZynClient& Client) = 0;
  // The worker waits for this before it ends the session; it must be let go.
  virtual void Disconnecting(TZynClient& Client) = 0;
  virtual void WriteTransLog(TZynClient& Client, TZarelJob& Job) = 0;
  // A table load through the executor: the opened-table reference, or 0.
  virtual int64_t LoadTable(TZynClient& Client, const QString& TableName, marketdata::TTableLoadType LoadType) = 0;
};

// The client's table cache.
class IClientCache {
public:
  virtual ~IClientCache() = default;
  virtual bool HasTableCache() = 0;
  // Prepares the session a connect starts: its session id, snapshot bytes and
  // reason text for the connect job.
  virtual void PrepareSession(TZynClient& Client, const QStringList& Params, bool UseCachedData, int32_t& SessionId,
                              QByteArray& Snapshot, QString& Reason) = 0;
  // What the cache does with the snapshot-restore result of a successful
  // connect (take the cached handles, delete stale snapshot files).
  virtual void SnapshotRestored(TZynClient& Client, TZarelConnectJob& Job) = 0;
  // Saves the ended session (Snapshot: write this session's snapshot file).
  virtual void SaveSession(TZynClient& Client, bool Snapshot) = 0;
  virtual bool OfflineMode() = 0;
};

// The client's clock and statistics.
class IClientClock {
public:
  virtual ~IClientClock() = default;
  virtual void SetProblemFlags(bool Stalled, bool Reconnecting) = 0;
  virtual void UpdateLongProcessing(bool Slow, TZarelJob* Running) = 0;
  virtual void RecordState(marketdata::TZarelClientState State) = 0;
  virtual void ClearProblemFlags() = 0;
  // The status text the client's problem handler chose.
  virtual void ShowProblemText(const QString& Text) = 0;
  // Message 2028 with the system's error code.
  virtual void TimeSyncFailed(TZynClient& Client, uint64_t ErrorCode) = 0;
  virtual void ResetSession(TZynClient& Client) = 0;
};

// The store built after logon and the session's description.
class IClientStore {
public:
  virtual ~IClientStore() = default;
  // May fail the job.
  virtual void CreateVyxStore(TZynClient& Client, TZarelConnectJob& Job) = 0;
  // The description of the client's session; none before logon.
  virtual marketdata::TZarelIface* Market(TZynClient& Client) = 0;
};

// The program around the session: its market sets and rights, its logging,
// whether it is a test build.
class IClientHost {
public:
  virtual ~IClientHost() = default;
  // The edition's supported market set and the program's default one.
  virtual table::TVyxMarketTypes SupportedMarkets() = 0;
  virtual table::TVyxMarketTypes DefaultMarkets() = 0;
  virtual void SetAccessMarkets(table::TVyxMarketTypes Markets) = 0;
  // The trading session's role permissions, loaded when it is connected.
  virtual void LoadRolePermissions(TZynClient& Client) = 0;
  virtual bool LoggingTurnedOn() = 0;
  virtual void OpenLoggingFolder() = 0;
  virtual bool TestBuild() = 0;
};

// The worker's tick count in milliseconds (wrapping), its running job and
// when it started, and the bridge's connection properties (true for a 0
// result, read without raising). Tests replace the worker's own readings.
class IClientWorkerWatch {
public:
  virtual ~IClientWorkerWatch() = default;
  virtual uint32_t TickCount() = 0;
  virtual uint32_t JobStartTime() = 0;
  virtual TZarelJob* RunningJob() = 0;
  virtual bool BridgeProperties(uint32_t& Properties) = 0;
};

// Everything a client is composed with; the references must outlive it.
struct TZynClientNeighbours {
  IClientRefresh& Refresh;
  IClientExecutor& Executor;
  IClientCache& Cache;
  IClientClock& Clock;
  IClientStore& Store;
  IClientHost& Host;
  IConnectionPrompts& Prompts;
  // The readings of the client's own worker when null.
  IClientWorkerWatch* Watch = nullptr;
};

// ---------------------------------------------------------------- null bases

class TNullClientRefresh : public IClientRefresh {
public:
  void ApplyPendingPackets(TZynClient&) override {}
  void FreePendingPackets(TZynClient&) override {}
  void QueueRefreshPacket(TZynClient&, std::unique_ptr<TZarelJob>&) override {}
  void QueueRefresh(TZynClient&, bool) override {}
  void ResetSession(TZynClient&) override {}
};

// Lets the worker go on Disconnecting, as the worker would wait for ever otherwise.
class TNullClientExecutor : public IClientExecutor {
public:
  void LoadTableDone(TZynClient&, std::unique_ptr<TZarelJob>&) override {}
  void ExecuteDone(TZynClient&, std::unique_ptr<TZarelJob>&) override {}
  void DelayedLoadDone(TZynClient&, std::unique_ptr<TZarelJob>&) override {}
  void RemoveOpenedTable(TZynClient&, int64_t) override {}
  void ResetClients(TZynClient&) override {}
  void ResetSession(TZynClient&) override {}
  void Disconnecting(TZynClient& Client) override;
  void WriteTransLog(TZynClient&, TZarelJob&) override {}
  int64_t LoadTable(TZynClient&, const QString&, marketdata::TTableLoadType) override { return 0; }
};

class TNullClientCache : public IClientCache {
public:
  bool HasTableCache() override { return false; }
  void PrepareSession(TZynClient&, const QStringList&, bool, int32_t&, QByteArray&, QString&) override {}
  void SnapshotRestored(TZynClient&, TZarelConnectJob&) override {}
  void SaveSession(TZynClient&, bool) override {}
  bool OfflineMode() override { return false; }
};

class TNullClientClock : public IClientClock {
public:
  void SetProblemFlags(bool, bool) override {}
  void UpdateLongProcessing(bool, TZarelJob*) override {}
  void RecordState(marketdata::TZarelClientState) override {}
  void ClearProblemFlags() override {}
  void ShowProblemText(const QString&) override {}
  void TimeSyncFailed(TZynClient&, uint64_t) override {}
  void ResetSession(TZynClient&) override {}
};

class TNullClientStore : public IClientStore {
public:
  void CreateVyxStore(TZynClient&, TZarelConnectJob&) override {}
  marketdata::TZarelIface* Market(TZynClient&) override { return nullptr; }
};

// The edition's market set (GetSupportedMarketTypes) as both sets; no rights
// loaded, logging off, no test build.
class TNullClientHost : public IClientHost {
public:
  table::TVyxMarketTypes SupportedMarkets() override;
  table::TVyxMarketTypes DefaultMarkets() override { return SupportedMarkets(); }
  void SetAccessMarkets(table::TVyxMarketTypes) override {}
  void LoadRolePermissions(TZynClient&) override {}
  bool LoggingTurnedOn() override { return false; }
  void OpenLoggingFolder() override {}
  bool TestBuild() override { return false; }
};

}  // namespace connection
