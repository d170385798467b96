// The main window's command handlers on the simulated market, as a user runs
// them: the firm filter toggled on its own firm, data sets switched on by
// hiding a security with the notice told once, the data-sets switch telling
// only its own kinds, check marks, the securities window located on a found
// security, the schedule's remove answered No, time events deleted one or
// several at a time and moved only when they share a time, and the export of
// a table window through a stubbed save dialog.
#include "shell/main_commands.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "connection/dialogs/about_dialog.h"
#include "connection/dialogs/setup_dialog.h"
#include "controls/actions/display_actions.h"
#include "controls/grid/grid_canvas.h"
#include "controls/tablegrid/grid_styles.h"
#include "foundation/settings/user_documents.h"
#include "foundation/telemetry/version_info.h"
#include "rtl/scope_guard.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/tables/schedule_manager.h"
#include "marketdata/valuesets/value_sets.h"
#include "shell/desktop_manager.h"
#include "shell/main_window_test_kit.h"
#include "table/grid_bookmarks.h"
#include "table/params.h"
#include "table/xml_filters.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "windows/base_browse.h"

namespace main_commands_test {

using mwtest::MainWindowKit;
using zyntest::WaitUntil;

namespace {

// Runs the main window's command handlers against a started MainWindowKit and checks what they
// leave behind in the profile, the store's tables, the windows and the dialogs. Most tests log on,
// open a table window through its menu action, put the focus or selection on a row found by its
// field values, and then call the handler directly. Rows reach a window some time after it opens,
// so tests wait for a row count before they touch any. A ModalScript has to be in place before the
// handler runs, because it answers the dialogs and keeps what they showed. The formatter test
// needs no logon and works on a table and styles of its own.
QString S(const char* Text) { return QString::fromUtf8(Text); }

// The window shown, with the program's resources that give the table
// windows their default layouts.
void Start(MainWindowKit& Kit) {
  // The static's initialiser runs once per process, at the first call, so the resources are set
  // before any Kit.Start made through this helper and later tests skip the step.
  static const bool resources = [] {
    foundation::MainBplInstance = &foundation::FoundationResources();
    return true;
  }();
  (void)resources;
  Kit.Start();
  Kit.Window->resize(900, 520);
  Kit.Window->show();
}

// Runs the table action Name as the menu does and waits for its window: a
// table of the trading system opens its window once it is loaded. An open
// window of the action is brought forward instead. Foreign: an action of
// another role, which the trader's session keeps hidden, run as its item would
// run it for a user of that role.
windows::TfrBaseBrowse* Open(MainWindowKit& Kit, const char* Name, bool Foreign = false) {
  // Null comes back in three cases: no action has this name, the action is not enabled within the
  // wait, or no window with its code appears after the trigger.
  shell::TfmBaseMain* w = Kit.Window.get();
  QAction* action = w->MainAction(S(Name));
  if (!action) return nullptr;
  // This branch neither waits nor calls UpdateActions; it sets the visible and enabled states
  // itself just before the trigger.
  if (Foreign) {
    action->setVisible(true);
    action->setEnabled(true);
  } else if (!WaitUntil([&] {
               // Refreshing inside the polled condition gives each try a current enabled state, so
               // an action that becomes available while data is still arriving is noticed.
               w->UpdateActions();
               return action->isEnabled();
             })) {
    return nullptr;
  }
  action->trigger();
  windows::TfrBaseBrowse* opened = nullptr;
  WaitUntil([&] {
    // A window is recognised by the code of its context, which equals the action's name. Frames
    // holding something else, or a window without a context, are passed over. The loop does not
    // stop at a match, so with several the last frame wins.
    for (controls::TMDIFrame* frame : w->MDIManager()->Frames())
      if (auto* window = dynamic_cast<windows::TfrBaseBrowse*>(shell::ChildOfFrame(frame));
          window && window->GetContext() && window->GetContext()->GetCode() == S(Name))
        opened = window;
    return opened != nullptr;
  });
  return opened;
}

// Found by object name among the window's children, so the kit must have been started first.
shell::TMainCommands* Commands(MainWindowKit& Kit) {
  return Kit.Window->findChild<shell::TMainCommands*>(S("MainCommands"));
}

// Hands out the live profile, so a test's writes are seen by the handlers and the handlers'
// changes to UseValueSets can be read back through it.
foundation::THBProfile* Profile() { return shell::detail::HBProfile(); }

// The window's row whose Field is Value, made its only selected or current row.
table::TVyxRecord* Focus(windows::TfrBaseBrowse* Window, const char* Field, const QString& Value, bool Select = false) {
  // The grid's own view is searched when there is one and the data set otherwise; the index found
  // there is passed to SetFocused as the row of the point.
  table::TVyxView* view = Window->GetGridView() ? Window->GetGridView() : Window->GetDataSet();
  for (int i = 0; view && i < view->Records()->Count(); ++i) {
    table::TVyxRecord* row = view->Records()->GetItem(i);
    // Values are compared as text, so a numeric RECID of 3 matches "3". The first match is taken,
    // which for a SECCODE may be on any board.
    if (rtl::VarToStr(row->GetDataN(S(Field))) != Value) continue;
    Window->SetFocused(QPoint(0, i));
    // Append adds to what is already selected: calls for "3" and then "4" leave both rows
    // selected. A test that needs an exact selection clears it beforehand.
    if (Select) Window->GetSelection()->Append(row);
    return row;
  }
  return nullptr;
}

// The securities row of Board and Code, made the current row.
table::TVyxRecord* FocusSecurity(windows::TfrBaseBrowse* Window, const char* Board, const char* Code) {
  table::TVyxView* view = Window->GetGridView() ? Window->GetGridView() : Window->GetDataSet();
  for (int i = 0; view && i < view->Records()->Count(); ++i) {
    table::TVyxRecord* row = view->Records()->GetItem(i);
    // Board and code must both match, because one code may be listed on several boards. Without a
    // match the focus stays where it was.
    if (rtl::VarToStr(row->GetDataN(S("SECBOARD"))) != S(Board) || rtl::VarToStr(row->GetDataN(S("SECCODE"))) != S(Code))
      continue;
    Window->SetFocused(QPoint(0, i));
    return row;
  }
  return nullptr;
}

int Rows(windows::TfrBaseBrowse* Window) {
  // A null window or a missing data set counts as zero rows, which lets waiting conditions call
  // this without checks of their own.
  table::TVyxView* view = Window ? Window->GetDataSet() : nullptr;
  return view ? view->Records()->Count() : 0;
}

// Started, logged on as the trader and with the window of Name open with at
// least MinRows rows; none when any step fails.
windows::TfrBaseBrowse* LoggedOnWith(MainWindowKit& Kit, const char* Name, int MinRows) {
  Start(Kit);
  if (!Kit.Logon()) return nullptr;
  // The row wait comes last because an open window may still be empty. A window that does not
  // reach MinRows in time is given up for null, so a caller's single null check covers every step.
  windows::TfrBaseBrowse* window = Open(Kit, Name);
  return window && WaitUntil([&] { return Rows(window) >= MinRows; }) ? window : nullptr;
}

// An execute action of the catalogue that the landed catalogue may not hold yet.
controls::TVyxExecuteAction* ExecuteAction(MainWindowKit& Kit, const char* Name, const char* Transaction,
                                           const char* Confirmation) {
  // An action already in the catalogue is returned as it stands, and the Transaction and
  // Confirmation given here are then not applied. The cast also yields null for an action of
  // another type, in which case a new one is made.
  if (auto* known = qobject_cast<controls::TVyxExecuteAction*>(Kit.Window->MainAction(S(Name)))) return known;
  auto* action = new controls::TVyxExecuteAction(Kit.Window.get());  // owned by the window
  action->setObjectName(S(Name));
  action->SetTransaction(S(Transaction));
  action->SetConfirmation(S(Confirmation));
  Kit.Window->Actions()->Add(action);
  return action;
}

// Records the value-set kinds each notice names.
class KindsObserver : public forms::TZarelForm, public marketdata::IValueSetObserver {
public:
  void ValueSetChanged(bool Used, marketdata::TValueSetTypes Kinds) override {
    // One entry is added per notice, so the size of Seen is the number of notices, while LastUsed
    // keeps only the latest.
    Seen.push_back(Kinds);
    LastUsed = Used;
  }
  std::vector<marketdata::TValueSetTypes> Seen;
  bool LastUsed = false;
};

// The four steps are one sequence, each starting from the filter the step before left. The first
// firm turns it on and the same firm again turns it off; the second turns it on, and going back to
// the first while it is on changes the firm instead of switching off.
TEST(MainCommands, TheFirmFilterTogglesOnItsOwnFirmAndSwitchesToAnother) {
  MainWindowKit kit;
  windows::TfrBaseBrowse* firms = LoggedOnWith(kit, "Firms", 2);
  ASSERT_NE(firms, nullptr);
  // The ids are read from the loaded rows, so the test depends on no particular firm, only on
  // there being two.
  const QString first = rtl::VarToStr(firms->GetDataSet()->Records()->GetItem(0)->GetDataN(S("FIRMID")));
  const QString second = rtl::VarToStr(firms->GetDataSet()->Records()->GetItem(1)->GetDataN(S("FIRMID")));
  table::TVyxParam* filter = kit.Window->FirmFilter();
  shell::TMainCommands* commands = Commands(kit);
  ASSERT_TRUE(filter && commands);

  struct Step {
    // A reference is enough here, since first and second outlive the loop that uses the steps.
    const QString& Firm;
    bool On;
  };
  for (const Step& step : {Step{first, true}, Step{first, false}, Step{second, true}, Step{first, true}}) {
    Focus(firms, "FIRMID", step.Firm);
    commands->FilterByFirmExecute();
    EXPECT_EQ(filter->Enabled(), step.On) << step.Firm.toStdString();
    // The value is checked only while the filter is on; what a switched-off filter still holds is
    // left open.
    if (step.On) EXPECT_EQ(rtl::VarToStr(filter->Value()), step.Firm);
  }
}

TEST(MainCommands, HidingASecurityWithDataSetsOffSwitchesThemOnAndTellsOncePerRunWhenTicked) {
  MainWindowKit kit;
  windows::TfrBaseBrowse* secs = LoggedOnWith(kit, "Secs", 2);
  ASSERT_NE(secs, nullptr);
  shell::TMainCommands* commands = Commands(kit);
  marketdata::TValueSet* hidden = kit.Window->ValueSets()->GetSet(marketdata::vstSecs);
  ASSERT_NE(hidden, nullptr);

  txtest::ModalScript script{forms::mrClose};
  // Ticks each check box before the dialog is answered. The second half of the test relies on this
  // tick, since it is what keeps the notice from coming again.
  script.Inspect = [](QDialog* Dialog) {
    for (QCheckBox* box : Dialog->findChildren<QCheckBox*>()) box->setChecked(true);
  };
  // Forced off whatever the profile held, so that the handler has something to switch on.
  Profile()->UseValueSets = false;
  table::TVyxRecord* sima = Focus(secs, "SECCODE", S("SIMA"));
  ASSERT_NE(sima, nullptr);
  commands->ExcludeSecsFromValueSetExecute();
  EXPECT_TRUE(Profile()->UseValueSets);
  ASSERT_EQ(script.Shown.size(), 1u);
  EXPECT_EQ(script.Shown[0].Text, S("Data Sets activated"));
  // Lists are kept per board within the set, so the one to look in is found by the board of the
  // very row that was focused.
  marketdata::TValueList* board = hidden->GetList(rtl::VarToStr(sima->GetDataN(S("SECBOARD"))));
  ASSERT_NE(board, nullptr);
  EXPECT_FALSE(board->Contains(S("SIMA")));

  // Ticked: switched on again without a word.
  Profile()->UseValueSets = false;
  // Another security is used because SIMA has already left its list.
  Focus(secs, "SECCODE", S("SIMB"));
  commands->ExcludeSecsFromValueSetExecute();
  EXPECT_TRUE(Profile()->UseValueSets);
  // The same script is still in place, so a second notice would have raised the count to 2.
  EXPECT_EQ(script.Shown.size(), 1u);
  EXPECT_EQ(script.Unexpected, 0);
}

TEST(MainCommands, TheDataSetsSwitchTellsOnlyTheFirstEightKinds) {
  MainWindowKit kit;
  Start(kit);
  ASSERT_TRUE(kit.Logon());
  // Created before the switch is executed, or the notice would pass unseen.
  KindsObserver observer;
  // Reading the state first lets the test run from either setting: whatever it was, the opposite
  // is expected both in the profile and in the notice.
  const bool before = Profile()->UseValueSets;
  Commands(kit)->UseValueSetsExecute();
  EXPECT_EQ(Profile()->UseValueSets, !before);
  ASSERT_EQ(observer.Seen.size(), 1u);
  EXPECT_EQ(observer.LastUsed, !before);
  // Walks the kinds from vstSecs to vstMinisessions. Those up to and including vstCpTrdAccs must
  // be in the single notice and those after it must not, so a set that is too wide fails as well
  // as one that is too narrow.
  for (int kind = marketdata::vstSecs; kind <= marketdata::vstMinisessions; ++kind)
    EXPECT_EQ(observer.Seen[0].Contains(marketdata::TValueSetType(kind)), kind <= marketdata::vstCpTrdAccs) << kind;
}

TEST(MainCommands, CheckMarksComeFromTheEnumerationAndTheLastClearsTheMark) {
  MainWindowKit kit;
  Start(kit);
  ASSERT_TRUE(kit.Logon());
  table::TVyxTable* marks = kit.Window->MainStore()->Tables()->FindTable(S("ENUM_CHECKMARK"));
  ASSERT_NE(marks, nullptr);
  const int count = marks->Records()->GetCount();
  ASSERT_GE(count, 2);
  QMenu menu;
  // An entry put in beforehand shows that the popup handler empties the menu; if it stayed, the
  // item count below would be one too high.
  menu.addAction(S("left over"));
  Commands(kit)->CheckMarkPopup(&menu);
  const QList<QAction*> items = menu.actions();
  ASSERT_EQ(items.size(), count + 1);  // and the separator before the last
  // With 4 marks, for example, the menu has 5 entries: data 0, 1 and 2, then the separator at
  // index 3, then the last mark at index 4 with data -100 instead of its own index.
  EXPECT_EQ(items[0]->data().toInt(), 0);
  EXPECT_EQ(items[count - 2]->data().toInt(), count - 2);
  EXPECT_TRUE(items[count - 1]->isSeparator());
  EXPECT_EQ(items[count]->data().toInt(), -100);

  windows::TfrBaseBrowse* secs = Open(kit, "Secs");
  ASSERT_NE(secs, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return Rows(secs) >= 2; }));
  // Both rows are appended to the selection, so the two triggers below have to change every
  // selected row and not just the current one, which is SIMB.
  table::TVyxRecord* a = Focus(secs, "SECCODE", S("SIMA"), true);
  table::TVyxRecord* b = Focus(secs, "SECCODE", S("SIMB"), true);
  ASSERT_TRUE(a && b);
  // The menu was filled before this window was open, so its items must look up the active window's
  // selection when they are triggered.
  items[1]->trigger();
  EXPECT_EQ(rtl::VarToStr(a->GetDataN(S("SYS_CHECKMARK"))), S("B"));
  EXPECT_EQ(rtl::VarToStr(b->GetDataN(S("SYS_CHECKMARK"))), S("B"));
  items[count]->trigger();
  // Clearing has to leave a null, which is not the same as an empty text.
  EXPECT_TRUE(a->GetIsNullN(S("SYS_CHECKMARK")));
  EXPECT_TRUE(b->GetIsNullN(S("SYS_CHECKMARK")));
}

