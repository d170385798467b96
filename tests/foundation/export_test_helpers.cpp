/*
 * Builds in-memory tables from column specs, opens views on them, captures what an exporter writes
 * as bytes, and can feed such bytes to an external program. The functions share no state; a test
 * passes the result of one to the next.
 */
#include "export_test_helpers.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "rtl/streams.h"
#include "table/column.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"

namespace exporttest {

rtl::TFormatSettings TestSettings() {
  rtl::TFormatSettings fs = rtl::TFormatSettings::Invariant();
  fs.ListSeparator = u';';
  fs.DecimalSeparator = u'.';
  fs.ThousandSeparator = u',';
  fs.DateSeparator = u'.';
  fs.TimeSeparator = u':';
  // The slash stands for DateSeparator, so 5 March 2024 prints as 05.03.2024.
  fs.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
  fs.LongTimeFormat = QStringLiteral("hh:mm:ss");
  fs.CurrencyDecimals = 2;
  fs.CurrencyString = QString::fromUtf8("р.");
  return fs;
}

TablePtr MakeTable(std::initializer_list<ColumnSpec> Columns, const QString& Name) {
  TablePtr table(new table::TVyxTable(Name));
  for (const ColumnSpec& spec : Columns) {
    table::TVyxColumn* column = table->Columns()->Add(QString::fromLatin1(spec.Name), spec.Type);
    if (spec.Length > 0) column->SetLength(spec.Length);
    // Zero is a real setting here, so the marker for "not given" is -2.
    if (spec.Decimals != -2) column->SetDecimals(spec.Decimals);
  }
  return table;
}

ViewPtr AllRows(table::TVyxTable* Table) { return ViewPtr(Table->Select(QString(), QString(), {}, true)); }

table::TVyxColumn* Column(table::TVyxTable* Table, const char* Name) {
  return Table->Columns()->GetName(QString::fromLatin1(Name));
}

QByteArray Export(foundation::TVyxExporter& Exporter, int FromIndex, int ToIndex) {
  rtl::TMemoryStream stream;
  Exporter.SaveToStream(&stream, FromIndex, ToIndex);
  // Copies the bytes, because the stream's memory goes away when the function returns.
  return QByteArray(static_cast<const char*>(stream.Memory()), qsizetype(stream.Size()));
}

bool HaveTool(const QString& Program) { return !QStandardPaths::findExecutable(Program).isEmpty(); }

ToolResult RunTool(const QString& Program, const QStringList& Arguments, const QByteArray& Input) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(Program, Arguments);
  ToolResult result;
  if (!process.waitForStarted(10000)) return result;
  process.write(Input);
  // Ends the program's input; one that reads to end of file would otherwise wait until the
  // timeout.
  process.closeWriteChannel();
  process.waitForFinished(60000);
  // A crash reports -1, the same code as a program that never started.
  result.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.Output = process.readAll();
  return result;
}

}  // namespace exporttest
