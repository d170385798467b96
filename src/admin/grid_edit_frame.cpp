/*
 * Keeps a row of editors in step with a grid's columns and moves values between them and the
 * grid's rows. SetGrid builds the editors and takes over the grid's event handlers; after that a
 * focus move leads to LoadRow, a user's change to EditorChanged, and Enter, Add or leaving the
 * frame to StoreRow, which looks for a row by primary key and updates or inserts. While fChanging
 * is true, editor changes and focus moves are not taken for the user's. fModified marks pending
 * edits and fEditingRowID the row they belong to. The grid must still exist when it is replaced or
 * the frame is destroyed, because Detach writes to it.
 */
#include "admin/grid_edit_frame.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "controls/tablegrid/table_grid.h"
#include "forms/task_dialog.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/data_types.h"
#include "table/grid_bookmarks.h"
#include "table/order_column_list.h"
#include "table/record.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"

namespace admin {

namespace {

constexpr uint16_t kDeleteKey = 46;
constexpr int kButtonGap = 8;
constexpr int kStripMargin = 4;
constexpr int kButtonWidth = 60;

QString Latin(const char* Text) { return QString::fromLatin1(Text); }

bool IsFractionType(table::TVyxDataType Type) {
  return Type == table::dtDouble || Type == table::dtCurrency || Type == table::dtFixed;
}

bool IsIntegerType(table::TVyxDataType Type) { return table::IsNumericType(Type) && !IsFractionType(Type); }

// An empty string counts as empty too: FillRow stores one in a key column left blank, and loading
// such a row must show no choice.
bool IsEmptyValue(const rtl::Variant& Value) { return Value.IsEmpty() || Value.IsNull() || rtl::VarToStr(Value).isEmpty(); }

}  // namespace

TfrmGridEdit::TfrmGridEdit(QWidget* Parent) : TfrBase(Parent) {
  setObjectName(Latin("frmGridEdit"));
  ScrollBox = new QScrollArea(this);  // owned by the frame
  ScrollBox->setObjectName(Latin("ScrollBox"));
  ScrollBox->setFrameShape(QFrame::NoFrame);
  ScrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The strip scrolls with the grid above it, so each editor stays under its column.
  ScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ScrollBox->setWidgetResizable(false);
  fStrip = new QWidget;  // owned by the scroll box
  fStrip->setObjectName(Latin("Strip"));
  ScrollBox->setWidget(fStrip);
  Add = new QPushButton(Latin("Add"), this);  // owned by the frame
  Add->setObjectName(Latin("Add"));
  Add->setToolTip(Latin("Add or modify record (Enter)"));
  // In a dialog an auto-default button would answer Enter by itself; here Enter is handled by
  // eventFilter.
  Add->setAutoDefault(false);
  Delete = new QPushButton(Latin("Delete"), this);  // owned by the frame
  Delete->setObjectName(Latin("Delete"));
  Delete->setToolTip(Latin("Delete record (Del)"));
  Delete->setAutoDefault(false);
  connect(Add, &QPushButton::clicked, this, [this] { AddClick(); });
  connect(Delete, &QPushButton::clicked, this, [this] { DeleteClick(); });
  // Leaving the frame: the focus went from inside it to somewhere else.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* Old, QWidget* Now) {
    // Moves between the editors and buttons do not count as leaving. A null Now, when no widget of
    // the application has the focus any more, does.
    if (Old && isAncestorOf(Old) && !(Now && isAncestorOf(Now))) FrameExit();
  });
  setMinimumHeight(Add->sizeHint().height() + 2 * kStripMargin);
  UpdateButtons();
}

// Detach has to run while the members still exist: the grid's handlers capture this frame, and the
// pickers must let go of their lists before fEditors frees them.
TfrmGridEdit::~TfrmGridEdit() { Detach(); }

// ---- Properties ----

