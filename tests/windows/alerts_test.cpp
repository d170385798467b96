/*
 * Runs the alerts module against a simulated market: tests put alerts into SYS_ALERTS and prices
 * into SECURITIES, then read the alert's state, the SYS_ALERTLOG rows, and the signals and viewer
 * calls the doubles recorded. AlertsWorld owns the session, the doubles and the module, and binds
 * them by broadcasts. Checks caused by row changes arrive as posted events, so the queue has to be
 * pumped between a change and its assertions. Time is the world's own `now`, which must be moved
 * before the change that is to be checked at that moment. The profile tests carry alerts through
 * XML by load and save broadcasts, and complete the table load by hand.
 */
#include "windows/alerts.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "connection/session/facade.h"
#include "controls/actions/context_action.h"
#include "controls/actions/display_actions.h"
#include "foundation/application/signal_manager.h"
#include "alerts_doubles.h"
#include "marketdata/engine/engine_broadcasts.h"
#include "marketdata/simulated_store.h"
#include "rtl/date_time.h"
#include "table/column.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_filter.h"
#include "table/view_storage.h"
#include "windows/filter_editors.h"
#include "windows_test_helpers.h"

namespace windows {

namespace {

QString L(const char* Text) { return QString::fromLatin1(Text); }

// The date part counts whole days and the time part is a fraction of a day, so their sum is one
// moment: At(18, 12, 0, 0) is the day number of 18 December 2026 plus 0.5.
rtl::TDateTime At(int Day, int Hour, int Minute, int Second, int Msec = 0) {
  return rtl::EncodeDate(2026, 12, Day) + rtl::EncodeTime(Hour, Minute, Second, Msec);
}

// The tests run no event loop of their own, so a posted check stays queued until this is called.
// Handlers may post further events, which is why the queue is drained in three rounds.
void Pump() {
  for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents();
}

// The values of one alert row; nullptr leaves a column as the table makes it.
struct AlertSpec {
  // Tests fill this struct with designated initializers, which C++ wants in declaration order.
  // Moving a member therefore breaks the cases that name it together with its neighbours.
  const char* Relation = "GT";
  // An empty optional skips the write of VALUE in AddAlert; the EN and NN cases use that, as those
  // relations compare with nothing.
  std::optional<double> Value = 10.0;
  std::optional<double> Limit;
  // With "1" the alert's row is deleted after its first firing; the blank lets it reset and fire
  // again.
  const char* Mode = " ";
  // "U" makes a firing appear in the viewer as well as in the log.
  const char* Urgency = " ";
  const char* Enabled = "Y";
  // Start and Stop are times of day without a date. The defaults, 0 and 23:59:59, span the whole
  // day, so a case without a window depends on its condition alone.
  rtl::TDateTime Start = 0;
  rtl::TDateTime Stop = rtl::EncodeTime(23, 59, 59, 0);
  const char* Board = "SMST";
  const char* Code = "SIMA";
  const char* Name = "Watch";
};

// The simulated market's store with two securities, and the module bound to
// it as a session binds it, on a clock the test moves.
struct AlertsApplication {
  // A base class is constructed before the members of the derived one, so the application exists
  // by the time AlertsWorld creates its session, host and module.
  AlertsApplication() { windows::testing::EnsureApplication(); }
};

struct AlertsWorld : AlertsApplication {
  // The module member already exists when this body runs, so the support flag, viewer factory and
  // clock are put in place before its first broadcast. The name tables and both securities are
  // filled before the second broadcast binds the module to the store.
  explicit AlertsWorld(bool Supported = true) {
    SetAlertsSupported(Supported);
    RegisterAlertViewer([this] { return static_cast<IAlertViewer*>(&viewer); });
    // The lambda reads the field at each call, so assigning `now` in a test takes effect at the
    // module's next look at the clock.
    module.SetClock([this] { return now; });
    module.SetOnReadError([this](const QString& Message) { readErrors << Message; });
    foundation::TFormCreateBroadcast created(&host);
    module.HandleBroadcast(&created);
    // The alerts' board and code look up their names in BOARDS and SECUNIQ.
    AddRow("BOARDS", "BOARDID", "SMST");
    for (const char* code : {"SIMA", "SIMB"}) AddRow("SECUNIQ", "SECCODE", code);
    sima = AddSecurity("SMST", "SIMA");
    simb = AddSecurity("SMST", "SIMB");
    marketdata::TInitializeDataHandlersBroadcast init(&session.facade, session.store.get());
    module.HandleBroadcast(&init);
    // Delivers what the binding posted, so a test starts with an empty queue.
    Pump();
  }
  // The support flag and the viewer factory live outside this object, and the factory captures
  // `this`. It is replaced before the members go, so that no later world can reach a dead viewer.
  ~AlertsWorld() {
    module.BindTables(nullptr, nullptr);
    RegisterAlertViewer({});
    SetAlertsSupported(false);
  }

  table::TVyxTable* Table(const char* Name) const { return session.Table(L(Name)); }
  table::TVyxTable* Alerts() const { return Table("SYS_ALERTS"); }
  table::TVyxTable* Log() const { return Table("SYS_ALERTLOG"); }

  // The parameter hides the method of the same name, hence `this->Table`. The row is filled while
  // it is still detached, and the record list then takes over its ownership.
  void AddRow(const char* Table, const char* Column, const char* Value) {
    table::VyxPtr<table::TVyxRecord> row(this->Table(Table)->NewRow(true));
    row->SetDataN(L(Column), L(Value));
    this->Table(Table)->Records()->Add(std::move(row));
  }

