// Small tables and views for the exporter tests, pinned format settings, and
// the bytes an exporter writes to memory.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <utility>

#include "file_test_helpers.h"
#include "foundation/export/table_exporter.h"
#include "rtl/format_settings.h"
#include "rtl/variant.h"
#include "table/data_types.h"
#include "table/item.h"
#include "table/table_fwd.h"

namespace exporttest {

using TablePtr = table::VyxPtr<table::TVyxTable>;
using ViewPtr = table::VyxPtr<table::TVyxView>;

// ";" lists, "." decimals, "dd.mm.yyyy" dates, "hh:mm:ss" times, two currency decimals.
rtl::TFormatSettings TestSettings();

struct ColumnSpec {
  const char* Name;
  table::TVyxDataType Type;
  int Length = 0;  // text columns
  int Decimals = -2;  // -2: the column's default
};
TablePtr MakeTable(std::initializer_list<ColumnSpec> Columns, const QString& Name = QStringLiteral("T"));
// A view of every row in insertion order.
ViewPtr AllRows(table::TVyxTable* Table);
table::TVyxColumn* Column(table::TVyxTable* Table, const char* Name);

// The bytes of a save to memory.
QByteArray Export(foundation::TVyxExporter& Exporter, int FromIndex = 0, int ToIndex = -1);
using filetest::ReadFile;

// Runs a program with arguments and standard input; its exit code and output.
struct ToolResult {
  int ExitCode = -1;
  QByteArray Output;
};
ToolResult RunTool(const QString& Program, const QStringList& Arguments, const QByteArray& Input = QByteArray());
bool HaveTool(const QString& Program);

}  // namespace exporttest
