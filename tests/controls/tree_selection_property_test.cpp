// Long random scripts of selecting, deselecting, ranges, range toggling,
// deleting, sorting and folding, inside and outside update brackets. The
// selection is checked against a plain std::set model with its own range
// anchor, each sorted child list against std::stable_sort, and the counters
// against a walk of the links.
#include "controls/tree_test_helpers.h"
#include "controls/tree/tree_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <vector>

namespace controls::test_support {
namespace {

// Runs seeded random operations on a tree and mirrors their effect on the selection in a std::set,
// comparing the two after each step. Run alternates OneStep, which applies one operation to tree
// and model, with Check, which reads the tree's state back. For ranges and deletions the expected
// result is worked out before the tree is changed, because it depends on rows, anchor and links
// that the operation may alter. Picks come from one generator and from lists in tree order, so a
// seed replays its script.
int KeyOf(TBaseVirtualTree& Tree, PVirtualNode Node) {
  int key;
  std::memcpy(&key, Tree.GetNodeData(Node), sizeof key);
  return key;
}

// Includes nodes below collapsed parents, in contrast to VisibleRows, and initialises nothing. The
// order is parents before children, which the range and deletion steps rely on.
std::vector<PVirtualNode> AllNodes(TBaseVirtualTree& Tree) {
  std::vector<PVirtualNode> nodes;
  for (PVirtualNode run = Tree.GetFirstNoInit(); run; run = Tree.GetNextNoInit(run)) nodes.push_back(run);
  return nodes;
}

// The range anchor moves by rules of its own (checked by the table tests);
// the model takes it from the tree before each range operation.
struct Model {
  std::set<PVirtualNode> selected;

  void Add(PVirtualNode n) { selected.insert(n); }
  void Remove(PVirtualNode n) { selected.erase(n); }
  void Clear() { selected.clear(); }
};

// OnCompareNodes captures this, so the object must stay where it was constructed; a copy or move
// would leave the handler pointing at the old one.
class SelectionScript {
public:
  explicit SelectionScript(uint32_t Seed) : fRandom(Seed) {
    fTree.TreeOptions()->SetSelectionOptions({toMultiSelect});
    fTree.OnCompareNodes = [this](TBaseVirtualTree*, PVirtualNode a, PVirtualNode b, TColumnIndex, int& Result) {
      // The keys run from 0 to 4, so the subtraction cannot overflow.
      Result = KeyOf(fTree, a) - KeyOf(fTree, b);
    };
    Grow(40);
  }

  void Run(int Steps) {
    // A failed ASSERT in Check returns from Check alone, so the loop has to ask for failures
    // itself to stop at the first bad step.
    for (int step = 0; step < Steps && !::testing::Test::HasFailure(); ++step) {
      fStep = step;
      OneStep();
      Check();
    }
    while (fTree.UpdateCount() > 0) fTree.EndUpdate();
    // With all brackets closed, this last call always takes the exact comparison of SelectedCount.
    Check();
  }

private:
  // Yields 0 to Count - 1 and needs a Count of at least 1, which is why the callers test for empty
  // lists first.
  int Pick(int Count) { return std::uniform_int_distribution<int>(0, Count - 1)(fRandom); }

  PVirtualNode AnyNode() {
    const std::vector<PVirtualNode> nodes = AllNodes(fTree);
    return nodes.empty() ? nullptr : nodes[size_t(Pick(int(nodes.size())))];
  }
  PVirtualNode AnyRow() {
    const std::vector<PVirtualNode> rows = VisibleRows(fTree);
    return rows.empty() ? nullptr : rows[size_t(Pick(int(rows.size())))];
  }
  // Accepts the ends in either order and includes both: rows 3 and 1 give rows 1, 2, 3. Both must
  // be current rows, since for a missing node to + 1 would run past the end.
  std::vector<PVirtualNode> RowsBetween(PVirtualNode First, PVirtualNode Last) {
    const std::vector<PVirtualNode> rows = VisibleRows(fTree);
    auto from = std::find(rows.begin(), rows.end(), First);
    auto to = std::find(rows.begin(), rows.end(), Last);
    if (from > to) std::swap(from, to);
    return std::vector<PVirtualNode>(from, to + 1);
  }
  int RowOf(PVirtualNode Node) {
    const std::vector<PVirtualNode> rows = VisibleRows(fTree);
    return int(std::find(rows.begin(), rows.end(), Node) - rows.begin());
  }

