// The program's start-up registrations that come before the main window:
// the version data's module, the logon dialog class, the telemetry hooks on the application's
// exception event and focus changes, and the completion of tree grids in
// every form. Also the task dialog that answers the value sets' questions.
// User-interface thread only; InstallStartup runs once, after the
// application object and the form services exist and before any store or
// session is made.
#pragma once

#include <QString>

#include "foundation/settings/settings_manager.h"
#include "marketdata/valuesets/value_sets.h"

class QWidget;

namespace shell {

// Completes every tree grid Form holds (Form itself when it is one), in the
// order of the widget tree; a grid completed before is only sized again.
void LoadTreeGrids(QWidget* Form);

// A question of the value sets' file loader as a confirmation task dialog
// over Owner: the question as the main instruction, the explanation as the
// text, Yes (the default) and No, and the "don't ask again" check box whose
// state goes to DontAsk. Answers the dialog's modal result (marketdata::
// kValueSetYes or kValueSetNo); an empty question is No without a dialog.
marketdata::TValueSetQuestion ValueSetQuestion(QWidget* Owner);

// The settings accessor: the program's settings manager, made on the first
// call over the user's roaming application-data folder, one per run; the
// program installs it first of all (tests install their own).
void InstallProgramSettings();

namespace detail {
// The application object frees the manager when it goes, after the main
// window has saved what it keeps there, and OnGetSettings is emptied then.
void OwnByApplication(foundation::TZarelSettingsManager* Manager);
}  // namespace detail

// InstallProgramSettings over the settings manager class of an edition: one
// manager of TManager for the run, however often this is installed.
template <class TManager>
void InstallSettingsManager() {
  foundation::OnGetSettings = [] {
    static TManager* manager = [] {
      auto* made = new TManager(true);
      made->SetFolder(made->GetAppDataFolder(foundation::upfRoaming));
      detail::OwnByApplication(made);
      return made;
    }();
    return static_cast<foundation::TZarelSettingsManager*>(manager);
  };
}

// In this order: the version data read from the program itself; the module
// of the built-in default documents; the logon
// dialog class and its texts; the password dialogs' classes; the alerts
// module (owned by the application) with its edit dialog and viewer; the telemetry
// hooks, wrapping the exception handler installed before them; and
// LoadTreeGrids for every form and frame once its content is translated and
// before its create hook.
void InstallStartup();

}  // namespace shell