  table::TVyxRecord* AddSecurity(const char* Board, const char* Code) {
    table::TVyxTable* secs = Table("SECURITIES");
    table::VyxPtr<table::TVyxRecord> row(secs->NewRow(true));
    row->SetDataN(L("SECBOARD"), L(Board));
    row->SetDataN(L("SECCODE"), L(Code));
    row->SetDataN(L("DECIMALS"), 2);
    return secs->Records()->Add(std::move(row));
  }

  // The pump at the end runs the check that the new row causes: with LAST at 11 a default alert,
  // GT 10, has fired by the time this returns. With Mode "1" such a row would already be deleted
  // and the returned pointer stale, so tests of that mode start from a price that does not hold.
  table::TVyxRecord* AddAlert(const AlertSpec& A) {
    table::VyxPtr<table::TVyxRecord> row(Alerts()->NewRow(true));
    row->SetDataN(L("NAME"), L(A.Name));
    row->SetDataN(L("SECBOARD"), L(A.Board));
    row->SetDataN(L("SECCODE"), L(A.Code));
    row->SetDataN(L("ENABLED"), L(A.Enabled));
    row->SetDataN(L("STARTTIME"), rtl::VarFromDateTime(A.Start));
    row->SetDataN(L("STOPTIME"), rtl::VarFromDateTime(A.Stop));
    row->SetDataN(L("FIREMODE"), L(A.Mode));
    row->SetDataN(L("URGENCY"), L(A.Urgency));
    // Starts as not fired, so a later "Y" can come only from the module.
    row->SetDataN(L("ISACTIVE"), L("N"));
    row->SetDataN(L("FIELD"), L("LAST"));
    row->SetDataN(L("RELATION"), L(A.Relation));
    if (A.Value) row->SetDataN(L("VALUE"), *A.Value);
    if (A.Limit) row->SetDataN(L("LIMIT"), *A.Limit);
    table::TVyxRecord* added = Alerts()->Records()->Add(std::move(row));
    Pump();
    return added;
  }

  // A market change of the security's last price; nullopt makes it null.
  void SetLast(table::TVyxRecord* Security, std::optional<double> Value) {
    // The change counts once Post ends the edit; the pump then delivers the check. Where several
    // changes must be pending together, the tests write these steps out without the pump.
    Security->Edit();
    if (Value) Security->SetDataN(L("LAST"), *Value);
    else Security->SetNullN(L("LAST"));
    Security->Post();
    Pump();
  }

  int AlertCount() const { return Alerts()->Records()->Count(); }
  int LogCount() const { return Log()->Records()->Count(); }
  table::TVyxRecord* LogRow(int Index) const { return Log()->Records()->GetRecord(Index); }

