// The market-risk levels of an asset (lower, central and upper price per unit
// of face value up to a cumulative quantity limit) with the market and spread
// risk measured over them, and the accrued-interest records of a security
// with the price correction they give for a settlement day.
// Owned by their asset (assets.h); user-interface thread only.
#pragma once

#include "risk/object_list.h"

namespace risk {

class TRMAsset;
class TRMCalculatorBase;
class TRMIndividual;

// One market-risk level; prices are per unit of face value.
class TRMPriceRange : public TRMObject {
public:
  explicit TRMPriceRange(int aLevel) : Level(aLevel) {}

  int Level;
  int Decimals = 0;
  // The upper bound of the quantity this level covers, cumulative from level to level.
  double Limit = 0;
  double RtL = 0;    // lower price
  double RcRub = 0;  // central price
  double RtH = 0;    // upper price
};

struct TRMLevelKey {
  using Key = int;
  static int Compare(const TRMPriceRange& Item, int aLevel) { return CompareInt(Item.Level, aLevel); }
};

class TRMPriceRanges : public TRMObjectList<TRMAsset, TRMPriceRange, TRMLevelKey> {
public:
  using TRMObjectList::TRMObjectList;

  // Finds or creates the level; the prices are taken per unit of face value.
  TRMPriceRange* Add(int aLevel, double aLimit, double aRtL, double aRcRub, double aRtH);
  // Sets the lower and upper prices of a level from a symmetric discount in
  // percent (0..100, an assertion otherwise). A missing level raises
  // ELackOfData when aRaiseError is set and is ignored otherwise.
  void Update(int aLevel, double aDiscount, bool aRaiseError);
  TRMPriceRange* Find(int aLevel) const { return FindKey(aLevel); }

  // The market risk (over the account's own levels when it has them, widened
  // by the individual coefficients otherwise) and the spread risk (always
  // over these levels) of a signed quantity. Both are signed like aQty: the
  // distance to the lower price for a long quantity, central minus upper for
  // a short one. The part of the quantity above the last limit adds nothing.
  void GetMarketRisk(const TRMCalculatorBase& aSender, const TRMIndividual* Individual, double aQty,
                     double& MarketRisk, double& SpreadRisk) const;
};

// The accrued interest and face value of a security for one day offset.
class TRMSecAccInt : public TRMObject {
public:
  explicit TRMSecAccInt(int aDays) : Days(aDays) {}

  int Days;
  double AccruedInt = 0;
  double FaceValue = 0;
};

struct TRMDaysKey {
  template <class TItem>
  static int Compare(const TItem& Item, int aDays) {
    return CompareInt(Item.Days, aDays);
  }
  using Key = int;
};

class TRMSecAccInts : public TRMObjectList<TRMAsset, TRMSecAccInt, TRMDaysKey> {
public:
  using TRMObjectList::TRMObjectList;

  TRMSecAccInt* Add(int aDays, double aAccruedInt, double aFaceValue);
  TRMSecAccInt* Find(int aDays) const { return FindKey(aDays); }

  // The change of face value plus accrued interest from today to aDays; 0 when
  // neither day has a record. A record for only one of the two days raises
  // ELackOfData "SecAccInt(): not found for sec=%s, date=%d".
  double GetInterestCorrection(const TRMCalculatorBase& aSender, int aDays) const;
};

}  // namespace risk
