// The unified-limit provider that stands in until the edition's what-if
// engine exists: the domain, wealth and calculator built by the builders over
// the session's tables, the active orders of ORDERS fed unless the parameters
// ignore them, and an order handler that books one collateral change per
// order or trade (an order of Qty lots costs PerLot of base currency per lot
// plus its commission in the account "DEFAULT", a trade brings TradeGain per
// lot), so that a limit is a straight line in the quantity.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "connection/session/facade.h"
#include "risk/accounts.h"
#include "risk/calculator.h"
#include "risk/risk_consts.h"
#include "risk/trading/model_builders.h"
#include "risk/trading/model_provider.h"
#include "risk/trading/order_handler.h"
#include "table/table.h"

namespace risk {

class StandInHandler : public TRMOrderHandler {
public:
  bool commission = false;
  double perLot = 10;
  double tradeGain = 10;
  // The quantities of the orders appended, in order.
  std::vector<int64_t> orderProbes;

  bool CommissionAffects(TRMOrder*) override { return commission; }
  void DoAlterOrder(TRMCalculator* Target, TUTLAlterMode Mode, TRMOrder* Order) override {
    if (Mode == uamAppend) orderProbes.push_back(Order->Qty);
    const double cost = perLot * double(Order->Qty) + Order->Commission;
    Target->AddCollateral(kDefaultAccount, BASE_CURR, Mode == uamAppend ? -cost : cost);
  }
  void DoAlterTrade(TRMCalculator* Target, TUTLAlterMode Mode, TRMOrder* Order) override {
    const double gain = tradeGain * double(Order->Qty);
    Target->AddCollateral(kDefaultAccount, BASE_CURR, Mode == uamAppend ? gain : -gain);
  }
};

class StandInProvider : public TRMProvider {
public:
  StandInProvider(connection::TIvraManager* aManager, TRMSystemType aType, QObject* aOwner = nullptr)
      : TRMProvider(aOwner), fDomain(aType, aManager), fWealth(aType, aManager), fCalculator(aType, aManager),
        fManager(aManager) {}

  TRMDomainBuilder& DomainBuilder() { return fDomain; }
  StandInHandler handler;
  int domainBuilds = 0;
  int wealthBuilds = 0;
  int fedOrders = 0;

protected:
  void BuildDomain(TRMDomain* aDomain) override {
    ++domainBuilds;
    fDomain.Build(aDomain);
  }
  void BuildWealth(TRMWealth* aWealth) override {
    ++wealthBuilds;
    fWealth.Build(aWealth);
  }
  void PopulateCalculator(TRMCalculator* aCalculator, PRMHandlingParams aParams) override {
    fCalculator.Populate(aCalculator);
    if (aParams && aParams->IgnoreOrders) return;
    if (table::TVyxTable* orders = fManager ? fManager->FindVyxTable(QStringLiteral("ORDERS")) : nullptr) {
      TRMOrdersColumns columns;
      columns.Init(orders, false, false);
      fedOrders += FeedActiveOrders(this, aCalculator, orders, columns, {});
    }
  }
  TRMOrderHandler* GetHandler() override { return &handler; }

private:
  TRMDomainBuilder fDomain;
  TRMWealthBuilder fWealth;
  TRMCalculatorBuilder fCalculator;
  connection::TIvraManager* fManager;
};

}  // namespace risk
