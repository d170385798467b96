// The main window's securities observer under a refresh burst: the simulated
// market's store as a session builds it, with 10,000 securities over its
// three boards, and a refresh packet of 10,000 partial SECURITIES rows,
// decoded and applied through the client's packet handler, its held
// notifications released and the events processed once, as a live session's
// refresh does. Each row moves LAST, LASTCHANGE, BID and OFFER (so every row
// is highlighted: the observer's worst case); one row in ten is a trade that
// also moves VOLTODAY and VALTODAY, whose increase goes to its board's
// VALTODAY at the row's cross rate (for one security in seven, a dollar one
// without a cross rate, at the CURRENCY rate the first time). The fields'
// change indexes are set here as a configuration's ChangeIndex sets them:
// LAST and LASTCHANGE bit 1, VALTODAY bit 2.
// The main window is made offscreen over the simulated trading system by the
// shell tests' kit; its store "HB" is filled as a session's store is, and its
// securities observer (SecuritiesRecordChanged behind a TMessageObserver) is
// attached once the window has cached its column handles.
// Ours: the packet with the window's observer attached. The peer: the same
// packets on the same store, the window open, no observer; same run.
// Target: with / without <= 1.25.
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "connection/session/refresh_packets.h"
#include "forms/forms_test_helpers.h"
#include "foundation/tables/change_highlighter.h"
#include "marketdata/config/config_documents.h"
#include "marketdata/decoding/opened_tables.h"
#include "marketdata/description/cell_renderers.h"
#include "marketdata/description/interface_buffer.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/store/store_builder.h"
#include "market/market_file.h"
#include "rtl/scope_guard.h"
#include "rtl/xml_document.h"
#include "shell/main_window.h"
#include "shell/main_window_test_kit.h"
#include "support/description_builder.h"
#include "table/fixed/fixed.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "wire/data_block.h"
#include "wire/interface_model.h"

using namespace marketdata;

namespace {

constexpr int kSecurities = 10'000;
constexpr int kUpdates = 10'000;  // rows of the measured packet
constexpr int kTradeEvery = 10;   // one row in ten changes VALTODAY
constexpr int kLoadBlock = 2'000; // rows per block while loading
constexpr int kUsdEvery = 7;      // a dollar security without a cross rate, whose rate CURRENCY gives

QString S(const char* Text) { return QString::fromLatin1(Text); }

// The simulated market's description of a table.
sim::MessageDef MarketTable(const sim::MarketFile& Market, const char* Name) {
  const sim::MessageDef* def = Market.Iface.FindTable(Name);
  if (def == nullptr) {
    std::fprintf(stderr, "the simulated market has no %s\n", Name);
    std::exit(1);
  }
  return *def;
}

const char* const kBoards[] = {"SMST", "SMBD", "SMNG"};

// A session's reference tables filled through the packet handler, and the
// refresh packets of the benchmark.
struct Session {
  rtl::Ref<mdtest::SelfHost> host{new mdtest::SelfHost};
  std::unique_ptr<TZarelIface> iface;
  table::TVyxStore* store;
  TTableList list;
  sim::MessageDef securitiesDef, boardsDef, currencyDef;
  TZarelMessage* securities = nullptr;
  TOpenedTable* opened[3] = {};
  struct Parts : connection::TNullRefreshClientParts {
    explicit Parts(Session& S) : s(S) {}
    TZarelIface* Iface() override { return s.iface.get(); }
    Session& s;
  } parts{*this};
  connection::TNullRefreshBookkeeping bookkeeping;
  std::unique_ptr<connection::TRefreshPacketHandler> packets;
  int round = 0;

