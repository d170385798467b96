/*
 * Builds a client with a real worker, optionally logs it on and waits for the outcome, and takes
 * both down again in the destructor. The client asks a callback for its worker, and the fixture
 * keeps a reference to the same thread, so it can still stop the thread after the client is gone.
 */
#include "sim_client_helpers.h"

#include "connection/library/job_runner.h"

namespace zyntest {

using namespace connection;

SimClient::SimClient(SimLibrary& Sim, foundation::TZynSrlDllType Kind, const char* Scenario, bool Connect,
                     int32_t SystemIndex, const QString& ProfileName) {
  Sim.ClearFaults();
  if (Scenario && *Scenario) Sim.Scenario(Scenario);
  const QString folder = TestFolder();
  const QString name = SystemIndex == 0 ? QStringLiteral("Trading System") : QStringLiteral("Clearing System");
  fClient = std::make_unique<TZynClient>(
      SystemIndex == 0 ? "HB" : "RE", name, foundation::wgMale, nullptr,
      [&](rtl::Ref<foundation::IPostMessageListener> Window) {
        fThread = TZynThread::Create(Window, SystemIndex == 0, name, foundation::wgMale,
                                     std::make_unique<TZynJobRunner>([] { return false; }),
                                     std::make_unique<zyntest::TestEnvironment>(folder));
        return fThread;
      },
      [](TZynThread* Thread) { return std::make_unique<WorkerQueue>(Thread); }, zyntest::NoNeighbours(), SystemIndex);
  if (!Connect) return;
  fClient->Connect(Kind, ProfileName, Sim.ConnectParams(), nullptr, nullptr);
  // The wait also ends when the attempt was given up with an error text, so the state is asked
  // again to tell success from failure or a timeout.
  fConnected = WaitUntil([this] {
    return fClient->Connected() || (!fClient->ConnectAttempted() && !fClient->ErrorMessage().isEmpty());
  }) && fClient->Connected();
}

SimClient::~SimClient() {
  if (fClient && fClient->Connected()) {
    fClient->Disconnect(true);
    WaitUntil([this] { return fClient->State() == marketdata::mcsDisconnected; }, std::chrono::seconds(5));
  }
  fClient.reset();
  if (fThread) fThread->Stop(std::chrono::seconds(10));
  // The condition never holds, so this is a plain pause of 20 ms.
  WaitUntil([] { return false; }, std::chrono::milliseconds(20));
}

}  // namespace zyntest
