// The model builders and the provider over a session logged on to the
// simulated market: fixture rows written into the session's risk tables
// (cleared first) become the domain, the wealth and a calculator's individual
// data; the spread synthesis rewrites ASSETS; the provider caches and forgets;
// the active orders of an orders table are fed. One test builds the domain
// over the simulator's own risk tables as loaded, and times it.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <cmath>
#include <cstdio>

#include "connection/session/simulated_session.h"
#include "forms/forms_test_helpers.h"
#include "risk/calculator.h"
#include "risk/domain.h"
#include "risk/risk_consts.h"
#include "risk/trading/model_builders.h"
#include "risk/trading/model_provider.h"
#include "risk/wealth.h"
#include "stand_in_provider.h"
#include "table/error.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"

namespace risk {
namespace {

using table::TVyxRecord;
using table::TVyxTable;
using Values = std::initializer_list<std::pair<const char*, rtl::Variant>>;

// The firm and bank account that most fixture rows carry and that wealth and calculators are built
// for. Rows with another BANKACCID are planted to be left out.
const QString kFirm = QStringLiteral("MC0001000000");
const QString kBank = QStringLiteral("SIMBANK101");

// Each test gets its own fixture object and its own started session, so tables cleared, replaced
// or added in one test do not reach the next. Fixtures write to the same tables, found through
// fManager, that the builders read.
class BuildersOnSimulator : public ::testing::Test, protected zyntest::SimulatedSession {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    Start();
    // A failed logon is fatal here: gtest then skips the test body, which would otherwise run with
    // today still 0 and no market tables.
    ASSERT_TRUE(LogonToLayeredMarket()) << fReports.join(u'\n').toStdString();
    // The time of day is dropped so that today + n is a whole day. The tests compare day counts
    // such as Days and Shift exactly.
    today = std::floor(fManager->TradeSessionDate());
  }
  void TearDown() override { Stop(); }

  // Callers that may meet a missing table check the result for null, as Fresh and
  // EmptyDomainTables do; Asset and the tests that call this directly rely on the table being
  // there.
  TVyxTable* Table(const char* Name) const { return fManager->FindVyxTable(QString::fromLatin1(Name)); }
  // The session's table emptied for a fixture.
  TVyxTable* Fresh(const char* Name) {
    TVyxTable* t = Table(Name);
    // ASSERT_NE would not compile in a function that returns a value, so a missing table is only
    // recorded as a failure. The check below avoids the null and the caller still receives it.
    EXPECT_NE(t, nullptr) << Name;
    if (t) t->Clear();
    return t;
  }
  // Values are set by column name, and columns not listed keep what NewRow gave them. The row is
  // filled before it is added, so its key columns are in place by then. The table's record list
  // takes ownership; the returned pointer is only borrowed.
  static TVyxRecord* Put(TVyxTable* Table, Values Row) {
    table::VyxPtr<TVyxRecord> row(Table->NewRow(true));
    for (const auto& [name, value] : Row) row->SetDataN(QString::fromLatin1(name), value);
    return Table->Records()->Add(std::move(row));
  }
  // A table the market lacks, added to the session's store for the test.
  TVyxTable* AddTable(const char* Name, std::initializer_list<std::pair<const char*, table::TVyxDataType>> Columns,
                      const char* Key) {
    // The market's own table of that name leaves the store before the test's takes its place.
    if (TVyxTable* market = fStore->Tables()->FindTable(QString::fromLatin1(Name)))
      fStore->Tables()->Delete(fStore->Tables()->IndexOf(market));
    TVyxTable* t = fStore->Tables()->Add(QString::fromLatin1(Name));
    for (const auto& [name, type] : Columns) {
      table::TVyxColumn* c = t->Columns()->Add(QString::fromLatin1(name), type);
      // Twelve characters are just enough for the longest code used, kFirm; a longer fixture value
      // needs a larger length here.
      if (type == table::dtAnsiString) c->SetLength(12);
      // Nulls are allowed so that a test can leave columns out of a row, which is how missing
      // rates, balances and parameters are expressed.
      c->SetAllowNull(true);
    }
    // The key is set after the columns because it names them. Several columns go in one string,
    // separated by commas, as in FIRMID,ACCOUNT,BANKACCID,ASSET.
    t->SetPrimaryKey(QString::fromLatin1(Key));
    return t;
  }
  // Call this before writing domain rows: the tests check exact counts, and rows of the market's
  // own would add to them. A table the market does not have is passed over.
  void EmptyDomainTables() {
    for (const char* name : {"ASSETS", "RM_PRICERANGE", "RM_INDICATIVE", "RM_PRODUCT_SPREAD", "GCPOOL",
                             "GCPOOLASSET", "SECACCINT", "BENCHMARKS"})
      if (TVyxTable* t = Table(name)) t->Clear();
  }
  // Type decides how the builder treats the row: S and C rows become assets, K rows spread groups,
  // and an L row with two members a product spread. RC is a percentage on K and L rows (20 gives a
  // discount of 0.2) and a fallback rate on the others.
  TVyxRecord* Asset(const QString& Code, const char* Type, double RC = 0, double RcRub = 1,
                    const QString& Group = QString()) {
    // An empty Group is stored as null, not as an empty string, so the asset belongs to no group.
    return Put(Table("ASSETS"), {{"ASSET", Code},
                                 {"NAME", Code + QStringLiteral(" name")},
                                 {"ASSETTYPE", QString::fromLatin1(Type)},
                                 {"DECIMALS", 2},
                                 {"RCRUB", RcRub},
                                 {"RC", RC},
                                 {"COLLATERAL", QStringLiteral("Y")},
                                 {"GROUPASSET", Group.isEmpty() ? rtl::Variant::Null() : rtl::Variant(Group)}});
  }
  // Builds from the rows already in the tables, without calling Setup. The builder dies on return
  // while the domain lives on. If Build throws ELackOfData, the unique_ptr frees the half-filled
  // domain and the exception reaches the test.
  std::unique_ptr<TRMDomain> BuildDomain(TRMSystemType Type = stStock) {
    TRMDomainBuilder builder(Type, fManager.get());
    auto domain = std::make_unique<TRMDomain>();
    builder.Build(domain.get());
    return domain;
  }

