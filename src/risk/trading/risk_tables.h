// Typed helpers over the trading system's risk tables (positions, holdings,
// the risk-management balances, market-risk levels, indicative rates, assets,
// benchmarks, collateral pools, accrued interest, full-covered limits and
// ranges, client risk parameters, bank and trading accounts), and the loading
// of one firm's position tables with its readiness test.
// Each helper names its table and columns as data in its class description
// (alternatives separated by "," or ";"; optional tables and columns stay
// none); a missing required one is the table library's "NameNotFound" when
// the helper is created. Every Find is a primary-key lookup in the order the
// key is written. Loads reuse a live future of the same filter but never keep
// it alive; a future is ready once its load has finished and a later,
// ordinary refresh of the session has been applied (in an offline session,
// once the load has finished). A future outliving its helper answers false.
// POSITIONS.MAXLIMIT and .PQLREALACCOUNT and BANKACC.DESCRIPTION are computed
// on every read once a helper of their table is bound while the table holds
// no rows (the table library changes a layout only then); the computation
// outlives the helper, and a table bound later keeps its stored values.
// Built by the model builders, the unified-limit display and the element
// frames. User-interface thread only.
#pragma once

#include <QString>
#include <map>
#include <memory>

#include "marketdata/library/facade_calls.h"
#include "risk/trading/session_host.h"
#include "rtl/date_time.h"
#include "rtl/ref.h"
#include "rtl/variant.h"
#include "table/item.h"
#include "table/table_fwd.h"
#include "table/view.h"
#include "connection/session/facade.h"

namespace foundation {
class StringList;
}
namespace marketdata {
class TZarelMessage;
}

namespace risk {

class ITableFuture : public virtual rtl::IInterface {
public:
  virtual bool Ready() = 0;
};
class IPositionFutures : public virtual rtl::IInterface {
public:
  virtual bool Ready() = 0;
};

class THBTableHelper;

// One table load and its readiness.
class TTableFuture : public ITableFuture, public rtl::RefCounted {
public:
  // What the load's completion reaches: it lives as long as the future, and
  // a completion after that finds it gone.
  struct TFuture {
    bool fDone = false;
    bool fRefreshable = false;
    int32_t fRefreshCount = 0;
    int32_t fSystemIndex = 0;
    intptr_t ViewID = 0;
    marketdata::TZarelJobDoneEvent fOnDone;
  };

  TTableFuture(THBTableHelper* aOwner, marketdata::TZarelMessage* aMessage, bool aRefreshable,
               marketdata::TZarelJobDoneEvent aOnDone);
  ~TTableFuture() override;

  bool Ready() override;
  // The completion of the load; Future the future's state (kept weak).
  static marketdata::TZarelJobDoneEvent JobDone(const std::weak_ptr<TFuture>& Future);
  const std::shared_ptr<TFuture>& Future() const { return fFuture; }
  const QString& Filter() const { return fFilter; }

private:
  friend class THBTableHelper;
  THBTableHelper* fOwner;
  marketdata::TZarelMessage* fMessage;
  QString fTableName;
  QString fFilter;
  std::shared_ptr<TFuture> fFuture;
  rtl::Ref<rtl::IInterface> fObserver;
};

class THBTableHelper : public connection::TIvraTableHelper {
public:
  THBTableHelper(connection::TIvraManager* aManager, table::TVyxTable* aTable, bool aOptional = false);
  ~THBTableHelper() override;

