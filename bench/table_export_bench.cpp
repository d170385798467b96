// The table exporters against the physical limit of writing the same values:
// std::to_chars into a buffer and fwrite, one line per row. 1,000,000 rows of
// 10 columns (integers, prices, amounts, codes, dates) go to a fresh file in
// the same folder for each. Target: the delimited text and the dBase file
// within 3 times the peer's time (ratio = ours / peer, printed after the run).

#include "foundation/export/dbase_exporter.h"
#include "foundation/export/excel_exporter.h"
#include "foundation/export/text_exporter.h"
#include "foundation/export/xml_exporter.h"

#include "ratio_reporter.h"
#include "rtl/date_time.h"
#include "rtl/variant.h"
#include "table/column.h"
#include "table/item.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>

namespace {

constexpr int kRows = 1'000'000;

struct Data {
  table::VyxPtr<table::TVyxTable> table;
  table::VyxPtr<table::TVyxView> view;
  QTemporaryDir dir;
};

Data& TheData() {
  // Built on the first call, which each benchmark makes ahead of its timed loop; later calls share
  // the same table, view and folder.
  static Data* data = [] {
    auto* d = new Data;
    d->table.reset(new table::TVyxTable(QStringLiteral("Trades")));
    auto* columns = d->table->Columns();
    // The column order must match the value order in the Insert below. A new column type also
    // needs a look at the switch in BM_Peer, whose default case copies raw bytes.
    columns->Add(QStringLiteral("TradeNo"), table::dtInt64);
    columns->Add(QStringLiteral("OrderNo"), table::dtInt64);
    columns->Add(QStringLiteral("SecCode"), table::dtAnsiString)->SetLength(12);
    columns->Add(QStringLiteral("Board"), table::dtChar)->SetLength(4);
    columns->Add(QStringLiteral("Price"), table::dtDouble)->SetDecimals(2);
    columns->Add(QStringLiteral("Quantity"), table::dtInteger);
    columns->Add(QStringLiteral("Value"), table::dtCurrency)->SetDecimals(2);
    columns->Add(QStringLiteral("Yield"), table::dtDouble)->SetDecimals(4);
    columns->Add(QStringLiteral("Account"), table::dtAnsiString)->SetLength(12);
    columns->Add(QStringLiteral("Settle"), table::dtDate);
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<int> qty(1, 100000);
    // Whole cents from 100 to 9,999,999 give prices from 1.00 to 99,999.99.
    std::uniform_int_distribution<int> cents(100, 9999999);
    const char* codes[] = {"SBER", "GAZP", "LKOH", "GMKN", "YNDX", "MGNT"};
    const double day = rtl::EncodeDate(2024, 3, 15);
    for (int i = 0; i < kRows; ++i) {
      const double price = cents(rng) / 100.0;
      const int q = qty(rng);
      // Trade numbers are unique, while three consecutive trades share an order: rows 3, 4 and 5
      // get 5000000001. The amount is cents times quantity times 100, in ten-thousandths: a price
      // of 12.50 and a quantity of 10 give 1,250,000, or 125.00. The largest product is about
      // 1e14, well within 64 bits.
      d->table->Insert({rtl::Variant(int64_t(1000000000 + i)), rtl::Variant(int64_t(5000000000 + i / 3)),
                        rtl::Variant(QByteArray(codes[i % 6])), rtl::Variant(QByteArray("TQBR")), rtl::Variant(price),
                        rtl::Variant(q), rtl::Variant(rtl::Currency::FromScaled(int64_t(price * 100) * q * 100)),
                        rtl::Variant(q / 1000.0), rtl::Variant(QByteArray("L01-00000F00")), rtl::Variant::FromDate(day)});
    }
    d->view.reset(d->table->Select(QString(), QString(), {}, true));
    return d;
  }();
  return *data;
}

template <class Exporter>
void BM_Export(benchmark::State& State, const char* FileName) {
  Data& data = TheData();
  const QString path = data.dir.filePath(QString::fromLatin1(FileName));
  for (auto _ : State) {
    // Created inside the timed loop, so an exporter's set-up and teardown count along with the
    // writing.
    Exporter exporter(data.view.get());
    exporter.SaveToFile(path);
  }
  // Makes the library report rows per second; three iterations count as 3,000,000 rows.
  State.SetItemsProcessed(State.iterations() * kRows);
}

// The peer: the same values as text with the standard library's fastest
// conversions, into a buffer flushed with fwrite.
void BM_Peer(benchmark::State& State) {
  Data& data = TheData();
  const QByteArray path = QFile::encodeName(data.dir.filePath(QStringLiteral("peer.csv")));
  // Rows come through the same view the exporters are given, so the peer also pays for reading
  // records.
  table::TVyxViewRecords* rows = data.view->Records();
  auto* columns = data.table->Columns();
  std::vector<table::TVyxColumn*> cols;
  // Column pointers are collected once, before timing, to spare the inner loop a list lookup per
  // field.
  for (int i = 0; i < columns->Count(); ++i) cols.push_back(columns->GetItem(i));
  for (auto _ : State) {
    FILE* file = std::fopen(path.constData(), "wb");
    std::vector<char> buffer(1 << 16);
    char* p = buffer.data();
    for (int r = 0; r < rows->Count(); ++r) {
      table::TVyxRecord* row = rows->GetItem(r);
      // Checked once per row, so a whole row must fit in the 1,024 bytes kept free. Ten fields of
      // at most 64 bytes, nine separators and the line end make 651.
      if (p - buffer.data() > (1 << 16) - 1024) {
        std::fwrite(buffer.data(), 1, size_t(p - buffer.data()), file);
        p = buffer.data();
      }
      for (size_t c = 0; c < cols.size(); ++c) {
        const void* value;
        int size;
        // Written before every field but the first, and before the value is fetched, so a field
        // without data stays empty and later ones keep their column.
        if (c) *p++ = ';';
        if (!row->GetDataP(cols[c], value, size)) continue;
        // Bounds the number conversions. A 64-bit integer needs at most 20 characters and the
        // highest price, 99999.99, needs 8.
        char* end = p + 64;
        switch (cols[c]->DataType()) {
          // Values are copied out with memcpy because the pointer into the record need not be
          // aligned for the type. Currency is written as its raw 64-bit integer, without a decimal
          // point, and a date as its raw 32-bit one.
          case table::dtInt64: case table::dtCurrency: { int64_t v; std::memcpy(&v, value, 8); p = std::to_chars(p, end, v).ptr; break; }
          case table::dtInteger: case table::dtDate: { int32_t v; std::memcpy(&v, value, 4); p = std::to_chars(p, end, v).ptr; break; }
          case table::dtDouble: { double v; std::memcpy(&v, value, 8); p = std::to_chars(p, end, v, std::chars_format::fixed, 2).ptr; break; }
          // Text columns are copied as they are, by size; no terminating zero is expected.
          default: std::memcpy(p, value, size_t(size)); p += size;
        }
      }
      *p++ = '\r';
      *p++ = '\n';
    }
    // Writes what is left since the last flush, which the check at the top of the loop would
    // otherwise leave in the buffer. Closing the file is timed too.
    std::fwrite(buffer.data(), 1, size_t(p - buffer.data()), file);
    std::fclose(file);
  }
  State.SetItemsProcessed(State.iterations() * kRows);
}

// The fixed count becomes part of the reported name, as in BM_Peer/iterations:3. The keys in main
// spell it out, so the two must change together.
BENCHMARK(BM_Peer)->Unit(benchmark::kMillisecond)->Iterations(3);
// These wrappers give each exporter a plain function name, from which main forms its key, and a
// file of its own.
void BM_Text(benchmark::State& State) { BM_Export<foundation::TVyxTextExporter>(State, "t.csv"); }
void BM_DBase(benchmark::State& State) { BM_Export<foundation::TVyxDBaseExporter>(State, "t.dbf"); }
void BM_Xml(benchmark::State& State) { BM_Export<foundation::TVyxXmlExporter>(State, "t.xml"); }
void BM_Excel(benchmark::State& State) { BM_Export<foundation::TVyxExcelExporter>(State, "t.xls"); }
BENCHMARK(BM_Text)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DBase)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Xml)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Excel)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunAndReport(argc, argv, [](const bench::TimesReporter& R) {
    const double peer = R.Time("BM_Peer/iterations:3");
    for (const char* name : {"Text", "DBase", "Xml", "Excel"}) {
      const std::string key = std::string("BM_") + name + "/iterations:3";
      // An exporter left out by a filter is skipped. With the peer at 300 ms, an exporter taking
      // 900 ms prints 3.00, just on the target.
      if (R.Has(key)) std::printf("%-6s / to_chars+fwrite: %.2f (target for text and dBase: 3.0)\n", name, R.Time(key) / peer);
    }
  });
}
