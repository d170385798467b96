// One idle pass over the edition main window's Update handlers of its order,
// quote, book and negotiated-deal entries, logged on to the simulated trading
// system, with an Orders window of 200,000 rows active, 10,000 of them
// selected and an active order in focus.
// The handlers read only the active window's code, its current row and its
// selection's count, never the table: the pass must not grow with the rows.
// Ours: each handler on its entry. The peer: a loop setting Enabled on the
// same entries from the values the pass left, same run. Target: ours / peer <= 3.
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "controls/desktop/mdi_frame.h"
#include "controls/desktop/mdi_layer.h"
#include "edition/edition_main.h"
#include "edition/positions_module.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/user_documents.h"
#include "marketdata/description/security_math.h"
#include "rtl/scope_guard.h"
#include "shell/main_window_test_kit.h"
#include "table/grid_bookmarks.h"
#include "table/record.h"
#include "table/table.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "windows/base_browse.h"

namespace {

constexpr int kRows = 200000;
// Sets the spacing of the selected rows, kRows / kSelected, here 20. It must not exceed kRows: the
// integer division would then give 0 and every pick would be row 0.
constexpr int kSelected = 10000;
// Also part of the name a result is looked up by, so the benchmarks' registration and Repeated()
// must both use it.
constexpr int kRepetitions = 5;

using TUpdate = void (edition::TfmMain::*)(QObject*);

// The entries of the order, quote, book and deal handlers, named as the
// handlers tell their senders.
const std::pair<const char*, TUpdate> kEntries[] = {
    {"Orderbook", &edition::TfmMain::OrderbookUpdate},
    {"Quotebook", &edition::TfmMain::QuotebookUpdate},
    {"RepoQuotebook", &edition::TfmMain::RepoQuotebookUpdate},
    {"Negdealbook", &edition::TfmMain::NegdealbookUpdate},
    {"RepoNegdealbook", &edition::TfmMain::RepoNegdealbookUpdate},
    {"NegdealbookAccept", &edition::TfmMain::NegdealbookAcceptUpdate},
    {"NegdealWdNB", &edition::TfmMain::NegdealWdNBUpdate},
    {"SettleCodes", &edition::TfmMain::SettleCodesUpdate},
    {"FirmQuotes", &edition::TfmMain::FirmQuotesUpdate},
    {"FirmSecAccountPosAll", &edition::TfmMain::FirmSecAccountPosAllUpdate},
    {"SecAccountPos", &edition::TfmMain::SecAccountPosUpdate},
    {"FirmSecAccountPos", &edition::TfmMain::FirmSecAccountPosUpdate},
    {"OrderBuy", &edition::TfmMain::OrderBuyUpdate},
    {"OrderFromToolbar", &edition::TfmMain::OrderFromToolbarUpdate},
    {"WdOrders", &edition::TfmMain::WdOrdersUpdate},
    {"WdOrdersCondition", &edition::TfmMain::WdOrdersConditionUpdate},
    {"WdOrdersOB", &edition::TfmMain::WdOrdersOBUpdate},
    {"WdOrdersAll", &edition::TfmMain::WdOrdersAllUpdate},
    {"WdOrdersPkt", &edition::TfmMain::WdOrdersPktUpdate},
    {"EditOrder", &edition::TfmMain::EditOrderUpdate},
    {"CopyOrder", &edition::TfmMain::CopyOrderUpdate},
    {"SecOrders", &edition::TfmMain::SecOrdersUpdate},
    {"SecTrades", &edition::TfmMain::SecTradesUpdate},
    {"EditQuote", &edition::TfmMain::EditQuoteUpdate},
    {"WdAllQuotes", &edition::TfmMain::WdAllQuotesUpdate},
    {"NegdealFromToolbar", &edition::TfmMain::NegdealFromToolbarUpdate},
    {"NegdealBuy", &edition::TfmMain::NegdealBuyUpdate},
    {"ExtRepoNegdealBuy", &edition::TfmMain::ExtRepoNegdealBuyUpdate},
    {"CcpRepoNegdealBuy", &edition::TfmMain::CcpRepoNegdealBuyUpdate},
    {"ExtRepoNegdealFromToolbar", &edition::TfmMain::ExtRepoNegdealFromToolbarUpdate},
    {"CcpRepoNegdealFromToolbar", &edition::TfmMain::CcpRepoNegdealFromToolbarUpdate},
    {"BktRepoNegdealFromToolbar", &edition::TfmMain::BktRepoNegdealFromToolbarUpdate},
    {"ExtRepoNegdealUsTrades", &edition::TfmMain::ExtRepoNegdealUsTradesUpdate},
    {"CcpRepoNegdealUsTrades", &edition::TfmMain::CcpRepoNegdealUsTradesUpdate},
    {"NegdealWd", &edition::TfmMain::NegdealWdUpdate},
    {"NegdealEdit", &edition::TfmMain::NegdealEditUpdate},
    {"NegdealCopy", &edition::TfmMain::NegdealCopyUpdate},
    {"NegdealAccept", &edition::TfmMain::NegdealAcceptUpdate},
    {"NegdealWdOwn", &edition::TfmMain::NegdealWdOwnUpdate},
    {"NegdealRejectCondition", &edition::TfmMain::NegdealRejectConditionUpdate},
    {"NegdealWdSent", &edition::TfmMain::NegdealWdSentUpdate},
    {"NegdealWdPkt", &edition::TfmMain::NegdealWdPktUpdate},
    {"NegdealRejectPkt", &edition::TfmMain::NegdealRejectPktUpdate},
};

// Being noreturn, it lets callers use a pointer straight after testing it. It ends the process
// through std::exit, so a Desk still under construction is not destroyed.
[[noreturn]] void Fail(const char* What) {
  std::fprintf(stderr, "%s\n", What);
  std::exit(1);
}

// The scene both benchmarks share, built once in the constructor. An entry's place in kEntries is
// also its index in actions and enabled, so the three must keep the same order and length.
struct Desk {
  std::unique_ptr<edition::TmdlPositions> module;
  mwtest::MainWindowKit kit;
  // Stand-ins named as the entries: the user's role may hide the catalogue's own.
  std::vector<std::unique_ptr<QAction>> actions;
  std::vector<bool> enabled;
  int enabledCount = 0;

