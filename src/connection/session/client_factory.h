// The one place where the terminal's connection clients are composed: every
// client gets its clock and statistics, the program's host (logging, market
// sets) and the installed prompts, with SessionParts also its refresh
// packets, store after logon, table cache and the executor of its group;
// without them those neighbours do nothing, on purpose (a facade over
// stand-ins). Composing without installed prompts fails at once. The
// factory also makes each group's executor for the facade, and is the
// facade's view of the session parts (IFacadeSessionParts). It owns each
// client's parts, so it must outlive the clients and executors it made.
// User-interface thread only.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>
#include <memory>

#include "connection/session/facade.h"
#include "connection/session/client.h"

namespace connection {

class ILogonProgram;
class IStatusLine;
class TZynClientStatistics;
class TZynSystemDateTime;
struct TIvraClientParts;

class TIvraClientFactory : public IFacadeSessionParts {
public:
  // MakeThread unassigned: the worker over the client library. MakeQueue
  // must be given before the first client is made; unassigned: each
  // client's TZynJobQueue.
  TIvraClientFactory(TZynClient::TThreadFactory MakeThread, TZynClient::TQueueFactory MakeQueue = {});
  ~TIvraClientFactory() override;
  TIvraClientFactory(const TIvraClientFactory&) = delete;
  TIvraClientFactory& operator=(const TIvraClientFactory&) = delete;

  // Whether the clients made from now on get the session parts beyond the
  // clock and statistics (the executor and refresh hooks, the store after
  // logon, the table cache). ComposeIvraManager turns it on; a facade over
  // stand-ins leaves it off.
  void SetSessionParts(bool Value) { fSessionParts = Value; }
  bool SessionParts() const { return fSessionParts; }
  // Whether a principal client's logon loads the access manager's roles and
  // permissions from the compiled-in role documents. The program turns it
  // on; tests that set the roles themselves leave it off.
  void SetLoadRolePermissions(bool Value) { fLoadRolePermissions = Value; }
  // What the program offers the stores of the clients made from now on (its
  // value sets); it must outlive them. None: the program's defaults.
  void SetLogonProgram(ILogonProgram* Program) { fLogonProgram = Program; }

  std::unique_ptr<TZynClient> Make(const QString& aID, const QString& aName, foundation::TWordGender aNameGender,
                                   IStatusLine* aIndicator, int32_t aSystemIndex);

  // The clock and statistics of a client this factory made; nullptr otherwise.
  TZynSystemDateTime* Clock(const TZynClient* Client) const;
  TZynClientStatistics* Statistics(const TZynClient* Client) const;
  // All parts of a client this factory made; nullptr otherwise.
  TIvraClientParts* Parts(const TZynClient* Client) const;

  // The executor of a group of the clients this factory made, with its
  // refresh scheduler; for the facade.
  TIvraManager::TExecutorFactory ExecutorFactory();
  // IFacadeSessionParts over the parts of the clients this factory made: a
  // session's description, its table cache, its waiting jobs.
  marketdata::TZarelIface* Market(const TZynClient& Client) override;
  bool LoadFromCache(TZynClient& Client, table::TVyxTable* Table) override;
  int WaitingJobs(TZynClient& Client) override;

private:
  TZynClient::TThreadFactory fMakeThread;
  TZynClient::TQueueFactory fMakeQueue;
  class FacadeHost;

  bool fSessionParts = false;
  bool fLoadRolePermissions = false;
  ILogonProgram* fLogonProgram = nullptr;
  std::unique_ptr<IClientHost> fHost;
  // The neighbours of clients without session parts.
  TNullClientRefresh fNoRefresh;
  TNullClientExecutor fNoExecutor;
  TNullClientCache fNoCache;
  TNullClientStore fNoStore;
  std::map<const TZynClient*, std::unique_ptr<TIvraClientParts>> fParts;
};

// The facade over the factory's clients: the trading client ("HB") made by
// Factory, the clearing client and the executor through it, Factory as its
// session parts. Rights (the program's: TProgramFacadeRights) must outlive the facade.
std::unique_ptr<TIvraManager> ComposeIvraManager(foundation::IBroadcastManager* Bus, table::TVyxStore* MainStore,
                                                 std::unique_ptr<TIvraClientFactory> Factory,
                                                 IStatusLine* Indicator, IFacadeRights& Rights);

}  // namespace connection
