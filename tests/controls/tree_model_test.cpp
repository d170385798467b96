// The node model's edge cases: allocation and user data, bare nodes, lazy
// children, rows after hiding and deleting, the update bracket, focus loss
// and the assertion texts of misuse.
#include "controls/tree_test_helpers.h"
#include "controls/tree/tree_model.h"
#include "rtl/scope_guard.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>

namespace controls::test_support {
namespace {

// Drives the tree's node model through small scenarios and compares links, counters, row numbers
// and notifications with fixed expectations. Where a test attaches a TMessageRecorder, Take
// returns the messages so far and empties the record, so a bare Take separates set-up from the
// step under test. CheckCounters returns an empty string when the counters it checks agree. Nodes
// start out bare and are initialised on demand, so the choice between GetFirst and GetFirstNoInit
// decides whether a walk itself changes what the test observes.
TEST(TreeNode, RecordKeepsItsFieldsInOrder) {
  EXPECT_EQ(offsetof(TVirtualNode, Index), 0u);
  EXPECT_EQ(offsetof(TVirtualNode, ChildCount), 4u);
  EXPECT_EQ(offsetof(TVirtualNode, NodeHeight), 8u);
  EXPECT_EQ(offsetof(TVirtualNode, States), 10u);
  EXPECT_EQ(offsetof(TVirtualNode, Align), 12u);
  EXPECT_EQ(offsetof(TVirtualNode, Dummy), 15u);
  EXPECT_EQ(offsetof(TVirtualNode, TotalCount), 16u);
  EXPECT_EQ(offsetof(TVirtualNode, VisibleIndex), 28u);
  // Pointer fields are compared by order alone, because their exact offsets depend on the
  // platform's pointer size.
  EXPECT_LT(offsetof(TVirtualNode, Parent), offsetof(TVirtualNode, PrevSibling));
  EXPECT_LT(offsetof(TVirtualNode, NextSibling), offsetof(TVirtualNode, FirstChild));
  EXPECT_LT(offsetof(TVirtualNode, FirstChild), offsetof(TVirtualNode, LastChild));
}

// Both reservations must come before AddChild, since the block layout is fixed once nodes exist.
// Three bytes round up to 4 and five to 8, so the areas start at sizeof(TVirtualNode) and 4 bytes
// later, and the user data follows after 12 bytes.
TEST(TreeNode, InternalAreasAreRoundedToFourBytesAndPrecedeTheUserData) {
  TBaseVirtualTree tree;
  EXPECT_EQ(tree.RootNode(), nullptr) << "no root before the first reservation";
  const uint32_t first = tree.ReserveInternalData(3);
  const uint32_t second = tree.ReserveInternalData(5);
  EXPECT_EQ(first, sizeof(TVirtualNode));
  EXPECT_EQ(second, sizeof(TVirtualNode) + 4);
  tree.OnGetNodeDataSize = [](TBaseVirtualTree*, int32_t& Size) { Size = 16; };
  PVirtualNode node = tree.AddChild(nullptr);
  auto* block = reinterpret_cast<uint8_t*>(node);
  EXPECT_EQ(static_cast<uint8_t*>(tree.GetNodeData(node)), block + sizeof(TVirtualNode) + 4 + 8);
  // The loop covers 4 + 8 + 16 = 28 bytes: both internal areas and the whole user data. A new node
  // must hand out all of them zeroed.
  for (uint32_t i = first; i < first + 4 + 8 + 16; ++i) EXPECT_EQ(block[i], 0) << "byte " << i;
  EXPECT_EQ(node->Align, 50);
  // A plain AddChild leaves the node visible but not initialised; vsInitialized would show up here
  // if adding triggered OnInitNode.
  EXPECT_EQ(node->States, TVirtualNodeStates{vsVisible});
}

// The root's sibling links form a ring of one, so a loop over NextSibling that starts at the root
// never reaches null; sibling walks have to start at FirstChild. Its TotalCount includes itself,
// hence 1 here, while the tree's own TotalCount() is 0 when empty.
TEST(TreeNode, HiddenRootPointsAtItself) {
  TTestTree tree;
  PVirtualNode root = tree.RootNode();
  EXPECT_EQ(root->PrevSibling, root);
  EXPECT_EQ(root->NextSibling, root);
  EXPECT_EQ(root->Parent, nullptr);
  EXPECT_EQ(root->States, (TVirtualNodeStates{vsInitialized, vsExpanded, vsHasChildren, vsVisible}));
  EXPECT_EQ(root->TotalCount, 1u);
  EXPECT_EQ(root->TotalHeight, 18u);
}

TEST(TreeNode, ReservingAfterNodesExistIsRefused) {
  TTestTree tree;
  tree.AddChild(nullptr);
  try {
    tree.ReserveInternalData(4);
    FAIL() << "no assertion";
  } catch (const rtl::EAssertionFailed& e) {
    EXPECT_TRUE(e.Message().startsWith("Internal data allocation must be done before any node is created.")) << e.what();
  }
}

// The size stays at -1 until a node is needed, and the first AddChild settles it at 0 as no
// handler answers. The user data is rejected after linking, so the caller gets an exception and
// yet the tree has grown by one node.
TEST(TreeNode, WithoutADataSizeUserDataFailsAfterTheNodeIsLinked) {
  TTestTree tree(-1);  // no OnGetNodeDataSize handler
  TMessageRecorder recorder(tree);
  EXPECT_EQ(tree.NodeDataSize(), -1);
  int marker = 0;
  try {
    tree.AddChild(nullptr, &marker);
    FAIL() << "no error";
  } catch (const EVirtualTreeError& e) {
    EXPECT_EQ(e.Message(), "Cannot set initial user data because there is not enough user data space allocated.");
    EXPECT_EQ(e.HelpContext(), 2008);
  }
  EXPECT_EQ(tree.NodeDataSize(), 0);
  ASSERT_EQ(tree.TotalCount(), 1u) << "the node stays linked";
  // The NoInit variant fetches the node without initialising it, so its states are those the
  // failed AddChild left behind.
  PVirtualNode node = tree.GetFirstNoInit();
  EXPECT_FALSE(node->States.Contains(vsInitialUserData));
  EXPECT_TRUE(recorder.Take().empty()) << "its structure notification is still pending";
  EXPECT_TRUE(tree.TreeStates().Contains(tsStructureChangePending));
  // A size of 0 is refused just like an unresolved one: GetNodeData asserts although
  // NodeDataSize() has already moved from -1 to 0.
  try {
    tree.GetNodeData(node);
    FAIL() << "no assertion";
  } catch (const rtl::EAssertionFailed& e) {
    EXPECT_TRUE(e.Message().startsWith("NodeDataSize not initialized.")) << e.what();
  }
  // The next successful AddChild sends one message for itself, and the notification left pending
  // by the failed call adds no second one.
  tree.AddChild(nullptr);
  EXPECT_EQ(recorder.Take(), Msgs({{"StructureChanged", "nil crChildAdded", true}}));
}

// The pointer passed to AddChild is itself stored at the start of the data area, so that area
// needs room for a pointer; 8 bytes suffice on 64-bit platforms. Copying it out with memcpy avoids
// reading the raw bytes through a pointer of another type.
TEST(TreeNode, UserDataIsTheFirstReferenceOfTheDataArea) {
  TTestTree tree(8);
  int marker = 0;
  PVirtualNode node = tree.AddChild(nullptr, &marker);
  void* stored = nullptr;
  std::memcpy(&stored, tree.GetNodeData(node), sizeof stored);
  EXPECT_EQ(stored, &marker);
  EXPECT_TRUE(node->States.Contains(vsInitialUserData));
}

// Setting the count links all rows at once, numbers them and sends one message rather than three.
// OnInitNode stays silent, which is what makes large lists cheap to create.
TEST(TreeStructure, SetChildCountMakesBareRowsAndOneNotification) {
  TTestTree tree;
  TMessageRecorder recorder(tree);
  int initialised = 0;
  tree.OnInitNode = [&](TBaseVirtualTree*, PVirtualNode, PVirtualNode, TVirtualNodeInitStates&) { ++initialised; };
  tree.SetChildCount(nullptr, 3);
  EXPECT_EQ(initialised, 0);
  EXPECT_EQ(tree.VisibleCount(), 3u);
  uint32_t i = 0;
  // Walking with GetFirst and GetNext could initialise the rows and break the exact comparison
  // with {vsVisible} below.
  for (PVirtualNode n = tree.GetFirstNoInit(); n; n = tree.GetNextNoInit(n), ++i) {
    EXPECT_EQ(n->Index, i);
    EXPECT_EQ(n->VisibleIndex, i);
    EXPECT_EQ(n->States, TVirtualNodeStates{vsVisible});
  }
  EXPECT_EQ(i, 3u);
  EXPECT_EQ(recorder.Take(), Msgs({{"StructureChanged", "nil crChildAdded", true}}));

  // Shrinking to 0 removes all rows under a single message too, but this one names the root as its
  // node, where the additions reported nil.
  tree.SetChildCount(nullptr, 0);
  EXPECT_EQ(tree.TotalCount(), 0u);
  EXPECT_EQ(tree.VisibleCount(), 0u);
  EXPECT_EQ(recorder.Take(), Msgs({{"StructureChanged", "root crChildDeleted", true}}));
}

// OnInitNode promises children, and the promise is tested when SetExpanded asks OnInitChildren for
// a count. An answer of 0 withdraws vsHasChildren and cancels the expansion, so no Toggle message
// may appear.
TEST(TreeStructure, NoChildrenFromOnInitChildrenLeavesTheNodeCollapsed) {
  TTestTree tree;
  TMessageRecorder recorder(tree);
  tree.OnInitNode = [](TBaseVirtualTree*, PVirtualNode, PVirtualNode, TVirtualNodeInitStates& S) {
    S.Include(ivsHasChildren);
  };
  tree.OnInitChildren = [](TBaseVirtualTree*, PVirtualNode, uint32_t& Count) { Count = 0; };
  PVirtualNode node = tree.AddChild(nullptr);
  recorder.Take();
  tree.SetExpanded(node, true);
  EXPECT_FALSE(node->States.Contains(vsExpanded));
  EXPECT_FALSE(node->States.Contains(vsHasChildren));
  for (const auto& m : recorder.Take()) EXPECT_NE(m.Class, "Toggle");
  EXPECT_EQ(CheckCounters(tree), "");
}

TEST(TreeStructure, AutoFreeOnCollapseFreesChildrenAndKeepsTheButton) {
  int childrenAsked = 0;
  // Declared before the tree so that it is destroyed after it: the tree's destructor still calls
  // OnFreeNode, which appends to this vector.
  std::vector<PVirtualNode> freed;
  TTestTree tree;
  tree.TreeOptions()->SetAutoOptions({toAutoFreeOnCollapse});
  tree.OnInitNode = [](TBaseVirtualTree* Sender, PVirtualNode, PVirtualNode Node, TVirtualNodeInitStates& S) {
    // Limiting the flag to level 0 keeps the children from claiming children of their own.
    if (Sender->GetNodeLevel(Node) == 0) S.Include(ivsHasChildren);
  };
  tree.OnInitChildren = [&](TBaseVirtualTree*, PVirtualNode, uint32_t& Count) {
    ++childrenAsked;
    Count = 2;
  };
  tree.OnFreeNode = [&](TBaseVirtualTree*, PVirtualNode Node) { freed.push_back(Node); };
  PVirtualNode parent = tree.AddChild(nullptr);
  tree.SetExpanded(parent, true);
  ASSERT_EQ(parent->ChildCount, 2u);
  PVirtualNode initialisedChild = tree.GetFirstChild(parent);  // initialises the first child only
  // Collapsing frees both children, but OnFreeNode hears of the initialised one alone. The saved
  // pointer is dead from here on and serves just as a value to compare.
  tree.SetExpanded(parent, false);
  EXPECT_EQ(parent->ChildCount, 0u);
  // Keeping vsHasChildren is what allows the node to be expanded again; the next SetExpanded then
  // asks OnInitChildren a second time and gives three rows, the parent and two new children.
  EXPECT_TRUE(parent->States.Contains(vsHasChildren));
  EXPECT_EQ(freed, std::vector<PVirtualNode>{initialisedChild}) << "only initialised children are reported";
  EXPECT_EQ(CheckCounters(tree), "");
  tree.SetExpanded(parent, true);
  EXPECT_EQ(childrenAsked, 2);
  EXPECT_EQ(tree.VisibleCount(), 3u);
  EXPECT_EQ(CheckCounters(tree), "");
}

// Rows A, B, C; B goes away by one of two means.
TEST(TreeRows, HidingOrDeletingTheMiddleRowMovesTheNextUp) {
  // Both ways must give the same row numbers although they differ in the links: a hidden B stays
  // in the sibling list, a deleted one leaves it. C moves from row 2 to row 1 in either case.
  const std::vector<std::pair<const char*, std::function<void(TBaseVirtualTree&, PVirtualNode)>>> cases = {
      {"hide", [](TBaseVirtualTree& t, PVirtualNode b) { t.SetVisible(b, false); }},
      {"delete", [](TBaseVirtualTree& t, PVirtualNode b) { t.DeleteNode(b); }},
  };
  for (const auto& [name, remove] : cases) {
    TTestTree tree;
    PVirtualNode a = tree.AddChild(nullptr);
    PVirtualNode b = tree.AddChild(nullptr);
    PVirtualNode c = tree.AddChild(nullptr);
    remove(tree, b);
    EXPECT_EQ(a->VisibleIndex, 0u) << name;
    EXPECT_EQ(c->VisibleIndex, 1u) << name;
    EXPECT_EQ(tree.VisibleCount(), 2u) << name;
    EXPECT_EQ(tree.GetNode(1), c) << name;
    EXPECT_EQ(CheckCounters(tree), "") << name;
  }
}

// The deleted node and q have different parents, so renumbering has to continue past the end of
// p's child list. Rows p, x, y, q are 0 to 3; without x, y becomes 1 and q becomes 2.
TEST(TreeRows, DeletingAChildOfAnExpandedParentRenumbersTheFollowingRows) {
  TTestTree tree;
  PVirtualNode p = tree.AddChild(nullptr);
  PVirtualNode x = tree.AddChild(p);
  PVirtualNode y = tree.AddChild(p);
  PVirtualNode q = tree.AddChild(nullptr);
  tree.SetExpanded(p, true);
  EXPECT_EQ(std::vector<uint32_t>({p->VisibleIndex, x->VisibleIndex, y->VisibleIndex, q->VisibleIndex}),
            std::vector<uint32_t>({0, 1, 2, 3}));
  tree.DeleteNode(x);
  EXPECT_EQ(tree.GetNode(2), q);
  EXPECT_EQ(q->VisibleIndex, 2u);
  EXPECT_EQ(CheckCounters(tree), "");
}

// The rows are a = 0, b = 1 and b's child = 2, as a is collapsed and the last node is hidden. Row
// 3 and beyond fall back to b, neither to its child, which is the real last row, nor to the hidden
// node. An empty tree gives null for any row tried here.
TEST(TreeRows, RowPastTheEndIsTheLastVisibleTopLevelNode) {
  TTestTree tree;
  EXPECT_EQ(tree.GetNode(0), nullptr);
  EXPECT_EQ(tree.GetNode(5), nullptr);
  PVirtualNode a = tree.AddChild(nullptr);
  tree.AddChild(a);
  PVirtualNode b = tree.AddChild(nullptr);
  tree.AddChild(b);
  PVirtualNode hidden = tree.AddChild(nullptr);
  tree.SetVisible(hidden, false);
  tree.SetExpanded(b, true);
  EXPECT_EQ(tree.VisibleCount(), 3u);
  EXPECT_EQ(tree.GetNode(3), b);
  EXPECT_EQ(tree.GetNode(1000), b);
}

TEST(TreeFocus, DeletingTheFocusedNodeMovesTheFocusToNoNode) {
  std::vector<PVirtualNode> reported;
  TTestTree tree;
  TMessageRecorder recorder(tree);
  PVirtualNode a = tree.AddChild(nullptr);
  recorder.Name(a, "A");
  tree.OnFocusChanged = [&](TBaseVirtualTree*, PVirtualNode Node, TColumnIndex) { reported.push_back(Node); };
  tree.SetFocusedNode(a);
  EXPECT_EQ(tree.FocusedNode(), a);
  // Focusing the node has filled both records; emptying them leaves what the deletion alone
  // reports.
  recorder.Take();
  reported.clear();
  tree.DeleteNode(a);
  EXPECT_EQ(tree.FocusedNode(), nullptr);
  EXPECT_EQ(reported, std::vector<PVirtualNode>{nullptr});
  // The structure message precedes the focus message, and the focus is already nil in it, so no
  // listener is handed the deleted node.
  EXPECT_EQ(recorder.Take(), Msgs({{"StructureChanged", "nil crChildDeleted", true}, {"FocusChanged", "nil 0", true}}));
}

// The reason depends on how much was gathered: ten additions are reported as crAccumulated, while
// a single one keeps its own crChildAdded. In both cases the message waits for EndUpdate.
TEST(TreeUpdate, ChangesInsideABracketAccumulateIntoOneNotification) {
  struct Case {
    int adds;
    const char* payload;
  };
  for (const Case& c : {Case{10, "nil crAccumulated"}, Case{1, "nil crChildAdded"}}) {
    std::vector<TVTUpdateState> updating;
    TTestTree tree;
    TMessageRecorder recorder(tree);
    tree.OnUpdating = [&](TBaseVirtualTree*, TVTUpdateState State) { updating.push_back(State); };
    tree.BeginUpdate();
    for (int i = 0; i < c.adds; ++i) tree.AddChild(nullptr);
    EXPECT_TRUE(recorder.Take().empty());
    tree.EndUpdate();
    EXPECT_EQ(recorder.Take(), Msgs({{"StructureChanged", c.payload, true}})) << c.adds;
    EXPECT_EQ(updating, (std::vector<TVTUpdateState>{usBegin, usEnd}));
    EXPECT_EQ(tree.VisibleCount(), uint32_t(c.adds));
  }
}

// The outer calls report 0 and 5, the nested pair reports 4 for its begin as well as its end.
// Pending notifications go out in the outer EndUpdate, before its final report, and structure
// precedes change so that OnChange handlers meet a listener already told of the new nodes.
TEST(TreeUpdate, EndUpdateReleasesStructureBeforeChangeAndReportsNesting) {
  std::vector<std::string> events;
  TTestTree tree;
  tree.OnUpdating = [&](TBaseVirtualTree*, TVTUpdateState State) { events.push_back("updating " + std::to_string(State)); };
  tree.OnStructureChange = [&](TBaseVirtualTree*, PVirtualNode, TChangeReason) { events.push_back("structure"); };
  tree.OnChange = [&](TBaseVirtualTree*, PVirtualNode) { events.push_back("change"); };
  tree.BeginUpdate();
  tree.BeginUpdate();
  PVirtualNode a = tree.AddChild(nullptr);
  tree.AddToSelection(a);
  tree.EndUpdate();
  tree.EndUpdate();
  EXPECT_EQ(events, (std::vector<std::string>{"updating 0", "updating 4", "updating 4", "structure", "change",
                                              "updating 5"}));
}

// The handler receives both sets at full width. Bits 44 and 54 lie above the lower 32, so a
// narrowing anywhere on the way would turn these values into 0.
TEST(TreeUpdate, StateChangesArePassedWhole) {
  std::vector<std::pair<uint64_t, uint64_t>> changes;
  TTestTree tree;
  tree.OnStateChange = [&](TBaseVirtualTree*, TVirtualTreeStates Enter, TVirtualTreeStates Leave) {
    changes.push_back({Enter.Bits(), Leave.Bits()});
  };
  tree.BeginUpdate();
  tree.EndUpdate();
  // Must be ASSERT, as the following lines index both entries: BeginUpdate enters the state in the
  // first, EndUpdate leaves it in the second.
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].first, uint64_t(1) << 44) << "tsUpdating is the 45th state";
  EXPECT_EQ(changes[1].second, uint64_t(1) << 44);
  tree.ChangeStates({tsWindowCreating}, {});
  EXPECT_EQ(changes.back().first, uint64_t(1) << 54);
}