  // The firm's rows; for a user outside "Admins" their own firm loads as
  // "FIRMID=" (the firm left empty). The firm is a bound value, never parsed.
  rtl::Ref<ITableFuture> Load(const QString& aFirm, bool aRefreshable);
  // A load restricted by the "name=value" items of aFilter.
  rtl::Ref<ITableFuture> LoadFiltered(const QString& aFilter, bool aRefreshable,
                                      marketdata::TZarelJobDoneEvent aOnDone);

protected:
  // The load of Params, reused by Key while its future lives.
  rtl::Ref<ITableFuture> LoadParams(const QString& Key, const table::TVyxParams* Params, bool aRefreshable,
                                    marketdata::TZarelJobDoneEvent aOnDone);

private:
  friend class TTableFuture;
  // Filter key to live future; the futures are not owned.
  std::map<QString, TTableFuture*> fList;
};

class TBankUseTable;
class TAssetsTable;
class TBankAccTable;

#define VYX_RISK_HELPER_CLASS                                               \
  static const table::TVyxHelperClass& Class();                             \
  const table::TVyxHelperClass& HelperClass() const override { return Class(); }

class TPositionsTable : public THBTableHelper {
public:
  TPositionsTable(connection::TIvraManager* aManager, table::TVyxTable* aTable, TBankUseTable* aBankUse);
  VYX_RISK_HELPER_CLASS
  void Bind() override;
  table::TVyxRecord* Find(const rtl::Variant& aFirm, const rtl::Variant& aBankAcc, const QString& aTag,
                          const QString& aCurr) const;

  table::TVyxColumn *cFirmID = nullptr, *cCurrency = nullptr, *cTag = nullptr, *cBankAccID = nullptr,
                    *cPosnGroup = nullptr, *cOpenBal = nullptr, *cCurrent = nullptr, *cPlanned = nullptr,
                    *cDescr = nullptr, *cRealAccount = nullptr, *cPqlRealAccount = nullptr, *cLimit1Set = nullptr,
                    *cLimit1 = nullptr, *cEffLimit1 = nullptr, *cLimit2Set = nullptr, *cLimit2 = nullptr,
                    *cEffLimit2 = nullptr, *cUpperLimitSet = nullptr, *cUpperLimit = nullptr,
                    *cEffUpperLimit = nullptr, *cUserLimitSet = nullptr, *cUserLimit = nullptr,
                    *cEffUserLimit = nullptr, *cMaxLimit = nullptr, *cBalance = nullptr, *cSettleBal = nullptr;
  TBankUseTable* fBankUse;
};

class TRmBaseTable : public THBTableHelper {
public:
  using THBTableHelper::THBTableHelper;
  VYX_RISK_HELPER_CLASS
  // None when the table or its BANKACCID is missing. The key: firm, the
  // account only where it is part of the key, bank account, asset, date, and
  // the position type only where the table has one.
  table::TVyxRecord* Find(const rtl::Variant& aFirm, const rtl::Variant& aAccount, const rtl::Variant& aBankAcc,
                          const rtl::Variant& aAsset, const rtl::Variant& aDate, const rtl::Variant& aPosType) const;

  table::TVyxColumn* cFirmID() const { return fFirmID; }
  void SetFirmID(table::TVyxColumn* C) { fFirmID = C; }
  table::TVyxColumn* cBankAccID() const { return fBankAccID; }
  void SetBankAccID(table::TVyxColumn* C) { fBankAccID = C; }
  table::TVyxColumn* cAsset() const { return fAsset; }
  void SetAsset(table::TVyxColumn* C) { fAsset = C; }
  table::TVyxColumn* cDate() const { return fDate; }
  void SetDate(table::TVyxColumn* C) { fDate = C; }
  table::TVyxColumn* cPosType() const { return fPosType; }
  void SetPosType(table::TVyxColumn* C) { fPosType = C; }
  table::TVyxColumn* cBalance() const { return fBalance; }
  void SetBalance(table::TVyxColumn* C) { fBalance = C; }
  table::TVyxColumn* cNetto() const { return fNetto; }
  void SetNetto(table::TVyxColumn* C) { fNetto = C; }
  table::TVyxColumn* cPlannedCovered() const { return fPlannedCovered; }
  void SetPlannedCovered(table::TVyxColumn* C) { fPlannedCovered = C; }
  bool AccountIsKey() const { return fAccountIsKey; }

protected:
  table::TVyxColumn *fFirmID = nullptr, *fBankAccID = nullptr, *fAsset = nullptr, *fDate = nullptr,
                    *fPosType = nullptr, *fBalance = nullptr, *fNetto = nullptr, *fPlannedCovered = nullptr;
  bool fAccountIsKey = false;
};

class TRmHoldTable : public TRmBaseTable {
public:
  TRmHoldTable(connection::TIvraManager* aManager, table::TVyxTable* aTable = nullptr)
      : TRmBaseTable(aManager, aTable) {}
  VYX_RISK_HELPER_CLASS
  void Bind() override;
  table::TVyxColumn *cAccount = nullptr, *cDepAccID = nullptr, *cFirmUse = nullptr, *cDebit = nullptr,
                    *cCredit = nullptr, *cValueBuy = nullptr, *cValueSell = nullptr;
};

class TRmPosnTable : public TRmBaseTable {
public:
  TRmPosnTable(connection::TIvraManager* aManager, table::TVyxTable* aTable = nullptr)
      : TRmBaseTable(aManager, aTable) {}
  VYX_RISK_HELPER_CLASS
  table::TVyxColumn *cCredit = nullptr, *cDebit = nullptr, *cValueBuy = nullptr, *cValueSell = nullptr;
};

class THoldingsTable : public THBTableHelper {
public:
  THoldingsTable(connection::TIvraManager* aManager, table::TVyxTable* aTable = nullptr)
      : THBTableHelper(aManager, aTable) {}
  VYX_RISK_HELPER_CLASS
  void Bind() override;
  table::TVyxRecord* Find(table::TVyxTable* aTable, const rtl::Variant& aFirm, const rtl::Variant& aSecCode,
                          const rtl::Variant& aAccount, table::TVyxRecord*& DepoAccount) const;
  table::TVyxRecord* Find(const rtl::Variant& aFirm, const rtl::Variant& aSecCode, const rtl::Variant& aAccount) const;
  table::TVyxRecord* FindDepoAccount(const rtl::Variant& aFirm, const rtl::Variant& aAccount) const;

