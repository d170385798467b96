// The change highlighter on a refresh burst: 50,000 rows of one table marked,
// marked again one tick later and released over ten ticks, against a plain
// hash map from row to remaining time that sets no flag and listens to no
// table (the floor). Target: ours within 3 times the floor (ratio = ours /
// floor, printed after the run).

#include "foundation/tables/change_highlighter.h"

#include "ratio_reporter.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdio>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kRows = 50'000;
constexpr int kTicks = 10;

struct Burst {
  table::VyxPtr<table::TVyxTable> table;
  std::vector<table::TVyxRecord*> rows;
  Burst() : table(new table::TVyxTable(QStringLiteral("T"))) {
    table->Columns()->Add(QStringLiteral("ID"), table::dtInteger);
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) rows.push_back(table->Insert({rtl::Variant(i)}));
  }
};

Burst& Rows() {
  static Burst burst;
  return burst;
}

void BM_ShaderManager(benchmark::State& State) {
  const std::vector<table::TVyxRecord*>& rows = Rows().rows;
  for (auto _ : State) {
    foundation::TShaderManager shader;
    for (table::TVyxRecord* row : rows) shader.Highlight(row);
    shader.Tick();
    for (table::TVyxRecord* row : rows) shader.Highlight(row);
    for (int tick = 1; tick < kTicks; ++tick) shader.Tick();
    if (shader.Count() != 0) State.SkipWithError("rows left marked");
  }
}

// The floor: the same steps on a bare map.
void BM_PeerUnorderedMap(benchmark::State& State) {
  const std::vector<table::TVyxRecord*>& rows = Rows().rows;
  constexpr int64_t lifeTime = 5000, step = 1000;
  auto tick = [](std::unordered_map<table::TVyxRecord*, int64_t>& Timings) {
    for (auto it = Timings.begin(); it != Timings.end();) {
      const int64_t time = it->second;
      it->second = time - step;
      it = step < time ? std::next(it) : Timings.erase(it);
    }
  };
  for (auto _ : State) {
    std::unordered_map<table::TVyxRecord*, int64_t> timings;
    for (table::TVyxRecord* row : rows) timings.try_emplace(row, lifeTime).first->second = lifeTime;
    tick(timings);
    for (table::TVyxRecord* row : rows) timings.try_emplace(row, lifeTime).first->second = lifeTime;
    for (int t = 1; t < kTicks; ++t) tick(timings);
    benchmark::DoNotOptimize(timings.size());
  }
}

BENCHMARK(BM_ShaderManager)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerUnorderedMap)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Rows();
  return bench::RunAndReport(argc, argv, [](const bench::TimesReporter& times) {
    if (times.Has("BM_ShaderManager") && times.Has("BM_PeerUnorderedMap"))
      std::printf("%-16s / %-20s = %.2f (target <= 3.00)\n", "BM_ShaderManager", "BM_PeerUnorderedMap",
                  times.Time("BM_ShaderManager") / times.Time("BM_PeerUnorderedMap"));
  });
}
