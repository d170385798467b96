/*
 * An edit whose text follows one record of a table view. A key is stored by SetKeyValue or
 * SelectValue, then UpdateValue has LocateKey turn it into a row and UpdateDisplayText turn the
 * row into text; typing takes the way back, from text through LocateText to a row and its key. The
 * model counts changes made under a lock and reports them as one, at once or after a pause. View
 * events come in through a link, which rebuilds the columns and establishes the value again, and
 * the pop-up grid shows the same view.
 */
#include "controls/edit/lookup_combo.h"

#include "controls/desktop/desktop_texts.h"
#include "controls/edit/edit_keys.h"
#include "controls/edit/edit_texts.h"
#include "controls/edit/popup_grid.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/format_settings.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/grid_bookmarks.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace controls {

namespace {

constexpr int kButtonWidth = 16;
constexpr int kPopupHeight = 300;

// The types whose empty text stands for null.
bool IsNumericOrTime(table::TVyxDataType Type) {
  using namespace table;
  return IsNumericType(Type) || Type == dtDateTime || Type == dtDate || Type == dtTime;
}

bool SameKey(const rtl::Variant& A, const rtl::Variant& B) {
  try {
    return rtl::VarSameValue(A, B);
  } catch (const rtl::Exception&) {
    return false;  // values that do not convert to each other differ
  }
}

// The pop-up frame: keys typed while it is open belong to the combo, and
// closing it from outside is a CloseUp without accepting.
class LookupPopupFrame : public QFrame {
public:
  explicit LookupPopupFrame(TCustomVyxLookupCombo* Combo) : QFrame(Combo, Qt::Popup), fCombo(Combo) {
    setFrameShape(QFrame::Box);
    auto* layout = new QVBoxLayout(this);  // owned by the frame
    layout->setContentsMargins(0, 0, 0, 0);
  }

protected:
  // The combo decides about keys in one place, its keyPressEvent, and from there passes them on to
  // the grid while the list is open.
  void keyPressEvent(QKeyEvent* Event) override { QApplication::sendEvent(fCombo, Event); }
  void keyReleaseEvent(QKeyEvent* Event) override { QApplication::sendEvent(fCombo, Event); }
  void hideEvent(QHideEvent* Event) override {
    QFrame::hideEvent(Event);
    // CloseUp clears the dropped flag before it hides the frame, so a hide that CloseUp began does
    // not call it a second time.
    if (fCombo->IsDropped()) fCombo->CloseUp(false);
  }

private:
  TCustomVyxLookupCombo* fCombo;
};

}  // namespace

// ---- the combo edit -------------------------------------------------------------

TCustomZarelComboEdit::TCustomZarelComboEdit(QWidget* Parent) : QLineEdit(Parent), fButton(new QToolButton(this)) {
  fButton->setArrowType(Qt::DownArrow);
  fButton->setFocusPolicy(Qt::NoFocus);
  fButton->setCursor(Qt::ArrowCursor);
  fButton->setAutoRaise(true);
  fButton->resize(kButtonWidth, 18);
  // The right margin keeps the text from running under the button.
  setTextMargins(0, 0, kButtonWidth, 0);
}

void TCustomZarelComboEdit::SetAlignment(TAlignment Value) {
  fAlignment = Value;
  const Qt::Alignment horizontal =
      Value == taRightJustify ? Qt::AlignRight : (Value == taCenter ? Qt::AlignHCenter : Qt::AlignLeft);
  setAlignment(horizontal | Qt::AlignVCenter);
}

void TCustomZarelComboEdit::resizeEvent(QResizeEvent* Event) {
  QLineEdit::resizeEvent(Event);
  fButton->setGeometry(width() - kButtonWidth - 2, 2, kButtonWidth, std::max(0, height() - 4));
}

// False tells the caller to stop, and Key tells why: it is left alone for Return and Tab, which
// belong to the form, and set to 0 for Alt with Up or Down, which was used up here.
bool TCustomZarelComboEdit::BaseKeyDown(uint16_t& Key, TShiftState Shift) {
  if ((Key == detail::vkReturn && !fWantReturns) || (Key == detail::vkTab && !fWantTabs)) return false;
  if ((Key == detail::vkUp || Key == detail::vkDown) && Shift == TShiftState{ssAlt}) {
    if (fIsDropped)
      CloseUp(false);
    else
      DropDown();
    Key = 0;
    return false;
  }
  return true;
}

// ---- change notifications ---------------------------------------------------------

