// Typed reads of a row's values: the rules by which stored values become
// strings, characters, integers, doubles, fixed-point numbers, flags, dates
// and times throughout the program. Each accessor takes a column of the row's
// own table or a column name; null and foreign kinds give the fallback and
// never raise. Names are resolved with the raising column lookup
// ("NameNotFound"), except AsChar with a fallback; a missing column (nullptr)
// or one of another table raises the same error.
#pragma once

#include <QString>
#include <cstdint>

#include "rtl/date_time.h"
#include "rtl/variant.h"
#include "table/fixed/fixed.h"

namespace table {

class TVyxColumn;
class TVyxRecord;

QString AsString(TVyxRecord* Row, TVyxColumn* Column);
QString AsString(TVyxRecord* Row, const QString& Name);
char16_t AsChar(TVyxRecord* Row, TVyxColumn* Column);
char16_t AsChar(TVyxRecord* Row, const QString& Name);
// Fallback when the table has no such column.
char16_t AsChar(TVyxRecord* Row, const QString& Name, char16_t Fallback);
bool AsBoolean(TVyxRecord* Row, TVyxColumn* Column, bool Fallback = false);
bool AsBoolean(TVyxRecord* Row, const QString& Name, bool Fallback = false);
int32_t AsInteger(TVyxRecord* Row, TVyxColumn* Column, int32_t Fallback = 0);
int32_t AsInteger(TVyxRecord* Row, const QString& Name, int32_t Fallback = 0);
int64_t AsInt64(TVyxRecord* Row, TVyxColumn* Column, int64_t Fallback = 0);
int64_t AsInt64(TVyxRecord* Row, const QString& Name, int64_t Fallback = 0);
double AsDouble(TVyxRecord* Row, TVyxColumn* Column, double Fallback = 0.0);
double AsDouble(TVyxRecord* Row, const QString& Name, double Fallback = 0.0);
TFixed AsFixed(TVyxRecord* Row, TVyxColumn* Column, TFixed Fallback = TFixed::Zero());
TFixed AsFixed(TVyxRecord* Row, const QString& Name, TFixed Fallback = TFixed::Zero());
// Whole days of a DateTime or Date column; 0 for null and other kinds.
rtl::TDateTime AsDate(TVyxRecord* Row, TVyxColumn* Column);
rtl::TDateTime AsDate(TVyxRecord* Row, const QString& Name);
// The time of day of a DateTime or Time column; 0 for null and other kinds.
rtl::TDateTime AsTime(TVyxRecord* Row, TVyxColumn* Column);
rtl::TDateTime AsTime(TVyxRecord* Row, const QString& Name);
// The row's value looked up through the column (its own lookup), or through
// its master record's column TargetColumn.
rtl::Variant Lookup(TVyxRecord* Row, TVyxColumn* Column);
rtl::Variant Lookup(TVyxRecord* Row, const QString& Name);
rtl::Variant Lookup(TVyxRecord* Row, TVyxColumn* Column, const QString& TargetColumn);
rtl::Variant Lookup(TVyxRecord* Row, const QString& Name, const QString& TargetColumn);

// For a lookup-key column with a target field: Field of the master record
// whose key equals Value; otherwise Value itself.
rtl::Variant LookupValue(TVyxColumn* Column, const rtl::Variant& Value, const QString& Field);

}  // namespace table
