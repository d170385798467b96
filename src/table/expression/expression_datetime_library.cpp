// Year, Month, Day of a date-time, dates from their parts, and the current
// moment. A number is no date here: Year(45000) is refused.
#include "rtl/date_time.h"
#include "rtl/format.h"
#include "table/expression/expression_builtin_libraries.h"
#include "table/expression/expression_kinds.h"

namespace table {

using rtl::Variant;

namespace {

enum { fnYear, fnMonth, fnDay, fnDmy, fnYmd, fnNow, fnToday, fnYesterday, fnTomorrow, fnCount };
const char* const kNames[fnCount] = {"Year", "Month", "Day", "DMY", "YMD", "Now", "Today", "Yesterday", "Tomorrow"};

}  // namespace

int32_t TDateTimeLibrary::Get_Count() { return fnCount; }

QString TDateTimeLibrary::Get_Items(int32_t index) {
  VYX_ASSERT(index >= 0 && index < fnCount, rtl::Format(rtl::kListIndexError, index));
  return QString::fromLatin1(kNames[index]);
}

bool TDateTimeLibrary::Validate(int32_t index, const TExpressionArguments* arguments) {
  const int32_t count = ArgumentCount(arguments);
  switch (index) {
    case fnYear:
    case fnMonth:
    case fnDay: return count == 1 && Argument(arguments, 0).Type() == rtl::varDate;
    case fnDmy:
    case fnYmd:
      if (count != 3) return false;
      for (int32_t i = 0; i < 3; ++i)
        if (!table::VarIsInteger(Argument(arguments, i))) return false;
      return true;
    case fnNow:
    case fnToday:
    case fnYesterday:
    case fnTomorrow: return count == 0;
  }
  return false;
}

Variant TDateTimeLibrary::Compute(int32_t index, const TExpressionArguments* arguments) {
  switch (index) {
    case fnYear:
    case fnMonth:
    case fnDay: {
      int y, m, d;
      rtl::DecodeDate(Argument(arguments, 0).ToDateTime(), y, m, d);
      return Variant(static_cast<uint16_t>(index == fnYear ? y : index == fnMonth ? m : d));
    }
    case fnDmy:
    case fnYmd: {
      const int a = Argument(arguments, 0).ToInteger();
      const int b = Argument(arguments, 1).ToInteger();
      const int c = Argument(arguments, 2).ToInteger();
      // An impossible date raises the encoding error, which passes through.
      return Variant::FromDate(index == fnDmy ? rtl::EncodeDate(c, b, a) : rtl::EncodeDate(a, b, c));
    }
    case fnNow: return Variant::FromDate(rtl::Now());
    case fnToday: return Variant::FromDate(rtl::Date());
    case fnYesterday: return Variant::FromDate(rtl::Date() - 1);
    case fnTomorrow: return Variant::FromDate(rtl::Date() + 1);
  }
  VYX_ASSERT(false, rtl::Format(rtl::kListIndexError, index));
  return Variant();
}

}  // namespace table