TVyxLookupComboModel::TVyxLookupComboModel(TCustomVyxLookupCombo* Owner)
    : fOwner(Owner), fTimer(std::make_unique<QTimer>()) {
  VYX_ASSERT(Owner != nullptr, detail::kOwnerMustBeDefined);
  fTimer->setSingleShot(true);
  // A timeout counts only while a notification is still waiting; Deliver clears the flag when the
  // text has gone out by another way.
  QObject::connect(fTimer.get(), &QTimer::timeout, [this] {
    if (fChangeTimer) Deliver();
  });
}

TVyxLookupComboModel::~TVyxLookupComboModel() = default;

void TVyxLookupComboModel::Change() {
  VYX_ASSERT(fOwner != nullptr, detail::kOwnerMustBeDefined);
  // Under a lock the calls are merely counted, and EndChange makes one call out of however many
  // there were.
  if (fChangeLock > 0) {
    ++fChangeCount;
    return;
  }
  if (fOwner->IsDestroying()) return;
  // An exact row, set by the program or accepted from the open list, skips the delay and is
  // reported at once.
  if (!fExactRow && fChangeDelay != 0) {
    // Typing goes on: the notification waits for a pause of ChangeDelay.
    fChangeTimer = true;
    // Starting a running timer begins its interval again, so each further change pushes the
    // notification back.
    fTimer->start(int(fChangeDelay));
    return;
  }
  Deliver();
}

void TVyxLookupComboModel::Deliver() {
  fChangeTimer = false;
  fTimer->stop();
  const QString text = fOwner->text();
  // A text typed and taken back within the pause equals the one last reported and raises no event.
  if (text == fNotifiedText) return;
  // Remembered before the handler runs, so that a change the handler causes without altering the
  // text ends at the test above.
  fNotifiedText = text;
  if (fOwner->OnChange) fOwner->OnChange(fOwner);
}

// A search that ends on the same choice still counts as typing: it starts the pause of a waiting
// notification again, and does nothing when none waits.
void TVyxLookupComboModel::ChangeByTimer() {
  if (fChangeTimer) Change();
}

void TVyxLookupComboModel::EndChange() {
  // Locks nest, and only the outermost end goes on; an end without a beginning is brought back to
  // 0.
  if (--fChangeLock > 0) return;
  fChangeLock = 0;
  if (fChangeCount > 0) {
    // Reset before the call, because the handler may lock and unlock again and must not find the
    // old count.
    fChangeCount = 0;
    Change();
  }
}

// ---- the lookup combo ---------------------------------------------------------------

class TCustomVyxLookupCombo::TVyxLookupLink : public table::TVyxViewLink {
public:
  explicit TVyxLookupLink(TCustomVyxLookupCombo* Lookup) : fLookup(Lookup) {}
  ~TVyxLookupLink() override { SetView(nullptr); }
  void HandleEvent(table::PVyxEvent Event) override {
    // The combo's destructor sets its flag before it drops this link, so an event raised while the
    // view is let go does not rebuild a combo that is being taken apart.
    if (!fLookup->IsDestroying()) fLookup->ListLinkNotify(Event);
  }

private:
  TCustomVyxLookupCombo* fLookup;
};

TCustomVyxLookupCombo::TCustomVyxLookupCombo(QWidget* Parent, const TPopupListFactory& MakeList)
    : TCustomZarelComboEdit(Parent) {
  fModel = std::make_unique<TVyxLookupComboModel>(this);
  fListLink = std::make_unique<TVyxLookupLink>(this);
  fPopup = new LookupPopupFrame(this);
  fPopupGrid = MakeList ? MakeList(fPopup) : std::make_unique<TVyxPopupGrid>(fPopup);
  fPopup->layout()->addWidget(fPopupGrid->Widget());
  // With check boxes a click marks one of perhaps several records, so the list stays open; without
  // them the click is the choice.
  fPopupGrid->OnListClick = [this](int) {
    if (!CheckBoxes()) CloseUp(true);
  };
  fPopupGrid->OnListChecked = [this](int) {
    UpdateDisplayText();
    selectAll();
  };
  connect(fButton, &QToolButton::clicked, this, [this] {
    // The button refuses the focus, so the combo takes it here; the mouse reason keeps
    // focusInEvent from selecting the text.
    setFocus(Qt::MouseFocusReason);
    if (fIsDropped)
      CloseUp(false);
    else
      DropDown();
  });
  UpdateButton();
}

table::TVyxView* TCustomVyxLookupCombo::ListSource() const { return fListLink->View(); }
void TCustomVyxLookupCombo::SetListSource(table::TVyxView* Value) { fListLink->SetView(Value); }

