// The parser of the expression language: precedence climbing over eight
// levels (comparisons bind looser than AND/OR, bitwise and shifts tighter than
// arithmetic), names resolved against the function libraries first and then
// the provider. It keeps the parsed tree until its text or provider changes.
#pragma once

#include <QString>

#include "rtl/ref.h"
#include "table/expression/expression.h"

namespace table {

class TExpressionParser : public rtl::RefCounted, public IExpressionParser {
public:
  QString Get_Expression() override;
  // Stored trimmed; a different text drops the tree.
  void Set_Expression(const QString& Value) override;
  rtl::Ref<IExpressionProvider> Get_Provider() override;
  // A different provider drops a tree that reads variables from the old one.
  void Set_Provider(const rtl::Ref<IExpressionProvider>& Value) override;
  // Raises EExpressionError; after an error the status stays psParse.
  rtl::Ref<IExpressionEvaluator> Parse() override;

  TParserStatus Status() const { return fStatus; }

private:
  void Reset();

  TParserStatus fStatus = psEmpty;
  QString fExpression;
  rtl::Ref<IExpressionEvaluator> fElement;
  rtl::Ref<IExpressionProvider> fProvider;
  // Variables of the held tree bound to fProvider.
  int32_t fUsage = 0;
};

// The deepest nesting of brackets, signs and operators a text may have. Real
// formulas stay far below; the bound keeps a hostile text from exhausting the
// stack while parsing, evaluating or releasing its tree.
inline constexpr int kMaxExpressionDepth = 200;

}  // namespace table