  // Trading date of the session as a day number without time, set by SetUp; fixture dates are
  // offsets from it.
  double today = 0;
};

// Follows one spread through both stages. SynthesizeSpreads turns the row A1, B2, 0.25 into an L
// asset A1_B2 in ASSETS and makes it the group of both members; Build then reads that L asset back
// as a product spread with a discount of 0.25.
TEST_F(BuildersOnSimulator, SpreadRowBecomesAnLAssetAndAProductSpread) {
  EmptyDomainTables();
  Asset(QStringLiteral("A1"), "S");
  Asset(QStringLiteral("B2"), "S");
  Put(Table("RM_PRODUCT_SPREAD"), {{"ASSET", QStringLiteral("A1")}, {"ASSET2", QStringLiteral("B2")}, {"COEF", 0.25}});
  TRMDomainBuilder builder(stStock, fManager.get());
  builder.SynthesizeSpreads(Table("RM_PRODUCT_SPREAD")->DefaultView());
  // A second pass edits the same row rather than adding another.
  builder.SynthesizeSpreads(Table("RM_PRODUCT_SPREAD")->DefaultView());

  TAssetsTable* assets = builder.Assets();
  // A1, B2 and the one pseudo asset. A second pass that added a row would give four.
  ASSERT_EQ(assets->Table()->Records()->Count(), 3);
  TVyxRecord* pseudo = assets->Find(QStringLiteral("A1_B2"));
  ASSERT_NE(pseudo, nullptr);
  EXPECT_EQ(table::AsString(pseudo, assets->cType), QStringLiteral("L"));
  // ASSETS holds the rate in percent, so the coefficient 0.25 is stored as 25; the build divides
  // it by 100 again.
  EXPECT_DOUBLE_EQ(table::AsDouble(pseudo, assets->cRC), 25);
  EXPECT_EQ(table::AsInteger(pseudo, assets->cDecimals), pseudo->Decimals());
  EXPECT_EQ(table::AsString(pseudo, assets->cName), QStringLiteral("Interprod. spread A1/B2"));
  for (const char* member : {"A1", "B2"})
    EXPECT_EQ(table::AsString(assets->Find(QString::fromLatin1(member)), assets->cGroupAsset), QStringLiteral("A1_B2"))
        << member;

  // This is a new builder, so what it knows of the spread comes from the tables and not from the
  // state of the first builder.
  std::unique_ptr<TRMDomain> domain = BuildDomain();
  TRMProductSpread* spread = domain->ProductSpreads()->Find(QStringLiteral("A1"), QStringLiteral("B2"));
  ASSERT_NE(spread, nullptr);
  EXPECT_DOUBLE_EQ(spread->Discount, 0.25);
  // The pseudo asset only carries the spread. It must appear neither as a tradable asset nor as a
  // spread group, though it is a row of ASSETS and the GROUPASSET of both members.
  EXPECT_EQ(domain->Assets()->Find(QStringLiteral("A1_B2")), nullptr);
  EXPECT_EQ(domain->SpreadGroups()->Find(QStringLiteral("A1_B2")), nullptr);
  EXPECT_NE(domain->Assets()->Find(QStringLiteral("A1")), nullptr);
}

// A product spread joins a pair, so an L asset with three members gives none, and no error either.
// The members still become assets: the count of 3 is M1, M2 and M3, without L3 itself.
TEST_F(BuildersOnSimulator, AnLAssetWithThreeMembersAddsNoSpread) {
  EmptyDomainTables();
  const QString l = QStringLiteral("L3");
  Asset(l, "L", 30);
  for (const char* code : {"M1", "M2", "M3"}) Asset(QString::fromLatin1(code), "S", 0, 1, l);
  std::unique_ptr<TRMDomain> domain = BuildDomain();
  EXPECT_EQ(domain->ProductSpreads()->Count(), 0);
  EXPECT_EQ(domain->Assets()->Count(), 3);
}

// The chain is S1 in KSUB in KTOP. GROUPASSET on an ordinary asset names its spread group, while
// on a K asset it names the parent group.
TEST_F(BuildersOnSimulator, KAssetsBecomeGroupsWithTheirMembersAndParents) {
  EmptyDomainTables();
  Asset(QStringLiteral("KTOP"), "K", 40);
  Asset(QStringLiteral("KSUB"), "K", 20, 1, QStringLiteral("KTOP"));
  Asset(QStringLiteral("S1"), "S", 0, 1, QStringLiteral("KSUB"));
  std::unique_ptr<TRMDomain> domain = BuildDomain();
  TRMGroup* top = domain->SpreadGroups()->Find(QStringLiteral("KTOP"));
  TRMGroup* sub = domain->SpreadGroups()->Find(QStringLiteral("KSUB"));
  ASSERT_NE(top, nullptr);
  ASSERT_NE(sub, nullptr);
  EXPECT_DOUBLE_EQ(sub->Discount, 0.2);
  // Pointers are compared, so the parent must be the very object held in SpreadGroups, not another
  // group with the same code.
  EXPECT_EQ(sub->Parent, top);
  EXPECT_EQ(top->Parent, nullptr);
  EXPECT_EQ(domain->Assets()->Find(QStringLiteral("S1"))->SpreadGroup, sub);
  EXPECT_EQ(domain->Assets()->Find(QStringLiteral("KTOP")), nullptr);
}

// One asset naming an unknown group stops the whole build; the asset is not quietly left
// ungrouped.
TEST_F(BuildersOnSimulator, AGroupThatIsNeitherKNorLIsLackOfData) {
  EmptyDomainTables();
  Asset(QStringLiteral("S1"), "S", 0, 1, QStringLiteral("NOGROUP"));
  // The exception is caught by hand because its text is checked too: it has to name the missing
  // group.
  try {
    BuildDomain();
    FAIL() << "no error";
  } catch (const ELackOfData& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("No asset group NOGROUP"));
  }
}

