/*
 * Answers which firms are agents for a security, combining UNDERWRITERS rows matched on SECCODE
 * with the security's own AGENTID where the caller asks for it. One shared helper serves the
 * queries: Load builds it over a store, Bind resolves its tables and columns, and Unload drops it.
 * The queries reach it through Instance and give false, Null or an empty list while there is none.
 * Per-security queries share the row scan in ForEachRowOf, while GetAgentList walks whole tables.
 */
#include "edition/primary_dist.h"

#include <algorithm>

#include "marketdata/library/facade_calls.h"
#include "rtl/exceptions.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "transactions/main_window.h"

namespace edition {

using rtl::Variant;
using table::TVyxRecord;

namespace {

std::unique_ptr<TUnderWritersTable>& Shared() {
  static std::unique_ptr<TUnderWritersTable> instance;
  return instance;
}

const QString kUnderwriters = QStringLiteral("UNDERWRITERS");
const QString kSecurities = QStringLiteral("SECURITIES");
const QString kAgentID = QStringLiteral("AGENTID");
const QString kSecCode = QStringLiteral("SECCODE");

}  // namespace

TUnderWritersTable::TUnderWritersTable(table::TVyxStore* aStore, marketdata::IIvraFacade* aFacade)
    : TNamedTableHelper(aStore, nullptr, true), fFacade(aFacade) {}

const table::TVyxHelperClass& TUnderWritersTable::Class() {
  using S = TUnderWritersTable;
  // The table and these columns are optional, so a store without them still binds. The pointers
  // may then be null, and each query has to test those it uses.
  static const table::TVyxHelperClass c =
      table::TVyxHelperClass("TUnderWritersTable", &TNamedTableHelper::Class())
          .Table(kUnderwriters, {table::taOptional})
          .Column(&S::cSecCode, kSecCode, {table::caOptional})
          .Column(&S::cFirmID, QStringLiteral("FIRMID"), {table::caOptional})
          .Column(&S::cStatus, QStringLiteral("STATUS"), {table::caOptional})
          .Column(&S::cIsDefault, QStringLiteral("ISDEFAULT"), {table::caOptional});
  return c;
}

void TUnderWritersTable::Bind() {
  TNamedTableHelper::Bind();
  if (fTable && fFacade) {
    const table::TVyxParams none;
    try {
      fFacade->LoadTable(fTable->Name(), &none, true, {}, marketdata::tltLoad, 0);
    } catch (const rtl::Exception&) {
      // No session to load from: the answers go by what the store holds.
    }
  }
  // SECURITIES is looked up by name and may be absent; both pointers are then null and
  // GetAgentList adds nothing from it.
  fSecTable = fStore ? fStore->Tables()->FindTable(kSecurities) : nullptr;
  cSecAgent = fSecTable ? fSecTable->Columns()->Find(kAgentID) : nullptr;
}

void TUnderWritersTable::Load() {
  transactions::ITransactionMainWindow* main = transactions::TransactionMainWindow();
  Load(main ? main->MainStore() : nullptr, marketdata::IvraFacade());
}

void TUnderWritersTable::Load(table::TVyxStore* Store, marketdata::IIvraFacade* Facade) {
  // The old helper goes first, so a null Store leaves none at all. Pointers obtained earlier from
  // Instance dangle after this call.
  Shared().reset();
  if (Store) Shared() = table::CreateHelper<TUnderWritersTable>(Store, Facade);
}

void TUnderWritersTable::Unload() { Shared().reset(); }

TUnderWritersTable* TUnderWritersTable::Instance() { return Shared().get(); }

QString TUnderWritersTable::SecurityAgent(TVyxRecord* SecRow) const {
  // The cached column belongs to fSecTable only; a row of another table needs its own AGENTID
  // looked up by name.
  table::TVyxColumn* agent = SecRow->Table() == fSecTable ? cSecAgent : SecRow->Table()->Columns()->Find(kAgentID);
  return agent ? table::AsString(SecRow, agent).trimmed() : QString();
}

// Visits the rows with SecRow's code in table order until Visit returns true, and returns whether
// one did. False also covers a missing table or key column.
template <class F>
bool TUnderWritersTable::ForEachRowOf(TVyxRecord* SecRow, F&& Visit) const {
  if (!fTable || !cSecCode || !cFirmID || !SecRow->Table()->Columns()->Find(kSecCode)) return false;
  const QString code = table::AsString(SecRow, kSecCode);
  table::TVyxTableRecordList* rows = fTable->Records();
  for (int i = 0; i < rows->Count(); ++i) {
    TVyxRecord* row = rows->GetRecord(i);
    if (table::AsString(row, cSecCode) == code && Visit(row)) return true;
  }
  return false;
}

bool TUnderWritersTable::IsAgent(TVyxRecord* SecRow, const QString& Firm, bool IncludePrimaryDist) {
  const TUnderWritersTable* self = Instance();
  if (!self || !SecRow) return false;
  // SecurityAgent gives an empty string for a blank or missing AGENTID, so an empty Firm would
  // otherwise match such a security.
  if (Firm.isEmpty()) return false;
  if (IncludePrimaryDist && self->SecurityAgent(SecRow) == Firm) return true;
  return self->ForEachRowOf(SecRow, [self, &Firm](TVyxRecord* Row) {
    // A row with STATUS "D" does not count; without a STATUS column every row of the firm does.
    return table::AsString(Row, self->cFirmID) == Firm &&
           (!self->cStatus || table::AsString(Row, self->cStatus) != QLatin1String("D"));
  });
}

Variant TUnderWritersTable::GetAgent(TVyxRecord* SecRow, bool IncludePrimaryDist) {
  const TUnderWritersTable* self = Instance();
  if (!self || !SecRow) return Variant::Null();
  if (IncludePrimaryDist) {
    const QString agent = self->SecurityAgent(SecRow);
    // A filled AGENTID wins over the UNDERWRITERS rows; a blank one falls through to them.
    if (!agent.isEmpty()) return Variant(agent);
  }
  Variant result = Variant::Null();
  self->ForEachRowOf(SecRow, [self, &result](TVyxRecord* Row) {
    result = Variant(table::AsString(Row, self->cFirmID));
    // Stops the scan, so the first matching row decides.
    return true;
  });
  return result;
}

void TUnderWritersTable::GetAgentList(QStringList& List, bool IncludePrimaryDist) {
  List.clear();
  const TUnderWritersTable* self = Instance();
  if (!self) return;
  auto collect = [&List](table::TVyxTable* Table, table::TVyxColumn* Column) {
    if (!Table || !Column) return;
    for (int i = 0; i < Table->Records()->Count(); ++i) {
      const QString firm = table::AsString(Table->Records()->GetRecord(i), Column).trimmed();
      if (!firm.isEmpty()) List << firm;
    }
  };
  collect(self->fTable, self->cFirmID);
  if (IncludePrimaryDist) collect(self->fSecTable, self->cSecAgent);
  // unique drops only adjacent duplicates, hence the sort: B, A, B becomes A, B, B and then A, B.
  std::sort(List.begin(), List.end());
  List.erase(std::unique(List.begin(), List.end()), List.end());
}

bool TUnderWritersTable::HasDefaultAgent() {
  const TUnderWritersTable* self = Instance();
  // Tells only that ISDEFAULT can be read; GetDefaultAgent may still return Null for a given
  // security.
  return self && self->fTable && self->cIsDefault;
}

Variant TUnderWritersTable::GetDefaultAgent(TVyxRecord* SecRow) {
  const TUnderWritersTable* self = Instance();
  Variant result = Variant::Null();
  if (!self || !SecRow || !self->cIsDefault) return result;
  self->ForEachRowOf(SecRow, [self, &result](TVyxRecord* Row) {
    // Returning false moves on to the next row: with rows N, Y, Y the second one supplies the
    // firm.
    if (table::AsString(Row, self->cIsDefault) != QLatin1String("Y")) return false;
    result = Variant(table::AsString(Row, self->cFirmID));
    return true;
  });
  return result;
}

}  // namespace edition
