/*
 * Lets the user set up a table window: grid look and styles with a live preview, the shown columns
 * with their order and fixed block, and the default context menu item. Loading copies the window's
 * state into controls and into the lists fAvailable, fSelection and fContextMenu; edits change
 * those copies and mark the dialog modified, and ApplyPages writes them back. The trees are
 * redrawn from the lists, so a tree row is also an index into its list. The fixed columns are the
 * leading entries of fSelection marked with a plus sign, and fFixedNo counts them. UpdateActions
 * derives the enabled state of the buttons from all this.
 */
#include "windows/browse_setup.h"

#include "controls/actions/multi_action.h"
#include "controls/desktop/caption_panel.h"
#include "controls/edit/number_edit.h"
#include "controls/styles/style_scheme_frame.h"
#include "controls/tablegrid/grid_styles.h"
#include "controls/tablegrid/table_grid.h"
#include "forms/control_helpers.h"
#include "forms/task_dialog.h"
#include "foundation/style/color_schemes.h"
#include "rtl/format.h"
#include "table/column.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "table_actions/action_group.h"
#include "table_actions/contained_action.h"
#include "windows/base_browse.h"
#include "windows/browse_texts.h"
#include "windows/desktop_host.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <algorithm>

namespace windows {
namespace {

constexpr int kBrowseClientWidth = 604;
constexpr int kBrowseClientHeight = 468;
constexpr int kBrowseBottomHeight = 41;
constexpr int kPreviewRows = 5;
constexpr int kSeparatorHeight = 8;
constexpr int kSeparatorDashes = 28;
// The pictures of ilSelection.
enum : int { kImageFixed = 0, kImageMovable = 1, kImageNoPicture = 2 };

// One value each for every dialog of the program's run.
QString& PageMemory() {
  // A local static is built on first use, so no string is constructed at program start.
  static QString page;
  return page;
}
int gStyleIndex = 0;

QCheckBox* MakeCheck(QWidget* Owner, const char* Name, const QString& Text, const QRect& Bounds) {
  auto* box = new QCheckBox(Text, Owner);  // owned by the group
  box->setObjectName(QString::fromLatin1(Name));
  box->setGeometry(Bounds);
  return box;
}

// A button that runs its action and shows the action's state.
QAction* MakeActionButton(QWidget* Owner, QObject* ActionOwner, const char* Name, const QString& Text,
                          const QRect& Bounds, const QString& Hint = QString()) {
  // The action takes the plain name and the button the same name with bt in front: UseSel and
  // btUseSel. Handlers are connected to the action, and enabling the action is what enables the
  // button.
  const QString name = QString::fromLatin1(Name);
  QPushButton* button = forms::MakeDialogButton(Owner, QStringLiteral("bt") + name, Text, Bounds);
  button->setToolTip(Hint);
  return forms::BindButtonAction(ActionOwner, name, button);
}

QTreeWidget* MakeTree(QWidget* Owner, const char* Name, const QRect& Bounds, int Columns) {
  auto* tree = new QTreeWidget(Owner);  // owned by the page
  tree->setObjectName(QString::fromLatin1(Name));
  tree->setGeometry(Bounds);
  tree->setColumnCount(Columns);
  tree->setHeaderHidden(true);
  tree->setRootIsDecorated(false);
  tree->setIndentation(0);
  // Rows may differ in height: the separators of the context menu list are lower than its items.
  tree->setUniformRowHeights(false);
  tree->setSelectionBehavior(QAbstractItemView::SelectRows);
  tree->setDragEnabled(false);
  tree->setAcceptDrops(false);
  tree->setDragDropMode(QAbstractItemView::NoDragDrop);
  return tree;
}

// Draws the pictures in code. The constructor adds them for 0, 1 and 2 in turn, so the values of
// the enum are also the indices in filSelection and the two must stay in step.
QPixmap SelectionPicture(int Index) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  switch (Index) {
    case kImageFixed:  // a pin
      painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.5));
      painter.setBrush(QColor(0xD0, 0x30, 0x30));
      painter.drawEllipse(QRectF(4, 2, 8, 7));
      painter.drawLine(QPointF(8, 9), QPointF(8, 14));
      break;
    case kImageMovable:  // two arrows
      painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 1.5));
      painter.drawLine(QPointF(8, 2), QPointF(8, 14));
      painter.drawLine(QPointF(5, 5), QPointF(8, 2));
      painter.drawLine(QPointF(11, 5), QPointF(8, 2));
      painter.drawLine(QPointF(5, 11), QPointF(8, 14));
      painter.drawLine(QPointF(11, 11), QPointF(8, 14));
      break;
    default:  // a dot
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor(0x90, 0x90, 0x90));
      painter.drawEllipse(QRectF(5, 5, 6, 6));
      break;
  }
  return pixmap;
}

QString NoAmpersands(QString Text) { return Text.remove(QLatin1Char('&')); }

}  // namespace

TdlgBrowseSetup::TdlgBrowseSetup()
    : fGridStyler(std::make_unique<controls::TZarelGridStyler>()),
      fEmptyFieldsList(tr("Cannot proceed with empty field list.\r\nSelect fields to show")),
      filSelection(std::make_unique<controls::TCustomImageList>()) {
  setObjectName(QStringLiteral("dlgBrowseSetup"));
  resize(kBrowseClientWidth, kBrowseClientHeight);
  // The pages take what the button strip leaves: 468 - 41 = 427 pixels of height.
  Client()->setGeometry(0, 0, kBrowseClientWidth, kBrowseClientHeight - kBrowseBottomHeight);
  Bottom()->setGeometry(0, kBrowseClientHeight - kBrowseBottomHeight, kBrowseClientWidth, kBrowseBottomHeight);
  OK()->move(kBrowseClientWidth - 249, OK()->y());
  CancelButtonControl()->move(kBrowseClientWidth - 166, CancelButtonControl()->y());
  BtApply()->move(kBrowseClientWidth - 83, BtApply()->y());
  // Must run before the pages are built, since their tabs take icons from this list.
  for (int i = 0; i < 3; ++i) filSelection->Add(QIcon(SelectionPicture(i)));

  BuildStylesPage();
  BuildFieldsPage();
  BuildContextMenuPage();

  // Every edit of the styles shows on the preview at once.
  StyleFrame()->SetPreview(true);
  StyleFrame()->SetOnChange([this](controls::TfrStyleScheme* Sender) {
    // Styles of another class are ignored, and the preview keeps those it has.
    if (auto* styles = dynamic_cast<controls::TZarelGridStyles*>(Sender->Styles())) fGridStyler->SetStyles(styles);
  });
  PreviewPane()->Header().SetEnabled(false);
}

// The preview grid is a child widget and is deleted by the base class, after this class's members
// are gone. Taking it from the styler and the view now leaves it no link to either by then.
TdlgBrowseSetup::~TdlgBrowseSetup() {
  fGridStyler->SetTarget(nullptr);
  fPreviewGrid->SetView(nullptr);
}

// ---- Building -----------------------------------------------------------------------------

