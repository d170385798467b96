// A tree item: a text with an expander button, a check box and an image,
// holding child items that show while it is expanded. The tree grid's main
// column is drawn by one such item (TTreeItemCell); items may also nest
// items of their own. An item owns its child items. User-interface thread only.
#pragma once

#include "controls/geometry.h"
#include "controls/tree/tree_types.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace controls {

class TVTImageList;

class TDrunTreeViewItem {
public:
  using TCompare = std::function<int(const TDrunTreeViewItem* Left, const TDrunTreeViewItem* Right)>;

  TDrunTreeViewItem() = default;
  virtual ~TDrunTreeViewItem() = default;
  TDrunTreeViewItem(const TDrunTreeViewItem&) = delete;
  TDrunTreeViewItem& operator=(const TDrunTreeViewItem&) = delete;

  // ---- child items ------------------------------------------------------------
  int Count() const { return static_cast<int>(fItems.size()); }
  int VisibleCount() const { return fVisibleCount; }
  // Out of 0 .. Count - 1: EListError.
  TDrunTreeViewItem* ItemByIndex(int Idx) const;
  // The deepest visible child item under the point (in this item's
  // coordinates), searching inside expanded items; none when none.
  TDrunTreeViewItem* ItemByPoint(double X, double Y) const;
  TDrunTreeViewItem* ParentItem() const { return fParent; }
  TDrunTreeViewItem* AddItem(std::unique_ptr<TDrunTreeViewItem> Item);
  TDrunTreeViewItem* InsertItem(int Index, std::unique_ptr<TDrunTreeViewItem> Item);
  // Hands the item back to the caller, deselected; none when it is not a child.
  std::unique_ptr<TDrunTreeViewItem> RemoveItem(TDrunTreeViewItem* Item);
  void Sort(const TCompare& Compare);

  // ---- states -------------------------------------------------------------------
  bool IsExpanded() const { return fIsExpanded; }
  virtual void SetIsExpanded(bool Value);
  bool IsChecked() const { return fIsChecked; }
  void SetIsChecked(bool Value) { fIsChecked = Value; }
  bool IsSelected() const { return fIsSelected; }
  void SetIsSelected(bool Value) { fIsSelected = Value; }
  void Select() { SetIsSelected(true); }
  void Deselect() { SetIsSelected(false); }
  void Expand() { SetIsExpanded(true); }
  void Collapse() { SetIsExpanded(false); }
  // This item, then every child item from the last to the first.
  void ExpandAll();
  void CollapseAll();
  bool Visible() const { return fVisible; }
  void SetVisible(bool Value);
  // The expander button shows while there are visible child items.
  bool ButtonVisible() const { return fButtonVisible; }
  void SetButtonVisible(bool Value) { fButtonVisible = Value; }
  void BeginUpdate() { ++fUpdateCount; }
  void EndUpdate() { if (fUpdateCount > 0) --fUpdateCount; }
  int UpdateCount() const { return fUpdateCount; }

  // ---- loading -------------------------------------------------------------------
  // From BeginLoading until Loaded the item is being built by its form: a
  // height of 1 or more counts as custom, the expander keeps its visibility
  // and a new image list stays with the item instead of reaching its children.
  bool Loading() const { return fLoading; }
  void BeginLoading() { fLoading = true; }
  virtual void Loaded() { fLoading = false; }

  // ---- text, image, size ----------------------------------------------------------
  const QString& Text() const { return fText; }
  void SetText(const QString& Value);
  int ImageIndex() const { return fImageIndex; }
  void SetImageIndex(int Value) { fImageIndex = Value; }
  TVTImageList* Images() const { return fImages; }
  // Passed on to every child item (not while loading).
  void SetImages(TVTImageList* Value);
  // Position and size in the parent item's coordinates.
  const TRectF& Bounds() const { return fBounds; }
  void SetBounds(const TRectF& Value) { fBounds = Value; }
  // The area a repaint of the item covers, in the parent item's coordinates:
  // its bounds and, while it is expanded, those of its child items.
  TRectF UpdateRect() const;
  double Height() const { return fBounds.Bottom - fBounds.Top; }
  // Custom unless 0 or less, or equal to a minimum item height above 0;
  // while loading, custom when 1 or more.
  void SetHeight(double Value);
  bool CustomHeight() const { return fCustomHeight; }
  TSizeF MinItemSize() const { return fMinItemSize; }
  void SetMinItemSize(TSizeF Value) { fMinItemSize = Value; }
  // Applies the style and answers the minimum size, (0, 0).
  virtual TSizeF Inflate() { return TSizeF{}; }

  // ---- the style's parts -----------------------------------------------------------
  // Widths of the parts the style has; 0 for a part it lacks.
  double ExpanderWidth() const { return fExpanderWidth; }
  double CheckWidth() const { return fCheckWidth; }
  double ButtonWidth() const { return fButtonWidth; }
  void SetPartWidths(double Expander, double Check, double Button);
  // The custom offset, else the width of the first of expander, check and
  // button present, else 19.
  double ChildrenOffset() const { return fChildrenOffset; }
  double CustomChildrenOffset() const { return fCustomChildrenOffset; }
  // -1 for none; a change within 0.01 is no change.
  void SetCustomChildrenOffset(double Value);

protected:
  void UpdateChildrenOffset();

private:
  TDrunTreeViewItem* Insert(int Index, std::unique_ptr<TDrunTreeViewItem> Item);
  void RecountVisible();

  TDrunTreeViewItem* fParent = nullptr;
  std::vector<std::unique_ptr<TDrunTreeViewItem>> fItems;
  bool fIsExpanded = false;
  bool fIsChecked = false;
  bool fIsSelected = false;
  bool fVisible = true;
  bool fLoading = false;
  bool fButtonVisible = false;
  int fVisibleCount = 0;
  int fUpdateCount = 0;
  QString fText;
  int fImageIndex = -1;
  TVTImageList* fImages = nullptr;
  TRectF fBounds;
  bool fCustomHeight = false;
  TSizeF fMinItemSize;
  double fExpanderWidth = 16;
  double fCheckWidth = 16;
  double fButtonWidth = 16;
  double fChildrenOffset = 16;
  double fCustomChildrenOffset = -1;
};

}  // namespace controls
