// The client-specific data a calculator owns: the individual risk parameters
// of its trading accounts (widening coefficients, collateral overrides, zero
// lower price, spread) merged from several rows, and the account's own
// market-risk levels that replace the exchange's in the market risk.
// User-interface thread only.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "risk/price_levels.h"

namespace risk {

// The parameters of one account and asset; the asset may also be a spread
// group's name or the compound title of the currency pair.
class TRMIndividual : public TRMObject {
public:
  TRMIndividual(const QString& aAccount, const QString& aAsset) : Account(aAccount), Asset(aAsset) {}

  QString Account;
  QString Asset;
  double KExch = 0;
  double KUser = 0;
  double KProduct = 0;  // KExch x KUser
  bool IsCollateral = false;
  bool IsCollateralActive = false;
  bool ZeroRtL = false;
  double Spread = 0;  // a fraction
  bool SpreadActive = false;
  double CollateralPercent = 0;  // negative: not set
};

struct TRMAccountAsset {
  QString Account;
  QString Asset;
};

struct TRMIndividualKey {
  using Key = TRMAccountAsset;
  static int Compare(const TRMIndividual& Item, const TRMAccountAsset& aKey) {
    const int c = CompareCode(Item.Account, aKey.Account);
    return c != 0 ? c : CompareCode(Item.Asset, aKey.Asset);
  }
};

class TRMCalculatorBase;

class TRMIndividuals : public TRMObjectList<TRMCalculatorBase, TRMIndividual, TRMIndividualKey> {
public:
  using TRMObjectList::TRMObjectList;

  // Merges one row into the item of (account, asset). A row sets what the
  // rows before it left at its neutral value: the coefficients while both are
  // exactly 1, the collateral override while inactive, the zero lower price
  // while unset, the spread while inactive, the collateral percent while
  // negative. A new item takes the whole row. KProduct always follows.
  TRMIndividual* Add(const QString& aAccount, const QString& aAsset, double aKExch, double aKUser,
                     bool aIsCollateral, bool aIsCollateralActive, bool aZeroRtL, double aSpread,
                     bool aSpreadActive, double aCollateralPercent);
  TRMIndividual* Find(const QString& aAccount, const QString& aAsset) const { return FindKey({aAccount, aAsset}); }
};

// A market-risk level of the calculator's account.
class TRMCustomPriceRange : public TRMPriceRange {
public:
  TRMCustomPriceRange(const QString& aAsset, int aLevel) : TRMPriceRange(aLevel), Asset(aAsset) {}

  QString Asset;
};

struct TRMAssetLevel {
  QString Asset;
  int Level;
};

struct TRMCustomLevelKey {
  using Key = TRMAssetLevel;
  static int Compare(const TRMCustomPriceRange& Item, const TRMAssetLevel& aKey) {
    const int c = CompareCode(Item.Asset, aKey.Asset);
    return c != 0 ? c : CompareInt(Item.Level, aKey.Level);
  }
};

// The levels of one asset in level order; the items stay owned by the list
// they came from.
using TRMCustomLevels = std::vector<TRMCustomPriceRange*>;

class TRMCustomPriceRanges : public TRMObjectList<TRMCalculatorBase, TRMCustomPriceRange, TRMCustomLevelKey> {
public:
  using TRMObjectList::TRMObjectList;

  // Finds or creates (asset, level); the prices are taken per unit of face
  // value and the central price is the asset's.
  TRMCustomPriceRange* Add(const TRMAsset& aAsset, int aLevel, double aLimit, double aRtL, double aRtH);
  TRMCustomPriceRange* Find(const QString& aAsset, int aLevel) const { return FindKey({aAsset, aLevel}); }
  // Level 1 of the asset and every level after it; none when level 1 is
  // missing, whatever other levels the asset has.
  std::optional<TRMCustomLevels> Get(const QString& aAsset) const;
};

}  // namespace risk
