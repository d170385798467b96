// The order-type and permission dialogs on the simulated market, logged on as
// the exchange administrator: ORDERTYPE in and out for every combination,
// PERMISSION as the integer of the layered market and as a text of 20 on a
// variant of it, the items the market leaves disabled, and the check states
// taken from the parameters, from the permissions row of the chosen firm or
// security, or the first four without either.
#include "admin/permission_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <cstdlib>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QFile>
#include <QListWidget>

#include "admin_market_kit.h"
#include "controls/edit/lookup_combo.h"
#include "elements/firm_frames.h"
#include "forms/forms_test_helpers.h"
#include "table/params.h"
#include "transactions/transactions_test_host.h"

namespace permission_dialogs_test {

using namespace admin;

namespace {

QString S(const char* Text) { return QString::fromLatin1(Text); }

TEST(OrderTypeText, ThirteenZerosThenAveragePriceSellAndBuy) {
  struct Case {
    bool buy, sell, wa;
    const char* text;
  };
  // The last three places are average price, sell and buy, so read as a binary number buy counts
  // 1, sell 2 and average price 4. Buy with average price is 5, which gives the ending 101.
  const Case cases[] = {{false, false, false, "0000000000000000"}, {true, false, false, "0000000000000001"},
                        {false, true, false, "0000000000000010"},  {true, true, false, "0000000000000011"},
                        {false, false, true, "0000000000000100"},  {true, false, true, "0000000000000101"},
                        {false, true, true, "0000000000000110"},   {true, true, true, "0000000000000111"}};
  for (const Case& c : cases) EXPECT_EQ(OrderTypeText(c.buy, c.sell, c.wa), S(c.text));
}

// Each test first logs on to the market it needs through LoggedOn and then opens a dialog, which
// the fixture owns until TearDown.
class PermissionsOnSimulator : public ::testing::Test, protected admintest::AdminMarketSession {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    Start();
  }
  // Logs on, loads the tables and registers the dialogs, in that order; it has to run before any
  // dialog is created by name. A failed assertion leaves only this helper, not the calling test.
  void LoggedOn(const std::string& MarketFile = ZYNSRL_MARKET_FILE) {
    ASSERT_TRUE(LogonToMarket(MarketFile, "SIMADMIN01")) << fReports.join(u'\n').toStdString();
    for (const char* table : {"FIRMS", "USERS", "BOARDS", "SECURITIES", "TRDACC", "FIRM_PERMS",
                              "USER_PERMS"})
      ASSERT_TRUE(Load(table)) << table;
    RegisterPermissionDialogs();
  }
  // The dialogs were created with the session's manager and store, so they are destroyed before
  // Stop ends the session.
  void TearDown() override {
    Perms.reset();
    OrderType.reset();
    Stop();
  }

  // Rewrites the PERMISSION input field from an integer to a text of Size characters, for example
  // "C20". The dialog takes both its sending format and its number of items from that field.
  std::string TextPermissionMarket(int Size) {
    return MarketVariant({{"in PERMISSION I10", "in PERMISSION C" + QByteArray::number(Size)}});
  }

  // Returns a pointer the fixture keeps owning; opening a second dialog destroys the first. The
  // parameters decide whether it works on a firm or a user, and which items start checked.
  TdlgFirmUserPerms* OpenPerms(table::TVyxParams& Shown) {
    Perms.reset(static_cast<TdlgFirmUserPerms*>(transactions::CreateHBDialog(
        S("TdlgFirmUserPerms"), nullptr, fManager.get(), fStore.get(), nullptr, transactions::dmEnter)));
    Perms->RestoreParams(&Shown);
    return Perms.get();
  }
  std::vector<int> Checked(TdlgFirmUserPerms* D) {
    std::vector<int> on;
    for (int i = 0; i < D->clbPerms->count(); ++i)
      if (D->ItemChecked(i)) on.push_back(i);
    return on;
  }

