/*
 * Tests for context actions, run against small in-memory tables and real widgets. Rules in an
 * enabler decide whether an action is usable in its window; a multi action takes on the state of
 * one of several actions; a styler lends an action's drawing hooks to a grid; an updater refreshes
 * visible actions. Most cases build a fresh fixture, set the window's rows or the actions' flags,
 * call Update or Execute, and then read the state left on the action. Enabled state is the result
 * of the last check, so a changed condition is followed by another Update before it is tested.
 */
#include "controls/actions/action_enabler.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <memory>

#include "actions_test_helpers.h"
#include "controls/actions/action_cycle.h"
#include "controls/actions/context_action.h"
#include "controls/actions/display_actions.h"
#include "controls/actions/multi_action.h"
#include "grid_test_helpers.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table_column_list.h"
#include "table_actions/action_group.h"
#include "vyx_test.h"

using namespace controls;
using controls::test_support::EnsureGridApplication;
using controls::test_support::TTestTableWindow;

namespace {

// The application exists before any member action is built.
struct WithApplication {
  // Bases are constructed before members, so deriving from this type puts the application ahead of
  // the QAction members. A call in the derived constructor's body would come after those members
  // were already built.
  WithApplication() { EnsureGridApplication(); }
};

// A window of kind "Orders" over five orders (ORDERNO 1..5, BUYSELL B,S,B,S,B),
// with its own enabler and an action governed by it.
struct OrdersWindow : WithApplication {
  // Builds from the bottom up: table, browse action, view, window, then the enabler owned by the
  // window. Each step takes a pointer to the result of an earlier one, so the order matters.
  OrdersWindow() {
    store.reset(new table::TVyxStore(QStringLiteral("EnablerTest")));
    orders = store->Tables()->Add(QStringLiteral("ORDERS"));
    orders->Columns()->Add(QStringLiteral("ORDERNO"), table::dtInteger);
    orders->Columns()->Add(QStringLiteral("BUYSELL"), table::dtAnsiString)->SetLength(1);
    // The view sorts by ORDERNO, so row index is i - 1: odd order numbers are buys and land on
    // rows 0, 2 and 4, while rows 1 and 3 are sells.
    for (int i = 1; i <= 5; ++i)
      orders->Insert({rtl::Variant(i), rtl::Variant(QString(i % 2 ? QStringLiteral("B") : QStringLiteral("S")))});
    // This object name is the window kind that item sources are matched against, once the context
    // made from this action is set on the window.
    browse.setObjectName(QStringLiteral("Orders"));
    browse.SetStore(QStringLiteral("EnablerTest"));
    browse.SetTable(QStringLiteral("ORDERS"));
    view.reset(orders->Select(QStringLiteral("ORDERNO"), QString()));
    window = std::make_unique<TTestTableWindow>(view.get());
    window->SetContext(browse.CreateContext());
    // Bits 0 and 1 are set, so an item asking for 0x2 shares a method with the window and one
    // asking for 0x4 does not.
    window->fMethods = 0x3;
    enabler = new TVyxActionEnabler(window.get());
    action.SetActivator(enabler);
  }
  // Frees the window, and the enabler it owns, before the view the window was built on, and the
  // view before the store. Members alone would go in reverse order, with action and browse
  // destroyed ahead of the view; here both still exist while the window is torn down.
  ~OrdersWindow() {
    window.reset();
    view.reset();
  }
  // The defaults add no condition: empty options ask nothing of the rows, and a method mask of 0
  // is not compared with the window's. The returned item belongs to the enabler's collection.
  TVyxEnablerItem* AddItem(const QStringList& Sources, TActivatorOptions Options = {}, uint32_t Methods = 0) {
    TVyxEnablerItem* item = enabler->Items()->Add();
    item->SetSources(Sources);
    item->SetOptions(Options);
    item->SetMethods(Methods);
    return item;
  }
  // Runs the check before reading the flag; isEnabled alone would report the outcome of the
  // previous check.
  bool Enabled() {
    action.Update();
    return action.isEnabled();
  }

