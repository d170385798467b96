/*
 * Connects the foundation's export warning callback to a modal task dialog and registers the
 * legacy layout versions, both in one start-up call.
 */
#include "forms/export_services.h"

#include "forms/task_dialog.h"
#include "foundation/export/legacy_export.h"
#include "foundation/export/table_exporter.h"

namespace forms {

void ShowExportWarning(const QString& Message) { TaskMessageDlg(Message, mtWarning, {mrOk}, 0, mrOk, nullptr, QString()); }

void InstallExportServices() {
  foundation::OnExportWarning = [](const QString& Message) { ShowExportWarning(Message); };
  foundation::RegisterQelLayoutVersions();
}

}  // namespace forms
