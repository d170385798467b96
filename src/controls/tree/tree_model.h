// The virtual tree model behind every tree grid: it owns the nodes with their
// states and row counters, the header and option sets, the selection (a
// TreeSelection, tree_selection.h) and focus, and the scroll geometry (a
// TreeViewport, tree_viewport.h), but paints nothing. Every visible change
// goes to the view as a message object (OnSendMessage); the view feeds input
// back as numbered records (Dispatch). Nodes are bare blocks until an
// initialising operation reaches them (OnInitNode, OnInitChildren).
// Its members are defined over several files by subject; each section below
// names the file that defines it.
// User-interface thread only; no locks. An event handler that raises leaves
// the tree as it was at that point: counters are consistent between steps.
#pragma once

#include "controls/tree/tree_columns.h"
#include "controls/tree/tree_edit_link.h"
#include "controls/tree/tree_header.h"
#include "controls/tree/tree_messages.h"
#include "controls/tree/tree_node.h"
#include "controls/tree/tree_options.h"
#include "controls/tree/tree_selection.h"
#include "controls/tree/tree_types.h"
#include "controls/tree/tree_viewport.h"
#include "rtl/collection.h"
#include "rtl/exceptions.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QPainter;

namespace controls {

// The images a view paints nodes with; the view defines it, the tree only
// holds the view's choice (property Images).
class TVTImageList;

// What a view's canvas offers the model: the width of a text in the font it
// paints with. The model has no canvas of its own; a view may lend one.
class TVTTextCanvas {
public:
  virtual ~TVTTextCanvas() = default;
  virtual double TextWidth(const QString& Text) const = 0;
};

// A real error of the tree model (misuse is an assertion failure instead).
class EVirtualTreeError : public rtl::Exception {
public:
  EVirtualTreeError(QString Message, int HelpContext) : rtl::Exception(std::move(Message)), fHelpContext(HelpContext) {}
  int HelpContext() const { return fHelpContext; }

private:
  int fHelpContext;
};

using TNodeArray = std::vector<PVirtualNode>;

using TVTOptionsClass = std::unique_ptr<TCustomVirtualTreeOptions> (*)(TBaseVirtualTree* AOwner);

// The classes a tree makes its header and options of. A derived tree passes
// its own to the protected constructor (a base constructor cannot reach a
// derived override).
struct TVirtualTreeClasses {
  TVTHeaderClass Header = nullptr;
  TVTOptionsClass Options = nullptr;
};

class TBaseVirtualTree : public rtl::TPersistent, public TInputMessageTarget {
public:
  // ---- events; Sender is always this tree -------------------------------------
  using TVTChangeEvent = std::function<void(TBaseVirtualTree* Sender, PVirtualNode Node)>;
  using TVTStructureChangeEvent = std::function<void(TBaseVirtualTree* Sender, PVirtualNode Node, TChangeReason Reason)>;
  using TVTInitChildrenEvent = std::function<void(TBaseVirtualTree* Sender, PVirtualNode Node, uint32_t& ChildCount)>;
  using TVTInitNodeEvent = std::function<void(TBaseVirtualTree* Sender, PVirtualNode ParentNode, PVirtualNode Node,
                                              TVirtualNodeInitStates& InitialStates)>;
  using TVTFreeNodeEvent = std::function<void(TBaseVirtualTree* Sender, PVirtualNode Node)>;
  using TVTChangingEvent = std::function<void(TBaseVirtualTree* Sender, PVirtualNode Node, bool& Allowed)>;
  using TVTCheckChangingEvent =
      std::function<void(TBaseVirtualTree* Sender, PVirtualNode Node, TCheckState& NewState, bool& Allowed)>;
  using TVTEditChangingEvent =
      std::function<void(TBaseVirtualTree* Sender, PVirtualNode Node, TColumnIndex Column, bool& Allowed)>;
  using TVTEditCancelEvent = std::function<void(TBaseVirtualTree* Sender, TColumnIndex Column)>;
  using TVTEditChangeEvent = std::function<void(TBaseVirtualTree* Sender, PVirtualNode Node, TColumnIndex Column)>;
  using TVTFocusChangingEvent =
      std::function<void(TBaseVirtualTree* Sender, PVirtualNode OldNode, PVirtualNode NewNode, TColumnIndex OldColumn,
                         TColumnIndex NewColumn, bool& Allowed)>;
  using TVTFocusChangeEvent = std::function<void(TBaseVirtualTree* Sender, PVirtualNode Node, TColumnIndex Column)>;
  using TVTGetNodeDataSizeEvent = std::function<void(TBaseVirtualTree* Sender, int32_t& NodeDataSize)>;
  using TVTUpdatingEvent = std::function<void(TBaseVirtualTree* Sender, TVTUpdateState State)>;
  using TVTStateChangeEvent =
      std::function<void(TBaseVirtualTree* Sender, TVirtualTreeStates Enter, TVirtualTreeStates Leave)>;
  using TVTCompareEvent = std::function<void(TBaseVirtualTree* Sender, PVirtualNode Node1, PVirtualNode Node2,
                                             TColumnIndex Column, int& Result)>;
  using TVTCreateEditorEvent = std::function<void(TBaseVirtualTree* Sender, PVirtualNode Node, TColumnIndex Column,
                                                  rtl::Ref<IVTEditLink>& EditLink)>;
  // Events the model stores for its view and never fires itself.
  using TNotifyEvent = std::function<void(TBaseVirtualTree* Sender)>;
  using TVTGetImageEvent = std::function<void(TBaseVirtualTree* Sender, PVirtualNode Node, TVTImageKind Kind,
                                              TColumnIndex Column, bool& Ghosted, int& ImageIndex)>;
  using TVTGetImageExEvent =
      std::function<void(TBaseVirtualTree* Sender, PVirtualNode Node, TVTImageKind Kind, TColumnIndex Column,
                         bool& Ghosted, int& ImageIndex, TVTImageList*& ImageList)>;
  using TVTHeaderClickEvent = std::function<void(TVTHeader* Sender, TColumnIndex Column, TMouseButton Button,
                                                 TShiftState Shift, int X, int Y)>;
  using TVTColumnClickEvent = std::function<void(TBaseVirtualTree* Sender, TColumnIndex Column, TShiftState Shift)>;
  using TVTBeforeCellPaintEvent =
      std::function<void(TBaseVirtualTree* Sender, QPainter* TargetCanvas, PVirtualNode Node, TColumnIndex Column,
                         TVTCellPaintMode CellPaintMode, TRect CellRect, TRect& ContentRect)>;

