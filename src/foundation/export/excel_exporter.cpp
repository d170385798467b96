/*
 * Turns the records of a view into binary sheet cells, each made of a word for the record type, a
 * word for the body length, and the body. BeginRecord stores the row index, and WriteValue uses it
 * to place the cells of that row. WriteValue sorts by data type: numeric types become number or
 * integer cells, and the rest are reduced to ANSI text for a text cell. A value without data, an
 * empty text or a suppressed zero writes nothing, so the sheet has no cell there.
 */
#include "foundation/export/excel_exporter.h"

#include <cmath>
#include <cstring>

#include "foundation/text/translator.h"
#include "rtl/code_page.h"
#include "rtl/date_time.h"
#include "rtl/format.h"
#include "table/column.h"
#include "table/record.h"

namespace foundation {
namespace {

// Copies the bytes out instead of casting the pointer, so the data need not be aligned for T.
template <class T>
T LoadAt(const void* Data) {
  T value;
  std::memcpy(&value, Data, sizeof value);
  return value;
}

// Advances P past the two bytes, so successive calls lay words one after another whatever the
// machine's byte order.
void PutWord(char*& P, uint16_t Value) {
  *P++ = char(Value & 0xFF);
  *P++ = char(Value >> 8);
}

double Power10(int Exponent) { return std::pow(10.0, double(Exponent)); }

}  // namespace

TVyxExcelExporter::TVyxExcelExporter(table::TVyxView* View, const QStringList* FieldNames,
                                     const QStringList* HiddenNames, const QStringList* Naming) {
  Create(View, FieldNames, HiddenNames, Naming);
}

void TVyxExcelExporter::WriteHeader() {
  char bytes[12];
  char* p = bytes;
  // The second word counts the bytes after the first two words: here four words make 8.
  for (uint16_t w : {0x0809, 8, 0, 0x0010, 0, 0}) PutWord(p, w);
  WriteBytes(bytes, sizeof bytes);
}

void TVyxExcelExporter::WriteFooter() {
  char bytes[4];
  char* p = bytes;
  PutWord(p, 0x000A);
  PutWord(p, 0);
  WriteBytes(bytes, sizeof bytes);
}

void TVyxExcelExporter::WriteTextCell(int Row, int Column, QByteArray Text) {
  // The limit counts bytes of the converted ANSI text and keeps the length word and the text in
  // agreement.
  if (Text.size() > 255) Text.truncate(255);
  if (Text.isEmpty()) return;
  char bytes[12];
  char* p = bytes;
  const auto n = uint16_t(Text.size());
  // The body is four words plus the text, so 5 bytes of text give a length of 13.
  for (uint16_t w : {uint16_t(0x0204), uint16_t(8 + n), uint16_t(Row), uint16_t(Column), uint16_t(0), n}) PutWord(p, w);
  WriteBytes(bytes, sizeof bytes);
  WriteBytes(Text);
}

void TVyxExcelExporter::WriteNumberCell(int Row, int Column, double Value) {
  char bytes[18];
  char* p = bytes;
  for (uint16_t w : {uint16_t(0x0203), uint16_t(14), uint16_t(Row), uint16_t(Column), uint16_t(0)}) PutWord(p, w);
  std::memcpy(p, &Value, 8);
  WriteBytes(bytes, sizeof bytes);
}

void TVyxExcelExporter::WriteIntegerCell(int Row, int Column, int64_t Value) {
  // Past this limit Value * 4 + 2 would leave the 32-bit range, so the value goes out as a double;
  // 536870911 gives 2147483646, just inside.
  if (Value > kExcelMaxIntegerCell || Value < -kExcelMaxIntegerCell) {
    WriteNumberCell(Row, Column, double(Value));
    return;
  }
  char bytes[14];
  char* p = bytes;
  for (uint16_t w : {uint16_t(0x027E), uint16_t(10), uint16_t(Row), uint16_t(Column), uint16_t(0)}) PutWord(p, w);
  // Moves the value up two bits and sets bit 1, which marks an RK number as an integer: 5 becomes
  // 22.
  const uint32_t rk = uint32_t(int32_t(Value) * 4 + 2);
  std::memcpy(p, &rk, 4);
  WriteBytes(bytes, sizeof bytes);
}

void TVyxExcelExporter::WriteColumnName(int Index, table::TVyxColumn* Column) {
  WriteTextCell(0, Index, rtl::UnicodeToAnsi(ColumnCaption(Column)));
}

void TVyxExcelExporter::BeginRecord(int Row) { fRow = Row; }

void TVyxExcelExporter::WriteValue(int Index, table::TVyxColumn* Column, table::TVyxRecord* Row) {
  using namespace table;
  // Row index 65534 lands on sheet row 65535, the last one a 16-bit row word can hold; the next
  // would wrap to row 0, onto the column names.
  if (fRow >= kExcelMaxDataRow) {
    // Once, at the first row that does not fit, even when the row of index
    // 65535 itself was refused or lies before the saved range.
    if (!fWarned && Index == 0) {
      fWarned = true;
      if (OnExportWarning) {
        const QString text = Translator().Translate(
            QStringLiteral("Vyx.Errors"), QStringLiteral("TooHugeExcelFile"),
            QStringLiteral("Excel document cannot contain more than %d rows.\rThe rest of the document will be truncated."));
        OnExportWarning(rtl::Format(text, kExcelMaxDataRow + 1));
      }
    }
    return;
  }
  if (!Column) return;
  const int row = fRow + 1;
  const void* data;
  int size;
  if (!Row->GetDataP(Column, data, size)) return;
  const TVyxDataType type = Column->DataType();
  const bool zeroEmpty = IsZeroEmpty(Column, data, size);
  switch (type) {
    case dtShort: case dtSmall: case dtInteger: case dtInt64:
    case dtByte: case dtWord: case dtCardinal: case dtUInt64: {
      if (zeroEmpty) return;
      int64_t value = 0;
      switch (type) {
        case dtShort: value = LoadAt<int8_t>(data); break;
        case dtSmall: value = LoadAt<int16_t>(data); break;
        case dtInteger: value = LoadAt<int32_t>(data); break;
        case dtByte: value = LoadAt<uint8_t>(data); break;
        case dtWord: value = LoadAt<uint16_t>(data); break;
        case dtCardinal: value = LoadAt<uint32_t>(data); break;
        case dtUInt64: {
          const uint64_t u = LoadAt<uint64_t>(data);
          // Such a value would turn negative in the signed variable, so it is written as a double,
          // rounded to what a double holds.
          if (u > uint64_t(INT64_MAX)) {
            WriteNumberCell(row, Index, double(u));
            return;
          }
          value = int64_t(u);
          break;
        }
        default: value = LoadAt<int64_t>(data);
      }
      WriteIntegerCell(row, Index, value);
      return;
    }
    case dtDouble:
      if (!zeroEmpty) WriteNumberCell(row, Index, LoadAt<double>(data));
      return;
    case dtCurrency:
      // The stored integer counts units of 1/10000: 123456 gives 12.3456.
      if (!zeroEmpty) WriteNumberCell(row, Index, double(LoadAt<int64_t>(data)) / 10000.0);
      return;
    case dtFixed:
      if (!zeroEmpty) {
        const auto* bytes = static_cast<const char*>(data);
        // An 8-byte integer is followed by a 2-byte scale: 12345 gives 123.45 with scale 2 and
        // 1234500 with scale -2.
        const int64_t value = LoadAt<int64_t>(bytes);
        const int scale = LoadAt<int16_t>(bytes + 8);
        // Division by an exact power of ten rounds once, as the decimal text would.
        WriteNumberCell(row, Index, scale >= 0 ? double(value) / Power10(scale) : double(value) * Power10(-scale));
      }
      return;
    default: break;
  }
  // The numeric types have returned by now, so a display formatter affects only the types that end
  // up as text.
  QByteArray text;
  if (type == dtCustomData) {
    const rtl::Ref<rtl::IInterface> value = InterfaceAt(data);
    if (auto* exportable = dynamic_cast<IVyxExportable*>(value.get())) text = rtl::UnicodeToAnsi(exportable->ExportText());
  } else if (HasDisplayFormatter(Column)) {
    text = DisplayText(Column, Row);
  } else if (type == dtChar || type == dtAnsiString) {
    fScratch.Restart();
    FormatText(fScratch, static_cast<const char*>(data), size);
    text = QByteArray(fScratch.Data(), qsizetype(fScratch.Position()));
  } else if (type == dtMemoString) {
    // Qt takes a negative size as a request to search for a terminating zero, so it is raised to 0
    // here.
    text = QByteArray(static_cast<const char*>(data), std::max(size, 0));
  } else if (type == dtWideString) {
    text = rtl::UnicodeToAnsi(QString(reinterpret_cast<const QChar*>(data), std::max(size, 0)));
  } else {
    const rtl::Variant value = DataToVariant(type, data, size);
    if (type == dtDateTime || type == dtDate || type == dtTime)
      text = rtl::UnicodeToAnsi(rtl::DateTimeToStr(value.ToDateTime(), fFormatSettings));
    else
      text = value.ToAnsiString();
  }
  WriteTextCell(row, Index, std::move(text));
}

}  // namespace foundation
