// PRICE * QUANTITY over 1M rows: a parsed expression positioned on each row
// and read, against the same product written directly in C++. The provider is
// what a table column provider does per row: remember the row, hand out the
// cell as a Variant; the direct product reads the same two arrays it reads.
// Prints the ratio ours / peer with its target at the end, and beside it the
// share of the provider's own calls, which no tree walk can avoid.
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "rtl/ref.h"
#include "rtl/variant.h"
#include "table/expression/expression.h"

namespace {

constexpr int kRows = 1'000'000;

struct Rows {
  std::vector<double> price;
  std::vector<int32_t> quantity;
  Rows() {
    std::mt19937 rng(20240201);
    std::uniform_int_distribution<int> cents(1, 100000), lots(1, 5000);
    price.reserve(kRows);
    quantity.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
      price.push_back(cents(rng) / 100.0);
      quantity.push_back(lots(rng));
    }
  }
};

const Rows& Data() {
  static const Rows rows;
  return rows;
}

class RowProvider : public rtl::RefCounted, public table::IExpressionProvider {
public:
  explicit RowProvider(const Rows& rows) : rows_(rows) {}
  bool Contains(const QString& name, int32_t& index) override {
    index = name == QLatin1String("PRICE") ? 0 : name == QLatin1String("QUANTITY") ? 1 : -1;
    return index >= 0;
  }
  rtl::Variant Evaluate(int32_t index) override {
    return index == 0 ? rtl::Variant(rows_.price[size_t(row_)]) : rtl::Variant(rows_.quantity[size_t(row_)]);
  }
  void Position(int64_t value) override { row_ = value; }

private:
  const Rows& rows_;
  int64_t row_ = 0;
};

void BM_ExpressionPriceTimesQuantity(benchmark::State& state) {
  const Rows& rows = Data();
  auto parser = table::CoExpressionParser::Create();
  parser->Set_Expression(QStringLiteral("PRICE * QUANTITY"));
  parser->Set_Provider(rtl::MakeRef<RowProvider>(rows));
  auto root = parser->Parse();
  for (auto _ : state) {
    double sum = 0;
    for (int64_t row = 0; row < kRows; ++row) {
      root->Position(row);
      sum += root->Get_Value().ToDouble();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_DirectPriceTimesQuantity(benchmark::State& state) {
  const Rows& rows = Data();
  for (auto _ : state) {
    double sum = 0;
    for (size_t row = 0; row < size_t(kRows); ++row) sum += rows.price[row] * rows.quantity[row];
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// Not a peer: only the calls any evaluator of this tree must make per row
// (each variable positions its provider and asks it once), with the product
// taken from the two answers. It shows how much of our time is the provider's.
void BM_ProviderCallsOnly(benchmark::State& state) {
  const Rows& rows = Data();
  auto provider = rtl::MakeRef<RowProvider>(rows);
  table::IExpressionProvider* source = provider.get();
  benchmark::DoNotOptimize(source);
  for (auto _ : state) {
    double sum = 0;
    for (int64_t row = 0; row < kRows; ++row) {
      source->Position(row);
      source->Position(row);
      const rtl::Variant price = source->Evaluate(0);
      const rtl::Variant quantity = source->Evaluate(1);
      sum += price.RawDouble() * quantity.RawSigned();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_ExpressionPriceTimesQuantity)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectPriceTimesQuantity)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProviderCallsOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunAndReport(argc, argv, [](const bench::TimesReporter& times) {
    const char* ours = "BM_ExpressionPriceTimesQuantity";
    const char* peer = "BM_DirectPriceTimesQuantity";
    if (!times.Has(ours) || !times.Has(peer)) return;
    std::printf("\n%-34s %-30s %8s %8s\n", "ours", "peer", "ratio", "target");
    std::printf("%-34s %-30s %8.2f %7.1fx\n", ours, peer, times.Time(ours) / times.Time(peer), 10.0);
    const char* floor = "BM_ProviderCallsOnly";
    if (times.Has(floor))
      std::printf("%-34s %-30s %8.2f  (provider calls alone, no target)\n", floor, peer,
                  times.Time(floor) / times.Time(peer));
  });
}
