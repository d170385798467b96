// Check marks of a tree model: asking before a change, tri-state boxes that
// pass their state down to their children and take back what the children
// ended with, parents re-derived from their children, and radio buttons that
// uncheck their siblings. The model sets only the three Normal states.
#include "controls/tree/tree_model.h"
#include "rtl/scope_guard.h"

namespace controls {

namespace {

bool IsBox(PVirtualNode Node) { return Node->CheckType == ctCheckBox || Node->CheckType == ctTriStateCheckBox; }
// A pressed box counts with its normal state when children are tallied.
bool IsChecked(TCheckState State) { return State == csCheckedNormal || State == csCheckedPressed; }
bool IsUnchecked(TCheckState State) { return State == csUncheckedNormal || State == csUncheckedPressed; }

}  // namespace

void TBaseVirtualTree::SetCheckState(PVirtualNode Node, TCheckState Value) {
  // The equality test also ends recursion: a parent that passes its state down skips children that
  // already have it.
  if (!Node || Node == FRoot || Node->CheckState == Value || Node->States.Contains(vsDisabled)) return;
  if (DoChecking(Node, Value)) ApplyCheckState(Node, Value);
}

// NewState is a reference and the callers apply that same variable afterwards, so a state replaced
// while asking is the one that takes effect.
bool TBaseVirtualTree::DoChecking(PVirtualNode Node, TCheckState& NewState) {
  if (IsReadOnly()) return false;
  bool allowed = true;
  if (OnChecking) OnChecking(this, Node, NewState, allowed);
  return allowed;
}

void TBaseVirtualTree::DoChecked(PVirtualNode Node) {
  if (OnChecked) OnChecked(this, Node);
}

void TBaseVirtualTree::ApplyCheckState(PVirtualNode Node, TCheckState Value) {
  // OnChecked follows only a change that reports true, after the new state has been stored.
  if (ChangeCheckState(Node, Value)) DoChecked(Node);
}

bool TBaseVirtualTree::ChangeCheckState(PVirtualNode Node, TCheckState Value) {
  // Passing a state down and deriving it upwards can lead back to a node still being changed;
  // vsChecking stops that second entry.
  if (Node->States.Contains(vsChecking)) return false;
  Node->States.Include(vsChecking);
  // Nested changes share one counter, so tsCheckPropagation is entered by the outermost change and
  // left when that one ends.
  if (FCheckPropagationCount++ == 0) ChangeStates({tsCheckPropagation}, {});
  // The repaint waits until the function is left, when the final CheckState is in place.
  rtl::ScopeGuard done([&] {
    InvalidateNode(Node);
    Node->States.Exclude(vsChecking);
    if (--FCheckPropagationCount == 0) ChangeStates({}, {tsCheckPropagation});
  });
  // Initialisation may set the check type, so it has to come before the tests on CheckType below.
  if (!Node->States.Contains(vsInitialized)) InitNode(Node);
  const bool tracking = FOptions->AutoOptions().Contains(toAutoTristateTracking);

  if (Node->CheckType == ctTriStateCheckBox && tracking &&
      (Value == csUncheckedNormal || Value == csCheckedNormal) && Node->ChildCount > 0) {
    int boxes = 0, checked = 0, unchecked = 0;
    bool mixed = false;
    for (PVirtualNode child = Node->FirstChild; child; child = child->NextSibling) {
      // The owner sets a node's check type when it initialises the node.
      if (!child->States.Contains(vsInitialized)) InitNode(child);
      if (!IsBox(child)) continue;
      // A child may keep its old state, for instance when it is disabled or OnChecking refuses, so
      // the tallies read what it ended with and not the requested value.
      SetCheckState(child, Value);
      ++boxes;
      if (IsChecked(child->CheckState)) ++checked;
      if (IsUnchecked(child->CheckState)) ++unchecked;
      if (child->CheckState == csMixedNormal) mixed = true;
    }
    // Checking a node with three boxes of which a disabled one stays unchecked gives checked 2 and
    // unchecked 1, so the node itself becomes mixed.
    if (mixed)
      Value = csMixedNormal;
    else if (checked > 0)
      Value = unchecked == 0 ? csCheckedNormal : csMixedNormal;
  }

  if (Node->CheckType == ctRadioButton && Value == csCheckedNormal) {
    // Siblings are cleared directly, without OnChecking or OnChecked. The loop may clear Node too,
    // which is harmless because its own state is stored afterwards.
    for (PVirtualNode sibling = Node->Parent->FirstChild; sibling; sibling = sibling->NextSibling) {
      if (sibling->CheckType != ctRadioButton || sibling->CheckState == csUncheckedNormal) continue;
      sibling->CheckState = csUncheckedNormal;
      if (sibling != Node) InvalidateNode(sibling);
    }
  }

  Node->CheckState = Value;
  PVirtualNode parent = Node->Parent;
  if (parent != FRoot && !parent->States.Contains(vsInitialized)) InitNode(parent);

  // A parent with vsChecking set is passing its own state down and will tally its children itself,
  // so it is not derived again for each child.
  if (tracking && IsBox(Node) && parent != FRoot && parent->CheckType == ctTriStateCheckBox &&
      !parent->States.Intersects({vsChecking, vsDisabled}))
    return UpdateParentCheckState(Node, Value);
  return true;
}

// Needs a parent that is not the root. Node counts with NewState and its siblings with their
// stored states; children that are not boxes are left out.
bool TBaseVirtualTree::UpdateParentCheckState(PVirtualNode Node, TCheckState NewState) {
  PVirtualNode parent = Node->Parent;
  int boxes = 0, checked = 0;
  bool mixed = false;
  for (PVirtualNode sibling = parent->FirstChild; sibling; sibling = sibling->NextSibling) {
    if (!IsBox(sibling)) continue;
    const TCheckState state = sibling == Node ? NewState : sibling->CheckState;
    ++boxes;
    if (IsChecked(state)) ++checked;
    if (state == csMixedNormal) mixed = true;
  }
  TCheckState state;
  // Two checked boxes of three give mixed, three of three give checked. One mixed box among
  // unchecked ones also gives mixed, since checked 0 is less than the number of boxes.
  if (checked == 0 && !mixed)
    state = csUncheckedNormal;
  else if (checked < boxes)
    state = csMixedNormal;
  else
    state = csCheckedNormal;
  if (!DoChecking(parent, state)) return false;
  ApplyCheckState(parent, state);
  PVirtualNode grandparent = parent->Parent;
  if (grandparent != FRoot && grandparent->CheckType == ctTriStateCheckBox &&
      !grandparent->States.Intersects({vsChecking, vsDisabled}))
    UpdateParentCheckState(parent, parent->CheckState);
  return true;
}

}  // namespace controls
