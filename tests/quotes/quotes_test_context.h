// A table-action context that carries only parameters, for the quotes
// module's handlers called directly by the tests.
#pragma once

#include "table/params.h"
#include "table_actions/context.h"

namespace quotes::test {

class TParamsContext : public table::TUncountedInterface, public table::IVyxContext {
public:
  TParamsContext() = default;
  explicit TParamsContext(const table::TVyxParams* From) { Params.Assign(From); }
  QString GetCaption() override { return QString(); }
  table::TVyxMarketType GetMarket() override { return table::mktAnything; }
  table::TVyxParams* GetParams() override { return &Params; }
  QString GetCode() override { return QString(); }
  int32_t GetHelpContext() override { return 0; }
  table::TVyxParams Params;
};

}  // namespace quotes::test
