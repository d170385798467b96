#include "market/transactions.h"

#include "wire/bytes.h"
#include "wire/param_string.h"

namespace sim {
namespace {

constexpr int32_t kRefused = -8;

Outcome Refuse(std::string Text) { return {kRefused, std::move(Text), {}}; }

class Params {
public:
  Params(const MessageDef& Def, const std::string& Text) : fDef(Def), fValues(ParseParamString(Def.Input, Text)) {}
  std::string Text(const char* Name, int Repetition = 0) const {
    return fValues.Text(fDef.InputIndex(Name), Repetition);
  }
  int Repetitions() const { return fValues.Repetitions(); }
  // A Float field's text as units of the security's last decimal.
  std::optional<int64_t> Price(const char* Name, int Decimals) const {
    const int f = fDef.InputIndex(Name);
    if (f < 0) return std::nullopt;
    const Cell c = DecodeFieldValue(fDef.Input[size_t(f)], fValues.Text(f), Decimals);
    if (!c) return std::nullopt;
    return Rescale(*ParseDecimal(*c), Decimals);
  }

private:
  const MessageDef& fDef;
  ParamValues fValues;
};

std::optional<int64_t> ToInt(const std::string& Text) {
  std::string_view t = Text;
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  const auto d = ParseDecimal(t);
  if (!d || d->Scale != 0) return std::nullopt;
  return d->Mantissa;
}

std::string Get(const LiveTable& T, size_t RowIndex, const char* Field) {
  const int f = T.Def->OutputIndex(Field);
  return f >= 0 ? T.Rows[RowIndex][size_t(f)].value_or(std::string()) : std::string();
}

std::optional<size_t> RowWhere(const LiveTable* T, const char* Field, const std::string& Value) {
  if (!T) return std::nullopt;
  const int f = T->Def->OutputIndex(Field);
  for (size_t i = 0; f >= 0 && i < T->Rows.size(); ++i)
    if (T->Rows[i][size_t(f)].value_or("") == Value) return i;
  return std::nullopt;
}

Outcome EnterOrder(TransContext& Ctx, const Params& P) {
  NewOrder o;
  o.Board = P.Text("SECBOARD");
  o.Code = P.Text("SECCODE");
  const LiveTable* boards = Ctx.M.FindTable("BOARDS");
  const auto board = RowWhere(boards, "BOARDID", o.Board);
  if (!board) return Refuse("(106) Unknown board " + o.Board);
  if (Ctx.ChosenBoards && !Ctx.ChosenBoards->count(o.Board)) return Refuse("(106) Board " + o.Board + " is not selected");
  const auto methods = ToInt(Get(*boards, *board, "ORDERMETHODS"));
  if (!methods || (*methods & 0x3) == 0) return Refuse("(103) Trading is closed");
  const SecurityInfo* sec = Ctx.M.Security(o.Board, o.Code);
  if (!sec) return Refuse("(104) Unknown security " + o.Board + " " + o.Code);
  const std::string status = Get(*Ctx.M.FindTable("SECURITIES"), sec->RowIndex, "TRADINGSTATUS");
  if (!status.empty() && status != "N" && status != "T") return Refuse("(103) Trading is closed");
  const std::string side = P.Text("BUYSELL");
  if (side != "B" && side != "S") return Refuse("(105) Invalid buy/sell sign");
  o.Buy = side == "B";
  const auto qty = ToInt(P.Text("QUANTITY"));
  if (!qty || *qty <= 0) return Refuse("(107) Invalid quantity");
  o.Quantity = *qty;
  o.Hidden = ToInt(P.Text("HIDDEN")).value_or(0);
  o.MktLimit = P.Text("MKTLIMIT");
  o.Market = o.MktLimit == "M";
  o.SplitFlag = P.Text("SPLITFLAG");
  o.ImmCancelFlag = P.Text("IMMCANCEL");
  o.ImmCancel = o.ImmCancelFlag == "W" || o.ImmCancelFlag == "Y";
  if (!o.Market) {
    const auto price = P.Price("PRICE", sec->Decimals);
    if (!price || *price <= 0) return Refuse("(108) Invalid price");
    const int64_t step = Rescale(sec->MinStep, sec->Decimals);
    if (step > 0 && *price % step != 0) return Refuse("(101) Invalid price step");
    o.Price = *price;
  }
  o.Account = P.Text("ACCOUNT");
  const LiveTable* accounts = Ctx.M.FindTable("TRDACC");
  bool known = false;
  for (size_t i = 0; accounts && i < accounts->Rows.size(); ++i)
    known |= Get(*accounts, i, "TRDACCID") == o.Account && Get(*accounts, i, "FIRMID") == Ctx.User.Firm;
  if (!known) return Refuse("(102) Unknown account " + o.Account);
  o.ClientCode = P.Text("CLIENTCODE");
  o.BrokerRef = P.Text("BROKERREF");
  return Ctx.Engine.Enter(Ctx.User, o);
}

Outcome WithdrawByNumber(TransContext& Ctx, const Params& P) {
  const auto no = ToInt(P.Text("ORDERNO"));
  if (!no) return Refuse("(110) Order not found");
  return Ctx.Engine.Withdraw(Ctx.User, *no);
}

Outcome WithdrawMatching(TransContext& Ctx, const Params& P) {
  const LiveTable& orders = *Ctx.M.FindTable("ORDERS");
  const std::string firm = P.Text("FIRMID");
  if (!firm.empty() && firm != Ctx.User.Firm) return Refuse("(110) Order not found");
  int count = 0;
  for (const int64_t no : Ctx.Engine.ActiveOrders(Ctx.User.Firm)) {
    const auto row = RowWhere(&orders, "ORDERNO", std::to_string(no));
    if (!row) continue;
    auto differs = [&](const char* Param, const char* Field) {
      const std::string want = P.Text(Param);
      return !want.empty() && want != Get(orders, *row, Field);
    };
    if (differs("SECBOARD", "SECBOARD") || differs("SECCODE", "SECCODE") || differs("BUYSELL", "BUYSELL") ||
        differs("ACCOUNT", "ACCOUNT") || differs("CLIENTCODE", "CLIENTCODE") || differs("TRADERID", "USERID"))
      continue;
    if (const auto wantNo = ToInt(P.Text("ORDERNO")); wantNo && *wantNo != 0 && *wantNo != no) continue;
    const SecurityInfo* sec = Ctx.M.Security(Get(orders, *row, "SECBOARD"), Get(orders, *row, "SECCODE"));
    if (sec && !P.Text("PRICE").empty()) {
      const auto want = P.Price("PRICE", sec->Decimals);
      const auto have = ParseDecimal(Get(orders, *row, "PRICE"));
      if (want && (!have || Rescale(*have, sec->Decimals) != *want)) continue;
    }
    if (Ctx.Engine.Withdraw(Ctx.User, no).Code == 0) ++count;
  }
  return {0, std::to_string(count) + " orders withdrawn", {}};
}

Outcome WithdrawPacket(TransContext& Ctx, const Params& P) {
  int count = 0;
  std::string refusals;
  for (int r = 0; r < P.Repetitions(); ++r) {
    const auto no = ToInt(P.Text("ORDERNO", r));
    if (!no) continue;
    const Outcome one = Ctx.Engine.Withdraw(Ctx.User, *no);
    if (one.Code == 0) ++count;
    else refusals += "; " + std::to_string(*no) + ": " + one.Text;
  }
  return {0, std::to_string(count) + " orders withdrawn" + refusals, {}};
}

Outcome ChangePassword(TransContext& Ctx, const Params& P) {
  if (!PasswordMatches(Ctx.User.PasswordVerifier, P.Text("CURRENTPW"))) return Refuse("(12) Invalid password");
  const std::string next = P.Text("NEWPW");
  if (!AcceptablePassword(next)) return Refuse("(13) The new password is not acceptable");
  Ctx.M.SetPassword(Ctx.User, next);
  return {0, "Password changed", {}};
}

}  // namespace

bool AcceptablePassword(const std::string& Password) {
  if (Password.empty()) return false;
  for (const char c : Password)
    if (uint8_t(c) < 33 || c == '=' || c == ';') return false;
  return true;
}

Outcome ExecuteTransaction(TransContext& Ctx, const std::string& Name, const std::string& ParamText) {
  const MessageDef* def = Ctx.M.Iface().FindTransaction(Name);
  if (!def) return {-9, "(9) Transaction " + Name + " is not known", {}};
  const Params p(*def, ParamText);
  try {
    if (SameName(Name, "ORDER")) return EnterOrder(Ctx, p);
    if (SameName(Name, "WD_ORDER_BY_NUMBER")) return WithdrawByNumber(Ctx, p);
    if (SameName(Name, "WD_ORDERS")) return WithdrawMatching(Ctx, p);
    if (SameName(Name, "WD_ORDERS_PKT")) return WithdrawPacket(Ctx, p);
    if (SameName(Name, "CHANGE_PASSWORD")) return ChangePassword(Ctx, p);
  } catch (const WireError& e) {
    return Refuse(std::string("(2) Invalid parameters: ") + e.what());
  }
  return Refuse("(9) Transaction " + Name + " is not supported by this market");
}

}  // namespace sim
