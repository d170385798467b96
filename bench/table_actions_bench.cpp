// One update cycle of the table actions of a window: 500 actions, each with
// its own enabler, over a table window of 100,000 orders with 1,000 of them
// check-marked. The peer is the floor: the same cycle with every enabler
// answering a precomputed flag. Target: within 3x of the floor, and no heap
// allocation per cycle after the first.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "controls/actions/action_cycle.h"
#include "controls/actions/action_enabler.h"
#include "controls/actions/context_action.h"
#include "controls/actions/display_actions.h"
#include "controls/tablegrid/table_grid.h"
#include "ratio_reporter.h"
#include "table/params.h"
#include "table/table_column_list.h"
#include "table/view.h"

// Every allocation of the program is counted, so that a cycle can tell how
// many it made.
#include "counting_new.h"

namespace {

using namespace controls;

constexpr int kRows = 100000;
constexpr int kSelected = 1000;
constexpr int kActions = 500;

// The table window: a bound grid offering IVyxBrowser.
class Window : public QWidget, public table::TUncountedInterface, public table::IVyxBrowser {
public:
  // The local options are a copy, so multi-selection reaches the grid only through SetOptions. It
  // is switched on before the view is bound and before Desk check-marks any row.
  explicit Window(table::TVyxView* View) : fGrid(new TVyxGrid(this)) {
    TDrunGridOptions options = fGrid->Options();
    options.Include(dgoMultiSelect);
    fGrid->SetOptions(options);
    fGrid->SetView(View);
    fGrid->resize(600, 400);
  }
  TVyxGrid* Grid() const { return fGrid; }

  void CopyToClipboard(bool) override {}
  rtl::Ref<table::IVyxContext> GetContext() override { return fContext; }
  // Kept typed as well, as a table window keeps the context it was opened with.
  void SetContext(const rtl::Ref<table::IVyxContext>& Value) override {
    fContext = Value;
    // The cast to the browse interface is made once here, so GetBrowseContext can hand out a
    // stored reference however often a cycle asks. Both fields have to change together, or the two
    // getters would answer for different contexts.
    fBrowseContext = Value.As<table::IVyxBrowseContext>();
  }
  void CopyParams(table::TVyxParams*) override {}
  void FillParams(table::TVyxParams*) override {}
  // The mask contains the bit 0x1 that the case 0 enablers in Desk ask for through SetMethods.
  uint32_t GetMethods() override { return 0x3; }
  QString LayoutCode() override { return QString(); }
  rtl::Ref<table::IVyxBrowseContext> GetBrowseContext() override { return fBrowseContext; }
  table::TVyxRecord* GetCurrent() override { return fGrid->FocusedRow(); }
  table::TVyxView* GetDataSet() override { return fGrid->View(); }
  bool CanFilter(table::TVyxColumn*) override { return true; }
  table::TVyxView* GetGridView() override { return fGrid->View(); }
  QPoint GetFocused() override { return QPoint(fGrid->Current().X, fGrid->Current().Y); }
  table::TVyxGridBookmarks* GetSelection() override { return fGrid->Selection(); }
  void SetFocused(const QPoint&) override {}

private:
  TVyxGrid* fGrid;
  rtl::Ref<table::IVyxContext> fContext;
  rtl::Ref<table::IVyxBrowseContext> fBrowseContext;
};

// Which enablers the cycle runs.
enum Kind { kRules, kRulesFilteringSelection, kFloor };

// Everything one benchmark needs, built outside the timed loop. Members stand in order of
// dependence: the view selects from the store's table, and the window's grid shows the view.
struct Desk {
  explicit Desk(Kind K) {
    // The kind makes the name BENCH0, BENCH1 or BENCH2; the browse action below refers to the
    // store by that name, not by pointer.
    store.reset(new table::TVyxStore(QStringLiteral("BENCH%1").arg(int(K))));
    table::TVyxTable* orders = store->Tables()->Add(QStringLiteral("ORDERS"));
    orders->Columns()->Add(QStringLiteral("ORDERNO"), table::dtInteger);
    orders->Columns()->Add(QStringLiteral("BUYSELL"), table::dtAnsiString)->SetLength(1);
    orders->Columns()->Add(QStringLiteral("PRICE"), table::dtDouble);
    for (int i = 0; i < kRows; ++i)
      orders->Insert({rtl::Variant(i), rtl::Variant(QString(i % 2 ? QStringLiteral("S") : QStringLiteral("B"))),
                      rtl::Variant(100.0 + i % 50)});
    // Sorted by ORDERNO, which was filled with 0, 1, 2 and so on, so a row's position in the view
    // equals its order number. The selection below relies on this.
    view.reset(orders->Select(QStringLiteral("ORDERNO"), QString()));
    browse.setObjectName(QStringLiteral("Orders"));
    browse.SetStore(store->Name());
    browse.SetTable(QStringLiteral("ORDERS"));
    window = std::make_unique<Window>(view.get());
    window->SetContext(browse.CreateContext());
    // The focused row and 999 other buys are check-marked.
    window->Grid()->MoveFocusTo(TPoint{0, 0}, false, TSelectionModes{});
    // Marks rows 0, 2, 4 up to 1998. Even order numbers carry B, so the whole selection passes the
    // BUYSELL filter set below, and no mismatch can end a scan of it early.
    for (int i = 0; i < kSelected; ++i) window->Grid()->SetRowSelected(2 * i, true);
    // Sized before the loop because the floor's handlers keep pointers to elements; growing the
    // vector later would leave them dangling. The elements are char because a vector of bool has
    // no addressable ones.
    flags.resize(kActions);
    for (int i = 0; i < kActions; ++i) {
      auto* enabler = new TVyxActionEnabler(window.get());
      auto* action = new TVyxSimpleAction(window.get());
      action->SetActivator(enabler);
      updater.AddAction(action);
      if (K == kFloor) {
        // Multiples of 3 answer false: 167 of the 500 actions are disabled and 333 enabled.
        flags[i] = i % 3 != 0;
        enabler->OnCheck = [flag = &flags[i]](void*, TVyxContextAction*, bool& Enable) { Enable = *flag; };
        continue;
      }
      TVyxEnablerItem* item = enabler->Items()->Add();
      // The second name is the table the window was opened on.
      item->SetSources({QStringLiteral("Trades"), QStringLiteral("ORDERS")});
      // The remainder spreads the rules evenly, 100 actions to each of the five cases.
      switch (i % 5) {
        case 0: item->SetMethods(0x1); break;
        case 1: item->SetOptions({aoCurrentRecord}); break;
        case 2: item->SetOptions({aoCurrentRecord, aoSingleRecord}); break;
        case 3: item->SetOptions({aoCurrentRecord, aoMultiRecords}); break;
        default:
          // The only difference between the two rule kinds: the filter goes with the current
          // record alone, or with the multi-record option over 1,000 marked rows. The focused row
          // is order 0, a buy, so it meets the filter either way.
          item->SetOptions(K == kRulesFilteringSelection ? TActivatorOptions{aoCurrentRecord, aoMultiRecords}
                                                         : TActivatorOptions{aoCurrentRecord});
          item->Filters()->Put(QStringLiteral("BUYSELL"), rtl::Variant(QStringLiteral("B")));
          break;
      }
    }
    // Running it in the constructor keeps that one-time work out of both the timing and the
    // allocation count in Cycle.
    updater.UpdateActions();  // the first cycle builds the matchers
  }
  // The window goes first because its grid still refers to the view, and the view goes before the
  // store that holds its table.
  ~Desk() {
    window.reset();
    view.reset();
  }

