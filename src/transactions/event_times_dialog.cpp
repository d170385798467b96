/*
 * Lets the user pick a new time and order for a set of schedule events and holds the result
 * without sending anything. SetEvents must follow construction: it takes the common time, selects
 * the matching schedule rows into vEvents and fixes their first order. fSequence and its index
 * hold that order and CompareEvents sorts the view by them, so a move rewrites the sequence and
 * refreshes the view. Selection changes and moves end in UpdateActions, which enables the move
 * buttons. OkClick asks for confirmation before it closes the dialog, after which Time and
 * ShownRows give the outcome.
 */
#include "transactions/event_times_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "connection/session/client.h"
#include "connection/session/client_factory.h"
#include "connection/session/facade.h"
#include "controls/tablegrid/table_grid.h"
#include "foundation/text/message_catalogue.h"
#include "marketdata/description/iface.h"
#include "marketdata/reference/accessors.h"
#include "rtl/date_time.h"
#include "rtl/format.h"
#include "table/grid_bookmarks.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view_filter.h"
#include "table/view_storage.h"
#include "transactions/confirmation.h"

namespace transactions {

namespace {

struct TGridField {
  const char* Mapping;
  int Width;
};
// Added to the grid in this order; SetEvents skips an entry whose mapping the schedule table does
// not have, so a column listed here may be absent from the grid.
constexpr TGridField kEventColumns[] = {{"TIME", 67},           {"TYPE.TEXT", 252},   {"MARKETID.TEXT", 130},
                                        {"BOARDID.TEXT", 130},  {"INSTRID.TEXT", 130}, {"SECCODE.TEXT", 130}};

// Times of day compare to the millisecond: the schedule keeps whole seconds.
bool SameTime(double A, double B) { return std::fabs(A - B) < 0.5 / 86400000.0; }

// Drops the whole days of a date-time: 45000.25 gives 0.25, six in the morning, so a dated time
// and a bare time of day can be compared.
double TimeOfDay(double Value) { return Value - std::floor(Value); }

}  // namespace

TdlgChangeEventTime::TdlgChangeEventTime(QWidget* aOwner) : fFilter(std::make_unique<table::TComplexFilter>()) {
  // In Qt a widget given a parent becomes a child inside it unless it has a window flag;
  // Qt::Dialog keeps this a window of its own.
  if (aOwner) setParent(aOwner, windowFlags() | Qt::Dialog);
  setObjectName(QStringLiteral("dlgChangeEventTime"));
  SetCaption(QStringLiteral("Change Time/Sequence for Events"));
  resize(720, 360);

  fEventInfo = new QLabel(this);  // owned by the dialog
  fEventInfo->setObjectName(QStringLiteral("EventInfo"));
  // Kept as a template because SetEvents formats it anew for each list: a count of 3 picks the
  // plural and gives "The following 3 events will be deleted".
  fEventInfoPrompt = QStringLiteral(
      "The following %d %[event;events] will be deleted and replaced by the corresponding events with new time:");
  fEventInfo->setText(fEventInfoPrompt);
  fEventInfo->setWordWrap(true);

  fEventList = new controls::TVyxGrid(this);  // owned by the dialog
  fEventList->setObjectName(QStringLiteral("EventList"));
  controls::TDrunGridOptions options = fEventList->Options();
  options.Include(controls::dgoMultiSelect);
  options.Include(controls::dgoFitWidth);
  options.Include(controls::dgoHideSort);
  fEventList->SetOptions(options);
  controls::TDrunHeaderOptions header = fEventList->Header()->Options();
  header.Include(controls::dhoWordWrap);
  fEventList->Header()->SetOptions(header);
  fEventList->OnSelectionChanged = [this](controls::TCustomDrunGrid*) { UpdateActions(); };
  // Blanks the time cell of an event without a time. fSchedule is null until SetEvents has run,
  // hence the first test.
  fEventList->OnGetText = [this](controls::TCustomVyxGrid*, controls::TVyxGridColumn* Column, table::TVyxRecord* Row,
                                 QString& Text) {
    if (fSchedule && Column && Column->Binding() == fSchedule->cTime && fSchedule->IsEventWithoutTime(Row))
      Text.clear();
  };

  auto* newTimeLabel = new QLabel(QStringLiteral("New time for events:"), this);  // owned by the dialog
  newTimeLabel->setObjectName(QStringLiteral("NewTime"));
  fNewTime = new QTimeEdit(this);  // owned by the dialog
  fNewTime->setObjectName(QStringLiteral("dtNewTime"));
  fNewTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  fTPlus5 = new QCheckBox(QStringLiteral("T + 3 sec."), this);  // owned by the dialog
  fTPlus5->setObjectName(QStringLiteral("TPlus5"));
  connect(fTPlus5, &QCheckBox::toggled, this, [this] { TPlus5Click(); });

  // Unicode arrows: the symbol font of the design is not on these machines.
  struct TMove {
    // Address of the member that receives the new action, so that one loop can fill all four.
    QAction** Action;
    const char* Name;
    const char* Caption;
    const char* Hint;
    void (TdlgChangeEventTime::*Execute)();
  };
  const TMove moves[] = {
      {&fMoveUp, "MoveUp", "\u2191", "Up", &TdlgChangeEventTime::MoveUpExecute},
      {&fMoveDn, "MoveDn", "\u2193", "Down", &TdlgChangeEventTime::MoveDnExecute},
      {&fMoveTop, "MoveTop", "\u21D1", "Top", &TdlgChangeEventTime::MoveTopExecute},
      {&fMoveBtm, "MoveBtm", "\u21D3", "Bottom", &TdlgChangeEventTime::MoveBtmExecute},
  };
  auto* buttons = new QVBoxLayout;  // owned by the row layout below
  // Paired with moves by position through k, so both lists must keep the same order and length.
  const char* buttonNames[] = {"btMoveUp", "btMoveDn", "btMoveTop", "btMoveBtm"};
  int k = 0;
  for (const TMove& move : moves) {
    QAction* action = new QAction(QString::fromUtf8(move.Caption), this);  // owned by the dialog
    action->setObjectName(QString::fromLatin1(move.Name));
    action->setToolTip(QString::fromLatin1(move.Hint));
    // The method pointer is copied into the lambda because moves is a local array, gone by the
    // time a button is pressed.
    connect(action, &QAction::triggered, this, [this, fn = move.Execute] { (this->*fn)(); });
    *move.Action = action;
    auto* button = new QToolButton(this);  // owned by the dialog
    button->setObjectName(QString::fromLatin1(buttonNames[k++]));
    // The button follows its action's text, hint and enabled state, so UpdateActions only has to
    // touch the actions.
    button->setDefaultAction(action);
    button->setFixedSize(28, 28);
    buttons->addWidget(button);
  }
  buttons->addStretch(1);

  auto* gridRow = new QHBoxLayout;  // owned by the main layout below
  gridRow->addWidget(fEventList, 1);
  gridRow->addLayout(buttons);
  auto* timeRow = new QHBoxLayout;  // owned by the main layout below
  timeRow->addWidget(newTimeLabel);
  timeRow->addWidget(fNewTime);
  timeRow->addWidget(fTPlus5);
  timeRow->addStretch(1);
  auto* layout = new QVBoxLayout(this);  // owned by the dialog
  layout->addWidget(fEventInfo);
  layout->addLayout(gridRow, 1);
  layout->addLayout(timeRow);
  // Room for the base's OK and Cancel at the bottom right.
  layout->addSpacing(40);

  // OK asks first; the base's button would close at once.
  SetModalResult(OkButton(), forms::mrNone);
  connect(OkButton(), &QAbstractButton::clicked, this, [this] { OkClick(); });
  AfterConstruction();
  fNewTime->setFocus();
  UpdateActions();
}

// The grid is a child widget and is destroyed after this body and the members, so it must let go
// of the view before vEvents releases it.
TdlgChangeEventTime::~TdlgChangeEventTime() {
  fEventList->SetView(nullptr);
  vEvents.reset();
}

// The order of the steps matters: AcceptEvent and CompareEvents, handed to SelectEx, read
// fSchedule, fOldTime, fFilter, cRecID and the sequence, so all of these are set before the
// selection. On a repeated call the old filters, view, sequence and columns are dropped first.
void TdlgChangeEventTime::SetEvents(connection::TZynClient* HB, const std::vector<table::TVyxParams*>& List,
                                    marketdata::TTradeTimeTable* Schedule) {
  fHB = HB;
  fList = List;
  const int count = int(List.size());
  fEventInfo->setText(rtl::Format(foundation::Pluralize(fEventInfoPrompt, count), count));
  fSchedule = Schedule;
  if (!fSchedule && HB)
    if (connection::TIvraManager* manager = connection::TIvraManager::Instance())
      if (marketdata::TZarelIface* market = manager->ClientFactory().Market(*HB)) fSchedule = market->TradeTimeTable();
  VYX_ASSERT(fSchedule && fSchedule->Table(), "the session has no trading schedule");
  table::TVyxTable* schedule = fSchedule->Table();
  if (!List.empty()) {
    // Only the first event's time is read, since the events are expected to share one. A null or
    // empty time counts as 0, the same as midnight.
    const rtl::Variant time = List.front()->Get(fSchedule->cTime->Name());
    fOldTime = time.IsNull() || time.IsEmpty() ? 0 : TimeOfDay(time.ToDateTime());
    int h = 0, m = 0, s = 0, ms = 0;
    rtl::DecodeTime(fOldTime, h, m, s, ms);
    fNewTime->setTime(QTime(h, m, s));
  }
  cRecID = schedule->Columns()->Find(QStringLiteral("RECID"));
  fFilter->AnyFilters().Clear();
  // One filter for each parameter set, so that a row equal to any one of the events can pass.
  for (table::TVyxParams* set : List) {
    auto filter = std::make_unique<table::TParamsFilter>(schedule);
    filter->Setup(set);
    fFilter->AnyFilters().Add(std::move(filter));
  }
  // The grid must not hold the old view when vEvents is reset below.
  fEventList->SetView(nullptr);
  // With no sequence CompareEvents falls back to RECID, which gives the first order; a sequence
  // left from an earlier call would also hold rows of the old selection.
  fSequence.clear();
  fSequenceIndex.clear();
  vEvents.reset(schedule->SelectEx(QString(), rtl::MakeDelegate(this, &TdlgChangeEventTime::CompareEvents), QString(),
                                   rtl::MakeDelegate(this, &TdlgChangeEventTime::AcceptEvent), false, {}));
  // Pins the order just selected, so that later refreshes keep it and the moves have a sequence to
  // start from.
  TakeSequence();
  fEventList->LaunchLayout();
  fEventList->Columns()->Collection()->Clear();
  for (const TGridField& field : kEventColumns) {
    if (!schedule->Columns()->Find(QString::fromLatin1(field.Mapping))) continue;
    controls::TVyxGridColumn* column = fEventList->Columns()->Add();
    column->SetOptions(controls::TDrunColumnOptions{controls::dcoVisible, controls::dcoResizable});
    column->SetMapping(QString::fromLatin1(field.Mapping));
    column->SetWidth(field.Width);
  }
  fEventList->FinishLayout();
  fEventList->SetView(vEvents.get());
  UpdateActions();
}

// Takes a row only when both its time of day and its parameters fit, so an equal event at another
// hour stays out. It also has a side effect on the dialog: one accepted row that needs
// confirmation is enough to hide the check box.
void TdlgChangeEventTime::AcceptEvent(table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
  Accept = SameTime(TimeOfDay(table::AsTime(Row, fSchedule->cTime)), fOldTime) && fFilter->Match(Row);
  // An event the exchange must confirm cannot be moved to "three seconds from now".
  if (Accept && fSchedule->EventMustBeConfirmed(Row)) fTPlus5->hide();
}

// Rows in the sequence come first, in its order; rows outside it follow by RECID, a null one
// counting as 0, or by row number when the table has no such column.
int TdlgChangeEventTime::CompareEvents(table::TVyxRecord* A, table::TVyxRecord* B) {
  const auto a = fSequenceIndex.constFind(A), b = fSequenceIndex.constFind(B);
  const bool inA = a != fSequenceIndex.constEnd(), inB = b != fSequenceIndex.constEnd();
  if (inA && inB) return *a < *b ? -1 : *a > *b ? 1 : 0;
  if (inA) return -1;
  if (inB) return 1;
  if (cRecID) {
    const int64_t x = A->GetDataC(cRecID).IsNull() ? 0 : A->GetDataC(cRecID).ToInt64();
    const int64_t y = B->GetDataC(cRecID).IsNull() ? 0 : B->GetDataC(cRecID).ToInt64();
    if (x != y) return x < y ? -1 : 1;
    return 0;
  }
  return A->RowID() < B->RowID() ? -1 : A->RowID() > B->RowID() ? 1 : 0;
}

void TdlgChangeEventTime::TakeSequence() { SetSequence(ShownRows()); }

// Replaces the order and rebuilds the index from row to position. Both must change together, as
// CompareEvents reads only the index; the view shows the new order after its next refresh.
void TdlgChangeEventTime::SetSequence(std::vector<table::TVyxRecord*> Rows) {
  fSequence = std::move(Rows);
  fSequenceIndex.clear();
  for (int i = 0; i < int(fSequence.size()); ++i) fSequenceIndex.insert(fSequence[size_t(i)], i);
}

std::vector<table::TVyxRecord*> TdlgChangeEventTime::ShownRows() const {
  std::vector<table::TVyxRecord*> rows;
  if (!vEvents) return rows;
  table::TVyxViewRecords* records = vEvents->Records();
  for (int i = 0; i < records->Count(); ++i) rows.push_back(records->GetItem(i));
  return rows;
}

// The edit gives a fraction of a day without a date, so 10:30:00 becomes 0.4375; the checked box
// gives the text "C" instead, and callers must accept either type.
rtl::Variant TdlgChangeEventTime::Time() const {
  if (fTPlus5->isChecked()) return rtl::Variant(QStringLiteral("C"));
  const QTime t = fNewTime->time();
  return rtl::Variant::FromDate(rtl::EncodeTime(t.hour(), t.minute(), t.second(), 0));
}

// Walks the rows from the top, so the result is ascending; the moves and UpdateActions rely on its
// front and back being the first and last selected row.
std::vector<int> TdlgChangeEventTime::SelectedIndexes() const {
  std::vector<int> indexes;
  if (!vEvents) return indexes;
  for (int i = 0; i < fEventList->RowCount(); ++i)
    if (fEventList->GetRowSelected(i)) indexes.push_back(i);
  return indexes;
}

void TdlgChangeEventTime::SelectRows(const std::vector<int>& Indexes) {
  if (table::TVyxGridBookmarks* selection = fEventList->Selection()) selection->Clear();
  for (const int i : Indexes) fEventList->SetRowSelected(i, true);
  UpdateActions();
}

// Gathers the selected rows into one block and puts it before the row that stood at Target,
// counted before anything is taken out. Of rows 0 to 4 with 1 and 3 selected, Target 5 gives 0, 2,
// 4, 1, 3. A negative Target means the top, one past the end the bottom.
void TdlgChangeEventTime::MoveSelection(int Target) {
  const std::vector<int> selected = SelectedIndexes();
  if (selected.empty() || !vEvents) return;
  const int n = vEvents->Records()->Count();
  Target = std::min(Target, n);
  std::vector<table::TVyxRecord*> sequence = ShownRows();
  int c = Target < 0 ? 0 : Target;
  // Taken out bottom first; each taken row at or above the target moves it up.
  std::vector<table::TVyxRecord*> taken;
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
    taken.push_back(sequence[size_t(*it)]);
    sequence.erase(sequence.begin() + *it);
    if (*it <= c) --c;
  }
  // With row 0 selected and the top as target, the loop has brought c to -1.
  c = std::max(c, 0);
  // Inserting bottom first at one place gives back the block's own order.
  for (table::TVyxRecord* row : taken) sequence.insert(sequence.begin() + c, row);
  SetSequence(std::move(sequence));
  // The view has to sort again through CompareEvents before the grid and ShownRows give the new
  // order.
  vEvents->Refresh();
  UpdateActions();
}