void TfrmGridEdit::SetGrid(controls::TVyxGrid* Value) {
  // Comes first even when the same grid is set again, so editors are rebuilt from its present
  // columns. Pending edits are dropped, not stored.
  Detach();
  fGrid = Value;
  if (!fGrid) {
    UpdateButtons();
    return;
  }
  table::TVyxView* view = fGrid->View();
  table::TVyxStore* store = view && view->Table() ? view->Table()->Store() : nullptr;
  // Taken from the store behind the grid's view, so the view must be bound before this call. With
  // no such table the board and security pickers do not narrow each other.
  fSecsTable = store ? store->Tables()->FindTable(Latin("SECURITIES")) : nullptr;
  BuildEditors();
  // These handlers are single slots: assigning them replaces whatever the owner had put there, and
  // Detach leaves them empty.
  fGrid->OnColumnMoved = [this](controls::TCustomDrunGrid*, int) { PlaceEditors(); };
  fGrid->OnColumnSized = [this](controls::TCustomDrunGrid*, int) { PlaceEditors(); };
  fGrid->OnFocusCell = [this](controls::TCustomDrunGrid*, controls::TPoint) { LoadFocusedRow(); };
  fGrid->OnClickCell = [this](controls::TCustomDrunGrid*, controls::TPoint) {
    if (fGrid->Options().Contains(controls::dgoMultiSelect)) LoadFocusedRow();
  };
  fGrid->OnSelectionChanged = [this](controls::TCustomDrunGrid*) { UpdateButtons(); };
  fGrid->OnKeyDown = [this](controls::TCustomDrunGrid*, uint16_t& Key, auto) {
    if (Key == kDeleteKey && Delete->isEnabled()) {
      DeleteClick();
      // The key is cleared just when it was used; with Delete disabled it goes back to the grid
      // unchanged.
      Key = 0;
    }
  };
  // The link runs one way, from grid to strip. Neither end is the frame itself, so the connection
  // is kept for Detach to cut by hand. It reports changes only, which is why PlaceEditors copies
  // the current position.
  fScrollLink = connect(fGrid->horizontalScrollBar(), &QScrollBar::valueChanged, ScrollBox->horizontalScrollBar(),
                        &QScrollBar::setValue);
  PlaceEditors();
  UpdateButtons();
}

// Also runs on a frame without a grid, where there is nothing to clear. All state tied to the old
// grid is reset here, including the raw pointers into fEditors, which would dangle after the
// clear.
void TfrmGridEdit::Detach() {
  disconnect(fScrollLink);
  if (fGrid) {
    fGrid->OnColumnMoved = nullptr;
    fGrid->OnColumnSized = nullptr;
    fGrid->OnFocusCell = nullptr;
    fGrid->OnClickCell = nullptr;
    fGrid->OnSelectionChanged = nullptr;
    fGrid->OnKeyDown = nullptr;
  }
  for (const std::unique_ptr<TEditor>& editor : fEditors) {
    // The picker shows a view owned by its TEditor, so it is parted from the list before either of
    // them goes.
    if (auto* lookup = Lookup(editor.get())) lookup->SetListSource(nullptr);
    delete editor->Widget;
  }
  fEditors.clear();
  fBoardsLookup = nullptr;
  fSecUniqLookup = nullptr;
  fSecsTable = nullptr;
  fGrid = nullptr;
  fModified = false;
  fEditingRowID = kNoRow;
  fSelectionMode = smAny;
}

void TfrmGridEdit::SetNullKeys(bool Value) {
  fNullKeys = Value;
  UpdateButtons();
}

void TfrmGridEdit::SetNullValues(bool Value) {
  fNullValues = Value;
  UpdateButtons();
}

// A column with options of its own keeps them, because each editor asks GetNumberOptionsFor again
// instead of taking Value directly.
void TfrmGridEdit::SetNumberOptions(controls::TNumberEditOptions Value) {
  fNumberOptions = Value;
  for (const std::unique_ptr<TEditor>& editor : fEditors)
    if (auto* number = NumberEdit(editor.get())) number->SetOptions(GetNumberOptionsFor(editor->Column->Name()));
}

controls::TNumberEditOptions TfrmGridEdit::GetNumberOptionsFor(const QString& ColumnName) const {
  if (fNumberOptionsFor) {
    // Names are upper-cased both here and when stored, so options set for "Price" are found for
    // "PRICE".
    auto it = fNumberOptionsFor->find(ColumnName.toUpper());
    if (it != fNumberOptionsFor->end()) return it->second;
  }
  return fNumberOptions;
}

void TfrmGridEdit::SetNumberOptionsFor(const QString& ColumnName, controls::TNumberEditOptions Options) {
  if (!fNumberOptionsFor) fNumberOptionsFor = std::make_unique<std::map<QString, controls::TNumberEditOptions>>();
  (*fNumberOptionsFor)[ColumnName.toUpper()] = Options;
  for (const std::unique_ptr<TEditor>& editor : fEditors)
    if (editor->Column->Name().compare(ColumnName, Qt::CaseInsensitive) == 0)
      if (auto* number = NumberEdit(editor.get())) number->SetOptions(Options);
}

QWidget* TfrmGridEdit::EditorFor(const QString& Mapping) const {
  TEditor* editor = Find(Mapping);
  return editor ? editor->Widget : nullptr;
}

