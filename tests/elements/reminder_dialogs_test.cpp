// The signal reminder keeps the user's choice exactly: whole minutes shown
// and seconds saved, an empty interval saved as none, the time of day only,
// and nothing touched while the reminder cannot be set; the dialog writes
// only after OK. The transfer information shows its placeholder for an
// empty TRANINFO, and Esc in the memo is a Cancel.
#include "elements/reminder_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <cstdlib>

#include "controls/edit/number_edit.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/user_profile.h"
#include "rtl/date_time.h"
#include "transactions/transactions_test_kit.h"
#include "transactions/value_sets_test_kit.h"

namespace reminder_dialogs_test {

using namespace elements;

namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

}  // namespace

// Settings for one signal, filled with the three values a reminder edits. Startup is a date and
// time counted in days, so a time of day alone is a fraction below 1. The text "Alerts" is what
// the dialog later shows as the event name.
struct Item {
  Item(bool Remind, int Interval, rtl::TDateTime Startup) : Settings(S("SignalAlerts"), S("Alerts"), QString()) {
    Settings.Remind = Remind;
    Settings.Interval = Interval;
    Settings.Startup = Startup;
  }
  foundation::TSignalItemSettings Settings;
};

class ReminderTest : public ::testing::Test {
protected:
  void SetUp() override { EnsureFormsApplication(); }
};


TEST_F(ReminderTest, ShowsWholeMinutesAndSavesThemAsSeconds) {
  struct Case {
    int Interval;
    const char* Shown;
    int Saved;
  };
  // The interval is divided by 60 and the rest is dropped, and Save multiplies it back. So 90
  // seconds show as 1 and are saved as 60, and 59 show as 0 and are saved as 0, even though the
  // user changed nothing.
  const Case cases[] = {{90, "1", 60}, {900, "15", 900}, {59, "0", 0}, {3600, "60", 3600}};
  for (const Case& c : cases) {
    TfrSignalReminder frame;
    Item item(true, c.Interval, rtl::EncodeTime(9, 30, 15, 0));
    frame.Init(&item.Settings);
    EXPECT_EQ(frame.ReminderInterval->text(), S(c.Shown)) << c.Interval;
    EXPECT_TRUE(frame.ReminderEnabled->isChecked());
    EXPECT_EQ(frame.ReminderStart->time(), QTime(9, 30, 15));
    frame.Save(&item.Settings);
    EXPECT_EQ(item.Settings.Interval, c.Saved) << c.Interval;
  }
}

// The controls are changed after Init, as a user would do it. 10:15:30 is 36930 of the day's 86400
// seconds, so Startup becomes about 0.427, with no date in it.
TEST_F(ReminderTest, AnEmptyIntervalSavesNoneAndOnlyTheTimeOfDayIsKept) {
  TfrSignalReminder frame;
  Item item(false, 900, 0);
  frame.Init(&item.Settings);
  frame.ReminderEnabled->setChecked(true);
  frame.ReminderInterval->Clear();
  frame.ReminderStart->setTime(QTime(10, 15, 30));
  frame.Save(&item.Settings);
  EXPECT_TRUE(item.Settings.Remind);
  EXPECT_EQ(item.Settings.Interval, 0);
  EXPECT_DOUBLE_EQ(item.Settings.Startup, rtl::EncodeTime(10, 15, 30, 0));
  EXPECT_LT(item.Settings.Startup, 1.0);
}

TEST_F(ReminderTest, TheTimeAndIntervalFollowTheCheckBox) {
  TfrSignalReminder frame;
  Item item(false, 300, 0);
  frame.Init(&item.Settings);
  const QWidget* controls[] = {frame.After, frame.ReminderStart, frame.Every, frame.ReminderInterval, frame.Minutes};
  // The object name in the message tells which of the five controls failed.
  for (const QWidget* control : controls) EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
  frame.ReminderEnabled->setChecked(true);
  for (const QWidget* control : controls) EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
}

TEST_F(ReminderTest, ADisabledCheckBoxLeavesTheItemUntouched) {
  TfrSignalReminder frame;
  // Must come before Init, which looks at this state to decide whether to show the item at all.
  frame.SetIsReminderEnabled(false);
  EXPECT_FALSE(frame.IsReminderEnabled());
  const rtl::TDateTime start = rtl::EncodeTime(8, 0, 0, 0);
  // The item has its reminder on while the check box stays unchecked, so a Save that copied the
  // controls would switch it off and be noticed.
  Item item(true, 90, start);
  frame.Init(&item.Settings);
  // Init only set the enabled states: nothing of the item was shown.
  EXPECT_FALSE(frame.ReminderEnabled->isChecked());
  EXPECT_TRUE(frame.ReminderInterval->text().isEmpty());
  EXPECT_FALSE(frame.ReminderInterval->isEnabled());
  // If Save read this text, the interval would become 300 seconds instead of staying at 90.
  frame.ReminderInterval->setText(S("5"));
  frame.Save(&item.Settings);
  EXPECT_TRUE(item.Settings.Remind);
  EXPECT_EQ(item.Settings.Interval, 90);
  EXPECT_DOUBLE_EQ(item.Settings.Startup, start);
}

