// Mass execution in batch mode on the simulated market: 20,000
// WD_ORDER_BY_NUMBER sets run through TdlgMultipleExecute (progress window
// offscreen, at most three jobs waiting in the connection's queue), from the
// start of Execute to the last completion. The peer, in the same run: the
// same sets sent straight through TIvraManager::Execute with three in flight
// (a completion sends the next), the floor any run through the facade has.
// Both send with the same job flags (an emergent refresh after each); the
// order numbers do not exist, so the market answers each with its refusal.
// Target: batch mode within 1.5 times the floor.
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <memory>

#include "connection/library/jobs.h"
#include "connection/session/simulated_session.h"
#include "forms/base_form.h"
#include "table/params.h"
#include "transactions/mass_execution.h"

namespace {

constexpr int kSets = 20000;
constexpr int kInFlight = 3;

struct Session : zyntest::SimulatedSession {
  Session() {
    Start();
    if (!Logon()) std::fprintf(stderr, "logon to the simulated market failed\n");
  }
  ~Session() { Stop(); }
};

// Made at the first benchmark, ended in main while the application still exists.
std::unique_ptr<Session> gSession;

Session& TheSession() {
  if (!gSession) gSession = std::make_unique<Session>();
  return *gSession;
}

std::vector<std::unique_ptr<table::TVyxParams>> Sets() {
  std::vector<std::unique_ptr<table::TVyxParams>> sets;
  for (int i = 1; i <= kSets; ++i) {
    auto set = std::make_unique<table::TVyxParams>();
    set->Put(QStringLiteral("ORDERNO"), rtl::Variant(int64_t(800000 + i)));
    sets.push_back(std::move(set));
  }
  return sets;
}

connection::TZarelJobFlags Flags() {
  connection::TZarelJobFlags flags;
  flags.Include(connection::mjfEmergentRefresh);
  flags.Include(connection::mjfNotWaitable);
  return flags;
}

// Closes the result dialog the run shows after its last completion.
void CloseResultSoon() {
  auto* poll = new QTimer;  // freed by itself once the dialog is closed
  QObject::connect(poll, &QTimer::timeout, poll, [poll] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || qobject_cast<transactions::TdlgMultipleExecute*>(dialog)) return;
    dialog->done(forms::mrClose);
    poll->deleteLater();
  });
  poll->start(1);
}

void BM_MassExecuteBatch(benchmark::State& State) {
  connection::TIvraManager* manager = TheSession().fManager.get();
  for (auto _ : State) {
    transactions::TdlgMultipleExecute dialog(nullptr, manager);
    dialog.TransList() = Sets();
    QElapsedTimer clock;
    double seconds = 0;
    dialog.OnCompletion = [&] {
      if (dialog.ExecCount() == kSets) seconds = double(clock.nsecsElapsed()) / 1e9;
    };
    CloseResultSoon();
    clock.start();
    dialog.Execute(QStringLiteral("WD_ORDER_BY_NUMBER"), false);
    if (!dialog.BatchMode() || dialog.ExecCount() != kSets) State.SkipWithError("the run did not complete");
    State.SetIterationTime(seconds);
  }
  State.SetItemsProcessed(State.iterations() * kSets);
}

// The floor: the facade alone, three transactions in flight.
struct StraightRun {
  connection::TIvraManager* Manager;
  std::vector<std::unique_ptr<table::TVyxParams>> Queue = Sets();
  int Sent = 0, Done = 0;
  QEventLoop Loop;

  void Send() {
    const int index = Sent++;
    Manager->Execute(QStringLiteral("WD_ORDER_BY_NUMBER"), Queue[size_t(index)].get(),
                     rtl::MakeDelegate(this, &StraightRun::Completed), index, Flags(), nullptr);
  }
  void Completed(QObject*, connection::TZarelJob*) {
    if (++Done == kSets) Loop.quit();
    else if (Sent < kSets) Send();
  }
};

void BM_FacadeThreeInFlight(benchmark::State& State) {
  connection::TIvraManager* manager = TheSession().fManager.get();
  for (auto _ : State) {
    StraightRun run{manager};
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kInFlight; ++i) run.Send();
    run.Loop.exec();
    State.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
  }
  State.SetItemsProcessed(State.iterations() * kSets);
}

BENCHMARK(BM_FacadeThreeInFlight)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MassExecuteBatch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const int result = bench::RunAndReport(argc, argv, [](const bench::TimesReporter& Times) {
    const char* ours = "BM_MassExecuteBatch/iterations:5/manual_time";
    const char* peer = "BM_FacadeThreeInFlight/iterations:5/manual_time";
    if (!Times.Has(ours) || !Times.Has(peer)) return;
    std::printf("mass execution in batch mode / facade with three in flight: %.2f (target <= 1.5)\n",
                Times.Time(ours) / Times.Time(peer));
  });
  gSession.reset();
  return result;
}
