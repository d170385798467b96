/*
 * Prices an asset for a settlement day and values units at that price, as seen by one account.
 * ComputeAssetValue settles the special cases first and leaves the rest to GetCorrectedPrice,
 * which looks the asset up in the domain on each call and keeps no result.
 */
#include "risk/valuation.h"

#include "risk/domain.h"
#include "risk/risk_consts.h"

namespace risk {

TRMCalculatorBase::TRMCalculatorBase(TRMDomain* aDomain)
    : fDomain(aDomain),
      fIndividuals(std::make_unique<TRMIndividuals>(this)),
      fCustomRanges(std::make_unique<TRMCustomPriceRanges>(this)) {}

TRMCalculatorBase::~TRMCalculatorBase() = default;

bool TRMCalculatorBase::IsNotInPool(const QString& Asset) const {
  if (fPoolID.isEmpty()) return false;
  const TRMPool* pool = fDomain->Pools()->Find(fPoolID);
  if (!pool) return false;
  int index;
  return !pool->Assets().Find(Asset, index);
}

double TRMCalculatorBase::GetCorrectedPrice(const QString& aAsset, int aDays, double aFactor) const {
  TRMAsset* asset = fDomain->Assets()->Find(aAsset);
  if (!asset) return 0;
  double price = asset->CentralRate * aFactor;
  // With CentralRate 100, aFactor 0.9, a rate correction of 2 and an interest correction of 0.5,
  // day 1 gives 90 + 1.8 + 0.5 = 92.3; day 0 stays at 90.
  if (aDays >= 1) {
    // The rate correction scales with the factor; the accrued interest is a
    // difference of absolute amounts and does not.
    price = (price + asset->Indicatives()->GetCorrectionRate(*this, aDays) * aFactor) +
            asset->SecAccInts()->GetInterestCorrection(*this, aDays);
  }
  return price;
}

double TRMCalculatorBase::ComputeAssetValue(const QString& aAsset, int aDays, double aUnits, double aFactor) const {
  // Tested before the pool, so the base currency keeps its value even when the pool does not list
  // it.
  if (aAsset == BASE_CURR) return aUnits;
  if (IsNotInPool(aAsset)) return 0;
  return aUnits * GetCorrectedPrice(aAsset, aDays, aFactor);
}

}  // namespace risk
