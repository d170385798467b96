// The market and spread risk of a quantity over the price levels of an asset,
// and the accrued-interest correction of a settlement day.
#include <cmath>

#include "risk/assets.h"
#include "risk/risk_consts.h"
#include "risk/valuation.h"
#include "rtl/format.h"

namespace risk {

namespace {

// One cumulative sum over the levels: each level charges the part of the
// quantity between the previous limit and its own at its rate. Covered -1
// marks a sum that has reached the quantity.
struct LevelSum {
  double Covered = 0;
  double Total = 0;

  void Step(double Qty, double Limit, double Rate) {
    if (Covered < 0) return;
    if (Qty > Limit) {
      Total += (Limit - Covered) * Rate;
      Covered = Limit;
    } else {
      Total += (Qty - Covered) * Rate;
      Covered = -1;
    }
  }
};

}  // namespace

void TRMPriceRanges::GetMarketRisk(const TRMCalculatorBase& aSender, const TRMIndividual* Individual, double aQty,
                                   double& MarketRisk, double& SpreadRisk) const {
  MarketRisk = 0;
  SpreadRisk = 0;
  const TRMAsset* asset = Owner();
  if (aQty == 0 || asset->Asset() == BASE_CURR || aSender.IsNotInPool(asset->Asset())) return;

  const std::optional<TRMCustomLevels> custom = aSender.CustomRanges()->Get(asset->Asset());
  int n = Count();
  if (custom && static_cast<int>(custom->size()) < n) n = static_cast<int>(custom->size());

  const double q = std::fabs(aQty);
  LevelSum market, spread;
  for (int i = 0; i < n; ++i) {
    const TRMPriceRange* exchange = GetItem(i);
    const TRMPriceRange* own = custom ? (*custom)[static_cast<size_t>(i)] : exchange;
    const double central = exchange->RcRub;
    double mL = own->RtL, mH = own->RtH;
    double sL = exchange->RtL;
    const double sH = exchange->RtH;
    if (Individual && Individual->ZeroRtL) {
      mL = 0;
      sL = 0;
    } else if (Individual && !custom) {
      // The exchange's levels widened by the account's coefficients; the
      // lower price never goes below zero.
      mL = central - (central - mL) * Individual->KProduct;
      if (mL < 0) mL = 0;
      mH = central + (mH - central) * Individual->KProduct;
    }
    const double marketRate = aQty > 0 ? central - mL : central - mH;
    const double spreadRate = aQty > 0 ? central - sL : central - sH;
    market.Step(q, own->Limit, marketRate);
    spread.Step(q, exchange->Limit, spreadRate);
  }
  MarketRisk = market.Total;
  SpreadRisk = spread.Total;
}

double TRMSecAccInts::GetInterestCorrection(const TRMCalculatorBase&, int aDays) const {
  const TRMSecAccInt* r0 = Find(0);
  const TRMSecAccInt* rd = Find(aDays);
  if (r0 && rd) return (rd->FaceValue - r0->FaceValue) + (rd->AccruedInt - r0->AccruedInt);
  if (!r0 && !rd) return 0;
  // Half of the data is a gap in the exchange's tables, not a broken
  // invariant: the caller shows its lack-of-data message.
  throw ELackOfData(rtl::Format(UTLText(kSecAccIntNotFound), Owner()->Asset(), aDays));
}

}  // namespace risk
