// Editing a cell of a tree model: whether a cell may be edited, starting an
// editor from OnCreateEditor, and ending or cancelling it when the editor
// agrees. A pending edit start (a press on a selected node) is dropped by the
// next start, end, cancel or sort.
#include "controls/tree/tree_model.h"
#include "controls/tree/tree_texts.h"

namespace controls {

using namespace detail;

void TBaseVirtualTree::DoEditing(PVirtualNode Node, TColumnIndex Column, bool& Allowed) {
  if (OnEditing) OnEditing(this, Node, Column, Allowed);
}

// The option, the enabled state and the read-only state only give the first answer. OnEditing
// receives it by reference and has the last word, so a handler can also allow what they forbid.
bool TBaseVirtualTree::CanEdit(PVirtualNode Node, TColumnIndex Column) {
  bool allowed = FOptions->MiscOptions().Contains(toEditable) && fEnabled && !IsReadOnly();
  DoEditing(Node, Column, allowed);
  return allowed;
}

bool TBaseVirtualTree::EditNode(PVirtualNode Node, TColumnIndex Column) {
  VYX_ASSERT(Node, kNodeIsNil);
  VYX_ASSERT(Column >= NoColumn && Column < FHeader->Columns()->Count(), kInvalidEditColumn);
  // A running edit is left alone, and the answer is true even when another cell was asked for.
  if (FStates.Contains(tsEditing) || IsReadOnly()) return FStates.Contains(tsEditing);
  SetFocusedNode(Node);
  // The focus move can be refused, and StartEdit works on the focused node, so the node is
  // compared again before the edit column is set.
  if (FFocusedNode != Node || !CanEdit(Node, Column)) return false;
  FEditColumn = Column;
  if (!Node->States.Contains(vsInitialized)) InitNode(Node);
  StartEdit();
  return FStates.Contains(tsEditing);
}

rtl::Ref<IVTEditLink> TBaseVirtualTree::DoCreateEditor(PVirtualNode Node, TColumnIndex Column) {
  rtl::Ref<IVTEditLink> link;
  if (OnCreateEditor) {
    // Without a handler the link stays null and StartEdit gives up quietly. A handler that leaves
    // it null raises the error, before tsEditing has been set.
    OnCreateEditor(this, Node, Column, link);
    if (!link) throw EVirtualTreeError(kEditLinkIsNil, kEditLinkHelpContext);
  }
  return link;
}

void TBaseVirtualTree::StartEdit() {
  if (!FFocusedNode || FFocusedNode->States.Contains(vsDisabled) || IsReadOnly() || FEditLink) return;
  ChangeStates({}, {tsEditPending});
  FEditLink = DoCreateEditor(FFocusedNode, FEditColumn);
  if (!FEditLink) return;
  // A local reference: the editor may call back into the tree meanwhile.
  const rtl::Ref<IVTEditLink> link = FEditLink;
  ChangeStates({tsEditing}, {tsToggleFocusedSelection, tsClearPending, tsDrawSelPending, tsDrawSelecting,
                             tsMouseCheckPending, tsOLEDragging, tsOLEDragPending, tsScrolling, tsScrollPending});
  if (link->PrepareEdit(this, FFocusedNode, FEditColumn)) {
    InvalidateNode(FFocusedNode);
    if (!link->BeginEdit()) ChangeStates({}, {tsEditing});
  } else {
    ChangeStates({}, {tsEditing});
  }
  // FEditLink is kept only while tsEditing is set. A link left behind here would make the next
  // StartEdit return at its first check.
  if (!FStates.Contains(tsEditing)) FEditLink.reset();
}

bool TBaseVirtualTree::FinishEdit() {
  bool ended = false;
  if (FStates.Contains(tsEditing) && FEditLink) {
    const rtl::Ref<IVTEditLink> link = FEditLink;
    if (link->EndEdit()) {
      // The state and the link are cleared before OnEdited, so the handler finds no edit running.
      // The local reference keeps the editor alive until this block ends.
      ChangeStates({}, {tsEditing});
      FEditLink.reset();
      if (OnEdited) OnEdited(this, FFocusedNode, FEditColumn);
      ended = true;
    }
  }
  ChangeStates({}, {tsEditPending});
  return ended;
}

bool TBaseVirtualTree::DoCancelEdit() {
  // A pending start is dropped first, so it is gone even if the editor refuses. With nothing but a
  // pending start the result is false.
  ChangeStates({}, {tsEditPending});
  if (!FStates.Contains(tsEditing) || !FEditLink) return false;
  const rtl::Ref<IVTEditLink> link = FEditLink;
  if (!link->CancelEdit()) return false;
  ChangeStates({}, {tsEditing});
  if (OnEditCancelled) OnEditCancelled(this, FEditColumn);
  if (!fDestroying) FEditLink.reset();
  return true;
}

bool TBaseVirtualTree::CancelEditNode() {
  if (!FStates.Intersects({tsEditing, tsEditPending})) return true;
  return DoCancelEdit();
}

bool TBaseVirtualTree::EndEditNode() {
  if (!FStates.Intersects({tsEditing, tsEditPending})) return true;
  return FinishEdit();
}

}  // namespace controls
