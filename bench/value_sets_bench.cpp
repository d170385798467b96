// The securities tab of the value sets dialog with every board selected: N
// securities spread over 5 boards (each code on every board), each board with
// an include list of its own. Ours is the dialog's refresh of the tab for the
// selection (the common list built over the first board's records, each
// checked against the other boards by the board filter, then the grid's view
// of the common list). The peer does the same intersection with
// std::unordered_sets of the key texts: one of board-and-code per table, one
// per board list. Target: ours within 3x of the peer, growing linearly with N.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

#include "forms/base_form.h"
#include "marketdata/valuesets/value_sets.h"
#include "ratio_reporter.h"
#include "table/column.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/value_sets_dialog.h"

namespace {

QString S(const char* Text) { return QString::fromLatin1(Text); }

constexpr int kBoards = 5;
const char* const kBoardIds[kBoards] = {"B1", "B2", "B3", "B4", "B5"};

QString Code(int I) { return S("S") + QString::number(I).rightJustified(6, u'0'); }

// Board b lists every code whose number is not divisible by b + 2: the lists
// differ, and their intersection is a fair share of the codes.
bool Listed(int Board, int Code) { return Code % (Board + 2) != 0; }

struct World {
  explicit World(int Rows) : rows(Rows) {
    store.reset(new table::TVyxStore(S("VS") + QString::number(Rows)));
    table::TVyxTable* boards = store->Tables()->Add(S("BOARDS"));
    boards->Columns()->Add(S("BOARDID"), table::dtAnsiString);
    boards->Columns()->Add(S("BOARDNAME"), table::dtAnsiString);
    boards->SetPrimaryKey(S("BOARDID"));
    for (const char* b : kBoardIds) boards->Insert({rtl::Variant(S(b)), rtl::Variant(S("Board ") + S(b))});
    secs = store->Tables()->Add(S("SECURITIES"));
    secs->Columns()->Add(S("SECBOARD"), table::dtAnsiString)->SetLength(4);
    secs->Columns()->Add(S("SECCODE"), table::dtAnsiString)->SetLength(12);
    secs->Columns()->Add(S("SHORTNAME"), table::dtAnsiString)->SetLength(30);
    secs->SetPrimaryKey(S("SECBOARD,SECCODE"));
    const int codes = Rows / kBoards;
    for (int b = 0; b < kBoards; ++b)
      for (int c = 0; c < codes; ++c)
        secs->Insert({rtl::Variant(S(kBoardIds[b])), rtl::Variant(Code(c)), rtl::Variant(S("Name ") + Code(c))});
    sets = std::make_unique<marketdata::TValueSets>();
    sets->Add(std::make_unique<marketdata::TValueSet>(marketdata::vstSecs, S("Security"), S("SECURITIES"), S("SECCODE"),
                                                      S("SHORTNAME"), S("SHORTNAME,SECCODE"), QString(), true));
    // A second set, so that the board list takes several boards.
    sets->Add(std::make_unique<marketdata::TValueSet>(marketdata::vstFirms, S("Counterparty"), S("FIRMS"), S("FIRMID"),
                                                      S("FIRMID"), S("FIRMID"), QString(), true));
    marketdata::TValueSet* set = sets->GetSet(marketdata::vstSecs);
    for (int b = 0; b < kBoards; ++b) {
      marketdata::TValueList* list = set->EnsureList(S(kBoardIds[b]));
      for (int c = 0; c < codes; ++c)
        if (Listed(b, c)) list->Include(Code(c));
    }
    dialog = forms::CreateForm<transactions::TdlgValueSets>(nullptr, sets.get(), nullptr, store.get(), nullptr);
    dialog->show();
    for (const char* b : kBoardIds) all << S(b);
  }