TCustomVyxLookupCombo::~TCustomVyxLookupCombo() {
  // Both flags come before anything is torn down: the first stops link events and change
  // notifications, the second keeps the hiding frame from calling CloseUp.
  fDestroying = true;
  fIsDropped = false;
  fListLink.reset();
  fColumnList.clear();
  // The list and its pop-up go while the combo is still whole: a pop-up that
  // hides on its way out asks the combo whether it is open.
  fPopupGrid.reset();
  delete fPopup;
}

void TCustomVyxLookupCombo::SetKeyField(const QString& Value) {
  if (Value == fKeyField) return;
  fKeyField = Value;
  UpdateListFields();
}

void TCustomVyxLookupCombo::SetListFields(const QString& Value) {
  if (Value == fListFields) return;
  fListFields = Value;
  UpdateListFields();
}

void TCustomVyxLookupCombo::SetDropDownCount(int Value) {
  fDropDownCount = std::max(1, Value);
  // The number set here is also kept as the floor for the automatic count.
  fDefaultDropDownCount = fDropDownCount;
}

void TCustomVyxLookupCombo::SetAutoDropDownCount(bool Value) {
  if (Value == fAutoDropDownCount) return;
  fAutoDropDownCount = Value;
  fDefaultDropDownCount = fDropDownCount;
  if (Value) {
    const int records = fListActive ? ListSource()->Records()->Count() : 0;
    // With a floor of 8, a view of 20 records gives 20 and one of 3 records gives 8.
    fDropDownCount = std::max(fDefaultDropDownCount, records);
  }
}

// fKeyValue may hold a key that no row has. It is kept so that a later refresh can search for it
// again, but callers see an empty value until a row is found.
rtl::Variant TCustomVyxLookupCombo::KeyValue() const { return fRowIndex >= 0 ? fKeyValue : rtl::Variant(); }

void TCustomVyxLookupCombo::SetKeyValue(const rtl::Variant& Value) {
  fKeyValue = Value;
  fModel->SetExactRow(true);
  // UpdateValue releases its own lock, and so reports the change, before this guard clears the
  // exact mark; cleared earlier, the change would wait out the typing delay.
  const rtl::ScopeGuard inexact([this] { fModel->SetExactRow(false); });
  UpdateValue();
  selectAll();
}

rtl::Variant TCustomVyxLookupCombo::Value() const {
  // Unlike KeyValue, this also answers without a row: free text counts as the value in drop-down
  // style.
  if (fRowIndex >= 0) return fKeyValue;
  return fStyle == lcsDropDown ? rtl::Variant(text()) : rtl::Variant(QString());
}

table::TVyxRecord* TCustomVyxLookupCombo::CurrentRow() const {
  if (!fListActive || fRowIndex < 0) return nullptr;
  return ListSource()->Records()->GetItem(fRowIndex);
}

void TCustomVyxLookupCombo::SetStyle(TVyxLookupComboStyle Value) {
  if (Value == fStyle) return;
  fStyle = Value;
  // Check boxes exist only in list style. SetCheckBoxes keeps the same rule from its side by
  // forcing that style.
  if (Value != lcsDropDownList && CheckBoxes()) fPopupGrid->SetCheckBoxes(false);
  UpdateValue();
}

void TCustomVyxLookupCombo::SetCheckBoxes(bool Value) {
  fPopupGrid->SetCheckBoxes(Value);
  if (Value) SetStyle(lcsDropDownList);
}

void TCustomVyxLookupCombo::SetMultiSelectFmt(const QString& Value) {
  if (Value == fMultiSelectFmt) return;
  fMultiSelectFmt = Value;
  fModel->BeginChange();
  const rtl::ScopeGuard end([this] { fModel->EndChange(); });
  UpdateDisplayText();
}

void TCustomVyxLookupCombo::UpdateButton() { fButton->setEnabled(isEnabled() && fListActive); }

// ---- building the list and establishing the value ----------------------------------

