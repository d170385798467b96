/*
 * Resolves a store and table name to a table description and attaches the load and refresh
 * handlers to it as an observer, provided that the main window lets the user reach the action.
 */
#include "marketdata/engine/engine_broadcasts.h"

#include "foundation/application/main_window_services.h"
#include "marketdata/description/iface.h"
#include "marketdata/library/facade_calls.h"
#include "table/table.h"

namespace marketdata {

TZarelMessage* FindSessionTable(IIvraFacade* Manager, const QString& StoreName, const QString& TableName) {
  TZarelIface* market = Manager ? Manager->Market() : nullptr;
  if (!market) return nullptr;
  const table::TVyxStore* store = market->Store();
  // An empty StoreName is accepted even when the session has no store yet; a given name needs a
  // store to compare with.
  if (StoreName.isEmpty() || (store && store->Name().compare(StoreName, Qt::CaseInsensitive) == 0))
    return market->Tables() ? market->Tables()->FindMessage(TableName) : nullptr;
  if (!market->Host()) return nullptr;
  // The host takes both names as one key: "S2" and "Trades" become "S2:Trades".
  return market->Host()->FindTable(StoreName + u':' + TableName);
}

void TInitializeDataHandlersBroadcast::AddTableHandler(QAction* Action, const QString& StoreName,
                                                       const QString& TableName, TUpdateEvent Handler,
                                                       TRefreshEvent Refresher) {
  foundation::IMainWindowServices* mainWindow = foundation::MainWindowServices();
  if (!Action || !mainWindow || !mainWindow->ActionAccessible(Action)) return;
  TZarelMessage* message = FindSessionTable(fManager, StoreName, TableName);
  if (!message) return;
  message->AppendObserver(rtl::MakeRef<TMessageObserver>(std::move(Handler), std::move(Refresher)));
}

}  // namespace marketdata
