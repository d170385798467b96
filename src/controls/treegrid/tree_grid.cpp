/*
 * Couples a grid of rows and columns with a virtual string tree that owns the nodes, their texts
 * and the header, and keeps the two in step both ways. Tree messages reach the grid model first,
 * which adjusts row count and focus and then passes them on to the grid's Listener for columns,
 * options and repainting. In the other direction, selection, scrolling, sizes, clicks and
 * navigation keys go to the tree as messages or setter calls. The flags fSyncingRows,
 * fTreeScrolling and fPendingRowIndexChange mark which side leads, so a change does not echo back.
 * Grid columns are addressed by their present position, the tree by a column's OriginalIndex. Rows
 * map to nodes through one remembered node, which must be forgotten when the tree's rows change.
 */
#include "controls/treegrid/tree_grid.h"

#include "controls/grid/grid_canvas.h"
#include "controls/tree/tree_columns.h"
#include "controls/tree/tree_header.h"
#include "controls/tree/tree_options.h"
#include "controls/treegrid/tree_cells_editor.h"
#include "controls/treegrid/tree_item_cell.h"
#include "rtl/exceptions.h"
#include "rtl/scope_guard.h"

#include <QFontMetrics>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace controls {

namespace {

TTextAlign AlignOf(TAlignment Value) {
  switch (Value) {
    case taRightJustify: return TTextAlign::Trailing;
    case taCenter: return TTextAlign::Center;
    default: return TTextAlign::Leading;
  }
}

TColumnAlignment ColumnAlignOf(TAlignment Value) {
  switch (Value) {
    case taRightJustify: return caRight;
    case taCenter: return caCenter;
    default: return caLeft;
  }
}

template <class T>
void Toggle(TDrunGridOptions& Options, T Option, bool On) {
  if (On)
    Options.Include(Option);
  else
    Options.Exclude(Option);
}

// The tree's key messages carry these codes instead of Qt's key values; keyPressEvent translates
// into them and TreeKeyDown decides by them.
constexpr uint16_t kVkPageUp = 33;
constexpr uint16_t kVkPageDown = 34;
constexpr uint16_t kVkEnd = 35;
constexpr uint16_t kVkHome = 36;
constexpr uint16_t kVkLeft = 37;
constexpr uint16_t kVkUp = 38;
constexpr uint16_t kVkRight = 39;
constexpr uint16_t kVkDown = 40;

// Takes over Shift, Ctrl and Alt; other modifiers, such as Meta, are dropped.
TShiftState ShiftOfModifiers(Qt::KeyboardModifiers Modifiers) {
  TShiftState shift;
  if (Modifiers & Qt::ShiftModifier) shift.Include(ssShift);
  if (Modifiers & Qt::ControlModifier) shift.Include(ssCtrl);
  if (Modifiers & Qt::AltModifier) shift.Include(ssAlt);
  return shift;
}

}  // namespace

// Averages the two colours byte by byte, alpha included, rounding down. 0xFFFFFFFF with 0xFF0078D7
// gives 0xFF7FBBEB: 255 and 0 make 127, 255 and 120 make 187, 255 and 215 make 235. Two opaque
// colours stay opaque, since 255 and 255 make 255.
TAlphaColor BlendTreeSelection(TAlphaColor Color, TAlphaColor With) {
  TAlphaColor result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t a = (Color >> shift) & 0xFF;
    const uint32_t b = (With >> shift) & 0xFF;
    result |= ((a + b) / 2) << shift;
  }
  return result;
}

// ---- the grid model ------------------------------------------------------------

TDrunTreeGridModel::TDrunTreeGridModel(TCustomDrunGrid* Grid)
    : TDrunGridModel(Grid),
      fOwner(Grid),
      fTreeMessageManager(std::make_unique<TMessageManager>()),
      fTree(std::make_unique<TVirtualStringTreeModel>()) {
  fTree->SetIndent(10);
  // A structure change can free or shift the remembered node, so it is forgotten before anything
  // asks for a row again. The rows are set up anew only when the number of visible nodes differs
  // from the grid's; a change among hidden nodes leaves them alone.
  fTree->OnStructureChange = [this](TBaseVirtualTree*, PVirtualNode, TChangeReason) {
    TreeGrid()->ForgetRowNode();
    if (RowCount() != static_cast<int>(fTree->VisibleCount())) InvalidateRowCount();
  };
  fTree->OnSendMessage = [this](const rtl::TPersistent* Sender, TMessageBase& Message, bool) {
    TreeMessage(Sender, Message);
  };
}

// The downcast holds because the tree grid's constructor creates this model with itself as the
// owner.
TCustomDrunTreeGrid* TDrunTreeGridModel::TreeGrid() const { return static_cast<TCustomDrunTreeGrid*>(fOwner); }

TDrunTreeGridModel::~TDrunTreeGridModel() {
  // Both handlers capture this model. They are detached before the message manager and the tree
  // go, so nothing the tree reports while it is destroyed can reach a manager that no longer
  // exists.
  fTree->OnSendMessage = nullptr;
  fTree->OnStructureChange = nullptr;
  fTreeMessageManager.reset();
  fTree.reset();
}

// Lets the model react before the subscribers do: by the time the grid's Listener sees a message,
// the row count and the focus already match the tree. The remembered node is dropped for every
// message, whatever its kind, because any of them may come with changed rows.
void TDrunTreeGridModel::TreeMessage(const rtl::TPersistent* Sender, TMessageBase& Message) {
  TreeGrid()->ForgetRowNode();
  if (dynamic_cast<TStructureChangedMessage*>(&Message) || dynamic_cast<TToggleMessage*>(&Message)) {
    if (RowCount() != static_cast<int>(fTree->VisibleCount())) InvalidateRowCount();
  } else if (auto* changing = dynamic_cast<TFocusChangingMessage*>(&Message)) {
    // The old and new focus are known together only in the changing message. What differs is noted
    // here for FocusChanged, which receives the new node and column alone and clears the flags
    // when it is done.
    fFocusedRowChanging = changing->OldNode() != changing->NewNode();
    fFocusedColChanging = changing->OldColumn() != changing->NewColumn();
  } else if (auto* changed = dynamic_cast<TFocusChangedMessage*>(&Message)) {
    FocusChanged(changed->Node(), changed->Column());
  }
  fTreeMessageManager->SendMessage(Sender, Message);
}

// Takes the tree's visible node count as the grid's row count while keeping the focused row and
// the scroll position as far as the new rows allow.
void TDrunTreeGridModel::InvalidateRowCount() {
  const rtl::UpdateBracket done(*this);
  // Read before the rows pass through 0, when no row could hold the focus.
  const int remembered = FocusedRow();
  TCustomDrunTreeGrid* grid = TreeGrid();
  // Passing through no rows empties the scroll ranges for a moment; the
  // viewport stays where it was (as far as the new rows reach), and the tree
  // hears nothing of the scroll bars' passing moves.
  const TPoint viewport{grid->horizontalScrollBar()->value(), grid->verticalScrollBar()->value()};
  // The former value is put back rather than false, so a call from within another syncing section
  // does not end that section early. While the flag is set, SelectCell leaves the tree's focus
  // alone and scrollContentsBy sends it no scroll messages.
  const bool wasSyncing = grid->fSyncingRows;
  grid->fSyncingRows = true;
  const rtl::ScopeGuard restore([grid, wasSyncing] { grid->fSyncingRows = wasSyncing; });
  grid->SetupRows(0, false);
  const int count = static_cast<int>(fTree->VisibleCount());
  grid->SetupRows(count, false);
  // The focus falls back to the last row when its own is gone: row 9 of 5 remaining rows becomes
  // 4. With no rows the bounds are both -1, which means no focused row.
  SetFocused(FocusedColumn(), std::clamp(remembered, -1, count - 1));
  // A scroll bar clamps to its new range by itself, so a position of 500 with a new maximum of 300
  // ends at 300.
  grid->horizontalScrollBar()->setValue(viewport.X);
  grid->verticalScrollBar()->setValue(viewport.Y);
  // While the tree scrolls first, the grid follows it once it is done.
  if (!grid->fTreeScrolling) grid->SyncTreeOffsets();
  grid->viewport()->update();
}