void TdlgBrowseSetup::BuildStylesPage() {
  QWidget* page = StylesPage();
  TitleGroup()->setGeometry(8, 4, 180, 88);
  Preview()->setGeometry(196, 84, 392, 168);
  PreviewPane()->setGeometry(Preview()->rect().adjusted(2, 2, -2, -2));
  Colors()->setGeometry(8, 256, 580, 140);

  fTable = new QGroupBox(tr(" Table "), page);  // owned by the page
  fTable->setObjectName(QStringLiteral("Table"));
  fTable->setGeometry(8, 94, 180, 158);
  fIndicator = MakeCheck(fTable, "Indicator", tr("Indicator column"), QRect(8, 18, 166, 17));
  fRowHighlight = MakeCheck(fTable, "RowHighlight", tr("Highlight focused row"), QRect(8, 40, 166, 17));
  fHorizontal = MakeCheck(fTable, "Horizontal", tr("Horizontal grid"), QRect(8, 62, 166, 17));
  fVertical = MakeCheck(fTable, "Vertical", tr("Vertical grid"), QRect(8, 84, 166, 17));
  fUseRenderers = MakeCheck(fTable, "UseRenderers", tr("Icons and colors in cells"), QRect(8, 106, 166, 17));
  fHiliteStep = MakeCheck(fTable, "HiliteStep", tr("Highlight every"), QRect(8, 130, 116, 17));
  fneHiliteStep = new controls::TZarelNumberEdit(fTable);  // owned by the group
  fneHiliteStep->setObjectName(QStringLiteral("neHiliteStep"));
  fneHiliteStep->SetFormat(controls::nefInteger);
  // Two digits, so the step goes up to 99; the lower limit of 2 is enforced when the field is
  // left.
  fneHiliteStep->SetMaxLength(2);
  fneHiliteStep->SetOptions(controls::TNumberEditOptions{controls::neoNoSpin});
  fneHiliteStep->setGeometry(124, 128, 24, 21);
  fHiliteLine = new QLabel(tr("row"), fTable);  // owned by the group
  fHiliteLine->setObjectName(QStringLiteral("HiliteLine"));
  fHiliteLine->setGeometry(151, 130, 26, 17);

  fHeaders = new QGroupBox(tr(" Column headers "), page);  // owned by the page
  fHeaders->setObjectName(QStringLiteral("Headers"));
  fHeaders->setGeometry(196, 4, 392, 76);
  fHeaderShow = MakeCheck(fHeaders, "HeaderShow", tr("Show headers"), QRect(8, 20, 180, 17));
  fHeaderWrap = MakeCheck(fHeaders, "HeaderWrap", tr("Word wrap"), QRect(8, 44, 180, 17));
  fHeaderTiny = MakeCheck(fHeaders, "HeaderTiny", tr("Collapse"), QRect(196, 20, 180, 17));
  fHeaderTiny->setEnabled(false);
  fFitWidth = MakeCheck(fHeaders, "FitWidth", tr("Fit columns to width"), QRect(196, 44, 180, 17));

  // Connected to clicked, not toggled: setChecked in LoadGridOptions does not emit it, so loading
  // the page does not count as an edit.
  for (QCheckBox* box :
       {fIndicator, fRowHighlight, fHorizontal, fVertical, fUseRenderers, fHeaderShow, fHeaderWrap, fHeaderTiny, fFitWidth})
    connect(box, &QCheckBox::clicked, this, [this, box] { StyleClick(box); });
  connect(fHiliteStep, &QCheckBox::clicked, this, [this] { HiliteStepClick(); });
  // A text change can also come from code, such as the value set while loading; the lock count
  // tested in StyleClick covers that.
  fneHiliteStep->OnTextChange = [this](QObject*) { StyleClick(fneHiliteStep); };
  connect(fneHiliteStep, &QLineEdit::editingFinished, this, [this] { neHiliteStepExit(); });

  PreviewPane()->SetCaption(tr("Demo Table"));
  fPreviewGrid = new controls::TVyxGrid(PreviewPane());  // owned by the preview pane
  fPreviewGrid->setObjectName(QStringLiteral("PreviewGrid"));
  fPreviewGrid->Model()->SetRowHeight(20);
  controls::TDrunHeaderOptions header = fPreviewGrid->Header()->Options();
  header.Include(controls::dhoVisible);
  header.Include(controls::dhoAlwaysLeft);
  fPreviewGrid->Header()->SetOptions(header);
  controls::TDrunGridOptions options = fPreviewGrid->Options();
  for (controls::TDrunGridOption option :
       {controls::dgoColLines, controls::dgoRowLines, controls::dgoHideSort, controls::dgoSearchable, controls::dgoColRibbon})
    options.Include(option);
  fPreviewGrid->SetOptions(options);
  // CODE and NAME stay as they are; BuildPreviewData binds the third column again by its index 2,
  // so the order of these entries matters.
  const struct {
    const char* Mapping;
    int Width;
    bool Fixed;
  } columns[] = {{"CODE", 127, true}, {"NAME", 105, false}, {"MINSTEP", 105, false}};
  for (const auto& c : columns) {
    controls::TVyxGridColumn* column = fPreviewGrid->Columns()->Add();
    column->SetMapping(QString::fromLatin1(c.Mapping));
    column->SetWidth(c.Width);
    if (c.Fixed) {
      controls::TDrunColumnOptions o = column->Options();
      o.Include(controls::dcoFixed);
      column->SetOptions(o);
    }
  }
  // The grid is not in a layout. The filter sees the pane's resize events and fits the grid to it.
  PreviewPane()->installEventFilter(this);
}