// Zero in RCRUB counts as no rate. S1 has RCRUB 0 and RC 3.5 and gets 3.5; S2 has both, and its
// RCRUB of 7 wins over the same RC.
TEST_F(BuildersOnSimulator, CentralRateFallsBackToRCWhenRCRUBIsZero) {
  EmptyDomainTables();
  Asset(QStringLiteral("S1"), "S", 3.5, 0);
  Asset(QStringLiteral("S2"), "S", 3.5, 7);
  std::unique_ptr<TRMDomain> domain = BuildDomain();
  EXPECT_DOUBLE_EQ(domain->Assets()->Find(QStringLiteral("S1"))->CentralRate, 3.5);
  EXPECT_DOUBLE_EQ(domain->Assets()->Find(QStringLiteral("S2"))->CentralRate, 7);
}

// Without ASSETTYPE the market decides the kind; a stock market's assets must
// carry REPODISCOUNT.
TEST_F(BuildersOnSimulator, AssetKindWithoutAssetTypeFollowsTheSystemType) {
  // With ASSETS emptied, X1 exists only in RISK_ASSETS, so finding it in the domain shows that the
  // builder takes its assets from that table when the store has it.
  EmptyDomainTables();
  TVyxTable* own = AddTable("RISK_ASSETS",
                            {{"ASSET", table::dtAnsiString}, {"DECIMALS", table::dtInteger}, {"RCRUB", table::dtDouble},
                             {"RC", table::dtDouble}, {"COLLATERAL", table::dtAnsiString},
                             {"REPODISCOUNT", table::dtDouble}},
                            "ASSET");
  // COLLATERAL and REPODISCOUNT stay null here. The stock case needs the REPODISCOUNT column to
  // exist, not a value in it.
  Put(own, {{"ASSET", QStringLiteral("X1")}, {"DECIMALS", 2}, {"RCRUB", 1.0}, {"RC", 1.0}});
  struct Case {
    TRMSystemType type;
    char16_t kind;
  };
  // The same row gives kind C on a currency market, but the unknown kind ? on a stock market,
  // where the system type alone does not settle it.
  for (const Case& c : {Case{stCurrency, u'C'}, Case{stStock, u'?'}}) {
    std::unique_ptr<TRMDomain> domain = BuildDomain(c.type);
    ASSERT_NE(domain->Assets()->Find(QStringLiteral("X1")), nullptr);
    EXPECT_EQ(domain->Assets()->Find(QStringLiteral("X1"))->AssetType, QChar(c.kind)) << int(c.type);
  }
  // The pointer own is dead from here on; the next table takes the same name with one column
  // fewer.
  table::TVyxItem::Free(own);
  TVyxTable* bare = AddTable("RISK_ASSETS",
                             {{"ASSET", table::dtAnsiString}, {"DECIMALS", table::dtInteger}, {"RCRUB", table::dtDouble},
                              {"RC", table::dtDouble}, {"COLLATERAL", table::dtAnsiString}},
                             "ASSET");
  // The column check sits in the constructor, so a stock builder fails before any Build. The
  // currency builder below accepts the same table.
  EXPECT_THROW(TRMDomainBuilder(stStock, fManager.get()), table::EVyxError);
  EXPECT_NO_THROW(TRMDomainBuilder(stCurrency, fManager.get()));
  table::TVyxItem::Free(bare);
}

