/*
 * Checks how four reference frames of order entry filter their lists and pass on their values, on
 * one dialog over a small store in memory. A test calls Make to create the dialog by its
 * registered name, sets a firm, a text or parameters on a frame, and reads back the list, the
 * verdict or the gathered parameters. The facade, the dialog class and the value-set switch are
 * global, so SetUp sets them and TearDown resets them. Value sets stay off except in the one test
 * that is about them.
 */
#include "elements/reference_frames.h"

#include <gtest/gtest.h>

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

class ReferenceDialog : public transactions::TdlgBaseHB {
public:
  explicit ReferenceDialog(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
    // The frames take the dialog as their parent, so it deletes them and the pointers below need
    // no clean-up.
    CpAcc = new TfrmTransElemCpTrdAcc(this);
    MatchRef = new TfrmTransElemMatchRef(this);
    BrokerRef = new TfrmTransElemBrokerRef(this);
    BankAcc = new TfrmTransElemBankAcc(this);
  }
  TfrmTransElemCpTrdAcc* CpAcc;
  TfrmTransElemMatchRef* MatchRef;
  TfrmTransElemBrokerRef* BrokerRef;
  TfrmTransElemBankAcc* BankAcc;
};

const QString kReferenceDialog = QStringLiteral("TdlgReferenceTest");

// Counterparty accounts of MC02 on TQBR and on every board, one of MC03;
// match references on TQBR, on EQOB and on every board.
vstest::StorePtr ReferenceMarket() {
  vstest::StorePtr store(new table::TVyxStore(QStringLiteral("HB")));
  table::TVyxTable* boards = vstest::AddTable(store.get(), "BOARDS", {"BOARDID", "BOARDNAME"}, "BOARDID");
  vstest::AddRow(boards, {"TQBR", "Main board"});
  table::TVyxTable* cp = vstest::AddTable(store.get(), "SYS_CPTRDACC", {"SECBOARD", "FIRMID", "ACCOUNT"}, nullptr);
  vstest::AddRow(cp, {"TQBR", "MC02", "CP1"});
  vstest::AddRow(cp, {"", "MC02", "CP2"});
  vstest::AddRow(cp, {"TQBR", "MC03", "CP3"});
  table::TVyxTable* refs = vstest::AddTable(store.get(), "SYS_MATCHREFS", {"SECBOARD", "MATCHREF"}, nullptr);
  vstest::AddRow(refs, {"TQBR", "M1"});
  // EQOB has no row in BOARDS and is not selected by a test; M2 is here to be filtered out.
  vstest::AddRow(refs, {"EQOB", "M2"});
  vstest::AddRow(refs, {"", "M3"});
  table::TVyxTable* bank =
      vstest::AddTable(store.get(), "BANKACC", {"BANKACCID", "FIRMID", "FIRMID.TEXT", "DESCRIPTION"}, "BANKACCID");
  vstest::AddRow(bank, {"BANK1", "MC01", "First firm", "Settlement"});
  return store;
}

class ReferenceFrameTest : public ::testing::Test {
protected:
  // The application must exist before a widget is made. The global facade points into the
  // fixture's own Host, so it is valid only as long as this test runs.
  void SetUp() override {
    EnsureFormsApplication();
    marketdata::SetIvraFacade(&Host.fFacade);
    transactions::RegisterHBDialog<ReferenceDialog>(kReferenceDialog);
    foundation::HBSettings()->Profile()->UseValueSets = false;
  }
  // The dialog goes first, while its class is still registered and the facade is still set. The
  // facade pointer is then cleared before Host, its target, is destroyed with the fixture.
  void TearDown() override {
    Dialog.reset();
    transactions::UnregisterTransactionDialogClass(kReferenceDialog);
    marketdata::SetIvraFacade(nullptr);
    foundation::HBSettings()->Profile()->UseValueSets = true;
  }
  void Make(bool Board = true) {
    // This first reset destroys the old dialog before the new one is built. The reset below would
    // do it only afterwards, and two dialogs would exist for a moment.
    Dialog.reset();
    Dialog.reset(static_cast<ReferenceDialog*>(transactions::CreateHBDialog(
        kReferenceDialog, nullptr, nullptr, Store.get(), Sets.get(), transactions::dmEnter)));
    if (Board) Dialog->BoardChanged(vstest::Row(Store.get(), "BOARDS", 0));
  }
  // Collects three frames into one set that the caller owns. The bank account frame is left out
  // and is tested through DisplayParams.
  std::unique_ptr<table::TVyxParams> Gathered() {
    auto params = std::make_unique<table::TVyxParams>();
    Dialog->CpAcc->GatherParams(params.get());
    Dialog->MatchRef->GatherParams(params.get());
    Dialog->BrokerRef->GatherParams(params.get());
    return params;
  }

  txtest::TemporarySettings Settings;
  TransactionsHostDouble Host;
  // Members are destroyed in reverse order, so Dialog goes before the Sets and the Store it was
  // given as plain pointers. Keep it declared after them.
  vstest::StorePtr Store = ReferenceMarket();
  std::unique_ptr<marketdata::TValueSets> Sets = std::make_unique<marketdata::TValueSets>();
  std::unique_ptr<ReferenceDialog> Dialog;
};

