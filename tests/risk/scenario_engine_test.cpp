// The scenario engine: which scenarios an order moves, how orders, trades and
// collateral change the states of a position, covered sales, the currency
// pair's compound, rate risk netting within a position, discounts of spread
// groups up the parent chain, and operations that cannot be applied.
// Expected values are worked out by hand from the fixture's round prices.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "foundation/text/sorted_string_list.h"
#include "vyx_test.h"

namespace risk {
namespace {

using namespace engine_test;

const TRMOptions kCleared{opCentralClearing};

std::string UsageText(const TRMUsage& Usage) {
  std::string s;
  for (int i = 0; i < Usage.Count(); ++i) s += Usage[i] ? 'T' : 'F';
  return s;
}

// Which scenarios of a position hold any units.
std::string MovedScenarios(const TRMPosition& Position) {
  std::string s;
  for (int i = 0; i < Position.Count(); ++i) s += Position.State(i).TotalUnits.Total() != 0 ? 'x' : '.';
  return s;
}

TEST(RiskScenarioParts, TupleSideFollowsTheDeltaAlsoWhenReverting) {
  TTuple t;
  t.Update(5, false);
  t.Update(-3, false);
  EXPECT_EQ(t.Positive, 5);
  EXPECT_EQ(t.Negative, -3);
  t.Update(-3, true);  // back out of Negative, not into Positive
  EXPECT_EQ(t.Negative, 0);
  EXPECT_EQ(t.Positive, 5);
  t.Update(0, false);  // zero counts as negative
  t.Update(5, true);
  EXPECT_EQ(t.Positive, 0);
  EXPECT_EQ(t.Total(), 0);
}

TEST(RiskScenarioParts, ExtremaAreStrictAndKeepTheFirstTie) {
  struct Case {
    std::vector<double> values;
    int minIndex, maxIndex;
  };
  const Case cases[] = {
      {{3, 1, 1, 5}, 1, 3}, {{2, 5, 5, 2}, 0, 1}, {{4, 4}, 0, 0}, {{-1, -7, 0, -7}, 1, 2},
  };
  for (const Case& c : cases) {
    TExtremum<double> lo, hi;
    lo.UpdateMinimum(c.values, [](double v) { return v; });
    hi.UpdateMaximum(c.values, [](double v) { return v; });
    EXPECT_EQ(lo.Index, c.minIndex);
    EXPECT_EQ(hi.Index, c.maxIndex);
    EXPECT_EQ(lo.Value, c.values[static_cast<size_t>(c.minIndex)]);
    EXPECT_EQ(hi.Value, c.values[static_cast<size_t>(c.maxIndex)]);
  }
}

TEST(RiskScenarioUsage, ByCompoundSubjectAndPayment) {
  TRMDomain domain;
  AddBasicAssets(domain);
  TRMCalculator calc(&domain, "F1", "B1");
  TRMAccount* account = calc.GetAccount("A1");
  const TRMCompound* pair = account->GetCompound("EUR");
  const TRMCompound* plain = account->GetCompound("SEC");
  EXPECT_EQ(pair, account->GetCompound("USD"));  // one compound under both codes
  EXPECT_EQ(pair->Title(), "EURUSD");
  EXPECT_EQ(pair->Count(), 8);
  EXPECT_EQ(account->UniqueRef().size(), 2u);

  struct Case {
    const TRMCompound* compound;
    const char* subject;
    const char* payment;
    const char* usage;
  };
  const Case cases[] = {
      {plain, "SEC", "RUB", "FT"},          {plain, "EUR", "USD", "FT"},
      {pair, "EUR", "USD", "FFTTFFTT"},     {pair, "EUR", "RUB", "FTFTFTFT"},
      {pair, "USD", "EUR", "FFFFTTTT"},     {pair, "USD", "SEC", "TFTFTFTF"},
      {pair, "SEC", "RUB", "FT"},  // not an asset of the pair: fails the engine's length check
  };
  for (const Case& c : cases)
    EXPECT_EQ(UsageText(ScenarioUsage(*c.compound, c.subject, c.payment)), c.usage) << c.subject << c.payment;
}

TEST(RiskPositions, AnOrderMovesTheScenarioOfItsSideUnlessItSettlesToday) {
  // A buy of 10 SEC (not collateral, risk 10 a unit) for 1,000 RUB.
  struct Case {
    TRMOptions options;
    int shift;
    double buyUnits, buyRisk;  // scenario sbsBuy
    double estimNetT0;
  };
  const Case cases[] = {
      {kCleared, 2, 10, 100, 0},  // a later day
      {kCleared, 0, 10, 100, 0},  // today, but centrally cleared
      {{}, 1, 10, 100, 0},        // not cleared, a later day
      {{}, 0, 0, 0, 10},          // not cleared today: settles today, nothing is open
  };
  for (const Case& c : cases) {
    TRMDomain domain;
    AddBasicAssets(domain);
    TRMCalculator calc(&domain, "F1", "B1");
    calc.HandleTransaction(OneOf(Order("A1", c.options, "SEC", "RUB", c.shift, 10, -1000)));
    const TRMPosition* sec = PositionOf(calc, "A1", "SEC");
    ASSERT_NE(sec, nullptr);
    const TRMPosition::TState& buy = sec->State(sbsBuy);
    const TRMPosition::TState& sell = sec->State(sbsSell);
    EXPECT_EQ(buy.TotalUnits.Positive, c.buyUnits) << c.shift;
    EXPECT_EQ(buy.FixedNetto, c.buyUnits);
    EXPECT_EQ(buy.MarketRisk, c.buyRisk);
    EXPECT_EQ(buy.SpreadRisk, c.buyRisk);
    EXPECT_EQ(sell.TotalUnits.Total(), 0);
    EXPECT_EQ(sell.MarketRisk, 0);
    // The valuation is booked either way; the running values are gone.
    EXPECT_EQ(sec->EstimNetto(), 10);
    EXPECT_EQ(sec->EstimNetT0(), c.estimNetT0);
    EXPECT_EQ(sec->RunningNetto(), 0);
    EXPECT_EQ(sec->Estimation(), 0);
    EXPECT_EQ(calc.InvolvedCount(), 0);
  }
}

TEST(RiskPositions, TodaysTradesOfCurrenciesAndGradeGBecomeCollateral) {
  struct Case {
    const char* asset;
    int shift;
    char16_t posType;
    double collateral, units;
  };
  const Case cases[] = {
      {"CNY", 0, u'D', 100, 0},  // a currency that is not collateral, today
      {"CNY", 1, u'D', 0, 100},  // a later day
      {"USD", 0, u'D', 0, 100},  // a collateral currency, cleared
      {"SEC", 0, u'D', 0, 100},  // a cleared security, even today
      {"SEC", 3, u'G', 100, 0},  // grade G always settles today
  };
  for (const Case& c : cases) {
    TRMDomain domain;
    AddBasicAssets(domain);
    AddTestAsset(domain, {.code = "CNY", .type = u'C', .central = 12});
    TRMCalculator calc(&domain, "F1", "B1");
    calc.AlterPosition("A1", c.asset, c.shift, 100, c.posType);
    const QString code = QString::fromLatin1(c.asset);
    const bool currency = domain.Assets()->Find(code)->IsCurrency();
    const TRMPosition* p = PositionOf(calc, currency ? "DEFAULT" : "A1", c.asset);
    ASSERT_NE(p, nullptr) << c.asset;
    EXPECT_EQ(p->GetCollateral(), c.collateral) << c.asset << c.shift;
    for (int i = 0; i < p->Count(); ++i) EXPECT_EQ(p->State(i).TotalUnits.Total(), c.units) << c.asset << c.shift;
    // Withdrawing the trade takes it back out.
    TRMOperation op;
    op.AlterPosition("A1", code, c.shift, c.posType, 100);
    op.Command = cmWithdrawTrade;
    calc.HandleTransaction(OneOf(op));
    EXPECT_EQ(p->GetCollateral(), 0);
    EXPECT_EQ(p->State(0).TotalUnits.Total(), 0);
  }
}

TEST(RiskPositions, CoveredSalesDecideWhatCollateralCounts) {
  struct Case {
    AssetSpec spec;
    double collateral;
    QChar mode;  // after set-up
    double fixedAsset, fixedNetto, value, risk;
  };
  const Case cases[] = {
      // 'N': a positive balance adds nothing, a negative one counts.
      {{.code = "X", .covered = u'N'}, 50, u'N', 0, 0, 0, 0},
      {{.code = "X", .covered = u'N'}, -50, u'N', -50, -50, -5000, -500},
      // Fully collateral: the balance is value and exposure.
      {{.code = "X", .collateral = true, .covered = u'N'}, 50, u'Y', 50, 50, 5000, 500},
      // Not collateral: the long balance is kept aside.
      {{.code = "X"}, 50, u'Y', 0, 0, 0, 0},
      // Collateral at 50%: half of the balance is kept aside.
      {{.code = "X", .collateral = true, .percent = 50}, 50, u'Y', 25, 25, 2500, 250},
      // Collateral at 0% keeps its 'P': all kept aside, and never above 0.
      {{.code = "X", .collateral = true, .percent = 0, .covered = u'P'}, 50, u'P', 0, 0, 0, 0},
      {{.code = "X", .collateral = true, .percent = 0, .covered = u'P'}, -50, u'P', -50, -50, -5000, -500},
  };
  for (const Case& c : cases) {
    TRMDomain domain;
    AddBasicAssets(domain);
    AddTestAsset(domain, c.spec);
    TRMCalculator calc(&domain, "F1", "B1");
    calc.AddCollateral("A1", "X", c.collateral);
    const TRMPosition* p = PositionOf(calc, "A1", "X");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->CoveredSales(), c.mode);
    for (int i = 0; i < 2; ++i) {
      const TRMPosition::TState& s = p->State(i);
      EXPECT_EQ(s.FixedAsset, c.fixedAsset) << c.collateral << " mode " << char(c.spec.covered);
      EXPECT_EQ(s.FixedNetto, c.fixedNetto) << c.collateral << " mode " << char(c.spec.covered);
      EXPECT_EQ(s.AssetValue, c.value);
      EXPECT_EQ(s.MarketRisk, c.risk);
    }
    EXPECT_EQ(calc.Calculate(), c.value - std::abs(c.risk));
  }
}

TEST(RiskCurrencyPair, OrdersMoveTheScenariosOfTheirSide) {
  struct Case {
    double eurUnits, usdMoney;
    const char* eurMoved;
    const char* usdMoved;
  };
  const Case cases[] = {
      {100, -110, "xx..xx..", "....xxxx"},  // buy EUR for USD
      {-100, 110, "..xx..xx", "xxxx...."},  // sell EUR for USD
  };
  for (const Case& c : cases) {
    TRMDomain domain;
    AddBasicAssets(domain);
    domain.ProductSpreads()->Add("EUR", "USD", 0.1);
    TRMCalculator calc(&domain, "F1", "B1");
    calc.HandleTransaction(OneOf(Order("A1", kCleared, "EUR", "USD", 1, c.eurUnits, c.usdMoney)));
    const TRMPosition* eur = PositionOf(calc, "DEFAULT", "EUR");
    const TRMPosition* usd = PositionOf(calc, "DEFAULT", "USD");
    ASSERT_TRUE(eur && usd);
    EXPECT_EQ(eur->Owner(), usd->Owner());
    EXPECT_EQ(MovedScenarios(*eur), c.eurMoved);
    EXPECT_EQ(MovedScenarios(*usd), c.usdMoved);
  }
  // Where both currencies are open the pair's ring spread offsets them: EUR
  // long 100 carries 1,000 of spread, USD short 110 carries -1,100; ratio 0.2.
  TRMDomain domain;
  AddBasicAssets(domain);
  domain.ProductSpreads()->Add("EUR", "USD", 0.1);
  TRMCalculator calc(&domain, "F1", "B1");
  calc.HandleTransaction(OneOf(Order("A1", kCleared, "EUR", "USD", 1, 100, -110)));
  const TRMCompound* pair = calc.FindAccount("DEFAULT")->FindCompound("EUR");
  EXPECT_DOUBLE_EQ(pair->Ratio(), 0.2);
  const TRMCompound::TState both = pair->GetState(4), eurOnly = pair->GetState(0);
  EXPECT_DOUBLE_EQ(both.MarketRisk, 2100);
  EXPECT_DOUBLE_EQ(both.RingSpread, 200);
  EXPECT_DOUBLE_EQ(both.EffectRisk, 1900);
  EXPECT_DOUBLE_EQ(eurOnly.RingSpread, 0);
  EXPECT_DOUBLE_EQ(eurOnly.EffectRisk, 1000);
  // The limit is the worst scenario: both open, no value.
  EXPECT_DOUBLE_EQ(pair->Limit(), -1900);
}

// BND: rate tiers for days 2 and 5 whose lower and upper corrections lie 0.25
// from the central one, so 8 units carry a rate risk of 2 either way.
class RiskRateRisk : public ::testing::Test {
protected:
  void SetUp() override {
    AddBasicAssets(domain);
    for (const char* code : {"BND", "EUR", "USD"}) {
      TRMAsset* asset = code[0] == 'B' ? AddTestAsset(domain, {.code = code, .floating = 50}) : domain.Assets()->Find(code);
      for (int day : {2, 5}) {
        TRMIndicativeRange* tier = asset->Indicatives()->Add(day)->AddRange(1);
        tier->SetLimit(1e9);
        tier->SetLRateRub(0.75);
        tier->SetCRateRub(1);
        tier->SetHRateRub(1.25);
      }
    }
  }
  TRMDomain domain;
};

TEST_F(RiskRateRisk, SignedRisksNetWithinAPositionAndAddAsMagnitudes) {
  struct Trade {
    const char* asset;
    int shift;
    double units;
    char16_t posType = u'D';
  };
  struct Case {
    std::vector<Trade> trades;
    const char* account;  // where the first trade's position lives
    double positionRisk, compoundRisk;
  };
  const Case cases[] = {
      {{{"BND", 2, 8}}, "A1", 2, 2},
      {{{"BND", 5, -8}}, "A1", -2, 2},
      {{{"BND", 2, 8}, {"BND", 5, -8}}, "A1", 0, 0},  // long day 2, short day 5: nets out
      {{{"BND", 0, 8}}, "A1", 0, 0},                  // today carries no rate risk
      {{{"BND", 2, 8, u'G'}}, "A1", 0, 0},            // grade G weighs nothing
      {{{"BND", 2, 8, u'P'}}, "A1", 1, 1},            // 'P' weighs the floating percent, 50
      {{{"EUR", 2, 8}, {"USD", 5, -8}}, "DEFAULT", 2, 4},  // two positions of a compound add magnitudes
  };
  for (const Case& c : cases) {
    TRMCalculator calc(&domain, "F1", "B1");
    for (const Trade& t : c.trades) calc.AlterPosition("A1", t.asset, t.shift, t.units, t.posType);
    const TRMPosition* p = PositionOf(calc, c.account, c.trades[0].asset);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < p->Count(); ++i) {
      EXPECT_DOUBLE_EQ(p->State(i).PercentRisk, c.positionRisk) << c.trades.size() << c.trades[0].asset;
      EXPECT_DOUBLE_EQ(p->Owner()->GetState(i).PercentRisk, c.compoundRisk) << c.trades.size();
    }
    EXPECT_DOUBLE_EQ(p->Owner()->MaximalFutureRisk().Value, c.compoundRisk);
  }
}

