/*
 * Forwards the trading side's questions about the session to the connection manager singleton and
 * gives a neutral answer (null, zero, false or an empty string) while there is none. The group
 * check asks the access manager instead. RMSessionHost() chooses between the installed host and
 * the built-in one at each call.
 */
#include "risk/trading/session_host.h"

#include <QEventLoop>

#include "connection/session/client.h"
#include "connection/session/facade.h"
#include "foundation/rights/access_manager.h"

namespace risk {

namespace {
// Not owned: whoever installs a host must set this back to null before destroying it, since
// RMSessionHost() dereferences it.
IRMSessionHost* gHost = nullptr;
connection::TIvraManager* Manager() { return connection::TIvraManager::Instance(); }
}  // namespace

table::TVyxStore* TFacadeSessionHost::MainStore() { return Manager() ? Manager()->MainStore() : nullptr; }

marketdata::IIvraFacade* TFacadeSessionHost::Facade() { return Manager(); }

bool TFacadeSessionHost::ProcessMessages(uint32_t Timeout) {
  // False here ends the wait loops of the synchronous queries.
  if (!Manager() || !Manager()->Principal()) return false;
  // Blocking on the queue: a wait costs nothing while no event comes.
  return Manager()->Principal()->ProcessMessages(Timeout,
                                                 QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
}

int32_t TFacadeSessionHost::RefreshCount(int32_t SystemIndex) {
  return Manager() ? Manager()->RefreshCount(SystemIndex) : 0;
}

bool TFacadeSessionHost::LargeRefresh(int32_t SystemIndex) {
  return Manager() && Manager()->LargeRefresh(SystemIndex);
}

bool TFacadeSessionHost::OfflineMode() {
  return Manager() && Manager()->Principal() && Manager()->Principal()->OfflineMode();
}

QString TFacadeSessionHost::FirmID() { return Manager() ? Manager()->FirmID() : QString(); }

bool TFacadeSessionHost::IsAdministrator() { return foundation::AccessManager().MemberOf(QStringLiteral("Admins")); }

IRMSessionHost& RMSessionHost() {
  static TFacadeSessionHost facadeHost;
  return gHost ? *gHost : facadeHost;
}

void SetRMSessionHost(IRMSessionHost* Host) { gHost = Host; }

}  // namespace risk
