// Own-order books: 100,000 new orders (200 securities, both sides, 25 prices
// each, one in ten waiting for an activation time) counted by
// TOrderBooks::Update, against a plain std::map keyed the same way (security
// key, side, price, activation time) filled from values read beforehand.
// Ours also reads each orders row and finds and writes the order-book row of
// the level (4,000 book rows, one per security, side and the first ten
// prices); the peer does neither, so it is the floor of the aggregation alone.
#include <benchmark/benchmark.h>

#include <QString>
#include <cstdio>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "marketdata/description/iface.h"
#include "marketdata/description/own_orderbooks.h"
#include "ratio_reporter.h"
#include "table/column.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"

namespace {

using table::TVyxTable;

// Times how own orders are grouped into price levels by TOrderBooks and by two std::map loops. The
// data is built once: tables of securities, orders and book rows, and beside them a vector of
// plain values with the same orders in the same sequence. The books receive the table records, the
// maps the plain values, and the second map loop also searches the book table through a view. main
// divides the time of the books by that of each peer.
constexpr int kOrders = 100000;
constexpr int kSecurities = 200;
constexpr int kPrices = 25;
// Book rows are inserted for prices 100 to 109 only, while order prices run up to 124.
constexpr int kBookPrices = 10;

// The store is declared first and so destroyed last, after the interface object. The table
// pointers and the records in rows are borrowed from it. rows and plain run in parallel: the same
// index is the same order.
struct Data {
  table::VyxPtr<table::TVyxStore> store{new table::TVyxStore(QStringLiteral("OwnBooksBench"))};
  std::unique_ptr<marketdata::TZarelIface> iface =
      std::make_unique<marketdata::TZarelIface>(nullptr, nullptr, nullptr, QStringList());
  TVyxTable* secs = nullptr;
  TVyxTable* orders = nullptr;
  TVyxTable* book = nullptr;
  std::vector<table::TVyxRecord*> rows;

  // Key joins board and code for the maps; Code alone is kept for the search in the book table,
  // where board and code are separate columns. An ActTime of 0 means no activation time.
  struct Plain {
    QString Key;
    QString Code;
    bool Buy;
    double Price;
    double ActTime;
    int64_t Balance;
  };
  std::vector<Plain> plain;