// Of the USD rows dated -1, 0, +2 and +5 days, yesterday's is dropped as past and the last for
// having no rates, which leaves days 0 and 2.
TEST_F(BuildersOnSimulator, IndicativesOfThePastAreSkippedAndTodayIsDayZero) {
  EmptyDomainTables();
  Asset(QStringLiteral("USD"), "C", 90, 90);
  TVyxTable* rates = Table("RM_INDICATIVE");
  for (double date : {today - 1, today, today + 2})
    Put(rates, {{"ASSET", QStringLiteral("USD")}, {"DATE", rtl::Variant::FromDate(date)}, {"NUM", 1},
                {"LRATE_RUB", 15.0}, {"CRATE_RUB", 16.0}, {"HRATE_RUB", 17.0}});
  // An unknown asset and a row without rates are skipped too.
  Put(rates, {{"ASSET", QStringLiteral("ZZZ")}, {"DATE", rtl::Variant::FromDate(today)}, {"NUM", 1},
              {"LRATE_RUB", 1.0}, {"CRATE_RUB", 1.0}, {"HRATE_RUB", 1.0}});
  // Only the rates are missing; the asset is known and the date lies ahead. Had the row been
  // taken, the count would be 3.
  Put(rates, {{"ASSET", QStringLiteral("USD")}, {"DATE", rtl::Variant::FromDate(today + 5)}, {"NUM", 1}});
  std::unique_ptr<TRMDomain> domain = BuildDomain();
  TRMIndicatives* list = domain->Assets()->Find(QStringLiteral("USD"))->Indicatives();
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(list->GetItem(0)->Days, 0);
  EXPECT_EQ(list->GetItem(1)->Days, 2);
  TRMIndicativeRange* tier = list->GetItem(0)->GetRange(0);
  EXPECT_DOUBLE_EQ(tier->CRateRub(), 16);
  // The fixture row sets no limit, and its only tier is then open-ended: it reaches up to
  // MAX_MONEY_VALUE.
  EXPECT_DOUBLE_EQ(tier->Limit(), MAX_MONEY_VALUE);
}