table::TVyxView* TfrmGridEdit::LookupList(const QString& Mapping) const {
  TEditor* editor = Find(Mapping);
  return editor ? editor->List.get() : nullptr;
}

// ---- Editors ----

void TfrmGridEdit::BuildEditors() {
  // Editors are made for the columns visible at this moment. A column hidden later keeps its
  // editor, which PlaceEditors hides; one first shown later gets none until SetGrid runs again.
  for (int cell = 0; cell < fGrid->ColCount(); ++cell) {
    controls::TVyxGridColumn* gridColumn = fGrid->ColumnByCell(cell);
    if (!gridColumn || !gridColumn->Visible() || gridColumn->Options().Contains(controls::dcoReadOnly)) continue;
    table::TVyxColumn* column = gridColumn->Binding();
    if (!column) continue;
    fEditors.push_back(MakeEditor(gridColumn, column, fStrip));
  }
  // The first picker on each of the two tables becomes half of the board and security pair. Until
  // both are known the mode is smAny, so lists built in the loop above are filtered by
  // OnLookupAccept alone.
  for (const std::unique_ptr<TEditor>& editor : fEditors) {
    if (editor->Kind != ekLookup || !editor->RefTable) continue;
    if (!fBoardsLookup && editor->RefTable->Name() == Latin("BOARDS")) fBoardsLookup = editor.get();
    if (!fSecUniqLookup && editor->RefTable->Name() == Latin("SECUNIQ")) fSecUniqLookup = editor.get();
  }
  // A child added to a parent that is already visible stays hidden in Qt until it is shown
  // explicitly.
  for (const std::unique_ptr<TEditor>& editor : fEditors) editor->Widget->show();
}

std::unique_ptr<TfrmGridEdit::TEditor> TfrmGridEdit::MakeEditor(controls::TVyxGridColumn* GridColumn,
                                                                table::TVyxColumn* Column, QWidget* Parent) {
  auto editor = std::make_unique<TEditor>();
  editor->GridColumn = GridColumn;
  editor->Column = Column;
  // Handlers capture this raw pointer. It stays valid when fEditors grows, since the vector moves
  // the unique_ptr and not the editor it points to.
  TEditor* self = editor.get();
  const table::TVyxDataType type = Column->DataType();
  QLineEdit* line = nullptr;
  if (Column->MasterTable() && Column->MasterField()) {
    editor->Kind = ekLookup;
    editor->RefTable = Column->MasterTable();
    // A reference column looks up through its key column; a key or foreign
    // key column is its own key.
    editor->KeyColumn = Column->SourceField() ? Column->SourceField() : Column;
    // A reference column displays the column it targets. A key column goes one step further, to
    // its target's own target. With neither, the list shows the key alone.
    table::TVyxColumn* display = Column->SourceField() ? Column->TargetField()
                                 : Column->TargetField() ? Column->TargetField()->TargetField()
                                                         : nullptr;
    const QString keyField = Column->MasterField()->Name();
    auto* combo = new controls::TVyxLookupCombo(Parent);  // owned by the strip
    // The filter may run as soon as the view exists, so RefTable, which LookupAccept reads, is set
    // before this.
    editor->List.reset(editor->RefTable->SelectA(
        keyField, QString(), [this, self](table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept) {
          LookupAccept(self, Sender, Row, Accept);
        }));
    combo->SetKeyField(keyField);
    // Field names are joined by a semicolon, key first: key CODE with display NAME gives
    // "CODE;NAME".
    combo->SetListFields(display ? keyField + u';' + display->Name() : keyField);
    combo->SetListSource(editor->List.get());
    combo->SetAutoDropDownCount(true);
    const bool enumeration = editor->RefTable->Name().startsWith(Latin("ENUM_"));
    combo->SetColumnsHeader(!enumeration);
    combo->SetSortable(!enumeration);
    combo->SetStyle(Column->Name() == Latin("CLIENTCODE") ? controls::lcsDropDown : controls::lcsDropDownList);
    combo->OnChange = [this, self](controls::TCustomVyxLookupCombo*) { EditorChanged(self); };
    line = combo;
  } else if (table::IsNumericType(type)) {
    editor->Kind = ekNumber;
    auto* number = new controls::TZarelNumberEdit(Parent);  // owned by the strip
    if (IsIntegerType(type)) {
      number->SetFormat(controls::nefInteger);
    } else if (Column->Decimals() < 0) {
      // A negative Decimals means no fixed number of places, so neither precision nor step is set.
      number->SetFormat(controls::nefFloat);
    } else {
      number->SetFormat(controls::nefFixed);
      number->SetPrecision(Column->Decimals());
      // One step changes the last decimal shown: 2 decimals give 0.01, 0 decimals give 1.
      number->SetIncrement(std::pow(10.0, -Column->Decimals()));
    }
    number->SetOptions(GetNumberOptionsFor(Column->Name()));
    line = number;
  } else {
    editor->Kind = ekText;
    line = new QLineEdit(Parent);  // owned by the strip
    // A length of 0 or less sets no limit here and leaves the line edit's own default.
    if (Column->Length() > 0) line->setMaxLength(Column->Length());
  }
  // Each of the three kinds is a QLineEdit underneath; EditorText and LoadRow cast to it on that
  // ground, so a new kind must be one as well.
  editor->Widget = line;
  QString mapping = GridColumn->Mapping();
  // The dot of a mapping becomes an underscore: "CODE.NAME" in a frame named frmGridEdit gives
  // "frmGridEdit_CODE_NAME". The mapping is a local copy because replace changes it in place.
  line->setObjectName(objectName() + u'_' + mapping.replace(u'.', u'_'));
  line->setPlaceholderText(GridColumn->ActualCaption());
  line->setEnabled(isEnabled());
  line->installEventFilter(this);
  // A picker can reach EditorChanged by two paths, OnChange and this signal, so EditorChanged must
  // bear being called twice for one choice.
  connect(line, &QLineEdit::textChanged, this, [this, self] { EditorChanged(self); });
  return editor;
}

