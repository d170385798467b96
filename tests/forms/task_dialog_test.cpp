/*
 * Drives real modal task dialogs with key presses and checks both what they show and what the call
 * returns. Each test arms a script with WhenModal and then makes the blocking dialog call; the
 * script inspects the dialog from inside its event loop and presses a key that closes it. Results,
 * check states and bound values are examined after the call returns, since that is when the caller
 * gets them. The local variables captured or bound by pointer therefore have to outlive the call.
 */
#include "forms/task_dialog.h"

#include "forms_test_helpers.h"
#include "foundation/settings/settings_storage.h"
#include "vyx_test.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace forms;

namespace {

// A widget of another class records a failure and yields null. The window is activated here
// because key handling and focus depend on an active window, which the offscreen platform may not
// provide by itself.
TTaskDialog* AsTaskDialog(QWidget* W) {
  auto* dialog = qobject_cast<TTaskDialog*>(W);
  EXPECT_NE(dialog, nullptr);
  if (dialog) {
    QApplication::setActiveWindow(dialog);
    dialog->activateWindow();
  }
  return dialog;
}

// Asks the dialog itself for its focus child, which does not depend on the application's current
// focus widget.
QWidget* Focused(QWidget* Dialog) { return Dialog->focusWidget(); }

// Sends the key to the focused control, as a user's key press would go, and to the dialog when
// nothing has the focus.
void Key(QWidget* Dialog, Qt::Key K, Qt::KeyboardModifiers M = Qt::NoModifier) {
  QWidget* target = Focused(Dialog) ? Focused(Dialog) : Dialog;
  QTest::keyClick(target, K, M);
}

// Presses Tab until Target has the focus; false when it never gets it.
bool TabTo(QWidget* Dialog, QWidget* Target) {
  // Twelve presses bound the search, so a control outside the tab order gives false instead of an
  // endless loop. The check comes before each press, which leaves the focus untouched when Target
  // already has it.
  for (int i = 0; i < 12; ++i) {
    if (Focused(Dialog) == Target) return true;
    Key(Dialog, Qt::Key_Tab);
  }
  return Focused(Dialog) == Target;
}

class TaskDialog : public ::testing::Test {
protected:
  // Runs before each test body, since no widget may be created before the application exists.
  void SetUp() override { EnsureFormsApplication(); }
};

}  // namespace

TEST_F(TaskDialog, EscInTheContentMemoGivesTheCancelButtonsResult) {
  WhenModal([](QWidget* w) {
    TTaskDialog* d = AsTaskDialog(w);
    ASSERT_EQ(d->Buttons().size(), 2u);
    EXPECT_EQ(d->DefaultButtonControl(), d->Buttons()[0]);
    EXPECT_TRUE(d->Buttons()[0]->isDefault());
    EXPECT_EQ(d->CancelButtonControl(), d->Buttons()[1]);
    EXPECT_TRUE(d->windowFlags() & Qt::WindowCloseButtonHint);
    d->ContentText()->setFocus();
    // The key goes straight to the memo, which shows that a focused text control does not swallow
    // Esc.
    QTest::keyClick(d->ContentText(), Qt::Key_Escape);
  });
  EXPECT_EQ(TaskMessageDlg(QStringLiteral("Cannot write the settings"), mtError, {mrRetry, mrClose}, 0, mrRetry,
                           nullptr, QStringLiteral("Disk full")),
            mrClose);
}

TEST_F(TaskDialog, ConfirmationWalkedWithTheKeyboardTicksDontAskAgainAndCopiesItsText) {
  bool dontAsk = true;
  QString copied;
  WhenModal([&copied](QWidget* w) {
    TTaskDialog* d = AsTaskDialog(w);
    EXPECT_EQ(d->CheckBox()->text(), QStringLiteral("&Don't ask again"));
    EXPECT_FALSE(d->CheckBox()->isChecked());  // reset, though the caller's state was true
    EXPECT_EQ(Focused(d), d->Buttons()[0]);     // the default button, Yes
    SaveScreenshot(d, QStringLiteral("task_dialog_dont_ask_again.png"));
    // Ctrl+C goes to the focused button, yet the dialog copies its whole text: title, instruction,
    // content, footnote and the captions without their ampersands, each followed by three blanks.
    Key(d, Qt::Key_C, Qt::ControlModifier);
    copied = QGuiApplication::clipboard()->text();
    ASSERT_TRUE(TabTo(d, d->CheckBox()));
    Key(d, Qt::Key_Space);
    EXPECT_TRUE(d->CheckBox()->isChecked());
    Key(d, Qt::Key_Return);  // the default button answers while the focus is on the box
  });
  const int result = TaskDialogEx(QStringLiteral("Orders"), QStringLiteral("The order 15 will be withdrawn."),
                                  {mrYes, mrNo}, {}, nullptr, nullptr, QStringLiteral("Withdraw the order?"),
                                  QStringLiteral("See the log"), mtConfirmation, &dontAsk, 0, mrYes, nullptr);
  EXPECT_EQ(result, mrYes);
  // The box was unticked when the dialog opened, so true here comes from the Space key and not
  // from the starting value.
  EXPECT_TRUE(dontAsk);
  EXPECT_EQ(copied, QStringLiteral("---------------------------\nOrders\nWithdraw the order?\n"
                                   "The order 15 will be withdrawn.\nSee the log\n"
                                   "---------------------------\nYes   No   "));
}

