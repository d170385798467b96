// The table snapshot of a 10-column orders table (1M rows) saved to and loaded
// from a file in /tmp, against SQLite (the same rows in :memory:, saved to a
// file and loaded back with the backup API) and against plain fwrite/fread of
// the row images, the physical limit of moving these bytes. The load is also
// split into decoding alone (a filter that rejects every row), the record list
// and the primary key.
// Figures are milliseconds and MB/s of snapshot-file bytes (the same bytes for
// every engine, so MB/s compare like the times). The files are written without
// fsync and read back at once, so both directions run against the page cache:
// memory speed, not disk speed.
// Target: our load within 3x of the raw fread time.
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <QFile>
#include <QFileInfo>

#include "rtl/streams.h"
#include "rtl/variant.h"
#include "table/column.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/table_snapshot.h"

using namespace table;

namespace {

// VYX_SNAPSHOT_BENCH_ROWS scales the table down for a quick look or a profile.
const int kRows = [] {
  const char* rows = std::getenv("VYX_SNAPSHOT_BENCH_ROWS");
  const int n = rows ? std::atoi(rows) : 0;
  return n > 0 ? n : 1000000;
}();
// Each figure is the best of this many runs, for every engine alike.
constexpr int kRuns = 5;

// Named after the process, so that two runs on one machine keep apart.
const std::string kPrefix = "/tmp/vyx_snapshot_bench_" + std::to_string(getpid());
const std::string kOurFileName = kPrefix + ".bin", kSqliteFileName = kPrefix + ".sqlite",
                  kRawFileName = kPrefix + ".raw";
const char* const kOurFile = kOurFileName.c_str();
const char* const kSqliteFile = kSqliteFileName.c_str();
const char* const kRawFile = kRawFileName.c_str();

struct Order {
  int64_t number;
  double time;
  std::string security;
  char side;
  double price;
  int32_t quantity, balance;
  double value;
  char status;
  std::string client;
};

const std::vector<Order>& Orders() {
  static const std::vector<Order> orders = [] {
    std::vector<Order> v;
    v.reserve(size_t(kRows));
    std::mt19937 random(7);
    char text[16];
    for (int i = 0; i < kRows; ++i) {
      Order o;
      o.number = 9000000000LL + i;
      o.time = 46000.0 + double(random() % 86400000) / 86400000.0;
      std::snprintf(text, sizeof text, "SEC%u", unsigned(random() % 2000));
      o.security = text;
      o.side = random() % 2 ? 'B' : 'S';
      o.price = double(random() % 10000000) / 100;
      o.quantity = int32_t(random() % 100000);
      o.balance = int32_t(random() % (o.quantity + 1));
      o.value = o.price * o.quantity;
      o.status = "OMXW"[random() % 4];
      std::snprintf(text, sizeof text, "CL%05u", unsigned(random() % 50000));
      o.client = text;
      v.push_back(std::move(o));
    }
    return v;
  }();
  return orders;
}

VyxPtr<TVyxTable> MakeOrdersTable(bool WithKey) {
  VyxPtr<TVyxTable> t(new TVyxTable(QStringLiteral("Orders")));
  TVyxTableColumnList* c = t->Columns();
  c->Add(QStringLiteral("OrderNum"), dtInt64);
  c->Add(QStringLiteral("OrderTime"), dtDateTime);
  c->Add(QStringLiteral("SecCode"), dtAnsiString)->SetLength(12);
  c->Add(QStringLiteral("BuySell"), dtChar)->SetLength(1);
  c->Add(QStringLiteral("Price"), dtFixed);
  c->Add(QStringLiteral("Quantity"), dtInteger);
  c->Add(QStringLiteral("Balance"), dtInteger);
  c->Add(QStringLiteral("Value"), dtDouble);
  c->Add(QStringLiteral("Status"), dtChar)->SetLength(1);
  c->Add(QStringLiteral("ClientCode"), dtAnsiString)->SetLength(12);
  if (WithKey) t->SetPrimaryKey(QStringLiteral("OrderNum"));
  return t;
}

VyxPtr<TVyxTable>& Source() {
  static VyxPtr<TVyxTable> table = [] {
    VyxPtr<TVyxTable> t = MakeOrdersTable(true);
    for (const Order& o : Orders()) {
      t->Insert({rtl::Variant(o.number), rtl::Variant(o.time),
                 rtl::Variant(QString::fromLatin1(o.security.data(), qsizetype(o.security.size()))),
                 rtl::Variant(QString(QChar::fromLatin1(o.side))), rtl::Variant(o.price), rtl::Variant(o.quantity),
                 rtl::Variant(o.balance), rtl::Variant(o.value), rtl::Variant(QString(QChar::fromLatin1(o.status))),
                 rtl::Variant(QString::fromLatin1(o.client.data(), qsizetype(o.client.size())))});
    }
    return t;
  }();
  return table;
}

template <class F>
double Seconds(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <class F>
double Best(F&& f) {
  double best = 1e300;
  for (int i = 0; i < kRuns; ++i) best = std::min(best, Seconds(f));
  return best;
}

int64_t FileBytes(const char* Name) { return QFileInfo(QString::fromLatin1(Name)).size(); }

std::map<std::string, double> figures;  // seconds, and a few byte counts

// ---- ours -------------------------------------------------------------------------

void BM_Snapshot(benchmark::State& state) {
  TVyxTable* source = Source().get();
  const QString file = QString::fromLatin1(kOurFile);
  for (auto _ : state) {
    figures["ours save"] = Best([&] { source->SaveToFile(file); });
    figures["snapshot bytes"] = double(FileBytes(kOurFile));

    // Each load goes into a new empty table made before the clock starts and
    // freed after it stops: making and freeing tables is not part of a load.
    auto loads = [&](bool WithKey, const TVyxFilterRecordEvent& Filter) {
      double best = 1e300;
      for (int run = 0; run < kRuns; ++run) {
        VyxPtr<TVyxTable> t = MakeOrdersTable(WithKey);
        best = std::min(best, Seconds([&] {
          rtl::TFileStream stream(file, rtl::fmOpenRead | rtl::fmShareDenyWrite);
          t->LoadFromStream(&stream, Filter);
        }));
        if (t->Records()->Count() != (Filter ? 0 : kRows)) state.SkipWithError("rows lost");
        const double freeing = Seconds([&] { t.reset(); });
        if (!Filter) figures["ours free"] = freeing;
      }
      return best;
    };
    figures["ours load"] = loads(true, {});
    figures["ours load, no key"] = loads(false, {});
    // Every row decoded into a detached row and freed again: no insertion.
    struct Reject {
      void Filter(TVyxTable*, const TVyxRecord*, bool& Accept) { Accept = false; }
    } reject;
    figures["ours decode only"] = loads(true, TVyxFilterRecordEvent(&reject, &Reject::Filter));
    state.counters["save_ms"] = figures["ours save"] * 1000;
    state.counters["load_ms"] = figures["ours load"] * 1000;
  }
}

// ---- SQLite -----------------------------------------------------------------------

void Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n", error);
    sqlite3_free(error);
  }
}

