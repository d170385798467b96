// The complete rebuild of an order book's quote lines (RebuildQuoteLines) for
// books of 200, 2,000 and 20,000 source orders in each display mode: lines
// read from the source view, sorted, summed and laid out into the rows of the
// private Quotes table. The peer reads the same rows, sorts the same lines
// with std::sort and the same comparator, sums them and fills a std::vector of
// row structs. Target: ours within 5x of the peer.
#include "ratio_reporter.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "table/record_helpers.h"
#include "windows/quote_book_doubles.h"

namespace {

using windows::quote_testing::BookLine;
using windows::quote_testing::TBookStore;
using windows::quote_testing::TFacadeDouble;
using windows::quote_testing::TQuoteBookDouble;

// A book of Count orders on 1 + Count / 8 price levels a side, one in ten
// waiting for its activation time.
std::vector<BookLine> MakeBook(int Count) {
  std::mt19937 random{uint32_t(Count)};
  const int levels = 1 + Count / 8;
  std::vector<BookLine> lines;
  lines.reserve(size_t(Count));
  for (int i = 0; i < Count; ++i) {
    const bool buy = i % 2 == 0;
    const double price = 1000 + (buy ? -1 : 1) * (1 + int(random() % uint32_t(levels))) * 0.01;
    const double activation = random() % 10 == 0 ? (9 + random() % 8) / 24.0 : 0;
    lines.push_back({buy ? 'B' : 'S', price, int64_t(1 + random() % 100), activation});
  }
  return lines;
}

struct BenchBook {
  BenchBook(int Count, int Mode) : store("QuoteLinesBench"), book(store, facade) {
    store.SetBook(MakeBook(Count));
    book.Start(Mode);
  }
  TBookStore store;
  TFacadeDouble facade;
  TQuoteBookDouble book;
};

void BM_RebuildQuoteLines(benchmark::State& State) {
  BenchBook b(int(State.range(0)), int(State.range(1)));
  for (auto _ : State) {
    b.book.RebuildQuoteLines();
    benchmark::DoNotOptimize(b.book.BestIndex);
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}

struct PeerRow {
  int32_t RecNo;
  char16_t Side;
  double Price;
  int64_t Quantity;
  int64_t RunningSum;
};

// The same reads, the same order, running sums and one row struct per line.
void BM_PeerSortIntoVector(benchmark::State& State) {
  BenchBook b(int(State.range(0)), windows::kModeClassic);
  table::TVyxView* view = b.store.book->Select(QString(), QString());
  table::TVyxTableColumnList* cols = b.store.book->Columns();
  table::TVyxColumn* price = cols->GetName(QStringLiteral("PRICE"));
  table::TVyxColumn* side = cols->GetName(QStringLiteral("BUYSELL"));
  table::TVyxColumn* quantity = cols->GetName(QStringLiteral("QUANTITY"));
  table::TVyxColumn* activation = cols->GetName(QStringLiteral("ACTIVATIONTIME"));
  const windows::TQuoteLineOrder order;
  windows::TQuoteIndexArray lines;
  std::vector<PeerRow> rows;
  for (auto _ : State) {
    lines.clear();
    rows.clear();
    table::TVyxViewRecords* records = view->Records();
    for (int i = 0; i < records->Count(); ++i) {
      table::TVyxRecord* row = records->GetItem(i);
      if (row->GetIsNullC(price)) continue;
      windows::TQuoteIndex line;
      line.RecNo = i;
      line.Direction = table::AsChar(row, side);
      line.Price = table::AsDouble(row, price);
      if (row->GetIsNullC(activation))
        line.RunningSum = table::AsInt64(row, quantity);
      else
        line.Activation = row->GetDataC(activation).ToDouble();
      lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end(),
              [&order](const windows::TQuoteIndex& A, const windows::TQuoteIndex& B) { return order.Compare(A, B) < 0; });
    int64_t sell = 0, buy = 0;
    for (auto& line : lines)
      if (line.Direction == u'S') line.RunningSum = sell += line.RunningSum;
    for (size_t i = lines.size(); i-- > 0;)
      if (lines[i].Direction == u'B') lines[i].RunningSum = buy += lines[i].RunningSum;
    rows.reserve(lines.size());
    for (const auto& line : lines)
      rows.push_back({line.RecNo, line.Direction, line.Price, table::AsInt64(records->GetItem(line.RecNo), quantity),
                      line.RunningSum});
    benchmark::DoNotOptimize(rows.data());
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
  table::VyxPtr<table::TVyxView> free(view);
}

const int kSizes[] = {200, 2000, 20000};
const int kModes[] = {windows::kModeClassic, windows::kModeAlternative, windows::kModeSimple};

void Arguments(benchmark::internal::Benchmark* B) {
  for (int size : kSizes)
    for (int mode : kModes) B->Args({size, mode});
}

BENCHMARK(BM_RebuildQuoteLines)->Apply(Arguments)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeerSortIntoVector)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunAndReport(argc, argv, [](const bench::TimesReporter& R) {
    std::printf("\nRebuildQuoteLines against std::sort into a vector of rows (target: within 5x)\n");
    for (int size : kSizes) {
      const std::string peer = "BM_PeerSortIntoVector/" + std::to_string(size);
      for (int mode : kModes) {
        const std::string ours = "BM_RebuildQuoteLines/" + std::to_string(size) + "/" + std::to_string(mode);
        if (R.Has(ours) && R.Has(peer))
          std::printf("  %6d orders, mode %2d: %10.1f us vs %9.1f us = %.2fx\n", size, mode, R.Time(ours),
                      R.Time(peer), R.Time(ours) / R.Time(peer));
      }
    }
  });
}
