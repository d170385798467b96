// The unified-limit calculator's what-if questions against building it afresh.
// A settlement account of 3 trading accounts holding collateral and a dated
// balance in each of 200 assets (3 price levels, rate tiers over 30 days,
// spread groups with parents, the currency pair), with 1,000 active orders
// over 30 settlement days. Measured in the same run:
//   (a) a what-if probe: register an order, Calculate, withdraw it;
//   (b) an order changed by a refresh: withdraw the old, register the new, Calculate;
//   the peer: a fresh calculator loaded with the same wealth and orders, then Calculate.
// Targets: (a) and (b) each at most 1/100 of the peer; a probe over 2,000
// assets (the same orders, ten times the balances) within 2x of one over 200.
#include "risk/calculator.h"
#include "risk/domain.h"
#include "risk/risk_consts.h"
#include "risk/wealth.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "calculator_book.h"

namespace {

using namespace calcbench;

void Rebuild(benchmark::State& s) {
  const Book& book = BookOf(static_cast<int>(s.range(0)));
  for (auto _ : s) {
    std::unique_ptr<risk::TRMCalculator> calc = Build(book);
    benchmark::DoNotOptimize(calc->Calculate());
  }
}
BENCHMARK(Rebuild)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

void Probe(benchmark::State& s) {
  const Book& book = BookOf(static_cast<int>(s.range(0)));
  std::unique_ptr<risk::TRMCalculator> calc = Build(book);
  std::vector<risk::TRMTransaction> withdrawals;
  for (const risk::TRMTransaction& probe : book.probes) withdrawals.push_back(Withdrawal(probe));
  size_t i = 0;
  for (auto _ : s) {
    calc->HandleTransaction(book.probes[i]);
    benchmark::DoNotOptimize(calc->Calculate());
    calc->HandleTransaction(withdrawals[i]);
    i = (i + 1) % book.probes.size();
  }
}
BENCHMARK(Probe)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

void Refresh(benchmark::State& s) {
  const Book& book = BookOf(static_cast<int>(s.range(0)));
  std::unique_ptr<risk::TRMCalculator> calc = Build(book);
  // Order i toggles between its two versions.
  std::vector<risk::TRMTransaction> versions[2], withdrawals[2];
  for (int i = 0; i < kProbes; ++i) {
    versions[0].push_back(book.orders[static_cast<size_t>(i)]);
    versions[1].push_back(book.refreshed[static_cast<size_t>(i)]);
  }
  for (int v = 0; v < 2; ++v)
    for (const risk::TRMTransaction& t : versions[v]) withdrawals[v].push_back(Withdrawal(t));
  std::vector<int> current(kProbes, 0);
  size_t i = 0;
  for (auto _ : s) {
    const int from = current[i], to = 1 - from;
    calc->HandleTransaction(withdrawals[from][i]);
    calc->HandleTransaction(versions[to][i]);
    benchmark::DoNotOptimize(calc->Calculate());
    current[i] = to;
    i = (i + 1) % kProbes;
  }
}
BENCHMARK(Refresh)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunAndReport(argc, argv, [](const bench::TimesReporter& times) {
    auto ms = [&](const char* name) {
      // Rebuild is reported in milliseconds, the questions in microseconds.
      const std::string n = name;
      return times.Time(n) * (n.rfind("Rebuild", 0) == 0 ? 1000.0 : 1.0);
    };
    if (!times.Has("Rebuild/200") || !times.Has("Probe/200")) return;
    std::printf("\n%-36s %12s %10s\n", "calculator, 3 accounts, 1000 orders", "ratio", "target");
    std::printf("%-36s %12.5f %10.2f\n", "(a) probe / rebuild, 200 assets", ms("Probe/200") / ms("Rebuild/200"), 0.01);
    if (times.Has("Refresh/200"))
      std::printf("%-36s %12.5f %10.2f\n", "(b) refresh / rebuild, 200 assets", ms("Refresh/200") / ms("Rebuild/200"),
                  0.01);
    if (times.Has("Probe/2000"))
      std::printf("%-36s %12.3f %10.2f\n", "probe 2000 assets / 200 assets", ms("Probe/2000") / ms("Probe/200"), 2.0);
    if (times.Has("Rebuild/2000"))
      std::printf("%-36s %12.5f %10.2f\n", "(a) probe / rebuild, 2000 assets", ms("Probe/2000") / ms("Rebuild/2000"),
                  0.01);
  });
}
