// The XML exporter: a windows-1251 document of <records> with one <record> per
// row and one element per non-empty value, named after its column. Text keeps
// the tables' Windows-1251 bytes with the five XML specials escaped; bytes
// XML 1.0 does not allow are left out, and a column name that is no XML name
// is made one, so every export parses.
#pragma once

#include <QByteArray>
#include <vector>

#include "foundation/export/table_exporter.h"

namespace foundation {

class TVyxXmlExporter : public TVyxExporter {
public:
  explicit TVyxXmlExporter(table::TVyxView* View, const QStringList* FieldNames = nullptr,
                           const QStringList* HiddenNames = nullptr, const QStringList* Naming = nullptr);

  int FormatKind() const override { return 3; }

  // The element name of a column name: Windows-1251 bytes with every byte that
  // cannot stand in an XML name replaced by "_" ("_" first when it cannot start one).
  static QByteArray ElementName(const QString& ColumnName);
  // Appends Count bytes with &quot; &amp; &lt; &gt; and without the bytes
  // that XML 1.0 forbids (controls but tab, LF and CR; the unassigned 0x98).
  static void AppendEscaped(TExportBuffer& Out, const char* Bytes, size_t Count);

protected:
  void Initialize() override;
  void CreateFormat() override;
  void WriteHeader() override;
  void WriteFooter() override;
  void WriteColumnName(int Index, table::TVyxColumn* Column) override {}
  void BeginRecord(int Row) override;
  void EndRecord(int Row) override;
  void WriteValue(int Index, table::TVyxColumn* Column, table::TVyxRecord* Row) override;

  TExportBuffer fBuffer;
  TExportBuffer fScratch;
  TExportBuffer fFormatted{256};
  std::vector<QByteArray> fNames;
};

}  // namespace foundation
