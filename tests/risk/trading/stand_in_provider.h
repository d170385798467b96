// The unified-limit provider the tests use in place of the edition's: the
// domain, wealth and calculator built by the builders over the session's
// tables, the active orders of ORDERS fed unless the parameters ignore them,
// the stand-in order handler; and a data module that offers it, as the
// program finds its provider factory among the data modules.
#pragma once

#include <memory>

#include "foundation/application/data_modules.h"
#include "risk/calculator.h"
#include "risk/trading/model_builders.h"
#include "risk/trading/model_provider.h"
#include "stand_in_handler.h"
#include "table/table.h"

namespace risktest {

class StandInProvider : public risk::TRMProvider {
public:
  StandInProvider(connection::TIvraManager* aManager, risk::TRMSystemType aType, QObject* aOwner = nullptr)
      : TRMProvider(aOwner),
        fDomain(aType, aManager),
        fWealth(aType, aManager),
        fCalculator(aType, aManager),
        fManager(aManager) {}

  risk::TRMDomainBuilder& DomainBuilder() { return fDomain; }
  StandInHandler handler;
  int domainBuilds = 0;
  int wealthBuilds = 0;
  int fedOrders = 0;

protected:
  void BuildDomain(risk::TRMDomain* aDomain) override {
    ++domainBuilds;
    fDomain.Build(aDomain);
  }
  void BuildWealth(risk::TRMWealth* aWealth) override {
    ++wealthBuilds;
    fWealth.Build(aWealth);
  }
  void PopulateCalculator(risk::TRMCalculator* aCalculator, risk::PRMHandlingParams aParams) override {
    fCalculator.Populate(aCalculator);
    if (aParams && aParams->IgnoreOrders) return;
    if (table::TVyxTable* orders = fManager->FindVyxTable(QStringLiteral("ORDERS"))) {
      risk::TRMOrdersColumns columns;
      columns.Init(orders, false, false);
      fedOrders += risk::FeedActiveOrders(this, aCalculator, orders, columns, {});
    }
  }
  risk::TRMOrderHandler* GetHandler() override { return &handler; }

private:
  risk::TRMDomainBuilder fDomain;
  risk::TRMWealthBuilder fWealth;
  risk::TRMCalculatorBuilder fCalculator;
  connection::TIvraManager* fManager;
};

// Offers the stand-in provider to whoever looks among the data modules.
class StandInProviderModule : public foundation::TDataModule, public risk::IRMProviderFactory {
public:
  StandInProviderModule(connection::TIvraManager* aManager, risk::TRMSystemType aType)
      : fManager(aManager), fType(aType) {}
  risk::TRMProvider* NewProvider(QObject* aOwner) override {
    ++made;
    return new StandInProvider(fManager, fType, aOwner);
  }
  int made = 0;

private:
  connection::TIvraManager* fManager;
  risk::TRMSystemType fType;
};

}  // namespace risktest
