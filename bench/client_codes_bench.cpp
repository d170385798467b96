// The client list of the client code frame rebuilt after an account change,
// with accounts linked to clients (50,000 CLIENTCODES, 100,000 links of
// TRDACC_CLIENTCODE, the board's value list of 10,000 codes): the frame lists
// the clients the chosen account is linked to that the value list holds.
// Each iteration switches between two accounts and refreshes once. The peer,
// in the same run: SQLite ":memory:" with the same rows and indexes
// answering the same question. Target: within 2 times SQLite.
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "controls/edit/lookup_combo.h"
#include "elements/client_code_frame.h"
#include "foundation/settings/engine_settings.h"
#include "marketdata/valuesets/value_sets.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/transaction_dialog.h"

namespace {

// Code pads numbers to six digits, so any client index below 1,000,000 yields a code of the same
// length.
constexpr int kClients = 50000;
// The fixture stops adding links at twice this number, 100,000 in total. The rows are not split
// evenly between A and B.
constexpr int kLinksPerAccount = 50000;  // two accounts, 100,000 links
constexpr int kValueList = 10000;

// Code(5) gives "CL000005". The fixed width makes text order equal to numeric order.
QString Code(int I) { return QStringLiteral("CL%1").arg(I, 6, 10, QLatin1Char('0')); }

// Account A links the even clients and every third odd one, account B the
// others, so that both lists are large and differ.
bool LinkedToA(int I) { return I % 2 == 0 || I % 3 == 0; }

// The smallest dialog that can host the frame. The benchmark drives the frame directly through the
// Frame pointer.
class BenchDialog : public transactions::TdlgBaseHB {
public:
  explicit BenchDialog(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
    Frame = new elements::TfrmTransElemTrdAccGroup(this);
  }
  elements::TfrmTransElemTrdAccGroup* Frame;
};

// Members are destroyed in reverse order, so the dialog goes before the sets and the store whose
// raw pointers it was given, and the settings go before their temporary folder.
struct Fixture {
  QTemporaryDir Folder;
  std::unique_ptr<foundation::THBDefaultSettingsManager> Settings;
  table::VyxPtr<table::TVyxStore> Store;
  std::unique_ptr<marketdata::TValueSets> Sets;
  std::unique_ptr<BenchDialog> Dialog;

  // Builds a table whose columns are all strings. The columns are added before the key because Key
  // names them; a compound key is a comma-separated list such as "ACCOUNT,CLIENTCODE".
  static table::TVyxTable* Add(table::TVyxStore* S, const char* Name, std::initializer_list<const char*> Columns,
                               const char* Key) {
    table::TVyxTable* t = S->Tables()->Add(QString::fromLatin1(Name));
    for (const char* c : Columns) t->Columns()->Add(QString::fromLatin1(c), table::dtAnsiString);
    t->SetPrimaryKey(QString::fromLatin1(Key));
    return t;
  }

