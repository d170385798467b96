/*
 * Works out, for a trade-account row, whether the account clears through itself and which clearing
 * bank account belongs to it. Initialize looks up the columns once and Calculate works through
 * those stored pointers; before Initialize both target columns are null and Calculate does
 * nothing.
 */
#include "marketdata/reference/account_calculators.h"

#include "rtl/variant.h"
#include "table/column.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace marketdata {

void TTrdAccCalculator::Initialize(table::TVyxTable* aTrdAccs, table::TVyxTable* aBankAccs) {
  table::TVyxTableColumnList* columns = aTrdAccs->Columns();
  cFirm = columns->GetName(QStringLiteral("FIRMID"));
  cTrdAcc = columns->GetName(QStringLiteral("TRDACCID"));
  cBankAcc = columns->GetName(QStringLiteral("BANKACCID"));
  cClearFirm = columns->Find(QStringLiteral("CLEARINGFIRMID"));
  cClearTrdAcc = columns->Find(QStringLiteral("CLEARINGTRDACCID"));
  cClearBankAcc = columns->Find(QStringLiteral("CLEARINGBANKACCID"));
  cFirstLevel = columns->Find(QStringLiteral("FIRSTLEVEL"));
  BankAccs = aBankAccs;
  cBankAccClearID = aBankAccs ? aBankAccs->Columns()->Find(QStringLiteral("CLEARINGBANKACCID")) : nullptr;
}

void TTrdAccCalculator::Calculate(table::TVyxRecord* TrdAccRow) const {
  if (!cClearBankAcc && !cFirstLevel) return;
  // First level means the row names itself as its clearing account, with the same firm and
  // account. Without either clearing column it cannot name another one, so it counts as first
  // level too.
  const bool firstLevel = !cClearFirm || !cClearTrdAcc ||
                          (TrdAccRow->SameValueC(cFirm, TrdAccRow, cClearFirm) &&
                           TrdAccRow->SameValueC(cTrdAcc, TrdAccRow, cClearTrdAcc));
  if (cClearBankAcc) {
    // When the bank-account lookup is impossible or finds no row, CLEARINGBANKACCID keeps the
    // value it had.
    if (firstLevel) {
      TrdAccRow->CopyValueC(cClearBankAcc, TrdAccRow, cBankAcc);
    } else if (BankAccs && cBankAccClearID && BankAccs->PrimaryView()) {
      // Found by primary key; a table without one cannot be asked.
      if (table::TVyxRecord* bankAcc = BankAccs->Records()->Find({TrdAccRow->GetDataC(cBankAcc)}))
        TrdAccRow->CopyValueC(cClearBankAcc, bankAcc, cBankAccClearID);
    }
  }
  if (cFirstLevel) TrdAccRow->SetDataC(cFirstLevel, rtl::Variant(firstLevel ? QStringLiteral("Y") : QStringLiteral("N")));
}

}  // namespace marketdata
