/*
 * Checks how the client frame keeps the trading account, client code and broker reference in step,
 * and how it packs client and reference into one parameter. ClientMarket builds a small store with
 * a chosen kind of link data, and Make opens a new dialog on it and announces the board. A test
 * then chooses an account or types a client and reads what the other fields became. The dialog
 * works on the store, the value sets and a facade installed globally, so it has to be destroyed
 * before them.
 */
#include "elements/client_code_frame.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <cstdlib>
#include <QLineEdit>

#include "controls/edit/lookup_combo.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/engine_settings.h"
#include "marketdata/library/facade_calls.h"
#include "table/params.h"
#include "transactions/transactions_test_host.h"
#include "transactions/transactions_test_kit.h"
#include "transactions/value_sets_test_kit.h"

using namespace elements;

namespace {

// Fixes the user's firm to MC01, the firm of the account and client rows that ClientMarket writes,
// so the frame finds them without a logon.
class UserFirmClientFrame : public TfrmTransElemTrdAccGroup {
public:
  using TfrmTransElemTrdAccGroup::TfrmTransElemTrdAccGroup;
  QString UserFirmID() const override { return QStringLiteral("MC01"); }
};

class ClientDialog : public transactions::TdlgBaseHB {
public:
  explicit ClientDialog(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
    Frame = new UserFirmClientFrame(this);
  }
  UserFirmClientFrame* Frame;
};

const QString kClientDialog = QStringLiteral("TdlgClientTest");

// Selects which link rows ClientMarket writes. None still creates both link tables but leaves them
// empty, so the frame has to judge by rows and not by whether a table exists.
enum class Links { None, Accounts, File };

// MC01's accounts A1, A2, A3 and clients C1, C2, C3. With account links,
// A1 serves C1 and C2, A3 serves C3 and A2 has none. With the references
// file, C1 has a row for TQBR on A1 and one for every board on A2, C2 one for
// every board on A2.
vstest::StorePtr ClientMarket(Links Kind) {
  vstest::StorePtr store(new table::TVyxStore(QStringLiteral("HB")));
  table::TVyxTable* boards = vstest::AddTable(store.get(), "BOARDS", {"BOARDID", "BOARDNAME"}, "BOARDID");
  // The only board, so row 0 of BOARDS is TQBR. Make passes that row to BoardChanged, and the
  // references file has one row for this very board.
  vstest::AddRow(boards, {"TQBR", "Main board"});
  table::TVyxTable* accounts = vstest::AddTable(
      store.get(), "TRDACC", {"TRDACCID", "FIRMID", "DESCRIPTION", "BANKACCID", "TRDACCTYPE"}, "TRDACCID,FIRMID");
  for (const char* id : {"A1", "A2", "A3"})
    vstest::AddRow(accounts, {id, "MC01", "Account", "BANK", "C"});  // own, not a client's
  table::TVyxTable* clients =
      vstest::AddTable(store.get(), "CLIENTCODES", {"CLIENTCODE", "FIRMID", "DETAILS"}, "CLIENTCODE");
  for (const char* code : {"C1", "C2", "C3"}) vstest::AddRow(clients, {code, "MC01", "Client"});
  table::TVyxTable* links =
      vstest::AddTable(store.get(), "TRDACC_CLIENTCODE", {"ACCOUNT", "CLIENTCODE"}, "ACCOUNT,CLIENTCODE");
  table::TVyxTable* refs =
      vstest::AddTable(store.get(), "SYS_BROKERREFS", {"SECBOARD", "ACCOUNT", "CLIENTCODE", "REFERENCE"}, nullptr);
  if (Kind == Links::Accounts) {
    vstest::AddRow(links, {"A1", "C1"});
    vstest::AddRow(links, {"A1", "C2"});
    vstest::AddRow(links, {"A3", "C3"});
  } else if (Kind == Links::File) {
    vstest::AddRow(refs, {"TQBR", "A1", "C1", "R1"});
    vstest::AddRow(refs, {"", "A2", "C1", "R2"});
    vstest::AddRow(refs, {"", "A2", "C2", "R3"});
  }
  return store;
}

// Each test gets its own facade, settings and value sets. Make may be called several times in a
// test and starts from a new store and dialog each time.
class ClientFrameTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    // The global facade pointer refers to a member of this fixture, so TearDown must clear it
    // before Host is destroyed.
    marketdata::SetIvraFacade(&Host.fFacade);
    transactions::RegisterHBDialog<ClientDialog>(kClientDialog);
  }
  void TearDown() override {
    Dialog.reset();
    transactions::UnregisterTransactionDialogClass(kClientDialog);
    marketdata::SetIvraFacade(nullptr);
  }
  void Make(Links Kind) {
    // The old dialog goes first because it was opened on the raw pointer of the store released
    // next.
    Dialog.reset();
    Store.reset();
    Store = ClientMarket(Kind);
    Dialog.reset(static_cast<ClientDialog*>(
        transactions::CreateHBDialog(kClientDialog, nullptr, nullptr, Store.get(), Sets.get(), transactions::dmEnter)));
    Dialog->BoardChanged(vstest::Row(Store.get(), "BOARDS", 0));
  }
  UserFirmClientFrame* F() { return Dialog->Frame; }
  QString Clients() { return vstest::Column(F()->lcClient->ListSource(), "CLIENTCODE"); }
  QString Account() { return F()->lcTrdAcc->KeyValue().ToString(); }
  void ChooseAccount(const char* Id) { F()->lcTrdAcc->SetKeyValue(QString::fromLatin1(Id)); }
  // Imitates typing: it sets the text and then calls the change handler directly, so the account
  // lookup does not depend on a signal from setText.
  void TypeClient(const char* Code) {
    F()->lcClient->setText(QString::fromLatin1(Code));
    F()->lcClientChange();
  }

  txtest::TemporarySettings Settings;
  TransactionsHostDouble Host;
  vstest::StorePtr Store;
  std::unique_ptr<marketdata::TValueSets> Sets = vstest::AllSets();
  // Declared last, so it is destroyed before the value sets, store, host and settings even if
  // TearDown has not released it.
  std::unique_ptr<ClientDialog> Dialog;
};

