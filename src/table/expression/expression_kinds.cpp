/*
 * Sorts Variants by their type tag alone and converts nothing, so the text "12" is no number and
 * null belongs to no kind here. The wider tests are built from the narrower ones, so a kind added
 * to VarIsInteger also reaches the function checks that use VarIsNumericOrFixed.
 */
#include "table/expression/expression_kinds.h"

#include "table/fixed/fixed_variant.h"

namespace table {

bool IsFixedKind(rtl::VarType Type) { return Type == VarFixedType(); }

bool VarIsText(const rtl::Variant& V) {
  const rtl::VarType t = V.Type();
  return t == rtl::varOleStr || t == rtl::varString || t == rtl::varUString;
}

bool VarIsInteger(const rtl::Variant& V) {
  switch (V.Type()) {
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

bool VarIsIntegerOrBoolean(const rtl::Variant& V) { return table::VarIsInteger(V) || V.Type() == rtl::varBoolean; }

bool VarIsFloatOrFixed(const rtl::Variant& V) {
  const rtl::VarType t = V.Type();
  return t == rtl::varSingle || t == rtl::varDouble || t == rtl::varCurrency || IsFixedKind(t);
}

// Boolean fails this test, so Abs(True) is refused by the mathematical library's Validate.
bool VarIsNumericOrFixed(const rtl::Variant& V) { return table::VarIsInteger(V) || table::VarIsFloatOrFixed(V); }

}  // namespace table
