// The state pass over the main window's catalogue: each command's enabled,
// visible and checked state from the session (not ready, ready, offline),
// the active window (none, a chart, a table window of the securities, found
// securities, transaction log, validation, schedule or trade-time table with
// its current row and selection) and the profile, the run-time menu items
// removed while the session is neither ready nor offline, and the commands
// of other roles kept hidden.
#include "shell/main_action_states.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>
#include <memory>

#include "browser_double.h"
#include "controls/actions/contexts.h"
#include "controls/actions/display_actions.h"
#include "forms/forms_test_helpers.h"
#include "foundation/application/action_lists.h"
#include "shell/main_actions.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"

namespace shell {
namespace main_action_states_test {

QString S(const char* Text) { return QString::fromLatin1(Text); }

// The window's facts as the test sets them.
struct FakeHost : IActionStateHost {
  // Hands over a copy of the whole set at each pass, so a fact stays as a test left it until the
  // test changes it again.
  void ReadActionStates(TActionStateInputs& Inputs) override { Inputs = In; }
  TActionStateInputs In;
};

// A table window over a real table: its browse context names the table, its
// view holds the rows, and the test sets the current row and the selection.
class TableWindow : public svctest::BrowserDouble {
public:
  // Makes one row for each status, numbered from 1: {"W", "U"} gives (1, W, SMST) and (2, U,
  // SMST). The table name goes to the browser, the table and the browse action alike, so that they
  // agree on what the window shows.
  TableWindow(const char* Table, std::initializer_list<const char*> Statuses, bool NoFilters = false)
      : BrowserDouble(Table), fTable(new table::TVyxTable(S(Table))) {
    fTable->Columns()->Add(S("RECID"), table::dtInteger);
    fTable->Columns()->Add(S("STATUS"), table::dtAnsiString)->SetLength(1);
    fTable->Columns()->Add(S("SECBOARD"), table::dtAnsiString)->SetLength(4);
    int id = 0;
    for (const char* status : Statuses)
      fRows.push_back(fTable->Insert({rtl::Variant(++id), rtl::Variant(S(status)), rtl::Variant(S("SMST"))}));
    fView.reset(fTable->Select(QString(), QString()));
    fAction.SetTable(S(Table));
    // Late binding is set for each window; boNoFilters only for those made to test a context
    // without filters.
    table::TVyxBrowseOptions options{table::boLateBinding};
    if (NoFilters) options.Include(table::boNoFilters);
    fAction.SetOptions(options);
    fBrowse = new controls::TVyxBrowseContext(&fAction);
    fBrowse->SetTable(fTable.get());
    // The first row is the current one, and a window without rows has none. Selecting rows does
    // not move it, so a test can leave the current row outside the selection.
    Current = fRows.empty() ? nullptr : fRows[0];
  }
  rtl::Ref<table::IVyxBrowseContext> GetBrowseContext() override { return fBrowse; }
  table::TVyxView* GetDataSet() override { return fView.get(); }
  // Index counts from 0 and must be below the number of statuses given to the constructor; it is
  // not checked.
  table::TVyxRecord* Row(int Index) const { return fRows[Index]; }
  // Selects rows by index, the current one being the first.
  void Select(std::initializer_list<int> Rows) {
    // Adds to what is already selected: Select({1}) followed by Select({0}) leaves both rows
    // selected.
    for (int row : Rows) Selection.Append(fRows[row]);
  }

private:
  // Members are destroyed from the last to the first, so the context goes before the action it was
  // given, and the view before the table it was selected from. Keep this order when adding
  // members.
  table::VyxPtr<table::TVyxTable> fTable;
  std::vector<table::TVyxRecord*> fRows;
  table::VyxPtr<table::TVyxView> fView;
  controls::TVyxBrowseAction fAction;
  rtl::Ref<controls::TVyxBrowseContext> fBrowse;
};

// A test sets the facts in host.In, runs states.Refresh(host) and reads the actions back through A
// or State. Nothing changes before Refresh is called, and the facts of one step carry over to the
// next within a test.
class MainActionStates : public ::testing::Test {
protected:
  // The order matters: the actions must be in the list before CopyWindow can be looked up for the
  // window menu and before Bind receives the list. Ready comes last, so each test starts with a
  // session that is up and no window.
  void SetUp() override {
    EnsureFormsApplication();
    AddMainActions(&owner, list);
    moveToSheet.addAction(S("Sheet 1"));
    markWith.addAction(S("Red"));
    // The window menu gets a fixed command, the named separator and two window entries. The
    // separator marks where the run-time part begins, so only the two entries after it may be
    // removed.
    window.addAction(FindMainAction(list, S("CopyWindow")));
    window.addSeparator()->setObjectName(S("WindowListSeparator"));
    window.addAction(S("Securities"));
    window.addAction(S("Trades"));
    states.Bind(list, TRunTimeMenus{&moveToSheet, &markWith, &window});
    Ready();
  }

