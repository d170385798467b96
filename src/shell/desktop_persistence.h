// How the desktop manager's section of a desktop document names and compares
// sheets, shared by the loader and the sheet dialogs: captions equal when they
// match without regard to case in the user's locale once runs of blanks and
// no-break spaces are one blank. TMDIManager::Save and Load themselves are
// declared with the manager (desktop_manager.h).
#pragma once

#include <QString>

namespace shell {

class TRKBoard;

// The comparison key of a sheet caption.
QString SheetNameKey(const QString& Caption);
// Name itself when no sheet of Board has an equal caption, else "%s (%d)"
// with 1, 2, 3 ... until none has.
QString UniqueSheetName(const TRKBoard& Board, const QString& Name);

}  // namespace shell
