#include "table/expression/expression_nodes.h"

#include <cfloat>
#include <cmath>
#include <new>
#include <typeinfo>
#include <utility>

#include "rtl/format.h"

#include "table/expression/expression_errors.h"
#include "table/expression/expression_kinds.h"

namespace table {

using rtl::Variant;
using rtl::VarType;
using expression_detail::TNodeAccess;
using expression_detail::TOperand;

namespace {

// Kinds an operator takes at all; any other operand (empty among them) makes
// the result empty without an error, and that empty spreads upwards.
bool IsAccepted(VarType t) {
  switch (t) {
    case rtl::varNull:
    case rtl::varShortInt:
    case rtl::varSmallint:
    case rtl::varInteger:
    case rtl::varInt64:
    case rtl::varByte:
    case rtl::varWord:
    case rtl::varLongWord:
    case rtl::varSingle:
    case rtl::varDouble:
    case rtl::varCurrency:
    case rtl::varDate:
    case rtl::varOleStr:
    case rtl::varBoolean:
    case rtl::varString:
    case rtl::varUString: return true;
    default: return IsFixedKind(t);
  }
}

// Byte is deliberately none of these: a Byte column takes part in neither.
bool IsBitwiseKind(VarType t) {
  switch (t) {
    case rtl::varShortInt:
    case rtl::varSmallint:
    case rtl::varInteger:
    case rtl::varInt64:
    case rtl::varWord:
    case rtl::varLongWord: return true;
    default: return false;
  }
}

bool IsDateArithmeticKind(VarType t) {
  return IsBitwiseKind(t) || t == rtl::varSingle || t == rtl::varDouble || t == rtl::varDate;
}

// What a null operand becomes beside a value of kind t.
Variant ZeroOf(VarType t) {
  switch (t) {
    case rtl::varShortInt:
    case rtl::varSmallint:
    case rtl::varInteger:
    case rtl::varInt64:
    case rtl::varWord:
    case rtl::varLongWord:
    case rtl::varSingle:
    case rtl::varDouble:
    case rtl::varCurrency:
    case rtl::varDate: return Variant(uint8_t(0));
    case rtl::varOleStr:
    case rtl::varString:
    case rtl::varUString: return Variant(QString());
    case rtl::varBoolean: return Variant(false);
    default: return IsFixedKind(t) ? Variant(uint8_t(0)) : Variant::Null();
  }
}

Variant Apply(TOperatorType task, const Variant& left, const Variant& right, VarType kL, VarType kR);

// Prices times quantities, per row: doubles and 32-bit integers skip the
// general dispatch when the result is plainly in range. Anything unusual
// (overflow, NaN, division by zero, every other kind) answers false here and
// takes the general path. The caller builds the result where it returns it:
// this runs once per row and operator.
bool FastInteger(TOperatorType task, int64_t x, int64_t y, int32_t& result) {
  int64_t r;
  switch (task) {
    case zopAdd: r = x + y; break;
    case zopSub: r = x - y; break;
    case zopMul: r = x * y; break;
    default: return false;
  }
  if (r < INT32_MIN || r > INT32_MAX) return false;
  result = static_cast<int32_t>(r);
  return true;
}

// Computed in extended precision, as the general path does, and kept only
// when a double holds the result.
bool FastFloat(TOperatorType task, long double x, long double y, double& result) {
  long double r;
  switch (task) {
    case zopAdd: r = x + y; break;
    case zopSub: r = x - y; break;
    case zopMul: r = x * y; break;
    case zopDiv:
      if (y == 0) return false;
      r = x / y;
      break;
    default: return false;
  }
  if (!(std::fabs(r) <= DBL_MAX)) return false;
  result = static_cast<double>(r);
  return true;
}

rtl::TVarOp CompareOp(TOperatorType task) {
  switch (task) {
    case zopLess: return rtl::opCmpLT;
    case zopLessOrEqual: return rtl::opCmpLE;
    case zopGreater: return rtl::opCmpGT;
    case zopGreaterOrEqual: return rtl::opCmpGE;
    case zopEqual: return rtl::opCmpEQ;
    default: return rtl::opCmpNE;
  }
}

}  // namespace

// ---------------------------------------------------------------------------

bool TExpressionElement::Contains(const QString&) { return false; }
Variant TExpressionElement::Get_Value() { return Variant(); }
void TExpressionElement::Position(int64_t) {}
void TExpressionElement::Set_Value(const Variant&) {}

Variant TExpressionConstant::Get_Value() { return fValue; }
void TExpressionConstant::Set_Value(const Variant& value) { fValue = value; }

// ---------------------------------------------------------------------------

TExpressionVariable::TExpressionVariable(QString name, rtl::Ref<IExpressionProvider> source, int32_t index)
    : fIndex(index), fName(std::move(name)), fSource(std::move(source)) {}

bool TExpressionVariable::Contains(const QString& name) {
  if (name.size() != fName.size()) return false;
  for (qsizetype i = 0; i < name.size(); ++i) {
    char16_t a = name[i].unicode(), b = fName[i].unicode();
    if (a >= u'a' && a <= u'z') a -= 32;
    if (b >= u'a' && b <= u'z') b -= 32;
    if (a != b) return false;
  }
  return true;
}

Variant TExpressionVariable::Get_Value() {
  if (!fSource) return Variant();
  return Read();
}

void TExpressionVariable::Position(int64_t value) { Forget(value); }

void TExpressionVariable::RaiseCircular() const { RaiseExpressionError(sCircularReference, fName); }

[[gnu::always_inline]] inline void TExpressionVariable::FetchInPlace() {
  // Set while the provider is asked: a provider whose value of this name
  // depends, through another expression, on this very node comes back here.
  fEvaluating = true;
  // The provider's answer is built straight in the cache: moving a freshly
  // returned Variant costs more than the multiplication it feeds. Nothing
  // reads the cache while the provider runs (a read would be circular).
  // A plain number holds nothing to release, so its destructor is skipped.
  const VarType old = fCache.Type();
  if (old != rtl::varInteger && old != rtl::varDouble) fCache.~Variant();
  try {
    ::new (static_cast<void*>(&fCache)) Variant(fSource->Evaluate(fIndex));
  } catch (...) {
    ::new (static_cast<void*>(&fCache)) Variant();
    fEvaluating = false;
    throw;
  }
  fEvaluating = false;
  fCached = true;
}

void TExpressionVariable::Fetch() { FetchInPlace(); }

[[gnu::always_inline]] inline const Variant& TExpressionVariable::ReadInPlace() {
  if (fEvaluating) RaiseCircular();
  if (!fCached) FetchInPlace();
  return fCache;
}

// ---------------------------------------------------------------------------

TExpressionFunction::TExpressionFunction(QString name, rtl::Ref<IExpressionProvider> source, int32_t index)
    : TExpressionVariable(std::move(name), std::move(source), index),
      fLibrary(dynamic_cast<IExpressionLibrary*>(fSource.get())) {}

bool TExpressionFunction::Contains(const QString& name) {
  for (int32_t i = 0; i < fArguments.Count(); ++i)
    if (fArguments.Get_Items(i)->Contains(name)) return true;
  return false;
}

// One argument as the library sees it during a read of the function: the
// first request evaluates it, later ones in the same read answer that value.
// A value is held only when no Position came while it was being evaluated (a
// provider may move the tree in the middle of a read); otherwise the next
// request evaluates the argument again, as it now stands.
class TExpressionFunction::TArgumentValue : public TExpressionElement {
public:
  explicit TArgumentValue(rtl::Ref<IExpressionEvaluator> argument) : fArgument(std::move(argument)) {}

