// The delimited-text exporter: an optional line of column names ending with a
// single LF, then one line per row ending with CR LF, values separated by the
// delimiter (none when it is #0) and quoted when they hold the delimiter, the
// quote character, CR or LF. Text keeps the tables' Windows-1251 bytes.
#pragma once

#include "foundation/export/table_exporter.h"

namespace foundation {

class TVyxTextExporter : public TVyxExporter {
public:
  explicit TVyxTextExporter(table::TVyxView* View, const QStringList* FieldNames = nullptr,
                            const QStringList* HiddenNames = nullptr, const QStringList* Naming = nullptr);

  int FormatKind() const override { return 1; }
  QChar Delimiter() const { return fFormatSettings.ListSeparator; }
  void SetDelimiter(QChar Value) { fFormatSettings.ListSeparator = Value; }

protected:
  explicit TVyxTextExporter(TDeferredCreate) {}

  void Initialize() override;
  void CreateFormat() override;
  void WriteColumnName(int Index, table::TVyxColumn* Column) override;
  void BeginRecord(int Row) override;
  void EndRecord(int Row) override;
  void WriteDelimiter() override;
  void WriteValue(int Index, table::TVyxColumn* Column, table::TVyxRecord* Row) override;

  TExportBuffer fBuffer;
};

}  // namespace foundation
