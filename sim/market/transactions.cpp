/*
 * Turns a transaction's name and parameter string into an Outcome: the name is looked up in the
 * context's interface, or the market's when none is set, the string is parsed by the description
 * found, and RunTransaction produces the result.
 */
#include "market/transactions.h"

#include "handlers/registry.h"
#include "wire/bytes.h"

namespace sim {

// Def is kept by reference and must outlive this object.
TransParams::TransParams(const MessageDef& Def, const std::string& Text)
    : fDef(Def), fValues(ParseParamString(Def.Input, Text)) {}

std::string TransParams::Text(const char* Name, int Repetition) const {
  return fValues.Text(fDef.InputIndex(Name), Repetition);
}

std::optional<int64_t> TransParams::Price(const char* Name, int Decimals) const {
  const int f = fDef.InputIndex(Name);
  // Must come before the indexing: a negative index cast to size_t would land far outside Input.
  if (f < 0) return std::nullopt;
  const Cell c = DecodeFieldValue(fDef.Input[size_t(f)], fValues.Text(f), Decimals);
  if (!c) return std::nullopt;
  return Rescale(*ParseDecimal(*c), Decimals);
}

Outcome Refuse(std::string Text) { return {-8, std::move(Text), {}}; }

bool AcceptablePassword(const std::string& Password) {
  if (Password.empty()) return false;
  for (const char c : Password)
    if (uint8_t(c) < 33 || c == '=' || c == ';') return false;
  return true;
}

Outcome ExecuteTransaction(TransContext& Ctx, const std::string& Name, const std::string& ParamText) {
  const MessageDef* def = (Ctx.Iface ? *Ctx.Iface : Ctx.M.Iface()).FindTransaction(Name);
  if (!def) return {-9, "(9) Transaction " + Name + " is not known", {}};
  // A parameter string that does not fit the description fails the call itself (-2).
  const TransParams p(*def, ParamText);
  // A WireError thrown from here on becomes a -8 refusal instead of reaching the caller.
  try {
    return RunTransaction(Ctx, Name, p);
  } catch (const WireError& e) {
    return Refuse(std::string("(2) Invalid parameters: ") + e.what());
  }
}

}  // namespace sim
