// Reading an order transaction of the simulated market: rows found by one
// field, numbers as the description reads them, the firm an administrator's
// USERFIRMID acts for, the chosen board's order methods and whether an
// account is the firm's. Shared by the primary-distribution and the list-order handlers;
// every call runs under the market's lock, as the handlers do.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "handlers/registry.h"

namespace sim::order_fields {

inline std::string_view Trimmed(std::string_view Text) {
  while (!Text.empty() && Text.front() == ' ') Text.remove_prefix(1);
  return Text;
}

// The firm of the user USERFIRMID names; a firm code stands for itself.
inline std::string FirmOfUser(Market& M, const std::string& User) {
  for (const UserDef& u : M.File().Users)
    if (u.Id == User) return u.Firm;
  return User;
}

inline std::optional<size_t> RowOf(const LiveTable* T, const char* Field, const std::string& Value) {
  if (!T) return std::nullopt;
  const int f = T->Def->OutputIndex(Field);
  for (size_t i = 0; f >= 0 && i < T->Rows.size(); ++i)
    if (T->Rows[i][size_t(f)].value_or("") == Value) return i;
  return std::nullopt;
}

// The field's value as the description reads it (implied decimals applied);
// none when blank.
inline std::optional<Decimal> Number(const TransParams& P, const char* Name, int RowDecimals, int Repetition = 0) {
  const int f = P.Def().InputIndex(Name);
  if (f < 0) return std::nullopt;
  const Cell c = DecodeFieldValue(P.Def().Input[size_t(f)], P.Text(Name, Repetition), RowDecimals);
  return c ? ParseDecimal(*c) : std::nullopt;
}

// The firm an order acts for: the user's, or for an administrator's form
// the firm of USERFIRMID; a refusal when the form is not the user's to use.
inline std::optional<Outcome> ActingFirm(TransContext& Ctx, const TransParams& P, bool Administrator,
                                         std::string& Firm) {
  Firm = Ctx.User.Firm;
  if (!Administrator) return std::nullopt;
  if (!IsAdministratorRole(Ctx.User)) return Refuse("(130) Only an administrator may do this");
  if (P.Text("USERFIRMID").empty()) return Refuse("(2) Invalid parameters: USERFIRMID is empty");
  Firm = FirmOfUser(Ctx.M, P.Text("USERFIRMID"));
  return std::nullopt;
}

// The board's ORDERMETHODS, once it is known and chosen by the session;
// else the refusal.
inline std::optional<Outcome> ChosenBoardMethods(TransContext& Ctx, const std::string& Board, int64_t& Methods) {
  LiveTable* boards = Ctx.M.FindTable("BOARDS");
  const auto row = RowOf(boards, "BOARDID", Board);
  if (!row) return Refuse("(106) Unknown board " + Board);
  if (Ctx.ChosenBoards && !Ctx.ChosenBoards->count(Board)) return Refuse("(106) Board " + Board + " is not selected");
  const auto methods = ParseDecimal(RowText(*boards, *row, "ORDERMETHODS"));
  Methods = methods ? Rescale(*methods, 0) : 0;
  return std::nullopt;
}

inline bool IsAccountOf(Market& M, const std::string& Account, const std::string& Firm) {
  const LiveTable* accounts = M.FindTable("TRDACC");
  for (size_t i = 0; accounts && i < accounts->Rows.size(); ++i)
    if (RowText(*accounts, i, "TRDACCID") == Account && RowText(*accounts, i, "FIRMID") == Firm) return true;
  return false;
}

// The number of the order an outcome reports; none without one.
inline std::optional<int64_t> OrderNumber(const Outcome& Out) {
  for (const auto& [name, text] : Out.Params)
    if (name == "ORDERNO")
      if (const auto no = ParseDecimal(Trimmed(text))) return no->Mantissa;
  return std::nullopt;
}

}  // namespace sim::order_fields
