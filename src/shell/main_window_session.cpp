// The connection and session lifecycle of the main window: logon, board
// selection, the two reports that open a session, the session's end, and the
// connection errors on screen.
#include "shell/main_window.h"

namespace shell {

void TfmBaseMain::ConnectExecute() {}
void TfmBaseMain::ConnectUpdate() {}
void TfmBaseMain::DisconnectExecute() {}
void TfmBaseMain::DisconnectUpdate() {}
void TfmBaseMain::ConnectionStatusChanged(connection::TZynClient*, marketdata::TZarelClientState,
                                          connection::TZarelJob*) {}
void TfmBaseMain::ClientStateChanged(connection::TZynClient*, marketdata::TZarelClientState, connection::TZarelJob*) {}
void TfmBaseMain::ZarelSessionOpened() {}
void TfmBaseMain::ClientProblems(connection::TZynClient*) {}
void TfmBaseMain::TableOverflow(marketdata::TZarelMessage*) {}
void TfmBaseMain::CanConnect(connection::TZynClient*, bool&) {}
void TfmBaseMain::ClearingJobDone(connection::TZynClient*, connection::TZarelJob*) {}
void TfmBaseMain::ClearingStateChanged(connection::TZynClient*, marketdata::TZarelClientState,
                                       connection::TZarelJob*) {}
void TfmBaseMain::ClearingProblems(connection::TZynClient*) {}
void TfmBaseMain::JobDone(connection::TZynClient*, connection::TZarelJob*) {}
void TfmBaseMain::UserTypeKnown(connection::TZynClient*) {}
bool TfmBaseMain::CheckUserRole() { return false; }
void TfmBaseMain::BoardSelection() {}
void TfmBaseMain::PasswordExpiry() {}
void TfmBaseMain::SessionClosedWork(bool) {}
void TfmBaseMain::HandleServerUnavailable(connection::TZynClient*, connection::TZarelJob*) {}
void TfmBaseMain::ClearSessionDesktop(bool, bool, bool) {}
void TfmBaseMain::UpdateMarketAndRole(bool) {}
void TfmBaseMain::ShowConnectionError(connection::TZynClient*, connection::TZarelJob*) {}
void TfmBaseMain::ColourConnectionPanel(connection::TZynClient*) {}
void TfmBaseMain::CheckOfflineFolder() {}
void TfmBaseMain::PostAutoLogon() {}
void TfmBaseMain::TidyWhatsNew() {}
void TfmBaseMain::InitialTableLoaded(void*, marketdata::TZarelParamedJob*) {}
void TfmBaseMain::ClearingNotice(connection::TZarelJob*) {}

}  // namespace shell
