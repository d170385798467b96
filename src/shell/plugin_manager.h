// The plug-in manager: loads the known modules of the program's "Plugins"
// folder, lets each register its plug-in objects (TPlugin descendants), passes
// notifications to them and opens a plug-in's set-up. A module is a shared
// object with the C entry points
//   void RegisterPlugins(shell::TPluginManager* Manager);
//   void PluginsSetup(void* Parameter);
// built against this program's headers; the program exports its symbols so
// that a module's plug-in classes link to TPlugin and TPluginManager.
// Native code runs in the terminal's process, so a module is loaded only from
// a regular file inside the folder, owned by the user or root and writable by
// nobody else; every refusal is reported.
// A registration, notification or set-up that raises never leaves the
// manager: the failing plug-in (or module) is dropped, and before a module is
// unloaded every plug-in it made is freed. User-interface thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

namespace shell {

class TPluginManager;

// The base class of every plug-in object.
class TPlugin : public QObject {
  Q_OBJECT

public:
  // Takes the module that is registering now (0 outside a registration).
  explicit TPlugin(QObject* Owner = nullptr);
  ~TPlugin() override;

  uint64_t Module() const { return fModule; }
  // The module's file path; empty when the handle gives none.
  QString FileName() const;
  // The plug-in's name for PluginSetup: its class name without namespace and
  // without its first letter ("TChatPlugin" is "ChatPlugin").
  QString PluginName() const;

  // A notification from the terminal; the codes' meaning is the plug-ins' own.
  virtual void Notification(int Code);

private:
  uint64_t fModule = 0;
};

class TPluginManager : public QObject {
  Q_OBJECT

public:
  // ProgramFolder holds "Plugins"; empty: the program's own folder. Nothing
  // is loaded until Load.
  explicit TPluginManager(QObject* Owner, const QString& ProgramFolder = QString());
  // Frees every plug-in; the modules stay loaded, as a plug-in's code may
  // still be on the stack of whoever destroys the manager.
  ~TPluginManager() override;

  // The creation's work after construction, where the overridden hooks
  // answer: the known list, the modules of "Plugins", the translator, the
  // registrations, then Setup.
  void Load();

  // The process-wide known list of module file names, sorted and compared
  // without regard to case.
  static void AddKnownPlugin(const QString& FileName);
  static bool IsKnownPlugin(const QString& FileName);
  static QStringList KnownPlugins();

  // The manager owns Plugin from now on.
  void Register(TPlugin* Plugin);
  // From the last registered plug-in to the first; one whose handler raises is freed.
  void Notify(int Code);
  // Runs the "PluginsSetup" of the module of the first plug-in named Name
  // (see TPlugin::PluginName) with Parameter; false when there is none or
  // the set-up failed (the module is then unloaded with all its plug-ins).
  bool PluginSetup(const QString& Name, void* Parameter);
  // The edition's set-up of its plug-ins; nothing here.
  virtual void Setup() {}

  QObject* Owner() const { return fOwner; }
  int PluginCount() const { return int(fPlugins.size()); }
  TPlugin* Plugin(int Index) const { return fPlugins[size_t(Index)].get(); }
  int ModuleCount() const { return int(fModules.size()); }
  const QString& PluginsFolder() const { return fPluginsFolder; }

  // The module registering now; 0 outside a RegisterPlugins call.
  static uint64_t RegisteringModule();

protected:
  // The edition calls AddKnownPlugin for each of its module file names; nothing here.
  virtual void RegisterKnownPlugins() {}
  // Reloads the translator's tables, so that texts the modules added take effect.
  virtual void ReloadTranslations();

private:
  void LoadModule(const QString& Path);
  void RegisterModule(uint64_t Module);
  // Frees every plug-in of Module and takes it out of the modules.
  void DropModule(uint64_t Module);

  QObject* fOwner = nullptr;
  QString fPluginsFolder;
  std::vector<uint64_t> fModules;
  std::vector<std::unique_ptr<TPlugin>> fPlugins;
};

// The main window's class reference of a manager: makes a T for Owner and loads it.
template <class T = TPluginManager>
std::unique_ptr<QObject> CreatePluginManager(QObject* Owner) {
  auto manager = std::make_unique<T>(Owner);
  manager->Load();
  return manager;
}

}  // namespace shell
