// Derived columns of trade-account rows: the clearing bank account and the
// first-level flag, filled on each row just before it is stored. The main
// window keeps one calculator per trade-account table, bound again whenever
// it binds its data handlers. User-interface thread only.
#pragma once

#include "table/table_fwd.h"

namespace marketdata {

struct TTrdAccCalculator {
  // Required: FIRMID, TRDACCID, BANKACCID (a missing one raises the table
  // library's "NameNotFound"). The clearing columns and FIRSTLEVEL are
  // optional; aBankAccs may be nil.
  void Initialize(table::TVyxTable* aTrdAccs, table::TVyxTable* aBankAccs);
  // Fills CLEARINGBANKACCID and FIRSTLEVEL of a row of the bound table.
  void Calculate(table::TVyxRecord* TrdAccRow) const;

  table::TVyxColumn* cFirm = nullptr;
  table::TVyxColumn* cTrdAcc = nullptr;
  table::TVyxColumn* cBankAcc = nullptr;
  table::TVyxColumn* cClearFirm = nullptr;
  table::TVyxColumn* cClearTrdAcc = nullptr;
  table::TVyxColumn* cClearBankAcc = nullptr;
  table::TVyxColumn* cFirstLevel = nullptr;
  table::TVyxTable* BankAccs = nullptr;
  table::TVyxColumn* cBankAccClearID = nullptr;
};

}  // namespace marketdata
