// The text importer against the least any reader of the same file must do:
// read it the same way (the whole file, decoded into lines) and split every
// line into its fields. 100,000 order lines of 8 columns (board, code,
// direction, price, quantity, account, a flag, a comment). Target: the import
// within 8 times the peer's time (ratio = ours / peer, printed after the run).
#include "marketdata/import/text_import.h"
#include "marketdata/valuesets/external_value_set.h"
#include "ratio_reporter.h"
#include "rtl/streams.h"
#include "table/column.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <random>

namespace {

constexpr int kLines = 100'000;

struct Data {
  QTemporaryDir dir;
  QString path;
  table::VyxPtr<table::TVyxTable> table;
};

Data& TheData() {
  static Data* data = [] {
    auto* d = new Data;
    d->path = d->dir.filePath(QStringLiteral("orders.txt"));
    QByteArray text = "SECBOARD\tSECCODE\tBUYSELL\tPRICE\tQUANTITY\tACCOUNT\tISMARKET\tCOMMENT\r\n";
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> qty(1, 100000);
    std::uniform_int_distribution<int> cents(100, 9999999);
    const char* codes[] = {"SBER", "GAZP", "LKOH", "GMKN", "YNDX", "MGNT"};
    for (int i = 0; i < kLines; ++i) {
      char line[160];
      const int c = cents(rng);
      const int n = std::snprintf(line, sizeof line, "TQBR\t%s\t%c\t%d.%02d\t%d\tL01-00000F00\t%c\t\"order %d\"\r\n",
                                  codes[i % 6], i % 2 ? 'B' : 'S', c / 100, c % 100, qty(rng), i % 3 ? 'N' : 'Y', i);
      text.append(line, n);
    }
    QFile file(d->path);
    if (!file.open(QIODevice::WriteOnly)) std::abort();
    file.write(text);
    file.close();

    d->table.reset(new table::TVyxTable(QStringLiteral("ORDERS")));
    auto* columns = d->table->Columns();
    columns->Add(QStringLiteral("SECBOARD"), table::dtAnsiString)->SetLength(4);
    columns->Add(QStringLiteral("SECCODE"), table::dtAnsiString)->SetLength(12);
    columns->Add(QStringLiteral("BUYSELL"), table::dtChar);
    table::TVyxColumn* price = columns->Add(QStringLiteral("PRICE"), table::dtDouble);
    price->SetLength(12);
    price->SetDecimals(2);
    columns->Add(QStringLiteral("QUANTITY"), table::dtInteger);
    columns->Add(QStringLiteral("ACCOUNT"), table::dtAnsiString)->SetLength(12);
    columns->Add(QStringLiteral("ISMARKET"), table::dtBoolean);
    columns->Add(QStringLiteral("COMMENT"), table::dtAnsiString)->SetLength(20);
    return d;
  }();
  return *data;
}

void BM_Import(benchmark::State& State) {
  Data& data = TheData();
  marketdata::TVyxTextImporter importer(data.table.get(), nullptr);
  for (auto _ : State) {
    State.PauseTiming();
    data.table->Clear();
    State.ResumeTiming();
    if (importer.LoadFromFile(data.path, QString(), marketdata::imSilent, {}, nullptr) != marketdata::irSuccess)
      State.SkipWithError("the import failed");
  }
  State.SetItemsProcessed(State.iterations() * kLines);
}
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->Iterations(5);

// The peer: the file read whole and decoded into lines as the importer reads
// it, every line split into its fields.
void BM_PlainSplit(benchmark::State& State) {
  Data& data = TheData();
  for (auto _ : State) {
    rtl::TFileStream stream(data.path, rtl::fmOpenRead | rtl::fmShareDenyWrite);
    QByteArray bytes(qsizetype(stream.Size()), Qt::Uninitialized);
    stream.ReadBuffer(bytes.data(), bytes.size());
    const QStringList lines = marketdata::TextFileLines(bytes);
    qsizetype fields = 0;
    for (const QString& line : lines) {
      const QStringList parts = line.split(u'\t');
      fields += parts.size();
      benchmark::DoNotOptimize(parts.constData());
    }
    benchmark::DoNotOptimize(fields);
  }
  State.SetItemsProcessed(State.iterations() * kLines);
}
BENCHMARK(BM_PlainSplit)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunAndReport(argc, argv, [](const bench::TimesReporter& R) {
    const double peer = R.Time("BM_PlainSplit/iterations:5");
    if (R.Has("BM_Import/iterations:5"))
      std::printf("import / plain split: %.2f (target: 8.0)\n", R.Time("BM_Import/iterations:5") / peer);
  });
}
