// Orders: entering, amending and withdrawing them one by one, by condition or
// by a list of numbers. The checks of a board, security, price and lots come
// first; the engine (market/order_engine.h) carries out what passes.
#include "handlers/registry.h"
#include "wire/bytes.h"

#include <optional>

namespace sim {
namespace {

// Whole numbers only: leading blanks are skipped, and text that does not parse or carries decimals
// gives none, so " 42" reads as 42 and "1.5" as nothing. A negative number passes, so a caller
// that needs a positive one tests the range itself.
std::optional<int64_t> ToInt(const std::string& Text) {
  std::string_view t = Text;
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  const auto d = ParseDecimal(t);
  if (!d || d->Scale != 0) return std::nullopt;
  return d->Mantissa;
}

// A linear scan that stops at the first match. A null table or a field the table lacks gives none;
// an empty cell compares as "", so an empty Value finds the first row where the field is blank.
std::optional<size_t> RowWhere(const LiveTable* T, const char* Field, const std::string& Value) {
  if (!T) return std::nullopt;
  const int f = T->Def->OutputIndex(Field);
  for (size_t i = 0; f >= 0 && i < T->Rows.size(); ++i)
    if (T->Rows[i][size_t(f)].value_or("") == Value) return i;
  return std::nullopt;
}

// Order-method bits of a board; a board that reports 0 allows every choice.
constexpr int64_t kMarketOrders = 0x1, kLimitOrders = 0x2, kWithdrawRest = 0x20, kFillOrKill = 0x200,
                  kIceberg = 0x20000;

// Filled by CheckBoard and read by the later checks. Sec is set only once the security is found,
// so use it only after CheckBoard has returned no refusal.
struct BoardCheck {
  std::string Board;
  const SecurityInfo* Sec = nullptr;
  int64_t Methods = 0;
  // With Methods 0x22 limit orders and withdrawing the rest pass, while market orders (0x1) do
  // not.
  bool Allows(int64_t Bit) const { return Methods == 0 || (Methods & Bit) != 0; }
};

// The board and security an order names: known, chosen and open for trading.
std::optional<Outcome> CheckBoard(TransContext& Ctx, const std::string& Board, const std::string& Code,
                                  BoardCheck& Out) {
  const LiveTable* boards = Ctx.M.FindTable("BOARDS");
  const auto board = RowWhere(boards, "BOARDID", Board);
  if (!board) return Refuse("(106) Unknown board " + Board);
  if (Ctx.ChosenBoards && !Ctx.ChosenBoards->count(Board)) return Refuse("(106) Board " + Board + " is not selected");
  const auto methods = ToInt(RowText(*boards, *board, "ORDERMETHODS"));
  Out.Board = Board;
  // A blank or unreadable mask becomes 0 and so restricts nothing.
  Out.Methods = methods.value_or(0);
  // A nonzero mask with neither bit means closed: 0x20 alone is refused here, while 0 goes on.
  if (!Out.Allows(kMarketOrders) && !Out.Allows(kLimitOrders)) return Refuse("(103) Trading is closed");
  Out.Sec = Ctx.M.Security(Board, Code);
  if (!Out.Sec) return Refuse("(104) Unknown security " + Board + " " + Code);
  const std::string status = RowText(*Ctx.M.FindTable("SECURITIES"), Out.Sec->RowIndex, "TRADINGSTATUS");
  // A blank status counts as open, so a security that reports none can be traded.
  if (!status.empty() && status != "N" && status != "T") return Refuse("(103) Trading is closed");
  return std::nullopt;
}

// A limit price in the security's units: positive and a multiple of its step.
std::optional<Outcome> CheckPrice(const TransParams& P, const SecurityInfo& Sec, int64_t& Out) {
  const auto price = P.Price("PRICE", Sec.Decimals);
  if (!price || *price <= 0) return Refuse("(108) Invalid price");
  // The step is brought to the same decimals as the price, so the remainder is exact integer
  // arithmetic. With 2 decimals and a step of 0.05, 10.03 becomes 1003 % 5 = 3 and is refused,
  // while 10.05 passes. A step of 0 skips the test, which also avoids dividing by zero.
  const int64_t step = Rescale(Sec.MinStep, Sec.Decimals);
  if (step > 0 && *price % step != 0) return Refuse("(101) Invalid price step");
  Out = *price;
  return std::nullopt;
}

// Visible and hidden lots: the visible part positive, the hidden one not negative
// and only where the board takes iceberg orders.
std::optional<Outcome> CheckLots(const TransParams& P, const BoardCheck& B, int64_t& Visible, int64_t& Hidden) {
  const auto qty = ToInt(P.Text("QUANTITY"));
  if (!qty || *qty <= 0) return Refuse("(107) Invalid quantity");
  const std::string hiddenText = P.Text("HIDDEN");
  // A blank HIDDEN means no hidden part, but one that is filled in and unreadable is refused
  // rather than taken as 0.
  const auto hidden = hiddenText.empty() ? std::optional<int64_t>(0) : ToInt(hiddenText);
  if (!hidden || *hidden < 0) return Refuse("(107) Invalid hidden quantity");
  if (*hidden > 0 && !B.Allows(kIceberg)) return Refuse("(109) Iceberg orders are not allowed on board " + B.Board);
  // Both results are written only after every check has passed, so a refusal leaves the caller's
  // values as they were.
  Visible = *qty;
  Hidden = *hidden;
  return std::nullopt;
}

// Fills a NewOrder while checking it; the first failed check decides the refusal, and the engine
// is not called until all have passed. CheckBoard has to come first, because the lots, type,
// remainder and price checks use its mask or security.
Outcome EnterOrder(TransContext& Ctx, const TransParams& P) {
  NewOrder o;
  o.Board = P.Text("SECBOARD");
  o.Code = P.Text("SECCODE");
  BoardCheck board;
  if (auto refused = CheckBoard(Ctx, o.Board, o.Code, board)) return *refused;
  const SecurityInfo& sec = *board.Sec;
  const std::string side = P.Text("BUYSELL");
  if (side != "B" && side != "S") return Refuse("(105) Invalid buy/sell sign");
  o.Buy = side == "B";
  if (auto refused = CheckLots(P, board, o.Quantity, o.Hidden)) return *refused;
  o.MktLimit = P.Text("MKTLIMIT");
  if (o.MktLimit != "M" && o.MktLimit != "L" && !o.MktLimit.empty())
    return Refuse("(109) Order type " + o.MktLimit + " is not supported");
  // A blank MKTLIMIT is treated as a limit order: it needs the limit bit and a valid price.
  o.Market = o.MktLimit == "M";
  if (!board.Allows(o.Market ? kMarketOrders : kLimitOrders))
    return Refuse(std::string(o.Market ? "(109) Market" : "(109) Limit") + " orders are not allowed on board " + o.Board);
  o.SplitFlag = P.Text("SPLITFLAG");
  o.OnePrice = o.SplitFlag == "O";
  o.ImmCancelFlag = P.Text("IMMCANCEL");
  if (o.ImmCancelFlag == "W") o.Rest = Remainder::Withdraw;
  else if (o.ImmCancelFlag == "N") o.Rest = Remainder::FillOrKill;
  else if (o.ImmCancelFlag == "B") o.Rest = Remainder::BookOrCancel;
  else if (!o.ImmCancelFlag.empty()) return Refuse("(109) Remainder mode " + o.ImmCancelFlag + " is not supported");
  // Book-or-cancel has no board bit of its own here; the only limit on it is the next check, which
  // refuses it for market orders.
  if ((o.Rest == Remainder::Withdraw && !board.Allows(kWithdrawRest)) ||
      (o.Rest == Remainder::FillOrKill && !board.Allows(kFillOrKill)))
    return Refuse("(109) Remainder mode " + o.ImmCancelFlag + " is not allowed on board " + o.Board);
  if (o.Market && o.Rest == Remainder::BookOrCancel) return Refuse("(109) A market order cannot be booked");
  // PRICE is not read for a market order, so whatever it holds causes no refusal here.
  if (!o.Market)
    if (auto refused = CheckPrice(P, sec, o.Price)) return *refused;
  o.Account = P.Text("ACCOUNT");
  const LiveTable* accounts = Ctx.M.FindTable("TRDACC");
  bool known = false;
  // The account must match on both its number and the user's firm; the same number under another
  // firm does not count. Without a TRDACC table every account is unknown.
  for (size_t i = 0; accounts && i < accounts->Rows.size(); ++i)
    known |= RowText(*accounts, i, "TRDACCID") == o.Account && RowText(*accounts, i, "FIRMID") == Ctx.User.Firm;
  if (!known) return Refuse("(102) Unknown account " + o.Account);
  o.ClientCode = P.Text("CLIENTCODE");
  o.BrokerRef = P.Text("BROKERREF");
  return Ctx.Engine.Enter(Ctx.User, o);
}

// A new price and remainder for an active order; the order's board and
// security, when named, must be its own.
Outcome AmendOrder(TransContext& Ctx, const TransParams& P) {
  const auto no = ToInt(P.Text("ORDERNO"));
  if (!no) return Refuse("(110) Order not found");
  const LiveTable& orders = *Ctx.M.FindTable("ORDERS");
  const std::optional<size_t> row = Ctx.Engine.OrderRow(*no);
  // Another firm's order gets the same answer as a missing one, so the reply does not reveal that
  // it exists.
  if (!row.has_value() || RowText(orders, row.value(), "FIRMID") != Ctx.User.Firm) return Refuse("(110) Order not found");
  if (!Ctx.Engine.IsActiveOf(Ctx.User.Firm, *no)) return Refuse("(111) Order is not active");
  const std::string boardId = RowText(orders, *row, "SECBOARD"), code = RowText(orders, *row, "SECCODE");
  const std::string namedBoard = P.Text("SECBOARD"), namedCode = P.Text("SECCODE");
  // Blank names are not compared; the checks below use the board and security stored with the
  // order.
  if ((!namedBoard.empty() && namedBoard != boardId) || (!namedCode.empty() && namedCode != code))
    return Refuse("(110) Order not found");
  BoardCheck board;
  // The board is checked again at the time of the change, so an order on a board or security
  // closed since its entry cannot be amended.
  if (auto refused = CheckBoard(Ctx, boardId, code, board)) return *refused;
  int64_t price = 0, visible = 0, hidden = 0;
  if (auto refused = CheckPrice(P, *board.Sec, price)) return *refused;
  if (auto refused = CheckLots(P, board, visible, hidden)) return *refused;
  // Both parts are replaced: a blank HIDDEN arrives as 0, not as the hidden lots the order had.
  return Ctx.Engine.Amend(Ctx.User, *no, price, visible, hidden);
}

// Only the number's form is checked here; the engine receives the user and its outcome is returned
// as it is.
Outcome WithdrawByNumber(TransContext& Ctx, const TransParams& P) {
  const auto no = ToInt(P.Text("ORDERNO"));
  if (!no) return Refuse("(110) Order not found");
  return Ctx.Engine.Withdraw(Ctx.User, *no);
}

// Filters combine with "and", and a blank one matches everything, so a request without filters
// tries every active order of the user's firm.
Outcome WithdrawMatching(TransContext& Ctx, const TransParams& P) {
  const LiveTable& orders = *Ctx.M.FindTable("ORDERS");
  const std::string firm = P.Text("FIRMID");
  if (!firm.empty() && firm != Ctx.User.Firm) return Refuse("(110) Order not found");
  int count = 0;
  for (const int64_t no : Ctx.Engine.ActiveOrders(Ctx.User.Firm)) {
    const auto row = RowWhere(&orders, "ORDERNO", std::to_string(no));
    if (!row) continue;
    auto differs = [&](const char* Param, const char* Field) {
      const std::string want = P.Text(Param);
      return !want.empty() && want != RowText(orders, *row, Field);
    };
    if (differs("SECBOARD", "SECBOARD") || differs("SECCODE", "SECCODE") || differs("BUYSELL", "BUYSELL") ||
        differs("ACCOUNT", "ACCOUNT") || differs("CLIENTCODE", "CLIENTCODE") || differs("TRADERID", "USERID"))
      continue;
    // A blank or zero ORDERNO does not filter.
    if (const auto wantNo = ToInt(P.Text("ORDERNO")); wantNo && *wantNo != 0 && *wantNo != no) continue;
    // PRICE with CONDITION: the order's price equals it ("=" or none), is above (">") or below ("<") it.
    const SecurityInfo* sec = Ctx.M.Security(RowText(orders, *row, "SECBOARD"), RowText(orders, *row, "SECCODE"));
    if (sec && !P.Text("PRICE").empty()) {
      const auto want = P.Price("PRICE", sec->Decimals);
      const auto have = ParseDecimal(RowText(orders, *row, "PRICE"));
      if (want) {
        if (!have) continue;
        // Both prices are compared as integers in the security's decimals. With 2 decimals, PRICE
        // 10.50 and ">", an order at 10.55 passes (1055 > 1050) and one at 10.50 does not.
        const int64_t price = Rescale(*have, sec->Decimals);
        const std::string condition = P.Text("CONDITION");
        const bool passes = condition == ">" ? price > *want : condition == "<" ? price < *want : price == *want;
        if (!passes) continue;
      }
    }
    // An order the engine refuses to withdraw is left out of the count, and the loop goes on.
    if (Ctx.Engine.Withdraw(Ctx.User, no).Code == 0) ++count;
  }
  return {0, std::to_string(count) + " orders withdrawn", {}};
}

// Each number is withdrawn on its own: a refusal neither stops the rest nor undoes earlier ones.
// The code is 0 even when all fail, so the text carries the result: if 15 is withdrawn and 16
// refused, it reads "1 orders withdrawn; 16: " and the engine's reason.
Outcome WithdrawPacket(TransContext& Ctx, const TransParams& P) {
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

const HandlerSource kOrders("orders.cpp", [] {
  RegisterTransaction("ORDER", EnterOrder, {"ORDERNO"});
  RegisterTransaction("AMEND_ORDER", AmendOrder, {"ORDERNO"});
  // The withdrawn order's own parameters, so that an edit can reopen it.
  RegisterTransaction("WD_ORDER_BY_NUMBER", WithdrawByNumber,
                      {"ORDERNO", "SECBOARD", "SECCODE", "BUYSELL", "PRICE", "QUANTITY", "BALANCE", "HIDDEN", "ACCOUNT",
                       "CLIENTCODE", "BROKERREF", "MKTLIMIT", "SPLITFLAG", "IMMCANCEL"});
  // These two name no answer fields, as their handlers return no parameters and report only
  // through the text.
  RegisterTransaction("WD_ORDERS", WithdrawMatching);
  RegisterTransaction("WD_ORDERS_PKT", WithdrawPacket);
});

}  // namespace
}  // namespace sim
