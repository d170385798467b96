// Text functions. Positions are 1-based and count UTF-16 units; out-of-range
// positions and counts give an empty or unchanged text instead of an error.
#include "rtl/ascii.h"
#include "rtl/date_time.h"
#include "rtl/format.h"
#include "rtl/number_format.h"
#include "table/expression/expression_builtin_libraries.h"
#include "table/expression/expression_errors.h"
#include "table/expression/expression_kinds.h"

namespace table {

using rtl::Variant;

namespace {

// These ordinals are the indexes that Get_Items, Validate and Compute take, and they also index
// kStringNames. A new function therefore needs the same place in both lists, before fnStringCount,
// which serves as the count.
enum {
  fnTrim, fnLen, fnUpper, fnLower, fnProper, fnCopy, fnDelete, fnPos, fnStr,
  fnFormatFloat, fnFormatCurr, fnFormatDateTime, fnStringCount
};
const char* const kStringNames[fnStringCount] = {"Trim", "Len",  "Upper", "Lower", "Proper",      "Copy",
                                     "Delete", "Pos", "Str",  "FormatFloat", "FormatCurr", "FormatDateTime"};

// An Index below 1 is moved to 1 without shortening Count, so ("Hello", -1, 2) gives "He". A Count
// running past the end is cut: ("Hello", 4, 10) leaves 5 - 4 + 1 = 2 characters, "lo".
QString CopyText(const QString& S, int64_t Index, int64_t Count) {
  const int64_t length = S.size();
  if (Index < 1) Index = 1;
  // A negative Count must be caught here, since QString::mid takes -1 as everything up to the end.
  if (Index > length || Count < 0) return QString();
  Count = std::min(Count, length - Index + 1);
  return S.mid(static_cast<qsizetype>(Index - 1), static_cast<qsizetype>(Count));
}

// Unlike CopyText, an Index below 1 is not moved to 1 but leaves the text whole: ("Hello", 0, 2)
// stays "Hello", while ("Hello", 2, 3) gives "Ho".
QString DeleteText(QString S, int64_t Index, int64_t Count) {
  const int64_t length = S.size();
  if (Index < 1 || Index > length || Count <= 0) return S;
  Count = std::min(Count, length - Index + 1);
  S.remove(static_cast<qsizetype>(Index - 1), static_cast<qsizetype>(Count));
  return S;
}

}  // namespace

int32_t TStringLibrary::Get_Count() { return fnStringCount; }

QString TStringLibrary::Get_Items(int32_t Index) {
  VYX_ASSERT(Index >= 0 && Index < fnStringCount, rtl::Format(rtl::kListIndexError, Index));
  return QString::fromLatin1(kStringNames[Index]);
}

// Checks the number and kinds of the arguments. Compute reads them without checking again, so a
// change to what a function accepts has to be made in both.
bool TStringLibrary::Validate(int32_t Index, const TExpressionArguments* Arguments) {
  const int32_t count = ArgumentCount(Arguments);
  switch (Index) {
    case fnTrim:
    case fnLen:
    case fnUpper:
    case fnLower:
    case fnProper: return count == 1 && table::VarIsText(Argument(Arguments, 0));
    case fnCopy:
    case fnDelete:
      // The third argument, the count, may be left out.
      if (count < 2 || count > 3 || !table::VarIsText(Argument(Arguments, 0))) return false;
      for (int32_t i = 1; i < count; ++i)
        if (!table::VarIsInteger(Argument(Arguments, i))) return false;
      return true;
    case fnPos: return count == 2 && table::VarIsText(Argument(Arguments, 0)) && table::VarIsText(Argument(Arguments, 1));
    case fnStr: return count == 1;
    case fnFormatFloat:
    case fnFormatCurr:
      return count == 2 && table::VarIsText(Argument(Arguments, 0)) && table::VarIsNumericOrFixed(Argument(Arguments, 1));
    case fnFormatDateTime:
      // Only a value of the date type itself passes; a plain number is refused.
      return count == 2 && table::VarIsText(Argument(Arguments, 0)) && Argument(Arguments, 1).Type() == rtl::varDate;
  }
  return false;
}

Variant TStringLibrary::Compute(int32_t Index, const TExpressionArguments* Arguments) {
  const int32_t count = ArgumentCount(Arguments);
  switch (Index) {
    case fnTrim: return Variant(rtl::TrimControls(Argument(Arguments, 0).ToString()));
    case fnLen: return Variant(static_cast<int32_t>(Argument(Arguments, 0).ToString().size()));
    case fnUpper: return Variant::FromWideString(Argument(Arguments, 0).ToString().toUpper());
    case fnLower: return Variant::FromWideString(Argument(Arguments, 0).ToString().toLower());
    case fnProper: {
      const QString s = Argument(Arguments, 0).ToString();
      if (s.isEmpty()) return Variant::FromWideString(s);
      // Only the first character of the whole text is raised, not that of each word: "hELLO wORLD"
      // becomes "Hello world".
      return Variant::FromWideString(s.left(1).toUpper() + s.mid(1).toLower());
    }
    case fnCopy:
    case fnDelete: {
      const QString s = Argument(Arguments, 0).ToString();
      const int64_t i = Argument(Arguments, 1).ToInteger();
      // Without a count the full length is used and the helpers cut it to what remains:
      // Copy("Hello", 3) starts with 5, is cut to 3 and gives "llo".
      const int64_t n = count > 2 ? Argument(Arguments, 2).ToInteger() : s.size();
      return Variant(Index == fnCopy ? CopyText(s, i, n) : DeleteText(s, i, n));
    }
    case fnPos: {
      const QString a = Argument(Arguments, 0).ToString();
      const QString b = Argument(Arguments, 1).ToString();
      // An empty search text would otherwise be found at the start and give 1.
      if (a.isEmpty() || b.isEmpty()) return Variant(int32_t(0));
      // The first argument is sought in the second, with case respected. indexOf counts from 0 and
      // gives -1 for no match, so adding 1 yields 4 for "lo" in "Hello" and 0 when it is absent.
      return Variant(static_cast<int32_t>(b.indexOf(a) + 1));
    }
    case fnStr: {
      const Variant x = Argument(Arguments, 0);
      // Str accepts a value of any kind, so null is turned into empty text before any conversion
      // is tried.
      if (x.IsNull()) return Variant(QString());
      if (x.Type() == rtl::varBoolean)
        return Variant(QString::fromLatin1(x.RawBoolean() ? sBooleanTrue : sBooleanFalse));
      return Variant(x.ToString());
    }
    case fnFormatFloat:
      return Variant(rtl::FormatFloat(Argument(Arguments, 0).ToString(), Argument(Arguments, 1).ToExtended()));
    case fnFormatCurr:
      // Differs from FormatFloat in passing the value on as a currency, which holds four decimal
      // places.
      return Variant(rtl::FormatCurr(Argument(Arguments, 0).ToString(), Argument(Arguments, 1).ToCurrency()));
    case fnFormatDateTime:
      return Variant(rtl::FormatDateTime(Argument(Arguments, 0).ToString(), Argument(Arguments, 1).ToDateTime()));
  }
  // Reached only for an index that names no function, which Validate answers with false.
  VYX_ASSERT(false, rtl::Format(rtl::kListIndexError, Index));
  return Variant();
}

}  // namespace table
