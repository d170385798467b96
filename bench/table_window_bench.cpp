// The table window over an orders table of 200,000 rows loaded through the
// client's refresh-packet handler, with its three window filters active: the
// main filter (the context's parameters: BUYSELL = "B"), the user filter (the
// context's filter: BALANCE > 500) and the link filter (the link parameters of
// a relation: SECCODE = "SEC3"), sorted by PRICE, ORDERNO and shown on the
// offscreen platform (900 x 600).
//  1. Refresh(true) of the window against the table library alone: a view
//     selected from the same table with one TParamsFilter holding the same
//     three conditions, refreshed. Target: window / view <= 1.5.
//  2. A refresh packet of 10,000 row updates (new PRICE and BALANCE, so rows
//     move inside the window's view and in and out of it), decoded and
//     applied through the packet handler, its held notifications released and
//     the events processed once: with the window open against the same table
//     with no window. Target: with / without <= 1.5. Printed beside it, the
//     same packet with only the peer view of 1 on the table: the table
//     library's floor for any filtered, sorted view of this table, which
//     keeps a storage search per updated row (whether the row was in the
//     view) and a move per row whose sort key changed. The window's own share
//     is with / peer view (its grid painted once per packet, its filters
//     asked one by one).
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QObject>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "connection/session/refresh_packets.h"
#include "controls/actions/contexts.h"
#include "controls/actions/display_actions.h"
#include "controls/desktop/mdi_system.h"
#include "marketdata/decoding/opened_tables.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/store/store_builder.h"
#include "support/description_builder.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/view.h"
#include "table/view_filter.h"
#include "table/view_storage.h"
#include "windows/base_browse.h"
#include "windows/desktop_host.h"
#include "wire/data_block.h"
#include "wire/interface_model.h"

using namespace marketdata;
using mdtest::Field;

