// The pieces a trading-system session is composed of, and how they meet:
// per client its clock and statistics, refresh-packet handler, store after
// logon and table cache (TIvraClientParts); per group of sessions the
// executor with its refresh scheduler, offered to the facade as an
// IIvraExecutor (TIvraZynExecutor). TIvraClientFactory is their only maker.
// A client is composed with its parts as neighbours, but the executor of its
// group is made after it: the client's executor and refresh neighbours
// therefore reach the group through links the group sets, and do nothing
// while there is none (a client before its group, or after it).
// User-interface thread only.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

#include "connection/session/client_clock.h"
#include "connection/session/logon_store.h"
#include "connection/session/refresh_packets.h"
#include "connection/session/session_coordinator.h"
#include "connection/session/table_cache.h"
#include "connection/session/client.h"
#include "connection/session/executor.h"

namespace connection {

class TIvraZynExecutor;

// One client's companions. The group is set while the executor of the
// client's group exists.
struct TIvraClientParts {
  // Program: what the program offers the client's store (its value sets);
  // none: the program's defaults alone.
  TIvraClientParts(IStatusLine* Indicator, int32_t SystemIndex, const QString& EngineID,
                   ILogonProgram* Program = nullptr);
  ~TIvraClientParts();
  TIvraClientParts(const TIvraClientParts&) = delete;
  TIvraClientParts& operator=(const TIvraClientParts&) = delete;

private:
  // The store's neighbours over these parts; made first, as the store borrows them.
  class LogonLinks;
  std::unique_ptr<LogonLinks> fLogonLinks;
  // The cache's neighbours: the program's settings and CSV files; a failed
  // offline save is not shown (no dialog offers it yet).
  TProgramCacheSettings fCacheSettings;
  TProgramCacheCsvFiles fCacheCsv;
  TUnshownCacheErrors fCacheErrors;
  // Nothing follows the clock's SYSTIME rows yet.
  TNoAfterSysTimeRow fAfterSysTimeRow;

public:

  // The client's neighbours over these parts, with the program's host and prompts.
  TZynClientNeighbours Neighbours(IClientHost& Host, IConnectionPrompts& Prompts);
  // What the client's packet handler reports to: the store's description and the statistics.
  IRefreshClientParts& PacketParts() { return fPacketParts; }

  // Tracked: a client may be freed before its parts, or outlive them (the
  // parts then release it from their neighbourhood as they go).
  QPointer<TZynClient> Client;
  TZynClientClock Clock;
  TLogonStore Store;
  TZynTableCache Cache;
  // Made with the group's executor: it decodes into the group's opened tables.
  std::unique_ptr<TRefreshPacketHandler> Packets;
  // The client's refresh over Packets and the group's scheduler, made with them.
  std::unique_ptr<TClientRefreshLink> GroupRefresh;
  // The group's executor while there is one.
  TClientExecutorLink ExecutorLink;
  TIvraZynExecutor* Group = nullptr;

private:
  // Forwards to GroupRefresh while there is one.
  class RefreshRelay : public IClientRefresh {
  public:
    explicit RefreshRelay(TIvraClientParts& Parts) : fParts(Parts) {}
    void ApplyPendingPackets(TZynClient& Client) override;
    void ContinuePendingPackets(TZynClient& Client) override;
    void FreePendingPackets(TZynClient& Client) override;
    void QueueRefreshPacket(TZynClient& Client, std::unique_ptr<TZarelJob>& Job) override;
    void QueueRefresh(TZynClient& Client, bool Emergent) override;
    void ResetSession(TZynClient& Client) override;

  private:
    TIvraClientParts& fParts;
  };
  class PacketLinks : public IRefreshClientParts {
  public:
    explicit PacketLinks(TIvraClientParts& Parts) : fParts(Parts) {}
    marketdata::TZarelIface* Iface() override { return fParts.Store.Iface(); }
    void RecordRefreshPacket(bool AllDataGot, const table::TVyxTable* LargestTable) override {
      fParts.Clock.Statistics().RecordRefreshPacket(AllDataGot, LargestTable);
    }

