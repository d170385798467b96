// A table with its primary key and two sorted views (one on two columns)
// against SQLite :memory: and Boost.MultiIndex holding the same rows under the
// same three indexes: insert 1M rows, update a sort-key column of 1M random
// rows, delete 100k rows, and 1M point lookups by primary key, each engine
// finding its rows by key. Then the heap held per row by each.
// Targets: at least 3x faster than SQLite on every operation; within 2x of
// Boost.MultiIndex on insert and update (we carry notifications and row
// images, it carries neither); less memory per row than both.
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <boost/multi_index/composite_key.hpp>
#include <boost/multi_index/member.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index_container.hpp>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "table/column.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"

using namespace table;

namespace {

// VYX_TABLE_BENCH_ROWS scales every phase down for a quick look or a profile.
const int kScale = [] {
  const char* rows = std::getenv("VYX_TABLE_BENCH_ROWS");
  // atoi gives 0 for text that is not a number, so an unset, unreadable, zero or negative value
  // falls back to one million. With 50000, the phases do 50,000 inserts, updates and lookups and
  // 5,000 deletes.
  const int n = rows ? std::atoi(rows) : 0;
  return n > 0 ? n : 1000000;
}();
const int kRows = kScale;
const int kUpdates = kScale;
const int kDeletes = kScale / 10;
const int kLookups = kScale;

// The same rows, keys and random picks for every engine.
struct Data {
  std::vector<int> ids;  // insertion order: a shuffled 0 .. kRows - 1
  std::vector<std::string> codes;
  std::vector<double> prices;
  std::vector<int> qtys;
  // Drawn with replacement, so an id can occur several times and others not at all.
  std::vector<int> updateIds;
  std::vector<double> updatePrices;
  // Distinct ids, so each delete finds its row.
  std::vector<int> deleteIds;
  std::vector<int> lookupIds;  // of rows still present
};

// Built once from a fixed seed, so engines and repeated runs see the same values. A single
// generator feeds the draws in sequence: adding or moving one changes the values drawn after it.
const Data& TheData() {
  static const Data data = [] {
    Data d;
    std::mt19937 random(42);
    d.ids.resize(kRows);
    std::iota(d.ids.begin(), d.ids.end(), 0);
    std::shuffle(d.ids.begin(), d.ids.end(), random);
    for (int i = 0; i < kRows; ++i) {
      char code[16];
      // Gives SEC00000 to SEC19999. A million rows over 20,000 codes means about 50 rows to a
      // code, so the quantity has real work to do in the two-column index. Eight characters fit
      // the length of 12 set on our Code column.
      std::snprintf(code, sizeof code, "SEC%05u", unsigned(random() % 20000));
      d.codes.emplace_back(code);
      d.prices.push_back(double(random() % 1000000) / 100);
      d.qtys.push_back(int(random() % 10000));
    }
    for (int i = 0; i < kUpdates; ++i) {
      d.updateIds.push_back(int(random() % kRows));
      d.updatePrices.push_back(double(random() % 1000000) / 100);
    }
    std::vector<int> all(kRows);
    std::iota(all.begin(), all.end(), 0);
    std::shuffle(all.begin(), all.end(), random);
    d.deleteIds.assign(all.begin(), all.begin() + kDeletes);
    // The first kDeletes entries of the shuffled list are the deleted ids, so picks start behind
    // them. At full scale the index is 100,000 plus a remainder below 900,000, that is 100,000 to
    // 999,999.
    for (int i = 0; i < kLookups; ++i) d.lookupIds.push_back(all[kDeletes + random() % (kRows - kDeletes)]);
    return d;
  }();
  return data;
}

// The in-use figure of glibc's malloc arenas, block overhead included. It is a running total for
// the process, so callers subtract a reading taken before they create their engine.
size_t HeapInUse() { return mallinfo2().uordblks; }

// Seconds of each phase and bytes per row, per engine.
struct Figures {
  double insert = 0, update = 0, erase = 0, lookup = 0, bytesPerRow = 0;
};
// Filled by the benchmarks under the keys ours, sqlite and boost, and read by PrintRatios after
// the run.
std::map<std::string, Figures> figures;

// Uses the steady clock, so an adjustment of the system time cannot distort a phase.
template <class F>
double Seconds(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The library's own time covers a whole iteration, with set-up and teardown; the counters show the
// phases separately, in milliseconds.
void Report(benchmark::State& state, const Figures& f) {
  state.counters["insert_ms"] = f.insert * 1000;
  state.counters["update_ms"] = f.update * 1000;
  state.counters["delete_ms"] = f.erase * 1000;
  state.counters["lookup_ms"] = f.lookup * 1000;
  state.counters["bytes_per_row"] = f.bytesPerRow;
}

// ---- ours -------------------------------------------------------------------------

void BM_VyxTable(benchmark::State& state) {
  const Data& d = TheData();
  for (auto _ : state) {
    Figures f;
    // Read before the table exists, so the columns, the key and the empty views count toward our
    // bytes per row. The test data is already allocated and drops out of the difference.
    const size_t heapBefore = HeapInUse();
    VyxPtr<TVyxTable> table(new TVyxTable(QStringLiteral("Trades")));
    TVyxTableColumnList* columns = table->Columns();
    TVyxColumn* idColumn = columns->Add(QStringLiteral("ID"), dtInteger);
    TVyxColumn* code = columns->Add(QStringLiteral("Code"), dtAnsiString);
    code->SetLength(12);
    TVyxColumn* price = columns->Add(QStringLiteral("Price"), dtDouble);
    columns->Add(QStringLiteral("Qty"), dtInteger);
    (void)idColumn;
    table->SetPrimaryKey(QStringLiteral("ID"));
    // Both views exist before the first insert, so the insert phase pays for keeping them in
    // order, as the peers do with their indexes. Declared after the table, they are also released
    // before it.
    VyxPtr<TVyxView> byPrice(table->Select(QStringLiteral("Price"), QString()));
    VyxPtr<TVyxView> byCode(table->Select(QStringLiteral("Code,Qty"), QString()));
    TVyxView* primary = table->PrimaryView();

    f.insert = Seconds([&] {
      // fromRawData wraps the code's bytes without copying them, which needs the source strings to
      // stay alive and unchanged; they belong to the static data set.
      for (int i = 0; i < kRows; ++i)
        table->Insert({d.ids[i], QByteArray::fromRawData(d.codes[i].data(), qsizetype(d.codes[i].size())),
                       d.prices[i], d.qtys[i]});
    });
    // Taken before updates and deletes, while the table holds exactly kRows rows. A growth of
    // 200,000,000 bytes over a million rows would give 200.
    f.bytesPerRow = double(HeapInUse() - heapBefore) / kRows;

    // One value for the one-column primary key, reused by the three phases below so that building
    // a key row is not timed with each operation.
    TVyxRowValues key(1);
    f.update = Seconds([&] {
      for (int i = 0; i < kUpdates; ++i) {
        key[0] = d.updateIds[i];
        // Find yields a position in the primary view and GetItem turns it into the record. Updates
        // come before deletes, so every id drawn is still present.
        TVyxRecord* row = primary->Records()->GetItem(primary->Find(key));
        row->Edit();
        // Price is the sort column of byPrice, so the new value can move the row in that view,
        // while the primary key and the Code,Qty order stay as they were.
        row->SetDataC(price, d.updatePrices[i]);
        row->Post();
      }
    });
    f.erase = Seconds([&] {
      for (int i = 0; i < kDeletes; ++i) {
        key[0] = d.deleteIds[i];
        // The position is looked up afresh for each delete, because removing rows shifts the
        // positions of those behind them.
        primary->Records()->GetItem(primary->Find(key))->Delete();
      }
    });
    // Adds up positions just to give the lookups a used result. A million positions averaging
    // about 450,000 come to 4.5e11, too much for 32 bits.
    int64_t sum = 0;
    f.lookup = Seconds([&] {
      for (int i = 0; i < kLookups; ++i) {
        key[0] = d.lookupIds[i];
        sum += primary->Find(key);
      }
    });
    benchmark::DoNotOptimize(sum);
    // Neither view is read in the timed phases, so this checks that both followed the inserts and
    // deletes: 900,000 rows each at full scale.
    if (byPrice->Records()->Count() != kRows - kDeletes || byCode->Records()->Count() != kRows - kDeletes)
      state.SkipWithError("views out of step");
    figures["ours"] = f;
    Report(state, f);
  }
}

// ---- SQLite -----------------------------------------------------------------------

void Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  // A failed statement is printed and the run goes on. The message was allocated by SQLite and has
  // to be released with sqlite3_free.
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n", error);
    sqlite3_free(error);
  }
}

