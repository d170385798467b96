// The figures of a central-counterparty REPO order while the user types its
// quantity or its value: the amount, the order value and the second-leg value
// (CalculateCcpRepoBenchmark), and the number of lots a value buys
// (CcpRepoBenchmarkValue). The deposit dialogs and the deposit value frame
// call them; the figures come from the what-if engine's GetAmountAndValue,
// reached through SetAmountAndValueProvider. No state beyond that provider.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>

class QTimer;

namespace marketdata {
class TSecuritiesTable;
}  // namespace marketdata

namespace risk {
class TRMOrder;
}  // namespace risk

namespace table {
class TVyxRecord;
}  // namespace table

namespace edition {

// The what-if engine's amount, order value and second value of Order.
using TGetAmountAndValue =
    std::function<void(risk::TRMOrder& Order, double& Amount, double& Value1, double& Value2)>;

// Replaces the provider; an empty one restores the program's, the positions
// module's TmdlPositions::GetAmountAndValue (risk::ELackOfData while no
// positions module exists).
void SetAmountAndValueProvider(TGetAmountAndValue Provider);
const TGetAmountAndValue& AmountAndValueProvider();

// True when the three outputs were computed; the outputs, RetryTimer and
// CalculationFailed are left alone whenever a precondition fails. A lack of
// data (risk::ELackOfData) sets CalculationFailed, starts RetryTimer and
// gives false; any other error sets CalculationFailed, stops RetryTimer and
// passes on. While CalculationFailed is set nothing is computed: the caller
// clears it, typically from RetryTimer. RetryTimer may be null.
bool CalculateCcpRepoBenchmark(risk::TRMOrder* Order, double& Amount, double& Value1, double& Value2,
                               QTimer* RetryTimer, bool& CalculationFailed);

// The lots that Order's Value buys; 0 without an order or lot size. Sets the
// order's Qty to 0 first, so the engine works from the value. Errors pass on.
int64_t CcpRepoBenchmarkValue(risk::TRMOrder* Order);

// The value of Lots lots of a CCP REPO security as an order on its own
// settle dates would place, from the what-if engine; false (Value 0) when the
// engine cannot tell.
bool CcpRepoLotsValue(marketdata::TSecuritiesTable* Securities, table::TVyxRecord* Security, int64_t Lots,
                      double& Value);

}  // namespace edition
