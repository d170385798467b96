/*
 * Lets the user enter a timed market event as a transaction, and create or view a reminder record
 * in a table. For the event dialog, the constructor builds the controls, FormCreate binds them to
 * tables, DisplayParams fills them and GatherParams turns them back into parameters. The row under
 * the grid's cursor is the shared state: it decides the TYPE sent, whether a time can be entered
 * and, with fEventSelected, whether input is accepted. The search text and the group choice narrow
 * the same view by separate routes. The reminder dialog needs SetReminder before it is shown,
 * because FormShow and FormHide read the table and row stored there.
 */
#include "elements/time_event_dialogs.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTime>
#include <QTimeEdit>
#include <algorithm>

#include "controls/edit/lookup_combo.h"
#include "controls/tablegrid/grid_styles.h"
#include "controls/tablegrid/table_grid.h"
#include "controls/utils/param_controls.h"
#include "elements/frame_helpers.h"
#include "elements/instrument_frames.h"
#include "forms/application.h"
#include "foundation/text/text_utils.h"
#include "marketdata/library/facade_calls.h"
#include "rtl/delegate.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view_filter.h"
#include "table/view_storage.h"
#include "transactions/main_window.h"
#include "transactions/value_set_editor.h"

namespace elements {

namespace {

using forms::Reported;

constexpr int kMaxSearchLength = 50;
constexpr int kMinGroupDropDown = 8;
constexpr int kRightMargin = 8;

// Proposes the next whole minute of the facade's clock, not the computer's own; without a facade
// it falls back to midnight.
QTime ProposedTime(marketdata::IIvraFacade* Facade) {
  return Facade ? TimeOfDay(foundation::NextWholeMinute(Facade->SystemDateTime())) : QTime(0, 0);
}

rtl::TDateTime TimeValue(const QTime& Time) {
  return rtl::EncodeTime(Time.hour(), Time.minute(), Time.second(), 0);
}

// A missing parameter, a Null and an Empty value all count as not given, so GatherParams can test
// the four market keys in one way.
bool AbsentOrNull(table::TVyxParams* Params, const char* Name) {
  table::TVyxParam* p = Params->Find(QString::fromLatin1(Name));
  return p == nullptr || p->Value().IsNull() || p->Value().IsEmpty();
}

QTimeEdit* MakeTimeEdit(QWidget* Parent, const char* Name) {
  auto* edit = new QTimeEdit(Parent);  // owned by the parent
  edit->setObjectName(QLatin1String(Name));
  edit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  return edit;
}

}  // namespace

// Both sides are upper-cased, so the search ignores case and finds the text anywhere in the
// description. Typing o'b gives Pos('O''B', Upper(DESCRIPTION)) > 0.
QString EventSearchFilter(const QString& Text) {
  // The expression language's string literal knows one escape, the doubled
  // apostrophe: a typed text can then never end the literal early.
  QString quoted = Text.toUpper();
  quoted.replace(u'\'', QStringLiteral("''"));
  return rtl::Format(QStringLiteral("Pos(%s, Upper(DESCRIPTION)) > 0"), u'\'' + quoted + u'\'');
}

// ---- TdlgTimeSet ----

TdlgTimeSet::TdlgTimeSet(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHBRepeat(Args) {
  setObjectName(QStringLiteral("dlgTimeSet"));
  SetCaption(QStringLiteral("New Time Event"));
  SetMarketWide = QStringLiteral("FOR ALL MARKETS");
  EventTypeID = QStringLiteral("Event type");
  EventDescription = QStringLiteral("Event description");
  SetEditHint(QStringLiteral("Event reset. Click \"Restore\" to restore it"));
  resize(616, 396);

  GroupTypes = new controls::TVyxLookupCombo(this);  // owned by the dialog
  GroupTypes->setObjectName(QStringLiteral("GroupTypes"));
  GroupTypes->setGeometry(215, 8, 205, 22);
  GroupTypes->setPlaceholderText(QStringLiteral("(All)"));
  GroupTypes->SetKeyField(QStringLiteral("TYPE"));
  GroupTypes->SetListFields(QStringLiteral("NAME"));
  GroupTypes->SetCheckBoxes(true);
  GroupTypes->SetChangeDelay(200);
  // Click focus keeps the combo out of the tab order, as it does for the search edit and TPlus5
  // below.
  GroupTypes->setFocusPolicy(Qt::ClickFocus);
  FindIcon = new QLabel(this);  // owned by the dialog
  FindIcon->setObjectName(QStringLiteral("FindIcon"));
  FindIcon->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(16, 16));
  FindIcon->setGeometry(436, 11, 16, 16);
  EventFilter = new QLineEdit(this);  // owned by the dialog
  EventFilter->setObjectName(QStringLiteral("EventFilter"));
  EventFilter->setMaxLength(kMaxSearchLength);
  EventFilter->setFocusPolicy(Qt::ClickFocus);
  EventFilter->setGeometry(456, 8, 152, 22);

  mgEvent = new controls::TVyxGrid(this);  // owned by the dialog
  mgEvent->setObjectName(QStringLiteral("mgEvent"));
  mgEvent->setGeometry(8, 36, 600, 170);
  controls::TDrunGridOptions options;
  // dgoHideFocus holds only until an event counts as chosen: mgEventEnter takes it out again.
  for (controls::TDrunGridOption option : {controls::dgoColLines, controls::dgoRowLines, controls::dgoHideFocus,
                                           controls::dgoFitWidth, controls::dgoRowHilight, controls::dgoColRibbon})
    options.Include(option);
  mgEvent->SetOptions(options);
  mgEvent->Header()->SetOptions(controls::TDrunHeaderOptions{controls::dhoVisible, controls::dhoWordWrap});
  // The widest set of columns. FormCreate remaps TYPE when the enumeration table is used and
  // deletes the columns that find no binding.
  const std::pair<const char*, int> columns[] = {
      {"GROUPTYPE.TEXT", 175}, {"DESCRIPTION", 262}, {"TYPE", 48}, {"CONFIRMATION.TEXT", 101}};
  for (const auto& [mapping, width] : columns) {
    controls::TVyxGridColumn* column = mgEvent->Columns()->Add();
    column->SetMapping(QString::fromLatin1(mapping));
    column->SetWidth(width);
  }

  frmMBISec = new TfrmTransElemMBISec(this);  // owned by the dialog
  frmMBISec->setObjectName(QStringLiteral("frmMBISec"));
  frmMBISec->move(8, 212);

  // The time row sits under the frame's lookups, so that it stays on the
  // form when the group filter's room is taken away.
  EventTime = AddFrameLabel(this, "EventTime", QStringLiteral("Time:"), QRect(8, 312, 100, 21));
  pnTime = new QWidget(this);  // owned by the dialog
  pnTime->setObjectName(QStringLiteral("pnTime"));
  pnTime->setGeometry(122, 309, 236, 26);
  dtTime = MakeTimeEdit(pnTime, "dtTime");
  dtTime->setGeometry(0, 2, 100, 22);
  TPlus5 = AddFrameCheckBox(pnTime, "TPlus5", QStringLiteral("T + 3 sec."), QRect(110, 4, 120, 18));
  TPlus5->setFocusPolicy(Qt::ClickFocus);
  // Shares its place with pnTime, and mgEventSelectCell shows one or the other, so it starts
  // hidden.
  lbConfirmation = AddFrameLabel(this, "lbConfirmation", QStringLiteral("Confirmation required"),
                                 QRect(122, 312, 236, 21));
  lbConfirmation->hide();
  EventTime->setBuddy(dtTime);

  Again->hide();
  // Resizing a widget that is not yet shown only leaves its resize event pending, so the first
  // placement is made here, once all the controls exist.
  PlaceRightAnchored();

  mgEvent->installEventFilter(this);
  GroupTypes->installEventFilter(this);
  mgEvent->OnSelChanged = [this](controls::TCustomDrunGrid*) { mgEventSelectCell(); };
  mgEvent->OnDblClick = [this](controls::TCustomDrunGrid*) { Reported([this] { mgEventDblClick(); }); };
  connect(EventFilter, &QLineEdit::textChanged, this, [this] { Reported([this] { EventFilterChange(); }); });
  GroupTypes->OnChange = [this](controls::TCustomVyxLookupCombo*) { Reported([this] { GroupTypesChange(); }); };
  connect(TPlus5, &QCheckBox::toggled, this, [this] { TPlus5Click(); });
}

// The grid and the combo are child widgets and outlive this class's members, which are destroyed
// before the QWidget base deletes its children. Each control must therefore let go of its view
// before that view is freed.
TdlgTimeSet::~TdlgTimeSet() {
  mgEvent->SetView(nullptr);
  fView.reset();
  GroupTypes->SetListSource(nullptr);
  fGroups.reset();
}

// Takes the first table whose name starts with ENUM_ and ends with TimeEventType, whatever stands
// between and in any letter case. It throws rather than return null, so FormCreate can use the
// result unchecked.
table::TVyxTable* TdlgTimeSet::FindTimeEventTypeEnum() const {
  table::TVyxTableList* tables = Store()->Tables();
  for (int i = 0; i < tables->Count(); ++i) {
    table::TVyxTable* t = tables->GetItem(i);
    const QString name = t->Name();
    if (name.startsWith(QLatin1String("ENUM_"), Qt::CaseInsensitive) &&
        name.endsWith(QLatin1String("TimeEventType"), Qt::CaseInsensitive))
      return t;
  }
  throw rtl::Exception(QStringLiteral("TimeEventType enumeration is not defined"));
}

// The order matters: the table is settled first, then the type column and the grid mappings that
// depend on it, then the filter that EventAccept consults, and only then the view that calls
// EventAccept.
void TdlgTimeSet::FormCreate() {
  TdlgBaseHBRepeat::FormCreate();
  SetTransactionName(QStringLiteral("OPR_TIME_SET"));
  SetCloseOnSuccess(Mode() == transactions::dmEdit);
  SetSaveLastUsedParams(false);

  fTable = Store()->Tables()->FindTable(QStringLiteral("TRDTIMETYPES"));
  if (fTable) {
    cEventTypeID = fTable->Columns()->GetName(QStringLiteral("TYPE"));
    const table::TVyxParams none;
    // The table is requested with an empty parameter set. Without a facade nothing is requested
    // and the view works on what the table already holds.
    if (marketdata::IIvraFacade* facade = FacadeOf(this))
      facade->LoadTable(fTable->Name(), &none, false, {}, marketdata::tltLoad, 0);
  } else {
    // The enumeration table keys its rows by ID instead of TYPE, so both cEventTypeID and the grid
    // column must switch; GatherParams still sends the value under the name TYPE.
    fTable = FindTimeEventTypeEnum();
    cEventTypeID = fTable->Columns()->GetName(QStringLiteral("ID"));
    if (controls::TVyxGridColumn* type = mgEvent->Columns()->Find(QStringLiteral("TYPE"))) {
      type->SetMapping(QStringLiteral("ID"));
      type->SetCaption(EventTypeID);
    }
    if (controls::TVyxGridColumn* description = mgEvent->Columns()->Find(QStringLiteral("DESCRIPTION")))
      description->SetCaption(EventDescription);
  }
  fFilter = std::make_unique<table::TParamsFilter>(fTable);
  fStyler = transactions::detail::StyleValueSetGrid(mgEvent);
  // Find may give null here, unlike the key column above. Without GROUPTYPE there is no group
  // filter, and without CONFIRMATION no event asks for confirmation.
  cGroupType = fTable->Columns()->Find(QStringLiteral("GROUPTYPE"));
  cConfirmation = fTable->Columns()->Find(QStringLiteral("CONFIRMATION"));

  fView.reset(fTable->Select(cGroupType ? QStringLiteral("GROUPTYPE.TEXT,DESCRIPTION") : QStringLiteral("DESCRIPTION"),
                             QString(), rtl::MakeDelegate(this, &TdlgTimeSet::EventAccept)));
  mgEvent->SetView(fView.get());

  if (cGroupType) {
    fGroups.reset(DialogTable(this, "TRDTIMEGROUPS")->Select(QStringLiteral("NAME"), QString()));
    GroupTypes->SetListSource(fGroups.get());
    // Three groups still give a list of 8 rows; twelve groups give 12.
    GroupTypes->SetDropDownCount(std::max(kMinGroupDropDown, ViewCount(fGroups.get())));
  } else {
    // The search edit, anchored right, moves into the group filter's place.
    GroupTypes->hide();
    // With the constructor's width of 616 the icon stands at 436 and the combo at 215, so the form
    // shrinks by 221 to 395. PlaceRightAnchored then puts the edit at 235 and the icon at 215,
    // exactly where the combo was.
    resize(width() - (FindIcon->x() - GroupTypes->x()), height());
  }

  controls::TVyxGridColumns* gridColumns = mgEvent->Columns();
  // Runs backwards so that a deletion does not shift the columns still to be checked.
  for (int i = gridColumns->Count() - 1; i >= 0; --i)
    if (gridColumns->Items(i)->Binding() == nullptr) gridColumns->Collection()->Delete(i);
}

void TdlgTimeSet::resizeEvent(QResizeEvent* Event) {
  TdlgBaseHBRepeat::resizeEvent(Event);
  PlaceRightAnchored();
}

// Moves the right-hand controls by hand from the current width. The icon follows the edit's new
// position, so the edit must be moved first.
void TdlgTimeSet::PlaceRightAnchored() {
  const int right = width() - kRightMargin;
  EventFilter->move(right - EventFilter->width(), EventFilter->y());
  FindIcon->move(EventFilter->x() - 20, FindIcon->y());
  mgEvent->resize(right - mgEvent->x(), mgEvent->height());
  const int buttonsTop = height() - 34;
  int x = right;
  // Fills slots of 90 from the right, each an 84 wide button after a gap of 6. At width 616 Cancel
  // starts at 524 and OK at 434. A button that does not exist takes no slot.
  for (QPushButton* button : {Cancel(), Ok()}) {
    if (!button) continue;
    x -= 90;
    button->setGeometry(x + 6, buttonsTop, 84, 26);
  }
}

// Only watches the focus events: the base class decides the result, so the control still receives
// them.
bool TdlgTimeSet::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::FocusIn) {
    if (Watched == mgEvent) mgEventEnter();
    if (Watched == GroupTypes) GroupTypesEnter();
  }
  return TdlgBaseHBRepeat::eventFilter(Watched, Event);
}

