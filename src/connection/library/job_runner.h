// What the worker does for each job kind once the client library is loaded:
// the library calls through the bridge in their order, the result written into
// the job, the connection states announced, and the check after a failed call
// that ends a lost session. Everything here runs on the worker thread of one
// connection.
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

#include "connection/library/logon_readers.h"
#include "connection/library/worker_thread.h"

namespace connection {

// Set by the connect job of the master connection of the principal trading
// system: the server is a test system (Connected_To_IVRA above 1), and it
// serves test data (above 1 or negative). Read after the connect job came back.
std::atomic<bool>& ServerIsTest();
std::atomic<bool>& ServerHasTestData();

class TZynJobRunner : public IZynJobRunner {
public:
  // TestBuild tells whether this program is a test build (the settings' answer
  // by default).
  explicit TZynJobRunner(std::function<bool()> TestBuild = {});

  bool RunJob(TZynThread& Thread, TZarelJob& Job) override;

private:
  void Connect(TZynThread& Thread, TZarelConnectJob& Job);
  void Disconnect(TZynThread& Thread, TZarelJob& Job);
  void SelectBoards(TZynThread& Thread, TZarelJob& Job);
  void LoadTable(TZynThread& Thread, TZarelLoadTableJob& Job);
  bool Refresh(TZynThread& Thread, TZarelRefreshJob& Job);
  void Execute(TZynThread& Thread, TZarelExecuteJob& Job);
  void CloseTable(TZynThread& Thread, TZarelCloseTableJob& Job);
  void ExtData(TZynThread& Thread, TZarelExtDataJob& Job);
  void CertInfo(TZynThread& Thread, TZarelCertInfoJob& Job);
  void GoOffline(TZynThread& Thread, TZarelJob& Job);

  // After a failed call: when the library says the connection is gone, the
  // session closes as lost, the bridge disconnects, the state becomes
  // disconnected and the whole queue goes back to the client.
  void CheckConnection(TZynThread& Thread, TZynResult Code, TZarelJob& Job);
  void CloseSession(TZynThread& Thread, bool Lost);
  void DisconnectAfterFail(TZynThread& Thread, TZarelJob& Job);
  void ReadChannelStatus(TZynThread& Thread, TZarelConnectJob& Job);
  void FetchUpdateList(TZynThread& Thread);

  std::function<bool()> fTestBuild;
};

}  // namespace connection
