// The prospective order of an order dialog (TRMOrder) and the order handler
// that answers its what-if questions against a calculator: the commission,
// the largest quantity that keeps the unified limit from turning negative,
// the close-position quantity of a margin call and the provision of
// collateral. The handler is abstract: the edition says how an order or a
// trade changes the calculator's positions (DoAlterOrder, DoAlterTrade) and
// whether the commission counts. Every search probes by applying an order,
// computing the limit and taking the order back, so it leaves the calculator
// as it found it, apart from the correction of the computed total the
// maximum-quantity search makes on purpose.
// A probe that counts the commission asks the trading system and waits
// (sync_queries.h); the caller's dialog must do nothing else meanwhile.
// User-interface thread only.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <memory>

#include "risk/trading/sync_queries.h"
#include "rtl/date_time.h"
#include "rtl/enum_set.h"
#include "rtl/variant.h"
#include "table/fixed/fixed.h"
#include "table/table_fwd.h"

class QWidget;

namespace risk {

class TRMCalculator;

enum TUTLAlterMode : uint8_t { uamAppend, uamRewind };
enum TRMCalculationType : uint8_t { rmMaxQty, rmMaxValue, rmSingleLimit, rmCommission };

class TRMOrder {
public:
  enum TRMOrderOption : uint8_t { rmoRoundUpQty, rmoNoModifyValue, rmoNoAmount, rmoOpenDateRepo };
  using TRMOrderOptions = rtl::EnumSet<TRMOrderOption, uint8_t>;

  // LotSize is that of the security row in the main store's securities (1
  // without a row); the day counts start unknown (-1).
  TRMOrder(bool aIsNegdeal, table::TVyxRecord* aSecRow);
  // The same with a lot size given, for an order without a securities table.
  TRMOrder(bool aIsNegdeal, table::TVyxRecord* aSecRow, table::TFixed aLotSize);

  bool IsNegdeal() const { return fIsNegdeal; }
  table::TVyxRecord* SecRow() const { return fSecRow; }
  table::TFixed LotSize() const { return fLotSize; }

  // A change of the settle code recounts the days of all three legs, a change
  // of a leg's date that leg's, from the trade-session date.
  const QString& SettleCode() const { return fSettleCode; }
  void SetSettleCode(const QString& Value);
  rtl::TDateTime SettleDate1() const { return fSettleDate[0]; }
  rtl::TDateTime SettleDate2() const { return fSettleDate[1]; }
  rtl::TDateTime SettleDate3() const { return fSettleDate[2]; }
  void SetSettleDate1(rtl::TDateTime Value) { SetSettleDate(0, Value); }
  void SetSettleDate2(rtl::TDateTime Value) { SetSettleDate(1, Value); }
  void SetSettleDate3(rtl::TDateTime Value) { SetSettleDate(2, Value); }
  int SettleDays1() const { return fSettleDays[0]; }
  int SettleDays2() const { return fSettleDays[1]; }
  int SettleDays3() const { return fSettleDays[2]; }
  double OriginAmount() const { return fOriginAmount != 0 ? fOriginAmount : Amount(); }
  void SetOriginAmount(double Value) { fOriginAmount = Value; }

  // Qty × LotSize in fixed point.
  double Amount() const;
  int RepoTerm() const;
  int Precision() const;
  table::TVyxRecord* TargetSecRow() const { return PoolSecRow ? PoolSecRow : fSecRow; }
  // FIRMID, TRDACCID and BANKACCID of a trading-account row.
  void SetAccount(table::TVyxRecord* TrdAccRow);
  bool SettleDaysDefined() const { return fSettleDays[0] >= 0 || fSettleDays[1] >= 0; }

  TCommissionManager::TCcpRepoFlag RepoFlag = TCommissionManager::rfNormal;
  TRMOrderOptions Options;
  rtl::Variant FirmID, Account, BankAccID;
  QString Benchmark;
  bool BenchmarkOvernight = false;
  TBenchmarkPoints BenchmarkPoints;
  int PercentPeriod = 0;
  TPaymentPoints PaymentPoints;
  TOpenRepoInfo OpenRepoInfo;
  QChar BuySell, MktLimit, SplitFlag, ImmCancel, PriceEnterType, MMOrder, ActivationType;
  int64_t Qty = 0;
  double Value = 0, Price = 0, BasePrice = 0, RepoRate = 0, Discount = 0;
  QString CpFirmID;
  double Commission = 0;
  rtl::TDateTime SettleDate = 0;
  table::TVyxRecord* PoolSecRow = nullptr;
  double OpenRepo2Value = 0, OpenRepo3Income = 0;
  int OpenRepoEverGreenTerm = 0;
  QString SettleCode2;
  // Set when a commission the last search or GetCommission asked for could
  // not be had and was counted as 0, so the dialog can say so.
  bool CommissionMissed = false;