// Counting OnUpdating calls shows that neither method even opens an update bracket when there is
// nothing to walk.
TEST(TreeExpansion, FullExpandOnAnEmptyTreeDoesNothing) {
  int updating = 0;
  TTestTree tree;
  tree.OnUpdating = [&](TBaseVirtualTree*, TVTUpdateState) { ++updating; };
  tree.FullExpand();
  tree.FullCollapse();
  EXPECT_EQ(updating, 0);
}

TEST(TreeExpansion, FullExpandAndCollapseWalkTheWholeTree) {
  TTestTree tree;
  tree.OnInitNode = [](TBaseVirtualTree* Sender, PVirtualNode, PVirtualNode Node, TVirtualNodeInitStates& S) {
    // Levels 0 and 1 have children and level 2 ends the tree, giving 2 + 4 + 8 = 14 nodes. Without
    // this limit FullExpand would create children endlessly.
    if (Sender->GetNodeLevel(Node) < 2) S.Include(ivsHasChildren);
  };
  tree.OnInitChildren = [](TBaseVirtualTree*, PVirtualNode, uint32_t& Count) { Count = 2; };
  tree.SetChildCount(nullptr, 2);
  tree.FullExpand();
  EXPECT_EQ(tree.TotalCount(), 2u + 4u + 8u);
  EXPECT_EQ(tree.VisibleCount(), 14u);
  EXPECT_EQ(CheckCounters(tree), "");
  tree.FullCollapse();
  EXPECT_EQ(tree.VisibleCount(), 2u);
  // The row count of 2 would also result from collapsing just the top level; this loop visits the
  // nodes beneath as well and proves that they were collapsed too.
  for (PVirtualNode n = tree.GetFirstNoInit(); n; n = tree.GetNextNoInit(n))
    EXPECT_FALSE(n->States.Contains(vsExpanded));
  EXPECT_EQ(CheckCounters(tree), "");
}

