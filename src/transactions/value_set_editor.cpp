/*
 * Lets the user choose which records of a table belong to a value set by moving rows between an
 * available and a selected grid, and choose a default value. Both grids show views of one table
 * whose accept tests, IsAvailable and IsSelected, consult the same list, fValues, so an edit
 * changes the list and then Refresh reruns the views. A null fValues means no set is configured
 * and the records stay unrestricted, while an empty list means none are shown. SetValues must come
 * before Setup, which reads the list to build the views. The free functions build widgets, texts
 * and record keys.
 */
#include "transactions/value_set_editor.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "controls/edit/lookup_combo.h"
#include "controls/tablegrid/grid_styles.h"
#include "controls/tablegrid/table_grid.h"
#include "controls/utils/form_utils.h"
#include "forms/task_dialog.h"
#include "foundation/rights/access_manager.h"
#include "foundation/text/message_catalogue.h"
#include "foundation/text/text_utils.h"
#include "marketdata/library/facade_calls.h"
#include "marketdata/valuesets/external_value_set.h"
#include "marketdata/valuesets/value_sets.h"
#include "rtl/delegate.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/grid_bookmarks.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "windows/base_display.h"

namespace transactions {

namespace {

constexpr int kFormWidth = 632;
constexpr int kFormHeight = 322;
constexpr int kMargin = 8;
// Room of the OK/Cancel row below the body.
constexpr int kButtonRow = 44;
constexpr int kMoveButtonWidth = 96;
// Opaque mid grey in ARGB order, as QColor::fromRgba expects.
constexpr uint32_t kInfoTextColor = 0xFF808080;
// Lower bound for the default combo's drop-down count; CheckDefault raises it when the list has
// more records.
constexpr int kMinDropDownCount = 8;

// The texts of both value-set dialogs, registered once in the section's
// catalogue beside the external files' texts.
void RegisterTexts() {
  // The static initializer makes this run once per process, however often ValueSetText is called.
  // A key that already has a text in the catalogue keeps it, so these strings are just fallbacks.
  static const bool registered = [] {
    foundation::TConsts& c = marketdata::ValueSetConsts();
    const QString crlf = QStringLiteral("\r\n");
    auto set = [&](const char* Key, const QString& Text) {
      if (c.GetValue(QString::fromLatin1(Key)).isEmpty()) c.SetValue(QString::fromLatin1(Key), Text);
    };
    set("MultiSelected", QStringLiteral("Selected (common for %d boards):"));
    set("NoSetShortPrompt", crlf + QStringLiteral("Data set is not configured") + crlf +
                                QStringLiteral("All available records will be shown") + crlf + crlf +
                                QStringLiteral("Press \"Add\" or \"Add All\" button to choose records"));
    set("EmptySetShortPrompt", crlf + QStringLiteral("Data set contains 0 records") + crlf +
                                   QStringLiteral("No records will be shown") + crlf + crlf +
                                   QStringLiteral("Press \"Clear\" button to use all available record") + crlf + crlf +
                                   QStringLiteral("Press \"Delete\" or \"Delete All\" button to choose records"));
    set("BrokerRefsCaption", QStringLiteral("Can't define \"%s\" data set"));
    set("BrokerRefsMessage", QStringLiteral("\"%s\" data set is already loaded from file.") + crlf +
                                 QStringLiteral("You should unload \"%0:s\" data set to define \"%s\" data set."));
    set("FileName", QStringLiteral("%s File Name:"));
    set("NoSetPrompt", crlf + QStringLiteral("Data set for the board(s) is not configured") + crlf +
                           QStringLiteral("All available records will be shown") + crlf + crlf +
                           QStringLiteral("Click \"Edit\" button to choose records"));
    set("NoSelBoardPrompt", crlf + QStringLiteral("Select board(s) first"));
    set("EmptySetPrompt", crlf + QStringLiteral("Data set for the board(s) contains 0 records") + crlf +
                              QStringLiteral("No records will be shown") + crlf + crlf +
                              QStringLiteral("Click \"Clear\" button to use all available record") + crlf + crlf +
                              QStringLiteral("Click \"Edit\" button to choose records"));
    set("NoExtFile", QStringLiteral("\rFile is not loaded\r\rClick \"Browse\" button to load a file"));
    set("EmptyExtFile", QStringLiteral("\rFile is loaded\r\rNo records for the board exist"));
    set("HasValueSet", QStringLiteral(" Yes "));
    set("ExtFileLoadResult", QStringLiteral("%s file \"%s\""));
    set("ExtFileLoadStats", QStringLiteral("%d %[record;records] read, %d %[record;records] loaded."));
    set("FileLoadError", QStringLiteral("Error loading %s file \"%s\""));
    set("BadValueSetFile", QStringLiteral("Invalid data sets file format"));
    set("ExtFileFromDataSets", QStringLiteral("The data sets file names the %s file \"%s\"."));
    set("ExtFileFromDataSetsQ", QStringLiteral("Load the %s file named by the data sets file?"));
    return true;
  }();
  (void)registered;
}

}  // namespace

namespace detail {

// QPushButton turns on autoDefault by itself inside a dialog; switching it off keeps Enter from
// pressing whichever of these buttons last had the focus.
QPushButton* ValueSetButton(QWidget* Parent, const char* Name, const QString& Text) {
  auto* button = new QPushButton(Text, Parent);  // owned by Parent
  button->setObjectName(QLatin1String(Name));
  button->setAutoDefault(false);
  return button;
}

// The memo is a passive prompt, so it is both read-only and disabled. The grey is set for the
// three colour groups because a disabled widget paints from the Disabled group, and setting Active
// alone would not show.
QTextEdit* ValueSetInfoMemo(QWidget* Parent) {
  auto* memo = new QTextEdit(Parent);  // owned by Parent
  memo->setObjectName(QStringLiteral("InfoMemo"));
  memo->setReadOnly(true);
  memo->setEnabled(false);
  QPalette palette = memo->palette();
  for (QPalette::ColorGroup group : {QPalette::Disabled, QPalette::Active, QPalette::Inactive})
    palette.setColor(group, QPalette::Text, QColor::fromRgba(kInfoTextColor));
  memo->setPalette(palette);
  return memo;
}

// Rebuilds the grid's columns from the field names, dropping the earlier ones first so that a
// second call does not add duplicates. The header is shown from two fields up; a single column
// goes without one.
void ShowValueSetFields(controls::TVyxGrid* Grid, const QStringList& Fields) {
  Grid->Columns()->Collection()->Clear();
  for (const QString& field : Fields) Grid->Columns()->Add()->SetMapping(field);
  controls::TDrunHeaderOptions header = Grid->Header()->Options();
  if (Fields.size() >= 2)
    header.Include(controls::dhoVisible);
  else
    header.Exclude(controls::dhoVisible);
  Grid->Header()->SetOptions(header);
  controls::TDrunGridOptions options = Grid->Options();
  options.Include(controls::dgoFitWidth);
  Grid->SetOptions(options);
}

// The caller must keep the returned styler, as FormCreate does in fAllStyler and fSelStyler.
// Without a browse host or a scheme the grid is still set as its target, but no styles are
// applied.
std::unique_ptr<controls::TZarelGridStyler> StyleValueSetGrid(controls::TVyxGrid* Grid) {
  auto styler = std::make_unique<controls::TZarelGridStyler>();
  styler->SetTarget(Grid);
  if (windows::IBrowseHost* host = windows::BrowseHost(); host && host->BrowseScheme()) {
    styler->SetScheme(host->BrowseScheme());
    styler->ApplyStyles();
  }
  return styler;
}

// The label, combo and button are children of the panel, so hiding the panel hides the whole
// default row, which Setup does for sets without defaults. The returned struct holds plain
// pointers and owns nothing.
TDefaultPanel MakeDefaultPanel(QWidget* Parent, const QString& DeleteText, int TopMargin) {
  TDefaultPanel p;
  p.Panel = new QWidget(Parent);  // owned by Parent
  p.Panel->setObjectName(QStringLiteral("DefaultPanel"));
  auto* row = new QHBoxLayout(p.Panel);  // owned by the panel
  row->setContentsMargins(0, TopMargin, 0, 0);
  p.Label = new QLabel(QStringLiteral("Default value:"), p.Panel);
  p.Label->setObjectName(QStringLiteral("DefaultValue"));
  p.Combo = new controls::TVyxLookupCombo(p.Panel);
  p.Combo->setObjectName(QStringLiteral("lcDefault"));
  p.Combo->SetStyle(controls::lcsDropDownList);
  p.Delete = ValueSetButton(p.Panel, "DeleteDefault", DeleteText);
  row->addWidget(p.Label);
  row->addWidget(p.Combo, 1);
  row->addWidget(p.Delete);
  return p;
}

}  // namespace detail

// Registers the texts first, so a caller may ask for one before an editor has been constructed.
QString ValueSetText(const char* Key) {
  RegisterTexts();
  return marketdata::ValueSetConsts().GetValue(QString::fromLatin1(Key));
}

// A field the table lacks is skipped, so the result can be shorter than IdFields, and a null table
// gives an empty result. The order of IdFields is kept because ValueSetRecordKey joins the parts
// in that order.
std::vector<table::TVyxColumn*> ValueSetKeyColumns(table::TVyxTable* Table, const QStringList& IdFields) {
  std::vector<table::TVyxColumn*> columns;
  if (Table == nullptr) return columns;
  for (const QString& name : IdFields)
    if (table::TVyxColumn* column = Table->Columns()->Find(name)) columns.push_back(column);
  return columns;
}

// Builds the text by which a value list knows a record. A null cell counts as empty text but still
// keeps its place: three columns holding AB, null and C give AB, two tabs, then C. With one column
// the key is that cell's text, and with no columns it is empty.
QString ValueSetRecordKey(table::TVyxRecord* Row, const std::vector<table::TVyxColumn*>& Columns) {
  auto text = [Row](table::TVyxColumn* Column) {
    return Row->GetIsNullC(Column) ? QString() : Row->GetDataC(Column).ToString();
  };
  if (Columns.size() == 1) return text(Columns.front());
  QString key;
  for (size_t i = 0; i < Columns.size(); ++i) {
    if (i > 0) key += QLatin1Char('\t');
    key += text(Columns[i]);
  }
  return key;
}

// Passes the display fields joined by commas, or the id fields when the set has no display fields,
// together with the set's own filter and the caller's accept test. The returned pointer holds the
// view, so the caller must detach controls from it before letting go.
table::VyxPtr<table::TVyxView> SelectValueSetRecords(table::TVyxTable* Table, const marketdata::TValueSet& Set,
                                                     const table::TVyxAcceptRecordEvent& Accept) {
  const QStringList& order = Set.DisplayFields().isEmpty() ? Set.IdFields() : Set.DisplayFields();
  return table::VyxPtr<table::TVyxView>(Table->Select(order.join(QLatin1Char(',')), Set.Filter(), Accept));
}

// ---- the editor -----------------------------------------------------------------------

TdlgValueSetEdit::TdlgValueSetEdit(QWidget* PopupParent) {
  RegisterTexts();
  setObjectName(QStringLiteral("dlgValueSetEdit"));
  SetPopupParent(PopupParent);
  SetCaption(QStringLiteral("Edit Data Set"));
  resize(kFormWidth, kFormHeight);

  // The body is not put in a layout of the form; PlaceBody sets its geometry by hand and leaves
  // the strip below it for the button row.
  fBody = new QWidget(this);           // owned by the form
  auto* row = new QHBoxLayout(fBody);  // owned by fBody
  row->setContentsMargins(0, 0, 0, 0);

  auto* left = new QVBoxLayout();  // owned by row
  Available = new QLabel(QStringLiteral("Available:"), fBody);
  Available->setObjectName(QStringLiteral("Available"));
  AllList = new controls::TVyxGrid(fBody);
  AllList->setObjectName(QStringLiteral("AllList"));
  AllList->SetOptions(controls::TDrunGridOptions{controls::dgoIndicator, controls::dgoColLines, controls::dgoRowLines,
                                                 controls::dgoSearchable, controls::dgoMultiSelect,
                                                 controls::dgoColRibbon});
  left->addWidget(Available);
  left->addWidget(AllList, 1);
  row->addLayout(left, 1);

  auto* middle = new QVBoxLayout();  // owned by row
  // A gap as high as the label above the grid, so the buttons start level with the grid and not
  // with its caption.
  middle->addSpacing(Available->sizeHint().height());
  Add = detail::ValueSetButton(fBody, "Add", QStringLiteral("Select ->"));
  Delete = detail::ValueSetButton(fBody, "Delete", QStringLiteral("<- Remove"));
  AddAll = detail::ValueSetButton(fBody, "AddAll", QStringLiteral("Select All"));
  DeleteAll = detail::ValueSetButton(fBody, "DeleteAll", QStringLiteral("Remove All"));
  Clear = detail::ValueSetButton(fBody, "Clear", QStringLiteral("Clear"));
  for (QPushButton* b : {Add, Delete}) {
    b->setFixedWidth(kMoveButtonWidth);
    middle->addWidget(b);
  }
  middle->addSpacing(kMargin);
  for (QPushButton* b : {AddAll, DeleteAll}) {
    b->setFixedWidth(kMoveButtonWidth);
    middle->addWidget(b);
  }
  middle->addSpacing(kMargin);
  Clear->setFixedWidth(kMoveButtonWidth);
  middle->addWidget(Clear);
  middle->addStretch(1);
  row->addLayout(middle);

  auto* right = new QVBoxLayout();  // owned by row
  Selected = new QLabel(QStringLiteral("Selected:"), fBody);
  Selected->setObjectName(QStringLiteral("Selected"));
  SelList = new controls::TVyxGrid(fBody);
  SelList->setObjectName(QStringLiteral("SelList"));
  SelList->SetOptions(controls::TDrunGridOptions{controls::dgoIndicator, controls::dgoColLines, controls::dgoRowLines,
                                                 controls::dgoSearchable, controls::dgoMultiSelect,
                                                 controls::dgoColRibbon, controls::dgoHideSort});
  // Shares the right column with SelList; ShowInfo makes one of the two visible at a time, so the
  // visible one takes the stretch.
  InfoMemo = detail::ValueSetInfoMemo(fBody);
  InfoMemo->hide();
  right->addWidget(Selected);
  right->addWidget(SelList, 1);
  right->addWidget(InfoMemo, 1);

  const detail::TDefaultPanel defaults = detail::MakeDefaultPanel(fBody, QStringLiteral("X"), 0);
  DefaultPanel = defaults.Panel;
  DefaultValue = defaults.Label;
  lcDefault = defaults.Combo;
  DeleteDefault = defaults.Delete;
  DeleteDefault->setToolTip(QStringLiteral("Delete default value"));
  DeleteDefault->setFixedWidth(24);
  right->addWidget(DefaultPanel);
  row->addLayout(right, 1);

  // Child of the form and not of fBody, because PlaceBody puts it in the button row under the
  // body.
  ExcludeMode = new QCheckBox(QStringLiteral("Automatically add new records to data set"), this);
  ExcludeMode->setObjectName(QStringLiteral("ExcludeMode"));

  connect(Add, &QPushButton::clicked, this, [this] { AddClick(); });
  connect(Delete, &QPushButton::clicked, this, [this] { DeleteClick(); });
  connect(AddAll, &QPushButton::clicked, this, [this] { AddAllClick(); });
  connect(DeleteAll, &QPushButton::clicked, this, [this] { DeleteAllClick(); });
  connect(Clear, &QPushButton::clicked, this, [this] { ClearClick(); });
  connect(DeleteDefault, &QPushButton::clicked, this, [this] { DeleteDefaultClick(); });
  connect(ExcludeMode, &QCheckBox::toggled, this, [this] { ExcludeModeClick(); });
  AllList->OnDblClick = [this](controls::TCustomDrunGrid*) { AddClick(); };
  SelList->OnDblClick = [this](controls::TCustomDrunGrid*) { DeleteClick(); };
  // The grids' key presses pass through eventFilter, which turns Enter into a move between the
  // lists and handles the select-all key.
  AllList->installEventFilter(this);
  SelList->installEventFilter(this);
}

TdlgValueSetEdit::~TdlgValueSetEdit() {
  // The controls let go of the views before the views go.
  lcDefault->SetListSource(nullptr);
  AllList->SetView(nullptr);
  SelList->SetView(nullptr);
  // fSelectedView can be the source of both SelList and lcDefault, which is why both were detached
  // above. The child widgets are destroyed by the QWidget base after this body has run, so they
  // would otherwise outlive the views they point to.
  fSelectedView.reset();
  fView.reset();
  fDefaultView.reset();
}

// Must run before Setup, which uses fStrMultiSelected for the label and, through UpdateInfo, the
// two prompts.
void TdlgValueSetEdit::FormCreate() {
  fStrMultiSelected = ValueSetText("MultiSelected");
  fStrNoSetPrompt = ValueSetText("NoSetShortPrompt");
  fStrEmptySetPrompt = ValueSetText("EmptySetShortPrompt");
  fAllStyler = detail::StyleValueSetGrid(AllList);
  fSelStyler = detail::StyleValueSetGrid(SelList);
}

// No layout manages the body, so it has to be placed again on each resize.
void TdlgValueSetEdit::resizeEvent(QResizeEvent* Event) {
  forms::TdlgBaseOkCancel::resizeEvent(Event);
  PlaceBody();
}

// Splits the form into the body and the button row. At 632 by 322 the body starts at 8,8 and is
// 616 wide and 322 - 8 - 44 = 270 high, so it ends at 278, where the row begins; a check box 20
// high then sits at 278 + 12 = 290. Activating the layout applies the new sizes at once, which
// FitToRecords relies on when it reads the grid's height.
void TdlgValueSetEdit::PlaceBody() {
  fBody->setGeometry(kMargin, kMargin, width() - 2 * kMargin, height() - kMargin - kButtonRow);
  ExcludeMode->move(kMargin, height() - kButtonRow + (kButtonRow - ExcludeMode->sizeHint().height()) / 2);
  ExcludeMode->resize(ExcludeMode->sizeHint());
  fBody->layout()->activate();
}

// Takes over the list; null stands for a set that is not configured. Nothing is refreshed here, so
// the call belongs before Setup.
void TdlgValueSetEdit::SetValues(std::unique_ptr<marketdata::TValueList> Value) { fValues = std::move(Value); }

// Turns null and empty text into an empty variant, so callers can test for no default with IsEmpty
// alone.
rtl::Variant TdlgValueSetEdit::Default() const {
  const rtl::Variant value = lcDefault->Value();
  // The list style answers an empty text for no choice: that is no default.
  if (value.IsNull() || (value.IsStr() && value.ToString().isEmpty())) return rtl::Variant();
  return value;
}

// Binds the dialog to a view and a set. The steps depend on one another: the list and view must be
// in place before the accept tests can run, the view's own filter is saved before it is replaced,
// and the default value is set last, once the combo has a list source.
void TdlgValueSetEdit::Setup(table::TVyxView* AView, marketdata::TValueSet* ASet, const QString& BoardIds,
                             bool AAllowEmptyPrompt, const rtl::Variant& ADefaultValue) {
  // Requests the set's table when a facade exists; without one the dialog works with the records
  // the table already holds.
  if (marketdata::IIvraFacade* facade = marketdata::IvraFacade()) {
    const table::TVyxParams noParams;
    facade->LoadTable(
        ASet->TableName(), &noParams, false, [](void*, marketdata::TZarelParamedJob*) {}, marketdata::tltLoad, 0);
  }
  // A set whose lists only name members keeps include lists.
  ExcludeMode->setEnabled(ASet->AllowsExcludeMode());
  {
    // Signals are blocked because ExcludeModeClick could otherwise run here and reach for the view
    // and set, which are assigned further down. With no list yet, the box starts ticked if the set
    // allows exclude mode, and EnsureList later takes the mode of a new list from it.
    const QSignalBlocker block(ExcludeMode);
    ExcludeMode->setChecked(ASet->AllowsExcludeMode() && (!fValues || fValues->ExcludeMode()));
  }
  fView.reset(AView);
  fSet = ASet;
  fAllowEmptyPrompt = AAllowEmptyPrompt;
  table::TVyxTable* tbl = AView->Table();
  // Stays null when the table has no such column; PassesBase then skips that test.
  cExtSecurity = tbl->Columns()->Find(QStringLiteral("SYS_EXTERNALSECURITY"));

  const QStringList boards = BoardIds.split(QLatin1Char(','), Qt::SkipEmptyParts);
  table::TVyxTable* boardTable = tbl->Store() ? tbl->Store()->Tables()->FindTable(QStringLiteral("BOARDS")) : nullptr;
  // Board names go into the caption when the table knows at least two boards; with fewer they
  // would tell the user nothing.
  if (boardTable == nullptr || boardTable->Records()->Count() < 2) {
    SetCaption(rtl::Format("%s - %s", Caption(), ASet->Name()));
  } else {
    table::TVyxColumn* id = boardTable->Columns()->Find(QStringLiteral("BOARDID"));
    table::TVyxColumn* name = boardTable->Columns()->Find(QStringLiteral("BOARDNAME"));
    QStringList names;
    for (const QString& board : boards) {
      // A board without a matching row, or a table without the two columns, leaves the id as the
      // shown text. With ids A and B where just A is found under the name Main, the caption ends
      // in "Main, B".
      QString shown = board;
      for (int i = 0; id && name && i < boardTable->Records()->Count(); ++i) {
        table::TVyxRecord* row = boardTable->Records()->GetRecord(i);
        if (row->GetDataC(id).ToString() == board) {
          shown = row->GetDataC(name).ToString();
          break;
        }
      }
      names << shown;
    }
    SetCaption(rtl::Format("%s - %s - %s", Caption(), ASet->Name(), names.join(QStringLiteral(", "))));
  }
  if (boards.size() > 1) Selected->setText(rtl::Format(fStrMultiSelected, int(boards.size())));

  detail::ShowValueSetFields(AllList, ASet->ChoiceFields());
  // Two choice fields for firms: the first column gets half the grid's width.
  if (ASet->Id() == marketdata::vstFirms && ASet->ChoiceFields().size() == 2)
    AllList->Columns()->Items(0)->SetWidth(AllList->width() / 2);
  // Must be read before SetOnAccept below replaces it. Saved afterwards, it would be IsAvailable
  // itself, which calls PassesBase, which calls the saved filter again without end.
  fSavedFilter = AView->OnAccept();
  AllList->SetView(AView);
  // Counted while the view still has its original filter, so FitToRecords sizes the form for the
  // full list and not for what remains after the chosen rows are taken out.
  fAllRecordCount = AView->Records()->Count();

  detail::ShowValueSetFields(SelList, ASet->DisplayFields());
  fKeyColumns = ValueSetKeyColumns(tbl, ASet->IdFields());
  // IsSelected reads fValues, fView and fSavedFilter, so these are set before this view is
  // created.
  fSelectedView = SelectValueSetRecords(tbl, *ASet, rtl::MakeDelegate(this, &TdlgValueSetEdit::IsSelected));
  SelList->SetView(fSelectedView.get());
  AView->SetOnAccept(rtl::MakeDelegate(this, &TdlgValueSetEdit::IsAvailable));

  // For this set and user role the combo changes from a pure list to one that takes typed text,
  // limited to the length of a client code. CheckDefault still drops a typed code that a
  // configured list does not contain.
  if (ASet->Id() == marketdata::vstClientCodes &&
      foundation::AccessManager().UserRole() == QLatin1String("UserTrdAcc")) {
    lcDefault->SetStyle(controls::lcsDropDown);
    lcDefault->setMaxLength(detail::kClientCodeLength);
  }
  if (ASet->HasDefaults()) {
    DefaultPanel->show();
    lcDefault->SetColumnsHeader(ASet->DisplayFields().size() > 1);
    lcDefault->SetListFields(ASet->DisplayFields().join(QLatin1Char(';')));
    lcDefault->SetKeyField(ASet->IdFields().join(QLatin1Char(',')));
  } else {
    DefaultPanel->hide();
  }
  UpdateInfo();
  // Comes after UpdateInfo, which gives the combo its list source.
  if (ASet->HasDefaults()) lcDefault->SetValue(ADefaultValue);
}

// The condition common to both grids: a record with a value in the external-security column is
// refused, and the rest go to the filter the view came with. Accept starts as true, so a filter
// that leaves it alone lets the record through.
bool TdlgValueSetEdit::PassesBase(table::TVyxRecord* Row) {
  if (cExtSecurity != nullptr && !Row->GetIsNullC(cExtSecurity)) return false;
  bool accept = true;
  if (fSavedFilter) fSavedFilter(fView.get(), Row, accept);
  return accept;
}

// Counterpart of IsSelected: a record that passes PassesBase is accepted by exactly one of the
// two, depending on the list. With no list it counts as available.
void TdlgValueSetEdit::IsAvailable(table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
  Accept = PassesBase(Row) && (!fValues || !fValues->Contains(KeyOf(Row)));
}

void TdlgValueSetEdit::IsSelected(table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
  Accept = fValues && PassesBase(Row) && fValues->Contains(KeyOf(Row));
}

// Walks the table and not fView, whose filter leaves out the rows already chosen. Callers need
// chosen and unchosen rows alike.
std::vector<table::TVyxRecord*> TdlgValueSetEdit::WholeTable() {
  std::vector<table::TVyxRecord*> rows;
  table::TVyxTable* tbl = fView->Table();
  const int count = tbl->Records()->Count();
  rows.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    table::TVyxRecord* row = tbl->Records()->GetRecord(i);
    if (PassesBase(row)) rows.push_back(row);
  }
  return rows;
}

