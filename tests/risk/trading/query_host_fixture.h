// A trading system in memory for the queries and the order handler: a store
// with the commission reply tables, a facade whose loads the test answers
// (now, after a delay, or never), and the principal's wait, connected until
// the test drops it. Installed for the test's lifetime.
#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "forms/forms_test_helpers.h"
#include "marketdata/library/facade_calls.h"
#include "risk/trading/session_host.h"
#include "risk/trading/sync_queries.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace risktest {

struct SentLoad {
  QString table;
  std::unique_ptr<table::TVyxParams> params;
  marketdata::TZarelJobDoneEvent done;
  marketdata::TTableLoadType type;
};

class FakeFacade : public marketdata::IIvraFacade {
public:
  // Called for every load; the default answers nothing.
  std::function<void(SentLoad&)> OnLoad;
  std::vector<std::unique_ptr<SentLoad>> loads;
  rtl::TDateTime today = 46000;
  marketdata::TZarelIface* market = nullptr;

  intptr_t LoadTable(const QString& TableName, const table::TVyxParams* Params, bool, marketdata::TZarelJobDoneEvent Done,
                     marketdata::TTableLoadType LoadType, intptr_t) override {
    auto load = std::make_unique<SentLoad>();
    load->table = TableName;
    load->params = std::make_unique<table::TVyxParams>();
    if (Params) load->params->Assign(Params);
    load->done = std::move(Done);
    load->type = LoadType;
    loads.push_back(std::move(load));
    if (OnLoad) OnLoad(*loads.back());
    return intptr_t(loads.size());
  }
  bool LoadTableFromCache(table::TVyxTable*) override { return false; }
  void ClearTableForParams(table::TVyxTable*, const table::TVyxParams*) override {}
  marketdata::TZarelClientState State() const override { return marketdata::mcsConnected; }
  rtl::TDateTime SystemDateTime() const override { return today; }
  rtl::TDateTime TradeSessionDate() const override { return today; }
  void ShowBusyCursor(bool) override {}
  marketdata::TZarelIface* Market() const override { return market; }
};

// Completes a load as the session would: a job carrying its parameters.
inline void Complete(SentLoad& Load, bool Success = true) {
  marketdata::TZarelParamedJob job;
  job.Params()->Assign(Load.params.get());
  job.SetSuccess(Success);
  if (Load.done) Load.done(nullptr, &job);
}

class FakeHost : public risk::IRMSessionHost {
public:
  FakeHost() {
    EnsureFormsApplication();
    store.reset(new table::TVyxStore(QStringLiteral("RiskQueries")));
    risk::SetRMSessionHost(this);
  }
  ~FakeHost() override { risk::SetRMSessionHost(nullptr); }

  table::TVyxStore* MainStore() override { return store.get(); }
  marketdata::IIvraFacade* Facade() override { return &facade; }
  bool ProcessMessages(uint32_t) override {
    ++waits;
    if (!connected) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
    return connected;
  }
  int32_t RefreshCount(int32_t) override { return 0; }
  bool LargeRefresh(int32_t) override { return false; }
  bool OfflineMode() override { return false; }
  QString FirmID() override { return QString(); }
  bool IsAdministrator() override { return false; }

  // A reply table keyed by EXTREF with a COMMISSION column.
  table::TVyxTable* AddCommissionTable(const char* Name, bool WithCommission = true) {
    table::TVyxTable* t = store->Tables()->Add(QString::fromLatin1(Name));
    t->Columns()->Add(QStringLiteral("EXTREF"), table::dtAnsiString)->SetLength(12);
    if (WithCommission) t->Columns()->Add(QStringLiteral("COMMISSION"), table::dtDouble)->SetAllowNull(true);
    t->SetPrimaryKey(QStringLiteral("EXTREF"));
    return t;
  }

  // Answers every commission request after DelayMs with Commission (null when NaN).
  void AnswerCommissions(table::TVyxTable* Table, double Commission, int DelayMs = 0) {
    facade.OnLoad = [this, Table, Commission, DelayMs](SentLoad& Load) {
      SentLoad* load = &Load;
      QTimer::singleShot(DelayMs, [this, Table, Commission, load] {
        const rtl::Variant ref = load->params->Get(QStringLiteral("EXTREF"));
        Table->Insert({ref, Commission == Commission ? rtl::Variant(Commission) : rtl::Variant::Null()});
        ++answered;
        Complete(*load);
      });
    };
  }

  table::VyxPtr<table::TVyxStore> store;
  FakeFacade facade;
  bool connected = true;
  int waits = 0;
  int answered = 0;
};

}  // namespace risktest
