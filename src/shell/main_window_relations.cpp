// The main window's firm lists and relations (the lower-level firms of the
// firm filter and the fields of the firm master's details), the reload of the
// external value-set files, the offline-folder check after a settings change,
// and the small helpers of the modules' lists, option sets and plug-in panels.
#include <QAbstractItemModel>
#include <QSet>

#include "connection/library/jobs.h"
#include "connection/session/client.h"
#include "connection/session/facade.h"
#include "controls/actions/display_actions.h"
#include "foundation/settings/global_settings.h"
#include "foundation/settings/settings_manager.h"
#include "marketdata/description/message.h"
#include "rtl/scope_guard.h"
#include "shell/main_window.h"
#include "shell/plugin_panel.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "transactions/value_set_files.h"
#include "windows/relations.h"

namespace shell {

QStringList LowerLevelFirmsOf(const QString& OwnFirm, table::TVyxTable* Reply) {
  QStringList firms;
  QSet<QString> seen;
  const auto add = [&](const QString& Firm) {
    const QString firm = Firm.trimmed();
    if (firm.isEmpty() || seen.contains(firm)) return;
    seen.insert(firm);
    firms << firm;
  };
  add(OwnFirm);
  table::TVyxColumn* firmId = Reply ? Reply->Columns()->Find(QStringLiteral("FIRMID")) : nullptr;
  if (firmId)
    for (int i = 0; i < Reply->Records()->Count(); ++i) add(table::AsString(Reply->Records()->GetRecord(i), firmId));
  return firms;
}

int ReplaceFirmInDetails(windows::TMasterPeer* Master, table::TVyxStore* Store, const QString& Old,
                         const QString& New, const QString& Field) {
  if (!Master || !Store) return 0;
  int changed = 0;
  for (int i = 0; i < Master->Count(); ++i) {
    windows::TDetailPeer* detail = Master->GetDetail(i);
    auto* action = qobject_cast<controls::TVyxBrowseAction*>(detail->Action());
    table::TVyxTable* tbl = action ? Store->Tables()->FindTable(action->Table()) : nullptr;
    if (!tbl || !tbl->Columns()->Find(Field)) continue;
    QStringList fields = detail->Fields();
    for (QString& value : fields) value = ReplaceListItem(value, Old, New);
    if (fields == detail->Fields()) continue;
    detail->SetFields(fields);
    ++changed;
  }
  return changed;
}

void TfmBaseMain::ReplaceFirmInRelations(const QString& Old, const QString& New, const QString& Field) {
  ReplaceFirmInDetails(fFirmMaster, fMainStore.get(), Old, New, Field);
}

void TfmBaseMain::LowerLevelFirmsLoaded(QObject*, connection::TZarelJob* Job) {
  if (!Job || !Job->Success() || IsAdministrator() || !fGUIBehaviour.Contains(foundation::ibClearingFirmFilter))
    return;
  const auto* query = dynamic_cast<const connection::TZarelParamedJob*>(Job);
  table::TVyxTable* reply = query && query->ZarelMsg() ? query->ZarelMsg()->VyxTable() : nullptr;
  const QString ownFirm = fIvraManager ? fIvraManager->FirmID() : QString();
  *fLowerLevelFirms = LowerLevelFirmsOf(ownFirm, reply);
  // The filter's change handler must not take the lookup's firm meanwhile.
  FirmReordering = true;
  const rtl::ScopeGuard reordered([this] { FirmReordering = false; });
  fFirmFilter->SetValue(rtl::Variant(ownFirm));
  fFirmFilter->SetEnabled(false);
}

// ---- External value-set files ----

void TfmBaseMain::ReloadExternalValueSets() {
  if (fValueSets && fMainStore) transactions::AutoLoadExternalValueSets(this, fValueSets.get(), fMainStore.get());
}

void TfmBaseMain::ExternalValueSetTableQueued() { ++fPendingValueSetLoads; }

void TfmBaseMain::ExternalValueSetTableLoaded() {
  // A completion with nothing pending (a load queued before the count was
  // reset) must not reload a second time.
  if (fPendingValueSetLoads <= 0) return;
  if (--fPendingValueSetLoads == 0) ReloadExternalValueSets();
}

void TfmBaseMain::ResetExternalValueSetLoads() { fPendingValueSetLoads = 0; }

// ---- Offline folder ----

void TfmBaseMain::OfflineFolderSettingChanged() {
  connection::TZynClient* principal = fIvraManager ? fIvraManager->Principal() : nullptr;
  if (!principal || !principal->OfflineMode()) return;
  foundation::TZarelGlobals* globals = foundation::OnGetSettings ? foundation::SettingsManager()->Globals() : nullptr;
  foundation::TZarelConnections* connections = globals ? globals->Connections() : nullptr;
  if (!connections || !connections->Find(principal->ProfileName())) return;
  CheckOfflineFolder(principal->UserId(), fOfflinePath);
}

// ---- Helpers of the modules ----

bool TfmBaseMain::AnyItemChecked(const QAbstractItemModel* List) {
  if (!List) return false;
  for (int row = 0; row < List->rowCount(); ++row)
    if (List->data(List->index(row, 0), Qt::CheckStateRole).toInt() == Qt::Checked) return true;
  return false;
}

void TfmBaseMain::SetComponentOptionBit(uint16_t& Options, int Bit, bool On) {
  // A bit outside the word has no option to set.
  if (Bit < 0 || Bit > 15) return;
  const auto mask = static_cast<uint16_t>(1u << Bit);
  Options = On ? static_cast<uint16_t>(Options | mask) : static_cast<uint16_t>(Options & ~mask);
}

void TfmBaseMain::PluginPanelClick(QWidget* Panel) {
  if (IStatusPanelPlugin* plugin = PanelPlugin(Panel)) plugin->Click(Panel);
}

}  // namespace shell
