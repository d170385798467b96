// Auctions of the simulated market as a scenario word, so that a test or a
// scenario file can run one against an order book:
//   auction BOARD CODE [status=S] [closing=PRICE|none]
//       sets the security's trading status and closing auction price;
//   auction BOARD CODE period=P [price=PRICE|none] [start=HHMMSS|none]
//           [end=HHMMSS|none] [volb=N] [vols=N] [state=S]
//       adds or changes the security's AUCTSTATS row of that period.
// Both forms may share a line. Changes reach the clients with the next refresh.
#include <mutex>
#include <stdexcept>

#include "handlers/registry.h"
#include "library/session.h"

namespace sim {
namespace {

// "none" stands for an absent value.
Cell ValueOf(const std::string& Text) { return Text == "none" ? Cell() : Cell(Text); }

std::string AuctionCommand(const std::vector<std::string>& Args, ScenarioContext& Ctx) {
  if (Args.size() < 2) return "auction needs a board and a security code";
  const std::string& board = Args[0];
  const std::string& code = Args[1];
  std::vector<std::pair<std::string, std::string>> security, auction;
  std::string period;
  for (size_t i = 2; i < Args.size(); ++i) {
    const size_t eq = Args[i].find('=');
    if (eq == std::string::npos) return "auction takes key=value words, not " + Args[i];
    const std::string key = Args[i].substr(0, eq), value = Args[i].substr(eq + 1);
    if (key == "status") security.emplace_back("TRADINGSTATUS", value);
    else if (key == "closing") security.emplace_back("CLOSING_AUCTION_PRICE", value);
    else if (key == "period") period = value;
    else if (key == "price") auction.emplace_back("AUCTPRICE", value);
    else if (key == "start") auction.emplace_back("STARTTIME", value);
    else if (key == "end") auction.emplace_back("ENDTIME", value);
    else if (key == "volb") auction.emplace_back("MARKETVOLB", value);
    else if (key == "vols") auction.emplace_back("MARKETVOLS", value);
    else if (key == "state") auction.emplace_back("STATUS", value);
    else return "unknown auction attribute " + key;
  }
  if (!auction.empty() && period.empty()) return "an auction row needs its period";

  const std::shared_ptr<MarketState> state = Ctx.CurrentMarket();
  Market& m = state->M;
  std::lock_guard lock(m.Mutex());
  const SecurityInfo* info = m.Security(board, code);
  if (!info) return "no security " + board + " " + code;
  if (!security.empty()) {
    LiveTable* secs = m.FindTable("SECURITIES");
    for (const auto& [field, value] : security) {
      if (secs->Def->OutputIndex(field) < 0) return "SECURITIES has no field " + field;
      m.Set(*secs, info->RowIndex, field, ValueOf(value));
    }
  }
  if (period.empty()) return std::string();
  LiveTable* stats = m.FindTable("AUCTSTATS");
  if (!stats) return "the market has no table AUCTSTATS";
  Row key(stats->Def->Output.size());
  key[size_t(stats->Def->OutputIndex("SECBOARD"))] = board;
  key[size_t(stats->Def->OutputIndex("SECCODE"))] = code;
  key[size_t(stats->Def->OutputIndex("PERIOD"))] = period;
  std::optional<size_t> row = m.Find(*stats, key);
  if (!row) {
    Row values = key;
    for (const auto& [field, value] : auction) values[size_t(stats->Def->OutputIndex(field))] = ValueOf(value);
    m.Insert(*stats, std::move(values));
    return std::string();
  }
  for (const auto& [field, value] : auction) m.Set(*stats, *row, field, ValueOf(value));
  return std::string();
}

const HandlerSource kOrderBooks("order_books.cpp", [] { RegisterScenarioCommand("auction", AuctionCommand); });

}  // namespace
}  // namespace sim
