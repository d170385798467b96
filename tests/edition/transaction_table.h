// The edition's transaction table: each row opens one transaction dialog of
// the edition on the simulated trading system as the main window's action
// would, lets a user's steps fill it, answers its questions, and then checks
// the transaction the market received (the parameter string of the call log,
// compared whole), what the dialog shows after the reply and the row the
// next refresh brings. A row where nothing may be sent checks that the call
// log stays empty. Rows are data; a dialog's test file holds only its rows
// and calls Run for each.
//
// The session is the framework's: the facade logged on to the simulator as
// the row's user, the transaction tests' host as the main window (an
// administrator when the row says so), the session prompts recorded instead
// of shown and a script that answers the modal dialogs.
#pragma once

// Rows name only the members they set; the others keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "connection/session/session_prompts.h"
#include "connection/session/simulated_session.h"
#include "controls/edit/lookup_combo.h"
#include "edition/market_helpers.h"
#include "elements/member_frames.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/engine_settings.h"
#include "edition_test_text.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "transactions/engine_dialog.h"
#include "transactions/lot_size_warning.h"
#include "transactions/recording_prompts.h"
#include "transactions/repeat_dialogs.h"
#include "transactions/transactions_test_host.h"
#include "transactions/transactions_test_kit.h"

namespace edition::txtable {

using ::edition::test::S;

using Values = std::vector<std::pair<const char*, const char*>>;

// What the dialog shows once the market answered.
enum TAfterReply {
  arClosed,       // the dialog closed, the reply shown
  arRefusedOpen,  // the refusal shown, the dialog open and enabled
  arNothingSent,  // no transaction left the dialog
};

struct TTransactionRow {
  const char* Name;
  const char* DialogClass;
  transactions::TDialogMode Mode = transactions::dmEnter;
  // The user logged on, and whether the main window counts it an administrator.
  const char* User = "SIMTRADER01";
  bool Administrator = false;
  // Scenario lines that shape the market before the dialog opens; none: nullptr.
  const char* Scenario = nullptr;
  // Boards the user chooses at logon besides the table's own.
  std::vector<const char*> Boards;
  // The parameters the main window's action opens the dialog with.
  Values Opening;
  // What the user does, in order. Each step is one of:
  //   "frm.child=text"  types text into the edit (a lookup takes it as its key)
  //   "click:frm.child" clicks a button, box or choice; "tab:Sell" picks a tab
  //   "key:Tab", "key:Ctrl+Tab", "key:Enter" presses a key where the focus is
  //   "ok" presses OK; "wait:frm.child" waits until that edit shows a prompt
  // "frm.child" names the component, then a control inside it, by name.
  std::vector<const char*> Steps;
  // Answers to the questions asked, in order (modal results); with answers
  // the confirmation is on.
  std::vector<int> Answers;
  // The transactions the market received, "NAME parameter-string" each.
  std::vector<const char*> Sent;
  TAfterReply After = arClosed;
  // Part of the reply or refusal shown.
  const char* Reply = nullptr;
  // The fields of the newest own row of this table at the next refresh.
  const char* RefreshTable = nullptr;
  Values RefreshRow;
  // Anything else to look at in the dialog before OK; may be empty.
  std::function<void(transactions::TdlgBaseHB* Dialog)> Inspect;
  // What to look at in the session once the market answered; may be empty.
  std::function<void()> Afterwards;
  // What to change in the logged-on session before the dialog is made; may be empty.
  std::function<void()> BeforeDialog;
};

// The boards every row's user chooses at logon.
inline const QStringList& TableBoards() {
  static const QStringList boards{S("SMST"), S("SMIL"), S("SMAT"), S("SMBD")};
  return boards;
}

class TransactionTable : public ::testing::Test,
                         protected zyntest::SimulatedSession,
                         protected edition::IEditionMarket {
protected:
  QString UserFirmID() override { return fManager ? fManager->FirmID() : QString(); }
  table::TVyxStore* MainStore() override { return fStore.get(); }

  // The row, start to end; the failures name the row.
  void Run(const TTransactionRow& Row) {
    SCOPED_TRACE(Row.Name);
    // A row that fails stops there; the next one still runs.
    const int failed = FailedParts();
    Open(Row);
    if (FailedParts() > failed) return Finish();
    for (const char* step : Row.Steps) {
      Do(S(step));
      if (FailedParts() > failed) return Finish();
    }
    if (Row.Inspect) Row.Inspect(Dialog);
    WaitAnswered(Row);
    CheckSent(Row);
    CheckAfter(Row);
    CheckRefresh(Row);
    if (Row.Afterwards) Row.Afterwards();
    Finish();
  }

  transactions::TdlgBaseHB* Current() const { return Dialog.data(); }

private:
  static int FailedParts() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
  }

