// True, False, Date, Pi, Null and Time: functions that take no arguments, so
// that both Pi and Pi() are valid.
#include "rtl/date_time.h"
#include "rtl/format.h"
#include "table/expression/expression_builtin_libraries.h"

namespace table {

using rtl::Variant;

namespace {

enum { fnTrue, fnFalse, fnDate, fnPi, fnNull, fnTime, fnCount };
const char* const kNames[fnCount] = {"True", "False", "Date", "Pi", "Null", "Time"};

}  // namespace

int32_t TConstantLibrary::Get_Count() { return fnCount; }

QString TConstantLibrary::Get_Items(int32_t index) {
  VYX_ASSERT(index >= 0 && index < fnCount, rtl::Format(rtl::kListIndexError, index));
  return QString::fromLatin1(kNames[index]);
}

bool TConstantLibrary::Validate(int32_t index, const TExpressionArguments* arguments) {
  return index >= 0 && index < fnCount && ArgumentCount(arguments) == 0;
}

Variant TConstantLibrary::Compute(int32_t index, const TExpressionArguments*) {
  switch (index) {
    case fnTrue: return Variant(true);
    case fnFalse: return Variant(false);
    case fnDate: return Variant::FromDate(rtl::Date());
    case fnPi: return Variant(3.141592653589793);
    case fnNull: return Variant::Null();
    case fnTime: return Variant::FromDate(rtl::Time());
  }
  VYX_ASSERT(false, rtl::Format(rtl::kListIndexError, index));
  return Variant();
}

}  // namespace table