  TSendMessageEvent OnSendMessage;
  TVTChangeEvent OnChange;
  TVTStructureChangeEvent OnStructureChange;
  TVTInitChildrenEvent OnInitChildren;
  TVTInitNodeEvent OnInitNode;
  TVTFreeNodeEvent OnFreeNode;
  TVTChangingEvent OnExpanding;
  TVTChangingEvent OnCollapsing;
  TVTCheckChangingEvent OnChecking;
  TVTChangeEvent OnExpanded;
  TVTChangeEvent OnCollapsed;
  TVTChangeEvent OnChecked;
  TVTEditChangingEvent OnEditing;
  TVTEditCancelEvent OnEditCancelled;
  TVTEditChangeEvent OnEdited;
  TVTFocusChangingEvent OnFocusChanging;
  TVTFocusChangeEvent OnFocusChanged;
  TVTGetNodeDataSizeEvent OnGetNodeDataSize;
  TVTUpdatingEvent OnUpdating;
  TVTStateChangeEvent OnStateChange;
  TVTCompareEvent OnCompareNodes;
  TVTCreateEditorEvent OnCreateEditor;
  TNotifyEvent OnDblClick;
  TVTGetImageEvent OnGetImageIndex;
  TVTGetImageExEvent OnGetImageIndexEx;
  TVTHeaderClickEvent OnHeaderClick;
  TVTColumnClickEvent OnColumnClick;
  TVTColumnClickEvent OnColumnDblClick;
  TVTBeforeCellPaintEvent OnBeforeCellPaint;

  // The root exists only after the first ReserveInternalData; a concrete tree
  // reserves its internal data (possibly 0 bytes) in its constructor.
  TBaseVirtualTree();
  // Deletes every node, read-only or not, so each initialised node is freed
  // through OnFreeNode.
  ~TBaseVirtualTree() override;

  // ---- update bracket (tree_model.cpp) ----------------------------------------------
  void BeginUpdate();
  void EndUpdate();
  uint32_t UpdateCount() const { return FUpdateCount; }

