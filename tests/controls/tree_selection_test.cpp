// The selection of the tree model: removal order, marked entries inside an
// update bracket, the level and sibling constraints, replacing a single
// selection, ranges and their anchor, and the sorted selection.
#include "controls/tree_test_helpers.h"
#include "controls/tree/tree_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace controls::test_support {
namespace {

// Top-level nodes A, B, C; A has children A0 and A1 (expanded), B has B0.
struct SelectionTree {
  TTestTree tree;
  PVirtualNode A, B, C, A0, A1, B0;
  // Nodes handed to OnChange, in call order. A nullptr entry stands for a change to the selection
  // as a whole, as clearing it gives.
  std::vector<PVirtualNode> changes;

  // The change handler goes in last, so building and expanding the tree leave changes empty. It
  // holds this, so the struct has to stay where it was built. An empty option set gives a
  // single-selection tree.
  explicit SelectionTree(TVTSelectionOptions Options = {toMultiSelect}) {
    A = tree.AddChild(nullptr);
    B = tree.AddChild(nullptr);
    C = tree.AddChild(nullptr);
    A0 = tree.AddChild(A);
    A1 = tree.AddChild(A);
    B0 = tree.AddChild(B);
    tree.SetExpanded(A, true);
    tree.SetExpanded(B, true);
    tree.TreeOptions()->SetSelectionOptions(Options);
    tree.OnChange = [this](TBaseVirtualTree*, PVirtualNode Node) { changes.push_back(Node); };
  }
  std::string Names(const TNodeArray& Nodes) const {
    std::string result;
    for (PVirtualNode n : Nodes) result += (result.empty() ? "" : " ") + Name(n);
    return result;
  }
  // Compares addresses and never looks inside the node, so a deleted node still has a name, and a
  // new node at a freed address gets the old one's.
  std::string Name(PVirtualNode n) const {
    if (!n) return "nil";
    const std::pair<PVirtualNode, const char*> names[] = {{A, "A"}, {B, "B"}, {C, "C"}, {A0, "A0"}, {A1, "A1"}, {B0, "B0"}};
    for (auto& [node, name] : names)
      if (node == n) return name;
    return "?";
  }
  // Gives tree order whatever the order of selecting. The false keeps descendants of selected
  // nodes in the list.
  std::string Selected() { return Names(tree.GetSortedSelection(false)); }
};

TEST(TreeSelection, RemovingTheFirstOfThreeKeepsTheOtherTwoInOrder) {
  SelectionTree t;
  for (PVirtualNode n : {t.C, t.A, t.B}) t.tree.AddToSelection(n);
  ASSERT_EQ(t.tree.SelectedCount(), 3);
  t.tree.RemoveFromSelection(t.A);
  EXPECT_EQ(t.tree.SelectedCount(), 2);
  EXPECT_EQ(t.Selected(), "B C");
  EXPECT_FALSE(t.tree.GetSelected(t.A));
  EXPECT_EQ(t.changes.back(), t.A);
}

TEST(TreeSelection, EntriesTakenOutInsideABracketAreCountedUntilEndUpdate) {
  SelectionTree t;
  for (PVirtualNode n : {t.A, t.B, t.C}) t.tree.AddToSelection(n);
  t.tree.BeginUpdate();
  // Takes B0 along with B. B's entry stays in the selection until EndUpdate, so the count holds at
  // 3 while the walk from A goes on to C.
  t.tree.DeleteNode(t.B);
  EXPECT_EQ(t.tree.SelectedCount(), 3) << "marked, not yet packed";
  EXPECT_EQ(t.tree.GetFirstSelected(), t.A);
  EXPECT_EQ(t.tree.GetNextSelected(t.A), t.C) << "a marked entry is never reported";
  // A node added meanwhile may reuse the freed block's address.
  PVirtualNode d = t.tree.AddChild(nullptr);
  t.tree.AddToSelection(d);
  EXPECT_TRUE(t.tree.GetSelected(d));
  t.tree.EndUpdate();
  // Of the entries A, marked B, C and d, packing drops only B's, which leaves 3.
  EXPECT_EQ(t.tree.SelectedCount(), 3);
  // Pointers are compared here since Name has no label for d, or gives B's label if the address
  // was reused.
  EXPECT_EQ(t.tree.GetSortedSelection(false), (TNodeArray{t.A, t.C, d}));
  t.tree.RemoveFromSelection(d);
  EXPECT_EQ(t.tree.SelectedCount(), 2);
}

TEST(TreeSelection, SiblingConstraintIgnoresNodesUnderAnotherParent) {
  SelectionTree t({toMultiSelect, toSiblingSelectConstraint});
  t.tree.AddToSelection(t.A0);
  EXPECT_EQ(t.tree.RangeAnchor(), t.A0) << "the first selected node anchors the constraint";
  // B0 is on the level of A0 but under B, and B is on another level; both are refused. A1 shares
  // the parent A and gets in.
  t.tree.AddToSelection(t.B0);
  t.tree.AddToSelection(t.B);
  t.tree.AddToSelection(t.A1);
  EXPECT_EQ(t.Selected(), "A0 A1");
  EXPECT_EQ(t.changes, (std::vector<PVirtualNode>{t.A0, t.A1})) << "ignored silently";
}

TEST(TreeSelection, LevelConstraintHoldsUntilTheSelectionIsCleared) {
  SelectionTree t({toMultiSelect, toLevelSelectConstraint});
  // A0 sets the level at one below the top. A and C are top-level nodes and are refused; B0 gets
  // in since its parent does not matter here.
  t.tree.AddToSelection(t.A0);
  t.tree.AddToSelection(t.A);
  t.tree.AddToSelection(t.C);
  t.tree.AddToSelection(t.B0);
  EXPECT_EQ(t.Selected(), "A0 B0");
  t.tree.ClearSelection();
  // With nothing selected the level is open again: C sets it to the top level, so A1 is now the
  // one refused.
  t.tree.AddToSelection(t.C);
  t.tree.AddToSelection(t.A1);
  EXPECT_EQ(t.Selected(), "C");
}

TEST(TreeSelection, SelectingWithoutMultiSelectReplacesTheSelection) {
  SelectionTree t(TVTSelectionOptions{});
  t.tree.SetSelected(t.A, true);
  t.changes.clear();
  t.tree.SetSelected(t.C, true);
  EXPECT_EQ(t.Selected(), "C");
  EXPECT_EQ(t.changes, (std::vector<PVirtualNode>{nullptr, t.C})) << "the clearing first, then the new node";
  t.changes.clear();
  t.tree.SetSelected(t.C, true);
  EXPECT_TRUE(t.changes.empty()) << "an unchanged state does nothing";
}

TEST(TreeSelection, LockedSelectionIgnoresEveryChange) {
  SelectionTree t;
  t.tree.AddToSelection(t.A);
  t.tree.SetSelectionLocked(true);
  t.tree.AddToSelection(t.B);
  t.tree.SetSelected(t.C, true);
  t.tree.RemoveFromSelection(t.A);
  t.tree.ClearSelection();
  t.tree.SelectAll(false);
  t.tree.SelectRange(t.A, t.C, false);
  EXPECT_EQ(t.Selected(), "A");
}

TEST(TreeSelection, SelectAllNeedsMultiSelect) {
  struct Case {
    TVTSelectionOptions options;
    bool visibleOnly;
    const char* expect;
  };
  // The second case lists B0 although B is collapsed, since hidden rows count when visibleOnly is
  // false. Without toMultiSelect nothing is selected at all.
  const Case cases[] = {
      {{}, false, ""},
      {{toMultiSelect}, false, "A A0 A1 B B0 C"},
      {{toMultiSelect}, true, "A A0 A1 B C"},  // B collapsed: B0 is no row
  };
  for (const Case& c : cases) {
    SelectionTree t(c.options);
    t.tree.SetExpanded(t.B, false);
    t.tree.SelectAll(c.visibleOnly);
    EXPECT_EQ(t.Selected(), c.expect) << c.visibleOnly;
  }
}

TEST(TreeSelection, RangeReplacesOrAddsAndKeepsItsAnchor) {
  SelectionTree t;
  t.tree.AddToSelection(t.C);
  t.tree.SetSelected(t.A0, true);
  t.tree.SelectRange(t.A0, t.B, true);
  EXPECT_EQ(t.Selected(), "A0 A1 B C");
  // Display order is A A0 A1 B B0 C, so the rows from A1 through B0 are A1, B and B0. The false
  // replaces what was selected, which drops A0 and C.
  t.tree.SelectRange(t.B0, t.A1, false);
  EXPECT_EQ(t.Selected(), "A1 B B0") << "the ends in either order";
  EXPECT_EQ(t.tree.RangeAnchor(), nullptr) << "the old anchor A0 is not in the new selection";
  t.tree.ClearSelection();
  t.tree.SetSelected(t.B, true);
  // B is an end of the range, so it is in the new selection and stays the anchor.
  t.tree.SelectRange(t.B, t.A0, false);
  EXPECT_EQ(t.tree.RangeAnchor(), t.B);
  EXPECT_EQ(t.Selected(), "A0 A1 B");
}

TEST(TreeSelection, RangeFromAHiddenStartBeginsAtTheRowBeforeIt) {
  SelectionTree t;
  t.tree.SetExpanded(t.B, false);
  t.tree.SelectRange(t.B0, t.C, false);  // B0 is no row; the row before it is B
  EXPECT_EQ(t.Selected(), "B C");
  // A nullptr start means the first row, giving A and A0. A nullptr end is an assertion failure,
  // as the last test shows.
  t.tree.SelectRange(nullptr, t.A0, false);
  EXPECT_EQ(t.Selected(), "A A0");
}

TEST(TreeSelection, ToggledRangeNeverFlipsItsAnchor) {
  struct Case {
    const char* selected;  // before the toggle, the anchor first
    const char* start;
    const char* end;
    const char* expect;
  };
  // In the third case A1 is the anchor and the range covers all six nodes: A, B and C flip on, A0
  // and B0 flip off, A1 stays.
  const Case cases[] = {
      {"A0", "A0", "B", "A0 A1 B"},
      {"A0 A1 B", "B", "A", "A A0"},  // A1 and B flip off, A flips on
      {"A1 A0 B0", "A", "C", "A A1 B C"},
      {"B", "B", "B", "B"},  // the same node: nothing
  };
  for (const Case& c : cases) {
    SelectionTree t;
    auto byName = [&](const std::string& name) {
      for (PVirtualNode n : {t.A, t.B, t.C, t.A0, t.A1, t.B0})
        if (t.Name(n) == name) return n;
      return PVirtualNode(nullptr);
    };
    // The first node named is selected first, so it becomes the anchor.
    std::string names = c.selected;
    PVirtualNode anchor = nullptr;
    for (size_t pos = 0; pos < names.size();) {
      const size_t space = names.find(' ', pos);
      // On the last name space is npos; the length is then huge and substr stops at the end of the
      // text. "A1 A0 B0" is read at positions 0, 3 and 6.
      PVirtualNode node = byName(names.substr(pos, space - pos));
      t.tree.SetSelected(node, true);
      if (!anchor) anchor = node;
      pos = space == std::string::npos ? names.size() : space + 1;
    }
    ASSERT_EQ(t.tree.RangeAnchor(), anchor);
    t.tree.ToggleRangeSelection(byName(c.start), byName(c.end));
    EXPECT_EQ(t.Selected(), c.expect) << c.selected << " / " << c.start << ".." << c.end;
    EXPECT_TRUE(t.tree.GetSelected(anchor)) << c.selected;
    EXPECT_EQ(t.tree.SelectedCount(), int32_t(t.tree.GetSortedSelection(false).size()));
  }
}

TEST(TreeSelection, SortedSelectionResolvesSelectedDescendants) {
  SelectionTree t;
  for (PVirtualNode n : {t.B0, t.A1, t.A, t.C}) t.tree.AddToSelection(n);
  EXPECT_EQ(t.Names(t.tree.GetSortedSelection(false)), "A A1 B0 C");
  // A1 goes because its ancestor A is selected. B0 stays because B is not.
  EXPECT_EQ(t.Names(t.tree.GetSortedSelection(true)), "A B0 C");
}

TEST(TreeSelection, DeletingTheSelectionDeletesResolvedNodesInOneBracket) {
  SelectionTree t;
  // A takes A1 with it, so resolving leaves A and B0 to delete; deleting A1 after A would touch a
  // freed node. Six nodes less A, A0, A1 and B0 leave two.
  for (PVirtualNode n : {t.A1, t.A, t.B0}) t.tree.AddToSelection(n);
  std::vector<TVTUpdateState> updates;
  t.tree.OnUpdating = [&](TBaseVirtualTree*, TVTUpdateState State) { updates.push_back(State); };
  t.tree.DeleteSelectedNodes();
  EXPECT_EQ(updates, (std::vector<TVTUpdateState>{usBegin, usEnd}));
  EXPECT_EQ(t.tree.TotalCount(), 2u) << "B and C remain";
  EXPECT_EQ(t.tree.SelectedCount(), 0);
  EXPECT_EQ(t.tree.RootNode()->FirstChild, t.B);
  EXPECT_EQ(t.B->Index, 0u);
  EXPECT_EQ(CheckCounters(t.tree), "");
}

TEST(TreeSelection, NilNodesAreAssertionFailures) {
  SelectionTree t;
  try {
    t.tree.AddToSelection(static_cast<PVirtualNode>(nullptr));
    FAIL();
  } catch (const rtl::EAssertionFailed& e) {
    // Only the start is compared; the message may go on after it.
    EXPECT_TRUE(e.Message().startsWith("Node must not be nil!")) << e.what();
  }
  try {
    t.tree.SelectRange(t.A, nullptr, false);
    FAIL();
  } catch (const rtl::EAssertionFailed& e) {
    EXPECT_TRUE(e.Message().startsWith("EndNode must not be nil!")) << e.what();
  }
}

}  // namespace
}  // namespace controls::test_support