  // Fills Store (the main window's store "HB", whose facade is the installed one).
  explicit Session(table::TVyxStore* Store) : store(Store) {
    marketdata::RegisterBaseConfiguration();
    marketdata::RegisterEditionConfiguration();
    marketdata::RegisterAuxConfiguration();
    marketdata::RegisterStoreRenderers();
    const sim::MarketFile market = sim::LoadMarketFile(ZYNSRL_MARKET_FILE);
    securitiesDef = MarketTable(market, "SECURITIES");
    boardsDef = MarketTable(market, "BOARDS");
    currencyDef = MarketTable(market, "CURRENCY");
    // The whole market's description and store, made as a session makes them after its logon.
    const std::string bytes = mdtest::Encode(market.Iface, 3);
    iface = std::make_unique<TZarelIface>(rtl::Ref<IZarelIfaceHost>(host.get()), nullptr, nullptr,
                                          QStringList{S("HB")});
    host->Own = iface.get();
    TZynBuf buf(bytes.data(), int64_t(bytes.size()));
    iface->LoadFromBuf(buf, 3);
    securities = iface->Tables()->FindMessage(S("SECURITIES"));
    rtl::XmlDocument config;
    config.LoadFromText(S("<Table Name=\"SECURITIES\"><Field Name=\"LAST\" ChangeIndex=\"2\"/>"
                          "<Field Name=\"LASTCHANGE\" ChangeIndex=\"2\"/><Field Name=\"VALTODAY\" ChangeIndex=\"4\"/></Table>"));
    securities->Configure(config.DocumentElement());
    TStoreBuilder::CreateVyxStore(*iface, store, store, true);
    TStoreBuilder::PopulateEnums(*iface, store);
    const char* const names[] = {"SECURITIES", "BOARDS", "CURRENCY"};
    for (int i = 0; i < 3; ++i) {
      TZarelMessage* m = iface->Tables()->FindMessage(S(names[i]));
      opened[i] = list.Add(m->Name(), QString(), QString(), m);
      opened[i]->SetStatus(tosOpened);
      opened[i]->SetHandle(i);
    }
    packets = std::make_unique<connection::TRefreshPacketHandler>(
        connection::TRefreshPacketNeighbours{parts, bookkeeping, &list});
    Apply(Packet({Block(1, SeedRows(boardsDef, market)), Block(2, SeedRows(currencyDef, market))}));
    for (int first = 0; first < kSecurities; first += kLoadBlock) {
      std::vector<std::string> rows;
      for (int i = first; i < first + kLoadBlock; ++i) rows.push_back(SecurityRow(i));
      Apply(Packet({Block(0, rows)}));
    }
  }
  ~Session() {
    // The description's helpers hold the store's tables: it goes first, then
    // the tables, as when the client's session ends.
    packets.reset();
    iface.reset();
    store->Reset();
  }

  table::TVyxTable* Table(const char* Name) const { return store->Tables()->FindTable(S(Name)); }

  // The market file's own rows of a table, as full rows.
  static std::vector<std::string> SeedRows(const sim::MessageDef& Def, const sim::MarketFile& Market) {
    std::vector<std::string> rows;
    for (const sim::RowDef& r : Market.Rows) {
      if (r.Interface != 0 || r.Table != Def.Name) continue;
      std::vector<sim::Cell> cells(Def.Output.size());
      for (const auto& [name, value] : r.Values) cells.at(size_t(Def.OutputIndex(name))) = value;
      rows.push_back(sim::EncodeRow(Def.Output, cells, {}, 2));
    }
    return rows;
  }

