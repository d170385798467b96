// The RPS accept dialog's count of the counter orders: 5,000 selected quotes
// of one security, a total quantity asked that leaves lots rounded off, so a
// count is two passes (gathering the rounded rows, then giving the first of
// them one lot more), each row found by its identifier, filtered, its status
// read and its quantity taken from the order-property cache. The peer is the
// same arithmetic over a prepared std::vector of the quantities.
// Target: ratio <= 5.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QRadioButton>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <vector>

#include "controls/actions/context_action.h"
#include "controls/edit/number_edit.h"
#include "edition/accept_packets.h"
#include "elements/packet_frames.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/text/message_catalogue.h"
#include "ratio_reporter.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "transactions/engine_dialog.h"
#include "transactions/packet_kinds.h"

namespace {

// Times one recount in an order dialog against the same two-pass spreading over a plain vector.
// The fixture builds the application, a store with the quotes and the packet table, and a dialog
// set to a total quantity, and keeps the quotes' quantities beside them. Both benchmarks draw on
// that one fixture and check that the count ends exactly on the asked total; main then divides
// their times.
constexpr int kRows = 5'000;
// The quantities add up to 19,995 (714 runs of 1 to 7 make 19,992, the last two rows add 1 and 2),
// so the asked total is below the selected one and the rows are scaled by about 0.389.
constexpr int64_t kAsked = 7'777;

int64_t QuantityOf(int Row) { return 1 + Row % 7; }

struct Fixture {
  // QApplication keeps references to argc and argv for as long as it lives, so they are members,
  // declared before app to be destroyed after it.
  int argc = 1;
  char name[16] = "bench";
  char* argv[2] = {name, nullptr};
  std::unique_ptr<QApplication> app;
  QTemporaryDir folder;
  foundation::THBDefaultSettingsManager settings{false};
  table::VyxPtr<table::TVyxStore> store{new table::TVyxStore(QStringLiteral("HB"))};
  std::unique_ptr<controls::TVyxSimpleAction> action;
  std::unique_ptr<transactions::TOrderPacket> kind;
  std::unique_ptr<edition::TdlgRpsAcceptPacket> dialog;
  std::vector<int64_t> quantities;

