// The edition's positions module as the tests need it: every bank account may
// be calculated, and positions come from the session's loader.
#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QString>

#include "risk/trading/risk_tables.h"

namespace risk::test {

class PositionsModule : public QObject, public risk::IPositionsModule {
public:
  explicit PositionsModule(risk::TPositionLoader* Loader) : QObject(QCoreApplication::instance()), fLoader(Loader) {}
  bool CanCalculateBankAcc(const QString&) override { return true; }
  risk::TPositionLoader* GetPositionLoader() override { return fLoader; }

private:
  risk::TPositionLoader* fLoader;
};

}  // namespace risk::test
