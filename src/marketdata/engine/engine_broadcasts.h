// The trading engine's messages on the broadcast bus: the request to register
// table-data handlers, the collection of order-packet kinds, the execution of
// the options dialog and a session going online. The main window sends them;
// each lives for one pass of the bus and its sender frees it.
// User-interface thread only.
#pragma once

#include <QAction>
#include <QString>
#include <concepts>

#include "foundation/application/broadcasts.h"
#include "marketdata/description/message.h"
#include "table/table_fwd.h"

// Kept by pointer only, for the listeners of the layers that know them.
namespace transactions {
class TOrderPacketManager;
}  // namespace transactions
namespace connection {
class TdlgBaseSetup;
}  // namespace connection

namespace marketdata {

class IIvraFacade;

// An action that shows one table of a store (the browse action).
template <class T>
concept TableShowingAction = std::derived_from<T, QAction> && requires(const T& A) {
  { A.Store() } -> std::convertible_to<QString>;
  { A.Table() } -> std::convertible_to<QString>;
};

class TInitializeDataHandlersBroadcast : public foundation::TBroadcast {
public:
  TInitializeDataHandlersBroadcast(IIvraFacade* Manager, table::TVyxStore* Store)
      : TBroadcast(foundation::irInitializeDataHandlers), fManager(Manager), fStore(Store) {}

  IIvraFacade* Manager() const { return fManager; }
  table::TVyxStore* Store() const { return fStore; }

  // When the main window finds the action accessible to the user, the
  // handlers follow the loads and refreshes of the table the action shows,
  // looked up in the interface description of the session its store names.
  // Nothing happens otherwise.
  template <TableShowingAction TAction>
  void AddTableHandler(TAction* Action, TUpdateEvent Handler, TRefreshEvent Refresher) {
    AddTableHandler(Action, Action ? Action->Store() : QString(), Action ? Action->Table() : QString(),
                    std::move(Handler), std::move(Refresher));
  }
  void AddTableHandler(QAction* Action, const QString& StoreName, const QString& TableName, TUpdateEvent Handler,
                       TRefreshEvent Refresher);

private:
  IIvraFacade* fManager;
  table::TVyxStore* fStore;
};

class TGetOrderPacketsBroadcast : public foundation::TBroadcast {
public:
  explicit TGetOrderPacketsBroadcast(transactions::TOrderPacketManager* Manager)
      : TBroadcast(foundation::irGetOrderPackets), fManager(Manager) {}
  transactions::TOrderPacketManager* Manager() const { return fManager; }

private:
  transactions::TOrderPacketManager* fManager;
};

class TPreferencesExecuteBroadcast : public foundation::TBroadcast {
public:
  explicit TPreferencesExecuteBroadcast(connection::TdlgBaseSetup* aSetupDialog)
      : TBroadcast(foundation::irSettingsExecute), fSetupDialog(aSetupDialog) {}
  connection::TdlgBaseSetup* SetupDialog() const { return fSetupDialog; }

private:
  connection::TdlgBaseSetup* fSetupDialog;
};

class TZarelSessionOnlineBroadcast : public foundation::TBroadcast {
public:
  TZarelSessionOnlineBroadcast(bool aOnline, bool aFailed)
      : TBroadcast(foundation::irZarelSessionOnline), fOnline(aOnline), fFailed(aFailed) {}
  bool Online() const { return fOnline; }
  bool Failed() const { return fFailed; }

private:
  bool fOnline;
  bool fFailed;
};

// The table description of a session: the principal session's own tables
// when StoreName is empty or names its store, else the table of the session
// whose tag StoreName is, found through the principal session's host.
// nullptr when there is none.
TZarelMessage* FindSessionTable(IIvraFacade* Manager, const QString& StoreName, const QString& TableName);

}  // namespace marketdata
