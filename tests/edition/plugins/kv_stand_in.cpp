// A stand-in of one of the edition's plug-in packages: it registers the one
// plug-in VYX_STAND_IN names (PqlPlugin, OztPlugin or ChatPlugin) and records
// the set-up text it is given.
#include "kv_stand_in_log.h"
#include "shell/plugin_manager.h"

namespace kvplugintest {

class TPqlPlugin : public shell::TPlugin {
  Q_OBJECT
};

class TOztPlugin : public shell::TPlugin {
  Q_OBJECT
};

class TChatPlugin : public shell::TPlugin {
  Q_OBJECT
};

}  // namespace kvplugintest

#define VYX_STAND_IN_CLASS(Name) kvplugintest::T##Name
#define VYX_STAND_IN_TEXT(Name) #Name
#define VYX_STAND_IN_EXPAND(Macro, Name) Macro(Name)

extern "C" void RegisterPlugins(shell::TPluginManager* Manager) {
  Manager->Register(new VYX_STAND_IN_EXPAND(VYX_STAND_IN_CLASS, VYX_STAND_IN));
}

extern "C" void PluginsSetup(void* Parameter) {
  const QString text =
      Parameter ? QString::fromUtf16(static_cast<const char16_t*>(Parameter)) : QStringLiteral("<none>");
  kvplugintest::Log() << QString::fromLatin1(VYX_STAND_IN_EXPAND(VYX_STAND_IN_TEXT, VYX_STAND_IN)) + u':' + text;
}

#include "kv_stand_in.moc"