TfrmGridEdit::TEditor* TfrmGridEdit::Find(const QString& Mapping) const {
  for (const std::unique_ptr<TEditor>& editor : fEditors)
    if (editor->GridColumn->Mapping().compare(Mapping, Qt::CaseInsensitive) == 0) return editor.get();
  return nullptr;
}

TfrmGridEdit::TEditor* TfrmGridEdit::FindWidget(const QObject* Widget) const {
  for (const std::unique_ptr<TEditor>& editor : fEditors)
    if (editor->Widget == Widget) return editor.get();
  return nullptr;
}

controls::TZarelNumberEdit* TfrmGridEdit::NumberEdit(TEditor* Editor) const {
  // Kind decides the cast, so Kind and the widget's class must be set together in MakeEditor. A
  // null editor gives null.
  return Editor && Editor->Kind == ekNumber ? static_cast<controls::TZarelNumberEdit*>(Editor->Widget) : nullptr;
}

controls::TCustomVyxLookupCombo* TfrmGridEdit::Lookup(TEditor* Editor) const {
  return Editor && Editor->Kind == ekLookup ? static_cast<controls::TCustomVyxLookupCombo*>(Editor->Widget)
                                            : nullptr;
}

QString TfrmGridEdit::EditorText(TEditor* Editor) const {
  return static_cast<QLineEdit*>(Editor->Widget)->text().trimmed();
}

// The columns of the table's primary view, read afresh at each call. Without a grid or a primary
// view the list is empty, and then no editor counts as a key editor.
std::vector<table::TVyxColumn*> TfrmGridEdit::KeyColumns() const {
  std::vector<table::TVyxColumn*> keys;
  table::TVyxView* view = fGrid ? fGrid->View() : nullptr;
  table::TVyxView* primary = view && view->Table() ? view->Table()->PrimaryView() : nullptr;
  if (!primary) return keys;
  for (int i = 0; i < primary->Columns()->Count(); ++i) keys.push_back(primary->Columns()->GetItem(i));
  return keys;
}

// A picker is judged by the key column it writes, so a column that displays a name still counts as
// a key when the code behind it is part of the primary key.
bool TfrmGridEdit::IsKeyEditor(TEditor* Editor) const {
  table::TVyxColumn* column = Editor->Kind == ekLookup ? Editor->KeyColumn : Editor->Column;
  for (table::TVyxColumn* key : KeyColumns())
    if (key == column) return true;
  return false;
}

