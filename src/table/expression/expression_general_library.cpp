// NOT, IIF and NVL. IIF and NVL read only the arguments they need, so a branch
// that would fail is never evaluated.
#include "rtl/format.h"
#include "table/expression/expression_builtin_libraries.h"
#include "table/expression/expression_kinds.h"

namespace table {

using rtl::Variant;

namespace {

enum { fnNot, fnIif, fnNvl, fnGeneralCount };
const char* const kGeneralNames[fnGeneralCount] = {"NOT", "IIF", "NVL"};

// NOT of a floating amount works on its integer: 32 bits when the complement
// fits, 64 otherwise.
Variant NotOfFloat(const Variant& V) {
  const int64_t result = ~V.ToInt64();
  if (result >= INT32_MIN && result <= INT32_MAX) return Variant(static_cast<int32_t>(result));
  return Variant(result);
}

}  // namespace

int32_t TGeneralLibrary::Get_Count() { return fnGeneralCount; }

QString TGeneralLibrary::Get_Items(int32_t Index) {
  VYX_ASSERT(Index >= 0 && Index < fnGeneralCount, rtl::Format(rtl::kListIndexError, Index));
  return QString::fromLatin1(kGeneralNames[Index]);
}

bool TGeneralLibrary::Validate(int32_t Index, const TExpressionArguments* Arguments) {
  const int32_t count = ArgumentCount(Arguments);
  switch (Index) {
    case fnNot: {
      if (count != 1) return false;
      const Variant x = Argument(Arguments, 0);
      return x.Type() == rtl::varBoolean || table::VarIsNumericOrFixed(x);
    }
    case fnIif: return count == 3 && Argument(Arguments, 0).Type() == rtl::varBoolean;
    case fnNvl: return count >= 1;
  }
  return false;
}

Variant TGeneralLibrary::Compute(int32_t Index, const TExpressionArguments* Arguments) {
  switch (Index) {
    case fnNot: {
      const Variant x = Argument(Arguments, 0);
      // Integers are complemented in their own width: NOT of a Byte column is a byte.
      switch (x.Type()) {
        case rtl::varBoolean: return Variant(!x.RawBoolean());
        case rtl::varShortInt: return Variant(static_cast<int8_t>(~x.RawSigned()));
        case rtl::varSmallint: return Variant(static_cast<int16_t>(~x.RawSigned()));
        case rtl::varInteger: return Variant(static_cast<int32_t>(~x.RawSigned()));
        case rtl::varInt64: return Variant(static_cast<int64_t>(~x.RawSigned()));
        case rtl::varByte: return Variant(static_cast<uint8_t>(~x.RawUnsigned()));
        case rtl::varWord: return Variant(static_cast<uint16_t>(~x.RawUnsigned()));
        case rtl::varLongWord: return Variant(static_cast<uint32_t>(~x.RawUnsigned()));
        case rtl::varSingle:
        case rtl::varDouble:
        case rtl::varCurrency: return NotOfFloat(x);
        default: return rtl::VarUnaryOp(x, rtl::opNot);  // the fixed-point type's own
      }
    }
    case fnIif: return Argument(Arguments, Argument(Arguments, 0).ToBoolean() ? 1 : 2);
    case fnNvl: {
      const int32_t count = ArgumentCount(Arguments);
      Variant value;
      for (int32_t i = 0; i < count; ++i) {
        value = Argument(Arguments, i);
        if (!value.IsEmpty() && !value.IsNull()) break;
      }
      return value;
    }
  }
  VYX_ASSERT(false, rtl::Format(rtl::kListIndexError, Index));
  return Variant();
}

}  // namespace table