TEST(TreeExpansion, RefusedToggleChangesNothing) {
  TTestTree tree;
  TMessageRecorder recorder(tree);
  PVirtualNode p = tree.AddChild(nullptr);
  // The child gives p something to expand, so that the refusal by OnExpanding is what stops the
  // toggle.
  tree.AddChild(p);
  tree.OnExpanding = [](TBaseVirtualTree*, PVirtualNode, bool& Allowed) { Allowed = false; };
  recorder.Take();
  tree.ToggleNode(p);
  EXPECT_FALSE(p->States.Contains(vsExpanded));
  EXPECT_EQ(tree.VisibleCount(), 1u);
  EXPECT_TRUE(recorder.Take().empty());
}

// Changes are dropped silently instead of raising an error, and AddChild returns null, so callers
// must be ready for that result. The option is set after the first node, which would otherwise be
// refused as well.
TEST(TreeStructure, ReadOnlyTreeIgnoresStructureChanges) {
  TTestTree tree;
  PVirtualNode a = tree.AddChild(nullptr);
  tree.TreeOptions()->SetMiscOptions({toReadOnly});
  EXPECT_EQ(tree.AddChild(nullptr), nullptr);
  tree.SetChildCount(nullptr, 5);
  tree.DeleteNode(a);
  tree.DeleteChildren(tree.RootNode());
  tree.Clear();
  tree.SetNodeHeight(a, 40);
  EXPECT_EQ(tree.TotalCount(), 1u);
  EXPECT_EQ(a->NodeHeight, 18u);
}

