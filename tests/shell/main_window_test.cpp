/*
 * These tests build the real main window through MainWindowKit, which stands in for its
 * surroundings, such as the tick count, the icons and the assertion report, and records the steps
 * of creation and destruction. What the constructor reads, such as the icon lists, is set on the
 * kit before Start; then a test may log on or show the window, and acts. Failures and some replies
 * arrive through the event queue, so tests wait with Pump or WaitUntil before they check. Where
 * exceptions matter, an ExceptionRecorder is declared before the kit, so the window finds its
 * handler at creation and is gone before the recorder.
 */
#include "shell/main_window.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <gtest/gtest.h>

#include "connection/dialogs/base_logon_dialog.h"

#include "forms/application.h"
#include "foundation/application/broadcasts.h"
#include "foundation/application/main_window_services.h"
#include "foundation/settings/settings_manager.h"
#include "forms/toolbar_classes.h"
#include "rtl/date_time.h"
#include "transactions/main_window.h"
#include "rtl/format_settings.h"
#include "shell/key_map_editor.h"
#include "shell/key_maps.h"
#include "table/table.h"
#include "shell/main_window_test_kit.h"
#include "windows/base_browse.h"
#include "windows/base_child.h"
#include "windows/base_display.h"
#include "windows/desktop_host.h"

namespace mainwindowtest {

using mwtest::MainWindowKit;

// The application's exception event for the test's life: what reaches it is kept.
class ExceptionRecorder {
public:
  ExceptionRecorder() : fBefore(forms::OnException) {
    // The handler holds a pointer to this recorder, so the destructor must put the former event
    // back, or a later exception would reach a dead object.
    forms::OnException = [this](const std::exception& E) { Messages << QString::fromUtf8(E.what()); };
  }
  ~ExceptionRecorder() { forms::OnException = fBefore; }
  QStringList Messages;

private:
  // This is copied before the constructor body replaces the event; taken any later, it would hold
  // the recorder's own handler.
  forms::TExceptionEvent fBefore;
};

// A bus listener that fails on one reason.
class FailingListener : public rtl::RefCounted, public foundation::IBroadcastListener {
public:
  explicit FailingListener(foundation::TBroadcastingReason Reason) : fReason(Reason) {}
  // Broadcasts for other reasons pass quietly, so the listener can be registered early and still
  // fail at one chosen moment, such as the window's destruction.
  void HandleBroadcast(foundation::TBroadcast* Broadcast) override {
    if (Broadcast->Reason() == fReason) throw rtl::Exception(QStringLiteral("listener broke"));
  }
  QString ListenerName() override { return QStringLiteral("TFailing"); }

private:
  foundation::TBroadcastingReason fReason;
};

// The condition is never true, so the wait lasts the full time, and queued calls are delivered
// meanwhile.
void Pump(int Ms = 30) {
  zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(Ms));
}

// The names and their order must match exactly what the kit records. A new step goes in at its
// place here, and the count of 35 in the creation test changes with it.
const QStringList kCreationSteps = {
    "telemetry",         "hide session tool bars", "action lists",          "status indicator",
    "plug-in manager",   "broadcast bus",          "captions",              "exception and action hooks",
    "sheet navigation tags", "child-window factory", "desktop manager",     "parameters and store",
    "signal manager",    "highlight timer and value sets", "pending messages", "row filters",
    "relations manager", "firm filter",            "key map",               "schedule and toolbar managers",
    "trading client",    "facade",                 "bus listener",          "expression library",
    "status panels",     "form created",           "action permissions",    "offline actions",
    "action colours",    "tool bars",              "colour schemes",        "found securities window",
    "bounds",            "charts and images",      "pending tables"};

// This is not creation in reverse: the desktop manager goes second although it was made eleventh.
// The store outlives the form, the exception handler is restored before the bus is freed, and
// telemetry, the first thing made, goes last.
const QStringList kDestructionSteps = {
    "free pending tables", "free desktop manager",      "stop update timer",        "free relations manager",
    "form destroyed",      "free facade",         "free highlight timer",      "free signal manager",      "free row filters",
    "store destroyed",     "free store",                "restore exception handler", "free parameters and value sets",
    "free broadcast bus",  "free status indicator",     "free telemetry"};