void BM_SQLite(benchmark::State& state) {
  const Data& d = TheData();
  for (auto _ : state) {
    Figures f;
    const size_t heapBefore = HeapInUse();
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    // An INTEGER PRIMARY KEY is SQLite's own row id, so the table's tree serves as the id index
    // and only the other two need CREATE INDEX.
    Exec(db, "CREATE TABLE trades (id INTEGER PRIMARY KEY, code TEXT, price REAL, qty INTEGER)");
    Exec(db, "CREATE INDEX by_price ON trades (price)");
    Exec(db, "CREATE INDEX by_code ON trades (code, qty)");
    sqlite3_stmt *insert, *update, *erase, *lookup;
    // Prepared once, outside the timed phases, so that SQL parsing is not measured. The -1 lets
    // SQLite read up to the terminating zero.
    sqlite3_prepare_v2(db, "INSERT INTO trades VALUES (?, ?, ?, ?)", -1, &insert, nullptr);
    sqlite3_prepare_v2(db, "UPDATE trades SET price = ? WHERE id = ?", -1, &update, nullptr);
    sqlite3_prepare_v2(db, "DELETE FROM trades WHERE id = ?", -1, &erase, nullptr);
    sqlite3_prepare_v2(db, "SELECT price FROM trades WHERE id = ?", -1, &lookup, nullptr);

    // Each phase in one transaction: SQLite at its fastest.
    f.insert = Seconds([&] {
      Exec(db, "BEGIN");
      for (int i = 0; i < kRows; ++i) {
        sqlite3_bind_int(insert, 1, d.ids[i]);
        // SQLITE_STATIC tells SQLite not to copy the text, so it must outlive its use by the
        // statement; the strings live in the static data set.
        sqlite3_bind_text(insert, 2, d.codes[i].data(), int(d.codes[i].size()), SQLITE_STATIC);
        sqlite3_bind_double(insert, 3, d.prices[i]);
        sqlite3_bind_int(insert, 4, d.qtys[i]);
        sqlite3_step(insert);
        // A statement must be reset after stepping before new values can be bound.
        sqlite3_reset(insert);
      }
      // Inside the timed function, so the cost of committing belongs to the phase.
      Exec(db, "COMMIT");
    });
    f.bytesPerRow = double(HeapInUse() - heapBefore) / kRows;
    f.update = Seconds([&] {
      Exec(db, "BEGIN");
      for (int i = 0; i < kUpdates; ++i) {
        // Parameters are numbered by their place in the SQL, so here the price is 1 and the id is
        // 2.
        sqlite3_bind_double(update, 1, d.updatePrices[i]);
        sqlite3_bind_int(update, 2, d.updateIds[i]);
        sqlite3_step(update);
        sqlite3_reset(update);
      }
      Exec(db, "COMMIT");
    });
    f.erase = Seconds([&] {
      Exec(db, "BEGIN");
      for (int i = 0; i < kDeletes; ++i) {
        sqlite3_bind_int(erase, 1, d.deleteIds[i]);
        sqlite3_step(erase);
        sqlite3_reset(erase);
      }
      Exec(db, "COMMIT");
    });
    double sum = 0;
    f.lookup = Seconds([&] {
      for (int i = 0; i < kLookups; ++i) {
        sqlite3_bind_int(lookup, 1, d.lookupIds[i]);
        // The column is read before the reset, which ends access to the current row.
        if (sqlite3_step(lookup) == SQLITE_ROW) sum += sqlite3_column_double(lookup, 0);
        sqlite3_reset(lookup);
      }
    });
    benchmark::DoNotOptimize(sum);
    // Statements go first: sqlite3_close refuses to close a connection that still has unfinalized
    // ones.
    for (sqlite3_stmt* s : {insert, update, erase, lookup}) sqlite3_finalize(s);
    sqlite3_close(db);
    figures["sqlite"] = f;
    Report(state, f);
  }
}

