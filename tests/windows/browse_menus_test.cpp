// The table window's menus: which columns may be filtered (lengths 256 and
// 257, a column a relation tests), the caption's least width, the generated
// action items with their default run by double click and Enter only while
// enabled, the header menu over the indicator, fixing moved columns, named
// filters in the Filters menu, and a user's right click on a header, a column
// filter and Ctrl+H.
#include "windows/browse_menus.h"

#include "filter_test_world.h"
#include "foundation/settings/saved_filters.h"
#include "table/params.h"
#include "table/view_filter.h"
#include "table/xml_filters.h"
#include "table_actions/contained_action.h"
#include "forms/task_dialog.h"
#include "windows/column_filter.h"
#include "windows/filter_editors.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeySequence>
#include <QTextEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>


namespace windows::browse_testing {
namespace {

// Opens a Deals window over the filter test data and drives its menus by calling the menu object,
// triggering its items and sending synthetic input. MenusWorld serves the column and filter tests;
// ActionsWorld adds a group of counted actions, which is filled before the window opens because
// OpenDeals hands it to the browse action first. Results are read back from the menu items, the
// window's filter and the cells left in the grid. Tests that need a window build their own world,
// so one test's filter or default action does not reach the next.
struct MenusWorld : FilterWorld {
  TfrBaseBrowse* OpenDeals(table::TVyxActionGroup* Actions = nullptr) {
    controls::TVyxBrowseAction* action = Browse("Deals", "DEALS", "Deals");
    action->SetActions(Actions);
    return Open(action);
  }
  // Handling one event may post another, hence several rounds. processEvents alone does not
  // deliver deferred deletions posted outside a running event loop, so they are sent explicitly to
  // free closed dialogs.
  static void Settle() {
    for (int i = 0; i < 5; ++i) {
      QApplication::processEvents();
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
};

TEST(BrowseMenus, CanFilterTakesShownColumnsUpTo256NotTestedByARelation) {
  MenusWorld w;
  TfrBaseBrowse* window = w.OpenDeals();
  const struct {
    const char* Column;
    bool Filterable;
  } cases[] = {{"NOTE", true}, {"MEMO", false}, {"FIRMNAME", true}, {"SECCODE", true}, {"DEALTIME", true}};
  for (const auto& c : cases) EXPECT_EQ(window->CanFilter(w.Deal(c.Column)), c.Filterable) << c.Column;

  // The header's filter of a column too long to filter by only warns.
  QString warned;
  // Set up before the call that raises the dialog, because that call returns only after the dialog
  // has closed. The handler reads the text first and then closes it; left open, it would block the
  // test.
  OnNextModal<forms::TTaskDialog>([&warned](forms::TTaskDialog* Dialog) {
    warned = Dialog->MainInstruction()->toPlainText();
    Dialog->done(forms::mrClose);
  });
  EXPECT_FALSE(window->Menus()->ShowFieldFilter(controls::TPoint{FilterWorld::CellOf(window, "MEMO"), 0}));
  EXPECT_EQ(warned, S("Cannot filter by MEMO"));
  EXPECT_EQ(window->Menus()->ColumnAdjust->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));

  // A relation's link parameter on SECCODE takes the column away from the
  // user, and the user's criterion on it goes out of use.
  table::TVyxFilter* user = window->Context()->GetFilter();
  // The user's criterion is made and activated before the link exists, so that the link has
  // something to put out of use.
  table::TVyxParam* own = user->Params()->Add();
  own->SetName(S("SECCODE"));
  own->SetValue(V("GAZP"));
  user->SetActive(true);
  table::TVyxParam* link = window->LinkParams()->Add();
  link->SetName(S("SECCODE"));
  link->SetValue(V("SBER"));
  // The link parameters were edited in place, so the window is told explicitly before its state is
  // checked.
  window->LinkParamsChanged();
  EXPECT_FALSE(window->CanFilter(w.Deal("SECCODE")));
  EXPECT_TRUE(window->CanFilter(w.Deal("NOTE")));
  // The criterion stays in the user's list and is only disabled: Find must still return it here.
  EXPECT_FALSE(user->Params()->Find(S("SECCODE"))->Enabled());
  // With true the popup takes the focused column and not the point, so the focus is moved first
  // and the point stays empty. SECCODE and then NOTE show that the item's state is worked out anew
  // at each popup.
  window->Grid()->MoveFocusTo(controls::TPoint{FilterWorld::CellOf(window, "SECCODE"), 0}, false, {});
  window->Menus()->HeaderMenuPopup(true, QPoint());
  EXPECT_FALSE(window->Menus()->HeaderColumnFilter->isEnabled());
  window->Grid()->MoveFocusTo(controls::TPoint{FilterWorld::CellOf(window, "NOTE"), 0}, false, {});
  window->Menus()->HeaderMenuPopup(true, QPoint());
  EXPECT_TRUE(window->Menus()->HeaderColumnFilter->isEnabled());
}

TEST(BrowseMenus, OneLetterCaptionWordsJoinTheirNeighbours) {
  // A joins B, then B (now the narrower neighbour's side) joins CC.
  EXPECT_EQ(JoinCaptionWords({"A", "B", "CC"}, {5, 6, 12}, 3), std::vector<int>({0, 0, 5 + 6 + 12 + 2 * 3}));
  // Joined keeps one entry for each word. With a space of 3, X gives 30 + 3 + 6 = 39 to Price, and
  // x gives 5 + 3 + 30 = 38 to whichever neighbour is the wider, leaving the narrower one at 20.
  const struct {
    QStringList Words;
    std::vector<int> Widths, Joined;
  } cases[] = {
      {{"A"}, {7}, {7}},                             // a lone letter stays
      {{"Price", "X"}, {30, 6}, {39, 0}},            // the last joins its left neighbour
      {{"Big", "x", "Wide"}, {20, 5, 30}, {20, 0, 38}},  // the narrower left side sends it right
      {{"Wide", "x", "Big"}, {30, 5, 20}, {38, 0, 20}},
  };
  for (const auto& c : cases) EXPECT_EQ(JoinCaptionWords(c.Words, c.Widths, 3), c.Joined) << c.Words.join(u' ').toStdString();

  // Font metrics need an application object, so one is ensured before they are made.
  windows::testing::EnsureApplication();
  const QFontMetrics metrics(QApplication::font());
  const int abcc = metrics.horizontalAdvance(S("A")) + metrics.horizontalAdvance(S("B")) +
                   metrics.horizontalAdvance(S("CC")) + 2 * metrics.horizontalAdvance(u' ');
  // All three words end up joined, so the least width is their sum with two spaces, plus 8, and at
  // most 100. The min keeps the expectation right for a large application font too.
  EXPECT_EQ(CaptionMinWidth(S("A B CC"), metrics, false), std::min(abcc + 8, 100));
  const QString longCaption = S("Extraordinarily-long-settlement-caption");
  EXPECT_EQ(CaptionMinWidth(longCaption, metrics, false), 100);
  // The extra 10 is added after the limit of 100 is applied, so a long caption may ask for 110.
  EXPECT_EQ(CaptionMinWidth(longCaption, metrics, true), 110);
}

TEST(BrowseMenus, GridKeepsAWiderWidthThanTheCaptionAsks) {
  MenusWorld w;
  TfrBaseBrowse* window = w.OpenDeals();
  controls::TVyxGridColumn* column = window->Grid()->Columns()->Find(S("DEALNO"));
  // A precondition of the sum below: the extra 10 is asked for a column that takes part in the
  // sorting.
  ASSERT_NE(column->GetSortMode(), 0);  // the view is ordered by its key
  int size = 5;
  // The size goes in as the proposed width and comes back by reference. 5 is raised to what the
  // caption needs, while 400 below is already wider and must come back unchanged.
  window->Menus()->GridOptimize(column, size);
  EXPECT_EQ(size, CaptionMinWidth(S("DEALNO"), QFontMetrics(window->Grid()->Font()), false) + 10);
  size = 400;
  window->Menus()->GridOptimize(column, size);
  EXPECT_EQ(size, 400);
}

// An action of the context menu that counts its runs.
struct CountedAction : table::TContainedAction {
  // The name doubles as the text, which is what the menu items are compared by.
  explicit CountedAction(const char* Name, QObject* Owner) : table::TContainedAction(Owner) {
    setObjectName(QString::fromLatin1(Name));
    setText(QString::fromLatin1(Name));
    // A real icon, so that a menu item without one shows that the image was left out on purpose.
    setIcon(QIcon(QPixmap(8, 8)));
    // The component is read inside the handler, while the action runs, so a test can check which
    // window the run was made for.
    connect(this, &QAction::triggered, this, [this] {
      ++Runs;
      Component = ActionComponent();
    });
  }
  int Runs = 0;
  QObject* Component = nullptr;
};

// Four group items cover the cases: the default without an image, a null action that becomes a
// separator, an action that needs a record, and a plain one.
struct ActionsWorld : MenusWorld {
  ActionsWorld() {
    auto add = [this](table::TContainedAction* Action, table::TVyxActionOptions Options) {
      table::TVyxActionItem* item = group.Items()->Add();
      item->SetAction(Action);
      item->SetOptions(Options);
    };
    add(&enter, {table::aoDefault, table::aoNoImage});
    add(nullptr, {});
    add(&cancel, {table::aoRequireRecord});
    add(&show, {});
    window = OpenDeals(&group);
  }
  // Collects the generated items, which stand before the menu's own first item. That item ends the
  // walk, so the built-in commands stay out of the list.
  QStringList Generated() {
    QStringList names;
    for (QAction* item : window->ContentMenu()->actions()) {
      if (item == window->Menus()->FirstCtxMenuItem()) break;
      names << (item->isSeparator() ? S("-") : item->text());
    }
    return names;
  }

