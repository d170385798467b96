/*
 * Turns the packed bytes of one column of a row into plain C++ and Qt values, and follows lookup
 * keys to their master record. The typed reads check that the column belongs to the row's table,
 * settle its kind, fetch the raw bytes with GetDataP and decode them on the spot; strings and
 * numbers of a kind without a direct decode go through DataToVariant. The numeric reads share
 * ReadNumber and differ in the decoder they hand it. Overloads taking a name resolve it and pass
 * on to the column overload.
 */
#include "table/record_helpers.h"

#include <cmath>
#include <cstring>

#include "rtl/code_page.h"
#include "table/column.h"
#include "table/data_types.h"
#include "table/error.h"
#include "table/fixed/fixed_variant.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"

namespace table {
namespace {

using namespace table;

// Days from 1 January 0001 (day 1) to 30 December 1899.
constexpr int32_t kDateDelta = 693594;
constexpr double kMillisecondsPerDay = 86400000.0;

TVyxColumn* ColumnByName(TVyxRecord* Row, const QString& Name) { return Row->Table()->Columns()->GetName(Name); }

// A column a caller found with Find may be missing, or belong to another
// table: either raises the lookup's own error instead of reading through it.
void CheckColumn(TVyxRecord* Row, TVyxColumn* Column) {
  // The null test has to come first, as the owner is read through the column.
  if (!Column || Column->Owner() != Row->Table()->Columns()) [[unlikely]]
    RaiseVyxErrorFmt(QStringLiteral("NameNotFound"), Column ? Column->Name() : QString());
}

template <class T>
T Load(const void* Data) {
  // Copied rather than cast, because an image promises its slots no more than even alignment: a
  // double or int32_t read through a cast pointer could be misaligned.
  T value;
  std::memcpy(&value, Data, sizeof value);
  return value;
}

// A row keeps only the packed bytes of a fixed-point value, fewer than the
// struct's size: reading the whole struct would pass the end of a row whose
// last column it is.
template <>
TFixed Load<TFixed>(const void* Data) {
  // Zeroed first, so that whatever the shorter copy leaves untouched still has a defined value.
  TFixed value{0, 0};
  std::memcpy(&value, Data, kFixedStoredSize);
  return value;
}

// One stored 8-bit character: itself below 128, else through the code page;
// the one byte the code page lacks gives character 0.
char16_t AnsiChar(uint8_t Byte) {
  if (Byte < 128) return Byte;
  const char16_t c = rtl::AnsiCharToUnicode(Byte);
  // Character 0 is therefore ambiguous, as a stored byte 0 gives it too; a caller that must tell
  // them apart looks at the byte itself, as AsString does.
  return c == u'\xFFFD' ? 0 : c;
}

}  // namespace

QString AsString(TVyxRecord* Row, TVyxColumn* Column) {
  CheckColumn(Row, Column);
  const void* data;
  int size;
  const TVyxDataType kind = Column->DataType();
  // Settled before GetDataP, so the row's bytes are not read for this kind.
  if (kind == dtUnknown) return DataToVariant(kind, nullptr, 0).ToString();
  // Null and empty text both come out as an empty string. The size is tested only after GetDataP
  // has returned true, since it starts uninitialised.
  if (!Row->GetDataP(Column, data, size) || size == 0) return QString();
  // The size counts characters here, not bytes. QString takes its own copy, so the result outlives
  // later changes to the row.
  if (kind == dtWideString) return QString(reinterpret_cast<const QChar*>(data), size);
  if (IsSingleByteText(kind)) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    int ascii = 0;
    while (ascii < size && bytes[ascii] < 128) ++ascii;
    // Below 128 Latin-1 gives the same characters as AnsiChar, so plain ASCII text never needs the
    // code page. For the bytes 41 42 E9 (hex) the count stops at 2: "AB" is taken here and one
    // byte is left for the step below.
    QString result = QString::fromLatin1(reinterpret_cast<const char*>(bytes), ascii);
    // The loop also tests the byte itself, because a stored 0 maps to character 0 without being
    // one the code page lacks.
    if (ascii < size) {
      // The rest in one step; a byte the code page lacks spoils the whole text.
      for (int i = ascii; i < size; ++i)
        if (AnsiChar(bytes[i]) == 0 && bytes[i] != 0) return QString();
      result += rtl::AnsiToUnicode(reinterpret_cast<const char*>(bytes + ascii), size - ascii);
    }
    return result;
  }
  return DataToVariant(kind, data, size).ToString();
}

QString AsString(TVyxRecord* Row, const QString& Name) { return AsString(Row, ColumnByName(Row, Name)); }