TEST(MainCommands, TheSecuritiesWindowOpensOnTheSecurityOfTheWindowItCameFrom) {
  MainWindowKit kit;
  windows::TfrBaseBrowse* secs = LoggedOnWith(kit, "Secs", 2);
  ASSERT_NE(secs, nullptr);
  // Starting on SIMA makes the later check meaningful: finding SIMB current proves that the window
  // moved.
  ASSERT_NE(FocusSecurity(secs, "SMST", "SIMA"), nullptr);
  // From the search results the securities window goes to their security.
  table::TVyxTable* results = kit.Window->MainStore()->Tables()->FindTable(S("SYS_SEARCHRESULTS"));
  ASSERT_NE(results, nullptr);
  // One security of the market and one it does not have, found in the store.
  int searchId = 0;
  for (const char* code : {"SIMB", "NOPE"}) {
    // The row is filled first and joins the table only with Records()->Add, so the search window
    // never meets it half filled. The increment gives SIMB the SEARCHID 1 and NOPE 2.
    table::TVyxRecord* found = results->NewRow(true);
    found->SetDataN(S("OZTMARKET"), S("HB"));
    found->SetDataN(S("SECBOARD"), S("SMST"));
    found->SetDataN(S("SECCODE"), S(code));
    found->SetDataN(S("SEARCHID"), ++searchId);
    found->SetDataN(S("LOCATION"), S("1"));
    found->SetDataN(S("IS_TRADED"), true);
    results->Records()->Add(found);
  }
  windows::TfrBaseBrowse* search = Open(kit, "FoundSecurities");
  ASSERT_NE(search, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return Rows(search) >= 2; }));
  ASSERT_NE(Focus(search, "SECCODE", S("SIMB")), nullptr);
  // No dialog is expected at first. The script is there to record one if it comes, and its answer
  // is still unused when the last step needs it.
  txtest::ModalScript script{forms::mrOk};
  // Triggered directly, without the wait in Open: the securities window is already open, so it
  // should be active and on its new row as soon as the call returns.
  kit.Window->MainAction(S("Secs"))->trigger();
  table::IVyxBrowser* shown = kit.Window->ActiveBrowser();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->GetContext()->GetCode(), S("Secs"));
  ASSERT_NE(shown->GetCurrent(), nullptr);
  EXPECT_EQ(rtl::VarToStr(shown->GetCurrent()->GetDataN(S("SECBOARD"))), S("SMST"));
  EXPECT_EQ(rtl::VarToStr(shown->GetCurrent()->GetDataN(S("SECCODE"))), S("SIMB"));
  EXPECT_TRUE(script.Shown.empty());

  // A security the window cannot show is told of only when the user asked to show it.
  ASSERT_NE(Open(kit, "FoundSecurities"), nullptr);
  // The trigger above left the securities window in front, so the search window is brought forward
  // again before its row is focused; the command takes the security from the active window.
  ASSERT_NE(Focus(search, "SECCODE", S("NOPE")), nullptr);
  kit.Window->MainAction(S("Secs"))->trigger();
  EXPECT_TRUE(script.Shown.empty());
  // The same missing security once more, now through the command that includes it in the data set.
  // The count going from 0 to 1 shows that only this way reports the failure.
  ASSERT_NE(Open(kit, "FoundSecurities"), nullptr);
  ASSERT_NE(Focus(search, "SECCODE", S("NOPE")), nullptr);
  Commands(kit)->IncludeSecsInValueSetExecute();
  ASSERT_EQ(script.Shown.size(), 1u);
  EXPECT_EQ(script.Shown[0].Text, S("Can't locate security"));
}

