/*
 * Turns a set of optional callbacks into the objects a TZynClient needs around it, so that a test
 * supplies just the calls it cares about. ClientHooks keeps the callbacks in fSlots and builds one
 * adapter per neighbour in Parts; the adapters share a reference to those slots and look them up
 * at the time of the call. Neighbours then hands out references to the adapters, or to whole
 * replacements named in the slots. The ClientHooks object must therefore outlive any client that
 * uses them. LogonHooks applies the same pattern to the logon program, with fallbacks for
 * callbacks that are not set.
 */
#include "connection/client_hooks_helpers.h"

#include "connection/session/session_prompts.h"
#include "connection/session/client.h"

namespace zyntest {

using namespace connection;

// Most adapters derive from a TNull class, so a method that is not overridden here keeps the
// behaviour of that class. Each one checks its slot before the call, because calling an empty
// std::function throws.
struct ClientHooks::Parts {
  class Refresh : public TNullClientRefresh {
  public:
    explicit Refresh(ClientSlots& S) : s(S) {}
    void ApplyPendingPackets(TZynClient& C) override {
      if (s.ApplyPendingPackets) s.ApplyPendingPackets(C);
    }
    void FreePendingPackets(TZynClient& C) override {
      if (s.FreePendingPackets) s.FreePendingPackets(C);
    }
    // The job is passed on as a reference to the caller's unique_ptr. A slot may move it out and
    // so take ownership; without a slot it stays with the caller.
    void QueueRefreshPacket(TZynClient& C, std::unique_ptr<TZarelJob>& J) override {
      if (s.QueueRefreshPacket) s.QueueRefreshPacket(C, J);
    }
    void QueueRefresh(TZynClient& C, bool Emergent) override {
      if (s.QueueRefresh) s.QueueRefresh(C, Emergent);
    }
    ClientSlots& s;
  };
  class Executor : public TNullClientExecutor {
  public:
    explicit Executor(ClientSlots& S) : s(S) {}
    void LoadTableDone(TZynClient& C, std::unique_ptr<TZarelJob>& J) override {
      if (s.LoadTableDone) s.LoadTableDone(C, J);
    }
    void ExecuteDone(TZynClient& C, std::unique_ptr<TZarelJob>& J) override {
      if (s.ExecuteDone) s.ExecuteDone(C, J);
    }
    void DelayedLoadDone(TZynClient& C, std::unique_ptr<TZarelJob>& J) override {
      if (s.DelayedLoadDone) s.DelayedLoadDone(C, J);
    }
    void RemoveOpenedTable(TZynClient& C, int64_t Ref) override {
      if (s.RemoveOpenedTable) s.RemoveOpenedTable(C, Ref);
    }
    void ResetClients(TZynClient& C) override {
      if (s.ResetClients) s.ResetClients(C);
    }
    void ResetSession(TZynClient& C) override {
      if (s.ResetSession) s.ResetSession(C);
    }
    // Unlike its neighbours, this one falls back to the base class, so leaving the slot empty does
    // not suppress what TNullClientExecutor does on disconnecting.
    void Disconnecting(TZynClient& C) override {
      if (s.Disconnecting)
        s.Disconnecting(C);
      else
        TNullClientExecutor::Disconnecting(C);
    }
    void WriteTransLog(TZynClient& C, TZarelJob& J) override {
      if (s.WriteTransLog) s.WriteTransLog(C, J);
    }
    // Without a slot the result is 0, and no load is started from here.
    int64_t LoadTable(TZynClient& C, const QString& Name, marketdata::TTableLoadType Type) override {
      return s.LoadTable ? s.LoadTable(C, Name, Type) : 0;
    }
    ClientSlots& s;
  };
  class Cache : public TNullClientCache {
  public:
    explicit Cache(ClientSlots& S) : s(S) {}
    // The slot is tested first and called second, so an unset slot answers false.
    bool HasTableCache() override { return s.HasTableCache && s.HasTableCache(); }
    // SessionId, Snapshot and Reason are results. Without a slot they keep the values the caller
    // gave them.
    void PrepareSession(TZynClient& C, const QStringList& Params, bool UseCached, int32_t& SessionId,
                        QByteArray& Snapshot, QString& Reason) override {
      if (s.PrepareSession) s.PrepareSession(C, Params, UseCached, SessionId, Snapshot, Reason);
    }
    void SnapshotRestored(TZynClient& C, TZarelConnectJob& J) override {
      if (s.SnapshotRestored) s.SnapshotRestored(C, J);
    }
    void SaveSession(TZynClient& C, bool Snapshot) override {
      if (s.SaveSession) s.SaveSession(C, Snapshot);
    }
    bool OfflineMode() override { return s.OfflineMode && s.OfflineMode(); }
    ClientSlots& s;
  };
  class Clock : public TNullClientClock {
  public:
    explicit Clock(ClientSlots& S) : s(S) {}
    void SetProblemFlags(bool Stalled, bool Reconnecting) override {
      if (s.SetProblemFlags) s.SetProblemFlags(Stalled, Reconnecting);
    }
    void UpdateLongProcessing(bool Slow, TZarelJob* Running) override {
      if (s.UpdateLongProcessing) s.UpdateLongProcessing(Slow, Running);
    }
    void RecordState(marketdata::TZarelClientState State) override {
      if (s.RecordState) s.RecordState(State);
    }
    void ClearProblemFlags() override {
      if (s.ClearProblemFlags) s.ClearProblemFlags();
    }
    void ShowProblemText(const QString& Text) override {
      if (s.ShowProblemText) s.ShowProblemText(Text);
    }
    void TimeSyncFailed(TZynClient& C, uint64_t Code) override {
      if (s.TimeSyncFailed) s.TimeSyncFailed(C, Code);
    }
    ClientSlots& s;
  };
  class Store : public TNullClientStore {
  public:
    explicit Store(ClientSlots& S) : s(S) {}
    void CreateVyxStore(TZynClient& C, TZarelConnectJob& J) override {
      if (s.CreateVyxStore) s.CreateVyxStore(C, J);
    }
    // Without a slot there is no market, and the caller gets null.
    marketdata::TZarelIface* Market(TZynClient& C) override { return s.Market ? s.Market(C) : nullptr; }
    ClientSlots& s;
  };
  class Host : public TNullClientHost {
  public:
    explicit Host(ClientSlots& S) : s(S) {}
    table::TVyxMarketTypes SupportedMarkets() override {
      return s.SupportedMarkets ? s.SupportedMarkets() : TNullClientHost::SupportedMarkets();
    }
    // Falls back to this object's own SupportedMarkets and not to the base class, so a test that
    // sets the supported markets gets the same set as default.
    table::TVyxMarketTypes DefaultMarkets() override {
      return s.DefaultMarkets ? s.DefaultMarkets() : SupportedMarkets();
    }
    void SetAccessMarkets(table::TVyxMarketTypes M) override {
      if (s.SetAccessMarkets) s.SetAccessMarkets(M);
    }
    void LoadRolePermissions(TZynClient& C) override {
      if (s.LoadRolePermissions) s.LoadRolePermissions(C);
    }
    bool LoggingTurnedOn() override { return s.LoggingTurnedOn && s.LoggingTurnedOn(); }
    void OpenLoggingFolder() override {
      if (s.OpenLoggingFolder) s.OpenLoggingFolder();
    }
    bool TestBuild() override { return s.TestBuild && s.TestBuild(); }
    ClientSlots& s;
  };
  // Derives from the interface itself, so every prompt has to be answered here. Those without a
  // slot go to ConnectionPrompts(), which is asked anew at each call. This object must not be what
  // ConnectionPrompts() returns, or the forwarding would call itself without end.
  class Prompts : public IConnectionPrompts {
  public:
    explicit Prompts(ClientSlots& S) : s(S) {}
    // The slot receives the report but not the client.
    int FatalReport(const TZynClient& C, const TFatalReport& R) override {
      return s.ShowFatalReport ? s.ShowFatalReport(R) : ConnectionPrompts().FatalReport(C, R);
    }
    bool TimeSyncFailed(const QString& Text) override { return ConnectionPrompts().TimeSyncFailed(Text); }
    void JobAnswered(QWidget* O, const QString& C, bool S, const QString& D) override {
      ConnectionPrompts().JobAnswered(O, C, S, D);
    }
    void JobFailed(QWidget* O, const QString& T, const QString& X, const QString& D) override {
      ConnectionPrompts().JobFailed(O, T, X, D);
    }
    void LoggingFolder(QWidget* P, const QString& F) override { ConnectionPrompts().LoggingFolder(P, F); }
    ClientSlots& s;
  };
  class Watch : public IClientWorkerWatch {
  public:
    explicit Watch(ClientSlots& S) : s(S) {}
    uint32_t TickCount() override { return s.TickCount ? s.TickCount() : 0; }
    uint32_t JobStartTime() override { return s.JobStartTime ? s.JobStartTime() : 0; }
    TZarelJob* RunningJob() override { return s.RunningJob ? s.RunningJob() : nullptr; }
    // Without a slot the answer is false and Properties is left unchanged.
    bool BridgeProperties(uint32_t& Properties) override {
      return s.BridgeProperties && s.BridgeProperties(Properties);
    }
    ClientSlots& s;
  };

