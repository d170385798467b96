// Positions and forecasts of the scenario engine: how one operation moves the
// units of a position between its scenarios, books its valuation, and carries
// the units of a settlement day into rate risk.
#include "risk/positions.h"

#include <algorithm>
#include <cmath>

#include "risk/accounts.h"
#include "risk/calculator.h"
#include "risk/domain.h"

namespace risk {

namespace {

bool IsWithdrawal(TRMCommand aCommand) { return aCommand == cmWithdrawOrder || aCommand == cmWithdrawTrade; }

}  // namespace

// ---- forecasts ------------------------------------------------------------------

double TRMForecast::TState::GetUnits(QChar aPosType) const {
  // A type without an entry counts as zero units, so callers need not know which types have
  // occurred.
  for (const TUnit& unit : Units)
    if (unit.PosType == aPosType) return unit.Units;
  return 0;
}

TRMForecast::TRMForecast(TRMPosition* aOwner, int aShift, int aCount)
    : fOwner(aOwner), fShift(aShift), fItems(static_cast<size_t>(aCount)) {}

// Trades reach every scenario, orders only those whose usage flag matches the side of the netto,
// true standing for short. With weight 1, orders of +100 and then -150 first put 100 into the long
// scenarios; the second moves that 100 over to the short ones and adds -150 there, leaving 0 and
// -50. Collateral changes nothing here.
void TRMForecast::Handle(TRMCommand aCommand, QChar aPosType, double aDelta, const TRMUsage& aUsage) {
  const int n = Count();
  if (aCommand == cmRegisterTrade || aCommand == cmWithdrawTrade) {
    for (int i = 0; i < n; ++i) UpdateState(i, aPosType, aCommand == cmWithdrawTrade, aDelta);
    return;
  }
  if (aCommand != cmRegisterOrder && aCommand != cmWithdrawOrder) return;

  const double old = fNetto;
  // The netto takes aDelta with its sign for withdrawals too; their direction is carried only by
  // the revert flag given to UpdateState.
  fNetto = old + aDelta * fOwner->UnitsFactor(aPosType);
  bool s;
  if (old * fNetto < 0) {
    // The transaction's netto changed sides: what it held moves to the other side.
    const bool so = old < 0;
    for (int i = 0; i < n; ++i) {
      if (aUsage[i] == so)
        UpdateState(i, aPosType, aCommand == cmRegisterOrder, old);
      else
        UpdateState(i, aPosType, aCommand == cmWithdrawOrder, old);
    }
    s = !so;
  } else {
    // A netto that returns to zero stays on its old side: after +100, an order of -100 must reach
    // the same long scenarios to cancel there.
    s = fNetto == 0 ? old < 0 : fNetto < 0;
  }
  for (int i = 0; i < n; ++i)
    if (aUsage[i] == s) UpdateState(i, aPosType, aCommand == cmWithdrawOrder, aDelta);
}

// The entries stay sorted by letter, which the binary search relies on, so a new type is inserted
// at the position found and not appended.
void TRMForecast::UpdateState(int i, QChar aPosType, bool aRevert, double aDelta) {
  TState& state = fItems.at(static_cast<size_t>(i));
  auto unit = std::lower_bound(state.Units.begin(), state.Units.end(), aPosType,
                               [](const TUnit& u, QChar c) { return u.PosType < c; });
  if (unit == state.Units.end() || unit->PosType != aPosType) unit = state.Units.insert(unit, {aPosType, 0});
  if (aRevert)
    unit->Units -= aDelta;
  else
    unit->Units += aDelta;
  // Today carries no rate risk.
  if (fShift < 1) return;

  // The position must give up the old rate risk while state.PercentRisk still holds it;
  // recomputing first would subtract the new figure and leave the old one in the totals.
  fOwner->UpdatePercentRisk(i, state, true);
  double u = 0;
  for (const TUnit& each : state.Units) u += each.Units * fOwner->UnitsFactor(each.PosType);
  state.PercentRisk =
      fOwner->Basis()->Indicatives()->GetPercentRisk(fOwner->Calculator(), fShift, fOwner->Rates(), u);
  fOwner->UpdatePercentRisk(i, state, false);
}

TRMForecast* TRMForecasts::Get(int aShift) {
  int index;
  // The failed search leaves the insertion point in index, which keeps the offsets unique and
  // sorted.
  if (Search(aShift, index)) return GetItem(index);
  return InsertAt(index, std::make_unique<TRMForecast>(Owner(), aShift, Owner()->Count()));
}

// ---- positions ------------------------------------------------------------------

TRMPosition::TRMPosition(TRMCompound* aOwner, TRMAsset* aBasis, TRMIndividual* aRates, int aCount)
    : fOwner(aOwner),
      fBasis(aBasis),
      fItems(static_cast<size_t>(aCount)),
      fRates(aRates),
      fForecasts(this),
      fCoveredSales(aBasis->CoveredSales) {
  // Collateral status is settled by the first rule that applies: special delivery, the account's
  // individual rates, the asset, then the pool. Calculator() goes through fOwner, which is already
  // initialised here.
  const TRMCalculator& calc = Calculator();
  bool collateral = false;
  if (aBasis->IsSpecialDelivery()) {
    collateral = false;
  } else if (aRates && aRates->IsCollateralActive) {
    // An active individual setting decides in both directions: when it says no, neither the
    // asset's flag nor the pool is asked.
    collateral = aRates->IsCollateral;
  } else if (aBasis->IsCollateral) {
    collateral = true;
  } else if (!calc.PoolID().isEmpty()) {
    const TRMPool* pool = calc.Domain()->Pools()->Find(calc.PoolID());
    collateral = pool && pool->CollateralForce;
  }
  if (collateral) {
    // The flag has to be set before the percent is read, because GetCollateralPercent answers 100
    // for a position without it. A percent of 0 leaves the asset's own covered-sales mode in
    // place.
    fFlags |= kCollateralFlag;
    if (GetCollateralPercent() > 0) fCoveredSales = u'Y';
  }
}

TRMPosition::~TRMPosition() = default;

TRMCalculator& TRMPosition::Calculator() const { return *fOwner->Owner()->Owner(); }

double TRMPosition::GetCollateralPercent() const {
  if (!IsCollateral()) return 100;
  // An individual percent of 0 is a real value and wins; only a negative one falls through to the
  // pool and then to the asset.
  if (fRates && fRates->CollateralPercent >= 0) return fRates->CollateralPercent;
  const TRMCalculator& calc = Calculator();
  if (!calc.PoolID().isEmpty()) {
    const TRMPool* pool = calc.Domain()->Pools()->Find(calc.PoolID());
    int index;
    if (pool && pool->ClearingCertificateIssuer && pool->Assets().Find(fBasis->Asset(), index) &&
        (pool->CollateralForce || fBasis->PoolCollateralPercent < 100))
      return fBasis->PoolCollateralPercent;
  }
  return fBasis->CollateralPercent;
}

double TRMPosition::UnitsFactor(QChar aPosType) const {
  if (aPosType == u'G') return 0;
  if (aPosType == u'P') return fBasis->FloatingRatePercent / 100;
  return 1;
}

// Type 'G' counts as settling today whatever its offset. Other types need offset 0 and must be
// either outside central clearing or in a non-collateral currency whose SpecialDelivery is not
// 'P'.
bool TRMPosition::IsT0Operation(TRMOptions aFlags, int aShift, QChar aPosType) const {
  if (aPosType == u'G') return true;
  if (aShift != 0) return false;
  return !aFlags.Contains(opCentralClearing) ||
         (!IsCollateral() && fBasis->IsCurrency() && fBasis->SpecialDelivery != u'P');
}

// The part settling today is capped by the netto itself: 100 with 30 settling today leaves 70
// open, with 120 it leaves 0. A short netto and a collateral position are returned whole.
double TRMPosition::OpenNetto() const {
  // What settles today is not open.
  if (!IsCollateral() && fRunningNetto > 0)
    return fRunningNetto - std::min(std::max(fRunningNetto, 0.0), std::max(fRunningNetT0, 0.0));
  return fRunningNetto;
}

// The compound gives up this position's figures first and takes them back last, so each way out
// after that first call must make the closing one. A zero delta leaves before either.
void TRMPosition::Handle(TRMCommand aCommand, TRMOptions aFlags, int aShift, QChar aPosType, double aDelta,
                         const TRMUsage& aUsage) {
  if (aDelta == 0) return;
  TRMCalculator& calc = Calculator();
  calc.Involve(this);
  fOwner->UpdatePosition(true);
  const bool t0 = IsT0Operation(aFlags, aShift, aPosType);
  const bool special = fBasis->IsSpecialDelivery();
  const int n = Count();

  if (aCommand == cmAddCollateral) {
    if (special) aDelta = 0;
    fCollateral += aDelta;
    // The zero delta moves no traded units; the call recomputes the figures that depend on
    // fCollateral in each scenario.
    for (int i = 0; i < n; ++i) UpdateState(i, aShift, false, 0);
    fOwner->UpdatePosition(false);
    return;
  }

  const bool isOrder = aCommand == cmRegisterOrder || aCommand == cmWithdrawOrder;
  UpdateEstimation(aCommand, aFlags, aShift, aDelta, isOrder, t0);
  if (isOrder) {
    // The transaction's open netto leaves the scenarios of its old side and
    // joins those of its new side.
    double open = OpenNetto();
    bool s = open < 0;
    for (int i = 0; i < n; ++i)
      if (aUsage[i] == s) UpdateState(i, aShift, aCommand == cmRegisterOrder, open);
    fRunningNetto += aDelta;
    if (t0) fRunningNetT0 += aDelta;
    open = OpenNetto();
    s = open < 0;
    for (int i = 0; i < n; ++i)
      if (aUsage[i] == s) UpdateState(i, aShift, aCommand == cmWithdrawOrder, open);
    if (special) {
      // Special-delivery units are kept by day offset. With the running figures cleared, the next
      // order finds nothing open to take back, and each order stays under its own offset.
      fRunningNetto = 0;
      fRunningNetT0 = 0;
    }
  } else {
    double amount = aDelta;
    if (t0) {
      // What settles today goes into collateral and not into traded units, hence the zero amount
      // below. For special delivery it is dropped altogether, and the forecast then receives the
      // zeroed delta as well.
      if (special) aDelta = 0;
      if (aCommand == cmRegisterTrade)
        fCollateral += aDelta;
      else
        fCollateral -= aDelta;
      amount = 0;
    }
    for (int i = 0; i < n; ++i) UpdateState(i, aShift, aCommand == cmWithdrawTrade, amount);
  }

  if (!calc.DisablePercentRisk()) {
    TRMForecast* forecast = fForecasts.Get(aShift);
    calc.Involve(forecast);
    forecast->Handle(aCommand, aPosType, aDelta, aUsage);
  }
  fOwner->UpdatePosition(false);
}

double TRMPosition::EstimationRisk(bool isOrder) const {
  double risk = fEstimation;
  if (isOrder && !IsCollateral()) {
    // The share of the estimate that settles today is taken out in proportion: with fEstimNetto
    // 60, fEstimNetT0 100 and fEstimateT0 5000, c is 60 and the risk falls by 3000. A positive c
    // implies a positive fEstimNetT0, so the division never meets zero.
    const double c = std::min(std::max(fEstimNetto, 0.0), std::max(fEstimNetT0, 0.0));
    if (c > 0) risk -= c / fEstimNetT0 * fEstimateT0;
  }
  return risk;
}

// Books the change of EstimationRisk by taking out the figure before the operation and adding the
// one after it, with signs swapped for a withdrawal. Orders go to the calculator's running
// estimation, trades to the account; a trade settling today updates the estimates here but books
// nothing.
void TRMPosition::UpdateEstimation(TRMCommand aCommand, TRMOptions aFlags, int aShift, double aDelta, bool isOrder,
                                   bool t0) {
  TRMCalculator& calc = Calculator();
  TRMAccount& account = *fOwner->Owner();
  const bool w = IsWithdrawal(aCommand);

  const double before = EstimationRisk(isOrder);
  if (isOrder) {
    calc.UpdateRunningEstimation(w, -before);
  } else if (!t0) {
    const double b = w ? -before : before;
    fUnitsValue -= b;
    account.Estimation -= b;
    account.ComputedUL -= b;
  }

  double factor = 1;
  const double percent = GetCollateralPercent();
  // Only orders outside central clearing are valued at the collateral percent, 80 giving a factor
  // of 0.8.
  if (isOrder && percent < 100 && !aFlags.Contains(opCentralClearing)) factor = percent / 100;
  const double value = calc.ComputeAssetValue(fBasis->Asset(), aShift, aDelta, factor);
  // A withdrawal is measured against the units as they were when its
  // registration was measured, the operation still in: its units leave the
  // cumulative figures when the transaction finishes. So a withdrawal in a
  // transaction of its own books exactly the opposite of its registration,
  // and the cumulative units follow the operations that are in force.
  if (w) {
    fWithdrawnNetto += aDelta;
    if (t0) fWithdrawnNetT0 += aDelta;
  } else {
    fEstimNetto += aDelta;
    if (t0) fEstimNetT0 += aDelta;
  }
  fEstimation += value;
  if (t0) fEstimateT0 += value;

  const double after = EstimationRisk(isOrder);
  if (isOrder) {
    calc.UpdateRunningEstimation(w, after);
    return;
  }
  if (t0) return;
  const double a = w ? -after : after;
  fUnitsValue += a;
  account.Estimation += a;
  account.ComputedUL += a;
}

// Rebuilds one scenario's figures from the collateral and the units. The compound must drop the
// old state before any field changes and take the new one at the end.
void TRMPosition::UpdateState(int i, int aShift, bool aRevert, double aDelta) {
  TState& state = fItems.at(static_cast<size_t>(i));
  TRMCalculator& calc = Calculator();
  fOwner->UpdatePosition(i, state, true);

  if (fBasis->IsSpecialDelivery()) {
    state.DatedUnits[aShift] += aRevert ? -aDelta : aDelta;
    // Totals are rebuilt from all days, so units net within a day but not across days: +100 on day
    // 1 and -40 on day 2 stay 100 and -40.
    state.TotalUnits = {};
    for (const auto& [shift, units] : state.DatedUnits) {
      if (units > 0)
        state.TotalUnits.Positive += units;
      else
        state.TotalUnits.Negative += units;
    }
  } else {
    state.TotalUnits.Update(aDelta, aRevert);
  }

  state.FixedNetto = fCollateral + state.TotalUnits.Total();
  state.FixedAsset = fCollateral;
  if (fCoveredSales == u'N') {
    // Long collateral neither counts as value nor covers sales here: 100 held and 30 sold give an
    // asset of 0 and a netto of -30.
    state.FixedAsset = std::min(fCollateral, 0.0);
    state.FixedNetto = state.FixedAsset + state.TotalUnits.Total();
  } else {
    const double percent = GetCollateralPercent();
    // For a non-collateral position, 100 held and 40 sold give a netto of 60; that 60 is set
    // aside, leaving an asset of 40 and a netto of 0. A collateral position at 80 percent with 100
    // held and nothing sold sets aside 20, leaving 80 for both.
    if (state.FixedNetto > 0 && (!IsCollateral() || percent < 100)) {
      // The collateral that covers a long netto is kept aside, less the part
      // a collateral position counts at its percent.
      double kept = std::max(std::min(state.FixedAsset, state.FixedNetto), 0.0);
      if (IsCollateral())
        kept -= std::max(std::min(std::min(state.FixedNetto, state.FixedAsset), fCollateral * percent / 100), 0.0);
      state.FixedAsset -= kept;
      state.FixedNetto = state.FixedAsset + state.TotalUnits.Total();
    }
    // This comes after the netto is computed, so in mode 'P' long collateral still covers sales
    // but adds no asset value.
    if (fCoveredSales == u'P') state.FixedAsset = std::min(state.FixedAsset, 0.0);
  }

  state.AssetValue = calc.ComputeAssetValue(fBasis->Asset(), 0, state.FixedAsset, 1);
  const TRMPriceRanges* ranges = fBasis->PriceRanges();
  if (fBasis->IsSpecialDelivery()) {
    double marketPos, spreadPos, marketNeg, spreadNeg;
    ranges->GetMarketRisk(calc, fRates, state.TotalUnits.Positive, marketPos, spreadPos);
    ranges->GetMarketRisk(calc, fRates, state.TotalUnits.Negative, marketNeg, spreadNeg);
    // The two sides are measured separately and the larger absolute risk is kept, chosen for
    // market and spread risk independently.
    state.MarketRisk = std::fabs(marketPos) > std::fabs(marketNeg) ? marketPos : marketNeg;
    state.SpreadRisk = std::fabs(spreadPos) > std::fabs(spreadNeg) ? spreadPos : spreadNeg;
  } else {
    ranges->GetMarketRisk(calc, fRates, state.FixedNetto, state.MarketRisk, state.SpreadRisk);
  }
  fOwner->UpdatePosition(i, state, false);
}

// Calls come in pairs, true and then false; between them the compound holds none of this
// scenario's rate risk, so the sum can change.
void TRMPosition::UpdatePercentRisk(int i, const TRMForecast::TState& aState, bool aRevert) {
  TState& state = fItems.at(static_cast<size_t>(i));
  if (aRevert) {
    fOwner->UpdatePercentRisk(i, state, true);
    state.PercentRisk -= aState.PercentRisk;
  } else {
    state.PercentRisk += aState.PercentRisk;
    fOwner->UpdatePercentRisk(i, state, false);
  }
}

void TRMPosition::Finish() {
  fRunningNetto = 0;
  fRunningNetT0 = 0;
  fEstimation = 0;
  fEstimateT0 = 0;
  // The estimation nettos outlive the transaction, and withdrawn units leave them only now;
  // collateral and fUnitsValue also carry over.
  fEstimNetto -= fWithdrawnNetto;
  fEstimNetT0 -= fWithdrawnNetT0;
  fWithdrawnNetto = 0;
  fWithdrawnNetT0 = 0;
}

}  // namespace risk