// Null when the grid is empty or its cursor lies outside the rows, which callers must check, since
// searching and group filtering can change the rows at any time.
table::TVyxRecord* TdlgTimeSet::CurrentEvent() const {
  const int row = mgEvent->Current().Y;
  return row >= 0 && row < mgEvent->RowCount() ? mgEvent->RecordAt(row) : nullptr;
}

// A current row alone is not enough. DisplayParams puts the cursor on the first row by itself, so
// fEventSelected is also needed: the user entered the grid, or the parameters named a TYPE.
bool TdlgTimeSet::InputAccepted() {
  return TdlgBaseHBRepeat::InputAccepted() && CurrentEvent() != nullptr && fEventSelected;
}

void TdlgTimeSet::mgEventEnter() {
  fEventSelected = true;
  controls::TDrunGridOptions options = mgEvent->Options();
  options.Exclude(controls::dgoHideFocus);
  mgEvent->SetOptions(options);
}

// Swaps the time row for the confirmation text to suit the current event. isHidden is tested
// because isVisible would also be false while the dialog itself is not yet shown.
void TdlgTimeSet::mgEventSelectCell() {
  pnTime->setVisible(!EventNeedsConfirmation());
  lbConfirmation->setVisible(pnTime->isHidden());
}

// Acts as a click on OK. The actions are updated first so that the button's state reflects the row
// just clicked, and a disabled OK makes the double click do nothing.
void TdlgTimeSet::mgEventDblClick() {
  UpdateActions();
  if (Ok()->isEnabled()) Ok()->click();
}

