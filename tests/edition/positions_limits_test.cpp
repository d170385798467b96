// The positions module's full-covered limits and their dated walk, the unit
// values of securities and REPO collateral, the year fraction and the T+
// commission test, over the simulated market's full-covered accounts.
#include <gtest/gtest.h>

#include <QFile>
#include <QTextStream>
#include <random>

#include "edition/edition_main.h"
#include "edition/positions_module.h"
#include "forms/forms_test_helpers.h"
#include "main_window_test_kit.h"
#include "marketdata/description/security_math.h"
#include "risk/risk_consts.h"
#include "risk/trading/order_handler.h"
#include "rtl/date_time.h"
#include "rtl/exceptions.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "edition_test_text.h"

namespace edition {

// The module's private arithmetic, for these tests.
class PositionsLimitsProbe {
public:
  // The result for equal or reversed dates is 0, not a negative fraction, and the first date must
  // be the earlier one to count anything.
  static double YearFraction(rtl::TDateTime D1, rtl::TDateTime D2) { return TmdlPositions::YearFraction(D1, D2); }
  static double FaceUnitValue(double Price, double Face, double Accrued, double RateFace, double RateCurr,
                              double Discount, double Amount) {
    // The order of the seven numbers is also that of the first seven fields in the data file read
    // below, so the two must change together.
    return TmdlPositions::FaceUnitValue(Price, Face, Accrued, RateFace, RateCurr, Discount, Amount);
  }
  static double UnitValue(TmdlPositions& M, table::TVyxRecord* Row, int Days, double Price, double Discount,
                          double Amount) {
    // Days selects the accrued interest of a settlement day, and the security's own figures are
    // used when the table has no row for that day. Discount is in percent.
    return M.GetUnitValue(Row, Days, Price, Discount, Amount);
  }
  static double RepoUnitValue(TmdlPositions& M, risk::TCommissionManager::TCcpRepoFlag Flag, table::TVyxRecord* Row,
                              int Days, double Discount, double Amount) {
    return M.GetRepoUnitValue(Flag, Row, Days, Discount, Amount);
  }
};

namespace positions_limits_test {

using Limits = TmdlPositions::TFullCoveredLimits;
using Params = TmdlPositions::TFullCoveredParams;
using Probe = PositionsLimitsProbe;

using ::edition::test::S;
// Turns "" into an unassigned variant and not into an empty string, so that an empty cell in the
// tables of cases means the argument was not given.
rtl::Variant V(const char* Text) { return *Text ? rtl::Variant(S(Text)) : rtl::Variant(); }

// The switches are the store's; each test leaves them as it found them.
class RoundingSwitches {
public:
  // The old values are read in the initializer list, before the body overwrites them.
  RoundingSwitches(bool Value, bool AccInt)
      : fValue(marketdata::ValueIntermediateRounding), fAccInt(marketdata::AccIntIntermediateRounding) {
    marketdata::ValueIntermediateRounding = Value;
    marketdata::AccIntIntermediateRounding = AccInt;
  }
  // Restores the switches on any way out of the scope, including a failed ASSERT, so one test's
  // rounding doesn't leak into the next.
  ~RoundingSwitches() {
    marketdata::ValueIntermediateRounding = fValue;
    marketdata::AccIntIntermediateRounding = fAccInt;
  }

private:
  bool fValue, fAccInt;
};

TEST(YearFraction, CountsEachDayInTheYearOfTheDayAfterIt) {
  const rtl::TDateTime dec30 = rtl::EncodeDate(2023, 12, 30), dec31 = rtl::EncodeDate(2023, 12, 31);
  // The single day from 31 December 2023 to 1 January 2024 counts by the year it leads into, 2024,
  // a leap year, and so weighs 1/366. The day before it ends in 2023 and weighs 1/365.
  EXPECT_DOUBLE_EQ(Probe::YearFraction(dec31, rtl::EncodeDate(2024, 1, 1)), 1.0 / 366);
  EXPECT_DOUBLE_EQ(Probe::YearFraction(dec30, dec31), 1.0 / 365);
  EXPECT_EQ(Probe::YearFraction(dec31, dec31), 0.0);
  EXPECT_EQ(Probe::YearFraction(dec31, dec30), 0.0);

  // Against a plain count, day by day, across leap years and centuries.
  const auto plain = [](rtl::TDateTime D1, rtl::TDateTime D2) {
    double sum = 0;
    for (rtl::TDateTime d = D1; d < D2; d += 1) {
      int y, m, dd;
      // The year is taken from the day after d, the rule under test, while the loop itself runs
      // from D1 up to but not including D2.
      rtl::DecodeDate(d + 1, y, m, dd);
      sum += 1.0 / (rtl::IsLeapYear(y) ? 366 : 365);
    }
    return sum;
  };
  // A fixed seed gives the same dates on each run, so a failure can be repeated.
  std::mt19937 random(106);
  // The range takes in 1900 and 2100, which are not leap years, and 2000, which is one. Terms go
  // up to 1098 days, so a pair can cross several year ends.
  const int first = int(rtl::EncodeDate(1896, 1, 1)), last = int(rtl::EncodeDate(2104, 12, 31));
  std::uniform_int_distribution<int> start(first, last), term(0, 3 * 366);
  for (int i = 0; i < 10000; ++i) {
    const rtl::TDateTime d1 = start(random), d2 = d1 + term(random);
    // Compared with a small tolerance because the plain count adds up to about a thousand rounded
    // fractions, so exact equality can't be expected.
    ASSERT_NEAR(Probe::YearFraction(d1, d2), plain(d1, d2), 1e-12) << d1 << " " << d2;
  }
}

TEST(FaceUnitValue, MatchesExactDecimalsWithHalvesUp) {
  QFile file(QStringLiteral(VYX_EDITION_TEST_DATA "/unit_values.txt"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
  QTextStream in(&file);
  int rows = 0;
  while (!in.atEnd()) {
    const QString line = in.readLine();
    if (line.startsWith(QLatin1Char('#')) || line.isEmpty()) continue;
    const QStringList f = line.split(QLatin1Char(' '));
    // A line holds seven arguments, the two rounding switches and the expected value. A doubled
    // space would give an extra empty field and is caught here as well.
    ASSERT_EQ(f.size(), 10) << line.toStdString();
    // Lives for one line of the file, so each line is computed with its own switches and the old
    // ones return before the next.
    RoundingSwitches switches(f[7] == S("1"), f[8] == S("1"));
    const double expected = f[9].toDouble();
    const double actual = Probe::FaceUnitValue(f[0].toDouble(), f[1].toDouble(), f[2].toDouble(), f[3].toDouble(),
                                               f[4].toDouble(), f[5].toDouble(), f[6].toDouble());
    // The tolerance is absolute up to 1 and relative above it: for an expected 50000 it is
    // 0.0000005.
    ASSERT_NEAR(actual, expected, 1e-11 * std::max(1.0, std::abs(expected))) << line.toStdString();
    ++rows;
  }
  // Without the count an empty or shortened file would pass, as the loop would simply check less.
  EXPECT_EQ(rows, 2000);
}

// Like the other fixture it joins a module with a logged-on window, but it also has the module
// load the firm's positions, which the limits and the dated walk read.
class PositionsLimits : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    marketdata::ApplyEditionStoreSettings();
    module = std::make_unique<TmdlPositions>();
    module->CompleteCreation();
    kit.MakeWindow = [](shell::TMainWindowNeighbours Neighbours) -> std::unique_ptr<shell::TfmBaseMain> {
      return forms::CreateForm<TfmMain>(std::move(Neighbours));
    };
    kit.Start();
    ASSERT_TRUE(kit.Logon());
    // The future is held until the wait below is over, as the wait asks it whether the load is
    // done.
    rtl::Ref<risk::IPositionFutures> loads = module->GetPositionLoader()->LoadPositions(S(kFirm), false);
    // The finished load comes first, then one row from each of several tables the tests use. Row
    // accepts tables that haven't arrived yet, so the condition can be asked again until all are
    // there.
    ASSERT_TRUE(zyntest::WaitUntil([&] {
      return loads->Ready() && Row("TRDACC", {"SIMTAFC0000U", kFirm}) && Row("ASSETS", {"SIMFC1"}) &&
             Row("RM_FULLCOVERED_RANGE", {}) && Row("BANKACC", {"SIMBANKFC1"}) &&
             Row("ACCOUNT_BALANCE", {kFirm, "SIMFC1", "SIMTAFC0000U"});
    }));
  }
  void TearDown() override {
    kit.Finish();
    module.reset();
  }
  table::TVyxTable* Table(const char* Name) { return kit.Window->IvraManagerObject()->FindVyxTable(S(Name)); }
  // The row of that key; with no key, the table's first row.
  table::TVyxRecord* Row(const char* Name, std::initializer_list<const char*> Key) {
    table::TVyxTable* t = Table(Name);
    // An absent or empty table gives null and no failure, which lets SetUp poll with this method.
    if (!t || t->Records()->Count() == 0) return nullptr;
    if (Key.size() == 0) return t->Records()->GetRecord(0);
    std::vector<rtl::Variant> key;
    for (const char* k : Key) key.push_back(V(k));
    // The key parts must come in the order of the table's key: account and firm for TRDACC, but
    // firm, security and account for ACCOUNT_BALANCE.
    return t->Records()->Find(key);
  }
  // A securities row of our own, so the figures are the test's.
  table::TVyxRecord* Security(const char* Code, const char* QuoteBasis, const char* FaceUnit, const char* Asset,
                              const char* Currency = "SUR") {
    // The fixed figures are those the expected values below are worked out from: face value 1000,
    // accrued interest 10 and two decimals, all on the board FCBD.
    table::TVyxTable* securities = Table("SECURITIES");
    table::TVyxRecord* row = securities->NewRow(true);
    row->SetDataN(S("SECBOARD"), S("FCBD"));
    row->SetDataN(S("SECCODE"), S(Code));
    row->SetDataN(S("QUOTEBASIS"), S(QuoteBasis));
    row->SetDataN(S("FACEVALUE"), 1000.0);
    row->SetDataN(S("ACCRUEDINT"), 10.0);
    row->SetDataN(S("FACEUNIT"), S(FaceUnit));
    row->SetDataN(S("CURRENCYID"), S(Currency));
    row->SetDataN(S("ASSET"), S(Asset));
    row->SetDataN(S("DECIMALS"), 2);
    securities->Records()->Add(row);
    return row;
  }
  // The date of the trading session and not of the computer's clock, so that dated rows line up
  // with what the module compares them to.
  rtl::TDateTime Today() { return kit.Window->IvraManagerObject()->TradeSessionDate(); }

  static constexpr const char* kFirm = "MC0001000000";
  std::unique_ptr<TmdlPositions> module;
  mwtest::MainWindowKit kit;
};

TEST_F(PositionsLimits, GathersTheFlagsAndTheLargerLimit) {
  // A full-covered firm of the test's own.
  table::TVyxTable* firms = Table("FIRMS");
  // Made here because the case needs a firm with the full-covered flag set, while kFirm stays
  // without it for comparison.
  table::TVyxRecord* firm = firms->NewRow(true);
  firm->SetDataN(S("FIRMID"), S("MCFC00000000"));
  firm->SetDataN(S("FULLCOVEREDFLAG"), S("Y"));
  firms->Records()->Add(firm);

  const struct {
    const char *name, *firm, *bankAcc, *trdAcc, *asset1, *asset2;
    // Limit2 belongs to asset1 and Limit3 to asset2. The flags tell a limit of 0 that was set from
    // one that was not: the full-covered firm has Limit3 at 0 and set, the unknown names have it
    // at 0 and not set.
    double limit2, limit3;
    bool limit1Set, limit2Set, limit3Set, asset1Limited, asset2Limited, firmLimited, bankBuy, trdSell, holding;
  } cases[] = {
      // The trading account's clearing partner sells full covered and holds
      // its own limit of 8 over the asset's 5; the bank account comes from TRDACC.
      {"holding limit over the asset's", kFirm, "", "SIMTAFC00001", "SIMFC1", "", 8, 0, true, true, true, true, false,
       false, true, true, true},
      {"the asset's limit alone", kFirm, "SIMBANK001", "SIMTA0000001", "SIMFC1", "", 5, 0, true, true, false, true,
       false, false, false, false, false},
      {"special settlement cancels the flag", kFirm, "SIMBANK001", "SIMTA0000001", "SIMFC2", "SIMFC2", 0, 0, false,
       false, false, false, false, false, false, false, false},
      {"a full-covered firm raises a negative limit to 0", "MCFC00000000", "", "", "", "SIMFC3", 0, 0, false, true,
       true, false, true, true, false, false, false},
      {"the asset's negative limit otherwise", kFirm, "", "", "", "SIMFC3", 0, -3, false, false, true, false, true,
       false, false, false, false},
      {"unknown accounts and assets", "NOFIRM", "NOBANK", "NOACC", "NOASSET", "NOASSET", 0, 0, false, false, false,
       false, false, false, false, false, false},
      {"nothing given", "", "", "", "", "", 0, 0, false, false, false, false, false, false, false, false, false},
  };
  // The larger limit wins: the holding's 8 over the asset's 5, and 0 over -3 for a full-covered
  // firm. Under kFirm the -3 stays. The firm's flag also sets Limit2Set, even with no first asset
  // given.
  for (const auto& c : cases) {
    Limits l;
    l.Limit2 = 99;  // cleared first
    // Firm and accounts go through V, so "" means not given, while the assets are plain strings
    // and may be empty.
    module->GetFullCoveredLimits(V(c.firm), V(c.bankAcc), V(c.trdAcc), S(c.asset1), S(c.asset2), l);
    EXPECT_EQ(l.Limit2, c.limit2) << c.name;
    EXPECT_EQ(l.Limit3, c.limit3) << c.name;
    EXPECT_EQ(l.Limit1Set, c.limit1Set) << c.name;
    EXPECT_EQ(l.Limit2Set, c.limit2Set) << c.name;
    EXPECT_EQ(l.Limit3Set, c.limit3Set) << c.name;
    EXPECT_EQ(l.Asset1Limited, c.asset1Limited) << c.name;
    EXPECT_EQ(l.Asset2Limited, c.asset2Limited) << c.name;
    EXPECT_EQ(l.FirmLimited, c.firmLimited) << c.name;
    EXPECT_EQ(l.BankAccBuyLimited, c.bankBuy) << c.name;
    EXPECT_EQ(l.TrdAccSellLimited, c.trdSell) << c.name;
    EXPECT_EQ(l.HoldingLimited, c.holding) << c.name;
    EXPECT_FALSE(l.BankaccAssetFullCovered) << c.name;
  }
}

TEST_F(PositionsLimits, WalksTheDatedValuesUpToBothDates) {
  const rtl::TDateTime t = Today();
  // No dated holdings and no ranges: only the planned holding at the trade
  // date, which is not before the second date, so the first date's value
  // stays unset (its branch compares with the second date).
  Limits l;
  // Fills the limits first, because the walk below takes them as its starting point. Limit2 comes
  // out as 8 here.
  module->GetFullCoveredLimits(V(kFirm), V("SIMBANKFC1"), V("SIMTAFC00001"), S("SIMFC1"), QString(), l);
  Params p;
  module->GatherFullCoveredParams(V(kFirm), V("SIMBANKFC1"), V("SIMTAFC00001"), S("SIMFC1"), QString(), t, t, l, p);
  EXPECT_EQ(p.Param1Legacy.ToDouble(), 40);
  EXPECT_FALSE(p.Param2Set1);
  EXPECT_TRUE(p.Param2Set2);
  // The planned holding of 40 less the limit of 8 gives 32. Param1Legacy keeps the 40 without the
  // deduction.
  EXPECT_EQ(p.Param2Date2, 40 - 8);
  // No second asset was given, so the money side stays unset for both dates.
  EXPECT_FALSE(p.Param3Set1 || p.Param3Set2);

  // A range of the asset over the dated holding raises the negative limit
  // to 0 for it and marks the limit set; the walk stops at that entry.
  const struct {
    const char* name;
    rtl::TDateTime date2;
    bool set1;
  } walks[] = {{"both dates the trade date", t, false}, {"second date later", t + 1, true}};
  for (const auto& w : walks) {
    // Made afresh for each walk because the call also writes to the limits, and a Limit2Set from
    // the first walk would hide a failure in the second.
    Limits negative;
    negative.Limit2 = -3;
    Params q;
    module->GatherFullCoveredParams(V(kFirm), V("SIMBANKFC1"), V("SIMTAFC00001"), S("SIMFC3"), QString(), t, w.date2,
                                    negative, q);
    EXPECT_TRUE(negative.Limit2Set) << w.name;
    EXPECT_EQ(q.Param1Legacy.ToDouble(), 30) << w.name;
    // The first date gets its value only when the second date is later, although the trade date is
    // the first date in both walks.
    EXPECT_EQ(q.Param2Set1, w.set1) << w.name;
    if (w.set1) {
      EXPECT_EQ(q.Param2Date1, 12) << w.name;
    }
    EXPECT_TRUE(q.Param2Set2) << w.name;
    // The dated holding of 12 less the limit raised to 0 gives 12. With the limit left at -3 it
    // would be 15. Param1Legacy is 30, so it doesn't follow the dated value.
    EXPECT_EQ(q.Param2Date2, 12) << w.name;
  }

  // Money: the dated position less the limit; without one the walk needs
  // the money position itself, and its absence is a lack of data.
  Limits money;
  money.Limit3 = 100;
  Params m;
  // Without a trading account and a first asset only the money side is worked out: the dated
  // position of 700 less the limit of 100 gives 600.
  module->GatherFullCoveredParams(V(kFirm), V("SIMBANKFC1"), rtl::Variant(), QString(), S("SUR"), t, t, money, m);
  EXPECT_TRUE(m.Param3Set2);
  EXPECT_EQ(m.Param3Date2, 700 - 100);
  // Limit3 was filled in by hand and no range raised it, so its flag stays false.
  EXPECT_FALSE(money.Limit3Set);
  try {
    module->GatherFullCoveredParams(V(kFirm), V("SIMBANK001"), rtl::Variant(), QString(), S("SUR"), t, t, money, m);
    // Reached only if the call returns, which would otherwise let the test pass without the error
    // it is about.
    ADD_FAILURE() << "no lack of data";
  } catch (const risk::ELackOfData& E) {
    EXPECT_EQ(E.Message(), S("Position not found (firm=MC0001000000, bankacc=SIMBANK001, tag=MSUR, curr=SUR)"));
  }
}

TEST_F(PositionsLimits, ValuesAUnitOfASecurity) {
  // Both roundings are off, so the expected values can be written as plain formulas.
  RoundingSwitches switches(false, false);
  // In percent of a face value kept in dollars (90 roubles), settled in roubles.
  table::TVyxRecord* bond = Security("SIMFCB", "F", "USD", "SIMFCB");
  // 98 percent of 1000 is 980 dollars. The accrued 10 is in roubles, so it is divided by 90 to
  // join the dollars, and the sum is turned back into roubles: 88200 + 10 = 88210.
  EXPECT_NEAR(Probe::UnitValue(*module, bond, -1, 98, 0, 0), (980 + 10.0 / 90) * 90, 1e-9);
  // The discount applies to the whole value, accrued interest included: 0.9 * 88210 = 79389.
  EXPECT_NEAR(Probe::UnitValue(*module, bond, -1, 98, 10, 0), 0.9 * (980 + 10.0 / 90) * 90, 1e-9);
  // The accrued-interest table's face and interest for a settlement day it
  // holds; the security's own for a day it does not.
  table::TVyxTable* accInt = Table("SECACCINT");
  table::TVyxRecord* day = accInt->NewRow(true);
  day->SetDataN(S("SECCODE"), S("SIMFCB"));
  day->SetDataN(S("DAYNO"), 1);
  day->SetDataN(S("ACCINT"), 20.0);
  day->SetDataN(S("FACEVALUE"), 900.0);
  accInt->Records()->Add(day);
  // Both figures come from the row of day 1: 98 percent of 900 is 882 dollars, or 79380 roubles,
  // plus 20 gives 79400. Day 5 has no row, so the result returns to 88210.
  EXPECT_NEAR(Probe::UnitValue(*module, bond, 1, 98, 0, 0), (882 + 20.0 / 90) * 90, 1e-9);
  EXPECT_NEAR(Probe::UnitValue(*module, bond, 5, 98, 0, 0), (980 + 10.0 / 90) * 90, 1e-9);
  // Any other quote basis: the price, less the discount.
  table::TVyxRecord* share = Security("SIMFCS", " ", "USD", "SIMZR");
  // The face unit is dollars, yet no rate is applied and neither face value nor accrued interest
  // counts. A discount of 25 percent leaves 73.5.
  EXPECT_DOUBLE_EQ(Probe::UnitValue(*module, share, 0, 98, 0, 0), 98);
  EXPECT_DOUBLE_EQ(Probe::UnitValue(*module, share, 0, 98, 25, 0), 73.5);
}

TEST_F(PositionsLimits, ValuesRepoCollateralOrSaysWhatIsMissing) {
  table::TVyxRecord* share = Security("SIMFCS", " ", "SUR", "SIMZR");
  // Catches only a lack of data, so any other error ends the test. A call that succeeds gives an
  // empty text, which no expectation below accepts.
  const auto lack = [&](risk::TCommissionManager::TCcpRepoFlag Flag) -> QString {
    try {
      Probe::RepoUnitValue(*module, Flag, share, 0, 0, 1);
    } catch (const risk::ELackOfData& E) {
      return E.Message();
    }
    return QString();
  };
  EXPECT_EQ(lack(risk::TCommissionManager::rfExtRepo), S("MarketPrice is not defined for sec=SIMFCS on board=FCBD"));
  EXPECT_EQ(lack(risk::TCommissionManager::rfBktRepo), S("MarketPrice is not defined for sec=SIMFCS on board=FCBD"));
  // The kind of REPO decides what is needed: the central one asks for the asset's rate on the
  // date, the other two for the security's market price.
  EXPECT_EQ(lack(risk::TCommissionManager::rfCcpRepo),
            S("RcRub = 0 for asset=SIMZR, date=") + rtl::DateToStr(Today()));
  // The indicative central price less the discount, at the security's decimals.
  table::TVyxRecord* priced = Security("SIMFCA", " ", "SUR", "SIMA");
  table::TVyxTable* indicative = Table("RM_INDICATIVE");
  table::TVyxRecord* rate = indicative->NewRow(true);
  rate->SetDataN(S("ASSET"), S("SIMA"));
  rate->SetDataN(S("DATE"), rtl::Variant::FromDate(Today()));
  rate->SetDataN(S("NUM"), 1);
  rate->SetDataN(S("RCRUB"), 100.0);
  indicative->Records()->Add(rate);
  // 100 less 12.345 percent is 87.655, and at two decimals the half goes up to 87.66.
  EXPECT_EQ(Probe::RepoUnitValue(*module, risk::TCommissionManager::rfCcpRepo, priced, 0, 12.345, 1), 87.66);
  // Settled in dollars: through the dollar's cross rate (90), rounded again.
  table::TVyxRecord* dollars = Security("SIMFCD", " ", "USD", "SIMA", "USD");
  // 87.66 / 90 is 0.974, which rounds to 0.97.
  EXPECT_EQ(Probe::RepoUnitValue(*module, risk::TCommissionManager::rfCcpRepo, dollars, 0, 12.345, 1), 0.97);
  // A non-REPO order is a caller's mistake, not missing data.
  try {
    Probe::RepoUnitValue(*module, risk::TCommissionManager::rfNormal, share, 0, 0, 1);
    ADD_FAILURE() << "no error";
  } catch (const risk::ELackOfData&) {
    // This handler stands before the general one so that a lack of data is reported as the wrong
    // kind of error and not merely as a wrong text.
    ADD_FAILURE() << "reported as missing data";
  } catch (const rtl::Exception& E) {
    EXPECT_EQ(E.Message(), S("Can't calculate REPO price for non-REPO order"));
  }
}

// Two conditions must hold together: the order settles on a collateral account, directly or
// through the partner, and the bank account has the commission position.
TEST_F(PositionsLimits, TPlusCommissionWeighsOnlyThroughACollateralAccount) {
  const struct {
    const char *name, *account, *bankAcc, *settleCode;
    bool expect;
  } cases[] = {
      {"the collateral account itself", "SIMTAFC0000U", "SIMBANKFC1", "Y0", true},
      {"a trading account, centrally cleared through its partner", "SIMTAFC00001", "SIMBANKFC1", "Y0", true},
      {"a trading account, not cleared centrally", "SIMTAFC00001", "SIMBANKFC1", "T0", false},
      {"a trading account without a partner", "SIMTA0000001", "SIMBANK001", "Y0", false},
      {"a bank account without the commission position", "SIMTAFC0000U", "SIMBANK101", "Y0", false},
      {"an unknown account", "NOACC", "SIMBANKFC1", "Y0", false},
      {"no account", "", "", "", false},
  };
  // T0 keeps the settlement on the trading account, so the same account and bank account that
  // answer true for Y0 answer false. SIMBANK101 answers false even with a collateral account.
  // Empty or unknown accounts give false and no error.
  for (const auto& c : cases) {
    risk::TRMOrder order(false, nullptr, table::TFixed(1.0));
    order.FirmID = V(kFirm);
    order.Account = V(c.account);
    order.BankAccID = V(c.bankAcc);
    // The settlement code is set by a method, unlike the other fields, and is what decides whether
    // the partner account comes into play.
    order.SetSettleCode(S(c.settleCode));
    EXPECT_EQ(module->AffectsTPlusCommission(order), c.expect) << c.name;
  }
}

}  // namespace positions_limits_test
}  // namespace edition
