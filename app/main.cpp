// The program's entry point: the application object first, then the
// start-up registrations in the order the layers rely on. The main window
// arrives with the desktop shell; until then the program only says what it
// is. The switch "selftest" runs the start-up and ends quietly.
#include "connection/dialogs/session_prompt_dialogs.h"
#include "forms/application.h"
#include "forms/base_form.h"
#include "foundation/settings/engine_settings.h"
#include "marketdata/description/cell_renderers.h"
#include "rtl/command_line.h"
#include "shell/startup.h"
#include "table/collation.h"
#include "transactions/describe_transaction.h"

#include <QLocale>
#include <QMessageBox>
#include <cstdio>

int main(int argc, char* argv[]) {
  // Made before anything sorts: it settles the process locale that the
  // collation tables are rebuilt from.
  forms::TerminalApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("DRUN Trade KV"));
  QLocale::setDefault(QLocale::system());
  table::InitByteOrderTables();
  foundation::RegisterHBSettings();
  forms::RegisterFormTranslation();
  forms::InstallFormServices();
  // Before any session is composed: its reports and questions are dialogs.
  connection::InstallSessionPrompts();
  // After the form services: the telemetry hook wraps the exception handler
  // they leave; before any store: the market types decide its description.
  shell::InstallStartup();
  // Grids look renderers up by name when the store's tables are built.
  marketdata::RegisterStoreRenderers();
  // The transaction log's summaries come from the transaction framework.
  transactions::RegisterTransactionTexts();

  if (rtl::FindCmdLineSwitch(QStringLiteral("selftest"))) {
    std::puts("DRUN Trade KV: start-up complete.");
    return 0;
  }
  if (forms::MainForm() == nullptr) {
    QMessageBox::information(nullptr, QStringLiteral("DRUN Trade KV"),
                             QStringLiteral("DRUN Trade KV: the main window is not built yet."));
    return 0;
  }
  return QApplication::exec();
}