TEST_F(TaskDialog, CheckStateIsResetAndWrittenBackOnNo) {
  bool dontAsk = true;
  WhenModal([](QWidget* w) {
    TTaskDialog* d = AsTaskDialog(w);
    ASSERT_TRUE(TabTo(d, d->Buttons()[1]));
    // Space clicks the focused button, No, whereas Return might leave it unclear whether the
    // default Yes had answered.
    Key(d, Qt::Key_Space);
  });
  EXPECT_EQ(TaskMessageDlg(QStringLiteral("Save the layout?"), mtConfirmation, {mrYes, mrNo}, 0, mrYes, &dontAsk,
                           QString()),
            mrNo);
  // The state starts true and the box is never ticked, so false proves that the write-back happens
  // for a negative answer too.
  EXPECT_FALSE(dontAsk);
}

TEST_F(TaskDialog, DoubleConfirmationKeepsOkDisabledUntilTicked) {
  WhenModal([](QWidget* w) {
    TTaskDialog* d = AsTaskDialog(w);
    EXPECT_EQ(d->CheckBox()->text(), QStringLiteral("&I confirm the action"));
    EXPECT_FALSE(d->CheckBox()->isChecked());
    EXPECT_EQ(d->MainInstruction()->palette().color(QPalette::Text), QColor(0xFF, 0, 0));
    QPushButton* ok = d->Buttons()[0];
    EXPECT_FALSE(ok->isEnabled());
    SaveScreenshot(d, QStringLiteral("task_dialog_double_confirm.png"));
    ASSERT_TRUE(TabTo(d, d->CheckBox()));
    // The dialog must stay open here, or the remaining steps would act on a closed window. The
    // same key closes it once the tick has enabled OK.
    Key(d, Qt::Key_Return);  // nothing: the default button, OK, is disabled
    EXPECT_TRUE(d->isVisible());
    Key(d, Qt::Key_Space);
    EXPECT_TRUE(ok->isEnabled());
    Key(d, Qt::Key_Return);
  });
  // No state pointer is passed: this kind of dialog shows its box because of the kind alone.
  EXPECT_EQ(TaskMessageDlg(QStringLiteral("Withdraw every order of the firm?"), mtDoubleConfirm, {mrOk, mrCancel}, 0,
                           mrOk, nullptr, QStringLiteral("This cannot be undone.")),
            mrOk);
}

TEST_F(TaskDialog, WithoutACancelButtonTheWindowCannotBeClosed) {
  WhenModal([](QWidget* w) {
    TTaskDialog* d = AsTaskDialog(w);
    EXPECT_EQ(d->CancelButtonControl(), nullptr);
    EXPECT_FALSE(d->windowFlags() & Qt::WindowCloseButtonHint);
    // Both ways out, closing the window and Esc, are refused, so only a button can end the dialog.
    // No default is named in the call, and the choice falls on Retry.
    EXPECT_FALSE(d->close());
    Key(d, Qt::Key_Escape);
    EXPECT_TRUE(d->isVisible());
    Key(d, Qt::Key_Return);  // Retry is the default
  });
  EXPECT_EQ(TaskMessageDlg(QStringLiteral("Connection lost"), mtError, {mrAbort, mrRetry, mrIgnore}, 0, mrNone,
                           nullptr, QString()),
            mrRetry);
}

