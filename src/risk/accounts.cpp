// Compounds, discounts and accounts of the scenario engine. Every total here is
// kept by taking the old contribution out, changing it and putting the new one
// back; the order of those steps is what keeps the totals consistent.
#include "risk/accounts.h"

#include <algorithm>
#include <cmath>

#include "foundation/text/sorted_string_list.h"
#include "risk/calculator.h"
#include "risk/domain.h"
#include "risk/risk_consts.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"

namespace risk {

// Positions are ordered by the code of their basis asset. Search in GetPosition returns an
// insertion point in this same order, so the code must not change while the position is in the
// list.
int TRMPositionKey::Compare(const TRMPosition& Item, const QString& aAsset) {
  return CompareCode(Item.Basis()->Asset(), aAsset);
}

// ---- scenario usage -------------------------------------------------------------

TRMUsage ScenarioUsage(const TRMCompound& aCompound, const QString& aSubject, const QString& aPayment) {
  // Entry i of the result tells which of its two ways the subject takes in scenario i. The number
  // of entries must equal the compound's count, which Handle asserts.
  constexpr bool F = false, T = true;
  if (aCompound.Count() > 2) {
    // Scenario i of the currency pair is three two-way choices, one per bit of i.
    const QString& eur = ComplexAssets[0];
    // The first currency follows bit 1 against the second and bit 0 against anything else; the
    // second follows bit 2 against the first and the inverse of bit 0 otherwise. In scenario 5,
    // binary 101, these four cases read F, T, T and F.
    const QString& usd = ComplexAssets[1];
    if (aSubject == eur) {
      if (aPayment == usd) return {F, F, T, T, F, F, T, T};
      return {F, T, F, T, F, T, F, T};
    }
    if (aSubject == usd) {
      if (aPayment == eur) return {F, F, F, F, T, T, T, T};
      return {T, F, T, F, T, F, T, F};
    }
  }
  return {F, T};
}

// ---- compounds ------------------------------------------------------------------

TRMCompound::TRMCompound(TRMAccount* aOwner, const QString& aTitle, int aCount)
    : fOwner(aOwner), fItems(static_cast<size_t>(aCount)), fTitle(aTitle), fPositions(this) {
  // Only the shared compound of the currency pair needs a pair ratio. The spread may be defined in
  // either order of the two codes; if neither is found, fRatio keeps its initial value.
  if (aCount > 2) {
    const TRMProductSpreads* spreads = aOwner->Owner()->Domain()->ProductSpreads();
    const TRMProductSpread* spread = spreads->Find(ComplexAssets[0], ComplexAssets[1]);
    if (!spread) spread = spreads->Find(ComplexAssets[1], ComplexAssets[0]);
    if (spread) fRatio = spread->DoubleDiscount;
  }
}

TRMCompound::~TRMCompound() = default;

// Finds the position or creates it at the index the failed search returned. Nothing may be
// inserted into fPositions between the two steps, or the order breaks.
TRMPosition* TRMCompound::GetPosition(const QString& aAsset) {
  int index;
  if (fPositions.Search(aAsset, index)) return fPositions.GetItem(index);
  TRMCalculator* calc = fOwner->Owner();
  TRMAsset* asset = calc->Domain()->Assets()->Find(aAsset);
  VYX_ASSERT(asset != nullptr, "A position needs an asset of the domain");
  // The first position decides the discount group for the whole compound. With two scenarios each
  // feeds the discount state of the same number; with eight, only the two extremes are passed on.
  if (fPositions.Count() == 0 && !fGroup && asset->SpreadGroup) {
    fGroup = fOwner->GetDiscount(asset->SpreadGroup->Group);
    fIsDirectGroupMapping = Count() == 2;
  }
  TRMIndividual* rates = calc->Individuals()->Find(fOwner->Account(), aAsset);
  return fPositions.InsertAt(index, std::make_unique<TRMPosition>(this, asset, rates, Count()));
}

double TRMCompound::GetRatio() const { return fOwner->GetSpreadRatio(fTitle, fRatio); }

// Brackets a change of the scenarios: true before it, false after it. Reverting uses the stored
// extremes, so exactly what was added comes out again. With AssetValue - EffectRisk of 70 and 60
// and a largest PercentRisk of 5, the limit gains 60 - 5 = 55 and later loses the same 55.
void TRMCompound::UpdatePosition(bool aRevert) {
  if (aRevert) {
    fOwner->ComputedUL -= fLimit;
    fLimit = fLimit - fMinimalRiskEffect.Value + fMaximalFutureRisk.Value;
    if (fGroup) fGroup->UpdateDiscount(true);
    return;
  }
  fMinimalRiskEffect.UpdateMinimum(fItems, [](const TState& s) { return s.AssetValue - s.EffectRisk; });
  fMaximalFutureRisk.UpdateMaximum(fItems, [](const TState& s) { return s.PercentRisk; });
  if (fGroup) fGroup->UpdateDiscount(false);
  fLimit = fLimit + fMinimalRiskEffect.Value - fMaximalFutureRisk.Value;
  fOwner->ComputedUL += fLimit;
}

// Takes one position's share out of scenario i or puts it in. In a compound without direct
// mapping, the revert of a scenario must be followed by its new value before another is reverted,
// since each revert takes the extremes out of the group.
void TRMCompound::UpdatePosition(int i, const TRMPosition::TState& aState, bool aRevert) {
  TState& state = fItems.at(static_cast<size_t>(i));
  if (aRevert) {
    // The discount forgets this compound's spread while it is being changed;
    // without direct mapping the discount holds the extreme scenarios.
    if (fGroup) {
      if (fIsDirectGroupMapping) {
        fGroup->UpdateCompound(i, state, true);
      } else {
        // Must precede the subtraction below: the stored indexes point at the scenarios whose
        // spread was handed to the group, and those must still hold the values that were added.
        fGroup->UpdateCompound(1, fItems[static_cast<size_t>(fMinimalSpreadRisk.Index)], true);
        fGroup->UpdateCompound(0, fItems[static_cast<size_t>(fMaximalSpreadRisk.Index)], true);
      }
    }
    state.AssetValue -= aState.AssetValue;
    state.MarketRisk -= std::fabs(aState.MarketRisk);
    state.SpreadRisk -= aState.SpreadRisk;
    state.SpreadSide.Update(aState.SpreadRisk, true);
    return;
  }
  state.AssetValue += aState.AssetValue;
  state.MarketRisk += std::fabs(aState.MarketRisk);
  state.SpreadRisk += aState.SpreadRisk;
  state.SpreadSide.Update(aState.SpreadRisk, false);
  // Rebuilt from MarketRisk each time, which is why the revert branch does not touch EffectRisk.
  state.EffectRisk = state.MarketRisk;
  if (fRatio != 0) {
    // The two currencies of the pair offset each other at the pair's ratio.
    state.RingSpread = std::min(std::fabs(state.SpreadSide.Negative), std::fabs(state.SpreadSide.Positive)) * GetRatio();
    // With sides of -30 and 50 and a ratio of 0.8, the offset is 30 * 0.8 = 24, so a market risk
    // of 80 leaves an effective risk of 56.
    state.EffectRisk -= state.RingSpread;
  }
  if (!fGroup) return;
  if (fIsDirectGroupMapping) {
    fGroup->UpdateCompound(i, state, false);
    return;
  }
  // The change may have moved either extreme to another scenario, so both are searched again
  // before the group gets them. State 0 takes the maximum and state 1 the minimum: spreads from
  // -40 to 25 give 25 and -40.
  fMinimalSpreadRisk.UpdateMinimum(fItems, [](const TState& s) { return s.SpreadRisk; });
  fMaximalSpreadRisk.UpdateMaximum(fItems, [](const TState& s) { return s.SpreadRisk; });
  fGroup->UpdateCompound(0, fItems[static_cast<size_t>(fMaximalSpreadRisk.Index)], false);
  fGroup->UpdateCompound(1, fItems[static_cast<size_t>(fMinimalSpreadRisk.Index)], false);
}

// Changes only the scenario sum. The limit follows when UpdatePosition(false) searches the maximum
// again, and a revert must get the same state that was added.
void TRMCompound::UpdatePercentRisk(int i, const TRMPosition::TState& aState, bool aRevert) {
  TState& state = fItems.at(static_cast<size_t>(i));
  // Signed rate risks net within a position; positions add their magnitudes.
  if (aRevert)
    state.PercentRisk -= std::fabs(aState.PercentRisk);
  else
    state.PercentRisk += std::fabs(aState.PercentRisk);
}

// ---- discounts ------------------------------------------------------------------

double TRMDiscount::TState::Basis() const { return std::min(std::fabs(Risks.Negative), std::fabs(Risks.Positive)); }

// What is left after the two sides offset each other, passed on to the parent group. Sides of 70
// and -50 give a basis of 50 for this level's discount and a total of 20 for the parent.
double TRMDiscount::TState::Total() const { return std::fabs(Risks.Positive) - std::fabs(Risks.Negative); }

TRMDiscount::TRMDiscount(TRMAccount* aOwner, const QString& aTitle, double aRatio, TRMDiscount* aGroup)
    : fOwner(aOwner), fGroup(aGroup), fRatio(aRatio), fTitle(aTitle) {}

double TRMDiscount::GetRatio() const { return fOwner->GetSpreadRatio(fTitle, fRatio); }

// The parent holds this state's total, so the old total leaves before Risks changes and the new
// one enters after. With 70 and -50 the parent holds 20; replacing -50 by -60 first takes out 20
// and later puts in 10.
void TRMDiscount::UpdateCompound(int j, const TRMCompound::TState& aState, bool aRevert) {
  TState& state = fItems.at(static_cast<size_t>(j));
  if (aRevert && fGroup) fGroup->UpdateChild(j, state, true);
  state.Risks.Update(aState.SpreadRisk, aRevert);
  if (!aRevert && fGroup) fGroup->UpdateChild(j, state, false);
}

// Repeats the same order one level up, until a group has no parent. The child's total is computed
// at the moment of the call, so a child must revert here before it changes its own risks.
void TRMDiscount::UpdateChild(int j, const TState& aChild, bool aRevert) {
  TState& state = fItems.at(static_cast<size_t>(j));
  if (aRevert && fGroup) fGroup->UpdateChild(j, state, true);
  state.Risks.Update(aChild.Total(), aRevert);
  if (!aRevert && fGroup) fGroup->UpdateChild(j, state, false);
}

// Bases of 50 and 30 at a ratio of 0.4 give 30 * 0.4 = 12. If either state has nothing on one
// side, its basis is 0 and so is the discount.
void TRMDiscount::ComputeDiscount() {
  // The worse of the two states: the smaller offsetting basis, the first on a tie.
  const double basis = fItems[1].Basis() < fItems[0].Basis() ? fItems[1].Basis() : fItems[0].Basis();
  fDiscount = basis * GetRatio();
}

// Reverting subtracts the stored fDiscount and does not compute it again, because the risks may
// differ by the time it is replaced. The parents go along in both directions, since their
// discounts depend on this one's totals.
void TRMDiscount::UpdateDiscount(bool aRevert) {
  if (aRevert) {
    if (fGroup) fGroup->UpdateDiscount(true);
    fOwner->ComputedUL -= fDiscount;
    return;
  }
  ComputeDiscount();
  fOwner->ComputedUL += fDiscount;
  if (fGroup) fGroup->UpdateDiscount(false);
}

// ---- accounts -------------------------------------------------------------------

TRMAccount::TRMAccount(TRMCalculator* aOwner, const QString& aAccount)
    : fOwner(aOwner),
      fAccount(aAccount),
      fDiscounts(this),
      fCompounds(std::make_unique<foundation::TSortedStringList>(rtl::dupError)) {
  // Codes that differ only in case are different assets, each with its own compound.
  fCompounds->SetCaseSensitive(true);
}

TRMAccount::~TRMAccount() {
  // Compounds point at the discounts of their groups.
  fCompounds.reset();
  // The list above only refers to the compounds; this vector owns them. Clearing it in the
  // destructor body destroys them while fDiscounts, a member, still exists.
  fUniqueRef.clear();
}

TRMCompound* TRMAccount::FindCompound(const QString& aAsset) const {
  int index;
  return fCompounds->Find(aAsset, index) ? fCompounds->Object<TRMCompound>(index) : nullptr;
}

// The codes in ComplexAssets share a single compound of eight scenarios, entered in the list once
// per code but owned once. Any other asset gets its own compound of two.
TRMCompound* TRMAccount::GetCompound(const QString& aAsset) {
  if (TRMCompound* found = FindCompound(aAsset)) return found;
  const bool complex = std::find(ComplexAssets.begin(), ComplexAssets.end(), aAsset) != ComplexAssets.end();
  fUniqueRef.push_back(std::make_unique<TRMCompound>(this, complex ? kComplexTitle : aAsset, complex ? 8 : 2));
  TRMCompound* compound = fUniqueRef.back().get();
  if (complex) {
    for (const QString& code : ComplexAssets) fCompounds->AddObject(code, compound);
  } else {
    fCompounds->AddObject(aAsset, compound);
  }
  return compound;
}

// An empty group name means no discount and gives null. Missing parents are created first,
// recursively, so the chain of parents in the domain must end.
TRMDiscount* TRMAccount::GetDiscount(const QString& aGroup) {
  if (aGroup.isEmpty()) return nullptr;
  int index;
  if (fDiscounts.Search(aGroup, index)) return fDiscounts.GetItem(index);
  const TRMGroup* group = fOwner->Domain()->SpreadGroups()->Find(aGroup);
  VYX_ASSERT(group != nullptr, "A discount needs a spread group of the domain");
  TRMDiscount* parent = group->Parent ? GetDiscount(group->Parent->Group) : nullptr;
  // The parent's creation may have moved the insertion point.
  fDiscounts.Search(aGroup, index);
  return fDiscounts.InsertAt(index, std::make_unique<TRMDiscount>(this, aGroup, group->DoubleDiscount, parent));
}

// An active individual spread replaces the default. It is doubled because the defaults passed in
// are double discounts: a Spread of 0.15 gives 0.3.
double TRMAccount::GetSpreadRatio(const QString& aAsset, double aDefault) const {
  const TRMIndividual* individual = fOwner->Individuals()->Find(fAccount, aAsset);
  if (individual && individual->SpreadActive) return individual->Spread * 2;
  return aDefault;
}

void TRMAccount::ListDiscounts(foundation::StringList& Strings) const {
  rtl::UpdateBracket bracket(Strings);
  for (const auto& discount : fDiscounts) Strings.Add(discount->Title());
}

void TRMAccount::Handle(const TRMOperation& aOperation) {
  const TRMOperation& op = aOperation;
  TRMCalculator& calc = *fOwner;
  const TRMAssets* assets = calc.Domain()->Assets();
  // Both codes are checked before any compound or position is created, so an unknown asset leaves
  // the account as it was. The lookup of the subject below can then rely on finding it.
  for (const QString* code : {&op.Subject, &op.Payment})
    if (!assets->Find(*code)) throw ELackOfData(rtl::Format(UTLText(kAssetNotDefined), *code));
  const TRMAsset* subject = assets->Find(op.Subject);

  // Currency positions are kept in the default account, whichever account trades; only a subject
  // that is not a currency stays in this one. One operation can therefore change the limits of two
  // accounts.
  TRMAccount* defaults = calc.GetAccount(kDefaultAccount);
  TRMCompound* subjectCompound = subject->IsCurrency() ? defaults->GetCompound(op.Subject) : GetCompound(op.Subject);
  TRMCompound* paymentCompound = defaults->GetCompound(op.Payment);
  TRMPosition* subjectPosition = subjectCompound->GetPosition(op.Subject);
  TRMPosition* paymentPosition = paymentCompound->GetPosition(op.Payment);
  const TRMUsage subjectUsage = ScenarioUsage(*subjectCompound, op.Subject, op.Payment);
  const TRMUsage paymentUsage = ScenarioUsage(*paymentCompound, op.Payment, op.Subject);
  VYX_ASSERT(subjectUsage.Count() == subjectCompound->Count(), "Scenario usage does not fit the compound");
  VYX_ASSERT(paymentUsage.Count() == paymentCompound->Count(), "Scenario usage does not fit the compound");

  // The valuation of a settlement day may lack data (accrued interest of one
  // of the two days); find out before anything changes, not halfway through.
  if (op.Command != cmAddCollateral) {
    // The results are dropped; the calls are there to fail early. One unit is enough for that, and
    // a side with a zero amount is not valued.
    if (op.Units != 0) calc.ComputeAssetValue(op.Subject, op.Shift, 1, 1);
    if (op.Money != 0) calc.ComputeAssetValue(op.Payment, op.Shift, 1, 1);
  }

  const bool isOrder = op.Command == cmRegisterOrder || op.Command == cmWithdrawOrder;
  if (isOrder) calc.BeginOrderEstimation();
  calc.UpdateComputedUL(-ComputedUL);
  // Both limits leave the calculator's total before the positions change and return afterwards. If
  // this account's limit goes from 500 to 480 and the default's from 200 to 230, the total loses
  // 700, regains 710 and ends 10 higher. When this is the default account, the test keeps its
  // limit from being counted twice.
  if (defaults != this) calc.UpdateComputedUL(-defaults->ComputedUL);
  subjectPosition->Handle(op.Command, op.Options, op.Shift, op.PosType, op.Units, subjectUsage);
  paymentPosition->Handle(op.Command, op.Options, op.Shift, op.PosType, op.Money, paymentUsage);
  if (defaults != this) calc.UpdateComputedUL(defaults->ComputedUL);
  calc.UpdateComputedUL(ComputedUL);
  if (isOrder) calc.EndOrderEstimation();
}

}  // namespace risk
