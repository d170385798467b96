// Client-side validation of a packet's orders: 10,000 ORDER rows validated
// in batch mode (every warning answered "go on") against 10,000 price rules
// of the simulated market, one per security, measured against its floor in
// the same run: the same rule lookups by (SECBOARD, SECCODE, PARAMETER) in a
// std::map and the band arithmetic on TFixed.
// Target: within 3x of the floor.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "marketdata/description/market_types.h"
#include "ratio_reporter.h"
#include "table/fixed/fixed.h"
#include "table/params.h"
#include "transactions/transaction_validators.h"
#include "transactions/validation_manager.h"
#include "transactions/validation_market.h"

namespace {

using table::TFixed;

constexpr int kRows = 10000;

QString Code(int I) { return QStringLiteral("S%1").arg(I, 5, 10, QChar(u'0')); }

// The price of order I: most inside the 5 % band around 100, every tenth outside.
TFixed Price(int I) { return TFixed(I % 10 == 0 ? 11000 : 9500 + I % 1000, 2); }

// The simulated market with a board, 10,000 securities with their price
// rules, the orders of a packet and a manager whose warnings all go on.
struct Market {
  valtest::ValidationMarket market;
  std::unique_ptr<transactions::TValidationManager> manager;
  std::vector<std::unique_ptr<table::TVyxParams>> orders;
  int warnings = 0;

  Market() {
    marketdata::SupportedMarketTypes = {table::mktEquities, table::mktFO};
    market.AddBoard(QStringLiteral("SMST"), 0x3);
    for (int i = 0; i < kRows; ++i) {
      market.AddSecurity(QStringLiteral("SMST"), Code(i), 2,
                         {{"LOTSIZE", 10}, {"WAPRICE", rtl::Variant(TFixed(100))}, {"FACEVALUE", rtl::Variant(TFixed(1))}});
      market.AddRule(QStringLiteral("SMST"), Code(i), QStringLiteral("PRICE"), QStringLiteral("WAPRICE"),
                     {{"PERCENT", rtl::Variant(TFixed(5))}});
      auto order = std::make_unique<table::TVyxParams>();
      order->Put(QStringLiteral("SECBOARD"), QStringLiteral("SMST"));
      order->Put(QStringLiteral("SECCODE"), Code(i));
      order->Put(QStringLiteral("BUYSELL"), QStringLiteral("B"));
      order->Put(QStringLiteral("PRICE"), rtl::Variant(Price(i)));
      order->Put(QStringLiteral("QUANTITY"), 1 + i % 50);
      orders.push_back(std::move(order));
    }
    manager = std::make_unique<transactions::TValidationManager>(market.store.get());
    manager->SetMarket(market.iface.get());
    manager->SetOnWarning([this](transactions::TValidationManager*, transactions::TValidationWarningInfo&) {
      ++warnings;
      return 6;
    });
  }
};

Market& TheMarket() {
  static Market* const market = new Market;
  return *market;
}

void Validation_Manager(benchmark::State& State) {
  Market& m = TheMarket();
  const int warningsBefore = m.warnings;
  for (auto _ : State) {
    int answers = 0;
    for (const auto& order : m.orders)
      answers += m.manager->ValidateTransaction(nullptr, QStringLiteral("ORDER"), order.get(), transactions::tvmBatch, true);
    benchmark::DoNotOptimize(answers);
  }
  State.counters["warnings/pass"] = double(m.warnings - warningsBefore) / double(State.iterations());
}
BENCHMARK(Validation_Manager)->Unit(benchmark::kMillisecond);

// The floor: the rules in a std::map by (board, code, parameter), the same
// four lookups per order (price, lots, securities, value) and the price band.
void Validation_MapFloor(benchmark::State& State) {
  struct Rule {
    TFixed Percent;
  };
  struct Order {
    QString Board, Code;
    TFixed Price;
    int64_t Quantity;
  };
  using Key = std::tuple<QString, QString, QString>;
  std::map<Key, Rule> rules;
  std::map<std::pair<QString, QString>, TFixed> references;
  std::vector<Order> orders;
  for (int i = 0; i < kRows; ++i) {
    rules[{QStringLiteral("SMST"), Code(i), QStringLiteral("PRICE")}] = {TFixed(5)};
    references[{QStringLiteral("SMST"), Code(i)}] = TFixed(100);
    orders.push_back({QStringLiteral("SMST"), Code(i), Price(i), 1 + i % 50});
  }
  int warnings = 0;
  for (auto _ : State) {
    int answers = 0;
    for (const Order& o : orders) {
      const auto reference = references.find({o.Board, o.Code});
      if (const auto rule = rules.find({o.Board, o.Code, QStringLiteral("PRICE")}); rule != rules.end()) {
        const TFixed ref = reference->second;
        const TFixed delta = table::FixedAbs(table::FixedDivide(rule->second.Percent * ref, TFixed(100), 2, table::rmDown));
        if (o.Price < ref - delta || o.Price > ref + delta) ++warnings;
      }
      for (const char* parameter : {"QTY", "AMOUNT", "VALUE"})
        answers += rules.count({o.Board, o.Code, QString::fromLatin1(parameter)}) ? 1 : 6;
    }
    benchmark::DoNotOptimize(answers);
  }
  State.counters["warnings/pass"] = double(warnings) / double(State.iterations());
}
BENCHMARK(Validation_MapFloor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunAndReport(argc, argv, [](const bench::TimesReporter& times) {
    const double ours = times.Time("Validation_Manager"), floor = times.Time("Validation_MapFloor");
    std::printf("\n10,000 ORDER rows in batch mode: manager %.2f ms, std::map floor %.2f ms, ratio %.2fx "
                "(target within 3.00x)\n",
                ours, floor, ours / floor);
  });
}
