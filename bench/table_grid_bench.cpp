// The live table window under refresh traffic: 100,000 inserts, then 100,000
// updates that move their rows' sort keys, in batches of 1,000 inside a table
// freeze with one paint per batch, into a view sorted by price and shown by a
// visible bound grid (600 x 400, offscreen platform). Peer in the same run:
// QTableView over a QAbstractTableModel that keeps the rows in a sorted
// std::vector and is fed with beginInsertRows and dataChanged at the same
// positions, also painted once per batch. Floor: the same work on the table
// and view with no grid attached. Target: ours / peer <= 1.0.
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "controls/tablegrid/table_grid.h"
#include "table/column.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"

namespace {

// Must stay a whole multiple of kBatch, because the batch loops run full batches without checking
// kRows inside. It must also share no factor with 7919, so that the update order still reaches
// each row exactly once.
constexpr int kRows = 100000;
constexpr int kBatch = 1000;
constexpr int kWidth = 600;
constexpr int kHeight = 400;

// The same prices for every contender: a fixed linear congruential sequence.
struct Prices {
  uint32_t state = 12345;
  double Next() {
    // Unsigned arithmetic wraps modulo 2^32, so the sequence is the same on every platform. The
    // first call leaves state at 87628868, whose last six digits 628868 give 100 + 6288.68 =
    // 6388.68. Prices lie between 100.00 and 10099.99.
    state = state * 1664525u + 1013904223u;
    return 100.0 + double(state % 1000000u) / 100.0;
  }
};

const char* const kCodes[] = {"SBER", "GAZP", "LKOH", "ROSN", "NVTK", "GMKN", "YNDX", "MGNT"};

// ---- ours ---------------------------------------------------------------------------

struct Ours {
  explicit Ours(bool WithGrid) {
    table.reset(new table::TVyxTable(QStringLiteral("ORDERS")));
    table::TVyxTableColumnList* columns = table->Columns();
    columns->Add(QStringLiteral("ORDERNO"), table::dtInteger);
    columns->Add(QStringLiteral("SECCODE"), table::dtAnsiString)->SetLength(12);
    // The column pointer is kept so that Run can set the price directly, without a lookup by name
    // for each update.
    price = columns->Add(QStringLiteral("PRICE"), table::dtDouble);
    columns->Add(QStringLiteral("QUANTITY"), table::dtInteger);
    view.reset(table->Select(QStringLiteral("PRICE"), QString()));
    if (WithGrid) {
      grid = std::make_unique<controls::TVyxGrid>();
      grid->resize(kWidth, kHeight);
      grid->show();
      grid->SetView(view.get());
      // Handles the events of the first showing here, in the constructor, which the benchmark
      // calls with its timing paused.
      QApplication::processEvents();
    }
  }
  // Tears down from user to used: the grid was given a raw pointer to the view, and the view was
  // selected from the table.
  ~Ours() {
    grid.reset();
    view.reset();
    table.reset();
  }
  void Run() {
    // One sequence serves both phases: the inserts take the first 100,000 prices and the updates
    // the next 100,000. Peer::Run draws in the same order, so both sides sort identical values.
    Prices prices;
    rows.reserve(kRows);
    for (int batch = 0; batch < kRows; batch += kBatch) {
      table->FreezeControls();
      for (int i = batch; i < batch + kBatch; ++i)
        rows.push_back(table->Insert({rtl::Variant(i), rtl::Variant(QString::fromLatin1(kCodes[i % 8])),
                                      rtl::Variant(prices.Next()), rtl::Variant(i % 100 + 1)}));
      table->UnlockControls();
      Paint();
    }
    for (int batch = 0; batch < kRows; batch += kBatch) {
      table->FreezeControls();
      for (int i = batch; i < batch + kBatch; ++i) {
        // Since 7919 and 100,000 have no common factor, i * 7919 % kRows visits each row once in a
        // scattered order: 0, 7919, 15838, and for i = 13, 102947 wraps to 2947. The largest
        // product, 791,892,081, still fits in an int.
        table::TVyxRecord* row = rows[size_t((i * 7919) % kRows)];
        row->Edit();
        row->SetDataC(price, rtl::Variant(prices.Next()));
        row->Post();
      }
      table->UnlockControls();
      Paint();
    }
  }
  // Without a grid this does nothing, so the floor measurement includes no event processing.
  void Paint() {
    if (grid) QApplication::processEvents();
  }

