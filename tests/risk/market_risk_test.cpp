// Valuation and risk of one asset: pool membership, the corrected price and
// value of units, indicatives made up for unpublished day offsets, the rate
// risk over tiers, the market and spread risk over levels (own levels,
// widening, zero lower price) and the accrued-interest correction.
// Expected values were worked out by hand or with Python's decimal module.
#include <gtest/gtest.h>

#include "risk/domain.h"
#include "risk/risk_consts.h"
#include "risk/valuation.h"
#include "vyx_test.h"

namespace risk {
namespace {

TRMAsset* AddAsset(TRMDomain& Domain, const QString& Code, double FaceValue, double Central) {
  return Domain.Assets()->Add(Code, u'B', 2, FaceValue, Central, true, 100, 100, 0, u'N', u'N', false);
}

std::string Flags(const TRMIndicativeRange& Tier) {
  std::string s;
  for (TRateFlag f : {rfLower, rfCentral, rfUpper, rfDiscountL, rfDiscountH})
    s += Tier.Rates().Contains(f) ? "LCHlh"[f] : '-';
  return s;
}

TEST(RiskPool, AnAssetIsOutsideOnlyAKnownPoolOfTheAccount) {
  TRMDomain domain;
  AddAsset(domain, "SBER", 1, 250);
  AddAsset(domain, "GAZP", 1, 150);
  domain.Pools()->Add("P1", false, false)->Assets().Add("sber");
  TRMCalculatorBase calc(&domain);
  EXPECT_FALSE(calc.IsNotInPool("GAZP"));  // no pool
  calc.SetPoolID("NOPE");
  EXPECT_FALSE(calc.IsNotInPool("GAZP"));  // an unknown pool
  calc.SetPoolID("P1");
  EXPECT_FALSE(calc.IsNotInPool("SBER"));  // letter case ignored
  EXPECT_TRUE(calc.IsNotInPool("GAZP"));
  EXPECT_EQ(calc.ComputeAssetValue("GAZP", 0, 10, 1), 0);
  EXPECT_EQ(calc.ComputeAssetValue("SBER", 0, 10, 1), 2500);
  EXPECT_EQ(calc.ComputeAssetValue(BASE_CURR, 5, 1000, 3), 1000);  // one to one, whatever the factor
}

// Face 1000, central 1000: CentralRate 1, 5 decimals, reciprocal 0.001.
// Tiers of 7 days written as ready corrections: limits 100 and 1000,
// lower/central/upper 1.0/1.5/2.25 and 0.5/1.5/3.0.
class RiskRates : public ::testing::Test {
protected:
  void SetUp() override {
    bond = AddAsset(domain, "B", 1000, 1000);
    TRmIndicative* week = bond->Indicatives()->Add(7);
    SetTier(*week->AddRange(1), 100, 1.0, 1.5, 2.25);
    SetTier(*week->AddRange(2), 1000, 0.5, 1.5, 3.0);
  }
  static void SetTier(TRMIndicativeRange& Tier, double Limit, double L, double C, double H) {
    Tier.SetLimit(Limit);
    Tier.SetLRateRub(L);
    Tier.SetCRateRub(C);
    Tier.SetHRateRub(H);
  }