  bool IsRepo() const { return RepoFlag != TCommissionManager::rfNormal; }

private:
  void SetSettleDate(int Leg, rtl::TDateTime Value);
  void RefreshSettleDays(int Leg);

  bool fIsNegdeal;
  table::TVyxRecord* fSecRow;
  table::TFixed fLotSize;
  QString fSettleCode;
  std::array<rtl::TDateTime, 3> fSettleDate{0, 0, 0};
  std::array<int, 3> fSettleDays{-1, -1, -1};
  double fOriginAmount = 0;
};

class TRMOrderHandler {
public:
  TRMOrderHandler();
  virtual ~TRMOrderHandler() = default;
  TRMOrderHandler(const TRMOrderHandler&) = delete;
  TRMOrderHandler& operator=(const TRMOrderHandler&) = delete;

  virtual bool CommissionAffects(TRMOrder* Order) = 0;
  // The largest whole quantity whose amount at Price stays below MAX_VALUE;
  // MAX_QTY for a price of 0 or less.
  virtual int64_t MaxQtyForAmount(TRMOrder* Order, double Price);
  // Applying and then rewinding the same order must restore the calculator.
  virtual void DoAlterOrder(TRMCalculator* Target, TUTLAlterMode Mode, TRMOrder* Order) = 0;
  virtual void DoAlterTrade(TRMCalculator* Target, TUTLAlterMode Mode, TRMOrder* Order) = 0;
  // The commission request's parameters.
  virtual std::unique_ptr<table::TVyxParams> GetCommissionParams(TRMOrder* Order);

  void AlterOrder(TRMCalculator* Target, TUTLAlterMode Mode, TRMOrder* Order) { DoAlterOrder(Target, Mode, Order); }
  void AlterTrade(TRMCalculator* Target, TUTLAlterMode Mode, TRMOrder* Order) { DoAlterTrade(Target, Mode, Order); }
  void AlterCollateral(TRMCalculator* Target, TUTLAlterMode Mode, const QString& Account, const QString& Asset,
                       double Collateral);
  // The trading system's commission; 0 when it cannot be had, and then
  // Order->CommissionMissed is set.
  double GetCommission(TRMOrder* Order);
  // In lots; MAX_QTY means no limit.
  int64_t CalculateMaxQty(TRMCalculator* Target, TRMOrder* Order, double HintPrice, int64_t UpperQtyLimit);
  // The smallest quantity at which the limit after the trade reaches its
  // highest value, counted no higher than UTSLMaxLimit; Limit is that limit.
  int64_t CalculateClosePositionQty(TRMCalculator* Target, TRMOrder* Order, double aHintPrice, double& Limit,
                                    int64_t UpperQtyLimit);
  // The smallest change of collateral in ProvisionAsset, in hundredths, that
  // keeps the limit at or above the threshold; negative: what can be
  // withdrawn. False with 0 for a margin call (after telling the user), and
  // false when the asset has no lower price to size the search by.
  bool CalculateProvision(QWidget* APopupParent, TRMCalculator* Target, const QString& BankAccID,
                          const QString& ProvisionAsset, double& Provision);

private:
  double OrderProbe(TRMCalculator* Target, TRMOrder* Order, int64_t Qty, bool WithCommission);
  double TradeProbe(TRMCalculator* Target, TRMOrder* Order, int64_t Qty, bool WithCommission);
  void SetProbe(TRMOrder* Order, int64_t Qty, bool WithCommission);
  int64_t SecantSearch(TRMCalculator* Target, TRMOrder* Order, int64_t Lo, int64_t Hi, bool WithCommission);
  int64_t LotsFor(TRMOrder* Order, double Price);
};

// Keys of the texts the handler registers in the shared catalogue.
inline constexpr const char* kUnifiedLimitNegative = "UnifiedLimitNegative";
inline constexpr const char* kUnifiedLimitWdActive = "UnifiedLimitWdActive";
inline constexpr const char* kUnifiedLimitWrongBS = "UnifiedLimitWrongBS";
inline constexpr const char* kUnifiedLimitMinCloseQtyRepo = "UnifiedLimitMinCloseQtyRepo";
inline constexpr const char* kUnifiedLimitMinCloseQty = "UnifiedLimitMinCloseQty";
inline constexpr const char* kUnifiedLimitCantCloseRepo = "UnifiedLimitCantCloseRepo";
inline constexpr const char* kUnifiedLimitCantClose = "UnifiedLimitCantClose";
inline constexpr const char* kUnifiedLimitNoWdAssets = "UnifiedLimitNoWdAssets";
inline constexpr const char* kCalcLackOfData = "CalcLackOfData";
// Registers them; runs once however often it is called.
void RegisterOrderHandlerTexts();

}  // namespace risk