void TdlgBrowseSetup::BuildFieldsPage() {
  fFields = new QWidget;  // owned by the page control below
  fFields->setObjectName(QStringLiteral("Fields"));
  // Client() takes the page over here, so the order of these calls is the order of the tabs.
  Client()->addTab(fFields, filSelection->Icon(kImageMovable), tr("Columns"));
  auto* available = new QLabel(tr("Available:"), fFields);  // owned by the page
  available->setObjectName(QStringLiteral("Available"));
  available->setGeometry(8, 6, 200, 16);
  auto* selected = new QLabel(tr("Selected:"), fFields);  // owned by the page
  selected->setObjectName(QStringLiteral("Selected"));
  selected->setGeometry(306, 6, 200, 16);
  auto* fixPrompt = new QLabel(tr("Fixed"), fFields);  // owned by the page
  fixPrompt->setObjectName(QStringLiteral("FixPrompt"));
  fixPrompt->setVisible(false);

  fvtAvailable = MakeTree(fFields, "vtAvailable", QRect(8, 24, 201, 338), 1);
  fvtAvailable->setColumnWidth(0, 197);
  fvtAvailable->setSelectionMode(QAbstractItemView::ExtendedSelection);
  fvtSelection = MakeTree(fFields, "vtSelection", QRect(306, 24, 282, 338), 2);
  fvtSelection->setColumnWidth(0, 253);
  fvtSelection->setColumnWidth(1, 24);
  // The text takes what the picture column and the scroll bar leave.
  fvtSelection->header()->setStretchLastSection(false);
  fvtSelection->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  fvtSelection->header()->setSectionResizeMode(1, QHeaderView::Fixed);
  fvtSelection->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  fvtSelection->setSelectionMode(QAbstractItemView::ExtendedSelection);
  available->setBuddy(fvtAvailable);
  selected->setBuddy(fvtSelection);

  fUseSel = MakeActionButton(fFields, this, "UseSel", tr("Select ->"), QRect(216, 60, 84, 25));
  fUseAll = MakeActionButton(fFields, this, "UseAll", tr("Select All"), QRect(216, 90, 84, 25));
  fDelSel = MakeActionButton(fFields, this, "DelSel", tr("<- Remove"), QRect(216, 130, 84, 25));
  fDelAll = MakeActionButton(fFields, this, "DelAll", tr("Remove All"), QRect(216, 160, 84, 25));
  fReset = MakeActionButton(fFields, this, "Reset", tr("Reset"), QRect(216, 337, 84, 25));
  // Arrows the platform's fonts all have.
  fMoveUp = MakeActionButton(fFields, this, "MoveUp", QStringLiteral("\u2191"), QRect(306, 368, 32, 25), tr("Up"));
  fMoveDn = MakeActionButton(fFields, this, "MoveDn", QStringLiteral("\u2193"), QRect(342, 368, 32, 25), tr("Down"));
  fMoveTop = MakeActionButton(fFields, this, "MoveTop", QStringLiteral("\u21C8"), QRect(378, 368, 32, 25), tr("Top"));
  fMoveBtm =
      MakeActionButton(fFields, this, "MoveBtm", QStringLiteral("\u21CA"), QRect(414, 368, 32, 25), tr("Bottom"));
  fFixSel = new QAction(tr("Fix"), this);  // owned by the dialog
  fFixSel->setObjectName(QStringLiteral("FixSel"));
  // Never shown on the page; fixing is done by a click on the picture beside a column.
  fFixSel->setVisible(false);

  connect(fUseSel, &QAction::triggered, this, [this] { UseSelExecute(); });
  connect(fUseAll, &QAction::triggered, this, [this] { UseAllExecute(); });
  connect(fDelSel, &QAction::triggered, this, [this] { DelSelExecute(); });
  connect(fDelAll, &QAction::triggered, this, [this] { DelAllExecute(); });
  connect(fMoveUp, &QAction::triggered, this, [this] { MoveUpExecute(); });
  connect(fMoveDn, &QAction::triggered, this, [this] { MoveDnExecute(); });
  connect(fMoveTop, &QAction::triggered, this, [this] { MoveTopExecute(); });
  connect(fMoveBtm, &QAction::triggered, this, [this] { MoveBtmExecute(); });
  connect(fReset, &QAction::triggered, this, [this] { ResetExecute(); });

  connect(fvtAvailable, &QTreeWidget::itemDoubleClicked, this, [this] { UseSelExecute(); });
  // Only the text column removes an entry. The second column holds the pin, and quick clicks there
  // must not throw the column out.
  connect(fvtSelection, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int Column) {
    if (Column == 0) DelSelExecute();
  });
  // Mouse events arrive at the viewport and key events at the tree itself, so both need the
  // filter.
  fvtSelection->viewport()->installEventFilter(this);
  fvtSelection->installEventFilter(this);
}

void TdlgBrowseSetup::BuildContextMenuPage() {
  fContextMenuPage = new QWidget;  // owned by the page control below
  fContextMenuPage->setObjectName(QStringLiteral("ContextMenu"));
  Client()->addTab(fContextMenuPage, filSelection->Icon(kImageNoPicture), tr("Context Menu"));
  auto* prompt = new QLabel(tr("Choose default context menu item:"), fContextMenuPage);  // owned by the page
  prompt->setObjectName(QStringLiteral("ContextMenuItems"));
  prompt->setGeometry(8, 6, 351, 16);
  fvtContextMenu = MakeTree(fContextMenuPage, "vtContextMenu", QRect(8, 24, 353, 366), 1);
  fvtContextMenu->setColumnWidth(0, 349);
  fvtContextMenu->setSelectionMode(QAbstractItemView::SingleSelection);
  prompt->setBuddy(fvtContextMenu);
  fResetDefaultAction = MakeActionButton(fContextMenuPage, this, "ResetDefaultAction", tr("Reset to Initial State"),
                                         QRect(372, 24, 150, 25));
  fNoDefaultAction =
      MakeActionButton(fContextMenuPage, this, "NoDefaultAction", tr("No Default Item"), QRect(372, 54, 150, 25));
  fSetAsDefaultAction =
      MakeActionButton(fContextMenuPage, this, "SetAsDefaultAction", tr("Set as Default"), QRect(372, 84, 150, 25));
  connect(fResetDefaultAction, &QAction::triggered, this, [this] { ResetDefaultExecute(); });
  connect(fNoDefaultAction, &QAction::triggered, this, [this] { NoDefaultExecute(); });
  connect(fSetAsDefaultAction, &QAction::triggered, this, [this] { SetAsDefaultExecute(); });
  // The item double-clicked is the current one by then, which is where SetAsDefaultExecute looks.
  connect(fvtContextMenu, &QTreeWidget::itemDoubleClicked, this, [this] { SetAsDefaultExecute(); });
}

