// One automatic calculation of the provision calculator of planned
// operations over the simulated session of the edition's main window: 1,000
// rows of the T+ order packet that count for the bank account and 500
// collateral lines with a transfer each (a new wealth and calculator, every
// packet row read into an order and fed with its settlement dates, the
// uncovered buys and sells, the money and the transfers as collateral, both
// limits, the results shown).
// The floor, same run: a calculator of the same provider fed the same orders
// from a prepared vector of TRMOrder and the same collateral from a prepared
// vector, through the same order handler, with no rows read. Target: ours /
// floor <= 2.
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "controls/treegrid/tree_grid.h"
#include "edition/edition_main.h"
#include "edition/planned_collateral.h"
#include "edition/planned_ops.h"
#include "edition/positions_module.h"
#include "edition/utl_provider.h"
#include "elements/firm_account_frames.h"
#include "forms/forms_test_helpers.h"
#include "marketdata/description/security_math.h"
#include "risk/calculator.h"
#include "risk/trading/order_handler.h"
#include "risk/wealth.h"
#include "rtl/scope_guard.h"
#include "shell/main_window_test_kit.h"
#include "table/record.h"
#include "table/table.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/transaction_dialog.h"

namespace {

// The added rows, the prepared orders and the wait in the constructor all use these codes. The
// constructor looks for a POSITIONS row of kFirm and kBankAcc, so a replacement has to exist in
// the simulated session too.
const QString kFirm = QStringLiteral("MC0001000000");
const QString kBankAcc = QStringLiteral("SIMBANKPO1");
const QString kAccount = QStringLiteral("SIMTAPO10001");
constexpr int kPacketRows = 1000;
constexpr int kCollateralLines = 500;

QString S(const char* Text) { return QString::fromLatin1(Text); }

// The members are destroyed in reverse order: the dialog before the kit with its window and
// manager, the module last. The constructor does the loading and the first calculations, so the
// timed loops have nothing to wait for.
struct Desk {
  std::unique_ptr<edition::TmdlPositions> module;
  mwtest::MainWindowKit kit;
  std::unique_ptr<edition::TdlgPlannedOpsEx> dialog;
  // Borrowed from the SECURITIES table. PreparedOrders hands it to each order, so the row must
  // outlive them.
  table::TVyxRecord* secRow = nullptr;

