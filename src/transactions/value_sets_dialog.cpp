/*
 * Shows the value sets of the trading boards, with the boards on the left and one tab per set, and
 * edits a private copy of them. UpdateCurrent derives the screen from the selected boards and the
 * active tab: first the set and its table, then the list common to the boards, the views, the tab
 * images and the board marks. Commands that change lists or files write to the copy and call it
 * again. The tables of external sets lie in the shared store and change at once, so EditValueSets
 * has work to do after a cancelled dialog too.
 */
#include "transactions/value_sets_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "controls/edit/file_dialogs.h"
#include "controls/edit/lookup_combo.h"
#include "controls/tablegrid/grid_styles.h"
#include "controls/tablegrid/table_grid.h"
#include "controls/utils/form_utils.h"
#include "forms/task_dialog.h"
#include "foundation/rights/access_manager.h"
#include "foundation/text/message_catalogue.h"
#include "foundation/text/text_utils.h"
#include "marketdata/description/iface.h"
#include "marketdata/library/facade_calls.h"
#include "marketdata/valuesets/external_value_set.h"
#include "marketdata/valuesets/value_sets.h"
#include "rtl/delegate.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/data_sets_file.h"
#include "transactions/value_set_editor.h"
#include "transactions/value_set_files.h"
#include "windows/base_display.h"

namespace transactions {

namespace {

constexpr int kDialogWidth = 672;
constexpr int kDialogHeight = 396;
constexpr int kDialogMargin = 8;
// Height kept free below the body; PlaceBody centres the Unload, Save and Load buttons in it.
constexpr int kDialogButtonRow = 44;
constexpr int kBoardListWidth = 200;
constexpr int kTabBottomGap = 12;

// What a board item carries besides its name.
constexpr int kBoardIdRole = Qt::UserRole;
constexpr int kDetailRole = Qt::UserRole + 1;
// Holds one of the two style texts below; the delegate compares it to pick the pen, and
// BoardMarked reads it back.
constexpr int kStyleRole = Qt::UserRole + 2;
const QString kBlackStyle = QStringLiteral("listboxitemvalue_black");
const QString kGrayStyle = QStringLiteral("listboxitemvalue_gray");

const QString kXmlFilter = QStringLiteral("XML-files (*.xml)|*.xml|All files (*.*)|*.*");
const QString kExtFilter =
    QStringLiteral("CSV (comma-separated) (*.csv)|*.csv|Text files (tab-separated) (*.txt)|*.txt|All files (*.*)|*.*");

// Treats an unassigned and a null variant alike. An empty string still counts as a value here,
// which is why lcDefaultChange and UpdateActions test for it separately.
bool NoValue(const rtl::Variant& Value) { return Value.IsEmpty() || Value.IsNull(); }

// Gives an empty text when there are no parameters or the named one has no value, so callers need
// a single isEmpty test.
QString ValueSetParamText(const table::TVyxParams* Params, const char* Name) {
  if (Params == nullptr) return QString();
  const rtl::Variant value = Params->GetValue(QString::fromLatin1(Name));
  return NoValue(value) ? QString() : value.ToString();
}

// Two missing values are equal, and a missing one differs from a present one. Present values are
// compared as text, so the number 5 and the text "5" count as the same default.
bool SameValue(const rtl::Variant& A, const rtl::Variant& B) {
  if (NoValue(A) || NoValue(B)) return NoValue(A) == NoValue(B);
  return A.ToString() == B.ToString();
}

// A board item: its name, the detail text on the right; items of boards
// with nothing in any set are gray.
class BoardItemDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    QStyleOptionViewItem option = Option;
    initStyleOption(&option, Index);
    const QString detail = Index.data(kDetailRole).toString();
    const bool black = Index.data(kStyleRole).toString() == kBlackStyle;
    // The style then draws just the background, selection and focus; both texts are painted by
    // hand below, because the style knows nothing of the detail on the right.
    option.text.clear();
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &option, Painter, option.widget);
    const QRect area = option.rect.adjusted(4, 0, -4, 0);
    const bool selected = option.state & QStyle::State_Selected;
    Painter->save();
    // On a selected item the highlight colour wins over black and gray, or the text could vanish
    // in the selection bar.
    Painter->setPen(selected ? option.palette.color(QPalette::HighlightedText)
                             : (black ? QColor(Qt::black) : QColor(Qt::gray)));
    // The detail takes its width first and the name is cut with an ellipsis to fit the rest. In an
    // area 192 wide, a detail 40 wide reserves 44 and leaves 148 for the name.
    const int detailWidth = detail.isEmpty() ? 0 : option.fontMetrics.horizontalAdvance(detail) + 4;
    Painter->drawText(
        QRect(area.left(), area.top(), area.width() - detailWidth, area.height()), Qt::AlignLeft | Qt::AlignVCenter,
        option.fontMetrics.elidedText(Index.data().toString(), Qt::ElideRight, area.width() - detailWidth));
    if (!detail.isEmpty())
      Painter->drawText(QRect(area.right() - detailWidth, area.top(), detailWidth, area.height()),
                        Qt::AlignRight | Qt::AlignVCenter, detail);
    Painter->restore();
  }
};

// The tab images: 0 nothing, 1 some boards, 2 every selected board.
QIcon TabIcon(int Index) {
  QPixmap pixmap(12, 12);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(QColor(0x60, 0x60, 0x60));
  painter.drawRect(1, 1, 9, 9);
  // Image 1 fills the lower half of the box and image 2 the whole of it; 0 leaves the bare frame.
  if (Index == 1) painter.fillRect(2, 6, 8, 4, QColor(0x30, 0x80, 0x30));
  if (Index == 2) painter.fillRect(2, 2, 8, 8, QColor(0x30, 0x80, 0x30));
  return QIcon(pixmap);
}

}  // namespace

// ---- record counts of the external sets -------------------------------------------------

TExtValueSets::TExtValueSets(table::TVyxStore* AStore, marketdata::TValueSets* AValueSets)
    : fStore(AStore), fValueSets(AValueSets), fCounts(size_t(AValueSets->Count())) {
  // The counts have one entry per set, at the index the set has in AValueSets. The dialog adds its
  // tabs in the same order, so one number serves as set, tab and count index.
  for (int i = 0; i < AValueSets->Count(); ++i) Update(i);
}

void TExtValueSets::Update(int AIndex) {
  if (AIndex < 0 || AIndex >= int(fCounts.size())) return;
  TExtValueCount& count = fCounts[size_t(AIndex)];
  // Reset before the checks below, so a set that is not external, or whose table is missing, ends
  // with no records rather than with its former counts.
  count = TExtValueCount();
  auto* set = dynamic_cast<marketdata::TExternalValueSet*>(fValueSets->GetByIndex(AIndex));
  if (set == nullptr || fStore == nullptr) return;
  table::TVyxTable* tbl = fStore->Tables()->FindTable(set->TableName());
  if (tbl == nullptr) return;
  table::TVyxColumn* board = tbl->Columns()->Find(QStringLiteral("SECBOARD"));
  for (int i = 0; i < tbl->Records()->Count(); ++i) {
    table::TVyxRecord* row = tbl->Records()->GetRecord(i);
    // A record with no board, or in a table without the SECBOARD column, belongs to all boards and
    // goes to the common count.
    const QString id = board == nullptr || row->GetIsNullC(board) ? QString() : row->GetDataC(board).ToString();
    if (id.isEmpty())
      ++count.CommonBoardCount;
    else
      ++count.Boards[id];
  }
}