// Brings the grid's current cell to where the tree's focus went. ToolkitSelectCell leads back into
// SelectCell, which finds the tree already on that node and does not focus it again.
void TDrunTreeGridModel::FocusChanged(PVirtualNode Node, TColumnIndex Column) {
  // The change came from SelectCell, which has already moved the grid; following it here would
  // select the cell a second time.
  if (fPendingRowIndexChange) return;
  BeginUpdate();
  const rtl::ScopeGuard done([this] {
    fFocusedRowChanging = false;
    fFocusedColChanging = false;
    EndUpdate();
  });
  int gridColumn = FocusedColumn();
  TVirtualTreeColumns* columns = fTree->Header()->Columns();
  // The tree names a header column by its index, the grid by its position. With header column 2
  // dragged to the front, Column 2 becomes grid column 0. A column outside the header keeps the
  // grid's current one.
  if (Column >= 0 && Column < columns->Count()) gridColumn = static_cast<int>(columns->Items(Column)->Position());
  if (!fFocusedRowChanging) {
    TreeGrid()->ToolkitSelectCell(TPoint{gridColumn, FocusedRow()});
  } else if (!Node) {
    // Without a focused node there is no cell to select, so the focus is set directly to row -1
    // and the repaint that a selection would bring is asked for here.
    SetFocused(gridColumn, -1);
    TreeGrid()->viewport()->update();
  } else if (static_cast<int>(Node->VisibleIndex) != FocusedRow()) {
    TreeGrid()->ToolkitSelectCell(TPoint{gridColumn, static_cast<int>(Node->VisibleIndex)});
  }
}

// Moves the grid's current cell first and then the tree's focus and selection. Returns false, with
// nothing changed, for an unknown column and for one other than the main column unless extended
// focus is on.
bool TDrunTreeGridModel::SelectCell(int Column, int Row) {
  TTreeColumn* column = TreeGrid()->TreeColumn(Column);
  if (!column) return false;
  const TColumnIndex headerColumn = column->OriginalIndex();
  if (headerColumn != fTree->Header()->MainColumn() && !TreeGrid()->ExtendedFocus()) return false;
  // The qualified call runs the base's version. The grid's override calls this method, so a
  // virtual call would recurse without end.
  const bool selected = TreeGrid()->TCustomDrunGrid::ToolkitSelectCell(TPoint{Column, Row});
  // The rows are being rebuilt and the selection is a passing one; telling the tree would move its
  // focus to a node the user did not choose.
  if (TreeGrid()->fSyncingRows) return selected;
  // While set, the focus messages that the calls below raise are ignored by FocusChanged. The
  // guard clears it on each way out, otherwise the grid would stop following the tree.
  fPendingRowIndexChange = true;
  const rtl::ScopeGuard clear([this] { fPendingRowIndexChange = false; });
  if (fTree->FocusedColumn() != headerColumn) fTree->SetFocusedColumn(headerColumn);
  if (Row < 0) {
    fTree->SetFocusedNode(nullptr);
  } else {
    PVirtualNode focused = fTree->FocusedNode();
    // A node that already has the focus is not focused or selected again, so its selection state
    // stays as the tree has it.
    if (!focused || static_cast<int>(focused->VisibleIndex) != Row) {
      PVirtualNode node = fTree->GetNode(Row);
      fTree->SetFocusedNode(node);
      fTree->SetSelected(node, true);
    }
  }
  return selected;
}

void TDrunTreeGridModel::RebuildOptions() {
  TDrunGridModel::RebuildOptions();
  // Called by the base's constructor too, before the tree exists.
  if (!fTree) return;
  // The header can take column resizing and moving away but not grant them: the base has just
  // rebuilt the options, and this step excludes without ever including.
  const TVTHeaderOptions header = fTree->Header()->Options();
  TGridOptions options = Options();
  if (!header.Contains(hoColumnResize)) options.Exclude(TGridOption::ColumnResize);
  if (!header.Contains(hoDrag)) options.Exclude(TGridOption::ColumnMove);
  SetGridOptions(options);
}

// The pixel by which a tree node is higher than a grid row when row lines are drawn. Every
// conversion between the two heights adds or subtracts it; otherwise grid and tree would drift
// apart by one pixel a row.
int TDrunTreeGridModel::RowLineThickness() const {
  return TreeGrid()->Options().Contains(dgoRowLines) ? 1 : 0;
}

// Rounds up to whole pixels and gives both sides the height: 20.3 becomes a row of 21, and a node
// of 22 with row lines on. fTreeRowHeight is kept because the OnDefaultRowHeight handler answers
// with it from then on.
void TDrunTreeGridModel::SetTreeRowHeight(double Value) {
  const int height = static_cast<int>(std::ceil(Value));
  TreeGrid()->fTreeRowHeight = height;
  SetRowHeight(height);
  const uint32_t wanted = static_cast<uint32_t>(height + RowLineThickness());
  if (fTree->DefaultNodeHeight() != wanted) fTree->SetDefaultNodeHeight(wanted);
  TreeGrid()->Relayout();
}

// ---- the grid -------------------------------------------------------------------

TCustomDrunTreeGrid::TCustomDrunTreeGrid(QWidget* Parent)
    : TCustomDrunGrid(Parent, [](TCustomDrunGrid* Grid) {
        return std::make_unique<TDrunTreeGridModel>(Grid);
      }) {
  TDrunGridOptions options = Options();
  options.Exclude(dgoIndicator);
  SetOptions(options);
  // The rows are as high as the tree's nodes once either side set a height.
  OnDefaultRowHeight = [this](TCustomDrunGrid*, const QFont&, int& RowHeight) {
    if (fTreeRowHeight > 0) RowHeight = fTreeRowHeight;
  };
  SetupRows(0, false);
  // Closed from the start: the column factory asserts on this flag, and AddColumn opens it for the
  // length of a single add.
  fAddColumnAllow = false;
  // The options the tree already has are read once here, since no message will report them; later
  // changes arrive through the subscriptions below.
  OptionsFromHeader();
  OptionsFromTree();
  const auto listener = [this](const rtl::TPersistent* Sender, TMessageBase& Message) { Listener(Sender, Message); };
  TDrunTreeGridModel* model = TreeModel();
  // The ids are kept because the destructor needs each of them to unsubscribe. The row height
  // message is left out here and subscribed in Loaded.
  fAddColumnMessageId = model->SubscribeToMessage(typeid(TAddColumnMessage), listener);
  fUpdateColumnMessageId = model->SubscribeToMessage(typeid(TUpdateColumnMessage), listener);
  fRemoveColumnMessageId = model->SubscribeToMessage(typeid(TRemoveColumnMessage), listener);
  fClearColumnsMessageId = model->SubscribeToMessage(typeid(TClearColumnsMessage), listener);
  fUpdateHeaderMessageId = model->SubscribeToMessage(typeid(TUpdateHeaderMessage), listener);
  fUpdateGridTreeMessageId = model->SubscribeToMessage(typeid(TUpdateGridTreeMessage), listener);
  fInvalidateTreeMessageId = model->SubscribeToMessage(typeid(TInvalidateTreeMessage), listener);
  fInvalidateTreeNodeRectMessageId = model->SubscribeToMessage(typeid(TInvalidateTreeNodeRectMessage), listener);
  fGetTextWidthMessageId = model->SubscribeToMessage(typeid(TGetTextWidthMessage), listener);
  fCell = std::make_unique<TTreeItemCell>(this);
  SyncHeights();
  // Letting go of the slider need not move the bar, so scrollContentsBy would miss it; the end of
  // a drag is reported to the tree separately.
  connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, [this] { ThumbReleased(kMsgVScroll); });
  connect(horizontalScrollBar(), &QScrollBar::sliderReleased, this, [this] { ThumbReleased(kMsgHScroll); });
}