  Desk() {
    marketdata::ApplyEditionStoreSettings();
    // Made here and not in the member's initializer, which would run before the store settings are
    // applied.
    module = std::make_unique<edition::TmdlPositions>();
    module->CompleteCreation();
    // Set before the kit starts, so that its window is an edition::TfmMain. The static_casts to
    // that type, below and in BM_UpdateHandlers, are unchecked and rest on this.
    kit.MakeWindow = [](shell::TMainWindowNeighbours Neighbours) -> std::unique_ptr<shell::TfmBaseMain> {
      return forms::CreateForm<edition::TfmMain>(std::move(Neighbours));
    };
    kit.Start();
    if (!kit.Logon()) Fail("the simulated session did not open");
    kit.Window->resize(1000, 560);
    kit.Window->show();
    QApplication::processEvents();
    windows::TfrBaseBrowse* orders = kit.OpenTableWindow("Orders");
    table::TVyxTable* table = orders ? orders->Context()->GetTable() : nullptr;
    if (!table) Fail("the orders window did not open");
    // Every row a resting order of one security, numbered from 1.
    for (int i = 0; i < kRows; ++i) {
      table::VyxPtr<table::TVyxRecord> row(table->NewRow(true));
      // Numbers run from 50000000 to 50199999, so no two added rows share one.
      row->SetDataN(QStringLiteral("ORDERNO"), int64_t(50000000 + i));
      row->SetDataN(QStringLiteral("STATUS"), QStringLiteral("O"));
      row->SetDataN(QStringLiteral("SECBOARD"), QStringLiteral("SMST"));
      row->SetDataN(QStringLiteral("SECCODE"), QStringLiteral("SIMA"));
      row->SetDataN(QStringLiteral("BUYSELL"), i % 2 ? QStringLiteral("S") : QStringLiteral("B"));
      // Quantities cycle through 1 to 50: row 49 gets 50, row 50 gets 1 again.
      row->SetDataN(QStringLiteral("QUANTITY"), int64_t(1 + i % 50));
      table->Records()->Add(std::move(row));
    }
    // Lets events posted while the rows were added run before the view is counted.
    QApplication::processEvents();
    // The grid's own view is preferred, with the data set as the fallback. The count is tested as
    // a lower bound, so rows the table held beforehand do no harm.
    table::TVyxView* rows = orders->GetGridView() ? orders->GetGridView() : orders->GetDataSet();
    if (!rows || rows->Records()->Count() < kRows) Fail("the orders window does not show the rows");
    if (controls::TMDIFrame* frame = orders->Frame())
      if (controls::TMDILayer* layer = frame->Layer()) layer->SetActiveFrame(frame);
    orders->SetFocused(QPoint(0, 0));
    table::TVyxGridBookmarks* selection = orders->GetSelection();
    // Cleared after the focus has moved, so that only the rows appended below count towards the
    // exact check on the selection.
    selection->Clear();
    // Picks rows 0, 20, 40 and so on up to 199980, spread over the whole view. The last index
    // stays below kRows, which the view was just checked to hold.
    for (int i = 0; i < kSelected; ++i) selection->Append(rows->Records()->GetItem(i * (kRows / kSelected)));
    if (selection->Count() != kSelected) Fail("the selection was not made");
    auto& main = static_cast<edition::TfmMain&>(*kit.Window);
    for (const auto& [name, update] : kEntries) {
      actions.push_back(std::make_unique<QAction>());
      // The name is set before the handler is called, since handlers tell their senders apart by
      // it. A new QAction is enabled, so a handler that leaves the state alone is recorded as
      // true.
      actions.back()->setObjectName(QString::fromLatin1(name));
      (main.*update)(actions.back().get());
      enabled.push_back(actions.back()->isEnabled());
      enabledCount += enabled.back();
    }
  }
  ~Desk() {
    kit.Finish();
    module.reset();
  }
};

// Returns a reference to the pointer so that main can set and clear it. The benchmarks dereference
// it unchecked, so the Desk must exist before they run.
Desk*& Shared() {
  static Desk* desk = nullptr;
  return desk;
}

void BM_UpdateHandlers(benchmark::State& State) {
  Desk& desk = *Shared();
  auto& main = static_cast<edition::TfmMain&>(*desk.kit.Window);
  for (auto _ : State)
    for (size_t i = 0; i < desk.actions.size(); ++i) (main.*kEntries[i].second)(desk.actions[i].get());
  State.counters["handlers"] = double(desk.actions.size());
  State.counters["enabled"] = desk.enabledCount;
}

// While the handlers keep reaching the same answers, each call sets a state the action already
// has, so this is the cost of the bare setters.
void BM_PrecomputedEnabled(benchmark::State& State) {
  Desk& desk = *Shared();
  for (auto _ : State)
    for (size_t i = 0; i < desk.actions.size(); ++i) desk.actions[i]->setEnabled(desk.enabled[i]);
  State.counters["handlers"] = double(desk.actions.size());
}

// Both use the same unit, as PrintRatios divides their times directly.
BENCHMARK(BM_UpdateHandlers)->Unit(benchmark::kMicrosecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_PrecomputedEnabled)->Unit(benchmark::kMicrosecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

// Builds the reported name, for example "BM_UpdateHandlers/repeats:5".
std::string Repeated(const char* Name) { return std::string(Name) + "/repeats:" + std::to_string(kRepetitions); }

// Prints nothing unless both results are present, as when a filter leaves one benchmark out. Times
// of 6 and 3 microseconds would print 2.00.
void PrintRatios(const bench::TimesReporter& R) {
  if (R.Has(Repeated("BM_UpdateHandlers")) && R.Has(Repeated("BM_PrecomputedEnabled")))
    std::printf("update handlers / precomputed Enabled (target <= 3): %.2f\n",
                R.Time(Repeated("BM_UpdateHandlers")) / R.Time(Repeated("BM_PrecomputedEnabled")));
}

}  // namespace

int main(int argc, char** argv) {
  // Must precede the application's creation, when Qt reads the variable; a platform already chosen
  // by the caller is kept.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  EnsureFormsApplication();
  foundation::MainBplInstance = &foundation::FoundationResources();
  Shared() = new Desk();
  // Runs as main returns, after the report, and destroys the Desk before static objects are torn
  // down.
  const rtl::ScopeGuard finish([] {
    delete Shared();
    Shared() = nullptr;
  });
  return bench::RunAndReport(argc, argv, PrintRatios);
}
