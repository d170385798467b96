// Shared support of the data-window tests: the application on the offscreen
// platform, and a settings manager installed for one test.
#pragma once

#include <QTemporaryDir>
#include <functional>

#include "foundation/settings/engine_settings.h"
#include "foundation/settings/settings_manager.h"
#include "foundation/settings/user_documents.h"

namespace windows::testing {

void EnsureApplication();

// A settings manager of the engine's kind installed for one test, with the
// program's resources the windows' template menus read; what was installed
// before comes back when it goes. Make it before the windows and let it go
// after them.
class ProfileScope {
public:
  ProfileScope() : fSaved(foundation::OnGetSettings), fSettings(false) {
    fPreviousResources = foundation::MainBplInstance;
    foundation::MainBplInstance = &foundation::FoundationResources();
    fSettings.SetFolder(fFolder.path());
    foundation::OnGetSettings = [this] { return &fSettings; };
  }
  ~ProfileScope() {
    foundation::OnGetSettings = fSaved;
    foundation::MainBplInstance = fPreviousResources;
  }
  ProfileScope(const ProfileScope&) = delete;
  ProfileScope& operator=(const ProfileScope&) = delete;
  foundation::THBProfile* Profile() { return fSettings.TypedProfile(); }

private:
  std::function<foundation::TZarelSettingsManager*()> fSaved;
  const foundation::IResourceModule* fPreviousResources = nullptr;
  QTemporaryDir fFolder;
  foundation::THBDefaultSettingsManager fSettings;
};

// A base that comes before the desktop world, so the profile outlives the windows.
struct ProfileHolder {
  ProfileScope profile;
};

}  // namespace windows::testing
