// The settings manager: the storages of the application, the base folder under
// the user's home and the per-user folders under "Profiles", saving and
// reloading them when the folder or the logged-on user changes. The
// application's manager adds the folder layout of the terminal, the test-build
// and demo flags and the per-user documents made on first use.
#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace foundation {

class TSettingsStorage;
class TZarelGlobals;
class TZarelProfile;
class TZarelLayouts;
class TZarelFilters;
class TZarelStorage;
class TZarelTemplates;
class TZarelDatasets;

enum TUserProfileType { upfRoaming, upfLocal, upfCommon };

class TSettingsManager {
public:
  TSettingsManager(bool ARelativeAware);
  // Frees the attached storages from the last to the first; each saves itself
  // when its folder exists.
  virtual ~TSettingsManager();
  TSettingsManager(const TSettingsManager&) = delete;
  TSettingsManager& operator=(const TSettingsManager&) = delete;

  // The writer of UserID: saves the previous user's documents, then loads the
  // new user's from a per-user folder created on demand.
  virtual void SetUserID(const QString& Value);
  virtual QString GetApplicationID() const;
  virtual QString GetApplicationTitle() const;

  QString ApplicationID() const { return GetApplicationID(); }
  QString ApplicationTitle() const { return GetApplicationTitle(); }
  const QString& Folder() const { return fFolder; }
  // Saves what is attached, takes the folder (created with its parents) and loads again.
  void SetFolder(const QString& Value);
  const QString& UserID() const { return fUserID; }
  bool RelativeAware() const { return fRelativeAware; }
  const QList<TSettingsStorage*>& Stores() const { return fStores; }

  // Folder with a trailing "/", empty when Folder is empty.
  QString BasePath() const;
  // BaseFolder + "Profiles/" + the safe folder name of User + "/" when the
  // manager keeps per-user folders, else BaseFolder.
  QString UserPath(const QString& BaseFolder, const QString& User) const;

  // Every attached storage (per-user ones only when ARelative) whose folder exists.
  void Load(bool ARelative);
  void Save(bool ARelative);

  // Called by TSettingsStorage::SetManager; the list owns what it holds.
  void AddStore(TSettingsStorage* AStorage);
  void RemoveStore(TSettingsStorage* AStorage);

protected:
  // Detaches and frees the storages, last first. The most derived manager
  // calls it in its destructor, so that storages saving themselves still see it whole.
  void FreeStores();

  QString fApplicationID;
  QString fApplicationTitle;

private:
  QList<TSettingsStorage*> fStores;
  QString fFolder;
  QString fUserID;
  bool fRelativeAware = false;
};

// The per-user folder name of a user id: double quote, "*", "/", ":", "<",
// ">", "?", "\" and "|" become "_". So that no id leads outside "Profiles",
// control characters become "_" too, and an empty id, "." and ".." become
// "_", "_" and "__".
QString SafeFolderName(const QString& Text);

class TZarelSettingsManager : public TSettingsManager {
public:
  // Decides the test-build flag ("version.dat" beside the program) and the
  // demo flag (the switch "demo") for the rest of the run.
  TZarelSettingsManager(bool ARelativeAware);
  ~TZarelSettingsManager() override;

  // With " (test)" in a test build.
  QString GetApplicationID() const override;
  // "Title (test version)" in a test build.
  QString GetApplicationTitle() const override;
  virtual TZarelGlobals* GetGlobals() = 0;
  virtual TZarelProfile* GetProfile() = 0;

  TZarelGlobals* Globals() { return GetGlobals(); }
  TZarelProfile* Profile() { return GetProfile(); }

  // Home (or ~/.cache, or the public-share folder) + "ZAREL/" + the product
  // folder formed from the application id, ending with "/".
  QString GetAppDataFolder(TUserProfileType ProfileType) const;
  // For AUserId, or the logged-on user when it is empty.
  QString VyxCacheFolder(const QString& AUserId = QString()) const;
  QString GlobalCacheFolder(const QString& AUserId = QString()) const;
  const QString& TestApplicationTitle() const;

