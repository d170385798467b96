// The edition's table windows, negotiated-deal entries, the other simple
// entries of its main window and the context menus of its table windows, as
// catalogue data in the shared main window's format (shell/main_actions.h).
// The edition's catalogue loader reads this document beside its own.
#pragma once

#include <QByteArray>

namespace edition {

// The resource path of the document.
inline constexpr const char* kEditionTablesResource = ":/edition/catalogue/edition_tables.json";

// The compiled-in document.
QByteArray EditionTablesCatalogue();

}  // namespace edition