  table::TVyxColumn *cFirmID = nullptr, *cSecCode = nullptr, *cAccount = nullptr, *cBankAccID = nullptr,
                    *cDepAccID = nullptr, *cFirmUse = nullptr, *cPlanned = nullptr, *cCurrent = nullptr,
                    *cLimitSell = nullptr, *cLimit2 = nullptr, *cLimit2Set = nullptr, *cSettleBal = nullptr,
                    *cMaxLimit = nullptr;
  table::TVyxTable* fTrdAccs = nullptr;
  table::TVyxColumn *cTrdAccDepAccID = nullptr, *cTrdAccFirmUse = nullptr, *cTrdAccFirmUseRef = nullptr;
};

class TMarketRiskTable : public connection::TIvraTableHelper {
public:
  TMarketRiskTable(connection::TIvraManager* aManager, table::TVyxTable* aTable = nullptr)
      : TIvraTableHelper(aManager, aTable) {}
  VYX_RISK_HELPER_CLASS
  table::TVyxRecord* Find(const rtl::Variant& aAsset, const rtl::Variant& aLevel) const;
  table::TVyxColumn *cAsset = nullptr, *cLevel = nullptr, *cLimitBegin = nullptr, *cLimitEnd = nullptr,
                    *cRTL = nullptr, *cRTH = nullptr, *cRcRub = nullptr;
};

class TCustomMarketRiskTable : public connection::TIvraTableHelper {
public:
  TCustomMarketRiskTable(connection::TIvraManager* aManager, table::TVyxTable* aTable = nullptr)
      : TIvraTableHelper(aManager, aTable) {}
  VYX_RISK_HELPER_CLASS
  table::TVyxColumn *cFirm = nullptr, *cAccount = nullptr, *cBankAcc = nullptr, *cAsset = nullptr,
                    *cLevel = nullptr, *cLimitBegin = nullptr, *cLimitEnd = nullptr, *cRTL = nullptr,
                    *cRTH = nullptr, *cStatus = nullptr;
};

class TPercentRiskTable : public THBTableHelper {
public:
  TPercentRiskTable(connection::TIvraManager* aManager, table::TVyxTable* aTable, TAssetsTable* aAssets);
  ~TPercentRiskTable() override;
  VYX_RISK_HELPER_CLASS
  table::TVyxRecord* Find(const rtl::Variant& aAsset, const rtl::Variant& aDate, const rtl::Variant& aLevel) const;
  rtl::Ref<ITableFuture> Load(bool aRefreshable);
  // The value of aParam for the asset and date: the row of that date, else
  // (with base points only, unless DoNotInterpolate) the straight line
  // between the asset's neighbouring base points, rounded to the earlier
  // point's decimals; the first or last point's value outside them.
  // ELackOfData when the asset, the row or the value is missing.
  double GetValue(const rtl::Variant& aAsset, rtl::TDateTime aDate, table::TVyxColumn* aParam,
                  bool DoNotInterpolate) const;
  // RCRUB; for today, ASSETS' RCRUB when RM_INDICATIVE has none for the asset.
  double GetRcRub(const rtl::Variant& aAsset, rtl::TDateTime aDate) const;
  // The BASEPOINT input's default in the shared description is "Y".
  bool BasePointsOnly() const;
  void SetBasePointsOnly(bool Value);

