/*
 * Checks the money arithmetic on securities and the lookup of order methods by board. Arith fills
 * a store with small SECURITIES and CURRENCY tables and installs a fake facade that fixes the
 * session date; a test adds its rows and any further tables, then calls Math, which binds the
 * accessors and builds the object under test. Boards adds a loaded market description and links
 * its tables to those of the store. Expected amounts are worked out by hand, except for one test
 * that reads decimal results from a data file. Rounding switches and the base currency are
 * globals, put back when the fixture ends.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTextStream>
#include <cmath>
#include <memory>

#include "marketdata/description/message.h"
#include "marketdata/description/security_math.h"
#include "marketdata/fake_facade.h"
#include "marketdata/reference/accessors.h"
#include "marketdata/reference/settle_codes.h"
#include "marketdata/reference_tables.h"
#include "rtl/date_time.h"
#include "support/description_builder.h"
#include "table/column.h"
#include "table/error.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table_column_list.h"

using namespace marketdata;
using namespace mdtest;
using table::TVyxRecord;
using A = TSecurityArithmetic;

namespace {

// Restores the start-up settings a test changes.
struct SettingsGuard {
  // The current globals are read when the guard is built and written back in its destructor, so
  // they are restored even when a failed ASSERT leaves the test early.
  bool value = ValueIntermediateRounding;
  bool accInt = AccIntIntermediateRounding;
  QString base = BASE_CURR;
  ~SettingsGuard() {
    ValueIntermediateRounding = value;
    AccIntIntermediateRounding = accInt;
    BASE_CURR = base;
  }
};

struct Arith {
  // Members are destroyed in reverse order: math goes first, then the accessors it points to, then
  // the store, and the settings are restored last.
  SettingsGuard settings;
  Store s;
  FakeFacade facade;
  table::TVyxTable* secs = AddSecurities(s.get());
  table::TVyxTable* currency = AddTable(s.get(), "CURRENCY",
                                        {{"CURRENCYID", table::dtAnsiString, 4}, {"CROSSRATE", table::dtDouble},
                                         {"QUANTITY", table::dtInteger}},
                                        "CURRENCYID");
  std::unique_ptr<TSecuritiesTable> securities;
  std::unique_ptr<TCurrencyTable> currencies;
  std::unique_ptr<TSecAccIntTable> accInt;
  rtl::Ref<ISecSettleCodes> codes;
  std::unique_ptr<A> math;

  Arith() {
    SetIvraFacade(&facade);
    // Day offsets such as today + 2 are counted from this date, so the results do not depend on
    // the real clock. Adding 0.5 to a date gives noon of that day.
    facade.SessionDate = rtl::EncodeDate(2026, 12, 17);
    facade.Now = facade.SessionDate + 0.5;
  }
  // The global pointer is cleared before the facade member is destroyed, so it never points to a
  // dead object.
  ~Arith() { SetIvraFacade(nullptr); }
  // Binds the accessors once every table the test wants exists.
  A& Math(TZarelIface* Iface = nullptr) {
    securities = table::CreateHelper<TSecuritiesTable>(s.get());
    currencies = table::CreateHelper<TCurrencyTable>(s.get());
    accInt = table::CreateHelper<TSecAccIntTable>(s.get());
    codes = CreateSecSettleCodes(s.get(), &facade);
    // The arithmetic gets plain pointers; the fixture's members own the accessors and have to
    // outlive it.
    math = std::make_unique<A>(Iface, securities.get(), currencies.get(), accInt.get(), codes.get());
    return *math;
  }
  // Adds a security on board TQOB, in SUR, with two decimals and a price step of 0.01.
  TVyxRecord* Sec(const char* Code, const char* QuoteBasis, double FaceValue, int Lot,
                  std::initializer_list<std::pair<const char*, rtl::Variant>> More = {}) {
    TVyxRecord* row = AddRow(secs, {{"SECBOARD", "TQOB"}, {"SECCODE", Code}, {"QUOTEBASIS", QuoteBasis},
                                    {"FACEVALUE", FaceValue}, {"LOTSIZE", Lot}, {"FACEUNIT", "SUR"},
                                    {"CURRENCYID", "SUR"}, {"DECIMALS", 2}, {"MINSTEP", 0.01}});
    // Written after the standard values, so an entry in More replaces them, for example SECBOARD
    // with RPB or FACEUNIT with USD.
    for (const auto& [name, value] : More) SetValue(row, name, value);
    return row;
  }
};

TEST(SecurityArithmetic, ValuesOfOrders) {
  Arith f;
  TVyxRecord* bond = f.Sec("BOND", "F", 1000, 10);
  TVyxRecord* share = f.Sec("SHARE", "X", 1, 100);
  A& m = f.Math();
  // With quote basis F the price is a percentage of the face value: 2 lots x 10 x 1000 x 98.5 /
  // 100 = 19700.
  EXPECT_DOUBLE_EQ(m.QuantityToValue(bond, 2, 98.5, QString(), vcrIncludePrice, 0), 19700.00);
  // Without the price the formula runs as if it were 1, that is one percent: 2 x 10 x 1000 / 100 =
  // 200.
  EXPECT_DOUBLE_EQ(m.QuantityToValue(bond, 2, 98.5, QString(), vcrExcludePrice, 0), 200.00);
  // With basis X the price is money per unit and the face value plays no part: 1 x 100 x 12.345 =
  // 1234.50.
  EXPECT_DOUBLE_EQ(m.QuantityToValue(share, 1, 12.345, QString(), vcrIncludePrice, 0), 1234.50);
  // A nil row: lot 1, face value 1.
  EXPECT_DOUBLE_EQ(m.QuantityToValue(nullptr, 3, 2.5, QString(), vcrIncludePrice, 0), 7.50);
}

TEST(SecurityArithmetic, QuantityAndPriceForAMoneyAmount) {
  Arith f;
  TVyxRecord* one = f.Sec("ONE", "X", 1, 1);
  A& m = f.Math();
  // 1000 / 99 is 10.1, rounded down to whole lots. The next two lines show why: 10 lots cost 990,
  // while 11 would cost 1089 and exceed the amount.
  EXPECT_EQ(m.ValueToQuantity(one, 1000, 99, QString(), vcrIncludePrice, 0), 10);
  EXPECT_DOUBLE_EQ(m.QuantityToValue(one, 10, 99, QString(), vcrIncludePrice, 0), 990.00);
  EXPECT_DOUBLE_EQ(m.QuantityToValue(one, 11, 99, QString(), vcrIncludePrice, 0), 1089.00);
  // An amount below the price of one lot gives 0, not an error.
  EXPECT_EQ(m.ValueToQuantity(one, 50, 99, QString(), vcrIncludePrice, 0), 0);
  // A quantity of zero gives price 0 instead of a division by zero.
  EXPECT_EQ(m.ValueToPrice(one, 1000, 0, QString(), vcrIncludePrice, 0), 0);
  EXPECT_DOUBLE_EQ(m.ValueToPrice(one, 1000, 10, QString(), vcrIncludePrice, 0), 100.00);
  // 1000 / 3 on the 0.01 price grid; 333.34 would already cost 1000.02.
  EXPECT_NEAR(m.ValueToPrice(one, 1000, 3, QString(), vcrIncludePrice, 0), 333.33, 1e-9);
  // Within the tolerance of half a kopeck the higher price still fits.
  EXPECT_NEAR(m.ValueToPrice(one, 999.995, 1, QString(), vcrIncludePrice, 0), 1000.00, 1e-9);
}

TEST(SecurityArithmetic, RoundValueModes) {
  Arith f;
  AddRow(f.currency, {{"CURRENCYID", "USD"}, {"CROSSRATE", 75.0}, {"QUANTITY", 1}});
  TVyxRecord* usd = f.Sec("USDBOND", "F", 1000, 1, {{"FACEUNIT", "USD"}});
  A& m = f.Math();
  struct Case {
    A::TRoundValueMode Mode;
    bool Intermediate;
    double Value, Expect;
  };
  // With a rate of 75: rvmConvert rounds 1.005 to 1.01 first and gives 75.75, or without the
  // intermediate step 75.375, rounded to 75.38. rvmDoubleConvert goes there and back: 100 / 75 =
  // 1.33, times 75 = 99.75, while the unrounded way returns to 100.005 and ends as 100.01. As a
  // double, 1.005 lies slightly below its decimal value, so plain binary rounding would give 1.00.
  const Case cases[] = {
      {A::rvmRound, true, 1.005, 1.01},           {A::rvmConvert, true, 1.005, 75.75},
      {A::rvmConvert, false, 1.005, 75.38},       {A::rvmDoubleConvert, true, 100, 99.75},
      {A::rvmDoubleConvert, false, 100.005, 100.01},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(m.RoundValue(usd, c.Value, c.Mode, c.Intermediate), c.Expect) << int(c.Mode) << c.Intermediate;
  // Equal rates: nothing to convert.
  EXPECT_DOUBLE_EQ(m.RoundValue(nullptr, 2.345, A::rvmDoubleConvert, true), 2.35);
}

TEST(SecurityArithmetic, FaceValueAndAccruedInterestForASettlementDate) {
  Arith f;
  AddTable(f.s.get(), "SECACCINT",
           {{"SECCODE", table::dtAnsiString, 12}, {"DAYNO", table::dtInteger}, {"ACCINT", table::dtDouble},
            {"FACEVALUE", table::dtDouble}, {"STARTDATE", table::dtDate}},
           "SECCODE,DAYNO");
  table::TVyxTable* accInt = f.s->Tables()->FindTable(QStringLiteral("SECACCINT"));
  // The schedule has rows for days 0 and 2 only; the gap at day 1 is needed for the fallback case
  // below. Both rows differ from the security's own accrued interest of 3.0, so the result tells
  // which source was used.
  AddRow(accInt, {{"SECCODE", "OFZ"}, {"DAYNO", 0}, {"ACCINT", 10.0}, {"FACEVALUE", 1000.0}});
  AddRow(accInt, {{"SECCODE", "OFZ"}, {"DAYNO", 2}, {"ACCINT", 12.5}, {"FACEVALUE", 950.0}});
  // QUANTITY is left unset; the 0.25 expected further down shows that the rate then counts for one
  // unit.
  AddRow(f.currency, {{"CURRENCYID", "USD"}, {"CROSSRATE", 50.0}});
  TVyxRecord* ofz = f.Sec("OFZ", "F", 1000, 1, {{"ACCRUEDINT", 3.0}});
  A& m = f.Math();
  const rtl::TDateTime today = f.facade.SessionDate;
  struct Case {
    rtl::TDateTime Date;
    double Face, Accrued;
  };
  // The row is found by the days between the date and the session date. An earlier date is held at
  // day 0 and gives 10.0, whereas a date of 0 means none was given and skips the schedule, giving
  // 3.0.
  const Case cases[] = {
      {today + 2, 950, 12.5},   // two days after the session date
      {today - 5, 1000, 10.0},  // not later: day 0
      {today + 1, 1000, 3.0},   // no schedule row: the security's own values
      {0, 1000, 3.0},           // no date, no code
  };
  for (const Case& c : cases) {
    const A::TFaceValueAndAccruedInt fa = m.GetFaceValueAndAccruedInt(ofz, false, 0, QString(), c.Date);
    EXPECT_DOUBLE_EQ(fa.FaceValue, c.Face) << c.Date - today;
    EXPECT_DOUBLE_EQ(fa.AccruedInt, c.Accrued) << c.Date - today;
  }
  // Accrued interest of a security in another currency than the base one.
  BASE_CURR = QStringLiteral("SUR");
  SetValue(ofz, "CURRENCYID", "USD");
  SetValue(ofz, "FACEUNIT", "USD");
  // The schedule's 12.5 is taken as base currency and turned into the security's: 12.5 / 50 =
  // 0.25.
  EXPECT_DOUBLE_EQ(m.GetFaceValueAndAccruedInt(ofz, false, 0, QString(), today + 2).AccruedInt, 0.25);
  // Accrued interest of a quantity is rounded money.
  SetValue(ofz, "CURRENCYID", "SUR");
  SetValue(ofz, "FACEUNIT", "SUR");
  // The third argument is a quantity: 3 x 12.5 = 37.5. The calls above pass 0 and get the amount
  // for a single security.
  EXPECT_DOUBLE_EQ(m.GetFaceValueAndAccruedInt(ofz, false, 3, QString(), today + 2).AccruedInt, 37.5);
}

TEST(SecurityArithmetic, SettlementCodeGivesTheDateAndAccruedInterest) {
  Arith f;
  // The table must exist before Math is called, because the settlement codes are created from the
  // store there.
  table::TVyxTable* ssc = AddTable(f.s.get(), "SEC_SETTLECODE",
                                   {{"SECBOARD", table::dtAnsiString, 4}, {"SECCODE", table::dtAnsiString, 12},
                                    {"SETTLECODE", table::dtAnsiString, 12}, {"REPOTERM", table::dtInteger},
                                    {"SETTLEDATE", table::dtDate}, {"ACCRUEDINT", table::dtDouble}},
                                   "SECBOARD,SECCODE,SETTLECODE,REPOTERM");
  AddRow(ssc, {{"SECBOARD", "TQOB"}, {"SECCODE", "OFZ"}, {"SETTLECODE", "Y2"}, {"REPOTERM", 0},
               {"SETTLEDATE", rtl::Variant::FromDate(rtl::EncodeDate(2026, 12, 21))}, {"ACCRUEDINT", 7.25}});
  TVyxRecord* ofz = f.Sec("OFZ", "F", 1000, 1, {{"ACCRUEDINT", 3.0}});
  A& m = f.Math();
  EXPECT_DOUBLE_EQ(m.GetFaceValueAndAccruedInt(ofz, false, 0, QStringLiteral("Y2"), 0).AccruedInt, 7.25);
  // No row for T0, so the security's own accrued interest is used.
  EXPECT_DOUBLE_EQ(m.GetFaceValueAndAccruedInt(ofz, false, 0, QStringLiteral("T0"), 0).AccruedInt, 3.0);
  // The accrued interest is added on top of the price: 2 x 1000 x 100 / 100 + 2 x 7.25 = 2014.50.
  EXPECT_DOUBLE_EQ(m.QuantityToValue(ofz, 2, 100, QStringLiteral("Y2"), vcrIncludePrice, 0), 2014.50);
}

TEST(SecurityArithmetic, PercentPriceInMoney) {
  Arith f;
  f.Sec("BOND", "F", 1000, 1);
  f.Sec("SHARE", "X", 1, 1);
  A& m = f.Math();
  // 98.5 percent of the face value of 1000. The share's price is money already, and a code that is
  // not found leaves the price as it is.
  EXPECT_DOUBLE_EQ(m.PriceToRoubles(98.5, "BOND", 0), 985.0);
  EXPECT_DOUBLE_EQ(m.PriceToRoubles(98.5, "SHARE", 0), 98.5);
  EXPECT_DOUBLE_EQ(m.PriceToRoubles(98.5, "NONE", 0), 98.5);
}

// The expected values were computed in decimal arithmetic (tools/gen_security_value_cases.py).
TEST(SecurityArithmetic, RandomValuesAgreeWithDecimalArithmetic) {
  QFile file(QStringLiteral(VYX_TEST_DATA "/security_value_cases.txt"));
  // A missing data file must fail the test; otherwise the loop would check nothing and pass.
  ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
  QTextStream in(&file);
  Arith f;
  // The two currencies and the security are added once; their values are overwritten for each line
  // of the file.
  AddRow(f.currency, {{"CURRENCYID", "FU"}});
  AddRow(f.currency, {{"CURRENCYID", "CUR"}});
  TVyxRecord* sec = f.Sec("RND", "X", 1, 1);
  A& m = f.Math();
  int checked = 0;
  while (!in.atEnd()) {
    const QString line = in.readLine();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    // Position 0 is the kind, 1 to 4 are the rates and 5 tells whether both currencies are the
    // same. From 6 on the meaning depends on the kind, so a new column has to be added in the
    // branch concerned too.
    const QStringList p = line.split(QLatin1Char(' '));
    ASSERT_GE(p.size(), 8) << line.toStdString();
    // kind cross.fu qty.fu cross.cur qty.cur ...
    table::TVyxRecord* fu = f.currencies->Find(rtl::Variant("FU"));
    table::TVyxRecord* cur = f.currencies->Find(rtl::Variant("CUR"));
    SetValue(fu, "CROSSRATE", p[1].toDouble());
    SetValue(fu, "QUANTITY", p[2].toInt());
    SetValue(cur, "CROSSRATE", p[3].toDouble());
    SetValue(cur, "QUANTITY", p[4].toInt());
    const bool same = p[5] == QLatin1String("same");
    SetValue(sec, "FACEUNIT", "FU");
    // With "same" both units point to FU, which covers the path without a conversion; the rates of
    // CUR are then set but not used by this security.
    SetValue(sec, "CURRENCYID", same ? "FU" : "CUR");
    double got = 0, expect = 0;
    if (p[0] == QLatin1String("round")) {
      // round rates value mode intermediate expect
      got = m.RoundValue(sec, p[6].toDouble(), A::TRoundValueMode(p[7].toInt()), p[8] == QLatin1String("1"));
      expect = p[9].toDouble();
    } else {
      // value rates qb face lot divider accrued qty price rule vir expect
      SetValue(sec, "QUOTEBASIS", p[6]);
      SetValue(sec, "FACEVALUE", p[7].toDouble());
      SetValue(sec, "LOTSIZE", p[8].toInt());
      SetValue(sec, "LOTDIVIDER", p[9].toInt());
      SetValue(sec, "ACCRUEDINT", p[10].toDouble());
      // This switch is a global, not an argument as in RoundValue; the guard inside the fixture
      // puts it back after the loop.
      ValueIntermediateRounding = p[14] == QLatin1String("1");
      got = m.QuantityToValue(sec, p[11].toLongLong(), p[12].toDouble(), QString(), TValueCalculationRule(p[13].toInt()),
                              0);
      expect = p[15].toDouble();
    }
    // The last place of a double: sums of hundreds of billions hold cents only just.
    EXPECT_NEAR(got, expect, 1e-6 + std::fabs(expect) * 1e-15) << line.toStdString();
    ++checked;
  }
  // A file that is empty or cut short would otherwise pass; at least 101 cases must have run.
  EXPECT_GT(checked, 100);
}

// ---- Boards

sim::InterfaceDef BoardsMarket() {
  using sim::FieldType;
  sim::InterfaceDef d;
  d.Name = "MKT";
  d.Tables.push_back(mdtest::Table("BOARDS", {Field("BOARDID", FieldType::Char, 4, 1), Field("MARKETID", FieldType::Char, 4),
                                              Field("ORDERMETHODS", FieldType::Integer, 10)}));
  d.Tables.push_back(mdtest::Table("SECURITIES", {Field("SECBOARD", FieldType::Char, 4, 1),
                                                  Field("SECCODE", FieldType::Char, 12, 3)}));
  // ORDERNO is an output field and SECCODE an input field, which is what the HasTableInputField
  // checks rely on.
  d.Tables.push_back(mdtest::Table("ORDERS", {Field("ORDERNO", FieldType::Integer, 10, 1)},
                                   1, {Field("SECCODE", FieldType::Char, 12)}));
  d.Transactions.push_back(mdtest::Transaction("ORDER", {Field("SECCODE", FieldType::Char, 12)}));
  return d;
}

// The base part is built first, so the store and the securities table already exist when these
// members are initialised.
struct Boards : Arith {
  std::unique_ptr<TZarelIface> iface = Load(BoardsMarket(), 3);
  // There are columns for two sets of order methods and none for a third, so asking for index 2
  // tests a missing column.
  table::TVyxTable* boards =
      AddTable(s.get(), "BOARDS",
               {{"BOARDID", table::dtAnsiString, 4}, {"MARKETID", table::dtAnsiString, 4},
                {"ORDERMETHODS", table::dtInt64}, {"ORDERMETHODS2", table::dtInt64},
                {"SYS_USERSTATUS", table::dtBoolean}, {"SYS_MARKETID", table::dtAnsiString, 4}},
               "BOARDID");
  table::TVyxTable* orders = AddTable(s.get(), "ORDERS",
                                      {{"ORDERNO", table::dtInteger}, {"SECBOARD", table::dtAnsiString, 4},
                                       {"SECCODE", table::dtAnsiString, 12}});
  Boards() {
    // Links the loaded description to the live tables; the arithmetic gets the description through
    // Math and finds the board rows from there.
    iface->BoardTable()->SetVyxTable(boards);
    iface->SecTable()->SetVyxTable(secs);
  }
  // Writes the same mask to both method columns, so a difference between index 0 and 1 can only
  // come from the narrowing by security. Chosen decides whether the board counts at all.
  void Board(const char* Id, int64_t Methods, bool Chosen, const char* Market) {
    AddRow(boards, {{"BOARDID", Id}, {"MARKETID", Market}, {"ORDERMETHODS", Methods}, {"ORDERMETHODS2", Methods},
                    {"SYS_USERSTATUS", Chosen}, {"SYS_MARKETID", Market}});
  }
};

// The two methods that exclude each other by security type: SECTYPE G keeps bit 25, E keeps bit
// 10.
constexpr int64_t kBoth = (1 << 10) | (1 << 25);

TEST(BoardOrderMethods, SecurityTypeChoosesBetweenExternalAndBasketRepo) {
  Boards f;
  f.Board("RPB", 3 | 4 | kBoth, true, "GKO");
  f.Sec("GOV", "X", 1, 1, {{"SECBOARD", "RPB"}, {"SECTYPE", "G"}});
  f.Sec("EQ", "X", 1, 1, {{"SECBOARD", "RPB"}, {"SECTYPE", "E"}});
  A& m = f.Math(f.iface.get());
  struct Case {
    const char* Code;
    uint32_t Expect;
  };
  // The bits 3 | 4 pass through untouched in all three cases. NONE is not in the securities table,
  // so nothing is known to choose by and both special bits stay.
  const Case cases[] = {{"GOV", 3 | 4 | (1u << 25)}, {"EQ", 3 | 4 | (1u << 10)}, {"NONE", uint32_t(3 | 4 | kBoth)}};
  for (const Case& c : cases) {
    TVyxRecord* order = AddRow(f.orders, {{"SECBOARD", "RPB"}, {"SECCODE", c.Code}});
    EXPECT_EQ(m.GetBoardOrderMethods(order, 0), c.Expect) << c.Code;
    // The same question is asked again through parameters, which have to give the same answer as a
    // table row.
    table::TVyxParams params;
    params.Add(QStringLiteral("SECBOARD"), "RPB");
    params.Add(QStringLiteral("SECCODE"), c.Code);
    EXPECT_EQ(m.GetBoardOrderMethods(&params, 0), c.Expect) << c.Code;
    // Only the main column is narrowed by the security.
    EXPECT_EQ(m.GetBoardOrderMethods(order, 1), uint32_t(3 | 4 | kBoth)) << c.Code;
  }
  // A board id alone names no security, so the mask comes back whole.
  EXPECT_EQ(m.GetBoardOrderMethods(QStringLiteral("RPB"), 0), uint32_t(3 | 4 | kBoth));
  EXPECT_EQ(m.GetBoardOrderMethods(QStringLiteral("RPB"), 2), 0u);  // no ORDERMETHODS3
  EXPECT_EQ(m.GetBoardMarketID(QStringLiteral("RPB")), QStringLiteral("GKO"));
}

TEST(BoardOrderMethods, UnchosenBoardsGiveNothing) {
  Boards f;
  f.Board("OFF", 3 | 65536, false, "GKO");
  f.Sec("S", "X", 1, 1, {{"SECBOARD", "OFF"}});
  A& m = f.Math(f.iface.get());
  TVyxRecord* order = AddRow(f.orders, {{"SECBOARD", "OFF"}, {"SECCODE", "S"}});
  EXPECT_EQ(m.GetBoardOrderMethods(order, 0), 0u);
  EXPECT_EQ(m.GetBoardOrderMethods(QStringLiteral("OFF"), 0), 0u);
  // An unchosen board hides its market as well as its methods, although the row holds GKO.
  EXPECT_EQ(m.GetBoardMarketID(order), QString());
  // The cast picks the overload for records; a bare nullptr would fit the one for parameters
  // equally well.
  EXPECT_EQ(m.GetBoardOrderMethods(static_cast<TVyxRecord*>(nullptr), 0), 0u);
  EXPECT_EQ(m.GetBoardOrderMethods(QStringLiteral("NONE"), 0), 0u);
  // Without a description there are no boards at all.
  A bare(nullptr, f.securities.get(), f.currencies.get(), nullptr, nullptr);
  EXPECT_EQ(bare.GetBoardOrderMethods(order, 0), 0u);
  EXPECT_EQ(bare.GetAvailableOrderMethods(table::mktAnything), 0u);
}

TEST(BoardOrderMethods, AvailableMethodsByMarketAreCachedUntilReset) {
  Boards f;
  f.Board("B1", 3, true, "GKO");
  f.Board("B2", 4, true, "DEPZ");
  f.Board("B3", 65536, false, "GKO");
  f.Board("B4", 8, true, "");
  A& m = f.Math(f.iface.get());
  // The masks of the chosen boards are joined: 3 from B1, 4 from B2 and 8 from B4. B3 is not
  // chosen, so its 65536 is missing here and under its market below.
  EXPECT_EQ(m.GetAvailableOrderMethods(table::mktAnything), 3u | 4u | 8u);
  EXPECT_EQ(m.GetAvailableOrderMethods(table::mktGko), 3u);
  EXPECT_EQ(m.GetAvailableOrderMethods(table::mktDeposits), 4u);
  // B4's 8 is found under mktAnything only; mktNone does not collect it.
  EXPECT_EQ(m.GetAvailableOrderMethods(table::mktNone), 0u);
  EXPECT_EQ(m.GetAvailableOrderMethods(table::mktEquities), 0u);
  // Added after the first query, so it becomes visible only once Reset has dropped the cached
  // masks: 3 | 1024.
  f.Board("B5", 1024, true, "GKO");
  EXPECT_EQ(m.GetAvailableOrderMethods(table::mktGko), 3u);  // the cache does not follow
  m.Reset();
  EXPECT_EQ(m.GetAvailableOrderMethods(table::mktGko), 3u | 1024u);
}

TEST(BoardOrderMethods, PrimaryDistributionAndFindingSecurities) {
  Boards f;
  f.Sec("NEW", "X", 1, 1, {{"PRIMARYDIST", "Y"}});
  f.Sec("OLD", "X", 1, 1, {{"PRIMARYDIST", "N"}});
  A& m = f.Math(f.iface.get());
  table::TVyxParams params;
  params.Add(QStringLiteral("SECBOARD"), "TQOB");
  params.Add(QStringLiteral("SECCODE"), "NEW");
  EXPECT_TRUE(m.IsPrimarySec(&params));
  // Put replaces the value of the existing SECCODE, so the same list now names the other security.
  params.Put(QStringLiteral("SECCODE"), "OLD");
  EXPECT_FALSE(m.IsPrimarySec(&params));
  EXPECT_TRUE(m.IsPrimarySec(AddRow(f.orders, {{"SECBOARD", "TQOB"}, {"SECCODE", "NEW"}})));
  // Looking up by board and code and looking up by a row that holds them must lead to the same
  // record.
  EXPECT_EQ(m.FindSecurity(QStringLiteral("TQOB"), QStringLiteral("OLD")),
            m.FindSecurity(AddRow(f.orders, {{"SECBOARD", "TQOB"}, {"SECCODE", "OLD"}})));
  table::TVyxTable* noCode = AddTable(f.s.get(), "NOCODE", {{"SECBOARD", table::dtAnsiString, 4}});
  // A row whose table has no SECCODE column is a mistake of the caller and throws, unlike an
  // unknown board or code, which gives an empty result.
  EXPECT_THROW(m.FindSecurity(AddRow(noCode, {{"SECBOARD", "TQOB"}})), table::EVyxError);
  // Transaction names are matched without regard to case.
  EXPECT_TRUE(m.HasTransactionField(QStringLiteral("order"), QStringLiteral("SECCODE")));
  EXPECT_FALSE(m.HasTransactionField(QStringLiteral("ORDER"), QStringLiteral("PRICE")));
  EXPECT_TRUE(m.HasTableInputField(QStringLiteral("ORDERS"), QStringLiteral("SECCODE")));
  // An unknown table answers false and does not throw.
  EXPECT_FALSE(m.HasTableInputField(QStringLiteral("NOTABLE"), QStringLiteral("SECCODE")));

  // An interface without PRIMARYDIST: never primary.
  Arith g;
  // A securities table with the same key but no PRIMARYDIST column.
  table::TVyxTable* plain = AddTable(g.s.get(), "SECS",
                                     {{"SECBOARD", table::dtAnsiString, 4}, {"SECCODE", table::dtAnsiString, 12},
                                      {"SHORTNAME", table::dtAnsiString, 4}, {"FACEVALUE", table::dtDouble},
                                      {"FACEUNIT", table::dtAnsiString, 4}, {"CURRENCYID", table::dtAnsiString, 4},
                                      {"SETTLECODE", table::dtAnsiString, 4}, {"LOTSIZE", table::dtInteger},
                                      {"QUOTEBASIS", table::dtChar, 1}, {"ASSET", table::dtAnsiString, 4},
                                      {"DECIMALS", table::dtInteger}, {"MINSTEP", table::dtDouble}},
                                     "SECBOARD,SECCODE");
  // The table is passed explicitly because it is called SECS, and the store of g already has the
  // SECURITIES table made by the fixture.
  auto plainSecs = table::CreateHelper<TSecuritiesTable>(g.s.get(), plain);
  A noPrimary(nullptr, plainSecs.get(), nullptr, nullptr, nullptr);
  AddRow(plain, {{"SECBOARD", "TQOB"}, {"SECCODE", "NEW"}});
  EXPECT_FALSE(noPrimary.IsPrimarySec(&params));
}

}  // namespace
