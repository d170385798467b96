// The registry of the market's sources: extensions asked before the owner in
// their order, a described transaction nobody registered, trade and minute
// observers, scenario words of their own and switches narrowed to one
// transaction or table. The registry is this test program's own copy (the
// program links the market), so what a test registers reaches no library.
#include "handlers/registry.h"
#include "library/session.h"
#include "sim_market.h"
#include "wire/param_string.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace {

using namespace sim;

// Transactions only these tests register; REG_NOBODY is described and never registered.
const char* const kTestTransactions =
    "\ntransaction REG_ECHO caption=\"Echo\"\nin NOTE C20\n"
    "transaction REG_ORDERED caption=\"Ordered\"\nin NOTE C20\n"
    "transaction REG_REPLY caption=\"Reply\"\nin NOTE C20\n"
    "transaction REG_NOBODY caption=\"Nobody\"\nin NOTE C20\n";

// Extensions of these tests answer only for the NOTE they are given, so that
// they leave every other test's calls alone.
TransactionExtension AnswerFor(std::string Note, std::string Text, std::vector<std::string>* Asked = nullptr) {
  return [Note, Text, Asked](TransContext&, const TransParams& P) -> std::optional<Outcome> {
    if (Asked && P.Text("NOTE").rfind("order", 0) == 0) Asked->push_back(Text);
    if (P.Text("NOTE") != Note) return std::nullopt;
    return Outcome{0, Text, {}};
  };
}

class Registry : public ::testing::Test {
protected:
  Registry() : fState(std::make_unique<MarketState>(ParseMarketFile(MarketText()), fClock)) {}

  static std::string MarketText() {
    return simtest::TestMarketText(simtest::RandomPassword(), false) + kTestTransactions;
  }

  Outcome Exec(const char* Trans, std::vector<std::pair<std::string, std::string>> Values,
               const char* User = "SIMTRADER01") {
    std::lock_guard lock(fState->M.Mutex());
    UserDef* u = fState->M.FindUser(User);
    const MessageDef* def = fState->M.Iface().FindTransaction(Trans);
    const std::string params = def ? BuildParamString(def->Input, Values, 2) : std::string();
    TransContext ctx{fState->M, fState->Engine, *u, nullptr};
    return ExecuteTransaction(ctx, Trans, params);
  }
  int64_t Order(const char* User, const char* Side, const char* Price, int Lots) {
    const Outcome o = Exec("ORDER",
                           {{"SECBOARD", "SMST"}, {"SECCODE", "SIMA"}, {"BUYSELL", Side}, {"MKTLIMIT", "L"},
                            {"PRICE", Price}, {"QUANTITY", std::to_string(Lots)},
                            {"ACCOUNT", std::string(User) == "SIMTRADER01" ? "SIMTA0000001" : "SIMTA0000002"}},
                           User);
    EXPECT_EQ(o.Code, 0) << o.Text;
    return o.Params.empty() ? 0 : std::stoll(o.Params[0].second);
  }

  MarketClock fClock;
  std::unique_ptr<MarketState> fState;
};

TEST_F(Registry, ExtensionsAnswerOrPassTheCallOnToTheOwner) {
  static const bool registered = [] {
    RegisterTransaction("REG_ECHO", [](TransContext&, const TransParams& P) {
      return Outcome{0, "owner " + P.Text("NOTE"), {}};
    });
    ExtendTransaction("reg_echo", 5, AnswerFor("special", "extension"));
    // A later source extends a landed transaction and declines every call.
    ExtendTransaction("ORDER", 5, [](TransContext&, const TransParams&) { return std::optional<Outcome>(); });
    return true;
  }();
  ASSERT_TRUE(registered);
  struct Case {
    const char* note;
    const char* text;
  };
  const Case cases[] = {{"special", "extension"}, {"plain", "owner plain"}};
  for (const auto& c : cases) {
    const Outcome out = Exec("REG_ECHO", {{"NOTE", c.note}});
    EXPECT_EQ(out.Code, 0) << c.note;
    EXPECT_EQ(out.Text, c.text);
  }
  // The owner of the landed transaction still answers behind the declining extension.
  EXPECT_GT(Order("SIMTRADER01", "B", "99.00", 1), 0);
}

