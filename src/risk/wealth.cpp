/*
 * Keeps balances in three nested levels of sorted lists, trading account to asset to dated entry,
 * each level owning the one below. AddDeposit, AlterCurrent and GetT0Position walk down through
 * getters that create whatever is missing, while the totals and CollectNetto only read. Amounts
 * are added to what is already there, so the order of postings does not matter beyond rounding.
 */
#include "risk/wealth.h"

#include "risk/domain.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"

namespace risk {

namespace {

// A case-sensitive sorted list that owns its objects: every keyed list of the wealth.
std::unique_ptr<foundation::TSortedStringList> MakeOwningList() {
  auto list = std::make_unique<foundation::TSortedStringList>(rtl::dupError);
  // Set while the list is still empty, because the order of the keys and every later search depend
  // on it.
  list->SetCaseSensitive(true);
  list->SetOwnsObjects(true);
  return list;
}

// The object under Key, made by Make and added when missing.
template <class T, class TMake>
T* FindOrAdd(foundation::TSortedStringList& List, const QString& Key, TMake Make) {
  int index;
  if (List.Find(Key, index)) return List.Object<T>(index);
  std::unique_ptr<T> made = Make();
  // Taken before release() empties made; after AddObject the list owns the object and callers only
  // borrow it.
  T* item = made.get();
  List.AddObject(Key, made.release());
  return item;
}

// The key of an entry: the day offset in five digits and the position type, 00002D.
QString EntryKey(int aShift, QChar aPosType) { return rtl::Format("%5.5d%s", aShift, QString(aPosType)); }

}  // namespace

// ---- asset balances ----------------------------------------------------------------

TRMWealth::TAsset::TAsset(const QString& aAsset) : fAsset(aAsset), fEntries(MakeOwningList()) {}

TRMWealth::TAsset::~TAsset() = default;

TRMWealth::TEntry* TRMWealth::TAsset::GetEntry(int aShift, QChar aPosType) {
  // Zero padding makes text order follow day order: 00002D sorts before 00010D, whereas 10D would
  // come before 2D.
  return FindOrAdd<TEntry>(*fEntries, EntryKey(aShift, aPosType),
                           [&] { return std::make_unique<TEntry>(aShift, aPosType); });
}

// Planned amounts are kept apart and are not part of this sum.
double TRMWealth::TAsset::TotalDeposit(TCollateralTypes aTypes) const {
  double total = 0;
  for (int t = 0; t < kCollateralTypeCount; ++t)
    if (aTypes.Contains(static_cast<TCollateralType>(t))) total += fDeposit[static_cast<size_t>(t)];
  return total;
}

// With entries of 100 on day 0 'D', 50 on day 2 'D' and 30 on day 2 'G', aSince 0 gives 180, or
// 150 for the unified limit; aSince 1 gives 80, or 50.
double TRMWealth::TAsset::TotalCurrent(int aSince, bool AsForUTL) const {
  double total = 0;
  for (int i = 0; i < fEntries->Count(); ++i) {
    const TEntry* entry = EntryAt(i);
    if (entry->Shift() < aSince) continue;
    if (AsForUTL && entry->PosType() == kExcludedPosType) continue;
    total += entry->Current();
  }
  return total;
}

// ---- trading accounts --------------------------------------------------------------

TRMWealth::TAccount::TAccount(const QString& aAccount) : fAccount(aAccount), fAssets(MakeOwningList()) {}

TRMWealth::TAccount::~TAccount() = default;

TRMWealth::TAsset* TRMWealth::TAccount::GetAsset(const QString& aAsset) {
  return FindOrAdd<TAsset>(*fAssets, aAsset, [&] { return std::make_unique<TAsset>(aAsset); });
}

void TRMWealth::TAccount::ListAssets(foundation::StringList& Assets) const {
  rtl::UpdateBracket bracket(Assets);
  for (int i = 0; i < fAssets->Count(); ++i) Assets.Add(fAssets->Get(i));
}

// ---- the wealth ----------------------------------------------------------------------

TRMWealth::TRMWealth(QObject* aOwner, const QString& aFirmID, const QString& aNumber)
    : QObject(aOwner), fFirmID(aFirmID), fNumber(aNumber), fAccounts(MakeOwningList()) {}

TRMWealth::~TRMWealth() = default;

TRMWealth::TAccount* TRMWealth::GetAccount(const QString& aAccount) {
  return FindOrAdd<TAccount>(*fAccounts, aAccount, [&] { return std::make_unique<TAccount>(aAccount); });
}

void TRMWealth::AddDeposit(const QString& aAccount, const QString& aAsset, double aUnits, double aPlanned,
                           TCollateralType aType) {
  // One non-zero amount is enough to create the asset. Postings that later cancel out leave it in
  // the list with 0.
  if (aUnits == 0 && aPlanned == 0) return;
  TAsset* asset = GetAccount(aAccount)->GetAsset(aAsset);
  asset->fDeposit[aType] += aUnits;
  asset->fPlanned[aType] += aPlanned;
}

void TRMWealth::AlterCurrent(const QString& aAccount, const QString& aAsset, int aShift, double aUnits,
                             QChar aPosType) {
  if (aUnits == 0) return;
  GetAccount(aAccount)->GetAsset(aAsset)->GetEntry(aShift, aPosType)->fCurrent += aUnits;
}

// With 100 regular and 20 transfer planned and 50 settled today, Planned is 120 and SettleBal 170.
// SkipRiskTransfer makes them 100 and 150; MakeT0Collateral makes both 170.
void TRMWealth::GetT0Position(const QString& aAccount, const QString& aAsset, PRMHandlingParams aParams,
                              double& SettleBal, double& Planned, const TRMDomain* Domain) {
  SettleBal = 0;
  Planned = 0;
  const TRMHandlingParams& params = aParams ? *aParams : DefaultHandlingParams;
  TAsset* asset = GetAccount(aAccount)->GetAsset(aAsset);
  // With IgnoreCollateral the three skip flags have no effect, and Planned can only come from
  // today's balance below.
  if (!params.IgnoreCollateral) {
    Planned = asset->fPlanned[wctRegular];
    if (!params.SkipRiskTransfer) Planned += asset->fPlanned[wctTransfer];
    if (!params.SkipIncomeTransfer) Planned += asset->fPlanned[wctIncome];
    if (!params.SkipProfileTransfer) Planned += asset->fPlanned[wctProfile];
  }
  const TRMAsset* known = Domain ? Domain->Assets()->Find(aAsset) : nullptr;
  double t0 = 0;
  // Without a domain, or for an asset it does not know, the balance counts. Only the 'D' entry of
  // day 0 is read, and an externally settled asset gets no entry created.
  if (!(known && known->ExternalSettlement)) t0 = asset->GetEntry(0, kDefaultPosType)->Current();
  // Moves today's balance between the two parts; SettleBal comes out the same either way.
  if (params.MakeT0Collateral) {
    Planned += t0;
    t0 = 0;
  }
  SettleBal = Planned + t0;
}

std::map<QString, double> TRMWealth::CollectNetto() const {
  std::map<QString, double> netto;
  for (int a = 0; a < fAccounts->Count(); ++a) {
    const TAccount* account = AccountAt(a);
    for (int i = 0; i < account->Assets().Count(); ++i) {
      const TAsset* asset = account->AssetAt(i);
      // The map starts a new code at 0, so one asset held in several accounts is summed: 100 in
      // one and -40 in another give 60.
      netto[asset->Asset()] += asset->TotalDeposit(kAllCollateralTypes) + asset->TotalCurrent(0, false);
    }
  }
  return netto;
}

}  // namespace risk
