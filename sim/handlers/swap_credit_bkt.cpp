// Credit and basket REPO negotiated deals and over-the-counter trades.
// CREDIT_NEGDEAL lends or borrows money on a board of the credit market for a
// term at a rate; BKT_REPO_NEGDEAL is a REPO against a basket of securities,
// with the security that stands as its collateral. Both rest in NEGDEALS with
// their REPO value, rate and term; a basket deal answered by the firm it was
// sent to (ACCEPTEDORDERNO) may take only part of its REPO value, and the rest
// stays active. The OPR_ forms are an administrator's, entered for a firm's
// user. EXT_TRADE registers a trade concluded outside the exchange in
// EXT_TRADES; only a large trade names its own settlement date.
#include "handlers/registry.h"

#include <cmath>
#include <string>

namespace sim {
namespace {

// The board's order-method bit that EnterCredit requires.
constexpr uint32_t kExternalRepo = 0x400;
// Two bits, 0x2000000 and 0x400, so a test must compare the masked value with the whole constant.
// A board with 0x400 alone passes the credit test but not the basket one.
constexpr uint32_t kBasketRepo = 0x2000400;

// The statuses in which a deal can still be answered. The "M" that EnterBasket writes is not among
// them, so a deal taken in full can't be taken again.
bool Active(const std::string& Status) { return Status == "O" || Status == "E" || Status == "Q"; }

bool ParseNumber(const std::string& Text, double& Value) {
  try {
    // std::stod stops quietly at the first character it can't use, so the length check is what
    // rejects "12x". It also reads "inf" and "nan", which isfinite turns away; empty or
    // out-of-range text throws. Value may have been written even when the result is false.
    size_t used = 0;
    Value = std::stod(Text, &used);
    return used == Text.size() && std::isfinite(Value);
  } catch (const std::exception&) {
    return false;  // not a number
  }
}

// Zero stands both for a real zero and for text that is no whole number: "12.0" gives 12, while
// "12.5", "abc" and "" give 0. The sign is kept, so a caller that needs a positive number tests
// for <= 0 and covers every bad input at once.
int64_t Whole(const std::string& Text) {
  double value = 0;
  return ParseNumber(Text, value) && value == std::floor(value) ? int64_t(value) : 0;
}

// The decimals the terminal sends a security's money fields with.
int Decimals(TransContext& Ctx, const TransParams& P) {
  // The 0 for an unknown security is no usable scale. The transactions therefore refuse an unknown
  // security before they convert any amount.
  const SecurityInfo* sec = Ctx.M.Security(P.Text("SECBOARD"), P.Text("SECCODE"));
  return sec ? sec->Decimals : 0;
}

// A money or rate field in units of its last decimal; none when absent or no number.
std::optional<int64_t> Units(TransContext& Ctx, const TransParams& P, const char* Name) {
  // The scale comes from the transaction's own security, so the amounts of one deal can be
  // compared and subtracted as integers. With two decimals, 1500.25 is 150025.
  return P.Price(Name, Decimals(Ctx, P));
}

// The inverse of Units: 150025 with two decimals becomes 1500.25 again.
std::string UnitsText(TransContext& Ctx, const TransParams& P, int64_t Units) {
  return DecimalText(Units, Decimals(Ctx, P));
}

LiveTable& Table(TransContext& Ctx, const char* Name) {
  LiveTable* table = Ctx.M.FindTable(Name);
  // An absent table is a fault in the market's set-up, not in what the user sent, so it throws
  // rather than returning a refusal.
  if (!table) throw std::logic_error(std::string("the market has no ") + Name + " table");
  return *table;
}

// Empty when there is no BOARDS table, no such board or no value in the field; the callers' tests
// then fail and the deal is refused.
std::string BoardField(TransContext& Ctx, const std::string& Board, const char* Field) {
  const LiveTable* boards = Ctx.M.FindTable("BOARDS");
  for (size_t i = 0; boards && i < boards->Rows.size(); ++i)
    if (RowText(*boards, i, "BOARDID") == Board) return RowText(*boards, i, Field);
  return {};
}

uint32_t BoardMethods(TransContext& Ctx, const std::string& Board) {
  // An empty or unreadable field becomes 0, which has no method bit set, so an unknown board
  // permits neither kind of deal.
  return uint32_t(Whole(BoardField(Ctx, Board, "ORDERMETHODS")));
}

bool KnownFirm(TransContext& Ctx, const std::string& Firm) {
  const LiveTable* firms = Ctx.M.FindTable("FIRMS");
  for (size_t i = 0; firms && i < firms->Rows.size(); ++i)
    if (RowText(*firms, i, "FIRMID") == Firm) return true;
  return false;
}

// The user a deal is entered for: the caller, or for an OPR_ form the firm's
// user the administrator names. Null with the refusal in Refusal.
const UserDef* DealUser(TransContext& Ctx, const TransParams& P, bool ForUser, const std::string& Name,
                        std::optional<Outcome>& Refusal) {
  // The plain form ignores USERFIRMID. Whenever null is returned below, Refusal has been filled,
  // and the callers rely on that when they dereference it.
  if (!ForUser) return &Ctx.User;
  if (!IsAdministratorRole(Ctx.User)) {
    Refusal = Refuse("(9) Transaction " + Name + " is for administrators");
    return nullptr;
  }
  const UserDef* user = Ctx.M.FindUser(P.Text("USERFIRMID"));
  if (!user) Refusal = Refuse("(140) Unknown user " + P.Text("USERFIRMID"));
  return user;
}

// The checks a REPO deal of either kind shares; empty when the deal is good.
std::optional<Outcome> CheckRepoDeal(TransContext& Ctx, const TransParams& P, bool Accepting) {
  const std::string board = P.Text("SECBOARD"), code = P.Text("SECCODE");
  // This comes first because the decimals used for the value and the rate further down are those
  // of this security.
  if (!Ctx.M.Security(board, code)) return Refuse("(104) Unknown security " + board + " " + code);
  // A null ChosenBoards means no selection limits the user.
  if (Ctx.ChosenBoards && !Ctx.ChosenBoards->count(board)) return Refuse("(106) Board " + board + " is not selected");
  const std::string side = P.Text("BUYSELL");
  if (side != "B" && side != "S") return Refuse("(105) Invalid buy/sell sign");
  // An answer needs no CPFIRMID, since EnterBasket takes the partner from the deal being answered.
  if (!Accepting && (P.Text("CPFIRMID").empty() || !KnownFirm(Ctx, P.Text("CPFIRMID"))))
    return Refuse("(130) Unknown counterparty " + P.Text("CPFIRMID"));
  const std::optional<int64_t> value = Units(Ctx, P, "REPOORDERVALUE");
  if (!value || *value <= 0) return Refuse("(151) Invalid REPO value");
  // Only a rate that can't be read is refused here; unlike the value, it gets no test of its sign.
  if (!Units(Ctx, P, "REPORATE")) return Refuse("(152) Invalid REPO rate");
  if (Whole(P.Text("REPOTERM")) <= 0) return Refuse("(153) Invalid REPO term");
  return std::nullopt;
}

std::string NextDealNo(LiveTable& Deals) {
  // The floor makes 700001 the first number in an empty table. Rows numbered 700003 and 700010
  // give 700011, and a row without a readable number counts as 0.
  int64_t last = 700000;
  for (size_t i = 0; i < Deals.Rows.size(); ++i) last = std::max<int64_t>(last, Whole(RowText(Deals, i, "DEALNO")));
  return std::to_string(last + 1);
}

// Expects parameters that CheckRepoDeal has passed. User is the one the deal is entered for, so an
// administrator's form records the named user and firm, not the administrator.
void InsertDeal(TransContext& Ctx, LiveTable& Deals, const UserDef& User, const TransParams& P,
                const std::string& Number, const std::string& Status, const std::string& CpFirm,
                const std::string& Balance) {
  Row values(Deals.Def->Output.size());
  auto put = [&](const char* Field, const std::string& Value) {
    const int f = Deals.Def->OutputIndex(Field);
    // A field the table doesn't define is skipped, and an empty value leaves its cell unset.
    if (f >= 0 && !Value.empty()) values[size_t(f)] = Value;
  };
  put("DEALNO", Number);
  put("DEALTIME", MarketClock::TimeText(Ctx.M.Clock().Now()));
  put("STATUS", Status);
  put("FIRMID", User.Firm);
  put("USERID", User.Id);
  put("CPFIRMID", CpFirm);
  for (const char* field : {"SECBOARD", "SECCODE", "BUYSELL", "ACCOUNT", "TRDACCFIRMID", "MATCHREF", "SETTLECODE",
                            "CLIENTCODE", "BROKERREF", "LSECCODE", "BENCHMARK"})
    put(field, P.Text(field));
  // Going through units writes the amount with the security's own number of decimals, however it
  // was sent. The fallback to 0 isn't reached once CheckRepoDeal has passed.
  put("REPORATE", UnitsText(Ctx, P, Units(Ctx, P, "REPORATE").value_or(0)));
  put("REPOTERM", std::to_string(Whole(P.Text("REPOTERM"))));
  put("REPOVALUE", UnitsText(Ctx, P, Units(Ctx, P, "REPOORDERVALUE").value_or(0)));
  put("REPOBALANCE", Balance);
  Ctx.M.Insert(Deals, std::move(values));
}

Outcome EnterCredit(TransContext& Ctx, const TransParams& P, bool ForUser) {
  const std::string name = ForUser ? "OPR_CREDIT_NEGDEAL" : "CREDIT_NEGDEAL";
  std::optional<Outcome> refusal;
  const UserDef* user = DealUser(Ctx, P, ForUser, name, refusal);
  if (!user) return *refusal;
  if (auto bad = CheckRepoDeal(Ctx, P, false)) return *bad;
  const std::string board = P.Text("SECBOARD");
  // Both must hold: the board belongs to the CRED market and its methods include the bit.
  if (BoardField(Ctx, board, "MARKETID") != "CRED" || !(BoardMethods(Ctx, board) & kExternalRepo))
    return Refuse("(109) Credit deals are not allowed on board " + board);
  LiveTable& deals = Table(Ctx, "NEGDEALS");
  const std::string number = NextDealNo(deals);
  // A new deal starts with its whole value as the balance.
  InsertDeal(Ctx, deals, *user, P, number, "O", P.Text("CPFIRMID"),
             UnitsText(Ctx, P, Units(Ctx, P, "REPOORDERVALUE").value_or(0)));
  return {0, "(0) Credit deal " + number + " entered", {{"DEALNO", number}}};
}

// A basket deal, or the answer to one addressed to the user's firm: the answer
// may take part of the deal's REPO value left, never more.
Outcome EnterBasket(TransContext& Ctx, const TransParams& P, bool ForUser) {
  const std::string name = ForUser ? "OPR_BKT_REPO_NEGDEAL" : "BKT_REPO_NEGDEAL";
  std::optional<Outcome> refusal;
  const UserDef* user = DealUser(Ctx, P, ForUser, name, refusal);
  if (!user) return *refusal;
  // Empty, "0" and text that is no whole number all mean a new deal, not an answer.
  const bool accepting = !P.Text("ACCEPTEDORDERNO").empty() && Whole(P.Text("ACCEPTEDORDERNO")) != 0;
  if (auto bad = CheckRepoDeal(Ctx, P, accepting)) return *bad;
  const std::string board = P.Text("SECBOARD");
  if ((BoardMethods(Ctx, board) & kBasketRepo) != kBasketRepo)
    return Refuse("(109) REPO with basket deals are not allowed on board " + board);
  // The collateral is optional, but when named it must exist on the deal's own board.
  const std::string collateral = P.Text("LSECCODE");
  if (!collateral.empty() && !Ctx.M.Security(board, collateral))
    return Refuse("(104) Unknown collateral security " + board + " " + collateral);
  const int64_t value = Units(Ctx, P, "REPOORDERVALUE").value_or(0);
  LiveTable& deals = Table(Ctx, "NEGDEALS");
  if (!accepting) {
    const std::string number = NextDealNo(deals);
    InsertDeal(Ctx, deals, *user, P, number, "O", P.Text("CPFIRMID"), UnitsText(Ctx, P, value));
    return {0, "(0) REPO with basket deal " + number + " entered", {{"DEALNO", number}}};
  }
  const int64_t accepted = Whole(P.Text("ACCEPTEDORDERNO"));
  for (size_t i = 0; i < deals.Rows.size(); ++i) {
    // Compared as numbers, so the way either side writes the deal number doesn't matter.
    if (Whole(RowText(deals, i, "DEALNO")) != accepted) continue;
    const std::string acceptedText = std::to_string(accepted);
    // A deal addressed to another firm gets the same answer as an inactive one.
    if (RowText(deals, i, "CPFIRMID") != user->Firm || !Active(RowText(deals, i, "STATUS")))
      return Refuse("(131) Deal " + acceptedText + " is not active");
    if (RowText(deals, i, "SECBOARD") != board || RowText(deals, i, "SECCODE") != P.Text("SECCODE"))
      return Refuse("(133) Deal " + acceptedText + " is on another security");
    if (RowText(deals, i, "BUYSELL") == P.Text("BUYSELL"))
      return Refuse("(105) The answer to deal " + acceptedText + " goes the other way");
    // Compared in units of the security's last decimal, as the values travel.
    const int decimals = Decimals(Ctx, P);
    std::string leftText = RowText(deals, i, "REPOBALANCE");
    // A row without a balance counts as untouched, with its full value left.
    if (leftText.empty()) leftText = RowText(deals, i, "REPOVALUE");
    const std::optional<Decimal> left = ParseDecimal(leftText);
    // With 1000.00 left, two decimals and 400.00 taken, 100000 - 40000 leaves 60000, or 600.00. An
    // unreadable balance counts as 0, so the next test refuses any answer to it.
    const int64_t rest = (left ? Rescale(*left, decimals) : 0) - value;
    // The last refusal, placed before the first write, so a refused answer leaves the deal as it
    // was.
    if (rest < 0) return Refuse("(154) The REPO value is above what deal " + acceptedText + " has left");
    const std::string partner = RowText(deals, i, "FIRMID");
    Ctx.M.Set(deals, i, "REPOBALANCE", Cell(DecimalText(rest, decimals)));
    // Only a balance of exactly zero closes the deal; otherwise its status stays and it can be
    // answered again.
    if (rest == 0) Ctx.M.Set(deals, i, "STATUS", Cell(std::string("M")));
    const std::string number = NextDealNo(deals);
    // The answer gets a row and number of its own, already "M" with nothing left, and names the
    // first deal's firm as its counterparty.
    InsertDeal(Ctx, deals, *user, P, number, "M", partner, DecimalText(0, decimals));
    return {0,
            "(0) Deal " + acceptedText + " accepted for " + DecimalText(value, decimals) + ", " +
                DecimalText(rest, decimals) + " left",
            {{"DEALNO", number}}};
  }
  return Refuse("(132) Deal " + std::to_string(accepted) + " not found");
}

bool ForAccountKnown(TransContext& Ctx, const std::string& Value) {
  // The session's own interface decides if there is one, otherwise the market's.
  const InterfaceDef& iface = Ctx.Iface ? *Ctx.Iface : Ctx.M.Iface();
  for (const EnumDef& e : iface.Enums)
    if (e.Name == "TExtTradeForAccount") {
      for (const EnumConst& constant : e.Consts)
        if (constant.Id == Value) return true;
      return false;
    }
  // Without that enumeration there is no list to check against, so any non-empty value passes.
  return !Value.empty();
}

Outcome RegisterExtTrade(TransContext& Ctx, const TransParams& P) {
  const std::string board = P.Text("SECBOARD"), code = P.Text("SECCODE");
  if (!Ctx.M.Security(board, code)) return Refuse("(104) Unknown security " + board + " " + code);
  const std::string side = P.Text("BUYSELL");
  if (side != "B" && side != "S") return Refuse("(105) Invalid buy/sell sign");
  const std::optional<int64_t> price = Units(Ctx, P, "LPRICE");
  if (!price || *price <= 0) return Refuse("(108) Invalid price");
  if (Whole(P.Text("LQTY")) <= 0) return Refuse("(107) Invalid quantity");
  if (!ForAccountKnown(Ctx, P.Text("FORACCOUNT"))) return Refuse("(2) Invalid parameters: FORACCOUNT");
  const std::string large = P.Text("LARGETRADE");
  if (large != "Y" && large != "N") return Refuse("(2) Invalid parameters: LARGETRADE");
  // Only a large trade settles on a date of its own.
  if ((large == "Y") != !P.Text("SETTLEDATE").empty()) return Refuse("(2) Invalid parameters: SETTLEDATE");
  LiveTable& trades = Table(Ctx, "EXT_TRADES");
  // The first trade in an empty table becomes 9100001.
  int64_t last = 9100000;
  for (size_t i = 0; i < trades.Rows.size(); ++i) last = std::max<int64_t>(last, Whole(RowText(trades, i, "TRADENO")));
  const std::string number = std::to_string(last + 1);
  Row values(trades.Def->Output.size());
  auto put = [&](const char* Field, const std::string& Value) {
    const int f = trades.Def->OutputIndex(Field);
    if (f >= 0 && !Value.empty()) values[size_t(f)] = Value;
  };
  put("TRADENO", number);
  put("TRADETIME", MarketClock::TimeText(Ctx.M.Clock().Now()));
  // There is no form for another user here, so the trade is always the caller's own.
  put("FIRMID", Ctx.User.Firm);
  put("USERID", Ctx.User.Id);
  put("PRICE", UnitsText(Ctx, P, *price));
  put("QUANTITY", std::to_string(Whole(P.Text("LQTY"))));
  for (const char* field : {"SECBOARD", "SECCODE", "BUYSELL", "CURRCODE", "SETTLECODE", "FORACCOUNT", "LARGETRADE",
                            "SETTLEDATE", "BROKERREF"})
    put(field, P.Text(field));
  Ctx.M.Insert(trades, std::move(values));
  return {0, "(0) Over-the-counter trade " + number + " registered", {{"TRADENO", number}}};
}

const HandlerSource kSwapCreditBktSource("swap_credit_bkt.cpp", [] {
  // The four deal forms share two functions; the last argument selects the administrator's form.
  RegisterTransaction("CREDIT_NEGDEAL", [](TransContext& C, const TransParams& P) { return EnterCredit(C, P, false); },
                      {"DEALNO"});
  RegisterTransaction("OPR_CREDIT_NEGDEAL",
                      [](TransContext& C, const TransParams& P) { return EnterCredit(C, P, true); }, {"DEALNO"});
  RegisterTransaction("BKT_REPO_NEGDEAL", [](TransContext& C, const TransParams& P) { return EnterBasket(C, P, false); },
                      {"DEALNO"});
  RegisterTransaction("OPR_BKT_REPO_NEGDEAL",
                      [](TransContext& C, const TransParams& P) { return EnterBasket(C, P, true); }, {"DEALNO"});
  RegisterTransaction("EXT_TRADE", RegisterExtTrade, {"TRADENO"});
});

}  // namespace
}  // namespace sim