// The administrator's commands, called as their actions call them: the
// catalogue's roles decide who sees them, not the handlers.
class AdministratorCommands : public ::testing::Test {
protected:
  void SetUp() override {
    Start(kit);
    ASSERT_TRUE(kit.Logon()) << kit.Reports.join(u'\n').toStdString();
    // The tests of this fixture count the confirmations shown, so the result must not depend on
    // the profile's earlier setting.
    Profile()->ConfirmTransactions = true;
    commands = Commands(kit);
  }
  // The trade-time window takes several rows, as an administrator's does.
  windows::TfrBaseBrowse* TradeTime() {
    auto* action = qobject_cast<controls::TVyxBrowseAction*>(kit.Window->MainAction(S("TradeTime")));
    if (!action) return nullptr;
    // The options are fetched, extended and written back, and this happens before Open because the
    // window is created from the action.
    table::TVyxBrowseOptions options = action->Options();
    options.Include(table::boMultiSelect);
    action->SetOptions(options);
    action->Params()->Delete(S("SYS_MARKETID"));
    windows::TfrBaseBrowse* window = Open(kit, "TradeTime");
    // Tests call GetSelection()->Clear() unchecked, so a window without a selection is turned into
    // null here and caught by their ASSERT.
    if (window && !window->GetSelection()) return nullptr;
    // The result of this wait is not passed on: the window is returned even with fewer than four
    // rows, and a test that needs more waits again itself.
    if (window) WaitUntil([&] { return Rows(window) >= 4; });
    return window;
  }
  // Each test gets a new fixture and with it a new kit; commands points into this kit's window and
  // is valid only as long as the kit is.
  MainWindowKit kit;
  shell::TMainCommands* commands = nullptr;
};

