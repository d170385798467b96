// True, False, Date, Pi, Null and Time: functions that take no arguments, so
// that both Pi and Pi() are valid.
#include "rtl/date_time.h"
#include "rtl/format.h"
#include "table/expression/expression_builtin_libraries.h"

namespace table {

using rtl::Variant;

namespace {

// The values double as places in kNames and as the Index callers pass, so both lists must keep one
// order: "Pi" stands at place 3 and fnPi is 3. fnCount has to stay last, because it sizes the
// table.
enum { fnTrue, fnFalse, fnDate, fnPi, fnNull, fnTime, fnCount };
const char* const kNames[fnCount] = {"True", "False", "Date", "Pi", "Null", "Time"};

}  // namespace

int32_t TConstantLibrary::Get_Count() { return fnCount; }

QString TConstantLibrary::Get_Items(int32_t Index) {
  VYX_ASSERT(Index >= 0 && Index < fnCount, rtl::Format(rtl::kListIndexError, Index));
  return QString::fromLatin1(kNames[Index]);
}

bool TConstantLibrary::Validate(int32_t Index, const TExpressionArguments* Arguments) {
  // ArgumentCount answers 0 for a null list as well as for an empty one, so both ways of writing
  // the call pass the same test.
  return Index >= 0 && Index < fnCount && ArgumentCount(Arguments) == 0;
}

// The list is never read, which is why Evaluate may pass nullptr here.
Variant TConstantLibrary::Compute(int32_t Index, const TExpressionArguments*) {
  switch (Index) {
    case fnTrue: return Variant(true);
    case fnFalse: return Variant(false);
    case fnDate: return Variant::FromDate(rtl::Date());
    case fnPi: return Variant(3.141592653589793);
    case fnNull: return Variant::Null();
    case fnTime: return Variant::FromDate(rtl::Time());
  }
  VYX_ASSERT(false, rtl::Format(rtl::kListIndexError, Index));
  return Variant();
}

}  // namespace table
