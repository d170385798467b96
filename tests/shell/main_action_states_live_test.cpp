// The main window's menu bar on the simulated trading system, after the
// idle pass: a trader sees none of the administrator's commands; before the
// logon the window and filter commands are hidden, after it they show.
// An administrator sees the exchange's commands and none of the traders'.
// Other modules' commands join the main window's context menus.
#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

#include "controls/actions/context_action.h"
#include "forms/forms_test_helpers.h"
#include "foundation/application/feature_module.h"
#include "main_window_test_kit.h"
#include "shell/main_actions.h"
#include "shell/main_window.h"
#include "table_actions/action_group.h"
#include "table_actions/contained_action.h"

namespace shell {
namespace main_action_states_live_test {

QString S(const char* Text) { return QString::fromLatin1(Text); }

// The names of the visible items of the menu bar and its sub-menus, each
// with whether its action is limited to roles none of which is Role.
void VisibleItems(const QWidget& Menu, const QString& Role, QStringList& Shown, QStringList& Foreign) {
  for (QAction* item : Menu.actions()) {
    if (!item->isVisible() || item->isSeparator()) continue;
    if (QMenu* sub = item->menu()) {
      VisibleItems(*sub, Role, Shown, Foreign);
      continue;
    }
    Shown << item->objectName();
    if (!ActionForRole(item, Role)) Foreign << item->objectName();
  }
}

struct Case {
  const char* User;
  const char* Role;
  const char* Shown;   // among the visible items
  const char* Hidden;  // not among them
};

class MainActionStatesLive : public ::testing::TestWithParam<Case> {};

TEST_P(MainActionStatesLive, EachRoleSeesOnlyItsOwnCommands) {
  const Case& c = GetParam();
  mwtest::MainWindowKit kit;
  kit.Start();
  TfmBaseMain* w = kit.Window.get();
  w->UpdateActions();
  QStringList shown, foreign;
  VisibleItems(*w->findChild<QMenuBar*>(S("MainMenu")), QString(), shown, foreign);
  for (const char* name : {"NewSheet", "FilterBuilder", "CopyWindow", "TableFind", "ExportToFile", "OrderPacket"})
    EXPECT_FALSE(shown.contains(S(name))) << "before the logon: " << name;
  EXPECT_TRUE(shown.contains(S("Connect")));

  ASSERT_TRUE(kit.Logon(c.User)) << kit.Reports.join(u'\n').toStdString();
  w->UpdateActions();
  shown.clear();
  VisibleItems(*w->findChild<QMenuBar*>(S("MainMenu")), S(c.Role), shown, foreign);
  EXPECT_TRUE(foreign.isEmpty()) << foreign.join(u',').toStdString();
  for (const QString& name : S(c.Shown).split(u','))
    EXPECT_TRUE(shown.contains(name)) << name.toStdString() << " in " << shown.join(u',').toStdString();
  for (const QString& name : S(c.Hidden).split(u','))
    EXPECT_FALSE(shown.contains(name)) << name.toStdString();
  kit.Finish();
}

INSTANTIATE_TEST_SUITE_P(
    Roles, MainActionStatesLive,
    ::testing::Values(
        Case{"SIMTRADER01", "Trader",
             "OrderPacket,SaveToPacket,NewSheet,FilterBuilder,CopyWindow,TableFind,ViewStatusToolbar,ViewSheetsToolbar",
             "AdminMsgPacket,FirmFilterList,FilterByFirm,Schedule,OneOrderInfo,RiskFirms"},
        Case{"SIMADMIN01", "TechAdmin", "AdminMsgPacket,FirmFilterList,Schedule,NewSheet,TableFind",
             "OrderPacket,SaveToPacket"}),
    [](const ::testing::TestParamInfo<Case>& Info) { return std::string(Info.param.Role); });

// The alerts module's commands take their places in the securities' context
// menu when the module exists as the window is made.
TEST(MainActionGroupsLive, ModuleActionsJoinTheSecuritiesMenu) {
  EnsureFormsApplication();
  foundation::TmdlBaseActions alerts;
  alerts.setObjectName(S("mdlAlerts"));
  table::TContainedAction append(&alerts), list(&alerts);
  append.setObjectName(S("AlertAppend"));
  list.setObjectName(S("Alerts"));
  mwtest::MainWindowKit kit;
  kit.Start();
  auto* group = kit.Window->findChild<table::TVyxActionGroup*>(S("ctxSecs"), Qt::FindDirectChildrenOnly);
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->Items()->Count(), 9);
  // Another test's alerts module may be the one the bus finds first.
  for (int i : {7, 8}) ASSERT_NE(group->Items()->GetItem(i)->Action(), nullptr) << i;
  EXPECT_EQ(group->Items()->GetItem(7)->Action()->objectName(), S("AlertAppend"));
  EXPECT_EQ(group->Items()->GetItem(8)->Action()->objectName(), S("Alerts"));
  kit.Finish();
}

}  // namespace main_action_states_live_test
}  // namespace shell