TEST_F(AdministratorCommands, ScheduleRemoveAnsweredNoKeepsTheRowAndItsHighlight) {
  foundation::TScheduleManager* manager = kit.Window->ScheduleManager();
  ASSERT_NE(manager, nullptr);
  // An administrator's session binds the reminders' table; a trader's has it unbound.
  if (!manager->Table()) manager->SetTable(kit.Window->MainStore()->Tables()->FindTable(S("SYS_SCHEDULE")));
  ASSERT_NE(manager->Table(), nullptr);
  table::TVyxTable* schedule = manager->Table();
  table::TVyxRecord* row = schedule->NewRow(true);
  // Set later than now, so the reminder is not yet due when the removal is tried.
  row->SetDataN(S("FireTime"), rtl::Now() + 1);
  row->SetDataN(S("Message"), S("Call the clearing house"));
  schedule->Records()->Add(row);
  windows::TfrBaseBrowse* window = Open(kit, "Schedule", true);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return Rows(window) >= 1; }));
  ASSERT_NE(Focus(window, "Message", S("Call the clearing house")), nullptr);
  table::TVyxRecordFlags flags = row->RowFlags();
  // Set by hand, to find out whether a refused removal leaves the flag alone.
  flags.Include(table::rfHighlight);
  row->SetRowFlags(flags);
  const int before = schedule->Records()->GetCount();

  {
    // The inner block ends this script before the next one is created, so the two answers cannot
    // mix. The row must survive the No, since the Yes below removes the same one.
    txtest::ModalScript no{forms::mrNo};
    commands->ScheduleRemoveExecute();
    ASSERT_EQ(no.Shown.size(), 1u);
    EXPECT_TRUE(no.Shown[0].Text.startsWith(S("Remove event scheduled at "))) << no.Shown[0].Text.toStdString();
    EXPECT_EQ(schedule->Records()->GetCount(), before);
    EXPECT_TRUE(row->RowFlags().Contains(table::rfHighlight));
  }
  txtest::ModalScript yes{forms::mrYes};
  commands->ScheduleRemoveExecute();
  EXPECT_EQ(yes.Unexpected, 0);
  EXPECT_EQ(schedule->Records()->GetCount(), before - 1);
}