  TRMDomain domain;
  TRMAsset* bond = nullptr;
  TRMCalculatorBase calc{&domain};
};

TEST_F(RiskRates, PercentRiskOverTiers) {
  TRMIndividual* k2 = calc.Individuals()->Add("A", "B", 2, 1, false, false, false, 0, false, -1);
  struct Case {
    double qty;
    const TRMIndividual* individual;
    int days;
    double want;
  };
  const Case cases[] = {
      {150, nullptr, 7, 0.1},     // 100 x 0.5 + 50 x 1.0, per unit of face value
      {-150, nullptr, 7, -0.15},  // -(100 x 0.75 + 50 x 1.5)
      {5000, nullptr, 7, 0.9500000000000001},  // counted up to 1000 only
      {-5000, nullptr, 7, -1.425},
      {50, nullptr, 7, 0.025},
      {150, k2, 7, 0.2},  // distances to the central rate doubled
      {-150, k2, 7, -0.3},
      {150, nullptr, 30, 0.1},  // a copy of the only published day
      {0, nullptr, 7, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bond->Indicatives()->GetPercentRisk(calc, c.days, c.individual, c.qty), c.want) << c.qty << " " << c.days;

  TRMAsset* rub = AddAsset(domain, BASE_CURR, 1, 1);
  SetTier(*rub->Indicatives()->Add(7)->AddRange(1), 100, 1, 2, 3);
  EXPECT_EQ(rub->Indicatives()->GetPercentRisk(calc, 7, nullptr, 50), 0);
  EXPECT_EQ(rub->Indicatives()->GetCorrectionRate(calc, 7), 0);
  TRMAsset* bare = AddAsset(domain, "N", 1, 1);
  EXPECT_EQ(bare->Indicatives()->GetPercentRisk(calc, 7, nullptr, 50), 0);
  EXPECT_EQ(bare->Indicatives()->GetCorrectionRate(calc, 7), 0);
  bare->Indicatives()->Add(7);  // a day without tiers
  EXPECT_EQ(bare->Indicatives()->GetCorrectionRate(calc, 7), 0);

  domain.Pools()->Add("P", false, false);
  calc.SetPoolID("P");
  EXPECT_EQ(bond->Indicatives()->GetPercentRisk(calc, 7, nullptr, 150), 0);
  EXPECT_EQ(bond->Indicatives()->GetCorrectionRate(calc, 7), 0);
}

TEST_F(RiskRates, CorrectedPriceAndValue) {
  bond->SecAccInts()->Add(0, 10, 1000);
  bond->SecAccInts()->Add(7, 12.5, 1000);
  EXPECT_EQ(bond->Indicatives()->GetCorrectionRate(calc, 7), 0.0015);
  // (1 x 2 + 0.0015 x 2) + 2.5: the interest correction is not multiplied.
  EXPECT_EQ(calc.GetCorrectedPrice("B", 7, 2), 4.503);
  EXPECT_EQ(calc.ComputeAssetValue("B", 7, 10, 2), 45.03);
  EXPECT_EQ(calc.GetCorrectedPrice("B", 0, 2), 2);
  EXPECT_EQ(calc.GetCorrectedPrice("NONE", 7, 2), 0);

  // Today's price consults neither the tiers nor the accrued interest.
  TRMAsset* gap = AddAsset(domain, "G", 1000, 1000);
  gap->SecAccInts()->Add(7, 12.5, 1000);
  EXPECT_EQ(calc.GetCorrectedPrice("G", 0, 3), 3);
  try {
    calc.ComputeAssetValue("G", 7, 1, 1);
    ADD_FAILURE() << "a missing record of today was not reported";
  } catch (const ELackOfData& e) {
    EXPECT_EQ(e.Message(), "SecAccInt(): not found for sec=G, date=7");
  }
}

TEST(RiskInterest, CorrectionNeedsBothDaysOrNeither) {
  TRMDomain domain;
  TRMAsset* bond = AddAsset(domain, "SU26", 1000, 990);
  TRMCalculatorBase calc(&domain);
  TRMSecAccInts& ints = *bond->SecAccInts();
  EXPECT_EQ(ints.GetInterestCorrection(calc, 3), 0);
  ints.Add(0, 10.25, 1000);
  ints.Add(3, 11.5, 900);  // an amortisation of 100
  ints.Add(5, 0.5, 900);   // a coupon paid
  EXPECT_EQ(ints.GetInterestCorrection(calc, 3), -98.75);
  EXPECT_EQ(ints.GetInterestCorrection(calc, 5), -109.75);
  EXPECT_EQ(ints.GetInterestCorrection(calc, 0), 0);
  try {
    ints.GetInterestCorrection(calc, 4);
    ADD_FAILURE() << "a missing record was not reported";
  } catch (const ELackOfData& e) {
    EXPECT_EQ(e.Message(), "SecAccInt(): not found for sec=SU26, date=4");
  }
  TRMAsset* other = AddAsset(domain, "SU27", 1000, 990);
  other->SecAccInts()->Add(0, 1, 1000);
  EXPECT_THROW(other->SecAccInts()->GetInterestCorrection(calc, 2), ELackOfData);
}

TEST(RiskIndicatives, MadeUpOnceForUnpublishedDays) {
  TRMDomain domain;
  TRMAsset* bond = AddAsset(domain, "I", 1000, 1000);  // CentralRate 1, 5 decimals
  TRMIndicatives& list = *bond->Indicatives();
  EXPECT_EQ(list.Find(5), nullptr);  // nothing published

  TRmIndicative* fortnight = list.Add(14);
  {
    TRMIndicativeRange& t1 = *fortnight->AddRange(1);
    t1.SetLimit(200);
    t1.SetCRate(11);
    t1.SetDiscountL(3);
    t1.SetHRateRub(2.25);
    TRMIndicativeRange& t3 = *fortnight->AddRange(3);
    t3.SetLimit(2000);
    t3.SetCRate(13);
    t3.SetLRate(10);
    t3.SetHRate(17);
    TRMIndicativeRange& t4 = *fortnight->AddRange(4);
    t4.SetLimit(5000);
    t4.SetCRateRub(9);
  }
  TRmIndicative* week = list.Add(7);
  {
    TRMIndicativeRange& t1 = *week->AddRange(1);
    t1.SetLimit(100);
    t1.SetCRate(10);
    t1.SetDiscountL(2);
    t1.SetHRateRub(1.5);
    TRMIndicativeRange& t2 = *week->AddRange(2);
    t2.SetLimit(1000);
    t2.SetCRate(12);
    t2.SetLRate(9);
    t2.SetHRate(15);
  }
  EXPECT_EQ(list.Find(7), week);
  EXPECT_EQ(list.InterpolatedCount(), 0);

  // 10 days: weights 3/7, each value rounded to 2 decimals, tiers paired by
  // position with the later day's levels, limits and flags.
  TRmIndicative* ten = list.Find(10);
  ASSERT_NE(ten, nullptr);
  EXPECT_EQ(ten->Days, 10);
  EXPECT_EQ(ten->Asset(), bond);
  ASSERT_EQ(ten->RangeCount(), 2);
  const TRMIndicativeRange& a = *ten->GetRange(0);
  EXPECT_EQ(a.Level(), 1);
  EXPECT_EQ(a.Limit(), 200);
  EXPECT_EQ(a.CRate(), 10.43);
  EXPECT_EQ(a.CRateRub(), 0.00286);
  EXPECT_EQ(a.DiscountL(), 2.43);
  EXPECT_EQ(a.LRate(), 8);
  EXPECT_EQ(a.LRateRub(), 0.00219);
  EXPECT_EQ(a.HRateRub(), 1.82);
  EXPECT_EQ(Flags(a), "-C-l-");
  const TRMIndicativeRange& b = *ten->GetRange(1);
  EXPECT_EQ(b.Level(), 3);
  EXPECT_EQ(b.Limit(), 2000);
  EXPECT_EQ(b.CRate(), 12.43);
  EXPECT_EQ(b.CRateRub(), 0.00341);
  EXPECT_EQ(b.LRate(), 9.43);
  EXPECT_EQ(b.LRateRub(), 0.00258);
  EXPECT_EQ(b.HRate(), 15.86);
  EXPECT_EQ(b.HRateRub(), 0.00435);
  EXPECT_EQ(Flags(b), "LCH--");
  EXPECT_EQ(list.Find(10), ten);
  EXPECT_EQ(list.InterpolatedCount(), 1);

  // 3 days: a copy of the 7-day tiers, flagged rates re-derived for 3 days.
  TRmIndicative* three = list.Find(3);
  ASSERT_EQ(three->RangeCount(), 2);
  const TRMIndicativeRange& c = *three->GetRange(0);
  EXPECT_EQ(c.Limit(), 100);
  EXPECT_EQ(c.CRateRub(), 0.00082);
  EXPECT_EQ(c.LRateRub(), 0.00066);
  EXPECT_EQ(c.HRateRub(), 1.5);  // given ready, copied as it is
  EXPECT_EQ(Flags(c), "-C-l-");
  const TRMIndicativeRange& d = *three->GetRange(1);
  EXPECT_EQ(d.CRateRub(), 0.00099);
  EXPECT_EQ(d.LRateRub(), 0.00074);
  EXPECT_EQ(d.HRateRub(), 0.00123);

  // 30 days: a copy of the 14-day tiers, the unflagged fourth one included.
  TRmIndicative* month = list.Find(30);
  ASSERT_EQ(month->RangeCount(), 3);
  EXPECT_EQ(month->GetRange(0)->CRateRub(), 0.00904);
  EXPECT_EQ(month->GetRange(0)->LRateRub(), 0.00658);
  EXPECT_EQ(month->GetRange(1)->LRateRub(), 0.00822);
  EXPECT_EQ(month->GetRange(1)->HRateRub(), 0.01397);
  EXPECT_EQ(month->GetRange(2)->Level(), 4);
  EXPECT_EQ(month->GetRange(2)->CRateRub(), 9);
  EXPECT_EQ(Flags(*month->GetRange(2)), "-----");
  EXPECT_EQ(list.InterpolatedCount(), 3);
  EXPECT_EQ(list.Count(), 2);
}

// Face 1, central 100; exchange levels up to 100 (90/100/110) and up to 1000 (80/100/120).
class RiskMarket : public ::testing::Test {
protected:
  void SetUp() override {
    share = AddAsset(domain, "S", 1, 100);
    share->PriceRanges()->Add(1, 100, 90, 100, 110);
    share->PriceRanges()->Add(2, 1000, 80, 100, 120);
  }
  std::pair<double, double> Risk(const TRMCalculatorBase& Calc, const TRMIndividual* Individual, double Qty,
                                 TRMAsset* Asset = nullptr) {
    double market = -1, spread = -1;
    (Asset ? Asset : share)->PriceRanges()->GetMarketRisk(Calc, Individual, Qty, market, spread);
    return {market, spread};
  }
  using Pair = std::pair<double, double>;

  TRMDomain domain;
  TRMAsset* share = nullptr;
};

TEST_F(RiskMarket, ExchangeLevelsWideningAndZeroLowerPrice) {
  TRMCalculatorBase calc(&domain);
  TRMIndividual* k2 = calc.Individuals()->Add("A", "S", 2, 1, false, false, false, 0, false, -1);
  TRMIndividual* zero = calc.Individuals()->Add("Z", "S", 2, 1, false, false, true, 0, false, -1);
  struct Case {
    const char* what;
    const TRMIndividual* individual;
    double qty;
    Pair want;
  };
  const Case cases[] = {
      {"long over two levels", nullptr, 150, {2000, 2000}},  // 100 x 10 + 50 x 20
      {"short over two levels", nullptr, -150, {-2000, -2000}},
      {"long past the last limit", nullptr, 5000, {19000, 19000}},  // 100 x 10 + 900 x 20
      {"short past the last limit", nullptr, -5000, {-19000, -19000}},
      {"long inside the first level", nullptr, 40, {400, 400}},
      {"nothing", nullptr, 0, {0, 0}},
      {"widened long", k2, 150, {4000, 2000}},  // lower prices 80 and 60
      {"widened short", k2, -150, {-4000, -2000}},
      {"zero lower price, long", zero, 150, {15000, 15000}},
      {"zero lower price leaves the upper price", zero, -150, {-2000, -2000}},
  };
  for (const Case& c : cases) EXPECT_EQ(Risk(calc, c.individual, c.qty), c.want) << c.what;

  // A lower price of 40 widened to -20 is raised to 0; the upper 160 goes to 220.
  TRMAsset* wide = AddAsset(domain, "W", 1, 100);
  wide->PriceRanges()->Add(1, 100, 40, 100, 160);
  EXPECT_EQ(Risk(calc, k2, 50, wide), Pair(5000, 3000));
  EXPECT_EQ(Risk(calc, k2, -50, wide), Pair(-6000, -3000));

  TRMAsset* rub = AddAsset(domain, BASE_CURR, 1, 1);
  rub->PriceRanges()->Add(1, 100, 0.5, 1, 1.5);
  EXPECT_EQ(Risk(calc, nullptr, 50, rub), Pair(0, 0));
  domain.Pools()->Add("P", false, false);
  calc.SetPoolID("P");
  EXPECT_EQ(Risk(calc, nullptr, 150), Pair(0, 0));
}

TEST_F(RiskMarket, OwnLevelsForTheMarketSumOnly) {
  TRMCalculatorBase three(&domain);  // more own levels than the exchange's
  three.CustomRanges()->Add(*share, 1, 50, 95, 105);
  three.CustomRanges()->Add(*share, 2, 500, 85, 115);
  three.CustomRanges()->Add(*share, 3, 2000, 50, 150);
  TRMIndividual* k2 = three.Individuals()->Add("A", "S", 2, 1, false, false, false, 0, false, -1);
  EXPECT_EQ(Risk(three, nullptr, 150), Pair(1750, 2000));  // 50 x 5 + 100 x 15
  EXPECT_EQ(Risk(three, nullptr, -150), Pair(-1750, -2000));
  EXPECT_EQ(Risk(three, k2, 150), Pair(1750, 2000));         // no widening of own levels
  EXPECT_EQ(Risk(three, nullptr, 5000), Pair(7000, 19000));  // the third own level is not reached

  TRMCalculatorBase one(&domain);  // fewer own levels: both sums stop there
  one.CustomRanges()->Add(*share, 1, 50, 95, 105);
  EXPECT_EQ(Risk(one, nullptr, 150), Pair(250, 1000));

  TRMCalculatorBase noFirst(&domain);  // without level 1 there are no own levels
  noFirst.CustomRanges()->Add(*share, 2, 50, 95, 105);
  TRMIndividual* k = noFirst.Individuals()->Add("A", "S", 2, 1, false, false, false, 0, false, -1);
  EXPECT_EQ(Risk(noFirst, k, 150), Pair(4000, 2000));

  TRMCalculatorBase zero(&domain);
  zero.CustomRanges()->Add(*share, 1, 50, 95, 105);
  TRMIndividual* z = zero.Individuals()->Add("A", "S", 1, 1, false, false, true, 0, false, -1);
  EXPECT_EQ(Risk(zero, z, 150), Pair(5000, 10000));  // own limit 50, exchange limit 100, at the full price
}

}  // namespace
}  // namespace risk
