// A refresh batch applied while the event loop runs: 25,000 order updates
// (five packets of 5,000 rows, about 1 MiB each) into an orders table of
// 200,000 rows with three sorted views, through a client's packet handler.
// A posted probe re-posts itself for as long as the batch runs; the figure of
// each benchmark is the longest gap between two of its runs, the time the
// loop processed no event (manual time). Ours applies the batch in slices,
// the peer in one piece, on the same table and the same packets in the same
// run. A third pair times the whole batch each way: the cost of the slicing.
// Target: the longest gap within 16 ms (ratio printed against one piece);
// the whole batch in slices within 1.1 times one piece.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QObject>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "connection/session/client.h"
#include "connection/session/refresh_packets.h"
#include "connection/session/session_prompts.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/decoding/opened_tables.h"
#include "marketdata/store/store_builder.h"
#include "ratio_reporter.h"
#include "support/description_builder.h"
#include "table/table.h"
#include "table/view.h"
#include "wire/data_block.h"
#include "wire/interface_model.h"

using namespace marketdata;
using mdtest::Field;

namespace {

constexpr int kTableRows = 200'000;
constexpr int kBatchRows = 25'000;
constexpr int kPacketRows = 5'000;

std::vector<sim::FieldDef> OrdersFields() {
  using sim::FieldType;
  return {Field("ORDERNO", FieldType::Integer, 10, sim::kFieldKey), Field("SECBOARD", FieldType::Char, 4),
          Field("SECCODE", FieldType::Char, 12, sim::kFieldSecCode), Field("DECIMALS", FieldType::Integer, 2),
          Field("BUYSELL", FieldType::Char, 1), Field("PRICE", FieldType::Float, 9), Field("QUANTITY", FieldType::Integer, 8),
          Field("BALANCE", FieldType::Integer, 8), Field("VALUE", FieldType::Fixed, 14, 0, 2), Field("STATUS", FieldType::Char, 1),
          Field("ORDERTIME", FieldType::Time, 6), Field("ORDERDATE", FieldType::Date, 8), Field("ACCOUNT", FieldType::Char, 12),
          Field("CLIENTCODE", FieldType::Char, 12), Field("BROKERREF", FieldType::Char, 20), Field("USERID", FieldType::Char, 12),
          Field("FIRMID", FieldType::Char, 12), Field("PERIOD", FieldType::Integer, 2), Field("EXTREF", FieldType::Char, 12),
          Field("MATCHREF", FieldType::Char, 10)};
}

const char* const kViews[] = {"SECCODE,ORDERNO", "BALANCE,ORDERNO", "CLIENTCODE,ORDERNO"};

sim::Cell CellFor(const sim::FieldDef& F, int I, int Pass) {
  switch (F.Type) {
    case sim::FieldType::Integer:
      if (F.Name == "DECIMALS") return std::string("2");
      if (F.Name == "BALANCE") return std::to_string(100 + (I + Pass) % 1000);
      return F.Size < 4 ? std::to_string(1 + I % 9) : std::to_string(100 + I % 1000);
    case sim::FieldType::Float: return "1" + std::to_string(I % 90) + ".25";
    case sim::FieldType::Fixed: return std::to_string(1000 + I) + ".50";
    case sim::FieldType::Time: return std::string("101500");
    case sim::FieldType::Date: return std::string("20240105");
    default:
      if (F.Size == 1) return std::string(I % 2 ? "B" : "S");
      if (F.Name == "SECBOARD") return std::string("TQBR");
      if (F.Name == "SECCODE") return "SEC" + std::to_string(I % 50);
      return F.Name.substr(0, 3) + std::to_string(I % 97);
  }
}

// A refresh packet of one block of Count full rows from key First; Pass moves the balances.
QByteArray Packet(const std::vector<sim::FieldDef>& Output, int32_t Ref, int First, int Count, int Pass) {
  std::vector<std::string> rows;
  for (int i = First; i < First + Count; ++i) {
    std::vector<sim::Cell> cells;
    for (const sim::FieldDef& f : Output) cells.push_back(CellFor(f, i, Pass));
    cells[0] = std::to_string(i + 1);
    rows.push_back(sim::EncodeRow(Output, cells, {}, 2));
  }
  std::string block;
  sim::AppendBlock(block, Ref, rows);
  const std::string packet = sim::EncodePacket({block});
  return QByteArray(packet.data(), qsizetype(packet.size()));
}

class Prompts : public connection::IConnectionPrompts {
public:
  int FatalReport(const connection::TZynClient&, const connection::TFatalReport& Report) override {
    std::fprintf(stderr, "%s\n", qPrintable(Report.MainText));
    return connection::kFatalCloseResult;
  }
  bool TimeSyncFailed(const QString&) override { return false; }
  void JobAnswered(QWidget*, const QString&, bool, const QString&) override {}
  void JobFailed(QWidget*, const QString&, const QString&, const QString&) override {}
  void LoggingFolder(QWidget*, const QString&) override {}
};

class NullQueue : public connection::IZynJobQueue {
public:
  void Add(std::unique_ptr<connection::TZarelJob>, connection::TJobAddMode) override {}
  void ReleaseWaiting() override {}
  void Clear(bool) override {}
  void JobDone(connection::TZarelJob&) override {}
  void SetState(marketdata::TZarelClientState) override {}
  void DropListeners() override {}
};

// The orders table loaded with its rows, a client without a worker, and the
// update packets of each pass.
struct Session {
  std::vector<sim::FieldDef> output = OrdersFields();
  rtl::Ref<mdtest::SelfHost> host{new mdtest::SelfHost};
  std::unique_ptr<TZarelIface> iface;
  table::VyxPtr<table::TVyxStore> store;
  std::vector<table::VyxPtr<table::TVyxView>> views;
  TTableList list;
  TOpenedTable* opened = nullptr;
  struct Parts : connection::TNullRefreshClientParts {
    explicit Parts(Session& S) : s(S) {}
    TZarelIface* Iface() override { return s.iface.get(); }
    Session& s;
  } parts{*this};
  connection::TNullRefreshBookkeeping bookkeeping;
  std::unique_ptr<connection::TRefreshPacketHandler> packets;
  connection::TNullClientRefresh refresh;
  connection::TNullClientExecutor executor;
  connection::TNullClientCache cache;
  connection::TNullClientClock clock;
  connection::TNullClientStore clientStore;
  connection::TNullClientHost clientHost;
  Prompts prompts;
  std::unique_ptr<connection::TZynClient> client;
  std::vector<std::vector<QByteArray>> passes;

