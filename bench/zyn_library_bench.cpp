// Lookup('SECUNIQ', key, 'SECTYPE') over 100k order rows, read through a
// parsed expression positioned on each row, against the table library's own
// lookup column that resolves the same key to the same master column, read
// through the same evaluator. Two of ours: the key column is the lookup key
// (the row already refers to its master), and a plain column holding the same
// code (a search of the master's primary key per row).
// Prints the ratios ours / peer with the target (3x) at the end, and beside
// them what a call of that shape costs the evaluator when it does nothing.
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "marketdata/engine/zyn_library.h"
#include "rtl/ref.h"
#include "table/column.h"
#include "table/expression/expression.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace {

constexpr int kRows = 100'000;
constexpr int kSecurities = 2'000;

using table::TVyxRecord;
using table::TVyxTable;

struct Market {
  Market() {
    store = new table::TVyxStore(QStringLiteral("BENCH"));
    TVyxTable* uniq = store->Tables()->Add(QStringLiteral("SECUNIQ"));
    uniq->Columns()->Add(QStringLiteral("SECCODE"), table::dtAnsiString)->SetLength(12);
    uniq->Columns()->Add(QStringLiteral("SECTYPE"), table::dtAnsiString)->SetLength(4);
    uniq->SetPrimaryKey(QStringLiteral("SECCODE"));
    for (int i = 0; i < kSecurities; ++i)
      uniq->Insert({QStringLiteral("S%1").arg(i, 5, 10, QChar(u'0')), QString::number(i % 7)});

    orders = store->Tables()->Add(QStringLiteral("ORDERS"));
    orders->Columns()->Add(QStringLiteral("SECCODE"), table::dtAnsiString)->SetLength(12);
    orders->Columns()->Add(QStringLiteral("CODE"), table::dtAnsiString)->SetLength(12);
    orders->Columns()->Add(QStringLiteral("SECTYPEREF"), QStringLiteral("SECUNIQ"), QStringLiteral("SECCODE"),
                           QStringLiteral("SECCODE"), QStringLiteral("SECTYPE"));
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
      const QString code = QStringLiteral("S%1").arg((i * 7919) % kSecurities, 5, 10, QChar(u'0'));
      rows.push_back(orders->Insert({code, code}));
    }
    library = rtl::MakeRef<marketdata::TZynLibrary>(nullptr);
    library->SetStore(store);
    table::RegisterExpressionLibrary(library);
  }

  // The parsed expression over the order table's columns.
  rtl::Ref<table::IExpressionEvaluator> Parse(const char* Text) {
    rtl::Ref<table::IExpressionParser> parser = table::CoExpressionParser::Create();
    parser->Set_Expression(QString::fromLatin1(Text));
    parser->Set_Provider(rtl::MakeRef<table::TVyxProvider>(orders->Columns()));
    return parser->Parse();
  }

  table::TVyxStore* store;  // kept for the whole run
  TVyxTable* orders;
  std::vector<TVyxRecord*> rows;
  rtl::Ref<marketdata::TZynLibrary> library;
};

Market& TheMarket() {
  static Market market;
  return market;
}

void ReadAll(benchmark::State& State, const char* Text) {
  Market& m = TheMarket();
  rtl::Ref<table::IExpressionEvaluator> evaluator = m.Parse(Text);
  size_t found = 0;
  for (auto _ : State) {
    for (TVyxRecord* row : m.rows) {
      evaluator->Position(static_cast<int64_t>(reinterpret_cast<intptr_t>(row)));
      const rtl::Variant value = evaluator->Get_Value();
      found += value.IsNull() ? 0 : 1;
    }
  }
  if (found != static_cast<size_t>(kRows) * State.iterations()) State.SkipWithError("a key was not resolved");
  State.SetItemsProcessed(static_cast<int64_t>(kRows) * State.iterations());
}

void BM_LookupThroughKey(benchmark::State& State) { ReadAll(State, "Lookup('SECUNIQ', 'SECCODE', 'SECTYPE')"); }
void BM_LookupBySearch(benchmark::State& State) { ReadAll(State, "Lookup('SECUNIQ', 'CODE', 'SECTYPE')"); }
void BM_LookupColumn(benchmark::State& State) { ReadAll(State, "SECTYPEREF"); }
// The evaluator's own cost of a call with three text arguments that does no
// work: the floor under any function of that shape.
void BM_CallFloor(benchmark::State& State) { ReadAll(State, "NVL('SECUNIQ', 'SECCODE', 'SECTYPE')"); }

BENCHMARK(BM_LookupThroughKey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupBySearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupColumn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CallFloor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunAndReport(argc, argv, [](const bench::TimesReporter& times) {
    const char* peer = "BM_LookupColumn";
    std::printf("\n%-24s %-18s %8s %8s\n", "ours", "peer", "ratio", "target");
    for (const char* ours : {"BM_LookupThroughKey", "BM_LookupBySearch"})
      if (times.Has(ours) && times.Has(peer))
        std::printf("%-24s %-18s %8.2f %7.1fx\n", ours, peer, times.Time(ours) / times.Time(peer), 3.0);
    if (times.Has("BM_CallFloor") && times.Has(peer))
      std::printf("%-24s %-18s %8.2f  (the call alone, no target)\n", "BM_CallFloor", peer,
                  times.Time("BM_CallFloor") / times.Time(peer));
  });
}
