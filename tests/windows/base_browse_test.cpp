// The table window over a real store: displaying without a trading-system
// facade, the four window filters and the user filter's columns owned by the
// link filter, the caption's forms, rebinding a late-bound window once its
// table exists (columns, styles and order kept), and a screenshot of a
// filtered, sorted window.
#include "windows/base_browse.h"

#include "browse_test_world.h"
#include "forms/forms_test_helpers.h"
#include "rtl/xml_document.h"
#include "table/params.h"
#include "table/view.h"
#include "table/view_filter.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

namespace windows::browse_testing {
namespace {

TEST(TableWindow, DisplaysWithoutAFacadeSortedAndUnreferenced) {
  BrowseWorld w;
  controls::TVyxBrowseAction* action = w.Browse("Orders", "ORDERS", "Orders");
  // NOSUCH stands between two real columns, so the check below also shows that the columns after
  // an unknown one survive.
  action->SetOrder(S("SECCODE desc,NOSUCH,ORDERNO"));
  TfrBaseBrowse* window = w.Open(action);

  // Without a facade the view number and the message object stay at zero and null. The source view
  // must exist all the same, because the rows come straight from the store's table.
  EXPECT_EQ(window->ViewID(), 0);
  EXPECT_EQ(window->HBMsg(), nullptr);
  ASSERT_NE(window->SourceView(), nullptr);
  EXPECT_EQ(window->SourceView()->Info(), 0);
  // A column the table lacks is dropped from the order.
  EXPECT_EQ(window->Context()->GetOrder(), S("SECCODE desc,ORDERNO"));
  // SECCODE descending puts the SBER orders 1 and 4 first and the GAZP orders 2 and 5 last. Within
  // one code the second key, ORDERNO ascending, decides, so 4 follows 1 and 5 follows 2.
  EXPECT_EQ(BrowseWorld::Cells(window, "ORDERNO"), QStringList({"1", "4", "3", "2", "5"}));
  EXPECT_EQ(BrowseWorld::VisibleColumns(window), QStringList({"ORDERNO", "SECCODE", "PRICE", "QTY"}));
  EXPECT_EQ(window->Caption(), S("5 - Orders"));
  EXPECT_TRUE(window->CanBePrinted());
  EXPECT_EQ(window->LayoutCode(), S("Orders"));
  EXPECT_EQ(window->ChildClass()->LayoutName(), S("Table"));
  EXPECT_TRUE(window->ChildClass()->Behaviour().Contains(cbContextRequired));
  EXPECT_TRUE(window->ChildClass()->Behaviour().Contains(cbDuplicatable));

  // Rows follow the table; the caption's count follows the grid.
  w.orders->Insert({rtl::Variant(6), V("AFLT"), rtl::Variant(60.0), rtl::Variant(2)});
  // The caption is read only after this call. The inserted row takes the count from 5 to 6.
  window->Refresh(false);
  EXPECT_EQ(window->Caption(), S("6 - Orders"));
}

// Each case opens its own window from a new action, with the options set before Open because the
// grid, header and refresh button are set up from them while the window binds to its table.
TEST(TableWindow, BindingTurnsBrowseOptionsIntoGridOptions) {
  BrowseWorld w;
  struct Case {
    table::TVyxBrowseOptions Options;
    // The expected state of, in this order, the grid's row highlight, its multiple selection, the
    // header's filter combobox and the refresh button.
    bool RowHilight, MultiSelect, Combobox, Refresh;
  };
  // Multiple selection wins over the row highlight: the second case asks for both and must get
  // only the selection. The combobox is there unless boNoFilters is given, and the refresh button
  // shows only with boRefreshable.
  const Case cases[] = {
      {table::TVyxBrowseOptions{table::boRowHilight}, true, false, true, false},
      {table::TVyxBrowseOptions{table::boRowHilight, table::boMultiSelect}, false, true, true, false},
      {table::TVyxBrowseOptions{table::boNoFilters, table::boRefreshable}, false, false, false, true},
  };
  for (const Case& c : cases) {
    controls::TVyxBrowseAction* action = w.Browse("Orders", "ORDERS");
    action->SetOptions(c.Options);
    TfrBaseBrowse* window = w.Open(action);
    const controls::TDrunGridOptions grid = window->Grid()->Options();
    EXPECT_EQ(grid.Contains(controls::dgoRowHilight), c.RowHilight);
    EXPECT_EQ(grid.Contains(controls::dgoMultiSelect), c.MultiSelect);
    EXPECT_FALSE(grid.Contains(controls::dgoDragRows));  // no master relation
    const controls::TDrunHeaderOptions header = window->Grid()->Header()->Options();
    EXPECT_EQ(header.Contains(controls::dhoCombobox), c.Combobox);
    EXPECT_TRUE(header.Contains(controls::dhoWordWrap));
    EXPECT_EQ(window->RefreshTable()->isVisible(), c.Refresh);
  }
  // A master of a relation lets its rows be dragged.
  controls::TVyxBrowseAction* master = w.Browse("Orders", "ORDERS");
  controls::TVyxBrowseAction* detail = w.Browse("Trades", "TRADES");
  // The relation is registered before the master's window opens, since the drag option is read
  // right after Open. The detail gets no window at all: being the master of a registered relation
  // is enough.
  w.relations.RegisterRelation(master, S("SECCODE"), detail, S("SECCODE"), rkImplicit, {});
  EXPECT_TRUE(w.Open(master)->Grid()->Options().Contains(controls::dgoDragRows));
}

TEST(TableWindow, WindowFiltersCombineAndOnlyFilledOnesStay) {
  BrowseWorld w;
  controls::TVyxBrowseAction* action = w.Browse("Orders", "ORDERS", "Orders");
  action->SetOrder(S("ORDERNO"));
  TfrBaseBrowse* window = w.Open(action);
  EXPECT_EQ(window->Filters().Count(), 0);  // no parameters: no main filter kept
  EXPECT_EQ(window->MainFilter(), nullptr);

  // The context's parameters: the main filter.
  table::TVyxParam* sec = window->Context()->GetParams()->Add(S("SECCODE"), V("SBER"));
  // An invisible parameter still filters. Visibility matters for the caption, where visible
  // parameters are put in front of the action's own text.
  sec->SetVisible(false);
  EXPECT_NE(window->MainFilter(), nullptr);
  EXPECT_EQ(BrowseWorld::Cells(window, "ORDERNO"), QStringList({"1", "4"}));

  // The user filter, active: QTY above 20.
  table::TVyxFilter* user = window->Context()->GetFilter();
  // The three edits up to LeaveChanges belong together: a new parameter tests for equality until
  // its relation is set, so QTY = 20 must not be taken for the finished filter.
  user->EnterChanges();
  table::TVyxParam* qty = user->Params()->Add(S("QTY"), rtl::Variant(20));
  qty->SetRelation(table::prGT);
  user->SetActive(true);
  user->LeaveChanges();
  ASSERT_NE(window->UserFilter(), nullptr);
  // Both filters must hold at once. The main filter leaves the SBER orders 1 and 4, and of these
  // only order 4 has a QTY above 20.
  EXPECT_EQ(BrowseWorld::Cells(window, "ORDERNO"), QStringList({"4"}));
  EXPECT_TRUE(window->Caption().startsWith(S("* ")));

  // Switched off, the user filter leaves the list.
  user->SetActive(false);
  // UserFilter() tells what is in the window's own list, so it is null for a switched-off filter
  // even though the context still has its filter object.
  EXPECT_EQ(window->UserFilter(), nullptr);
  EXPECT_EQ(BrowseWorld::Cells(window, "ORDERNO"), QStringList({"1", "4"}));

  // Emptying the parameters drops the main filter as well.
  window->Context()->GetParams()->Clear();
  // No Display, Refresh or RequestUpdate comes between Clear and these checks: the window has to
  // follow a change of its parameters by itself, here back to all five rows.
  EXPECT_EQ(window->MainFilter(), nullptr);
  EXPECT_EQ(window->Filters().Count(), 0);
  EXPECT_EQ(window->Grid()->RowCount(), 5);
}

TEST(TableWindow, LinkFilterOwnsTheColumnsItTests) {
  BrowseWorld w;
  TfrBaseBrowse* window = w.Open(w.Browse("Orders", "ORDERS"));
  table::TVyxFilter* user = window->Context()->GetFilter();
  user->EnterChanges();
  user->Params()->Add(S("SECCODE"), V("GAZP"));
  // Disabled before any link exists, so that the check after linking can tell a parameter that was
  // left alone from one that was switched back on. While disabled it takes no part in the filter,
  // and the two GAZP rows remain.
  user->Params()->Add(S("NOSUCH"), V("x"))->SetEnabled(false);
  user->SetActive(true);
  user->LeaveChanges();
  EXPECT_EQ(window->Grid()->RowCount(), 2);

  // The relation's value wins over the user's on the same column.
  window->GetLinkParams()->Add(S("SECCODE"), V("SBER"));
  ASSERT_NE(window->LinkFilter(), nullptr);
  EXPECT_FALSE(user->Params()->Find(S("SECCODE"))->Enabled());
  EXPECT_FALSE(user->Params()->Find(S("NOSUCH"))->Enabled());  // naming no column: left as it was
  EXPECT_EQ(BrowseWorld::Cells(window, "SECCODE"), QStringList({"SBER", "SBER"}));

  // Without the link the user's parameter comes back.
  window->GetLinkParams()->Clear();
  // Clearing the link parameters has to undo two things: the link filter leaves the window, and
  // the user's SECCODE parameter is enabled again, which brings back the two GAZP rows.
  EXPECT_EQ(window->LinkFilter(), nullptr);
  EXPECT_TRUE(user->Params()->Find(S("SECCODE"))->Enabled());
  EXPECT_EQ(BrowseWorld::Cells(window, "SECCODE"), QStringList({"GAZP", "GAZP"}));
}

TEST(TableWindow, CaptionForms) {
  BrowseWorld w;
  // 1,234 rows, for the thousands separator.
  table::TVyxTable* big = w.store->Tables()->Add(S("BIG"));
  big->Columns()->Add(S("N"), table::dtInteger);
  // The value-set cases need this column. It is true in each row, so switching value sets on adds
  // the brackets to the caption without changing the count.
  big->Columns()->Add(S("SYS_INVALUESET"), table::dtBoolean);
  // N runs from 0 to 1233, so the user filter N > 0 used below drops exactly one row and the count
  // goes from 1,234 to 1,233.
  for (int i = 0; i < 1234; ++i) big->Insert({rtl::Variant(i), rtl::Variant(true)});

  struct Case {
    const char* Name;
    table::TVyxBrowseOptions Options;
    bool UserFilter, ValueSets;
    const char* Expected;
  };
  // The user filter's star stays outside the value-set brackets, and the row count goes inside
  // them. boNoRowCount takes away the number with its dash but leaves both marks in place.
  const Case cases[] = {
      {"plain", {}, false, false, "1,234 - Big rows"},
      {"no row count", table::TVyxBrowseOptions{table::boNoRowCount}, false, false, "Big rows"},
      {"user filter", {}, true, false, "* 1,233 - Big rows"},
      {"value sets", {}, false, true, "[1,234 - Big rows]"},
      {"both", {}, true, true, "* [1,233 - Big rows]"},
      {"both, no count", table::TVyxBrowseOptions{table::boNoRowCount}, true, true, "* [Big rows]"},
  };
  for (const Case& c : cases) {
    controls::TVyxBrowseAction* action = w.Browse("Big", "BIG", "Big rows");
    action->SetOptions(c.Options);
    TfrBaseBrowse* window = w.Open(action);
    if (c.UserFilter) {
      table::TVyxFilter* user = window->Context()->GetFilter();
      user->Params()->Add(S("N"), rtl::Variant(0))->SetRelation(table::prGT);
      user->SetActive(true);
    }
    // Called after the user filter is active, so the cases with both marks also show that the
    // second change does not undo the first.
    if (c.ValueSets) window->ValueSetChanged(true, marketdata::TValueSetTypes{marketdata::vstSecs});
    EXPECT_EQ(window->Caption(), S(c.Expected)) << c.Name;
  }
}

TEST(TableWindow, VisibleParametersGoInFrontOfTheActionCaption) {
  BrowseWorld w;
  controls::TVyxBrowseAction* action = w.Browse("Orders", "ORDERS", "Orders");
  // Without the row count the caption consists of the parameter values and the action's caption
  // alone, so the filters' effect on the number of rows cannot disturb the comparison.
  action->SetOptions(table::TVyxBrowseOptions{table::boNoRowCount});
  TfrBaseBrowse* window = w.Open(action);
  window->Context()->GetParams()->Add(S("SECCODE"), V("GAZP"));
  // The caption is compared after an explicit update, here and again after the link parameter is
  // added.
  window->RequestUpdate();
  EXPECT_EQ(window->Caption(), S("GAZP - Orders"));
  window->GetLinkParams()->Add(S("QTY"), rtl::Variant(5));
  window->RequestUpdate();
  // The context's values come first and the link's after them, each followed by a dash: GAZP, then
  // 5, then the action's caption.
  EXPECT_EQ(window->Caption(), S("GAZP - 5 - Orders"));
}

TEST(TableWindow, LateBindingKeepsColumnsStylesAndOrder) {
  BrowseWorld w;
  controls::TVyxBrowseAction* action = w.Browse("Late", "LATE", "Late");
  // With late binding the window may open although the store has no LATE table yet. It then has no
  // source view, and the next checks pin down that state.
  action->SetOptions(table::TVyxBrowseOptions{table::boLateBinding});
  TfrBaseBrowse* window = w.Open(action);
  EXPECT_EQ(window->ViewID(), 0);
  EXPECT_EQ(window->SourceView(), nullptr);

  // The desktop's node arrives before the table exists.
  rtl::XmlDocument doc(S("Window"));
  doc.DocumentElement().SetAttribute(S("Code"), S("Late"));
  // The node differs from the table created below in each point that is checked later: PRICE
  // stands before SECCODE, QTY is not listed, SECCODE is fixed, and the highlight step and sort
  // order are given.
  doc.LoadFromText(
      S("<Window Code=\"Late\"><Template>"
        "<Columns><Column Name=\"PRICE\"/><Column Name=\"SECCODE\" Fixed=\"1\"/></Columns>"
        "<Styles HiliteStep=\"3\"/><Order>PRICE desc</Order></Template></Window>"));
  window->LoadLayout(doc.DocumentElement(), lmComplete);
  EXPECT_EQ(window->SourceView(), nullptr);

  // The columns and rows are all in place before RequestUpdate, the call that lets the window find
  // its table and bind to it.
  table::TVyxTable* late = w.store->Tables()->Add(S("LATE"));
  late->Columns()->Add(S("SECCODE"), table::dtAnsiString)->SetLength(12);
  late->Columns()->Add(S("PRICE"), table::dtDouble);
  late->Columns()->Add(S("QTY"), table::dtInteger);
  late->Insert({V("SBER"), rtl::Variant(100.0), rtl::Variant(1)});
  late->Insert({V("GAZP"), rtl::Variant(150.0), rtl::Variant(2)});
  window->RequestUpdate();

  ASSERT_NE(window->SourceView(), nullptr);
  EXPECT_EQ(window->Context()->GetTable(), late);
  // The loaded node wins over the table's own layout: PRICE comes first although the table
  // declares SECCODE first, and QTY stays hidden because the node does not name it.
  EXPECT_EQ(BrowseWorld::VisibleColumns(window), QStringList({"PRICE", "SECCODE"}));
  EXPECT_TRUE(window->Grid()->Columns()->Find(S("SECCODE"))->Options().Contains(controls::dcoFixed));
  EXPECT_EQ(window->Grid()->HiliteStep(), 3);
  EXPECT_EQ(window->Context()->GetOrder(), S("PRICE desc"));
  // PRICE descending puts GAZP at 150 before SBER at 100, the reverse of the order in which the
  // rows were inserted.
  EXPECT_EQ(BrowseWorld::Cells(window, "SECCODE"), QStringList({"GAZP", "SBER"}));
}

TEST(TableWindow, CheckMarkColumnShowsFixedAndFiftyWide) {
  BrowseWorld w;
  table::TVyxTable* marks = w.store->Tables()->Add(S("MARKS"));
  marks->Columns()->Add(S("N"), table::dtInteger);
  marks->Columns()->Add(S("SYS_CHECKMARK.TEXT"), table::dtAnsiString)->SetLength(1);
  marks->Insert({rtl::Variant(1), V("")});
  controls::TVyxBrowseAction* action = w.Browse("Marks", "MARKS");
  // Listing only N keeps the check mark column out of sight at first, so its appearance can only
  // come from ShowCheckMarkColumn.
  action->SetFields({S("N")});
  TfrBaseBrowse* window = w.Open(action);
  EXPECT_EQ(BrowseWorld::VisibleColumns(window), QStringList({"N"}));
  window->ShowCheckMarkColumn();
  controls::TVyxGridColumn* column = window->Grid()->Columns()->Find(S("SYS_CHECKMARK.TEXT"));
  EXPECT_TRUE(column->Visible());
  EXPECT_TRUE(column->Options().Contains(controls::dcoFixed));
  EXPECT_EQ(column->Width(), 50);
  // Showing the column also moves it to the front, although the table declares it after N.
  EXPECT_EQ(BrowseWorld::VisibleColumns(window), QStringList({"SYS_CHECKMARK.TEXT", "N"}));
}

TEST(TableWindow, ATableFreedUnderTheWindowTakesItsViewAlong) {
  BrowseWorld w;
  table::TVyxTable* temp = w.store->Tables()->Add(S("TEMP"));
  temp->Columns()->Add(S("N"), table::dtInteger);
  temp->Insert({rtl::Variant(1)});
  TfrBaseBrowse* window = w.Open(w.Browse("Temp", "TEMP"));
  // The parameter gives the window a main filter, so the table is freed while a filter is in use
  // on the view.
  window->Context()->GetParams()->Add(S("N"), rtl::Variant(1));
  ASSERT_NE(window->SourceView(), nullptr);
  // From here on temp points to freed memory and must not be used. The window has to drop its
  // source view by itself.
  table::TVyxItem::Free(temp);
  EXPECT_EQ(window->SourceView(), nullptr);
  EXPECT_FALSE(window->CanBePrinted());
  // Refreshing and closing must both work with no source view left, without reaching for the freed
  // table.
  window->Refresh(true);
  delete window->Frame();
}

TEST(TableWindow, AWindowFreesTheViewsItLetsGo) {
  BrowseWorld w;
  // The checks are relative to this count, so they hold whatever views the table had before the
  // window opened.
  const int before = w.orders->Views()->Count();
  TfrBaseBrowse* window = w.Open(w.Browse("Orders", "ORDERS"));
  window->Context()->GetParams()->Add(S("SECCODE"), V("SBER"));
  EXPECT_EQ(w.orders->Views()->Count(), before + 1);
  window->Display();  // a new source view in place of the old one
  EXPECT_EQ(w.orders->Views()->Count(), before + 1);
  // The replacement view must be filtered like the old one: the SECCODE parameter still leaves the
  // two SBER rows.
  EXPECT_EQ(window->Grid()->RowCount(), 2);
  // Deleting the frame closes the window in it, so window must not be used after this line.
  delete window->Frame();
  EXPECT_EQ(w.orders->Views()->Count(), before);
  // No view is left to ask the closed window's filters about new rows.
  w.orders->Insert({rtl::Variant(7), V("SBER"), rtl::Variant(99.0), rtl::Variant(3)});
  EXPECT_EQ(w.orders->Records()->Count(), 6);
}

TEST(TableWindow, ScreenshotOfAFilteredSortedWindow) {
  BrowseWorld w;
  controls::TVyxBrowseAction* action = w.Browse("Orders", "ORDERS", "Orders");
  action->SetOrder(S("PRICE desc"));
  TfrBaseBrowse* window = w.Open(action);
  table::TVyxFilter* user = window->Context()->GetFilter();
  user->Params()->Add(S("PRICE"), rtl::Variant(1000.0))->SetRelation(table::prLT);
  user->SetActive(true);
  // PRICE below 1000 drops order 3, and the other four come with the dearest first. The caption
  // then counts these four, not the table's five.
  EXPECT_EQ(BrowseWorld::Cells(window, "ORDERNO"), QStringList({"2", "5", "4", "1"}));
  EXPECT_EQ(window->Caption(), S("* 4 - Orders"));
  // The size is fixed just before the picture is taken, so the screenshot does not depend on the
  // size the window opened with.
  window->Frame()->resize(420, 170);
  SaveScreenshot(window->Frame(), S("table_window.png"));
}

}  // namespace
}  // namespace windows::browse_testing
