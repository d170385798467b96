/*
 * Writes a table as XML, one record element per row. CreateFormat prepares the element names once;
 * then BeginRecord writes the opening tag and empties fBuffer, WriteValue adds an element for each
 * value that has text, and EndRecord writes the gathered elements and the closing tag. Each value
 * is escaped into fScratch before its element is built, so nothing reaches fBuffer for an empty
 * one.
 */
#include "foundation/export/xml_exporter.h"

#include <cstring>

#include "rtl/code_page.h"
#include "table/column.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"

namespace foundation {
namespace {

constexpr char kHeader[] = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<records>\n";
constexpr char kFooter[] = "</records>\n";
// Ends with the indent of the first element; the elements of a record then follow one another on
// the same line.
constexpr char kRecordOpen[] = "  <record>\n    ";
constexpr char kRecordClose[] = "\n  </record>\n";

bool IsNameStart(uint8_t B) {
  // Latin and Cyrillic letters of Windows-1251 (0xA8 Ё, 0xB8 ё, 0xC0..0xFF А..я).
  return (B >= 'A' && B <= 'Z') || (B >= 'a' && B <= 'z') || B == '_' || B >= 0xC0 || B == 0xA8 || B == 0xB8;
}
bool IsNameChar(uint8_t B) { return IsNameStart(B) || (B >= '0' && B <= '9') || B == '-' || B == '.'; }

}  // namespace

TVyxXmlExporter::TVyxXmlExporter(table::TVyxView* View, const QStringList* FieldNames,
                                 const QStringList* HiddenNames, const QStringList* Naming) {
  Create(View, FieldNames, HiddenNames, Naming);
}

QByteArray TVyxXmlExporter::ElementName(const QString& ColumnName) {
  QByteArray name = rtl::UnicodeToAnsi(ColumnName);
  for (char& c : name)
    if (!IsNameChar(uint8_t(c))) c = '_';
  // Tested after the replacement, so only a digit, "-", "." or an empty name still needs the
  // prefix: "2nd floor" turns into "2nd_floor" and then "_2nd_floor", while "%" is already "_".
  if (name.isEmpty() || !IsNameStart(uint8_t(name[0]))) name.prepend('_');
  return name;
}

void TVyxXmlExporter::AppendEscaped(TExportBuffer& Out, const char* Bytes, size_t Count) {
  // Six bytes per input byte is the worst case, a text of quotes only. The loop writes through p
  // unchecked, so this factor must cover the longest entity. For a<b it reserves 18 bytes and
  // Advance then counts the 6 written.
  char* p = Out.Room(Count * 6);
  char* start = p;
  for (size_t i = 0; i < Count; ++i) {
    const uint8_t c = uint8_t(Bytes[i]);
    switch (c) {
      case '"': std::memcpy(p, "&quot;", 6); p += 6; break;
      case '&': std::memcpy(p, "&amp;", 5); p += 5; break;
      case '<': std::memcpy(p, "&lt;", 4); p += 4; break;
      case '>': std::memcpy(p, "&gt;", 4); p += 4; break;
      default:
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x98) break;
        *p++ = char(c);
    }
  }
  Out.Advance(size_t(p - start));
}

void TVyxXmlExporter::Initialize() {
  fFormatSettings.ShortDateFormat = QStringLiteral("yyyy/mm/dd");
  fFormatSettings.DateSeparator = u'-';
  fFormatSettings.LongTimeFormat = QStringLiteral("hh:mm:ss");
  fFormatSettings.TimeSeparator = u':';
  fFormatSettings.DecimalSeparator = u'.';
  fFormatSettings.ListSeparator = QChar(0);
  fQuoteCharacter = QChar(0);
}

void TVyxXmlExporter::CreateFormat() {
  size_t size = 4096;
  auto* columns = fSource->Table()->Columns();
  for (int i = 0; i < columns->Count(); ++i) {
    const table::TVyxColumn* column = columns->GetItem(i);
    // The name counts twice, for the opening and the closing tag: a column of length 20 with a
    // four-letter name adds 20 + 8 + 15 = 43.
    size += size_t(std::max(column->Length(), 0)) + 2 * size_t(column->Name().size()) + 15;
  }
  fBuffer = TExportBuffer(size);
  // fNames runs parallel to fFields, since WriteValue looks names up by field index. A null field
  // gets an empty entry so that the names after it do not shift.
  fNames.clear();
  for (int i = 0; i < fFields.Count(); ++i)
    fNames.push_back(fFields[i] ? ElementName(fFields[i]->Name()) : QByteArray());
}

// The minus one leaves the terminating zero of the literal out of the document.
void TVyxXmlExporter::WriteHeader() { WriteBytes(kHeader, sizeof kHeader - 1); }

void TVyxXmlExporter::WriteFooter() { WriteBytes(kFooter, sizeof kFooter - 1); }

void TVyxXmlExporter::BeginRecord(int Row) {
  WriteBytes(kRecordOpen, sizeof kRecordOpen - 1);
  fBuffer.Restart();
}

void TVyxXmlExporter::EndRecord(int Row) {
  WriteBytes(fBuffer.Data(), int64_t(fBuffer.Position()));
  WriteBytes(kRecordClose, sizeof kRecordClose - 1);
}

void TVyxXmlExporter::WriteValue(int Index, table::TVyxColumn* Column, table::TVyxRecord* Row) {
  if (!Column) return;
  const void* data;
  int size;
  if (!Row->GetDataP(Column, data, size)) return;
  if (IsZeroEmpty(Column, data, size)) return;
  // The value is formatted aside first: a value with no text leaves no element.
  fScratch.Restart();
  const table::TVyxDataType type = Column->DataType();
  if (HasDisplayFormatter(Column)) {
    const QByteArray text = DisplayText(Column, Row);
    AppendEscaped(fScratch, text.constData(), size_t(text.size()));
  } else if (table::IsSingleByteText(type)) {
    // These bytes are already in the document's encoding, so they are only escaped; wide text has
    // to be converted first.
    AppendEscaped(fScratch, static_cast<const char*>(data), size_t(std::max(size, 0)));
  } else if (type == table::dtWideString) {
    const QByteArray text =
        rtl::UnicodeToAnsi(QString(reinterpret_cast<const QChar*>(data), std::max(size, 0)));
    AppendEscaped(fScratch, text.constData(), size_t(text.size()));
  } else {
    // Formatted values pass the escaping too: an exportable object's text
    // may hold any character.
    fFormatted.Restart();
    FormatValue(fFormatted, data, size, type, PlacesOf(Column, Row));
    AppendEscaped(fScratch, fFormatted.Data(), fFormatted.Position());
  }
  // Also catches a value whose bytes were all dropped by the escaping, such as a text of control
  // characters.
  if (fScratch.Position() == 0) return;
  const QByteArray& name = fNames[size_t(Index)];
  fBuffer.Append('<');
  fBuffer.Append(name.constData(), size_t(name.size()));
  fBuffer.Append('>');
  fBuffer.Append(fScratch.Data(), fScratch.Position());
  fBuffer.Append("</", 2);
  fBuffer.Append(name.constData(), size_t(name.size()));
  fBuffer.Append('>');
}

}  // namespace foundation
