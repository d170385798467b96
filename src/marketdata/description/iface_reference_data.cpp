// The reference data an interface description offers over its store: its
// reference tables (reference/reference_tables.h), the security arithmetic
// over them, and the growth of its tables.

#include "marketdata/description/iface.h"
#include "marketdata/description/security_math.h"
#include "rtl/scope_guard.h"

namespace marketdata {

namespace {

// The in-memory table of the first name the description has as a table.
table::TVyxTable* FirstExistingTable(TZarelMessages* Tables, std::initializer_list<const char*> Names) {
  for (const char* name : Names)
    if (TZarelMessage* m = Tables->FindMessage(QString::fromLatin1(name)); m && m->IsTable()) return m->VyxTable();
  return nullptr;
}

}  // namespace

void TZarelIface::CreateTableAccessors(table::TVyxStore* Store) {
  FreeTableAccessors();
  rtl::ScopeGuard undo([this] { FreeTableAccessors(); });
  const bool secondary = Store != fMainStore;
  TReferenceTables::TBinding binding;
  binding.Secondary = secondary;
  binding.WithSecurities = fSecTable || !secondary;
  binding.WithUniqueSecs = fSecUniqTable || !secondary;
  binding.Firms = FirstExistingTable(fTables.get(), {"FIRMS"});
  binding.Users = FirstExistingTable(fTables.get(), {"USERS"});
  fReferenceTables.Create(Store, binding);
  if (Securities())
    fSecurityArithmetic = std::make_unique<TSecurityArithmetic>(this, Securities(), Currencies(), SecAccInt(),
                                                                SecSettleCodes().get());
  undo.Cancel();
}

void TZarelIface::FreeTableAccessors() {
  // The arithmetic borrows the accessors: it goes first.
  fSecurityArithmetic.reset();
  fReferenceTables.Free();
}

table::TVyxRecord* TZarelIface::FindSecurity(table::TVyxRecord* Row) {
  return fSecurityArithmetic ? fSecurityArithmetic->FindSecurity(Row) : nullptr;
}

bool TZarelIface::ShrinkOrdersTable() { return fGrowthControl->ShrinkOrdersTable(); }

TPurgedOrders* TZarelIface::PurgedOrders() const { return fGrowthControl->PurgedOrders(); }

const TTableOverflowEvent& TZarelIface::OnTableOverflow() const { return fGrowthControl->OnTableOverflow; }

void TZarelIface::SetOnTableOverflow(TTableOverflowEvent Value) { fGrowthControl->OnTableOverflow = std::move(Value); }

}  // namespace marketdata
