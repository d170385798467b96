// The one-click order frame after a rebuild of a 1,000-line order book
// (UpdateQuotes: the lines kept, both sides walked for the entered quantity,
// their texts and buttons invalidated where a value changed, the spread box
// updated), with one price of the book changed per rebuild, for a quantity
// that fills within the best levels and one that needs the whole book. The
// peer runs the same two walks over a plain std::vector it already holds.
// Target: ours within 2x of the peer; a book refreshes about ten times a second.
#include "ratio_reporter.h"

#include <QApplication>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "controls/edit/number_edit.h"
#include "edition/edition_settings.h"
#include "edition/turbo_order.h"
#include "foundation/settings/settings_manager.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace {

constexpr int kLines = 1000;

// Only what the frame asks while it walks; the rest is never called here.
class BenchHost : public edition::ITurboOrderHost {
public:
  uint32_t BoardOrderMethods(table::TVyxRecord*) override { return 0x3; }
  char16_t InstrumentType(table::TVyxRecord*) override { return u' '; }
  int MinStepDecimals(table::TVyxRecord*, bool) override { return 2; }
  double RoundToMinStep(table::TVyxRecord*, double Value, bool Up) override {
    return (Up ? std::ceil(Value * 100 - 1e-7) : std::floor(Value * 100 + 1e-7)) / 100;
  }
  table::TFixed LotSize(table::TVyxRecord*) override { return table::FixedFromInt64(1); }
  QString CurrencyText(table::TVyxRecord*) override { return QString(); }
  bool CalcRepoValue(table::TVyxRecord*, int64_t, double&) override { return false; }
  bool IsAdministrator() override { return false; }
  bool MayEnterOrders() override { return true; }
  bool IsCorporate() override { return false; }
  QString UserFirmID() override { return QString(); }
  rtl::Variant ValueSetDefault(marketdata::TValueSetType, const QString&) override { return rtl::Variant(); }
  table::TVyxTable* BrokerRefs() override { return nullptr; }
  QString OrderDialogClass() override { return QString(); }
  QString NegdealDialogClass(char16_t, uint32_t) override { return QString(); }
  QString CcpRepoOrderDialogClass(char16_t) override { return QString(); }
  int ValidateTransaction(const QString&, table::TVyxParams*) override { return 7; }
  bool ConfirmTransaction(const QString&, const QString&, const table::TVyxParams*) override { return false; }
  void ExecuteNoUI(const QString&, const table::TVyxParams*) override {}
  void ShowOrderDialog(table::TVyxParams*) override {}
  void ShowNegdealDialog(table::TVyxParams*) override {}
  void ShowInformation(QWidget*, const QString&) override {}
  uint32_t TickCount() override { return 0; }
};

// 500 offers from the start of the array and 500 bids towards its end, best
// prices in the middle, with the running sums the book window accumulates.
windows::TQuoteIndexArray MakeBook() {
  std::mt19937 random{42};
  windows::TQuoteIndexArray lines(kLines);
  const int half = kLines / 2;
  int64_t sum = 0;
  for (int i = 0; i < half; ++i) {
    windows::TQuoteIndex& l = lines[size_t(i)];
    l.Direction = u'S', l.Price = 100.01 + i * 0.01, l.RecNo = i, l.RunningSum = sum += 1 + random() % 100;
  }
  sum = 0;
  for (int i = 0; i < half; ++i) {
    windows::TQuoteIndex& l = lines[size_t(kLines - 1 - i)];
    l.Direction = u'B', l.Price = 100.00 - i * 0.01, l.RecNo = half + i, l.RunningSum = sum += 1 + random() % 100;
  }
  return lines;
}

// A price of the far end of one side moves by a step each rebuild, as a
// refresh mostly changes one level.
void MovePrice(windows::TQuoteIndexArray& Lines, int64_t Iteration) {
  windows::TQuoteIndex& l = Lines[size_t(Iteration % 2 ? 0 : kLines - 1)];
  l.Price += (Iteration / 2) % 2 ? 0.01 : -0.01;
}