TEST_F(ReminderTest, TheDialogShowsTheEventInBoldAndWritesOnlyAfterOk) {
  struct Case {
    int Answer;
    int Interval;
    bool Result;
  };
  // In both cases the interval is changed to 2 minutes while the dialog is open. OK writes 120
  // seconds and returns true; Cancel keeps the 90 and returns false.
  const Case cases[] = {{forms::mrOk, 120, true}, {forms::mrCancel, 90, false}};
  for (const Case& c : cases) {
    Item item(true, 90, 0);
    // The script has to be in place before EditSignalReminder is called, as that call is modal and
    // returns only once the dialog has been answered.
    txtest::ModalScript script({c.Answer});
    QString caption, name;
    bool bold = false;
    script.Inspect = [&](QDialog* Dialog) {
      auto* dialog = qobject_cast<TdlgSignalReminder*>(Dialog);
      // A failed ASSERT inside the lambda leaves only the lambda. The test goes on, and the checks
      // below then fail on the empty caption and name.
      ASSERT_NE(dialog, nullptr);
      caption = dialog->windowTitle();
      name = dialog->lbEventName->text();
      bold = dialog->lbEventName->font().bold();
      dialog->frmRemind->ReminderInterval->setText(S("2"));
    };
    EXPECT_EQ(EditSignalReminder(nullptr, &item.Settings), c.Result);
    EXPECT_EQ(caption, S("Repeat Event Signals"));
    EXPECT_EQ(name, S("Alerts:"));
    EXPECT_TRUE(bold);
    EXPECT_EQ(item.Settings.Interval, c.Interval) << c.Answer;
  }
}

// ---- Transfer information ----

TEST_F(ReminderTest, TransferInformationShowsTheRowsTextOrThePlaceholder) {
  vstest::StorePtr store(new table::TVyxStore(QStringLiteral("HB")));
  table::TVyxTable* trades = vstest::AddTable(store.get(), "TRADES", {"TRADENO", "TRANINFO"}, "TRADENO");
  // The null stands for a trade without transfer information. Cases pick rows by position, so row
  // 0 is trade 1 and row 1 is trade 2.
  vstest::AddRow(trades, {"1", nullptr});
  vstest::AddRow(trades, {"2", "Bonds to the depository account"});
  struct Case {
    int Row;
    const char* Shown;
  };
  const Case cases[] = {{0, "< No additional information specified >"}, {1, "Bonds to the depository account"}};
  for (const Case& c : cases) {
    txtest::ModalScript script({forms::mrOk});
    QString shown, caption;
    bool readOnly = false;
    script.Inspect = [&](QDialog* Dialog) {
      auto* dialog = qobject_cast<TdlgTransferInfo*>(Dialog);
      ASSERT_NE(dialog, nullptr);
      caption = dialog->windowTitle();
      shown = dialog->Info->toPlainText();
      readOnly = dialog->Info->isReadOnly();
    };
    // The dialog's own result is passed back, here the OK that the script answers with.
    EXPECT_EQ(ShowTransferInfo(nullptr, vstest::Row(store.get(), "TRADES", c.Row)), forms::mrOk);
    EXPECT_EQ(shown, S(c.Shown));
    EXPECT_EQ(caption, S("Transfer Information"));
    EXPECT_TRUE(readOnly);
  }
}

TEST_F(ReminderTest, EscInTheMemoClosesWithCancelAndElsewhereIsTheCloseButton) {
  struct Case {
    bool InMemo;
    int Result;
  };
  // The same key ends in two results: in the memo it is a Cancel, but with the focus on the button
  // it counts as pressing Close, which gives OK.
  const Case cases[] = {{true, forms::mrCancel}, {false, forms::mrOk}};
  for (const Case& c : cases) {
    TdlgTransferInfo dialog;
    dialog.show();
    dialog.activateWindow();
    // A widget gets the keyboard focus only in an active window, so the test waits for that before
    // it sets the focus and checks that it arrived.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QWidget* target = c.InMemo ? static_cast<QWidget*>(dialog.Info) : static_cast<QWidget*>(dialog.Close);
    target->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(target->hasFocus());
    QTest::keyClick(target, Qt::Key_Escape);
    // The dialog was opened with show and not exec, so there is no return value and the outcome is
    // read from result().
    EXPECT_EQ(dialog.result(), c.Result) << c.InMemo;
    EXPECT_FALSE(dialog.isVisible());
  }
}

TEST_F(ReminderTest, Screenshots) {
  if (std::getenv("VYX_SCREENSHOTS") == nullptr) GTEST_SKIP() << "VYX_SCREENSHOTS not set";
  const QString folder = QStringLiteral(VYX_TEST_DATA "/../../docs/screenshots");
  QDir().mkpath(folder);
  // Built directly and not through EditSignalReminder, which would block in a modal loop before a
  // picture could be taken. The event name therefore has to be set by hand; the 900 seconds show
  // as 15 minutes.
  TdlgSignalReminder reminder;
  Item item(true, 900, rtl::EncodeTime(10, 0, 0, 0));
  reminder.lbEventName->setText(S("New broadcast messages:"));
  reminder.frmRemind->Init(&item.Settings);
  reminder.show();
  QApplication::processEvents();
  EXPECT_TRUE(reminder.grab().save(folder + S("/signal_reminder.png")));
  TdlgTransferInfo transfer;
  transfer.show();
  QApplication::processEvents();
  EXPECT_TRUE(transfer.grab().save(folder + S("/transfer_info.png")));
}

}  // namespace reminder_dialogs_test
