// The accessors of a store's reference tables (securities, accrued interest,
// currencies, system time, firms, users, trading time, unique securities,
// trade-account types, settlement codes) and the securities' settlement
// codes, bound together and freed together. An interface description owns
// one (TZarelIface::CreateTableAccessors); the security arithmetic it builds
// over them is the description's. User-interface thread only.
#pragma once

#include <memory>

#include "rtl/ref.h"
#include "table/table_fwd.h"

namespace marketdata {

class ISecSettleCodes;
class TCurrencyTable;
class TFirmsTable;
class TSecAccIntTable;
class TSecuritiesTable;
class TSettleCodesTable;
class TSysTimeTable;
class TTradeTimeTable;
class TTrdAccTypesTable;
class TUniqueSecsTable;
class TUsersTable;

class TReferenceTables {
public:
  // Which accessors a store gets. Over a secondary store every table but the
  // securities, accrued-interest, unique-securities and trade-account-type
  // tables is optional; the first three exist only when asked for. Firms and
  // Users are the tables those accessors bind to, nullptr for the default.
  struct TBinding {
    bool Secondary = false;
    bool WithSecurities = true;
    bool WithUniqueSecs = true;
    table::TVyxTable* Firms = nullptr;
    table::TVyxTable* Users = nullptr;
  };

  TReferenceTables();
  ~TReferenceTables();
  TReferenceTables(const TReferenceTables&) = delete;
  TReferenceTables& operator=(const TReferenceTables&) = delete;

  // Binds the accessors over Store, freeing any earlier ones first. An
  // accessor of an optional table the store lacks exists unbound (Exists() is
  // false); a missing required table or column raises the binding error and
  // leaves every accessor freed.
  void Create(table::TVyxStore* Store, const TBinding& Binding);
  // Every accessor freed; nullptr from each getter until Create.
  void Free();

  const rtl::Ref<ISecSettleCodes>& SecSettleCodes() const { return fSecSettleCodes; }
  TSecuritiesTable* Securities() const { return fSecuritiesTable.get(); }
  TSecAccIntTable* SecAccInt() const { return fSecAccIntTable.get(); }
  TCurrencyTable* Currencies() const { return fCurrencyTable.get(); }
  TSysTimeTable* SysTimeTable() const { return fSysTimeTable.get(); }
  TFirmsTable* FirmsTable() const { return fFirmsTable.get(); }
  TUsersTable* UsersTable() const { return fUsersTable.get(); }
  TTradeTimeTable* TradeTimeTable() const { return fTradeTimeTable.get(); }
  TUniqueSecsTable* UniqueSecs() const { return fUniqueSecsTable.get(); }
  TTrdAccTypesTable* TrdAccTypes() const { return fTrdAccTypes.get(); }
  TSettleCodesTable* SettleCodes() const { return fSettleCodes.get(); }

private:
  rtl::Ref<ISecSettleCodes> fSecSettleCodes;
  std::unique_ptr<TSecuritiesTable> fSecuritiesTable;
  std::unique_ptr<TSecAccIntTable> fSecAccIntTable;
  std::unique_ptr<TCurrencyTable> fCurrencyTable;
  std::unique_ptr<TSysTimeTable> fSysTimeTable;
  std::unique_ptr<TFirmsTable> fFirmsTable;
  std::unique_ptr<TUsersTable> fUsersTable;
  std::unique_ptr<TTradeTimeTable> fTradeTimeTable;
  std::unique_ptr<TUniqueSecsTable> fUniqueSecsTable;
  std::unique_ptr<TTrdAccTypesTable> fTrdAccTypes;
  std::unique_ptr<TSettleCodesTable> fSettleCodes;
};

}  // namespace marketdata
