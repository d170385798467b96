// The data grid's event layer (the routing of the control's notifications to
// the grid's events), its creation, settings, columns, cell steps and repaint
// requests. Input lives in grid_input.cpp, the layout and bounds in
// grid_layout.cpp, painting in grid_paint.cpp.
#include "controls/grid/data_grid.h"

#include "rtl/exceptions.h"

#include <QApplication>
#include <QScrollBar>
#include <algorithm>
#include <chrono>

namespace controls {

// ---- event layer --------------------------------------------------------------

TCustomVclCompatibleEventsDrunGrid::TCustomVclCompatibleEventsDrunGrid(QWidget* Parent) : QAbstractScrollArea(Parent) {}

// The downcast holds only while each object of this layer is really a TCustomDrunGrid; deriving
// another class directly from the layer would make it undefined. Handlers get the full grid type
// this way.
TCustomDrunGrid* TCustomVclCompatibleEventsDrunGrid::Self() { return static_cast<TCustomDrunGrid*>(this); }

// Without a handler the answer is no, while DoCanColCombo answers yes: a combo may be clicked by
// default but is not shown as active.
bool TCustomVclCompatibleEventsDrunGrid::DoColComboActive(int Index) {
  bool allow = false;
  if (OnColComboActive) OnColComboActive(Self(), Index, allow);
  return allow;
}

bool TCustomVclCompatibleEventsDrunGrid::DoCanColCombo(int Index) {
  bool allow = true;
  if (OnCanColCombo) OnCanColCombo(Self(), Index, allow);
  return allow;
}

void TCustomVclCompatibleEventsDrunGrid::DoColumnCombo(int Index) {
  if (OnColumnCombo) OnColumnCombo(Self(), Index);
}

void TCustomVclCompatibleEventsDrunGrid::DoColumnMoved(int Index) {
  if (OnColumnMoved) OnColumnMoved(Self(), Index);
}

void TCustomVclCompatibleEventsDrunGrid::DoColumnSized(int Index) {
  if (OnColumnSized) OnColumnSized(Self(), Index);
}

// An override can change the cell for its caller through the reference, but the handler receives a
// copy and cannot.
void TCustomVclCompatibleEventsDrunGrid::DoClickCell(TPoint& Cell) {
  if (OnClickCell) OnClickCell(Self(), Cell);
}

void TCustomVclCompatibleEventsDrunGrid::DoFocusCell(TPoint& Cell) {
  if (OnFocusCell) OnFocusCell(Self(), Cell);
}

void TCustomVclCompatibleEventsDrunGrid::DoFormatCell(TDrunCanvas& Canvas, TRect& Rect, TPoint Cell,
                                                      TZarelDrawStates States) {
  if (OnFormatCell) OnFormatCell(Self(), Canvas, Rect, Cell, States);
}

void TCustomVclCompatibleEventsDrunGrid::DoRenderCell(TDrunCanvas& Canvas, TRect& Rect, TPoint Cell,
                                                      TZarelDrawStates States) {
  if (OnRenderCell) OnRenderCell(Self(), Canvas, Rect, Cell, States);
}

void TCustomVclCompatibleEventsDrunGrid::DoRowNoChange() {
  if (OnRowNoChange) OnRowNoChange(Self());
}

void TCustomVclCompatibleEventsDrunGrid::RouteCellDblClick() {
  if (OnDblClick) OnDblClick(Self());
}

// Both handlers share Key by reference, so OnKeyPress sees whatever OnKeyDown left in it. A key
// without a character raises OnKeyDown alone.
void TCustomVclCompatibleEventsDrunGrid::RouteKeyDown(uint16_t& Key, QChar& KeyChar, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(Self(), Key, Shift);
  if (KeyChar != QChar(0) && OnKeyPress) OnKeyPress(Self(), Key, KeyChar, Shift);
}

void TCustomVclCompatibleEventsDrunGrid::RouteKeyUp(uint16_t& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(Self(), Key, Shift);
}

void TCustomVclCompatibleEventsDrunGrid::RouteColumnMoved(int FromIndex, int ToIndex) {
  if (OnColumnMoved) OnColumnMoved(Self(), ToIndex);
}

void TCustomVclCompatibleEventsDrunGrid::RouteCellClick(int Column, int Row) {
  TPoint cell{Column, Row};
  DoClickCell(cell);
}

// Header clicks share OnClickCell with the data cells and are told apart by row -1, so handlers
// must test the row before using it as an index.
void TCustomVclCompatibleEventsDrunGrid::RouteHeaderClick(int Column) {
  TPoint cell{Column, -1};
  DoClickCell(cell);
}

void TCustomVclCompatibleEventsDrunGrid::RouteViewportPositionChanged(const TPoint& OldPosition,
                                                                      const TPoint& NewPosition) {
  if (OldPosition != NewPosition && OnScroll) OnScroll(Self());
}

// ---- creation -----------------------------------------------------------------

TCustomDrunGrid::TCustomDrunGrid(QWidget* Parent)
    : TCustomDrunGrid(Parent, [](TCustomDrunGrid* Grid) { return std::make_unique<TDrunGridModel>(Grid); }) {}

TCustomDrunGrid::TCustomDrunGrid(QWidget* Parent, const ModelFactory& MakeModel)
    : TCustomVclCompatibleEventsDrunGrid(Parent) {
  // The model comes first because later steps here, RebuildFlavors among them, work through
  // fModel. The factory receives a grid whose other parts do not exist yet, so it should do no
  // more than keep the pointer.
  fModel = MakeModel(this);
  VYX_ASSERT(fModel != nullptr && fModel->Grid() == this, "A grid needs a model of its own");
  fPresentation = std::make_unique<TStyledDrunGrid>(this);
  fDefaultColumnWidth = kDefaultColumnWidth;
  fColor = 0xFFFFFFFF;
  fColors = std::make_unique<TDrunGridColors>(this);
  // The item class is asked at each Add, when a descendant's override is in place.
  fColumns = std::make_unique<TDrunGridColumns>(this, [this] { return ColumnClass()(); });
  fHeader = std::make_unique<TDrunGridHeader>(this);
  fHeader->SetFont(QApplication::font());
  fFont = QApplication::font();
  fOptions = kDefaultDrunGridOptions;
  fClickedCell = kNoCell;
  // The axes ask for item sizes through these callbacks. They capture this, so they must not be
  // called once the grid is gone.
  fColumnAxis.ItemExtent = [this](int Index) { return ColumnExtent(Index); };
  fRowAxis.ItemExtent = [this](int Index) { return RowExtent(Index); };
  fTickSource = [] {
    using namespace std::chrono;
    // The steady clock is not moved by changes of the system time. Cut to 32 bits, the count wraps
    // after about 49.7 days, so only the unsigned difference of two readings has a meaning.
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  };
  RebuildFlavors();
  fDefaultLineWidth = fPresentation->DefaultLineWidth();
  fLineWidth = fDefaultLineWidth;

  setFocusPolicy(Qt::StrongFocus);
  setFrameShape(QFrame::NoFrame);
  // Qt no longer clears the background before painting, so paintEvent has to cover every pixel of
  // the area it is asked to repaint.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setMouseTracking(true);
  horizontalScrollBar()->setSingleStep(20);
}

TCustomDrunGrid::~TCustomDrunGrid() {
  // Set first, so that ColumnsUpdated and ColumnWidthChanged return early if the teardown below
  // still reports changes.
  fDestroying = true;
  // A descendant's record sets are gone with its own destructor; the base steps do nothing.
  if (fOptions.Contains(dgoMultiSelect)) DeleteSelection();
  if (fOptions.Contains(dgoCheckboxes)) DeleteCheckList();
  // These three are released by hand while the model and the presentation still exist. Left to the
  // members' reverse order of declaration, the presentation and the model would go first.
  fHeader.reset();
  fColumns.reset();
  fColors.reset();
}

rtl::TCollection::ItemFactory TCustomDrunGrid::ColumnClass() const {
  return rtl::TCollection::FactoryOf<TDrunGridColumn>();
}

void TCustomDrunGrid::SetPresentation(std::unique_ptr<TStyledDrunGrid> Value) {
  VYX_ASSERT(Value != nullptr, "A grid needs a presentation");
  // Asked before the assignment below destroys the old presentation; the new one then takes over
  // its state and the model's header height. The default line width is read again, but a line
  // width in use stays as it is.
  const bool ready = fPresentation && fPresentation->HasContentArea();
  fPresentation = std::move(Value);
  fPresentation->SetHeaderHeight(fModel->HeaderHeight());
  if (ready) fPresentation->SetContentAreaReady();
  fDefaultLineWidth = fPresentation->DefaultLineWidth();
  Invalidate();
}

rtl::Ref<IZarelPainter> TCustomDrunGrid::Painter() {
  // Created on first use, so handing SetPainter an empty reference brings the default painter back
  // at the next call.
  if (!fPainter) fPainter = rtl::Ref<IZarelPainter>(new TDrunGridPainter());
  return fPainter;
}

void TCustomDrunGrid::SetPainter(rtl::Ref<IZarelPainter> Value) {
  fPainter = std::move(Value);
  Invalidate();
}

// ---- options --------------------------------------------------------------------

void TCustomDrunGrid::SetOptions(TDrunGridOptions Value) {
  if (Value == fOptions) return;
  // Old bits 011 and new bits 110 give added 100 and removed 001; the middle option is in neither,
  // so its lists are left alone.
  const uint32_t added = Value.Bits() & ~fOptions.Bits();
  const uint32_t removed = fOptions.Bits() & ~Value.Bits();
  fOptions = Value;
  // A change outside this set cannot move anything and needs just a repaint.
  const TDrunGridOptions layoutMembers{dgoIndicator, dgoColLines,  dgoRowLines,  dgoVarHeight,
                                       dgoCheckboxes, dgoFitWidth, dgoMultiSelect};
  if (((added | removed) & layoutMembers.Bits()) == 0) {
    Invalidate();
    return;
  }
  const auto has = [](uint32_t Bits, TDrunGridOption Option) { return (Bits >> unsigned(Option)) & 1u; };
  // Removals run before additions, and fOptions already holds the new set when these hooks are
  // called, so an override that reads Options sees the new state.
  if (has(removed, dgoCheckboxes)) {
    DeleteCheckList();
    VYX_ASSERT(CheckListBookmarks() == nullptr, "Hey! Ensure CheckList is destroyed (override DeleteCheckList)");
  }
  if (has(removed, dgoMultiSelect)) {
    DeleteSelection();
    VYX_ASSERT(SelectionBookmarks() == nullptr, "Hey! Ensure Selection is destroyed (override DeleteSelection)");
  }
  // The base hooks create nothing and the base bookmarks are null, so a class that allows check
  // boxes must override CreateCheckList, DeleteCheckList and CheckListBookmarks together. The same
  // goes for multiple selection.
  if (has(added, dgoCheckboxes)) {
    CreateCheckList();
    VYX_ASSERT(CheckListBookmarks() != nullptr, "Hey! Ensure CheckList is created (override CreateCheckList)");
  }
  if (has(added, dgoMultiSelect)) {
    CreateSelection();
    VYX_ASSERT(SelectionBookmarks() != nullptr, "Hey! Ensure Selection is created (override CreateSelection)");
  }
  // This flag and the cached row tops must be reset before Relayout, or the layout would work from
  // the old state.
  if (has(added, dgoFitWidth)) fFitWidthDone = false;
  if (has(added | removed, dgoVarHeight)) InvalidateRowTops();
  Relayout();
  RebuildFlavors();
}

void TCustomDrunGrid::RebuildFlavors() {
  // The option bits are taken over as flavor bits without a mapping, so the members the two
  // enumerations share must keep the same bit positions.
  TDrunGridFlavors flavors = TDrunGridFlavors::FromBits(fOptions.Bits());
  // The grid draws the focused row highlighted itself; the control's row select stays off.
  flavors.Exclude(TDrunGridFlavor::RowHilight);
  if (flavors == fModel->Flavors())
    fModel->RebuildOptions();  // the header's visibility may have changed on its own
  else
    fModel->SetFlavors(flavors);
}

void TCustomDrunGrid::HeaderOptionsChanged(TDrunHeaderOptions OldValue, TDrunHeaderOptions NewValue) {
  const TDrunHeaderOptions layoutMembers{dhoVisible, dhoWordWrap, dhoTinySize};
  // The exclusive or leaves just the options that changed: with dhoVisible in both sets and
  // dhoWordWrap dropped, only the dhoWordWrap bit remains, and that calls for a layout.
  if ((OldValue.Bits() ^ NewValue.Bits()) & layoutMembers.Bits())
    Relayout();
  else
    Invalidate();
  fModel->SetHeaderOptions(NewValue);
  RebuildFlavors();
}

void TCustomDrunGrid::SetHiliteStep(int Value) {
  if (Value == fHiliteStep) return;
  fHiliteStep = Value;
  Invalidate();
}

void TCustomDrunGrid::SetLineWidth(int Value) {
  if (Value == fLineWidth) return;
  fLineWidth = Value;
  // A width above 1 sets the separators even where no lines are shown.
  Relayout();
}

// ---- columns --------------------------------------------------------------------

int TCustomDrunGrid::CellByColumn(const TDrunGridColumn* Column) const {
  // The index is the model's. A null column, or one the model has no counterpart for, gives -1,
  // which ColumnByCell turns back into null.
  return Column && Column->GridModelColumn() ? Column->GridModelColumn()->Index() : -1;
}

TDrunGridColumn* TCustomDrunGrid::ColumnByCell(int Index) const {
  if (Index < 0 || Index >= fModel->ColumnCount()) return nullptr;
  return fModel->Column(Index)->GridColumn();
}

void TCustomDrunGrid::ColumnsUpdated(TDrunGridColumn* Item) {
  if (fLoading || fDestroying) return;
  // A given item means that one column changed, so its cells and the header row are repainted.
  // Null means the set or order may have changed: the model is put in order first, because the
  // layout relies on it.
  if (Item) {
    InvalidateCol(CellByColumn(Item));
    InvalidateRow(-1);
    return;
  }
  fModel->SyncColumnOrder();
  Relayout();
}

void TCustomDrunGrid::ColumnWidthChanged(TDrunGridColumn* Column) {
  if (fLoading || fDestroying) return;
  Relayout();
  // Widths set between LaunchLayout and FinishLayout raise no event.
  if (fLayoutCount == 0) DoColumnSized(CellByColumn(Column));
}

void TCustomDrunGrid::ModelColumnMoved(TDrunGridModelColumn* Column, int NewIndex) {
  TDrunGridColumn* column = Column->GridColumn();
  const int from = column->Index();
  if (NewIndex < 0 || NewIndex >= fColumns->Count() || NewIndex == from) return;
  // The qualified call runs the base class's SetIndex and no override of it, so the model is
  // brought into line by the next statement. That happens even while loading or inside a layout
  // bracket; just the event is held back.
  column->TCollectionItem::SetIndex(NewIndex);
  fModel->SyncColumnOrder();
  if (fLoading || fDestroying || fLayoutCount != 0) return;
  DoColumnMoved(CellByColumn(column));
}

void TCustomDrunGrid::ColumnSized(TDrunGridModelColumn* Column, double& NewSize) {
  TDrunGridColumn* column = Column->GridColumn();
  // The caller gets the corrected size back through the reference. With limits 20 and 300, 12.4
  // becomes 20, and 85.5 stays and is stored as 86. Should the limits cross, the maximum wins.
  NewSize = std::min(std::max(NewSize, double(column->MinWidth())), double(column->MaxWidth()));
  column->SetWidth(static_cast<int>(std::lround(NewSize)));
}

void TCustomDrunGrid::HeaderColSizeDblClick(TDrunGridModelColumn* Column) {
  TDrunGridColumn* column = Column->GridColumn();
  column->SetWidth(column->OptimalWidth(0));
}

bool TCustomDrunGrid::CanClickColumnCombo(TDrunGridModelColumn* Column) { return DoCanColCombo(Column->Index()); }

bool TCustomDrunGrid::ColumnComboActive(TDrunGridModelColumn* Column) { return DoColComboActive(Column->Index()); }

void TCustomDrunGrid::ClickColumnCombo(TDrunGridModelColumn* Column) { DoColumnCombo(Column->Index()); }

// ---- cell steps -----------------------------------------------------------------

bool TCustomDrunGrid::FormatCell(TDrunCanvas& Canvas, TRect& Rect, TPoint Cell, TZarelDrawStates States) {
  DoFormatCell(Canvas, Rect, Cell, States);
  return true;
}

void TCustomDrunGrid::RenderCell(TDrunCanvas& Canvas, TRect& Rect, TPoint Cell, TZarelDrawStates States) {
  DoRenderCell(Canvas, Rect, Cell, States);
}

TZarelDrawStates TCustomDrunGrid::CellStates(int Column, int Row) {
  TZarelDrawStates states;
  const bool focused = hasFocus();
  if (Row == fModel->FocusedRow() && (focused || !fOptions.Contains(dgoHideFocus))) {
    states.Include(vyxCurrent);
    if (fOptions.Contains(dgoRowHilight)) states.Include(vyxPressed);
    // A grid with the policy Qt::NoFocus, such as the drop-down list, can hardly hold the focus
    // itself, so its current cell is still marked vyxFocused. In other grids without the focus
    // that cell is shown as vyxPressed.
    if (Column == fModel->FocusedColumn())
      states.Include(focused || focusPolicy() == Qt::NoFocus ? vyxFocused : vyxPressed);
  }
  // Header cells come here with row -1, which has no selection to look up.
  if (Row >= 0 && GetRowSelected(Row)) states.Include(vyxPressed);
  return states;
}

// ---- repaint requests ---------------------------------------------------------

void TCustomDrunGrid::InvalidateRect(const TRect& Rect) {
  const QRect clipped = ToQRect(Rect).intersected(viewport()->rect());
  if (clipped.isEmpty()) return;
  // Qt merges such requests into a later paint event, so many calls in a row are cheap and nothing
  // is drawn before this returns.
  viewport()->update(clipped);
}

void TCustomDrunGrid::Invalidate() { viewport()->update(); }

void TCustomDrunGrid::InvalidateCell(const TPoint& Cell) {
  TRect r = GetActualCellBounds(Cell);
  if (Cell.Y < 0) r.Bottom += fColumnAxis.LineExtent;
  InvalidateRect(r);
}

void TCustomDrunGrid::InvalidateCol(int Index) {
  if (Index < -1) return;
  // Index -1 starts from the bounds of cell (-1, -1), which are then stretched over the viewport's
  // full height. Either way the line to the right of the column is included.
  TRect r = Index == -1 ? GetActualCellBounds(TPoint{-1, -1}) : GetActualColBounds(Index);
  if (Index == -1) {
    r.Top = 0;
    r.Bottom = viewport()->height();
    r.Right += fColumnAxis.LineExtent;
  } else {
    r.Right += fColumnAxis.LineExtent;
  }
  InvalidateRect(r);
}

void TCustomDrunGrid::InvalidateRow(int Index, bool Propagate) {
  TRect r = GetActualRowBounds(Index);
  r.Bottom += fRowAxis.LineExtent;
  // Propagate widens the strip to the whole viewport, past the bounds of the row itself.
  if (Propagate) {
    r.Left = 0;
    r.Right = viewport()->width();
  }
  InvalidateRect(r);
  if (Index == -1) fPresentation->UpdateComboButtons();
}

void TCustomDrunGrid::InvalidateData() {
  const int top = fRowAxis.BodyOffset;
  // The right edge of the last column on screen. With a full extent of 800 scrolled by 400 in a
  // viewport 500 wide it is 400, and unscrolled it is 500. The maximum below keeps the part before
  // the column body included however far the grid is scrolled.
  const int right = std::min(viewport()->width(), fColumnAxis.FullExtent - ViewportPosition().X);
  InvalidateRect(TRect{0, top, std::max(right, fColumnAxis.BodyOffset), viewport()->height()});
}

}  // namespace controls
