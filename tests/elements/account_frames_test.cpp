/*
 * Checks the trading-account frame and the bank-account identity frame inside a dialog, over an
 * in-memory store and a facade double in place of a trading system. A test prepares the store,
 * value sets or profile, builds the dialog with Make, drives it through SetFirmID, ChooseBoard and
 * Display, and reads the result from the lookup or from GatherParams. The facade double records
 * the table loads the frame asks for, and they finish when the test calls Complete, so waiting
 * states can be observed. The dialog works on raw pointers to the store and sets, so it must go
 * before either is replaced.
 */
#include "elements/account_frames.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGroupBox>
#include <cstdlib>
#include <QLabel>
#include <QLineEdit>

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
using transactions::TdlgBaseHB;

namespace {

// The user of these tests works for MC01.
class UserFirmTrdAcc : public TfrmTransElemTrdAcc {
public:
  using TfrmTransElemTrdAcc::TfrmTransElemTrdAcc;
  // Fixes the user's own firm without a session, which makes MC01 the firm a new frame starts with
  // and MC02 the other one.
  QString UserFirmID() const override { return QStringLiteral("MC01"); }
};

class AccountDialog : public TdlgBaseHB {
public:
  explicit AccountDialog(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
    Frame = new UserFirmTrdAcc(this);
    BankAcc = new TfrmTransElemBankAccId(this);
    BankAcc->move(0, 80);
  }
  UserFirmTrdAcc* Frame;
  TfrmTransElemBankAccId* BankAcc;
};

const QString kDialog = QStringLiteral("TdlgAccountTest");

// MC01 has a first-level, a lower-level and an unmarked account; MC02 one.
vstest::StorePtr AccountMarket(bool Clearing = false) {
  // The clearing column is added after the table is made but before its rows. Each row still lists
  // five values, so CLEARINGBANKACCID exists without being filled.
  vstest::StorePtr store(new table::TVyxStore(QStringLiteral("HB")));
  table::TVyxTable* boards = vstest::AddTable(store.get(), "BOARDS", {"BOARDID", "BOARDNAME"}, "BOARDID");
  vstest::AddRow(boards, {"TQBR", "Main board"});
  std::initializer_list<const char*> columns = {"TRDACCID", "FIRMID", "DESCRIPTION", "BANKACCID", "FIRSTLEVEL"};
  table::TVyxTable* accounts = vstest::AddTable(store.get(), "TRDACC", columns, "TRDACCID,FIRMID");
  if (Clearing) accounts->Columns()->Add(QStringLiteral("CLEARINGBANKACCID"), table::dtAnsiString);
  vstest::AddRow(accounts, {"A1", "MC01", "First", "BANK1", "Y"});
  vstest::AddRow(accounts, {"A2", "MC01", "Lower", "BANK2", "N"});
  // The null FIRSTLEVEL is what makes this account unmarked, as distinct from the "N" of A2. The
  // level filter test depends on the difference.
  vstest::AddRow(accounts, {"A3", "MC01", "Unmarked", "BANK3", nullptr});
  vstest::AddRow(accounts, {"B1", "MC02", "Other firm", "BANK9", "Y"});
  return store;
}

class AccountFrameTest : public ::testing::Test {
protected:
  // The facade double is installed and marked connected before a dialog can be built, because a
  // frame that changes firm asks it for loads.
  void SetUp() override {
    EnsureFormsApplication();
    marketdata::SetIvraFacade(&Host.fFacade);
    Host.fFacade.Connected = marketdata::mcsConnected;
    transactions::RegisterHBDialog<AccountDialog>(kDialog);
  }
  // The dialog goes first, while its class is still registered and the facade double still
  // installed.
  void TearDown() override {
    Dialog.reset();
    transactions::UnregisterTransactionDialogClass(kDialog);
    marketdata::SetIvraFacade(nullptr);
  }
  // There is no manager, only the store and the value sets. The new dialog is built before reset
  // deletes the previous one, so a test that replaces Store or Sets must reset Dialog beforehand.
  void Make(transactions::TDialogMode Mode = transactions::dmEnter) {
    Dialog.reset(static_cast<AccountDialog*>(
        transactions::CreateHBDialog(kDialog, nullptr, nullptr, Store.get(), Sets.get(), Mode)));
  }
  // Hands the first BOARDS row, TQBR, straight to the dialog, as no board lookup exists here to
  // choose it.
  void ChooseBoard() { Dialog->BoardChanged(vstest::Row(Store.get(), "BOARDS", 0)); }
  marketdata::TValueSet* AccSet() { return Sets->GetSet(marketdata::vstTrdAccs); }
  QString Listed() { return vstest::Column(Dialog->Frame->lcTrdAcc->ListSource(), "TRDACCID"); }
  QString Chosen() { return Dialog->Frame->lcTrdAcc->KeyValue().ToString(); }
  // A null Account restores an empty parameter set, which is how a test asks for the frame's
  // default instead of a passed account.
  void Display(const char* Account) {
    table::TVyxParams params;
    if (Account) params.Put(QStringLiteral("ACCOUNT"), QString::fromLatin1(Account));
    Dialog->RestoreParams(&params);
  }
  // Counts the recorded TRDACC loads restricted to this firm. A load of another table, or one
  // without a FIRMID parameter, does not count.
  size_t TrdAccLoadsFor(const QString& Firm) {
    size_t n = 0;
    for (const auto& load : Host.fFacade.Loads)
      if (load.Table == QLatin1String("TRDACC") && load.Params->Find(QStringLiteral("FIRMID")) &&
          load.Params->Get(QStringLiteral("FIRMID")).ToString() == Firm)
        ++n;
    return n;
  }