  // Security I as first loaded: a full row.
  std::string SecurityRow(int I) const {
    const bool usd = I % kUsdEvery == 0;
    std::vector<sim::Cell> cells(securitiesDef.Output.size());
    auto set = [&](const char* Name, std::string Value) { cells.at(size_t(securitiesDef.OutputIndex(Name))) = Value; };
    set("SECBOARD", kBoards[I % 3]);
    set("SECCODE", "S" + std::to_string(I));
    set("DECIMALS", "2");
    set("MINSTEP", "0.01");
    set("LOTSIZE", "10");
    set("MARKETCODE", "FNDT");
    set("SHORTNAME", "Security " + std::to_string(I));
    set("SECNAME", "Simulated security " + std::to_string(I));
    set("CURRENCYID", usd ? "USD" : "SUR");
    set("FACEUNIT", usd ? "USD" : "SUR");
    set("SECTYPE", "E");
    set("TRADINGSTATUS", "N");
    set("LAST", "100.00");
    set("PREVPRICE", "100.00");
    set("VOLTODAY", "0");
    set("VALTODAY", "0");
    if (!usd) set("CROSSRATE", "1");
    return sim::EncodeRow(securitiesDef.Output, cells, {}, 2);
  }

  // The update of security I in round Round: a partial row.
  std::string UpdateRow(int I, int Round) const {
    const bool trade = I % kTradeEvery == Round % kTradeEvery;
    std::vector<sim::Cell> cells(securitiesDef.Output.size());
    std::vector<uint8_t> fields;
    auto set = [&](const char* Name, std::string Value) {
      const int f = securitiesDef.OutputIndex(Name);
      cells.at(size_t(f)) = std::move(Value);
      fields.push_back(uint8_t(f));
    };
    const int price = 9000 + (I * 7 + Round * 13) % 2000;
    set("SECBOARD", kBoards[I % 3]);
    set("SECCODE", "S" + std::to_string(I));
    set("LAST", std::to_string(price / 100) + "." + std::to_string(10 + price % 90));
    set("BID", std::to_string(price / 100 - 1) + ".50");
    set("OFFER", std::to_string(price / 100 + 1) + ".50");
    set("CHANGE", std::to_string(Round % 5) + ".25");
    set("LASTCHANGE", std::to_string(Round % 3) + ".10");
    if (trade) {
      set("VOLTODAY", std::to_string(100 * (Round + 1)));
      set("VALTODAY", std::to_string(10000 * (Round + 1)) + ".00");
    }
    std::sort(fields.begin(), fields.end());
    return sim::EncodeRow(securitiesDef.Output, cells, fields, 2);
  }

  std::string Block(int Table, const std::vector<std::string>& Rows) const {
    std::string block;
    sim::AppendBlock(block, opened[Table]->ID(), Rows);
    return block;
  }
  static QByteArray Packet(const std::vector<std::string>& Blocks) {
    const std::string packet = sim::EncodePacket(Blocks);
    return QByteArray(packet.data(), qsizetype(packet.size()));
  }
  // The next round's packet: every row changes, the round's trades raise VALTODAY.
  QByteArray NextUpdate() {
    ++round;
    std::vector<std::string> rows;
    rows.reserve(kUpdates);
    for (int i = 0; i < kUpdates; ++i) rows.push_back(UpdateRow(i % kSecurities, round));
    return Packet({Block(0, rows)});
  }
  // Decoded and applied, the held notifications released.
  void Apply(QByteArray Bytes) {
    connection::TRefreshPacket packet(std::move(Bytes), true);
    packets->HandleRefreshPacket(packet);
    iface->UnlockTables();
  }
};

// The main window made offscreen over the simulated trading system as its
// tests make it, its store "HB" filled as a session fills it, and the
// observer it puts on the securities table: a TMessageObserver whose update
// event is the window's SecuritiesRecordChanged, attached after the window
// cached its column handles (PrepareDrawing), as the session's opening does.
struct MainWindowSession {
  mwtest::MainWindowKit kit;
  std::unique_ptr<Session> session;
  rtl::Ref<IMessageObserver> observer;

