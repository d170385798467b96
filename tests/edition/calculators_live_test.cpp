// The calculators in the program: the Query menu's entries open the
// withdrawable-assets and risk-change dialogs, once each, on the trader's
// firm; and their pictures after a calculation under docs/screenshots (when
// VYX_SCREENSHOTS is set).
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QFile>
#include <memory>

#include "controls/edit/lookup_combo.h"
#include "controls/treegrid/tree_grid.h"
#include "edition/calculators_risk_change.h"
#include "edition/calculators_withdraw.h"
#include "elements/firm_account_frames.h"
#include "forms/base_form.h"
#include "calculators_test_kit.h"
#include "transactions/transaction_dialog.h"

namespace edition {
namespace {

using test::ModalAnswers;
using whatiftest::kFirm;
using whatiftest::S;

// Returns the first open form of type T, or null. It doesn't look at visibility, so a caller that
// needs the form on screen must check that itself.
template <class T>
T* OpenCopy() {
  for (forms::TZarelForm* form : forms::Forms())
    if (auto* dialog = dynamic_cast<T*>(form)) return dialog;
  return nullptr;
}

class CalculatorsInTheProgram : public test::CalculatorSession {
protected:
  void SetUp() override {
    CalculatorSession::SetUp();
    // As the edition's start-up registers them.
    RegisterWdAssetsDialogs();
    RegisterRiskChangeProvisionDialog();
    // The cast is unchecked, so the session's window has to be a TfmMain. The kit keeps owning it.
    window = static_cast<TfmMain*>(kit.Window.get());
    window->resize(1000, 600);
    window->show();
    window->UpdateActions();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    for (forms::TZarelForm* form : forms::Forms())
      if (dynamic_cast<TdlgBaseVT*>(form) || dynamic_cast<TdlgRiskChangeProvision*>(form)) delete form;
    // The registrations are global and would otherwise reach the next test, whose SetUp registers
    // the classes again.
    for (const char* name : {TdlgWdAssetsSingleCurr::kClassName, TdlgWdAssetsMultipleCurrs::kClassName,
                             TdlgRiskChangeProvision::kClassName})
      transactions::UnregisterTransactionDialogClass(S(name));
    CalculatorSession::TearDown();
  }

  // The Query menu's entry, which must be offered.
  QAction* QueryItem(const char* Name) {
    // The bar and the menu are found by object name, so renaming either breaks this lookup even if
    // the visible captions stay.
    auto* bar = window->findChild<QMenuBar*>(S("MainMenu"));
    QMenu* query = bar ? bar->findChild<QMenu*>(S("QueryMenu")) : nullptr;
    EXPECT_NE(query, nullptr);
    if (!query) return nullptr;
    // The menu is never popped up here, so the signal is sent by hand to run whatever prepares the
    // entries before they are shown.
    emit query->aboutToShow();
    for (QAction* action : query->actions())
      if (action->objectName() == QLatin1String(Name)) {
        EXPECT_TRUE(action->isVisible()) << Name;
        EXPECT_TRUE(action->isEnabled()) << Name;
        return action;
      }
    ADD_FAILURE() << Name << " is not in the Query menu";
    return nullptr;
  }

  // Triggers the entry twice, checks that one copy exists, then picks BankAcc. Returns null when
  // the entry or the dialog is missing, so callers assert on the result before using it.
  template <class T>
  T* OpenFromTheMenu(const char* Item, const char* BankAcc) {
    QAction* item = QueryItem(Item);
    if (!item) return nullptr;
    item->trigger();
    T* dialog = nullptr;
    // The assignment inside the condition keeps the pointer from the last poll. If the dialog
    // exists but never becomes visible, the expectation fails and the pointer is still used below.
    EXPECT_TRUE(zyntest::WaitUntil([&] { return (dialog = OpenCopy<T>()) != nullptr && dialog->isVisible(); }));
    if (!dialog) return nullptr;
    // Asked again, the open one comes back.
    item->trigger();
    int copies = 0;
    // Counts over all forms, because OpenCopy stops at the first match and would hide a second
    // copy.
    for (forms::TZarelForm* form : forms::Forms()) copies += dynamic_cast<T*>(form) ? 1 : 0;
    EXPECT_EQ(copies, 1);
    elements::TfrmTransElemFirmBankAcc* frame = dialog->frmFirmBankAcc;
    // The account list fills over time, so the frame's action is repeated until something is
    // listed; a key set earlier would have no row to select.
    EXPECT_TRUE(zyntest::WaitUntil([&] {
      frame->InitiateAction();
      return frame->ListedCount() > 0;
    }));
    EXPECT_EQ(frame->FirmID(), S(kFirm));
    frame->lcBankAcc->SetKeyValue(S(BankAcc));
    return dialog;
  }

