// The main window's session set-up. The scenario word "order" adds an active
// order with the fields it names (a bank account among them), so that a test
// shapes the rows a filter by bank account narrows without changing the
// market's standing orders.
#include "handlers/registry.h"
#include "library/session.h"

#include <string>

namespace sim {
namespace {

// "order ORDERNO=.. FIRMID=.. BANKACCID=.. ...": one active order of now.
std::string AddOrder(const std::vector<std::string>& Args, ScenarioContext& Ctx) {
  const auto state = Ctx.CurrentMarket();
  Market& m = state->M;
  std::lock_guard<std::mutex> lock(m.Mutex());
  LiveTable* orders = m.FindTable("ORDERS");
  if (!orders) return "order: the market has no ORDERS table";
  Row values(orders->Def->Output.size());
  auto put = [&](const std::string& Field, const std::string& Value) {
    const int f = orders->Def->OutputIndex(Field);
    if (f < 0) return false;
    values[size_t(f)] = Value;
    return true;
  };
  put("STATUS", "O");
  put("ORDERTIME", MarketClock::TimeText(m.Clock().Now()));
  put("UPDATETIME", MarketClock::TimeText(m.Clock().Now()));
  for (const std::string& arg : Args) {
    const auto [key, value] = ScenarioArg(arg);
    if (!put(key, value)) return "order: ORDERS has no field " + key;
  }
  if (!values[size_t(orders->Def->OutputIndex("ORDERNO"))]) return "order needs ORDERNO=";
  if (m.Find(*orders, values)) return "order: the order exists";
  m.Insert(*orders, std::move(values));
  return std::string();
}

const HandlerSource kSessionSetup("session_setup.cpp", [] { RegisterScenarioCommand("order", AddOrder); });

}  // namespace
}  // namespace sim
