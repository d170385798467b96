/*
 * Keeps a tree of owned items and the values derived from it. Inserting, removing, hiding or
 * showing an item ends in RecountVisible on its parent, and new part widths or a new custom offset
 * end in UpdateChildrenOffset. A change of text or expansion clears the minimum size, which
 * SetHeight compares with to tell a custom height. Child coordinates start at the parent's top
 * left corner, so hit testing and repaint areas shift by one level with each recursion.
 */
#include "controls/treegrid/tree_view_item.h"

#include "rtl/exceptions.h"
#include "rtl/scope_guard.h"

#include <algorithm>
#include <cmath>

namespace controls {

TDrunTreeViewItem* TDrunTreeViewItem::ItemByIndex(int Idx) const {
  if (Idx < 0 || Idx >= Count()) rtl::RaiseListIndexError(Idx);
  return fItems[static_cast<size_t>(Idx)].get();
}

// Inner items are tried before the item's own bounds because they may lie outside them. For a
// child at (10, 20), the point (15, 45) becomes (5, 25) in the search inside it. A hidden child
// takes its whole subtree out of the search.
TDrunTreeViewItem* TDrunTreeViewItem::ItemByPoint(double X, double Y) const {
  for (const auto& item : fItems) {
    if (!item->Visible()) continue;
    const TRectF& r = item->Bounds();
    if (item->IsExpanded())
      if (TDrunTreeViewItem* inner = item->ItemByPoint(X - r.Left, Y - r.Top)) return inner;
    if (r.Contains(X, Y)) return item.get();
  }
  return nullptr;
}

TDrunTreeViewItem* TDrunTreeViewItem::AddItem(std::unique_ptr<TDrunTreeViewItem> Item) {
  return Insert(Count(), std::move(Item));
}

TDrunTreeViewItem* TDrunTreeViewItem::InsertItem(int Index, std::unique_ptr<TDrunTreeViewItem> Item) {
  return Insert(std::clamp(Index, 0, Count()), std::move(Item));
}

// Index must lie in 0 .. Count, which both callers ensure. The raw pointer stays valid after the
// move, since only ownership changes hands.
TDrunTreeViewItem* TDrunTreeViewItem::Insert(int Index, std::unique_ptr<TDrunTreeViewItem> Item) {
  VYX_ASSERT(Item && !Item->fParent, "A tree item has one parent");
  TDrunTreeViewItem* item = Item.get();
  // A child joins its parent's update bracket.
  while (item->fUpdateCount < fUpdateCount) item->BeginUpdate();
  item->fParent = this;
  fItems.insert(fItems.begin() + Index, std::move(Item));
  // A parent without a list leaves the child's own list alone.
  if (fImages) item->SetImages(fImages);
  RecountVisible();
  return item;
}

// Ownership passes to the caller, so discarding the result destroys the item.
std::unique_ptr<TDrunTreeViewItem> TDrunTreeViewItem::RemoveItem(TDrunTreeViewItem* Item) {
  const auto it = std::find_if(fItems.begin(), fItems.end(), [Item](const auto& p) { return p.get() == Item; });
  if (it == fItems.end()) return nullptr;
  std::unique_ptr<TDrunTreeViewItem> removed = std::move(*it);
  fItems.erase(it);
  removed->fParent = nullptr;
  removed->Deselect();
  RecountVisible();
  return removed;
}

void TDrunTreeViewItem::Sort(const TCompare& Compare) {
  // Stable, so items that compare equal keep their order. Compare has to order the items
  // consistently, as the algorithm requires.
  std::stable_sort(fItems.begin(), fItems.end(),
                   [&Compare](const auto& a, const auto& b) { return Compare(a.get(), b.get()) < 0; });
}

void TDrunTreeViewItem::RecountVisible() {
  fVisibleCount = static_cast<int>(std::count_if(fItems.begin(), fItems.end(), [](const auto& p) { return p->Visible(); }));
  // Replaces whatever SetButtonVisible set before, except while loading.
  if (!fLoading) fButtonVisible = fVisibleCount > 0;
}

void TDrunTreeViewItem::SetIsExpanded(bool Value) {
  if (fIsExpanded == Value) return;
  fIsExpanded = Value;
  fMinItemSize = TSizeF{};
}

void TDrunTreeViewItem::ExpandAll() {
  const rtl::UpdateBracket done(*this);
  SetIsExpanded(true);
  for (int i = Count() - 1; i >= 0; --i) fItems[static_cast<size_t>(i)]->ExpandAll();
}

void TDrunTreeViewItem::CollapseAll() {
  const rtl::UpdateBracket done(*this);
  SetIsExpanded(false);
  for (int i = Count() - 1; i >= 0; --i) fItems[static_cast<size_t>(i)]->CollapseAll();
}

// Inner rectangles are relative to this item and are shifted by its corner. Bounds from (10, 20)
// to (110, 40) with an inner rectangle from (16, 20) to (116, 40) give (10, 20) to (126, 60).
TRectF TDrunTreeViewItem::UpdateRect() const {
  TRectF r = fBounds;
  if (!fIsExpanded) return r;
  for (const auto& item : fItems) {
    const TRectF inner = item->UpdateRect();
    r.Left = std::min(r.Left, fBounds.Left + inner.Left);
    r.Top = std::min(r.Top, fBounds.Top + inner.Top);
    r.Right = std::max(r.Right, fBounds.Left + inner.Right);
    r.Bottom = std::max(r.Bottom, fBounds.Top + inner.Bottom);
  }
  return r;
}

void TDrunTreeViewItem::SetVisible(bool Value) {
  if (fVisible == Value) return;
  fVisible = Value;
  if (fParent) fParent->RecountVisible();
}

void TDrunTreeViewItem::SetText(const QString& Value) {
  if (fText == Value) return;
  fText = Value;
  fMinItemSize = TSizeF{};
}

void TDrunTreeViewItem::SetImages(TVTImageList* Value) {
  fImages = Value;
  if (fLoading) return;
  for (const auto& item : fItems) item->SetImages(Value);
}

// An unchanged height returns before fCustomHeight is touched. With a minimum height of 20,
// setting 20 is not custom and 24 is; with a minimum of 0, setting 20 is custom.
void TDrunTreeViewItem::SetHeight(double Value) {
  if (Value == Height()) return;
  fBounds.Bottom = fBounds.Top + Value;
  if (fLoading)
    fCustomHeight = Value >= 1;
  else if (Value <= 0)
    fCustomHeight = false;
  else
    fCustomHeight = !(fMinItemSize.Height > 0 && Value == fMinItemSize.Height);
}

void TDrunTreeViewItem::SetPartWidths(double Expander, double Check, double Button) {
  fExpanderWidth = Expander;
  fCheckWidth = Check;
  fButtonWidth = Button;
  UpdateChildrenOffset();
}

void TDrunTreeViewItem::SetCustomChildrenOffset(double Value) {
  if (std::abs(Value - fCustomChildrenOffset) < 0.01) return;
  fCustomChildrenOffset = Value;
  UpdateChildrenOffset();
}

// A custom offset of 0 counts as set, since only negative values mean none. Without one, an
// expander width of 0 and a check width of 14 give 14.
void TDrunTreeViewItem::UpdateChildrenOffset() {
  if (fCustomChildrenOffset >= 0)
    fChildrenOffset = fCustomChildrenOffset;
  else if (fExpanderWidth > 0)
    fChildrenOffset = fExpanderWidth;
  else if (fCheckWidth > 0)
    fChildrenOffset = fCheckWidth;
  else if (fButtonWidth > 0)
    fChildrenOffset = fButtonWidth;
  else
    fChildrenOffset = 19;
}

}  // namespace controls
