// The edition's unified-limit provider over the simulated market: what a new
// calculator is given (limits, the firm's CONL, extra effects and
// encumbrances in their order, the pool's effects only for a pool account,
// the active orders unless ignored), its errors, the wealth's holdings and
// money positions, and order rows read into orders.
#include <QStringList>

#include "edition/utl_order_handler.h"
#include "edition/utl_provider.h"
#include "marketdata/reference/accessors.h"
#include "risk/calculator.h"
#include "risk/domain.h"
#include "risk/trading/order_handler.h"
#include "table/record_helpers.h"
#include "table/table_column_list.h"
#include "whatif_session_kit.h"

namespace edition {
namespace utl_provider_test {

using namespace whatiftest;
using risk::TRMOrder;
using risk::TRMWealth;

// Each test builds a calculator, has the provider fill it, and compares what the provider asked
// for with what the calculator then holds. The probe makes the provider's filling and
// order-reading methods callable from here, and the recording calculator logs the outermost calls
// while still passing them to the real one. The fixture creates the provider on the session's
// module, so the session must be set up first and torn down last. A second fixture on top of it
// turns single ORDERS rows into orders through the same provider and a new calculator.
class ProviderProbe : public TUTLProvider {
public:
  using TUTLProvider::LoadOrder;
  using TUTLProvider::PopulateCalculator;
  using TUTLProvider::TUTLProvider;
};

// Records the effects, encumbrances and limit corrections the provider asks
// for, each once: what the calculator does inside one of them is its own.
class RecordingCalculator : public risk::TRMCalculator {
public:
  using TRMCalculator::TRMCalculator;
  // Lines in call order, each with its amount as text. Virtual calls made while the base
  // constructor runs do not reach these overrides, so the log starts empty.
  QStringList log;