namespace {

constexpr int kRows = 200'000;
constexpr int kLoadBlock = 10'000;  // rows per block while loading
constexpr int kUpdates = 10'000;    // rows of the measured packet
constexpr int kKeySize = 10;
constexpr int kSecurities = 8;
const char* const kOrder = "PRICE,ORDERNO";

QString S(const char* Text) { return QString::fromLatin1(Text); }

std::vector<sim::FieldDef> OrdersFields() {
  using sim::FieldType;
  return {Field("ORDERNO", FieldType::Integer, kKeySize, sim::kFieldKey), Field("SECBOARD", FieldType::Char, 4),
          Field("SECCODE", FieldType::Char, 12, sim::kFieldSecCode), Field("DECIMALS", FieldType::Integer, 2),
          Field("BUYSELL", FieldType::Char, 1), Field("PRICE", FieldType::Float, 9), Field("QUANTITY", FieldType::Integer, 8),
          Field("BALANCE", FieldType::Integer, 8), Field("VALUE", FieldType::Fixed, 14, 0, 2), Field("STATUS", FieldType::Char, 1),
          Field("ORDERTIME", FieldType::Time, 6), Field("ORDERDATE", FieldType::Date, 8), Field("ACCOUNT", FieldType::Char, 12),
          Field("CLIENTCODE", FieldType::Char, 12), Field("BROKERREF", FieldType::Char, 20), Field("USERID", FieldType::Char, 12),
          Field("FIRMID", FieldType::Char, 12), Field("PERIOD", FieldType::Integer, 2), Field("EXTREF", FieldType::Char, 12),
          Field("MATCHREF", FieldType::Char, 10)};
}

// The value of field F for order Key; Round varies PRICE and BALANCE.
sim::Cell CellFor(const sim::FieldDef& F, int64_t Key, int Round) {
  const int i = int(Key);
  const std::string& name = F.Name;
  if (name == "ORDERNO") return std::to_string(Key);
  if (name == "SECCODE") return "SEC" + std::to_string(i % kSecurities);
  if (name == "BUYSELL") return std::string(i % 2 ? "B" : "S");
  if (name == "PRICE") return std::to_string(100 + (i * 7919 + Round * 104729) % 9000) + ".25";
  if (name == "BALANCE") return std::to_string((i * 31 + Round * 577) % 1000);
  if (name == "DECIMALS") return std::string("2");
  switch (F.Type) {
    case sim::FieldType::Integer: return F.Size < 4 ? std::to_string(1 + i % 9) : std::to_string(100 + i % 1000);
    case sim::FieldType::Float: return "1" + std::to_string(i % 90) + ".25";
    case sim::FieldType::Fixed: return std::to_string(1000 + i) + ".50";
    case sim::FieldType::Time: return std::string("101500");
    case sim::FieldType::Date: return std::string("20240105");
    default:
      if (F.Size == 1) return std::string("O");
      if (name == "SECBOARD") return std::string("TQBR");
      return name.substr(0, 3) + std::to_string(i % 97);
  }
}

// What the windows layer asks of the main window: nothing here has a board's market.
class BenchDesktopHost : public windows::IDesktopHost {
public:
  BenchDesktopHost() { windows::SetDesktopHost(this); }
  ~BenchDesktopHost() override { windows::SetDesktopHost(nullptr); }
  QObject* MainForm() override { return &fMainForm; }
  controls::TCustomImageList* Images() override { return nullptr; }
  QAction* MainAction(const QString&) override { return nullptr; }
  connection::TIvraManager* IvraManager() override { return nullptr; }
  void FirmPositionsUpdate(QObject*) override {}
  controls::TMDISystem& Desktop() override { return fDesktop; }
  bool DesktopRegular() override { return true; }
  table::TVyxMarketType BoardMarket(const controls::TMDIBoard*) override { return table::mktNone; }
  void SwitchToMarket(table::TVyxMarketType) override {}
  bool SheetDeleted(const QString&) override { return false; }
  void LoadDesktopLayout(const rtl::XmlNode&, windows::TLayoutMode) override {}
  void DeleteSheet(controls::TMDILayer*) override {}
  void PopulateMoveToSheet(QMenu*, controls::TMDIFrame*) override {}

private:
  QObject fMainForm;
  controls::TMDISystem fDesktop;
};

// A session's orders table, its description and the packet handler that fills it.
struct Session {
  rtl::Ref<mdtest::SelfHost> host{new mdtest::SelfHost};
  std::unique_ptr<TZarelIface> iface;
  table::VyxPtr<table::TVyxStore> store;
  TTableList list;
  std::vector<sim::FieldDef> output = OrdersFields();
  TZarelMessage* message = nullptr;
  table::TVyxTable* orders = nullptr;
  TOpenedTable* opened = nullptr;
  QString storeName;
  struct Parts : connection::TNullRefreshClientParts {
    explicit Parts(Session& S) : s(S) {}
    TZarelIface* Iface() override { return s.iface.get(); }
    Session& s;
  } parts{*this};
  connection::TNullRefreshBookkeeping bookkeeping;
  std::unique_ptr<connection::TRefreshPacketHandler> packets;

  Session() {
    static int stores = 0;
    sim::InterfaceDef d;
    d.Name = "BENCH";
    d.Tables.push_back(mdtest::Table("ORDERS", output, sim::kTableUpdateable));
    iface = mdtest::Load(d, 3, nullptr, host.get());
    storeName = QStringLiteral("TableWindowBench%1").arg(++stores);
    store.reset(new table::TVyxStore(storeName));
    message = iface->Tables()->GetMessage(0);
    orders = TStoreBuilder::CreateVyxTable(*message, message->Name(), message->Output(), store.get());
    opened = list.Add(message->Name(), QString(), QString(), message);
    opened->SetStatus(tosOpened);
    opened->SetHandle(0);
    packets = std::make_unique<connection::TRefreshPacketHandler>(
        connection::TRefreshPacketNeighbours{parts, bookkeeping, &list});
    for (int64_t first = 1; first <= kRows; first += kLoadBlock) {
      std::vector<int64_t> keys;
      for (int64_t k = first; k < first + kLoadBlock; ++k) keys.push_back(k);
      Apply(Packet(keys, 0));
    }
  }
  ~Session() {
    packets.reset();
    message->Reset();
    store.reset();
  }

