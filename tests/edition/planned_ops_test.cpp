// The provision calculator of planned operations on the simulated market:
// which packet rows count (settlement code, entry status, firm, the bank
// account's trading accounts), each counted once against a calculator the
// test feeds itself; the money proposed in roubles moving the result by its
// amount; a bank-account change recomputing; the scheduling of automatic
// calculations on a clock the test turns; manual mode after missing data;
// and the commission asked for a row, answered into the row, or dropped when
// the dialog is gone.
#include "edition/planned_ops.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QThread>
#include <QTimer>
#include <cmath>
#include <memory>

#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "edition/utl_provider.h"
#include "elements/firm_account_frames.h"
#include "forms/application.h"
#include "foundation/text/string_list.h"
#include "risk/calculator.h"
#include "risk/numeric_functions.h"
#include "risk/trading/model_builders.h"
#include "risk/trading/order_handler.h"
#include "risk/trading/sync_queries.h"
#include "risk/wealth.h"
#include "table/column.h"
#include "table/table_column_list.h"
#include "table/record_helpers.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/transaction_dialog.h"
#include "calculators_test_kit.h"

namespace edition {
namespace {

using test::ModalAnswers;
using whatiftest::kFirm;
using whatiftest::S;

// The settlement accounts of the calculator: short of collateral by 2,500
// roubles, and one of the same firm whose trading account the first must not count.
constexpr const char* kShort = "SIMBANKPO1";
constexpr const char* kOther = "SIMBANKPO2";
constexpr const char* kTradingAccount = "SIMTAPO10001";
constexpr const char* kOtherTradingAccount = "SIMTAPO20001";

class PlannedOpsOnSimulator : public test::CalculatorSession {
protected:
  void SetUp() override {
    SetPlannedOpsClock([this] { return fNow; });
    CalculatorSession::SetUp();
    if (HasFatalFailure()) return;
    RegisterPlannedOpsDialog();
    answers = std::make_unique<ModalAnswers>();
    fOldOnException = forms::OnException;
    forms::OnException = [this](const std::exception& E) {
      const auto* own = dynamic_cast<const rtl::Exception*>(&E);
      answers->Shown << (own ? own->Message() : QString::fromUtf8(E.what()));
    };
    ASSERT_TRUE(zyntest::WaitUntil([&] {
      return Row("POSITIONS", {kFirm, "SUR", "UTSL", kShort}) && Row("TRDACC", {kOtherTradingAccount, kFirm}) &&
             Row("SECURITIES", {"PONG", "SIMA"}) && Row("SECURITIES", {"POYC", "SIMA"});
    }));
    for (const char* name : {"SYS_PKT_ORDER", "SYS_PKT_NEGDEAL", "SYS_PKT_CCP_REPO_ORDER"})
      if (table::TVyxTable* packet = Table(name)) packet->Records()->Clear();
  }
  void TearDown() override {
    forms::OnException = fOldOnException;
    answers.reset();
    transactions::UnregisterTransactionDialogClass(S(TdlgPlannedOpsEx::kClassName));
    CalculatorSession::TearDown();
    SetPlannedOpsClock({});
  }

  std::unique_ptr<TdlgPlannedOpsEx> Open(const char* BankAcc) { return OpenCalculator<TdlgPlannedOpsEx>(BankAcc); }

  // Idle steps, the calculation's timer run by hand, until Done holds.
  template <class F>
  bool Settle(TdlgPlannedOpsEx* Dialog, F&& Done) {
    return zyntest::WaitUntil([&] {
      if (Dialog->Timer->isActive()) Dialog->TimerTimer();
      Dialog->UpdateActions();
      return Done();
    });
  }
  ::testing::AssertionResult Calculated(TdlgPlannedOpsEx* Dialog, int Count) {
    if (Settle(Dialog, [&] { return Dialog->CalculationCount() >= Count && !Dialog->NeedToCalculate(); }))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Dialog->CalculationCount() << " calculations, " << Dialog->RequestCount()
                                         << " answers awaited, manual mode " << Dialog->ManualMode() << ", told: "
                                         << Told().toStdString() << ", bank account "
                                         << Dialog->SelectedBankAcc().toStdString() << ", ready "
                                         << Dialog->frmFirmBankAcc->IsReady(true);
  }

