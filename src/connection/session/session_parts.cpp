/*
 * Joins each client's own parts (store, cache, clock, packet handler) to the executor and refresh
 * scheduler that a group of clients shares. Small link objects carry the calls both ways: the
 * parts reach the group through their Group and GroupRefresh pointers, and the group finds a
 * client's parts through PartsOf. TIvraZynExecutor sets those pointers in its constructor and
 * clears them in its destructor, so parts can exist before and after a group. For that reason the
 * links look the pointers up at each call and answer with null, false or nothing when one is
 * missing.
 */
#include "connection/session/session_parts.h"

#include "connection/session/facade.h"
#include "connection/session/job_queue.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/decoding/opened_tables.h"
#include "table/params.h"

namespace connection {

namespace {

// Null when the client runs on another kind of queue; callers must check and either skip the step
// or use a fallback.
TZynJobQueue* ZynQueueOf(TZynClient& Client) { return dynamic_cast<TZynJobQueue*>(&Client.JobQueue()); }

// "NAME=value" lines as parameters.
void ParamsFromLines(const QStringList& Lines, table::TVyxParams& Params) {
  for (const QString& line : Lines) {
    const qsizetype eq = line.indexOf(u'=');
    // Splits at the first sign only: "A=b=c" gives A the value "b=c". A line with no sign, or with
    // nothing before it, is skipped.
    if (eq > 0) Params.Add(line.left(eq), line.mid(eq + 1));
  }
}

}  // namespace

// A facade callback turned into the delegate a job calls back.
class TIvraZynExecutor::DoneRelay : public QObject {
public:
  explicit DoneRelay(marketdata::TZarelJobDoneEvent aDone) : fDone(std::move(aDone)) {}
  // Copies success, message and, where the job has them, parameters into a job of the facade's
  // type. That copy lives on the stack, so the callback may use it only until it returns.
  void Done(QObject* Sender, TZarelJob* Job) {
    if (!fDone || Job == nullptr) return;
    marketdata::TZarelParamedJob finished;
    finished.SetSuccess(Job->Success());
    finished.SetErrorMsg(Job->ErrorMsg());
    if (auto* paramed = dynamic_cast<TZarelParamedJob*>(Job); paramed && paramed->Params())
      finished.Params()->Assign(paramed->Params());
    fDone(Sender, &finished);
  }

private:
  marketdata::TZarelJobDoneEvent fDone;
};


// The store's group, cache and clock over these parts; the program's own defaults for the rest.
class TIvraClientParts::LogonLinks : public TNullLogonGroup, public TNullLogonCache, public TNullLogonClock {
public:
  // Runs while the parts are still being constructed, so it may only store the reference and not
  // touch their members. A null Program selects the built-in default.
  LogonLinks(TIvraClientParts& Parts, ILogonProgram* Program) : fParts(Parts), fProgramOf(Program) {}

  TLogonStoreNeighbours Neighbours() {
    return {*this, *this, *this, fProgramOf ? *fProgramOf : static_cast<ILogonProgram&>(fProgram)};
  }