TEST_F(RiskRateRisk, ATransactionThatTurnsSidesMovesAllItHeld) {
  // Buy 10, then sell 15 in the same transaction: a net sale of 5.
  TRMCalculator calc(&domain, "F1", "B1");
  TRMTransaction t;
  t.Add(Order("A1", {opCentralClearing}, "BND", "RUB", 2, 10, -1000));
  t.Add(Order("A1", {opCentralClearing}, "BND", "RUB", 2, -15, 1500));
  calc.HandleTransaction(t);
  const TRMPosition* p = PositionOf(calc, "A1", "BND");
  const TRMForecast* day2 = p->Forecasts().Find(2);
  EXPECT_EQ(day2->GetState(sbsBuy).GetUnits(u'D'), 0);
  EXPECT_EQ(day2->GetState(sbsSell).GetUnits(u'D'), -5);
  EXPECT_EQ(day2->GetState(sbsBuy).PercentRisk, 0);
  EXPECT_EQ(day2->GetState(sbsSell).PercentRisk, -1.25);
  EXPECT_EQ(p->State(sbsBuy).TotalUnits.Total(), 0);
  EXPECT_EQ(p->State(sbsSell).TotalUnits.Negative, -5);
  EXPECT_EQ(day2->Netto(), 0);  // finished
}