// Other modules reach the window through global accessors, called seams here. Each must return
// this very window, or its relations manager, as soon as Start is done.
TEST(MainWindow, CreationRunsItsStepsAndInstallsTheWindowInEverySeam) {
  ExceptionRecorder recorder;
  MainWindowKit kit;
  kit.Start();
  shell::TfmBaseMain* w = kit.Window.get();
  EXPECT_EQ(kit.Steps, kCreationSteps);
  EXPECT_EQ(kCreationSteps.size(), 35);

  EXPECT_EQ(shell::TfmBaseMain::Instance(), w);
  EXPECT_EQ(windows::DesktopHost(), w);
  EXPECT_EQ(windows::BrowseHost(), w);
  EXPECT_EQ(windows::Relations(), w->RelationsManager());
  EXPECT_EQ(foundation::MainWindowServices(), w);
  EXPECT_EQ(transactions::TransactionMainWindow(), w);
  EXPECT_EQ(forms::MainForm(), w);
  const windows::TChildFactory browse = windows::ClassOf<windows::TfrBaseBrowse>();
  // The factory is looked up by its own layout name and must be the same object, which shows that
  // creation registered it.
  EXPECT_EQ(windows::TfrBaseChild::GetChildFactory(browse->LayoutName()), browse);
  EXPECT_TRUE(w->BrdMgr()->IsRegistered(w->IvraManagerObject()));
  EXPECT_EQ(w->MainStore()->Name(), QStringLiteral("HB"));
  // This is the caption before the first timer tick. A tick without a known server time empties
  // it, as a later test shows.
  EXPECT_EQ(w->SysTimeCaption->text(), QStringLiteral("00:00:00"));
  EXPECT_EQ(w->SecondaryStateCaption->text(), QStringLiteral("RE"));
  // The window has not been shown, so isVisible would be false for every child. isVisibleTo asks
  // whether the bar would appear along with the window.
  EXPECT_FALSE(w->SheetsToolbar->isVisibleTo(w));
  EXPECT_FALSE(w->SignalsToolbar->isVisibleTo(w));
  EXPECT_FALSE(w->FirmFilterToolbar->isVisibleTo(w));
  // Sheet hot keys and Ctrl+W are reserved, with their reasons.
  QString reason;
  for (controls::TShortCut key : {0x8024, 0x8025, 0x8027, 0x8023, 0x8030, 0x8039}) {
    EXPECT_TRUE(shell::TfrKeyMapEditor::IsReservedShortCut(key, &reason)) << key;
    EXPECT_EQ(reason, QStringLiteral("Hot key already used for sheet switching"));
  }
  EXPECT_TRUE(shell::TfrKeyMapEditor::IsReservedShortCut(0x4057, &reason));
  EXPECT_EQ(reason, QStringLiteral("Hot key already used for column width adjusting"));
  // This code shares its high byte with the sheet keys above and is still free, so single keys are
  // reserved and not the whole group. The reason argument can be left out.
  EXPECT_FALSE(shell::TfrKeyMapEditor::IsReservedShortCut(0x8041));

  // The hook replaced the handler found at creation and calls it on.
  forms::HandleException(rtl::Exception(QStringLiteral("boom")));
  EXPECT_EQ(recorder.Messages, QStringList{QStringLiteral("boom")});
}

TEST(MainWindow, DestructionFreesInItsOrderAndLeavesNoSeamBehind) {
  ExceptionRecorder recorder;
  MainWindowKit kit;
  // The flag makes LimitPasswordLength answer true further down, so the logon hook is seen to
  // reach this window's behaviour.
  kit.Behaviour.Include(foundation::ibLimitPasswordLength);
  kit.Start();
  kit.Window->show();
  Pump();
  // The logon dialog asks the window while it lives.
  ASSERT_TRUE(bool(connection::LogonMainWindow().LimitPasswordLength));
  EXPECT_TRUE(connection::LogonMainWindow().LimitPasswordLength());
  // The steps of creation are dropped, so the comparison below sees destruction alone.
  kit.Steps.clear();
  kit.Window.reset();
  EXPECT_EQ(kit.Steps, kDestructionSteps);
  EXPECT_EQ(shell::TfmBaseMain::Instance(), nullptr);
  EXPECT_EQ(windows::DesktopHost(), nullptr);
  EXPECT_EQ(windows::BrowseHost(), nullptr);
  EXPECT_EQ(windows::Relations(), nullptr);
  EXPECT_EQ(foundation::MainWindowServices(), nullptr);
  EXPECT_EQ(forms::MainForm(), nullptr);
  // The function itself must be empty, since the logon dialog could otherwise still call into a
  // destroyed window.
  EXPECT_FALSE(bool(connection::LogonMainWindow().LimitPasswordLength));
  // The application's exception event is the one found at creation again.
  forms::HandleException(rtl::Exception(QStringLiteral("after")));
  EXPECT_EQ(recorder.Messages, QStringList{QStringLiteral("after")});
}