  table::VyxPtr<table::TVyxStore> store;
  // Plain pointer to a table held by the store. It dangles once a test frees the table.
  table::TVyxTable* orders;
  table::VyxPtr<table::TVyxView> view;
  TVyxBrowseAction browse;
  std::unique_ptr<TTestTableWindow> window;
  // Owned through its parent, at first the window, so the fixture does not delete it. A test that
  // takes the parent away has to delete it itself.
  TVyxActionEnabler* enabler;
  TVyxSimpleAction action;
};

}  // namespace

TEST(ActionEnabler, ItemRulesOverWindowKindMethodsAndRows) {
  struct Case {
    const char* name;
    QStringList sources;
    TActivatorOptions options;
    uint32_t methods;
    int focus;  // -1: a window without rows
    std::vector<int> selected;
    bool expect;
  };
  const QStringList orders{QStringLiteral("Trades"), QStringLiteral("ORDERS")};  // case differs on purpose
  // The first case shows that empty sources settle the matter early: 0x80 shares no bit with 0x3
  // and there are no rows, yet the item accepts. For aoMultiRecords a non-empty selection must
  // contain the focused row: focus 2 with {1, 2, 4} passes, focus 0 with {1, 2} fails. An empty
  // selection falls back to the focused row.
  const Case cases[] = {
      {"empty sources accept anything", {}, {aoSingleRecord, aoMultiRecords}, 0x80, -1, {}, true},
      {"another window kind", {QStringLiteral("Trades")}, {}, 0, 0, {}, false},
      {"window kind, no row conditions", orders, {}, 0, -1, {}, true},
      {"methods in common", orders, {}, 0x2, 0, {}, true},
      {"no methods in common", orders, {}, 0x4, 0, {}, false},
      {"current row wanted, none", orders, {aoCurrentRecord}, 0, -1, {}, false},
      {"current row wanted", orders, {aoCurrentRecord}, 0, 2, {}, true},
      {"single: no selection", orders, {aoSingleRecord}, 0, 1, {}, true},
      {"single: two selected", orders, {aoSingleRecord}, 0, 1, {1, 2}, false},
      {"single: one selected, not focused", orders, {aoSingleRecord}, 0, 1, {3}, false},
      {"single: the focused row selected", orders, {aoSingleRecord}, 0, 3, {3}, true},
      {"multi: selection without focused row", orders, {aoMultiRecords}, 0, 0, {1, 2}, false},
      {"multi: selection with focused row", orders, {aoMultiRecords}, 0, 2, {1, 2, 4}, true},
      {"multi: no selection", orders, {aoMultiRecords}, 0, 4, {}, true},
  };
  for (const Case& c : cases) {
    OrdersWindow w;
    w.AddItem(c.sources, c.options, c.methods);
    if (c.focus >= 0)
      w.window->Choose(c.focus, c.selected);
    else
      w.window->Grid()->SetView(nullptr);  // an empty window
    EXPECT_EQ(w.Enabled(), c.expect) << c.name;
    // Enabler() gives the index of the item that accepted. With one item that is 0, or -1 when it
    // refused.
    EXPECT_EQ(w.action.Enabler(), c.expect ? 0 : -1) << c.name;
  }
}

TEST(ActionEnabler, NoDisplayInTheOwnerChainRefusesNamedKinds) {
  EnsureGridApplication();
  QObject plainOwner;
  // The parent is a bare QObject, so the search up the owners finds no window whose kind could
  // match "Orders".
  auto* enabler = new TVyxActionEnabler(&plainOwner);
  enabler->Items()->Add()->SetSources({QStringLiteral("Orders")});
  TVyxSimpleAction action;
  action.SetActivator(enabler);
  action.Update();
  EXPECT_FALSE(action.isEnabled());
  // An item without sources needs no window.
  enabler->Items()->Add();
  action.Update();
  EXPECT_TRUE(action.isEnabled());
  // Item 0 still refuses, so the index points at the item added second.
  EXPECT_EQ(action.Enabler(), 1);
}

