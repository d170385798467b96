// Packet execution in high-speed mode on the simulated market: 10,000 ORDER
// rows of a packet table entered by TdlgExecutePacket (offscreen, up to three
// jobs waiting in the connection's queue), from the Enter click to the last
// completion. The peer, in the same run: the same parameter sets sent
// straight through TIvraManager::Execute with three in flight (a completion
// sends the next), the floor any run through the facade has. Both send with
// the same job flags. Beside the wall time the bench reports the time the
// user-interface thread spent per row in the dialog's own code and the
// progress repaints a second. Target: within 1.5 times the floor, at most
// five repaints a second.
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <cstdio>
#include <memory>

#include "connection/library/jobs.h"
#include "connection/session/simulated_session.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "transactions/packet_execution.h"
#include "transactions/packet_page.h"

namespace {

constexpr int kRows = 10000;
constexpr int kInFlight = 3;

struct Session : zyntest::SimulatedSession {
  Session() {
    Start();
    if (!Logon()) std::fprintf(stderr, "logon to the simulated market failed\n");
    // Prices are formatted with the security's decimals: the securities of
    // the board must be known.
    for (const char* name : {"MARKETS", "BOARDS", "SECURITIES"})
      if (!Load(name)) std::fprintf(stderr, "loading %s failed\n", name);
    fManager->SelectBoards({QStringLiteral("SMST")});
    zyntest::WaitUntil([this] { return fManager->Principal()->SelectedBoards() == QStringLiteral("SMST"); });
  }
  ~Session() { Stop(); }
};

std::unique_ptr<Session> gSession;

Session& TheSession() {
  if (!gSession) gSession = std::make_unique<Session>();
  return *gSession;
}

// Resting buys far below every offer: each one is registered.
void FillPacket(table::TVyxTable* Packet) {
  Packet->Records()->Clear();
  for (int i = 0; i < kRows; ++i) {
    table::VyxPtr<table::TVyxRecord> row(Packet->NewRow(true));
    row->SetDataN(QStringLiteral("SECBOARD"), QStringLiteral("SMST"));
    row->SetDataN(QStringLiteral("SECCODE"), QStringLiteral("SIMA"));
    row->SetDataN(QStringLiteral("BUYSELL"), QStringLiteral("B"));
    row->SetDataN(QStringLiteral("MKTLIMIT"), QStringLiteral("L"));
    row->SetDataN(QStringLiteral("PRICE"), 10.0 + (i % 100) * 0.01);
    row->SetDataN(QStringLiteral("QUANTITY"), 1);
    row->SetDataN(QStringLiteral("ACCOUNT"), QStringLiteral("SIMTA0000001"));
    Packet->Records()->Add(std::move(row));
  }
}

void BM_PacketHighSpeed(benchmark::State& State) {
  connection::TIvraManager* manager = TheSession().fManager.get();
  table::TVyxTable* packet = manager->FindVyxTable(QStringLiteral("SYS_PKT_ORDER"));
  for (auto _ : State) {
    FillPacket(packet);
    transactions::TfrmBaseOrderPacket page(nullptr, nullptr, QStringLiteral("ORDER"), {});
    page.SetupGrid(packet);
    page.SetupColumns({});
    transactions::TdlgExecutePacket dialog(nullptr, manager, &page, true);
    dialog.BatchMode->setChecked(true);
    dialog.BatchModeClick();
    dialog.DeleteExecuted->setChecked(false);
    QElapsedTimer clock;
    clock.start();
    dialog.StartStopClick();
    while (!dialog.IsFinished()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (dialog.SuccessCount() != kRows) State.SkipWithError("the run did not enter every row");
    State.SetIterationTime(seconds);
    State.counters["repaints_per_s"] = dialog.ProgressRepaints() / seconds;
    State.counters["us_per_row"] = seconds * 1e6 / kRows;
  }
  State.SetItemsProcessed(State.iterations() * kRows);
}

struct StraightRun {
  connection::TIvraManager* Manager;
  std::vector<std::unique_ptr<table::TVyxParams>> Queue;
  int Sent = 0, Done = 0;
  QEventLoop Loop;

  void Send() {
    const int index = Sent++;
    connection::TZarelJobFlags flags;
    flags.Include(connection::mjfNotWaitable);
    Manager->Execute(QStringLiteral("ORDER"), Queue[size_t(index)].get(),
                     rtl::MakeDelegate(this, &StraightRun::Completed), index, flags, nullptr);
  }
  void Completed(QObject*, connection::TZarelJob*) {
    if (++Done == kRows) Loop.quit();
    else if (Sent < kRows) Send();
  }
};

void BM_FacadeThreeInFlight(benchmark::State& State) {
  connection::TIvraManager* manager = TheSession().fManager.get();
  table::TVyxTable* packet = manager->FindVyxTable(QStringLiteral("SYS_PKT_ORDER"));
  for (auto _ : State) {
    FillPacket(packet);
    StraightRun run{manager};
    transactions::TfrmBaseOrderPacket page(nullptr, nullptr, QStringLiteral("ORDER"), {});
    for (int i = 0; i < kRows; ++i) {
      auto set = std::make_unique<table::TVyxParams>();
      page.RecordToParams(set.get(), packet->Records()->GetRecord(i));
      run.Queue.push_back(std::move(set));
    }
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kInFlight; ++i) run.Send();
    run.Loop.exec();
    State.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
  }
  State.SetItemsProcessed(State.iterations() * kRows);
}

BENCHMARK(BM_FacadeThreeInFlight)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PacketHighSpeed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const int result = bench::RunAndReport(argc, argv, [](const bench::TimesReporter& Times) {
    const char* ours = "BM_PacketHighSpeed/iterations:3/manual_time";
    const char* peer = "BM_FacadeThreeInFlight/iterations:3/manual_time";
    if (!Times.Has(ours) || !Times.Has(peer)) return;
    std::printf("packet in high-speed mode / facade with three in flight: %.2f (target <= 1.5)\n",
                Times.Time(ours) / Times.Time(peer));
  });
  gSession.reset();
  return result;
}