  Data() {
    // Columns are added in the order listed, and the Insert calls below give their values by that
    // position. A null Key leaves the table without a primary key, as for EXT_ORDERBOOK.
    auto add = [this](const char* Name, std::initializer_list<std::pair<const char*, table::TVyxDataType>> Columns,
                      const char* Key) {
      TVyxTable* t = store->Tables()->Add(QString::fromLatin1(Name));
      for (const auto& [name, type] : Columns) t->Columns()->Add(QString::fromLatin1(name), type);
      if (Key) t->SetPrimaryKey(QString::fromLatin1(Key));
      return t;
    };
    secs = add("SECURITIES", {{"SECBOARD", table::dtAnsiString}, {"SECCODE", table::dtAnsiString}}, "SECBOARD,SECCODE");
    orders = add("ORDERS",
                 {{"ORDERNO", table::dtInteger},
                  {"USERID", table::dtAnsiString},
                  {"STATUS", table::dtChar},
                  {"BUYSELL", table::dtChar},
                  {"SECBOARD", table::dtAnsiString},
                  {"SECCODE", table::dtAnsiString},
                  {"PRICE", table::dtDouble},
                  {"BALANCE", table::dtInt64},
                  {"ACTIVATIONTIME", table::dtTime},
                  {"REPOVALUEBALANCE", table::dtDouble}},
                 "ORDERNO");
    book = add("EXT_ORDERBOOK",
               {{"SECBOARD", table::dtAnsiString},
                {"SECCODE", table::dtAnsiString},
                {"BUYSELL", table::dtChar},
                {"PRICE", table::dtDouble},
                {"ACTIVATIONTIME", table::dtTime},
                {"QUANTITY", table::dtInt64},
                {"MYORDERS", table::dtInteger},
                {"VOLUME", table::dtInt64},
                {"VALUE", table::dtDouble}},
               nullptr);
    // Pads the number to four digits, so 7 gives S0007.
    auto code = [](int Sec) { return QStringLiteral("S%1").arg(Sec, 4, 10, QLatin1Char('0')); };
    // A time of day is a fraction of a day, so 10:30 is 0.4375.
    const double tenThirty = 10.5 / 24;
    for (int s = 0; s < kSecurities; ++s) {
      secs->Insert({QStringLiteral("TQBR"), code(s)});
      // Two sides of ten prices for each of 200 securities make the 4,000 rows. The six values
      // fill the first six columns, with a null activation time and a quantity of 1000.
      for (const char* side : {"B", "S"})
        for (int p = 0; p < kBookPrices; ++p)
          book->Insert({QStringLiteral("TQBR"), code(s), QString::fromLatin1(side), 100.0 + p, rtl::Variant::Null(),
                        int64_t(1000)});
    }
    for (int i = 0; i < kOrders; ++i) {
      // 7919 shares no factor with 200, so any 200 consecutive orders fall on 200 different
      // securities. The largest product is about 792 million and fits a 32-bit int.
      const int s = (i * 7919) % kSecurities;
      const bool buy = i % 2 == 0;
      // Halving the index first gives a buy and the sell right after it the same price.
      const double price = 100.0 + (i / 2) % kPrices;
      const bool waiting = i % 10 == 0;
      const int64_t balance = 1 + i % 50;
      // Order 10 becomes a buy of S0190 at 105 with status T, time 10:30 and balance 11; order 13
      // becomes a sell of S0147 at 106 with status O, no time and balance 14.
      rows.push_back(orders->Insert({i, QStringLiteral("TR1"), QString::fromLatin1(waiting ? "T" : "O"),
                                     QString::fromLatin1(buy ? "B" : "S"), QStringLiteral("TQBR"), code(s), price,
                                     balance, waiting ? rtl::Variant::FromDate(tenThirty) : rtl::Variant::Null(),
                                     0.0}));
      // Must stay in step with the insert above, or the peers would count other orders than the
      // books; the null time of the row is 0.0 here.
      plain.push_back({QStringLiteral("TQBR") + code(s), code(s), buy, price, waiting ? tenThirty : 0.0, balance});
    }
  }
};

// Built on the first call, which each benchmark makes ahead of its timed loop, so filling the
// tables is not measured.
Data& Shared() {
  static Data data;
  return data;
}

// Each pass gets newly made books, constructed and destroyed with the clock paused, so only the
// updates and the final count are timed. The tables are not rebuilt: all passes work on the same
// order and book rows.
void BM_OwnOrderBooksUpdate(benchmark::State& s) {
  Data& d = Shared();
  for (auto _ : s) {
    s.PauseTiming();
    auto books = std::make_unique<marketdata::TOrderBooks>(d.iface.get(), d.secs, d.orders, d.book);
    s.ResumeTiming();
    for (table::TVyxRecord* row : d.rows) books->Update(true, row);
    benchmark::DoNotOptimize(books->Count());
    s.PauseTiming();
    books.reset();
    s.ResumeTiming();
  }
  // Counts orders, not passes, so the reported rate is orders per second.
  s.SetItemsProcessed(s.iterations() * kOrders);
}

struct Totals {
  int32_t Num = 0;
  int64_t Qty = 0;
  double Value = 0;
};

void BM_StdMapLevels(benchmark::State& s) {
  Data& d = Shared();
  using Key = std::tuple<QString, bool, double, double>;
  for (auto _ : s) {
    // Descending on price and time within a security and side, as the books.
    std::map<Key, Totals, std::function<bool(const Key&, const Key&)>> levels([](const Key& A, const Key& B) {
      // Security and side ascend, with sells before buys since false sorts below true; price and
      // time descend, so 101 comes before 100. Equal keys end at the last comparison, which is
      // false, as a strict ordering needs.
      if (std::get<0>(A) != std::get<0>(B)) return std::get<0>(A) < std::get<0>(B);
      if (std::get<1>(A) != std::get<1>(B)) return std::get<1>(A) < std::get<1>(B);
      if (std::get<2>(A) != std::get<2>(B)) return std::get<2>(A) > std::get<2>(B);
      return std::get<3>(A) > std::get<3>(B);
    });
    for (const Data::Plain& o : d.plain) {
      Totals& t = levels[Key{o.Key, o.Buy, o.Price, o.ActTime}];
      ++t.Num;
      t.Qty += o.Balance;
    }
    benchmark::DoNotOptimize(levels.size());
  }
  s.SetItemsProcessed(s.iterations() * kOrders);
}

// The peer with the one lookup per order the books make through a view of
// the order-book table: the floor that the book rows' structure sets.
void BM_StdMapLevelsAndBookLookup(benchmark::State& s) {
  Data& d = Shared();
  using Key = std::tuple<QString, bool, double, double>;
  // The view is created once before the loop, so the timing covers searches and not its
  // construction. Its column order fixes the order of the key values below.
  table::VyxPtr<table::TVyxView> view(d.book->Select(QStringLiteral("SECBOARD,SECCODE,BUYSELL,PRICE,ACTIVATIONTIME"), QString()));
  // One key of five values is reused, which is sound because every slot is overwritten for each
  // order.
  table::TVyxRowValues key(5);
  const QString buy = QStringLiteral("B"), sell = QStringLiteral("S"), board = QStringLiteral("TQBR");
  for (auto _ : s) {
    // The ascending order of the tuple is enough here, as the levels are only grouped and counted.
    std::map<Key, Totals> levels;
    int found = 0;
    for (const Data::Plain& o : d.plain) {
      Totals& t = levels[Key{o.Key, o.Buy, o.Price, o.ActTime}];
      ++t.Num;
      t.Qty += o.Balance;
      key[0] = board;
      key[1] = o.Code;
      key[2] = o.Buy ? buy : sell;
      key[3] = o.Price;
      // The book rows were inserted with a null activation time, so 0 has to be turned into null
      // for an order without a time to match one.
      key[4] = o.ActTime == 0 ? rtl::Variant::Null() : rtl::Variant::FromDate(o.ActTime);
      // A negative result means no such row. Summing the hits gives the searches a used result, so
      // they cannot be dropped as dead code.
      found += view->Find(key) >= 0;
    }
    benchmark::DoNotOptimize(found);
    benchmark::DoNotOptimize(levels.size());
  }
  s.SetItemsProcessed(s.iterations() * kOrders);
}

// No fixed iteration count or argument is given, so the reported names stay bare, as main looks
// them up.
BENCHMARK(BM_OwnOrderBooksUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdMapLevels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdMapLevelsAndBookLookup)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunAndReport(argc, argv, [](const bench::TimesReporter& times) {
    // A target of 0 marks a pair without one, printed as a dash.
    struct Pair { const char* ours; const char* peer; double target; };
    // Against the map alone for the record; against the map with the book
    // lookup, what remains is reading the rows and writing the book rows.
    const Pair pairs[] = {
        {"BM_OwnOrderBooksUpdate", "BM_StdMapLevels", 0},
        {"BM_OwnOrderBooksUpdate", "BM_StdMapLevelsAndBookLookup", 2.0},
    };
    std::printf("\n%-24s %-30s %8s %8s\n", "ours", "peer", "ratio", "target");
    for (const Pair& p : pairs) {
      // A pair is left out if either side was not run, for example because of a benchmark filter.
      if (!times.Has(p.ours) || !times.Has(p.peer)) continue;
      const double ratio = times.Time(p.ours) / times.Time(p.peer);
      if (p.target > 0) std::printf("%-24s %-30s %8.2f %7.1fx\n", p.ours, p.peer, ratio, p.target);
      else std::printf("%-24s %-30s %8.2f %8s\n", p.ours, p.peer, ratio, "-");
    }
  });
}
