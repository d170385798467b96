// A module with two plug-ins and no set-up entry point.
#include "plugin_test_log.h"
#include "shell/plugin_manager.h"

namespace plugintest {

// Registers two plug-ins that log their notifications and exports no PluginsSetup. The manager's
// test asks for the set-up of one, expects both to be gone, and reads the log to confirm it.
class TLonelyPlugin : public shell::TPlugin {
  Q_OBJECT

public:
  void Notification(int Code) override { Log() << QStringLiteral("Lonely:%1").arg(Code); }
};

class TPartnerPlugin : public shell::TPlugin {
  Q_OBJECT

public:
  void Notification(int Code) override { Log() << QStringLiteral("Partner:%1").arg(Code); }
};

}  // namespace plugintest

extern "C" void RegisterPlugins(shell::TPluginManager* Manager) {
  Manager->Register(new plugintest::TLonelyPlugin);
  Manager->Register(new plugintest::TPartnerPlugin);
}

#include "no_setup.moc"
