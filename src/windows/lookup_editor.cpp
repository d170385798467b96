/*
 * Edits a column's filter either as free text or as a list of values to tick. LoadCriterion finds
 * the table that holds the values, builds the popup list once if that table is small enough, and
 * picks the mode. Ticks live in the popup grid's check list until StoreCriterion writes them to
 * the parameter as items. SortFilter, made from the parameter, both moves matching rows to the top
 * and tells SyncChecks which rows to tick, so it has to be rebuilt before SyncChecks runs.
 * PopupClosed turns the popup's result into a store, a reset or a change of mode.
 */
#include "windows/lookup_editor.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "controls/edit/gray_check_box.h"
#include "controls/tablegrid/grid_styles.h"
#include "controls/tablegrid/table_grid.h"
#include "forms/displays.h"
#include "rtl/delegate.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/custom_data_source.h"
#include "table/grid_bookmarks.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "table/view_filter.h"
#include "table_actions/context.h"
#include "windows/base_display.h"
#include "windows/column_filter.h"
#include "windows/relations.h"

namespace windows {

using table::TVyxColumn;
using table::TVyxRecord;
using table::TVyxRelation;
using table::TVyxRelationSet;

namespace {

// The registration is a side effect of static initialization, so it happens in a program that
// links this file in; the flag itself carries no information.
[[maybe_unused]] const bool kLookupEditorInstalled = [] {
  TfrmFilterEditor::SetValueListEditorClass(&MakeFilterEditor<TfrmLookupEditor>);
  return true;
}();

constexpr int kSpecialsWidth = 23;
constexpr int kPopupWidth = 400;
constexpr int kPopupHeight = 238;
constexpr int kPopupMinWidth = 175;
constexpr int kInteriorPadding = 2;
// Milliseconds each list column may spend measuring its texts.
constexpr unsigned kMeasureTime = 20;
// What the Choices button shows: the list to offer (text mode), the free text
// to offer (list mode).
const QString kListGlyph = QStringLiteral("\u2261");
const QString kTextGlyph = QStringLiteral("ab");

bool HasNoValue(const rtl::Variant& Value) { return Value.IsEmpty() || Value.IsNull(); }

// The dialog result travels with the button as a property. The popup's shared click handler reads
// it back and closes with it, so a new button needs a result rather than a handler of its own.
QToolButton* FlatButton(QWidget* Parent, const char* Name, const QString& Text, const QString& Hint, int Result) {
  auto* button = new QToolButton(Parent);  // owned by Parent
  button->setObjectName(QLatin1String(Name));
  button->setAutoRaise(true);
  button->setText(Text);
  button->setToolTip(Hint);
  button->setProperty(kFilterResultProperty, Result);
  return button;
}

// The list view made for the editor.
class LookupViewFactory final : public table::IVyxViewFactory, public rtl::RefCounted {
public:
  explicit LookupViewFactory(TfrmLookupEditor* Editor) : fEditor(Editor) {}
  table::TVyxView* CreateView(table::TVyxTable* Table, const QString& Name) override {
    return new TCustomSortVyxView(Table, Name, fEditor);  // owned by the caller of SelectEx
  }

private:
  // Borrowed. The view gets the same pointer and reports its own destruction through it.
  TfrmLookupEditor* fEditor;
};

}  // namespace

// ---- the unique codes ---------------------------------------------------------------

void TUniqueStringList::InitSize(int Size) {
  // Codes left from an earlier list would make AcceptRecord refuse rows of the new one.
  fHash.clear();
  fHash.reserve(Size);
}

// QHash::insert replaces the object of a key already present. AcceptRecord therefore looks a code
// up before adding it, which lets the first row keep the code.
void TUniqueStringList::AddObject(const QString& Key, void* Obj) { fHash.insert(KeyOf(Key), Obj); }

// The result, not Obj, tells whether the key is known: Obj is nullptr for a missing key but also
// for a key stored with nullptr.
bool TUniqueStringList::GetObject(const QString& Key, void*& Obj) const {
  const auto it = fHash.constFind(KeyOf(Key));
  if (it == fHash.cend()) {
    Obj = nullptr;
    return false;
  }
  Obj = it.value();
  return true;
}

// Whoever deletes the view, the editor hears of it and drops its pointer.
TCustomSortVyxView::~TCustomSortVyxView() {
  if (fEditor) fEditor->ViewGone();
}

// ---- the popup list -------------------------------------------------------------------

TfmLookupPopup::TfmLookupPopup() {
  setObjectName(QStringLiteral("fmLookupPopup"));
  // The window has no system frame; the box drawn by Interior is its border.
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  SetBorderStyle(forms::TFormBorderStyle::None);
  resize(kPopupWidth, kPopupHeight);
  setMinimumWidth(kPopupMinWidth);

  auto* formLayout = new QVBoxLayout(this);  // owned by the form
  formLayout->setContentsMargins(0, 0, 0, 0);
  auto* interior = new QFrame(this);  // owned by the form
  interior->setObjectName(QStringLiteral("Interior"));
  interior->setFrameShape(QFrame::Box);
  Interior = interior;
  formLayout->addWidget(Interior);
  auto* interiorLayout = new QVBoxLayout(Interior);  // owned by Interior
  interiorLayout->setContentsMargins(kInteriorPadding, kInteriorPadding, kInteriorPadding, kInteriorPadding);
  interiorLayout->setSpacing(0);

  Contents = new QWidget(Interior);  // owned by Interior
  Contents->setObjectName(QStringLiteral("Contents"));
  interiorLayout->addWidget(Contents, 1);
  auto* contentsLayout = new QVBoxLayout(Contents);  // owned by Contents
  contentsLayout->setContentsMargins(0, 0, 0, 0);
  contentsLayout->setSpacing(0);

  Selection = new QWidget(Contents);  // owned by Contents
  Selection->setObjectName(QStringLiteral("Selection"));
  auto* selectionLayout = new QHBoxLayout(Selection);  // owned by Selection
  selectionLayout->setContentsMargins(2, 2, 2, 2);
  Markers = new QWidget(Selection);  // owned by Selection
  Markers->setObjectName(QStringLiteral("Markers"));
  auto* markersLayout = new QHBoxLayout(Markers);  // owned by Markers
  markersLayout->setContentsMargins(0, 0, 0, 0);
  Selected = new controls::TZarelCheckBox(Markers);  // owned by Markers
  Selected->setObjectName(QStringLiteral("Selected"));
  Selected->setText(QStringLiteral("Selected"));
  markersLayout->addWidget(Selected);
  markersLayout->addStretch(1);
  // Result 4 makes PopupClosed switch the editor to text mode.
  Single = FlatButton(Markers, "Single", QStringLiteral("ab"), QStringLiteral("Filter by matching substring"), 4);
  markersLayout->addWidget(Single);
  selectionLayout->addWidget(Markers, 1);
  contentsLayout->addWidget(Selection);

  Grid = new controls::TVyxGrid(Contents);  // owned by Contents
  Grid->setObjectName(QStringLiteral("Grid"));
  Grid->SetOptions(controls::TDrunGridOptions{controls::dgoIndicator, controls::dgoColLines, controls::dgoSearchable,
                                              controls::dgoRowHilight, controls::dgoMultiSelect,
                                              controls::dgoColRibbon});
  contentsLayout->addWidget(Grid, 1);

  const TFilterCommandBar bar = MakeFilterCommandBar(this, Interior, "Controls", 2);
  Controls = bar.Bar;
  Buttons = bar.Buttons;
  Clear = bar.Clear;
  Filter = bar.Filter;
  OK = bar.OK;
  Cancel = bar.Cancel;
  interiorLayout->addWidget(Controls);

  // One handler serves the five buttons. The captured pointers stay valid because the buttons are
  // destroyed with the form, which also ends the connections.
  for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{Single, Clear, Filter, OK, Cancel})
    connect(button, &QAbstractButton::clicked, this,
            [this, button] { CloseNonModal(button->property(kFilterResultProperty).toInt()); });
  Selected->OnChange = [this](controls::TCustomCheckBoxGray*) { SelectedClick(); };
  Grid->OnChecksChanged = [this](controls::TCustomDrunGrid*) { UpdateCounter(); };
  Grid->OnSelectionChanged = [this](controls::TCustomDrunGrid*) { UpdateCounter(); };
  Grid->OnFormatCell = [this](controls::TCustomDrunGrid*, controls::TDrunCanvas& Canvas, controls::TRect&,
                              controls::TPoint Cell, controls::TZarelDrawStates) {
    // Ticked rows are written bold.
    if (Cell.Y >= 0 && Grid->GetRowChecked(Cell.Y)) Canvas.SetBold(true);
  };
}

