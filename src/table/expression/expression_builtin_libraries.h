// The five libraries every expression can call: general (NOT, IIF, NVL),
// mathematical, constants, strings and dates. They hold no state; the registry
// makes one of each. A function's index is its place in the library's table.
#pragma once

#include "table/expression/expression_library.h"

namespace table {

class TGeneralLibrary : public TExpressionLibrary {
public:
  int32_t Get_Count() override;
  QString Get_Items(int32_t Index) override;
  bool Validate(int32_t Index, const TExpressionArguments* Arguments) override;
  rtl::Variant Compute(int32_t Index, const TExpressionArguments* Arguments) override;
};

class TMathLibrary : public TExpressionLibrary {
public:
  int32_t Get_Count() override;
  QString Get_Items(int32_t Index) override;
  bool Validate(int32_t Index, const TExpressionArguments* Arguments) override;
  rtl::Variant Compute(int32_t Index, const TExpressionArguments* Arguments) override;
};

class TConstantLibrary : public TExpressionLibrary {
public:
  int32_t Get_Count() override;
  QString Get_Items(int32_t Index) override;
  bool Validate(int32_t Index, const TExpressionArguments* Arguments) override;
  rtl::Variant Compute(int32_t Index, const TExpressionArguments* Arguments) override;
};

class TStringLibrary : public TExpressionLibrary {
public:
  int32_t Get_Count() override;
  QString Get_Items(int32_t Index) override;
  bool Validate(int32_t Index, const TExpressionArguments* Arguments) override;
  rtl::Variant Compute(int32_t Index, const TExpressionArguments* Arguments) override;
};

class TDateTimeLibrary : public TExpressionLibrary {
public:
  int32_t Get_Count() override;
  QString Get_Items(int32_t Index) override;
  bool Validate(int32_t Index, const TExpressionArguments* Arguments) override;
  rtl::Variant Compute(int32_t Index, const TExpressionArguments* Arguments) override;
};

}  // namespace table
