// The data grid against QTableView over a QAbstractTableModel: 20 columns of
// texts made on demand, the same font, column widths, row pitch and a
// 1920 x 1080 viewport, painted on the offscreen platform in the same run.
// Measured: a full frame, 200 one-row scrolls and 50 one-page scrolls (each
// scroll followed by the paint it causes), and our full frame at 10,000,
// 100,000 and 1,000,000 rows.
// Targets: ours / peer <= 1.0 for the frame and both scrolls; our frame at
// 1,000,000 rows within 10 % of the frame at 10,000.
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "controls/grid/data_grid.h"

namespace {

constexpr int kColumns = 20;
constexpr int kColumnWidth = 90;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kRowScrolls = 200;
constexpr int kPageScrolls = 50;

// The same text for both grids, made when the cell is painted.
QString CellText(int Row, int Col) { return QString::number(Row * 37 + Col * 1000003); }

QFont BenchFont() {
  QFont font = QApplication::font();
  font.setPointSize(9);
  return font;
}

class TBenchModel : public QAbstractTableModel {
public:
  explicit TBenchModel(int Rows) : fRows(Rows) {}
  int rowCount(const QModelIndex& Parent) const override { return Parent.isValid() ? 0 : fRows; }
  int columnCount(const QModelIndex& Parent) const override { return Parent.isValid() ? 0 : kColumns; }
  QVariant data(const QModelIndex& Index, int Role) const override {
    if (Role == Qt::DisplayRole) return CellText(Index.row(), Index.column());
    return QVariant();
  }
  QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override {
    if (Role == Qt::DisplayRole && Orientation == Qt::Horizontal) return QStringLiteral("Column %1").arg(Section);
    return QVariant();
  }

private:
  int fRows;
};

std::unique_ptr<controls::TDrunGrid> MakeGrid(int Rows) {
  auto grid = std::make_unique<controls::TDrunGrid>();
  grid->SetFont(BenchFont());
  grid->Header()->SetFont(BenchFont());
  grid->LaunchLayout();
  for (int c = 0; c < kColumns; ++c) {
    controls::TDrunGridColumn* column = grid->Columns()->Add();
    column->SetDefaultCaption(QStringLiteral("Column %1").arg(c));
    column->SetWidth(kColumnWidth);
  }
  grid->FinishLayout();
  grid->OnRenderCell = [](controls::TCustomDrunGrid*, controls::TDrunCanvas& Canvas, controls::TRect& Rect,
                          controls::TPoint Cell, controls::TZarelDrawStates) {
    Canvas.DrawText(controls::TRect{Rect.Left + 3, Rect.Top, Rect.Right - 3, Rect.Bottom}, CellText(Cell.Y, Cell.X),
                    Qt::AlignLeft | Qt::AlignVCenter);
  };
  grid->resize(kWidth, kHeight);
  grid->show();
  grid->SetupRows(Rows, false);
  QApplication::processEvents();
  return grid;
}

struct TPeer {
  std::unique_ptr<TBenchModel> model;
  std::unique_ptr<QTableView> view;
};

TPeer MakePeer(int Rows, int RowPitch) {
  TPeer peer;
  peer.model = std::make_unique<TBenchModel>(Rows);
  peer.view = std::make_unique<QTableView>();
  peer.view->setFont(BenchFont());
  peer.view->setModel(peer.model.get());
  peer.view->verticalHeader()->hide();
  peer.view->verticalHeader()->setMinimumSectionSize(1);
  peer.view->verticalHeader()->setDefaultSectionSize(RowPitch);
  peer.view->horizontalHeader()->setDefaultSectionSize(kColumnWidth + 1);
  peer.view->setFrameShape(QFrame::NoFrame);
  peer.view->resize(kWidth, kHeight);
  peer.view->show();
  QApplication::processEvents();
  return peer;
}

int GridPitch(const controls::TDrunGrid& Grid) { return Grid.Model()->RowHeight() + Grid.RowAxis().LineExtent; }

void BM_GridFrame(benchmark::State& State) {
  auto grid = MakeGrid(static_cast<int>(State.range(0)));
  grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum() / 2);
  QApplication::processEvents();
  for (auto _ : State) grid->viewport()->repaint();
}
BENCHMARK(BM_GridFrame)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_TableViewFrame(benchmark::State& State) {
  auto grid = MakeGrid(10);
  TPeer peer = MakePeer(static_cast<int>(State.range(0)), GridPitch(*grid));
  grid.reset();
  peer.view->verticalScrollBar()->setValue(peer.view->verticalScrollBar()->maximum() / 2);
  QApplication::processEvents();
  for (auto _ : State) peer.view->viewport()->repaint();
}
BENCHMARK(BM_TableViewFrame)->Arg(100000)->Unit(benchmark::kMillisecond);

