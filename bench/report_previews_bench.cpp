// The report entry dialog's previews after one tick changes, with 1,000,
// 10,000 and 99,999 ticked trades over 200,000 unsettled trades, 10,000 money
// positions and 10,000 holdings, against SQLite in memory computing the same
// per-position and per-holding sums with indexed GROUP BY queries; and a
// table mirror's Fill of 100,000 rows against SQLite's INSERT ... SELECT.
// Target ratio: 1.00 each.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <memory>

#include "admin/report_previews.h"
#include "admin/table_mirror.h"
#include "connection/session/simulated_session.h"
#include "admin/report_previews_kit.h"
#include "ratio_reporter.h"
#include "table/column.h"
#include "table/grid_bookmarks.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_link.h"

namespace {

using namespace table;
using previewtest::S;

// The sizes give each position and each of the 1,000 x 10 holdings exactly 20 trades. Ticking the
// first 1,000 trades reaches 1,000 positions once, ticking 10,000 reaches all of them once, and
// 99,999 gives every position 10 trades except the last, which gets 9.
constexpr int kTrades = 200000;
constexpr int kPositions = 10000;
constexpr int kAccounts = 1000;
constexpr int kSecurities = 10;

// The number is zero-padded to five digits, so Acc(42) is BA00042. Both stores use this text as
// the key that joins a trade to its position.
QString Acc(int I) { return QStringLiteral("BA%1").arg(I, 5, 10, QChar(u'0')); }
QString TrdAcc(int I) { return QStringLiteral("AC%1").arg(I, 4, 10, QChar(u'0')); }
QString Sec(int I) { return QStringLiteral("SEC%1").arg(I); }
// Trade i touches position i % kPositions and holding (i % kAccounts, i / kAccounts % kSecurities).
int PositionOf(int Trade) { return Trade % kPositions; }
int AccountOf(int Trade) { return Trade % kAccounts; }
// The integer division moves to the next security after every 1,000 trades, so 10,000 consecutive
// trades meet each account and security pair once. Trade 12345 falls on position 2345, account 345
// and security 12 % 10 = 2.
int SecurityOf(int Trade) { return Trade / kAccounts % kSecurities; }
// The bank and the group both follow the parity of the position, and the CASE in the SQLite query
// repeats that pairing (PQL with Y, otherwise T). Change one and the join to positions loses rows.
// The bind calls also pass fixed lengths of 3 and 1 for these texts.
const char* BankOf(int Position) { return Position % 2 ? "PQL" : "VRG"; }
const char* GroupOf(int Position) { return Position % 2 ? "Y" : "T"; }
// The amount and the quantity have opposite signs, and every third trade is the other way round.
// Trade 4 gives -104 and +10, trade 3 gives +250 and -5. Both signs occur, so the sums exercise
// the cut at zero as well as the reduction.
double AmountOf(int Trade) { return Trade % 3 ? -100.0 - Trade % 7 : 250.0; }
int64_t QuantityOf(int Trade) { return Trade % 3 ? 10 : -5; }

// Holds the same trades, positions and holdings twice, in the session's store and in an SQLite
// database in memory. Both benchmarks of the previews share it and change only which trades are
// ticked, so each must leave the ticks as Tick set them.
struct Fixture : zyntest::SimulatedSession {
  std::unique_ptr<previewtest::PreviewHost> host;
  std::unique_ptr<QWidget> panel;
  std::unique_ptr<admin::TReportPreviews> previews;
  // Indexed by trade number: the rows are appended in the order of the insert loop, so
  // tradeRows[i] is trade i, the same row as tradeno i in SQLite.
  std::vector<TVyxRecord*> tradeRows;
  sqlite3* db = nullptr;
  // No count equals -1, so the first call of Tick always does its work.
  int ticked = -1;

