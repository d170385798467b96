/*
 * Puts hand-made rows into a simulated session's store and checks which columns the storage's
 * accessors complete or change. The fixture creates the tables first and binds the accessors to
 * them afterwards, since binding fails when a required table is absent. From then on, storing or
 * changing a row is what sets the accessors to work, and the tests read the result back from the
 * same row. Two effects come later: deals are hidden or shown again by ApplyGarantOrders, and
 * changed settlement data is copied by a counted run of SyncSettleDates. The last test repeats the
 * binding on a simulated market whose tables are loaded rather than hand-made.
 */
#include "edition/kv_storage.h"

#include <gtest/gtest.h>

#include "connection/session/simulated_session.h"
#include "positions_double.h"
#include "reference_tables.h"
#include "table/fixed/fixed.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/view.h"
#include "table/view_storage.h"

namespace edition {
namespace {

using mdtest::AddRow;
using mdtest::AddTable;
using mdtest::SetValue;
using table::dtAnsiString;
using table::dtBoolean;
using table::dtChar;
using table::dtDate;
using table::dtDouble;
using table::dtFixed;
using table::dtInteger;
using table::TFixed;
using table::TVyxRecord;
using table::TVyxTable;

// The storage over a facade whose store holds hand-made tables with the
// columns the accessors bind; rows reach the accessors through the tables'
// own notifications, as the refresh decoding stores them.
class KvStorage : public ::testing::Test {
protected:
  // The tables must exist before CreateAccessors runs. The two securities are stored before it
  // too, so the tests that copy from them also show that the accessors find rows older than
  // themselves.
  void SetUp() override {
    fSession.Start();
    table::TVyxStore* store = fSession.fStore.get();
    fSecs = AddTable(store, "SECURITIES",
                     {{"SECBOARD", dtAnsiString, 4},    {"SECCODE", dtAnsiString, 12},   {"SECNAME", dtAnsiString, 30},
                      {"MARKETCODE", dtAnsiString, 4},  {"ISIN", dtAnsiString, 12},      {"REGNUMBER", dtAnsiString, 20},
                      {"FACEUNIT", dtAnsiString, 4},    {"CURRENCYID", dtAnsiString, 4}, {"INSTRID", dtAnsiString, 4},
                      {"SECTYPE", dtChar, 1},           {"QUOTEBASIS", dtChar, 1},       {"LISTLEVEL", dtInteger},
                      {"PREVWAPRICE", dtDouble},        {"SETTLECODE", dtAnsiString, 12}, {"SETTLEDATE1", dtDate},
                      {"SETTLEDATE2", dtDate},          {"TRADINGSTATUS", dtChar, 1}},
                     "SECBOARD,SECCODE");
    // TRADINGSESSION is part of the key, so one security can have a row per session; the change
    // test relies on this when it adds SIMA for sessions 1 and 2.
    fStats = AddTable(store, "SEC_STATS",
                      {{"SECBOARD", dtAnsiString, 4},   {"SECCODE", dtAnsiString, 12},  {"TRADINGSESSION", dtChar, 1},
                       {"LAST", dtDouble},              {"MARKETCODE", dtAnsiString, 4}, {"ISIN", dtAnsiString, 12},
                       {"REGNUMBER", dtAnsiString, 20}, {"FACEUNIT", dtAnsiString, 4},  {"CURRENCYID", dtAnsiString, 4},
                       {"INSTRID", dtAnsiString, 4},    {"SECTYPE", dtChar, 1},         {"QUOTEBASIS", dtChar, 1},
                       {"LISTLEVEL", dtInteger},        {"PREVWAPRICE", dtDouble},      {"LASTTOPREVWAPRICE", dtFixed}},
                      "SECBOARD,SECCODE,TRADINGSESSION");
    fOrders = AddTable(store, "ORDERS",
                       {{"ORDERNO", dtInteger}, {"SECBOARD", dtAnsiString, 4}, {"SECCODE", dtAnsiString, 12},
                        {"SETTLEDATE", dtDate}, {"BENCHMARK", dtAnsiString, 4}, {"FLOATINGRATE", dtChar, 1},
                        {"BENCHMARKVALUE", dtFixed}},
                       "ORDERNO");
    fDeals = AddTable(store, "NEGDEALS",
                      {{"DEALNO", dtInteger},         {"SECBOARD", dtAnsiString, 4}, {"SECCODE", dtAnsiString, 12},
                       {"SETTLEDATE", dtDate},        {"STATUS", dtChar, 1},         {"FIRMID", dtAnsiString, 12},
                       {"CPFIRMID", dtAnsiString, 12}, {"SYS_VISIBLE", dtBoolean}},
                      "DEALNO");
    fTrades = AddTable(store, "TRADES",
                       {{"TRADENO", dtInteger}, {"SECBOARD", dtAnsiString, 4}, {"SECCODE", dtAnsiString, 12},
                        {"SETTLEDATE", dtDate}, {"TRADETYPE", dtChar, 1}, {"BENCHMARK", dtAnsiString, 4},
                        {"BENCHMARKVALUE", dtFixed}},
                       "TRADENO");
    // The returned pointer is dropped because no test here stores a row in this table.
    AddTable(store, "ALL_TRADES",
             {{"TRADENO", dtInteger}, {"SECBOARD", dtAnsiString, 4}, {"SECCODE", dtAnsiString, 12}, {"SETTLEDATE", dtDate}},
             "TRADENO");
    fAuct = AddTable(store, "AUCTSTATS",
                     {{"SECBOARD", dtAnsiString, 4},  {"SECCODE", dtAnsiString, 12}, {"PERIOD", dtChar, 1},
                      {"STATUS", dtChar, 1},          {"NUMTRADES", dtInteger},      {"HASTRADES", dtChar, 1},
                      {"QUOTEBASIS", dtChar, 1},      {"DPBONDAUCTION", dtBoolean},  {"CURRENCYID", dtAnsiString, 4},
                      {"SETTLEDATE", dtDate},         {"SETTLECODE", dtAnsiString, 12}, {"REPOTERM", dtInteger}},
                     "SECBOARD,SECCODE,PERIOD");
    fDiscounts = AddTable(store, "REPO_DISCOUNT",
                          {{"SECBOARD", dtAnsiString, 4}, {"SECCODE", dtAnsiString, 12}, {"MINREPOTERM", dtInteger},
                           {"MAXREPOTERM", dtInteger}, {"DISCOUNT", dtDouble}, {"LOWERDISCOUNT", dtDouble},
                           {"UPPERDISCOUNT", dtDouble}},
                          "SECBOARD,SECCODE,MINREPOTERM");
    // The numbers feed later checks: PREVWAPRICE 100 turns a LAST of 105 into a change of 5, and
    // the settlement dates lie 46007 - 46000 = 7 days apart, which is the REPOTERM expected of an
    // auction row.
    fSecA = AddRow(fSecs, {{"SECBOARD", "SMST"}, {"SECCODE", "SIMA"}, {"MARKETCODE", "FNDT"}, {"ISIN", "SIM01"},
                          {"CURRENCYID", "SUR"}, {"QUOTEBASIS", "F"}, {"PREVWAPRICE", 100.0}, {"SETTLECODE", "Y2"},
                          {"SETTLEDATE1", rtl::Variant::FromDate(46000)}, {"SETTLEDATE2", rtl::Variant::FromDate(46007)}});
    // A previous price of zero cannot serve as a divisor; this security exists to test that case.
    AddRow(fSecs, {{"SECBOARD", "SMST"}, {"SECCODE", "ZERO"}, {"PREVWAPRICE", 0.0}});
    fKv = std::make_unique<TKvStorage>();
    fKv->CreateAccessors(fSession.fManager.get());
  }
  void TearDown() override {
    // The storage goes first, while the session whose tables it is bound to is still running.
    // After a test that has already reset the pointer this does nothing.
    fKv.reset();
    fSession.Stop();
  }