// Steps the scroll bar Count times by Step, painting what each step exposes.
void Scroll(QScrollBar* Bar, int Step, int Count) {
  for (int i = 0; i < Count; ++i) {
    Bar->setValue(Bar->value() + Step);
    QApplication::processEvents();
  }
}

// Times Count scrolls by Step from the top, once per iteration; Step 0 means a page.
void TimeScrolls(benchmark::State& State, QScrollBar* Bar, int Step, int Count) {
  for (auto _ : State) {
    State.PauseTiming();
    Bar->setValue(0);
    QApplication::processEvents();
    State.ResumeTiming();
    Scroll(Bar, Step ? Step : Bar->pageStep(), Count);
  }
}

// The peer over 100,000 rows with the grid's row pitch.
TPeer MakeScrollPeer() {
  auto grid = MakeGrid(10);
  return MakePeer(100000, GridPitch(*grid));
}

void BM_GridRowScroll(benchmark::State& State) {
  auto grid = MakeGrid(100000);
  TimeScrolls(State, grid->verticalScrollBar(), GridPitch(*grid), kRowScrolls);
}
BENCHMARK(BM_GridRowScroll)->Unit(benchmark::kMillisecond);

void BM_TableViewRowScroll(benchmark::State& State) {
  TPeer peer = MakeScrollPeer();
  TimeScrolls(State, peer.view->verticalScrollBar(), 1, kRowScrolls);  // the view scrolls by items
}
BENCHMARK(BM_TableViewRowScroll)->Unit(benchmark::kMillisecond);

void BM_GridPageScroll(benchmark::State& State) {
  auto grid = MakeGrid(100000);
  TimeScrolls(State, grid->verticalScrollBar(), 0, kPageScrolls);
}
BENCHMARK(BM_GridPageScroll)->Unit(benchmark::kMillisecond);

void BM_TableViewPageScroll(benchmark::State& State) {
  TPeer peer = MakeScrollPeer();
  TimeScrolls(State, peer.view->verticalScrollBar(), 0, kPageScrolls);
}
BENCHMARK(BM_TableViewPageScroll)->Unit(benchmark::kMillisecond);

void PrintRatios(const bench::TimesReporter& Times) {
  std::printf("\nours / peer (target <= 1.0)\n");
  const auto ratio = [&](const char* Name, const char* Ours, const char* Peer) {
    const double ours = Times.Time(Ours), peer = Times.Time(Peer);
    if (ours > 0 && peer > 0) std::printf("%-14s %9.3f ms %9.3f ms %7.2f\n", Name, ours, peer, ours / peer);
  };
  ratio("full frame", "BM_GridFrame/100000", "BM_TableViewFrame/100000");
  ratio("200 row steps", "BM_GridRowScroll", "BM_TableViewRowScroll");
  ratio("50 page steps", "BM_GridPageScroll", "BM_TableViewPageScroll");
  const double small = Times.Time("BM_GridFrame/10000"), large = Times.Time("BM_GridFrame/1000000");
  if (small > 0 && large > 0)
    std::printf("frame at 1,000,000 rows / at 10,000: %.3f (target <= 1.10)\n", large / small);
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  return bench::RunAndReport(argc, argv, PrintRatios);
}