  txtest::TemporarySettings Settings;
  TransactionsHostDouble Host;
  vstest::StorePtr Store = AccountMarket();
  std::unique_ptr<marketdata::TValueSets> Sets = elementstest::TrdAccValueSets();
  // Declared last, so it is destroyed before the sets, the store and the facade double it works
  // with.
  std::unique_ptr<AccountDialog> Dialog;
};

// A1 is marked "Y", A2 "N" and A3 not at all, so A3 appears at every level while A1 and A2 each
// drop out of one.
TEST_F(AccountFrameTest, LevelFilterLetsUnmarkedAccountsThrough) {
  Make();
  const std::pair<TTrdAccLevel, const char*> cases[] = {
      {taclFirst, "A1,A3"}, {taclSecondAndThird, "A2,A3"}, {taclAll, "A1,A2,A3"}};
  for (const auto& [level, listed] : cases) {
    Dialog->Frame->SetTrdAccLevel(level);
    EXPECT_EQ(Listed(), QLatin1String(listed)) << level;
  }
}

TEST_F(AccountFrameTest, AnotherFirmLoadsItsAccountsOnlyWhileConnected) {
  struct Case {
    const char* Firm;
    marketdata::TZarelClientState State;
    size_t Loads;
    const char* Listed;
  };
  const Case cases[] = {
      {"MC02", marketdata::mcsConnected, 1, "B1"},
      {"MC02", marketdata::mcsDisconnected, 0, "B1"},
      {"MC01", marketdata::mcsConnected, 0, "A1,A2,A3"},
  };
  for (const Case& c : cases) {
    Host.fFacade.Loads.clear();
    // The state is set before the dialog is built and applies to the whole case. When
    // disconnected, MC02 shows B1 from the store at once, without a load.
    Host.fFacade.Connected = c.State;
    Make();
    // A new frame already stands on MC01, so this case moves it to MC02 first to make the return
    // to MC01 a real change.
    if (QLatin1String(c.Firm) == QLatin1String("MC01")) Dialog->Frame->SetFirmID(QStringLiteral("MC02"));
    // Forgets the loads caused by building the dialog and by the move above, leaving only those of
    // the call under test.
    Host.fFacade.Loads.clear();
    Dialog->Frame->SetFirmID(QString::fromLatin1(c.Firm));
    EXPECT_EQ(TrdAccLoadsFor(QString::fromLatin1(c.Firm)), c.Loads) << c.Firm << c.State;
    // The user's own firm is never loaded on its own.
    EXPECT_EQ(TrdAccLoadsFor(QStringLiteral("MC01")), 0u);
    // A loading list shows the new firm once its load is done.
    for (size_t i = 0; i < Host.fFacade.Loads.size(); ++i) Host.fFacade.Complete(i, true);
    EXPECT_EQ(Listed(), QLatin1String(c.Listed)) << c.Firm << c.State;
  }
}

// Each change to another firm raises LoadLevel by one and each finished load lowers it. A
// displayed account is held back until the level is zero: 2, then 1 after the first completion,
// then 0, when B1 is chosen.
TEST_F(AccountFrameTest, DisplayedAccountWaitsForTheLastOfTwoLoads) {
  Make();
  Dialog->Frame->SetFirmID(QStringLiteral("MC03"));
  Dialog->Frame->SetFirmID(QStringLiteral("MC02"));
  ASSERT_EQ(Dialog->Frame->LoadLevel(), 2);
  Display("B1");
  EXPECT_EQ(Chosen(), QString());
  // The last recorded load belongs to MC02 and the one before it to MC03, so the loads finish in
  // the order they were asked for.
  const size_t last = Host.fFacade.Loads.size() - 1;
  Host.fFacade.Complete(last - 1, true);
  EXPECT_EQ(Chosen(), QString());
  // A failed load still counts down, or the account would wait for ever.
  Host.fFacade.Complete(last, false);
  EXPECT_EQ(Dialog->Frame->LoadLevel(), 0);
  EXPECT_EQ(Chosen(), QStringLiteral("B1"));
}

// The board's list starts with A1 alone. Passing A2 adds it to the list and announces the change
// only if sets are used, the storage is writable and TRDACC holds the account.
TEST_F(AccountFrameTest, PassedAccountOutsideTheValueSetIsAdoptedOnlyIntoWritableSets) {
  struct Case {
    bool ReadOnly;
    bool SetsUsed;
    const char* Account;
    const char* Chosen;
    bool Included;
  };
  const Case cases[] = {
      {false, true, "A2", "A2", true},
      // Refused: the choice stays with the board's only account.
      {true, true, "A2", "A1", false},
      {false, false, "A2", "A2", false},  // without sets every account is listed
      {false, true, "ZZ", "A1", false},   // an account TRDACC does not hold
  };
  for (const Case& c : cases) {
    // The old dialog still points at the old sets, so it is dropped before they are replaced.
    Dialog.reset();
    Sets = elementstest::TrdAccValueSets();
    int announced = 0;
    // Counting starts before A1 is put in. The refused cases expect a count of zero, so this
    // preparation must not announce anything itself.
    Sets->SetOnChange([&announced](marketdata::TValueSets*) { ++announced; });
    AccSet()->EnsureList(QStringLiteral("TQBR"))->Include(QStringLiteral("A1"));
    // Locked only after A1 is in the list, so the restriction applies to what the frame tries to
    // add.
    Sets->SetStorageReadOnly(c.ReadOnly);
    foundation::HBSettings()->Profile()->UseValueSets = c.SetsUsed;
    Make();
    // The board comes before the account, since the list that is checked and extended is the one
    // kept for TQBR.
    ChooseBoard();
    Display(c.Account);
    SCOPED_TRACE(std::string(c.Account) + (c.ReadOnly ? " read-only" : "") + (c.SetsUsed ? " sets" : ""));
    EXPECT_EQ(Chosen(), QLatin1String(c.Chosen));
    EXPECT_EQ(AccSet()->GetList(QStringLiteral("TQBR"))->Contains(QString::fromLatin1(c.Account)), c.Included);
    EXPECT_EQ(announced > 0, c.Included);
  }
  // The profile is shared beyond this loop, and its last cases switched the sets off, so the
  // setting is put back.
  foundation::HBSettings()->Profile()->UseValueSets = true;
}

TEST_F(AccountFrameTest, DefaultIsTheListedSetDefaultThenTheOnlyAccount) {
  struct Case {
    const char* Firm;
    const char* Default;
    bool NoDefaults;
    const char* Chosen;
  };
  const Case cases[] = {
      {"MC01", "A2", false, "A2"},     // the value set's default, listed
      {"MC01", "B1", false, ""},       // a default the firm does not have: cleared
      {"MC02", nullptr, false, "B1"},  // one account and no default
      {"MC01", nullptr, false, ""},    // three accounts and no default: cleared
      {"MC01", "A2", true, ""},        // NoDefaults proposes nothing
  };
  for (const Case& c : cases) {
    Dialog.reset();
    Sets = elementstest::TrdAccValueSets();
    if (c.Default) AccSet()->SetDefault(QStringLiteral("TQBR"), QString::fromLatin1(c.Default));
    // With the sets off the lookup lists all of the firm's accounts, yet the default stored for
    // the board still applies, as the A2 case shows.
    foundation::HBSettings()->Profile()->UseValueSets = false;
    Make();
    // Set before the board is chosen, because choosing it is a point at which a default could
    // already be proposed.
    Dialog->Frame->SetNoDefaults(c.NoDefaults);
    Dialog->Frame->SetFirmID(QString::fromLatin1(c.Firm));
    ChooseBoard();
    Display(nullptr);
    EXPECT_EQ(Chosen(), QLatin1String(c.Chosen)) << c.Firm << " " << (c.Default ? c.Default : "-") << c.NoDefaults;
  }
  foundation::HBSettings()->Profile()->UseValueSets = true;
}

// The lookup's key column is TRDACCID, but the frame reads and sends the value as ACCOUNT. BANK3
// is the BANKACCID of the row A3.
TEST_F(AccountFrameTest, AccountTravelsAsAccountAndShowsItsBankAccount) {
  Make();
  Display("A3");
  EXPECT_EQ(Dialog->Frame->edPosCode->text(), QStringLiteral("BANK3"));
  table::TVyxParams params;
  Dialog->Frame->GatherParams(&params);
  EXPECT_EQ(params.Get(QStringLiteral("ACCOUNT")).ToString(), QStringLiteral("A3"));
}

TEST_F(AccountFrameTest, AmendKeepsTheAccountLookupDisabled) {
  Make(transactions::dmAmend);
  EXPECT_FALSE(Dialog->Frame->isEnabled());
  Make(transactions::dmEnter);
  EXPECT_TRUE(Dialog->Frame->isEnabled());
}

TEST_F(AccountFrameTest, ClearingModeShowsTheClearingAccountWithAWrappedTallerLabel) {
  Dialog.reset();
  Store.reset();
  Store = AccountMarket(true);
  // The global flag is needed only while Make builds the frame. It is cleared straight after, so
  // other tests are unaffected, and the checks below show that the frame keeps the mode it was
  // built in.
  ShowClearingBankAccID = true;
  Make();
  ShowClearingBankAccID = false;
  QLabel* label = Dialog->Frame->PosCode;
  EXPECT_EQ(Dialog->Frame->PosCodeName(), QStringLiteral("CLEARINGBANKACCID"));
  EXPECT_EQ(label->text(), QStringLiteral("Clearing bank account:"));
  EXPECT_TRUE(label->wordWrap());
  // Works out to x 8, y 38, width 112 and height 29: the label starts 6 pixels higher and is 13
  // taller, which gives the wrapped text room.
  EXPECT_EQ(label->geometry(), QRect(8, 44 - 6, 124 - 4 - 8, 16 + 13));
  EXPECT_EQ(label->font().pointSizeF(), Dialog->Frame->TrdAcc->font().pointSizeF() - 1);
  EXPECT_EQ(Dialog->Frame->lcTrdAcc->ListFields(), QStringLiteral("TRDACCID;DESCRIPTION;CLEARINGBANKACCID"));
  // The remaining lines only produce a picture, so an ordinary run ends here with its checks done.
  if (std::getenv("VYX_SCREENSHOTS") == nullptr) return;
  Display("A1");
  const QString folder = QStringLiteral(VYX_TEST_DATA "/../../docs/screenshots");
  QDir().mkpath(folder);
  EXPECT_TRUE(Dialog->Frame->grab().save(folder + QStringLiteral("/trading_account_clearing.png")));
}

TEST_F(AccountFrameTest, BankAccountIdentitySendsOnlyFilledFields) {
  Make();
  struct Case {
    const char* Tag;
    const char* Curr;
    const char* Acc;
    const char* Sent;
  };
  const Case cases[] = {{"EQTV", "RUB", "BANK000001", "TAG CURRCODE BANKACCID"},
                        {"", "USD", "BANK2", "CURRCODE BANKACCID"},
                        {"", "", "", ""}};
  for (const Case& c : cases) {
    table::TVyxParams shown;
    // An empty entry puts no parameter at all, so the frame is shown a missing field and not one
    // with an empty value.
    if (*c.Tag) shown.Put(QStringLiteral("TAG"), QString::fromLatin1(c.Tag));
    if (*c.Curr) shown.Put(QStringLiteral("CURRCODE"), QString::fromLatin1(c.Curr));
    if (*c.Acc) shown.Put(QStringLiteral("BANKACCID"), QString::fromLatin1(c.Acc));
    Dialog->BankAcc->DisplayParams(&shown);
    table::TVyxParams sent;
    Dialog->BankAcc->GatherParams(&sent);
    QStringList names;
    // Names are collected in the order they are sent, so the comparison checks the sequence TAG,
    // CURRCODE, BANKACCID as well as which fields are present.
    for (int i = 0; i < sent.Count(); ++i) names << sent.GetItem(i)->Name();
    EXPECT_EQ(names.join(u' '), QLatin1String(c.Sent));
    if (*c.Acc) EXPECT_EQ(sent.Get(QStringLiteral("BANKACCID")).ToString(), QLatin1String(c.Acc));
  }
  // The first case fills the tag completely with the four letters of EQTV, while BANK000001 uses
  // 10 of the 12 characters allowed for the account.
  EXPECT_EQ(Dialog->BankAcc->edTag->maxLength(), 4);
  EXPECT_EQ(Dialog->BankAcc->edCurrCode->maxLength(), 4);
  EXPECT_EQ(Dialog->BankAcc->edBankAccId->maxLength(), 12);
}

}  // namespace