void TCustomVyxLookupCombo::UpdateListFields() {
  // Everything taken from the old view is dropped first, so a view that is missing or not ready
  // leaves no pointer to its columns behind.
  fListActive = false;
  fKeyColumn = nullptr;
  fListColumn = nullptr;
  fColumnList.clear();
  table::TVyxView* view = ListSource();
  if (view && view->Actual() && !fKeyField.isEmpty()) {
    table::TVyxTableColumnList* columns = view->Table()->Columns();
    fKeyColumn = static_cast<table::TVyxColumn*>(columns->ItemByName(fKeyField));
    QStringList names = fListFields.split(u';', Qt::SkipEmptyParts);
    for (QString& name : names) name = name.trimmed();
    names.removeAll(QString());
    // "Code; Name;" gives the two columns Code and Name, while a text of blanks and semicolons
    // falls back to the key column.
    if (names.isEmpty()) names << fKeyField;
    for (const QString& name : names) fColumnList.push_back(static_cast<table::TVyxColumn*>(columns->ItemByName(name)));
    // An index outside the list falls back to the first column. A negative one makes RecordText
    // join all columns, but typed text is still searched in this one.
    fListColumn = fListIndex >= 0 && fListIndex < int(fColumnList.size()) ? fColumnList[fListIndex] : fColumnList[0];
    fListActive = true;
  }
  if (fAutoDropDownCount)
    fDropDownCount = std::max(fDefaultDropDownCount, fListActive ? view->Records()->Count() : 0);
  fPopupGrid->SetListColumns(fColumnList);
  if (fAutoAlignment) {
    TAlignment alignment = taLeftJustify;
    // Several columns joined into one text have no common type and stay left-aligned.
    if (fListColumn && !(fColumnList.size() > 1 && fListIndex < 0)) {
      const table::TVyxDataType type = fListColumn->DataType();
      alignment = table::IsNumericType(type) ? taRightJustify : (type == table::dtBoolean ? taCenter : taLeftJustify);
    }
    SetAlignment(alignment);
  }
  UpdateButton();
  // UpdateValue marks the edit as modified, but a refresh of the list is no edit by the user, so
  // the old mark is put back at the end.
  const bool modified = fModel->Modified();
  {
    fModel->BeginChange();
    // While this is set, LocateKey keeps the user's check marks and judges a change by the key
    // instead of the row number.
    fUpdating = true;
    // Free text that chose no record keeps standing for itself: without fLocateKeys a refresh must
    // not pick a row merely because its key equals that text.
    fKeyUnassigned = fStyle == lcsDropDown && !fLocateKeys && fRowIndex < 0;
    // The flags fall before the lock ends, because ending it can run the change handler, and a
    // value set there must not be treated as part of the refresh.
    const rtl::ScopeGuard end([this] {
      fUpdating = false;
      fKeyUnassigned = false;
      fModel->EndChange();
    });
    UpdateValue();
  }
  fModel->SetModified(modified);
  update();
}

void TCustomVyxLookupCombo::ListLinkNotify(table::PVyxEvent Event) {
  switch (Event->Reason) {
    case table::evSourceChange:
      // The grid gets the new view first, since UpdateListFields then hands it columns of that
      // view.
      fPopupGrid->SetView(ListSource());
      UpdateListFields();
      update();
      break;
    case table::evStatusChange:
    case table::evFieldsChange:
      UpdateListFields();
      update();
      break;
    default:
      break;
  }
}

void TCustomVyxLookupCombo::UpdateValue() {
  fModel->SetModified(true);
  // A new key can be reported twice, once for the row and once for the text; the lock joins the
  // two.
  fModel->BeginChange();
  const rtl::ScopeGuard end([this] { fModel->EndChange(); });
  LocateKey();
  UpdateDisplayText();
}

void TCustomVyxLookupCombo::LocateKey() {
  const int oldRow = fRowIndex;
  // KeyValue depends on the row index, so the old key has to be read before the index moves.
  const rtl::Variant oldKey = KeyValue();
  if (!fListActive || fKeyValue.IsEmpty() || fKeyUnassigned) {
    fRowIndex = -1;
    // A view that sorts or refreshes keeps the marks the user set; only a key
    // written by the dialog clears them.
    if (CheckBoxes() && !fUpdating) {
      CheckList()->Clear();
      if (fIsDropped) fPopupGrid->Repaint();
    }
  } else {
    if (IsNumericOrTime(fKeyColumn->DataType()) && !fKeyValue.IsNull() && fKeyValue.ToString().isEmpty())
      fKeyValue = rtl::Variant::Null();
    table::TVyxView* view = ListSource();
    const int count = view->Records()->Count();
    // Several records may share a key, and a search could return another of them. A caller that
    // knows the row leaves it as a hint, which is taken only if that row really holds the key.
    if (fRowIndexHint >= 0 && fRowIndexHint < count &&
        SameKey(view->Records()->GetItem(fRowIndexHint)->GetDataC(fKeyColumn), fKeyValue)) {
      fRowIndex = fRowIndexHint;
    } else {
      try {
        fRowIndex = view->Find(table::TVyxRowValues{fKeyValue}, fKeyField, {});
      } catch (const rtl::Exception&) {
        fRowIndex = -1;  // a key that cannot be searched chooses nothing
      }
    }
    if (fRowIndex < 0) {
      // List style cannot show a key without a record, so the key is given up; drop-down style
      // keeps it and shows it as text.
      if (fStyle == lcsDropDownList) fKeyValue = rtl::Variant();
    } else if (fIsDropped && fSelecting) {
      // The open list follows a choice made through SelectValue, but not a refresh or a key set by
      // the program.
      fPopupGrid->SetFocusedIndex(fRowIndex);
    }
  }
  if (!CheckBoxes()) {
    // When sorting moves the chosen record from row 3 to row 7 the key is the same and nothing has
    // changed; outside a refresh, two rows with equal keys are still two choices.
    const bool changed = fUpdating ? !SameKey(KeyValue(), oldKey) : fRowIndex != oldRow;
    if (changed)
      fModel->Change();
    else
      fModel->ChangeByTimer();
  }
  // A hint serves one search; left standing, it could steer a later key to an old row.
  fRowIndexHint = -1;
}