  // A purchase of Board's Code on Account, in lots of ten at 100 roubles.
  table::TVyxRecord* AddPacketRow(const char* TableName, const char* Board, const char* Code, const char* Account,
                                  int64_t Lots, const char* EntryStatus = nullptr) {
    std::vector<std::pair<const char*, rtl::Variant>> values = {{"SECBOARD", S(Board)},     {"SECCODE", S(Code)},
                                                                {"BUYSELL", S("B")},       {"PRICE", 100.0},
                                                                {"QUANTITY", Lots},        {"ACCOUNT", S(Account)}};
    table::TVyxTableColumnList* columns = Table(TableName)->Columns();
    if (columns->Find(S("MKTLIMIT"))) values.push_back({"MKTLIMIT", S("L")});
    // A deal settles by its board's code, as the deal dialog enters it.
    if (columns->Find(S("SETTLECODE")))
      values.push_back({"SETTLECODE", S(QLatin1String(Board) == QLatin1String("PONG") ? "Y0" : "T0")});
    if (EntryStatus) values.push_back({"SYS_ENTRYSTATUS", S(EntryStatus)});
    return AddRow(TableName, values);
  }

  // The unified limit of the account with Rows fed once each, by a provider
  // of the test's own, settling on the trade-session day.
  double LimitWith(const char* BankAcc, const std::vector<std::pair<table::TVyxRecord*, bool>>& Rows) {
    TUTLProvider provider(module.get());
    std::unique_ptr<risk::TRMWealth> wealth(provider.GetWealth(S(kFirm), S(BankAcc)));
    std::unique_ptr<risk::TRMCalculator> calc(provider.NewCalculator(S(kFirm), S(BankAcc), nullptr));
    const rtl::TDateTime today = Today();
    for (const auto& [row, negdeal] : Rows) {
      risk::TRMOrdersColumns columns;
      columns.Init(row->Table(), true, negdeal);
      provider.FeedOrder(calc.get(), row, columns, false, false,
                         [today](risk::TRMOrder* Order, table::TVyxRecord*, const risk::TRMOrdersColumns&) {
                           Order->SetSettleCode(S("Y0"));
                           Order->SetSettleDate1(today);
                           Order->BankAccID = S(kShort);
                         });
    }
    const double limit = calc->Calculate();
    calc.reset();
    return limit;
  }

  // What the calculations told the user; nothing, unless a test says so.
  QString Told() const { return answers ? answers->Shown.join(u'\n') : QString(); }

