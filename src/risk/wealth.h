// The wealth of one settlement (bank) account: per trading account and asset,
// deposited and planned collateral by collateral type and dated current
// balances by settlement day and position type; and the handling parameters
// that choose which of it a calculator loads. Filled by the wealth builder,
// read by the calculator, the order handler and the display.
// User-interface thread only.
#pragma once

#include <QChar>
#include <QObject>
#include <QString>
#include <array>
#include <map>
#include <memory>

#include "foundation/text/sorted_string_list.h"
#include "rtl/enum_set.h"

namespace risk {

class TRMDomain;

// Which collateral and which dates a calculator loads.
struct TRMHandlingParams {
  bool IgnoreCollateral = false;     // deposits and planned collateral are not loaded
  bool SkipRiskTransfer = false;     // wctTransfer is left out
  bool SkipIncomeTransfer = false;   // wctIncome is left out
  bool SkipProfileTransfer = false;  // wctProfile is left out
  bool MakeT0Collateral = false;     // today's balances count as collateral, not as positions
  int DealsSinceDate = 0;            // dated balances of a smaller day offset are not loaded
  bool IgnoreOrders = false;         // read by the provider
};
using PRMHandlingParams = const TRMHandlingParams*;

// Every flag off; stands in wherever no parameters are given.
inline constexpr TRMHandlingParams DefaultHandlingParams{};

class TRMWealth : public QObject {
public:
  enum TCollateralType : uint8_t { wctRegular, wctTransfer, wctIncome, wctProfile };
  using TCollateralTypes = rtl::EnumSet<TCollateralType, uint8_t>;
  static constexpr int kCollateralTypeCount = 4;
  static constexpr TCollateralTypes kAllCollateralTypes{wctRegular, wctTransfer, wctIncome, wctProfile};

  // Position type letters treated specially: 'D' is the default and today's
  // settled balance is (0, 'D'); 'G' is left out of the balances taken for
  // the unified limit; 'P' is weighed by the floating-rate percent.
  static constexpr char16_t kDefaultPosType = u'D';
  static constexpr char16_t kExcludedPosType = u'G';

  // One dated balance.
  class TEntry {
  public:
    TEntry(int aShift, QChar aPosType) : fShift(aShift), fPosType(aPosType) {}
    int Shift() const { return fShift; }
    QChar PosType() const { return fPosType; }
    double Current() const { return fCurrent; }

  private:
    friend class TRMWealth;
    int fShift;
    QChar fPosType;
    double fCurrent = 0;
  };

  // The balances of one asset in one trading account.
  class TAsset {
  public:
    explicit TAsset(const QString& aAsset);
    ~TAsset();

    const QString& Asset() const { return fAsset; }
    double Deposit(TCollateralType aType) const { return fDeposit[aType]; }
    double Planned(TCollateralType aType) const { return fPlanned[aType]; }
    // The entries in key order ("%5.5d%s" of day offset and position type).
    const foundation::TSortedStringList& Entries() const { return *fEntries; }
    TEntry* EntryAt(int Index) const { return fEntries->Object<TEntry>(Index); }
    // The entry of (shift, position type), created with Current 0 when missing.
    TEntry* GetEntry(int aShift, QChar aPosType);

    double TotalDeposit(TCollateralTypes aTypes) const;
    // The entries from day offset aSince on; for the unified limit (AsForUTL)
    // without position type 'G'.
    double TotalCurrent(int aSince, bool AsForUTL) const;

  private:
    friend class TRMWealth;
    QString fAsset;
    std::array<double, kCollateralTypeCount> fDeposit{};
    std::array<double, kCollateralTypeCount> fPlanned{};
    std::unique_ptr<foundation::TSortedStringList> fEntries;
  };

  // The assets of one trading account.
  class TAccount {
  public:
    explicit TAccount(const QString& aAccount);
    ~TAccount();

    const QString& Account() const { return fAccount; }
    const foundation::TSortedStringList& Assets() const { return *fAssets; }
    TAsset* AssetAt(int Index) const { return fAssets->Object<TAsset>(Index); }
    // The balance of an asset, created when missing.
    TAsset* GetAsset(const QString& aAsset);
    // Appends the asset codes inside one update bracket of Assets.
    void ListAssets(foundation::StringList& Assets) const;

  private:
    QString fAccount;
    std::unique_ptr<foundation::TSortedStringList> fAssets;
  };

  TRMWealth(QObject* aOwner, const QString& aFirmID, const QString& aNumber);
  ~TRMWealth() override;

  const QString& FirmID() const { return fFirmID; }
  const QString& Number() const { return fNumber; }
  const foundation::TSortedStringList& Accounts() const { return *fAccounts; }
  TAccount* AccountAt(int Index) const { return fAccounts->Object<TAccount>(Index); }
  // The account, created when missing.
  TAccount* GetAccount(const QString& aAccount);

  // Nothing is created when both amounts are 0.
  void AddDeposit(const QString& aAccount, const QString& aAsset, double aUnits, double aPlanned,
                  TCollateralType aType);
  // Nothing is created when aUnits is 0.
  void AlterCurrent(const QString& aAccount, const QString& aAsset, int aShift, double aUnits, QChar aPosType);

  // Today's position of an account in an asset: the planned collateral the
  // parameters leave in plus today's settled balance (none for an asset
  // settled outside the model; moved into the collateral with
  // MakeT0Collateral). Creates the account, asset and entry it reads.
  // aParams and Domain may be none.
  void GetT0Position(const QString& aAccount, const QString& aAsset, PRMHandlingParams aParams, double& SettleBal,
                     double& Planned, const TRMDomain* Domain);

  // Per asset code, over every account: all deposits plus every current balance.
  std::map<QString, double> CollectNetto() const;

private:
  QString fFirmID;
  QString fNumber;
  std::unique_ptr<foundation::TSortedStringList> fAccounts;
};

}  // namespace risk
