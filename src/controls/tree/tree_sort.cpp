// Sorting the child lists of a tree model by OnCompareNodes: a stable merge
// sort on the linked list itself (halves of n div 2 and n - n div 2, the
// second half's head taken only on a strict win), then the list relinked and
// the rows renumbered. No structure notification goes out.
#include "controls/tree/tree_model.h"
#include "rtl/scope_guard.h"

#include <vector>

namespace controls {

int TBaseVirtualTree::DoCompareNodes(PVirtualNode Node1, PVirtualNode Node2, TColumnIndex Column) {
  int result = 0;
  if (OnCompareNodes) OnCompareNodes(this, Node1, Node2, Column, result);
  return result;
}

// Sorts the Count nodes chained from Head through NextSibling and returns the
// new head; the chain ends with nil. Only NextSibling changes, so the old
// order stays readable backwards through PrevSibling until the relink.
PVirtualNode TBaseVirtualTree::MergeSortChain(PVirtualNode Head, uint32_t Count, TColumnIndex Column,
                                              TSortDirection Direction) {
  if (Count <= 1) {
    if (Head) Head->NextSibling = nullptr;
    return Head;
  }
  const uint32_t firstCount = Count / 2;
  PVirtualNode tail = Head;
  for (uint32_t i = 1; i < firstCount; ++i) tail = tail->NextSibling;
  PVirtualNode secondHead = tail->NextSibling;
  tail->NextSibling = nullptr;
  PVirtualNode first = MergeSortChain(Head, firstCount, Column, Direction);
  PVirtualNode second = MergeSortChain(secondHead, Count - firstCount, Column, Direction);

  PVirtualNode head = nullptr;
  PVirtualNode* link = &head;
  while (first && second) {
    const int result = DoCompareNodes(first, second, Column);
    const bool takeSecond = Direction == sdAscending ? result > 0 : result < 0;
    PVirtualNode& from = takeSecond ? second : first;
    *link = from;
    link = &from->NextSibling;
    from = from->NextSibling;
  }
  *link = first ? first : second;
  return head;
}

void TBaseVirtualTree::Sort(PVirtualNode Node, TColumnIndex Column, TSortDirection Direction, bool DoInit) {
  ChangeStates({}, {tsEditPending});
  if (FStates.Contains(tsEditing) && !EndEditNode()) return;
  Node = OrRoot(Node);
  if (!Node || !Node->States.Contains(vsHasChildren)) return;
  if (DoInit && Node->ChildCount == 0) InitChildren(Node);
  if (Node->ChildCount > 1) {
    const uint32_t count = Node->ChildCount;
    bool sorted = false;
    // A comparison that raises leaves the children in their old order,
    // which the untouched PrevSibling links still hold.
    rtl::ScopeGuard restore([&] {
      if (sorted) return;
      PVirtualNode next = nullptr;
      for (PVirtualNode run = Node->LastChild; run; run = run->PrevSibling) {
        run->NextSibling = next;
        next = run;
      }
    });
    PVirtualNode head = MergeSortChain(Node->FirstChild, count, Column, Direction);
    sorted = true;
    PVirtualNode previous = nullptr;
    uint32_t index = 0;
    for (PVirtualNode run = head; run; run = run->NextSibling) {
      run->PrevSibling = previous;
      run->Index = index++;
      previous = run;
    }
    Node->FirstChild = head;
    Node->LastChild = previous;
    if (Node == FRoot || (Node->States.Contains(vsExpanded) && GetFullyVisible(Node))) RenumberRowsFrom(Node);
  }
  if (FUpdateCount == 0) Invalidate();
}

void TBaseVirtualTree::SortTree(TColumnIndex Column, TSortDirection Direction, bool DoInit) {
  if (Column <= InvalidColumn || !FRoot) return;
  ++FUpdateCount;
  rtl::ScopeGuard leave([&] {
    if (--FUpdateCount == 0) Invalidate();
  });
  // Depth first, each list sorted before its children are visited; a stack
  // rather than recursion, for trees of any depth.
  Sort(FRoot, Column, Direction, DoInit);
  std::vector<PVirtualNode> pending;
  auto pushChildren = [&](PVirtualNode Parent) {
    for (PVirtualNode child = Parent->LastChild; child; child = child->PrevSibling) pending.push_back(child);
  };
  pushChildren(FRoot);
  while (!pending.empty()) {
    PVirtualNode node = pending.back();
    pending.pop_back();
    if (DoInit && !node->States.Contains(vsInitialized)) InitNode(node);
    if (!node->States.Contains(vsInitialized)) continue;
    Sort(node, Column, Direction, DoInit);
    pushChildren(node);
  }
}

}  // namespace controls