  table::TVyxColumn *cAsset = nullptr, *cDate = nullptr, *cLevel = nullptr, *cLimitBegin = nullptr,
                    *cLimitEnd = nullptr, *cLRateRub = nullptr, *cCRateRub = nullptr, *cHRateRub = nullptr,
                    *cLRate = nullptr, *cCRate = nullptr, *cHRate = nullptr, *cPurePrice = nullptr,
                    *cBasePoint = nullptr, *cDiscountL = nullptr, *cDiscountH = nullptr;
  TAssetsTable* fAssets;

private:
  double ValueOf(table::TVyxRecord* Row, table::TVyxColumn* aParam, const rtl::Variant& aAsset,
                 rtl::TDateTime aDate) const;
  marketdata::TZarelMessage* Description() const;
  table::VyxPtr<table::TVyxView> fBasePointView;
};

class TAssetsTable : public connection::TIvraTableHelper {
public:
  TAssetsTable(connection::TIvraManager* aManager, table::TVyxTable* aTable = nullptr)
      : TIvraTableHelper(aManager, aTable) {}
  VYX_RISK_HELPER_CLASS
  table::TVyxRecord* Find(const rtl::Variant& aAsset) const;
  double FaceValue(table::TVyxRecord* Row, double Default) const;
  bool IsCurrency(const QString& aAsset) const;
  double CrossRate(table::TVyxRecord* Row, double Default) const;

