// RPS negotiated deals beyond an offer at a price to one firm: a deal to all
// firms ("*Всем"), at the counterparty's price (no PRICE), by amount on the
// boards that take deals by value (0x400000), the answer to a quote
// (ACCEPTEDQUOTENO kept with the deal) and the acceptance of a received deal
// (ACCEPTEDORDERNO: both deals matched "M", a negotiated trade "N" for each
// side). NEGDEAL and OPR_NEGDEAL (for the firm's user USERFIRMID) are
// extended; the plain offer stays with their owners. COMPLEX_NEGDEAL is a deal
// between two accounts, the counterparty's given as CPACCOUNT.
#include "handlers/registry.h"

#include <string>

namespace sim {
namespace {

// "*Всем" in Windows-1251, as the parameter string carries it.
const std::string kToAll = "*\xC2\xF1\xE5\xEC";
// Bit of a board's ORDERMETHODS that every deal entered here needs; a board without it is refused
// with (109).
constexpr uint32_t kRpsDeals = 0x4;
// Bit needed on top of the previous one only when a deal gives VALUE and no quantity.
constexpr uint32_t kDealsByValue = 0x400000;

// Reads a whole number leniently: the callers take 0 as absent or invalid, so this never has to
// report an error.
int64_t Number(const std::string& Text) {
  try {
    // The leading zero makes empty text parse as 0. It also turns signed text into 0, since "-5"
    // becomes "0-5" and parsing stops at the minus, so the result is never negative.
    return std::stoll("0" + Text);
  } catch (const std::exception&) {
    return 0;  // not a number: none given
  }
}

// Used for checking only: the callers refuse anything not above zero, which covers both the 0 of
// empty text and the -1 of unreadable text. The tables get the parameter's original text, so no
// rounding of a double reaches them.
double Amount(const std::string& Text) {
  try {
    return Text.empty() ? 0 : std::stod(Text);
  } catch (const std::exception&) {
    return -1;  // not a number: refused as an invalid amount
  }
}

// An unknown board or an absent BOARDS table gives 0, which has no method bit set, so the callers
// refuse the deal without a separate check.
uint32_t MethodsOf(Market& M, const std::string& Board) {
  const LiveTable* boards = M.FindTable("BOARDS");
  // The table pointer is tested in the loop condition, so an absent table simply means no passes.
  for (size_t i = 0; boards && i < boards->Rows.size(); ++i)
    if (RowText(*boards, i, "BOARDID") == Board) return uint32_t(Number(RowText(*boards, i, "ORDERMETHODS")));
  return 0;
}

// Without a FIRMS table no firm exists, and a deal naming one is refused with (130).
bool FirmExists(Market& M, const std::string& Firm) {
  const LiveTable* firms = M.FindTable("FIRMS");
  for (size_t i = 0; firms && i < firms->Rows.size(); ++i)
    if (RowText(*firms, i, "FIRMID") == Firm) return true;
  return false;
}

// A market without the table is a set-up error and not the user's, hence an exception where bad
// parameters get a refusal.
LiveTable& DealTable(Market& M) {
  LiveTable* table = M.FindTable("NEGDEALS");
  if (!table) throw std::logic_error("the market has no NEGDEALS table");
  return *table;
}

// One above the highest number in the table: 700001 when it is empty, 700006 when the highest is
// 700005. Nothing is reserved, so the caller must insert its row before another number is asked
// for.
std::string NewDealNo(const LiveTable& Deals) {
  int64_t last = 700000;
  for (size_t i = 0; i < Deals.Rows.size(); ++i) last = std::max(last, Number(RowText(Deals, i, "DEALNO")));
  return std::to_string(last + 1);
}

// Writes Values into a new row of Table by field name; empty values stay null.
size_t InsertRow(Market& M, LiveTable& Table, const std::vector<std::pair<const char*, std::string>>& Values) {
  Row row(Table.Def->Output.size());
  for (const auto& [field, value] : Values) {
    const int f = Table.Def->OutputIndex(field);
    // A field the table does not define is skipped, so callers can list the same fields whatever
    // columns the market's table has.
    if (f >= 0 && !value.empty()) row[size_t(f)] = value;
  }
  return M.Insert(Table, std::move(row));
}

// The statuses in which a received deal can still be accepted. Matching sets "M", which is not
// among them, so one deal cannot be accepted twice.
bool IsActive(const std::string& Status) { return Status == "O" || Status == "E" || Status == "T"; }

// The received deal Number answers when it is still open, was sent to the
// user's firm (or to all) by another firm, on the same security, the other way.
std::optional<size_t> AnsweredDeal(const LiveTable& Deals, int64_t Number, const std::string& Firm,
                                   const TransParams& P) {
  for (size_t i = 0; i < Deals.Rows.size(); ++i) {
    // The parameter Number hides the function of the same name, hence the qualified call.
    if (sim::Number(RowText(Deals, i, "DEALNO")) != Number) continue;
    const std::string cp = RowText(Deals, i, "CPFIRMID");
    const bool addressed = cp == Firm || cp == kToAll;
    const bool opposite = RowText(Deals, i, "BUYSELL") != P.Text("BUYSELL");
    // The firm test keeps a firm from accepting its own deal, which an offer to all would
    // otherwise allow because it is addressed to everyone.
    if (IsActive(RowText(Deals, i, "STATUS")) && addressed && RowText(Deals, i, "FIRMID") != Firm && opposite &&
        RowText(Deals, i, "SECBOARD") == P.Text("SECBOARD") && RowText(Deals, i, "SECCODE") == P.Text("SECCODE"))
      return i;
    // The first row with the number decides; once it fails a condition, later rows are not tried.
    return std::nullopt;
  }
  return std::nullopt;
}

// Returns nothing to leave the transaction to its owner, or an outcome once the deal is one of the
// extended forms. Owner is the user whose firm and id the deal carries, which need not be the
// sender. All checks on the parameters and on the accepted deal come before the first insert, so a
// refusal leaves the tables unchanged.
std::optional<Outcome> EnterDeal(TransContext& Ctx, const TransParams& P, const UserDef& Owner) {
  const bool accepting = Number(P.Text("ACCEPTEDORDERNO")) > 0;
  const bool answersQuote = Number(P.Text("ACCEPTEDQUOTENO")) > 0;
  const bool toAll = P.Text("CPFIRMID") == kToAll;
  const bool noPrice = P.Text("PRICE").empty();
  // Quantity wins when both are given: QUANTITY 0 with VALUE 50000 is a deal by amount, QUANTITY
  // 10 with VALUE 50000 is not.
  const bool byValue = Number(P.Text("QUANTITY")) == 0 && !P.Text("VALUE").empty();
  if (!accepting && !answersQuote && !toAll && !noPrice && !byValue) return std::nullopt;  // the owner's plain offer

  const std::string board = P.Text("SECBOARD"), code = P.Text("SECCODE"), side = P.Text("BUYSELL");
  if (!Ctx.M.Security(board, code)) return Refuse("(104) Unknown security " + board + " " + code);
  // A null ChosenBoards sets no limit on the boards.
  if (Ctx.ChosenBoards && !Ctx.ChosenBoards->count(board)) return Refuse("(106) Board " + board + " is not selected");
  const uint32_t methods = MethodsOf(Ctx.M, board);
  if (!(methods & kRpsDeals)) return Refuse("(109) Negotiated deals are not allowed on board " + board);
  if (side != "B" && side != "S") return Refuse("(105) Invalid buy/sell sign");
  const std::string counterparty = P.Text("CPFIRMID");
  // The mark for all firms is not a firm's identifier, so it skips the lookup.
  if (!toAll && !FirmExists(Ctx.M, counterparty)) return Refuse("(130) Unknown counterparty " + counterparty);
  // A missing price is valid here and means the counterparty's price; only a price that was given
  // is checked.
  if (!noPrice && Amount(P.Text("PRICE")) <= 0) return Refuse("(108) Invalid price");
  if (byValue && (!(methods & kDealsByValue) || Amount(P.Text("VALUE")) <= 0))
    return Refuse("(110) Invalid amount");
  if (!byValue && Number(P.Text("QUANTITY")) <= 0) return Refuse("(107) Invalid quantity");

  LiveTable& deals = DealTable(Ctx.M);
  std::optional<size_t> answered;
  if (accepting) {
    answered = AnsweredDeal(deals, Number(P.Text("ACCEPTEDORDERNO")), Owner.Firm, P);
    if (!answered) return Refuse("(133) Deal " + P.Text("ACCEPTEDORDERNO") + " cannot be accepted");
  }
  const std::string number = NewDealNo(deals);
  // A deal by amount leaves QUANTITY and BALANCE null. Otherwise the number is written afresh, so
  // "010" is stored as "10".
  const std::string quantity = byValue ? std::string() : std::to_string(Number(P.Text("QUANTITY")));
  // An accepting deal is entered already matched with nothing left open; any other starts open
  // with its whole quantity as balance.
  InsertRow(Ctx.M, deals,
            {{"DEALNO", number}, {"DEALTIME", MarketClock::TimeText(Ctx.M.Clock().Now())},
             {"STATUS", accepting ? "M" : "O"}, {"FIRMID", Owner.Firm}, {"USERID", Owner.Id},
             {"CPFIRMID", counterparty}, {"SECBOARD", board}, {"SECCODE", code}, {"BUYSELL", side},
             {"ACCOUNT", P.Text("ACCOUNT")}, {"PRICE", P.Text("PRICE")}, {"QUANTITY", quantity},
             {"BALANCE", accepting ? "0" : quantity}, {"VALUE", P.Text("VALUE")}, {"MATCHREF", P.Text("MATCHREF")},
             {"SETTLECODE", P.Text("SETTLECODE")}, {"CLIENTCODE", P.Text("CLIENTCODE")},
             {"BROKERREF", P.Text("BROKERREF")}, {"ACCEPTEDQUOTENO", answersQuote ? P.Text("ACCEPTEDQUOTENO") : ""}});
  if (accepting) {
    // The deals matched: one negotiated trade, a row for each side's firm.
    const size_t theirs = *answered;
    // The trade takes its price and lots from the received deal, so both sides' rows agree. The
    // balance must be read before it is set to 0 below.
    const std::string price = RowText(deals, theirs, "PRICE");
    const std::string lots = RowText(deals, theirs, "BALANCE");
    Ctx.M.Set(deals, theirs, "STATUS", Cell("M"));
    Ctx.M.Set(deals, theirs, "BALANCE", Cell("0"));
    LiveTable* trades = Ctx.M.FindTable("TRADES");
    if (!trades) throw std::logic_error("the market has no TRADES table");
    // Taken once, because the two rows are sides of one trade and share its number.
    const std::string trade = std::to_string(Ctx.M.NextTradeNo());
    const std::string now = MarketClock::TimeText(Ctx.M.Clock().Now());
    // The accepting side's row. Its counterparty comes from the received deal and its ORDERNO is
    // the new deal's number.
    InsertRow(Ctx.M, *trades,
              {{"TRADENO", trade}, {"BUYSELL", side}, {"TRADETIME", now}, {"TRADETYPE", "N"}, {"SECBOARD", board},
               {"SECCODE", code}, {"ORDERNO", number}, {"PRICE", price}, {"QUANTITY", lots},
               {"ACCOUNT", P.Text("ACCOUNT")}, {"FIRMID", Owner.Firm}, {"USERID", Owner.Id},
               {"CPFIRMID", RowText(deals, theirs, "FIRMID")}, {"SETTLECODE", P.Text("SETTLECODE")}});
    // The mirror row, filled from the received deal. CPFIRMID names the firm that accepted, even
    // where the deal itself was addressed to all.
    InsertRow(Ctx.M, *trades,
              {{"TRADENO", trade}, {"BUYSELL", RowText(deals, theirs, "BUYSELL")}, {"TRADETIME", now},
               {"TRADETYPE", "N"}, {"SECBOARD", board}, {"SECCODE", code},
               {"ORDERNO", RowText(deals, theirs, "DEALNO")}, {"PRICE", price}, {"QUANTITY", lots},
               {"ACCOUNT", RowText(deals, theirs, "ACCOUNT")}, {"FIRMID", RowText(deals, theirs, "FIRMID")},
               {"USERID", RowText(deals, theirs, "USERID")}, {"CPFIRMID", Owner.Firm},
               {"SETTLECODE", RowText(deals, theirs, "SETTLECODE")}});
  }
  return Outcome{0, "(0) Deal " + number + (accepting ? " matched" : " entered"), {{"DEALNO", number}}};
}

std::optional<Outcome> EnterOwnDeal(TransContext& Ctx, const TransParams& P) { return EnterDeal(Ctx, P, Ctx.User); }

// Passes the user named in USERFIRMID as the owner, so the deal and its trade carry that user's
// firm and id instead of the administrator's. An unknown user is left to the transaction's owner
// as well.
std::optional<Outcome> EnterDealForUser(TransContext& Ctx, const TransParams& P) {
  if (!IsAdministratorRole(Ctx.User)) return std::nullopt;  // the owner refuses it
  const UserDef* user = Ctx.M.FindUser(P.Text("USERFIRMID"));
  if (!user) return std::nullopt;
  return EnterDeal(Ctx, P, *user);
}

// Stricter than the extended forms: a listed counterparty, both accounts, a price and a quantity
// are all required, and the deal is only entered as open, never matched here.
Outcome EnterComplexDeal(TransContext& Ctx, const TransParams& P) {
  const std::string board = P.Text("SECBOARD"), code = P.Text("SECCODE"), side = P.Text("BUYSELL");
  if (!Ctx.M.Security(board, code)) return Refuse("(104) Unknown security " + board + " " + code);
  if (!(MethodsOf(Ctx.M, board) & kRpsDeals)) return Refuse("(109) Negotiated deals are not allowed on board " + board);
  if (side != "B" && side != "S") return Refuse("(105) Invalid buy/sell sign");
  if (!FirmExists(Ctx.M, P.Text("CPFIRMID"))) return Refuse("(130) Unknown counterparty " + P.Text("CPFIRMID"));
  if (P.Text("ACCOUNT").empty() || P.Text("CPACCOUNT").empty()) return Refuse("(134) Both accounts must be given");
  if (Amount(P.Text("PRICE")) <= 0) return Refuse("(108) Invalid price");
  if (Number(P.Text("QUANTITY")) <= 0) return Refuse("(107) Invalid quantity");
  LiveTable& deals = DealTable(Ctx.M);
  const std::string number = NewDealNo(deals);
  InsertRow(Ctx.M, deals,
            {{"DEALNO", number}, {"DEALTIME", MarketClock::TimeText(Ctx.M.Clock().Now())}, {"STATUS", "O"},
             {"FIRMID", Ctx.User.Firm}, {"USERID", Ctx.User.Id}, {"CPFIRMID", P.Text("CPFIRMID")},
             {"SECBOARD", board}, {"SECCODE", code}, {"BUYSELL", side}, {"ACCOUNT", P.Text("ACCOUNT")},
             {"PRICE", P.Text("PRICE")}, {"QUANTITY", P.Text("QUANTITY")}, {"BALANCE", P.Text("QUANTITY")},
             {"MATCHREF", P.Text("MATCHREF")}, {"SETTLECODE", P.Text("SETTLECODE")},
             {"CLIENTCODE", P.Text("CLIENTCODE")}, {"BROKERREF", P.Text("BROKERREF")}});
  return {0, "(0) Deal " + number + " entered", {{"DEALNO", number}}};
}

// The two extended handlers may decline by returning nothing, while COMPLEX_NEGDEAL is registered
// outright and so has to answer every request itself.
const HandlerSource kRpsNegdealSource("rps_negdeal.cpp", [] {
  ExtendTransaction("NEGDEAL", 112, EnterOwnDeal);
  ExtendTransaction("OPR_NEGDEAL", 112, EnterDealForUser);
  RegisterTransaction("COMPLEX_NEGDEAL", EnterComplexDeal, {"DEALNO"});
});

}  // namespace
}  // namespace sim