  // S is stored by reference in all eight adapters, so it has to be the slots member of
  // ClientHooks and not a temporary.
  explicit Parts(ClientSlots& S)
      : refresh(S), executor(S), cache(S), clock(S), store(S), host(S), prompts(S), watch(S) {}
  Refresh refresh;
  Executor executor;
  Cache cache;
  Clock clock;
  Store store;
  Host host;
  Prompts prompts;
  Watch watch;
};

// Parts is built from the member fSlots, not from the parameter Slots, which has been moved from
// by then. fSlots must be initialised before fParts for the same reason, and must keep its address
// afterwards.
ClientHooks::ClientHooks(ClientSlots Slots) : fSlots(std::move(Slots)), fParts(std::make_unique<Parts>(fSlots)) {}

// Defined here, where Parts is complete, because destroying a unique_ptr needs the full type.
ClientHooks::~ClientHooks() = default;

TZynClientNeighbours ClientHooks::Neighbours() {
  // One of the four worker slots is enough to install the watch. The ones left unset then answer
  // 0, null or false.
  const bool watched = fSlots.TickCount || fSlots.JobStartTime || fSlots.RunningJob || fSlots.BridgeProperties;
  // A replacement object in the slots wins over the adapter, and the single callbacks for that
  // neighbour are then no longer reached through it. Host and prompts have no such replacement.
  // The watch is optional and passed as a pointer, null when no worker slot is set.
  return TZynClientNeighbours{fSlots.Refresh ? *fSlots.Refresh : fParts->refresh,
                              fSlots.Executor ? *fSlots.Executor : fParts->executor,
                              fSlots.Cache ? *fSlots.Cache : fParts->cache,
                              fSlots.Clock ? *fSlots.Clock : fParts->clock,
                              fSlots.Store ? *fSlots.Store : fParts->store,
                              fParts->host,
                              fParts->prompts,
                              watched ? &fParts->watch : nullptr};
}

TZynClientNeighbours NoNeighbours() {
  // Static, because the result refers to objects inside hooks, which must live on after the
  // return. All callers share this one object with no slot set, so they get the fallbacks and no
  // watch.
  static ClientHooks hooks;
  return hooks.Neighbours();
}

void LogonHooks::StatusText(TZynClient& Client, const QString& Text) {
  if (fSlots.StatusText)
    fSlots.StatusText(Text);
  else
    TNullLogonProgram::StatusText(Client, Text);
}

std::optional<double> LogonHooks::ProfileRefreshInterval() {
  // An empty optional says that no interval is given, which differs from a slot that returns 0.
  return fSlots.ProfileRefreshInterval ? std::optional<double>(fSlots.ProfileRefreshInterval()) : std::nullopt;
}

char16_t LogonHooks::DesiredHBLanguage() {
  return fSlots.DesiredHBLanguage ? fSlots.DesiredHBLanguage() : TNullLogonProgram::DesiredHBLanguage();
}

bool LogonHooks::UpdateClockFromRow(TZynClient& Client, table::TVyxRecord* Row, int RefreshSeconds) {
  // Without a slot the answer is false and the row is not looked at.
  return fSlots.UpdateClockFromRow && fSlots.UpdateClockFromRow(Client, Row, RefreshSeconds);
}

table::TVyxMarketTypes LogonHooks::SupportedMarkets() {
  return fSlots.SupportedMarkets ? fSlots.SupportedMarkets() : TNullLogonProgram::SupportedMarkets();
}

}  // namespace zyntest
