// The domain of the unified-limit model: constants, assets with their face
// values, groups, spread pairs, benchmarks, pools, price levels with their
// updates, the account's own levels, the merge of individual parameters and
// the writers of the rate tiers. Expected values were worked out by hand or
// with Python's decimal module, never with the code under test.
#include <gtest/gtest.h>

#include "risk/client_params.h"
#include "risk/domain.h"
#include "risk/risk_consts.h"
#include "risk/valuation.h"
#include "vyx_test.h"

namespace risk {
namespace {

// Adds an asset with the arguments that matter to these tests and fixed values for the rest:
// collateral allowed, percentages 80, 70 and 50, no special delivery and no covered sales. Prices
// are passed for the whole face value, and the domain keeps ownership of the returned asset.
TRMAsset* AddAsset(TRMDomain& Domain, const QString& Code, int Decimals, double FaceValue, double Central,
                   QChar Type = u'B') {
  return Domain.Assets()->Add(Code, Type, Decimals, FaceValue, Central, true, 80, 70, 50, u'N', u'N', false);
}

TEST(RiskConstants, HoldTheirValues) {
  EXPECT_EQ(MAX_QTY, 9999999999999999LL);
  // Both literals name the same double. Near 1e14 neighbouring doubles lie 1/64 apart, so .98 is
  // stored as 63/64, which is .984375.
  EXPECT_EQ(MAX_VALUE, 99999999999999.98);
  EXPECT_EQ(MAX_VALUE, 99999999999999.984375);  // the nearest double
  EXPECT_EQ(MAX_MONEY_VALUE, 1e19);
  EXPECT_EQ(BASE_CURR, "RUB");
  EXPECT_EQ(ComplexAssets[0], "EUR");
  EXPECT_EQ(ComplexAssets[1], "USD");
  EXPECT_TRUE(IsClearingFirmUse(u'U'));
  EXPECT_TRUE(IsClearingFirmUse(u'C'));
  // The letters are case-sensitive, so a lower-case c is refused.
  EXPECT_FALSE(IsClearingFirmUse(u'c'));
  EXPECT_FALSE(IsClearingFirmUse(u'X'));
}

TEST(RiskAssets, TakeDecimalsAndCentralPricePerUnitOfFaceValue) {
  // The reciprocal's 15-digit fixed form adds its scale to the decimals (at
  // most 12 in all) and multiplies the central price at scale 18.
  struct Case {
    double face;
    int decimals;
    double central;
    int wantDecimals;
    double wantReciprocal;
    double wantCentral;
  };
  // For a face value of 1000 the reciprocal 0.001 has scale 3, so 2 decimals become 5 and 1012.5
  // becomes 1.0125. For 0.1 the scale of -1 takes one decimal away: 2 becomes 1, and 5.55 becomes
  // 55.5. For 3 the 15 digits would give 2 + 15 = 17 decimals, which the limit cuts to 12.
  const Case cases[] = {
      {1000, 2, 1012.5, 5, 0.001, 1.0125},
      {1, 4, 75.1234, 4, 1.0, 75.1234},
      {100, 2, 99.99, 4, 0.01, 0.9999},  // a plain double quotient gives 0.9998999999999999
      {0.1, 2, 5.55, 1, 10.0, 55.5},     // the reciprocal 10 has scale -1
      {25, 2, 101.37, 4, 0.04, 4.0548},
      // Reciprocals without a short form: the decimals stop at 12, the product
      // keeps the digits of 0.333333333333333 and never overflows.
      {3, 2, 101.25, 12, 0.3333333333333333, 33.749999999999964},
      {7, 0, 100, 12, 0.14285714285714285, 14.2857142857143},
      {30, 6, 101.123456, 12, 0.03333333333333333, 3.3707818666666634},
      {3, 6, 1.123456, 12, 0.3333333333333333, 0.37448533333333295},
  };
  for (const Case& c : cases) {
    TRMDomain domain;
    const TRMAsset* asset = AddAsset(domain, "A", c.decimals, c.face, c.central);
    EXPECT_EQ(asset->Decimals, c.wantDecimals) << c.face << " " << c.central;
    EXPECT_EQ(asset->FaceValueReciprocal, c.wantReciprocal) << c.face;
    EXPECT_EQ(asset->CentralRate, c.wantCentral) << c.face << " " << c.central;
    EXPECT_EQ(asset->FaceValue, c.face);
  }
}

// Zero has no reciprocal and a negative face value would turn the sign of every price, so both are
// refused with an error that names the asset. The refusal must come without leaving a half-built
// asset in the list.
TEST(RiskAssets, RefuseAFaceValueThatIsNotPositive) {
  TRMDomain domain;
  AddAsset(domain, "OK", 2, 1000, 100);
  for (double face : {0.0, -1.0}) {
    try {
      AddAsset(domain, "BAD", 2, face, 100);
      ADD_FAILURE() << "accepted face value " << face;
    } catch (const ELackOfData& e) {
      EXPECT_TRUE(e.Message().contains("BAD")) << e.Message().toStdString();
    }
  }
  EXPECT_EQ(domain.Assets()->Count(), 1);
  EXPECT_EQ(domain.Assets()->Find("BAD"), nullptr);
  // An unknown code yields 1, the neutral factor, and raises no error.
  EXPECT_EQ(domain.Assets()->GetFaceValueReciprocal("BAD"), 1);
}

// A second Add with the same code returns the existing asset and ignores all its other arguments,
// so pointers handed out earlier stay valid and keep their meaning. The values checked are those
// of the first call after scaling: 2 + 3 = 5 decimals and 990 * 0.001 = 0.99.
TEST(RiskAssets, KeepTheFirstDefinition) {
  TRMDomain domain;
  TRMAsset* first = domain.Assets()->Add("SU26", u'B', 2, 1000, 990, true, 80, 70, 25, u'P', u'Y', true);
  TRMAsset* again = domain.Assets()->Add("SU26", u'C', 4, 1, 5, false, 10, 10, 10, u'N', u'N', false);
  EXPECT_EQ(again, first);
  EXPECT_EQ(first->AssetType, u'B');
  EXPECT_EQ(first->Decimals, 5);
  EXPECT_EQ(first->CentralRate, 0.99);
  EXPECT_TRUE(first->IsCollateral);
  EXPECT_EQ(first->CollateralPercent, 80);
  EXPECT_EQ(first->PoolCollateralPercent, 70);
  EXPECT_EQ(first->FloatingRatePercent, 25);
  EXPECT_EQ(first->SpecialDelivery, u'P');
  EXPECT_EQ(first->CoveredSales, u'Y');
  EXPECT_TRUE(first->ExternalSettlement);
  EXPECT_TRUE(first->IsSpecialDelivery());
  EXPECT_FALSE(first->IsCurrency());
  EXPECT_EQ(domain.Assets()->GetFaceValueReciprocal("SU26"), 0.001);
  EXPECT_EQ(domain.Assets()->GetFaceValueReciprocal("NONE"), 1);
  EXPECT_EQ(TRMAsset("X").CollateralPercent, 100);

  struct Letters {
    char16_t type, delivery;
    bool currency, special;
  };
  // C and P are the currency types, and Y and P the special deliveries. P belongs to both sets, so
  // the rows give it once as a type and once as a delivery to show that each question reads its
  // own field. An unlisted delivery letter such as X counts as ordinary.
  const Letters letters[] = {{u'C', u'Y', true, true}, {u'P', u'N', true, false}, {u'B', u'P', false, true},
                             {u'S', u'X', false, false}};
  for (const Letters& l : letters) {
    TRMAsset asset("X");
    asset.AssetType = l.type;
    asset.SpecialDelivery = l.delivery;
    EXPECT_EQ(asset.IsCurrency(), l.currency) << char(l.type);
    EXPECT_EQ(asset.IsSpecialDelivery(), l.special) << char(l.delivery);
  }
}

// The lists differ in what a repeated Add does. Groups, benchmarks and pools take the new values
// into the existing object, while a product spread keeps its first definition. Units differ as
// well: a group's discount is given in percent, so 12.5 is stored as 0.125, but a spread's
// discount is already a fraction.
TEST(RiskDomainLists, GroupsInPercentSpreadsAsOrderedPairs) {
  TRMDomain domain;
  TRMGroup* group = domain.SpreadGroups()->Add("G1", 12.5);
  EXPECT_EQ(group->Discount, 0.125);
  EXPECT_EQ(group->DoubleDiscount, 0.25);
  EXPECT_EQ(domain.SpreadGroups()->Add("G1", 20), group);  // an existing group is updated
  EXPECT_EQ(group->Discount, 0.2);
  EXPECT_EQ(group->DoubleDiscount, 0.4);
  EXPECT_EQ(domain.SpreadGroups()->Find("g1"), nullptr);

  TRMProductSpread* spread = domain.ProductSpreads()->Add("USD", "EUR", 0.5);
  EXPECT_EQ(spread->Discount, 0.5);  // no percent conversion
  EXPECT_EQ(spread->DoubleDiscount, 1.0);
  EXPECT_EQ(domain.ProductSpreads()->Add("USD", "EUR", 0.7), spread);  // the first definition stays
  EXPECT_EQ(spread->Discount, 0.5);
  // The order of the two codes is part of the key, so a caller that does not know the order has to
  // try both.
  EXPECT_EQ(domain.ProductSpreads()->Find("EUR", "USD"), nullptr);
  EXPECT_EQ(domain.ProductSpreads()->Find("USD", "EUR"), spread);

  TRMBenchmark* benchmark = domain.Benchmarks()->Add("B1", "SU26", 7.5);
  domain.Benchmarks()->Add("B1", "SU27", 8.25);
  TRMBenchmark* found = nullptr;
  ASSERT_TRUE(domain.Benchmarks()->Find("B1", found));
  // The same object is found after the second Add, so the update happened in place and earlier
  // pointers see the new asset and value.
  EXPECT_EQ(found, benchmark);
  EXPECT_EQ(benchmark->Asset, "SU27");
  EXPECT_EQ(benchmark->Value, 8.25);

  TRMPool* pool = domain.Pools()->Add("P1", true, false);
  domain.Pools()->Add("P1", false, true);
  EXPECT_FALSE(pool->CollateralForce);
  EXPECT_TRUE(pool->ClearingCertificateIssuer);
  pool->Assets().Add("sber");
  int index;
  EXPECT_TRUE(pool->Assets().Find("SBER", index));  // the pool's asset list ignores case
  TRMPool* none = nullptr;
  // Pool names are case-sensitive, unlike the codes inside a pool.
  EXPECT_FALSE(domain.Pools()->Find("p1", none));
}

TEST(RiskPriceRanges, AddPerUnitOfFaceValueAndUpdateFromADiscount) {
  TRMDomain domain;
  TRMAsset* bond = AddAsset(domain, "SU26", 2, 1000, 990);
  TRMPriceRanges& ranges = *bond->PriceRanges();
  // The three prices are scaled by the reciprocal of the face value, 900 to 0.9 and 1080 to 1.08.
  // The limit is a quantity and stays 500.
  TRMPriceRange* level = ranges.Add(2, 500, 900, 990, 1080);
  // Level 1 is added after level 2 and must still come first, because the list is ordered by level
  // and not by insertion.
  ranges.Add(1, 100, 950, 990, 1030);
  EXPECT_EQ(ranges.GetItem(0)->Level, 1);
  EXPECT_EQ(level->Decimals, 5);
  EXPECT_EQ(level->Limit, 500);
  EXPECT_EQ(level->RtL, 0.9);
  EXPECT_EQ(level->RcRub, 0.99);
  EXPECT_EQ(level->RtH, 1.08);
  EXPECT_EQ(ranges.Add(2, 600, 1000, 1000, 1000), level);  // overwritten
  EXPECT_EQ(level->Limit, 600);

  TRMDomain plain;
  TRMPriceRanges& p = *AddAsset(plain, "S", 2, 1, 50)->PriceRanges();
  p.Add(1, 100, 40, 50, 60);
  struct Case {
    double discount, rtl, rth;
  };
  // (1 - d) x 50 and (1 + d) x 50 in doubles: 1.1 x 50 is one step above 55.
  const Case cases[] = {{10, 45, 55.00000000000001}, {0, 50, 50}, {100, 0, 100}, {2.5, 48.75, 51.24999999999999}};
  for (const Case& c : cases) {
    // Both bounds are computed afresh from the central price, which stays 50, so the cases do not
    // build on each other. A discount of 10 after another one still gives 45 and 55.
    p.Update(1, c.discount, true);
    EXPECT_EQ(p.Find(1)->RtL, c.rtl) << c.discount;
    EXPECT_EQ(p.Find(1)->RtH, c.rth) << c.discount;
    EXPECT_EQ(p.Find(1)->RcRub, 50);
  }

  try {
    p.Update(3, 10, true);
    ADD_FAILURE() << "a missing level was updated";
  } catch (const ELackOfData& e) {
    EXPECT_EQ(e.Message(), "No market risk found for asset S, level #3");
  }
  // The last argument decides what a missing level means: true raises an error, false skips it
  // quietly. In neither case is the level created.
  p.Update(3, 10, false);
  EXPECT_EQ(p.Count(), 1);
  // A discount outside 0 to 100 is refused whatever the last argument says, and before anything is
  // written: the lower bound keeps 48.75 from the last case above.
  EXPECT_THROW(p.Update(1, 100.5, false), rtl::EAssertionFailed);
  EXPECT_THROW(p.Update(1, -0.5, true), rtl::EAssertionFailed);
  EXPECT_EQ(p.Find(1)->RtL, 48.75);  // left as it was
}

// An account's own levels count only as a complete set that starts at level 1. Without it Get
// returns nothing, even though levels 2 and 3 are stored.
TEST(RiskCustomRanges, TakeTheAssetsCentralPriceAndNeedLevelOne) {
  TRMDomain domain;
  TRMAsset* a = AddAsset(domain, "A", 2, 1000, 990);
  TRMAsset* ab = AddAsset(domain, "AB", 2, 1, 10);
  TRMAsset* b = AddAsset(domain, "B", 2, 1, 10);
  TRMCalculatorBase calc(&domain);
  TRMCustomPriceRanges& custom = *calc.CustomRanges();
  // Levels go in backwards and for several assets, so the ascending result below must come from
  // the list's own ordering.
  custom.Add(*a, 3, 900, 800, 1200);
  custom.Add(*a, 2, 500, 850, 1100);
  custom.Add(*b, 2, 10, 1, 2);
  EXPECT_FALSE(custom.Get("A").has_value());  // levels 2 and 3 only
  EXPECT_FALSE(custom.Get("B").has_value());

  TRMCustomPriceRange* one = custom.Add(*a, 1, 100, 950, 1050);
  // The code AB starts with A and sorts right behind it, which would expose a lookup that compares
  // only the beginning of the code.
  custom.Add(*ab, 1, 10, 5, 15);
  // Add is given only a limit and two bounds. The central price comes from the asset, where 990
  // per 1000 of face value is 0.99.
  EXPECT_EQ(one->RcRub, 0.99);
  EXPECT_EQ(one->RtL, 0.9500000000000001);  // 950 x 0.001 in doubles
  EXPECT_EQ(one->RtH, 1.05);
  EXPECT_EQ(one->Decimals, 5);
  const std::optional<TRMCustomLevels> levels = custom.Get("A");
  ASSERT_TRUE(levels.has_value());
  ASSERT_EQ(levels->size(), 3u);  // not AB's level that follows
  EXPECT_EQ((*levels)[0]->Level, 1);
  EXPECT_EQ((*levels)[1]->Level, 2);
  EXPECT_EQ((*levels)[2]->Level, 3);
  EXPECT_EQ((*levels)[2]->Limit, 900);
  // Get hands out the stored levels themselves and not copies, so the pointers are the same as
  // those from Find.
  EXPECT_EQ((*levels)[1], custom.Find("A", 2));
}

TEST(RiskIndividuals, MergeRowsByTheirSixRules) {
  // The columns follow the arguments of Individuals()->Add after the account and the subject. Want
  // has one more, the product of the two coefficients, in third place.
  struct Row {
    double kExch, kUser;
    bool coll, collActive, zero;
    double spread;
    bool spreadActive;
    double collPercent;
  };
  struct Want {
    double kExch, kUser, kProduct;
    bool coll, collActive, zero;
    double spread;
    bool spreadActive;
    double collPercent;
  };
  struct Case {
    const char* what;
    Row first, second;
    Want want;
  };
  // Each rule asks whether the first row left a value unset. The coefficients count as unset only
  // when both are 1, so 2 and 1 resist a later 3 and 3. The collateral override and the spread
  // yield while inactive, the zero price while false, and the collateral percent while negative.
  // That is why -1 gives way to 40 but 0 stays.
  const Case cases[] = {
      {"coefficients 1 and 1 are replaced",
       {1, 1, false, false, false, 0, false, 10},
       {2, 3, false, false, false, 0, false, 20},
       {2, 3, 6, false, false, false, 0, false, 10}},
      {"coefficients set by the first row stay",
       {2, 1, false, false, false, 0, false, 10},
       {3, 3, false, false, false, 0, false, 20},
       {2, 1, 2, false, false, false, 0, false, 10}},
      {"an inactive collateral override and unset zero price are replaced",
       {1.5, 2, false, false, false, 0, false, 10},
       {1, 1, true, true, true, 0, false, 20},
       {1.5, 2, 3, true, true, true, 0, false, 10}},
      {"an active override and a set zero price stay",
       {1, 2, false, true, true, 0, false, 10},
       {1, 1, true, false, false, 0, false, 20},
       {1, 2, 2, false, true, true, 0, false, 10}},
      {"an inactive spread is replaced, in percent",
       {1, 1, false, false, false, 25, false, -1},
       {1, 1, false, false, false, 12.5, true, 40},
       {1, 1, 1, false, false, false, 0.125, true, 40}},
      {"an active spread and a set collateral percent stay",
       {1, 1, false, false, false, 25, true, 0},
       {1, 1, false, false, false, 12.5, false, 40},
       {1, 1, 1, false, false, false, 0.25, true, 0}},
  };
  for (const Case& c : cases) {
    TRMDomain domain;
    TRMCalculatorBase calc(&domain);
    TRMIndividuals& list = *calc.Individuals();
    const Row& f = c.first;
    const Row& s = c.second;
    TRMIndividual* item =
        list.Add("ACC", "SU26", f.kExch, f.kUser, f.coll, f.collActive, f.zero, f.spread, f.spreadActive, f.collPercent);
    // The same pointer comes back, so the second row was merged into the first and not stored
    // beside it.
    EXPECT_EQ(list.Add("ACC", "SU26", s.kExch, s.kUser, s.coll, s.collActive, s.zero, s.spread, s.spreadActive,
                       s.collPercent),
              item);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(item->KExch, c.want.kExch) << c.what;
    EXPECT_EQ(item->KUser, c.want.kUser) << c.what;
    EXPECT_EQ(item->KProduct, c.want.kProduct) << c.what;
    EXPECT_EQ(item->IsCollateral, c.want.coll) << c.what;
    EXPECT_EQ(item->IsCollateralActive, c.want.collActive) << c.what;
    EXPECT_EQ(item->ZeroRtL, c.want.zero) << c.what;
    EXPECT_EQ(item->Spread, c.want.spread) << c.what;
    EXPECT_EQ(item->SpreadActive, c.want.spreadActive) << c.what;
    EXPECT_EQ(item->CollateralPercent, c.want.collPercent) << c.what;
    EXPECT_EQ(list.Find("ACC", "SU26"), item);
    EXPECT_EQ(list.Find("ACC", "su26"), nullptr);
    // Account and subject are not interchangeable in the key.
    EXPECT_EQ(list.Find("SU26", "ACC"), nullptr);
  }
}

TEST(RiskIndicativeTiers, WritersDeriveCorrectionsAndFlags) {
  // Face 1000, central 1000: CentralRate 1, 5 decimals; 7 days.
  TRMDomain domain;
  TRMAsset* bond = AddAsset(domain, "SU26", 2, 1000, 1000);
  TRmIndicative* week = bond->Indicatives()->Add(7);
  TRMIndicativeRange& tier = *week->AddRange(1);
  // Shows the flag set as five fixed places, with a dash for a flag that is not set. The letter is
  // picked by the flag's ordinal, so the string depends on the order of the TRateFlag values.
  auto flags = [&] {
    std::string s;
    for (TRateFlag f : {rfLower, rfCentral, rfUpper, rfDiscountL, rfDiscountH})
      s += tier.Rates().Contains(f) ? "LCHlh"[f] : '-';
    return s;
  };

  tier.SetCRate(10);  // 10 x 7 / 36500 = 0.0019178...
  EXPECT_EQ(tier.CRateRub(), 0.00192);
  EXPECT_EQ(flags(), "-C---");
  // A discount is a distance in percentage points from the central rate: 10 - 2 = 8, and 8 x 7 /
  // 36500 rounds to 0.00153. The central rate must be set beforehand, since the lower rate is
  // derived at this moment.
  tier.SetDiscountL(2);  // from the central rate just written
  EXPECT_EQ(tier.LRate(), 8);
  EXPECT_EQ(tier.DiscountL(), 2);
  EXPECT_EQ(tier.LRateRub(), 0.00153);  // 0.0015342...
  EXPECT_EQ(flags(), "-C-l-");
  // A rate and a discount are two ways to state the same bound, so writing one clears the flag of
  // the other: l gives way to L here, and SetDiscountL(1) below turns it back.
  tier.SetLRate(7);
  EXPECT_EQ(tier.LRateRub(), 0.00134);  // 0.0013424...
  EXPECT_EQ(flags(), "LC---");
  // On the upper side the discount is added: 10 + 3 = 13. The flags of the lower side are not
  // touched.
  tier.SetDiscountH(3);
  EXPECT_EQ(tier.HRate(), 13);
  EXPECT_EQ(tier.HRateRub(), 0.00249);  // 0.0024931...
  EXPECT_EQ(flags(), "LC--h");
  tier.SetHRate(14.5);
  EXPECT_EQ(tier.HRateRub(), 0.00278);  // 0.0027808...
  EXPECT_EQ(flags(), "LCH--");
  tier.SetDiscountL(1);
  EXPECT_EQ(flags(), "-CHl-");

  // Direct writers take values as given and leave the flags alone.
  tier.SetLimit(150);
  // The value is kept with all nine digits, although the asset has 5 decimals. Only the writers
  // that derive a correction from a rate do the rounding.
  tier.SetLRateRub(0.123456789);
  tier.SetCRateRub(-1);
  tier.SetHRateRub(2);
  EXPECT_EQ(tier.Limit(), 150);
  EXPECT_EQ(tier.LRateRub(), 0.123456789);
  EXPECT_EQ(tier.CRateRub(), -1);
  EXPECT_EQ(flags(), "-CHl-");
  // Writing the correction does not work backwards: the rate stays 10 although its correction is
  // now -1.
  EXPECT_EQ(tier.CRate(), 10);

  // Halves go toward plus infinity: 182.5 / 36500 is 0.005 at 2 decimals.
  TRMAsset* share = AddAsset(domain, "S", 2, 1, 1);
  TRMIndicativeRange& day = *share->Indicatives()->Add(1)->AddRange(1);
  struct Case {
    double rate, want;
  };
  // With one day and a price of 1 the correction is the rate / 36500. The rate 547.5 gives 0.015
  // and goes up to 0.02, while -547.5 gives -0.015 and goes up to -0.01. The 200 rows, about
  // 0.0055 either way, are no halves and round to the nearest value on both sides.
  const Case cases[] = {{182.5, 0.01}, {-182.5, 0.0}, {547.5, 0.02}, {-547.5, -0.01}, {200, 0.01}, {-200, -0.01}};
  for (const Case& c : cases) {
    day.SetCRate(c.rate);
    EXPECT_EQ(day.CRateRub(), c.want) << c.rate;
  }
}

// Tiers are created out of order and read back by position, so index i must hold level i + 1.
// Asking for level 3 again returns the tier already made, which keeps the count at 3. Positions
// outside 0 to 2 raise a list error and never return a null pointer.
TEST(RiskIndicativeTiers, AddRangeKeepsLevelOrder) {
  TRMDomain domain;
  TRmIndicative* indicative = AddAsset(domain, "S", 2, 1, 1)->Indicatives()->Add(7);
  TRMIndicativeRange* three = indicative->AddRange(3);
  indicative->AddRange(1);
  indicative->AddRange(2);
  EXPECT_EQ(indicative->AddRange(3), three);
  ASSERT_EQ(indicative->RangeCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(indicative->GetRange(i)->Level(), i + 1);
  EXPECT_EQ(indicative->GetRange(0)->Owner(), indicative);
  EXPECT_THROW(indicative->GetRange(3), rtl::EListError);
  EXPECT_THROW(indicative->GetRange(-1), rtl::EListError);
}

}  // namespace
}  // namespace risk
