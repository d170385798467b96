// The firm-bound account frames on the simulated market's store without a
// connection: the trading accounts that follow the chosen firm and the loads
// they cost, the bank accounts that wait for the firm's positions, the layout
// for users who see only their own firm, readiness for a calculation, and the
// default trading account of a currency market.

#include "elements/firm_account_frames.h"

#include <gtest/gtest.h>

#include "vyx_test.h"

#include <QDir>
#include <QLabel>
#include <cstdlib>

#include "controls/edit/lookup_combo.h"
#include "elements/firm_account_frames_kit.h"
#include "elements/frame_helpers.h"
#include "table/params.h"
#include "table/record.h"
#include "table/view.h"

namespace firm_account_frames_test {

using namespace elements;
using elementstest::kUserFirm;

namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

QString Listed(controls::TVyxLookupCombo* Lookup, const char* Key) {
  return Lookup->ListSource() ? vstest::Column(Lookup->ListSource(), Key) : QString();
}

uint32_t PromptColor(controls::TVyxLookupCombo* Lookup) {
  return Lookup->palette().color(QPalette::PlaceholderText).rgba();
}

class FirmTrdAccTest : public ::testing::Test, protected elementstest::FirmAccountsTest {
protected:
  void SetUp() override {
    AddTrdAcc("A1", "MC0001000000", "D");
    AddTrdAcc("B1", "MC0002000000", "D");
    AddTrdAcc("B2", "MC0002000000", "T");
  }
};

// Before a firm is chosen no account is listed and the input is refused; the
// user's own firm costs no load of its accounts, another firm one with FIRMID.
TEST_F(FirmTrdAccTest, AccountsFollowTheFirmAndOnlyAnotherFirmLoadsItsAccounts) {
  auto* frame = OpenWith<TfrmTransElemFirmTrdAcc>();
  EXPECT_EQ(frame->ListedCount(), 0);
  EXPECT_FALSE(frame->InputAccepted());
  ASSERT_EQ(LoadsOf("TRDACC").size(), 1u);  // the frame's own, without parameters
  EXPECT_EQ(LoadsOf("TRDACC")[0]->Params->Count(), 0);
  Session.facade.Loads.clear();

  frame->SetFirmID(kUserFirm);
  EXPECT_TRUE(LoadsOf("TRDACC").empty());
  EXPECT_EQ(Listed(frame->lcTrdAcc, "TRDACCID"), S("A1"));

  frame->SetFirmID(S("MC0002000000"));
  ASSERT_EQ(LoadsOf("TRDACC").size(), 1u);
  EXPECT_EQ(LoadsOf("TRDACC")[0]->Params->Get(S("FIRMID")).ToString(), S("MC0002000000"));
  EXPECT_EQ(Listed(frame->lcTrdAcc, "TRDACCID"), S("B1,B2"));
  EXPECT_FALSE(frame->InputAccepted());
  frame->lcTrdAcc->SetKeyValue(S("B2"));
  EXPECT_TRUE(frame->InputAccepted());

  table::TVyxParams gathered;
  frame->GatherParams(&gathered);
  EXPECT_EQ(ParamText(&gathered, S("TRDACCID")), S("B2"));
  EXPECT_EQ(ParamText(&gathered, S("FIRMID")), S("MC0002000000"));
}

// The dialog's condition refuses accounts on top of the firm filter.
TEST_F(FirmTrdAccTest, AccountsConditionRefusesAccounts) {
  auto* frame = OpenWith<TfrmTransElemFirmTrdAcc>();
  frame->SetFirmID(S("MC0002000000"));
  frame->SetAccountsCondition([](table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
    Accept = RowText(Row, S("TYPE")) == QLatin1String("D");
  });
  EXPECT_EQ(Listed(frame->lcTrdAcc, "TRDACCID"), S("B1"));
  // The firm filter still holds: the condition widens nothing.
  frame->SetAccountsCondition([](table::TVyxView*, table::TVyxRecord*, bool& Accept) { Accept = true; });
  EXPECT_EQ(Listed(frame->lcTrdAcc, "TRDACCID"), S("B1,B2"));
}

class FirmBankAccTest : public ::testing::Test, protected elementstest::FirmAccountsTest {
protected:
  void SetUp() override {
    AddBankAcc("K1", "MC0001000000");
    AddBankAcc("K2", "MC0001000000");
    AddBankAcc("K3", "MC0001000000");
    AddBankAcc("L1", "MC0002000000");
    Module.Refused.insert(S("K1"));  // no positions flag
  }
  elementstest::PositionsDouble Positions;
  elementstest::PositionsModuleDouble Module;
};

// No firm: the lookup is disabled; a firm: "loading..." in grey, shown while
// focused too, until the positions are in; then the firm's accounts that can
// be calculated, the first chosen, and a black prompt colour.
TEST_F(FirmBankAccTest, ThreeStatesFromNoFirmToTheLoadedList) {
  Host.fAdministrator = true;
  auto* frame = OpenWith<TfrmTransElemFirmBankAcc>();
  // Without a FIRMID the administrator starts on their own firm.
  EXPECT_EQ(frame->FirmID(), kUserFirm);
  ASSERT_EQ(Positions.Firms.size(), 1u);
  EXPECT_EQ(Positions.Firms[0], kUserFirm);
  EXPECT_TRUE(frame->lcBankAcc->isEnabled());
  EXPECT_EQ(frame->lcBankAcc->placeholderText(), S("loading..."));
  EXPECT_EQ(PromptColor(frame->lcBankAcc), kLoadingPromptColor);
  frame->InitiateAction();
  EXPECT_EQ(frame->ListedCount(), 0);  // still loading
  if (std::getenv("VYX_SCREENSHOTS")) {
    const QString folder = QStringLiteral(VYX_TEST_DATA "/../../docs/screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(frame->grab().save(folder + QStringLiteral("/firm_bank_account_loading.png")));
  }

  Positions.Ready = true;
  frame->InitiateAction();
  EXPECT_EQ(frame->lcBankAcc->placeholderText(), QString());
  EXPECT_EQ(PromptColor(frame->lcBankAcc), kReadyPromptColor);
  EXPECT_EQ(Listed(frame->lcBankAcc, "BANKACCID"), S("K2,K3"));
  EXPECT_EQ(frame->lcBankAcc->KeyValue().ToString(), S("K2"));

  // Another firm starts over; no firm disables the lookup.
  Positions.Ready = false;
  frame->SetFirmID(S("MC0002000000"));
  EXPECT_EQ(frame->ListedCount(), 0);
  EXPECT_EQ(frame->lcBankAcc->placeholderText(), S("loading..."));
  frame->SetFirmID(QString());
  EXPECT_FALSE(frame->lcBankAcc->isEnabled());
  EXPECT_FALSE(frame->IsReady(false));
}

// The bank account shown in the parameters is chosen once the list is built;
// the frame writes no bank-account parameter of its own.
TEST_F(FirmBankAccTest, RemembersTheShownBankAccountUntilTheListIsBuilt) {
  Host.fAdministrator = true;
  table::TVyxParams shown;
  shown.Put(S("FIRMID"), kUserFirm);
  shown.Put(S("BANKACCID"), S("K3"));
  auto* frame = OpenWith<TfrmTransElemFirmBankAcc>(&shown);
  Positions.Ready = true;
  frame->InitiateAction();
  EXPECT_EQ(frame->lcBankAcc->KeyValue().ToString(), S("K3"));
  table::TVyxParams gathered;
  frame->GatherParams(&gathered);
  EXPECT_EQ(ParamText(&gathered, S("FIRMID")), kUserFirm);
  EXPECT_EQ(gathered.Find(S("BANKACCID")), nullptr);
}

// A user who is no administrator sees no firm row: the bank-account row takes
// its place, the frame gives up the height, and a FIRMID shown is ignored.
TEST_F(FirmBankAccTest, NonAdministratorWorksOnTheOwnFirmWithoutTheFirmRow) {
  struct Case {
    bool Admin;
    int LabelTop, LookupTop, Height;
    bool FirmShown;
    const char* Firm;
  };
  const Case cases[] = {{true, 30, 27, 51, true, "MC0002000000"}, {false, 3, 0, 24, false, "MC0001000000"}};
  for (const Case& c : cases) {
    Host.fAdministrator = c.Admin;
    table::TVyxParams shown;
    shown.Put(S("FIRMID"), S("MC0002000000"));
    auto* frame = OpenWith<TfrmTransElemFirmBankAcc>(&shown);
    EXPECT_EQ(frame->BankAcc->y(), c.LabelTop) << c.Admin;
    EXPECT_EQ(frame->lcBankAcc->y(), c.LookupTop) << c.Admin;
    EXPECT_EQ(frame->BankAcc->x(), 0) << c.Admin;
    EXPECT_EQ(frame->height(), c.Height) << c.Admin;
    EXPECT_EQ(!frame->lcFirm->isHidden(), c.FirmShown) << c.Admin;
    EXPECT_EQ(frame->FirmID(), S(c.Firm)) << c.Admin;
    // A later display does not move the user to another firm either.
    Dialog->RestoreParams(&shown);
    EXPECT_EQ(frame->FirmID(), S(c.Firm)) << c.Admin;
  }
}

// Ready needs the positions, the default account and, when asked, both
// choices; a chosen bank account of another firm is never ready.
TEST_F(FirmBankAccTest, IsReadyTable) {
  struct Case {
    bool Check, BankAccChosen, SameFirm, AccountReady, FuturesReady, Expect;
  };
  const Case cases[] = {
      {false, false, true, true, true, true},   {true, false, true, true, true, false},
      {true, true, true, true, true, true},     {true, true, false, true, true, false},
      {false, true, false, true, true, false},  {true, true, true, false, true, false},
      {false, false, true, false, true, false}, {true, true, true, true, false, false},
      {false, false, true, true, false, false},
  };
  Host.fAdministrator = true;
  elementstest::MarketFramesDialog::Market = table::mktCurrency;
  for (const Case& c : cases) {
    Session.Table(S("TRDACC"))->Records()->Clear();
    if (c.AccountReady) AddTrdAcc("A1", "MC0001000000", "D");
    Positions.Ready = c.FuturesReady;
    Module.Refused.clear();
    if (!c.BankAccChosen) Module.Refused = {S("K1"), S("K2"), S("K3")};
    auto* frame = OpenWith<TfrmTransElemFirmBankAcc>();
    frame->InitiateAction();
    if (!c.FuturesReady) {
      // The list waits for the positions; build it to see the other rules.
      Positions.Ready = true;
      frame->InitiateAction();
      Positions.Ready = false;
    }
    // The firm lookup already on another firm while its delayed change has
    // not reached the frame: the bank account still is the first firm's.
    controls::TCustomVyxLookupCombo::TNotifyEvent change = frame->lcFirm->OnChange;
    if (!c.SameFirm) {
      frame->lcFirm->OnChange = nullptr;
      frame->lcFirm->SetKeyValue(S("MC0002000000"));
      ASSERT_NE(frame->lcBankAcc->CurrentRow(), nullptr);
    }
    EXPECT_EQ(frame->IsReady(c.Check), c.Expect)
        << c.Check << c.BankAccChosen << c.SameFirm << c.AccountReady << c.FuturesReady;
    frame->lcFirm->OnChange = change;
  }
}

// Without a positions module no bank account is ever listed.
TEST(FirmBankAccWithoutModule, NeverListsAndNeverReady) {
  struct Fixture : elementstest::FirmAccountsTest {
    using FirmAccountsTest::OpenWith;
    using FirmAccountsTest::AddBankAcc;
  } fixture;
  fixture.AddBankAcc("K1", "MC0001000000");
  auto* frame = fixture.OpenWith<TfrmTransElemFirmBankAcc>();
  frame->InitiateAction();
  EXPECT_EQ(frame->ListedCount(), 0);
  EXPECT_FALSE(frame->IsReady(false));
}

class DefaultAccountTest : public ::testing::Test, protected elementstest::FirmAccountsTest {};

// Off a currency market the account is ready at once and empty.
TEST_F(DefaultAccountTest, ReadyAtOnceOffTheCurrencyMarket) {
  AddTrdAcc("A1", "MC0001000000", "D");
  OpenWith<TfrmTransElemFirmTrdAcc>();
  TDefaultAccount account(Dialog.get());
  EXPECT_TRUE(account.IsReady());
  EXPECT_EQ(account.Account(), QString());
}

// The firm is matched as a value: a code with an apostrophe finds its own
// account, and a code made to widen a filter text finds nothing and loads
// the firm's accounts, ready again once they are in.
TEST_F(DefaultAccountTest, FirmCodeIsMatchedAsAValue) {
  elementstest::MarketFramesDialog::Market = table::mktCurrency;
  AddTrdAcc("A1", "MC0001000000", "D");
  AddTrdAcc("OB1", "O'BRIEN", "D");
  AddTrdAcc("OB2", "O'BRIEN", "T");
  OpenWith<TfrmTransElemFirmTrdAcc>();
  struct Case {
    const char* Firm;
    const char* Account;
    bool Ready;
  };
  const Case cases[] = {{"O'BRIEN", "OB1", true}, {"X') or (TYPE='D", "", false}, {"", "A1", true}};
  TDefaultAccount account(Dialog.get());
  EXPECT_EQ(account.Account(), S("A1"));
  for (const Case& c : cases) {
    Session.facade.Loads.clear();
    account.SetFirmID(S(c.Firm));
    EXPECT_EQ(account.Account(), S(c.Account)) << c.Firm;
    EXPECT_EQ(account.IsReady(), c.Ready) << c.Firm;
    EXPECT_EQ(LoadsOf("TRDACC").size(), c.Ready ? 0u : 1u) << c.Firm;
  }
  // The load for the unknown firm carries it as FIRMID; its completion
  // searches again and makes the account ready.
  account.SetFirmID(S("MC0002000000"));
  ASSERT_EQ(LoadsOf("TRDACC").size(), 1u);
  EXPECT_EQ(LoadsOf("TRDACC")[0]->Params->Get(S("FIRMID")).ToString(), S("MC0002000000"));
  EXPECT_TRUE(LoadsOf("TRDACC")[0]->Complete);
  AddTrdAcc("B1", "MC0002000000", "D");
  Session.facade.Complete(Session.facade.Loads.size() - 1, true);
  EXPECT_TRUE(account.IsReady());
  EXPECT_EQ(account.Account(), S("B1"));
}

}  // namespace

}  // namespace firm_account_frames_test
