// The client risk parameters a risk manager loads to ask what the unified
// limit would be under other discounts: typed access to the local table
// SYS_CUSTOMRISKPARAMS (an asset and its discounts for market-risk levels 1
// to 3) and the check of a row the text importer is about to store. Without
// widgets or the risk model, so that the file check runs wherever the
// importer does.
// User-interface thread only.
#pragma once

#include <QString>

#include "marketdata/import/text_import.h"
#include "table/table_helpers.h"

namespace edition {

inline constexpr const char* kCustomRiskParamsTable = "SYS_CUSTOMRISKPARAMS";
// The range error of a discount; its placeholder takes the value.
inline constexpr const char* kDiscountRangeHint = "Value \"%s\" should be in range 0..100%%";

class TCustomRiskParamsTable : public table::TNamedTableHelper {
public:
  explicit TCustomRiskParamsTable(table::TVyxStore* aStore, table::TVyxTable* aTable = nullptr,
                                  bool aOptional = false)
      : TNamedTableHelper(aStore, aTable, aOptional) {}
  static const table::TVyxHelperClass& Class();
  const table::TVyxHelperClass& HelperClass() const override { return Class(); }

  table::TVyxColumn* cAsset = nullptr;
  table::TVyxColumn* cDiscount1 = nullptr;
  table::TVyxColumn* cDiscount2 = nullptr;
  table::TVyxColumn* cDiscount3 = nullptr;
};

// DISCOUNT1 to DISCOUNT3 in this order must be present and from 0 to 100
// inclusive; the first that is not raises EImportColumnError naming the
// column's label and the value, with ErrorHint as the text.
void CheckDiscounts(const TCustomRiskParamsTable& Table, table::TVyxRecord* Row,
                    const QString& ErrorHint = QString::fromLatin1(kDiscountRangeHint));

// The importer's listener of a risk-parameters file: each row goes through
// CheckDiscounts; the other notifications do nothing and no empty reference
// is allowed. The table helper is borrowed.
class TRiskParamsImportCheck : public marketdata::IVyxTextImporter, public rtl::RefCounted {
public:
  TRiskParamsImportCheck(const TCustomRiskParamsTable* Table, const QString& ErrorHint)
      : fTable(Table), fErrorHint(ErrorHint) {}

  void CheckImportColumns(const marketdata::TImportHeader&) override {}
  void CheckImportSecurity(table::TVyxRecord*) override {}
  void CheckImportRecord(table::TVyxRecord* Row) override { CheckDiscounts(*fTable, Row, fErrorHint); }
  bool AllowNullReference(table::TVyxColumn*) override { return false; }

private:
  const TCustomRiskParamsTable* fTable;
  QString fErrorHint;
};

}  // namespace edition