void TdlgTimeSet::TPlus5Click() { dtTime->setEnabled(!TPlus5->isChecked()); }

// False without a current row or without the CONFIRMATION column; otherwise the column's text must
// start with a capital Y.
bool TdlgTimeSet::EventNeedsConfirmation() const {
  table::TVyxRecord* row = CurrentEvent();
  return cConfirmation && row && RowText(row, cConfirmation).startsWith(u'Y');
}

// Returns false and leaves Time untouched when no time of day applies, that is when TPlus5 is
// ticked or the event needs confirmation. GatherParams then chooses a text form instead.
bool TdlgTimeSet::GetEventTime(rtl::TDateTime& Time) const {
  if (TPlus5->isChecked() || EventNeedsConfirmation()) return false;
  Time = TimeValue(dtTime->time());
  return true;
}

// Called by the view for its rows. Only the group choice is tested here; the search text goes to
// the view as an expression in EventFilterChange.
void TdlgTimeSet::EventAccept(table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
  Accept = !fFilter || fFilter->Match(Row);
}

void TdlgTimeSet::DisplayParams(table::TVyxParams* Params) {
  TdlgBaseHBRepeat::DisplayParams(Params);
  if (table::TVyxParam* type = Params->Find(QStringLiteral("TYPE"))) {
    const QString wanted = type->Value().ToString();
    for (int i = 0; i < mgEvent->RowCount(); ++i)
      if (RowText(mgEvent->RecordAt(i), cEventTypeID) == wanted) {
        // The grid may have no current column yet, hence the lower bound of 0.
        mgEvent->MoveFocusTo(controls::TPoint{std::max(0, mgEvent->Current().X), i}, true, {});
        break;
      }
    mgEventEnter();
  } else if (mgEvent->RowCount() > 0) {
    mgEvent->MoveFocusTo(controls::TPoint{0, 0}, true, {});
  }
  mgEventSelectCell();

  if (EventNeedsConfirmation()) {
    pnTime->hide();
  } else if (table::TVyxParam* time = Params->Find(QStringLiteral("TIME"))) {
    const rtl::Variant value = time->Value();
    const QString text = value.ToString();
    // A text starting with C or U is not a time of day and is shown as the ticked box; C is also
    // what GatherParams writes for that box. Any other value is converted to a time, so this test
    // has to come first.
    if (value.IsStr() && (text.startsWith(u'C') || text.startsWith(u'U')))
      TPlus5->setChecked(true);
    else
      dtTime->setTime(TimeOfDay(value.ToDateTime()));
  } else {
    dtTime->setTime(ProposedTime(FacadeOf(this)));
  }
  lbConfirmation->setVisible(pnTime->isHidden());
}