TEST(ActionEnabler, OnCheckHandlersHaveTheLastWord) {
  OrdersWindow w;
  // Without sources this item would accept, so only its handler can make it refuse. The check then
  // moves on to the next item, hence index 1 below.
  TVyxEnablerItem* refused = w.AddItem({});
  refused->OnCheck = [](void*, TVyxContextAction*, bool& Enable) { Enable = false; };
  w.AddItem({QStringLiteral("Orders")});
  EXPECT_TRUE(w.Enabled());
  EXPECT_EQ(w.action.Enabler(), 1);
  TVyxContextAction* asked = nullptr;
  // The enabler's own handler runs after the items and receives their verdict in Enable. Inverting
  // it shows both directions: true from the items becomes false, and with no items the incoming
  // false becomes true.
  w.enabler->OnCheck = [&](void* Sender, TVyxContextAction* Action, bool& Enable) {
    EXPECT_EQ(Sender, w.enabler);
    asked = Action;
    Enable = !Enable;
  };
  EXPECT_FALSE(w.Enabled());
  EXPECT_EQ(asked, &w.action);
  // With no item at all only the handler can enable.
  w.enabler->Items()->Clear();
  EXPECT_TRUE(w.Enabled());
  // The handler enabled the action, but no item accepted it, so the index stays -1.
  EXPECT_EQ(w.action.Enabler(), -1);
}

TEST(ActionEnabler, FiltersTestTheCurrentRowOrEverySelectedRow) {
  struct Case {
    const char* name;
    TActivatorOptions options;
    int focus;
    std::vector<int> selected;
    bool expect;
  };
  // Rows 0, 2 and 4 are buys.
  const Case cases[] = {
      {"current buy", {aoCurrentRecord}, 2, {}, true},
      {"current sell", {aoCurrentRecord}, 1, {}, false},
      {"selected buys", {aoMultiRecords}, 0, {0, 2, 4}, true},
      {"one selected sell among buys", {aoMultiRecords}, 0, {0, 1, 2}, false},
      // Nothing check-marked: the action acts on the current row, which must pass.
      {"no selection, current sell", {aoMultiRecords}, 3, {}, false},
      {"no selection, current buy", {aoMultiRecords}, 4, {}, true},
  };
  for (const Case& c : cases) {
    OrdersWindow w;
    TVyxEnablerItem* item = w.AddItem({QStringLiteral("Orders")}, c.options);
    item->Filters()->Put(QStringLiteral("BUYSELL"), rtl::Variant(QStringLiteral("B")));
    // Stops the case early if the filter is not active, since the expected results below depend on
    // it being applied.
    ASSERT_TRUE(item->Filters()->Enabled());
    // With {0, 1, 2} selected, row 1 is a sell, and that one failing row is enough to refuse the
    // action although rows 0 and 2 pass.
    w.window->Choose(c.focus, c.selected);
    EXPECT_EQ(w.Enabled(), c.expect) << c.name;
  }
}