// Returns a list that chooses nothing, in either mode. An include list is simply empty; an exclude
// list has to name the present records, so with rows a, b and c it excludes all three, and
// including b leaves a and c excluded. If the set does not allow exclude mode, an include list is
// returned whatever was asked.
std::unique_ptr<marketdata::TValueList> TdlgValueSetEdit::NewList(bool Exclude) {
  auto list = std::make_unique<marketdata::TValueList>(QString(), fSet);
  if (Exclude && fSet->AllowsExcludeMode()) {
    list->SetExcludeMode(true);
    // Nothing is chosen yet; records the table gains later will be.
    for (table::TVyxRecord* row : WholeTable()) list->Exclude(KeyOf(row));
  }
  return list;
}

// Creates the list at the first edit that needs it. Creating it earlier would turn a set that is
// not configured into an empty one, which has the opposite meaning.
void TdlgValueSetEdit::EnsureList() {
  if (!fValues) fValues = NewList(ExcludeMode->isChecked());
}

// Copies the marked rows out of the grid's bookmarks, so callers loop over a vector of their own;
// a grid without a selection object gives an empty vector.
std::vector<table::TVyxRecord*> TdlgValueSetEdit::SelectedRows(controls::TVyxGrid* Grid) {
  std::vector<table::TVyxRecord*> rows;
  if (table::TVyxGridBookmarks* selection = Grid->Selection())
    for (int i = 0; i < selection->Count(); ++i) rows.push_back(selection->GetItem(i));
  return rows;
}

