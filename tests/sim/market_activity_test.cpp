// The market's own activity, stepped by hand on a simulated clock: a minute
// of it at a fast pace keeps every book uncrossed and every lot accounted for
// (the call log of its transactions against the tables), and one seed gives
// one history.
#include "library/call_log.h"
#include "library/session.h"
#include "market/activity.h"
#include "sim_market.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace {

using namespace sim;

constexpr int64_t kStart = 1767261600LL * 1000000;  // a working morning, market time

// A fresh test market with its seeded books and a clock that moves only when the test says.
class Activity : public ::testing::Test {
protected:
  void Build() {
    fState.reset();
    fClock.Set(kStart, false);
    fState = std::make_unique<MarketState>(ParseMarketFile(simtest::TestMarketText(simtest::RandomPassword(), true)),
                                           fClock);
  }

  // Steps of the activity at Pace orders a second over Seconds of market time,
  // each transaction in Log as the library writes it; Check runs after each step.
  void Run(uint64_t Seed, int Pace, int Seconds, CallLog& Log, const std::function<void()>& Check = {}) {
    std::lock_guard lock(fState->M.Mutex());
    MarketActivity activity(fState->M, fState->Engine, Seed);
    for (int i = 1; i <= Pace * Seconds; ++i) {
      fClock.Set(kStart + int64_t(i) * 1000000 / Pace, false);
      const ActivityAction a = activity.Step();
      Log.Append({0, "activity", -1, a.Text(), a.Result.Code, 0, 0});
      if (Check) Check();
    }
  }

  LiveTable& Table(const char* Name) { return *fState->M.FindTable(Name); }
  static std::string Get(const LiveTable& T, size_t Row, const char* Field) {
    return T.Rows[Row][size_t(T.Def->OutputIndex(Field))].value_or("");
  }
  static int64_t Lots(const std::string& Text) { return Text.empty() ? 0 : std::stoll(Text); }
  static int64_t Cents(const std::string& Text) {
    const auto d = ParseDecimal(Text);
    return d ? Rescale(*d, 2) : 0;
  }
  // ALL_TRADES as lines of every field.
  std::vector<std::string> Trades() {
    const LiveTable& t = Table("ALL_TRADES");
    std::vector<std::string> out;
    for (size_t r = 0; r < t.Rows.size(); ++r) {
      std::string line;
      for (const auto& c : t.Rows[r]) line += c.value_or("-") + " ";
      out.push_back(line);
    }
    return out;
  }

  MarketClock fClock;
  std::unique_ptr<MarketState> fState;
};

// A call-log line's named value ("PRICE=100.01"), empty when absent.
std::string Word(const std::string& Text, const std::string& Name) {
  const size_t at = Text.find(" " + Name + "=");
  if (at == std::string::npos) return {};
  const size_t from = at + Name.size() + 2;
  return Text.substr(from, Text.find(' ', from) - from);
}