TfmLookupPopup::~TfmLookupPopup() = default;

void TfmLookupPopup::FormCreate() {
  // Kept before the first UpdateCounter, which overwrites the text with caption and count, as in
  // "Selected: 3". Reading it later would add a count to a count.
  SelectedCaption = Selected->text();
  StartupRow = -1;
  FStyler = std::make_unique<controls::TZarelGridStyler>();
  FStyler->SetTarget(Grid);
  if (IBrowseHost* host = BrowseHost(); host && host->BrowseScheme()) {
    FStyler->SetScheme(host->BrowseScheme());
    FStyler->ApplyStyles();
  }
}

void TfmLookupPopup::FormShow() {
  controls::TDrunGridOptions options = Grid->Options();
  options.Include(controls::dgoCheckboxes);
  Grid->SetOptions(options);
  // The first call is needed for its CurrentCount, which becomes the number of ticks the popup
  // opened with.
  UpdateCounter();
  InitialCount = CurrentCount;
  // The focus goes to StartupRow if it lies within the list, otherwise to the first ticked row.
  // With neither, focus stays -1 and the grid is left where it is.
  int focus = StartupRow >= 0 && StartupRow < Grid->RowCount() ? StartupRow : -1;
  for (int r = 0; focus < 0 && r < Grid->RowCount() && CurrentCount > 0; ++r)
    if (Grid->GetRowChecked(r)) focus = r;
  if (focus >= 0 && Grid->ColCount() > 0) {
    Grid->MoveFocusTo(controls::TPoint{0, focus}, false, {controls::smAnchor, controls::smClear});
    Grid->ScrollIntoView(controls::TPoint{0, focus});
  }
  // A popup is shown repeatedly, so the result of the previous showing is wiped.
  fModalResult = 0;
  // The last counter made OK's state; InitialCount may enable it now.
  UpdateCounter();
}