  zyntest::SimulatedSession fSession;
  // Stands in for the positions module: its Benchmarks map supplies the values that orders and
  // trades receive, and BenchmarkAsks keeps the keys that were asked for.
  edition_test::PositionsDouble fPositions;
  TVyxTable *fSecs = nullptr, *fStats = nullptr, *fOrders = nullptr, *fDeals = nullptr, *fTrades = nullptr,
            *fAuct = nullptr, *fDiscounts = nullptr;
  TVyxRecord* fSecA = nullptr;
  std::unique_ptr<TKvStorage> fKv;
};

TEST(KvLastToPrevWaPrice, RoundsDecimalHalvesAwayFromZero) {
  struct Case {
    double last, prev;
    TFixed expect;
  };
  // An expected value is a whole number and its count of decimals, so {500, 2} is 5.00 percent. A
  // last price of 100.005 over 100 is a change of 0.005 percent and must give 0.01, while 100.004
  // gives 0.00. Neither 100.005 nor 99.995 has an exact binary form, so rounding the raw
  // difference could fall on the wrong side of the half.
  const Case cases[] = {
      {105, 100, {500, 2}},     {100.005, 100, {1, 2}}, {99.995, 100, {-1, 2}},
      {100.004, 100, {0, 2}},   {95, 100, {-500, 2}},   {1, 3, {-6667, 2}},
  };
  for (const Case& c : cases) EXPECT_EQ(LastToPrevWaPrice(c.last, c.prev), c.expect) << c.last << "/" << c.prev;
}

TEST_F(KvStorage, SecStatsCopiesTheSecurityAndComputesTheChangeOnInsertOnly) {
  TVyxRecord* a = AddRow(fStats, {{"SECBOARD", "SMST"}, {"SECCODE", "SIMA"}, {"TRADINGSESSION", "1"}, {"LAST", 105.0}});
  EXPECT_EQ(table::AsString(a, "MARKETCODE"), "FNDT");
  EXPECT_EQ(table::AsString(a, "ISIN"), "SIM01");
  EXPECT_EQ(table::AsDouble(a, "PREVWAPRICE"), 100.0);
  EXPECT_EQ(table::AsFixed(a, "LASTTOPREVWAPRICE"), TFixed(5));
  // Computed afresh, the change would now be 10, so a figure still at 5 shows that the update left
  // it alone.
  SetValue(a, "LAST", 110.0);
  EXPECT_EQ(table::AsFixed(a, "LASTTOPREVWAPRICE"), TFixed(5)) << "an update keeps the insert's figure";

  // The row arrives with 7 already in the column, which tells a skipped calculation apart from one
  // that wrote zero or null.
  TVyxRecord* zero = AddRow(fStats, {{"SECBOARD", "SMST"}, {"SECCODE", "ZERO"}, {"TRADINGSESSION", "1"},
                                     {"LAST", 5.0}, {"LASTTOPREVWAPRICE", TFixed(7)}});
  EXPECT_EQ(table::AsFixed(zero, "LASTTOPREVWAPRICE"), TFixed(7)) << "PREVWAPRICE 0 leaves the column as it came";
  // Without LAST the result has to be null; a missing price taken as zero would show as a change
  // of -100 percent.
  TVyxRecord* noLast = AddRow(fStats, {{"SECBOARD", "SMST"}, {"SECCODE", "SIMA"}, {"TRADINGSESSION", "2"}});
  EXPECT_TRUE(noLast->GetIsNullN("LASTTOPREVWAPRICE"));
}

TEST_F(KvStorage, OrdersGetTheFloatingRateFlagAndTheBenchmarkValue) {
  fPositions.Benchmarks["SIMR"] = 7.25;
  struct Case {
    const char* benchmark;  // nullptr: null
    const char* floating;
    const char* expectFloating;
    bool expectValue;
  };
  // A null flag is derived from the benchmark: Y when there is one, N when there is none. The
  // third row brings its own N, which is kept, yet its benchmark value is still filled in, so the
  // two columns are decided separately.
  const Case cases[] = {{"SIMR", nullptr, "Y", true}, {nullptr, nullptr, "N", false}, {"SIMR", "N", "N", true}};
  int no = 0;
  for (const Case& c : cases) {
    // The row is filled before it is added to the records, because completion happens on insertion
    // and has to see the benchmark and flag by then. Null cases are made by leaving the column
    // unset.
    TVyxRecord* row = fOrders->NewRow(false);
    row->SetDataN("ORDERNO", ++no);
    if (c.benchmark) row->SetDataN("BENCHMARK", c.benchmark);
    if (c.floating) row->SetDataN("FLOATINGRATE", c.floating);
    fOrders->Records()->Add(row);
    EXPECT_EQ(table::AsString(row, "FLOATINGRATE"), c.expectFloating) << no;
    EXPECT_EQ(!row->GetIsNullN("BENCHMARKVALUE"), c.expectValue) << no;
    if (c.expectValue) EXPECT_EQ(table::AsFixed(row, "BENCHMARKVALUE"), TFixed(725, 2));
  }
  // Number 10 keeps clear of the keys 1 to 3 used above. The benchmark arrives after the
  // insertion, too late for its value to be completed.
  TVyxRecord* updated = AddRow(fOrders, {{"ORDERNO", 10}});
  SetValue(updated, "BENCHMARK", "SIMR");
  EXPECT_TRUE(updated->GetIsNullN("BENCHMARKVALUE")) << "updates are not completed";
  EXPECT_TRUE(fPositions.BenchmarkAsks.contains("ext:SIMR")) << "asked for an external REPO";
}

TEST_F(KvStorage, EachOrderGetsTheValueOfItsOwnBenchmarkAmongMany) {
  // More benchmarks than the conversion remembers, asked in turns.
  auto name = [](int I) { return QStringLiteral("B%1").arg(I); };
  // The values run from 7 to 11.75 in steps of a quarter, which a double holds exactly, so the
  // comparison below can be exact and a neighbour's value is recognised at once.
  for (int i = 0; i < 20; ++i) fPositions.Benchmarks[name(i)] = 7 + i * 0.25;
  int no = 0;
  // The second pass asks for B0 again after nineteen other names, so a remembered entry that was
  // replaced but still answered under its old name would show. The order numbers run on to 40 to
  // keep the keys unique.
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < 20; ++i) {
      TVyxRecord* row = AddRow(fOrders, {{"ORDERNO", ++no}, {"BENCHMARK", name(i)}});
      EXPECT_EQ(table::AsDouble(row, "BENCHMARKVALUE"), 7 + i * 0.25) << "B" << i << " pass " << pass;
    }
}

TEST_F(KvStorage, TradesGetTheBenchmarkValueOnlyForRepoTradeTypes) {
  fPositions.Benchmarks["SIMR"] = 7.5;
  struct Case {
    const char* type;
    bool expectValue;
  };
  // The benchmark is the same in all the rows, so the trade type alone decides whether the value
  // is filled.
  const Case cases[] = {{"T", false}, {"R", true}, {"G", true}, {"H", true}, {"I", true}, {"J", true}, {"N", false}};
  int no = 0;
  for (const Case& c : cases) {
    TVyxRecord* row = AddRow(fTrades, {{"TRADENO", ++no}, {"TRADETYPE", c.type}, {"BENCHMARK", "SIMR"}});
    EXPECT_EQ(!row->GetIsNullN("BENCHMARKVALUE"), c.expectValue) << c.type;
  }
}

TEST_F(KvStorage, BenchmarkValuesStayNullWithoutThePositionsModule) {
  // With no services the value cannot be looked up, but the flag still becomes Y, since it depends
  // on the row's own BENCHMARK.
  SetPositionsServices(nullptr);
  TVyxRecord* row = AddRow(fOrders, {{"ORDERNO", 1}, {"BENCHMARK", "SIMR"}});
  EXPECT_TRUE(row->GetIsNullN("BENCHMARKVALUE"));
  EXPECT_EQ(table::AsString(row, "FLOATINGRATE"), "Y");
  // The services are set by a free function and not through the fixture's storage, so the test
  // puts the double back itself. The checks above are EXPECTs, which do not leave the test early
  // and skip this line.
  SetPositionsServices(&fPositions);
}

TEST_F(KvStorage, GuaranteedDealsFollowTheLastTradingStateOfOneTick) {
  TVyxRecord* sec = AddRow(fSecs, {{"SECBOARD", "RAGK"}, {"SECCODE", "SIMG"}, {"TRADINGSTATUS", "N"}});
  // In SYS_VISIBLE null means shown and false means hidden, so showing a deal again clears the
  // column instead of writing true.
  TVyxRecord* active = AddRow(fDeals, {{"DEALNO", 1}, {"SECBOARD", "RAGK"}, {"SECCODE", "SIMG"}, {"STATUS", "O"},
                                       {"FIRMID", "OTHER"}});
  TVyxRecord* matched = AddRow(fDeals, {{"DEALNO", 2}, {"SECBOARD", "RAGK"}, {"SECCODE", "SIMG"}, {"STATUS", "M"},
                                        {"FIRMID", "OTHER"}});
  EXPECT_TRUE(active->GetIsNullN("SYS_VISIBLE")) << "the security trades: the deal shows";

  SetValue(sec, "TRADINGSTATUS", "T");
  // Changing the security merely notes the new state; this call carries it over to the deals
  // already stored.
  fKv->ApplyGarantOrders();
  EXPECT_FALSE(active->GetIsNullN("SYS_VISIBLE"));
  EXPECT_FALSE(table::AsBoolean(active, "SYS_VISIBLE", true)) << "hidden while in state T";
  EXPECT_TRUE(matched->GetIsNullN("SYS_VISIBLE")) << "only active deals are hidden";
  TVyxRecord* arriving = AddRow(fDeals, {{"DEALNO", 3}, {"SECBOARD", "RAGK"}, {"SECCODE", "SIMG"}, {"STATUS", "O"},
                                         {"FIRMID", "OTHER"}});
  EXPECT_FALSE(arriving->GetIsNullN("SYS_VISIBLE")) << "a new deal is hidden as it arrives";

  // Back to trading and to T again within one tick: the last state is applied, once.
  SetValue(sec, "TRADINGSTATUS", "N");
  SetValue(sec, "TRADINGSTATUS", "T");
  SetValue(sec, "TRADINGSTATUS", "N");
  // Pending states are kept by security code, so the three changes leave one entry holding the
  // last of them: true asks for hiding, false for showing. The default of true in the next check
  // makes a missing entry fail.
  ASSERT_EQ(fKv->Securities()->GarantOrders().size(), 1);
  EXPECT_FALSE(fKv->Securities()->GarantOrders().value("SIMG", true));
  fKv->ApplyGarantOrders();
  EXPECT_TRUE(active->GetIsNullN("SYS_VISIBLE")) << "shown again";
  EXPECT_TRUE(arriving->GetIsNullN("SYS_VISIBLE"));
  // Applying the states also empties the pending list, so the next tick does not repeat the work.
  EXPECT_FALSE(fKv->Securities()->HasGarantOrders());

  // A security whose state was null before changes as any other.
  TVyxRecord* fresh = AddRow(fSecs, {{"SECBOARD", "RAGK"}, {"SECCODE", "SIMH"}});
  SetValue(fresh, "TRADINGSTATUS", "T");
  EXPECT_TRUE(fKv->Securities()->GarantOrders().value("SIMH", false));
  // Clears the pending entry of SIMH; otherwise the check on the unwatched board below would find
  // it and fail.
  fKv->ApplyGarantOrders();

  // Other boards are not watched.
  SetValue(fSecA, "TRADINGSTATUS", "T");
  EXPECT_FALSE(fKv->Securities()->HasGarantOrders());
}

TEST_F(KvStorage, AuctionRowsDeriveFlagsAndCopySettlementOnInsertOrWhenForced) {
  // The row brings neither a settlement code nor a term. Y2 is copied from the security, and the
  // term is the distance between its two settlement dates, 46007 - 46000 = 7.
  TVyxRecord* k = AddRow(fAuct, {{"SECBOARD", "SMST"}, {"SECCODE", "SIMA"}, {"PERIOD", "K"}, {"NUMTRADES", 0}});
  EXPECT_EQ(table::AsString(k, "HASTRADES"), "N");
  EXPECT_EQ(table::AsString(k, "SETTLECODE"), "Y2");
  EXPECT_EQ(table::AsInteger(k, "REPOTERM"), 7);
  EXPECT_FALSE(table::AsBoolean(k, "DPBONDAUCTION", true));
  TVyxRecord* d = AddRow(fAuct, {{"SECBOARD", "SMST"}, {"SECCODE", "SIMA"}, {"PERIOD", "D"}, {"NUMTRADES", 2},
                                 {"QUOTEBASIS", "F"}});
  EXPECT_EQ(table::AsString(d, "HASTRADES"), "Y");
  EXPECT_TRUE(table::AsBoolean(d, "DPBONDAUCTION")) << "a bond's D period";

  SetValue(fSecA, "SETTLECODE", "Y9");
  // One update shows both rules: HASTRADES is derived again, as NUMTRADES goes from 0 to 1, while
  // the settlement code keeps its old value although the security already has Y9.
  SetValue(k, "NUMTRADES", 1);
  EXPECT_EQ(table::AsString(k, "HASTRADES"), "Y");
  EXPECT_EQ(table::AsString(k, "SETTLECODE"), "Y2") << "an update copies nothing";

  TKvAuctStats* auct = fKv->AuctStats();
  auct->SettleDatesModified();
  for (int tick = 0; tick < 3; ++tick) auct->SyncSettleDates();
  // Three ticks have passed, so without a restart the first tick of the next loop would be the
  // fourth and would copy Y9 too early. With the restart, three more ticks still leave Y2.
  auct->SettleDatesModified();  // a later change starts the count again
  for (int tick = 0; tick < 3; ++tick) auct->SyncSettleDates();
  EXPECT_EQ(table::AsString(k, "SETTLECODE"), "Y2");
  auct->SyncSettleDates();
  EXPECT_EQ(table::AsString(k, "SETTLECODE"), "Y9") << "the fourth tick after the last change";
  EXPECT_EQ(table::AsString(d, "SETTLECODE"), "Y2") << "only the K rows";
  // The counter is back at zero once the copy is done, so no further one is pending.
  EXPECT_EQ(auct->RecalculateCounter(), 0);
}

TEST_F(KvStorage, RepoDiscountFindsTheRowOfTheTerm) {
  // DISCOUNT repeats the lower bound and MAXREPOTERM stays unset, so the search has just the lower
  // bounds 1, 8 and 31 to go by.
  for (int min : {1, 8, 31})
    AddRow(fDiscounts, {{"SECBOARD", "RPEQ"}, {"SECCODE", "SIMA"}, {"MINREPOTERM", min}, {"DISCOUNT", double(min)}});
  // By key this row comes straight after the last SIMA row, so a search for a long term that ran
  // past SIMA would end up here.
  AddRow(fDiscounts, {{"SECBOARD", "RPEQ"}, {"SECCODE", "SIMB"}, {"MINREPOTERM", 1}, {"DISCOUNT", 99.0}});
  struct Case {
    int term;
    int expectMin;
  };
  // The row wanted has the greatest lower bound not above the term: 10 gives 8, 7 gives 1, and 8
  // itself gives 8. Term 0 lies below them all and falls back to the first row.
  const Case cases[] = {{10, 8}, {40, 31}, {0, 1}, {8, 8}, {7, 1}};
  for (const Case& c : cases) {
    TVyxRecord* row = fKv->RepoDiscount()->Find("RPEQ", "SIMA", c.term);
    ASSERT_NE(row, nullptr) << c.term;
    EXPECT_EQ(table::AsInteger(row, "MINREPOTERM"), c.expectMin) << c.term;
  }
  EXPECT_EQ(fKv->RepoDiscount()->Find("RPEQ", "NONE", 5), nullptr);
  // The request names the board BOARDID, although the table's own column is SECBOARD.
  auto params = fKv->RepoDiscount()->RequestParams("RPEQ", "SIMA");
  EXPECT_EQ(params->Get("BOARDID").ToString(), "RPEQ");
  EXPECT_EQ(params->Get("SECCODE").ToString(), "SIMA");
}

TEST_F(KvStorage, AccessorsLiveFromStoreCreationToDestructionAndMissingTablesAreOptional) {
  EXPECT_EQ(TKvStorage::Instance(), fKv.get());
  EXPECT_NE(fKv->SecStats(), nullptr);
  // Freeing the accessors makes the getters answer null but keeps the storage object, which can be
  // bound again, as the next call does.
  fKv->FreeAccessors();
  EXPECT_EQ(fKv->Securities(), nullptr);
  // The optional tables may be missing; the accessors answer none then.
  table::TVyxItem::Free(fDiscounts);
  fKv->CreateAccessors(fSession.fManager.get());
  // The accessor object is still there for a missing table, so callers test Exists rather than the
  // pointer, and Find answers null.
  EXPECT_FALSE(fKv->RepoDiscount()->Exists());
  EXPECT_EQ(fKv->RepoDiscount()->Find("RPEQ", "SIMA", 1), nullptr);
  // A required table is the binding error, and nothing half-made stays.
  table::TVyxItem::Free(fTrades);
  // The accessors of the previous call have not been freed here, so the null that follows shows
  // that a failed binding drops those as well.
  EXPECT_THROW(fKv->CreateAccessors(fSession.fManager.get()), rtl::Exception);
  EXPECT_EQ(fKv->Securities(), nullptr);
  fKv.reset();
  EXPECT_EQ(TKvStorage::Instance(), nullptr);
}

}  // namespace
}  // namespace edition