QString TCustomVyxLookupCombo::RecordText(table::TVyxRecord* Record, bool KeepThousands) const {
  if (fListIndex < 0) {
    QStringList values;
    for (table::TVyxColumn* column : fColumnList) values << Record->Format(column);
    return values.join(u' ');
  }
  QString value = Record->Format(fListColumn);
  // With a comma as separator "1,234.50" becomes "1234.50"; joined columns and the texts of marked
  // records keep theirs.
  if (!KeepThousands && table::IsNumericType(fListColumn->DataType())) value.remove(rtl::FormatSettings().ThousandSeparator);
  return value;
}

void TCustomVyxLookupCombo::UpdateDisplayText() {
  if (!CheckBoxes()) {
    if (fRowIndex < 0) {
      // A null key (nothing chosen) shows nothing in either style.
      SetDisplayText(fKeyValue.IsNull() || (fStyle == lcsDropDownList && fKeyValue.IsEmpty()) ? QString()
                                                                                               : fKeyValue.ToString());
      return;
    }
    SetDisplayText(fListColumn ? RecordText(CurrentRow(), fThousands) : QString());
    return;
  }
  table::TVyxGridBookmarks* checks = CheckList();
  if (!fListColumn || checks->Count() == 0) {
    SetDisplayText(QString());
    return;
  }
  // A single mark shows its record's text even when a format is set; from two on the format shows
  // the count.
  if (checks->Count() > 1 && !fMultiSelectFmt.isEmpty()) {
    SetDisplayText(rtl::Format(fMultiSelectFmt, checks->Count()));
    return;
  }
  QStringList parts;
  table::TVyxView* view = ListSource();
  const int count = view->Records()->Count();
  // Going through the view instead of the marks puts the texts in the order of the list.
  for (int i = 0; i < count; ++i) {
    table::TVyxRecord* record = view->Records()->GetItem(i);
    if (checks->Contains(record)) parts << RecordText(record, true);
  }
  SetDisplayText(parts.join(rtl::FormatSettings().ListSeparator));
}

void TCustomVyxLookupCombo::SetDisplayText(const QString& Text) {
  // An equal text leaves caret and selection untouched and reports nothing.
  if (Text == text()) return;
  setText(Text);
  setCursorPosition(0);
  fModel->Change();
}

void TCustomVyxLookupCombo::SelectValue(const rtl::Variant& Value) {
  fSelecting = true;
  // An exact mark set by CloseUp lasts through this update and ends with it, so the next typed
  // choice is delayed again.
  const rtl::ScopeGuard done([this] {
    fModel->SetExactRow(false);
    fSelecting = false;
  });
  fKeyValue = Value;
  UpdateValue();
}

// ---- opening and closing ------------------------------------------------------------