void TfrmGridEdit::PlaceEditors() {
  if (!fGrid) return;
  // The grid's data starts after its indicator column.
  const int origin = -fGrid->GetColBounds(-1).Left;
  int right = 0;
  for (const std::unique_ptr<TEditor>& editor : fEditors) {
    // Looked up each time because a column's cell changes when columns are moved.
    const int cell = fGrid->CellByColumn(editor->GridColumn);
    const bool shown = cell >= 0 && editor->GridColumn->Visible();
    // Hiding affects the display alone: FillRow and UpdateButtons still take in the text of a
    // hidden editor.
    editor->Widget->setVisible(shown);
    if (!shown) continue;
    const controls::TRect bounds = fGrid->GetColBounds(cell);
    // With the indicator's Left at -12, origin is 12, and a column from 0 to 80 gets its editor at
    // 12, 80 wide; right then becomes 92.
    const int left = origin + bounds.Left;
    const int width = bounds.Right - bounds.Left;
    editor->Widget->setGeometry(left, kStripMargin / 2, width, editor->Widget->sizeHint().height());
    right = std::max(right, left + width);
  }
  const int height = Add->sizeHint().height();
  // The strip is sized before the scroll position is copied, because the scroll bar's range
  // follows from the strip's width.
  fStrip->resize(right + 4, height + kStripMargin);
  ScrollBox->horizontalScrollBar()->setValue(fGrid->horizontalScrollBar()->value());
  // 2 * 60 + 8 = 128. With right at 300 the buttons would start at 308 and end at 436: a frame 500
  // wide has the room, while one 400 wide puts them at 400 - 128 = 272, over the strip's scrolled
  // part.
  const int buttons = 2 * kButtonWidth + kButtonGap;
  // The buttons follow the editors while there is room, else they keep to
  // the frame's right edge.
  const int buttonsLeft = right + kButtonGap + buttons < width() ? right + kButtonGap : width() - buttons;
  // In a frame narrower than the buttons buttonsLeft is negative, so the width is held at 0.
  ScrollBox->setGeometry(0, 0, std::max(0, buttonsLeft - kButtonGap / 2), height + kStripMargin + 2);
  Add->setGeometry(buttonsLeft, kStripMargin / 2, kButtonWidth, height);
  Delete->setGeometry(buttonsLeft + kButtonWidth + kButtonGap, kStripMargin / 2, kButtonWidth, height);
}

void TfrmGridEdit::resizeEvent(QResizeEvent* Event) {
  TfrBase::resizeEvent(Event);
  PlaceEditors();
}

void TfrmGridEdit::changeEvent(QEvent* Event) {
  TfrBase::changeEvent(Event);
  if (Event->type() != QEvent::EnabledChange) return;
  // An editor built while the frame was disabled was disabled explicitly, and Qt does not lift
  // that when the parent is enabled again, so it is done here.
  for (const std::unique_ptr<TEditor>& editor : fEditors) editor->Widget->setEnabled(isEnabled());
  UpdateButtons();
}

bool TfrmGridEdit::eventFilter(QObject* Watched, QEvent* Event) {
  TEditor* editor = FindWidget(Watched);
  if (editor && Event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(Event)->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && Add->isEnabled()) {
      AddClick();
      // Consuming the key keeps Enter from going on to a surrounding dialog. With Add disabled the
      // key passes through.
      return true;
    }
  }
  if (editor && Event->type() == QEvent::FocusIn) ScrollToColumn(editor);
  return TfrBase::eventFilter(Watched, Event);
}

// Brings the editor's column into view in the grid by way of the current row; the strip then
// follows through fScrollLink. Without a current row nothing moves.
void TfrmGridEdit::ScrollToColumn(TEditor* Editor) {
  if (!fGrid) return;
  const int cell = fGrid->CellByColumn(Editor->GridColumn);
  const int row = fGrid->Current().Y;
  if (cell >= 0 && row >= 0) fGrid->ScrollIntoView(controls::TPoint{cell, row});
}

void TfrmGridEdit::EditorChanged(TEditor* Editor) {
  // Values set by LoadRow or by the key copying below are not the user's edits and must not set
  // fModified.
  if (fChanging) return;
  fModified = true;
  // The lookup column and its key column show the same lookup: they keep
  // the same key.
  if (auto* lookup = Lookup(Editor)) {
    const rtl::Variant key = lookup->Value();
    const rtl::ScopeGuard restore([this, was = fChanging] { fChanging = was; });
    // Setting a key in the other pickers would bring each of them back here; the flag ends that
    // loop.
    fChanging = true;
    for (const std::unique_ptr<TEditor>& other : fEditors)
      if (other.get() != Editor && other->Kind == ekLookup && other->KeyColumn == Editor->KeyColumn)
        Lookup(other.get())->SetKeyValue(key);
  }
  if (Editor == fBoardsLookup || Editor == fSecUniqLookup) {
    // The former mode matters as well: when the board is cleared the mode leaves smBoardThenSec,
    // and the security list, narrowed until then, has to be refreshed to widen again. A mode other
    // than smAny implies that both pickers exist, so the other one can be used unchecked.
    const TSecBoardSelectionMode before = fSelectionMode;
    UpdateSelectionMode();
    if (Editor == fBoardsLookup && (fSelectionMode == smBoardThenSec || before == smBoardThenSec))
      RefreshLists(fSecUniqLookup->RefTable);
    if (Editor == fSecUniqLookup && (fSelectionMode == smSecThenBoard || before == smSecThenBoard))
      RefreshLists(fBoardsLookup->RefTable);
  }
  UpdateButtons();
}

