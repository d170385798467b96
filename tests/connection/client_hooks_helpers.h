// Test doubles for a connection client's neighbours. ClientSlots holds one
// optional callback per neighbour call, named as the call; an empty slot does
// what the null bases do. ClientHooks turns the slots into the client's
// neighbours, a real part given in place of a neighbour (the clock, the logon
// store, a cache link...) taking precedence over its slots. The hooks must
// outlive the client made with them.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

#include "connection/session/client_neighbours.h"
#include "connection/session/logon_store.h"
#include "connection/library/jobs.h"
#include "connection/session/client.h"

namespace zyntest {

using connection::TZarelConnectJob;
using connection::TZarelJob;
using connection::TZynClient;

struct ClientSlots {
  // The refresh.
  std::function<void(TZynClient&)> ApplyPendingPackets;
  std::function<void(TZynClient&)> FreePendingPackets;
  std::function<void(TZynClient&, std::unique_ptr<TZarelJob>&)> QueueRefreshPacket;
  std::function<void(TZynClient&, bool Emergent)> QueueRefresh;
  // The executor; ResetSession stands for the executor's reset.
  std::function<void(TZynClient&, std::unique_ptr<TZarelJob>&)> LoadTableDone;
  std::function<void(TZynClient&, std::unique_ptr<TZarelJob>&)> ExecuteDone;
  std::function<void(TZynClient&, std::unique_ptr<TZarelJob>&)> DelayedLoadDone;
  std::function<void(TZynClient&, int64_t TableRef)> RemoveOpenedTable;
  std::function<void(TZynClient&)> ResetClients;
  std::function<void(TZynClient&)> ResetSession;
  std::function<void(TZynClient&)> Disconnecting;
  std::function<void(TZynClient&, TZarelJob&)> WriteTransLog;
  std::function<int64_t(TZynClient&, const QString& TableName, marketdata::TTableLoadType LoadType)> LoadTable;
  // The table cache.
  std::function<bool()> HasTableCache;
  std::function<void(TZynClient&, TZarelConnectJob&)> SnapshotRestored;
  std::function<void(TZynClient&, bool Snapshot)> SaveSession;
  std::function<void(TZynClient&, const QStringList& Params, bool UseCachedData, int32_t& SessionId,
                     QByteArray& Snapshot, QString& Reason)>
      PrepareSession;
  std::function<bool()> OfflineMode;
  // The clock and statistics.
  std::function<void(bool Stalled, bool Reconnecting)> SetProblemFlags;
  std::function<void(bool Slow, TZarelJob* Running)> UpdateLongProcessing;
  std::function<void(marketdata::TZarelClientState)> RecordState;
  std::function<void()> ClearProblemFlags;
  std::function<void(const QString& Text)> ShowProblemText;
  std::function<void(TZynClient&, uint64_t ErrorCode)> TimeSyncFailed;
  // The store.
  std::function<void(TZynClient&, TZarelConnectJob&)> CreateVyxStore;
  std::function<marketdata::TZarelIface*(TZynClient&)> Market;
  // The host.
  std::function<table::TVyxMarketTypes()> SupportedMarkets;
  std::function<table::TVyxMarketTypes()> DefaultMarkets;
  std::function<void(table::TVyxMarketTypes)> SetAccessMarkets;
  std::function<void(TZynClient&)> LoadRolePermissions;
  std::function<bool()> LoggingTurnedOn;
  std::function<void()> OpenLoggingFolder;
  std::function<bool()> TestBuild;
  // The prompts' fatal report; the installed prompts when empty.
  std::function<int(const connection::TFatalReport&)> ShowFatalReport;
  // The worker's readings: with TickCount or JobStartTime set, all four come
  // from here (the running job none, the bridge properties unread when unset).
  std::function<uint32_t()> TickCount;
  std::function<uint32_t()> JobStartTime;
  std::function<TZarelJob*()> RunningJob;
  std::function<bool(uint32_t& Properties)> BridgeProperties;

  // Real parts in place of the slots of their neighbour.
  connection::IClientRefresh* Refresh = nullptr;
  connection::IClientExecutor* Executor = nullptr;
  connection::IClientCache* Cache = nullptr;
  connection::IClientClock* Clock = nullptr;
  connection::IClientStore* Store = nullptr;
};

class ClientHooks {
public:
  explicit ClientHooks(ClientSlots Slots = {});
  ~ClientHooks();
  ClientHooks(const ClientHooks&) = delete;
  ClientHooks& operator=(const ClientHooks&) = delete;

  connection::TZynClientNeighbours Neighbours();
  ClientSlots& Slots() { return fSlots; }

private:
  struct Parts;

  ClientSlots fSlots;
  std::unique_ptr<Parts> fParts;
};

// Neighbours that all do nothing, the installed prompts; for the life of the program.
connection::TZynClientNeighbours NoNeighbours();

// The logon store's neighbours as the tests answer them; an empty slot does
// what the null bases do.
struct LogonSlots {
  std::function<void(const QString& Text)> StatusText;
  std::function<double()> ProfileRefreshInterval;
  std::function<char16_t()> DesiredHBLanguage;
  std::function<bool(TZynClient&, table::TVyxRecord* Row, int RefreshSeconds)> UpdateClockFromRow;
  std::function<table::TVyxMarketTypes()> SupportedMarkets;
};

class LogonHooks : public connection::TNullLogonClock, public connection::TNullLogonProgram {
public:
  explicit LogonHooks(LogonSlots Slots = {}) : fSlots(std::move(Slots)) {}
  connection::TLogonStoreNeighbours Neighbours() { return {fGroup, fCache, *this, *this}; }

  void StatusText(TZynClient& Client, const QString& Text) override;
  std::optional<double> ProfileRefreshInterval() override;
  char16_t DesiredHBLanguage() override;
  bool UpdateClockFromRow(TZynClient& Client, table::TVyxRecord* Row, int RefreshSeconds) override;
  table::TVyxMarketTypes SupportedMarkets() override;

private:
  LogonSlots fSlots;
  connection::TNullLogonGroup fGroup;
  connection::TNullLogonCache fCache;
};

}  // namespace zyntest
