// The Orders window's grid painted with its own-row format handler against the
// same grid without one: 100,000 orders (every third the logged-on user's),
// an 8-bit USERID compared in place, the browse styler's painter calling the
// handler for every cell. Each run scrolls the grid from top to bottom, 500 rows
// at a time, and paints each page it stops at once (offscreen, 1000 x 800). The peer is
// the same grid, styler and painter with no format handler, in the same run.
// Target: with / without <= 1.25.
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "controls/actions/browse_styler.h"
#include "controls/actions/display_actions.h"
#include "controls/grid/grid_canvas.h"
#include "controls/tablegrid/grid_styles.h"
#include "controls/tablegrid/table_grid.h"
#include "edition/cell_formats.h"
#include "foundation/style/color_schemes.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"

namespace {

constexpr int kRows = 100000;
constexpr int kWidth = 1000;
constexpr int kHeight = 800;
// 200 pages of about 40 rows spread over the table.
constexpr int kStep = 500;

const char* const kCodes[] = {"SIMA", "SIMB", "SIMC", "SIMD"};
const char* const kUsers[] = {"SIMTRADER01", "SIMTRADER02", "SIMTRADER03"};

struct OrdersGrid {
  explicit OrdersGrid(bool WithFormat) : store(new table::TVyxStore(QStringLiteral("HB"))) {
    table::TVyxTable* orders = store->Tables()->Add(QStringLiteral("ORDERS"));
    table::TVyxTableColumnList* columns = orders->Columns();
    columns->Add(QStringLiteral("ORDERNO"), table::dtInt64);
    columns->Add(QStringLiteral("SECCODE"), table::dtAnsiString)->SetLength(12);
    columns->Add(QStringLiteral("BUYSELL"), table::dtAnsiString)->SetLength(1);
    columns->Add(QStringLiteral("PRICE"), table::dtDouble);
    columns->Add(QStringLiteral("QUANTITY"), table::dtInteger);
    columns->Add(QStringLiteral("USERID"), table::dtAnsiString)->SetLength(12);
    for (int i = 0; i < kRows; ++i)
      orders->Insert({rtl::Variant(int64_t(1000000 + i)), rtl::Variant(QString::fromLatin1(kCodes[i % 4])),
                      rtl::Variant(QString::fromLatin1(i % 2 ? "S" : "B")), rtl::Variant(100.0 + (i % 500) * 0.01),
                      rtl::Variant(i % 100 + 1), rtl::Variant(QString::fromLatin1(kUsers[i % 3]))});
    view.reset(orders->Select(QStringLiteral("ORDERNO"), QString()));

    // The window's colour items as the catalogue gives them.
    auto* colours = action.Colors();
    for (const char* name : {"Buy", "Sell", "OwnOrders"}) {
      foundation::TZarelColors* item = colours->Add();
      item->SetName(QString::fromLatin1(name));
      item->SetAvailable(foundation::TZarelColorValues{foundation::zcvBackColor, foundation::zcvForeColor});
    }
    colours->GetItem(2)->SetValue(foundation::zcvBackColor, 0xFFFFFF99);
    cache.Prepare(
        store.get(),
        [&](const char* Code) {
          if (QLatin1String(Code) != QLatin1String("Orders")) return edition::TFormatSource{};
          return edition::TFormatSource{QStringLiteral("ORDERS"), colours};
        },
        QStringLiteral("SIMTRADER01"));
    if (WithFormat)
      action.OnFormat = [this](controls::TCustomDrunGrid* Grid, controls::TZarelGridStyles* Styles,
                               controls::TDrunCanvas& Canvas, controls::TRect&, controls::TPoint Cell,
                               controls::TZarelDrawStates) {
        edition::FormatOwnRow(cache, cache.Orders, cache.Colours.OrdersOwn, Grid, Styles, Canvas, Cell);
      };
    styler = std::make_unique<controls::TVyxBrowseStyler>(&action);
    for (int i = 0; i < colours->Count(); ++i) styler->Styles()->Items()->Add()->Assign(colours->GetItem(i));
    grid.resize(kWidth, kHeight);
    grid.SetView(view.get());
    styler->SetTarget(&grid);
  }
  ~OrdersGrid() {
    styler.reset();
    grid.SetView(nullptr);
  }

  // Pages from the first row to the last, one every kStep rows, each painted once.
  void PaintAll() {
    for (int row = 0; row < kRows; row += kStep) {
      grid.MoveFocusTo(controls::TPoint{0, row}, true, controls::TSelectionModes{});
      grid.render(&image);
    }
  }

  std::unique_ptr<table::TVyxStore> store;
  table::VyxPtr<table::TVyxView> view;
  controls::TVyxBrowseAction action;
  edition::TCellFormatCache cache;
  std::unique_ptr<controls::TVyxBrowseStyler> styler;
  controls::TVyxGrid grid;
  QImage image{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};
};

void Paint(benchmark::State& State, bool WithFormat) {
  OrdersGrid orders(WithFormat);
  orders.PaintAll();
  for (auto _ : State) orders.PaintAll();
}

void BM_OrdersWithFormat(benchmark::State& State) { Paint(State, true); }
BENCHMARK(BM_OrdersWithFormat)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

void BM_OrdersWithoutFormat(benchmark::State& State) { Paint(State, false); }
BENCHMARK(BM_OrdersWithoutFormat)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

void PrintRatios(const bench::TimesReporter& Times) {
  const auto time = [&](const char* Name) { return Times.Time(std::string(Name) + "/iterations:1/repeats:5"); };
  const double with = time("BM_OrdersWithFormat"), without = time("BM_OrdersWithoutFormat");
  if (!(with > 0 && without > 0)) return;
  std::printf("\n%-40s %10.1f ms\n", "Orders grid with OrdersFormat (ours)", with);
  std::printf("%-40s %10.1f ms\n", "Orders grid without a format (peer)", without);
  std::printf("%-40s %10.2f (target <= 1.25)\n", "with / without", with / without);
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  return bench::RunAndReport(argc, argv, PrintRatios);
}
