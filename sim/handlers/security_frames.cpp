// The trading system's side of the security, settlement-code and REPO frames.
// The exchange recomputes a security's settlement codes as its day goes on and
// stamps each row with the time it did so; the terminal takes a security's
// codes as fresh only while that stamp is recent. So every minute of the
// market clock stamps every SEC_SETTLECODE row anew (rows the market file
// gives without a stamp included). The control word "repoboard" makes a board
// one on which REPO is traded: benchmark= ties it to a benchmark rate, so that
// a REPO there is quoted as a spread over that rate (an empty one puts it back
// to a fixed rate), and ratelimit=Y gives it the order method under which the
// exchange limits a REPO rate to +/-100 % (ratelimit=N takes it away):
//   repoboard board=SMBD benchmark=SIMR ratelimit=Y
#include <mutex>
#include <string>

#include "handlers/registry.h"
#include "library/faults.h"
#include "library/session.h"

namespace sim {
namespace {

void StampSettleCodes(Market& M) {
  LiveTable* codes = M.FindTable("SEC_SETTLECODE");
  if (!codes) return;
  const int stamp = codes->Def->OutputIndex("UPDATETIME");
  if (stamp < 0) return;
  const std::string now = MarketClock::TimeText(M.Clock().Now());
  for (size_t i = 0; i < codes->Rows.size(); ++i) M.Set(*codes, i, stamp, now);
}

// The order method of a rate-limited REPO, and the methods it excludes.
constexpr int64_t kRateLimitMethod = 0x400;
constexpr int64_t kRateLimitExcludes = 0x2200000;

std::string RepoBoard(const std::vector<std::string>& Args, ScenarioContext& Ctx) {
  std::string board, id, limit;
  bool benchmarkGiven = false;
  for (const std::string& arg : Args) {
    const auto [key, value] = ScenarioArg(arg);
    if (key == "board")
      board = value;
    else if (key == "benchmark") {
      id = value;
      benchmarkGiven = true;
    } else if (key == "ratelimit" && (value == "Y" || value == "N"))
      limit = value;
    else
      return "repoboard takes board=, benchmark= and ratelimit=Y|N";
  }
  if (board.empty()) return "repoboard needs board=";
  const auto state = Ctx.CurrentMarket();
  Market& m = state->M;
  std::lock_guard<std::mutex> lock(m.Mutex());
  LiveTable* boards = m.FindTable("BOARDS");
  const int field = boards ? boards->Def->OutputIndex("BENCHMARK") : -1;
  const int methodsField = boards ? boards->Def->OutputIndex("ORDERMETHODS") : -1;
  if (field < 0 || methodsField < 0) return "repoboard: the market's boards have no benchmark";
  if (!id.empty()) {
    LiveTable* benchmarks = m.FindTable("BENCHMARKS");
    bool known = false;
    for (size_t i = 0; benchmarks && i < benchmarks->Rows.size(); ++i)
      known = known || RowText(*benchmarks, i, "BENCHMARK") == id;
    if (!known) return "repoboard: no benchmark " + id;
  }
  for (size_t i = 0; i < boards->Rows.size(); ++i) {
    if (RowText(*boards, i, "BOARDID") != board) continue;
    if (benchmarkGiven) m.Set(*boards, i, field, id.empty() ? Cell() : Cell(id));
    if (!limit.empty()) {
      const std::string text = RowText(*boards, i, "ORDERMETHODS");
      int64_t methods = text.empty() ? 0 : std::stoll(text);
      methods = limit == "Y" ? (methods & ~kRateLimitExcludes) | kRateLimitMethod : methods & ~kRateLimitMethod;
      m.Set(*boards, i, methodsField, std::to_string(methods));
    }
    return {};
  }
  return "repoboard: no board " + board;
}

const HandlerSource kSecurityFrames("security_frames.cpp", [] {
  RegisterMinuteObserver([](Market& M, int64_t) { StampSettleCodes(M); });
  RegisterScenarioCommand("repoboard", RepoBoard);
});

}  // namespace
}  // namespace sim