// Holdings come from RM_HOLD and money from RM_POSN. A holding with an empty ACCOUNT, and money,
// whose fixture row names no account, both land in the account called DEFAULT.
TEST_F(BuildersOnSimulator, StockHoldingsGoToTheirAccountAndMoneyToDefault) {
  TVyxTable* hold = Fresh("RM_HOLD");
  TVyxTable* posn = Fresh("RM_POSN");
  auto holding = [&](const char* Account, const char* Asset, double Value, const char* Bank = "SIMBANK101") {
    Put(hold, {{"FIRMID", kFirm}, {"ACCOUNT", QString::fromLatin1(Account)}, {"BANKACCID", QString::fromLatin1(Bank)},
               {"ASSET", QString::fromLatin1(Asset)}, {"DATE", rtl::Variant::FromDate(today)},
               {"RMPOSTYPE", QStringLiteral("D")}, {"VALUE", Value}});
  };
  holding("A7", "SIMA", 500);
  holding("", "SIMB", 40);
  holding("A7", "SIMC", 0);                       // nothing for a zero amount
  holding("A7", "SIMD", 9, "SIMBANK999");         // another bank account
  Put(posn, {{"FIRMID", kFirm}, {"BANKACCID", kBank}, {"ASSET", QStringLiteral("RUB")},
             {"DATE", rtl::Variant::FromDate(today + 1)}, {"RMPOSTYPE", QStringLiteral("T")}, {"NETTO", 1000.0}});

  TRMWealthBuilder builder(stStock, fManager.get());
  TRMWealth wealth(nullptr, kFirm, kBank);
  builder.Build(&wealth);
  // A7 and DEFAULT only.
  ASSERT_EQ(wealth.Accounts().Count(), 2);
  TRMWealth::TAccount* a7 = wealth.GetAccount(QStringLiteral("A7"));
  // SIMA alone is left in A7: SIMC has a zero amount and SIMD belongs to another bank account.
  ASSERT_EQ(a7->Assets().Count(), 1);
  EXPECT_DOUBLE_EQ(a7->GetAsset(QStringLiteral("SIMA"))->TotalCurrent(0, true), 500);
  TRMWealth::TAccount* def = wealth.GetAccount(QStringLiteral("DEFAULT"));
  EXPECT_DOUBLE_EQ(def->GetAsset(QStringLiteral("SIMB"))->TotalCurrent(0, true), 40);
  TRMWealth::TEntry* money = def->GetAsset(QStringLiteral("RUB"))->EntryAt(0);
  // The shift is the row's date less the trading date: the RUB row is dated today + 1, so 1.
  EXPECT_EQ(money->Shift(), 1);
  EXPECT_EQ(money->PosType(), QChar(u'T'));
  EXPECT_DOUBLE_EQ(money->Current(), 1000);

  // A currency market with RM_POSN reads no holdings.
  TRMWealthBuilder currency(stCurrency, fManager.get());
  // A separate wealth is filled, so that accounts from the stock build cannot be counted here.
  TRMWealth money2(nullptr, kFirm, kBank);
  currency.Build(&money2);
  // DEFAULT with its money is the only account. If RM_HOLD were read as well, A7 would make it
  // two.
  EXPECT_EQ(money2.Accounts().Count(), 1);
}

// Unlike indicatives, where past rows are skipped, a past balance is an error, since leaving it
// out would misstate the wealth. RM_HOLD is emptied so that RM_POSN is the only possible source of
// the error.
TEST_F(BuildersOnSimulator, ABalanceDatedInThePastStopsTheWealth) {
  Fresh("RM_HOLD");
  TVyxTable* posn = Fresh("RM_POSN");
  Put(posn, {{"FIRMID", kFirm}, {"BANKACCID", kBank}, {"ASSET", QStringLiteral("RUB")},
             {"DATE", rtl::Variant::FromDate(today - 1)}, {"RMPOSTYPE", QStringLiteral("D")}, {"NETTO", 5.0}});
  TRMWealthBuilder builder(stStock, fManager.get());
  TRMWealth wealth(nullptr, kFirm, kBank);
  try {
    builder.Build(&wealth);
    FAIL() << "no error";
  } catch (const ELackOfData& e) {
    // The message is checked in two pieces because the dates inside it change with the session's
    // trading date.
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("RM_POSN table contains a record for RUB with a date ")))
        << e.Message().toStdString();
    EXPECT_TRUE(e.Message().contains(QStringLiteral("in the past, but today is ")));
  }
}