TEST_F(RiskRateRisk, TodaysForecastKeepsUnitsWithoutRisk) {
  TRMCalculator calc(&domain, "F1", "B1");
  calc.HandleTransaction(OneOf(Order("A1", kCleared, "BND", "RUB", 0, 8, -800)));
  const TRMPosition* p = PositionOf(calc, "A1", "BND");
  const TRMForecast* today = p->Forecasts().Find(0);
  ASSERT_NE(today, nullptr);
  EXPECT_EQ(today->GetState(sbsBuy).GetUnits(u'D'), 8);
  EXPECT_EQ(today->GetState(sbsSell).GetUnits(u'D'), 0);
  EXPECT_EQ(today->GetState(sbsBuy).PercentRisk, 0);
  EXPECT_EQ(p->State(sbsBuy).PercentRisk, 0);
  // Skipped entirely while rate risk is switched off.
  TRMCalculator off(&domain, "F1", "B1");
  off.SetDisablePercentRisk(true);
  off.HandleTransaction(OneOf(Order("A1", kCleared, "BND", "RUB", 2, 8, -800)));
  EXPECT_EQ(PositionOf(off, "A1", "BND")->Forecasts().Count(), 0);
}

// Spread groups: SA long 10 carries spread risk +100, SB short 6 carries -60,
// SC short 3 carries -30 (levels 90/100/110).
class RiskDiscounts : public ::testing::Test {
protected:
  void SetUp() override {
    AddBasicAssets(domain);
    TRMGroup* parent = domain.SpreadGroups()->Add("P", 10);  // ratio 0.2
    TRMGroup* g1 = domain.SpreadGroups()->Add("G1", 25);     // ratio 0.5
    TRMGroup* g2 = domain.SpreadGroups()->Add("G2", 25);
    g1->Parent = parent;
    g2->Parent = parent;
    AddTestAsset(domain, {.code = "SA"})->SpreadGroup = g1;
    AddTestAsset(domain, {.code = "SB"})->SpreadGroup = g1;
    AddTestAsset(domain, {.code = "SC"})->SpreadGroup = g2;
  }
  static double DiscountOf(const TRMCalculator& Calc, const char* Group) {
    const TRMDiscount* d = Calc.FindAccount("A1")->Discounts().FindKey(Group);
    return d ? d->GetDiscount() : NAN;
  }
  TRMDomain domain;
};

