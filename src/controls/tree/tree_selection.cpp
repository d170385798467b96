// The selection of a tree model: the array kept in ascending order of node
// address (so that membership and removal are binary searches), entries taken
// out inside an update bracket only marked until packing, the level and
// sibling constraints, Shift ranges, range toggling and click selection.
#include "controls/tree/tree_model.h"
#include "controls/tree/tree_texts.h"
#include "rtl/scope_guard.h"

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

// ---- the temporary node list of range operations ----------------------------------------

void TBaseVirtualTree::CacheNode(PVirtualNode Node) {
  if (FTempNodeCount == FTempNodeCache.size()) {
    const size_t grown = FTempNodeCache.empty() ? 100 : FTempNodeCache.size() + FTempNodeCache.size() / 10;
    FTempNodeCache.resize(grown);
  }
  FTempNodeCache[FTempNodeCount++] = Node;
}

void TBaseVirtualTree::ClearTempCache() {
  FTempNodeCache.clear();
  FTempNodeCount = 0;
}

// ---- adding and removing ------------------------------------------------------------------

bool TBaseVirtualTree::AddNodesToSelection(PVirtualNode* Items, size_t Count, bool Force) {
  std::vector<PVirtualNode> added;
  added.reserve(Count);
  if (Force) {
    // An item already selected has its entry; a second one would break the
    // one-entry-per-node rule.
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

void TBaseVirtualTree::AddToSelection(PVirtualNode* Items, size_t Count, bool Force) {
  if (!AddNodesToSelection(Items, Count, Force)) return;
  if (Count == 1) {
    InvalidateNode(Items[0]);
    Change(Items[0]);
  } else {
    Invalidate();
    Change(nullptr);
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
  if (FUpdateCount == 0) {
    // Only the selected rows in view need repainting.
    int32_t found = 0;
    int32_t top = 0;
    PVirtualNode run = GetNodeAt(0, 0, true, top);
    const int32_t height = ClientHeight();
    while (run && top < height && found < FSelectionCount) {
      if (run->States.Contains(vsSelected)) {
        InvalidateNode(run);
        ++found;
      }
      top += run->NodeHeight;
      run = GetNextVisibleNoInit(run, true);
    }
  }
  ClearSelectionSilently();
  Change(nullptr);
}

void TBaseVirtualTree::AnchorAtFocus() {
  FRangeAnchor = FFocusedNode;
  fLastSelectionLevel = -1;
}

void TBaseVirtualTree::SetSelected(PVirtualNode Node, bool Value) {
  if (FSelectionLocked || !Node || Node == FRoot || Node->States.Contains(vsSelected) == Value) return;
  if (Value) {
    if (FSelectionCount == 0)
      FRangeAnchor = Node;
    else if (!FOptions->SelectionOptions().Contains(toMultiSelect))
      ClearSelection();
    AddToSelection(Node);
    TVirtualTreeColumns* columns = FHeader->Columns();
    const TColumnIndex main = FHeader->MainColumn();
    const bool focusedShown =
        columns->IsValidColumn(FFocusedColumn) && columns->Items(FFocusedColumn)->Options().Contains(coVisible);
    if (!focusedShown && main >= 0) {
      const TVTColumnOptions mainOptions = columns->Items(main)->Options();
      if (mainOptions.Contains(coVisible) && mainOptions.Contains(coAllowFocus))
        FFocusedColumn = main;
      else
        FFocusedColumn = columns->GetFirstVisibleColumn(true);
    }
    if (!FRangeAnchor) FRangeAnchor = Node;
  } else {
    RemoveFromSelection(Node);
    if (FSelectionCount == 0) FRangeAnchor = nullptr;
  }
  if (GetFullyVisible(Node)) InvalidateNode(Node);
}

void TBaseVirtualTree::SelectAll(bool VisibleOnly) {
  if (FSelectionLocked || !FOptions->SelectionOptions().Contains(toMultiSelect)) return;
  ClearTempCache();
  rtl::ScopeGuard clear([&] { ClearTempCache(); });
  PVirtualNode run = VisibleOnly ? GetFirstVisible(nullptr, true) : GetFirst();
  while (run) {
    if (!run->States.Contains(vsSelected)) CacheNode(run);
    run = VisibleOnly ? GetNextVisible(run, true) : GetNext(run);
  }
  AddToSelection(FTempNodeCache.data(), FTempNodeCount, false);
  Invalidate();
}

// ---- ranges ----------------------------------------------------------------------------------

int TBaseVirtualTree::CompareNodePositions(PVirtualNode Node1, PVirtualNode Node2, bool ConsiderChildrenAbove) const {
  VYX_ASSERT(Node1 && Node2, kNodesNeverNil);
  if (Node1 == Node2) return 0;
  const bool childrenAbove = ConsiderChildrenAbove && FOptions->PaintOptions().Contains(toChildrenAbove);
  // Bring both to the same level; an ancestor comes before its descendants
  // (after them when children are shown above).
  uint32_t level1 = GetNodeLevel(Node1), level2 = GetNodeLevel(Node2);
  PVirtualNode run1 = Node1, run2 = Node2;
  while (level1 > level2) {
    run1 = run1->Parent;
    --level1;
  }
  while (level2 > level1) {
    run2 = run2->Parent;
    --level2;
  }
  if (run1 == run2) {
    const bool node1Deeper = run1 != Node1;
    return (node1Deeper != childrenAbove) ? 1 : -1;
  }
  while (run1->Parent != run2->Parent) {
    run1 = run1->Parent;
    run2 = run2->Parent;
  }
  return run1->Index < run2->Index ? -1 : 1;
}

void TBaseVirtualTree::SelectRange(PVirtualNode StartNode, PVirtualNode EndNode, bool AddOnly) {
  VYX_ASSERT(EndNode, kEndNodeIsNil);
  if (FSelectionLocked) return;
  if (!StartNode) {
    StartNode = GetFirstVisible(nullptr, true);
  } else if (!GetFullyVisible(StartNode)) {
    PVirtualNode previous = GetPreviousVisible(StartNode, true);
    StartNode = previous ? previous : GetFirstVisible(nullptr, true);
  }
  if (!StartNode) return;
  PVirtualNode first = StartNode, last = EndNode;
  if (CompareNodePositions(StartNode, EndNode, true) > 0) std::swap(first, last);
  PVirtualNode anchor = FRangeAnchor;
  if (!AddOnly) {
    ClearSelectionSilently();
  }
  ClearTempCache();
  rtl::ScopeGuard clear([&] { ClearTempCache(); });
  CacheNode(first);
  // The walk stops at the end of the rows when the last node is not a row.
  for (PVirtualNode run = first; run != last;) {
    run = GetNextVisible(run, true);
    if (!run) break;
    CacheNode(run);
  }
  AddToSelection(FTempNodeCache.data(), FTempNodeCount, false);
  if (anchor && anchor->States.Contains(vsSelected)) FRangeAnchor = anchor;
}

void TBaseVirtualTree::ToggleRangeSelection(PVirtualNode StartNode, PVirtualNode EndNode) {
  if (FSelectionLocked) return;
  VYX_ASSERT(EndNode, kEndNodeIsNil);
  if (!StartNode) {
    StartNode = GetFirst();
  } else if (!GetFullyVisible(StartNode)) {
    PVirtualNode previous = GetPreviousVisible(StartNode, true);
    if (previous) StartNode = previous;
  }
  if (!StartNode || StartNode == EndNode) return;
  // Without an anchor the range is measured from its start.
  if (!FRangeAnchor) FRangeAnchor = StartNode;
  PVirtualNode first = StartNode, last = EndNode;
  if (CompareNodePositions(StartNode, EndNode, true) > 0) std::swap(first, last);

  ClearTempCache();
  rtl::ScopeGuard clear([&] { ClearTempCache(); });
  auto flip = [&](PVirtualNode Node) {
    if (Node->States.Contains(vsSelected))
      MarkUnselected(Node);
    else
      CacheNode(Node);
  };
  if (CompareNodePositions(first, FRangeAnchor, true) < 0) flip(first);
  PVirtualNode run = GetNextVisible(first, true);
  for (; run && run != last; run = GetNextVisible(run, true)) flip(run);
  if (run == last && CompareNodePositions(last, FRangeAnchor, true) > 0) flip(last);

  PackArray();
  if (!FRangeAnchor->States.Contains(vsSelected)) CacheNode(FRangeAnchor);
  AddToSelection(FTempNodeCache.data(), FTempNodeCount, false);
}

void TBaseVirtualTree::HandleClickSelection(PVirtualNode LastFocused, PVirtualNode NewNode, TShiftState Shift,
                                            bool DragPending) {
  const bool ctrl = Shift.Contains(ssCtrl);
  const bool shift = Shift.Contains(ssShift);
  if (ctrl && shift) {
    SelectRange(FRangeAnchor, NewNode, true);
    Invalidate();
  } else if (ctrl) {
    if (!FOptions->SelectionOptions().Contains(toSiblingSelectConstraint)) FRangeAnchor = NewNode;
    if (DragPending) {
      ChangeStates({tsToggleFocusedSelection}, {});
    } else if (NewNode->States.Contains(vsSelected)) {
      RemoveFromSelection(NewNode);
    } else {
      AddToSelection(NewNode);
    }
  } else if (shift) {
    if (!FRangeAnchor) FRangeAnchor = FRoot->FirstChild;
    if (!FRangeAnchor) return;
    SelectRange(FRangeAnchor, NewNode, false);
    Invalidate();
  }
}

// ---- the selection as a list ------------------------------------------------------------------

TNodeArray TBaseVirtualTree::GetSortedSelection(bool Resolve) {
  TNodeArray result;
  result.reserve(size_t(std::max(FSelectionCount, 0)));
  for (PVirtualNode run = GetFirstNoInit(); run;) {
    if (run->States.Contains(vsSelected)) {
      result.push_back(run);
      if (Resolve) {
        // The subtree goes with its selected root: continue after it.
        PVirtualNode next = nullptr;
        for (PVirtualNode up = run; up && up != FRoot && !next; up = up->Parent) next = up->NextSibling;
        run = next;
        continue;
      }
    }
    run = GetNextNoInit(run);
  }
  return result;
}

void TBaseVirtualTree::DeleteSelectedNodes() {
  if (FSelectionCount == 0 || IsReadOnly()) return;
  const TNodeArray sorted = GetSortedSelection(true);
  if (sorted.empty()) return;
  const rtl::UpdateBracket end(*this);
  for (size_t i = sorted.size() - 1; i > 0; --i)
    DeleteNode(sorted[i], sorted[i]->Parent != sorted[i - 1]->Parent);
  DeleteNode(sorted[0], true);
}

}  // namespace controls
