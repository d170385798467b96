// Price-time matching of limit orders on the test market: fills, priorities,
// withdrawals, the rows they write and a large seeded book.
#include "library/session.h"
#include "market/transactions.h"
#include "sim_market.h"
#include "wire/param_string.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

using namespace sim;

// Drives the matching engine through real transactions and checks what they leave in ORDERS,
// TRADES and SECURITIES. Order places an order and returns its number, with which OrderField,
// withdrawals and amendments refer to it later. Most tests trade SIMA on SMST, SIMTRADER01 against
// SIMTRADER02.
class Matching : public ::testing::Test {
protected:
  Matching() { Reset(); }
  // A fresh market with empty books.
  void Reset() {
    // Destroys the old market before the new one is built; the assignment alone would keep both
    // alive until the new one was ready.
    fState.reset();
    fState = std::make_unique<MarketState>(ParseMarketFile(MarketText()), fClock);
  }

  // The test market, with a price step of 0.05 on SIMD.
  static std::string MarketText() {
    std::string text = simtest::TestMarketText(simtest::RandomPassword(), false);
    // The inner search finds the SIMD row and the outer one the first MINSTEP after it, so other
    // securities keep their step. The 12 replaced characters are exactly "MINSTEP=0.01"; if the
    // text were absent, replace would throw std::out_of_range.
    const size_t at = text.find("MINSTEP=0.01", text.find("SECCODE=SIMD "));
    return text.replace(at, 12, "MINSTEP=0.05");
  }

  // Looks up the user and the transaction's definition by name, so both must exist in the test
  // market. The Outcome is returned unchecked, which lets tests expect refusals as well as
  // successes.
  Outcome Exec(const char* User, const char* Trans, std::vector<std::pair<std::string, std::string>> Values) {
    UserDef* u = fState->M.FindUser(User);
    const MessageDef* def = fState->M.Iface().FindTransaction(Trans);
    const std::string params = BuildParamString(def->Input, Values, 2);
    TransContext ctx{fState->M, fState->Engine, *u, nullptr};
    return ExecuteTransaction(ctx, Trans, params);
  }
  // Picks the account that goes with the user: SIMTRADER01 trades on SIMTA0000001, any other user
  // on SIMTA0000002. A Hidden of 0 is sent as an empty value. The order number is the first
  // parameter of the outcome, and a refusal fails the test here.
  int64_t Order(const char* User, const char* Side, const char* Price, int Lots, int Hidden = 0,
                const char* MktLimit = "L", const char* ImmCancel = " ", const char* SplitFlag = " ") {
    const std::string account = std::string(User) == "SIMTRADER01" ? "SIMTA0000001" : "SIMTA0000002";
    const Outcome o = Exec(User, "ORDER", {{"SECBOARD", "SMST"}, {"SECCODE", "SIMA"}, {"BUYSELL", Side},
                                           {"MKTLIMIT", MktLimit}, {"IMMCANCEL", ImmCancel}, {"SPLITFLAG", SplitFlag},
                                           {"PRICE", Price}, {"QUANTITY", std::to_string(Lots)},
                                           {"HIDDEN", Hidden ? std::to_string(Hidden) : ""}, {"ACCOUNT", account}});
    EXPECT_EQ(o.Code, 0) << o.Text;
    return o.Params.empty() ? 0 : std::stoll(o.Params[0].second);
  }
  std::string OrderField(int64_t No, const char* Field) {
    LiveTable& t = *fState->M.FindTable("ORDERS");
    const auto row = fState->M.Find(t, Row{std::to_string(No)});
    // "?" means there is no such order, while an empty string means the order's field has no
    // value.
    return row ? t.Rows[*row][size_t(t.Def->OutputIndex(Field))].value_or("") : "?";
  }
  std::string Security(const char* Field) {
    LiveTable& t = *fState->M.FindTable("SECURITIES");
    return t.Rows[fState->M.Security("SMST", "SIMA")->RowIndex][size_t(t.Def->OutputIndex(Field))].value_or("");
  }
  // Trades as (price, lots, buyer's firm) of the TRADES rows of one side.
  std::vector<std::string> Trades(const char* Side) {
    // An entry reads like "100.00x3 order 7", where the number is that of the order on the chosen
    // side. Entries keep the order of the table's rows, which the tests rely on to check the
    // sequence of fills.
    LiveTable& t = *fState->M.FindTable("TRADES");
    std::vector<std::string> out;
    for (const auto& r : t.Rows)
      if (r[size_t(t.Def->OutputIndex("BUYSELL"))] == Side)
        out.push_back(*r[size_t(t.Def->OutputIndex("PRICE"))] + "x" + *r[size_t(t.Def->OutputIndex("QUANTITY"))] +
                      " order " + *r[size_t(t.Def->OutputIndex("ORDERNO"))]);
    return out;
  }

