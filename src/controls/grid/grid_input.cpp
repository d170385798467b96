// How the grid answers the user and its owner: moving the focus, selecting
// rows singly, by ranges and all at once, check marks, incremental search,
// the mouse on cells and header items, keys, and the routing of it all to
// the grid's events in their order.
#include "controls/grid/data_grid.h"
#include "controls/grid/virtual_keys.h"
#include "rtl/scope_guard.h"

#include <QAction>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace controls {

namespace {

using namespace detail;  // the virtual-key numbers

TPoint PointOf(const QMouseEvent* Event) {
  const QPointF p = Event->position();
  return TPoint{static_cast<int>(std::lround(p.x())), static_cast<int>(std::lround(p.y()))};
}

bool Inside(const TRect& R, const TPoint& P) { return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom; }

constexpr TSelectionModes kSelectAlone{smAnchor, smClear, smSelect};

}  // namespace

// ---- focus ------------------------------------------------------------------------

bool TCustomDrunGrid::ToolkitSelectCell(const TPoint& Cell) {
  if (!IsValidCell(Cell)) return false;
  bool canSelect = true;
  if (OnSelectCell) OnSelectCell(this, Cell.X, Cell.Y, canSelect);
  if (!canSelect) return false;
  TPoint cell = Cell;
  DoFocusCell(cell);
  const TPoint old = Current();
  fModel->SetFocused(Cell.X, Cell.Y);
  if (old != Cell) {
    // The focus frame and the current-row states move with the focus.
    if (old.Y >= 0) InvalidateRow(old.Y, true);
    InvalidateRow(Cell.Y, true);
    if (OnSelChanged) OnSelChanged(this);
  }
  return true;
}

bool TCustomDrunGrid::MoveFocusTo(const TPoint& Cell, bool Show, TSelectionModes Modes) {
  if (!IsValidCell(Cell)) return false;
  fSelectionModes = Modes;
  const bool selected = ToolkitSelectCell(Cell);
  if (Show) return ScrollIntoView(Cell);
  return selected;
}

void TCustomDrunGrid::DoFocusCell(TPoint& Cell) {
  const bool valid = IsValidCell(Cell);
  if (fUpdateCount == 0 && fOptions.Contains(dgoRowHilight) && !fOptions.Contains(dgoMultiSelect)) {
    InvalidateRow(fModel->FocusedRow(), true);
    if (valid) InvalidateRow(Cell.Y, true);
  }
  TCustomVclCompatibleEventsDrunGrid::DoFocusCell(Cell);
  if (fOptions.Contains(dgoMultiSelect) && (fSelectionModes.Contains(smToggle) || fSelectionModes.Contains(smSelect)) &&
      valid) {
    const TSelectionModes modes = fSelectionModes;
    fSelectionModes = {};
    const rtl::ScopeGuard restore([this] { fSelectionModes = {}; });
    fSelectionModes = modes;
    ApplySelection(Cell);
  }
  fSelectionModes = {};
}

// ---- selection ----------------------------------------------------------------------

void TCustomDrunGrid::ApplySelection(const TPoint& Cell) {
  const TSelectionModes modes = fSelectionModes;
  fSelectionChanges = 0;
  if (modes.Contains(smAnchor))
    fRangeAnchor = Cell;
  else if (!GetRowSelected(fRangeAnchor.Y))
    fRangeAnchor = Current();
  table::IZarelBookmarks* selection = SelectionBookmarks();
  if (modes.Contains(smClear) && selection && selection->Count() > 0) {
    ++fSelectionChanges;
    if (fUpdateCount == 0) {
      const int first = std::max(0, GetRowAtPoint(TPoint{0, fRowAxis.BodyOffset}));
      const int last = first + VisibleRowCount() + 1;
      for (int r = first; r <= last && r < RowCount(); ++r)
        if (selection->Contains(r)) InvalidateRow(r, true);
    }
    selection->Clear();
  }
  const int low = std::min(fRangeAnchor.Y, Cell.Y), high = std::max(fRangeAnchor.Y, Cell.Y);
  if (low >= 0) {
    for (int r = low; r <= high; ++r) {
      if (modes.Contains(smToggle))
        ToggleRowSelected(r);
      else
        SetRowSelected(r, true);
    }
  }
  if (fSelectionChanges > 0 && OnSelectionChanged) OnSelectionChanged(this);
}

