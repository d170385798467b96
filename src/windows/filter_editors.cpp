/*
 * Edits one criterion of a table filter in one frame: a relation from a combo box and a value in
 * controls that suit the column's data type. CreateFor picks the kind of editor, SetParam binds it
 * to a filter parameter, and giving the frame a parent then loads the parameter into the controls,
 * so the calls belong in that order. From there a user's change runs from the control through
 * CommitChange or OperatorChange into StoreCriterion, and the parent form is told of it. Outside
 * the alone mode, a painted summary covers the controls until the focus enters them. The end of
 * the code carries a single criterion from a column filter over to the filter builder.
 */
#include "windows/filter_editors.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QStackedLayout>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

#include "controls/edit/number_edit.h"
#include "foundation/application/posted_messages.h"
#include "foundation/text/translator.h"
#include "rtl/date_time.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/custom_data_source.h"
#include "table/fixed/fixed_variant.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_filter.h"
#include "table_actions/context.h"

// The English texts of the relations live in a language source of their own,
// listed before the first translator is made. The resource initialiser is
// called by name from the global namespace, where rcc defines it.
static void InitFilterEditorTexts() { Q_INIT_RESOURCE(filter_editor_texts); }

namespace windows {

using table::TVyxRelation;
using table::TVyxRelationSet;

namespace {

// The constant exists to run the lambda during static initialisation; nothing reads its value.
[[maybe_unused]] const bool kFilterEditorTextsRegistered = [] {
  InitFilterEditorTexts();
  foundation::TZarelResourceTranslator::AddResource(QStringLiteral(":/languages/windows"),
                                                    QStringLiteral("English_FilterEditors_lng"));
  return true;
}();

// The size of a frame of one band. The height is fixed, so layouts cannot stretch a frame;
// SetEnlarged is what adds the second band.
constexpr int kEditorDesignWidth = 546;
constexpr int kEditorDesignHeight = 32;
constexpr int kEditorFieldBoxWidth = 169;
// Where a kind puts its first value control inside the input box.
constexpr int kEditorInputLeft = 4;
constexpr int kEditorInputTop = 5;
// Where two value controls stand side by side, the second starts at 4 + 120 + 6 = 130 pixels.
constexpr int kEditorInputWidth = 120;
constexpr int kEditorInputGap = 6;

// Code completes the translation key, as in "OperatorEQ"; Default is the English text handed to
// the translator with it.
struct RelationTexts {
  const char* Code;
  const char* Default;
};
// Indexed by the value of the relation, so the rows must stay in the order of TVyxRelation; a row
// out of place would label one relation with the text of another.
constexpr RelationTexts kRelationTexts[table::kRelationCount] = {
    {"EQ", "="},        {"NE", "<>"},          {"GT", ">"},       {"GE", ">="},
    {"LT", "<"},        {"LE", "<="},          {"CS", "contains"}, {"NS", "not contain"},
    {"EN", "is null"},  {"NN", "not null"},    {"EE", "equal or null"}, {"BW", "between"},
};

// What numbers and dates share. Both add prBW to it; the text editor builds its own set, with prCS
// and prNS but without prBW, and the yes-or-no editor uses a shorter one.
const TVyxRelationSet kEditorBaseRelations{table::prEQ, table::prNE, table::prGT, table::prGE, table::prLT,
                                     table::prLE, table::prEN, table::prNN, table::prEE};

// These two relations hide the input box, are valid with nothing entered, and are stored without a
// value.
bool RelationNeedsNoValue(TVyxRelation R) { return R == table::prEN || R == table::prNN; }

// No value: the parameter has none, or holds null.
bool CriterionHasNoValue(const rtl::Variant& Value) { return Value.IsEmpty() || Value.IsNull(); }

// The registry of editor classes per "TABLE.COLUMN"; made on the first
// registration, it lives until the program ends.
std::unique_ptr<QHash<QString, TfrmFilterEditorClass>>& EditorRegistry() {
  // Being local to the function, the pointer is ready even when another unit registers an editor
  // during its own static initialisation. It is null until the first registration, so readers test
  // it.
  static std::unique_ptr<QHash<QString, TfrmFilterEditorClass>> registry;
  return registry;
}

// The key is made of names, not of the column's address: a registration holds for every column
// object with the same table and column name. A column without a table gives a key that starts
// with the dot.
QString EditorRegistryKey(const table::TVyxColumn* Column) {
  const table::TVyxTable* owner = Column->Table();
  return rtl::Format("%s.%s", owner ? owner->Name() : QString(), Column->Name());
}

// Null until SetValueListEditorClass is called; CreateFor then gives foreign keys an editor by
// their data type.
TfrmFilterEditorClass& ValueListEditorSlot() {
  static TfrmFilterEditorClass clazz = nullptr;
  return clazz;
}

// The copy of a column criterion on its way to the filter builder.
std::unique_ptr<table::TVyxParams>& CriterionStash() {
  // Null while nothing is on its way. StashColumnCriterion keeps at most one parameter in it.
  static std::unique_ptr<table::TVyxParams> stash;
  return stash;
}

// Null both when the column has no custom data and when that data does not offer the interface.
table::IVyxCustomDataSource* CustomValueSourceOf(const table::TVyxColumn* Column) {
  return Column->CustomData() ? dynamic_cast<table::IVyxCustomDataSource*>(Column->CustomData().get()) : nullptr;
}

// The date and time boxes: Enter is left to the form (its default button).
class FilterDateEdit : public QDateEdit {
public:
  using QDateEdit::QDateEdit;

protected:
  // Qt passes an ignored key event on to the parent widget. As the base class never sees Enter,
  // editingFinished comes from the box losing the focus, not from this key.
  void keyPressEvent(QKeyEvent* Event) override {
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
      Event->ignore();
      return;
    }
    QDateEdit::keyPressEvent(Event);
  }
};

class FilterTimeEdit : public QTimeEdit {
public:
  using QTimeEdit::QTimeEdit;

protected:
  void keyPressEvent(QKeyEvent* Event) override {
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
      Event->ignore();
      return;
    }
    QTimeEdit::keyPressEvent(Event);
  }
};

QWidget* MakeEditorPanel(QWidget* Parent, const char* Name) {
  auto* panel = new QWidget(Parent);  // owned by Parent
  panel->setObjectName(QLatin1String(Name));
  return panel;
}

