// What the valuation and risk functions of the model read of a calculator:
// the domain, the account's collateral pool and its client-specific data
// (individual parameters, own market-risk levels), with pool membership, the
// price of an asset corrected for a settlement day and the value of units.
// The calculator of an account derives from it. User-interface thread only.
#pragma once

#include <QString>
#include <memory>

#include "risk/client_params.h"

namespace risk {

class TRMDomain;

class TRMCalculatorBase {
public:
  // The domain is borrowed and must outlive the calculator.
  explicit TRMCalculatorBase(TRMDomain* aDomain);
  virtual ~TRMCalculatorBase();
  TRMCalculatorBase(const TRMCalculatorBase&) = delete;
  TRMCalculatorBase& operator=(const TRMCalculatorBase&) = delete;

  TRMDomain* Domain() const { return fDomain; }
  const QString& PoolID() const { return fPoolID; }
  void SetPoolID(const QString& Value) { fPoolID = Value; }
  TRMIndividuals* Individuals() const { return fIndividuals.get(); }
  TRMCustomPriceRanges* CustomRanges() const { return fCustomRanges.get(); }

  // True only when the account has a pool the domain knows and the asset is
  // not in it (letter case ignored). Such an asset has no value and no risk here.
  bool IsNotInPool(const QString& Asset) const;
  // The central price per unit of face value times aFactor, plus from the
  // first settlement day on the rate correction (times aFactor) and the
  // accrued-interest correction (not); 0 for an asset the domain lacks.
  double GetCorrectedPrice(const QString& aAsset, int aDays, double aFactor) const;
  // The base currency one to one; an asset outside the pool 0; otherwise the
  // units at the corrected price.
  double ComputeAssetValue(const QString& aAsset, int aDays, double aUnits, double aFactor) const;

private:
  TRMDomain* fDomain;
  QString fPoolID;
  std::unique_ptr<TRMIndividuals> fIndividuals;
  std::unique_ptr<TRMCustomPriceRanges> fCustomRanges;
};

}  // namespace risk
