// Painting grid cells through the store's renderers: 10,000 cells, 2,000 each
// through the order-status, check-mark, plus-minus, balance and security-code
// renderers (styling, drawing, then the display text where the renderer
// leaves it to the grid), against drawing the same texts into the same cells
// with plain QPainter::drawText. Target: within 2x.
#include "foundation/application/main_window_services.h"
#include "foundation/style/render_images.h"
#include "marketdata/description/cell_renderers.h"
#include "table/column.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"

#include "ratio_reporter.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

using namespace marketdata;
using namespace table;

namespace {

constexpr int kCellsPerRenderer = 2000;
constexpr int kCellWidth = 100;
constexpr int kCellHeight = 18;
constexpr int kColumns = 5;
constexpr int kRows = 40;  // cells are painted row by row over one 500 x 720 canvas

// The least a main window can answer: each action is accessible, there are no entry colours and
// the behaviour is the default one. Only the render images are real.
class BenchMainWindow : public foundation::IMainWindowServices {
public:
  bool ActionAccessible(QAction*) override { return true; }
  foundation::TZarelColors* GetEntryColors(char16_t) override { return nullptr; }
  foundation::TInterfaceBehaviour GUIBehaviour() const override { return {}; }
  const foundation::TRenderImageList* RenderImages() const override { return &fImages.RenderImages(); }

private:
  foundation::TmdlBaseMainFormImages fImages;
};

struct Cell {
  // The pointers are borrowed: the renderers are held by Data::renderers, the columns and rows
  // belong to the store's tables.
  TBaseRenderer* renderer;
  TVyxColumn* column;
  TVyxRecord* row;
  // Formatted once in advance, so neither benchmark pays for turning values into text.
  QString text;
  QRect rect;
};

struct Data {
  // Members are destroyed in reverse order, so the cells and renderers go before the store whose
  // tables and columns they point to.
  VyxPtr<TVyxStore> store{new TVyxStore(QStringLiteral("Bench"))};
  std::vector<rtl::Ref<TBaseRenderer>> renderers;
  std::vector<Cell> cells;

