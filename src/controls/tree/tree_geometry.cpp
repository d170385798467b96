// Repaint requests and scroll ranges of a tree model: what the structure
// operations ask of the geometry. Each request becomes a message to the view.
#include "controls/tree/tree_model.h"

#include <algorithm>

namespace controls {

void TBaseVirtualTree::Invalidate() { SendMessage(this, new TInvalidateTreeMessage, true); }

void TBaseVirtualTree::InvalidateRect(const TRect& R) { SendMessage(this, new TInvalidateTreeNodeRectMessage(R), true); }

namespace {

// Top of a fully visible node's row in content coordinates: the heights of
// the rows before it.
int64_t RowTop(TBaseVirtualTree* Tree, PVirtualNode Node) {
  int64_t top = 0;
  for (PVirtualNode run = Tree->GetFirstVisibleNoInit(nullptr, false); run && run != Node;
       run = Tree->GetNextVisibleNoInit(run, false))
    top += run->NodeHeight;
  return top;
}

}  // namespace

TRect TBaseVirtualTree::InvalidateNode(PVirtualNode Node) {
  if (FUpdateCount > 0 || !Node || Node == FRoot || !GetFullyVisible(Node)) return TRect{};
  const int64_t top = RowTop(this, Node);
  TRect r;
  r.Left = -FEffectiveOffsetX;
  r.Top = int32_t(top + FOffsetY);
  r.Right = std::max<int32_t>(int32_t(FRangeX), ClientWidth()) - FEffectiveOffsetX;
  r.Bottom = r.Top + Node->NodeHeight;
  InvalidateRect(r);
  return r;
}

void TBaseVirtualTree::InvalidateToBottom(PVirtualNode Node) {
  if (FUpdateCount > 0) return;
  if (!Node || Node == FRoot) {
    Invalidate();
    return;
  }
  if (!Node->States.Contains(vsInitialized) || !Node->States.Contains(vsVisible) || !GetFullyVisible(Node)) return;
  int64_t top = RowTop(this, Node) + FOffsetY;
  if (FOptions->PaintOptions().Contains(toChildrenAbove) && Node->States.Contains(vsExpanded))
    top -= int64_t(Node->TotalHeight) + Node->NodeHeight;
  if (top >= ClientHeight()) return;
  InvalidateRect(TRect{0, int32_t(top), std::max<int32_t>(int32_t(FRangeX), ClientWidth()), ClientHeight()});
}

void TBaseVirtualTree::UpdateScrollBars(bool DoRepaint) {
  if (!FRoot) return;
  if (FRoot->TotalHeight < FDefaultNodeHeight) FRoot->TotalHeight = FDefaultNodeHeight;
  FRangeY = FRoot->TotalHeight - FRoot->NodeHeight;
  FRangeX = FHeader->UseColumns() ? uint32_t(std::max(FHeader->Columns()->TotalWidth(), 0)) : 0;
  if (FUpdateCount == 0) FEffectiveOffsetX = -FOffsetX;
}

}  // namespace controls