TEST_F(AdministratorCommands, DeletingTimeEventsAsksForOneThroughItsContextAndOnceForSeveral) {
  windows::TfrBaseBrowse* window = TradeTime();
  ASSERT_NE(window, nullptr);
  controls::TVyxExecuteAction* reset = ExecuteAction(kit, "AdminTimeReset", "OPR_TIME_RESET", "delete time event");
  struct Case {
    std::vector<int> RecIds;
    const char* Question;
  };
  // A single event is asked about with the action's own confirmation text, several with a question
  // that carries their number, here 2 for the ids 3 and 4.
  for (const Case& c : {Case{{3}, "delete time event"}, Case{{3, 4}, "delete 2 time events"}}) {
    // Focus appends, so without this the row of the first case would still be selected when the
    // second case selects its two.
    window->GetSelection()->Clear();
    for (int id : c.RecIds) Focus(window, "RECID", QString::number(id), true);
    // Refusing keeps the events in place, which the second case needs because it uses record 3
    // again.
    txtest::ModalScript refuse{forms::mrNo};
    QString texts;
    // The question is in an edit control of the dialog, rich or plain, and is copied while the
    // dialog is open.
    refuse.Inspect = [&texts](QDialog* Dialog) {
      for (const QTextEdit* text : Dialog->findChildren<QTextEdit*>()) texts += text->toPlainText() + u'\n';
      for (const QPlainTextEdit* text : Dialog->findChildren<QPlainTextEdit*>()) texts += text->toPlainText() + u'\n';
    };
    commands->AdminTimeResetExecute(reset->Prepare());
    ASSERT_EQ(refuse.Shown.size(), 1u) << c.Question;
    EXPECT_TRUE(texts.contains(S(c.Question), Qt::CaseInsensitive)) << texts.toStdString()
        << refuse.Shown[0].Text.toStdString();
  }
}

