// Transfers between accounts (markets/A7_transfers.txt). COMPLEX_CASHTRANSFER
// moves money and COMPLEX_TRANSFER securities between two trading accounts:
// the own account (ACCOUNT) and the counterparty's (CPACCOUNT, of CPFIRMID);
// each enters two transfer orders, the own side's direction and the other
// side's, numbered one after the other. SECTRANSFER enters one transfer order
// to or from a counterparty firm. The administrator's OPR_ forms act for the
// firm of USERFIRMID. Every transfer needs a board of the transfer order
// method (0x8), and SECTRANSFER refuses boards of method 0x40000000.
#include <string>

#include "handlers/registry.h"

namespace sim {
namespace {

// Bits of a board's ORDERMETHODS. The second one counts only where CheckBoard is called with Plain
// set, so a board with both bits (1073741832) still takes the COMPLEX_ forms but refuses
// SECTRANSFER.
constexpr int64_t kTransfers = 0x8;
constexpr int64_t kNoPlainTransfers = 0x40000000;

// Both an unlisted board and a listed one with empty ORDERMETHODS give 0; Known tells them apart,
// so that CheckBoard can answer 104 for the first and 160 for the second. The text must be a
// decimal number, since std::stoll throws on anything else.
int64_t BoardMethods(Market& M, const std::string& Board, bool& Known) {
  Known = false;
  const LiveTable* boards = M.FindTable("BOARDS");
  for (size_t i = 0; boards && i < boards->Rows.size(); ++i) {
    if (RowText(*boards, i, "BOARDID") != Board) continue;
    Known = true;
    const std::string text = RowText(*boards, i, "ORDERMETHODS");
    return text.empty() ? 0 : std::stoll(text);
  }
  return 0;
}

// The account must belong to the given firm: the same TRDACCID under another firm does not count.
// Without a TRDACC table no account is found, and the callers refuse with 162.
bool HasAccount(Market& M, const std::string& Firm, const std::string& Account) {
  const LiveTable* accounts = M.FindTable("TRDACC");
  for (size_t i = 0; accounts && i < accounts->Rows.size(); ++i)
    if (RowText(*accounts, i, "TRDACCID") == Account && RowText(*accounts, i, "FIRMID") == Firm) return true;
  return false;
}

// The firm a transfer is entered for: USERFIRMID of an administrator's form.
std::string TransferFirm(const TransContext& Ctx, const TransParams& P) {
  const std::string firm = P.Text("USERFIRMID");
  return firm.empty() ? Ctx.User.Firm : firm;
}

// Adds one active row to SECTRANSFERS and returns its order number. Firms, accounts and side are
// arguments, not read from P, so that ComplexTransfer can swap them for the mirrored order; the
// other terms come from P and are the same in both rows.
size_t EnterOrder(TransContext& Ctx, const TransParams& P, const std::string& Firm, const std::string& Side,
                  const std::string& Account, const std::string& CpFirm, const std::string& CpAccount) {
  LiveTable* orders = Ctx.M.FindTable("SECTRANSFERS");
  if (!orders) throw std::logic_error("the market has no SECTRANSFERS table");
  const int64_t number = Ctx.M.NextOrderNo();
  Row values(orders->Def->Output.size());
  auto put = [&](const char* Field, const std::string& Value) {
    const int f = orders->Def->OutputIndex(Field);
    // A field the market's table lacks is skipped, and an empty value leaves its cell unset, so
    // one list of fields serves every form, whether it fills QUANTITY, VALUE or both.
    if (f >= 0 && !Value.empty()) values[size_t(f)] = Value;
  };
  put("ORDERNO", std::to_string(number));
  put("BUYSELL", Side);
  put("STATUS", "O");
  put("ORDERTIME", MarketClock::TimeText(Ctx.M.Clock().Now()));
  // The sender's id even in the counterparty's row, where FIRMID may name another firm.
  put("USERID", Ctx.User.Id);
  put("FIRMID", Firm);
  put("SECBOARD", P.Text("SECBOARD"));
  put("SECCODE", P.Text("SECCODE"));
  put("ACCOUNT", Account);
  put("CPFIRMID", CpFirm);
  put("CPACCOUNT", CpAccount);
  put("QUANTITY", P.Text("QUANTITY"));
  put("VALUE", P.Text("VALUE"));
  put("SETTLECODE", P.Text("SETTLECODE"));
  put("TRANSFERTYPE", P.Text("TRANSFERTYPE"));
  put("MATCHREF", P.Text("MATCHREF"));
  put("BROKERREF", P.Text("BROKERREF"));
  Ctx.M.Insert(*orders, std::move(values));
  return size_t(number);
}

// An empty result means the transfer may go on. Plain is true for SECTRANSFER alone and adds the
// kNoPlainTransfers test.
std::optional<Outcome> CheckBoard(TransContext& Ctx, const TransParams& P, bool Plain) {
  const std::string board = P.Text("SECBOARD");
  if (Ctx.ChosenBoards && !Ctx.ChosenBoards->count(board)) return Refuse("(106) Board " + board + " is not selected");
  bool known = false;
  const int64_t methods = BoardMethods(Ctx.M, board, known);
  if (!known) return Refuse("(104) Unknown board " + board);
  if ((methods & kTransfers) == 0 || (Plain && (methods & kNoPlainTransfers) != 0))
    return Refuse("(160) Board " + board + " takes no transfers");
  if (!Ctx.M.Security(board, P.Text("SECCODE"))) return Refuse("(105) Unknown security " + P.Text("SECCODE"));
  return std::nullopt;
}

// Every refusal comes before the first EnterOrder, so a refused transfer never leaves one order
// without its pair.
Outcome ComplexTransfer(TransContext& Ctx, const TransParams& P) {
  if (auto refused = CheckBoard(Ctx, P, false)) return *refused;
  const std::string side = P.Text("BUYSELL");
  if (side != "B" && side != "S") return Refuse("(161) Transfer direction must be B or S");
  const std::string firm = TransferFirm(Ctx, P);
  // Without CPFIRMID the transfer stays inside one firm, between two of its accounts.
  const std::string cpFirm = P.Text("CPFIRMID").empty() ? firm : P.Text("CPFIRMID");
  const std::string account = P.Text("ACCOUNT");
  const std::string cpAccount = P.Text("CPACCOUNT");
  if (!HasAccount(Ctx.M, firm, account)) return Refuse("(162) Unknown account " + account);
  if (cpAccount.empty()) return Refuse("(163) Counterparty account is required");
  if (!HasAccount(Ctx.M, cpFirm, cpAccount)) return Refuse("(162) Unknown account " + cpAccount);
  // Equal account codes are fine when the firms differ.
  if (account == cpAccount && firm == cpFirm) return Refuse("(164) A transfer needs two different accounts");
  const size_t own = EnterOrder(Ctx, P, firm, side, account, cpFirm, cpAccount);
  // The mirror of the first order: if firm F1 enters "B" on account A1 against A2 of F2, this row
  // is "S" for F2 on A2 against A1 of F1. Its number is not returned; the reply carries the own
  // order's.
  EnterOrder(Ctx, P, cpFirm, side == "B" ? "S" : "B", cpAccount, firm, account);
  return Outcome{0, "(0) Transfer order entered, number " + std::to_string(own), {{"ORDERNO", std::to_string(own)}}};
}

// Enters a single row for the sender's own firm, without looking at USERFIRMID. The counterparty
// is named by firm only, so the empty account passed on leaves CPACCOUNT unset.
Outcome PlainTransfer(TransContext& Ctx, const TransParams& P) {
  if (auto refused = CheckBoard(Ctx, P, true)) return *refused;
  const std::string side = P.Text("BUYSELL");
  if (side != "B" && side != "S") return Refuse("(161) Transfer direction must be B or S");
  if (!HasAccount(Ctx.M, Ctx.User.Firm, P.Text("ACCOUNT"))) return Refuse("(162) Unknown account " + P.Text("ACCOUNT"));
  const size_t own = EnterOrder(Ctx, P, Ctx.User.Firm, side, P.Text("ACCOUNT"), P.Text("CPFIRMID"), std::string());
  return Outcome{0, "(0) Transfer order entered, number " + std::to_string(own), {{"ORDERNO", std::to_string(own)}}};
}

// The cash, securities and OPR_ forms share one handler, because their differences lie in the
// fields they fill: TransferFirm picks the firm and EnterOrder skips what is empty.
const HandlerSource kTransferSource("transfers.cpp", [] {
  for (const char* name : {"COMPLEX_CASHTRANSFER", "OPR_COMPLEX_CASHTRANSFER", "COMPLEX_TRANSFER", "OPR_COMPLEX_TRANSFER"})
    RegisterTransaction(name, ComplexTransfer, {"ORDERNO"});
  RegisterTransaction("SECTRANSFER", PlainTransfer, {"ORDERNO"});
});

}  // namespace
}  // namespace sim