  Fixture() {
    // The platform plugin is chosen when the application object is made, so the variable has to be
    // set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = std::make_unique<QApplication>(argc, argv);
    // The dialog reads and keeps the user's settings.
    settings.SetFolder(folder.path());
    // The hook captures this fixture, so the fixture must stay at one address for as long as
    // settings can be asked for.
    foundation::OnGetSettings = [this] { return &settings; };
    // The dialog is created by class name further down, so its registration has to come first.
    edition::RegisterAcceptPacketDialogs();
    table::TVyxTable* quotes = store->Tables()->Add(QStringLiteral("QUOTES"));
    table::TVyxTableColumnList* q = quotes->Columns();
    q->Add(QStringLiteral("QUOTENO"), table::dtInt64);
    for (const char* column : {"STATUS", "SECBOARD", "SECCODE", "BUYSELL", "MATCHREF"})
      q->Add(QLatin1String(column), table::dtAnsiString)->SetLength(12);
    q->Add(QStringLiteral("PRICE"), table::dtDouble);
    for (const char* column : {"QUANTITY", "BALANCE"}) q->Add(QLatin1String(column), table::dtInt64);
    elements::TDealArray deals;
    for (int i = 0; i < kRows; ++i) {
      const int64_t quantity = QuantityOf(i);
      // Values go in by position, in the order the columns were added: nine columns, nine values.
      table::TVyxRecord* row = quotes->Insert({int64_t(800000 + i), QStringLiteral("O"), QStringLiteral("SMNG"),
                                               QStringLiteral("SIMA"), QStringLiteral("B"), QStringLiteral("7.00"),
                                               100.0, quantity, quantity});
      deals.push_back(row->RowID());
      quantities.push_back(quantity);
    }
    table::TVyxTable* packet = store->Tables()->Add(QStringLiteral("SYS_PKT_NEGDEAL"));
    for (const char* column : {"SECBOARD", "SECCODE", "BUYSELL", "ACCOUNT", "USERFIRMID"})
      packet->Columns()->Add(QLatin1String(column), table::dtAnsiString)->SetLength(12);
    packet->Columns()->Add(QStringLiteral("QUANTITY"), table::dtInt64);
    action = std::make_unique<controls::TVyxSimpleAction>();
    action->setObjectName(QStringLiteral("NegdealAccept"));
    kind = std::make_unique<transactions::TOrderPacket>(
        QStringLiteral("Negdeals"), QStringLiteral("NEGDEAL"), QStringLiteral("SYS_PKT_NEGDEAL"), nullptr,
        transactions::TIvraImporterClass(), action.get(), action.get(), nullptr, nullptr, QStringLiteral("SECCODE,QUANTITY"));
    dialog.reset(static_cast<edition::TdlgRpsAcceptPacket*>(transactions::CreateHBDialog(
        QString::fromLatin1(edition::TdlgRpsAcceptPacket::kClassName), nullptr, nullptr, store.get(), nullptr,
        transactions::dmEnter)));
    dialog->SetOrderPacket(kind.get());
    dialog->SetRecNoColumnName(QStringLiteral("QUOTENO"));
    dialog->SetSingleSecMode(true);
    dialog->SetDeals(std::move(deals));
    table::TVyxParams shown;
    shown.Put(QStringLiteral("$TableId"), QStringLiteral("QUOTES"));
    shown.Put(QStringLiteral("$TableName"), QStringLiteral("Quotes"));
    dialog->RestoreParams(&shown);
    dialog->BySpecifiedQty->setChecked(true);
    // setChecked doesn't emit clicked, so the click handler is called by hand.
    dialog->BySpecifiedQtyClick();
    dialog->PartialQtyType->setCurrentIndex(edition::qtTotalQuantity);
    dialog->QtyTotalNeeded->SetAsInteger(kAsked);
    // One count before any timing keeps whatever only a first count has to do out of the measured
    // loop.
    dialog->UpdateCounterQuantity();
  }
};

Fixture& TheFixture() {
  // Made on the first call and never deleted, so the widgets and the application aren't torn down
  // during static destruction.
  static Fixture* const fixture = new Fixture;
  return *fixture;
}

void BM_DialogCount(benchmark::State& State) {
  Fixture& f = TheFixture();
  for (auto _ : State) {
    f.dialog->UpdateCounterQuantity();
    benchmark::DoNotOptimize(f.dialog->TargetQuantity());
  }
  // A count that misses the total is reported as an error, so its time isn't taken for a valid
  // result.
  if (f.dialog->TargetQuantity() != kAsked) State.SkipWithError("the count missed the asked total");
  State.SetItemsProcessed(State.iterations() * kRows);
}
BENCHMARK(BM_DialogCount)->Unit(benchmark::kMicrosecond);

// The peer: the two passes over the quantities alone.
void BM_VectorCount(benchmark::State& State) {
  const std::vector<int64_t>& quantities = TheFixture().quantities;
  int64_t selected = 0;
  for (int64_t q : quantities) selected += q;
  int64_t total = 0;
  for (auto _ : State) {
    edition::TQuantitySpreader spreader;
    spreader.Partial = spreader.Spread = true;
    // The cap at 1.0 keeps the rows from being scaled up when more is asked than is selected.
    spreader.Coeff = std::min(1.0, double(kAsked) / double(selected));
    spreader.Restart();
    total = 0;
    for (int64_t q : quantities) total += spreader.Apply(q);
    // The second pass runs only if the first fell short and left rounded rows to top up.
    if (total < kAsked && spreader.Gathered > 0) {
      // Gathered is cut to the shortfall, so the extra lots can't carry the total past the asked
      // one.
      spreader.Gathered = std::min(spreader.Gathered, kAsked - total);
      spreader.Mode = edition::smDither;
      // The second pass walks the rows from the start again, so the spreader is restarted and the
      // total cleared; only the mode and the capped Gathered are set anew.
      spreader.Restart();
      total = 0;
      for (int64_t q : quantities) total += spreader.Apply(q);
    }
    benchmark::DoNotOptimize(total);
  }
  if (total != kAsked) State.SkipWithError("the count missed the asked total");
  State.SetItemsProcessed(State.iterations() * kRows);
}
BENCHMARK(BM_VectorCount)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunAndReport(argc, argv, [](const bench::TimesReporter& Times) {
    // A benchmark filter on the command line can leave either side out, and then there is no ratio
    // to print.
    if (Times.Has("BM_DialogCount") && Times.Has("BM_VectorCount"))
      std::printf("count over %d selected rows / the same arithmetic over a vector: %.2f (target <= 5)\n", kRows,
                  Times.Time("BM_DialogCount") / Times.Time("BM_VectorCount"));
  });
}
