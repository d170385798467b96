// The spreadsheet exporter: a sequence of little-endian records (start of
// file, text, number and integer cells, end of file), column names in row 0,
// row i of the view in row i + 1. The format holds 65536 rows: rows beyond
// them are dropped and the user is warned once (OnExportWarning).
#pragma once

#include <QByteArray>
#include <cstdint>

#include "foundation/export/table_exporter.h"

namespace foundation {

// Rows of the view from this index on do not fit the sheet.
inline constexpr int kExcelMaxDataRow = 65535;
// The largest magnitude an integer cell holds.
inline constexpr int64_t kExcelMaxIntegerCell = 536870911;

class TVyxExcelExporter : public TVyxExporter {
public:
  explicit TVyxExcelExporter(table::TVyxView* View, const QStringList* FieldNames = nullptr,
                             const QStringList* HiddenNames = nullptr, const QStringList* Naming = nullptr);

protected:
  void WriteHeader() override;
  void WriteFooter() override;
  void WriteColumnName(int Index, table::TVyxColumn* Column) override;
  void BeginRecord(int Row) override;
  void WriteValue(int Index, table::TVyxColumn* Column, table::TVyxRecord* Row) override;

  void WriteTextCell(int Row, int Column, QByteArray Text);
  void WriteNumberCell(int Row, int Column, double Value);
  void WriteIntegerCell(int Row, int Column, int64_t Value);

  int fCol = 0;
  int fRow = 0;
  bool fWarned = false;
  TExportBuffer fScratch{256};
};

}  // namespace foundation