  Data() {
    TVyxTable* securities = store->Tables()->Add(QStringLiteral("SECURITIES"));
    securities->Columns()->Add(QStringLiteral("SECBOARD"), dtAnsiString)->SetLength(4);
    securities->Columns()->Add(QStringLiteral("SECCODE"), dtAnsiString)->SetLength(12);
    securities->Columns()->Add(QStringLiteral("SYS_CHECKMARK"), dtAnsiString)->SetLength(1);
    securities->SetPrimaryKey(QStringLiteral("SECBOARD,SECCODE"));
    // Every third security has a null check mark; the others get a letter from B to I, so the
    // column holds both empty and filled values.
    for (int i = 0; i < 500; ++i)
      securities->Insert({QStringLiteral("TQBR"), QStringLiteral("SEC%1").arg(i),
                          i % 3 ? rtl::Variant(QString(QChar(u'A' + i % 9))) : rtl::Variant::Null()});

    TVyxTable* orders = store->Tables()->Add(QStringLiteral("ORDERS"));
    TVyxColumn* id = orders->Columns()->Add(QStringLiteral("ID"), dtAnsiString);
    id->SetLength(1);
    TVyxColumn* change = orders->Columns()->Add(QStringLiteral("CHANGE"), dtDouble);
    TVyxColumn* quantity = orders->Columns()->Add(QStringLiteral("QUANTITY"), dtInt64);
    TVyxColumn* balance = orders->Columns()->Add(QStringLiteral("BALANCE"), dtInt64);
    TVyxColumn* board = orders->Columns()->Add(QStringLiteral("SECBOARD"), dtAnsiString);
    board->SetLength(4);
    TVyxColumn* code = orders->Columns()->Add(QStringLiteral("SECCODE"), dtAnsiString);
    code->SetLength(12);
    const QString statuses = QStringLiteral("AOMEQSXZCJ");
    std::vector<TVyxRecord*> rows;
    // The values cycle to reach different cases: ten statuses, changes from -0.75 to 0.75 with
    // zero among them, balances from 0 to 59. The codes run to SEC599 while the securities end at
    // SEC499, so 300 of the 2,000 orders name a security that isn't in the table.
    for (int i = 0; i < kCellsPerRenderer; ++i)
      rows.push_back(orders->Insert({QString(statuses[i % statuses.size()]), (i % 7 - 3) * 0.25, 100 + i % 50,
                                     i % 60, QStringLiteral("TQBR"), QStringLiteral("SEC%1").arg(i % 600)}));

    // Stores a reference that keeps the renderer alive and hands back the plain pointer for the
    // table below.
    auto add = [&](TBaseRenderer* Renderer) {
      renderers.emplace_back(Renderer);
      return Renderer;
    };
    struct Column { TBaseRenderer* renderer; TVyxColumn* column; };
    // The position in this array is also the column on the canvas, so there must be kColumns
    // entries.
    const Column columns[kColumns] = {
        {add(new TOrderStatusRenderer), id},
        {add(new TCheckMarkRenderer), id},
        {add(new TPlusMinusRenderer), change},
        {add(new TBalanceRenderer(orders, quantity, true)), balance},
        {add(new TSecCodeRenderer(orders, board, code, securities)), code},
    };
    // Row i is painted at line i % 40, so row 41 lands at y = 18 and each place on the canvas is
    // painted 50 times in a pass.
    for (int c = 0; c < kColumns; ++c)
      for (int i = 0; i < kCellsPerRenderer; ++i)
        cells.push_back({columns[c].renderer, columns[c].column, rows[size_t(i)], rows[size_t(i)]->Format(columns[c].column),
                         QRect(c * kCellWidth, (i % kRows) * kCellHeight, kCellWidth, kCellHeight)});
  }
};

Data& BenchData() {
  // Built on first use, which must come after main has installed the window services.
  static Data data;
  return data;
}

QImage& Canvas() {
  static QImage image(kColumns * kCellWidth, kRows * kCellHeight, QImage::Format_ARGB32_Premultiplied);
  return image;
}

void BM_PaintThroughRenderers(benchmark::State& s) {
  Data& data = BenchData();
  // One painter serves the whole run, so opening and closing it isn't part of the measured time.
  QPainter painter(&Canvas());
  for (auto _ : s) {
    for (const Cell& cell : data.cells) {
      // Brush and pen are set anew for each cell, or the colours one renderer leaves behind would
      // show in the next cell.
      painter.setBrush(Qt::white);
      painter.setPen(Qt::black);
      // The renderer works on a copy, and the prepared rectangle stays the same for the next pass.
      QRect bounds = cell.rect;
      cell.renderer->StyleCell(&painter, cell.column, cell.row, bounds);
      // A false result means the renderer has left the text to the caller, which draws it as the
      // grid would.
      if (!cell.renderer->DrawCell(&painter, cell.column, cell.row, bounds))
        painter.drawText(bounds, Qt::AlignRight | Qt::AlignVCenter, cell.text);
    }
  }
  s.SetItemsProcessed(s.iterations() * int64_t(data.cells.size()));
}

void BM_PlainDrawText(benchmark::State& s) {
  Data& data = BenchData();
  QPainter painter(&Canvas());
  for (auto _ : s) {
    for (const Cell& cell : data.cells) {
      // The peer sets the same brush and pen, so that cost is on both sides of the ratio.
      painter.setBrush(Qt::white);
      painter.setPen(Qt::black);
      painter.drawText(cell.rect, Qt::AlignRight | Qt::AlignVCenter, cell.text);
    }
  }
  s.SetItemsProcessed(s.iterations() * int64_t(data.cells.size()));
}

BENCHMARK(BM_PaintThroughRenderers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainDrawText)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Qt reads the platform name while the application object is being made, so this comes first.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // Declared after the application, so it and its images are destroyed before the application is.
  BenchMainWindow main;
  foundation::SetMainWindowServices(&main);
  const int result = bench::RunAndReport(argc, argv, [](const bench::TimesReporter& times) {
    if (!times.Has("BM_PaintThroughRenderers") || !times.Has("BM_PlainDrawText")) return;
    std::printf("\n%-28s %-20s %8s %8s\n", "ours", "peer", "ratio", "target");
    std::printf("%-28s %-20s %8.2f %7.1fx\n", "BM_PaintThroughRenderers", "BM_PlainDrawText",
                times.Time("BM_PaintThroughRenderers") / times.Time("BM_PlainDrawText"), 2.0);
  });
  // The services hold a pointer to a local object, so it is cleared before that object goes out of
  // scope.
  foundation::SetMainWindowServices(nullptr);
  return result;
}
