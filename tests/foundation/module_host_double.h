// The main window as feature modules see it: the main-window double plus the
// host interface of the modules, on a main-window object that the
// irFormCreate broadcast carries. Records what the modules ask of it; the
// enabling rule of module actions is the main window's: the module's verdict
// when it gives one, else whether the terminal is connected.
#pragma once

#include <QAction>
#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

#include "foundation/application/broadcasts.h"
#include "foundation/application/feature_module.h"
#include "main_window_double.h"

class ModuleHostDouble : public QObject, public MainWindowDouble, public foundation::IActionsModuleHost {
public:
  ModuleHostDouble() { setObjectName(QStringLiteral("fmMain")); }

  void ModuleActionUpdate(QAction* Action, const foundation::TActionEnabledFunc& EnabledFunc,
                          bool& Handled) override {
    bool moduleHandled = false;
    const bool verdict = EnabledFunc ? EnabledFunc(nullptr, moduleHandled) : false;
    Action->setEnabled(Action->isVisible() && (moduleHandled ? verdict : fConnected));
    Handled = true;
  }
  bool IsAdministrator() override { return fAdministrator; }
  void VyxExecuteActionUpdate(QObject* Sender) override { fExecuteUpdates.push_back(Sender); }
  bool ActionAccessible(QAction* Action) override { return MainWindowDouble::ActionAccessible(Action); }
  table::IVyxBrowser* ActiveBrowser() override { return nullptr; }
  foundation::ISignalManager* SignalManager() override { return nullptr; }
  foundation::IShaderManager* ShaderManager() override { return nullptr; }
  foundation::IBroadcastManager* BroadcastManager() override { return fBus; }
  table::TVyxStore* MainStore() override { return fStore; }
  void UpdateStatusText(const QString& Text) override { fStatusTexts << Text; }
  void SignalManagerBeginUpdate() override { ++fSignalBatches; }
  void NotifySettingsChanged() override {
    if (auto* bus = dynamic_cast<foundation::TBroardcastManager*>(fBus))
      bus->Broadcast(new foundation::TBroadcast(foundation::irSettingsChanged), true);
  }

  bool fConnected = false;
  bool fAdministrator = false;
  foundation::IBroadcastManager* fBus = nullptr;
  table::TVyxStore* fStore = nullptr;
  std::vector<QObject*> fExecuteUpdates;
  QStringList fStatusTexts;
  int fSignalBatches = 0;
};