// Pushes the grid's heights into the tree, the opposite way to RowHeightFromTree. A row of 20 with
// row lines gives nodes of 21. The node height is set only when it differs.
void TCustomDrunTreeGrid::SyncHeights() {
  const uint32_t nodeHeight = static_cast<uint32_t>(GetEffectiveRowHeight() + TreeModel()->RowLineThickness());
  if (Tree()->DefaultNodeHeight() != nodeHeight) Tree()->SetDefaultNodeHeight(nodeHeight);
  // The first header item's height, else the device's default.
  const int item = FirstHeaderItemHeight();
  const int header = item > 0 ? item : DefaultHeaderHeight(CurrentDevice());
  Tree()->Header()->SetDefaultHeight(header);
  Tree()->Header()->SetHeight(header);
}

// A null device is treated like a desktop and gets 22.
int TCustomDrunTreeGrid::DefaultHeaderHeight(const TDeviceClass* Device) {
  if (!Device) return 22;
  switch (*Device) {
    case TDeviceClass::Phone:
    case TDeviceClass::MediaPlayer: return 44;
    case TDeviceClass::Tablet: return 27;
    default: return 22;
  }
}

const TCustomDrunTreeGrid::TDeviceClass* TCustomDrunTreeGrid::CurrentDevice() {
  // The terminal runs on desktops only.
  static const TDeviceClass desktop = TDeviceClass::Desktop;
  return &desktop;
}

void TCustomDrunTreeGrid::SetImages(TVTImageList* Value) {
  fImages = Value;
  Tree()->SetImages(fImages);
  viewport()->update();
}

// Finds the image of a cell. OnGetImageIndexEx goes before OnGetImageIndex and may also swap the
// list, which starts as the tree's own. With neither handler Index stays -1, which callers take as
// no image; List may be null. The ghosted answer is not passed on.
void TCustomDrunTreeGrid::CellImage(PVirtualNode Node, TColumnIndex Column, int& Index, TVTImageList*& List) const {
  TVirtualStringTreeModel* tree = Tree();
  Index = -1;
  List = tree->Images();
  bool ghosted = false;
  if (tree->OnGetImageIndexEx)
    tree->OnGetImageIndexEx(tree, Node, ikNormal, Column, ghosted, Index, List);
  else if (tree->OnGetImageIndex)
    tree->OnGetImageIndex(tree, Node, ikNormal, Column, ghosted, Index);
}

void TCustomDrunTreeGrid::changeEvent(QEvent* Event) {
  TCustomDrunGrid::changeEvent(Event);
  if (Event->type() == QEvent::EnabledChange) Tree()->SetEnabled(isEnabled());
}

// Writes the grid's new column order into the tree's header. OriginalIndex stays with a column
// when it moves, so it names the header column whose position must now be i. With header column 2
// dragged to the front, i = 0 finds OriginalIndex 2 and gives that column position 0. Positions
// are read anew in each round, so those that already agree are left alone.
void TCustomDrunTreeGrid::DoColumnMoved(int Index) {
  TVirtualTreeColumns* columns = Tree()->Header()->Columns();
  for (int i = 0; i < Columns()->Count(); ++i) {
    TTreeColumn* column = TreeColumn(i);
    if (column && column->OriginalIndex() >= 0 && column->OriginalIndex() < columns->Count() &&
        static_cast<int>(columns->Items(column->OriginalIndex())->Position()) != i)
      columns->Items(column->OriginalIndex())->SetPosition(static_cast<TColumnPosition>(i));
  }
  TCustomDrunGrid::DoColumnMoved(Index);
}

TCustomDrunTreeGrid::~TCustomDrunTreeGrid() {
  // Unsubscribing comes first, so what the editor and the tree report below no longer reaches
  // Listener in a grid that is going away.
  TDrunTreeGridModel* model = TreeModel();
  model->Unsubscribe(typeid(TAddColumnMessage), fAddColumnMessageId);
  model->Unsubscribe(typeid(TUpdateColumnMessage), fUpdateColumnMessageId);
  model->Unsubscribe(typeid(TRemoveColumnMessage), fRemoveColumnMessageId);
  model->Unsubscribe(typeid(TClearColumnsMessage), fClearColumnsMessageId);
  model->Unsubscribe(typeid(TUpdateHeaderMessage), fUpdateHeaderMessageId);
  model->Unsubscribe(typeid(TUpdateGridTreeMessage), fUpdateGridTreeMessageId);
  model->Unsubscribe(typeid(TInvalidateTreeMessage), fInvalidateTreeMessageId);
  model->Unsubscribe(typeid(TInvalidateTreeNodeRectMessage), fInvalidateTreeNodeRectMessageId);
  model->Unsubscribe(typeid(TGetTextWidthMessage), fGetTextWidthMessageId);
  model->Unsubscribe(typeid(TUpdateRowHeigthMessage), fUpdateRowHeigthMessageId);
  if (fEditor) {
    // Ends the edit while the tree still exists: Finish gives the tree its OnCreateEditor back and
    // marks the editor finished, so the editor's destructor, which runs later, does not touch the
    // tree.
    fEditor->Finish();
  }
  // The tree still reports to the model, and the model calls into this grid. Emptying it here lets
  // those calls find the grid whole, before the base's destructor starts.
  Tree()->Clear();
}

// May be called repeatedly: the size is synced each time, the subscription is made once. Until
// then the tree's row height messages do not change the grid's rows, and header clicks are left to
// the base (see DoClickCell).
void TCustomDrunTreeGrid::Loaded() {
  // The tree is as large as the grid's data area from now on.
  SyncTreeSize();
  if (fLoaded) return;
  fLoaded = true;
  fUpdateRowHeigthMessageId = TreeModel()->SubscribeToMessage(
      typeid(TUpdateRowHeigthMessage),
      [this](const rtl::TPersistent* Sender, TMessageBase& Message) { Listener(Sender, Message); });
}

// Looks up by present position, not by header index. Null for a position out of range or a column
// of another class, which callers test for.
TTreeColumn* TCustomDrunTreeGrid::TreeColumn(int Position) const {
  if (Position < 0 || Position >= Columns()->Count()) return nullptr;
  return dynamic_cast<TTreeColumn*>(Columns()->Items(Position));
}

// Makes the columns of the collection, but asserts that AddColumn is the one asking. Columns are
// added to the tree's header and the grid mirrors them; one added to the grid directly would have
// no header column behind it.
rtl::TCollection::ItemFactory TCustomDrunTreeGrid::ColumnClass() const {
  return [this]() -> std::unique_ptr<rtl::TCollectionItem> {
    VYX_ASSERT(fAddColumnAllow, "Using Header.Columns property for add new Column");
    return CreateTreeColumn();
  };
}