  Fixture() {
    Settings = std::make_unique<foundation::THBDefaultSettingsManager>(false);
    Settings->SetFolder(Folder.path());
    // The hook captures this plain pointer, so it must be cleared before Settings is destroyed;
    // main does that.
    foundation::THBDefaultSettingsManager* manager = Settings.get();
    foundation::OnGetSettings = [manager] { return manager; };
    Store.reset(new table::TVyxStore(QStringLiteral("HB")));
    table::TVyxTable* boards = Add(Store.get(), "BOARDS", {"BOARDID"}, "BOARDID");
    boards->Insert({rtl::Variant(QStringLiteral("TQBR"))});
    table::TVyxTable* accounts =
        Add(Store.get(), "TRDACC", {"TRDACCID", "FIRMID", "DESCRIPTION", "BANKACCID"}, "TRDACCID");
    for (const char* id : {"A", "B"})
      accounts->Insert({rtl::Variant(QString::fromLatin1(id)), rtl::Variant(QString()),
                        rtl::Variant(QStringLiteral("Acc")), rtl::Variant(QString())});
    table::TVyxTable* clients = Add(Store.get(), "CLIENTCODES", {"CLIENTCODE", "DETAILS"}, "CLIENTCODE");
    table::TVyxTable* links = Add(Store.get(), "TRDACC_CLIENTCODE", {"ACCOUNT", "CLIENTCODE"}, "ACCOUNT,CLIENTCODE");
    // Even clients get one link, to A. Odd clients get two, one to each account: client 3 goes to
    // A and then B, client 5 to B and then A. A ends with all 50,000 clients and B with the 25,000
    // odd ones.
    for (int i = 0; i < kClients; ++i) {
      clients->Insert({rtl::Variant(Code(i)), rtl::Variant(QStringLiteral("Client"))});
      links->Insert({rtl::Variant(QString::fromLatin1(LinkedToA(i) ? "A" : "B")), rtl::Variant(Code(i))});
      // The second link of every client goes to the other account for half of them.
      if (i % 2 == 1)
        links->Insert({rtl::Variant(QString::fromLatin1(LinkedToA(i) ? "B" : "A")), rtl::Variant(Code(i))});
    }
    // The loop above makes 75,000 links. This one adds 25,000 for account C, which has no TRDACC
    // row and is never chosen, so they only add bulk to the link table.
    for (int i = 0; links->Records()->Count() < 2 * kLinksPerAccount; ++i)
      links->Insert({rtl::Variant(QStringLiteral("C")), rtl::Variant(Code(i))});
    Sets = std::make_unique<marketdata::TValueSets>();
    Sets->Add(std::make_unique<marketdata::TValueSet>(marketdata::vstClientCodes, QStringLiteral("Client"),
                                                      QStringLiteral("CLIENTCODES"), QStringLiteral("CLIENTCODE"),
                                                      QStringLiteral("CLIENTCODE"),
                                                      QStringLiteral("CLIENTCODE,DETAILS"), QString(), true));
    marketdata::TValueList* list = Sets->GetSet(marketdata::vstClientCodes)->EnsureList(QStringLiteral("TQBR"));
    // The step is 50,000 / 10,000 = 5, so the list holds clients 0, 5, 10 and so on up to 49,995,
    // spread over the whole code range.
    for (int i = 0; i < kValueList; ++i) list->Include(Code(i * (kClients / kValueList)));
    // The class must be registered under this name before CreateHBDialog asks for it. The
    // static_cast below relies on the name standing for BenchDialog.
    transactions::RegisterHBDialog<BenchDialog>(QStringLiteral("TdlgBenchClients"));
    Dialog.reset(static_cast<BenchDialog*>(transactions::CreateHBDialog(
        QStringLiteral("TdlgBenchClients"), nullptr, nullptr, Store.get(), Sets.get(), transactions::dmEnter)));
    // Record 0 is the only board, TQBR, the same name the value list was stored under.
    Dialog->BoardChanged(boards->Records()->GetRecord(0));
    marketdata::TValueSetTypes kinds;
    kinds.Include(marketdata::vstClientCodes);
    Dialog->Frame->ValueSetChanged(true, kinds);
  }
};

// Made at the first benchmark, ended in main while the application still exists.
std::unique_ptr<Fixture> gFixture;

// Builds the fixture on first use. Both benchmarks call this before their timed loop, so the cost
// of filling the tables is not measured.
Fixture& TheFixture() {
  if (!gFixture) gFixture = std::make_unique<Fixture>();
  return *gFixture;
}

void BM_FrameClientList(benchmark::State& State) {
  Fixture& f = TheFixture();
  int flip = 0;
  int64_t listed = 0;
  for (auto _ : State) {
    // The first pass selects B, the next A, and so on, so each pass after the first is a real
    // account change. Forty passes end on A.
    f.Dialog->Frame->lcTrdAcc->SetKeyValue(QString::fromLatin1(flip++ % 2 ? "A" : "B"));
    listed = f.Dialog->Frame->lcClient->ListSource()->Records()->Count();
    benchmark::DoNotOptimize(listed);
  }
  // Holds the count of the last pass only, which is for account A.
  State.counters["listed"] = double(listed);
}
// The fixed count becomes part of the reported name, "BM_FrameClientList/iterations:40", which
// PrintRatios looks up.
BENCHMARK(BM_FrameClientList)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_SqliteClientList(benchmark::State& State) {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_exec(db,
               "CREATE TABLE clientcodes(code TEXT PRIMARY KEY, details TEXT);"
               "CREATE TABLE links(account TEXT, code TEXT, PRIMARY KEY(account, code));"
               "CREATE TABLE valuelist(code TEXT PRIMARY KEY);",
               nullptr, nullptr, nullptr);
  // One transaction around all the inserts avoids a commit per row.
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  Fixture& f = TheFixture();
  // Copies the first Columns columns of a table, in column order, through one prepared insert.
  // Parameters count from 1, hence c + 1. SQLITE_TRANSIENT makes SQLite take its own copy, since
  // text dies at the end of each pass.
  const auto copy = [db](table::TVyxTable* Table, const char* Sql, int Columns) {
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, Sql, -1, &insert, nullptr);
    for (int i = 0; i < Table->Records()->Count(); ++i) {
      table::TVyxRecord* row = Table->Records()->GetRecord(i);
      for (int c = 0; c < Columns; ++c) {
        const QByteArray text = row->GetDataN(Table->Columns()->GetItem(c)->Name()).ToString().toUtf8();
        sqlite3_bind_text(insert, c + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
      }
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
  };
  copy(f.Store->Tables()->FindTable(QStringLiteral("CLIENTCODES")), "INSERT INTO clientcodes VALUES(?, ?)", 2);
  copy(f.Store->Tables()->FindTable(QStringLiteral("TRDACC_CLIENTCODE")), "INSERT INTO links VALUES(?, ?)", 2);
  sqlite3_stmt* value = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO valuelist VALUES(?)", -1, &value, nullptr);
  // Repeats the codes the fixture put in its value list, so both sides filter by the same 10,000
  // codes.
  for (int i = 0; i < kValueList; ++i) {
    const QByteArray code = Code(i * (kClients / kValueList)).toUtf8();
    sqlite3_bind_text(value, 1, code.constData(), int(code.size()), SQLITE_TRANSIENT);
    sqlite3_step(value);
    sqlite3_reset(value);
  }
  sqlite3_finalize(value);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_stmt* query = nullptr;
  // An account without links would list the whole value list. A and B both have links, so the
  // second condition decides: A yields 10,000 codes, B the 5,000 odd multiples of five.
  sqlite3_prepare_v2(db,
                     "SELECT c.code FROM clientcodes c JOIN valuelist v ON v.code = c.code "
                     "WHERE NOT EXISTS (SELECT 1 FROM links WHERE account = ?1) "
                     "OR EXISTS (SELECT 1 FROM links l WHERE l.account = ?1 AND l.code = c.code) ORDER BY c.code",
                     -1, &query, nullptr);
  int flip = 0;
  int64_t listed = 0;
  for (auto _ : State) {
    // The literals outlive the statement, so SQLITE_STATIC needs no copy. The order of accounts
    // matches BM_FrameClientList.
    sqlite3_bind_text(query, 1, flip++ % 2 ? "A" : "B", 1, SQLITE_STATIC);
    listed = 0;
    while (sqlite3_step(query) == SQLITE_ROW) {
      benchmark::DoNotOptimize(sqlite3_column_text(query, 0));
      ++listed;
    }
    // A stepped statement must be reset before a new account can be bound to it.
    sqlite3_reset(query);
  }
  State.counters["listed"] = double(listed);
  // The statement goes first, because sqlite3_close refuses to close a connection with unfinalized
  // statements.
  sqlite3_finalize(query);
  sqlite3_close(db);
}
BENCHMARK(BM_SqliteClientList)->Unit(benchmark::kMillisecond)->Iterations(40);

void PrintRatios(const bench::TimesReporter& Times) {
  const double ours = Times.Time("BM_FrameClientList/iterations:40");
  const double peer = Times.Time("BM_SqliteClientList/iterations:40");
  std::printf("client list after an account change: ours %.3f ms, SQLite %.3f ms, ratio %.2f (target 2.00)\n", ours,
              peer, ours / peer);
}

}  // namespace

int main(int argc, char** argv) {
  // QApplication reads the platform when it is constructed, so the default must be set before it.
  // A value already in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int result = bench::RunAndReport(argc, argv, PrintRatios);
  // The fixture is empty if no benchmark ran. Otherwise the dialog goes first, while its class,
  // store and settings still exist, and the hook is cleared before reset destroys the manager it
  // returns.
  if (gFixture) {
    gFixture->Dialog.reset();
    transactions::UnregisterTransactionDialogClass(QStringLiteral("TdlgBenchClients"));
    foundation::OnGetSettings = {};
  }
  gFixture.reset();
  return result;
}