  // ---- structure (tree_model.cpp) --------------------------------------------------
  // Read-only trees return nil. UserData is stored as the first reference of
  // the user data area (which must hold at least 8 bytes).
  virtual PVirtualNode AddChild(PVirtualNode Parent, const void* UserData = nullptr);
  PVirtualNode InsertNode(PVirtualNode Node, TVTNodeAttachMode Mode, const void* UserData = nullptr);
  void DeleteNode(PVirtualNode Node, bool Reindex = true);
  void DeleteChildren(PVirtualNode Node, bool ResetHasChildren = false);
  virtual void Clear();
  uint32_t GetChildCount(PVirtualNode Node) const;
  void SetChildCount(PVirtualNode Node, uint32_t NewChildCount);
  virtual void ReinitNode(PVirtualNode Node, bool Recursive);
  virtual void ReinitChildren(PVirtualNode Node, bool Recursive);
  void ValidateChildren(PVirtualNode Node, bool Recursive);
  void ValidateNode(PVirtualNode Node, bool Recursive) {}
  // Start of the user data area; nil for nil and the root.
  void* GetNodeData(PVirtualNode Node) const;
  uint32_t GetNodeLevel(PVirtualNode Node) const;
  // Nodes below the root.
  uint32_t TotalCount() const;
  PVirtualNode RootNode() const { return FRoot; }
  bool HasAsParent(PVirtualNode Node, PVirtualNode PotentialParent) const;
  PVirtualNode GetVisibleParent(PVirtualNode Node);
  // The level of Node2 minus the level of Node1.
  virtual int32_t LevelDifference(PVirtualNode Node1, PVirtualNode Node2) const;
  // Reserves Size bytes (rounded up to 4) in every node block and returns the
  // offset of the area inside the block. Only before the first node exists.
  virtual uint32_t ReserveInternalData(uint32_t Size);

  // ---- expansion and visibility (tree_model.cpp) -----------------------------------
  bool GetExpanded(PVirtualNode Node) const;
  void SetExpanded(PVirtualNode Node, bool Value);
  bool GetVisible(PVirtualNode Node);
  void SetVisible(PVirtualNode Node, bool Value);
  bool GetFullyVisible(PVirtualNode Node) const;
  void SetFullyVisible(PVirtualNode Node, bool Value);
  bool GetVisiblePath(PVirtualNode Node) const;
  void SetVisiblePath(PVirtualNode Node, bool Value);
  uint32_t GetNodeHeight(PVirtualNode Node);
  void SetNodeHeight(PVirtualNode Node, uint32_t Value);
  void ToggleNode(PVirtualNode Node);
  virtual void FullExpand(PVirtualNode Node = nullptr);
  virtual void FullCollapse(PVirtualNode Node = nullptr);

  // ---- messages and tree states (tree_model.cpp) -----------------------------------
  // Hands the message to OnSendMessage. One handed over is freed once the
  // call returns (or raises); one lent stays the sender's, which reads the
  // view's answer back from it.
  void SendMessage(const rtl::TPersistent* Sender, std::unique_ptr<TMessageBase> AMessage);
  void SendMessage(const rtl::TPersistent* Sender, TMessageBase& AMessage);
  // Enters and leaves tree states, telling OnStateChange when anything changes.
  virtual void ChangeStates(TVirtualTreeStates Enter, TVirtualTreeStates Leave);