  Desk() {
    marketdata::ApplyEditionStoreSettings();
    module = std::make_unique<edition::TmdlPositions>();
    module->CompleteCreation();
    kit.MakeWindow = [](shell::TMainWindowNeighbours Neighbours) -> std::unique_ptr<shell::TfmBaseMain> {
      return forms::CreateForm<edition::TfmMain>(std::move(Neighbours));
    };
    kit.Start();
    if (!kit.Logon()) Fail("the simulated session did not open");
    Manager()->LoadTableAndRefresh(S("SETTLECODES"), nullptr, true, nullptr);
    for (const char* name : {"RM_POSN", "RM_HOLD", "RM_PRICERANGE", "RM_INDICATIVE"})
      Manager()->LoadTableAndRefresh(S(name), nullptr, true, nullptr);
    rtl::Ref<risk::IPositionFutures> loads = module->GetPositionLoader()->LoadPositions(kFirm, false);
    // secRow is looked up afresh in each poll, so the successful poll leaves a row that exists at
    // that moment. The tables are tested for null before their records are touched.
    const bool ready = zyntest::WaitUntil([&] {
      table::TVyxTable* securities = Table("SECURITIES");
      secRow = securities ? securities->Records()->Find({S("POYC"), S("SIMA")}) : nullptr;
      table::TVyxTable* positions = Table("POSITIONS");
      return loads->Ready() && secRow && Table("SYS_PKT_ORDER") && Table("ACCOUNT_BALANCE") && Table("TRDACC") &&
             positions && positions->Records()->Find({kFirm, S("SUR"), S("UTSL"), kBankAcc}) &&
             Table("RM_PRICERANGE") && Table("RM_POSN");
    });
    if (!ready) Fail("the calculator's tables did not arrive");
    // The module now has both a parent and a unique_ptr. A QObject deleted on its own leaves its
    // parent's list, so the Desk has to be deleted before the application object.
    module->setParent(QCoreApplication::instance());
    // Both fills need the tables confirmed by the wait, and they come before the dialog exists so
    // that its first calculation already finds the rows.
    AddPacketRows();
    AddCollateralPairs();

    edition::RegisterPlannedOpsDialog();
    edition::RegisterPlannedCollateral();
    dialog.reset(static_cast<edition::TdlgPlannedOpsEx*>(transactions::CreateHBDialog(
        S(edition::TdlgPlannedOpsEx::kClassName), nullptr, Manager(), kit.Window->MainStore(), nullptr,
        transactions::dmEnter)));
    table::TVyxParams none;
    dialog->RestoreParams(&none);
    elements::TfrmTransElemFirmBankAcc* frame = dialog->frmFirmBankAcc;
    // The request is repeated on each poll until the frame lists something; the account is chosen
    // after that, when there is a list to choose from.
    if (!zyntest::WaitUntil([&] {
          frame->InitiateAction();
          return frame->ListedCount() > 0;
        }))
      Fail("no bank account to choose");
    frame->lcBankAcc->SetKeyValue(kBankAcc);
    dialog->neAssetsUSD->SetAsFloat(10);
    if (!Settle(1)) Fail("the first calculation did not come");
    edition::TPlannedCollateralGroup* group = dialog->CollateralGroup();
    controls::TVirtualStringTreeGrid* grid = group ? group->Grid() : nullptr;
    int lines = 0;
    // Without a group the grid is null, the loop has no first node and lines stays 0, so the check
    // below stops the program. GetNext runs after a non-null node, hence with a grid.
    for (controls::PVirtualNode node = grid ? grid->GetFirst() : nullptr; node; node = grid->GetNext(node)) {
      // The 7 here and the 10 dollars above are repeated as literals in the peer's loop. Change
      // them together, or the two sides compute different limits.
      group->SetCellText(node, 6, S("7"));
      ++lines;
    }
    if (lines < kCollateralLines) Fail("the collateral lines are missing");
    // An exact match, unlike the line check above: a row filtered out or left over would change
    // the amount of work measured.
    if (dialog->Packet(0).View->Records()->Count() != kPacketRows) Fail("the packet rows do not count");
    // The count is read when the wait starts, so an earlier calculation cannot satisfy it: with 1
    // done, the wait is for the second.
    if (!Settle(dialog->CalculationCount() + 1)) Fail("the calculation with the transfers did not come");
  }

  // std::exit does not unwind the stack, so a half-built Desk is not destroyed here.
  [[noreturn]] static void Fail(const char* Why) {
    std::fprintf(stderr, "%s\n", Why);
    std::exit(1);
  }
  connection::TIvraManager* Manager() { return kit.Window->IvraManagerObject(); }
  table::TVyxTable* Table(const char* Name) { return Manager()->FindVyxTable(S(Name)); }

  // A pending timer is run by hand instead of waiting out its interval. The test is >= because
  // input may cause more calculations than asked for, and NeedToCalculate must be clear so that
  // none is still due.
  bool Settle(int Count) {
    return zyntest::WaitUntil([&] {
      if (dialog->Timer->isActive()) dialog->TimerTimer();
      dialog->UpdateActions();
      return dialog->CalculationCount() >= Count && !dialog->NeedToCalculate();
    });
  }

  table::TVyxRecord* Add(table::TVyxTable* Target, const std::vector<std::pair<const char*, rtl::Variant>>& Values) {
    table::TVyxRecord* row = Target->NewRow(true);
    for (const auto& [name, value] : Values) row->SetDataN(S(name), value);
    Target->Records()->Add(row);
    return row;
  }

