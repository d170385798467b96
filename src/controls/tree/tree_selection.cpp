// The selection of a tree model: the selection's own state (the array kept in
// ascending order of node address, so that membership and removal are binary
// searches; entries taken out inside an update bracket only marked until
// packing; the level and sibling constraints), then the tree's selection
// around it: Shift ranges, range toggling and click selection, with the
// repaints and change events they cause.
#include "controls/tree/tree_selection.h"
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
// Masks the mark off, so a marked entry still yields its node's address: an entry of 0x1001 and a
// node at 0x1000 both give 0x1000.
uintptr_t AddressOf(PVirtualNode Entry) { return reinterpret_cast<uintptr_t>(Entry) & ~uintptr_t(1); }
PVirtualNode Marked(PVirtualNode Node) { return reinterpret_cast<PVirtualNode>(reinterpret_cast<uintptr_t>(Node) | 1u); }

// Ignoring the mark keeps the list ordered when an entry is marked in place, so the binary search
// and the merge go on working before Pack has run.
bool ByAddress(PVirtualNode a, PVirtualNode b) { return AddressOf(a) < AddressOf(b); }

// The level of a linked node: the root is the one node without a parent.
int32_t LevelBelowRoot(PVirtualNode Node) {
  int32_t level = 0;
  // The walk stops at the root, which is not counted: a top-level node gives 0, its child 1.
  for (PVirtualNode run = Node->Parent; run && run->Parent; run = run->Parent) ++level;
  return level;
}

}  // namespace

// ---- the selection's own state ------------------------------------------------------------

ptrdiff_t TreeSelection::Find(PVirtualNode Node) const {
  const uintptr_t address = reinterpret_cast<uintptr_t>(Node);
  // lower_bound lands on the first entry with this address. The loop below steps over marked ones,
  // so only a live entry is reported.
  auto it = std::lower_bound(fEntries.begin(), fEntries.end(), Node, ByAddress);
  // A freed node's marked entry may share its address with a new node.
  for (; it != fEntries.end() && AddressOf(*it) == address; ++it)
    if (!IsMarked(*it)) return it - fEntries.begin();
  return -1;
}

void TreeSelection::CacheNode(PVirtualNode Node) {
  if (fCacheCount == fCache.size()) {
    // Growth runs 100, 110, 121, 133 and so on. The size never falls below 100 once set, so a
    // tenth of it is at least 10 and there is always room for the write below. A resize may move
    // the storage, so a pointer from CachedNodes holds only until the next CacheNode.
    const size_t grown = fCache.empty() ? 100 : fCache.size() + fCache.size() / 10;
    fCache.resize(grown);
  }
  fCache[fCacheCount++] = Node;
}

void TreeSelection::ClearCache() {
  fCache.clear();
  fCacheCount = 0;
}

bool TreeSelection::Add(PVirtualNode* Items, size_t Count, bool Force, TVTSelectionOptions Options) {
  std::vector<PVirtualNode> added;
  added.reserve(Count);
  if (Force) {
    // An item already selected has its entry; a second one would break the
    // one-entry-per-node rule.
    for (size_t i = 0; i < Count; ++i) {
      if (Items[i]->States.Contains(vsSelected)) continue;
      // Setting the state inside the loop also filters repeats: a node listed twice in Items is
      // skipped the second time and gets one entry.
      Items[i]->States.Include(vsSelected);
      added.push_back(Items[i]);
    }
  } else if (Count > 0) {
    const bool levelBound = Options.Contains(toLevelSelectConstraint);
    const bool siblingBound = Options.Contains(toSiblingSelectConstraint);
    // An unbound level is taken from the first item, and later calls are held to it until Clear or
    // SetLevel changes it. If the first item is on level 2, items on levels 1 and 3 are left out.
    if (levelBound && fLevel < 0) fLevel = LevelBelowRoot(Items[0]);
    if (siblingBound && !fAnchor) fAnchor = Items[0];
    for (size_t i = 0; i < Count; ++i) {
      PVirtualNode node = Items[i];
      if (node->States.Intersects({vsSelected, vsDisabled})) continue;
      if (levelBound && LevelBelowRoot(node) != fLevel) continue;
      // Siblings are recognised by sharing the anchor's parent, so the anchor has to be set before
      // this loop starts.
      if (siblingBound && node->Parent != fAnchor->Parent) continue;
      node->States.Include(vsSelected);
      added.push_back(node);
    }
  }
  if (added.empty()) return false;
  // Only the new nodes are sorted; one linear merge with the ordered entries then keeps the whole
  // list in address order, which Find depends on.
  std::sort(added.begin(), added.end(), ByAddress);
  std::vector<PVirtualNode> merged;
  merged.reserve(fEntries.size() + added.size());
  std::merge(fEntries.begin(), fEntries.end(), added.begin(), added.end(), std::back_inserter(merged), ByAddress);
  fEntries.swap(merged);
  fCount += int32_t(added.size());
  return true;
}