TEST(ActionEnabler, MatcherIsReusedUntilFiltersChangeOrTheTableGoes) {
  OrdersWindow w;
  TVyxEnablerItem* item = w.AddItem({QStringLiteral("Orders")}, {aoCurrentRecord});
  item->Filters()->Put(QStringLiteral("BUYSELL"), rtl::Variant(QStringLiteral("B")));
  w.window->Choose(0);
  EXPECT_TRUE(w.Enabled());
  ASSERT_EQ(item->Matchers()->Count(), 1);
  // The first check built this matcher. Its address is kept to show that moving to row 1 changes
  // the verdict without building another.
  table::TParamsFilter* first = item->Matchers()->Items(0);
  w.window->Choose(1);
  EXPECT_FALSE(w.Enabled());
  ASSERT_EQ(item->Matchers()->Count(), 1);
  EXPECT_EQ(item->Matchers()->Items(0), first);

  // A change of the filters drops the matcher; the next check builds the new rule.
  item->Filters()->Put(QStringLiteral("BUYSELL"), rtl::Variant(QStringLiteral("S")));
  EXPECT_EQ(item->Matchers()->Count(), 0);
  // Row 1 is still focused and is a sell, so it fails the old rule and passes the new one.
  EXPECT_TRUE(w.Enabled());
  EXPECT_EQ(item->Matchers()->Count(), 1);

  // The table goes: its matcher goes with it; a new table gets a new one.
  w.window->Grid()->SetView(nullptr);
  // The grid, the view and the context let go of the table before it is freed, so none of them is
  // left pointing at it.
  w.view.reset();
  w.window->SetContext(nullptr);
  // w.orders is invalid from here on; the rest of the test works through the new table.
  table::TVyxItem::Free(w.orders);
  EXPECT_EQ(item->Matchers()->Count(), 0);
  table::TVyxTable* again = w.store->Tables()->Add(QStringLiteral("ORDERS"));
  again->Columns()->Add(QStringLiteral("ORDERNO"), table::dtInteger);
  again->Columns()->Add(QStringLiteral("BUYSELL"), table::dtAnsiString)->SetLength(1);
  // The item's filter still asks for "S", so this single row passes.
  again->Insert({rtl::Variant(9), rtl::Variant(QStringLiteral("S"))});
  w.view.reset(again->Select(QStringLiteral("ORDERNO"), QString()));
  w.window->Grid()->SetView(w.view.get());
  w.window->SetContext(w.browse.CreateContext());
  w.window->Choose(0);
  EXPECT_TRUE(w.Enabled());
  ASSERT_EQ(item->Matchers()->Count(), 1);
  // The matcher is tied to one table: comparing Table() shows that it was built for the new table,
  // even though that has the same name and columns.
  EXPECT_EQ(item->Matchers()->Items(0)->Table(), again);
}

TEST(ActionEnabler, ItemCopyAndDisplayName) {
  EnsureGridApplication();
  TVyxActionEnabler enabler;
  TVyxEnablerItem* source = enabler.Items()->Add();
  source->SetSources({QStringLiteral("Alerts"), QStringLiteral("AlertLog")});
  source->SetOptions({aoCurrentRecord, aoSingleRecord});
  source->SetMethods(4);
  source->Filters()->Put(QStringLiteral("STATUS"), rtl::Variant(QStringLiteral("A")));
  TVyxEnablerItem* copy = enabler.Items()->Add();
  // Assign has to carry over the filters as well as the plain values; the Find below looks for
  // STATUS in the copy's own filter list.
  copy->Assign(source);
  EXPECT_EQ(copy->Sources(), source->Sources());
  EXPECT_EQ(copy->Options(), source->Options());
  EXPECT_EQ(copy->Methods(), 4u);
  EXPECT_NE(copy->Filters()->Find(QStringLiteral("STATUS")), nullptr);
  EXPECT_EQ(copy->DisplayName(), QStringLiteral("Alerts,AlertLog"));
}

// ---- the multi action ---------------------------------------------------------------------

namespace {

// Three ordinary actions behind one multi action. The multi action is declared last and so
// destroyed first, while the actions its items point to still exist.
struct MultiFixture : WithApplication {
  MultiFixture() {
    for (auto* a : {&first, &second, &third}) multi.Items()->Add()->SetAction(a);
    first.setText(QStringLiteral("Withdraw order"));
    second.setText(QStringLiteral("Withdraw quote"));
    third.setText(QStringLiteral("Withdraw deal"));
    multi.setText(QStringLiteral("Withdraw..."));
  }
  TVyxSimpleAction first, second, third;
  TVyxMultiAction multi;
};

}  // namespace