  Fixture() {
    Start();
    TVyxStore* store = fStore.get();
    TVyxTable* trades = previewtest::AddTrades(store);
    TVyxTable* positions = previewtest::AddPositions(store);
    TVyxTable* holdings = previewtest::AddHoldings(store);
    sqlite3_open(":memory:", &db);
    // The closing BEGIN keeps the 220,000 inserts below in one transaction, which the COMMIT after
    // the loops ends. Without it each insert would be a transaction of its own.
    sqlite3_exec(db,
                 "CREATE TABLE ustrades(tradeno INTEGER PRIMARY KEY, seccode TEXT, account TEXT, bankacc TEXT, "
                 "bank TEXT, curr TEXT, qty INTEGER, amount REAL, ticked INTEGER);"
                 "CREATE TABLE positions(bankacc TEXT, curr TEXT, grp TEXT, planned REAL, maxlimit REAL);"
                 "CREATE TABLE holdings(account TEXT, seccode TEXT, planned INTEGER, limitsell INTEGER);"
                 "BEGIN",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insP = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO positions VALUES(?,?,?,?,0)", -1, &insP, nullptr);
    for (int i = 0; i < kPositions; ++i) {
      positions->Insert({S("FIRM1"), S("SUR"), S("TG") + S(GroupOf(i)), Acc(i), S(GroupOf(i)), rtl::Variant(1000.0),
                         rtl::Variant(500.0), rtl::Variant(0.0)});
      const QByteArray acc = Acc(i).toLatin1();
      // SQLITE_TRANSIENT makes SQLite take its own copy, because the byte array dies at the end of
      // each turn of the loop. The literals can be bound as SQLITE_STATIC since they outlive the
      // statement.
      sqlite3_bind_text(insP, 1, acc.constData(), int(acc.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(insP, 2, "SUR", 3, SQLITE_STATIC);
      sqlite3_bind_text(insP, 3, GroupOf(i), 1, SQLITE_STATIC);
      sqlite3_bind_double(insP, 4, 1000.0);
      sqlite3_step(insP);
      // A statement that has been stepped must be reset before new values can be bound to it for
      // the next row.
      sqlite3_reset(insP);
    }
    sqlite3_finalize(insP);
    sqlite3_stmt* insH = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO holdings VALUES(?,?,100,0)", -1, &insH, nullptr);
    for (int a = 0; a < kAccounts; ++a)
      for (int s = 0; s < kSecurities; ++s) {
        holdings->Insert({S("FIRM1"), Sec(s), TrdAcc(a), Acc(a), S("DEP"), S("U"), rtl::Variant(int64_t(100)),
                          rtl::Variant(int64_t(100)), rtl::Variant(int64_t(0)), rtl::Variant(int64_t(0))});
        const QByteArray acc = TrdAcc(a).toLatin1(), sec = Sec(s).toLatin1();
        sqlite3_bind_text(insH, 1, acc.constData(), int(acc.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insH, 2, sec.constData(), int(sec.size()), SQLITE_TRANSIENT);
        sqlite3_step(insH);
        sqlite3_reset(insH);
      }
    sqlite3_finalize(insH);
    sqlite3_stmt* insT = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO ustrades VALUES(?,?,?,?,?,'SUR',?,?,0)", -1, &insT, nullptr);
    tradeRows.reserve(kTrades);
    for (int i = 0; i < kTrades; ++i) {
      // Account and bank come from the same position number, so a trade joins exactly one position
      // and the grouped sums yield one row for each position touched.
      const int p = PositionOf(i);
      tradeRows.push_back(trades->Insert({rtl::Variant(int64_t(i)), S("B"), Sec(SecurityOf(i)), TrdAcc(AccountOf(i)),
                                          Acc(p), S(BankOf(p)), S("SUR"), S("T0"), rtl::Variant(QuantityOf(i)),
                                          rtl::Variant(AmountOf(i))}));
      const QByteArray sec = Sec(SecurityOf(i)).toLatin1(), acc = TrdAcc(AccountOf(i)).toLatin1(),
                       bank = Acc(p).toLatin1();
      sqlite3_bind_int64(insT, 1, i);
      sqlite3_bind_text(insT, 2, sec.constData(), int(sec.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(insT, 3, acc.constData(), int(acc.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(insT, 4, bank.constData(), int(bank.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(insT, 5, BankOf(p), 3, SQLITE_STATIC);
      sqlite3_bind_int64(insT, 6, QuantityOf(i));
      sqlite3_bind_double(insT, 7, AmountOf(i));
      sqlite3_step(insT);
      sqlite3_reset(insT);
    }
    sqlite3_finalize(insT);
    // The indexes are built once over the loaded rows instead of being maintained through every
    // insert. Those on ustrades start with ticked and continue with the grouping columns, so the
    // ticked trades can be read already in group order. In return, each tick moves an entry in
    // both.
    sqlite3_exec(db,
                 "COMMIT;"
                 "CREATE INDEX t_bank ON ustrades(ticked, bankacc, bank, curr);"
                 "CREATE INDEX t_acc ON ustrades(ticked, account, seccode);"
                 "CREATE INDEX p_key ON positions(bankacc, curr, grp);"
                 "CREATE INDEX h_key ON holdings(account, seccode);",
                 nullptr, nullptr, nullptr);

    host = std::make_unique<previewtest::PreviewHost>(store, fManager.get(), trades);
    panel = std::make_unique<QWidget>();
    previews = std::make_unique<admin::TReportPreviews>(*host, panel.get());
    previews->Build();
  }

  // The previews were built on the host and the panel, so they go first, and the session stops
  // only after everything made from its store is gone.
  ~Fixture() {
    previews.reset();
    panel.reset();
    host.reset();
    sqlite3_close(db);
    Stop();
  }

  // The first Count trades ticked, here and in SQLite.
  void Tick(int Count) {
    // The benchmark library may call a function several times while it looks for an iteration
    // count. Repeated calls with the same count return here, which relies on the benchmarks having
    // taken back their extra tick.
    if (ticked == Count) return;
    host->ticks->Clear();
    host->ticks->Reserve(Count);
    for (int i = 0; i < Count; ++i) host->ticks->Append(tradeRows[size_t(i)]);
    // Clears the previous ticks first, so that going from a larger count to a smaller one leaves
    // none behind.
    sqlite3_exec(db, "UPDATE ustrades SET ticked = 0 WHERE ticked = 1", nullptr, nullptr, nullptr);
    sqlite3_stmt* up = nullptr;
    sqlite3_prepare_v2(db, "UPDATE ustrades SET ticked = 1 WHERE tradeno < ?", -1, &up, nullptr);
    sqlite3_bind_int(up, 1, Count);
    sqlite3_step(up);
    sqlite3_finalize(up);
    ticked = Count;
    // Brings the previews up to date with the bulk change outside the timed loop, so the first
    // timed update follows a single tick.
    previews->UpdatePreviews();
  }
};

// Built on first use, so a filtered run pays only for the data it needs, and not before main has
// made the QApplication that the panel widget requires.
Fixture* gFixture = nullptr;
Fixture& F() {
  if (!gFixture) gFixture = new Fixture;  // freed in main
  return *gFixture;
}

// One more trade ticked, or the same one cleared again, then the previews.
void BM_UpdatePreviewsAfterOneTick(benchmark::State& State) {
  Fixture& f = F();
  const int count = int(State.range(0));
  f.Tick(count);
  // Trade number count is the first one Tick left unticked, so count must stay below kTrades. At
  // 1,000 it brings in a position no ticked trade touches yet; at 10,000 it is a second trade on
  // position 0.
  TVyxRecord* extra = f.tradeRows[size_t(count)];
  bool on = false;
  for (auto _ : State) {
    // Alternating keeps the ticked set at count or count + 1 trades, so the work of an iteration
    // doesn't grow with the number of iterations.
    on = !on;
    if (on) f.host->ticks->Append(extra);
    else f.host->ticks->Remove(extra);
    f.previews->UpdatePreviews();
    benchmark::DoNotOptimize(f.previews->PositionsBreachCount());
  }
  // After an odd number of iterations the extra trade is still ticked. It must go, or the next
  // Tick with the same count would return early with one trade too many.
  if (on) f.host->ticks->Remove(extra);
}
BENCHMARK(BM_UpdatePreviewsAfterOneTick)->Arg(1000)->Arg(10000)->Arg(99999)->Unit(benchmark::kMillisecond);

// The same tick in SQLite, then the expected position of every position and
// holding that ticked trades touch.
void BM_SqliteSumsAfterOneTick(benchmark::State& State) {
  Fixture& f = F();
  const int count = int(State.range(0));
  f.Tick(count);
  sqlite3_stmt* tick = nullptr;
  sqlite3_prepare_v2(f.db, "UPDATE ustrades SET ticked = ? WHERE tradeno = ?", -1, &tick, nullptr);
  sqlite3_stmt* positions = nullptr;
  // Only a net outflow lowers the planned position: MIN cuts a positive sum to zero. With 1,000
  // trades ticked, position 4 has the sum -104 and comes to 896, while position 3 has +250 and
  // stays at 1,000.
  sqlite3_prepare_v2(f.db,
                     "SELECT p.bankacc, p.planned + MIN(s.netto, 0) FROM (SELECT bankacc, bank, curr, SUM(amount) "
                     "AS netto FROM ustrades WHERE ticked = 1 GROUP BY bankacc, bank, curr) s JOIN positions p ON "
                     "p.bankacc = s.bankacc AND p.curr = s.curr AND p.grp = CASE s.bank WHEN 'PQL' THEN 'Y' ELSE "
                     "'T' END",
                     -1, &positions, nullptr);
  sqlite3_stmt* holdings = nullptr;
  // The same rule on quantities: with 1,000 trades ticked, the holding of trade 3 comes to 100 - 5
  // = 95, and that of trade 4, with +10, stays at 100.
  sqlite3_prepare_v2(f.db,
                     "SELECT h.account, h.planned + MIN(s.netto, 0) FROM (SELECT account, seccode, SUM(qty) AS "
                     "netto FROM ustrades WHERE ticked = 1 GROUP BY account, seccode) s JOIN holdings h ON "
                     "h.account = s.account AND h.seccode = s.seccode",
                     -1, &holdings, nullptr);
  bool on = false;
  for (auto _ : State) {
    on = !on;
    sqlite3_bind_int(tick, 1, on ? 1 : 0);
    sqlite3_bind_int(tick, 2, count);
    sqlite3_step(tick);
    sqlite3_reset(tick);
    double sum = 0;
    // Both queries are read to their last row, since SQLite computes rows as they are stepped, and
    // then reset so that the next iteration runs them afresh.
    for (sqlite3_stmt* q : {positions, holdings}) {
      while (sqlite3_step(q) == SQLITE_ROW) sum += sqlite3_column_double(q, 1);
      sqlite3_reset(q);
    }
    benchmark::DoNotOptimize(sum);
  }
  // Unticks the extra trade in the database for the same reason as in the previews' benchmark; the
  // flag left in the table would outlive this function.
  if (on) {
    sqlite3_bind_int(tick, 1, 0);
    sqlite3_bind_int(tick, 2, count);
    sqlite3_step(tick);
  }
  sqlite3_finalize(tick);
  sqlite3_finalize(positions);
  sqlite3_finalize(holdings);
}
BENCHMARK(BM_SqliteSumsAfterOneTick)->Arg(1000)->Arg(10000)->Arg(99999)->Unit(benchmark::kMillisecond);

// ---- Fill of 100,000 rows ----

constexpr int kFillRows = 100000;

// Holds one set of generated rows as a source table with its mirror and as the SQLite tables src
// and dst. The source is filled once, and the benchmarks only copy from it.
struct FillFixture {
  VyxPtr<TVyxTable> source{new TVyxTable(S("SOURCE"))};
  std::unique_ptr<admin::TSynchroVyxTable> mirror;
  sqlite3* db = nullptr;

  FillFixture() {
    TVyxTableColumnList* c = source->Columns();
    c->Add(S("ID"), dtInt64);
    c->Add(S("FIRMID"), dtAnsiString)->SetLength(12);
    c->Add(S("SECCODE"), dtAnsiString)->SetLength(12);
    c->Add(S("QTY"), dtInt64);
    c->Add(S("PRICE"), dtDouble);
    c->Add(S("AMOUNT"), dtDouble);
    source->SetPrimaryKey(S("ID"));
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db,
                 "CREATE TABLE src(id INTEGER PRIMARY KEY, firmid TEXT, seccode TEXT, qty INTEGER, price REAL, "
                 "amount REAL);"
                 "CREATE TABLE dst(id INTEGER PRIMARY KEY, firmid TEXT, seccode TEXT, qty INTEGER, price REAL, "
                 "amount REAL);"
                 "BEGIN",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO src VALUES(?,?,?,?,?,?)", -1, &ins, nullptr);
    for (int i = 0; i < kFillRows; ++i) {
      const QByteArray firm = QStringLiteral("FIRM%1").arg(i % 50).toLatin1(), sec = Sec(i % 300).toLatin1();
      // Both stores get the same values. Row 350 is FIRM0, SEC50, quantity 350, price 110 and
      // amount 12,000.
      source->Insert({rtl::Variant(int64_t(i)), QString::fromLatin1(firm), QString::fromLatin1(sec),
                      rtl::Variant(int64_t(i % 1000)), rtl::Variant(100.0 + i % 17), rtl::Variant(1000.0 * (i % 13))});
      sqlite3_bind_int64(ins, 1, i);
      sqlite3_bind_text(ins, 2, firm.constData(), int(firm.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 3, sec.constData(), int(sec.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int64(ins, 4, i % 1000);
      sqlite3_bind_double(ins, 5, 100.0 + i % 17);
      sqlite3_bind_double(ins, 6, 1000.0 * (i % 13));
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    mirror = std::make_unique<admin::TSynchroVyxTable>(S("$MIRROR$"), source->DefaultView(), QString());
  }
  ~FillFixture() {
    // The mirror was made from the source's default view, so it is released while the source, a
    // member destroyed after this body, still exists.
    mirror.reset();
    sqlite3_close(db);
  }
};

FillFixture* gFill = nullptr;
FillFixture& Fill() {
  if (!gFill) gFill = new FillFixture;  // freed in main
  return *gFill;
}

// Every iteration fills the same mirror, so from the second on Fill meets the rows of the one
// before.
void BM_MirrorFill(benchmark::State& State) {
  FillFixture& f = Fill();
  for (auto _ : State) {
    f.mirror->Fill();
    benchmark::DoNotOptimize(f.mirror->Table()->Records()->Count());
  }
}
BENCHMARK(BM_MirrorFill)->Unit(benchmark::kMillisecond);

// The DELETE is part of the timed work. Without it the second INSERT would collide with the
// primary keys already in dst.
void BM_SqliteInsertSelect(benchmark::State& State) {
  FillFixture& f = Fill();
  for (auto _ : State)
    sqlite3_exec(f.db, "BEGIN; DELETE FROM dst; INSERT INTO dst SELECT * FROM src; COMMIT", nullptr, nullptr, nullptr);
}
BENCHMARK(BM_SqliteInsertSelect)->Unit(benchmark::kMillisecond);

void PrintRatios(const bench::TimesReporter& Times) {
  // These texts must match the Arg values of both preview benchmarks, because they complete the
  // names under which the times are looked up. A size added there prints no ratio until it is
  // added here.
  for (const char* n : {"1000", "10000", "99999"}) {
    const double ours = Times.Time(std::string("BM_UpdatePreviewsAfterOneTick/") + n);
    const double peer = Times.Time(std::string("BM_SqliteSumsAfterOneTick/") + n);
    // A pair is skipped when either time is NaN, so no ratio is printed from half a pair. A ratio
    // below 1 means ours was faster.
    if (std::isnan(ours) || std::isnan(peer)) continue;
    std::printf("previews after one tick, %s ticked: ours %.3f ms, SQLite %.3f ms, ratio %.2f (target 1.00)\n", n,
                ours, peer, ours / peer);
  }
  const double ours = Times.Time("BM_MirrorFill"), peer = Times.Time("BM_SqliteInsertSelect");
  if (!std::isnan(ours) && !std::isnan(peer))
    std::printf("mirror fill of %d rows: ours %.3f ms, SQLite %.3f ms, ratio %.2f (target 1.00)\n", kFillRows, ours,
                peer, ours / peer);
}

}  // namespace

int main(int argc, char** argv) {
  // Qt reads the platform when the QApplication is constructed, so this has to come first. It lets
  // the widgets work without a display, and a platform already set in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int result = bench::RunAndReport(argc, argv, PrintRatios);
  // The fixtures are deleted while app still exists, since one of them owns a widget. One that was
  // never built is a null pointer, which delete ignores.
  delete gFixture;
  delete gFill;
  return result;
}