  // ---- navigation (tree_navigation.cpp) --------------------------------------------
  PVirtualNode GetFirst(bool ConsiderChildrenAbove = false);
  PVirtualNode GetFirstNoInit(bool ConsiderChildrenAbove = false) const;
  PVirtualNode GetLast(PVirtualNode Node = nullptr, bool ConsiderChildrenAbove = false);
  PVirtualNode GetLastNoInit(PVirtualNode Node = nullptr, bool ConsiderChildrenAbove = false) const;
  PVirtualNode GetNext(PVirtualNode Node, bool ConsiderChildrenAbove = false);
  PVirtualNode GetNextNoInit(PVirtualNode Node, bool ConsiderChildrenAbove = false) const;
  PVirtualNode GetPrevious(PVirtualNode Node, bool ConsiderChildrenAbove = false);
  PVirtualNode GetPreviousNoInit(PVirtualNode Node, bool ConsiderChildrenAbove = false) const;
  PVirtualNode GetFirstVisible(PVirtualNode Node = nullptr, bool ConsiderChildrenAbove = true);
  PVirtualNode GetFirstVisibleNoInit(PVirtualNode Node = nullptr, bool ConsiderChildrenAbove = true) const;
  PVirtualNode GetLastVisible(PVirtualNode Node = nullptr, bool ConsiderChildrenAbove = true);
  PVirtualNode GetLastVisibleNoInit(PVirtualNode Node = nullptr, bool ConsiderChildrenAbove = true) const;
  PVirtualNode GetNextVisible(PVirtualNode Node, bool ConsiderChildrenAbove = true);
  PVirtualNode GetNextVisibleNoInit(PVirtualNode Node, bool ConsiderChildrenAbove = true) const;
  PVirtualNode GetPreviousVisible(PVirtualNode Node, bool ConsiderChildrenAbove = true);
  PVirtualNode GetPreviousVisibleNoInit(PVirtualNode Node, bool ConsiderChildrenAbove = true) const;
  PVirtualNode GetFirstChild(PVirtualNode Node);
  PVirtualNode GetLastChild(PVirtualNode Node);
  PVirtualNode GetLastChildNoInit(PVirtualNode Node) const;
  PVirtualNode GetFirstVisibleChild(PVirtualNode Node);
  PVirtualNode GetLastVisibleChild(PVirtualNode Node);
  PVirtualNode GetLastVisibleChildNoInit(PVirtualNode Node) const;
  PVirtualNode GetNextSibling(PVirtualNode Node);
  PVirtualNode GetPreviousSibling(PVirtualNode Node);
  PVirtualNode GetNextVisibleSibling(PVirtualNode Node);
  PVirtualNode GetPreviousVisibleSibling(PVirtualNode Node);
  PVirtualNode GetPreviousVisibleSiblingNoInit(PVirtualNode Node) const;
  PVirtualNode GetFirstSelected(bool ConsiderChildrenAbove = false);
  PVirtualNode GetNextSelected(PVirtualNode Node, bool ConsiderChildrenAbove = false);
  // The node shown in a 0-based row; past the last row, the last visible
  // top-level node; nil for an empty tree.
  PVirtualNode GetNode(int64_t GlobalRowIndex);

  // ---- selection (tree_selection.cpp; its state is the TreeSelection below) --------
  // Nothing while the selection is locked; nil is an assertion failure.
  virtual void AddToSelection(PVirtualNode Node);
  // A single added item is told like the one-node form; several repaint the
  // whole view and report a change without a node.
  virtual void AddToSelection(PVirtualNode* Items, size_t Count, bool Force);
  virtual void RemoveFromSelection(PVirtualNode Node);
  void ClearSelection();
  bool GetSelected(PVirtualNode Node) const { return Node && Node->States.Contains(vsSelected); }
  void SetSelected(PVirtualNode Node, bool Value);
  // Only with toMultiSelect.
  void SelectAll(bool VisibleOnly);
  // The selected nodes in display order; Resolve leaves out those whose
  // ancestor is selected too.
  TNodeArray GetSortedSelection(bool Resolve);
  // Selects the rows between the two nodes (Shift ranges); without AddOnly the
  // old selection goes first.
  virtual void SelectRange(PVirtualNode StartNode, PVirtualNode EndNode, bool AddOnly);
  // Flips the rows between the two nodes; the range anchor stays selected.
  virtual void ToggleRangeSelection(PVirtualNode StartNode, PVirtualNode EndNode);
  // The anchor becomes the focused node and the selection level is unbound.
  virtual void AnchorAtFocus();
  virtual void DeleteSelectedNodes();
  // Includes entries taken out inside an update bracket until EndUpdate packs them.
  int32_t SelectedCount() const { return fSelection.Count(); }
  bool SelectionLocked() const { return fSelection.Locked(); }
  void SetSelectionLocked(bool Value) { fSelection.SetLocked(Value); }
  PVirtualNode RangeAnchor() const { return fSelection.Anchor(); }

  // ---- focus (tree_focus.cpp) ------------------------------------------------------
  PVirtualNode FocusedNode() const { return FFocusedNode; }
  // Asks (OnFocusChanging), moves, then reports (OnFocusChanged).
  void SetFocusedNode(PVirtualNode Value);
  TColumnIndex FocusedColumn() const { return FFocusedColumn; }
  void SetFocusedColumn(TColumnIndex Value);
  virtual void FocusNodeAndColumn(PVirtualNode Node, TColumnIndex Column);

  // ---- check marks (tree_check.cpp) ------------------------------------------------
  TCheckState GetCheckState(PVirtualNode Node) const { return Node ? Node->CheckState : csUncheckedNormal; }
  // Asks OnChecking, then applies the state with tri-state and radio rules.
  void SetCheckState(PVirtualNode Node, TCheckState Value);