void TdlgValueSetEdit::AddClick() {
  bool changed = false;
  for (table::TVyxRecord* row : SelectedRows(AllList)) {
    // Inside the loop on purpose: with no rows marked, no list is created and the set stays
    // unconfigured.
    EnsureList();
    // Include stands before the "||" so that it runs for each row; the other way round, the first
    // change would short-circuit the rest. DeleteClick follows the same order.
    changed = fValues->Include(KeyOf(row)) || changed;
  }
  if (changed) Refresh();
}

// Without a list nothing is selected, so there is nothing to remove.
void TdlgValueSetEdit::DeleteClick() {
  if (!fValues) return;
  bool changed = false;
  for (table::TVyxRecord* row : SelectedRows(SelList)) changed = fValues->Exclude(KeyOf(row)) || changed;
  if (changed) Refresh();
}

void TdlgValueSetEdit::AddAllClick() {
  const QCursor previous = controls::SetCursor(Qt::WaitCursor);
  // Restores the cursor on leaving the function, also when an exception passes through.
  const rtl::ScopeGuard restore([&] { controls::SetCursor(previous); });
  EnsureList();
  std::vector<table::TVyxRecord*> rows;
  // The rows are gathered before the list changes, because the view's accept test depends on the
  // list. The view holds the rows not chosen yet, which are the ones to add.
  for (int i = 0; i < fView->Records()->Count(); ++i) rows.push_back(fView->Records()->GetItem(i));
  for (table::TVyxRecord* row : rows) fValues->Include(KeyOf(row));
  Refresh();
}

