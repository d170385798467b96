/*
 * Drives two linked lookups in which a choice in one narrows the list of the other.
 * InitializeControls has to come first: it resolves the columns, builds the filters and hands each
 * lookup a filtered view, and FinalizeControls releases them again. A user's board choice goes to
 * the dialog; BoardChanged works out the selection mode, refilters the securities and may pick a
 * default one. A security choice goes through NotifySecurityChanged, which may refilter the boards
 * before the dialog is told. The selection mode and a few flags are shared by these paths, so that
 * a list refresh is not mistaken for a user's choice.
 */
#include "transactions/security_frame.h"

#include <QEvent>
#include <QLabel>

#include "connection/session/facade.h"
#include "controls/edit/lookup_combo.h"
#include "controls/utils/param_controls.h"
#include "forms/base_form.h"
#include "forms/task_dialog.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/settings/value_sets.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/description/security_math.h"
#include "marketdata/valuesets/value_sets.h"
#include "rtl/delegate.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/record.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_filter.h"
#include "table/view_storage.h"
#include "transactions/frame_routines.h"
#include "transactions/transaction_texts.h"

namespace transactions {

namespace {

using namespace detail;

// Three pairs of heading and explanation, tested for by CanShow in this order: no board listed,
// the securities table absent or empty, no security left by the filter.
inline constexpr TCatalogueText kNoOrderSecsMain{"NoOrderSecsMain", "There are no boards suitable for this operation"};
inline constexpr TCatalogueText kNoOrderSecsText{
    "NoOrderSecsText",
    "Perhaps, the corresponding board is not selected on logon, or excluded from value set, or you don't have "
    "permissions on it."};
inline constexpr TCatalogueText kNoSecsAtAllMain{"NoSecsAtAllMain", "There are no securities"};
inline constexpr TCatalogueText kNoSecsAtAllText{"NoSecsAtAllText",
                                                 "Perhaps, securities table is not loaded yet. Try again later."};
inline constexpr TCatalogueText kNoFilterSecsMain{"NoFilterSecsMain",
                                                  "There are no securities suitable for this operation"};
inline constexpr TCatalogueText kNoFilterSecsText{
    "NoFilterSecsText",
    "Perhaps, the corresponding security is excluded from value set, or you don't have permissions on it."};

// The board is called SECBOARD in the securities table but BOARDID in the boards table, so a value
// read from one column is compared with the other.
const QString kSecBoard = QStringLiteral("SECBOARD");
const QString kSecCode = QStringLiteral("SECCODE");
const QString kBoardId = QStringLiteral("BOARDID");
const QString kShortName = QStringLiteral("SHORTNAME");

// An empty string counts as unassigned too, so a parameter that is present but blank is handled
// like a missing one.
bool Assigned(const rtl::Variant& V) { return !V.IsEmpty() && !V.IsNull() && !V.ToString().isEmpty(); }

void ShowInformation(QWidget* Owner, const TCatalogueText& Main, const TCatalogueText& Text) {
  forms::TaskMessageDlgFor(Owner, CatalogueText(Main), forms::mtInformation, {forms::mrClose}, 0, forms::mrClose,
                           nullptr, CatalogueText(Text));
}

// Hands the focus-out of a lookup to the frame.
class TExitFilter : public QObject {
public:
  // The parent owns the filter, so the frame keeps no pointer to it; the frame's destructor finds
  // it again among its children.
  TExitFilter(QObject* Parent, std::function<void()> OnExit) : QObject(Parent), fOnExit(std::move(OnExit)) {}
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    // The callback runs before the lookup has handled the event itself. The event is only
    // observed: the base implementation returns false, so the lookup still receives its focus-out.
    if (Event->type() == QEvent::FocusOut) fOnExit();
    return QObject::eventFilter(Watched, Event);
  }

private:
  std::function<void()> fOnExit;
};

// List holds the displayed fields separated by semicolons, while Key names the column whose value
// identifies a choice. Position and size are fixed except for Top, which puts the two lookups on
// rows 26 pixels apart.
controls::TVyxLookupCombo* MakeLookup(QWidget* Parent, const char* Name, const char* Key, const char* List,
                                      int Top) {
  auto* combo = new controls::TVyxLookupCombo(Parent);  // owned by the frame
  combo->setObjectName(QString::fromLatin1(Name));
  combo->SetKeyField(QString::fromLatin1(Key));
  combo->SetListFields(QString::fromLatin1(List));
  combo->SetSortable(true);
  combo->SetStyle(controls::lcsDropDownList);
  combo->setGeometry(80, Top, 190, 21);
  return combo;
}

}  // namespace