bool TCustomDrunGrid::GetRowSelected(int Index) {
  if (!fOptions.Contains(dgoMultiSelect) || Index < 0 || Index >= RowCount()) return false;
  table::IZarelBookmarks* selection = SelectionBookmarks();
  return selection && selection->Contains(Index);
}

void TCustomDrunGrid::SetRowSelected(int Index, bool Value) {
  if (!fOptions.Contains(dgoMultiSelect) || Index < 0 || Index >= RowCount()) return;
  if (GetRowSelected(Index) == Value) return;
  ToggleRowSelected(Index);
}

void TCustomDrunGrid::ToggleRowSelected(int Index) {
  if (!fOptions.Contains(dgoMultiSelect) || Index < 0 || Index >= RowCount()) return;
  table::IZarelBookmarks* selection = SelectionBookmarks();
  if (!selection) return;
  const bool value = !selection->Contains(Index);
  bool allow = true;
  if (OnRowSelecting) OnRowSelecting(this, Index, allow);
  if (!allow && !fBookmarkLock) return;
  ++fSelectionChanges;
  if (value)
    selection->Append(Index);
  else
    selection->Remove(Index);
  if (fUpdateCount == 0) InvalidateRow(Index, true);
  if (OnRowSelected) OnRowSelected(this, Index);
}

void TCustomDrunGrid::SelectAll() {
  if (!fOptions.Contains(dgoMultiSelect)) return;
  fSelectionChanges = 0;
  {
    const rtl::UpdateBracket leave(*this);
    if (table::IZarelBookmarks* selection = SelectionBookmarks()) selection->Reserve(RowCount());
    for (int r = 0; r < RowCount(); ++r) SetRowSelected(r, true);
  }
  if (fSelectionChanges > 0) {
    if (OnSelectionChanged) OnSelectionChanged(this);
    Invalidate();
  }
}

// ---- check marks ---------------------------------------------------------------------

bool TCustomDrunGrid::GetRowChecked(int Index) {
  if (!fOptions.Contains(dgoCheckboxes) || Index < 0 || Index >= RowCount()) return false;
  table::IZarelBookmarks* checks = CheckListBookmarks();
  return checks && checks->Contains(Index);
}

void TCustomDrunGrid::SetRowChecked(int Index, bool Value) {
  if (!fOptions.Contains(dgoCheckboxes) || Index < 0 || Index >= RowCount()) return;
  table::IZarelBookmarks* checks = CheckListBookmarks();
  if (!checks) return;
  bool allow = true;
  if (OnRowChecking) OnRowChecking(this, Index, allow);
  if (!allow && !fBookmarkLock) return;
  // The check set holds a row once, however often it is checked.
  if (Value && !checks->Contains(Index))
    checks->Append(Index);
  else if (!Value && checks->Contains(Index))
    checks->Remove(Index);
  if (fUpdateCount == 0) InvalidateRow(Index, true);
  if (OnRowChecked) OnRowChecked(this, Index);
}

void TCustomDrunGrid::UserToggleCheck(int Row) {
  const bool value = !GetRowChecked(Row);
  table::IZarelBookmarks* selection = SelectionBookmarks();
  if (fOptions.Contains(dgoMultiSelect) && selection && selection->Count() > 1) {
    {
      const rtl::UpdateBracket leave(*this);
      for (int r = 0; r < RowCount(); ++r)
        if (selection->Contains(r)) SetRowChecked(r, value);
    }
    InvalidateData();
  } else {
    SetRowChecked(Row, value);
  }
  if (OnChecksChanged) OnChecksChanged(this);
}

