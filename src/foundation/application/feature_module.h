// The base of feature modules: data modules that hold the actions of one
// feature of the terminal, listen to the broadcast bus and reach the main
// window only through IActionsModuleHost, which the main window offers and a
// module takes on irFormCreate. Declared here, below the connection layer,
// because the trading-system facade is such a module too; what needs the
// desktop (default sheets, the main window's image list) is added in the
// windows layer. User-interface thread only.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include "foundation/application/action_lists.h"
#include "foundation/application/broadcasts.h"
#include "foundation/application/data_modules.h"
#include "rtl/date_time.h"
#include "table/table_fwd.h"

class QAction;

namespace controls {
class TVyxContextAction;
}  // namespace controls

namespace foundation {

class ISignalManager;
class IShaderManager;

// A module's verdict on one of its context actions: Handled set means the
// result decides; otherwise the host's own rule does.
using TActionEnabledFunc = std::function<bool(const controls::TVyxContextAction* Action, bool& Handled)>;

// What feature modules ask of the main window.
class IActionsModuleHost {
public:
  virtual ~IActionsModuleHost() = default;
  // Decides the enabled state of a module action; EnabledFunc is the
  // module's own verdict.
  virtual void ModuleActionUpdate(QAction* Action, const TActionEnabledFunc& EnabledFunc, bool& Handled) = 0;
  virtual bool IsAdministrator() = 0;
  // The update handler shared by execute actions: enabled by the active table window.
  virtual void VyxExecuteActionUpdate(QObject* Sender) = 0;
  // Whether the logged-on user's rights and the order methods allow the action.
  virtual bool ActionAccessible(QAction* Action) = 0;
  // The active table window, or nullptr.
  virtual table::IVyxBrowser* ActiveBrowser() = 0;
  virtual ISignalManager* SignalManager() = 0;
  // The timer that highlights changed values.
  virtual IShaderManager* ShaderManager() = 0;
  virtual IBroadcastManager* BroadcastManager() = 0;
  // The in-memory store of the trading system.
  virtual table::TVyxStore* MainStore() = 0;
  virtual void UpdateStatusText(const QString& Text) = 0;
  // Opens a batch of signal changes (at most one open batch).
  virtual void SignalManagerBeginUpdate() = 0;
  // Sends irSettingsChanged on the bus, then tells every child window of the
  // desktop and every form.
  virtual void NotifySettingsChanged() = 0;
};

// The trading server's date and time, as the main window knows it.
class ISystemInfo {
public:
  virtual ~ISystemInfo() = default;
  virtual rtl::TDateTime SystemDateTime() = 0;
};

inline constexpr const char* kModuleHostMissing = "Owner of '%s' MUST implement IActionsModuleHost";

// The class name of an object without its namespace ("TmdlAlerts").
QString ClassNameOf(const QObject* Object);
// The class name without a leading "Tmdl" in any letter case: "TmdlAlerts"
// gives "Alerts"; a name that does not begin so is kept whole.
QString ModuleNameOf(const QObject* Module);

class TmdlBaseActions : public TDataModule, public IBroadcastListener {
  Q_OBJECT

public:
  // Nothing more than the data module: the bus registers the modules that
  // exist when it is made.
  explicit TmdlBaseActions(QObject* Owner = nullptr);
  ~TmdlBaseActions() override;

  // Every action of the module; the bus lists it among the main window's
  // action lists while the module is registered. Its update event is ActionsUpdate.
  TActionList* Actions() const { return fActions; }
  // The main window's host interface once irFormCreate was heard; nullptr
  // before and after the main window is gone.
  IActionsModuleHost* Host() const { return fHost; }
  table::TVyxStore* MainStore() const;

  // Translates the module and what it owns; runs once its content is built.
  virtual void Localize();
  // The module's own verdict: the base leaves it to the host.
  virtual bool IsActionEnabled(const controls::TVyxContextAction* Action, bool& Handled);
  virtual QString GetModuleName() const;

  // On irFormCreate takes the main window's host interface, and raises when
  // the main window has none (the bus then reports and withdraws the module).
  // Subclasses call this first.
  void HandleBroadcast(TBroadcast* Broadcast) override;
  QString ListenerName() override { return ClassNameOf(this); }
  void AddRef() const noexcept override {}
  void Release() const noexcept override {}

  // The update event of Actions: the host decides, with IsActionEnabled bound.
  void ActionsUpdate(QAction* Action, bool& Handled);
  void VyxExecuteActionUpdate(QObject* Sender);
  bool IsAdministrator() const;
  bool ActionAccessible(QAction* Action) const;

protected:
  void Loaded() override;

private:
  TActionList* fActions;
  IActionsModuleHost* fHost = nullptr;
  QMetaObject::Connection fHostWatch;
};

}  // namespace foundation