// Fills a small table of its own with up to five records of SECURITIES, so styles are seen on real
// values. Without a store or that table the columns still exist, with default lengths of 12, 30
// and 16, and the preview has no rows.
void TdlgBrowseSetup::BuildPreviewData() {
  fPreviewData = table::VyxPtr<table::TVyxTable>(new table::TVyxTable(QStringLiteral("Demo")));
  table::TVyxStore* store = fBrowser && fBrowser->Context() ? fBrowser->Context()->GetStore() : nullptr;
  table::TVyxTable* securities = store ? store->Tables()->FindTable(QStringLiteral("SECURITIES")) : nullptr;
  table::TVyxTableColumnList* source = securities ? securities->Columns() : nullptr;

  // Adds a text column to the demo table and returns the column of SECURITIES it stands for, or
  // null. The copying below reads through the returned column; length and label come from it when
  // it exists.
  auto textColumn = [&](const char* Name, const char* From, int Length) {
    table::TVyxColumn* column = fPreviewData->Columns()->Add(QString::fromLatin1(Name), table::dtWideString);
    table::TVyxColumn* origin = source ? source->Find(QString::fromLatin1(From)) : nullptr;
    column->SetLength(origin ? origin->Length() : Length);
    if (origin) column->SetDisplayLabel(origin->DisplayLabel());
    return origin;
  };
  table::TVyxColumn* code = textColumn("Code", "SECCODE", 12);
  table::TVyxColumn* name = textColumn("Name", "SHORTNAME", 30);

  // The price step column: MINSTEP, else the first Double column, else the last column.
  table::TVyxColumn* step = source ? source->Find(QStringLiteral("MINSTEP")) : nullptr;
  const auto sourceColumn = [source](int Index) { return static_cast<table::TVyxColumn*>(source->Items(Index)); };
  // The loop ends at the first Double column, and does not start when MINSTEP was found.
  for (int i = 0; source && !step && i < source->Count(); ++i)
    if (sourceColumn(i)->DataType() == table::dtDouble) step = sourceColumn(i);
  if (source && !step && source->Count() > 0) step = sourceColumn(source->Count() - 1);
  table::TVyxColumn* stepColumn =
      fPreviewData->Columns()->Add(step ? step->Name() : QStringLiteral("MinStep"), table::dtDouble);
  if (step) {
    stepColumn->SetLength(step->Length());
    stepColumn->SetDisplayLabel(step->DisplayLabel());
    // The attributes go along with length and label, so the value is treated as in its own table.
    stepColumn->SetAttributes(step->Attributes());
  } else {
    stepColumn->SetLength(16);
  }
  controls::TVyxGridColumn* third = fPreviewGrid->Columns()->Items(2);
  // The step column carries the name of the column it was taken from, which need not be MINSTEP.
  third->SetMapping(stepColumn->Name());
  third->SetWidth(100);

  fPreviewRows = 0;
  if (securities) {
    table::TVyxView* view = securities->DefaultView();
    const int count = std::min(kPreviewRows, view->Records()->Count());
    for (int i = 0; i < count; ++i) {
      table::TVyxRecord* row = view->Records()->GetItem(i);
      // A column without a source gets an empty Variant, so the values keep their places: code,
      // name, step.
      table::TVyxRecord* copy =
          fPreviewData->Insert({code ? row->GetDataC(code) : rtl::Variant(), name ? row->GetDataC(name) : rtl::Variant(),
                                step ? row->GetDataC(step) : rtl::Variant()});
      // Each record has its own number of decimals; without it the numbers could look different
      // from the real table.
      if (copy) copy->SetDecimals(row->Decimals());
      ++fPreviewRows;
    }
  }
  fPreviewView = fPreviewData->DefaultView();
  fPreviewGrid->SetView(fPreviewView);
  // Five rows give "5 - Demo Table". The number is put before the present caption, so this must
  // run only once per dialog; SetDisplay sees to that.
  PreviewPane()->SetCaption(rtl::Format(QStringLiteral("%d - %s"), fPreviewRows, PreviewPane()->Caption()));
}

// ---- Class-wide memory, binding, showing ------------------------------------------------

QString TdlgBrowseSetup::RememberedPageName() { return PageMemory(); }
// PageMemory returns a reference, so the assignment changes the one string that every dialog
// reads.
void TdlgBrowseSetup::SetRememberedPageName(const QString& Value) { PageMemory() = Value; }
int TdlgBrowseSetup::RememberedStyleIndex() { return gStyleIndex; }
void TdlgBrowseSetup::SetRememberedStyleIndex(int Value) { gStyleIndex = Value; }

void TdlgBrowseSetup::SetDisplay(TfrBaseDisplay* Window) {
  TdlgDisplaySetup::SetDisplay(Window);
  // Null when the window is not a table window. The loading and applying steps of this class test
  // it and then leave their controls or the window as they are.
  fBrowser = qobject_cast<TfrBaseBrowse*>(Window);
  if (fBrowser && fBrowser->Context())
    SetCaption(rtl::Format(QStringLiteral("%s - %s"), Caption(), fBrowser->Context()->GetCaption()));
  // The demo data is kept for the life of the dialog, even when another window is set.
  if (!fPreviewData) BuildPreviewData();
}

void TdlgBrowseSetup::FormShow() {
  TdlgDisplaySetup::FormShow();
  Reload();
}

bool TdlgBrowseSetup::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == PreviewPane() && Event->type() == QEvent::Resize) {
    fPreviewGrid->setGeometry(PreviewPane()->ClientRectF().toRect());
  } else if (Watched == fvtSelection->viewport() && Event->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(Event);
    const QModelIndex index = fvtSelection->indexAt(mouse->position().toPoint());
    // Only a plain left click on the picture toggles fixing. It is consumed, so the tree's
    // selection does not change; clicks with Ctrl or Shift still extend the selection.
    if (index.isValid() && index.column() == 1 && mouse->button() == Qt::LeftButton &&
        mouse->modifiers() == Qt::NoModifier) {
      FixClick(index.row());
      return true;
    }
  } else if (Watched == fvtSelection && Event->type() == QEvent::KeyPress) {
    // The keys call the methods directly, past the enabled state of the actions. An empty
    // selection is caught inside those methods.
    auto* key = static_cast<QKeyEvent*>(Event);
    if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
      DelSelExecute();
      return true;
    }
    if (key->modifiers() == Qt::ControlModifier && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
      key->key() == Qt::Key_Up ? MoveUpExecute() : MoveDnExecute();
      return true;
    }
  }
  return TdlgDisplaySetup::eventFilter(Watched, Event);
}

// ---- Loading ------------------------------------------------------------------------------

void TdlgBrowseSetup::LoadPages() {
  TdlgDisplaySetup::LoadPages();
  LoadTitleOptions();
  LoadGridOptions();
  LoadStyles();
  LoadColumns();
  LoadContextMenu();
}

void TdlgBrowseSetup::LoadGridOptions() {
  if (!fBrowser) return;
  controls::TVyxGrid* grid = fBrowser->Grid();
  const controls::TDrunHeaderOptions header = grid->Header()->Options();
  const controls::TDrunGridOptions options = grid->Options();
  fHeaderWrap->setChecked(header.Contains(controls::dhoWordWrap));
  fHeaderShow->setChecked(header.Contains(controls::dhoVisible));
  fHeaderTiny->setChecked(header.Contains(controls::dhoTinySize));
  // A collapsed header makes sense only for a visible one; StyleClick keeps the same rule while
  // the user edits.
  fHeaderTiny->setEnabled(fHeaderShow->isChecked());
  fHorizontal->setChecked(options.Contains(controls::dgoRowLines));
  fVertical->setChecked(options.Contains(controls::dgoColLines));
  fIndicator->setChecked(options.Contains(controls::dgoIndicator));
  fFitWidth->setChecked(options.Contains(controls::dgoFitWidth));
  // A multi-select grid highlights its row in any case, so the box is shown ticked and locked.
  // TakeOptions applies the same rule on the way back.
  const bool multi = options.Contains(controls::dgoMultiSelect);
  fRowHighlight->setChecked(options.Contains(controls::dgoRowHilight) || multi);
  fRowHighlight->setEnabled(!multi);
  fHiliteStep->setChecked(grid->HiliteStep() > 0);
  fneHiliteStep->setEnabled(fHiliteStep->isChecked());
  // The grid's step is one less than the number shown: 3 in the grid reads "every 4 rows". Without
  // highlighting the grid has 0, and the disabled field shows the smallest choice, 2.
  fneHiliteStep->SetAsInteger(std::max(2, grid->HiliteStep() + 1));
  fUseRenderers->setChecked(!grid->OptionsEx().Contains(controls::egoSkipRendering));
  // The order-book windows draw their own cells whatever their columns say.
  bool renderers = fBrowser->inherits("windows::TfrBrowseQuotes");
  // The box is of use only if at least one bound column has a renderer; the loop stops at the
  // first.
  for (int i = 0; !renderers && i < grid->Columns()->Count(); ++i) {
    table::TVyxColumn* binding = grid->Columns()->Items(i)->Binding();
    renderers = binding && binding->Renderer();
  }
  fUseRenderers->setEnabled(renderers);
  // Brings the preview to the state just loaded.
  TakeOptions(fPreviewGrid);
}