// "No criterion" differs from "a criterion with an empty value": mktAnything returns false and
// leaves Id untouched, while mktNone returns true with Id cleared.
bool MarketIdOf(table::TVyxMarketType Market, QString& Id) {
  switch (Market) {
    case table::mktAnything: return false;
    case table::mktNone: Id.clear(); return true;
    case table::mktGko: Id = QStringLiteral("GKO"); return true;
    case table::mktDeposits: Id = QStringLiteral("DEPZ"); return true;
    // A market type without a case of its own still yields a criterion, so the board list does not
    // become unrestricted for it.
    default: Id = QStringLiteral("???"); return true;
  }
}

// Only creates and wires the widgets. The dialog, the store and the columns are first used in
// InitializeControls.
TfrmTransElemSec::TfrmTransElemSec(QWidget* Parent)
    : TfrmBaseTransElem(Parent),
      fOrderMethods(std::make_unique<foundation::TMasks>()),
      fBoardsParams(std::make_unique<table::TVyxParams>()),
      fSecurityParams(std::make_unique<table::TVyxParams>()),
      fSecBoardParamName(kSecBoard) {
  setObjectName(QStringLiteral("frmTransElemSec"));
  resize(270, 50);
  Board = new QLabel(QStringLiteral("Board:"), this);  // owned by the frame
  Board->setObjectName(QStringLiteral("Board"));
  Board->setGeometry(0, 3, 78, 16);
  lcBoard = MakeLookup(this, "lcBoard", "BOARDID", "BOARDNAME;BOARDID", 0);
  Board->setBuddy(lcBoard);
  Sec = new QLabel(QStringLiteral("Security:"), this);  // owned by the frame
  Sec->setObjectName(QStringLiteral("Sec"));
  Sec->setGeometry(0, 29, 78, 16);
  lcSec = MakeLookup(this, "lcSec", "SECCODE", "SHORTNAME;SECCODE;SYS_CHECKMARK.TEXT", 26);
  Sec->setBuddy(lcSec);

  lcBoard->OnChange = [this](controls::TCustomVyxLookupCombo*) { lcBoardChange(); };
  lcSec->OnChange = [this](controls::TCustomVyxLookupCombo*) { lcSecChange(); };
  lcSec->OnCloseUp = [this](controls::TCustomVyxLookupCombo*, bool Accept) { lcSecCloseUp(Accept); };
  lcSec->installEventFilter(new TExitFilter(this, [this] { lcSecExit(); }));
  OnDoubleClick(lcSec, [this] { lcSecDblClick(); });
  OnDoubleClick(lcBoard, [this] { lcBoardDblClick(); });

  // The masks may be changed before there is a list: RefreshLookup returns at once while lcBoard
  // has no list source.
  fOrderMethods->OnUpdate = [this](foundation::TMasks&) { RefreshLookup(lcBoard, true); };
  fBoardsParams->SetOnUpdate(rtl::MakeDelegate(this, &TfrmTransElemSec::BoardsParamsChanged));
}

TfrmTransElemSec::~TfrmTransElemSec() {
  // The observer's callback captures this frame, so it must not stay registered. After
  // FinalizeControls fObserver is empty and this does nothing; it matters when the frame is
  // destroyed without that step.
  if (fObservableSecs && fObserver) fObservableSecs->RemoveObserver(fObserver);
  // A focused security lookup loses its focus while the frame's children go,
  // after the board lookup has gone: its exit step must not run then.
  for (QObject* child : children())
    if (auto* filter = dynamic_cast<TExitFilter*>(child)) lcSec->removeEventFilter(filter);
}

// ---- Helpers ----

void TfrmTransElemSec::BoardsParamsChanged(rtl::TCollection*, rtl::TCollectionItem*) {
  // No filter exists before InitializeControls or after FinalizeControls. Criteria changed before
  // initialisation are not lost, as Setup reads the whole collection there.
  if (!fBoardsFilter) return;
  fBoardsFilter->Setup(fBoardsParams.get());
  RefreshLookup(lcBoard, true);
}

// The dialog's own store takes precedence over the manager's main store. The result is null when
// there is neither.
table::TVyxStore* TfrmTransElemSec::FrameStore() const {
  TdlgBaseHB* dialog = Dialog();
  if (dialog->Store()) return dialog->Store();
  return dialog->Manager() ? dialog->Manager()->MainStore() : nullptr;
}

table::TVyxTable* TfrmTransElemSec::StoreTable(const char* Name) const {
  table::TVyxStore* store = FrameStore();
  return store ? store->Tables()->GetTable(QString::fromLatin1(Name)) : nullptr;
}

// Gives 0 when the manager, the market, its arithmetic or the row is missing. DisplayParams takes
// 0 as "not known" and does not reject a board for it.
uint32_t TfrmTransElemSec::BoardOrderMethods(table::TVyxRecord* Row) const {
  TdlgBaseHB* dialog = Dialog();
  marketdata::TZarelIface* market = dialog->Manager() ? dialog->Manager()->Market() : nullptr;
  marketdata::TSecurityArithmetic* math = market ? market->SecurityArithmetic() : nullptr;
  return math && Row ? math->GetBoardOrderMethods(Row, 0) : 0;
}

