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
bool IsAccepted(VarType T) {
  switch (T) {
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
    default: return IsFixedKind(T);
  }
}

// Byte is deliberately none of these: a Byte column takes part in neither.
bool IsBitwiseKind(VarType T) {
  switch (T) {
    case rtl::varShortInt:
    case rtl::varSmallint:
    case rtl::varInteger:
    case rtl::varInt64:
    case rtl::varWord:
    case rtl::varLongWord: return true;
    default: return false;
  }
}

bool IsDateArithmeticKind(VarType T) {
  return IsBitwiseKind(T) || T == rtl::varSingle || T == rtl::varDouble || T == rtl::varDate;
}

// What a null operand becomes beside a value of kind t.
Variant ZeroOf(VarType T) {
  switch (T) {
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
    default: return IsFixedKind(T) ? Variant(uint8_t(0)) : Variant::Null();
  }
}

Variant Apply(TOperatorType Task, const Variant& Left, const Variant& Right, VarType KL, VarType KR);

// Prices times quantities, per row: doubles and 32-bit integers skip the
// general dispatch when the result is plainly in range. Anything unusual
// (overflow, NaN, division by zero, every other kind) answers false here and
// takes the general path. The caller builds the result where it returns it:
// this runs once per row and operator.
bool FastInteger(TOperatorType Task, int64_t X, int64_t Y, int32_t& Result) {
  int64_t r;
  switch (Task) {
    case zopAdd: r = X + Y; break;
    case zopSub: r = X - Y; break;
    case zopMul: r = X * Y; break;
    default: return false;
  }
  if (r < INT32_MIN || r > INT32_MAX) return false;
  Result = static_cast<int32_t>(r);
  return true;
}

// Computed in extended precision, as the general path does, and kept only
// when a double holds the result.
bool FastFloat(TOperatorType Task, long double X, long double Y, double& Result) {
  long double r;
  switch (Task) {
    case zopAdd: r = X + Y; break;
    case zopSub: r = X - Y; break;
    case zopMul: r = X * Y; break;
    case zopDiv:
      if (Y == 0) return false;
      r = X / Y;
      break;
    default: return false;
  }
  if (!(std::fabs(r) <= DBL_MAX)) return false;
  Result = static_cast<double>(r);
  return true;
}

