// Year, Month, Day of a date-time, dates from their parts, and the current
// moment. A number is no date here: Year(45000) is refused.
#include "rtl/date_time.h"
#include "rtl/format.h"
#include "table/expression/expression_builtin_libraries.h"
#include "table/expression/expression_kinds.h"

namespace table {

using rtl::Variant;

namespace {

// Same order as kDateTimeNames, with the count last: a new function needs its entry at the same
// place in both.
enum { fnYear, fnMonth, fnDay, fnDmy, fnYmd, fnNow, fnToday, fnYesterday, fnTomorrow, fnDateTimeCount };
const char* const kDateTimeNames[fnDateTimeCount] = {"Year", "Month", "Day", "DMY", "YMD", "Now", "Today", "Yesterday", "Tomorrow"};

}  // namespace

int32_t TDateTimeLibrary::Get_Count() { return fnDateTimeCount; }

QString TDateTimeLibrary::Get_Items(int32_t Index) {
  VYX_ASSERT(Index >= 0 && Index < fnDateTimeCount, rtl::Format(rtl::kListIndexError, Index));
  return QString::fromLatin1(kDateTimeNames[Index]);
}

bool TDateTimeLibrary::Validate(int32_t Index, const TExpressionArguments* Arguments) {
  const int32_t count = ArgumentCount(Arguments);
  switch (Index) {
    case fnYear:
    case fnMonth:
    // The count is tested first because Argument asserts when there is no list or no such item.
    // Null and text are refused along with numbers.
    case fnDay: return count == 1 && Argument(Arguments, 0).Type() == rtl::varDate;
    case fnDmy:
    case fnYmd:
      if (count != 3) return false;
      // Each part must already be of an integer kind: YMD(2024, 2.0, 1) is refused rather than
      // rounded.
      for (int32_t i = 0; i < 3; ++i)
        if (!table::VarIsInteger(Argument(Arguments, i))) return false;
      return true;
    case fnNow:
    case fnToday:
    case fnYesterday:
    case fnTomorrow: return count == 0;
  }
  return false;
}

// Relies on Validate having accepted the same arguments, since neither count nor kinds are tested
// again here.
Variant TDateTimeLibrary::Compute(int32_t Index, const TExpressionArguments* Arguments) {
  switch (Index) {
    case fnYear:
    case fnMonth:
    case fnDay: {
      int y, m, d;
      rtl::DecodeDate(Argument(Arguments, 0).ToDateTime(), y, m, d);
      // The unsigned 16-bit result is an integer kind to VarIsInteger, so YMD(Year(x), 1, 1)
      // passes Validate.
      return Variant(static_cast<uint16_t>(Index == fnYear ? y : Index == fnMonth ? m : d));
    }
    case fnDmy:
    case fnYmd: {
      // The parts are read in written order and swapped only when encoding: DMY(31, 12, 2024)
      // gives a = 31, b = 12, c = 2024 and encodes (2024, 12, 31).
      const int a = Argument(Arguments, 0).ToInteger();
      const int b = Argument(Arguments, 1).ToInteger();
      const int c = Argument(Arguments, 2).ToInteger();
      // An impossible date raises the encoding error, which passes through.
      return Variant::FromDate(Index == fnDmy ? rtl::EncodeDate(c, b, a) : rtl::EncodeDate(a, b, c));
    }
    case fnNow: return Variant::FromDate(rtl::Now());
    case fnToday: return Variant::FromDate(rtl::Date());
    // One unit of a date-time is one day, so month ends need no special care: 1 March minus 1 is
    // the last day of February.
    case fnYesterday: return Variant::FromDate(rtl::Date() - 1);
    case fnTomorrow: return Variant::FromDate(rtl::Date() + 1);
  }
  VYX_ASSERT(false, rtl::Format(rtl::kListIndexError, Index));
  return Variant();
}

}  // namespace table
