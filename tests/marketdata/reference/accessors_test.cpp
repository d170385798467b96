/*
 * Checks the typed helpers that table::CreateHelper builds over a store's reference tables: lot
 * sizes, price steps, exchange rates, times, users, account types, benchmarks and schedule events.
 * Each test makes its own store, adds the tables with just the columns it needs, creates the
 * helper and then compares its answers for chosen rows. Tables come before the helper, while rows
 * may be added after it. Much of the checking concerns what a helper answers when a row, a value,
 * a column or a whole master table is absent.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "marketdata/reference/accessors.h"
#include "marketdata/reference_tables.h"
#include "rtl/date_time.h"
#include "rtl/exceptions.h"
#include "table/column.h"
#include "table/error.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"

using namespace marketdata;
using namespace mdtest;
using table::TFixed;
using table::TVyxRecord;

namespace {

rtl::Variant Null() { return rtl::Variant::Null(); }

// A null row gives the answer that leaves a calculation unchanged: 1 for lot size, step and rate,
// 0 for times, decimals and type letters, false for flags. Callers can therefore use the result
// without testing the row first.
TEST(ReferenceAccessors, NilRowsGiveTheNeutralAnswers) {
  Store s;
  AddSecurities(s.get());
  AddTable(s.get(), "CURRENCY", {{"CURRENCYID", table::dtAnsiString, 4}, {"CROSSRATE", table::dtDouble}}, "CURRENCYID");
  AddTable(s.get(), "HBSYSTIME", {{"DATE", table::dtDate}, {"TIME", table::dtTime}, {"MICROSECONDS", table::dtInteger}});
  AddTable(s.get(), "USERS",
           {{"USERID", table::dtAnsiString, 12}, {"USERNAME", table::dtAnsiString, 12},
            {"FIRMID", table::dtAnsiString, 12}, {"STATUS", table::dtChar, 1}, {"MASTERUSER1", table::dtAnsiString, 12},
            {"CODMODESUBSCR", table::dtChar, 1}},
           "USERID");
  AddTable(s.get(), "TRADETIME",
           {{"TIME", table::dtTime}, {"MARKETID", table::dtAnsiString, 4}, {"INSTRID", table::dtAnsiString, 4},
            {"BOARDID", table::dtAnsiString, 4}, {"SECCODE", table::dtAnsiString, 12}, {"TYPE", table::dtChar, 1},
            {"STATUS", table::dtChar, 1}});
  auto secs = table::CreateHelper<TSecuritiesTable>(s.get());
  auto currency = table::CreateHelper<TCurrencyTable>(s.get());
  auto sysTime = table::CreateHelper<TSysTimeTable>(s.get());
  auto users = table::CreateHelper<TUsersTable>(s.get());
  auto schedule = table::CreateHelper<TTradeTimeTable>(s.get());
  // No account types table was added to this store; the helper is still created and has to answer.
  auto accTypes = table::CreateHelper<TTrdAccTypesTable>(s.get());

  EXPECT_EQ(secs->LotSize(nullptr), TFixed(1, 0));
  // Checked apart from the value because TFixed compares amounts: 10 with scale 0 equals 1 with
  // scale -1, as the lot size tests below show.
  EXPECT_EQ(secs->LotSize(nullptr).Scale, 0);
  EXPECT_EQ(secs->Decimals(nullptr), 0);
  EXPECT_EQ(secs->MinStep(nullptr, true), 1.0);
  EXPECT_EQ(secs->MinStepDecimals(nullptr, false), 0);
  EXPECT_EQ(secs->AssetType(nullptr), 0);
  EXPECT_EQ(secs->InstrType(nullptr), 0);
  // Starts at 7 so that the check for zero proves the output is overwritten even when the answer
  // is false.
  TFixed counter(7, 0);
  EXPECT_FALSE(secs->HasCounterPrice(nullptr, counter));
  EXPECT_EQ(counter, TFixed::Zero());
  // Filled with old text for the same reason: a refusal must clear what an earlier call left in
  // the caller's struct.
  TSecuritiesTable::TFloatingRate rate{QStringLiteral("old"), QStringLiteral("old"), TFixed(1, 0)};
  EXPECT_FALSE(secs->IsFloatingRateSecurity(nullptr, rate));
  EXPECT_TRUE(rate.BenchmarkID.isEmpty());
  EXPECT_TRUE(rate.BenchmarkName.isEmpty());
  // The cast picks the overload that takes a record; there is another that looks the currency up
  // by its key.
  EXPECT_EQ(currency->GetRate(static_cast<TVyxRecord*>(nullptr)), 1.0);
  EXPECT_EQ(sysTime->GetTime(nullptr, sysTime->cHBTime, sysTime->cHBMSec), 0.0);
  EXPECT_EQ(schedule->GetEventLifeTime(rtl::EncodeTime(9, 0, 0, 0), nullptr), 0.0);
  EXPECT_FALSE(users->IsSMAUser(static_cast<TVyxRecord*>(nullptr)));
  EXPECT_FALSE(users->CodMonitorActivated(nullptr));
  EXPECT_FALSE(accTypes->IsDepositAccount(nullptr, secs->cSecType));
  // Unknown keys find nothing.
  EXPECT_EQ(secs->Find(QStringLiteral("TQBR"), QStringLiteral("NONE")), nullptr);
  EXPECT_EQ(users->FindUser(QStringLiteral("NOBODY")), nullptr);
}

// With a LOTSIZE_INT column the lot is the integer lot divided by LOTDIVIDER, so 1000 and 100 give
// 10. A null divider divides by nothing and leaves 1000, and a null lot with a null divider gives
// 1. A quotient that does not come out even, such as 1000 / 3, must equal what DoubleToFixed makes
// of it. LOTSIZE stays unset in these rows.
TEST(ReferenceAccessors, LotSizeFromIntegerLotAndDivider) {
  Store s;
  table::TVyxTable* t = AddTable(s.get(), "SECS",
                                 {{"SECBOARD", table::dtAnsiString, 4}, {"SECCODE", table::dtAnsiString, 12},
                                  {"SHORTNAME", table::dtAnsiString, 10}, {"FACEVALUE", table::dtDouble},
                                  {"FACEUNIT", table::dtAnsiString, 4}, {"CURRENCYID", table::dtAnsiString, 4},
                                  {"SETTLECODE", table::dtAnsiString, 4}, {"LOTSIZE", table::dtFixed, 6},
                                  {"LOTSIZE_INT", table::dtInteger}, {"LOTDIVIDER", table::dtInteger},
                                  {"QUOTEBASIS", table::dtChar, 1}, {"ASSET", table::dtAnsiString, 4},
                                  {"DECIMALS", table::dtInteger}, {"MINSTEP", table::dtDouble}},
                                 "SECBOARD,SECCODE");
  auto secs = table::CreateHelper<TSecuritiesTable>(s.get());
  // The table is called SECS, and the helper must still bind to it.
  ASSERT_EQ(secs->Table(), t);
  struct Case {
    rtl::Variant Lot, Divider;
    TFixed Expect;
  };
  const Case cases[] = {
      {1000, 100, TFixed(10, 0)},
      {1000, 1, TFixed(1000, 0)},
      {1000, Null(), TFixed(1000, 0)},
      {1000, 3, table::DoubleToFixed(1000.0 / 3)},
      {Null(), Null(), TFixed(1, 0)},
  };
  for (const Case& c : cases) {
    // The current row count serves as the code, which keeps the key of SECBOARD and SECCODE unique
    // from case to case.
    TVyxRecord* row = AddRow(t, {{"SECBOARD", "B"}, {"SECCODE", QString::number(t->Records()->Count())},
                                 {"LOTSIZE_INT", c.Lot}, {"LOTDIVIDER", c.Divider}});
    // Called once the lot and divider are in the row and before LotSize is read, so the answer
    // reflects these values.
    secs->UpdateLotSize(row);
    EXPECT_EQ(secs->LotSize(row), c.Expect) << c.Lot.ToString().toStdString() << "/" << c.Divider.ToString().toStdString();
  }
}

// The amount is kept as a value and a power of ten with the zeros moved into the scale: 1000
// becomes 1 with scale -3, and 1000 / 100 = 10 becomes 1 with scale -1. Code that reads Value
// alone would take a lot of 1000 for 1.
TEST(ReferenceAccessors, LotSizeWithoutIntegerLotDropsTrailingZerosBelowScaleZero) {
  Store s;
  table::TVyxTable* t = AddSecurities(s.get());
  auto secs = table::CreateHelper<TSecuritiesTable>(s.get());
  TVyxRecord* whole = AddRow(t, {{"SECBOARD", "B"}, {"SECCODE", "A"}, {"LOTSIZE", 1000}});
  EXPECT_EQ(secs->LotSize(whole).Value, 1);
  EXPECT_EQ(secs->LotSize(whole).Scale, -3);
  TVyxRecord* divided = AddRow(t, {{"SECBOARD", "B"}, {"SECCODE", "C"}, {"LOTSIZE", 1000}, {"LOTDIVIDER", 100}});
  // Looks the row up by board and code, and holds only because 1 with scale -1 equals 10 with
  // scale 0.
  EXPECT_EQ(secs->LotSize(QStringLiteral("B"), QStringLiteral("C")), TFixed(10, 0));
  EXPECT_EQ(secs->LotSize(divided).Scale, -1);
}

struct StepCase {
  int Decimals;
  double Step;
  double Value;
  // Directions refer to the magnitude: roundDown goes towards zero and roundUp away from it, so
  // -10.37 with a step of 0.05 gives -10.35 and -10.40.
  TSecuritiesTable::TRoundDirection Dir;
  double Expect;
};

// Counted in hundredths, 10.37 is 1037, which leaves 2 over a multiple of the step 5. Down and
// nearest therefore give 1035, and up gives 1040. With 1038 the remainder is 3, more than half a
// step, so nearest goes up to 1040. A value already on the step, such as 10.35, must stay put in
// all three directions, which a careless conversion from double could break.
TEST(ReferenceAccessors, RoundToMinStep) {
  Store s;
  table::TVyxTable* t = AddSecurities(s.get());
  auto secs = table::CreateHelper<TSecuritiesTable>(s.get());
  using R = TSecuritiesTable;
  const StepCase cases[] = {
      {2, 0.05, 10.37, R::roundDown, 10.35},
      {2, 0.05, 10.37, R::roundNearest, 10.35},
      {2, 0.05, 10.37, R::roundUp, 10.40},
      {2, 0.05, -10.37, R::roundDown, -10.35},
      {2, 0.05, -10.37, R::roundUp, -10.40},
      {2, 0.05, 10.38, R::roundNearest, 10.40},
      {2, 0.05, 10.35, R::roundDown, 10.35},
      {2, 0.05, 10.35, R::roundNearest, 10.35},
      {2, 0.05, 10.35, R::roundUp, 10.35},
      // Less than one step below zero still rounds away from zero downwards.
      {2, 0.05, -0.03, R::roundUp, -0.05},
      {0, 5, 12, R::roundNearest, 10},
      // The value is first rounded to the security's decimals.
      {2, 0.05, 10.374, R::roundUp, 10.40},
  };
  int n = 0;
  for (const StepCase& c : cases) {
    TVyxRecord* row = AddRow(t, {{"SECBOARD", "B"}, {"SECCODE", QString::number(++n)}, {"DECIMALS", c.Decimals},
                                 {"MINSTEP", c.Step}});
    // The argument true selects the MINSTEP column, the one filled above; false would ask for
    // PRICEMINSTEP.
    EXPECT_DOUBLE_EQ(secs->RoundToMinStep(row, c.Value, true, c.Dir), c.Expect) << c.Value << " dir " << int(c.Dir);
  }
}

// Nearest picks 123456789.5, which is 0.2 away, over 123456790.0, which is 0.3 away. The scaled
// number is about 1.2 x 10^23 while a signed 64-bit integer ends near 9.2 x 10^18, so scaling into
// such an integer would overflow and spoil the result.
TEST(ReferenceAccessors, RoundToMinStepKeepsLargeValuesAtFifteenDecimals) {
  Store s;
  table::TVyxTable* t = AddSecurities(s.get());
  auto secs = table::CreateHelper<TSecuritiesTable>(s.get());
  // 123456789.5 x 10^15 does not fit 64 bits.
  TVyxRecord* row = AddRow(t, {{"SECBOARD", "B"}, {"SECCODE", "X"}, {"DECIMALS", 15}, {"MINSTEP", 0.5}});
  EXPECT_DOUBLE_EQ(secs->RoundToMinStep(row, 123456789.7, true, TSecuritiesTable::roundNearest), 123456789.5);
  EXPECT_DOUBLE_EQ(secs->RoundToMinStep(row, -123456789.7, true, TSecuritiesTable::roundUp), -123456790.0);
}

// The stored step is not zero, but at 2 decimals 0.001 is only a tenth of the smallest unit and
// comes to nothing. The call then raises EDivByZero instead of returning an unrounded price, so
// callers have to expect the exception.
TEST(ReferenceAccessors, RoundToMinStepRefusesAZeroStep) {
  Store s;
  table::TVyxTable* t = AddSecurities(s.get());
  auto secs = table::CreateHelper<TSecuritiesTable>(s.get());
  TVyxRecord* row = AddRow(t, {{"SECBOARD", "B"}, {"SECCODE", "X"}, {"DECIMALS", 2}, {"MINSTEP", 0.001}});
  EXPECT_THROW(secs->RoundToMinStep(row, 1.5, true, TSecuritiesTable::roundDown), rtl::EDivByZero);
}

// The flag chooses between two steps. With true it is MINSTEP; with false it is PRICEMINSTEP, and
// while that is null the step follows from DECIMALS, here 3, giving 0.001.
TEST(ReferenceAccessors, MinStepAndItsDecimals) {
  Store s;
  table::TVyxTable* t = AddSecurities(s.get());
  auto secs = table::CreateHelper<TSecuritiesTable>(s.get());
  TVyxRecord* row = AddRow(t, {{"SECBOARD", "B"}, {"SECCODE", "X"}, {"DECIMALS", 3}, {"MINSTEP", 0.010}});
  EXPECT_DOUBLE_EQ(secs->MinStep(row, false), 0.001);  // PRICEMINSTEP is null
  EXPECT_DOUBLE_EQ(secs->MinStep(row, true), 0.01);
  // The decimals come from the step and not from the DECIMALS column: 0.010 needs 2, as its last
  // zero does not count, and the 5.0 set below needs none.
  EXPECT_EQ(secs->MinStepDecimals(row, true), 2);
  SetValue(row, "PRICEMINSTEP", 5.0);
  EXPECT_DOUBLE_EQ(secs->MinStep(row, false), 5.0);
  EXPECT_EQ(secs->MinStepDecimals(row, false), 0);
}

// Both accessors give SETTLEDATE when the table lacks their own numbered column. If that is absent
// as well they raise an error and do not return null, so a caller may use the result unchecked.
TEST(ReferenceAccessors, SettlementDateColumnsFallBackAndRaiseWhenAbsent) {
  Store s;
  AddSecurities(s.get());
  auto secs = table::CreateHelper<TSecuritiesTable>(s.get());
  EXPECT_EQ(secs->cSettleDate1()->Name(), QStringLiteral("SETTLEDATE"));
  EXPECT_EQ(secs->cSettleDate2()->Name(), QStringLiteral("SETTLEDATE"));
  // Clears the helper's fallback column, which stands for a table that has none of the settlement
  // dates.
  secs->fSettleDate = nullptr;
  try {
    secs->cSettleDate1();
    FAIL() << "no error";
  } catch (const table::EVyxError& e) {
    // The message names the numbered column that was asked for, not the fallback, together with
    // its table.
    EXPECT_TRUE(e.Message().contains(QStringLiteral("SECURITIES.SETTLEDATE1"))) << e.Message().toStdString();
  }
  EXPECT_THROW(secs->cSettleDate2(), table::EVyxError);
}

// The rate is CROSSRATE for QUANTITY units, so 75.5 for 10 gives 7.55 for one. A quantity of 0 or
// null is not divided by. A cross rate that is zero, negative or null gives exactly 1.0, and the
// quantity is then ignored: the answer is 1.0 and not 0.1. An unknown currency also gives 1.0, so
// the result alone cannot tell a missing rate from a true rate of one.
TEST(ReferenceAccessors, ExchangeRate) {
  Store s;
  table::TVyxTable* t = AddTable(s.get(), "CURRENCY",
                                 {{"CURRENCYID", table::dtAnsiString, 4}, {"CROSSRATE", table::dtDouble},
                                  {"QUANTITY", table::dtInteger}},
                                 "CURRENCYID");
  auto currency = table::CreateHelper<TCurrencyTable>(s.get());
  struct Case {
    rtl::Variant Cross, Quantity;
    double Expect;
  };
  const Case cases[] = {{75.5, 10, 7.55}, {75.5, 0, 75.5}, {75.5, Null(), 75.5},
                        {0.0, 10, 1.0},   {-2.0, 10, 1.0}, {Null(), 10, 1.0}};
  int n = 0;
  for (const Case& c : cases) {
    const QString id = QString::number(++n);
    AddRow(t, {{"CURRENCYID", id}, {"CROSSRATE", c.Cross}, {"QUANTITY", c.Quantity}});
    EXPECT_DOUBLE_EQ(currency->GetRate(rtl::Variant(id)), c.Expect) << n;
  }
  EXPECT_EQ(currency->GetRate(rtl::Variant("NONE")), 1.0);
}

// The time of day and its fraction sit in two columns: 250000 microseconds are 250 milliseconds,
// added to 10:00:00. DATE is left unset and plays no part. A null microseconds column means the
// plain time. The comparison has a tolerance because the sum is made in floating point.
TEST(ReferenceAccessors, PreciseTimeAddsMicroseconds) {
  Store s;
  table::TVyxTable* t =
      AddTable(s.get(), "SYSTIME", {{"DATE", table::dtDate}, {"TIME", table::dtTime}, {"MICROSECONDS", table::dtInteger}});
  auto sysTime = table::CreateHelper<TSysTimeTable>(s.get());
  TVyxRecord* row = AddRow(t, {{"TIME", rtl::Variant::FromDate(rtl::EncodeTime(10, 0, 0, 0))}, {"MICROSECONDS", 250000}});
  EXPECT_NEAR(sysTime->GetTime(row, sysTime->cHBTime, sysTime->cHBMSec), rtl::EncodeTime(10, 0, 0, 250), 1e-9);
  EXPECT_NEAR(sysTime->GetTime(row, sysTime->cHBTime, nullptr), rtl::EncodeTime(10, 0, 0, 0), 1e-9);
}

// Subscription letters C and W switch the monitor on, C even when the mode is N. N and X do not,
// though mode Y switches it on in spite of N. A user with both columns null counts as activated,
// so missing data means on, not off.
TEST(ReferenceAccessors, MonitorOfUsers) {
  Store s;
  table::TVyxTable* t = AddTable(s.get(), "USERS",
                                 {{"USERID", table::dtAnsiString, 12}, {"USERNAME", table::dtAnsiString, 12},
                                  {"FIRMID", table::dtAnsiString, 12}, {"STATUS", table::dtChar, 1},
                                  {"CODMODESUBSCR", table::dtChar, 1}, {"CODMODE", table::dtChar, 1},
                                  {"MASTERUSER2", table::dtAnsiString, 12}},
                                 "USERID");
  auto users = table::CreateHelper<TUsersTable>(s.get());
  EXPECT_TRUE(users->CodMonitorSupported());
  struct Case {
    const char* Id;
    rtl::Variant Subscr, Mode;
    bool Expect;
  };
  const Case cases[] = {{"U1", Null(), Null(), true},   {"U2", "N", Null(), false}, {"U3", "N", "Y", true},
                        {"U4", "C", "N", true},         {"U5", "W", Null(), true},  {"U6", "X", "N", false}};
  for (const Case& c : cases) {
    TVyxRecord* row = AddRow(t, {{"USERID", c.Id}, {"CODMODESUBSCR", c.Subscr}, {"CODMODE", c.Mode}});
    EXPECT_EQ(users->CodMonitorActivated(row), c.Expect) << c.Id;
  }
  // Only MASTERUSER2 exists in this table, and a value there is enough to make an SMA user. U1 has
  // none and is the counterexample.
  AddRow(t, {{"USERID", "SMA"}, {"MASTERUSER2", "BOSS"}});
  EXPECT_TRUE(users->IsSMAUser(QStringLiteral("SMA")));
  EXPECT_FALSE(users->IsSMAUser(QStringLiteral("U1")));
}

// Two routes lead to the answer. Without an account types table the letter decides, with D, Q and
// U meaning a deposit account. With the table its DEPOSIT column decides, and the letter no longer
// matters.
TEST(ReferenceAccessors, DepositAccountsByTypeRowOrByTypeLetter) {
  Store s;
  table::TVyxTable* accounts = AddTable(s.get(), "TRDACC", {{"TRDACCID", table::dtAnsiString, 12}, {"TRDACCTYPE", table::dtChar, 1}});
  auto noTypes = table::CreateHelper<TTrdAccTypesTable>(s.get());
  table::TVyxColumn* type = accounts->Columns()->Find(QStringLiteral("TRDACCTYPE"));
  for (const char* letter : {"D", "Q", "U"})
    EXPECT_TRUE(noTypes->IsDepositAccount(AddRow(accounts, {{"TRDACCTYPE", letter}}), type)) << letter;
  EXPECT_FALSE(noTypes->IsDepositAccount(AddRow(accounts, {{"TRDACCTYPE", "E"}}), type));

  // A second store is needed because the presence of the types table changes the route, and the
  // first helper must keep working without it.
  Store s2;
  table::TVyxTable* types = AddTable(s2.get(), "TRDACCTYPES",
                                     {{"TRDACCTYPE", table::dtChar, 1}, {"NAME", table::dtAnsiString, 8},
                                      {"DESCRIPTION", table::dtAnsiString, 8}, {"DEPOSIT", table::dtChar, 1}},
                                     "TRDACCTYPE");
  // The flags run against the letters on purpose: D is marked N and X is marked Y, so an answer
  // still taken from the letter would fail.
  AddRow(types, {{"TRDACCTYPE", "D"}, {"DEPOSIT", "N"}});
  AddRow(types, {{"TRDACCTYPE", "X"}, {"DEPOSIT", "Y"}});
  table::TVyxTable* acc2 = s2->Tables()->Add(QStringLiteral("TRDACC"));
  table::TVyxColumn* key = acc2->Columns()->Add(QStringLiteral("TRDACCTYPE"), table::dtChar);
  key->SetLength(1);
  // This lookup column is what turns TRDACCTYPE into a lookup key and ties it to the types table.
  // The ASSERT below makes sure of it, since otherwise the checks would not exercise the route
  // through the type row.
  acc2->Columns()->Add(QStringLiteral("TYPENAME"), QStringLiteral("TRDACCTYPES"), QStringLiteral("TRDACCTYPE"),
                       QStringLiteral("TRDACCTYPE"), QStringLiteral("NAME"));
  auto withTypes = table::CreateHelper<TTrdAccTypesTable>(s2.get());
  ASSERT_TRUE(key->IsLookupKey());
  EXPECT_FALSE(withTypes->IsDepositAccount(acc2->Insert({QStringLiteral("D")}), key));  // the row says no
  EXPECT_TRUE(withTypes->IsDepositAccount(acc2->Insert({QStringLiteral("X")}), key));
  // Q would be a deposit by its letter alone. A types table without a row for it gives false;
  // there is no return to the letters.
  EXPECT_FALSE(withTypes->IsDepositAccount(acc2->Insert({QStringLiteral("Q")}), key));  // no type row
}

// A board is floating when its BENCHMARKID leads to a benchmark, whose id, description and value
// are then copied out. A null id, or a board table without the column, gives false.
TEST(ReferenceAccessors, FloatingRateBoards) {
  Store s;
  table::TVyxTable* bench = AddTable(s.get(), "BENCHMARKS",
                                     {{"BENCHMARK", table::dtAnsiString, 8}, {"DESCRIPTION", table::dtAnsiString, 20},
                                      {"VALUE", table::dtFixed, 4}},
                                     "BENCHMARK");
  // TFixed takes the digits and the scale, so 725 with scale 2 is 7.25.
  AddRow(bench, {{"BENCHMARK", "RATE1"}, {"DESCRIPTION", "Overnight"}, {"VALUE", TFixed(725, 2)}});
  table::TVyxTable* boards = AddTable(s.get(), "BOARDS", {{"BOARDID", table::dtAnsiString, 4}}, "BOARDID");
  boards->Columns()->Add(QStringLiteral("BENCHMARKID"), table::dtAnsiString)->SetLength(8);
  // The lookup joins BENCHMARKID to the BENCHMARKS table, giving the board a way to the
  // benchmark's own row.
  boards->Columns()->Add(QStringLiteral("BENCHNAME"), QStringLiteral("BENCHMARKS"), QStringLiteral("BENCHMARKID"),
                         QStringLiteral("BENCHMARK"), QStringLiteral("DESCRIPTION"));
  table::TVyxTable* plain = AddTable(s.get(), "PLAINBOARDS", {{"BOARDID", table::dtAnsiString, 4}}, "BOARDID");
  TVyxRecord* floating = boards->Insert({QStringLiteral("FLT"), QStringLiteral("RATE1")});
  TVyxRecord* nullBench = boards->Insert({QStringLiteral("NUL"), rtl::Variant::Null()});
  AddSecurities(s.get());
  auto secs = table::CreateHelper<TSecuritiesTable>(s.get());

  TSecuritiesTable::TFloatingRate rate;
  ASSERT_TRUE(secs->IsFloatingRateBoard(floating, rate));
  EXPECT_EQ(rate.BenchmarkID, QStringLiteral("RATE1"));
  EXPECT_EQ(rate.BenchmarkName, QStringLiteral("Overnight"));
  EXPECT_EQ(rate.BenchmarkValue, TFixed(725, 2));
  // The same rate struct is passed again while it still holds RATE1, so the empty id below proves
  // that a refusal clears it.
  EXPECT_FALSE(secs->IsFloatingRateBoard(nullBench, rate));
  EXPECT_TRUE(rate.BenchmarkID.isEmpty());
  EXPECT_FALSE(secs->IsFloatingRateBoard(AddRow(plain, {{"BOARDID", "P"}}), rate));
}

// The type letter belongs to the asset, not the security, and is reached through the ASSET key.
// SILVER has no row in ASSETS, and such a dangling key gives 0, just like a null row.
TEST(ReferenceAccessors, AssetTypeThroughTheAssetsTable) {
  Store s;
  table::TVyxTable* assets = AddTable(s.get(), "ASSETS", {{"ASSET", table::dtAnsiString, 12}, {"ASSETTYPE", table::dtChar, 1}},
                                      "ASSET");
  AddRow(assets, {{"ASSET", "GOLD"}, {"ASSETTYPE", "C"}});
  table::TVyxTable* t = AddSecurities(s.get());
  t->Columns()->Add(QStringLiteral("ASSETNAME"), QStringLiteral("ASSETS"), QStringLiteral("ASSET"),
                    QStringLiteral("ASSET"), QStringLiteral("ASSETTYPE"));
  auto secs = table::CreateHelper<TSecuritiesTable>(s.get());
  EXPECT_EQ(secs->AssetType(AddRow(t, {{"SECBOARD", "B"}, {"SECCODE", "G"}, {"ASSET", "GOLD"}})), u'C');
  EXPECT_EQ(secs->AssetType(AddRow(t, {{"SECBOARD", "B"}, {"SECCODE", "S"}, {"ASSET", "SILVER"}})), 0);
}

// A market without an assets or instruments table still has the key columns:
// the type is unknown, and a security's own order must not end the session.
TEST(ReferenceAccessors, TypeIsUnknownWithoutAMasterTable) {
  Store s;
  table::TVyxTable* t = AddSecurities(s.get());
  t->Columns()->Add(QStringLiteral("INSTRID"), table::dtAnsiString)->SetLength(4);
  auto secs = table::CreateHelper<TSecuritiesTable>(s.get());
  // Both keys are filled, so the zeros below come from the absent master tables and not from empty
  // keys.
  table::TVyxRecord* row = AddRow(t, {{"SECBOARD", "B"}, {"SECCODE", "G"}, {"ASSET", "GOLD"}, {"INSTRID", "EQ"}});
  EXPECT_EQ(secs->AssetType(row), 0);
  EXPECT_EQ(secs->InstrType(row), 0);
}

// The store is declared before the table pointer, whose initializer calls into it. Event leaves
// the market, instrument, board and security columns unset, as the checks need only time, type,
// status and confirmation.
struct Schedule {
  Store s;
  table::TVyxTable* t = AddTable(s.get(), "TRADETIME",
                                 {{"TIME", table::dtTime}, {"MARKETID", table::dtAnsiString, 4},
                                  {"INSTRID", table::dtAnsiString, 4}, {"BOARDID", table::dtAnsiString, 4},
                                  {"SECCODE", table::dtAnsiString, 12}, {"EVENTTYPE", table::dtChar, 1},
                                  {"STATUS", table::dtChar, 1}, {"CONFIRMATION", table::dtChar, 1}});
  TVyxRecord* Event(int Hour, int Minute, const char* Type, const char* Status, const char* Confirm) {
    return AddRow(t, {{"TIME", rtl::Variant::FromDate(rtl::EncodeTime(Hour, Minute, 0, 0))},
                      {"EVENTTYPE", Type}, {"STATUS", Status}, {"CONFIRMATION", Confirm}});
  }
};

// Covers the time left until an event, searching by type and status, the view of unconfirmed
// events, and preparing parameters for an event that has no time.
TEST(ReferenceAccessors, ScheduleEvents) {
  Schedule f;
  TVyxRecord* open = f.Event(10, 0, "O", "A", "N");
  TVyxRecord* close = f.Event(0, 0, "C", "U", "Y");
  auto schedule = table::CreateHelper<TTradeTimeTable>(f.s.get());
  // The type column is EVENTTYPE in this table, whereas the table in the first test calls it TYPE;
  // cType has to find this name too.
  EXPECT_EQ(schedule->cType->Name(), QStringLiteral("EVENTTYPE"));
  // The milliseconds of the current time are dropped before subtracting: from 9:59:30.400 to
  // 10:00:00 is 29.6 seconds, yet 30 are expected. By the same rule 10:00:00.900 counts as
  // 10:00:00 and leaves exactly 0.
  EXPECT_NEAR(schedule->GetEventLifeTime(rtl::EncodeTime(9, 59, 30, 400), open), rtl::EncodeTime(0, 0, 30, 0), 1e-9);
  EXPECT_EQ(schedule->GetEventLifeTime(rtl::EncodeTime(10, 0, 0, 900), open), 0.0);
  EXPECT_TRUE(schedule->IsEventWithoutTime(close));
  EXPECT_FALSE(schedule->IsEventWithoutTime(open));
  EXPECT_TRUE(schedule->IsEventUnconfirmed(close));
  EXPECT_EQ(schedule->FindEvent(u'C', u'U'), close);
  // Type and status must both match: a C event exists, but with status U.
  EXPECT_EQ(schedule->FindEvent(u'C', u'A'), nullptr);
  ASSERT_NE(schedule->UnconfirmedView(), nullptr);
  // Only the closing event carries CONFIRMATION Y, so the view holds one row of the two.
  EXPECT_EQ(schedule->UnconfirmedView()->Records()->Count(), 1);
  schedule->UpdateLifeTime();  // unchanged posts leave the rows as they were
  EXPECT_EQ(schedule->UnconfirmedView()->Records()->GetItem(0), close);

  table::TVyxParams params;
  params.Add(QStringLiteral("TIME"), 0);
  params.Add(QStringLiteral("CONFIRMATION"), QStringLiteral("Y"));
  // Changes the parameters in place. A zero TIME together with CONFIRMATION Y becomes the letter
  // U, while with N the zero is kept as a real time.
  schedule->PrepareEventTime(&params);
  EXPECT_EQ(params.Get(QStringLiteral("TIME")).ToString(), QStringLiteral("U"));
  // TIME has to be put back to 0, because the call above left U in it.
  params.Put(QStringLiteral("TIME"), 0);
  params.Put(QStringLiteral("CONFIRMATION"), QStringLiteral("N"));
  schedule->PrepareEventTime(&params);
  EXPECT_EQ(params.Get(QStringLiteral("TIME")).ToInteger(), 0);
}

// An unknown settlement code gives 0 as its clearing type, and a flag whose column the table lacks
// reads as false. GetAsset differs in falling back on its argument: SBER03 maps to SBER, but GAZP
// has no row and comes back as GAZP, so the caller gets a usable asset code either way.
TEST(ReferenceAccessors, SettlementCodeFlagsAndUniqueSecurities) {
  Store s;
  table::TVyxTable* codes = AddTable(s.get(), "SETTLECODES",
                                     {{"SETTLECODE", table::dtAnsiString, 4}, {"SETTLEDATE", table::dtDate},
                                      {"CLEARINGTYPE", table::dtChar, 1}, {"DEFERRED", table::dtChar, 1}},
                                     "SETTLECODE");
  AddRow(codes, {{"SETTLECODE", "T0"}, {"CLEARINGTYPE", "S"}, {"DEFERRED", "N"}});
  AddRow(codes, {{"SETTLECODE", "Y2"}, {"CLEARINGTYPE", "F"}, {"DEFERRED", "Y"}});
  table::TVyxTable* uniq = AddTable(s.get(), "SECUNIQ", {{"SECCODE", table::dtAnsiString, 12}, {"ASSET", table::dtAnsiString, 12}},
                                    "SECCODE");
  AddRow(uniq, {{"SECCODE", "SBER03"}, {"ASSET", "SBER"}});
  auto settle = table::CreateHelper<TSettleCodesTable>(s.get());
  auto unique = table::CreateHelper<TUniqueSecsTable>(s.get());
  EXPECT_EQ(settle->GetClearingType(QStringLiteral("Y2")), u'F');
  EXPECT_EQ(settle->GetClearingType(QStringLiteral("ZZ")), 0);
  EXPECT_TRUE(settle->IsDeferred(QStringLiteral("Y2")));
  EXPECT_FALSE(settle->IsDeferred(QStringLiteral("T0")));
  EXPECT_FALSE(settle->IsNoSettle(QStringLiteral("Y2")));  // no such column
  EXPECT_EQ(unique->GetAsset(QStringLiteral("SBER03")), QStringLiteral("SBER"));
  EXPECT_EQ(unique->GetAsset(QStringLiteral("GAZP")), QStringLiteral("GAZP"));
}

}  // namespace
