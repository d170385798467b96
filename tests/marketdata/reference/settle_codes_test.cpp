/*
 * Runs the settlement-code service against an in-memory store and a fake facade that records load
 * requests and completes them on demand. A question is answered from the rows when they are fresh;
 * otherwise the service sends a load, returns scLoading and remembers the observer until Complete
 * is called. State is kept per security, so the order of request, completion and reset decides
 * each answer. Time is fixed by the facade, which makes the age of a row exact.
 */
#include <gtest/gtest.h>

#include <QObject>
#include <memory>

#include "marketdata/fake_facade.h"
#include "marketdata/reference/settle_codes.h"
#include "marketdata/reference_tables.h"
#include "rtl/date_time.h"
#include "rtl/exceptions.h"
#include "table/record.h"
#include "table/table_column_list.h"

namespace settle_codes_test {

using namespace marketdata;
using namespace mdtest;
using table::TVyxRecord;

namespace {

rtl::Variant Day(int D) { return rtl::Variant::FromDate(rtl::EncodeDate(2026, 12, D)); }
// A time of day without a date, as the UPDATETIME column holds it.
rtl::Variant At(int H, int M, int S) { return rtl::Variant::FromDate(rtl::EncodeTime(H, M, S, 0)); }
const rtl::Variant kNull = rtl::Variant::Null();

// Counts what it is told.
class Observer : public ISettleCodesObserver {
public:
  void SettleCodesLoaded(bool Success, table::TVyxParams* Params) override {
    ++Calls;
    LastSuccess = Success;
    // The parameters name the security that was loaded, so an observer can tell which of its
    // requests has been answered.
    LastCode = Params->Get(QStringLiteral("SECCODE")).ToString();
  }
  int Calls = 0;
  bool LastSuccess = false;
  QString LastCode;
};

// An observer that is a component, as dialogs and frames are.
class Dialog : public QObject, public Observer {
public:
  // Gives the service a QObject whose destruction it can notice. A plain Observer does not
  // override this, so it must outlive its request.
  QObject* ObserverComponent() override { return this; }
};

// Members are destroyed in reverse order, so codes goes before the facade and the store it was
// created with. Keep it declared last.
struct Fixture {
  Store s;
  FakeFacade facade;
  // Added before the constructor body runs, because creating the service fails on a store without
  // the securities table.
  table::TVyxTable* secs = AddSecurities(s.get());
  table::TVyxTable* ssc;
  rtl::Ref<ISecSettleCodes> codes;