  void Grow(int Count) {
    for (int i = 0; i < Count; ++i) {
      PVirtualNode parent = Pick(3) == 0 ? nullptr : AnyNode();
      PVirtualNode node = fTree.AddChild(parent);
      const int key = Pick(5);  // few keys: many ties
      std::memcpy(fTree.GetNodeData(node), &key, sizeof key);
      // Leaving about half of the chosen parents as they are keeps some nodes out of the visible
      // rows, which the range steps need for their harder cases.
      if (parent && Pick(2) == 0) fTree.SetExpanded(parent, true);
    }
  }

  void OneStep() {
    switch (Pick(11)) {
      case 0:
      case 1: {
        PVirtualNode n = AnyNode();
        if (!n) break;
        fTree.AddToSelection(n);
        fModel.Add(n);
        break;
      }
      case 2: {
        PVirtualNode n = AnyNode();
        if (!n) break;
        fTree.RemoveFromSelection(n);
        fModel.Remove(n);
        break;
      }
      case 3: {  // Shift range from the anchor or from the first row
        PVirtualNode end = AnyRow();
        if (!end) break;
        PVirtualNode remembered = fTree.RangeAnchor();
        PVirtualNode start = remembered && Pick(2) == 0 ? remembered : AnyRow();
        const bool addOnly = Pick(2) == 0;
        PVirtualNode first = start;
        // The remembered anchor may have been folded away. The range then starts at the closest
        // visible row before it, or at the first row if there is none; front() is valid because
        // end was itself a row.
        if (!fTree.GetFullyVisible(first)) {
          first = fTree.GetPreviousVisibleNoInit(first, true);
          if (!first) first = VisibleRows(fTree).front();
        }
        if (!addOnly) fModel.Clear();
        for (PVirtualNode n : RowsBetween(first, end)) fModel.Add(n);
        fTree.SelectRange(start, end, addOnly);
        // A range that replaces the selection can drop a folded-away anchor, so the anchor is
        // expected to stay just when it is still selected.
        if (remembered && fModel.selected.count(remembered)) {
          EXPECT_EQ(fTree.RangeAnchor(), remembered);
        }
        break;
      }
      case 4: {  // range toggling between two rows
        PVirtualNode start = AnyRow(), end = AnyRow();
        if (!start || start == end) break;
        PVirtualNode anchor = fTree.RangeAnchor() ? fTree.RangeAnchor() : start;
        PVirtualNode first = start, last = end;
        if (RowOf(first) > RowOf(last)) std::swap(first, last);
        // Compares positions among all nodes, as the anchor need not be a row and RowOf could not
        // place it.
        auto before = [&](PVirtualNode a, PVirtualNode b) { return Position(a) < Position(b); };
        auto flip = [&](PVirtualNode n) {
          if (fModel.selected.count(n))
            fModel.selected.erase(n);
          else
            fModel.selected.insert(n);
        };
        const std::vector<PVirtualNode> range = RowsBetween(first, last);
        // Inner rows always flip, an end flips when it lies on the far side of the anchor. With
        // anchor row 0 and range 1 to 3, row 1 stays and rows 2 and 3 flip; with anchor row 2 and
        // range 1 to 4, all four flip.
        if (before(first, anchor)) flip(first);
        for (size_t i = 1; i + 1 < range.size(); ++i) flip(range[i]);
        if (before(anchor, last)) flip(last);
        // Has to follow the flips, which may just have deselected an anchor inside the range.
        fModel.selected.insert(anchor);
        fTree.ToggleRangeSelection(start, end);
        EXPECT_EQ(fTree.RangeAnchor(), anchor);
        break;
      }
      case 5: {
        PVirtualNode n = AnyNode();
        if (!n || Pick(3) != 0) break;
        // Descendants follow n directly in this walk, so the first node outside the subtree ends
        // it. This must happen before DeleteNode: afterwards the pointers are dead, and a node
        // created later could reuse an address still in the set.
        for (PVirtualNode run = n;; run = fTree.GetNextNoInit(run)) {
          if (!run || (run != n && !fTree.HasAsParent(run, n))) break;
          fModel.selected.erase(run);
        }
        fTree.DeleteNode(n);
        if (fTree.TotalCount() < 15) Grow(10);
        break;
      }
      case 6: {
        PVirtualNode n = Pick(4) == 0 ? nullptr : AnyNode();
        PVirtualNode parent = n ? n : fTree.RootNode();
        std::vector<PVirtualNode> expect;
        for (PVirtualNode c = parent->FirstChild; c; c = c->NextSibling) expect.push_back(c);
        const TSortDirection direction = Pick(2) == 0 ? sdAscending : sdDescending;
        std::stable_sort(expect.begin(), expect.end(), [&](PVirtualNode a, PVirtualNode b) {
          // Descending order uses > instead of reversing the ascending result, so ties keep their
          // order: keys 2a, 1, 2b become 2a, 2b, 1, where a reversal would give 2b, 2a, 1.
          return direction == sdAscending ? KeyOf(fTree, a) < KeyOf(fTree, b) : KeyOf(fTree, a) > KeyOf(fTree, b);
        });
        fTree.Sort(n, 0, direction, false);
        std::vector<PVirtualNode> got;
        for (PVirtualNode c = parent->FirstChild; c; c = c->NextSibling) got.push_back(c);
        EXPECT_EQ(got, expect) << "step " << fStep;
        break;
      }
      case 7: {
        PVirtualNode n = AnyNode();
        if (n) fTree.ToggleNode(n);
        break;
      }
      case 8:
        // Brackets stay open across later steps, up to two deep, so the other operations also run
        // inside them.
        if (fTree.UpdateCount() < 2) fTree.BeginUpdate();
        break;
      case 9:
        if (fTree.UpdateCount() > 0) fTree.EndUpdate();
        break;
      case 10:
        if (Pick(4) == 0) {
          fTree.ClearSelection();
          fModel.Clear();
        }
        break;
    }
  }