// Day numbers and times of day in TDateTime form.
double DayNumberOf(const QDate& Day) { return rtl::FromQDateTime(QDateTime(Day, QTime(0, 0))); }
// The time is put on day zero of TDateTime, so that just the fraction of a day remains: 06:00
// gives 0.25 and 18:00 gives 0.75.
double TimeOfDayOf(const QTime& Time) { return rtl::FromQDateTime(QDateTime(QDate(1899, 12, 30), Time)); }

}  // namespace

// The relation indexes the table unchecked, so it must be a real member of the enumeration.
const char* FilterRelationCode(TVyxRelation Relation) { return kRelationTexts[Relation].Code; }

// For prBW this asks for "OperatorBW" in the section "FilterEditor" and hands over "between" as
// the default.
QString FilterRelationName(TVyxRelation Relation) {
  const RelationTexts& info = kRelationTexts[Relation];
  return foundation::Translator().Translate(QStringLiteral("FilterEditor"),
                                            QStringLiteral("Operator") + QLatin1String(info.Code),
                                            QString::fromLatin1(info.Default));
}

QString FilterRelationDefaultName(TVyxRelation Relation) { return QString::fromLatin1(kRelationTexts[Relation].Default); }

// ---- the base frame ----------------------------------------------------------------

TfrmFilterEditor::TfrmFilterEditor(QWidget* Owner) : forms::TfrBase(nullptr), fOwner(Owner) {
  // The frame starts without a parent although it knows its owner. Being given one later raises
  // the ParentChange event, and that event is what loads the criterion.
  setObjectName(QStringLiteral("frmFilterEditor"));
  // The owner frees the editor unless the editor went first (as a child of
  // the owner's it is freed with the owner's children, before this signal).
  if (Owner) connect(Owner, &QObject::destroyed, this, [this] { delete this; });
  setFrameShape(QFrame::NoFrame);
  auto* frameLayout = new QVBoxLayout(this);  // owned by this frame
  frameLayout->setContentsMargins(0, 0, 0, 0);
  Interior = MakeEditorPanel(this, "Interior");
  frameLayout->addWidget(Interior);
  auto* row = new QHBoxLayout(Interior);  // owned by Interior
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  FieldBox = MakeEditorPanel(Interior, "FieldBox");
  FieldBox->setFixedWidth(kEditorFieldBoxWidth);
  // FieldBox, Condition and InputBox are plain widgets without classes of their own: this frame
  // paints the first two and follows the size of the third through eventFilter.
  FieldBox->installEventFilter(this);
  row->addWidget(FieldBox);

  // Description and EditorPlace cover the same area; one of them is in front.
  QWidget* area = MakeEditorPanel(Interior, "Area");
  auto* stack = new QStackedLayout(area);  // owned by area
  stack->setStackingMode(QStackedLayout::StackAll);
  row->addWidget(area, 1);
  Description = MakeEditorPanel(area, "Description");
  // In front it hides the controls behind it.
  Description->setAutoFillBackground(true);
  auto* descriptionLayout = new QVBoxLayout(Description);  // owned by Description
  descriptionLayout->setContentsMargins(0, 0, 0, 0);
  Condition = MakeEditorPanel(Description, "Condition");
  Condition->setMouseTracking(true);
  Condition->installEventFilter(this);
  descriptionLayout->addWidget(Condition);

  EditorPlace = MakeEditorPanel(area, "EditorPlace");
  auto* placeLayout = new QHBoxLayout(EditorPlace);  // owned by EditorPlace
  placeLayout->setContentsMargins(0, 0, 0, 0);
  placeLayout->setSpacing(2);
  ComboBox = MakeEditorPanel(EditorPlace, "ComboBox");
  auto* comboLayout = new QHBoxLayout(ComboBox);  // owned by ComboBox
  comboLayout->setContentsMargins(2, 0, 2, 0);
  cOperator = new QComboBox(ComboBox);  // owned by ComboBox
  cOperator->setObjectName(QStringLiteral("cOperator"));
  cOperator->setMaxVisibleItems(12);
  cOperator->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  comboLayout->addWidget(cOperator, 0, Qt::AlignTop);
  placeLayout->addWidget(ComboBox);
  InputBox = MakeEditorPanel(EditorPlace, "InputBox");
  InputBox->installEventFilter(this);
  placeLayout->addWidget(InputBox, 1);
  stack->addWidget(EditorPlace);
  stack->addWidget(Description);

  ButtonBox = MakeEditorPanel(Interior, "ButtonBox");
  auto* buttons = new QHBoxLayout(ButtonBox);  // owned by ButtonBox
  buttons->setContentsMargins(2, 0, 2, 0);
  Modify = new QToolButton(ButtonBox);  // owned by ButtonBox
  Modify->setObjectName(QStringLiteral("Modify"));
  Modify->setAutoRaise(true);
  Modify->setText(QStringLiteral("..."));
  Modify->setToolTip(QStringLiteral("Edit criteria"));
  Remove = new QToolButton(ButtonBox);  // owned by ButtonBox
  Remove->setObjectName(QStringLiteral("Remove"));
  Remove->setAutoRaise(true);
  Remove->setText(QStringLiteral("x"));
  Remove->setToolTip(QStringLiteral("Remove criteria"));
  buttons->addWidget(Modify, 0, Qt::AlignTop);
  buttons->addWidget(Remove, 0, Qt::AlignTop);
  row->addWidget(ButtonBox);

  // The names are translated once, here; UpdateControls refills the combo box from this list
  // whenever the allowed relations change.
  for (int r = 0; r < table::kRelationCount; ++r)
    Operators.emplace_back(FilterRelationName(TVyxRelation(r)), TVyxRelation(r));

  connect(cOperator, &QComboBox::currentIndexChanged, this, [this] { OperatorChange(); });
  connect(Modify, &QToolButton::clicked, this, [this] { FocusInput(); });
  connect(Remove, &QToolButton::clicked, this, [this] {
    // Posted rather than called directly: removing a criterion frees this editor, which must not
    // happen while the clicked signal of its own button is still running. The editor's address
    // travels as the last parameter.
    if (fOwner) foundation::PostMessage(fOwner.data(), kRemoveCriterionMessage, 0, reinterpret_cast<int64_t>(this));
  });
  // A widget gets no focus event when one of its children takes the focus, so the frame listens to
  // the whole application and FocusChanged picks out the moves across the border of EditorPlace.
  fFocusWatch =
      connect(qApp, &QApplication::focusChanged, this, [this](QWidget* Old, QWidget* Now) { FocusChanged(Old, Now); });

  resize(kEditorDesignWidth, kEditorDesignHeight);
  setFixedHeight(kEditorDesignHeight);
  frameLayout->activate();
  // In a constructor virtual calls stop at this class, so the base relations apply here. The
  // relations and the layout of the kind come in when LoadCriterion runs UpdateControls on the
  // finished object.
  SetRelation(table::prEQ);
  // The first relation the kind allows, even when that is prEQ.
  UpdateControls();
}

