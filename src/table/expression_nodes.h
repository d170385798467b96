// The nodes of a parsed expression: constants, variables read through a
// provider (once per position), function calls into a library and the
// two-operand operators. Nodes are counted; the root keeps the whole tree,
// its providers and libraries alive.
#pragma once

#include <QString>

#include "rtl/ref.h"
#include "rtl/variant.h"
#include "table/expression.h"

namespace table {

class TExpressionElement : public rtl::RefCounted, public IExpressionEvaluator {
public:
  bool Contains(const QString& name) override;
  rtl::Variant Get_Value() override;
  void Position(int64_t value) override;
  void Set_Value(const rtl::Variant& value) override;
};

class TExpressionConstant : public TExpressionElement {
public:
  explicit TExpressionConstant(rtl::Variant value) : fValue(std::move(value)) {}
  rtl::Variant Get_Value() override;
  void Set_Value(const rtl::Variant& value) override;

private:
  rtl::Variant fValue;
};

class TExpressionVariable : public TExpressionElement {
public:
  TExpressionVariable(QString name, rtl::Ref<IExpressionProvider> source, int32_t index);
  bool Contains(const QString& name) override;
  rtl::Variant Get_Value() override;
  void Position(int64_t value) override;

  const QString& Name() const { return fName; }

protected:
  int32_t fIndex;
  QString fName;
  rtl::Ref<IExpressionProvider> fSource;
  rtl::Variant fCache;
  bool cached_ = false;
  bool evaluating_ = false;
};

class TExpressionFunction : public TExpressionVariable {
public:
  TExpressionFunction(QString name, rtl::Ref<IExpressionProvider> source, int32_t index);
  bool Contains(const QString& name) override;
  rtl::Variant Get_Value() override;
  void Position(int64_t value) override;

  TExpressionArguments& Arguments() { return fArguments; }

private:
  TExpressionArguments fArguments;
  // The source seen as a library; nullptr when it is a plain provider.
  IExpressionLibrary* library_ = nullptr;
};

class TExpressionOperator : public TExpressionElement {
public:
  TExpressionOperator(TOperatorType task, rtl::Ref<IExpressionEvaluator> left, rtl::Ref<IExpressionEvaluator> right);
  bool Contains(const QString& name) override;
  rtl::Variant Get_Value() override;
  void Position(int64_t value) override;

private:
  TOperatorType fTask;
  rtl::Ref<IExpressionEvaluator> fLeft;
  rtl::Ref<IExpressionEvaluator> fRight;
};

// The meaning of an operator over two values already read: the null rule, the
// date arithmetic, the logical and bitwise checks, then the Variant's own
// operation. Values of kinds the language does not take give empty.
rtl::Variant ApplyExpressionOperator(TOperatorType task, const rtl::Variant& left, const rtl::Variant& right);

}  // namespace table