  // ---- editing (tree_edit.cpp) -----------------------------------------------------
  virtual bool CanEdit(PVirtualNode Node, TColumnIndex Column);
  // Focuses the node and starts an editor from OnCreateEditor; true when an
  // edit runs afterwards.
  virtual bool EditNode(PVirtualNode Node, TColumnIndex Column);
  // True at once when neither an edit nor a pending edit start exists.
  bool CancelEditNode();
  bool EndEditNode();
  bool IsEditing() const { return FStates.Contains(tsEditing); }
  const rtl::Ref<IVTEditLink>& EditLink() const { return FEditLink; }
  TColumnIndex EditColumn() const { return FEditColumn; }

  // ---- sorting (tree_sort.cpp) -----------------------------------------------------
  // A stable merge sort of Node's children (nil: the top level) by OnCompareNodes.
  virtual void Sort(PVirtualNode Node, TColumnIndex Column, TSortDirection Direction, bool DoInit = true);
  // Every initialised level; a column of -2 sorts nothing.
  virtual void SortTree(TColumnIndex Column, TSortDirection Direction, bool DoInit = true);

  // ---- geometry and hit testing (tree_geometry.cpp) --------------------------------
  // The row of a fully visible node, or its content (TextOnly), in client
  // coordinates; the empty rectangle for a node that is not a row.
  TRect GetDisplayRect(PVirtualNode Node, TColumnIndex Column, bool TextOnly, bool Unclipped = false,
                       bool ApplyCellContentMargin = false);
  // The row at height Y of the client area (X is not used).
  PVirtualNode GetNodeAt(int32_t X, int32_t Y);
  // Relative: Y is a client position, else a content position. NodeTop gets
  // the row's top in the same coordinates.
  PVirtualNode GetNodeAt(int32_t X, int32_t Y, bool Relative, int32_t& NodeTop);
  virtual void GetHitTestInfoAt(int32_t X, int32_t Y, bool Relative, THitInfo& HitInfo);
  // The row at the top of the client area.
  PVirtualNode TopNode();
  // Expands the node's collapsed ancestors; does not scroll.
  void SetTopNode(PVirtualNode Node);
  PVirtualNode BottomNode() const { return nullptr; }
  void SetBottomNode(PVirtualNode Node) {}
  // True when a scroll was asked for.
  bool ScrollIntoView(PVirtualNode Node, bool Center, bool Horizontally = false);
  bool ScrollIntoView(TColumnIndex Column, bool Center);
  // The width of a node's content in a column; the base tree has no content.
  virtual int32_t GetNodeWidth(PVirtualNode Node, TColumnIndex Column, const TVTTextCanvas* Canvas = nullptr);
  // The base tree shows nothing in any cell.
  virtual bool IsCellEmpty(PVirtualNode Node, TColumnIndex Column);
  void BeginDrag(bool Immediate, int Threshold = -1) {}
  uint32_t DefaultNodeHeight() const { return FDefaultNodeHeight; }
  // 0 means 18. The root follows, the focused node is kept in view and the
  // view hears of the new height (TUpdateRowHeigthMessage).
  void SetDefaultNodeHeight(uint32_t Value);
  uint32_t Indent() const { return FIndent; }
  void SetIndent(uint32_t Value);

  // ---- repaint and scroll requests to the view (tree_geometry.cpp) -----------------
  void Invalidate();
  void InvalidateRect(const TRect& R);
  virtual void InvalidateToBottom(PVirtualNode Node);
  // Repaints the node's row outside an update bracket and returns its rectangle.
  virtual TRect InvalidateNode(PVirtualNode Node);
  void InvalidateChildren(PVirtualNode Node, bool Recursive);
  void InvalidateColumn(TColumnIndex Column);
  // Recompute the scroll ranges and, outside an update bracket, clamp the
  // offsets into them. DoRepaint has no effect.
  virtual void UpdateScrollBars(bool DoRepaint);
  void UpdateHorizontalScrollBar(bool DoRepaint);
  void UpdateVerticalScrollBar(bool DoRepaint);

  // ---- input from the view (tree_input.cpp) ----------------------------------------
  void Dispatch(TWMMouseMessage& Message) override;
  void Dispatch(TWMScrollMessage& Message) override;
  void Dispatch(TWMKey& Message) override;
  void Dispatch(TCMMouseWheel& Message) override;
  void Dispatch(TWMSize& Message) override;