// From a, c the inserts around c give a, b, c, d, and the one relative to the root goes in front.
// The node placed beneath a does not appear in the top-level list, and amNoWhere creates nothing.
TEST(TreeStructure, InsertNodePlacesByMode) {
  TTestTree tree;
  PVirtualNode a = tree.AddChild(nullptr);
  PVirtualNode c = tree.AddChild(nullptr);
  PVirtualNode b = tree.InsertNode(c, amInsertBefore);
  PVirtualNode d = tree.InsertNode(c, amInsertAfter);
  PVirtualNode first = tree.InsertNode(nullptr, amInsertBefore);  // relative to the root: first child
  PVirtualNode child = tree.InsertNode(a, amAddChildFirst);
  EXPECT_EQ(tree.InsertNode(a, amNoWhere), nullptr);
  std::vector<PVirtualNode> top;
  for (PVirtualNode n = tree.RootNode()->FirstChild; n; n = n->NextSibling) top.push_back(n);
  EXPECT_EQ(top, (std::vector<PVirtualNode>{first, a, b, c, d}));
  EXPECT_EQ(child->Parent, a);
  EXPECT_EQ(CheckCounters(tree), "");
}

// Of the four nodes, GetFirst initialises one and the child carries user data, so two are
// reported; the other two rows are still bare. The read-only option must not keep the destructor
// from freeing them.
TEST(TreeStructure, DestroyingTheTreeFreesEveryInitialisedNode) {
  int freed = 0;
  {
    TTestTree tree;
    tree.OnFreeNode = [&](TBaseVirtualTree*, PVirtualNode) { ++freed; };
    tree.SetChildCount(nullptr, 3);
    PVirtualNode a = tree.GetFirst();  // initialised
    tree.AddChild(a, &freed);          // initial user data counts too
    tree.TreeOptions()->SetMiscOptions({toReadOnly});
  }
  EXPECT_EQ(freed, 2);
}