  Variant Get_Value() override {
    if (fHeld) return fValue;
    const uint32_t moves = fMoves;
    Variant value = fArgument->Get_Value();
    if (moves != fMoves) return value;
    fValue = value;
    fHeld = true;
    return value;
  }
  void Set_Value(const Variant& value) override {
    Drop();
    fArgument->Set_Value(value);
  }
  bool Contains(const QString& name) override { return fArgument->Contains(name); }
  void Position(int64_t value) override {
    Moved();
    fArgument->Position(value);
  }

  void Moved() {
    ++fMoves;
    fHeld = false;
  }
  void Drop() {
    fValue = Variant();
    fHeld = false;
  }

private:
  rtl::Ref<IExpressionEvaluator> fArgument;
  Variant fValue;
  bool fHeld = false;
  uint32_t fMoves = 0;
};

// Brackets one read of the function; the held values are dropped when the
// outermost read ends. A read that a provider starts inside this one (the same
// tree read again) may answer from them: they are what it would compute, as
// long as no Position came in between, and a Position drops them.
class TExpressionFunction::TReadScope {
public:
  explicit TReadScope(TExpressionFunction& function) : fFunction(function) { ++fFunction.fReading; }
  ~TReadScope() {
    if (--fFunction.fReading > 0) return;
    for (TArgumentValue* holder : fFunction.fHolders) holder->Drop();
  }
  TReadScope(const TReadScope&) = delete;
  TReadScope& operator=(const TReadScope&) = delete;

private:
  TExpressionFunction& fFunction;
};

Variant TExpressionFunction::Get_Value() {
  if (!fLibrary) return TExpressionVariable::Get_Value();
  if (fHolders.size() != static_cast<size_t>(fArguments.Count())) {
    fHeldArguments = TExpressionArguments();
    fHolders.clear();
    for (int32_t i = 0; i < fArguments.Count(); ++i) {
      auto holder = rtl::MakeRef<TArgumentValue>(rtl::Ref<IExpressionEvaluator>(fArguments.Get_Items(i)));
      fHolders.push_back(holder.get());
      fHeldArguments.Add(std::move(holder));
    }
  }
  // Not cached: a function's arguments may change within one position.
  TReadScope read(*this);
  if (!fLibrary->Validate(fIndex, &fHeldArguments)) RaiseExpressionError(sInvalidFunctionArguments, fName);
  return fLibrary->Compute(fIndex, &fHeldArguments);
}

void TExpressionFunction::Position(int64_t value) {
  TExpressionVariable::Position(value);
  for (TArgumentValue* holder : fHolders) holder->Moved();
  for (int32_t i = 0; i < fArguments.Count(); ++i) fArguments.Get_Items(i)->Position(value);
}

// ---------------------------------------------------------------------------

void expression_detail::TOperand::TakeBoxed(const Variant& value) { boxed.emplace(value); }
void expression_detail::TOperand::TakeBoxed(Variant&& value) { boxed.emplace(std::move(value)); }

namespace {

// Only the exact classes: a class derived from them may answer differently.
TNodeAccess AccessOf(IExpressionEvaluator* node) {
  const std::type_info& type = typeid(*node);
  if (type == typeid(TExpressionConstant)) return TNodeAccess::Constant;
  if (type == typeid(TExpressionVariable))
    return static_cast<TExpressionVariable*>(node)->HasSource() ? TNodeAccess::Variable : TNodeAccess::Interface;
  if (type == typeid(TExpressionOperator)) return TNodeAccess::Operator;
  return TNodeAccess::Interface;
}

// What node->Get_Value() answers, without the virtual call and the Variant
// copy where the node is one of ours. Forced inline: the operator calls it
// twice per row, and the compiler will not inline into a recursion by itself.
[[gnu::always_inline]] inline TOperand ReadOperand(TNodeAccess access, IExpressionEvaluator* node) {
  TOperand out;
  switch (access) {
    case TNodeAccess::Constant: out.Take(static_cast<TExpressionConstant*>(node)->Value()); return out;
    case TNodeAccess::Variable: out.Take(static_cast<TExpressionVariable*>(node)->Read()); return out;
    case TNodeAccess::Operator: return static_cast<TExpressionOperator*>(node)->Evaluate();
    case TNodeAccess::Interface: break;
  }
  out.Take(node->Get_Value());
  return out;
}

[[gnu::always_inline]] inline void PositionOperand(TNodeAccess access, IExpressionEvaluator* node, int64_t value) {
  switch (access) {
    case TNodeAccess::Constant: return;  // a constant has no position
    case TNodeAccess::Variable: static_cast<TExpressionVariable*>(node)->Forget(value); return;
    case TNodeAccess::Operator: static_cast<TExpressionOperator*>(node)->Reposition(value); return;
    case TNodeAccess::Interface: break;
  }
  node->Position(value);
}

}  // namespace

TExpressionOperator::TExpressionOperator(TOperatorType task, rtl::Ref<IExpressionEvaluator> left,
                                         rtl::Ref<IExpressionEvaluator> right)
    : fTask(task), fLeft(std::move(left)), fRight(std::move(right)) {
  VYX_ASSERT(fLeft && fRight, "TExpressionOperator needs both operands");
  fLeftAccess = AccessOf(fLeft.get());
  fRightAccess = AccessOf(fRight.get());
  const auto leaf = [](TNodeAccess access) { return access == TNodeAccess::Constant || access == TNodeAccess::Variable; };
  fLeaves = leaf(fLeftAccess) && leaf(fRightAccess);
  if (!fLeaves) return;
  const auto bind = [](TNodeAccess access, IExpressionEvaluator* node, TExpressionVariable*& variable,
                       const Variant*& constant) {
    if (access == TNodeAccess::Variable) variable = static_cast<TExpressionVariable*>(node);
    else constant = &static_cast<TExpressionConstant*>(node)->Value();
  };
  bind(fLeftAccess, fLeft.get(), fLeftVariable, fLeftConstant);
  bind(fRightAccess, fRight.get(), fRightVariable, fRightConstant);
}

bool TExpressionOperator::Contains(const QString& name) { return fLeft->Contains(name) || fRight->Contains(name); }

void TExpressionOperator::Position(int64_t value) { Reposition(value); }

void TExpressionOperator::Reposition(int64_t value) {
  if (fLeaves) {
    // Constants have no position; the variables keep the order of the calls.
    if (fLeftVariable) fLeftVariable->ForgetAtSource(value);
    if (fRightVariable) fRightVariable->ForgetAtSource(value);
    return;
  }
  PositionOperand(fLeftAccess, fLeft.get(), value);
  PositionOperand(fRightAccess, fRight.get(), value);
}

namespace {

// A leaf operand's value: the variable's at the position, or the constant's.
[[gnu::always_inline]] inline const Variant& LeafValue(TExpressionVariable* variable, const Variant* constant) {
  return variable ? variable->ReadInPlace() : *constant;
}

bool IsPlain(VarType type) { return type == rtl::varInteger || type == rtl::varDouble; }

TOperand PlainOperand(VarType type, int64_t integer, double real) {
  TOperand operand;
  if (type == rtl::varInteger) operand.SetInteger(integer);
  else operand.SetReal(real);
  return operand;
}

// How the leaves' evaluation hands its result over: as the operand an operator
// above takes, or as the root's Variant.
template <class Out>
struct TDeliver;

template <>
struct TDeliver<TOperand> {
  static TOperand Integer(int32_t value) {
    TOperand out;
    out.SetInteger(value);
    return out;
  }
  static TOperand Real(double value) {
    TOperand out;
    out.SetReal(value);
    return out;
  }
  static TOperand General(TOperand&& value) { return std::move(value); }
};

template <>
struct TDeliver<Variant> {
  static Variant Integer(int32_t value) { return Variant(value); }
  static Variant Real(double value) { return Variant(value); }
  static Variant General(TOperand&& value) { return std::move(value).Box(); }
};

}  // namespace

// The short paths of ApplyExpressionOperator, taken before anything is boxed.
[[gnu::always_inline]] inline TOperand TExpressionOperator::Combine(TOperand&& left, TOperand&& right) {
  if (left.type == rtl::varInteger && right.type == rtl::varInteger) {
    int32_t r;
    if (FastInteger(fTask, left.integer, right.integer, r)) return TDeliver<TOperand>::Integer(r);
  } else if (left.Unboxed() && right.Unboxed()) {
    const long double x = left.type == rtl::varDouble ? left.real : left.integer;
    const long double y = right.type == rtl::varDouble ? right.real : right.integer;
    double r;
    if (FastFloat(fTask, x, y, r)) return TDeliver<TOperand>::Real(r);
  }
  return EvaluateBoxed(std::move(left), std::move(right));
}

// Reads each leaf once, left first, as EvaluateNodes does, with the short
// arithmetic on plain numbers held in registers. The left value is taken
// before the right leaf is read, as the general walk takes it: a provider
// asked for the right one may position the tree and read the left variable
// again through another node that holds it, which refills its cache.
template <class Out>
[[gnu::always_inline]] inline Out TExpressionOperator::EvaluateLeaves() {
  using Deliver = TDeliver<Out>;
  const Variant& a = LeafValue(fLeftVariable, fLeftConstant);
  const VarType ta = a.Type();
  // Nothing has run since the read, so reading the leaf again answers the same.
  if (!IsPlain(ta)) return Deliver::General(EvaluateNodes());
  const bool leftInteger = ta == rtl::varInteger;
  const int64_t ai = leftInteger ? a.RawSigned() : 0;
  const double ad = leftInteger ? 0.0 : a.RawDouble();
  const Variant& b = LeafValue(fRightVariable, fRightConstant);
  const VarType tb = b.Type();
  if (!IsPlain(tb)) return Deliver::General(EvaluateAfterLeft(ta, ai, ad));
  if (leftInteger && tb == rtl::varInteger) {
    int32_t r;
    if (FastInteger(fTask, ai, b.RawSigned(), r)) return Deliver::Integer(r);
  } else {
    const long double x = leftInteger ? static_cast<long double>(ai) : ad;
    const long double y = tb == rtl::varInteger ? static_cast<long double>(b.RawSigned()) : b.RawDouble();
    double r;
    if (FastFloat(fTask, x, y, r)) return Deliver::Real(r);
  }
  return Deliver::General(EvaluatePlainBoxed(ta, ai, ad, b));
}

TOperand TExpressionOperator::EvaluateAfterLeft(VarType type, int64_t integer, double real) {
  TOperand right = ReadOperand(fRightAccess, fRight.get());
  return Combine(PlainOperand(type, integer, real), std::move(right));
}

TOperand TExpressionOperator::EvaluatePlainBoxed(VarType type, int64_t integer, double real, const Variant& right) {
  TOperand r;
  r.Take(right);
  return EvaluateBoxed(PlainOperand(type, integer, real), std::move(r));
}

TOperand TExpressionOperator::EvaluateNodes() {
  // Both sides are always read, left first: no operator short-circuits.
  TOperand left = ReadOperand(fLeftAccess, fLeft.get());
  TOperand right = ReadOperand(fRightAccess, fRight.get());
  return Combine(std::move(left), std::move(right));
}

Variant TExpressionOperator::Get_Value() {
  if (fLeaves) return EvaluateLeaves<Variant>();
  return EvaluateNodes().Box();
}

TOperand TExpressionOperator::Evaluate() {
  if (fLeaves) return EvaluateLeaves<TOperand>();
  return EvaluateNodes();
}

// Everything but plain integer and double arithmetic: kept out of Evaluate so
// that the per-row path stays small.
TOperand TExpressionOperator::EvaluateBoxed(TOperand&& left, TOperand&& right) {
  const Variant l = std::move(left).Box();
  const Variant r = std::move(right).Box();
  Variant value = ApplyExpressionOperator(fTask, l, r);
  if (fTask == zopAssign && !value.IsEmpty()) fLeft->Set_Value(value);
  TOperand result;
  result.Take(std::move(value));
  return result;
}

Variant ApplyExpressionOperator(TOperatorType task, const Variant& left, const Variant& right) {
  const VarType kL = left.Type();
  const VarType kR = right.Type();
  if (kL == rtl::varInteger && kR == rtl::varInteger) {
    int32_t r;
    if (FastInteger(task, left.RawSigned(), right.RawSigned(), r)) return Variant(r);
  } else if ((kL == rtl::varDouble || kL == rtl::varInteger) && (kR == rtl::varDouble || kR == rtl::varInteger)) {
    const long double x = kL == rtl::varDouble ? left.RawDouble() : left.RawSigned();
    const long double y = kR == rtl::varDouble ? right.RawDouble() : right.RawSigned();
    double r;
    if (FastFloat(task, x, y, r)) return Variant(r);
  }
  if (!IsAccepted(kL) || !IsAccepted(kR)) return Variant();
  // The checks below look at the kinds as read: a replaced null still counts as null.
  if (kL == rtl::varNull && kR != rtl::varNull) return Apply(task, ZeroOf(kR), right, kL, kR);
  if (kR == rtl::varNull && kL != rtl::varNull) return Apply(task, left, ZeroOf(kL), kL, kR);
  return Apply(task, left, right, kL, kR);
}

namespace {

Variant Apply(TOperatorType task, const Variant& left, const Variant& right, VarType kL, VarType kR) {
  const bool date = kL == rtl::varDate || kR == rtl::varDate;

  switch (task) {
    case zopLess:
    case zopLessOrEqual:
    case zopGreater:
    case zopGreaterOrEqual:
    case zopEqual:
    case zopUnequal: return Variant(rtl::VarCompareOp(left, right, CompareOp(task)));
    case zopLogicalOr:
    case zopLogicalAnd:
      if (kL != rtl::varBoolean || kR != rtl::varBoolean) RaiseExpressionError(sIllegalLogicOperation);
      return Variant(task == zopLogicalOr ? left.RawBoolean() || right.RawBoolean()
                                          : left.RawBoolean() && right.RawBoolean());
    case zopAdd:
    case zopSub:
      if (date) {
        if (!IsDateArithmeticKind(kL) || !IsDateArithmeticKind(kR)) RaiseExpressionError(sIllegalDateOperation);
        const double l = left.ToDouble();
        const double r = right.ToDouble();
        return Variant::FromDate(task == zopAdd ? l + r : l - r);
      }
      return rtl::VarBinaryOp(left, right, task == zopAdd ? rtl::opAdd : rtl::opSubtract);
    case zopMul:
    case zopDiv:
    case zopMod:
      if (date) RaiseExpressionError(sIllegalDateOperation);
      return rtl::VarBinaryOp(left, right,
                              task == zopMul ? rtl::opMultiply : task == zopDiv ? rtl::opDivide : rtl::opModulus);
    case zopPower:
      if (date) RaiseExpressionError(sIllegalDateOperation);
      return Variant(static_cast<double>(std::pow(left.ToExtended(), right.ToExtended())));
    case zopBitwiseOr:
    case zopBitwiseAnd:
    case zopBitwiseXor:
    case zopShl:
    case zopShr: {
      if (!IsBitwiseKind(kL) || !IsBitwiseKind(kR)) RaiseExpressionError(sIllegalBitwiseOperation);
      const uint32_t l = static_cast<uint32_t>(left.ToInteger());
      const uint32_t r = static_cast<uint32_t>(right.ToInteger());
      uint32_t result;
      switch (task) {
        case zopBitwiseOr: result = l | r; break;
        case zopBitwiseAnd: result = l & r; break;
        case zopBitwiseXor: result = l ^ r; break;
        // The count is taken mod 32, as the processor does: 1 << 33 is 2.
        case zopShl: result = l << (r & 31); break;
        default: result = l >> (r & 31); break;
      }
      return Variant(static_cast<int32_t>(result));
    }
    case zopAssign: return right;
  }
  return Variant();
}

}  // namespace

// ---------------------------------------------------------------------------

IExpressionEvaluator* TExpressionArguments::Get_Items(int32_t index) const {
  VYX_ASSERT(index >= 0 && index < Count(), rtl::Format(rtl::kListIndexError, index));
  return fItems[static_cast<size_t>(index)].get();
}

}  // namespace table