bool TCustomDrunGrid::InCheckbox(const TPoint& Cell, const TPoint& Point) {
  if (!fOptions.Contains(dgoCheckboxes) || Cell.X != 0 || !IsValidCell(Cell)) return false;
  return Inside(TDrunGridPainter::CheckboxSquare(GetActualCellBounds(Cell)), Point);
}

// ---- mouse -----------------------------------------------------------------------------

void TCustomDrunGrid::mousePressEvent(QMouseEvent* Event) {
  const TShiftState shift = ShiftOf(Event->modifiers(), Event->buttons());
  const TPoint point = PointOf(Event);
  if (focusPolicy() != Qt::NoFocus && !hasFocus()) setFocus(Qt::MouseFocusReason);
  if (HeaderMousePress(Event, shift)) return;
  const Qt::MouseButton button = Event->button();
  fMousePosition = fClickPosition = point;
  fClickedCell = GetCellAtPoint(point);
  if (!IsValidCell(fClickedCell)) fClickedCell = kNoCell;
  const bool valid = IsValidCell(fClickedCell);
  if (button == Qt::RightButton && valid) ToolkitSelectCell(fClickedCell);
  // The modes for the focus step this press raises.
  if (!fOptions.Contains(dgoMultiSelect)) {
    fSelectionModes = kSelectAlone;
  } else if (button == Qt::RightButton || button == Qt::MiddleButton) {
    if (!GetRowSelected(fClickedCell.Y)) fSelectionModes = kSelectAlone;
  } else if (shift.Contains(ssShift)) {
    fSelectionModes = shift.Contains(ssCtrl) ? TSelectionModes{smAppend, smSelect} : TSelectionModes{smClear, smSelect};
  } else if (shift.Contains(ssCtrl)) {
    fSelectionModes = TSelectionModes{smAnchor, smToggle};
  } else if (!(InCheckbox(fClickedCell, point) && GetRowSelected(fClickedCell.Y))) {
    fSelectionModes = kSelectAlone;
  }
  if (valid && fClickedCell == Current()) {
    TPoint cell = fClickedCell;
    DoFocusCell(cell);
  } else if (valid) {
    if (!ToolkitSelectCell(fClickedCell)) fSelectionModes = {};
  } else {
    fSelectionModes = {};
  }
  fClicked = button == Qt::LeftButton && valid;
}

void TCustomDrunGrid::mouseDoubleClickEvent(QMouseEvent* Event) {
  // A double press changes neither focus nor selection; the release that follows is ignored too.
  fIgnoreRelease = true;
  const TPoint point = PointOf(Event);
  if (point.Y < fRowAxis.BodyOffset) {
    const int gripper = HeaderGripperAt(point);
    if (gripper >= 0) HeaderColSizeDblClick(fModel->Column(gripper));
    return;
  }
  if (IsValidCell(GetCellAtPoint(point))) RouteCellDblClick();
}

void TCustomDrunGrid::mouseReleaseEvent(QMouseEvent* Event) {
  if (HeaderMouseRelease(Event)) return;
  if (fIgnoreRelease) {
    fIgnoreRelease = false;
    fClicked = false;
    fClickedCell = kNoCell;
    return;
  }
  if (!fClicked) return;
  const TPoint point = PointOf(Event);
  fMousePosition = point;
  if (Event->button() == Qt::LeftButton && IsValidCell(fClickedCell)) {
    const TPoint pressed = fClickedCell;
    if (GetCellAtPoint(point) == pressed) {
      TPoint cell = pressed;
      DoClickCell(cell);
      if (InCheckbox(pressed, fClickPosition) && InCheckbox(pressed, point)) UserToggleCheck(pressed.Y);
    }
  }
  fClicked = false;
  fClickedCell = kNoCell;
}

void TCustomDrunGrid::mouseMoveEvent(QMouseEvent* Event) {
  if (HeaderMouseMove(Event)) return;
  fMousePosition = PointOf(Event);
}