TEST_F(AdministratorCommands, ChangingTheTimeOfEventsOfDifferentTimesChangesNothing) {
  windows::TfrBaseBrowse* window = TradeTime();
  ASSERT_NE(window, nullptr);
  // The helper waits for only four rows, and the record with id 6 may come later.
  ASSERT_TRUE(WaitUntil([&] { return Rows(window) >= 5; }));
  controls::TVyxExecuteAction* change =
      ExecuteAction(kit, "AdminTimeChangeTime", "OPR_TIME_SET", "change time/sequence for %d %[event;events]");
  window->GetSelection()->Clear();
  Focus(window, "RECID", S("3"), true);
  Focus(window, "RECID", S("6"), true);
  const int rows = Rows(window);
  txtest::ModalScript script{forms::mrOk};
  // One dialog in all, and it is the refusal: had the handler gone on to ask for the new time, the
  // script would have shown more.
  commands->AdminTimeChangeTimeExecute(change->Prepare());
  ASSERT_EQ(script.Shown.size(), 1u);
  EXPECT_EQ(script.Shown[0].Text, S("All selected events must have the same time"));
  EXPECT_EQ(Rows(window), rows);
}

TEST(MainCommands, ExportToFileWritesTheActiveTableWindowAndNothingWithoutOne) {
  MainWindowKit kit;
  Start(kit);
  ASSERT_TRUE(kit.Logon());
  shell::TMainCommands* commands = Commands(kit);
  QTemporaryDir folder;
  int asked = 0;
  QString proposed;
  // FileName comes in with the proposed name and goes out with the chosen one. The lambda refers
  // to locals of this test, while commands lives until the kit is destroyed after them, so it must
  // not be called once the body has ended.
  commands->OnExportDialog = [&](const QStringList& Filters, QString& FileName, int& FilterIndex) {
    ++asked;
    proposed = FileName;
    EXPECT_EQ(Filters.size(), 5);
    FileName = folder.filePath(S("firms.txt"));
    FilterIndex = shell::efTabText;
    return true;
  };
  // With no table window open the handler has to return before it asks for a file, so the count
  // stays at zero.
  commands->ExportToFileExecute();
  EXPECT_EQ(asked, 0);

  windows::TfrBaseBrowse* firms = Open(kit, "Firms");
  ASSERT_NE(firms, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return Rows(firms) >= 2; }));
  commands->ExportToFileExecute();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(proposed, S("Firms"));
  QFile file(folder.filePath(S("firms.txt")));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  EXPECT_TRUE(text.contains("MC0006000000")) << text.toStdString();
  // The CRLF pairs must equal the window's rows: 2 firms give 2.
  EXPECT_EQ(text.count("\r\n"), Rows(firms));
}

TEST(MainCommands, TheAboutBoxNamesTheLoggedOnUserAndThePreferencesOpenTheOptions) {
  MainWindowKit kit;
  Start(kit);
  ASSERT_TRUE(kit.Logon());
  // The about box reads the program's version data; the test gives its own.
  foundation::TVersionResource resource;
  resource.Fixed.dwSignature = foundation::kFixedFileInfoSignature;
  // The table's key is its translation written in hexadecimal: language 0409 followed by code page
  // 04B0, the same pair that Translations lists below. The two have to agree for the strings to be
  // found.
  resource.Tables = {{S("040904B0"), {{S("FileDescription"), S("Trading terminal")}, {S("LegalCopyright"), S("(c)")}}}};
  resource.Translations = {{0x0409, 0x04B0}};
  const std::unique_ptr<foundation::TFileVersionInfo> version =
      foundation::TFileVersionInfo::FromBytes(foundation::BuildVersionResource(resource));
  connection::AboutVersionInfo = version.get();
  // Declared after version and therefore run before it is freed, so the global pointer never
  // outlives its object. This holds too when an ASSERT leaves the test early.
  const rtl::ScopeGuard forget([] { connection::AboutVersionInfo = nullptr; });
  QString user;
  // The answers are used in order: OK closes the about box, Cancel closes the options.
  txtest::ModalScript script{forms::mrOk, forms::mrCancel};
  script.Inspect = [&user](QDialog* Dialog) {
    // The hook runs for both dialogs; the cast lets only the about box set the text.
    if (auto* about = qobject_cast<connection::TdlgAbout*>(Dialog))
      user = about->UserId->text() + u' ' + about->RegisteredUser->text();
  };
  Commands(kit)->HelpAboutExecute();
  Commands(kit)->PreferencesExecute();
  ASSERT_EQ(script.Shown.size(), 2u);
  EXPECT_EQ(script.Shown[0].ClassName, S("connection::TdlgAbout"));
  EXPECT_TRUE(user.contains(S("SIMTRADER01"))) << user.toStdString();
  // Checked after the Cancel: the options dialog must not be left behind as the first dialog among
  // the window's children.
  EXPECT_TRUE(qobject_cast<connection::TdlgBaseSetup*>(kit.Window->findChild<QDialog*>()) == nullptr);
  EXPECT_TRUE(script.Shown[1].ClassName.contains(S("Setup"))) << script.Shown[1].ClassName.toStdString();
}

