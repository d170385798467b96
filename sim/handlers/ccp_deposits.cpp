// CCP deposits: on the boards of market GCDP a CCP REPO order or deal is a
// deposit with the central counterparty ("S" places money, "B" takes it
// back). The deposit boards take only deposit accounts (TRDACCTYPE D, Q or
// U), and a deposit deal only the deposit settle codes Y0, Y1 and Y2. These
// are checks ahead of the CCP REPO order and deal owners, which enter what
// passes; on every other board they stand aside.
#include "handlers/order_fields.h"
#include "handlers/registry.h"

#include <string>
#include <tuple>

namespace sim {
namespace {

using order_fields::ActingFirm;
using order_fields::RowOf;

// Newer than the CCP REPO order and deal owners it stands in front of.
constexpr int kOrder = 115;

bool IsDepositBoard(Market& M, const std::string& Board) {
  LiveTable* boards = M.FindTable("BOARDS");
  const auto row = RowOf(boards, "BOARDID", Board);
  return row && RowText(*boards, *row, "MARKETID") == "GCDP";
}

bool IsDepositAccount(Market& M, const std::string& Account, const std::string& Firm) {
  const LiveTable* accounts = M.FindTable("TRDACC");
  for (size_t i = 0; accounts && i < accounts->Rows.size(); ++i) {
    if (RowText(*accounts, i, "TRDACCID") != Account || RowText(*accounts, i, "FIRMID") != Firm) continue;
    const std::string type = RowText(*accounts, i, "TRDACCTYPE");
    return type == "D" || type == "Q" || type == "U";
  }
  return false;
}

std::optional<Outcome> CheckDeposit(TransContext& Ctx, const TransParams& P, bool Administrator, bool Deal) {
  if (!IsDepositBoard(Ctx.M, P.Text("SECBOARD"))) return std::nullopt;
  std::string firm;
  // A refused administrator's form is the owner's to answer.
  if (ActingFirm(Ctx, P, Administrator, firm)) return std::nullopt;
  const std::string account = P.Text("ACCOUNT");
  if (!IsDepositAccount(Ctx.M, account, firm)) return Refuse("(102) Account " + account + " is not a deposit account");
  if (Deal) {
    const std::string code = P.Text("SETTLECODE");
    if (code != "Y0" && code != "Y1" && code != "Y2")
      return Refuse("(142) Settle code " + code + " is not a deposit settle code");
  }
  return std::nullopt;
}

const HandlerSource kCcpDeposits("ccp_deposits.cpp", [] {
  for (const auto& [name, administrator, deal] :
       {std::tuple{"CCP_REPO_ORDER", false, false}, std::tuple{"OPR_CCP_REPO_ORDER", true, false},
        std::tuple{"CCP_REPO_NEGDEAL", false, true}, std::tuple{"OPR_CCP_REPO_NEGDEAL", true, true}}) {
    const bool admin = administrator, isDeal = deal;
    ExtendTransaction(name, kOrder, [admin, isDeal](TransContext& Ctx, const TransParams& P) {
      return CheckDeposit(Ctx, P, admin, isDeal);
    });
  }
});

}  // namespace
}  // namespace sim
