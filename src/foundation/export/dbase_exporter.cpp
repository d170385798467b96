/*
 * Writes the rows of a table view as a dBase III file: a header, one 32-byte descriptor per
 * column, fixed-length records and an end mark. CreateFormat sizes the header and builds the
 * descriptors, which fix the width of each value. For each row BeginRecord blanks a shared buffer,
 * WriteValue fills it field by field in descriptor order, and EndRecord writes it out. WriteFooter
 * corrects the row count in the header if fewer rows were written than announced.
 */
#include "foundation/export/dbase_exporter.h"

#include <QDate>
#include <cstring>

#include "rtl/oem_code_page.h"
#include "rtl/code_page.h"
#include "rtl/date_time.h"
#include "rtl/exceptions.h"
#include "rtl/scope_guard.h"
#include "rtl/streams.h"
#include "table/column.h"
#include "table/error.h"
#include "table/record.h"
#include "table/table.h"
#include "table/view.h"
#include "table/view_storage.h"

namespace foundation {

TVyxDBaseExporter::TVyxDBaseExporter(table::TVyxView* View, const QStringList* FieldNames,
                                     const QStringList* HiddenNames, const QStringList* Naming) {
  // Runs in this constructor's body, where virtual calls already reach this class's overrides;
  // from a base constructor they would not.
  Create(View, FieldNames, HiddenNames, Naming);
}

void TVyxDBaseExporter::Initialize() {
  fFormatSettings.ShortDateFormat = QStringLiteral("yyyy/mm/dd");
  fFormatSettings.DateSeparator = u'.';
  fFormatSettings.LongTimeFormat = QStringLiteral("hh:mm:ss");
  fFormatSettings.TimeSeparator = u':';
  fFormatSettings.DecimalSeparator = u'.';
  fFormatSettings.ListSeparator = QChar(0);
  fQuoteCharacter = QChar(0);
}

void TVyxDBaseExporter::CreateFormat() {
  table::TVyxViewRecords* records = fSource->Records();
  fDecimals = 0;
  // The largest number of decimals among the records serves as the fallback for fractional columns
  // that state none of their own.
  for (int i = 0; i < records->Count(); ++i) fDecimals = std::max(fDecimals, records->GetItem(i)->Decimals());
  const QDate today = OnExportDate ? OnExportDate() : QDate::currentDate();
  fHeader = TDbfHeader{};
  fHeader.version = 3;
  // The year is one byte counted from 1900, so 2024 is stored as 124.
  fHeader.year = uint8_t(today.year() - 1900);
  fHeader.month = uint8_t(today.month());
  fHeader.day = uint8_t(today.day());
  fHeader.numRecs = uint32_t(records->Count());
  // Starts with the 32 header bytes and the closing carriage return; AddField adds 32 per column,
  // so three columns give 129.
  fHeader.headLen = 33;
  // The first byte of a record is its deletion flag, where a blank means a live row.
  fHeader.recLen = 1;
  fHeader.LangDrv = kDbfLanguageDriver866;
  fFieldDefs.clear();
  BuildFields();
}

void TVyxDBaseExporter::AddField(const QByteArray& Name, char Type, int Length, int Decimals) {
  TDbfField field{};
  // The descriptor starts zeroed, so a shorter name is padded with zeros; names cut to 10 bytes by
  // BuildFields keep a terminator.
  std::memcpy(field.name, Name.constData(), size_t(std::min<qsizetype>(Name.size(), 11)));
  field.what = Type;
  Length = std::clamp(Length, 1, 255);
  if (!IsNumberField(Type)) Decimals = 0;
  // A reader needs room for the point and one digit before it.
  Decimals = std::clamp(Decimals, 0, std::max(Length - 2, 0));
  // The length fits one byte after the clamp. A numeric length of 5 with 6 decimals requested
  // keeps 3; lengths 1 and 2 keep none.
  field.len = uint8_t(Length);
  field.places = uint8_t(Decimals);
  fFieldDefs.push_back(field);
  fHeader.headLen = uint16_t(fHeader.headLen + 32);
  fHeader.recLen = uint16_t(fHeader.recLen + Length);
}

void TVyxDBaseExporter::BuildFields() {
  using namespace table;
  auto taken = [&](const QByteArray& Name) {
    for (const TDbfField& f : fFieldDefs)
      if (qstrncmp(f.name, Name.constData(), 11) == 0 && size_t(Name.size()) == strnlen(f.name, 11)) return true;
    return false;
  };
  for (int i = 0; i < fFields.Count(); ++i) {
    TVyxColumn* column = fFields[i];
    char type;
    int length;
    int decimals = 0;
    switch (column->DataType()) {
      case dtBoolean: type = 'L'; length = 1; break;
      case dtShort: case dtSmall: case dtInteger: case dtInt64:
      case dtByte: case dtWord: case dtCardinal: case dtUInt64:
        type = 'N';
        length = column->DisplayWidth();
        break;
      case dtDouble: case dtCurrency: case dtFixed:
        type = 'N';
        length = column->DisplayWidth();
        decimals = column->Decimals() > 0 ? column->Decimals() : fDecimals;
        break;
      case dtChar: case dtAnsiString: case dtWideString: case dtMemoString: case dtCustomData:
        type = 'C';
        length = std::min(column->Length(), 255);
        break;
      // Ten characters of date, a blank and eight of time make 19.
      case dtDateTime: type = 'C'; length = 19; break;
      case dtDate: type = 'D'; length = 8; break;
      case dtTime: type = 'C'; length = 8; break;
      // Must not return normally, since type and length have no value on this path.
      default: RaiseVyxError(QStringLiteral("DataTypeUnsupported"));
    }
    const QByteArray cut = rtl::UnicodeToAnsi(column->Name()).left(10);
    QByteArray name = cut;
    // Long names can become equal once cut, so a counter replaces their last bytes until the name
    // is free. A second "DESCRIPTIO" becomes "DESCRIPTI2", and from 10 on the counter takes two
    // bytes.
    if (cut.size() == 10) {
      for (int counter = 2; taken(name); ++counter) {
        const QByteArray digits = QByteArray::number(counter);
        name = cut.left(10 - digits.size()) + digits;
      }
    }
    AddField(name, type, length, decimals);
  }
}

void TVyxDBaseExporter::WriteHeader() {
  // The count of the rows to be written; corrected at the end when rows are refused.
  fHeader.numRecs = uint32_t(std::max(fRowHi - fRowLo + 1, 0));
  fRecordsWritten = 0;
  // Buffered bytes must reach the stream first, or the remembered position would not be where the
  // header starts. WriteFooter seeks relative to it, so the table need not begin at offset 0.
  FlushBytes();
  fHeaderOffset = fStream->Position();
  WriteBytes(&fHeader, sizeof fHeader);
  fRecord.assign(fHeader.recLen, ' ');
  // The descriptors belong to the header: written here when the save loop
  // will not announce the columns, so the file stays readable.
  if (!fOptions.Contains(eoColumnNames)) {
    for (const TDbfField& field : fFieldDefs) WriteBytes(&field, sizeof field);
    WriteBytes("\r", 1);
  } else if (fFields.Count() == 0) {
    // With no columns WriteColumnName has no last column to close the descriptors after, so the
    // terminator is written here.
    WriteBytes("\r", 1);
  }
}

void TVyxDBaseExporter::WriteColumnName(int Index, table::TVyxColumn* Column) {
  WriteBytes(&fFieldDefs[size_t(Index)], sizeof(TDbfField));
  if (Index == fFields.Count() - 1) WriteBytes("\r", 1);
}

void TVyxDBaseExporter::BeginRecord(int Row) {
  // Fields that WriteValue leaves untouched must come out blank, not with the previous row's
  // bytes. Position 1 skips the deletion flag.
  std::fill(fRecord.begin(), fRecord.end(), ' ');
  fPosition = 1;
}

void TVyxDBaseExporter::EndRecord(int Row) {
  WriteBytes(fRecord.data(), int64_t(fRecord.size()));
  ++fRecordsWritten;
}

void TVyxDBaseExporter::WriteFooter() {
  WriteBytes("\x1A", 1);
  // The stream is repositioned only when the counts differ, for example 100 rows announced and 97
  // written.
  if (fRecordsWritten == fHeader.numRecs) return;
  fHeader.numRecs = fRecordsWritten;
  FlushBytes();
  const int64_t end = fStream->Position();
  // The row count follows the version byte and three date bytes, hence offset 4.
  if (fStream->Seek(fHeaderOffset + 4, rtl::soBeginning) != fHeaderOffset + 4)
    throw rtl::EWriteError(QStringLiteral("Stream write error"));
  WriteBytes(&fHeader.numRecs, sizeof fHeader.numRecs);
  FlushBytes();
  // Returns to the end so that later output does not overwrite the table.
  fStream->Seek(end, rtl::soBeginning);
}

void TVyxDBaseExporter::PutField(const TDbfField& Field, const char* Bytes, size_t Count) {
  char* target = fRecord.data() + fPosition;
  const size_t length = Field.len;
  // Numbers are right-aligned and never cut, as lost digits would give a wrong value: in a field
  // of 5, "42" gets three leading blanks and a six-character number becomes five asterisks. Other
  // values are left-aligned, cut to the field and converted to the OEM code page.
  if (IsNumberField(Field.what)) {
    if (Count > length)
      std::memset(target, '*', length);
    else
      std::memcpy(target + length - Count, Bytes, Count);
    return;
  }
  Count = std::min(Count, length);
  std::memcpy(target, Bytes, Count);
  rtl::AnsiToOemInPlace(target, Count);
}

void TVyxDBaseExporter::WriteValue(int Index, table::TVyxColumn* Column, table::TVyxRecord* Row) {
  const TDbfField& field = fFieldDefs[size_t(Index)];
  // The position moves by the field whatever is written into it.
  struct TAdvance {
    size_t& Position;
    size_t Length;
    ~TAdvance() { Position += Length; }
  } advance{fPosition, field.len};
  // This return and the two below leave the field blank: no column, no data, or a zero that is not
  // to be shown. The advance still runs, so later fields keep their place.
  if (!Column) return;
  const void* data;
  int size;
  if (!Row->GetDataP(Column, data, size)) return;
  if (!fShowZeroes && IsZeroEmpty(Column, data, size)) return;
  fScratch.Restart();
  const table::TVyxDataType type = Column->DataType();
  if (IsNumberField(field.what)) {
    TPlaces places;
    places.Precision = field.len;
    places.Decimals = int8_t(std::min<int>(field.places, 40));
    FormatValue(fScratch, data, size, type, places);
  } else if (type == table::dtWideString) {
    const QByteArray text = rtl::UnicodeToAnsi(QString(reinterpret_cast<const QChar*>(data), std::max(size, 0)));
    fScratch.Append(text.constData(), size_t(text.size()));
  } else {
    if (table::IsSingleByteText(type)) size = std::min(size, int(field.len));
    TPlaces places;
    places.Precision = field.len;
    places.Decimals = 0;
    if (field.what == 'D' && type == table::dtDate) {
      // "yyyymmdd" straight from the day number: the one pattern of a D field.
      int32_t day;
      std::memcpy(&day, data, 4);
      int year, month, dayOfMonth;
      rtl::DecodeDate(double(day - rtl::kDateDelta), year, month, dayOfMonth);
      char* p = fScratch.Room(8);
      const int digits[] = {year / 1000 % 10, year / 100 % 10, year / 10 % 10, year % 10,
                            month / 10, month % 10, dayOfMonth / 10, dayOfMonth % 10};
      for (int d : digits) *p++ = char('0' + d);
      fScratch.Advance(8);
    } else if (field.what == 'D') {
      // The format settings serve the other columns too, so the date pattern is swapped for this
      // one value and restored even if formatting throws.
      const QString saved = fFormatSettings.ShortDateFormat;
      rtl::ScopeGuard restore([&] { fFormatSettings.ShortDateFormat = saved; });
      fFormatSettings.ShortDateFormat = QStringLiteral("yyyymmdd");
      FormatValue(fScratch, data, size, type, places);
    } else {
      FormatValue(fScratch, data, size, type, places);
    }
  }
  PutField(field, fScratch.Data(), fScratch.Position());
}

}  // namespace foundation