// Searches the table's default view and not the lookup's list, so a board that the lookup's filter
// leaves out can still be examined.
uint32_t TfrmTransElemSec::BoardOrderMethods(const QString& BoardId) const {
  table::TVyxTable* boards = StoreTable("BOARDS");
  if (boards == nullptr) return 0;
  table::TVyxView* keys = boards->DefaultView();
  const int index = keys->Find(table::TVyxRowValues{BoardId});
  return index >= 0 ? BoardOrderMethods(keys->Records()->GetItem(index)) : 0;
}

// Missing value sets count as read-only, which keeps DisplayParams from trying to add a security
// to them. Otherwise either the sets or their storage can forbid writing.
bool TfrmTransElemSec::ValueSetStorageReadOnly() const {
  marketdata::TValueSets* sets = Dialog()->ValueSets();
  if (sets == nullptr || sets->StorageReadOnly()) return true;
  return sets->Storage() && sets->Storage()->ReadOnly();
}

int TfrmTransElemSec::ListedCount(controls::TCustomVyxLookupCombo* Combo) const {
  table::TVyxView* view = Combo->ListSource();
  return view ? view->Records()->Count() : 0;
}

// The test is for a current row, not for a key value: a key without a row behind it is no choice.
bool TfrmTransElemSec::KeyChosen(controls::TCustomVyxLookupCombo* Combo) const {
  return Combo->CurrentRow() != nullptr;
}

// The key is set even when the result is false, so a caller that gets false has to deal with what
// the lookup holds; DisplayParams does so at its end.
bool TfrmTransElemSec::ChooseKey(controls::TCustomVyxLookupCombo* Combo, const rtl::Variant& Key) {
  Combo->SetKeyValue(Key);
  return Combo->CurrentRow() != nullptr;
}

// ---- Reading ----

QString TfrmTransElemSec::CurrentSettleCode() {
  // The column is optional and may be null, so an empty code means either that no security is
  // chosen or that the table has no such column.
  table::TVyxRecord* row = Dialog()->CurrentSecRow();
  return row && cSecsSettleCode ? row->GetDataC(cSecsSettleCode).ToString() : QString();
}

rtl::TDateTime TfrmTransElemSec::CurrentSettleDate1() { return CurrentDate(cSecsSettleDate1); }

rtl::TDateTime TfrmTransElemSec::CurrentSettleDate2() { return CurrentDate(cSecsSettleDate2); }

// A result of 0 means "no date" and covers three cases: no current security, no such column, and
// an empty or null value.
rtl::TDateTime TfrmTransElemSec::CurrentDate(table::TVyxColumn* Column) {
  table::TVyxRecord* row = Dialog()->CurrentSecRow();
  if (row == nullptr || Column == nullptr) return 0;
  const rtl::Variant v = row->GetDataC(Column);
  return v.IsEmpty() || v.IsNull() ? 0 : v.ToDouble();
}

void TfrmTransElemSec::NoSuitableBoardsError() { ShowInformation(nullptr, kNoOrderSecsMain, kNoOrderSecsText); }

// ---- Initialisation ----