TEST_F(Registry, NewestExtensionIsAskedFirst) {
  static std::vector<std::string> asked;
  static const bool registered = [] {
    // Registered oldest last: the order asked follows Order, then the source name.
    HandlerSource a("b_source.cpp", [] { ExtendTransaction("REG_ORDERED", 10, AnswerFor("low", "b10", &asked)); });
    HandlerSource b("a_source.cpp", [] { ExtendTransaction("REG_ORDERED", 20, AnswerFor("high", "a20", &asked)); });
    HandlerSource c("c_source.cpp", [] { ExtendTransaction("REG_ORDERED", 10, AnswerFor("later", "c10", &asked)); });
    return true;
  }();
  ASSERT_TRUE(registered);
  asked.clear();
  // Nobody answers "order": each is asked once, newest first, then the call is refused.
  const Outcome none = Exec("REG_ORDERED", {{"NOTE", "order"}});
  EXPECT_EQ(asked, (std::vector<std::string>{"a20", "c10", "b10"}));
  EXPECT_EQ(none.Code, -8);
  EXPECT_EQ(none.Text, "(9) Transaction REG_ORDERED is not supported by this market");
  // The first that answers ends the call; older ones are not asked.
  asked.clear();
  EXPECT_EQ(Exec("REG_ORDERED", {{"NOTE", "later"}}).Text, "c10");
  EXPECT_EQ(Exec("REG_ORDERED", {{"NOTE", "low"}}).Text, "b10");
}

TEST_F(Registry, ADescribedTransactionNobodyRegisteredIsNotSupported) {
  const Outcome described = Exec("REG_NOBODY", {{"NOTE", "x"}});
  EXPECT_EQ(described.Code, -8);
  EXPECT_EQ(described.Text, "(9) Transaction REG_NOBODY is not supported by this market");
  EXPECT_FALSE(IsRegistered("REG_NOBODY"));
  const Outcome unknown = Exec("REG_UNDESCRIBED", {});
  EXPECT_EQ(unknown.Code, -9);
  EXPECT_EQ(unknown.Text, "(9) Transaction REG_UNDESCRIBED is not known");
  // The landed sources own what they owned, and no two own one transaction.
  for (const char* name : {"ORDER", "AMEND_ORDER", "WD_ORDER_BY_NUMBER", "WD_ORDERS", "WD_ORDERS_PKT",
                           "CHANGE_PASSWORD", "CHANGE_LANGUAGE", "USER_HEARTBEAT"})
    EXPECT_TRUE(IsRegistered(name)) << name;
  for (const std::string& problem : RegistryProblems())
    EXPECT_NE(problem.find("regtest"), std::string::npos) << problem;
}

TEST_F(Registry, ReplyParametersComeInTheDeclaredOrderAndAnUndeclaredOneIsAFault) {
  static const bool registered = [] {
    RegisterTransaction(
        "REG_REPLY",
        [](TransContext&, const TransParams& P) {
          Outcome out{0, "done", {{"B", "2"}, {"A", "1"}}};
          if (P.Text("NOTE") == "stray") out.Params.emplace_back("STRAY", "3");
          return out;
        },
        {"A", "B"});
    return true;
  }();
  ASSERT_TRUE(registered);
  EXPECT_EQ(Exec("REG_REPLY", {{"NOTE", "x"}}).Params,
            (std::vector<std::pair<std::string, std::string>>{{"A", "1"}, {"B", "2"}}));
  EXPECT_EQ(ReplyParams("REG_REPLY"), (std::vector<std::string>{"A", "B"}));
  EXPECT_THROW(Exec("REG_REPLY", {{"NOTE", "stray"}}), std::logic_error);
}