TfrmFilterEditor::~TfrmFilterEditor() {
  // The controls going with the frame hand the focus on while the frame is
  // half destroyed: it must no longer hear of it.
  disconnect(fFocusWatch);
}

// The choice goes from the particular to the general: a class registered for this very column,
// then the value-list editor for a foreign key or a column with a value source, then the editor of
// the data type. A column that fits none of them raises. The editor returned has no parameter yet
// and stores nothing until SetParam binds it.
TfrmFilterEditor* TfrmFilterEditor::CreateFor(QWidget* Owner, table::IVyxBrowser* Browser, table::TVyxColumn* Column,
                                              const QString& aDisplayLabel) {
  TfrmFilterEditorClass clazz = nullptr;
  if (const auto& registry = EditorRegistry()) clazz = registry->value(EditorRegistryKey(Column), nullptr);

  table::IVyxCustomDataSource* source = CustomValueSourceOf(Column);
  // Without a value-list editor the question is not even asked, and such a column is edited by its
  // data type like any other.
  if (!clazz && ValueListEditorSlot()) {
    bool valueList = Column->IsForeignKey();
    if (!valueList && source) {
      // The call needs places for the table and the two columns, but just its yes or no counts
      // here.
      table::TVyxTable* values = nullptr;
      table::TVyxColumn* key = nullptr;
      table::TVyxColumn* display = nullptr;
      valueList = source->GetValueSource(Column, values, key, display);
    }
    if (valueList) clazz = ValueListEditorSlot();
  }

  if (!clazz) {
    // A custom data source has the first word on the type to edit; the column's own type counts
    // when there is none.
    const table::TVyxDataType type = source ? source->GetDataType(Column) : Column->DataType();
    switch (type) {
      case table::dtBoolean:
        clazz = &MakeFilterEditor<TfrmBooleanEditor>;
        break;
      case table::dtShort:
      case table::dtSmall:
      case table::dtInteger:
      case table::dtInt64:
      case table::dtByte:
      case table::dtWord:
      case table::dtCardinal:
      case table::dtUInt64:
      case table::dtDouble:
      case table::dtCurrency:
      case table::dtFixed:
        clazz = &MakeFilterEditor<TfrmNumberEditor>;
        break;
      case table::dtChar:
      case table::dtAnsiString:
      case table::dtWideString:
      case table::dtMemoString:
        clazz = &MakeFilterEditor<TfrmStringEditor>;
        break;
      case table::dtDateTime:
      case table::dtDate:
      case table::dtTime:
        clazz = &MakeFilterEditor<TfrmDateTimeEditor>;
        break;
      // No editor exists for these types: the class stays null and the check below raises.
      case table::dtUnknown:
      case table::dtExtended:
      case table::dtCustomData:
        break;
    }
  }
  if (!clazz)
    throw rtl::Exception(rtl::Format(kCannotFilterField, Column->Name(),
                                     QString::fromLatin1(table::VyxTypeNames[Column->DataType()])));

  // The field and the table are set after construction, so the constructors of the kinds run with
  // a null Field() and must not rely on it.
  TfrmFilterEditor* editor = clazz(Owner);
  editor->fBrowser = Browser;
  table::TVyxView* dataSet = Browser ? Browser->GetDataSet() : nullptr;
  editor->fTable = dataSet ? dataSet->Table() : nullptr;
  editor->fField = Column;
  editor->fLabel = aDisplayLabel.isEmpty() ? Column->DisplayLabel() : aDisplayLabel;
  return editor;
}

// False when the column or the class is null. A second registration for the same names replaces
// the first; editors already made are not touched.
bool TfrmFilterEditor::RegColumnFilterEditorClass(const table::TVyxColumn* Column, TfrmFilterEditorClass Clazz) {
  if (!Column || !Clazz) return false;
  auto& registry = EditorRegistry();
  if (!registry) registry = std::make_unique<QHash<QString, TfrmFilterEditorClass>>();
  registry->insert(EditorRegistryKey(Column), Clazz);
  return true;
}

void TfrmFilterEditor::UnregColumnFilterEditorClass(const table::TVyxColumn* Column) {
  if (Column && EditorRegistry()) EditorRegistry()->remove(EditorRegistryKey(Column));
}

// Null switches the value-list editor off again.
void TfrmFilterEditor::SetValueListEditorClass(TfrmFilterEditorClass Clazz) { ValueListEditorSlot() = Clazz; }
TfrmFilterEditorClass TfrmFilterEditor::ValueListEditorClass() { return ValueListEditorSlot(); }

// Grows or shrinks the frame by one band: with a band of 32 the height goes from 32 to 64 and
// back. The early return matters, as a repeated call would otherwise add the band a second time.
void TfrmFilterEditor::SetEnlarged(bool Value) {
  if (Value == fEnlarged) return;
  fEnlarged = Value;
  setFixedHeight(height() + (Value ? fBandSize : -fBandSize));
  // Up just while the form is being told, so that its handler can tell a new height from a changed
  // criterion.
  fReheight = true;
  NotifyChanged();
  fReheight = false;
}

// An editor standing alone has no label and no buttons. The mode also decides which layer is in
// front and whether prBW takes two bands, and those follow at the next LoadCriterion, not here.
void TfrmFilterEditor::SetAlone(bool Value) {
  fAlone = Value;
  ButtonBox->setVisible(!Value);
  FieldBox->setVisible(!Value);
  // The pointer may be over the summary right now, and an alone editor shows no highlight.
  if (Value) OverValue = false;
}

// Binds without loading: the controls take the parameter's content in LoadCriterion, which
// ParentChanged calls for a bound editor. The pointer is kept, so the parameter must outlive its
// use here.
void TfrmFilterEditor::SetParam(table::TVyxParam* Value) {
  fParam = Value;
  UpdateBound();
}

// The table must find this very column object under the column's name; a column of the same name
// from elsewhere does not count. While the editor is unbound, changes stay in the controls and the
// parameter is not written.
void TfrmFilterEditor::UpdateBound() {
  fBound = fTable && fParam && fField && fTable->Columns()->Find(fField->Name()) == fField;
}