// Leaves a configured set that chooses nothing, creating the list if there was none. In exclude
// mode the records are excluded one by one, since an exclude list that names nothing would choose
// them all.
void TdlgValueSetEdit::DeleteAllClick() {
  EnsureList();
  if (fValues->ExcludeMode()) {
    for (table::TVyxRecord* row : WholeTable()) fValues->Exclude(KeyOf(row));
  } else {
    fValues->Clear();
  }
  Refresh();
}

// Goes back to no configured set, unlike DeleteAllClick, which leaves an empty one.
void TdlgValueSetEdit::ClearClick() {
  fValues.reset();
  Refresh();
}

void TdlgValueSetEdit::DeleteDefaultClick() { lcDefault->SetValue(rtl::Variant()); }

// Rewrites the list in the other mode while keeping the choice of present records. With rows a, b
// and c, an include list of a becomes an exclude list of b and c. Without a list there is nothing
// to convert, and EnsureList reads the box later. The chosen rows stay the same, so UpdateInfo is
// enough and the grids are not refreshed.
void TdlgValueSetEdit::ExcludeModeClick() {
  if (!fValues || fValues->ExcludeMode() == ExcludeMode->isChecked()) return;
  auto list = NewList(ExcludeMode->isChecked());
  for (table::TVyxRecord* row : WholeTable()) {
    const QString key = KeyOf(row);
    if (fValues->Contains(key)) list->Include(key);
  }
  fValues = std::move(list);
  UpdateInfo();
}