namespace edition {
namespace {

TEST(KvStorageOnSimulator, TheAccessorsBindToTheMarketAndCompleteItsStatistics) {
  zyntest::SimulatedSession session;
  session.Start();
  ASSERT_TRUE(session.LogonToLayeredMarket());
  TKvStorage storage;
  storage.CreateAccessors(session.fManager.get());
  ASSERT_TRUE(storage.SecStats()->Exists());
  // The securities must be loaded before the statistics: a statistics row copies from its security
  // as it is inserted, and a later update would not make up for a missing one.
  ASSERT_TRUE(session.Load("SECURITIES"));
  ASSERT_TRUE(session.Load("SEC_STATS"));
  table::TVyxTable* stats = session.fManager->FindVyxTable("SEC_STATS");
  TVyxRecord* sima = stats->PrimaryView()->Records()->GetItem(
      stats->PrimaryView()->Find(table::TVyxRowValues{QStringLiteral("SMST"), QStringLiteral("SIMA")}));
  EXPECT_EQ(table::AsFixed(sima, "LASTTOPREVWAPRICE"), TFixed(5)) << "LAST 105 over 100";
  EXPECT_EQ(table::AsString(sima, "ISIN"), "SIM000000001") << "copied from the security";
  // The storage would otherwise release its accessors at the end of the scope, after the session
  // has already stopped.
  storage.FreeAccessors();
  session.Stop();
}

}  // namespace
}  // namespace edition
