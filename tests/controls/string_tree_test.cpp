// The string tree: default texts, initialisation before the text is asked,
// the main-column width cache and its invalidation, rounding of measured
// widths, the default node height, and the minimal edit link.
#include "controls/tree/string_edit_link.h"
#include "controls/tree/string_tree.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace controls::test_support {
namespace {

// Answers every width question with a fixed value and counts the questions.
struct MeasuringView {
  // The handler captures this, so the view must stay where it was built: a copy would leave the
  // tree counting into the old object.
  explicit MeasuringView(TBaseVirtualTree& Tree, float Width) : width(Width) {
    Tree.OnSendMessage = [this](const rtl::TPersistent*, TMessageBase& Sent, bool) {
      TMessageBase* Message = &Sent;
      if (auto* m = dynamic_cast<TGetTextWidthMessage*>(Message)) {
        asked.push_back(m->Value());
        m->SetWidth(width);
      }
      // Row height messages are only counted, not answered.
      if (dynamic_cast<TUpdateRowHeigthMessage*>(Message)) ++rowHeightMessages;
    };
  }
  float width;
  std::vector<QString> asked;
  int rowHeightMessages = 0;
};

TEST(StringTree, WithoutOnGetTextEveryCellShowsNode) {
  TVirtualStringTree tree;
  tree.Header()->Columns()->Add();
  tree.Header()->Columns()->Add();
  PVirtualNode node = tree.AddChild(nullptr);
  // Column -1 is asked as well, so the default text must not depend on a real header column.
  for (TColumnIndex column : {-1, 0, 1}) {
    EXPECT_EQ(tree.GetText(node, column), "Node");
    EXPECT_FALSE(tree.IsCellEmpty(node, column));
  }
  // The handler changes the text only for column 1, and clearing it there is what makes
  // IsCellEmpty report true.
  tree.OnGetText = [](TBaseVirtualTree*, PVirtualNode, TColumnIndex Column, TVSTTextType, QString& Text) {
    if (Column == 1) Text.clear();
  };
  EXPECT_TRUE(tree.IsCellEmpty(node, 1));
}

TEST(StringTree, ANodeIsInitialisedBeforeItsTextIsAsked) {
  TVirtualStringTree tree;
  // The node is created before the handlers are set, so an "init" in events shows that
  // initialisation was still pending when GetText asked for it.
  tree.SetRootNodeCount(1);
  std::vector<std::string> events;
  tree.OnInitNode = [&](TBaseVirtualTree*, PVirtualNode, PVirtualNode, TVirtualNodeInitStates&) {
    events.push_back("init");
  };
  tree.OnGetText = [&](TBaseVirtualTree*, PVirtualNode, TColumnIndex, TVSTTextType Type, QString& Text) {
    events.push_back(Type == ttNormal ? "text" : "static");
    Text = "x";
  };
  EXPECT_EQ(tree.GetText(tree.RootNode()->FirstChild, -1), "x");
  EXPECT_EQ(events, (std::vector<std::string>{"init", "text"}));
  try {
    tree.GetText(nullptr, 0);
    // Reached only if GetText did not throw. The exception is caught by hand because its message
    // is checked too, and only its beginning is compared.
    FAIL();
  } catch (const rtl::EAssertionFailed& e) {
    EXPECT_TRUE(e.Message().startsWith("Node must not be nil.")) << e.what();
  }
}

TEST(StringTree, MainColumnWidthIsMeasuredOnceUntilInvalidated) {
  TVirtualStringTree tree;
  tree.Header()->Columns()->Add();
  tree.Header()->Columns()->Add();
  MeasuringView view(tree, 30);
  PVirtualNode node = tree.AddChild(nullptr);
  const int32_t expect = 30 + 2 * tree.TextMargin();
  // Clears the log, runs Step, then asks for the width of column 0. The result is the number of
  // measurements this took: 0 means the cache answered, 1 that Step had dropped the cached width.
  auto askedAfter = [&](auto Step) {
    view.asked.clear();
    Step();
    EXPECT_EQ(tree.GetNodeWidth(node, 0), expect);
    return view.asked.size();
  };
  EXPECT_EQ(askedAfter([] {}), 1u);
  EXPECT_EQ(askedAfter([] {}), 0u) << "cached";
  EXPECT_EQ(askedAfter([&] { tree.SetText(node, 0, "new"); }), 1u);
  EXPECT_EQ(askedAfter([&] { tree.InvalidateNode(node); }), 1u);
  // The main column ends where it began, so the new measurement is due to the switch itself and
  // not to a different final column.
  EXPECT_EQ(askedAfter([&] { tree.Header()->SetMainColumn(1); tree.Header()->SetMainColumn(0); }), 1u);
  view.asked.clear();
  tree.GetNodeWidth(node, 1);
  tree.GetNodeWidth(node, 1);
  EXPECT_EQ(view.asked.size(), 2u) << "other columns are never cached";
}

TEST(StringTree, MeasuredWidthsRoundAndEmptyTextsAskNothing) {
  struct Case {
    float answer;
    const char* text;
    int32_t expect;  // without the margins
    size_t asked;
  };
  // Halves go to the even neighbour: 12.5 gives 12 and 13.5 gives 14, while 12.6 simply rounds to
  // 13. The empty text has width 0 with no question asked, so its answer of 99 must never show up.
  const Case cases[] = {{12.5f, "a", 12, 1}, {13.5f, "a", 14, 1}, {12.6f, "a", 13, 1}, {99.0f, "", 0, 0}};
  for (const Case& c : cases) {
    TVirtualStringTree tree;
    MeasuringView view(tree, c.answer);
    PVirtualNode node = tree.AddChild(nullptr);
    tree.OnGetText = [&](TBaseVirtualTree*, PVirtualNode, TColumnIndex, TVSTTextType, QString& Text) {
      Text = c.text;
    };
    EXPECT_EQ(tree.GetNodeWidth(node, NoColumn), c.expect + 2 * tree.TextMargin()) << c.answer;
    EXPECT_EQ(view.asked.size(), c.asked) << c.answer;
  }
  struct Canvas : TVTTextCanvas {
    // 12.1 tells the two roundings apart: to the nearest it would be 12, upwards it is 13.
    double TextWidth(const QString&) const override { return 12.1; }
  } canvas;
  TVirtualStringTree tree;
  PVirtualNode node = tree.AddChild(nullptr);
  EXPECT_EQ(tree.GetNodeWidth(node, NoColumn, &canvas), 13 + 2 * tree.TextMargin()) << "a canvas rounds up";
}

TEST(StringTree, MultilineNodesTakeTheColumnWidth) {
  TVirtualStringTree tree;
  // 77 differs from the measured 30 plus margins, so the result shows which of the two was used.
  tree.Header()->Columns()->Add()->SetWidth(77);
  MeasuringView view(tree, 30);
  tree.OnInitNode = [](TBaseVirtualTree*, PVirtualNode, PVirtualNode, TVirtualNodeInitStates& States) {
    States.Include(ivsMultiline);
  };
  PVirtualNode node = tree.AddChild(nullptr);
  // Asking for the text makes sure the node is initialised, so that OnInitNode has marked it
  // multiline before the width is read.
  tree.GetText(node, 0);
  EXPECT_EQ(tree.GetNodeWidth(node, 0), 77) << "the main column too";
}

TEST(StringTree, DefaultNodeHeightZeroMeansEighteen) {
  TVirtualStringTree tree;
  MeasuringView view(tree, 0);
  // Moving to 30 first makes the following 0 a real change, from 30 back to 18. Each of the two
  // changes sends one row height message, hence the count of 2 below.
  tree.SetDefaultNodeHeight(30);
  tree.SetDefaultNodeHeight(0);
  EXPECT_EQ(tree.DefaultNodeHeight(), 18u);
  EXPECT_EQ(tree.RootNode()->NodeHeight, 18u);
  EXPECT_EQ(view.rowHeightMessages, 2);
  tree.SetDefaultNodeHeight(18);
  EXPECT_EQ(view.rowHeightMessages, 2) << "unchanged";
}

TEST(StringTree, WithoutAnEditorHandlerEditingIsMisuse) {
  TVirtualStringTree tree;
  // Editing is switched on so that the failure comes from the missing edit link and not from this
  // option.
  tree.TreeOptions()->SetMiscOptions({toEditable});
  PVirtualNode node = tree.AddChild(nullptr);
  try {
    tree.EditNode(node, -1);
    FAIL();
  } catch (const rtl::EAssertionFailed& e) {
    EXPECT_TRUE(e.Message().startsWith("No default Edit link")) << e.what();
  }
  // The failed attempt must not leave the tree in its editing state.
  EXPECT_FALSE(tree.IsEditing());
}

// ---- the edit link ----------------------------------------------------------------------------

struct FakeEdit : TTreeEditControl {
  std::vector<std::string> calls;
  QRectF bounds{1.5, 2.5, 10.4, 4.0};
  bool failHide = false;
  void Show() override { calls.push_back("show"); }
  void Hide() override {
    calls.push_back("hide");
    // Throws after logging, so a failed hide still appears in calls.
    if (failHide) throw std::runtime_error("hide");
  }
  void SelectAll() override { calls.push_back("select all"); }
  void SetFocus() override { calls.push_back("focus"); }
  QRectF BoundsRect() const override { return bounds; }
  void SetBoundsRect(const QRectF& Value) override { bounds = Value; }
};

TEST(StringEditLink, NarrowBoundsGrowAwayFromTheAlignedSide) {
  struct Case {
    TAlignment alignment;
    TRect given, expect;
  };
  // The least width is 30. Right-aligned 100..110 keeps its right edge and starts at 110 - 30 =
  // 80; left-aligned it ends at 130. A negative left edge is first cut to 0: -5..50 becomes 0..50,
  // wide enough, and -5..10 becomes 0..10, which then grows to 0..30.
  const Case cases[] = {
      {taRightJustify, {100, 0, 110, 18}, {80, 0, 110, 18}},
      {taLeftJustify, {100, 0, 110, 18}, {100, 0, 130, 18}},
      {taCenter, {-5, 0, 50, 18}, {0, 0, 50, 18}},
      {taLeftJustify, {-5, 0, 10, 18}, {0, 0, 30, 18}},
  };
  for (const Case& c : cases) {
    FakeEdit edit;
    auto link = rtl::MakeRef<TBaseStringEditLink>();
    link->SetEdit(&edit);
    link->SetAlignment(c.alignment);
    link->SetBounds(c.given);
    EXPECT_EQ(link->GetBounds(), c.expect) << c.given.Left << " " << int(c.alignment);
  }
  FakeEdit edit;
  auto link = rtl::MakeRef<TBaseStringEditLink>();
  EXPECT_EQ(link->GetBounds(), TRect{}) << "no edit control";
  link->SetEdit(&edit);
  // The edges are 1.5, 2.5, 1.5 + 10.4 = 11.9 and 2.5 + 4.0 = 6.5, which round to 2, 2, 12 and 6.
  EXPECT_EQ(link->GetBounds(), (TRect{2, 2, 12, 6})) << "edges rounded, halves to even";
}

TEST(StringEditLink, ServesOneEditAndEndsOnlyOnce) {
  FakeEdit edit;
  auto link = rtl::MakeRef<TBaseStringEditLink>();
  link->SetEdit(&edit);
  EXPECT_TRUE(link->BeginEdit());
  EXPECT_TRUE(link->EndEdit());
  EXPECT_FALSE(link->EndEdit()) << "the second end does nothing";
  // Once ended, a link cannot be started again; another edit needs a new link.
  EXPECT_FALSE(link->BeginEdit());
  EXPECT_FALSE(link->CancelEdit());
  // The single "hide" and "show" prove that the refused calls never reached the control.
  EXPECT_EQ(edit.calls, (std::vector<std::string>{"show", "select all", "focus", "hide"}));
}

TEST(StringEditLink, AFailedHideLeavesTheLinkUsable) {
  FakeEdit edit;
  edit.failHide = true;
  auto link = rtl::MakeRef<TBaseStringEditLink>();
  link->SetEdit(&edit);
  // The exception passes through EndEdit without marking the link as ended, otherwise the retry
  // below would return false.
  EXPECT_THROW(link->EndEdit(), std::runtime_error);
  edit.failHide = false;
  EXPECT_TRUE(link->EndEdit());
}

TEST(StringEditLink, PreparesForStringTreesOnly) {
  // A tree that is not a string tree. PrepareEdit must refuse it and leave Tree() null.
  struct PlainTree : TBaseVirtualTree {
    PlainTree() { ReserveInternalData(0); }
  } plain;
  auto link = rtl::MakeRef<TBaseStringEditLink>();
  EXPECT_FALSE(link->PrepareEdit(&plain, nullptr, 0));
  EXPECT_EQ(link->Tree(), nullptr);
  TVirtualStringTree tree;
  PVirtualNode node = tree.AddChild(nullptr);
  // The column is stored as given: 2 comes back although no columns were added to this tree.
  EXPECT_TRUE(link->PrepareEdit(&tree, node, 2));
  EXPECT_EQ(link->Tree(), &tree);
  EXPECT_EQ(link->Node(), node);
  EXPECT_EQ(link->Column(), 2);
}

TEST(StringEditLink, CancellingTheTreesEditHidesTheEditorOnce) {
  TVirtualStringTree tree;
  tree.TreeOptions()->SetMiscOptions({toEditable});
  PVirtualNode node = tree.AddChild(nullptr);
  FakeEdit edit;
  // The test keeps its own reference, so the link can still be inspected after the tree has let go
  // of it.
  rtl::Ref<TBaseStringEditLink> link = rtl::MakeRef<TBaseStringEditLink>();
  link->SetEdit(&edit);
  tree.OnCreateEditor = [&](TBaseVirtualTree*, PVirtualNode, TColumnIndex, rtl::Ref<IVTEditLink>& Link) {
    Link = link;
  };
  int cancelled = 0;
  tree.OnEditCancelled = [&](TBaseVirtualTree*, TColumnIndex) { ++cancelled; };
  ASSERT_TRUE(tree.EditNode(node, -1));
  EXPECT_EQ(link->Tree(), &tree);
  EXPECT_TRUE(tree.CancelEditNode());
  EXPECT_FALSE(tree.IsEditing());
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(tree.EditLink(), nullptr);
  // One "hide" shows that cancelling through the tree ends the link exactly once.
  EXPECT_EQ(edit.calls, (std::vector<std::string>{"show", "select all", "focus", "hide"}));
}

}  // namespace
}  // namespace controls::test_support