void TCustomVyxLookupCombo::DropDown() {
  if (!fListActive || isReadOnly() || fIsDropped) return;
  if (!hasFocus()) {
    if (focusPolicy() == Qt::NoFocus || !isEnabled()) return;
    setFocus(Qt::OtherFocusReason);
  }
  // The handler runs before width, record count and row are read, so what it changes there already
  // counts.
  if (OnDropDown && !fDestroying) OnDropDown(this);
  fPopupGrid->PrepareDropDown(font(), palette().color(QPalette::Text));
  // A positive width is taken as it is, 0 means the combo's own width, and a negative one fits the
  // grid's contents but is never narrower than the combo.
  int dropWidth = fDropDownWidth > 0 ? fDropDownWidth
                  : fDropDownWidth == 0 ? width()
                                        : std::max(width(), fPopupGrid->DesiredWidth());
  QWidget* form = window();
  VYX_ASSERT(form != nullptr, detail::kParentFormUndefined);
  const QPoint origin = mapToGlobal(QPoint(0, height()));
  QScreen* screen = QApplication::screenAt(mapToGlobal(QPoint(width(), height())));
  if (!screen) screen = form->screen();
  QRect area(origin, QSize(dropWidth, kPopupHeight));
  if (screen) {
    const QRect work = screen->availableGeometry();
    if (area.right() > work.right()) area.moveRight(work.right());
    if (area.left() < work.left()) area.moveLeft(work.left());
    if (area.right() > work.right()) area.setRight(work.right());
  }
  fPopup->setGeometry(QRect(origin, QSize(area.width(), kPopupHeight)));
  fPopupGrid->FinishDropDown();
  table::TVyxView* view = ListSource();
  const int count = view->Records()->Count();
  int row = fRowIndex;
  // Marks choose no row, so the list opens at the first marked record in view order.
  if (row < 0 && CheckBoxes() && CheckList()->Count() > 0) {
    for (int i = 0; i < count && row < 0; ++i)
      if (CheckList()->Contains(view->Records()->GetItem(i))) row = i;
  }
  // Without a hint the value -1 is raised to row 0; the count test keeps the upper bound from
  // falling below the lower one.
  if (row < 0 && count > 0) row = std::clamp(fRowIndexHint, 0, count - 1);
  if (row >= 0) fPopupGrid->SetFocusedIndex(row);
  fIsDropped = true;
  fPopup->show();
}

void TCustomVyxLookupCombo::CloseUp(bool Accept) {
  if (!fIsDropped) return;
  fIsDropped = false;
  fPopup->hide();
  update();
  // The marks are themselves the choice, so the text is made from them whether or not the list was
  // accepted.
  if (CheckBoxes()) {
    UpdateDisplayText();
    selectAll();
  } else if (Accept) {
    const int row = fPopupGrid->FocusedIndex();
    if (row >= 0 && fListActive && row < ListSource()->Records()->Count()) {
      // LocateKey then compares with no row, so accepting the row already chosen counts as a
      // choice too; Deliver still holds back an unchanged text.
      fRowIndex = -1;
      fModel->SetExactRow(true);
      fRowIndexHint = row;
      SelectValue(ListSource()->Records()->GetItem(row)->GetDataC(fKeyColumn));
    }
    selectAll();
  }
  // Called last, so the handler already finds the accepted value in place.
  if (OnCloseUp && !fDestroying) OnCloseUp(this, Accept);
}

// ---- typing -------------------------------------------------------------------------

int TCustomVyxLookupCombo::SelStart() const { return hasSelectedText() ? selectionStart() : cursorPosition(); }

bool TCustomVyxLookupCombo::CaretAtEnd() const {
  // A selected tail counts as the end: "Berlin" with "rlin" selected has 6 - 4 = 2, which is where
  // the selection starts.
  return text().size() - selectedText().size() == SelStart();
}

void TCustomVyxLookupCombo::EditAndLocate(QKeyEvent* Event) {
  fModel->BeginChange();
  const rtl::ScopeGuard end([this] { fModel->EndChange(); });
  EditKey(Event);
  // The whole text is searched, not a beginning, and the caret stays, so a correction in the
  // middle is not completed into another word.
  LocateText(text(), false, true);
}

void TCustomVyxLookupCombo::TypeAtEnd(QKeyEvent* Event) {
  fModel->BeginChange();
  const rtl::ScopeGuard end([this] { fModel->EndChange(); });
  EditKey(Event);
  // The edit has already inserted the character, so an empty addition searches the text up to the
  // caret.
  TypeText(QString());
}

bool TCustomVyxLookupCombo::TypeText(const QString& S) {
  const QChar c = S.size() == 1 ? S[0] : QChar();
  const char16_t code = c.unicode();
  // Two control characters are commands, 8 to erase and 12 to clear; other input is added to the
  // part before the caret and searched as the beginning of a text.
  if (c.isNull() || (code != 8 && code != 12)) return LocateText(text().left(SelStart()) + S, true, false);
  const int length = int(text().size());
  const int selected = int(selectedText().size());
  // With everything selected, or nothing left before the caret to erase, the choice itself is
  // cleared. Character 12 has an effect only in the first case.
  if ((selected > 0 && selected == length) || (code == 8 && SelStart() < 1)) {
    SelectValue(rtl::Variant());
    selectAll();
  } else if (code == 8) {
    // Erasing shortens the typed part, not the found text: in "Berlin" with "rlin" selected the
    // selection grows from 4 to 5 characters, and "B" is searched next.
    setSelection(length, -std::min(length, selected + 1));
    LocateText(text().left(SelStart()), true, false);
  }
  return true;
}