void TCustomDrunGrid::leaveEvent(QEvent* Event) {
  if (fHoverHeader >= 0) {
    fHoverHeader = -1;
    InvalidateRow(-1);
  }
  QAbstractScrollArea::leaveEvent(Event);
}

bool TCustomDrunGrid::viewportEvent(QEvent* Event) {
  if (Event->type() == QEvent::ToolTip) {
    // A header item shows its column's hint, as the column's own header would.
    auto* help = static_cast<QHelpEvent*>(Event);
    const TPoint cell = GetCellAtPoint(TPoint{help->pos().x(), help->pos().y()});
    if (cell.Y == -1 && cell.X >= 0 && fModel->Column(cell.X)->HeaderShowHint &&
        !fModel->Column(cell.X)->Hint.isEmpty())
      QToolTip::showText(help->globalPos(), fModel->Column(cell.X)->Hint, viewport());
    else
      QToolTip::hideText();
    return true;
  }
  // The viewport shrinks when a scroll bar appears: the other bar's range follows.
  if (Event->type() == QEvent::Resize) UpdateScrollBars();
  if (Event->type() == QEvent::Leave && fHoverHeader >= 0) {
    fHoverHeader = -1;
    InvalidateRow(-1);
  }
  return QAbstractScrollArea::viewportEvent(Event);
}

// ---- header items --------------------------------------------------------------------

int TCustomDrunGrid::HeaderGripperAt(const TPoint& Point) {
  if (Point.Y >= fRowAxis.BodyOffset || !fModel->Options().Contains(TGridOption::ColumnResize)) return -1;
  for (int i = ColCount() - 1; i >= 0; --i) {
    if (ColumnExtent(i) < 1) continue;
    const TRect r = GetActualCellBounds(TPoint{i, -1});
    if (std::abs(Point.X - (r.Right + fColumnAxis.LineExtent / 2)) <= 3) return i;
  }
  return -1;
}

bool TCustomDrunGrid::HeaderMousePress(QMouseEvent* Event, TShiftState Shift) {
  const TPoint point = PointOf(Event);
  if (point.Y >= fRowAxis.BodyOffset || point.Y < 0) return false;
  fModel->SetHeaderShiftState(Shift);
  if (Event->button() == Qt::RightButton) {
    if (QMenu* menu = fModel->HeaderPopupMenu()) menu->popup(Event->globalPosition().toPoint());
    return true;
  }
  if (Event->button() != Qt::LeftButton) return true;
  const int gripper = HeaderGripperAt(point);
  if (gripper >= 0) {
    fSizingColumn = gripper;
    fSizingStartX = point.X;
    fSizingStartWidth = ColumnExtent(gripper);
    return true;
  }
  const int col = GetCellAtPoint(point).X;
  if (col < 0) return true;
  if (ComboButtonShown(col) && Inside(ComboButtonRect(GetActualCellBounds(TPoint{col, -1})), point)) {
    fPressedCombo = col;
    return true;
  }
  fPressedHeader = col;
  fHeaderPressX = point.X;
  fHeaderDragging = false;
  InvalidateRow(-1);
  return true;
}

