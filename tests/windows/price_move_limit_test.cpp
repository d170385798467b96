// The price-move-limit query on a clock the test moves: repeated identical
// queries within a second are one request, a changed value or a later query
// is another, also with the clock past 2^32 ms; ISOPENREPO's two forms; and
// the answer read back from the store.
#include "windows/price_move_limit.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "rtl/exceptions.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace windows::limit_testing {
namespace {

// Runs the price-move-limit query against a facade that records each request instead of sending
// it, on a clock that is a plain integer. LimitWorld joins the two: a test sets `now`, calls Ask
// and then counts or inspects the recorded requests. The last two tests take the answer side,
// handing Get a job and a store, and look at Lower and Upper or at the exception.
QString Q(const char* Text) { return QString::fromLatin1(Text); }
rtl::Variant V(const char* Text) { return rtl::Variant(Q(Text)); }

class LimitFacade final : public marketdata::IIvraFacade {
public:
  intptr_t LoadTable(const QString& TableName, const table::TVyxParams* Params, bool Complete,
                     marketdata::TZarelJobDoneEvent, marketdata::TTableLoadType LoadType, intptr_t UserRef) override {
    Request r;
    r.Table = TableName;
    r.Complete = Complete;
    r.LoadType = LoadType;
    r.UserRef = UserRef;
    r.Params = std::make_shared<table::TVyxParams>();
    // The request keeps its own parameter object, so a test can read it after LoadTable has
    // returned without relying on the caller's pointer.
    r.Params->Assign(Params);
    Requests.push_back(r);
    return 1;
  }
  bool LoadTableFromCache(table::TVyxTable*) override { return false; }
  void ClearTableForParams(table::TVyxTable*, const table::TVyxParams*) override {}
  marketdata::TZarelClientState State() const override { return marketdata::mcsConnected; }
  rtl::TDateTime SystemDateTime() const override { return 0; }
  rtl::TDateTime TradeSessionDate() const override { return 0; }
  void ShowBusyCursor(bool) override {}