void TdlgBrowseSetup::LoadStyles() {
  controls::TZarelGridScheme* scheme = BrowseHost() ? BrowseHost()->BrowseScheme() : nullptr;
  if (!scheme || !fBrowser || !fBrowser->Context()) return;
  auto* styler = dynamic_cast<foundation::TZarelCustomStyler*>(fBrowser->Context()->GetStyler());
  // A window with styles of its own is edited on those, any other on the styles of the scheme.
  StyleFrame()->Init(scheme, styler ? styler->Styles() : scheme->Styles(), ReloadStyles());
  fGridStyler->SetScheme(scheme);
  if (auto* styles = dynamic_cast<controls::TZarelGridStyles*>(StyleFrame()->Styles())) fGridStyler->SetStyles(styles);
  // The grid is attached last, when scheme and styles are both in place.
  fGridStyler->SetTarget(fPreviewGrid);
}

void TdlgBrowseSetup::LoadColumns() {
  const bool shown = fBrowser && fBrowser->Context() && fBrowser->Context()->GetTable();
  // The hidden tab is also the memory of this decision: FieldsShown reads it, and ApplyPages then
  // leaves the columns alone.
  Client()->setTabVisible(Client()->indexOf(fFields), shown);
  if (!shown) return;
  fAvailable.clear();
  fSelection.clear();
  fFixedNo = 0;
  controls::TVyxGridColumns* columns = fBrowser->Grid()->Columns();
  bool fixedSoFar = true;
  for (int i = 0; i < columns->Count(); ++i) {
    controls::TVyxGridColumn* column = columns->Items(i);
    if (!column->Visible()) {
      fAvailable.push_back({QLatin1Char(' '), column->ActualCaption(), column});
      continue;
    }
    // Only an unbroken run at the start counts as fixed. With columns fixed, fixed, free, fixed
    // the marks are plus, plus, blank, blank and fFixedNo is 2.
    fixedSoFar = fixedSoFar && fBrowser->CanFixColumns() && column->Options().Contains(controls::dcoFixed);
    fSelection.push_back({fixedSoFar ? QLatin1Char('+') : QLatin1Char(' '), column->ActualCaption(), column});
    if (fixedSoFar) ++fFixedNo;
  }
  SortAvailable();
  ShowAvailable({});
  ShowSelection({}, nullptr);
}

// Lists the items the user can choose from and notes the one that is the default by design. For a
// window that does not allow the choice the list stays empty, the tab is hidden and
// fContextMenuLoaded stays false, which keeps ApplyPages from touching the default action.
void TdlgBrowseSetup::LoadContextMenu() {
  fContextMenu.clear();
  fContextMenuLoaded = false;
  const int page = Client()->indexOf(fContextMenuPage);
  table::TVyxActionItems* items =
      fBrowser && fBrowser->Context() ? fBrowser->Context()->GetItems() : nullptr;
  if (fBrowser && fBrowser->DefaultActionCustomizable()) {
    fDefaultAction = fBrowser->DefaultAction();
    fDesignDefault = nullptr;
    for (int i = 0; items && i < items->Count(); ++i) {
      table::TVyxActionItem* item = items->GetItem(i);
      table::TContainedAction* action = item->Action();
      if (!action) {
        // A separator is taken only after an action, so none leads the list and none follows
        // another, even when the items between them were left out. Separator, A, separator, hidden
        // item, separator, B gives A, separator, B.
        if (!fContextMenu.empty() && fContextMenu.back()->Action()) fContextMenu.push_back(item);
        continue;
      }
      if (item->Options().Contains(table::aoCanBeHidden)) continue;
      // Refreshes the action's state before its visibility is read in the next test.
      action->Update();
      if (!action->isVisible() || !CtxActionShown(action, fBrowser->Market())) continue;
      fContextMenu.push_back(item);
      if (item->Options().Contains(table::aoDefault)) fDesignDefault = action;
    }
    // A separator at the end has nothing left to separate.
    if (!fContextMenu.empty() && !fContextMenu.back()->Action()) fContextMenu.pop_back();
  }
  Client()->setTabVisible(page, !fContextMenu.empty());
  fContextMenuLoaded = !fContextMenu.empty();
  ShowContextMenu();
}

// ---- Options ------------------------------------------------------------------------------

void TdlgBrowseSetup::StyleClick(QObject* Sender) {
  if (Sender == fHeaderShow) fHeaderTiny->setEnabled(fHeaderShow->isChecked());
  TakeOptions(fPreviewGrid);
  if (fIsLocked == 0) MarkModified(kModTable);
}

void TdlgBrowseSetup::HiliteStepClick() {
  // The number can be edited only while highlighting is on.
  fneHiliteStep->setEnabled(fHiliteStep->isChecked());
  StyleClick(fHiliteStep);
}

void TdlgBrowseSetup::neHiliteStepExit() {
  // Corrected on leaving, not while typing: the 1 of an intended 12 has to be allowed for a
  // moment. Invalid, empty or smaller values become 2.
  if (!fneHiliteStep->Valid() || fneHiliteStep->text().trimmed().isEmpty() || fneHiliteStep->AsInteger() < 2)
    fneHiliteStep->SetAsInteger(2);
}

// Serves the preview and, from ApplyPages, the real grid, so both get the same result. It starts
// from the grid's own options and changes only the flags with a control on the page; all others
// keep their values.
void TdlgBrowseSetup::TakeOptions(controls::TVyxGrid* Grid) {
  controls::TDrunHeaderOptions header = Grid->Header()->Options();
  const auto put = [](auto& Set, auto Value, bool On) {
    if (On)
      Set.Include(Value);
    else
      Set.Exclude(Value);
  };
  put(header, controls::dhoWordWrap, fHeaderWrap->isChecked());
  put(header, controls::dhoVisible, fHeaderShow->isChecked());
  put(header, controls::dhoTinySize, fHeaderTiny->isChecked());
  Grid->Header()->SetOptions(header);
  controls::TDrunGridOptions options = Grid->Options();
  put(options, controls::dgoRowLines, fHorizontal->isChecked());
  put(options, controls::dgoColLines, fVertical->isChecked());
  put(options, controls::dgoIndicator, fIndicator->isChecked());
  put(options, controls::dgoFitWidth, fFitWidth->isChecked());
  // Multi-select is read from the target grid, where the row highlight must stay on whatever the
  // box says.
  put(options, controls::dgoRowHilight, fRowHighlight->isChecked() || options.Contains(controls::dgoMultiSelect));
  Grid->SetOptions(options);
  const bool valid = fneHiliteStep->Valid() && !fneHiliteStep->text().trimmed().isEmpty();
  // The number shown minus one: 3 gives 2. A 1 caught in the middle of typing gives 1 and not 0,
  // because 0 turns highlighting off; an empty or invalid field turns it off until it is filled.
  Grid->SetHiliteStep(fHiliteStep->isChecked() && valid ? std::max<int>(1, fneHiliteStep->AsInteger() - 1) : 0);
  controls::TVyxGridOptions extra = Grid->OptionsEx();
  const bool skip = !fUseRenderers->isChecked();
  // The data is invalidated only when this flag really changes, not on each click elsewhere on the
  // page.
  if (extra.Contains(controls::egoSkipRendering) != skip) {
    put(extra, controls::egoSkipRendering, skip);
    Grid->SetOptionsEx(extra);
    Grid->InvalidateData();
  }
  Grid->Invalidate();
}

