// Carrying out a transaction of the simulated market: the interface must
// describe it, and the sources in sim/handlers/ that registered it answer (see
// handlers/registry.h). A refusal's text starts with its code in parentheses,
// "(12) Invalid password" and the like. Runs under the market's lock.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "market/market.h"
#include "market/order_engine.h"
#include "wire/param_string.h"

namespace sim {

struct TransContext {
  Market& M;
  OrderEngine& Engine;
  UserDef& User;
  const std::set<std::string>* ChosenBoards = nullptr;  // null: every board
  const InterfaceDef* Iface = nullptr;                  // whose transactions; null: the principal one
};

// A transaction's parameter string read by its description's input fields.
// Throws WireError when the string does not fit the description.
class TransParams {
public:
  TransParams(const MessageDef& Def, const std::string& Text);
  const MessageDef& Def() const { return fDef; }
  // A field's text (Windows-1251, trailing blanks removed); empty when the
  // description has no such field.
  std::string Text(const char* Name, int Repetition = 0) const;
  int Repetitions() const { return fValues.Repetitions(); }
  // A Float field's text as units of the security's last decimal; none when
  // absent, empty or not a number.
  std::optional<int64_t> Price(const char* Name, int Decimals) const;

private:
  const MessageDef& fDef;
  ParamValues fValues;
};

// The transaction's result: code 0 and its text and reply parameters, or a
// refusal (-8) whose text begins with the refusal's code; -9 for a transaction
// the interface does not describe.
Outcome ExecuteTransaction(TransContext& Ctx, const std::string& Name, const std::string& Params);

// A refusal (-8) with its text.
Outcome Refuse(std::string Text);

// Password rules of the trading system: not empty, every character above the
// blank, neither '=' nor ';'.
bool AcceptablePassword(const std::string& Password);

}  // namespace sim