int TExtValueSets::BoardCount(int AIndex, const QString& ABoard) const {
  if (AIndex < 0 || AIndex >= int(fCounts.size())) return -1;
  const TExtValueCount& count = fCounts[size_t(AIndex)];
  const auto it = count.Boards.find(ABoard);
  // Common records count for whichever board is asked. With 3 common records and 2 for board X,
  // the result is 5 for X and 3 for another board.
  const int result = count.CommonBoardCount + (it == count.Boards.end() ? 0 : it->second);
  // Zero is reported as -1, the same answer as for a bad index; the callers test for at least 1.
  return result == 0 ? -1 : result;
}

// ---- the dialog ---------------------------------------------------------------------------

TdlgValueSets::TdlgValueSets(QWidget* AOwner, const marketdata::TValueSets* AValueSets,
                             marketdata::IIvraFacade* AManager, table::TVyxStore* AStore,
                             const table::TVyxParams* AParams)
    : fValueSets(std::make_unique<marketdata::TValueSets>()), fManager(AManager), fStore(AStore) {
  ValueSetText("HasValueSet");  // the section's texts exist before the form reads them
  // The dialog works on this copy from here on. The caller's sets stay as they are until
  // EditValueSets copies the result back.
  fValueSets->CopyFrom(*AValueSets);
  // The copy's external sets need the tables their files are checked against.
  for (int i = 0; i < fValueSets->Count(); ++i)
    if (auto* own = dynamic_cast<marketdata::TExternalValueSet*>(fValueSets->GetByIndex(i)))
      if (auto* source = dynamic_cast<const marketdata::TExternalValueSet*>(AValueSets->GetSet(own->Id())))
        own->LinkedTables() = source->LinkedTables();
  // Filling the copy must not count as a change by the user: EditValueSets looks at the modified
  // flag to decide whether there is anything to hand over.
  fValueSets->ClearModified();
  fReadOnly = AValueSets->StorageReadOnly();
  fValueSets->SetStorageReadOnly(fReadOnly);
  if (AParams != nullptr) {
    // A copy of the parameters, because FormShow reads VALUESET and BOARDID from them after the
    // constructor has returned.
    fParams = std::make_unique<table::TVyxParams>();
    fParams->Assign(AParams);
  }

  setObjectName(QStringLiteral("dlgValueSets"));
  SetPopupParent(AOwner);
  SetCaption(QStringLiteral("Data Sets"));
  resize(kDialogWidth, kDialogHeight);

  fBody = new QWidget(this);           // owned by the form
  auto* row = new QHBoxLayout(fBody);  // owned by fBody
  row->setContentsMargins(0, 0, 0, 0);

  BoardsPanel = new QWidget(fBody);
  BoardsPanel->setFixedWidth(kBoardListWidth);
  auto* boardsColumn = new QVBoxLayout(BoardsPanel);  // owned by BoardsPanel
  boardsColumn->setContentsMargins(0, 0, 0, 0);
  auto* boardsHead = new QHBoxLayout();  // owned by boardsColumn
  Boards = new QLabel(QStringLiteral("Boards:"), BoardsPanel);
  Boards->setObjectName(QStringLiteral("Boards"));
  HasValueSet = new QLabel(QStringLiteral("Has value set"), BoardsPanel);
  HasValueSet->setObjectName(QStringLiteral("HasValueSet"));
  boardsHead->addWidget(Boards);
  boardsHead->addStretch(1);
  boardsHead->addWidget(HasValueSet);
  boardsColumn->addLayout(boardsHead);
  BoardList = new QListWidget(BoardsPanel);
  BoardList->setObjectName(QStringLiteral("BoardList"));
  BoardList->setItemDelegate(new BoardItemDelegate(BoardList));  // owned by BoardList
  boardsColumn->addWidget(BoardList, 1);
  row->addWidget(BoardsPanel);

  auto* tabs = new QVBoxLayout();  // owned by row
  tabs->setSpacing(0);
  TabControl = new QTabBar(fBody);
  TabControl->setObjectName(QStringLiteral("TabControl"));
  TabControl->setExpanding(false);
  tabs->addWidget(TabControl);
  TabContent = new QFrame(fBody);
  TabContent->setObjectName(QStringLiteral("TabContent"));
  static_cast<QFrame*>(TabContent)->setFrameShape(QFrame::StyledPanel);
  tabs->addWidget(TabContent, 1);
  row->addLayout(tabs, 1);

  auto* content = new QVBoxLayout(TabContent);  // owned by TabContent
  content->setContentsMargins(kDialogMargin, kDialogMargin, kDialogMargin, kTabBottomGap);
  auto* commands = new QHBoxLayout();  // owned by content
  SelectedValues = new QLabel(QStringLiteral("Selected:"), TabContent);
  SelectedValues->setObjectName(QStringLiteral("SelectedValues"));
  Edit = detail::ValueSetButton(TabContent, "Edit", QStringLiteral("Edit..."));
  Clear = detail::ValueSetButton(TabContent, "Clear", QStringLiteral("Clear"));
  ClearCommands = detail::ValueSetButton(TabContent, "ClearCommands", QStringLiteral("v"));
  ClearCommands->setFixedWidth(22);
  ClearMenu = new QMenu(this);
  ClearMenu->setObjectName(QStringLiteral("ClearMenu"));
  ClearBoard = ClearMenu->addAction(QStringLiteral("Clear for Board"));
  ClearBoard->setObjectName(QStringLiteral("ClearBoard"));
  ClearAll = ClearMenu->addAction(QStringLiteral("Clear All"));
  ClearAll->setObjectName(QStringLiteral("ClearAll"));
  commands->addWidget(SelectedValues, 1);
  commands->addWidget(Edit);
  commands->addWidget(Clear);
  commands->addWidget(ClearCommands);
  content->addLayout(commands);

  Selected = new controls::TVyxGrid(TabContent);
  Selected->setObjectName(QStringLiteral("Selected"));
  Selected->SetOptions(controls::TDrunGridOptions{controls::dgoColLines, controls::dgoRowLines, controls::dgoHideFocus,
                                                  controls::dgoHideSort, controls::dgoRowHilight,
                                                  controls::dgoColRibbon});
  InfoMemo = detail::ValueSetInfoMemo(TabContent);
  // Mouse events of a text edit arrive at its viewport, so the filter sits on the viewport as well
  // as on the memo; eventFilter accepts both.
  InfoMemo->viewport()->installEventFilter(this);
  InfoMemo->installEventFilter(this);
  content->addWidget(Selected, 1);
  content->addWidget(InfoMemo, 1);

  const detail::TDefaultPanel defaults =
      detail::MakeDefaultPanel(TabContent, QStringLiteral("Delete"), kDialogMargin / 2);
  DefaultPanel = defaults.Panel;
  DefaultValue = defaults.Label;
  lcDefault = defaults.Combo;
  DeleteDefault = defaults.Delete;
  content->addWidget(DefaultPanel);

  FilePanel = new QWidget(TabContent);
  FilePanel->setObjectName(QStringLiteral("FilePanel"));
  auto* file = new QVBoxLayout(FilePanel);  // owned by FilePanel
  file->setContentsMargins(0, kDialogMargin / 2, 0, 0);
  FileName = new QLabel(QStringLiteral("File name:"), FilePanel);
  FileName->setObjectName(QStringLiteral("FileName"));
  auto* fileRow = new QHBoxLayout();  // owned by file
  edFileName = new QLineEdit(FilePanel);
  edFileName->setObjectName(QStringLiteral("edFileName"));
  // The name changes only through loading and unloading. The filter below turns Delete and
  // Backspace into an unload.
  edFileName->setReadOnly(true);
  edFileName->installEventFilter(this);
  Browse = detail::ValueSetButton(FilePanel, "Browse", QStringLiteral("Browse..."));
  fileRow->addWidget(edFileName, 1);
  fileRow->addWidget(Browse);
  AutoLoad = new QCheckBox(QStringLiteral("Load automatically"), FilePanel);
  AutoLoad->setObjectName(QStringLiteral("AutoLoad"));
  AutoLoad->setChecked(true);
  file->addWidget(FileName);
  file->addLayout(fileRow);
  file->addWidget(AutoLoad);
  content->addWidget(FilePanel);

  fFileButtons = new QWidget(this);                   // owned by the form
  auto* fileButtons = new QHBoxLayout(fFileButtons);  // owned by fFileButtons
  fileButtons->setContentsMargins(0, 0, 0, 0);
  Unload = detail::ValueSetButton(fFileButtons, "Unload", QStringLiteral("Unload"));
  Save = detail::ValueSetButton(fFileButtons, "Save", QStringLiteral("Save..."));
  Load = detail::ValueSetButton(fFileButtons, "Load", QStringLiteral("Load..."));
  for (QPushButton* b : {Unload, Save, Load}) fileButtons->addWidget(b);

  fStrOpenDlgTitle = QStringLiteral("Load %s File");
  fStrSelectedTitle = SelectedValues->text();

  connect(BoardList, &QListWidget::itemSelectionChanged, this, [this] { BoardListClick(); });
  // UpdateActions runs first because the enabled state of Edit decides whether editing is allowed,
  // and it may be out of date at the moment of the double-click.
  connect(BoardList, &QListWidget::itemDoubleClicked, this, [this] {
    UpdateActions();
    if (Edit->isEnabled()) EditClick();
  });
  BoardList->installEventFilter(this);
  connect(TabControl, &QTabBar::currentChanged, this, [this] { TabControlChange(); });
  connect(Edit, &QPushButton::clicked, this, [this] { EditClick(); });
  connect(Clear, &QPushButton::clicked, this, [this] { ClearClick(); });
  connect(ClearCommands, &QPushButton::clicked, this,
          [this] { ClearMenu->popup(ClearCommands->mapToGlobal(QPoint(0, ClearCommands->height()))); });
  connect(ClearBoard, &QAction::triggered, this, [this] { ClearBoardClick(); });
  connect(ClearAll, &QAction::triggered, this, [this] { ClearAllClick(); });
  connect(DeleteDefault, &QPushButton::clicked, this, [this] { DeleteDefaultClick(); });
  // Reaches lcDefaultChange, which ignores calls made while RebuildViews is at work.
  lcDefault->OnChange = [this](controls::TCustomVyxLookupCombo*) { lcDefaultChange(); };
  connect(Browse, &QPushButton::clicked, this, [this] { BrowseClick(); });
  connect(AutoLoad, &QCheckBox::clicked, this, [this] { AutoLoadClick(); });
  connect(Unload, &QPushButton::clicked, this, [this] { UnloadClick(); });
  connect(Save, &QPushButton::clicked, this, [this] { SaveClick(); });
  connect(Load, &QPushButton::clicked, this, [this] { LoadClick(); });
  Selected->OnDblClick = [this](controls::TCustomDrunGrid*) {
    UpdateActions();
    if (Edit->isEnabled()) EditClick();
  };
}

