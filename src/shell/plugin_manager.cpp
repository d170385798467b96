#include "shell/plugin_manager.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <dlfcn.h>
#include <link.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "forms/application.h"
#include "foundation/settings/settings_manager.h"
#include "foundation/text/translator.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"

namespace shell {

namespace {

using TRegisterEntry = void (*)(TPluginManager* Manager);
using TSetupEntry = void (*)(void* Parameter);

const char* const kRegisterEntry = "RegisterPlugins";
const char* const kSetupEntry = "PluginsSetup";
const char* const kPluginExtension = ".so";

QString PluginText(const char* Key, const char* Default) {
  return foundation::Translator().Translate(QStringLiteral("Consts"), QString::fromLatin1(Key),
                                            QString::fromUtf8(Default));
}

QString NotValidText(const QString& FileName) {
  return rtl::Format(PluginText("SInvalidPlugin", "%s is not a valid plugin"), FileName);
}

struct TCaseInsensitiveLess {
  bool operator()(const QString& A, const QString& B) const { return A.compare(B, Qt::CaseInsensitive) < 0; }
};

// Made on first use, released at the program's end.
std::set<QString, TCaseInsensitiveLess>& KnownList() {
  static std::set<QString, TCaseInsensitiveLess> list;
  return list;
}

uint64_t gRegisteringModule = 0;

void* HandleOf(uint64_t Module) { return reinterpret_cast<void*>(uintptr_t(Module)); }

QString ModuleFileName(uint64_t Module) {
  if (Module == 0) return QString();
  link_map* map = nullptr;
  if (dlinfo(HandleOf(Module), RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr)
    return QString();
  return QString::fromLocal8Bit(map->l_name);
}

QString LastLoaderError() {
  const char* text = dlerror();
  return text ? QString::fromLocal8Bit(text) : QString();
}

// What a failure said, taken out of the exception object: a module's own
// exception class lives in the module, and the module may be unloaded next.
// The text is copied, not shared: a literal's characters lie in the module.
QString MessageOf(const std::exception& E) {
  if (const auto* own = dynamic_cast<const rtl::Exception*>(&E))
    return QString(own->Message().constData(), own->Message().size());
  return QString::fromUtf8(E.what());
}

// Why Path, found in Folder, must not be loaded; empty when it may be.
// Native code runs with the user's rights: only a regular file that lies
// inside the folder (after following links), belongs to the user or root and
// that nobody else may change is taken.
QString RefusalOf(const QString& Folder, const QString& Path) {
  if (!QDir::isAbsolutePath(Path))
    return rtl::Format(PluginText("SPluginNotAbsolute", "%s was not loaded: the path is not absolute"), Path);
  const QString folder = QFileInfo(Folder).canonicalFilePath();
  const QString real = QFileInfo(Path).canonicalFilePath();
  if (folder.isEmpty() || real.isEmpty() || !real.startsWith(folder + QLatin1Char('/')))
    return rtl::Format(PluginText("SPluginOutside", "%s was not loaded: it leads out of the folder %s"), Path,
                       Folder);
  struct stat info {};
  if (::stat(QFile::encodeName(real).constData(), &info) != 0 || !S_ISREG(info.st_mode))
    return rtl::Format(PluginText("SPluginNotFile", "%s was not loaded: it is not a regular file"), Path);
  if (info.st_uid != ::geteuid() && info.st_uid != 0)
    return rtl::Format(PluginText("SPluginForeign", "%s was not loaded: it belongs to another user"), Path);
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return rtl::Format(PluginText("SPluginWritable", "%s was not loaded: other users may change it"), Path);
  return QString();
}

}  // namespace

// ---- TPlugin --------------------------------------------------------------------------------

TPlugin::TPlugin(QObject* Owner) : QObject(Owner), fModule(gRegisteringModule) {}

TPlugin::~TPlugin() = default;

QString TPlugin::FileName() const { return ModuleFileName(fModule); }

QString TPlugin::PluginName() const {
  QString name = QString::fromLatin1(metaObject()->className());
  const qsizetype scope = name.lastIndexOf(QLatin1String("::"));
  if (scope >= 0) name = name.mid(scope + 2);
  return name.mid(1);
}

void TPlugin::Notification(int) {}

// ---- TPluginManager -------------------------------------------------------------------------

TPluginManager::TPluginManager(QObject* Owner, const QString& ProgramFolder)
    : QObject(nullptr),
      fOwner(Owner),
      fPluginsFolder(QDir(ProgramFolder.isEmpty() ? foundation::ProgramFolder() : ProgramFolder)
                         .absoluteFilePath(QStringLiteral("Plugins"))) {}

TPluginManager::~TPluginManager() {
  while (!fPlugins.empty()) fPlugins.pop_back();
}

void TPluginManager::AddKnownPlugin(const QString& FileName) { KnownList().insert(FileName); }

bool TPluginManager::IsKnownPlugin(const QString& FileName) { return KnownList().count(FileName) > 0; }

QStringList TPluginManager::KnownPlugins() {
  QStringList result;
  for (const QString& name : KnownList()) result << name;
  return result;
}

uint64_t TPluginManager::RegisteringModule() { return gRegisteringModule; }

void TPluginManager::Load() {
  RegisterKnownPlugins();
  const QDir folder(fPluginsFolder);
  if (folder.exists()) {
    // Broken links are listed too (System), so that each is reported.
    const QFileInfoList entries =
        folder.entryInfoList(QDir::Files | QDir::System | QDir::Hidden, QDir::Unsorted);
    for (const QFileInfo& entry : entries)
      if (entry.fileName().endsWith(QLatin1String(kPluginExtension), Qt::CaseInsensitive))
        LoadModule(entry.absoluteFilePath());
  }
  if (!fModules.empty()) ReloadTranslations();
  const std::vector<uint64_t> loaded = fModules;
  for (uint64_t module : loaded) RegisterModule(module);
  Setup();
}

void TPluginManager::ReloadTranslations() { foundation::Translator().Update(); }

void TPluginManager::LoadModule(const QString& Path) {
  if (!IsKnownPlugin(QFileInfo(Path).fileName())) return;
  void* handle = nullptr;
  try {
    const QString refusal = RefusalOf(fPluginsFolder, Path);
    if (!refusal.isEmpty()) throw rtl::Exception(refusal);
    // The checked file, not the link to it, is what gets loaded.
    const QString real = QFileInfo(Path).canonicalFilePath();
    handle = dlopen(QFile::encodeName(real).constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) throw rtl::Exception(LastLoaderError());
    if (dlsym(handle, kRegisterEntry) == nullptr) throw rtl::Exception(NotValidText(Path));
    fModules.push_back(uint64_t(reinterpret_cast<uintptr_t>(handle)));
  } catch (const std::exception& e) {
    if (handle) dlclose(handle);
    forms::HandleException(e);
  }
}

void TPluginManager::RegisterModule(uint64_t Module) {
  QString failure;
  bool failed = false;
  try {
    auto entry = reinterpret_cast<TRegisterEntry>(dlsym(HandleOf(Module), kRegisterEntry));
    if (entry == nullptr) throw rtl::Exception(NotValidText(ModuleFileName(Module)));
    gRegisteringModule = Module;
    const rtl::ScopeGuard clear([] { gRegisteringModule = 0; });
    entry(this);
  } catch (const std::exception& e) {
    failed = true;
    failure = MessageOf(e);
  } catch (...) {
    failed = true;
    failure = rtl::Format(PluginText("SPluginFailed", "%s failed"), ModuleFileName(Module));
  }
  if (!failed) return;
  // Out of the catch block: the exception object may belong to the module.
  DropModule(Module);
  dlclose(HandleOf(Module));
  forms::HandleException(rtl::Exception(failure));
}

void TPluginManager::Register(TPlugin* Plugin) {
  VYX_ASSERT(Plugin != nullptr, "No plugin to register");
  for (const auto& held : fPlugins)
    if (held.get() == Plugin) return;
  Plugin->setParent(nullptr);
  fPlugins.emplace_back(Plugin);
}

void TPluginManager::Notify(int Code) {
  for (size_t i = fPlugins.size(); i-- > 0;) {
    if (i >= fPlugins.size()) continue;  // a handler dropped plug-ins
    TPlugin* plugin = fPlugins[i].get();
    try {
      plugin->Notification(Code);
    } catch (...) {
      // A plug-in that fails a notification is dropped; the terminal and the
      // other plug-ins go on as if it had never been there.
      const auto it = std::find_if(fPlugins.begin(), fPlugins.end(),
                                   [plugin](const std::unique_ptr<TPlugin>& p) { return p.get() == plugin; });
      if (it != fPlugins.end()) fPlugins.erase(it);
    }
  }
}

bool TPluginManager::PluginSetup(const QString& Name, void* Parameter) {
  const auto it = std::find_if(fPlugins.begin(), fPlugins.end(),
                               [&Name](const std::unique_ptr<TPlugin>& p) { return p->PluginName() == Name; });
  if (it == fPlugins.end()) return false;
  TPlugin* plugin = it->get();
  const uint64_t module = plugin->Module();
  QString failure;
  try {
    void* entry = module != 0 ? dlsym(HandleOf(module), kSetupEntry) : nullptr;
    if (entry == nullptr) throw rtl::Exception(NotValidText(plugin->FileName()));
    reinterpret_cast<TSetupEntry>(entry)(Parameter);
    return true;
  } catch (const std::exception& e) {
    failure = MessageOf(e);
  } catch (...) {
    failure = rtl::Format(PluginText("SPluginFailed", "%s failed"), plugin->FileName());
  }
  if (module != 0) {
    // Every plug-in of the module goes before its code does, not only the
    // one that failed: a later Notify would otherwise call unloaded code.
    DropModule(module);
    dlclose(HandleOf(module));
  } else {
    fPlugins.erase(std::find_if(fPlugins.begin(), fPlugins.end(),
                                [plugin](const std::unique_ptr<TPlugin>& p) { return p.get() == plugin; }));
  }
  forms::HandleException(rtl::Exception(failure));
  return false;
}

void TPluginManager::DropModule(uint64_t Module) {
  fModules.erase(std::remove(fModules.begin(), fModules.end(), Module), fModules.end());
  for (size_t i = fPlugins.size(); i-- > 0;)
    if (i < fPlugins.size() && fPlugins[i]->Module() == Module) fPlugins.erase(fPlugins.begin() + qsizetype(i));
}

}  // namespace shell