  void Open(const TTransactionRow& Row) {
    EnsureFormsApplication();
    Start();
    Host.fAdministrator = Row.Administrator;
    ASSERT_TRUE(Logon(Row.User)) << fReports.join(u'\n').toStdString();
    for (const char* table : {"BOARDS", "SECURITIES", "TRDACC", "FIRMS", "USERS", "SETTLECODES"})
      ASSERT_TRUE(Load(table)) << table;
    QStringList chosenBoards = TableBoards();
    for (const char* board : Row.Boards) chosenBoards << S(board);
    fManager->SelectBoards(chosenBoards);
    table::TVyxTable* boards = fManager->FindVyxTable(S("BOARDS"));
    ASSERT_TRUE(zyntest::WaitUntil([&] {
      for (int i = 0; i < boards->Records()->Count(); ++i) {
        table::TVyxRecord* row = boards->Records()->GetRecord(i);
        if (!chosenBoards.contains(row->GetDataN(S("BOARDID")).ToString())) continue;
        const rtl::Variant chosen = row->GetDataN(S("SYS_USERSTATUS"));
        if (chosen.IsNull() || chosen.IsEmpty() || !chosen.ToBoolean()) return false;
      }
      return true;
    }));
    if (Row.Scenario) fSim->Scenario(Row.Scenario);
    Host.fStore = fStore.get();
    edition::SetEditionMarket(this);
    // The users and firms an administrator's member frame chooses from, as
    // the edition's main window joins them.
    fJunction = std::make_unique<elements::TUserFirmJunction>();
    fJunction->SetStore(fStore.get());
    foundation::THBProfile* profile = foundation::HBSettings()->Profile();
    profile->UseValueSets = false;
    profile->ConfirmTransactions = !Row.Answers.empty();
    profile->AsyncTransactions = false;
    Prompts.Shown.clear();
    fShownPrompts = std::make_unique<connection::TScopedConnectionPrompts>(&Prompts);
    transactions::LotSizeHistory().Attach(fManager.get(), fStore.get());
    Modal = std::make_unique<txtest::ModalScript>();
    for (int answer : Row.Answers) Modal->Add(answer);
    if (Row.BeforeDialog) Row.BeforeDialog();
    Dialog = transactions::CreateHBDialog(S(Row.DialogClass), nullptr, fManager.get(), fStore.get(), nullptr,
                                          Row.Mode);
    ASSERT_TRUE(Dialog) << Row.DialogClass;
    table::TVyxParams opening;
    for (const auto& [name, value] : Row.Opening) opening.Put(S(name), S(value));
    Dialog->RestoreParams(&opening);
    Dialog->show();
    Dialog->activateWindow();
    fLogMark = int(fSim->CallLog().split(u'\n').size()) - 1;
  }

  // The control a step names: a component of the dialog, then a control of it.
  QWidget* Control(const QString& Path) {
    QWidget* at = Dialog;
    for (const QString& name : Path.split(u'.')) {
      QWidget* next = at ? at->findChild<QWidget*>(name) : nullptr;
      EXPECT_TRUE(next) << "no control " << Path.toStdString();
      at = next;
    }
    return at;
  }

