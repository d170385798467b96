// An event handler that raises inside a bracket a control closes on the way
// out: the error reaches the caller instead of ending the program, and the
// control is left as it was, its update and layout counts back to zero and
// its passing states cleared. One test per kind of bracket.
#include "controls/tree/string_tree.h"
#include "grid_test_helpers.h"
#include "tablegrid_test_helpers.h"
#include "tree_test_helpers.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace controls {
namespace {

using test_support::CheckCounters;
using test_support::TTestTree;

struct EHandler : std::runtime_error {
  EHandler() : std::runtime_error("handler") {}
};

// The update bracket: EndUpdate reports the pending structure change, and
// the report raises.
TEST(RaisingHandler, TreeUpdateBracketPassesTheErrorOnAndCloses) {
  bool raise = true;  // outlives the tree, whose destructor reports its clearing
  TVirtualStringTree tree;
  tree.OnStructureChange = [&](TBaseVirtualTree*, PVirtualNode, TChangeReason) {
    if (raise) throw EHandler();
  };
  EXPECT_THROW(tree.SetRootNodeCount(5), EHandler);
  EXPECT_EQ(tree.UpdateCount(), 0u);
  EXPECT_FALSE(tree.TreeStates().Contains(tsUpdating));
  EXPECT_EQ(tree.RootNodeCount(), 5u);
  raise = false;
  tree.SetRootNodeCount(3);
  EXPECT_EQ(tree.RootNodeCount(), 3u);
  EXPECT_EQ(CheckCounters(tree), "");
}

// A state held over an update bracket: the closing report raises, and the
// state still goes.
TEST(RaisingHandler, TreeStateOverAnUpdateBracketIsLeftWhenTheCloseRaises) {
  TTestTree tree;
  PVirtualNode parent = tree.AddChild(nullptr);
  tree.AddChild(parent);
  tree.AddChild(parent);
  tree.OnUpdating = [](TBaseVirtualTree*, TVTUpdateState State) {
    if (State == usEnd) throw EHandler();
  };
  EXPECT_THROW(tree.FullExpand(), EHandler);
  EXPECT_EQ(tree.UpdateCount(), 0u);
  EXPECT_FALSE(tree.TreeStates().Contains(tsExpanding));
  EXPECT_FALSE(tree.TreeStates().Contains(tsUpdating));
  EXPECT_THROW(tree.FullCollapse(), EHandler);
  EXPECT_EQ(tree.UpdateCount(), 0u);
  EXPECT_FALSE(tree.TreeStates().Contains(tsCollapsing));
  tree.OnUpdating = nullptr;
  EXPECT_EQ(CheckCounters(tree), "");
}

// The bare counter bracket: the repaint asked for when the count returns to
// zero raises in the view.
TEST(RaisingHandler, TreeCounterBracketPassesTheErrorOnAndCounts) {
  TTestTree tree;
  tree.SetChildCount(nullptr, 3);
  tree.OnSendMessage = [](const rtl::TPersistent*, TMessageBase& Message, bool) {
    if (dynamic_cast<TInvalidateTreeMessage*>(&Message)) throw EHandler();
  };
  EXPECT_THROW(tree.SortTree(0, sdAscending, true), EHandler);
  EXPECT_EQ(tree.UpdateCount(), 0u);
  tree.OnSendMessage = nullptr;
  EXPECT_EQ(CheckCounters(tree), "");
}

// The grid's update bracket around a selection of every row.
TEST(RaisingHandler, GridUpdateBracketPassesTheErrorOnAndCloses) {
  test_support::EnsureGridApplication();
  test_support::TTestGrid grid(false);
  grid.SetOptions(TDrunGridOptions{dgoMultiSelect});
  grid.AddColumn(QStringLiteral("A"), 50);
  grid.SetupRows(4, false);
  grid.OnRowSelected = [](TCustomDrunGrid*, int Index) {
    if (Index == 2) throw EHandler();
  };
  EXPECT_THROW(grid.SelectAll(), EHandler);
  EXPECT_EQ(grid.UpdateCount(), 0);
  EXPECT_FALSE(grid.Model()->IsUpdating());
  grid.OnRowSelected = nullptr;
  grid.SelectAll();
  EXPECT_EQ(grid.Selection()->Count(), 4);
}

// The layout bracket closed by a clean-up, whose layout step runs a handler
// that raises.
TEST(RaisingHandler, GridLayoutBracketPassesTheErrorOnAndCloses) {
  test_support::TOrdersFixture f;
  f.Add(1, QStringLiteral("AAA"), 10.5, 3);
  f.grid->OnDefaultRowHeight = [](TCustomDrunGrid*, const QFont&, int&) { throw EHandler(); };
  EXPECT_THROW(f.grid->OptimizeColumns(), EHandler);
  EXPECT_EQ(f.grid->LayoutCount(), 0);
  EXPECT_EQ(f.grid->UpdateCount(), 0);
  EXPECT_TRUE(f.grid->updatesEnabled());
  // The model's own bracket and the layout it opens, rebuilt for a new view.
  EXPECT_THROW(f.grid->SetView(nullptr), EHandler);
  EXPECT_EQ(f.grid->LayoutCount(), 0);
  EXPECT_EQ(f.grid->UpdateCount(), 0);
  EXPECT_FALSE(f.grid->Model()->IsUpdating());
  f.grid->OnDefaultRowHeight = nullptr;
  f.grid->SetView(f.view.get());
  EXPECT_EQ(f.grid->RowCount(), 1);
}

}  // namespace
}  // namespace controls