bool TCustomDrunGrid::HeaderMouseMove(QMouseEvent* Event) {
  const TPoint point = PointOf(Event);
  if (fSizingColumn >= 0) {
    double size = fSizingStartWidth + (point.X - fSizingStartX);
    ColumnSized(fModel->Column(fSizingColumn), size);
    return true;
  }
  if (fPressedHeader >= 0 && !fHeaderDragging && fModel->Options().Contains(TGridOption::ColumnMove) &&
      std::abs(point.X - fHeaderPressX) > kHeaderDragDistance)
    fHeaderDragging = true;
  const int hover = (point.Y >= 0 && point.Y < fRowAxis.BodyOffset) ? GetCellAtPoint(point).X : -1;
  if (hover != fHoverHeader) {
    fHoverHeader = hover;
    InvalidateRow(-1);
  }
  viewport()->setCursor(HeaderGripperAt(point) >= 0 || fSizingColumn >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
  return fPressedHeader >= 0 || fPressedCombo >= 0;
}

bool TCustomDrunGrid::HeaderMouseRelease(QMouseEvent* Event) {
  const TPoint point = PointOf(Event);
  if (fSizingColumn >= 0) {
    fSizingColumn = -1;
    return true;
  }
  if (fPressedCombo >= 0) {
    const int col = fPressedCombo;
    fPressedCombo = -1;
    if (Inside(ComboButtonRect(GetActualCellBounds(TPoint{col, -1})), point)) ClickColumnCombo(fModel->Column(col));
    return true;
  }
  if (fPressedHeader >= 0) {
    const int col = fPressedHeader;
    fPressedHeader = -1;
    InvalidateRow(-1);
    if (fHeaderDragging) {
      // The user dragged the item: the column goes where the release lands.
      fHeaderDragging = false;
      const int target = GetColAtPoint(point);
      if (target >= 0 && target != col) ModelColumnMoved(fModel->Column(col), target);
      return true;
    }
    if (GetCellAtPoint(point) == TPoint{col, -1} && fModel->Options().Contains(TGridOption::HeaderClick))
      RouteHeaderClick(col);
    return true;
  }
  return false;
}

// ---- keys ------------------------------------------------------------------------------

void TCustomDrunGrid::HandleSearchChar(QChar Char) {
  ScrollIntoView(Current());
  const uint32_t now = fTickSource();
  if (now - fSearchTime > kSearchPause) fSearchText.clear();
  fSearchTime = now;
  const QString candidate = fSearchText + Char;
  const int row = SearchRow(ColumnByCell(Current().X), candidate);
  if (row >= 0) {
    MoveFocusTo(TPoint{Current().X, row}, true, kSelectAlone);
    fSearchText = candidate;
  }
}

void TCustomDrunGrid::keyPressEvent(QKeyEvent* Event) {
  uint16_t key = VirtualKey(Event->key());
  // Enter belongs to the form: the grid neither handles nor reports it.
  if (key == vkReturn) {
    Event->ignore();
    return;
  }
  const QString text = Event->text();
  QChar keyChar = text.isEmpty() ? QChar(0) : text.at(0);
  TShiftState shift = ShiftOf(Event->modifiers());
  if (IsValidCell(Current())) {
    if (keyChar == QChar(' ') && !shift.Contains(ssCtrl) && fOptions.Contains(dgoCheckboxes)) {
      ScrollIntoView(Current());
      if (fOptions.Contains(dgoMultiSelect) && !GetRowSelected(Current().Y))
        MoveFocusTo(Current(), true, kSelectAlone);
      UserToggleCheck(Current().Y);
      keyChar = QChar(0);
    }
    if (fOptions.Contains(dgoSearchable)) {
      if (keyChar == QChar(8) || keyChar == QChar(27))
        fSearchText.clear();
      else if (keyChar != QChar(0) && !keyChar.isNull() && keyChar.category() != QChar::Other_Control)
        HandleSearchChar(keyChar);
    }
    if (key == 'A' && shift.Contains(ssCtrl)) {
      SelectAll();
      key = 0;
    }
    if (key == vkSpace && shift.Contains(ssCtrl) && !shift.Contains(ssAlt) && fOptions.Contains(dgoMultiSelect)) {
      fSelectionChanges = 0;
      ToggleRowSelected(Current().Y);
      if (fSelectionChanges > 0) fRangeAnchor = Current();
      key = 0;
      keyChar = QChar(0);
    }
  }
  if (shift.Contains(ssCtrl))
    fSelectionModes = shift.Contains(ssShift) ? TSelectionModes{smAppend, smSelect} : TSelectionModes{};
  else
    fSelectionModes = shift.Contains(ssShift) ? TSelectionModes{smClear, smSelect} : kSelectAlone;
  if (key == vkUp || key == vkDown) shift.Exclude(ssCtrl);
  ToolkitKeyDown(key, keyChar, shift);
  fSelectionModes = {};
  // Keys the grid left alone may be shortcuts of the header's menu.
  if (key != 0) {
    if (QMenu* menu = fHeader->PopupMenu()) {
      const QKeySequence pressed(Event->keyCombination());
      for (QAction* action : menu->actions()) {
        if (action->isEnabled() && !action->shortcut().isEmpty() && action->shortcut() == pressed) {
          action->trigger();
          key = 0;
          break;
        }
      }
    }
  }
  Event->accept();
}

void TCustomDrunGrid::ToolkitKeyDown(uint16_t& Key, QChar& KeyChar, TShiftState Shift) {
  RouteKeyDown(Key, KeyChar, Shift);
  if (Key == 0 || RowCount() == 0 || ColCount() == 0) return;
  TPoint target = Current();
  if (target.Y < 0) target.Y = 0;
  if (target.X < 0) target.X = 0;
  const int page = VisibleRowCount();
  const auto nextVisibleColumn = [this](int From, int Step) {
    for (int c = From + Step; c >= 0 && c < ColCount(); c += Step)
      if (ColumnExtent(c) > 0) return c;
    return From;
  };
  switch (Key) {
    case vkUp: target.Y -= 1; break;
    case vkDown: target.Y += 1; break;
    case vkPrior: target.Y -= page; break;
    case vkNext: target.Y += page; break;
    case vkHome: target.Y = 0; break;
    case vkEnd: target.Y = RowCount() - 1; break;
    case vkLeft: target.X = nextVisibleColumn(target.X, -1); break;
    case vkRight: target.X = nextVisibleColumn(target.X, 1); break;
    default: return;
  }
  target.Y = std::min(std::max(target.Y, 0), RowCount() - 1);
  if (target != Current() || !IsValidCell(Current())) {
    const TSelectionModes modes = fSelectionModes;
    MoveFocusTo(target, true, modes);
  }
  Key = 0;
}

void TCustomDrunGrid::keyReleaseEvent(QKeyEvent* Event) {
  uint16_t key = VirtualKey(Event->key());
  if (key == vkReturn) {
    Event->ignore();
    return;
  }
  RouteKeyUp(key, ShiftOf(Event->modifiers()));
}

void TCustomDrunGrid::focusInEvent(QFocusEvent* Event) {
  QAbstractScrollArea::focusInEvent(Event);
  if (IsValidCell(Current())) ScrollIntoView(Current());
  Invalidate();
}

void TCustomDrunGrid::focusOutEvent(QFocusEvent* Event) {
  QAbstractScrollArea::focusOutEvent(Event);
  Invalidate();
}

// ---- size and scrolling ------------------------------------------------------------------

void TCustomDrunGrid::resizeEvent(QResizeEvent* Event) {
  QAbstractScrollArea::resizeEvent(Event);
  if (!fPresentation->HasContentArea()) {
    fPresentation->SetContentAreaReady();
    StyleApplied();
  } else if (fOptions.Contains(dgoFitWidth) && !fFitWidthDone) {
    Relayout();
  }
  UpdateScrollBars();
}

void TCustomDrunGrid::showEvent(QShowEvent* Event) {
  QAbstractScrollArea::showEvent(Event);
  if (!fPresentation->HasContentArea()) {
    fPresentation->SetContentAreaReady();
    StyleApplied();
  }
}

void TCustomDrunGrid::scrollContentsBy(int DX, int DY) {
  const TPoint now = ViewportPosition();
  const TPoint old{now.X + DX, now.Y + DY};
  RouteViewportPositionChanged(old, now);
  if (DX == 0 && DY != 0 && !fOptions.Contains(dgoVarHeight)) {
    // Only the rows move: shift the pixels already drawn and paint the strip that appears.
    const int top = fRowAxis.BodyOffset;
    viewport()->scroll(0, DY, QRect(0, top, viewport()->width(), viewport()->height() - top));
    // The indicator's arrow and the focus frame stay right as the rows carry them.
    return;
  }
  viewport()->update();
}

}  // namespace controls
