// The auctions of the simulated market: the layer's AUCTSTATS and the
// securities' closing auction price, set by the scenario word "auction" (one
// row a security and period, changed in place), and the lines it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "handlers/registry.h"
#include "library/faults.h"
#include "library/session.h"
#include "sim_market.h"

namespace {

using namespace sim;

// Finds the layer in the "markets" directory beside the market file. Nothing is thrown here if the
// file cannot be opened: the text is then empty.
std::string OrderBooksLayer() {
  std::ifstream f(std::filesystem::path(ZYNSRL_MARKET_FILE).parent_path() / "markets" / "20_order_books.txt");
  std::stringstream text;
  text << f.rdbuf();
  return text.str();
}

// Runs scenario lines against the test market with the order book layer added, then reads the
// resulting cells straight from the live tables. The layer has to be parsed into the MarketFile
// before that is moved into the MarketState.
class Auctions : public ::testing::Test {
protected:
  Auctions() {
    MarketFile file = ParseMarketFile(simtest::TestMarketText(simtest::RandomPassword(), false));
    ParseMarketLayer(file, OrderBooksLayer(), "20_order_books.txt");
    fState = std::make_shared<MarketState>(std::move(file), fClock);
  }
  // The market is handed over as a callback that returns fState, and whatever a refused line
  // throws passes through to the test.
  void Apply(const std::string& Lines) {
    ScenarioContext ctx{fFaults, fClock, [this] { return fState; }};
    ApplyScenario(Lines, ctx);
  }
  // A field of the first row of Table whose key fields hold Key, in order.
  Cell Value(const char* Table, const Row& Key, const char* Field) {
    LiveTable* t = fState->M.FindTable(Table);
    const std::optional<size_t> at = fState->M.Find(*t, Key);
    // A missing row gives the text "no row", which keeps it apart from a row whose field is empty.
    return at ? t->Rows[*at][size_t(t->Def->OutputIndex(Field))] : Cell("no row");
  }
  // The key is as wide as the table's output, with only the board, security and period filled in.
  Row AuctKey(const char* Period) {
    LiveTable* t = fState->M.FindTable("AUCTSTATS");
    Row key(t->Def->Output.size());
    key[size_t(t->Def->OutputIndex("SECBOARD"))] = "SMST";
    key[size_t(t->Def->OutputIndex("SECCODE"))] = "SIMA";
    key[size_t(t->Def->OutputIndex("PERIOD"))] = Period;
    return key;
  }
  Cell Security(const char* Field) {
    LiveTable* t = fState->M.FindTable("SECURITIES");
    return t->Rows[fState->M.Security("SMST", "SIMA")->RowIndex][size_t(t->Def->OutputIndex(Field))];
  }

  MarketClock fClock;
  Faults fFaults;
  std::shared_ptr<MarketState> fState;
};

TEST_F(Auctions, StatusClosingPriceAndOneRowAPeriod) {
  EXPECT_EQ(fState->M.FindTable("AUCTSTATS")->Rows.size(), 0u);
  EXPECT_EQ(Security("CLOSING_AUCTION_PRICE"), Cell());
  // The first line has no period and changes only the security; the second creates the AUCTSTATS
  // row, as the count of one below confirms.
  Apply("auction SMST SIMA status=E closing=101.50\n"
        "auction SMST SIMA period=U price=100.25 start=100000 end=none volb=30 vols=40\n");
  EXPECT_EQ(Security("TRADINGSTATUS"), Cell("E"));
  EXPECT_EQ(Security("CLOSING_AUCTION_PRICE"), Cell("101.50"));
  EXPECT_EQ(Value("AUCTSTATS", AuctKey("U"), "AUCTPRICE"), Cell("100.25"));
  EXPECT_EQ(Value("AUCTSTATS", AuctKey("U"), "STARTTIME"), Cell("100000"));
  EXPECT_EQ(Value("AUCTSTATS", AuctKey("U"), "ENDTIME"), Cell());

  // The same period again changes its row; "none" empties a value.
  Apply("auction SMST SIMA period=U price=none end=103000 closing=none\n");
  EXPECT_EQ(fState->M.FindTable("AUCTSTATS")->Rows.size(), 1u);
  EXPECT_EQ(Value("AUCTSTATS", AuctKey("U"), "AUCTPRICE"), Cell());
  EXPECT_EQ(Value("AUCTSTATS", AuctKey("U"), "ENDTIME"), Cell("103000"));
  // The second line did not mention volb, so the 30 stays: only the attributes named are changed.
  EXPECT_EQ(Value("AUCTSTATS", AuctKey("U"), "MARKETVOLB"), Cell("30"));
  EXPECT_EQ(Security("CLOSING_AUCTION_PRICE"), Cell());
}

TEST_F(Auctions, RefusedLinesNameTheirFault) {
  const struct {
    const char* Line;
    const char* Text;
  } cases[] = {
      {"auction SMST", "needs a board and a security code"},
      {"auction SMST NOSUCH status=U", "no security SMST NOSUCH"},
      {"auction SMST SIMA price=100", "needs its period"},
      {"auction SMST SIMA colour=red", "unknown auction attribute colour"},
      {"auction SMST SIMA U", "key=value"},
  };
  for (const auto& c : cases) {
    // A line that is accepted reaches ADD_FAILURE; a refused one skips it. The message is searched
    // for a fragment, so it may hold more than the expected words.
    try {
      Apply(c.Line);
      ADD_FAILURE() << c.Line;
    } catch (const std::runtime_error& E) {
      EXPECT_NE(std::string(E.what()).find(c.Text), std::string::npos) << c.Line << ": " << E.what();
    }
  }
}

}  // namespace
