// The expression language seen from outside: a parser turns a text into a tree
// of evaluators; the caller positions the root on a row and reads its Value;
// a provider supplies the variables and function libraries the functions.
// Calculated columns, lookup filters and view filters all go through these.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "rtl/exceptions.h"
#include "rtl/ref.h"
#include "rtl/variant.h"

namespace table {

// The one error of the parser and of evaluation; the message is the whole of it.
VYX_DECLARE_EXCEPTION(EExpressionError, rtl::Exception)

enum TOperatorType : uint8_t {
  zopLess,
  zopLessOrEqual,
  zopGreater,
  zopGreaterOrEqual,
  zopEqual,
  zopUnequal,
  zopLogicalOr,
  zopLogicalAnd,
  zopAdd,
  zopSub,
  zopMul,
  zopDiv,
  zopMod,
  zopPower,
  zopBitwiseOr,
  zopBitwiseAnd,
  zopBitwiseXor,
  zopShl,
  zopShr,
  zopAssign,
};

// A node of a parsed tree, usually its root. Position must come before Value
// for every new row: variables keep their value until the next Position.
class IExpressionEvaluator : public virtual rtl::IInterface {
public:
  virtual rtl::Variant Get_Value() = 0;
  virtual void Set_Value(const rtl::Variant& Value) = 0;
  // Whether the subtree names the variable; evaluates nothing.
  virtual bool Contains(const QString& Name) = 0;
  // For table expressions a reference to the current row, 0 for none.
  virtual void Position(int64_t Value) = 0;
};

// Supplies the values of the names it knows; the parser asks with upper-case names.
class IExpressionProvider : public virtual rtl::IInterface {
public:
  virtual bool Contains(const QString& Name, int32_t& Index) = 0;
  virtual rtl::Variant Evaluate(int32_t Index) = 0;
  virtual void Position(int64_t Value) = 0;
};

// The arguments of one call in source order; holds its elements.
class TExpressionArguments {
public:
  int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
  // Index 0..Count-1; anything else is an assertion failure.
  IExpressionEvaluator* Get_Items(int32_t Index) const;
  void Add(rtl::Ref<IExpressionEvaluator> Item) { fItems.push_back(std::move(Item)); }

private:
  std::vector<rtl::Ref<IExpressionEvaluator>> fItems;
};

// A set of functions. As a provider, Contains finds a function by name and
// Evaluate(Index) computes it without arguments (the constants).
// Validate and Compute take nullptr for "no argument list".
class IExpressionLibrary : public virtual IExpressionProvider {
public:
  virtual int32_t Get_Count() = 0;
  virtual QString Get_Items(int32_t Index) = 0;
  virtual bool Validate(int32_t Index, const TExpressionArguments* Arguments) = 0;
  virtual rtl::Variant Compute(int32_t Index, const TExpressionArguments* Arguments) = 0;
};

enum TParserStatus : uint8_t { psEmpty, psParse, psReady };

// Callers' order: Create, write Expression, write Provider, Parse, then per row
// Position and Value on the returned evaluator.
class IExpressionParser : public virtual rtl::IInterface {
public:
  virtual QString Get_Expression() = 0;
  virtual void Set_Expression(const QString& Value) = 0;
  virtual rtl::Ref<IExpressionProvider> Get_Provider() = 0;
  virtual void Set_Provider(const rtl::Ref<IExpressionProvider>& Value) = 0;
  // The root of the tree, or nullptr when the text holds nothing to evaluate.
  virtual rtl::Ref<IExpressionEvaluator> Parse() = 0;
};

struct CoExpressionParser {
  static rtl::Ref<IExpressionParser> Create();
};

}  // namespace table
