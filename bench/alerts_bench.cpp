// Alerts: one refresh packet changing 5,000 SECURITIES rows with 200 alerts
// set, each change running CheckAll (every alert's security found by its
// board and code, its window and state read, its filter matched against the
// security): 1,000,000 filter matches in all. The floor is the same 1,000,000
// matches of the same compiled filters in a plain loop over the rows already
// found. Target: within 1.5x of the floor.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>
#include <vector>

#include "marketdata/simulated_store.h"
#include "ratio_reporter.h"
#include "rtl/date_time.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/view.h"
#include "table/view_filter.h"
#include "table/view_storage.h"
#include "windows/alerts.h"

namespace {

constexpr int kSecurities = 5000;
constexpr int kAlerts = 200;

QString Code(int I) { return QStringLiteral("S%1").arg(I, 5, 10, QChar(u'0')); }

table::TVyxRecord* AddRow(table::TVyxTable* Table, std::initializer_list<std::pair<const char*, rtl::Variant>> Values) {
  table::VyxPtr<table::TVyxRecord> row(Table->NewRow(true));
  for (const auto& [name, value] : Values) row->SetDataN(QString::fromLatin1(name), value);
  return Table->Records()->Add(std::move(row));
}

// The simulated market's store with 5,000 securities and 200 alerts on LAST,
// none of which holds at the prices the packet sets, bound to the module.
struct World {
  World() {
    windows::SetAlertsSupported(true);
    module.SetClock([] { return rtl::EncodeDate(2026, 12, 18) + rtl::EncodeTime(11, 0, 0, 0); });
    securities = session.Table(QStringLiteral("SECURITIES"));
    AddRow(session.Table(QStringLiteral("BOARDS")), {{"BOARDID", QStringLiteral("SMST")}});
    for (int i = 0; i < kSecurities; ++i) {
      AddRow(session.Table(QStringLiteral("SECUNIQ")), {{"SECCODE", Code(i)}});
      rows.push_back(AddRow(securities, {{"SECBOARD", QStringLiteral("SMST")}, {"SECCODE", Code(i)}, {"LAST", 100.0}}));
    }
    module.BindTables(securities, session.Table(QStringLiteral("SYS_ALERTS")));
    table::TVyxTable* alerts = session.Table(QStringLiteral("SYS_ALERTS"));
    for (int i = 0; i < kAlerts; ++i)
      AddRow(alerts, {{"NAME", QStringLiteral("A%1").arg(i)},
                      {"SECBOARD", QStringLiteral("SMST")},
                      {"SECCODE", Code(i * (kSecurities / kAlerts))},
                      {"ENABLED", QStringLiteral("Y")},
                      {"STARTTIME", rtl::VarFromDateTime(0)},
                      {"STOPTIME", rtl::VarFromDateTime(rtl::EncodeTime(23, 59, 59, 0))},
                      {"FIREMODE", QStringLiteral(" ")},
                      {"URGENCY", QStringLiteral(" ")},
                      {"ISACTIVE", QStringLiteral("N")},
                      {"FIELD", QStringLiteral("LAST")},
                      {"RELATION", QStringLiteral("GT")},
                      {"VALUE", 1000.0}});
    QCoreApplication::sendPostedEvents();
  }
  mdtest::PrincipalSession session;
  windows::TmdlAlerts module;
  table::TVyxTable* securities = nullptr;
  std::vector<table::TVyxRecord*> rows;
};

World& TheWorld() {
  static World* const world = new World;
  return *world;
}

// The packet as it reaches the store: each row changes, and each change runs CheckAll.
void Alerts_PacketOf5000Rows(benchmark::State& State) {
  World& w = TheWorld();
  double price = 100;
  for (auto _ : State) {
    price = price == 100 ? 101 : 100;
    for (table::TVyxRecord* row : w.rows) {
      row->Edit();
      row->SetDataN(QStringLiteral("LAST"), price);
      row->Post();
    }
  }
  State.counters["matches"] = double(kSecurities) * kAlerts;
}
BENCHMARK(Alerts_PacketOf5000Rows)->Unit(benchmark::kMillisecond);

// CheckAll alone, once per changed row.
void Alerts_CheckAll(benchmark::State& State) {
  World& w = TheWorld();
  for (auto _ : State)
    for (int i = 0; i < kSecurities; ++i) w.module.CheckAll();
  State.counters["matches"] = double(kSecurities) * kAlerts;
}
BENCHMARK(Alerts_CheckAll)->Unit(benchmark::kMillisecond);

// The floor: the same filters matched against the same securities, found beforehand.
void Alerts_PlainMatchLoop(benchmark::State& State) {
  World& w = TheWorld();
  std::vector<std::pair<table::TParamsFilter*, table::TVyxRecord*>> pairs;
  table::TVyxViewRecords* alerts = w.module.AlertsView()->Records();
  for (int i = 0; i < alerts->Count(); ++i)
    pairs.push_back({w.module.Filter(i), w.rows[size_t(i * (kSecurities / kAlerts))]});
  for (auto _ : State) {
    int matched = 0;
    for (int i = 0; i < kSecurities; ++i)
      for (const auto& [filter, security] : pairs) matched += filter->Match(security);
    benchmark::DoNotOptimize(matched);
  }
  State.counters["matches"] = double(kSecurities) * kAlerts;
}
BENCHMARK(Alerts_PlainMatchLoop)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return bench::RunAndReport(argc, argv, [](const bench::TimesReporter& R) {
    const double floor = R.Time("Alerts_PlainMatchLoop");
    for (const char* ours : {"Alerts_CheckAll", "Alerts_PacketOf5000Rows"})
      if (R.Has(ours) && R.Has("Alerts_PlainMatchLoop"))
        std::printf("%s / plain match loop: %.2fx (target 1.5x)\n", ours, R.Time(ours) / floor);
  });
}
