// The tree grid: the data grid showing a hidden string tree, one grid row per
// visible node and one grid column per header column. The grid model owns the
// tree and relays the tree's messages; the grid follows them (columns, rows,
// focus, grid options, row height). Columns come only from the tree's header.
// Texts are read and written through the header column a grid column was made
// for, so a moved column keeps its own texts. User-interface thread only.
#pragma once

#include "controls/grid/data_grid.h"
#include "controls/tree/string_tree.h"
#include "controls/tree/tree_messages.h"
#include "controls/treegrid/tree_image_list.h"

#include <QChar>
#include <QList>
#include <QPixmap>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <typeindex>

class QPainter;

namespace controls {

class TCustomDrunTreeGrid;
class TTreeItemCell;
class TTreeItemCellsEditor;

// The hidden tree model of a tree grid; it adds nothing.
class TVirtualStringTreeModel : public TVirtualStringTree {};

// The selection blend: each byte the average of the two, rounded down.
TAlphaColor BlendTreeSelection(TAlphaColor Color, TAlphaColor With);
inline constexpr TAlphaColor kTreeSelectionColor = 0xFFAAD5FF;
inline constexpr TAlphaColor kTreeFocusedSelectionColor = 0xFF5DA9F2;

class TDrunTreeGridModel : public TDrunGridModel {
public:
  using TDrunKeyEvent = std::function<void(rtl::TPersistent* Sender, uint16_t& Key, TShiftState Shift)>;
  using TDrunKeyPressEvent = std::function<void(rtl::TPersistent* Sender, QChar& Key)>;

  // Grid is the tree grid under construction: it is read as one only once built.
  explicit TDrunTreeGridModel(TCustomDrunGrid* Grid);
  ~TDrunTreeGridModel() override;

  TDrunKeyEvent FOnKeyDown;
  TDrunKeyPressEvent FOnKeyPress;

  TVirtualStringTreeModel* Tree() const { return fTree.get(); }
  // Row count := 0, then the tree's visible count; the current row is kept in range.
  void InvalidateRowCount();
  int64_t SubscribeToMessage(std::type_index MessageClass, TMessageManager::TListener Listener) {
    return fTreeMessageManager->SubscribeToMessage(MessageClass, std::move(Listener));
  }
  void Unsubscribe(std::type_index MessageClass, int64_t Id) { fTreeMessageManager->Unsubscribe(MessageClass, Id); }
  // Sets the grid's row height and keeps the tree's default node height at
  // the height rounded up plus the row line.
  void SetTreeRowHeight(double Value);
  // 1 when row lines are drawn, else 0.
  int RowLineThickness() const;

  // The select-cell step of the grid (see TCustomDrunTreeGrid::ToolkitSelectCell).
  bool SelectCell(int Column, int Row);
  // Columns resize and move only as the tree's header allows.
  void RebuildOptions() override;

private:
  void TreeMessage(const rtl::TPersistent* Sender, TMessageBase& Message);
  void FocusChanged(PVirtualNode Node, TColumnIndex Column);

  TCustomDrunGrid* fOwner;
  TCustomDrunTreeGrid* TreeGrid() const;
  std::unique_ptr<TMessageManager> fTreeMessageManager;
  std::unique_ptr<TVirtualStringTreeModel> fTree;
  bool fFocusedRowChanging = false;
  bool fFocusedColChanging = false;
  bool fPendingRowIndexChange = false;
};

// A column of a tree grid: the header column it was made for (OriginalIndex),
// the selection background and the plain cells.
class TTreeColumn : public TDrunGridColumn {
public:
  TTreeColumn() = default;
  int OriginalIndex() const { return fOriginalIndex; }
  TTextAlign HorzAlign() const { return fHorzAlign; }
  bool Enabled() const { return fEnabled; }
  bool CanFocus() const { return fCanFocus; }
  // Whether a character typed into the column's in-place editor is taken;
  // a plain tree column takes every character.
  virtual bool ValidChar(QChar C) const { return true; }

private:
  friend class TCustomDrunTreeGrid;
  int fOriginalIndex = -1;
  TTextAlign fHorzAlign = TTextAlign::Leading;
  bool fEnabled = true;
  bool fCanFocus = true;
};

class TCustomDrunTreeGrid : public TCustomDrunGrid {
public:
  explicit TCustomDrunTreeGrid(QWidget* Parent = nullptr);
  ~TCustomDrunTreeGrid() override;

