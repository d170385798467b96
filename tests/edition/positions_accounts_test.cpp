// The positions module's look-ups over the simulated market: positions and
// their tags with each overload's answer to a missing row, the currencies of
// a bank account by rank, the pairing of trading and collateral accounts,
// collateral holdings without duplicates, whether settlement codes are
// cleared centrally or deferred (by the table where it says, else by the
// code), REPO kinds, and the errors of missing or bad input.
#include <gtest/gtest.h>

#include "edition/edition_main.h"
#include "edition/positions_module.h"
#include "forms/forms_test_helpers.h"
#include "foundation/application/broadcasts.h"
#include "foundation/text/string_list.h"
#include "main_window_test_kit.h"
#include "reference_tables.h"
#include "marketdata/description/security_math.h"
#include "risk/risk_consts.h"
#include "rtl/exceptions.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view_filter.h"
#include "edition_test_text.h"

namespace edition {
namespace positions_accounts_test {

using ::edition::test::S;
// Gives an unassigned result a text of its own, so a look-up that found nothing is told apart from
// one that found a row with an empty partner. For "SIMTA0005T02" the collateral account reads
// "<unassigned>" while the trading account reads "".
QString Text(const rtl::Variant& Value) { return Value.IsEmpty() ? S("<unassigned>") : rtl::VarToStr(Value); }

// The firm and bank account that most tests here share. The pair owns four trading accounts:
// SIMTA0005C01 and SIMTA0005T01, which are partners, and SIMTA0005C99 and SIMTA0005T02, which have
// no partner. Most expected lists below are built from these four.
const char* const kFirm = "MC0001000000";
const char* const kBankAcc = "SIMBANK105";

// The text an ELackOfData carries, or "" when the call succeeds.
template <class F>
QString LackOfData(F&& Call) {
  // Only ELackOfData is turned into text. Any other exception leaves the helper and fails the
  // test, so a programming error can't pass for a lack of data. A call that unexpectedly succeeds
  // yields "", which then differs from the expected message.
  try {
    Call();
  } catch (const risk::ELackOfData& e) {
    return e.Message();
  }
  return QString();
}

// The bank-account look-up is the module's own; the tests reach it here.
class Probe : public TmdlPositions {
public:
  using TmdlPositions::FindBankAccRow;
  using TmdlPositions::TmdlPositions;
};

// Runs a module against a logged-on main window. The tests read the window's tables to set up rows
// and ask the module for the answers, so both must work on the same session. Rows added by a test
// go into the live tables, next to the simulated ones.
class PositionsAccounts : public ::testing::Test {
protected:
  // The store settings are applied and the module is completed before the kit starts, so the
  // module is there for the whole logon. A failed ASSERT in here ends the set-up, and gtest then
  // skips the test body but still runs TearDown.
  void SetUp() override {
    EnsureFormsApplication();
    marketdata::ApplyEditionStoreSettings();
    module = std::make_unique<Probe>();
    module->CompleteCreation();
    // The factory is put in place before Start so that the kit has the edition's own main window
    // to create.
    kit.MakeWindow = [](shell::TMainWindowNeighbours Neighbours) -> std::unique_ptr<shell::TfmBaseMain> {
      return forms::CreateForm<TfmMain>(std::move(Neighbours));
    };
    kit.Start();
    ASSERT_TRUE(kit.Logon());
    // The session's tables arrive after it opened; the settlement codes come
    // when a window asks for them.
    kit.Window->IvraManagerObject()->LoadTableAndRefresh(S("SETTLECODES"), nullptr, true, nullptr);
    // Waits for particular rows and not just for the tables, because a table can exist while its
    // rows are still arriving. TRDACC is keyed by account and then firm. N5 must be there because
    // the settlement code test relies on its null cells.
    ASSERT_TRUE(zyntest::WaitUntil([this] {
      return Table("TRDACC")->Records()->Find({S("SIMTA0005C99"), S(kFirm)}) &&
             Table("POSTYPE")->Records()->Count() >= 9 && Table("ASSETS")->Records()->Count() > 0 &&
             Table("SETTLECODES")->Records()->Find({S("N5")});
    }));
  }
  // The session ends while the module still exists, the reverse of the order in SetUp.
  void TearDown() override {
    kit.Finish();
    module.reset();
  }
  // Looks the table up anew on each call and needs the window to be there, so it can be used only
  // after the kit has started. The caller doesn't own the result.
  table::TVyxTable* Table(const char* Name) { return kit.Window->IvraManagerObject()->FindVyxTable(S(Name)); }
  // Fills the cells by column name first and adds the row last, so the table's records receive it
  // complete, key cells included. The returned pointer is for further use by the test and must not
  // be deleted.
  table::TVyxRecord* AddRow(const char* TableName, const std::vector<std::pair<const char*, rtl::Variant>>& Values) {
    table::TVyxTable* table = Table(TableName);
    table::TVyxRecord* row = table->NewRow(true);
    for (const auto& [name, value] : Values) row->SetDataN(S(name), value);
    table->Records()->Add(row);
    return row;
  }
  // The firm is fixed to kFirm, so the tests tell positions apart by bank account, tag and
  // currency. The amounts are variants so that a test can store a null cell, which the look-ups
  // report differently from a zero.
  void AddPosition(const char* BankAcc, const char* Tag, const char* Curr, const rtl::Variant& Current,
                   const rtl::Variant& Planned) {
    AddRow("POSITIONS", {{"FIRMID", S(kFirm)},
                         {"BANKACCID", S(BankAcc)},
                         {"TAG", S(Tag)},
                         {"CURRCODE", S(Curr)},
                         {"CURRENTPOS", Current},
                         {"PLANNEDPOS", Planned}});
  }
  // Firm, bank account and depository account are the same for all rows made here. Only the
  // security, the trading account with its use letter and the quantities vary, and these are what
  // the filters and the pairing work on.
  void AddHolding(const char* SecCode, const char* Account, const char* FirmUse, const rtl::Variant& Planned,
                  const rtl::Variant& Settled) {
    AddRow("ACCOUNT_BALANCE", {{"FIRMID", S(kFirm)},
                               {"SECCODE", S(SecCode)},
                               {"ACCOUNT", S(Account)},
                               {"BANKACCID", S(kBankAcc)},
                               {"DEPACCID", S("SIMDEP05")},
                               {"FIRMUSE", S(FirmUse)},
                               {"PLANNED", Planned},
                               {"SETTLEBAL", Settled}});
  }
  // Hands the broadcast straight to this module and to nothing else. The object lives on the
  // stack, so it is valid only while HandleBroadcast runs.
  void Send(foundation::TBroadcastingReason Reason) {
    foundation::TBroadcast broadcast(Reason);
    module->HandleBroadcast(&broadcast);
  }