// TIME leaves in one of three forms: the time of day, a bare C for a ticked TPlus5, or C followed
// by the confirmation delay padded to five digits, so that a delay of 30 would read C00030.
void TdlgTimeSet::GatherParams(table::TVyxParams* Params) {
  rtl::TDateTime time = 0;
  if (GetEventTime(time))
    Params->Put(QStringLiteral("TIME"), rtl::Variant::FromDate(time));
  else if (TPlus5->isChecked())
    Params->Put(QStringLiteral("TIME"), rtl::Variant(QStringLiteral("C")));
  else
    Params->Put(QStringLiteral("TIME"), rtl::Variant(u'C' + rtl::Format(QStringLiteral("%.5d"), kConfirmationDelay)));
  if (table::TVyxRecord* row = CurrentEvent()) Params->Put(QStringLiteral("TYPE"), row->GetDataC(cEventTypeID));
  // The base gathers before the market test below, so that the test sees the parameters it adds.
  TdlgBaseHBRepeat::GatherParams(Params);
  // Taken at the first gathering only: later ones find the market-wide text.
  if (!fOriginalTaken) {
    fOriginalMessage = ConfirmMessage();
    fOriginalTaken = true;
  }
  // One of the four keys is enough to make the event not market-wide: with only BOARDID given, no
  // extra confirmation is set up.
  const bool marketWide = AbsentOrNull(Params, "MARKETID") && AbsentOrNull(Params, "BOARDID") &&
                          AbsentOrNull(Params, "INSTRID") && AbsentOrNull(Params, "SECCODE");
  if (marketWide) {
    SetConfirmFlags({transactions::cfForce, transactions::cfConfirm});
    // Without a message of its own the dialog asks with the framework's
    // action text, which the market-wide words must follow.
    QString message = fOriginalMessage;
    if (message.isEmpty()) message = (ConfirmAction(Mode()) + u' ' + ConfirmPrompt()).trimmed();
    SetConfirmMessage(rtl::Format(QStringLiteral("%s %s"), message, SetMarketWide));
  } else {
    SetConfirmFlags({});
    // Puts back the text without the market-wide words, in case an earlier gathering had added
    // them.
    SetConfirmMessage(fOriginalMessage);
  }
}