  table::TVyxColumn *cAsset = nullptr, *cShortName = nullptr, *cName = nullptr, *cDecimals = nullptr,
                    *cCentralRate = nullptr, *cRC = nullptr, *cCollateral = nullptr, *cFullCovered = nullptr,
                    *cCBRate = nullptr, *cDiscount = nullptr, *cGFUse = nullptr, *cSFUse = nullptr, *cIsCurr = nullptr,
                    *cGroupAsset = nullptr, *cType = nullptr, *cFaceValue = nullptr, *cUnit = nullptr,
                    *cCollateralPercent = nullptr, *cSpecialSettleMode = nullptr, *cCoveredSales = nullptr,
                    *cFullCoveredLimit = nullptr, *cExternalSettlement = nullptr, *cPoolCollateralPercent = nullptr,
                    *cFloatingRstePercent = nullptr;
};

class TBenchmarksTable : public connection::TIvraTableHelper {
public:
  TBenchmarksTable(connection::TIvraManager* aManager, table::TVyxTable* aTable = nullptr)
      : TIvraTableHelper(aManager, aTable) {}
  VYX_RISK_HELPER_CLASS
  table::TVyxRecord* Find(const rtl::Variant& aBenchmark) const;
  rtl::Variant Asset(table::TVyxRecord* Row) const;
  bool Overnight(table::TVyxRecord* Row) const;
  table::TVyxColumn *cBenchmark = nullptr, *cAsset = nullptr, *cValue = nullptr, *cName = nullptr,
                    *cCurrency = nullptr, *cOvernight = nullptr;
};

class TPoolsTable : public connection::TIvraTableHelper {
public:
  TPoolsTable(connection::TIvraManager* aManager, table::TVyxTable* aTable = nullptr)
      : TIvraTableHelper(aManager, aTable) {}
  VYX_RISK_HELPER_CLASS
  table::TVyxRecord* Find(const rtl::Variant& aPoolID) const;
  table::TVyxColumn *cPoolID = nullptr, *cCollateralForce = nullptr, *cSecCode = nullptr;
};

class TPoolAssetsTable : public connection::TIvraTableHelper {
public:
  TPoolAssetsTable(connection::TIvraManager* aManager, table::TVyxTable* aTable = nullptr)
      : TIvraTableHelper(aManager, aTable) {}
  VYX_RISK_HELPER_CLASS
  table::TVyxRecord* Find(const rtl::Variant& aPoolID, const rtl::Variant& aAsset) const;
  table::TVyxColumn *cPoolID = nullptr, *cAsset = nullptr;
};

class TSecAccIntTable : public THBTableHelper {
public:
  TSecAccIntTable(connection::TIvraManager* aManager, table::TVyxTable* aTable = nullptr)
      : THBTableHelper(aManager, aTable) {}
  VYX_RISK_HELPER_CLASS
  table::TVyxRecord* Find(const rtl::Variant& aSecCode, const rtl::Variant& aDayNo) const;
  // The base currency's rows; aMaxDate does not enter the request.
  rtl::Ref<ITableFuture> Load(rtl::TDateTime aMaxDate, bool aRefreshable);
  rtl::TDateTime Today() const;
  table::TVyxColumn *cSecCode = nullptr, *cCurrency = nullptr, *cStartDate = nullptr, *cDayNo = nullptr,
                    *cAccrued = nullptr, *cFaceValue = nullptr;
};

class TBankaccFCLimitsTable : public connection::TIvraTableHelper {
public:
  TBankaccFCLimitsTable(connection::TIvraManager* aManager, table::TVyxTable* aTable = nullptr)
      : TIvraTableHelper(aManager, aTable) {}
  VYX_RISK_HELPER_CLASS
  table::TVyxRecord* Find(const rtl::Variant& aFirmID, const rtl::Variant& aBankaccID,
                          const rtl::Variant& aAsset) const;
  table::TVyxColumn *cBankAccID = nullptr, *cAsset = nullptr, *cLimit1Set = nullptr, *cLimit1 = nullptr,
                    *cLimit2Set = nullptr, *cLimit2 = nullptr, *cMaxLimit = nullptr;
};

class TFullCoveredRangeTable : public connection::TIvraTableHelper {
public:
  TFullCoveredRangeTable(connection::TIvraManager* aManager, table::TVyxTable* aTable = nullptr)
      : TIvraTableHelper(aManager, aTable) {}
  ~TFullCoveredRangeTable() override;
  VYX_RISK_HELPER_CLASS
  bool Contains(const rtl::Variant& aAsset);
  bool Contains(const rtl::Variant& aAsset, rtl::TDateTime aDate);
  table::TVyxColumn *cAsset = nullptr, *cStartDate = nullptr, *cEndDate = nullptr;

private:
  table::TVyxView* View();
  table::VyxPtr<table::TVyxView> fView;
};

class TProductSpreadTable : public connection::TIvraTableHelper {
public:
  TProductSpreadTable(connection::TIvraManager* aManager, table::TVyxTable* aTable = nullptr)
      : TIvraTableHelper(aManager, aTable) {}
  VYX_RISK_HELPER_CLASS
  table::TVyxColumn *cAsset1 = nullptr, *cAsset2 = nullptr, *cDiscount = nullptr;
};

class TIndividualTable : public connection::TIvraTableHelper {
public:
  TIndividualTable(connection::TIvraManager* aManager, table::TVyxTable* aTable = nullptr)
      : TIvraTableHelper(aManager, aTable) {}
  VYX_RISK_HELPER_CLASS
  table::TVyxColumn *cFirm = nullptr, *cAccount = nullptr, *cBankAcc = nullptr, *cAsset = nullptr,
                    *cKExch = nullptr, *cKUser = nullptr, *cCollateral = nullptr, *cZeroRtL = nullptr,
                    *cSpread = nullptr, *cSpreadStatus = nullptr, *cCollateralPercent = nullptr;
};

class TIndividualTable2 : public TIndividualTable {
public:
  using TIndividualTable::TIndividualTable;
  VYX_RISK_HELPER_CLASS
};

class TBankUseTable : public connection::TIvraTableHelper {
public:
  TBankUseTable(connection::TIvraManager* aManager, table::TVyxTable* aTable = nullptr)
      : TIvraTableHelper(aManager, aTable) {}
  VYX_RISK_HELPER_CLASS
  table::TVyxRecord* Find(const rtl::Variant& aBankAcc, const rtl::Variant& aBank, const rtl::Variant& Curr) const;
  table::TVyxColumn *cFirm = nullptr, *cPqlRealAccount = nullptr, *cDescription = nullptr;
};

class TBankAccTable : public connection::TIvraTableHelper {
public:
  TBankAccTable(connection::TIvraManager* aManager, table::TVyxTable* aTable, TBankUseTable* aBankUse);
  VYX_RISK_HELPER_CLASS
  void Bind() override;
  table::TVyxRecord* Find(const rtl::Variant& aBankAcc) const;
  table::TVyxColumn *cBankAcc = nullptr, *cFirm = nullptr, *cFullCovered = nullptr, *cClearingBankAcc = nullptr,
                    *cCommissionBankAcc = nullptr, *cDescription = nullptr, *cCalcPercent = nullptr,
                    *cType = nullptr, *cPoolID = nullptr;
  TBankUseTable* fBankUse;
};

class TTrdAccTable : public connection::TIvraTableHelper {
public:
  TTrdAccTable(connection::TIvraManager* aManager, table::TVyxTable* aTable, TBankAccTable* aBankAccs)
      : TIvraTableHelper(aManager, aTable), fBankAccs(aBankAccs) {}
  VYX_RISK_HELPER_CLASS
  table::TVyxRecord* Find(const rtl::Variant& aFirm, const rtl::Variant& aAccount) const;
  table::TVyxRecord* BankAccRow(table::TVyxRecord* aTrdAccRow) const;
  void GetAccountList(foundation::StringList& List, const QString& FirmID, const QString& BankAccID) const;
  table::TVyxColumn *cFirm = nullptr, *cTrdAcc = nullptr, *cBankAcc = nullptr, *cDepAcc = nullptr,
                    *cFirmUse = nullptr, *cMainAccount = nullptr, *cCcpTrdAcc = nullptr, *cFullCovered = nullptr,
                    *cTrdAccType = nullptr;
  TBankAccTable* fBankAccs;
};

#undef VYX_RISK_HELPER_CLASS

// The one loader of the position tables; any helper may be none.
class TPositionLoader {
public:
  // A second loader is an internal assertion.
  TPositionLoader();
  ~TPositionLoader();
  TPositionLoader(const TPositionLoader&) = delete;
  TPositionLoader& operator=(const TPositionLoader&) = delete;
  static TPositionLoader* Instance();