// ---- Columns ------------------------------------------------------------------------------

std::vector<int> TdlgBrowseSetup::SelectedRows(QTreeWidget* Tree) const {
  // The rows come in ascending order, whatever the order of the clicks. The callers depend on it:
  // they take front and back as the first and last row, and erase from the end.
  std::vector<int> rows;
  for (int i = 0; i < Tree->topLevelItemCount(); ++i)
    if (Tree->topLevelItem(i)->isSelected()) rows.push_back(i);
  return rows;
}

void TdlgBrowseSetup::SelectAvailable(const std::vector<int>& Rows) {
  fvtAvailable->clearSelection();
  for (int row : Rows)
    if (QTreeWidgetItem* item = fvtAvailable->topLevelItem(row)) item->setSelected(true);
}

void TdlgBrowseSetup::SelectSelection(const std::vector<int>& Rows) {
  fvtSelection->clearSelection();
  for (int row : Rows)
    if (QTreeWidgetItem* item = fvtSelection->topLevelItem(row)) item->setSelected(true);
  // The first row becomes current, without letting that change the selection just made.
  if (!Rows.empty())
    if (QTreeWidgetItem* item = fvtSelection->topLevelItem(Rows.front()))
      fvtSelection->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
}

void TdlgBrowseSetup::SortAvailable() {
  // A stable sort keeps columns with equal captions in the order they had.
  std::stable_sort(fAvailable.begin(), fAvailable.end(), [](const TColumnEntry& A, const TColumnEntry& B) {
    return QString::compare(A.Caption, B.Caption, Qt::CaseInsensitive) < 0;
  });
}

// Rebuilds the tree from fAvailable, row for row. The entries to select are given as columns
// because row numbers change with every edit.
void TdlgBrowseSetup::ShowAvailable(const std::vector<controls::TVyxGridColumn*>& Selected) {
  fvtAvailable->clear();
  for (const TColumnEntry& entry : fAvailable) {
    auto* item = new QTreeWidgetItem(fvtAvailable, QStringList{entry.Caption});  // owned by the tree
    if (std::find(Selected.begin(), Selected.end(), entry.Column) != Selected.end()) item->setSelected(true);
  }
}

void TdlgBrowseSetup::ShowSelection(const std::vector<controls::TVyxGridColumn*>& Selected,
                                    controls::TVyxGridColumn* Focused) {
  fvtSelection->clear();
  for (int i = 0; i < static_cast<int>(fSelection.size()); ++i) {
    const TColumnEntry& entry = fSelection[i];
    auto* item = new QTreeWidgetItem(fvtSelection, QStringList{entry.Caption, QString()});  // owned by the tree
    // The pins follow fFixedNo and not the marks, so RecountFixed has to run before the list is
    // shown.
    item->setIcon(1, filSelection->Icon(i < fFixedNo ? kImageFixed : kImageMovable));
    if (std::find(Selected.begin(), Selected.end(), entry.Column) != Selected.end()) item->setSelected(true);
    if (entry.Column == Focused) fvtSelection->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
  }
}

// Makes the marks and fFixedNo agree after any change of order. Only the leading run of plus marks
// survives: plus, plus, blank, plus gives 2 and the fourth mark is cleared. Where the window
// cannot fix columns all marks go.
void TdlgBrowseSetup::RecountFixed() {
  const bool canFix = fBrowser && fBrowser->CanFixColumns();
  fFixedNo = 0;
  bool fixed = canFix;
  for (TColumnEntry& entry : fSelection) {
    fixed = fixed && entry.Mark == QLatin1Char('+');
    if (fixed)
      ++fFixedNo;
    else
      entry.Mark = QLatin1Char(' ');
  }
}

void TdlgBrowseSetup::ColumnsChanged() {
  RecountFixed();
  MarkModified(kModColumns);
}

void TdlgBrowseSetup::InsertIntoSelection(std::vector<TColumnEntry> Entries, int Index) {
  // A place inside the fixed block makes the new entries fixed, otherwise they would cut the block
  // in two. With two fixed columns, one entry put in at 1 makes three; put in at 2 it follows the
  // block and is movable.
  const QChar mark = Index < fFixedNo ? QLatin1Char('+') : QLatin1Char(' ');
  std::vector<controls::TVyxGridColumn*> inserted;
  for (TColumnEntry& entry : Entries) {
    entry.Mark = mark;
    inserted.push_back(entry.Column);
  }
  // Index must lie within 0 and the size of the list; UseSelExecute, the caller, computes it so.
  fSelection.insert(fSelection.begin() + Index, Entries.begin(), Entries.end());
  ColumnsChanged();
  ShowSelection(inserted, inserted.empty() ? nullptr : inserted.front());
}

void TdlgBrowseSetup::UseSelExecute() {
  const std::vector<int> rows = SelectedRows(fvtAvailable);
  if (rows.empty()) return;
  const std::vector<int> chosen = SelectedRows(fvtSelection);
  // New columns go behind the last selected entry on the right, or to the end when none is
  // selected there.
  const int at = chosen.empty() ? static_cast<int>(fSelection.size()) : chosen.back() + 1;
  std::vector<TColumnEntry> moving;
  for (int row : rows) moving.push_back(fAvailable[row]);
  // Erased from the last row to the first, so the row numbers still to come stay right. The
  // entries were copied before.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) fAvailable.erase(fAvailable.begin() + *it);
  ShowAvailable({});
  InsertIntoSelection(std::move(moving), at);
}

void TdlgBrowseSetup::UseAllExecute() {
  // Goes through the selection, so the place of insertion is chosen as for single columns.
  fvtAvailable->selectAll();
  UseSelExecute();
}

void TdlgBrowseSetup::DelSelExecute() {
  const std::vector<int> rows = SelectedRows(fvtSelection);
  if (rows.empty()) return;
  std::vector<controls::TVyxGridColumn*> back;
  for (int row : rows) {
    fAvailable.push_back({QLatin1Char(' '), fSelection[row].Caption, fSelection[row].Column});
    back.push_back(fSelection[row].Column);
  }
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) fSelection.erase(fSelection.begin() + *it);
  SortAvailable();
  ColumnsChanged();
  // The removed columns stay selected on the left, so Select can take them back at once.
  ShowAvailable(back);
  ShowSelection({}, nullptr);
}

void TdlgBrowseSetup::DelAllExecute() {
  fvtSelection->selectAll();
  DelSelExecute();
}