// A row stores only where its level begins, so each upper bound comes from the next level. Level 1
// begins at 0 and ends at 1000, where level 2 begins; level 2 ends at 5000.
TEST_F(BuildersOnSimulator, CustomLevelsEndWhereTheNextLevelBegins) {
  EmptyDomainTables();
  Asset(QStringLiteral("SIMA"), "S", 100, 100);
  TVyxTable* custom = AddTable("RM_TRDACC_PRICERANGE",
                               {{"FIRMID", table::dtAnsiString}, {"ACCOUNT", table::dtAnsiString},
                                {"BANKACCID", table::dtAnsiString}, {"ASSET", table::dtAnsiString},
                                {"NUM", table::dtInteger}, {"LIMITBEGIN", table::dtDouble},
                                {"RTL_RUB", table::dtDouble}, {"RTH_RUB", table::dtDouble},
                                {"STATUS", table::dtAnsiString}},
                               "FIRMID,ACCOUNT,BANKACCID,ASSET,NUM");
  struct Level {
    int num;
    double begin;
    const char* status;
  };
  // Level 4 has status N and must be ignored altogether: it gives no range, and its begin of 9000
  // must not close level 3, which therefore runs to MAX_MONEY_VALUE.
  for (const Level& l : {Level{1, 0, "A"}, Level{2, 1000, "A"}, Level{3, 5000, "A"}, Level{4, 9000, "N"}})
    Put(custom, {{"FIRMID", kFirm}, {"ACCOUNT", QStringLiteral("A7")}, {"BANKACCID", kBank},
                 {"ASSET", QStringLiteral("SIMA")}, {"NUM", l.num}, {"LIMITBEGIN", l.begin}, {"RTL_RUB", 90.0},
                 {"RTH_RUB", 110.0}, {"STATUS", QString::fromLatin1(l.status)}});
  std::unique_ptr<TRMDomain> domain = BuildDomain();
  TRMCalculatorBuilder builder(stStock, fManager.get());
  TRMCalculator calc(domain.get(), kFirm, kBank);
  // Populate adds the individual data to a calculator that already has its domain, firm and bank
  // account; those last two select the rows.
  builder.Populate(&calc);
  struct Case {
    int level;
    double bound;
  };
  for (const Case& c : {Case{1, 1000}, Case{2, 5000}, Case{3, MAX_MONEY_VALUE}}) {
    TRMCustomPriceRange* range = calc.CustomRanges()->Find(QStringLiteral("SIMA"), c.level);
    ASSERT_NE(range, nullptr) << c.level;
    EXPECT_DOUBLE_EQ(range->Limit, c.bound) << c.level;
  }
  EXPECT_EQ(calc.CustomRanges()->Find(QStringLiteral("SIMA"), 4), nullptr);
}

// Two rows for the same asset differ in bank account, and only the one for kBank may be loaded.
// Its empty ACCOUNT turns into DEFAULT, the name the lookup below uses.
TEST_F(BuildersOnSimulator, IndividualParametersOfTheBankAccount) {
  EmptyDomainTables();
  Asset(QStringLiteral("SIMA"), "S", 100, 100);
  TVyxTable* trdacc = AddTable("RM_TRDACC",
                               {{"FIRMID", table::dtAnsiString}, {"ACCOUNT", table::dtAnsiString},
                                {"BANKACCID", table::dtAnsiString}, {"ASSET", table::dtAnsiString},
                                {"K_EXCH", table::dtDouble}, {"COLLATERAL", table::dtAnsiString},
                                {"SPREAD", table::dtDouble}},
                               "FIRMID,ACCOUNT,BANKACCID,ASSET");
  Put(trdacc, {{"FIRMID", kFirm}, {"ACCOUNT", QStringLiteral("")}, {"BANKACCID", kBank},
               {"ASSET", QStringLiteral("SIMA")}, {"K_EXCH", 1.5}, {"COLLATERAL", QStringLiteral("N")},
               {"SPREAD", 0.1}});
  Put(trdacc, {{"FIRMID", kFirm}, {"ACCOUNT", QStringLiteral("A7")}, {"BANKACCID", QStringLiteral("OTHER")},
               {"ASSET", QStringLiteral("SIMA")}, {"K_EXCH", 3.0}});
  std::unique_ptr<TRMDomain> domain = BuildDomain();
  TRMCalculatorBuilder builder(stStock, fManager.get());
  TRMCalculator calc(domain.get(), kFirm, kBank);
  builder.Populate(&calc);
  ASSERT_EQ(calc.Individuals()->Count(), 1);
  TRMIndividual* item = calc.Individuals()->Find(QStringLiteral("DEFAULT"), QStringLiteral("SIMA"));
  ASSERT_NE(item, nullptr);
  EXPECT_DOUBLE_EQ(item->KExch, 1.5);
  // The table has no column for this factor, so it stays at the neutral 1.
  EXPECT_DOUBLE_EQ(item->KUser, 1);
  EXPECT_FALSE(item->IsCollateral);
  // The row does give a COLLATERAL value, which makes the setting active even though the value
  // itself is N. The two flags must be read together.
  EXPECT_TRUE(item->IsCollateralActive);
  EXPECT_TRUE(item->SpreadActive);
  // No column supplies a percentage, and -1 marks it as not given; 0 would look like a real
  // percentage.
  EXPECT_DOUBLE_EQ(item->CollateralPercent, -1);
}

