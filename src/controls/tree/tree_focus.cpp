// The focus of a tree model: the focused node and column, asking before a
// move (the view always hears of the question, answered or not) and
// reporting after it, and keeping the focused node in view.
#include "controls/tree/tree_model.h"

namespace controls {

bool TBaseVirtualTree::DoFocusChanging(PVirtualNode OldNode, PVirtualNode NewNode, TColumnIndex OldColumn,
                                       TColumnIndex NewColumn) {
  // The header is asked only when the column changes. OnFocusChanging may then overrule its answer
  // either way.
  bool allowed = OldColumn == NewColumn || FHeader->AllowFocus(NewColumn);
  if (OnFocusChanging) OnFocusChanging(this, OldNode, NewNode, OldColumn, NewColumn, allowed);
  SendMessage(this, std::make_unique<TFocusChangingMessage>(OldNode, NewNode, OldColumn, NewColumn));
  return allowed;
}

void TBaseVirtualTree::DoFocusChanged(PVirtualNode Node, TColumnIndex Column) {
  if (OnFocusChanged) OnFocusChanged(this, Node, Column);
  SendMessage(this, std::make_unique<TFocusChangedMessage>(Node, Column));
}

// A node focused by a click stays where it was clicked; one reached otherwise
// may be centred.
bool TBaseVirtualTree::CenterOnFocus() const {
  return FOptions->SelectionOptions().Contains(toCenterScrollIntoView) &&
         !FStates.Intersects({tsLeftButtonDown, tsMiddleButtonDown, tsRightButtonDown});
}

void TBaseVirtualTree::MoveFocus(PVirtualNode Node, bool Ask) {
  // An editor that refuses to end keeps the focus where it is, so callers compare FFocusedNode
  // afterwards to learn whether the move took place.
  if (FStates.Contains(tsEditing) && !EndEditNode()) return;
  if (Node == FRoot) Node = nullptr;
  if (Node != FFocusedNode && (!Ask || DoFocusChanging(FFocusedNode, Node, FFocusedColumn, FFocusedColumn))) {
    PVirtualNode old = FFocusedNode;
    // With toAutoExpand, an expanded node is toggled when the focus goes to one of its siblings.
    // Moving to its own child leaves it open, since the parents differ.
    if (old && FOptions->AutoOptions().Contains(toAutoExpand) && Node && old->Parent == Node->Parent &&
        old->States.Contains(vsExpanded))
      ToggleNode(old);
    else if (old)
      InvalidateNode(old);
    FFocusedNode = Node;
  }
  // This part also runs when the node did not change or the move was refused: the focused node is
  // still given a valid column, expanded, repainted and scrolled to.
  if (FFocusedNode) {
    if (FHeader->UseColumns() && !FHeader->Columns()->IsValidColumn(FFocusedColumn))
      FFocusedColumn = FHeader->MainColumn();
    if (FOptions->AutoOptions().Contains(toAutoExpand) && !FFocusedNode->States.Contains(vsExpanded))
      ToggleNode(FFocusedNode);
    InvalidateNode(FFocusedNode);
    if (FUpdateCount == 0) ScrollIntoView(FFocusedNode, CenterOnFocus(), true);
  }
  if (fSelection.Count() == 0) fSelection.SetAnchor(nullptr);
}

void TBaseVirtualTree::SetFocusedNode(PVirtualNode Value) {
  if (Value == FFocusedNode) return;
  MoveFocus(Value, true);
  if (FFocusedNode == Value) DoFocusChanged(FFocusedNode, FFocusedColumn);
}

void TBaseVirtualTree::SetFocusedColumn(TColumnIndex Value) {
  if (Value == FFocusedColumn) return;
  // The question comes before the cancellation, so a refused move leaves a running edit untouched.
  if (!DoFocusChanging(FFocusedNode, FFocusedNode, FFocusedColumn, Value)) return;
  CancelEditNode();
  FFocusedColumn = Value;
  if (FFocusedNode && !FOptions->AutoOptions().Contains(toDisableAutoscrollOnFocus)) {
    const bool center = FOptions->SelectionOptions().Contains(toCenterScrollIntoView);
    if (ScrollIntoView(FFocusedNode, center, true)) InvalidateNode(FFocusedNode);
  }
  DoFocusChanged(FFocusedNode, FFocusedColumn);
}

void TBaseVirtualTree::FocusNodeAndColumn(PVirtualNode Node, TColumnIndex Column) {
  // A column that may not take the focus does not stop the node from moving; the current column is
  // kept.
  if (!FHeader->AllowFocus(Column)) Column = FFocusedColumn;
  const TColumnIndex oldColumn = FFocusedColumn;
  // The column is set before the node moves so that MoveFocus scrolls to the new one.
  // OnFocusChanging therefore sees the new column as both old and new. If the node is refused, the
  // old column is put back below.
  FFocusedColumn = Column;
  const PVirtualNode oldNode = FFocusedNode;
  MoveFocus(Node, true);
  if (Node == FFocusedNode) {
    CancelEditNode();
    // A change of node, of column or of both gives one report.
    if (oldNode != FFocusedNode || oldColumn != FFocusedColumn) DoFocusChanged(FFocusedNode, FFocusedColumn);
  } else {
    FFocusedColumn = oldColumn;
  }
}

}  // namespace controls