  rtl::Ref<IPositionFutures> LoadPositions(const QString& aFirm, bool aRefreshable);

  TPercentRiskTable* PercentRisk = nullptr;
  TSecAccIntTable* SecAccInt = nullptr;
  TPositionsTable* Positions = nullptr;
  TRmHoldTable* RmHold = nullptr;
  TRmPosnTable* RmPosn = nullptr;
  THoldingsTable* Holdings = nullptr;
};

class TPositionFutures : public IPositionFutures, public rtl::RefCounted {
public:
  TPositionFutures(TPositionLoader* aTables, const QString& aFirm, bool aRefreshable);
  bool Ready() override;
  int TableCount() const { return fTableCount; }

private:
  TPositionLoader* fTables;
  int fTableCount = 0;
  bool fRefreshable;
  rtl::Ref<ITableFuture> fPercentRisk, fSecAccInt, fPositions, fRmHold, fRmPosn, fHoldings;
};

// What the edition's positions module offers the element frames.
class IPositionsModule {
public:
  virtual ~IPositionsModule() = default;
  virtual bool CanCalculateBankAcc(const QString& BankAccID) = 0;
  virtual TPositionLoader* GetPositionLoader() = 0;
};

inline const QString BANKID_Tp = QStringLiteral("PQL");

}  // namespace risk