// The cache is keyed by bank account alone. A request with another firm returns the first object,
// which keeps the firm it was built with, and the build counter stays at 1.
TEST_F(BuildersOnSimulator, ProviderKeysTheWealthByBankAccountAndForgetsFreedObjects) {
  Fresh("RM_HOLD");
  Fresh("RM_POSN");
  risktest::StandInProvider provider(fManager.get(), stStock);
  TRMWealth* first = provider.GetWealth(kFirm, kBank);
  EXPECT_EQ(provider.GetWealth(QStringLiteral("MC0002000000"), kBank), first);
  EXPECT_EQ(first->FirmID(), kFirm);
  EXPECT_EQ(provider.wealthBuilds, 1);
  // Deleting the object from outside must also drop it from the provider. Otherwise the next
  // GetWealth would hand out a dangling pointer instead of building again.
  delete first;
  EXPECT_EQ(provider.WealthCount(), 0);
  TRMWealth* second = provider.GetWealth(kFirm, kBank);
  EXPECT_EQ(provider.wealthBuilds, 2);
  EXPECT_EQ(second->Number(), kBank);

  TRMDomain* domain = provider.GetDomain();
  EXPECT_EQ(provider.GetDomain(), domain);
  // The same rule holds for the domain: two requests share one build, and the request after the
  // delete makes the second.
  delete domain;
  provider.GetDomain();
  EXPECT_EQ(provider.domainBuilds, 2);
}

// Both builds are made to fail, the wealth by a balance dated three days back and the domain by an
// asset in an unknown group.
TEST_F(BuildersOnSimulator, AFailedBuildLeavesNothingCached) {
  Fresh("RM_HOLD");
  TVyxTable* posn = Fresh("RM_POSN");
  Put(posn, {{"FIRMID", kFirm}, {"BANKACCID", kBank}, {"ASSET", QStringLiteral("RUB")},
             {"DATE", rtl::Variant::FromDate(today - 3)}, {"RMPOSTYPE", QStringLiteral("D")}, {"NETTO", 5.0}});
  EmptyDomainTables();
  Asset(QStringLiteral("S1"), "S", 0, 1, QStringLiteral("NOGROUP"));
  risktest::StandInProvider provider(fManager.get(), stStock);
  EXPECT_THROW(provider.GetWealth(kFirm, kBank), ELackOfData);
  EXPECT_EQ(provider.WealthCount(), 0);
  EXPECT_THROW(provider.GetDomain(), ELackOfData);
  // The repeated call must throw again. A cached half-built domain would be returned here without
  // an error, and the counter below would stay at 1 instead of 2.
  EXPECT_THROW(provider.GetDomain(), ELackOfData);
  EXPECT_EQ(provider.domainBuilds, 2);
}

