// The builders that turn the trading system's risk tables into the model:
// the domain (assets, groups, inter-product spreads, benchmarks, pools, price
// ranges, indicative rates, accrued interest), the wealth of one bank account
// (the risk-management balances) and a calculator's client-specific data
// (individual parameters and the account's own price levels); and the columns
// an order is read from. Builders read whatever rows the tables hold: Setup
// only asks for them. The spread synthesis runs from the spreads view's status
// change and rewrites ASSETS rows of the principal store.
// User-interface thread only.
#pragma once

#include <QString>
#include <memory>

#include "risk/trading/risk_tables.h"
#include "rtl/date_time.h"
#include "table/table_fwd.h"

namespace table {
class TVyxViewHandler;
}

namespace risk {

class TRMCalculator;
class TRMDomain;
class TRMWealth;

enum TRMSystemType : uint8_t { stStock, stCurrency };

class TRMCustomBuilder {
public:
  TRMCustomBuilder(TRMSystemType aSystemType, connection::TIvraManager* aManager);
  virtual ~TRMCustomBuilder() = default;
  TRMCustomBuilder(const TRMCustomBuilder&) = delete;
  TRMCustomBuilder& operator=(const TRMCustomBuilder&) = delete;

  // The trade-session date, read once on first use and kept after that.
  rtl::TDateTime SystemDate();
  TRMSystemType SystemType() const { return fSystemType; }
  connection::TIvraManager* DataSource() const { return fDataSource; }

protected:
  // Whole days from SystemDate to aDate.
  int DaysFrom(rtl::TDateTime aDate);
  // Asks for a table as a plain complete (or not) load and keeps the facade's
  // number in the table's default view; nothing for an absent table.
  void RequestTable(table::TVyxTable* aTable, bool aComplete, marketdata::TZarelJobDoneEvent aOnDone = {});

  connection::TIvraManager* fDataSource;
  rtl::TDateTime fSystemDate = 0;
  TRMSystemType fSystemType;
};

class TRMDomainBuilder : public TRMCustomBuilder {
public:
  // For stStock ASSETS must have REPODISCOUNT ("NameNotFound" otherwise).
  TRMDomainBuilder(TRMSystemType aSystemType, connection::TIvraManager* aManager);
  ~TRMDomainBuilder() override;

  void Setup();
  // ELackOfData "No asset group %s" for a GROUPASSET naming neither a "K"
  // asset nor an "L" code; the domain keeps what was added before.
  void Build(TRMDomain* aTarget);

  TAssetsTable* Assets() const { return fAssets.get(); }
  TBenchmarksTable* Benchmarks() const { return fBenchmarks.get(); }
  TProductSpreadTable* Spreads() const { return fSpreads.get(); }
  // The positions module sets the percent-risk helper's mode and hands the
  // accrued-interest helper to the position loader.
  TPercentRiskTable* PercentRisk() const { return fPercentRisk.get(); }
  TSecAccIntTable* SecAccInt() const { return fSecAccInt.get(); }
  TMarketRiskTable* MarketRisk() const { return fMarketRisk.get(); }
  // Every row of the spreads view becomes a pseudo-asset row of type "L" in
  // ASSETS and the group of its two assets; nothing while ASSETS has no
  // ASSETTYPE. An error cancels that row's edit and passes on. Runs on every
  // status change of the actual spreads view.
  void SynthesizeSpreads(table::TVyxView* Spreads);

private:
  void SpreadsViewEvent(table::TVyxView* Sender, table::PVyxEvent Event);
  void SynthesizeSpread(table::TVyxRecord* SpreadRow);
  void AssetsLoaded();

  std::unique_ptr<TAssetsTable> fAssets;
  std::unique_ptr<TBenchmarksTable> fBenchmarks;
  std::unique_ptr<TPoolsTable> fPools;
  std::unique_ptr<TPoolAssetsTable> fPoolAssets;
  std::unique_ptr<TPercentRiskTable> fPercentRisk;
  std::unique_ptr<TMarketRiskTable> fMarketRisk;
  std::unique_ptr<TProductSpreadTable> fSpreads;
  std::unique_ptr<table::TVyxViewHandler> fSpreadsHandler;
  std::unique_ptr<TSecAccIntTable> fSecAccInt;
  // Tells a load completion that arrives after the builder is gone.
  std::shared_ptr<bool> fAlive = std::make_shared<bool>(true);
};

class TRMWealthBuilder : public TRMCustomBuilder {
public:
  TRMWealthBuilder(TRMSystemType aSystemType, connection::TIvraManager* aManager);
  ~TRMWealthBuilder() override;

  void Setup() {}
  // ELackOfData for a balance dated before SystemDate; the wealth keeps the
  // rows added before it.
  void Build(TRMWealth* aTarget);
  virtual void LoadEntries(TRmBaseTable* aTable, TRMWealth* aWealth);

  TRmHoldTable* RmHold() const { return fRmHold.get(); }
  TRmPosnTable* RmPosn() const { return fRmPosn.get(); }

private:
  std::unique_ptr<TRmHoldTable> fRmHold;
  std::unique_ptr<TRmPosnTable> fRmPosn;
};

class TRMCalculatorBuilder : public TRMCustomBuilder {
public:
  TRMCalculatorBuilder(TRMSystemType aSystemType, connection::TIvraManager* aManager);
  ~TRMCalculatorBuilder() override;

  void Setup();
  void Populate(TRMCalculator* aTarget);

private:
  void LoadIndividuals(TIndividualTable* aTable, TRMCalculator* aTarget, bool aWithCollateral);
  void LoadCustomRanges(TRMCalculator* aTarget);

  std::unique_ptr<TIndividualTable> fIndividual;
  std::unique_ptr<TIndividualTable2> fIndividual2;
  std::unique_ptr<TCustomMarketRiskTable> fCustomRanges;
};

// The columns of an orders, negotiated-deals or order-packet table that an
// order is read from; none where the table lacks the column.
struct TRMOrdersColumns {
  bool IsNegdeal = false;
  table::TVyxColumn *cFirmId = nullptr, *cTrdAcc = nullptr, *cStatus = nullptr, *cMktLimit = nullptr,
                    *cSplitFlag = nullptr, *cImmCancel = nullptr, *cRepoFlag = nullptr, *cPriceEnterType = nullptr,
                    *cMMOrder = nullptr, *cActivationType = nullptr, *cSecBoard = nullptr, *cSecCode = nullptr,
                    *cBuySell = nullptr, *cQuantity = nullptr, *cBalance = nullptr, *cHidden = nullptr,
                    *cPrice = nullptr, *cBasePrice = nullptr, *cRepoRate = nullptr, *cValue = nullptr,
                    *cJustValue = nullptr, *cDiscount = nullptr, *cSettleDate = nullptr, *cSettleCode = nullptr,
                    *cRepoTerm = nullptr, *cBankAccID = nullptr, *cCpFirmID = nullptr, *cCommission = nullptr,
                    *cLSecCode = nullptr, *cBenchmark = nullptr, *cPercentPeriod = nullptr, *cIsOpenRepo = nullptr,
                    *cOpenRepoEverGreenTerm = nullptr, *cOpenRepo2Value = nullptr, *cOpenRepo2Date = nullptr,
                    *cOpenRepo3Date = nullptr, *cOpenRepo3Income = nullptr, *cSettleCode2 = nullptr;

  // "NameNotFound" for a missing required column.
  void Init(table::TVyxTable* Table, bool aOrderPacket, bool aIsNegdeal);
};

// Keys of the builders' texts in the shared section "Consts".
inline constexpr const char* kPseudoSpread = "PseudoSpread";

}  // namespace risk