rtl::TVarOp CompareOp(TOperatorType Task) {
  switch (Task) {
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
void TExpressionConstant::Set_Value(const Variant& Value) { fValue = Value; }

// ---------------------------------------------------------------------------

TExpressionVariable::TExpressionVariable(QString Name, rtl::Ref<IExpressionProvider> Source, int32_t Index)
    : fIndex(Index), fName(std::move(Name)), fSource(std::move(Source)) {}

bool TExpressionVariable::Contains(const QString& Name) {
  if (Name.size() != fName.size()) return false;
  for (qsizetype i = 0; i < Name.size(); ++i) {
    char16_t a = Name[i].unicode(), b = fName[i].unicode();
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

void TExpressionVariable::Position(int64_t Value) { Forget(Value); }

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
  // Not a guard: this runs on every read of a variable, where a try costs
  // nothing until it is taken and a guard would ask for the pending errors.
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

TExpressionFunction::TExpressionFunction(QString Name, rtl::Ref<IExpressionProvider> Source, int32_t Index)
    : TExpressionVariable(std::move(Name), std::move(Source), Index),
      fLibrary(dynamic_cast<IExpressionLibrary*>(fSource.get())) {}

bool TExpressionFunction::Contains(const QString& Name) {
  for (int32_t i = 0; i < fArguments.Count(); ++i)
    if (fArguments.Get_Items(i)->Contains(Name)) return true;
  return false;
}

// One argument as the library sees it during a read of the function: the
// first request evaluates it, later ones in the same read answer that value.
// A value is held only when no Position came while it was being evaluated (a
// provider may move the tree in the middle of a read); otherwise the next
// request evaluates the argument again, as it now stands.
class TExpressionFunction::TArgumentValue : public TExpressionElement {
public:
  explicit TArgumentValue(rtl::Ref<IExpressionEvaluator> Argument) : fArgument(std::move(Argument)) {}

  Variant Get_Value() override {
    if (fHeld) return fValue;
    const uint32_t moves = fMoves;
    Variant value = fArgument->Get_Value();
    if (moves != fMoves) return value;
    fValue = value;
    fHeld = true;
    return value;
  }
  void Set_Value(const Variant& Value) override {
    Drop();
    fArgument->Set_Value(Value);
  }
  bool Contains(const QString& Name) override { return fArgument->Contains(Name); }
  void Position(int64_t Value) override {
    Moved();
    fArgument->Position(Value);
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
  explicit TReadScope(TExpressionFunction& Function) : fFunction(Function) { ++fFunction.fReading; }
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

void TExpressionFunction::Position(int64_t Value) {
  TExpressionVariable::Position(Value);
  for (TArgumentValue* holder : fHolders) holder->Moved();
  for (int32_t i = 0; i < fArguments.Count(); ++i) fArguments.Get_Items(i)->Position(Value);
}

// ---------------------------------------------------------------------------

void expression_detail::TOperand::TakeBoxed(const Variant& Value) { boxed.emplace(Value); }
void expression_detail::TOperand::TakeBoxed(Variant&& Value) { boxed.emplace(std::move(Value)); }

namespace {

// Only the exact classes: a class derived from them may answer differently.
TNodeAccess AccessOf(IExpressionEvaluator* Node) {
  const std::type_info& type = typeid(*Node);
  if (type == typeid(TExpressionConstant)) return TNodeAccess::Constant;
  if (type == typeid(TExpressionVariable))
    return static_cast<TExpressionVariable*>(Node)->HasSource() ? TNodeAccess::Variable : TNodeAccess::Interface;
  if (type == typeid(TExpressionOperator)) return TNodeAccess::Operator;
  return TNodeAccess::Interface;
}

// What node->Get_Value() answers, without the virtual call and the Variant
// copy where the node is one of ours. Forced inline: the operator calls it
// twice per row, and the compiler will not inline into a recursion by itself.
[[gnu::always_inline]] inline TOperand ReadOperand(TNodeAccess Access, IExpressionEvaluator* Node) {
  TOperand out;
  switch (Access) {
    case TNodeAccess::Constant: out.Take(static_cast<TExpressionConstant*>(Node)->Value()); return out;
    case TNodeAccess::Variable: out.Take(static_cast<TExpressionVariable*>(Node)->Read()); return out;
    case TNodeAccess::Operator: return static_cast<TExpressionOperator*>(Node)->Evaluate();
    case TNodeAccess::Interface: break;
  }
  out.Take(Node->Get_Value());
  return out;
}

[[gnu::always_inline]] inline void PositionOperand(TNodeAccess Access, IExpressionEvaluator* Node, int64_t Value) {
  switch (Access) {
    case TNodeAccess::Constant: return;  // a constant has no position
    case TNodeAccess::Variable: static_cast<TExpressionVariable*>(Node)->Forget(Value); return;
    case TNodeAccess::Operator: static_cast<TExpressionOperator*>(Node)->Reposition(Value); return;
    case TNodeAccess::Interface: break;
  }
  Node->Position(Value);
}

}  // namespace

TExpressionOperator::TExpressionOperator(TOperatorType Task, rtl::Ref<IExpressionEvaluator> Left,
                                         rtl::Ref<IExpressionEvaluator> Right)
    : fTask(Task), fLeft(std::move(Left)), fRight(std::move(Right)) {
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

bool TExpressionOperator::Contains(const QString& Name) { return fLeft->Contains(Name) || fRight->Contains(Name); }

void TExpressionOperator::Position(int64_t Value) { Reposition(Value); }

void TExpressionOperator::Reposition(int64_t Value) {
  if (fLeaves) {
    // Constants have no position; the variables keep the order of the calls.
    if (fLeftVariable) fLeftVariable->ForgetAtSource(Value);
    if (fRightVariable) fRightVariable->ForgetAtSource(Value);
    return;
  }
  PositionOperand(fLeftAccess, fLeft.get(), Value);
  PositionOperand(fRightAccess, fRight.get(), Value);
}

namespace {

// A leaf operand's value: the variable's at the position, or the constant's.
[[gnu::always_inline]] inline const Variant& LeafValue(TExpressionVariable* Variable, const Variant* Constant) {
  return Variable ? Variable->ReadInPlace() : *Constant;
}

bool IsPlain(VarType Type) { return Type == rtl::varInteger || Type == rtl::varDouble; }

TOperand PlainOperand(VarType Type, int64_t Integer, double Real) {
  TOperand operand;
  if (Type == rtl::varInteger) operand.SetInteger(Integer);
  else operand.SetReal(Real);
  return operand;
}

// How the leaves' evaluation hands its result over: as the operand an operator
// above takes, or as the root's Variant.
template <class Out>
struct TDeliver;

template <>
struct TDeliver<TOperand> {
  static TOperand Integer(int32_t Value) {
    TOperand out;
    out.SetInteger(Value);
    return out;
  }
  static TOperand Real(double Value) {
    TOperand out;
    out.SetReal(Value);
    return out;
  }
  static TOperand General(TOperand&& Value) { return std::move(Value); }
};

template <>
struct TDeliver<Variant> {
  static Variant Integer(int32_t Value) { return Variant(Value); }
  static Variant Real(double Value) { return Variant(Value); }
  static Variant General(TOperand&& Value) { return std::move(Value).Box(); }
};

}  // namespace

// The short paths of ApplyExpressionOperator, taken before anything is boxed.
[[gnu::always_inline]] inline TOperand TExpressionOperator::Combine(TOperand&& Left, TOperand&& Right) {
  if (Left.type == rtl::varInteger && Right.type == rtl::varInteger) {
    int32_t r;
    if (FastInteger(fTask, Left.integer, Right.integer, r)) return TDeliver<TOperand>::Integer(r);
  } else if (Left.Unboxed() && Right.Unboxed()) {
    const long double x = Left.type == rtl::varDouble ? Left.real : Left.integer;
    const long double y = Right.type == rtl::varDouble ? Right.real : Right.integer;
    double r;
    if (FastFloat(fTask, x, y, r)) return TDeliver<TOperand>::Real(r);
  }
  return EvaluateBoxed(std::move(Left), std::move(Right));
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

TOperand TExpressionOperator::EvaluateAfterLeft(VarType Type, int64_t Integer, double Real) {
  TOperand right = ReadOperand(fRightAccess, fRight.get());
  return Combine(PlainOperand(Type, Integer, Real), std::move(right));
}

TOperand TExpressionOperator::EvaluatePlainBoxed(VarType Type, int64_t Integer, double Real, const Variant& Right) {
  TOperand r;
  r.Take(Right);
  return EvaluateBoxed(PlainOperand(Type, Integer, Real), std::move(r));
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
TOperand TExpressionOperator::EvaluateBoxed(TOperand&& Left, TOperand&& Right) {
  const Variant l = std::move(Left).Box();
  const Variant r = std::move(Right).Box();
  Variant value = ApplyExpressionOperator(fTask, l, r);
  if (fTask == zopAssign && !value.IsEmpty()) fLeft->Set_Value(value);
  TOperand result;
  result.Take(std::move(value));
  return result;
}

Variant ApplyExpressionOperator(TOperatorType Task, const Variant& Left, const Variant& Right) {
  const VarType kL = Left.Type();
  const VarType kR = Right.Type();
  if (kL == rtl::varInteger && kR == rtl::varInteger) {
    int32_t r;
    if (FastInteger(Task, Left.RawSigned(), Right.RawSigned(), r)) return Variant(r);
  } else if ((kL == rtl::varDouble || kL == rtl::varInteger) && (kR == rtl::varDouble || kR == rtl::varInteger)) {
    const long double x = kL == rtl::varDouble ? Left.RawDouble() : Left.RawSigned();
    const long double y = kR == rtl::varDouble ? Right.RawDouble() : Right.RawSigned();
    double r;
    if (FastFloat(Task, x, y, r)) return Variant(r);
  }
  if (!IsAccepted(kL) || !IsAccepted(kR)) return Variant();
  // The checks below look at the kinds as read: a replaced null still counts as null.
  if (kL == rtl::varNull && kR != rtl::varNull) return Apply(Task, ZeroOf(kR), Right, kL, kR);
  if (kR == rtl::varNull && kL != rtl::varNull) return Apply(Task, Left, ZeroOf(kL), kL, kR);
  return Apply(Task, Left, Right, kL, kR);
}

namespace {

Variant Apply(TOperatorType Task, const Variant& Left, const Variant& Right, VarType KL, VarType KR) {
  const bool date = KL == rtl::varDate || KR == rtl::varDate;

  switch (Task) {
    case zopLess:
    case zopLessOrEqual:
    case zopGreater:
    case zopGreaterOrEqual:
    case zopEqual:
    case zopUnequal: return Variant(rtl::VarCompareOp(Left, Right, CompareOp(Task)));
    case zopLogicalOr:
    case zopLogicalAnd:
      if (KL != rtl::varBoolean || KR != rtl::varBoolean) RaiseExpressionError(sIllegalLogicOperation);
      return Variant(Task == zopLogicalOr ? Left.RawBoolean() || Right.RawBoolean()
                                          : Left.RawBoolean() && Right.RawBoolean());
    case zopAdd:
    case zopSub:
      if (date) {
        if (!IsDateArithmeticKind(KL) || !IsDateArithmeticKind(KR)) RaiseExpressionError(sIllegalDateOperation);
        const double l = Left.ToDouble();
        const double r = Right.ToDouble();
        return Variant::FromDate(Task == zopAdd ? l + r : l - r);
      }
      return rtl::VarBinaryOp(Left, Right, Task == zopAdd ? rtl::opAdd : rtl::opSubtract);
    case zopMul:
    case zopDiv:
    case zopMod:
      if (date) RaiseExpressionError(sIllegalDateOperation);
      return rtl::VarBinaryOp(Left, Right,
                              Task == zopMul ? rtl::opMultiply : Task == zopDiv ? rtl::opDivide : rtl::opModulus);
    case zopPower:
      if (date) RaiseExpressionError(sIllegalDateOperation);
      return Variant(static_cast<double>(std::pow(Left.ToExtended(), Right.ToExtended())));
    case zopBitwiseOr:
    case zopBitwiseAnd:
    case zopBitwiseXor:
    case zopShl:
    case zopShr: {
      if (!IsBitwiseKind(KL) || !IsBitwiseKind(KR)) RaiseExpressionError(sIllegalBitwiseOperation);
      const uint32_t l = static_cast<uint32_t>(Left.ToInteger());
      const uint32_t r = static_cast<uint32_t>(Right.ToInteger());
      uint32_t result;
      switch (Task) {
        case zopBitwiseOr: result = l | r; break;
        case zopBitwiseAnd: result = l & r; break;
        case zopBitwiseXor: result = l ^ r; break;
        // The count is taken mod 32, as the processor does: 1 << 33 is 2.
        case zopShl: result = l << (r & 31); break;
        default: result = l >> (r & 31); break;
      }
      return Variant(static_cast<int32_t>(result));
    }
    case zopAssign: return Right;
  }
  return Variant();
}

}  // namespace

// ---------------------------------------------------------------------------

IExpressionEvaluator* TExpressionArguments::Get_Items(int32_t Index) const {
  VYX_ASSERT(Index >= 0 && Index < Count(), rtl::Format(rtl::kListIndexError, Index));
  return fItems[static_cast<size_t>(Index)].get();
}

}  // namespace table