  // ---- properties (inline) ---------------------------------------------------------
  TVTHeader* Header() const { return FHeader.get(); }
  TCustomVirtualTreeOptions* TreeOptions() const { return FOptions.get(); }
  TScrollBarOptions* ScrollBarOptions() const { return FScrollBarOptions.get(); }
  int32_t Margin() const { return FMargin; }
  int32_t TextMargin() const { return FTextMargin; }
  int32_t NodeDataSize() const { return FNodeDataSize; }
  void SetNodeDataSize(int32_t Value) { FNodeDataSize = Value; }
  uint32_t VisibleCount() const { return FVisibleCount; }
  TVirtualTreeStates TreeStates() const { return FStates; }
  TVTHintMode HintMode() const { return FHintMode; }
  void SetHintMode(TVTHintMode Value) { FHintMode = Value; }
  uint32_t EditDelay() const { return FEditDelay; }
  void SetEditDelay(uint32_t Value) { FEditDelay = Value; }
  uint32_t AutoScrollDelay() const { return FAutoScrollDelay; }
  void SetAutoScrollDelay(uint32_t Value) { FAutoScrollDelay = Value; }
  TVTIncrementalSearch IncrementalSearch() const { return FIncrementalSearch; }
  void SetIncrementalSearch(TVTIncrementalSearch Value) { FIncrementalSearch = Value; }
  uint32_t IncrementalSearchTimeout() const { return FSearchTimeout; }
  void SetIncrementalSearchTimeout(uint32_t Value) { FSearchTimeout = Value; }
  int32_t OffsetX() const { return fViewport.OffsetX(); }
  int32_t OffsetY() const { return fViewport.OffsetY(); }
  TPoint OffsetXY() const { return TPoint{fViewport.OffsetX(), fViewport.OffsetY()}; }
  // Each write goes through the clamp of SetOffsets.
  void SetOffsetX(int32_t Value) { SetOffsets(Value, fViewport.OffsetY()); }
  void SetOffsetY(int32_t Value) { SetOffsets(fViewport.OffsetX(), Value); }
  void SetOffsetXY(TPoint Value) { SetOffsets(Value.X, Value.Y); }
  int32_t EffectiveOffsetX() const { return fViewport.EffectiveOffsetX(); }
  uint32_t RangeX() const { return fViewport.RangeX(); }
  uint32_t RangeY() const { return fViewport.RangeY(); }
  TPointF LastClickPos() const { return FLastClickPos; }
  // The client size in whole pixels; the view writes it when it lays the
  // tree out, then sends the size message.
  virtual int32_t ClientWidth() const { return fViewport.ClientWidth(); }
  virtual int32_t ClientHeight() const { return fViewport.ClientHeight(); }
  void SetClientWidth(int32_t Value) { fViewport.SetClientWidth(Value); }
  void SetClientHeight(int32_t Value) { fViewport.SetClientHeight(Value); }
  // Whether the control takes input; editing needs it.
  bool Enabled() const { return fEnabled; }
  void SetEnabled(bool Value) { fEnabled = Value; }
  // Borrowed: the view's image list outlives its use here.
  TVTImageList* Images() const { return FImages; }
  void SetImages(TVTImageList* Value) { FImages = Value; }
  bool IsDestroying() const { return fDestroying; }

protected:
  explicit TBaseVirtualTree(const TVirtualTreeClasses& Classes);

  // ---- overridable steps: structure, initialisation, events (tree_model.cpp) -------
  virtual void NotePendingChange(bool StructureChange, PVirtualNode Node, TChangeReason Reason);
  virtual void Change(PVirtualNode Node);
  virtual uint32_t CountVisibleDescendants(PVirtualNode Node) const;
  virtual void UpdateHiddenChildrenFlag(PVirtualNode Node);
  virtual void UpdateAllHiddenChildrenFlags();
  virtual void DoChange(PVirtualNode Node);
  virtual void DoCollapsed(PVirtualNode Node);
  virtual bool DoCollapsing(PVirtualNode Node);
  virtual void DoExpanded(PVirtualNode Node);
  virtual bool DoExpanding(PVirtualNode Node);
  virtual void DoFreeNode(PVirtualNode Node);
  virtual void DoInitChildren(PVirtualNode Node, uint32_t& ChildCount);
  virtual void DoInitNode(PVirtualNode Parent, PVirtualNode Node, TVirtualNodeInitStates& InitStates);
  virtual void DoStructureChange(PVirtualNode Node, TChangeReason Reason);
  virtual void DoUpdating(TVTUpdateState State);
  virtual TVirtualTreeColumnClass GetColumnClass() const;
  virtual void HandleMainColumnChange();
  virtual void InitChildren(PVirtualNode Node);
  virtual void InitNode(PVirtualNode Node);
  virtual void LinkNode(PVirtualNode Node, PVirtualNode Destination, TVTNodeAttachMode Mode);
  virtual void UnlinkNode(PVirtualNode Node, bool KeepFocus, bool Reindex);
  virtual void StructureChange(PVirtualNode Node, TChangeReason Reason);
  virtual void DoGetNodeDataSize(int32_t& Size);

