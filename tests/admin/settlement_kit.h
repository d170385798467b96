// What the settlement tests on the simulated market share: a transaction
// sent through the facade as the logged-on user, waited for.
#pragma once

#include <QString>

#include "connection/session/facade.h"
#include "connection/sim_library_helpers.h"
#include "elements/live_order_kit.h"
#include "table/params.h"

namespace settlementtest {

// Sends the transaction with an emergent refresh of what it touches and
// waits for its answer; the trading system's reply text, Failed set when it
// refused or did not answer.
inline QString Execute(connection::TIvraManager* Manager, const QString& Trans, table::TVyxParams* Params,
                       bool* Failed = nullptr) {
  elementstest::Completion completion;
  Manager->Execute(Trans, Params, rtl::MakeDelegate(&completion, &elementstest::Completion::Done), 0,
                   connection::TZarelJobFlags{connection::mjfEmergentRefresh}, nullptr);
  const bool answered = zyntest::WaitUntil([&] { return completion.Calls > 0; });
  if (Failed) *Failed = !answered || !completion.Success;
  return completion.Text;
}

}  // namespace settlementtest