TEST_F(TaskDialog, InputQueryRefusesEmptyTextAndReturnsTheEditedValue) {
  QString value = QStringLiteral("Desk 1");
  WhenModal([](QWidget* w) {
    TTaskDialog* d = AsTaskDialog(w);
    auto* edit = qobject_cast<QLineEdit*>(Focused(d));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->selectedText(), QStringLiteral("Desk 1"));
    EXPECT_EQ(edit->maxLength(), 64);
    QPushButton* ok = d->Buttons()[0];
    // The whole value is selected on opening, so one Backspace empties the field.
    Key(d, Qt::Key_Backspace);
    EXPECT_FALSE(ok->isEnabled());
    // Two blanks count as empty for the OK button, but they are not trimmed from the result: the
    // text typed after them comes back as two blanks followed by Trading.
    QTest::keyClicks(edit, QStringLiteral("  "));
    EXPECT_FALSE(ok->isEnabled());
    QTest::keyClicks(edit, QStringLiteral("Trading"));
    EXPECT_TRUE(ok->isEnabled());
    Key(d, Qt::Key_Return);
  });
  EXPECT_TRUE(TaskInputQuery(QStringLiteral("Desktop"), QStringLiteral("Name of the sheet"), value));
  EXPECT_EQ(value, QStringLiteral("  Trading"));
}

TEST_F(TaskDialog, CancellingLeavesBoundValuesAloneAndOkWritesThemBack) {
  for (const bool confirm : {false, true}) {
    QString name = QStringLiteral("old");
    bool flag = false;
    std::vector<std::unique_ptr<TDialogParameter>> members;
    members.push_back(std::make_unique<TdpEdit>(&name, true, 0, true));
    members.push_back(std::make_unique<TdpCheckbox>(QStringLiteral("Also the stop orders"), &flag, true));
    WhenModal([confirm](QWidget* w) {
      TTaskDialog* d = AsTaskDialog(w);
      auto* edit = qobject_cast<QLineEdit*>(Focused(d));
      ASSERT_NE(edit, nullptr);
      // The old text is selected when the dialog opens, so typing replaces it and the result is
      // new rather than oldnew.
      QTest::keyClicks(edit, QStringLiteral("new"));
      Key(d, Qt::Key_Tab);
      ASSERT_NE(qobject_cast<QCheckBox*>(Focused(d)), nullptr);
      Key(d, Qt::Key_Space);
      Key(d, confirm ? Qt::Key_Return : Qt::Key_Escape);
    });
    // The group is handed over with its ownership, and its members write through pointers to name
    // and flag. Both variables live in this loop pass, so each answer starts from fresh values.
    const int result = TaskDialogEx(QString(), QString(), {mrOk, mrCancel}, {},
                                    std::make_unique<TDialogParameterArray>(std::move(members)), nullptr,
                                    QStringLiteral("Rename the sheet"), QString(), mtConfirmation, nullptr, 0, mrOk,
                                    nullptr);
    EXPECT_EQ(result, confirm ? mrOk : mrCancel);
    EXPECT_EQ(name, confirm ? QStringLiteral("new") : QStringLiteral("old"));
    EXPECT_EQ(flag, confirm);
  }
}

TEST_F(TaskDialog, MoreOptionsExpandAndCollapseTheDetails) {
  WhenModal([](QWidget* w) {
    TTaskDialog* d = AsTaskDialog(w);
    QToolButton* more = d->MoreButton();
    ASSERT_TRUE(more->isVisible());
    EXPECT_EQ(more->text(), QStringLiteral("More options"));
    // The box stays hidden although the call passes a state pointer, because the dialog has a More
    // part.
    EXPECT_FALSE(d->CheckBox()->isVisible());
    // Measured before expanding, so that collapsing can be checked to restore exactly this height.
    const int collapsed = d->height();
    ASSERT_TRUE(TabTo(d, more));
    Key(d, Qt::Key_Space);
    EXPECT_EQ(more->text(), QStringLiteral("Less options"));
    ASSERT_NE(d->MorePane(), nullptr);
    EXPECT_TRUE(d->MorePane()->isVisible());
    EXPECT_GT(d->height(), collapsed);
    EXPECT_NE(d->MorePane()->findChild<QTextEdit*>(), nullptr);
    SaveScreenshot(d, QStringLiteral("task_dialog_more_expanded.png"));
    // The focus is still on the More button, so a second Space collapses the pane again.
    Key(d, Qt::Key_Space);
    EXPECT_EQ(more->text(), QStringLiteral("More options"));
    EXPECT_FALSE(d->MorePane()->isVisible());
    EXPECT_EQ(d->height(), collapsed);
    Key(d, Qt::Key_Escape);
  });
  bool dontShow = true;
  const int result = TaskDialogEx(
      QStringLiteral("Connection"), QStringLiteral("The trading server did not answer in time."), {mrOk}, {}, nullptr,
      std::make_unique<TdpMemo>(QStringLiteral("Server: sim-01\nService: trade\nError 10054: connection reset"), true),
      QStringLiteral("Logon failed"), QString(), mtError, &dontShow, 0, mrOk, nullptr);
  EXPECT_EQ(result, mrOk);   // Esc clicks the only button, which is the cancel button too
  EXPECT_TRUE(dontShow);     // a More part keeps the caller's state
}

