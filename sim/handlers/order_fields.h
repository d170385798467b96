// Reading an order transaction of the simulated market: rows found by one
// field, numbers as the description reads them, the firm an administrator's
// USERFIRMID acts for, the chosen board's order methods and whether an
// account is the firm's; the checks and the row of a REPO negotiated deal.
// Shared by the order, deposit and REPO deal handlers; every call runs under
// the market's lock, as the handlers do.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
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

// A number as a handler checks one, or false for an empty or unreadable text.
inline bool PlainNumber(const std::string& Text, double& Value) {
  if (Text.empty()) return false;
  try {
    size_t used = 0;
    Value = std::stod(Text, &used);
    return used == Text.size();
  } catch (const std::exception&) {
    return false;  // not a number
  }
}

// A REPO negotiated deal as its checks leave it.
struct RepoDeal {
  std::string Firm;   // the firm the deal is entered for
  bool Lots = false;  // the first leg is given in lots, not only by its value
};

// The checks of a REPO negotiated deal sent to a counterparty (CCP and
// external alike), in the order their refusals come: the acting firm, the
// security, the board (chosen and offering BoardMethod; Kind names the deals
// in the refusal), the side, the counterparty firm, a complex deal's
// counterparty account, the rate, the quantity or the REPO value, and the
// term of a REPO that is not open.
inline std::optional<Outcome> CheckRepoDeal(TransContext& Ctx, const TransParams& P, bool Administrator,
                                            bool Complex, int64_t BoardMethod, const char* Kind, RepoDeal& Deal) {
  if (auto refused = ActingFirm(Ctx, P, Administrator, Deal.Firm)) return refused;
  const std::string board = P.Text("SECBOARD"), code = P.Text("SECCODE");
  if (!Ctx.M.Security(board, code)) return Refuse("(104) Unknown security " + board + " " + code);
  int64_t methods = 0;
  if (auto refused = ChosenBoardMethods(Ctx, board, methods)) return refused;
  if (!(methods & BoardMethod)) return Refuse("(109) " + std::string(Kind) + " are not allowed on board " + board);
  const std::string side = P.Text("BUYSELL");
  if (side != "B" && side != "S") return Refuse("(105) Invalid buy/sell sign");
  const std::string counterparty = P.Text("CPFIRMID");
  if (counterparty.empty() || !RowOf(Ctx.M.FindTable("FIRMS"), "FIRMID", counterparty))
    return Refuse("(130) Unknown counterparty " + counterparty);
  if (Complex && P.Text("CPACCOUNT").empty()) return Refuse("(2) Invalid parameters: CPACCOUNT");
  double rate = 0, quantity = 0, value = 0, term = 0;
  if (!PlainNumber(P.Text("REPORATE"), rate)) return Refuse("(140) Invalid REPO rate");
  Deal.Lots = PlainNumber(P.Text("QUANTITY"), quantity) && quantity > 0;
  const bool money = PlainNumber(P.Text("REPOORDERVALUE"), value) && value > 0;
  if (!Deal.Lots && !money) return Refuse("(107) Give the quantity or the REPO value");
  const bool open = P.Text("ISOPENREPO") == "Y";
  if (!open && !(PlainNumber(P.Text("REPOTERM"), term) && term > 0)) return Refuse("(141) Invalid REPO term");
  return std::nullopt;
}

inline LiveTable& NegdealsTable(Market& M) {
  LiveTable* table = M.FindTable("NEGDEALS");
  if (!table) throw std::logic_error("the market has no NEGDEALS table");
  return *table;
}

// The number of a new deal: above every deal number in Deals and above Floor.
inline std::string NextDealNumber(const LiveTable& Deals, int64_t Floor) {
  int64_t last = Floor;
  for (size_t i = 0; i < Deals.Rows.size(); ++i)
    last = std::max<int64_t>(last, std::stoll("0" + RowText(Deals, i, "DEALNO")));
  return std::to_string(last + 1);
}

// The NEGDEALS row of a checked REPO deal: its number, time, Status and the
// firm and user, the fields the sender gave, PRICE carrying the rate, the
// lots and a Balance of the lots when Resting (none otherwise), and the REPO
// value as the description reads it (the wire writes it zero-padded with
// implied decimals).
inline Row RepoDealRow(TransContext& Ctx, const TransParams& P, const LiveTable& Deals, const RepoDeal& Deal,
                       const std::string& Number, const char* Status, bool Resting) {
  Row values(Deals.Def->Output.size());
  auto put = [&](const char* Field, const std::string& Value) {
    const int f = Deals.Def->OutputIndex(Field);
    if (f >= 0 && !Value.empty()) values[size_t(f)] = Value;
  };
  put("DEALNO", Number);
  put("DEALTIME", MarketClock::TimeText(Ctx.M.Clock().Now()));
  put("STATUS", Status);
  put("FIRMID", Deal.Firm);
  put("USERID", Ctx.User.Id);
  for (const char* field : {"CPFIRMID", "SECBOARD", "SECCODE", "BUYSELL", "ACCOUNT", "MATCHREF", "SETTLECODE",
                            "CLIENTCODE", "BROKERREF", "REPORATE", "REPOTERM", "STARTDISCOUNT", "LOWERDISCOUNT",
                            "UPPERDISCOUNT", "CPACCOUNT", "BENCHMARK", "TRDACCFIRMID"})
    put(field, P.Text(field));
  put("PRICE", P.Text("REPORATE"));
  put("QUANTITY", Deal.Lots ? P.Text("QUANTITY") : "0");
  put("BALANCE", Resting && Deal.Lots ? P.Text("QUANTITY") : "0");
  const int valueField = P.Def().InputIndex("REPOORDERVALUE");
  if (valueField >= 0)
    put("REPOVALUE", DecodeFieldValue(P.Def().Input[size_t(valueField)], P.Text("REPOORDERVALUE"), 2).value_or(""));
  return values;
}

}  // namespace sim::order_fields