// The child widgets are destroyed by the base class after this body and after the members. The
// combo and the grid therefore let go of their views first, or they would hold pointers to freed
// ones; the change handler goes before that, so that detaching cannot call back into the dialog.
TdlgValueSets::~TdlgValueSets() {
  lcDefault->OnChange = nullptr;
  lcDefault->SetListSource(nullptr);
  Selected->SetView(nullptr);
  fSelectedView.reset();
  fDefaultsView.reset();
  fBoards.reset();
}

void TdlgValueSets::FormCreate() {
  fStrMultiSelectedTitle = ValueSetText("MultiSelected");
  fStrFileName = ValueSetText("FileName");
  fStrNoSetPrompt = ValueSetText("NoSetPrompt");
  fStrNoBoardPrompt = ValueSetText("NoSelBoardPrompt");
  fStrEmptySetPrompt = ValueSetText("EmptySetPrompt");
  fStrNoExtFile = ValueSetText("NoExtFile");
  fStrEmptyExtFile = ValueSetText("EmptyExtFile");
  fStrHasValueSet = ValueSetText("HasValueSet");
  // On a market with a single board there is nothing to choose, so the board column goes and the
  // form narrows by its width and one margin: 672 - (8 + 200) = 464. FormShow then selects the one
  // board itself.
  fSingleBoard = SingleBoardMarket();
  if (fSingleBoard) {
    BoardsPanel->hide();
    ClearBoard->setVisible(false);
    resize(width() - (kDialogMargin + kBoardListWidth), height());
  }
  fStyler = detail::StyleValueSetGrid(Selected);
}

void TdlgValueSets::resizeEvent(QResizeEvent* Event) {
  forms::TdlgBaseOkCancel::resizeEvent(Event);
  PlaceBody();
}

// Gives the body everything but the margins and the button row: a form of 672 by 396 yields a body
// of 656 by 344 at (8, 8). The layout is activated at once, so that FormShow can measure the board
// list right after calling this.
void TdlgValueSets::PlaceBody() {
  fBody->setGeometry(kDialogMargin, kDialogMargin, width() - 2 * kDialogMargin,
                     height() - kDialogMargin - kDialogButtonRow);
  fBody->layout()->activate();
  fFileButtons->adjustSize();
  fFileButtons->move(kDialogMargin, height() - kDialogButtonRow + (kDialogButtonRow - fFileButtons->height()) / 2);
}

void TdlgValueSets::RequestTable(const QString& Name) {
  if (fManager == nullptr) return;
  // Counted before the request goes out, so the matching decrement in the callback can never come
  // first. CanClose holds OK back while the count is above zero.
  ++fLoadTableCount;
  QPointer<TdlgValueSets> self(this);
  const table::TVyxParams noParams;
  fManager->LoadTable(
      Name, &noParams, false,
      [self, Name](void*, marketdata::TZarelParamedJob* Job) {
        // A load may finish after the dialog has gone.
        if (!self) return;
        // Lowered after a failed load too, otherwise one failure would block OK for as long as the
        // connection lasts.
        --self->fLoadTableCount;
        // A table of some other tab needs no redraw now, since UpdateCurrent looks its table up
        // again when that tab is shown.
        if (Job->Success() && self->fCurrentTable &&
            self->fCurrentTable->Name().compare(Name, Qt::CaseInsensitive) == 0)
          self->UpdateCurrent(false);
      },
      marketdata::tltLoad, 0);
}

