// One click on "maximum quantity" of an order dialog: the positions module's
// CalculateMaxOrderQty for a bank account with 10,000 and 100,000 active
// orders in ORDERS, over the simulated session of the edition's main window
// (a new provider, domain, wealth and calculator, every active order read
// from its row and fed, the margin-call test, the search, the full-covered
// clamp).
// The floor, same run: the same calculator built straight through the
// builders and the same orders fed from a prepared vector of TRMOrder through
// the same order handler, with no rows read. Target: ours / floor <= 2.
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "edition/edition_main.h"
#include "edition/positions_module.h"
#include "edition/utl_order_handler.h"
#include "forms/forms_test_helpers.h"
#include "marketdata/description/security_math.h"
#include "marketdata/reference/accessors.h"
#include "risk/calculator.h"
#include "risk/domain.h"
#include "risk/trading/order_handler.h"
#include "rtl/scope_guard.h"
#include "shell/main_window_test_kit.h"
#include "table/record.h"
#include "table/table.h"

namespace {

// Times a maximum-quantity calculation over a growing order table against the same calculator fed
// from orders built in memory. One Desk, made in main after the application object, opens the
// simulated session, waits for its tables and holds the positions module that both benchmarks use.
// The first benchmark adds rows to ORDERS and goes through the module; the second hands TRMOrder
// objects made by the same formulas to an order handler. At the end the two times are divided for
// each size.
const QString kFirm = QStringLiteral("MC0001000000");
const QString kBankAcc = QStringLiteral("SIMBANKWI3");
const QString kAccount = QStringLiteral("SIMTAWI30001");

// Members are destroyed in reverse order, so the kit and its window go before the module. secRow
// is borrowed from the SECURITIES table and stays null until the constructor's wait finds it.
// orders counts the rows added by GrowOrders, not rows the session itself brought.
struct Desk {
  std::unique_ptr<edition::TmdlPositions> module;
  mwtest::MainWindowKit kit;
  table::TVyxRecord* secRow = nullptr;
  int orders = 0;
  int64_t nextOrderNo = 980000001;

  Desk() {
    marketdata::ApplyEditionStoreSettings();
    module = std::make_unique<edition::TmdlPositions>();
    module->CompleteCreation();
    kit.MakeWindow = [](shell::TMainWindowNeighbours Neighbours) -> std::unique_ptr<shell::TfmBaseMain> {
      return forms::CreateForm<edition::TfmMain>(std::move(Neighbours));
    };
    kit.Start();
    if (!kit.Logon()) {
      std::fprintf(stderr, "the simulated session did not open\n");
      std::exit(1);
    }
    Manager()->LoadTableAndRefresh(QStringLiteral("SETTLECODES"), nullptr, true, nullptr);
    rtl::Ref<risk::IPositionFutures> loads = module->GetPositionLoader()->LoadPositions(kFirm, false);
    // Each evaluation looks the tables up again, and the null tests stand before the lookups that
    // need them. secRow is set as a side effect and kept for the order builders. ORDERS only has
    // to exist, while SECURITIES, POSITIONS and SETTLECODES must already hold the rows that the
    // orders refer to.
    const bool ready = zyntest::WaitUntil([&] {
      table::TVyxTable* positions = Table("POSITIONS");
      table::TVyxTable* securities = Table("SECURITIES");
      secRow = securities ? securities->Records()->Find({QStringLiteral("SMST"), QStringLiteral("SIMA")}) : nullptr;
      return loads->Ready() && secRow && Table("ORDERS") && positions &&
             positions->Records()->Find({kFirm, QStringLiteral("SUR"), QStringLiteral("MCOT"), kBankAcc}) &&
             Table("SETTLECODES") && Table("SETTLECODES")->Records()->Find({QStringLiteral("Y0")});
    });
    // GrowOrders uses the ORDERS table without a null check, so a desk that is not ready must not
    // reach the benchmarks.
    if (!ready) {
      std::fprintf(stderr, "the what-if tables did not arrive\n");
      std::exit(1);
    }
  }
  connection::TIvraManager* Manager() { return kit.Window->IvraManagerObject(); }
  table::TVyxTable* Table(const char* Name) { return Manager()->FindVyxTable(QString::fromLatin1(Name)); }

  // Active orders of the bank account, alternately bought and sold, until
  // there are Count.
  void GrowOrders(int Count) {
    table::TVyxTable* table = Table("ORDERS");
    const rtl::TDateTime today = Manager()->TradeSessionDate();
    // The count survives between calls, so only the difference is added: after 10,000 rows a
    // request for 100,000 adds 90,000, and a smaller request adds nothing. Index 0 is a buy at
    // 100, 1 a sell at 101, 7 a sell at 100 again.
    for (; orders < Count; ++orders) {
      table::TVyxRecord* row = table->NewRow(true);
      // The number goes on rising across calls, so no two rows added here share an ORDERNO.
      row->SetDataN(QStringLiteral("ORDERNO"), nextOrderNo++);
      row->SetDataN(QStringLiteral("STATUS"), QStringLiteral("O"));
      row->SetDataN(QStringLiteral("BUYSELL"), orders % 2 ? QStringLiteral("S") : QStringLiteral("B"));
      row->SetDataN(QStringLiteral("SECBOARD"), QStringLiteral("SMST"));
      row->SetDataN(QStringLiteral("SECCODE"), QStringLiteral("SIMA"));
      row->SetDataN(QStringLiteral("PRICE"), 100.0 + orders % 7);
      row->SetDataN(QStringLiteral("QUANTITY"), int64_t(1));
      row->SetDataN(QStringLiteral("BALANCE"), int64_t(1));
      row->SetDataN(QStringLiteral("ACCOUNT"), kAccount);
      row->SetDataN(QStringLiteral("FIRMID"), kFirm);
      row->SetDataN(QStringLiteral("BANKACCID"), kBankAcc);
      row->SetDataN(QStringLiteral("SETTLECODE"), QStringLiteral("Y0"));
      row->SetDataN(QStringLiteral("SETTLEDATE"), today);
      table->Records()->Add(row);
    }
  }