  // Both facts are needed for a ready session: state 4 alone, without Initialized, still counts as
  // initialising in the tables below. The offline facts are left as they are.
  void Ready() {
    host.In.ClientState = 4;
    host.In.Initialized = true;
    host.In.InitNone = false;
  }
  void NotReady() {
    host.In.ClientState = 0;
    host.In.Initialized = false;
    host.In.InitNone = true;
  }
  // Sets both facts together, null meaning that no window is active. A chart is active without a
  // browser, so a test that needs one sets the facts itself.
  void Show(table::IVyxBrowser* Window) {
    host.In.Browser = Window;
    host.In.WindowActive = Window != nullptr;
  }
  // Callers use the result at once, so Name must be one that AddMainActions registers.
  QAction* A(const char* Name) { return FindMainAction(list, S(Name)); }
  // "V" visible, "E" enabled, "C" checked, each or "-".
  QString State(const char* Name) {
    // A visible, enabled command that is not checked reads "VE-"; one that is visible and checked
    // but disabled reads "V-C".
    QAction* a = A(Name);
    return QString(a->isVisible() ? u'V' : u'-') + (a->isEnabled() ? u'E' : u'-') + (a->isChecked() ? u'C' : u'-');
  }

  // The application comes before the menus.
  struct Application {
    // Members are made in the order of declaration and before SetUp runs, so the call in SetUp
    // would come too late for the QMenu members. This one has to stay above them.
    Application() { EnsureFormsApplication(); }
  } application;
  QObject owner;
  foundation::TActionList list;
  QMenu moveToSheet, markWith, window;
  // Declared after the list and the menus it is bound to, so it is destroyed before them.
  TMainActionStates states;
  FakeHost host;
};

TEST_F(MainActionStates, WindowAndFilterCommandsHideWhenTheSessionIsNeitherReadyNorOffline) {
  TableWindow secs("SECURITIES", {"N"});
  Show(&secs);
  // These facts stay the same through the four cases, so a command that appears or disappears does
  // so because of the session fields alone.
  host.In.Duplicatable = host.In.Closable = true;
  host.In.ManagerRegular = true;
  host.In.SheetWindows = 2;
  host.In.FilterHasParams = true;
  struct Case {
    const char* What;
    int ClientState;
    bool Initialized, Offline;
    bool Shown;
  };
  // The commands show when state 4 and Initialized come together, or when Offline is set. State 4
  // by itself is not enough, and offline needs neither of the two.
  const Case cases[] = {
      {"not ready", 0, false, false, false},
      {"logged on, still initialising", 4, false, false, false},
      {"ready", 4, true, false, true},
      {"offline", 0, false, true, true},
  };
  const char* const commands[] = {"FilterActive", "FilterBuilder", "FilterColumn", "CopyWindow",  "CloseWindow",
                                  "TileWindows",  "CascadeWindows", "RearrangeWindows", "AlwaysOnTop", "SetupSheets",
                                  "NewSheet",     "TableFind",     "ExportToFile", "ExportToClipboard", "CopyObject",
                                  "CopyCell",     "SetupStyles",   "UseValueSets"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    host.In.ClientState = c.ClientState;
    host.In.Initialized = c.Initialized;
    host.In.Offline = c.Offline;
    states.Refresh(host);
    for (const char* name : commands) EXPECT_EQ(A(name)->isVisible(), c.Shown) << name;
    // The first case has emptied both menus and nothing refills them, yet they show again once the
    // session is ready: their visibility follows the session and not their contents.
    EXPECT_EQ(moveToSheet.menuAction()->isVisible(), c.Shown);
    EXPECT_EQ(markWith.menuAction()->isVisible(), c.Shown);
    // Copying a window needs the session itself, not the offline one.
    EXPECT_EQ(A("CopyWindow")->isEnabled(), c.ClientState == 4 && c.Initialized);
    if (!c.Shown) {
      // The items built at run time are gone; the window menu's fixed ones stay.
      EXPECT_TRUE(moveToSheet.isEmpty());
      EXPECT_TRUE(markWith.isEmpty());
      // Four items less the two window entries. The second case runs over menus already cut, so a
      // repeated removal must not touch the fixed part. The count is asserted because the next
      // line indexes into the list.
      ASSERT_EQ(window.actions().size(), 2);
      EXPECT_EQ(window.actions()[1]->objectName(), S("WindowListSeparator"));
    }
  }
}

TEST_F(MainActionStates, ActiveWindowDecidesTheDataAndWindowCommands) {
  TableWindow secs("SECURITIES", {"N", "N"});
  TableWindow empty("SECURITIES", {});
  struct Case {
    const char* What;
    table::IVyxBrowser* Browser;
    bool WindowActive, Chart;
    const char* Find;        // TableFind
    const char* Export;      // ExportToFile
    const char* CopyCell;
    const char* CopyObject;
    const char* FilterBuilder;
  };
  // TableFind and CopyCell need a current row, so the empty table turns them off. Exporting needs
  // only an active window, be it an empty table or a chart. CopyObject works on a chart alone, and
  // FilterBuilder is hidden there, while without a window it is merely disabled.
  const Case cases[] = {
      {"no window", nullptr, false, false, "V--", "V--", "V--", "V--", "V--"},
      {"a table window with a row", &secs, true, false, "VE-", "VE-", "VE-", "V--", "VE-"},
      {"a table window without rows", &empty, true, false, "V--", "VE-", "V--", "V--", "VE-"},
      {"a chart", nullptr, true, true, "V--", "VE-", "V--", "VE-", "---"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    host.In.Browser = c.Browser;
    host.In.WindowActive = c.WindowActive;
    host.In.ChartActive = c.Chart;
    states.Refresh(host);
    EXPECT_EQ(State("TableFind"), S(c.Find));
    EXPECT_EQ(State("ExportToFile"), S(c.Export));
    // Both export commands share one column of the table, as they must switch together.
    EXPECT_EQ(State("ExportToClipboard"), S(c.Export));
    EXPECT_EQ(State("CopyCell"), S(c.CopyCell));
    EXPECT_EQ(State("CopyObject"), S(c.CopyObject));
    EXPECT_EQ(State("FilterBuilder"), S(c.FilterBuilder));
  }
}

TEST_F(MainActionStates, FiltersOfTheActiveTableWindow) {
  TableWindow plain("SECURITIES", {"N"});
  TableWindow noFilters("SECURITIES", {"N"}, true);
  struct Case {
    const char* What;
    TableWindow* Window;
    bool HasParams, Active, Filterable;
    const char* FilterActive;
    const char* FilterColumn;
  };
  // FilterActive is enabled by the filter having parameters and checked by the filter being on.
  // FilterColumn needs a filterable column and a context that allows filters: the third case fails
  // the first condition, the last case only the second.
  const Case cases[] = {
      {"no filter", &plain, false, false, true, "V--", "VE-"},
      {"a filter, off", &plain, true, false, true, "VE-", "VE-"},
      {"a filter, on", &plain, true, true, false, "VEC", "V--"},
      {"a context without filters", &noFilters, true, true, true, "VEC", "V--"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Show(c.Window);
    host.In.FilterHasParams = c.HasParams;
    host.In.FilterActive = c.Active;
    host.In.ColumnFilterable = c.Filterable;
    states.Refresh(host);
    EXPECT_EQ(State("FilterActive"), S(c.FilterActive));
    EXPECT_EQ(State("FilterColumn"), S(c.FilterColumn));
  }
}

TEST_F(MainActionStates, SecuritiesAndFoundSecuritiesWindows) {
  TableWindow secs("SECURITIES", {"N", "N"});
  TableWindow found("SYS_SEARCHRESULTS", {"N"});
  TableWindow boards("BOARDS", {"N"});
  host.In.ValueSetsWritable = true;
  host.In.UseValueSets = true;
  struct Case {
    const char* What;
    TableWindow* Window;
    bool Derivatives;
    const char* Hide;   // ExcludeSecsFromValueSet
    const char* Show;   // IncludeSecsInValueSet
    bool MarkWith;
  };
  // Excluding is offered on SECURITIES outside a derivatives market, including only on the search
  // results. The MarkWith menu goes by the table alone, so the derivatives flag leaves it visible.
  // UseValueSets does not depend on the window and stays the same in all four cases.
  const Case cases[] = {
      {"securities", &secs, false, "VE-", "---", true},
      {"securities of a derivatives market", &secs, true, "---", "---", true},
      {"found securities", &found, false, "---", "VE-", false},
      {"boards", &boards, false, "---", "---", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Show(c.Window);
    host.In.FoOrCommodity = c.Derivatives;
    states.Refresh(host);
    EXPECT_EQ(State("ExcludeSecsFromValueSet"), S(c.Hide));
    EXPECT_EQ(State("IncludeSecsInValueSet"), S(c.Show));
    EXPECT_EQ(markWith.menuAction()->isVisible(), c.MarkWith);
    EXPECT_EQ(State("UseValueSets"), S("VEC"));
  }
  // The marks need the current row among the selected ones.
  Show(&secs);
  // Row 1 is selected while row 0 is current, so the marks are off.
  secs.Select({1});
  states.Refresh(host);
  EXPECT_FALSE(markWith.menuAction()->isEnabled());
  // Row 0 joins row 1 in the selection. The marks come on although several rows are selected; it
  // is enough that the current one is among them.
  secs.Select({0});
  states.Refresh(host);
  EXPECT_TRUE(markWith.menuAction()->isEnabled());
  // A read-only storage: the data sets can be seen but not switched.
  host.In.ValueSetsWritable = false;
  states.Refresh(host);
  EXPECT_EQ(State("UseValueSets"), S("V-C"));
  EXPECT_FALSE(A("ExcludeSecsFromValueSet")->isVisible());
}

TEST_F(MainActionStates, TradeTimeEventsByRowsAndStatus) {
  // The commands checked here are kept hidden from a Trader, so the role has to be set before the
  // first pass.
  states.SetUserRole(S("TechAdmin"));
  host.In.TradeTimeConfirmation = true;
  struct Case {
    const char* What;
    std::initializer_list<const char*> Statuses;
    std::initializer_list<int> Selected;
    const char* Edit;
    const char* Change;
    const char* Confirm;
    const char* Reset;
  };
  // Editing needs a single row whose status is not L. Changing the time needs only a row.
  // Confirming takes a single row with status U, so the fifth case refuses it although one of its
  // two selected rows has that status. Resetting refuses a single L row but accepts several rows
  // whatever their status, as the sixth case shows.
  const Case cases[] = {
      {"one waiting event", {"W"}, {}, "VE-", "VE-", "V--", "VE-"},
      {"one event to confirm", {"U"}, {}, "VE-", "VE-", "VE-", "VE-"},
      {"one event of the past", {"L"}, {}, "V--", "VE-", "V--", "V--"},
      {"the current row alone selected", {"W", "W"}, {0}, "VE-", "VE-", "V--", "VE-"},
      {"several rows selected", {"W", "W", "U"}, {0, 2}, "V--", "VE-", "V--", "VE-"},
      {"several rows of the past", {"L", "L"}, {0, 1}, "V--", "VE-", "V--", "VE-"},
      {"no rows", {}, {}, "V--", "V--", "V--", "V--"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TableWindow times("TRADETIME", c.Statuses);
    // With an empty list nothing is selected and the commands go by the current row, which gives
    // the same result as selecting that row alone.
    times.Select(c.Selected);
    Show(&times);
    states.Refresh(host);
    EXPECT_EQ(State("AdminTimeEdit"), S(c.Edit));
    EXPECT_EQ(State("AdminTimeChangeTime"), S(c.Change));
    EXPECT_EQ(State("AdminTimeConfirm"), S(c.Confirm));
    EXPECT_EQ(State("AdminTimeReset"), S(c.Reset));
    // A trade-time window allows a new event even without rows. The session events also need a
    // source of securities, which is not set until after the loop.
    EXPECT_TRUE(A("AdminTimeSet")->isEnabled());
    EXPECT_FALSE(A("AdminTimeSecNormal")->isEnabled());
    // The window ends with this turn of the loop while the host lives on, so it is taken out and a
    // pass run without it first.
    Show(nullptr);
    states.Refresh(host);
  }
  // New events and session events from a window offering securities.
  TableWindow secs("SECURITIES", {"N"});
  Show(&secs);
  states.Refresh(host);
  EXPECT_FALSE(A("AdminTimeSet")->isEnabled());
  // Showing a SECURITIES table is not enough by itself; this fact is what turns on both the new
  // event and the session events.
  host.In.SecuritySource = true;
  states.Refresh(host);
  EXPECT_TRUE(A("AdminTimeSet")->isEnabled());
  EXPECT_TRUE(A("AdminTimeSecNormal")->isEnabled());
  EXPECT_TRUE(A("AdminTimeSecClose")->isEnabled());
  // Without the confirmation column the command is not offered at all.
  host.In.TradeTimeConfirmation = false;
  states.Refresh(host);
  EXPECT_FALSE(A("AdminTimeConfirm")->isVisible());
}

TEST_F(MainActionStates, OwnTablesOfTheMainWindow) {
  states.SetUserRole(S("Trader"));
  struct Case {
    const char* What;
    const char* Table;
    std::initializer_list<const char*> Rows;
    std::initializer_list<int> Selected;
    bool ReadOnly;
    // ViewTransParams, ValidationEdit, ValidationDelete, ValidationDeleteAll,
    // ScheduleAppend, ScheduleModify, ScheduleRemove, SecTotals
    const char* Enabled;
  };
  // The digits follow the order of names: "01110001" means ValidationEdit, ValidationDelete,
  // ValidationDeleteAll and SecTotals. Editing needs the current row alone, deleting needs it
  // among the selected ones, and deleting all needs just a row. A read-only file turns off all
  // three. ScheduleAppend works on an empty schedule, while SecTotals needs a row in whichever
  // table is shown.
  const Case cases[] = {
      {"transaction log", "SYS_TRANSLOG", {"N"}, {}, false, "10000001"},
      {"validation, one row", "SYS_VALIDATION", {"N"}, {}, false, "01110001"},
      {"validation, another row selected", "SYS_VALIDATION", {"N", "N"}, {1}, false, "00010001"},
      {"validation, current among several", "SYS_VALIDATION", {"N", "N"}, {0, 1}, false, "00110001"},
      {"validation, read-only file", "SYS_VALIDATION", {"N"}, {}, true, "00000001"},
      {"validation, empty", "SYS_VALIDATION", {}, {}, false, "00000000"},
      {"schedule", "SYS_SCHEDULE", {"N"}, {}, false, "00001111"},
      {"schedule, empty", "SYS_SCHEDULE", {}, {}, false, "00001000"},
  };
  const char* const names[] = {"ViewTransParams", "ValidationEdit", "ValidationDelete", "ValidationDeleteAll",
                               "ScheduleAppend",  "ScheduleModify", "ScheduleRemove",   "SecTotals"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // Inside the loop this name hides the fixture's window menu.
    TableWindow window(c.Table, c.Rows);
    window.Select(c.Selected);
    Show(&window);
    host.In.ValidationReadOnly = c.ReadOnly;
    states.Refresh(host);
    QString enabled;
    for (const char* name : names) enabled += A(name)->isEnabled() ? u'1' : u'0';
    EXPECT_EQ(enabled, S(c.Enabled));
    // Setting up and adding depend on the read-only flag and not on the table shown, so they are
    // checked the same way in every case.
    EXPECT_EQ(A("ValidationSetup")->isEnabled(), !c.ReadOnly);
    EXPECT_EQ(A("ValidationAdd")->isEnabled(), !c.ReadOnly);
    Show(nullptr);
    states.Refresh(host);
  }
}

TEST_F(MainActionStates, SessionProgramAndSheetCommands) {
  struct Case {
    const char* What;
    int ClientState;
    bool Initialized, InitNone, Offline, Pending, Attempted, Logging, UpToDate;
    const char* Preferences;
    const char* ServerInfo;
    const char* Snapshot;
    const char* Reminder;
  };
  // Preferences is off from the start of a logon until the session is ready. ServerInfo shows from
  // state 4 on or offline, and is enabled by an attempted connection or, offline, by logging. The
  // snapshot command disappears while a switch to offline is pending. The reminder shows in the
  // one case where the client is not up to date.
  const Case cases[] = {
      {"before the logon", 0, false, true, false, false, false, false, true, "VE-", "---", "---", "---"},
      {"logging on", 2, false, false, false, false, true, false, true, "V--", "---", "---", "---"},
      {"logged on, initialising", 4, false, false, false, false, true, false, true, "V--", "VE-", "VE-", "---"},
      {"ready, an update waits", 4, true, false, false, false, true, false, false, "VE-", "VE-", "VE-", "VE-"},
      {"ready, never attempted", 4, true, false, false, false, false, false, true, "VE-", "V--", "VE-", "---"},
      {"offline with logging", 0, false, true, true, false, false, true, true, "VE-", "VE-", "VE-", "---"},
      {"offline without logging", 0, false, true, true, false, false, false, true, "VE-", "V--", "VE-", "---"},
      {"switching to offline", 4, true, false, false, true, true, false, true, "VE-", "VE-", "---", "---"},
  };
  // Both stay on through the table, so that the session decides there; they are turned off after
  // it.
  host.In.SetupClass = true;
  host.In.AllowSnapshot = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    host.In.ClientState = c.ClientState;
    host.In.Initialized = c.Initialized;
    host.In.InitNone = c.InitNone;
    host.In.Offline = c.Offline;
    host.In.OfflinePending = c.Pending;
    host.In.ConnectAttempted = c.Attempted;
    host.In.OfflineLogging = c.Logging;
    host.In.ClientUpToDate = c.UpToDate;
    states.Refresh(host);
    EXPECT_EQ(State("Preferences"), S(c.Preferences));
    EXPECT_EQ(State("ServerInfo"), S(c.ServerInfo));
    EXPECT_EQ(State("SaveSessionSnapshot"), S(c.Snapshot));
    EXPECT_EQ(State("UpdateReminder"), S(c.Reminder));
  }
  // The last case left Preferences enabled, so it is this fact that disables it now.
  host.In.SetupClass = false;
  host.In.AllowSnapshot = false;
  states.Refresh(host);
  EXPECT_FALSE(A("Preferences")->isEnabled());
  EXPECT_FALSE(A("SaveSessionSnapshot")->isVisible());
  EXPECT_FALSE(A("HelpAbout")->isEnabled());
  host.In.AboutClass = true;
  host.In.FullScreen = true;
  // The flags stand in the order NextSheet, PrevSheet, FirstSheet, LastSheet, BackSheet. The
  // alternating values give "10101" and would expose a shifted index, though not a reversed order.
  host.In.CanChooseLayer = {true, false, true, false, true};
  host.In.WindowActive = host.In.OnTopSheet = true;
  states.Refresh(host);
  EXPECT_TRUE(A("HelpAbout")->isEnabled());
  EXPECT_TRUE(A("Full_Screen")->isChecked());
  // In full-screen mode the command is checked and hidden at the same time.
  EXPECT_FALSE(A("Full_Screen")->isVisible());
  EXPECT_TRUE(A("AlwaysOnTop")->isChecked());
  QString sheets;
  for (const char* name : {"NextSheet", "PrevSheet", "FirstSheet", "LastSheet", "BackSheet"})
    sheets += A(name)->isEnabled() ? u'1' : u'0';
  EXPECT_EQ(sheets, S("10101"));
  // Arranging needs the regular state and windows on the active sheet.
  host.In.ManagerRegular = true;
  states.Refresh(host);
  EXPECT_FALSE(A("TileWindows")->isEnabled());
  // A single window is enough for both arranging commands; the regular state without it was not.
  host.In.SheetWindows = 1;
  states.Refresh(host);
  EXPECT_TRUE(A("TileWindows")->isEnabled());
  EXPECT_TRUE(A("RearrangeWindows")->isEnabled());
}

TEST_F(MainActionStates, CommandsOfOtherRolesStayHidden) {
  // Status U on the current row, together with the confirmation column, meets the other conditions
  // of AdminTimeConfirm, so where it is hidden the role is the reason.
  TableWindow times("TRADETIME", {"U"});
  Show(&times);
  host.In.TradeTimeConfirmation = true;
  // The rights turn everything on; the pass keeps what the role may not use hidden.
  const auto showAll = [this] {
    for (QAction* action : list.Actions()) action->setVisible(true);
  };
  struct Case {
    const char* Role;
    const char* Shown;
    const char* Hidden;
  };
  // Each list is split at its commas. Adjacent string literals are joined as they stand, so a
  // literal that continues on the next line must end with a comma, or two names would run
  // together. ClearAdmin may change and reset times but not confirm them, though the row shown is
  // waiting for that.
  const Case cases[] = {
      {"Trader", "OrderPacket,SaveToPacket,AcceptPacket,ValidationSetup,ValidationView,AllTrades,SendMsg",
       "AdminMsgPacket,AdminTimeSet,AdminTimeEdit,AdminTimeChangeTime,AdminTimeConfirm,AdminTimeReset,"
       "AdminTimeSecNormal,AdminTimeSecClose,FirmFilterList,FilterByFirm,Schedule,RiskFirms,OneOrderInfo,"
       "OneOrderBrowse,ViewPurgedOrders"},
      {"TechAdmin", "AdminMsgPacket,AdminTimeSet,AdminTimeConfirm,FirmFilterList,Schedule,RiskFirms,SendMsg",
       "OrderPacket,SaveToPacket,AcceptPacket,ValidationSetup,AllTrades"},
      {"ClearAdmin", "AdminTimeChangeTime,AdminTimeReset", "AdminTimeConfirm"},
      {"", "SendMsg,Secs", "OrderPacket,AdminMsgPacket,AdminTimeConfirm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Role);
    // The same states object serves all four roles, so a new role must fully replace the one
    // before it. Refresh has to come after showAll, as it is the pass that hides the foreign
    // commands again.
    states.SetUserRole(S(c.Role));
    showAll();
    states.Refresh(host);
    for (const QString& name : S(c.Shown).split(u','))
      EXPECT_TRUE(A(name.toLatin1().constData())->isVisible()) << name.toStdString();
    for (const QString& name : S(c.Hidden).split(u','))
      EXPECT_FALSE(A(name.toLatin1().constData())->isVisible()) << name.toStdString();
  }
}

TEST_F(MainActionStates, APassWritesOnlyWhatChanged) {
  TableWindow secs("SECURITIES", {"N"});
  Show(&secs);
  // The first pass brings the actions to their final state before anything is counted.
  states.Refresh(host);
  int changes = 0;
  for (QAction* action : list.Actions()) QObject::connect(action, &QAction::changed, [&] { ++changes; });
  states.Refresh(host);
  states.Refresh(host);
  EXPECT_EQ(changes, 0);
  // Taking the window away must produce signals; this proves that the counter is connected and
  // that the zero above means something.
  Show(nullptr);
  states.Refresh(host);
  EXPECT_GT(changes, 0);
}

TEST_F(MainActionStates, DecidesExactlyItsOwnCommands) {
  const QList<QAction*> actions = list.Actions();
  int decided = 0;
  for (int i = 0; i < actions.size(); ++i) {
    const QString name = actions[i]->objectName();
    bool named = false;
    // The ids run from 0 to idCount - 1 without gaps, and each has the object name of its action.
    // Decides takes the action's position in the list, so i must index the same order that Bind
    // received.
    for (int id = 0; id < TMainActionStates::idCount; ++id)
      named = named || name == QLatin1String(TMainActionStates::Name(TMainActionStates::TId(id)));
    EXPECT_EQ(states.Decides(i), named) << name.toStdString();
    decided += named;
  }
  // An id whose name matches no action would pass the loop unnoticed, but it makes this sum fall
  // short of idCount.
  EXPECT_EQ(decided, int(TMainActionStates::idCount));
  // The generic update decides the commands that follow the session and the roles.
  for (const char* name : {"Connect", "SendMsg", "Secs", "OrderPacket", "CopyGroup", "FilterByFirm", "RefreshTable"})
    EXPECT_FALSE(states.Decides(int(actions.indexOf(A(name))))) << name;
}

}  // namespace main_action_states_test
}  // namespace shell
