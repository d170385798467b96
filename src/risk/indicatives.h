// The indicative-rate tiers of an asset: per day offset, tiers by level with
// lower, central and upper annual rates turned into price corrections per
// unit of face value; indicatives made up for day offsets the exchange did not
// publish (copied from the nearest end, interpolated in between, kept once
// made); and the price correction and rate risk they give.
// Owned by their asset (assets.h); user-interface thread only.
#pragma once

#include <memory>
#include <vector>

#include "risk/price_levels.h"
#include "rtl/enum_set.h"

namespace risk {

class TRmIndicative;

// Which value of a tier was given as an annual rate (or as a discount from the
// central rate) rather than as a ready price correction.
enum TRateFlag : uint8_t { rfLower, rfCentral, rfUpper, rfDiscountL, rfDiscountH };
using TRateFlags = rtl::EnumSet<TRateFlag, uint8_t>;

// One tier. Writing a rate re-derives its price correction for the owner's
// day offset and records the flag; a discount is taken from the central rate
// as it stands, so the central rate is written first.
class TRMIndicativeRange {
public:
  TRMIndicativeRange(TRmIndicative* aOwner, int aLevel) : fOwner(aOwner), fLevel(aLevel) {}

  TRmIndicative* Owner() const { return fOwner; }
  int Level() const { return fLevel; }
  TRateFlags Rates() const { return fRates; }

  double Limit() const { return fLimit; }
  double LRate() const { return fLRate; }
  double CRate() const { return fCRate; }
  double HRate() const { return fHRate; }
  double LRateRub() const { return fLRateRub; }
  double CRateRub() const { return fCRateRub; }
  double HRateRub() const { return fHRateRub; }
  double DiscountL() const { return fDiscountL; }
  double DiscountH() const { return fDiscountH; }

  void SetLRate(double Value);
  void SetCRate(double Value);
  void SetHRate(double Value);
  void SetDiscountL(double Value);
  void SetDiscountH(double Value);
  // Written as given, without flags.
  void SetLimit(double Value) { fLimit = Value; }
  void SetLRateRub(double Value) { fLRateRub = Value; }
  void SetCRateRub(double Value) { fCRateRub = Value; }
  void SetHRateRub(double Value) { fHRateRub = Value; }

  // The price correction per unit of face value of an annual rate in percent
  // over the owner's day offset, rounded half up to the asset's decimals.
  double RateToRub(double Rate) const;

private:
  TRmIndicative* fOwner;
  int fLevel;
  double fLimit = 0;
  double fLRate = 0, fCRate = 0, fHRate = 0;
  double fLRateRub = 0, fCRateRub = 0, fHRateRub = 0;
  TRateFlags fRates;
  double fDiscountH = 0, fDiscountL = 0;
};

// The tiers of an asset for one day offset, by level.
class TRmIndicative : public TRMObject {
public:
  TRmIndicative(TRMAsset* aAsset, int aDays) : Days(aDays), fAsset(aAsset) {}

  TRMAsset* Asset() const { return fAsset; }
  // The tier of the level, inserted in level order when missing.
  TRMIndicativeRange* AddRange(int aLevel);
  int RangeCount() const { return static_cast<int>(fRanges.size()); }
  // rtl::EListError outside 0..RangeCount - 1.
  TRMIndicativeRange* GetRange(int aIndex) const;

  int Days;

private:
  TRMAsset* fAsset;
  std::vector<std::unique_ptr<TRMIndicativeRange>> fRanges;
};

class TRMIndicatives : public TRMObjectList<TRMAsset, TRmIndicative, TRMDaysKey> {
public:
  explicit TRMIndicatives(TRMAsset* aOwner);
  ~TRMIndicatives();

  // Finds or creates the published indicative of a day offset.
  TRmIndicative* Add(int aDays);
  // The indicative of a day offset: made up once from the published ones when
  // the exchange gave none for it (a copy of the first before the first, of
  // the last after the last, an interpolation in between) and kept; none when
  // nothing is published.
  TRmIndicative* Find(int aDays);
  // The indicatives made up so far, by day offset.
  int InterpolatedCount() const;

  // The central price correction of a settlement day: the first tier's
  // correction per unit of face value; 0 for the base currency, an asset
  // outside the pool or a day without tiers.
  double GetCorrectionRate(const TRMCalculatorBase& aSender, int aDays);
  // The rate risk of a signed quantity over the tiers of a day offset, signed
  // like aQty; the part above the last tier's limit adds nothing.
  double GetPercentRisk(const TRMCalculatorBase& aSender, int aDays, const TRMIndividual* Individual, double aQty);

private:
  class TCache;
  std::unique_ptr<TCache> fInterpolated;
};

}  // namespace risk