TEST(TreeAssertions, MisuseRaisesTheFixedTexts) {
  TTestTree tree;
  PVirtualNode a = tree.AddChild(nullptr);
  PVirtualNode root = tree.RootNode();
  // Compared as a prefix, since the message may continue after the fixed text. Punctuation counts:
  // "nil." and "nil!" belong to different methods.
  struct Case {
    const char* text;
    std::function<void()> call;
  };
  const Case cases[] = {
      {"Node must not be the hidden root node.", [&] { tree.GetNext(root); }},
      {"Node must not be the hidden root node.", [&] { tree.GetPreviousVisible(root); }},
      {"Invalid parameter.", [&] { tree.GetNextVisibleSibling(nullptr); }},
      {"Invalid parameter.", [&] { tree.SetVisible(root, false); }},
      {"Invalid parameter (", [&] { tree.SetFullyVisible(nullptr, true); }},
      {"Invalid parameters.", [&] { tree.GetVisiblePath(nullptr); }},
      {"Node must not be nil.", [&] { tree.ToggleNode(nullptr); }},
      {"Node must not be nil.", [&] { tree.GetVisibleParent(nullptr); }},
      {"Both nodes must be Assigned.", [&] { tree.LevelDifference(a, nullptr); }},
      {"Node must not be nil!", [&] { tree.AddToSelection(nullptr); }},
      {"Deleting nodes during tree iteration leads to invalid pointers.",
       [&] {
         tree.ChangeStates({tsIterating}, {});
         // DeleteNode leaves by exception, so the guard is what takes tsIterating off again;
         // otherwise the state would stick to the shared tree.
         rtl::ScopeGuard leave([&] { tree.ChangeStates({}, {tsIterating}); });
         tree.DeleteNode(a);
       }},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      // ADD_FAILURE lets the remaining cases run, whereas FAIL would return from the test.
      ADD_FAILURE() << "no assertion for " << c.text;
    } catch (const rtl::EAssertionFailed& e) {
      EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8(c.text))) << e.what();
    }
  }
  EXPECT_EQ(tree.TotalCount(), 1u);
}

