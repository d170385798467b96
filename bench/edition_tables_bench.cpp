// The edition's row completion and direction cells on the hot paths.
// Refresh: 10 packets of one 1,000-row block of orders and one of trades
// (10,000 rows of each), decoded and applied through the client's packet
// handler with the edition storage's accessors observing ORDERS and TRADES
// (floating-rate flag, benchmark value of every row that names a benchmark,
// the trade-type test), against the same packets without the accessors.
// Painting: 100,000 BUYSELL.TEXT cells of orders on a CCP REPO board and an
// ordinary one, each formatted by the buy/sell formatter and given its side
// by the buy/sell renderer, against the plain text of the same column; and
// the same with the orders table changing before each pass over its rows.
// Target: each ratio <= 1.3 (the changing pair is shown, not targeted).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "connection/session/client_factory.h"
#include "connection/session/facade.h"
#include "connection/session/refresh_packets.h"
#include "connection/session/session_prompts.h"
#include "edition/edition_texts.h"
#include "edition/kv_formatters.h"
#include "edition/kv_storage.h"
#include "foundation/text/message_catalogue.h"
#include "foundation/text/translator.h"
#include "edition/positions_services.h"
#include "marketdata/decoding/opened_tables.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/fake_facade.h"
#include "marketdata/store/store_builder.h"
#include "ratio_reporter.h"
#include "refresh_blocks.h"
#include "support/description_builder.h"
#include "table/column.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "wire/data_block.h"
#include "wire/interface_model.h"

using namespace marketdata;
using mdtest::Field;