  // Records before the depth goes up, since with the depth raised first its own line would be
  // dropped too. Calls the base makes back into these overrides then find a depth of 1 and leave
  // no line.
  void AddExtraEffect(const QString& Name, double Value) override {
    Record(QStringLiteral("effect %1 %2").arg(Name).arg(Value));
    Nested nested(fDepth);
    TRMCalculator::AddExtraEffect(Name, Value);
  }
  double AddEncumbrance(double Value) override {
    Record(QStringLiteral("encumbrance %1").arg(Value));
    Nested nested(fDepth);
    return TRMCalculator::AddEncumbrance(Value);
  }
  // Logged only when it is called outside an effect or an encumbrance, so "computed -7" in an
  // expected list is a step of its own between COMT and GCPR.
  void UpdateComputedUL(double Delta) override {
    Record(QStringLiteral("computed %1").arg(Delta));
    TRMCalculator::UpdateComputedUL(Delta);
  }
  // What came from the first extra effect on: the calculator builder's own
  // work before it is not the provider's.
  QStringList FromFirstEffect() const {
    // The marker is built from the amount the calculator holds now, so this is meaningful only
    // after Populate: with ProvidedUTSF at 11 it looks for the whole line "effect UTSF 11". When
    // no line matches, the full log comes back and a failing comparison shows everything.
    const qsizetype first = log.indexOf(QStringLiteral("effect UTSF %1").arg(ProvidedUTSF));
    return first < 0 ? log : log.mid(first);
  }

private:
  // Holds a reference to the calculator's counter, so the depth drops again at scope exit even
  // when the base call ends in an exception.
  struct Nested {
    explicit Nested(int& Depth) : depth(Depth) { ++depth; }
    ~Nested() { --depth; }
    int& depth;
  };
  void Record(const QString& Line) {
    if (fDepth == 0) log << Line;
  }
  int fDepth = 0;
};

class UTLProvider : public WhatIfSession {
protected:
  // Orders are ignored by default, so the tests of limits and effects do not depend on active
  // orders; the test of the orders passes false.
  void Populate(RecordingCalculator& Calc, bool IgnoreOrders = true) {
    risk::TRMHandlingParams params;
    params.IgnoreOrders = IgnoreOrders;
    provider->PopulateCalculator(&Calc, &params);
  }
  // Needs the provider, whose domain the calculator is built on. The firm is fixed and the result
  // is not yet populated.
  std::unique_ptr<RecordingCalculator> NewCalc(const char* BankAcc) {
    return std::make_unique<RecordingCalculator>(provider->GetDomain(), S(kFirm), S(BankAcc));
  }
  void SetUp() override {
    WhatIfSession::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // the provider would be built on a session that failed to start.
    if (HasFatalFailure()) return;
    provider = std::make_unique<ProviderProbe>(module.get());
  }
  void TearDown() override {
    // The provider was given a plain pointer to the module, so it goes while the session still
    // exists.
    provider.reset();
    WhatIfSession::TearDown();
  }
  std::unique_ptr<ProviderProbe> provider;
};

// The dynamic casts test the run-time types, and a null result from any of these calls fails as
// well. The provider made here belongs to the caller.
TEST_F(UTLProvider, NewProviderIsTheEditionsWithItsHandler) {
  std::unique_ptr<risk::TRMProvider> made(module->NewProvider(nullptr));
  ASSERT_NE(dynamic_cast<TUTLProvider*>(made.get()), nullptr);
  EXPECT_NE(dynamic_cast<TUTLOrderHandler*>(made->Handler()), nullptr);
  EXPECT_NE(dynamic_cast<TRMDepoWealthBuilder*>(module->WealthBuilder()), nullptr);
}

TEST_F(UTLProvider, APoolAccountGetsEveryEffectInOrder) {
  auto calc = NewCalc(kPool);
  Populate(*calc);
  // The whole list is compared, so a missing, extra or swapped call fails. Every effect has a
  // different amount, which also shows a value given under the wrong tag.
  const QStringList expected{
      "effect UTSF 11", "effect MFWD 19", "effect COMT -23", "computed -7",     "effect GCPR -17",
      "effect BLNK 29", "computed 2",     "effect GFAG -1",  "effect GFCU -2",  "effect GFDE -3",
      "effect GFEQ -4", "effect GFFU -5", "effect SFAG -6",  "effect SFCU -7",  "effect SFDE -8",
      "effect SFEQ -9", "effect SFFU -10", "encumbrance 37", "encumbrance 41", "encumbrance 43"};
  EXPECT_EQ(calc->FromFirstEffect(), expected);
  EXPECT_EQ(calc->PoolID(), S("GCPOOL1"));
  EXPECT_EQ(calc->ProvidedUTSF, 11);
  EXPECT_EQ(calc->ProvidedUTSL, 50000);
  EXPECT_EQ(calc->ProvidedUTST, 13);
  // The provided value keeps its own sign, while the same 17 enters the effects as -17.
  EXPECT_EQ(calc->ProvidedGCPR, 17);
  EXPECT_EQ(calc->UTSLMaxLimit, 1000);
  EXPECT_TRUE(calc->UTSLMaxLimitSet);
  EXPECT_EQ(calc->UTSTMaxLimit, 500);
  EXPECT_TRUE(calc->UTSTMaxLimitSet);
  // Planned UTSL 45000 less the firm's planned CONL 40000 plus the threshold
  // 1000; the firm's CONC is not 0.
  EXPECT_EQ(calc->CONLMaxLimit, 6000);
  EXPECT_TRUE(calc->CONLMaxLimitSet);
  // The log alone shows only the requests; the sum of 121 shows that all three reached the real
  // calculator.
  EXPECT_EQ(calc->Encumbrance(), 37 + 41 + 43);
  EXPECT_FALSE(calc->DisablePercentRisk());
}

TEST_F(UTLProvider, WithoutAPoolNoPoolEffectsButTheEncumbrancesStill) {
  auto calc = NewCalc(kMarginCall);
  Populate(*calc);
  // Zero amounts are still passed on, not skipped. Against the pool account's twenty lines, just
  // the ten GF and SF effects are gone.
  const QStringList expected{"effect UTSF 0",  "effect MFWD 0", "effect COMT 0",  "computed 0",
                             "effect GCPR 0",  "effect BLNK 0", "computed 0",     "encumbrance 0",
                             "encumbrance 0", "encumbrance 0"};
  EXPECT_EQ(calc->FromFirstEffect(), expected);
  EXPECT_TRUE(calc->PoolID().isEmpty());
  EXPECT_TRUE(calc->DisablePercentRisk()) << "CALC_PERCENT N";
  EXPECT_EQ(calc->UTSLMaxLimit, 0);
  // A limit of 0 that is set differs from one that is not set: both values here read 0 and only
  // the flags tell them apart.
  EXPECT_TRUE(calc->UTSLMaxLimitSet);
  EXPECT_EQ(calc->UTSTMaxLimit, 0);
  EXPECT_FALSE(calc->UTSTMaxLimitSet) << "no UTST row";
}

TEST_F(UTLProvider, TheFirmsLimitNeedsItsPlannedCONL) {
  // Without a planned CONL the firm's limit is not set; a CONC of 0 leaves
  // a computed CONL unset.
  table::TVyxRecord* conl = Row("POSITIONS", {kFirm, "SUR", "CONL", ""});
  // The firm's own row is looked up with an empty bank account first and then with a null one. The
  // CONC lookup below reuses whatever value the found row holds.
  if (!conl) conl = Table("POSITIONS")->Records()->Find({S(kFirm), S("SUR"), S("CONL"), rtl::Variant::Null()});
  ASSERT_NE(conl, nullptr);
  table::TVyxRecord* conc = Table("POSITIONS")->Records()->Find({S(kFirm), S("SUR"), S("CONC"), conl->GetDataN(S("BANKACCID"))});
  ASSERT_NE(conc, nullptr);
  conc->Edit();
  conc->SetDataN(S("PLANNEDPOS"), rtl::Variant::Null());
  conc->Post();
  auto calc = NewCalc(kPool);
  Populate(*calc);
  EXPECT_EQ(calc->CONLMaxLimit, 6000);
  EXPECT_FALSE(calc->CONLMaxLimitSet) << "a null CONC reads 0";

  // CONC is still null from the step above. A null CONL is not taken as 0 in the subtraction,
  // which would give 45000 - 0 + 1000 = 46000; the limit stays 0 and unset.
  conl->Edit();
  conl->SetDataN(S("PLANNEDPOS"), rtl::Variant::Null());
  conl->Post();
  // A new calculator, so that the 6000 of the first one cannot linger.
  auto without = NewCalc(kPool);
  Populate(*without);
  EXPECT_EQ(without->CONLMaxLimit, 0);
  EXPECT_FALSE(without->CONLMaxLimitSet);
}

TEST_F(UTLProvider, AnUnknownBankAccountOrAMissingUTSLIsALackOfData) {
  const struct {
    const char *bankAcc, *message;
  } cases[] = {
      {"", "Empty BankAccId specified"},
      {"SIMNOBANK", "BankAccId SIMNOBANK not found"},
      {"SIMBANK001", "Position not found (firm=MC0001000000, bankacc=SIMBANK001, tag=UTSL, curr=SUR)"},
  };
  // The cases fail at successive stages: no account given, an account that is not found, and a
  // known account without its UTSL position.
  for (const auto& c : cases) {
    auto calc = NewCalc(c.bankAcc);
    EXPECT_EQ(LackOfData([&] { Populate(*calc); }), S(c.message)) << c.bankAcc;
  }
}

TEST_F(UTLProvider, ActiveOrdersAreFedUnlessIgnored) {
  AddActiveOrder(970001, 2);
  auto fed = NewCalc(kPool);
  Populate(*fed, false);
  EXPECT_EQ(fed->ActiveOrders, 1);
  EXPECT_EQ(fed->ActiveNegdeals, 0);
  // The same order is still in the table, so the count of 0 comes from the flag alone.
  auto ignored = NewCalc(kPool);
  Populate(*ignored, true);
  EXPECT_EQ(ignored->ActiveOrders, 0);
}

TEST_F(UTLProvider, TheWealthHoldsClearingSecuritiesAndTheMoneyGroups) {
  TRMWealth* wealth = provider->GetWealth(S(kFirm), S(kPool));
  ASSERT_NE(wealth, nullptr);
  TRMWealth::TAccount* clearing = wealth->GetAccount(S("SIMTAWI3000U"));
  TRMWealth::TAsset* sima = clearing->GetAsset(S("SIMA"));
  EXPECT_EQ(sima->Deposit(TRMWealth::wctRegular), 150);
  EXPECT_EQ(sima->Planned(TRMWealth::wctRegular), 200);

  TRMWealth::TAccount* money = wealth->GetAccount(S("DEFAULT"));
  // If the SUR "P" row were added, the amounts would be 100005 and 90007. USD is listed twice
  // because one asset keeps its collateral types apart.
  const struct {
    const char* curr;
    TRMWealth::TCollateralType type;
    double deposit, planned;
  } cases[] = {
      {"SUR", TRMWealth::wctRegular, 100000, 90000},  // "Y"; the "P" row of 5 and 7 adds nothing
      {"USD", TRMWealth::wctRegular, 5, -2},          // a "P" row owing counts
      {"USD", TRMWealth::wctIncome, 300, 310},        // "R"
  };
  for (const auto& c : cases) {
    TRMWealth::TAsset* asset = money->GetAsset(S(c.curr));
    EXPECT_EQ(asset->Deposit(c.type), c.deposit) << c.curr << " " << int(c.type);
    EXPECT_EQ(asset->Planned(c.type), c.planned) << c.curr << " " << int(c.type);
  }
  // The unified-limit tags are no money of the account.
  EXPECT_EQ(money->GetAsset(S("SUR"))->TotalDeposit(TRMWealth::kAllCollateralTypes), 100000);
}

TEST_F(UTLProvider, RiskHoldingsPerDepositoryAccountDatedInThePastAreALackOfData) {
  // The builder reads RM_HOLD per depository account when its helper has no
  // trading-account column; a row dated before today names its asset and
  // depository account.
  auto* builder = dynamic_cast<TRMDepoWealthBuilder*>(module->WealthBuilder());
  ASSERT_NE(builder, nullptr);
  risk::TRmHoldTable* rmHold = builder->RmHold();
  AddRow("RM_HOLD", {{"FIRMID", S(kFirm)},
                     {"ACCOUNT", S("SIMTAWI3000U")},
                     {"BANKACCID", S(kPool)},
                     {"ASSET", S("SIMA")},
                     {"DATE", Today() - 1},
                     {"RMPOSTYPE", S("D")},
                     {"DEPACCID", S("SIMDEPWI3")},
                     {"FIRMUSE", S("U")},
                     {"VALUE", 30.0},
                     {"BALANCE", 30.0}});
  // The table belongs to the shared builder, so the column pointer is kept to be put back.
  table::TVyxColumn* account = rmHold->cAccount;
  rmHold->cAccount = nullptr;
  TRMWealth wealth(nullptr, S(kFirm), S(kPool));
  const QString message = LackOfData([&] { builder->LoadEntries(rmHold, &wealth); });
  // Restored before the check, so that the table is whole again whatever the comparison gives.
  rmHold->cAccount = account;
  EXPECT_EQ(message, S("RM_HOLD table contains a record for SIMA on SIMDEPWI3 with a date %1 in the past, but today "
                       "is %2")
                         .arg(rtl::DateToStr(Today() - 1), rtl::DateToStr(Today())));
}

class LoadedOrder : public UTLProvider {
protected:
  // The detached row goes before the session's tables.
  void TearDown() override {
    row.reset();
    UTLProvider::TearDown();
  }
  // A row of ORDERS, not added to the table, read as the terminal's own
  // order (FromTradingSystem false) or the trading system's.
  TRMOrder Load(const std::vector<std::pair<const char*, rtl::Variant>>& Values, risk::TRMOrdersColumns Columns,
                bool FromTradingSystem, rtl::TDateTime SettleDate2 = 0) {
    table::TVyxTable* orders = Table("ORDERS");
    // Frees the row of an earlier Load. The order is returned by value, so a test can load several
    // in turn.
    row.reset(orders->NewRow(true));
    for (const auto& [name, value] : Values) row->SetDataN(S(name), value);
    marketdata::TSecuritiesTable* securities = module->Securities();
    // The security is found by the row's own board and code, so Values must include SECBOARD and
    // SECCODE.
    TRMOrder order(false, securities->Find(table::AsString(row.get(), S("SECBOARD")),
                                           table::AsString(row.get(), S("SECCODE"))));
    // Set before loading, because a typed repo gets its discount only when a second leg is known.
    // The default of 0 means there is none.
    order.SetSettleDate2(SettleDate2);
    auto calc = NewCalc(kPool);
    provider->LoadOrder(calc.get(), &order, row.get(), Columns, FromTradingSystem, {});
    return order;
  }
  // Returns a fresh set each time, so a test can clear or add a column without touching another's.
  risk::TRMOrdersColumns Columns() {
    risk::TRMOrdersColumns columns;
    columns.Init(Table("ORDERS"), false, false);
    return columns;
  }
  table::VyxPtr<table::TVyxRecord> row;
};

TEST_F(LoadedOrder, AMarketOrderTakesItsQuantityAndPricesByItsValue) {
  // QUANTITY, BALANCE and PRICE disagree on purpose: the results of 5 and 5000 / (5 * 10) = 100
  // can come from neither the balance of 1 nor the price of 99.
  const auto market = [&](int64_t Quantity) {
    return Load({{"SECBOARD", S("SMST")}, {"SECCODE", S("SIMA")}, {"BUYSELL", S("B")}, {"MKTLIMIT", S("M")},
                 {"QUANTITY", Quantity}, {"BALANCE", int64_t(1)}, {"VALUE", 5000.0}, {"PRICE", 99.0}},
                Columns(), true);
  };
  const TRMOrder filled = market(5);
  EXPECT_EQ(filled.Qty, 5);
  EXPECT_DOUBLE_EQ(filled.Price, 100.0) << "5000 for 5 lots of 10";
  // A quantity of 0 would make the price a division by zero, so this case has to be handled apart.
  const TRMOrder none = market(0);
  EXPECT_EQ(none.Qty, 0);
  EXPECT_EQ(none.Price, 0) << "a market order without a quantity keeps price 0";

  // The hidden part counts where the columns name it (an order packet's do).
  risk::TRMOrdersColumns withHidden = Columns();
  withHidden.cHidden = Table("ORDERS")->Columns()->Find(S("HIDDEN"));
  // A limit order counts what is left, 3 + 4 = 7, and not its QUANTITY of 5; its price is the
  // row's own.
  const TRMOrder limit = Load({{"SECBOARD", S("SMST")}, {"SECCODE", S("SIMA")}, {"BUYSELL", S("S")},
                               {"MKTLIMIT", S("L")}, {"QUANTITY", int64_t(5)}, {"BALANCE", int64_t(3)},
                               {"HIDDEN", int64_t(4)}, {"PRICE", 99.0}},
                              withHidden, true);
  EXPECT_EQ(limit.Qty, 7) << "balance and hidden";
  EXPECT_EQ(limit.Price, 99.0);
  EXPECT_EQ(limit.RepoFlag, risk::TCommissionManager::rfNormal);
}

TEST_F(LoadedOrder, ACcpRepoRowWithoutARateTakesItsPriceAndATypedRepoTheAssetsDiscount) {
  risk::TRMOrdersColumns noRate = Columns();
  noRate.cRepoRate = nullptr;
  noRate.cDiscount = nullptr;
  const std::vector<std::pair<const char*, rtl::Variant>> repo{{"SECBOARD", S("GDPO")}, {"SECCODE", S("SIMA")},
                                                                {"BUYSELL", S("B")},    {"BALANCE", int64_t(2)},
                                                                {"PRICE", 7.25}};
  const TRMOrder ccp = Load(repo, noRate, true);
  EXPECT_EQ(ccp.RepoFlag, risk::TCommissionManager::rfCcpRepo);
  EXPECT_EQ(ccp.RepoRate, 7.25);
  EXPECT_EQ(ccp.Discount, 0) << "from the trading system";

  // The expected discount is asked of the module, so the test does not depend on the market's
  // figure. The three loads differ only in their source and second leg, and only a typed order
  // with a second leg gets it.
  const double discount = module->DefaultCcpRepoDiscount(Row("SECURITIES", {"GDPO", "SIMA"}));
  const TRMOrder typed = Load(repo, noRate, false, Today() + 7);
  EXPECT_EQ(typed.Discount, discount);
  const TRMOrder oneLeg = Load(repo, noRate, false);
  EXPECT_EQ(oneLeg.Discount, 0) << "no second leg";
}

TEST_F(LoadedOrder, TheSettleDatesOfARowAndItsRepoTerm) {
  risk::TRMOrdersColumns columns = Columns();
  table::TVyxTable* orders = Table("ORDERS");
  row.reset(orders->NewRow(true));
  row->SetDataN(S("SECBOARD"), S("SMST"));
  row->SetDataN(S("SECCODE"), S("SIMA"));
  row->SetDataN(S("SETTLECODE"), S("Y0"));
  row->SetDataN(S("SETTLEDATE"), Today() + 1);
  TRMOrder order(false, Row("SECURITIES", {"SMST", "SIMA"}));
  TUTLProvider::SettleDatesOfRow(&order, row.get(), columns);
  EXPECT_EQ(order.SettleCode(), S("Y0"));
  EXPECT_EQ(order.SettleDate1(), Today() + 1);
  EXPECT_EQ(order.SettleDate2(), 0);

  // Without the column the security's own code; a REPO term gives the second leg.
  columns.cSettleCode = nullptr;
  // ORDERS may lack a REPO term, so the second leg is checked only when the column exists. Both
  // branches read the row again for the settle code checked below.
  if (columns.cRepoTerm) {
    row->SetDataN(S("REPOTERM"), 7);
    TUTLProvider::SettleDatesOfRow(&order, row.get(), columns);
    // The term counts from the first settle date, not from today: tomorrow plus 7 days is today
    // plus 8.
    EXPECT_EQ(order.SettleDate2(), Today() + 8);
  } else {
    TUTLProvider::SettleDatesOfRow(&order, row.get(), columns);
  }
  // The row still says Y0 and the order held Y0 from the first read, so the second read must
  // replace it with the security's code.
  EXPECT_EQ(order.SettleCode(), S("T0"));
}

}  // namespace utl_provider_test
}  // namespace edition
