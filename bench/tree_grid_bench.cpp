// The tree grid against QTreeView over a QStandardItemModel with the same
// 100,000 visible top-level nodes and texts (two columns), the same font and a
// 1280 x 800 viewport, painted on the offscreen platform in the same run.
// Measured: a full frame at the top and a full frame scrolled to the bottom.
// Targets: our bottom frame / our top frame <= 1.2; our frames / the peer's <= 1.5.
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTreeView>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "controls/tree/tree_columns.h"
#include "controls/tree/tree_header.h"
#include "controls/treegrid/tree_grid.h"

namespace {

// Each benchmark builds and shows its own widget outside the timed loop, then times forced
// repaints of the viewport alone. The grid asks a callback for each text while the peer holds
// ready-made items, but both get their strings from NodeText and share the node count, size and
// font. PrintRatios then looks the times up by benchmark name.
constexpr int kNodes = 100000;
constexpr int kWidth = 1280;
constexpr int kHeight = 800;

QString NodeText(int Row, int Col) { return QStringLiteral("Node %1 / %2").arg(Row).arg(Col); }

QFont BenchFont() {
  QFont font = QApplication::font();
  font.setPointSize(9);
  return font;
}

std::unique_ptr<controls::TDrunVirtualTreeGrid> MakeGrid() {
  auto grid = std::make_unique<controls::TDrunVirtualTreeGrid>();
  grid->SetFont(BenchFont());
  controls::TVirtualStringTreeModel* tree = grid->Tree();
  for (int i = 0; i < 2; ++i) tree->Header()->Columns()->Add()->SetWidth(300);
  tree->Header()->SetMainColumn(0);
  // Texts are made on request, not stored: node index 7 in column 1 gives "Node 7 / 1".
  tree->OnGetText = [](controls::TBaseVirtualTree*, controls::PVirtualNode Node, controls::TColumnIndex Column,
                       controls::TVSTTextType, QString& Text) { Text = NodeText(int(Node->Index), Column); };
  tree->SetRootNodeCount(kNodes);
  grid->resize(kWidth, kHeight);
  grid->show();
  // Handles the events pending from show() here, so that they don't fall into the first timed
  // frame.
  QApplication::processEvents();
  return grid;
}

void BM_TreeGridTop(benchmark::State& State) {
  auto grid = MakeGrid();
  // repaint() paints before it returns, so one iteration is one frame; update() would only
  // schedule a paint.
  for (auto _ : State) grid->viewport()->repaint();
}
BENCHMARK(BM_TreeGridTop)->Unit(benchmark::kMillisecond);

void BM_TreeGridBottom(benchmark::State& State) {
  auto grid = MakeGrid();
  // The scroll range depends on the node count and the viewport height, so the maximum is read
  // after MakeGrid has sized and shown the grid.
  grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
  QApplication::processEvents();
  for (auto _ : State) grid->viewport()->repaint();
}
BENCHMARK(BM_TreeGridBottom)->Unit(benchmark::kMillisecond);

struct TPeer {
  QStandardItemModel model;
  // Declared after the model, so the view is destroyed first, while its model still exists.
  QTreeView view;
  TPeer() {
    model.setColumnCount(2);
    model.setRowCount(kNodes);
    // The model takes ownership of the items. It is filled before setModel, so the view doesn't
    // follow 200,000 separate insertions.
    for (int row = 0; row < kNodes; ++row)
      for (int col = 0; col < 2; ++col) model.setItem(row, col, new QStandardItem(NodeText(row, col)));
    view.setFont(BenchFont());
    // Lets the view take one row's height for all rows instead of measuring each.
    view.setUniformRowHeights(true);
    view.setModel(&model);
    view.setColumnWidth(0, 300);
    view.setColumnWidth(1, 300);
    view.resize(kWidth, kHeight);
    view.show();
    QApplication::processEvents();
  }
};

void BM_TreeViewTop(benchmark::State& State) {
  TPeer peer;
  for (auto _ : State) peer.view.viewport()->repaint();
}
BENCHMARK(BM_TreeViewTop)->Unit(benchmark::kMillisecond);

void BM_TreeViewBottom(benchmark::State& State) {
  TPeer peer;
  peer.view.verticalScrollBar()->setValue(peer.view.verticalScrollBar()->maximum());
  QApplication::processEvents();
  for (auto _ : State) peer.view.viewport()->repaint();
}
BENCHMARK(BM_TreeViewBottom)->Unit(benchmark::kMillisecond);

void PrintRatios(const bench::TimesReporter& Times) {
  std::printf("\nours / peer (target <= 1.5)\n");
  const auto ratio = [&](const char* Name, const char* Ours, const char* Peer, const char* Target) {
    const double ours = Times.Time(Ours), peer = Times.Time(Peer);
    // A row is printed only when both times are positive, which also rules out dividing by zero.
    // For example, 6 ms against 4 ms prints 1.50; the target is only printed, not compared.
    if (ours > 0 && peer > 0) std::printf("%-22s %9.3f ms %9.3f ms %7.2f (target <= %s)\n", Name, ours, peer, ours / peer, Target);
  };
  ratio("top frame", "BM_TreeGridTop", "BM_TreeViewTop", "1.5");
  ratio("bottom frame", "BM_TreeGridBottom", "BM_TreeViewBottom", "1.5");
  // Here the second time is our own top frame, not the peer's.
  ratio("our bottom / our top", "BM_TreeGridBottom", "BM_TreeGridTop", "1.2");
}

}  // namespace

int main(int argc, char** argv) {
  // Must precede QApplication, which picks its platform plugin when constructed; a value already
  // set is kept.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  return bench::RunAndReport(argc, argv, PrintRatios);
}
