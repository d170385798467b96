// Long random scripts of structure, expansion and visibility changes; after
// every step each counter, every row and GetNode for every row must agree
// with a brute-force walk of the node links.
#include "controls/tree_test_helpers.h"

#include <gtest/gtest.h>

#include <random>

namespace controls::test_support {
namespace {

// Each Step makes one random change and returns its name for the failure message. The seed fixes
// the whole sequence, so a failing seed and step can be run again.
class TRandomScript {
public:
  // The handlers capture this, so the object must stay where it was built and not be copied.
  explicit TRandomScript(uint32_t Seed) : fRandom(Seed) {
    fTree.OnInitNode = [this](TBaseVirtualTree* Sender, PVirtualNode, PVirtualNode Node, TVirtualNodeInitStates& States) {
      // Some nodes promise children that only OnInitChildren creates; the
      // depth limit keeps a full expand finite.
      if (Sender->GetNodeLevel(Node) < 4 && Pick(10) < 3) States.Include(ivsHasChildren);
    };
    // The count runs from 0 to 3, so a node that promised children may end up with none.
    fTree.OnInitChildren = [this](TBaseVirtualTree*, PVirtualNode, uint32_t& Count) { Count = Pick(4); };
  }

  // Gives 0 to Below - 1. Below must be at least 1, as 0 - 1 would wrap round to the largest
  // value.
  uint32_t Pick(uint32_t Below) { return std::uniform_int_distribution<uint32_t>(0, Below - 1)(fRandom); }

  // A random node of the tree, or nil.
  PVirtualNode AnyNode() {
    // The walk uses the NoInit calls, because picking a node must not itself change the tree under
    // test. The list is built anew each time since any step may have freed nodes.
    std::vector<PVirtualNode> nodes;
    for (PVirtualNode n = fTree.GetFirstNoInit(); n; n = fTree.GetNextNoInit(n)) nodes.push_back(n);
    // One pick in eight is null even when there are nodes, so the calls that accept null get it
    // too. The empty test comes first and keeps Pick from being called with 0.
    if (nodes.empty() || Pick(8) == 0) return nullptr;
    return nodes[Pick(uint32_t(nodes.size()))];
  }

  std::string Step() {
    // Above 150 nodes the growing steps are held back, so that the brute-force check after each
    // step stays affordable.
    const bool large = fTree.TotalCount() > 150;
    PVirtualNode node = AnyNode();
    // Picks run from 0 to 12. Adding and expanding own two numbers each and so come up twice as
    // often; 12 falls to the default, which shares its turns among five rarer operations.
    switch (Pick(13)) {
      case 0:
      case 1:
        if (!large) fTree.AddChild(node);
        return "AddChild";
      case 2:
        // The mode runs from 1 to 4, which leaves out the enumeration's value 0.
        if (!large) fTree.InsertNode(node, TVTNodeAttachMode(1 + Pick(4)));
        return "InsertNode";
      case 3:
        // Above 40 nodes this step deletes each time, below that only one time in three, so that
        // small trees can grow.
        if (fTree.TotalCount() > 40 || Pick(3) == 0) fTree.DeleteNode(node);
        return "DeleteNode";
      case 4:
      case 5:
        if (node) fTree.SetExpanded(node, true);
        return "Expand";
      case 6:
        if (node) fTree.SetExpanded(node, false);
        return "Collapse";
      case 7:
        if (node) fTree.SetVisible(node, false);
        return "Hide";
      case 8:
        if (node) fTree.SetVisible(node, true);
        return "Show";
      case 9:
        fTree.SetChildCount(node, large ? Pick(2) : Pick(6));
        return "SetChildCount";
      case 10: {
        TVTAutoOptions options = fTree.TreeOptions()->AutoOptions();
        if (options.Contains(toAutoFreeOnCollapse))
          options.Exclude(toAutoFreeOnCollapse);
        else
          options.Include(toAutoFreeOnCollapse);
        fTree.TreeOptions()->SetAutoOptions(options);
        return "AutoFreeOnCollapse";
      }
      case 11:
        // The bracket opens at 0 and closes otherwise, so it is never nested, and the steps in
        // between are checked inside an open update.
        if (fTree.UpdateCount() > 0)
          fTree.EndUpdate();
        else
          fTree.BeginUpdate();
        return "UpdateBracket";
      default:
        switch (Pick(5)) {
          case 0:
            if (!large) fTree.FullExpand(node);
            return "FullExpand";
          case 1:
            fTree.FullCollapse(node);
            return "FullCollapse";
          case 2:
            if (node) fTree.SetNodeHeight(node, 10 + Pick(20));
            return "SetNodeHeight";
          case 3:
            if (fTree.TotalCount() > 40) fTree.DeleteChildren(node, Pick(2) == 0);
            return "DeleteChildren";
          default:
            if (node) fTree.SetFullyVisible(node, true);
            return "SetFullyVisible";
        }
    }
  }

  TTestTree fTree;

private:
  std::mt19937 fRandom;
};

TEST(TreeCounters, FollowEveryStepOfRandomScripts) {
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    TRandomScript script(seed);
    for (int step = 0; step < 1500; ++step) {
      const std::string operation = script.Step();
      const std::string error = CheckCounters(script.fTree);
      // Stops at the first mismatch, since later ones could merely follow from it.
      ASSERT_EQ(error, "") << "seed " << seed << ", step " << step << ", after " << operation;
    }
    while (script.fTree.UpdateCount() > 0) script.fTree.EndUpdate();
    // A script may end inside an open bracket, so the counters are checked once more after the
    // closing work is done.
    ASSERT_EQ(CheckCounters(script.fTree), "") << "seed " << seed << " after the bracket closed";
  }
}

TEST(TreeCounters, SetChildCountCreatesBareNodesInOneBatch) {
  TTestTree tree;
  int initialised = 0;
  tree.OnInitNode = [&](TBaseVirtualTree*, PVirtualNode, PVirtualNode, TVirtualNodeInitStates&) { ++initialised; };
  tree.SetChildCount(nullptr, 100000);
  EXPECT_EQ(initialised, 0);
  EXPECT_EQ(tree.TotalCount(), 100000u);
  EXPECT_EQ(tree.VisibleCount(), 100000u);
  // The NoInit call matters: had the last node been initialised here, the count of 54322 below
  // would be one too high.
  PVirtualNode last = tree.GetLastChildNoInit(nullptr);
  EXPECT_EQ(last->Index, 99999u);
  EXPECT_EQ(last->VisibleIndex, 99999u);
  // The root's height includes 18 for itself, hence 100001 and not 100000 rows.
  EXPECT_EQ(tree.RootNode()->TotalHeight, 18u * 100001u);
  EXPECT_EQ(tree.GetNode(54321)->Index, 54321u);
  EXPECT_EQ(initialised, 54322) << "GetNode initialises only the candidates it passes";
}

}  // namespace
}  // namespace controls::test_support