// Moves the selected entries, as one block in their order, to Index, which counts in the list
// without them. A scattered selection is gathered by the move. The focus is remembered as a
// column, since its row changes.
void TdlgBrowseSetup::MoveSelected(int Index) {
  const std::vector<int> rows = SelectedRows(fvtSelection);
  if (rows.empty()) return;
  QTreeWidgetItem* current = fvtSelection->currentItem();
  const int focusedRow = current ? fvtSelection->indexOfTopLevelItem(current) : -1;
  controls::TVyxGridColumn* focused = focusedRow >= 0 ? fSelection[focusedRow].Column : nullptr;
  std::vector<TColumnEntry> moving;
  std::vector<controls::TVyxGridColumn*> moved;
  for (int row : rows) {
    moving.push_back(fSelection[row]);
    moved.push_back(fSelection[row].Column);
  }
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) fSelection.erase(fSelection.begin() + *it);
  // Callers may aim past either end: -1 from moving up the first row becomes 0, and the full size
  // from Bottom becomes the end of what is left.
  Index = std::clamp(Index, 0, static_cast<int>(fSelection.size()));
  // Entries that land inside what remains of the fixed block are fixed.
  int fixedLeft = 0;
  while (fixedLeft < static_cast<int>(fSelection.size()) && fSelection[fixedLeft].Mark == QLatin1Char('+'))
    ++fixedLeft;
  // With A and B fixed and C and D free, D moved to 1 lands between A and B and becomes fixed,
  // three in all. A fixed entry keeps its mark here; if it lands behind a free one, RecountFixed
  // clears it.
  for (TColumnEntry& entry : moving)
    if (Index < fixedLeft) entry.Mark = QLatin1Char('+');
  fSelection.insert(fSelection.begin() + Index, moving.begin(), moving.end());
  ColumnsChanged();
  ShowSelection(moved, focused);
}

void TdlgBrowseSetup::MoveUpExecute() {
  const std::vector<int> rows = SelectedRows(fvtSelection);
  // No row before the first selected one is moved, so its number needs no correction.
  if (!rows.empty()) MoveSelected(rows.front() - 1);
}

void TdlgBrowseSetup::MoveDnExecute() {
  // With B and C, rows 1 and 2, selected in A B C D E, the index is 2 + 2 - 2 = 2; in the
  // remaining A D E this gives A D B C E.
  const std::vector<int> rows = SelectedRows(fvtSelection);
  if (rows.empty()) return;
  // After the last selected entry's successor, counted without the moved entries.
  MoveSelected(rows.back() + 2 - static_cast<int>(rows.size()));
}

void TdlgBrowseSetup::MoveTopExecute() { MoveSelected(0); }

void TdlgBrowseSetup::MoveBtmExecute() { MoveSelected(static_cast<int>(fSelection.size())); }

// Toggles the fixing of one column while the fixed ones stay together at the start. The two
// entries at the border of the block change in place; any other one is moved to the border.
void TdlgBrowseSetup::FixClick(int Row) {
  if (!fBrowser || !fBrowser->CanFixColumns() || Row < 0 || Row >= static_cast<int>(fSelection.size())) return;
  controls::TVyxGridColumn* column = fSelection[Row].Column;
  // The first movable entry joins the block where it stands.
  if (Row == fFixedNo) {
    fSelection[Row].Mark = QLatin1Char('+');
  } else if (Row == fFixedNo - 1) {
    // The last fixed entry leaves the block where it stands.
    fSelection[Row].Mark = QLatin1Char(' ');
  } else {
    TColumnEntry entry = fSelection[Row];
    fSelection.erase(fSelection.begin() + Row);
    if (Row < fFixedNo) {
      // To the end of the fixed block, movable.
      entry.Mark = QLatin1Char(' ');
      // With A, B, C fixed and D free, a click on A leaves B C D after the erase, and A goes in at
      // 2: B C A D, with B and C fixed.
      fSelection.insert(fSelection.begin() + (fFixedNo - 1), entry);
      // What followed it in the block stays fixed.
      for (int i = 0; i < fFixedNo - 1; ++i) fSelection[i].Mark = QLatin1Char('+');
    } else {
      entry.Mark = QLatin1Char('+');
      // With A fixed and B, C free, a click on C gives A C B, with A and C fixed.
      fSelection.insert(fSelection.begin() + fFixedNo, entry);
    }
  }
  ColumnsChanged();
  ShowSelection({column}, column);
}

// The columns of the context's field list in its order. Fields without a column in the grid are
// skipped and repeated ones count once, so the result can be shorter than the list.
std::vector<controls::TVyxGridColumn*> TdlgBrowseSetup::DefaultSelection() const {
  std::vector<controls::TVyxGridColumn*> result;
  const QStringList* fields = fBrowser && fBrowser->Context() ? fBrowser->Context()->GetFields() : nullptr;
  if (!fields) return result;
  for (const QString& field : *fields) {
    controls::TVyxGridColumn* column = fBrowser->FieldColumn(field);
    if (column && std::find(result.begin(), result.end(), column) == result.end()) result.push_back(column);
  }
  return result;
}

void TdlgBrowseSetup::ResetExecute() {
  if (!fBrowser) return;
  const std::vector<controls::TVyxGridColumn*> selected = DefaultSelection();
  fSelection.clear();
  fAvailable.clear();
  // The default has no fixed columns, so all marks are blank and fFixedNo is set to 0 below
  // without a recount.
  for (controls::TVyxGridColumn* column : selected) fSelection.push_back({QLatin1Char(' '), column->ActualCaption(), column});
  controls::TVyxGridColumns* columns = fBrowser->Grid()->Columns();
  for (int i = 0; i < columns->Count(); ++i) {
    controls::TVyxGridColumn* column = columns->Items(i);
    if (std::find(selected.begin(), selected.end(), column) == selected.end())
      fAvailable.push_back({QLatin1Char(' '), column->ActualCaption(), column});
  }
  fFixedNo = 0;
  SortAvailable();
  MarkModified(kModColumns);
  ShowAvailable({});
  ShowSelection({}, nullptr);
}

// Tells whether Reset would change anything. The order counts as well as the set of columns, and a
// fixed column is always a difference. Without a field list there is nothing to compare with.
bool TdlgBrowseSetup::ColumnsDiffer() const {
  if (fFixedNo > 0) return true;
  const QStringList* fields = fBrowser && fBrowser->Context() ? fBrowser->Context()->GetFields() : nullptr;
  if (!fields || fields->isEmpty()) return false;
  const std::vector<controls::TVyxGridColumn*> defaults = DefaultSelection();
  if (defaults.size() != fSelection.size()) return true;
  for (size_t i = 0; i < defaults.size(); ++i)
    if (defaults[i] != fSelection[i].Column) return true;
  return false;
}

bool TdlgBrowseSetup::FieldsShown() const { return Client()->isTabVisible(Client()->indexOf(fFields)); }

// An empty selection is an error only where the user can see and mend it.
bool TdlgBrowseSetup::FieldsValid() const { return !FieldsShown() || !fSelection.empty(); }

// ---- Context menu -------------------------------------------------------------------------