void TdlgChangeEventTime::MoveUpExecute() {
  const std::vector<int> s = SelectedIndexes();
  if (!s.empty()) MoveSelection(s.front() - 1);
}

void TdlgChangeEventTime::MoveDnExecute() {
  // Two past the last selected row, since Target counts that row as still in place: moving row 1
  // down one step means inserting before row 3. MoveSelection cuts a result beyond the end.
  const std::vector<int> s = SelectedIndexes();
  if (!s.empty()) MoveSelection(s.back() + 2);
}

void TdlgChangeEventTime::MoveTopExecute() { MoveSelection(-1); }

void TdlgChangeEventTime::MoveBtmExecute() { MoveSelection(vEvents ? vEvents->Records()->Count() : 0); }

// Up is off only without a selection or when the selected rows already fill the top. Rows 0 and 1
// give l = 1, below s = 2, so it is off; rows 0 and 2 give l = 2, so it stays on and closes the
// gap.
void TdlgChangeEventTime::UpdateActions() {
  const std::vector<int> selected = SelectedIndexes();
  const int s = int(selected.size());
  const int f = s > 0 ? selected.front() : -1;
  const int l = s > 0 ? selected.back() : -1;
  const int n = vEvents ? vEvents->Records()->Count() : 0;
  // Not a closed run from the top, nor one at the bottom.
  const bool up = s >= 1 && !(f < 1 && (f != 0 || l < s));
  // The same at the bottom: of five rows, 3 and 4 give l - s = 2, below f = 3, so Down is off; 2
  // and 4 give 2, not below f = 2, so it stays on.
  const bool down = s > 0 && (l < n - 1 || (l == n - 1 && l - s >= f));
  fMoveUp->setEnabled(up);
  fMoveTop->setEnabled(up);
  fMoveDn->setEnabled(down);
  fMoveBtm->setEnabled(down);
}

void TdlgChangeEventTime::TPlus5Click() { fNewTime->setEnabled(!fTPlus5->isChecked()); }

// Closes with mrOk only after a confirmed question, whose count is that of the rows shown, not of
// the list passed in. Without a connection from SetEvents, declining closes the dialog as
// cancelled.
void TdlgChangeEventTime::OkClick() {
  const int count = vEvents ? vEvents->Records()->Count() : 0;
  const QString text = rtl::Format(foundation::Pluralize(fConfirmation, count), count);
  if (ConfirmTransactionOk(this, text, QString(), nullptr, TConfirmFlags())) {
    done(forms::mrOk);
    return;
  }
  // Declined: the user may change the order or the time again, unless the
  // connection is gone, when nothing could be sent anyway.
  if (!fHB || fHB->State() != marketdata::mcsConnected) done(forms::mrCancel);
}

}  // namespace transactions