  // Without a group the list holds just this client's ID, or nothing while no client is set.
  QStringList SessionIDs(TZynClient&) override {
    QStringList ids;
    for (TZynClient* c : fParts.Group ? fParts.Group->Executor().Clients() : std::vector<TZynClient*>{fParts.Client})
      if (c) ids << c->ID();
    return ids;
  }
  marketdata::TSecurityAttributeList* SecProps() override {
    return fParts.Group ? fParts.Group->Executor().SecurityAttributes() : nullptr;
  }
  // The principal is the executor's client 0. Its description is null when there is no group or
  // when that client has no parts.
  marketdata::TZarelIface* PrincipalIface() override {
    TIvraZynExecutor* group = fParts.Group;
    TIvraClientParts* principal = group ? group->PartsOf(group->Executor().GetClient(0)) : nullptr;
    return principal ? principal->Store.Iface() : nullptr;
  }
  void LoadedTableBookkeeping(TZynClient& C, TZarelLoadTableJob& Job) override {
    if (!fParts.Group) return;
    // By identity: the record the job was made for may have been closed since.
    marketdata::TOpenedTable* opened = fParts.Group->Executor().OpenedTables().FindByID(Job.fTableID);
    // For a load job a code of 0 or more is the table's handle: 12 marks the record opened under
    // handle 12, while -8 leaves it as it was.
    if (opened && Job.ErrorCode() >= 0) {
      opened->SetHandle(Job.ErrorCode());
      opened->SetStatus(marketdata::tosOpened);
      // The reply is decoded next: its rows are this opened table's, as a
      // refresh packet's are, so an order book's rows carry its view id and
      // the next block of the book replaces them.
      if (Job.ZarelMsg()) Job.ZarelMsg()->SetReference(opened);
    }
    // Reported even when the load failed or its record is gone, because the scheduler keeps its
    // count per session and not per table.
    fParts.Group->Scheduler().RefreshDone(C, Job);
  }
  // Without the group's executor the transaction is not run.
  void ExecuteTransaction(TZynClient& C, marketdata::TZarelMessage* Transaction, const QStringList& Lines) override {
    if (!fParts.Group || !Transaction) return;
    table::TVyxParams params;
    ParamsFromLines(Lines, params);
    // An empty delegate and user reference 0 are passed, so no callback reports the outcome of
    // this transaction.
    fParts.Group->Executor().Execute(Transaction->Name(), &params, {}, 0, TZarelJobFlags{}, &C);
  }
  void MarkRefreshPending(TZynClient& C) override {
    if (fParts.Group) fParts.Group->Scheduler().MarkRefreshPending(C);
  }

  void TakeCacheMetadata(TZynClient&, TZarelConnectJob& Job) override { fParts.Cache.SetMetadata(Job); }
  bool OfflineMode() override { return fParts.Cache.OfflineMode(); }

