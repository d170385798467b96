// The program's entry point, the securities edition's block: the run-time's
// own start-up, the interface names, the edition's start-up, the
// application's start-up registrations in the order the layers rely on, the
// title, the data modules and last the main window, which runs the logon and
// the session. The switch "selftest" runs the start-up and ends quietly.
#include "connection/dialogs/session_prompt_dialogs.h"
#include "edition/edition_main.h"
#include "edition/edition_settings.h"
#include "edition/edition_startup.h"
#include "edition/inaccurate_bond.h"
#include "edition/kv_formatters.h"
#include "edition/kv_plugins.h"
#include "forms/application.h"
#include "forms/base_form.h"
#include "foundation/settings/engine_settings.h"
#include "marketdata/config/config_documents.h"
#include "marketdata/description/cell_renderers.h"
#include "marketdata/render/renderers.h"
#include "quotes/deposit_dialogs.h"
#include "quotes/deposit_module.h"
#include "quotes/quote_dialog.h"
#include "risk/trading/order_handler.h"
#include "rtl/command_line.h"
#include "shell/main_window.h"
#include "shell/plugin_manager.h"
#include "shell/startup.h"
#include "table/collation.h"
#include "transactions/describe_transaction.h"
#include "windows/found_securities.h"

#include <QLocale>
#include <memory>
#include <cstdio>

int main(int argc, char* argv[]) {
  // The run-time starts. The application object is made before anything
  // sorts: it settles the process locale that the collation tables are
  // rebuilt from. Its name is the title the settings manager reads when made.
  forms::TerminalApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(edition::kApplicationTitle));
  QLocale::setDefault(QLocale::system());
  table::InitByteOrderTables();
  // The edition's own settings manager: its profile carries the options the
  // edition's handlers and dialogs read.
  edition::InstallEditionSettings();
  // The main window's base document comes first: the edition's documents
  // are merged into it.
  marketdata::RegisterBaseConfiguration();

  // The application's start-up, after the edition's and before any form.
  const auto initialize = [&app] {
    foundation::RegisterHBSettings();
    forms::RegisterFormTranslation();
    forms::InstallFormServices();
    // Before any session is composed: its reports and questions are dialogs.
    connection::InstallSessionPrompts();
    // After the form services: the telemetry hook wraps the exception handler
    // they leave; before any store.
    shell::InstallStartup();
    // Grids look renderers up by name when the store's tables are built.
    marketdata::RegisterStoreRenderers();
    windows::RegisterFoundSecuritiesRenderers();
    edition::RegisterEditionRenderers();
    // The cell hint of bonds with doubtful reference data (their validator
    // is one of the edition's registrations).
    edition::RegisterInaccurateBondHint();
    // The transaction log's summaries come from the transaction framework.
    transactions::RegisterTransactionTexts();
    // The order handler's texts, which the order dialogs and the positions module show.
    risk::RegisterOrderHandlerTexts();
    // The modules of "Plugins" that the known list names are loaded as the main window is made;
    // the deposit module (with the quotes module and the auxiliary connection) comes with them.
    quotes::TmdlDeposit::RegisterStartup();
    quotes::RegisterDepositDialogs();
    quotes::RegisterQuoteDialogs();
    edition::InstallKvPluginManager();
    // The edition's table accessors (TKvStorage) are the main window's: its
    // creation makes them before the bus that registers the modules.
  };

  if (rtl::FindCmdLineSwitch(QStringLiteral("selftest"))) {
    edition::SetInterfaceNames();
    edition::TfmMain::UnitInitialization();
    initialize();
    std::puts("DRUN Trade KV: start-up complete.");
    return 0;
  }
  std::unique_ptr<edition::TfmMain> mainWindow;
  edition::RunProgramBlock(&app, edition::ProgramRegistries(), initialize, [&mainWindow] {
    mainWindow = forms::CreateForm<edition::TfmMain>(shell::ProgramMainWindowNeighbours());
    return mainWindow.get();
  });
  mainWindow->show();
  const int result = QApplication::exec();
  // Freed while the application still exists: its clients stop their workers.
  mainWindow.reset();
  return result;
}
