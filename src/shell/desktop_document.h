// The desktop document as the main window writes and reads it (the
// operations are TfmBaseMain's, main_window.h): the root "Layout", the
// "Desktop" element, and the choice of a default desktop of the "Layouts"
// folder for the user's role.
#pragma once

#include <QString>
#include <QStringList>

namespace shell {

inline constexpr const char* kDesktopRootName = "Layout";

// The file of Files whose name without folder and extension equals
// DisplayName, else the first equal to Role; else the one file named after
// none of KnownRoles when there is exactly one; else empty. Names compare
// without regard to case in the user's locale.
QString ChooseRoleDesktopFile(const QStringList& Files, const QStringList& KnownRoles, const QString& DisplayName,
                              const QString& Role);

}  // namespace shell