// Both options are needed before a column other than the main one can take the focus.
bool TCustomDrunTreeGrid::ExtendedFocus() const {
  const TStringTreeOptions* options = Tree()->TreeOptions();
  return options->SelectionOptions().Contains(toExtendedFocus) && options->MiscOptions().Contains(toGridExtensions);
}

// Overrides the base so that selections made through this call also reach the tree, by way of the
// model.
bool TCustomDrunTreeGrid::ToolkitSelectCell(const TPoint& Cell) { return TreeModel()->SelectCell(Cell.X, Cell.Y); }

// Applies to the grid what the tree reports. The model forwards a message here after its own
// reaction, and a kind not listed is ignored.
void TCustomDrunTreeGrid::Listener(const rtl::TPersistent* Sender, TMessageBase& Message) {
  if (dynamic_cast<TAddColumnMessage*>(&Message)) {
    AddColumn();
  } else if (auto* update = dynamic_cast<TUpdateColumnMessage*>(&Message)) {
    TVirtualTreeColumns* columns = Tree()->Header()->Columns();
    // This value is a header index and is turned into a position below, whereas the one in the
    // remove message is used as a position directly.
    const int index = static_cast<int>(update->Value());
    if (index < 0 || index >= columns->Count()) return;
    const TVirtualTreeColumn* header = columns->Items(index);
    if (TTreeColumn* column = TreeColumn(static_cast<int>(header->Position()))) CopyColumnSettings(column, header);
  } else if (auto* remove = dynamic_cast<TRemoveColumnMessage*>(&Message)) {
    const int position = static_cast<int>(remove->Value());
    if (position >= 0 && position < Columns()->Count()) Columns()->Delete(position);
  } else if (dynamic_cast<TClearColumnsMessage*>(&Message)) {
    const rtl::UpdateBracket done(*this);
    // Deleting from the end keeps the indexes of the remaining columns valid.
    for (int i = Columns()->Count() - 1; i >= 0; --i) Columns()->Delete(i);
  } else if (dynamic_cast<TUpdateHeaderMessage*>(&Message)) {
    OptionsFromHeader();
  } else if (dynamic_cast<TUpdateGridTreeMessage*>(&Message)) {
    OptionsFromTree();
  } else if (dynamic_cast<TInvalidateTreeMessage*>(&Message)) {
    InvalidateRows();
  } else if (auto* rect = dynamic_cast<TInvalidateTreeNodeRectMessage*>(&Message)) {
    InvalidateNodeRect(rect->Value());
  } else if (auto* width = dynamic_cast<TGetTextWidthMessage*>(&Message)) {
    // The tree has no font metrics of its own here; the message carries the text in and the width,
    // measured in the grid's font, back out.
    width->SetWidth(static_cast<float>(QFontMetricsF(Font()).horizontalAdvance(width->Value())));
  } else if (dynamic_cast<TUpdateRowHeigthMessage*>(&Message)) {
    RowHeightFromTree();
  }
}

void TCustomDrunTreeGrid::AddColumn() {
  TTreeColumn* column = nullptr;
  {
    // The guard closes the permission again even if the add throws, so no later add slips past the
    // assertion in ColumnClass.
    fAddColumnAllow = true;
    const rtl::ScopeGuard clear([this] { fAddColumnAllow = false; });
    column = static_cast<TTreeColumn*>(Columns()->Add());
  }
  // Fixed at creation, when the index in the grid still names the header column. From here on it
  // is the key for texts, images and events, whatever position the column moves to.
  column->fOriginalIndex = column->Index();
  TVirtualTreeColumns* columns = Tree()->Header()->Columns();
  if (column->fOriginalIndex < columns->Count()) CopyColumnSettings(column, columns->Items(column->fOriginalIndex));
}

// Copies one way, from header to grid column. The alignment is stored twice in different types:
// fHorzAlign is what RenderCell draws text by, the other is the grid column's own property.
void TCustomDrunTreeGrid::CopyColumnSettings(TTreeColumn* Column, const TVirtualTreeColumn* From) {
  Column->SetCaption(From->Text());
  Column->SetWidth(From->Width());
  Column->fHorzAlign = AlignOf(From->Alignment());
  Column->SetAlignment(ColumnAlignOf(From->Alignment()));
  const TVTColumnOptions options = From->Options();
  Column->fEnabled = options.Contains(coEnabled);
  Column->fCanFocus = options.Contains(coAllowFocus);
  TDrunColumnOptions gridOptions = Column->Options();
  if (options.Contains(coVisible))
    gridOptions.Include(dcoVisible);
  else
    gridOptions.Exclude(dcoVisible);
  Column->SetOptions(gridOptions);
  // A column may have no model column yet; then there is no caption to align. Without
  // coUseCaptionAlignment the caption follows the cells, so fHorzAlign must be set before this
  // point.
  if (TDrunGridModelColumn* model = Column->GridModelColumn())
    model->HeaderHorzAlign =
        options.Contains(coUseCaptionAlignment) ? AlignOf(From->CaptionAlignment()) : Column->fHorzAlign;
}

void TCustomDrunTreeGrid::OptionsFromHeader() {
  const TVTHeaderOptions header = Tree()->Header()->Options();
  TDrunHeaderOptions options = Header()->Options();
  if (header.Contains(hoVisible))
    options.Include(dhoVisible);
  else
    options.Exclude(dhoVisible);
  Header()->SetOptions(options);
  // Must come before the header items are refreshed, since RefreshHeaderItems reads the model's
  // options and does nothing while the header is off.
  TreeModel()->RebuildOptions();
  RefreshHeaderItems();
}

void TCustomDrunTreeGrid::RefreshHeaderItems() {
  if (!TreeModel()->Options().Contains(TGridOption::Header) || ColCount() == 0) return;
  const TVTHeader* header = Tree()->Header();
  // While columns are being added or removed the two counts can differ, so only the columns both
  // sides have are touched.
  const int count = std::min(header->Columns()->Count(), ColCount());
  bool changed = false;
  for (int i = 0; i < count; ++i) {
    TDrunGridModelColumn* item = Model()->Column(i);
    // Compared before the height is overwritten on the next line. Swapping the two would hide the
    // change and leave out the relayout.
    changed = changed || item->HeaderItemHeight != header->Height();
    item->HeaderItemHeight = header->Height();
    item->HeaderShowHint = header->Options().Contains(hoShowHint);
  }
  if (changed) Relayout();
}

// The first column's own height, or the model's header height if that is not positive. Returns 0
// without columns, which makes SyncHeights use the device's default.
int TCustomDrunTreeGrid::FirstHeaderItemHeight() const {
  if (ColCount() == 0) return 0;
  const int given = Model()->Column(0)->HeaderItemHeight;
  return given > 0 ? given : Model()->HeaderHeight();
}

void TCustomDrunTreeGrid::OptionsFromTree() {
  const TStringTreeOptions* tree = Tree()->TreeOptions();
  TDrunGridOptions options = Options();
  // Taken before the toggles, to tell below whether the row lines have just come on.
  const bool hadRowLines = options.Contains(dgoRowLines);
  Toggle(options, dgoRowLines, tree->PaintOptions().Contains(toShowHorzGridLines));
  Toggle(options, dgoColLines, tree->PaintOptions().Contains(toShowVertGridLines));
  Toggle(options, dgoRowHilight, tree->SelectionOptions().Contains(toFullRowSelect));
  fEditing = tree->MiscOptions().Contains(toEditable);
  fAlwaysShowSelection = !tree->PaintOptions().Contains(toHideSelection);
  fReadOnly = tree->MiscOptions().Contains(toReadOnly);
  SetOptions(options);
  const bool rowLines = options.Contains(dgoRowLines);
  // Line thickness is part of the node height, so lines switched on turn nodes of 20 into 21 and
  // lines switched off turn them back. The sync is left out only when lines were on and stay on.
  // It has to follow SetOptions, because RowLineThickness reads the grid's options.
  if ((rowLines && !hadRowLines) || !rowLines) SyncHeights();
}