  MarketClock fClock;
  std::unique_ptr<MarketState> fState;
};

TEST_F(Matching, PartialFillLeavesTheRestOfTheTakerResting) {
  const int64_t sell = Order("SIMTRADER02", "S", "100.00", 3);
  // Takes the 3 lots on offer and leaves 5 - 3 = 2 resting at its own limit of 100.50, although
  // the trade was at 100.00.
  const int64_t buy = Order("SIMTRADER01", "B", "100.50", 5);
  EXPECT_EQ(OrderField(sell, "STATUS"), "M");
  EXPECT_EQ(OrderField(sell, "BALANCE"), "0");
  EXPECT_EQ(OrderField(buy, "STATUS"), "O");
  EXPECT_EQ(OrderField(buy, "BALANCE"), "2");
  EXPECT_EQ(OrderField(buy, "QUANTITY"), "5");
  // The trade is at the resting order's price; each side gets its own row.
  EXPECT_EQ(Trades("B"), std::vector<std::string>{"100.00x3 order " + std::to_string(buy)});
  EXPECT_EQ(Trades("S"), std::vector<std::string>{"100.00x3 order " + std::to_string(sell)});
  // The market-wide table holds the trade once, while TRADES has a row for each side.
  EXPECT_EQ(fState->M.FindTable("ALL_TRADES")->Rows.size(), 1u);
  EXPECT_EQ(Security("LAST"), "100.00");
  EXPECT_EQ(Security("VOLTODAY"), "3");
  EXPECT_EQ(Security("VALTODAY"), "3000.00");  // 100.00 x 3 lots x 10 shares
  EXPECT_EQ(Security("BID"), "100.50");
  // With no sell order left the best offer is empty, not zero.
  EXPECT_EQ(Security("OFFER"), "");
  EXPECT_EQ(Security("BIDDEPTHT"), "2");
}

TEST_F(Matching, BetterPriceFirstThenEarlierOrder) {
  const int64_t first = Order("SIMTRADER02", "S", "101.00", 3);
  const int64_t second = Order("SIMTRADER02", "S", "101.00", 4);
  const int64_t better = Order("SIMTRADER02", "S", "100.50", 2);
  // The 6 lots are filled as 2 from the cheaper order, though it came last, then 3 from the first
  // at 101.00 and 1 from the second, which keeps 4 - 1 = 3.
  const int64_t buy = Order("SIMTRADER01", "B", "101.00", 6);
  const std::string b = std::to_string(buy);
  EXPECT_EQ(Trades("B"), (std::vector<std::string>{"100.50x2 order " + b, "101.00x3 order " + b, "101.00x1 order " + b}));
  EXPECT_EQ(OrderField(better, "STATUS"), "M");
  EXPECT_EQ(OrderField(first, "STATUS"), "M");
  EXPECT_EQ(OrderField(second, "BALANCE"), "3");
  EXPECT_EQ(OrderField(buy, "STATUS"), "M");
  EXPECT_EQ(Security("OFFER"), "101.00");
  EXPECT_EQ(Security("NUMOFFERS"), "1");
}

