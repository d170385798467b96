/*
 * Merges account parameters and stores an account's own price levels in two sorted lists. Both Add
 * methods search first and insert at the index a failed search leaves, which keeps the key order.
 * Get depends on that order to find an asset's levels side by side.
 */
#include "risk/client_params.h"

#include "risk/assets.h"

namespace risk {

TRMIndividual* TRMIndividuals::Add(const QString& aAccount, const QString& aAsset, double aKExch, double aKUser,
                                   bool aIsCollateral, bool aIsCollateralActive, bool aZeroRtL, double aSpread,
                                   bool aSpreadActive, double aCollateralPercent) {
  int index;
  const bool found = Search({aAccount, aAsset}, index);
  TRMIndividual* item =
      found ? GetItem(index) : InsertAt(index, std::make_unique<TRMIndividual>(aAccount, aAsset));
  const bool isNew = !found;
  // The two coefficients are taken as a pair: rows (1, 1), (1.2, 1), (1.5, 2) leave 1.2 and 1, so
  // KProduct is 1.2.
  if (isNew || (item->KExch == 1 && item->KUser == 1)) {
    item->KExch = aKExch;
    item->KUser = aKUser;
  }
  item->KProduct = item->KExch * item->KUser;
  if (isNew || !item->IsCollateralActive) {
    item->IsCollateral = aIsCollateral;
    item->IsCollateralActive = aIsCollateralActive;
  }
  if (isNew || !item->ZeroRtL) item->ZeroRtL = aZeroRtL;
  if (isNew || !item->SpreadActive) {
    item->Spread = aSpread * 0.01;
    item->SpreadActive = aSpreadActive;
  }
  // Zero counts as set, so only a negative percent gives way to a later row.
  if (isNew || item->CollateralPercent < 0) item->CollateralPercent = aCollateralPercent;
  return item;
}

TRMCustomPriceRange* TRMCustomPriceRanges::Add(const TRMAsset& aAsset, int aLevel, double aLimit, double aRtL,
                                               double aRtH) {
  int index;
  TRMCustomPriceRange* item = Search({aAsset.Asset(), aLevel}, index)
                                  ? GetItem(index)
                                  : InsertAt(index, std::make_unique<TRMCustomPriceRange>(aAsset.Asset(), aLevel));
  item->Limit = aLimit;
  item->Decimals = aAsset.Decimals;
  item->RtL = aRtL * aAsset.FaceValueReciprocal;
  // A copy of the asset's rate at this moment; a later change needs another Add.
  item->RcRub = aAsset.CentralRate;
  item->RtH = aRtH * aAsset.FaceValueReciprocal;
  return item;
}

std::optional<TRMCustomLevels> TRMCustomPriceRanges::Get(const QString& aAsset) const {
  int index;
  if (!Search({aAsset, 1}, index)) return std::nullopt;
  TRMCustomLevels levels;
  // Adjacent items may skip a level, so a position here is not a level number.
  for (int i = index; i < Count() && GetItem(i)->Asset == aAsset; ++i) levels.push_back(GetItem(i));
  return levels;
}

}  // namespace risk