// Takes a node height set on the tree as the grid's row height: 25 with row lines gives rows of
// 24. Equal heights return early, which also stops the echo when the grid itself set the node
// height.
void TCustomDrunTreeGrid::RowHeightFromTree() {
  const int line = TreeModel()->RowLineThickness();
  const int nodeHeight = static_cast<int>(Tree()->DefaultNodeHeight());
  if (nodeHeight == GetEffectiveRowHeight() + line) return;
  fTreeRowHeight = nodeHeight - line;
  Model()->SetRowHeight(fTreeRowHeight);
  Relayout();
}

// Maps a visible row to its node. Painting asks for neighbouring rows over and over, so the last
// answer is kept and a near row is reached by walking from it. The result holds until
// ForgetRowNode is called. Null for a negative row or one past the end.
PVirtualNode TCustomDrunTreeGrid::GetNode(int Row) {
  if (Row < 0) return nullptr;
  TVirtualStringTreeModel* tree = Tree();
  if (fRowNode && Row == fRowNodeRow) return fRowNode;
  PVirtualNode node = nullptr;
  constexpr int kMaxSteps = 256;
  // With row 100 remembered, row 101 takes one step and row 356 takes 256; row 400 is too far and
  // the tree is asked instead. The walk stops early when the visible nodes run out.
  if (fRowNode && Row > fRowNodeRow && Row - fRowNodeRow <= kMaxSteps) {
    node = fRowNode;
    for (int row = fRowNodeRow; node && row < Row; ++row) node = tree->GetNextVisible(node);
  } else if (fRowNode && Row < fRowNodeRow && fRowNodeRow - Row <= kMaxSteps) {
    node = fRowNode;
    for (int row = fRowNodeRow; node && row > Row; --row) node = tree->GetPreviousVisible(node);
  } else {
    node = tree->GetNode(Row);
  }
  fRowNode = node;
  // A failed lookup also clears the memory, so the next call starts from the tree and not from a
  // null node.
  fRowNodeRow = node ? Row : -1;
  return node;
}

// An unknown column or a row without a node reads as an empty text.
QString TCustomDrunTreeGrid::GetValue(int Column, int Row) {
  TTreeColumn* column = TreeColumn(Column);
  PVirtualNode node = GetNode(Row);
  if (!column || !node) return QString();
  return Tree()->GetText(node, column->OriginalIndex());
}

void TCustomDrunTreeGrid::SetValue(int Column, int Row, const QString& Value) {
  TTreeColumn* column = TreeColumn(Column);
  PVirtualNode node = GetNode(Row);
  if (!column || !node) return;
  // The header column the grid column was made for, also after a column move.
  Tree()->SetText(node, column->OriginalIndex(), Value);
  viewport()->update();
}

// Gives grid column and header column the same width, rounded up: 120.2 becomes 121. Either side
// is written only when it differs, so a width that comes back from the other side ends the
// exchange. A column without a matching header column is still resized in the grid.
void TCustomDrunTreeGrid::ColumnResize(TTreeColumn* Column, double Width) {
  if (!Column) return;
  TVirtualTreeColumns* columns = Tree()->Header()->Columns();
  const int rounded = static_cast<int>(std::ceil(Width));
  if (Column->Width() != rounded) Column->SetWidth(rounded);
  if (Column->OriginalIndex() < 0 || Column->OriginalIndex() >= columns->Count()) return;
  TVirtualTreeColumn* header = columns->Items(Column->OriginalIndex());
  if (header->Width() != rounded) header->SetWidth(rounded);
}

void TCustomDrunTreeGrid::DoColumnSized(int Index) {
  if (TTreeColumn* column = TreeColumn(Index)) ColumnResize(column, column->Width());
  TCustomDrunGrid::DoColumnSized(Index);
}

void TCustomDrunTreeGrid::mousePressEvent(QMouseEvent* Event) {
  // Position, modifiers and button are remembered because DoClickCell receives the cell alone, yet
  // the tree's click handlers want them too. A button other than right or middle counts as left.
  fLastMouse = TPoint{static_cast<int>(std::ceil(Event->position().x())), static_cast<int>(std::ceil(Event->position().y()))};
  fLastShift = ShiftOfModifiers(Event->modifiers());
  fLastButton = Event->button() == Qt::RightButton ? mbRight : Event->button() == Qt::MiddleButton ? mbMiddle : mbLeft;
  // Only left presses below the header are sent on; header clicks reach the tree through
  // DoClickCell.
  if (Event->button() == Qt::LeftButton && fLastMouse.Y >= RowAxis().BodyOffset) {
    // Into the tree's client area (below the header); the tree adds its own
    // offsets, which follow the grid's viewport.
    DispatchMouseMessage(Tree(), kMsgLeftButtonDown, fLastShift, fLastMouse.X - ColumnAxis().BodyOffset,
                         fLastMouse.Y - RowAxis().BodyOffset);
  }
  TCustomDrunGrid::mousePressEvent(Event);
}

// The tree's options decide here whether a double click may edit. The column handler runs before
// the base's step and the general one after it. The delayed ShowEditor is tied to this grid, so it
// does not run if the grid is destroyed in the meantime, and it checks the permission again when
// it does.
void TCustomDrunTreeGrid::mouseDoubleClickEvent(QMouseEvent* Event) {
  const TPoint cell = GetCellAtPoint(
      TPoint{static_cast<int>(Event->position().x()), static_cast<int>(Event->position().y())});
  TTreeColumn* column = IsValidCell(cell) ? TreeColumn(cell.X) : nullptr;
  if (column) {
    fAllowCellEditor = Tree()->TreeOptions()->MiscOptions().Contains(toEditOnDblClick);
    if (Tree()->OnColumnDblClick) Tree()->OnColumnDblClick(Tree(), column->OriginalIndex(), fLastShift);
  }
  TCustomDrunGrid::mouseDoubleClickEvent(Event);
  if (Tree()->OnDblClick) Tree()->OnDblClick(Tree());
  // Opened once the click's own events are through, so the release does not take its focus away.
  if (column && fAllowCellEditor) QTimer::singleShot(0, this, [this] { ShowEditor(); });
}

void TCustomDrunTreeGrid::wheelEvent(QWheelEvent* Event) {
  TCustomDrunGrid::wheelEvent(Event);
  // With nothing to scroll vertically the tree is not told of the wheel, and the event keeps the
  // state the base gave it.
  if (!verticalScrollBar()->isVisible()) return;
  bool handled = false;
  DispatchWheelMessage(Tree(), kMsgMouseWheel, ShiftOfModifiers(Event->modifiers()), Event->angleDelta().y(),
                       handled);
  // The tree's answer decides whether the wheel turn is used up or goes on to the parent widget.
  Event->setAccepted(handled);
  // The grid scrolled by its own step; the tree shows what the grid shows.
  SyncTreeOffsets();
}

