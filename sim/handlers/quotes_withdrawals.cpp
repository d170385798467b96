// Legacy quotes and withdrawals by condition. QUOTE rests an RPS quote on a
// board of quotes ("Y" in WITHDRAWFLAG first withdraws the firm's active
// quotes of the same security and direction), EXT_REPO_QUOTE an external REPO
// quote by its REPO value, its lots or both; WD_QUOTE withdraws the firm's
// active quotes that match the board, security, direction, settlement code,
// trader and number given. WD_NEGDEAL gets the trader and the firm besides
// what its owner matches: the deal's user, and the counterparty (the deal's
// sender when received deals are rejected, its receiver when sent deals are
// withdrawn, its own firm for an administrator). The scenario word "negdeal"
// adds a deal with the fields it names, so that a test shapes the deals to
// withdraw without changing the market's standing rows.
#include "handlers/registry.h"
#include "library/session.h"

#include <string>

namespace sim {
namespace {

constexpr uint32_t kRpsQuotes = 0x10000;
constexpr uint32_t kExtRepoQuotes = 0x10000000;
// Numbers of the quotes this source enters; the standing rows keep below.
constexpr int64_t kFirstQuoteNo = 820001;

bool ActiveStatus(const std::string& Status) { return Status == "O"; }

uint32_t QuoteBoardMethods(TransContext& Ctx, const std::string& Board, bool& Known) {
  const LiveTable* boards = Ctx.M.FindTable("BOARDS");
  Known = false;
  for (size_t i = 0; boards && i < boards->Rows.size(); ++i)
    if (RowText(*boards, i, "BOARDID") == Board) {
      Known = true;
      const auto methods = ParseDecimal(RowText(*boards, i, "ORDERMETHODS"));
      return methods ? uint32_t(methods->Mantissa) : 0;
    }
  return 0;
}

// The parameter as the table keeps it: Float fields at the security's decimals.
Cell Decoded(const TransParams& P, const char* Name, int Decimals) {
  const int f = P.Def().InputIndex(Name);
  if (f < 0) return std::nullopt;
  return DecodeFieldValue(P.Def().Input[size_t(f)], P.Text(Name), Decimals);
}

bool Positive(const Cell& Value) {
  const auto d = Value ? ParseDecimal(*Value) : std::nullopt;
  return d && d->Mantissa > 0;
}

LiveTable& Quotes(TransContext& Ctx) {
  LiveTable* table = Ctx.M.FindTable("QUOTES");
  if (!table) throw std::logic_error("the market has no QUOTES table");
  return *table;
}

// The board and security of a quote: known, of the board's kind, and a side.
std::optional<Outcome> CheckQuote(TransContext& Ctx, const TransParams& P, uint32_t Kind, const SecurityInfo*& Sec) {
  const std::string board = P.Text("SECBOARD"), code = P.Text("SECCODE");
  bool known = false;
  const uint32_t methods = QuoteBoardMethods(Ctx, board, known);
  if (!known) return Refuse("(106) Unknown board " + board);
  if (!(methods & Kind)) return Refuse("(109) Quotes of this kind are not allowed on board " + board);
  Sec = Ctx.M.Security(board, code);
  if (!Sec) return Refuse("(104) Unknown security " + board + " " + code);
  const std::string side = P.Text("BUYSELL");
  if (side != "B" && side != "S") return Refuse("(105) Invalid buy/sell sign");
  return std::nullopt;
}

int WithdrawQuotes(TransContext& Ctx, const std::function<bool(const LiveTable&, size_t)>& Matches) {
  LiveTable& quotes = Quotes(Ctx);
  int withdrawn = 0;
  for (size_t i = 0; i < quotes.Rows.size(); ++i) {
    if (!ActiveStatus(RowText(quotes, i, "STATUS")) || !Matches(quotes, i)) continue;
    Ctx.M.Set(quotes, i, "STATUS", Cell("W"));
    ++withdrawn;
  }
  return withdrawn;
}

Outcome RestQuote(TransContext& Ctx, const TransParams& P, const std::vector<std::pair<const char*, Cell>>& Fields) {
  LiveTable& quotes = Quotes(Ctx);
  int64_t last = kFirstQuoteNo - 1;
  for (size_t i = 0; i < quotes.Rows.size(); ++i)
    if (const auto no = ParseDecimal(RowText(quotes, i, "QUOTENO")); no && no->Mantissa >= kFirstQuoteNo)
      last = std::max(last, no->Mantissa);
  const std::string number = std::to_string(last + 1);
  Row values(quotes.Def->Output.size());
  auto put = [&](const char* Field, const Cell& Value) {
    const int f = quotes.Def->OutputIndex(Field);
    if (f >= 0 && Value && !Value->empty()) values[size_t(f)] = Value;
  };
  put("QUOTENO", number);
  put("STATUS", "O");
  put("FIRMID", Ctx.User.Firm);
  put("USERID", Ctx.User.Id);
  for (const char* field : {"SECBOARD", "SECCODE", "BUYSELL", "SETTLECODE"}) put(field, P.Text(field));
  for (const auto& [field, value] : Fields) put(field, value);
  Ctx.M.Insert(quotes, std::move(values));
  return {0, "(0) Quote " + number + " entered", {{"QUOTENO", number}}};
}

// The principal interface's QUOTE; the auxiliary service's own QUOTE, a
// request for quotes, is left to whoever takes that service's transactions.
bool PrincipalInterface(const TransContext& Ctx) { return !Ctx.Iface || Ctx.Iface == &Ctx.M.Iface(); }

std::optional<Outcome> EnterRpsQuote(TransContext& Ctx, const TransParams& P) {
  if (!PrincipalInterface(Ctx)) return std::nullopt;
  const SecurityInfo* sec = nullptr;
  if (auto refused = CheckQuote(Ctx, P, kRpsQuotes, sec)) return *refused;
  const Cell price = Decoded(P, "PRICE", sec->Decimals);
  if (!Positive(price)) return Refuse("(108) Invalid price");
  const Cell quantity = Decoded(P, "QUANTITY", 0);
  if (!Positive(quantity)) return Refuse("(107) Invalid quantity");
  const std::string withdraw = P.Text("WITHDRAWFLAG");
  if (withdraw != "Y" && withdraw != "N") return Refuse("(2) Invalid parameters: WITHDRAWFLAG");
  if (withdraw == "Y")
    WithdrawQuotes(Ctx, [&](const LiveTable& T, size_t I) {
      return RowText(T, I, "FIRMID") == Ctx.User.Firm && RowText(T, I, "SECBOARD") == P.Text("SECBOARD") &&
             RowText(T, I, "SECCODE") == P.Text("SECCODE") && RowText(T, I, "BUYSELL") == P.Text("BUYSELL");
    });
  return RestQuote(Ctx, P, {{"PRICE", price}, {"QUANTITY", quantity}, {"BALANCE", quantity}});
}

Outcome EnterExtRepoQuote(TransContext& Ctx, const TransParams& P) {
  const SecurityInfo* sec = nullptr;
  if (auto refused = CheckQuote(Ctx, P, kExtRepoQuotes, sec)) return *refused;
  const Cell value = Decoded(P, "REPOORDERVALUE", 0);
  const Cell quantity = Decoded(P, "QUANTITY", 0);
  if (!Positive(value) && !Positive(quantity)) return Refuse("(107) A REPO value or a quantity is required");
  return RestQuote(Ctx, P,
                   {{"QUANTITY", quantity},
                    {"BALANCE", quantity},
                    {"ORIGINREPOVALUE", value},
                    {"ORIGINQUANTITY", quantity},
                    {"ORIGINDISCOUNT", Decoded(P, "STARTDISCOUNT", 0)},
                    {"REPORATE", Decoded(P, "REPORATE", 0)},
                    {"REPOTERM", Decoded(P, "REPOTERM", 0)}});
}

Outcome WithdrawQuotesMatching(TransContext& Ctx, const TransParams& P) {
  const std::string firm = P.Text("FIRMID");
  const bool administrator = IsAdministratorRole(Ctx.User);
  if (!firm.empty() && firm != Ctx.User.Firm && !administrator) return Refuse("(110) Quote not found");
  const std::string owner = firm.empty() ? Ctx.User.Firm : firm;
  const auto number = ParseDecimal(P.Text("QUOTENO"));
  const int withdrawn = WithdrawQuotes(Ctx, [&](const LiveTable& T, size_t I) {
    auto differs = [&](const char* Param, const char* Field) {
      const std::string want = P.Text(Param);
      return !want.empty() && want != RowText(T, I, Field);
    };
    if (RowText(T, I, "FIRMID") != owner) return false;
    if (number && number->Mantissa != 0 && std::to_string(number->Mantissa) != RowText(T, I, "QUOTENO")) return false;
    return !differs("SECBOARD", "SECBOARD") && !differs("SECCODE", "SECCODE") && !differs("BUYSELL", "BUYSELL") &&
           !differs("SETTLECODE", "SETTLECODE") && !differs("TRADERID", "USERID");
  });
  return {0, "(0) " + std::to_string(withdrawn) + " quote(s) withdrawn", {}};
}

// WD_NEGDEAL narrowed by the trader or the firm; without either the owner
// answers alone.
std::optional<Outcome> WithdrawDealsOfTraderOrFirm(TransContext& Ctx, const TransParams& P) {
  const std::string user = P.Text("USERID"), firm = P.Text("FIRMID");
  if (user.empty() && firm.empty()) return std::nullopt;
  const std::string sentRecv = P.Text("SENTRECV");
  if (!sentRecv.empty() && sentRecv != "S" && sentRecv != "R") return Refuse("(2) Invalid parameters: SENTRECV");
  const bool received = sentRecv == "R";
  const bool anyDeal = sentRecv.empty() && IsAdministratorRole(Ctx.User);
  LiveTable* deals = Ctx.M.FindTable("NEGDEALS");
  if (!deals) throw std::logic_error("the market has no NEGDEALS table");
  const auto number = ParseDecimal(P.Text("DEALNO"));
  int withdrawn = 0;
  for (size_t i = 0; i < deals->Rows.size(); ++i) {
    auto field = [&](const char* Name) { return RowText(*deals, i, Name); };
    auto wanted = [&](const char* Param, const std::string& Have) {
      const std::string want = P.Text(Param);
      return want.empty() || want == Have;
    };
    if (!anyDeal && field(received ? "CPFIRMID" : "FIRMID") != Ctx.User.Firm) continue;
    const std::string counterparty = anyDeal ? field("FIRMID") : field(received ? "FIRMID" : "CPFIRMID");
    if (!wanted("FIRMID", counterparty) || !wanted("USERID", field("USERID"))) continue;
    if (!wanted("SECBOARD", field("SECBOARD")) || !wanted("SECCODE", field("SECCODE")) ||
        !wanted("BUYSELL", field("BUYSELL")) || !wanted("BOARDID", field("SECBOARD")))
      continue;
    if (number && std::to_string(number->Mantissa) != field("DEALNO")) continue;
    const std::string status = field("STATUS");
    if (status != "E" && status != "O" && status != "Q" && status != "T") continue;
    Ctx.M.Set(*deals, i, "STATUS", Cell(received ? "C" : "W"));
    ++withdrawn;
  }
  return Outcome{0, "(0) " + std::to_string(withdrawn) + " deal(s) withdrawn", {}};
}

// "negdeal DEALNO=.. FIRMID=.. CPFIRMID=.. SECBOARD=.. ...": one active deal.
std::string AddDeal(const std::vector<std::string>& Args, ScenarioContext& Ctx) {
  const auto state = Ctx.CurrentMarket();
  Market& m = state->M;
  std::lock_guard<std::mutex> lock(m.Mutex());
  LiveTable* deals = m.FindTable("NEGDEALS");
  if (!deals) return "negdeal: the market has no NEGDEALS table";
  Row values(deals->Def->Output.size());
  auto put = [&](const std::string& Field, const std::string& Value) {
    const int f = deals->Def->OutputIndex(Field);
    if (f < 0) return false;
    values[size_t(f)] = Value;
    return true;
  };
  put("STATUS", "O");
  put("DEALTIME", MarketClock::TimeText(m.Clock().Now()));
  for (const std::string& arg : Args) {
    const auto [key, value] = ScenarioArg(arg);
    if (!put(key, value)) return "negdeal: NEGDEALS has no field " + key;
  }
  if (!values[size_t(deals->Def->OutputIndex("DEALNO"))]) return "negdeal needs DEALNO=";
  if (m.Find(*deals, values)) return "negdeal: the deal exists";
  m.Insert(*deals, std::move(values));
  return std::string();
}

const HandlerSource kQuotesWithdrawals("quotes_withdrawals.cpp", [] {
  ExtendTransaction("QUOTE", 120, EnterRpsQuote, {"QUOTENO"});
  RegisterTransaction("EXT_REPO_QUOTE", EnterExtRepoQuote, {"QUOTENO"});
  RegisterTransaction("WD_QUOTE", WithdrawQuotesMatching);
  ExtendTransaction("WD_NEGDEAL", 120, WithdrawDealsOfTraderOrFirm);
  RegisterScenarioCommand("negdeal", AddDeal);
});

}  // namespace
}  // namespace sim
