// Operations on Variants: arithmetic, bitwise, comparison. One table decides,
// for every pair of kinds, the kind an operation works in (kCommon below);
// the null rule and the promotion of integers that outgrow their kind are in
// the same place, so that the rules can be read at a glance.
#include "rtl/variant.h"
#include "rtl/variant_internal.h"

#include <cfloat>
#include <cmath>

namespace rtl {

using detail::IntegerOf;
using detail::IntegerRange;
using detail::MakeInteger;

namespace {

// Operand classes: the rows and columns of the table.
enum Cls : uint8_t { Em, Nu, Bo, I1, U1, I2, U2, I4, U4, I8, U8, Sg, Db, Cy, Dt, St, kClassCount, Xx = kClassCount };

// The kind an operation of two operands works in:
//   N  null: arithmetic and bitwise results are null; comparisons follow the null rule
//   B  Boolean: and/or/xor are logical; arithmetic works on the integers -1 and 0
//   I  Integer (32 bits), W LongWord, L Int64, Q UInt64: exact integer arithmetic;
//      a result that does not fit climbs I -> L -> Q, W -> L -> Q, L -> Q, Q -> L,
//      and beyond 64 bits raises the overflow error
//   S  Single, D Double: floating arithmetic
//   C  Currency: exact to four decimals
//   T  Date: + and - give a date, other operations a double
//   X  String: + joins the texts, other operations read them as doubles
// Empty acts as zero beside numbers and dates, as false beside a Boolean and as
// the empty text beside a string. Small integers work as Integer; a signed and
// an unsigned kind meet in the signed kind that holds both.
enum Common : uint8_t { N, B, I, W, L, Q, S, D, C, T, X };

constexpr Common kCommon[kClassCount][kClassCount] = {
    //        Em Nu Bo I1 U1 I2 U2 I4 U4 I8 U8 Sg Db Cy Dt St
    /* Em */ {I, N, B, I, I, I, I, I, W, L, Q, S, D, C, T, X},
    /* Nu */ {N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N},
    /* Bo */ {B, N, B, I, I, I, I, I, L, L, L, D, D, C, T, B},
    /* I1 */ {I, N, I, I, I, I, I, I, L, L, L, D, D, C, T, D},
    /* U1 */ {I, N, I, I, I, I, I, I, W, L, Q, D, D, C, T, D},
    /* I2 */ {I, N, I, I, I, I, I, I, L, L, L, D, D, C, T, D},
    /* U2 */ {I, N, I, I, I, I, I, I, W, L, Q, D, D, C, T, D},
    /* I4 */ {I, N, I, I, I, I, I, I, L, L, L, D, D, C, T, D},
    /* U4 */ {W, N, L, L, W, L, W, L, W, L, Q, D, D, C, T, D},
    /* I8 */ {L, N, L, L, L, L, L, L, L, L, L, D, D, C, T, D},
    /* U8 */ {Q, N, L, L, Q, L, Q, L, Q, L, Q, D, D, C, T, D},
    /* Sg */ {S, N, D, D, D, D, D, D, D, D, D, S, D, D, T, D},
    /* Db */ {D, N, D, D, D, D, D, D, D, D, D, D, D, D, T, D},
    /* Cy */ {C, N, C, C, C, C, C, C, C, C, C, D, D, C, T, C},
    /* Dt */ {T, N, T, T, T, T, T, T, T, T, T, T, T, T, T, T},
    /* St */ {X, N, B, D, D, D, D, D, D, D, D, D, D, C, T, X},
};

constexpr bool TableIsSymmetric() {
  for (int a = 0; a < kClassCount; ++a)
    for (int b = 0; b < kClassCount; ++b)
      if (kCommon[a][b] != kCommon[b][a]) return false;
  return true;
}
static_assert(TableIsSymmetric(), "an operation's kind must not depend on the order of its operands");

Cls ClassOf(const Variant& v) {
  switch (v.Type()) {
    case varEmpty: return Em;
    case varNull: return Nu;
    case varBoolean: return Bo;
    case varShortInt: return I1;
    case varByte: return U1;
    case varSmallint: return I2;
    case varWord: return U2;
    case varInteger: return I4;
    case varLongWord: return U4;
    case varInt64: return I8;
    case varUInt64: return U8;
    case varSingle: return Sg;
    case varDouble: return Db;
    case varCurrency: return Cy;
    case varDate: return Dt;
    case varOleStr: case varUString: case varString: return St;
    default: return Xx;  // arrays, interfaces, error codes; custom kinds are handled before
  }
}

VarType IntegerKind(Common c) {
  switch (c) {
    case W: return varLongWord;
    case L: return varInt64;
    case Q: return varUInt64;
    default: return varInteger;
  }
}

// An exact integer result in kind, or the next kind up that holds it.
Variant FitInteger(Int128 value, VarType kind) {
  static constexpr VarType kLadder[] = {varInt64, varUInt64};
  Int128 low, high;
  IntegerRange(kind, low, high);
  if (value >= low && value <= high) return MakeInteger(kind, value);
  for (VarType next : kLadder) {
    if (next == kind) continue;
    IntegerRange(next, low, high);
    if (value >= low && value <= high) return MakeInteger(next, value);
  }
  VarOverflowError();
}

// A floating result; finite operands that give an infinite or undefined
// result raise, while values that were already infinite or NaN pass on.
Variant FloatResult(long double value, bool single, bool operandsFinite) {
  if (!std::isfinite(value) && operandsFinite) {
    if (std::isnan(value)) throw EInvalidOp(QString::fromLatin1(kFloatInvalidOp));
    throw EOverflow(QString::fromLatin1(kFloatOverflow));
  }
  if (single && (!std::isfinite(value) || std::fabs(value) <= FLT_MAX)) return Variant(static_cast<float>(value));
  if (std::isfinite(value) && std::fabs(value) > DBL_MAX) throw EOverflow(QString::fromLatin1(kFloatOverflow));
  return Variant(static_cast<double>(value));
}

bool BothFinite(long double x, long double y) { return std::isfinite(x) && std::isfinite(y); }

// Currency amounts of both operands as exact scaled integers.
Int128 ScaledOf(const Variant& v) {
  if (v.Type() == varCurrency) return v.RawCurrency().Value;
  if (v.IsOrdinal() || v.IsEmpty() || v.Type() == varBoolean) return IntegerOf(v, varCurrency) * 10000;
  return v.ToCurrency().Value;
}

Variant CurrencyResult(Int128 scaled) {
  if (scaled < INT64_MIN || scaled > INT64_MAX) VarOverflowError();
  return Variant(Currency{static_cast<int64_t>(scaled)});
}

// Half to even division of a scaled product by 10000.
Int128 DivideScaled(Int128 value) {
  Int128 q = value / 10000, r = value % 10000;
  const Int128 twice = (r < 0 ? -r : r) * 2;
  if (twice > 10000 || (twice == 10000 && (q & 1))) q += r < 0 ? -1 : 1;
  return q;
}

VarType StringKind(const Variant& a, const Variant& b) {
  if (a.IsEmpty()) return b.Type();
  if (b.IsEmpty()) return a.Type();
  return a.Type() == b.Type() ? a.Type() : varUString;
}

Variant Concat(const Variant& a, const Variant& b) {
  const VarType kind = StringKind(a, b);
  if (kind == varString) return Variant(a.ToAnsiString() + b.ToAnsiString());
  QString text = a.ToString() + b.ToString();
  return kind == varOleStr ? Variant::FromWideString(std::move(text)) : Variant(std::move(text));
}

bool IsComparison(TVarOp op) { return op >= opCmpEQ && op <= opCmpGE; }

// ---- custom kinds ------------------------------------------------------------

TCustomVariantType* HandlerOf(const Variant& v) {
  TCustomVariantType* custom = v.CustomType();
  if (!custom) VarInvalidOp();
  return custom;
}

// Brings a pair with at least one custom operand to the form its type's
// BinaryOp or Compare expects: the custom operand's type decides what the
// other operand becomes. Returns the type that handles the operation.
TCustomVariantType* PromotePair(Variant& left, Variant& right, TVarOp op) {
  if (left.IsCustom()) {
    TCustomVariantType* custom = HandlerOf(left);
    VarType required;
    if (custom->RightPromotion(right, op, required)) {
      if (right.Type() != required) right = VarAsType(right, required);
      return custom;
    }
    if (!right.IsCustom()) VarInvalidOp();
  }
  TCustomVariantType* custom = HandlerOf(right);
  VarType required;
  if (!custom->LeftPromotion(left, op, required)) VarInvalidOp();
  if (left.Type() != required) left = VarAsType(left, required);
  // The promoted left operand now decides, as the left operand of the operation.
  if (left.IsCustom()) return HandlerOf(left);
  VarInvalidOp();
}

// ---- comparison ----------------------------------------------------------------

template <class T>
TVariantRelationship Order(const T& a, const T& b) {
  if (a < b) return vrLessThan;
  if (b < a) return vrGreaterThan;
  if (a == b) return vrEqual;
  return vrNotEqual;  // NaN
}

TVariantRelationship CompareStandard(const Variant& a, const Variant& b) {
  const Cls ca = ClassOf(a), cb = ClassOf(b);
  if (ca == Xx || cb == Xx) VarInvalidOp();
  if (ca == Nu || cb == Nu) return ca == cb ? vrEqual : vrNotEqual;
  if (ca == Em && cb == Em) return vrEqual;
  switch (kCommon[ca][cb]) {
    case B: return Order(a.ToBoolean(), b.ToBoolean());
    case I: case W: case L: case Q:
      return Order(IntegerOf(a, varInt64), IntegerOf(b, varInt64));
    case S: case D: return Order(a.ToExtended(), b.ToExtended());
    case C: return Order(ScaledOf(a), ScaledOf(b));
    case T: return Order(a.ToDateTime(), b.ToDateTime());
    case X: {
      const int r = a.ToString().compare(b.ToString(), Qt::CaseSensitive);
      return r < 0 ? vrLessThan : r > 0 ? vrGreaterThan : vrEqual;
    }
    case N: break;
  }
  VarInvalidOp();
}

bool RelationHolds(TVariantRelationship r, TVarOp op) {
  switch (op) {
    case opCmpEQ: return r == vrEqual;
    case opCmpNE: return r != vrEqual;
    case opCmpLT: return r == vrLessThan;
    case opCmpLE: return r == vrLessThan || r == vrEqual;
    case opCmpGT: return r == vrGreaterThan;
    case opCmpGE: return r == vrGreaterThan || r == vrEqual;
    default: VarInvalidOp();
  }
}

// ---- arithmetic ------------------------------------------------------------------

Variant IntegerOp(Int128 a, Int128 b, TVarOp op, VarType kind) {
  Int128 r = 0;
  switch (op) {
    case opAdd: r = a + b; break;
    case opSubtract: r = a - b; break;
    case opMultiply:
      if (__builtin_mul_overflow(a, b, &r)) VarOverflowError();
      break;
    case opIntDivide:
    case opModulus:
      if (b == 0) throw EDivByZero(QString::fromLatin1(kDivByZero));
      r = op == opIntDivide ? a / b : a % b;  // truncated toward zero; the remainder has the dividend's sign
      break;
    case opAnd: case opOr: case opXor: {
      // The operands fit the kind, so do their bitwise combinations.
      const uint64_t x = static_cast<uint64_t>(a), y = static_cast<uint64_t>(b);
      const uint64_t z = op == opAnd ? (x & y) : op == opOr ? (x | y) : (x ^ y);
      r = kind == varUInt64 || kind == varLongWord ? static_cast<Int128>(z) : static_cast<Int128>(static_cast<int64_t>(z));
      return MakeInteger(kind, r);
    }
    case opShiftLeft: case opShiftRight: {
      // Shifts stay inside the kind's width: bits move out, nothing is promoted;
      // right shifts fill with zeros.
      const bool wide = kind == varInt64 || kind == varUInt64;
      const unsigned count = static_cast<unsigned>(static_cast<uint64_t>(b) & (wide ? 63u : 31u));
      if (wide) {
        const uint64_t x = static_cast<uint64_t>(a);
        const uint64_t z = op == opShiftLeft ? x << count : x >> count;
        return kind == varUInt64 ? Variant(z) : Variant(static_cast<int64_t>(z));
      }
      const uint32_t x = static_cast<uint32_t>(a);
      const uint32_t z = op == opShiftLeft ? x << count : x >> count;
      return kind == varLongWord ? Variant(z) : Variant(static_cast<int32_t>(z));
    }
    default: VarInvalidOp();
  }
  return FitInteger(r, kind);
}

bool IsBitwiseOp(TVarOp op) {
  return op == opIntDivide || op == opModulus || op == opShiftLeft || op == opShiftRight || op == opAnd ||
         op == opOr || op == opXor;
}

Variant StandardBinary(const Variant& a, const Variant& b, TVarOp op) {
  const Cls ca = ClassOf(a), cb = ClassOf(b);
  if (ca == Xx || cb == Xx) VarInvalidOp();
  Common common = kCommon[ca][cb];
  if (common == N) return Variant::Null();
  if (op == opDivide) {
    const long double x = a.ToExtended(), y = b.ToExtended();
    if (y == 0) {
      if (x == 0 || std::isnan(x)) throw EInvalidOp(QString::fromLatin1(kFloatInvalidOp));
      throw EZeroDivide(QString::fromLatin1(kZeroDivide));
    }
    return FloatResult(x / y, false, BothFinite(x, y));
  }
  if (IsBitwiseOp(op)) {
    if (common == B && (op == opAnd || op == opOr || op == opXor)) {
      const bool x = a.ToBoolean(), y = b.ToBoolean();
      return Variant(op == opAnd ? (x && y) : op == opOr ? (x || y) : (x != y));
    }
    // Integer-only operations read floating values, currency, dates and text
    // as Int64 (rounded), Booleans as Integer.
    if (common != I && common != W && common != L && common != Q) common = common == B ? I : L;
    const VarType kind = IntegerKind(common);
    return IntegerOp(IntegerOf(a, kind), IntegerOf(b, kind), op, kind);
  }
  if (op != opAdd && op != opSubtract && op != opMultiply) VarInvalidOp();
  switch (common) {
    case B: return IntegerOp(IntegerOf(a, varInteger), IntegerOf(b, varInteger), op, varInteger);
    case I: case W: case L: case Q: {
      const VarType kind = IntegerKind(common);
      return IntegerOp(IntegerOf(a, kind), IntegerOf(b, kind), op, kind);
    }
    case S: case D: {
      const long double x = a.ToExtended(), y = b.ToExtended();
      const long double r = op == opAdd ? x + y : op == opSubtract ? x - y : x * y;
      return FloatResult(r, common == S, BothFinite(x, y));
    }
    case C: {
      const Int128 x = ScaledOf(a), y = ScaledOf(b);
      if (op == opMultiply) return CurrencyResult(DivideScaled(x * y));
      return CurrencyResult(op == opAdd ? x + y : x - y);
    }
    case T: {
      const long double x = a.ToDateTime(), y = b.ToDateTime();
      if (op == opMultiply) return FloatResult(x * y, false, BothFinite(x, y));
      const Variant r = FloatResult(op == opAdd ? x + y : x - y, false, BothFinite(x, y));
      return Variant::FromDate(r.RawDouble());
    }
    case X: {
      if (op == opAdd) return Concat(a, b);
      const long double x = a.ToExtended(), y = b.ToExtended();
      return FloatResult(op == opSubtract ? x - y : x * y, false, BothFinite(x, y));
    }
    case N: break;
  }
  VarInvalidOp();
}

}  // namespace

// ---- public operations -----------------------------------------------------------

Variant VarBinaryOp(const Variant& left, const Variant& right, TVarOp op) {
  if (IsComparison(op)) return Variant(VarCompareOp(left, right, op));
  if (op == opCompare || op == opNegate || op == opNot) VarInvalidOp();
  // The null rule holds before any kind is consulted, custom kinds included.
  if (left.IsNull() || right.IsNull()) {
    if (left.IsArray() || right.IsArray()) VarInvalidOp();
    return Variant::Null();
  }
  if (left.IsCustom() || right.IsCustom()) {
    Variant a = left, b = right;
    TCustomVariantType* custom = PromotePair(a, b, op);
    custom->BinaryOp(a, b, op);
    return a;
  }
  return StandardBinary(left, right, op);
}

Variant VarUnaryOp(const Variant& value, TVarOp op) {
  if (op != opNegate && op != opNot) VarInvalidOp();
  if (value.IsNull()) return Variant::Null();
  if (value.IsCustom()) {
    Variant result = value;
    HandlerOf(value)->UnaryOp(result, op);
    return result;
  }
  const Cls c = ClassOf(value);
  if (c == Xx) VarInvalidOp();
  Common common = kCommon[c][c];
  if (op == opNot) {
    if (common == B) return Variant(!value.ToBoolean());
    if (common == X) {
      const QString text = value.ToString().trimmed();
      if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
          text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return Variant(!value.ToBoolean());
    }
    if (common != I && common != W && common != L && common != Q) common = L;
    const VarType kind = IntegerKind(common);
    return IntegerOp(IntegerOf(value, kind), -1, opXor, kind);
  }
  switch (common) {
    case B: case I: case W: case L: case Q: {
      const VarType kind = common == B ? varInteger : IntegerKind(common);
      return FitInteger(-IntegerOf(value, kind), kind);
    }
    case S: return Variant(-value.RawSingle());
    case D: return Variant(-value.ToDouble());
    case C: return CurrencyResult(-static_cast<Int128>(value.RawCurrency().Value));
    case T: return Variant::FromDate(-value.RawDouble());
    case X: return FloatResult(-value.ToExtended(), false, true);
    case N: break;
  }
  VarInvalidOp();
}

TVariantRelationship VarCompareValue(const Variant& left, const Variant& right) {
  if (left.IsNull() || right.IsNull()) return left.IsNull() && right.IsNull() ? vrEqual : vrNotEqual;
  if (left.IsCustom() || right.IsCustom()) {
    Variant a = left, b = right;
    TCustomVariantType* custom = PromotePair(a, b, opCompare);
    return custom->Compare(a, b);
  }
  return CompareStandard(left, right);
}

bool VarCompareOp(const Variant& left, const Variant& right, TVarOp op) {
  if (!IsComparison(op)) VarInvalidOp();
  // Null equals null (so null <= null holds too); beside a value it is only unequal.
  if (left.IsNull() || right.IsNull()) return RelationHolds(left.IsNull() && right.IsNull() ? vrEqual : vrNotEqual, op);
  if (left.IsCustom() || right.IsCustom()) {
    Variant a = left, b = right;
    TCustomVariantType* custom = PromotePair(a, b, opCompare);
    return custom->CompareOp(a, b, op);
  }
  return RelationHolds(CompareStandard(left, right), op);
}

bool VarSameValue(const Variant& left, const Variant& right) {
  if (left.IsEmpty()) return right.IsEmpty();
  if (left.IsNull()) return right.IsNull();
  if (right.IsEmpty() || right.IsNull()) return false;
  return VarCompareOp(left, right, opCmpEQ);
}

Variant operator+(const Variant& a, const Variant& b) { return VarBinaryOp(a, b, opAdd); }
Variant operator-(const Variant& a, const Variant& b) { return VarBinaryOp(a, b, opSubtract); }
Variant operator*(const Variant& a, const Variant& b) { return VarBinaryOp(a, b, opMultiply); }
Variant operator/(const Variant& a, const Variant& b) { return VarBinaryOp(a, b, opDivide); }
Variant operator%(const Variant& a, const Variant& b) { return VarBinaryOp(a, b, opModulus); }
Variant operator&(const Variant& a, const Variant& b) { return VarBinaryOp(a, b, opAnd); }
Variant operator|(const Variant& a, const Variant& b) { return VarBinaryOp(a, b, opOr); }
Variant operator^(const Variant& a, const Variant& b) { return VarBinaryOp(a, b, opXor); }
Variant operator<<(const Variant& a, const Variant& b) { return VarBinaryOp(a, b, opShiftLeft); }
Variant operator>>(const Variant& a, const Variant& b) { return VarBinaryOp(a, b, opShiftRight); }
Variant operator-(const Variant& a) { return VarUnaryOp(a, opNegate); }
Variant operator~(const Variant& a) { return VarUnaryOp(a, opNot); }
Variant VarIntDiv(const Variant& a, const Variant& b) { return VarBinaryOp(a, b, opIntDivide); }
bool operator==(const Variant& a, const Variant& b) { return VarCompareOp(a, b, opCmpEQ); }
bool operator!=(const Variant& a, const Variant& b) { return VarCompareOp(a, b, opCmpNE); }
bool operator<(const Variant& a, const Variant& b) { return VarCompareOp(a, b, opCmpLT); }
bool operator<=(const Variant& a, const Variant& b) { return VarCompareOp(a, b, opCmpLE); }
bool operator>(const Variant& a, const Variant& b) { return VarCompareOp(a, b, opCmpGT); }
bool operator>=(const Variant& a, const Variant& b) { return VarCompareOp(a, b, opCmpGE); }

}  // namespace rtl