void TdlgValueSetEdit::ShowInfo(bool Info) {
  InfoMemo->setVisible(Info);
  SelList->setVisible(!Info);
}

// Chooses between the prompt and the selected grid, then gives the default combo its source. The
// caller's wish to suppress the empty-set prompt holds for the first call, from Setup; after that
// the flag is true and an emptied list shows the prompt.
void TdlgValueSetEdit::UpdateInfo() {
  if (!fValues || (fValues->Empty() && fAllowEmptyPrompt)) {
    InfoMemo->setPlainText(fValues ? fStrEmptySetPrompt : fStrNoSetPrompt);
    ShowInfo(true);
  } else {
    ShowInfo(false);
  }
  fAllowEmptyPrompt = true;
  if (!fSet || !fSet->HasDefaults()) return;
  // The value is kept aside and put back at the end because the list source is changed in between.
  // The combo lets go of its source first, as it may be the fDefaultView released next.
  const rtl::Variant value = lcDefault->Value();
  lcDefault->SetListSource(nullptr);
  fDefaultView.reset();
  if (fValues) {
    lcDefault->SetListSource(fSelectedView.get());
  } else {
    // With no list the default may come from the unrestricted records. The view's accept test is
    // IsAvailable by now, and without a list that amounts to PassesBase.
    fDefaultView = SelectValueSetRecords(fView->Table(), *fSet, fView->OnAccept());
    lcDefault->SetListSource(fDefaultView.get());
  }
  lcDefault->SetValue(value);
}

