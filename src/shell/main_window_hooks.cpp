// The main window's hooks and second group of overridables: what the base
// does in each, in the order the session lifecycle calls them.
#include "shell/main_window.h"

#include "table/record.h"

namespace shell {

void TfmBaseMain::AfterSessionClosed() {}
void TfmBaseMain::GetConnectionInfo(bool&, int&, QString&) {}
void TfmBaseMain::HandleMDIEvent(const controls::TMDIEvent&) {}
void TfmBaseMain::ResolveParamDefault(table::TVyxParam*) {}
void TfmBaseMain::ResetDesktop() {}
void TfmBaseMain::ListRoleNames(QStringList&) {}
void TfmBaseMain::RoleDisplayName(QString& Text) { Text.clear(); }
void TfmBaseMain::RequestInitialTables() {}
void TfmBaseMain::InitializeDataHandlers(connection::TIvraManager*, table::TVyxStore*) {}
void TfmBaseMain::StoreDestroyed(connection::TZynClient*, table::TVyxStore*) {}
void TfmBaseMain::StoreCreated(connection::TZynClient*, table::TVyxStore*) {}
void TfmBaseMain::SetupUserInterface(connection::TZynClient*) {}
void TfmBaseMain::SessionUIDChanged(connection::TZynClient*) {}
void TfmBaseMain::ReportJobError(connection::TZarelJob*) {}
void TfmBaseMain::CustomizeForRole() {}
void TfmBaseMain::ReloadTables() {}
void TfmBaseMain::CompleteConnectParams(QStringList&) {}
bool TfmBaseMain::IsSecuritySource(QObject*) { return false; }
QString TfmBaseMain::GetTimeSetDialogClass() { return QStringLiteral("TdlgTimeSet"); }
void TfmBaseMain::EnumOrderTypes(QStringList*, table::TVyxRecord*, QObject*) {}
void TfmBaseMain::PrepareBoardsSelection(bool&) {}
void TfmBaseMain::AfterBoardsSelected() {}
void TfmBaseMain::SelectBoards(const QStringList&) {}
void TfmBaseMain::SessionOpened() {}
void TfmBaseMain::SessionClosed(bool) {}
void TfmBaseMain::CancelOperations() {}
void TfmBaseMain::SessionOnline(bool, bool) {}
bool TfmBaseMain::AdminMightTrade() { return false; }
void TfmBaseMain::PrepareDrawing() {}
void TfmBaseMain::SessionClosedState() {}
void TfmBaseMain::SecuritiesRecordChanged(marketdata::TZarelMessage*, table::TVyxRecord*, marketdata::TUpdateReason,
                                          marketdata::TUpdateMoment, uint32_t) {}
void TfmBaseMain::RegisterValueSets(marketdata::TValueSets*) {}
void TfmBaseMain::ApplyActionPermissions(const QString*, table::TVyxMarketTypes, uint32_t) {}
void TfmBaseMain::UpdateOrderMethods() {}
void TfmBaseMain::SetupOptions() {}
void TfmBaseMain::ApplyFirmFilter() {}
void TfmBaseMain::GetFirmLookupFields(QString&, QString&) {}
void TfmBaseMain::ApplyBankAccFilter() {}
bool TfmBaseMain::FirmAcceptedForFilter(table::TVyxRecord*) { return false; }
QString TfmBaseMain::GetBankAccFilter() { return {}; }
void TfmBaseMain::SessionTimer(int) {}
void TfmBaseMain::SetupSignals(bool) {}
void TfmBaseMain::LoadSignalTables() {}
void TfmBaseMain::SettingsChanged(QDialog*) {}
void TfmBaseMain::ValidateWobkParams(QAction*, table::TVyxParams*) {}
void TfmBaseMain::GetOrderPackets(QObject*) {}
void TfmBaseMain::CalculateOrderPacketProvision() {}
void TfmBaseMain::PrepareLookupFilter() {}

void TfmBaseMain::UpdateModeStatus(QString& Text) { Text.clear(); }
void TfmBaseMain::ResetAppearance() {}
void TfmBaseMain::RegisterToolbars() {}
void TfmBaseMain::RegisterSchemes() {}
void TfmBaseMain::ToolbarsHook() {}
void TfmBaseMain::AfterLoadedHook() {}
void TfmBaseMain::ClearGlobalSettingsNode() {}
void TfmBaseMain::LoadProfileValues() {}
void TfmBaseMain::SaveProfileValues() {}
void TfmBaseMain::LoadDesktop(const rtl::XmlNode&) {}
void TfmBaseMain::SaveDesktop(rtl::XmlNode&) {}
void TfmBaseMain::UpdateBoardValueTotals(table::TVyxRecord*, bool) {}
void TfmBaseMain::RestoreDesktop() {}

}  // namespace shell

namespace shell {

bool TfmBaseMain::FinderAccepts(table::TVyxRecord* Row) {
  if (!fValueSets || !fValueSets->StorageReadOnly()) return true;
  marketdata::TValueSet* secs = fValueSets->GetSet(marketdata::vstSecs);
  if (!secs) return true;
  marketdata::TValueList* list = secs->WholeList();
  if (!list || list->Empty() || !cFinderSecCode) return true;
  return list->Contains(Row->GetDataC(cFinderSecCode).ToString());
}

bool TfmBaseMain::SearchResultAccepts(table::TVyxRecord* Row) {
  if (!fValueSets || !fValueSets->StorageReadOnly()) return true;
  marketdata::TValueSet* secs = fValueSets->GetSet(marketdata::vstSecs);
  if (!secs || !cSearchSecBoard || !cSearchSecCode) return true;
  marketdata::TValueList* list = secs->GetList(Row->GetDataC(cSearchSecBoard).ToString());
  if (!list || list->Empty()) return true;
  return list->Contains(Row->GetDataC(cSearchSecCode).ToString());
}

}  // namespace shell
