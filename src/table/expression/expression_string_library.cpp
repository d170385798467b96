// Text functions. Positions are 1-based and count UTF-16 units; out-of-range
// positions and counts give an empty or unchanged text instead of an error.
#include "rtl/date_time.h"
#include "rtl/format.h"
#include "rtl/number_format.h"
#include "table/expression/expression_builtin_libraries.h"
#include "table/expression/expression_errors.h"
#include "table/expression/expression_kinds.h"

namespace table {

using rtl::Variant;

namespace {

enum {
  fnTrim, fnLen, fnUpper, fnLower, fnProper, fnCopy, fnDelete, fnPos, fnStr,
  fnFormatFloat, fnFormatCurr, fnFormatDateTime, fnCount
};
const char* const kNames[fnCount] = {"Trim", "Len",  "Upper", "Lower", "Proper",      "Copy",
                                     "Delete", "Pos", "Str",  "FormatFloat", "FormatCurr", "FormatDateTime"};

QString TrimControls(const QString& s) {
  qsizetype from = 0, to = s.size();
  while (from < to && s[from].unicode() <= u' ') ++from;
  while (to > from && s[to - 1].unicode() <= u' ') --to;
  return s.mid(from, to - from);
}

QString CopyText(const QString& s, int64_t index, int64_t count) {
  const int64_t length = s.size();
  if (index < 1) index = 1;
  if (index > length || count < 0) return QString();
  count = std::min(count, length - index + 1);
  return s.mid(static_cast<qsizetype>(index - 1), static_cast<qsizetype>(count));
}

QString DeleteText(QString s, int64_t index, int64_t count) {
  const int64_t length = s.size();
  if (index < 1 || index > length || count <= 0) return s;
  count = std::min(count, length - index + 1);
  s.remove(static_cast<qsizetype>(index - 1), static_cast<qsizetype>(count));
  return s;
}

}  // namespace

int32_t TStringLibrary::Get_Count() { return fnCount; }

QString TStringLibrary::Get_Items(int32_t index) {
  VYX_ASSERT(index >= 0 && index < fnCount, rtl::Format(rtl::kListIndexError, index));
  return QString::fromLatin1(kNames[index]);
}

bool TStringLibrary::Validate(int32_t index, const TExpressionArguments* arguments) {
  const int32_t count = ArgumentCount(arguments);
  switch (index) {
    case fnTrim:
    case fnLen:
    case fnUpper:
    case fnLower:
    case fnProper: return count == 1 && table::VarIsText(Argument(arguments, 0));
    case fnCopy:
    case fnDelete:
      if (count < 2 || count > 3 || !table::VarIsText(Argument(arguments, 0))) return false;
      for (int32_t i = 1; i < count; ++i)
        if (!table::VarIsInteger(Argument(arguments, i))) return false;
      return true;
    case fnPos: return count == 2 && table::VarIsText(Argument(arguments, 0)) && table::VarIsText(Argument(arguments, 1));
    case fnStr: return count == 1;
    case fnFormatFloat:
    case fnFormatCurr:
      return count == 2 && table::VarIsText(Argument(arguments, 0)) && table::VarIsNumericOrFixed(Argument(arguments, 1));
    case fnFormatDateTime:
      return count == 2 && table::VarIsText(Argument(arguments, 0)) && Argument(arguments, 1).Type() == rtl::varDate;
  }
  return false;
}

Variant TStringLibrary::Compute(int32_t index, const TExpressionArguments* arguments) {
  const int32_t count = ArgumentCount(arguments);
  switch (index) {
    case fnTrim: return Variant(TrimControls(Argument(arguments, 0).ToString()));
    case fnLen: return Variant(static_cast<int32_t>(Argument(arguments, 0).ToString().size()));
    case fnUpper: return Variant::FromWideString(Argument(arguments, 0).ToString().toUpper());
    case fnLower: return Variant::FromWideString(Argument(arguments, 0).ToString().toLower());
    case fnProper: {
      const QString s = Argument(arguments, 0).ToString();
      if (s.isEmpty()) return Variant::FromWideString(s);
      return Variant::FromWideString(s.left(1).toUpper() + s.mid(1).toLower());
    }
    case fnCopy:
    case fnDelete: {
      const QString s = Argument(arguments, 0).ToString();
      const int64_t i = Argument(arguments, 1).ToInteger();
      const int64_t n = count > 2 ? Argument(arguments, 2).ToInteger() : s.size();
      return Variant(index == fnCopy ? CopyText(s, i, n) : DeleteText(s, i, n));
    }
    case fnPos: {
      const QString a = Argument(arguments, 0).ToString();
      const QString b = Argument(arguments, 1).ToString();
      if (a.isEmpty() || b.isEmpty()) return Variant(int32_t(0));
      return Variant(static_cast<int32_t>(b.indexOf(a) + 1));
    }
    case fnStr: {
      const Variant x = Argument(arguments, 0);
      if (x.IsNull()) return Variant(QString());
      if (x.Type() == rtl::varBoolean)
        return Variant(QString::fromLatin1(x.RawBoolean() ? sBooleanTrue : sBooleanFalse));
      return Variant(x.ToString());
    }
    case fnFormatFloat:
      return Variant(rtl::FormatFloat(Argument(arguments, 0).ToString(), Argument(arguments, 1).ToExtended()));
    case fnFormatCurr:
      return Variant(rtl::FormatCurr(Argument(arguments, 0).ToString(), Argument(arguments, 1).ToCurrency()));
    case fnFormatDateTime:
      return Variant(rtl::FormatDateTime(Argument(arguments, 0).ToString(), Argument(arguments, 1).ToDateTime()));
  }
  VYX_ASSERT(false, rtl::Format(rtl::kListIndexError, index));
  return Variant();
}

}  // namespace table