  // Made, attached (which loads them) and kept on first use; when attaching
  // fails the new storage is freed and the error passes on.
  TZarelLayouts* Layouts();
  TZarelFilters* Filters();
  TZarelStorage* Storage();
  TZarelTemplates* Templates();
  TZarelDatasets* Datasets();

protected:
  // Attaches a new storage to this manager and returns it, or frees it and
  // passes the error on.
  template <class T>
  T* AttachNew(std::unique_ptr<T> Storage);

private:
  mutable QString fTestApplicationTitle;
  TZarelLayouts* fLayouts = nullptr;
  TZarelFilters* fFilters = nullptr;
  TZarelStorage* fStorage = nullptr;
  TZarelTemplates* fTemplates = nullptr;
  TZarelDatasets* fDatasets = nullptr;
};

// The application's manager over its global settings and profile classes:
// both are made on first use with the file names "config.xml" and "profile.xml".
template <class TGlobals, class TProfile>
class TZarelSettingsManagerOf : public TZarelSettingsManager {
public:
  explicit TZarelSettingsManagerOf(bool ARelativeAware) : TZarelSettingsManager(ARelativeAware) {}
  ~TZarelSettingsManagerOf() override { FreeStores(); }

  TZarelGlobals* GetGlobals() override;
  TZarelProfile* GetProfile() override;
  TGlobals* TypedGlobals() { return static_cast<TGlobals*>(GetGlobals()); }
  TProfile* TypedProfile() { return static_cast<TProfile*>(GetProfile()); }
  // Then tells the current connection profile about the user.
  void SetUserID(const QString& Value) override;

private:
  TGlobals* fGlobals = nullptr;
  TProfile* fProfile = nullptr;
};

// ---- Unit-level hooks and flags -------------------------------------------------

// Set by the edition at start-up: yields the application's settings manager.
extern std::function<TZarelSettingsManager*()> OnGetSettings;
// The application's settings manager; asserts that OnGetSettings is set.
TZarelSettingsManager* SettingsManager();
// Called with a new user profile before it is attached and loaded.
extern std::function<void(TZarelProfile*)> OnAfterCreateSettingsProfile;

// Fixed when the application's settings manager is made; false before.
bool IsTestVersion();
bool IsDemoMode();

// The program's own folder, ending with "/", where "version.dat" and the
// default "config.xml" lie. SetProgramFolder overrides it (tests, embedding);
// an empty text goes back to the folder of the running program.
QString ProgramFolder();
void SetProgramFolder(const QString& Folder);

// Implemented by windows and dialogs that react to changed settings.
class ISettingsObserver {
public:
  virtual void SettingsChanged() = 0;

protected:
  ~ISettingsObserver() = default;
};

}  // namespace foundation

// ---- Templates ------------------------------------------------------------------

#include "foundation/settings/global_settings.h"
#include "foundation/settings/user_profile.h"

namespace foundation {

template <class T>
T* TZarelSettingsManager::AttachNew(std::unique_ptr<T> Storage) {
  // A failed attach has already taken the storage out of the list again, so
  // the unique_ptr frees it here and the next call tries anew.
  Storage->SetManager(this);
  return Storage.release();
}

template <class TGlobals, class TProfile>
TZarelGlobals* TZarelSettingsManagerOf<TGlobals, TProfile>::GetGlobals() {
  if (!fGlobals) {
    auto globals = std::make_unique<TGlobals>();
    globals->InitFileName(QStringLiteral("config.xml"));
    fGlobals = AttachNew(std::move(globals));
  }
  return fGlobals;
}

template <class TGlobals, class TProfile>
TZarelProfile* TZarelSettingsManagerOf<TGlobals, TProfile>::GetProfile() {
  if (!fProfile) {
    auto profile = std::make_unique<TProfile>();
    profile->InitFileName(QStringLiteral("profile.xml"));
    if (OnAfterCreateSettingsProfile) OnAfterCreateSettingsProfile(profile.get());
    fProfile = AttachNew(std::move(profile));
  }
  return fProfile;
}

template <class TGlobals, class TProfile>
void TZarelSettingsManagerOf<TGlobals, TProfile>::SetUserID(const QString& Value) {
  TZarelSettingsManager::SetUserID(Value);
  if (!Value.isEmpty()) GetGlobals()->Connections()->Current()->SetUser(Value);
}

}  // namespace foundation