void TfrmTransElemSec::InitializeControls() {
  TdlgBaseHB* dialog = Dialog();
  const table::TVyxMarketType market = dialog->GetMarketType();
  QString marketId;
  // The market restriction is an ordinary board parameter, hidden from display. It has to be in
  // fBoardsParams before the filter is set up from them below.
  if (MarketIdOf(market, marketId)) {
    table::TVyxParam* p = fBoardsParams->Put(QStringLiteral("SYS_MARKETID"), marketId);
    p->SetOptions({});
    p->SetVisible(false);
  }
  TfrmBaseTransElem::InitializeControls();
  if (connection::TIvraManager* manager = dialog->Manager()) {
    manager->LoadTable(QStringLiteral("BOARDS"), nullptr, false, {}, marketdata::tltLoad, 0);
    manager->LoadTable(QStringLiteral("SECURITIES"), nullptr, false, {}, marketdata::tltLoad, 0);
  }
  // For these two markets the value set holds security types instead of securities. DisplayParams
  // makes the same distinction when it adds an entry.
  const bool foSecTypes = market == table::mktFO || market == table::mktCommodity;
  ValueSet = dialog->ValueSets()
                 ? dialog->ValueSets()->GetSet(foSecTypes ? marketdata::vstFoSecTypes : marketdata::vstSecs)
                 : nullptr;

  table::TVyxTable* boards = StoreTable("BOARDS");
  cBoardsID = boards->Columns()->GetName(kBoardId);
  // The filter and cBoardsID are prepared before Select, because the accept callback passed to it
  // uses both.
  fBoardsFilter = std::make_unique<table::TParamsFilter>(boards);
  fBoardsFilter->Setup(fBoardsParams.get());
  lcBoard->SetListSource(
      boards->Select(QStringLiteral("BOARDNAME"), QString(), rtl::MakeDelegate(this, &TfrmTransElemSec::FilterBoard)));
  // With false nothing is filtered again; only the height of the drop-down is adjusted to the rows
  // just selected.
  RefreshLookup(lcBoard, false);

  table::TVyxTable* secs = StoreTable("SECURITIES");
  table::TVyxColumnList* columns = secs->Columns();
  cSecsSettleCode = columns->Find(QStringLiteral("SETTLECODE"));
  cSecsSettleDate1 = columns->Find(QStringLiteral("SETTLEDATE1"));
  // A table with a single SETTLEDATE column serves for both dates: CurrentSettleDate1 and
  // CurrentSettleDate2 then return the same value.
  if (cSecsSettleDate1 == nullptr) cSecsSettleDate1 = columns->Find(QStringLiteral("SETTLEDATE"));
  cSecsSettleDate2 = columns->Find(QStringLiteral("SETTLEDATE2"));
  if (cSecsSettleDate2 == nullptr) cSecsSettleDate2 = columns->Find(QStringLiteral("SETTLEDATE"));
  cSecsInValueSet = columns->GetName(QStringLiteral("SYS_INVALUESET"));
  cSecsSecCode = columns->GetName(kSecCode);
  ValueSetColumn = cSecsSecCode;
  fSecBoardFilter = std::make_unique<table::TParamsFilter>(secs);
  fUniqueSecs = std::make_unique<QHash<QString, table::TVyxRecord*>>();
  // lcSec has no list source yet, so this call only prepares the criteria. It must precede Select,
  // since FilterRecord rejects every row while there is no filter.
  UpdateSecurityFilter();
  // The sort order outlives the dialog: FinalizeControls writes back the order the list had at
  // closing.
  foundation::THBProfile* profile = foundation::HBSettings()->Profile();
  if (profile->SecsSortOrder.isEmpty()) profile->SecsSortOrder = kShortName;
  const auto accept = rtl::MakeDelegate(this, &TfrmTransElemSec::SecurityAccepted);
  table::TVyxView* view = nullptr;
  try {
    view = secs->Select(profile->SecsSortOrder, QString(), accept);
  } catch (const rtl::Exception&) {
    // A stored order naming a column this market lacks: the names serve.
    view = secs->Select(kShortName, QString(), accept);
  }
  lcSec->SetListSource(view);
  RefreshLookup(lcSec, false);

  // A source set by the dialog through SetObservableSecs wins; the market's own securities message
  // is only the fallback.
  if (fObservableSecs == nullptr && dialog->Manager() && dialog->Manager()->Market())
    fObservableSecs = dialog->Manager()->Market()->SecTable();
  if (fObservableSecs) {
    fObserver = rtl::Ref<marketdata::TMessageObserver>(new marketdata::TMessageObserver(
        marketdata::TUpdateEvent([this](marketdata::TZarelMessage*, table::TVyxRecord* Row, marketdata::TUpdateReason,
               marketdata::TUpdateMoment Moment, uint32_t) { SecurityUpdated(Row, Moment); }),
        // The securities stay refreshed while the dialog is open.
        marketdata::TRefreshEvent([](marketdata::TZarelMessage*, intptr_t, bool& Required) { Required = true; })));
    fObservableSecs->AppendObserver(fObserver);
  }

  // Later steps combine fSelfEnabled with their own condition whenever they enable a lookup, so
  // outside these two modes a refreshed or filled list cannot make it editable.
  fSelfEnabled = dialog->Mode() == dmEnter || dialog->Mode() == dmPacket;
  SetEnabled(fSelfEnabled);
  // Comes after SetEnabled because it reads isEnabled. A disabled frame applies the value sets to
  // the securities only if they cannot be written.
  fUseValueSets = dialog->ValueSetsUsed() && ValueSet && (isEnabled() || ValueSetStorageReadOnly());
}

void TfrmTransElemSec::FinalizeControls() {
  // Releasing the lists empties the lookups: the closing dialog hears nothing of it.
  fFinalizing = true;
  TfrmBaseTransElem::FinalizeControls();
  controls::FreeVyxLookup(lcBoard);
  fBoardsFilter.reset();
  // The order has to be read while the view is still attached, before the lookup is freed on the
  // next line.
  if (table::TVyxView* view = lcSec->ListSource()) foundation::HBSettings()->Profile()->SecsSortOrder = view->OrderBy();
  controls::FreeVyxLookup(lcSec);
  if (fObservableSecs && fObserver) fObservableSecs->RemoveObserver(fObserver);
  fObserver = {};
  fSecBoardFilter.reset();
  fUniqueSecs.reset();
}

// ---- Lists ----

