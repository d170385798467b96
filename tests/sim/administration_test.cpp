// The administration of the layered market: who may send the plain and the
// administrators' forms, the rows each change leaves (suspensions, permissions
// as an integer and as a text of bits, order types, risk parameters set and
// cleared, limits, full pre-funding), and a password that reaches the user's
// verifier but no reply.
#include "handlers/registry.h"
#include "library/session.h"
#include "market/transactions.h"
#include "wire/param_string.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using namespace sim;
using Values = std::vector<std::pair<std::string, std::string>>;

// Sends administration transactions by name to a simulated market and reads back the table cells
// they should have changed. In the fixture, Exec builds the parameter string from the form's own
// description and runs it as a chosen user, and Field then looks up one cell by its key. Both lock
// the market's mutex themselves, so a test calls them without holding it. googletest builds a new
// fixture for each test, so changes last only within one test. The variant test does without the
// fixture, because it alters the market description before loading it.
const char kFirm[] = "MC0001000000";

// Reads in binary mode so that line ends arrive unchanged. A file that can't be opened gives an
// empty string, not an error.
std::string ReadText(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Administration : public ::testing::Test {
protected:
  Administration() : fState(std::make_unique<MarketState>(LoadLayeredMarket(ZYNSRL_MARKET_FILE), fClock)) {}

  // Runs a form as User, by default the administrator. User must exist in the market, since the
  // context takes a reference to it.
  Outcome Exec(const char* Name, const Values& V, const char* User = "SIMADMIN01") {
    std::lock_guard lock(fState->M.Mutex());
    UserDef* u = fState->M.FindUser(User);
    const MessageDef* def = fState->M.Iface().FindTransaction(Name);
    EXPECT_TRUE(def) << Name;
    // EXPECT_TRUE doesn't stop the function, and ASSERT_TRUE can't be used in one that returns a
    // value. The made-up outcome fails checks for code 0 as well as checks for a refusal's text.
    if (!def) return {-9, "undescribed", {}};
    TransContext ctx{fState->M, fState->Engine, *u, nullptr};
    return ExecuteTransaction(ctx, Name, BuildParamString(def->Input, V, 2));
  }
  // Field of the row keyed by Keys; "<none>" without such a row.
  std::string Field(const char* Table, const Values& Keys, const char* F) {
    std::lock_guard lock(fState->M.Mutex());
    const LiveTable& t = *fState->M.FindTable(Table);
    // The key is a full-width row with only the named cells filled, so the order of Keys doesn't
    // matter and an unnamed column stays empty.
    Row key(t.Def->Output.size());
    for (const auto& [name, value] : Keys) key[size_t(t.Def->OutputIndex(name))] = value;
    const std::optional<size_t> row = fState->M.Find(t, key);
    return row ? RowText(t, *row, F) : "<none>";
  }

  // Declared before fState, because members are built in this order and the constructor passes the
  // clock to the market.
  MarketClock fClock;
  std::unique_ptr<MarketState> fState;
};

TEST_F(Administration, FormsAreRefusedToWhoMayNotSendThem) {
  struct Case {
    const char* Name;
    Values V;
    const char* User;
    const char* Code;
  };
  // Code is the start of the expected reply. In these cases (130) meets a sender who may not use
  // the form or set that field, (140) a firm, account or user that doesn't fit the sender or the
  // other fields, (141) an unknown asset, and (2) a value that isn't accepted, such as LIMIT1 500
  // above LIMIT2 400.
  const Case cases[] = {
      {"OPR_FIRM_SUSP", {{"FIRMID", kFirm}}, "SIMTRADER01", "(130)"},
      {"OPR_SET_RM_COLLATERAL",
       {{"FIRMID", kFirm}, {"BANKACCID", "SIMBANK101"}, {"ASSET", "SIMA"}, {"COLLATERAL", "Y"}},
       "SIMMAKER01",
       "(130)"},
      // The plain form acts for the sender's own firm only.
      {"SET_RM_COLLATERAL",
       {{"FIRMID", "MC0002000000"}, {"BANKACCID", "SIMBANK201"}, {"ASSET", "SIMA"}, {"COLLATERAL", "Y"}},
       "SIMMAKER01",
       "(140)"},
      {"SET_RM_COLLATERAL",
       {{"FIRMID", kFirm}, {"BANKACCID", "SIMBANK201"}, {"ASSET", "SIMA"}, {"COLLATERAL", "Y"}},
       "SIMMAKER01",
       "(140)"},
      {"SET_RM_COLLATERAL",
       {{"FIRMID", kFirm},
        {"TRDACCID", "SIMTA0001002"},
        {"BANKACCID", "SIMBANK101"},
        {"ASSET", "SIMA"},
        {"COLLATERAL", "Y"}},
       "SIMMAKER01",
       "(140)"},
      {"SET_RM_COLLATERAL",
       {{"FIRMID", kFirm}, {"BANKACCID", "SIMBANK101"}, {"ASSET", "NOSUCH"}, {"COLLATERAL", "Y"}},
       "SIMMAKER01",
       "(141)"},
      {"SET_RM_COLLATERAL",
       {{"FIRMID", kFirm}, {"BANKACCID", "SIMBANK101"}, {"ASSET", "SIMA"}, {"COLLATERAL", "X"}},
       "SIMMAKER01",
       "(2)"},
      {"SET_RM_PRICERANGE_FIRM",
       {{"FIRMID", kFirm}, {"BANKACCID", "SIMBANK101"}, {"ASSET", "SIMA"}, {"K_EXCH", "1.5"}},
       "SIMMAKER01",
       "(130)"},
      {"SET_RM_COLLATERALPERCENT",
       {{"FIRMID", kFirm}, {"BANKACCID", "SIMBANK101"}, {"ASSET", "SIMA"}, {"COLLATERALPERCENT", "100.001"}},
       "SIMMAKER01",
       "(2)"},
      {"SET_RM_TRDACC_PRICERANGE",
       {{"FIRMID", kFirm},
        {"TRDACCID", "SIMTA0001001"},
        {"BANKACCID", "SIMBANK101"},
        {"ASSET", "SIMA"},
        {"LIMIT1", "500"},
        {"LIMIT2", "400"}},
       "SIMMAKER01",
       "(2)"},
      {"SET_BANKACC_FCLIMIT1", {{"BANKACCID", "SIMBANK101"}, {"ASSET", "SIMA"}, {"LIMIT1", "10"}}, "SIMMAKER01", "(2)"},
      {"OPR_TRDACC_ORDERTYPE",
       {{"FIRMID", kFirm}, {"TRDACCID", "SIMTA0001001"}, {"ORDERTYPE", "011"}},
       "SIMADMIN01",
       "(2)"},
      {"SET_USER_PASSWORD", {{"USERID", "SIMTRADER02"}, {"NEWPW", "fresh1"}}, "SIMMAKER01", "(140)"},
      {"OPR_SEC_STATUS", {{"SECCODE", "SIMA"}, {"STATUS", "X"}}, "SIMADMIN01", "(2)"},
  };
  for (const Case& c : cases) {
    const Outcome o = Exec(c.Name, c.V, c.User);
    EXPECT_NE(o.Code, 0) << c.Name;
    // rfind with position 0 tests only the start of the text. The closing bracket in the code
    // keeps "(2)" from matching a longer number such as "(2101)".
    EXPECT_EQ(o.Text.rfind(c.Code, 0), 0u) << c.Name << ": " << o.Text;
  }
  // One refused case sent COLLATERAL "X" for this very row; "Y" shows that it was not stored.
  EXPECT_EQ(Field("RM_TRDACC", {{"FIRMID", kFirm}, {"BANKACCID", "SIMBANK101"}, {"ASSET", "SIMA"}}, "COLLATERAL_TOM"),
            "Y");
}

TEST_F(Administration, SuspensionsShowInTheStatusOfTheirRows) {
  // V holds the form's parameters and Key the row's key. They are kept apart because the two can
  // differ, as with WITHDRAW, which is no part of a key.
  struct Case {
    const char* Suspend;
    const char* Unsuspend;
    Values V;
    const char* Table;
    Values Key;
  };
  const Case cases[] = {
      {"OPR_FIRM_SUSP",
       "OPR_FIRM_UNSUSP",
       {{"FIRMID", "MC0002000000"}, {"WITHDRAW", "Y"}},
       "FIRMS",
       {{"FIRMID", "MC0002000000"}}},
      {"OPR_USER_SUSP", "OPR_USER_UNSUSP", {{"USERID", "SIMTRADER02"}}, "USERS", {{"USERID", "SIMTRADER02"}}},
      {"OPR_TRDACC_SUSP",
       "OPR_TRDACC_UNSUSP",
       {{"FIRMID", kFirm}, {"TRDACCID", "SIMTA0001002"}},
       "TRDACC",
       {{"TRDACCID", "SIMTA0001002"}, {"FIRMID", kFirm}}},
      {"OPR_BANKACC_SUSP",
       "OPR_BANKACC_UNSUSP",
       {{"BANKACCID", "SIMBANK102"}},
       "BANKACC",
       {{"BANKACCID", "SIMBANK102"}}},
  };
  for (const Case& c : cases) {
    // Checking for "A" first proves that the "S" below comes from the suspension and was not there
    // from the start.
    EXPECT_EQ(Field(c.Table, c.Key, "STATUS"), "A") << c.Suspend;
    EXPECT_EQ(Exec(c.Suspend, c.V).Code, 0) << c.Suspend;
    EXPECT_EQ(Field(c.Table, c.Key, "STATUS"), "S") << c.Suspend;
    Values back = c.V;
    // The same values serve both forms, but the unsuspending one has no WITHDRAW field, so it is
    // taken out of the copy.
    std::erase_if(back, [](const auto& V) { return V.first == "WITHDRAW"; });
    EXPECT_EQ(Exec(c.Unsuspend, back).Code, 0) << c.Unsuspend;
    EXPECT_EQ(Field(c.Table, c.Key, "STATUS"), "A") << c.Unsuspend;
  }
  // A suspension of one board of a firm leaves the firm's own status.
  EXPECT_EQ(Exec("OPR_FIRM_SUSP", {{"FIRMID", kFirm}, {"BOARDID", "SMST"}}).Code, 0);
  EXPECT_EQ(Field("FIRMS", {{"FIRMID", kFirm}}, "STATUS"), "A");
  // Unsuspending takes no WITHDRAW.
  EXPECT_LT(fState->M.Iface().FindTransaction("OPR_FIRM_UNSUSP")->InputIndex("WITHDRAW"), 0);
  // For these two forms only acceptance is checked; no row is read back.
  EXPECT_EQ(Exec("USER_TRADE_SUSP", {{"USERID", "SIMTRADER01"}, {"WITHDRAW", "N"}}, "SIMMAKER01").Code, 0);
  EXPECT_EQ(Exec("OPR_SEC_STATUS", {{"SECCODE", "SIMA"}, {"STATUS", "N"}}).Code, 0);
}

TEST_F(Administration, PermissionsAndOrderTypesAreStoredAsBits) {
  const Values key = {{"FIRMID", "MC0002000000"}, {"BOARDID", "SMST"}, {"SECCODE", "SIMA"}, {"SECUNIQ", "0SMSTSIMA"}};
  Values sent = key;
  // The bits add up to 1 + 2 + 4 + 65536 = 65543. The form's field is PERMISSION, while the table
  // shows the number as PERMSCODE.
  sent.emplace_back("PERMISSION", "65543");  // items 0, 1, 2 and 16
  EXPECT_EQ(Exec("OPR_FIRM_PERMS", sent).Code, 0);
  EXPECT_EQ(Field("FIRM_PERMS", key, "PERMSCODE"), "65543");

  struct Case {
    const char* Text;
    const char* Bits;
  };
  // Here the last character is bit 0, so "...0110" gives 4 + 2 = 6. The twenty-character
  // PERMISSION text of the next test runs the other way.
  const Case orderTypes[] = {{"0000000000000001", "1"}, {"0000000000000110", "6"}, {"0000000000000111", "7"}};
  // The cases run on one account in turn, so they also show that a new value replaces the old one:
  // adding bits to the earlier 1 would make the second result 7, not 6.
  for (const Case& c : orderTypes) {
    EXPECT_EQ(
        Exec("OPR_TRDACC_ORDERTYPE", {{"FIRMID", kFirm}, {"TRDACCID", "SIMTA0001001"}, {"ORDERTYPE", c.Text}}).Code, 0);
    EXPECT_EQ(Field("TRDACC", {{"TRDACCID", "SIMTA0001001"}, {"FIRMID", kFirm}}, "ORDERTYPE"), c.Bits) << c.Text;
  }
}

// A market that describes PERMISSION as a text of twenty bits, bit 0 first.
TEST(AdministrationVariant, PermissionAsTextOfTwentyBits) {
  // The base file and its layers are parsed one by one, not through LoadLayeredMarket, so that a
  // layer's text can be changed before it is parsed.
  MarketFile file = ParseMarketFile(ReadText(ZYNSRL_MARKET_FILE), "base");
  for (const std::string& layer : MarketLayerFiles(ZYNSRL_MARKET_FILE)) {
    std::string text = ReadText(layer);
    // The search restarts from the beginning after each replacement. It ends because the new text,
    // also 17 characters long, no longer contains "I10" after the field name.
    if (layer.find("99_administration") != std::string::npos)
      for (size_t at = text.find("in PERMISSION I10"); at != std::string::npos; at = text.find("in PERMISSION I10"))
        text.replace(at, 17, "in PERMISSION C20");
    ParseMarketLayer(file, text, layer);
  }
  MarketClock clock;
  MarketState state(std::move(file), clock);
  // Held to the end of the test, which calls ExecuteTransaction directly and not through the
  // fixture's locking helpers.
  std::lock_guard lock(state.M.Mutex());
  const MessageDef* def = state.M.Iface().FindTransaction("OPR_USER_PERMS");
  // Stops the test if the replacement above found nothing, since the field would then still be the
  // integer and the rest would prove nothing.
  ASSERT_EQ(def->Input[size_t(def->InputIndex("PERMISSION"))].Size, 20);
  TransContext ctx{state.M, state.Engine, *state.M.FindUser("SIMADMIN01"), nullptr};
  const Outcome o = ExecuteTransaction(
      ctx, "OPR_USER_PERMS",
      BuildParamString(def->Input, {{"USERID", "SIMTRADER02"}, {"PERMISSION", "10110000000000000001"}}, 2));
  EXPECT_EQ(o.Code, 0) << o.Text;
  const LiveTable& t = *state.M.FindTable("USER_PERMS");
  Row key(t.Def->Output.size());
  key[size_t(t.Def->OutputIndex("USERID"))] = "SIMTRADER02";
  const std::optional<size_t> row = state.M.Find(t, key);
  ASSERT_TRUE(row);
  // Characters 0, 2, 3 and 19 of the text are "1", so the stored number is 1 + 4 + 8 + 524288 =
  // 524301.
  EXPECT_EQ(RowText(t, *row, "PERMSCODE"), std::to_string(1 + 4 + 8 + (1 << 19)));
  // The "x" is neither 0 nor 1, so the text must be refused.
  EXPECT_NE(ExecuteTransaction(ctx, "OPR_USER_PERMS",
                               BuildParamString(def->Input, {{"USERID", "SIMTRADER02"}, {"PERMISSION", "10x1"}}, 2))
                .Code,
            0);
}

TEST_F(Administration, RiskParametersAreSetAndClearedForTomorrow) {
  // The two keys differ in ACCOUNT: left empty it means the row of the bank account as a whole,
  // filled in it means the row of one trading account. The table calls this column ACCOUNT, while
  // the forms call the field TRDACCID.
  const Values bankLevel = {{"FIRMID", kFirm}, {"BANKACCID", "SIMBANK101"}, {"ASSET", "SIMB"}};
  const Values accountLevel = {
      {"FIRMID", kFirm}, {"ACCOUNT", "SIMTA0001001"}, {"BANKACCID", "SIMBANK101"}, {"ASSET", "SIMB"}};
  Values sent = bankLevel;
  sent.emplace_back("COLLATERALPERCENT", "33.125");
  EXPECT_EQ(Exec("SET_RM_COLLATERALPERCENT", sent, "SIMMAKER01").Code, 0);
  EXPECT_EQ(Field("RM_TRDACC", bankLevel, "COLLATERALPERCENT_TOM"), "33.125");
  // Named by its trading account alone, the parameter goes to that account's row.
  const Outcome byAccount =
      Exec("SET_RM_COLLATERALPERCENT",
           {{"FIRMID", kFirm}, {"TRDACCID", "SIMTA0001001"}, {"ASSET", "SIMB"}, {"COLLATERALPERCENT", "12.5"}},
           "SIMMAKER01");
  EXPECT_EQ(byAccount.Code, 0) << byAccount.Text;
  // The form named no BANKACCID, yet the row is found under SIMBANK101, so the transaction filled
  // it in from the trading account. The value comes back with three decimals.
  EXPECT_EQ(Field("RM_TRDACC", accountLevel, "COLLATERALPERCENT_TOM"), "12.500");
  EXPECT_EQ(Exec("CLEAR_RM_COLLATERALPERCENT", bankLevel, "SIMMAKER01").Code, 0);
  EXPECT_EQ(Field("RM_TRDACC", bankLevel, "COLLATERALPERCENT_TOM"), "");

  Values account = {{"FIRMID", kFirm}, {"TRDACCID", "SIMTA0001001"}, {"BANKACCID", "SIMBANK101"}, {"ASSET", "SIMB"}};
  Values user = account, exch = account;
  user.emplace_back("K_USER", "3.25");
  exch.emplace_back("K_EXCH", "4.5");
  // The firm's user sets K_USER with the plain form and the administrator K_EXCH with the other.
  // The second call must not disturb the first one's value, as both land in the same row.
  EXPECT_EQ(Exec("SET_RM_PRICERANGE_FIRM", user, "SIMMAKER01").Code, 0);
  EXPECT_EQ(Exec("OPR_SET_RM_PRICERANGE_FIRM", exch).Code, 0);
  EXPECT_EQ(Field("RM_PRICERANGE_FIRM", accountLevel, "K_USER_SET"), "3.25");
  EXPECT_EQ(Field("RM_PRICERANGE_FIRM", accountLevel, "K_EXCH_SET"), "4.50");
  // The sent 3.25 went to K_USER_SET alone; K_USER keeps a value of its own.
  EXPECT_EQ(Field("RM_PRICERANGE_FIRM", accountLevel, "K_USER"), "2.10");

  Values ranges = account;
  // Two limits divide the scale into three ranges, stored as rows with NUM 1 to 3. LIMIT1 becomes
  // the start of range 2 and LIMIT2 the start of range 3, and each range has its own pair of
  // discounts.
  ranges.insert(ranges.end(), {{"LIMIT1", "100"},
                               {"LIMIT2", "900"},
                               {"DISCOUNT_L1", "1"},
                               {"DISCOUNT_H1", "2"},
                               {"DISCOUNT_L2", "3"},
                               {"DISCOUNT_H2", "4"},
                               {"DISCOUNT_L3", "5"},
                               {"DISCOUNT_H3", "6"}});
  EXPECT_EQ(Exec("SET_RM_TRDACC_PRICERANGE", ranges, "SIMMAKER01").Code, 0);
  // Reads one cell of range Num by adding NUM to a copy of the account's key, so accountLevel
  // stays usable for the next call.
  auto range = [&](const char* Num, const char* F) {
    Values key = accountLevel;
    key.emplace_back("NUM", Num);
    return Field("RM_TRDACC_PRICERANGE", key, F);
  };
  // Joined into one text, so a single comparison shows all four cells when it fails. DISCOUNT_H of
  // range 2 is the DISCOUNT_H2 sent as 4.
  EXPECT_EQ(range("2", "LIMITBEGIN") + "/" + range("3", "LIMITBEGIN") + "/" + range("2", "DISCOUNT_H") + "/" +
                range("2", "STATUS"),
            "100/900/4.00/A");
  EXPECT_EQ(Exec("CLEAR_RM_TRDACC_PRICERANGE", account, "SIMMAKER01").Code, 0);
  EXPECT_EQ(range("1", "STATUS") + range("2", "STATUS") + range("3", "STATUS"), "");

  Values spread = {{"FIRMID", kFirm}, {"TRDACCID", "SIMTA0001001"}, {"BANKACCID", "SIMBANK101"}, {"ASSET", "SIMSPRK"}};
  const Values spreadKey = {
      {"FIRMID", kFirm}, {"ACCOUNT", "SIMTA0001001"}, {"BANKACCID", "SIMBANK101"}, {"ASSET", "SIMSPRK"}};
  EXPECT_EQ(Exec("CLEAR_RM_PRODUCT_SPREAD", spread, "SIMMAKER01").Code, 0);
  // Clearing must empty both the spread and its status.
  EXPECT_EQ(Field("RM_TRDACC", spreadKey, "SPREAD") + Field("RM_TRDACC", spreadKey, "SPREAD_STATUS"), "");

  EXPECT_EQ(Exec("SET_RM_CALC_PERCENT", {{"BANKACCID", "SIMBANK101"}, {"CALC_PERCENT", "Y"}}, "SIMMAKER01").Code, 0);
  EXPECT_EQ(Field("BANKACC", {{"BANKACCID", "SIMBANK101"}}, "CALC_PERCENT"), "Y");
}

TEST_F(Administration, LimitsAndFullCoverageReachTheirRows) {
  EXPECT_EQ(Exec("SET_BANKACC_FCLIMIT2",
                 {{"BANKACCID", "SIMBANK101"},
                  {"ASSET", "SIMMONEYP"},
                  {"LIMIT2", "77.5"},
                  {"LIMIT2SET", "Y"},
                  {"ALLOWBREACH", "N"}},
                 "SIMMAKER01")
                .Code,
            0);
  const Values fcKey = {{"FIRMID", kFirm}, {"BANKACCID", "SIMBANK101"}, {"ASSET", "SIMMONEYP"}};
  EXPECT_EQ(Field("BANKACC_FULLCOVERED_LIMITS", fcKey, "LIMIT2") + "/" +
                Field("BANKACC_FULLCOVERED_LIMITS", fcKey, "LIMIT2SET"),
            "77.50/Y");

  const Values holding = {{"FIRMID", kFirm}, {"SECCODE", "SIMA"}, {"ACCOUNT", "SIMTA0001001"}};
  const Values sent = {{"FIRMID", kFirm}, {"TRDACCID", "SIMTA0001001"}, {"SECCODE", "SIMA"}};
  Values limits = sent;
  // The amount is negative and too large for 32 bits, so it tests sign and width together.
  limits.insert(limits.end(), {{"QTYLIMITSELL", "-5000000000"}, {"LIMITSELLSET", "Y"}});
  EXPECT_EQ(Exec("SET_HOLD_LIMITS", limits, "SIMMAKER01").Code, 0);
  EXPECT_EQ(Field("ACCOUNT_BALANCE", holding, "LIMITSELL"), "-5000000000");
  // The last pair is LIMITSELLSET. With "N" the stored limit is emptied, although QTYLIMITSELL
  // still carries the old number.
  limits.back().second = "N";
  EXPECT_EQ(Exec("SET_HOLD_LIMITS", limits, "SIMMAKER01").Code, 0);
  EXPECT_EQ(Field("ACCOUNT_BALANCE", holding, "LIMITSELL"), "");
  Values fc1 = sent;
  fc1.insert(fc1.end(), {{"LIMIT1", "12"}, {"LIMIT1SET", "Y"}});
  EXPECT_EQ(Exec("SET_HOLD_FCLIMIT1", fc1, "SIMMAKER01").Code, 0);
  EXPECT_EQ(Field("ACCOUNT_BALANCE", holding, "LIMIT1"), "12");

  // The form has no USERID among its values; the row read below is keyed by the sender,
  // SIMMAKER01.
  EXPECT_EQ(Exec("USERCASHLIMIT",
                 {{"BANKACCID", "SIMBANK101"},
                  {"CURRCODE", "RUB"},
                  {"TAG", "EQTV"},
                  {"CASHLIMIT", "2500"},
                  {"CHECKLIMIT", "N"}},
                 "SIMMAKER01")
                .Code,
            0);
  EXPECT_EQ(
      Field("USERCASH", {{"USERID", "SIMMAKER01"}, {"CURRCODE", "RUB"}, {"TAG", "EQTV"}, {"BANKACCID", "SIMBANK101"}},
            "CASHLIMIT"),
      "2500.00");

  // The flag is set at two levels, by the firm's user for one trading account and by the
  // administrator for the whole firm.
  EXPECT_EQ(Exec("SET_TRDACC_FULLCOVERED", {{"TRDACCID", "SIMTA0001001"}, {"FULLCOVEREDSELL", "Y"}}, "SIMMAKER01").Code,
            0);
  EXPECT_EQ(Field("TRDACC", {{"TRDACCID", "SIMTA0001001"}, {"FIRMID", kFirm}}, "FULLCOVEREDSELL"), "Y");
  EXPECT_EQ(Exec("OPR_SET_FIRM_FULLCOVERED", {{"FIRMID", kFirm}, {"FULLCOVEREDFLAG", "Y"}}).Code, 0);
  EXPECT_EQ(Field("FIRMS", {{"FIRMID", kFirm}}, "FULLCOVEREDFLAG"), "Y");
}

TEST_F(Administration, ASetPasswordReachesTheVerifierButNoReply) {
  const Outcome o = Exec("OPR_USER_PASSWORD", {{"USERID", "SIMTRADER02"}, {"NEWPW", "Qz7secret"}});
  EXPECT_EQ(o.Code, 0) << o.Text;
  // Searches the reply's text for the password just sent, which must not be echoed even on
  // success.
  EXPECT_EQ(o.Text.find("Qz7secret"), std::string::npos);
  // SIMMAKER01 may do this for SIMTRADER01, whereas the same form for SIMTRADER02 is refused in
  // the first test.
  const Outcome own = Exec("SET_USER_PASSWORD",
                           {{"USERID", "SIMTRADER01"}, {"NEWPW", "Wx5other"}, {"CHANGEPWDLOGON", "Y"}}, "SIMMAKER01");
  EXPECT_EQ(own.Code, 0) << own.Text;
  // Taken only after the last Exec, which locks the same mutex itself.
  std::lock_guard lock(fState->M.Mutex());
  const UserDef* u = fState->M.FindUser("SIMTRADER02");
  EXPECT_TRUE(PasswordMatches(u->PasswordVerifier, "Qz7secret"));
  // Without CHANGEPWDLOGON the new password has ExpiresIn -1; with "Y", as for the other user
  // below, it has 0.
  EXPECT_EQ(u->ExpiresIn, -1);
  const UserDef* own1 = fState->M.FindUser("SIMTRADER01");
  EXPECT_TRUE(PasswordMatches(own1->PasswordVerifier, "Wx5other"));
  EXPECT_EQ(own1->ExpiresIn, 0);
  const MessageDef* def = fState->M.Iface().FindTransaction("SET_USER_PASSWORD");
  // The field's description also has to mark it as secret, apart from what the replies show.
  EXPECT_TRUE(def->Input[size_t(def->InputIndex("NEWPW"))].Secret);
}

}  // namespace
