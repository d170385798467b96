/*
 * Owns the attached settings storages and works out the folders they live in. Storages ask for
 * their path each time they read or write, so a change of folder or user runs in a fixed order:
 * save under the old value, switch, create the folder, load. The application's manager makes its
 * documents on first use and leaves their ownership to the common list. The test and demo flags
 * and the program folder are shared by the whole process, and the constructor of the application's
 * manager sets the flags.
 */
#include "foundation/settings/settings_manager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <pwd.h>
#include <unistd.h>

#include "foundation/settings/desktop_layouts.h"
#include "foundation/settings/display_templates.h"
#include "foundation/settings/saved_filters.h"
#include "foundation/settings/settings_storage.h"
#include "foundation/settings/stored_params.h"
#include "foundation/text/translator.h"
#include "foundation/settings/value_sets.h"
#include "rtl/command_line.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"

namespace foundation {
namespace {

bool gTestVersion = false;
bool gDemoMode = false;
QString gProgramFolder;

// An empty folder stays empty, since a lone "/" would turn "not set" into the root folder.
QString WithSlash(const QString& Folder) {
  if (Folder.isEmpty() || Folder.endsWith(QLatin1Char('/'))) return Folder;
  return Folder + QLatin1Char('/');
}

QString HomeFolder() {
  const QString home = qEnvironmentVariable("HOME");
  if (!home.isEmpty()) return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return QFile::decodeName(entry->pw_dir);
  return QDir::homePath();
}

// The public-share folder as the user's XDG user-directory settings name it;
// the home folder when they do not.
QString PublicShareFolder() {
  const QString home = HomeFolder();
  QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (config.isEmpty()) config = home + QStringLiteral("/.config");
  QFile file(config + QStringLiteral("/user-dirs.dirs"));
  if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    QTextStream in(&file);
    while (!in.atEnd()) {
      const QString line = in.readLine().trimmed();
      if (!line.startsWith(QLatin1String("XDG_PUBLICSHARE_DIR="))) continue;
      QString value = line.mid(20).trimmed();
      if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
      if (value.startsWith(QLatin1String("$HOME"))) value = home + value.mid(5);
      // With the home "/home/u", the line XDG_PUBLICSHARE_DIR="$HOME/Public" loses its quotes and
      // gives "/home/u/Public". A value that is still not absolute is passed over and the search
      // goes on.
      if (value.startsWith(QLatin1Char('/'))) return value;
    }
  }
  return home;
}


}  // namespace

// ---- TSettingsManager -----------------------------------------------------------

TSettingsManager::TSettingsManager(bool ARelativeAware) : fRelativeAware(ARelativeAware) {
  // Both names start from Qt's application name, so that has to be set before a manager is made.
  fApplicationTitle = QCoreApplication::applicationName();
  fApplicationID = fApplicationTitle;
}

TSettingsManager::~TSettingsManager() { FreeStores(); }

// The loop ends because each turn shortens the list: SetManager(nullptr) calls RemoveStore, and
// the catch branch does so itself. A second call finds the list empty and does nothing.
void TSettingsManager::FreeStores() {
  while (!fStores.isEmpty()) {
    TSettingsStorage* storage = fStores.last();
    try {
      storage->SetManager(nullptr);
    } catch (...) {
      // The manager is going (this runs from its destructor): a store that
      // cannot detach itself is taken off the list and freed all the same.
      RemoveStore(storage);
    }
    delete storage;
  }
}

QString TSettingsManager::GetApplicationID() const { return fApplicationID; }
QString TSettingsManager::GetApplicationTitle() const { return fApplicationTitle; }

QString TSettingsManager::BasePath() const { return WithSlash(fFolder); }

QString SafeFolderName(const QString& Text) {
  QString result = Text;
  for (QChar& c : result) {
    const char16_t u = c.unicode();
    if (u == '"' || u == '*' || u == '/' || u == ':' || u == '<' || u == '>' || u == '?' || u == '\\' || u == '|' ||
        u < 0x20 || u == 0x7F)
      c = QLatin1Char('_');
  }
  // Slashes are replaced by now, so "../x" is already ".._x", and only a name that is wholly "."
  // or ".." could still lead out of the folder.
  if (result.isEmpty() || result == QLatin1String(".")) return QStringLiteral("_");
  if (result == QLatin1String("..")) return QStringLiteral("__");
  return result;
}