TEST(MainCommands, TheTransactionLogShowsARowsTransactionWithItsMessage) {
  MainWindowKit kit;
  Start(kit);
  ASSERT_TRUE(kit.Logon());
  windows::TfrBaseBrowse* log = Open(kit, "TransLog");
  ASSERT_NE(log, nullptr);
  table::TVyxTable* table = log->GetDataSet()->Table();
  table::TVyxParams sent;
  sent.Put(S("SECCODE"), rtl::Variant(S("SIMA")));
  table::TVyxRecord* row = table->NewRow(true);
  row->SetDataN(S("TRANSNO"), 901);
  row->SetDataN(S("TRANSACTION"), S("HB:ORDER"));
  row->SetDataN(S("STATUS"), S("N"));
  row->SetDataN(S("MESSAGE"), S("Refused by the test"));
  row->SetDataN(S("PARAMS"), table::ParamsToXmlText(&sent));
  table->Records()->Add(row);
  // The row is added to the table and reaches the window's view later. The condition does the
  // focusing itself, so once it holds, row 901 is the current one that the handler will show.
  ASSERT_TRUE(WaitUntil([&] { return Focus(log, "TRANSNO", S("901")) != nullptr; }));
  QString texts;
  txtest::ModalScript script{forms::mrCancel};
  script.Inspect = [&texts](QDialog* Dialog) {
    for (const QTextEdit* text : Dialog->findChildren<QTextEdit*>()) texts += text->toPlainText() + u'\n';
    for (const QPlainTextEdit* text : Dialog->findChildren<QPlainTextEdit*>()) texts += text->toPlainText() + u'\n';
  };
  Commands(kit)->ViewTransParamsExecute();
  ASSERT_EQ(script.Shown.size(), 1u);
  EXPECT_TRUE(texts.contains(S("Refused by the test"))) << texts.toStdString();
}

TEST(MainCommands, DeletingValidationRowsTakesTheSelectedOnesOrAll) {
  MainWindowKit kit;
  Start(kit);
  ASSERT_TRUE(kit.Logon());
  // The rows of this test are the user's own whatever their status.
  auto* view = qobject_cast<controls::TVyxBrowseAction*>(kit.Window->MainAction(S("ValidationView")));
  ASSERT_NE(view, nullptr);
  view->Params()->Delete(S("SYS_USERSTATUS"));
  windows::TfrBaseBrowse* window = Open(kit, "ValidationView");
  ASSERT_NE(window, nullptr);
  table::TVyxTable* validation = window->GetDataSet()->Table();
  // The table may already hold rows, so the later count is taken relative to this one.
  const int before = validation->Records()->GetCount();
  for (const char* code : {"SIMA", "SIMB", "SIMC"}) {
    table::TVyxRecord* row = validation->NewRow(true);
    row->SetDataN(S("SECBOARD"), S("SMST"));
    row->SetDataN(S("SECCODE"), S(code));
    row->SetDataN(S("PARAMETER"), S("PRICE"));
    validation->Records()->Add(row);
  }
  ASSERT_TRUE(WaitUntil([&] { return Rows(window) >= 3; })) << Rows(window);
  window->GetSelection()->Clear();
  ASSERT_NE(Focus(window, "SECCODE", S("SIMA"), true), nullptr);
  ASSERT_NE(Focus(window, "SECCODE", S("SIMC"), true), nullptr);
  Commands(kit)->DeleteValidationRows(true);
  // Read from the table and not from the window, to show that the rows were deleted and not merely
  // hidden.
  QStringList left;
  for (int i = 0; i < validation->Records()->GetCount(); ++i)
    left << rtl::VarToStr(static_cast<table::TVyxRecord*>(validation->Records()->Get(i))->GetDataN(S("SECCODE")));
  // Three rows were added and two of them deleted, which leaves one more than before.
  EXPECT_EQ(left.size(), before + 1);
  EXPECT_TRUE(left.contains(S("SIMB")));
  EXPECT_FALSE(left.contains(S("SIMA")) || left.contains(S("SIMC")));
  // The focus stays on a row that is still there.
  EXPECT_LT(window->GetFocused().y(), Rows(window));
  // With false the selection plays no part and the window is emptied, SIMB and any earlier rows
  // included.
  Commands(kit)->DeleteValidationRows(false);
  EXPECT_EQ(Rows(window), 0);
}