  TDrunTreeGridModel* TreeModel() const { return static_cast<TDrunTreeGridModel*>(Model()); }
  TVirtualStringTreeModel* Tree() const { return TreeModel()->Tree(); }
  TTreeColumn* TreeColumn(int Position) const;
  // The control drawing the main column's cells.
  TTreeItemCell* ItemCell() const { return fCell.get(); }

  // The form that holds the grid has built it: from now on the grid follows
  // the tree's row-height message and a header click goes to the tree's
  // OnHeaderClick instead of the grid's own click event. A grid that is never
  // loaded does neither. Once only; later calls only size the tree again.
  void Loaded();
  bool IsLoaded() const { return fLoaded; }

  // Re-counts the grid's rows.
  void InvalidateRows() { TreeModel()->InvalidateRowCount(); }
  // The node shown in a row. Painting asks row after row, so the last answer
  // is kept and the next rows are reached by stepping from it; any news from
  // the tree drops it.
  PVirtualNode GetNode(int Row);
  void ForgetRowNode() { fRowNode = nullptr; }

  // The text of a cell: the node of the row in the column's header column.
  QString GetValue(int Column, int Row);
  // An edited text goes to the column's own header column.
  void SetValue(int Column, int Row, const QString& Value);

  // The column-resize step: the header column's width becomes the grid
  // column's rounded up.
  void ColumnResize(TTreeColumn* Column, double Width);

  bool TreeOwnsFocus() const { return hasFocus(); }
  // A click on a cell: the cell control toggles the check box or expander
  // under the last mouse press.
  void CellClick(int Column, int Row, const TPoint& Point);

  // Extended focus: cells outside the main column may become current.
  bool ExtendedFocus() const;

  // The header's height when the grid has no header item yet: by the kind of
  // device, 22 when it is not known.
  enum class TDeviceClass { Unknown, Desktop, Phone, MediaPlayer, Tablet };
  static int DefaultHeaderHeight(const TDeviceClass* Device);
  // The device the grid runs on; none when the platform does not say.
  static const TDeviceClass* CurrentDevice();

  // The grid's image list (borrowed); the tree's Images follows it.
  TVTImageList* Images() const { return fImages; }
  void SetImages(TVTImageList* Value);
  // The image of a cell: the tree's OnGetImageIndexEx, else OnGetImageIndex,
  // asked from index -1 and the tree's Images. Index is -1 for none.
  void CellImage(PVirtualNode Node, TColumnIndex Column, int& Index, TVTImageList*& List) const;
  // The fill of a cell's background under the selection rules; false when
  // the grid's own background stays.
  bool SelectionFill(int Column, int Row, TAlphaColor& Fill);
  // Where the image and the text of a plain cell go (an empty rectangle for none).
  void PlainCellLayout(const TRect& Bounds, int Column, int Row, TRect& ImageRect, TRect& TextRect);

  // The presentation's key step: the control's key handlers (the tree as
  // Sender), the grid's own keys except the plain navigation keys, then the
  // navigation keys go to the tree (decided on the key code as it came).
  void TreeKeyDown(uint16_t& Key, QChar& KeyChar, TShiftState Shift);
  // The in-place editor may be shown (a key with a current column, or a
  // click with the tree's edit-on-click option).
  bool AllowCellEditor() const { return fAllowCellEditor; }

