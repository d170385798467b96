#include "shell/startup.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include "connection/dialogs/logon_dialog.h"
#include "connection/dialogs/validata_frame.h"
#include "controls/treegrid/tree_grid.h"
#include "elements/alert_dialogs.h"
#include "elements/password_dialogs.h"
#include "forms/analytics_hooks.h"
#include "forms/base_form.h"
#include "forms/task_dialog.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/settings/user_documents.h"
#include "foundation/telemetry/version_info.h"
#include "shell/utl_display.h"
#include "transactions/message_dialog.h"
#include "transactions/validation_manager.h"
#include "windows/alerts.h"

// The feature modules' default sheets, read by resource name. The initialiser
// is called by name from the global namespace, where rcc defines it.
static void InitModuleSheets() { Q_INIT_RESOURCE(module_sheets); }

namespace shell {

void LoadTreeGrids(QWidget* Form) {
  if (Form == nullptr) return;
  // The grid class declares no meta-object of its own, so it is found by its type.
  if (auto* grid = dynamic_cast<controls::TCustomDrunTreeGrid*>(Form)) grid->Loaded();
  for (QWidget* widget : Form->findChildren<QWidget*>())
    if (auto* grid = dynamic_cast<controls::TCustomDrunTreeGrid*>(widget)) grid->Loaded();
}

marketdata::TValueSetQuestion ValueSetQuestion(QWidget* Owner) {
  return [Owner](const QString& Question, const QString& Explanation, bool& DontAsk) {
    if (Question.isEmpty()) return marketdata::kValueSetNo;
    bool checked = false;
    const int answer = forms::ExecuteTaskDialog(Owner, QString(), Explanation, {forms::mrYes, forms::mrNo},
                                                QStringList(), nullptr, nullptr, Question, QString(),
                                                forms::mtConfirmation, &checked, 0, forms::mrYes, nullptr);
    DontAsk = checked;
    return answer;
  };
}

void detail::OwnByApplication(foundation::TZarelSettingsManager* Manager) {
  if (QCoreApplication* app = QCoreApplication::instance())
    QObject::connect(app, &QObject::destroyed, [Manager] {
      foundation::OnGetSettings = nullptr;
      delete Manager;
    });
}

void InstallProgramSettings() { InstallSettingsManager<foundation::THBDefaultSettingsManager>(); }

void InstallStartup() {
  foundation::SetVersionInfoModule(0);
  // The built-in default documents (display templates, saved filters).
  foundation::MainBplInstance = &foundation::FoundationResources();
  InitModuleSheets();
  connection::RegisterHBLogonDialog();
  // Every connection kind keeps the provider's crypto settings; bridged ones show its frame.
  connection::RegisterValidataFrame();
  // Every facade validates transactions on the client side with this class.
  transactions::RegisterValidationManager();
  transactions::RegisterSendMessageDialog();
  // The administration module opens the user password dialog by name.
  elements::RegisterPasswordDialogs();
  // The edition's main window opens the unified-limit display by name.
  RegisterDisplayUTL();
  // Before the main window makes the bus, which registers the data modules
  // there are; one for the run, however often the start-up is installed.
  static QPointer<windows::TmdlAlerts> alerts;
  if (!alerts) alerts = windows::CreateAlertsModule(QCoreApplication::instance());
  // Its edit dialog and viewer sit in a layer above it.
  elements::RegisterAlertDialogs(alerts);
  forms::InstallAnalyticsHooks();
  forms::OnComponentsLoaded = [](QWidget* Form) { LoadTreeGrids(Form); };
}

}  // namespace shell