void TCustomDrunTreeGrid::resizeEvent(QResizeEvent* Event) {
  TCustomDrunGrid::resizeEvent(Event);
  SyncTreeSize();
}

void TCustomDrunTreeGrid::showEvent(QShowEvent* Event) {
  TCustomDrunGrid::showEvent(Event);
  SyncTreeSize();
  SyncHeights();
}

// Gives the tree the grid's scroll steps and data area. A viewport of 800 x 600 with body offsets
// of 0 and 22 makes a client area of 800 x 578.
void TCustomDrunTreeGrid::SyncTreeSize() {
  TVirtualStringTreeModel* tree = Tree();
  TScrollBarOptions* bars = tree->ScrollBarOptions();
  bars->SetHorizontalIncrement(static_cast<TVTScrollIncrement>(horizontalScrollBar()->singleStep()));
  bars->SetVerticalIncrement(static_cast<TVTScrollIncrement>(verticalScrollBar()->singleStep()));
  const int width = std::max(0, viewport()->width() - ColumnAxis().BodyOffset);
  const int height = std::max(0, viewport()->height() - RowAxis().BodyOffset);
  // The size message goes out only for a real change, so frequent callers such as showEvent and
  // CellClick cost little.
  if (tree->ClientWidth() != width || tree->ClientHeight() != height) {
    tree->SetClientWidth(width);
    tree->SetClientHeight(height);
    // The message holds 16-bit sizes. Larger ones are capped at 65535 instead of wrapping round to
    // a small number; the setters above got the full values.
    DispatchSizeMessage(tree, kMsgSize, static_cast<uint16_t>(std::min(width, 0xFFFF)),
                        static_cast<uint16_t>(std::min(height, 0xFFFF)));
  }
  // Last, because how far the offsets may go depends on the client size just set (see
  // TreeViewport::MoveTo).
  SyncTreeOffsets();
}

void TCustomDrunTreeGrid::scrollContentsBy(int DX, int DY) {
  TCustomDrunGrid::scrollContentsBy(DX, DY);
  const TPoint now{horizontalScrollBar()->value(), verticalScrollBar()->value()};
  // When the tree scrolls first, or the rows are being rebuilt, the move is not the user's on the
  // bars; sending it on would scroll the tree a second time.
  if (!fTreeScrolling && !fSyncingRows) {
    if (now.Y != fLastViewportPosition.Y) ScrollBarChanged(kMsgVScroll, now.Y > fLastViewportPosition.Y);
    if (now.X != fLastViewportPosition.X) ScrollBarChanged(kMsgHScroll, now.X > fLastViewportPosition.X);
  }
  // Recorded for suppressed moves too. Otherwise the next real scroll would be compared with an
  // outdated position and could be reported in the wrong direction.
  fLastViewportPosition = now;
}

void TCustomDrunTreeGrid::ScrollBarChanged(uint32_t Message, bool Grew) {
  QScrollBar* bar = Message == kMsgVScroll ? verticalScrollBar() : horizontalScrollBar();
  // While the slider is held the tree receives code 5 with the bar's value; any other move is sent
  // as one line, 1 when the value grew and 0 when it shrank.
  if (bar->isSliderDown())
    DispatchScrollMessage(Tree(), Message, 5, bar->value());
  else
    DispatchScrollMessage(Tree(), Message, Grew ? 1 : 0, bar->value());
  // A jump of more than one line (a page, a wheel turn, a row scrolled into
  // view) would leave the tree a line short: it takes the grid's position.
  SyncTreeOffsets();
}

// Closes a drag with code 4 after the code 5 messages ScrollBarChanged sent on the way, then
// aligns the tree with the bar's final value.
void TCustomDrunTreeGrid::ThumbReleased(uint32_t Message) {
  QScrollBar* bar = Message == kMsgVScroll ? verticalScrollBar() : horizontalScrollBar();
  DispatchScrollMessage(Tree(), Message, 4, bar->value());
  SyncTreeOffsets();
}

// Bars count up from 0 while tree offsets run from 0 down, hence the sign: a bar at 40 means an
// offset of -40. Equal offsets are not set again.
void TCustomDrunTreeGrid::SyncTreeOffsets() {
  TVirtualStringTreeModel* tree = Tree();
  const TPoint wanted{-horizontalScrollBar()->value(), -verticalScrollBar()->value()};
  if (tree->OffsetXY() != wanted) tree->SetOffsetXY(wanted);
}

// Repaints the row under the rectangle's top left corner. R lies in the tree's client area, whose
// offset may differ from the grid's position for a moment, so the point goes through content
// coordinates. With Top 20, row lines, a tree offset of -100, a bar at 100 and a body offset of
// 22: 20 + 1 + 1 + 100 = 122, then 122 + 22 - 100 = 44. The added pixels move the point off the
// row's border.
void TCustomDrunTreeGrid::InvalidateNodeRect(const TRect& R) {
  ForgetRowNode();
  const int line = TreeModel()->RowLineThickness();
  // Back to the content (the tree's client point without its offsets), then to the grid.
  const int contentX = R.Left + line + 1 - Tree()->OffsetX();
  const int contentY = R.Top + line + 1 - Tree()->OffsetY();
  const TPoint point{contentX + ColumnAxis().BodyOffset - horizontalScrollBar()->value(),
                     contentY + RowAxis().BodyOffset - verticalScrollBar()->value()};
  const int row = GetRowAtPoint(point);
  // A node scrolled out of the rows' area yields a negative row and needs no repaint.
  if (row >= 0) InvalidateRow(row);
}

// Navigation keys are translated for the tree and always count as handled. Of the rest, F2 and
// printable characters try to open the editor, and whatever is left goes to the base.
void TCustomDrunTreeGrid::keyPressEvent(QKeyEvent* Event) {
  uint16_t key = 0;
  switch (Event->key()) {
    case Qt::Key_PageUp: key = kVkPageUp; break;
    case Qt::Key_PageDown: key = kVkPageDown; break;
    case Qt::Key_End: key = kVkEnd; break;
    case Qt::Key_Home: key = kVkHome; break;
    case Qt::Key_Left: key = kVkLeft; break;
    case Qt::Key_Up: key = kVkUp; break;
    case Qt::Key_Right: key = kVkRight; break;
    case Qt::Key_Down: key = kVkDown; break;
    default: {
      const QString typed = Event->text();
      // Ctrl combinations are commands, not typing, and must not open the editor.
      const bool printable = !typed.isEmpty() && typed.at(0).isPrint() && !(Event->modifiers() & Qt::ControlModifier);
      if (Event->key() == Qt::Key_F2 || printable) {
        if (TreeModel()->FocusedColumn() >= 0) fAllowCellEditor = true;
        // ShowEditor leaves the whole text selected, which is why a character sent on replaces it,
        // while F2 just shows the text. If the editor is refused, the key falls through to the
        // base.
        if (ShowEditor()) {
          // The typed character replaces the cell's text, as typing into a cell does.
          if (printable) QApplication::sendEvent(fEditor, Event);
          return;
        }
      }
      TCustomDrunGrid::keyPressEvent(Event);
      return;
    }
  }
  const QString text = Event->text();
  QChar keyChar = text.isEmpty() ? QChar(0) : text.at(0);
  TreeKeyDown(key, keyChar, ShiftOfModifiers(Event->modifiers()));
  Event->accept();
}

