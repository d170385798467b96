// The one place where the terminal's connection clients are made: every
// client gets its clock and statistics, the fatal report and the logging
// services, then whatever the bound neighbours add (the executor and job
// queue, refresh packets, the store after logon, the table cache). The
// factory owns each client's clock and statistics, so it must outlive the
// clients it made. User-interface thread only.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "connection/zyn_client.h"

namespace connection {

class TStatusIndicator;
class TZynClientStatistics;
class TZynSystemDateTime;

class TIvraClientFactory {
public:
  // Adds a neighbour's hooks to the services of a client about to be made.
  using TBindServices = std::function<void(TZynClientServices& Services, const QString& aID, int32_t SystemIndex)>;

  // MakeThread unassigned: the worker over the client library. MakeQueue
  // must be given before the first client is made.
  TIvraClientFactory(TZynClient::TThreadFactory MakeThread, TZynClient::TQueueFactory MakeQueue);
  ~TIvraClientFactory();
  TIvraClientFactory(const TIvraClientFactory&) = delete;
  TIvraClientFactory& operator=(const TIvraClientFactory&) = delete;

  // Bindings run in the order added, after the factory's own services, so a
  // later one may replace an earlier hook.
  void AddBinding(TBindServices Bind) { fBindings.push_back(std::move(Bind)); }

  std::unique_ptr<TZynClient> Make(const QString& aID, const QString& aName, foundation::TWordGender aNameGender,
                                   TStatusIndicator* aIndicator, int32_t aSystemIndex);

  // The clock and statistics of a client this factory made; nullptr otherwise.
  TZynSystemDateTime* Clock(const TZynClient* Client) const;
  TZynClientStatistics* Statistics(const TZynClient* Client) const;

private:
  struct TParts;

  TZynClient::TThreadFactory fMakeThread;
  TZynClient::TQueueFactory fMakeQueue;
  std::vector<TBindServices> fBindings;
  std::map<const TZynClient*, std::unique_ptr<TParts>> fParts;
};

}  // namespace connection
