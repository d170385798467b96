// What the calculator tests share: the positions module over the simulated
// market with the calculators' accounts and the risk tables loaded, and an
// answerer of the modal dialogs their calculations show.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QStringList>
#include <QTextEdit>
#include <QTimer>
#include <cmath>
#include <memory>

#include "controls/edit/lookup_combo.h"
#include "elements/firm_account_frames.h"
#include "forms/task_dialog.h"
#include "transactions/engine_dialog.h"
#include "table/params.h"
#include "whatif_session_kit.h"

namespace edition::test {

// Answers every modal dialog shown while it lives with the dialog's first
// result, keeping what each task dialog said ("instruction|content").
class ModalAnswers {
public:
  ModalAnswers() {
    fPoll.setInterval(5);
    QObject::connect(&fPoll, &QTimer::timeout, [this] {
      QWidget* dialog = QApplication::activeModalWidget();
      if (!dialog || !dialog->isVisible()) return;
      QString text;
      if (auto* task = qobject_cast<forms::TTaskDialog*>(dialog))
        text = task->MainInstruction()->toPlainText() + u'|' + task->ContentText()->toPlainText();
      Shown << text;
      if (auto* d = qobject_cast<QDialog*>(dialog)) d->done(0);
    });
    fPoll.start();
  }
  QStringList Shown;

private:
  QTimer fPoll;
};

// The accounts of the calculators: four currencies with a positive unified
// limit, and the same under a negative one.
inline constexpr const char* kFourCurrencies = "SIMBANKCA1";
inline constexpr const char* kNegative = "SIMBANKCA2";

class CalculatorSession : public whatiftest::WhatIfSession {
protected:
  void SetUp() override {
    WhatIfSession::SetUp();
    if (HasFatalFailure()) return;
    for (const char* name : {"RM_POSN", "RM_HOLD", "RM_PRICERANGE", "RM_INDICATIVE"})
      Manager()->LoadTableAndRefresh(whatiftest::S(name), nullptr, true, nullptr);
    ASSERT_TRUE(zyntest::WaitUntil([&] {
      table::TVyxTable* ranges = Table("RM_PRICERANGE");
      table::TVyxTable* posn = Table("RM_POSN");
      return Row("POSITIONS", {whatiftest::kFirm, "CNY", "MCNY", kFourCurrencies}) &&
             Row("POSITIONS", {whatiftest::kFirm, "CNY", "MCNY", kNegative}) && Row("BANKACC", {kNegative}) &&
             ranges && ranges->Records()->Find({whatiftest::S("USD"), 3}) && posn && posn->Records()->Count() > 0;
    }));
    // The dialogs' account frame finds the positions module among the
    // application's objects.
    module->setParent(QCoreApplication::instance());
  }

  // A calculator of class T made as the framework makes it, on the trader's
  // firm, with BankAcc chosen once the frame lists the accounts.
  template <class T>
  std::unique_ptr<T> OpenCalculator(const char* BankAcc) {
    std::unique_ptr<T> dialog(static_cast<T*>(transactions::CreateHBDialog(
        whatiftest::S(T::kClassName), nullptr, Manager(), kit.Window->MainStore(), nullptr, transactions::dmEnter)));
    table::TVyxParams none;
    dialog->RestoreParams(&none);
    elements::TfrmTransElemFirmBankAcc* frame = dialog->frmFirmBankAcc;
    EXPECT_TRUE(zyntest::WaitUntil([&] {
      frame->InitiateAction();
      return frame->ListedCount() > 0;
    }));
    frame->lcBankAcc->SetKeyValue(whatiftest::S(BankAcc));
    return dialog;
  }

  // A risk-management money row of the account dated yesterday: the wealth
  // cannot be built ("lack of data") until it goes.
  table::TVyxRecord* AddPastMoney(const char* BankAcc) {
    return AddRow("RM_POSN", {{"FIRMID", whatiftest::S(whatiftest::kFirm)},
                              {"BANKACCID", whatiftest::S(BankAcc)},
                              {"ASSET", whatiftest::S("USD")},
                              {"DATE", rtl::Variant::FromDate(std::floor(Today()) - 1)},
                              {"RMPOSTYPE", whatiftest::S("D")},
                              {"NETTO", 7.0}});
  }
};

}  // namespace edition::test