void TdlgValueSets::FormShow() {
  forms::TdlgBaseOkCancel::FormShow();
  controls::FitListItemHeight(BoardList, 3);
  if (table::TVyxTable* boards = fStore ? fStore->Tables()->FindTable(QStringLiteral("BOARDS")) : nullptr) {
    // Has to be found before the Select below, whose filter BoardChosen reads it; without the
    // column the filter lets all boards through.
    fBoardStatus = boards->Columns()->Find(QStringLiteral("SYS_USERSTATUS"));
    fBoards.reset(
        boards->Select(QStringLiteral("BOARDNAME"), QString(), rtl::MakeDelegate(this, &TdlgValueSets::BoardChosen)));
  }
  const int boardCount = fBoards ? fBoards->Records()->Count() : 0;
  if (!fSingleBoard) {
    // Measured in the form's present size, before it was first laid out.
    PlaceBody();
    const int itemHeight = std::max(
        1, BoardList->sizeHintForRow(0) > 0 ? BoardList->sizeHintForRow(0) : BoardList->fontMetrics().height() + 3);
    // The form grows by the height the boards lack, up to eight tenths of the screen. With 30
    // boards of 20 pixels and a viewport of 300, 300 are missing and a height of 396 would become
    // 696; an available height of 768 caps it at 614. The inner maximum keeps a form already
    // taller than the cap from shrinking.
    const int more = boardCount * itemHeight - BoardList->viewport()->height();
    if (more > 0)
      if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        resize(width(), std::min(height() + more, std::max(height(), screen->availableGeometry().height() * 8 / 10)));
  }

  // Adding the first tab makes it current and would signal a change before the record counts
  // exist. Both blockers last to the end of the method, where one UpdateCurrent does the work of
  // the signals held back.
  const QSignalBlocker blockTabs(TabControl);
  const QString first = ValueSetParamText(fParams.get(), "VALUESET");
  for (int i = 0; i < fValueSets->Count(); ++i) {
    marketdata::TValueSet* set = fValueSets->GetByIndex(i);
    if (auto* external = dynamic_cast<marketdata::TExternalValueSet*>(set)) {
      // An external set's own table is filled from its file, so what is requested here are the
      // tables the file is checked against.
      for (const QString& name : external->LinkedTables()) RequestTable(name);
    } else {
      RequestTable(set->TableName());
    }
    const int tab = TabControl->addTab(set->Name());
    if (!first.isEmpty() && set->IdAsText().compare(first, Qt::CaseInsensitive) == 0) TabControl->setCurrentIndex(tab);
  }
  // When securities are the one set offered, a single board can be selected at a time; otherwise
  // several boards can be edited together.
  const bool single = fValueSets->Count() == 1 && fValueSets->GetByIndex(0)->Id() == marketdata::vstSecs;
  BoardList->setSelectionMode(single ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
  // Must exist before UpdateCurrent, which asks it for the counts of the external sets.
  fExtValueSets = std::make_unique<TExtValueSets>(fStore, fValueSets.get());

  const QSignalBlocker blockBoards(BoardList);
  for (int i = 0; i < boardCount; ++i) {
    table::TVyxRecord* row = fBoards->Records()->GetItem(i);
    auto* item = new QListWidgetItem(row->GetDataN(QStringLiteral("BOARDNAME")).ToString(), BoardList);
    item->setData(kBoardIdRole, row->GetDataN(QStringLiteral("BOARDID")).ToString());
    // Gray is a starting value; RestyleBoards decides the final style when UpdateCurrent runs
    // below.
    item->setData(kStyleRole, kGrayStyle);
  }
  const QString firstBoard = ValueSetParamText(fParams.get(), "BOARDID");
  for (int i = 0; i < BoardList->count(); ++i) {
    QListWidgetItem* item = BoardList->item(i);
    // The first board is taken on a single-board market, otherwise the one named by BOARDID.
    // Without a match nothing is selected and the prompt asks for a board.
    if ((fSingleBoard && i == 0) ||
        (!fSingleBoard && !firstBoard.isEmpty() && item->data(kBoardIdRole).toString() == firstBoard)) {
      BoardList->setCurrentItem(item);
      item->setSelected(true);
      break;
    }
  }
  UpdateCurrent(false);
}

bool TdlgValueSets::SingleBoardMarket() const {
  return fManager && fManager->Market() && fManager->Market()->Options().Contains(marketdata::mmoSingleBoard);
}

void TdlgValueSets::BoardChosen(table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
  // The boards the user chose for the session; a board never chosen holds null.
  Accept = fBoardStatus == nullptr || (!Row->GetIsNullC(fBoardStatus) && Row->GetDataC(fBoardStatus).ToBoolean());
}

int TdlgValueSets::ActiveTab() const { return TabControl->currentIndex(); }

bool TdlgValueSets::IsExternal() const {
  return dynamic_cast<const marketdata::TExternalValueSet*>(fValueSet) != nullptr;
}

// Rebuilds the dialog's derived state from the board selection and the tab. The order matters: the
// common list needs the set, table and key columns, the two active flags need the list, and the
// views need the flags. Call it after a change to the lists, the files or the tables, since the
// results are kept in fields and do not follow by themselves.
void TdlgValueSets::UpdateCurrent(bool Recount) {
  fSelectedBoards.clear();
  if (BoardList->selectionMode() == QAbstractItemView::SingleSelection) {
    // In single selection an item can stay current after it was deselected, hence the second test.
    if (QListWidgetItem* item = BoardList->currentItem(); item && item->isSelected())
      fSelectedBoards << item->data(kBoardIdRole).toString();
  } else {
    for (QListWidgetItem* item : BoardList->selectedItems()) fSelectedBoards << item->data(kBoardIdRole).toString();
  }
  // Fixes the order regardless of how the user clicked. The first board plays a special part:
  // BoardFilter shows its records, and BuildCommonList compares the other defaults with its own.
  fSelectedBoards.sort();

  const int tab = ActiveTab();
  fValueSet = tab >= 0 && tab < fValueSets->Count() ? fValueSets->GetByIndex(tab) : nullptr;
  if (fValueSet == nullptr) return;
  fCurrentTable = fStore ? fStore->Tables()->FindTable(fValueSet->TableName()) : nullptr;
  fKeyColumns = ValueSetKeyColumns(fCurrentTable, fValueSet->IdFields());
  fBoardColumn = fCurrentTable ? fCurrentTable->Columns()->Find(QStringLiteral("SECBOARD")) : nullptr;
  // Forces BoardKeys to rebuild its hash: another table or other key columns could have the same
  // number of rows, which is the one thing that cache compares.
  fBoardKeysRows = -1;

  BuildCommonList();

  fDefaultsListActive = fValueSet->HasDefaults();
  fExternalValueSetMode = IsExternal();
  if (auto* external = dynamic_cast<marketdata::TExternalValueSet*>(fValueSet)) {
    bool records = false;
    // One selected board with records is enough to show the grid, provided that the set also has a
    // file name.
    for (const QString& board : fSelectedBoards) records = records || fExtValueSets->BoardCount(tab, board) >= 1;
    fSelectedListActive = !external->FileName().isEmpty() && records;
  } else {
    fSelectedListActive = fValueList && !fValueList->Empty();
  }

  SelectedValues->setText(fSelectedBoards.size() > 1 ? rtl::Format(fStrMultiSelectedTitle, int(fSelectedBoards.size()))
                                                     : fStrSelectedTitle);
  if (fSelectedListActive) {
    Selected->show();
    InfoMemo->hide();
  } else {
    // The prompt tells apart four states of emptiness: no board selected, an external set without
    // a file, one whose file gave no records for these boards, and an ordinary set, where an empty
    // list reads differently from no list.
    QString text;
    if (fSelectedBoards.isEmpty())
      text = fStrNoBoardPrompt;
    else if (auto* external = dynamic_cast<marketdata::TExternalValueSet*>(fValueSet))
      text = external->FileName().isEmpty() ? fStrNoExtFile : fStrEmptyExtFile;
    else
      text = fValueList ? fStrEmptySetPrompt : fStrNoSetPrompt;
    InfoMemo->setPlainText(text);
    InfoMemo->show();
    Selected->hide();
  }

  if (auto* external = dynamic_cast<marketdata::TExternalValueSet*>(fValueSet)) {
    FilePanel->show();
    fLocalizedExtFileName = ExternalFileKindName(external);
    FileName->setText(rtl::Format(fStrFileName, fLocalizedExtFileName));
    edFileName->setText(external->FileName());
    // setChecked does not emit clicked, so this does not come back through AutoLoadClick.
    AutoLoad->setChecked(external->AutoLoad());
  } else {
    FilePanel->hide();
  }
  // The default panel stands directly above the file panel, or takes its
  // place at the bottom; the grid or the prompt reaches down to them.
  DefaultPanel->setVisible(fDefaultsListActive);

  RebuildViews();
  UpdateTabImages();
  if (Recount) fExtValueSets->Update(tab);
  // Comes last because the styles and details depend on the set and the mode chosen above.
  RestyleBoards();
}

// Builds the one list and one default that stand for all selected boards. A record is in the list
// when each board's own list contains it, and a board without a list sets no limit. If A includes
// 1 and 2 and B includes 2 and 3, the common list is 2; if A has no list, it is 2 and 3. When no
// board has a list, fValueList stays null, which means not configured, as opposed to configured
// but empty.
void TdlgValueSets::BuildCommonList() {
  const QCursor previous = controls::SetCursor(Qt::WaitCursor);
  const rtl::ScopeGuard restore([&] { controls::SetCursor(previous); });
  fValueList.reset();
  fDefaultValue = rtl::Variant();
  bool commonDefault = true;
  bool anyList = false;
  bool allExclude = true;
  for (int i = 0; i < fSelectedBoards.size(); ++i) {
    const rtl::Variant value = fValueSet->GetDefault(fSelectedBoards[i]);
    if (i == 0)
      fDefaultValue = value;
    else if (!SameValue(value, fDefaultValue))
      commonDefault = false;
    if (marketdata::TValueList* list = fValueSet->GetList(fSelectedBoards[i])) {
      anyList = true;
      allExclude = allExclude && list->ExcludeMode();
    }
  }
  if (!commonDefault) fDefaultValue = rtl::Variant();
  if (!anyList) return;

  // The result is an exclude list only if all lists found are exclude lists and the set permits
  // that mode. One include list among them makes it an include list: with records 1, 2 and 3, A
  // excluding 1 and B including 1 and 2 give an include list of 2.
  const bool exclude = allExclude && fValueSet->AllowsExcludeMode();
  fValueList = std::make_unique<marketdata::TValueList>(QString(), fValueSet);
  fValueList->SetExcludeMode(exclude);
  // The list is left empty but not null, so that the prompt still tells a configured set from an
  // unconfigured one.
  if (fCurrentTable == nullptr) return;
  std::vector<marketdata::TValueList*> lists;
  // Null entries are kept for the boards without a list; the test below lets them accept all keys.
  for (const QString& board : fSelectedBoards) lists.push_back(fValueSet->GetList(board));
  const auto view = SelectValueSetRecords(fCurrentTable, *fValueSet, BoardAccept());
  for (int i = 0; i < view->Records()->Count(); ++i) {
    const QString key = ValueSetRecordKey(view->Records()->GetItem(i), fKeyColumns);
    const bool shown = std::all_of(lists.begin(), lists.end(),
                                   [&](const marketdata::TValueList* L) { return L == nullptr || L->Contains(key); });
    if (shown)
      fValueList->Include(key);
    else if (exclude)
      fValueList->Exclude(key);
  }
}

// The hash behind BoardFilter, with one text per table row: board, TAB, record key. It is built on
// first use and reused while the row count stays the same; UpdateCurrent sets the count to -1 to
// force a new one. Without it, filtering for several boards would search the table again for each
// record.
const QSet<QString>& TdlgValueSets::BoardKeys() {
  const int rows = fCurrentTable ? fCurrentTable->Records()->Count() : 0;
  if (rows == fBoardKeysRows) return fBoardKeys;
  fBoardKeys.clear();
  fBoardKeys.reserve(rows);
  for (int i = 0; fBoardColumn && i < rows; ++i) {
    table::TVyxRecord* row = fCurrentTable->Records()->GetRecord(i);
    fBoardKeys.insert(row->GetDataC(fBoardColumn).ToString() + QLatin1Char('\t') + ValueSetRecordKey(row, fKeyColumns));
  }
  fBoardKeysRows = rows;
  return fBoardKeys;
}

// Decides whether a record belongs to the selected boards. Only rows of the first board are let
// through, so a security traded on three selected boards appears once, and then only if the other
// two have a row with the same key.
void TdlgValueSets::BoardFilter(table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
  if (fSelectedBoards.isEmpty()) {
    Accept = false;
    return;
  }
  const QString board =
      fBoardColumn == nullptr || Row->GetIsNullC(fBoardColumn) ? QString() : Row->GetDataC(fBoardColumn).ToString();
  // In an external set a record without a board is valid for all boards and needs no counterpart
  // elsewhere.
  if (board.isEmpty() && fExternalValueSetMode) {
    Accept = true;
    return;
  }
  if (board != fSelectedBoards.front()) {
    Accept = false;
    return;
  }
  if (fSelectedBoards.size() == 1) {
    Accept = true;
    return;
  }
  // Every further board must hold a record with the same key: looked up in
  // a hash of the table's board-and-key texts, not by a search per record.
  const QSet<QString>& keys = BoardKeys();
  const QString key = ValueSetRecordKey(Row, fKeyColumns);
  for (int i = 1; i < fSelectedBoards.size(); ++i)
    if (!keys.contains(fSelectedBoards[i] + QLatin1Char('\t') + key)) {
      Accept = false;
      return;
    }
  Accept = true;
}

// A set that does not depend on boards gets an empty event, leaving the set's own filter as the
// sole condition.
table::TVyxAcceptRecordEvent TdlgValueSets::BoardAccept() {
  return fValueSet->BoardDependent() ? rtl::MakeDelegate(this, &TdlgValueSets::BoardFilter)
                                     : table::TVyxAcceptRecordEvent();
}

void TdlgValueSets::SelectedFilter(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept) {
  Accept = true;
  if (fValueSet->BoardDependent()) BoardFilter(Sender, Row, Accept);
  // Without a common list, as with an external set that has no lists, the board test decides
  // alone.
  if (Accept && fValueList) Accept = fValueList->Contains(ValueSetRecordKey(Row, fKeyColumns));
}

// Replaces the views of the grid and the combo. Both are detached before the old views are freed,
// and the flag keeps a change reported by the combo meanwhile from being stored as a new default
// for the selected boards.
void TdlgValueSets::RebuildViews() {
  fCreatingViews = true;
  const rtl::ScopeGuard done([&] { fCreatingViews = false; });
  Selected->SetView(nullptr);
  lcDefault->SetListSource(nullptr);
  fSelectedView.reset();
  fDefaultsView.reset();
  // The columns belong to the previous set; ShowValueSetFields adds those of the current one if
  // the grid is shown.
  Selected->Columns()->Collection()->Clear();
  if (fCurrentTable == nullptr) {
    lcDefault->SetValue(rtl::Variant());
    return;
  }
  const bool hasSel = !fSelectedBoards.isEmpty();
  if (fSelectedListActive && hasSel) {
    fSelectedView =
        SelectValueSetRecords(fCurrentTable, *fValueSet, rtl::MakeDelegate(this, &TdlgValueSets::SelectedFilter));
    detail::ShowValueSetFields(Selected, fValueSet->DisplayFields());
    Selected->SetView(fSelectedView.get());
  }
  if (fDefaultsListActive && hasSel) {
    lcDefault->SetColumnsHeader(fValueSet->DisplayFields().size() > 1);
    lcDefault->SetListFields(fValueSet->DisplayFields().join(QLatin1Char(';')));
    // Joined by a comma, unlike the display fields above, which are joined by semicolons.
    lcDefault->SetKeyField(fValueSet->IdFields().join(QLatin1Char(',')));
    // When the common list exists but is empty, no selected view was made above and the combo
    // offers nothing.
    if (fValueList) {
      // Only what the common list shows can be its default.
      lcDefault->SetListSource(fSelectedView.get());
    } else {
      fDefaultsView = SelectValueSetRecords(fCurrentTable, *fValueSet, BoardAccept());
      lcDefault->SetListSource(fDefaultsView.get());
    }
    // Users of this role may type a client code that is not among the records, up to 12
    // characters; in the other cases the value must be picked from the list. The limit has to be
    // set back as well, since the same combo serves all tabs.
    if (fValueSet->Id() == marketdata::vstClientCodes &&
        foundation::AccessManager().UserRole() == QLatin1String("UserTrdAcc")) {
      lcDefault->SetStyle(controls::lcsDropDown);
      lcDefault->setMaxLength(detail::kClientCodeLength);
    } else {
      lcDefault->SetStyle(controls::lcsDropDownList);
      lcDefault->setMaxLength(32767);
    }
  }
  // Assigned last, once the list source and the key field it refers to are in place.
  lcDefault->SetValue(fDefaultValue);
}

// Covers the boards shown in the list, so a board filtered out by BoardChosen is not among them.
QStringList TdlgValueSets::AllBoardIds() const {
  QStringList ids;
  for (int i = 0; i < BoardList->count(); ++i) ids << BoardList->item(i)->data(kBoardIdRole).toString();
  return ids;
}

// Sets the two marks of each board. Black means that some set, not just the current one, has a
// list, a default or file records for the board; the detail on the right speaks of the current set
// alone.
void TdlgValueSets::RestyleBoards() {
  const int tab = ActiveTab();
  for (int i = 0; i < BoardList->count(); ++i) {
    QListWidgetItem* item = BoardList->item(i);
    const QString board = item->data(kBoardIdRole).toString();
    bool anything = false;
    for (int s = 0; s < fValueSets->Count() && !anything; ++s) {
      marketdata::TValueSet* set = fValueSets->GetByIndex(s);
      anything = set->GetList(board) != nullptr || !NoValue(set->GetDefault(board)) ||
                 (dynamic_cast<marketdata::TExternalValueSet*>(set) && fExtValueSets->BoardCount(s, board) >= 1);
    }
    item->setData(kStyleRole, anything ? kBlackStyle : kGrayStyle);
    QString detail;
    if (fValueSet != nullptr) {
      int count = 0;
      bool has = false;
      if (fExternalValueSetMode && fExtValueSets->BoardCount(tab, board) >= 1) {
        count = fExtValueSets->BoardCount(tab, board);
        has = true;
      } else if (marketdata::TValueList* list = fValueSet->GetList(board)) {
        // An exclude list passes -1 instead of its value count, because the values it stores are
        // not the records it selects.
        count = list->ExcludeMode() ? -1 : list->ValueCount();
        has = true;
      }
      if (has) detail = rtl::Format(fStrHasValueSet, count);
    }
    item->setData(kDetailRole, detail);
  }
  BoardList->viewport()->update();
}

int TdlgValueSets::TabImage(int TabIndex) const {
  if (TabIndex < 0 || TabIndex >= fValueSets->Count()) return 0;
  marketdata::TValueSet* set = fValueSets->GetByIndex(TabIndex);
  const bool external = dynamic_cast<marketdata::TExternalValueSet*>(set) != nullptr;
  int count = 0;
  for (const QString& board : fSelectedBoards) {
    // A default alone is enough. Apart from that, an external set is judged by the records of its
    // file and an ordinary one by the presence of a list, even an empty one.
    const bool has = !NoValue(set->GetDefault(board)) ||
                     (external ? fExtValueSets->BoardCount(TabIndex, board) >= 1 : set->GetList(board) != nullptr);
    if (has) ++count;
  }
  // Zero is tested first: with no board selected, both the count and the number of boards are 0,
  // and the second test would report that all boards are set. Two out of three boards give image
  // 1.
  return count == 0 ? 0 : count == fSelectedBoards.size() ? 2 : 1;
}

void TdlgValueSets::UpdateTabImages() {
  for (int i = 0; i < TabControl->count(); ++i) {
    const int image = TabImage(i);
    TabControl->setTabIcon(i, TabIcon(image));
    // The number is stored beside the icon because it cannot be read back from the picture.
    TabControl->setTabData(i, image);
  }
}

// Opens the editor on the common list and, after OK, gives the result to all selected boards.
// Boards whose lists differed before therefore end up with the same list and default.
void TdlgValueSets::EditClick() {
  if (fValueSet == nullptr || fCurrentTable == nullptr) return;
  std::unique_ptr<TdlgValueSetEdit> editor;
  try {
    editor = CreateValueSetEditor(this, fValueSet);
  } catch (const rtl::EAbort&) {
    return;  // the editor refused and told the user why
  }
  if (fValueList) {
    // The editor gets a copy of its own, so that leaving it with Cancel does not alter fValueList,
    // which the grid's filter is still using.
    auto copy = std::make_unique<marketdata::TValueList>(QString(), fValueSet);
    copy->Assign(*fValueList);
    editor->SetValues(std::move(copy));
  }
  auto view = SelectValueSetRecords(fCurrentTable, *fValueSet, BoardAccept());
  // The release hands the view over to the editor, which owns it from then on.
  editor->Setup(view.release(), fValueSet, fSelectedBoards.join(QLatin1Char(',')), !fSelectedListActive, fDefaultValue);
  if (editor->exec() != forms::mrOk) return;
  for (const QString& board : fSelectedBoards) {
    fValueSet->SetList(board, editor->Values());
    fValueSet->SetDefault(board, editor->Default());
    // Runs after both the list and the default are stored, so that it sees the new pair and not a
    // mixture of old and new.
    fValueSet->CheckDefault(board);
  }
  fChanged = true;
  UpdateCurrent(false);
}

// A null list returns the board to the unconfigured state; its default is not touched here. For an
// external set, clearing means dropping the file.
void TdlgValueSets::ClearClick() {
  if (IsExternal()) {
    UnloadFile();
    return;
  }
  for (const QString& board : fSelectedBoards) fValueSet->SetList(board, nullptr);
  UpdateCurrent(false);
}

// Works across all sets but only for the selected boards, and removes lists without touching the
// defaults or the external files.
void TdlgValueSets::ClearBoardClick() {
  for (int s = 0; s < fValueSets->Count(); ++s)
    for (const QString& board : fSelectedBoards) fValueSets->GetByIndex(s)->SetList(board, nullptr);
  UpdateCurrent(false);
}

void TdlgValueSets::ClearAllClick() {
  // Takes the boards of the list on the left, so lists kept for boards not shown there survive.
  const QStringList boards = AllBoardIds();
  for (int s = 0; s < fValueSets->Count(); ++s)
    for (const QString& board : boards) fValueSets->GetByIndex(s)->SetList(board, nullptr);
  UpdateCurrent(false);
}

// Stores the user's choice for all selected boards. The lists are unaffected, so just the images
// and marks are redone; a full UpdateCurrent would rebuild the combo the user is working in.
void TdlgValueSets::lcDefaultChange() {
  if (fCreatingViews || fValueSet == nullptr) return;
  fDefaultValue = lcDefault->Value();
  // Emptied text in the combo means no default, not a default equal to the empty string.
  if (fDefaultValue.IsStr() && fDefaultValue.ToString().isEmpty()) fDefaultValue = rtl::Variant();
  for (const QString& board : fSelectedBoards) fValueSet->SetDefault(board, fDefaultValue);
  UpdateTabImages();
  RestyleBoards();
}

void TdlgValueSets::DeleteDefaultClick() {
  lcDefault->SetValue(rtl::Variant());
  // The combo tells its change only for a user's choice.
  lcDefaultChange();
}

void TdlgValueSets::BrowseClick() {
  auto* external = dynamic_cast<marketdata::TExternalValueSet*>(fValueSet);
  if (external == nullptr) return;
  controls::TZarelOpenDialog dialog;
  dialog.PopupParent = this;
  dialog.DefaultExt = QStringLiteral("txt");
  dialog.Filter = kExtFilter;
  dialog.Options.Include(controls::ofPathMustExist);
  dialog.Options.Include(controls::ofFileMustExist);
  dialog.Title = rtl::Format(fStrOpenDlgTitle, fLocalizedExtFileName);
  // The file dialog opens at the present file; without one its starting folder is left to the
  // dialog.
  if (!external->FileName().isEmpty()) {
    const QFileInfo current(external->FileName());
    dialog.InitialDir = current.absolutePath();
    dialog.FileName = current.fileName();
  }
  if (dialog.Execute()) LoadExternalFile(dialog.FileName);
}

void TdlgValueSets::LoadExternalFile(const QString& Name) {
  auto* external = dynamic_cast<marketdata::TExternalValueSet*>(fValueSet);
  if (external == nullptr) return;
  // The name is kept only after a load that succeeded. After a failure the former name stays, but
  // the counts and views below are redone all the same, since the set's lists were cleared and the
  // table may have changed.
  if (LoadExtValueSetFile(this, external, Name, fStore, true)) {
    edFileName->setText(Name);
    external->SetFileName(Name);
  }
  fChanged = true;
  fExtValueSets->Update(ActiveTab());
  UpdateCurrent(false);
}

// Drops the file of the current external set together with its name, its records and the default
// of the selected boards. The records disappear from the shared store at once, not on OK; after
// Cancel, EditValueSets has the caller's sets refresh them.
void TdlgValueSets::UnloadFile() {
  auto* external = dynamic_cast<marketdata::TExternalValueSet*>(fValueSet);
  if (external == nullptr || external->FileName().isEmpty()) return;
  external->Clear(false);
  external->SetFileName(QString());
  if (fCurrentTable) fCurrentTable->Clear();
  // Goes through the combo's handler, so the stored default of each selected board is removed
  // along with the text on screen.
  DeleteDefaultClick();
  edFileName->clear();
  fChanged = true;
  fExtValueSets->Update(ActiveTab());
  UpdateCurrent(false);
}

void TdlgValueSets::AutoLoadClick() {
  if (auto* external = dynamic_cast<marketdata::TExternalValueSet*>(fValueSet))
    external->SetAutoLoad(AutoLoad->isChecked());
}

void TdlgValueSets::SaveClick() {
  controls::TZarelSaveDialog dialog;
  dialog.PopupParent = this;
  dialog.DefaultExt = QStringLiteral("xml");
  dialog.Filter = kXmlFilter;
  dialog.Title = QStringLiteral("Save Data Sets");
  if (dialog.Execute()) SaveDataSets(dialog.FileName);
}

void TdlgValueSets::SaveDataSets(const QString& Name) { SaveDataSetsFile(*fValueSets, Name); }

void TdlgValueSets::LoadClick() {
  controls::TZarelOpenDialog dialog;
  dialog.PopupParent = this;
  dialog.DefaultExt = QStringLiteral("xml");
  dialog.Filter = kXmlFilter;
  dialog.Title = QStringLiteral("Load Data Sets");
  dialog.Options.Include(controls::ofPathMustExist);
  dialog.Options.Include(controls::ofFileMustExist);
  if (dialog.Execute()) LoadDataSets(dialog.FileName);
}

void TdlgValueSets::LoadDataSets(const QString& Name) {
  QFile file(Name);
  if (!file.open(QIODevice::ReadOnly))
    throw rtl::EFOpenError(rtl::Format("Cannot open file \"%s\". %s", Name, file.errorString()));
  // The sets are read into a separate object. A file that cannot be understood gives an error box
  // and leaves the present sets as they were.
  const auto loaded = ReadDataSets(*fValueSets, file.readAll());
  if (!loaded) {
    forms::TaskMessageDlgFor(this, ValueSetText("BadValueSetFile"), forms::mtError, {forms::mrClose}, 0, 0, nullptr,
                             QString());
    return;
  }
  // A data sets file may come from anyone: before its broker-references file
  // (or any external set's) is read into the store at a path it names, the
  // user sees the path and agrees. A refusal keeps the file the set had.
  for (int i = 0; i < loaded->Count(); ++i) {
    auto* next = dynamic_cast<marketdata::TExternalValueSet*>(loaded->GetByIndex(i));
    if (next == nullptr) continue;
    const auto* previous = dynamic_cast<const marketdata::TExternalValueSet*>(fValueSets->GetSet(next->Id()));
    const QString before = previous ? previous->FileName() : QString();
    // No question when the file names no path or the very path already in use.
    if (next->FileName().isEmpty() || next->FileName() == before) continue;
    const QString kind = ExternalFileKindName(next);
    const int answer = forms::TaskMessageDlgFor(
        this, rtl::Format(ValueSetText("ExtFileFromDataSetsQ"), kind), forms::mtConfirmation,
        {forms::mrYes, forms::mrNo}, 0, forms::mrNo, nullptr,
        rtl::Format(ValueSetText("ExtFileFromDataSets"), kind, QDir::toNativeSeparators(next->FileName())));
    // Closing the box counts as a refusal too. Both the path and the automatic loading fall back
    // to the previous values, so the refused file is not read later at start either.
    if (answer != forms::mrYes) {
      next->SetFileName(before);
      next->SetAutoLoad(previous && previous->AutoLoad());
    }
  }
  // Taken over only after all questions are answered, because they compare with the file names
  // still held in fValueSets.
  fValueSets->CopyFrom(*loaded);
  fChanged = true;
  for (int i = 0; i < fValueSets->Count(); ++i) {
    auto* external = dynamic_cast<marketdata::TExternalValueSet*>(fValueSets->GetByIndex(i));
    if (external == nullptr) continue;
    // The store still holds records of the files used before, so each external set is read again
    // from its new path. Without a path, or after a failed load, its table is emptied instead, or
    // the old records would pass for those of the loaded sets.
    const bool ok =
        !external->FileName().isEmpty() && LoadExtValueSetFile(this, external, external->FileName(), fStore, false);
    if (!ok) {
      external->Clear(false);
      if (table::TVyxTable* tbl = fStore ? fStore->Tables()->FindTable(external->TableName()) : nullptr) tbl->Clear();
    }
    fExtValueSets->Update(i);
  }
  UpdateCurrent(false);
}

marketdata::TValueSets* TdlgValueSets::ResultingSets() {
  // Raises the flag but never lowers it, so changes that the sets have recorded themselves still
  // count when fChanged is false.
  if (fChanged) fValueSets->SetModified(true);
  return fValueSets.get();
}

// Selects the given boards under one blocker and updates once, instead of once per item. Ids not
// in the list are ignored, and in single selection the first match in list order wins.
void TdlgValueSets::SelectBoards(const QStringList& BoardIds) {
  {
    const QSignalBlocker block(BoardList);
    BoardList->clearSelection();
    for (int i = 0; i < BoardList->count(); ++i) {
      QListWidgetItem* item = BoardList->item(i);
      if (!BoardIds.contains(item->data(kBoardIdRole).toString())) continue;
      if (BoardList->selectionMode() == QAbstractItemView::SingleSelection) {
        BoardList->setCurrentItem(item);
        item->setSelected(true);
        break;
      }
      item->setSelected(true);
    }
  }
  BoardListClick();
}

void TdlgValueSets::SelectTab(const QString& IdText) {
  for (int i = 0; i < fValueSets->Count(); ++i)
    if (fValueSets->GetByIndex(i)->IdAsText().compare(IdText, Qt::CaseInsensitive) == 0) {
      // Setting the index a tab bar already has emits no signal, so the handler is called directly
      // to get the same update.
      if (TabControl->currentIndex() == i)
        TabControlChange();
      else
        TabControl->setCurrentIndex(i);
      return;
    }
}

// Reads the text left by the last RestyleBoards; a board not in the list gives an empty one.
QString TdlgValueSets::BoardDetail(const QString& BoardId) const {
  for (int i = 0; i < BoardList->count(); ++i)
    if (BoardList->item(i)->data(kBoardIdRole).toString() == BoardId)
      return BoardList->item(i)->data(kDetailRole).toString();
  return QString();
}

bool TdlgValueSets::BoardMarked(const QString& BoardId) const {
  for (int i = 0; i < BoardList->count(); ++i)
    if (BoardList->item(i)->data(kBoardIdRole).toString() == BoardId)
      return BoardList->item(i)->data(kStyleRole).toString() == kBlackStyle;
  return false;
}

// Cancel is always allowed. Other results wait while tables are outstanding, but only on a live
// connection: with two loads open OK is refused while connected, yet accepted once the connection
// is down, when their answers may never come.
bool TdlgValueSets::CanClose(int Result) const {
  return Result == forms::mrCancel || fLoadTableCount <= 0 || fManager == nullptr ||
         fManager->State() != marketdata::mcsConnected;
}

void TdlgValueSets::done(int Result) {
  // OK waits until the set tables have arrived while the connection is up.
  if (!CanClose(Result)) return;
  forms::TdlgBaseOkCancel::done(Result);
}

bool TdlgValueSets::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(Event);
    if (Watched == BoardList && foundation::IsSelectAllKey(key->key(), key->modifiers())) {
      {
        // The selection signal is held back, so the single UpdateCurrent after this block does the
        // work.
        const QSignalBlocker block(BoardList);
        BoardList->selectAll();
      }
      UpdateCurrent(false);
      return true;
    }
    // The key is swallowed even when nothing may be changed; UnloadFile itself ignores an ordinary
    // set or an empty name.
    if (Watched == edFileName && (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace)) {
      if (Writable()) UnloadFile();
      return true;
    }
  }
  // A double-click on the prompt does the same as one on the grid whose place it takes.
  if (Event->type() == QEvent::MouseButtonDblClick && (Watched == InfoMemo || Watched == InfoMemo->viewport())) {
    UpdateActions();
    if (Edit->isEnabled()) EditClick();
    return true;
  }
  return forms::TdlgBaseOkCancel::eventFilter(Watched, Event);
}

