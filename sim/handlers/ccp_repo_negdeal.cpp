// CCP REPO negotiated deals: CCP_REPO_NEGDEAL (and OPR_CCP_REPO_NEGDEAL, the
// administrator's form, for the firm of the user USERFIRMID names) sends a
// REPO cleared by the central counterparty to a counterparty firm on a board
// of CCP REPO deals (0x200000): its first leg in lots, by its REPO value or
// both, its second by term and rate (an open REPO needs no term). With
// ACCEPTEDORDERNO it accepts a deal the firm received: the deal must be
// active and addressed to the firm, and it reads as matched afterwards.
// CCP_REPO_COMPLEX_NEGDEAL moves the REPO between two accounts and needs the
// counterparty's account. Every deal rests in NEGDEALS with its REPO fields;
// PRICE carries the rate.
#include "handlers/order_fields.h"
#include "handlers/registry.h"

#include <string>

namespace sim {
namespace {

using order_fields::CheckRepoDeal;
using order_fields::PlainNumber;
using order_fields::RowOf;

constexpr int64_t kCcpRepoDeals = 0x200000;

enum class DealKind { Plain, Administrator, Complex };

// The received deal ACCEPTEDORDERNO names, checked; its row in Row.
std::optional<Outcome> ReceivedDeal(LiveTable& Deals, const std::string& Text, const std::string& Firm,
                                    size_t& Row) {
  // The number comes zero-padded to its field's width.
  double value = 0;
  if (!PlainNumber(Text, value) || value <= 0) return Refuse("(2) Invalid parameters: ACCEPTEDORDERNO");
  const std::string number = std::to_string(int64_t(value));
  const auto found = RowOf(&Deals, "DEALNO", number);
  if (!found) return Refuse("(132) Deal " + number + " not found");
  if (RowText(Deals, *found, "CPFIRMID") != Firm) return Refuse("(133) Deal " + number + " is not addressed to you");
  if (RowText(Deals, *found, "STATUS") != "O") return Refuse("(131) Deal " + number + " is not active");
  Row = *found;
  return std::nullopt;
}

Outcome EnterCcpRepoDeal(TransContext& Ctx, const TransParams& P, DealKind Kind) {
  order_fields::RepoDeal deal;
  if (auto refused = CheckRepoDeal(Ctx, P, Kind == DealKind::Administrator, Kind == DealKind::Complex, kCcpRepoDeals,
                                   "CCP REPO deals", deal))
    return *refused;
  LiveTable& deals = order_fields::NegdealsTable(Ctx.M);
  const std::string accepted = Kind == DealKind::Complex ? std::string() : P.Text("ACCEPTEDORDERNO");
  size_t acceptedRow = 0;
  if (!accepted.empty())
    if (auto refused = ReceivedDeal(deals, accepted, deal.Firm, acceptedRow)) return *refused;
  const std::string number = order_fields::NextDealNumber(deals, 720000);
  Ctx.M.Insert(deals, order_fields::RepoDealRow(Ctx, P, deals, deal, number, accepted.empty() ? "O" : "M",
                                                accepted.empty()));
  if (!accepted.empty()) {
    // The deal answered is done; its row index is unchanged by the insert.
    Ctx.M.Set(deals, acceptedRow, "STATUS", Cell("M"));
    Ctx.M.Set(deals, acceptedRow, "BALANCE", Cell("0"));
  }
  return {0, "(0) Deal " + number + " entered", {{"DEALNO", number}}};
}

const HandlerSource kCcpRepoNegdealSource("ccp_repo_negdeal.cpp", [] {
  RegisterTransaction(
      "CCP_REPO_NEGDEAL",
      [](TransContext& Ctx, const TransParams& P) { return EnterCcpRepoDeal(Ctx, P, DealKind::Plain); },
      {"DEALNO"});
  RegisterTransaction(
      "OPR_CCP_REPO_NEGDEAL",
      [](TransContext& Ctx, const TransParams& P) { return EnterCcpRepoDeal(Ctx, P, DealKind::Administrator); },
      {"DEALNO"});
  RegisterTransaction(
      "CCP_REPO_COMPLEX_NEGDEAL",
      [](TransContext& Ctx, const TransParams& P) { return EnterCcpRepoDeal(Ctx, P, DealKind::Complex); },
      {"DEALNO"});
});

}  // namespace
}  // namespace sim
