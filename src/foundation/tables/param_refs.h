// Parameter references: a parameter value '%COLUMN' (or '%!COLUMN' for the
// opposite of a two-valued lookup) filled from the current row of the table
// window an action was invoked from, or from another parameter set; the way
// back from parameters into a record; the cell reads and writes these use.
// Actions, their host and the table windows call these on the user-interface
// thread only.
#pragma once

#include "rtl/format.h"
#include "rtl/ref.h"
#include "rtl/variant.h"
#include "table/table_fwd.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace foundation {

// The number of a parameter's list values, at least 1.
int ParamValueCount(const table::TVyxParam* Param);
// The list value at Index, or the single value when the list is empty.
rtl::Variant ParamValueAt(const table::TVyxParam* Param, int Index);

// True when Value is a text of one per cent sign (not two) followed by a
// name; Name gets the text after the sign, without a leading "!", which sets
// Opposite instead. Name and Opposite are left alone when the result is false.
bool ParseParamReference(const rtl::Variant& Value, QString& Name, bool& Opposite);

// Each enabled target parameter, last to first, whose first value referring
// to a parameter of Source takes that parameter's value.
void ResolveParamReferences(table::TVyxParams* Target, table::TVyxParams* Source);

// Fills the references to the record's columns in place. A missing cell (null,
// an empty lookup key, or with ZeroIsNull a zero in a caZeroEmpty number
// column) is kept as null under poStoreNull, passes to the next value under
// poSkipNull, and otherwise removes the parameter. "!" on a lookup key whose
// master table holds exactly two records takes the other record's key.
void LoadParamsFromRecord(table::TVyxParams* Params, table::TVyxRecord* Record, bool ZeroIsNull);
// The same resolution written into Target from the template parameters:
// Target keeps only what the template yields for this record.
void LoadParamsFromRecordEx(table::TVyxParams* Target, table::TVyxParams* Template, table::TVyxRecord* Record,
                            bool ZeroIsNull);

// Each enabled parameter (visible ones only with OnlyVisible) named like a
// column of the record's table writes its value into that column.
void StoreParamsInRecord(table::TVyxParams* Params, table::TVyxRecord* Record, bool OnlyVisible);

// A counted holder of a parameter set.
class IVyxParamsWrapper : public virtual rtl::IInterface {
public:
  virtual table::TVyxParams* GetParams() = 0;
};

class TSimpleVyxParamsWrapper : public IVyxParamsWrapper, public rtl::RefCounted {
public:
  TSimpleVyxParamsWrapper();
  ~TSimpleVyxParamsWrapper() override;
  table::TVyxParams* GetParams() override { return fParams.get(); }

private:
  std::unique_ptr<table::TVyxParams> fParams;
};

// Parameters read from "name=value" items separated by ";" (blanks separate
// too unless the item is in double quotes); every value is text.
rtl::Ref<IVyxParamsWrapper> ParamsWrapper(const QString& Text);
// ParamsWrapper of a text made by the safe formatter.
template <class... A>
rtl::Ref<IVyxParamsWrapper> ParamsWrapperFmt(const char* Pattern, const A&... Args) {
  return ParamsWrapper(rtl::Format(Pattern, Args...));
}

// The cell's value: a CustomData object that exports itself gives its exported
// value; unless Raw, an array gives its first element (unassigned when empty).
rtl::Variant GetRecordValue(table::TVyxRecord* Record, table::TVyxColumn* Column, bool Raw);

// The first character of a text value (a narrow byte above 127 through the
// 8-bit code page, 0 when it has no character); 0 for empty, null and
// unassigned. Any other kind fails an assertion.
char16_t First(const rtl::Variant& Value);
// Stores the character into a Char column through the 8-bit code page (0 for a
// character the code page lacks). Any other column type fails an assertion.
void SetVyxChar(table::TVyxRecord* Record, table::TVyxColumn* Column, char16_t Character);

}  // namespace foundation