bool TfrmTransElemSec::RefreshLookup(controls::TCustomVyxLookupCombo* Combo, bool Refresh) {
  if (Combo == nullptr || Combo->ListSource() == nullptr) return false;
  if (Refresh) {
    // While this is set, lcBoardChange and lcSecChange ignore changes coming from the list being
    // refreshed. The guard resets it even if Refresh throws.
    fListUnderUpdate = Combo;
    rtl::ScopeGuard done([this] { fListUnderUpdate = nullptr; });
    // A new filtering pass begins: the first row of each code wins again.
    if (Combo == lcSec) ClearUniqueSecs();
    Combo->ListSource()->Refresh();
  }
  // At least eight rows are shown: 3 listed rows give a count of 8, and 20 give 20. A lookup that
  // sizes itself is left alone.
  if (!Combo->AutoDropDownCount()) Combo->SetDropDownCount(std::max(8, ListedCount(Combo)));
  return true;
}

// The tests run in sequence and stop mattering at the first refusal: order methods, value set,
// board parameters, then the dialog's handler. The handler therefore sees only boards that passed
// the rest, and it has the last word.
void TfrmTransElemSec::BoardAcceptable(table::TVyxRecord* Row, bool& Accept) {
  Accept = fOrderMethods->Match(BoardOrderMethods(Row));
  TdlgBaseHB* dialog = Dialog();
  if (Accept && ValueSet && dialog->ValueSetsUsed()) {
    const marketdata::TValueList* list = ValueSet->GetList(Row->GetDataC(cBoardsID).ToString());
    // Only a list that exists and is empty rules the board out. A board without a list is kept.
    if (list && list->Empty()) Accept = false;
  }
  if (Accept && fBoardsFilter) Accept = fBoardsFilter->Match(Row);
  if (Accept && BoardsAccept) BoardsAccept(nullptr, Row, Accept);
}

// When the security was chosen first, a board must also trade it. With security S chosen, board B1
// stays only if the securities table has a row for the key (B1, S), in that order.
void TfrmTransElemSec::FilterBoard(table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
  BoardAcceptable(Row, Accept);
  if (!Accept || fSelectionMode != smSecThenBoard) return;
  table::TVyxTable* secs = StoreTable("SECURITIES");
  const table::TVyxRowValues key{Row->GetDataC(cBoardsID), lcSec->KeyValue()};
  Accept = secs->DefaultView()->Find(key) >= 0;
}

void TfrmTransElemSec::SecurityAccepted(table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
  FilterRecord(this, Row, Accept);
}

// The duplicate test comes last on purpose: a row refused by an earlier test must not claim its
// code, or the security would vanish although another board's row is acceptable.
void TfrmTransElemSec::FilterRecord(QObject*, table::TVyxRecord* Row, bool& Accept) {
  Accept = fSecBoardFilter && fSecBoardFilter->Match(Row);
  if (Accept && fUseValueSets) {
    const rtl::Variant in = Row->GetDataC(cSecsInValueSet);
    Accept = !in.IsEmpty() && !in.IsNull() && in.ToBoolean();
  }
  if (Accept && SecurityAccept) SecurityAccept(nullptr, Row, Accept);
  if (!Accept || !fUniqueSecs) return;
  // One hash of the code per row: the slot is made empty when the code is new.
  table::TVyxRecord*& first = (*fUniqueSecs)[Row->GetDataC(cSecsSecCode).ToString()];
  // If code S is listed on B1 and then on B2, the B1 row takes the slot and the B2 row is refused.
  // Asking about the B1 row again still accepts it, as the slot holds that very row.
  if (first == nullptr)
    first = Row;
  else if (first != Row)
    Accept = false;
}

void TfrmTransElemSec::ClearUniqueSecs() {
  if (!fUniqueSecs) return;
  // The next pass lists about as many codes: keeping the room spares a
  // rehash at each growth step on every board change.
  const qsizetype listed = fUniqueSecs->size();
  fUniqueSecs->clear();
  fUniqueSecs->reserve(listed);
}

// Uses BoardAcceptable and not FilterBoard, so the boards are not narrowed to those of the chosen
// security. Otherwise choosing one security would shrink the security list itself.
void TfrmTransElemSec::FillBoardList(table::TVyxParam* Param) {
  table::TVyxView* boards = StoreTable("BOARDS")->DefaultView();
  for (int i = 0; i < boards->Records()->Count(); ++i) {
    table::TVyxRecord* row = boards->Records()->GetItem(i);
    bool accept = true;
    BoardAcceptable(row, accept);
    if (accept) Param->Items()->Add()->SetValue(row->GetDataC(cBoardsID));
  }
}

