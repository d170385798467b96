// The user-facing state of the tree model besides the selection: check marks
// with tri-state and radio rules, the focus protocol, editing through an edit
// link, and the stable sort of child lists.
#include "controls/tree_test_helpers.h"
#include "controls/tree/tree_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace controls::test_support {
namespace {

// ---- check marks --------------------------------------------------------------------------

struct CheckTree {
  TTestTree tree;
  PVirtualNode parent;
  std::vector<PVirtualNode> children;
  std::vector<std::string> events;

  // The check types are written straight to the nodes before the handlers are hooked up, so events
  // starts empty. Both handlers hold this, so the struct has to stay where it was built.
  CheckTree(TCheckType ParentType, TCheckType ChildType, int Count = 3) {
    tree.TreeOptions()->SetAutoOptions({toAutoTristateTracking});
    parent = tree.AddChild(nullptr);
    parent->CheckType = ParentType;
    for (int i = 0; i < Count; ++i) {
      children.push_back(tree.AddChild(parent));
      children.back()->CheckType = ChildType;
    }
    // Leaves NewState and the allowed flag as they come, so it refuses nothing. A test that sets
    // its own OnChecking replaces this one and gets no checking entries.
    tree.OnChecking = [this](TBaseVirtualTree*, PVirtualNode Node, TCheckState& NewState, bool&) {
      events.push_back("checking " + Name(Node));
    };
    tree.OnChecked = [this](TBaseVirtualTree*, PVirtualNode Node) { events.push_back("checked " + Name(Node)); };
  }
  std::string Name(PVirtualNode n) const {
    if (n == parent) return "P";
    for (size_t i = 0; i < children.size(); ++i)
      if (children[i] == n) return "C" + std::to_string(i);
    return "?";
  }
};

TEST(TreeCheck, TriStateParentEndsMixedWhenAChildRefuses) {
  CheckTree t(ctTriStateCheckBox, ctCheckBox);
  t.tree.OnChecking = [&](TBaseVirtualTree*, PVirtualNode Node, TCheckState&, bool& Allowed) {
    if (Node == t.children[1]) Allowed = false;
  };
  // The parent passes the state on to its children. C1 refuses, so C0 and C2 are checked, C1 is
  // not, and the parent ends mixed instead of in the state asked for.
  t.tree.SetCheckState(t.parent, csCheckedNormal);
  EXPECT_EQ(t.parent->CheckState, csMixedNormal);
  EXPECT_EQ(t.children[0]->CheckState, csCheckedNormal);
  EXPECT_EQ(t.children[1]->CheckState, csUncheckedNormal);
  EXPECT_EQ(t.children[2]->CheckState, csCheckedNormal);
  // The propagation flag must be gone when the call returns, also after a refusal on the way.
  EXPECT_FALSE(t.tree.TreeStates().Contains(tsCheckPropagation));
}

TEST(TreeCheck, ChildrenRederiveTheirTriStateParent) {
  struct Case {
    std::vector<TCheckState> set;  // applied to C0, C1, C2 in turn
    TCheckState parent;
  };
  const Case cases[] = {
      {{csCheckedNormal}, csMixedNormal},
      {{csCheckedNormal, csCheckedNormal, csCheckedNormal}, csCheckedNormal},
      {{csCheckedNormal, csCheckedNormal, csCheckedNormal, csUncheckedNormal}, csMixedNormal},
      {{csUncheckedNormal}, csUncheckedNormal},
  };
  for (const Case& c : cases) {
    CheckTree t(ctTriStateCheckBox, ctCheckBox);
    // i % 3 sends a fourth state back to C0: in the third case all three are checked, then C0 is
    // unchecked, which leaves two of three and a mixed parent.
    for (size_t i = 0; i < c.set.size(); ++i) t.tree.SetCheckState(t.children[i % 3], c.set[i]);
    EXPECT_EQ(t.parent->CheckState, c.parent) << c.set.size();
  }
}

TEST(TreeCheck, RadioButtonUnchecksItsSiblingsWithoutEvents) {
  CheckTree t(ctNone, ctRadioButton);
  // Writing the fields directly gives two checked radio buttons and no events. Checking C1 must
  // then uncheck both, not stop at the first one found.
  t.children[0]->CheckState = csCheckedNormal;
  t.children[2]->CheckState = csCheckedNormal;
  t.tree.SetCheckState(t.children[1], csCheckedNormal);
  EXPECT_EQ(t.children[0]->CheckState, csUncheckedNormal);
  EXPECT_EQ(t.children[1]->CheckState, csCheckedNormal);
  EXPECT_EQ(t.children[2]->CheckState, csUncheckedNormal);
  EXPECT_EQ(t.events, (std::vector<std::string>{"checking C1", "checked C1"}));
}

TEST(TreeCheck, DisabledReadOnlyAndRefusedNodesKeepTheirState) {
  {
    CheckTree t(ctNone, ctCheckBox);
    t.children[0]->States.Include(vsDisabled);
    t.tree.SetCheckState(t.children[0], csCheckedNormal);
    EXPECT_EQ(t.children[0]->CheckState, csUncheckedNormal);
    // No checking entry either: a disabled node is refused before the handler is asked.
    EXPECT_TRUE(t.events.empty());
  }
  {
    CheckTree t(ctNone, ctCheckBox);
    t.tree.TreeOptions()->SetMiscOptions({toReadOnly});
    t.tree.SetCheckState(t.children[0], csCheckedNormal);
    EXPECT_EQ(t.children[0]->CheckState, csUncheckedNormal);
  }
  {
    CheckTree t(ctNone, ctCheckBox);
    t.tree.OnChecking = [](TBaseVirtualTree*, PVirtualNode, TCheckState& NewState, bool&) {
      NewState = csMixedNormal;  // a handler may change the state it allows
    };
    t.tree.SetCheckState(t.children[0], csCheckedNormal);
    EXPECT_EQ(t.children[0]->CheckState, csMixedNormal);
  }
}

// ---- focus ---------------------------------------------------------------------------------

struct FocusTree {
  TTestTree tree;
  TMessageRecorder recorder{tree};
  PVirtualNode a, b;
  FocusTree() {
    for (int i = 0; i < 3; ++i) tree.Header()->Columns()->Add();
    a = tree.AddChild(nullptr);
    b = tree.AddChild(nullptr);
    recorder.Name(a, "a");
    recorder.Name(b, "b");
    // Throws away the messages of the setup, so a test sees only those it causes.
    recorder.Take();
  }
};

TEST(TreeFocus, ColumnChangeAsksEvenWhenRefusedAndReportsOnlyWhenDone) {
  FocusTree t;
  t.tree.SetFocusedColumn(0);
  EXPECT_TRUE(t.recorder.Take().empty()) << "the same column: nothing";
  t.tree.OnFocusChanging = [](TBaseVirtualTree*, PVirtualNode, PVirtualNode, TColumnIndex, TColumnIndex, bool& Allowed) {
    Allowed = false;
  };
  t.tree.SetFocusedColumn(2);
  EXPECT_EQ(t.tree.FocusedColumn(), 0);
  // The payload reads old node, new node, old column, new column. No node has the focus, hence nil
  // twice. A refusal ends the exchange after this one message.
  EXPECT_EQ(t.recorder.Take(), (std::vector<TRecordedMessage>{{"FocusChanging", "nil nil 0 2", true}}));
  t.tree.OnFocusChanging = nullptr;
  t.tree.SetFocusedColumn(2);
  EXPECT_EQ(t.recorder.Take(), (std::vector<TRecordedMessage>{{"FocusChanging", "nil nil 0 2", true},
                                                              {"FocusChanged", "nil 2", true}}));
}

TEST(TreeFocus, FocusNodeAndColumnRestoresTheColumnWhenTheNodeIsRefused) {
  FocusTree t;
  t.tree.FocusNodeAndColumn(t.a, 1);
  EXPECT_EQ(t.tree.FocusedNode(), t.a);
  EXPECT_EQ(t.tree.FocusedColumn(), 1);
  // Refuses b alone. A request that names a as the new node passes, so this handler would not stop
  // a column moved ahead to 2; the tree itself would have to put it back to 1.
  t.tree.OnFocusChanging = [&](TBaseVirtualTree*, PVirtualNode, PVirtualNode NewNode, TColumnIndex, TColumnIndex,
                               bool& Allowed) { Allowed = NewNode != t.b; };
  t.tree.FocusNodeAndColumn(t.b, 2);
  EXPECT_EQ(t.tree.FocusedNode(), t.a);
  EXPECT_EQ(t.tree.FocusedColumn(), 1);
}

// ---- editing -------------------------------------------------------------------------------

class RecordingLink : public rtl::RefCounted, public IVTEditLink {
public:
  // Keeps a reference, so Log has to outlive the calls made on the link.
  explicit RecordingLink(std::vector<std::string>& Log) : fLog(Log) {}
  // Set to false, it makes an editor that will not end; cancelling ignores it.
  bool AnswerEnd = true;
  bool BeginEdit() override { return Note("begin", true); }
  bool CancelEdit() override { return Note("cancel", true); }
  bool EndEdit() override { return Note("end", AnswerEnd); }
  bool PrepareEdit(TBaseVirtualTree*, PVirtualNode, TColumnIndex Column) override {
    return Note("prepare " + std::to_string(Column), true);
  }
  TRect GetBounds() override { return {}; }
  void SetBounds(TRect) override {}

private:
  // Logs before answering, so a refused call shows up too.
  bool Note(const std::string& What, bool Answer) {
    fLog.push_back(What);
    return Answer;
  }
  std::vector<std::string>& fLog;
};

struct EditTree {
  TTestTree tree;
  PVirtualNode node;
  std::vector<std::string> log;
  // The test's own counted reference. It keeps the editor alive after the tree drops it, so its
  // reference count can still be read.
  rtl::Ref<RecordingLink> link;
  EditTree() {
    for (int i = 0; i < 3; ++i) tree.Header()->Columns()->Add();
    node = tree.AddChild(nullptr);
    tree.TreeOptions()->SetMiscOptions({toEditable});
    link = rtl::MakeRef<RecordingLink>(log);
    // Every edit gets the same editor object, and its answers can be changed from outside through
    // link.
    tree.OnCreateEditor = [this](TBaseVirtualTree*, PVirtualNode, TColumnIndex, rtl::Ref<IVTEditLink>& Link) {
      Link = link;
    };
    tree.OnEdited = [this](TBaseVirtualTree*, PVirtualNode, TColumnIndex Column) {
      log.push_back("edited " + std::to_string(Column));
    };
    tree.OnEditCancelled = [this](TBaseVirtualTree*, TColumnIndex Column) {
      log.push_back("cancelled " + std::to_string(Column));
    };
  }
};

TEST(TreeEdit, ColumnMinusOneIsAllowedAndFiveOfThreeIsMisuse) {
  EditTree t;
  EXPECT_TRUE(t.tree.EditNode(t.node, -1));
  EXPECT_EQ(t.log, (std::vector<std::string>{"prepare -1", "begin"}));
  EXPECT_TRUE(t.tree.EndEditNode());
  EXPECT_EQ(t.log.back(), "edited -1");
  try {
    // The first edit has ended, so this call is not met by a running one. With three columns the
    // last valid index is 2.
    t.tree.EditNode(t.node, 5);
    FAIL();
  } catch (const rtl::EAssertionFailed& e) {
    EXPECT_TRUE(e.Message().startsWith("Column must be a valid column index (-1 if no header is shown)."));
  }
}

TEST(TreeEdit, EditorLifeFollowsItsAnswers) {
  EditTree t;
  ASSERT_TRUE(t.tree.EditNode(t.node, 1));
  EXPECT_EQ(t.tree.EditColumn(), 1);
  EXPECT_TRUE(t.tree.EditNode(t.node, 2)) << "a running edit is not disrupted";
  EXPECT_EQ(t.tree.EditColumn(), 1);
  t.link->AnswerEnd = false;
  EXPECT_FALSE(t.tree.EndEditNode());
  EXPECT_TRUE(t.tree.IsEditing()) << "the editor refused to end";
  // CancelEdit answers true whatever AnswerEnd says, so cancelling is the way out when ending is
  // refused.
  EXPECT_TRUE(t.tree.CancelEditNode());
  EXPECT_FALSE(t.tree.IsEditing());
  EXPECT_EQ(t.log.back(), "cancelled 1");
  EXPECT_EQ(t.tree.EditLink(), nullptr);
  // The 1 is the reference held by t.link.
  EXPECT_EQ(t.link->RefCount(), 1) << "the tree let go of the editor";
}

TEST(TreeEdit, NoHandlerNoEditorAndAnEmptyHandlerIsAnError) {
  EditTree t;
  t.tree.OnCreateEditor = nullptr;
  EXPECT_FALSE(t.tree.EditNode(t.node, 0));
  // Leaves Link empty. No handler is a plain refusal that returns false; a handler that gives no
  // editor raises an exception.
  t.tree.OnCreateEditor = [](TBaseVirtualTree*, PVirtualNode, TColumnIndex, rtl::Ref<IVTEditLink>&) {};
  try {
    t.tree.EditNode(t.node, 0);
    FAIL();
  } catch (const EVirtualTreeError& e) {
    EXPECT_EQ(e.Message(), "Edit link must not be nil.");
    EXPECT_EQ(e.HelpContext(), 2000);
  }
  t.tree.OnCreateEditor = nullptr;
  // toEditable is still set, so the false comes from this handler's veto.
  t.tree.OnEditing = [](TBaseVirtualTree*, PVirtualNode, TColumnIndex, bool& Allowed) { Allowed = false; };
  EXPECT_FALSE(t.tree.CanEdit(t.node, 0));
}

// ---- sorting -------------------------------------------------------------------------------

TEST(TreeSort, TiesKeepTheirOrderInBothDirections) {
  struct Case {
    std::vector<int> keys;
    TSortDirection direction;
    std::vector<int> expectOrder;  // original positions
  };
  // For keys 3 1 3 1 2 ascending, the ones stand at positions 1 and 3, the two at 4, the threes at
  // 0 and 2, giving 1 3 4 0 2. Descending gives 0 2 4 1 3, which is not the reverse: equal keys
  // keep their order.
  const Case cases[] = {
      {{0, 0, 0, 0, 0}, sdAscending, {0, 1, 2, 3, 4}},
      {{0, 0, 0, 0, 0}, sdDescending, {0, 1, 2, 3, 4}},
      {{3, 1, 3, 1, 2}, sdAscending, {1, 3, 4, 0, 2}},
      {{3, 1, 3, 1, 2}, sdDescending, {0, 2, 4, 1, 3}},
  };
  for (const Case& c : cases) {
    TTestTree tree;
    std::vector<PVirtualNode> nodes;
    for (size_t i = 0; i < c.keys.size(); ++i) nodes.push_back(tree.AddChild(nullptr));
    // nodes keeps the order of creation while the tree is sorted, so a node's place in it is its
    // original position and finds its key.
    auto keyOf = [&](PVirtualNode n) { return c.keys[size_t(std::find(nodes.begin(), nodes.end(), n) - nodes.begin())]; };
    tree.OnCompareNodes = [&](TBaseVirtualTree*, PVirtualNode a, PVirtualNode b, TColumnIndex, int& Result) {
      Result = keyOf(a) - keyOf(b);
    };
    tree.Sort(nullptr, 0, c.direction);
    std::vector<int> order;
    for (PVirtualNode run = tree.RootNode()->FirstChild; run; run = run->NextSibling)
      order.push_back(int(std::find(nodes.begin(), nodes.end(), run) - nodes.begin()));
    EXPECT_EQ(order, c.expectOrder);
    // Also checks the back links and indexes, which the walk by NextSibling does not.
    EXPECT_EQ(CheckCounters(tree), "");
  }
}

TEST(TreeSort, ARaisingComparisonLeavesTheOldOrder) {
  TTestTree tree;
  std::vector<PVirtualNode> nodes;
  for (int i = 0; i < 6; ++i) nodes.push_back(tree.AddChild(nullptr));
  int calls = 0;
  tree.OnCompareNodes = [&](TBaseVirtualTree*, PVirtualNode, PVirtualNode, TColumnIndex, int& Result) {
    // Putting six nodes in order takes at least five comparisons, so the fourth is reached with
    // the sort unfinished. The answer 1 asks for a new order, so a half-done change would show in
    // the list.
    if (++calls == 4) throw std::runtime_error("compare");
    Result = 1;
  };
  EXPECT_THROW(tree.Sort(nullptr, 0, sdAscending), std::runtime_error);
  std::vector<PVirtualNode> order;
  for (PVirtualNode run = tree.RootNode()->FirstChild; run; run = run->NextSibling) order.push_back(run);
  EXPECT_EQ(order, nodes);
  EXPECT_EQ(CheckCounters(tree), "");
}

TEST(TreeSort, SortTreeVisitsInitialisedLevelsOnlyAndSkipsColumnMinusTwo) {
  TTestTree tree;
  PVirtualNode a = tree.AddChild(nullptr);
  tree.SetChildCount(a, 2);  // bare children; a stays uninitialised
  PVirtualNode a0 = a->FirstChild;
  std::vector<PVirtualNode> compared;
  tree.OnCompareNodes = [&](TBaseVirtualTree*, PVirtualNode n, PVirtualNode, TColumnIndex, int& Result) {
    // The parent tells which child list was being sorted. The top level holds only a, which needs
    // no comparison, so the one entry expected at the end comes from the children of a.
    compared.push_back(n->Parent);
    Result = 0;
  };
  tree.SortTree(InvalidColumn, sdAscending, true);
  EXPECT_TRUE(compared.empty());
  tree.SortTree(0, sdAscending, false);
  EXPECT_TRUE(compared.empty()) << "a is not initialised and DoInit is off";
  tree.SortTree(0, sdAscending, true);
  EXPECT_EQ(compared, (std::vector<PVirtualNode>{a})) << "a initialised first, its two children compared once";
  // Sorting with DoInit initialises the children it compares too.
  EXPECT_TRUE(a0->States.Contains(vsInitialized));
}

}  // namespace
}  // namespace controls::test_support