// ---- Board and security pickers ----

rtl::Variant TfrmGridEdit::ChosenKey(TEditor* Editor) const {
  auto* lookup = Lookup(Editor);
  return lookup ? lookup->Value() : rtl::Variant();
}

// The board takes precedence. Choosing board, then security stays smBoardThenSec; clearing the
// board after that gives smSecThenBoard, and clearing both gives smAny. With either picker absent
// the mode stays smAny.
void TfrmGridEdit::UpdateSelectionMode() {
  fSelectionMode = smAny;
  if (!fBoardsLookup || !fSecUniqLookup) return;
  if (!IsEmptyValue(ChosenKey(fBoardsLookup)))
    fSelectionMode = smBoardThenSec;
  else if (!IsEmptyValue(ChosenKey(fSecUniqLookup)))
    fSelectionMode = smSecThenBoard;
}

// Goes by table and not by editor, because a key column and its reference column each have a list
// of their own on the same table.
void TfrmGridEdit::RefreshLists(table::TVyxTable* RefTable) {
  for (const std::unique_ptr<TEditor>& editor : fEditors)
    if (editor->Kind == ekLookup && editor->RefTable == RefTable && editor->List) editor->List->Refresh();
}

void TfrmGridEdit::LookupAccept(TEditor* Editor, table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept) {
  Accept = true;
  // The owner is asked first, and its refusal is final: the check below can narrow the list
  // further but not bring a row back.
  if (OnLookupAccept) OnLookupAccept(Sender, Row, Accept);
  if (!Accept || !fSecsTable) return;
  const QString table = Editor->RefTable->Name();
  if (table == Latin("SECUNIQ") && fSelectionMode == smBoardThenSec) {
    // The SECURITIES key is given as board, then security code. Both branches must keep that
    // order, whichever half comes from the list row and whichever from the other picker.
    const rtl::Variant code = Row->GetDataC(Editor->Column->MasterField());
    Accept = fSecsTable->Records()->Find({ChosenKey(fBoardsLookup), code}) != nullptr;
  } else if (table == Latin("BOARDS") && fSelectionMode == smSecThenBoard) {
    const rtl::Variant board = Row->GetDataC(Editor->Column->MasterField());
    Accept = fSecsTable->Records()->Find({board, ChosenKey(fSecUniqLookup)}) != nullptr;
  }
}

// ---- Loading and storing ----

void TfrmGridEdit::LoadFocusedRow() {
  if (fChanging || !fGrid) return;
  // Pending edits of the row left go into it first.
  if (fModified) StoreRow(false);
  // Read after the store, which may change rows. With no focused row the editors keep what they
  // show; otherwise LoadRow replaces their contents, including edits that StoreRow could place in
  // no row.
  table::TVyxRecord* row = fGrid->FocusedRow();
  if (row) LoadRow(row);
  UpdateButtons();
}

// Fills all editors from the row with fChanging set, then makes the row the one that pending edits
// belong to. The flag keeps EditorChanged quiet, so fModified is false afterwards.
void TfrmGridEdit::LoadRow(table::TVyxRecord* Row) {
  {
    const rtl::ScopeGuard restore([this, was = fChanging] { fChanging = was; });
    fChanging = true;
    for (const std::unique_ptr<TEditor>& editor : fEditors) {
      if (auto* lookup = Lookup(editor.get())) {
        const rtl::Variant key = Row->GetDataC(editor->KeyColumn);
        lookup->SetKeyValue(IsEmptyValue(key) ? rtl::Variant() : key);
        // Clears the text as well, so that nothing typed earlier stays visible beside an empty
        // key.
        if (IsEmptyValue(key)) lookup->clear();
        continue;
      }
      const rtl::Variant value = Row->GetDataC(editor->Column);
      // A null is shown as an empty field, not as 0. Integers go through a 64-bit value, since a
      // double cannot hold every integer above 2^53.
      if (auto* number = NumberEdit(editor.get())) {
        if (value.IsNull() || value.IsEmpty())
          number->Clear();
        else if (IsIntegerType(editor->Column->DataType()))
          number->SetAsInteger(value.ToInt64());
        else
          number->SetAsFloat(value.ToDouble());
      } else {
        static_cast<QLineEdit*>(editor->Widget)->setText(rtl::VarToStr(value));
      }
    }
  }
  fModified = false;
  fEditingRowID = Row->RowID();
  UpdateSelectionMode();
}

