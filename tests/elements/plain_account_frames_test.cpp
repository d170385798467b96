/*
 * Checks which accounts the trading-account frame lists and which one it chooses as the board and
 * the shown parameters change. JustDialog carries the frame, and the fixture creates it over a
 * small in-memory store and a collection of per-board account lists and defaults. The tests
 * prepare the sets and profile options, call Make, then drive the frame through ChooseBoard and
 * Display and read the outcome with Listed, Chosen or GatherParams. The facade and the profile are
 * reached through global calls, so TearDown has to put them back for the tests that follow.
 */
#include "elements/plain_account_frames.h"

#include <gtest/gtest.h>

#include "controls/edit/lookup_combo.h"
#include "elements/account_sets_kit.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/engine_settings.h"
#include "marketdata/library/facade_calls.h"
#include "table/params.h"
#include "transactions/transactions_test_host.h"
#include "transactions/transactions_test_kit.h"
#include "transactions/value_sets_test_kit.h"

using namespace elements;

namespace {

class JustDialog : public transactions::TdlgBaseHB {
public:
  explicit JustDialog(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
    Frame = new TfrmTransElemTrdAccJust(this);
  }
  TfrmTransElemTrdAccJust* Frame;
};

const QString kJustDialog = QStringLiteral("TdlgTrdAccJustTest");

// Three accounts of two firms on two boards.
vstest::StorePtr JustMarket() {
  vstest::StorePtr store(new table::TVyxStore(QStringLiteral("HB")));
  table::TVyxTable* boards = vstest::AddTable(store.get(), "BOARDS", {"BOARDID", "BOARDNAME"}, "BOARDID");
  vstest::AddRow(boards, {"TQBR", "Main board"});
  vstest::AddRow(boards, {"SMAL", "Small lots"});
  // TRDACC has no board column, so only the value sets tie an account to a board. The firms are
  // spread so that FIRMID = 'MC01' leaves two rows and TRDACCID = 'A1' leaves one, the two
  // situations the default rules tell apart.
  table::TVyxTable* accounts =
      vstest::AddTable(store.get(), "TRDACC", {"TRDACCID", "FIRMID", "DESCRIPTION"}, "TRDACCID,FIRMID");
  vstest::AddRow(accounts, {"A1", "MC01", "First"});
  vstest::AddRow(accounts, {"A2", "MC01", "Second"});
  vstest::AddRow(accounts, {"B1", "MC02", "Other firm"});
  return store;
}

class TrdAccJustTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    marketdata::SetIvraFacade(&Host.fFacade);
    transactions::RegisterHBDialog<JustDialog>(kJustDialog);
  }
  // The dialog goes first, while its class is still registered and the facade still set.
  // UseValueSets is switched back on because several tests turn it off in the shared profile.
  void TearDown() override {
    Dialog.reset();
    transactions::UnregisterTransactionDialogClass(kJustDialog);
    marketdata::SetIvraFacade(nullptr);
    foundation::HBSettings()->Profile()->UseValueSets = true;
  }
  // Call this after Sets is in its final place, because the dialog is given bare pointers to the
  // store and the sets. There is no session manager, so these tests work on local data only.
  void Make() {
    Dialog.reset(static_cast<JustDialog*>(
        transactions::CreateHBDialog(kJustDialog, nullptr, nullptr, Store.get(), Sets.get(), transactions::dmEnter)));
  }
  // Index follows the order in which JustMarket adds the boards: 0 is TQBR, 1 is SMAL.
  void ChooseBoard(int Index = 0) { Dialog->BoardChanged(vstest::Row(Store.get(), "BOARDS", Index)); }
  marketdata::TValueSet* AccSet() { return Sets->GetSet(marketdata::vstTrdAccs); }
  QString Listed() { return vstest::Column(Dialog->Frame->lcTrdAcc->ListSource(), "TRDACCID"); }
  QString Chosen() { return Dialog->Frame->lcTrdAcc->KeyValue().ToString(); }
  // A null account shows an empty parameter set, which leaves the choice to the frame's own rules.
  // The key is asked from the frame, so it follows a change of the bound name.
  void Display(const char* Account) {
    table::TVyxParams params;
    if (Account) params.Put(Dialog->Frame->TrdAccName(), QString::fromLatin1(Account));
    Dialog->RestoreParams(&params);
  }

  txtest::TemporarySettings Settings;
  TransactionsHostDouble Host;
  vstest::StorePtr Store = JustMarket();
  std::unique_ptr<marketdata::TValueSets> Sets = elementstest::TrdAccValueSets();
  // Declared last so that it is destroyed first, before the sets and the store it points to.
  std::unique_ptr<JustDialog> Dialog;
};