// A listener that throws must not break the caller: NotifySettingsChanged returns normally, and
// the message reaches the application's handler only after the queue has run.
TEST(MainWindow, AFailingListenerIsReportedThroughTheExceptionDisplay) {
  ExceptionRecorder recorder;
  MainWindowKit kit;
  kit.Start();
  rtl::Ref<FailingListener> listener = rtl::MakeRef<FailingListener>(foundation::irSettingsChanged);
  kit.Window->BrdMgr()->RegisterListener(listener.get());
  kit.Window->NotifySettingsChanged();
  EXPECT_TRUE(recorder.Messages.isEmpty()) << "the failure is shown later, from the queue";
  Pump();
  ASSERT_EQ(recorder.Messages.size(), 1);
  // Only a part of the text is compared, which leaves room for other words around the listener's
  // own message.
  EXPECT_TRUE(recorder.Messages[0].contains(QStringLiteral("listener broke"))) << recorder.Messages[0].toStdString();
}

TEST(MainWindow, AFailureQueuedWhileTheBusGoesIsFreedUnshown) {
  ExceptionRecorder recorder;
  MainWindowKit kit;
  kit.Start();
  // The bus's last broadcast fails; its report is queued to the window being destroyed.
  rtl::Ref<FailingListener> listener = rtl::MakeRef<FailingListener>(foundation::irFormDestroy);
  kit.Window->BrdMgr()->RegisterListener(listener.get());
  kit.Window.reset();
  // Reports come from the queue, so without this wait an empty list would prove nothing.
  Pump();
  EXPECT_TRUE(recorder.Messages.isEmpty());
}

// The argument is the millisecond within the server's second. Up to 50 ms from a half second the
// interval is a plain 500. Otherwise the timer aims at the next half second, or at the one after
// it when the next is 250 ms away or less: 249 gives 500 - 249 = 251, 250 gives 1000 - 250 = 750,
// and 800 gives 1500 - 800 = 700.
TEST(MainWindow, TimerIsReaimedAtTheServersHalfSeconds) {
  struct Case {
    int ms, interval;
  };
  const Case cases[] = {{0, 500},   {50, 500},  {51, 449},  {249, 251}, {250, 750}, {300, 700}, {449, 551},
                        {450, 500}, {500, 500}, {550, 500}, {749, 251}, {800, 700}, {950, 500}, {999, 500}};
  for (const Case& c : cases) EXPECT_EQ(shell::NextTimerInterval(c.ms), c.interval) << c.ms;
}

TEST(MainWindow, BeforeTheServerTimeIsKnownTheClockIsEmptyAndTicksEvery500) {
  MainWindowKit kit;
  kit.Start();
  // An odd interval is set first, so the 500 found afterwards must come from the tick itself.
  kit.Window->UpdateTimer->setInterval(123);
  kit.Window->UpdateTimerTimer();
  EXPECT_EQ(kit.Window->SysTimeCaption->text(), QString());
  EXPECT_EQ(kit.Window->SysTime->toolTip(), QString());
  EXPECT_EQ(kit.Window->UpdateTimer->interval(), 500);
}

TEST(MainWindow, ClickingTheClockShowsTheDateFor2500Ms) {
  MainWindowKit kit;
  kit.Start();
  ASSERT_TRUE(kit.Logon());
  shell::TfmBaseMain* w = kit.Window.get();
  w->IvraManagerObject()->Principal()->SynchronizeTime(true);
  // The server time arrives some while after the request, and until then SystemDateTime is 0.
  ASSERT_TRUE(zyntest::WaitUntil([w] { return w->SystemDateTime() != 0; }));
  const QString date = rtl::FormatDateTime(rtl::FormatSettings().ShortDateFormat, w->SystemDateTime());
  w->RefreshClock();
  const QString time = w->SysTimeCaption->text();
  ASSERT_FALSE(time.isEmpty());
  // If the time and the date read alike, the checks below could not tell which of them is shown.
  ASSERT_NE(time, date);
  // The test moves the tick count by hand. A click at 200000 keeps the date up to 202499, and at
  // 202500, exactly 2500 later, the clock is back.
  kit.TickMs = 200000;
  w->SysTimeClick();
  EXPECT_EQ(w->SysTimeCaption->text(), date);
  kit.TickMs = 202499;
  w->RefreshClock();
  EXPECT_EQ(w->SysTimeCaption->text(), date);
  kit.TickMs = 202500;
  w->RefreshClock();
  EXPECT_NE(w->SysTimeCaption->text(), date);
}

