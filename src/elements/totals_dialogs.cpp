/*
 * Shows two dialogs that add up today's values: one over boards, the other over the securities of
 * one board. Each selects its views in FormCreate and hangs a handler on them, so table changes
 * recompute the sums while the dialog is open. In the securities dialog control runs in a chain:
 * the chosen board filters the left grid, the marks there filter the right view, and that view's
 * events update the total, so refreshes must keep this order. When a dialog hides, it stores its
 * marks by code in function-local statics, and the next copy takes them up. The views are owned by
 * the dialogs but used by handlers, grids and the combo, so the destructors detach those users
 * first.
 */
#include "elements/totals_dialogs.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "controls/edit/lookup_combo.h"
#include "controls/tablegrid/grid_styles.h"
#include "controls/tablegrid/table_grid.h"
#include "elements/frame_helpers.h"
#include "forms/application.h"
#include "forms/displays.h"
#include "foundation/text/sorted_string_list.h"
#include "foundation/text/text_utils.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/market_types.h"
#include "marketdata/render/number_text.h"
#include "rtl/delegate.h"
#include "rtl/format.h"
#include "table/column.h"
#include "table/grid_bookmarks.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view_link.h"
#include "table/view_storage.h"
#include "transactions/main_window.h"
#include "transactions/security_frame.h"
#include "transactions/value_set_editor.h"

