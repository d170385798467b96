// The rows a table description keeps outside the data-block decoding: the
// unique-securities table fed from the securities table, the board filter
// after the board choice, the value-set flag, the single-board test and the
// row that stands for all exchanges.
#include <cstring>

#include "foundation/text/message_catalogue.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/description/security_math.h"
#include "marketdata/valuesets/value_set_flag.h"
#include "marketdata/valuesets/value_sets.h"
#include "rtl/code_page.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"

namespace marketdata {
namespace {

table::TVyxColumn* ColumnOf(const TZarelField* Field) { return Field ? Field->VyxColumn() : nullptr; }

// Holds back a table's notifications until the scope ends (nothing for none).
auto FreezeControls(table::TVyxTable* Table) {
  if (Table) Table->FreezeControls();
  // The guard has to be kept in a named local: a discarded return value would unlock at once. It
  // holds the bare pointer, so the table must outlive the scope.
  return rtl::ScopeGuard([Table] {
    if (Table) Table->UnlockControls();
  });
}

bool IsWholeNumberType(table::TVyxDataType Type) {
  using namespace table;
  switch (Type) {
    case dtShort: case dtSmall: case dtInteger: case dtInt64: case dtByte: case dtWord: case dtCardinal: case dtUInt64:
      return true;
    default:
      return false;
  }
}

// The row of Table's primary view whose key is Key; nullptr when none.
table::TVyxRecord* FindByPrimaryKey(table::TVyxTable* Table, const rtl::Variant& Key) {
  table::TVyxView* primary = Table ? Table->PrimaryView() : nullptr;
  if (primary == nullptr) return nullptr;
  const int index = primary->Find(table::TVyxRowValues{Key});
  return index < 0 ? nullptr : primary->Records()->GetItem(index);
}

// Writes Text's 8-bit bytes into Target, at most Size of them.
void CopyAnsiBytes(char* Target, int Size, const QString& Text) {
  // Longer text is cut at Size, and shorter text leaves the tail of Target as it was, with no
  // terminating zero. The caller therefore fills the target beforehand, as HandleNewSecurity does
  // with spaces.
  const QByteArray bytes = rtl::UnicodeToAnsi(Text);
  std::memcpy(Target, bytes.constData(), size_t(std::min<qsizetype>(bytes.size(), Size)));
}

}  // namespace

// A row counts as inside when there is no set, or no list for its board, so a missing selection
// restricts nothing. Example: with a list of A and B, a row keyed C whose flag is true gets null,
// while a C row already at null reads as false and is left alone.
void UpdateRowValueSetFlag(const TValueSetFlagContext& Context, table::TVyxRecord* Row) {
  bool inSet = true;
  if (Context.Set) {
    const TValueList* list = Context.UseWholeList ? Context.Set->WholeList()
                                                  : Context.Set->GetList(table::AsString(Row, Context.BoardColumn));
    if (list) inSet = list->Contains(table::AsString(Row, Context.KeyColumn));
  }
  if (table::AsBoolean(Row, Context.FlagColumn, false) != inSet) {
    // A row still being built or edited is written directly and left to its owner to add or post.
    // A row at rest gets its own edit and post.
    const bool stored = Row->State() == table::rsRegular;
    if (stored) Row->Edit();
    rtl::ScopeGuard refused([Row] { Row->Cancel(); });
    // Rows outside the set hold null, not false.
    if (inSet)
      Row->SetDataC(Context.FlagColumn, true);
    else
      Row->SetNullC(Context.FlagColumn);
    if (stored) Row->Post();
    refused.Cancel();
  }
  // Codes of accepted securities gather in the whole list, which is what UpdateValueSetFlag
  // selects for tables that have no board column.
  if (Context.FillsWholeList && inSet && Context.Set)
    Context.Set->AddToWholeList(table::AsString(Row, Context.WholeListColumn));
}

// Picks the set and the key column once, then flags the given row, or every row of the table when
// Row is null.
void TZarelMessage::UpdateValueSetFlag(table::TVyxRecord* Row) {
  if (fVyxTable == nullptr || fValueSetFlagColumn == nullptr) return;
  TZarelIface* market = Market();
  TValueSets* sets = market ? market->ValueSets() : nullptr;
  if (sets == nullptr) return;
  table::TVyxColumn* board = ColumnOf(fOutput->SecBoard());
  table::TVyxColumn* code = ColumnOf(fOutput->SecCode());
  TValueSetFlagContext context;
  const table::TVyxMarketTypes types = market->MarketType();
  // These markets choose by security type. Without a type column the code becomes the key, and if
  // either the type or the board column is missing, the whole list replaces the per-board one.
  if (types.Contains(table::mktFO) || types.Contains(table::mktCommodity)) {
    table::TVyxColumn* secType = ColumnOf(fOutput->FoSecType());
    context.Set = sets->GetSet(vstFoSecTypes);
    context.KeyColumn = secType ? secType : code;
    context.UseWholeList = board == nullptr || secType == nullptr;
  } else {
    context.Set = sets->GetSet(vstSecs);
    context.KeyColumn = code;
    context.UseWholeList = board == nullptr;
  }
  if (context.KeyColumn == nullptr || context.Set == nullptr) return;
  context.BoardColumn = board;
  context.WholeListColumn = code;
  context.FlagColumn = fValueSetFlagColumn;
  context.FillsWholeList = fTableType == mttSecs;
  if (Row) {
    UpdateRowValueSetFlag(context, Row);
    return;
  }
  auto frozen = FreezeControls(fVyxTable);
  table::TVyxTableRecordList* rows = fVyxTable->Records();
  for (int i = 0; i < rows->Count(); ++i) UpdateRowValueSetFlag(context, rows->GetRecord(i));
}

// Runs on the unique table with a row of its base table. The first row seen for a code creates the
// entry; further rows with that code, for example from a second board, return false and change
// nothing.
bool TZarelMessage::AddSecUniqRecord(table::TVyxRecord* aRow, bool ValueSetFlag) {
  if (fVyxTable == nullptr || fBaseTable == nullptr || aRow == nullptr) return false;
  table::TVyxRecord* locator = fVyxTable->Locator();
  table::TVyxColumn* code = ColumnOf(fOutput->SecCode());
  table::TVyxColumn* baseCode = ColumnOf(fBaseTable->Output()->SecCode());
  if (locator == nullptr || code == nullptr || baseCode == nullptr || aRow->GetIsNullC(baseCode)) return false;
  // The code is looked up as the primary key, so the unique table must be keyed by the code alone.
  if (FindByPrimaryKey(fVyxTable, aRow->GetDataC(baseCode))) return false;

  table::VyxPtr<table::TVyxRecord> row(fVyxTable->NewRow(true));
  row->SetDecimals(2);
  for (int i = 0; i < fOutput->Count(); ++i) {
    TZarelField* field = fOutput->GetField(i);
    table::TVyxColumn* source = ColumnOf(field->BaseField());
    if (field->VyxColumn() && source) row->CopyValueC(field->VyxColumn(), aRow, source);
  }
  if (fOutput->MarketID() && fBaseTable->Output()->MarketID())
    row->CopyValueC(fOutput->MarketID(), aRow, fBaseTable->Output()->MarketID());

  // Observers first see the row while it is still outside the table, then the stored record. The
  // second call needs the pointer returned by Add, since row is empty after the move.
  NotifyObservers(row.get(), urInsert, umBefore, 0);
  if (ValueSetFlag) UpdateValueSetFlag(row.get());
  table::TVyxRecord* added = fVyxTable->Records()->Add(std::move(row));
  NotifyObservers(added, urInsert, umAfter, 0);
  return true;
}

void TZarelMessage::RowPropsFromRecord(table::TVyxRecord* Row, TZarelSecurityProps& Props, bool ForceDefaults) const {
  if (ForceDefaults) Props.Initialize();
  const void* data;
  int size;
  // The width test makes the raw copy match the 16-bit target, and memcpy avoids reading through a
  // misaligned pointer.
  if (table::TVyxColumn* decimals = ColumnOf(fOutput->Decimals());
      decimals && Row->GetDataP(decimals, data, size) && size == 2) {
    int16_t value;
    std::memcpy(&value, data, sizeof value);
    Props.Decimals = value;
  }
  if (table::TVyxColumn* lotDivider = ColumnOf(fOutput->LotDivider());
      lotDivider && Row->GetDataP(lotDivider, data, size) && size == 4) {
    int32_t value;
    std::memcpy(&value, data, sizeof value);
    Props.LotDivider = value;
  }
  table::TVyxColumn* minStep = ColumnOf(fOutput->MinStep());
  table::TVyxColumn* board = ColumnOf(fOutput->SecBoard());
  if (minStep == nullptr || board == nullptr) return;
  // Only boards whose order methods include the CCP repo bits take the step from the row; for the
  // others just the number of decimals is recorded.
  if ((TSecurityArithmetic::GetBoardOrderMethods(Market(), Row->GetDataC(board), 0) & kOrderMethodsCcpRepo) == 0) {
    Props.MinStepDecimals = Props.Decimals;
    return;
  }
  // Decimals must have been read by now: a whole-number step of 5 with 2 decimals becomes 0.05.
  table::TFixed step = table::AsFixed(Row, minStep);
  // A whole-number column holds the step in units of the security's decimals.
  if (IsWholeNumberType(minStep->DataType())) step.Scale = int16_t(Props.Decimals);
  Props.SetMinStep(step);
}

void TZarelMessage::HandleNewSecurity(table::TVyxRecord* Row) {
  TZarelIface* market = Market();
  if (market == nullptr || Row == nullptr) return;
  // Passing false leaves the value-set flag of the new row unset; OnCachedSecsLoaded sets the
  // flags in one pass after its rows are in.
  if (TZarelMessage* secUniq = market->SecUniqTable()) secUniq->AddSecUniqRecord(Row, false);
  TZarelSecurityProps props;
  RowPropsFromRecord(Row, props, true);
  // The parts are fixed in width and padded with spaces: a code of 4 bytes leaves 8 spaces in the
  // 12 bytes of SecCode.
  std::memset(&fCurrentSecurity, ' ', sizeof fCurrentSecurity);
  if (table::TVyxColumn* board = ColumnOf(fOutput->SecBoard()))
    CopyAnsiBytes(fCurrentSecurity.SecBoard, 4, table::AsString(Row, board));
  if (table::TVyxColumn* code = ColumnOf(fOutput->SecCode()))
    CopyAnsiBytes(fCurrentSecurity.SecCode, 12, table::AsString(Row, code));
  if (table::TVyxColumn* marketId = fOutput->MarketID())
    CopyAnsiBytes(fCurrentSecurity.MarketId, 4, table::AsString(Row, marketId));
  if (TSecurityAttributeList* attributes = market->SecProps()) attributes->Add(&fCurrentSecurity, props);
}

void TZarelMessage::OnCachedSecsLoaded() {
  if (fVyxTable == nullptr) return;
  TZarelIface* market = Market();
  TZarelMessage* secUniq = market ? market->SecUniqTable() : nullptr;
  {
    // The inner scope ends this freeze before the flag pass, which freezes the same table for
    // itself.
    auto frozen = FreezeControls(secUniq ? secUniq->VyxTable() : nullptr);
    table::TVyxTableRecordList* rows = fVyxTable->Records();
    for (int i = 0; i < rows->Count(); ++i) HandleNewSecurity(rows->GetRecord(i));
  }
  if (secUniq && secUniq->ValueSetFlagColumn()) secUniq->UpdateValueSetFlag(nullptr);
}

void TZarelMessage::HideNotChosenBoards(table::TVyxTable* Boards) {
  table::TVyxColumn* board = ColumnOf(fOutput->SecBoard());
  if (fVyxTable == nullptr || Boards == nullptr || board == nullptr) return;
  table::TVyxColumn* status = fVyxTable->Columns()->Find(QStringLiteral("SYS_USERSTATUS"));
  // Without the boards' key no row could be found: nothing is dropped.
  if (status == nullptr || Boards->PrimaryView() == nullptr) return;
  table::TVyxColumn* code = ColumnOf(fOutput->SecCode());
  TZarelIface* market = Market();
  // The deletes and posts below may mark the table as modified, so its earlier state is put back.
  // This guard is declared before the freeze and so runs after the unlock.
  const bool modified = fVyxTable->Modified();
  rtl::ScopeGuard keepModified([this, modified] { fVyxTable->SetModified(modified); });
  auto frozen = FreezeControls(fVyxTable);
  table::TVyxTableRecordList* rows = fVyxTable->Records();
  // Counting down keeps the remaining indexes valid when a row is deleted.
  for (int i = rows->Count() - 1; i >= 0; --i) {
    table::TVyxRecord* row = rows->GetRecord(i);
    table::TVyxRecord* boardRow = FindByPrimaryKey(Boards, row->GetDataC(board));
    if (boardRow == nullptr) {
      row->Delete();
      continue;
    }
    // Rows of boards that are known but not chosen stay in the table with a false status. What
    // gets deleted is a row whose board is not found, or one on a chosen board whose security has
    // no attributes.
    const bool chosen = table::AsBoolean(boardRow, QStringLiteral("SYS_USERSTATUS"), false);
    if (chosen && code && market &&
        market->GetSecurityAttributes(table::AsString(row, board), table::AsString(row, code)) == nullptr) {
      row->Delete();
      continue;
    }
    row->Edit();
    rtl::ScopeGuard refused([row] { row->Cancel(); });
    row->SetDataC(status, chosen);
    row->Post();
    refused.Cancel();
  }
}

void TZarelMessage::FindOutSingleBoardMarket() {
  TZarelIface* market = Market();
  if (market == nullptr || fVyxTable == nullptr) return;
  const table::TVyxMarketTypes types = market->MarketType();
  if (!types.Contains(table::mktFO) && !types.Contains(table::mktCommodity) && !types.Contains(table::mktAuction))
    return;
  table::TVyxTableRecordList* rows = fVyxTable->Records();
  // Two or more rows mean several boards. An empty table still turns the option on, but then no
  // board id is set.
  if (rows->Count() > 1) return;
  TZarelMarketOptions options = market->Options();
  options.Include(mmoSingleBoard);
  market->SetOptions(options);
  if (rows->Count() == 1) market->SetSingleBoardId(table::AsString(rows->GetRecord(0), QStringLiteral("BOARDID")));
}

void TZarelMessage::BeforeHBAccess() {
  if (fTableType != mttExchanges || fVyxTable == nullptr) return;
  table::TVyxColumn* exchange = fVyxTable->Columns()->Find(QStringLiteral("EXCHANGE"));
  table::TVyxColumn* name = fVyxTable->Columns()->Find(QStringLiteral("EXCHANGENAME"));
  if (exchange == nullptr || name == nullptr) return;
  // Each request prepares the table again: one row for all exchanges is enough.
  table::TVyxTableRecordList* rows = fVyxTable->Records();
  for (int i = 0; i < rows->Count(); ++i)
    if (table::AsString(rows->GetRecord(i), exchange).isEmpty()) return;
  table::VyxPtr<table::TVyxRecord> row(fVyxTable->NewRow(true));
  // The empty EXCHANGE written here is what the loop above recognises on the next call.
  row->SetDataC(exchange, QString());
  row->SetDataC(name, foundation::ConstText(QStringLiteral("AllExchanges")));
  fVyxTable->Records()->Add(std::move(row));
}

}  // namespace marketdata
