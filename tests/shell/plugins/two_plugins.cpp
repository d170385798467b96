// A module with two plug-ins; the second fails every notification. Its
// set-up records its parameter, and fails without one.
#include <stdexcept>

#include "plugin_test_log.h"
#include "rtl/exceptions.h"
#include "shell/plugin_manager.h"

namespace plugintest {

class TFirstPlugin : public shell::TPlugin {
  Q_OBJECT

public:
  void Notification(int Code) override { Log() << QStringLiteral("First:%1").arg(Code); }
};

class TSecondPlugin : public shell::TPlugin {
  Q_OBJECT

public:
  void Notification(int Code) override {
    Log() << QStringLiteral("Second:%1").arg(Code);
    throw std::runtime_error("second plug-in fails");
  }
};

}  // namespace plugintest

extern "C" void RegisterPlugins(shell::TPluginManager* Manager) {
  Manager->Register(new plugintest::TFirstPlugin);
  Manager->Register(new plugintest::TSecondPlugin);
}

extern "C" void PluginsSetup(void* Parameter) {
  // A literal message: its characters lie in this module, which is unloaded
  // before the failure is reported.
  if (Parameter == nullptr) throw rtl::Exception(QStringLiteral("set-up without a parameter"));
  plugintest::Log() << QStringLiteral("Setup:%1").arg(*static_cast<int*>(Parameter));
}

#include "two_plugins.moc"
