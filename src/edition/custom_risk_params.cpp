/*
 * Maps the risk-parameter table's columns to typed fields and checks a row's discounts one by one,
 * stopping with an import error at the first bad one.
 */
#include "edition/custom_risk_params.h"

#include "rtl/format.h"
#include "table/column.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"

namespace edition {

namespace {

table::VyxColumnAttribute RiskParamsColumn(const char* Name) {
  return table::VyxColumnAttribute(QString::fromLatin1(Name));
}

}  // namespace

const table::TVyxHelperClass& TCustomRiskParamsTable::Class() {
  using S = TCustomRiskParamsTable;
  // Built on the first call and reused by later ones.
  static const table::TVyxHelperClass c =
      table::TVyxHelperClass("TCustomRiskParamsTable", &TNamedTableHelper::Class())
          .Table(QString::fromLatin1(kCustomRiskParamsTable))
          .Column(&S::cAsset, {RiskParamsColumn("ASSET")})
          .Column(&S::cDiscount1, {RiskParamsColumn("DISCOUNT1")})
          .Column(&S::cDiscount2, {RiskParamsColumn("DISCOUNT2")})
          .Column(&S::cDiscount3, {RiskParamsColumn("DISCOUNT3")});
  return c;
}

void CheckDiscounts(const TCustomRiskParamsTable& Table, table::TVyxRecord* Row, const QString& ErrorHint) {
  for (table::TVyxColumn* column : {Table.cDiscount1, Table.cDiscount2, Table.cDiscount3}) {
    const bool present = !Row->GetIsNullC(column);
    const double value = present ? Row->GetDataC(column).ToDouble() : 0;
    // Both bounds pass: 0 and 100 are accepted, 100.5 is not. NaN fails the comparisons and is
    // rejected too.
    if (present && value >= 0 && value <= 100) continue;
    // The user needs to see which discount of the row is wrong and what it
    // holds: the label names the column, the hint the value.
    const QString shown = present ? Row->GetDataC(column).ToString() : QString();
    // The inner call completes the hint and its result goes in as an argument, so a percent sign
    // in it is not read as a placeholder.
    throw marketdata::EImportColumnError(
        rtl::Format("%s: %s", column->DisplayLabel(), rtl::Format(ErrorHint, shown)));
  }
}

}  // namespace edition
