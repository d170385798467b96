// The walks over a tree model: all nodes, visible rows, children, siblings,
// selected nodes, and the mapping of a row to its node.
#include "controls/tree/tree_model.h"
#include "controls/tree/tree_texts.h"

namespace controls {

using namespace detail;

namespace {

// Tests each sibling's own vsVisible flag and nothing above it, so a sibling under a collapsed or
// hidden parent still counts. The node is returned as found, without being initialised.
PVirtualNode NextVisibleSibling(PVirtualNode Node) {
  PVirtualNode run = Node->NextSibling;
  while (run && !IsVisible(run)) run = run->NextSibling;
  return run;
}

PVirtualNode PreviousVisibleSibling(PVirtualNode Node) {
  PVirtualNode run = Node->PrevSibling;
  while (run && !IsVisible(run)) run = run->PrevSibling;
  return run;
}

// Sees linked nodes only: a parent whose children have not been created yet gives null, so a
// caller that wants them created must run EnsureChildren first.
PVirtualNode FirstVisibleChild(PVirtualNode Node) {
  PVirtualNode run = Node->FirstChild;
  while (run && !IsVisible(run)) run = run->NextSibling;
  return run;
}

PVirtualNode LastVisibleChild(PVirtualNode Node) {
  PVirtualNode run = Node->LastChild;
  while (run && !IsVisible(run)) run = run->PrevSibling;
  return run;
}

}  // namespace

// The NoInit walks share the initialising code with Init = false, which never
// changes the tree; that is what makes the const_casts below safe.

void TBaseVirtualTree::EnsureInitialized(PVirtualNode Node) {
  // Null and the root pass through untouched, which lets the walks hand over their result without
  // checking whether they found a node.
  if (Node && Node != FRoot && !Node->States.Contains(vsInitialized)) InitNode(Node);
}

// Node must not be null, because its States are read here. The ChildCount test keeps InitChildren
// from running again for a node that already has children linked.
void TBaseVirtualTree::EnsureChildren(PVirtualNode Node) {
  // Has to come first: vsHasChildren is then read as InitNode left it, so a flag set during
  // initialisation takes effect in the same call.
  EnsureInitialized(Node);
  if (Node->States.Contains(vsHasChildren) && Node->ChildCount == 0) InitChildren(Node);
}

// The caller and the paint options must both ask for it. A caller that passes false gets the
// parent-first order whatever the paint options say.
bool TBaseVirtualTree::ChildrenAbove(bool ConsiderChildrenAbove) const {
  return ConsiderChildrenAbove && FOptions->PaintOptions().Contains(toChildrenAbove);
}


// ---- all nodes ----------------------------------------------------------------------------

PVirtualNode TBaseVirtualTree::GetFirst(bool ConsiderChildrenAbove) {
  if (!FRoot) return nullptr;
  PVirtualNode run = FRoot->FirstChild;
  // With children above, a parent follows its children, so the first node is the leaf reached
  // through first children. For A with A1 and A2, then B with B1, the order is A1, A2, A, B1, B
  // and the walk starts at A1.
  if (run && ChildrenAbove(ConsiderChildrenAbove)) {
    for (;;) {
      // Must precede the look at FirstChild on every level, or the descent would stop early at a
      // node whose children are still to be created.
      EnsureChildren(run);
      if (!run->FirstChild) break;
      run = run->FirstChild;
    }
  }
  EnsureInitialized(run);
  return run;
}

PVirtualNode TBaseVirtualTree::GetFirstNoInit(bool ConsiderChildrenAbove) const {
  if (!FRoot) return nullptr;
  PVirtualNode run = FRoot->FirstChild;
  // Follows linked nodes only, so a node whose children have not been created counts as a leaf and
  // the answer can differ from that of GetFirst.
  if (run && ChildrenAbove(ConsiderChildrenAbove))
    while (run->FirstChild) run = run->FirstChild;
  return run;
}

PVirtualNode TBaseVirtualTree::GetLast(PVirtualNode Node, bool ConsiderChildrenAbove) {
  // The second half lets a null Node pass while there is no root: both pointers are null then, and
  // the first test alone would fail.
  VYX_ASSERT(Node != FRoot || !FRoot, kNodeIsRoot);
  PVirtualNode start = OrRoot(Node);
  if (!start) return nullptr;
  PVirtualNode run = start;
  if (ChildrenAbove(ConsiderChildrenAbove)) {
    // A parent comes after its children in this order, so the last node beneath start is its last
    // child itself and no deeper descent is needed.
    EnsureChildren(run);
    run = run->LastChild;
  } else {
    for (;;) {
      EnsureChildren(run);
      if (!run->LastChild) break;
      run = run->LastChild;
    }
    // If the descent never left start, there is nothing beneath it. The start node does not count
    // as its own last node.
    if (run == start) run = nullptr;
  }
  EnsureInitialized(run);
  return run;
}

PVirtualNode TBaseVirtualTree::GetLastNoInit(PVirtualNode Node, bool ConsiderChildrenAbove) const {
  VYX_ASSERT(Node != FRoot || !FRoot, kNodeIsRoot);
  PVirtualNode start = OrRoot(Node);
  if (!start) return nullptr;
  if (ChildrenAbove(ConsiderChildrenAbove)) return start->LastChild;
  PVirtualNode run = start;
  while (run->LastChild) run = run->LastChild;
  return run == start ? nullptr : run;
}

PVirtualNode TBaseVirtualTree::GetNext(PVirtualNode Node, bool ConsiderChildrenAbove) {
  if (!Node) return nullptr;
  VYX_ASSERT(Node != FRoot, kNodeIsRoot);
  PVirtualNode result = nullptr;
  if (ChildrenAbove(ConsiderChildrenAbove)) {
    // Children-first order: the subtree of the next sibling begins at its deepest first leaf.
    // After the last sibling comes the parent, and a last top-level node ends the walk with null.
    if (Node->NextSibling) {
      result = Node->NextSibling;
      for (;;) {
        EnsureChildren(result);
        if (!result->FirstChild) break;
        result = result->FirstChild;
      }
    } else if (Node->Parent != FRoot) {
      result = Node->Parent;
    }
  } else {
    // Without this a node with children still to be created would be passed over as a leaf, and
    // the walk would miss its whole subtree.
    EnsureChildren(Node);
    if (Node->FirstChild) {
      result = Node->FirstChild;
    } else {
      // Climbs to the nearest node on the parent chain that has a next sibling. In A with A1 and
      // A2, then B, the step from A2 finds none at A2, moves to A and returns B. Reaching the root
      // leaves null.
      for (PVirtualNode run = Node; run != FRoot && !result; run = run->Parent) result = run->NextSibling;
    }
  }
  EnsureInitialized(result);
  return result;
}

PVirtualNode TBaseVirtualTree::GetNextNoInit(PVirtualNode Node, bool ConsiderChildrenAbove) const {
  if (!Node) return nullptr;
  VYX_ASSERT(Node != FRoot, kNodeIsRoot);
  if (ChildrenAbove(ConsiderChildrenAbove)) {
    if (Node->NextSibling) {
      PVirtualNode result = Node->NextSibling;
      while (result->FirstChild) result = result->FirstChild;
      return result;
    }
    return Node->Parent == FRoot ? nullptr : Node->Parent;
  }
  if (Node->FirstChild) return Node->FirstChild;
  for (PVirtualNode run = Node; run != FRoot; run = run->Parent)
    if (run->NextSibling) return run->NextSibling;
  return nullptr;
}

PVirtualNode TBaseVirtualTree::GetPrevious(PVirtualNode Node, bool ConsiderChildrenAbove) {
  if (!Node) return nullptr;
  VYX_ASSERT(Node != FRoot, kNodeIsRoot);
  PVirtualNode result = nullptr;
  if (ChildrenAbove(ConsiderChildrenAbove)) {
    // Exact reverse of GetNext: in the order A1, A2, A, B1, B the node before B is its last child
    // B1. The node before B1 is A, found by climbing to B and taking its previous sibling.
    EnsureChildren(Node);
    if (Node->LastChild) {
      result = Node->LastChild;
    } else {
      for (PVirtualNode run = Node; run != FRoot && !result; run = run->Parent) result = run->PrevSibling;
    }
  } else if (Node->PrevSibling) {
    result = Node->PrevSibling;
    // Parent-first order: the node just before this one is the deepest last descendant of the
    // previous sibling. With A holding A1 and A2, the step back from B lands on A2, not on A.
    for (;;) {
      EnsureChildren(result);
      if (!result->LastChild) break;
      result = result->LastChild;
    }
  } else if (Node->Parent != FRoot) {
    result = Node->Parent;
  }
  EnsureInitialized(result);
  return result;
}

PVirtualNode TBaseVirtualTree::GetPreviousNoInit(PVirtualNode Node, bool ConsiderChildrenAbove) const {
  if (!Node) return nullptr;
  VYX_ASSERT(Node != FRoot, kNodeIsRoot);
  if (ChildrenAbove(ConsiderChildrenAbove)) {
    if (Node->LastChild) return Node->LastChild;
    for (PVirtualNode run = Node; run != FRoot; run = run->Parent)
      if (run->PrevSibling) return run->PrevSibling;
    return nullptr;
  }
  if (Node->PrevSibling) {
    PVirtualNode result = Node->PrevSibling;
    while (result->LastChild) result = result->LastChild;
    return result;
  }
  return Node->Parent == FRoot ? nullptr : Node->Parent;
}

// ---- visible nodes --------------------------------------------------------------------------

PVirtualNode TBaseVirtualTree::GetFirstVisible(PVirtualNode Node, bool ConsiderChildrenAbove) {
  VYX_ASSERT(Node != FRoot || !FRoot, kNodeIsRoot);
  PVirtualNode start = OrRoot(Node);
  if (!start) return nullptr;
  // Needed before vsHasChildren is read, since an uninitialised start may gain that flag in
  // InitNode.
  EnsureInitialized(start);
  if (!start->States.Contains(vsHasChildren)) return nullptr;
  if (start->ChildCount == 0) InitChildren(start);
  PVirtualNode result = start->FirstChild;
  if (!result) return nullptr;
  EnsureInitialized(result);
  if (!IsVisible(result)) {
    PVirtualNode found = nullptr;
    // The first pass tries the later siblings of the first child, the next ones those of start and
    // its ancestors, up to the root. The result can therefore lie outside the subtree of start.
    // Each sibling is initialised before its visibility is tested.
    for (PVirtualNode run = result; run && run != FRoot && !found; run = run->Parent)
      for (PVirtualNode sibling = run->NextSibling; sibling && !found; sibling = sibling->NextSibling) {
        EnsureInitialized(sibling);
        if (IsVisible(sibling)) found = sibling;
      }
    result = found;
  }
  if (result && ChildrenAbove(ConsiderChildrenAbove)) {
    for (;;) {
      // Tested before EnsureChildren so that the children of a collapsed node are not created
      // merely to find a row.
      if (!IsExpanded(result)) break;
      EnsureChildren(result);
      PVirtualNode child = FirstVisibleChild(result);
      if (!child) break;
      result = child;
    }
  }
  EnsureInitialized(result);
  return result;
}

PVirtualNode TBaseVirtualTree::GetFirstVisibleNoInit(PVirtualNode Node, bool ConsiderChildrenAbove) const {
  VYX_ASSERT(Node != FRoot || !FRoot, kNodeIsRoot);
  PVirtualNode start = OrRoot(Node);
  // A node may carry vsHasChildren with no child linked yet; the FirstChild test below then gives
  // null instead of creating them.
  if (!start || !start->States.Contains(vsHasChildren)) return nullptr;
  PVirtualNode result = start->FirstChild;
  if (!result) return nullptr;
  if (!IsVisible(result)) {
    PVirtualNode found = nullptr;
    for (PVirtualNode run = result; run && run != FRoot && !found; run = run->Parent) found = NextVisibleSibling(run);
    result = found;
  }
  if (result && ChildrenAbove(ConsiderChildrenAbove))
    while (IsExpanded(result) && FirstVisibleChild(result)) result = FirstVisibleChild(result);
  return result;
}

// Finds the last row beneath Node, for both GetLastVisible variants and for the hidden-node branch
// of both GetPreviousVisible variants. Gives null when the start is not fully visible or shows no
// row beneath it, so callers must handle the start itself.
PVirtualNode TBaseVirtualTree::LastVisibleBelow(PVirtualNode Node, bool ConsiderChildrenAbove, bool Init) {
  PVirtualNode start = OrRoot(Node);
  if (!start || !GetFullyVisible(start)) return nullptr;
  PVirtualNode run = start;
  // Holds for the start as well: unless it carries vsExpanded, the root included, the loop is
  // skipped and the result is null.
  while (IsExpanded(run)) {
    if (Init) EnsureChildren(run);
    PVirtualNode child = LastVisibleChild(run);
    if (!child) break;
    run = child;
    // With children above, the child's own row lies below all rows of its subtree, so one step
    // down is enough.
    if (ChildrenAbove(ConsiderChildrenAbove)) break;
  }
  if (run == start) return nullptr;
  if (Init) EnsureInitialized(run);
  return run;
}

PVirtualNode TBaseVirtualTree::GetLastVisible(PVirtualNode Node, bool ConsiderChildrenAbove) {
  VYX_ASSERT(Node != FRoot || !FRoot, kNodeIsRoot);
  return LastVisibleBelow(Node, ConsiderChildrenAbove, true);
}

PVirtualNode TBaseVirtualTree::GetLastVisibleNoInit(PVirtualNode Node, bool ConsiderChildrenAbove) const {
  VYX_ASSERT(Node != FRoot || !FRoot, kNodeIsRoot);
  return const_cast<TBaseVirtualTree*>(this)->LastVisibleBelow(Node, ConsiderChildrenAbove, false);
}

// Node may be the root, because GetNextVisible replaces a hidden node with the result of
// GetVisibleParent. With children above, the root has its own branch, which yields the first row
// of the tree.
PVirtualNode TBaseVirtualTree::NextVisibleFrom(PVirtualNode Node, bool ConsiderChildrenAbove, bool Init) {
  PVirtualNode result = nullptr;
  if (ChildrenAbove(ConsiderChildrenAbove) && Node != FRoot) {
    if (PVirtualNode sibling = NextVisibleSibling(Node)) {
      result = sibling;
      while (IsExpanded(result)) {
        if (Init) EnsureChildren(result);
        PVirtualNode child = FirstVisibleChild(result);
        if (!child) break;
        result = child;
      }
    } else if (Node->Parent != FRoot) {
      result = Node->Parent;
    }
  } else if (ChildrenAbove(ConsiderChildrenAbove)) {
    result = FirstVisibleChild(FRoot);
    while (result && IsExpanded(result)) {
      if (Init) EnsureChildren(result);
      PVirtualNode child = FirstVisibleChild(result);
      if (!child) break;
      result = child;
    }
  } else {
    if (IsExpanded(Node)) {
      if (Init) EnsureChildren(Node);
      result = FirstVisibleChild(Node);
    }
    // Reached for a collapsed node and also for an expanded one whose children are all hidden;
    // both have no row of their own beneath them.
    if (!result) result = RowAfterSubtree(Node);
  }
  if (Init) EnsureInitialized(result);
  return result;
}

// Both callers pass a fully visible node below the root; they answer for hidden nodes themselves
// before coming here.
PVirtualNode TBaseVirtualTree::PreviousVisibleFrom(PVirtualNode Node, bool ConsiderChildrenAbove, bool Init) {
  PVirtualNode result = nullptr;
  if (ChildrenAbove(ConsiderChildrenAbove)) {
    if (IsExpanded(Node)) {
      if (Init) EnsureChildren(Node);
      result = LastVisibleChild(Node);
    }
    // Runs only when no child row was found. A previous sibling's own row is the lowest of its
    // subtree, so it is taken without a descent; failing that, the search repeats one level up.
    for (PVirtualNode run = Node; !result && run != FRoot; run = run->Parent) result = PreviousVisibleSibling(run);
  } else if (PVirtualNode sibling = PreviousVisibleSibling(Node)) {
    result = sibling;
    while (IsExpanded(result)) {
      if (Init) EnsureChildren(result);
      PVirtualNode child = LastVisibleChild(result);
      if (!child) break;
      result = child;
    }
  } else if (Node->Parent != FRoot) {
    result = Node->Parent;
  }
  if (Init) EnsureInitialized(result);
  return result;
}

PVirtualNode TBaseVirtualTree::GetNextVisible(PVirtualNode Node, bool ConsiderChildrenAbove) {
  if (!Node) return nullptr;
  VYX_ASSERT(Node != FRoot, kNodeIsRoot);
  // A node without a row has no successor of its own, so the step is taken from the node
  // GetVisibleParent returns.
  if (!GetFullyVisible(Node)) Node = GetVisibleParent(Node);
  return NextVisibleFrom(Node, ConsiderChildrenAbove, true);
}

PVirtualNode TBaseVirtualTree::GetNextVisibleNoInit(PVirtualNode Node, bool ConsiderChildrenAbove) const {
  if (!Node) return nullptr;
  VYX_ASSERT(Node != FRoot, kNodeIsRoot);
  if (!GetFullyVisible(Node)) Node = const_cast<TBaseVirtualTree*>(this)->GetVisibleParent(Node);
  return const_cast<TBaseVirtualTree*>(this)->NextVisibleFrom(Node, ConsiderChildrenAbove, false);
}

PVirtualNode TBaseVirtualTree::GetPreviousVisible(PVirtualNode Node, bool ConsiderChildrenAbove) {
  if (!Node) return nullptr;
  VYX_ASSERT(Node != FRoot, kNodeIsRoot);
  if (!GetFullyVisible(Node)) {
    PVirtualNode ancestor = GetVisibleParent(Node);
    // For a hidden node the answer is the last row beneath the ancestor, or the ancestor's own row
    // if nothing shows beneath it. The root is not a row, so it turns into null.
    PVirtualNode last = LastVisibleBelow(ancestor, ConsiderChildrenAbove, true);
    if (last) return last;
    return ancestor == FRoot ? nullptr : ancestor;
  }
  return PreviousVisibleFrom(Node, ConsiderChildrenAbove, true);
}

PVirtualNode TBaseVirtualTree::GetPreviousVisibleNoInit(PVirtualNode Node, bool ConsiderChildrenAbove) const {
  if (!Node) return nullptr;
  VYX_ASSERT(Node != FRoot, kNodeIsRoot);
  auto* self = const_cast<TBaseVirtualTree*>(this);
  if (!GetFullyVisible(Node)) {
    PVirtualNode ancestor = self->GetVisibleParent(Node);
    PVirtualNode last = self->LastVisibleBelow(ancestor, ConsiderChildrenAbove, false);
    if (last) return last;
    return ancestor == FRoot ? nullptr : ancestor;
  }
  return self->PreviousVisibleFrom(Node, ConsiderChildrenAbove, false);
}

// ---- children and siblings ---------------------------------------------------------------------

PVirtualNode TBaseVirtualTree::GetFirstChild(PVirtualNode Node) {
  VYX_ASSERT(Node != FRoot || !FRoot, kNodeIsRoot);
  PVirtualNode parent = OrRoot(Node);
  if (!parent) return nullptr;
  // For the root this skips node initialisation but still creates the children when vsHasChildren
  // is set and none are linked.
  EnsureChildren(parent);
  PVirtualNode result = parent->FirstChild;
  EnsureInitialized(result);
  return result;
}

PVirtualNode TBaseVirtualTree::GetLastChild(PVirtualNode Node) {
  VYX_ASSERT(Node != FRoot || !FRoot, kNodeIsRoot);
  PVirtualNode parent = OrRoot(Node);
  if (!parent) return nullptr;
  EnsureChildren(parent);
  PVirtualNode result = parent->LastChild;
  EnsureInitialized(result);
  return result;
}

PVirtualNode TBaseVirtualTree::GetLastChildNoInit(PVirtualNode Node) const {
  VYX_ASSERT(Node != FRoot || !FRoot, kNodeIsRoot);
  PVirtualNode parent = OrRoot(Node);
  return parent ? parent->LastChild : nullptr;
}

PVirtualNode TBaseVirtualTree::GetFirstVisibleChild(PVirtualNode Node) {
  VYX_ASSERT(Node != FRoot || !FRoot, kNodeIsRoot);
  PVirtualNode parent = OrRoot(Node);
  if (!parent) return nullptr;
  EnsureChildren(parent);
  // Judged by the child's own flag; whether the parent is expanded or itself visible plays no
  // part.
  PVirtualNode result = FirstVisibleChild(parent);
  EnsureInitialized(result);
  return result;
}

PVirtualNode TBaseVirtualTree::GetLastVisibleChild(PVirtualNode Node) {
  VYX_ASSERT(Node != FRoot || !FRoot, kNodeIsRoot);
  PVirtualNode parent = OrRoot(Node);
  // Below the root, the parent must be expanded and fully visible, so a child that shows no row is
  // not returned. The test precedes EnsureChildren, so a collapsed parent gets no children
  // created.
  if (!parent || (parent != FRoot && !(GetFullyVisible(parent) && IsExpanded(parent)))) return nullptr;
  EnsureChildren(parent);
  PVirtualNode result = LastVisibleChild(parent);
  EnsureInitialized(result);
  return result;
}

PVirtualNode TBaseVirtualTree::GetLastVisibleChildNoInit(PVirtualNode Node) const {
  VYX_ASSERT(Node != FRoot || !FRoot, kNodeIsRoot);
  PVirtualNode parent = OrRoot(Node);
  if (!parent || (parent != FRoot && !(GetFullyVisible(parent) && IsExpanded(parent)))) return nullptr;
  return LastVisibleChild(parent);
}

PVirtualNode TBaseVirtualTree::GetNextSibling(PVirtualNode Node) {
  if (!Node) return nullptr;
  VYX_ASSERT(Node != FRoot, kNodeIsRoot);
  PVirtualNode result = Node->NextSibling;
  EnsureInitialized(result);
  return result;
}

PVirtualNode TBaseVirtualTree::GetPreviousSibling(PVirtualNode Node) {
  if (!Node) return nullptr;
  VYX_ASSERT(Node != FRoot, kNodeIsRoot);
  PVirtualNode result = Node->PrevSibling;
  EnsureInitialized(result);
  return result;
}

PVirtualNode TBaseVirtualTree::GetNextVisibleSibling(PVirtualNode Node) {
  // A null Node breaks the contract here, whereas GetNextSibling answers it with null.
  VYX_ASSERT(Node && Node != FRoot, kInvalidParameter);
  PVirtualNode result = NextVisibleSibling(Node);
  EnsureInitialized(result);
  return result;
}

PVirtualNode TBaseVirtualTree::GetPreviousVisibleSibling(PVirtualNode Node) {
  VYX_ASSERT(Node && Node != FRoot, kInvalidParameter);
  PVirtualNode result = PreviousVisibleSibling(Node);
  EnsureInitialized(result);
  return result;
}

PVirtualNode TBaseVirtualTree::GetPreviousVisibleSiblingNoInit(PVirtualNode Node) const {
  VYX_ASSERT(Node && Node != FRoot, kInvalidParameter);
  return PreviousVisibleSibling(Node);
}

// ---- selected nodes ------------------------------------------------------------------------------

PVirtualNode TBaseVirtualTree::GetFirstSelected(bool ConsiderChildrenAbove) {
  // Spares a walk over the whole tree when nothing is selected.
  if (fSelection.Count() <= 0) return nullptr;
  // Searches with the NoInit walk so that looking for a selected node does not create or
  // initialise the nodes passed on the way; the hit alone is initialised. The result follows tree
  // order, not the order of selection.
  PVirtualNode run = GetFirstNoInit(ConsiderChildrenAbove);
  while (run && !run->States.Contains(vsSelected)) run = GetNextNoInit(run, ConsiderChildrenAbove);
  EnsureInitialized(run);
  return run;
}

PVirtualNode TBaseVirtualTree::GetNextSelected(PVirtualNode Node, bool ConsiderChildrenAbove) {
  if (fSelection.Count() <= 0 || !Node) return nullptr;
  // Starts behind Node, which need not be selected itself. Passing each result back in visits the
  // selected nodes in turn until null.
  PVirtualNode run = GetNextNoInit(Node, ConsiderChildrenAbove);
  while (run && !run->States.Contains(vsSelected)) run = GetNextNoInit(run, ConsiderChildrenAbove);
  EnsureInitialized(run);
  return run;
}

// ---- rows -------------------------------------------------------------------------------------------

// Skips every subtree that does not hold the row in one step through
// ExpandedTotalCount: the cost is the siblings passed on each level.
PVirtualNode TBaseVirtualTree::GetNode(int64_t GlobalRowIndex) {
  if (!FRoot) return nullptr;
  PVirtualNode result = nullptr;
  // Rows known to lie before candidate. For A with rows A1 and A2 beneath, then B, row 2 goes: A
  // spans rows 0 to 2, so enter it with counter 1; pass A1, counter 2; take A2, counter 3, stop.
  int64_t counter = 0;
  PVirtualNode candidate = FRoot->FirstChild;
  while (candidate) {
    // Must come before the visibility test and the read of ExpandedTotalCount, as both should
    // reflect the initialised node.
    EnsureInitialized(candidate);
    if (!IsVisible(candidate)) {
      candidate = candidate->NextSibling;
      continue;
    }
    result = candidate;
    const int64_t beneath = candidate->ExpandedTotalCount;
    // The row is this node or lies beneath it. Stepping down counts the node itself, so for row 0
    // the counter becomes 1 and the loop ends with the node as result.
    if (counter + beneath + 1 > GlobalRowIndex && beneath > 0) {
      candidate = candidate->FirstChild;
      counter += 1;
    } else {
      candidate = candidate->NextSibling;
      counter += 1 + beneath;
    }
    // Once the counter exceeds the index, the row belongs to result, not to the candidate just
    // stepped to. If the siblings run out first, the last visible node passed is returned.
    if (counter > GlobalRowIndex) break;
  }
  return result;
}

}  // namespace controls