TEST_F(Matching, WithdrawingAPartlyFilledOrderKeepsItsBalanceAndEmptiesTheBook) {
  const int64_t buy = Order("SIMTRADER01", "B", "99.00", 5);
  Order("SIMTRADER02", "S", "99.00", 2);
  ASSERT_EQ(OrderField(buy, "BALANCE"), "3");
  // Another firm cannot withdraw it and does not learn it exists.
  EXPECT_EQ(Exec("SIMTRADER02", "WD_ORDER_BY_NUMBER", {{"ORDERNO", std::to_string(buy)}}).Text, "(110) Order not found");
  const Outcome out = Exec("SIMTRADER01", "WD_ORDER_BY_NUMBER", {{"ORDERNO", std::to_string(buy)}});
  ASSERT_EQ(out.Code, 0) << out.Text;
  EXPECT_EQ(OrderField(buy, "STATUS"), "W");
  // Withdrawal does not clear the balance: the 5 - 2 = 3 lots that never traded stay on record,
  // although the order is out of the book.
  EXPECT_EQ(OrderField(buy, "BALANCE"), "3");
  EXPECT_NE(OrderField(buy, "WITHDRAWTIME"), "");
  EXPECT_EQ(Security("BID"), "");
  EXPECT_EQ(Security("NUMBIDS"), "0");
  EXPECT_EQ(fState->Engine.BookRows(*fState->M.FindTable("EXT_ORDERBOOK"), "SMST", "SIMA", 10).size(), 0u);
  // The owner still finds the order after its withdrawal, so a second attempt is refused as
  // inactive rather than not found.
  EXPECT_EQ(Exec("SIMTRADER01", "WD_ORDER_BY_NUMBER", {{"ORDERNO", std::to_string(buy)}}).Text,
            "(111) Order is not active");
}

TEST_F(Matching, WithdrawsByFilterAndByPacket) {
  const int64_t a = Order("SIMTRADER01", "B", "98.00", 1);
  const int64_t b = Order("SIMTRADER01", "S", "102.00", 1);
  const int64_t c = Order("SIMTRADER01", "B", "97.00", 1);
  // The side filter spares b, which the packet withdrawal further down needs to find still active.
  EXPECT_EQ(Exec("SIMTRADER01", "WD_ORDERS", {{"SECBOARD", "SMST"}, {"SECCODE", "SIMA"}, {"BUYSELL", "B"}}).Text,
            "2 orders withdrawn");
  EXPECT_EQ(OrderField(a, "STATUS"), "W");
  EXPECT_EQ(OrderField(b, "STATUS"), "O");
  EXPECT_EQ(OrderField(c, "STATUS"), "W");
  // A price condition: above, below or equal.
  const int64_t e = Order("SIMTRADER01", "B", "95.00", 1);
  const int64_t f = Order("SIMTRADER01", "B", "96.00", 1);
  // The comparison is strict: of the bids at 95.00 and 96.00 only the higher one goes. The "<"
  // that follows takes nothing, so the bid at 95.00 is still there for "=".
  EXPECT_EQ(Exec("SIMTRADER01", "WD_ORDERS", {{"BUYSELL", "B"}, {"CONDITION", ">"}, {"PRICE", "95.00"}}).Text,
            "1 orders withdrawn");
  EXPECT_EQ(OrderField(f, "STATUS"), "W");
  EXPECT_EQ(Exec("SIMTRADER01", "WD_ORDERS", {{"BUYSELL", "B"}, {"CONDITION", "<"}, {"PRICE", "95.00"}}).Text,
            "0 orders withdrawn");
  EXPECT_EQ(Exec("SIMTRADER01", "WD_ORDERS", {{"BUYSELL", "B"}, {"CONDITION", "="}, {"PRICE", "95.00"}}).Text,
            "1 orders withdrawn");
  EXPECT_EQ(OrderField(e, "STATUS"), "W");
  const int64_t d = Order("SIMTRADER01", "S", "103.00", 1);
  // A packet carries several order numbers in one field, separated by the byte 0x1f.
  EXPECT_EQ(Exec("SIMTRADER01", "WD_ORDERS_PKT", {{"ORDERNO", std::to_string(b) + "\x1f" + std::to_string(d)}}).Text,
            "2 orders withdrawn");
  EXPECT_EQ(OrderField(d, "STATUS"), "W");
}

