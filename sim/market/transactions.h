// The transactions the simulated market carries out: entering, amending and
// withdrawing orders and changing the password. A refusal's text starts with its code in
// parentheses, "(12) Invalid password" and the like. Runs under the market's lock.
#pragma once

#include <set>
#include <string>

#include "market/market.h"
#include "market/order_engine.h"

namespace sim {

struct TransContext {
  Market& M;
  OrderEngine& Engine;
  UserDef& User;
  const std::set<std::string>* ChosenBoards = nullptr;  // null: every board
  const InterfaceDef* Iface = nullptr;                  // whose transactions; null: the principal one
};

// The transaction's result: code 0 and its text and reply parameters, or a
// refusal (-8) whose text begins with the refusal's code.
Outcome ExecuteTransaction(TransContext& Ctx, const std::string& Name, const std::string& Params);

// Password rules of the trading system: not empty, every character above the
// blank, neither '=' nor ';'.
bool AcceptablePassword(const std::string& Password);

}  // namespace sim