  table::VyxPtr<table::TVyxTable> table;
  table::VyxPtr<table::TVyxView> view;
  table::TVyxColumn* price = nullptr;
  std::unique_ptr<controls::TVyxGrid> grid;
  // Indexed by ORDERNO, since row i is pushed by the i-th insert. The pointers are borrowed from
  // the table, and Run deletes no records while it uses them.
  std::vector<table::TVyxRecord*> rows;
};

// ---- the peer -----------------------------------------------------------------------

class SortedModel : public QAbstractTableModel {
public:
  struct Row {
    double price;
    int id;
    int quantity;
  };
  // A flat model: a valid parent means a cell, which has no children, so it reports zero rows and
  // columns as Qt expects of tables.
  int rowCount(const QModelIndex& Parent) const override { return Parent.isValid() ? 0 : int(fRows.size()); }
  int columnCount(const QModelIndex& Parent) const override { return Parent.isValid() ? 0 : 4; }
  QVariant data(const QModelIndex& Index, int Role) const override {
    if (Role != Qt::DisplayRole) return QVariant();
    const Row& row = fRows[size_t(Index.row())];
    switch (Index.column()) {
      case 0: return QString::number(row.id);
      case 1: return QString::fromLatin1(kCodes[row.id % 8]);
      case 2: return QString::number(row.price, 'f', 2);
      default: return QString::number(row.quantity);
    }
  }
  // Ids must arrive as 0, 1, 2 and so on, because fPrice is filled by appending and later read by
  // id. The position is found before beginInsertRows, which has to announce the final index before
  // the vector changes.
  void Insert(int Id, double Price) {
    const int at = Position(Price, Id);
    beginInsertRows(QModelIndex(), at, at);
    fRows.insert(fRows.begin() + at, Row{Price, Id, Id % 100 + 1});
    endInsertRows();
    fPrice.push_back(Price);
  }
  void Update(int Id, double Price) {
    // The old price together with the id locates the row by binary search, so fPrice must still
    // hold the old value here.
    const int from = Position(fPrice[size_t(Id)], Id);
    Row row = fRows[size_t(from)];
    fRows.erase(fRows.begin() + from);
    row.price = Price;
    fPrice[size_t(Id)] = Price;
    // Searched after the erase, so the result is already the row's final index and needs no
    // correction for the gap it left.
    const int to = Position(Price, Id);
    fRows.insert(fRows.begin() + to, row);
    // The row count is unchanged, but the rows between the two positions have shifted. A row going
    // from 5 to 2 pushes rows 2 to 4 down by one, so rows 2 to 5 are reported, across columns 0 to
    // 3.
    emit dataChanged(index(std::min(from, to), 0), index(std::max(from, to), 3));
  }

private:
  // Orders by price and then by id, which makes each key unique even when prices repeat. For a
  // stored row the result is its index, for a new one its insertion point. The probe's quantity of
  // 0 plays no part in the comparison.
  int Position(double Price, int Id) const {
    const auto at = std::lower_bound(fRows.begin(), fRows.end(), Row{Price, Id, 0}, [](const Row& a, const Row& b) {
      return a.price < b.price || (a.price == b.price && a.id < b.id);
    });
    return int(at - fRows.begin());
  }
  std::vector<Row> fRows;
  std::vector<double> fPrice;
};

struct Peer {
  Peer() {
    view.setModel(&model);
    view.resize(kWidth, kHeight);
    view.show();
    QApplication::processEvents();
  }
  void Run() {
    Prices prices;
    for (int batch = 0; batch < kRows; batch += kBatch) {
      for (int i = batch; i < batch + kBatch; ++i) model.Insert(i, prices.Next());
      QApplication::processEvents();
    }
    for (int batch = 0; batch < kRows; batch += kBatch) {
      for (int i = batch; i < batch + kBatch; ++i) model.Update((i * 7919) % kRows, prices.Next());
      QApplication::processEvents();
    }
  }
  SortedModel model;
  // Declared after the model so that it is destroyed first and never outlives the model it
  // displays.
  QTableView view;
};

void BM_BoundGrid(benchmark::State& State) {
  for (auto _ : State) {
    // Run expects an empty table, so each iteration builds a fresh one. Construction and teardown
    // stay outside the timing.
    State.PauseTiming();
    auto ours = std::make_unique<Ours>(true);
    State.ResumeTiming();
    ours->Run();
    State.PauseTiming();
    ours.reset();
    State.ResumeTiming();
  }
}
BENCHMARK(BM_BoundGrid)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_TableAndViewOnly(benchmark::State& State) {
  for (auto _ : State) {
    State.PauseTiming();
    auto ours = std::make_unique<Ours>(false);
    State.ResumeTiming();
    ours->Run();
    State.PauseTiming();
    ours.reset();
    State.ResumeTiming();
  }
}
BENCHMARK(BM_TableAndViewOnly)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_QTableView(benchmark::State& State) {
  for (auto _ : State) {
    State.PauseTiming();
    auto peer = std::make_unique<Peer>();
    State.ResumeTiming();
    peer->Run();
    State.PauseTiming();
    peer.reset();
    State.ResumeTiming();
  }
}
BENCHMARK(BM_QTableView)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void PrintRatios(const bench::TimesReporter& Times) {
  // The suffix repeats the Iterations(1) and Repetitions(3) of the registrations above. Changing
  // them there without changing it here makes the lookup miss.
  const auto time = [&](const char* Name) { return Times.Time(std::string(Name) + "/iterations:1/repeats:3"); };
  const double ours = time("BM_BoundGrid"), floor = time("BM_TableAndViewOnly"), peer = time("BM_QTableView");
  // Written as a negation so that a NaN time is turned away as well as zero, which also keeps the
  // divisions below defined.
  if (!(ours > 0 && peer > 0 && floor > 0)) return;
  std::printf("\n%-34s %10.1f ms\n", "bound grid (ours)", ours);
  std::printf("%-34s %10.1f ms\n", "table and view, no grid (floor)", floor);
  std::printf("%-34s %10.1f ms\n", "QTableView + sorted vector (peer)", peer);
  std::printf("%-34s %10.2f (target <= 1.0)\n", "ours / peer", ours / peer);
  std::printf("%-34s %10.2f\n", "floor / peer", floor / peer);
  // With 200 ms for ours and 150 ms for the floor this prints 0.25: a quarter of the time comes
  // from having the grid attached.
  std::printf("%-34s %10.2f\n", "grid's share of ours", (ours - floor) / ours);
}

}  // namespace

int main(int argc, char** argv) {
  // Set before QApplication is constructed, because the platform plugin is chosen there. A value
  // already in the environment is kept.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  return bench::RunAndReport(argc, argv, PrintRatios);
}