TEST_F(Matching, RefusalsStartWithTheirCode) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> values;
    const char* text;
  };
  // Each row breaks one rule and the whole text is compared. The first depends on the 0.05 step
  // that MarketText gives SIMD, of which 10.01 is not a multiple; the second names the account
  // that belongs to the other trader.
  const Case cases[] = {
      {{{"SECBOARD", "SMST"}, {"SECCODE", "SIMD"}, {"BUYSELL", "B"}, {"PRICE", "10.01"}, {"QUANTITY", "1"}, {"ACCOUNT", "SIMTA0000001"}},
       "(101) Invalid price step"},
      {{{"SECBOARD", "SMST"}, {"SECCODE", "SIMA"}, {"BUYSELL", "B"}, {"PRICE", "100"}, {"QUANTITY", "1"}, {"ACCOUNT", "SIMTA0000002"}},
       "(102) Unknown account SIMTA0000002"},
      {{{"SECBOARD", "SMST"}, {"SECCODE", "SIMA"}, {"BUYSELL", "B"}, {"PRICE", "100"}, {"QUANTITY", "0"}, {"ACCOUNT", "SIMTA0000001"}},
       "(107) Invalid quantity"},
      {{{"SECBOARD", "SMST"}, {"SECCODE", "NOPE"}, {"BUYSELL", "B"}, {"PRICE", "100"}, {"QUANTITY", "1"}, {"ACCOUNT", "SIMTA0000001"}},
       "(104) Unknown security SMST NOPE"},
      {{{"SECBOARD", "SMST"}, {"SECCODE", "SIMA"}, {"BUYSELL", "B"}, {"MKTLIMIT", "X"}, {"QUANTITY", "1"}, {"ACCOUNT", "SIMTA0000001"}},
       "(109) Order type X is not supported"},
      {{{"SECBOARD", "SMST"}, {"SECCODE", "SIMA"}, {"BUYSELL", "B"}, {"PRICE", "100"}, {"QUANTITY", "1"}, {"HIDDEN", "-1"}, {"ACCOUNT", "SIMTA0000001"}},
       "(107) Invalid hidden quantity"},
      {{{"SECBOARD", "SMST"}, {"SECCODE", "SIMA"}, {"BUYSELL", "B"}, {"MKTLIMIT", "M"}, {"IMMCANCEL", "B"}, {"QUANTITY", "1"}, {"ACCOUNT", "SIMTA0000001"}},
       "(109) A market order cannot be booked"},
  };
  for (const auto& c : cases) EXPECT_EQ(Exec("SIMTRADER01", "ORDER", c.values).Text, c.text);
  // Another kind of transaction refuses in the same form, a code in brackets and then the text.
  EXPECT_EQ(Exec("SIMTRADER01", "CHANGE_PASSWORD", {{"CURRENTPW", "wrong"}, {"NEWPW", "newpass1"}}).Text,
            "(12) Invalid password");
}