TEST_F(Registry, TradeObserversSeeEachTradeAfterTheBookkeeping) {
  struct Seen {
    TradeRow Trade;
    std::string Last, VolToday;
  };
  static std::vector<Seen>* seen = nullptr;
  static const bool registered = [] {
    RegisterTradeObserver([](Market& M, const TradeRow& T) {
      if (!seen) return;
      LiveTable& s = *M.FindTable("SECURITIES");
      const Row& row = s.Rows[M.Security(T.Board, T.Code)->RowIndex];
      seen->push_back({T, *row[size_t(s.Def->OutputIndex("LAST"))], *row[size_t(s.Def->OutputIndex("VOLTODAY"))]});
    });
    return true;
  }();
  ASSERT_TRUE(registered);
  std::vector<Seen> trades;
  seen = &trades;
  const int64_t sellA = Order("SIMTRADER02", "S", "100.00", 2);
  const int64_t sellB = Order("SIMTRADER02", "S", "100.50", 2);
  EXPECT_TRUE(trades.empty());
  const int64_t buy = Order("SIMTRADER01", "B", "101.00", 3);
  seen = nullptr;
  ASSERT_EQ(trades.size(), 2u);
  // Both are told once the whole order is done: the quotes already show the last trade.
  for (const Seen& s : trades) {
    EXPECT_EQ(s.Last, "100.50");
    EXPECT_EQ(s.VolToday, "3");
    EXPECT_TRUE(s.Trade.TakerBuys);
    EXPECT_EQ(s.Trade.BuyOrderNo, buy);
    EXPECT_EQ(s.Trade.BuyFirm, "MC0001000000");
    EXPECT_EQ(s.Trade.SellFirm, "MC0002000000");
    EXPECT_EQ(s.Trade.Decimals, 2);
  }
  EXPECT_EQ(trades[0].Trade.SellOrderNo, sellA);
  EXPECT_EQ(trades[0].Trade.Price, 10000);
  EXPECT_EQ(trades[0].Trade.Quantity, 2);
  EXPECT_EQ(trades[0].Trade.Value, "2000.00");
  EXPECT_EQ(trades[1].Trade.SellOrderNo, sellB);
  EXPECT_EQ(trades[1].Trade.Price, 10050);
  EXPECT_EQ(trades[1].Trade.Quantity, 1);
  EXPECT_LT(trades[0].Trade.TradeNo, trades[1].Trade.TradeNo);
}

TEST_F(Registry, MinuteObserversHearEveryMinuteTheClockEnters) {
  static std::vector<int64_t>* heard = nullptr;
  static const bool registered = [] {
    RegisterMinuteObserver([](Market&, int64_t Minute) {
      if (heard) heard->push_back(Minute);
    });
    return true;
  }();
  ASSERT_TRUE(registered);
  constexpr int64_t kMinute = 60 * int64_t(1000000);
  const int64_t start = 29000000 * kMinute;  // a whole minute of 2025
  std::vector<int64_t> minutes;
  heard = &minutes;
  MinuteWatch watch;
  struct Step {
    int64_t at;                   // microseconds after start
    std::vector<int64_t> expect;  // minutes after start
  };
  const Step steps[] = {
      {30 * 1000000, {}},                      // the first look only remembers
      {59 * 1000000, {}},                      // the same minute
      {3 * kMinute + 1, {1, 2, 3}},            // every minute entered
      {2 * kMinute, {2}},                      // set back: the new minute once
      {2 * kMinute + 24 * 60 * kMinute + kMinute, {24 * 60 + 3}},  // more than a day on: the latest
  };
  for (const auto& s : steps) {
    fClock.Set(start + s.at, false);
    minutes.clear();
    std::lock_guard lock(fState->M.Mutex());
    watch.Advance(fState->M);
    std::vector<int64_t> expect;
    for (const int64_t m : s.expect) expect.push_back(start / kMinute + m);
    EXPECT_EQ(minutes, expect) << s.at;
  }
  heard = nullptr;
}