// The signal is connected in the constructor, before FormCreate makes the view, hence the check.
// An emptied edit removes the filter expression.
void TdlgTimeSet::EventFilterChange() {
  if (!fView) return;
  const QString text = EventFilter->text();
  fView->SetFilter(text.isEmpty() ? QString() : EventSearchFilter(text));
}

// The checked groups become the items of a single GROUPTYPE parameter, so an event may match any
// one of them. With nothing checked the parameter is left out and the group does not restrict the
// rows. The view must be refreshed afterwards, because changing the filter object does not by
// itself make it ask EventAccept again.
void TdlgTimeSet::GroupTypesChange() {
  table::TVyxParams params;
  if (table::TVyxGridBookmarks* checked = GroupTypes->CheckList(); checked && checked->Count() > 0) {
    table::TVyxParam* groups = params.Put(QStringLiteral("GROUPTYPE"), rtl::Variant());
    for (int i = 0; i < checked->Count(); ++i)
      groups->Items()->Add()->SetValue(checked->GetItem(i)->GetDataN(QStringLiteral("TYPE")));
  }
  fFilter->Setup(&params);
  if (fView) fView->Refresh();
}

// Places the combo on the group of the current event as it receives the focus.
void TdlgTimeSet::GroupTypesEnter() {
  if (table::TVyxRecord* row = CurrentEvent(); row && cGroupType) GroupTypes->SetKeyValue(row->GetDataC(cGroupType));
}