  // Tab accepts an edit.
  bool Tabs = false;
  // Leaving the editor cancels unless Enter or Tab accepted.
  bool CancelEditingByDefault = false;
  // Opens the in-place editor on the current cell when the tree is editable
  // and the editor is allowed; true when it is open.
  bool ShowEditor();
  // The editor of a cell about to be edited: a handler may make one of its
  // own kind (over the current cell); without one the plain editor is made.
  std::function<void(TCustomDrunTreeGrid* Sender, int Column, TTreeItemCellsEditor*& Control)> OnCreateCustomEditor;
  // Starts editing the focused cell as a typed key does: true when the
  // editor is open.
  bool EditFocusedCell();
  TTreeItemCellsEditor* Editor() const { return fEditor; }
  // Called by the editor as it closes: an accepted text is written, then the
  // tree ends the edit; otherwise the tree cancels it.
  void EditorDone(TTreeItemCellsEditor* Editor, bool Accepted);

  bool Editing() const { return fEditing; }
  bool AlwaysShowSelection() const { return fAlwaysShowSelection; }
  bool ReadOnly() const { return fReadOnly; }

protected:
  bool ToolkitSelectCell(const TPoint& Cell) override;
  rtl::TCollection::ItemFactory ColumnClass() const override;
  // The column made for a new header column; a descendant may make one of
  // its own kind (with its own character check).
  virtual std::unique_ptr<TTreeColumn> CreateTreeColumn() const { return std::make_unique<TTreeColumn>(); }
  void RenderCell(TDrunCanvas& Canvas, TRect& Rect, TPoint Cell, TZarelDrawStates States) override;
  void DoColumnSized(int Index) override;
  // A user's column move: the header columns take the grid's positions.
  void DoColumnMoved(int Index) override;
  void DoClickCell(TPoint& Cell) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  // With the tree's edit-on-double-click option a double click opens the editor.
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  // The tree's offsets follow the grid's viewport.
  void scrollContentsBy(int DX, int DY) override;
  // Enabled goes to the tree.
  void changeEvent(QEvent* Event) override;
  // The grid's focus follows the tree; the row count alone does not move it.
  void ValidateFocus() override {}

private:
  friend class TDrunTreeGridModel;
  void Listener(const rtl::TPersistent* Sender, TMessageBase& Message);
  void AddColumn();
  void CopyColumnSettings(TTreeColumn* Column, const TVirtualTreeColumn* From);
  void OptionsFromHeader();
  // The header options changed: every header item takes the tree header's
  // height and shows its hint as the tree header's hoShowHint says.
  void RefreshHeaderItems();
  // The height of the first header item; 0 when there is none.
  int FirstHeaderItemHeight() const;
  void OptionsFromTree();
  void RowHeightFromTree();
  // The tree's node height from the row height, the header's height from the grid's.
  void SyncHeights();
  // Sizes the tree like the grid's data area and gives it the grid's line steps.
  void SyncTreeSize();
  // A scroll bar moved: the tree hears of it as the bar was moved.
  void ScrollBarChanged(uint32_t Message, bool Grew);
  void ThumbReleased(uint32_t Message);
  // The tree's offsets become the grid's viewport position.
  void SyncTreeOffsets();
  // Repaints the one row under a rectangle in the tree's client coordinates.
  void InvalidateNodeRect(const TRect& R);