TEST(MultiAction, StandsForTheFirstUsableActionElseTheFirstVisible) {
  struct Case {
    const char* name;
    bool visible[3];
    bool enabled[3];
    TMultiActionOptions options;
    int active;  // -1: none
    bool enabled_;
    const char* caption;
  };
  // The choice is made in two passes: the first action both visible and enabled, else the first
  // visible one. In the second case action 0 is enabled but hidden and actions 1 and 2 are visible
  // but disabled, so action 1 is chosen and the multi action ends up disabled. With nothing
  // visible there is no active action and the multi action keeps its own text.
  const Case cases[] = {
      {"first usable", {true, true, true}, {false, true, true}, {}, 1, true, "Withdraw quote"},
      {"invisible first, disabled second", {false, true, true}, {true, false, false}, {}, 1, false, "Withdraw quote"},
      {"own caption kept", {false, true, true}, {true, false, false}, {maCaption}, 1, false, "Withdraw..."},
      {"nothing visible", {false, false, false}, {true, true, true}, {}, -1, false, "Withdraw..."},
  };
  for (const Case& c : cases) {
    MultiFixture f;
    TVyxSimpleAction* actions[] = {&f.first, &f.second, &f.third};
    for (int i = 0; i < 3; ++i) {
      actions[i]->setVisible(c.visible[i]);
      actions[i]->setEnabled(c.enabled[i]);
    }
    f.multi.SetOptions(c.options);
    // Update returns true even when the result is a disabled action; the return value does not
    // tell whether anything can be executed.
    EXPECT_TRUE(f.multi.Update()) << c.name;
    EXPECT_EQ(f.multi.ActiveAction(), c.active < 0 ? nullptr : actions[c.active]) << c.name;
    EXPECT_EQ(f.multi.isEnabled(), c.enabled_) << c.name;
    EXPECT_EQ(f.multi.text(), QString::fromLatin1(c.caption)) << c.name;
    EXPECT_FALSE(f.multi.UpdatingItems());
  }
}

TEST(MultiAction, DefaultOutsideTheItemsIsUpdatedBeforeItsVisibilityIsRead) {
  MultiFixture f;
  // The items stay visible but none is usable. This is where the default action comes in: it is
  // preferred to the first visible item, even though it is disabled too.
  for (auto* a : {&f.first, &f.second, &f.third}) a->setEnabled(false);
  TVyxSimpleAction copyCell;
  copyCell.setText(QStringLiteral("Copy cell"));
  // Hidden until its own OnUpdate shows it, so it can become the active action only if it is
  // updated before its visibility is read.
  copyCell.setVisible(false);
  copyCell.SetImageIndex(7);
  copyCell.SetHelpContext(55);
  bool updatingSeen = false;
  copyCell.OnUpdate = [&](table::TContainedAction* Sender) {
    // The flag is up while the contained actions are being updated, which lets a handler tell such
    // a call from an ordinary one.
    updatingSeen = f.multi.UpdatingItems();
    Sender->setVisible(true);
    Sender->setEnabled(false);
  };
  f.multi.SetDefaultAction(&copyCell);
  f.multi.SetOptions({maBorrowImage});
  f.multi.Update();
  EXPECT_TRUE(updatingSeen);
  EXPECT_EQ(f.multi.ActiveAction(), &copyCell);
  EXPECT_FALSE(f.multi.isEnabled());
  EXPECT_EQ(f.multi.text(), QStringLiteral("Copy cell"));
  EXPECT_EQ(f.multi.ImageIndex(), 7);
  EXPECT_EQ(f.multi.HelpContext(), 55);
  // The active action is disabled, so Execute refuses and returns false.
  EXPECT_FALSE(f.multi.Execute());
}

