// The geometry of a painted tree that the model keeps without painting: where
// each row lies, the display rectangles of rows and cells, what lies under a
// point, the scroll offsets and ranges, scrolling a node or column into view,
// and the repaint requests, each of which becomes a message to the view.
// All positions are whole pixels; client coordinates include the offsets,
// content coordinates do not.
#include "controls/tree/tree_model.h"
#include "controls/tree/tree_texts.h"

#include <algorithm>

namespace controls {

using namespace detail;

namespace {

// Heights are summed in 64 bits. A position beyond the 32-bit range is pinned to its limit here
// instead of wrapping to the other sign.
int32_t ToInt32(int64_t Value) { return int32_t(std::clamp<int64_t>(Value, INT32_MIN, INT32_MAX)); }

}  // namespace

// ---- rows ---------------------------------------------------------------------------------
//
// A row's top is the sum of the heights of the rows before it. The counters
// already hold each subtree's height (TotalHeight), so the sum is taken over
// the earlier siblings on each level rather than row by row: the cost is the
// siblings passed, not the rows above.

int64_t TBaseVirtualTree::RowTop(PVirtualNode Node) const {
  const bool childrenAbove = FOptions->PaintOptions().Contains(toChildrenAbove);
  int64_t top = 0;
  // Shown above their parent, a node's own visible children come first.
  if (childrenAbove && IsExpanded(Node)) top += int64_t(Node->TotalHeight) - Node->NodeHeight;
  // Climbs one level per turn. Say A is 20 high with two children of 20, so its TotalHeight is 60,
  // and B follows it. B's top is 60. The second child of A gets 20 for its earlier sibling and 20
  // for A's own row, so its top is 40.
  for (PVirtualNode run = Node; run && run != FRoot; run = run->Parent) {
    for (PVirtualNode sibling = run->PrevSibling; sibling; sibling = sibling->PrevSibling)
      if (IsVisible(sibling)) top += sibling->TotalHeight;
    // The parent's own row lies between its top and its first child, unless children are shown
    // above it. The root is not a row and adds nothing.
    if (!childrenAbove && run->Parent != FRoot) top += run->Parent->NodeHeight;
  }
  return top;
}

// Finds the row by passing whole subtrees and going down only into the one that holds Y. With A 20
// high, two children of 20 each and Y at 45, A's block is 0 to 60 but its own row ends at 20. The
// search goes into the children from 20, passes the first and returns the second with Top 40. With
// children shown above, A's own row starts at 40 and A is returned.
PVirtualNode TBaseVirtualTree::RowAtContentY(int64_t Y, int64_t& Top) const {
  const bool childrenAbove = FOptions->PaintOptions().Contains(toChildrenAbove);
  int64_t top = 0;
  PVirtualNode parent = FRoot;
  while (parent) {
    PVirtualNode descend = nullptr;
    for (PVirtualNode child = parent->FirstChild; child; child = child->NextSibling) {
      if (!IsVisible(child)) continue;
      if (Y < top + int64_t(child->TotalHeight)) {
        const int64_t childrenHeight = int64_t(child->TotalHeight) - child->NodeHeight;
        const int64_t rowTop = childrenAbove ? top + childrenHeight : top;
        // Y is inside this subtree. If it misses the node's own row, it must belong to a
        // descendant.
        if (Y >= rowTop && Y < rowTop + child->NodeHeight) {
          Top = rowTop;
          return child;
        }
        // Children start below the parent's row. When they are shown above it, they start at the
        // top of the block, so top already fits.
        if (!childrenAbove) top += child->NodeHeight;
        descend = child;
        break;
      }
      top += child->TotalHeight;
    }
    parent = descend;
  }
  // No row holds Y, and Top is the end of the rows passed. This is the end of the content when Y
  // lies below the last row.
  Top = top;
  return nullptr;
}

TRect TBaseVirtualTree::RowRect(PVirtualNode Node) const {
  // An empty rectangle means that the node has no row. InvalidateNode relies on this to send
  // nothing.
  if (!Node || Node == FRoot || !GetFullyVisible(Node)) return TRect{};
  const int64_t top = RowTop(Node) + fViewport.OffsetY();
  const int32_t right = std::max<int32_t>(ToInt32(fViewport.RangeX()), ClientWidth());
  // The two offsets have opposite signs: OffsetY is added to a content position, while
  // EffectiveOffsetX is subtracted from it.
  return TRect{-fViewport.EffectiveOffsetX(), ToInt32(top), right - fViewport.EffectiveOffsetX(),
               ToInt32(top + Node->NodeHeight)};
}

PVirtualNode TBaseVirtualTree::GetNodeAt(int32_t X, int32_t Y) {
  int32_t top;
  return GetNodeAt(X, Y, true, top);
}

// NodeTop comes back in the same coordinates as Y. With OffsetY at -100 and a relative Y of 30,
// the search is made at 130; a row starting at 120 is reported with NodeTop 20. A Y above zero
// height is taken as 0 before the offset is applied.
PVirtualNode TBaseVirtualTree::GetNodeAt(int32_t X, int32_t Y, bool Relative, int32_t& NodeTop) {
  int64_t y = std::max(Y, 0);
  if (Relative) y -= fViewport.OffsetY();
  int64_t top = 0;
  PVirtualNode result = FRoot ? RowAtContentY(y, top) : nullptr;
  if (Relative) top += fViewport.OffsetY();
  NodeTop = ToInt32(top);
  return result;
}

PVirtualNode TBaseVirtualTree::TopNode() { return GetNodeAt(0, 0); }

void TBaseVirtualTree::SetTopNode(PVirtualNode Node) {
  if (Node && Node != FRoot) SetVisiblePath(Node, true);
}

// ---- display rectangles ----------------------------------------------------------------------

TRect TBaseVirtualTree::GetDisplayRect(PVirtualNode Node, TColumnIndex Column, bool TextOnly, bool Unclipped,
                                       bool ApplyCellContentMargin) {
  VYX_ASSERT(Node, kNodeIsNil);
  VYX_ASSERT(Node != FRoot, kNodeIsRoot);
  if (!Node->States.Contains(vsInitialized)) InitNode(Node);
  TRect result;
  // A node under a collapsed or hidden parent has no place on screen, so the rectangle stays
  // empty.
  if (!GetFullyVisible(Node)) return result;
  const bool mainColumn = Column == NoColumn || Column == FHeader->MainColumn();
  int32_t indent = 0;
  // One FIndent for each ancestor below the root, so a top-level node gets none here. The extra
  // step for toShowRoot is added further down, for the text only.
  if (mainColumn)
    for (PVirtualNode run = Node->Parent; run != FRoot; run = run->Parent) indent += int32_t(FIndent);

  const int64_t top = RowTop(Node);
  result = TRect{0, ToInt32(top), std::max<int32_t>(ToInt32(fViewport.RangeX()), ClientWidth()),
                 ToInt32(top + Node->NodeHeight)};
  TBiDiMode bidi = bdLeftToRight;
  TAlignment alignment = taLeftJustify;
  if (Column == NoColumn) {
    // Only the row-wide rectangle is shifted by the horizontal offset. The column bounds are used
    // as the header gives them.
    result.Left -= fViewport.EffectiveOffsetX();
    result.Right -= fViewport.EffectiveOffsetX();
  } else {
    TVirtualTreeColumns* columns = FHeader->Columns();
    int32_t left, right;
    columns->GetColumnBounds(Column, left, right);
    result.Left = left;
    result.Right = right - 1;
    if (columns->IsValidColumn(Column)) {
      bidi = columns->Items(Column)->BiDiMode();
      alignment = columns->Items(Column)->Alignment();
    }
  }
  result.Top = ToInt32(int64_t(result.Top) + fViewport.OffsetY());
  result.Bottom = ToInt32(int64_t(result.Bottom) + fViewport.OffsetY());
  if (!TextOnly) return result;

  int32_t offset = FMargin + indent;
  if (mainColumn && FOptions->PaintOptions().Contains(toShowRoot)) offset += int32_t(FIndent);
  // The margin and indentation are taken from the side where reading starts, which is the right
  // edge in a right-to-left column.
  if (bidi != bdLeftToRight)
    result.Right -= offset;
  else
    result.Left += offset;
  const int32_t width = GetNodeWidth(Node, Column);
  // Text that does not fit is cut to the cell unless the caller asks for the unclipped extent,
  // which may then reach past the cell's edges.
  if (!Unclipped && width >= result.Right - result.Left) return result;
  // In a space from 10 to 110, text 40 wide lies at 10 to 50 when left aligned, 70 to 110 when
  // right aligned and 40 to 80 when centred.
  switch (alignment) {
    case taRightJustify:
      result.Left = result.Right - width;
      break;
    case taCenter:
      result.Left = (result.Left + result.Right - width) / 2;
      result.Right = result.Left + width;
      break;
    case taLeftJustify:
    default:
      result.Right = result.Left + width;
      break;
  }
  return result;
}

// No text is measured here. With this width a text rectangle shrinks to nothing and
// MeasureVisibleWidth counts only indentation and margin.
int32_t TBaseVirtualTree::GetNodeWidth(PVirtualNode Node, TColumnIndex Column, const TVTTextCanvas* Canvas) {
  return 0;
}

// With this answer, the auto-span search in GetHitTestInfoAt walks back until no visible column
// precedes the current one.
bool TBaseVirtualTree::IsCellEmpty(PVirtualNode Node, TColumnIndex Column) { return true; }

// ---- hit testing -------------------------------------------------------------------------------

void TBaseVirtualTree::GetHitTestInfoAt(int32_t X, int32_t Y, bool Relative, THitInfo& HitInfo) {
  HitInfo = THitInfo{};
  if (X < 0) HitInfo.HitPositions.Include(hiToLeft);
  if (int64_t(X) > std::max<int64_t>(fViewport.RangeX(), ClientWidth())) HitInfo.HitPositions.Include(hiToRight);
  if (Y < 0) HitInfo.HitPositions.Include(hiAbove);
  if (int64_t(Y) > std::max<int64_t>(fViewport.RangeY(), ClientHeight())) HitInfo.HitPositions.Include(hiBelow);
  TVirtualTreeColumns* columns = FHeader->Columns();
  if (Relative) {
    // Fixed columns do not scroll, so an X over them is already a content position. Beyond them
    // the scrolled distance has to be added.
    if (X > columns->GetVisibleFixedWidth()) X += fViewport.EffectiveOffsetX();
    Y = ToInt32(int64_t(Y) - fViewport.OffsetY());
  }
  // A point outside the tree reports only the sides it lies on, with no node or column.
  if (!HitInfo.HitPositions.IsEmpty()) return;

  int32_t nodeTop;
  // Y is a content position by now, so the lookup is not relative and nodeTop can be compared with
  // Y directly below.
  HitInfo.HitNode = GetNodeAt(X, Y, false, nodeTop);
  if (!HitInfo.HitNode) {
    HitInfo.HitPositions.Include(hiNowhere);
    return;
  }
  PVirtualNode node = HitInfo.HitNode;
  if (!node->States.Contains(vsInitialized)) InitNode(node);

  int32_t left = 0, right = 0;
  if (FHeader->UseColumns()) {
    HitInfo.HitColumn = columns->ColumnFromX(X, false, left, right);
    if (HitInfo.HitColumn >= 0 && FOptions->AutoOptions().Contains(toAutoSpanColumns)) {
      // An empty cell lends its space to the text of the cell before it.
      while (IsCellEmpty(node, HitInfo.HitColumn)) {
        const TColumnIndex previous = columns->GetPreviousVisibleColumn(HitInfo.HitColumn);
        if (previous < 0) break;
        HitInfo.HitColumn = previous;
        left -= columns->Items(previous)->Width();
      }
      for (TColumnIndex next = columns->GetNextVisibleColumn(HitInfo.HitColumn); next >= 0 && IsCellEmpty(node, next);
           next = columns->GetNextVisibleColumn(next))
        right += columns->Items(next)->Width();
    }
    // From here on X counts from the left edge of the widened cell, as ClassifyHitPosition
    // expects.
    X -= left;
  } else {
    HitInfo.HitColumn = NoColumn;
    right = std::max<int32_t>(ToInt32(fViewport.RangeX()), ClientWidth());
  }
  if (HitInfo.HitColumn == InvalidColumn) {
    HitInfo.HitPositions.Include(hiNowhere);
    return;
  }
  HitInfo.HitPositions = THitPositions{hiOnItem};
  // The splitter zones are the first two and the last three pixels of a row: 0 to 1 and 17 to 19
  // in a row 20 high. In a very low row both can apply.
  if (FOptions->MiscOptions().Contains(toNodeHeightResize)) {
    if (Y <= nodeTop + 1) HitInfo.HitPositions.Include(hiUpperSplitter);
    if (Y >= nodeTop + int32_t(node->NodeHeight) - 3) HitInfo.HitPositions.Include(hiLowerSplitter);
  }
  TAlignment alignment = taLeftJustify;
  if (columns->IsValidColumn(HitInfo.HitColumn)) {
    const TVirtualTreeColumn* column = columns->Items(HitInfo.HitColumn);
    // The finer positions are worked out from the left edge only, so a hit in a right-to-left
    // column stays at hiOnItem and any splitter zone.
    if (column->BiDiMode() != bdLeftToRight) return;
    alignment = column->Alignment();
  }
  ClassifyHitPosition(HitInfo, X, right - left, alignment);
}

// Tests the zones of a cell from left to right: indentation, margin, then text. Offset counts from
// the cell's left edge and Right is the cell's width.
void TBaseVirtualTree::ClassifyHitPosition(THitInfo& HitInfo, int32_t Offset, int32_t Right, TAlignment Alignment) {
  PVirtualNode node = HitInfo.HitNode;
  const bool mainColumn = HitInfo.HitColumn == FHeader->MainColumn();
  const TVTPaintOptions paint = FOptions->PaintOptions();
  int32_t indent = 0;
  if (mainColumn) {
    if (paint.Contains(toFixedIndent)) {
      indent = int32_t(FIndent);
    } else {
      // At level 2 with FIndent 18 and toShowRoot, the indentation is 54 wide and the button zone
      // runs from 36 to 53. With toFixedIndent it is one step at any level.
      indent = int32_t(FIndent) * int32_t(GetNodeLevel(node));
      if (paint.Contains(toShowRoot)) indent += int32_t(FIndent);
    }
  }
  if (Offset < indent) {
    // The whole last level of the indentation counts as the button.
    if (paint.Contains(toShowButtons) && node->States.Contains(vsHasChildren) && Offset >= indent - int32_t(FIndent))
      HitInfo.HitPositions.Include(hiOnItemButton);
    return;
  }
  // In report mode a hit outside the main column counts as the item itself, without a finer
  // position.
  if (!mainColumn && FOptions->MiscOptions().Contains(toReportMode)) return;
  indent += FMargin;
  if (Offset < indent) {
    if (mainColumn) {
      // Assigning the whole set also drops a splitter zone found earlier, so the margin of the
      // main column never reports one.
      HitInfo.HitPositions = THitPositions{hiOnItem};
      if (node->CheckType != ctNone) HitInfo.HitPositions.Include(hiOnItemCheckbox);
    } else {
      HitInfo.HitPositions.Include(hiOnStateIcon);
    }
    return;
  }
  const int32_t width = GetNodeWidth(node, HitInfo.HitColumn);
  // Text wider than the space left fills it, whatever the alignment, so there is no free area
  // beside the label.
  if (width > Right - indent) {
    HitInfo.HitPositions.Include(hiOnItemLabel);
    return;
  }
  switch (Alignment) {
    case taRightJustify:
      HitInfo.HitPositions.Include(Offset < Right - width ? hiOnItemLeft : hiOnItemLabel);
      break;
    case taCenter: {
      // With indent 20, Right 120 and text 40 wide, the label starts at 50 and ends before 90.
      // Points before it are to the left of the item, points from 90 on to the right.
      const int32_t textStart = (indent + Right - width) / 2;
      if (Offset < textStart)
        HitInfo.HitPositions.Include(hiOnItemLeft);
      else if (Offset < textStart + width)
        HitInfo.HitPositions.Include(hiOnItemLabel);
      else
        HitInfo.HitPositions.Include(hiOnItemRight);
      break;
    }
    case taLeftJustify:
    default:
      HitInfo.HitPositions.Include(Offset < indent + width ? hiOnItemLabel : hiOnItemRight);
      break;
  }
}

// ---- offsets and ranges ------------------------------------------------------------------------

bool TBaseVirtualTree::SetOffsets(int32_t X, int32_t Y) {
  return fViewport.MoveTo(X, Y, ClientWidth(), ClientHeight());
}

int32_t TBaseVirtualTree::FixedColumnsWidth() const { return FHeader->Columns()->GetVisibleFixedWidth(); }

void TBaseVirtualTree::UpdateRanges() {
  if (!FRoot) return;
  // The root's TotalHeight includes its own NodeHeight, which is not a row and is taken off for
  // the range. Raising a total that is too low keeps this unsigned subtraction from wrapping while
  // the root is no higher than the default.
  if (FRoot->TotalHeight < FDefaultNodeHeight) FRoot->TotalHeight = FDefaultNodeHeight;
  fViewport.SetRangeY(FRoot->TotalHeight - FRoot->NodeHeight);
  // With columns the width is their sum, and a negative sum becomes 0 before the cast to unsigned.
  // Without columns it is measured from the rows in view.
  fViewport.SetRangeX(FHeader->UseColumns() ? uint32_t(std::max(FHeader->Columns()->TotalWidth(), 0))
                                            : MeasureVisibleWidth());
}

void TBaseVirtualTree::UpdateScrollBars(bool DoRepaint) {
  UpdateVerticalScrollBar(DoRepaint);
  UpdateHorizontalScrollBar(DoRepaint);
}

void TBaseVirtualTree::UpdateVerticalScrollBar(bool DoRepaint) {
  if (!FRoot) return;
  if (FRoot->TotalHeight < FDefaultNodeHeight) FRoot->TotalHeight = FDefaultNodeHeight;
  fViewport.SetRangeY(FRoot->TotalHeight - FRoot->NodeHeight);
  // Clamped whatever scroll bars are shown: once rows have gone, an offset
  // past the new range would leave the client area beyond the last row.
  if (FUpdateCount == 0) SetOffsetY(fViewport.OffsetY());
}

void TBaseVirtualTree::UpdateHorizontalScrollBar(bool DoRepaint) {
  if (!FRoot) return;
  fViewport.SetRangeX(FHeader->UseColumns() ? uint32_t(std::max(FHeader->Columns()->TotalWidth(), 0))
                                            : MeasureVisibleWidth());
  if (FUpdateCount == 0) {
    // As with the vertical offset, the new range has to be in place before the old offset is
    // applied again.
    SetOffsetX(fViewport.OffsetX());
    fViewport.FollowOffsetX();
  }
}

uint32_t TBaseVirtualTree::MeasureVisibleWidth() {
  int64_t widest = 0;
  const int32_t height = ClientHeight();
  const int64_t levelOffset = FOptions->PaintOptions().Contains(toShowRoot) ? 1 : 0;
  int32_t top = 0;
  // Only the rows in view count; a tree not laid out yet has none.
  for (PVirtualNode run = GetNodeAt(0, 0, true, top); run && top < height; run = GetNextVisibleNoInit(run, true)) {
    if (!run->States.Contains(vsInitialized)) InitNode(run);
    // A node at level 1 with FIndent 18, toShowRoot and text 100 wide needs 36 + 100. FMargin is
    // added once, to the widest row.
    const int64_t width = int64_t(FIndent) * (GetNodeLevel(run) + levelOffset) + GetNodeWidth(run, NoColumn);
    widest = std::max(widest, width);
    top += run->NodeHeight;
  }
  return uint32_t(std::max<int64_t>(widest + FMargin, 0));
}

// ---- scrolling into view -------------------------------------------------------------------------

bool TBaseVirtualTree::ScrollIntoView(PVirtualNode Node, bool Center, bool Horizontally) {
  if (!Node || Node == FRoot) return false;
  // A node under a collapsed parent has no row, and its display rectangle would be empty, so the
  // path to it is opened first.
  for (PVirtualNode run = Node->Parent; run && run != FRoot; run = run->Parent)
    if (!IsExpanded(run)) ToggleNode(run);
  const TColumnIndex column =
      FHeader->UseColumns() && FHeader->Columns()->IsValidColumn(FFocusedColumn) ? FFocusedColumn : NoColumn;
  const TRect r = GetDisplayRect(Node, column, !FOptions->MiscOptions().Contains(toGridExtensions));
  const int32_t height = ClientHeight();
  bool result = false;
  // A hidden top edge is handled first, so a row higher than the client area shows its beginning.
  // With OffsetY at -100 and a top of -30, the new offset is -70.
  if (r.Top < 0) {
    SetOffsetY(ToInt32(int64_t(fViewport.OffsetY()) - r.Top + (Center ? height / 2 : 0)));
    result = true;
  } else if (r.Bottom > height || Center) {
    SetOffsetY(ToInt32(int64_t(fViewport.OffsetY()) - r.Bottom + (Center ? height / 2 : height)));
    result = true;
  }
  if (Horizontally && ScrollIntoView(FFocusedColumn, Center)) result = true;
  return result;
}

// Returns true for any valid column, even if nothing had to move; false means that there is no
// such column to show.
bool TBaseVirtualTree::ScrollIntoView(TColumnIndex Column, bool Center) {
  TVirtualTreeColumns* columns = FHeader->Columns();
  if (!FHeader->UseColumns() || !columns->IsValidColumn(Column)) return false;
  const TVirtualTreeColumn* column = columns->Items(Column);
  const int64_t left = column->Left();
  const int64_t width = column->Width();
  const int64_t fixed = columns->GetVisibleFixedWidth();
  const int64_t clientWidth = ClientWidth();
  int64_t distance = fViewport.EffectiveOffsetX();
  if (Center) {
    // The column's middle is brought to the middle of the area beside the fixed columns. With 100
    // fixed in a client width of 300, that is 200.
    distance = fViewport.EffectiveOffsetX() + left + width / 2 - fixed / 2 - clientWidth / 2;
  } else {
    // With a distance of 50, a column at 280 with width 60 and a client width of 300, the column
    // sticks out by 40 and the distance becomes 90. One hidden behind the fixed columns is moved
    // back by the hidden part.
    if (left + width > clientWidth) distance += left + width - clientWidth;
    if (left < fixed) distance -= fixed - left;
  }
  // The distance counts to the right, while the offset is stored negative, hence the change of
  // sign.
  if (distance != fViewport.EffectiveOffsetX()) SetOffsetX(ToInt32(-distance));
  return true;
}

// ---- repaint requests --------------------------------------------------------------------------------

void TBaseVirtualTree::Invalidate() { SendMessage(this, std::make_unique<TInvalidateTreeMessage>()); }

void TBaseVirtualTree::InvalidateRect(const TRect& R) { SendMessage(this, std::make_unique<TInvalidateTreeNodeRectMessage>(R)); }

TRect TBaseVirtualTree::InvalidateNode(PVirtualNode Node) {
  // Nothing is sent during an update, and callers get an empty rectangle, as for a node without a
  // row.
  if (FUpdateCount > 0) return TRect{};
  const TRect r = RowRect(Node);
  // A node that is not a row has nothing on screen to repaint.
  if (r == TRect{}) return r;
  InvalidateRect(r);
  return r;
}

void TBaseVirtualTree::InvalidateChildren(PVirtualNode Node, bool Recursive) {
  PVirtualNode run;
  if (Node && Node != FRoot) {
    if (!Node->States.Contains(vsInitialized)) InitNode(Node);
    InvalidateNode(Node);
    // vsHasChildren with a count of 0 means that the children have not been created yet. A
    // recursive call therefore creates and initializes the whole subtree, even during an update,
    // when no repaint is sent.
    if (Node->States.Contains(vsHasChildren) && Node->ChildCount == 0) InitChildren(Node);
    run = Node->FirstChild;
  } else {
    // Null and the root both stand for the whole tree, starting with the top-level nodes.
    run = FRoot ? FRoot->FirstChild : nullptr;
  }
  for (; run; run = run->NextSibling) {
    InvalidateNode(run);
    if (Recursive) InvalidateChildren(run, true);
  }
}

void TBaseVirtualTree::InvalidateColumn(TColumnIndex Column) {
  if (FUpdateCount > 0 || !FHeader->Columns()->IsValidColumn(Column)) return;
  int32_t left, right;
  FHeader->Columns()->GetColumnBounds(Column, left, right);
  // The strip covers the full client height, whether or not rows fill it.
  InvalidateRect(TRect{left, 0, right, ClientHeight()});
}

void TBaseVirtualTree::InvalidateToBottom(PVirtualNode Node) {
  if (FUpdateCount > 0) return;
  if (!Node || Node == FRoot) {
    Invalidate();
    return;
  }
  if (!Node->States.Contains(vsInitialized) || !IsVisible(Node) || !GetFullyVisible(Node)) return;
  int64_t top = RowTop(Node) + fViewport.OffsetY();
  if (FOptions->PaintOptions().Contains(toChildrenAbove) && IsExpanded(Node))
    top -= int64_t(Node->TotalHeight) + Node->NodeHeight;
  // A row that starts below the client area has nothing visible from it downwards.
  if (top >= ClientHeight()) return;
  InvalidateRect(TRect{0, ToInt32(top), std::max<int32_t>(ToInt32(fViewport.RangeX()), ClientWidth()), ClientHeight()});
}

// ---- settings that move rows --------------------------------------------------------------------------

void TBaseVirtualTree::SetDefaultNodeHeight(uint32_t Value) {
  if (Value == 0) Value = 18;
  if (Value == FDefaultNodeHeight) return;
  ChangeStates({tsNeedScale}, {});
  if (FRoot) {
    // The root carries the default height in both its own and its total height, so both move by
    // the same amount. Going from 18 to 24 adds 6 to each and leaves the vertical range as it was.
    // The difference is signed because the height may also shrink.
    const int64_t difference = int64_t(Value) - int64_t(FDefaultNodeHeight);
    FRoot->TotalHeight = uint32_t(int64_t(FRoot->TotalHeight) + difference);
    FRoot->NodeHeight = uint16_t(int64_t(FRoot->NodeHeight) + difference);
  }
  FDefaultNodeHeight = Value;
  // During an update only the values change; no scrolling or message to the view happens here.
  if (FUpdateCount == 0) {
    UpdateScrollBars(true);
    // The scroll bars are updated first, so the focused node is scrolled against current ranges.
    // Without a focused node this call does nothing.
    ScrollIntoView(FFocusedNode, FOptions->SelectionOptions().Contains(toCenterScrollIntoView));
    SendMessage(this, std::make_unique<TUpdateRowHeigthMessage>());
  }
}

void TBaseVirtualTree::SetIndent(uint32_t Value) {
  if (Value == FIndent) return;
  FIndent = Value;
  if (FUpdateCount == 0) {
    // Without columns the horizontal range includes the indentation, so it is measured again
    // before the repaint.
    UpdateScrollBars(true);
    Invalidate();
  }
}

}  // namespace controls