  // Purchases and sales of Alpha on the account, each with its commission
  // already known so that none is asked.
  void AddPacketRows() {
    table::TVyxTable* packet = Table("SYS_PKT_ORDER");
    packet->Records()->Clear();
    // Sides alternate and prices run through seven values: row 8 is a buy at 101, row 9 a sale at
    // 102. PreparedOrders repeats this rule and must follow any change.
    for (int i = 0; i < kPacketRows; ++i)
      Add(packet, {{"SECBOARD", S("POYC")},
                   {"SECCODE", S("SIMA")},
                   {"BUYSELL", i % 2 ? S("S") : S("B")},
                   {"MKTLIMIT", S("L")},
                   {"PRICE", 100.0 + i % 7},
                   {"QUANTITY", int64_t(1)},
                   {"ACCOUNT", kAccount},
                   {"COMMISSION", 1.0}});
  }

  // Trading accounts of the bank account, each paired with a collateral
  // account, both holding Alpha.
  void AddCollateralPairs() {
    table::TVyxTable* trdAcc = Table("TRDACC");
    table::TVyxTable* holdings = Table("ACCOUNT_BALANCE");
    for (int i = 0; i < kCollateralLines; ++i) {
      const QString trading = QStringLiteral("SIMTB%1N").arg(i, 5, 10, QLatin1Char('0'));
      const QString collateral = QStringLiteral("SIMTB%1U").arg(i, 5, 10, QLatin1Char('0'));
      Add(trdAcc, {{"TRDACCID", trading}, {"FIRMID", kFirm}, {"BANKACCID", kBankAcc}, {"TYPE", S("D")},
                   {"TRDACCTYPE", S("D")}, {"DEPACCID", S("SIMDEPPO1")}, {"FIRMUSE", S("N")}});
      // MAINTRDACCID leads from the collateral account back to its trading account; FIRMUSE, U
      // against N, tells the two apart.
      Add(trdAcc, {{"TRDACCID", collateral}, {"FIRMID", kFirm}, {"BANKACCID", kBankAcc}, {"TYPE", S("D")},
                   {"TRDACCTYPE", S("D")}, {"DEPACCID", S("SIMDEPPO1")}, {"FIRMUSE", S("U")},
                   {"MAINTRDACCID", trading}});
      // Two holdings a pair, 1,000 rows in all, both larger than the transfer of 7 entered later.
      for (const auto& [account, use, qty] : {std::tuple{trading, "N", 100}, std::tuple{collateral, "U", 50}})
        Add(holdings, {{"FIRMID", kFirm}, {"SECCODE", S("SIMA")}, {"ACCOUNT", account}, {"BANKACCID", kBankAcc},
                       {"DEPACCID", S("SIMDEPPO1")}, {"FIRMUSE", S(use)}, {"PLANNED", int64_t(qty)},
                       {"CURRENTPOS", int64_t(qty)}});
    }
  }