  int64_t fAddColumnMessageId = 0;
  int64_t fUpdateColumnMessageId = 0;
  int64_t fRemoveColumnMessageId = 0;
  int64_t fClearColumnsMessageId = 0;
  int64_t fUpdateHeaderMessageId = 0;
  int64_t fUpdateGridTreeMessageId = 0;
  int64_t fInvalidateTreeMessageId = 0;
  int64_t fInvalidateTreeNodeRectMessageId = 0;
  int64_t fGetTextWidthMessageId = 0;
  int64_t fUpdateRowHeigthMessageId = 0;
  bool fAddColumnAllow = false;
  bool fSyncingRows = false;
  bool fAllowCellEditor = false;
  bool fLoaded = false;
  PVirtualNode fRowNode = nullptr;
  int fRowNodeRow = -1;
  TTreeItemCellsEditor* fEditor = nullptr;
  void ScrollTree(uint32_t Message, int16_t Code);
  // The row height the tree asked for; 0 leaves the grid's measured height.
  int fTreeRowHeight = 0;
  bool fEditing = false;
  bool fAlwaysShowSelection = true;
  bool fReadOnly = false;
  TPoint fLastMouse{0, 0};
  TShiftState fLastShift;
  TMouseButton fLastButton = mbLeft;
  TVTImageList* fImages = nullptr;
  // True while the tree scrolls first and the grid follows it.
  bool fTreeScrolling = false;
  TPoint fLastViewportPosition{0, 0};
  std::unique_ptr<TTreeItemCell> fCell;
};

// The tree's operations and properties as the control's own: each one is the
// tree's operation of the same name.
class TCustomDrunVirtualTreeGrid : public TCustomDrunTreeGrid {
public:
  using TCustomDrunTreeGrid::TCustomDrunTreeGrid;
  using TCustomDrunTreeGrid::GetNode;
  using TCustomDrunTreeGrid::ScrollIntoView;

  // Re-counts the grid's rows.
  void Invalidate() { InvalidateRows(); }
  void Clear() { Tree()->Clear(); }
  void ClearSelection() { Tree()->ClearSelection(); }
  void DeleteSelectedNodes() { Tree()->DeleteSelectedNodes(); }
  void SelectAll(bool VisibleOnly) { Tree()->SelectAll(VisibleOnly); }
  PVirtualNode GetFirst(bool ConsiderChildrenAbove = false) { return Tree()->GetFirst(ConsiderChildrenAbove); }
  PVirtualNode GetFirstSelected(bool ConsiderChildrenAbove = false) {
    return Tree()->GetFirstSelected(ConsiderChildrenAbove);
  }
  PVirtualNode GetLast(PVirtualNode Node = nullptr, bool ConsiderChildrenAbove = false) {
    return Tree()->GetLast(Node, ConsiderChildrenAbove);
  }
  PVirtualNode GetNext(PVirtualNode Node, bool ConsiderChildrenAbove = false) {
    return Tree()->GetNext(Node, ConsiderChildrenAbove);
  }
  PVirtualNode GetNextSelected(PVirtualNode Node, bool ConsiderChildrenAbove = false) {
    return Tree()->GetNextSelected(Node, ConsiderChildrenAbove);
  }
  PVirtualNode GetPrevious(PVirtualNode Node, bool ConsiderChildrenAbove = false) {
    return Tree()->GetPrevious(Node, ConsiderChildrenAbove);
  }
  PVirtualNode GetNextSibling(PVirtualNode Node) { return Tree()->GetNextSibling(Node); }
  void* GetNodeData(PVirtualNode Node) const { return Tree()->GetNodeData(Node); }
  PVirtualNode GetNodeAt(int32_t X, int32_t Y) { return Tree()->GetNodeAt(X, Y); }
  PVirtualNode GetNodeAt(int32_t X, int32_t Y, bool Relative, int32_t& NodeTop) {
    return Tree()->GetNodeAt(X, Y, Relative, NodeTop);
  }
  bool ScrollIntoView(PVirtualNode Node, bool Center, bool Horizontally) {
    return Tree()->ScrollIntoView(Node, Center, Horizontally);
  }
  PVirtualNode InsertNode(PVirtualNode Node, TVTNodeAttachMode Mode, const void* UserData = nullptr) {
    return Tree()->InsertNode(Node, Mode, UserData);
  }
  PVirtualNode AddChild(PVirtualNode Parent, const void* UserData = nullptr) {
    return Tree()->AddChild(Parent, UserData);
  }
  void DeleteNode(PVirtualNode Node, bool Reindex = true) { Tree()->DeleteNode(Node, Reindex); }
  void InvalidateChildren(PVirtualNode Node, bool Recursive) { Tree()->InvalidateChildren(Node, Recursive); }
  TRect InvalidateNode(PVirtualNode Node) { return Tree()->InvalidateNode(Node); }
  bool EditNode(PVirtualNode Node, TColumnIndex Column) { return Tree()->EditNode(Node, Column); }
  bool CancelEditNode() { return Tree()->CancelEditNode(); }
  bool EndEditNode() { return Tree()->EndEditNode(); }
  void FullCollapse(PVirtualNode Node = nullptr) { Tree()->FullCollapse(Node); }
  void FullExpand(PVirtualNode Node = nullptr) { Tree()->FullExpand(Node); }
  void ReinitChildren(PVirtualNode Node, bool Recursive) { Tree()->ReinitChildren(Node, Recursive); }
  uint32_t GetChildCount(PVirtualNode Node) const { return Tree()->GetChildCount(Node); }
  void SetChildCount(PVirtualNode Node, uint32_t Value) { Tree()->SetChildCount(Node, Value); }
  bool GetExpanded(PVirtualNode Node) const { return Tree()->GetExpanded(Node); }
  void SetExpanded(PVirtualNode Node, bool Value) { Tree()->SetExpanded(Node, Value); }
  QString GetText(PVirtualNode Node, TColumnIndex Column) { return Tree()->GetText(Node, Column); }
  void SetText(PVirtualNode Node, TColumnIndex Column, const QString& Value) { Tree()->SetText(Node, Column, Value); }
  bool GetIsVisible(PVirtualNode Node) { return Tree()->GetVisible(Node); }
  void SetIsVisible(PVirtualNode Node, bool Value) { Tree()->SetVisible(Node, Value); }
  bool GetSelected(PVirtualNode Node) const { return Tree()->GetSelected(Node); }
  void SetSelected(PVirtualNode Node, bool Value) { Tree()->SetSelected(Node, Value); }