TEST_F(RiskDiscounts, OffsettingSpreadsInTheWorseStateAtTheGroupsRatio) {
  struct Case {
    bool longAsOrder;  // SA bought by an order (sbsBuy only) rather than a trade
    double g1, parent;
  };
  const Case cases[] = {
      {false, 60 * 0.5, 0},  // +100 and -60 in both states
      {true, 0, 0},          // the sell state holds only -60
  };
  for (const Case& c : cases) {
    TRMCalculator calc(&domain, "F1", "B1");
    if (c.longAsOrder)
      calc.HandleTransaction(OneOf(Order("A1", kCleared, "SA", "RUB", 1, 10, -1000)));
    else
      calc.AlterPosition("A1", "SA", 1, 10, u'D');
    calc.AlterPosition("A1", "SB", 1, -6, u'D');
    const TRMAccount* a1 = calc.FindAccount("A1");
    EXPECT_TRUE(a1->FindCompound("SA")->IsDirectGroupMapping());
    EXPECT_DOUBLE_EQ(DiscountOf(calc, "G1"), c.g1);
    EXPECT_DOUBLE_EQ(DiscountOf(calc, "P"), c.parent);
    // Limits -100 and -60, the discount, the dated trades' valuation.
    EXPECT_DOUBLE_EQ(a1->ComputedUL - a1->Estimation, -160 + c.g1);
  }
}