  // ---- overridable steps: selection (tree_selection.cpp) ---------------------------
  virtual void HandleClickSelection(PVirtualNode LastFocused, PVirtualNode NewNode, TShiftState Shift,
                                    bool DragPending);
  virtual void ClearSelectionSilently();
  virtual void MarkUnselected(PVirtualNode Node);

  // ---- overridable steps: focus (tree_focus.cpp) -----------------------------------
  virtual void DoFocusChanged(PVirtualNode Node, TColumnIndex Column);
  virtual bool DoFocusChanging(PVirtualNode OldNode, PVirtualNode NewNode, TColumnIndex OldColumn,
                               TColumnIndex NewColumn);
  virtual void MoveFocus(PVirtualNode Node, bool Ask);

  // ---- overridable steps: check marks (tree_check.cpp) -----------------------------
  virtual bool DoChecking(PVirtualNode Node, TCheckState& NewState);
  virtual void DoChecked(PVirtualNode Node);
  virtual void ApplyCheckState(PVirtualNode Node, TCheckState Value);
  // Derives the parent's state from Node's siblings (Node counted with
  // NewState) and applies it; false when the parent refused.
  virtual bool UpdateParentCheckState(PVirtualNode Node, TCheckState NewState);
  bool ChangeCheckState(PVirtualNode Node, TCheckState Value);

  // ---- overridable steps: editing (tree_edit.cpp) ----------------------------------
  // Leaves a pending edit start; cancels a running edit when its editor
  // agrees (OnEditCancelled). True when it was cancelled.
  virtual bool DoCancelEdit();
  virtual void DoEditing(PVirtualNode Node, TColumnIndex Column, bool& Allowed);
  // The editor from OnCreateEditor; a handler that supplies none is an error.
  virtual rtl::Ref<IVTEditLink> DoCreateEditor(PVirtualNode Node, TColumnIndex Column);
  virtual void StartEdit();
  // Ends a running edit when its editor agrees (OnEdited); true when it ended.
  virtual bool FinishEdit();

  // ---- overridable steps: sorting (tree_sort.cpp) ----------------------------------
  virtual int DoCompareNodes(PVirtualNode Node1, PVirtualNode Node2, TColumnIndex Column);

  // ---- overridable steps: geometry (tree_geometry.cpp) -----------------------------
  virtual void ClassifyHitPosition(THitInfo& HitInfo, int32_t Offset, int32_t Right, TAlignment Alignment);
  // Clamps both offsets into the ranges; true when either changed.
  virtual bool SetOffsets(int32_t X, int32_t Y);
  virtual uint32_t MeasureVisibleWidth();

  // ---- overridable steps: input (tree_input.cpp) -----------------------------------
  virtual void HandleButtonDown(TWMMouseMessage& Message, THitInfo& HitInfo);
  virtual bool AcceptKey(uint16_t& Key, TShiftState Shift) { return true; }

private:
  friend class TCustomVirtualTreeOptions;
  friend class TVTHeader;
  friend class TVirtualTreeColumns;

  // ---- node blocks and counters (tree_model.cpp) -----------------------------------
  PVirtualNode MakeNewNode();
  void FreeNodeBlock(PVirtualNode Node);
  void SetRootValues();
  // nil stands for the root.
  PVirtualNode OrRoot(PVirtualNode Node) const { return Node ? Node : FRoot; }
  bool IsReadOnly() const;
  bool AutoSortsChildren() const;
  void StoreUserData(PVirtualNode Node, const void* UserData);
  void ChangeSubtreeCount(PVirtualNode Node, int64_t Value, bool Relative);
  void ChangeSubtreeHeight(PVirtualNode Node, int64_t Value, bool Relative);
  void AddRowsBeneath(PVirtualNode Parent, int64_t Delta);
  void ChangeExpandedCount(PVirtualNode Node, int64_t NewCount);
  uint32_t RowsOf(PVirtualNode Node) const;
  void RenumberRowsFrom(PVirtualNode Node);
  PVirtualNode RowAfterSubtree(PVirtualNode Node) const;
  PVirtualNode PreviousRow(PVirtualNode Node) const;
  PVirtualNode NextRow(PVirtualNode Node) const;