TEST_F(Matching, RemainderModesAndMarketOrders) {
  // One buy order and its expected result: traded is the number of lots filled and status the
  // order's final state. Market orders have an empty price.
  struct Case {
    const char* mktLimit;
    const char* price;
    const char* immCancel;
    const char* splitFlag;
    int lots;
    int64_t traded;
    const char* status;
  };
  // Against resting sells of 3 lots at 100.00 and 3 at 100.50.
  const Case cases[] = {
      {"L", "100.50", " ", " ", 10, 6, "O"},  // the rest queues
      {"L", "100.50", "W", " ", 10, 6, "W"},  // the rest is withdrawn
      {"L", "100.50", "N", " ", 10, 0, "W"},  // cannot fill whole: killed
      {"L", "100.50", "N", " ", 6, 6, "M"},   // fills whole
      {"L", "100.50", "B", " ", 2, 0, "W"},   // would trade at once: not booked
      {"L", "99.50", "B", " ", 2, 0, "O"},    // booked
      {"M", "", " ", " ", 10, 6, "W"},        // any price; a market order never rests
      {"M", "", " ", "O", 10, 3, "W"},        // one price: the best level only
      {"M", "", "N", " ", 7, 0, "W"},
  };
  for (const auto& c : cases) {
    // Each case needs both sell levels untouched and no trades from the case before, since the
    // trade rows are counted.
    Reset();
    Order("SIMTRADER02", "S", "100.00", 3);
    Order("SIMTRADER02", "S", "100.50", 3);
    const int64_t no = Order("SIMTRADER01", "B", c.price, c.lots, 0, c.mktLimit, c.immCancel, c.splitFlag);
    const std::string where = std::string(c.mktLimit) + " " + c.price + " '" + c.immCancel + "' " + c.splitFlag;
    // The lots traded are derived from what is left: an order for 10 with a balance of 4 traded 6.
    // This holds because none of these orders has a hidden part.
    EXPECT_EQ(c.lots - std::stoll(OrderField(no, "BALANCE")), c.traded) << where;
    EXPECT_EQ(OrderField(no, "STATUS"), c.status) << where;
    // Each level touched makes one trade, so 3 lots mean one row, the level at 100.00 alone, and 6
    // lots mean two.
    EXPECT_EQ(int64_t(Trades("B").size()), c.traded == 0 ? 0 : c.traded == 3 ? 1 : 2) << where;
    // This order is the only buy, so there is a best bid just when it rests, and then at its own
    // price.
    EXPECT_EQ(Security("BID"), std::string(c.status) == "O" ? c.price : "") << where;
    // The withdrawal time is set exactly when the order ends as W, including an order killed
    // without a trade.
    EXPECT_EQ(OrderField(no, "WITHDRAWTIME").empty(), std::string(c.status) != "W") << where;
  }
  // A market order's value is what it traded for: 3 x 100.00 + 3 x 100.50, 10 shares a lot.
  Reset();
  Order("SIMTRADER02", "S", "100.00", 3);
  Order("SIMTRADER02", "S", "100.50", 3);
  EXPECT_EQ(OrderField(Order("SIMTRADER01", "B", "", 6, 0, "M"), "VALUE"), "6015.00");
}

TEST_F(Matching, IcebergShowsItsPeakAndRefillsAtTheBackOfItsLevel) {
  // QUANTITY is the whole order, 2 + 5 = 7, while BALANCE holds only the visible part and HIDDEN
  // the rest.
  const int64_t iceberg = Order("SIMTRADER02", "S", "100.00", 2, 5);
  EXPECT_EQ(OrderField(iceberg, "QUANTITY"), "7");
  EXPECT_EQ(OrderField(iceberg, "BALANCE"), "2");
  EXPECT_EQ(OrderField(iceberg, "HIDDEN"), "5");
  const int64_t plain = Order("SIMTRADER02", "S", "100.00", 3);
  EXPECT_EQ(Security("OFFERDEPTHT"), "5");  // visible lots only
  const auto book = fState->Engine.BookRows(*fState->M.FindTable("EXT_ORDERBOOK"), "SMST", "SIMA", 10);
  ASSERT_EQ(book.size(), 1u);
  // This column holds the level's visible lots: 2 of the iceberg and 3 of the plain order, without
  // the 5 hidden ones.
  EXPECT_EQ(book[0][4], "5");

  // The peak trades, the next peak queues behind the plain order.
  const int64_t buy = Order("SIMTRADER01", "B", "100.00", 4);
  const std::string i = std::to_string(iceberg), p = std::to_string(plain);
  EXPECT_EQ(Trades("S"), (std::vector<std::string>{"100.00x2 order " + i, "100.00x2 order " + p}));
  EXPECT_EQ(OrderField(iceberg, "BALANCE"), "2");
  EXPECT_EQ(OrderField(iceberg, "HIDDEN"), "3");
  EXPECT_EQ(OrderField(iceberg, "STATUS"), "O");
  EXPECT_EQ(OrderField(buy, "STATUS"), "M");

  // One order takes the rest of the plain order and every peak in turn.
  const int64_t sweep = Order("SIMTRADER01", "B", "100.00", 10);
  // Two trades were there before; the sweep adds four, of 1 lot from the plain order and 2, 2 and
  // 1 from the iceberg. That makes 6 lots, so 10 - 6 = 4 stay unfilled.
  EXPECT_EQ(Trades("S").size(), 6u);
  EXPECT_EQ(OrderField(iceberg, "STATUS"), "M");
  EXPECT_EQ(OrderField(iceberg, "BALANCE"), "0");
  EXPECT_EQ(OrderField(iceberg, "HIDDEN"), "0");
  EXPECT_EQ(OrderField(sweep, "BALANCE"), "4");

  // An incoming iceberg trades with its hidden part too, then rests its peak.
  Order("SIMTRADER02", "S", "101.00", 3);
  // 1 visible and 4 hidden lots make 5, of which 3 trade. The 2 left are split again into a peak
  // of 1 and a hidden 1.
  const int64_t taker = Order("SIMTRADER01", "B", "101.00", 1, 4);
  EXPECT_EQ(OrderField(taker, "QUANTITY"), "5");
  EXPECT_EQ(OrderField(taker, "BALANCE"), "1");
  EXPECT_EQ(OrderField(taker, "HIDDEN"), "1");
  // Withdrawn unfilled, nothing of it traded: BALANCE + HIDDEN = QUANTITY.
  const int64_t idle = Order("SIMTRADER01", "B", "90.00", 2, 6);
  ASSERT_EQ(Exec("SIMTRADER01", "WD_ORDER_BY_NUMBER", {{"ORDERNO", std::to_string(idle)}}).Code, 0);
  EXPECT_EQ(std::stoll(OrderField(idle, "BALANCE")) + std::stoll(OrderField(idle, "HIDDEN")),
            std::stoll(OrderField(idle, "QUANTITY")));
}