TEST(TreeNavigation, WalksFollowDisplayOrderWithAndWithoutChildrenAbove) {
  TTestTree tree;
  PVirtualNode a = tree.AddChild(nullptr);
  PVirtualNode a1 = tree.AddChild(a);
  PVirtualNode a2 = tree.AddChild(a);
  PVirtualNode b = tree.AddChild(nullptr);
  tree.SetExpanded(a, true);
  auto walk = [&](bool childrenAbove) {
    std::vector<PVirtualNode> order;
    // Both calls need the same flag. Starting with GetFirst(false) and going on with GetNext(n,
    // true) would, once the option is set, begin at a and step straight to b, skipping a1 and a2.
    for (PVirtualNode n = tree.GetFirst(childrenAbove); n; n = tree.GetNext(n, childrenAbove)) order.push_back(n);
    return order;
  };
  EXPECT_EQ(walk(true), (std::vector<PVirtualNode>{a, a1, a2, b})) << "the option is off";
  // Changing a copy and setting it back keeps the other paint options as they are.
  TVTPaintOptions paint = tree.TreeOptions()->PaintOptions();
  paint.Include(toChildrenAbove);
  tree.TreeOptions()->SetPaintOptions(paint);
  EXPECT_EQ(walk(true), (std::vector<PVirtualNode>{a1, a2, a, b}));
  EXPECT_EQ(walk(false), (std::vector<PVirtualNode>{a, a1, a2, b}));
  std::vector<PVirtualNode> back;
  for (PVirtualNode n = b; n; n = tree.GetPrevious(n, true)) back.push_back(n);
  EXPECT_EQ(back, (std::vector<PVirtualNode>{b, a, a2, a1}));
  EXPECT_EQ(tree.GetLastVisible(), b);
  EXPECT_EQ(tree.GetLastVisible(nullptr, false), b);
  EXPECT_EQ(tree.GetLastVisible(a, false), a2);
  // Calls without the flag follow the paint option, so a1 comes first and a follows its last child
  // a2.
  EXPECT_EQ(tree.GetFirstVisible(), a1);
  EXPECT_EQ(tree.GetNextVisible(a2), a);
  EXPECT_EQ(tree.GetLastVisibleChild(nullptr), b);
  EXPECT_EQ(tree.GetNodeLevel(a2), 1u);
  EXPECT_TRUE(tree.HasAsParent(a2, a));
  // A node does not count as its own parent.
  EXPECT_FALSE(tree.HasAsParent(a, a));
}

TEST(TreeNavigation, WalkFromAHiddenNodeStartsAtItsVisibleAncestor) {
  TTestTree tree;
  PVirtualNode a = tree.AddChild(nullptr);
  PVirtualNode a1 = tree.AddChild(a);
  PVirtualNode a2 = tree.AddChild(a);
  PVirtualNode b = tree.AddChild(nullptr);
  // a collapsed: a1 is not fully visible, a is its visible ancestor.
  EXPECT_EQ(tree.GetNextVisible(a1, false), b);
  EXPECT_EQ(tree.GetPreviousVisible(a1, false), a) << "a shows no row beneath it";
  tree.SetExpanded(a, true);
  // The rows are now a, a1, b. The walk from a2 restarts at a, so the next row is a1, which lies
  // before a2 in the tree: a step forward from a hidden node can lead back to a row already
  // passed.
  tree.SetVisible(a2, false);
  EXPECT_EQ(tree.GetNextVisible(a2, false), a1) << "continues with the first row below a";
  EXPECT_EQ(tree.GetPreviousVisible(a2, false), a1) << "the last row of a's subtree";
}

}  // namespace
}  // namespace controls::test_support
