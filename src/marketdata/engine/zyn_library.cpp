/*
 * Implements the trading functions that expressions can call by index. The evaluator positions the
 * library on a row, has the arguments checked through Validate and then calls Compute, which
 * dispatches to the code of one function. Lookup, LookupSecs, Exists and GetIfExists depend on the
 * current row, and the date and time functions on the facade's clock. Because a calculated column
 * repeats the same call for row after row, the checked Lookup texts, the tables and columns found
 * by name and the security of the last row are remembered. Each remembered item is compared with
 * the current state before it is used again.
 */
#include "marketdata/engine/zyn_library.h"

#include <cmath>

#include "foundation/rights/access_manager.h"
#include "marketdata/description/iface.h"
#include "marketdata/library/facade_calls.h"
#include "rtl/date_time.h"
#include "rtl/format.h"
#include "table/column.h"
#include "table/error.h"
#include "table/expression/expression_errors.h"
#include "table/expression/expression_kinds.h"
#include "table/fixed/decimal_round.h"
#include "table/fixed/fixed_variant.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"

namespace marketdata {

using rtl::Variant;
using table::TExpressionArguments;

namespace {

// The position in this table is the function index, so the order must follow TFunction exactly.
// The size comes from zfCount: a surplus name does not compile, but a forgotten one leaves a null
// pointer at the end.
const char* const kNames[TZynLibrary::zfCount] = {
    "Lookup",     "FirmTypeToStr", "UserTypeToStr", "ToValue",     "ToValuePct",  "HbDate",
    "HbTime",     "Exists",        "GetIfExists",   "LookupSecs",  "DateDiff",    "StrToIntDef",
    "ToFixed",    "SystemDate",    "SystemTime",    "ToYesNo",     "SecondsBetween", "DaysBetween",
};

constexpr double kMSecsPerDay = 86400000.0;

bool IsText(const Variant& V) { return table::VarIsText(V); }
bool IsNumeric(const Variant& V) { return table::VarIsNumericOrFixed(V); }
bool IsOrdinal(const Variant& V) { return table::VarIsIntegerOrBoolean(V); }
bool IsMissing(const Variant& V) { return V.IsNull() || V.IsEmpty(); }

// Milliseconds since the epoch of date-time values, each rounded to the
// millisecond first, so that 30 s apart never reads as 29.999.
int64_t Milliseconds(double Value) { return std::llround(Value * kMSecsPerDay); }

// A fixed value is zero exactly when its stored integer is zero, whatever its scale, so it needs
// no conversion to double.
bool IsZero(const Variant& V) {
  if (table::VarIsFixed(V)) return table::VarToFixed(V).Value == 0;
  return V.ToDouble() == 0;
}

}  // namespace

bool IsNamedTable(const table::TVyxTable* Table, const QString& Name) {
  if (!Table) return false;
  // The split is at the first colon: "Main:Trades" must match store "Main" and table "Trades".
  // Without a colon the store is not looked at, so a table of that name in any store matches.
  const qsizetype colon = Name.indexOf(u':');
  if (colon < 0) return Table->Name().compare(Name, Qt::CaseInsensitive) == 0;
  const table::TVyxStore* store = Table->Store();
  return store && store->Name().compare(Name.left(colon), Qt::CaseInsensitive) == 0 &&
         Table->Name().compare(Name.mid(colon + 1), Qt::CaseInsensitive) == 0;
}

TZynLibrary::TZynLibrary(IIvraFacade* aManager) : fManager(aManager) {
  SetName(QStringLiteral("Zyn"));
  SetVendor(QStringLiteral("DRUN"));
  SetDescription(QStringLiteral("Trading system functions"));
}

void TZynLibrary::SetStore(table::TVyxStore* Value) {
  if (Value == fStore) return;
  fStore = Value;
  // The rows belong to the previous store and must not be read after the change. The names
  // remembered for Lookup can stay, because they are compared with the live lists before use.
  fRecord = nullptr;
  fCacheRecord = nullptr;
  fSecRecord = nullptr;
}

int32_t TZynLibrary::Get_Count() { return zfCount; }

QString TZynLibrary::Get_Items(int32_t Index) {
  VYX_ASSERT(Index >= 0 && Index < zfCount, rtl::Format(rtl::kListIndexError, Index));
  return QString::fromLatin1(kNames[Index]);
}

// Moving to another row leaves the cached security in place; LookupSecs notices the change by
// comparing fCacheRecord with fRecord.
void TZynLibrary::SetRecord(table::TVyxRecord* Row) {
  if (Row) {
    fRecord = Row;
    return;
  }
  fRecord = nullptr;
  fCacheRecord = nullptr;
  fSecRecord = nullptr;
}

// The evaluator passes the row's address as an integer, so the value must come from a TVyxRecord
// pointer or be 0.
void TZynLibrary::Position(int64_t Value) {
  SetRecord(reinterpret_cast<table::TVyxRecord*>(static_cast<intptr_t>(Value)));
}

bool TZynLibrary::CheckArguments(int32_t Index, const TExpressionArguments* Arguments) {
  const int32_t count = ArgumentCount(Arguments);
  switch (Index) {
    case zfLookup: {
      // Dropped before anything is checked, so that a refused list cannot leave the texts of an
      // earlier call marked as valid.
      fCheckedList = nullptr;
      // There is no upper limit: three arguments mean a search by a field of the current row, and
      // those from the fourth on are key values.
      if (count < 3) return false;
      Variant texts[3];
      for (int i = 0; i < 3; ++i) {
        texts[i] = Argument(Arguments, i);
        if (!IsText(texts[i])) return false;
      }
      // Kept only once every argument has been read: reading one may run a
      // nested Lookup through this same library.
      for (int i = 0; i < 3; ++i) fCheckedTexts[i] = texts[i].ToString();
      fCheckedList = Arguments;
      return true;
    }
    case zfFirmTypeToStr:
    case zfDateDiff:
    case zfToYesNo:
      // For most functions just the number of arguments is checked; unsuitable types are left to
      // Evaluate, which in many cases answers with null.
      return count == 1;
    case zfUserTypeToStr:
      return count == 2 || count == 3;
    case zfToValue:
    case zfToValuePct:
    case zfStrToIntDef:
    case zfToFixed:
    case zfSecondsBetween:
    case zfDaysBetween:
      return count == 2;
    case zfHbDate:
    case zfHbTime:
    case zfSystemDate:
    case zfSystemTime:
      return count == 0;
    case zfExists:
    case zfGetIfExists:
    case zfLookupSecs:
      return count == 1 && IsText(Argument(Arguments, 0));
  }
  return false;
}

bool TZynLibrary::Validate(int32_t Index, const TExpressionArguments* Arguments) {
  return CheckArguments(Index, Arguments);
}

Variant TZynLibrary::Compute(int32_t Index, const TExpressionArguments* Arguments) {
  return Evaluate(Index, Arguments);
}

Variant TZynLibrary::Evaluate(int32_t Index) {
  // With no argument list only the functions that take none pass, such as SystemDate; for the
  // others the error carries the function's name.
  if (!CheckArguments(Index, nullptr)) table::RaiseExpressionError(table::sInvalidFunctionArguments, Get_Items(Index));
  return Evaluate(Index, nullptr);
}

// Without a facade the clock reads 0, so the date and time functions still give a value instead of
// failing.
double TZynLibrary::SystemDateTime() const { return fManager ? fManager->SystemDateTime() : 0; }

Variant TZynLibrary::Evaluate(int32_t Index, const TExpressionArguments* Arguments) {
  switch (Index) {
    case zfLookup: return Lookup(Arguments);
    case zfFirmTypeToStr: {
      const Variant code = Argument(Arguments, 0);
      if (!IsOrdinal(code)) return Variant::Null();
      const foundation::TFirmKind kind = foundation::AccessManager().FirmKind(code.ToCardinal());
      return QString::fromLatin1(foundation::sFirmKindNames[kind]);
    }
    case zfUserTypeToStr: {
      const Variant userType = Argument(Arguments, 0);
      const Variant firmType = Argument(Arguments, 1);
      if (!IsOrdinal(userType) || !IsOrdinal(firmType)) return Variant::Null();
      QString role;
      if (ArgumentCount(Arguments) == 3) {
        const Variant text = Argument(Arguments, 2);
        // A missing third argument leaves the role empty, which gives the same call as the form
        // with two arguments.
        if (!IsMissing(text)) role = text.ToString();
      }
      return foundation::AccessManager().UserRole(userType.ToCardinal(), firmType.ToCardinal(), role);
    }
    case zfToValue:
    case zfToValuePct: {
      const Variant a = Argument(Arguments, 0);
      const Variant b = Argument(Arguments, 1);
      // A zero second operand gives null for both functions, not just for the percentage that
      // divides by it. With 110 and 80, ToValue gives 30 and ToValuePct 30 / 80 * 100 = 37.5.
      if (!IsNumeric(a) || !IsNumeric(b) || IsZero(b)) return Variant::Null();
      if (Index == zfToValue) return rtl::VarBinaryOp(a, b, rtl::opSubtract);
      const double x = a.ToDouble(), y = b.ToDouble();
      return static_cast<double>(table::DecimalRoundDouble((x - y) / y * 100.0, 2, table::drHalfUp));
    }
    case zfHbDate: return rtl::FormatDateTime(QStringLiteral("yyyymmdd"), SystemDateTime());
    case zfHbTime: return rtl::FormatDateTime(QStringLiteral("hhnnss"), SystemDateTime());
    case zfExists:
    case zfGetIfExists: {
      const QString name = Argument(Arguments, 0).ToString();
      // Without a current row the column stays null, so Exists answers false and GetIfExists
      // returns null before it would touch fRecord.
      table::TVyxColumn* column = fRecord ? fRecord->Table()->Columns()->Find(name) : nullptr;
      if (Index == zfExists) return column != nullptr;
      return column ? fRecord->GetDataC(column) : Variant::Null();
    }
    case zfLookupSecs: return LookupSecs(Argument(Arguments, 0).ToString());
    case zfDateDiff: {
      const Variant date = Argument(Arguments, 0);
      if (IsMissing(date)) return Variant::Null();
      // Both sides lose their time of day first, so calendar days are counted: 10.9 against a
      // clock of 11.1 gives 10 - 11 = -1, though they are only 0.2 days apart. Dates before today
      // come out negative.
      return std::trunc(date.ToDateTime()) - std::trunc(SystemDateTime());
    }
    case zfStrToIntDef: {
      const Variant text = Argument(Arguments, 0);
      // The whole text must be an integer: "12" gives 12, while "12x", an overflowing number or a
      // missing value gives the second argument with its own type.
      if (!IsMissing(text)) {
        bool ok = false;
        const qlonglong value = text.ToString().toLongLong(&ok);
        if (ok) return static_cast<int64_t>(value);
      }
      return Argument(Arguments, 1);
    }
    case zfToFixed: {
      const int64_t mantissa = Argument(Arguments, 0).ToInt64();
      const auto scale = static_cast<int16_t>(Argument(Arguments, 1).ToInteger());
      return Variant::FromCustom(table::VarFixedType(), table::TFixed(mantissa, scale));
    }
    case zfSystemDate: return Variant::FromDate(std::trunc(SystemDateTime()));
    case zfSystemTime: {
      const double now = SystemDateTime();
      // The fraction of the day is the time: a clock of 45000.75 leaves 0.75, which is 18:00.
      return Variant::FromDate(now - std::trunc(now));
    }
    case zfToYesNo: {
      const Variant value = Argument(Arguments, 0);
      bool yes = false;
      // Values that are neither boolean nor numeric, null among them, leave yes false and give
      // "N".
      if (value.Type() == rtl::varBoolean) yes = value.RawBoolean();
      else if (IsNumeric(value)) yes = !IsZero(value);
      return yes ? QStringLiteral("Y") : QStringLiteral("N");
    }
    case zfSecondsBetween:
    case zfDaysBetween: {
      const Variant a = Argument(Arguments, 0);
      const Variant b = Argument(Arguments, 1);
      if (IsMissing(a) || IsMissing(b)) return Variant::Null();
      // The order of the arguments does not matter, and only full units count. From 23:00 to 01:00
      // the next day the span is 7200000 ms: 7200 seconds but 0 days, unlike DateDiff, which
      // counts midnights.
      int64_t span = Milliseconds(a.ToDateTime()) - Milliseconds(b.ToDateTime());
      if (span < 0) span = -span;
      if (Index == zfSecondsBetween) return static_cast<int64_t>(span / 1000);
      return static_cast<int32_t>(span / static_cast<int64_t>(kMSecsPerDay));
    }
  }
  VYX_ASSERT(false, rtl::Format(rtl::kListIndexError, Index));
  return Variant();
}

// ---- Lookup -----------------------------------------------------------------

Variant TZynLibrary::Lookup(const TExpressionArguments* Arguments) {
  // The texts kept by CheckArguments are recognised by the address of the list. They serve one
  // call only, because a later list could have the same address and different contents.
  const bool checked = Arguments && Arguments == fCheckedList;
  fCheckedList = nullptr;
  if (!fStore || !fRecord) return Variant::Null();
  // The names are copied into locals, since reading the key values later may run a nested Lookup
  // that overwrites fCheckedTexts.
  const QString tableName = checked ? fCheckedTexts[0] : Argument(Arguments, 0).ToString();
  const QString fieldName = checked ? fCheckedTexts[1] : Argument(Arguments, 1).ToString();
  const QString resultName = checked ? fCheckedTexts[2] : Argument(Arguments, 2).ToString();
  if (ArgumentCount(Arguments) == 3) return LookupByKey(tableName, fieldName, resultName);
  return LookupByValues(tableName, fieldName, resultName, Arguments);
}

table::TVyxTable* TZynLibrary::NeedVyxTable(const QString& Name) {
  const qsizetype colon = Name.indexOf(u':');
  if (colon >= 0) return table::VyxStores()->GetStore(Name.left(colon))->Tables()->GetTable(Name.mid(colon + 1));
  table::TVyxTableList* tables = fStore->Tables();
  // The order of these tests matters: fSearched is dereferenced only after the live list is seen
  // to hold that pointer at the remembered place, so a table that has left the list is not read.
  if (fSearched && fSearchedIndex < tables->Count() && tables->GetItem(fSearchedIndex) == fSearched &&
      fSearched->Name().constData() == fSearchedName.constData() && Name == fSearchedText)
    return fSearched;
  // Cleared before the search and set again last, so that a raised error leaves no entry that
  // looks valid.
  fSearched = nullptr;
  table::TVyxTable* found = tables->GetTable(Name);  // raises NameNotFound
  fSearchedText = Name;
  fSearchedName = found->Name();
  fSearchedIndex = tables->IndexOf(found);
  fSearched = found;
  return found;
}

// The table itself is not remembered: another table fails the test of the column at that place and
// leads to a new search by name. Field and result columns have separate entries, so one Lookup
// does not push out its own names.
table::TVyxColumn* TZynLibrary::TNamedColumn::Find(const table::TVyxTable* Table, const QString& aName) {
  table::TVyxTableColumnList* columns = Table->Columns();
  if (Column && Index < columns->Count() && columns->GetItem(Index) == Column &&
      Column->Name().constData() == ColumnName.constData() && aName == Name)
    return Column;
  Column = nullptr;
  table::TVyxColumn* found = columns->GetName(aName);  // raises NameNotFound
  Name = aName;
  ColumnName = found->Name();
  Index = found->Index();
  Column = found;
  return found;
}

// The remembered table is only compared, never dereferenced; the names are read from aTable, which
// the caller must pass as a live table. A negative answer is remembered as well.
bool TZynLibrary::TNamedMaster::Is(const table::TVyxTable* aTable, const QString& aText) {
  if (!aTable) return false;
  const table::TVyxStore* store = aTable->Store();
  const QString& storeName = store ? store->Name() : QString();
  if (aTable == Table && aTable->Name().constData() == TableName.constData() &&
      storeName.constData() == StoreName.constData() && aText == Text)
    return Named;
  Named = IsNamedTable(aTable, aText);
  Table = aTable;
  TableName = aTable->Name();
  StoreName = storeName;
  Text = aText;
  return Named;
}

table::TVyxColumn* TZynLibrary::ResultColumn(table::TVyxRecord* Row, const QString& ResultName) {
  return fLookupResult.Find(Row->Table(), ResultName);
}

// Takes the key from a field of the current row and returns a column of the row found in the named
// table. It follows the field's own reference to its master when that is the named table, and
// otherwise searches the table's primary view.
Variant TZynLibrary::LookupByKey(const QString& TableName, const QString& FieldName, const QString& ResultName) {
  table::TVyxColumn* field = fLookupField.Find(fRecord->Table(), FieldName);
  table::TVyxRecord* row = nullptr;
  if (field->IsLookupKey() && field->TargetField() && fLookupMaster.Is(field->MasterTable(), TableName)) {
    // The row already refers to its master: no search.
    row = fRecord->GetAsRowC(field);
  } else {
    table::TVyxTable* master = NeedVyxTable(TableName);
    table::TVyxView* view = master->PrimaryView();
    // A user's filter may name any table: refuse it as an expression error.
    if (!view) table::RaiseExpressionError(kLookupWithoutPrimaryKey, TableName);
    // Only the first column of the primary view is compared with the field. A view without columns
    // gives no key and takes the search by value.
    const table::TVyxColumn* key = view->Columns()->Count() > 0 ? view->Columns()->GetItem(0) : nullptr;
    int index;
    // The stored bytes serve as they are only for a key of the same layout
    // that can hold them.
    if (key && key->DataType() == field->DataType() && field->Length() <= key->Length() && !field->ReadsSpecially())
    {
      // The one-element vector is a member, so that a search on every row does not allocate.
      fSearchKey[0] = field;
      index = view->FindRow(fRecord, fSearchKey);  // the stored bytes, no Variant on the way
    }
    else
      index = view->Find(table::TVyxRowValues{fRecord->GetDataC(field)});
    // A negative index means no match; row then stays null and the result is null, as it is for a
    // reference that leads to no row.
    if (index >= 0) row = view->Records()->GetItem(index);
  }
  if (!row) return Variant::Null();
  return row->GetDataC(ResultColumn(row, ResultName));
}

Variant TZynLibrary::LookupByValues(const QString& TableName, const QString& KeyFields, const QString& ResultName,
                                    const TExpressionArguments* Arguments) {
  // An unknown table name raises here, but a table without a primary view gives null, where
  // LookupByKey raises an error.
  table::TVyxTable* master = fStore->Tables()->GetTable(TableName);
  table::TVyxView* view = master->PrimaryView();
  if (!view) return Variant::Null();
  const int32_t count = ArgumentCount(Arguments);
  table::TVyxRowValues values;
  values.reserve(static_cast<size_t>(count - 3));
  // The values start at the fourth argument: a call with five arguments searches by 5 - 3 = 2
  // values.
  for (int32_t i = 3; i < count; ++i) values.push_back(Argument(Arguments, i));
  int index;
  // When the key fields are written exactly as the view's own order, the search needs no field
  // list; any other spelling is passed on with the values.
  if (KeyFields == view->OrderBy()) index = view->Find(values);
  else index = view->Find(values, KeyFields);
  if (index < 0) return Variant::Null();
  return view->Records()->GetItem(index)->GetDataN(ResultName);
}

Variant TZynLibrary::LookupSecs(const QString& FieldName) {
  if (!fRecord) return Variant::Null();
  // The security is searched once per row, however many of its fields an expression asks for. A
  // failed search is remembered too: fSecRecord is null while fCacheRecord names the row.
  if (fCacheRecord != fRecord) {
    TZarelIface* market = fManager ? fManager->Market() : nullptr;
    fSecRecord = market ? market->FindSecurity(fRecord) : nullptr;
    fCacheRecord = fRecord;
  }
  if (!fSecRecord) return Variant::Null();
  return fSecRecord->GetDataN(FieldName);
}

}  // namespace marketdata