TEST_F(ClientFrameTest, LinkingModeFollowsTheData) {
  Make(Links::File);
  EXPECT_EQ(F()->LinkingMode(), lmFile);
  Make(Links::Accounts);
  EXPECT_EQ(F()->LinkingMode(), lmHB);
  Make(Links::None);
  EXPECT_EQ(F()->LinkingMode(), lmNone);
  // A references file without value sets does not count.
  foundation::HBSettings()->Profile()->UseValueSets = false;
  Make(Links::File);
  EXPECT_EQ(F()->LinkingMode(), lmNone);
  foundation::HBSettings()->Profile()->UseValueSets = true;
}

TEST_F(ClientFrameTest, AccountLinksNarrowTheClientsOnlyForLinkedAccounts) {
  Make(Links::Accounts);
  // A2 has no link rows, and that means no restriction, not an empty list: all three clients stay
  // on offer.
  const std::pair<const char*, const char*> cases[] = {{"A1", "C1,C2"}, {"A2", "C1,C2,C3"}, {"A3", "C3"}};
  for (const auto& [account, clients] : cases) {
    // The counters keep growing through the loop, so the values before the change are subtracted
    // to count this account's refreshes alone.
    const int clientRefreshes = F()->ClientCodeRefreshCount();
    const int refRefreshes = F()->BrokerRefRefreshCount();
    ChooseAccount(account);
    EXPECT_EQ(Clients(), QLatin1String(clients)) << account;
    // One account change refreshes each list once.
    EXPECT_EQ(F()->ClientCodeRefreshCount() - clientRefreshes, 1) << account;
    EXPECT_EQ(F()->BrokerRefRefreshCount() - refRefreshes, 1) << account;
  }
}

