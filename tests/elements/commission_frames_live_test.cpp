// The commission frame on the simulated trading system: pointing at the
// button loads the account firm's positions, and a click shows the
// commission the market's scenario answers, with two decimals, and the single
// limit once the positions are in.
#include "elements/commission_frames.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>

#include "connection/session/simulated_session.h"
#include "controls/edit/lookup_combo.h"
#include "elements/account_frames.h"
#include "elements/firm_account_frames.h"
#include "forms/forms_test_helpers.h"
#include "risk/trading/order_calculator.h"
#include "risk/trading/risk_tables.h"
#include "risk/trading/session_host.h"
#include "rtl/scope_guard.h"
#include "table/table_helpers.h"
#include "transactions/engine_dialog.h"
#include "transactions/transactions_test_host.h"
#include "vyx_test.h"
#include "../risk/trading/positions_module_double.h"

namespace commission_frames_live_test {

namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

// An order dialog whose calculator answers a fixed single limit.
class OrderDialog : public transactions::TdlgBaseHB, public risk::IRMOrderCalculator {
public:
  explicit OrderDialog(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
    Account = new elements::TfrmTransElemTrdAcc(this);
    Commission = new elements::TfrmTransElemCommission(this);
    Commission->move(0, 80);
  }
  QString DefaultTransName() override { return S("ORDER"); }
  bool CanCalculate(risk::TRMCalculationType) override { return true; }
  std::unique_ptr<risk::TRMOrder> CreateOrder(bool) override {
    return std::make_unique<risk::TRMOrder>(false, nullptr, table::TFixed{1, 0});
  }
  bool CalculateMaxQty(risk::TRMOrder*, int64_t&, double&) override { return false; }
  // The gap between the two limits, 5000 - 3000 = 2000, is what the test expects as the limit
  // change. The planned 3000 is the base from which the commission is then taken.
  bool CalculateSingleLimit(risk::TRMOrder*, double& Current, double& Planned, bool& Affects) override {
    Current = 5000;
    Planned = 3000;
    Affects = true;
    return true;
  }
  elements::TfrmTransElemTrdAcc* Account;
  elements::TfrmTransElemCommission* Commission;
};

const QString kOrderDialog = S("TdlgLiveCommission");

class CommissionOnSimulator : public ::testing::Test, protected zyntest::SimulatedSession {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    Start();
    ASSERT_TRUE(LogonToLayeredMarket()) << fReports.join(u'\n').toStdString();
    ASSERT_TRUE(Load("TRDACC"));
    // Marks where the log stands after logon and the TRDACC load, so Opens ignores earlier calls.
    // For a log ending in a line break the last piece of the split is empty: "a\nb\n" gives three
    // pieces, so the start is 2, the first line still to come.
    fLogStart = int(fSim->CallLog().split(u'\n').size()) - 1;
    transactions::RegisterHBDialog<OrderDialog>(kOrderDialog);
    Dialog.reset(static_cast<OrderDialog*>(transactions::CreateHBDialog(kOrderDialog, nullptr, fManager.get(),
                                                                        fStore.get(), nullptr, transactions::dmEnter)));
    table::TVyxParams none;
    Dialog->RestoreParams(&none);
  }
  // The dialog was opened on the session's manager and store, so it is released before Stop ends
  // the session.
  void TearDown() override {
    Dialog.reset();
    transactions::UnregisterTransactionDialogClass(kOrderDialog);
    Stop();
  }
  // Counts log lines from fLogStart on that contain both the open call and the table name. The
  // name is matched as a substring, so a longer table name containing it counts as well.
  int Opens(const char* TableName) {
    int opens = 0;
    for (const QString& line : fSim->CallLog().split(u'\n').mid(fLogStart))
      if (line.contains(QStringLiteral("ZynOpenTable")) && line.contains(QString::fromLatin1(TableName))) ++opens;
    return opens;
  }

  int fLogStart = 0;
  TransactionsHostDouble Host;
  std::unique_ptr<OrderDialog> Dialog;
};