// A relation the kind does not allow gives way to the first allowed one in the order of the
// enumeration; if none is allowed, the one asked for stays. This changes the controls but neither
// stores nor notifies: that is left to the callers.
void TfrmFilterEditor::SetRelation(TVyxRelation R) {
  const TVyxRelationSet allowed = AllowedRelations();
  if (!allowed.Contains(R)) {
    for (int r = 0; r < table::kRelationCount; ++r)
      if (allowed.Contains(TVyxRelation(r))) {
        R = TVyxRelation(r);
        break;
      }
  }
  if (R == fRelation) return;
  fRelation = R;
  UpdateControls();
}

// The message carries the editor's address. Without a parent form there is nobody to tell and the
// call does nothing.
void TfrmFilterEditor::NotifyChanged() {
  if (QWidget* form = ParentForm()) {
    foundation::TMessage message{kCriterionChangedMessage, 0, reinterpret_cast<int64_t>(this), 0};
    foundation::DispatchMessage(form, message);
  }
}

TVyxRelationSet TfrmFilterEditor::AllowedRelations() { return kEditorBaseRelations; }

// Needs a parameter, which is used without a check. The kinds extend this method with the loading
// of their own value controls.
void TfrmFilterEditor::LoadCriterion() {
  fParam->SetEnabled(true);
  if (fAlone)
    Description->lower();
  else
    Description->raise();
  Description->setVisible(true);
  FieldBox->setToolTip(fLabel);
  FieldRect = FieldBox->rect().adjusted(4, 2, -4, -2);
  QFont bold = cOperator->font();
  bold.setBold(true);
  FieldBox->setFont(bold);
  const QFontMetrics metrics(bold);
  const int colon = metrics.horizontalAdvance(QLatin1Char(':'));
  // The label gets its own width, but never so much that the colon is pushed out. In the box of
  // 169 pixels, 161 remain between the margins; with a colon of 4 pixels a label of 60 keeps 60
  // and its colon starts at 64, while a label of 300 is held to 157 and its colon starts at 161.
  FieldRect.setWidth(std::min(FieldRect.width() - colon, metrics.horizontalAdvance(fLabel)));
  ColonRect = QRect(FieldRect.right() + 1, FieldRect.top(), colon, FieldRect.height());
  // SetRelation returns early when the relation is already the right one, yet the alone mode or
  // the allowed set may have changed since, hence the UpdateControls that follows in any case.
  SetRelation(fParam->Relation());
  UpdateControls();
}

// The kinds call this first and add their value afterwards. Clearing comes before all else because
// they write a value only when they have a usable one.
void TfrmFilterEditor::StoreCriterion() {
  fParam->Clear();
  fParam->SetRelation(fRelation);
}

QString TfrmFilterEditor::RelationText() {
  return cOperator->count() == 0 ? QString() : cOperator->currentText() + QLatin1Char(' ');
}

// With the English texts, a number criterion reads "> 5" or "between 1...9", and "> <?>" while the
// input is not valid. This has to run before the summary is shown again, since painting just draws
// the stored text.
void TfrmFilterEditor::UpdateCondition() {
  if (RelationNeedsNoValue(fRelation))
    fConditionText = RelationText();
  else
    fConditionText = rtl::Format("%s%s", RelationText(), Valid() ? FormatValue() : QStringLiteral("<?>"));
  Condition->setToolTip(fConditionText);
  Condition->update();
}

// Filling the combo box and moving its index raise the same signal as a user's choice; fUpdating
// keeps OperatorChange from storing then. The earlier state is restored, not plain false, so that
// a nested call does not lift the lock of the outer one.
void TfrmFilterEditor::UpdateControls() {
  const bool wasUpdating = fUpdating;
  fUpdating = true;
  const rtl::ScopeGuard restore([&] { fUpdating = wasUpdating; });
  SetEnlarged(fAlone && fRelation == table::prBW);
  const TVyxRelationSet allowed = AllowedRelations();
  // The list is rebuilt when the allowed set differs from the one it was filled with. fListFilled
  // makes the first call fill it even if that set equals the initial ListLimit.
  if (!fListFilled || allowed != ListLimit) {
    ListLimit = allowed;
    fListFilled = true;
    cOperator->clear();
    for (const auto& [name, relation] : Operators)
      if (allowed.Contains(relation)) cOperator->addItem(name, int(relation));
    // A single relation leaves nothing to choose; FirstControl then passes over the disabled box
    // as well.
    cOperator->setEnabled(cOperator->count() > 1);
  }
  // A relation missing from the list gives index -1, which leaves the box without a selection.
  cOperator->setCurrentIndex(cOperator->findData(int(fRelation)));
  InputBox->setVisible(!RelationNeedsNoValue(fRelation));
  ArrangeInputs();
}

// The base has nothing to pop up and reports at once that it has finished, with the result 0.
void TfrmFilterEditor::Popup(const QPoint&, const QPoint&) {
  fEditResult = 0;
  if (OnFinished) OnFinished(this);
}

// Knows just the relations without a value; the kinds add their own test of the input.
bool TfrmFilterEditor::Valid() { return RelationNeedsNoValue(fRelation); }

// The relation is set first, so that the input box is already shown or hidden when the focus is to
// move. Going from "is null" to "=", for instance, brings the value control back and puts the
// cursor in it. Storing follows, and the notification comes last, when the parameter is up to
// date.
void TfrmFilterEditor::OperatorChange() {
  if (fUpdating || cOperator->currentIndex() < 0) return;
  SetRelation(TVyxRelation(cOperator->currentData().toInt()));
  if (InputBox->isVisible()) {
    if (QWidget* first = FirstControl(InputBox)) first->setFocus();
  }
  if (fBound) {
    StoreCriterion();
    NotifyChanged();
  }
}

// The way the value controls of the kinds write a change. The parameter is complete before the
// form hears of it.
void TfrmFilterEditor::CommitChange() {
  if (!fBound) return;
  StoreCriterion();
  NotifyChanged();
}

// The test is isHidden, not isVisible: a control in a frame not shown yet is not visible, but it
// counts as hidden only when it was hidden itself.
QWidget* TfrmFilterEditor::FirstControl(QWidget* Box) {
  for (QWidget* child : Box->findChildren<QWidget*>())
    if (child->focusPolicy() != Qt::NoFocus && !child->isHidden() && child->isEnabled()) return child;
  return nullptr;
}