TEST_F(ClientFrameTest, ChosenClientFindsItsLinkedAccount) {
  Make(Links::Accounts);
  ChooseAccount("A2");
  // C3 is linked only to A3, so the account has to move away from the chosen A2.
  TypeClient("C3");
  EXPECT_EQ(Account(), QStringLiteral("A3"));
  // The account change the client caused keeps the client.
  EXPECT_EQ(F()->lcClient->text(), QStringLiteral("C3"));
  // A client without links leaves the account as it is.
  Make(Links::Accounts);
  ChooseAccount("A2");
  TypeClient("C9");
  EXPECT_EQ(Account(), QStringLiteral("A2"));
}

TEST_F(ClientFrameTest, ReferencesFilePrefersTheCurrentBoardAndEmptiesTheAccountWithoutARow) {
  struct Case {
    const char* Client;
    const char* Account;
  };
  // The board is TQBR. C1 has a TQBR row on A1 and a general one on A2, and the board's own row
  // wins. C2 has only the general row, giving A2. C9 has no row, which empties the account. The
  // start account A3 is in no row, so every case has to change it.
  const Case cases[] = {{"C1", "A1"}, {"C2", "A2"}, {"C9", ""}};
  for (const Case& c : cases) {
    Make(Links::File);
    ChooseAccount("A3");
    TypeClient(c.Client);
    EXPECT_EQ(Account(), QLatin1String(c.Account)) << c.Client;
  }
}

TEST_F(ClientFrameTest, ReferencesFileOffersTheChosenAccountsReference) {
  Make(Links::File);
  TypeClient("C1");
  // R1 belongs to the pair (A1, C1) and R2 to (A2, C1), so the reference check below means
  // something only if the account is right.
  ASSERT_EQ(Account(), QStringLiteral("A1"));
  // The only reference of (A1, C1) is chosen for the user.
  EXPECT_EQ(F()->lcBrokerRef->text(), QStringLiteral("R1"));
  if (std::getenv("VYX_SCREENSHOTS") == nullptr) return;
  const QString folder = QStringLiteral(VYX_TEST_DATA "/../../docs/screenshots");
  QDir().mkpath(folder);
  EXPECT_TRUE(F()->grab().save(folder + QStringLiteral("/client_code_frame.png")));
}

TEST_F(ClientFrameTest, ClientAndReferenceTravelPackedInBrokerRef) {
  Make(Links::None);
  ChooseAccount("A1");
  struct Case {
    const char* Client;
    const char* Reference;
    const char* Wire;
  };
  // A slash separates client and reference. Without a client, two leading slashes mark its
  // absence; otherwise the reference A/B would read as client A with reference B. When both are
  // empty the text is empty too.
  const Case cases[] = {{"ABC", "R1", "ABC/R1"}, {"", "A/B", "//A/B"}, {"", "", ""}};
  for (const Case& c : cases) {
    F()->lcClient->setText(QString::fromLatin1(c.Client));
    F()->lcBrokerRef->setText(QString::fromLatin1(c.Reference));
    table::TVyxParams params;
    F()->GatherParams(&params);
    const table::TVyxParam* sent = params.Find(QStringLiteral("BROKERREF"));
    // BROKERREF is added even when both fields are empty. It is then only marked as not visible.
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->Value().ToString(), QLatin1String(c.Wire));
    EXPECT_EQ(sent->Visible(), *c.Wire != 0) << c.Wire;
    EXPECT_EQ(params.Get(QStringLiteral("ACCOUNT")).ToString(), QStringLiteral("A1"));
    EXPECT_EQ(params.Find(QStringLiteral("CLIENTCODE")), nullptr);
  }
  // The way back: restoring must split the packed text so that the slash inside A/B stays in the
  // reference and the client stays empty.
  table::TVyxParams shown;
  shown.Put(QStringLiteral("ACCOUNT"), QStringLiteral("A1"));
  shown.Put(QStringLiteral("BROKERREF"), QStringLiteral("//A/B"));
  Dialog->RestoreParams(&shown);
  EXPECT_EQ(F()->lcClient->text(), QString());
  EXPECT_EQ(F()->lcBrokerRef->text(), QStringLiteral("A/B"));
  // A twelve-character client leaves seven characters for the reference.
  F()->lcClient->setText(QStringLiteral("CLIENT123456"));
  F()->lcClientChange();
  // Twelve characters, the slash and seven more make twenty for the packed text.
  EXPECT_EQ(F()->lcBrokerRef->maxLength(), 7);
}