// Brings the screen in line with the list after an edit. UpdateInfo goes first so the prompt and
// the combo's source fit the list, and CheckDefault last, because it counts the records of the
// refreshed source.
void TdlgValueSetEdit::Refresh() {
  UpdateInfo();
  for (controls::TVyxGrid* grid : {AllList, SelList}) {
    controls::TPoint cell = grid->Current();
    if (table::TVyxView* view = grid->View()) view->Refresh();
    // Keeps the focus near its old place when rows have left the grid: row 9 of a grid that now
    // has 7 rows becomes row 6. An empty grid gives -1, and the focus is not moved.
    cell.Y = std::min(cell.Y, grid->RowCount() - 1);
    if (cell.Y >= 0 && cell.X >= 0) grid->MoveFocusTo(cell, true, {controls::smAnchor, controls::smClear});
  }
  CheckDefault();
}

// Clears a default that the configured list no longer contains; with no list, the default stays.
// The drop-down count follows the source: 3 records still give 8, and 20 give 20.
void TdlgValueSetEdit::CheckDefault() {
  if (!fSet || !fSet->HasDefaults()) return;
  const rtl::Variant value = Default();
  if (fValues && !value.IsEmpty() && !fValues->Contains(value.ToString())) lcDefault->SetValue(rtl::Variant());
  const table::TVyxView* source = lcDefault->ListSource();
  lcDefault->SetDropDownCount(std::max(kMinDropDownCount, source ? source->Records()->Count() : 0));
}