void TfmLookupPopup::UpdateCounter() {
  table::TVyxGridBookmarks* checks = Grid->CheckList();
  CurrentCount = checks ? checks->Count() : 0;
  const bool wasLocked = Locked;
  // Setting the check box below may raise its OnChange, and SelectedClick would then take the new
  // state for a click and change the ticks. The former value is restored instead of false, so that
  // a nested call does not lift an outer lock.
  Locked = true;
  const rtl::ScopeGuard unlock([&] { Locked = wasLocked; });
  Selected->setText(rtl::Format("%s: %d", SelectedCaption, CurrentCount));
  const int rows = Grid->RowCount();
  // With 5 rows, 0 ticks give unchecked, 2 grayed and 5 checked. Zero is tested first, so an empty
  // list, 0 of 0, shows unchecked and not checked.
  Selected->SetState(CurrentCount == 0      ? controls::cbUnchecked
                     : CurrentCount >= rows ? controls::cbChecked
                                            : controls::cbGrayed);
  QFont font = Selected->font();
  font.setBold(CurrentCount > 0);
  Selected->setFont(font);
  // A popup opened with 3 ticks keeps OK enabled when they are cleared, so that the empty choice
  // can be confirmed; one opened with none needs a tick first. More than kLookupCheckLimit ticks
  // disable OK in both cases.
  OK->setEnabled((CurrentCount > 0 || InitialCount > 0) && CurrentCount <= kLookupCheckLimit);
}

void TfmLookupPopup::SelectedClick() {
  if (Locked) return;
  const controls::TCheckBoxState state = Selected->State();
  // Grayed means some rows are ticked and others not, which asks for neither clearing nor filling.
  if (state == controls::cbGrayed) return;
  table::TVyxGridBookmarks* checks = Grid->CheckList();
  if (!checks) return;
  // The inner scope closes the update before InvalidateData and UpdateCounter run, so both work on
  // the finished check list. Ticking a list longer than kLookupCheckLimit is possible here;
  // UpdateCounter then disables OK.
  Grid->BeginUpdate();
  {
    const rtl::ScopeGuard end([&] { Grid->EndUpdate(); });
    if (state == controls::cbUnchecked) {
      checks->Clear();
    } else {
      table::TVyxView* view = Grid->View();
      const int count = view ? view->Records()->Count() : 0;
      checks->Reserve(count);
      for (int r = 0; r < count; ++r) checks->Append(view->Records()->GetItem(r));
    }
  }
  Grid->InvalidateData();
  UpdateCounter();
}

void TfmLookupPopup::CloseNonModal(int Result) { done(Result); }

void TfmLookupPopup::done(int Result) {
  fModalResult = Result;
  // Cleared before the base class hides the window, because losing the activation while closing
  // could otherwise look like the user leaving and call done(0) from within this call.
  fWasActive = false;
  // Read before the base class hides the popup. A second done on a hidden popup therefore does not
  // report to OnClose again, and the handler runs when the popup is already closed.
  const bool wasVisible = isVisible();
  forms::TdlgBase::done(Result);
  if (wasVisible && OnClose) OnClose(Result);
}

void TfmLookupPopup::changeEvent(QEvent* Event) {
  forms::TdlgBase::changeEvent(Event);
  // A popup shown beside its column filter goes when the user works elsewhere
  // (once it had the activation: a popup not yet activated stays).
  if (Event->type() != QEvent::ActivationChange || isModal() || !isVisible()) return;
  if (isActiveWindow())
    fWasActive = true;
  else if (fWasActive)
    done(0);
}

// Takes the left margin for both sides: a margin of 1 gives 2 * (1 + 2 + 1) = 8 pixels.
int TfmLookupPopup::ExtraWidth() const { return 2 * (Interior->contentsMargins().left() + kInteriorPadding + 1); }

int TfmLookupPopup::ExtraHeight() const {
  int height = 2 * (kInteriorPadding + 1) + Interior->contentsMargins().top() + Interior->contentsMargins().bottom();
  // isHidden reads the widget's own flag. CreatePopup asks for the height before the popup is
  // shown, when isVisible would be false for the children too and their heights would be lost.
  if (!Controls->isHidden()) height += Controls->sizeHint().height();
  if (!Selection->isHidden()) height += Selection->sizeHint().height();
  return height;
}

// ---- the editor -------------------------------------------------------------------------