TEST_F(TrdAccJustTest, PassedAccountOutsideTheBoardListIsAdoptedOnlyIntoWritableSets) {
  struct Case {
    bool ReadOnly;
    bool SetsUsed;
    const char* Account;
    const char* Chosen;
    bool Included;
  };
  const Case cases[] = {
      {false, true, "B1", "B1", true},
      {true, true, "B1", "A1", false},   // read-only storage: the lookup keeps the board's only account
      {false, false, "B1", "B1", false},  // without sets every account is listed, nothing is adopted
      {false, true, "ZZ", "A1", false},   // TRDACC does not know it
  };
  for (const Case& c : cases) {
    // The old dialog still points to the old sets, so it must go before they are replaced.
    Dialog.reset();
    Sets = elementstest::TrdAccValueSets();
    int announced = 0;
    Sets->SetOnChange([&announced](marketdata::TValueSets*) { ++announced; });
    // Included before the storage turns read-only, so every case starts with A1 as the board's
    // only account. This direct Include is not announced: the last three cases expect no
    // announcement although the callback is already installed.
    AccSet()->EnsureList(QStringLiteral("TQBR"))->Include(QStringLiteral("A1"));
    Sets->SetStorageReadOnly(c.ReadOnly);
    foundation::HBSettings()->Profile()->UseValueSets = c.SetsUsed;
    Make();
    ChooseBoard();
    Display(nullptr);  // the board's only account
    // In the first case A1 is chosen by now and B1 is not in the board's list. TRDACC knows B1 and
    // the sets are writable, so B1 joins the list, the change is announced and the lookup shows
    // A1,B1 with B1 chosen.
    Display(c.Account);
    SCOPED_TRACE(std::string(c.Account) + (c.ReadOnly ? " read-only" : "") + (c.SetsUsed ? " sets" : ""));
    EXPECT_EQ(Chosen(), QLatin1String(c.Chosen));
    EXPECT_EQ(AccSet()->GetList(QStringLiteral("TQBR"))->Contains(QString::fromLatin1(c.Account)), c.Included);
    EXPECT_EQ(announced > 0, c.Included);
    if (c.Included) EXPECT_EQ(Listed(), QStringLiteral("A1,B1"));
  }
}

TEST_F(TrdAccJustTest, DefaultOutsideTheListFallsBackToTheOnlyRowOrClearsOnlyWhenShown) {
  struct Case {
    const char* Filter;
    bool NoDefaults;
    bool OnBoardChange;
    const char* Chosen;
  };
  // The board's default B1 is filtered out in every case; A2 was chosen before.
  const Case cases[] = {
      {"TRDACCID = 'A1'", false, false, "A1"},  // a single row remains
      {"TRDACCID = 'A1'", false, true, "A1"},
      {"FIRMID = 'MC01'", false, false, ""},     // two rows, parameters shown: cleared
      {"FIRMID = 'MC01'", false, true, "A2"},    // two rows, board changed: kept
      {"FIRMID = 'MC01'", true, false, "A2"},    // NoDefaults keeps what the lookup held
  };
  // With value sets off the lookup lists every account the filter lets through, while the board's
  // default is still taken from the sets.
  foundation::HBSettings()->Profile()->UseValueSets = false;
  for (const Case& c : cases) {
    Dialog.reset();
    Sets = elementstest::TrdAccValueSets();
    AccSet()->SetDefault(QStringLiteral("TQBR"), QStringLiteral("B1"));
    // Both boards have the same default, so a change of board also meets a default that is
    // filtered out.
    AccSet()->SetDefault(QStringLiteral("SMAL"), QStringLiteral("B1"));
    Make();
    Dialog->Frame->SetTrdAccFilter(QString::fromLatin1(c.Filter));
    ChooseBoard(0);
    Display("A2");
    // Set only after A2 was shown, so it affects just the step under test. With two rows left,
    // showing empty parameters clears A2, but with NoDefaults on the same step keeps it.
    Dialog->Frame->SetNoDefaults(c.NoDefaults);
    if (c.OnBoardChange)
      ChooseBoard(1);
    else
      Display(nullptr);
    EXPECT_EQ(Chosen(), QLatin1String(c.Chosen)) << c.Filter << c.NoDefaults << c.OnBoardChange;
  }
}

TEST_F(TrdAccJustTest, AnotherBoardListsItsOwnAccountsAndTakesItsOnlyOne) {
  AccSet()->EnsureList(QStringLiteral("TQBR"))->Include(QStringLiteral("A1"));
  AccSet()->EnsureList(QStringLiteral("SMAL"))->Include(QStringLiteral("B1"));
  Make();
  ChooseBoard(0);
  Display(nullptr);
  EXPECT_EQ(Listed(), QStringLiteral("A1"));
  EXPECT_EQ(Chosen(), QStringLiteral("A1"));
  // The board change alone replaces A1 by B1; no parameters need to be shown again.
  ChooseBoard(1);
  EXPECT_EQ(Listed(), QStringLiteral("B1"));
  EXPECT_EQ(Chosen(), QStringLiteral("B1"));
}

TEST_F(TrdAccJustTest, ListedDefaultIsChosenAndTheKeyTravelsUnderTheBoundName) {
  foundation::HBSettings()->Profile()->UseValueSets = false;
  // All three accounts are listed here, so A2 can only be chosen because it is the default, not
  // because it is a single row.
  AccSet()->SetDefault(QStringLiteral("TQBR"), QStringLiteral("A2"));
  Make();
  EXPECT_EQ(Dialog->Frame->TrdAccName(), QStringLiteral("ACCOUNT"));
  Dialog->Frame->SetTrdAccName(QStringLiteral("TRDACCID"));
  ChooseBoard();
  Display(nullptr);
  table::TVyxParams sent;
  Dialog->Frame->GatherParams(&sent);
  EXPECT_EQ(sent.Get(QStringLiteral("TRDACCID")).ToString(), QStringLiteral("A2"));
  // The key must travel under the new name alone; a leftover ACCOUNT would send the account twice.
  EXPECT_EQ(sent.Find(QStringLiteral("ACCOUNT")), nullptr);
  // Nothing chosen adds nothing.
  Dialog->Frame->lcTrdAcc->SetKeyValue(rtl::Variant());
  table::TVyxParams none;
  Dialog->Frame->GatherParams(&none);
  EXPECT_EQ(none.Count(), 0);
}

TEST_F(TrdAccJustTest, FewAccountsStillDropDownEightRows) {
  Make();
  // Only three accounts exist, so the count of 8 does not come from the number of rows.
  EXPECT_EQ(Dialog->Frame->lcTrdAcc->DropDownCount(), 8);
  EXPECT_EQ(Dialog->Frame->lcTrdAcc->maxLength(), 12);
}

}  // namespace