namespace {

// The program's choice: the language texts compiled in, made before main.
[[maybe_unused]] const bool kResourceTranslator =
    (foundation::TranslatorClass = &foundation::MakeTranslator<foundation::TZarelResourceTranslator>, true);

constexpr int kPackets = 10;
constexpr int kBatch = 1'000;
constexpr int kCells = 100'000;

using sim::FieldType;

std::vector<sim::FieldDef> OrdersFields() {
  return {Field("ORDERNO", FieldType::Integer, 10, sim::kFieldKey), Field("SECBOARD", FieldType::Char, 4),
          Field("SECCODE", FieldType::Char, 12), Field("BUYSELL", FieldType::Char, 1),
          Field("PRICE", FieldType::Float, 9), Field("QUANTITY", FieldType::Integer, 8),
          Field("VALUE", FieldType::Fixed, 14, 0, 2), Field("STATUS", FieldType::Char, 1),
          Field("ORDERTIME", FieldType::Time, 6), Field("ACCOUNT", FieldType::Char, 12),
          Field("CLIENTCODE", FieldType::Char, 12), Field("FIRMID", FieldType::Char, 12),
          Field("SETTLEDATE", FieldType::Date, 8), Field("BENCHMARK", FieldType::Char, 4),
          Field("FLOATINGRATE", FieldType::Char, 1), Field("BENCHMARKVALUE", FieldType::Fixed, 10, 0, 4)};
}

std::vector<sim::FieldDef> TradesFields() {
  return {Field("TRADENO", FieldType::Integer, 10, sim::kFieldKey), Field("ORDERNO", FieldType::Integer, 10),
          Field("SECBOARD", FieldType::Char, 4), Field("SECCODE", FieldType::Char, 12),
          Field("BUYSELL", FieldType::Char, 1), Field("TRADETYPE", FieldType::Char, 1),
          Field("PRICE", FieldType::Float, 9), Field("QUANTITY", FieldType::Integer, 8),
          Field("VALUE", FieldType::Fixed, 14, 0, 2), Field("TRADETIME", FieldType::Time, 6),
          Field("ACCOUNT", FieldType::Char, 12), Field("FIRMID", FieldType::Char, 12),
          Field("SETTLEDATE", FieldType::Date, 8), Field("BENCHMARK", FieldType::Char, 4),
          Field("BENCHMARKVALUE", FieldType::Fixed, 10, 0, 4)};
}

// The tables the accessors bind besides the two that stream.
std::vector<sim::MessageDef> ReferenceTables() {
  return {mdtest::Table("BOARDS", {Field("BOARDID", FieldType::Char, 4, sim::kFieldKey),
                                   Field("ORDERMETHODS", FieldType::Integer, 10)}),
          mdtest::Table("SECURITIES",
                        {Field("SECBOARD", FieldType::Char, 4, sim::kFieldKey),
                         Field("SECCODE", FieldType::Char, 12, sim::kFieldKey), Field("MARKETCODE", FieldType::Char, 4),
                         Field("ISIN", FieldType::Char, 12), Field("REGNUMBER", FieldType::Char, 20),
                         Field("FACEUNIT", FieldType::Char, 4), Field("CURRENCYID", FieldType::Char, 4),
                         Field("INSTRID", FieldType::Char, 4), Field("INSTRTYPE", FieldType::Char, 1),
                         Field("SECTYPE", FieldType::Char, 1), Field("QUOTEBASIS", FieldType::Char, 1),
                         Field("LISTLEVEL", FieldType::Integer, 1), Field("PREVWAPRICE", FieldType::Float, 9),
                         Field("SETTLECODE", FieldType::Char, 12), Field("SETTLEDATE1", FieldType::Date, 8),
                         Field("SETTLEDATE2", FieldType::Date, 8), Field("TRADINGSTATUS", FieldType::Char, 1),
                         // What the market's securities accessor requires.
                         Field("SHORTNAME", FieldType::Char, 10), Field("FACEVALUE", FieldType::Float, 9),
                         Field("LOTSIZE", FieldType::Integer, 8), Field("ASSET", FieldType::Char, 10),
                         Field("DECIMALS", FieldType::Integer, 1), Field("MINSTEP", FieldType::Float, 9)}),
          mdtest::Table("NEGDEALS", {Field("DEALNO", FieldType::Integer, 10, sim::kFieldKey),
                                     Field("SECBOARD", FieldType::Char, 4), Field("SECCODE", FieldType::Char, 12),
                                     Field("SETTLEDATE", FieldType::Date, 8)}),
          mdtest::Table("ALL_TRADES", {Field("TRADENO", FieldType::Integer, 10, sim::kFieldKey),
                                       Field("SECBOARD", FieldType::Char, 4), Field("SECCODE", FieldType::Char, 12),
                                       Field("SETTLEDATE", FieldType::Date, 8)})};
}

struct NullPrompts : connection::IConnectionPrompts {
  int FatalReport(const connection::TZynClient&, const connection::TFatalReport&) override { return 0; }
  bool TimeSyncFailed(const QString&) override { return false; }
  void JobAnswered(QWidget*, const QString&, bool, const QString&) override {}
  void JobFailed(QWidget*, const QString&, const QString&, const QString&) override {}
  void LoggingFolder(QWidget*, const QString&) override {}
};

struct Rights : connection::IFacadeRights {
  bool RoleKnown() override { return true; }
};

// The positions module's answer; a table lookup stands in for its work.
struct Positions : edition::IPositionsServices {
  bool IsDepositAccount(const rtl::Variant&, const rtl::Variant&) override { return false; }
  double DefaultCcpRepoDiscount(table::TVyxRecord*) override { return 0; }
  double GetRcRub(const QString&, rtl::TDateTime) override { return 0; }
  double GetBenchmarkValue(bool, const QString& Benchmark, rtl::TDateTime) override {
    return Benchmark == QLatin1String("SIMR") ? 7.5 : 7.8;
  }
};

struct Streamed {
  std::vector<sim::FieldDef> output;
  TZarelMessage* message = nullptr;
  table::TVyxTable* vyx = nullptr;
  TOpenedTable* opened = nullptr;
};

struct Session {
  rtl::Ref<mdtest::SelfHost> host{new mdtest::SelfHost};
  std::unique_ptr<TZarelIface> iface;
  table::VyxPtr<table::TVyxStore> store;
  TTableList list;
  Streamed tables[2];
  struct Parts : connection::TNullRefreshClientParts {
    explicit Parts(Session& S) : s(S) {}
    TZarelIface* Iface() override { return s.iface.get(); }
    Session& s;
  } parts{*this};
  connection::TNullRefreshBookkeeping bookkeeping;
  std::unique_ptr<connection::TRefreshPacketHandler> packets;
  std::unique_ptr<connection::TIvraManager> manager;
  std::unique_ptr<edition::TKvStorage> storage;