  Session() {
    sim::InterfaceDef d;
    d.Name = "BENCH";
    d.Tables.push_back(mdtest::Table("ORDERS", output, sim::kTableUpdateable));
    iface = mdtest::Load(d, 3, nullptr, host.get());
    store.reset(new table::TVyxStore(QStringLiteral("RefreshSlicesBench")));
    TZarelMessage* message = iface->Tables()->GetMessage(0);
    table::TVyxTable* vyx = TStoreBuilder::CreateVyxTable(*message, message->Name(), message->Output(), store.get());
    for (const char* order : kViews) views.emplace_back(vyx->Select(QString::fromLatin1(order), QString()));
    opened = list.Add(message->Name(), QString(), QString(), message);
    opened->SetStatus(tosOpened);
    packets = std::make_unique<connection::TRefreshPacketHandler>(
        connection::TRefreshPacketNeighbours{parts, bookkeeping, &list});
    client = std::make_unique<connection::TZynClient>(
        "HB", "Bench", foundation::wgMale, nullptr, [](auto) { return nullptr; },
        [](connection::TZynThread*) { return std::make_unique<NullQueue>(); },
        connection::TZynClientNeighbours{refresh, executor, cache, clock, clientStore, clientHost, prompts}, 0);
    // A refresh job without data makes the packet list; the batches are put in it whole.
    connection::TZarelRefreshJob none(0, 0, 0);
    packets->QueueRefreshPacket(*client, none);
    for (int first = 0; first < kTableRows; first += kPacketRows) {
      connection::TRefreshPacket packet(Packet(output, opened->ID(), first, kPacketRows, 0), true);
      packets->HandleRefreshPacket(packet);
    }
    iface->UnlockTables();
    // Each pass updates another stretch of the table.
    for (int pass = 0; pass < 4; ++pass) {
      std::vector<QByteArray> batch;
      for (int first = 0; first < kBatchRows; first += kPacketRows)
        batch.push_back(Packet(output, opened->ID(), pass * kBatchRows + first, kPacketRows, pass + 1));
      passes.push_back(std::move(batch));
    }
  }
  ~Session() {
    packets.reset();
    client.reset();
    views.clear();
    iface->Tables()->GetMessage(0)->Reset();
    store.reset();
  }