namespace elements {

namespace {

using forms::Reported;

// Half of it above the form, half below.
constexpr int kWorkAreaReserve = 128;

// The marks handed from one copy of a dialog to the next for the run of the
// program; none until a copy first closes.
std::unique_ptr<foundation::TSortedStringList>& RememberedBoards() {
  static std::unique_ptr<foundation::TSortedStringList> list;
  return list;
}
std::unique_ptr<foundation::TSortedStringList>& RememberedSecs() {
  static std::unique_ptr<foundation::TSortedStringList> list;
  return list;
}
QString& RememberedBoard() {
  // Tells which board the remembered securities belong to; FormShow compares it before giving the
  // marks back.
  static QString board;
  return board;
}

// Empties the list, making it first when there is none yet.
foundation::TSortedStringList& Fresh(std::unique_ptr<foundation::TSortedStringList>& List) {
  // With dupIgnore a code added twice is kept once.
  if (!List) List = std::make_unique<foundation::TSortedStringList>(rtl::dupIgnore);
  List->Clear();
  return *List;
}

bool Holds(const foundation::TSortedStringList& List, const QString& Text) {
  int index = 0;
  return List.Find(Text, index);
}

// A null value counts 0.
double ValueOf(table::TVyxRecord* Row, table::TVyxColumn* Column) {
  // Find can return no column for a table that lacks it, and such a column counts 0 as well, so
  // callers can sum without testing first.
  if (!Row || !Column || Row->GetIsNullC(Column)) return 0;
  return Row->GetDataC(Column).ToDouble();
}

controls::TVyxGrid* MakeTotalsGrid(QWidget* Parent, const char* Name, bool MultiSelect,
                                   std::initializer_list<std::pair<const char*, int>> Columns) {
  auto* grid = new controls::TVyxGrid(Parent);  // owned by the dialog
  grid->setObjectName(QLatin1String(Name));
  controls::TDrunGridOptions options;
  for (controls::TDrunGridOption option : {controls::dgoColLines, controls::dgoRowLines, controls::dgoHideFocus,
                                           controls::dgoSearchable, controls::dgoFitWidth, controls::dgoColRibbon})
    options.Include(option);
  // A grid whose marks feed a sum allows several rows to be selected; one that only shows results
  // highlights a row instead.
  options.Include(MultiSelect ? controls::dgoMultiSelect : controls::dgoRowHilight);
  grid->SetOptions(options);
  for (const auto& [mapping, width] : Columns) {
    controls::TVyxGridColumn* column = grid->Columns()->Add();
    column->SetMapping(QString::fromLatin1(mapping));
    column->SetWidth(width);
  }
  return grid;
}

QLabel* MakeSum(QWidget* Parent, const char* Name) {
  // The dash stands for "nothing to sum" and stays until the first calculation, which keeps it
  // apart from a total of zero.
  auto* label = new QLabel(QStringLiteral("-"), Parent);  // owned by the dialog
  label->setObjectName(QLatin1String(Name));
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  return label;
}

QLabel* MakeText(QWidget* Parent, const char* Name, const QString& Text) {
  auto* label = new QLabel(Text, Parent);  // owned by the dialog
  label->setObjectName(QLatin1String(Name));
  return label;
}

QHBoxLayout* SumRow(QLabel* Caption, QLabel* Sum) {
  auto* row = new QHBoxLayout;  // owned by the layout it is added to
  row->addWidget(Caption);
  // The stretch gives the sum the width left beside the caption, so the right-aligned figures end
  // at the row's edge.
  row->addWidget(Sum, 1);
  return row;
}

// The filter of the board list: the dialog's market, when the installation
// supports more than one.
QString BoardFilter(const transactions::TdlgBaseHB* Dialog) {
  QString marketId;
  // An empty filter lists every board. It is used with fewer than two supported markets, and also
  // when the dialog's market type has no ID to filter by.
  if (marketdata::SupportedMarketCount() < 2 || !transactions::MarketIdOf(Dialog->GetMarketType(), marketId))
    return QString();
  return rtl::Format(QStringLiteral("SYS_MARKETID='%s'"), marketId);
}

// Only these reasons lead to a new sum of the rows; other view events are passed over.
bool IsRowEvent(table::PVyxEvent Event) {
  switch (Event->Reason) {
    case table::evStatusChange:
    case table::evRecordInsert:
    case table::evRecordDelete:
    case table::evRecordUpdate:
    case table::evRecordSignal:
      return true;
    default:
      return false;
  }
}

// The transaction dialog's Cancel as the one closing button: "Close", both
// the default and the cancel button.
void CloseButtonOnly(transactions::TdlgBaseTransaction* Dialog) {
  Dialog->Ok()->hide();
  Dialog->Cancel()->setText(QStringLiteral("Close"));
  Dialog->Cancel()->setDefault(true);
}

// Ctrl+A (or the platform's select-all key) on the grid marks every row.
bool SelectedAllByKey(controls::TVyxGrid* Grid, QObject* Watched, QEvent* Event) {
  if (Watched != Grid || Event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(Event);
  if (!foundation::IsSelectAllKey(key->key(), key->modifiers())) return false;
  Grid->SelectAll();
  // Returning true ends the handling of the key, so the grid does not see it as well. Other keys
  // and other widgets return false and go on to the base filter.
  return true;
}

}  // namespace

void GrowToShowAllRows(QWidget* Form, controls::TCustomDrunGrid* Grid) {
  // The layout has to be applied first, or the grid's height read below could still be the one
  // from before the layout.
  if (Form->layout()) Form->layout()->activate();
  const controls::TDrunGridAxis& rows = Grid->RowAxis();
  // For 30 rows of height 17 with a line of 1 and a body offset of 20 this gives 30 * 18 + 20 =
  // 560. With 300 pixels available, a form 416 high asks for 416 + 560 - 300 = 676. This relies on
  // the grid receiving all the added height, which its layout stretch provides.
  const int needed = Grid->RowCount() * (Grid->GetEffectiveRowHeight() + rows.LineExtent) + rows.BodyOffset;
  const int client = Grid->contentsRect().height();
  if (client >= needed) return;
  const QRect area = forms::WorkAreaOf(forms::FormBounds(Form));
  // An unknown work area sets the limit to the present height, so the form does not grow. An area
  // 600 high gives a limit of 472, and the 676 wanted above would be cut to that.
  const int limit = area.isEmpty() ? Form->height() : area.height() - kWorkAreaReserve;
  const int grown = std::min(Form->height() + needed - client, limit);
  // The limit can lie below the present height on a small screen; the form is then left alone, not
  // shrunk.
  if (grown > Form->height()) Form->resize(Form->width(), grown);
}

QString TotalText(double Value) { return marketdata::FormatDecimals(0, Value); }

// ---- TdlgBoardTotals ----

TdlgBoardTotals::TdlgBoardTotals(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
  setObjectName(QStringLiteral("dlgBoardTotals"));
  SetCaption(QStringLiteral("Board Totals"));
  Boards = MakeText(this, "Boards", QStringLiteral("Boards:"));
  mgBoards = MakeTotalsGrid(this, "mgBoards", true, {{"BOARDNAME", 214}, {"BOARDID", 68}, {"VALTODAY", 141}});
  SelectedSum = MakeText(this, "SelectedSum", QStringLiteral("Selected boards value:"));
  lbSelectedSum = MakeSum(this, "lbSelectedSum");
  TotalSum = MakeText(this, "TotalSum", QStringLiteral("Total value:"));
  lbTotalSum = MakeSum(this, "lbTotalSum");
  CloseButtonOnly(this);

  auto* buttons = new QHBoxLayout;  // owned by the main layout below
  buttons->addStretch(1);
  buttons->addWidget(Cancel());
  auto* layout = new QVBoxLayout(this);  // owned by the dialog
  layout->addWidget(Boards);
  layout->addWidget(mgBoards, 1);
  layout->addLayout(SumRow(SelectedSum, lbSelectedSum));
  layout->addLayout(SumRow(TotalSum, lbTotalSum));
  layout->addLayout(buttons);
  resize(456, 416);

  mgBoards->installEventFilter(this);
  // Marking a row changes the grid's selection, not the rows of the view, so this callback is
  // needed beside the view handler set in FormCreate.
  mgBoards->OnSelectionChanged = [this](controls::TCustomDrunGrid*) { Reported([this] { UpdateTotals(); }); };
}

TdlgBoardTotals::~TdlgBoardTotals() {
  // The handler goes first so that no view event reaches a dialog being destroyed. The grid is a
  // child widget and outlives the members of this class, so it must let go of the view before the
  // view is released.
  fLink.reset();
  mgBoards->SetView(nullptr);
  fView.reset();
}

void TdlgBoardTotals::FormCreate() {
  TdlgBaseHB::FormCreate();
  fBoards = DialogTable(this, "BOARDS");
  fBrdID = fBoards->Columns()->GetName(QStringLiteral("BOARDID"));
  fView.reset(fBoards->Select(QStringLiteral("BOARDNAME"), BoardFilter(this)));
  mgBoards->SetView(fView.get());
  fLink = std::make_unique<table::TVyxViewHandler>();
  fLink->SetOnHandle(table::TVyxViewEvent(this, &TdlgBoardTotals::ViewLinkChanged));
  fLink->SetView(fView.get());
  // Each row's mark is set from the list, so boards not in it are unmarked. Before any copy has
  // closed there is no list, and the grid's selection stays as it is.
  if (const auto& remembered = RememberedBoards())
    for (int i = 0; i < mgBoards->RowCount(); ++i)
      mgBoards->SetRowSelected(i, Holds(*remembered, RowText(mgBoards->RecordAt(i), fBrdID)));
  // Fills both sums at once, without waiting for a table event or a change of marks.
  UpdateTotals();
  fStyler = transactions::detail::StyleValueSetGrid(mgBoards);
}

void TdlgBoardTotals::ViewLinkChanged(table::TVyxView*, table::PVyxEvent Event) {
  if (IsRowEvent(Event)) UpdateTotals();
}

void TdlgBoardTotals::UpdateTotals() {
  // The grid's callback is set in the constructor, before FormCreate has made the view.
  if (!fView) return;
  table::TVyxColumn* value = fBoards->Columns()->Find(QStringLiteral("VALTODAY"));
  table::TVyxGridBookmarks* selection = mgBoards->Selection();
  table::TVyxViewRecords* rows = fView->Records();
  double total = 0;
  double selected = 0;
  // Kept apart from the sum because a marked board may have a value of 0, which has to show as a
  // number and not as a dash. With values 100, 250 and null and the second board marked, the total
  // is 350 and the selected sum 250.
  bool anySelected = false;
  for (int i = 0; i < rows->Count(); ++i) {
    table::TVyxRecord* row = rows->GetItem(i);
    const double v = ValueOf(row, value);
    total += v;
    if (selection && selection->Contains(row)) {
      selected += v;
      anySelected = true;
    }
  }
  lbTotalSum->setText(rows->Count() == 0 ? QStringLiteral("-") : TotalText(total));
  lbSelectedSum->setText(anySelected ? TotalText(selected) : QStringLiteral("-"));
}

void TdlgBoardTotals::FormShowingChanged(bool Showing) {
  // Done before the base class handles the showing, so the form already has its grown size by
  // then.
  if (Showing) GrowToShowAllRows(this, mgBoards);
  TdlgBaseHB::FormShowingChanged(Showing);
}

void TdlgBoardTotals::FormHide() {
  TdlgBaseHB::FormHide();
  // The old marks are replaced even when nothing is marked now, so the next copy then opens with
  // no marks. Codes are stored because the records belong to this dialog's view and table, not to
  // the next copy.
  foundation::TSortedStringList& remembered = Fresh(RememberedBoards());
  if (table::TVyxGridBookmarks* selection = mgBoards->Selection())
    for (int i = 0; i < selection->Count(); ++i) remembered.Add(RowText(selection->GetItem(i), fBrdID));
}

bool TdlgBoardTotals::eventFilter(QObject* Watched, QEvent* Event) {
  return SelectedAllByKey(mgBoards, Watched, Event) || TdlgBaseHB::eventFilter(Watched, Event);
}

// ---- TdlgSecTotals ----

TdlgSecTotals::TdlgSecTotals(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
  setObjectName(QStringLiteral("dlgSecTotals"));
  SetCaption(QStringLiteral("Security by Board Totals"));
  paBoards = new QWidget(this);  // owned by the dialog
  paBoards->setObjectName(QStringLiteral("paBoards"));
  Board = MakeText(paBoards, "Board", QStringLiteral("Board:"));
  lcBoard = new controls::TVyxLookupCombo(paBoards);  // owned by the panel
  lcBoard->setObjectName(QStringLiteral("lcBoard"));
  lcBoard->SetKeyField(QStringLiteral("BOARDID"));
  lcBoard->SetListFields(QStringLiteral("BOARDNAME;BOARDID"));
  lcBoard->SetListIndex(0);
  BoardSum = MakeText(paBoards, "BoardSum", QStringLiteral("Board total value:"));
  lbBoardSum = MakeSum(paBoards, "lbBoardSum");
  auto* boardRow = new QHBoxLayout(paBoards);  // owned by the panel
  boardRow->setContentsMargins(0, 0, 0, 0);
  boardRow->addWidget(Board);
  boardRow->addWidget(lcBoard, 2);
  boardRow->addWidget(BoardSum);
  boardRow->addWidget(lbBoardSum, 1);

  Secs = MakeText(this, "Secs", QStringLiteral("Securities:"));
  mgAllSecs = MakeTotalsGrid(this, "mgAllSecs", true, {{"SHORTNAME", 95}, {"SECCODE", 120}});
  SelSecs = MakeText(this, "SelSecs", QStringLiteral("Selected securities:"));
  mgSelSecs = MakeTotalsGrid(this, "mgSelSecs", false, {{"SHORTNAME", 100}, {"VOLTODAY", 135}, {"VALTODAY", 135}});
  TotalSum = MakeText(this, "TotalSum", QStringLiteral("Total value:"));
  lbTotalSum = MakeSum(this, "lbTotalSum");
  CloseButtonOnly(this);
  // Close and Cancel() are the same button; only its object name changes.
  Close = Cancel();
  Close->setObjectName(QStringLiteral("Close"));

  auto* all = new QVBoxLayout;  // owned by the grids' row below
  all->addWidget(Secs);
  all->addWidget(mgAllSecs, 1);
  auto* chosen = new QVBoxLayout;  // owned by the grids' row below
  chosen->addWidget(SelSecs);
  chosen->addWidget(mgSelSecs, 1);
  chosen->addLayout(SumRow(TotalSum, lbTotalSum));
  auto* grids = new QHBoxLayout;  // owned by the main layout below
  grids->addLayout(all, 1);
  grids->addLayout(chosen, 2);
  auto* buttons = new QHBoxLayout;  // owned by the main layout below
  buttons->addStretch(1);
  buttons->addWidget(Close);
  auto* layout = new QVBoxLayout(this);  // owned by the dialog
  layout->addWidget(paBoards);
  layout->addLayout(grids, 1);
  layout->addLayout(buttons);
  resize(632, 420);

  mgAllSecs->installEventFilter(this);
  mgAllSecs->OnSelectionChanged = [this](controls::TCustomDrunGrid*) {
    Reported([this] {
      // Which rows the right view accepts depends on the marks in the left grid, so each change of
      // marks must run its filter again. The view's event then leads to ShowSelectedTotal. The
      // view does not exist until FormCreate, hence the test.
      if (fSelView) fSelView->Refresh();
    });
  };
  mgSelSecs->OnGetText = [this](controls::TCustomVyxGrid*, controls::TVyxGridColumn* Column, table::TVyxRecord* Row,
                                QString& Text) {
    // With several currencies on the board each value names its own, so 1500 becomes "1500 USD".
    // Only the VALTODAY column gets the suffix; volumes and empty texts stay as they are.
    if (fMultipleValueCurrencies && !Text.isEmpty() && Column->Binding() == fSecValToday && fSecCurrency)
      Text = rtl::Format(QStringLiteral("%s %s"), Text, Row->Format(fSecCurrency));
  };
  lcBoard->OnChange = [this](controls::TCustomVyxLookupCombo*) { Reported([this] { lcBoardChange(); }); };
}

TdlgSecTotals::~TdlgSecTotals() {
  // Handlers are released first, then the grids and the combo give up their views, and only then
  // are the views freed. The widgets are destroyed after the members and would otherwise still
  // refer to them.
  fBoardLink.reset();
  fSecLink.reset();
  mgSelSecs->SetView(nullptr);
  mgAllSecs->SetView(nullptr);
  fSelView.reset();
  fAllView.reset();
  lcBoard->SetListSource(nullptr);
  fBoardList.reset();
}

bool TdlgSecTotals::SingleBoardMarket() const {
  // Without a market description the dialog offers the choice of board.
  const marketdata::TZarelIface* market = Market();
  return market && market->Options().Contains(marketdata::mmoSingleBoard);
}

void TdlgSecTotals::FormCreate() {
  TdlgBaseHB::FormCreate();
  fUseSets = ValueSetsUsed();
  fSecs = DialogTable(this, "SECURITIES");
  table::TVyxTableColumnList* columns = fSecs->Columns();
  fSecCode = columns->GetName(QStringLiteral("SECCODE"));
  // These columns may be missing from the table, so the code that uses them has to allow for a
  // null pointer.
  fSecBoardColumn = columns->Find(QStringLiteral("SECBOARD"));
  fInValueSet = columns->Find(QStringLiteral("SYS_INVALUESET"));
  fSecValToday = columns->Find(QStringLiteral("VALTODAY"));
  fSecCurrency = columns->Find(QStringLiteral("CURRENCYID"));
  fSecCrossRate = columns->Find(QStringLiteral("CROSSRATE"));

  fBoardList.reset(DialogTable(this, "BOARDS")->Select(QStringLiteral("BOARDNAME"), BoardFilter(this)));
  lcBoard->SetListSource(fBoardList.get());
  // An empty board list still gets a drop-down of one line.
  lcBoard->SetDropDownCount(std::max(1, ViewCount(fBoardList.get())));
  // Where the market has a single board there is nothing to choose: the first board in the list is
  // preset and the panel hidden. With an empty list the panel is hidden all the same and no board
  // is set.
  if (SingleBoardMarket()) {
    if (ViewCount(fBoardList.get()) > 0)
      lcBoard->SetKeyValue(fBoardList->Records()->GetItem(0)->GetDataN(QStringLiteral("BOARDID")));
    paBoards->hide();
  }
  fBoardLink = std::make_unique<table::TVyxViewHandler>();
  fBoardLink->SetOnHandle(table::TVyxViewEvent(this, &TdlgSecTotals::ViewLinkChanged));
  fBoardLink->SetView(fBoardList.get());

  // The left view comes before the right one because SelSecsAccept reads the selection of the grid
  // that shows it. Until lcBoardChange runs, fSecBoard is empty and the filter compares against
  // that.
  fAllView.reset(fSecs->Select(QStringLiteral("SHORTNAME"), QString(),
                               rtl::MakeDelegate(this, &TdlgSecTotals::AllSecsAccept)));
  mgAllSecs->SetView(fAllView.get());
  fSelView.reset(fSecs->Select(QStringLiteral("SHORTNAME"), QString(),
                               rtl::MakeDelegate(this, &TdlgSecTotals::SelSecsAccept)));
  mgSelSecs->SetView(fSelView.get());
  fSecLink = std::make_unique<table::TVyxViewHandler>();
  fSecLink->SetOnHandle(table::TVyxViewEvent(this, &TdlgSecTotals::ViewLinkChanged));
  // Only the right view is watched, since rows that are not marked do not enter the total.
  fSecLink->SetView(fSelView.get());

  fAllStyler = transactions::detail::StyleValueSetGrid(mgAllSecs);
  fSelStyler = transactions::detail::StyleValueSetGrid(mgSelSecs);
  // A board chosen before the views existed is taken up now.
  if (lcBoard->CurrentRow()) lcBoardChange();
}

// A security must belong to the chosen board and, when value sets are in use, be flagged as a
// member. A missing flag column or a null flag then rejects the row; without value sets the flag
// is not looked at.
void TdlgSecTotals::AllSecsAccept(table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
  Accept = RowText(Row, fSecBoardColumn) == fSecBoard;
  // The value-set flag is the store's Boolean column: 1 is true.
  if (Accept && fUseSets) Accept = fInValueSet && !Row->GetIsNullC(fInValueSet) && Row->GetDataC(fInValueSet).ToBoolean();
}

void TdlgSecTotals::SelSecsAccept(table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
  table::TVyxGridBookmarks* selection = mgAllSecs->Selection();
  // Both views are selected from the same table, so a record marked in the left grid can be looked
  // up directly.
  Accept = selection && selection->Contains(Row);
}

void TdlgSecTotals::ViewLinkChanged(table::TVyxView* Sender, table::PVyxEvent Event) {
  if (Sender == fSelView.get()) {
    // The total goes through all the selected rows, so it is computed only for events that concern
    // rows. The board sum below reads a single row and is renewed on every event of the board
    // list.
    if (IsRowEvent(Event)) ShowSelectedTotal();
  } else if (Sender == fBoardList.get()) {
    ShowBoardTotal();
  }
}

void TdlgSecTotals::DisplayParams(table::TVyxParams* Params) {
  TdlgBaseHB::DisplayParams(Params);
  // BOARDID takes precedence: the loop stops at the first name found, and SECBOARD is used only
  // when BOARDID is absent.
  for (const char* name : {"BOARDID", "SECBOARD"})
    if (table::TVyxParam* p = Params->Find(QString::fromLatin1(name))) {
      lcBoard->SetKeyValue(p->Value());
      // A key set from here is a change of board as a pick would be.
      lcBoardChange();
      break;
    }
}

void TdlgSecTotals::ValueSetChanged(bool SetsUsed, marketdata::TValueSetTypes ChangedSets) {
  TdlgBaseHB::ValueSetChanged(SetsUsed, ChangedSets);
  // Must be stored before the refresh, because AllSecsAccept reads it for every row. Changes to
  // other kinds of sets leave the lists alone.
  fUseSets = SetsUsed;
  if (ChangedSets.Contains(marketdata::vstSecs)) RefreshSecurities();
}

void TdlgSecTotals::RefreshSecurities() {
  // The order matters. The left view is rebuilt for the board, then its rows show whether several
  // currencies occur, and last the right view is refreshed, whose event sums with the new currency
  // flag.
  if (fAllView) fAllView->Refresh();
  DetectValueCurrencies();
  if (fSelView) fSelView->Refresh();
}

void TdlgSecTotals::lcBoardChange() {
  ShowBoardTotal();
  // AllSecsAccept compares rows with this text, so it must be set before the refresh below. A null
  // or unset key becomes an empty board code.
  fSecBoard = lcBoard->KeyValue().IsNull() || lcBoard->KeyValue().IsEmpty() ? QString() : lcBoard->KeyValue().ToString();
  RefreshSecurities();
}

void TdlgSecTotals::ShowBoardTotal() {
  table::TVyxRecord* row = lcBoard->CurrentRow();
  table::TVyxColumn* value = row ? row->Table()->Columns()->Find(QStringLiteral("VALTODAY")) : nullptr;
  // No chosen board, a table without VALTODAY and a null value all show a dash; a real 0 shows as
  // a number.
  lbBoardSum->setText(!value || row->GetIsNullC(value) ? QStringLiteral("-") : TotalText(ValueOf(row, value)));
}

void TdlgSecTotals::ShowSelectedTotal() {
  if (!fSelView) return;
  table::TVyxViewRecords* rows = fSelView->Records();
  double total = 0;
  for (int i = 0; i < rows->Count(); ++i) {
    table::TVyxRecord* row = rows->GetItem(i);
    // With several currencies each value is multiplied by its cross rate before it is added: 100
    // at rate 1 and 10 at rate 90 give 100 + 900 = 1000. With one currency the rates are not
    // applied, and 100 and 10 give 110 in that currency.
    double v = ValueOf(row, fSecValToday);
    // A missing cross rate leaves the value as it is.
    if (fMultipleValueCurrencies && !row->GetIsNullC(fSecCrossRate)) v *= ValueOf(row, fSecCrossRate);
    total += v;
  }
  lbTotalSum->setText(rows->Count() == 0 ? QStringLiteral("-") : TotalText(total));
}

void TdlgSecTotals::DetectValueCurrencies() {
  fMultipleValueCurrencies = false;
  // Without both the currency and the rate column no conversion is possible, so the flag stays
  // false and values are added as they stand. A true flag therefore guarantees both columns to the
  // code that reads it.
  if (!fAllView || !fSecCurrency || !fSecCrossRate) return;
  foundation::TSortedStringList codes(rtl::dupIgnore);
  // Codes that differ only in case count as one currency.
  codes.SetCaseSensitive(false);
  table::TVyxViewRecords* rows = fAllView->Records();
  // Every security listed for the board is examined, not just the marked ones, so marking rows
  // does not switch the currency suffix on or off.
  for (int i = 0; i < rows->Count(); ++i) codes.Add(rows->GetItem(i)->Format(fSecCurrency));
  fMultipleValueCurrencies = codes.Count() > 1;
}

void TdlgSecTotals::FormShow() {
  TdlgBaseHB::FormShow();
  // The marks are restored here and not in FormCreate, because ShowTotals hands over the
  // parameters in between and they may change the board. Marks stored for one board are not
  // applied when the dialog opens on another.
  if (RememberedBoard() == fSecBoard && RememberedSecs()) {
    const foundation::TSortedStringList& remembered = *RememberedSecs();
    for (int i = 0; i < mgAllSecs->RowCount(); ++i)
      mgAllSecs->SetRowSelected(i, Holds(remembered, RowText(mgAllSecs->RecordAt(i), fSecCode)));
  }
  // Brings the right grid in line with the marks just restored.
  if (fSelView) fSelView->Refresh();
}

void TdlgSecTotals::FormShowingChanged(bool Showing) {
  if (Showing) GrowToShowAllRows(this, mgAllSecs);
  TdlgBaseHB::FormShowingChanged(Showing);
}

void TdlgSecTotals::FormHide() {
  TdlgBaseHB::FormHide();
  // The board is stored together with the marks, as FormShow accepts the marks only for the same
  // board.
  RememberedBoard() = fSecBoard;
  foundation::TSortedStringList& remembered = Fresh(RememberedSecs());
  if (table::TVyxGridBookmarks* selection = mgAllSecs->Selection())
    for (int i = 0; i < selection->Count(); ++i) remembered.Add(RowText(selection->GetItem(i), fSecCode));
}

bool TdlgSecTotals::eventFilter(QObject* Watched, QEvent* Event) {
  return SelectedAllByKey(mgAllSecs, Watched, Event) || TdlgBaseHB::eventFilter(Watched, Event);
}

// ---- Entry points ----

void RegisterTotalsDialogs() {
  // A local static is initialised once, so repeated calls register nothing again.
  static const bool registered = [] {
    transactions::RegisterHBDialog<TdlgBoardTotals>(QLatin1String(TdlgBoardTotals::kClassName));
    transactions::RegisterHBDialog<TdlgSecTotals>(QLatin1String(TdlgSecTotals::kClassName));
    return true;
  }();
  (void)registered;
}

namespace {

int ShowTotals(const char* ClassName, QObject* Owner, table::TVyxStore* Store, table::TVyxParams* Params) {
  // The dialog is created by class name below, so the names must be registered first.
  RegisterTotalsDialogs();
  // Without a store the main window's is used; with no main window either, the null store is
  // passed on.
  if (!Store)
    if (transactions::ITransactionMainWindow* main = transactions::TransactionMainWindow()) Store = main->MainStore();
  transactions::TdlgBaseHB* dialog =
      transactions::CreateHBDialog(QLatin1String(ClassName), Owner, nullptr, Store, nullptr, transactions::dmEnter);
  // TdlgSecTotals::DisplayParams searches the set it receives directly, so a caller without
  // parameters is given an empty set. It lives on the stack until the modal dialog has closed.
  table::TVyxParams none;
  dialog->RestoreParams(Params ? Params : &none);
  return dialog->ShowModal();
}

}  // namespace

int ShowBoardTotals(QObject* Owner, table::TVyxStore* Store) {
  return ShowTotals(TdlgBoardTotals::kClassName, Owner, Store, nullptr);
}

// Params may carry BOARDID or SECBOARD to open the dialog on that board; null opens it without a
// preset from the caller.
int ShowSecTotals(QObject* Owner, table::TVyxStore* Store, table::TVyxParams* Params) {
  return ShowTotals(TdlgSecTotals::kClassName, Owner, Store, Params);
}

}  // namespace elements