  // One packet of one block holding the full rows of Keys.
  QByteArray Packet(const std::vector<int64_t>& Keys, int Round) const {
    std::vector<std::string> rows;
    rows.reserve(Keys.size());
    for (int64_t key : Keys) {
      std::vector<sim::Cell> cells;
      for (const sim::FieldDef& f : output) cells.push_back(CellFor(f, key, Round));
      rows.push_back(sim::EncodeRow(output, cells, {}, 2));
    }
    std::string block;
    sim::AppendBlock(block, opened->ID(), rows);
    const std::string packet = sim::EncodePacket({block});
    return QByteArray(packet.data(), qsizetype(packet.size()));
  }
  // Decoded and applied, the held notifications released.
  void Apply(QByteArray Bytes) {
    connection::TRefreshPacket packet(std::move(Bytes), true);
    packets->HandleRefreshPacket(packet);
    iface->UnlockTables();
  }
};

// The three conditions, each in the set that carries it in the window.
void AddMainParams(table::TVyxParams* Params) { Params->Add(S("BUYSELL"), rtl::Variant(S("B"))); }
void AddUserParams(table::TVyxParams* Params) {
  Params->Add(S("BALANCE"), rtl::Variant(500))->SetRelation(table::prGT);
}
void AddLinkParams(table::TVyxParams* Params) { Params->Add(S("SECCODE"), rtl::Variant(S("SEC3"))); }

// A shown table window over the session's orders with the three filters active.
struct Window {
  explicit Window(Session& Owner) {
    action = std::make_unique<controls::TVyxBrowseAction>(nullptr);
    action->setObjectName(S("Orders"));
    action->setText(S("Orders"));
    action->SetStore(Owner.storeName);
    action->SetTable(S("ORDERS"));
    action->SetOrder(S(kOrder));
    window = std::make_unique<windows::TfrBaseBrowse>();
    window->SetContext(action->CreateContext());
    window->resize(900, 600);
    window->show();
    window->Display();
    AddMainParams(window->Context()->GetParams());
    table::TVyxFilter* user = window->Context()->GetFilter();
    user->EnterChanges();
    AddUserParams(user->Params());
    user->SetActive(true);
    user->LeaveChanges();
    AddLinkParams(window->GetLinkParams());
    QApplication::processEvents();
  }
  ~Window() {
    window.reset();
    action.reset();
  }
  bool Filtered() const {
    return window->MainFilter() && window->UserFilter() && window->LinkFilter() && window->Filters().Count() == 3;
  }
  std::unique_ptr<controls::TVyxBrowseAction> action;
  std::unique_ptr<windows::TfrBaseBrowse> window;
};

Session& Shared() {
  static Session* session = new Session();  // lives for the run
  return *session;
}

int ExpectedRows() {
  int n = 0;
  for (int key = 1; key <= kRows; ++key)
    if (key % 2 == 1 && (key * 31) % 1000 > 500 && key % kSecurities == 3) ++n;
  return n;
}

// ---- 1. Refresh(true) --------------------------------------------------------------------

void BM_WindowRefresh(benchmark::State& State) {
  BenchDesktopHost host;
  Window w(Shared());
  if (!w.Filtered()) State.SkipWithError("window filters not all active");
  if (w.window->SourceView()->Records()->Count() != ExpectedRows()) State.SkipWithError("wrong rows in the window");
  for (auto _ : State) {
    w.window->Refresh(true);
    State.PauseTiming();
    QApplication::processEvents();
    State.ResumeTiming();
  }
  State.counters["rows"] = double(w.window->SourceView()->Records()->Count());
}
BENCHMARK(BM_WindowRefresh)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ViewWithOneFilterRefresh(benchmark::State& State) {
  table::TVyxTable* orders = Shared().orders;
  table::TVyxParams params;
  AddMainParams(&params);
  AddUserParams(&params);
  AddLinkParams(&params);
  table::TParamsFilter filter(orders);
  filter.Setup(&params);
  table::VyxPtr<table::TVyxView> view(orders->SelectA(
      S(kOrder), QString(), [&filter](table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
        Accept = filter.Match(Row);
      }));
  if (view->Records()->Count() != ExpectedRows()) State.SkipWithError("wrong rows in the view");
  for (auto _ : State) view->Refresh();
  State.counters["rows"] = double(view->Records()->Count());
}
BENCHMARK(BM_ViewWithOneFilterRefresh)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// ---- 2. A packet of 10,000 updates ----------------------------------------------------------

// The orders a packet carries, by shape: 0 spreads them over every security
// and both sides, so that about one in sixteen lies in the window's filters
// (BUYSELL and SECCODE) before or after; 1 takes every twentieth order from
// the seventh, so that half of them are the window's security and side, the
// window's worst case.
std::vector<int64_t> PacketKeys(int Shape) {
  std::vector<int64_t> keys;
  const int64_t step = kRows / kUpdates;
  for (int64_t j = 0; j < kUpdates; ++j) keys.push_back(Shape == 0 ? step * j + j % step + 1 : step * j + 7);
  return keys;
}

// Alternately with two sets of new values, so that each packet changes every
// row it carries; the events processed once per packet, as the refresh timer would.
void RunPackets(benchmark::State& State, Session& Owner) {
  const std::vector<int64_t> keys = PacketKeys(int(State.range(0)));
  const QByteArray packets[2] = {Owner.Packet(keys, 1), Owner.Packet(keys, 2)};
  int round = 0;
  for (auto _ : State) {
    Owner.Apply(packets[round++ % 2]);
    QApplication::processEvents();
  }
  // Outside the timing: the table back as loaded for whoever comes next.
  Owner.Apply(Owner.Packet(keys, 0));
  QApplication::processEvents();
}

void BM_PacketWithoutWindow(benchmark::State& State) { RunPackets(State, Shared()); }

// For the record: the table library's share of the window's cost, the same
// packet with only the peer view of the first benchmark on the table.
void BM_PacketWithPeerView(benchmark::State& State) {
  table::TVyxTable* orders = Shared().orders;
  table::TVyxParams params;
  AddMainParams(&params);
  AddUserParams(&params);
  AddLinkParams(&params);
  table::TParamsFilter filter(orders);
  filter.Setup(&params);
  table::VyxPtr<table::TVyxView> view(orders->SelectA(
      S(kOrder), QString(), [&filter](table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
        Accept = filter.Match(Row);
      }));
  RunPackets(State, Shared());
  State.counters["rows"] = double(view->Records()->Count());
}

void BM_PacketWithWindow(benchmark::State& State) {
  BenchDesktopHost host;
  Window w(Shared());
  if (!w.Filtered()) State.SkipWithError("window filters not all active");
  RunPackets(State, Shared());
  State.counters["rows"] = double(w.window->SourceView()->Records()->Count());
}

void PacketArgs(benchmark::internal::Benchmark* B) {
  B->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true)->Arg(0)->Arg(1);
}
BENCHMARK(BM_PacketWithoutWindow)->Apply(PacketArgs);
BENCHMARK(BM_PacketWithPeerView)->Apply(PacketArgs);
BENCHMARK(BM_PacketWithWindow)->Apply(PacketArgs);

