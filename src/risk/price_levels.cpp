/*
 * Creates and updates an asset's market-risk levels and accrued-interest records. Adding a key
 * that already exists overwrites that item in place, so pointers to it stay valid. Levels copy the
 * asset's decimals and scale prices by its face-value reciprocal at the time of the call, so those
 * asset fields must be set first.
 */
#include "risk/price_levels.h"

#include "risk/assets.h"
#include "risk/risk_consts.h"
#include "rtl/format.h"

namespace risk {

TRMPriceRange* TRMPriceRanges::Add(int aLevel, double aLimit, double aRtL, double aRcRub, double aRtH) {
  int index;
  TRMPriceRange* item = Search(aLevel, index) ? GetItem(index) : InsertAt(index, std::make_unique<TRMPriceRange>(aLevel));
  const TRMAsset* asset = Owner();
  item->Limit = aLimit;
  item->Decimals = asset->Decimals;
  item->RtL = aRtL * asset->FaceValueReciprocal;
  item->RcRub = aRcRub * asset->FaceValueReciprocal;
  item->RtH = aRtH * asset->FaceValueReciprocal;
  return item;
}

void TRMPriceRanges::Update(int aLevel, double aDiscount, bool aRaiseError) {
  VYX_ASSERT(aDiscount >= 0 && aDiscount <= 100,
             rtl::Format("Price range discount %g of asset %s is outside 0..100", aDiscount, Owner()->Asset()));
  TRMPriceRange* item = Find(aLevel);
  if (!item) {
    if (aRaiseError) throw ELackOfData(rtl::Format(UTLText(kNoMarketRisk), Owner()->Asset(), aLevel));
    return;
  }
  const double d = aDiscount / 100;
  // RcRub is already per unit of face value, so nothing is scaled again: a discount of 20 around
  // 50 gives 40 and 60.
  item->RtL = (1 - d) * item->RcRub;
  item->RtH = (1 + d) * item->RcRub;
}

TRMSecAccInt* TRMSecAccInts::Add(int aDays, double aAccruedInt, double aFaceValue) {
  int index;
  TRMSecAccInt* item = Search(aDays, index) ? GetItem(index) : InsertAt(index, std::make_unique<TRMSecAccInt>(aDays));
  item->AccruedInt = aAccruedInt;
  item->FaceValue = aFaceValue;
  return item;
}

}  // namespace risk