void TdlgValueSetEdit::FormShow() {
  forms::TdlgBaseOkCancel::FormShow();
  FitToRecords();
}

// Makes the form taller so that the available grid can show its records, and does not shrink it.
// If the form is 322 high and the grid needs 360 more, 682 is wanted; a screen with 800 available
// limits that to 640. A form already above the limit keeps its height, thanks to the inner max.
void TdlgValueSetEdit::FitToRecords() {
  if (!fView) return;
  // Measured in the form's present size, before it was first laid out.
  PlaceBody();
  const int needed = AllList->GetDesiredHeight(fAllRecordCount);
  const int more = needed - AllList->height();
  if (more <= 0) return;
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const int limit = screen->availableGeometry().height() * 8 / 10;
  resize(width(), std::min(height() + more, std::max(limit, height())));
}

bool TdlgValueSetEdit::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::KeyPress && (Watched == AllList || Watched == SelList)) {
    auto* key = static_cast<QKeyEvent*>(Event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      // Brings the buttons up to date with the present selection, since the tests below use their
      // enabled state.
      UpdateActions();
      if (Watched == AllList && Add->isEnabled()) AddClick();
      if (Watched == SelList && Delete->isEnabled()) DeleteClick();
      // Enter is consumed even when the button is disabled, so it goes no further from a grid.
      return true;
    }
    if (foundation::IsSelectAllKey(key->key(), key->modifiers())) {
      static_cast<controls::TVyxGrid*>(Watched)->SelectAll();
      return true;
    }
  }
  return forms::TdlgBaseOkCancel::eventFilter(Watched, Event);
}

