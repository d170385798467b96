// The desktop document as the main window writes and reads it (the
// operations are TfmBaseMain's, main_window.h): the root "Layout", the
// "Desktop" element, and the choice of a default desktop of the "Layouts"
// folder for the user's role.
#pragma once

#include <QString>
#include <QStringList>

namespace marketdata {
class TValueSets;
}
namespace table {
class TVyxTable;
}

namespace shell {

inline constexpr const char* kDesktopRootName = "Layout";

// The file of Files whose name without folder and extension equals
// DisplayName, else the first equal to Role; else the one file named after
// none of KnownRoles when there is exactly one; else empty. Names compare
// without regard to case in the user's locale.
QString ChooseRoleDesktopFile(const QStringList& Files, const QStringList& KnownRoles, const QString& DisplayName,
                              const QString& Role);

// In every value set but the external-file ones, the board lists whose board
// is not a record of Boards are dropped, from the last to the first; without
// a boards table every such list goes.
void DropUnknownBoardLists(marketdata::TValueSets& Sets, table::TVyxTable* Boards);

}  // namespace shell
