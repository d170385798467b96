// Legacy-compatible export: table windows saved in the fixed file layouts of
// the exchange's former terminal. The layouts come from "compatibility.xml" in
// the program's folder (outside input: any failure reading it means "no
// layout"); each is a list of output fields, every one a column of the table
// or an expression over its columns, written as delimited text or as dBase.
// The looked-up layout is process-wide and replaced by the next lookup; each
// exporter keeps a copy of its own. User-interface thread only.
#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/export/dbase_exporter.h"
#include "foundation/export/text_exporter.h"
#include "rtl/ref.h"
#include "table/table_fwd.h"

namespace rtl { class Variant; }

namespace foundation {

// One output field of a layout.
struct TQelFieldMapping {
  QByteArray FieldName;  // the dBase name, Windows-1251, at most 11 bytes
  QChar FieldType;       // the dBase type letter
  uint8_t FieldLen = 0;
  uint8_t Decimals = 0;
  QString Expression;    // a column name, or an expression over the columns
};

// The layout of one kind of window in one version.
struct TQelTableMapping {
  QString ActionName;
  QString Version;
  int32_t FieldCount = 0;
  std::vector<TQelFieldMapping> FieldMap;
};
using PQelTableMapping = const TQelTableMapping*;

// The default length and decimals of a type letter in one layout version.
struct TDBFTypeInfo {
  QString Version;
  QChar FieldType;
  uint8_t FieldLen = 0;
  uint8_t Decimals = 0;
};

// The layout file: "compatibility.xml" beside the program unless a test named another.
QString QelLayoutFileName();
void SetQelLayoutFileName(const QString& FileName);

// Clears List, then appends every non-empty layout version of the file once,
// in the order of first appearance.
void ListQelLayoutVersions(QStringList& List);
// Version when the file lists it or lists none; otherwise its last version.
QString CheckQelLayoutVersion(const QString& Version);
// The layout of a browse action code in a version, or nullptr (either text
// empty, no file, no complete layout). Replaces the previously loaded one.
PQelTableMapping FindQelTableMapping(const QString& Code, const QString& Version);
// The same lookup over the bytes of a layout document.
PQelTableMapping FindQelTableMappingIn(const QByteArray& Document, const QString& Code, const QString& Version);
// The type defaults the last lookup read.
const std::vector<TDBFTypeInfo>& QelTypeDefaults();

// Lets the engine's profile offer the versions of the layout file.
void RegisterQelLayoutVersions();

// The columns and compiled formulas of a layout over a view's table.
class TQelExportHelper {
public:
  TQelExportHelper(table::TVyxView* View, const TQelTableMapping& Mapping);
  ~TQelExportHelper();

  const TQelTableMapping& TableMap() const { return fTableMap; }
  // One entry per field: its column, or nullptr with the field's formula
  // (nullptr too when the expression does not compile: the field stays empty).
  void ListColumns(TVyxExportColumns& Fields);
  table::IExpressionEvaluator* Formula(int Index) const;
  void BeginRow(table::TVyxRecord* Row);
  void EndRow();

private:
  table::TVyxView* fView;
  TQelTableMapping fTableMap;
  std::vector<rtl::Ref<table::IExpressionEvaluator>> fFormulas;
  rtl::Ref<table::IExpressionProvider> fProvider;
};

class TQelTextExporter : public TVyxTextExporter {
public:
  TQelTextExporter(table::TVyxView* View, PQelTableMapping Mapping);
  ~TQelTextExporter() override;
  TQelExportHelper& Helper() { return *fHelper; }

protected:
  void Initialize() override;
  void ListColumns(const QStringList* FieldNames, const QStringList* HiddenNames) override;
  void BeginRecord(int Row) override;
  void EndRecord(int Row) override;
  void WriteValue(int Index, table::TVyxColumn* Column, table::TVyxRecord* Row) override;

private:
  void WriteResult(const rtl::Variant& Value);
  std::unique_ptr<TQelExportHelper> fHelper;
};

class TQelDBaseExporter : public TVyxDBaseExporter {
public:
  TQelDBaseExporter(table::TVyxView* View, PQelTableMapping Mapping);
  ~TQelDBaseExporter() override;
  int FormatKind() const override { return 4; }
  TQelExportHelper& Helper() { return *fHelper; }

protected:
  void Initialize() override;
  void ListColumns(const QStringList* FieldNames, const QStringList* HiddenNames) override;
  void BuildFields() override;
  void BeginRecord(int Row) override;
  void EndRecord(int Row) override;
  void WriteValue(int Index, table::TVyxColumn* Column, table::TVyxRecord* Row) override;

private:
  void WriteResult(const TDbfField& Field, const rtl::Variant& Value);
  std::unique_ptr<TQelExportHelper> fHelper;
};

}  // namespace foundation
