// The order handler's searches on the calculator benchmark's book (3 trading
// accounts, 200 assets, 1,000 active orders): the maximum quantity of a buy
// (the secant search), the close-position quantity of a sell (the ternary
// search) and the provision in the base currency (the binary search in
// hundredths), each without commission. Measured in the same run against
// one what-if probe and against the peer, a fresh calculator loaded with the
// same book. Every search costs its number of probes: the secant a handful,
// the ternary about 2·log1.5 of the lots, the binary log2 of the hundredths;
// the figures say how many probes' worth each is. No target beyond that:
// the probes' cost is the calculator's (its own benchmark holds the target).
#include "risk/trading/order_handler.h"

#include "calculator_book.h"
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using namespace calcbench;

// An order or trade of Qty lots of one asset at 100 in the first account,
// one registration and its withdrawal.
class BookHandler : public risk::TRMOrderHandler {
public:
  bool CommissionAffects(risk::TRMOrder*) override { return false; }
  void DoAlterOrder(risk::TRMCalculator* Target, risk::TUTLAlterMode Mode, risk::TRMOrder* Order) override {
    Alter(Target, Mode, Order, risk::cmRegisterOrder, risk::cmWithdrawOrder);
  }
  void DoAlterTrade(risk::TRMCalculator* Target, risk::TUTLAlterMode Mode, risk::TRMOrder* Order) override {
    Alter(Target, Mode, Order, risk::cmRegisterTrade, risk::cmWithdrawTrade);
  }

private:
  static void Alter(risk::TRMCalculator* Target, risk::TUTLAlterMode Mode, risk::TRMOrder* Order,
                    risk::TRMCommand Register, risk::TRMCommand Withdraw) {
    const double units = double(Order->Qty) * (Order->BuySell == u'S' ? -1 : 1);
    risk::TRMOperation op;
    op.RegisterOrder(QString::fromLatin1(kAccountCodes[0]), {risk::opCentralClearing}, AssetCode(7), risk::BASE_CURR,
                     1, u'D', units, -units * 100);
    op.Command = Mode == risk::uamAppend ? Register : Withdraw;
    risk::TRMTransaction t;
    t.Add(op);
    Target->HandleTransaction(t);
  }
};

risk::TRMOrder BookOrder(QChar BuySell) {
  risk::TRMOrder order(false, nullptr, table::TFixed::Create(int64_t(1)));
  order.BuySell = BuySell;
  return order;
}

void RebuildPeer(benchmark::State& s) {
  const Book& book = BookOf(200);
  for (auto _ : s) benchmark::DoNotOptimize(Build(book)->Calculate());
}
BENCHMARK(RebuildPeer)->Unit(benchmark::kMillisecond);

void OneProbe(benchmark::State& s) {
  std::unique_ptr<risk::TRMCalculator> calc = Build(BookOf(200));
  BookHandler handler;
  risk::TRMOrder order = BookOrder(u'B');
  order.Qty = 50;
  for (auto _ : s) {
    handler.AlterOrder(calc.get(), risk::uamAppend, &order);
    benchmark::DoNotOptimize(calc->Calculate());
    handler.AlterOrder(calc.get(), risk::uamRewind, &order);
  }
}
BENCHMARK(OneProbe)->Unit(benchmark::kMicrosecond);

void MaxQty(benchmark::State& s) {
  std::unique_ptr<risk::TRMCalculator> calc = Build(BookOf(200));
  calc->UTSLMaxLimitSet = true;
  BookHandler handler;
  risk::TRMOrder order = BookOrder(u'B');
  for (auto _ : s) benchmark::DoNotOptimize(handler.CalculateMaxQty(calc.get(), &order, 100, -1));
}
BENCHMARK(MaxQty)->Unit(benchmark::kMicrosecond);

void ClosePosition(benchmark::State& s) {
  std::unique_ptr<risk::TRMCalculator> calc = Build(BookOf(200));
  calc->UTSLMaxLimit = 1e6;
  BookHandler handler;
  risk::TRMOrder order = BookOrder(u'S');
  double limit = 0;
  for (auto _ : s) benchmark::DoNotOptimize(handler.CalculateClosePositionQty(calc.get(), &order, 100, limit, 100000));
}
BENCHMARK(ClosePosition)->Unit(benchmark::kMicrosecond);

void Provision(benchmark::State& s) {
  std::unique_ptr<risk::TRMCalculator> calc = Build(BookOf(200));
  calc->UTSLMaxLimit = calc->Calculate() + 1e6;  // 1,000,000.00 short: a search over 10^8 hundredths
  BookHandler handler;
  double provision = 0;
  for (auto _ : s)
    benchmark::DoNotOptimize(handler.CalculateProvision(nullptr, calc.get(), "B1", risk::BASE_CURR, provision));
}
BENCHMARK(Provision)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunAndReport(argc, argv, [](const bench::TimesReporter& times) {
    if (!times.Has("RebuildPeer") || !times.Has("OneProbe")) return;
    const double rebuild = times.Time("RebuildPeer") * 1000, probe = times.Time("OneProbe");
    std::printf("\n%-28s %12s %14s %16s\n", "search, 200 assets", "us", "probes' worth", "ratio to rebuild");
    for (const char* name : {"MaxQty", "ClosePosition", "Provision"})
      if (times.Has(name))
        std::printf("%-28s %12.1f %14.1f %16.4f\n", name, times.Time(name), times.Time(name) / probe,
                    times.Time(name) / rebuild);
  });
}
