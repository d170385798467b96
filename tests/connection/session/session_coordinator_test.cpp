// The registry of sessions: lookup by identifier, the master.

#include "connection/session/session_coordinator.h"

#include <gtest/gtest.h>

#include "connection/client_hooks_helpers.h"
#include "connection/core_application_helpers.h"
#include "connection/session/client.h"
#include "connection/sim_library_helpers.h"

namespace {

using namespace connection;

// Builds a client that can be looked up without a connection: the thread factory yields null, and
// the queue factory ignores the thread it is handed. ID fills both leading text arguments.
std::unique_ptr<TZynClient> MakeClient(const QString& ID, int32_t SystemIndex) {
  return std::make_unique<TZynClient>(
      ID, ID, foundation::wgMale, nullptr, [](auto) { return nullptr; },
      [](TZynThread*) { return std::make_unique<zyntest::WorkerQueue>(); }, zyntest::NoNeighbours(), SystemIndex);
}

TEST(IvraSessionCoordinator, FindsSessionsByIdentifierIgnoringCaseAndTheFirstIsTheMaster) {
  EnsureCoreApplication();
  // The test owns both clients and the coordinator gets raw pointers, so they are declared first
  // and destroyed after it.
  auto hb = MakeClient("HB", 0);
  auto re = MakeClient("RE", 1);
  TIvraSessionCoordinator coordinator;
  // Must run before the first Add: an empty registry has no master and raises instead of returning
  // null.
  EXPECT_THROW(coordinator.Master(), rtl::EListError);
  coordinator.Add(std::make_unique<TIvraSessionCoordinator::TIvraSession>(hb.get(), nullptr, static_cast<IIvraExecutor*>(nullptr)));
  coordinator.Add(std::make_unique<TIvraSessionCoordinator::TIvraSession>(re.get(), nullptr, static_cast<IIvraExecutor*>(nullptr)));

  EXPECT_EQ(coordinator.Find("re"), re.get());
  EXPECT_EQ(coordinator.Find("Hb"), hb.get());
  // For an unknown identifier Find returns null, while Get below raises.
  EXPECT_EQ(coordinator.Find("AU"), nullptr);
  EXPECT_EQ(coordinator.Get("RE"), re.get());
  EXPECT_EQ(coordinator.Master(), hb.get());
  // Clients come back in the order they were added.
  EXPECT_EQ(coordinator.Clients(), (std::vector<TZynClient*>{hb.get(), re.get()}));
  try {
    coordinator.Get("AU");
    FAIL() << "an unknown session was found";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), "IvraSessionCoordinator: session AU is not found");
  }
}

}  // namespace