// ---- Boost.MultiIndex -------------------------------------------------------------

namespace bmi = boost::multi_index;

// The insert loop fills this by position, so the field order matters. The container's indexes are,
// in order, unique id, price, and code with quantity.
struct Trade {
  int id;
  std::string code;
  double price;
  int qty;
};

using Trades = bmi::multi_index_container<
    Trade, bmi::indexed_by<bmi::ordered_unique<bmi::member<Trade, int, &Trade::id>>,
                           bmi::ordered_non_unique<bmi::member<Trade, double, &Trade::price>>,
                           bmi::ordered_non_unique<bmi::composite_key<
                               Trade, bmi::member<Trade, std::string, &Trade::code>,
                               bmi::member<Trade, int, &Trade::qty>>>>>;

void BM_BoostMultiIndex(benchmark::State& state) {
  const Data& d = TheData();
  for (auto _ : state) {
    Figures f;
    const size_t heapBefore = HeapInUse();
    auto trades = std::make_unique<Trades>();
    f.insert = Seconds([&] {
      for (int i = 0; i < kRows; ++i) trades->insert(Trade{d.ids[i], d.codes[i], d.prices[i], d.qtys[i]});
    });
    f.bytesPerRow = double(HeapInUse() - heapBefore) / kRows;
    auto& byId = trades->get<0>();
    f.update = Seconds([&] {
      for (int i = 0; i < kUpdates; ++i) {
        auto it = byId.find(d.updateIds[i]);
        const double p = d.updatePrices[i];
        // Elements are read-only through iterators; modify applies the change and then moves the
        // element to its new place in the price index.
        byId.modify(it, [p](Trade& t) { t.price = p; });
      }
    });
    f.erase = Seconds([&] {
      // Erasing by key finds and removes in one call.
      for (int i = 0; i < kDeletes; ++i) byId.erase(d.deleteIds[i]);
    });
    double sum = 0;
    f.lookup = Seconds([&] {
      for (int i = 0; i < kLookups; ++i) {
        auto it = byId.find(d.lookupIds[i]);
        if (it != byId.end()) sum += it->price;
      }
    });
    benchmark::DoNotOptimize(sum);
    trades.reset();
    figures["boost"] = f;
    Report(state, f);
  }
}

