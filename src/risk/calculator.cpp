/*
 * Turns balances and orders into operations on the accounts and keeps one running total of their
 * effects. Populate splits a wealth into transactions of one operation each, and HandleTransaction
 * hands every operation to its account, then finishes the objects registered through Involve.
 * Order valuations are netted per transaction: BeginOrderEstimation, UpdateRunningEstimation and
 * EndOrderEstimation belong together in that order. Calculate adds the encumbrance and the
 * collateral cover only while it works out the answer.
 */
#include "risk/calculator.h"

#include <algorithm>
#include <cmath>

#include "foundation/text/string_list.h"
#include "risk/numeric_functions.h"
#include "rtl/scope_guard.h"

namespace risk {

TRMCalculator::TRMCalculator(TRMDomain* aDomain, const QString& aFirmID, const QString& aNumber)
    : TRMCalculatorBase(aDomain), fFirmID(aFirmID), fNumber(aNumber), fAccounts(this) {}

TRMCalculator::~TRMCalculator() = default;

TRMAccount* TRMCalculator::GetAccount(const QString& aAccount) {
  int index;
  // A failed search leaves in index the place where the new account keeps the list sorted.
  if (fAccounts.Search(aAccount, index)) return fAccounts.GetItem(index);
  return fAccounts.InsertAt(index, std::make_unique<TRMAccount>(this, aAccount));
}

void TRMCalculator::ListAccounts(foundation::StringList& Accounts) const {
  rtl::UpdateBracket bracket(Accounts);
  for (const auto& account : fAccounts) Accounts.Add(account->Account());
}

// ---- loading and changing -----------------------------------------------------------

void TRMCalculator::Populate(TRMWealth* aWealth, PRMHandlingParams aParams) {
  fWealth = aWealth;
  fParams = aParams ? *aParams : DefaultHandlingParams;
  // Without a wealth the parameters are still stored, but no position is touched.
  if (!aWealth) return;

  TRMWealth::TCollateralTypes types = TRMWealth::kAllCollateralTypes;
  if (fParams.SkipRiskTransfer) types.Exclude(TRMWealth::wctTransfer);
  if (fParams.SkipIncomeTransfer) types.Exclude(TRMWealth::wctIncome);
  if (fParams.SkipProfileTransfer) types.Exclude(TRMWealth::wctProfile);

  for (int a = 0; a < aWealth->Accounts().Count(); ++a) {
    const TRMWealth::TAccount* account = aWealth->AccountAt(a);
    for (int s = 0; s < account->Assets().Count(); ++s) {
      const TRMWealth::TAsset* asset = account->AssetAt(s);
      // Zero collateral too: it creates the position, and an unknown asset
      // stops the load whatever its amount.
      if (!fParams.IgnoreCollateral) AddCollateral(account->Account(), asset->Asset(), asset->TotalDeposit(types));
      for (int e = 0; e < asset->Entries().Count(); ++e) {
        const TRMWealth::TEntry* entry = asset->EntryAt(e);
        // This test comes first, so a DealsSinceDate of 1 drops shift 0 entries even under
        // MakeT0Collateral. IgnoreCollateral does not stop those entries from becoming collateral.
        if (entry->Shift() < fParams.DealsSinceDate) continue;
        if (fParams.MakeT0Collateral && entry->Shift() == 0)
          AddCollateral(account->Account(), asset->Asset(), entry->Current());
        else
          AlterPosition(account->Account(), asset->Asset(), entry->Shift(), entry->Current(), entry->PosType());
      }
    }
  }
}

void TRMCalculator::AddCollateral(const QString& aAccount, const QString& aAsset, double aUnits) {
  TRMOperation op;
  op.AddCollateral(aAccount, aAsset, aUnits);
  TRMTransaction transaction;
  transaction.Add(op);
  HandleTransaction(transaction);
}

void TRMCalculator::AlterPosition(const QString& aAccount, const QString& aAsset, int aDays, double aUnits,
                                  QChar aPosType) {
  TRMOperation op;
  op.AlterPosition(aAccount, aAsset, aDays, aPosType, aUnits);
  TRMTransaction transaction;
  transaction.Add(op);
  HandleTransaction(transaction);
}

void TRMCalculator::HandleTransaction(const TRMTransaction& aTransaction) {
  // The guard is set before the loop so that an operation that raises cannot leave running amounts
  // or involved objects to the next transaction.
  rtl::ScopeGuard finish([this] { FinishInvolved(); });
  for (const TRMOperation& op : aTransaction) GetAccount(op.Account)->Handle(op);
}

void TRMCalculator::AddExtraEffect(const QString& aName, double aValue) {
  if (aValue == 0) return;
  auto it = std::lower_bound(fExtraEffects.begin(), fExtraEffects.end(), aName,
                             [](const TRMExtraEffect& e, const QString& name) { return CompareCode(e.Name, name) < 0; });
  // Repeated names accumulate: 5 and then -5 leaves one entry with value 0, which is not removed.
  if (it == fExtraEffects.end() || it->Name != aName) it = fExtraEffects.insert(it, TRMExtraEffect::Create(aName, 0));
  it->Value += aValue;
  UpdateComputedUL(aValue);
}

double TRMCalculator::AddEncumbrance(double aValue) {
  fEncumbrance += aValue;
  return aValue;
}

// ---- the answer ---------------------------------------------------------------------

double TRMCalculator::GetGCPREffect() const {
  // The cover never exceeds the shortfall: for a total of -500, 300 provided gives 300, while 800
  // provided gives 500.
  if (fComputedUTSL < 0 && ProvidedGCPR > 0)
    return std::min(RoundDecimal(0, table::drRndPos, std::fabs(fComputedUTSL)),
                    RoundDecimal(0, table::drRndNeg, ProvidedGCPR));
  return 0;
}

double TRMCalculator::Calculate(bool DebugDump) {
  // Taking the effects out again by subtraction could leave a trace of
  // floating error in the total; the total is put back exactly instead.
  const double saved = fComputedUTSL;
  rtl::ScopeGuard restore([this, saved] { fComputedUTSL = saved; });
  // The encumbrance goes in before the cover, which is measured on the resulting total: 100 with
  // an encumbrance of -300 is -200, and 500 provided then covers 200.
  if (CalculationMode == rcmProvision) UpdateComputedUL(fEncumbrance);
  UpdateComputedUL(GetGCPREffect());
  const double result = RoundHalfUp(2, fComputedUTSL);
  // Dump runs before the guard restores the total, so it sees the adjusted figure.
  if (DebugDump) Dump();
  return result;
}

// ---- services of the scenario engine --------------------------------------------------

void TRMCalculator::Involve(TRMFinishable* aObject) {
  // Kept once however many operations touch it, so Finish runs once per transaction; the pointer
  // is not owned.
  if (std::find(fInvolved.begin(), fInvolved.end(), aObject) == fInvolved.end()) fInvolved.push_back(aObject);
}

void TRMCalculator::FinishInvolved() {
  for (TRMFinishable* object : fInvolved) object->Finish();
  fEstimation.RunningAmount = 0;
  fEstimation.RunningEffect = 0;
  fInvolved.clear();
}

void TRMCalculator::UpdateRunningEstimation(bool aWithdraw, double aValue) {
  fEstimation.RunningAmount += aValue;
  // Only a net loss counts: -100 followed by 150 runs to 50, so the effect goes from -100 to 0. A
  // withdrawal flips the sign, so -100 gives 100 back.
  fEstimation.RunningEffect = std::min(fEstimation.RunningAmount, 0.0);
  if (aWithdraw) fEstimation.RunningEffect = -fEstimation.RunningEffect;
}

void TRMCalculator::BeginOrderEstimation() {
  // Takes out the effect booked by earlier orders of the transaction, so that EndOrderEstimation
  // books the new net effect instead of adding to the old one.
  fEstimation.OverallEffect -= fEstimation.RunningEffect;
  UpdateComputedUL(-fEstimation.RunningEffect);
}

void TRMCalculator::EndOrderEstimation() {
  fEstimation.OverallEffect += fEstimation.RunningEffect;
  UpdateComputedUL(fEstimation.RunningEffect);
}

}  // namespace risk