  // Members are destroyed in reverse order, so the module goes before the viewer, host and session
  // it works with. Keep it declared after them.
  mdtest::PrincipalSession session;
  AlertsHost host;
  ViewerDouble viewer;
  TmdlAlerts module;
  rtl::TDateTime now = At(18, 11, 0, 0);
  // Filled by the read error callback; a profile that reads well leaves it empty.
  QStringList readErrors;
  table::TVyxRecord* sima = nullptr;
  table::TVyxRecord* simb = nullptr;
};

// ---- firing and resetting ---------------------------------------------------------

// One step: at a moment, either a new last price (a market change) or a check
// of the session timer; then what the alert and the log show.
struct Step {
  rtl::TDateTime time;
  enum { kLast, kNull, kTimer } kind;
  // Read for kLast steps only; the others carry 0 as a filler.
  double last;
  char active;  // ISACTIVE after the step; 0: the alert is gone
  // The total number of log rows so far, not the number this step adds.
  int logs;
};

struct FireCase {
  const char* name;
  AlertSpec alert;
  std::vector<Step> steps;
};

// A firing needs the condition to become true, or to hold still on a new day. At 11 the default
// alert logs one row, at 12 it stays active without another, at 9 it resets, and the next 11
// brings the total to 2. The window case sets the edge: 12:00:00.000 is inside, one millisecond
// later is outside.
TEST(Alerts, FireAndResetFollowTheConditionTheWindowAndTheDay) {
  const rtl::TDateTime t = At(18, 11, 0, 0);
  const FireCase cases[] = {
      {"every time, GT 10: 9, 11, 12, 9, 11 fires twice and resets once",
       {},
       {{t, Step::kLast, 9, 'N', 0},
        {t, Step::kLast, 11, 'Y', 1},
        {t, Step::kLast, 12, 'Y', 1},
        {t, Step::kLast, 9, 'N', 1},
        {t, Step::kLast, 11, 'Y', 2}}},
      {"a window ending at 12:00:00 still checks at 12:00:00, the next check resets",
       {.Stop = rtl::EncodeTime(12, 0, 0, 0)},
       {{t, Step::kLast, 9, 'N', 0},
        {At(18, 12, 0, 0), Step::kLast, 11, 'Y', 1},
        {At(18, 12, 0, 0, 1), Step::kTimer, 0, 'N', 1}}},
      {"a window not yet open holds nothing until it opens",
       {.Start = rtl::EncodeTime(11, 30, 0, 0)},
       {{t, Step::kLast, 11, 'N', 0}, {At(18, 11, 30, 0), Step::kTimer, 0, 'Y', 1}}},
      {"a fired alert that still holds fires again on the next day",
       {},
       {{t, Step::kLast, 11, 'Y', 1}, {At(18, 15, 0, 0), Step::kTimer, 0, 'Y', 1},
        {At(19, 9, 0, 0), Step::kTimer, 0, 'Y', 2}}},
      {"only once: gone after its first firing, its log row stays",
       {.Mode = "1"},
       {{t, Step::kLast, 9, 'N', 0}, {t, Step::kLast, 11, 0, 1}, {t, Step::kLast, 9, 0, 1},
        {t, Step::kLast, 12, 0, 1}}},
      {"EN fires while the column is null and resets when it gets a value",
       {.Relation = "EN", .Value = std::nullopt},
       {{t, Step::kLast, 5, 'N', 0}, {t, Step::kNull, 0, 'Y', 1}, {t, Step::kLast, 5, 'N', 1}}},
      {"NN fires while the column has a value",
       {.Relation = "NN", .Value = std::nullopt},
       {{t, Step::kNull, 0, 'N', 1}, {t, Step::kLast, 5, 'Y', 2}}},
      {"BW 10 and 20 holds with both ends",
       {.Relation = "BW", .Value = 10.0, .Limit = 20.0},
       {{t, Step::kLast, 9, 'N', 0}, {t, Step::kLast, 10, 'Y', 1}, {t, Step::kLast, 20, 'Y', 1},
        {t, Step::kLast, 21, 'N', 1}}},
      {"a disabled alert never fires",
       {.Enabled = "N"},
       {{t, Step::kLast, 9, 'N', 0}, {t, Step::kLast, 11, 'N', 0}}},
      {"an unknown relation code counts as EQ",
       {.Relation = "XX", .Value = 10.0},
       {{t, Step::kLast, 11, 'N', 0}, {t, Step::kLast, 10, 'Y', 1}}},
  };
  for (const FireCase& c : cases) {
    SCOPED_TRACE(c.name);
    AlertsWorld w;
    // The price is 0 before the alert exists, so GT 10 and BW 10 to 20 do not hold yet. NN does
    // hold with a 0, so that alert fires as it is added; this is why its first step, which makes
    // the price null, already expects one log row.
    w.SetLast(w.sima, 0);
    table::TVyxRecord* alert = w.AddAlert(c.alert);
    int index = 0;
    for (const Step& s : c.steps) {
      // Puts the zero-based step number into a failure message, next to the name of the case.
      SCOPED_TRACE(index++);
      // The clock moves first, because the check set off by the next statement reads it.
      w.now = s.time;
      // CheckAll does its work before it returns, so a timer step needs no pump.
      if (s.kind == Step::kTimer) w.module.CheckAll();
      else w.SetLast(w.sima, s.kind == Step::kNull ? std::nullopt : std::optional<double>(s.last));
      // Stops the test before a pointer to a deleted row is used. For the same reason the checks
      // on the row below are skipped when the step expects the alert to be gone.
      ASSERT_EQ(w.AlertCount(), s.active ? 1 : 0);
      if (s.active) {
        EXPECT_EQ(table::AsString(alert, L("ISACTIVE")), QString(QChar(s.active)));
        // The highlight and FIREDATE move together with ISACTIVE: both are set while the alert is
        // fired and cleared by its reset.
        EXPECT_EQ(alert->RowFlags().Contains(table::rfHighlight), s.active == 'Y');
        EXPECT_EQ(alert->GetIsNullN(L("FIREDATE")), s.active != 'Y');
      }
      EXPECT_EQ(w.LogCount(), s.logs);
    }
  }
}

TEST(Alerts, AFiringIsLoggedCountedAndShownWhenUrgent) {
  struct Case {
    const char* name;
    AlertSpec alert;
    // A negative number stands for a null price, which the EN case needs in order to fire.
    double last;
    // The expected log text; %s is replaced by the caption of the relation, so the test does not
    // repeat the caption's wording.
    const char* text;
    bool shown;
  };
  const Case cases[] = {
      {"GT, not urgent: only the signals menu counts it", {.Name = "Up"}, 11, "\"Last\" %s 10", false},
      {"urgent: the viewer shows the log row", {.Urgency = "U", .Name = "Now"}, 11, "\"Last\" %s 10", true},
      {"BW: the suffix, a blank and the limit", {.Relation = "BW", .Value = 10.0, .Limit = 20.0}, 15,
       "\"Last\" %s 10 and  20", false},
      {"EN: the caption and a blank", {.Relation = "EN", .Value = std::nullopt}, -1, "\"Last\" %s ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AlertsWorld w;
    w.SetLast(w.sima, 0);
    table::TVyxRecord* alert = w.AddAlert(c.alert);
    // Taken before the firing, to be compared with the ALERT column that links the log row to its
    // alert.
    const uint32_t id = alert->RowID();
    w.now = At(18, 11, 22, 33);
    // The clock was set to 11:22:33 just before, so the TIME column must show that moment and not
    // the 11:00:00 at which the world was built.
    w.SetLast(w.sima, c.last < 0 ? std::nullopt : std::optional<double>(c.last));
    ASSERT_EQ(w.LogCount(), 1);
    table::TVyxRecord* log = w.LogRow(0);
    // The relation's caption is the filter editor's.
    const QString caption = AlertRelationCaption(L(c.alert.Relation));
    EXPECT_EQ(table::AsString(log, L("TEXT")), L(c.text).replace(L("%s"), caption));
    EXPECT_EQ(table::AsString(log, L("NAME")), L(c.alert.Name));
    EXPECT_EQ(table::AsString(log, L("SECCODE")), L("SIMA"));
    EXPECT_EQ(table::AsString(log, L("SECBOARD")), L("SMST"));
    EXPECT_EQ(log->GetDataN(L("ALERT")).ToInt64(), int64_t(id));
    // The value is a fraction of a day, so a tolerance of 1e-9 is about 0.09 milliseconds, enough
    // for rounding and far below one second.
    EXPECT_NEAR(log->GetDataN(L("TIME")).ToDouble(), rtl::EncodeTime(11, 22, 33, 0), 1e-9);
    EXPECT_TRUE(log->RowFlags().Contains(table::rfHighlight));
    const SignalsDouble& sigs = w.host.fSignals;
    // Must stop on a mismatch, since the next lines index the first signal.
    ASSERT_EQ(sigs.Signals.size(), 1u);
    EXPECT_EQ(sigs.Signals[0].Row, log);
    EXPECT_FALSE(sigs.Signals[0].Silent);
    // The signal is registered under the log action, the same object that the configuration test
    // expects as the signal kind.
    EXPECT_EQ(sigs.SignalledKinds[0], w.module.AlertLogAction());
    EXPECT_EQ(w.host.fSignalBatches, 1);
    // Compares the whole list, so a viewer call for an alert that is not urgent fails as surely as
    // a missing one.
    EXPECT_EQ(w.viewer.Shown, c.shown ? std::vector<table::TVyxRecord*>{log} : std::vector<table::TVyxRecord*>{});
  }
}

// While securities are uploaded in a bracket the alerts must wait. The price goes from 0 to 11
// inside it, which crosses GT 10, and the single log row may appear after the bracket is closed.
TEST(Alerts, AnUploadOfSecuritiesChecksTheAlertsOnceItIsIn) {
  AlertsWorld w;
  w.SetLast(w.sima, 0);
  w.AddAlert({});
  table::TVyxTable* secs = w.Table("SECURITIES");
  // A refresh packet: the rows change inside one upload bracket.
  secs->FreezeControls();
  // Written out because SetLast would pump the queue inside the bracket.
  w.sima->Edit();
  w.sima->SetDataN(L("LAST"), 11.0);
  w.sima->Post();
  // Post by itself must not log anything.
  EXPECT_EQ(w.LogCount(), 0);
  secs->UnlockControls();
  Pump();
  EXPECT_EQ(w.LogCount(), 1);
}

// Firing a once-only alert deletes its row while the pass is still walking the alerts. With both
// prices at 11, the first logs and goes, the second logs and stays, the third logs and goes, and
// the fourth, GT 100, does not hold. That gives three log rows and two alerts left.
TEST(Alerts, ACheckPassSurvivesAnAlertDeletedByItsOwnFiring) {
  AlertsWorld w;
  w.SetLast(w.sima, 0);
  w.SetLast(w.simb, 0);
  w.AddAlert({.Mode = "1", .Name = "first, once"});
  w.AddAlert({.Name = "second"});
  w.AddAlert({.Mode = "1", .Code = "SIMB", .Name = "third, once, other security"});
  w.AddAlert({.Value = 100.0, .Name = "fourth, not crossed"});
  // Both securities cross at once: one pass of the timer checks everything.
  w.sima->Edit();
  w.sima->SetDataN(L("LAST"), 11.0);
  // No pump until both securities are posted, so both crossings are pending when the checks run.
  w.sima->Post();
  w.simb->Edit();
  w.simb->SetDataN(L("LAST"), 11.0);
  w.simb->Post();
  Pump();
  EXPECT_EQ(w.LogCount(), 3);
  ASSERT_EQ(w.AlertCount(), 2);
  // The filters stayed beside their alerts.
  table::TVyxViewRecords* rows = w.module.AlertsView()->Records();
  for (int i = 0; i < rows->Count(); ++i) {
    SCOPED_TRACE(i);
    // Filters are found by the index of the alert's row in the view, so a deletion has to remove
    // the filter at the same index.
    ASSERT_NE(w.module.Filter(i), nullptr);
    // Of the two alerts left, "second" matches a price of 11 and the GT 100 one does not. A filter
    // that had slipped by one row would give the opposite answer.
    const bool crossed = table::AsString(rows->GetItem(i), L("NAME")) == L("second");
    EXPECT_EQ(w.module.Filter(i)->Match(w.sima), crossed);
  }
}

TEST(Alerts, ACheckPostedForADeletedAlertDoesNothing) {
  AlertsWorld w;
  // The price holds before the alert is added, so the firing is already done and logged when the
  // edit below starts.
  w.SetLast(w.sima, 11);
  table::TVyxRecord* alert = w.AddAlert({});
  ASSERT_EQ(w.LogCount(), 1);
  // The check message of an edit is still queued when the row goes.
  alert->Edit();
  alert->SetDataN(L("NAME"), L("renamed"));
  // Posting queues a check and the delete follows without a pump, so the message arrives when its
  // row is gone. The log must stay at the one row from before.
  alert->Post();
  alert->Delete();
  Pump();
  EXPECT_EQ(w.AlertCount(), 0);
  EXPECT_EQ(w.LogCount(), 1);
}

// A timer tick leads to a check only when ten full seconds have passed since the last one and the
// session is online.
TEST(Alerts, TheSessionTimerChecksAfterTenWholeSeconds) {
  AlertsWorld w;
  w.SetLast(w.sima, 11);
  // Opens at 11:00:05; the last check ran at 11:00:00, when the tables were bound.
  w.AddAlert({.Start = rtl::EncodeTime(11, 0, 5, 0)});
  // At 11:00:00 the window is still closed, although the price of 11 already satisfies GT 10.
  EXPECT_EQ(w.LogCount(), 0);
  struct Tick {
    rtl::TDateTime time;
    bool online;
    int logs;
  };
  // The first tick comes after 9.999 seconds, too early. The second has the full ten but is
  // offline. The third repeats that moment online and fires, which also shows that the offline
  // tick did not restart the interval.
  const Tick ticks[] = {{At(18, 11, 0, 9, 999), true, 0}, {At(18, 11, 0, 10), false, 0}, {At(18, 11, 0, 10), true, 1}};
  for (const Tick& t : ticks) {
    w.now = t.time;
    connection::TZarelSessionTimerBroadcast tick(t.online);
    w.module.HandleBroadcast(&tick);
    Pump();
    EXPECT_EQ(w.LogCount(), t.logs) << t.time;
  }
}

// ---- configuration ----------------------------------------------------------------

TEST(Alerts, WithoutSupportTheActionsStayOffAndNoSignalKindIsRegistered) {
  // Each round builds a new world, so the flag is set before that round's module sees its first
  // broadcast.
  for (bool supported : {false, true}) {
    SCOPED_TRACE(supported);
    AlertsWorld w(supported);
    EXPECT_EQ(w.module.Configured(), supported);
    // An unsupported module puts its actions on no market at all, which the loop below checks for
    // six actions.
    const table::TVyxMarketType market = supported ? table::mktAnything : table::mktNone;
    // The actions have different classes, so each is cast to the common base that the list needs.
    for (controls::TVyxContextAction* a :
         {static_cast<controls::TVyxContextAction*>(w.module.AlertsAction()),
          static_cast<controls::TVyxContextAction*>(w.module.AlertLogAction()),
          static_cast<controls::TVyxContextAction*>(w.module.AlertAppendAction()),
          static_cast<controls::TVyxContextAction*>(w.module.AlertModifyAction()),
          static_cast<controls::TVyxContextAction*>(w.module.AlertDeleteAction()),
          static_cast<controls::TVyxContextAction*>(w.module.AlertDisplayAction())})
      EXPECT_EQ(a->Market(), market) << a->objectName().toStdString();
    EXPECT_EQ(w.module.AlertsAction()->isEnabled(), supported);
    EXPECT_EQ(w.module.AlertLogAction()->isEnabled(), supported);
    const SignalsDouble& sigs = w.host.fSignals;
    EXPECT_EQ(sigs.Kinds.size(), supported ? 1u : 0u);
    if (supported) {
      EXPECT_EQ(sigs.Kinds[0], w.module.AlertLogAction());
      EXPECT_EQ(sigs.AppendedStyle, foundation::csBothActiveTotal);
      EXPECT_EQ(sigs.AppendedPosition, 15);
      EXPECT_EQ(sigs.AppendedSeparator, foundation::spNone);
      EXPECT_TRUE(sigs.AppendedAutoReset);
    }
    // An alert while unsupported checks nothing.
    w.SetLast(w.sima, 11);
    w.AddAlert({});
    EXPECT_EQ(w.LogCount(), supported ? 1 : 0);
  }
}

// The first loop names columns an alert can compare with a number, the second ones it cannot. The
// lists are samples, so a new numeric column does not break the test.
TEST(Alerts, TheFieldListHoldsTheNumericVisibleSecuritiesColumns) {
  AlertsWorld w;
  table::TVyxTable* fields = w.Table("SYS_ALERTFIELDS");
  QStringList names;
  for (int i = 0; i < fields->Records()->Count(); ++i)
    names << table::AsString(fields->Records()->GetRecord(i), L("FIELD"));
  for (const char* numeric : {"LAST", "BID", "DECIMALS", "VOLTODAY", "FACEVALUE"})
    EXPECT_TRUE(names.contains(L(numeric))) << numeric;
  for (const char* other : {"SECCODE", "SHORTNAME", "SETTLEDATE1", "TRADINGSTATUS"})
    EXPECT_FALSE(names.contains(L(other))) << other;
  // The cell texts of FIELD and RELATION come from the captions.
  table::TVyxRecord* alert = w.AddAlert({.Relation = "GE"});
  // The row stores the code "LAST", while its formatted text is the column's caption.
  EXPECT_EQ(alert->Format(L("FIELD")), L("Last"));
  EXPECT_EQ(alert->Format(L("RELATION")), FilterRelationName(table::prGE));
}

TEST(Alerts, RelationsKeepTheirOrderCodesAndCaptions) {
  AlertsWorld w;
  QStringList codes, captions;
  // Code and relation must map to each other in both directions, since alerts are stored by code
  // and matched by relation.
  for (const TAlertRelation& r : AlertRelations()) {
    codes << r.Code;
    captions << r.Caption;
    EXPECT_EQ(RelationByCode(r.Code), r.Relation);
    EXPECT_EQ(RelationCode(r.Relation), r.Code);
  }
  // The order is part of the contract here: the codes are joined and compared as one string.
  EXPECT_EQ(codes.join(u','), L("EQ,NE,GT,GE,LT,LE,EN,NN,BW"));
  QStringList expected;
  for (table::TVyxRelation r : {table::prEQ, table::prNE, table::prGT, table::prGE, table::prLT, table::prLE,
                                table::prEN, table::prNN, table::prBW})
    expected << FilterRelationName(r);
  EXPECT_EQ(captions, expected);
  // An unknown code falls back to EQ, the same rule the "XX" case of the firing test shows at
  // work.
  EXPECT_EQ(RelationByCode(L("??")), table::prEQ);
}

// ---- the profile --------------------------------------------------------------------

rtl::XmlDocument ProfileOf(const char* AlertsXml) {
  rtl::XmlDocument doc;
  // The given fragment becomes the content of the root element, the element that the load and save
  // broadcasts receive.
  doc.LoadFromText(QString::fromUtf8("<Profile>") + QString::fromUtf8(AlertsXml) + QString::fromUtf8("</Profile>"));
  return doc;
}

// Loads the profile into the module as a session open does: the profile's
// element on irProfileValuesLoad, then the completed SYS_ALERTS load.
void OpenSession(AlertsWorld& W, const rtl::XmlDocument& Profile, bool Success = true) {
  // Hands over the profile before the session opens. The alerts in it become rows only when the
  // SYS_ALERTS load completes with success.
  foundation::TOperateProfileValuesBroadcast load(Profile.DocumentElement(), foundation::pvLoad);
  W.module.HandleBroadcast(&load);
  foundation::TBroadcast opened(foundation::irZarelSessionOpened);
  W.module.HandleBroadcast(&opened);
  mdtest::FakeFacade& facade = W.session.facade;
  // An ASSERT in a helper leaves only the helper, so the calling test goes on after a failure
  // here.
  ASSERT_EQ(facade.Loads.size(), 2u);
  // The log is requested first and without a completion handler; the alerts follow with one.
  EXPECT_EQ(facade.Loads[0].Table, L("SYS_ALERTLOG"));
  EXPECT_FALSE(facade.Loads[0].Complete);
  EXPECT_EQ(facade.Loads[1].Table, L("SYS_ALERTS"));
  EXPECT_TRUE(facade.Loads[1].Complete);
  // Index 1 is the SYS_ALERTS request checked above. Passing false plays a failed load.
  facade.Complete(1, Success);
  Pump();
}

// The document is passed as const, yet the save writes into it through the node that
// DocumentElement returns, so the caller's profile changes.
QString SavedProfile(AlertsWorld& W, const rtl::XmlDocument& Profile) {
  foundation::TOperateProfileValuesBroadcast save(Profile.DocumentElement(), foundation::pvSave);
  W.module.HandleBroadcast(&save);
  return Profile.Text();
}

TEST(Alerts, TheProfileElementIsWrittenAndReadBack) {
  rtl::XmlDocument profile = ProfileOf("");
  {
    // The first world ends with this block, so whatever the second one knows has come through the
    // XML.
    AlertsWorld w;
    // 5 lies outside 10.25 to 20.5, so "band" is saved as not fired.
    w.SetLast(w.sima, 5);
    w.AddAlert({.Relation = "BW", .Value = 10.25, .Limit = 20.5, .Mode = "1", .Urgency = "U",
                .Start = rtl::EncodeTime(10, 0, 0, 0), .Stop = rtl::EncodeTime(18, 45, 30, 0), .Name = "band"});
    w.AddAlert({.Relation = "LT", .Value = 6.0, .Code = "SIMB", .Name = "fired"});
    // Moved before the price, so that the firing of LT 6 at a price of 5 carries 11:30:15, the
    // time looked for in the "last" attribute.
    w.now = At(18, 11, 30, 15);
    w.SetLast(w.simb, 5);  // "fired" fires
    w.AddAlert({.Relation = "NN", .Value = std::nullopt, .Enabled = "N", .Name = "no value"});
    SavedProfile(w, profile);
  }
  const rtl::XmlNode alerts = profile.DocumentElement().FirstChild(L("Alerts"));
  ASSERT_TRUE(alerts);
  ASSERT_EQ(alerts.Elements(L("alert")).size(), 3);
  const rtl::XmlNode band = alerts.Elements(L("alert"))[0];
  EXPECT_EQ(band.Attribute(L("start")), L("10:00:00"));
  EXPECT_EQ(band.Attribute(L("stop")), L("18:45:30"));
  EXPECT_EQ(band.Attribute(L("value")), L("10.25"));
  EXPECT_EQ(band.Attribute(L("limit")), L("20.5"));
  // An alert that has not fired leaves the attribute out.
  EXPECT_FALSE(band.HasAttribute(L("active")));
  const rtl::XmlNode fired = alerts.Elements(L("alert"))[1];
  EXPECT_TRUE(fired.BoolAttribute(L("active"), false));
  EXPECT_EQ(fired.Attribute(L("last")), L("2026-12-18T11:30:15"));
  const rtl::XmlNode noValue = alerts.Elements(L("alert"))[2];
  // A null value is saved as a missing attribute, which reads back as null and not as zero.
  EXPECT_FALSE(noValue.HasAttribute(L("value")));
  EXPECT_FALSE(noValue.HasAttribute(L("limit")));
  EXPECT_FALSE(noValue.BoolAttribute(L("enabled"), true));

  AlertsWorld w;
  // The price must be there before the alerts are read: LT 6 then still holds and the fired state
  // stays.
  w.SetLast(w.simb, 5);
  // Ten minutes after the firing and on the same day, so the day rule gives no reason to log it
  // again.
  w.now = At(18, 11, 40, 0);
  OpenSession(w, profile);
  ASSERT_EQ(w.AlertCount(), 3);
  table::TVyxTableRecordList* rows = w.Alerts()->Records();
  table::TVyxRecord* r0 = rows->GetRecord(0);
  EXPECT_EQ(table::AsString(r0, L("NAME")), L("band"));
  EXPECT_EQ(table::AsString(r0, L("RELATION")), L("BW"));
  EXPECT_EQ(table::AsString(r0, L("FIREMODE")), L("1"));
  EXPECT_EQ(table::AsString(r0, L("URGENCY")), L("U"));
  EXPECT_EQ(table::AsString(r0, L("ENABLED")), L("Y"));
  // The arguments are the digits and the number of decimals: 1025 with 2 is 10.25, and 205 with 1
  // is 20.5.
  EXPECT_EQ(table::AsFixed(r0, L("VALUE")), table::TFixed(1025, 2));
  EXPECT_EQ(table::AsFixed(r0, L("LIMIT")), table::TFixed(205, 1));
  EXPECT_NEAR(r0->GetDataN(L("STOPTIME")).ToDouble(), rtl::EncodeTime(18, 45, 30, 0), 1e-9);
  table::TVyxRecord* r1 = rows->GetRecord(1);
  EXPECT_EQ(table::AsString(r1, L("ISACTIVE")), L("Y"));
  EXPECT_TRUE(r1->RowFlags().Contains(table::rfHighlight));
  EXPECT_NEAR(r1->GetDataN(L("FIRETIME")).ToDouble(), rtl::EncodeTime(11, 30, 15, 0), 1e-9);
  // Fired today and still holding: not logged again.
  EXPECT_EQ(w.LogCount(), 0);
  table::TVyxRecord* r2 = rows->GetRecord(2);
  EXPECT_EQ(table::AsString(r2, L("ENABLED")), L("N"));
  EXPECT_TRUE(r2->GetIsNullN(L("VALUE")));
  EXPECT_TRUE(w.readErrors.isEmpty());
}

TEST(Alerts, AProfileAlertWithoutWindowChecksAllDay) {
  AlertsWorld w;
  w.SetLast(w.sima, 11);
  OpenSession(w, ProfileOf("<Alerts><alert name='a' board='SMST' security='SIMA' enabled='true' field='LAST' "
                           "relation='GT' value='10'/></Alerts>"));
  ASSERT_EQ(w.AlertCount(), 1);
  table::TVyxRecord* row = w.Alerts()->Records()->GetRecord(0);
  // A missing start reads as midnight and a missing stop as 23:59:59, while mode and urgency
  // become a blank, the same defaults as in AlertSpec.
  EXPECT_EQ(row->GetDataN(L("STARTTIME")).ToDouble(), 0.0);
  EXPECT_NEAR(row->GetDataN(L("STOPTIME")).ToDouble(), rtl::EncodeTime(23, 59, 59, 0), 1e-9);
  EXPECT_EQ(table::AsString(row, L("FIREMODE")), L(" "));
  EXPECT_EQ(table::AsString(row, L("URGENCY")), L(" "));
  // The price of 11 holds as the alert is read, so it fires at 11:00:00 on the 18th.
  EXPECT_EQ(w.LogCount(), 1);
  // At 23:59:59 the window is still open but the alert has fired that day, so nothing is added.
  // Midnight begins the 19th and gives the second row.
  for (const rtl::TDateTime t : {At(18, 23, 59, 59), At(19, 0, 0, 0)}) {
    w.now = t;
    w.module.CheckAll();
  }
  EXPECT_EQ(w.LogCount(), 2);
}

TEST(Alerts, ABadAlertInTheProfileIsSkippedAloneAndUnknownSecuritiesAreKept) {
  AlertsWorld w;
  table::TVyxRecord* seen = nullptr;
  {
    table::VyxPtr<table::TVyxRecord> log(w.Log()->NewRow(true));
    log->SetDataN(L("NAME"), L("earlier"));
    // A log row from before the session opens; its signal is looked for after the load.
    seen = w.Log()->Records()->Add(std::move(log));
  }
  const rtl::XmlDocument profile = ProfileOf(
      "<Alerts>"
      "<alert name='before' board='SMST' security='SIMA' enabled='true' field='LAST' relation='GT' value='10'/>"
      "<alert name='bad' board='SMST' security='SIMA' enabled='true' field='LAST' relation='GT' value='ten'/>"
      "<alert name='bad limit' board='SMST' security='SIMA' field='LAST' relation='BW' value='1' limit='x'/>"
      "<alert name='delisted' board='SMST' security='GONE' enabled='true' field='LAST' relation='GT' value='1'/>"
      "<alert name='after' board='SMST' security='SIMB' enabled='true' field='LAST' relation='LT' value='5'/>"
      "</Alerts>");
  // "ten" and "x" do not parse, so those two elements are dropped one by one and "after" is still
  // read. "GONE" parses but has no security row, so it gets no alert row either.
  OpenSession(w, profile);
  QStringList names;
  for (int i = 0; i < w.AlertCount(); ++i) names << table::AsString(w.Alerts()->Records()->GetRecord(i), L("NAME"));
  EXPECT_EQ(names, (QStringList{L("before"), L("after")}));
  // Both bad elements are reported in a single message.
  ASSERT_EQ(w.readErrors.size(), 1);
  EXPECT_TRUE(w.readErrors[0].contains(L("'ten' is not a valid fixed value"))) << w.readErrors[0].toStdString();
  EXPECT_TRUE(w.readErrors[0].contains(L("'x' is not a valid fixed value"))) << w.readErrors[0].toStdString();
  // The log is signalled again in spite of the bad elements.
  ASSERT_EQ(w.host.fSignals.Signals.size(), 1u);
  EXPECT_EQ(w.host.fSignals.Signals[0].Row, seen);
  // The alert on a security this session lacks is written back as it was read.
  rtl::XmlDocument saved = ProfileOf("");
  // Saved into a new, empty profile, so "delisted" can come only from what the module kept in
  // memory. It follows the live alerts, and the two bad elements are not written.
  SavedProfile(w, saved);
  QStringList written;
  for (const rtl::XmlNode& a : saved.DocumentElement().FirstChild(L("Alerts")).Elements(L("alert")))
    written << a.Attribute(L("name")) + L("/") + a.Attribute(L("security")) + L("/") + a.Attribute(L("value"));
  EXPECT_EQ(written, (QStringList{L("before/SIMA/10"), L("after/SIMB/5"), L("delisted/GONE/1")}));
}

TEST(Alerts, AfterARestartHighlightedLogRowsAreUnseenSignals) {
  AlertsWorld w;
  table::TVyxRecord* rows[2] = {};
  for (int i = 0; i < 2; ++i) {
    table::VyxPtr<table::TVyxRecord> log(w.Log()->NewRow(true));
    log->SetDataN(L("NAME"), i == 0 ? L("unseen") : L("seen"));
    // The highlight on a log row marks it as unseen. Row 0 has it and is signalled aloud; row 1
    // lacks it and is signalled silently.
    if (i == 0) log->SetRowFlags({table::rfHighlight});
    rows[i] = w.Log()->Records()->Add(std::move(log));
  }
  OpenSession(w, ProfileOf(""));
  const SignalsDouble& sigs = w.host.fSignals;
  ASSERT_EQ(sigs.Signals.size(), 2u);
  EXPECT_EQ(sigs.Signals[0].Row, rows[0]);
  EXPECT_FALSE(sigs.Signals[0].Silent);
  EXPECT_EQ(sigs.Signals[1].Row, rows[1]);
  EXPECT_TRUE(sigs.Signals[1].Silent);
}

TEST(Alerts, AFailedLoadReadsNothingAndForgetsTheProfile) {
  AlertsWorld w;
  // The profile holds one alert, so a count of zero shows that the failed completion stopped the
  // reading.
  OpenSession(w, ProfileOf("<Alerts><alert name='a' board='SMST' security='SIMA'/></Alerts>"), false);
  EXPECT_EQ(w.AlertCount(), 0);
  EXPECT_TRUE(w.host.fSignals.Signals.empty());
}

TEST(Alerts, SavingTwiceKeepsOneAlertsElement) {
  AlertsWorld w;
  rtl::XmlDocument profile = ProfileOf("");
  w.AddAlert({.Name = "one"});
  SavedProfile(w, profile);
  w.AddAlert({.Name = "two"});
  // The second save must replace the first element: one Alerts element with two alerts. Appending
  // would give two elements, or three alerts with "one" in it twice.
  SavedProfile(w, profile);
  ASSERT_EQ(profile.DocumentElement().Elements(L("Alerts")).size(), 1);
  EXPECT_EQ(profile.DocumentElement().FirstChild(L("Alerts")).Elements(L("alert")).size(), 2);
}

// ---- the editor's seam ----------------------------------------------------------------

class EditorDouble : public IAlertEditDialog {
public:
  // The dialog is handed out as a unique_ptr, so what it was told is kept in a record that belongs
  // to the test and outlives it.
  struct Record {
    QStringList Captions;
    QString Caption;
    QString Name;
    table::TVyxRecord* Row = nullptr;
  };
  EditorDouble(Record& Out, table::TVyxRecord* Row, int Result) : fOut(Out), fResult(Result) { fOut.Row = Row; }
  // Captions are appended and not cleared when a further dialog is created on the same record.
  void AddField(const QString& Caption, table::TVyxColumn*) override { fOut.Captions << Caption; }
  void SetCaption(const QString& Caption) override { fOut.Caption = Caption; }
  void RestoreParams(table::TVyxParams* Params) override { fOut.Name = Params->Get(L("NAME")).ToString(); }
  // Returns the prepared result at once, without showing a window.
  int ExecModal() override { return fResult; }
  table::TVyxRecord* AlertRow() override { return fOut.Row; }

private:
  Record& fOut;
  int fResult;
};

TEST(Alerts, TheEditorGetsTheFieldsTheNewNameAndTheCaptionOfItsMode) {
  AlertsWorld w;
  w.AddAlert({.Name = "a"});
  w.AddAlert({.Name = "b"});
  EditorDouble::Record seen;
  int result = 1;
  // The lambda captures by reference and reads `result` when a dialog is created, so the loop
  // below can change the outcome without registering again.
  RegisterAlertEditDialog([&](QWidget*, table::TVyxTable* Alerts, table::TVyxRecord* Row) {
    EXPECT_EQ(Alerts, w.Alerts());
    return std::make_unique<EditorDouble>(seen, Row, result);
  });
  table::TVyxParams params;
  w.module.AlertAppendExecute(&params);
  // Two alerts exist, so the suggested name carries the number 3.
  EXPECT_EQ(seen.Name, L("<Alert 3>"));
  EXPECT_TRUE(seen.Caption.isEmpty());
  EXPECT_TRUE(seen.Captions.contains(L("Last")));
  // "Code" is absent because the editor offers the numeric columns, as in the field list test.
  EXPECT_FALSE(seen.Captions.contains(L("Code")));
  struct Case {
    int result;
    bool confirmed;
  };
  // Results 1 and 6 count as confirmed, 2 does not.
  for (const Case& c : {Case{1, true}, Case{6, true}, Case{2, false}}) {
    result = c.result;
    EXPECT_EQ(w.module.EditAlert(1, &params, w.Alerts()->Records()->GetRecord(0)), c.confirmed);
    EXPECT_EQ(seen.Caption, L("Edit Alert"));
  }
  // The factory refers to locals of this test, so it is removed before they go. Without a factory,
  // EditAlert returns false.
  RegisterAlertEditDialog({});
  EXPECT_FALSE(w.module.EditAlert(0, &params, nullptr));
}

}  // namespace

}  // namespace windows