TEST(MultiAction, ExecuteRunsTheActiveActionWithTheFiringComponent) {
  MultiFixture f;
  f.first.setEnabled(false);
  QObject button;
  QObject* seen = nullptr;
  // Reads the component during the run, because it is lent to the active action only for that time
  // and is null again afterwards.
  f.second.OnExecute = [&](QObject*, const rtl::Ref<table::IVyxContext>&) { seen = f.second.ActionComponent(); };
  f.multi.SetActionComponent(&button);
  // No Update comes first, so Execute itself has to find that the first action is disabled and
  // pass on to the second.
  EXPECT_TRUE(f.multi.Execute());
  EXPECT_EQ(seen, &button);
  EXPECT_EQ(f.second.ActionComponent(), nullptr);

  // No usable item and no default: disabled, nothing runs.
  f.second.setVisible(false);
  f.third.setVisible(false);
  // The first run left the button here; clearing it lets the last check show that no handler ran.
  seen = nullptr;
  EXPECT_FALSE(f.multi.Execute());
  EXPECT_FALSE(f.multi.isEnabled());
  EXPECT_EQ(seen, nullptr);
}

TEST(MultiAction, OffersItsItemsToTheRightsManager) {
  MultiFixture f;
  // Going through a plain QAction pointer forces a run-time cast, so the interface is found
  // without knowing the concrete type.
  auto* access = dynamic_cast<foundation::IAccessMultiAction*>(static_cast<QAction*>(&f.multi));
  ASSERT_NE(access, nullptr);
  ASSERT_EQ(access->AccessItemCount(), 3);
  EXPECT_EQ(access->AccessItemAction(2), &f.third);
}

// ---- the browse styler --------------------------------------------------------------------

TEST(BrowseStyler, AttachChainsPainterAndHooksAndDetachGivesThemBack) {
  OrdersWindow w;
  TVyxGrid* grid = w.window->Grid();
  // Holding a reference keeps the grid's original painter alive, so the comparisons later are with
  // a living object.
  rtl::Ref<IZarelPainter> own = grid->Painter();
  int gridText = 0, actionText = 0, formats = 0;
  grid->OnGetText = [&](TCustomVyxGrid*, TVyxGridColumn*, table::TVyxRecord*, QString&) { ++gridText; };
  auto optimize = [](TCustomVyxGrid*, TVyxGridColumn*, int&) {};
  grid->OnOptimize = optimize;
  // A handler on the action takes the place of the grid's handler and is not chained to it:
  // gridText stays at 0 while the styler is attached.
  w.browse.OnGetText = [&](TCustomVyxGrid*, TVyxGridColumn*, table::TVyxRecord*, QString& Text) {
    ++actionText;
    Text = QStringLiteral("x");
  };
  TZarelGridStyles* stylesSeen = nullptr;
  w.browse.OnFormat = [&](TCustomDrunGrid*, TZarelGridStyles* Styles, TDrunCanvas&, TRect&, TPoint, TZarelDrawStates) {
    ++formats;
    stylesSeen = Styles;
  };
  {
    auto styler = w.browse.CreateStyler();
    auto* browse = static_cast<TVyxBrowseStyler*>(styler.get());
    browse->SetTarget(grid);
    EXPECT_EQ(grid->Painter(), browse->Painter());
    EXPECT_EQ(browse->Chained(), own);
    grid->GetCellText(TPoint{0, 0});
    EXPECT_EQ(actionText, 1);
    EXPECT_EQ(gridText, 0);
    EXPECT_TRUE(grid->OnOptimize);  // the action has none: the grid's stays
    w.window->show();
    // grab() paints the widget at once into a pixmap, so the format handler has run by the next
    // line without an event loop.
    w.window->grab();
    EXPECT_GT(formats, 0);
    EXPECT_EQ(stylesSeen, browse->Styles());
  }
  // Freed with the grid still set: everything is given back.
  EXPECT_EQ(grid->Painter(), own);
  // Painting has raised the count by an amount that is not fixed, so the test compares with a
  // snapshot. The grid's count, in contrast, must be exactly 1: its handler was not called during
  // the painting either.
  const int before = actionText;
  grid->GetCellText(TPoint{0, 0});
  EXPECT_EQ(gridText, 1);
  EXPECT_EQ(actionText, before);
}