  // Declared before the kit, so that even without TearDown the kit would be destroyed first and
  // the module after it.
  std::unique_ptr<Probe> module;
  mwtest::MainWindowKit kit;
};

TEST_F(PositionsAccounts, SettlementCodesByTheTableWhereItSaysElseByTheCode) {
  // The simulated SETTLECODES: T0 "N", Y0 "C", Z0 "C" against its look, B30
  // not deferred against its look, K1 bilateral and deferred, N5 with both
  // cells null.
  const struct {
    const char* code;
    // The two flags are independent, and all four combinations occur: T0 is only not central, N5
    // only deferred, K1 both and Y0 neither.
    bool notCentral, deferred;
  } cases[] = {
      {"T0", true, false},    {"Y0", false, false},  {"Z0", false, false},  {"B30", true, false},
      {"K1", true, true},     {"N5", false, true},   {"S7", true, true},    {"C2", true, true},
      {"xTRANx", true, false}, {"Rb", true, false},  {"rb", false, false},  {"A", false, false},
      {"XXB4", true, true},   {"N12", false, true},  {"", false, false},    {"Y1", false, false},
  };
  // Codes the table doesn't hold are judged by their letters, and case matters: "Rb" is not
  // cleared centrally while "rb" is. N5 is in the table, but its null cells say nothing, so it too
  // falls back to the code. An empty code answers false to both questions.
  for (const auto& c : cases) {
    EXPECT_EQ(module->NotCentral(S(c.code)), c.notCentral) << c.code;
    EXPECT_EQ(module->IsDeferred(S(c.code)), c.deferred) << c.code;
  }
  // Without a store the codes alone decide.
  TmdlPositions bare;
  // Y0 and T0 answer the same with and without the table. Z0 and the deferral of B30 flip: with
  // the table they are false, here they are true, which shows that the table had overruled the
  // code. "Z" alone stays false, so the letter by itself is not enough.
  EXPECT_FALSE(bare.NotCentral(S("Y0")));
  EXPECT_TRUE(bare.NotCentral(S("T0")));
  EXPECT_TRUE(bare.NotCentral(S("B30")));
  EXPECT_TRUE(bare.IsDeferred(S("B30")));
  EXPECT_FALSE(bare.NotCentral(S("Z")));
  EXPECT_TRUE(bare.NotCentral(S("Z0")));
}

// GetRepoFlag is static and works on the bit mask alone, so this test needs no session and stays
// outside the fixture.
TEST(PositionsRepoFlag, FromTheBoardsOrderMethods) {
  using F = risk::TCommissionManager;
  const struct {
    // The masks with several bits fix the precedence. 0x2300400 contains 0x2000000 and 0x400 as
    // well, yet gives rfCcpRepo because of 0x100000 and 0x200000. 0x2000400 gives rfBktRepo
    // although 0x400 alone would give rfExtRepo. 0xFF has none of these bits and is normal.
    uint32_t methods;
    F::TCcpRepoFlag flag;
  } cases[] = {
      {0x100000u, F::rfCcpRepo}, {0x200000u, F::rfCcpRepo},  {0x2300400u, F::rfCcpRepo},
      {0x2000400u, F::rfBktRepo}, {0x400u, F::rfExtRepo},    {0u, F::rfNormal},
      {0xFFu, F::rfNormal},
  };
  for (const auto& c : cases) EXPECT_EQ(TmdlPositions::GetRepoFlag(c.methods), c.flag) << std::hex << c.methods;
}

TEST_F(PositionsAccounts, PositionsAndTheirMissingRows) {
  table::TVyxTable* positions = Table("POSITIONS");
  // The look-ups take the column to read as a pointer, so one row can be asked for its current or
  // its planned amount.
  table::TVyxColumn* current = positions->Columns()->Find(S("CURRENTPOS"));
  table::TVyxColumn* planned = positions->Columns()->Find(S("PLANNEDPOS"));
  // The limit column of the difference: the planned column stands in for it.
  table::TVyxColumn* maxLimit = planned;
  // Two rows with different purposes: roubles have both amounts, 100 and 30, and dollars have a
  // null planned cell, to separate an empty cell from an absent row.
  AddPosition(kBankAcc, "MSUR", "SUR", 100.0, 30.0);
  AddPosition(kBankAcc, "MUSD", "USD", 7.0, rtl::Variant::Null());
  // All the overloads that raise an error must give this same text, with the four parts of the key
  // in it.
  const QString missing = S("Position not found (firm=MC0001000000, bankacc=NOSUCHBANK, tag=MSUR, curr=SUR)");
  const QString firm = S(kFirm), bank = S(kBankAcc), noBank = S("NOSUCHBANK");

  // Wrapping the keys in rtl::Variant picks the overload whose last argument says whether an
  // absent row is an error. With true it raises, with false it answers 0. The null planned cell of
  // the dollar row is no error even with true and reads as 0.
  EXPECT_EQ(module->GetPosition(rtl::Variant(firm), rtl::Variant(bank), S("MSUR"), S("SUR"), current, true), 100);
  EXPECT_EQ(module->GetPosition(rtl::Variant(firm), rtl::Variant(bank), S("MUSD"), S("USD"), planned, true), 0);
  EXPECT_EQ(module->GetPosition(rtl::Variant(firm), rtl::Variant(noBank), S("MSUR"), S("SUR"), current, false), 0);
  EXPECT_EQ(LackOfData([&] { module->GetPosition(rtl::Variant(firm), rtl::Variant(noBank), S("MSUR"), S("SUR"),
                                                 current, true); }),
            missing);

  // With plain strings and a second column the result is the first column less the second: 100 -
  // 30 = 70 for roubles. The null planned cell counts as 0, so dollars give 7 - 0 = 7.
  EXPECT_EQ(module->GetPosition(firm, bank, S("MSUR"), S("SUR"), current, maxLimit), 70);
  EXPECT_EQ(module->GetPosition(firm, bank, S("MUSD"), S("USD"), current, maxLimit), 7);
  EXPECT_EQ(LackOfData([&] { module->GetPosition(firm, noBank, S("MSUR"), S("SUR"), current, maxLimit); }), missing);

  // With a pointer to a flag the call doesn't raise. A null cell and an absent row both give 0
  // with the flag false, so the caller must read the flag to tell them from a true zero.
  bool hasValue = false;
  EXPECT_EQ(module->GetPosition(firm, bank, S("MSUR"), S("SUR"), current, &hasValue), 100);
  EXPECT_TRUE(hasValue);
  EXPECT_EQ(module->GetPosition(firm, bank, S("MUSD"), S("USD"), maxLimit, &hasValue), 0);
  EXPECT_FALSE(hasValue);
  // Set back to true because the call before left it false. Otherwise the check below would pass
  // even if the absent row didn't touch the flag.
  hasValue = true;
  EXPECT_EQ(module->GetPosition(firm, noBank, S("MSUR"), S("SUR"), current, &hasValue), 0);
  EXPECT_FALSE(hasValue);
  // Leaving out the flag pointer brings the error back, since the caller then has no other way to
  // learn that the row is absent.
  EXPECT_EQ(LackOfData([&] { module->GetPosition(firm, noBank, S("MSUR"), S("SUR"), current); }), missing);
}

TEST_F(PositionsAccounts, PositionTagsAndTheCurrenciesOfABankAccount) {
  // A tag is found by currency and type letter together. A currency without a tag, a known
  // currency under another letter and an empty currency all give an empty string and no error.
  EXPECT_EQ(module->GetPosnTag(S("SUR"), S("Y")), S("MSUR"));
  EXPECT_EQ(module->GetPosnTag(S("PLT"), S("Y")), S("MPLT"));
  EXPECT_EQ(module->GetPosnTag(S("XAU"), S("Y")), QString());
  EXPECT_EQ(module->GetPosnTag(S("SUR"), S("X")), QString());
  EXPECT_EQ(module->GetPosnTag(QString(), S("Y")), QString());

  // Positions in platinum, yuan, dollars and roubles; euros have a tag but no
  // position, RUB a position under a tag it has none of.
  for (const char* curr : {"PLT", "CNY", "USD", "SUR"})
    AddPosition(kBankAcc, qPrintable(module->GetPosnTag(S(curr), S("Y"))), curr, 1.0, 0.0);
  // This row must not bring RUB into the list: a currency counts only if its own tag leads to a
  // position.
  AddPosition(kBankAcc, "MRUB", "RUB", 1.0, 0.0);
  foundation::StringList list;
  // An entry left from earlier use, to show that the list is cleared before it is filled.
  list.Add(S("stale"));
  module->GetCurrencyList(S(kFirm), S(kBankAcc), &list);
  QStringList got;
  for (int i = 0; i < list.Count(); ++i) got << list[i];
  // The positions were added as PLT, CNY, USD, SUR and come back the other way round, so the order
  // is that of the currencies' rank and not that of the rows.
  EXPECT_EQ(got, QStringList({"SUR", "USD", "CNY", "PLT"}));
  // A bank account without positions is no error here, unlike in GetAccountList: the four earlier
  // entries are removed and nothing is added.
  module->GetCurrencyList(S(kFirm), S("NOSUCHBANK"), &list);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_ANY_THROW(module->GetCurrencyList(S(kFirm), S(kBankAcc), nullptr));

  // Without ISCURR the fixed three, unsorted.
  risk::TAssetsTable* assets = module->DomainBuilder()->Assets();
  table::TVyxColumn* isCurr = assets->cIsCurr;
  // The column pointer belongs to the live assets table that the module reads. It is put back
  // right after the call and before the ASSERT, because a failed ASSERT leaves the test at once.
  // EUR appears in the result although the bank account has no euro position, so the fixed list
  // doesn't look at positions.
  assets->cIsCurr = nullptr;
  module->GetCurrencyList(S(kFirm), S(kBankAcc), &list);
  assets->cIsCurr = isCurr;
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list[0], S("EUR"));
  EXPECT_EQ(list[1], S("SUR"));
  EXPECT_EQ(list[2], S("USD"));
}

TEST_F(PositionsAccounts, TradingAndCollateralAccountsArePaired) {
  const rtl::Variant firm = S(kFirm);
  const rtl::Variant unassigned;
  const struct {
    const char* name;
    rtl::Variant firm;
    const char* account;
    // The expected values are the texts made by Text, so "" and "<unassigned>" mean different
    // things: an account that was found without a trading partner, against no answer at all.
    QString collateral, trading;
    bool isCollateral;
  } cases[] = {
      {"trading account with a partner", firm, "SIMTA0005T01", S("SIMTA0005C01"), S(""), false},
      {"its collateral account", firm, "SIMTA0005C01", S("SIMTA0005C01"), S("SIMTA0005T01"), true},
      {"trading account without a partner", firm, "SIMTA0005T02", S("<unassigned>"), S(""), false},
      {"clearing account on its own", firm, "SIMTA0005C99", S("SIMTA0005C99"), S(""), true},
      {"unknown account", firm, "NOSUCHACCT", S("<unassigned>"), S("<unassigned>"), false},
      {"empty account", firm, "", S("<unassigned>"), S("<unassigned>"), false},
      {"null firm", rtl::Variant::Null(), "SIMTA0005T01", S("<unassigned>"), S("<unassigned>"), false},
  };
  // Each row asks the three methods about one account, as their answers must agree. A collateral
  // account is its own collateral account, and so is SIMTA0005C99, which has no trading account. A
  // null firm finds nothing, even for an account that exists.
  for (const auto& c : cases) {
    EXPECT_EQ(Text(module->GetCpCollateralAccount(c.firm, S(c.account))), c.collateral) << c.name;
    EXPECT_EQ(Text(module->GetCpTradingAccount(c.firm, S(c.account))), c.trading) << c.name;
    EXPECT_EQ(module->IsCollateralAccount(c.firm, S(c.account)), c.isCollateral) << c.name;
  }
  // Settled on the account itself for a code cleared bilaterally or a
  // collateral account, else on the partner.
  EXPECT_EQ(Text(module->GetClearingAccount(firm, S("SIMTA0005T01"), S("Y0"))), S("SIMTA0005C01"));
  // T0 is not cleared centrally, so the trading account keeps the settlement although it has a
  // partner, where Y0 just above moves it to SIMTA0005C01.
  EXPECT_EQ(Text(module->GetClearingAccount(firm, S("SIMTA0005T01"), S("T0"))), S("SIMTA0005T01"));
  EXPECT_EQ(Text(module->GetClearingAccount(firm, S("SIMTA0005C01"), S("Y0"))), S("SIMTA0005C01"));
  // Y0 needs a collateral account and this one has no partner, so the answer is unassigned and not
  // the trading account itself.
  EXPECT_EQ(Text(module->GetClearingAccount(firm, S("SIMTA0005T02"), S("Y0"))), S("<unassigned>"));

  // Without a session there is no pairing view: the account answers for itself.
  Send(foundation::irZarelSessionClosed);
  // The same account answered "<unassigned>" in the table of cases above while the session was
  // open, so this result comes from the closed session alone.
  EXPECT_EQ(Text(module->GetCpCollateralAccount(firm, S("SIMTA0005T02"))), S("SIMTA0005T02"));
  Send(foundation::irZarelSessionOpened);

  // A TRDACC without the columns the pairing needs is a programming error.
  risk::TTrdAccTable* trdAccs = module->TrdAccs();
  table::TVyxColumn* main = trdAccs->cMainAccount;
  table::TVyxColumn* use = trdAccs->cFirmUse;
  // Both columns are taken away together, so the messages below also show which one each method
  // checks first: GetCpTradingAccount names MAINTRDACCID, and the other two name FIRMUSE.
  trdAccs->cMainAccount = nullptr;
  trdAccs->cFirmUse = nullptr;
  const auto assertion = [](auto&& Call) {
    try {
      Call();
    } catch (const rtl::EAssertionFailed& e) {
      // Keeps the first five words of the message, such as "TRDACC has no FIRMUSE column", and
      // leaves out whatever follows them.
      return e.Message().section(u' ', 0, 4);
    }
    return QString();
  };
  EXPECT_EQ(assertion([&] { module->GetCpTradingAccount(firm, S("SIMTA0005C01")); }),
            S("TRDACC has no MAINTRDACCID column"));
  EXPECT_EQ(assertion([&] { module->GetCpCollateralAccount(firm, S("SIMTA0005T01")); }),
            S("TRDACC has no FIRMUSE column"));
  EXPECT_EQ(assertion([&] { module->IsCollateralAccount(firm, S("SIMTA0005T01")); }),
            S("TRDACC has no FIRMUSE column"));
  // The columns belong to the live table, so they go back before the fixture closes the session.
  trdAccs->cMainAccount = main;
  trdAccs->cFirmUse = use;
}

TEST_F(PositionsAccounts, AccountListsAndTheirErrors) {
  foundation::StringList list;
  module->GetAccountList(&list, S(kFirm), S(kBankAcc));
  QStringList got;
  for (int i = 0; i < list.Count(); ++i) got << list[i];
  EXPECT_EQ(got, QStringList({"SIMTA0005C01", "SIMTA0005C99", "SIMTA0005T01", "SIMTA0005T02"}));
  // An empty result is an error here, and its text names the bank account only. A null bank
  // account is printed as nothing after the equals sign.
  EXPECT_EQ(LackOfData([&] { module->GetAccountList(&list, S(kFirm), S("NOSUCHBANK")); }),
            S("No trading accounts found (bankacc=NOSUCHBANK)"));
  EXPECT_EQ(LackOfData([&] { module->GetAccountList(&list, rtl::Variant::Null(), rtl::Variant::Null()); }),
            S("No trading accounts found (bankacc=)"));
  EXPECT_ANY_THROW(module->GetAccountList(nullptr, S(kFirm), S(kBankAcc)));

  // The clearing uses of the bank account's accounts, in TRDACC order.
  TDepoAccountList depo;
  // The letters choose the uses to take. U and C match one account each, and the two trading
  // accounts with the use N are left out.
  module->GetDepoAccountList(&depo, S(kFirm), S(kBankAcc), {u'U', u'C'});
  // Stops the test on a wrong size, since the lines below index the list.
  ASSERT_EQ(depo.size(), 2u);
  EXPECT_EQ(depo[0].Account, S("SIMTA0005C01"));
  EXPECT_EQ(depo[0].FirmUse, QChar(u'U'));
  EXPECT_EQ(depo[0].DepAcc, S("SIMDEP05"));
  EXPECT_EQ(depo[1].Account, S("SIMTA0005C99"));
  EXPECT_EQ(depo.GetAccounts(S("SIMDEP05"), u'U'), QStringList({"SIMTA0005C01"}));
  EXPECT_TRUE(depo.GetAccounts(S("SIMDEP01"), u'U').isEmpty());
  // Without letters every use; appended after what is there.
  module->GetDepoAccountList(&depo, S(kFirm), S(kBankAcc), {});
  // The two entries from the first call stay and all four accounts are added, 2 + 4 = 6. A caller
  // who wants a fresh list must therefore pass an empty one.
  EXPECT_EQ(depo.size(), 6u);
  EXPECT_EQ(depo.GetAccounts(S("SIMDEP05"), u'N'), QStringList({"SIMTA0005T01", "SIMTA0005T02"}));
  EXPECT_ANY_THROW(module->GetDepoAccountList(nullptr, S(kFirm), S(kBankAcc), {}));

  // The bank account's row, and the three ways to miss it.
  EXPECT_NE(module->FindBankAccRow(S("SIMBANK101")), nullptr);
  // An empty string and a null are both reported as an empty key, before any look-up, and differ
  // from a key that was given but has no row.
  EXPECT_EQ(LackOfData([&] { module->FindBankAccRow(S("")); }), S("Empty BankAccId specified"));
  EXPECT_EQ(LackOfData([&] { module->FindBankAccRow(rtl::Variant::Null()); }), S("Empty BankAccId specified"));
  EXPECT_EQ(LackOfData([&] { module->FindBankAccRow(S("NOSUCHBANK")); }), S("BankAccId NOSUCHBANK not found"));
  // This module was not completed, so it has no tables. Each method then names the table it lacks
  // and doesn't claim that the row is not there.
  Probe bare;
  EXPECT_EQ(LackOfData([&] { bare.FindBankAccRow(S("SIMBANK101")); }), S("BANKACC table not found"));
  EXPECT_EQ(LackOfData([&] { bare.GetAccountList(&list, S(kFirm), S(kBankAcc)); }), S("TRDACC table not found"));
  EXPECT_EQ(LackOfData([&] { bare.GetPosnTag(S("SUR"), S("Y")); }), S("POSTYPE table not found"));
}

TEST_F(PositionsAccounts, DepositAccountsByTheirType) {
  // Type Q is what makes the account a deposit account. The row is made here under kFirm, with
  // only the key and the type filled in.
  AddRow("TRDACC", {{"TRDACCID", S("SIMTA0001DEP")}, {"FIRMID", S(kFirm)}, {"TRDACCTYPE", S("Q")}});
  const struct {
    const char* name;
    rtl::Variant firm;
    const char* account;
    bool deposit;
  } cases[] = {
      {"deposit account", S(kFirm), "SIMTA0001DEP", true},
      {"own firm's deposit account by default", rtl::Variant(), "SIMTA0001DEP", true},
      {"client account", S(kFirm), "SIMTA0112345", false},
      {"own firm's client account by default", rtl::Variant(), "SIMTA0112345", false},
      {"no type", S(kFirm), "SIMTA0005T01", false},
      {"unknown account", S(kFirm), "NOSUCHACCT", false},
      {"null firm is kept", rtl::Variant::Null(), "SIMTA0001DEP", false},
  };
  // An unassigned firm stands for the own firm, so the account is still found. A null firm is a
  // value that was given and is not replaced, so the same account answers false.
  for (const auto& c : cases) {
    EXPECT_EQ(module->IsDepositAccount(c.firm, S(c.account)), c.deposit) << c.name;
    table::TVyxParams params;
    if (!c.firm.IsEmpty()) params.Add(S("TRDACCFIRMID"), c.firm);
    params.Add(S("ACCOUNT"), S(c.account));
    // The overload for parameters is checked only when a firm was put into them. A null firm
    // counts as given, is added, and must answer false here too.
    if (!c.firm.IsEmpty()) EXPECT_EQ(module->IsDepositAccount(&params), c.deposit) << c.name;
  }
  // The casts choose the overload, as a bare nullptr would fit both. Neither overload may follow
  // the pointer.
  EXPECT_FALSE(module->IsDepositAccount(static_cast<table::TVyxRecord*>(nullptr)));
  EXPECT_FALSE(module->IsDepositAccount(static_cast<table::TVyxParams*>(nullptr)));
}

TEST_F(PositionsAccounts, CollateralHoldingsListEachPairOnce) {
  // SIMA on both accounts of the pair, SIMB on the collateral account alone,
  // SIMC on the account without a partner, SIMA again on the clearing
  // account without one, and an empty holding.
  AddHolding("SIMA", "SIMTA0005T01", "N", int64_t(10), int64_t(10));
  // Together with the 10 on SIMTA0005T01 this makes two rows of one security on the two partners,
  // which must come out as a single entry with both quantities.
  AddHolding("SIMA", "SIMTA0005C01", "U", int64_t(4), int64_t(4));
  AddHolding("SIMB", "SIMTA0005C01", "U", int64_t(7), rtl::Variant::Null());
  AddHolding("SIMC", "SIMTA0005T02", "N", int64_t(5), int64_t(5));
  AddHolding("SIMA", "SIMTA0005C99", "C", int64_t(3), int64_t(3));
  AddHolding("SIMB", "SIMTA0005T01", "N", int64_t(0), rtl::Variant::Null());

  // The stale entry shows that the list is replaced and not added to.
  TCollateralHoldingsList list{{S("stale"), {}, 0, {}, 0}};
  module->GetCollateralHoldings(list, S(kFirm), S(kBankAcc));
  QStringList got;
  for (const TCollateralHoldings& h : list)
    got << QString::fromLatin1("%1 %2=%3 %4=%5")
               .arg(h.SecCode, h.TradingAccount)
               .arg(h.TradingQty)
               .arg(h.CollateralAccount)
               .arg(h.CollateralQty);
  // The entries are sorted because their order is not part of what is promised. SIMC and the 3 of
  // SIMA on SIMTA0005C99 are absent, as those accounts have no partner. SIMB is listed once, with
  // 0 on the trading side and 7 on the collateral side, although it too has two rows.
  got.sort();
  EXPECT_EQ(got, QStringList({"SIMA SIMTA0005T01=10 SIMTA0005C01=4", "SIMB SIMTA0005T01=0 SIMTA0005C01=7"}));

  // An unknown bank account empties the list without an error.
  module->GetCollateralHoldings(list, S(kFirm), S("NOSUCHBANK"));
  EXPECT_TRUE(list.empty());
}

TEST_F(PositionsAccounts, HoldingsFiltersOfABankAccount) {
  AddHolding("SIMA", "SIMTA0005T01", "N", int64_t(10), int64_t(10));
  AddHolding("SIMA", "SIMTA0005C01", "U", int64_t(4), int64_t(4));
  AddHolding("SIMA", "SIMTA0005C99", "C", int64_t(3), int64_t(3));
  table::TVyxTable* holdings = Table("ACCOUNT_BALANCE");
  // Builds a filter and runs it over the whole table, so rows of other accounts would show up if
  // they passed. A new account list is used for each call, declared ahead of the filter so that it
  // outlives it.
  const auto passing = [&](const QList<QChar>& Uses, const TmdlPositions::TAddFilterParam& Add) {
    TDepoAccountList depo;
    std::unique_ptr<table::TComplexFilter> filter =
        module->CreateHoldingsFilters(holdings, S(kFirm), S(kBankAcc), Uses, &depo, Add);
    QStringList accounts;
    for (int i = 0; i < holdings->Records()->Count(); ++i) {
      table::TVyxRecord* row = holdings->Records()->GetRecord(i);
      if (filter->Match(row)) accounts << table::AsString(row, S("ACCOUNT"));
    }
    accounts.sort();
    return accounts;
  };
  // No letters means no restriction by use, so all three accounts pass. With letters, only
  // accounts with one of those uses remain.
  EXPECT_EQ(passing({}, {}), QStringList({"SIMTA0005C01", "SIMTA0005C99", "SIMTA0005T01"}));
  EXPECT_EQ(passing({u'U'}, {}), QStringList({"SIMTA0005C01"}));
  EXPECT_EQ(passing({u'U', u'C'}, {}), QStringList({"SIMTA0005C01", "SIMTA0005C99"}));
  // The callback can add further conditions to the parameters of the filter. The three holdings
  // added above are all in SIMA, so asking for SIMB leaves nothing.
  EXPECT_EQ(passing({}, [](table::TVyxParams* P) { P->Add(S("SECCODE"), S("SIMB")); }), QStringList());
}

TEST_F(PositionsAccounts, HoldingsKeptPerDepositoryAccount) {
  // A holdings-like table without trading accounts: its rows are matched by
  // the depository accounts and uses of the bank account's trading accounts.
  mdtest::Store store;
  // The table has neither ACCOUNT nor BANKACCID, so the filter can't match the bank account
  // directly and must go through its trading accounts.
  table::TVyxTable* depo = mdtest::AddTable(store.get(), "DEPO_HOLDINGS",
                                            {{"FIRMID", table::dtAnsiString, 12},
                                             {"SECCODE", table::dtAnsiString, 12},
                                             {"DEPACCID", table::dtAnsiString, 12},
                                             {"FIRMUSE", table::dtChar, 1}});
  const auto row = [depo](const char* Firm, const char* DepAcc, const char* Use) {
    mdtest::AddRow(depo, {{"FIRMID", S(Firm)}, {"SECCODE", S("SIMA")}, {"DEPACCID", S(DepAcc)}, {"FIRMUSE", S(Use)}});
  };
  // Two rows should match by depository account and use, the third differs in the depository
  // account and the fourth only in the firm.
  row(kFirm, "SIMDEP05", "U");
  row(kFirm, "SIMDEP05", "N");
  row(kFirm, "SIMDEP01", "N");
  row("MC0002000000", "SIMDEP05", "U");
  const auto passing = [&](const char* BankAcc, const QList<QChar>& Uses, size_t Accounts) {
    TDepoAccountList accounts;
    std::unique_ptr<table::TComplexFilter> filter =
        module->CreateHoldingsFilters(depo, S(kFirm), S(BankAcc), Uses, &accounts, {});
    // The accounts gathered on the way are checked too: four without letters, one for U, and none
    // for the unknown bank account.
    EXPECT_EQ(accounts.size(), Accounts) << BankAcc;
    QStringList rows;
    for (int i = 0; i < depo->Records()->Count(); ++i) {
      table::TVyxRecord* r = depo->Records()->GetRecord(i);
      if (filter->Match(r)) rows << table::AsString(r, S("DEPACCID")) + u'/' + table::AsString(r, S("FIRMUSE"));
    }
    return rows;
  };
  // SIMDEP01 is left out because none of this bank account's trading accounts is kept there, and
  // the other firm's row is left out although its depository account and use would match. The rows
  // come in table order.
  EXPECT_EQ(passing(kBankAcc, {}, 4), QStringList({"SIMDEP05/U", "SIMDEP05/N"}));
  EXPECT_EQ(passing(kBankAcc, {u'U'}, 1), QStringList({"SIMDEP05/U"}));
  // No trading account on the bank account: every row of the firm.
  EXPECT_EQ(passing("NOSUCHBANK", {}, 0), QStringList({"SIMDEP05/U", "SIMDEP05/N", "SIMDEP01/N"}));
}

TEST_F(PositionsAccounts, RiskCurrenciesHaveALevelOneRange) {
  // SetUp doesn't wait for this table, so the test does. Asking before the ranges arrive could
  // make USD look like a currency without one.
  ASSERT_TRUE(zyntest::WaitUntil([this] { return Table("RM_PRICERANGE")->Records()->Count() > 0; }));
  EXPECT_TRUE(module->HasRmsCurrency(S("USD")));
  EXPECT_FALSE(module->HasRmsCurrency(S("EUR")));
  EXPECT_FALSE(module->HasRmsCurrency(QString()));
}

TEST_F(PositionsAccounts, CcpRepoDiscountOfASecurity) {
  table::TVyxTable* assets = Table("ASSETS");
  table::TVyxRecord* sima = assets->Records()->Find({S("SIMA")});
  ASSERT_NE(sima, nullptr);
  // An existing row is changed between Edit and Post, unlike a new one, which is filled and then
  // added.
  sima->Edit();
  sima->SetDataN(S("REPODISCOUNT"), 12.5);
  sima->Post();
  table::TVyxTable* securities = Table("SECURITIES");
  table::TVyxColumn* asset = securities->Columns()->Find(S("ASSET"));
  ASSERT_NE(asset, nullptr);
  table::TVyxRecord* withAsset = nullptr;
  table::TVyxRecord* other = nullptr;
  // Looks for one security on SIMA and one on another asset, and stops once it has both. Until
  // then later rows replace earlier ones in either pointer.
  for (int i = 0; i < securities->Records()->Count() && !(withAsset && other); ++i) {
    table::TVyxRecord* row = securities->Records()->GetRecord(i);
    (table::AsString(row, asset) == u"SIMA" ? withAsset : other) = row;
  }
  ASSERT_NE(withAsset, nullptr);
  // The security is asked, but the 12.5 stands on the row of its asset, so the module has to go
  // from one to the other through ASSET.
  EXPECT_EQ(module->DefaultCcpRepoDiscount(withAsset), 12.5);
  EXPECT_EQ(module->DefaultCcpRepoDiscount(nullptr), 0);
  // Checked only if the other security has no asset. One with a different asset may have a
  // discount of its own, so nothing could be expected of it.
  if (other && table::AsString(other, asset).isEmpty()) EXPECT_EQ(module->DefaultCcpRepoDiscount(other), 0);
}

}  // namespace positions_accounts_test
}  // namespace edition
