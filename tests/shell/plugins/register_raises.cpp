// A module whose registration hands one plug-in over and then fails.
#include <stdexcept>

#include "plugin_test_log.h"
#include "shell/plugin_manager.h"

namespace plugintest {

class TEarlyPlugin : public shell::TPlugin {
  Q_OBJECT

public:
  // Allocated, not a literal: the module is unloaded while the test still reads the log.
  ~TEarlyPlugin() override { Log() << QString::fromLatin1("Early freed"); }
};

}  // namespace plugintest

extern "C" void RegisterPlugins(shell::TPluginManager* Manager) {
  plugintest::Log() << QStringLiteral("Registering:%1").arg(shell::TPluginManager::RegisteringModule() != 0);
  Manager->Register(new plugintest::TEarlyPlugin);
  throw std::runtime_error("registration fails");
}

#include "register_raises.moc"
