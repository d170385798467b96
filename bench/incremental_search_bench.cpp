// The table window's contains-search over a column of 100,000 and 1,000,000
// rows whose only match is the last row, so that every cell is tested: the
// window's search (FindInColumn: each cell's display text through the bound
// grid, no-break spaces read as blanks, upper-cased by the Unicode rules and
// searched for the upper-cased text). Peer in the same run: a loop calling
// QString::contains with Qt::CaseInsensitive over the same cell texts held
// ready in a vector. Target: ours / peer <= 2. Printed beside it, the floor
// every search of the grid pays before it compares anything: the same loop
// that first asks the grid for each cell's text. The second argument 1 gives
// the firms Cyrillic names (the needle too), which the search upper-cases
// by the Unicode rules where Latin names take the a..z fold in place.
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controls/tablegrid/table_grid.h"
#include "table/column.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "windows/browse_search.h"

namespace {

const QString kNeedle = QStringLiteral("needle");
const QString kCyrillicNeedle = QStringLiteral(u"игла");

// A table of firms whose names differ in every row; only the last one holds the needle.
struct World {
  World(int Rows, bool Cyrillic) {
    table.reset(new table::TVyxTable(QStringLiteral("FIRMS")));
    table->Columns()->Add(QStringLiteral("ID"), table::dtInteger);
    table->Columns()->Add(QStringLiteral("NAME"), table::dtWideString)->SetLength(40);
    for (int i = 0; i < Rows; ++i) {
      QString name = i + 1 == Rows ? QStringLiteral("Firm %1 Needle Holding").arg(i)
                                   : QStringLiteral("Firm %1 Trading Company").arg(i);
      if (Cyrillic)
        name = i + 1 == Rows ? QStringLiteral(u"Фирма %1 Игла Холдинг").arg(i)
                             : QStringLiteral(u"Фирма %1 Торговая Компания").arg(i);
      table->Insert({rtl::Variant(i), rtl::Variant(name)});
    }
    view.reset(table->Select(QStringLiteral("ID"), QString()));
    grid = std::make_unique<controls::TVyxGrid>();
    grid->SetView(view.get());
    column = grid->CellByColumn(grid->Columns()->Find(QStringLiteral("NAME")));
    texts.reserve(size_t(Rows));
    for (int row = 0; row < Rows; ++row) texts.push_back(grid->GetCellText(controls::TPoint{column, row}));
  }
  ~World() {
    grid.reset();
    view.reset();
    table.reset();
  }
  table::VyxPtr<table::TVyxTable> table;
  table::VyxPtr<table::TVyxView> view;
  std::unique_ptr<controls::TVyxGrid> grid;
  int column = 0;
  std::vector<QString> texts;
};

World& WorldOf(const benchmark::State& State) {
  static std::map<std::pair<int64_t, int64_t>, std::unique_ptr<World>> worlds;
  auto& world = worlds[{State.range(0), State.range(1)}];
  if (!world) world = std::make_unique<World>(int(State.range(0)), State.range(1) != 0);
  return *world;
}

const QString& NeedleOf(const benchmark::State& State) { return State.range(1) ? kCyrillicNeedle : kNeedle; }

void Ours(benchmark::State& State) {
  World& w = WorldOf(State);
  windows::TColumnSearchRequest request;
  request.Text = NeedleOf(State);
  request.Column = w.column;
  request.FocusedRow = 0;
  request.StartsWith = false;
  for (auto _ : State) {
    const int row = windows::FindInColumn(w.grid.get(), request);
    if (row != w.grid->RowCount() - 1) State.SkipWithError("the last row was not found");
    benchmark::DoNotOptimize(row);
  }
}

void Peer(benchmark::State& State) {
  World& w = WorldOf(State);
  const QString& needle = NeedleOf(State);
  for (auto _ : State) {
    int found = -1;
    for (size_t i = 0; i < w.texts.size(); ++i)
      if (w.texts[i].contains(needle, Qt::CaseInsensitive)) {
        found = int(i);
        break;
      }
    if (found != int(w.texts.size()) - 1) State.SkipWithError("the last row was not found");
    benchmark::DoNotOptimize(found);
  }
}

void Floor(benchmark::State& State) {
  World& w = WorldOf(State);
  const int rows = w.grid->RowCount();
  const QString& needle = NeedleOf(State);
  for (auto _ : State) {
    int found = -1;
    for (int row = 0; row < rows; ++row)
      if (w.grid->GetCellText(controls::TPoint{w.column, row}).contains(needle, Qt::CaseInsensitive)) {
        found = row;
        break;
      }
    if (found != rows - 1) State.SkipWithError("the last row was not found");
    benchmark::DoNotOptimize(found);
  }
}

BENCHMARK(Ours)->Args({100'000, 0})->Args({1'000'000, 0})->Args({100'000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(Peer)->Args({100'000, 0})->Args({1'000'000, 0})->Args({100'000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(Floor)->Args({100'000, 0})->Args({1'000'000, 0})->Args({100'000, 1})->Unit(benchmark::kMillisecond);

void PrintRatios(const bench::TimesReporter& Times) {
  for (const char* rows : {"100000/0", "1000000/0", "100000/1"}) {
    const double ours = Times.Time(std::string("Ours/") + rows);
    const double peer = Times.Time(std::string("Peer/") + rows);
    const double floor = Times.Time(std::string("Floor/") + rows);
    std::printf("\n%s (rows/Cyrillic)\n", rows);
    std::printf("%-44s %10.2f ms\n", "contains-search of the window (ours)", ours);
    std::printf("%-44s %10.2f ms\n", "QString::contains, texts ready (peer)", peer);
    std::printf("%-44s %10.2f ms\n", "QString::contains, texts from the grid", floor);
    std::printf("%-44s %10.2f (target <= 2)\n", "ours / peer", ours / peer);
    std::printf("%-44s %10.2f\n", "ours / texts from the grid", ours / floor);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  return bench::RunAndReport(argc, argv, PrintRatios);
}
