/*
 * Sorts Variant values into the kinds an expression tells apart, going by the type tag alone and
 * converting nothing, so a text of digits counts as text and not as a number.
 */
#include "table/expression_kinds.h"

#if __has_include("table/fixed_variant.h")
#include "table/fixed_variant.h"
#define VYX_EXPRESSION_HAS_FIXED_VARIANT 1
#endif

namespace table {

bool IsFixedKind(rtl::VarType type) {
#ifdef VYX_EXPRESSION_HAS_FIXED_VARIANT
  return type == VarFixedType();
#else
  // The fixed-point Variant type has not been built into this tree yet.
  (void)type;
  return false;
#endif
}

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

// Boolean is ordinal but not an integer, so VarIsNumeric refuses it.
bool VarIsOrdinal(const rtl::Variant& v) { return table::VarIsInteger(v) || v.Type() == rtl::varBoolean; }

// Currency and the fixed-point type count as floats here although they are decimal; dates do not.
bool VarIsFloat(const rtl::Variant& v) {
  const rtl::VarType t = v.Type();
  return t == rtl::varSingle || t == rtl::varDouble || t == rtl::varCurrency || IsFixedKind(t);
}

bool VarIsNumeric(const rtl::Variant& v) { return table::VarIsInteger(v) || table::VarIsFloat(v); }

}  // namespace table
