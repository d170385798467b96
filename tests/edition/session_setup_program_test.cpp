// The session set-up in the running program: the edition's main window logged
// on to the simulated trading system shows the bank-account filter's tool
// window, and choosing an account there narrows the open Orders window to the
// account's orders until the filter is switched off again (a picture under
// docs/screenshots when VYX_SCREENSHOTS is set).
#include <gtest/gtest.h>

#include <QToolBar>
#include <QToolButton>
#include <chrono>
#include <memory>
#include <set>
#include <string>

#include "connection/session/facade.h"
#include "controls/edit/lookup_combo.h"
#include "edition/edition_main.h"
#include "elements/member_frames.h"
#include "edition/positions_module.h"
#include "edition/edition_texts.h"
#include "edition/session_setup.h"
#include "edition_test_text.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/user_documents.h"
#include "main_window_test_kit.h"
#include "marketdata/description/security_math.h"
#include "table/record.h"
#include "table/table.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/transaction_dialog.h"
#include "windows/base_browse.h"
#include "windows/global_filter.h"
#include "windows/relations.h"

namespace edition {
namespace {

using ::edition::test::S;

class SessionSetupInTheProgram : public ::testing::Test {
protected:
  void SetUp() override {
    // The edition's table windows come with the program's resources.
    fPreviousResources = foundation::MainBplInstance;
    foundation::MainBplInstance = &foundation::FoundationResources();
    InitEditionTexts();
  }
  void TearDown() override {
    Kit.Finish();
    Positions.reset();
    foundation::MainBplInstance = fPreviousResources;
  }

  // The edition's window logged on as User and shown.
  bool Start(const char* User) {
    EnsureFormsApplication();
    marketdata::ApplyEditionStoreSettings();
    Positions = std::make_unique<TmdlPositions>();
    Positions->CompleteCreation();
    Kit.Markets = {table::mktEquities};
    Kit.MakeWindow = [](shell::TMainWindowNeighbours Neighbours) -> std::unique_ptr<shell::TfmBaseMain> {
      return forms::CreateForm<TfmMain>(std::move(Neighbours));
    };
    Kit.Start();
    Kit.Sim().Scenario("clock 2026-03-02T10:00:00 frozen\nactivity stop");
    if (!Kit.Logon(User)) {
      ADD_FAILURE() << Kit.Reports.join(u'\n').toStdString();
      return false;
    }
    Window = static_cast<TfmMain*>(Kit.Window.get());
    Window->resize(1000, 600);
    Window->show();
    return true;
  }

  // The order numbers the window shows.
  static std::set<int64_t> Shown(windows::TfrBaseBrowse* Orders) {
    std::set<int64_t> numbers;
    table::TVyxView* view = Orders->GetGridView() ? Orders->GetGridView() : Orders->GetDataSet();
    for (int i = 0; view && i < view->Records()->Count(); ++i)
      numbers.insert(view->Records()->GetItem(i)->GetDataN(S("ORDERNO")).ToInt64());
    return numbers;
  }