bool TCustomVyxLookupCombo::LocateText(const QString& S, bool Partial, bool KeepCaret) {
  if (!fListActive || !fListColumn || CheckBoxes()) return false;
  table::TVyxLocateOptions options{table::loNearest, table::loNoCase};
  if (Partial) options.Include(table::loPartial);
  const rtl::Variant value =
      IsNumericOrTime(fListColumn->DataType()) && S.isEmpty() ? rtl::Variant::Null() : rtl::Variant(S);
  // Read now, because choosing a record replaces the text and puts the caret at 0.
  const int oldStart = SelStart();
  int index = -1;
  try {
    index = ListSource()->Find(table::TVyxRowValues{value}, fListColumn->Name(), options);
  } catch (const rtl::Exception&) {
    index = -1;  // text that does not convert to the column's type matches nothing
  }
  if (index < 0) {
    // List style refuses a text that matches no record, so the edit stays as it was; drop-down
    // style takes the text as the value.
    if (fStyle != lcsDropDown) return false;
    // Without fLocateKeys the text is not searched as a key either, so it cannot choose a record
    // by chance.
    fKeyUnassigned = !fLocateKeys;
    const rtl::ScopeGuard reset([this] { fKeyUnassigned = false; });
    SelectValue(text());
    return fRowIndex >= 0;
  }
  SelectValue(ListSource()->Records()->GetItem(index)->GetDataC(fKeyColumn));
  const int length = int(text().size());
  if (KeepCaret)
    setSelection(length, std::min(oldStart, length) - length);
  else
    setSelection(length, std::min(int(S.size()), length) - length);
  return true;
}

void TCustomVyxLookupCombo::StepChoice(int Direction) {
  table::TVyxView* view = ListSource();
  const int count = view->Records()->Count();
  int row = -1;
  // Without a row either direction starts at the first record; at both ends a further step does
  // nothing.
  if (fRowIndex < 0) {
    if (count > 0) row = 0;
  } else if (Direction < 0 && fRowIndex > 0) {
    row = fRowIndex - 1;
  } else if (Direction > 0 && fRowIndex < count - 1) {
    row = fRowIndex + 1;
  }
  if (row < 0) return;
  // The hint lets a step reach the next record even when it has the same key as this one; a search
  // alone could fall back to the first.
  fRowIndexHint = row;
  SelectValue(view->Records()->GetItem(row)->GetDataC(fKeyColumn));
  if (hasFocus()) selectAll();
}

void TCustomVyxLookupCombo::keyPressEvent(QKeyEvent* Event) {
  uint16_t key = detail::VirtualKey(Event->key());
  QChar typed = detail::TypedChar(Event);
  const TShiftState shift = detail::ShiftOf(Event->modifiers());
  Event->accept();
  // 1. Return and Escape close an open list.
  if (fIsDropped && (key == detail::vkReturn || key == detail::vkEscape)) {
    CloseUp(key == detail::vkReturn && fPopupGrid->FocusedIndex() >= 0);
    return;
  }
  // 2. The form sees the key before the text changes.
  if (OnKeyDown) {
    const uint16_t before = key;
    OnKeyDown(this, key, shift);
    // A handler swallows a key by setting it to 0; a key that was 0 beforehand goes on, since it
    // may still type a character.
    if (before != 0 && key == 0) return;
  }
  if (!BaseKeyDown(key, shift)) {
    if (key != 0) Event->ignore();  // Return and Tab go on to the form
    return;
  }
  // 3. Stepping through the records, and Delete in list style.
  if (fListActive && !isReadOnly()) {
    // With the list open the arrows are left to the grid, which receives them further down.
    if ((key == detail::vkUp || key == detail::vkDown) && !fIsDropped && !CheckBoxes()) {
      StepChoice(key == detail::vkUp ? -1 : 1);
      return;
    }
    if (key == detail::vkDelete && fStyle == lcsDropDownList && shift != TShiftState{ssShift}) {
      TypeText(QString(QChar(12)));
      return;
    }
  }
  // 4. An open list follows the keys too.
  if (fIsDropped) fPopupGrid->KeyDown(Event);
  if (fStyle == lcsDropDownList) {
    // 5. List style: only records of the list reach the text.
    switch (key) {
      case detail::vkPrior: case detail::vkNext: case detail::vkUp: case detail::vkDown: return;
      case detail::vkEnd: case detail::vkHome: case detail::vkLeft: case detail::vkRight:
        // Keys that move the caret do nothing in list style, except that Shift may extend the
        // selection while there is a key.
        if (!(shift == TShiftState{ssShift} && !fKeyValue.IsEmpty())) return;
        break;
      default: break;
    }
    if (!isReadOnly() && (key == detail::vkBack || (!typed.isNull() && typed.unicode() >= 32))) {
      TypeText(QString(key == detail::vkBack ? QChar(8) : typed));
      return;
    }
    // Clipboard and undo would put text of no record into the edit.
    if (Event->matches(QKeySequence::Paste) || Event->matches(QKeySequence::Cut) ||
        Event->matches(QKeySequence::Undo) || Event->matches(QKeySequence::Redo) ||
        key == detail::vkDelete)
      return;
  } else {
    // 6. Drop-down style: free text that suggests records.
    if ((key == detail::vkDelete && shift != TShiftState{ssShift}) || key == detail::vkBack) {
      EditAndLocate(Event);
      return;
    }
    if (!typed.isNull()) {
      if (!CaretAtEnd())
        EditAndLocate(Event);
      else
        TypeAtEnd(Event);
      return;
    }
  }
  // 7. The edit itself, without the form's handler a second time.
  EditKey(Event);
}