QList<QIcon> Icons(int Count) {
  // A QPixmap needs an application object, and the icons are made before the kit's Start.
  EnsureFormsApplication();
  QList<QIcon> icons;
  for (int i = 0; i < Count; ++i) {
    QPixmap pixmap(4, 4);
    pixmap.fill(QColor(i, 0, 0));
    icons << QIcon(pixmap);
  }
  return icons;
}

// With 3 standard and 2 additional icons the image list is padded to 100 and ends with 102 images,
// of which 5 can be chosen. List index 3 is then icon 100 and index 4 is icon 101. Without
// additional icons there is no padding.
TEST(MainWindow, SheetIconsKeepStandardIndexesAndNumberAdditionalOnesFrom100) {
  struct Case {
    int additional;
    // The total counts the padding images too, while count covers only real icons.
    int total, count;
    std::vector<std::pair<int, int>> indexToIcon;  // list index, icon number
    // A number without an icon gives -2, both beyond the list (50) and inside the padding (3 and
    // 99).
    std::vector<std::pair<int, int>> iconToIndex;  // icon number, list index
  };
  const Case cases[] = {
      {0, 3, 3, {{0, 0}, {2, 2}}, {{0, 0}, {2, 2}, {50, -2}}},
      // The list is padded to 100, so an icon's number is its place in the image list.
      {2, 102, 5, {{0, 0}, {2, 2}, {3, 100}, {4, 101}}, {{2, 2}, {3, -2}, {99, -2}, {100, 3}, {101, 4}}},
  };
  for (const Case& c : cases) {
    MainWindowKit kit;
    kit.StandardSheetIcons = Icons(3);
    kit.AdditionalSheetIcons = Icons(c.additional);
    kit.Start();
    shell::TfmBaseMain* w = kit.Window.get();
    EXPECT_EQ(w->TotalPageImages(), c.total) << c.additional;
    EXPECT_EQ(w->PageImages()->Count(), c.total) << c.additional;
    EXPECT_EQ(w->PageImagesCount(), c.count) << c.additional;
    for (auto [index, icon] : c.indexToIcon) EXPECT_EQ(w->IndexToIcon(index), icon) << c.additional << " " << index;
    for (auto [icon, index] : c.iconToIndex) EXPECT_EQ(w->IconToIndex(icon), index) << c.additional << " " << icon;
    if (c.additional > 0) {
      // Copies of a QIcon share their cache key, so equal keys show that the very icon given to
      // the kit sits at this place.
      EXPECT_EQ(w->PageImages()->Icon(100).cacheKey(), kit.AdditionalSheetIcons[0].cacheKey());
      EXPECT_EQ(w->PageImages()->Icon(2).cacheKey(), kit.StandardSheetIcons[2].cacheKey());
    }
  }
}

// Additional icons are numbered from 100, so a 101st standard icon, number 100, would take the
// first of those numbers. The failure comes out of Start.
TEST(MainWindow, MoreThan100StandardSheetIconsFailTheConstruction) {
  MainWindowKit kit;
  kit.StandardSheetIcons = Icons(101);
  EXPECT_THROW(kit.Start(), rtl::EAssertionFailed);
}

TEST(MainWindow, QuittingOfflineAsksOnceAndNoKeepsTheWindow) {
  MainWindowKit kit;
  kit.Start();
  kit.Window->show();
  Pump();
  {
    // The script answers the dialogs and keeps what was shown. Each one lives in its own block, so
    // the answers and counts of the two attempts stay apart.
    txtest::ModalScript script{forms::mrNo};
    EXPECT_FALSE(kit.Window->close());
    ASSERT_EQ(script.Shown.size(), 1u);
    EXPECT_EQ(script.Shown[0].Text, QStringLiteral("Are you sure you want to quit?"));
    EXPECT_EQ(script.Shown[0].Buttons, (QList<int>{forms::mrYes, forms::mrNo}));
  }
  EXPECT_TRUE(kit.Window->isVisible());
  {
    txtest::ModalScript script{forms::mrYes};
    EXPECT_TRUE(kit.Window->close());
    EXPECT_EQ(script.Shown.size(), 1u);
  }
  EXPECT_FALSE(kit.Window->isVisible());
}