TEST_F(ClientFrameTest, AnotherFirmsClientCodesLoadWithTheFirmAsAParameterValue) {
  Make(Links::None);
  // Drops the loads recorded while the dialog opened, so the count below covers SetFirmID alone.
  Host.fFacade.Loads.clear();
  // The quotes and the condition inside the code must arrive as ordinary characters of a single
  // parameter value, equal to the whole string.
  const QString firm = QStringLiteral("MC02' OR FIRMID<>'");
  F()->SetFirmID(firm);
  int loads = 0;
  for (const auto& load : Host.fFacade.Loads)
    if (load.Table == QLatin1String("CLIENTCODES")) {
      ++loads;
      ASSERT_EQ(load.Params->Count(), 1);
      EXPECT_EQ(load.Params->Get(QStringLiteral("FIRMID")).ToString(), firm);
    }
  EXPECT_EQ(loads, 1);
}

// The GKO market: client accounts end in the client's five-character code.
class GkoDialog : public ClientDialog {
public:
  using ClientDialog::ClientDialog;
  table::TVyxMarketType GetMarketType() const override { return table::mktGko; }
};

const QString kGkoDialog = QStringLiteral("TdlgGkoClientTest");

TEST_F(ClientFrameTest, GkoClientAccountsAndFiveCharacterCodesFindEachOther) {
  transactions::RegisterHBDialog<GkoDialog>(kGkoDialog);
  // Make cannot be used here: it opens the other dialog class, and the extra accounts have to be
  // in the store before the dialog opens.
  Dialog.reset();
  Store.reset();
  Store = ClientMarket(Links::None);
  table::TVyxTable* accounts = Store->Tables()->FindTable(QStringLiteral("TRDACC"));
  // Two accounts end in 12345 and one in 99999, so only the second code identifies an account by
  // itself.
  for (const char* id : {"ABCDEFG12345", "XYZDEFG12345", "ABCDEFG99999"})
    vstest::AddRow(accounts, {id, "MC01", "Client account", "BANK", "D"});
  Dialog.reset(static_cast<ClientDialog*>(
      transactions::CreateHBDialog(kGkoDialog, nullptr, nullptr, Store.get(), Sets.get(), transactions::dmEnter)));
  Dialog->BoardChanged(vstest::Row(Store.get(), "BOARDS", 0));
  ASSERT_EQ(F()->LinkingMode(), lmGKO);

  ChooseAccount("ABCDEFG12345");
  EXPECT_EQ(F()->lcClient->text(), QStringLiteral("12345"));

  // Emptied first, so that the account found next can come only from the typed code.
  ChooseAccount("");
  TypeClient("99999");
  EXPECT_EQ(Account(), QStringLiteral("ABCDEFG99999"));
  // One match ends the narrowing: every account is listed again.
  EXPECT_EQ(F()->ListedCount(), 6);

  // A code of another length empties the account.
  TypeClient("1234");
  EXPECT_EQ(Account(), QString());
  // TearDown unregisters only the common dialog class, so this one is removed here, after the
  // dialog made from it is gone.
  Dialog.reset();
  transactions::UnregisterTransactionDialogClass(kGkoDialog);
}

}  // namespace