  std::unique_ptr<ModalAnswers> answers;
  forms::TExceptionEvent fOldOnException;
  uint32_t fNow = 1000;
};

TEST_F(PlannedOpsOnSimulator, OnlyRowsOfTheAccountOnCentralCodesAndNotEnteredCountAndEachOnce) {
  AddPacketRow("SYS_PKT_ORDER", "POYC", "SIMA", kTradingAccount, 4);                   // counts
  AddPacketRow("SYS_PKT_ORDER", "SMST", "SIMA", kTradingAccount, 4);                   // "T0": not central
  AddPacketRow("SYS_PKT_ORDER", "POYC", "SIMA", kTradingAccount, 4, "Y");              // already entered
  AddPacketRow("SYS_PKT_ORDER", "POYC", "SIMA", kOtherTradingAccount, 4);              // another bank account
  table::TVyxRecord* deal = AddPacketRow("SYS_PKT_NEGDEAL", "PONG", "SIMA", kTradingAccount, 2);
  AddPacketRow("SYS_PKT_NEGDEAL", "SMNG", "SIMA", kTradingAccount, 2);                 // "T0": not central
  AddPacketRow("SYS_PKT_CCP_REPO_ORDER", "SMST", "SIMA", kTradingAccount, 1);          // any code counts
  AddPacketRow("SYS_PKT_CCP_REPO_ORDER", "SMST", "SIMA", kOtherTradingAccount, 1);

  std::unique_ptr<TdlgPlannedOpsEx> dialog = Open(kShort);
  ASSERT_TRUE(Calculated(dialog.get(), 1)) << Told().toStdString();
  struct Case {
    int Packet;
    const char* Caption;
    int Count;
  };
  const Case cases[] = {{0, "T+ Orders  (1 pcs)", 1}, {2, "T+ Negdeals  (1 pcs)", 1}, {1, "Orders  (1 pcs)", 1}};
  for (const Case& c : cases) {
    const TPlannedPacket& packet = dialog->Packet(c.Packet);
    SCOPED_TRACE(c.Caption);
    ASSERT_NE(packet.View, nullptr);
    EXPECT_EQ(packet.View->Records()->Count(), c.Count);
    EXPECT_TRUE(packet.CheckBox->text().endsWith(S(c.Caption))) << packet.CheckBox->text().toStdString();
    EXPECT_TRUE(packet.CheckBox->font().bold());
  }

  // The limit is that of a calculator fed the T+ rows once each.
  table::TVyxRecord* order = dialog->Packet(0).View->Records()->GetItem(0);
  dialog->cbCcpRepoOrders->setChecked(false);
  dialog->cbOrdersClick();
  ASSERT_TRUE(Calculated(dialog.get(), 2));
  const double expected = LimitWith(kShort, {{order, false}, {deal, true}});
  EXPECT_NEAR(dialog->LimitBefore(), expected, 0.005);
  EXPECT_NE(std::round(expected * 100), std::round(LimitWith(kShort, {}) * 100)) << "the rows change nothing";
  // An unticked packet is not bold and not fed.
  EXPECT_FALSE(dialog->cbCcpRepoOrders->font().bold());
}

TEST_F(PlannedOpsOnSimulator, DollarsProposedMoveTheLackByTheirValueAtTheLowRate) {
  std::unique_ptr<TdlgPlannedOpsEx> dialog = Open(kShort);
  ASSERT_TRUE(Calculated(dialog.get(), 1)) << Told().toStdString();
  // No packets, no collateral: both memos show the same limit, the firm's
  // -2,500 roubles of the account.
  EXPECT_DOUBLE_EQ(dialog->LimitBefore(), -2500);
  EXPECT_DOUBLE_EQ(dialog->LimitAfter(), -2500);
  EXPECT_EQ(dialog->lbUnifiedLimit->toPlainText(), S("2,500.00"));
  EXPECT_EQ(dialog->lbUnifiedLimitAfter->toPlainText(), S("2,500.00"));
  EXPECT_TRUE(dialog->UnifiedLimitAfter->text().startsWith(S("Lack of additional collateral in")));
  EXPECT_EQ(dialog->lbUnifiedLimitAfter->palette().color(QPalette::Text).rgba(), 0xFF800000u);
  // The euro has no market-risk levels in this market; the main board is the
  // first with the transfer method.
  EXPECT_FALSE(dialog->neAssetsEUR->isEnabled());
  EXPECT_TRUE(dialog->neAssetsUSD->isEnabled());
  EXPECT_EQ(dialog->TransferBoard(), S("SMST"));

  // A dollar counts 80 roubles, the low rate of its first market-risk level;
  // the amount is taken to the cent, halves away from zero.
  struct Case {
    double Dollars;
    const char* After;
    const char* Caption;
    uint32_t Color;
  };
  const Case cases[] = {{10, "1,700.00", "Lack of additional collateral in", 0xFF800000u},
                        {40.125, "710.40", "Excess of collateral choosen in", 0xFF000000u},
                        {31.25, "0.00", "Excess of collateral choosen in", 0xFF000000u}};
  int count = dialog->CalculationCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Dollars);
    dialog->neAssetsUSD->SetAsFloat(c.Dollars);
    ASSERT_TRUE(Calculated(dialog.get(), ++count));
    EXPECT_DOUBLE_EQ(dialog->LimitBefore(), -2500);
    EXPECT_EQ(dialog->lbUnifiedLimit->toPlainText(), S("2,500.00"));
    EXPECT_EQ(dialog->lbUnifiedLimitAfter->toPlainText(), S(c.After));
    EXPECT_TRUE(dialog->UnifiedLimitAfter->text().startsWith(S(c.Caption)));
    EXPECT_EQ(dialog->lbUnifiedLimitAfter->palette().color(QPalette::Text).rgba(), c.Color);
    EXPECT_TRUE(dialog->lbUnifiedLimitAfter->font().bold());
  }
  EXPECT_EQ(dialog->Provider()->WealthCount(), 0);
  EXPECT_TRUE(Told().isEmpty()) << Told().toStdString();
}

