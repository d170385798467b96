#include "risk/assets.h"

#include <algorithm>
#include <cmath>

#include "risk/risk_consts.h"
#include "rtl/format.h"
#include "table/fixed/fixed.h"

namespace risk {

TRMAsset::TRMAsset(const QString& aAsset)
    : fAsset(aAsset),
      fIndicatives(std::make_unique<TRMIndicatives>(this)),
      fPriceRanges(std::make_unique<TRMPriceRanges>(this)),
      fSecAccInts(std::make_unique<TRMSecAccInts>(this)) {}

TRMAsset::~TRMAsset() = default;

TRMAsset* TRMAssets::Add(const QString& aAsset, QChar aAssetType, int aDecimals, double aFaceValue,
                         double aCentralRate, bool aIsCollateral, double aCollateralPercent,
                         double aPoolCollateralPercent, double aFloatingPercent, QChar aSpecialDelivery,
                         QChar aCoveredSales, bool aExternalSettlement) {
  int index;
  if (Search(aAsset, index)) return GetItem(index);
  // Every price of the asset is divided by the face value; a zero or negative
  // one is missing data, not a price scale.
  if (!(aFaceValue > 0) || !std::isfinite(aFaceValue))
    throw ELackOfData(rtl::Format(UTLText(kBadFaceValue), aFaceValue, aAsset));

  auto asset = std::make_unique<TRMAsset>(aAsset);
  asset->AssetType = aAssetType;
  asset->FaceValue = aFaceValue;
  asset->IsCollateral = aIsCollateral;
  asset->CollateralPercent = aCollateralPercent;
  asset->PoolCollateralPercent = aPoolCollateralPercent;
  asset->FloatingRatePercent = aFloatingPercent;
  asset->SpecialDelivery = aSpecialDelivery;
  asset->CoveredSales = aCoveredSales;
  asset->ExternalSettlement = aExternalSettlement;

  asset->FaceValueReciprocal = 1 / aFaceValue;
  // The reciprocal of a face value such as 1000 is short (0.001) and adds its
  // places to the asset's decimals exactly. That of 3, 7 or 30 has fifteen or
  // more: the decimals are capped where decimal rounding still works, and the
  // central price is multiplied at a fixed scale, which gives up low digits
  // instead of overflowing and is exact whenever the product fits that scale.
  const table::TFixed reciprocal = table::DoubleToFixed(asset->FaceValueReciprocal);
  asset->Decimals = std::min(aDecimals + reciprocal.Scale, kMaxAssetDecimals);
  const table::TFixed central =
      table::FixedMultiply(table::DoubleToFixed(aCentralRate), reciprocal, kCentralRateScale, table::rmHalfEven, false);
  asset->CentralRate = central.ToDouble();
  return InsertAt(index, std::move(asset));
}

double TRMAssets::GetFaceValueReciprocal(const QString& aAsset) const {
  const TRMAsset* asset = Find(aAsset);
  return asset ? asset->FaceValueReciprocal : 1;
}

}  // namespace risk