// When the relation needs no value the input box is hidden, and the search widens to the whole of
// EditorPlace, where the operator list is.
void TfrmFilterEditor::FocusInput() {
  QWidget* first = InputBox->isVisibleTo(this) ? FirstControl(InputBox) : nullptr;
  if (!first) first = FirstControl(EditorPlace);
  if (first) first->setFocus();
}

// Swaps the summary and the controls when the focus crosses the border of EditorPlace. A move
// between two controls inside changes nothing, and losing the focus to no widget at all counts as
// leaving. An alone editor keeps its controls in front.
void TfrmFilterEditor::FocusChanged(QWidget* Old, QWidget* Now) {
  if (fAlone) return;
  const bool wasIn = Old && EditorPlace->isAncestorOf(Old);
  const bool isIn = Now && EditorPlace->isAncestorOf(Now);
  if (!wasIn && isIn) {
    Description->hide();
    EditorPlace->raise();
  } else if (wasIn && !isIn) {
    // The text is renewed while the summary is still hidden, so it appears with what was just
    // entered.
    UpdateCondition();
    Description->show();
    EditorPlace->lower();
  }
}

void TfrmFilterEditor::ParentChanged() {
  // A frame not shown yet has not laid out its description: one band is then
  // the frame's own height, which the description fills.
  const bool laidOut = Condition->height() > 0 && !Condition->testAttribute(Qt::WA_PendingResizeEvent);
  // A frame not laid out and 32 high gives a band of 32; an enlarged one of 64 gives 64 - 32,
  // again 32.
  fBandSize = laidOut ? Condition->height() : height() - (fEnlarged ? fBandSize : 0);
  // Repeated from LoadCriterion, which an unbound editor does not reach.
  QFont bold = cOperator->font();
  bold.setBold(true);
  FieldBox->setFont(bold);
  if (fBound) {
    LoadCriterion();
    UpdateCondition();
  }
}

// The event also comes when the frame is taken out of its parent; there is nothing to load then.
bool TfrmFilterEditor::event(QEvent* Event) {
  if (Event->type() == QEvent::ParentChange && parentWidget()) ParentChanged();
  return forms::TfrBase::event(Event);
}

// Answering true to a paint event keeps the widget from handling it too, so what is drawn here is
// the whole content of the label and the summary.
bool TfrmFilterEditor::eventFilter(QObject* Watched, QEvent* Event) {
  const QEvent::Type type = Event->type();
  if (Watched == FieldBox && type == QEvent::Paint) {
    PaintField();
    return true;
  }
  if (Watched == Condition) {
    switch (type) {
      case QEvent::Paint:
        PaintCondition();
        return true;
      // The highlight shows that the summary can be clicked.
      case QEvent::Enter:
        if (!fAlone) {
          OverValue = true;
          Condition->update();
        }
        break;
      case QEvent::Leave:
        OverValue = false;
        Condition->update();
        break;
      case QEvent::MouseButtonPress:
        // Moving the focus is enough to open the controls: the change of focus reaches
        // FocusChanged, which hides the summary.
        FocusInput();
        return true;
      default:
        break;
    }
    return false;
  }
  // The box already has its new size when this event comes, so the controls can be placed by it.
  if (Watched == InputBox && type == QEvent::Resize) ArrangeInputs();
  return forms::TfrBase::eventFilter(Watched, Event);
}

void TfrmFilterEditor::PaintField() {
  QPainter painter(FieldBox);
  painter.setFont(FieldBox->font());
  painter.setPen(QColor(0, 0, 0));
  // Label and colon have rectangles of their own: a label that is too long is cut at its edge and
  // the colon stays readable.
  painter.drawText(FieldRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, fLabel);
  painter.drawText(ColonRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, QStringLiteral(":"));
}

void TfrmFilterEditor::PaintCondition() {
  QPainter painter(Condition);
  painter.setPen(QColor(0, 0, 0));
  const QRect text = Condition->rect().adjusted(4, 0, -4, 0);
  painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, fConditionText);
  if (OverValue) {
    painter.setPen(QPen(QColor::fromRgba(0xFF808080), 1));
    // A pen one pixel wide draws a rectangle one pixel wider and higher than its size: for a
    // widget of 100 by 32 it takes 99 by 31 to keep the right and bottom lines inside.
    painter.drawRect(Condition->rect().adjusted(0, 0, -1, -1));
  }
}

// ---- text --------------------------------------------------------------------------

TfrmStringEditor::TfrmStringEditor(QWidget* Owner) : TfrmFilterEditor(Owner) {
  Input = new QLineEdit(InputBox);  // owned by InputBox
  Input->setObjectName(QStringLiteral("Input"));
  // textEdited comes from typing, not from setText, so loading a value does not raise fTyped.
  connect(Input, &QLineEdit::textEdited, this, [this] {
    fTyped = true;
    InputChange();
  });
  // The call from the base constructor could not reach the layout of this class, because the input
  // did not exist yet; the other kinds repeat it for the same reason.
  ArrangeInputs();
}

// Everything but prBW, as there is one input and no place for a second value.
TVyxRelationSet TfrmStringEditor::AllowedRelations() {
  TVyxRelationSet all;
  for (int r = 0; r < table::kRelationCount; ++r)
    if (TVyxRelation(r) != table::prBW) all.Include(TVyxRelation(r));
  return all;
}

void TfrmStringEditor::ArrangeInputs() {
  // In a box of 300 pixels the input is 200 wide in a row and 300 - 8 = 292 alone; in a very
  // narrow box it still keeps 40.
  const int width = Alone() ? InputBox->width() - 2 * kEditorInputLeft : std::min(InputBox->width() - kEditorInputLeft, 200);
  Input->setGeometry(kEditorInputLeft, kEditorInputTop - 1, std::max(width, 40), Input->sizeHint().height());
}

void TfrmStringEditor::LoadCriterion() {
  Locked = true;
  const rtl::ScopeGuard unlock([this] { Locked = false; });
  // Set before the text, so the limit holds for the loaded value as well as for typing. A width of
  // zero or less leaves the limit of the line edit as it is.
  if (const int width = Field()->DisplayWidth(); width > 0) Input->setMaxLength(width);
  ArrangeInputs();
  const rtl::Variant& value = Param()->Value();
  Input->setText(CriterionHasNoValue(value) ? QString() : value.ToString());
  fTyped = false;
  TfrmFilterEditor::LoadCriterion();
}