  // The packet's orders as the provider reads them.
  std::vector<std::unique_ptr<risk::TRMOrder>> PreparedOrders() {
    std::vector<std::unique_ptr<risk::TRMOrder>> result;
    const rtl::TDateTime today = Manager()->TradeSessionDate();
    for (int i = 0; i < kPacketRows; ++i) {
      auto order = std::make_unique<risk::TRMOrder>(false, secRow);
      order->FirmID = kFirm;
      order->Account = kAccount;
      order->BankAccID = kBankAcc;
      order->BuySell = i % 2 ? QChar(u'S') : QChar(u'B');
      order->MktLimit = u'L';
      order->Qty = 1;
      order->Price = 100.0 + i % 7;
      order->Commission = 1;
      // Code and date are set once here, outside the timed loop, so the peer pays for no
      // settlement lookup.
      order->SetSettleCode(S("Y0"));
      order->SetSettleDate1(today);
      result.push_back(std::move(order));
    }
    return result;
  }
};

// Returning a reference lets main set and clear the pointer through the same call, and a raw
// pointer leaves the moment of deletion to main.
Desk*& Shared() {
  static Desk* desk = nullptr;
  return desk;
}

void BM_AutomaticCalculation(benchmark::State& State) {
  Desk& desk = *Shared();
  edition::TdlgPlannedOpsEx& dialog = *desk.dialog;
  for (auto _ : State) {
    // The timer handler is called directly, with no event loop or delay. Exactly one calculation
    // must follow, since none or two would make the time incomparable.
    const int count = dialog.CalculationCount();
    dialog.TimerTimer();
    dialog.UpdateActions();
    if (dialog.CalculationCount() != count + 1) State.SkipWithError("no calculation");
  }
  State.counters["limit_after"] = dialog.LimitAfter();
}

void BM_PreparedOrdersAndCollateral(benchmark::State& State) {
  Desk& desk = *Shared();
  const std::vector<std::unique_ptr<risk::TRMOrder>> orders = desk.PreparedOrders();
  std::vector<std::pair<QString, int64_t>> transfers;
  for (int i = 0; i < kCollateralLines; ++i)
    transfers.emplace_back(QStringLiteral("SIMTB%1U").arg(i, 5, 10, QLatin1Char('0')), 7);
  edition::TUTLProvider provider(desk.module.get());
  risk::TRMOrderHandler* handler = provider.Handler();
  double after = 0;
  for (auto _ : State) {
    // Both objects are built and destroyed inside the timed iteration, because the dialog's
    // calculation bears that cost as well.
    std::unique_ptr<risk::TRMWealth> wealth(provider.GetWealth(kFirm, kBankAcc));
    std::unique_ptr<risk::TRMCalculator> calc(provider.NewCalculator(kFirm, kBankAcc, nullptr));
    for (const auto& order : orders) handler->AlterOrder(calc.get(), risk::uamAppend, order.get());
    // This is the limit before collateral. DoNotOptimize keeps the otherwise unused result; the
    // second Calculate gives the limit reported as limit_after.
    benchmark::DoNotOptimize(calc->Calculate());
    handler->AlterCollateral(calc.get(), risk::uamAppend, QStringLiteral("DEFAULT"), QStringLiteral("USD"), 10);
    for (const auto& [account, qty] : transfers)
      handler->AlterCollateral(calc.get(), risk::uamAppend, account, QStringLiteral("SIMA"), double(qty));
    after = calc->Calculate();
    calc.reset();
  }
  State.counters["limit_after"] = after;
}

// The fixed count becomes part of the reported name, as /iterations:20, and PrintRatios looks the
// times up by that full name.
BENCHMARK(BM_AutomaticCalculation)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_PreparedOrdersAndCollateral)->Unit(benchmark::kMillisecond)->Iterations(20);

void PrintRatios(const bench::TimesReporter& Times) {
  const std::string ours = "BM_AutomaticCalculation/iterations:20";
  const std::string floor = "BM_PreparedOrdersAndCollateral/iterations:20";
  if (!Times.Has(ours) || !Times.Has(floor)) return;
  std::printf("%d packet rows, %d collateral lines: one calculation %.2f ms, floor %.2f ms, ratio %.2f (target <= 2)\n",
              kPacketRows, kCollateralLines, Times.Time(ours), Times.Time(floor), Times.Time(ours) / Times.Time(floor));
}

}  // namespace

int main(int argc, char** argv) {
  // Qt reads this variable when the application object is created, so it is set first; a platform
  // already chosen is kept.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  EnsureFormsApplication();
  // The application must exist by now: the constructor creates forms and takes
  // QCoreApplication::instance() as a parent.
  Shared() = new Desk();
  // The guard runs once RunAndReport has returned, when no benchmark uses the Desk any more, and
  // before statics are destroyed.
  const rtl::ScopeGuard finish([] {
    delete Shared();
    Shared() = nullptr;
  });
  return bench::RunAndReport(argc, argv, PrintRatios);
}