  void Do(const QString& Step) {
    SCOPED_TRACE(Step.toStdString());
    Dialog->UpdateActions();
    if (Step == QLatin1String("ok")) {
      ASSERT_TRUE(Dialog->Ok()->isEnabled());
      Dialog->Ok()->click();
    } else if (Step.startsWith(QLatin1String("click:"))) {
      auto* button = qobject_cast<QAbstractButton*>(Control(Step.mid(6)));
      ASSERT_TRUE(button);
      ASSERT_TRUE(button->isEnabled());
      button->click();
    } else if (Step.startsWith(QLatin1String("tab:"))) {
      auto* dialog = qobject_cast<transactions::TdlgBaseHBBuySell*>(Dialog.data());
      ASSERT_TRUE(dialog);
      int index = -1;
      for (int i = 0; i < dialog->BuySellTabs->count(); ++i)
        if (dialog->BuySellTabs->tabText(i) == Step.mid(4)) index = i;
      ASSERT_GE(index, 0) << "no tab";
      dialog->BuySellTabs->setCurrentIndex(index);
    } else if (Step.startsWith(QLatin1String("key:"))) {
      const QString key = Step.mid(4);
      QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : Dialog.data();
      if (key == QLatin1String("Tab")) {
        QTest::keyClick(focus, Qt::Key_Tab);
      } else if (key == QLatin1String("Ctrl+Tab")) {
        QTest::keyClick(focus, Qt::Key_Tab, Qt::ControlModifier);
      } else if (key == QLatin1String("Enter")) {
        QTest::keyClick(focus, Qt::Key_Return);
      } else {
        FAIL() << "unknown key";
      }
    } else if (Step.startsWith(QLatin1String("wait:"))) {
      auto* edit = qobject_cast<QLineEdit*>(Control(Step.mid(5)));
      ASSERT_TRUE(edit);
      ASSERT_TRUE(zyntest::WaitUntil([edit] { return !edit->placeholderText().isEmpty(); }));
    } else {
      const qsizetype eq = Step.indexOf(u'=');
      ASSERT_GT(eq, 0) << "a step is frm.child=text";
      QWidget* control = Control(Step.left(eq));
      const QString text = Step.mid(eq + 1);
      if (auto* lookup = dynamic_cast<controls::TCustomVyxLookupCombo*>(control)) {
        lookup->SetKeyValue(text);
      } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        ASSERT_TRUE(edit->isEnabled());
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
      } else {
        FAIL() << "not an edit";
      }
    }
    QApplication::processEvents();
  }

  void WaitAnswered(const TTransactionRow& Row) {
    if (Row.After == arNothingSent) {
      zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(200));
      return;
    }
    EXPECT_TRUE(zyntest::WaitUntil([&] {
      if (Dialog) Dialog->UpdateActions();
      return !Prompts.Shown.isEmpty() && (!Dialog || !Dialog->Executing());
    })) << "no reply";
  }

  // "NAME parameters" of every transaction the market received since the dialog opened.
  QStringList SentSinceOpen() {
    QStringList sent;
    const QStringList lines = fSim->CallLog().split(u'\n');
    for (int i = fLogMark; i < lines.size(); ++i)
      if (lines[i].section(u'\t', 1, 1).startsWith(QLatin1String("ZynExecTrans")))
        sent << lines[i].section(u'\t', 3, 3);
    return sent;
  }

  void CheckSent(const TTransactionRow& Row) {
    QStringList expected;
    for (const char* line : Row.Sent) expected << S(line);
    // Blanks shown as "_" so that padding reads in a failure.
    const QString sent = SentSinceOpen().join(u'\n').replace(u' ', u'_');
    EXPECT_EQ(sent.toStdString(), expected.join(u'\n').replace(u' ', u'_').toStdString());
  }

  void CheckAfter(const TTransactionRow& Row) {
    EXPECT_EQ(Modal->Unexpected, 0) << "a question the row does not answer";
    switch (Row.After) {
      case arClosed:
        EXPECT_TRUE(zyntest::WaitUntil([&] {
          if (Dialog) Dialog->UpdateActions();
          return Dialog.isNull() || !Dialog->isVisible();
        })) << "the dialog stays open";
        ASSERT_EQ(Prompts.Shown.size(), 1) << Prompts.Shown.join(u'|').toStdString();
        EXPECT_TRUE(Prompts.Shown[0].startsWith(QLatin1String("ok: "))) << Prompts.Shown[0].toStdString();
        break;
      case arRefusedOpen:
        ASSERT_FALSE(Dialog.isNull());
        Dialog->UpdateActions();
        EXPECT_TRUE(Dialog->isVisible());
        EXPECT_EQ(Dialog->ModalResult(), 0);
        EXPECT_TRUE(Dialog->Ok()->isEnabled());
        ASSERT_EQ(Prompts.Shown.size(), 1) << Prompts.Shown.join(u'|').toStdString();
        EXPECT_TRUE(Prompts.Shown[0].startsWith(QLatin1String("failed: "))) << Prompts.Shown[0].toStdString();
        break;
      case arNothingSent: EXPECT_TRUE(Prompts.Shown.isEmpty()) << Prompts.Shown.join(u'|').toStdString(); break;
    }
    if (Row.Reply && !Prompts.Shown.isEmpty())
      EXPECT_TRUE(Prompts.Shown[0].contains(S(Row.Reply))) << Prompts.Shown[0].toStdString();
  }

  // The newest own row of the table (the market's standing rows, numbered
  // from 9000000, do not count) once the next refresh brought it.
  void CheckRefresh(const TTransactionRow& Row) {
    if (!Row.RefreshTable) return;
    table::TVyxRecord* newest = nullptr;
    ASSERT_TRUE(zyntest::WaitUntil([&] {
      if (!Load(Row.RefreshTable)) return false;
      table::TVyxTable* rows = fManager->FindVyxTable(S(Row.RefreshTable));
      newest = nullptr;
      int64_t best = 0;
      for (int i = 0; rows && i < rows->Records()->Count(); ++i) {
        table::TVyxRecord* row = rows->Records()->GetRecord(i);
        const int64_t number = row->GetDataN(S("ORDERNO")).ToInt64();
        if (number < 9000000 && number > best) {
          best = number;
          newest = row;
        }
      }
      return newest != nullptr;
    })) << "no new row in " << Row.RefreshTable << " of " << Rows(Row.RefreshTable);
    for (const auto& [field, value] : Row.RefreshRow)
      EXPECT_EQ(newest->GetDataN(S(field)).ToString(), S(value)) << field;
  }

  void Finish() {
    delete Dialog.data();
    fJunction.reset();
    edition::SetEditionMarket(nullptr);
    transactions::LotSizeHistory().Attach(nullptr, nullptr);
    fShownPrompts.reset();
    Modal.reset();
    Stop();
    // The next row's session makes its store under the same name.
    fStore.reset();
  }

protected:
  TransactionsHostDouble Host;
  QPointer<transactions::TdlgBaseHB> Dialog;
  txtest::RecordingPrompts Prompts;
  std::unique_ptr<txtest::ModalScript> Modal;

private:
  std::unique_ptr<connection::TScopedConnectionPrompts> fShownPrompts;
  std::unique_ptr<elements::TUserFirmJunction> fJunction;
  int fLogMark = 0;
};

}  // namespace edition::txtable