  // The orders of GrowOrders as the provider reads them.
  std::vector<std::unique_ptr<risk::TRMOrder>> PreparedOrders(int Count) {
    std::vector<std::unique_ptr<risk::TRMOrder>> result;
    const rtl::TDateTime today = Manager()->TradeSessionDate();
    // Side and price must follow the same formulas as GrowOrders, or the two benchmarks would load
    // different books; index 8 is a buy at 101 in both.
    for (int i = 0; i < Count; ++i) {
      auto order = std::make_unique<risk::TRMOrder>(false, secRow);
      order->FirmID = kFirm;
      order->Account = kAccount;
      order->BankAccID = kBankAcc;
      order->BuySell = i % 2 ? QChar(u'S') : QChar(u'B');
      order->Qty = 1;
      order->Price = 100.0 + i % 7;
      order->SetSettleCode(QStringLiteral("Y0"));
      order->SetSettleDate1(today);
      result.push_back(std::move(order));
    }
    return result;
  }

  // The caller owns the returned order; the security row it points to stays with its table.
  std::unique_ptr<risk::TRMOrder> Click() {
    auto order = std::make_unique<risk::TRMOrder>(false, secRow);
    order->FirmID = kFirm;
    order->Account = kAccount;
    order->BankAccID = kBankAcc;
    order->BuySell = u'B';
    order->Price = 100;
    order->Qty = 1;
    order->SetSettleCode(QStringLiteral("Y0"));
    order->SetSettleDate1(Manager()->TradeSessionDate());
    return order;
  }
};

// Returns the pointer by reference so that main can set and clear it. The benchmarks dereference
// it unchecked, so it must be filled before they run.
Desk*& Shared() {
  static Desk* desk = nullptr;
  return desk;
}

void BM_CalculateMaxOrderQty(benchmark::State& State) {
  Desk& desk = *Shared();
  desk.GrowOrders(int(State.range(0)));
  std::unique_ptr<risk::TRMOrder> order = desk.Click();
  int64_t qty = 0;
  double value = 0;
  for (auto _ : State) {
    // The call gets a pointer it can write through, so Qty is put back and each pass starts from
    // the same order.
    order->Qty = 1;
    if (!desk.module->CalculateMaxOrderQty(nullptr, order.get(), qty, value)) State.SkipWithError("no quantity");
    benchmark::DoNotOptimize(qty);
  }
  State.counters["max_qty"] = double(qty);
}

// The orders and the handler are made before the timed loop and reused. Domain, wealth and
// calculator are new in each pass, so appended orders do not pile up. The domain is declared
// before the calculator that points to it and so outlives it.
void BM_BuildersAndPreparedOrders(benchmark::State& State) {
  Desk& desk = *Shared();
  edition::TmdlPositions& module = *desk.module;
  const std::vector<std::unique_ptr<risk::TRMOrder>> orders = desk.PreparedOrders(int(State.range(0)));
  edition::TUTLOrderHandler handler(&module);
  for (auto _ : State) {
    risk::TRMDomain domain;
    module.DomainBuilder()->Build(&domain);
    risk::TRMWealth wealth(nullptr, kFirm, kBankAcc);
    module.WealthBuilder()->Build(&wealth);
    risk::TRMCalculator calc(&domain, kFirm, kBankAcc);
    module.CalculatorBuilder()->Populate(&calc);
    calc.Populate(&wealth, nullptr);
    for (const auto& order : orders) handler.AlterOrder(&calc, risk::uamAppend, order.get());
    benchmark::DoNotOptimize(calc.Calculate());
  }
}

// The smaller size has to come first: GrowOrders removes no rows, so a 10,000 run after the
// 100,000 one would still work on the larger table.
BENCHMARK(BM_CalculateMaxOrderQty)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BuildersAndPreparedOrders)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The names must match the registrations, including the suffix that Iterations(5) adds; a changed
// iteration count would make the lookup miss and the line silently disappear. A size that was not
// run is skipped.
void PrintRatios(const bench::TimesReporter& Times) {
  for (const char* n : {"10000", "100000"}) {
    const std::string ours = std::string("BM_CalculateMaxOrderQty/") + n + "/iterations:5";
    const std::string floor = std::string("BM_BuildersAndPreparedOrders/") + n + "/iterations:5";
    if (!Times.Has(ours) || !Times.Has(floor)) continue;
    std::printf("%s active orders: one click %.1f ms, floor %.1f ms, ratio %.2f (target <= 2)\n", n,
                Times.Time(ours), Times.Time(floor), Times.Time(ours) / Times.Time(floor));
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Qt reads the platform name when the application object is constructed, so it is set before
  // that, and a value given by the user is kept.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  EnsureFormsApplication();
  Shared() = new Desk();
  // Runs after the return value is computed but before main ends, so the window and module are
  // destroyed while main is still active and not during static destruction.
  const rtl::ScopeGuard finish([] {
    delete Shared();
    Shared() = nullptr;
  });
  return bench::RunAndReport(argc, argv, PrintRatios);
}