void PrintRatios(const bench::TimesReporter& Times) {
  const auto time = [&](const std::string& Name) { return Times.Time(Name + "/min_time:1.000/repeats:5"); };
  const double window = time("BM_WindowRefresh"), view = time("BM_ViewWithOneFilterRefresh");
  std::printf("\n");
  if (window > 0 && view > 0) {
    std::printf("%-44s %10.2f ms\n", "window Refresh(true) (ours)", window);
    std::printf("%-44s %10.2f ms\n", "view with one TParamsFilter (peer)", view);
    std::printf("%-44s %10.2f (target <= 1.5)\n", "window / view", window / view);
  }
  const char* const shapes[] = {"spread", "concentrated"};
  for (int shape = 0; shape < 2; ++shape) {
    const std::string arg = "/" + std::to_string(shape);
    const double with = time("BM_PacketWithWindow" + arg), without = time("BM_PacketWithoutWindow" + arg);
    const double peerView = time("BM_PacketWithPeerView" + arg);
    if (!(with > 0 && without > 0 && peerView > 0)) continue;
    const std::string title = std::string("10,000-row packet, ") + shapes[shape];
    std::printf("%-44s %10.2f ms\n", (title + ", window open").c_str(), with);
    std::printf("%-44s %10.2f ms\n", (title + ", no window (peer)").c_str(), without);
    std::printf("%-44s %10.2f ms\n", (title + ", peer view only").c_str(), peerView);
    std::printf("%-44s %10.2f (target <= 1.5)\n", "  with / without", with / without);
    std::printf("%-44s %10.2f (the table library's floor)\n", "  peer view only / without", peerView / without);
    std::printf("%-44s %10.2f\n", "  with / peer view only", with / peerView);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  Shared();  // the 200,000 rows loaded before any benchmark runs
  return bench::RunAndReport(argc, argv, PrintRatios);
}
