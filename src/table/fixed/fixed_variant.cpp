/*
 * Lets a TFixed live in an rtl::Variant as a custom kind whose type code is handed out at run time
 * by a single type object. Numbers enter through Make, which stores the TFixed itself as the
 * payload, and PayloadOf reads it back. Conversions to the kind end in VarToFixed or in the CastTo
 * of another custom type; conversions from it go through CastTo. Arithmetic and comparison unwrap
 * the payloads and use the TFixed operators, so their scale and overflow errors reach the
 * Variant's user unchanged.
 */
#include "table/fixed/fixed_variant.h"

#include "rtl/code_page.h"
#include "rtl/exceptions.h"
#include "table/fixed/fixed_text.h"

#include <limits>

namespace table {

namespace {

// Made on first use and, through kRegisteredAtStartUp, before main, so that
// the code exists before any fixed Variant can.
const TFixedVariantType& FixedType() {
  static const TFixedVariantType type;
  return type;
}

[[maybe_unused]] const rtl::VarType kRegisteredAtStartUp = FixedType().TypeCode();

// Does not check the kind itself, so callers compare the type code first or rely on being called
// for fixed operands.
TFixed PayloadOf(const rtl::Variant& V) { return V.CustomPayload<TFixed>(); }

rtl::Variant Make(TFixed Value) { return rtl::Variant::FromCustom(VarFixedType(), Value); }

// The nearest integer, refused when the target kind cannot hold it: cutting
// it to the width would give another number.
template <class T>
rtl::Variant RoundedInteger(TFixed Value) {
  // Ties go to even, so 2.5 gives 2 and 3.5 gives 4. The range is tested after rounding: 255.5
  // becomes 256 and is refused for a byte. Both limits are widened to int64_t, so T must not be an
  // unsigned 64-bit type, whose maximum would turn into -1.
  const int64_t r = Value.Round();
  if (r < static_cast<int64_t>(std::numeric_limits<T>::min()) || r > static_cast<int64_t>(std::numeric_limits<T>::max()))
    rtl::VarOverflowError();
  return rtl::Variant(static_cast<T>(r));
}

}  // namespace

TFixedVariantType::TFixedVariantType() : rtl::TCustomVariantType(QStringLiteral("Fixed")) {}

void TFixedVariantType::Cast(rtl::Variant& Dest, const rtl::Variant& Source) const {
  if (Source.IsCustom() && Source.Type() != TypeCode()) {
    rtl::TCustomVariantType* other = Source.CustomType();
    if (!other) rtl::VarCastError(Source.Type(), TypeCode());
    rtl::Variant converted;
    // An error raised by the other type passes through here, whereas VarToFixed catches a cast
    // error and falls back to a double. Dest is assigned only once the conversion has succeeded.
    other->CastTo(converted, Source, TypeCode());
    Dest = converted;
    return;
  }
  Dest = Make(VarToFixed(Source));
}

void TFixedVariantType::CastTo(rtl::Variant& Dest, const rtl::Variant& Source, rtl::VarType type) const {
  if (Source.Type() != TypeCode()) {
    rtl::TCustomVariantType::CastTo(Dest, Source, type);
    return;
  }
  const TFixed value = PayloadOf(Source);
  if (type == TypeCode()) {
    Dest = Source;
    return;
  }
  switch (type) {
    // Tests the mantissa without rounding: 0.4 is true here, although it converts to the integer
    // 0.
    case rtl::varBoolean: Dest = rtl::Variant(value.Value != 0); return;
    case rtl::varShortInt: Dest = RoundedInteger<int8_t>(value); return;
    case rtl::varSmallint: Dest = RoundedInteger<int16_t>(value); return;
    case rtl::varInteger: Dest = RoundedInteger<int32_t>(value); return;
    case rtl::varInt64: Dest = RoundedInteger<int64_t>(value); return;
    case rtl::varByte: Dest = RoundedInteger<uint8_t>(value); return;
    case rtl::varWord: Dest = RoundedInteger<uint16_t>(value); return;
    case rtl::varLongWord: Dest = RoundedInteger<uint32_t>(value); return;
    case rtl::varSingle: Dest = rtl::Variant(static_cast<float>(value.ToDouble())); return;
    case rtl::varDouble: Dest = rtl::Variant(value.ToDouble()); return;
    // Cuts places beyond the fourth instead of rounding as the integer kinds do: 1.23456 becomes
    // 1.2345.
    case rtl::varCurrency: Dest = rtl::Variant(FixedToCurrency(value)); return;
    case rtl::varOleStr: Dest = rtl::Variant::FromWideString(FixedToStr(value)); return;
    case rtl::varUString: Dest = rtl::Variant(FixedToStr(value)); return;
    case rtl::varString: Dest = rtl::Variant(rtl::UnicodeToAnsi(FixedToStr(value))); return;
    default: rtl::VarCastError(Source.Type(), type);
  }
}

// The result overwrites the payload in Left, which keeps its type code. Both operands are copied
// out first, so Left and Right may be the same Variant.
void TFixedVariantType::BinaryOp(rtl::Variant& Left, const rtl::Variant& Right, rtl::TVarOp Op) const {
  const TFixed a = PayloadOf(Left);
  const TFixed b = PayloadOf(Right);
  switch (Op) {
    case rtl::opAdd: Left.CustomPayload<TFixed>() = a + b; return;
    case rtl::opSubtract: Left.CustomPayload<TFixed>() = a - b; return;
    case rtl::opMultiply: Left.CustomPayload<TFixed>() = a * b; return;
    // The quotient is truncated and stored at scale 0: 7.5 by 2 gives {3, 0}.
    case rtl::opIntDivide: Left.CustomPayload<TFixed>() = TFixed(a / b, 0); return;
    default: rtl::VarInvalidOp();
  }
}

void TFixedVariantType::UnaryOp(rtl::Variant& Right, rtl::TVarOp Op) const {
  if (Op != rtl::opNegate) rtl::VarInvalidOp();
  // The lowest mantissa has no negative: the overflow error, as for the number itself.
  Right.CustomPayload<TFixed>() = -PayloadOf(Right);
}

rtl::TVariantRelationship TFixedVariantType::Compare(const rtl::Variant& Left, const rtl::Variant& Right) const {
  const int c = TFixed::Compare(PayloadOf(Left), PayloadOf(Right));
  return c < 0 ? rtl::vrLessThan : c > 0 ? rtl::vrGreaterThan : rtl::vrEqual;
}

rtl::VarType VarFixedType() { return FixedType().TypeCode(); }

bool VarIsFixed(const rtl::Variant& Value) { return Value.Type() == VarFixedType(); }

TFixed VarToFixed(const rtl::Variant& Value) {
  const rtl::VarType type = Value.Type();
  // Tested ahead of the switch because the code is a run-time value and cannot be a case label.
  if (type == VarFixedType()) return PayloadOf(Value);
  switch (type) {
    case rtl::varEmpty: return {0, 0};
    case rtl::varNull:
      if (rtl::NullStrictConvert()) rtl::VarCastError(rtl::varNull, VarFixedType());
      return {0, 0};
    case rtl::varShortInt:
    case rtl::varSmallint:
    case rtl::varInteger:
    case rtl::varInt64: return {Value.RawSigned(), 0};
    case rtl::varByte:
    case rtl::varWord:
    case rtl::varLongWord: return {static_cast<int64_t>(Value.RawUnsigned()), 0};
    case rtl::varUInt64: {
      // Exact while it fits the mantissa; only larger values go through a double.
      const uint64_t u = Value.RawUnsigned();
      if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return {static_cast<int64_t>(u), 0};
      // 9223372036854775808 keeps 15 significant digits and becomes {922337203685478, -4}.
      return DoubleToFixed(static_cast<double>(u));
    }
    // Widening to double exposes the single's binary error: a single 0.1 arrives as
    // {100000001490116, 15}, not {1, 1}.
    case rtl::varSingle: return DoubleToFixed(Value.RawSingle());
    case rtl::varDouble: return DoubleToFixed(Value.RawDouble());
    case rtl::varCurrency: return FixedFromCurrency(Value.RawCurrency());
    case rtl::varDate:
    case rtl::varBoolean: rtl::VarCastError(type, VarFixedType());
    case rtl::varOleStr:
    case rtl::varUString: return StrToFixed(Value.RawString());
    case rtl::varString: return StrToFixed(Value.ToString());
    default: break;
  }
  if (Value.IsCustom()) {
    if (rtl::TCustomVariantType* other = Value.CustomType()) {
      // A custom kind without a conversion of its own to the fixed kind goes
      // through a double like the remaining kinds.
      rtl::Variant converted;
      bool offered = true;
      try {
        other->CastTo(converted, Value, VarFixedType());
      } catch (const rtl::EVariantTypeCastError&) {
        // Only a cast error means that no conversion is offered; other exceptions go on to the
        // caller.
        offered = false;
      }
      if (offered && converted.Type() == VarFixedType()) return PayloadOf(converted);
    }
  }
  return DoubleToFixed(Value.ToDouble());
}

TFixed::TFixed(const rtl::Variant& Value) : TFixed(VarToFixed(Value)) {}

TFixed::operator rtl::Variant() const { return Make(*this); }

}  // namespace table
