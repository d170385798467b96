// Negotiated deals: NEGDEAL sends a deal to a counterparty firm on a board
// that allows them, WD_NEGDEAL withdraws the sender's own active deals
// ("S", the default) or rejects those received ("R"), one by DEALNO or all
// that match the board, security and direction given. An administrator's
// withdrawal (no SENTRECV) reaches any deal.
#include "handlers/registry.h"

#include <string>

namespace sim {
namespace {

// Bit tested in the ORDERMETHODS value of a board's BOARDS row.
constexpr uint32_t kNegotiatedDeals = 0x4;

// States a deal can still be withdrawn or rejected from. EnterDeal writes "O"; WithdrawDeals
// writes "W" or "C", which are absent here, so a deal cannot be withdrawn twice.
bool Active(const std::string& Status) { return Status == "E" || Status == "O" || Status == "Q" || Status == "T"; }

LiveTable& Deals(TransContext& Ctx) {
  LiveTable* table = Ctx.M.FindTable("NEGDEALS");
  if (!table) throw std::logic_error("the market has no NEGDEALS table");
  return *table;
}

// Yields 0, hence no method allowed, when the table or the board is missing. The "0" put before
// the text lets a blank ORDERMETHODS parse as 0 instead of making stoul throw; the base stays
// decimal, so "012" is 12.
uint32_t BoardMethods(TransContext& Ctx, const std::string& Board) {
  const LiveTable* boards = Ctx.M.FindTable("BOARDS");
  if (!boards) return 0;
  for (size_t i = 0; i < boards->Rows.size(); ++i)
    if (RowText(*boards, i, "BOARDID") == Board) return uint32_t(std::stoul("0" + RowText(*boards, i, "ORDERMETHODS")));
  return 0;
}

bool KnownFirm(TransContext& Ctx, const std::string& Firm) {
  const LiveTable* firms = Ctx.M.FindTable("FIRMS");
  if (!firms) return false;
  for (size_t i = 0; i < firms->Rows.size(); ++i)
    if (RowText(*firms, i, "FIRMID") == Firm) return true;
  return false;
}

// The whole text must be consumed: "12x" stops after 2 of 3 characters and fails. Empty or
// out-of-range text makes stod throw, which also counts as false.
bool PositiveNumber(const std::string& Text, double& Value) {
  try {
    size_t used = 0;
    Value = std::stod(Text, &used);
    return used == Text.size() && Value > 0;
  } catch (const std::exception&) {
    return false;  // not a number
  }
}

// Every check comes before the insert, so a refused deal leaves no row; the first failing check
// decides the refusal code.
Outcome EnterDeal(TransContext& Ctx, const TransParams& P) {
  const std::string board = P.Text("SECBOARD"), code = P.Text("SECCODE");
  if (!Ctx.M.Security(board, code)) return Refuse("(104) Unknown security " + board + " " + code);
  // A null ChosenBoards means no restriction by board.
  if (Ctx.ChosenBoards && !Ctx.ChosenBoards->count(board)) return Refuse("(106) Board " + board + " is not selected");
  if (!(BoardMethods(Ctx, board) & kNegotiatedDeals))
    return Refuse("(109) Negotiated deals are not allowed on board " + board);
  const std::string side = P.Text("BUYSELL");
  if (side != "B" && side != "S") return Refuse("(105) Invalid buy/sell sign");
  const std::string counterparty = P.Text("CPFIRMID");
  if (counterparty.empty() || !KnownFirm(Ctx, counterparty)) return Refuse("(130) Unknown counterparty " + counterparty);
  // The parsed values serve the checks only; the row stores the texts as sent.
  double price = 0, quantity = 0;
  if (!PositiveNumber(P.Text("PRICE"), price)) return Refuse("(108) Invalid price");
  if (!PositiveNumber(P.Text("QUANTITY"), quantity)) return Refuse("(107) Invalid quantity");
  LiveTable& deals = Deals(Ctx);
  // Numbers continue from the highest DEALNO in the table, but not below 700000: an empty table
  // gives 700001, and rows 700001 and 700005 give 700006.
  int64_t last = 700000;
  for (size_t i = 0; i < deals.Rows.size(); ++i) last = std::max<int64_t>(last, std::stoll("0" + RowText(deals, i, "DEALNO")));
  const std::string number = std::to_string(last + 1);
  Row values(deals.Def->Output.size());
  // Empty values and fields the table does not define are skipped, leaving those cells unset.
  auto put = [&](const char* Field, const std::string& Value) {
    const int f = deals.Def->OutputIndex(Field);
    if (f >= 0 && !Value.empty()) values[size_t(f)] = Value;
  };
  put("DEALNO", number);
  put("DEALTIME", MarketClock::TimeText(Ctx.M.Clock().Now()));
  put("STATUS", "O");
  put("FIRMID", Ctx.User.Firm);
  put("USERID", Ctx.User.Id);
  for (const char* field : {"CPFIRMID", "SECBOARD", "SECCODE", "BUYSELL", "ACCOUNT", "PRICE", "QUANTITY", "MATCHREF",
                            "SETTLECODE", "CLIENTCODE", "BROKERREF"})
    put(field, P.Text(field));
  // The balance starts as the full quantity.
  put("BALANCE", P.Text("QUANTITY"));
  Ctx.M.Insert(deals, std::move(values));
  return {0, "(0) Deal " + number + " entered", {{"DEALNO", number}}};
}

Outcome WithdrawDeals(TransContext& Ctx, const TransParams& P) {
  const std::string sentRecv = P.Text("SENTRECV");
  if (!sentRecv.empty() && sentRecv != "S" && sentRecv != "R") return Refuse("(2) Invalid parameters: SENTRECV");
  // An administrator who does send "S" or "R" is held to their own firm's deals like other users.
  const bool anyDeal = sentRecv.empty() && IsAdministratorRole(Ctx.User);
  const char* side = sentRecv == "R" ? "CPFIRMID" : "FIRMID";
  const std::string number = P.Text("DEALNO");
  LiveTable& deals = Deals(Ctx);
  int withdrawn = 0;
  for (size_t i = 0; i < deals.Rows.size(); ++i) {
    // Compared as numbers, so "0700001" finds deal 700001.
    if (!number.empty() && std::stoll("0" + RowText(deals, i, "DEALNO")) != std::stoll("0" + number)) continue;
    if (!anyDeal && RowText(deals, i, side) != Ctx.User.Firm) continue;
    bool matches = true;
    // An empty filter matches everything, and filters also apply when DEALNO is given. BOARDID is
    // a further filter on SECBOARD; if both are sent, both must match.
    for (const char* field : {"SECBOARD", "SECCODE", "BUYSELL"})
      matches = matches && (P.Text(field).empty() || RowText(deals, i, field) == P.Text(field));
    if (!P.Text("BOARDID").empty()) matches = matches && RowText(deals, i, "SECBOARD") == P.Text("BOARDID");
    if (!matches) continue;
    // Tested after ownership and filters, so another firm's numbered deal is reported as not
    // found, whatever its state. Without a number, inactive deals are passed over.
    if (!Active(RowText(deals, i, "STATUS"))) {
      if (!number.empty()) return Refuse("(131) Deal " + number + " is not active");
      continue;
    }
    // A rejected deal reads as cancelled, a withdrawn one as withdrawn.
    Ctx.M.Set(deals, i, "STATUS", Cell(sentRecv == "R" ? "C" : "W"));
    ++withdrawn;
  }
  // Without a number, zero matches is still a success, reporting 0 deals.
  if (withdrawn == 0 && !number.empty()) return Refuse("(132) Deal " + number + " not found");
  return {0, "(0) " + std::to_string(withdrawn) + " deal(s) withdrawn", {}};
}

const HandlerSource kNegotiatedDealsSource("negotiated_deals.cpp", [] {
  RegisterTransaction("NEGDEAL", EnterDeal, {"DEALNO"});
  RegisterTransaction("WD_NEGDEAL", WithdrawDeals);
});

}  // namespace
}  // namespace sim
