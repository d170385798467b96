// The provision calculator of planned operations in the program: the Query
// menu's entry opens it once on the trader's firm, with its securities group,
// and it computes by itself over the packets prepared for the account; its
// picture under
// docs/screenshots (when VYX_SCREENSHOTS is set).
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>

#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "controls/treegrid/tree_grid.h"
#include "edition/planned_collateral.h"
#include "edition/planned_ops.h"
#include "elements/firm_account_frames.h"
#include "forms/base_form.h"
#include "calculators_test_kit.h"
#include "transactions/transaction_dialog.h"

namespace edition {
namespace {

using whatiftest::kFirm;
using whatiftest::S;

class PlannedOpsInTheProgram : public test::CalculatorSession {
protected:
  void SetUp() override {
    CalculatorSession::SetUp();
    if (HasFatalFailure()) return;
    // As the edition's start-up registers them.
    RegisterPlannedOpsDialog();
    RegisterPlannedCollateral();
    window = static_cast<TfmMain*>(kit.Window.get());
    window->resize(1000, 600);
    window->show();
    window->UpdateActions();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    for (forms::TZarelForm* form : forms::Forms())
      if (dynamic_cast<TdlgPlannedOpsEx*>(form)) delete form;
    transactions::UnregisterTransactionDialogClass(S(TdlgPlannedOpsEx::kClassName));
    SetPlannedCollateralFactory({});
    CalculatorSession::TearDown();
  }

  TdlgPlannedOpsEx* OpenCopy() {
    for (forms::TZarelForm* form : forms::Forms())
      if (auto* dialog = dynamic_cast<TdlgPlannedOpsEx*>(form)) return dialog;
    return nullptr;
  }

  TfmMain* window = nullptr;
};

TEST_F(PlannedOpsInTheProgram, TheQueryMenuOpensOneCopyThatComputesThePreparedPackets) {
  AddRow("SYS_PKT_ORDER", {{"SECBOARD", S("POYC")}, {"SECCODE", S("SIMA")}, {"BUYSELL", S("B")},
                           {"MKTLIMIT", S("L")}, {"PRICE", 100.0}, {"QUANTITY", int64_t(4)},
                           {"ACCOUNT", S("SIMTAPO10001")}});
  auto* bar = window->findChild<QMenuBar*>(S("MainMenu"));
  QMenu* query = bar ? bar->findChild<QMenu*>(S("QueryMenu")) : nullptr;
  ASSERT_NE(query, nullptr);
  test::ModalAnswers answers;
  emit query->aboutToShow();
  QAction* item = nullptr;
  for (QAction* action : query->actions())
    if (action->objectName() == QLatin1String("CalcPlannedOps")) item = action;
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->isVisible());
  ASSERT_TRUE(item->isEnabled());
  item->trigger();
  TdlgPlannedOpsEx* dialog = nullptr;
  ASSERT_TRUE(zyntest::WaitUntil([&] { return (dialog = OpenCopy()) != nullptr && dialog->isVisible(); }));
  item->trigger();
  int copies = 0;
  for (forms::TZarelForm* form : forms::Forms()) copies += dynamic_cast<TdlgPlannedOpsEx*>(form) ? 1 : 0;
  EXPECT_EQ(copies, 1);
  EXPECT_TRUE(dialog->windowTitle().startsWith(S("Calculation of Provision for Operations")));

  elements::TfrmTransElemFirmBankAcc* frame = dialog->frmFirmBankAcc;
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    frame->InitiateAction();
    return frame->ListedCount() > 0;
  }));
  EXPECT_EQ(frame->FirmID(), S(kFirm));
  // The firm's first bank account may lack data; the account chosen does not.
  frame->lcBankAcc->SetKeyValue(S("SIMBANKPO1"));
  answers.Shown.clear();
  dialog->neAssetsUSD->SetAsFloat(10);
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    dialog->UpdateActions();
    return dialog->CalculationCount() > 0 && !dialog->NeedToCalculate() && !dialog->Timer->isActive();
  }));
  EXPECT_TRUE(answers.Shown.isEmpty()) << answers.Shown.join(u'\n').toStdString();
  EXPECT_TRUE(dialog->cbOrders->font().bold());
  EXPECT_LT(dialog->LimitAfter(), 0);
  EXPECT_EQ(dialog->lbUnifiedLimitAfter->palette().color(QPalette::Text).rgba(), 0xFF800000u);
  // The securities group shows the account's Charlie shares beside their collateral.
  ASSERT_NE(dialog->CollateralGroup(), nullptr);
  EXPECT_GT(dialog->CollateralGroup()->Grid()->RootNodeCount(), 0u);
  QApplication::processEvents();
  SaveScreenshot(dialog, S("planned_ops.png"));
}

}  // namespace
}  // namespace edition
