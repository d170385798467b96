// A connection client with a real worker over the simulated library, for the
// tests of what shows a connection: made with the link settings a scenario
// line gives, connected as a private-network or bridge session, and stopped
// cleanly when the test ends.
#pragma once

#include <QString>
#include <memory>

#include "connection/session/client.h"
#include "connection/sim_library_helpers.h"

namespace zyntest {

class SimClient {
public:
  // Applies Scenario (after clearing the faults) and, with Connect, logs on.
  SimClient(SimLibrary& Sim, foundation::TZynSrlDllType Kind, const char* Scenario, bool Connect = true,
            int32_t SystemIndex = 0, const QString& ProfileName = QStringLiteral("sim"));
  ~SimClient();

  connection::TZynClient& Client() { return *fClient; }
  connection::TZynClient* operator->() { return fClient.get(); }
  bool Connected() const { return fConnected; }

private:
  std::shared_ptr<connection::TZynThread> fThread;
  std::unique_ptr<connection::TZynClient> fClient;
  bool fConnected = false;
};

}  // namespace zyntest
