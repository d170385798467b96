// Opening a table, chart or web window for a context on the active sheet:
// the main window's context handler sends every display context here.
// User-interface thread only.
#pragma once

#include <QString>

namespace table {
class IVyxContext;
}

namespace shell {

class TMDIManager;

// The window kind of a context: "Table" for a browse context, "Chart" for a
// chart context, "WebView" for a web-view context, empty for any other.
QString WindowLayoutName(table::IVyxContext* Context);

// Opens a window of the context's kind with the class registered for the
// context's code under that kind (the kind's own class when none), appended
// to the active sheet and displayed; an open window for the same context is
// activated instead. A context of no window kind is ignored. Nothing raises:
// an error frees the half-made window and goes to the application's
// exception hook (forms::HandleException), as does a kind whose factory was
// never registered.
void OpenWindowContext(TMDIManager& Manager, table::IVyxContext* Context);

}  // namespace shell