TEST(ScenarioWords, ARegisteredWordTakesItsArgumentsAndReportsItsError) {
  static std::vector<std::string> got;
  static const bool registered = [] {
    RegisterScenarioCommand("regtest", [](const std::vector<std::string>& Args, ScenarioContext& Ctx) {
      got = Args;
      if (Args.empty()) return std::string("regtest needs a word");
      Ctx.Clock.SetGatewayLag(7);
      return std::string();
    });
    // A built-in word, and one word twice, are registration faults.
    HandlerSource a("regtest_a.cpp", [] { RegisterScenarioCommand("clock", {}); });
    HandlerSource b("regtest_b.cpp", [] { RegisterScenarioCommand("regtest", {}); });
    return true;
  }();
  ASSERT_TRUE(registered);
  Faults faults;
  MarketClock clock;
  ScenarioContext ctx{faults, clock, []() -> std::shared_ptr<MarketState> { throw std::runtime_error("no market"); }};
  ApplyScenario("# a comment\nregtest start pace=5 text=\"two words\" empty=\n", ctx);
  EXPECT_EQ(got, (std::vector<std::string>{"start", "pace=5", "text=two words", "empty="}));
  EXPECT_EQ(clock.GatewayLag(), 7);
  try {
    ApplyScenario("clock system\nregtest\n", ctx);
    ADD_FAILURE() << "a failing word passed";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "scenario line 2: regtest needs a word");
  }
  const auto problems = RegistryProblems();
  const auto has = [&](const std::string& Text) {
    for (const auto& p : problems)
      if (p == Text) return true;
    return false;
  };
  EXPECT_TRUE(has("scenario word clock of regtest_a.cpp is a built-in command"));
  EXPECT_TRUE(has("scenario word regtest is registered by (unnamed) and by regtest_b.cpp"));
}

TEST(NarrowedSwitches, FireOnlyOnTheCallsThatNameTheirTransactionOrTable) {
  Faults faults;
  MarketClock clock;
  ScenarioContext ctx{faults, clock, {}};
  ApplyScenario("fault entry=ZynExecTrans trans=wd_orders times=every result=-8\n"
                "fault entry=ZynOpenTable table=ORDERS times=every result=-6\n",
                ctx);
  struct Case {
    const char* entry;
    CallSubject subject;
    std::optional<int32_t> result;
  };
  const Case cases[] = {
      {"ZynExecTrans", {"WD_ORDERS", {}}, -8},
      {"ZynExecTrans", {"ORDER", {}}, std::nullopt},
      {"ZynExecTrans", {}, std::nullopt},
      {"ZynOpenTable", {"", {"ORDERS"}}, -6},
      {"ZynOpenTable", {"", {"TRADES"}}, std::nullopt},
      {"ZynOpenTable", {"", {"TRADES", "orders"}}, -6},  // a refresh that carries it among others
      {"ZynOpenTable", {"ORDERS", {}}, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto f = faults.Take(c.entry, 0, FaultKind::Result, c.subject);
    EXPECT_EQ(f ? std::optional<int32_t>(f->Result) : std::nullopt, c.result)
        << c.entry << " " << c.subject.Transaction << " " << c.subject.Tables.size();
  }
  EXPECT_THROW(ApplyScenario("fault entry=ZynExecTrans trans= hold\n", ctx), std::runtime_error);
}

TEST(NarrowedSwitches, AHeldTransactionLetsTheOthersPass) {
  Faults faults;
  MarketClock clock;
  ScenarioContext ctx{faults, clock, {}};
  ApplyScenario("fault entry=ZynExecTrans trans=WD_ORDERS hold\n", ctx);
  std::atomic<bool> returned{false};
  std::thread held([&] {
    faults.Pause("ZynExecTrans", 0, {"WD_ORDERS", {}});
    returned = true;
  });
  while (faults.Held() == 0) std::this_thread::yield();
  faults.Pause("ZynExecTrans", 0, {"ORDER", {}});      // returns at once
  faults.Pause("ZynExecTrans", 0, {"WD_ORDERS", {}});  // the switch fired once: passes too
  EXPECT_FALSE(returned);
  EXPECT_EQ(faults.Release("ZynExecTrans", -1), 1);
  held.join();
  EXPECT_TRUE(returned);
}

}  // namespace
