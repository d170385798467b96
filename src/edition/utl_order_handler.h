// The securities edition's order handler: how an order or a trade of an
// order dialog changes the positions of a unified-limit calculator. An order
// is one transaction of dated legs (the first leg, the repurchase leg of a
// REPO, the third date of an open-date REPO, the benchmark's rate points and
// the payment points of a percent period) followed by its commission; a trade
// moves the positions directly. Appending and then rewinding the same order or
// trade leaves the calculator as it was. Every unified-limit provider of the
// edition owns one. User-interface thread only.
#pragma once

#include "risk/trading/order_handler.h"

namespace risk {
class TRMCalculator;
}

namespace edition {

class TmdlPositions;

// Raised (as an assertion) for an order the dialog left without its
// security, account or settlement code, or with a side other than "B" or "S".
inline constexpr const char* kOrderFieldsMissing = "Empty SecCode/Account/SettleCode or invalid BuySell";

class TUTLOrderHandler : public risk::TRMOrderHandler {
public:
  // aOwner is borrowed and outlives the handler.
  explicit TUTLOrderHandler(TmdlPositions* aOwner);

  // Whether the order's T+ commission weighs on its bank account's limit.
  bool CommissionAffects(risk::TRMOrder* Order) override;
  // Nothing for a deferred settlement code, undefined settle days or a
  // clearing account that is not a collateral account.
  void DoAlterOrder(risk::TRMCalculator* Target, risk::TUTLAlterMode Mode, risk::TRMOrder* Order) override;
  // Nothing for undefined settle days or a clearing account that is not a
  // collateral account.
  void DoAlterTrade(risk::TRMCalculator* Target, risk::TUTLAlterMode Mode, risk::TRMOrder* Order) override;

  TmdlPositions* Owner() const { return fOwner; }

private:
  TmdlPositions* fOwner;
};

}  // namespace edition
