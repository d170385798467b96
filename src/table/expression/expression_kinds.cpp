#include "table/expression/expression_kinds.h"

#include "table/fixed/fixed_variant.h"

namespace table {

bool IsFixedKind(rtl::VarType type) { return type == VarFixedType(); }

bool VarIsText(const rtl::Variant& v) {
  const rtl::VarType t = v.Type();
  return t == rtl::varOleStr || t == rtl::varString || t == rtl::varUString;
}

bool VarIsInteger(const rtl::Variant& v) {
  switch (v.Type()) {
    case rtl::varShortInt:
    case rtl::varSmallint:
    case rtl::varInteger:
    case rtl::varInt64:
    case rtl::varByte:
    case rtl::varWord:
    case rtl::varLongWord: return true;
    default: return false;
  }
}

bool VarIsIntegerOrBoolean(const rtl::Variant& v) { return table::VarIsInteger(v) || v.Type() == rtl::varBoolean; }

bool VarIsFloatOrFixed(const rtl::Variant& v) {
  const rtl::VarType t = v.Type();
  return t == rtl::varSingle || t == rtl::varDouble || t == rtl::varCurrency || IsFixedKind(t);
}

bool VarIsNumericOrFixed(const rtl::Variant& v) { return table::VarIsInteger(v) || table::VarIsFloatOrFixed(v); }

}  // namespace table