  static Session& Instance() {
    static Session s;
    return s;
  }
};

struct Result {
  double longestGap;  // seconds
  double whole;       // seconds
};

// Applies one pass's batch, sliced or in one piece, while a posted probe
// measures the loop's gaps.
Result ApplyBatch(Session& S, int Pass, bool Sliced) {
  using Clock = std::chrono::steady_clock;
  connection::TRefreshPacketList* list = S.packets->RefreshPacketList();
  for (const QByteArray& bytes : S.passes[size_t(Pass) % S.passes.size()])
    list->Add(std::make_unique<connection::TRefreshPacket>(bytes, true));
  QObject probe;
  Clock::time_point last = Clock::now();
  double longest = 0;
  bool running = true;
  std::function<void()> beat = [&] {
    const Clock::time_point now = Clock::now();
    longest = std::max(longest, std::chrono::duration<double>(now - last).count());
    last = now;
    if (running) QMetaObject::invokeMethod(&probe, beat, Qt::QueuedConnection);
  };
  QMetaObject::invokeMethod(&probe, beat, Qt::QueuedConnection);
  const Clock::time_point start = Clock::now();
  last = start;
  if (Sliced) S.packets->ApplyRefreshPacketsInSlices(*S.client);
  else S.packets->ApplyRefreshPackets(*S.client);
  while (S.packets->BatchRunning()) QCoreApplication::processEvents();
  const Clock::time_point end = Clock::now();
  // The gap that ends the batch counts too.
  QCoreApplication::processEvents();
  running = false;
  QCoreApplication::processEvents();
  return {longest, std::chrono::duration<double>(end - start).count()};
}

void BM_LongestGap(benchmark::State& State, bool Sliced) {
  Session& s = Session::Instance();
  int pass = 0;
  for (auto _ : State) State.SetIterationTime(ApplyBatch(s, pass++, Sliced).longestGap);
  if (s.iface->Tables()->GetMessage(0)->VyxTable()->Records()->Count() != kTableRows) State.SkipWithError("rows lost");
  State.SetItemsProcessed(int64_t(State.iterations()) * kBatchRows);
}

void BM_WholeBatch(benchmark::State& State, bool Sliced) {
  Session& s = Session::Instance();
  int pass = 0;
  for (auto _ : State) State.SetIterationTime(ApplyBatch(s, pass++, Sliced).whole);
  State.SetItemsProcessed(int64_t(State.iterations()) * kBatchRows);
}

void BM_LongestGapInSlices(benchmark::State& State) { BM_LongestGap(State, true); }
void BM_LongestGapInOnePiece(benchmark::State& State) { BM_LongestGap(State, false); }
void BM_WholeBatchInSlices(benchmark::State& State) { BM_WholeBatch(State, true); }
void BM_WholeBatchInOnePiece(benchmark::State& State) { BM_WholeBatch(State, false); }

}  // namespace

BENCHMARK(BM_LongestGapInSlices)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_LongestGapInOnePiece)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_WholeBatchInSlices)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_WholeBatchInOnePiece)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  return bench::RunAndReport(argc, argv, [](const bench::TimesReporter& R) {
    auto ratio = [&R](const char* Ours, const char* Peer, const char* Target) {
      const std::string ours = std::string(Ours) + "/iterations:8/manual_time";
      const std::string peer = std::string(Peer) + "/iterations:8/manual_time";
      if (R.Has(ours) && R.Has(peer))
        std::printf("%-52s %6.2f  (%s)\n", (std::string(Ours) + " / " + Peer).c_str(), R.Time(ours) / R.Time(peer),
                    Target);
    };
    ratio("BM_LongestGapInSlices", "BM_LongestGapInOnePiece", "the gap itself within 16 ms");
    ratio("BM_WholeBatchInSlices", "BM_WholeBatchInOnePiece", "target <= 1.1");
  });
}
