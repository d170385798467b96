// The program block over the simulated trading system, as the program runs
// it: the edition's start-up, the data modules and the main window made in
// order, the title, and a logon through the logon dialog whose connection
// parameters name the edition's interface and identifier (a test build also
// the previous interface); the interface identifiers of the edition's names;
// and a screenshot of the edition's main window (when VYX_SCREENSHOTS is set).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>

#include "connection/dialogs/logon_dialog.h"
#include "admin/suspension_dialogs.h"
#include "connection/dialogs/password_edit.h"
#include "controls/actions/display_actions.h"
#include "controls/tablegrid/table_grid.h"
#include "edition/admin_modules.h"
#include "edition/edition_actions.h"
#include "edition/edition_main.h"
#include "edition/edition_startup.h"
#include "edition/positions_module.h"
#include "edition/reports_kv.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/settings_manager.h"
#include "main_window_test_kit.h"
#include "shell/connect_params.h"
#include "shell/main_window.h"
#include "table/grid_bookmarks.h"
#include "table/params.h"
#include "table/record.h"
#include "table_actions/action_group.h"
#include "table_actions/contained_action.h"
#include "transactions/transaction_validators.h"
#include "transactions/transactions_test_kit.h"
#include "windows/alerts.h"
#include "windows/base_browse.h"
#include "edition_test_text.h"

namespace edition {
namespace edition_startup_live_test {

using ::edition::test::S;

// The configuration and languages are the program's own, registered once per
// process by the kit; the rest is kept.
class QuietRegistries : public IStartupRegistries {
public:
  void RegisterHBConfiguration(const QString&) override {}
  void AddLanguageResource(const QString&) override {}
  void RegisterClasses(const QStringList&) override {}
  void RegisterNonModalDialogs(const QStringList&) override {}
  void RegisterValidator(const QStringList&, const QString&,
                         std::unique_ptr<transactions::TTransactionValidator> Validator) override {
    fOwned.push_back(std::move(Validator));
  }

private:
  std::vector<std::unique_ptr<transactions::TTransactionValidator>> fOwned;
};

// The connection parameters of every ZynConnectEx the library was called with.
QList<QStringList> ConnectCalls(zyntest::SimLibrary& Sim) {
  QList<QStringList> calls;
  for (const QString& line : Sim.CallLog().split(u'\n'))
    if (line.section(u'\t', 1, 1) == QLatin1String("ZynConnectEx")) {
      QStringList args = line.section(u'\t', 3, 3).split(u';', Qt::SkipEmptyParts);
      for (QString& a : args) a = a.trimmed();
      calls << args;
    }
  return calls;
}

class ProgramBlock : public ::testing::Test {
protected:
  void TearDown() override {
    connection::TdlgHBLogon* dialog = connection::HBLogonDialog(false);
    if (dialog && !dialog->parent()) delete dialog;
    if (kit) kit->Finish();
    kit.reset();
    owner.reset();
    shell::InterfaceID.clear();
    shell::RiskIfaceID.clear();
    shell::SoftwareID.clear();
    shell::InterfaceVersion = shell::RiskIfaceVersion = shell::PrevInterfaceVersion = shell::PrevRiskIfaceVersion = -1;
    windows::SetAlertsSupported(false);
    foundation::SetProgramFolder(QString());
  }

  // Runs the block with the kit's window as the main window, the data
  // modules owned by the test; Trace receives the steps as they run.
  void Run() {
    EnsureFormsApplication();
    kit = std::make_unique<mwtest::MainWindowKit>();
    kit->MakeWindow = [](shell::TMainWindowNeighbours Neighbours) -> std::unique_ptr<shell::TfmBaseMain> {
      return forms::CreateForm<TfmMain>(std::move(Neighbours));
    };
    owner = std::make_unique<QObject>();
    RunProgramBlock(
        owner.get(), registries,
        [this] {
          steps << QStringLiteral("initialize ") + shell::InterfaceID + QStringLiteral(" ") +
                       QString::number(shell::InterfaceVersion);
        },
        [this]() -> QObject* {
          steps << QStringLiteral("main window after %1 modules").arg(ProgramForms().size());
          kit->Start();
          return kit->Window.get();
        });
  }

