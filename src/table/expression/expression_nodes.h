// The nodes of a parsed expression: constants, variables read through a
// provider (once per position), function calls into a library and the
// two-operand operators. Nodes are counted; the root keeps the whole tree,
// its providers and libraries alive.
#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "rtl/ref.h"
#include "rtl/variant.h"
#include "table/expression/expression.h"

namespace table {

class TExpressionElement : public rtl::RefCounted, public IExpressionEvaluator {
public:
  bool Contains(const QString& Name) override;
  rtl::Variant Get_Value() override;
  void Position(int64_t Value) override;
  void Set_Value(const rtl::Variant& Value) override;
};

namespace expression_detail {

// A value on its way from a node to the operator above it. The two kinds that
// row-by-row arithmetic reads most (32-bit integers and doubles) travel
// unboxed; every other value travels as a Variant. Either way it holds exactly
// what the Variant would: Box gives it back unchanged.
struct TOperand {
  rtl::VarType type = rtl::varEmpty;
  union {
    int64_t integer;
    double real;
  };
  // Made only for the other kinds, so that plain numbers never build or
  // destroy a Variant on their way up.
  std::optional<rtl::Variant> boxed;

  bool Unboxed() const { return type == rtl::varInteger || type == rtl::varDouble; }
  void SetInteger(int64_t Value) {
    type = rtl::varInteger;
    integer = Value;
  }
  void SetReal(double Value) {
    type = rtl::varDouble;
    real = Value;
  }
  void Take(const rtl::Variant& Value) {
    type = Value.Type();
    if (type == rtl::varInteger) integer = Value.RawSigned();
    else if (type == rtl::varDouble) real = Value.RawDouble();
    else TakeBoxed(Value);
  }
  void Take(rtl::Variant&& Value) {
    type = Value.Type();
    if (type == rtl::varInteger) integer = Value.RawSigned();
    else if (type == rtl::varDouble) real = Value.RawDouble();
    else TakeBoxed(std::move(Value));
  }
  void TakeBoxed(const rtl::Variant& Value);
  void TakeBoxed(rtl::Variant&& Value);
  rtl::Variant Box() && {
    if (type == rtl::varInteger) return rtl::Variant(static_cast<int32_t>(integer));
    if (type == rtl::varDouble) return rtl::Variant(real);
    return boxed ? std::move(*boxed) : rtl::Variant();
  }
};

// How an operator reaches an operand: our own node classes are called
// directly; anything else through the interface. Variable is a variable with
// a source (one without answers empty through the interface).
enum class TNodeAccess : uint8_t { Interface, Constant, Variable, Operator };

}  // namespace expression_detail

class TExpressionConstant : public TExpressionElement {
public:
  explicit TExpressionConstant(rtl::Variant Value) : fValue(std::move(Value)) {}
  rtl::Variant Get_Value() override;
  void Set_Value(const rtl::Variant& Value) override;

  const rtl::Variant& Value() const { return fValue; }

private:
  rtl::Variant fValue;
};

class TExpressionVariable : public TExpressionElement {
public:
  TExpressionVariable(QString Name, rtl::Ref<IExpressionProvider> Source, int32_t Index);
  bool Contains(const QString& Name) override;
  rtl::Variant Get_Value() override;
  void Position(int64_t Value) override;

  const QString& Name() const { return fName; }

  // The value at the current position, read from the source at most once;
  // the node must have a source. Raises on a circular read.
  const rtl::Variant& Read() {
    if (fEvaluating) RaiseCircular();
    if (!fCached) Fetch();
    return fCache;
  }
  bool HasSource() const { return bool(fSource); }
  void Forget(int64_t Value) {
    fCached = false;
    if (fSource) fSource->Position(Value);
  }
  // Forget for a node known to have a source.
  void ForgetAtSource(int64_t Value) {
    fCached = false;
    fSource->Position(Value);
  }