  // Declared before the actions, which take it as their owner. Members are destroyed in reverse
  // order, so each action leaves the group before the group deletes its remaining children; the
  // actions are members and must not be deleted by it.
  table::TVyxActionGroup group;
  CountedAction enter{"Enter", &group};
  CountedAction cancel{"Cancel", &group};
  CountedAction show{"Show", &group};
  TfrBaseBrowse* window = nullptr;
};

TEST(BrowseMenus, ActionItemsComeInOrderWithTheBoldDefaultWithoutImage) {
  ActionsWorld w;
  EXPECT_EQ(w.Generated(), QStringList({"Enter", "-", "Cancel", "Show"}));
  TBrowseMenus* menus = w.window->Menus();
  QAction* enter = menus->ItemOf(&w.enter);
  ASSERT_NE(enter, nullptr);
  EXPECT_EQ(menus->DefaultContentMenuItem(), enter);
  EXPECT_EQ(w.window->DesignDefaultAction(), &w.enter);
  EXPECT_TRUE(enter->font().bold());
  EXPECT_EQ(enter->property("MenuItemStyle").toString(), S(kDefaultItemStyle));
  // The action itself has an icon, so its absence here comes from aoNoImage; Cancel, without that
  // option, keeps its own.
  EXPECT_TRUE(enter->icon().isNull());
  EXPECT_FALSE(menus->ItemOf(&w.cancel)->icon().isNull());
  EXPECT_FALSE(menus->ItemOf(&w.show)->font().bold());
  // Without SYS_CHECKMARK no marks.
  EXPECT_FALSE(menus->CheckMarkMenu->menuAction()->isVisible());

  // Rebuilt (another market, another profile option) nothing doubles.
  w.window->UpdatePopup(TPopupParts{ppActions});
  EXPECT_EQ(w.Generated(), QStringList({"Enter", "-", "Cancel", "Show"}));
}

TEST(BrowseMenus, DoubleClickRunsTheChangedDefaultOnlyWhileEnabled) {
  ActionsWorld w;
  controls::TVyxGrid* grid = w.window->Grid();
  grid->MoveFocusTo(controls::TPoint{0, 1}, false, {});
  // The handler is called directly in place of a simulated mouse click, so it has to be set.
  ASSERT_TRUE(grid->OnDblClick);
  grid->OnDblClick(grid);
  EXPECT_EQ(w.enter.Runs, 1);
  EXPECT_EQ(w.enter.Component, w.window);

  // The default moves to Show while Enter stays in the menu. Enter's count must remain 1 below, or
  // the old default would still be running.
  w.window->SetDefaultAction(&w.show);
  EXPECT_EQ(w.window->Menus()->DefaultContentMenuItem(), w.window->Menus()->ItemOf(&w.show));
  EXPECT_TRUE(w.window->Menus()->ItemOf(&w.show)->font().bold());
  grid->OnDblClick(grid);
  EXPECT_EQ(w.show.Runs, 1);
  EXPECT_EQ(w.enter.Runs, 1);

  // Disabled for the focused row: nothing is run, by double click nor by Enter.
  w.show.OnUpdate = [](table::TContainedAction* Sender) { Sender->setEnabled(false); };
  grid->OnDblClick(grid);
  QTest::keyClick(grid, Qt::Key_Return);
  EXPECT_EQ(w.show.Runs, 1);
  // Show was last disabled by its handler, so the run that follows depends on the new handler
  // being called before the action's state is read.
  w.show.OnUpdate = [](table::TContainedAction* Sender) { Sender->setEnabled(true); };
  QTest::keyClick(grid, Qt::Key_Return);
  EXPECT_EQ(w.show.Runs, 2);

  // A default that needs a row does nothing without one.
  w.window->SetDefaultAction(&w.cancel);
  // Cancel carries aoRequireRecord and has no OnUpdate handler, so the missing row is what must
  // hold it back. The refresh lets the window take notice of the emptied data.
  w.deals->Clear();
  w.window->Refresh(false);
  grid->OnDblClick(grid);
  EXPECT_EQ(w.cancel.Runs, 0);
}

TEST(BrowseMenus, HeaderMenuOverTheIndicatorOffersNoColumnCommand) {
  MenusWorld w;
  TfrBaseBrowse* window = w.OpenDeals();
  controls::TVyxGrid* grid = window->Grid();
  // This is a copy, so the indicator appears only once the changed set is handed back.
  controls::TDrunGridOptions options = grid->Options();
  options.Include(controls::dgoIndicator);
  grid->SetOptions(options);
  TBrowseMenus* menus = window->Menus();
  // Row -1 is the header. The bounds are taken after the indicator is switched on, because it
  // pushes the first column to the right.
  const controls::TRect first = grid->GetActualCellBounds(controls::TPoint{0, -1});
  menus->HeaderMenuPopup(false, QPoint(first.Left + 3, first.Top + 2));
  EXPECT_TRUE(menus->SortAscending->isEnabled());
  EXPECT_TRUE(menus->ColumnRemove->isEnabled());
  ASSERT_NE(menus->TargetColumn(), nullptr);

  // x = 3 now lies left of the first column, over the indicator. The popup before had a target
  // column, so this one must also drop it.
  menus->HeaderMenuPopup(false, QPoint(3, first.Top + 2));
  for (QAction* item : {menus->SortAscending, menus->SortDescending, menus->SortNothing, menus->ColumnRemove,
                        menus->HeaderColumnFilter})
    EXPECT_FALSE(item->isEnabled()) << item->objectName().toStdString();
  EXPECT_EQ(menus->TargetColumn(), nullptr);
}

TEST(BrowseMenus, MovedColumnsKeepTheFixedBlockAtTheLeft) {
  MenusWorld w;
  TfrBaseBrowse* window = w.OpenDeals();
  controls::TVyxGridColumns* columns = window->Grid()->Columns();
  auto fixed = [&](const char* Field) { return columns->Find(S(Field))->Options().Contains(controls::dcoFixed); };
  // The column is moved first and its cell looked up afterwards, so the handler gets the place
  // where the column ended up, as after a drag.
  auto move = [&](const char* Field, int To) {
    columns->Find(S(Field))->SetIndex(To);
    window->Menus()->GridColumnMoved(window->Grid()->CellByColumn(columns->Find(S(Field))));
  };
  window->SetupColumns(nullptr, 2);  // DEALNO, SECCODE fixed
  ASSERT_TRUE(fixed("DEALNO") && fixed("SECCODE"));
  // The fixed block grows to NOTE, DEALNO, SECCODE. Moving DEALNO to 4 then leaves NOTE and
  // SECCODE, and SECCODE at 0 only changes places with NOTE.
  move("NOTE", 0);  // into the block: fixed
  EXPECT_TRUE(fixed("NOTE"));
  move("DEALNO", 4);  // out of the block: unfixed
  EXPECT_FALSE(fixed("DEALNO"));
  move("SECCODE", 0);  // inside the block stays fixed
  EXPECT_TRUE(fixed("SECCODE"));
}

TEST(BrowseMenus, NamedFiltersAreListedAndLoadSwitchedOn) {
  MenusWorld w;
  foundation::TZarelFilters* storage = w.fSettings.Filters();
  table::TVyxFilter saved;
  table::TVyxParam* p = saved.Params()->Add();
  p->SetName(S("SECCODE"));
  p->SetValue(V("LKOH"));
  table::TVyxParam* gone = saved.Params()->Add();
  gone->SetName(S("MEMO"));  // not filterable: dropped when loaded
  gone->SetValue(V("m"));
  // Stored under the window's name, Deals, before the window opens, so that its Filters menu can
  // list the entry from the start.
  table::XmlWriteFilter(storage->Find(S("Deals"), S("Oil"), true), QString(), &saved, false);
  TfrBaseBrowse* window = w.OpenDeals();
  TBrowseMenus* menus = window->Menus();
  const QList<QAction*> items = menus->FiltersMenu->actions();
  const int at = items.indexOf(menus->FilterSep1);
  // Finding the second separator two places after the first proves that exactly one filter is
  // listed, and makes the index at + 1 below valid.
  ASSERT_EQ(items.value(at + 2), menus->FilterSep2);
  EXPECT_EQ(items[at + 1]->text(), S("Oil"));
  EXPECT_TRUE(menus->FilterSep1->isVisible());
  EXPECT_TRUE(menus->FilterList->isEnabled());
  items[at + 1]->trigger();
  table::TVyxFilter* filter = window->Context()->GetFilter();
  // The saved filter was never made active; loading it from the menu switches it on.
  EXPECT_TRUE(filter->Active());
  ASSERT_EQ(filter->Params()->Count(), 1);
  EXPECT_EQ(BrowseWorld::Cells(window, "DEALNO"), QStringList({"4"}));
  // The popup brings the state of FilterActive up to date, so the item is read after it.
  menus->ContentMenuPopup();
  EXPECT_TRUE(menus->FilterActive->isEnabled());
  EXPECT_TRUE(menus->FilterActive->isChecked());
}

TEST(BrowseMenus, UserRightClicksAHeaderFiltersTheColumnAndClearsItWithCtrlH) {
  MenusWorld w;
  TfrBaseBrowse* window = w.OpenDeals();
  controls::TVyxGrid* grid = window->Grid();
  grid->setFocus();
  const int cell = FilterWorld::CellOf(window, "SECCODE");
  const controls::TRect header = grid->GetActualCellBounds(controls::TPoint{cell, -1});
  const QPoint at((header.Left + header.Right) / 2, (header.Top + header.Bottom) / 2);
  // The event carries the position in viewport coordinates and on the screen, and goes to the
  // viewport, where a scroll area receives its mouse input.
  QContextMenuEvent click(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
  QApplication::sendEvent(grid->viewport(), &click);
  TBrowseMenus* menus = window->Menus();
  ASSERT_TRUE(menus->HeaderMenu->isVisible());
  ASSERT_EQ(menus->TargetColumn(), grid->Columns()->Find(S("SECCODE")));
  ASSERT_TRUE(menus->HeaderColumnFilter->isEnabled());
  menus->HeaderMenu->hide();
  menus->HeaderColumnFilter->trigger();
  w.Settle();
  TdlgColumnFilter* dialog = nullptr;
  // The dialog is not handed back by the trigger, so it is searched for among the top-level
  // windows; the visibility check passes over closed ones.
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* candidate = qobject_cast<TdlgColumnFilter*>(top); candidate && candidate->isVisible()) dialog = candidate;
  ASSERT_NE(dialog, nullptr);
  auto* input = dialog->Editor()->findChild<QLineEdit*>();
  // Selects whatever the editor already holds, so that the typed text replaces it.
  QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(input, S("GAZ"));
  QTest::keyClick(dialog->OK, Qt::Key_Space);
  w.Settle();
  EXPECT_EQ(BrowseWorld::Cells(window, "DEALNO"), QStringList({"2"}));
  EXPECT_TRUE(window->Caption().startsWith(S("* ")));

  grid->setFocus();
  // Ctrl+H works on the focused column, so the focus goes back to the filtered one. Row 0 exists,
  // since one deal is still shown.
  grid->MoveFocusTo(controls::TPoint{cell, 0}, false, {});
  QTest::keyClick(grid, Qt::Key_H, Qt::ControlModifier);
  EXPECT_EQ(window->Context()->GetFilter()->Params()->Count(), 0);
  EXPECT_EQ(BrowseWorld::Cells(window, "DEALNO").size(), 4);

  // The menu key opens the rows' menu, whatever lies under the mouse.
  QContextMenuEvent key(QContextMenuEvent::Keyboard, at, grid->viewport()->mapToGlobal(at));
  // The position is still over the SECCODE header, so it is the event's keyboard reason, not its
  // place, that decides which menu opens.
  QApplication::sendEvent(grid, &key);
  EXPECT_TRUE(window->ContentMenu()->isVisible());
  EXPECT_FALSE(menus->HeaderMenu->isVisible());
  window->ContentMenu()->hide();
}

}  // namespace
}  // namespace windows::browse_testing