TfrmLookupEditor::TfrmLookupEditor(QWidget* Owner) : TfrmStringEditor(Owner) {
  setObjectName(QStringLiteral("frmLookupEditor"));
  Specials = new QWidget(Interior);  // owned by Interior
  Specials->setObjectName(QStringLiteral("Specials"));
  Specials->setFixedWidth(kSpecialsWidth);
  auto* specialsLayout = new QHBoxLayout(Specials);  // owned by Specials
  specialsLayout->setContentsMargins(0, 0, 0, 0);
  Choices = new QToolButton(Specials);  // owned by Specials
  Choices->setObjectName(QStringLiteral("Choices"));
  Choices->setAutoRaise(true);
  Choices->setText(kListGlyph);
  Choices->setToolTip(QStringLiteral("Filter by value list"));
  specialsLayout->addWidget(Choices, 0, Qt::AlignTop);
  // Right of the value, left of the frame's own buttons.
  if (auto* row = qobject_cast<QHBoxLayout*>(Interior->layout())) row->insertWidget(row->count() - 1, Specials);
  // SwitchMode replaces the tool tip in list mode and needs this text to put it back.
  ChoiceHint = Choices->toolTip();
  connect(Choices, &QToolButton::clicked, this, [this] { ChoicesClick(); });
  connect(Modify, &QToolButton::clicked, this, [this] { ModifyClick(); });
}

TfrmLookupEditor::~TfrmLookupEditor() {
  // The grid lets go of the view, then the view goes while its filters live.
  if (PopupForm) PopupForm->Grid->SetView(nullptr);
  FreeListView();
  PopupForm.reset();
}

// The member is cleared before the view is freed, because the view's destructor calls back into
// ViewGone while this call is still running.
void TfrmLookupEditor::FreeListView() {
  table::TVyxView* view = fListView;
  fListView = nullptr;
  table::TVyxItem::Free(view);
}

void TfrmLookupEditor::ViewGone() {
  fListView = nullptr;
  // The filter serves the view's sort order; without it CompareRecords treats rows as equal.
  SortFilter.reset();
}

// The answer depends on fWantsPopup, so the mode has to be set before this is asked.
TVyxRelationSet TfrmLookupEditor::AllowedRelations() {
  if (fWantsPopup) return TVyxRelationSet{table::prEQ};
  return TVyxRelationSet{table::prCS, table::prNS, table::prEN, table::prNN};
}

QString TfrmLookupEditor::FormatValue() { return fWantsPopup ? ValueText : TfrmStringEditor::FormatValue(); }

QString TfrmLookupEditor::RelationText() { return fWantsPopup ? QString() : TfrmStringEditor::RelationText(); }

// A list without a ticked value is not a valid criterion. PopupClosed relies on this to change the
// result of a lone editor from 1 to 3.
bool TfrmLookupEditor::Valid() {
  if (fWantsPopup) return Param() && Param()->Items()->Count() > 0;
  return TfrmStringEditor::Valid();
}

// Finds the table that lists the column's values and gives its columns their roles: DataField is
// the key stored in the criterion, ShowField the text shown, CodeField the code that may appear
// once in the list, SortField the order. A custom data source of the column is asked first; if
// there is none or it declines, the column's master table and field are used. Without a table or a
// key the other roles stay null and LoadCriterion makes no list.
void TfrmLookupEditor::FindValueSource() {
  DataTable = nullptr;
  DataField = ShowField = CodeField = SortField = DescField = nullptr;
  TVyxColumn* column = Field();
  auto* source =
      column->CustomData() ? dynamic_cast<table::IVyxCustomDataSource*>(column->CustomData().get()) : nullptr;
  table::TVyxTable* values = nullptr;
  TVyxColumn* key = nullptr;
  TVyxColumn* display = nullptr;
  if (source && source->GetValueSource(column, values, key, display)) {
    DataTable = values;
    DataField = key;
    ShowField = display;
  } else {
    DataTable = column->MasterTable();
    DataField = column->MasterField();
  }
  if (!DataTable || !DataField) return;

  table::TVyxTableColumnList* columns = DataTable->Columns();
  EnumTable = DataTable->Name().startsWith(QStringLiteral("ENUM_"));
  if (EnumTable) {
    TVyxColumn* information = columns->Find(QStringLiteral("INFORMATION"));
    if (!information) information = columns->Find(QStringLiteral("DESCRIPTION"));
    if (information) ShowField = information;
    CodeField = columns->Find(QStringLiteral("TEXT"));
    // A TEXT column that is not visible gives way to ShowField when there is one. The two are then
    // the same column, and CreatePopup lists it once.
    if (CodeField && !CodeField->Visible()) CodeField = ShowField;
    SortField = columns->Find(QStringLiteral("INDEX"));
  } else {
    DescField = columns->Find(QStringLiteral("Description"));
    if (!DescField) DescField = columns->Find(QStringLiteral("Name"));
  }

  if (!ShowField) {
    // A key whose looked-up text the window does not show lists that text.
    TVyxColumn* target = column->IsLookupKey() ? column->TargetField() : nullptr;
    // Without a browser, a context or a list of fields, the looked-up text counts as not shown.
    bool shown = false;
    if (target) {
      table::IVyxBrowser* browser = Browser();
      rtl::Ref<table::IVyxBrowseContext> context;
      if (browser) context = browser->GetBrowseContext();
      const QStringList* fields = context ? context->GetFields() : nullptr;
      shown = fields && fields->contains(target->Name(), Qt::CaseInsensitive);
    }
    ShowField = target && !shown && target->TargetField() ? target->TargetField() : column->MasterField();
  }
  // The order of these fallbacks matters: SortField falls back on ShowField, which must be settled
  // by then.
  if (!ShowField) ShowField = DataField;
  if (!CodeField) CodeField = DataField;
  if (!SortField) SortField = ShowField;
  // Has to be set before CreatePopup fills the list of codes, since it decides whether codes that
  // differ in case are the same code.
  UniqueCode.SetCaseSensitive(!CodeField->Attributes().Contains(table::caCaseless));
}