void RegisterTimeSetDialog() {
  // A local static is initialized once, so repeated calls register the class a single time.
  static const bool registered = [] {
    transactions::RegisterHBDialog<TdlgTimeSet>(QLatin1String(TdlgTimeSet::kClassName));
    return true;
  }();
  (void)registered;
}

// Registration comes first because the dialog is created by its class name. A missing store is
// taken from the main window, if there is one, and missing parameters become an empty set. The
// call returns only after the modal dialog has ended.
transactions::TdlgBaseHB* OpenTimeSetDialog(QObject* Owner, table::TVyxStore* Store, transactions::TDialogMode Mode,
                                            table::TVyxParams* Params) {
  RegisterTimeSetDialog();
  if (!Store)
    if (transactions::ITransactionMainWindow* main = transactions::TransactionMainWindow()) Store = main->MainStore();
  transactions::TdlgBaseHB* dialog =
      transactions::CreateHBDialog(QLatin1String(TdlgTimeSet::kClassName), Owner, nullptr, Store, nullptr, Mode);
  table::TVyxParams none;
  dialog->RestoreParams(Params ? Params : &none);
  dialog->ShowModal();
  return dialog;
}

// ---- TdlgEventEdit ----

TdlgEventEdit::TdlgEventEdit(QWidget* aOwner) {
  // setParent without flags would turn the dialog into a plain child inside the owner; passing the
  // flags keeps it a window of its own.
  if (aOwner) setParent(aOwner, windowFlags() | Qt::Dialog);
  setObjectName(QStringLiteral("dlgEventEdit"));
  SetCaption(QStringLiteral("Rorede Event"));
  resize(330, 188);
  Time = AddFrameLabel(this, "Time", QStringLiteral("Time:"), QRect(12, 14, 60, 21));
  edTime = MakeTimeEdit(this, "edTime");
  edTime->setGeometry(80, 12, 100, 24);
  Time->setBuddy(edTime);
  Message = AddFrameLabel(this, "Message", QStringLiteral("Message:"), QRect(12, 44, 60, 21));
  meMessage = new QPlainTextEdit(this);  // owned by the dialog
  meMessage->setObjectName(QStringLiteral("meMessage"));
  meMessage->setGeometry(80, 44, 238, 70);
  meMessage->setTabChangesFocus(true);
  meMessage->installEventFilter(this);
  Message->setBuddy(meMessage);
  Urgent = AddFrameCheckBox(this, "Urgent", QStringLiteral("Urgent (display when fires)"), QRect(80, 120, 238, 20));
  OkButton()->setText(QStringLiteral("OK"));
  OkButton()->setEnabled(false);
  connect(meMessage, &QPlainTextEdit::textChanged, this, [this] { meMessageChange(); });
  AfterConstruction();
}