// Copies every page of one database's main schema into another's.
bool Backup(sqlite3* To, sqlite3* From) {
  sqlite3_backup* b = sqlite3_backup_init(To, "main", From, "main");
  if (!b) return false;
  sqlite3_backup_step(b, -1);
  return sqlite3_backup_finish(b) == SQLITE_OK;
}

void BM_SQLite(benchmark::State& state) {
  const std::vector<Order>& orders = Orders();
  for (auto _ : state) {
    sqlite3* memory = nullptr;
    sqlite3_open(":memory:", &memory);
    Exec(memory,
         "CREATE TABLE orders (order_num INTEGER PRIMARY KEY, order_time REAL, sec_code TEXT, buy_sell TEXT, "
         "price REAL, quantity INTEGER, balance INTEGER, value REAL, status TEXT, client_code TEXT)");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(memory, "INSERT INTO orders VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
    figures["sqlite insert"] = Seconds([&] {
      Exec(memory, "BEGIN");
      for (const Order& o : orders) {
        sqlite3_bind_int64(insert, 1, o.number);
        sqlite3_bind_double(insert, 2, o.time);
        sqlite3_bind_text(insert, 3, o.security.data(), int(o.security.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 4, &o.side, 1, SQLITE_STATIC);
        sqlite3_bind_double(insert, 5, o.price);
        sqlite3_bind_int(insert, 6, o.quantity);
        sqlite3_bind_int(insert, 7, o.balance);
        sqlite3_bind_double(insert, 8, o.value);
        sqlite3_bind_text(insert, 9, &o.status, 1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 10, o.client.data(), int(o.client.size()), SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
      }
      Exec(memory, "COMMIT");
    });
    sqlite3_finalize(insert);

    bool ok = true;
    figures["sqlite save"] = Best([&] {
      std::remove(kSqliteFile);
      sqlite3* file = nullptr;
      sqlite3_open(kSqliteFile, &file);
      ok = Backup(file, memory) && ok;
      sqlite3_close(file);
    });
    figures["sqlite bytes"] = double(FileBytes(kSqliteFile));
    int64_t count = 0;
    double best = 1e300;
    for (int run = 0; run < kRuns; ++run) {
      sqlite3* loaded = nullptr;
      sqlite3_open(":memory:", &loaded);
      best = std::min(best, Seconds([&] {
        sqlite3* file = nullptr;
        sqlite3_open_v2(kSqliteFile, &file, SQLITE_OPEN_READONLY, nullptr);
        ok = Backup(loaded, file) && ok;
        sqlite3_close(file);
      }));
      sqlite3_stmt* q = nullptr;
      sqlite3_prepare_v2(loaded, "SELECT count(*) FROM orders", -1, &q, nullptr);
      if (sqlite3_step(q) == SQLITE_ROW) count = sqlite3_column_int64(q, 0);
      sqlite3_finalize(q);
      sqlite3_close(loaded);
    }
    figures["sqlite load"] = best;
    if (!ok || count != int64_t(orders.size())) state.SkipWithError("sqlite backup failed");
    sqlite3_close(memory);
    state.counters["save_ms"] = figures["sqlite save"] * 1000;
    state.counters["load_ms"] = figures["sqlite load"] * 1000;
  }
}

// ---- raw images -------------------------------------------------------------------

void BM_RawImages(benchmark::State& state) {
  TVyxTable* source = Source().get();
  TVyxTableRecordList* records = source->Records();
  const size_t size = size_t(source->Columns()->RecordSize());
  const int count = records->Count();
  std::vector<uint8_t> into(size * size_t(count));
  for (auto _ : state) {
    // The images gathered into 64 KiB blocks, each written with one fwrite.
    figures["raw save"] = Best([&] {
      FILE* f = std::fopen(kRawFile, "wb");
      std::vector<uint8_t> block;
      block.reserve(65536 + size);
      for (int i = 0; i < count; ++i) {
        const uint8_t* image = records->GetRecord(i)->Buffer().Original.Image;
        block.insert(block.end(), image, image + size);
        if (block.size() >= 65536) {
          std::fwrite(block.data(), 1, block.size(), f);
          block.clear();
        }
      }
      std::fwrite(block.data(), 1, block.size(), f);
      std::fclose(f);
    });
    figures["raw bytes"] = double(FileBytes(kRawFile));
    // One fread of the whole file into memory touched before (the limit), and
    // into memory allocated within the timed region, as a load must.
    size_t got = 0;
    figures["raw load"] = Best([&] {
      FILE* f = std::fopen(kRawFile, "rb");
      got = std::fread(into.data(), 1, into.size(), f);
      std::fclose(f);
    });
    if (got != into.size()) state.SkipWithError("short read");
    benchmark::DoNotOptimize(into.data());
    figures["raw load, fresh memory"] = Best([&] {
      std::unique_ptr<uint8_t[]> fresh(new uint8_t[into.size()]);
      FILE* f = std::fopen(kRawFile, "rb");
      got = std::fread(fresh.get(), 1, into.size(), f);
      std::fclose(f);
      benchmark::DoNotOptimize(fresh.get());
    });
    state.counters["save_ms"] = figures["raw save"] * 1000;
    state.counters["load_ms"] = figures["raw load"] * 1000;
  }
}

BENCHMARK(BM_Snapshot)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SQLite)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawImages)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void PrintRatios() {
  if (!figures.count("ours load") || !figures.count("sqlite load") || !figures.count("raw load")) return;
  const double bytes = figures["snapshot bytes"];
  auto mbps = [bytes](double seconds) { return bytes / seconds / 1e6; };
  std::printf("\n(%d rows, record size %d; files: snapshot %.1f MB, sqlite %.1f MB, raw images %.1f MB)\n", kRows,
              Source()->Columns()->RecordSize(), bytes / 1e6, figures["sqlite bytes"] / 1e6, figures["raw bytes"] / 1e6);
  std::printf("%-26s %10s %14s %12s %12s\n", "", "ms", "MB/s snapshot", "sqlite/us", "raw/us");
  auto line = [&](const char* name, double seconds, double sqlite, double raw) {
    std::printf("%-26s %10.1f %14.0f", name, seconds * 1000, mbps(seconds));
    if (sqlite > 0) std::printf(" %12.2f %12.3f", sqlite / seconds, raw / seconds);
    std::printf("\n");
  };
  line("ours save", figures["ours save"], figures["sqlite save"], figures["raw save"]);
  line("ours load", figures["ours load"], figures["sqlite load"], figures["raw load"]);
  line("sqlite save (backup)", figures["sqlite save"], 0, 0);
  line("sqlite load (backup)", figures["sqlite load"], 0, 0);
  line("raw fwrite", figures["raw save"], 0, 0);
  line("raw fread", figures["raw load"], 0, 0);
  line("raw fread, fresh memory", figures["raw load, fresh memory"], 0, 0);
  std::printf("sqlite insert of the rows into :memory: (not part of its save): %.1f ms\n",
              figures["sqlite insert"] * 1000);

  const double load = figures["ours load"], noKey = figures["ours load, no key"],
               decode = figures["ours decode only"];
  std::printf("\nour load split: decoding (rows decoded and freed) %.1f ms (%.0f%%), record list %.1f ms (%.0f%%), "
              "primary key %.1f ms (%.0f%%)\n",
              decode * 1000, 100 * decode / load, (noKey - decode) * 1000, 100 * (noKey - decode) / load,
              (load - noKey) * 1000, 100 * (load - noKey) / load);
  std::printf("freeing a loaded table (outside the timed loads): %.1f ms\n", figures["ours free"] * 1000);
  const double ratio = load / figures["raw load"];
  std::printf("target: our load within 3x of raw fread: %.1fx (%.1fx of the fread into fresh memory), %s\n", ratio,
              load / figures["raw load, fresh memory"], ratio <= 3 ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
  Source();
  const int result = bench::RunAndReport(argc, argv, [](const bench::TimesReporter&) { PrintRatios(); });
  std::remove(kOurFile);
  std::remove(kSqliteFile);
  std::remove(kRawFile);
  return result;
}
