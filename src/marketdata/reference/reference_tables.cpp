/*
 * Builds the accessors over one store and drops them as a set. Create frees the old set, then
 * binds table by table through Bound, and a guard frees the partial set if a step throws. Over a
 * secondary store a table that fails to bind may leave its getter null, so callers must check.
 */
#include "marketdata/reference/reference_tables.h"

#include "marketdata/reference/accessors.h"
#include "marketdata/reference/settle_codes.h"
#include "rtl/scope_guard.h"
#include "table/error.h"
#include "table/table_helpers.h"

namespace marketdata {
namespace {

template <class T>
std::unique_ptr<T> Bound(table::TVyxStore* Store, table::TVyxTable* Table, bool Optional) {
  // Outside the try, so the error of a required table reaches the caller of Create.
  if (!Optional) return table::CreateHelper<T>(Store, Table, Optional);
  try {
    return table::CreateHelper<T>(Store, Table, Optional);
  } catch (const table::EVyxError&) {
    // A further session's store holds such a table in a shape of its own
    // service (fewer columns): its windows show it, but no accessor reads it.
    return nullptr;
  }
}

}  // namespace

TReferenceTables::TReferenceTables() = default;

TReferenceTables::~TReferenceTables() { Free(); }

void TReferenceTables::Create(table::TVyxStore* Store, const TBinding& Binding) {
  Free();
  rtl::ScopeGuard undo([this] { Free(); });
  const bool optional = Binding.Secondary;
  if (Binding.WithSecurities) {
    fSecSettleCodes = CreateSecSettleCodes(Store);
    fSecuritiesTable = Bound<TSecuritiesTable>(Store, nullptr, false);
    fSecAccIntTable = Bound<TSecAccIntTable>(Store, nullptr, false);
  }
  fCurrencyTable = Bound<TCurrencyTable>(Store, nullptr, optional);
  fSysTimeTable = Bound<TSysTimeTable>(Store, nullptr, optional);
  fFirmsTable = Bound<TFirmsTable>(Store, Binding.Firms, optional);
  fUsersTable = Bound<TUsersTable>(Store, Binding.Users, optional);
  fTradeTimeTable = Bound<TTradeTimeTable>(Store, nullptr, optional);
  fSettleCodes = Bound<TSettleCodesTable>(Store, nullptr, optional);
  if (Binding.WithUniqueSecs) fUniqueSecsTable = Bound<TUniqueSecsTable>(Store, nullptr, false);
  // Required even over a secondary store: a failure here undoes everything bound above.
  fTrdAccTypes = Bound<TTrdAccTypesTable>(Store, nullptr, false);
  undo.Cancel();
}

void TReferenceTables::Free() {
  // The settlement codes go first, then the accessors in reverse order of binding. Resetting an
  // empty pointer does nothing, so a half-filled set can be freed too.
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

}  // namespace marketdata