void TfrmTransElemSec::UpdateSecurityFilter() {
  // This criterion is added here but not taken away, so external securities have to be switched on
  // before the first call.
  if (!fShowExternalSecurities) {
    table::TVyxParam* external = fSecurityParams->Need(QStringLiteral("SYS_EXTERNALSECURITY"));
    external->SetRelation(table::prEN);
  }
  // The security list's criterion is the table's own column, whatever the
  // transaction field of the board is called.
  table::TVyxParam* board = fSecurityParams->Need(kSecBoard);
  board->Freeze();
  {
    // The inner block ends the freeze before the filter reads the parameters below, and the guard
    // ends it even if filling the list throws.
    rtl::ScopeGuard unfreeze([board] { board->Unlock(); });
    board->SetRelation(table::prEQ);
    // Without a chosen board the securities of all acceptable boards are listed: with B1 and B2
    // acceptable, both become items of the criterion. Once B1 is chosen, B1 alone is its value.
    if (fSelectionMode != smBoardThenSec && !KeyChosen(lcBoard)) {
      board->SetValue(rtl::Variant::Null());
      // The items of the previous update must go first, or the boards would pile up with each
      // call.
      board->Items()->Clear();
      FillBoardList(board);
    } else {
      board->SetValue(lcBoard->KeyValue());
    }
  }
  fSecBoardFilter->Setup(fSecurityParams.get());
  ClearUniqueSecs();
  // A lookup with nothing to offer is disabled. During initialisation RefreshLookup returns false
  // and the enabled state is left as it is.
  if (RefreshLookup(lcSec, true)) lcSec->setEnabled(fSelfEnabled && ListedCount(lcSec) > 0);
}

// ---- Selection ----

TSecBoardSelectionMode TfrmTransElemSec::UpdateSelectionMode() {
  // The previous mode is returned because both callers decide from the transition, not from the
  // new mode alone, whether the boards need refiltering.
  const TSecBoardSelectionMode old = fSelectionMode;
  TSecBoardSelectionMode mode = smAny;
  // The board takes precedence: if a security is chosen first and a board after it, the mode moves
  // from smSecThenBoard to smBoardThenSec.
  if (lcBoard->CurrentRow())
    mode = smBoardThenSec;
  else if (lcSec->CurrentRow())
    mode = smSecThenBoard;
  // The handler may replace the computed mode, so it is called before the mode is stored.
  if (OnUpdateSelectionMode) OnUpdateSelectionMode(this, mode);
  fSelectionMode = mode;
  return old;
}

void TfrmTransElemSec::NotifySecurityChanged() {
  // Tells a BoardChanged in progress that the dialog has already been notified.
  fSecurityChangedCalled = true;
  const TSecBoardSelectionMode old = UpdateSelectionMode();
  // The board list depends on the security only in smSecThenBoard, so it is refiltered when that
  // mode is entered, left or kept. Within a board change that leaves the mode alone, the refresh
  // is skipped.
  if ((old == smSecThenBoard || fSelectionMode == smSecThenBoard) && !(fBoardChanging && old == fSelectionMode))
    RefreshLookup(lcBoard, true);
  table::TVyxRecord* sec = lcSec->CurrentRow();
  // Without a board the dialog gets null even if a security is chosen: the listed row is then
  // merely the first one accepted for its code and may belong to a board nobody picked.
  Dialog()->SecurityChanged(sec && lcBoard->CurrentRow() ? sec : nullptr);
}

void TfrmTransElemSec::lcBoardChange() {
  // Changes caused by refreshing this very list or by closing the dialog are not user choices and
  // are not passed on.
  if (fListUnderUpdate == lcBoard || fFinalizing) return;
  Dialog()->BoardChanged(lcBoard->CurrentRow());
}

void TfrmTransElemSec::lcSecChange() {
  if (fListUnderUpdate == lcSec || fFinalizing) return;
  NotifySecurityChanged();
}

void TfrmTransElemSec::BoardChanged(table::TVyxRecord* BoardRow) {
  TfrmBaseTransElem::BoardChanged(BoardRow);
  fBoardChanging = true;
  // Cleared here and checked at the end: choosing a default security below may already have
  // notified the dialog, and the final call covers the case in which nothing did.
  fSecurityChangedCalled = false;
  rtl::ScopeGuard done([this] { fBoardChanging = false; });
  const TSecBoardSelectionMode old = UpdateSelectionMode();
  // Has to follow UpdateSelectionMode, since the security criterion depends on the new mode.
  UpdateSecurityFilter();
  // Picking a board after a security ends the narrowing by that security, so the other acceptable
  // boards come back into the list.
  if ((old == smSecThenBoard || fSelectionMode == smSecThenBoard) && old != fSelectionMode)
    RefreshLookup(lcBoard, true);
  // No default is chosen during initialisation, nor when the security came first, since the user's
  // own choice must survive the choice of a board.
  if (!Dialog()->Initializing() && fSelectionMode == smBoardThenSec && old != smSecThenBoard)
    SelectDefaultSecurity(false);
  if (!fSecurityChangedCalled) NotifySecurityChanged();
}