struct Frame {
  Frame() {
    QFont font;
    font.setPointSize(12);
    frame = std::make_unique<edition::TfrTurboOrder>(host, font, &parent);
    frame->resize(500, frame->height());
  }
  BenchHost host;
  QWidget parent;
  std::unique_ptr<edition::TfrTurboOrder> frame;
};

void BM_UpdateQuotes(benchmark::State& State) {
  Frame f;
  windows::TQuoteIndexArray lines = MakeBook();
  // The security row only has to be there: the frame reads DECIMALS of it.
  table::TVyxStore store(QStringLiteral("TurboOrderBench"));
  table::TVyxTable* secs = store.Tables()->Add(QStringLiteral("SECURITIES"));
  secs->Columns()->Add(QStringLiteral("DECIMALS"), table::dtInteger);
  f.frame->SetSecurity(secs->Insert({rtl::Variant(int64_t(2))}));
  f.frame->neOrderValue->setText(QString::number(State.range(0)));
  f.frame->neOrderValueChange();
  int64_t i = 0;
  for (auto _ : State) {
    MovePrice(lines, i++);
    f.frame->UpdateQuotes(lines);
    benchmark::DoNotOptimize(f.frame->RightSide().WaPrice);
  }
  State.SetItemsProcessed(State.iterations() * kLines);
}

// The peer: the same walk, over the vector the caller holds.
struct PeerSide {
  double Price = 0, WaPrice = 0;
  int64_t Quantity = 0;
  bool Valid = false;
};

PeerSide PeerWalk(const windows::TQuoteIndexArray& Lines, char16_t Side, int64_t Quantity) {
  PeerSide s;
  int64_t remaining = Quantity, previous = 0;
  double sum = 0, average = 0;
  const int count = int(Lines.size());
  for (int k = 0; k < count; ++k) {
    const windows::TQuoteIndex& l = Lines[size_t(Side == u'B' ? count - 1 - k : k)];
    if (l.RecNo < 0 || l.Direction != Side) continue;
    const int64_t lineQty = l.RunningSum - previous;
    previous = l.RunningSum;
    sum += double(std::min(lineQty, remaining)) * l.Price;
    remaining -= lineQty;
    s.Price = l.Price;
    s.Quantity = l.RunningSum;
    average = sum / double(std::min(Quantity, Quantity - remaining));
    s.Valid = true;
    if (remaining <= 0) break;
  }
  const bool up = Side == u'S';
  s.WaPrice = (up ? std::ceil(average * 100 - 1e-7) : std::floor(average * 100 + 1e-7)) / 100;
  return s;
}

void BM_PeerWalks(benchmark::State& State) {
  windows::TQuoteIndexArray lines = MakeBook();
  int64_t i = 0;
  for (auto _ : State) {
    MovePrice(lines, i++);
    const PeerSide sell = PeerWalk(lines, u'B', State.range(0));
    const PeerSide buy = PeerWalk(lines, u'S', State.range(0));
    benchmark::DoNotOptimize(sell.WaPrice + buy.WaPrice);
  }
  State.SetItemsProcessed(State.iterations() * kLines);
}

// 500 lots fill within the best levels; 100,000 need the whole side.
BENCHMARK(BM_UpdateQuotes)->Arg(500)->Arg(100000);
BENCHMARK(BM_PeerWalks)->Arg(500)->Arg(100000);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  // The frame reads the user's profile, as in the program.
  QTemporaryDir folder;
  edition::TKVSettingsManager settings(true);
  settings.SetFolder(folder.path());
  settings.SetUserID(QStringLiteral("BENCH"));
  foundation::OnGetSettings = [&settings] { return static_cast<foundation::TZarelSettingsManager*>(&settings); };
  return bench::RunAndReport(argc, argv, [](const bench::TimesReporter& R) {
    for (const char* arg : {"500", "100000"}) {
      const std::string ours = std::string("BM_UpdateQuotes/") + arg, peer = std::string("BM_PeerWalks/") + arg;
      if (R.Has(ours) && R.Has(peer))
        std::printf("UpdateQuotes, %s lots, against the plain walks: %.2fx (target 2x)\n", arg,
                    R.Time(ours) / R.Time(peer));
    }
  });
}
