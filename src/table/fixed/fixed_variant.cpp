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

TFixed PayloadOf(const rtl::Variant& v) { return v.CustomPayload<TFixed>(); }

rtl::Variant Make(TFixed value) { return rtl::Variant::FromCustom(VarFixedType(), value); }

// The nearest integer, refused when the target kind cannot hold it: cutting
// it to the width would give another number.
template <class T>
rtl::Variant RoundedInteger(TFixed value) {
  const int64_t r = value.Round();
  if (r < static_cast<int64_t>(std::numeric_limits<T>::min()) || r > static_cast<int64_t>(std::numeric_limits<T>::max()))
    rtl::VarOverflowError();
  return rtl::Variant(static_cast<T>(r));
}

}  // namespace

TFixedVariantType::TFixedVariantType() : rtl::TCustomVariantType(QStringLiteral("Fixed")) {}

void TFixedVariantType::Cast(rtl::Variant& dest, const rtl::Variant& source) const {
  if (source.IsCustom() && source.Type() != TypeCode()) {
    rtl::TCustomVariantType* other = source.CustomType();
    if (!other) rtl::VarCastError(source.Type(), TypeCode());
    rtl::Variant converted;
    other->CastTo(converted, source, TypeCode());
    dest = converted;
    return;
  }
  dest = Make(VarToFixed(source));
}

void TFixedVariantType::CastTo(rtl::Variant& dest, const rtl::Variant& source, rtl::VarType type) const {
  if (source.Type() != TypeCode()) {
    rtl::TCustomVariantType::CastTo(dest, source, type);
    return;
  }
  const TFixed value = PayloadOf(source);
  if (type == TypeCode()) {
    dest = source;
    return;
  }
  switch (type) {
    case rtl::varBoolean: dest = rtl::Variant(value.Value != 0); return;
    case rtl::varShortInt: dest = RoundedInteger<int8_t>(value); return;
    case rtl::varSmallint: dest = RoundedInteger<int16_t>(value); return;
    case rtl::varInteger: dest = RoundedInteger<int32_t>(value); return;
    case rtl::varInt64: dest = RoundedInteger<int64_t>(value); return;
    case rtl::varByte: dest = RoundedInteger<uint8_t>(value); return;
    case rtl::varWord: dest = RoundedInteger<uint16_t>(value); return;
    case rtl::varLongWord: dest = RoundedInteger<uint32_t>(value); return;
    case rtl::varSingle: dest = rtl::Variant(static_cast<float>(value.ToDouble())); return;
    case rtl::varDouble: dest = rtl::Variant(value.ToDouble()); return;
    case rtl::varCurrency: dest = rtl::Variant(FixedToCurrency(value)); return;
    case rtl::varOleStr: dest = rtl::Variant::FromWideString(FixedToStr(value)); return;
    case rtl::varUString: dest = rtl::Variant(FixedToStr(value)); return;
    case rtl::varString: dest = rtl::Variant(rtl::UnicodeToAnsi(FixedToStr(value))); return;
    default: rtl::VarCastError(source.Type(), type);
  }
}

void TFixedVariantType::BinaryOp(rtl::Variant& left, const rtl::Variant& right, rtl::TVarOp op) const {
  const TFixed a = PayloadOf(left);
  const TFixed b = PayloadOf(right);
  switch (op) {
    case rtl::opAdd: left.CustomPayload<TFixed>() = a + b; return;
    case rtl::opSubtract: left.CustomPayload<TFixed>() = a - b; return;
    case rtl::opMultiply: left.CustomPayload<TFixed>() = a * b; return;
    case rtl::opIntDivide: left.CustomPayload<TFixed>() = TFixed(a / b, 0); return;
    default: rtl::VarInvalidOp();
  }
}

void TFixedVariantType::UnaryOp(rtl::Variant& right, rtl::TVarOp op) const {
  if (op != rtl::opNegate) rtl::VarInvalidOp();
  // The lowest mantissa has no negative: the overflow error, as for the number itself.
  right.CustomPayload<TFixed>() = -PayloadOf(right);
}

rtl::TVariantRelationship TFixedVariantType::Compare(const rtl::Variant& left, const rtl::Variant& right) const {
  const int c = TFixed::Compare(PayloadOf(left), PayloadOf(right));
  return c < 0 ? rtl::vrLessThan : c > 0 ? rtl::vrGreaterThan : rtl::vrEqual;
}

rtl::VarType VarFixedType() { return FixedType().TypeCode(); }

bool VarIsFixed(const rtl::Variant& value) { return value.Type() == VarFixedType(); }

TFixed VarToFixed(const rtl::Variant& value) {
  const rtl::VarType type = value.Type();
  if (type == VarFixedType()) return PayloadOf(value);
  switch (type) {
    case rtl::varEmpty: return {0, 0};
    case rtl::varNull:
      if (rtl::NullStrictConvert()) rtl::VarCastError(rtl::varNull, VarFixedType());
      return {0, 0};
    case rtl::varShortInt:
    case rtl::varSmallint:
    case rtl::varInteger:
    case rtl::varInt64: return {value.RawSigned(), 0};
    case rtl::varByte:
    case rtl::varWord:
    case rtl::varLongWord: return {static_cast<int64_t>(value.RawUnsigned()), 0};
    case rtl::varUInt64: {
      // Exact while it fits the mantissa; only larger values go through a double.
      const uint64_t u = value.RawUnsigned();
      if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return {static_cast<int64_t>(u), 0};
      return DoubleToFixed(static_cast<double>(u));
    }
    case rtl::varSingle: return DoubleToFixed(value.RawSingle());
    case rtl::varDouble: return DoubleToFixed(value.RawDouble());
    case rtl::varCurrency: return FixedFromCurrency(value.RawCurrency());
    case rtl::varDate:
    case rtl::varBoolean: rtl::VarCastError(type, VarFixedType());
    case rtl::varOleStr:
    case rtl::varUString: return StrToFixed(value.RawString());
    case rtl::varString: return StrToFixed(value.ToString());
    default: break;
  }
  if (value.IsCustom()) {
    if (rtl::TCustomVariantType* other = value.CustomType()) {
      // A custom kind without a conversion of its own to the fixed kind goes
      // through a double like the remaining kinds.
      rtl::Variant converted;
      bool offered = true;
      try {
        other->CastTo(converted, value, VarFixedType());
      } catch (const EVariantTypeCastError&) {
        offered = false;
      }
      if (offered && converted.Type() == VarFixedType()) return PayloadOf(converted);
    }
  }
  return DoubleToFixed(value.ToDouble());
}

TFixed::TFixed(const rtl::Variant& value) : TFixed(VarToFixed(value)) {}

TFixed::operator rtl::Variant() const { return Make(*this); }

}  // namespace table
