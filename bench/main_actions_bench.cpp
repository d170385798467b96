// One idle pass over the main window's actions: the catalogue (its state
// pass and the generic update of the rest) and a module's 200 context
// actions, with 50 table windows open, the session logged on to the
// simulated trading system and a securities window active.
// The main window is made offscreen by the shell tests' kit; the module is
// made before the window, so that the broadcast bus registers it and its
// action list joins the idle pass as a feature module's does.
// Ours: the window's UpdateActions. The peer: a loop setting Enabled,
// Visible and Checked on the same actions from the values the pass left,
// same run. Target: ours / peer <= 3. The allocations of one pass are
// counted as well (the state pass itself makes none).
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "controls/actions/context_action.h"
#include "forms/forms_test_helpers.h"
#include "foundation/application/feature_module.h"
#include "foundation/settings/user_documents.h"
#include "rtl/scope_guard.h"
#include "shell/desktop_manager.h"
#include "shell/main_window.h"
#include "shell/main_window_test_kit.h"
#include "windows/base_browse.h"

#include "counting_new.h"

namespace {

constexpr int kModuleActions = 200;
constexpr int kRepetitions = 5;
constexpr int kWindows = 50;

// A feature module with plain context actions, decided by the host's generic rule.
class BenchModule : public foundation::TmdlBaseActions {
public:
  BenchModule() {
    setObjectName(QStringLiteral("mdlBench"));
    for (int i = 0; i < kModuleActions; ++i) {
      auto* action = new controls::TVyxSimpleAction(this);  // owned by the module
      action->setObjectName(QStringLiteral("BenchAction%1").arg(i));
      action->setCheckable(i % 4 == 0);
      Actions()->Add(action);
    }
  }
};

struct Desk {
  std::unique_ptr<BenchModule> module = std::make_unique<BenchModule>();
  mwtest::MainWindowKit kit;
  std::vector<QAction*> actions;
  struct State {
    bool Enabled, Visible, Checked;
  };
  std::vector<State> states;
  int windows = 0;

  Desk() {
    kit.Start();
    if (!kit.Logon()) {
      std::fprintf(stderr, "the simulated session did not open\n");
      std::exit(1);
    }
    shell::TfmBaseMain* w = kit.Window.get();
    w->show();
    QApplication::processEvents();
    windows::TfrBaseBrowse* secs = kit.OpenTableWindow("Secs");
    if (!secs) {
      std::fprintf(stderr, "the securities window did not open (%d table windows)\n",
                   int(w->findChildren<windows::TfrBaseBrowse*>().size()));
      std::exit(1);
    }
    windows = 1;
    QApplication::processEvents();
    // Each copy becomes the active window, from which the next is copied.
    while (windows < kWindows && w->MDIManager()->CopyChild()) {
      ++windows;
      QApplication::processEvents();
    }
    if (windows < kWindows || !w->MDIManager()->ActiveChild()) {
      std::fprintf(stderr, "%d windows open, %s active\n", windows, w->MDIManager()->ActiveChild() ? "one" : "none");
      std::exit(1);
    }
    w->UpdateActions();
    for (QAction* action : w->Actions()->Actions()) actions.push_back(action);
    for (QAction* action : module->Actions()->Actions()) actions.push_back(action);
    for (QAction* action : actions) states.push_back({action->isEnabled(), action->isVisible(), action->isChecked()});
  }
  ~Desk() {
    kit.Finish();
    module.reset();
  }
};

Desk*& Shared() {
  static Desk* desk = nullptr;
  return desk;
}

void BM_IdlePass(benchmark::State& State) {
  Desk& desk = *Shared();
  shell::TfmBaseMain* w = desk.kit.Window.get();
  w->UpdateActions();
  const long before = bench::Allocations();
  w->UpdateActions();
  const long perPass = bench::Allocations() - before;
  for (auto _ : State) w->UpdateActions();
  State.counters["actions"] = double(desk.actions.size());
  State.counters["windows"] = desk.windows;
  State.counters["allocations/pass"] = double(perPass);
}

void BM_PrecomputedStates(benchmark::State& State) {
  Desk& desk = *Shared();
  for (auto _ : State)
    for (size_t i = 0; i < desk.actions.size(); ++i) {
      QAction* action = desk.actions[i];
      action->setEnabled(desk.states[i].Enabled);
      action->setVisible(desk.states[i].Visible);
      action->setChecked(desk.states[i].Checked);
    }
  State.counters["actions"] = double(desk.actions.size());
}

// The breakdown: the module's 200 actions alone through their list's update
// event (the module's own test, then the host's generic rule: the route every
// feature module's action takes), against the same precomputed loop over them.
void BM_ModuleRoute(benchmark::State& State) {
  Desk& desk = *Shared();
  foundation::TActionList* list = desk.module->Actions();
  const QList<QAction*> actions = list->Actions();
  for (auto _ : State)
    for (QAction* action : actions) list->UpdateAction(action);
}

void BM_ModulePrecomputed(benchmark::State& State) {
  Desk& desk = *Shared();
  const size_t first = desk.actions.size() - kModuleActions;
  for (auto _ : State)
    for (size_t i = first; i < desk.actions.size(); ++i) {
      QAction* action = desk.actions[i];
      action->setEnabled(desk.states[i].Enabled);
      action->setVisible(desk.states[i].Visible);
      action->setChecked(desk.states[i].Checked);
    }
}

BENCHMARK(BM_ModuleRoute)->Unit(benchmark::kMicrosecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_ModulePrecomputed)->Unit(benchmark::kMicrosecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_IdlePass)->Unit(benchmark::kMicrosecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_PrecomputedStates)->Unit(benchmark::kMicrosecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

// The runs are repeated; the reporter keeps each one's median under its name with the repetitions.
std::string Repeated(const char* Name) { return std::string(Name) + "/repeats:" + std::to_string(kRepetitions); }

void PrintRatios(const bench::TimesReporter& R) {
  const auto ratio = [&R](const char* Ours, const char* Peer, const char* Text) {
    if (R.Has(Repeated(Ours)) && R.Has(Repeated(Peer)))
      std::printf("%s: %.2f\n", Text, R.Time(Repeated(Ours)) / R.Time(Repeated(Peer)));
  };
  ratio("BM_IdlePass", "BM_PrecomputedStates", "idle pass / precomputed states (target <= 3)");
  ratio("BM_ModuleRoute", "BM_ModulePrecomputed", "module actions alone / precomputed");
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  EnsureFormsApplication();
  // The program's resources, from which a new table window takes its layout.
  foundation::MainBplInstance = &foundation::FoundationResources();
  Shared() = new Desk();
  const rtl::ScopeGuard finish([] {
    delete Shared();
    Shared() = nullptr;
  });
  return bench::RunAndReport(argc, argv, PrintRatios);
}