  int rows;
  table::VyxPtr<table::TVyxStore> store;
  table::TVyxTable* secs = nullptr;
  std::unique_ptr<marketdata::TValueSets> sets;
  std::unique_ptr<transactions::TdlgValueSets> dialog;
  QStringList all;
};

// Freed before the application: the dialogs are widgets.
std::map<int, std::unique_ptr<World>> gWorlds;

World& Shared(int Rows) {
  auto& world = gWorlds[Rows];
  if (!world) world = std::make_unique<World>(Rows);
  return *world;
}

void BM_DialogCommonList(benchmark::State& State) {
  World& w = Shared(int(State.range(0)));
  int shown = 0;
  for (auto _ : State) {
    w.dialog->SelectBoards(w.all);
    shown = w.dialog->SelectedView() ? w.dialog->SelectedView()->Records()->Count() : 0;
    benchmark::DoNotOptimize(shown);
  }
  State.counters["shown"] = double(shown);
}

void BM_UnorderedSetsOfKeys(benchmark::State& State) {
  World& w = Shared(int(State.range(0)));
  marketdata::TValueSet* set = w.sets->GetSet(marketdata::vstSecs);
  table::TVyxColumn* board = w.secs->Columns()->Find(S("SECBOARD"));
  table::TVyxColumn* code = w.secs->Columns()->Find(S("SECCODE"));
  size_t shown = 0;
  for (auto _ : State) {
    // The lists as sets of texts, the table as a set of board-and-code texts.
    std::vector<std::unordered_set<QString>> lists(kBoards);
    for (int b = 0; b < kBoards; ++b)
      set->GetList(S(kBoardIds[b]))->ForEachStored([&](const QString& K) { lists[size_t(b)].insert(K); });
    std::unordered_set<QString> keys;
    keys.reserve(size_t(w.secs->Records()->Count()));
    for (int i = 0; i < w.secs->Records()->Count(); ++i) {
      table::TVyxRecord* row = w.secs->Records()->GetRecord(i);
      keys.insert(row->GetDataC(board).ToString() + u'\t' + row->GetDataC(code).ToString());
    }
    std::unordered_set<QString> common;
    const QString first = S(kBoardIds[0]);
    for (int i = 0; i < w.secs->Records()->Count(); ++i) {
      table::TVyxRecord* row = w.secs->Records()->GetRecord(i);
      if (row->GetDataC(board).ToString() != first) continue;
      const QString key = row->GetDataC(code).ToString();
      bool in = true;
      for (int b = 1; b < kBoards && in; ++b) in = keys.count(S(kBoardIds[b]) + u'\t' + key) != 0;
      for (int b = 0; b < kBoards && in; ++b) in = lists[size_t(b)].count(key) != 0;
      if (in) common.insert(key);
    }
    shown = common.size();
    benchmark::DoNotOptimize(shown);
  }
  State.counters["shown"] = double(shown);
}

const int kSizes[] = {5'000, 10'000, 20'000};

void Register() {
  for (int n : kSizes) {
    benchmark::RegisterBenchmark("BM_DialogCommonList", BM_DialogCommonList)
        ->Arg(n)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("BM_UnorderedSetsOfKeys", BM_UnorderedSetsOfKeys)
        ->Arg(n)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
  }
}

void PrintRatios(const bench::TimesReporter& Times) {
  std::printf("\n%-10s %14s %14s %10s\n", "rows", "ours (ms)", "peer (ms)", "ratio");
  double first = 0;
  for (int n : kSizes) {
    const std::string arg = "/" + std::to_string(n) + "/min_time:1.000/repeats:3";
    const double ours = Times.Time("BM_DialogCommonList" + arg), peer = Times.Time("BM_UnorderedSetsOfKeys" + arg);
    if (!(ours > 0 && peer > 0)) continue;
    if (first == 0) first = ours / n;
    std::printf("%-10d %14.2f %14.2f %10.2f   (ours per row x%.2f of the smallest)\n", n, ours, peer, ours / peer,
                ours / n / first);
  }
  std::printf("target: ours / peer <= 3, per-row cost flat\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  for (int n : kSizes) Shared(n);  // the tables are filled before any benchmark runs
  Register();
  const int result = bench::RunAndReport(argc, argv, PrintRatios);
  gWorlds.clear();
  return result;
}
