// The synchronous queries over a trading system in memory: the request's
// fields, the replies matched by EXTREF (or by board and code), null and
// missing replies, the wait that ends when the connection drops and blocks
// (never spins) while a reply is held, the reply that comes too late, and the
// commission table cleared at 1000 rows without the awaited requests' rows.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>
#include <ctime>

#include "query_host_fixture.h"
#include "risk/trading/sync_queries.h"
#include "table/error.h"

namespace risk {
namespace {

using risktest::Complete;
using risktest::FakeHost;
using risktest::SentLoad;

// One host answers all four requests, so the EXTREFs can be compared from one request to the next.
// The query returns only after its reply, which is why the caller's set and the last recorded load
// can be examined right after the call.
TEST(RMCommission, RequestCarriesRepoFlagAndTheNextExtRef) {
  FakeHost host;
  table::TVyxTable* reply = host.AddCommissionTable("COMMISSION_ORDER");
  host.AnswerCommissions(reply, 1.5);
  struct Case {
    TCommissionManager::TCcpRepoFlag flag;
    const char* letter;
  };
  const Case cases[] = {{TCommissionManager::rfNormal, " "},
                        {TCommissionManager::rfExtRepo, "R"},
                        {TCommissionManager::rfCcpRepo, "C"},
                        {TCommissionManager::rfBktRepo, "B"}};
  // A value of -1 means no request has been seen yet. The first pass only records its number, so
  // the test does not depend on where the sequence starts; from then on each EXTREF must be one
  // higher, as 42 after 41.
  qint64 previous = -1;
  for (const Case& c : cases) {
    table::TVyxParams params;
    params.Put(QStringLiteral("SECCODE"), QStringLiteral("SIMA"));
    double commission = 0;
    EXPECT_TRUE(TCommissionManager::QueryCommission(c.flag, false, &params, commission)) << c.letter;
    EXPECT_EQ(commission, 1.5);
    // The caller's set keeps both.
    EXPECT_EQ(params.Get(QStringLiteral("REPOFLAG")).ToString(), QString::fromLatin1(c.letter));
    const QString extRef = params.Get(QStringLiteral("EXTREF")).ToString();
    // The reply table built further down by AddRepoParams declares EXTREF 12 characters wide, so a
    // longer reference would not fit there.
    EXPECT_LE(extRef.size(), 12);
    bool number = false;
    const qint64 n = extRef.toLongLong(&number);
    EXPECT_TRUE(number) << extRef.toStdString();
    if (previous >= 0) {
      EXPECT_EQ(n, previous + 1);
    }
    previous = n;
    EXPECT_EQ(host.facade.loads.back()->type, marketdata::tltInfoRequest);
    EXPECT_EQ(host.facade.loads.back()->table, QStringLiteral("COMMISSION_ORDER"));
  }
}

// A null commission counts as an answer of 0, while the other four cases each break one condition
// and must give false. In all five the output ends as 0.
TEST(RMCommission, NullMissingAndUnkeyedReplies) {
  struct Case {
    const char* what;
    bool withColumn;
    bool addRow;
    bool keyed;
    bool success;
    bool expectOk;
  };
  const Case cases[] = {
      {"null commission", true, true, true, true, true},
      {"no row for the request", true, false, true, true, false},
      {"no COMMISSION column", false, true, true, true, false},
      {"no primary key", true, true, false, true, false},
      {"failed job", true, true, true, false, false},
  };
  for (const Case& c : cases) {
    FakeHost host;
    table::TVyxTable* reply = host.AddCommissionTable("COMMISSION_NEGDEAL", c.withColumn);
    // The row is still inserted below, but with no key on the table the query cannot match it by
    // EXTREF and has to fail.
    if (!c.keyed) reply->SetPrimaryKey(QString());
    host.facade.OnLoad = [&](SentLoad& Load) {
      // The timer lambda runs after this callback has returned, so it takes the load as a pointer
      // held by value. What it captures by reference belongs to the loop body, which outlives the
      // query.
      SentLoad* load = &Load;
      // A zero timer fires from the event loop, so the reply arrives while the query is already
      // waiting and not inside the call that sends the request.
      QTimer::singleShot(0, [&, load] {
        if (c.addRow) {
          // Values follow the order of the columns, so a table without COMMISSION gets a row of
          // one value, the EXTREF alone.
          table::TVyxRowValues values{load->params->Get(QStringLiteral("EXTREF"))};
          if (c.withColumn) values.push_back(rtl::Variant::Null());
          reply->Insert(values);
        }
        Complete(*load, c.success);
      });
    };
    table::TVyxParams params;
    // Starting from 9 shows that the query itself writes the 0, also when it fails.
    double commission = 9;
    EXPECT_EQ(TCommissionManager::QueryCommission(TCommissionManager::rfNormal, true, &params, commission),
              c.expectOk)
        << c.what;
    EXPECT_EQ(commission, 0) << c.what;
  }
}

// With no reply table in the store the query gives up before sending, so no load is recorded, and
// the commission still goes from 3 to 0.
TEST(RMCommission, WithoutTheReplyTableNothingIsSent) {
  FakeHost host;
  table::TVyxParams params;
  double commission = 3;
  EXPECT_FALSE(TCommissionManager::CanQueryCommission(false));
  EXPECT_FALSE(TCommissionManager::QueryCommission(TCommissionManager::rfNormal, false, &params, commission));
  EXPECT_EQ(commission, 0);
  EXPECT_TRUE(host.facade.loads.empty());
}

TEST(RMCommission, ADroppedConnectionEndsTheWaitAtOnce) {
  FakeHost host;
  host.AddCommissionTable("COMMISSION_ORDER");
  // The load is never completed. The lost connection is the only thing that can end this wait.
  host.facade.OnLoad = [&](SentLoad&) { QTimer::singleShot(0, [&] { host.connected = false; }); };
  table::TVyxParams params;
  double commission = 1;
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(TCommissionManager::QueryCommission(TCommissionManager::rfNormal, false, &params, commission));
  EXPECT_LT(clock.elapsed(), 1000);
  EXPECT_EQ(commission, 0);
  // An abandoned request must leave the awaited set, because rows of awaited requests are spared
  // when the table is cleared and its row would otherwise stay.
  EXPECT_FALSE(TCommissionManager::Awaited(params.Get(QStringLiteral("EXTREF")).ToString()));
}

TEST(RMCommission, AHeldReplyIsAwaitedWithoutSpinning) {
  FakeHost host;
  table::TVyxTable* reply = host.AddCommissionTable("COMMISSION_ORDER");
  // The answer is held back for 2000 ms, long enough to tell a blocking wait from a busy one.
  host.AnswerCommissions(reply, 2, 2000);
  table::TVyxParams params;
  double commission = 0;
  // std::clock counts processor time and QElapsedTimer real time. A wait that blocks lets the
  // second run on while the first hardly moves.
  const std::clock_t cpu = std::clock();
  QElapsedTimer clock;
  clock.start();
  EXPECT_TRUE(TCommissionManager::QueryCommission(TCommissionManager::rfNormal, false, &params, commission));
  const double wall = double(clock.elapsed()) / 1000;
  const double used = double(std::clock() - cpu) / CLOCKS_PER_SEC;
  EXPECT_EQ(commission, 2);
  // The bound lies 0.1 s under the delay, so a timer that fires slightly early still passes.
  EXPECT_GE(wall, 1.9);
  // For a wait of 2 s this allows 0.1 s of processor time.
  EXPECT_LT(used, 0.05 * wall) << used << " s of CPU in " << wall << " s";
  // Fewer than 50 waits in about 2 s means that each lasts over 40 ms on average, so the loop is
  // not polling in short steps.
  EXPECT_LT(host.waits, 50);
}

TEST(RMCommission, ALateReplyChangesNothing) {
  FakeHost host;
  table::TVyxTable* reply = host.AddCommissionTable("COMMISSION_ORDER");
  // Keeps the unanswered load so that the test can complete it after the query has returned.
  SentLoad* held = nullptr;
  host.facade.OnLoad = [&](SentLoad& Load) {
    held = &Load;
    QTimer::singleShot(0, [&] { host.connected = false; });
  };
  table::TVyxParams params;
  double commission = 0;
  EXPECT_FALSE(TCommissionManager::QueryCommission(TCommissionManager::rfNormal, false, &params, commission));
  ASSERT_NE(held, nullptr);
  // The reply comes after the query gave up: it finds no query and writes nowhere.
  reply->Insert({held->params->Get(QStringLiteral("EXTREF")), 4.0});
  Complete(*held);
  EXPECT_EQ(commission, 0);

  // The next query is matched to its own reply only.
  host.connected = true;
  // The same parameter set is used again, so its EXTREF has to be replaced. The row under the old
  // reference still holds 4.0, and a result of 6 shows that it was not taken.
  host.AnswerCommissions(reply, 6);
  EXPECT_TRUE(TCommissionManager::QueryCommission(TCommissionManager::rfNormal, false, &params, commission));
  EXPECT_EQ(commission, 6);
}

TEST(RMCommission, AFullTableIsClearedButTheAwaitedRowsStay) {
  FakeHost host;
  table::TVyxTable* reply = host.AddCommissionTable("COMMISSION_ORDER");
  // Two requests still waiting for their replies, whose rows have arrived.
  table::TVyxParams first, second;
  // Sending alone does not wait, so both requests remain awaited until a reply for them is
  // handled.
  ASSERT_TRUE(TCommissionManager::SendCommissionRequest(TCommissionManager::rfNormal, false, &first, {}, 0));
  ASSERT_TRUE(TCommissionManager::SendCommissionRequest(TCommissionManager::rfNormal, false, &second, {}, 0));
  const rtl::Variant a = first.Get(QStringLiteral("EXTREF")), b = second.Get(QStringLiteral("EXTREF"));
  reply->Insert({a, 1.0});
  reply->Insert({b, 2.0});
  // Two awaited rows and 997 fillers make 999, one short of the limit of 1000.
  for (int i = 0; i < TCommissionManager::kClearAtRows - 3; ++i) reply->Insert({QStringLiteral("X%1").arg(i), 0.0});
  table::TVyxParams third;
  ASSERT_TRUE(TCommissionManager::SendCommissionRequest(TCommissionManager::rfNormal, false, &third, {}, 0));
  EXPECT_EQ(reply->Records()->Count(), TCommissionManager::kClearAtRows - 1);  // 999 rows: not yet
  // This is row 1000. The check is made when a request is sent, so the table is cleared by the
  // fourth request and not by this insert.
  reply->Insert({QStringLiteral("X-last"), 0.0});
  table::TVyxParams fourth;
  ASSERT_TRUE(TCommissionManager::SendCommissionRequest(TCommissionManager::rfNormal, false, &fourth, {}, 0));
  // Only the rows of the first two requests are left. The third and fourth are awaited as well,
  // but no rows have arrived for them.
  EXPECT_EQ(reply->Records()->Count(), 2);
  EXPECT_NE(reply->Records()->Find({a}), nullptr);
  EXPECT_NE(reply->Records()->Find({b}), nullptr);
  // Their replies still find them.
  double commission = 0;
  Complete(*host.facade.loads[0]);
  EXPECT_FALSE(TCommissionManager::Awaited(a.ToString()));
  // The second reply is handled by hand: the job carries that request's parameters, and the EXTREF
  // among them leads to the row holding 2.0.
  marketdata::TZarelParamedJob job;
  job.Params()->Assign(&second);
  job.SetSuccess(true);
  EXPECT_TRUE(TCommissionManager::HandleCommissionReply(false, &job, commission));
  EXPECT_EQ(commission, 2.0);
}

// A REPOORDER_PARAMS reply table keyed by (EXTREF, NUM).
table::TVyxTable* AddRepoParams(FakeHost& Host, bool Interim, bool WithDate = true) {
  // The order in which columns are added is the order of values in the inserts below.
  // INTERIMPOSITIONTYPE comes last so that a test can append it to a row only when the column
  // exists.
  table::TVyxTable* t = Host.store->Tables()->Add(QStringLiteral("REPOORDER_PARAMS"));
  t->Columns()->Add(QStringLiteral("EXTREF"), table::dtAnsiString)->SetLength(12);
  t->Columns()->Add(QStringLiteral("NUM"), table::dtInteger);
  if (WithDate) t->Columns()->Add(QStringLiteral("RM_DATE"), table::dtDate);
  t->Columns()->Add(QStringLiteral("RM_VALUE"), table::dtDouble)->SetAllowNull(true);
  t->Columns()->Add(QStringLiteral("REPO2VALUE"), table::dtDouble)->SetAllowNull(true);
  if (Interim) t->Columns()->Add(QStringLiteral("INTERIMPOSITIONTYPE"), table::dtAnsiString)->SetLength(1);
  t->SetPrimaryKey(QStringLiteral("EXTREF,NUM"));
  return t;
}

// Of the three rows B, I, B the middle one becomes a payment when the type column exists, giving 2
// benchmarks and 1 payment. Without the column all three are benchmarks.
TEST(RMBenchmark, InterimTypesSplitThePoints) {
  struct Case {
    bool interim;
    int benchmarks, payments;
  };
  const Case cases[] = {{true, 2, 1}, {false, 3, 0}};
  for (const Case& c : cases) {
    FakeHost host;
    table::TVyxTable* reply = AddRepoParams(host, c.interim);
    host.facade.OnLoad = [&](SentLoad& Load) {
      SentLoad* load = &Load;
      // The OLD row is inserted before the query, so a count of 0 here shows that the clearing
      // comes before the send.
      EXPECT_EQ(reply->Records()->Count(), 0);  // cleared before every request
      QTimer::singleShot(0, [&, load] {
        const rtl::Variant ref = load->params->Get(QStringLiteral("EXTREF"));
        const char* kinds[] = {"B", "I", "B"};
        for (int i = 0; i < 3; ++i) {
          // Days are counted from 46000: the rows fall on 46007, 46014 and 46021, which gives 7,
          // 14 and 21 days.
          table::TVyxRowValues row{ref, i, rtl::Variant::FromDate(46000 + 7 * (i + 1)), 10.0 + i, rtl::Variant::Null()};
          if (c.interim) row.push_back(QString::fromLatin1(kinds[i]));
          reply->Insert(row);
        }
        // If rows were not filtered by EXTREF, this one would add a fourth point.
        reply->Insert({QStringLiteral("OTHER"), 0, rtl::Variant::FromDate(46000), 99.0, 99.0});  // another request's
        Complete(*load);
      });
    };
    reply->Insert({QStringLiteral("OLD"), 0, rtl::Variant::FromDate(46000), 1.0, 1.0});
    table::TVyxParams params;
    TBenchmarkPoints points;
    TPaymentPoints payments;
    TOpenRepoInfo open;
    ASSERT_TRUE(TBenchmarkManager::QueryBenchmark(&params, points, payments, open));
    ASSERT_EQ(int(points.size()), c.benchmarks);
    ASSERT_EQ(int(payments.size()), c.payments);
    EXPECT_EQ(points[0].Days, 7);
    EXPECT_EQ(points[0].Value1, 10.0);
    EXPECT_EQ(points[0].Value2, 0.0);  // null
    if (c.interim) {
      EXPECT_EQ(payments[0].Days, 14);
    }
    EXPECT_FALSE(open.HasOpenRepoInfo);
  }
}

TEST(RMBenchmark, ARequiredColumnMissingIsNameNotFound) {
  FakeHost host;
  table::TVyxTable* reply = AddRepoParams(host, false, false);
  // A row for "7" exists but has no RM_DATE, so reading it throws. For "8" no row matches, and the
  // handler returns false without needing the column.
  reply->Insert({QStringLiteral("7"), 0, 1.0, 1.0});
  TBenchmarkPoints points;
  TPaymentPoints payments;
  TOpenRepoInfo open;
  EXPECT_THROW(TBenchmarkManager::HandleBenchmarkReply(QStringLiteral("7"), points, payments, open), table::EVyxError);
  EXPECT_FALSE(TBenchmarkManager::HandleBenchmarkReply(QStringLiteral("8"), points, payments, open));
}

TEST(RMCalendar, NumDatesIsCutToTheFieldWidth) {
  // A request for 500 dates becomes 99, the largest two-digit number, and not 50 as cutting off
  // the last digit would give.
  EXPECT_EQ(TSecCalendarManager::RequestedDates(nullptr, 500), 99);
  EXPECT_EQ(TSecCalendarManager::RequestedDates(nullptr, 30), 30);
}

TEST(RMCalendar, TheReplyOfTheBoardAndCodeInKeyOrder) {
  FakeHost host;
  table::TVyxTable* t = host.store->Tables()->Add(QStringLiteral("SEC_CALENDAR"));
  t->Columns()->Add(QStringLiteral("SECBOARD"), table::dtAnsiString)->SetLength(4);
  t->Columns()->Add(QStringLiteral("SECCODE"), table::dtAnsiString)->SetLength(12);
  t->Columns()->Add(QStringLiteral("DATE"), table::dtDate);
  t->SetPrimaryKey(QStringLiteral("SECBOARD,SECCODE,DATE"));
  host.facade.OnLoad = [&](SentLoad& Load) {
    EXPECT_EQ(Load.params->Get(QStringLiteral("NUMDATES")).ToInt64(), 99);
    SentLoad* load = &Load;
    QTimer::singleShot(0, [&, load] {
      // The later date goes in first and carries half a day. The result must start with 46003, as
      // the key orders it, and hold 46010 without the time; the SIMB row must not appear.
      t->Insert({QStringLiteral("SMST"), QStringLiteral("SIMA"), rtl::Variant::FromDate(46010.5)});
      t->Insert({QStringLiteral("SMST"), QStringLiteral("SIMA"), rtl::Variant::FromDate(46003)});
      t->Insert({QStringLiteral("SMST"), QStringLiteral("SIMB"), rtl::Variant::FromDate(46001)});
      Complete(*load);
    });
  };
  std::vector<rtl::TDateTime> calendar;
  ASSERT_TRUE(TSecCalendarManager::QueryCalendar(QStringLiteral("SMST"), QStringLiteral("SIMA"), 500, calendar));
  EXPECT_EQ(calendar, (std::vector<rtl::TDateTime>{46003, 46010}));
}

}  // namespace
}  // namespace risk