// For prCS and prNS both the shown text and the key are named, so ShowField NAME and DataField ID
// give "NAME;ID". Other relations name the key alone, "ID".
QString TfrmLookupEditor::MatchName() const {
  const TVyxRelation relation = Param() ? Param()->Relation() : table::prEQ;
  if (relation == table::prCS || relation == table::prNS) return ShowField->Name() + u';' + DataField->Name();
  return DataField->Name();
}

void TfrmLookupEditor::LoadCriterion() {
  FindValueSource();
  // A list made now starts from this criterion; an older one catches up below.
  const bool made = !PopupForm && DataTable && DataField && DataTable->Records()->Count() <= kLookupListLimit;
  if (made) CreatePopup();
  const bool hasRows = fListView && fListView->Records()->Count() > 0;
  // List mode needs a popup, the relation prEQ and at least one row. A table above
  // kLookupListLimit gets no popup and so stays in text mode.
  const bool listMode = PopupForm && Param()->Relation() == table::prEQ && hasRows;
  table::TVyxParam* param = Param();
  // The load enables the criterion; a disabled one shows no display text.
  const bool wasEnabled = param->Enabled();
  if (listMode && param->Items()->Count() == 0 && !HasNoValue(param->Value())) {
    // One value becomes a one-value list, as the list stores it.
    const rtl::Variant value = param->Value();
    // The value was copied out beforehand, because the parameter is emptied next. A parameter with
    // the value 7 and no items ends with no value and the single item 7.
    param->Freeze();
    const rtl::ScopeGuard unlock([param] { param->Unlock(); });
    param->SetValue(rtl::Variant());
    param->Items()->Add()->SetValue(value);
  }
  // An enum table offers no change of mode. For other tables the button stays in place but is
  // disabled while the list has no rows.
  Choices->setVisible(!EnumTable);
  Choices->setEnabled(hasRows);
  // The mode comes before the base class loads, because overrides such as AllowedRelations and
  // FormatValue answer by fWantsPopup.
  SwitchMode(listMode);

  TfrmStringEditor::LoadCriterion();
  if (!fWantsPopup) {
    Locked = true;
    const rtl::ScopeGuard unlock([this] { Locked = false; });
    const rtl::Variant& value = param->Value();
    if (wasEnabled && !HasNoValue(value)) {
      // The key's display text when it is a key; a typed text stays as it is.
      const rtl::Variant shown = Field()->IsForeignKey() ? Field()->LookupValue(value) : rtl::Variant();
      Input->setText(HasNoValue(shown) ? value.ToString() : shown.ToString());
    }
  }
  // Either the text or the key may be typed, so the longer one sets the limit: widths of 30 and 8
  // allow 30 characters. If neither has a width, the limit stays as it was.
  const int width = std::max(ShowField ? ShowField->DisplayWidth() : 0, DataField ? DataField->DisplayWidth() : 0);
  if (width > 0) Input->setMaxLength(width);
  if (PopupForm && !made) {
    // This order is required: SyncChecks ticks the rows that SortFilter matches and notes row
    // numbers, which the refresh in BuildSortFilter can change.
    BuildSortFilter();
    SyncChecks();
  }
}

void TfrmLookupEditor::SwitchMode(bool ListMode) {
  // Set first, because AllowedRelations below answers for the mode in this flag.
  fWantsPopup = ListMode;
  EditorPlace->setEnabled(!ListMode);
  ComboBox->setVisible(!ListMode);
  if (ListMode) {
    SetRelation(table::prEQ);
    Choices->setText(kTextGlyph);
    Choices->setToolTip(PopupForm ? PopupForm->Single->toolTip() : QString());
  } else {
    const TVyxRelation current = Param() ? Param()->Relation() : table::prCS;
    // Coming from list mode the parameter has prEQ, which text mode does not allow, so the
    // relation becomes prCS. A stored prNS is allowed and stays.
    SetRelation(AllowedRelations().Contains(current) ? current : table::prCS);
    Choices->setText(kListGlyph);
    Choices->setToolTip(ChoiceHint);
  }
  UpdateControls();
}

void TfrmLookupEditor::ChoicesClick() {
  SwitchMode(!fWantsPopup);
  // The criterion is written in its new mode, so that an editor made again
  // for it (the column filter reopens one) starts in that mode.
  if (Bound()) {
    StoreCriterion();
    NotifyChanged();
  }
  // A lone editor closes its window with the same result as the popup's Single button. The
  // criterion is stored before that, as the window may take the editor with it.
  if (Alone()) {
    if (auto* form = qobject_cast<QDialog*>(window())) form->done(4);
    return;
  }
  FocusInput();
}

void TfrmLookupEditor::ModifyClick() {
  // The wanted place is the button's lower edge and the anchor its upper one.
  if (fWantsPopup) Popup(Modify->mapToGlobal(QPoint(0, Modify->height())), Modify->mapToGlobal(QPoint(0, 0)));
}

