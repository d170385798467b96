// The transfer dialogs in the running program: the edition's main window
// logged on to the simulated trading system opens the money transfer from
// its action on the transfer board, and one session sends transfers and
// orders one after another, each reaching the trading system (a picture of
// the money transfer under docs/screenshots when VYX_SCREENSHOTS is set).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <chrono>
#include <functional>

#include "connection/session/facade.h"
#include "connection/session/session_prompts.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "edition/confirmation_kv.h"
#include "edition/edition_main.h"
#include "edition/order_dialog.h"
#include "edition/positions_module.h"
#include "edition/transfer_dialogs.h"
#include "elements/client_code_frame.h"
#include "elements/instrument_frames.h"
#include "forms/forms_test_helpers.h"
#include "main_window_test_kit.h"
#include "program_dialogs.h"
#include "marketdata/description/security_math.h"
#include "table/record.h"
#include "table/table.h"
#include "transactions/confirmation_dialog.h"
#include "transactions/quantity_frames.h"
#include "transactions/security_frame.h"
#include "transactions/transaction_dialog.h"
#include "transactions/transactions_test_kit.h"
#include "transactions/value_frames.h"
#include "edition_program_kit.h"
#include "edition_test_text.h"
#include "kept_job_answers.h"

namespace edition::program_transfers {
namespace {

using ::edition::test::S;

constexpr const char* kMain = "SIMTATR00001";
constexpr const char* kCollateral = "SIMTATR0000U";


using program_kit::KeptJobAnswers;

class TransfersInTheProgram : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(program_kit::StartEditionProgram(Positions, Kit));
    RegisterTransferDialogs();
    InstallConfirmationDialogKV();
    connection::TIvraManager* facade = Kit.Window->IvraManagerObject();
    facade->LoadTableAndRefresh(S("TRDACC"), nullptr, true, nullptr);
    facade->LoadTableAndRefresh(S("SETTLECODES"), nullptr, true, nullptr);
    facade->LoadTableAndRefresh(S("POSITIONS"), nullptr, true, nullptr);
    ASSERT_TRUE(zyntest::WaitUntil([facade] {
      table::TVyxTable* accounts = facade->FindVyxTable(S("TRDACC"));
      table::TVyxTable* secs = facade->FindVyxTable(S("SECURITIES"));
      return accounts && accounts->Records()->Count() > 0 && secs && secs->Records()->Find({S("TRAN"), S("SUR")});
    }));
  }
  void TearDown() override {
    Kit.Finish();
    Positions.reset();
    transactions::SetConfirmationDialogClass({});
    transactions::UnregisterTransactionDialogClass(kOrderDialogClass);
  }

  template <class D>
  void WithDialog(const char* Name, const std::function<void(D* Dialog)>& Script) {
    programtest::WithDialog<D>(Kit, Name, Script);
  }

  // Presses OK, answers the confirmation with OK and waits until Trans is
  // one call more in the library's log.
  bool SendAndWait(transactions::TdlgBaseTransaction* Dialog, const char* Trans) {
    const int before = zyntest::TransactionCalls(Kit.Sim().CallLog(), Trans);
    txtest::ModalScript script({forms::mrOk});
    // The transaction dialog itself stays open until its answer comes.
    script.Ignore = [](QDialog* Shown) { return qobject_cast<transactions::TdlgBaseTransaction*>(Shown) != nullptr; };
    Dialog->UpdateActions();
    if (!Dialog->Ok()->isEnabled()) return false;
    Dialog->OkClick();
    const bool sent = zyntest::WaitUntil([&] { return zyntest::TransactionCalls(Kit.Sim().CallLog(), Trans) > before; });
    QStringList shown;
    for (const txtest::ShownDialog& dialog : script.Shown) shown << dialog.Caption + S(" ") + dialog.Text;
    EXPECT_TRUE(sent) << Trans << ": " << shown.join(u'|').toStdString();
    return sent;
  }

