// The widget side of the table exporters: the spreadsheet exporter's warning
// about dropped rows shown in the task dialog, and the versions of the legacy
// export layouts offered to the engine's profile. Installed once at start-up
// (InstallFormServices does it). User-interface thread only.
#pragma once

#include <QString>

namespace forms {

// A warning task dialog with the message and an OK button; modal.
void ShowExportWarning(const QString& Message);
// Points foundation::OnExportWarning at ShowExportWarning and lets the
// engine's profile list the layout versions of "compatibility.xml".
void InstallExportServices();

}  // namespace forms