// A null row means a new reminder to be created; a given row is only displayed.
void TdlgEventEdit::SetReminder(table::TVyxTable* aTable, table::TVyxRecord* aRow) {
  fTable = aTable;
  fRow = aRow;
}

void TdlgEventEdit::meMessageChange() {
  // At most so many characters, however they came in (typed or pasted).
  QString text = meMessage->toPlainText();
  if (text.size() > kMaxMessageLength) {
    // setPlainText would emit textChanged and enter this handler again. It also moves the cursor
    // to the start, so the cursor is put back at the end.
    const QSignalBlocker block(meMessage);
    text.truncate(kMaxMessageLength);
    meMessage->setPlainText(text);
    meMessage->moveCursor(QTextCursor::End);
  }
  // OK needs a new reminder and a message that is more than blanks; for an existing row it stays
  // disabled.
  OkButton()->setEnabled(!fRow && !text.trimmed().isEmpty());
}

// The proposed time is set first and remains if the row has no FireTime. For an existing row the
// inputs are locked and OK is hidden, leaving a read-only display.
void TdlgEventEdit::FormShow() {
  forms::TdlgBaseOkCancel::FormShow();
  edTime->setTime(ProposedTime(marketdata::IvraFacade()));
  if (!fRow) return;
  for (QWidget* control : {static_cast<QWidget*>(edTime), static_cast<QWidget*>(meMessage), static_cast<QWidget*>(Urgent)})
    control->setEnabled(false);
  meMessage->setReadOnly(true);
  OkButton()->hide();
  const rtl::Variant fireTime = fRow->GetDataN(QStringLiteral("FireTime"));
  if (!fireTime.IsNull() && !fireTime.IsEmpty()) edTime->setTime(TimeOfDay(fireTime.ToDateTime()));
  meMessage->setPlainText(RowText(fRow, QStringLiteral("Message")));
  Urgent->setChecked(RowText(fRow, QStringLiteral("Urgent")) == QLatin1String("Y"));
}

// The new record is written here, as the dialog closes, and only when it was accepted, a table is
// set and no existing row was being shown.
void TdlgEventEdit::FormHide() {
  forms::TdlgBaseOkCancel::FormHide();
  if ((result() != forms::mrOk && result() != forms::mrYes) || !fTable || fRow) return;
  table::VyxPtr<table::TVyxRecord> row(fTable->NewRow(true));
  // Only the time of day is stored, without a date.
  row->SetDataN(QStringLiteral("FireTime"), rtl::Variant::FromDate(TimeValue(edTime->time())));
  row->SetDataN(QStringLiteral("Message"), rtl::Variant(meMessage->toPlainText()));
  row->SetDataN(QStringLiteral("Urgent"), rtl::Variant(QLatin1String(Urgent->isChecked() ? "Y" : "N")));
  row->SetDataN(QStringLiteral("Status"), rtl::Variant(QStringLiteral("A")));
  // The fields are filled before this point because the pointer is moved into the table's records
  // and row must not be used afterwards.
  fTable->Records()->Add(std::move(row));
  fRow = nullptr;
}

// Escape pressed in the message edit cancels the dialog; returning true keeps the key from the
// edit.
bool TdlgEventEdit::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == meMessage && Event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Escape) {
    done(forms::mrCancel);
    return true;
  }
  return forms::TdlgBaseOkCancel::eventFilter(Watched, Event);
}

// True means the user accepted. The record itself is added by FormHide, so the caller has nothing
// left to store.
bool TdlgEventEdit::Execute(table::TVyxTable* aTable, table::TVyxRecord* aRow, QWidget* Owner) {
  TdlgEventEdit dialog(Owner);
  dialog.SetReminder(aTable, aRow);
  const int result = dialog.exec();
  return result == forms::mrOk || result == forms::mrYes;
}

}  // namespace elements