// One iteration is a full load with its four phases. A further one would build everything again
// and overwrite the engine's entry in figures.
BENCHMARK(BM_VyxTable)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SQLite)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BoostMultiIndex)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void PrintRatios() {
  // A filtered run can leave an engine out. Returning here also keeps the lookups below from
  // adding empty entries, whose zeros would end up as divisors.
  if (figures.size() < 3) return;
  const Figures& o = figures["ours"];
  const Figures& s = figures["sqlite"];
  const Figures& b = figures["boost"];
  std::printf("\n%-22s %10s %10s %10s %10s %10s\n", "operation", "ours ms", "sqlite ms", "boost ms", "sqlite/us",
              "boost/us");
  // Ratios are peer time over ours, so larger is better for us. With ours at 500 ms, SQLite at
  // 2000 and Boost at 300, the line shows 4.00 and 0.60, and both targets are met.
  auto line = [](const char* name, double ours, double sqlite, double boost) {
    std::printf("%-22s %10.1f %10.1f %10.1f %10.2f %10.2f\n", name, ours * 1000, sqlite * 1000, boost * 1000,
                sqlite / ours, boost / ours);
  };
  std::printf("(%d rows)\n", kRows);
  line("insert", o.insert, s.insert, b.insert);
  line("update a sort key", o.update, s.update, b.update);
  line("delete a tenth", o.erase, s.erase, b.erase);
  line("lookup by key", o.lookup, s.lookup, b.lookup);
  std::printf("%-22s %10.1f %10.1f %10.1f\n", "heap bytes per row", o.bytesPerRow, s.bytesPerRow, b.bytesPerRow);
  std::printf(
      "targets: sqlite/us >= 3 on every operation; boost/us >= 0.5 on insert and update; "
      "bytes per row below both\n");
}

}  // namespace

int main(int argc, char** argv) {
  // Built up front, so that its heap is part of each engine's starting reading.
  TheData();
  return bench::RunAndReport(argc, argv, [](const bench::TimesReporter&) { PrintRatios(); });
}
