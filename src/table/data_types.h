// What a value is in the table library: the 22 column data types with their
// display texts and in-row sizes, the small enumerations and sets declared with
// them, the interfaces of custom values, and the three routines every record,
// view and filter goes through: stored bytes to Variant, Variant to stored
// bytes, and the comparison of two stored values of one type.
#pragma once

#include "rtl/ref.h"
#include "rtl/variant.h"
#include "table/enum_set.h"

#include <QString>

#include <cstdint>

namespace table {

// The ordinal is stored in snapshots and settings.
enum TVyxDataType : uint8_t {
  dtUnknown,
  dtBoolean,
  dtShort,
  dtSmall,
  dtInteger,
  dtInt64,
  dtByte,
  dtWord,
  dtCardinal,
  dtUInt64,  // carried as signed 64 bits throughout
  dtChar,
  dtDouble,
  dtCurrency,
  dtDateTime,
  dtDate,
  dtTime,
  dtAnsiString,
  dtWideString,
  dtExtended,  // declared only: every conversion and comparison refuses it
  dtMemoString,
  dtFixed,
  dtCustomData,
};
inline constexpr int kVyxDataTypeCount = 22;

inline constexpr const char* VyxTypeNames[kVyxDataTypeCount] = {
    "Unknown",    "Boolean",          "Short (Int8)", "Small (Int16)", "Integer (Int32)", "Int64",
    "Byte (UInt8)", "Word (UInt16)",  "Cardinal (UInt32)", "UInt64",   "Char",            "Double",
    "Currency",   "DateTime",         "Date",         "Time",          "AnsiString",      "WideString",
    "Extended",   "MemoString",       "Fixed",        "CustomData",
};

// Bytes in a row image. Char, AnsiString and WideString depend on the
// column's length, which the column adds; the table holds 1, 0 and 0 for them.
inline constexpr int DataSizeMap[kVyxDataTypeCount] = {0, 1, 1, 2, 4, 8, 1, 2, 4, 8, 1,
                                                       8, 8, 8, 4, 4, 0, 0, 0, 8, 10, 8};

// The default length of AnsiString, WideString and MemoString columns.
inline constexpr int DefaultVariableLength = 32;

// Types whose values are texts of one or two bytes a character.
inline constexpr bool IsTextType(TVyxDataType T) {
  return T == dtChar || T == dtAnsiString || T == dtWideString || T == dtMemoString;
}
inline constexpr bool IsSingleByteText(TVyxDataType T) { return T == dtChar || T == dtAnsiString || T == dtMemoString; }
// Types whose values are numbers: the integers of every width, Double,
// Currency and Fixed (not the date and time types, nor Extended).
inline constexpr bool IsNumericType(TVyxDataType T) {
  return (T >= dtShort && T <= dtUInt64) || T == dtDouble || T == dtCurrency || T == dtFixed;
}

// Reference slots of lookup columns.
#pragma pack(push, 1)
struct TVyxStaticLookup {
  uint16_t Index;  // position of the master row; 0xFFFF none
};
struct TVyxNormalLookup {
  int32_t Index;   // position of the master row; -1 none
  uint32_t RowID;  // identifier of that row; 0xFFFFFFFF none
};
#pragma pack(pop)
static_assert(sizeof(TVyxStaticLookup) == 2 && sizeof(TVyxNormalLookup) == 8);

enum TVyxCompareOption : uint8_t { coNoCase, coPartial, coUseRowID };
// coNoCase..coPartial: the modes CompareData takes.
using TVyxCompareMode = TVyxCompareOption;
using TVyxCompareModes = table::TEnumSet<TVyxCompareMode, uint8_t>;

enum TVyxSortOption : uint8_t { soNoCase, soDescending, soNoLookup };
enum TVyxLocateOption : uint8_t { loNoCase, loPartial, loLastRow, loNearest, loNoKeyRow, loUseRowID };
enum TVyxRecordState : uint8_t {
  rsDetached,
  rsRegular,
  rsEditing,
  rsDestroy,
  rsDefaults,
  rsCalculate,
  rsForced,
  rsOriginal,
};
enum TVyxRecordFlag : uint8_t { rfHighlight, rfSwapped };
enum TVyxVisibility : uint8_t { viNothing, viRegular, viSpecial };

enum TVyxAttribute : uint8_t {
  caAllowNull,
  caReadOnly,
  caAutoInc,
  caCalculated,
  caAutoTrim,
  caCaseless,
  caRowDecimals,
  caZeroEmpty,
  caDelayedCalc,
  caShowSign,
  caAlwaysRender,
  caVirtualKey,
  caDontStore,
  caCurrency,
  caLazyLookup,
};
using TVyxAttributes = table::TEnumSet<TVyxAttribute, uint16_t>;

enum TVyxOccurence : uint8_t {
  coAutoInc,
  coCalculated,
  coCaseless,
  coHasDefault,
  coExpression,
  coReference,
  coLookupKey,
  coForeignKey,
  coDelayedCalc,
  coShortLookup,
  coVirtualKey,
  coMemoString,
  coDontStore,
  coLazyLookup,
  coCustomData,
};
using TVyxOccurences = table::TEnumSet<TVyxOccurence, uint16_t>;

// A value object of a CustomData column that can be ordered and matched.
class IVyxComparable : public virtual rtl::IInterface {
public:
  static constexpr const char* kGuid = "{39F4097E-F1F8-46CE-AE3C-6EEBA43C0809}";
  // Negative, 0 or positive.
  virtual int32_t CompareTo(rtl::IInterface* Other) = 0;
  // Filters pass Partial for "contains" and "not contain".
  virtual bool Matches(rtl::IInterface* Other, bool Partial) = 0;
};

// A value object of a CustomData column that exports itself.
class IVyxExportable : public virtual rtl::IInterface {
public:
  static constexpr const char* kGuid = "{A4E6C19C-D473-43E5-BB5C-3905B35F8B25}";
  virtual QString ExportText() = 0;
  virtual rtl::Variant ExportValue() = 0;
};

// The stored value at Data as a Variant. Char, AnsiString and MemoString take
// Size 8-bit characters, WideString Size UTF-16 characters; CustomData reads
// the interface slot at Data (nullptr Data: a null reference). Raises
// "DataTypeUnsupported" for Unknown, Extended and codes above 21, and
// rtl::EConvertError for a Date below day 1 or a Time outside the day.
rtl::Variant DataToVariant(TVyxDataType DataType, const void* Data, int Size);

// Writes the stored form of Value into Buffer, BufferSize bytes long, and its
// length into Size (bytes, characters for WideString). Text is followed by a
// zero character and cut to what fits before it, so a caller that must notice
// text too long for a column gives the buffer room for one character more.
// Null or empty writes nothing and leaves Size. A Value of a kind that does
// not convert raises the Variant conversion error before anything is written.
void VariantToData(TVyxDataType DataType, const rtl::Variant& Value, void* Buffer, int& Size, int BufferSize);

// Negative, 0 or positive as the value at Data1 sorts before, with or after
// the one at Data2. Sizes count the characters of text types. coNoCase folds
// case (8-bit text through ByteOrderNoCase, wide text a..z only); coPartial
// takes the second text as a prefix, and compares DateTime by the day alone.
// Raises "CannotCompareValue" for the unsupported types and for a CustomData
// value that is not IVyxComparable.
int32_t CompareData(TVyxDataType DataType, const void* Data1, const void* Data2, int Size1, int Size2,
                    TVyxCompareModes Modes);

// The interface reference in the slot at Data (nullptr for nullptr Data).
rtl::Ref<rtl::IInterface> InterfaceAt(const void* Data);
// Stores Value into the slot, counting the new reference and releasing the old.
void SetInterfaceAt(void* Slot, rtl::IInterface* Value);

}  // namespace table