void TfrmStringEditor::StoreCriterion() {
  TfrmFilterEditor::StoreCriterion();
  fTyped = false;
  if (RelationNeedsNoValue(Relation())) return;
  // An empty input leaves the parameter without a value instead of storing an empty string; Valid
  // treats it as not filled in.
  if (!Input->text().isEmpty()) Param()->SetValue(rtl::Variant::FromWideString(Input->text()));
}

bool TfrmStringEditor::Valid() { return TfrmFilterEditor::Valid() || !Input->text().isEmpty(); }

QString TfrmStringEditor::FormatValue() { return Input->text(); }

// Both conditions must be met: no loading under way, and a text that was typed since the last load
// or store.
void TfrmStringEditor::InputChange() {
  if (Locked || !fTyped) return;
  CommitChange();
}

// ---- numbers -----------------------------------------------------------------------

TfrmNumberEditor::TfrmNumberEditor(QWidget* Owner) : TfrmFilterEditor(Owner) {
  Input = new controls::TZarelNumberEdit(InputBox);  // owned by InputBox
  Input->setObjectName(QStringLiteral("Input"));
  Addon = new controls::TZarelNumberEdit(InputBox);  // owned by InputBox
  Addon->setObjectName(QStringLiteral("Addon"));
  Addon->setVisible(false);
  Input->OnChange = [this](controls::TCustomZarelNumberEdit*) { InputChange(Input); };
  Addon->OnChange = [this](controls::TCustomZarelNumberEdit*) { InputChange(Addon); };
  // The edit marks itself modified on the line edit's own signal, which may
  // come after its change event: a typed text is taken on that signal too.
  for (controls::TZarelNumberEdit* edit : {Input, Addon})
    connect(edit, &QLineEdit::textEdited, this, [this, edit] { InputChange(edit); });
  ArrangeInputs();
}

TVyxRelationSet TfrmNumberEditor::AllowedRelations() {
  TVyxRelationSet set = kEditorBaseRelations;
  set.Include(table::prBW);
  return set;
}

// Alone, the second value goes below the first: with edits 22 high they start at 5 and at 2 * 5 +
// 22 = 32. In a row it stands at 130, to the right of the first.
void TfrmNumberEditor::ArrangeInputs() {
  const int height = Input->sizeHint().height();
  if (Alone()) {
    const int width = std::max(InputBox->width() - 2 * kEditorInputLeft, 40);
    Input->setGeometry(kEditorInputLeft, kEditorInputTop, width, height);
    Addon->setGeometry(kEditorInputLeft, 2 * kEditorInputTop + height, width, height);
  } else {
    Input->setGeometry(kEditorInputLeft, kEditorInputTop - 1, kEditorInputWidth, height);
    Addon->setGeometry(kEditorInputLeft + kEditorInputWidth + kEditorInputGap, kEditorInputTop - 1, kEditorInputWidth, height);
  }
}

// The base shows or hides the input box as a whole; the second edit inside it depends on prBW
// alone.
void TfrmNumberEditor::UpdateControls() {
  TfrmFilterEditor::UpdateControls();
  Addon->setVisible(Relation() == table::prBW);
}

// Currency and fixed values go in by their own types instead of passing through a double, which
// cannot hold every decimal fraction exactly. EditValue takes them out the same way.
void TfrmNumberEditor::LoadEdit(controls::TZarelNumberEdit* Edit, const rtl::Variant& Value) {
  if (CriterionHasNoValue(Value)) {
    Edit->Clear();
    return;
  }
  switch (Field()->DataType()) {
    case table::dtCurrency:
      Edit->SetAsCurrency(Value.ToCurrency());
      break;
    case table::dtFixed:
      Edit->SetAsFixed(table::VarToFixed(Value));
      break;
    default:
      Edit->SetAsFloat(Value.ToDouble());
      break;
  }
}

// An empty variant stands for an input that is no valid number; StoreCriterion then sets no value.
rtl::Variant TfrmNumberEditor::EditValue(controls::TZarelNumberEdit* Edit) const {
  if (!Edit->Valid()) return {};
  switch (Field()->DataType()) {
    case table::dtCurrency:
      return rtl::Variant(Edit->AsCurrency());
    case table::dtFixed:
      return rtl::Variant(Edit->AsFixed());
    default:
      return rtl::Variant(Edit->AsFloat());
  }
}

void TfrmNumberEditor::LoadCriterion() {
  // Formats and values set below make the edits report changes; the lock keeps those from being
  // stored as if they were typed.
  Locked = true;
  const rtl::ScopeGuard unlock([this] { Locked = false; });
  TfrmFilterEditor::LoadCriterion();
  table::TVyxColumn* column = Field();
  switch (column->DataType()) {
    case table::dtShort:
    case table::dtSmall:
    case table::dtInteger:
    case table::dtInt64:
      // Signed whole numbers may take a minus sign; the unsigned types in the next group get no
      // such option, and all the rest is edited with decimals.
      Input->SetFormat(controls::nefInteger);
      Input->SetOptions(controls::TNumberEditOptions{controls::neoNegativeAllowed});
      break;
    case table::dtByte:
    case table::dtWord:
    case table::dtCardinal:
    case table::dtUInt64:
      Input->SetFormat(controls::nefInteger);
      Input->SetOptions(controls::TNumberEditOptions{});
      break;
    default:
      Input->SetFormat(controls::nefFloat);
      Input->SetOptions(controls::TNumberEditOptions{controls::neoNegativeAllowed});
      Input->SetPrecision(column->Precision());
      break;
  }
  // A column without a length leaves the edit's own digit limit: a limit of
  // zero would leave no room for a single digit.
  if (column->Length() > 0) Input->SetMaxLength(column->Length());
  // Both ends of a range obey the same rules, so the second edit copies what was just set on the
  // first.
  Addon->SetFormat(Input->Format());
  Addon->SetOptions(Input->Options());
  Addon->SetMaxLength(Input->MaxLength());
  // The second value takes decimals as the first does.
  Addon->SetPrecision(Input->Precision());
  Addon->setVisible(Relation() == table::prBW);
  ArrangeInputs();
  // The values come after format, options, length and precision, so that they are shown under the
  // rules of this column.
  LoadEdit(Input, Param()->Value());
  LoadEdit(Addon, Param()->Addon());
  // InputChange stores nothing from an unmodified edit, so a late change event from loading is
  // ignored after the lock is lifted.
  Input->SetModified(false);
  Addon->SetModified(false);
}

