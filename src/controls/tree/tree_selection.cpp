// The selection and focus of a tree model as far as the node structure needs
// them: the address-ordered selection array with its marked entries, moving
// the focus and telling the view, and the sorting entry points.
#include "controls/tree/tree_model.h"
#include "controls/tree/tree_texts.h"

#include <QScopeGuard>

#include <algorithm>
#include <cstdint>

namespace controls {

using namespace detail;

namespace {

// A selection entry taken out inside an update bracket keeps its place, with
// the lowest address bit set (node blocks are 8-byte aligned), until packing.
bool IsMarked(PVirtualNode Entry) { return reinterpret_cast<uintptr_t>(Entry) & 1u; }
uintptr_t AddressOf(PVirtualNode Entry) { return reinterpret_cast<uintptr_t>(Entry) & ~uintptr_t(1); }
PVirtualNode Marked(PVirtualNode Node) { return reinterpret_cast<PVirtualNode>(reinterpret_cast<uintptr_t>(Node) | 1u); }

bool ByAddress(PVirtualNode a, PVirtualNode b) { return AddressOf(a) < AddressOf(b); }

}  // namespace

ptrdiff_t TBaseVirtualTree::FindSelectionEntry(PVirtualNode Node) const {
  const uintptr_t address = reinterpret_cast<uintptr_t>(Node);
  auto it = std::lower_bound(FSelection.begin(), FSelection.end(), Node, ByAddress);
  // A freed node's marked entry may share its address with a new node.
  for (; it != FSelection.end() && AddressOf(*it) == address; ++it)
    if (!IsMarked(*it)) return it - FSelection.begin();
  return -1;
}

bool TBaseVirtualTree::AddNodesToSelection(PVirtualNode* Items, size_t Count, bool Force) {
  std::vector<PVirtualNode> added;
  added.reserve(Count);
  if (Force) {
    for (size_t i = 0; i < Count; ++i) {
      if (Items[i]->States.Contains(vsSelected)) continue;
      Items[i]->States.Include(vsSelected);
      added.push_back(Items[i]);
    }
  } else if (Count > 0) {
    const TVTSelectionOptions options = FOptions->SelectionOptions();
    const bool levelBound = options.Contains(toLevelSelectConstraint);
    const bool siblingBound = options.Contains(toSiblingSelectConstraint);
    if (levelBound && fLastSelectionLevel < 0) fLastSelectionLevel = int32_t(GetNodeLevel(Items[0]));
    if (siblingBound && !FRangeAnchor) FRangeAnchor = Items[0];
    for (size_t i = 0; i < Count; ++i) {
      PVirtualNode node = Items[i];
      if (node->States.Intersects({vsSelected, vsDisabled})) continue;
      if (levelBound && int32_t(GetNodeLevel(node)) != fLastSelectionLevel) continue;
      if (siblingBound && node->Parent != FRangeAnchor->Parent) continue;
      node->States.Include(vsSelected);
      added.push_back(node);
    }
  }
  if (added.empty()) return false;
  std::sort(added.begin(), added.end(), ByAddress);
  TNodeArray merged;
  merged.reserve(FSelection.size() + added.size());
  std::merge(FSelection.begin(), FSelection.end(), added.begin(), added.end(), std::back_inserter(merged), ByAddress);
  FSelection.swap(merged);
  FSelectionCount += int32_t(added.size());
  return true;
}

void TBaseVirtualTree::AddToSelection(PVirtualNode Node) {
  if (FSelectionLocked) return;
  VYX_ASSERT(Node, kSelectionNodeIsNil);
  FSingletonNodeArray[0] = Node;
  if (AddNodesToSelection(FSingletonNodeArray.data(), 1, false)) {
    InvalidateNode(Node);
    Change(Node);
  }
}

void TBaseVirtualTree::RemoveFromSelection(PVirtualNode Node) {
  if (FSelectionLocked) return;
  VYX_ASSERT(Node, kSelectionNodeIsNil);
  if (!Node->States.Contains(vsSelected)) return;
  Node->States.Exclude(vsSelected);
  const ptrdiff_t index = FindSelectionEntry(Node);
  if (index >= 0) FSelection.erase(FSelection.begin() + index);
  FSelectionCount = std::max(FSelectionCount - 1, 0);
  if (FSelectionCount == 0) FRangeAnchor = nullptr;
  Change(Node);
}

void TBaseVirtualTree::MarkUnselected(PVirtualNode Node) {
  const ptrdiff_t index = FindSelectionEntry(Node);
  if (index < 0) return;
  Node->States.Exclude(vsSelected);
  FSelection[size_t(index)] = Marked(Node);
}

void TBaseVirtualTree::PackArray() {
  FSelection.erase(std::remove_if(FSelection.begin(), FSelection.end(), IsMarked), FSelection.end());
  FSelectionCount = int32_t(FSelection.size());
}

void TBaseVirtualTree::ClearSelectionSilently() {
  // Marked entries may name freed nodes: they go before any entry is touched.
  PackArray();
  for (PVirtualNode node : FSelection) node->States.Exclude(vsSelected);
  FRangeAnchor = nullptr;
  FSelection.clear();
  FSelectionCount = 0;
  fLastSelectionLevel = -1;
  ChangeStates({}, {tsClearPending});
}

void TBaseVirtualTree::ClearSelection() {
  if (FSelectionLocked || FSelectionCount == 0 || fDestroying) return;
  if (FUpdateCount == 0)
    for (PVirtualNode entry : FSelection)
      if (!IsMarked(entry) && GetFullyVisible(entry)) InvalidateNode(entry);
  ClearSelectionSilently();
  Change(nullptr);
}

void TBaseVirtualTree::DeleteSelectedNodes() {
  if (FSelectionCount == 0 || IsReadOnly()) return;
  // In display order, a selected node's selected descendants left out: they
  // go with it.
  TNodeArray sorted;
  for (PVirtualNode run = GetFirstNoInit(); run;) {
    if (run->States.Contains(vsSelected)) {
      sorted.push_back(run);
      PVirtualNode next = nullptr;
      for (PVirtualNode up = run; up && up != FRoot && !next; up = up->Parent) next = up->NextSibling;
      run = next;
    } else {
      run = GetNextNoInit(run);
    }
  }
  if (sorted.empty()) return;
  BeginUpdate();
  auto end = qScopeGuard([&] { EndUpdate(); });
  for (size_t i = sorted.size() - 1; i > 0; --i)
    DeleteNode(sorted[i], sorted[i]->Parent != sorted[i - 1]->Parent);
  DeleteNode(sorted[0], true);
}

// ---- focus ------------------------------------------------------------------------------------

bool TBaseVirtualTree::DoFocusChanging(PVirtualNode OldNode, PVirtualNode NewNode, TColumnIndex OldColumn,
                                       TColumnIndex NewColumn) {
  bool allowed = OldColumn == NewColumn || FHeader->AllowFocus(NewColumn);
  if (OnFocusChanging) OnFocusChanging(this, OldNode, NewNode, OldColumn, NewColumn, allowed);
  SendMessage(this, new TFocusChangingMessage(OldNode, NewNode, OldColumn, NewColumn), true);
  return allowed;
}

void TBaseVirtualTree::DoFocusChanged(PVirtualNode Node, TColumnIndex Column) {
  if (OnFocusChanged) OnFocusChanged(this, Node, Column);
  SendMessage(this, new TFocusChangedMessage(Node, Column), true);
}

void TBaseVirtualTree::MoveFocus(PVirtualNode Node, bool Ask) {
  if (Node == FRoot) Node = nullptr;
  if (Node != FFocusedNode && (!Ask || DoFocusChanging(FFocusedNode, Node, FFocusedColumn, FFocusedColumn))) {
    PVirtualNode old = FFocusedNode;
    if (old && FOptions->AutoOptions().Contains(toAutoExpand) && Node && old->Parent == Node->Parent &&
        old->States.Contains(vsExpanded))
      ToggleNode(old);
    else if (old)
      InvalidateNode(old);
    FFocusedNode = Node;
  }
  if (FFocusedNode) {
    if (FHeader->UseColumns() && !FHeader->Columns()->IsValidColumn(FFocusedColumn))
      FFocusedColumn = FHeader->MainColumn();
    if (FOptions->AutoOptions().Contains(toAutoExpand) && !FFocusedNode->States.Contains(vsExpanded))
      ToggleNode(FFocusedNode);
    InvalidateNode(FFocusedNode);
  }
  if (FSelectionCount == 0) FRangeAnchor = nullptr;
}

void TBaseVirtualTree::SetFocusedNode(PVirtualNode Value) {
  if (Value == FFocusedNode) return;
  MoveFocus(Value, true);
  if (FFocusedNode == Value) DoFocusChanged(FFocusedNode, FFocusedColumn);
}

void TBaseVirtualTree::SetFocusedColumn(TColumnIndex Value) {
  if (Value == FFocusedColumn) return;
  if (!DoFocusChanging(FFocusedNode, FFocusedNode, FFocusedColumn, Value)) return;
  CancelEditNode();
  FFocusedColumn = Value;
  DoFocusChanged(FFocusedNode, FFocusedColumn);
}

bool TBaseVirtualTree::CancelEditNode() {
  // The model alone never runs an editor; an edit link arrives with editing.
  return true;
}

// Ordering child lists by OnCompareNodes belongs to the sorting of the tree;
// the structure operations already call these at the right moments.
void TBaseVirtualTree::Sort(PVirtualNode Node, TColumnIndex Column, TSortDirection Direction, bool DoInit) {}

void TBaseVirtualTree::SortTree(TColumnIndex Column, TSortDirection Direction, bool DoInit) {}

}  // namespace controls