char16_t AsChar(TVyxRecord* Row, TVyxColumn* Column) {
  CheckColumn(Row, Column);
  const TVyxDataType kind = Column->DataType();
  if (!IsTextType(kind)) return 0;
  const void* data;
  int size;
  if (!Row->GetDataP(Column, data, size) || size == 0) return 0;
  // One UTF-16 unit: of a character stored as a surrogate pair this is just the first half.
  if (kind == dtWideString) return Load<char16_t>(data);
  return AnsiChar(*static_cast<const uint8_t*>(data));
}

char16_t AsChar(TVyxRecord* Row, const QString& Name) { return AsChar(Row, ColumnByName(Row, Name)); }

char16_t AsChar(TVyxRecord* Row, const QString& Name, char16_t Fallback) {
  TVyxColumn* column = Row->Table()->Columns()->Find(Name);
  // Fallback stands for a missing column only; a column that exists but is null or not text still
  // gives 0.
  return column ? AsChar(Row, column) : Fallback;
}

bool AsBoolean(TVyxRecord* Row, TVyxColumn* Column, bool Fallback) {
  CheckColumn(Row, Column);
  const TVyxDataType kind = Column->DataType();
  // Only the first character counts, and only a capital Y: "Yes" is true, "y" and "1" are false.
  // Null or empty text is false whatever Fallback says.
  if (IsTextType(kind)) return AsChar(Row, Column) == u'Y';
  if (kind != dtBoolean) return Fallback;
  const void* data;
  int size;
  if (!Row->GetDataP(Column, data, size)) return Fallback;
  return *static_cast<const uint8_t*>(data) != 0;
}

bool AsBoolean(TVyxRecord* Row, const QString& Name, bool Fallback) {
  return AsBoolean(Row, ColumnByName(Row, Name), Fallback);
}

// The numeric reads: Fallback for a column of another kind or a null value,
// else what Read makes of the value's bytes.
namespace {

template <class T, class Reader>
T ReadNumber(TVyxRecord* Row, TVyxColumn* Column, T Fallback, Reader Read) {
  // Read runs only for a numeric kind and a value that is not null, so the decoders need no such
  // tests of their own.
  CheckColumn(Row, Column);
  const TVyxDataType kind = Column->DataType();
  if (!IsNumericType(kind)) return Fallback;
  const void* data;
  int size;
  if (!Row->GetDataP(Column, data, size)) return Fallback;
  return Read(kind, data, size);
}

}  // namespace

int32_t AsInteger(TVyxRecord* Row, TVyxColumn* Column, int32_t Fallback) {
  // The return type is spelled out because the branches return different types, which a lambda
  // could not deduce.
  return ReadNumber(Row, Column, Fallback, [](TVyxDataType Kind, const void* Data, int Size) -> int32_t {
    switch (Kind) {
      // The signedness of the loaded type matters: the byte FF (hex) is -1 in a dtShort column and
      // 255 in a dtByte one.
      case dtShort: return Load<int8_t>(Data);
      case dtSmall: return Load<int16_t>(Data);
      case dtInteger: return Load<int32_t>(Data);
      case dtByte: return Load<uint8_t>(Data);
      case dtWord: return Load<uint16_t>(Data);
      // Kinds such as dtInt64 and dtCardinal, whose values may not fit 32 bits, take the variant's
      // conversion.
      default: return DataToVariant(Kind, Data, Size).ToInteger();
    }
  });
}

int32_t AsInteger(TVyxRecord* Row, const QString& Name, int32_t Fallback) {
  return AsInteger(Row, ColumnByName(Row, Name), Fallback);
}

int64_t AsInt64(TVyxRecord* Row, TVyxColumn* Column, int64_t Fallback) {
  return ReadNumber(Row, Column, Fallback, [](TVyxDataType Kind, const void* Data, int Size) -> int64_t {
    switch (Kind) {
      case dtShort: return Load<int8_t>(Data);
      case dtSmall: return Load<int16_t>(Data);
      case dtInteger: return Load<int32_t>(Data);
      case dtInt64: return Load<int64_t>(Data);
      case dtByte: return Load<uint8_t>(Data);
      case dtWord: return Load<uint16_t>(Data);
      // Loaded unsigned, so 4294967295 stays positive; 64 bits hold the whole range.
      case dtCardinal: return Load<uint32_t>(Data);
      default: return DataToVariant(Kind, Data, Size).ToInt64();
    }
  });
}

int64_t AsInt64(TVyxRecord* Row, const QString& Name, int64_t Fallback) {
  return AsInt64(Row, ColumnByName(Row, Name), Fallback);
}