// Column joins the values with commas, so an empty string means no rows. Without a board even CP2
// and M3, the rows with an empty board, are not offered. On TQBR the lists are M1,M3, as M2 is for
// EQOB, and CP1,CP2, as CP3 belongs to MC03.
TEST_F(ReferenceFrameTest, RowsWithoutABoardAreOfferedOnEveryBoardAndNothingWithoutOne) {
  Make(false);
  Dialog->CpAcc->SetCurrentCpFirm(QStringLiteral("MC02"));
  EXPECT_EQ(vstest::Column(Dialog->MatchRef->lcMatchRef->ListSource(), "MATCHREF"), QString());
  EXPECT_EQ(vstest::Column(Dialog->CpAcc->lcCpTrdAcc->ListSource(), "ACCOUNT"), QString());
  Make(true);
  Dialog->CpAcc->SetCurrentCpFirm(QStringLiteral("MC02"));
  EXPECT_EQ(vstest::Column(Dialog->MatchRef->lcMatchRef->ListSource(), "MATCHREF"), QStringLiteral("M1,M3"));
  EXPECT_EQ(vstest::Column(Dialog->CpAcc->lcCpTrdAcc->ListSource(), "ACCOUNT"), QStringLiteral("CP1,CP2"));
}

// With no counterparty the list is empty and the empty input is refused, but a typed account is
// accepted and sent as it stands. Choosing MC03 then replaces it with CP3, its only account.
TEST_F(ReferenceFrameTest, CounterpartyAccountTypedBeforeAnyCounterpartyIsSent) {
  Make();
  EXPECT_EQ(vstest::Column(Dialog->CpAcc->lcCpTrdAcc->ListSource(), "ACCOUNT"), QString());
  EXPECT_FALSE(Dialog->CpAcc->InputAccepted());
  Dialog->CpAcc->lcCpTrdAcc->setText(QStringLiteral("HAND01"));
  EXPECT_TRUE(Dialog->CpAcc->InputAccepted());
  EXPECT_EQ(Gathered()->Get(QStringLiteral("CPACCOUNT")).ToString(), QStringLiteral("HAND01"));
  // A firm with one account on the board gets it chosen.
  Dialog->CpAcc->SetCurrentCpFirm(QStringLiteral("MC03"));
  EXPECT_EQ(Dialog->CpAcc->lcCpTrdAcc->KeyValue().ToString(), QStringLiteral("CP3"));
}

TEST_F(ReferenceFrameTest, CounterpartyValueSetMatchesFirmAndAccountTogether) {
  // The set is keyed by two fields, and an entry joins their values with a tab in the same order,
  // firm first.
  Sets->Add(std::make_unique<marketdata::TValueSet>(
      marketdata::vstCpTrdAccs, QStringLiteral("Cpty accounts"), QStringLiteral("SYS_CPTRDACC"),
      QStringLiteral("FIRMID,ACCOUNT"), QStringLiteral("ACCOUNT"), QStringLiteral("ACCOUNT"), QString(), false));
  marketdata::TValueList* list = Sets->GetSet(marketdata::vstCpTrdAccs)->EnsureList(QStringLiteral("TQBR"));
  list->Include(QStringLiteral("MC02\tCP1"));
  list->Include(QStringLiteral("MC03\tCP2"));  // another firm's entry naming MC02's account
  // Switched on before Make, so the dialog is created with value sets in use. CP2 is MC02's
  // account and valid on every board, so a match on the account alone would let it through; only
  // the pair MC02 and CP1 is in the list.
  foundation::HBSettings()->Profile()->UseValueSets = true;
  Make();
  Dialog->CpAcc->SetCurrentCpFirm(QStringLiteral("MC02"));
  EXPECT_EQ(vstest::Column(Dialog->CpAcc->lcCpTrdAcc->ListSource(), "ACCOUNT"), QStringLiteral("CP1"));
}

TEST_F(ReferenceFrameTest, BrokerCommentIsSentUntrimmedAndOnlyWhenFilled) {
  Make();
  // Only an empty text counts as not filled: three spaces are sent as three spaces, and " note "
  // keeps the spaces at both ends.
  const std::pair<const char*, bool> cases[] = {{"", false}, {"   ", true}, {" note ", true}};
  for (const auto& [text, sent] : cases) {
    Dialog->BrokerRef->edRef->setText(QString::fromLatin1(text));
    const std::unique_ptr<table::TVyxParams> params = Gathered();
    EXPECT_EQ(params->Find(QStringLiteral("BROKERREF")) != nullptr, sent) << '"' << text << '"';
    if (sent) EXPECT_EQ(params->Get(QStringLiteral("BROKERREF")).ToString(), QLatin1String(text));
  }
  EXPECT_EQ(Dialog->BrokerRef->edRef->maxLength(), 20);
}

TEST_F(ReferenceFrameTest, BankAccountShowsWhoseItIsToAdministrators) {
  const std::pair<bool, const char*> cases[] = {{true, "BankAccID;FirmID.TEXT;FirmID"},
                                                {false, "BankAccID;Description"}};
  for (const auto& [admin, fields] : cases) {
    // The flag is set before Make, which builds a new dialog for each case, so the list fields are
    // those chosen for that role.
    Host.fAdministrator = admin;
    Make();
    EXPECT_EQ(Dialog->BankAcc->lcBankAcc->ListFields(), QLatin1String(fields)) << admin;
    EXPECT_EQ(Dialog->BankAcc->lcBankAcc->DropDownCount(), 8);
  }
  table::TVyxParams shown;
  shown.Put(QStringLiteral("BANKACCID"), QStringLiteral("BANK1"));
  // The dialog left by the loop is the one without administrator rights. Only the account is
  // given, so the firm MC01 must come from the BANK1 row, although this list does not show the
  // firm.
  Dialog->BankAcc->DisplayParams(&shown);
  EXPECT_TRUE(Dialog->BankAcc->InputAccepted());
  EXPECT_EQ(Dialog->BankAcc->CurrentFirmID().ToString(), QStringLiteral("MC01"));
}

}  // namespace
