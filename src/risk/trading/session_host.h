// What the unified limit's trading side asks of the running session: the main
// window's store, the facade that sends loads, the principal client's wait
// for one event, the session's refresh counters, whether it is offline, and
// the logged-on user's firm and group. The running program's host is the
// facade's; a test installs its own for its lifetime.
// User-interface thread only.
#pragma once

#include <QString>
#include <cstdint>

#include "marketdata/library/facade_calls.h"
#include "table/table_fwd.h"

namespace risk {

class IRMSessionHost {
public:
  virtual ~IRMSessionHost() = default;
  virtual table::TVyxStore* MainStore() = 0;
  // None while the program has no facade.
  virtual marketdata::IIvraFacade* Facade() = 0;
  // Handles pending events once, blocking until one arrives, with user input
  // left queued; false at once when the principal client is not connected.
  virtual bool ProcessMessages(uint32_t Timeout) = 0;
  virtual int32_t RefreshCount(int32_t SystemIndex) = 0;
  virtual bool LargeRefresh(int32_t SystemIndex) = 0;
  // The session shows cached tables and takes no refreshes.
  virtual bool OfflineMode() = 0;
  virtual QString FirmID() = 0;
  // A member of the group "Admins".
  virtual bool IsAdministrator() = 0;
};

// The host over the running facade (connection::TIvraManager::Instance()).
class TFacadeSessionHost : public IRMSessionHost {
public:
  table::TVyxStore* MainStore() override;
  marketdata::IIvraFacade* Facade() override;
  bool ProcessMessages(uint32_t Timeout) override;
  int32_t RefreshCount(int32_t SystemIndex) override;
  bool LargeRefresh(int32_t SystemIndex) override;
  bool OfflineMode() override;
  QString FirmID() override;
  bool IsAdministrator() override;
};

// The installed host, else the facade's.
IRMSessionHost& RMSessionHost();
// Installs a host (none: the facade's again); the caller keeps ownership.
void SetRMSessionHost(IRMSessionHost* Host);

}  // namespace risk