void TfrmLookupEditor::StoreCriterion() {
  if (!fWantsPopup) {
    TfrmStringEditor::StoreCriterion();
    return;
  }
  table::TVyxParam* param = Param();
  param->Freeze();
  const rtl::ScopeGuard unlock([param] { param->Unlock(); });
  // The parameter is rewritten from nothing, so with no row ticked it ends without items and Valid
  // returns false.
  param->Clear();
  param->SetRelation(table::prEQ);
  ValueText.clear();
  ValueTextOverflow = false;
  table::TVyxGridBookmarks* checks = PopupForm ? PopupForm->Grid->CheckList() : nullptr;
  if (fListView && checks && checks->Count() > 0) {
    table::TVyxValues* items = param->Items();
    const int count = fListView->Records()->Count();
    // Walks the list and not the check list, so the items follow the order on screen and a tick on
    // a row that the view no longer holds is dropped.
    for (int r = 0; r < count; ++r) {
      TVyxRecord* row = fListView->Records()->GetItem(r);
      if (!checks->Contains(row)) continue;
      // The same pass collects the text for the user and the key for the filter, which keeps the
      // two in step.
      AddValueText(row->Format(ShowField));
      items->Add()->SetValue(row->GetDataC(DataField));
    }
  }
  FinishValueText();
  UpdateCondition();
  // Moves the newly ticked rows to the top for the next opening.
  if (!Alone()) BuildSortFilter();
}

void TfrmLookupEditor::AddValueText(const QString& Text) {
  if (ValueTextOverflow) return;
  // The length is tested before adding, so the text can pass the limit by one entry. The entry
  // after that becomes ", ..." and later ones are ignored. Below the limit, A and B give "A, B".
  if (ValueText.size() > kValueTextLimit) {
    ValueText += QStringLiteral(", ...");
    ValueTextOverflow = true;
    return;
  }
  if (!ValueText.isEmpty()) ValueText += QStringLiteral(", ");
  ValueText += Text;
}

void TfrmLookupEditor::FinishValueText() {
  // Reached with no ticked rows, and also when the ticked rows have blank texts.
  if (ValueText.isEmpty()) ValueText = QStringLiteral("<?>");
}

void TfrmLookupEditor::UpdateCondition() {
  TfrmStringEditor::UpdateCondition();
  // Measured only once the description has its width.
  if (Alone() || Condition->width() <= 0 || Condition->testAttribute(Qt::WA_PendingResizeEvent)) return;
  const QFontMetrics metrics(Condition->font());
  // At a width of 200 the limit is 192: a text of 192 pixels fits, one of 193 does not.
  // SetEnlarged is called just when the state has to change, so an unchanged state causes no new
  // layout.
  const bool fits = metrics.horizontalAdvance(ConditionText()) <= Condition->width() - 8;
  if (Enlarged() && fits)
    SetEnlarged(false);
  else if (!Enlarged() && !fits)
    SetEnlarged(true);
}

// Limits the values on offer to those that fit the window's own parameters, translated to the
// columns of the value table.
void TfrmLookupEditor::BuildViewFilter() {
  ViewParams = std::make_unique<table::TVyxParams>();
  ViewFilter.reset();
  table::IVyxBrowser* browser = Browser();
  rtl::Ref<table::IVyxContext> context;
  if (browser) context = browser->GetContext();
  table::TVyxParams* own = context ? context->GetParams() : nullptr;
  if (own) {
    // The window's parameters that the relations carry over to the value table.
    ViewParams->Assign(own);
    if (TRelationsManager* relations = Relations())
      relations->MapLinkedParams(context.get(), DataTable, ViewParams.get());
    else
      ViewParams->Clear();
    // Runs over the window's parameters, as ViewParams grows in the loop. Criteria go by their
    // alias; a parameter on the edited column goes by the key, so with column FIRM_ID and key ID,
    // "firm_id" is added as "ID". Others are skipped here.
    for (int i = 0; i < own->Count(); ++i) {
      const table::TVyxParam* param = own->GetItem(i);
      QString name;
      if (param->Options().Contains(table::poCriteria))
        name = param->Alias();
      else if (param->Name().compare(Field()->Name(), Qt::CaseInsensitive) == 0)
        name = DataField->Name();
      if (name.isEmpty()) continue;
      table::TVyxParam* copy = ViewParams->Add();
      copy->Assign(param);
      // Named after Assign, so that the new name stands whatever Assign copies.
      copy->SetName(name);
    }
  }
  auto filter = std::make_unique<table::TParamsFilter>(DataTable);
  filter->Setup(ViewParams.get());
  // An inactive filter is dropped, and AcceptRecord reads a null ViewFilter as no restriction.
  if (filter->Active()) ViewFilter = std::move(filter);
}