TEST_F(Matching, AmendKeepsPriorityOnlyWhenThePriceStaysAndTheRestDoesNotGrow) {
  // Sends the new price and quantity as SIMTRADER01, who owns a, b and c, and returns the outcome
  // so that refusals can be checked too.
  auto amend = [&](int64_t No, const char* Price, int Lots) {
    return Exec("SIMTRADER01", "AMEND_ORDER", {{"ORDERNO", std::to_string(No)}, {"SECBOARD", "SMST"},
                                               {"SECCODE", "SIMA"}, {"PRICE", Price},
                                               {"QUANTITY", std::to_string(Lots)}});
  };
  const int64_t a = Order("SIMTRADER01", "B", "99.00", 5);
  const int64_t b = Order("SIMTRADER01", "B", "99.00", 5);
  const int64_t c = Order("SIMTRADER01", "B", "99.00", 2);
  EXPECT_EQ(amend(a, "99.00", 3).Text, "Order " + std::to_string(a) + " amended");
  EXPECT_EQ(amend(b, "99.00", 8).Code, 0);
  // The depth follows both amendments: 3 for a, 8 for b and 2 for c.
  EXPECT_EQ(Security("BIDDEPTHT"), "13");
  // The 5 lots sold are exactly a's 3 and c's 2, so a b that had kept its place ahead of c would
  // show a smaller balance than 8.
  Order("SIMTRADER02", "S", "99.00", 5);
  // a kept its place, c passed b, which grew.
  EXPECT_EQ(OrderField(a, "STATUS"), "M");
  EXPECT_EQ(OrderField(a, "QUANTITY"), "3");
  EXPECT_EQ(OrderField(c, "STATUS"), "M");
  EXPECT_EQ(OrderField(b, "BALANCE"), "8");

  // At a crossing price it trades at once and rests the rest at its new price.
  Order("SIMTRADER02", "S", "100.00", 3);
  ASSERT_EQ(amend(b, "100.00", 8).Code, 0);
  // Of the 8 lots, 3 trade with the sell at 100.00 and 5 rest; QUANTITY stays at 8 because it
  // counts the traded lots too.
  EXPECT_EQ(OrderField(b, "BALANCE"), "5");
  EXPECT_EQ(OrderField(b, "QUANTITY"), "8");
  EXPECT_EQ(OrderField(b, "PRICE"), "100.00");
  EXPECT_EQ(Security("BID"), "100.00");

  // The refusals tell the cases apart: a is filled and so inactive, while an unknown number and,
  // below, another firm's order both read as not found.
  EXPECT_EQ(amend(a, "99.00", 1).Text, "(111) Order is not active");
  EXPECT_EQ(amend(999999, "99.00", 1).Text, "(110) Order not found");
  EXPECT_EQ(amend(b, "0", 1).Text, "(108) Invalid price");
  EXPECT_EQ(amend(b, "99.00", 0).Text, "(107) Invalid quantity");
  EXPECT_EQ(Exec("SIMTRADER02", "AMEND_ORDER", {{"ORDERNO", std::to_string(b)}, {"PRICE", "99.00"}, {"QUANTITY", "1"}})
                .Text,
            "(110) Order not found");
}