// Lets the tree scroll first and then moves the bar to match, the reverse of ScrollBarChanged. The
// flag keeps the bar's move from being sent to the tree again. The offset is negated: -60 in the
// tree puts the bar at 60.
void TCustomDrunTreeGrid::ScrollTree(uint32_t Message, int16_t Code) {
  fTreeScrolling = true;
  const rtl::ScopeGuard done([this] { fTreeScrolling = false; });
  DispatchScrollMessage(Tree(), Message, Code, verticalScrollBar()->value());
  // The grid shows what the tree scrolled to.
  if (Message == kMsgVScroll)
    verticalScrollBar()->setValue(-Tree()->OffsetY());
  else
    horizontalScrollBar()->setValue(-Tree()->OffsetX());
}

void TCustomDrunTreeGrid::TreeKeyDown(uint16_t& Key, QChar& KeyChar, TShiftState Shift) {
  // The moves below go by the key as it arrived. A handler that changes Key affects what
  // ToolkitKeyDown receives, not where the tree goes.
  const uint16_t entry = Key;
  TDrunTreeGridModel* model = TreeModel();
  if (model->FocusedColumn() >= 0) fAllowCellEditor = true;
  if (model->FOnKeyDown) model->FOnKeyDown(Tree(), Key, Shift);
  if (KeyChar != QChar(0) && model->FOnKeyPress) model->FOnKeyPress(Tree(), KeyChar);
  const bool ctrl = Shift.Contains(ssCtrl);
  // Without Ctrl these keys belong to the tree: it moves its focus and FocusChanged brings the
  // grid along. Passing them to ToolkitKeyDown as well could move the cell twice.
  const bool plainNavigation = !ctrl && (entry == kVkEnd || entry == kVkHome || entry == kVkLeft ||
                                         entry == kVkUp || entry == kVkRight || entry == kVkDown);
  if (!plainNavigation) ToolkitKeyDown(Key, KeyChar, Shift);
  // In an empty grid the key is left as it is and not marked as used.
  if (ColCount() == 0 || RowCount() == 0 || entry == 0) return;
  const auto toTree = [&] { DispatchKeyMessage(Tree(), kMsgKeyDown, Shift, entry, KeyChar.unicode()); };
  // The distance from one row to the next, line included: rows of 20 with a line of 1 give 21.
  const int rowStep = GetEffectiveRowHeight() + RowAxis().LineExtent;
  const bool bottomBelow = verticalScrollBar()->value() < verticalScrollBar()->maximum();
  switch (entry) {
    case kVkPageUp:
      ScrollTree(kMsgVScroll, 2);
      if (ctrl) toTree();
      break;
    case kVkPageDown:
      // At the bottom Ctrl+PageDown has nothing left to scroll, yet the key still goes to the tree
      // below.
      if (!ctrl || bottomBelow) ScrollTree(kMsgVScroll, 3);
      if (ctrl) toTree();
      break;
    case kVkEnd:
    case kVkHome:
    case kVkLeft:
    case kVkUp:
    case kVkRight:
    case kVkDown:
      // Without Ctrl the tree moves the focus and the grid then scrolls the new cell into view.
      // With Ctrl the view scrolls and the focus stays.
      if (!ctrl) {
        toTree();
        if (IsValidCell(Current())) ScrollIntoView(Current());
      } else if (entry == kVkEnd) {
        ScrollTree(kMsgVScroll, 7);
      } else if (entry == kVkHome) {
        ScrollTree(kMsgVScroll, 6);
      } else if (entry == kVkUp) {
        // Scrolls only if at least one whole row is hidden above: with a step of 21, a bar at 10
        // stays where it is.
        if (verticalScrollBar()->value() >= rowStep) ScrollTree(kMsgVScroll, 0);
      } else if (entry == kVkDown) {
        if (bottomBelow) ScrollTree(kMsgVScroll, 1);
      } else if (entry == kVkLeft) {
        // The column at the left edge of the data area tells whether anything lies further left;
        // if it is column 0, no scroll is sent.
        if (GetColAtPoint(TPoint{ColumnAxis().BodyOffset, 0}) > 0) ScrollTree(kMsgHScroll, 0);
      } else if (horizontalScrollBar()->value() < horizontalScrollBar()->maximum()) {
        ScrollTree(kMsgHScroll, 1);
      }
      break;
    default:
      return;
  }
  // Zero tells the caller that the key has been used.
  Key = 0;
}

void TCustomDrunTreeGrid::DoClickCell(TPoint& Cell) {
  TTreeColumn* column = TreeColumn(Cell.X);
  TVirtualStringTreeModel* tree = Tree();
  // A negative row is the header.
  if (Cell.Y < 0) {
    if (!fLoaded) {
      TCustomDrunGrid::DoClickCell(Cell);
      return;
    }
    // A loaded grid's header click goes to the tree alone, with the header column clicked.
    if (column && tree->OnHeaderClick)
      tree->OnHeaderClick(tree->Header(), column->OriginalIndex(), fLastButton, fLastShift, fLastMouse.X,
                          fLastMouse.Y);
    return;
  }
  // Runs before the handlers, so they see the tree with the clicked node already expanded or
  // collapsed.
  CellClick(Cell.X, Cell.Y, fLastMouse);
  // Decided anew by every click in the rows, so a permission left over from a key or a double
  // click does not carry over.
  fAllowCellEditor = tree->TreeOptions()->MiscOptions().Contains(toEditOnClick);
  if (column && tree->OnColumnClick) tree->OnColumnClick(tree, column->OriginalIndex(), fLastShift);
  TCustomDrunGrid::DoClickCell(Cell);
}

// Passes the click to the tree cell, which exists in the main column alone; clicks in other
// columns have no effect here.
void TCustomDrunTreeGrid::CellClick(int Column, int Row, const TPoint& Point) {
  TTreeColumn* column = TreeColumn(Column);
  if (!column || column->OriginalIndex() != Tree()->Header()->MainColumn()) return;
  const TRect bounds = GetActualCellBounds(TPoint{Column, Row});
  // Expanding changes the rows and so the scroll bars' steps.
  if (fCell->Click(GetNode(Row), bounds, Point)) SyncTreeSize();
}

// ---- editing ----------------------------------------------------------------------

bool TCustomDrunTreeGrid::ShowEditor() {
  // An editor that is already open counts as success, so a caller may send typed keys to it.
  if (fEditor) return true;
  const TPoint cell = Current();
  TTreeColumn* column = TreeColumn(cell.X);
  PVirtualNode node = GetNode(cell.Y);
  // Every condition must hold: the tree is editable and not read-only, the last click or key
  // permitted editing, and the current cell has both a column and a node.
  if (!fEditing || fReadOnly || !fAllowCellEditor || !column || !node) return false;
  TTreeItemCellsEditor* editor = nullptr;
  if (OnCreateCustomEditor) OnCreateCustomEditor(this, cell.X, editor);
  if (!editor) editor = new TTreeItemCellsEditor(this, cell.X, cell.Y);  // freed by EditorDone
  // Set before EditNode, since the tree may show or leave the editor during that call and
  // EditorDone ignores an editor that is not this one.
  fEditor = editor;
  // Setting the text by code does not raise textEdited, so the editor still counts as unmodified.
  editor->setText(GetValue(cell.X, cell.Y));
  editor->setGeometry(ToQRect(GetActualCellBounds(cell)));
  // The tree asks its OnCreateEditor for a link, and the editor's constructor has hooked that
  // event to hand out a link to itself. If the tree refuses, the pointer is cleared before the
  // delete so that nothing finds a dead editor, and the destructor unhooks the event.
  if (!Tree()->EditNode(node, column->OriginalIndex())) {
    fEditor = nullptr;
    delete editor;
    return false;
  }
  editor->show();
  editor->setFocus();
  editor->selectAll();
  return true;
}

