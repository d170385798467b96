// Opening a table, chart or web window for a context on the active sheet.
#pragma once

namespace table {
class IVyxContext;
}

namespace shell {

class TMDIManager;

// The window kind comes from the context: "Table" for a browse context,
// "Chart" for a chart context, "WebView" for a web-view context; any other
// context is ignored. An exception frees the half-made window and goes to
// the application's exception hook.
void OpenWindowContext(TMDIManager& Manager, table::IVyxContext* Context);

}  // namespace shell
