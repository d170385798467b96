// The edition's menus and tool bars as a trader and an administrator of the
// simulated trading system see them after the logon: the administrator's
// menu only for the administrator, none of its entries for the trader, the
// market-makers' tables of the statistics module under the tables menu, and
// the tool bars of what the user may use (pictures of the menu bar and of
// the tool bars under docs/screenshots when VYX_SCREENSHOTS is set).
#include "edition/edition_actions.h"
#include "edition_test_text.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTabWidget>
#include <QToolBar>
#include <gtest/gtest.h>

#include "controls/actions/context_action.h"
#include "edition/edition_main.h"
#include "edition/mm_stats.h"
#include "edition/edition_settings.h"
#include "edition/setup_kv.h"
#include "forms/forms_test_helpers.h"
#include "forms/toolbar_classes.h"
#include "foundation/settings/user_documents.h"
#include "foundation/rights/access_manager.h"
#include "shell/main_commands.h"
#include "shell/main_window_test_kit.h"
#include "rtl/scope_guard.h"

namespace edition {
namespace {

using test::S;

// The pictures stacked top to bottom, saved when pictures are asked for.
void SavePicture(const QList<QPixmap>& Parts, const char* FileName) {
  if (qEnvironmentVariableIsEmpty("VYX_SCREENSHOTS")) return;
  int width = 0, height = 0;
  for (const QPixmap& part : Parts) {
    width = std::max(width, int(part.width()));
    height += int(part.height());
  }
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  int y = 0;
  for (const QPixmap& part : Parts) {
    painter.drawPixmap(0, y, part);
    y += int(part.height());
  }
  painter.end();
  const QString folder = QStringLiteral(VYX_TEST_DATA "/../../docs/screenshots");
  QDir().mkpath(folder);
  image.save(folder + u'/' + QString::fromLatin1(FileName));
}

bool Shown(TfmMain& Window, const char* Name) {
  QAction* action = shell::FindMainAction(*Window.Actions(), S(Name));
  EXPECT_NE(action, nullptr) << Name;
  return action && action->isVisible();
}

struct Case {
  const char* User;
  const char* Role;
  bool Admin;
  const char* MenuPicture;
  const char* ToolbarPicture;
};

class EditionMenusLive : public ::testing::TestWithParam<Case> {};

TEST_P(EditionMenusLive, MenusAndToolbarsOfTheRole) {
  const Case& c = GetParam();
  const foundation::IResourceModule* previousResources = foundation::MainBplInstance;
  foundation::MainBplInstance = &foundation::FoundationResources();
  rtl::ScopeGuard restoreResources([previousResources] { foundation::MainBplInstance = previousResources; });
  EnsureFormsApplication();
  // Made before the main window, as the program makes it.
  TmdlMMStats stats;
  stats.CompleteCreation();
  mwtest::MainWindowKit kit;
  kit.MakeWindow = [](shell::TMainWindowNeighbours Neighbours) -> std::unique_ptr<shell::TfmBaseMain> {
    return forms::CreateForm<TfmMain>(std::move(Neighbours));
  };
  kit.Start();
  auto* window = static_cast<TfmMain*>(kit.Window.get());
  ASSERT_TRUE(kit.Logon(c.User)) << kit.Reports.join(u'\n').toStdString();
  window->resize(1100, 700);
  window->show();
  window->UpdateActions();
  QCoreApplication::processEvents();

  auto* bar = window->findChild<QMenuBar*>(S("MainMenu"));
  ASSERT_NE(bar, nullptr);
  QMenu* admin = bar->findChild<QMenu*>(S("AdminMenu"));
  QMenu* actions = bar->findChild<QMenu*>(S("ActionMenu"));
  ASSERT_NE(admin, nullptr);
  ASSERT_NE(actions, nullptr);
  EXPECT_EQ(admin->title(), S("A&dministrator"));
  // The menus follow the entries the role may use: the administrator's for
  // the administrator only, the actions menu for both (an administrator
  // enters and withdraws orders on a firm's behalf).
  EXPECT_EQ(admin->menuAction()->isVisible(), c.Admin);
  EXPECT_TRUE(actions->menuAction()->isVisible());
  QMenu* accounts = admin->findChild<QMenu*>(S("AdminBankAccMenu"));
  ASSERT_NE(accounts, nullptr);
  EXPECT_EQ(accounts->title(), S("Bank Accounts"));
  for (QAction* action : window->Actions()->Actions()) {
    const QString category = action->property("Category").toString();
    if (c.Admin || !qobject_cast<controls::TVyxContextAction*>(action)) continue;
    const bool administrators = category == QLatin1String("Actions.Admin") || category.startsWith(QLatin1String("Admin."));
    EXPECT_FALSE(administrators && action->isVisible()) << action->objectName().toStdString();
  }
  // Liquidation netting is for administrators only, whichever menu shows it.
  QAction* netting = shell::FindMainAction(*window->Actions(), S("LiqNetting"));
  ASSERT_NE(netting, nullptr);
  EXPECT_EQ(netting->isVisible(), c.Admin);
  window->LiqNettingUpdate(netting);
  EXPECT_EQ(netting->isEnabled(), c.Admin);
  // The statistics module's tables under the tables menu.
  QMenu* makers = bar->findChild<QMenu*>(S("MarketMakersMenu"));
  ASSERT_NE(makers, nullptr);
  QStringList made;
  for (QAction* action : makers->actions()) made << action->objectName();
  EXPECT_TRUE(made.contains(S("MMStats"))) << made.join(u',').toStdString();

  // The administrator's tool bar for the administrator only.
  QToolBar* adminBar = window->findChild<QToolBar*>(S("AdminToolbar"));
  ASSERT_NE(adminBar, nullptr);
  EXPECT_EQ(adminBar->isVisible(), c.Admin);
  EXPECT_EQ(window->findChild<QToolBar*>(S("BankAccFilterToolbar"))->windowTitle(), S("BankAcc Filter"));

  // What the boards of the simulated market offer shows; the sub-menus of
  // modules not built yet are left out as the menu opens.
  EXPECT_TRUE(Shown(*window, "OrderFromMenu"));
  EXPECT_EQ(Shown(*window, "AdminWdFirmOrders"), c.Admin);
  EXPECT_FALSE(Shown(*window, "CcpRepoListOrderFromMenu"));
  QMenu* shown = c.Admin ? admin : actions;
  emit admin->aboutToShow();
  emit actions->aboutToShow();
  QMenu* reports = actions->findChild<QMenu*>(S("ReportsMenu"));
  ASSERT_NE(reports, nullptr);
  EXPECT_FALSE(reports->menuAction()->isVisible());
  EXPECT_TRUE(actions->findChild<QMenu*>(S("OrderMenu"))->menuAction()->isVisible());
  EXPECT_FALSE(accounts->menuAction()->isVisible());
  QList<QPixmap> menus{bar->grab(), shown->grab()};
  // The trader's order entries with their keys.
  if (!c.Admin) {
    QMenu* orders = actions->findChild<QMenu*>(S("OrderMenu"));
    emit orders->aboutToShow();
    orders->adjustSize();
    menus << orders->grab();
  }
  SavePicture(menus, c.MenuPicture);
  QList<QPixmap> bars;
  for (QToolBar* toolbar : window->CatalogueToolbars())
    if (toolbar->isVisible() && toolbar->parentWidget() == static_cast<QWidget*>(window->dkTop)) bars << toolbar->grab();
  SavePicture(bars, c.ToolbarPicture);
  // The options command opens the edition's dialog, as the program's start-up
  // makes it, for the program's roles (pictures of its Advanced and Signals
  // pages under docs/screenshots when VYX_SCREENSHOTS is set).
  if (!c.Admin) {
    const connection::TSetupDialogClass previous = connection::SetupDialogClass;
    rtl::ScopeGuard restoreSetup([previous] { connection::SetupDialogClass = previous; });
    InstallSetupKV();
    rtl::XmlDocument roles;
    roles.LoadFromText(QString::fromUtf8(foundation::BuiltInUserRoles()));
    foundation::AccessManager().LoadFromXML(&roles);
    foundation::AccessManager().SetupUserRole(0, 0, S(c.Role));
    // The program's settings are the edition's, with its signals and options.
    TKVSettingsManager settings(false);
    settings.SetFolder(kit.Settings().Folder());
    const auto previousSettings = foundation::OnGetSettings;
    rtl::ScopeGuard restoreSettings([previousSettings] { foundation::OnGetSettings = previousSettings; });
    foundation::OnGetSettings = [&settings] { return static_cast<foundation::TZarelSettingsManager*>(&settings); };
    settings.SetUserID(S(c.User));
    auto* commands = window->findChild<shell::TMainCommands*>(S("MainCommands"));
    ASSERT_NE(commands, nullptr);
    bool opened = false;
    bool advanced = false;
    ::WhenModal([&opened, &advanced](QWidget* Widget) {
      if (auto* dialog = qobject_cast<TdlgSetupKV*>(Widget)) {
        opened = true;
        QWidget* page = dialog->Page(S("AdvancedPage"));
        advanced = dialog->pcSetup()->isTabVisible(dialog->pcSetup()->indexOf(page));
        dialog->pcSetup()->setCurrentWidget(page);
        QCoreApplication::processEvents();
        SaveScreenshot(dialog, S("setup_kv_advanced.png"));
        dialog->pcSetup()->setCurrentWidget(dialog->Page(S("SignalsPage")));
        QCoreApplication::processEvents();
        SaveScreenshot(dialog, S("setup_kv_signals.png"));
      }
      static_cast<QDialog*>(Widget)->reject();
    });
    commands->PreferencesExecute();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(advanced);
  }
  kit.Finish();
}

INSTANTIATE_TEST_SUITE_P(
    Roles, EditionMenusLive,
    ::testing::Values(Case{"SIMTRADER01", "Trader", false, "edition_menu_trader.png", "edition_toolbars_trader.png"},
                      Case{"SIMADMIN01", "TechAdmin", true, "edition_menu_admin.png", "edition_toolbars_admin.png"}),
    [](const ::testing::TestParamInfo<Case>& Info) { return std::string(Info.param.Role); });

}  // namespace
}  // namespace edition