TEST_F(PlannedOpsOnSimulator, AnotherBankAccountRecountsThePacketsAndRecomputes) {
  AddPacketRow("SYS_PKT_ORDER", "POYC", "SIMA", kOtherTradingAccount, 1);
  std::unique_ptr<TdlgPlannedOpsEx> dialog = Open(kShort);
  ASSERT_TRUE(Calculated(dialog.get(), 1));
  EXPECT_EQ(dialog->Packet(0).View->Records()->Count(), 0);
  EXPECT_FALSE(dialog->cbOrders->font().bold());
  const double first = dialog->LimitBefore();

  dialog->frmFirmBankAcc->lcBankAcc->SetKeyValue(S(kOther));
  ASSERT_TRUE(Calculated(dialog.get(), 2));
  EXPECT_EQ(dialog->Accounts()->IndexOf(S(kOtherTradingAccount)) >= 0, true);
  EXPECT_EQ(dialog->Packet(0).View->Records()->Count(), 1);
  EXPECT_TRUE(dialog->cbOrders->font().bold());
  EXPECT_NE(dialog->LimitBefore(), first);
  EXPECT_GT(dialog->LimitBefore(), 0);
  EXPECT_EQ(dialog->lbUnifiedLimit->toPlainText(), S("0.00"));
}

TEST_F(PlannedOpsOnSimulator, ABurstOfChangesEndsInOneCalculationAfterItsLastChange) {
  std::unique_ptr<TdlgPlannedOpsEx> dialog = Open(kShort);
  ASSERT_TRUE(Calculated(dialog.get(), 1));
  const int count = dialog->CalculationCount();
  for (int i = 0; i < 5; ++i) {
    dialog->neAssetsUSD->SetAsFloat(i + 1);
    EXPECT_TRUE(dialog->Timer->isActive());
    EXPECT_EQ(dialog->Timer->remainingTime() > 150, true);
    dialog->UpdateActions();
    EXPECT_EQ(dialog->CalculationCount(), count);
  }
  dialog->TimerTimer();
  dialog->UpdateActions();
  EXPECT_EQ(dialog->CalculationCount(), count + 1);
  dialog->UpdateActions();
  EXPECT_EQ(dialog->CalculationCount(), count + 1);
}

TEST_F(PlannedOpsOnSimulator, AStreamOfPositionChangesIsCalculatedEveryFiveSeconds) {
  std::unique_ptr<TdlgPlannedOpsEx> dialog = Open(kShort);
  ASSERT_TRUE(Calculated(dialog.get(), 1));
  const int count = dialog->CalculationCount();
  table::TVyxRecord* money = Row("POSITIONS", {kFirm, "SUR", "MSUR", kShort});
  ASSERT_NE(money, nullptr);
  table::TVyxColumn* planned = money->Table()->Columns()->GetName(S("PLANNEDPOS"));
  // A change every 100 ms for 10 s: the timer never runs out, the 5 s rule calculates.
  std::vector<uint32_t> calculatedAt;
  const uint32_t start = fNow;
  for (int i = 1; i <= 100; ++i) {
    fNow += 100;
    money->Edit();
    money->SetDataC(planned, -2500.0 - i);
    money->Post();
    dialog->UpdateActions();
    if (dialog->CalculationCount() > count + int(calculatedAt.size())) calculatedAt.push_back(fNow - start);
  }
  ASSERT_EQ(calculatedAt.size(), 1u);
  EXPECT_GE(calculatedAt[0], 5000u);
  EXPECT_LE(calculatedAt[0], 5200u);
}

TEST_F(PlannedOpsOnSimulator, MissingDataTurnsToManualModeUntilF9AndACalculationSucceeds) {
  std::unique_ptr<TdlgPlannedOpsEx> dialog = Open(kShort);
  ASSERT_TRUE(Calculated(dialog.get(), 1));
  EXPECT_FALSE(dialog->ManualMode());
  EXPECT_FALSE(dialog->Calculate->isVisible());

  table::TVyxRecord* past = AddPastMoney(kShort);
  dialog->neAssetsUSD->SetAsFloat(10);
  ASSERT_TRUE(Settle(dialog.get(), [&] { return dialog->ManualMode(); }));
  ASSERT_EQ(answers->Shown.size(), 1);
  EXPECT_TRUE(answers->Shown[0].startsWith(S("Could not perform calculations"))) << Told().toStdString();
  EXPECT_EQ(dialog->lbUnifiedLimitAfter->font().bold(), false);
  const int count = dialog->CalculationCount();

  // Changes only dim the results; nothing is calculated until F9.
  past->Delete();
  dialog->neAssetsUSD->SetAsFloat(20);
  for (int i = 0; i < 3; ++i) dialog->UpdateActions();
  EXPECT_FALSE(dialog->Timer->isActive());
  EXPECT_EQ(dialog->CalculationCount(), count);
  ASSERT_TRUE(dialog->Calculate->isEnabled());
  dialog->Calculate->trigger();
  dialog->UpdateActions();
  EXPECT_EQ(dialog->CalculationCount(), count + 1);
  EXPECT_FALSE(dialog->ManualMode());
  EXPECT_DOUBLE_EQ(dialog->LimitAfter(), dialog->LimitBefore() + 20 * 80);
}

