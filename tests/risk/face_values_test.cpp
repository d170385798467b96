// Face values whose reciprocal has no short decimal form (3, 7, 30), face
// values that are not positive (0, -1) and a few ordinary ones, with central
// prices of 0 to 6 decimals, through every computation of an asset: each
// gives a finite result or ELackOfData, never an overflow or an assertion.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "risk/domain.h"
#include "risk/risk_consts.h"
#include "risk/valuation.h"
#include "rtl/format.h"
#include "vyx_test.h"

namespace risk {
namespace {

// Central prices with 0 to 6 decimals, from tiny to large.
std::vector<double> CentralPrices() {
  std::vector<double> prices = {1, 100, 1000000, 0.1, 99.99, 101.125, 0.0001, 1234.56789, 0.000001, 987654.321012,
                                123456789012.5, 3.141592};
  // The fixed seed repeats the same prices on every run with a given standard library, so a
  // failing combination can be reproduced.
  std::mt19937 rng(3);
  for (int decimals = 0; decimals <= 6; ++decimals)
    for (int i = 0; i < 20; ++i) {
      // Ten digits fit a double exactly, so only the division rounds: 1234567 at 6 decimals gives
      // 1.234567.
      const double mantissa = std::uniform_int_distribution<int64_t>(1, 9999999999)(rng);
      prices.push_back(mantissa / std::pow(10.0, decimals));
    }
  return prices;
}

// Rejects NaN as well as both infinities; a failure does not stop the test, so later computations
// are still checked.
void ExpectFinite(double Value, const char* What) { EXPECT_TRUE(std::isfinite(Value)) << What; }

TEST(RiskFaceValues, EveryComputationGivesAResultOrLackOfData) {
  const double faces[] = {3, 7, 30, 0, -1, 1000, 1, 0.01, 1024};
  for (double face : faces) {
    for (double central : CentralPrices()) {
      for (int decimals : {0, 2, 6}) {
        SCOPED_TRACE(testing::Message() << "face " << face << " central " << central << " decimals " << decimals);
        // A new domain for each combination lets the code X be added again and makes the count of
        // 0 after a rejection meaningful.
        TRMDomain domain;
        TRMAsset* asset = nullptr;
        try {
          asset = domain.Assets()->Add("X", u'B', decimals, face, central, true, 100, 100, 50, u'N', u'N', false);
        } catch (const ELackOfData& e) {
          // Fails if a positive face value was refused; a refused asset must not stay in the list
          // either.
          EXPECT_LE(face, 0);
          EXPECT_EQ(e.Message(), rtl::Format("Invalid face value %g of asset X", face));
          EXPECT_EQ(domain.Assets()->Count(), 0);
          continue;
        }
        // Reached only when Add succeeded; ends the whole test if a face value of 0 or less was
        // accepted.
        ASSERT_GT(face, 0);
        EXPECT_LE(asset->Decimals, kMaxAssetDecimals);
        // The reciprocal keeps 15 digits and the product 18 places.
        EXPECT_NEAR(asset->CentralRate, central / face, std::fabs(central / face) * 1e-13 + 1e-18);

        const double c = central;
        asset->PriceRanges()->Add(1, 100, c * 0.9, c, c * 1.1);
        asset->PriceRanges()->Add(2, 1000, c * 0.8, c, c * 1.2);
        asset->PriceRanges()->Update(2, 25, true);
        for (int days : {7, 14}) {
          TRmIndicative* indicative = asset->Indicatives()->Add(days);
          for (int level = 1; level <= 2; ++level) {
            TRMIndicativeRange& tier = *indicative->AddRange(level);
            tier.SetLimit(level * 500);
            tier.SetCRate(8.5 + days / 7.0);
            tier.SetDiscountL(1.25);
            tier.SetDiscountH(2);
            ExpectFinite(tier.CRateRub(), "central correction");
            ExpectFinite(tier.LRateRub(), "lower correction");
            ExpectFinite(tier.HRateRub(), "upper correction");
          }
        }
        // Equal face values leave only the change in interest: 13.5 - 12.5 = 1 by day 7 and 14.75
        // - 12.5 = 2.25 by day 10, both counted from the day 0 record.
        asset->SecAccInts()->Add(0, 12.5, face);
        asset->SecAccInts()->Add(7, 13.5, face);
        asset->SecAccInts()->Add(10, 14.75, face);

        TRMCalculatorBase calc(&domain);
        calc.CustomRanges()->Add(*asset, 1, 50, c * 0.95, c * 1.05);
        TRMIndividual* individual = calc.Individuals()->Add("A", "X", 1.5, 2, false, false, false, 10, true, -1);
        const TRMIndividual* const whos[] = {nullptr, individual};
        // Long and short: 1 stays inside the own level of 50, 150 passes it but not the first rate
        // tier of 500, and 1e6 is past every limit.
        for (double qty : {1.0, -1.0, 150.0, -150.0, 1e6, -1e6}) {
          for (const TRMIndividual* who : whos) {
            double market = 0, spread = 0;
            asset->PriceRanges()->GetMarketRisk(calc, who, qty, market, spread);
            ExpectFinite(market, "market risk");
            ExpectFinite(spread, "spread risk");
            // Tiers exist for 7 and 14 days: 3 copies the 7-day ones, 10 is interpolated with
            // weight 3/7, and 30 copies the 14-day ones.
            for (int days : {3, 7, 10, 30})
              ExpectFinite(asset->Indicatives()->GetPercentRisk(calc, days, who, qty), "rate risk");
          }
        }
        for (int days : {0, 7, 10})
          ExpectFinite(calc.ComputeAssetValue("X", days, 150, 1.5), "value");
        // Unlike rate tiers, interest is not interpolated between days 0 and 7.
        EXPECT_THROW(calc.GetCorrectedPrice("X", 5, 1), ELackOfData);  // no accrued interest of day 5
      }
    }
  }
}

}  // namespace
}  // namespace risk