TEST_F(Activity, AMinuteAtAFastPaceKeepsBooksUncrossedAndEveryLotAccountedFor) {
  Build();
  const LiveTable& secs = Table("SECURITIES");
  std::vector<std::string> startLast;
  for (size_t r = 0; r < secs.Rows.size(); ++r) startLast.push_back(Get(secs, r, "LAST"));
  CallLog log;
  int crossedAt = 0, step = 0;
  Run(11, 200, 60, log, [&] {
    ++step;
    // No security's best bid may reach its best offer after any transaction.
    for (size_t r = 0; r < secs.Rows.size() && !crossedAt; ++r) {
      const auto bid = ParseDecimal(Get(secs, r, "BID")), offer = ParseDecimal(Get(secs, r, "OFFER"));
      if (bid && offer && Rescale(*bid, 4) >= Rescale(*offer, 4)) crossedAt = step;
    }
  });
  EXPECT_EQ(crossedAt, 0) << "a book crossed at step " << crossedAt;

  // Every order's traded lots are what its TRADES rows say.
  const LiveTable& orders = Table("ORDERS");
  const LiveTable& trades = Table("TRADES");
  std::map<std::string, int64_t> tradedByOrder;
  for (size_t r = 0; r < trades.Rows.size(); ++r) tradedByOrder[Get(trades, r, "ORDERNO")] += Lots(Get(trades, r, "QUANTITY"));
  int64_t leftBooks = 0;
  std::map<std::string, int64_t> restingBySecurity;
  for (size_t r = 0; r < orders.Rows.size(); ++r) {
    const std::string no = Get(orders, r, "ORDERNO");
    const int64_t traded =
        Lots(Get(orders, r, "QUANTITY")) - Lots(Get(orders, r, "BALANCE")) - Lots(Get(orders, r, "HIDDEN"));
    EXPECT_EQ(traded, tradedByOrder[no]) << "order " << no;
    leftBooks += traded;
    if (Get(orders, r, "STATUS") == "O")
      restingBySecurity[Get(orders, r, "SECBOARD") + Get(orders, r, "SECCODE")] += Lots(Get(orders, r, "BALANCE"));
  }
  // Each trade took its lots from two orders; the day's volumes add up to the same.
  const LiveTable& all = Table("ALL_TRADES");
  int64_t tradedLots = 0;
  std::map<std::string, int64_t> volumeBySecurity;
  for (size_t r = 0; r < all.Rows.size(); ++r) {
    tradedLots += Lots(Get(all, r, "QUANTITY"));
    volumeBySecurity[Get(all, r, "SECBOARD") + Get(all, r, "SECCODE")] += Lots(Get(all, r, "QUANTITY"));
  }
  EXPECT_GT(all.Rows.size(), 100u);
  EXPECT_EQ(2 * tradedLots, leftBooks);
  std::map<std::string, int64_t> boardValue;
  int moved = 0;
  for (size_t r = 0; r < secs.Rows.size(); ++r) {
    const std::string key = Get(secs, r, "SECBOARD") + Get(secs, r, "SECCODE");
    EXPECT_EQ(Lots(Get(secs, r, "VOLTODAY")), volumeBySecurity[key]) << key;
    // What rests is what the book shows.
    EXPECT_EQ(Lots(Get(secs, r, "BIDDEPTHT")) + Lots(Get(secs, r, "OFFERDEPTHT")), restingBySecurity[key]) << key;
    boardValue[Get(secs, r, "SECBOARD")] += Cents(Get(secs, r, "VALTODAY"));
    moved += Get(secs, r, "LAST") != startLast[r] ? 1 : 0;
  }
  EXPECT_EQ(moved, 5) << "every seeded security trades";
  // A board's turnover is its securities'.
  const LiveTable& boards = Table("BOARDS");
  for (size_t r = 0; r < boards.Rows.size(); ++r)
    EXPECT_EQ(Cents(Get(boards, r, "VALTODAY")), boardValue[Get(boards, r, "BOARDID")]) << Get(boards, r, "BOARDID");

  // The call log against the tables: an order's price is the one its last
  // accepted entry or amendment asked, and what it withdrew stays withdrawn.
  std::map<std::string, std::string> askedPrice, userOf;
  std::set<std::string> withdrawn;
  int entered = 0, amended = 0;
  for (const CallRecord& rec : log.Records()) {
    if (rec.Result != 0) continue;
    const std::string& text = rec.Arguments;
    const std::string trans = text.substr(text.find(' ') + 1, text.find(' ', text.find(' ') + 1) - text.find(' ') - 1);
    const std::string no = Word(text, "ORDERNO");
    if (trans == "ORDER") ++entered, askedPrice[no] = Word(text, "PRICE"), userOf[no] = text.substr(0, text.find(' '));
    if (trans == "AMEND_ORDER") ++amended, askedPrice[no] = Word(text, "PRICE");
    if (trans == "WD_ORDER_BY_NUMBER") withdrawn.insert(no);
  }
  EXPECT_GT(entered, 1000);
  EXPECT_GT(amended, 100);
  EXPECT_GT(withdrawn.size(), 100u);
  std::set<std::string> firms;
  for (size_t r = 0; r < orders.Rows.size(); ++r) {
    const std::string no = Get(orders, r, "ORDERNO");
    if (!askedPrice.count(no)) continue;
    EXPECT_EQ(Get(orders, r, "PRICE"), askedPrice[no]) << "order " << no;
    EXPECT_EQ(Get(orders, r, "USERID"), userOf[no]) << "order " << no;
    firms.insert(Get(orders, r, "FIRMID"));
    if (withdrawn.count(no)) {
      EXPECT_EQ(Get(orders, r, "STATUS"), "W") << "order " << no;
    }
  }
  EXPECT_EQ(firms, (std::set<std::string>{"MC0002000000", "MC0003000000"}));
}

TEST_F(Activity, OneSeedGivesOneHistory) {
  CallLog firstLog, secondLog, otherLog;
  Build();
  Run(5, 100, 10, firstLog);
  const std::vector<std::string> first = Trades();
  Build();
  Run(5, 100, 10, secondLog);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(Trades(), first);
  EXPECT_EQ(secondLog.Text(0), firstLog.Text(0));
  Build();
  Run(6, 100, 10, otherLog);
  EXPECT_NE(Trades(), first);
}

TEST_F(Activity, AMarketWithoutATraderToTradeAsRefusesIt) {
  struct Case {
    std::vector<std::string> drop;  // lines that start so
    const char* error;
  };
  const Case cases[] = {{{"seeder ", "book "}, "names no seeding user"}, {{"book "}, "seeds no book"}};
  for (const auto& c : cases) {
    std::string text, kept;
    std::istringstream in(simtest::TestMarketText(simtest::RandomPassword(), true));
    while (std::getline(in, text)) {
      bool dropped = false;
      for (const auto& d : c.drop) dropped |= text.rfind(d, 0) == 0;
      if (!dropped) kept += text + "\n";
    }
    MarketState state(ParseMarketFile(kept), fClock);
    try {
      MarketActivity activity(state.M, state.Engine, 1);
      ADD_FAILURE() << c.error;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
}

}  // namespace
