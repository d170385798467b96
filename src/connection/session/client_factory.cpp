/*
 * Builds connection clients together with the parts each one works with, and keeps those parts in
 * a map keyed by the client's address. Make creates the parts first, gives the client references
 * to them, then links the parts back to the client; the lookups, the executor lambda and the
 * facade's queries find them again through Parts. One host object, owned by the factory, serves
 * all its clients. ComposeIvraManager switches the session parts on, makes the principal client
 * and hands both factory and client to the facade.
 */
#include "connection/session/client_factory.h"

#include "connection/session/client_statistics.h"
#include "connection/session/session_parts.h"
#include "connection/session/session_prompts.h"
#include "connection/session/system_datetime.h"
#include "connection/library/library_consts.h"
#include "connection/session/job_queue.h"
#include "foundation/rights/access_manager.h"
#include "marketdata/config/config_resources.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "rtl/exceptions.h"
#include "table/table.h"

namespace connection {

// The facade exists by the time a client can fail; before it, logging counts as on.
class TIvraClientFactory::FacadeHost : public TNullClientHost {
public:
  // Holds a reference to the factory's switch, not a copy, so SetLoadRolePermissions also takes
  // effect for clients made before it was called.
  explicit FacadeHost(const bool& LoadRoles) : fLoadRoles(LoadRoles) {}

