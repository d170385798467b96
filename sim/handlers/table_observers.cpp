// What the terminal watches without a window open, made to happen: a
// negotiated deal answered by its counterparty on the same terms matches
// (both deals "M"), and the control transaction SIM_DPAUCTION_START makes a
// dark-pool event ("y") of the schedule live, starting MINUTES from the
// market clock's now: the first waiting one (status "N"), else a new one.
#include "handlers/registry.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace sim {
namespace {

std::optional<double> Number(const std::string& Text) {
  try {
    size_t used = 0;
    const double value = std::stod(Text, &used);
    if (used != Text.size()) return std::nullopt;
    return value;
  } catch (const std::exception&) {
    return std::nullopt;  // not a number: no terms to compare
  }
}

bool SameNumber(const std::string& A, const std::string& B) {
  const std::optional<double> a = Number(A), b = Number(B);
  return a && b && std::fabs(*a - *b) < 1e-9;
}

// The active deal of the counterparty addressed to the user's firm that the
// parameters answer: same board and security, the other side, the same price
// and quantity, and the deal number when one is given.
std::optional<size_t> AnsweredDeal(TransContext& Ctx, const LiveTable& Deals, const TransParams& P) {
  const std::string side = P.Text("BUYSELL");
  const std::string other = side == "B" ? "S" : side == "S" ? "B" : "";
  if (other.empty() || P.Text("CPFIRMID").empty()) return std::nullopt;
  const std::string number = P.Text("DEALNO");
  for (size_t i = 0; i < Deals.Rows.size(); ++i) {
    if (RowText(Deals, i, "STATUS") != "O" || RowText(Deals, i, "CPFIRMID") != Ctx.User.Firm ||
        RowText(Deals, i, "FIRMID") != P.Text("CPFIRMID") || RowText(Deals, i, "BUYSELL") != other ||
        RowText(Deals, i, "SECBOARD") != P.Text("SECBOARD") || RowText(Deals, i, "SECCODE") != P.Text("SECCODE"))
      continue;
    if (!number.empty() && !SameNumber(RowText(Deals, i, "DEALNO"), number)) continue;
    if (!SameNumber(RowText(Deals, i, "PRICE"), P.Text("PRICE")) ||
        !SameNumber(RowText(Deals, i, "QUANTITY"), P.Text("QUANTITY")))
      continue;
    return i;
  }
  return std::nullopt;
}

void Matched(Market& M, LiveTable& Deals, size_t Row) {
  M.Set(Deals, Row, "STATUS", Cell("M"));
  if (Deals.Def->OutputIndex("BALANCE") >= 0) M.Set(Deals, Row, "BALANCE", Cell("0"));
}

// The owner enters the answer as it enters any deal; this extension, asked
// first, then marks both deals matched. The owner is reached through the
// registry again, so the extension steps aside while it runs.
thread_local bool tEntering = false;

std::optional<Outcome> MatchAnswer(TransContext& Ctx, const TransParams& P) {
  if (tEntering) return std::nullopt;
  LiveTable* deals = Ctx.M.FindTable("NEGDEALS");
  if (!deals) return std::nullopt;
  const std::optional<size_t> answered = AnsweredDeal(Ctx, *deals, P);
  if (!answered) return std::nullopt;
  struct Entering {
    Entering() { tEntering = true; }
    ~Entering() { tEntering = false; }
  };
  Outcome out = [&] {
    const Entering entering;
    return RunTransaction(Ctx, "NEGDEAL", P);
  }();
  if (out.Code != 0) return out;
  Matched(Ctx.M, *deals, *answered);
  for (const auto& [name, value] : out.Params) {
    if (name != "DEALNO") continue;
    for (size_t i = 0; i < deals->Rows.size(); ++i)
      if (RowText(*deals, i, "DEALNO") == value || SameNumber(RowText(*deals, i, "DEALNO"), value))
        Matched(Ctx.M, *deals, i);
  }
  out.Text = "(0) Deal matched";
  return out;
}

Outcome StartDarkPoolAuction(TransContext& Ctx, const TransParams& P) {
  const std::optional<double> minutes = Number(P.Text("MINUTES").empty() ? "10" : P.Text("MINUTES"));
  if (!minutes || *minutes < 0 || *minutes > 1440) return Refuse("(2) Invalid parameters: MINUTES");
  LiveTable* schedule = Ctx.M.FindTable("TRADETIME");
  if (!schedule) return Refuse("(9) The market has no trading schedule");
  const std::string start = MarketClock::TimeText(Ctx.M.Clock().Now() + int64_t(*minutes) * 60'000'000);
  int64_t last = 0;
  for (size_t i = 0; i < schedule->Rows.size(); ++i) {
    last = std::max<int64_t>(last, std::stoll("0" + RowText(*schedule, i, "RECID")));
    if (RowText(*schedule, i, "TYPE") != "y" || RowText(*schedule, i, "STATUS") != "N") continue;
    Ctx.M.Set(*schedule, i, "TIME", Cell(start));
    Ctx.M.Set(*schedule, i, "STATUS", Cell("L"));
    return {0, "(0) Dark-pool auction " + RowText(*schedule, i, "RECID") + " starts at " + start, {}};
  }
  Row values(schedule->Def->Output.size());
  auto put = [&](const char* Field, const std::string& Value) {
    const int f = schedule->Def->OutputIndex(Field);
    if (f >= 0) values[size_t(f)] = Value;
  };
  put("RECID", std::to_string(last + 1));
  put("TIME", start);
  put("MARKETID", "FNDT");
  put("BOARDID", "SMBD");
  put("TYPE", "y");
  put("STATUS", "L");
  Ctx.M.Insert(*schedule, std::move(values));
  return {0, "(0) Dark-pool auction " + std::to_string(last + 1) + " starts at " + start, {}};
}

const HandlerSource kTableObservers("table_observers.cpp", [] {
  ExtendTransaction("NEGDEAL", 124, MatchAnswer);
  RegisterTransaction("SIM_DPAUCTION_START", StartDarkPoolAuction);
});

}  // namespace
}  // namespace sim