void TCustomVyxLookupCombo::keyReleaseEvent(QKeyEvent* Event) {
  if (fIsDropped) fPopupGrid->KeyUp(Event);
  QLineEdit::keyReleaseEvent(Event);
}

void TCustomVyxLookupCombo::wheelEvent(QWheelEvent* Event) {
  // Without the focus the wheel does not step the value, so scrolling past the combo leaves the
  // choice alone.
  if (!hasFocus()) {
    QLineEdit::wheelEvent(Event);
    return;
  }
  Event->accept();
  if (fIsDropped) {
    fPopupGrid->Wheel(Event);
    return;
  }
  const QPoint delta = Event->angleDelta();
  const int amount = delta.y() != 0 ? delta.y() : delta.x();
  // The wheel becomes an arrow key, so OnKeyDown and the read-only test apply to it as well; one
  // event is one step, however large its turn.
  QKeyEvent key(QEvent::KeyPress, amount > 0 ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier);
  keyPressEvent(&key);
}

void TCustomVyxLookupCombo::PressSelect(QMouseEvent* Event) {
  // Before the press: a focus that the press itself gave does not count.
  const bool hadFocus = hasFocus() && !fFocusedByPress;
  // Cleared by the first press, so that the next one in drop-down style can place the caret.
  fFocusedByPress = false;
  if (hadFocus && fStyle == lcsDropDown) {
    QLineEdit::mousePressEvent(Event);  // caret at the pointer, drag selection
    return;
  }
  // The first press into the combo, and every press in list style, selects
  // from the end of the text back to the caret.
  const int length = int(text().size());
  // The caret is still where it was before the press. A newly shown text has it at 0, so a text of
  // 6 characters is selected from 6 back by 6, as a whole.
  setSelection(length, cursorPosition() - length);
}

void TCustomVyxLookupCombo::mousePressEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton) {
    QLineEdit::mousePressEvent(Event);
    return;
  }
  PressSelect(Event);
  if (fStyle == lcsDropDownList) {
    if (fIsDropped)
      CloseUp(false);
    else if (fAutoDropDown)
      DropDown();
  }
}

void TCustomVyxLookupCombo::mouseDoubleClickEvent(QMouseEvent* Event) {
  if (Event->button() == Qt::LeftButton && fStyle == lcsDropDown) {
    QLineEdit::mouseDoubleClickEvent(Event);  // the word at the caret; a drag extends by words
    return;
  }
  // In list style the second press of a fast pair counts like the first and opens or closes the
  // list again.
  mousePressEvent(Event);
}

void TCustomVyxLookupCombo::focusInEvent(QFocusEvent* Event) {
  fFocusedByPress = Event->reason() == Qt::MouseFocusReason;
  QLineEdit::focusInEvent(Event);
  // After a mouse press PressSelect makes the selection instead.
  if (!fFocusedByPress) selectAll();
}

void TCustomVyxLookupCombo::focusOutEvent(QFocusEvent* Event) {
  QLineEdit::focusOutEvent(Event);
  // A pop-up that takes the focus, such as the combo's own list, is no exit, so the selection
  // stays and the model is not told of one.
  if (Event->reason() == Qt::PopupFocusReason) return;
  selectAll();
  if (!fDestroying) fModel->DeliverOnExit();
}

}  // namespace controls