// Derives the state of the controls from the selection, the kind of set and the write permission.
// Handlers that consult Edit's enabled state call it first, so the conditions for editing are kept
// in this one place.
void TdlgValueSets::UpdateActions() {
  const bool hasSel = !fSelectedBoards.isEmpty();
  const int count = int(fSelectedBoards.size());
  const bool external = IsExternal();
  const bool writable = Writable();
  const bool fileShown = !edFileName->text().isEmpty();
  SelectedValues->setEnabled(hasSel);
  Selected->setEnabled(hasSel && (fValueList || external));
  DefaultValue->setEnabled(hasSel && writable);
  lcDefault->setEnabled(hasSel && writable);
  ClearBoard->setEnabled(hasSel && writable);
  ClearCommands->setEnabled(hasSel && writable);
  ClearCommands->setVisible(writable && !external);
  // The combo can hold an empty string besides an unassigned or null value; neither leaves a
  // default to delete.
  DeleteDefault->setEnabled(!NoValue(lcDefault->Value()) &&
                            !(lcDefault->Value().IsStr() && lcDefault->Value().ToString().isEmpty()) && writable);
  // A board-dependent set can be edited for exactly one board, because its records differ from
  // board to board; a set independent of boards can be edited for several at once. External sets
  // get their records from files and have no editor.
  Edit->setEnabled(hasSel && writable && !external && fValueSet && !(fValueSet->BoardDependent() && count != 1));
  Clear->setEnabled((hasSel && writable && fValueList) || (external && fileShown));
  Clear->setVisible(writable && !external);
  FileName->setEnabled(writable);
  edFileName->setEnabled(writable);
  Browse->setEnabled(writable);
  AutoLoad->setEnabled(writable && fileShown);
  Unload->setEnabled(writable && fileShown);
  Unload->setVisible(writable && external);
  // In a read-only storage the dialog serves for viewing and can be left only by cancelling.
  OkButton()->setEnabled(writable);
  Load->setEnabled(writable);
}

// ---- the callers' entry points --------------------------------------------------------------

bool EditValueSets(QWidget* Owner, marketdata::TValueSets* Sets, marketdata::IIvraFacade* Manager,
                   table::TVyxStore* Store, const table::TVyxParams* Params) {
  auto dialog = forms::CreateForm<TdlgValueSets>(Owner, Sets, Manager, Store, Params);
  const int result = dialog->exec();
  // Fetched after Cancel too: the modified flag tells whether the shared tables may have been
  // changed while the dialog was open.
  marketdata::TValueSets* resulting = dialog->ResultingSets();
  if (!resulting->Modified()) return false;
  if (result == forms::mrOk) {
    Sets->CopyFrom(*resulting);
    // Set after the copy, so that the flag holds whatever state CopyFrom leaves behind, and before
    // Changed, so that whoever is told finds the sets already marked.
    Sets->SetModified(true);
    Sets->Changed();
    return true;
  }
  // The dialog filled or emptied the shared tables of the external sets.
  Sets->Refresh(ValueSetQuestionFor(Owner), Store, *resulting);
  // False also when the dialog was cancelled after changes: the caller's sets have been refreshed
  // then, but nothing was accepted.
  return false;
}

}  // namespace transactions
