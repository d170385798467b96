// Tree items holding child items: index and point look-ups, sorting, the
// expander following visible children, removal, expanding all, images and
// the children offset.
#include "controls/treegrid/tree_image_list.h"
#include "controls/treegrid/tree_view_item.h"
#include "rtl/exceptions.h"

#include <gtest/gtest.h>

namespace controls {
namespace {

// Builds small trees and checks what an item reports after each change. AddChild names and places
// a new item, gives it to its parent by AddItem and returns a plain pointer, so a test can keep
// reading a child it no longer owns. Bounds are left, top, right, bottom, counted from the
// parent's corner and not from the root's. An item's own state comes into most answers: collapsed,
// hidden or loading items give other results than expanded, visible and loaded ones. The tests
// therefore switch that state step by step and look again after each switch.
TDrunTreeViewItem* AddChild(TDrunTreeViewItem& Parent, const QString& Text, TRectF Bounds) {
  auto item = std::make_unique<TDrunTreeViewItem>();
  item->SetText(Text);
  item->SetBounds(Bounds);
  return Parent.AddItem(std::move(item));
}

TEST(TreeViewItem, ItemByIndexRaisesOutsideTheItems) {
  TDrunTreeViewItem root;
  AddChild(root, "a", {});
  AddChild(root, "b", {});
  EXPECT_EQ(root.ItemByIndex(1)->Text(), "b");
  EXPECT_EQ(root.ItemByIndex(0)->ParentItem(), &root);
  // Two items make 0 and 1 the valid indexes, so -1 and 2 are the nearest ones outside on either
  // side.
  for (int index : {-1, 2}) EXPECT_THROW(root.ItemByIndex(index), rtl::EListError) << index;
}

TEST(TreeViewItem, ItemByPointLooksInsideExpandedItemsOnly) {
  TDrunTreeViewItem root;
  TDrunTreeViewItem* a = AddChild(root, "a", {0, 0, 100, 60});
  // Reaches from y 20 to 40 inside its parent, so (50, 30) is in both items and (50, 5) in the
  // parent alone.
  TDrunTreeViewItem* a1 = AddChild(*a, "a1", {10, 20, 100, 40});
  TDrunTreeViewItem* b = AddChild(root, "b", {0, 60, 100, 80});
  EXPECT_EQ(root.ItemByPoint(50, 30), a) << "a collapsed item hides its children";
  a->Expand();
  EXPECT_EQ(root.ItemByPoint(50, 30), a1);
  EXPECT_EQ(root.ItemByPoint(50, 5), a);
  EXPECT_EQ(root.ItemByPoint(50, 70), b);
  EXPECT_EQ(root.ItemByPoint(50, 95), nullptr);
  // A hidden item is passed over although its bounds still contain the point.
  b->SetVisible(false);
  EXPECT_EQ(root.ItemByPoint(50, 70), nullptr);
}

TEST(TreeViewItem, ButtonFollowsVisibleChildrenAndRemovalDeselects) {
  TDrunTreeViewItem root;
  EXPECT_FALSE(root.ButtonVisible());
  TDrunTreeViewItem* a = AddChild(root, "a", {});
  EXPECT_TRUE(root.ButtonVisible());
  EXPECT_EQ(root.VisibleCount(), 1);
  a->SetVisible(false);
  EXPECT_EQ(root.VisibleCount(), 0);
  EXPECT_FALSE(root.ButtonVisible());
  // Selected first, so that removal has a selection to clear.
  a->Select();
  // Ownership comes back to the caller, which keeps the plain pointer valid for the checks below.
  std::unique_ptr<TDrunTreeViewItem> removed = root.RemoveItem(a);
  ASSERT_EQ(removed.get(), a);
  EXPECT_FALSE(a->IsSelected());
  EXPECT_EQ(a->ParentItem(), nullptr);
  EXPECT_EQ(root.Count(), 0);
  // The item is no longer a child here; asking again gives null and does not raise.
  EXPECT_EQ(root.RemoveItem(a), nullptr);
}

TEST(TreeViewItem, SortExpandAllAndImagesReachChildren) {
  TDrunTreeViewItem root;
  for (const char* text : {"c", "a", "b"}) AddChild(root, text, {});
  AddChild(*root.ItemByIndex(0), "c1", {});
  // The comparison is three-way: negative, zero or positive, as QString::compare returns it.
  root.Sort([](const TDrunTreeViewItem* L, const TDrunTreeViewItem* R) { return L->Text().compare(R->Text()); });
  EXPECT_EQ(root.ItemByIndex(0)->Text(), "a");
  EXPECT_EQ(root.ItemByIndex(2)->Text(), "c");

  // Reaches the root itself and the grandchild "c1", which has no children of its own. After the
  // sort its parent "c" is at index 2.
  root.ExpandAll();
  EXPECT_TRUE(root.IsExpanded());
  EXPECT_TRUE(root.ItemByIndex(2)->ItemByIndex(0)->IsExpanded());
  EXPECT_EQ(root.UpdateCount(), 0);
  root.CollapseAll();
  EXPECT_FALSE(root.ItemByIndex(2)->IsExpanded());

  TVTImageList images;
  root.SetImages(&images);
  EXPECT_EQ(root.ItemByIndex(2)->ItemByIndex(0)->Images(), &images);
  EXPECT_EQ(AddChild(root, "d", {})->Images(), &images) << "a new child takes its parent's images";
}

TEST(TreeViewItem, HeightIsCustomUnlessZeroOrTheMinimum) {
  TDrunTreeViewItem item;
  item.SetMinItemSize({0, 20});
  item.SetHeight(24);
  EXPECT_TRUE(item.CustomHeight());
  item.SetHeight(20);
  EXPECT_FALSE(item.CustomHeight());
  item.SetHeight(0);
  EXPECT_FALSE(item.CustomHeight());
}

TEST(TreeViewItem, HeightWhileLoadingIsCustomFromOne) {
  struct Case {
    bool Loading;
    double Value;
    bool Custom;
  };
  // While loading, the minimum is not looked at and a height counts as custom from 1 upwards: 20
  // does, 0.5 and -3 do not. Otherwise only 0 and the minimum are not custom, so 0.5 is and 20 is
  // not.
  const Case cases[] = {
      {true, 20, true},  // the minimum height too
      {true, 0.5, false},
      {true, 1, true},
      {true, -3, false},
      {false, 20, false},
      {false, 0.5, true},
  };
  for (const Case& c : cases) {
    TDrunTreeViewItem item;
    item.SetMinItemSize({0, 20});
    if (c.Loading) item.BeginLoading();
    item.SetHeight(c.Value);
    EXPECT_EQ(item.CustomHeight(), c.Custom) << c.Loading << " " << c.Value;
  }
}

TEST(TreeViewItem, LoadingLeavesTheExpanderAndChildImagesAlone) {
  TVTImageList images;
  TDrunTreeViewItem root;
  TDrunTreeViewItem* a = AddChild(root, "a", {});
  TDrunTreeViewItem fresh;
  fresh.BeginLoading();
  AddChild(fresh, "x", {});
  EXPECT_EQ(fresh.VisibleCount(), 1);
  EXPECT_FALSE(fresh.ButtonVisible()) << "not while loading";
  fresh.Loaded();
  EXPECT_FALSE(fresh.Loading());
  // The button is looked at again only after a second child has come, so the test does not say
  // whether Loaded alone would show it.
  AddChild(fresh, "y", {});
  EXPECT_TRUE(fresh.ButtonVisible());

  root.BeginLoading();
  root.SetImages(&images);
  EXPECT_EQ(root.Images(), &images);
  EXPECT_EQ(a->Images(), nullptr) << "not passed on while loading";
  root.Loaded();
  // The same list is set once more, now outside loading, and the child is read after that.
  root.SetImages(&images);
  EXPECT_EQ(a->Images(), &images);
}

TEST(TreeViewItem, AnExpandedItemsUpdateRectTakesInItsChildren) {
  TDrunTreeViewItem root;
  TDrunTreeViewItem* a = AddChild(root, "a", {10, 10, 110, 30});
  TDrunTreeViewItem* a1 = AddChild(*a, "a1", {16, 20, 150, 40});
  AddChild(*a1, "a11", {16, 20, 200, 40});
  EXPECT_EQ(a->UpdateRect(), (TRectF{10, 10, 110, 30})) << "collapsed";
  a->Expand();
  // The child's corner is added to its parent's: 10 + 150 gives the right edge 160, and 10 + 40
  // the bottom 50.
  EXPECT_EQ(a->UpdateRect(), (TRectF{10, 10, 160, 50}));
  a1->Expand();
  // Offsets add up over the levels: right 10 + 16 + 200 = 226, bottom 10 + 20 + 40 = 70.
  EXPECT_EQ(a->UpdateRect(), (TRectF{10, 10, 226, 70}));
}

TEST(TreeViewItem, CustomChildrenOffsetIgnoresTinyChanges) {
  TDrunTreeViewItem item;
  item.SetCustomChildrenOffset(10);
  // A change of 0.005 is dropped and 10 stays, while the 0.5 below is taken.
  item.SetCustomChildrenOffset(10.005);
  EXPECT_EQ(item.CustomChildrenOffset(), 10);
  item.SetCustomChildrenOffset(10.5);
  EXPECT_EQ(item.ChildrenOffset(), 10.5);
}

}  // namespace
}  // namespace controls