// Builds its own market instead of using the fixture, because the board's setting has to be
// changed in the text before it is parsed.
TEST(MatchingOrderMethods, ABoardThatReportsNoMethodsAllowsEveryChoice) {
  std::string text = simtest::TestMarketText(simtest::RandomPassword(), false);
  const size_t at = text.find("ORDERMETHODS=16917411");
  // Stops the test if the setting is not in the text, since the replacement below needs a valid
  // position. The 21 characters replaced are the whole of the searched text, and only its first
  // occurrence changes.
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 21, "ORDERMETHODS=0");
  MarketClock clock;
  MarketState state(ParseMarketFile(text), clock);
  // Adds the values common to all the orders and returns the first six characters of the reply,
  // enough to tell "Order " of an accepted order from a code such as "(103) ".
  auto order = [&](const char* Board, std::vector<std::pair<std::string, std::string>> Values) {
    Values.insert(Values.end(), {{"SECBOARD", Board}, {"SECCODE", "SIMA"}, {"QUANTITY", "2"}, {"ACCOUNT", "SIMTA0000001"}});
    const MessageDef* def = state.M.Iface().FindTransaction("ORDER");
    TransContext ctx{state.M, state.Engine, *state.M.FindUser("SIMTRADER01"), nullptr};
    return ExecuteTransaction(ctx, "ORDER", BuildParamString(def->Input, Values, 2)).Text.substr(0, 6);
  };
  EXPECT_EQ(order("SMST", {{"BUYSELL", "B"}, {"MKTLIMIT", "M"}, {"IMMCANCEL", "N"}}), "Order ");
  EXPECT_EQ(order("SMST", {{"BUYSELL", "B"}, {"MKTLIMIT", "L"}, {"PRICE", "99.00"}, {"HIDDEN", "5"}}), "Order ");
  // A board for negotiated deals only takes no orders.
  EXPECT_EQ(order("SMNG", {{"BUYSELL", "B"}, {"MKTLIMIT", "L"}, {"PRICE", "99.00"}}), "(103) ");
}

TEST_F(Matching, AHundredThousandOrderBookCanBeSeeded) {
  // Processor time, not wall time: a busy build machine must not fail the test.
  const std::clock_t start = std::clock();
  // The result checked below is 50000 one-lot orders on each side; at a hundred a level that is
  // 500 levels a side.
  fState->Engine.SeedBook(*fState->M.FindUser("SIMTRADER02"), "SIMTA0000002", "SMST", "SIMA", 10000, 500, 1, 100000);
  EXPECT_LT(double(std::clock() - start) / CLOCKS_PER_SEC, 20.0);
  EXPECT_EQ(Security("NUMBIDS"), "50000");
  EXPECT_EQ(Security("OFFERDEPTHT"), "50000");
  EXPECT_EQ(Security("BID"), "99.99");
  const auto rows = fState->Engine.BookRows(*fState->M.FindTable("EXT_ORDERBOOK"), "SMST", "SIMA", 10);
  // A depth of 10 gives up to ten rows for each side, hence 20.
  ASSERT_EQ(rows.size(), 20u);
  // Each level holds a hundred one-lot orders.
  EXPECT_EQ(rows[0][4], "100");
  // A crossing order walks the book in price and time order.
  Order("SIMTRADER01", "B", "100.01", 150);
  EXPECT_EQ(Security("OFFER"), "100.02");
}

}  // namespace