  TransactionsHostDouble Host;
  std::unique_ptr<TdlgFirmUserPerms> Perms;
  std::unique_ptr<TdlgTrdAccOrderType> OrderType;
};

TEST_F(PermissionsOnSimulator, OrderTypeBitsInAndTheTextOut) {
  LoggedOn();
  OrderType.reset(static_cast<TdlgTrdAccOrderType*>(transactions::CreateHBDialog(
      S("TdlgTrdAccOrderType"), nullptr, fManager.get(), fStore.get(), nullptr, transactions::dmEnter)));
  table::TVyxParams shown;
  shown.Put(S("FIRMID"), S("MC0001000000"));
  shown.Put(S("TRDACCID"), S("SIMTA0000001"));
  // 6 is 4 + 2, average price and sell, so buy stays unchecked. The value comes in as an integer
  // and goes out as a text of 16 places.
  shown.Put(S("ORDERTYPE"), 6);
  OrderType->RestoreParams(&shown);
  EXPECT_FALSE(OrderType->Buy->isChecked());
  EXPECT_TRUE(OrderType->Sell->isChecked());
  EXPECT_TRUE(OrderType->WaPrice->isChecked());
  table::TVyxParams sent;
  OrderType->GatherParams(&sent);
  EXPECT_EQ(OrderType->TransactionName(), S("OPR_TRDACC_ORDERTYPE"));
  EXPECT_EQ(sent.Get(S("ORDERTYPE")).ToString(), S("0000000000000110"));
  EXPECT_FALSE(OrderType->CloseOnSuccess());
}

TEST_F(PermissionsOnSimulator, AnIntegerPermissionShowsEverySeventeenItemsAndSendsTheBits) {
  LoggedOn();
  table::TVyxParams shown;
  shown.Put(S("FIRMID"), S("MC0002000000"));
  // 0x4005 is 0x4000 + 4 + 1, that is bits 14, 2 and 0, and bit i stands for item i of the list.
  shown.Put(S("PERMS"), 0x4005);
  TdlgFirmUserPerms* d = OpenPerms(shown);
  EXPECT_EQ(d->TransactionName(), S("OPR_FIRM_PERMS"));
  EXPECT_EQ(d->Caption(), S("Change Firm Permissions"));
  EXPECT_TRUE(d->PermsAsInt());
  EXPECT_EQ(d->PermsLength(), 17);
  ASSERT_EQ(d->clbPerms->count(), 17);
  EXPECT_EQ(Checked(d), (std::vector<int>{0, 2, 14}));
  // Market maker always; on the equities market the four reserved ones.
  for (int i = 0; i < 17; ++i) EXPECT_EQ(d->ItemEnabled(i), i != 5 && (i < 10 || i > 13)) << i;
  // Item 16 adds 0x10000 to the 0x4005 shown, so 0x14005 is sent.
  d->clbPerms->item(16)->setCheckState(Qt::Checked);
  table::TVyxParams sent;
  d->GatherParams(&sent);
  d->BeforeExecute(&sent);
  EXPECT_EQ(sent.Get(S("PERMISSION")).ToInt64(), 0x14005);
  EXPECT_EQ(sent.Get(S("FIRMID")).ToString().trimmed(), S("MC0002000000"));
}

TEST_F(PermissionsOnSimulator, ATextPermissionOfTwentyAppendsDisabledReservedItems) {
  LoggedOn(TextPermissionMarket(20));
  table::TVyxParams shown;
  shown.Put(S("USERID"), S("SIMTRADER02"));
  // 0x8003 has bits 15, 1 and 0 set. Giving USERID instead of FIRMID is what turns the dialog to
  // the user transaction and caption.
  shown.Put(S("PERMS"), 0x8003);
  TdlgFirmUserPerms* d = OpenPerms(shown);
  EXPECT_EQ(d->TransactionName(), S("OPR_USER_PERMS"));
  EXPECT_EQ(d->Caption(), S("Change User Permissions"));
  EXPECT_FALSE(d->PermsAsInt());
  EXPECT_EQ(d->PermsLength(), 20);
  ASSERT_EQ(d->clbPerms->count(), 20);
  // The list has 17 items of its own, so a text of 20 needs three more, numbered by their index
  // from 17 to 19.
  for (int i = 17; i < 20; ++i) {
    EXPECT_EQ(d->clbPerms->item(i)->text(), S("Reserved ") + QString::number(i));
    EXPECT_FALSE(d->ItemEnabled(i)) << i;
  }
  EXPECT_EQ(Checked(d), (std::vector<int>{0, 1, 15}));
  table::TVyxParams sent;
  d->GatherParams(&sent);
  // The text runs from item 0 on the left, the reverse of how the bits of a number are written:
  // ones at places 0, 1 and 15, and zeros for the reserved items at the end.
  EXPECT_EQ(sent.Get(S("PERMISSION")).ToString(), S("11000000000000010000"));
}

TEST_F(PermissionsOnSimulator, Screenshots) {
  // Writes a picture into the documentation folder, so it runs only when the variable is set.
  if (std::getenv("VYX_SCREENSHOTS") == nullptr) GTEST_SKIP() << "VYX_SCREENSHOTS not set";
  LoggedOn(TextPermissionMarket(20));
  const QString folder = QStringLiteral(VYX_TEST_DATA "/../../docs/screenshots");
  QDir().mkpath(folder);
  table::TVyxParams shown;
  shown.Put(S("FIRMID"), S("MC0001000000"));
  shown.Put(S("PERMS"), 0x401F);
  TdlgFirmUserPerms* d = OpenPerms(shown);
  d->show();
  d->UpdateActions();
  QApplication::processEvents();
  EXPECT_TRUE(d->grab().save(folder + S("/admin_permissions20.png")));
}

TEST_F(PermissionsOnSimulator, ATextOfSixteenDropsTheLastItem) {
  LoggedOn(TextPermissionMarket(16));
  table::TVyxParams shown;
  shown.Put(S("FIRMID"), S("MC0002000000"));
  TdlgFirmUserPerms* d = OpenPerms(shown);
  // A text of 16 has no place for the item with index 16, so the list ends at index 15.
  EXPECT_EQ(d->clbPerms->count(), 16);
  table::TVyxParams sent;
  d->GatherParams(&sent);
  EXPECT_EQ(sent.Get(S("PERMISSION")).ToString(), S("1111000000000000"));
}

TEST_F(PermissionsOnSimulator, ChecksFollowTheRowOfTheChosenFirmOrTheFirstFour) {
  LoggedOn();
  table::TVyxParams shown;
  shown.Put(S("FIRMID"), S("MC0003000000"));
  TdlgFirmUserPerms* d = OpenPerms(shown);
  // No PERMS and a firm without a row.
  EXPECT_EQ(Checked(d), (std::vector<int>{0, 1, 2, 3}));
  struct Case {
    const char* firm;
    const char* board;
    const char* sec;
    std::vector<int> checked;
  };
  // The numbers are bit sets: 31 checks items 0 to 4, 7 checks items 0 to 2 and 15 checks items 0
  // to 3.
  const Case cases[] = {{"MC0001000000", "", "", {0, 1, 2, 3, 4}},     // 31
                        {"MC0001000000", "SMST", "SIMA", {0, 1, 2}},   // 7, by SECUNIQ
                        {"MC0003000000", "", "", {0, 1, 2, 3}}};       // none: 15
  // One dialog serves all cases, so each must replace the checks left by the one before; the last
  // has to bring item 3 back after the row with 7.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.firm) + " " + c.board + " " + c.sec);
    table::TVyxParams chosen;
    chosen.Put(S("FIRMID"), S(c.firm));
    // An empty board or security is left out altogether, so the frame gets no such parameter
    // rather than an empty one.
    if (*c.board) chosen.Put(S("BOARDID"), S(c.board));
    if (*c.sec) chosen.Put(S("SECCODE"), S(c.sec));
    d->frmSec->DisplayParams(&chosen);
    // The test reports the change itself, naming the frame and its lookup, and the checks are
    // compared after the dialog has handled it.
    d->FrameChanged(d->frmSec, d->frmSec->lcId);
    EXPECT_EQ(Checked(d), c.checked);
  }
}

}  // namespace
}  // namespace permission_dialogs_test