void TfrmLookupEditor::BuildSortFilter() {
  // Dropped first, so that an early return or an inactive filter does not leave the previous
  // criterion in force.
  SortFilter.reset();
  if (!DataTable || !Param()) return;
  table::TVyxParams params;
  table::TVyxParam* copy = params.Add();
  copy->Assign(Param());
  copy->SetName(MatchName());
  // The copy is enabled even if the criterion is not. CompareRecords and SyncChecks test the
  // criterion's own flag, so switching it on later finds a filter ready.
  copy->SetEnabled(true);
  auto filter = std::make_unique<table::TParamsFilter>(DataTable);
  filter->Setup(&params);
  if (filter->Active()) SortFilter = std::move(filter);
  // The view has to sort again with the new filter, so this comes after the assignment. During
  // CreatePopup there is no view yet and nothing to refresh.
  if (fListView) fListView->Refresh();
}

// Puts rows that match the criterion before the rest: if Row1 matches and Row2 does not, the
// result is -1. Two matching or two other rows give 0, as do enum tables, whose order is left
// alone.
int TfrmLookupEditor::CompareRecords(TVyxRecord* Row1, TVyxRecord* Row2) {
  if (EnumTable || !SortFilter || !Param() || !Param()->Enabled()) return 0;
  const bool first = SortFilter->Match(Row1);
  const bool second = SortFilter->Match(Row2);
  return first == second ? 0 : first ? -1 : 1;
}

void TfrmLookupEditor::AcceptRecord(table::TVyxView*, TVyxRecord* Row, bool& Accept) {
  Accept = !Row->GetIsNullC(CodeField) && (!ViewFilter || ViewFilter->Match(Row));
  if (!Accept || EnumTable) return;
  const QString code = Row->Format(CodeField);
  void* first = nullptr;
  // The first row with a code wins. If rows A and B share a code, A is entered and B refused. When
  // a refresh asks about A again, its code is known but belongs to A itself, so it is accepted
  // again.
  if (UniqueCode.GetObject(code, first))
    Accept = first == Row;
  else
    UniqueCode.AddObject(code, Row);
}

void TfrmLookupEditor::CreatePopup() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const rtl::ScopeGuard restore([] { QApplication::restoreOverrideCursor(); });
  PopupForm = forms::CreateForm<TfmLookupPopup>();
  PopupForm->SetCaption(DataTable->Caption());
  PopupForm->Buttons->setVisible(Alone());
  PopupForm->Single->setVisible(!EnumTable);

  std::vector<TVyxColumn*> columns;
  if (EnumTable) {
    if (CodeField != ShowField) columns.push_back(CodeField);
    columns.push_back(ShowField);
  } else {
    columns.push_back(ShowField);
    // Outside enum tables the text comes first and the code second. A code one character long is
    // replaced by the description, if there is one and it is not already the first column.
    if (CodeField != ShowField && CodeField->Visible())
      columns.push_back(CodeField->Length() == 1 && DescField && DescField != ShowField ? DescField : CodeField);
  }
  controls::TVyxGrid* grid = PopupForm->Grid;
  grid->LaunchLayout();
  for (TVyxColumn* field : columns) {
    controls::TVyxGridColumn* column = grid->Columns()->Add();
    column->SetOptions(controls::TDrunColumnOptions{controls::dcoVisible});
    column->SetMapping(field->Name());
  }
  grid->FinishLayout();

  // Both filters and the empty code list must be ready before SelectEx, whose callbacks
  // AcceptRecord and CompareRecords use them.
  BuildViewFilter();
  BuildSortFilter();
  UniqueCode.InitSize(std::max(256, DataTable->Records()->Count()));
  table::TVyxView* defaultView = DataTable->GetDefaultView(0);
  const QString tableFilter = defaultView ? defaultView->Filter() : QString();
  const QString& columnFilter = Field()->LookupFilter();
  // With both filters set, "A=1" and "B=2" give "(A=1) and (B=2)"; the parentheses keep an "or"
  // inside one filter from reaching into the other. A single filter is used as it is.
  QString filter = tableFilter.isEmpty()    ? columnFilter
                   : columnFilter.isEmpty() ? tableFilter
                                            : rtl::Format("(%s) and (%s)", tableFilter, columnFilter);
  // The view calls back into this editor, so it must not outlive it; FreeListView frees it in the
  // destructor.
  fListView = DataTable->SelectEx(SortField->Name(), rtl::MakeDelegate(this, &TfrmLookupEditor::CompareRecords),
                                  filter, rtl::MakeDelegate(this, &TfrmLookupEditor::AcceptRecord), false,
                                  rtl::Ref<table::IVyxViewFactory>(new LookupViewFactory(this)));

  controls::TDrunGridOptions options = grid->Options();
  options.Include(controls::dgoCheckboxes);
  options.Include(controls::dgoMultiSelect);
  options.Exclude(controls::dgoIndicator);
  options.Exclude(controls::dgoRowHilight);
  grid->SetOptions(options);
  if (EnumTable) {
    controls::TDrunHeaderOptions header = grid->Header()->Options();
    header.Exclude(controls::dhoVisible);
    grid->Header()->SetOptions(header);
  }
  grid->SetView(fListView);
  // Columns as wide as their texts, measured for a moment only: a list of a
  // million values must not wait for its widths.
  for (int i = 0; i < grid->Columns()->Count(); ++i) {
    controls::TVyxGridColumn* column = grid->Columns()->Items(i);
    column->SetWidth(column->OptimalWidth(kMeasureTime));
  }

  const int rows = fListView->Records()->Count();
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int screenHeight = screen ? screen->geometry().height() : 768;
  int desired = grid->GetDesiredHeight(rows);
  // A list higher than half the screen is cut to about a third. On a screen of 1080 with rows of
  // 20 and 10 for the bare grid, 100 rows need 2010, more than 540, so (360 - 10) / 20 = 17 rows
  // are shown. The lower bounds of 1 prevent a division by zero and a list without rows.
  if (desired > screenHeight / 2) {
    fDualList = true;
    const int bare = grid->GetDesiredHeight(0);
    const int perRow = std::max(1, grid->GetDesiredHeight(1) - bare);
    desired = grid->GetDesiredHeight(std::max(1, (screenHeight / 3 - bare) / perRow));
  }
  // A fifth is added to the grid's width: 200 becomes 240, plus the frame.
  const int width = PopupForm->ExtraWidth() + int(std::lround(1.2 * grid->DesiredWidth()));
  PopupForm->resize(std::max(kPopupMinWidth, width), PopupForm->ExtraHeight() + desired);
  // Comes last, as it needs the view, its order and SortFilter.
  SyncChecks();
}

