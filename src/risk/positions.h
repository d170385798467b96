// The positions of the scenario engine: one position per asset of a compound
// (accounts.h), holding per scenario the units, the value and the market and
// spread risk of the asset, and one forecast per settlement day offset
// holding per scenario the units by position type and their rate risk.
// Every change removes the old contribution of a state from the compound,
// changes the state and adds it back, so the totals above stay consistent.
// Positions and forecasts are owned by their compound and position; they
// are changed only through TRMAccount::Handle. User-interface thread only.
#pragma once

#include <QChar>
#include <QString>
#include <map>
#include <vector>

#include "risk/object_list.h"
#include "risk/operations.h"
#include "risk/scenarios.h"

namespace risk {

class TRMAsset;
class TRMCalculator;
class TRMCompound;
class TRMIndividual;
class TRMPosition;

// What takes part in a transaction and resets its running values when the
// transaction ends.
class TRMFinishable : public TRMObject {
public:
  virtual ~TRMFinishable() = default;
  virtual void Finish() = 0;
};

class TRMForecast : public TRMFinishable {
public:
  // Units by position type letter, in letter order.
  struct TUnit {
    QChar PosType;
    double Units = 0;
  };
  struct TState {
    std::vector<TUnit> Units{{QChar(u'D'), 0}};
    double PercentRisk = 0;

    double GetUnits(QChar aPosType) const;
  };

  TRMForecast(TRMPosition* aOwner, int aShift, int aCount);

  TRMPosition* Owner() const { return fOwner; }
  int Shift() const { return fShift; }
  double Netto() const { return fNetto; }
  int Count() const { return static_cast<int>(fItems.size()); }
  const TState& GetState(int Index) const { return fItems.at(static_cast<size_t>(Index)); }

  void Handle(TRMCommand aCommand, QChar aPosType, double aDelta, const TRMUsage& aUsage);
  void Finish() override { fNetto = 0; }

private:
  void UpdateState(int i, QChar aPosType, bool aRevert, double aDelta);

  TRMPosition* fOwner;
  int fShift;
  std::vector<TState> fItems;
  double fNetto = 0;  // weighted order units of the current transaction
};

struct TRMShiftKey {
  using Key = int;
  static int Compare(const TRMForecast& Item, int aShift) { return CompareInt(Item.Shift(), aShift); }
};

class TRMForecasts : public TRMObjectList<TRMPosition, TRMForecast, TRMShiftKey> {
public:
  using TRMObjectList::TRMObjectList;

  // The forecast of a day offset, created with the position's scenario count when missing.
  TRMForecast* Get(int aShift);
  TRMForecast* Find(int aShift) const { return FindKey(aShift); }
};

class TRMPosition : public TRMFinishable {
public:
  // Bit 0 of Flags.
  static constexpr int kCollateralFlag = 1;

  struct TState {
    std::map<int, double> DatedUnits;  // special-delivery assets: units by day offset
    double FixedAsset = 0;             // collateral units that count as asset value
    TTuple TotalUnits;                 // traded and ordered units
    double FixedNetto = 0;             // the net quantity exposed to market risk
    double AssetValue = 0;
    double MarketRisk = 0;
    double SpreadRisk = 0;
    double PercentRisk = 0;
  };

  TRMPosition(TRMCompound* aOwner, TRMAsset* aBasis, TRMIndividual* aRates, int aCount);
  ~TRMPosition() override;

  TRMCompound* Owner() const { return fOwner; }
  TRMAsset* Basis() const { return fBasis; }
  TRMIndividual* Rates() const { return fRates; }
  int Flags() const { return fFlags; }
  bool IsCollateral() const { return (fFlags & kCollateralFlag) != 0; }
  QChar CoveredSales() const { return fCoveredSales; }
  int Count() const { return static_cast<int>(fItems.size()); }
  TState GetState(int Index) const { return fItems.at(static_cast<size_t>(Index)); }
  const TState& State(int Index) const { return fItems.at(static_cast<size_t>(Index)); }
  double GetCollateral() const { return fCollateral; }
  double GetUnitsValue() const { return fUnitsValue; }
  double RunningNetto() const { return fRunningNetto; }
  double RunningNetT0() const { return fRunningNetT0; }
  double EstimNetto() const { return fEstimNetto; }
  double EstimNetT0() const { return fEstimNetT0; }
  double Estimation() const { return fEstimation; }
  double EstimateT0() const { return fEstimateT0; }
  TRMForecasts& Forecasts() { return fForecasts; }
  const TRMForecasts& Forecasts() const { return fForecasts; }
  TRMForecast* GetForecast(int aShift) { return fForecasts.Get(aShift); }

  // 100 for a position that is not collateral.
  double GetCollateralPercent() const;
  // The weight of a position type's units in rate risk: 'G' 0, 'P' the
  // asset's floating-rate percent / 100, any other 1.
  double UnitsFactor(QChar aPosType) const;
  // Whether an operation settles today.
  bool IsT0Operation(TRMOptions aFlags, int aShift, QChar aPosType) const;

  void Handle(TRMCommand aCommand, TRMOptions aFlags, int aShift, QChar aPosType, double aDelta,
              const TRMUsage& aUsage);
  void Finish() override;

  // A forecast state's rate risk leaves (aRevert) or joins scenario i.
  void UpdatePercentRisk(int i, const TRMForecast::TState& aState, bool aRevert);

  TRMCalculator& Calculator() const;

private:
  double OpenNetto() const;
  double EstimationRisk(bool isOrder) const;
  void UpdateEstimation(TRMCommand aCommand, TRMOptions aFlags, int aShift, double aDelta, bool isOrder, bool t0);
  void UpdateState(int i, int aShift, bool aRevert, double aDelta);

  TRMCompound* fOwner;
  TRMAsset* fBasis;
  int fFlags = 0;
  std::vector<TState> fItems;
  TRMIndividual* fRates;
  double fRunningNetto = 0;
  double fRunningNetT0 = 0;
  double fEstimNetto = 0;
  double fEstimation = 0;
  double fEstimNetT0 = 0;
  double fEstimateT0 = 0;
  // Units of the withdrawals of the current transaction, taken out of
  // fEstimNetto and fEstimNetT0 when it finishes (see UpdateEstimation).
  double fWithdrawnNetto = 0;
  double fWithdrawnNetT0 = 0;
  TRMForecasts fForecasts;
  double fCollateral = 0;
  QChar fCoveredSales;
  double fUnitsValue = 0;
};

}  // namespace risk