  // The clock watches the gateway itself once it takes the description (ShareIface).
  void SetCheckGWSlowdown(bool Check) override { fParts.Clock.SystemDateTime().SetCheckGWSlowdown(Check); }
  // The clock reads every SYSTIME row through the description's own hook;
  // here the language only asks whether the time is known by now.
  bool UpdateClockFromRow(TZynClient&, table::TVyxRecord*, int) override {
    // A time of 0 stands for not known yet.
    return fParts.Clock.SystemDateTime().SystemDateTime() != 0;
  }
  void ShareIface(TZynClient& C, marketdata::TZarelIface* Iface) override {
    fParts.Clock.BindIface(Iface);
    // The worker's queue gets the same description as the clock; a queue of another kind is left
    // without one.
    if (TZynJobQueue* queue = ZynQueueOf(C)) queue->SetMarket(Iface);
  }

private:
  TIvraClientParts& fParts;
  ILogonProgram* fProgramOf;
  TNullLogonProgram fProgram;
};

// Store is built from fLogonLinks, Clock from fAfterSysTimeRow and Cache from fCacheCsv and its
// siblings. C++ constructs members in the order the class declares them, whatever this list says,
// so each of these must be declared before the member that takes it.
TIvraClientParts::TIvraClientParts(IStatusLine* Indicator, int32_t SystemIndex, const QString& EngineID,
                                   ILogonProgram* Program)
    : fLogonLinks(std::make_unique<LogonLinks>(*this, Program)),
      fCacheCsv(Indicator),
      Clock(Indicator, fAfterSysTimeRow),
      Store(fLogonLinks->Neighbours()),
      Cache(Indicator, SystemIndex, EngineID, {fCacheSettings, fCacheCsv, fCacheErrors}) {
  // Client is tested when the event fires, since it may still be unset. The lambda holds this
  // object's address, so the parts must not be moved.
  Cache.OnTableLoaded = [this](TZynTableCache*, marketdata::TZarelMessage* Table) {
    if (Client) Store.HandleCachedTable(*Client, Table);
  };
}

// The client was given links to members of this object through Neighbours, so it has to let go of
// them before those members are destroyed.
TIvraClientParts::~TIvraClientParts() {
  if (Client) Client->ReleaseNeighbours();
}

TZynClientNeighbours TIvraClientParts::Neighbours(IClientHost& Host, IConnectionPrompts& Prompts) {
  return TZynClientNeighbours{fRefresh, ExecutorLink, fCacheLink, Clock, Store, Host, Prompts};
}

// The client keeps this relay for as long as it has its neighbours, while GroupRefresh comes and
// goes with the group's executor. Each forwarding method therefore tests the pointer anew, and a
// call without a group does nothing.
void TIvraClientParts::RefreshRelay::ApplyPendingPackets(TZynClient& Client) {
  if (fParts.GroupRefresh) fParts.GroupRefresh->ApplyPendingPackets(Client);
}

void TIvraClientParts::RefreshRelay::ContinuePendingPackets(TZynClient& Client) {
  if (fParts.GroupRefresh) fParts.GroupRefresh->ContinuePendingPackets(Client);
}

void TIvraClientParts::RefreshRelay::FreePendingPackets(TZynClient& Client) {
  if (fParts.GroupRefresh) fParts.GroupRefresh->FreePendingPackets(Client);
}

// The job is passed by reference to its owning pointer: without a group it is not taken and stays
// with the caller.
void TIvraClientParts::RefreshRelay::QueueRefreshPacket(TZynClient& Client, std::unique_ptr<TZarelJob>& Job) {
  if (fParts.GroupRefresh) fParts.GroupRefresh->QueueRefreshPacket(Client, Job);
}

void TIvraClientParts::RefreshRelay::QueueRefresh(TZynClient& Client, bool Emergent) {
  if (fParts.GroupRefresh) fParts.GroupRefresh->QueueRefresh(Client, Emergent);
}

void TIvraClientParts::RefreshRelay::ResetSession(TZynClient& Client) {
  if (fParts.GroupRefresh) fParts.GroupRefresh->ResetSession(Client);
}

// The list to load belongs to the group's executor, so without a group nothing is read from the
// cache.
void TIvraClientParts::CacheLink::LoadTableList(TZynClient&) {
  if (fParts.Group) fParts.Cache.LoadTableList(fParts.Group->Executor().OpenedTables(), fParts.Store.Iface());
}

// ---------------------------------------------------------------- the group's executor

// The executor's view of each client's parts: the description, the decoding
// of a loaded table, the table cache, the refresh bookkeeping.
class TIvraZynExecutor::SessionLink : public TNullExecutorSessionParts {
public:
  explicit SessionLink(TIvraZynExecutor& Owner) : fOwner(Owner) {}
  marketdata::TZarelIface* Market(TZynClient& C) override {
    TIvraClientParts* parts = fOwner.PartsOf(&C);
    return parts ? parts->Store.Iface() : nullptr;
  }
  void HandleLoadedTable(TZynClient& C, TZarelLoadTableJob& Job) override {
    if (TIvraClientParts* parts = fOwner.PartsOf(&C)) parts->Store.HandleLoadedTable(C, Job);
  }
  bool OfflineMode(TZynClient& C) override {
    TIvraClientParts* parts = fOwner.PartsOf(&C);
    return parts && parts->Cache.OfflineMode();
  }
  // False, meaning nothing was loaded from the cache, also covers a client without parts and a
  // message that has no table yet.
  bool LoadCachedTable(TZynClient& C, marketdata::TZarelMessage* Table) override {
    TIvraClientParts* parts = fOwner.PartsOf(&C);
    return parts && Table && Table->VyxTable() &&
           parts->Cache.LoadCachedTable(parts->Store.Iface(), Table, Table->VyxTable());
  }
  void SetCacheBoardFilter(TZynClient& C, const QStringList& ExcludedBoards) override {
    if (TIvraClientParts* parts = fOwner.PartsOf(&C)) parts->Cache.CacheFilter().SetExcludedBoards(ExcludedBoards);
  }
  bool EmergentRefreshWanted(TZynClient& C, TZarelExecuteJob& Job) override {
    // The executor is built before the scheduler and already holds this link, so fScheduler can
    // still be null here; the answer is then no.
    return fOwner.fScheduler && fOwner.fScheduler->EmergentRefreshWanted(C, Job, C.RefreshInterval());
  }

private:
  TIvraZynExecutor& fOwner;
};

// The group around the executor: the master session's clock and security
// attributes, the coordinator's clients, the facade's connect parameters.
class TIvraZynExecutor::GroupLink : public TNullExecutorGroup {
public:
  GroupLink(TIvraZynExecutor& Owner, TIvraSessionCoordinator& Coordinator, TZynClient* Master)
      : fOwner(Owner), fCoordinator(Coordinator), fMaster(Master) {}
  // Without a master the principal's clock is used. A master that has no parts is not replaced by
  // the principal: the result is then 0.
  rtl::TDateTime SystemDateTime() override {
    TIvraClientParts* parts = fMaster ? fOwner.PartsOf(fMaster) : fOwner.PrincipalParts();
    return parts ? parts->Clock.SystemDateTime().SystemDateTime() : 0;
  }
  void RegisterConnectParam(const QString& Name, const QString& Value) override {
    if (TIvraManager* manager = TIvraManager::Instance()) manager->RegisterConnectParam(Name, Value, true);
  }
  // Ignores the clients offered and returns those of every registered session, so the result can
  // reach beyond this executor's own clients.
  std::vector<TZynClient*> GroupClients(std::vector<TZynClient*>) override { return fCoordinator.Clients(); }
  // There is no fallback to the principal here, unlike the clock. The attributes come from the
  // executor of the master's own group, which may be another one than fOwner.
  marketdata::TSecurityAttributeList* MasterSecurityAttributes() override {
    TIvraClientParts* parts = fOwner.PartsOf(fMaster);
    return parts && parts->Group ? parts->Group->Executor().SecurityAttributes() : nullptr;
  }

private:
  TIvraZynExecutor& fOwner;
  TIvraSessionCoordinator& fCoordinator;
  TZynClient* fMaster;
};

// The order matters: the links must exist before the executor that is composed with them, and the
// executor before the scheduler, which works on its opened tables. The parts come last because
// their handlers refer to both. aPartsOf is already called here, so it must find the clients'
// parts by now; a client it does not know stays unconnected.
TIvraZynExecutor::TIvraZynExecutor(TIvraSessionCoordinator& Coordinator, TZynClient* Principal,
                                   const std::vector<TZynClient*>& Secondary, TZynClient* Master, TPartsOf aPartsOf)
    : fPartsOf(std::move(aPartsOf)) {
  // The principal goes first and is always added, so fClients is never empty and PrincipalParts
  // can take its front.
  fClients.push_back(Principal);
  fClients.insert(fClients.end(), Secondary.begin(), Secondary.end());
  fSessionLink = std::make_unique<SessionLink>(*this);
  fGroupLink = std::make_unique<GroupLink>(*this, Coordinator, Master);
  fExecutor = std::make_unique<TZynExecutor>(Principal, Secondary, Master,
                                             TZynExecutorNeighbours{*fSessionLink, *fGroupLink});

  fScheduler = std::make_unique<TRefreshScheduler>(TRefreshSchedulerNeighbours{&fExecutor->OpenedTables(), fRefreshLoop});

  for (TZynClient* client : fClients) {
    TIvraClientParts* parts = PartsOf(client);
    if (!parts) continue;
    parts->Packets = std::make_unique<TRefreshPacketHandler>(
        TRefreshPacketNeighbours{parts->PacketParts(), *fScheduler, &fExecutor->OpenedTables()});
    // The link keeps references to the packet handler and the scheduler, so the handler is made
    // first.
    parts->GroupRefresh = std::make_unique<TClientRefreshLink>(*parts->Packets, *fScheduler);
    parts->ExecutorLink.SetExecutor(fExecutor.get());
    parts->Group = this;
  }
}

TIvraZynExecutor::~TIvraZynExecutor() {
  for (TZynClient* client : fClients) {
    TIvraClientParts* parts = PartsOf(client);
    // Parts that another executor has taken over since keep their connections.
    if (!parts || parts->Group != this) continue;
    parts->Group = nullptr;
    parts->ExecutorLink.SetExecutor(nullptr);
    // Released in the reverse order of construction, the link before the handler it refers to.
    // Both must go while the scheduler and the opened tables still exist, that is before this
    // object's members are destroyed.
    parts->GroupRefresh.reset();
    parts->Packets.reset();
  }
}

bool TIvraZynExecutor::RefreshLoop::QueueJob(TZynClient& Client, std::unique_ptr<TZarelJob> Job) {
  // Append tells whether the worker really got the job, which the scheduler needs to know for its
  // retry. For other queues the plain loop counts the job as handed on.
  if (TZynJobQueue* queue = ZynQueueOf(Client)) return queue->Append(std::move(Job));
  return TPlainRefreshLoop::QueueJob(Client, std::move(Job));
}

// A null client, an empty lookup function and an unknown client may all give null, so callers test
// the result.
TIvraClientParts* TIvraZynExecutor::PartsOf(const TZynClient* Client) const {
  return Client && fPartsOf ? fPartsOf(Client) : nullptr;
}

TIvraClientParts* TIvraZynExecutor::PrincipalParts() const { return PartsOf(fClients.front()); }


int64_t TIvraZynExecutor::LoadTable(const QString& TableName, const table::TVyxParams* Params, bool Complete,
                                    marketdata::TZarelJobDoneEvent OnDone, marketdata::TTableLoadType LoadType,
                                    int64_t UserRef) {
  TZarelJobDoneEvent done;
  if (OnDone) {
    // The delegate only points at the relay, so fRelays must own it until the job calls back. Each
    // relay is allocated separately and keeps its address when fRelays grows. Without a callback
    // the delegate stays empty and no relay is made.
    fRelays.push_back(std::make_unique<DoneRelay>(std::move(OnDone)));
    done = rtl::MakeDelegate(fRelays.back().get(), &DoneRelay::Done);
  }
  return fExecutor->LoadTable(TableName, Params, Complete, done, LoadType, UserRef);
}

int64_t TIvraZynExecutor::ReloadTable(int64_t ViewInfo, const table::TVyxParams* Params, bool CloseIfUnused) {
  return fExecutor->ReloadTable(ViewInfo, Params, CloseIfUnused);
}

int64_t TIvraZynExecutor::ReloadQuotesWithParams(const QString& TableName, const QString& FieldName,
                                                 const table::TVyxParams* Params) {
  return fExecutor->ReloadQuotesWithParams(TableName, FieldName, Params);
}

// Unlike LoadTable this needs no relay: OnDone already has the delegate type that the library's
// jobs call.
void TIvraZynExecutor::Execute(const QString& TransName, const table::TVyxParams* Params,
                               const TZarelJobDoneEvent& OnDone, int64_t UserRef, TZarelJobFlags Flags,
                               TZynClient* Client) {
  fExecutor->Execute(TransName, Params, OnDone, UserRef, Flags, Client);
}

void TIvraZynExecutor::ClearTableForParams(table::TVyxTable* Table, const table::TVyxParams* Params) {
  fExecutor->ClearTableForParams(Table, Params);
}

rtl::Variant TIvraZynExecutor::GetOpenedTableParam(int64_t ViewId, const QString& ParamName) {
  return fExecutor->GetOpenedTableParam(ViewId, ParamName);
}

void TIvraZynExecutor::SelectBoards(const QStringList& BoardList) { fExecutor->SelectBoards(BoardList); }

void TIvraZynExecutor::ClearBoardSensitiveData(const QStringList& ExcludedBoards) {
  fExecutor->ClearBoardSensitiveData(ExcludedBoards);
}

void TIvraZynExecutor::UpdateValueSetFlags() { fExecutor->UpdateValueSetFlags(); }

// Saves the principal's metadata only; false when the principal has no parts or the cache reports
// failure.
bool TIvraZynExecutor::SaveSessionMetadata(const QString& Path) {
  TIvraClientParts* parts = PrincipalParts();
  return parts && parts->Cache.SaveMetadata(Path);
}

bool TIvraZynExecutor::SaveSessionStore(const QString& SessionPath, const QString& LocalPath,
                                        const QString& GlobalPath, bool OfflineMode) {
  TIvraClientParts* parts = PrincipalParts();
  // The rows come from the principal's description and are written by its cache; the other clients
  // of the group are not consulted.
  return parts && parts->Cache.SaveStore(parts->Store.Iface(), SessionPath, LocalPath, GlobalPath, OfflineMode);
}

}  // namespace connection