void TreeSelection::Remove(PVirtualNode Node) {
  Node->States.Exclude(vsSelected);
  const ptrdiff_t index = Find(Node);
  if (index >= 0) fEntries.erase(fEntries.begin() + index);
  // The count drops without regard to the node's earlier state, so callers check vsSelected first,
  // as RemoveFromSelection does.
  fCount = std::max(fCount - 1, 0);
  if (fCount == 0) fAnchor = nullptr;
}

void TreeSelection::MarkUnselected(PVirtualNode Node) {
  const ptrdiff_t index = Find(Node);
  if (index < 0) return;
  Node->States.Exclude(vsSelected);
  // Overwriting in place moves no other entry and leaves fCount as it was. The count is corrected
  // by Pack: five entries with two marked count as 5 before it and 3 after.
  fEntries[size_t(index)] = Marked(Node);
}

void TreeSelection::Pack() {
  // remove_if keeps the remaining entries in their relative order, so no new sort is needed.
  fEntries.erase(std::remove_if(fEntries.begin(), fEntries.end(), IsMarked), fEntries.end());
  fCount = int32_t(fEntries.size());
}

void TreeSelection::Clear() {
  // Marked entries may name freed nodes: they go before any entry is touched.
  Pack();
  for (PVirtualNode node : fEntries) node->States.Exclude(vsSelected);
  fAnchor = nullptr;
  fEntries.clear();
  fCount = 0;
  fLevel = -1;
}

// ---- the tree's selection: repaints and change events around the state ---------------------

void TBaseVirtualTree::AddToSelection(PVirtualNode Node) {
  if (fSelection.Locked()) return;
  VYX_ASSERT(Node, kSelectionNodeIsNil);
  // A node that is already selected, disabled or kept out by a constraint makes Add return false,
  // and then neither a repaint nor a change event follows.
  if (fSelection.Add(&Node, 1, false, FOptions->SelectionOptions())) {
    InvalidateNode(Node);
    Change(Node);
  }
}

// The lock is not tested here; SelectAll, SelectRange and ToggleRangeSelection test it before they
// gather their nodes.
void TBaseVirtualTree::AddToSelection(PVirtualNode* Items, size_t Count, bool Force) {
  if (!fSelection.Add(Items, Count, Force, FOptions->SelectionOptions())) return;
  // With one item offered and Add successful, that item is the one that joined, so its row is
  // enough. With more, the whole view is repainted and the change is reported without a node.
  if (Count == 1) {
    InvalidateNode(Items[0]);
    Change(Items[0]);
  } else {
    Invalidate();
    Change(nullptr);
  }
}

void TBaseVirtualTree::RemoveFromSelection(PVirtualNode Node) {
  if (fSelection.Locked()) return;
  VYX_ASSERT(Node, kSelectionNodeIsNil);
  if (!Node->States.Contains(vsSelected)) return;
  fSelection.Remove(Node);
  Change(Node);
}

// No change event is raised and the count stays too high until the caller packs, as
// ToggleRangeSelection does after its walk.
void TBaseVirtualTree::MarkUnselected(PVirtualNode Node) { fSelection.MarkUnselected(Node); }

void TBaseVirtualTree::ClearSelectionSilently() {
  fSelection.Clear();
  ChangeStates({}, {tsClearPending});
}

void TBaseVirtualTree::ClearSelection() {
  if (fSelection.Locked() || fSelection.Count() == 0 || fDestroying) return;
  if (FUpdateCount == 0) {
    // Only the selected rows in view need repainting.
    int32_t found = 0;
    int32_t top = 0;
    PVirtualNode run = GetNodeAt(0, 0, true, top);
    const int32_t height = ClientHeight();
    // The walk ends at the lower edge of the client area or once as many selected rows were found
    // as there are entries. With a height of 100 and rows of 18 starting at 0, it visits the tops
    // 0 to 90 and stops at 108.
    while (run && top < height && found < fSelection.Count()) {
      if (run->States.Contains(vsSelected)) {
        InvalidateNode(run);
        ++found;
      }
      top += run->NodeHeight;
      run = GetNextVisibleNoInit(run, true);
    }
  }
  // This must follow the walk above, which reads both the vsSelected states and the count that are
  // reset here.
  ClearSelectionSilently();
  Change(nullptr);
}

void TBaseVirtualTree::AnchorAtFocus() {
  fSelection.SetAnchor(FFocusedNode);
  // Unbinding the level lets the next Add under the level constraint bind to its own first item.
  fSelection.SetLevel(-1);
}