  explicit Session(bool Observed) {
    static int stores = 0;
    tables[0].output = OrdersFields();
    tables[1].output = TradesFields();
    sim::InterfaceDef d;
    d.Name = "BENCH";
    d.Tables.push_back(mdtest::Table("ORDERS", tables[0].output, sim::kTableUpdateable));
    d.Tables.push_back(mdtest::Table("TRADES", tables[1].output, sim::kTableUpdateable));
    for (sim::MessageDef& t : ReferenceTables()) d.Tables.push_back(std::move(t));
    iface = mdtest::Load(d, 3, nullptr, host.get());
    store.reset(new table::TVyxStore(QStringLiteral("EditionTablesBench%1").arg(++stores)));
    for (int i = 0; i < iface->Tables()->Count(); ++i) {
      TZarelMessage* m = iface->Tables()->GetMessage(i);
      table::TVyxTable* vyx = TStoreBuilder::CreateVyxTable(*m, m->Name(), m->Output(), store.get());
      if (i < 2) {
        Streamed& t = tables[i];
        t.message = m;
        t.vyx = vyx;
        t.opened = list.Add(m->Name(), QString(), QString(), m);
        t.opened->SetStatus(tosOpened);
        t.opened->SetHandle(i);
      }
    }
    packets = std::make_unique<connection::TRefreshPacketHandler>(
        connection::TRefreshPacketNeighbours{parts, bookkeeping, &list});
    if (Observed) {
      auto factory = std::make_unique<connection::TIvraClientFactory>(
          [](rtl::Ref<foundation::IPostMessageListener>) -> std::shared_ptr<connection::TZynThread> { return {}; });
      manager = connection::ComposeIvraManager(nullptr, store.get(), std::move(factory), nullptr, rights);
      storage = std::make_unique<edition::TKvStorage>();
      storage->CreateAccessors(manager.get());
    }
  }
  ~Session() {
    storage.reset();
    manager.reset();
    packets.reset();
    for (int i = 0; i < iface->Tables()->Count(); ++i) iface->Tables()->GetMessage(i)->Reset();
    store.reset();
  }
  Rights rights;
};

sim::Cell CellFor(const sim::FieldDef& F, int I) {
  switch (F.Type) {
    case FieldType::Integer: return F.Size < 4 ? std::to_string(1 + I % 9) : std::to_string(100 + I % 1000);
    case FieldType::Float: return "1" + std::to_string(I % 90) + ".25";
    case FieldType::Fixed: return F.Name == "BENCHMARKVALUE" ? std::string() : std::to_string(1000 + I) + ".50";
    case FieldType::Time: return std::string("101500");
    case FieldType::Date: return std::string("20240105");
    default:
      if (F.Name == "BUYSELL") return std::string(I % 2 ? "B" : "S");
      // Half the rows are REPO trades with a benchmark, half ordinary ones without.
      if (F.Name == "TRADETYPE") return std::string(I % 2 ? "G" : "T");
      if (F.Name == "BENCHMARK") return I % 2 ? std::string(I % 4 == 1 ? "SIMR" : "SIMW") : std::string();
      if (F.Name == "FLOATINGRATE") return std::string();
      if (F.Size == 1) return std::string("O");
      if (F.Name == "SECBOARD") return std::string(I % 2 ? "RPEQ" : "SMST");
      if (F.Name == "SECCODE") return "SEC" + std::to_string(I % 50);
      return F.Name.substr(0, 3) + std::to_string(I % 97);
  }
}

// The packets of a session: each one block of orders and one of trades.
std::vector<QByteArray> Packets(const Session& S) { return benchdata::RefreshPackets(S, kPackets, kBatch, CellFor); }

void Refresh(benchmark::State& State, bool Observed) {
  Positions positions;
  edition::SetPositionsServices(&positions);
  for (auto _ : State) {
    State.PauseTiming();
    auto session = std::make_unique<Session>(Observed);
    std::vector<QByteArray> packets = Packets(*session);
    State.ResumeTiming();
    for (int p = 0; p < kPackets; ++p) {
      connection::TRefreshPacket packet(std::move(packets[size_t(p)]), true);
      session->packets->HandleRefreshPacket(packet);
    }
    session->iface->UnlockTables();
    State.PauseTiming();
    for (const Streamed& t : session->tables)
      if (t.vyx->Records()->Count() != kPackets * kBatch) State.SkipWithError("rows lost");
    if (Observed && session->tables[1].vyx->PrimaryView()->Records()->GetItem(1)->GetIsNullN("BENCHMARKVALUE"))
      State.SkipWithError("the accessors did not complete the trades");
    session.reset();
    State.ResumeTiming();
  }
  edition::SetPositionsServices(nullptr);
  State.SetItemsProcessed(int64_t(State.iterations()) * kPackets * kBatch * 2);
}

void BM_RefreshWithAccessors(benchmark::State& State) { Refresh(State, true); }
void BM_RefreshPlain(benchmark::State& State) { Refresh(State, false); }

// 1,000 orders, half on the CCP REPO board, with the boards and securities
// the formatter reads, and the market installed as the facade's.
struct Cells {
  Session session{false};
  mdtest::FakeFacade facade;
  table::TVyxTable* orders = nullptr;
  table::TVyxColumn* text = nullptr;
  table::TVyxColumn* code = nullptr;
  Cells() {
    auto add = [this](const char* Table, std::initializer_list<std::pair<const char*, rtl::Variant>> Values) {
      table::TVyxTable* t = session.store->Tables()->FindTable(QString::fromLatin1(Table));
      table::VyxPtr<table::TVyxRecord> row(t->NewRow(true));
      for (const auto& [name, value] : Values) row->SetDataN(QString::fromLatin1(name), value);
      t->Records()->Add(std::move(row));
    };
    // Both boards chosen by the user: the order methods of others read 0.
    add("BOARDS", {{"BOARDID", QStringLiteral("SMST")}, {"ORDERMETHODS", int64_t(3)}, {"SYS_USERSTATUS", true}});
    add("BOARDS",
        {{"BOARDID", QStringLiteral("RPEQ")}, {"ORDERMETHODS", int64_t(0x300003)}, {"SYS_USERSTATUS", true}});
    for (int i = 0; i < 50; ++i)
      for (const char* board : {"SMST", "RPEQ"})
        add("SECURITIES", {{"SECBOARD", QString::fromLatin1(board)},
                           {"SECCODE", QStringLiteral("SEC%1").arg(i)},
                           {"MARKETCODE", QString::fromLatin1(i % 5 ? "FNDT" : "GCDP")},
                           {"INSTRTYPE", QStringLiteral(" ")}});
    facade.Iface = session.iface.get();
    SetIvraFacade(&facade);
    // The market's table accessors and security arithmetic, which answer the
    // boards' order methods, as a session's store creation makes them; bound
    // by the rules of a secondary store, which let the reference tables the
    // fixture does not need (currencies, firms, users ...) be absent.
    session.iface->SetStores(session.store.get(), nullptr);
    session.iface->CreateTableAccessors(session.store.get());
    std::vector<QByteArray> packets = Packets(session);
    connection::TRefreshPacket packet(std::move(packets[0]), true);
    session.packets->HandleRefreshPacket(packet);
    session.iface->UnlockTables();
    orders = session.tables[0].vyx;
    code = orders->Columns()->Find(QStringLiteral("BUYSELL"));
    text = orders->Columns()->Find(QStringLiteral("BUYSELL.TEXT"));
    if (!text) text = code;
  }
  ~Cells() {
    SetIvraFacade(nullptr);
    session.iface->FreeTableAccessors();
  }
};

// A grid's repaint between two refreshes paints rows of an unchanged table;
// after a refresh the orders have changed. Changing: one order is posted
// again before each pass over the rows, so that every pass is the first paint
// after a change of the table (the peer pays the same posts).
void TouchOrder(table::TVyxRecord* Row, int Pass) {
  Row->Edit();
  Row->SetDataN(QStringLiteral("QUANTITY"), int64_t(1 + Pass % 7));
  Row->Post();
}

void CellsFormatted(benchmark::State& State, bool Changing) {
  Cells cells;
  rtl::Ref<edition::TBuySellFormatter> formatter(new edition::TBuySellFormatter(cells.code));
  rtl::Ref<edition::TKVBuySellRenderer> renderer(new edition::TKVBuySellRenderer(cells.code));
  table::TVyxView* view = cells.orders->PrimaryView();
  const int rows = view->Records()->Count();
  // The cells must show what the fixture means: ordinary, REPO and deposit REPO rows.
  bool kinds[6] = {};
  for (int i = 0; i < rows; ++i) kinds[formatter->Kind(view->Records()->GetItem(i))] = true;
  if (!kinds[edition::bskNorm] || !kinds[edition::bskRepo] || !kinds[edition::bskDpRp])
    State.SkipWithError("the fixture lacks ordinary, REPO or deposit REPO rows");
  for (auto _ : State) {
    for (int i = 0; i < kCells; ++i) {
      if (Changing && i % rows == 0) TouchOrder(view->Records()->GetItem(0), i / rows);
      table::TVyxRecord* row = view->Records()->GetItem(i % rows);
      QString text = formatter->Format(cells.text, row, rtl::Variant());
      benchmark::DoNotOptimize(text);
      char16_t side = renderer->GetBuySell(cells.code, row);
      benchmark::DoNotOptimize(side);
    }
  }
  State.SetItemsProcessed(int64_t(State.iterations()) * kCells);
}

void CellsPlain(benchmark::State& State, bool Changing) {
  Cells cells;
  table::TVyxView* view = cells.orders->PrimaryView();
  const int rows = view->Records()->Count();
  for (auto _ : State) {
    for (int i = 0; i < kCells; ++i) {
      if (Changing && i % rows == 0) TouchOrder(view->Records()->GetItem(0), i / rows);
      table::TVyxRecord* row = view->Records()->GetItem(i % rows);
      QString text = row->Format(cells.text);
      benchmark::DoNotOptimize(text);
    }
  }
  State.SetItemsProcessed(int64_t(State.iterations()) * kCells);
}

void BM_CellsFormatted(benchmark::State& State) { CellsFormatted(State, false); }
void BM_CellsPlain(benchmark::State& State) { CellsPlain(State, false); }
void BM_CellsFormattedOrdersChanging(benchmark::State& State) { CellsFormatted(State, true); }
void BM_CellsPlainOrdersChanging(benchmark::State& State) { CellsPlain(State, true); }

}  // namespace