double AsDouble(TVyxRecord* Row, TVyxColumn* Column, double Fallback) {
  return ReadNumber(Row, Column, Fallback, [](TVyxDataType Kind, const void* Data, int Size) -> double {
    switch (Kind) {
      case dtDouble: return Load<double>(Data);
      // Currency is stored as a whole number of ten-thousandths: 12345 reads as 1.2345.
      case dtCurrency: return static_cast<double>(Load<int64_t>(Data)) / 10000.0;
      case dtFixed: return Load<TFixed>(Data).ToDouble();
      default: return DataToVariant(Kind, Data, Size).ToDouble();
    }
  });
}

double AsDouble(TVyxRecord* Row, const QString& Name, double Fallback) {
  return AsDouble(Row, ColumnByName(Row, Name), Fallback);
}

TFixed AsFixed(TVyxRecord* Row, TVyxColumn* Column, TFixed Fallback) {
  return ReadNumber(Row, Column, Fallback, [](TVyxDataType Kind, const void* Data, int Size) -> TFixed {
    switch (Kind) {
      case dtFixed: return Load<TFixed>(Data);
      case dtDouble: return DoubleToFixed(Load<double>(Data));
      // The stored count is passed on with its four decimals, so the value never goes through a
      // double and its rounding.
      case dtCurrency: return TFixed(Load<int64_t>(Data), 4);
      default: return VarToFixed(DataToVariant(Kind, Data, Size));
    }
  });
}

TFixed AsFixed(TVyxRecord* Row, const QString& Name, TFixed Fallback) {
  return AsFixed(Row, ColumnByName(Row, Name), Fallback);
}

rtl::TDateTime AsDate(TVyxRecord* Row, TVyxColumn* Column) {
  CheckColumn(Row, Column);
  const TVyxDataType kind = Column->DataType();
  if (kind != dtDateTime && kind != dtDate) return 0;
  const void* data;
  int size;
  if (!Row->GetDataP(Column, data, size)) return 0;
  // Drops the time of day: 36526.75 gives 36526.
  if (kind == dtDateTime) return std::trunc(Load<double>(data));
  // Moves the stored day number to the TDateTime origin: 693594 gives 0, and 730120 (1 January
  // 2000) gives 36526.
  return static_cast<double>(Load<int32_t>(data) - kDateDelta);
}

rtl::TDateTime AsDate(TVyxRecord* Row, const QString& Name) { return AsDate(Row, ColumnByName(Row, Name)); }

rtl::TDateTime AsTime(TVyxRecord* Row, TVyxColumn* Column) {
  CheckColumn(Row, Column);
  const TVyxDataType kind = Column->DataType();
  if (kind != dtDateTime && kind != dtTime) return 0;
  const void* data;
  int size;
  if (!Row->GetDataP(Column, data, size)) return 0;
  if (kind == dtDateTime) {
    const double value = Load<double>(data);
    return value - std::trunc(value);
  }
  // Stored as milliseconds since midnight: 43200000 gives 0.5, noon. The divisor is a double, so
  // the fraction survives.
  return Load<int32_t>(data) / kMillisecondsPerDay;
}

rtl::TDateTime AsTime(TVyxRecord* Row, const QString& Name) { return AsTime(Row, ColumnByName(Row, Name)); }

rtl::Variant Lookup(TVyxRecord* Row, TVyxColumn* Column) {
  CheckColumn(Row, Column);
  return Column->LookupValue(Row->GetDataC(Column));
}

rtl::Variant Lookup(TVyxRecord* Row, const QString& Name) { return Lookup(Row, ColumnByName(Row, Name)); }

rtl::Variant Lookup(TVyxRecord* Row, TVyxColumn* Column, const QString& TargetColumn) {
  CheckColumn(Row, Column);
  return LookupValue(Column, Row->GetDataC(Column), TargetColumn);
}

rtl::Variant Lookup(TVyxRecord* Row, const QString& Name, const QString& TargetColumn) {
  return Lookup(Row, ColumnByName(Row, Name), TargetColumn);
}

rtl::Variant LookupValue(TVyxColumn* Column, const rtl::Variant& Value, const QString& Field) {
  if (!Column) RaiseVyxErrorFmt(QStringLiteral("NameNotFound"), QString());
  // From here on a step that finds nothing returns Value unchanged, so a caller cannot tell a
  // missed lookup from one that yields the same value.
  if (!Column->IsLookupKey() || !Column->TargetField()) return Value;
  TVyxTable* master = Column->MasterTable();
  // Find rather than GetName, so that an unknown field name gives Value back instead of raising.
  TVyxColumn* field = master ? master->Columns()->Find(Field) : nullptr;
  if (!field) return Value;
  TVyxView* index = Column->TargetField()->MasterIndex();
  if (!index) return Value;
  // The position belongs to this index's order, so the record must be fetched from the same view's
  // Records.
  const int position = index->Find(TVyxRowValues{Value});
  if (position < 0) return Value;
  return index->Records()->GetItem(position)->GetDataC(field);
}

}  // namespace table