  MainWindowSession() {
    kit.Start();
    session = std::make_unique<Session>(kit.Window->MainStore());
    kit.Window->PrepareDrawing();
    shell::TfmBaseMain* window = kit.Window.get();
    observer = new TMessageObserver(
        [window](TZarelMessage* Message, table::TVyxRecord* Row, TUpdateReason Reason, TUpdateMoment Moment,
                 uint32_t Changed) { window->SecuritiesRecordChanged(Message, Row, Reason, Moment, Changed); },
        false);
  }
  ~MainWindowSession() {
    session.reset();
    kit.Finish();
  }
};

MainWindowSession*& SharedWindow() {
  static MainWindowSession* shared = nullptr;
  return shared;
}
Session& Shared() { return *SharedWindow()->session; }

// The sum of the boards' VALTODAY: the observer's visible effect.
double BoardTotals(Session& Owner) {
  table::TVyxTable* boards = Owner.Table("BOARDS");
  table::TVyxColumn* value = boards->Columns()->Find(S("VALTODAY"));
  double sum = 0;
  for (int i = 0; i < boards->Records()->Count(); ++i) sum += boards->Records()->GetRecord(i)->GetDataC(value).ToDouble();
  return sum;
}

// ---- the packets ---------------------------------------------------------------------------

// One fresh packet per iteration, made outside the timing so that every
// round raises VALTODAY again.
void RunPackets(benchmark::State& State, Session& Owner) {
  for (auto _ : State) {
    State.PauseTiming();
    QByteArray packet = Owner.NextUpdate();
    State.ResumeTiming();
    Owner.Apply(std::move(packet));
    QApplication::processEvents();
  }
  if (Owner.securities->VyxTable()->Records()->Count() != kSecurities) State.SkipWithError("updates added rows");
}

void BM_PacketWithoutObserver(benchmark::State& State) {
  Session& owner = Shared();
  const double before = BoardTotals(owner);
  RunPackets(State, owner);
  if (BoardTotals(owner) != before) State.SkipWithError("board totals moved with no observer");
}

void BM_PacketWithMainWindowObserver(benchmark::State& State) {
  MainWindowSession& w = *SharedWindow();
  const double before = BoardTotals(*w.session);
  w.session->securities->AppendObserver(w.observer);
  RunPackets(State, *w.session);
  w.session->securities->RemoveObserver(w.observer);
  // Every row's LASTCHANGE came: every row is marked; the trades raised their boards.
  if (w.kit.Window->ShaderManagerObject()->Count() != kSecurities) State.SkipWithError("rows not highlighted");
  if (!(BoardTotals(*w.session) > before)) State.SkipWithError("board totals did not move");
}

void PacketArgs(benchmark::internal::Benchmark* B) {
  B->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(9)->ReportAggregatesOnly(true);
}
BENCHMARK(BM_PacketWithoutObserver)->Apply(PacketArgs);
BENCHMARK(BM_PacketWithMainWindowObserver)->Apply(PacketArgs);

void PrintRatios(const bench::TimesReporter& Times) {
  const rtl::ScopeGuard flush([] { std::fflush(stdout); });
  const auto time = [&](const std::string& Name) { return Times.Time(Name + "/min_time:0.500/repeats:9"); };
  const double without = time("BM_PacketWithoutObserver");
  std::printf("\n");
  if (!(without > 0)) return;
  std::printf("%-48s %10.2f ms\n", "10,000-row packet, no observer (peer)", without);
  const double window = time("BM_PacketWithMainWindowObserver");
  if (window > 0) {
    std::printf("%-48s %10.2f ms\n", "10,000-row packet, main window's observer", window);
    std::printf("%-48s %10.2f (target <= 1.25)\n", "  with / without", window / without);
  }
}

}  // namespace

int main(int argc, char** argv) {
  EnsureFormsApplication();
  SharedWindow() = new MainWindowSession();  // the securities loaded before any benchmark runs
  const rtl::ScopeGuard finish([] {
    delete SharedWindow();
    SharedWindow() = nullptr;
  });
  // The repetitions of ours and of the peer interleaved, so that a change in
  // the machine's load in the middle of the run weighs on both alike.
  std::vector<char*> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  int count = int(args.size());
  return bench::RunAndReport(count, args.data(), PrintRatios);
}