  // Logs on through the logon dialog as a user would, with a profile of the
  // simulated market.
  bool LogonThroughTheDialog() {
    auto* globals = kit->Settings().TypedGlobals();
    foundation::THBConnection* profile = globals->TypedConnections()->Add();
    profile->SetName(S("Sim"));
    profile->SetKind(foundation::dllLocal);
    profile->SetUser(S("SIMTRADER01"));
    globals->Connections()->InitCurrent(profile);
    connection::ResetLogonCommandLineCount();
    QString password;
    for (const QString& line : kit->Sim().ConnectParams())
      if (line.startsWith(QStringLiteral("Password="))) password = line.mid(9);
    connection::TdlgHBLogon* dialog = connection::HBLogonDialog(true);
    dialog->cbUser()->setEditText(S("SIMTRADER01"));
    dialog->edPassword()->SetSecretText(password);
    dialog->setResult(forms::mrOk);
    txtest::ModalScript boards{forms::mrOk};
    kit->Window->ConnectExecute();
    shell::TfmBaseMain* window = kit->Window.get();
    return zyntest::WaitUntil(
        [window] { return window->InitState() == shell::isInitialized && window->SessionOpenedFlag(); });
  }

  std::unique_ptr<mwtest::MainWindowKit> kit;
  std::unique_ptr<QObject> owner;
  QuietRegistries registries;
  QStringList steps;
};

TEST_F(ProgramBlock, MakesTheModulesInOrderAndTheMainWindowLast) {
  connection::RegisterHBLogonDialog();
  Run();

  // The names and the edition's start-up came before the application's own.
  EXPECT_EQ(steps, QStringList({"initialize IFC_TradeXX 56", "main window after 9 modules"}));
  EXPECT_EQ(QCoreApplication::applicationName(), S("DRUN Trade KV"));
  QStringList made;
  for (const TProgramForm& form : ProgramForms()) made << form.ClassName + u' ' + form.Instance;
  EXPECT_EQ(made, QStringList({"TmdlBaseMainFormImages mdlBaseMainFormImages", "TmdlPositions mdlPositions",
                               "TmdlReportsKV mdlReports", "TmdlSMALimits mdlSMALimits",
                               "TmdlAdministration mdlAdministration", "TmdlFirmAdmin mdlFirmAdmin",
                               "TmdlRiskParams mdlRiskParams", "TmdlMMStats mdlMMStats", "TmdlAlerts mdlAlerts",
                               "TfmMain fmMain"}));
  EXPECT_EQ(ProgramForm(S("mdlPositions")), TmdlPositions::Instance());
  EXPECT_NE(dynamic_cast<windows::TmdlAlerts*>(ProgramForm(S("mdlAlerts"))), nullptr);
  EXPECT_NE(dynamic_cast<TmdlAdministration*>(ProgramForm(S("mdlAdministration"))), nullptr);
  EXPECT_NE(dynamic_cast<TmdlFirmAdmin*>(ProgramForm(S("mdlFirmAdmin"))), nullptr);
  EXPECT_NE(dynamic_cast<TmdlRiskParams*>(ProgramForm(S("mdlRiskParams"))), nullptr);
  // The edition's reports module, its actions found by name.
  auto* reports = dynamic_cast<TmdlReportsKV*>(ProgramForm(S("mdlReports")));
  ASSERT_NE(reports, nullptr);
  EXPECT_EQ(reports->objectName(), S("mdlReports"));
  EXPECT_NE(reports->FindReportsAction(S("ReceivedReports")), nullptr);
  EXPECT_NE(reports->FindReportsAction(S("ReportAcceptPkt")), nullptr);
  // Its windows are the main window's, which the edition's catalogue brings
  // before the main window announces itself, and every item of that
  // catalogue naming one of its actions found it.
  auto* main = static_cast<TfmMain*>(kit->Window.get());
  EXPECT_EQ(reports->UsTrades(), main->MainAction(S("USTrades")));
  EXPECT_EQ(reports->MarginCalls(), main->MainAction(S("MarginCalls")));
  EXPECT_EQ(reports->Positions(), main->MainAction(S("Positions")));
  EXPECT_EQ(reports->SecAccountPos(), main->MainAction(S("SecAccountPos")));
  EXPECT_EQ(reports->ReportUpdateSet(), admin::TActionSet({reports->UsTrades(), reports->MarginCalls()}));
  for (const TModuleItem& item : main->Catalogue().StandInItems())
    EXPECT_FALSE(item.Item.startsWith(S("mdlReports."))) << item.Item.toStdString();
  for (const shell::TCatalogueItemRef& item : main->Catalogue().Pending())
    EXPECT_FALSE(item.Item.startsWith(S("mdlReports."))) << item.Item.toStdString();
  auto* trades = main->findChild<table::TVyxActionGroup*>(S("ctxUsTrades"), Qt::FindDirectChildrenOnly);
  ASSERT_NE(trades, nullptr);
  EXPECT_EQ(trades->Items()->GetItem(0)->Action(), reports->FindReportsAction(S("Report")));
  EXPECT_EQ(ProgramForm(S("fmMain")), TfmMain::MainFormInstance());
  // The market-makers' statistics read the main window's profile items.
  auto* stats = dynamic_cast<TmdlMMStats*>(ProgramForm(S("mdlMMStats")));
  ASSERT_NE(stats, nullptr);
  EXPECT_EQ(stats->Settings(), static_cast<IMarketMakerSettings*>(main));

  // The positions module, made before the main window, follows its session.
  ASSERT_TRUE(LogonThroughTheDialog());
  EXPECT_TRUE(TmdlPositions::Instance()->CanCalculateUTL());
  const QList<QStringList> calls = ConnectCalls(kit->Sim());
  ASSERT_FALSE(calls.isEmpty());
  EXPECT_TRUE(calls.last().contains(S("Interface=IFC_Trade56"))) << calls.last().join(u'|').toStdString();
  EXPECT_TRUE(calls.last().contains(S("SoftwareID=11"))) << calls.last().join(u'|').toStdString();

  kit->Window->resize(900, 520);
  kit->Window->show();
  zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(300));
  SaveScreenshot(kit->Window.get(), QStringLiteral("edition_main_window.png"));