TEST(MainWindow, QuittingWithConfirmQuitOffClosesWithoutAsking) {
  MainWindowKit kit;
  kit.Start();
  kit.Settings().GetGlobals()->SetConfirmQuit(false);
  kit.Window->show();
  Pump();
  // This script holds no answers, as no question is expected.
  txtest::ModalScript script;
  EXPECT_TRUE(kit.Window->close());
  EXPECT_TRUE(script.Shown.empty());
}

// Quitting takes two closes here. The first asks, starts the disconnect and is refused although
// the answer was yes; QuitPending remembers that answer, so the second close goes through without
// a question.
TEST(MainWindow, QuittingWhileConnectedDisconnectsFirstAndClosesAfter) {
  MainWindowKit kit;
  kit.Start();
  ASSERT_TRUE(kit.Logon());
  kit.Window->show();
  Pump();
  connection::TIvraManager* facade = kit.Window->IvraManagerObject();
  {
    txtest::ModalScript script{forms::mrYes};
    EXPECT_FALSE(kit.Window->close()) << "the close waits for the disconnect";
    EXPECT_EQ(script.Shown.size(), 1u);
  }
  EXPECT_TRUE(kit.Window->QuitPending());
  // The disconnect ends some time later, and closing before that would not test the pending quit.
  ASSERT_TRUE(zyntest::WaitUntil([facade] { return facade->State() == marketdata::mcsDisconnected; }));
  txtest::ModalScript script;
  EXPECT_TRUE(kit.Window->close()) << "once disconnected the pending quit closes at once";
  EXPECT_TRUE(script.Shown.empty()) << "asked once only";
}

TEST(MainWindow, TheExceptionHookReportsOnceEvenWhenReentered) {
  ExceptionRecorder recorder;
  MainWindowKit kit;
  QStringList reports;
  // The report below captures this by reference while it is still null. It is set right after
  // Start, before the hook is first called.
  shell::TfmBaseMain* window = nullptr;
  // A fixed moment makes the report's first line predictable: day before month, and milliseconds
  // padded to three digits, so 89 reads 089.
  kit.Now = [] { return rtl::EncodeDate(2026, 3, 4) + rtl::EncodeTime(5, 6, 7, 89); };
  kit.AssertionReport = [&](const QString& Text) {
    reports << Text;
    // An exception raised while the hook runs comes back into it.
    if (reports.size() == 1) window->ExceptionHook(rtl::Exception(QStringLiteral("nested")));
    // The report itself fails every time. The hook must swallow this, still pass the exception on
    // to the earlier handler and lower its guard.
    throw rtl::Exception(QStringLiteral("the report raises"));
  };
  kit.Start();
  window = kit.Window.get();
  window->ExceptionHook(rtl::Exception(QStringLiteral("first")));
  ASSERT_EQ(reports.size(), 1);
  // The nested exception wrote no report because the guard was up, but it was passed on. It ended
  // before the outer call did, so the recorder hears "nested" before "first".
  EXPECT_EQ(reports[0], QStringLiteral("04/03/2026 05:06:07.089\r\nfirst"));
  // The handler found at creation still hears both.
  EXPECT_EQ(recorder.Messages, (QStringList{QStringLiteral("nested"), QStringLiteral("first")}));
  window->ExceptionHook(rtl::Exception(QStringLiteral("second")));
  EXPECT_EQ(reports.size(), 2) << "the guard is down again after the hook";
}

// A form that hears changed settings.
class ObservingForm : public forms::TZarelForm, public foundation::ISettingsObserver {
public:
  // The count shows both that the form was told and that it was told only once.
  void SettingsChanged() override { ++Heard; }
  int Heard = 0;
};

TEST(MainWindow, ChangedSettingsReachEveryFormOnScreen) {
  MainWindowKit kit;
  kit.Start();
  // The second form exists but is never shown, so being created is not enough to be told.
  ObservingForm shown, hidden;
  shown.show();
  Pump();
  // The counts are checked straight after this call with no wait, so the forms must be told before
  // it returns.
  kit.Window->NotifySettingsChanged();
  EXPECT_EQ(shown.Heard, 1);
  EXPECT_EQ(hidden.Heard, 0) << "only forms on screen";
}

}  // namespace mainwindowtest
