// Role customisation in the running program: a user of the role "Corporate"
// logged on to the simulated trading system sees the deposit wording of its
// orders, the added ISIN column and the hidden price columns (a picture of
// the orders window under docs/screenshots when VYX_SCREENSHOTS is set), and
// the action captions and field lists come back once the session is over.
#include <QAction>
#include <QApplication>
#include <gtest/gtest.h>
#include <string>

#include "controls/actions/display_actions.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/user_documents.h"
#include "main_window_test_kit.h"
#include "rtl/scope_guard.h"
#include "shell/main_actions.h"
#include "shell/ui_customizer.h"
#include "table/column.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "windows/base_browse.h"

namespace mwtest {
namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

std::string Pad(const std::string& Text, size_t Size) { return Text + std::string(Size - Text.size(), ' '); }
std::string Zeros(const std::string& Digits, size_t Size) { return std::string(Size - Digits.size(), '0') + Digits; }

// ORDER's parameter string: a limit order on SMST, the price in the
// security's implied decimals.
std::string OrderParams(const char* Code, char Side, const char* PriceDigits, int Lots) {
  return "SMST" + Pad(Code, 12) + Side + "L" + " " + " " + Zeros(PriceDigits, 9) + Zeros(std::to_string(Lots), 10) +
         std::string(10, ' ') + Pad("SIMTA0000003", 12) + std::string(12 + 20 + 1 + 1 + 6 + 12 + 16, ' ');
}

constexpr const char* kRolesWithCorporate =
    R"(<RolePerms><Roles><Role Id="Trader"/><Role Id="TechAdmin"/><Role Id="Corporate"/></Roles>
  <Groups><Group Id="Admins"><Role Id="TechAdmin"/></Group>
  <Group Id="Traders"><Role Id="Trader"/><Role Id="Corporate"/></Group></Groups><Actions/></RolePerms>)";

TEST(CorporateUser, SeesDepositOrdersAndGetsThePlainActionsBackAfterLogout) {
  // The table window's display templates come from the program's resources.
  const foundation::IResourceModule* previousResources = foundation::MainBplInstance;
  foundation::MainBplInstance = &foundation::FoundationResources();
  rtl::ScopeGuard restoreResources([previousResources] { foundation::MainBplInstance = previousResources; });
  MainWindowKit kit;
  kit.Start();
  zyntest::LoadRoles(kRolesWithCorporate);
  shell::TfmBaseMain* w = kit.Window.get();
  // The order entries and the orders table of the edition's main window.
  auto* entry = new QAction(S("Enter REPO in CCP order..."), w);  // owned by the window
  entry->setObjectName(S("CcpRepoOrderFromMenu"));
  auto* orders = new controls::TVyxBrowseAction(w);  // owned by the window
  orders->setObjectName(S("Orders"));
  orders->setText(S("Orders"));
  orders->SetStore(S(shell::kMainStoreName));
  orders->SetTable(S("ORDERS"));
  const QStringList plainFields = {S("OrderNo"), S("SecCode"), S("Price"), S("Quantity")};
  orders->SetFields(plainFields);

  // Two resting orders of the corporate client.
  std::string reply;
  ASSERT_EQ(kit.Sim().ExecAs("SIMCORP01", "ORDER", OrderParams("SIMA", 'B', "9500", 3), &reply), 0) << reply;
  ASSERT_EQ(kit.Sim().ExecAs("SIMCORP01", "ORDER", OrderParams("SIMB", 'S', "5200", 1), &reply), 0) << reply;
  ASSERT_TRUE(kit.Logon("SIMCORP01")) << kit.Reports.join(u'\n').toStdString();
  EXPECT_EQ(shell::TUICustomizer::AppliedRole(), S("Corporate"));
  table::TVyxTable* table = w->MainStore()->Tables()->FindTable(S("ORDERS"));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->Columns()->Find(S("PRICE"))->DisplayLabel(), S("Rate, %"));
  ASSERT_NE(table->Columns()->Find(S("ISIN")), nullptr);
  EXPECT_EQ(table->Columns()->Find(S("ISIN"))->DisplayLabel(), S("ISIN"));
  for (const char* hidden : {"VALUE", "HIDDEN", "EXTREF"})
    EXPECT_EQ(table->Columns()->Find(S(hidden))->Visibility(), table::viNothing) << hidden;
  if (table::TVyxColumn* buySell = table->Columns()->Find(S("BUYSELL.TEXT"))) {
    EXPECT_EQ(buySell->DisplayLabel(), S("Operation"));
    EXPECT_EQ(buySell->Description(), S("Order direction"));
  }
  // The positions at 19:00 would be computed from themselves: refused, the
  // rest of the section in force.
  table::TVyxTable* positions = w->MainStore()->Tables()->FindTable(S("RM_POSN"));
  ASSERT_NE(positions, nullptr);
  for (const char* added : {"VALUECREDIT_19H", "VALUEDEBIT_19H", "VALUESELL_19H", "PLANNEDCOVERED_19H"})
    EXPECT_EQ(positions->Columns()->Find(S(added)), nullptr) << added;
  EXPECT_EQ(positions->Columns()->Find(S("VALUEBUY"))->Visibility(), table::viNothing);
  EXPECT_EQ(entry->text(), S("Enter for Deposit in CCP..."));
  EXPECT_EQ(orders->Fields().first(), S("OrderNo"));
  EXPECT_EQ(orders->Fields().size(), 25);

  orders->trigger();
  const QList<windows::TfrBaseBrowse*> windows = w->findChildren<windows::TfrBaseBrowse*>();
  ASSERT_EQ(windows.size(), 1);
  // The firm's orders, as the edition's data handlers load them at the session's opening.
  connection::TIvraManager* facade = w->IvraManagerObject();
  bool loaded = false;
  facade->LoadTable(S("ORDERS"), nullptr, true, [&loaded](void*, marketdata::TZarelParamedJob*) { loaded = true; },
                    marketdata::tltReload, 0);
  ASSERT_TRUE(zyntest::WaitUntil([&loaded] { return loaded; }));
  w->resize(1000, 360);
  w->show();
  QWidget* frame = windows.first()->parentWidget() ? windows.first()->parentWidget() : windows.first();
  frame->resize(980, 260);
  QApplication::processEvents();
  EXPECT_GE(table->Records()->Count(), 2);
  SaveScreenshot(w, S("corporate_orders.png"));

  facade->Disconnect();
  ASSERT_TRUE(zyntest::WaitUntil([facade] { return facade->Principal()->State() == marketdata::mcsDisconnected; }));
  QApplication::processEvents();
  EXPECT_EQ(shell::TUICustomizer::AppliedRole(), QString());
  EXPECT_EQ(entry->text(), S("Enter REPO in CCP order..."));
  EXPECT_EQ(orders->Fields(), plainFields);
}

}  // namespace
}  // namespace mwtest
