// Shared support of the data-window tests: the application on the offscreen
// platform, and a settings manager installed for one test.
#pragma once

#include <QTemporaryDir>
#include <functional>

#include "foundation/settings/engine_settings.h"

namespace windows::testing {

void EnsureApplication();

// A settings manager of the engine's kind installed for one test; the one
// installed before comes back.
class ProfileScope {
public:
  ProfileScope() : fSaved(foundation::OnGetSettings), fSettings(false) {
    fSettings.SetFolder(fFolder.path());
    foundation::OnGetSettings = [this] { return &fSettings; };
  }
  ~ProfileScope() { foundation::OnGetSettings = fSaved; }
  foundation::THBProfile* Profile() { return fSettings.TypedProfile(); }

private:
  std::function<foundation::TZarelSettingsManager*()> fSaved;
  QTemporaryDir fFolder;
  foundation::THBDefaultSettingsManager fSettings;
};

}  // namespace windows::testing
