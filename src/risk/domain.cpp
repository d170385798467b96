/*
 * Builds the reference lists of a domain and controls their lifetime. Each Add searches by key and
 * inserts a missing item where the search stopped, so the lists stay sorted. Groups, benchmarks
 * and pools overwrite an existing item's values, while a product spread keeps its first ones. The
 * domain creates the lists with itself as their owner and releases them in a fixed order.
 */
#include "risk/domain.h"

namespace risk {

TRMGroup* TRMGroups::Add(const QString& aGroup, double aDiscount) {
  int index;
  TRMGroup* item = Search(aGroup, index) ? GetItem(index) : InsertAt(index, std::make_unique<TRMGroup>(aGroup));
  // Percent becomes a fraction: 12 gives 0.12, and 0.24 for the double.
  item->Discount = aDiscount * 0.01;
  item->DoubleDiscount = item->Discount * 2;
  return item;
}

TRMProductSpread* TRMProductSpreads::Add(const QString& aAsset1, const QString& aAsset2, double aDiscount) {
  int index;
  // Returns before the discount is written, so a repeated pair ignores aDiscount.
  if (Search({aAsset1, aAsset2}, index)) return GetItem(index);
  TRMProductSpread* item = InsertAt(index, std::make_unique<TRMProductSpread>(aAsset1, aAsset2));
  item->Discount = aDiscount;
  item->DoubleDiscount = aDiscount * 2;
  return item;
}

TRMBenchmark* TRMBenchmarks::Add(const QString& aID, const QString& aAsset, double aValue) {
  int index;
  TRMBenchmark* item = Search(aID, index) ? GetItem(index) : InsertAt(index, std::make_unique<TRMBenchmark>(aID));
  item->Asset = aAsset;
  item->Value = aValue;
  return item;
}

// With dupIgnore, adding a code the pool already holds leaves the list unchanged and raises no
// error.
TRMPool::TRMPool(const QString& aPoolID)
    : fPoolID(aPoolID), fAssets(std::make_unique<foundation::TSortedStringList>(rtl::dupIgnore)) {}

TRMPool* TRMPools::Add(const QString& aPoolID, bool aCollateralForce, bool aClearingCertificateIssuer) {
  int index;
  TRMPool* item = Search(aPoolID, index) ? GetItem(index) : InsertAt(index, std::make_unique<TRMPool>(aPoolID));
  item->CollateralForce = aCollateralForce;
  item->ClearingCertificateIssuer = aClearingCertificateIssuer;
  return item;
}

TRMDomain::TRMDomain(QObject* aOwner)
    : QObject(aOwner),
      fAssets(std::make_unique<TRMAssets>(this)),
      fBenchmarks(std::make_unique<TRMBenchmarks>(this)),
      fPools(std::make_unique<TRMPools>(this)),
      fProductSpreads(std::make_unique<TRMProductSpreads>(this)),
      fSpreadGroups(std::make_unique<TRMGroups>(this)) {}

TRMDomain::~TRMDomain() {
  // Groups and spreads first: assets point at their groups.
  fSpreadGroups.reset();
  fProductSpreads.reset();
  fPools.reset();
  fBenchmarks.reset();
  fAssets.reset();
}

}  // namespace risk
