// The reference data an interface description offers over its store: the
// accessors of the reference tables, the settlement codes, the security
// arithmetic, and the growth of its tables.

#include "marketdata/reference/accessors.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/security_math.h"
#include "marketdata/reference/settle_codes.h"
#include "rtl/scope_guard.h"
#include "table/table_helpers.h"

namespace marketdata {

namespace {

// The in-memory table of the first name the description has as a table.
table::TVyxTable* FirstExistingTable(TZarelMessages* Tables, std::initializer_list<const char*> Names) {
  for (const char* name : Names)
    if (TZarelMessage* m = Tables->FindMessage(QString::fromLatin1(name)); m && m->IsTable()) return m->VyxTable();
  return nullptr;
}

template <class T>
std::unique_ptr<T> Bound(table::TVyxStore* Store, table::TVyxTable* Table, bool Optional) {
  return table::CreateHelper<T>(Store, Table, Optional);
}

}  // namespace

void TZarelIface::CreateTableAccessors(table::TVyxStore* Store) {
  FreeTableAccessors();
  rtl::ScopeGuard undo([this] { FreeTableAccessors(); });
  const bool secondary = Store != fMainStore;
  if (fSecTable || !secondary) {
    fSecSettleCodes = CreateSecSettleCodes(Store);
    fSecuritiesTable = Bound<TSecuritiesTable>(Store, nullptr, false);
    fSecAccIntTable = Bound<TSecAccIntTable>(Store, nullptr, false);
  }
  fCurrencyTable = Bound<TCurrencyTable>(Store, nullptr, secondary);
  fSysTimeTable = Bound<TSysTimeTable>(Store, nullptr, secondary);
  fFirmsTable = Bound<TFirmsTable>(Store, FirstExistingTable(fTables.get(), {"FIRMS"}), secondary);
  fUsersTable = Bound<TUsersTable>(Store, FirstExistingTable(fTables.get(), {"USERS"}), secondary);
  fTradeTimeTable = Bound<TTradeTimeTable>(Store, nullptr, secondary);
  fSettleCodes = Bound<TSettleCodesTable>(Store, nullptr, secondary);
  if (fSecUniqTable || !secondary) fUniqueSecsTable = Bound<TUniqueSecsTable>(Store, nullptr, false);
  fTrdAccTypes = Bound<TTrdAccTypesTable>(Store, nullptr, false);
  if (fSecuritiesTable)
    fSecurityArithmetic = std::make_unique<TSecurityArithmetic>(this, fSecuritiesTable.get(), fCurrencyTable.get(),
                                                                fSecAccIntTable.get(), fSecSettleCodes.get());
  undo.Cancel();
}

void TZarelIface::FreeTableAccessors() {
  // The arithmetic borrows the accessors: it goes first.
  fSecurityArithmetic.reset();
  fSecSettleCodes = nullptr;
  fTrdAccTypes.reset();
  fUniqueSecsTable.reset();
  fSettleCodes.reset();
  fTradeTimeTable.reset();
  fUsersTable.reset();
  fFirmsTable.reset();
  fSysTimeTable.reset();
  fCurrencyTable.reset();
  fSecAccIntTable.reset();
  fSecuritiesTable.reset();
}

table::TVyxRecord* TZarelIface::FindSecurity(table::TVyxRecord* Row) {
  return fSecurityArithmetic ? fSecurityArithmetic->FindSecurity(Row) : nullptr;
}

bool TZarelIface::ShrinkOrdersTable() { return fGrowthControl->ShrinkOrdersTable(); }

TPurgedOrders* TZarelIface::PurgedOrders() const { return fGrowthControl->PurgedOrders(); }

const TTableOverflowEvent& TZarelIface::OnTableOverflow() const { return fGrowthControl->OnTableOverflow; }

void TZarelIface::SetOnTableOverflow(TTableOverflowEvent Value) { fGrowthControl->OnTableOverflow = std::move(Value); }

}  // namespace marketdata