  uint32_t DefaultNodeHeight() const { return Tree()->DefaultNodeHeight(); }
  void SetDefaultNodeHeight(uint32_t Value) { Tree()->SetDefaultNodeHeight(Value); }
  // The tree's header; setting it assigns the given header to the tree's.
  TVTHeader* Header() const { return Tree()->Header(); }
  void SetHeader(const TVTHeader* Value) { Tree()->Header()->Assign(Value); }
  TStringTreeOptions* TreeOptions() const { return Tree()->TreeOptions(); }
  void SetTreeOptions(const TStringTreeOptions* Value) { Tree()->TreeOptions()->Assign(Value); }
  PVirtualNode RootNode() const { return Tree()->RootNode(); }
  uint32_t RootNodeCount() const { return Tree()->RootNodeCount(); }
  void SetRootNodeCount(uint32_t Value) { Tree()->SetRootNodeCount(Value); }
  int32_t NodeDataSize() const { return Tree()->NodeDataSize(); }
  void SetNodeDataSize(int32_t Value) { Tree()->SetNodeDataSize(Value); }
  TColumnIndex FocusedColumn() const { return Tree()->FocusedColumn(); }
  void SetFocusedColumn(TColumnIndex Value) { Tree()->SetFocusedColumn(Value); }
  PVirtualNode FocusedNode() const { return Tree()->FocusedNode(); }
  void SetFocusedNode(PVirtualNode Value) { Tree()->SetFocusedNode(Value); }
  int32_t SelectedCount() const { return Tree()->SelectedCount(); }
};
class TDrunVirtualTreeGrid : public TCustomDrunVirtualTreeGrid {
public:
  using TCustomDrunVirtualTreeGrid::TCustomDrunVirtualTreeGrid;
};
// The class name forms use.
class TVirtualStringTreeGrid : public TDrunVirtualTreeGrid {
public:
  using TDrunVirtualTreeGrid::TDrunVirtualTreeGrid;
};

}  // namespace controls