TEST_F(TaskDialog, FootnoteWithHelpShowsTheHintAndUnderlinesOnHover) {
  WhenModal([](QWidget* w) {
    TTaskDialog* d = AsTaskDialog(w);
    QLabel* footnote = d->FootnoteTextLabel();
    EXPECT_TRUE(footnote->isVisible());
    EXPECT_EQ(footnote->text(), QStringLiteral("Press F1 for help"));
    EXPECT_TRUE(d->windowFlags() & Qt::WindowContextHelpButtonHint);
    QEvent enter(QEvent::Enter);
    // The enter and leave events are sent by hand, so the hover effect is tested without moving a
    // pointer.
    QApplication::sendEvent(footnote, &enter);
    EXPECT_TRUE(footnote->font().underline());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(footnote, &leave);
    EXPECT_FALSE(footnote->font().underline());
    SaveScreenshot(d, QStringLiteral("task_dialog_footnote.png"));
    Key(d, Qt::Key_Return);
  });
  // The help context 1200 is what brings up the F1 hint and the help button; this call passes no
  // footnote text of its own.
  EXPECT_EQ(TaskMessageDlg(QStringLiteral("The price is outside the limits of the day"), mtWarning, {mrOk}, 1200, mrOk,
                           nullptr, QStringLiteral("Limits: 101.50 - 118.20")),
            mrOk);
}

TEST_F(TaskDialog, LayoutKeepsLongTextsNarrowAndEveryButtonInside) {
  const QString text = QStringLiteral(
      "The settings of the terminal could not be written to the folder of the user profile because the disk is "
      "full or the folder is read only; the changes of this session will be lost when the program ends.");
  WhenModal([](QWidget* w) {
    TTaskDialog* d = AsTaskDialog(w);
    // The width may be at most 2.3 times the height; the extra 0.05 absorbs rounding to whole
    // pixels.
    EXPECT_LE(double(d->width()) / d->height(), 2.3 + 0.05);
    // The memo is at least as tall as its document, so the long text is fully visible without
    // scrolling.
    EXPECT_GE(d->ContentText()->height(), d->ContentText()->document()->size().height());
    Key(d, Qt::Key_Escape);
  });
  EXPECT_EQ(TaskMessageDlg(QStringLiteral("Settings were not saved"), mtWarning, {mrOk, mrCancel}, 0, mrOk, nullptr,
                           text),
            mrCancel);
  // Five buttons need more width than the proportion allows: they win.
  WhenModal([](QWidget* w) {
    TTaskDialog* d = AsTaskDialog(w);
    for (QPushButton* b : d->Buttons()) {
      // A button's position is relative to its own parent, so it is mapped into the dialog's
      // coordinates before the comparison.
      const QRect r(b->mapTo(d, QPoint(0, 0)), b->size());
      EXPECT_TRUE(d->rect().contains(r)) << b->text().toStdString();
    }
    Key(d, Qt::Key_Escape);
  });
  EXPECT_EQ(TaskMessageDlg(QStringLiteral("Settings were not saved"), mtWarning,
                           {mrYes, mrNo, mrYesToAll, mrNoToAll, mrCancel}, 0, mrYes, nullptr, text),
            mrCancel);
}

TEST_F(TaskDialog, SettingsSaveErrorRetriesUnlessClosed) {
  // The hook must already be installed by the application setup, since this test calls it directly
  // as the settings code would.
  ASSERT_TRUE(bool(foundation::OnSettingsSaveError));
  for (const auto& [key, retry] : {std::pair{Qt::Key_Return, true}, std::pair{Qt::Key_Escape, false}}) {
    // The key is copied under its own name because C++17 does not let a lambda capture a
    // structured binding directly.
    WhenModal([key = key](QWidget* w) {
      TTaskDialog* d = AsTaskDialog(w);
      EXPECT_EQ(d->ContentText()->toPlainText(), QStringLiteral("No space left on device"));
      Key(d, key);
    });
    EXPECT_EQ(foundation::OnSettingsSaveError(QStringLiteral("Error saving application settings into file"),
                                              QStringLiteral("No space left on device")),
              retry);
  }
}