void TBaseVirtualTree::SetSelected(PVirtualNode Node, bool Value) {
  if (fSelection.Locked() || !Node || Node == FRoot || Node->States.Contains(vsSelected) == Value) return;
  if (Value) {
    if (fSelection.Count() == 0)
      fSelection.SetAnchor(Node);
    else if (!FOptions->SelectionOptions().Contains(toMultiSelect))
      ClearSelection();
    AddToSelection(Node);
    TVirtualTreeColumns* columns = FHeader->Columns();
    const TColumnIndex main = FHeader->MainColumn();
    // The validity test comes first, so that Items is not asked for a column that does not exist.
    const bool focusedShown =
        columns->IsValidColumn(FFocusedColumn) && columns->Items(FFocusedColumn)->Options().Contains(coVisible);
    if (!focusedShown && main >= 0) {
      const TVTColumnOptions mainOptions = columns->Items(main)->Options();
      if (mainOptions.Contains(coVisible) && mainOptions.Contains(coAllowFocus))
        FFocusedColumn = main;
      else
        FFocusedColumn = columns->GetFirstVisibleColumn(true);
    }
    // Without multi-selection, ClearSelection above has also forgotten the anchor, so the new node
    // becomes the anchor here.
    if (!fSelection.Anchor()) fSelection.SetAnchor(Node);
  } else {
    RemoveFromSelection(Node);
    if (fSelection.Count() == 0) fSelection.SetAnchor(nullptr);
  }
  if (GetFullyVisible(Node)) InvalidateNode(Node);
}

void TBaseVirtualTree::SelectAll(bool VisibleOnly) {
  if (fSelection.Locked() || !FOptions->SelectionOptions().Contains(toMultiSelect)) return;
  fSelection.ClearCache();
  rtl::ScopeGuard clear([&] { fSelection.ClearCache(); });
  PVirtualNode run = VisibleOnly ? GetFirstVisible(nullptr, true) : GetFirst();
  while (run) {
    if (!run->States.Contains(vsSelected)) fSelection.CacheNode(run);
    run = VisibleOnly ? GetNextVisible(run, true) : GetNext(run);
  }
  // Force is false, so disabled nodes drop out and the level and sibling constraints still limit
  // what "all" means.
  AddToSelection(fSelection.CachedNodes(), fSelection.CachedCount(), false);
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
  // The deeper node climbs: from levels 3 and 1, run1 goes up two parents and run2 stays.
  while (level1 > level2) {
    run1 = run1->Parent;
    --level1;
  }
  while (level2 > level1) {
    run2 = run2->Parent;
    --level2;
  }
  if (run1 == run2) {
    // Meeting here means one node is an ancestor of the other. A deeper Node1 gives 1, since
    // children follow their parent, and -1 when they are shown above it.
    const bool node1Deeper = run1 != Node1;
    return (node1Deeper != childrenAbove) ? 1 : -1;
  }
  // Both climb until they are siblings, whose Index decides. A child of the node at index 0
  // precedes a child of its sibling at index 1, whatever their own indexes are.
  while (run1->Parent != run2->Parent) {
    run1 = run1->Parent;
    run2 = run2->Parent;
  }
  return run1->Index < run2->Index ? -1 : 1;
}

void TBaseVirtualTree::SelectRange(PVirtualNode StartNode, PVirtualNode EndNode, bool AddOnly) {
  VYX_ASSERT(EndNode, kEndNodeIsNil);
  if (fSelection.Locked()) return;
  if (!StartNode) {
    StartNode = GetFirstVisible(nullptr, true);
  } else if (!GetFullyVisible(StartNode)) {
    // A start that is not shown, such as one in a collapsed branch, is replaced by the visible row
    // before it, or by the first visible row if there is none.
    PVirtualNode previous = GetPreviousVisible(StartNode, true);
    StartNode = previous ? previous : GetFirstVisible(nullptr, true);
  }
  if (!StartNode) return;
  PVirtualNode first = StartNode, last = EndNode;
  if (CompareNodePositions(StartNode, EndNode, true) > 0) std::swap(first, last);
  // Saved before the silent clear, which forgets the anchor; it is put back at the end if its node
  // is selected again.
  PVirtualNode anchor = fSelection.Anchor();
  if (!AddOnly) {
    ClearSelectionSilently();
  }
  fSelection.ClearCache();
  rtl::ScopeGuard clear([&] { fSelection.ClearCache(); });
  fSelection.CacheNode(first);
  // The walk stops at the end of the rows when the last node is not a row.
  for (PVirtualNode run = first; run != last;) {
    run = GetNextVisible(run, true);
    if (!run) break;
    fSelection.CacheNode(run);
  }
  AddToSelection(fSelection.CachedNodes(), fSelection.CachedCount(), false);
  if (anchor && anchor->States.Contains(vsSelected)) fSelection.SetAnchor(anchor);
}