  // The window gone, the modules no longer read it; the modules gone, the
  // program's list of forms names none of them.
  kit->Finish();
  kit.reset();
  EXPECT_EQ(stats->Settings(), nullptr);
  EXPECT_EQ(ProgramForm(S("fmMain")), nullptr);
  owner.reset();
  EXPECT_EQ(ProgramForm(S("mdlMMStats")), nullptr);
  EXPECT_EQ(ProgramForms().size(), 10u);
}

// The administration modules in the program: every item of the edition's
// catalogue naming them is one of their actions, the administrator's menu and
// the context menus of the securities, boards and firms offer their entries,
// and the administrator suspends a firm through the dialog the firms' menu
// opens; the trader is offered none of it.
struct AdminCase {
  const char* User;
  bool Admin;
};

class AdminModulesInTheProgram : public ProgramBlock, public ::testing::WithParamInterface<AdminCase> {
protected:
  // The open table window of that code, once it shows rows.
  windows::TfrBaseBrowse* OpenWindow(const char* Code) {
    auto* action = qobject_cast<controls::TVyxContextAction*>(kit->Window->MainAction(S(Code)));
    if (!action) return nullptr;
    kit->Window->ExecuteContext(action->Prepare());
    QApplication::processEvents();
    std::vector<windows::TfrBaseDisplay*> open;
    windows::TfrBaseDisplay::EnumerateFrames(S(Code), open);
    auto* window = open.empty() ? nullptr : dynamic_cast<windows::TfrBaseBrowse*>(open.back());
    if (window) zyntest::WaitUntil([window] { return window->Grid()->RowCount() > 0; });
    return window;
  }
  // The window's context menu as the user opens it over its first row.
  QMenu* ContextMenu(windows::TfrBaseBrowse* Window, QAction* Entry) {
    controls::TVyxGrid* grid = Window->Grid();
    grid->MoveFocusTo({0, 0}, true, {});
    grid->SetRowSelected(0, true);
    kit->Window->UpdateActions();
    // The modules' entries follow the window as the program idles.
    zyntest::WaitUntil([Entry] { return Entry->isEnabled(); }, std::chrono::milliseconds(500));
    const QPoint at(40, 30);
    QContextMenuEvent key(QContextMenuEvent::Keyboard, at, grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid, &key);
    QApplication::processEvents();
    return Window->ContentMenu();
  }
  // The visible item of Menu that runs Action: the window lists the action
  // among its items and shows it under the action's caption.
  static QAction* Item(windows::TfrBaseBrowse* Window, QMenu* Menu, table::TContainedAction* Action) {
    table::TVyxActionItems* items = Window->Context() ? Window->Context()->GetItems() : nullptr;
    bool listed = false;
    for (int i = 0; items && i < items->Count(); ++i) listed = listed || items->GetItem(i)->Action() == Action;
    if (!listed) return nullptr;
    for (QAction* item : Menu->actions())
      if (item->text() == Action->text() && item->isVisible()) return item;
    return nullptr;
  }
};

TEST_P(AdminModulesInTheProgram, TheirEntriesAreOfferedWhereTheEditionPutsThem) {
  const AdminCase& c = GetParam();
  connection::RegisterHBLogonDialog();
  Run();
  ASSERT_TRUE(kit->Logon(c.User)) << kit->Reports.join(u'\n').toStdString();
  auto* window = static_cast<TfmMain*>(kit->Window.get());
  window->resize(1100, 640);
  window->show();
  window->UpdateActions();
  QApplication::processEvents();

  // Every item of the edition's documents naming one of the three modules is
  // that module's action: none stays empty as a stand-in's would.
  static const QRegularExpression items(S("\"((mdlAdministration|mdlFirmAdmin|mdlRiskParams)\\.\\w+)\""));
  QStringList named;
  for (const QByteArray& document : EditionCatalogues())
    for (const QRegularExpressionMatch& m : items.globalMatch(QString::fromUtf8(document))) named << m.captured(1);
  ASSERT_FALSE(named.isEmpty());
  const TModuleSource modules = ProgramModules();
  for (const QString& item : named) EXPECT_NE(FindModuleAction(modules, item), nullptr) << item.toStdString();
  for (const TModuleItem& item : window->Catalogue().StandInItems())
    EXPECT_FALSE(named.contains(item.Item)) << item.Item.toStdString();

  // The administrator's menu: its bank-account entries are the modules'.
  QMenu* admin = window->findChild<QMenuBar*>(S("MainMenu"))->findChild<QMenu*>(S("AdminMenu"));
  ASSERT_NE(admin, nullptr);
  EXPECT_EQ(admin->title(), S("A&dministrator"));
  EXPECT_EQ(admin->menuAction()->isVisible(), c.Admin);
  QMenu* accounts = admin->findChild<QMenu*>(S("AdminBankAccMenu"));
  ASSERT_NE(accounts, nullptr);
  auto* bankAccSusp = FindModuleAction(modules, S("mdlAdministration.AdminBankAccSusp"));
  EXPECT_TRUE(accounts->actions().contains(bankAccSusp));
  emit admin->aboutToShow();
  EXPECT_EQ(accounts->menuAction()->isVisible(), c.Admin);

  // The context menus of the securities, boards and firms.
  const struct {
    const char* window;
    const char* entry;
    bool onRow;  // offered on the current row by its window list
  } menus[] = {{"Secs", "mdlAdministration.AdminSecSusp", false},
               {"Boards", "mdlAdministration.AdminBoardSusp", true},
               {"Firms", "mdlAdministration.AdminFirmSusp", true}};
  for (const auto& m : menus) {
    SCOPED_TRACE(m.window);
    windows::TfrBaseBrowse* browse = OpenWindow(m.window);
    ASSERT_NE(browse, nullptr);
    if (browse->Frame()) browse->Frame()->resize(700, 300);
    table::TContainedAction* action = FindModuleAction(modules, S(m.entry));
    ASSERT_NE(action, nullptr);
    QMenu* menu = ContextMenu(browse, action);
    ASSERT_TRUE(menu && menu->isVisible());
    QAction* entry = Item(browse, menu, action);
    EXPECT_EQ(entry != nullptr, c.Admin);
    if (entry && m.onRow) EXPECT_TRUE(entry->isEnabled());
    menu->hide();
  }
}

// The firm's suspension dialog opened from the firms' menu, with the firm of
// the row, on both tabs (pictured).
TEST_F(AdminModulesInTheProgram, TheFirmsMenuOpensTheFirmSuspension) {
  connection::RegisterHBLogonDialog();
  Run();
  ASSERT_TRUE(kit->Logon("SIMADMIN01")) << kit->Reports.join(u'\n').toStdString();
  auto* window = static_cast<TfmMain*>(kit->Window.get());
  window->resize(1100, 640);
  window->show();
  table::TContainedAction* action = FindModuleAction(ProgramModules(), S("mdlAdministration.AdminFirmSusp"));
  ASSERT_NE(action, nullptr);
  windows::TfrBaseBrowse* browse = OpenWindow("Firms");
  ASSERT_NE(browse, nullptr);
  QMenu* menu = ContextMenu(browse, action);
  QAction* entry = Item(browse, menu, action);
  ASSERT_TRUE(entry && entry->isEnabled());
  QString opened;
  QString firm;
  txtest::ModalScript script{forms::mrCancel};
  script.Inspect = [&](QDialog* Dialog) {
    opened = QString::fromLatin1(Dialog->metaObject()->className());
    auto* suspension = dynamic_cast<admin::TdlgBaseHBSuspUnsusp*>(Dialog);
    if (!suspension) return;
    table::TVyxParams shown;
    suspension->GatherParams(&shown);
    firm = shown.Get(S("FIRMID")).ToString().trimmed();
    for (int tab : {0, 1}) {
      suspension->SetTabIndex(tab);
      suspension->UpdateActions();
      QApplication::processEvents();
      SaveScreenshot(Dialog, QStringLiteral("admin_suspend_tab%1.png").arg(tab));
    }
  };
  entry->trigger();
  zyntest::WaitUntil([&script] { return !script.Shown.empty(); });
  EXPECT_EQ(opened, S("admin::TdlgFirmUserSusp"));
  EXPECT_EQ(firm, browse->Grid()->FocusedRow()->GetDataN(S("FIRMID")).ToString().trimmed());
  EXPECT_EQ(script.Unexpected, 0);
}

INSTANTIATE_TEST_SUITE_P(Users, AdminModulesInTheProgram,
                         ::testing::Values(AdminCase{"SIMTRADER01", false}, AdminCase{"SIMADMIN01", true}),
                         [](const ::testing::TestParamInfo<AdminCase>& Info) {
                           return std::string(Info.param.Admin ? "admin" : "trader");
                         });

// A file "version.dat" beside the program makes a test build, which asks for
// the previous interface too.
TEST_F(ProgramBlock, ATestBuildAlsoAsksForThePreviousInterface) {
  QTemporaryDir program;
  QFile(program.filePath(S("version.dat"))).open(QIODevice::WriteOnly);
  foundation::SetProgramFolder(program.path() + u'/');
  connection::RegisterHBLogonDialog();
  Run();
  ASSERT_TRUE(foundation::IsTestVersion());
  ASSERT_TRUE(LogonThroughTheDialog());
  const QList<QStringList> calls = ConnectCalls(kit->Sim());
  ASSERT_FALSE(calls.isEmpty());
  EXPECT_TRUE(calls.last().contains(S("Interface=IFC_Trade56,IFC_Trade55"))) << calls.last().join(u'|').toStdString();
}

// The identifiers the logon builds from the edition's names and versions.
TEST(EditionInterfaces, IdentifiersOfTheEditionsNames) {
  const struct {
    const char* chosen;
    bool testBuild;
    const char* trading;
    const char* clearing;
  } cases[] = {
      {"", false, "IFC_Trade56", "IFC_Trade56R"},
      {"", true, "IFC_Trade56,IFC_Trade55", "IFC_Trade56R,IFC_Trade55R"},
      // A value typed into the logon dialog wins.
      {"IFC_Trade54", false, "IFC_Trade54", "IFC_Trade54"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shell::TradingInterfaceID(S(c.chosen), S(kInterfaceID), kInterfaceVersion, kPrevInterfaceVersion,
                                        c.testBuild),
              S(c.trading))
        << c.chosen << c.testBuild;
    EXPECT_EQ(shell::ClearingInterfaceID(S(c.chosen), S(kRiskIfaceID), kRiskIfaceVersion, kPrevRiskIfaceVersion,
                                         c.testBuild),
              S(c.clearing))
        << c.chosen << c.testBuild;
  }
}

}  // namespace edition_startup_live_test
}  // namespace edition