  // Read with the provider's call made in place: for the operator's leaves.
  const rtl::Variant& ReadInPlace();

protected:
  [[noreturn]] void RaiseCircular() const;
  void Fetch();
  void FetchInPlace();

  int32_t fIndex;
  QString fName;
  rtl::Ref<IExpressionProvider> fSource;
  rtl::Variant fCache;
  bool fCached = false;
  bool fEvaluating = false;
};

class TExpressionFunction : public TExpressionVariable {
public:
  TExpressionFunction(QString Name, rtl::Ref<IExpressionProvider> Source, int32_t Index);
  bool Contains(const QString& Name) override;
  rtl::Variant Get_Value() override;
  void Position(int64_t Value) override;

  TExpressionArguments& Arguments() { return fArguments; }

private:
  class TArgumentValue;
  class TReadScope;

  TExpressionArguments fArguments;
  // The source seen as a library; nullptr when it is a plain provider.
  IExpressionLibrary* fLibrary = nullptr;
  // What Validate and Compute are given: each argument behind a holder that
  // evaluates it once per read of this function, however often the library
  // asks. Without it every nested call would read its arguments twice, once
  // for Validate and once for Compute, and a chain of nested calls would cost
  // two to the power of its depth.
  TExpressionArguments fHeldArguments;
  std::vector<TArgumentValue*> fHolders;
  // Reads of this node in progress (a provider may come back into the tree).
  int fReading = 0;
};

class TExpressionOperator : public TExpressionElement {
public:
  TExpressionOperator(TOperatorType Task, rtl::Ref<IExpressionEvaluator> Left, rtl::Ref<IExpressionEvaluator> Right);
  bool Contains(const QString& Name) override;
  rtl::Variant Get_Value() override;
  void Position(int64_t Value) override;

  // Get_Value without boxing a plain number: what operators above call.
  expression_detail::TOperand Evaluate();
  void Reposition(int64_t Value);

private:
  // Both operands are constants or variables with a source: the shape of most
  // calculated columns and filters, read without the general operand walk.
  // Out is a TOperand or, for the root, the Variant it answers.
  template <class Out>
  Out EvaluateLeaves();
  expression_detail::TOperand EvaluateNodes();
  // The leaves' general cases: the right operand is no plain number, or the
  // two plain numbers need more than the short arithmetic.
  [[gnu::noinline]] expression_detail::TOperand EvaluateAfterLeft(rtl::VarType Type, int64_t Integer, double Real);
  [[gnu::noinline]] expression_detail::TOperand EvaluatePlainBoxed(rtl::VarType Type, int64_t Integer, double Real,
                                                                   const rtl::Variant& Right);
  expression_detail::TOperand Combine(expression_detail::TOperand&& Left, expression_detail::TOperand&& Right);
  [[gnu::noinline]] expression_detail::TOperand EvaluateBoxed(expression_detail::TOperand&& Left,
                                                              expression_detail::TOperand&& Right);

  TOperatorType fTask;
  rtl::Ref<IExpressionEvaluator> fLeft;
  rtl::Ref<IExpressionEvaluator> fRight;
  expression_detail::TNodeAccess fLeftAccess;
  expression_detail::TNodeAccess fRightAccess;
  bool fLeaves = false;
  // For leaves: the variable, or else the constant's value (which an
  // assignment replaces in place).
  TExpressionVariable* fLeftVariable = nullptr;
  TExpressionVariable* fRightVariable = nullptr;
  const rtl::Variant* fLeftConstant = nullptr;
  const rtl::Variant* fRightConstant = nullptr;
};

// The meaning of an operator over two values already read: the null rule, the
// date arithmetic, the logical and bitwise checks, then the Variant's own
// operation. Values of kinds the language does not take give empty.
rtl::Variant ApplyExpressionOperator(TOperatorType Task, const rtl::Variant& Left, const rtl::Variant& Right);

}  // namespace table