  bool LoggingTurnedOn() override {
    TIvraManager* manager = TIvraManager::Instance();
    return manager == nullptr || manager->LoggingTurnedOn();
  }
  void OpenLoggingFolder() override {
    if (TIvraManager* manager = TIvraManager::Instance()) manager->OpenLoggingFolder(nullptr, true);
  }
  // The roles and permissions of the compiled-in role documents, merged.
  void LoadRolePermissions(TZynClient&) override {
    if (!fLoadRoles) return;
    const rtl::XmlDocument roles = marketdata::LoadHBConfiguration(
        QStringLiteral("UserRoles"), QStringLiteral("RolePerms"), QStringLiteral("Id"));
    foundation::AccessManager().LoadFromXML(&roles);
  }

private:
  const bool& fLoadRoles;
};

TIvraClientFactory::TIvraClientFactory(TZynClient::TThreadFactory MakeThread, TZynClient::TQueueFactory MakeQueue)
    : fMakeThread(std::move(MakeThread)),
      fMakeQueue(MakeQueue ? std::move(MakeQueue) : ZynJobQueueFactory()),
      fHost(std::make_unique<FacadeHost>(fLoadRolePermissions)) {}

TIvraClientFactory::~TIvraClientFactory() = default;

std::unique_ptr<TZynClient> TIvraClientFactory::Make(const QString& aID, const QString& aName,
                                                     foundation::TWordGender aNameGender,
                                                     IStatusLine* aIndicator, int32_t aSystemIndex) {
  // Both checks come before anything is built: the client needs the queue factory, and both
  // neighbour sets below take a reference from ConnectionPrompts().
  VYX_ASSERT(bool(fMakeQueue), "No job queue for the connection clients");
  VYX_ASSERT(ConnectionPromptsInstalled(), "No session prompts are installed for the connection clients");
  auto parts = std::make_unique<TIvraClientParts>(aIndicator, aSystemIndex, aID, fLogonProgram);
  // The choice is fixed here for the client's lifetime; a later SetSessionParts changes only later
  // clients. Without session parts the clock is still the client's own, while the do-nothing
  // neighbours are members of the factory shared by such clients.
  const TZynClientNeighbours neighbours =
      fSessionParts ? parts->Neighbours(*fHost, ConnectionPrompts())
                    : TZynClientNeighbours{fNoRefresh, fNoExecutor, fNoCache, parts->Clock, fNoStore, *fHost,
                                           ConnectionPrompts()};
  auto client = std::make_unique<TZynClient>(aID, aName, aNameGender, aIndicator, fMakeThread, fMakeQueue,
                                             neighbours, aSystemIndex);
  // Linked only now because the client's constructor needed the parts first. The parts live on the
  // heap, so the references the client holds stay valid when their owner moves into the map.
  parts->Client = client.get();
  parts->Clock.Attach(client.get());
  // A client freed earlier may have left its parts under the same address.
  fParts[client.get()] = std::move(parts);
  return client;
}

TIvraClientParts* TIvraClientFactory::Parts(const TZynClient* Client) const {
  // Compares addresses only and never dereferences Client, so null or a client from elsewhere
  // simply yields nullptr.
  const auto found = fParts.find(Client);
  return found == fParts.end() ? nullptr : found->second.get();
}

TZynSystemDateTime* TIvraClientFactory::Clock(const TZynClient* Client) const {
  TIvraClientParts* parts = Parts(Client);
  return parts ? &parts->Clock.SystemDateTime() : nullptr;
}

TZynClientStatistics* TIvraClientFactory::Statistics(const TZynClient* Client) const {
  TIvraClientParts* parts = Parts(Client);
  return parts ? &parts->Clock.Statistics() : nullptr;
}

TIvraManager::TExecutorFactory TIvraClientFactory::ExecutorFactory() {
  return [this](TIvraSessionCoordinator& Coordinator, TZynClient* Principal, const std::vector<TZynClient*>& Secondary,
                TZynClient* Master) -> std::unique_ptr<IIvraExecutor> {
    // The executor gets a lookup rather than the parts themselves, so each request goes to the map
    // as it then stands. Both lambdas capture this factory.
    return std::make_unique<TIvraZynExecutor>(Coordinator, Principal, Secondary, Master,
                                              [this](const TZynClient* Client) { return Parts(Client); });
  };
}

marketdata::TZarelIface* TIvraClientFactory::Market(const TZynClient& Client) {
  TIvraClientParts* parts = Parts(&Client);
  return parts ? parts->Store.Iface() : nullptr;
}

bool TIvraClientFactory::LoadFromCache(TZynClient& Client, table::TVyxTable* Table) {
  TIvraClientParts* parts = Parts(&Client);
  marketdata::TZarelIface* market = parts ? parts->Store.Iface() : nullptr;
  // Each step needs the one before: no parts, no description yet or a null Table all end as a null
  // description. A non-null one therefore proves that parts and market are set for the cache call
  // below.
  marketdata::TZarelMessage* description = market && Table ? market->Tables()->FindMessage(Table->Name()) : nullptr;
  return description != nullptr && parts->Cache.LoadTableFromCache(market, description, Table);
}

int TIvraClientFactory::WaitingJobs(TZynClient& Client) {
  // Only a TZynJobQueue can report its waiting jobs; a client given another kind of queue counts
  // as 0.
  auto* queue = dynamic_cast<TZynJobQueue*>(&Client.JobQueue());
  return queue ? queue->WaitingCount() : 0;
}

std::unique_ptr<TIvraManager> ComposeIvraManager(foundation::IBroadcastManager* Bus, table::TVyxStore* MainStore,
                                                 std::unique_ptr<TIvraClientFactory> Factory,
                                                 IStatusLine* Indicator, IFacadeRights& Rights) {
  // The plain pointer stays usable after ownership moves, which the final call relies on: it
  // passes Factory on and uses the same object in its other arguments.
  TIvraClientFactory* factory = Factory.get();
  // Must precede Make, which picks the neighbours when called; otherwise the principal client
  // would get the do-nothing ones.
  factory->SetSessionParts(true);
  auto principal = factory->Make(QStringLiteral("HB"), ZynConst(QStringLiteral("TradingEngineName")),
                                 foundation::wgMale, Indicator, 0);
  return std::make_unique<TIvraManager>(Bus, MainStore, std::move(Factory), std::move(principal),
                                        factory->ExecutorFactory(), TIvraManagerNeighbours{*factory, Rights});
}

}  // namespace connection