TEST_F(RiskDiscounts, ParentGroupOffsetsItsChildrensTotals) {
  TRMCalculator calc(&domain, "F1", "B1");
  calc.AlterPosition("A1", "SA", 1, 10, u'D');
  calc.AlterPosition("A1", "SB", 1, -6, u'D');
  calc.AlterPosition("A1", "SC", 1, -3, u'D');
  // G1 totals +40 a state, G2 -30: the parent offsets 30 at 0.2.
  EXPECT_DOUBLE_EQ(DiscountOf(calc, "G1"), 30);
  EXPECT_DOUBLE_EQ(DiscountOf(calc, "G2"), 0);
  EXPECT_DOUBLE_EQ(DiscountOf(calc, "P"), 6);
  EXPECT_DOUBLE_EQ(calc.FindAccount("A1")->Discounts().FindKey("P")->GetState(0).Total(), 10);
  foundation::TSortedStringList names(rtl::dupAccept);
  calc.FindAccount("A1")->ListDiscounts(names);
  ASSERT_EQ(names.Count(), 3);
  EXPECT_EQ(names[0] + names[1] + names[2], "G1G2P");
  // An individual spread of the account replaces the group's ratio.
  calc.Individuals()->Add("A1", "G1", 1, 1, false, false, false, 10, true, -1);
  calc.AlterPosition("A1", "SB", 1, -1, u'D');  // -70 now
  EXPECT_DOUBLE_EQ(DiscountOf(calc, "G1"), 70 * 0.2);
}

