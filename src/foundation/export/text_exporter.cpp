/*
 * Writes a table as delimited text, with the column names going straight to the output and each
 * row gathered in fBuffer first. BeginRecord empties that buffer, the value and delimiter calls
 * append to it, and EndRecord adds the line end and writes the row in one piece. CreateFormat has
 * to size the buffer before the first row.
 */
#include "foundation/export/text_exporter.h"

#include "rtl/code_page.h"
#include "table/column.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"

namespace foundation {

TVyxTextExporter::TVyxTextExporter(table::TVyxView* View, const QStringList* FieldNames,
                                   const QStringList* HiddenNames, const QStringList* Naming) {
  Create(View, FieldNames, HiddenNames, Naming);
}

void TVyxTextExporter::Initialize() { fQuoteCharacter = u'"'; }

void TVyxTextExporter::CreateFormat() {
  // Room for a typical row: 4096 bytes, plus each table column's length and one byte for its
  // delimiter. Lengths 10, 20 and -1 give 4096 + 11 + 21 + 1 = 4129.
  size_t size = 4096;
  auto* columns = fSource->Table()->Columns();
  for (int i = 0; i < columns->Count(); ++i) size += size_t(std::max(columns->GetItem(i)->Length(), 0)) + 1;
  fBuffer = TExportBuffer(size);
}

void TVyxTextExporter::WriteColumnName(int Index, table::TVyxColumn* Column) {
  const QChar delimiter = Delimiter();
  QString piece;
  if (Index > 0 && !delimiter.isNull()) piece += delimiter;
  QString name = ColumnCaption(Column);
  // A caption holding the quote character or a line break is quoted as well:
  // left bare it would end or split the header field in every reader.
  if (!delimiter.isNull() && !fQuoteCharacter.isNull() &&
      (name.contains(delimiter) || name.contains(fQuoteCharacter) || name.contains(u'\r') || name.contains(u'\n'))) {
    // Inner quotes are doubled before the outer pair is added, otherwise the enclosing quotes
    // would be doubled too: a"b becomes "a""b".
    name.replace(fQuoteCharacter, QString(2, fQuoteCharacter));
    name = fQuoteCharacter + name + fQuoteCharacter;
  }
  piece += name;
  if (Index == fFields.Count() - 1) piece += u'\n';
  WriteBytes(rtl::UnicodeToAnsi(piece));
}

void TVyxTextExporter::BeginRecord(int Row) { fBuffer.Restart(); }

void TVyxTextExporter::EndRecord(int Row) {
  fBuffer.Append("\r\n", 2);
  WriteBytes(fBuffer.Data(), int64_t(fBuffer.Position()));
}

void TVyxTextExporter::WriteDelimiter() {
  if (const char d = DelimiterByte()) fBuffer.Append(d);
}

void TVyxTextExporter::WriteValue(int Index, table::TVyxColumn* Column, table::TVyxRecord* Row) {
  if (!Column) return;
  const void* data;
  int size;
  // A value that cannot be fetched leaves its field empty; the delimiters come from
  // WriteDelimiter, so the later fields keep their places.
  if (!Row->GetDataP(Column, data, size)) return;
  if (IsZeroEmpty(Column, data, size)) return;
  if (HasDisplayFormatter(Column)) {
    const QByteArray text = DisplayText(Column, Row);
    FormatText(fBuffer, text.constData(), int(text.size()));
    return;
  }
  FormatValue(fBuffer, data, size, Column->DataType(), PlacesOf(Column, Row));
}

}  // namespace foundation