// Tries the value set's default for the current board, then a list with a single row. If both
// fail, ClearWhenNone decides whether the present choice is dropped: DisplayParams asks for that,
// BoardChanged does not.
void TfrmTransElemSec::SelectDefaultSecurity(bool ClearWhenNone) {
  rtl::Variant candidate;
  if (ValueSet && ValueSet->HasDefaults()) candidate = ValueSet->GetDefault(Dialog()->CurrentBoard());
  if (Assigned(candidate) && ChooseKey(lcSec, candidate)) {
    lcSec->setEnabled(fSelfEnabled);
    return;
  }
  const int listed = ListedCount(lcSec);
  if (listed == 1) {
    lcSec->SetKeyValue(lcSec->ListSource()->Records()->GetItem(0)->GetDataC(cSecsSecCode));
    lcSec->setEnabled(fSelfEnabled);
    return;
  }
  if (ClearWhenNone) {
    lcSec->SetKeyValue(rtl::Variant());
    // With three securities listed the lookup is empty but enabled; with none it is disabled. A
    // single one was handled above.
    lcSec->setEnabled(fSelfEnabled && listed > 1);
  }
}

void TfrmTransElemSec::CompleteBoardChoice() {
  // A board already chosen is kept, and a dialog that permits empty lookups is not pressed for
  // one.
  if (lcBoard->ListSource() == nullptr || KeyChosen(lcBoard) || fEnableEmptyLookups) return;
  // A single remaining board is taken without asking. Otherwise the list is opened, but only on a
  // visible lookup, so preparing a hidden dialog opens nothing.
  if (ListedCount(lcBoard) == 1)
    lcBoard->SetKeyValue(lcBoard->ListSource()->Records()->GetItem(0)->GetDataC(cBoardsID));
  else if (lcBoard->isVisible())
    lcBoard->DropDown();
}

void TfrmTransElemSec::lcSecExit() { CompleteBoardChoice(); }

void TfrmTransElemSec::lcSecCloseUp(bool Accept) {
  // A list closed without accepting leaves the board as it was.
  if (Accept) CompleteBoardChoice();
}

void TfrmTransElemSec::lcSecDblClick() {
  if (ValueSet) Dialog()->EditValueSet(ValueSet);
}

void TfrmTransElemSec::lcBoardDblClick() { Dialog()->EditValueSets(nullptr); }

// ---- Parameters ----

void TfrmTransElemSec::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  TdlgBaseHB* dialog = Dialog();
  table::TVyxParam* p = Params ? Params->Find(fSecBoardParamName) : nullptr;
  rtl::Variant board = p ? p->Value() : rtl::Variant();
  if (Assigned(board)) {
    const uint32_t methods = BoardOrderMethods(board.ToString());
    // Clearing the caller's parameters also drops the security passed with the board, so the code
    // below goes on to a default security.
    if (methods != 0 && !fOrderMethods->Match(methods)) {
      // A board the order cannot use: nothing passed holds for it.
      Params->Clear();
      board = rtl::Variant();
    }
  }
  if (Assigned(board)) {
    if (ChooseKey(lcBoard, board)) lcBoard->setEnabled(fSelfEnabled);
  } else if (ListedCount(lcBoard) == 1 && !fEnableEmptyLookups) {
    lcBoard->SetKeyValue(lcBoard->ListSource()->Records()->GetItem(0)->GetDataC(cBoardsID));
    lcBoard->setEnabled(fSelfEnabled);
  } else {
    lcBoard->SetKeyValue(rtl::Variant());
  }

  table::TVyxParam* s = Params ? Params->Find(kSecCode) : nullptr;
  const rtl::Variant sec = s ? s->Value() : rtl::Variant();
  if (!Assigned(sec)) {
    SelectDefaultSecurity(true);
    return;
  }
  if (ChooseKey(lcSec, sec)) {
    lcSec->setEnabled(fSelfEnabled);
    return;
  }
  // The passed security is not listed, perhaps because the value set excludes it. If the sets are
  // in use and writable, it is added to the board's list so that it can be chosen after all.
  if (Assigned(board) && dialog->ValueSetsUsed() && ValueSet && !ValueSetStorageReadOnly()) {
    table::TVyxRecord* secRow = nullptr;
    if (table::TVyxTable* secs = StoreTable("SECURITIES")) {
      table::TVyxView* keys = secs->DefaultView();
      const int index = keys->Find(table::TVyxRowValues{board, sec});
      if (index >= 0) secRow = keys->Records()->GetItem(index);
    }
    const bool foSecTypes = dialog->GetMarketType() == table::mktFO || dialog->GetMarketType() == table::mktCommodity;
    // The entry must be of the kind the set holds: the type of the security for these two markets,
    // its code elsewhere.
    const QString key = secRow && foSecTypes ? secRow->GetDataN(QStringLiteral("FOSECTYPEID")).ToString() : sec.ToString();
    marketdata::TValueList* list = ValueSet->GetList(board.ToString());
    // Only a security that exists on this board is added, and only to an existing list that lacks
    // it.
    if (secRow && list && !list->Contains(key)) {
      list->Include(key);
      dialog->ValueSets()->Changed();
      // The board is chosen again before the security, because the security list is filtered by
      // the chosen board.
      ChooseKey(lcBoard, board);
      ChooseKey(lcSec, sec);
    }
  }
  // If the lookup does not hold the requested code after all this, it is emptied, so that no other
  // security is shown in its place.
  if (lcSec->KeyValue().ToString() != sec.ToString()) lcSec->SetKeyValue(rtl::Variant());
  lcSec->setEnabled(fSelfEnabled && ListedCount(lcSec) > 0);
}