void TfrmNumberEditor::StoreCriterion() {
  TfrmFilterEditor::StoreCriterion();
  if (!RelationNeedsNoValue(Relation())) {
    const rtl::Variant value = EditValue(Input);
    if (!value.IsEmpty()) Param()->SetValue(value);
    if (Param()->Relation() == table::prBW) {
      const rtl::Variant addon = EditValue(Addon);
      if (!addon.IsEmpty()) Param()->SetAddon(addon);
    }
  }
  // What was typed is now in the parameter; the next store waits for a new modification.
  Input->SetModified(false);
  Addon->SetModified(false);
}

bool TfrmNumberEditor::Valid() {
  if (!(TfrmFilterEditor::Valid() || Input->Valid())) return false;
  if (Relation() != table::prBW) return true;
  // The upper end must be truly greater: 5...6 is valid, 5...5 and 6...5 are not.
  return Addon->Valid() && Input->Valid() &&
         controls::CompareNumberEditValues(Addon->AsValue(), Input->AsValue()) > 0;
}

QString TfrmNumberEditor::FormatValue() {
  QString text = Input->text();
  if (Relation() == table::prBW) text += QStringLiteral("...") + Addon->text();
  return text;
}

// One keystroke can arrive by both signals. A report that finds the edit not yet marked as
// modified is passed over, and storing clears the mark again.
void TfrmNumberEditor::InputChange(controls::TZarelNumberEdit* Sender) {
  if (Locked || !Sender->Modified()) return;
  CommitChange();
}

// ---- date and time -----------------------------------------------------------------

TfrmDateTimeEditor::TfrmDateTimeEditor(QWidget* Owner) : TfrmFilterEditor(Owner) {
  // Read once, so that all four boxes start from the same moment.
  const QDateTime now = QDateTime::currentDateTime();
  auto makeDate = [&](const char* Name) {
    auto* box = new FilterDateEdit(now.date(), InputBox);  // owned by InputBox
    box->setObjectName(QLatin1String(Name));
    box->setCalendarPopup(true);
    connect(box, &QDateEdit::dateChanged, this, [this] { BoxChange(); });
    connect(box, &QDateEdit::editingFinished, this, [this] { BoxLeft(); });
    return box;
  };
  auto makeTime = [&](const char* Name) {
    auto* box = new FilterTimeEdit(now.time(), InputBox);  // owned by InputBox
    box->setObjectName(QLatin1String(Name));
    box->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    connect(box, &QTimeEdit::timeChanged, this, [this] { BoxChange(); });
    connect(box, &QTimeEdit::editingFinished, this, [this] { BoxLeft(); });
    return box;
  };
  InputDate = makeDate("InputDate");
  AddonDate = makeDate("AddonDate");
  InputTime = makeTime("InputTime");
  AddonTime = makeTime("AddonTime");
  // The column is not known yet, so the first date box stands in until UpdateControls can choose
  // between dates and times.
  for (QWidget* box : {static_cast<QWidget*>(AddonDate), static_cast<QWidget*>(InputTime),
                       static_cast<QWidget*>(AddonTime)})
    box->setVisible(false);
  ArrangeInputs();
}

TVyxRelationSet TfrmDateTimeEditor::AllowedRelations() {
  TVyxRelationSet set = kEditorBaseRelations;
  set.Include(table::prBW);
  return set;
}

// Field() is null while the constructor runs, and the answer is then dates. A column with both
// date and time is edited by its date as well.
bool TfrmDateTimeEditor::TimeBoxes() const { return Field() && Field()->DataType() == table::dtTime; }

QWidget* TfrmDateTimeEditor::ActiveBox(bool Second) const {
  if (TimeBoxes()) return Second ? static_cast<QWidget*>(AddonTime) : InputTime;
  return Second ? static_cast<QWidget*>(AddonDate) : InputDate;
}

// Places the pair in use. The boxes of a time column therefore get their places once the field is
// set, when the criterion is loaded. Alone and with boxes 24 high, the second one starts at 2 * 5
// + 24 = 34.
void TfrmDateTimeEditor::ArrangeInputs() {
  for (bool second : {false, true}) {
    QWidget* box = ActiveBox(second);
    const int height = box->sizeHint().height();
    if (Alone()) {
      const int width = std::max(InputBox->width() - 2 * kEditorInputLeft, 60);
      box->setGeometry(kEditorInputLeft, second ? 2 * kEditorInputTop + height : kEditorInputTop, width, height);
    } else {
      box->setGeometry(kEditorInputLeft + (second ? kEditorInputWidth + kEditorInputGap : 0), kEditorInputTop - 1, kEditorInputWidth, height);
    }
  }
}

void TfrmDateTimeEditor::UpdateControls() {
  TfrmFilterEditor::UpdateControls();
  const bool time = TimeBoxes();
  InputDate->setVisible(!time);
  InputTime->setVisible(time);
  AddonDate->setVisible(!time && Relation() == table::prBW);
  AddonTime->setVisible(time && Relation() == table::prBW);
}

// A box takes just its own half of the value: the time boxes drop the day, the date boxes drop the
// time.
void TfrmDateTimeEditor::SetBox(bool Second, double Value) {
  const QDateTime value = rtl::ToQDateTime(Value);
  if (TimeBoxes())
    (Second ? AddonTime : InputTime)->setTime(value.time());
  else
    (Second ? AddonDate : InputDate)->setDate(value.date());
}

// The reverse of SetBox: a whole number of days from a date box, a fraction below 1 from a time
// box.
double TfrmDateTimeEditor::BoxValue(bool Second) const {
  if (TimeBoxes()) return TimeOfDayOf((Second ? AddonTime : InputTime)->time());
  return DayNumberOf((Second ? AddonDate : InputDate)->date());
}

void TfrmDateTimeEditor::LoadCriterion() {
  // Setting the boxes raises their change signals; BoxChange and BoxLeft stay quiet under this
  // lock. CommitChange does not look at it, so the direct call below still stores.
  Locked = true;
  const rtl::ScopeGuard unlock([this] { Locked = false; });
  TfrmFilterEditor::LoadCriterion();
  ArrangeInputs();
  const rtl::Variant& value = Param()->Value();
  if (CriterionHasNoValue(value)) {
    SetBox(false, rtl::Now());
    Modified = true;
    // A date or time criterion always carries a value: the one shown is
    // written back at once.
    CommitChange();
  } else {
    SetBox(false, value.ToDateTime());
  }
  const rtl::Variant& addon = Param()->Addon();
  // The second box is filled whatever the relation is, so it has a sensible content when the user
  // changes to prBW.
  SetBox(true, CriterionHasNoValue(addon) ? rtl::Now() : addon.ToDateTime());
}