TEST_F(BuildersOnSimulator, FeedActiveOrdersTakesOpenOrdersOfTheBankAccountWithABalance) {
  // The securities have to be loaded first, because an order is taken only if its SECBOARD and
  // SECCODE name a known security.
  ASSERT_TRUE(Load("SECURITIES"));
  Fresh("RM_HOLD");
  Fresh("RM_POSN");
  TVyxTable* orders = AddTable("UTL_ORDERS",
                               {{"ORDERNO", table::dtInteger}, {"FIRMID", table::dtAnsiString},
                                {"ACCOUNT", table::dtAnsiString}, {"STATUS", table::dtAnsiString},
                                {"SECBOARD", table::dtAnsiString}, {"SECCODE", table::dtAnsiString},
                                {"BUYSELL", table::dtAnsiString}, {"QUANTITY", table::dtInteger},
                                {"BALANCE", table::dtInteger}, {"BANKACCID", table::dtAnsiString}},
                               "ORDERNO");
  struct Order {
    int no;
    const char* status;
    const char* bank;
    bool balance;
    const char* code;
  };
  // Orders 1 and 6 meet every condition. Each of the others breaks just one: 2 has status M, 3
  // another bank account, 4 a null balance and 5 an unknown security.
  const Order rows[] = {{1, "O", "SIMBANK101", true, "SIMA"},  {2, "M", "SIMBANK101", true, "SIMA"},
                        {3, "O", "SIMBANK999", true, "SIMA"},  {4, "O", "SIMBANK101", false, "SIMA"},
                        {5, "O", "SIMBANK101", true, "NOSUCH"}, {6, "O", "SIMBANK101", true, "SIMB"}};
  for (const Order& o : rows)
    Put(orders, {{"ORDERNO", o.no}, {"FIRMID", kFirm}, {"ACCOUNT", QStringLiteral("A7")},
                 {"STATUS", QString::fromLatin1(o.status)}, {"SECBOARD", QStringLiteral("SMST")},
                 {"SECCODE", QString::fromLatin1(o.code)}, {"BUYSELL", QStringLiteral("B")}, {"QUANTITY", 3},
                 {"BALANCE", o.balance ? rtl::Variant(2) : rtl::Variant::Null()}, {"BANKACCID", QString::fromLatin1(o.bank)}});
  risktest::StandInProvider provider(fManager.get(), stStock);
  TRMOrdersColumns columns;
  // Init finds the columns in this table, so it has to run before the columns are handed to
  // FeedActiveOrders.
  columns.Init(orders, false, false);
  TRMCalculator calc(provider.GetDomain(), kFirm, kBank);
  EXPECT_EQ(FeedActiveOrders(&provider, &calc, orders, columns, {}), 2);
  // The handler was asked about the two accepted orders only; the other four were dropped before
  // reaching it.
  EXPECT_EQ(provider.handler.orderProbes.size(), 2u);

  // An orders table without a required column is refused.
  TVyxTable* bare = AddTable("UTL_BARE", {{"FIRMID", table::dtAnsiString}, {"ACCOUNT", table::dtAnsiString}}, "FIRMID");
  // This table has FIRMID and ACCOUNT but none of the other order columns, so Init throws instead
  // of leaving them unresolved.
  EXPECT_THROW(columns.Init(bare, false, false), table::EVyxError);
}

// The domain over the simulator's own risk tables as the builder requests
// them: the product spread is synthesised when its load arrives.
TEST_F(BuildersOnSimulator, SetupLoadsTheRiskTablesAndTheSpreadArrivesAsAnLAsset) {
  TRMDomainBuilder builder(stStock, fManager.get());
  // Setup only starts the loads; the rows arrive later, which is why the waits below come before
  // Build. The domain tables are not emptied in this test.
  builder.Setup();
  ASSERT_TRUE(zyntest::WaitUntil([&] { return builder.Assets()->Find(QStringLiteral("SIMA_SIMB")) != nullptr; }));
  // Build works with whatever rows are present. Without this wait the price range and pool checked
  // at the end could be missing.
  for (const char* name : {"RM_PRICERANGE", "GCPOOL", "GCPOOLASSET"})
    ASSERT_TRUE(zyntest::WaitUntil([&] { return Table(name)->Records()->Count() > 0; })) << name;
  EXPECT_NE(Table("RM_PRODUCT_SPREAD")->DefaultView()->Info(), 0);

  QElapsedTimer timer;
  // The clock starts after all the waiting, so it measures Build alone. The time is only printed,
  // with no limit set, so a slow machine cannot fail the test.
  timer.start();
  TRMDomain domain;
  builder.Build(&domain);
  const qint64 elapsed = timer.nsecsElapsed();
  std::printf("domain build over the simulator's risk tables: %lld us (%d assets)\n",
              static_cast<long long>(elapsed / 1000), domain.Assets()->Count());
  // This one is fatal because the next line dereferences the result of the same lookup.
  ASSERT_NE(domain.ProductSpreads()->Find(QStringLiteral("SIMA"), QStringLiteral("SIMB")), nullptr);
  EXPECT_DOUBLE_EQ(domain.ProductSpreads()->Find(QStringLiteral("SIMA"), QStringLiteral("SIMB"))->Discount, 0.5);
  EXPECT_EQ(domain.Assets()->Find(QStringLiteral("SIMA"))->PriceRanges()->Count(), 1);
  EXPECT_NE(domain.Pools()->Find(QStringLiteral("GCPOOL1")), nullptr);
}

}  // namespace
}  // namespace risk
