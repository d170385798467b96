// The program's entry point: the application object first, then the
// start-up registrations in the order the layers rely on, then the main
// window, which runs the logon and the session. The switch "selftest" runs
// the start-up and ends quietly.
#include "connection/dialogs/session_prompt_dialogs.h"
#include "edition/inaccurate_bond.h"
#include "edition/kv_formatters.h"
#include "edition/kv_storage.h"
#include "edition/mm_stats.h"
#include "forms/application.h"
#include "forms/base_form.h"
#include "foundation/settings/engine_settings.h"
#include "marketdata/config/config_documents.h"
#include "marketdata/description/cell_renderers.h"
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
  // Made before anything sorts: it settles the process locale that the
  // collation tables are rebuilt from.
  forms::TerminalApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("DRUN Trade KV"));
  QLocale::setDefault(QLocale::system());
  table::InitByteOrderTables();
  shell::InstallProgramSettings();
  foundation::RegisterHBSettings();
  forms::RegisterFormTranslation();
  forms::InstallFormServices();
  // Before any session is composed: its reports and questions are dialogs.
  connection::InstallSessionPrompts();
  // After the form services: the telemetry hook wraps the exception handler
  // they leave; before any store: the market types decide its description.
  shell::InstallStartup();
  // The store's configuration: the main window's base document, then the
  // edition's documents and its role document.
  marketdata::RegisterBaseConfiguration();
  marketdata::RegisterEditionConfiguration();
  // Grids look renderers up by name when the store's tables are built.
  marketdata::RegisterStoreRenderers();
  windows::RegisterFoundSecuritiesRenderers();
  edition::RegisterEditionRenderers();
  // Orders and deals on bonds with doubtful reference data ask first.
  edition::RegisterInaccurateBondValidator();
  // The transaction log's summaries come from the transaction framework.
  transactions::RegisterTransactionTexts();
  // The order handler's texts, which the order dialogs and the positions module show.
  risk::RegisterOrderHandlerTexts();

  if (rtl::FindCmdLineSwitch(QStringLiteral("selftest"))) {
    std::puts("DRUN Trade KV: start-up complete.");
    return 0;
  }
  // The modules of "Plugins" that the known list names are loaded as the main window is made.
  shell::TfmBaseMain::SetPluginManagerClassBeforeCreation(&shell::CreatePluginManager<>);
  // The edition's table accessors follow the stores from before the main
  // window makes the bus, which registers the modules there are.
  auto* kvStorage = new edition::TKvStorage(&app);  // owned by the application
  kvStorage->CompleteCreation();
  // The market-maker statistics windows, in the Table menu of the roles that
  // may open them; the program stands in for the edition's main window in
  // naming them as the module's own.
  auto* mmStats = new edition::TmdlMMStats(&app);  // owned by the application
  mmStats->CompleteCreation();
  mmStats->SetBrowsers(mmStats->StatisticsWindows());
  std::unique_ptr<shell::TfmBaseMain> mainWindow =
      forms::CreateForm<shell::TfmBaseMain>(shell::ProgramMainWindowNeighbours());
  mainWindow->show();
  const int result = QApplication::exec();
  // Freed while the application still exists: its clients stop their workers.
  mainWindow.reset();
  return result;
}