// BaseFolder must be empty or end with "/", as nothing is put between the parts: "/data/" and "u1"
// give "/data/Profiles/u1/".
QString TSettingsManager::UserPath(const QString& BaseFolder, const QString& User) const {
  if (!fRelativeAware) return BaseFolder;
  return BaseFolder + QStringLiteral("Profiles/") + SafeFolderName(User) + QLatin1Char('/');
}

void TSettingsManager::Load(bool ARelative) {
  // Loading one storage may attach another (the value sets read the profile),
  // so the walk goes over the storages attached when it began.
  const QList<TSettingsStorage*> stores = fStores;
  // The copy may hold a storage that an earlier Load has detached, so membership is checked before
  // the pointer is used.
  for (TSettingsStorage* storage : stores)
    if (fStores.contains(storage) && storage->Exists(ARelative)) storage->Load();
}

void TSettingsManager::Save(bool ARelative) {
  const QList<TSettingsStorage*> stores = fStores;
  for (TSettingsStorage* storage : stores)
    if (fStores.contains(storage) && storage->HasDocument(ARelative)) storage->Save();
}

void TSettingsManager::SetFolder(const QString& Value) {
  if (Value == fFolder) return;
  // Storages build their paths from fFolder, so saving after the switch would write the old
  // settings into the new folder.
  Save(false);
  fFolder = Value;
  // Load skips a storage whose folder does not exist, so the folder is made first.
  if (!BasePath().isEmpty()) QDir().mkpath(BasePath());
  Load(false);
}

void TSettingsManager::SetUserID(const QString& Value) {
  if (Value == fUserID) return;
  // This must run while fUserID still names the previous user, whose folder the paths lead to.
  // With no previous user, per-user storages are skipped.
  Save(true);
  fUserID = Value;
  // An empty id stops here: no folder is made and nothing is loaded.
  if (Value.isEmpty()) return;
  QDir().mkpath(UserPath(BasePath(), Value));
  Load(true);
}

void TSettingsManager::AddStore(TSettingsStorage* AStorage) {
  // Each storage is listed once, since FreeStores deletes what it finds in the list.
  if (AStorage && !fStores.contains(AStorage)) fStores.append(AStorage);
}

void TSettingsManager::RemoveStore(TSettingsStorage* AStorage) { fStores.removeOne(AStorage); }

// ---- TZarelSettingsManager ------------------------------------------------------

TZarelSettingsManager::TZarelSettingsManager(bool ARelativeAware) : TSettingsManager(ARelativeAware) {
  // The program folder is looked up here, so SetProgramFolder affects the test flag only when
  // called before the manager is made.
  gTestVersion = QFile::exists(ProgramFolder() + QStringLiteral("version.dat"));
  gDemoMode = rtl::FindCmdLineSwitch(QStringLiteral("demo"));
}

// Storages left on the list are freed while this class's overrides still answer; the base
// destructor then finds none.
TZarelSettingsManager::~TZarelSettingsManager() { FreeStores(); }

QString TZarelSettingsManager::GetApplicationID() const {
  return IsTestVersion() ? fApplicationID + QStringLiteral(" (test)") : fApplicationID;
}

const QString& TZarelSettingsManager::TestApplicationTitle() const {
  // The text is built once and kept, so the title and translation of the first call stay for the
  // manager's life.
  if (fTestApplicationTitle.isEmpty()) {
    const QString test =
        Translator().Translate(QStringLiteral("Consts"), QStringLiteral("TestVersion"), QStringLiteral("test version"));
    fTestApplicationTitle = rtl::Format("%s (%s)", fApplicationTitle, test);
  }
  return fTestApplicationTitle;
}

QString TZarelSettingsManager::GetApplicationTitle() const {
  return IsTestVersion() ? TestApplicationTitle() : fApplicationTitle;
}

