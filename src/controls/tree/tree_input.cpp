// The user's input as the view hands it to a tree model: a primary button
// press (hit test, focus, selection, pending edit), navigation keys, the
// wheel, the scroll bars and size changes. Each handler runs to completion
// on the user-interface thread before the next record arrives.
#include "controls/tree/tree_model.h"
#include "rtl/scope_guard.h"

#include <cmath>

namespace controls {

namespace {

constexpr uint32_t kMsgKeyUp = 257;
constexpr uint32_t kMsgLeftButtonUp = 514;

constexpr uint16_t kKeyBack = 8;
constexpr uint16_t kKeyTab = 9;
constexpr uint16_t kKeyPrior = 33;
constexpr uint16_t kKeyNext = 34;
constexpr uint16_t kKeyEnd = 35;
constexpr uint16_t kKeyHome = 36;
constexpr uint16_t kKeyLeft = 37;
constexpr uint16_t kKeyUp = 38;
constexpr uint16_t kKeyRight = 39;
constexpr uint16_t kKeyDown = 40;

// Keeps only Shift, Alt and Ctrl, so that an empty result means "no modifier key" whatever else
// the incoming set holds.
TShiftState Modifiers(TShiftState Shift) {
  TShiftState result;
  for (TShiftStateItem item : {ssShift, ssAlt, ssCtrl})
    if (Shift.Contains(item)) result.Include(item);
  return result;
}

}  // namespace

// ---- dispatch -------------------------------------------------------------------------------

void TBaseVirtualTree::Dispatch(TWMMouseMessage& Message) {
  if (Message.Msg == kMsgLeftButtonDown)
    HandleMouseDown(Message);
  else if (Message.Msg == kMsgLeftButtonUp)
    ChangeStates({}, {tsLeftButtonDown});
}

void TBaseVirtualTree::Dispatch(TWMKey& Message) {
  if (Message.Msg == kMsgKeyDown) HandleKeyDown(Message);
  (void)kMsgKeyUp;  // accepted and ignored
}

void TBaseVirtualTree::Dispatch(TCMMouseWheel& Message) {
  if (Message.Msg != kMsgMouseWheel || Message.Result != 0) return;
  // Marked as handled before scrolling, so DispatchWheelMessage reports Handled even when the
  // offset ends up where it was.
  Message.Result = 1;
  const double factor = Message.WheelDelta / 120.0;
  const TShiftState shift = Message.Shift;
  // The wheel scrolls sideways when Shift is held or when the whole height already fits the client
  // area and there is nothing to scroll vertically.
  if (int64_t(ClientHeight()) >= int64_t(fViewport.RangeY()) || shift.Contains(ssShift)) {
    const double step = shift.Contains(ssCtrl) ? double(ClientWidth() - FixedColumnsWidth())
                                               : double(FScrollBarOptions->HorizontalIncrement());
    // Truncation drops part pixels towards zero, so equal turns either way move equally far: a
    // delta of 60 with an increment of 25 gives 0.5 * 25 = 12.5, hence 12, and -60 gives -12.
    SetOffsetX(int32_t(std::trunc(double(fViewport.OffsetX()) + std::trunc(factor * step))));
  } else {
    const double step =
        shift.Contains(ssCtrl) ? double(ClientHeight()) : double(FScrollBarOptions->VerticalIncrement());
    SetOffsetY(int32_t(std::trunc(double(fViewport.OffsetY()) + std::trunc(factor * step))));
  }
}

void TBaseVirtualTree::Dispatch(TWMScrollMessage& Message) {
  if (Message.Msg == kMsgHScroll)
    HandleScroll(Message, true);
  else if (Message.Msg == kMsgVScroll)
    HandleScroll(Message, false);
}

void TBaseVirtualTree::Dispatch(TWMSize& Message) {
  if (Message.Msg != kMsgSize) return;
  if (FStates.Intersects({tsSizing, tsWindowCreating}) || ClientHeight() < 1) return;
  // Marks the update as running, so a size record that arrives from inside UpdateScrollBars is
  // turned away by the test above. The state has to end with this call, or later size records
  // would be ignored too.
  ChangeStates({tsSizing}, {});
  rtl::ScopeGuard leave([&] { ChangeStates({}, {tsSizing}); });
  UpdateScrollBars(true);
}

// ---- scroll bars -------------------------------------------------------------------------------

void TBaseVirtualTree::HandleScroll(TWMScrollMessage& Message, bool Horizontal) {
  // Offsets run from 0 down to negative values, so adding moves towards the start: from -40 with a
  // line of 20, code 0 gives -20 and code 1 gives -60. The sums are made in 64 bits and clamped
  // before narrowing, so they cannot wrap.
  const int64_t offset = Horizontal ? fViewport.OffsetX() : fViewport.OffsetY();
  const int64_t line = Horizontal ? FScrollBarOptions->HorizontalIncrement() : FScrollBarOptions->VerticalIncrement();
  const int64_t page = Horizontal ? int64_t(ClientWidth()) - FixedColumnsWidth() : int64_t(ClientHeight());
  int64_t target;
  switch (Message.ScrollCode) {
    case 0: target = offset + line; break;
    case 1: target = offset - line; break;
    case 2: target = offset + page; break;
    case 3: target = offset - page; break;
    // Pos counts forward from the start and is negated into an offset, 300 becoming -300.
    // tsThumbTracking stays set until code 8; DispatchScrollMessage adds that code itself after 4,
    // but not after 5.
    case 4:
    case 5:
      ChangeStates({tsThumbTracking}, {});
      target = -int64_t(Message.Pos);
      break;
    case 6: target = 0; break;
    // Asks for the full extent as a negative offset; vertically that is the root's TotalHeight, or
    // 0 without a root.
    case 7: target = Horizontal ? -int64_t(fViewport.RangeX()) : -int64_t(FRoot ? FRoot->TotalHeight : 0); break;
    // The end of scrolling has no target, so it returns before the offset setters. Tracking is
    // cleared first, so the scroll bars are updated outside that state.
    case 8:
      ChangeStates({}, {tsThumbTracking});
      if (Horizontal) {
        UpdateHorizontalScrollBar(false);
      } else {
        UpdateScrollBars(true);
        Invalidate();
      }
      Message.Result = 0;
      return;
    default:
      return;
  }
  const int32_t clamped = int32_t(std::clamp<int64_t>(target, INT32_MIN, INT32_MAX));
  if (Horizontal)
    SetOffsetX(clamped);
  else
    SetOffsetY(clamped);
  Message.Result = 0;
}

// ---- primary button ------------------------------------------------------------------------------

void TBaseVirtualTree::HandleMouseDown(TWMMouseMessage& Message) {
  ChangeStates({tsLeftButtonDown}, {});
  // The view reports no release, so the press ends with its handling: a
  // state left behind would stop every later focus move from centring.
  rtl::ScopeGuard released([&] { ChangeStates({}, {tsLeftButtonDown}); });
  THitInfo hitInfo;
  GetHitTestInfoAt(Message.XPos, Message.YPos, true, hitInfo);
  HandleButtonDown(Message, hitInfo);
}

void TBaseVirtualTree::HandleButtonDown(TWMMouseMessage& Message, THitInfo& HitInfo) {
  // The model always takes the input focus at a press; nothing to repeat.
  if (FStates.Contains(tsEditing) && !EndEditNode()) return;
  // Reached only with no edit open or after EndEditNode has agreed to close it; a refusal leaves
  // focus and selection untouched.
  TVirtualTreeColumns* columns = FHeader->Columns();
  columns->SetClickIndex(HitInfo.HitColumn);

  const TVTSelectionOptions selection = FOptions->SelectionOptions();
  const TVTMiscOptions misc = FOptions->MiscOptions();
  const bool multiSelect = selection.Contains(toMultiSelect);
  const bool fullRowDrag = misc.Contains(toFullRowDrag);
  PVirtualNode node = HitInfo.HitNode;

  bool newColumn = false;
  TColumnIndex column = FFocusedColumn;
  if (HitInfo.HitPositions.Contains(hiOnItemLabel) || selection.Contains(toFullRowSelect) ||
      misc.Contains(toGridExtensions)) {
    // newColumn compares with the column that was hit, while the focus goes there only under
    // toExtendedFocus and otherwise to the main column.
    newColumn = FFocusedColumn != HitInfo.HitColumn;
    column = selection.Contains(toExtendedFocus) ? HitInfo.HitColumn : FHeader->MainColumn();
  }
  // A column that may not take the focus does not stop the press: the column stays where it was,
  // but the node can still be focused and selected.
  if (newColumn && !FHeader->AllowFocus(column)) {
    newColumn = false;
    column = FFocusedColumn;
  }

  TShiftState shiftState = Modifiers(Message.Shift);
  const bool altPressed = shiftState.Contains(ssAlt);
  // Alt is remembered separately and then removed, so Alt alone still counts as no modifier below,
  // although it rules out both labelHit and cellHit.
  shiftState.Exclude(ssAlt);
  const bool noModifier = shiftState.IsEmpty();
  const bool labelHit = !altPressed && !selection.Contains(toSimpleDrawSelection) &&
                        HitInfo.HitPositions.Intersects({hiOnItemLabel, hiOnNormalIcon});
  // Covers the part of a row outside label and icon, which counts as a hit only with full row
  // selection or grid extensions. It excludes labelHit, so the two are never true together.
  const bool cellHit = !altPressed && !labelHit && node &&
                       !HitInfo.HitPositions.Intersects({hiOnItemButton, hiOnItemCheckbox}) &&
                       (selection.Contains(toFullRowSelect) ||
                        (misc.Contains(toGridExtensions) && HitInfo.HitColumn > NoColumn));
  const bool anyHit = labelHit || cellHit;
  // The model's drag mode is never automatic, so no press starts a drag.
  const bool dragPending = false;

  if (misc.Contains(toNodeHeightResize) && HitInfo.HitPositions.Contains(hiOnItem) &&
      HitInfo.HitPositions.Intersects({hiUpperSplitter, hiLowerSplitter}) && columns->IsValidColumn(HitInfo.HitColumn) &&
      columns->Items(HitInfo.HitColumn)->Options().Contains(coFixed)) {
    // The upper splitter is the lower edge of the row above, so that row is the one resized. The
    // first visible row has none above it; its press then goes on as an ordinary one.
    PVirtualNode tracked = HitInfo.HitPositions.Contains(hiUpperSplitter) ? GetPreviousVisible(node, true) : node;
    if (tracked) {
      FHeightTrackNode = tracked;
      FHeightTrackColumn = HitInfo.HitColumn;
      const TRect cell = GetDisplayRect(tracked, FHeightTrackColumn, false);
      FHeightTrackPoint = TPoint{cell.Left, cell.Top};
      ChangeStates({tsNodeHeightTrackPending}, {});
      return;
    }
  }

  // A press on the button only toggles and leaves before the selection and focus steps. On a node
  // without children it carries on as a normal press.
  if (node && HitInfo.HitPositions.Contains(hiOnItemButton) && node->States.Contains(vsHasChildren)) {
    ToggleNode(node);
    return;
  }

  // Sets the level for a selection that starts anew; with a modifier and something selected, the
  // old level stays. A press beside the nodes takes the level of the last visible node, or -1 when
  // there is none.
  if ((FRoot->ChildCount > 0 && noModifier) || fSelection.Count() == 0) {
    PVirtualNode levelNode = node ? node : GetLastVisibleNoInit(nullptr, true);
    fSelection.SetLevel(levelNode ? int32_t(GetNodeLevel(levelNode)) : -1);
  }

  const bool nodeSelected = node && node->States.Contains(vsSelected);
  if (multiSelect && noModifier && !HitInfo.HitPositions.Contains(hiOnItemCheckbox) && anyHit && dragPending &&
      nodeSelected && !fSelection.Locked())
    ChangeStates({tsClearPending}, {});

  if (!fSelection.Locked() && !FStates.Contains(tsClearPending)) {
    // Two cases empty the selection: a plain press that hits nothing in a multi-select tree, and a
    // hit that is plain or made in a single-select tree. Ctrl or Shift hits in a multi-select tree
    // keep it for HandleClickSelection.
    const bool clears = (!anyHit && noModifier && multiSelect && !fullRowDrag) || (anyHit && (noModifier || !multiSelect));
    if (clears) {
      const bool keepsNode = node && (nodeSelected || (altPressed && HitInfo.HitColumn == FHeader->MainColumn()));
      if (keepsNode) {
        // Counted before the silent clear. With three nodes selected including this one, 3 - 1 = 2
        // others go and a change is reported; if only this node was selected, 1 - 1 = 0 and
        // neither repaint nor report follows.
        const bool othersSelected = fSelection.Count() - (nodeSelected ? 1 : 0) > 0;
        ClearSelectionSilently();
        fSelection.Add(&node, 1, true, FOptions->SelectionOptions());
        if (othersSelected) {
          Invalidate();
          Change(nullptr);
        }
      } else {
        ClearSelection();
      }
    }
  }

  // vsSelected is read before AddToSelection further down, so a press that newly selects a node
  // there does not arm an edit; a second press on it can.
  if ((HitInfo.HitPositions.Contains(hiOnItemLabel) ||
       (misc.Contains(toGridExtensions) && HitInfo.HitPositions.Contains(hiOnItem))) &&
      node && node->States.Contains(vsSelected) && !newColumn && noModifier)
    ChangeStates({tsEditPending}, {});

  if (!selection.Contains(toDisableDrawSelection) && multiSelect && !labelHit && !fullRowDrag) {
    ChangeStates({tsDrawSelPending}, {});
    FDrawSelShiftState = shiftState;
    // The rectangle starts empty at the press point, in content rather than client coordinates, so
    // scrolling does not shift its origin: YPos 30 with OffsetY -200 gives 230.
    const int32_t x = Message.XPos + fViewport.EffectiveOffsetX();
    const int32_t y = Message.YPos - fViewport.OffsetY();
    FNewSelRect = TRect{x, y, x, y};
    FLastSelRect = TRect{};
    // Outside a cell the press can only begin a drawn selection, so focus and FLastClickPos stay
    // as they are.
    if (!cellHit) return;
  }

  FLastClickPos = TPointF{float(Message.XPos), float(Message.YPos)};

  // A refusal here ends the press after the selection may already have been cleared above.
  if (!anyHit || !DoFocusChanging(FFocusedNode, node, FFocusedColumn, column)) return;
  const PVirtualNode lastFocused = FFocusedNode;
  if (newColumn) {
    // Both columns need a repaint, and the old one has to be marked before FFocusedColumn is
    // overwritten.
    InvalidateColumn(FFocusedColumn);
    InvalidateColumn(column);
    FFocusedColumn = column;
  }
  const bool newNode = FFocusedNode != node;
  if (newNode) MoveFocus(node, false);
  // HandleClickSelection gets the node focused before this press, which is why lastFocused is
  // saved ahead of MoveFocus.
  if (multiSelect && !noModifier) {
    HandleClickSelection(lastFocused, node, shiftState, dragPending);
  } else {
    if (noModifier) fSelection.SetAnchor(node);
    if (!node->States.Contains(vsSelected)) AddToSelection(node);
  }
  // Scrolling and the focus notice come last, so whoever is told finds the selection already
  // settled.
  if (newNode || newColumn) {
    ScrollIntoView(FFocusedNode, selection.Contains(toCenterScrollIntoView),
                   !FOptions->AutoOptions().Contains(toDisableAutoscrollOnFocus));
    DoFocusChanged(FFocusedNode, FFocusedColumn);
  }
}

// ---- keyboard -------------------------------------------------------------------------------------

void TBaseVirtualTree::HandleKeyDown(TWMKey& Message) {
  const TShiftState shift = Modifiers(Message.Shift);
  uint16_t key = Message.Key;
  if (!AcceptKey(key, shift)) return;
  const bool ctrl = shift.Contains(ssCtrl);
  const bool isNavigation = key == kKeyBack || key == kKeyTab || (key >= kKeyPrior && key <= kKeyDown);
  // Other keys leave here and so skip the anchor and selection steps that follow the switch.
  if (!isNavigation) {
    if ((key == 65 || key == 97) && ctrl) SelectAll(true);
    return;
  }

  const TVTSelectionOptions selection = FOptions->SelectionOptions();
  const TVTMiscOptions misc = FOptions->MiscOptions();
  const bool multiSelect = selection.Contains(toMultiSelect);
  const bool gridExtensions = misc.Contains(toGridExtensions);
  const bool extendedFocus = selection.Contains(toExtendedFocus);
  const bool noModifier = shift.IsEmpty();
  const bool extending = shift.Contains(ssShift) && multiSelect && !FStates.Contains(tsEditing);
  // Page, Home and End can jump over many nodes, so with Shift the whole range is toggled after
  // the switch; the arrow keys mostly adjust single nodes in their own cases.
  bool rangeToggling = extending && key >= kKeyPrior && key <= kKeyHome;
  const bool manySelected = fSelection.Count() > 1;
  // With grid extensions Ctrl alone is not enough to keep the selection; Shift must be held.
  // Backspace and Tab never keep it.
  const bool keepsSelection = !noModifier && multiSelect && (!gridExtensions || shift.Contains(ssShift)) &&
                              key != kKeyBack && key != kKeyTab;
  PVirtualNode lastFocused = FFocusedNode;
  // With a modifier and nothing focused, the first visible node stands in as the place the move
  // started from.
  if (!lastFocused && !noModifier) lastFocused = GetFirstVisible(nullptr, true);
  // Gives Shift a fixed end to extend from: the first selected node, or else the first node of the
  // tree.
  if (!fSelection.Anchor()) fSelection.SetAnchor(GetFirstSelected());
  if (!fSelection.Anchor()) fSelection.SetAnchor(GetFirst());
  TVirtualTreeColumns* columns = FHeader->Columns();
  // False when either node is missing, so an empty anchor never causes a deselection.
  auto before = [&](PVirtualNode a, PVirtualNode b) { return a && b && CompareNodePositions(a, b, true) < 0; };

  // Cases leave with break, not return, because the selection steps after the switch run for all
  // navigation keys, including those that only scroll.
  switch (key) {
    case kKeyBack:
      if (FStates.Contains(tsIncrementalSearching))
        ChangeStates({tsIncrementalSearchPending}, {});
      else if (FFocusedNode && FFocusedNode->Parent != FRoot)
        SetFocusedNode(FFocusedNode->Parent);
      break;
    case kKeyTab: {
      if (!extendedFocus || !FHeader->UseColumns() || !FFocusedNode) break;
      const bool backwards = shift.Contains(ssShift);
      PVirtualNode node = FFocusedNode;
      TColumnIndex candidate = FFocusedColumn;
      // Walks cell by cell and wraps to the next row, skipping cells DoFocusChanging refuses. With
      // visible columns 0 to 2, Tab from column 2 of one row tries column 0 of the row below. It
      // stops without a move when rows or visible columns run out.
      for (;;) {
        candidate = backwards ? columns->GetPreviousVisibleColumn(candidate, true)
                              : columns->GetNextVisibleColumn(candidate, true);
        if (candidate == InvalidColumn) {
          node = backwards ? GetPreviousVisible(node, true) : GetNextVisible(node, true);
          if (!node) break;
          candidate = backwards ? columns->GetLastVisibleColumn(true) : columns->GetFirstVisibleColumn(true);
          if (candidate == InvalidColumn) break;
        }
        if (DoFocusChanging(FFocusedNode, node, FFocusedColumn, candidate)) {
          FocusNodeAndColumn(node, candidate);
          break;
        }
      }
      break;
    }
    case kKeyPrior:
    case kKeyNext: {
      const bool up = key == kKeyPrior;
      if (ctrl) {
        SetOffsetY(int32_t(std::clamp<int64_t>(int64_t(fViewport.OffsetY()) + (up ? 1 : -1) * int64_t(ClientHeight()),
                                               INT32_MIN, INT32_MAX)));
        break;
      }
      PVirtualNode node;
      if (!FFocusedNode) {
        node = up ? GetFirstVisible(nullptr, true) : GetLastVisible(nullptr, true);
      } else {
        node = FFocusedNode;
        int64_t passed = 0;
        for (;;) {
          PVirtualNode next = up ? GetPreviousVisible(node, true) : GetNextVisible(node, true);
          // Stops before the distance reaches the client height, which keeps the starting row in
          // reach: with a height of 100 and rows of 20, it takes four steps and breaks at 80 + 20.
          if (!next || passed + node->NodeHeight >= ClientHeight()) break;
          node = next;
          passed += node->NodeHeight;
        }
      }
      SetFocusedNode(node);
      break;
    }
    case kKeyHome:
    case kKeyEnd: {
      const bool home = key == kKeyHome;
      PVirtualNode node = home ? GetFirstVisible(nullptr, true) : GetLastVisible(nullptr, true);
      // Outside grid mode Ctrl with Home or End only scrolls; the focus stays.
      if (ctrl && !gridExtensions) {
        if (node)
          ScrollIntoView(node, selection.Contains(toCenterScrollIntoView),
                         !FOptions->AutoOptions().Contains(toDisableAutoscrollOnFocus));
        if (home) SetOffsetX(0);
        break;
      }
      TColumnIndex target = FFocusedColumn;
      // Searches inwards from the outermost column until one is accepted; if all refuse, nothing
      // moves.
      if (FHeader->UseColumns()) {
        target = home ? columns->GetFirstVisibleColumn() : columns->GetLastVisibleColumn();
        while (target != InvalidColumn && !DoFocusChanging(FFocusedNode, node, FFocusedColumn, target))
          target = home ? columns->GetNextVisibleColumn(target) : columns->GetPreviousVisibleColumn(target);
        if (target == InvalidColumn) break;
      }
      // In grid mode the keys move along the row, and Ctrl adds the jump to the first or last
      // node. Otherwise only the node changes, and the column found above served just to get
      // consent.
      if (gridExtensions) {
        if (!selection.Contains(toFullRowSelect)) SetFocusedColumn(target);
        if (ctrl) SetFocusedNode(node);
      } else {
        SetFocusedNode(node);
      }
      break;
    }
    case kKeyLeft:
    case kKeyRight: {
      const bool left = key == kKeyLeft;
      if (ctrl) {
        const int32_t width = columns->GetScrollWidth();
        SetOffsetX(left ? fViewport.OffsetX() + width : fViewport.OffsetX() - width);
        break;
      }
      if (extendedFocus && gridExtensions) {
        const TColumnIndex next = left ? columns->GetPreviousVisibleColumn(FFocusedColumn, true)
                                       : columns->GetNextVisibleColumn(FFocusedColumn, true);
        if (next > NoColumn) SetFocusedColumn(next);
        break;
      }
      if (!FFocusedNode) {
        SetFocusedNode(GetFirstVisible(nullptr, true));
        break;
      }
      const bool expanded = FFocusedNode->States.Contains(vsExpanded);
      // One comparison serves both keys: Left collapses an expanded node and Right expands a
      // collapsed one. In the other cases Left goes to the parent and Right to the first visible
      // child.
      if (FFocusedNode->States.Contains(vsHasChildren) && noModifier && expanded == left) {
        ToggleNode(FFocusedNode);
        break;
      }
      if (left) {
        PVirtualNode parent = FFocusedNode->Parent;
        if (parent == FRoot) break;
        if (extending) {
          // With visible siblings above, the move to the parent passes over them, so the whole
          // range is toggled. Otherwise the parent is the adjacent row, and the node is dropped
          // only if the anchor lies above the parent, where the selection is shrinking.
          if (GetPreviousVisibleSiblingNoInit(FFocusedNode))
            rangeToggling = true;
          else if (before(fSelection.Anchor(), parent))
            RemoveFromSelection(FFocusedNode);
        }
        SetFocusedNode(parent);
      } else {
        PVirtualNode child = GetFirstVisibleChild(FFocusedNode);
        if (!child) break;
        // A child above the anchor means the move heads back towards it, so the node being left
        // drops out.
        if (extending && before(child, fSelection.Anchor())) RemoveFromSelection(FFocusedNode);
        SetFocusedNode(child);
      }
      break;
    }
    case kKeyUp:
    case kKeyDown: {
      const bool up = key == kKeyUp;
      if (ctrl) {
        const int64_t step = up ? int64_t(FDefaultNodeHeight) : -int64_t(FDefaultNodeHeight);
        SetOffsetY(int32_t(std::clamp<int64_t>(fViewport.OffsetY() + step, INT32_MIN, INT32_MAX)));
        break;
      }
      PVirtualNode node;
      if (FFocusedNode)
        node = up ? GetPreviousVisible(FFocusedNode, true) : GetNextVisible(FFocusedNode, true);
      else
        node = up ? GetLastVisible(nullptr, true) : GetFirstVisible(nullptr, true);
      // At the first or last row the focus stays, but the steps after the switch can still reduce
      // a multiple selection to the focused node.
      if (!node) {
        if (FFocusedNode) InvalidateNode(FFocusedNode);
        break;
      }
      EndEditNode();
      // Moving towards the anchor shrinks the selection: with the anchor on row 2 and the focus on
      // row 5, Shift+Up deselects row 5 before the focus goes to row 4.
      if (extending && FFocusedNode &&
          (up ? before(fSelection.Anchor(), lastFocused) : before(lastFocused, fSelection.Anchor())))
        RemoveFromSelection(FFocusedNode);
      // Without a focused column, the main column is taken before the node receives the focus.
      if (FFocusedColumn <= NoColumn) FFocusedColumn = FHeader->MainColumn();
      SetFocusedNode(node);
      break;
    }
  }

  bool cleared = false;
  // Skipped when the focused node has not moved and exactly one node is selected. Plain Down on
  // the last row with three selected clears them, and cleared then makes the focused node selected
  // again below.
  if (!keepsSelection && (FFocusedNode != lastFocused || fSelection.Count() != 1)) {
    ClearSelection();
    cleared = true;
  }
  // Only plain moves shift the anchor, so repeated Shift moves grow and shrink from the same node.
  if (noModifier) {
    fSelection.SetAnchor(FFocusedNode);
    fSelection.SetLevel(FFocusedNode ? int32_t(GetNodeLevel(FFocusedNode)) : -1);
  }
  if (rangeToggling && FFocusedNode) ToggleRangeSelection(lastFocused, FFocusedNode);
  if (FFocusedNode && (FFocusedNode != lastFocused || cleared)) AddToSelection(FFocusedNode);
  // manySelected was read before the switch, so rows that lost their selection here are repainted
  // too.
  if (rangeToggling || manySelected) Invalidate();
}

}  // namespace controls
