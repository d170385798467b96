// The edition's positions module: the one data module (mdlPositions) that
// owns the typed helpers over accounts, positions, holdings and risk tables,
// the unified-limit builders and the position loader, follows the session
// through the broadcast bus (store created, session opened and closed, store
// destroyed), hands out unified-limit providers and answers whether a bank
// account can be calculated. The program makes it as a data module before
// the main window; every part of the edition reaches it through Instance.
// User-interface thread only; broadcasts arrive synchronously. A step of the
// store's creation that raises (a table the edition needs is missing) leaves
// the helpers made before it, which the store's destruction frees.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "risk/risk_consts.h"
#include "risk/trading/model_builders.h"
#include "risk/trading/model_provider.h"
#include "risk/trading/risk_tables.h"
#include "risk/trading/sync_queries.h"
#include "table/fixed/fixed.h"
#include "rtl/variant.h"
#include "table/item.h"
#include "windows/feature_modules.h"

class QWidget;

namespace marketdata {
class TCurrencyTable;
class TSecuritiesTable;
class TUniqueSecsTable;
}  // namespace marketdata

namespace risk {
class TRMOrder;
}
namespace foundation {
class StringList;
}  // namespace foundation

namespace table {
class TComplexFilter;
class TVyxParams;
}  // namespace table

