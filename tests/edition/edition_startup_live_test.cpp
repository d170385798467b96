// The program block over the simulated trading system, as the program runs
// it: the edition's start-up, the data modules and the main window made in
// order, the title, and a logon through the logon dialog whose connection
// parameters name the edition's interface and identifier (a test build also
// the previous interface); the interface identifiers of the edition's names;
// and a screenshot of the edition's main window (when VYX_SCREENSHOTS is set).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "connection/dialogs/logon_dialog.h"
#include "connection/dialogs/password_edit.h"
#include "controls/actions/display_actions.h"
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
#include "table_actions/action_group.h"
#include "table_actions/contained_action.h"
#include "transactions/transaction_validators.h"
#include "windows/alerts.h"

namespace edition {
namespace edition_startup_live_test {

QString S(const char* Text) { return QString::fromLatin1(Text); }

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
}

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