  table::VyxPtr<table::TVyxStore> store;
  table::VyxPtr<table::TVyxView> view;
  TVyxBrowseAction browse;
  std::unique_ptr<Window> window;
  std::vector<char> flags;
  TVyxActionUpdater updater;
};

void Cycle(benchmark::State& State, Kind K) {
  Desk desk(K);
  long allocations = 0;
  for (auto _ : State) {
    const long before = bench::Allocations();
    desk.updater.UpdateActions();
    allocations += bench::Allocations() - before;
  }
  // Divided as doubles, so a rare allocation still shows: one in 1,000 cycles gives 0.001, not 0.
  State.counters["allocs_per_cycle"] = double(allocations) / double(State.iterations());
}

void BM_UpdateCycle(benchmark::State& State) { Cycle(State, kRules); }
void BM_UpdateCycleFilteringSelection(benchmark::State& State) { Cycle(State, kRulesFilteringSelection); }
void BM_UpdateCycleFloor(benchmark::State& State) { Cycle(State, kFloor); }
BENCHMARK(BM_UpdateCycle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateCycleFilteringSelection)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateCycleFloor)->Unit(benchmark::kMicrosecond);

// The keys are bare function names because these benchmarks are registered without a fixed
// iteration count or real time, either of which would add a suffix.
void PrintRatios(const bench::TimesReporter& R) {
  const double floor = R.Time("BM_UpdateCycleFloor");
  if (R.Has("BM_UpdateCycle"))
    std::printf("update cycle / floor: %.2f (target <= 3)\n", R.Time("BM_UpdateCycle") / floor);
  if (R.Has("BM_UpdateCycleFilteringSelection"))
    std::printf("update cycle filtering 1,000 selected rows / floor: %.2f\n",
                R.Time("BM_UpdateCycleFilteringSelection") / floor);
}

}  // namespace

int main(int argc, char** argv) {
  // Set only when the caller chose no platform, and before QApplication, which reads the variable
  // while it is constructed. The benchmarks create widgets, so the application object must exist
  // before they run.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  return bench::RunAndReport(argc, argv, PrintRatios);
}