  void SendMoneyTransfer(const char* Value) {
    WithDialog<TdlgTransMoneyTransferA>("MoneyTransfer", [&](TdlgTransMoneyTransferA* Dialog) {
      Dialog->frmSec->lcSec->SetKeyValue(S("SUR"));
      Dialog->frmTrdAcc->lcTrdAcc->SetKeyValue(S(kMain));
      Dialog->frmValue->edOrderValue->setText(S(Value));
      zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(600));
      EXPECT_TRUE(SendAndWait(Dialog, "COMPLEX_CASHTRANSFER")) << Value;
    });
  }

  std::unique_ptr<TmdlPositions> Positions;
  KeptJobAnswers Prompts;
  connection::TScopedConnectionPrompts InstalledPrompts{&Prompts};
  mwtest::MainWindowKit Kit;
};

// The action of the transfers menu opens the money transfer on the transfer
// board of the logged-on session.
TEST_F(TransfersInTheProgram, TheMoneyTransferOpensOnTheTransferBoard) {
  QAction* action = Kit.Window->MainAction(S("MoneyTransfer"));
  ASSERT_NE(action, nullptr);
  WithDialog<TdlgTransMoneyTransferA>("MoneyTransfer", [](TdlgTransMoneyTransferA* Dialog) {
    EXPECT_EQ(rtl::VarToStr(Dialog->frmSec->lcBoard->KeyValue()), S("TRAN"));
    Dialog->frmSec->lcSec->SetKeyValue(S("SUR"));
    Dialog->frmTrdAcc->lcTrdAcc->SetKeyValue(S(kMain));
    EXPECT_EQ(rtl::VarToStr(Dialog->frmCpTrdAcc->lcTrdAcc->KeyValue()), S(kCollateral));
    Dialog->frmValue->edOrderValue->setText(S("1500.25"));
    zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(600));
    Dialog->UpdateActions();
    QApplication::processEvents();
    SaveScreenshot(Dialog, S("money_transfer.png"));
  });
}

// A trader sends many transactions a day: each one of a session goes out.
// The library's log keeps the calls of the sessions of earlier tests in the
// program: only the calls since the test began count.
TEST_F(TransfersInTheProgram, TwoTransfersOfOneSessionBothReachTheTradingSystem) {
  // The library's log lives as long as the process: calls of earlier tests stay in it.
  const int before = zyntest::TransactionCalls(Kit.Sim().CallLog(), "COMPLEX_CASHTRANSFER");
  SendMoneyTransfer("100.00");
  SendMoneyTransfer("200.00");
  EXPECT_EQ(zyntest::TransactionCalls(Kit.Sim().CallLog(), "COMPLEX_CASHTRANSFER"), before + 2);
  EXPECT_EQ(Prompts.Answers.size(), 2) << Prompts.Answers.join(u'|').toStdString();
  EXPECT_TRUE(Prompts.Answers.filter(S("fatal")).isEmpty()) << Prompts.Answers.join(u'|').toStdString();
}

TEST_F(TransfersInTheProgram, TwoOrdersOfOneSessionBothReachTheTradingSystem) {
  const int before = zyntest::TransactionCalls(Kit.Sim().CallLog(), "ORDER");
  for (const char* quantity : {"5", "6"}) {
    WithDialog<TdlgTransOrderA>("OrderFromMenu", [&](TdlgTransOrderA* Dialog) {
      Dialog->frmSec->lcBoard->SetKeyValue(S("SMST"));
      Dialog->frmSec->lcSec->SetKeyValue(S("SIMA"));
      Dialog->frmTrdAcc->lcTrdAcc->SetKeyValue(S("SIMTA0000001"));
      Dialog->frmPrice->edPrice->setText(S("100.00"));
      Dialog->frmQty->edQty->setText(S(quantity));
      zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(600));
      EXPECT_TRUE(SendAndWait(Dialog, "ORDER")) << quantity;
    });
  }
  EXPECT_EQ(zyntest::TransactionCalls(Kit.Sim().CallLog(), "ORDER"), before + 2);
  EXPECT_TRUE(Prompts.Answers.filter(S("fatal")).isEmpty()) << Prompts.Answers.join(u'|').toStdString();
}

}  // namespace
}  // namespace edition::program_transfers