void TfrmTransElemSec::AfterDisplayParams() {
  TfrmBaseTransElem::AfterDisplayParams();
  CompleteBoardChoice();
}

void TfrmTransElemSec::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  table::TVyxParam* board = Params->Put(fSecBoardParamName, lcBoard->KeyValue());
  connection::TIvraManager* manager = Dialog()->Manager();
  // The board is hidden where the market has only one, but its value is still among the
  // parameters.
  if (manager && manager->SingleBoardMarket()) board->SetVisible(false);
  Params->Put(kSecCode, lcSec->KeyValue());
}

bool TfrmTransElemSec::InputAccepted() {
  return TfrmBaseTransElem::InputAccepted() && Assigned(lcBoard->KeyValue()) && Assigned(lcSec->KeyValue());
}

bool TfrmTransElemSec::CanShow() {
  TdlgBaseHB* dialog = Dialog();
  const bool entering = dialog->Mode() == dmEnter || dialog->Mode() == dmPacket;
  bool result = true;
  // The checks go from the boards to the whole securities table to the filtered list, and only the
  // first failure is reported. Outside the entering modes only the securities table matters.
  if (entering && lcBoard->ListSource() && ListedCount(lcBoard) == 0) {
    NoSuitableBoardsError();
    result = false;
  } else if (table::TVyxTable* secs = StoreTable("SECURITIES"); secs == nullptr || secs->Records()->Count() == 0) {
    ShowInformation(dialog, kNoSecsAtAllMain, kNoSecsAtAllText);
    result = false;
  } else if (entering && lcSec->ListSource() && ListedCount(lcSec) == 0) {
    ShowInformation(dialog, kNoFilterSecsMain, kNoFilterSecsText);
    result = false;
  }
  if (result && entering && !KeyChosen(lcBoard) && !fDefaultBoard.isEmpty()) {
    // If the focus sits on the board lookup, it moves on, since the default has just answered that
    // question.
    if (ChooseKey(lcBoard, fDefaultBoard) && dialog->focusWidget() == lcBoard)
      lcBoard->nextInFocusChain()->setFocus();
  }
  return result;
}

void TfrmTransElemSec::SetupFocus() {
  TfrmBaseTransElem::SetupFocus();
  TdlgBaseHB* dialog = Dialog();
  // Focus that is already set, or a dialog already on screen, is left alone.
  if (dialog->focusWidget() || dialog->isVisible()) return;
  auto settled = [](controls::TCustomVyxLookupCombo* Combo) {
    // A lookup needs the user only if it is shown, enabled and without a choice. isVisibleTo is
    // used because the window is not on screen yet and isVisible would be false for its children.
    return !(Combo->isVisibleTo(Combo->window()) && Combo->isEnabled() && Combo->CurrentRow() == nullptr);
  };
  const bool boardSettled = settled(lcBoard);
  if ((boardSettled && settled(lcSec)) || !isEnabled())
    lcSec->nextInFocusChain()->setFocus();
  else if (boardSettled)
    lcBoard->nextInFocusChain()->setFocus();
  else
    lcBoard->setFocus();
}

void TfrmTransElemSec::ValueSetChanged(bool SetsUsed, marketdata::TValueSetTypes ChangedSets) {
  TfrmBaseTransElem::ValueSetChanged(SetsUsed, ChangedSets);
  // Changes to value sets other than the frame's own need no refiltering.
  if (ValueSet == nullptr || !ChangedSets.Contains(ValueSet->Id())) return;
  fUseValueSets = SetsUsed && (isEnabled() || ValueSetStorageReadOnly());
  // The boards are refreshed first, because the security criterion is built from the board chosen
  // in that list.
  RefreshLookup(lcBoard, true);
  UpdateSecurityFilter();
}

void TfrmTransElemSec::SecurityUpdated(table::TVyxRecord* Row, int Moment) {
  if (Moment != marketdata::umAfter || Row == nullptr) return;
  TdlgBaseHB* dialog = Dialog();
  table::TVyxRecord* current = dialog->CurrentSecRow();
  if (current == nullptr) return;
  // Within one table the same record object means the same security. If the observed rows live in
  // another table than the dialog's, board and code are compared instead.
  if (Row->Table() == current->Table()) {
    if (Row == current) dialog->SecurityModified();
    return;
  }
  if (Row->GetDataN(kSecBoard).ToString() == dialog->CurrentBoard() &&
      Row->GetDataN(kSecCode).ToString() == dialog->CurrentSec())
    dialog->SecurityModified();
}

}  // namespace transactions