  std::unique_ptr<TmdlPositions> Positions;
  mwtest::MainWindowKit Kit;
  TfmMain* Window = nullptr;
  const foundation::IResourceModule* fPreviousResources = nullptr;
};

TEST_F(SessionSetupInTheProgram, BankAccountFilterNarrowsTheOrdersWindow) {
  ASSERT_TRUE(Start("SIMTRADER01"));
  for (const char* order : {"order ORDERNO=9105001 BANKACCID=SIMBANK101", "order ORDERNO=9105002 BANKACCID=SIMBANK102"})
    Kit.Sim().Scenario((std::string(order) +
                        " FIRMID=MC0001000000 USERID=SIMTRADER01 ACCOUNT=SIMTA0000001 SECBOARD=SMST SECCODE=SIMA"
                        " BUYSELL=B MKTLIMIT=L PRICE=99.00 QUANTITY=2 BALANCE=2")
                           .c_str());
  windows::TfrBaseBrowse* orders = Kit.OpenTableWindow("Orders");
  ASSERT_NE(orders, nullptr);
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    const std::set<int64_t> shown = Shown(orders);
    return shown.count(9105001) && shown.count(9105002);
  }));

  // The filter stands ready over the session's bank accounts.
  windows::TBankAccGlobalFilter* filter = Window->BankAccFilter();
  ASSERT_NE(filter, nullptr);
  ASSERT_NE(Window->BankAccMaster(), nullptr);
  EXPECT_NE(Window->BankAccMaster()->Find(S("Orders")), nullptr);
  controls::TVyxLookupCombo* lookup = Window->BankAccLookup();
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    table::TVyxView* list = lookup->ListSource();
    return list && list->Records()->Count() >= 2;
  }));
  auto* bar = qobject_cast<QToolBar*>(lookup->parentWidget());
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isVisibleTo(Window));
  EXPECT_FALSE(Window->BankAccApplyButton()->isEnabled());
  auto* link = Window->findChild<QToolButton*>(S("BankAccLink"));
  ASSERT_NE(link, nullptr);
  EXPECT_FALSE(link->isEnabled());

  // Choosing an account applies the filter to the window.
  lookup->SetKeyValue(rtl::Variant(S("SIMBANK101")));
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    const std::set<int64_t> shown = Shown(orders);
    return shown.count(9105001) && !shown.count(9105002);
  })) << Shown(orders).size();
  EXPECT_TRUE(Window->BankAccApplyButton()->isChecked());
  EXPECT_TRUE(link->isEnabled());
  for (int64_t number : Shown(orders)) EXPECT_NE(number, 9105002);
  zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(100));
  SaveScreenshot(Window, S("bank_acc_filter.png"));

  // The apply button switches it off: every order again.
  Window->BankAccApplyButton()->click();
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    const std::set<int64_t> shown = Shown(orders);
    return shown.count(9105001) && shown.count(9105002);
  }));
  EXPECT_FALSE(link->isEnabled());
  EXPECT_TRUE(Kit.Reports.isEmpty()) << Kit.Reports.join(u'\n').toStdString();
}

TEST_F(SessionSetupInTheProgram, AdministratorChoosesMembersThroughTheJunction) {
  ASSERT_TRUE(Start("SIMADMIN01"));
  elements::TUserFirmJunction* join = Window->BrokerJoin();
  ASSERT_NE(join, nullptr);
  EXPECT_EQ(join->Store(), Window->MainStore());
  EXPECT_EQ(join->UserTypeMask(), 0x2200000u);
  // Only a regional administrator's choice is narrowed to an exchange.
  EXPECT_TRUE(join->Exchange().isEmpty());
  connection::TIvraManager* facade = Window->IvraManagerObject();
  for (const char* name : {"USERS", "FIRMS"}) facade->LoadTableAndRefresh(S(name), nullptr, true, nullptr);
  // The members are the firms with a desk for the administrator's orders.
  auto members = [join] {
    QStringList ids;
    table::TVyxView* firms = join->SelectFirms(S("FIRMID"), {});
    for (int i = 0; i < firms->Records()->Count(); ++i)
      ids << firms->Records()->GetItem(i)->GetDataN(S("FIRMID")).ToString();
    join->RemoveFirms(firms);
    return ids;
  };
  ASSERT_TRUE(zyntest::WaitUntil([&] { return members().size() == 2; })) << members().join(u',').toStdString();
  EXPECT_EQ(members(), QStringList({S("MC0002000000"), S("RG12345678XX")}));

  // Received deals and quotes show nothing until a member is chosen.
  windows::TMasterPeer* firmMaster = Window->FirmMaster();
  ASSERT_NE(firmMaster, nullptr);
  for (const char* window : {"ReceivedNegdeals", "ReceivedQuotes"})
    if (windows::TDetailPeer* detail = firmMaster->Find(S(window))) EXPECT_EQ(detail->Fakers()->Count(), 1) << window;
  ASSERT_NE(firmMaster->Find(S("Orders")), nullptr);
  EXPECT_TRUE(Kit.Reports.isEmpty()) << Kit.Reports.join(u'\n').toStdString();
}

}  // namespace
}  // namespace edition