  // Display position among all nodes, for comparing nodes that are no rows.
  size_t Position(PVirtualNode Node) {
    const std::vector<PVirtualNode> nodes = AllNodes(fTree);
    return size_t(std::find(nodes.begin(), nodes.end(), Node) - nodes.begin());
  }

  void Check() {
    // Rebuilt from the node flags, so a flag left over or lost is found independently of the
    // tree's own count and list.
    std::set<PVirtualNode> flagged;
    for (PVirtualNode n : AllNodes(fTree))
      if (n->States.Contains(vsSelected)) flagged.insert(n);
    ASSERT_EQ(flagged, fModel.selected) << "step " << fStep;
    if (PVirtualNode anchor = fTree.RangeAnchor()) {
      const std::vector<PVirtualNode> nodes = AllNodes(fTree);
      ASSERT_NE(std::find(nodes.begin(), nodes.end(), anchor), nodes.end()) << "a deleted anchor, step " << fStep;
    }
    // Inside a bracket the count may exceed the number of selected nodes but not fall below it; it
    // has to be exact again once no bracket is open.
    if (fTree.UpdateCount() == 0)
      ASSERT_EQ(fTree.SelectedCount(), int32_t(fModel.selected.size())) << "step " << fStep;
    else
      ASSERT_GE(fTree.SelectedCount(), int32_t(fModel.selected.size())) << "step " << fStep;
    std::vector<PVirtualNode> inOrder;
    for (PVirtualNode n : AllNodes(fTree))
      if (fModel.selected.count(n)) inOrder.push_back(n);
    ASSERT_EQ(fTree.GetSortedSelection(false), inOrder) << "step " << fStep;
    ASSERT_EQ(CheckCounters(fTree), "") << "step " << fStep;
  }

  TTestTree fTree;
  Model fModel;
  std::mt19937 fRandom;
  int fStep = 0;
};

TEST(TreeSelectionProperty, RandomScriptsAgreeWithASetAndStableSort) {
  for (uint32_t seed = 1; seed <= 40 && !::testing::Test::HasFailure(); ++seed) {
    // Adds the seed to a failure message; together with the step number it identifies the failing
    // point in up to 40 scripts of 400 steps.
    SCOPED_TRACE(seed);
    SelectionScript(seed).Run(400);
  }
}

}  // namespace
}  // namespace controls::test_support