TEST_F(CommissionOnSimulator, HoverLoadsPositionsAndTheClickShowsTheScenariosCommission) {
  // Set before the click, so the simulator has this answer ready when the commission is requested.
  fSim->Scenario("commission from=1 count=3000 value=1234.5");
  risk::TPositionLoader loader;
  risk::TBankUseTable bankUse(fManager.get());
  bankUse.Bind();
  // The helper receives the address of bankUse, and so is declared after it and destroyed before
  // it.
  auto positions = table::CreateHelper<risk::TPositionsTable>(fManager.get(), nullptr, &bankUse);
  loader.Positions = positions.get();

  elements::TfrmTransElemCommission* frame = Dialog->Commission;
  Dialog->Account->lcTrdAcc->SetKeyValue(S("SIMTA0000001"));
  // Confirms that the key matched a loaded account row, as the positions to load are those of that
  // account's firm.
  ASSERT_NE(Dialog->Account->lcTrdAcc->CurrentRow(), nullptr);
  frame->CalcCommissionMouseEnter();
  ASSERT_TRUE(frame->HasFutures());
  // The open request may reach the simulator after the hover handler returns, so the log is polled
  // instead of read once.
  EXPECT_TRUE(zyntest::WaitUntil([&] { return Opens("POSITIONS") == 1; }));

  frame->CalcCommissionClick();
  EXPECT_EQ(frame->lbCommission->text(), S("calculating..."));
  // The condition does work as well as testing: each pass calls InitiateAction, which lets the
  // frame take in finished results. Both labels are awaited because the commission and the limit
  // need not be ready together.
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    frame->InitiateAction();
    return frame->lbLimitAfter->text() != S("calculating...") && frame->lbCommission->text() != S("calculating...");
  })) << frame->lbCommission->text().toStdString() << " " << frame->lbLimitAfter->text().toStdString();
  EXPECT_EQ(frame->lbCommission->text(), S("1,234.50"));
  EXPECT_EQ(frame->lbLimitDelta->text(), S("2,000.00"));
  // The planned limit less the commission: 3000 - 1234.50 = 1765.50.
  EXPECT_EQ(frame->lbLimitAfter->text(), S("1,765.50"));
  // However often InitiateAction ran while waiting, one click may send only one commission
  // request.
  EXPECT_EQ(Opens("COMMISSION_ORDER"), 1);
}

// The real session's host, taken offline: a finished load is all there is.
struct OfflineHost : risk::TFacadeSessionHost {
  // Installs itself as the global session host for as long as it lives. The destructor sets the
  // host to null and does not bring back an earlier one.
  OfflineHost() { risk::SetRMSessionHost(this); }
  ~OfflineHost() override { risk::SetRMSessionHost(nullptr); }
  bool OfflineMode() override { return true; }
};

// The edition's positions module over the session's loader.
using PositionsModule = risk::test::PositionsModule;

class BankAccDialog : public transactions::TdlgBaseHB {
public:
  explicit BankAccDialog(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
    Frame = new elements::TfrmTransElemFirmBankAcc(this);
  }
  QString DefaultTransName() override { return S("ORDER"); }
  elements::TfrmTransElemFirmBankAcc* Frame;
};

// Offline, the finished position loads make the bank accounts of the firm
// listed: the frame leaves "loading..." and is ready for a calculation.
TEST_F(CommissionOnSimulator, OfflineFinishedPositionsListTheBankAccounts) {
  ASSERT_TRUE(Load("BANKACC"));
  // Declared before the loader, module and dialog, so the offline host stays installed until all
  // of them are gone.
  OfflineHost offline;
  risk::TPositionLoader loader;
  risk::TBankUseTable bankUse(fManager.get());
  bankUse.Bind();
  auto positions = table::CreateHelper<risk::TPositionsTable>(fManager.get(), nullptr, &bankUse);
  loader.Positions = positions.get();
  PositionsModule module(&loader);
  const QString name = S("TdlgLiveBankAcc");
  transactions::RegisterHBDialog<BankAccDialog>(name);
  std::unique_ptr<BankAccDialog> dialog(static_cast<BankAccDialog*>(
      transactions::CreateHBDialog(name, nullptr, fManager.get(), fStore.get(), nullptr, transactions::dmEnter)));
  // Declared after the dialog, so it runs first on leaving the test, also when an ASSERT returns
  // early. The dialog is released before its class is unregistered and before the module and
  // loader are destroyed.
  const rtl::ScopeGuard unregister([&] {
    dialog.reset();
    transactions::UnregisterTransactionDialogClass(name);
  });
  table::TVyxParams none;
  dialog->RestoreParams(&none);
  elements::TfrmTransElemFirmBankAcc* frame = dialog->Frame;
  // The test sets no firm, so the frame has found this one by itself after the empty restore.
  EXPECT_EQ(frame->FirmID(), S("MC0001000000"));
  EXPECT_EQ(frame->lcBankAcc->placeholderText(), S("loading..."));
  // As with the commission, InitiateAction has to be called repeatedly, since that is where the
  // frame notices that the positions have finished loading and fills its list.
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    frame->InitiateAction();
    return frame->ListedCount() > 0;
  }));
  EXPECT_EQ(frame->lcBankAcc->placeholderText(), QString());
  // Nothing here picks an account, so the frame must select one itself once the list is filled.
  EXPECT_FALSE(frame->lcBankAcc->KeyValue().ToString().isEmpty());
  EXPECT_TRUE(frame->IsReady(true));
}

}  // namespace

}  // namespace commission_frames_live_test