TEST(MainCommands, GridFormattersColourTheirRowsButNeverTheSelection) {
  MainWindowKit kit;
  // Started without a logon: FormatCell is given its styles, canvas and row, and none of them come
  // from the market.
  kit.Start();
  shell::TMainCommands* commands = Commands(kit);
  controls::TZarelGridStyles styles;
  constexpr foundation::TAlphaColor kBack = 0xFF112233, kFore = 0xFF445566, kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;
  for (const char* name : {"Errors", "Up", "Down", "NotTraded"}) {
    foundation::TZarelColors* item = styles.Items()->Add();
    item->SetName(S(name));
    item->SetAvailable({foundation::zcvBackColor, foundation::zcvForeColor});
    // "Down" gets a background one higher than the others, 0xFF112234 against 0xFF112233, so a
    // fall painted with the colour of a rise is caught.
    item->SetValue(foundation::zcvBackColor, kBack + (name[0] == 'D' ? 1 : 0));
    item->SetValue(foundation::zcvForeColor, kFore);
  }
  // The store is held by this pointer and owns the table and its rows, so it has to outlive the
  // raw row pointers in the cases.
  table::VyxPtr<table::TVyxStore> store{new table::TVyxStore(S("FormatTest"))};
  table::TVyxTable* rows = store->Tables()->Add(S("ROWS"));
  rows->Columns()->Add(S("STATUS"), table::dtAnsiString)->SetLength(1);
  rows->Columns()->Add(S("LASTCHANGE"), table::dtDouble);
  rows->Columns()->Add(S("IS_TRADED"), table::dtBoolean);
  const auto row = [&](const char* Status, rtl::Variant Change, bool Traded, bool Highlight) {
    // The values go in the order in which the columns were added: STATUS, LASTCHANGE, IS_TRADED.
    table::TVyxRecord* r = rows->Insert({rtl::Variant(S(Status)), Change, rtl::Variant(Traded)});
    if (Highlight) {
      table::TVyxRecordFlags flags = r->RowFlags();
      flags.Include(table::rfHighlight);
      r->SetRowFlags(flags);
    }
    return r;
  };
  struct Case {
    const char* Name;
    shell::TGridRule Rule;
    table::TVyxRecord* Row;
    bool Selected;
    foundation::TAlphaColor Back;
    bool Bold;
  };
  // White as the expected background means the formatter left the canvas alone. A change of 1.5
  // with the highlight gives kBack, -1.5 gives kBack + 1, and the same rise without the highlight
  // gives white. The last case is selected and still turns bold: the selection keeps its colours,
  // but the font may change.
  const Case cases[] = {
      {"a failed transaction", shell::TGridRule::TransLog, row("N", rtl::Variant(), true, false), false, kBack, false},
      {"a failed transaction, selected", shell::TGridRule::TransLog, row("N", rtl::Variant(), true, false), true,
       kWhite, false},
      {"a done transaction", shell::TGridRule::TransLog, row("Y", rtl::Variant(), true, false), false, kWhite, false},
      {"a security that rose", shell::TGridRule::Secs, row("", rtl::Variant(1.5), true, true), false, kBack, false},
      {"a security that fell", shell::TGridRule::Secs, row("", rtl::Variant(-1.5), true, true), false, kBack + 1,
       false},
      {"a rise no longer highlighted", shell::TGridRule::Secs, row("", rtl::Variant(1.5), true, false), false, kWhite,
       false},
      {"a security without a change", shell::TGridRule::Secs, row("", rtl::Variant::Null(), true, true), false,
       kWhite, false},
      {"a search result not traded", shell::TGridRule::FoundSecurities, row("", rtl::Variant(), false, false), false,
       kBack, false},
      {"a search result traded", shell::TGridRule::FoundSecurities, row("", rtl::Variant(), true, false), false,
       kWhite, false},
      {"a reminder that fired", shell::TGridRule::Schedule, row("", rtl::Variant(), true, true), true, kWhite, true},
  };
  for (const Case& c : cases) {
    // The image only gives the painter something to work on, and its pixels are never read. It is
    // declared before the painter because it must outlive it.
    QImage image(4, 4, QImage::Format_ARGB32);
    QPainter painter(&image);
    controls::TDrunCanvas canvas(painter);
    canvas.FillColor = kWhite;
    canvas.StrokeColor = kBlack;
    controls::TZarelDrawStates states;
    if (c.Selected) states.Include(controls::vyxFocused);
    commands->FormatCell(c.Rule, &styles, canvas, c.Row, nullptr, states);
    EXPECT_EQ(canvas.FillColor, c.Back) << c.Name;
    // Both colours change together or not at all, so the expected text colour follows from the
    // expected background.
    EXPECT_EQ(canvas.StrokeColor, c.Back == kWhite ? kBlack : kFore) << c.Name;
    EXPECT_EQ(canvas.Font().bold(), c.Bold) << c.Name;
  }
}

}  // namespace
}  // namespace main_commands_test