// Writes the editors into a row, whether the detached one or one in edit state. StoreRow may call
// it for both, so a single store can raise OnUpsertRow twice, and the owner's handler must allow
// for that.
void TfrmGridEdit::FillRow(table::TVyxRecord* Row) {
  const std::vector<table::TVyxColumn*> keys = KeyColumns();
  auto isKey = [&keys](table::TVyxColumn* Column) { return std::find(keys.begin(), keys.end(), Column) != keys.end(); };
  for (const std::unique_ptr<TEditor>& editor : fEditors) {
    if (editor->Kind == ekLookup) {
      // A key column shown by a grid column of its own is filled by its own editor.
      if (editor->KeyColumn != editor->Column && Find(editor->KeyColumn->Name())) continue;
      const rtl::Variant key = Lookup(editor.get())->Value();
      // An empty choice becomes an empty string in a primary key column and null in other columns.
      // The text and number editors below follow the same rule.
      if (!IsEmptyValue(key))
        Row->SetDataC(editor->KeyColumn, key);
      else if (isKey(editor->KeyColumn))
        Row->SetDataC(editor->KeyColumn, rtl::Variant(QString()));
      else
        Row->SetNullC(editor->KeyColumn);
      continue;
    }
    table::TVyxColumn* column = editor->Column;
    // Such columns can still have an editor if the grid column is not read-only; their text is
    // shown but not written.
    if (column->ReadOnly() || column->Calculated()) continue;
    const QString text = EditorText(editor.get());
    if (text.isEmpty()) {
      if (isKey(column))
        Row->SetDataC(column, rtl::Variant(QString()));
      else
        Row->SetNullC(column);
    } else if (auto* number = NumberEdit(editor.get())) {
      if (IsIntegerType(column->DataType()))
        Row->SetDataC(column, rtl::Variant(number->AsInteger()));
      else
        Row->SetDataC(column, rtl::Variant(number->AsDouble()));
    } else {
      Row->SetDataC(column, rtl::Variant(text));
    }
  }
  // Comes last, so the owner sees the editors' values and can replace them. On the detached row
  // this is before the key search, so key fields the owner fills take part in it.
  if (OnUpsertRow) OnUpsertRow(fGrid, Row);
}

// Works in three steps: fill a detached row, use it to search by key, then either refill the
// matching row in place or add the detached one. AllowAdd is true for Add and Enter, false when
// the row or the frame is left.
bool TfrmGridEdit::StoreRow(bool AllowAdd) {
  table::TVyxView* view = fGrid ? fGrid->View() : nullptr;
  if (!view || !view->Table()) return false;
  table::TVyxTable* table = view->Table();
  // The grid's focus moves while rows are stored: no row is loaded meanwhile.
  const rtl::ScopeGuard restore([this, was = fChanging] { fChanging = was; });
  fChanging = true;
  table::TVyxRecord* detached = table->NewRow(true);
  bool adopted = false;
  // Frees the detached row on each way out, early returns included, unless the table has taken it.
  const rtl::ScopeGuard drop([&] {
    if (!adopted) table::TVyxItem::Free(detached);
  });
  FillRow(detached);

  // Searches the grid's view, so a row that the view leaves out is not found even if the table
  // holds it.
  const int index = view->FindRow(detached, KeyColumns());
  table::TVyxRecord* found = index >= 0 ? view->Records()->GetItem(index) : nullptr;
  // Leaving a loaded row whose key was edited: its key names no row of the
  // grid, and the edits belong to the loaded row all the same.
  table::TVyxRecord* loaded =
      !AllowAdd && !found && fEditingRowID != kNoRow ? table->Records()->FindRowID(fEditingRowID) : nullptr;
  if (loaded && view->IndexOf(loaded) < 0) loaded = nullptr;
  // Say row A is loaded. If its key is changed to that of an existing row B, Add updates B, but
  // leaving stores nothing, as B is not the loaded row. If the key is changed to an unused C, Add
  // inserts a new row, while leaving writes C into row A.
  table::TVyxRecord* target = found && (AllowAdd || found->RowID() == fEditingRowID) ? found : loaded;

  table::TVyxRecord* stored = nullptr;
  if (target) {
    // Announced before Edit and FillRow, so the owner still sees the row's old values.
    if (OnBeforeEditRow) OnBeforeEditRow(fGrid, target, rowUpdate);
    target->Edit();
    // If something throws before Post completes, the row is taken out of edit state. After a
    // normal Post the state is no longer rsEditing and this does nothing.
    const rtl::ScopeGuard cancel([target] {
      if (target->State() == table::rsEditing) target->Cancel();
    });
    FillRow(target);
    target->Post();
    fModified = false;
    stored = target;
  } else if (!found && AllowAdd) {
    // A maximum of 0 or less means no limit. The view's rows are counted: with a maximum of 5 and
    // 5 rows an insert is refused, while updates, handled above, still go through.
    if (fMaxRecords > 0 && view->Records()->Count() >= fMaxRecords) {
      if (!fMaxRecordsMessage.isEmpty())
        forms::TaskMessageDlgFor(this, fMaxRecordsMessage, forms::mtInformation, {forms::mrOk}, 0, forms::mrOk,
                                 nullptr, QString());
      // fModified stays true, so the refused values remain in the editors as pending edits.
      return false;
    }
    // For an insert the owner gets a row already filled from the editors, not yet in the table.
    if (OnBeforeEditRow) OnBeforeEditRow(fGrid, detached, rowInsert);
    table->Records()->Add(detached);
    adopted = true;
    fModified = false;
    stored = detached;
  }
  // Just Add moves the focus. On leaving, the user has already chosen where it goes.
  if (stored && AllowAdd) FocusRecord(stored);
  // Later edits now belong to this row, also when it was just added or was not the one loaded
  // before.
  if (stored) fEditingRowID = stored->RowID();
  UpdateButtons();
  return stored != nullptr;
}

