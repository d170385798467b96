// The unified-limit provider the tests use in place of the edition's (the
// program's stand-in, risk::StandInProvider), and a data module that offers
// it, as the program finds its provider factory among the data modules.
#pragma once

#include "foundation/application/data_modules.h"
#include "risk/trading/stand_in_model.h"
#include "stand_in_handler.h"

namespace risktest {

using risk::StandInProvider;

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