BENCHMARK(BM_RefreshWithAccessors)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RefreshPlain)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CellsFormatted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CellsPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CellsFormattedOrdersChanging)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CellsPlainOrdersChanging)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  NullPrompts prompts;
  connection::SetConnectionPrompts(&prompts);
  // The program's language texts, so that the cells read what a user reads.
  foundation::Translator().SetLanguage(QStringLiteral("English"));
  edition::InitEditionTexts();
  const int result = bench::RunAndReport(argc, argv, [](const bench::TimesReporter& R) {
    auto ratio = [&R](const char* Ours, const char* Peer, const char* Target) {
      if (R.Has(Ours) && R.Has(Peer))
        std::printf("%-60s %6.2f  (%s)\n", (std::string(Ours) + " / " + Peer).c_str(), R.Time(Ours) / R.Time(Peer),
                    Target);
    };
    ratio("BM_RefreshWithAccessors/iterations:5", "BM_RefreshPlain/iterations:5", "target <= 1.3");
    ratio("BM_CellsFormatted", "BM_CellsPlain", "target <= 1.3");
    ratio("BM_CellsFormattedOrdersChanging", "BM_CellsPlainOrdersChanging", "first paints after a change");
  });
  connection::SetConnectionPrompts(nullptr);
  return result;
}