TEST(BrowseStyler, RenderHandlerCanTakeOverTheCellText) {
  OrdersWindow w;
  TVyxGrid* grid = w.window->Grid();
  int gridTexts = 0;
  grid->OnGetText = [&](TCustomVyxGrid*, TVyxGridColumn*, table::TVyxRecord*, QString&) { ++gridTexts; };
  int renders = 0;
  w.browse.OnRender = [&](TCustomDrunGrid*, TZarelGridStyles*, TDrunCanvas&, TRect&, TPoint, TZarelDrawStates,
                          bool& Handled) {
    ++renders;
    // Setting Handled tells the painter that the cell is done, so its text is not asked for.
    Handled = true;
  };
  auto styler = w.browse.CreateStyler();
  static_cast<TVyxBrowseStyler*>(styler.get())->SetTarget(grid);
  w.window->show();
  w.window->grab();
  // Shows that cells were really drawn; without this, the zero below would also hold for a grid
  // that painted nothing.
  EXPECT_GT(renders, 0);
  EXPECT_EQ(gridTexts, 0);
}

// ---- the update cycle ---------------------------------------------------------------------

TEST(ActionUpdater, UpdatesVisibleActionsAndMenusBeforeTheyShow) {
  EnsureGridApplication();
  TVyxActionUpdater updater;
  int shown = 0, hidden = 0;
  TVyxSimpleAction visible, invisible;
  visible.OnUpdate = [&](table::TContainedAction*) { ++shown; };
  invisible.OnUpdate = [&](table::TContainedAction*) { ++hidden; };
  invisible.setVisible(false);
  updater.AddAction(&visible);
  updater.AddAction(&invisible);
  // Adding an action twice has no further effect: one pass calls its OnUpdate once.
  updater.AddAction(&visible);
  {
    // Destroyed at the end of the block while still registered. The updater must forget it by
    // itself, which leaves the two actions counted below.
    TVyxSimpleAction gone;
    updater.AddAction(&gone);
  }
  updater.UpdateActions();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(hidden, 0);
  EXPECT_EQ(updater.ActionCount(), 2);

  QMenu menu;
  menu.addAction(&visible);
  updater.WatchMenu(&menu);
  // Emitting the signal directly stands for opening the menu, so no popup is needed. The visible
  // action gets its second update from it.
  emit menu.aboutToShow();
  EXPECT_EQ(shown, 2);
}

TEST(ActionEnabler, FollowsTheWindowItIsMovedTo) {
  OrdersWindow w;
  w.AddItem({QStringLiteral("Trades")});
  EXPECT_FALSE(w.Enabled());
  TVyxBrowseAction tradesKind;
  tradesKind.setObjectName(QStringLiteral("Trades"));
  tradesKind.SetStore(QStringLiteral("EnablerTest"));
  tradesKind.SetTable(QStringLiteral("ORDERS"));
  // Same view and same table as the first window; only the context's action name differs, so the
  // kind alone decides the outcome.
  TTestTableWindow trades(w.view.get());
  trades.SetContext(tradesKind.CreateContext());
  w.enabler->setParent(&trades);
  EXPECT_TRUE(w.Enabled());
  // Back into the first window, through an owner of its own in between.
  auto* panel = new QObject(w.window.get());
  w.enabler->setParent(panel);
  EXPECT_FALSE(w.Enabled());
  w.enabler->setParent(&trades);
  EXPECT_TRUE(w.Enabled());
  w.enabler->setParent(nullptr);
  EXPECT_FALSE(w.Enabled());
  // Without a parent no window will delete the enabler, so the test does.
  delete w.enabler;
}