TEST(RiskAccounts, AnUnknownAssetRaisesBeforeAnythingChanges) {
  struct Case {
    const char* subject;
    const char* payment;
    const char* message;
  };
  const Case cases[] = {
      {"NOPE", "RUB", "Asset NOPE is not defined"},
      {"SEC", "XYZ", "Asset XYZ is not defined"},
      {"ABC", "XYZ", "Asset ABC is not defined"},
  };
  for (const Case& c : cases) {
    TRMDomain domain;
    AddBasicAssets(domain);
    TRMCalculator calc(&domain, "F1", "B1");
    try {
      calc.HandleTransaction(OneOf(Order("A1", kCleared, c.subject, c.payment, 1, 10, -1000)));
      ADD_FAILURE() << "no error for " << c.subject;
    } catch (const ELackOfData& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    EXPECT_EQ(calc.FindAccount("A1")->UniqueRef().size(), 0u);
    EXPECT_EQ(calc.FindAccount("DEFAULT"), nullptr);
    EXPECT_EQ(calc.ComputedUTSL(), 0);
    EXPECT_EQ(calc.InvolvedCount(), 0);
  }
}

TEST(RiskAccounts, MissingInterestDataRaisesBeforeAnythingChanges) {
  TRMDomain domain;
  AddBasicAssets(domain);
  AddTestAsset(domain, {.code = "BND", .collateral = true})->SecAccInts()->Add(0, 5, 1);  // day 0 only
  TRMCalculator calc(&domain, "F1", "B1");
  calc.AddCollateral("A1", "BND", 10);
  calc.HandleTransaction(OneOf(Order("A1", kCleared, "SEC", "RUB", 2, 10, -1000)));
  const double total = calc.ComputedUTSL();
  const TRMCompound* bond = calc.FindAccount("A1")->FindCompound("BND");
  const double limit = bond->Limit();
  for (TRMCommand command : {cmRegisterOrder, cmRegisterTrade}) {
    TRMOperation op = Order("A1", kCleared, "BND", "RUB", 3, 5, -500);
    op.Command = command;
    EXPECT_THROW(calc.HandleTransaction(OneOf(op)), ELackOfData);
    EXPECT_EQ(calc.ComputedUTSL(), total);
    EXPECT_EQ(bond->Limit(), limit);
    EXPECT_EQ(PositionOf(calc, "A1", "BND")->State(0).TotalUnits.Total(), 0);
    EXPECT_EQ(calc.Estimation().RunningAmount, 0);
    EXPECT_EQ(calc.InvolvedCount(), 0);
  }
  // Today's value needs no interest data.
  calc.HandleTransaction(OneOf(Order("A1", kCleared, "BND", "RUB", 0, 5, -500)));
}

TEST(RiskAccounts, AWithdrawnOrderLeavesTheValuationAsItWas) {
  // SEC is not collateral: an order settling today is valued only for the
  // part not covered by today's units. An earlier sale of 5 for day 2 makes
  // that part depend on the units in force, so a withdrawal measured against
  // other units than its registration would leave a trace in the total.
  TRMDomain domain;
  AddBasicAssets(domain);
  TRMCalculator calc(&domain, "F1", "B1");
  calc.HandleTransaction(OneOf(Order("A1", kCleared, "SEC", "RUB", 2, -5, 500)));
  const TRMPosition* sec = PositionOf(calc, "A1", "SEC");
  const double total = calc.ComputedUTSL();
  const TRMTransaction probe = OneOf(Order("A1", {}, "SEC", "RUB", 0, 10, -1000));
  for (int round = 0; round < 3; ++round) {
    calc.HandleTransaction(probe);
    // Value 1,000 less the half covered today; 1,000 paid: -500.
    EXPECT_DOUBLE_EQ(calc.Calculate(), RoundHalfUp(2, total - 500)) << round;
    EXPECT_EQ(sec->EstimNetto(), 5);
    EXPECT_EQ(sec->EstimNetT0(), 10);
    calc.HandleTransaction(Withdrawal(probe));
    EXPECT_EQ(calc.ComputedUTSL(), total) << round;
    EXPECT_EQ(sec->EstimNetto(), -5);
    EXPECT_EQ(sec->EstimNetT0(), 0);
  }
}

}  // namespace
}  // namespace risk
