/*
 * Turns annual rates into price corrections and charges quantities over tiers of them. Published
 * indicatives sit in the asset's own list; Find answers for other day offsets by copying or
 * interpolating published ones and keeps the result in a separate cache. The correction and risk
 * methods both go through Find, so they can grow that cache. All published data has to be in place
 * before the first Find, because a cached indicative is returned first and is not refreshed.
 */
#include "risk/indicatives.h"

#include <algorithm>
#include <cmath>

#include "risk/assets.h"
#include "risk/client_params.h"
#include "risk/risk_consts.h"
#include "risk/valuation.h"
#include "table/fixed/decimal_round.h"

namespace risk {

// ---- tiers ---------------------------------------------------------------------

double TRMIndicativeRange::RateToRub(double Rate) const {
  const TRMAsset* asset = fOwner->Asset();
  // 36500 is 100 percent times 365 days. A central rate of 80 at 7.3 percent over 10 days gives 80
  // * 7.3 / 36500 * 10 = 0.16.
  const double correction = asset->CentralRate * Rate / 36500 * fOwner->Days;
  return static_cast<double>(table::DecimalRoundDouble(correction, asset->Decimals, table::drHalfPos));
}

void TRMIndicativeRange::SetLRate(double Value) {
  fLRate = Value;
  fLRateRub = RateToRub(Value);
  fRates.Include(rfLower);
  // The lower rate and its discount exclude each other, so WriteTier can tell which form was
  // written last. The old fDiscountL value remains, and only the flag shows that it no longer
  // applies.
  fRates.Exclude(rfDiscountL);
}

// Bounds already derived from a discount are not recomputed here; they keep the central rate they
// were taken from.
void TRMIndicativeRange::SetCRate(double Value) {
  fCRate = Value;
  fCRateRub = RateToRub(Value);
  fRates.Include(rfCentral);
}

void TRMIndicativeRange::SetHRate(double Value) {
  fHRate = Value;
  fHRateRub = RateToRub(Value);
  fRates.Include(rfUpper);
  fRates.Exclude(rfDiscountH);
}

void TRMIndicativeRange::SetDiscountL(double Value) {
  fDiscountL = Value;
  // With a central rate of 7, a discount of 2 gives a lower rate of 5; the same discount above
  // gives an upper rate of 9.
  fLRate = fCRate - Value;
  fLRateRub = RateToRub(fLRate);
  fRates.Include(rfDiscountL);
  fRates.Exclude(rfLower);
}

void TRMIndicativeRange::SetDiscountH(double Value) {
  fDiscountH = Value;
  fHRate = fCRate + Value;
  fHRateRub = RateToRub(fHRate);
  fRates.Include(rfDiscountH);
  fRates.Exclude(rfUpper);
}

TRMIndicativeRange* TRmIndicative::AddRange(int aLevel) {
  auto it = fRanges.begin();
  while (it != fRanges.end() && (*it)->Level() < aLevel) ++it;
  if (it != fRanges.end() && (*it)->Level() == aLevel) return it->get();
  // The vector holds owning pointers, so an insertion that moves its elements leaves tier pointers
  // returned earlier valid.
  return fRanges.insert(it, std::make_unique<TRMIndicativeRange>(this, aLevel))->get();
}

TRMIndicativeRange* TRmIndicative::GetRange(int aIndex) const {
  if (aIndex < 0 || aIndex >= RangeCount()) rtl::RaiseListIndexError(aIndex);
  return fRanges[static_cast<size_t>(aIndex)].get();
}

// ---- made-up indicatives ----------------------------------------------------------

namespace {

using Getter = double (TRMIndicativeRange::*)() const;

// Writes the three values of a tier the way the flags of Pattern say they were
// given: a flagged value through its writer, so that it is re-derived for the
// new day offset (the central one first, so that a discount is taken from it);
// any other as the ready correction. Value gives each value from its getter.
template <class TValue>
void WriteTier(TRMIndicativeRange& Target, const TRMIndicativeRange& Pattern, TValue Value) {
  const TRateFlags flags = Pattern.Rates();
  if (flags.Contains(rfCentral))
    Target.SetCRate(Value(&TRMIndicativeRange::CRate));
  else
    Target.SetCRateRub(Value(&TRMIndicativeRange::CRateRub));

  if (flags.Contains(rfDiscountL))
    Target.SetDiscountL(Value(&TRMIndicativeRange::DiscountL));
  else if (flags.Contains(rfLower))
    Target.SetLRate(Value(&TRMIndicativeRange::LRate));
  else
    Target.SetLRateRub(Value(&TRMIndicativeRange::LRateRub));

  if (flags.Contains(rfDiscountH))
    Target.SetDiscountH(Value(&TRMIndicativeRange::DiscountH));
  else if (flags.Contains(rfUpper))
    Target.SetHRate(Value(&TRMIndicativeRange::HRate));
  else
    Target.SetHRateRub(Value(&TRMIndicativeRange::HRateRub));
}

std::unique_ptr<TRmIndicative> CopyIndicative(int aDays, const TRmIndicative& Source) {
  auto made = std::make_unique<TRmIndicative>(Source.Asset(), aDays);
  for (int i = 0; i < Source.RangeCount(); ++i) {
    const TRMIndicativeRange& s = *Source.GetRange(i);
    TRMIndicativeRange& t = *made->AddRange(s.Level());
    t.SetLimit(s.Limit());
    // The setters use the target's Days. A rate that gave 0.16 for 10 days gives 0.32 when copied
    // to 20, while an unflagged correction stays 0.16.
    WriteTier(t, s, [&s](Getter Get) { return (s.*Get)(); });
  }
  return made;
}

std::unique_ptr<TRmIndicative> InterpolateIndicative(int aDays, const TRmIndicative& Lo, const TRmIndicative& Hi) {
  auto made = std::make_unique<TRmIndicative>(Hi.Asset(), aDays);
  // Never zero: Find passes neighbours from a list with unique, ascending day offsets.
  const double span = Hi.Days - Lo.Days;
  const double step = aDays - Lo.Days;
  const int n = std::min(Lo.RangeCount(), Hi.RangeCount());
  // Tiers are paired by position, not by level.
  for (int i = 0; i < n; ++i) {
    const TRMIndicativeRange& q = *Lo.GetRange(i);
    const TRMIndicativeRange& r = *Hi.GetRange(i);
    // Level, limit and the choice of rate or correction come from the later indicative; tiers
    // beyond the shorter list are dropped.
    TRMIndicativeRange& t = *made->AddRange(r.Level());
    t.SetLimit(r.Limit());
    WriteTier(t, r, [&](Getter Get) {
      const double a = (q.*Get)(), b = (r.*Get)();
      // For day 15 between days 10 and 30, values 6 and 8 give 6 + 2 / 20 * 5 = 6.5.
      return static_cast<double>(table::DecimalRoundDouble(a + (b - a) / span * step, 2, table::drHalfPos));
    });
  }
  return made;
}

}  // namespace

// ---- the indicatives of an asset ------------------------------------------------

// The made-up indicatives, by day offset; owned here, not by the asset's list.
class TRMIndicatives::TCache : public TRMObjectList<TRMAsset, TRmIndicative, TRMDaysKey> {
public:
  TCache() : TRMObjectList(nullptr) {}
  TRmIndicative* Insert(std::unique_ptr<TRmIndicative> aItem) {
    int index;
    // The result can be ignored because Find inserts only after a cache miss, so index is the
    // insertion point. It is read before the item is moved away.
    Search(aItem->Days, index);
    return InsertAt(index, std::move(aItem));
  }
};

TRMIndicatives::TRMIndicatives(TRMAsset* aOwner) : TRMObjectList(aOwner), fInterpolated(std::make_unique<TCache>()) {}

// Defined here because deleting the cache needs the complete TCache type, which the header only
// declares.
TRMIndicatives::~TRMIndicatives() = default;

TRmIndicative* TRMIndicatives::Add(int aDays) {
  int index;
  if (Search(aDays, index)) return GetItem(index);
  return InsertAt(index, std::make_unique<TRmIndicative>(Owner(), aDays));
}

int TRMIndicatives::InterpolatedCount() const { return fInterpolated->Count(); }

TRmIndicative* TRMIndicatives::Find(int aDays) {
  if (TRmIndicative* made = fInterpolated->FindKey(aDays)) return made;
  int index;
  if (Search(aDays, index)) return GetItem(index);
  if (Count() == 0) return nullptr;
  std::unique_ptr<TRmIndicative> made;
  // The failed search left the position aDays would take. With days 7 and 30 published, day 3
  // gives 0 and copies day 7, day 40 gives 2 and copies day 30, and day 15 gives 1 and
  // interpolates.
  if (index == 0)
    made = CopyIndicative(aDays, *GetItem(0));
  else if (index == Count())
    made = CopyIndicative(aDays, *GetItem(Count() - 1));
  else
    made = InterpolateIndicative(aDays, *GetItem(index - 1), *GetItem(index));
  return fInterpolated->Insert(std::move(made));
}

double TRMIndicatives::GetCorrectionRate(const TRMCalculatorBase& aSender, int aDays) {
  const TRMAsset* asset = Owner();
  if (asset->Asset() == BASE_CURR || aSender.IsNotInPool(asset->Asset())) return 0;
  const TRmIndicative* indicative = Find(aDays);
  if (!indicative || indicative->RangeCount() == 0) return 0;
  return indicative->GetRange(0)->CRateRub() * asset->FaceValueReciprocal;
}

double TRMIndicatives::GetPercentRisk(const TRMCalculatorBase& aSender, int aDays, const TRMIndividual* Individual,
                                      double aQty) {
  const TRMAsset* asset = Owner();
  if (aQty == 0 || asset->Asset() == BASE_CURR || aSender.IsNotInPool(asset->Asset())) return 0;
  const TRmIndicative* indicative = Find(aDays);
  if (!indicative) return 0;

  const double q = std::fabs(aQty);
  double covered = 0, result = 0;
  for (int i = 0; i < indicative->RangeCount(); ++i) {
    const TRMIndicativeRange& tier = *indicative->GetRange(i);
    double L = tier.LRateRub(), H = tier.HRateRub();
    const double C = tier.CRateRub();
    if (Individual) {
      // Scales the distance from the central correction, not the bound itself: C = 0.16, L = 0.10
      // and KProduct = 1.5 give 0.16 - 0.06 * 1.5 = 0.07.
      L = C - (C - L) * Individual->KProduct;
      H = C + (H - C) * Individual->KProduct;
    }
    // A long quantity is charged the distance down to L, a short one the distance up to H with a
    // minus, which gives the result its sign while q stays positive.
    const double rate = aQty > 0 ? (C - L) * asset->FaceValueReciprocal : -(H - C) * asset->FaceValueReciprocal;
    // Limits are cumulative. With limits 100 and 500, a quantity of 300 charges 100 at the first
    // rate and 200 at the second; a quantity equal to a limit ends in that tier.
    if (q > tier.Limit()) {
      result += (tier.Limit() - covered) * rate;
      covered = tier.Limit();
    } else {
      result += (q - covered) * rate;
      break;
    }
  }
  return result;
}

}  // namespace risk