// Derives the buttons' states from the list, the views and the selections. Remove All is enabled
// without a list, because it then creates an empty set. For an exclude list the rows shown as
// selected are counted instead of asking Empty, as the list itself names what is left out.
void TdlgValueSetEdit::UpdateActions() {
  const int selRows = SelList->View() ? SelList->View()->Records()->Count() : 0;
  DeleteAll->setEnabled(!fValues || (!fValues->ExcludeMode() && !fValues->Empty()) ||
                        (fValues->ExcludeMode() && selRows > 0));
  Delete->setEnabled(fValues && SelList->Selection() && SelList->Selection()->Count() > 0);
  Clear->setEnabled(fValues != nullptr);
  Add->setEnabled(AllList->Selection() && AllList->Selection()->Count() > 0);
  AddAll->setEnabled(fView && fView->Records()->Count() > 0);
  DeleteDefault->setEnabled(!Default().IsEmpty());
}

// Creates the editor, which the caller then fills with SetValues and Setup. Client codes cannot be
// edited while the broker-reference set of the same owner has a file name: the user gets a message
// and EAbort is thrown, so callers must expect the exception and need not report it again.
std::unique_ptr<TdlgValueSetEdit> CreateValueSetEditor(QWidget* AOwner, marketdata::TValueSet* ASet) {
  if (ASet->Id() == marketdata::vstClientCodes && ASet->Owner() != nullptr) {
    const auto* refs =
        dynamic_cast<const marketdata::TExternalValueSet*>(ASet->Owner()->GetSet(marketdata::vstBrokerRefs));
    if (refs != nullptr && !refs->FileName().isEmpty()) {
      forms::TaskMessageDlgFor(AOwner, rtl::Format(ValueSetText("BrokerRefsCaption"), ASet->Name()),
                               forms::mtInformation, {forms::mrClose}, 0, 0, nullptr,
                               rtl::Format(ValueSetText("BrokerRefsMessage"), refs->Name(), ASet->Name()));
      throw rtl::EAbort(QString());
    }
  }
  return forms::CreateForm<TdlgValueSetEdit>(AOwner);
}

}  // namespace transactions
