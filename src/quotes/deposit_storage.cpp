/*
 * Keeps the deposit and quote tables complete and linked to the principal store, through helper
 * objects bound to the tables and told of their row changes. Before a row is stored, its helper
 * fills missing columns or updates related rows; changes in the quote book pass through two
 * ordered views into the received offers. The storage object makes the helpers in an order that
 * lets later ones use earlier ones, and frees them in reverse. Links between quotes and deals are
 * queued as they arrive and applied to rows already present when the session timer fires.
 */
#include "quotes/deposit_storage.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "connection/session/facade.h"
#include "foundation/style/cell_render.h"
#include "foundation/text/message_catalogue.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/description/security_math.h"
#include "marketdata/reference/accessors.h"
#include "marketdata/render/renderers.h"
#include "quotes/deposit_terms.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/fixed/fixed.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table_column_list.h"
#include "table/view_filter.h"
#include "table/view_link.h"
#include "table/view_storage.h"

namespace quotes {

using rtl::Variant;
using table::TVyxColumn;
using table::TVyxHelperClass;
using table::TVyxRecord;
using table::TVyxTable;
using table::TVyxView;

namespace {

// Columns declared with this may be absent and leave their member null, which is why the code
// below tests such pointers before using them.
const table::TVyxColumnAttributeOptions kOptional{table::caOptional};
const table::TVyxTableAttributeOptions kOptionalTable{table::taOptional};

TDepositStorage* gInstance = nullptr;

// A column that does not exist counts as null, so callers can ask about an optional column
// directly. Row itself must not be null.
bool IsNull(TVyxRecord* Row, TVyxColumn* Column) { return !Column || Row->GetIsNullC(Column); }

// The key values must stand in the order of the table's key columns. A null table gives null, as a
// failed search does.
TVyxRecord* FindKey(TVyxTable* Table, const std::vector<Variant>& Key) {
  return Table ? Table->Records()->Find(Key) : nullptr;
}

// A null table gives a null column, so a caller that tests the column has covered the missing
// table as well.
TVyxColumn* ColumnOf(TVyxTable* Table, const QString& Name) {
  return Table ? Table->Columns()->Find(Name) : nullptr;
}

// A stored row is edited and posted around Change; a row the table has not
// stored yet (the one being inserted) is changed in place.
template <class F>
void ChangeRow(TVyxRecord* Row, F Change) {
  // The state is read once, before Edit changes it, and decides whether the edit has to be posted
  // or cancelled later.
  const bool stored = Row->State() == table::rsRegular;
  if (stored) Row->Edit();
  rtl::ScopeGuard cancel([Row, stored] {
    if (stored) Row->Cancel();
  });
  Change();
  // This disarms the guard, not the edit. From here on the guard no longer cancels the row, so it
  // covers an exception out of Change and not one out of Post.
  cancel.Cancel();
  if (stored) Row->Post();
}

}  // namespace

// Stricter than a null test: a value whose text is empty counts as none, so an empty list number
// is treated like a missing one.
bool HasValue(const Variant& V) { return !V.IsEmpty() && !V.IsNull() && !V.ToString().isEmpty(); }

// ---- TDepositTableHelper ----

TDepositTableHelper::TDepositTableHelper(TDepositStorage* aStorage)
    : table::TNamedTableHelper(aStorage->Store(), nullptr, true), fStorage(aStorage) {}

// The descriptor is built on first use and names the parent's descriptor. The helpers below follow
// the same pattern, which gives the classes a chain that matches their C++ inheritance.
const TVyxHelperClass& TDepositTableHelper::Class() {
  static const TVyxHelperClass c("TDepositTableHelper", &table::TNamedTableHelper::Class());
  return c;
}

// ---- TObservableTableHelper ----

const TVyxHelperClass& TObservableTableHelper::Class() {
  static const TVyxHelperClass c("TObservableTableHelper", &TDepositTableHelper::Class());
  return c;
}

// Tables destroyed earlier have already been taken off the list by SubjectDestroyed, so the loop
// touches just those that still exist.
TObservableTableHelper::~TObservableTableHelper() {
  for (TVyxTable* t : fObserved) {
    t->RemoveObserver(rtl::Ref<table::IVyxObserver>(this));
    t->RemoveSexton(rtl::Ref<table::IVyxSexton>(this));
  }
}

// The base call comes first because it sets fTable. Helpers that override Bind call this one
// before their own work for the same reason.
void TObservableTableHelper::Bind() {
  TDepositTableHelper::Bind();
  Observe(fTable);
}

// A table that is already observed is skipped, so its row events do not arrive twice. Both
// registrations are undone in the destructor, and a null table is ignored so that callers need not
// test the result of PrincipalTable.
void TObservableTableHelper::Observe(TVyxTable* Table) {
  if (!Table || Observes(Table)) return;
  Table->AppendObserver(rtl::Ref<table::IVyxObserver>(this));
  Table->AppendSexton(rtl::Ref<table::IVyxSexton>(this));
  fObserved.push_back(Table);
}

bool TObservableTableHelper::Observes(const TVyxTable* Table) const {
  return std::find(fObserved.begin(), fObserved.end(), Table) != fObserved.end();
}

// Turns the table library's notifications into two calls: the prepare step becomes BeforeRowStore,
// where a helper may still change the row, and the confirm step becomes AfterRowStore. Every other
// action is ignored.
void TObservableTableHelper::DataChanged(table::TNotification& N) {
  // A new row is the target of its record list's insert; an edited row is
  // itself the sender of its update.
  switch (N.Action) {
    case table::acPrepareInsert:
    case table::acConfirmInsert: {
      if (!N.Target) return;
      auto* row = static_cast<TVyxRecord*>(N.Target);
      // The sender must be the table's own record list, so an insert reported by some other list
      // is not taken for a new row.
      if (!Observes(row->Table()) || N.Sender != row->Table()->Records()) return;
      if (N.Action == table::acPrepareInsert) BeforeRowStore(row, rowInsert);
      else AfterRowStore(row, rowInsert);
      return;
    }
    case table::acPrepareUpdate:
    case table::acConfirmUpdate: {
      // An update that names a target is not the row's own update and is ignored.
      if (N.Target) return;
      auto* row = static_cast<TVyxRecord*>(N.Sender);
      // A row owned by anything but its table's record list is passed over.
      if (!Observes(row->Table()) || row->Owner() != row->Table()->Records()) return;
      if (N.Action == table::acPrepareUpdate) BeforeRowStore(row, rowUpdate);
      else AfterRowStore(row, rowUpdate);
      return;
    }
    default: return;
  }
}

// Called for any observed table. The bound table clears fTable; another one is reported to the
// subclass, which must drop the pointers it keeps into it.
void TObservableTableHelper::SubjectDestroyed(void* Sender) {
  auto it = std::find(fObserved.begin(), fObserved.end(), static_cast<TVyxTable*>(Sender));
  if (it == fObserved.end()) return;
  TVyxTable* gone = *it;
  // Taken off the list before anything else, so the destructor will not try to unregister from a
  // table that is gone. Afterwards the pointer is used for comparison and to tell the subclass
  // which table it was.
  fObserved.erase(it);
  if (gone == fTable) fTable = nullptr;
  else ObservedTableDestroyed(gone);
}

// ---- TBoardsTable ----

const TVyxHelperClass& TBoardsTable::Class() {
  using S = TBoardsTable;
  // Each Column call ties a member to a column by name. BOARDID and BOARDNAME are required, while
  // ORDERMETHODS may be missing from the table.
  static const TVyxHelperClass c = TVyxHelperClass("TBoardsTable", &TObservableTableHelper::Class())
                                       .Table(QStringLiteral("DEPOSIT_BOARD"), kOptionalTable)
                                       .Column<S>(&S::cBoardID, QStringLiteral("BOARDID"))
                                       .Column<S>(&S::cBoardName, QStringLiteral("BOARDNAME"))
                                       .Column<S>(&S::cOrderMethods, QStringLiteral("ORDERMETHODS"), kOptional);
  return c;
}

// Keeps pointers to the principal BOARDS table and its two columns, so that storing a board row
// needs no lookup by name. Each pointer stays null when its table or column does not exist.
void TBoardsTable::Bind() {
  TObservableTableHelper::Bind();
  fHbBoards = fStorage->PrincipalTable(QStringLiteral("BOARDS"));
  cHbBoardName = ColumnOf(fHbBoards, QStringLiteral("BOARDNAME"));
  cHbOrderMethods = ColumnOf(fHbBoards, QStringLiteral("ORDERMETHODS"));
  // Only heard for its destruction: its rows are read, not completed.
  Observe(fHbBoards);
}

// All three pointers are dropped together; from then on FindKey gets a null table and board rows
// are stored as they come.
void TBoardsTable::ObservedTableDestroyed(TVyxTable* Table) {
  if (Table != fHbBoards) return;
  fHbBoards = nullptr;
  cHbBoardName = cHbOrderMethods = nullptr;
}

void TBoardsTable::BeforeRowStore(TVyxRecord* Row, TRowAction Action) {
  // Rows of the principal BOARDS table arrive here as well, because that table is observed too.
  // They must not be changed.
  if (Row->Table() != fTable || !cBoardID) return;
  TVyxRecord* board = FindKey(fHbBoards, {Variant(table::AsString(Row, cBoardID))});
  if (!board) return;  // the configured order methods stay
  // The action is not tested, so an update copies the principal board's name and order methods
  // again, just as an insert does.
  if (cBoardName && cHbBoardName) Row->SetDataC(cBoardName, board->GetDataC(cHbBoardName));
  if (cOrderMethods && cHbOrderMethods) Row->SetDataC(cOrderMethods, board->GetDataC(cHbOrderMethods));
}

// ---- TDepositSecsTable ----

const TVyxHelperClass& TDepositSecsTable::Class() {
  using S = TDepositSecsTable;
  static const TVyxHelperClass c = TVyxHelperClass("TDepositSecsTable", &TObservableTableHelper::Class())
                                       .Table(QStringLiteral("DEPOSIT_SEC"), kOptionalTable)
                                       .Column<S>(&S::cSecBoard, QStringLiteral("SECBOARD"))
                                       .Column<S>(&S::cSecCode, QStringLiteral("SECCODE"))
                                       .Column<S>(&S::cCurrencyID, QStringLiteral("CURRENCYID"), kOptional)
                                       .Column<S>(&S::cRepoTerm, QStringLiteral("REPOTERM"), kOptional)
                                       .Column<S>(&S::cRepoTermName, QStringLiteral("REPOTERMNAME"), kOptional)
                                       .Column<S>(&S::cSettleDate2, QStringLiteral("SETTLEDATE2"), kOptional);
  return c;
}

// Turns SETTLEDATE2 into a column that is worked out at reading time when the table allows it. The
// test for caDontStore also stops a second run from setting it up again.
void TDepositSecsTable::Bind() {
  TObservableTableHelper::Bind();
  // The table library changes a layout only while the table holds no rows;
  // a table that already has rows keeps reading its own value.
  if (!cSettleDate2 || cSettleDate2->Attributes().Contains(table::caDontStore) || fTable->Records()->Count() > 0)
    return;
  // Added to the attributes the column already has, so none of those are lost. From here on a read
  // goes to GetSettleDate2 and not to the stored row.
  table::TVyxAttributes attributes = cSettleDate2->Attributes();
  attributes.Include(table::caCalculated);
  attributes.Include(table::caDontStore);
  cSettleDate2->SetAttributes(attributes);
  cSettleDate2->SetOnGetValue(rtl::MakeDelegate(this, &TDepositSecsTable::GetSettleDate2));
}

// Reads the date from the principal SECURITIES row of the same board and code. The table is looked
// up at every read and no pointer is kept, so its destruction needs no handling.
void TDepositSecsTable::GetSettleDate2(TVyxColumn*, TVyxRecord* Row, Variant& Value) {
  // Set first, so each early exit and a security that is not found give null.
  Value = Variant::Null();
  TVyxTable* secs = fStorage->PrincipalTable(QStringLiteral("SECURITIES"));
  TVyxColumn* date = ColumnOf(secs, QStringLiteral("SETTLEDATE2"));
  if (!date || !cSecBoard || !cSecCode) return;
  if (TVyxRecord* sec = FindKey(secs, {Row->GetDataC(cSecBoard), Row->GetDataC(cSecCode)})) Value = sec->GetDataC(date);
}

// The key order is board first, then security code.
TVyxRecord* TDepositSecsTable::Find(const QString& Board, const QString& Sec) const {
  return FindKey(fTable, {Variant(Board), Variant(Sec)});
}

// Derives the REPO term from the board's display text, kept in the column named after SECBOARD
// with ".TEXT" added. Without that column the row is stored unchanged.
void TDepositSecsTable::BeforeRowStore(TVyxRecord* Row, TRowAction) {
  if (Row->Table() != fTable || !cSecBoard) return;
  TVyxColumn* boardName = fTable->Columns()->Find(cSecBoard->Name() + QStringLiteral(".TEXT"));
  if (!boardName) return;
  // Either missing value is reason enough to parse. A row that has both is left alone, so terms
  // that came with the data are not replaced.
  const bool wantsTerm = (cRepoTerm && IsNull(Row, cRepoTerm)) || (cRepoTermName && IsNull(Row, cRepoTermName));
  if (!wantsTerm) return;
  int days = 0;
  QString name;
  // A text from which no term can be read leaves both columns as they were.
  if (!ParseTerm(table::AsString(Row, boardName), days, name)) return;
  // Both columns are written even if just one was null, so the number of days and the name come
  // from the same text.
  if (cRepoTerm) Row->SetDataC(cRepoTerm, Variant(days));
  if (cRepoTermName) Row->SetDataC(cRepoTermName, Variant(name));
}

// ---- TDepositsTable ----

const TVyxHelperClass& TDepositsTable::Class() {
  using S = TDepositsTable;
  // The parent is the plain helper and not the observing one, so storing a deposit row triggers no
  // code here; the class serves lookups.
  static const TVyxHelperClass c =
      TVyxHelperClass("TDepositsTable", &TDepositTableHelper::Class())
          .Table(QStringLiteral("DEPOSIT"), kOptionalTable)
          .Column<S>(&S::cDepositNo, QStringLiteral("DEPOSITNO"))
          .Column<S>(&S::cSecCode, QStringLiteral("SECCODE"))
          .Column<S>(&S::cCurrencyID, QStringLiteral("CURRENCYID"))
          .Column<S>(&S::cFirmID, QStringLiteral("FIRMID"))
          .Column<S>(&S::cBankAccID, QStringLiteral("BANKACCID"))
          .Column<S>(&S::cStartDate, QStringLiteral("STARTDATE"))
          .Column<S>(&S::cEndDate, QStringLiteral("ENDDATE"))
          .Column<S>(&S::cInitialValue, QStringLiteral("INITIALVALUE"))
          .Column<S>(&S::cInitialPrice, QStringLiteral("INITIALPRICE"))
          .Column<S>(&S::cCurrentValue, QStringLiteral("CURRENTVALUE"))
          .Column<S>(&S::cCurrentPrice, QStringLiteral("CURRENTPRICE"))
          .Column<S>(&S::cReturnValue, QStringLiteral("RETURNVALUE"))
          .Column<S>(&S::cDepositRateType, QStringLiteral("DEPOSITRATETYPE"), kOptional);
  return c;
}

TVyxRecord* TDepositsTable::FindDeposit(int64_t DepositNo) const {
  return FindKey(fTable, {Variant(DepositNo)});
}

// Answers false for an unknown deposit and for a table without the rate type column, so the order
// entry stays available when the type cannot be told. The type must be exactly L.
bool TDepositsTable::FloatingRateDeposit(int64_t DepositNo) const {
  TVyxRecord* deposit = FindDeposit(DepositNo);
  return deposit && cDepositRateType && table::AsString(deposit, cDepositRateType) == QLatin1String("L");
}

// ---- TCpListTable ----

const TVyxHelperClass& TCpListTable::Class() {
  using S = TCpListTable;
  static const TVyxHelperClass c = TVyxHelperClass("TCpListTable", &TObservableTableHelper::Class())
                                       .Table(QStringLiteral("CPLIST"), kOptionalTable)
                                       .Column<S>(&S::cCpListID, QStringLiteral("CPLISTID"))
                                       .Column<S>(&S::cName, QStringLiteral("NAME"))
                                       .Column<S>(&S::cType, QStringLiteral("TYPE"))
                                       .Column<S>(&S::cStatus, QStringLiteral("STATUS"))
                                       .Column<S>(&S::cFirmDenyCpList, QStringLiteral("FIRMDENYCPLIST"));
  return c;
}

TVyxRecord* TCpListTable::Find(int64_t CpListID) const { return FindKey(fTable, {Variant(CpListID)}); }

void TCpListTable::BeforeRowStore(TVyxRecord* Row, TRowAction Action) {
  // An inserted list is no rename. The call comes in the prepare step, so the listener runs before
  // the row's update has been confirmed.
  if (Row->Table() != fTable || Action != rowUpdate || !cName) return;
  // Compares the name before the edit with the one about to be stored, so changes to other columns
  // of the list do not make the windows update.
  if (Row->GetOldC(cName).ToString() == table::AsString(Row, cName)) return;
  // The windows of the lists' members show list names: the quotes module
  // asks them to update.
  if (fStorage->OnCpListRenamed) fStorage->OnCpListRenamed();
}

// Moves a firm's deny mark from its previous list to its new one. Callers pass null for a side
// that does not apply, as an inserted firm has no previous list.
void TCpListTable::SetDenyCpList(const Variant& PrevCpListID, const Variant& NewCpListID) {
  if (!fTable || !cFirmDenyCpList) return;
  // Both rows change while the controls are frozen, and the guard unlocks them even if one of the
  // changes throws.
  fTable->FreezeControls();
  rtl::ScopeGuard unlock([this] { fTable->UnlockControls(); });
  const auto mark = [this](const Variant& ListID, const Variant& Value) {
    if (!HasValue(ListID)) return;
    // A list that has not been loaded is passed over without an error.
    TVyxRecord* list = FindKey(fTable, {ListID});
    if (!list) return;
    ChangeRow(list, [&] { list->SetDataC(cFirmDenyCpList, Value); });
  };
  // The order matters when both are the same list: with 5 and 5 the mark is first cleared and then
  // set again, so the list ends up marked. The other way round it would lose its mark.
  mark(PrevCpListID, Variant::Null());
  mark(NewCpListID, Variant(true));
}

// ---- TCpListFirmTable ----

const TVyxHelperClass& TCpListFirmTable::Class() {
  using S = TCpListFirmTable;
  static const TVyxHelperClass c = TVyxHelperClass("TCpListFirmTable", &TDepositTableHelper::Class())
                                       .Table(QStringLiteral("CPLIST_FIRM"), kOptionalTable)
                                       .Column<S>(&S::cCpListID, QStringLiteral("CPLISTID"));
  return c;
}

// ---- TQuoteFirmsTable ----

const TVyxHelperClass& TQuoteFirmsTable::Class() {
  using S = TQuoteFirmsTable;
  static const TVyxHelperClass c = TVyxHelperClass("TQuoteFirmsTable", &TObservableTableHelper::Class())
                                       .Table(QStringLiteral("QUOTE_FIRM"), kOptionalTable)
                                       .Column<S>(&S::cFirmID, QStringLiteral("FIRMID"))
                                       .Column<S>(&S::cCpListID, QStringLiteral("CPLISTID"));
  return c;
}

// Passes the firm's old and new list to the lists' helper, so the deny marks follow the firm. An
// update that leaves the list unchanged comes through here as well and ends with the same mark.
void TQuoteFirmsTable::BeforeRowStore(TVyxRecord* Row, TRowAction Action) {
  if (Row->Table() != fTable || !cCpListID || !fStorage->CpLists()) return;
  // GetOldC gives the value before the edit; a new row has none, so null stands for "no previous
  // list".
  const Variant prev = Action == rowUpdate ? Row->GetOldC(cCpListID) : Variant::Null();
  fStorage->CpLists()->SetDenyCpList(prev, Row->GetDataC(cCpListID));
}

// Zero stands for a firm that is not in the table and for a table without the list column, so
// callers must not take zero for a list number.
int64_t TQuoteFirmsTable::FindCpListID(const QString& FirmID) const {
  TVyxRecord* firm = FindKey(fTable, {Variant(FirmID)});
  return firm && cCpListID ? table::AsInt64(firm, cCpListID) : 0;
}

// ---- TQuoteRowsTable, TQuotesTable, TQuoteBookTable ----

namespace {

// Adds the columns that QUOTE and QUOTEBOOK have in common. H is the final helper class, whose
// member pointers are bound, and the same descriptor is returned so that the caller can add more
// columns to it.
template <class H>
TVyxHelperClass& QuoteColumns(TVyxHelperClass& C) {
  return C.Column<H>(&H::cSecCode, QStringLiteral("SECCODE"))
      .template Column<H>(&H::cQuoteNo, QStringLiteral("QUOTENO"))
      .template Column<H>(&H::cPrice, QStringLiteral("PRICE"))
      .template Column<H>(&H::cBuySell, QStringLiteral("BUYSELL"))
      .template Column<H>(&H::cStatus, QStringLiteral("STATUS"))
      .template Column<H>(&H::cFirmID, QStringLiteral("FIRMID"))
      .template Column<H>(&H::cQuoteType, QStringLiteral("QUOTETYPE"))
      .template Column<H>(&H::cIsOpenRepo, QStringLiteral("ISOPENREPO"))
      .template Column<H>(&H::cOpenRepoEvergreenTerm, QStringLiteral("OPENREPOEVERGREENTERM"), kOptional)
      .template Column<H>(&H::cBenchmarkID, QStringLiteral("BENCHMARKID"), kOptional)
      .template Column<H>(&H::cFloatingRate, QStringLiteral("FLOATINGRATE"), kOptional)
      .template Column<H>(&H::cBenchmarkValue, QStringLiteral("BENCHMARKVALUE"), kOptional);
}

}  // namespace

// Names no table of its own: it is the shared parent of the two quote helpers, and they supply the
// table and the columns.
const TVyxHelperClass& TQuoteRowsTable::Class() {
  static const TVyxHelperClass c("TQuoteRowsTable", &TObservableTableHelper::Class());
  return c;
}

void TQuoteRowsTable::Bind() {
  TObservableTableHelper::Bind();
  if (!fTable || !cBuySell) return;
  // The text the grid shows for the direction gets the edition's formatter
  // and renderer, found by their qualified names; without them it has none.
  TVyxColumn* display = fTable->Columns()->Find(cBuySell->Name() + QStringLiteral(".TEXT"));
  // Without a text column the direction column itself is the one shown, so it gets the formatter
  // and the renderer.
  if (!display) display = cBuySell;
  const rtl::Ref<rtl::IInterface> formatter =
      marketdata::CreateColumnObject(QStringLiteral("kvFormat.TBuySellFormatter"), display);
  if (auto* format = dynamic_cast<table::IVyxFormat*>(formatter.get()))
    display->SetFormatter(rtl::Ref<table::IVyxFormat>(format));
  // The Ref owns the object until the column takes it. The cast merely checks that it is a
  // renderer, and an object of another kind, or none at all, leaves the column as it was.
  const rtl::Ref<rtl::IInterface> renderer =
      marketdata::CreateColumnObject(QStringLiteral("kvVyxFormat.TKVBuySellRenderer"), display);
  if (dynamic_cast<foundation::IVyxRender*>(renderer.get())) display->SetRenderer(renderer);
}

// Fills the floating rate columns of a new quote and touches null values alone, so data that came
// with the quote wins. A quote with a benchmark and a null FLOATINGRATE gets Y and the benchmark's
// value; one without a benchmark gets N and no value.
void TQuoteRowsTable::BeforeRowStore(TVyxRecord* Row, TRowAction Action) {
  if (Row->Table() != fTable || Action != rowInsert || !cBenchmarkID) return;
  const bool floating = !IsNull(Row, cBenchmarkID);
  if (cFloatingRate && IsNull(Row, cFloatingRate))
    Row->SetDataC(cFloatingRate, Variant(floating ? QStringLiteral("Y") : QStringLiteral("N")));
  // An unknown benchmark gives zero from BenchmarkValue, so the column then holds zero and not
  // null.
  if (floating && cBenchmarkValue && IsNull(Row, cBenchmarkValue))
    Row->SetDataC(cBenchmarkValue, Variant(fStorage->BenchmarkValue(table::AsString(Row, cBenchmarkID))));
}

TVyxRecord* TQuoteRowsTable::Find(int64_t QuoteNo) const { return FindKey(fTable, {Variant(QuoteNo)}); }

const TVyxHelperClass& TQuotesTable::Class() {
  using S = TQuotesTable;
  // QuoteColumns needs a descriptor it can change, so one is built inside the lambda and handed
  // over finished to the constant static.
  static const TVyxHelperClass c = [] {
    TVyxHelperClass k("TQuotesTable", &TQuoteRowsTable::Class());
    k.Table(QStringLiteral("QUOTE"), kOptionalTable);
    QuoteColumns<S>(k)
        .Column<S>(&S::cSecBoard, QStringLiteral("SECBOARD"))
        .Column<S>(&S::cUserID, QStringLiteral("USERID"))
        .Column<S>(&S::cTrdAccID, QStringLiteral("TRDACCID"))
        .Column<S>(&S::cClientCode, QStringLiteral("CLIENTCODE"))
        .Column<S>(&S::cBrokerRef, QStringLiteral("BROKERREF"))
        .Column<S>(&S::cExtRef, QStringLiteral("EXTREF"));
    return k;
  }();
  return c;
}

const TVyxHelperClass& TQuoteBookTable::Class() {
  static const TVyxHelperClass c = [] {
    // The quote book has the shared columns and no others, so this descriptor ends where the one
    // for QUOTE goes on.
    TVyxHelperClass k("TQuoteBookTable", &TQuoteRowsTable::Class());
    k.Table(QStringLiteral("QUOTEBOOK"), kOptionalTable);
    QuoteColumns<TQuoteBookTable>(k);
    return k;
  }();
  return c;
}

// ---- TQuoteSecsTable ----

const TVyxHelperClass& TQuoteSecsTable::Class() {
  using S = TQuoteSecsTable;
  static const TVyxHelperClass c = TVyxHelperClass("TQuoteSecsTable", &TObservableTableHelper::Class())
                                       .Table(QStringLiteral("QUOTE_SEC"), kOptionalTable)
                                       .Column<S>(&S::cSecBoard, QStringLiteral("SECBOARD"))
                                       .Column<S>(&S::cSecCode, QStringLiteral("SECCODE"))
                                       .Column<S>(&S::cSecName, QStringLiteral("SECNAME"), kOptional)
                                       .Column<S>(&S::cShortName, QStringLiteral("SHORTNAME"), kOptional)
                                       .Column<S>(&S::cFaceValue, QStringLiteral("FACEVALUE"), kOptional)
                                       .Column<S>(&S::cFaceUnit, QStringLiteral("FACEUNIT"), kOptional)
                                       .Column<S>(&S::cCurrencyID, QStringLiteral("CURRENCYID"), kOptional)
                                       .Column<S>(&S::cDecimals, QStringLiteral("DECIMALS"), kOptional)
                                       .Column<S>(&S::cLotSize, QStringLiteral("LOTSIZE"), kOptional)
                                       .Column<S>(&S::cMinStep, QStringLiteral("MINSTEP"), kOptional)
                                       .Column<S>(&S::cSecType, QStringLiteral("SECTYPE"), kOptional);
  return c;
}

// Updates are left out: a security is created when its row first appears in QUOTE_SEC, not each
// time the row changes.
void TQuoteSecsTable::BeforeRowStore(TVyxRecord* Row, TRowAction Action) {
  if (Row->Table() == fTable && Action == rowInsert) CreateMissingSecurity(Row);
}

// The row may belong to any table, so the caller says which of its columns hold the board and the
// code. Values are compared as text in a pass over the default view, so the cost grows with the
// number of rows.
bool TQuoteSecsTable::ContainsSecurity(TVyxRecord* Row, TVyxColumn* SecBoard, TVyxColumn* SecCode) const {
  if (!fTable || !Row || !SecBoard || !SecCode) return false;
  const QString board = table::AsString(Row, SecBoard), code = table::AsString(Row, SecCode);
  table::TVyxViewRecords* rows = fTable->DefaultView()->Records();
  for (int i = 0; i < rows->Count(); ++i)
    if (table::AsString(rows->GetItem(i), cSecBoard) == board && table::AsString(rows->GetItem(i), cSecCode) == code)
      return true;
  return false;
}

// The same search by board alone, which stops at the first security on that board.
bool TQuoteSecsTable::ContainsBoard(TVyxRecord* Row, TVyxColumn* Board) const {
  if (!fTable || !Row || !Board) return false;
  const QString board = table::AsString(Row, Board);
  table::TVyxViewRecords* rows = fTable->DefaultView()->Records();
  for (int i = 0; i < rows->Count(); ++i)
    if (table::AsString(rows->GetItem(i), cSecBoard) == board) return true;
  return false;
}

// Adds a basket security to the principal SECURITIES table when QUOTE_SEC names one that is
// missing there. Values come from the QUOTE_SEC row where it has them and from defaults elsewhere.
void TQuoteSecsTable::CreateMissingSecurity(TVyxRecord* Row) {
  const QString code = table::AsString(Row, cSecCode);
  // The security type decides when the table has that column. The code's beginning is consulted
  // just for a table without it, so a row whose type is not O is no basket whatever its code says.
  const bool basket = cSecType ? table::AsString(Row, cSecType) == QLatin1String("O")
                               : code.startsWith(QLatin1String("RFQBasket"));
  if (!basket) return;
  TVyxTable* secs = fStorage->PrincipalTable(QStringLiteral("SECURITIES"));
  if (!secs) return;
  const Variant board = Row->GetDataC(cSecBoard);
  // A security that already exists is left untouched, even if its values differ from those in
  // QUOTE_SEC.
  if (FindKey(secs, {board, Row->GetDataC(cSecCode)})) return;

  // This one code gets an ASSET value and a default lot of 1000 further down, where other baskets
  // get no ASSET and a lot of 1.
  const bool gcc = code == QLatin1String("RFQBasketGCC");
  // The QUOTE_SEC value when QUOTE_SEC has the column and the row a value
  // there, else the default.
  const auto from = [Row](TVyxColumn* Source, const Variant& Default) {
    return Source && !Row->GetIsNullC(Source) ? Row->GetDataC(Source) : Default;
  };
  // The row is detached until it is added, so the guard has to free it if anything before that
  // throws.
  TVyxRecord* sec = secs->NewRow(false);
  rtl::ScopeGuard discard([sec] { table::TVyxItem::Free(sec); });
  // A column that SECURITIES does not have is skipped, so the list of values below need not match
  // the table exactly.
  const auto put = [secs, sec](const char* Name, const Variant& Value) {
    if (TVyxColumn* column = secs->Columns()->Find(QString::fromLatin1(Name))) sec->SetDataC(column, Value);
  };
  put("SECBOARD", board);
  put("SECCODE", Variant(code));
  if (gcc) put("ASSET", Variant(QStringLiteral("RU000A0JW4Z1")));
  const QString name = from(cSecName, Variant(foundation::ConstText(code))).ToString();
  put("SECNAME", Variant(name));
  TVyxColumn* shortName = secs->Columns()->Find(QStringLiteral("SHORTNAME"));
  if (shortName) {
    const int size = shortName->Length();
    // The default is the full name cut to the column's length: with a length of 10, "RFQBasketGCC"
    // becomes "RFQBasketG". A length of zero or less means no cut, and a short name from QUOTE_SEC
    // is taken whole.
    sec->SetDataC(shortName, from(cShortName, Variant(size > 0 ? name.left(size) : name)));
  }
  put("FACEUNIT", from(cFaceUnit, Variant(QStringLiteral("RUB"))));
  // The row's own currency comes first, then the currency code of its board. If neither can be
  // found, CURRENCYID is set to null.
  Variant currency;
  if (cCurrencyID && !IsNull(Row, cCurrencyID)) {
    currency = Row->GetDataC(cCurrencyID);
  } else {
    TVyxTable* boards = fStorage->PrincipalTable(QStringLiteral("BOARDS"));
    TVyxColumn* currCode = ColumnOf(boards, QStringLiteral("CURRCODE"));
    TVyxRecord* boardRow = FindKey(boards, {board});
    currency = boardRow && currCode ? boardRow->GetDataC(currCode) : Variant::Null();
  }
  put("CURRENCYID", currency);
  put("SYS_EXTERNALSECURITY", Variant(QStringLiteral("RFQ")));
  put("SYS_INVALUESET", Variant(true));
  put("SECTYPE", from(cSecType, Variant(QStringLiteral("O"))));
  put("QUOTEBASIS", Variant(QStringLiteral("R")));
  put("FACEVALUE", from(cFaceValue, Variant(1)));
  // Four decimals are assumed when the row gives none; the default price step below is worked out
  // from this number.
  const int decimals = cDecimals && !IsNull(Row, cDecimals) ? table::AsInteger(Row, cDecimals) : 4;
  put("DECIMALS", Variant(decimals));
  // The default step is one unit of the last decimal: 10^-DECIMALS (one
  // divided by DECIMALS would give a step of 0.25 at four decimals).
  const Variant step = from(cMinStep, Variant(std::pow(10.0, -std::clamp(decimals, 0, 15))));
  // With four decimals and no MINSTEP in the row, both step columns get 0.0001. The exponent is
  // held between 0 and 15, so the default lies between 1 and 10^-15.
  put("MINSTEP", step);
  put("PRICEMINSTEP", step);
  put("LOTSIZE", from(cLotSize, Variant(gcc ? 1000 : 1)));
  // Add puts the row into the table, and the guard is disarmed after it returns. If Add throws,
  // the row is still freed here.
  secs->Records()->Add(sec);
  discard.Cancel();
  if (!fStorage->Manager()) return;
  // Told after the row is in the table, so the handler can already find the security there.
  // Without a market or a SECURITIES message the row simply stays in the table.
  if (marketdata::TZarelIface* market = fStorage->Manager()->Market())
    if (marketdata::TZarelMessage* table = market->Tables()->FindMessage(QStringLiteral("SECURITIES")))
      table->HandleNewSecurity(sec);
}

// ---- TNegdealQuoteLinkTable ----

namespace {

// NEGDEALS and TRADES use the same four column names, so one structure serves both and SetLink
// needs no knowledge of the table. For a null table all four members are null.
TNegdealQuoteLinkTable::TReferenceColumns ReferenceColumns(TVyxTable* Table) {
  TNegdealQuoteLinkTable::TReferenceColumns c;
  c.cRepoRate = ColumnOf(Table, QStringLiteral("REPORATE"));
  c.cQuoteNo = ColumnOf(Table, QStringLiteral("RFQQUOTENO"));
  c.cBasicQuote = ColumnOf(Table, QStringLiteral("BASICQUOTE"));
  c.cRepoQuote = ColumnOf(Table, QStringLiteral("REPOQUOTE"));
  return c;
}

// The row of an ordered view whose first order column equals Value.
TVyxRecord* FindInView(TVyxView* View, int64_t Value, const QString& Column) {
  if (!View) return nullptr;
  // A negative index means that no row matched. View may be null as well, which is the case when
  // its trade columns do not exist.
  const int i = View->Find({Variant(Value)}, Column);
  return i < 0 ? nullptr : View->Records()->GetItem(i);
}

}  // namespace

TNegdealQuoteLinkTable::TNegdealQuoteLinkTable(TDepositStorage* aStorage) : TObservableTableHelper(aStorage) {}

// The views have to be freed here, before the parent's destructor stops observing the trades
// table.
TNegdealQuoteLinkTable::~TNegdealQuoteLinkTable() { FreeTradeViews(); }

const TVyxHelperClass& TNegdealQuoteLinkTable::Class() {
  using S = TNegdealQuoteLinkTable;
  static const TVyxHelperClass c = TVyxHelperClass("TNegdealQuoteLinkTable", &TObservableTableHelper::Class())
                                       .Table(QStringLiteral("NEGDEALQUOTELINK"), kOptionalTable)
                                       .Column<S>(&S::cQuoteNo, QStringLiteral("QUOTENO"))
                                       .Column<S>(&S::cOrderNo, QStringLiteral("ORDERNO"));
  return c;
}

void TNegdealQuoteLinkTable::FreeTradeViews() {
  // The views belong to the trades table. Once that table is gone fTrades is null and the views
  // went with it, so freeing them again must be avoided.
  if (fTrades) {
    table::TVyxItem::Free(vTradeOrderNo);
    table::TVyxItem::Free(vTradeCporderNo);
  }
  vTradeOrderNo = vTradeCporderNo = nullptr;
}

// Prepares both sides of the linking: the columns of the deals and of the trades, and two ordered
// views that find a trade by either of its order numbers. Observing both tables also brings their
// new rows to BeforeRowStore.
void TNegdealQuoteLinkTable::Bind() {
  TObservableTableHelper::Bind();
  fNegdeals = fStorage->PrincipalTable(QStringLiteral("NEGDEALS"));
  fNegdealColumns = ReferenceColumns(fNegdeals);
  cNegdealOrderNo = ColumnOf(fNegdeals, QStringLiteral("DEALNO"));
  Observe(fNegdeals);
  fTrades = fStorage->PrincipalTable(QStringLiteral("TRADES"));
  fTradeColumns = ReferenceColumns(fTrades);
  cTradeMakerTaker = ColumnOf(fTrades, QStringLiteral("MAKERFLAG"));
  cTradeOrderNo = ColumnOf(fTrades, QStringLiteral("ORDERNO"));
  cTradeCpOrderNo = ColumnOf(fTrades, QStringLiteral("CPORDERNO"));
  Observe(fTrades);
  // Without the maker flag it cannot be told whose order number counts, so no views are made and
  // searches through them find nothing.
  if (!fTrades || !cTradeMakerTaker) return;
  TVyxColumn* flag = cTradeMakerTaker;
  // The maker's and the taker's trades, by the order they were made by.
  const auto makerTaker = [flag](TVyxColumn* Number) {
    // The predicate outlives this method, so the two column pointers are captured by value. It
    // reads the flag again for each row tested.
    return [flag, Number](TVyxView*, TVyxRecord* Row, bool& Accept) {
      const char16_t f = table::AsChar(Row, flag);
      Accept = !Row->GetIsNullC(Number) && (f == u'M' || f == u'T');
    };
  };
  // Each view is ordered by the number it is searched by, as FindInView requires. A trade with
  // both numbers and a flag of M or T stands in both views.
  if (cTradeOrderNo) vTradeOrderNo = fTrades->SelectA(QStringLiteral("ORDERNO"), QString(), makerTaker(cTradeOrderNo));
  if (cTradeCpOrderNo)
    vTradeCporderNo = fTrades->SelectA(QStringLiteral("CPORDERNO"), QString(), makerTaker(cTradeCpOrderNo));
}

void TNegdealQuoteLinkTable::ObservedTableDestroyed(TVyxTable* Table) {
  // The deal number column and the reference columns go together with the table. Links still
  // waiting for deals stay in the map, since ApplyPendingLinks tests fNegdeals first.
  if (Table == fNegdeals) {
    fNegdeals = nullptr;
    fNegdealColumns = {};
    cNegdealOrderNo = nullptr;
  } else if (Table == fTrades) {
    // The table freed its views with itself.
    vTradeOrderNo = vTradeCporderNo = nullptr;
    fTrades = nullptr;
    fTradeColumns = {};
    cTradeMakerTaker = cTradeOrderNo = cTradeCpOrderNo = nullptr;
  }
}

// The order number is the whole key of this table, so the search takes no quote number.
TVyxRecord* TNegdealQuoteLinkTable::FindOrderLink(const Variant& OrderNo) const { return FindKey(fTable, {OrderNo}); }

// Writes the quote number to a deal or a trade that has none. A row that is already linked is left
// alone and gives false, so the first link to reach it stays.
bool TNegdealQuoteLinkTable::SetLink(TVyxRecord* Row, const TReferenceColumns& Columns, int64_t QuoteNo,
                                     bool HoldNotifications) {
  if (!Row || !Columns.cQuoteNo || !Row->GetIsNullC(Columns.cQuoteNo)) return false;
  if (HoldNotifications) Row->Table()->FreezeControls();
  ChangeRow(Row, [&] {
    Row->SetDataC(Columns.cQuoteNo, Variant(QuoteNo));
    if (Columns.cRepoRate) {
      // A row without a REPO rate is marked as a basic quote and one with a rate as a REPO quote:
      // a null REPORATE gives BASICQUOTE true and REPOQUOTE false. Without the rate column neither
      // mark is written.
      const bool noRate = Row->GetIsNullC(Columns.cRepoRate);
      if (Columns.cBasicQuote) Row->SetDataC(Columns.cBasicQuote, Variant(noRate));
      if (Columns.cRepoQuote) Row->SetDataC(Columns.cRepoQuote, Variant(!noRate));
    }
  });
  return true;
}

// Links and rows may arrive in either order. A new link is queued for rows that are already there,
// while a new deal or trade looks for a link that is already there.
void TNegdealQuoteLinkTable::BeforeRowStore(TVyxRecord* Row, TRowAction Action) {
  if (Action != rowInsert) return;
  TVyxTable* table = Row->Table();
  if (table == fTable) {
    if (!cOrderNo || !cQuoteNo) return;
    const int64_t order = table::AsInt64(Row, cOrderNo), quote = table::AsInt64(Row, cQuoteNo);
    // Queued for both tables, as it is not known here which of them holds the order. A later link
    // for the same order replaces one that still waits.
    fNegdealLinks[order] = quote;
    fTradeLinks[order] = quote;
  } else if (table == fNegdeals) {
    if (!fNegdealColumns.cQuoteNo || !cNegdealOrderNo) return;
    // The deal is still being inserted, so SetLink changes it in place and the quote number is
    // stored together with the row.
    if (TVyxRecord* link = FindOrderLink(Row->GetDataC(cNegdealOrderNo)))
      SetLink(Row, fNegdealColumns, table::AsInt64(link, cQuoteNo), false);
  } else if (table == fTrades) {
    if (!cTradeMakerTaker || !cTradeOrderNo || !cTradeCpOrderNo) return;
    const char16_t flag = table::AsChar(Row, cTradeMakerTaker);
    // The link belongs to the maker's order. A maker's trade has that number in ORDERNO, a taker's
    // in CPORDERNO; a trade with any other flag is not linked.
    TVyxColumn* by = flag == u'M' ? cTradeOrderNo : flag == u'T' ? cTradeCpOrderNo : nullptr;
    if (!by) return;
    TVyxRecord* link = FindOrderLink(Row->GetDataC(by));
    if (!link || !fTradeColumns.cQuoteNo) return;
    const int64_t quote = table::AsInt64(link, cQuoteNo);
    SetLink(Row, fTradeColumns, quote, false);
    // The taker's own deal has a different order number. If order 100 is linked to quote 7 and a
    // taker's trade has CPORDERNO 100 and ORDERNO 200, the trade gets quote 7 and order 200 is
    // queued for the deals with the same quote.
    if (flag == u'T') fNegdealLinks[table::AsInt64(Row, cTradeOrderNo)] = quote;
  }
}

void TNegdealQuoteLinkTable::ApplyPendingLinks() {
  // Pending links are applied in one pass, the table's notifications held
  // back once (from its first change) when more than one link waits.
  const auto apply = [](std::map<int64_t, int64_t>& Links, TVyxTable* Table, const auto& FindRow) {
    // Decided from the number waiting at the start, before the loop begins to erase links.
    const bool hold = Links.size() > 1;
    bool held = false;
    // Unlocks only if the freeze took place, so the two calls stay paired even when no row needed
    // a change or SetLink throws.
    rtl::ScopeGuard unlock([&held, Table] {
      if (held) Table->UnlockControls();
    });
    // The loop runs over a copy because each step erases from the original map.
    const std::map<int64_t, int64_t> pending = Links;
    for (const auto& [order, quote] : pending) {
      // Erased before the row is searched for, so a link without a row is dropped and not tried at
      // every tick. A row inserted later looks for its link in BeforeRowStore.
      Links.erase(order);
      TVyxRecord* row = FindRow(order, quote);
      // Tested here as well as in SetLink, so rows that need nothing do not cause the table to be
      // frozen.
      if (!row || !row->GetIsNullC(FindRow.Columns().cQuoteNo)) continue;
      if (hold && !held) {
        Table->FreezeControls();
        held = true;
      }
      SetLink(row, FindRow.Columns(), quote, false);
    }
  };
  if (fNegdeals && fNegdealColumns.cQuoteNo && cNegdealOrderNo && !fNegdealLinks.empty()) {
    // A small structure and not a lambda, because apply needs two things from it: the search for
    // the row and the columns to write.
    struct TFind {
      TNegdealQuoteLinkTable* Self;
      TVyxRecord* operator()(int64_t Order, int64_t) const {
        return FindKey(Self->fNegdeals, {Variant(Order)});
      }
      const TReferenceColumns& Columns() const { return Self->fNegdealColumns; }
    };
    apply(fNegdealLinks, fNegdeals, TFind{this});
  }
  // The deals' pass has run by now, so links that this pass queues for the deals are applied at
  // the next call.
  if (fTrades && fTradeColumns.cQuoteNo && !fTradeLinks.empty()) {
    struct TFind {
      TNegdealQuoteLinkTable* Self;
      TVyxRecord* operator()(int64_t Order, int64_t Quote) const {
        // The maker's view is asked first. A hit there needs no further link, since the order
        // number is then the trade's own.
        if (TVyxRecord* row = FindInView(Self->vTradeOrderNo, Order, QStringLiteral("ORDERNO"))) return row;
        TVyxRecord* row = FindInView(Self->vTradeCporderNo, Order, QStringLiteral("CPORDERNO"));
        // The taker's own order then waits for its negotiated deal.
        if (row) Self->fNegdealLinks[table::AsInt64(row, Self->cTradeOrderNo)] = Quote;
        return row;
      }
      const TReferenceColumns& Columns() const { return Self->fTradeColumns; }
    };
    apply(fTradeLinks, fTrades, TFind{this});
  }
}

// ---- TReceivedOffersTable ----

TReceivedOffersTable::TReceivedOffersTable(TDepositStorage* aStorage) : TDepositTableHelper(aStorage) {}

// The handlers are released before the views they are attached to. The views belong to the book's
// table and are freed here only while it exists, so this helper has to go before the quote book's,
// as FreeHelpers sees to.
TReceivedOffersTable::~TReceivedOffersTable() {
  fViewBuyLink.reset();
  fViewSellLink.reset();
  TVyxTable* book = fStorage->QuoteBook() ? fStorage->QuoteBook()->Table() : nullptr;
  if (book) {
    table::TVyxItem::Free(fViewBuy);
    table::TVyxItem::Free(fViewSell);
  }
}

const TVyxHelperClass& TReceivedOffersTable::Class() {
  using S = TReceivedOffersTable;
  static const TVyxHelperClass c = TVyxHelperClass("TReceivedOffersTable", &TDepositTableHelper::Class())
                                       .Table(QStringLiteral("RECEIVED_OFFER"), kOptionalTable)
                                       .Column<S>(&S::cSecCode, QStringLiteral("SECCODE"))
                                       .Column<S>(&S::cQuoteNoBuy, QStringLiteral("QUOTENOBUY"))
                                       .Column<S>(&S::cQuoteNoSell, QStringLiteral("QUOTENOSELL"))
                                       .Column<S>(&S::cPriceBuy, QStringLiteral("PRICEBUY"))
                                       .Column<S>(&S::cPriceSell, QStringLiteral("PRICESELL"));
  return c;
}

// Sets up two ordered views over the quote book, listens to both and computes the first offers
// from the quotes already there.
void TReceivedOffersTable::Bind() {
  TDepositTableHelper::Bind();
  TQuoteBookTable* book = fStorage->QuoteBook();
  // Without the book the views stay null, which UpdateOffer takes as a sign to do nothing.
  if (!fTable || !book || !book->Table()) return;
  cBookSecCode = book->cSecCode;
  cBookBuySell = book->cBuySell;
  cBookPrice = book->cPrice;
  cBookQuoteNo = book->cQuoteNo;
  // Copied to locals so that the row tests capture column pointers and do not depend on the helper
  // that owns them.
  TVyxColumn *code = book->cSecCode, *type = book->cQuoteType, *status = book->cStatus, *side = book->cBuySell;
  // Open quotes (not requests) of one side, best price first, then the
  // earliest quote.
  const auto openQuotes = [code, type, status, side](char16_t Side) {
    return [code, type, status, side, Side](TVyxView*, TVyxRecord* Row, bool& Accept) {
      Accept = !Row->GetIsNullC(code) && table::AsChar(Row, type) == u'B' && table::AsChar(Row, status) == u'O' &&
               table::AsChar(Row, side) == Side;
    };
  };
  // The order puts the best quote of each security first: among buys at 7.1 and 7.3 the 7.3 leads,
  // among sells the 7.1. BestOf depends on this order and on the quote number as the last part.
  fViewBuy = book->Table()->SelectA(QStringLiteral("SECCODE,PRICE desc,QUOTENO"), QString(), openQuotes(u'B'));
  fViewBuy->SetName(QStringLiteral("VW_OFFER_BUY"));
  fViewSell = book->Table()->SelectA(QStringLiteral("SECCODE,PRICE,QUOTENO"), QString(), openQuotes(u'S'));
  fViewSell->SetName(QStringLiteral("VW_OFFER_SELL"));
  // Each view gets its own handler, and both lead to ViewChanged, which learns from its sender
  // which view has changed.
  for (auto [view, link] : {std::pair{fViewBuy, &fViewBuyLink}, std::pair{fViewSell, &fViewSellLink}}) {
    *link = std::make_unique<table::TVyxViewHandler>();
    (*link)->SetOnHandle(rtl::MakeDelegate(this, &TReceivedOffersTable::ViewChanged));
    (*link)->SetView(view);
  }
  // The handlers report later changes, so the rows that exist now are gone through once. A
  // security with several quotes is worked out once per quote, with the same result each time.
  for (TVyxView* view : {fViewBuy, fViewSell})
    for (int i = 0; i < view->Records()->Count(); ++i) UpdateOffer(view->Records()->GetItem(i));
}

void TReceivedOffersTable::ViewChanged(TVyxView* Sender, table::PVyxEvent Event) {
  switch (Event->Reason) {
    case table::evStatusChange: {
      // A view that has just become inactive reports a status change as well, and there is nothing
      // to compute from it.
      if (!Sender->Active() || !fTable) return;
      fTable->FreezeControls();
      rtl::ScopeGuard unlock([this] { fTable->UnlockControls(); });
      std::vector<TVyxRecord*> rows;
      // The rows are collected before the first offer is updated, so the second loop does not
      // depend on the view's list staying the same meanwhile.
      for (int i = 0; i < Sender->Records()->Count(); ++i) rows.push_back(Sender->Records()->GetItem(i));
      for (TVyxRecord* row : rows) UpdateOffer(row);
      return;
    }
    case table::evRecordInsert:
    case table::evRecordDelete:
    case table::evRecordUpdate:
      // The origin is the quote that changed; it supplies the security and the side to work out
      // again. An event without one is ignored.
      if (Event->Origin) UpdateOffer(Event->Origin);
      return;
    default: return;
  }
}

TVyxRecord* TReceivedOffersTable::BestOf(TVyxView* View, TVyxRecord* QuoteRow, bool Descending) {
  // The first row of the security: where a quote of it with the best price
  // any quote could have and the lowest number would stand. One search, where
  // finding some row of the security and walking back to its first would
  // cost a step per quote of the security.
  // A detached row of the book, made for each search: the book may go before
  // this helper, and a row kept across that would outlive its table.
  TVyxRecord* sample = View->Table()->NewRow(false);
  rtl::ScopeGuard freeSample([sample] { table::TVyxItem::Free(sample); });
  sample->SetDataC(cBookSecCode, QuoteRow->GetDataC(cBookSecCode));
  // The price column is fixed-point when the book's price is a float-point
  // field: a double as large as that fits no fixed scale, so the extreme is
  // the widest fixed number then.
  if (cBookPrice->DataType() == table::dtFixed) {
    // The extreme is the price that stands first in the view's order: the largest where prices
    // fall, the smallest where they rise. Descending must therefore agree with the order the view
    // was made with.
    const int64_t extreme = Descending ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    sample->SetDataC(cBookPrice, Variant(table::TFixed(extreme, 0)));
  } else {
    const double extreme = std::numeric_limits<double>::max();
    sample->SetDataC(cBookPrice, Variant(Descending ? extreme : -extreme));
  }
  // The lowest possible number settles a tie, so the sample stands before a real quote that
  // happens to have the extreme price.
  sample->SetDataC(cBookQuoteNo, Variant(std::numeric_limits<int64_t>::min()));
  int index = 0;
  bool found = false;
  // Asks for the place where the sample would stand. For a security with quotes that is its first
  // row; for one without, it is the first row of the next security or the end of the view. The
  // index alone is used, not found.
  View->Locate(sample, nullptr, -1, {table::loNearest}, index, found);
  // An empty view, or a security that would stand after the last one, gives an index outside the
  // rows.
  if (index < 0 || index >= View->Records()->Count()) return nullptr;
  TVyxRecord* row = View->Records()->GetItem(index);
  // The row found may belong to the next security in the order, so its code is compared before it
  // is returned.
  return table::AsString(row, cBookSecCode) == table::AsString(QuoteRow, cBookSecCode) ? row : nullptr;
}

// Works out one side of one security's offer again from the views, instead of adjusting it by the
// quote that changed. The same steps therefore serve an insert, an update and a removal.
void TReceivedOffersTable::UpdateOffer(TVyxRecord* QuoteRow) {
  if (!fTable || !fViewBuy || !QuoteRow) return;
  const QString code = table::AsString(QuoteRow, cBookSecCode);
  TVyxRecord* offer = FindKey(fTable, {Variant(code)});
  const bool isNew = offer == nullptr;
  if (isNew) {
    offer = fTable->NewRow(false);
    offer->SetDataC(cSecCode, Variant(code));
  } else {
    offer->Edit();
  }
  // Until it is disarmed, leaving this method by any path frees a new row or cancels the edit of a
  // stored one.
  rtl::ScopeGuard undo([offer, isNew] {
    if (isNew) table::TVyxItem::Free(offer);
    else offer->Cancel();
  });
  const char16_t side = table::AsChar(QuoteRow, cBookBuySell);
  bool remains = false;
  const auto fill = [&](TVyxView* View, TVyxColumn* Price, TVyxColumn* QuoteNo, TVyxColumn* OtherQuoteNo) {
    // The comparison with fViewBuy tells BestOf that prices fall in this view; the sell view
    // rises.
    TVyxRecord* best = BestOf(View, QuoteRow, View == fViewBuy);
    if (best) {
      offer->SetDataC(Price, best->GetDataC(cBookPrice));
      offer->SetDataC(QuoteNo, best->GetDataC(cBookQuoteNo));
      remains = true;
    } else {
      offer->SetDataC(Price, Variant::Null());
      offer->SetDataC(QuoteNo, Variant::Null());
      // When this side has no quote left, the offer lives on only if the other side has one. With
      // QUOTENOSELL 12 and no buys the row stays with an empty buy side; with both numbers null it
      // goes.
      remains = !offer->GetIsNullC(OtherQuoteNo);
    }
  };
  // The side of the quote decides which view and which columns are used, and the other side's
  // columns keep their values.
  if (side == u'B') fill(fViewBuy, cPriceBuy, cQuoteNoBuy, cQuoteNoSell);
  else if (side == u'S') fill(fViewSell, cPriceSell, cQuoteNoSell, cQuoteNoBuy);
  if (!remains) {
    // No offer is left: a new row is dropped, a stored one deleted.
    if (isNew) return;
    // The edit is cancelled by hand before the delete, so the guard must be disarmed first or it
    // would cancel a row that is already gone.
    undo.Cancel();
    offer->Cancel();
    offer->Delete();
    return;
  }
  // Disarmed before Add or Post, so the guard does not free or cancel a row that is being handed
  // to the table.
  undo.Cancel();
  if (isNew) fTable->Records()->Add(offer);
  else offer->Post();
}

// ---- TDepositStorage ----

TDepositStorage::TDepositStorage(table::TVyxStore* aStore, connection::TIvraManager* aManager, bool aIsAdmin,
                                 table::TVyxStore* PrincipalStore)
    : fStore(aStore),
      fManager(aManager),
      fIsAdmin(aIsAdmin),
      fPrincipalStore(PrincipalStore ? PrincipalStore : aManager ? aManager->MainStore() : nullptr) {
  // A helper that cannot bind frees what was made so far, the last first.
  rtl::ScopeGuard undo([this] { FreeHelpers(); });
  // The order carries meaning: the received offers read the quote book while they bind, so the
  // book's helper must exist by then. A new helper belongs after those it uses, and in the
  // mirrored place in FreeHelpers.
  fBoards = table::CreateHelper<TBoardsTable>(this);
  fDepositSecs = table::CreateHelper<TDepositSecsTable>(this);
  fDeposits = table::CreateHelper<TDepositsTable>(this);
  fCpLists = table::CreateHelper<TCpListTable>(this);
  fCpListFirms = table::CreateHelper<TCpListFirmTable>(this);
  fQuoteFirms = table::CreateHelper<TQuoteFirmsTable>(this);
  fQuotes = table::CreateHelper<TQuotesTable>(this);
  fQuoteBook = table::CreateHelper<TQuoteBookTable>(this);
  fQuoteSecs = table::CreateHelper<TQuoteSecsTable>(this);
  fNegdealQuoteLink = table::CreateHelper<TNegdealQuoteLinkTable>(this);
  fReceivedOffers = table::CreateHelper<TReceivedOffersTable>(this);
  // All helpers exist now, so the guard must not free them when the constructor returns.
  undo.Cancel();
  // Set last, so Instance does not hand out a storage whose helpers are still being made. With
  // several storages the newest one is returned.
  gInstance = this;
}

TDepositStorage::~TDepositStorage() {
  // A newer storage may have taken the place since, and its pointer must not be cleared.
  if (gInstance == this) gInstance = nullptr;
  FreeHelpers();
}

// Also runs when the constructor fails midway. Helpers that were not made yet are null then, and
// resetting them does nothing.
void TDepositStorage::FreeHelpers() {
  // The last made goes first: a later helper may read an earlier one.
  fReceivedOffers.reset();
  fNegdealQuoteLink.reset();
  fQuoteSecs.reset();
  fQuoteBook.reset();
  fQuotes.reset();
  fQuoteFirms.reset();
  fCpListFirms.reset();
  fCpLists.reset();
  fDeposits.reset();
  fDepositSecs.reset();
  fBoards.reset();
}

// Null before the first storage is complete and after the current one is destroyed, so callers
// have to test it.
TDepositStorage* TDepositStorage::Instance() { return gInstance; }

// The call that gets waiting links applied; between two calls they stay in the link helper's maps.
void TDepositStorage::ZarelSessionTimer() {
  if (fNegdealQuoteLink) fNegdealQuoteLink->ApplyPendingLinks();
}

// Selects the deposit securities of one code and currency on which orders can be placed, ordered
// by REPOTERM. The caller receives the filter along with the view, because the view keeps using
// it.
TVyxView* TDepositStorage::SuitableBoards(const Variant& SecCode, const Variant& CurrencyID,
                                          std::unique_ptr<table::TParamsFilter>& Filter) {
  TVyxTable* table = fDepositSecs ? fDepositSecs->Table() : nullptr;
  Filter.reset();
  if (!table) return nullptr;
  table::TVyxParams conditions;
  conditions.Add(QStringLiteral("SECCODE"), SecCode);
  conditions.Add(QStringLiteral("CURRENCYID"), CurrencyID);
  conditions.Add(QStringLiteral("REPOTERM"), Variant::Null())->SetRelation(table::prNN);
  Filter = std::make_unique<table::TParamsFilter>(table);
  Filter->Setup(&conditions);
  // The row test captures this raw pointer, so the filter object must outlive the view. Ownership
  // stays with the caller's unique_ptr.
  table::TParamsFilter* filter = Filter.get();
  // Fetched once and captured by the row test. Without a market every row is rejected, which gives
  // an empty view and not a null one.
  marketdata::TZarelIface* market = fManager ? fManager->Market() : nullptr;
  TVyxColumn* board = fDepositSecs->cSecBoard;
  // Orders (bit 0 or 1) and CCP REPO orders (bit 20), as the board's order
  // methods give them for the row, on a board without a floating rate.
  constexpr uint32_t kOrders = 3, kCcpRepoOrders = 1048576;
  return table->SelectA(QStringLiteral("REPOTERM"), QString(),
                        [filter, market, board](TVyxView*, TVyxRecord* Row, bool& Accept) {
                          Accept = false;
                          if (!filter->Match(Row) || !market || !market->SecurityArithmetic()) return;
                          const uint32_t methods = market->SecurityArithmetic()->GetBoardOrderMethods(Row, 0);
                          // Both conditions must hold: bit 20 and at least one of bits 0 and 1. So
                          // 1048577 passes, while 1048576 alone and 3 alone do not.
                          if (!(methods & kCcpRepoOrders) || !(methods & kOrders)) return;
                          // The call needs somewhere to put the rate, but only its yes or no is
                          // used. When the market has no securities reference, the board counts as
                          // having no floating rate.
                          marketdata::TSecuritiesTable::TFloatingRate rate;
                          Accept = !market->Securities() || !market->Securities()->IsFloatingRateBoard(Row->GetDataC(board), rate);
                        });
}

// Null when there is no principal store or no table of that name; FindKey and ColumnOf accept that
// null, so most callers pass it on.
TVyxTable* TDepositStorage::PrincipalTable(const QString& Name) const {
  return fPrincipalStore ? fPrincipalStore->Tables()->FindTable(Name) : nullptr;
}

table::TFixed TDepositStorage::BenchmarkValue(const QString& BenchmarkID) {
  // The table and its column are looked up at the first call and then kept. The flag, and not the
  // pointer, records that this was done, so a missing table is not searched for again for every
  // quote.
  if (!fBenchmarksInited) {
    fBenchmarksInited = true;
    fBenchmarks = PrincipalTable(QStringLiteral("BENCHMARKS"));
    cBenchmarkValue = ColumnOf(fBenchmarks, QStringLiteral("VALUE"));
  }
  // A null column also covers a missing table, because ColumnOf gives null for both.
  TVyxRecord* row = cBenchmarkValue ? FindKey(fBenchmarks, {Variant(BenchmarkID)}) : nullptr;
  // Zero stands for an unknown benchmark, so the caller cannot tell it from a benchmark whose
  // value is zero.
  return row ? table::AsFixed(row, cBenchmarkValue) : table::TFixed::Zero();
}

}  // namespace quotes
