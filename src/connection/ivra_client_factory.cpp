/*
 * Builds connection clients together with the clock and statistics each one reports through. Make
 * fills a table of callbacks that point into a heap-held pair of parts, lets the bindings add to
 * or replace them, and moves the table into the new client. Only then are the parts' own callbacks
 * tied back to the client, and the pair is stored under the client's address, where Clock and
 * Statistics look it up.
 */
#include "connection/ivra_client_factory.h"

#include "connection/client_statistics.h"
#include "connection/ivra_manager.h"
#include "connection/system_datetime.h"
#include "rtl/exceptions.h"

namespace connection {

struct TIvraClientFactory::TParts {
  explicit TParts(TStatusIndicator* Indicator) : Statistics(Indicator) {}
  TZynSystemDateTime Clock;
  TZynClientStatistics Statistics;
};

TIvraClientFactory::TIvraClientFactory(TZynClient::TThreadFactory MakeThread, TZynClient::TQueueFactory MakeQueue)
    : fMakeThread(std::move(MakeThread)), fMakeQueue(std::move(MakeQueue)) {}

// Defined here, where TParts is complete, because the map's unique_ptr must be able to delete it.
TIvraClientFactory::~TIvraClientFactory() = default;

std::unique_ptr<TZynClient> TIvraClientFactory::Make(const QString& aID, const QString& aName,
                                                     foundation::TWordGender aNameGender,
                                                     TStatusIndicator* aIndicator, int32_t aSystemIndex) {
  VYX_ASSERT(bool(fMakeQueue), "No job queue for the connection clients");
  auto parts = std::make_unique<TParts>(aIndicator);
  // The hooks keep this raw pointer. It stays good when parts moves into the map, since only the
  // unique_ptr moves and the object stays where it is.
  TZynClientStatistics* statistics = &parts->Statistics;

  TZynClientServices services;
  services.SetProblemFlags = [statistics](bool Stalled, bool Reconnecting) {
    statistics->SetStalled(Stalled);
    statistics->SetReconnecting(Reconnecting);
  };
  services.ClearProblemFlags = [statistics] {
    statistics->SetStalled(false);
    statistics->SetReconnecting(false);
  };
  services.UpdateLongProcessing = [statistics](bool Slow, TZarelJob* Running) {
    statistics->UpdateLongProcessing(Slow, Running);
  };
  services.RecordState = [statistics](marketdata::TZarelClientState State) { statistics->OnStateChange(State); };
  services.ShowProblemText = [statistics](const QString& Text) { statistics->ShowStatusText(Text); };
  services.ShowFatalReport = [](const TFatalReport& Report) { return ShowFatalReportDialog(Report); };
  // The facade exists by the time a client can fail; before it, logging counts as on.
  services.LoggingTurnedOn = [] {
    TIvraManager* manager = TIvraManager::Instance();
    return manager == nullptr || manager->LoggingTurnedOn();
  };
  services.OpenLoggingFolder = [] {
    if (TIvraManager* manager = TIvraManager::Instance()) manager->OpenLoggingFolder(nullptr, true);
  };
  // Must run before the services are moved into the client; a binding added later affects only
  // clients made afterwards.
  for (const TBindServices& bind : fBindings) bind(services, aID, aSystemIndex);

  auto client = std::make_unique<TZynClient>(aID, aName, aNameGender, aIndicator, fMakeThread, fMakeQueue,
                                             std::move(services), aSystemIndex);
  TZynClient* made = client.get();
  TZynSystemDateTime* clock = &parts->Clock;
  // A change in either source sends all three flags again, so the client gets the whole state and
  // not just the part that changed.
  const auto problems = [made, clock, statistics] {
    made->Problems(clock->GWSlowdown(), statistics->Stalled(), statistics->Reconnecting());
  };
  statistics->SetOnProblems(problems);
  clock->SetOnProblems(problems);
  // A client freed earlier may have left its parts under the same address.
  fParts[made] = std::move(parts);
  return client;
}

TZynSystemDateTime* TIvraClientFactory::Clock(const TZynClient* Client) const {
  const auto found = fParts.find(Client);
  return found == fParts.end() ? nullptr : &found->second->Clock;
}

TZynClientStatistics* TIvraClientFactory::Statistics(const TZynClient* Client) const {
  const auto found = fParts.find(Client);
  return found == fParts.end() ? nullptr : &found->second->Statistics;
}

}  // namespace connection