TEST_F(PlannedOpsOnSimulator, ACommissionAskedForARowIsStoredInItAndCalculatedOnceMore) {
  kit.Sim().Scenario("commission from=1 count=3000 value=12.5");
  table::TVyxRecord* row = AddPacketRow("SYS_PKT_ORDER", "POYC", "SIMA", kTradingAccount, 2);
  table::TVyxColumn* commission = row->Table()->Columns()->GetName(S("COMMISSION"));
  const uint32_t rowId = row->RowID();
  std::unique_ptr<TdlgPlannedOpsEx> dialog = Open(kShort);
  if (!risk::TCommissionManager::CanQueryCommission(false)) GTEST_SKIP() << "no commission table";
  ASSERT_TRUE(Calculated(dialog.get(), 1));
  // The query was sent with the first calculation; its answer brings one more.
  ASSERT_TRUE(Settle(dialog.get(), [&] { return dialog->RequestCount() == 0 && dialog->CalculationCount() >= 2; }))
      << dialog->RequestCount() << " requests, " << dialog->CalculationCount() << " calculations";
  row = row->Table()->Records()->FindRowID(rowId);
  ASSERT_NE(row, nullptr);
  EXPECT_DOUBLE_EQ(table::AsDouble(row, commission, 0), 12.5);
  const int count = dialog->CalculationCount();
  for (int i = 0; i < 20; ++i) {
    QCoreApplication::processEvents();
    dialog->UpdateActions();
  }
  // The stored commission asks nothing more.
  EXPECT_EQ(dialog->CalculationCount(), count);
  EXPECT_EQ(dialog->RequestCount(), 0);
}

TEST_F(PlannedOpsOnSimulator, AReplyForAClosedDialogOrADeletedRowChangesNothing) {
  kit.Sim().Scenario("commission from=1 count=3000 value=7");
  table::TVyxRecord* kept = AddPacketRow("SYS_PKT_ORDER", "POYC", "SIMA", kTradingAccount, 2);
  table::TVyxRecord* dropped = AddPacketRow("SYS_PKT_ORDER", "POYC", "SIMA", kTradingAccount, 3);
  table::TVyxTable* packet = kept->Table();
  table::TVyxColumn* commission = packet->Columns()->GetName(S("COMMISSION"));
  {
    std::unique_ptr<TdlgPlannedOpsEx> dialog = Open(kShort);
    if (!risk::TCommissionManager::CanQueryCommission(false)) GTEST_SKIP() << "no commission table";
    ASSERT_TRUE(Settle(dialog.get(), [&] { return dialog->CalculationCount() >= 1; }));
    ASSERT_GE(dialog->RequestCount(), 2);
    // One row goes before its answer comes; the answer finds nothing to edit.
    dropped->Delete();
    ASSERT_TRUE(Settle(dialog.get(), [&] { return dialog->RequestCount() == 0; }));
    EXPECT_DOUBLE_EQ(table::AsDouble(kept, commission, 0), 7);
    kept->Edit();
    kept->SetNullC(commission);
    kept->Post();
    // The next calculation asks again, and the dialog closes before the
    // answer can come: no event is handled in between.
    const int count = dialog->CalculationCount();
    dialog->TimerTimer();
    dialog->UpdateActions();
    ASSERT_EQ(dialog->CalculationCount(), count + 1);
    ASSERT_GE(dialog->RequestCount(), 1);
  }
  for (int i = 0; i < 50; ++i) {
    QCoreApplication::processEvents();
    QThread::msleep(5);
  }
  EXPECT_TRUE(kept->GetIsNullC(commission));
  EXPECT_EQ(packet->Records()->Count(), 1);
}

}  // namespace
}  // namespace edition