// Makes the ticks and ValueText anew from the stored criterion. Ticks not yet stored are lost,
// which is how PopupClosed undoes a cancelled choice.
void TfrmLookupEditor::SyncChecks() {
  ValueText.clear();
  ValueTextOverflow = false;
  if (!PopupForm) return;
  PopupForm->StartupRow = -1;
  controls::TVyxGrid* grid = PopupForm->Grid;
  if (table::TVyxGridBookmarks* checks = grid->CheckList()) checks->Clear();
  if (table::TVyxGridBookmarks* selection = grid->Selection()) selection->Clear();
  // A second filter on the key finds the row of the default value. That row is not ticked for it;
  // it merely receives the focus when the popup opens.
  std::unique_ptr<table::TParamsFilter> start;
  if (!HasNoValue(Default()) && DataTable) {
    table::TVyxParams params;
    params.Add(DataField->Name(), Default());
    start = std::make_unique<table::TParamsFilter>(DataTable);
    start->Setup(&params);
    if (!start->Active()) start.reset();
  }
  const bool tick = SortFilter && Param() && Param()->Enabled();
  if (fListView && (tick || start)) {
    table::TVyxGridBookmarks* checks = grid->CheckList();
    const int count = fListView->Records()->Count();
    for (int r = 0; r < count; ++r) {
      TVyxRecord* row = fListView->Records()->GetItem(r);
      if (tick && SortFilter->Match(row)) {
        if (checks) checks->Append(row);
        AddValueText(row->Format(ShowField));
      }
      // StartupRow is a position in the current order, so it holds until the view is sorted again.
      // The first match is kept.
      if (start && PopupForm->StartupRow < 0 && start->Match(row)) PopupForm->StartupRow = r;
    }
  }
  FinishValueText();
  grid->InvalidateData();
}

void TfrmLookupEditor::Popup(const QPoint& Desire, const QPoint& Anchor) {
  if (!fWantsPopup || !PopupForm) {
    TfrmStringEditor::Popup(Desire, Anchor);
    return;
  }
  SetRelation(table::prEQ);
  // The popup may be moved to stay on the display. Its size is kept, since just the corner of the
  // fitted rectangle is used.
  const QRect placed = forms::FitRectToDisplay(QRect(Desire, PopupForm->size()), Anchor, false);
  PopupForm->move(placed.topLeft());
  // Set before showing, because the result arrives through this handler in both cases below: show
  // returns at once, and the value returned by exec is not used.
  PopupForm->OnClose = [this](int Result) { PopupClosed(Result); };
  if (Alone()) {
    PopupForm->setModal(false);
    PopupForm->show();
  } else {
    PopupForm->exec();
  }
}

void TfrmLookupEditor::PopupClosed(int Result) {
  // The raw result is noted first; some cases below replace it.
  SetEditResult(Result);
  switch (Result) {
    case 0:
    case 2:
      // Results 0 and 2 both cancel and are reported as 2. The ticks are taken back from the
      // parameter, which has not been touched since the popup opened.
      if (!Alone()) {
        BuildSortFilter();
        SyncChecks();
      }
      SetEditResult(2);
      break;
    case 1:
      if (Bound()) {
        StoreCriterion();
        NotifyChanged();
      }
      // Confirming an empty list leaves no criterion to keep, so a lone editor reports 3 instead
      // of 1.
      if (Alone() && !Valid()) SetEditResult(3);
      break;
    case 3:
      if (!Alone()) Remove->setFocus();
      break;
    case 4:
      // The mode changes before the store, because StoreCriterion chooses between text and list by
      // it.
      SwitchMode(false);
      if (Bound()) {
        StoreCriterion();
        NotifyChanged();
      }
      if (!Alone()) FocusInput();
      break;
    case 6:
      // Stores without NotifyChanged, unlike results 1 and 4.
      if (Alone() && Bound()) StoreCriterion();
      break;
    default:
      break;
  }
  // Called last, when the parameter and the edit result are final.
  if (OnFinished) OnFinished(this);
}

}  // namespace windows
