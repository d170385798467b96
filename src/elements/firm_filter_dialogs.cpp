/*
 * Builds a two-grid chooser, the firm filter dialog based on it and a small prompt for an order
 * number. Rows are never copied between the two grids. Each grid shows a view of one table, and
 * the view's acceptance callback combines the descendant's rule with that side's search text. A
 * move therefore changes the set of chosen firms and refreshes both views, which makes the rows
 * change sides. The firm filter works on its own copy of the profile's list and writes it back on
 * OK. The views must be bound after the columns and that copy are ready, and released while the
 * descendant still exists.
 */
#include "elements/firm_filter_dialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <vector>

#include "controls/edit/number_edit.h"
#include "controls/tablegrid/table_grid.h"
#include "elements/frame_helpers.h"
#include "forms/application.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/text/sorted_string_list.h"
#include "marketdata/library/facade_calls.h"
#include "marketdata/valuesets/firm_fields.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/grid_bookmarks.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view_storage.h"
#include "transactions/main_window.h"
#include "windows/base_display.h"

namespace elements {

namespace {

constexpr int kMaxSearchLength = 50;
constexpr int kFirmColumnWidth = 100;
constexpr int kMaxOrderNoLength = 12;

using forms::Reported;

// Adds the options to those the grid starts with rather than replacing them. Multi-select lets one
// click on a move button take several rows, which RowsOf reads from the grid's Selection.
controls::TVyxGrid* MakeChooserGrid(QWidget* Parent, const char* Name) {
  auto* grid = new controls::TVyxGrid(Parent);  // owned by the dialog
  grid->setObjectName(QLatin1String(Name));
  controls::TDrunGridOptions options = grid->Options();
  for (controls::TDrunGridOption option : {controls::dgoIndicator, controls::dgoColLines, controls::dgoRowLines,
                                           controls::dgoHideFocus, controls::dgoSearchable, controls::dgoMultiSelect})
    options.Include(option);
  grid->SetOptions(options);
  return grid;
}

QLineEdit* MakeSearchEdit(QWidget* Parent, const char* Name, const char* ImageName) {
  auto* edit = new QLineEdit(Parent);  // owned by the dialog
  edit->setObjectName(QLatin1String(Name));
  edit->setPlaceholderText(QStringLiteral("Search..."));
  edit->setMaxLength(kMaxSearchLength);
  QAction* image = edit->addAction(Parent->style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                   QLineEdit::LeadingPosition);
  image->setObjectName(QLatin1String(ImageName));
  return edit;
}

QPushButton* MakeButton(QWidget* Parent, const char* Name, const QString& Caption) {
  auto* button = new QPushButton(Caption, Parent);  // owned by the dialog
  button->setObjectName(QLatin1String(Name));
  // Push buttons in a Qt dialog are auto-default unless told otherwise, so without this Enter in a
  // search edit could press a move button.
  button->setAutoDefault(false);
  return button;
}

// Stops at the first selected row; an empty grid gives false, which keeps Append or Remove
// disabled.
bool HasSelectedRows(controls::TVyxGrid* Grid) {
  for (int i = 0; i < Grid->RowCount(); ++i)
    if (Grid->GetRowSelected(i)) return true;
  return false;
}

}  // namespace

// ---- TdlgDualList ----

TdlgDualList::TdlgDualList(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
  setObjectName(QStringLiteral("dlgDualList"));
  SetCaption(QStringLiteral("Select ???"));
  Available = new QLabel(QStringLiteral("Available:"), this);  // owned by the dialog
  Available->setObjectName(QStringLiteral("Available"));
  Selection = new QLabel(QStringLiteral("Selected:"), this);  // owned by the dialog
  Selection->setObjectName(QStringLiteral("Selection"));
  edAvailable = MakeSearchEdit(this, "edAvailable", "FindAvailable");
  edSelection = MakeSearchEdit(this, "edSelection", "FindSelection");
  grAvailable = MakeChooserGrid(this, "grAvailable");
  grSelection = MakeChooserGrid(this, "grSelection");
  Append = MakeButton(this, "Append", QStringLiteral("Select ->"));
  AppendAll = MakeButton(this, "AppendAll", QStringLiteral("Select All"));
  Remove = MakeButton(this, "Remove", QStringLiteral("<- Remove"));
  RemoveAll = MakeButton(this, "RemoveAll", QStringLiteral("Remove All"));

  auto* left = new QVBoxLayout;  // owned by the grid layout below
  left->addWidget(Available);
  left->addWidget(edAvailable);
  left->addWidget(grAvailable, 1);
  auto* right = new QVBoxLayout;  // owned by the grid layout below
  right->addWidget(Selection);
  right->addWidget(edSelection);
  right->addWidget(grSelection, 1);
  auto* buttons = new QVBoxLayout;  // owned by the grid layout below
  // The stretches above and below keep the four buttons centred vertically between the grids.
  buttons->addStretch(1);
  for (QPushButton* button : {Append, AppendAll, Remove, RemoveAll}) buttons->addWidget(button);
  buttons->addStretch(1);
  auto* sides = new QHBoxLayout;  // owned by the main layout below
  sides->addLayout(left, 1);
  sides->addLayout(buttons);
  sides->addLayout(right, 1);
  // Kept as a member so that a descendant can insert its own control at index 0, to the left of
  // the stretch that pushes OK and Cancel to the right edge.
  fClosingRow = new QHBoxLayout;  // owned by the main layout below
  fClosingRow->addStretch(1);
  fClosingRow->addWidget(Ok());
  fClosingRow->addWidget(Cancel());
  auto* layout = new QVBoxLayout(this);  // owned by the dialog
  layout->addLayout(sides, 1);
  layout->addLayout(fClosingRow);
  resize(560, 380);

  // The chooser sends no transaction: OK is the dialog's own, and both
  // buttons read as a plain dialog's.
  Ok()->setText(QStringLiteral("OK"));
  Cancel()->setText(QStringLiteral("Cancel"));
  // Drops the connections the base made from OK to this dialog, so that a click runs OkClick
  // alone. It has to come before the connect below, which it would otherwise remove as well.
  Ok()->disconnect(this);
  connect(Ok(), &QPushButton::clicked, this, [this] { Reported([this] { OkClick(); }); });
  connect(Append, &QPushButton::clicked, this, [this] { Reported([this] { AppendClick(false); }); });
  connect(AppendAll, &QPushButton::clicked, this, [this] { Reported([this] { AppendClick(true); }); });
  connect(Remove, &QPushButton::clicked, this, [this] { Reported([this] { RemoveClick(false); }); });
  connect(RemoveAll, &QPushButton::clicked, this, [this] { Reported([this] { RemoveClick(true); }); });
  // A double click does the same as the matching button: it moves all selected rows of that grid,
  // not just the row under the mouse.
  grAvailable->OnDblClick = [this](controls::TCustomDrunGrid*) { Reported([this] { AppendClick(false); }); };
  grSelection->OnDblClick = [this](controls::TCustomDrunGrid*) { Reported([this] { RemoveClick(false); }); };
  grAvailable->OnSelectionChanged = [this](controls::TCustomDrunGrid*) { UpdateActions(); };
  grSelection->OnSelectionChanged = [this](controls::TCustomDrunGrid*) { UpdateActions(); };
  connect(edAvailable, &QLineEdit::textChanged, this, [this] { edAvailableChange(); });
  connect(edSelection, &QLineEdit::textChanged, this, [this] { edSelectionChange(); });
}

// The view pointers are members and are destroyed right after this body, while the grids are child
// widgets that Qt deletes later. Without the detaching the grids would be left pointing at
// destroyed views.
TdlgDualList::~TdlgDualList() {
  grAvailable->SetView(nullptr);
  grSelection->SetView(nullptr);
}

// Detaches both grids before the assignments below let the old views go, then binds the new ones.
// Two null pointers simply unbind the grids and release the views.
void TdlgDualList::SetViews(table::VyxPtr<table::TVyxView> AvailableView,
                            table::VyxPtr<table::TVyxView> SelectionView) {
  grAvailable->SetView(nullptr);
  grSelection->SetView(nullptr);
  fAvailableView = std::move(AvailableView);
  fSelectionView = std::move(SelectionView);
  grAvailable->SetView(fAvailableView.get());
  grSelection->SetView(fSelectionView.get());
}

// Compares the formatted cell text, so the user searches what the grid shows, and one matching
// column is enough. Only the cell is put in upper case here, so Text must already be upper case:
// typing "ab" arrives as "AB" and matches "Fabrik" through "FABRIK". Grid columns whose mapping
// the table lacks are skipped.
bool TdlgDualList::PassesSearch(controls::TVyxGrid* Grid, table::TVyxRecord* Row, const QString& Text) {
  if (Text.isEmpty()) return true;
  controls::TVyxGridColumns* columns = Grid->Columns();
  table::TVyxColumnList* fields = Row->Table()->Columns();
  for (int i = 0; i < columns->Count(); ++i)
    if (table::TVyxColumn* column = fields->Find(columns->Items(i)->Mapping()))
      if (Row->Format(column).toUpper().contains(Text)) return true;
  return false;
}

// The descendant's rule is asked first, so the cells are formatted only for rows that belong on
// this side.
void TdlgDualList::AvailableAccept(table::TVyxRecord* Row, bool& Accept) {
  Accept = IsAvailableRow(Row) && PassesSearch(grAvailable, Row, fAvailableText);
}

void TdlgDualList::SelectionAccept(table::TVyxRecord* Row, bool& Accept) {
  Accept = IsSelectedRow(Row) && PassesSearch(grSelection, Row, fSelectionText);
}

// The buttons are updated afterwards because a move changes both the row counts and the selections
// they depend on.
void TdlgDualList::AppendClick(bool All) {
  MoveRows(grAvailable, mdChoose, All);
  UpdateActions();
}

void TdlgDualList::RemoveClick(bool All) {
  MoveRows(grSelection, mdDrop, All);
  UpdateActions();
}

void TdlgDualList::edAvailableChange() {
  // Stored before the refresh, since AvailableAccept reads it while the view filters its rows, and
  // in upper case, as PassesSearch expects. The view is still null until SetViews has run.
  fAvailableText = edAvailable->text().toUpper();
  if (fAvailableView) fAvailableView->Refresh();
  UpdateActions();
}

void TdlgDualList::edSelectionChange() {
  fSelectionText = edSelection->text().toUpper();
  if (fSelectionView) fSelectionView->Refresh();
  UpdateActions();
}

void TdlgDualList::RefreshViews() {
  if (fAvailableView) fAvailableView->Refresh();
  if (fSelectionView) fSelectionView->Refresh();
}

// The two "All" buttons need only a listed row, while Append and Remove need a selected one.
void TdlgDualList::UpdateActions() {
  TdlgBaseHB::UpdateActions();
  Append->setEnabled(HasSelectedRows(grAvailable));
  AppendAll->setEnabled(grAvailable->RowCount() > 0);
  Remove->setEnabled(HasSelectedRows(grSelection));
  RemoveAll->setEnabled(grSelection->RowCount() > 0);
}

void TdlgDualList::OkClick() { SetModalResult(forms::mrOk); }

// With All the rows come from the view, so an active search limits them: if 40 firms are available
// and the search leaves 3, Select All moves 3. A grid without a view or a selection gives an empty
// list, and the move then changes nothing. The pointers are borrowed, not owned.
std::vector<table::TVyxRecord*> TdlgDualList::RowsOf(controls::TVyxGrid* Grid, bool All) {
  std::vector<table::TVyxRecord*> rows;
  table::TVyxView* view = Grid->View();
  if (!view) return rows;
  if (All) {
    table::TVyxViewRecords* records = view->Records();
    for (int i = 0; i < records->Count(); ++i) rows.push_back(records->GetItem(i));
  } else if (table::TVyxGridBookmarks* selection = Grid->Selection()) {
    for (int i = 0; i < selection->Count(); ++i) rows.push_back(selection->GetItem(i));
  }
  return rows;
}

// ---- TdlgFirmFilter ----

TdlgFirmFilter::TdlgFirmFilter(const transactions::TTransactionDialogArgs& Args)
    : TdlgDualList(Args), fFirms(std::make_unique<foundation::TSortedStringList>(rtl::dupIgnore)) {
  setObjectName(QStringLiteral("dlgFirmFilter"));
  SetCaption(QStringLiteral("Firms For Filter"));
  FilterEnabled = new QCheckBox(QStringLiteral("Use selected firms for filtering"), this);  // owned by the dialog
  FilterEnabled->setObjectName(QStringLiteral("FilterEnabled"));
  ClosingRow()->insertWidget(0, FilterEnabled);
}

// The views' callbacks end in this class's IsAvailableRow and IsSelectedRow and read fFirms. They
// are released here because by the time the base destructor runs, those overrides and fFirms are
// gone.
TdlgFirmFilter::~TdlgFirmFilter() { SetViews(nullptr, nullptr); }

// The steps build on each other: the callbacks need FirmID and fFirms, so the column and the kept
// list come first and the views last.
void TdlgFirmFilter::FormCreate() {
  TdlgDualList::FormCreate();
  fTable = DialogTable(this, "FIRMS");
  FirmID = fTable->Columns()->GetName(QStringLiteral("FIRMID"));
  // Prefers the dialog's own manager and falls back to the shared facade. With neither, no load is
  // requested and the grids show whatever the table already holds.
  marketdata::IIvraFacade* facade = Manager() ? Manager() : marketdata::IvraFacade();
  const table::TVyxParams none;
  if (facade) facade->LoadTable(QStringLiteral("FIRMS"), &none, false, {}, marketdata::tltLoad, 0);

  foundation::THBProfile* profile = foundation::HBSettings()->Profile();
  const foundation::TEnabledStringList& kept = profile->FirmFilterList();
  // A working copy: moves change only fFirms, which is why Cancel has nothing to undo in the
  // profile.
  for (int i = 0; i < kept.Count(); ++i) fFirms->Add(kept.Get(i));
  FilterEnabled->setChecked(kept.Enabled());

  const bool names = profile->NamesInsteadOfIds;
  const bool shortIds = profile->ShortFirmID;
  const QStringList fields = marketdata::FirmFields(names, shortIds, fTable).split(u';', Qt::SkipEmptyParts);
  for (controls::TVyxGrid* grid : {grAvailable, grSelection}) {
    // Columns a grid already has are removed, so that both end up with just the fields of the
    // profile's layout, in the same order.
    grid->Columns()->Collection()->Clear();
    for (const QString& field : fields) {
      controls::TVyxGridColumn* column = grid->Columns()->Add();
      column->SetMapping(field);
      column->SetWidth(kFirmColumnWidth);
    }
    controls::TDrunGridOptions options = grid->Options();
    options.Include(controls::dgoFitWidth);
    grid->SetOptions(options);
  }
  const QString order = marketdata::FirmOrder(names, shortIds, fTable);
  SetViews(table::VyxPtr<table::TVyxView>(fTable->SelectA(
               order, QString(),
               [this](table::TVyxView*, table::TVyxRecord* Row, bool& Accept) { AvailableAccept(Row, Accept); })),
           table::VyxPtr<table::TVyxView>(fTable->SelectA(
               order, QString(),
               [this](table::TVyxView*, table::TVyxRecord* Row, bool& Accept) { SelectionAccept(Row, Accept); })));
  // Read after SetViews, because the row count comes from the bound view. The switch can be used
  // only while the right side lists a firm.
  FilterEnabled->setEnabled(grSelection->RowCount() > 0);
  UpdateActions();
}

// Trimmed so that blanks around an identifier don't make it differ from the one in fFirms. Adding,
// finding and filtering all go through this one form.
QString TdlgFirmFilter::FirmOf(table::TVyxRecord* Row) const { return RowText(Row, FirmID).trimmed(); }

bool TdlgFirmFilter::Chosen(const QString& Firm) const {
  int index = 0;
  return fFirms->Find(Firm, index);
}

// A chosen firm is refused before the main window is asked. Without a browse host every firm that
// is not chosen is offered.
bool TdlgFirmFilter::IsAvailableRow(table::TVyxRecord* Row) {
  if (Chosen(FirmOf(Row))) return false;
  windows::IBrowseHost* host = windows::BrowseHost();
  return !host || host->FirmAcceptedForFilter(Row);
}

bool TdlgFirmFilter::IsSelectedRow(table::TVyxRecord* Row) { return Chosen(FirmOf(Row)); }

void TdlgFirmFilter::MoveRows(controls::TVyxGrid* Grid, TMoveDirection Direction, bool All) {
  // Must be tested before the move, while the right grid still shows the state the user acted on.
  // Choosing into an empty right grid ticks and unlocks the switch; a drop that leaves it empty
  // clears and locks it again at the end.
  if (Direction == mdChoose && grSelection->RowCount() == 0) {
    FilterEnabled->setChecked(true);
    FilterEnabled->setEnabled(true);
  }
  // The rows are taken before the views change under them.
  const std::vector<table::TVyxRecord*> rows = RowsOf(Grid, All);
  for (table::TVyxRecord* row : rows) {
    const QString firm = FirmOf(row);
    int index = 0;
    // Find also yields the position that Delete needs. It is looked up anew for each row because
    // each deletion shifts the entries behind it.
    const bool present = fFirms->Find(firm, index);
    if (Direction == mdChoose && !present)
      fFirms->Add(firm);
    else if (Direction == mdDrop && present)
      fFirms->Delete(index);
  }
  // Both selections are cleared before the refresh, so that no bookmark stays on a row that is
  // about to leave its grid.
  for (controls::TVyxGrid* grid : {grAvailable, grSelection})
    if (table::TVyxGridBookmarks* selection = grid->Selection()) selection->Clear();
  RefreshViews();
  if (Direction == mdDrop && grSelection->RowCount() == 0) {
    FilterEnabled->setChecked(false);
    FilterEnabled->setEnabled(false);
  }
}

void TdlgFirmFilter::OkClick() {
  foundation::TEnabledStringList& list = foundation::HBSettings()->Profile()->FirmFilterList();
  // One announcement to the profile's listeners for the list and its switch.
  list.BeginUpdate();
  // The guard runs when the function is left, also by an exception, so the list can't stay in its
  // update state. It ends after the modal result has been set.
  const rtl::ScopeGuard announce([&list] { list.EndUpdate(); });
  list.Clear();
  // Copied from fFirms and not from the grid, so chosen firms hidden by the right side's search
  // are kept too.
  for (int i = 0; i < fFirms->Count(); ++i) list.Add(fFirms->Get(i));
  list.SetEnabled(FilterEnabled->isChecked());
  TdlgDualList::OkClick();
}

void RegisterFirmFilterDialog() {
  // A function-local static is initialised on the first call only, so further calls register
  // nothing.
  static const bool registered = [] {
    transactions::RegisterHBDialog<TdlgFirmFilter>(QLatin1String(TdlgFirmFilter::kClassName));
    return true;
  }();
  (void)registered;
}

// The class is registered first because the dialog is created by its class name. A null Store
// stays null when there is no main window to supply one.
int ShowFirmFilter(QObject* Owner, table::TVyxStore* Store) {
  RegisterFirmFilterDialog();
  if (!Store)
    if (transactions::ITransactionMainWindow* main = transactions::TransactionMainWindow()) Store = main->MainStore();
  transactions::TdlgBaseHB* dialog = transactions::CreateHBDialog(QLatin1String(TdlgFirmFilter::kClassName), Owner,
                                                                  nullptr, Store, nullptr, transactions::dmEnter);
  return dialog->ShowModal();
}

// ---- TdlgOneOrder ----

TdlgOneOrder::TdlgOneOrder(QWidget* aOwner) {
  // Setting a parent in Qt normally resets the window flags. Passing them on with Qt::Dialog keeps
  // this a separate window instead of a widget embedded in its owner.
  if (aOwner) setParent(aOwner, windowFlags() | Qt::Dialog);
  setObjectName(QStringLiteral("dlgOneOrder"));
  SetCaption(QStringLiteral("Get Order Information"));
  resize(250, 110);
  OrderNo = AddFrameLabel(this, "OrderNo", QStringLiteral("Order number:"), QRect(12, 20, 90, 21));
  edOrderNo = new controls::TZarelNumberEdit(this);  // owned by the dialog
  edOrderNo->setObjectName(QStringLiteral("edOrderNo"));
  edOrderNo->SetFormat(controls::nefInteger);
  edOrderNo->SetMaxLength(kMaxOrderNoLength);
  edOrderNo->setGeometry(108, 18, 130, 24);
  SelectAllOnEntry(edOrderNo);
  OrderNo->setBuddy(edOrderNo);
  // Each edit of the text decides again whether OK is available.
  connect(edOrderNo, &QLineEdit::textChanged, this, [this] { UpdateActions(); });
  AfterConstruction();
  edOrderNo->setFocus();
  UpdateActions();
}

void TdlgOneOrder::UpdateActions() {
  forms::TdlgBaseOkCancel::UpdateActions();
  OkButton()->setEnabled(edOrderNo->IsPositive());
}

bool AskOrderNumber(QWidget* Owner, table::TVyxParams* Context) {
  TdlgOneOrder dialog(Owner);
  const QString start = Context ? ParamText(Context, QStringLiteral("ORDERNO")) : QString();
  if (!start.isEmpty()) {
    bool ok = false;
    // Twelve digits go far beyond a 32-bit integer, so the number stays 64-bit here and when it is
    // put back. Text that is not a whole number is ignored and the edit keeps its initial state.
    const qlonglong number = start.toLongLong(&ok);
    if (ok) dialog.edOrderNo->SetAsInteger(number);
  }
  dialog.UpdateActions();
  // Without a Context the dialog is still shown, but there is nowhere to put the number, so the
  // answer is false even after OK.
  if (dialog.exec() != forms::mrOk || !Context) return false;
  Context->Put(QStringLiteral("ORDERNO"), rtl::Variant(qint64(dialog.edOrderNo->AsInteger())));
  return true;
}

}  // namespace elements
