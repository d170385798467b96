// The fixed-point number as a custom Variant kind: registered at start-up,
// held inline in the Variant (nothing allocated, nothing counted), converted
// from and to the standard kinds, with +, -, *, integer division, negation
// and comparison.
#pragma once

#include "rtl/variant.h"
#include "table/fixed/fixed.h"

namespace table {

class TFixedVariantType final : public rtl::TCustomVariantType {
public:
  TFixedVariantType();

  // Source of another kind becomes a fixed Variant; another custom kind is
  // asked to convert itself.
  void Cast(rtl::Variant& Dest, const rtl::Variant& Source) const override;
  // Integers round to nearest (ties to even) and must fit the target kind;
  // Boolean is Value != 0; text uses the default format settings.
  void CastTo(rtl::Variant& Dest, const rtl::Variant& Source, rtl::VarType Type) const override;
  void BinaryOp(rtl::Variant& Left, const rtl::Variant& Right, rtl::TVarOp Op) const override;
  void UnaryOp(rtl::Variant& Right, rtl::TVarOp Op) const override;
  rtl::TVariantRelationship Compare(const rtl::Variant& Left, const rtl::Variant& Right) const override;
};

// The registered kind of fixed-point Variants.
rtl::VarType VarFixedType();
bool VarIsFixed(const rtl::Variant& Value);
// From any Variant: a fixed value, empty ({0, 0}), null ({0, 0}, or the cast
// error while null conversion is strict), integers, single, double, currency
// and numeric text. Dates and Booleans raise the cast error.
TFixed VarToFixed(const rtl::Variant& Value);

}  // namespace table