namespace edition {

// Positions, accounts and settlement codes.
// A trading account with its depository account (empty where TRDACC keeps
// none) and its firm-use letter.
struct TDepoAccount {
  QString DepAcc;
  QChar FirmUse;
  QString Account;
};

class TDepoAccountList : public std::vector<TDepoAccount> {
public:
  // The accounts of that depository account and use, in list order.
  QStringList GetAccounts(const QString& aDepAcc, QChar aFirmUse) const;
};

// A security on a trading account beside its holding on the paired
// collateral account; a missing side has an empty account or quantity 0.
struct TCollateralHoldings {
  QString SecCode;
  QString TradingAccount;
  int64_t TradingQty = 0;
  QString CollateralAccount;
  int64_t CollateralQty = 0;
};
using TCollateralHoldingsList = std::vector<TCollateralHoldings>;

// The days of accrued interest the session asks for, from today.
inline constexpr int kAccIntDays = 182;

class TmdlPositions : public windows::TmdlHBBaseActions,
                      public risk::IRMProviderFactory,
                      public risk::IPositionsModule {
  Q_OBJECT

public:
  explicit TmdlPositions(QObject* Owner = nullptr);
  ~TmdlPositions() override;

  // The program's module (mdlPositions) while it exists, else none.
  static TmdlPositions* Instance();

  marketdata::TSecuritiesTable* Securities() const { return fSecurities; }
  marketdata::TCurrencyTable* Currencies() const { return fCurrencies; }
  marketdata::TUniqueSecsTable* UniqueSecs() const { return fUniqueSecs; }
  bool CanCalculateUTL() const { return fCanCalculateUTL; }
  risk::TPositionsTable* Positions() const { return fPositions.get(); }
  risk::TRMDomainBuilder* DomainBuilder() const { return fDomainBuilder.get(); }
  risk::TRMWealthBuilder* WealthBuilder() const { return fWealthBuilder.get(); }
  risk::TRMCalculatorBuilder* CalculatorBuilder() const { return fCalculatorBuilder.get(); }
  risk::THoldingsTable* Holdings() const { return fHoldings.get(); }
  risk::TPositionLoader* PositionLoader() const { return fPositionLoader.get(); }
  risk::TBankaccFCLimitsTable* BankaccFCLimits() const { return fBankaccFCLimits.get(); }
  risk::TFullCoveredRangeTable* FullCoveredRange() const { return fFullCoveredRange.get(); }
  risk::TTrdAccTable* TrdAccs() const { return fTrdAccs.get(); }
  risk::TTrdAccTable* RiskTrdAccs() const { return fRiskTrdAccs.get(); }
  risk::TBankAccTable* BankAccs() const { return fBankAccs.get(); }

  table::TVyxTable* FirmsTable() const { return fFirmsTable; }
  table::TVyxColumn* cFirmsFullCovered() const { return fFirmsFullCovered; }
  // TRDACC by FIRMID, FIRMUSE, MAINTRDACCID while a session is open, when
  // TRDACC has FIRMUSE but no CCPTRDACCID.
  table::TVyxView* TrdAccCollateralView() const { return fTrdAccCollateralView.get(); }
  table::TVyxTable* SettleCodesTable() const { return fSettleCodesTable; }
  table::TVyxColumn* cSettleCodeClearingType() const { return fSettleCodeClearingType; }
  table::TVyxColumn* cSettleCodeDeferred() const { return fSettleCodeDeferred; }
  table::TVyxTable* PosnTypeTable() const { return fPosnTypeTable; }
  table::TVyxColumn* cPosnTypeTag() const { return fPosnTypeTag; }
  table::TVyxTable* OrdersTable() const { return fOrdersTable; }
  table::TVyxTable* NegdealsTable() const { return fNegdealsTable; }
  const risk::TRMOrdersColumns& OrdersColumns() const { return fOrdersColumns; }
  const risk::TRMOrdersColumns& NegdealsColumns() const { return fNegdealsColumns; }

  // ---- IRMProviderFactory ----
  // A provider over this module's session; the caller owns it.
  risk::TRMProvider* NewProvider(QObject* aOwner) override;

  // ---- IPositionsModule ----
  // The loader made when the store was created; none before.
  risk::TPositionLoader* GetPositionLoader() override { return fPositionLoader.get(); }
  // The bank account of that number, with the position check.
  bool CanCalculateBankAcc(const QString& BankAccID) override;

  // Row: a TRDACC or bank-account row. True when unified-limit calculations
  // are possible, the user is an administrator or of the bank account's firm,
  // and (with CheckPositions) the firm has a "UTSL" position in the base
  // currency on that bank account.
  bool CanCalculateBankAcc(table::TVyxRecord* Row, bool CheckPositions);

  void HandleBroadcast(foundation::TBroadcast* Broadcast) override;

  // Positions, accounts and settlement codes.
  // Missing data raises risk::ELackOfData naming the table, key or value.
  using TCcpRepoFlag = risk::TCommissionManager::TCcpRepoFlag;
  using TAddFilterParam = std::function<void(table::TVyxParams*)>;

  // Column of the (firm, bank account, tag, currency) position, 0 when null;
  // a missing row raises when Required, else reads 0.
  double GetPosition(const rtl::Variant& aFirm, const rtl::Variant& aBankAcc, const QString& aTag,
                     const QString& aCurr, table::TVyxColumn* Column, bool Required);
  // Value less MaxLimit, nulls read 0; a missing row always raises.
  double GetPosition(const QString& aFirm, const QString& aBankAcc, const QString& aTag, const QString& aCurr,
                     table::TVyxColumn* Value, table::TVyxColumn* MaxLimit);
  // Column's value, 0 when null; HasValue, when given, tells a non-null cell
  // and turns a missing row into 0 instead of the error.
  double GetPosition(const QString& aFirm, const QString& aBankAcc, const QString& aTag, const QString& aCurr,
                     table::TVyxColumn* Column, bool* HasValue = nullptr);
  // The POSTYPE tag of a currency's positions of a group; empty when none.
  QString GetPosnTag(const QString& Asset, const QString& PosnGroup);
  bool HasRmsCurrency(const QString& CurrID);
  // The currencies with a money position on the bank account, by rank.
  void GetCurrencyList(const rtl::Variant& aFirm, const rtl::Variant& aBankAcc, foundation::StringList* List);
  // The security's asset REPODISCOUNT, 0 when the asset is not in ASSETS.
  double DefaultCcpRepoDiscount(table::TVyxRecord* SecRow);

  void GetAccountList(foundation::StringList* List, const rtl::Variant& FirmID, const rtl::Variant& BankAccID);
  // Appends the bank account's trading accounts of any of the uses (of any
  // use when FirmUse is empty), in TRDACC order.
  void GetDepoAccountList(TDepoAccountList* List, const QString& FirmID, const QString& BankAccID,
                          const QList<QChar>& FirmUse);
  // The filter of the bank account's rows of a holdings-like table; DepAccs
  // receives the accounts of a table kept per depository account.
  std::unique_ptr<table::TComplexFilter> CreateHoldingsFilters(table::TVyxTable* Holdings, const QString& FirmID,
                                                               const QString& BankAccID, const QList<QChar>& FirmUse,
                                                               TDepoAccountList* DepAccs,
                                                               const TAddFilterParam& OnAddFilterParam);
  void GetCollateralHoldings(TCollateralHoldingsList& List, const rtl::Variant& aFirmID,
                             const rtl::Variant& aBankAccID);
  // Unassigned results: no such account.
  rtl::Variant GetCpTradingAccount(const rtl::Variant& FirmID, const rtl::Variant& CollateralAccount);
  rtl::Variant GetCpCollateralAccount(const rtl::Variant& FirmID, const rtl::Variant& TradingAccount);
  bool IsCollateralAccount(const rtl::Variant& FirmID, const rtl::Variant& Account);
  bool IsDepositAccount(table::TVyxRecord* TrdAccRow);
  // An unassigned firm is the user's own.
  bool IsDepositAccount(const rtl::Variant& FirmID, const rtl::Variant& Account);
  // From TRDACCFIRMID and ACCOUNT.
  bool IsDepositAccount(table::TVyxParams* Params);
  rtl::Variant GetClearingAccount(const rtl::Variant& FirmID, const rtl::Variant& Account, const QString& SettleCode);

  bool NotCentral(const QString& aSettleCode);
  bool IsDeferred(const QString& aSettleCode);
  static TCcpRepoFlag GetRepoFlag(uint32_t OrderMethods);
  TCcpRepoFlag GetRepoFlag(table::TVyxRecord* Row);
  TCcpRepoFlag GetRepoFlag(table::TVyxRecord* Row, table::TVyxColumn* SecBoard);
  // Full-covered limits and unit values.
  // Asset 1 leaves a trading account (the security of a sale), asset 2 a
  // bank account (the currency of a purchase). Every field starts zero.
  struct TFullCoveredLimits {
    double Limit2 = 0;  // on asset 1, in units of the asset
    double Limit3 = 0;  // on asset 2, in units of the currency
    bool Limit1Set = false, Limit2Set = false, Limit3Set = false;
    bool Asset1Limited = false, Asset2Limited = false, FirmLimited = false;
    bool BankAccBuyLimited = false, TrdAccSellLimited = false, HoldingLimited = false;
    bool BankaccAssetFullCovered = false;
  };
  // The smallest amounts free of the limits found before each date; each Set
  // flag says whether its value was found.
  struct TFullCoveredParams {
    table::TFixed Param1Legacy = table::TFixed::Zero();
    bool Param2Set1 = false, Param2Set2 = false;
    double Param2Date1 = 0, Param2Date2 = 0;
    bool Param3Set1 = false, Param3Set2 = false;
    double Param3Date1 = 0, Param3Date2 = 0;
  };
  // Missing tables, columns and rows read as not full covered.
  void GetAssetFullCovered(const QString& aAsset, bool& FullCovered, bool& HasRanges, double& FullCoveredLimit);
  // An empty asset skips its side; an account is given when neither empty nor null.
  void GetFullCoveredLimits(rtl::Variant aFirmID, rtl::Variant aBankAccID, rtl::Variant aTrdAccID,
                            const QString& aAsset1, const QString& aAsset2, TFullCoveredLimits& Limits);
  // FCLimits from GetFullCoveredLimits of the same arguments; a date range of
  // the asset may set its Limit2Set or Limit3Set. Both dates on or after the
  // trade-session date. ELackOfData when the money position is missing.
  void GatherFullCoveredParams(rtl::Variant aFirmID, rtl::Variant aBankAccID, rtl::Variant aTrdAccID,
                               const QString& aAsset1, const QString& aAsset2, rtl::TDateTime aDate1,
                               rtl::TDateTime aDate2, TFullCoveredLimits& FCLimits, TFullCoveredParams& FCParams);
  // Whether the order's T+ commission weighs on the unified limit of its bank account.
  bool AffectsTPlusCommission(const risk::TRMOrder& Order);
  // Maximum order quantity and single-order limit. Each builds a fresh
  // provider and calculator and frees them before it returns; a busy cursor
  // shows meanwhile. Messages go over APopupParent.
  // True with the largest quantity in lots and its value; False (both 0)
  // after a message: missing data, a margin call that cannot be closed by
  // this order, or an arithmetic overflow.
  bool CalculateMaxOrderQty(QWidget* APopupParent, risk::TRMOrder* Order, int64_t& aMaxQty, double& aMaxValue);
  // The unified limit before and after the order; False only after the
  // lack-of-data message.
  bool CalculateOrderSingleLimit(QWidget* APopupParent, risk::TRMOrder* Order, double& Current, double& Planned,
                                 bool& CommissionAffects);
  // The lots that today's money (ControlMoney) or today's holding of the
  // security allows at aPrice a unit; 0 without a security row.
  int64_t GetQtyLimitT0(risk::TRMOrder* Order, double aPrice, bool ControlMoney);
  void ShowLackOfDataError(QWidget* APopupParent, const risk::ELackOfData& E);

  // Order amounts, REPO second legs, benchmarks and open-date REPO
  // (order_amounts.cpp). Missing price data raises risk::ELackOfData.
  // The amount in units of the security and the values of both legs; also
  // sets Order->OriginAmount (the amount of the basket security for a basket
  // REPO, whose results are those of its pool security).
  void GetAmountAndValue(risk::TRMOrder* Order, double& Amount, double& Value1, double& Value2);
  // The benchmark's rate added to the REPO rate; zero without its data.
  table::TFixed GetBenchmarkValue(TCcpRepoFlag RepoFlag, const QString& BenchmarkID, rtl::TDateTime SettleDate);
  bool IsOvernightBenchmark(const QString& BenchmarkID);
  // Asks the trading system for the order's rate and payment points and
  // open-REPO figures; false, the order unchanged, when it cannot be asked.
  bool GetBenchmarkPoints(risk::TRMOrder* Order);
  // The overnight flag, and the points of a term benchmark or percent period.
  void PrepareBenchmark(risk::TRMOrder* Order);
  // The second and third dates and values of an open-date REPO order.
  void PrepareOpenDateRepo(risk::TRMOrder* Order);

private:
  friend class PositionsLimitsProbe;
  friend class TUTLProvider;
  // One run of GetAmountAndValue's arithmetic on the order as it stands.
  void ComputeAmountAndValue(risk::TRMOrder* Order, double& Amount, double& Value1, double& Value2);
  // One unit of the security at Price less Discount percent; a price in
  // percent of face adds the accrued interest of SettleDays days.
  double GetUnitValue(table::TVyxRecord* SecRow, int SettleDays, double Price, double Discount, double Amount);
  // One unit of a REPO order's collateral; ELackOfData when the price is
  // missing or 0, a plain rtl::Exception for a non-REPO order.
  double GetRepoUnitValue(risk::TCommissionManager::TCcpRepoFlag RepoFlag, table::TVyxRecord* SecRow,
                          int SettleDays, double Discount, double Amount);
  // The steps of CalculateMaxOrderQty inside its error handling.
  bool FindMaxOrderQty(QWidget* APopupParent, risk::TRMOrder& Order, int64_t& aMaxQty, double& aMaxValue);
  // Each day of the term counts in the year of the day after it; 0 when Date2 <= Date1.
  static double YearFraction(rtl::TDateTime Date1, rtl::TDateTime Date2);
  // The face-value arithmetic of GetUnitValue on plain figures, under the
  // store's intermediate-rounding switches.
  static double FaceUnitValue(double Price, double Face, double Accrued, double RateFace, double RateCurr,
                              double Discount, double Amount);

protected:
  // Positions, accounts and settlement codes.
  // The bank account's row; raises when the table, the number or the row is missing.
  table::TVyxRecord* FindBankAccRow(const rtl::Variant& BankAccID);
  // The facade's LoadTableAndRefresh without parameters or target view.
  virtual void LoadTableAndRefresh(const QString& TableName, bool Complete);
  // The browse action's table, else the table Fallback names.
  virtual QString ActionTable(const char* Action, const char* Fallback) const;

private:
  void StoreCreated();
  void SessionOpened();
  void StoreDestroyed();
  table::TVyxTable* NeedTable(const QString& Name) const;
  table::TVyxTable* FindTable(const QString& Name) const;
  void Load(table::TVyxTable* Table, bool Complete);
  // Positions, accounts and settlement codes.
  table::TVyxRecord* FindPositionRow(const rtl::Variant& aFirm, const rtl::Variant& aBankAcc, const QString& aTag,
                                     const QString& aCurr);
  [[noreturn]] static void PositionNotFound(const rtl::Variant& aFirm, const rtl::Variant& aBankAcc,
                                            const QString& aTag, const QString& aCurr);
  table::TVyxRecord* FindTrdAccRow(const rtl::Variant& FirmID, const rtl::Variant& Account) const;
  table::TVyxRecord* SettleCodeRow(const QString& aSettleCode) const;
  // POSTYPE by CURRCODE, POSNGROUP, made on first use for the store's table.
  table::VyxPtr<table::TVyxView> fPosnTypeView;
  table::TVyxTable* fPosnTypeViewTable = nullptr;

  marketdata::TSecuritiesTable* fSecurities = nullptr;
  marketdata::TCurrencyTable* fCurrencies = nullptr;
  marketdata::TUniqueSecsTable* fUniqueSecs = nullptr;
  table::TVyxTable* fFirmsTable = nullptr;
  table::TVyxColumn* fFirmsFullCovered = nullptr;
  std::unique_ptr<risk::TBankAccTable> fBankAccs;
  std::unique_ptr<risk::TTrdAccTable> fTrdAccs;
  table::VyxPtr<table::TVyxView> fTrdAccCollateralView;
  std::unique_ptr<risk::TTrdAccTable> fRiskTrdAccs;
  table::TVyxTable* fSettleCodesTable = nullptr;
  table::TVyxColumn* fSettleCodeClearingType = nullptr;
  table::TVyxColumn* fSettleCodeDeferred = nullptr;
  std::unique_ptr<risk::TPositionsTable> fPositions;
  std::unique_ptr<risk::THoldingsTable> fHoldings;
  std::unique_ptr<risk::TBankaccFCLimitsTable> fBankaccFCLimits;
  std::unique_ptr<risk::TFullCoveredRangeTable> fFullCoveredRange;
  table::TVyxTable* fPosnTypeTable = nullptr;
  table::TVyxColumn* fPosnTypeTag = nullptr;
  std::unique_ptr<risk::TPositionLoader> fPositionLoader;
  table::TVyxTable* fOrdersTable = nullptr;
  table::TVyxTable* fNegdealsTable = nullptr;
  risk::TRMOrdersColumns fOrdersColumns;
  risk::TRMOrdersColumns fNegdealsColumns;
  bool fCanCalculateUTL = false;
  std::unique_ptr<risk::TRMDomainBuilder> fDomainBuilder;
  std::unique_ptr<risk::TRMWealthBuilder> fWealthBuilder;
  std::unique_ptr<risk::TRMCalculatorBuilder> fCalculatorBuilder;
};

// The order dialogs' questions to the running positions module: false
// without a module or without an order.
bool RunningMaxOrderQty(QWidget* APopupParent, risk::TRMOrder* Order, int64_t& MaxQty, double& MaxValue);
bool RunningOrderSingleLimit(QWidget* APopupParent, risk::TRMOrder* Order, double& Current, double& Planned,
                             bool& CommissionAffects);
// A lack of data met while a dialog builds its what-if order: shown by the
// running module when the order was wanted for the maximum quantity (true);
// false when the caller must raise it again.
bool ShownMaxQtyLackOfData(QWidget* APopupParent, const risk::ELackOfData& E, bool ForMaxQty);

}  // namespace edition
