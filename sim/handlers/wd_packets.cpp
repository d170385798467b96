// Withdrawals of negotiated deals in packets: WD_NEGDEAL_PKT takes a list of
// deal numbers, at most 99, and withdraws the sender's own active deals
// among them ("S", the default) or rejects those received ("R"); an
// administrator's packet without SENTRECV reaches any deal. A list above the
// limit is refused whole, and so is a list naming no deal the sender may
// withdraw. The scenario word
//   repo_auction
// adds the REPO auction methods (external and basket REPO, the last deal
// accepted in part) to the order methods of the board "RAGK".
#include <mutex>
#include <string>

#include "handlers/registry.h"
#include "library/session.h"

namespace sim {
namespace {

constexpr int kPacketLimit = 99;
constexpr uint32_t kAuctionMethods = 0x2000400 | 0x8000000;

bool Active(const std::string& Status) { return Status == "E" || Status == "O" || Status == "Q" || Status == "T"; }

int64_t Number(const std::string& Text) {
  try {
    return std::stoll("0" + Text);
  } catch (const std::exception&) {
    return -1;  // not a number: names no deal
  }
}

Outcome WithdrawPacket(TransContext& Ctx, const TransParams& P) {
  const std::string sentRecv = P.Text("SENTRECV");
  if (!sentRecv.empty() && sentRecv != "S" && sentRecv != "R") return Refuse("(2) Invalid parameters: SENTRECV");
  std::vector<int64_t> numbers;
  for (int i = 0; i < std::max(1, P.Repetitions()); ++i) {
    const std::string text = P.Text("DEALNO", i);
    if (!text.empty()) numbers.push_back(Number(text));
  }
  if (numbers.empty()) return Refuse("(2) Invalid parameters: DEALNO");
  if (int(numbers.size()) > kPacketLimit)
    return Refuse("(133) Not more than " + std::to_string(kPacketLimit) + " deals can be withdrawn at once");
  const bool anyDeal = sentRecv.empty() && IsAdministratorRole(Ctx.User);
  const char* side = sentRecv == "R" ? "CPFIRMID" : "FIRMID";
  LiveTable* deals = Ctx.M.FindTable("NEGDEALS");
  if (!deals) throw std::logic_error("the market has no NEGDEALS table");
  int withdrawn = 0;
  for (int64_t number : numbers)
    for (size_t i = 0; i < deals->Rows.size(); ++i) {
      if (Number(RowText(*deals, i, "DEALNO")) != number) continue;
      if (!anyDeal && RowText(*deals, i, side) != Ctx.User.Firm) continue;
      if (!Active(RowText(*deals, i, "STATUS"))) continue;
      // A rejected deal reads as cancelled, a withdrawn one as withdrawn.
      Ctx.M.Set(*deals, i, "STATUS", Cell(sentRecv == "R" ? "C" : "W"));
      ++withdrawn;
    }
  if (withdrawn == 0) return Refuse("(132) No active deal of the packet found");
  return {0, "(0) " + std::to_string(withdrawn) + " deal(s) withdrawn", {}};
}

std::string RepoAuctionCommand(const std::vector<std::string>& Args, ScenarioContext& Ctx) {
  if (!Args.empty()) return "repo_auction takes no words";
  const std::shared_ptr<MarketState> state = Ctx.CurrentMarket();
  Market& m = state->M;
  std::lock_guard lock(m.Mutex());
  LiveTable* boards = m.FindTable("BOARDS");
  if (!boards) return "the market has no table BOARDS";
  for (size_t i = 0; i < boards->Rows.size(); ++i) {
    if (RowText(*boards, i, "BOARDID") != "RAGK") continue;
    const uint32_t methods = uint32_t(std::stoul("0" + RowText(*boards, i, "ORDERMETHODS")));
    m.Set(*boards, i, "ORDERMETHODS", Cell(std::to_string(methods | kAuctionMethods)));
    return std::string();
  }
  return "the market has no board RAGK";
}

const HandlerSource kWdPacketsSource("wd_packets.cpp", [] {
  RegisterTransaction("WD_NEGDEAL_PKT", WithdrawPacket);
  RegisterScenarioCommand("repo_auction", RepoAuctionCommand);
});

}  // namespace
}  // namespace sim
