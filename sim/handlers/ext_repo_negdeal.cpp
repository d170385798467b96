// External REPO negotiated deals: EXT_REPO_NEGDEAL (and OPR_EXT_REPO_NEGDEAL,
// the administrator's form, for the firm of the user USERFIRMID names) sends
// a REPO to a counterparty firm on a board of external REPO deals (0x400),
// its first leg given in lots or by its REPO value, its second by term and
// rate (an open REPO needs no term). EXT_REPO_COMPLEX_NEGDEAL moves the REPO
// between two accounts and needs the counterparty's account. Every deal
// rests in NEGDEALS with its REPO fields; PRICE carries the rate.
#include "handlers/order_fields.h"
#include "handlers/registry.h"

#include <string>

namespace sim {
namespace {

constexpr int64_t kExtRepoDeals = 0x400;

Outcome EnterRepoDeal(TransContext& Ctx, const TransParams& P, bool Administrator, bool Complex) {
  order_fields::RepoDeal deal;
  if (auto refused =
          order_fields::CheckRepoDeal(Ctx, P, Administrator, Complex, kExtRepoDeals, "External REPO deals", deal))
    return *refused;
  LiveTable& deals = order_fields::NegdealsTable(Ctx.M);
  const std::string number = order_fields::NextDealNumber(deals, 710000);
  Ctx.M.Insert(deals, order_fields::RepoDealRow(Ctx, P, deals, deal, number, "O", true));
  return {0, "(0) Deal " + number + " entered", {{"DEALNO", number}}};
}

const HandlerSource kExtRepoNegdealSource("ext_repo_negdeal.cpp", [] {
  RegisterTransaction(
      "EXT_REPO_NEGDEAL", [](TransContext& Ctx, const TransParams& P) { return EnterRepoDeal(Ctx, P, false, false); },
      {"DEALNO"});
  RegisterTransaction(
      "OPR_EXT_REPO_NEGDEAL",
      [](TransContext& Ctx, const TransParams& P) { return EnterRepoDeal(Ctx, P, true, false); }, {"DEALNO"});
  RegisterTransaction(
      "EXT_REPO_COMPLEX_NEGDEAL",
      [](TransContext& Ctx, const TransParams& P) { return EnterRepoDeal(Ctx, P, false, true); }, {"DEALNO"});
});

}  // namespace
}  // namespace sim