  // Passing false leaves out UPDATETIME as well as SETTLEDATE2, so such a table has neither second
  // dates nor row ages.
  explicit Fixture(bool WithSecondDate = true) {
    if (WithSecondDate)
      ssc = AddTable(s.get(), "SEC_SETTLECODE",
                     {{"SECBOARD", table::dtAnsiString, 4}, {"SECCODE", table::dtAnsiString, 12},
                      {"SETTLECODE", table::dtAnsiString, 12}, {"REPOTERM", table::dtInteger},
                      {"SETTLEDATE", table::dtDate}, {"SETTLEDATE2", table::dtDate}, {"UPDATETIME", table::dtTime}},
                     "SECBOARD,SECCODE,SETTLECODE,REPOTERM");
    else
      ssc = AddTable(s.get(), "SEC_SETTLECODE",
                     {{"SECBOARD", table::dtAnsiString, 4}, {"SECCODE", table::dtAnsiString, 12},
                      {"SETTLECODE", table::dtAnsiString, 12}, {"REPOTERM", table::dtInteger},
                      {"SETTLEDATE", table::dtDate}},
                     "SECBOARD,SECCODE,SETTLECODE,REPOTERM");
    // Noon is the reference point for row ages: a row stamped At(12, 0, 0) is zero seconds old.
    facade.Now = rtl::EncodeDate(2026, 12, 17) + rtl::EncodeTime(12, 0, 0, 0);
    facade.SessionDate = rtl::EncodeDate(2026, 12, 17);
    codes = CreateSecSettleCodes(s.get(), &facade);
  }
  // A Date2 of 0 stores a null second date. Without the SETTLEDATE2 column, Date2 and Updated are
  // ignored.
  TVyxRecord* Row(const char* Code, const char* Settle, int Term, int Date, int Date2, const rtl::Variant& Updated) {
    if (ssc->Columns()->Find(QStringLiteral("SETTLEDATE2")))
      return AddRow(ssc, {{"SECBOARD", "TQBR"}, {"SECCODE", Code}, {"SETTLECODE", Settle}, {"REPOTERM", Term},
                          {"SETTLEDATE", Day(Date)}, {"SETTLEDATE2", Date2 ? Day(Date2) : kNull},
                          {"UPDATETIME", Updated}});
    return AddRow(ssc, {{"SECBOARD", "TQBR"}, {"SECCODE", Code}, {"SETTLECODE", Settle}, {"REPOTERM", Term},
                        {"SETTLEDATE", Day(Date)}});
  }
  // Passing a second date, though its value is dropped, forces the answer to come from the
  // settlement-code rows instead of the security's own row. The repo term is null.
  TSettleCodesResult Ask(const char* Code, const char* Settle, rtl::TDateTime& Date, ISettleCodesObserver* O = nullptr) {
    rtl::TDateTime second = -1;
    return codes->GetSettleDate("TQBR", Code, Settle, kNull, Date, &second, O);
  }
};

TEST(SettleCodes, StatesOfASecurityThroughRequestAndAnswer) {
  Fixture f;
  EXPECT_EQ(f.codes->SettleCodesState("TQBR", "SBER"), scLoading);  // not asked, not answered
  Observer o;
  EXPECT_EQ(f.codes->RequestSettleCodes("TQBR", "SBER", &o), scLoading);
  ASSERT_EQ(f.facade.Loads.size(), 1u);
  const FakeFacade::Load& load = f.facade.Loads[0];
  EXPECT_EQ(load.Table, QStringLiteral("SEC_SETTLECODE"));
  EXPECT_EQ(load.Params->Get(QStringLiteral("SECBOARD")).ToString(), QStringLiteral("TQBR"));
  EXPECT_EQ(load.Params->Get(QStringLiteral("SECCODE")).ToString(), QStringLiteral("SBER"));
  EXPECT_TRUE(load.Complete);
  EXPECT_EQ(load.Type, tltInfoRequest);
  EXPECT_EQ(f.codes->SettleCodesState("TQBR", "SBER"), scLoading);

  f.facade.Complete(0, false);  // a failed load is an answer too
  EXPECT_EQ(o.Calls, 1);
  EXPECT_FALSE(o.LastSuccess);
  EXPECT_EQ(f.codes->SettleCodesState("TQBR", "SBER"), scNotDefined);
  // The failure is remembered, so asking again sends no second load; the count below stays at 1
  // until the security is reset.
  EXPECT_EQ(f.codes->RequestSettleCodes("TQBR", "SBER", &o), scNotDefined);
  EXPECT_EQ(f.facade.Loads.size(), 1u);

  // Forgotten, the security is asked again.
  f.codes->ResetSettleCodes("TQBR", "SBER");
  // The reset also clears the facade's cache, under the board and code joined without a separator.
  EXPECT_EQ(f.facade.Cleared, std::vector<QString>{QStringLiteral("TQBRSBER")});
  EXPECT_EQ(f.codes->RequestSettleCodes("TQBR", "SBER", nullptr), scLoading);
  EXPECT_EQ(f.facade.Loads.size(), 2u);
  EXPECT_EQ(f.facade.CacheLoads, 1);  // the cache is read once
}

TEST(SettleCodes, NothingIsRequestedWithoutTheTableOrTheConnection) {
  Store s;
  FakeFacade facade;
  AddSecurities(s.get());
  // The store has securities but no SEC_SETTLECODE table. The service is still created, but
  // reports itself unavailable and does not even read the cache.
  rtl::Ref<ISecSettleCodes> none = CreateSecSettleCodes(s.get(), &facade);
  rtl::TDateTime date = 0;
  EXPECT_FALSE(none->Available());
  EXPECT_EQ(none->GetSettleDate("TQBR", "SBER", "T0", kNull, date, nullptr, nullptr), scNotDefined);
  EXPECT_EQ(none->RequestSettleCodes("TQBR", "SBER", nullptr), scNotDefined);
  EXPECT_EQ(none->SettleCodesState("TQBR", "SBER"), scNotDefined);
  EXPECT_EQ(facade.CacheLoads, 0);

  Fixture f;
  // The table exists here, yet a connection still being set up is not enough to send a request.
  f.facade.Connected = mcsConnecting;
  EXPECT_EQ(f.codes->RequestSettleCodes("TQBR", "SBER", nullptr), scNotDefined);
  EXPECT_TRUE(f.facade.Loads.empty());

  Store noSecs;
  // Unlike the settlement-code table, the securities table is required, so creation itself fails.
  EXPECT_ANY_THROW(CreateSecSettleCodes(noSecs.get(), &facade));
}

TEST(SettleCodes, RowsOlderThanThreeHundredSecondsAreStale) {
  struct Case {
    int SecondsOld;
    TSettleCodesResult Expect;
  };
  // The limit is inclusive, 300 seconds being fresh and 301 stale. It works in both directions: a
  // row stamped 301 seconds after the current time is stale too.
  const Case cases[] = {{0, scFound}, {300, scFound}, {301, scLoading}, {-301, scLoading}};
  for (const Case& c : cases) {
    Fixture f;
    // TDateTime counts in days, so seconds are divided by 86400; 301 seconds before noon is
    // 11:54:59.
    const rtl::TDateTime updated = rtl::EncodeTime(12, 0, 0, 0) - c.SecondsOld / 86400.0;
    f.Row("SBER", "T0", 0, 19, 0, rtl::Variant::FromDate(updated));
    rtl::TDateTime date = 0;
    EXPECT_EQ(f.Ask("SBER", "T0", date), c.Expect) << c.SecondsOld;
    EXPECT_EQ(f.facade.Loads.size(), c.Expect == scFound ? 0u : 1u) << c.SecondsOld;
    // While the answer is pending, the date is set to the session date rather than left at the
    // caller's value.
    EXPECT_EQ(date, c.Expect == scFound ? rtl::EncodeDate(2026, 12, 19) : f.facade.SessionDate) << c.SecondsOld;
  }
}

TEST(SettleCodes, StaleRowsAfterTheAnswerAskAgain) {
  Fixture f;
  // An hour old, far beyond the 300-second limit.
  TVyxRecord* row = f.Row("SBER", "T0", 0, 19, 0, At(11, 0, 0));
  rtl::TDateTime date = 0;
  EXPECT_EQ(f.Ask("SBER", "T0", date), scLoading);
  // While the request is under way the old row still counts.
  EXPECT_EQ(f.Ask("SBER", "T0", date), scFound);
  f.facade.Complete(0, true);
  EXPECT_EQ(f.Ask("SBER", "T0", date), scLoading);  // answered, still stale: asked again
  EXPECT_EQ(f.facade.Loads.size(), 2u);
  // The row is refreshed before the second completion, as a real load would do, so the next
  // question finds it fresh and sends no third load.
  SetValue(row, "UPDATETIME", At(12, 0, 0));
  f.facade.Complete(1, true);
  EXPECT_EQ(f.Ask("SBER", "T0", date), scFound);
  EXPECT_EQ(f.facade.Loads.size(), 2u);
}

TEST(SettleCodes, FreshRowsWithoutTheAskedCodeAreNotDefined) {
  Fixture f;
  f.Row("SBER", "T0", 0, 19, 0, At(12, 0, 0));
  rtl::TDateTime date = 0;
  // Fresh rows prove that the security's codes are known, so an absent code is a final answer and
  // not a reason to load.
  EXPECT_EQ(f.Ask("SBER", "Y2", date), scNotDefined);
  EXPECT_EQ(date, f.facade.SessionDate);
  EXPECT_TRUE(f.facade.Loads.empty());
}

TEST(SettleCodes, TwoQuestionsSendOneRequestAndBothObserversAreToldOnce) {
  Fixture f;
  Observer first, second;
  rtl::TDateTime date = 0;
  EXPECT_EQ(f.Ask("SBER", "T0", date, &first), scLoading);
  // Joins the load already under way: the observer is added to the waiting ones and no second
  // request goes out.
  EXPECT_EQ(f.codes->RequestSettleCodes("TQBR", "SBER", &second), scLoading);
  EXPECT_EQ(f.facade.Loads.size(), 1u);
  f.facade.Complete(0, true);
  EXPECT_EQ(first.Calls, 1);
  EXPECT_EQ(second.Calls, 1);
  EXPECT_TRUE(first.LastSuccess);
  EXPECT_EQ(first.LastCode, QStringLiteral("SBER"));
  // Observers are forgotten once told, which keeps the counts at 1.
  f.facade.Complete(0, true);  // a late duplicate completion tells nobody again
  EXPECT_EQ(first.Calls, 1);
  EXPECT_EQ(second.Calls, 1);
}

TEST(SettleCodes, ADialogDestroyedWhileWaitingIsNeverCalled) {
  Fixture f;
  auto gone = std::make_unique<Dialog>();
  Dialog stays;
  EXPECT_EQ(f.codes->RequestSettleCodes("TQBR", "SBER", gone.get()), scLoading);
  EXPECT_EQ(f.codes->RequestSettleCodes("TQBR", "SBER", &stays), scLoading);
  // Destroyed between request and completion. Calling it would touch freed memory, while the other
  // dialog waiting on the same load must still be told.
  gone.reset();
  f.facade.Complete(0, true);
  EXPECT_EQ(stays.Calls, 1);
}

TEST(SettleCodes, ACompletionAfterTheServiceIsGoneIsIgnored) {
  Fixture f;
  Observer o;
  f.codes->RequestSettleCodes("TQBR", "SBER", &o);
  // Drops the service while the facade still holds the pending load, so the completion must not
  // reach into the destroyed service.
  f.codes.reset();
  f.facade.Complete(0, true);
  EXPECT_EQ(o.Calls, 0);
}

TEST(SettleCodes, TheSecurityRowAnswersItsOwnCode) {
  Fixture f;
  // The code and date sit on the security's own row, and SEC_SETTLECODE is empty. With no second
  // date asked for, that row is enough and no load is sent.
  AddRow(f.secs, {{"SECBOARD", "TQBR"}, {"SECCODE", "SBER"}, {"SETTLECODE", "T0"}, {"SETTLEDATE", Day(18)}});
  rtl::TDateTime date = 0;
  EXPECT_EQ(f.codes->GetSettleDate("TQBR", "SBER", "T0", kNull, date, nullptr, nullptr), scFound);
  EXPECT_EQ(date, rtl::EncodeDate(2026, 12, 18));
  EXPECT_TRUE(f.facade.Loads.empty());
  // Asking for the second date too goes to the settlement-code rows.
  rtl::TDateTime second = 0;
  EXPECT_EQ(f.codes->GetSettleDate("TQBR", "SBER", "T0", kNull, date, &second, nullptr), scLoading);
}

TEST(SettleCodes, RepoTermsAndTheSecondDate) {
  Fixture f;
  // Two rows share the code Y1 and differ in repo term, so the term must take part in the lookup.
  f.Row("SBER", "Y1", 0, 18, 0, At(12, 0, 0));
  f.Row("SBER", "Y1", 7, 18, 25, At(12, 0, 0));
  rtl::TDateTime date = 0, second = -1;
  EXPECT_EQ(f.codes->GetSettleDate("TQBR", "SBER", "Y1", 7, date, &second, nullptr), scFound);
  EXPECT_EQ(second, rtl::EncodeDate(2026, 12, 25));
  // A null term selects the row with term 0. Its null second date must overwrite the 25 December
  // left in the variable by the call above.
  EXPECT_EQ(f.codes->GetSettleDate("TQBR", "SBER", "Y1", kNull, date, &second, nullptr), scFound);
  EXPECT_EQ(second, 0.0);  // null second date
  // A repo term without a settlement code is a caller's error and raises instead of returning a
  // state.
  EXPECT_THROW(f.codes->GetSettleDate("TQBR", "SBER", kNull, 7, date, &second, nullptr), rtl::EAssertionFailed);
}

TEST(SettleCodes, FindSettleDatesPrefersTheAskedCode) {
  Fixture f;
  f.Row("SBER", "A1", 0, 18, 25, At(12, 0, 0));
  f.Row("SBER", "B1", 0, 18, 25, At(12, 0, 0));
  f.Row("SBER", "C1", 0, 19, 25, At(12, 0, 0));
  TVyxRecord* row = nullptr;
  // A1 and B1 both match the dates 18 and 25, so either can be returned on request; C1 differs in
  // its first date.
  for (const char* preferred : {"A1", "B1"}) {
    EXPECT_EQ(f.codes->FindSettleDates("TQBR", "SBER", Day(18), Day(25), preferred, row, nullptr), scFound);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetDataN(QStringLiteral("SETTLECODE")).ToString(), QString::fromLatin1(preferred));
  }
  EXPECT_EQ(f.codes->FindSettleDates("TQBR", "SBER", Day(18), Day(25), "ZZ", row, nullptr), scFound);
  EXPECT_EQ(row->GetDataN(QStringLiteral("SETTLECODE")).ToString(), QStringLiteral("A1"));  // first row of the view
  // When no row matches, the output is set to null, so the row from the previous call cannot be
  // mistaken for a result.
  EXPECT_EQ(f.codes->FindSettleDates("TQBR", "SBER", Day(20), Day(25), "A1", row, nullptr), scNotDefined);
  EXPECT_EQ(row, nullptr);
}

TEST(SettleCodes, NextSecondLegDate) {
  Fixture f;
  f.Row("SBER", "Y1", 1, 18, 20, At(12, 0, 0));
  f.Row("SBER", "Y1", 2, 18, 24, At(12, 0, 0));
  f.Row("SBER", "Y1", 3, 18, 28, At(12, 0, 0));
  // Z1 sorts right after Y1 and has a later date, so a search that ran past the end of Y1 would
  // wrongly return the 30th.
  f.Row("SBER", "Z1", 1, 18, 30, At(12, 0, 0));
  const rtl::TDateTime d20 = rtl::EncodeDate(2026, 12, 20);
  // Y1 has the second dates 20, 24 and 28, and the method returns the one after the date given.
  EXPECT_EQ(f.codes->NextSettleDate2("TQBR", "SBER", "Y1", d20), rtl::EncodeDate(2026, 12, 24));
  // Not one of the code's dates: the code's earliest.
  EXPECT_EQ(f.codes->NextSettleDate2("TQBR", "SBER", "Y1", rtl::EncodeDate(2026, 12, 22)), d20);
  // The code's last date starts over at its earliest; a code with no rows
  // gives the next day, not a date of the code beside it.
  const rtl::TDateTime d28 = rtl::EncodeDate(2026, 12, 28);
  EXPECT_EQ(f.codes->NextSettleDate2("TQBR", "SBER", "Y1", d28), d20);
  EXPECT_EQ(f.codes->NextSettleDate2("TQBR", "SBER", "X1", d28), d28 + 1);

  Fixture noSecond(false);
  // Without a SETTLEDATE2 column there is nothing to step through, so the answer is the next
  // calendar day, the 21st.
  EXPECT_EQ(noSecond.codes->NextSettleDate2("TQBR", "SBER", "Y1", d20), d20 + 1);
}

}  // namespace

}  // namespace settle_codes_test