  // ---- navigation helpers (tree_navigation.cpp) ------------------------------------
  void EnsureInitialized(PVirtualNode Node);
  void EnsureChildren(PVirtualNode Node);
  bool ChildrenAbove(bool ConsiderChildrenAbove) const;
  PVirtualNode NextVisibleFrom(PVirtualNode Node, bool ConsiderChildrenAbove, bool Init);
  PVirtualNode PreviousVisibleFrom(PVirtualNode Node, bool ConsiderChildrenAbove, bool Init);
  PVirtualNode LastVisibleBelow(PVirtualNode Node, bool ConsiderChildrenAbove, bool Init);

  // ---- selection helpers (tree_selection.cpp) --------------------------------------
  // Negative when Node1 comes first in display order.
  int CompareNodePositions(PVirtualNode Node1, PVirtualNode Node2, bool ConsiderChildrenAbove) const;

  // ---- focus helpers (tree_focus.cpp) ----------------------------------------------
  bool CenterOnFocus() const;

  // ---- sorting helpers (tree_sort.cpp) ---------------------------------------------
  PVirtualNode MergeSortChain(PVirtualNode Head, uint32_t Count, TColumnIndex Column, TSortDirection Direction);

  // ---- geometry helpers (tree_geometry.cpp) ----------------------------------------
  // Top of a fully visible node's row in content coordinates.
  int64_t RowTop(PVirtualNode Node) const;
  // The row holding content height Y (at least 0) and its top; nil below the last row.
  PVirtualNode RowAtContentY(int64_t Y, int64_t& Top) const;
  // Row rectangle of column -1 without initialising anything.
  TRect RowRect(PVirtualNode Node) const;
  void UpdateRanges();
  int32_t FixedColumnsWidth() const;

  // ---- input helpers (tree_input.cpp) ----------------------------------------------
  void HandleMouseDown(TWMMouseMessage& Message);
  void HandleKeyDown(TWMKey& Message);
  void HandleScroll(TWMScrollMessage& Message, bool Horizontal);

  std::unique_ptr<TVTHeader> FHeader;
  PVirtualNode FRoot = nullptr;
  uint32_t FDefaultNodeHeight = 18;
  uint32_t FIndent = 18;
  std::unique_ptr<TCustomVirtualTreeOptions> FOptions;
  uint32_t FUpdateCount = 0;
  int32_t FNodeDataSize = -1;
  TVirtualTreeStates FStates;
  PVirtualNode FFocusedNode = nullptr;
  TColumnIndex FEditColumn = 0;
  TColumnIndex FFocusedColumn = 0;
  TChangeReason fStructureChangeReason = crIgnore;
  PVirtualNode fStructureChangeNode = nullptr;
  PVirtualNode FLastChangedNode = nullptr;
  uint32_t FVisibleCount = 0;
  TreeSelection fSelection;
  uint32_t FCheckPropagationCount = 0;
  int32_t FMargin = 4;
  int32_t FTextMargin = 4;
  std::unique_ptr<TScrollBarOptions> FScrollBarOptions;
  uint32_t FAutoScrollDelay = 0;
  TreeViewport fViewport;
  TVTIncrementalSearch FIncrementalSearch = isAll;
  uint32_t FSearchTimeout = 0;
  uint32_t FTotalInternalDataSize = 0;
  TPointF FLastClickPos;
  rtl::Ref<IVTEditLink> FEditLink;
  PVirtualNode FHeightTrackNode = nullptr;
  TColumnIndex FHeightTrackColumn = NoColumn;
  TPoint FHeightTrackPoint;
  TShiftState FDrawSelShiftState;
  TRect FNewSelRect;
  TRect FLastSelRect;
  bool fEnabled = true;
  TVTImageList* FImages = nullptr;

  TVTHintMode FHintMode = hmDefault;
  uint32_t FEditDelay = 1000;
  uint32_t fToolkitUpdateCount = 0;
  bool fDestroying = false;
};

}  // namespace controls