void TdlgBrowseSetup::ShowContextMenu() {
  fvtContextMenu->clear();
  controls::TCustomImageList* images = DesktopHost() ? DesktopHost()->Images() : nullptr;
  const QString separator(kSeparatorDashes, QChar(0x2014));
  for (table::TVyxActionItem* entry : fContextMenu) {
    auto* item = new QTreeWidgetItem(fvtContextMenu);  // owned by the tree
    table::TContainedAction* action = entry->Action();
    if (!action) {
      item->setText(0, separator);
      item->setSizeHint(0, QSize(0, kSeparatorHeight));
      // Enabled but not selectable, so a separator cannot be chosen as an item. It carries no
      // action either, and FocusedMenuAction returns null for it.
      item->setFlags(Qt::ItemIsEnabled);
      continue;
    }
    // A multi-action shows the text of its present default action, but the bold font and the
    // stored data refer to the multi-action itself: that is what becomes the window's default.
    QAction* shown = action;
    if (auto* multi = qobject_cast<controls::TVyxMultiAction*>(action); multi && multi->DefaultAction())
      shown = multi->DefaultAction();
    item->setText(0, NoAmpersands(shown->text()));
    const int image = action->ImageIndex();
    const bool ownPicture = image >= 0 && !entry->Options().Contains(table::aoNoImage) && images;
    item->setIcon(0, ownPicture ? images->Icon(image) : filSelection->Icon(kImageNoPicture));
    QFont font = fvtContextMenu->font();
    font.setBold(action == fDefaultAction.data());
    item->setFont(0, font);
    // Stored as a QObject pointer and read back as exactly that type; a QVariant holding another
    // pointer type would not give it back so simply.
    item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<QObject*>(action)));
  }
}

QAction* TdlgBrowseSetup::FocusedMenuAction() const {
  QTreeWidgetItem* item = fvtContextMenu->currentItem();
  return item ? qobject_cast<QAction*>(item->data(0, Qt::UserRole).value<QObject*>()) : nullptr;
}

void TdlgBrowseSetup::SetAsDefaultExecute() {
  QAction* action = FocusedMenuAction();
  // Nothing current, or a separator.
  if (!action) return;
  fDefaultAction = action;
  // The bold item is set while the tree is filled, so a new default needs a rebuild.
  ShowContextMenu();
  MarkModified(kModDefaultAction);
}

void TdlgBrowseSetup::NoDefaultExecute() {
  // Null is a choice of its own here, a menu without a default item; ResetDefaultExecute returns
  // to the one set by design.
  fDefaultAction = nullptr;
  ShowContextMenu();
  MarkModified(kModDefaultAction);
}

void TdlgBrowseSetup::ResetDefaultExecute() {
  fDefaultAction = fDesignDefault.data();
  ShowContextMenu();
  MarkModified(kModDefaultAction);
}

// ---- Enabling, switching pages, applying ------------------------------------------------

void TdlgBrowseSetup::UpdateActions() {
  const std::vector<int> available = SelectedRows(fvtAvailable);
  const std::vector<int> selected = SelectedRows(fvtSelection);
  fUseSel->setEnabled(!available.empty());
  fUseAll->setEnabled(!fAvailable.empty());
  fDelSel->setEnabled(!selected.empty());
  fDelAll->setEnabled(!fSelection.empty());
  fFixSel->setEnabled(fBrowser && fBrowser->CanFixColumns() && fDelSel->isEnabled());
  const int count = static_cast<int>(selected.size());
  // The selection is packed at the top when its last row is its count minus one: rows 0 and 1 are,
  // rows 0 and 2 are not, and moving those up still closes the gap.
  const bool atTop = count > 0 && selected.back() == count - 1;
  // The same at the end: in a list of 5, rows 3 and 4 start at 5 - 2 = 3.
  const bool atBottom = count > 0 && selected.front() == static_cast<int>(fSelection.size()) - count;
  fMoveUp->setEnabled(fDelSel->isEnabled() && !atTop);
  fMoveTop->setEnabled(fDelSel->isEnabled() && !atTop);
  fMoveDn->setEnabled(fDelSel->isEnabled() && !atBottom);
  fMoveBtm->setEnabled(fDelSel->isEnabled() && !atBottom);
  fReset->setEnabled(ColumnsDiffer());

  QAction* focused = FocusedMenuAction();
  fNoDefaultAction->setEnabled(fDefaultAction != nullptr);
  fSetAsDefaultAction->setEnabled(focused && focused != fDefaultAction.data());
  fResetDefaultAction->setEnabled(fDefaultAction.data() != fDesignDefault.data());

  // Changes of the styles are counted by the style frame itself, those of the other controls by
  // the dialog.
  const bool changed = ChangeNo() > 0 || StyleFrame()->Changes() > 0;
  const bool valid = FieldsValid();
  ApplyAction()->setEnabled(valid && changed);
  // Apply and Save exclude each other: saving waits until the changes are applied. OK needs only a
  // valid column list, so it also closes an unchanged dialog.
  SaveAction()->setEnabled(!changed);
  OK()->setEnabled(valid);
}

bool TdlgBrowseSetup::CanLeavePage(QWidget* Leaving) {
  // The columns page cannot be left empty, whatever the window itself would say.
  if (Leaving == fFields && FieldsShown() && fSelection.empty()) {
    forms::TaskMessageDlgFor(this, fEmptyFieldsList, forms::mtWarning, {forms::mrClose}, 0, forms::mrClose, nullptr,
                             QString());
    return false;
  }
  if (!Display() || Display()->CanSwitchFromSheet(Leaving)) return true;
  const QString text = fBrowser ? fBrowser->fCantSwitchSheet : QString();
  // The first line of the window's text becomes the heading of the message and the rest its
  // question. A carriage return before the line break is cut off, and a text of one line gives an
  // empty question.
  const qsizetype lineBreak = text.indexOf(QLatin1Char('\n'));
  QString heading = lineBreak < 0 ? text : text.left(lineBreak);
  if (heading.endsWith(QLatin1Char('\r'))) heading.chop(1);
  const QString question = lineBreak < 0 ? QString() : text.mid(lineBreak + 1);
  if (forms::TaskMessageDlgFor(this, heading, forms::mtConfirmation, {forms::mrYes, forms::mrNo}, 0, forms::mrYes,
                               nullptr, question) != forms::mrYes)
    return false;
  // Yes applies the changes and then lets the page go; any other answer stays on it.
  ApplyExecute();
  return true;
}

void TdlgBrowseSetup::ApplyPages() {
  if (!fBrowser) return;
  // The same method that fed the preview, so the window comes out as shown there.
  TakeOptions(fBrowser->Grid());
  if (FieldsShown()) {
    QStringList fields;
    // The order of the list is the order of the columns, and the first fFixedNo of them are the
    // fixed ones.
    for (const TColumnEntry& entry : fSelection) fields << entry.Column->Mapping();
    fBrowser->SetupColumns(&fields, fFixedNo);
  }
  // A window whose default action is not the user's to choose keeps its own.
  if (fContextMenuLoaded) fBrowser->SetDefaultAction(fDefaultAction.data());
}

}  // namespace windows
