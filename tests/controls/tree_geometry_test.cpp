// The tree model's geometry and input: rows under a point, offsets and their
// clamp, the wheel and scroll codes, hit zones, scrolling into view, and the
// press and key rules.
#include "controls/tree_test_helpers.h"
#include "controls/tree/tree_model.h"

#include <gtest/gtest.h>

#include <vector>

namespace controls::test_support {
namespace {

// Rows of the given height, and a client area of the given size.
struct RowsTree {
  TTestTree tree;
  // Keeps its index after a deletion, so a row's number here still names the original row; a
  // deleted entry must not be used as a node.
  std::vector<PVirtualNode> rows;
  RowsTree(int Count, uint32_t Height, int32_t ClientWidth, int32_t ClientHeight) {
    // The height is set before the nodes are added, so that they are created with it.
    tree.SetDefaultNodeHeight(Height);
    tree.SetClientWidth(ClientWidth);
    tree.SetClientHeight(ClientHeight);
    for (int i = 0; i < Count; ++i) rows.push_back(tree.AddChild(nullptr));
    tree.UpdateScrollBars(true);
  }
};

TEST(TreeGeometry, NodeAtAPointAndItsTop) {
  RowsTree t(3, 18, 100, 100);
  struct Case {
    int32_t y;
    int row;  // -1: none
    int32_t top;
  };
  // Rows are 18 high: 40 falls in row 2, whose top is 36. Below the last row, at 60, there is no
  // node and the top is the end of the rows, 54. Above the content, -5 gives the first row. 17 and
  // 18 are the two sides of one edge.
  const Case cases[] = {{40, 2, 36}, {60, -1, 54}, {-5, 0, 0}, {17, 0, 0}, {18, 1, 18}};
  for (const Case& c : cases) {
    // Starts at a value no case expects, which shows that the call did set it.
    int32_t top = -1;
    PVirtualNode node = t.tree.GetNodeAt(0, c.y, true, top);
    EXPECT_EQ(node, c.row < 0 ? nullptr : t.rows[size_t(c.row)]) << c.y;
    EXPECT_EQ(top, c.top) << c.y;
  }
}

TEST(TreeGeometry, RowsAgreeWithAWalkInBothOrders) {
  for (bool childrenAbove : {false, true}) {
    TTestTree tree;
    tree.SetClientHeight(1000);
    if (childrenAbove) tree.TreeOptions()->SetPaintOptions({toShowRoot, toChildrenAbove});
    PVirtualNode a = tree.AddChild(nullptr);
    PVirtualNode a0 = tree.AddChild(a);
    tree.AddChild(a0);
    tree.AddChild(a);
    tree.AddChild(nullptr);
    // One row of a different height makes the tops uneven, so a position worked out as index times
    // height would fail.
    tree.SetNodeHeight(a0, 30);
    tree.FullExpand();
    // The expected top is the sum of the heights walked so far; the lookup by point and the
    // display rectangle must both give it for the same node.
    int32_t expectTop = 0;
    for (PVirtualNode run = tree.GetFirstVisibleNoInit(nullptr, true); run;
         run = tree.GetNextVisibleNoInit(run, true)) {
      int32_t top = -1;
      EXPECT_EQ(tree.GetNodeAt(0, expectTop, true, top), run) << childrenAbove;
      EXPECT_EQ(top, expectTop);
      EXPECT_EQ(tree.GetDisplayRect(run, NoColumn, false).Top, expectTop);
      expectTop += int32_t(run->NodeHeight);
    }
  }
}

TEST(TreeGeometry, OffsetsAreClampedIntoTheRange) {
  RowsTree t(50, 20, 100, 300);
  ASSERT_EQ(t.tree.RangeY(), 1000u);
  t.tree.SetOffsetY(-900);
  // The content is 1000 high and the client area 300, so -700 is the furthest offset; offsets run
  // from there up to 0.
  EXPECT_EQ(t.tree.OffsetY(), -700);
  t.tree.SetOffsetY(50);
  EXPECT_EQ(t.tree.OffsetY(), 0);
}

TEST(TreeGeometry, OffsetFollowsRowsThatDisappearWhateverScrollBarsShow) {
  RowsTree t(50, 20, 100, 300);
  ASSERT_EQ(t.tree.ScrollBarOptions()->ScrollBars(), TScrollStyle::ssBoth);
  t.tree.SetOffsetY(-700);
  for (int i = 0; i < 30; ++i) t.tree.DeleteNode(t.rows[size_t(i)]);
  // Twenty rows of 20 are left, and 400 - 300 allows no more than -100.
  EXPECT_EQ(t.tree.OffsetY(), -100) << "400 pixels of rows in 300";
  for (int i = 30; i < 45; ++i) t.tree.DeleteNode(t.rows[size_t(i)]);
  // Five rows make 100 pixels, less than the client height, so nothing is left to scroll.
  EXPECT_EQ(t.tree.OffsetY(), 0);
  EXPECT_EQ(t.tree.GetNodeAt(0, 0), t.rows[45]) << "the top row is a row again";
}

TEST(TreeGeometry, WheelScrollsByIncrementsOrSidewaysWhenEverythingFits) {
  RowsTree t(50, 20, 100, 300);
  t.tree.SetOffsetY(-100);
  bool handled = false;
  // One notch of 120 moves the content by 20 pixels, here from -100 to -80; the -240 below is two
  // notches the other way.
  DispatchWheelMessage(&t.tree, kMsgMouseWheel, {}, 120, handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(t.tree.OffsetY(), -80);
  DispatchWheelMessage(&t.tree, kMsgMouseWheel, {}, -240, handled);
  EXPECT_EQ(t.tree.OffsetY(), -120);
  // With Ctrl a notch is a page; from -120 that would go past the top, so the clamp stops it at 0.
  DispatchWheelMessage(&t.tree, kMsgMouseWheel, {ssCtrl}, 120, handled);
  EXPECT_EQ(t.tree.OffsetY(), 0) << "a page, never above 0";

  // Three rows take 54 of 300 pixels, so there is no vertical range, while a column of 500 in a
  // width of 200 can move sideways.
  RowsTree fits(3, 18, 200, 300);
  fits.tree.Header()->Columns()->Add()->SetWidth(500);
  fits.tree.UpdateScrollBars(true);
  fits.tree.SetOffsetX(-100);
  DispatchWheelMessage(&fits.tree, kMsgMouseWheel, {}, 120, handled);
  EXPECT_EQ(fits.tree.OffsetX(), -80);
  EXPECT_EQ(fits.tree.OffsetY(), 0);
}

TEST(TreeGeometry, ScrollCodesMoveTheOffsetThroughTheClamp) {
  struct Case {
    int16_t code;
    int16_t pos;
    int32_t expect;
  };
  // From -100, codes 0 and 1 move by a line of 20, and codes 2 and 3 by a page of 300, where 2
  // would reach 200 and is clamped to 0. Code 5 goes to the position given, 6 to the top and 7 to
  // the end at -700.
  const Case cases[] = {{0, 0, -80}, {1, 0, -120}, {2, 0, 0}, {3, 0, -400}, {5, 250, -250}, {6, 0, 0}, {7, 0, -700}};
  for (const Case& c : cases) {
    // A new tree for each code, so that neither the offset nor the tracking state carries over.
    RowsTree t(50, 20, 100, 300);
    t.tree.SetOffsetY(-100);
    DispatchScrollMessage(&t.tree, kMsgVScroll, c.code, c.pos);
    EXPECT_EQ(t.tree.OffsetY(), c.expect) << c.code;
    EXPECT_EQ(t.tree.TreeStates().Contains(tsThumbTracking), c.code == 5) << "code 8 follows every code but 5";
  }
}

TEST(TreeGeometry, HitZonesOfALevelTwoNode) {
  TTestTree tree;
  tree.SetClientWidth(300);
  tree.SetClientHeight(300);
  tree.TreeOptions()->SetPaintOptions({toShowRoot, toShowButtons});
  PVirtualNode a = tree.AddChild(nullptr);
  PVirtualNode b = tree.AddChild(a);
  PVirtualNode c = tree.AddChild(b);
  tree.AddChild(c);
  tree.FullExpand();
  // Collapsed again, c keeps its child, and so its button, but the child takes up no row.
  tree.SetExpanded(c, false);
  c->CheckType = ctCheckBox;
  struct Case {
    int32_t x;
    THitPositions expect;
  };
  // The pairs lie on both sides of each border: the button covers 36 to 53, the check box starts
  // at 54, and from 58 on the point is to the right of the item.
  const Case cases[] = {
      {20, {hiOnItem}},
      {36, {hiOnItem, hiOnItemButton}},
      {53, {hiOnItem, hiOnItemButton}},
      {54, {hiOnItem, hiOnItemCheckbox}},
      {57, {hiOnItem, hiOnItemCheckbox}},
      {58, {hiOnItem, hiOnItemRight}},  // the base tree's content has no width
  };
  for (const Case& k : cases) {
    THitInfo hit;
    // Rows are 18 high, so y = 40 falls in the third row, 36 to 53, which is c.
    tree.GetHitTestInfoAt(k.x, 40, true, hit);
    EXPECT_EQ(hit.HitNode, c) << k.x;
    EXPECT_EQ(hit.HitPositions, k.expect) << k.x;
  }
  THitInfo hit;
  // The three rows end at 54, so 100 is inside the client area but on no node.
  tree.GetHitTestInfoAt(10, 100, true, hit);
  EXPECT_EQ(hit.HitPositions, THitPositions{hiNowhere});
  // Left of the client area and below its 300 pixels at once, so both flags are reported together.
  tree.GetHitTestInfoAt(-1, 400, true, hit);
  EXPECT_EQ(hit.HitPositions, (THitPositions{hiToLeft, hiBelow}));
}

TEST(TreeGeometry, SplitterZonesAtTheRowEdges) {
  RowsTree t(3, 18, 100, 100);
  t.tree.TreeOptions()->SetMiscOptions({toNodeHeightResize});
  struct Case {
    int32_t y;
    bool upper, lower;
  };
  // Row 1 spans 18 to 35. Its upper zone holds 18 and 19, its lower zone begins at 33, and the
  // pixels tested in between belong to neither.
  const Case cases[] = {{18, true, false}, {19, true, false}, {20, false, false}, {32, false, false}, {33, false, true}};
  for (const Case& c : cases) {
    THitInfo hit;
    t.tree.GetHitTestInfoAt(0, c.y, true, hit);
    EXPECT_EQ(hit.HitPositions.Contains(hiUpperSplitter), c.upper) << c.y;
    EXPECT_EQ(hit.HitPositions.Contains(hiLowerSplitter), c.lower) << c.y;
  }
}

TEST(TreeGeometry, ScrollIntoViewCentresOnHalfTheClientHeight) {
  RowsTree t(50, 20, 100, 300);
  EXPECT_TRUE(t.tree.ScrollIntoView(t.rows[40], true));
  // Row 40 ends at 820, and that bottom edge is placed at 150, half of the client height.
  EXPECT_EQ(t.tree.OffsetY(), -(820 - 150));
  EXPECT_TRUE(t.tree.ScrollIntoView(t.rows[2], false));
  EXPECT_EQ(t.tree.OffsetY(), -40) << "the top becomes 0";
  // At offset -40, row 5 shows from 60 to 80, so nothing has to move and the result is false.
  EXPECT_FALSE(t.tree.ScrollIntoView(t.rows[5], false)) << "in view already";
}

// ---- input ----------------------------------------------------------------------------------

struct InputTree : RowsTree {
  // The base makes no rows, so the options are in place before the first node exists. The child
  // added last stays under a collapsed row 0, which leaves four rows on screen.
  InputTree(TVTSelectionOptions Options) : RowsTree(0, 18, 300, 300) {
    tree.TreeOptions()->SetSelectionOptions(Options);
    tree.TreeOptions()->SetPaintOptions({toShowRoot, toShowButtons});
    for (int i = 0; i < 4; ++i) rows.push_back(tree.AddChild(nullptr));
    tree.AddChild(rows[0]);
  }
  // Sends only the press, no release. The y is right while nothing is scrolled and no row above is
  // expanded; X = 30 lies to the right of the expand button.
  void Click(int Row, TShiftState Shift = {}, int32_t X = 30) {
    DispatchMouseMessage(&tree, kMsgLeftButtonDown, Shift, float(X), float(Row * 18 + 5));
  }
  void Key(uint16_t Key, TShiftState Shift = {}) { DispatchKeyMessage(&tree, kMsgKeyDown, Shift, Key, 0); }
  std::vector<PVirtualNode> Selected() { return tree.GetSortedSelection(false); }
};

TEST(TreeInput, ExpandButtonTogglesWithoutTouchingSelectionOrFocus) {
  InputTree t({toMultiSelect, toFullRowSelect});
  t.Click(2);
  ASSERT_EQ(t.tree.FocusedNode(), t.rows[2]);
  // X = 5 hits the button of row 0, the one row with a child.
  t.Click(0, {}, 5);
  EXPECT_TRUE(t.tree.GetExpanded(t.rows[0]));
  EXPECT_EQ(t.tree.FocusedNode(), t.rows[2]);
  EXPECT_EQ(t.Selected(), (std::vector<PVirtualNode>{t.rows[2]}));
  EXPECT_FALSE(t.tree.TreeStates().Contains(tsLeftButtonDown)) << "the press is over once handled";
}

TEST(TreeInput, ClicksWithModifiersFollowTheClickSelectionRules) {
  InputTree t({toMultiSelect, toFullRowSelect});
  t.Click(1);
  t.Click(3, {ssShift});
  EXPECT_EQ(t.Selected(), (std::vector<PVirtualNode>{t.rows[1], t.rows[2], t.rows[3]}));
  t.Click(2, {ssCtrl});
  EXPECT_EQ(t.Selected(), (std::vector<PVirtualNode>{t.rows[1], t.rows[3]})) << "Ctrl toggles";
  // The Ctrl click made row 2 the anchor: the range 0 to 2 joins the selected rows 1 and 3, which
  // gives all four.
  t.Click(0, {ssCtrl, ssShift});
  EXPECT_EQ(t.Selected(), (std::vector<PVirtualNode>{t.rows[0], t.rows[1], t.rows[2], t.rows[3]})) << "adds a range";
  // The anchor is still row 2, so the range is that one row and the rest is deselected.
  t.Click(2, {ssShift});
  EXPECT_EQ(t.Selected(), (std::vector<PVirtualNode>{t.rows[2]})) << "replaces with the range from the anchor";
  t.Click(1);
  EXPECT_EQ(t.Selected(), (std::vector<PVirtualNode>{t.rows[1]}));
}

TEST(TreeInput, CtrlASelectsAllRowsOnlyWithMultiSelect) {
  for (bool multi : {false, true}) {
    InputTree t(multi ? TVTSelectionOptions{toMultiSelect} : TVTSelectionOptions{});
    t.Key(65, {ssCtrl});
    EXPECT_EQ(t.tree.SelectedCount(), multi ? 4 : 0) << "the hidden child is no row";
  }
}

TEST(TreeInput, DownOnTheLastRowKeepsTheFocusAndSelectsOnlyIt) {
  // Starts once with nothing selected and once with rows 1 to 3, because the result must not
  // depend on it.
  for (int selectedBefore : {0, 3}) {
    InputTree t({toMultiSelect});
    t.tree.SetFocusedNode(t.rows[3]);
    for (int i = 0; i < selectedBefore; ++i) t.tree.AddToSelection(t.rows[size_t(i + 1)]);
    // Set up after the focus and selection, so it holds only what the key causes; repaints must be
    // kept, as they are what is checked.
    TMessageRecorder recorder(t.tree);
    recorder.KeepRepaints = true;
    t.Key(40);
    EXPECT_EQ(t.tree.FocusedNode(), t.rows[3]);
    EXPECT_EQ(t.Selected(), (std::vector<PVirtualNode>{t.rows[3]})) << selectedBefore;
    const std::vector<TRecordedMessage> sent = recorder.Take();
    ASSERT_FALSE(sent.empty());
    // Row 3 covers 3 * 18 = 54 to 72 over the full width of 300.
    EXPECT_EQ(sent.front(), (TRecordedMessage{"InvalidateRect", "0,54,300,72", true})) << "the focused row first";
  }
}

TEST(TreeInput, FocusMovedByKeysIsCentredAfterAPress) {
  InputTree t({toCenterScrollIntoView, toFullRowSelect});
  for (int i = 0; i < 46; ++i) t.rows.push_back(t.tree.AddChild(nullptr));
  t.Click(1);
  ASSERT_EQ(t.tree.FocusedNode(), t.rows[1]);
  EXPECT_EQ(t.tree.OffsetY(), 0) << "near the top the clamp keeps 0";
  t.tree.SetFocusedNode(t.rows[40]);
  // Row 40 ends at 41 * 18 = 738, which gives -588. Fifty rows of 18 allow down to -600, so this
  // is the centring itself and not the clamp.
  EXPECT_EQ(t.tree.OffsetY(), -(41 * 18 - 150)) << "centred: its bottom at half the client height";
}

}  // namespace
}  // namespace controls::test_support