// Grants the permission that a click or F2 would, then opens the editor; a read-only or
// non-editable tree still refuses.
bool TCustomDrunTreeGrid::EditFocusedCell() {
  if (TreeModel()->FocusedColumn() >= 0) fAllowCellEditor = true;
  return ShowEditor();
}

// The single end of an edit, called by the editor's Finish. It stores the text, closes the tree's
// edit, and then puts the editor away.
void TCustomDrunTreeGrid::EditorDone(TTreeItemCellsEditor* Editor, bool Accepted) {
  if (Editor != fEditor) return;
  // Cleared first, so a call that comes back in while the edit is being closed finds no editor and
  // returns.
  fEditor = nullptr;
  if (Accepted) SetValue(Editor->Column(), Editor->Row(), Editor->text());
  if (Tree()->IsEditing()) {
    if (Accepted)
      Tree()->EndEditNode();
    else
      Tree()->CancelEditNode();
  }
  // The permission covers one edit; the next one needs a new click or key.
  fAllowCellEditor = false;
  // Asked before hiding, since a hidden widget loses the focus. The grid takes the focus back only
  // from the editor; if the user went to another control, it stays there.
  const bool hadFocus = Editor->hasFocus();
  Editor->hide();
  // This often runs inside the editor's own key or focus handler, so deleting it at once would
  // destroy an object still in use.
  Editor->deleteLater();
  if (hadFocus) setFocus();
}

// ---- painting ---------------------------------------------------------------------

bool TCustomDrunTreeGrid::SelectionFill(int Column, int Row, TAlphaColor& Fill) {
  const TStringTreeOptions* options = Tree()->TreeOptions();
  const bool fullRow = options->SelectionOptions().Contains(toFullRowSelect);
  const bool hideSelection = options->PaintOptions().Contains(toHideSelection);
  // Without full row or multiple selection, a tree that hides its selection gets no fill at all.
  if (!fullRow && !options->SelectionOptions().Contains(toMultiSelect) && hideSelection) return false;
  PVirtualNode node = GetNode(Row);
  if (!node || !Tree()->GetSelected(node)) return false;
  const bool inColumn = fullRow || Column == Current().X;
  // The grid class that forms use shows the selection of an unfocused grid
  // in the plain colour only; the base classes always tell the focused node.
  if (!hideSelection && dynamic_cast<const TVirtualStringTreeGrid*>(this) && !hasFocus()) {
    if (inColumn) Fill = BlendTreeSelection(Fill, kTreeSelectionColor);
  } else if (inColumn) {
    Fill = BlendTreeSelection(Fill, node == Tree()->FocusedNode() ? kTreeFocusedSelectionColor : kTreeSelectionColor);
  }
  return true;
}

// Places image and text of a cell outside the main column. In a cell 100 wide and 20 high with
// text, the 16 pixel image covers 2 to 18 across and down, and the text starts at 22. Without text
// the image is centred, from 42 to 58. An empty rectangle means there is nothing to draw.
void TCustomDrunTreeGrid::PlainCellLayout(const TRect& Bounds, int Column, int Row, TRect& ImageRect,
                                           TRect& TextRect) {
  ImageRect = TRect{};
  TextRect = Bounds;
  TTreeColumn* column = TreeColumn(Column);
  PVirtualNode node = GetNode(Row);
  const QString text = GetValue(Column, Row);
  if (TextRect.Right - TextRect.Left > 0 && column) {
    int index = -1;
    TVTImageList* list = nullptr;
    CellImage(node, column->OriginalIndex(), index, list);
    if (list && index >= 0) {
      const int top = Bounds.Top + (Bounds.Bottom - Bounds.Top - 16) / 2;
      int left = Bounds.Left + (Bounds.Right - Bounds.Left - 16) / 2;
      if (!text.isEmpty()) left = Bounds.Left + 2;
      ImageRect = TRect{left, top, left + 16, top + 16};
      if (!text.isEmpty()) TextRect.Left = ImageRect.Right + 4;
    }
  }
  if (text.isEmpty()) TextRect = TRect{};
}

// Paints in layers: the base's cell, the tree's OnBeforeCellPaint, the selection, then image and
// text. The order matters, because each layer covers the ones before it.
void TCustomDrunTreeGrid::RenderCell(TDrunCanvas& Canvas, TRect& Rect, TPoint Cell, TZarelDrawStates States) {
  TCustomDrunGrid::RenderCell(Canvas, Rect, Cell, States);
  TTreeColumn* column = TreeColumn(Cell.X);
  if (!column) return;
  // A cell one pixel wide or high, or less, is not offered to the handler and gets no selection
  // fill.
  const bool sized = Rect.Right - Rect.Left > 1 && Rect.Bottom - Rect.Top > 1;
  if (sized && Tree()->OnBeforeCellPaint) {
    TRect content = Rect;
    QPainter& painter = Canvas.Painter();
    // The handler works on the bare painter and may leave any pen, font or clip behind; save and
    // restore keep that out of the rest of the cell.
    painter.save();
    Tree()->OnBeforeCellPaint(Tree(), &painter, GetNode(Cell.Y), column->OriginalIndex(), cpmPaint, Rect, content);
    painter.restore();
    Canvas.ForgetPainterState();
  }
  if (sized) {
    TAlphaColor fill = Color();
    if (SelectionFill(Cell.X, Cell.Y, fill)) Canvas.FillRect(Rect, fill);
  }
  // The main column holds the tree's structure, so its cell object draws everything there and the
  // plain layout is skipped.
  if (column->OriginalIndex() == Tree()->Header()->MainColumn()) {
    fCell->Draw(Canvas, Rect, GetNode(Cell.Y), GetValue(Cell.X, Cell.Y), column);
    return;
  }
  TRect imageRect, textRect;
  PlainCellLayout(Rect, Cell.X, Cell.Y, imageRect, textRect);
  if (!IsEmptyRect(imageRect)) {
    int index = -1;
    TVTImageList* list = nullptr;
    CellImage(GetNode(Cell.Y), column->OriginalIndex(), index, list);
    // The layout reserves the space by index alone, so an index the list has no picture for leaves
    // a gap and does not fail.
    if (list && list->HasImage(index)) Canvas.Painter().drawPixmap(ToQRect(imageRect), list->Image(index));
  }
  if (IsEmptyRect(textRect)) return;
  TAlphaColor color = 0xFF000000;
  if (Tree()->OnPaintText) {
    QPainter& painter = Canvas.Painter();
    painter.save();
    // The brush carries the text colour both ways: the handler finds black in it and may set
    // another.
    painter.setBrush(QColor::fromRgba(color));
    painter.setFont(Canvas.Font());
    Tree()->OnPaintText(Tree(), &painter, GetNode(Cell.Y), column->OriginalIndex(), ttNormal);
    // Colour and font are read before the restore, which brings back the painter's earlier brush
    // and font.
    color = painter.brush().color().rgba();
    // The text takes the handler's font for this cell only.
    if (painter.font() != Canvas.Font()) Canvas.SetFont(painter.font());
    painter.restore();
  }
  Canvas.StrokeColor = color;
  const Qt::Alignment horizontal = column->HorzAlign() == TTextAlign::Trailing ? Qt::AlignRight
                                   : column->HorzAlign() == TTextAlign::Center  ? Qt::AlignHCenter
                                                                                : Qt::AlignLeft;
  Canvas.DrawText(textRect, GetValue(Cell.X, Cell.Y), Qt::AlignVCenter | horizontal);
}

}  // namespace controls