  TfmMain* window = nullptr;
};

TEST_F(CalculatorsInTheProgram, WithdrawalInOneCurrency) {
  auto* dialog = OpenFromTheMenu<TdlgWdAssetsSingleCurr>("CalcWdAssetsSingleCurr", "SIMBANKCA1");
  ASSERT_NE(dialog, nullptr);
  // UpdateActions stands in for the idle step in which the dialog does its work. The row count is
  // checked too, so that a dialog without currencies cannot pass for one that has finished
  // calculating.
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    dialog->UpdateActions();
    return dialog->Currencies()->Count() == 4 && !dialog->NeedToCalculate();
  }));
  EXPECT_TRUE(dialog->windowTitle().startsWith(S("Calculation of Assets Withdrawal in Single Currency")));
  // Focus is given to the grid before the picture so that it is drawn as the active control.
  dialog->vtCurrs->setFocus();
  QApplication::processEvents();
  SaveScreenshot(dialog, S("wd_assets_single.png"));
}

TEST_F(CalculatorsInTheProgram, WithdrawalInSeveralCurrencies) {
  auto* dialog = OpenFromTheMenu<TdlgWdAssetsMultipleCurrs>("CalcWdAssetsMultipleCurrs", "SIMBANKCA1");
  ASSERT_NE(dialog, nullptr);
  // Waits until the dialog has put its own proposal into the dollar row, so that the amounts set
  // below come after it and are not overwritten by it.
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    dialog->UpdateActions();
    return dialog->Currencies()->Count() == 4 && dialog->Currencies()->GetCurr(S("USD"))->Specified();
  }));
  // Half of the euros and yuan and all the roubles out: what is left in dollars.
  TCurrencies* currs = dialog->Currencies();
  for (int i = 0; i < currs->Count(); ++i) {
    TCurrency* row = currs->GetItem(i);
    if (row->Asset() == QLatin1String("USD"))
      row->SetSpecified(false);
    else
      row->SetRequired(row->Asset() == QLatin1String("SUR") ? row->Maximum() : row->Maximum() / 2);
  }
  // Must exist before the calculation starts: a modal message would otherwise wait for a user and
  // stop the test.
  ModalAnswers answers;
  dialog->Calculate->trigger();
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    dialog->UpdateActions();
    return dialog->Calculated();
  }));
  EXPECT_TRUE(answers.Shown.isEmpty()) << answers.Shown.join(u'\n').toStdString();
  EXPECT_FALSE(currs->GetCurr(S("USD"))->IsError());
  EXPECT_GT(currs->GetCurr(S("USD"))->Calced(), 0);

  // Under a negative unified limit the currency left to compute is not
  // available; the user is told why.
  dialog->frmFirmBankAcc->lcBankAcc->SetKeyValue(S("SIMBANKCA2"));
  // The dollar row was left unspecified above, so its turning specified again shows that the new
  // account's proposal has arrived. Roubles are then the one currency left to compute.
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    dialog->UpdateActions();
    return dialog->Currencies()->Count() == 4 && dialog->Currencies()->GetCurr(S("USD"))->Specified();
  }));
  dialog->Calculate->trigger();
  // Calculated becomes true even when the computed currency ends in an error; the error is read
  // from the row.
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    dialog->UpdateActions();
    return dialog->Calculated();
  }));
  // One message, because only one currency is computed in this dialog.
  EXPECT_EQ(answers.Shown.size(), 1);
  EXPECT_TRUE(dialog->Currencies()->GetCurr(S("SUR"))->IsError());
  dialog->vtCurrs->setFocus();
  QApplication::processEvents();
  SaveScreenshot(dialog, S("wd_assets_multiple.png"));
}

TEST_F(CalculatorsInTheProgram, CollateralAfterARiskParametersChange) {
  auto* dialog = OpenFromTheMenu<TdlgRiskChangeProvision>("CalcRiskChangeProvision", "SIMBANKCA1");
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->windowTitle().startsWith(S("Collateral after Risk-parameters Change")));
  QTemporaryDir folder;
  const QString path = folder.filePath(S("discounts.csv"));
  {
    // The block closes the file before the dialog opens it, so the buffered rows are on disk by
    // then.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("ASSET\tDISCOUNT1\tDISCOUNT2\tDISCOUNT3\nUSD\t30\t35\t40\n");
  }
  ModalAnswers answers;
  dialog->LoadRiskParams(path);
  ASSERT_TRUE(dialog->RiskParamsLoaded());
  // Waiting only for NeedToCalculate to drop could succeed while there is nothing to calculate;
  // the enabled action shows that the dialog has both an account and parameters.
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    dialog->UpdateActions();
    return !dialog->NeedToCalculate() && dialog->Calculate->isEnabled();
  }));
  // Only the presence of a figure is checked here, since the amount depends on the simulated
  // market.
  EXPECT_NE(dialog->lbProvision->toPlainText(), S("not calculated"));
  EXPECT_FALSE(dialog->lbProvision->toPlainText().isEmpty());
  SaveScreenshot(dialog, S("risk_change_provision.png"));
}

}  // namespace
}  // namespace edition
