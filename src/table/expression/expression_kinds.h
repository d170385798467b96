// Kind tests over Variants as the expression functions see them: the fixed-
// point number counts as a float, a date-time as no number at all. Call them
// qualified (table::VarIsNumericOrFixed): rtl has tests of the same names that leave
// the fixed-point number out.
#pragma once

#include "rtl/variant.h"

namespace table {

// Wide, 8-bit and Unicode strings.
bool VarIsText(const rtl::Variant& V);
// Signed 8..64, byte, unsigned 16 and 32 (not unsigned 64).
bool VarIsInteger(const rtl::Variant& V);
// VarIsInteger or Boolean.
bool VarIsIntegerOrBoolean(const rtl::Variant& V);
// Single, double, currency or fixed-point.
bool VarIsFloatOrFixed(const rtl::Variant& V);
// VarIsInteger or VarIsFloatOrFixed.
bool VarIsNumericOrFixed(const rtl::Variant& V);

// Whether the kind is the registered fixed-point kind.
bool IsFixedKind(rtl::VarType Type);

}  // namespace table
