// A trading-system facade for the tests: loads are queued and completed when
// the test says so, the clock and the connection state are set by the test.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "marketdata/library/facade_calls.h"
#include "table/params.h"

namespace mdtest {

class FakeFacade : public marketdata::IIvraFacade {
public:
  struct Load {
    QString Table;
    std::unique_ptr<table::TVyxParams> Params;
    bool Complete;
    marketdata::TZarelJobDoneEvent Done;
    marketdata::TTableLoadType Type;
  };

  intptr_t LoadTable(const QString& TableName, const table::TVyxParams* Params, bool CompleteLoad,
                     marketdata::TZarelJobDoneEvent Done, marketdata::TTableLoadType LoadType, intptr_t) override {
    auto copy = std::make_unique<table::TVyxParams>();
    if (Params) copy->Assign(Params);
    Loads.push_back({TableName, std::move(copy), CompleteLoad, std::move(Done), LoadType});
    return intptr_t(Loads.size());
  }
  bool LoadTableFromCache(table::TVyxTable*) override {
    ++CacheLoads;
    return false;
  }
  void ClearTableForParams(table::TVyxTable*, const table::TVyxParams* Params) override {
    Cleared.push_back(Params->Get(QStringLiteral("SECBOARD")).ToString() + Params->Get(QStringLiteral("SECCODE")).ToString());
  }
  marketdata::TZarelClientState State() const override { return Connected; }
  rtl::TDateTime SystemDateTime() const override { return Now; }
  rtl::TDateTime TradeSessionDate() const override { return SessionDate; }
  void ShowBusyCursor(bool Busy) override { BusyCalls.push_back(Busy); }
  marketdata::TZarelIface* Market() const override { return Iface; }

  // Calls the done event of load Index with a job carrying its parameters.
  void Complete(size_t Index, bool Success) {
    marketdata::TZarelParamedJob job;
    job.Params()->Assign(Loads.at(Index).Params.get());
    job.SetSuccess(Success);
    Loads.at(Index).Done(this, &job);
  }

  std::vector<Load> Loads;
  std::vector<QString> Cleared;
  std::vector<bool> BusyCalls;
  int CacheLoads = 0;
  marketdata::TZarelClientState Connected = marketdata::mcsConnected;
  rtl::TDateTime Now = 0;
  rtl::TDateTime SessionDate = 0;
  marketdata::TZarelIface* Iface = nullptr;
};

}  // namespace mdtest
