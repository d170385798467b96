// The value list of a criterion editor over a value table of 1,000,000
// securities (a code per row, several rows on a few codes): the editor made
// for a column whose custom data names the table, loaded into its host, which
// builds the list (the acceptance test with the unique codes, the order by
// name, the grid). The peer inserts the same code texts into a
// std::unordered_set. Target: ours within 3x of the peer.
#include "ratio_reporter.h"

#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/custom_data_source.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "table_actions/context.h"
#include "windows/lookup_editor.h"
#include "windows/value_list_doubles.h"

#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unordered_set>
#include <vector>

namespace {

QString S(const char* Text) { return QString::fromLatin1(Text); }

constexpr int kRows = 1'000'000;

struct World {
  World() {
    store.reset(new table::TVyxStore(S("ValueListBench")));
    secs = store->Tables()->Add(S("SECS"));
    secs->Columns()->Add(S("SECBOARD"), table::dtAnsiString)->SetLength(4);
    secs->Columns()->Add(S("SECCODE"), table::dtAnsiString)->SetLength(12);
    secs->Columns()->Add(S("SECNAME"), table::dtAnsiString)->SetLength(30);
    // Every tenth row repeats the code of the row before it on another board.
    for (int i = 0; i < kRows; ++i) {
      const int code = i % 10 == 9 ? i - 1 : i;
      const QString text = S("S") + QString::number(code).rightJustified(7, u'0');
      secs->Insert({rtl::Variant(S(i % 10 == 9 ? "SMAL" : "TQBR")), rtl::Variant(text),
                    rtl::Variant(S("Name ") + text)});
      codes.push_back(text);
    }
    orders = store->Tables()->Add(S("ORDERS"));
    orders->Columns()->Add(S("ORDERNO"), table::dtInteger);
    column = orders->Columns()->Add(S("SECCODE"), table::dtCustomData);
    column->SetCustomData(rtl::Ref<table::IVyxCustomData>(new windows::test_support::TCodeSource(secs, "SECCODE", "SECNAME")));
    orders->SetPrimaryKey(S("ORDERNO"));
    browser = std::make_unique<windows::test_support::TViewBrowser>(orders);
  }

  table::VyxPtr<table::TVyxStore> store;
  table::TVyxTable* secs = nullptr;
  table::TVyxTable* orders = nullptr;
  table::TVyxColumn* column = nullptr;
  std::vector<QString> codes;
  std::unique_ptr<windows::test_support::TViewBrowser> browser;
};

World& Shared() {
  static World world;
  return world;
}

void BM_ValueList(benchmark::State& State) {
  World& w = Shared();
  int rows = 0;
  for (auto _ : State) {
    QWidget host;
    table::TVyxParams params;
    table::TVyxParam* param = params.Add();
    param->SetName(S("SECCODE"));
    auto* editor = dynamic_cast<windows::TfrmLookupEditor*>(
        windows::TfrmFilterEditor::CreateFor(&host, w.browser.get(), w.column, QString()));
    editor->SetParam(param);
    editor->setParent(&host);
    rows = editor->ListView()->Records()->Count();
    benchmark::DoNotOptimize(rows);
  }
  State.counters["rows"] = double(rows);
}
BENCHMARK(BM_ValueList)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_UnorderedSetOfCodes(benchmark::State& State) {
  World& w = Shared();
  size_t size = 0;
  for (auto _ : State) {
    std::unordered_set<QString> set;
    set.reserve(w.codes.size());
    for (const QString& code : w.codes) set.insert(code);
    size = set.size();
    benchmark::DoNotOptimize(size);
  }
  State.counters["codes"] = double(size);
}
BENCHMARK(BM_UnorderedSetOfCodes)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

void PrintRatios(const bench::TimesReporter& Times) {
  const auto time = [&](const std::string& Name) { return Times.Time(Name + "/min_time:2.000/repeats:3"); };
  const double ours = time("BM_ValueList"), peer = time("BM_UnorderedSetOfCodes");
  if (!(ours > 0 && peer > 0)) return;
  std::printf("\n%-44s %10.2f ms\n", "value list of 1,000,000 rows (ours)", ours);
  std::printf("%-44s %10.2f ms\n", "std::unordered_set of the codes (peer)", peer);
  std::printf("%-44s %10.2f (target <= 3)\n", "ours / peer", ours / peer);
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  Shared();  // the table is filled before any benchmark runs
  return bench::RunAndReport(argc, argv, PrintRatios);
}
