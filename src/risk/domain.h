// The domain of the unified-limit model: the exchange's reference data that
// every calculator of a session reads. Assets (assets.h), spread groups,
// inter-product spreads of ordered asset pairs, REPO benchmarks and collateral
// pools. Filled by the domain builder; user-interface thread only.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "foundation/text/sorted_string_list.h"
#include "risk/assets.h"

namespace risk {

// A spread group; groups form a tree through Parent.
class TRMGroup : public TRMObject {
public:
  explicit TRMGroup(const QString& aGroup) : Group(aGroup) {}

  QString Group;
  double Discount = 0;  // a fraction
  double DoubleDiscount = 0;
  // Set by the domain builder; not owned.
  TRMGroup* Parent = nullptr;
};

struct TRMGroupKey {
  using Key = QString;
  static int Compare(const TRMGroup& Item, const QString& aName) { return CompareCode(Item.Group, aName); }
};

class TRMGroups : public TRMObjectList<TRMDomain, TRMGroup, TRMGroupKey> {
public:
  using TRMObjectList::TRMObjectList;

  // Finds or creates; the discount is given in percent.
  TRMGroup* Add(const QString& aGroup, double aDiscount);
  TRMGroup* Find(const QString& aGroup) const { return FindKey(aGroup); }
};

// The spread of an ordered asset pair: (A, B) and (B, A) are different spreads.
class TRMProductSpread : public TRMObject {
public:
  TRMProductSpread(const QString& aAsset1, const QString& aAsset2) : Asset1(aAsset1), Asset2(aAsset2) {}

  QString Asset1;
  QString Asset2;
  double Discount = 0;
  double DoubleDiscount = 0;
};

struct TRMAssetPair {
  QString Asset1;
  QString Asset2;
};

struct TRMPairKey {
  using Key = TRMAssetPair;
  static int Compare(const TRMProductSpread& Item, const TRMAssetPair& aPair) {
    const int c = CompareCode(Item.Asset1, aPair.Asset1);
    return c != 0 ? c : CompareCode(Item.Asset2, aPair.Asset2);
  }
};

class TRMProductSpreads : public TRMObjectList<TRMDomain, TRMProductSpread, TRMPairKey> {
public:
  using TRMObjectList::TRMObjectList;

  // A new spread, the discount taken as given; a pair already present keeps
  // its first definition.
  TRMProductSpread* Add(const QString& aAsset1, const QString& aAsset2, double aDiscount);
  TRMProductSpread* Find(const QString& aAsset1, const QString& aAsset2) const { return FindKey({aAsset1, aAsset2}); }
};

// A REPO benchmark.
class TRMBenchmark : public TRMObject {
public:
  explicit TRMBenchmark(const QString& aID) : fID(aID) {}

  const QString& ID() const { return fID; }
  QString Asset;
  double Value = 0;

private:
  QString fID;
};

struct TRMBenchmarkKey {
  using Key = QString;
  static int Compare(const TRMBenchmark& Item, const QString& aID) { return CompareCode(Item.ID(), aID); }
};

class TRMBenchmarks : public TRMObjectList<TRMDomain, TRMBenchmark, TRMBenchmarkKey> {
public:
  using TRMObjectList::TRMObjectList;

  TRMBenchmark* Add(const QString& aID, const QString& aAsset, double aValue);
  TRMBenchmark* Find(const QString& aID) const { return FindKey(aID); }
  bool Find(const QString& aID, TRMBenchmark*& aItem) const {
    aItem = FindKey(aID);
    return aItem != nullptr;
  }
};

// A collateral pool; its asset list ignores letter case.
class TRMPool : public TRMObject {
public:
  explicit TRMPool(const QString& aPoolID);

  const QString& PoolID() const { return fPoolID; }
  // The codes of the pool's assets; filled by the domain builder.
  foundation::TSortedStringList& Assets() const { return *fAssets; }

  bool CollateralForce = false;
  bool ClearingCertificateIssuer = false;

private:
  QString fPoolID;
  std::unique_ptr<foundation::TSortedStringList> fAssets;
};

struct TRMPoolKey {
  using Key = QString;
  static int Compare(const TRMPool& Item, const QString& aID) { return CompareCode(Item.PoolID(), aID); }
};

class TRMPools : public TRMObjectList<TRMDomain, TRMPool, TRMPoolKey> {
public:
  using TRMObjectList::TRMObjectList;

  TRMPool* Add(const QString& aPoolID, bool aCollateralForce, bool aClearingCertificateIssuer);
  TRMPool* Find(const QString& aPoolID) const { return FindKey(aPoolID); }
  bool Find(const QString& aPoolID, TRMPool*& aItem) const {
    aItem = FindKey(aPoolID);
    return aItem != nullptr;
  }
};

// A component, so that a module can own it.
class TRMDomain : public QObject {
public:
  explicit TRMDomain(QObject* aOwner = nullptr);
  ~TRMDomain() override;

  TRMAssets* Assets() const { return fAssets.get(); }
  TRMBenchmarks* Benchmarks() const { return fBenchmarks.get(); }
  TRMPools* Pools() const { return fPools.get(); }
  TRMProductSpreads* ProductSpreads() const { return fProductSpreads.get(); }
  TRMGroups* SpreadGroups() const { return fSpreadGroups.get(); }

private:
  std::unique_ptr<TRMAssets> fAssets;
  std::unique_ptr<TRMBenchmarks> fBenchmarks;
  std::unique_ptr<TRMPools> fPools;
  std::unique_ptr<TRMProductSpreads> fProductSpreads;
  std::unique_ptr<TRMGroups> fSpreadGroups;
};

}  // namespace risk