  private:
    TIvraClientParts& fParts;
  };
  // The cached handles go to the group's opened tables.
  class CacheLink : public TClientCacheLink {
  public:
    explicit CacheLink(TIvraClientParts& Parts) : TClientCacheLink(Parts.Cache), fParts(Parts) {}

  protected:
    void LoadTableList(TZynClient& Client) override;

  private:
    TIvraClientParts& fParts;
  };

  RefreshRelay fRefresh{*this};
  CacheLink fCacheLink{*this};
  PacketLinks fPacketParts{*this};
};

// The executor of a group of sessions (a principal, its secondary sessions,
// the master session of another group or none) with its refresh scheduler.
// Binds each client's refresh handler on creation and unbinds on destruction.
class TIvraZynExecutor : public IIvraExecutor {
public:
  // PartsOf answers a client's parts (nullptr for a client the factory did not make).
  using TPartsOf = std::function<TIvraClientParts*(const TZynClient*)>;

  TIvraZynExecutor(TIvraSessionCoordinator& Coordinator, TZynClient* Principal,
                   const std::vector<TZynClient*>& Secondary, TZynClient* Master, TPartsOf aPartsOf);
  ~TIvraZynExecutor() override;

  TZynExecutor& Executor() const { return *fExecutor; }
  TRefreshScheduler& Scheduler() const { return *fScheduler; }
  TIvraClientParts* PartsOf(const TZynClient* Client) const;

  int64_t LoadTable(const QString& TableName, const table::TVyxParams* Params, bool Complete,
                    marketdata::TZarelJobDoneEvent OnDone, marketdata::TTableLoadType LoadType,
                    int64_t UserRef) override;
  int64_t ReloadTable(int64_t ViewInfo, const table::TVyxParams* Params, bool CloseIfUnused) override;
  int64_t ReloadQuotesWithParams(const QString& TableName, const QString& FieldName,
                                 const table::TVyxParams* Params) override;
  void Execute(const QString& TransName, const table::TVyxParams* Params, const TZarelJobDoneEvent& OnDone,
               int64_t UserRef, TZarelJobFlags Flags, TZynClient* Client) override;
  void ClearTableForParams(table::TVyxTable* Table, const table::TVyxParams* Params) override;
  rtl::Variant GetOpenedTableParam(int64_t ViewId, const QString& ParamName) override;
  void SelectBoards(const QStringList& BoardList) override;
  void ClearBoardSensitiveData(const QStringList& ExcludedBoards) override;
  void UpdateValueSetFlags() override;
  bool SaveSessionMetadata(const QString& Path) override;
  bool SaveSessionStore(const QString& SessionPath, const QString& LocalPath, const QString& GlobalPath,
                        bool OfflineMode) override;

private:
  class DoneRelay;
  class SessionLink;
  class GroupLink;

  TIvraClientParts* PrincipalParts() const;

  TPartsOf fPartsOf;
  std::vector<TZynClient*> fClients;
  // The executor's neighbours: each client's parts, and the group.
  std::unique_ptr<SessionLink> fSessionLink;
  std::unique_ptr<GroupLink> fGroupLink;
  std::unique_ptr<TZynExecutor> fExecutor;
  // The worker's queue tells whether it handed a refresh job on.
  class RefreshLoop : public TPlainRefreshLoop {
  public:
    bool QueueJob(TZynClient& Client, std::unique_ptr<TZarelJob> Job) override;
  } fRefreshLoop;
  std::unique_ptr<TRefreshScheduler> fScheduler;
  // The completions of loads asked for through the facade, which speaks
  // plain callbacks while the jobs take delegates; kept until the executor goes.
  std::vector<std::unique_ptr<DoneRelay>> fRelays;
};

}  // namespace connection
