// The rules file: a delimited text (tab-separated when its header holds a
// tab, else by the list separator of the format settings) whose header names
// columns of SYS_VALIDATION, one rule a line. The loader checks each row for
// its board's order methods, its kind's arguments and its digits, fills the
// defaults and keeps the securities' rule texts up to date. A load whose rows
// all fail leaves the rules as they were: the old rules are put back.
// Read through the trading-system importer, whose rules the separators,
// quoting, line errors and the user's questions follow.
// User-interface thread only; a loader lives for one import.
#pragma once

#include <QString>
#include <vector>

#include "marketdata/import/text_import.h"
#include "rtl/ref.h"
#include "rtl/variant.h"
#include "table/table_fwd.h"
#include "transactions/validation_manager.h"

namespace transactions {

class TTransactionValidationLoader : public rtl::RefCounted,
                                     public marketdata::IVyxTextImporterEx,
                                     public IValidationLoader {
public:
  // Binds SYS_VALIDATION of the manager's store and its columns.
  explicit TTransactionValidationLoader(TValidationManager* aManager);

  marketdata::TVyxImportResult Load(QWidget* APopupParent, const QString& FileName,
                                    marketdata::TVyxImportMode ImportMode,
                                    marketdata::TVyxImportOptions Options) override;

  // IVyxTextImporter.
  void CheckImportColumns(const marketdata::TImportHeader& Columns) override;
  void CheckImportSecurity(table::TVyxRecord* Row) override {}
  void CheckImportRecord(table::TVyxRecord* Row) override;
  // Only the optional flags may be left empty (they take their defaults);
  // an empty board, security or parameter refuses the row.
  bool AllowNullReference(table::TVyxColumn* Column) override;
  // IVyxTextImporterEx: the numbers are kept as written until the row's
  // checks ran, so that their digits are judged as the file gives them.
  void ImportFinished(marketdata::TVyxImportMode Mode, bool RaiseErrors, marketdata::TVyxImportResult Result,
                      int ReadCount, int LoadCount) override;
  void FieldRead(table::TVyxColumn* Column, rtl::Variant& Value, bool& Accept) override;

private:
  // The text of a number column as the file wrote it; empty for null.
  QString& RawText(table::TVyxColumn* Column);
  void StoreNumber(table::TVyxRecord* Row, table::TVyxColumn* Column, const QString& Text);
  void RestoreRules();

  TValidationManager* fManager;
  table::TVyxTable* fTable;
  table::TVyxColumn *fSecBoardColumn = nullptr, *fSecCodeColumn = nullptr, *fParamColumn = nullptr,
                    *fValidationColumn = nullptr, *fValueColumn = nullptr, *fPercentColumn = nullptr,
                    *fMinimumColumn = nullptr, *fMaximumColumn = nullptr;
  table::TVyxColumn *fOrderTypeColumn = nullptr, *fUrgencyColumn = nullptr, *cProhibitBreach = nullptr;
  table::TVyxColumn* fUserStatusColumn = nullptr;
  QString fValueText, fPercentText, fMinimumText, fMaximumText, fNoText;
  // The rules before the load, column values of the stored columns, put
  // back when no row of the file loads.
  std::vector<std::vector<std::pair<table::TVyxColumn*, rtl::Variant>>> fPreviousRules;
  bool fRulesCleared = false;
  int fLoadCount = 0;
};

// The digits after the decimal separator ('.' or ',') of a number's text,
// trailing zeros not counted.
int CountDecimals(const QString& Text);

}  // namespace transactions
