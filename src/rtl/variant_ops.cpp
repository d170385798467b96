// Operations on Variants: arithmetic, bitwise, comparison. One table decides,
// for every pair of kinds, the kind an operation works in (kCommon below);
// the null rule and the promotion of integers that outgrow their kind are in
// the same place, so that the rules can be read at a glance.
#include "rtl/variant.h"
#include "rtl/variant_internal.h"

#include <array>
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
// A scoped enumeration: the one-letter names are brought in only where the
// kinds are read (using enum), so that they never meet another file's names.
enum class Common : uint8_t { N, B, I, W, L, Q, S, D, C, T, X };

using CommonRow = std::array<Common, kClassCount>;
constexpr std::array<CommonRow, kClassCount> kCommon = [] {
  using enum Common;
  return std::array<CommonRow, kClassCount>{{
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
  }};
}();

constexpr bool TableIsSymmetric() {
  for (int a = 0; a < kClassCount; ++a)
    for (int b = 0; b < kClassCount; ++b)
      if (kCommon[a][b] != kCommon[b][a]) return false;
  return true;
}
static_assert(TableIsSymmetric(), "an operation's kind must not depend on the order of its operands");

Cls ClassOf(const Variant& Value) {
  switch (Value.Type()) {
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

VarType IntegerKind(Common Character) {
  using enum Common;
  switch (Character) {
    case W: return varLongWord;
    case L: return varInt64;
    case Q: return varUInt64;
    default: return varInteger;
  }
}

// An exact integer result in kind, or the next kind up that holds it.
Variant FitInteger(Int128 Value, VarType Kind) {
  static constexpr VarType kLadder[] = {varInt64, varUInt64};
  Int128 low, high;
  IntegerRange(Kind, low, high);
  if (Value >= low && Value <= high) return MakeInteger(Kind, Value);
  for (VarType next : kLadder) {
    if (next == Kind) continue;
    IntegerRange(next, low, high);
    if (Value >= low && Value <= high) return MakeInteger(next, Value);
  }
  VarOverflowError();
}

// A floating result; finite operands that give an infinite or undefined
// result raise, while values that were already infinite or NaN pass on.
Variant FloatResult(long double Value, bool Single, bool OperandsFinite) {
  if (!std::isfinite(Value) && OperandsFinite) {
    if (std::isnan(Value)) throw EInvalidOp(QString::fromLatin1(kFloatInvalidOp));
    throw EOverflow(QString::fromLatin1(kFloatOverflow));
  }
  if (Single && (!std::isfinite(Value) || std::fabs(Value) <= FLT_MAX)) return Variant(static_cast<float>(Value));
  if (std::isfinite(Value) && std::fabs(Value) > DBL_MAX) throw EOverflow(QString::fromLatin1(kFloatOverflow));
  return Variant(static_cast<double>(Value));
}

bool BothFinite(long double Left, long double Right) { return std::isfinite(Left) && std::isfinite(Right); }

// Currency amounts of both operands as exact scaled integers.
Int128 ScaledOf(const Variant& Value) {
  if (Value.Type() == varCurrency) return Value.RawCurrency().Value;
  if (Value.IsOrdinal() || Value.IsEmpty() || Value.Type() == varBoolean) return IntegerOf(Value, varCurrency) * 10000;
  return Value.ToCurrency().Value;
}

Variant CurrencyResult(Int128 Scaled) {
  if (Scaled < INT64_MIN || Scaled > INT64_MAX) VarOverflowError();
  return Variant(Currency{static_cast<int64_t>(Scaled)});
}

// Half to even division of a scaled product by 10000.
Int128 DivideScaled(Int128 Value) {
  Int128 q = Value / 10000, r = Value % 10000;
  const Int128 twice = (r < 0 ? -r : r) * 2;
  if (twice > 10000 || (twice == 10000 && (q & 1))) q += r < 0 ? -1 : 1;
  return q;
}

VarType StringKind(const Variant& Left, const Variant& Right) {
  if (Left.IsEmpty()) return Right.Type();
  if (Right.IsEmpty()) return Left.Type();
  return Left.Type() == Right.Type() ? Left.Type() : varUString;
}

Variant Concat(const Variant& Left, const Variant& Right) {
  const VarType kind = StringKind(Left, Right);
  if (kind == varString) return Variant(Left.ToAnsiString() + Right.ToAnsiString());
  QString text = Left.ToString() + Right.ToString();
  return kind == varOleStr ? Variant::FromWideString(std::move(text)) : Variant(std::move(text));
}

bool IsComparison(TVarOp Op) { return Op >= opCmpEQ && Op <= opCmpGE; }

// ---- custom kinds ------------------------------------------------------------

TCustomVariantType* HandlerOf(const Variant& Value) {
  TCustomVariantType* custom = Value.CustomType();
  if (!custom) VarInvalidOp();
  return custom;
}

// Brings a pair with at least one custom operand to the form its type's
// BinaryOp or Compare expects: the custom operand's type decides what the
// other operand becomes. Returns the type that handles the operation.
TCustomVariantType* PromotePair(Variant& Left, Variant& Right, TVarOp Op) {
  if (Left.IsCustom()) {
    TCustomVariantType* custom = HandlerOf(Left);
    VarType required;
    if (custom->RightPromotion(Right, Op, required)) {
      if (Right.Type() != required) Right = VarAsType(Right, required);
      return custom;
    }
    if (!Right.IsCustom()) VarInvalidOp();
  }
  TCustomVariantType* custom = HandlerOf(Right);
  VarType required;
  if (!custom->LeftPromotion(Left, Op, required)) VarInvalidOp();
  if (Left.Type() != required) Left = VarAsType(Left, required);
  // The promoted left operand now decides, as the left operand of the operation.
  if (Left.IsCustom()) return HandlerOf(Left);
  VarInvalidOp();
}

// ---- comparison ----------------------------------------------------------------

template <class T>
TVariantRelationship Order(const T& Left, const T& Right) {
  if (Left < Right) return vrLessThan;
  if (Right < Left) return vrGreaterThan;
  if (Left == Right) return vrEqual;
  return vrNotEqual;  // NaN
}

TVariantRelationship CompareStandard(const Variant& Left, const Variant& Right) {
  using enum Common;
  const Cls ca = ClassOf(Left), cb = ClassOf(Right);
  if (ca == Xx || cb == Xx) VarInvalidOp();
  if (ca == Nu || cb == Nu) return ca == cb ? vrEqual : vrNotEqual;
  if (ca == Em && cb == Em) return vrEqual;
  switch (kCommon[ca][cb]) {
    case B: return Order(Left.ToBoolean(), Right.ToBoolean());
    case I: case W: case L: case Q:
      return Order(IntegerOf(Left, varInt64), IntegerOf(Right, varInt64));
    case S: case D: return Order(Left.ToExtended(), Right.ToExtended());
    case C: return Order(ScaledOf(Left), ScaledOf(Right));
    case T: return Order(Left.ToDateTime(), Right.ToDateTime());
    case X: {
      const int r = Left.ToString().compare(Right.ToString(), Qt::CaseSensitive);
      return r < 0 ? vrLessThan : r > 0 ? vrGreaterThan : vrEqual;
    }
    case N: break;
  }
  VarInvalidOp();
}

bool RelationHolds(TVariantRelationship Relation, TVarOp Op) {
  switch (Op) {
    case opCmpEQ: return Relation == vrEqual;
    case opCmpNE: return Relation != vrEqual;
    case opCmpLT: return Relation == vrLessThan;
    case opCmpLE: return Relation == vrLessThan || Relation == vrEqual;
    case opCmpGT: return Relation == vrGreaterThan;
    case opCmpGE: return Relation == vrGreaterThan || Relation == vrEqual;
    default: VarInvalidOp();
  }
}

// ---- arithmetic ------------------------------------------------------------------

Variant IntegerOp(Int128 Left, Int128 Right, TVarOp Op, VarType Kind) {
  Int128 r = 0;
  switch (Op) {
    case opAdd: r = Left + Right; break;
    case opSubtract: r = Left - Right; break;
    case opMultiply:
      if (__builtin_mul_overflow(Left, Right, &r)) VarOverflowError();
      break;
    case opIntDivide:
    case opModulus:
      if (Right == 0) throw EDivByZero(QString::fromLatin1(kDivByZero));
      // Truncated toward zero; the remainder has the dividend's sign.
      r = Op == opIntDivide ? Left / Right : Left % Right;
      break;
    case opAnd: case opOr: case opXor: {
      // The operands fit the kind, so do their bitwise combinations.
      const uint64_t x = static_cast<uint64_t>(Left), y = static_cast<uint64_t>(Right);
      const uint64_t z = Op == opAnd ? (x & y) : Op == opOr ? (x | y) : (x ^ y);
      r = Kind == varUInt64 || Kind == varLongWord ? static_cast<Int128>(z)
                                                   : static_cast<Int128>(static_cast<int64_t>(z));
      return MakeInteger(Kind, r);
    }
    case opShiftLeft: case opShiftRight: {
      // Shifts stay inside the kind's width: bits move out, nothing is promoted;
      // right shifts fill with zeros.
      const bool wide = Kind == varInt64 || Kind == varUInt64;
      const unsigned count = static_cast<unsigned>(static_cast<uint64_t>(Right) & (wide ? 63u : 31u));
      if (wide) {
        const uint64_t x = static_cast<uint64_t>(Left);
        const uint64_t z = Op == opShiftLeft ? x << count : x >> count;
        return Kind == varUInt64 ? Variant(z) : Variant(static_cast<int64_t>(z));
      }
      const uint32_t x = static_cast<uint32_t>(Left);
      const uint32_t z = Op == opShiftLeft ? x << count : x >> count;
      return Kind == varLongWord ? Variant(z) : Variant(static_cast<int32_t>(z));
    }
    default: VarInvalidOp();
  }
  return FitInteger(r, Kind);
}

bool IsBitwiseOp(TVarOp Op) {
  return Op == opIntDivide || Op == opModulus || Op == opShiftLeft || Op == opShiftRight || Op == opAnd ||
         Op == opOr || Op == opXor;
}

Variant StandardBinary(const Variant& Left, const Variant& Right, TVarOp Op) {
  using enum Common;
  const Cls ca = ClassOf(Left), cb = ClassOf(Right);
  if (ca == Xx || cb == Xx) VarInvalidOp();
  Common common = kCommon[ca][cb];
  if (common == N) return Variant::Null();
  if (Op == opDivide) {
    const long double x = Left.ToExtended(), y = Right.ToExtended();
    if (y == 0) {
      if (x == 0 || std::isnan(x)) throw EInvalidOp(QString::fromLatin1(kFloatInvalidOp));
      throw EZeroDivide(QString::fromLatin1(kZeroDivide));
    }
    return FloatResult(x / y, false, BothFinite(x, y));
  }
  if (IsBitwiseOp(Op)) {
    if (common == B && (Op == opAnd || Op == opOr || Op == opXor)) {
      const bool x = Left.ToBoolean(), y = Right.ToBoolean();
      return Variant(Op == opAnd ? (x && y) : Op == opOr ? (x || y) : (x != y));
    }
    // Integer-only operations read floating values, currency, dates and text
    // as Int64 (rounded), Booleans as Integer.
    if (common != I && common != W && common != L && common != Q) common = common == B ? I : L;
    const VarType kind = IntegerKind(common);
    return IntegerOp(IntegerOf(Left, kind), IntegerOf(Right, kind), Op, kind);
  }
  if (Op != opAdd && Op != opSubtract && Op != opMultiply) VarInvalidOp();
  switch (common) {
    case B: return IntegerOp(IntegerOf(Left, varInteger), IntegerOf(Right, varInteger), Op, varInteger);
    case I: case W: case L: case Q: {
      const VarType kind = IntegerKind(common);
      return IntegerOp(IntegerOf(Left, kind), IntegerOf(Right, kind), Op, kind);
    }
    case S: case D: {
      const long double x = Left.ToExtended(), y = Right.ToExtended();
      const long double r = Op == opAdd ? x + y : Op == opSubtract ? x - y : x * y;
      return FloatResult(r, common == S, BothFinite(x, y));
    }
    case C: {
      const Int128 x = ScaledOf(Left), y = ScaledOf(Right);
      if (Op == opMultiply) return CurrencyResult(DivideScaled(x * y));
      return CurrencyResult(Op == opAdd ? x + y : x - y);
    }
    case T: {
      const long double x = Left.ToDateTime(), y = Right.ToDateTime();
      if (Op == opMultiply) return FloatResult(x * y, false, BothFinite(x, y));
      const Variant r = FloatResult(Op == opAdd ? x + y : x - y, false, BothFinite(x, y));
      return Variant::FromDate(r.RawDouble());
    }
    case X: {
      if (Op == opAdd) return Concat(Left, Right);
      const long double x = Left.ToExtended(), y = Right.ToExtended();
      return FloatResult(Op == opSubtract ? x - y : x * y, false, BothFinite(x, y));
    }
    case N: break;
  }
  VarInvalidOp();
}

}  // namespace

// ---- public operations -----------------------------------------------------------

Variant VarBinaryOp(const Variant& Left, const Variant& Right, TVarOp Op) {
  if (IsComparison(Op)) return Variant(VarCompareOp(Left, Right, Op));
  if (Op == opCompare || Op == opNegate || Op == opNot) VarInvalidOp();
  // The null rule holds before any kind is consulted, custom kinds included.
  if (Left.IsNull() || Right.IsNull()) {
    if (Left.IsArray() || Right.IsArray()) VarInvalidOp();
    return Variant::Null();
  }
  if (Left.IsCustom() || Right.IsCustom()) {
    Variant a = Left, b = Right;
    TCustomVariantType* custom = PromotePair(a, b, Op);
    custom->BinaryOp(a, b, Op);
    return a;
  }
  return StandardBinary(Left, Right, Op);
}

Variant VarUnaryOp(const Variant& Value, TVarOp Op) {
  using enum Common;
  if (Op != opNegate && Op != opNot) VarInvalidOp();
  if (Value.IsNull()) return Variant::Null();
  if (Value.IsCustom()) {
    Variant result = Value;
    HandlerOf(Value)->UnaryOp(result, Op);
    return result;
  }
  const Cls c = ClassOf(Value);
  if (c == Xx) VarInvalidOp();
  Common common = kCommon[c][c];
  if (Op == opNot) {
    if (common == B) return Variant(!Value.ToBoolean());
    if (common == X) {
      const QString text = Value.ToString().trimmed();
      if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
          text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return Variant(!Value.ToBoolean());
    }
    if (common != I && common != W && common != L && common != Q) common = L;
    const VarType kind = IntegerKind(common);
    return IntegerOp(IntegerOf(Value, kind), -1, opXor, kind);
  }
  switch (common) {
    case B: case I: case W: case L: case Q: {
      const VarType kind = common == B ? varInteger : IntegerKind(common);
      return FitInteger(-IntegerOf(Value, kind), kind);
    }
    case S: return Variant(-Value.RawSingle());
    case D: return Variant(-Value.ToDouble());
    case C: return CurrencyResult(-static_cast<Int128>(Value.RawCurrency().Value));
    case T: return Variant::FromDate(-Value.RawDouble());
    case X: return FloatResult(-Value.ToExtended(), false, true);
    case N: break;
  }
  VarInvalidOp();
}

TVariantRelationship VarCompareValue(const Variant& Left, const Variant& Right) {
  if (Left.IsNull() || Right.IsNull()) return Left.IsNull() && Right.IsNull() ? vrEqual : vrNotEqual;
  if (Left.IsCustom() || Right.IsCustom()) {
    Variant a = Left, b = Right;
    TCustomVariantType* custom = PromotePair(a, b, opCompare);
    return custom->Compare(a, b);
  }
  return CompareStandard(Left, Right);
}

bool VarCompareOp(const Variant& Left, const Variant& Right, TVarOp Op) {
  if (!IsComparison(Op)) VarInvalidOp();
  // Null equals null (so null <= null holds too); beside a value it is only unequal.
  if (Left.IsNull() || Right.IsNull()) return RelationHolds(Left.IsNull() && Right.IsNull() ? vrEqual : vrNotEqual, Op);
  if (Left.IsCustom() || Right.IsCustom()) {
    Variant a = Left, b = Right;
    TCustomVariantType* custom = PromotePair(a, b, opCompare);
    return custom->CompareOp(a, b, Op);
  }
  return RelationHolds(CompareStandard(Left, Right), Op);
}

bool VarSameValue(const Variant& Left, const Variant& Right) {
  if (Left.IsEmpty()) return Right.IsEmpty();
  if (Left.IsNull()) return Right.IsNull();
  if (Right.IsEmpty() || Right.IsNull()) return false;
  return VarCompareOp(Left, Right, opCmpEQ);
}

Variant operator+(const Variant& Left, const Variant& Right) { return VarBinaryOp(Left, Right, opAdd); }
Variant operator-(const Variant& Left, const Variant& Right) { return VarBinaryOp(Left, Right, opSubtract); }
Variant operator*(const Variant& Left, const Variant& Right) { return VarBinaryOp(Left, Right, opMultiply); }
Variant operator/(const Variant& Left, const Variant& Right) { return VarBinaryOp(Left, Right, opDivide); }
Variant operator%(const Variant& Left, const Variant& Right) { return VarBinaryOp(Left, Right, opModulus); }
Variant operator&(const Variant& Left, const Variant& Right) { return VarBinaryOp(Left, Right, opAnd); }
Variant operator|(const Variant& Left, const Variant& Right) { return VarBinaryOp(Left, Right, opOr); }
Variant operator^(const Variant& Left, const Variant& Right) { return VarBinaryOp(Left, Right, opXor); }
Variant operator<<(const Variant& Left, const Variant& Right) { return VarBinaryOp(Left, Right, opShiftLeft); }
Variant operator>>(const Variant& Left, const Variant& Right) { return VarBinaryOp(Left, Right, opShiftRight); }
Variant operator-(const Variant& Operand) { return VarUnaryOp(Operand, opNegate); }
Variant operator~(const Variant& Operand) { return VarUnaryOp(Operand, opNot); }
Variant VarIntDiv(const Variant& Left, const Variant& Right) { return VarBinaryOp(Left, Right, opIntDivide); }
bool operator==(const Variant& Left, const Variant& Right) { return VarCompareOp(Left, Right, opCmpEQ); }
bool operator!=(const Variant& Left, const Variant& Right) { return VarCompareOp(Left, Right, opCmpNE); }
bool operator<(const Variant& Left, const Variant& Right) { return VarCompareOp(Left, Right, opCmpLT); }
bool operator<=(const Variant& Left, const Variant& Right) { return VarCompareOp(Left, Right, opCmpLE); }
bool operator>(const Variant& Left, const Variant& Right) { return VarCompareOp(Left, Right, opCmpGT); }
bool operator>=(const Variant& Left, const Variant& Right) { return VarCompareOp(Left, Right, opCmpGE); }

}  // namespace rtl