void TfrmDateTimeEditor::StoreCriterion() {
  TfrmFilterEditor::StoreCriterion();
  table::TVyxParamOptions options = Param()->Options();
  // The box of a date-and-time column holds a whole day while the column has times too; this
  // option is set for that type and taken away for the other two.
  if (Field()->DataType() == table::dtDateTime)
    options.Include(table::poPartial);
  else
    options.Exclude(table::poPartial);
  Param()->SetOptions(options);
  if (!RelationNeedsNoValue(Relation())) {
    Param()->SetValue(rtl::Variant::FromDate(BoxValue(false)));
    if (Relation() == table::prBW) Param()->SetAddon(rtl::Variant::FromDate(BoxValue(true)));
  }
  Modified = false;
}

// The base is not asked, because a date or time box cannot be empty. A range must end later than
// it starts: the same day or the same time twice is not valid.
bool TfrmDateTimeEditor::Valid() {
  if (Relation() != table::prBW) return true;
  if (TimeBoxes()) return AddonTime->time() > InputTime->time();
  return AddonDate->date() > InputDate->date();
}

QString TfrmDateTimeEditor::FormatValue() {
  auto text = [this](bool Second) {
    const double value = BoxValue(Second);
    return TimeBoxes() ? rtl::TimeToStr(value) : rtl::DateToStr(value);
  };
  QString result = text(false);
  if (Relation() == table::prBW) result += QStringLiteral("...") + text(true);
  return result;
}

// The mark goes up before storing, and StoreCriterion takes it down again.
void TfrmDateTimeEditor::BoxChange() {
  if (Locked) return;
  Modified = true;
  CommitChange();
}

// Has work to do when a change is still marked, as after one made while the editor was unbound and
// CommitChange could not store it.
void TfrmDateTimeEditor::BoxLeft() {
  if (Locked || !Modified) return;
  CommitChange();
}

// ---- yes or no ---------------------------------------------------------------------

TfrmBooleanEditor::TfrmBooleanEditor(QWidget* Owner) : TfrmFilterEditor(Owner) {
  const QString section = QStringLiteral("BooleanEditor");
  // Radio buttons with the same parent exclude each other, so checking one below unchecks the
  // other without further code.
  InputY = new QRadioButton(InputBox);  // owned by InputBox
  InputY->setObjectName(QStringLiteral("InputY"));
  InputY->setText(foundation::Translator().Translate(section, QStringLiteral("InputY.Caption"), QStringLiteral("Yes")));
  InputN = new QRadioButton(InputBox);  // owned by InputBox
  InputN->setObjectName(QStringLiteral("InputN"));
  InputN->setText(foundation::Translator().Translate(section, QStringLiteral("InputN.Caption"), QStringLiteral("No")));
  // clicked comes from the user, not from setChecked, so loading does not count as a choice.
  connect(InputY, &QRadioButton::clicked, this, [this] { InputClick(); });
  connect(InputN, &QRadioButton::clicked, this, [this] { InputClick(); });
  ArrangeInputs();
}

TVyxRelationSet TfrmBooleanEditor::AllowedRelations() {
  return TVyxRelationSet{table::prEQ, table::prEN, table::prNN, table::prEE};
}

void TfrmBooleanEditor::ArrangeInputs() {
  const int height = InputY->sizeHint().height();
  InputY->setGeometry(kEditorInputLeft, kEditorInputTop, InputY->sizeHint().width(), height);
  // The second button follows the width of the first: with a first one 44 pixels wide it starts at
  // 4 + 44 + 12 = 60.
  InputN->setGeometry(kEditorInputLeft + InputY->sizeHint().width() + 2 * kEditorInputGap, kEditorInputTop, InputN->sizeHint().width(),
                      height);
}

void TfrmBooleanEditor::LoadCriterion() {
  Locked = true;
  const rtl::ScopeGuard unlock([this] { Locked = false; });
  TfrmFilterEditor::LoadCriterion();
  const rtl::Variant& value = Param()->Value();
  if (CriterionHasNoValue(value))
    InputN->setChecked(true);
  else if (value.ToBoolean())
    InputY->setChecked(true);
  else
    InputN->setChecked(true);
}

void TfrmBooleanEditor::StoreCriterion() {
  TfrmFilterEditor::StoreCriterion();
  // "No" is stored as a real false, which is not the same as having no value.
  if (!RelationNeedsNoValue(Relation())) Param()->SetValue(rtl::Variant(InputY->isChecked()));
}

bool TfrmBooleanEditor::Valid() {
  // Before loading neither button is checked, and a relation that needs a value is not valid then.
  return TfrmFilterEditor::Valid() || InputY->isChecked() || InputN->isChecked();
}

QString TfrmBooleanEditor::FormatValue() {
  if (InputY->isChecked()) return InputY->text();
  if (InputN->isChecked()) return InputN->text();
  return QString();
}

void TfrmBooleanEditor::InputClick() {
  if (Locked) return;
  CommitChange();
}

// ---- the criterion on its way from the column filter to the builder ---------------

void StashColumnCriterion(table::TVyxParam* Param) {
  // Null empties the stash. Otherwise the parameter is copied, so the original may change or go
  // before the filter builder picks the copy up.
  std::unique_ptr<table::TVyxParams>& stash = CriterionStash();
  if (!Param) {
    stash.reset();
    return;
  }
  if (!stash) stash = std::make_unique<table::TVyxParams>();
  // Whatever was stashed before is dropped, since TakeStashedCriterion reads just the first entry.
  stash->Clear();
  stash->Add()->Assign(Param);
}

void TakeStashedCriterion(table::TVyxFilter* Filter) {
  std::unique_ptr<table::TVyxParams>& stash = CriterionStash();
  if (!stash) return;
  // Taken out of the stash before use: the criterion is delivered once, a second call finds
  // nothing, and the copy is freed on every way out.
  const std::unique_ptr<table::TVyxParams> kept = std::move(stash);
  if (kept->Count() == 0) return;
  table::TVyxParam* source = kept->GetItem(0);
  // Matched by name: if the filter already has a criterion of that name it is overwritten, so the
  // column does not appear twice; otherwise a new one is added.
  table::TVyxParam* target = Filter->Params()->Find(source->Name());
  if (!target) {
    target = Filter->Params()->Add();
    target->SetName(source->Name());
  }
  target->Assign(source);
}

}  // namespace windows