void TBaseVirtualTree::ToggleRangeSelection(PVirtualNode StartNode, PVirtualNode EndNode) {
  if (fSelection.Locked()) return;
  VYX_ASSERT(EndNode, kEndNodeIsNil);
  if (!StartNode) {
    StartNode = GetFirst();
  } else if (!GetFullyVisible(StartNode)) {
    PVirtualNode previous = GetPreviousVisible(StartNode, true);
    if (previous) StartNode = previous;
  }
  if (!StartNode || StartNode == EndNode) return;
  // Without an anchor the range is measured from its start.
  if (!fSelection.Anchor()) fSelection.SetAnchor(StartNode);
  PVirtualNode first = StartNode, last = EndNode;
  if (CompareNodePositions(StartNode, EndNode, true) > 0) std::swap(first, last);

  fSelection.ClearCache();
  rtl::ScopeGuard clear([&] { fSelection.ClearCache(); });
  auto flip = [&](PVirtualNode Node) {
    if (Node->States.Contains(vsSelected))
      MarkUnselected(Node);
    else
      fSelection.CacheNode(Node);
  };
  // The anchor's own end is left alone. With rows A to E, anchor and start B, end E and only B and
  // C selected, C is taken out while D and E join, leaving B, D and E.
  if (CompareNodePositions(first, fSelection.Anchor(), true) < 0) flip(first);
  PVirtualNode run = GetNextVisible(first, true);
  for (; run && run != last; run = GetNextVisible(run, true)) flip(run);
  if (run == last && CompareNodePositions(last, fSelection.Anchor(), true) > 0) flip(last);

  // Marking and packing once, rather than calling Remove per node, also keeps the anchor: Remove
  // drops it when the count reaches 0, and the next line reads it.
  fSelection.Pack();
  if (!fSelection.Anchor()->States.Contains(vsSelected)) fSelection.CacheNode(fSelection.Anchor());
  AddToSelection(fSelection.CachedNodes(), fSelection.CachedCount(), false);
}

void TBaseVirtualTree::HandleClickSelection(PVirtualNode LastFocused, PVirtualNode NewNode, TShiftState Shift,
                                            bool DragPending) {
  const bool ctrl = Shift.Contains(ssCtrl);
  const bool shift = Shift.Contains(ssShift);
  if (ctrl && shift) {
    SelectRange(fSelection.Anchor(), NewNode, true);
    Invalidate();
  } else if (ctrl) {
    // Under the sibling constraint the anchor stays, because its parent decides which nodes Add
    // accepts.
    if (!FOptions->SelectionOptions().Contains(toSiblingSelectConstraint)) fSelection.SetAnchor(NewNode);
    if (DragPending) {
      ChangeStates({tsToggleFocusedSelection}, {});
    } else if (NewNode->States.Contains(vsSelected)) {
      RemoveFromSelection(NewNode);
    } else {
      AddToSelection(NewNode);
    }
  } else if (shift) {
    // Without an anchor the range starts at the first top-level node; an empty tree has none, and
    // the click then selects nothing.
    if (!fSelection.Anchor()) fSelection.SetAnchor(FRoot->FirstChild);
    if (!fSelection.Anchor()) return;
    SelectRange(fSelection.Anchor(), NewNode, false);
    Invalidate();
  }
}

// ---- the selection as a list ------------------------------------------------------------------

TNodeArray TBaseVirtualTree::GetSortedSelection(bool Resolve) {
  TNodeArray result;
  result.reserve(size_t(std::max(fSelection.Count(), 0)));
  for (PVirtualNode run = GetFirstNoInit(); run;) {
    if (run->States.Contains(vsSelected)) {
      result.push_back(run);
      if (Resolve) {
        // The subtree goes with its selected root: continue after it.
        PVirtualNode next = nullptr;
        // Climbs until some ancestor has a next sibling. If the selected node is the last child of
        // P, the walk goes on at P's next sibling; reaching the root ends it.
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
  if (fSelection.Count() == 0 || IsReadOnly()) return;
  // The resolved list holds no descendant of another listed node, so no entry can disappear along
  // with its parent before its turn.
  const TNodeArray sorted = GetSortedSelection(true);
  if (sorted.empty()) return;
  const rtl::UpdateBracket end(*this);
  // Going backwards keeps sorted[i - 1] alive while its Parent is read. Within a run of nodes
  // sharing a parent, the flag is true only for the one deleted last: for 1, 2, 3 under P and 4
  // under Q, the calls pass true for 4, false for 3 and 2, and true for 1.
  for (size_t i = sorted.size() - 1; i > 0; --i)
    DeleteNode(sorted[i], sorted[i]->Parent != sorted[i - 1]->Parent);
  DeleteNode(sorted[0], true);
}

}  // namespace controls
