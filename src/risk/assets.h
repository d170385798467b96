// The assets of the unified-limit model: code, type, face value and the
// central price per unit of face value, collateral and settlement settings,
// and the asset's own market-risk levels, rate tiers and accrued interest.
// The domain owns the asset list (domain.h); user-interface thread only.
#pragma once

#include <QChar>
#include <QString>

#include "risk/indicatives.h"
#include "risk/price_levels.h"

namespace risk {

class TRMGroup;

// The most decimals a price per unit of face value keeps. A face value whose
// reciprocal has no short decimal form (3, 7, 30) would otherwise add fifteen
// or more places, past what decimal rounding can round in 64 bits.
inline constexpr int kMaxAssetDecimals = 12;
// The scale the central price per unit of face value is computed at.
inline constexpr int kCentralRateScale = 18;

class TRMAsset : public TRMObject {
public:
  explicit TRMAsset(const QString& aAsset);
  ~TRMAsset();

  const QString& Asset() const { return fAsset; }
  TRMIndicatives* Indicatives() const { return fIndicatives.get(); }
  TRMPriceRanges* PriceRanges() const { return fPriceRanges.get(); }
  TRMSecAccInts* SecAccInts() const { return fSecAccInts.get(); }

  bool IsCurrency() const { return AssetType == u'C' || AssetType == u'P'; }
  bool IsSpecialDelivery() const { return SpecialDelivery == u'P' || SpecialDelivery == u'Y'; }

  QChar AssetType;
  int Decimals = 0;
  double FaceValue = 0;
  double FaceValueReciprocal = 0;
  double CentralRate = 0;
  bool IsCollateral = false;
  double CollateralPercent = 100;
  double PoolCollateralPercent = 0;
  double FloatingRatePercent = 0;
  QChar CoveredSales;
  QChar SpecialDelivery;
  bool ExternalSettlement = false;
  // Set by the domain builder; not owned.
  TRMGroup* SpreadGroup = nullptr;

private:
  QString fAsset;
  std::unique_ptr<TRMIndicatives> fIndicatives;
  std::unique_ptr<TRMPriceRanges> fPriceRanges;
  std::unique_ptr<TRMSecAccInts> fSecAccInts;
};

class TRMDomain;

struct TRMCodeKey {
  using Key = QString;
  static int Compare(const TRMAsset& Item, const QString& aCode) { return CompareCode(Item.Asset(), aCode); }
};

class TRMAssets : public TRMObjectList<TRMDomain, TRMAsset, TRMCodeKey> {
public:
  using TRMObjectList::TRMObjectList;

  // A new asset; a code already present keeps its first definition and is
  // returned unchanged. A face value that is not a positive number raises
  // ELackOfData naming the asset, and nothing is added.
  TRMAsset* Add(const QString& aAsset, QChar aAssetType, int aDecimals, double aFaceValue, double aCentralRate,
                bool aIsCollateral, double aCollateralPercent, double aPoolCollateralPercent,
                double aFloatingPercent, QChar aSpecialDelivery, QChar aCoveredSales, bool aExternalSettlement);
  TRMAsset* Find(const QString& aAsset) const { return FindKey(aAsset); }
  bool Find(const QString& aAsset, TRMAsset*& aItem) const {
    aItem = FindKey(aAsset);
    return aItem != nullptr;
  }
  // 1 for an unknown asset.
  double GetFaceValueReciprocal(const QString& aAsset) const;
};

}  // namespace risk