void TfrmGridEdit::FocusRecord(table::TVyxRecord* Row) {
  const int index = fGrid->View()->IndexOf(Row);
  // The view may leave out the stored row, for example by a filter; the focus then stays where it
  // is.
  if (index < 0) return;
  const rtl::ScopeGuard restore([this, was = fChanging] { fChanging = was; });
  // Keeps the focus move from loading the row again. StoreRow has already set the flag; the guard
  // restores the value it found, so nesting does not clear it early.
  fChanging = true;
  const int column = std::max(0, fGrid->Current().X);
  fGrid->MoveFocusTo(controls::TPoint{column, index}, true, {controls::smClear});
}

void TfrmGridEdit::AddClick() {
  if (!fGrid) return;
  StoreRow(true);
}

void TfrmGridEdit::FrameExit() {
  if (fModified && fGrid) StoreRow(false);
}

void TfrmGridEdit::DeleteClick() {
  if (!fGrid || !fGrid->View()) return;
  // Copied before anything is deleted, because deleting rows can change the selection while it is
  // being read.
  std::vector<table::TVyxRecord*> rows;
  table::TVyxGridBookmarks* selection = fGrid->Selection();
  if (selection && selection->Count() > 0) {
    for (int i = 0; i < selection->Count(); ++i) rows.push_back(selection->GetItem(i));
  } else if (table::TVyxRecord* focused = fGrid->FocusedRow()) {
    rows.push_back(focused);
  }
  if (rows.empty()) return;
  table::TVyxTable* table = fGrid->View()->Table();
  table->FreezeControls();
  // Pairs with FreezeControls also when a handler or a delete throws; otherwise the table's
  // controls would stay frozen.
  const rtl::ScopeGuard unlock([table] { table->UnlockControls(); });
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    table::TVyxRecord* row = *it;
    if (OnBeforeEditRow) OnBeforeEditRow(fGrid, row, rowDelete);
    // Done while the row can still be asked for its identity. Edits left in the editors then have
    // no loaded row, so leaving the frame does not try to write to the deleted one.
    if (row->RowID() == fEditingRowID) fEditingRowID = kNoRow;
    row->Delete();
  }
}

// Add needs all key editors filled, unless fNullKeys, and at least one other editor filled, unless
// fNullValues. With the key filled and two other editors blank it is off, and one value turns it
// on. If there are key editors alone, the second condition falls away.
void TfrmGridEdit::UpdateButtons() {
  const bool ready = isEnabled() && fGrid;
  bool keysFilled = true;
  bool anyValue = false;
  bool anyNonKey = false;
  for (const std::unique_ptr<TEditor>& editor : fEditors) {
    const bool filled = !EditorText(editor.get()).isEmpty();
    if (IsKeyEditor(editor.get())) {
      if (!filled) keysFilled = false;
    } else {
      anyNonKey = true;
      anyValue = anyValue || filled;
    }
  }
  Add->setEnabled(ready && (keysFilled || fNullKeys) && (fNullValues || anyValue || !anyNonKey));
  const bool anySelected = fGrid && fGrid->Selection() && fGrid->Selection()->Count() > 0;
  // Mirrors DeleteClick, which takes the selection or, failing that, the focused row.
  Delete->setEnabled(ready && (anySelected || (fGrid && fGrid->FocusedRow())));
}

}  // namespace admin