  struct Request {
    QString Table;
    bool Complete = false;
    marketdata::TTableLoadType LoadType = marketdata::tltLoad;
    intptr_t UserRef = 0;
    std::shared_ptr<table::TVyxParams> Params;
  };
  std::vector<Request> Requests;
};

struct LimitWorld {
  // The lambda captures `this` and reads `now` at each call, so a test moves time by assigning the
  // field; a copied or moved LimitWorld would still read the old object's clock. The facade is
  // declared before `limit`, so it is built first and destroyed last.
  LimitWorld() : limit(&facade, nullptr, [this] { return now; }) {}
  void Ask(const rtl::Variant& Code = V("SIMA"), const rtl::Variant& OpenRepo = V("N")) {
    limit.Query(V("SMST"), Code, V("S0"), rtl::Variant(), rtl::Variant::Null(), OpenRepo, rtl::Variant(),
                marketdata::TZarelJobDoneEvent(), 7);
  }
  LimitFacade facade;
  int64_t now = 1000;
  TPriceMoveLimit limit;
};

TEST(PriceMoveLimit, IdenticalQueriesWithinASecondSendOneRequest) {
  struct Case {
    int64_t Start;
    int64_t Later;
    const char* Code;
    size_t Requests;
  };
  const int64_t past32 = (int64_t(1) << 32) + 250;
  // Exactly 1000 ms later still counts as a repeat, 1500 ms does not, and another code is sent
  // even after 500 ms. The start at 2^32 - 100 puts the two queries on either side of the 32-bit
  // boundary.
  const Case cases[] = {{1000, 500, "SIMA", 1},   {1000, 1000, "SIMA", 1}, {1000, 1500, "SIMA", 2},
                        {1000, 500, "SIMB", 2},   {past32, 500, "SIMA", 1}, {past32, 1500, "SIMA", 2},
                        {(int64_t(1) << 32) - 100, 1500, "SIMA", 2},
                        // 49.7 days and half a second later: a 32-bit tick count would call it recent.
                        {1000, (int64_t(1) << 32) + 500, "SIMA", 2}};
  for (const Case& c : cases) {
    LimitWorld w;
    w.now = c.Start;
    w.Ask();
    w.now = c.Start + c.Later;
    w.Ask(V(c.Code));
    EXPECT_EQ(w.facade.Requests.size(), c.Requests) << c.Start << " +" << c.Later << " " << c.Code;
  }
}

TEST(PriceMoveLimit, FirstQueryIsSentEvenAtTimeZero) {
  LimitWorld w;
  // With the clock at 0, a last-query time that merely starts at zero would make this first query
  // look like a repeat.
  w.now = 0;
  w.Ask();
  ASSERT_EQ(w.facade.Requests.size(), 1u);
  const LimitFacade::Request& r = w.facade.Requests[0];
  EXPECT_EQ(r.Table, Q("PRICEMOVELIMIT"));
  EXPECT_TRUE(r.Complete);
  EXPECT_EQ(r.LoadType, marketdata::tltInfoRequest);
  EXPECT_EQ(r.UserRef, 7);
  QStringList names;
  for (int i = 0; i < r.Params->Count(); ++i) names << r.Params->GetItem(i)->Name();
  // The order of the names is checked as well as their presence.
  EXPECT_EQ(names.join(u','), Q("SECBOARD,SECCODE,SETTLECODE,DISCOUNT,REPOTERM,ISOPENREPO,BENCHMARK"));
}

TEST(PriceMoveLimit, OpenRepoIsYForEitherCaseAndABlankOtherwise) {
  struct Case {
    rtl::Variant Value;
    const char* Sent;
  };
  // Only Y in either case is sent as "Y"; the rest becomes one space, not an empty text or a null.
  const Case cases[] = {{V("Y"), "Y"}, {V("y"), "Y"}, {V("N"), " "}, {rtl::Variant::Null(), " "},
                        {rtl::Variant(), " "}, {V(""), " "}};
  for (const Case& c : cases) {
    LimitWorld w;
    w.Ask(V("SIMA"), c.Value);
    ASSERT_EQ(w.facade.Requests.size(), 1u);
    EXPECT_EQ(w.facade.Requests[0].Params->Get(Q("ISOPENREPO")).ToString(), Q(c.Sent));
  }
}

TEST(PriceMoveLimit, EmptyAndNullAreDifferentQueries) {
  LimitWorld w;
  // The clock stands still here, so only the values tell the queries apart: empty is sent, the
  // first null is sent as a changed value, and the second null is the repeat.
  w.Ask(rtl::Variant());
  w.Ask(rtl::Variant::Null());
  w.Ask(rtl::Variant::Null());
  EXPECT_EQ(w.facade.Requests.size(), 2u);
}

TEST(PriceMoveLimit, GetReadsTheRowOfTheJobsSecurityOrLeavesNull) {
  table::VyxPtr<table::TVyxStore> store(new table::TVyxStore(Q("PriceMoveLimitTest")));
  table::TVyxTable* t = store->Tables()->Add(Q("PRICEMOVELIMIT"));
  t->Columns()->Add(Q("SECBOARD"), table::dtAnsiString)->SetLength(4);
  t->Columns()->Add(Q("SECCODE"), table::dtAnsiString)->SetLength(12);
  t->Columns()->Add(Q("LOWERLIMIT"), table::dtDouble);
  t->Columns()->Add(Q("UPPERLIMIT"), table::dtDouble);
  // The other security goes in first, so reading simply the first row would give 1 and 2 instead
  // of 90 and 110.
  t->Insert({V("SMST"), V("SIMB"), rtl::Variant(1.0), rtl::Variant(2.0)});
  t->Insert({V("SMST"), V("SIMA"), rtl::Variant(90.0), rtl::Variant(110.0)});
  LimitFacade facade;
  TPriceMoveLimit limit(&facade, store.get());

  marketdata::TZarelParamedJob job;
  job.Params()->Add(Q("SECBOARD"), V("SMST"));
  job.Params()->Add(Q("SECCODE"), V("SIMA"));
  job.SetSuccess(true);
  limit.Get(&job);
  EXPECT_EQ(limit.Lower.ToDouble(), 90.0);
  EXPECT_EQ(limit.Upper.ToDouble(), 110.0);

  // The limits of the previous answer must not survive a failed job, so the same object is used
  // again.
  job.SetSuccess(false);
  limit.Get(&job);
  EXPECT_TRUE(limit.Lower.IsNull());
  EXPECT_TRUE(limit.Upper.IsNull());

  job.SetSuccess(true);
  // The table has rows but none for this code, which gives nulls and no exception.
  job.Params()->Put(Q("SECCODE"), V("NONE"));
  limit.Get(&job);
  EXPECT_TRUE(limit.Lower.IsNull()) << "no row of that security";

  marketdata::TZarelParamedJob bare;
  bare.SetSuccess(true);
  limit.Get(&bare);
  EXPECT_TRUE(limit.Upper.IsNull()) << "no parameters";
  limit.Get(nullptr);
  EXPECT_TRUE(limit.Upper.IsNull());
}

TEST(PriceMoveLimit, GetWithoutTheTableIsNameNotFound) {
  table::VyxPtr<table::TVyxStore> store(new table::TVyxStore(Q("PriceMoveLimitEmpty")));
  LimitFacade facade;
  TPriceMoveLimit limit(&facade, store.get());
  // This job has no parameters. A missing table raises an exception, unlike a missing row, which
  // leaves nulls.
  marketdata::TZarelParamedJob job;
  EXPECT_THROW(limit.Get(&job), rtl::Exception);
}

}  // namespace
}  // namespace windows::limit_testing