QString TZarelSettingsManager::GetAppDataFolder(TUserProfileType ProfileType) const {
  // The stored id is used, not GetApplicationID, which already adds " (test)" in a test build. For
  // an id made of a known prefix and "-Term-Pro", removing the prefix and then the leading "-"
  // leaves "Term-Pro"; the roaming folder is cut to "Term", while the other two keep "Term-Pro".
  QString product = fApplicationID;
  if (product.left(5).compare(QLatin1String("ZAREL"), Qt::CaseInsensitive) == 0)
    product.remove(0, 5);
  else if (product.left(4).compare(QLatin1String("DRUN"), Qt::CaseInsensitive) == 0)
    product.remove(0, 4);
  const QString vendor = QStringLiteral("ZAREL");
  if (!product.isEmpty()) {
    const char16_t first = product[0].toUpper().unicode();
    // One leading character that is not a Latin letter goes, usually the separator left behind by
    // the prefix.
    if (first < 'A' || first > 'Z') product.remove(0, 1);
  }
  if (ProfileType == upfRoaming && product.contains(QLatin1Char('-'))) product = product.left(product.indexOf(QLatin1Char('-')));
  // The suffix comes after the cut at "-", which would otherwise remove it; it keeps a test
  // build's folders apart from the normal ones.
  if (IsTestVersion()) product = product.trimmed() + QStringLiteral(" (test)");

  QString root;
  switch (ProfileType) {
    case upfRoaming: root = HomeFolder(); break;
    case upfLocal: root = WithSlash(HomeFolder()) + QStringLiteral(".cache"); break;
    case upfCommon: root = PublicShareFolder(); break;
  }
  return WithSlash(root) + rtl::Format("%s/%s/", vendor, product.trimmed());
}

// Only the path is formed, nothing is created. With no id given and nobody logged on, the per-user
// part becomes "Profiles/_/".
QString TZarelSettingsManager::VyxCacheFolder(const QString& AUserId) const {
  return UserPath(GetAppDataFolder(upfLocal), AUserId.isEmpty() ? UserID() : AUserId) + QStringLiteral("VYX/");
}

QString TZarelSettingsManager::GlobalCacheFolder(const QString& AUserId) const {
  return UserPath(GetAppDataFolder(upfRoaming), AUserId.isEmpty() ? UserID() : AUserId) + QStringLiteral("Tables/");
}

TZarelLayouts* TZarelSettingsManager::Layouts() {
  // The member is only a shortcut: the manager's list owns the storage, so callers must not delete
  // it. It is set after a successful attach, and the getters below follow the same pattern.
  if (!fLayouts) fLayouts = AttachNew(std::make_unique<TZarelLayouts>(QStringLiteral("layout.xml")));
  return fLayouts;
}

TZarelFilters* TZarelSettingsManager::Filters() {
  if (!fFilters) fFilters = AttachNew(std::make_unique<TZarelFilters>(QStringLiteral("filters.xml")));
  return fFilters;
}

TZarelStorage* TZarelSettingsManager::Storage() {
  if (!fStorage) fStorage = AttachNew(std::make_unique<TZarelStorage>(QStringLiteral("params.xml")));
  return fStorage;
}

TZarelTemplates* TZarelSettingsManager::Templates() {
  if (!fTemplates) fTemplates = AttachNew(std::make_unique<TZarelTemplates>(QStringLiteral("template.xml"), true));
  return fTemplates;
}

TZarelDatasets* TZarelSettingsManager::Datasets() {
  if (!fDatasets) fDatasets = AttachNew(std::make_unique<TZarelDatasets>(QStringLiteral("datasets.xml")));
  return fDatasets;
}

// ---- Unit-level hooks and flags -------------------------------------------------

std::function<TZarelSettingsManager*()> OnGetSettings;
std::function<void(TZarelProfile*)> OnAfterCreateSettingsProfile;

TZarelSettingsManager* SettingsManager() {
  VYX_ASSERT(bool(OnGetSettings), "The settings manager is not installed");
  // The hook is asked on each call and nothing is kept here, so the hook decides which manager is
  // current.
  return OnGetSettings();
}

bool IsTestVersion() { return gTestVersion; }
bool IsDemoMode() { return gDemoMode; }

QString ProgramFolder() {
  if (!gProgramFolder.isEmpty()) return gProgramFolder;
  // Qt can tell the program's folder only once the application object exists; before that, the
  // link to the running executable is resolved instead.
  if (QCoreApplication::instance()) return WithSlash(QCoreApplication::applicationDirPath());
  return WithSlash(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath());
}

void SetProgramFolder(const QString& Folder) { gProgramFolder = WithSlash(Folder); }

}  // namespace foundation
