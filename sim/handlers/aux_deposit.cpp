// The auxiliary service's deposit transactions (markets/99_aux_deposit.txt):
// DEPOSIT_ORDER and DEPOSIT_NEGDEAL withdraw part of a fixed-rate deposit by
// an algorithmic order in the principal ORDERS or a negotiated deal in the
// principal NEGDEALS; while one of the firm's negotiated deals of the
// deposit's security is active they refuse with message code 10051 naming it
// (the order in the reply parameter "ON" and at the end of the text, the deal
// only at the end of the text), unless FORCE "Y" asks the service to
// withdraw such deals itself. WD_ORDERS of the service withdraws those
// algorithmic orders, and the OPR_ suspensions change the service's own FIRMS
// and USERS. The names the principal interface shares (WD_ORDERS, OPR_*) are
// extensions that answer only sessions of the auxiliary interface.
#include "handlers/registry.h"

#include <string>

namespace sim {
namespace {

constexpr const char* kAuxInterface = "IFCAuxKV5";

// The number of the auxiliary interface, 0 when the market has none.
size_t AuxInterface(const Market& M) {
  for (size_t i = 1; i < M.InterfaceCount(); ++i)
    if (SameName(M.InterfaceId(i), kAuxInterface)) return i;
  return 0;
}

bool OnAuxSession(const TransContext& Ctx) {
  const size_t aux = AuxInterface(Ctx.M);
  return aux != 0 && Ctx.Iface == &Ctx.M.Iface(aux);
}

LiveTable& AuxTable(TransContext& Ctx, const char* Name) {
  LiveTable* t = Ctx.M.FindTable(AuxInterface(Ctx.M), Name);
  if (!t) throw std::logic_error(std::string("the auxiliary service has no ") + Name + " table");
  return *t;
}

LiveTable& HbTable(TransContext& Ctx, const char* Name) {
  LiveTable* t = Ctx.M.FindTable(Name);
  if (!t) throw std::logic_error(std::string("the market has no ") + Name + " table");
  return *t;
}

int64_t Number(const std::string& Text) {
  try {
    size_t used = 0;
    const long long v = std::stoll(Text, &used);
    return used == Text.size() ? v : 0;
  } catch (const std::exception&) {
    return 0;  // not a number
  }
}

double Amount(const std::string& Text) {
  try {
    size_t used = 0;
    const double v = std::stod(Text, &used);
    return used == Text.size() ? v : 0;
  } catch (const std::exception&) {
    return 0;  // not a number
  }
}

std::optional<size_t> FindRow(const LiveTable& T, const char* Field, const std::string& Value) {
  for (size_t i = 0; i < T.Rows.size(); ++i)
    if (RowText(T, i, Field) == Value) return i;
  return std::nullopt;
}

// An input field's value as the market keeps values: "1000.50" for a fixed
// field of two decimals sent as "000000100050"; empty when null or absent.
std::string Value(const TransParams& P, const char* Field) {
  const int f = P.Def().InputIndex(Field);
  if (f < 0) return {};
  return DecodeFieldValue(P.Def().Input[size_t(f)], P.Text(Field), 2).value_or(std::string());
}

bool ActiveDeal(const std::string& Status) { return Status == "O" || Status == "E" || Status == "Q" || Status == "T"; }

// The deposit's blocking deals: the firm's active negotiated deals of the
// security on a deposit board.
std::vector<size_t> BlockingDeals(TransContext& Ctx, const std::string& Firm, const std::string& SecCode) {
  LiveTable& deals = HbTable(Ctx, "NEGDEALS");
  const LiveTable& boards = AuxTable(Ctx, "DEPOSIT_BOARD");
  std::vector<size_t> found;
  for (size_t i = 0; i < deals.Rows.size(); ++i)
    if (RowText(deals, i, "FIRMID") == Firm && RowText(deals, i, "SECCODE") == SecCode &&
        ActiveDeal(RowText(deals, i, "STATUS")) && FindRow(boards, "BOARDID", RowText(deals, i, "SECBOARD")))
      found.push_back(i);
  return found;
}

struct Checked {
  std::optional<Outcome> Refusal;
  size_t Deposit = 0;
};

// What both withdrawals check before anything changes.
Checked CheckWithdrawal(TransContext& Ctx, const TransParams& P, bool DealNumberAsParam) {
  Checked c;
  LiveTable& deposits = AuxTable(Ctx, "DEPOSIT");
  const std::string number = Value(P, "DEPOSITNO");
  const auto row = FindRow(deposits, "DEPOSITNO", std::to_string(Number(number)));
  if (!row || (!IsAdministratorRole(Ctx.User) && RowText(deposits, *row, "FIRMID") != Ctx.User.Firm)) {
    c.Refusal = Refuse("(2101) Deposit " + number + " not found");
    return c;
  }
  c.Deposit = *row;
  if (RowText(deposits, *row, "DEPOSITRATETYPE") != "F") {
    c.Refusal = Refuse("(2102) Deposit " + number + " has a floating rate and cannot be withdrawn");
    return c;
  }
  const std::string side = P.Text("BUYSELL");
  if (side != "B" && side != "S") {
    c.Refusal = Refuse("(105) Invalid buy/sell sign");
    return c;
  }
  if (!FindRow(AuxTable(Ctx, "DEPOSIT_BOARD"), "BOARDID", P.Text("SECBOARD"))) {
    c.Refusal = Refuse("(106) Board " + P.Text("SECBOARD") + " is not a deposit board");
    return c;
  }
  if (P.Text("SECCODE") != RowText(deposits, *row, "SECCODE")) {
    c.Refusal = Refuse("(104) Security " + P.Text("SECCODE") + " is not the deposit's");
    return c;
  }
  const double value = Amount(Value(P, "VALUE"));
  if (value <= 0 || value > Amount(RowText(deposits, *row, "CURRENTVALUE"))) {
    c.Refusal = Refuse("(2103) Invalid withdrawal value " + Value(P, "VALUE"));
    return c;
  }
  const std::vector<size_t> blocking = BlockingDeals(Ctx, RowText(deposits, *row, "FIRMID"), P.Text("SECCODE"));
  if (!blocking.empty()) {
    LiveTable& deals = HbTable(Ctx, "NEGDEALS");
    if (P.Text("FORCE") == "Y") {
      for (size_t i : blocking) Ctx.M.Set(deals, i, "STATUS", Cell("W"));
    } else {
      const std::string deal = RowText(deals, blocking.front(), "DEALNO");
      Outcome refusal = Refuse("(10051) Deposit " + number + " has an active negotiated deal, deal " + deal + ".");
      if (DealNumberAsParam) refusal.Params = {{"ON", deal}};
      c.Refusal = std::move(refusal);
    }
  }
  return c;
}

Outcome EnterDepositOrder(TransContext& Ctx, const TransParams& P) {
  Checked c = CheckWithdrawal(Ctx, P, true);
  if (c.Refusal) return std::move(*c.Refusal);
  LiveTable& orders = HbTable(Ctx, "ORDERS");
  const std::string number = std::to_string(Ctx.M.NextOrderNo());
  Row values(orders.Def->Output.size());
  auto put = [&](const char* Field, const std::string& Value) {
    const int f = orders.Def->OutputIndex(Field);
    if (f >= 0 && !Value.empty()) values[size_t(f)] = Value;
  };
  put("ORDERNO", number);
  put("ALGOORDERNO", number);
  put("ORDERTIME", MarketClock::TimeText(Ctx.M.Clock().Now()));
  put("STATUS", "O");
  put("SYSTEMREF", std::to_string(Number(Value(P, "DEPOSITNO"))));
  put("ACCOUNT", P.Text("TRDACCID"));
  put("FIRMID", Ctx.User.Firm);
  put("USERID", Ctx.User.Id);
  for (const char* field : {"BUYSELL", "SECBOARD", "SECCODE", "QUANTITY", "VALUE", "IMMCANCEL", "MKTLIMIT", "SPLITFLAG"})
    put(field, Value(P, field));
  put("BALANCE", Value(P, "QUANTITY"));
  Ctx.M.Insert(orders, std::move(values));
  return {0, "(0) Deposit withdrawal order " + number + " entered", {{"ORDERNO", number}}};
}

Outcome EnterDepositDeal(TransContext& Ctx, const TransParams& P) {
  Checked c = CheckWithdrawal(Ctx, P, false);
  if (c.Refusal) return std::move(*c.Refusal);
  if (P.Text("SETTLECODE") != "Y0") return Refuse("(2105) Settlement code " + P.Text("SETTLECODE") + " is not allowed");
  LiveTable& deals = HbTable(Ctx, "NEGDEALS");
  int64_t last = 700000;
  for (size_t i = 0; i < deals.Rows.size(); ++i) last = std::max<int64_t>(last, Number(RowText(deals, i, "DEALNO")));
  const std::string number = std::to_string(last + 1);
  Row values(deals.Def->Output.size());
  auto put = [&](const char* Field, const std::string& Value) {
    const int f = deals.Def->OutputIndex(Field);
    if (f >= 0 && !Value.empty()) values[size_t(f)] = Value;
  };
  put("DEALNO", number);
  put("DEALTIME", MarketClock::TimeText(Ctx.M.Clock().Now()));
  put("STATUS", "O");
  put("FIRMID", Ctx.User.Firm);
  put("USERID", Ctx.User.Id);
  put("ACCOUNT", P.Text("TRDACCID"));
  for (const char* field : {"CPFIRMID", "SECBOARD", "SECCODE", "BUYSELL", "QUANTITY", "MATCHREF", "SETTLECODE"})
    put(field, Value(P, field));
  put("BALANCE", Value(P, "QUANTITY"));
  Ctx.M.Insert(deals, std::move(values));
  return {0, "(0) Deposit withdrawal deal " + number + " entered", {{"DEALNO", number}}};
}

std::optional<Outcome> WithdrawDepositOrders(TransContext& Ctx, const TransParams& P) {
  if (!OnAuxSession(Ctx)) return std::nullopt;
  LiveTable& orders = HbTable(Ctx, "ORDERS");
  const std::string algo = Value(P, "ALGOORDERNO"), user = P.Text("USER");
  const bool anyFirm = IsAdministratorRole(Ctx.User);
  int withdrawn = 0;
  for (size_t i = 0; i < orders.Rows.size(); ++i) {
    const std::string number = RowText(orders, i, "ALGOORDERNO");
    if (number.empty() || RowText(orders, i, "STATUS") != "O") continue;
    if (!algo.empty() && Number(number) != Number(algo)) continue;
    if (!user.empty() && RowText(orders, i, "USERID") != user) continue;
    if (!anyFirm && RowText(orders, i, "FIRMID") != Ctx.User.Firm) continue;
    Ctx.M.Set(orders, i, "STATUS", Cell("W"));
    Ctx.M.Set(orders, i, "WITHDRAWTIME", Cell(MarketClock::TimeText(Ctx.M.Clock().Now())));
    ++withdrawn;
  }
  if (withdrawn == 0 && !algo.empty()) return Refuse("(2104) Deposit order " + algo + " not found");
  return Outcome{0, "(0) " + std::to_string(withdrawn) + " deposit order(s) withdrawn", {}};
}

// A suspension of the service: only the exchange's administrators may.
TransactionExtension Suspension(const char* Table, const char* KeyField, const char* Status) {
  return [Table, KeyField, Status](TransContext& Ctx, const TransParams& P) -> std::optional<Outcome> {
    if (!OnAuxSession(Ctx)) return std::nullopt;
    if (!IsAdministratorRole(Ctx.User)) return Refuse("(130) Not allowed for user " + Ctx.User.Id);
    LiveTable& t = AuxTable(Ctx, Table);
    const auto row = FindRow(t, KeyField, P.Text(KeyField));
    if (!row) return Refuse("(131) Unknown " + std::string(KeyField) + " " + P.Text(KeyField));
    Ctx.M.Set(t, *row, "STATUS", Cell(Status));
    return Outcome{0, "(0) " + P.Text(KeyField) + (Status[0] == 'S' ? " suspended" : " unsuspended"), {}};
  };
}

const HandlerSource kAuxDepositSource("aux_deposit.cpp", [] {
  RegisterTransaction("DEPOSIT_ORDER", EnterDepositOrder, {"ORDERNO", "ON"});
  RegisterTransaction("DEPOSIT_NEGDEAL", EnterDepositDeal, {"DEALNO"});
  ExtendTransaction("WD_ORDERS", 103, WithdrawDepositOrders);
  ExtendTransaction("OPR_FIRM_SUSP", 103, Suspension("FIRMS", "FIRMID", "S"));
  ExtendTransaction("OPR_FIRM_UNSUSP", 103, Suspension("FIRMS", "FIRMID", "A"));
  ExtendTransaction("OPR_USER_SUSP", 103, Suspension("USERS", "USERID", "S"));
  ExtendTransaction("OPR_USER_UNSUSP", 103, Suspension("USERS", "USERID", "A"));
});

}  // namespace
}  // namespace sim
