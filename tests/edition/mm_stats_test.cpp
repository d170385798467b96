/*
 * Drives the market-maker statistics module over hand-made tables, without a main window. The
 * fixture starts a simulated session, adds EXT_MMSTATS to its store and takes the module through
 * configuration and two broadcasts; a test then creates the accessors over the tables it needs.
 * Row changes are fed to an accessor by hand or through a timer broadcast, and the outcome is read
 * from the row itself, from the style that Format returns and from the events kept by a recording
 * signal manager. The accessors bind to tables when they are created, so the tables have to be in
 * the store first.
 */
#include "edition/mm_stats.h"

#include <gtest/gtest.h>

#include <vector>

#include "../forms/forms_test_helpers.h"
#include "connection/session/simulated_session.h"
#include "controls/actions/display_actions.h"
#include "controls/tablegrid/grid_styles.h"
#include "foundation/application/signal_manager.h"
#include "foundation/module_host_double.h"
#include "foundation/settings/user_profile.h"
#include "mm_stats_doubles.h"
#include "reference_tables.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view_filter.h"

namespace edition {
namespace {

using mdtest::AddRow;
using mdtest::AddTable;
using table::dtAnsiString;
using table::dtBoolean;
using table::dtChar;
using table::dtDouble;
using table::dtInteger;
using table::dtTime;
using table::TVyxRecord;
using table::TVyxTable;

// Times are fractions of a day, with whole days in front where a date is given: 46000 + 10 * kHour
// is ten in the morning of day 46000.
constexpr double kHour = 1.0 / 24;

// The menu menu: what was raised and removed, per kind.
class MMSignals : public foundation::ISignalManager {
public:
  // One shape serves both lists, but Silent is filled differently in each: as passed for a raised
  // event, from Forget for a removed one.
  struct Event {
    controls::TVyxBrowseAction* Action;
    TVyxRecord* Row;
    bool Silent;
  };
  bool AppendEvent(controls::TVyxBrowseAction*, foundation::TCaptionStyle, foundation::TSignalItemSettings*, int,
                   foundation::TSignalSeparator, bool) override {
    // Accepts each registration without recording it, so the lists below hold row events alone.
    return true;
  }
  void DeleteEvent(controls::TVyxBrowseAction*) override {}
  void SignalEvent(controls::TVyxBrowseAction* Action, TVyxRecord* Row, bool Silent) override {
    Raised.push_back({Action, Row, Silent});
  }
  void RemoveEvent(controls::TVyxBrowseAction* Action, TVyxRecord* Row, bool Forget) override {
    // Stores the opposite of Forget: a removal that forgets the event is kept with Silent false,
    // and that is the value the classic test expects.
    Removed.push_back({Action, Row, !Forget});
  }
  void ClearEvents(controls::TVyxBrowseAction*) override {}
  void ClearEvents() override {}

  // Kept in call order and not emptied between the steps of a test, so the sizes are running
  // totals: a size that stays at 1 after a refresh means that the refresh raised nothing.
  std::vector<Event> Raised, Removed;
};

// Gives the module the recording signal manager; the rest of the host comes from the base double.
class MMHost : public ModuleHostDouble {
public:
  foundation::ISignalManager* SignalManager() override { return &fSignals; }
  MMSignals fSignals;
};

// Counts the row updates a table stores, and those stored outside a freeze.
class MMFreezeWatch : public table::IVyxObserver {
public:
  // The watch is registered for its whole life, so the table has to outlive it.
  explicit MMFreezeWatch(TVyxTable* Table) : fTable(Table) { fTable->AppendObserver(rtl::Ref<table::IVyxObserver>(this)); }
  ~MMFreezeWatch() override { fTable->RemoveObserver(rtl::Ref<table::IVyxObserver>(this)); }
  // Status is read at the moment of the notification, so a row stored before the table enters
  // mtsUploads, or after it has left, counts as outside the freeze.
  void DataChanged(table::TNotification& N) override {
    if (N.Action != table::acConfirmUpdate) return;
    ++Updates;
    if (fTable->Status() != table::mtsUploads) ++UpdatesOutsideFreeze;
  }
  // Reference counting does nothing because the watch is a local variable of the test: the
  // references made in the constructor and destructor must not delete it when they are released.
  void AddRef() const noexcept override {}
  void Release() const noexcept override {}

  int Updates = 0;
  int UpdatesOutsideFreeze = 0;

private:
  // Not owned; the table belongs to the session's store.
  TVyxTable* fTable;
};

// The module over a facade whose store holds hand-made statistics tables;
// the row changes are told to the accessors as the refresh decoding tells
// them: before the row is written (the old values still readable) and after.
class MMStats : public ::testing::Test {
protected:
  // MM_STATS is not added here because its columns differ from test to test. The accessors are not
  // created either, and the catalogue test relies on that when it expects the extended statistics
  // to be unavailable.
  void SetUp() override {
    EnsureFormsApplication();
    fSession.Start();
    fStore = fSession.fStore.get();
    // SCHEMANAME is among the identifying columns at the end, which MM_STATS does not have, so one
    // security of a firm can have a row for each scheme. The scheme test adds seven rows that
    // differ in nothing else.
    fExt = AddTable(fStore, "EXT_MMSTATS",
                    {{"FIRMID", dtAnsiString, 12},   {"SECBOARD", dtAnsiString, 4},  {"SECCODE", dtAnsiString, 12},
                     {"SCHEMANAME", dtAnsiString, 12}, {"CURRENTSPREADPERC", dtDouble}, {"MAXSPREADPERC", dtDouble},
                     {"MAXSPREADPERC1", dtDouble},   {"MAXSPREADPERC2", dtDouble},   {"CURRENTSPREADPERC1", dtDouble},
                     {"TOTALBUYVOLUME", dtInteger},  {"MINSPREADVOLUMEBUY", dtInteger}, {"TOTALSELLVOLUME", dtInteger},
                     {"MINSPREADVOLUMESELL", dtInteger}, {"FACTKEEPPERCENT1", dtDouble}, {"LEFTKEEPTIME", dtTime},
                     {"UPDATETIME", dtTime},         {"PROCESSED", dtChar, 1},       {"SECBREACHED", dtBoolean}},
                    "FIRMID,SECBOARD,SECCODE,SCHEMANAME");
    fModule = std::make_unique<TmdlMMStats>();
    fModule->Configure(&fSettings, 140);
    fModule->SetBrowsers(fModule->StatisticsWindows());
    // Hands the module its host, which is how raised and removed events reach fSignals.
    foundation::TFormCreateBroadcast created(&fHost);
    fModule->HandleBroadcast(&created);
    foundation::TBroadcast drawing(foundation::irPrepareDrawing);
    fModule->HandleBroadcast(&drawing);
    // Taken after both broadcasts so that the styles hold the colours as they stand by then. Both
    // accessors are tested with this one set, although it comes from the MMStats window.
    fStyles.Items()->Assign(fModule->MMStats()->Colors());
  }
  // The module goes before the session stops, since its accessors were built on the session's
  // manager and tables.
  void TearDown() override {
    fModule.reset();
    fSession.Stop();
  }

  // MM_STATS in its older form (the breach flag and its times) or its newer
  // one (the processed flag, the keep time and the breach of the security).
  TVyxTable* MakeClassic(bool Newer) {
    // The newer form still has BREACHFLAG, TOTALBREACHTIME and BREACHTIME0. The accessor therefore
    // has to drop the flag because the newer columns are there, not because the flag is missing.
    if (Newer)
      fClassic = AddTable(fStore, "MM_STATS",
                          {{"FIRMID", dtAnsiString, 12}, {"SECBOARD", dtAnsiString, 4}, {"SECCODE", dtAnsiString, 12},
                           {"UPDATETIME", dtTime},       {"BREACHFLAG", dtChar, 1},     {"TOTALBREACHTIME", dtTime},
                           {"BREACHTIME0", dtTime},      {"MINBUY", dtDouble},          {"PROCESSED", dtChar, 1},
                           {"LEFTKEEPTIME", dtTime},     {"FACTKEEPPERCENT", dtDouble}, {"SECBREACHED", dtBoolean}},
                          "FIRMID,SECBOARD,SECCODE");
    else
      fClassic = AddTable(fStore, "MM_STATS",
                          {{"FIRMID", dtAnsiString, 12}, {"SECBOARD", dtAnsiString, 4}, {"SECCODE", dtAnsiString, 12},
                           {"UPDATETIME", dtTime},       {"BREACHFLAG", dtChar, 1},     {"TOTALBREACHTIME", dtTime},
                           {"BREACHTIME0", dtTime},      {"ALLOWDBREACHTIME", dtTime},  {"SPREAD", dtDouble},
                           {"SPREADLIMIT", dtDouble},    {"MINBUY", dtDouble},          {"VOLUME", dtInteger},
                           {"QUOTETYPE", dtChar, 1}},
                          "FIRMID,SECBOARD,SECCODE");
    // Has to follow AddTable: the accessors look up their table and columns here, and without a
    // table Exists stays false, as the last test shows.
    fModule->CreateAccessors(fSession.fManager.get());
    return fClassic;
  }

  // One refresh of a stored row: the new values, then both moments.
  template <class Accessor>
  void Refresh(Accessor* A, TVyxRecord* Row, std::initializer_list<std::pair<const char*, rtl::Variant>> Values,
               marketdata::TUpdateMoment After = marketdata::umAfter) {
    // The umBefore call has to fall between the edits and Post. Told only after Post, the accessor
    // would have no stored LEFTKEEPTIME left to compare with the new one, and could not tell a
    // keep time that stands still from one that moves.
    Row->Edit();
    // Columns that are not listed keep their values. That is how a test makes the keep time stand
    // still: it passes a new UPDATETIME and nothing else.
    for (const auto& [name, value] : Values) Row->SetDataN(QString::fromLatin1(name), value);
    A->RowChanged(nullptr, Row, marketdata::urUpdate, marketdata::umBefore, 0);
    Row->Post();
    A->RowChanged(nullptr, Row, marketdata::urUpdate, After, 0);
  }
  // A null style means an ordinary cell. This tells whether a cell is marked at all, not in which
  // colour.
  bool Coloured(TMMStatsTable* T, TVyxRecord* Row, const char* Column) {
    return T->Format(Row, Row->Table()->Columns()->Find(QString::fromLatin1(Column)), &fStyles) != nullptr;
  }
  bool Coloured(TMMStatsExtTable* T, TVyxRecord* Row, const char* Column) {
    return T->Format(Row, Row->Table()->Columns()->Find(QString::fromLatin1(Column)), &fStyles) != nullptr;
  }

  zyntest::SimulatedSession fSession;
  table::TVyxStore* fStore = nullptr;
  TVyxTable* fExt = nullptr;
  TVyxTable* fClassic = nullptr;
  MMHost fHost;
  // The module keeps the pointer it got in Configure, so a test can switch a signal off here in
  // the middle and the next refresh follows it.
  MMSettings fSettings;
  controls::TZarelGridStyles fStyles;
  // Declared last and so destroyed first, before the settings, the host and the session it points
  // to.
  std::unique_ptr<TmdlMMStats> fModule;
};

TEST(MMStatsBreachDuration, CountsAcrossMidnight) {
  struct Case {
    double now, start, expect;
  };
  // Taking times of day alone, half past midnight less 23.5 hours gives -23 hours, and the day
  // added makes it 1. The last case guards the other edge: equal times must give 0, not a whole
  // day.
  const Case cases[] = {
      {46000 + 10 * kHour, 9 * kHour, 1 * kHour},              // the same day
      {46000 + 0.5 * kHour, 23.5 * kHour, 1 * kHour},          // begun before midnight
      {46000 + 0.5 * kHour, 46000 - 0.5 * kHour, 1 * kHour},   // a start with its date
      {46000 + 10 * kHour, 10 * kHour, 0},                     // begun just now
  };
  // Doubles near 46000 are about 7e-12 apart, so exact equality would fail on rounding; 1e-9 of a
  // day is still less than a tenth of a millisecond.
  for (const Case& c : cases) EXPECT_NEAR(BreachDuration(c.now, c.start), c.expect, 1e-9) << c.now << " " << c.start;
}

TEST_F(MMStats, TheWindowsAndTheirCatalogueEntries) {
  const QList<controls::TVyxContextAction*> windows = fModule->StatisticsWindows();
  ASSERT_EQ(windows.size(), 6);
  const char* names[] = {"MMStats", "MMStatsExt", "MMStatsChamp", "MMStatsClassic", "MMStatsETF", "MMStatsCCP"};
  // The names are matched by position, so a change of order in StatisticsWindows breaks this test
  // even when the set of windows is the same.
  for (int i = 0; i < 6; ++i) {
    auto* browse = qobject_cast<controls::TVyxBrowseAction*>(windows[i]);
    ASSERT_NE(browse, nullptr);
    EXPECT_EQ(browse->objectName(), names[i]);
    EXPECT_EQ(browse->property("Category").toString(), "Tables");
    EXPECT_EQ(browse->Store(), "HB");
    // MMStats stands first in the list and is expected to have no order methods; the other five
    // are expected to have the value 3.
    EXPECT_EQ(browse->OrderMethods(), i == 0 ? 0u : 3u) << names[i];
    foundation::TZarelCustomColors* breaches = browse->Colors()->Find(QStringLiteral("Breaches"));
    ASSERT_NE(breaches, nullptr) << names[i];
    // The top byte is the opaque alpha, so the colour FF2B05 is written here as 0xFFFF2B05.
    EXPECT_EQ(breaches->GetColor(foundation::zcvBackColor), 0xFFFF2B05u) << "white on red after the form is made";
    EXPECT_EQ(breaches->GetColor(foundation::zcvForeColor), 0xFFFFFFFFu);
  }
  EXPECT_EQ(fModule->MMStatsClassic()->Fields().size(), 35);
  EXPECT_EQ(fModule->MMStatsETF()->Fields().size(), 32);
  EXPECT_EQ(fModule->MMStatsCCP()->Fields().size(), 27);
  EXPECT_TRUE(fModule->MMStatsExtAvailable() == false) << "no accessors before the store is made";
}

TEST_F(MMStats, SchemeWindowsMatchTheirSchemeExactlyAndTheCcpWindowAnyRccName) {
  // The near misses matter most: kv differs from KV only in case and KVX only begins with it, so
  // neither may appear in any window. The name xrccfx has its rcc in lower case and in the middle,
  // and must still be found by the central counterparty window.
  const char* schemes[] = {"KV", "KVCHAMP", "ETF", "RCC_EQ", "xrccfx", "kv", "KVX"};
  for (const char* s : schemes) AddRow(fExt, {{"FIRMID", "F1"}, {"SECBOARD", "B"}, {"SECCODE", "C"}, {"SCHEMANAME", s}});
  struct Case {
    controls::TVyxBrowseAction* window;
    QStringList expect;
  };
  const Case cases[] = {{fModule->MMStatsClassic(), {"KV"}},
                        {fModule->MMStatsChamp(), {"KVCHAMP"}},
                        {fModule->MMStatsETF(), {"ETF"}},
                        {fModule->MMStatsCCP(), {"RCC_EQ", "xrccfx"}}};
  for (const Case& c : cases) {
    table::TParamsFilter filter(fExt);
    // The filter is built from the parameters the window's action carries, so its condition is
    // tried on all seven rows without opening the window.
    filter.Setup(c.window->Params());
    QStringList shown;
    for (int i = 0; i < fExt->Records()->Count(); ++i)
      if (filter.Match(fExt->Records()->GetRecord(i)))
        shown << table::AsString(fExt->Records()->GetRecord(i), "SCHEMANAME");
    // Both sides are sorted because the order of the records is not under test.
    shown.sort();
    QStringList expect = c.expect;
    expect.sort();
    EXPECT_EQ(shown, expect) << c.window->objectName().toStdString();
  }
}


TEST_F(MMStats, ClassicCellsShowSpreadTimeAndNegativeValues) {
  MakeClassic(false);
  TMMStatsTable* t = fModule->MMStatsTable();
  ASSERT_NE(t->cBreach, nullptr) << "the older form keeps its breach flag";
  // Every row made here has its spread of 2.0 over the limit of 1.5, two hours of breach against
  // one allowed, and a negative volume; only the code and the quote type vary.
  const auto row = [&](const char* Code, const char* QuoteType) {
    return AddRow(fClassic, {{"FIRMID", "F1"}, {"SECBOARD", "B"}, {"SECCODE", Code}, {"SPREAD", 2.0},
                             {"SPREADLIMIT", 1.5}, {"TOTALBREACHTIME", rtl::Variant::FromDate(2 * kHour)},
                             {"ALLOWDBREACHTIME", rtl::Variant::FromDate(1 * kHour)}, {"MINBUY", -1.0},
                             {"VOLUME", -5}, {"QUOTETYPE", QuoteType}});
  };
  TVyxRecord* breach = row("A", "Q");
  // Same figures as the row before, so any difference in colour comes from the quote type N alone.
  TVyxRecord* none = row("N", "N");
  // The spread of 1.0 is under 1.5 and the volume is positive. ALLOWDBREACHTIME is left unset, so
  // the two hours of breach have no limit to exceed and stay plain.
  TVyxRecord* within = AddRow(fClassic, {{"FIRMID", "F1"}, {"SECBOARD", "B"}, {"SECCODE", "W"}, {"SPREAD", 1.0},
                                         {"SPREADLIMIT", 1.5}, {"VOLUME", 5},
                                         {"TOTALBREACHTIME", rtl::Variant::FromDate(2 * kHour)}});
  struct Case {
    TVyxRecord* row;
    const char* column;
    bool expect;
  };
  // MINBUY and VOLUME are both negative in the breaching row, yet only VOLUME is expected in
  // colour: the sign alone does not decide.
  const Case cases[] = {
      {breach, "SPREAD", true},           {breach, "TOTALBREACHTIME", true}, {breach, "MINBUY", false},
      {breach, "VOLUME", true},           {breach, "SPREADLIMIT", false},    {breach, "QUOTETYPE", false},
      {none, "SPREAD", false},            {none, "VOLUME", false},           {within, "SPREAD", false},
      {within, "VOLUME", false},          {within, "TOTALBREACHTIME", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Coloured(t, c.row, c.column), c.expect) << table::AsString(c.row, "SECCODE").toStdString() << "."
                                                      << c.column;
}

TEST_F(MMStats, BreachTimeCountsFromBeforeMidnightAndOnlyForBreachingRows) {
  MakeClassic(false);
  TMMStatsTable* t = fModule->MMStatsTable();
  // The clock stands at half past midnight, so a breach begun at 23.5 hours has lasted one hour
  // and one begun at a quarter past midnight has lasted a quarter of an hour.
  fModule->SetClock([] { return 46001 + 0.5 * kHour; });
  TVyxRecord* breaching = AddRow(fClassic, {{"FIRMID", "F1"}, {"SECBOARD", "B"}, {"SECCODE", "A"},
                                            {"BREACHFLAG", "Y"}, {"BREACHTIME0", rtl::Variant::FromDate(23.5 * kHour)}});
  TVyxRecord* quiet = AddRow(fClassic, {{"FIRMID", "F1"}, {"SECBOARD", "B"}, {"SECCODE", "Q"}, {"BREACHFLAG", "N"},
                                        {"BREACHTIME0", rtl::Variant::FromDate(23.5 * kHour)}});
  TVyxRecord* early = AddRow(fClassic, {{"FIRMID", "F1"}, {"SECBOARD", "B"}, {"SECCODE", "E"}, {"BREACHFLAG", "Y"},
                                        {"BREACHTIME0", rtl::Variant::FromDate(0.25 * kHour)}});
  // Attached after the rows are added, so it counts only what the timer makes the module write.
  MMFreezeWatch watch(fClassic);
  // The session timer brings the breach times up to date only while the data is.
  connection::TZarelSessionTimerBroadcast stale(false);
  fModule->HandleBroadcast(&stale);
  EXPECT_TRUE(breaching->GetIsNullN("TOTALBREACHTIME"));
  connection::TZarelSessionTimerBroadcast tick(true);
  fModule->HandleBroadcast(&tick);
  EXPECT_NEAR(table::AsTime(breaching, "TOTALBREACHTIME"), 1 * kHour, 1e-6) << "an hour, not minus 23";
  EXPECT_NEAR(table::AsTime(early, "TOTALBREACHTIME"), 0.25 * kHour, 1e-6);
  EXPECT_TRUE(quiet->GetIsNullN("TOTALBREACHTIME"));
  // One update each for the rows A and E; the row whose flag is N is not written at all.
  EXPECT_EQ(watch.Updates, 2);
  EXPECT_EQ(watch.UpdatesOutsideFreeze, 0) << "the rows are written inside the table's freeze";
  EXPECT_EQ(fClassic->Status(), table::mtsRegular) << "and the freeze is released";

  // At two in the morning the breach begun at 23.5 hours has lasted 2 - 23.5 + 24 = 2.5 hours. The
  // refresh passes only a spread, so the new breach time must come from the accessor.
  fModule->SetClock([] { return 46001 + 2 * kHour; });
  Refresh(t, breaching, {{"SPREAD", 3.0}});
  EXPECT_NEAR(table::AsTime(breaching, "TOTALBREACHTIME"), 2.5 * kHour, 1e-6) << "a refreshed row is brought up to now";
}

TEST_F(MMStats, NewerClassicRowsBreachWhenTheKeepTimeStandsStill) {
  MakeClassic(true);
  TMMStatsTable* t = fModule->MMStatsTable();
  EXPECT_EQ(t->cBreach, nullptr) << "the breach flag is ignored beside the newer columns";
  // BREACHFLAG is Y from the start, so a module that still read it could not pass the later check
  // that the breach ends.
  TVyxRecord* row = AddRow(fClassic, {{"FIRMID", "F1"}, {"SECBOARD", "B"}, {"SECCODE", "A"}, {"PROCESSED", "N"},
                                      {"UPDATETIME", rtl::Variant::FromDate(10 * kHour)}, {"BREACHFLAG", "Y"},
                                      {"LEFTKEEPTIME", rtl::Variant::FromDate(1 * kHour)}, {"FACTKEEPPERCENT", 50.0}});
  TVyxRecord* processed = AddRow(fClassic, {{"FIRMID", "F1"}, {"SECBOARD", "B"}, {"SECCODE", "P"}, {"PROCESSED", "Y"},
                                            {"UPDATETIME", rtl::Variant::FromDate(10 * kHour)},
                                            {"LEFTKEEPTIME", rtl::Variant::FromDate(1 * kHour)}});
  MMSignals& menu = fHost.fSignals;

  // The update time moves from 10 to 10.5 hours while the keep time stays at one hour: the firm
  // gained nothing in that half hour, so the row breaches.
  Refresh(t, row, {{"UPDATETIME", rtl::Variant::FromDate(10.5 * kHour)}});
  EXPECT_TRUE(table::AsBoolean(row, "SECBREACHED"));
  ASSERT_EQ(menu.Raised.size(), 1u);
  EXPECT_EQ(menu.Raised[0].Action, fModule->MMStats());
  EXPECT_EQ(menu.Raised[0].Row, row);
  EXPECT_FALSE(menu.Raised[0].Silent);
  EXPECT_TRUE(Coloured(t, row, "LEFTKEEPTIME"));
  EXPECT_TRUE(Coloured(t, row, "FACTKEEPPERCENT"));

  // Now the keep time falls from an hour to half an hour as the update time moves on, so the
  // breach ends and its event is withdrawn.
  Refresh(t, row, {{"UPDATETIME", rtl::Variant::FromDate(11 * kHour)},
                   {"LEFTKEEPTIME", rtl::Variant::FromDate(0.5 * kHour)}});
  EXPECT_FALSE(table::AsBoolean(row, "SECBREACHED", true));
  ASSERT_EQ(menu.Removed.size(), 1u);
  EXPECT_EQ(menu.Removed[0].Row, row);
  EXPECT_FALSE(menu.Removed[0].Silent) << "removed and forgotten";
  EXPECT_FALSE(Coloured(t, row, "LEFTKEEPTIME"));

  // The same step that put the first row in breach, tried on a row whose PROCESSED is Y.
  Refresh(t, processed, {{"UPDATETIME", rtl::Variant::FromDate(10.5 * kHour)}});
  EXPECT_FALSE(table::AsBoolean(processed, "SECBREACHED", true)) << "a processed row never breaches";
  EXPECT_EQ(menu.Raised.size(), 1u);

  // The keep time stays at half an hour while the update time goes from 11 to 12 hours, so the row
  // breaches again. Only the signal depends on the setting; SECBREACHED is still written.
  fSettings.fClassic.Enabled = false;
  Refresh(t, row, {{"UPDATETIME", rtl::Variant::FromDate(12 * kHour)}});
  EXPECT_TRUE(table::AsBoolean(row, "SECBREACHED")) << "the flag follows the rows without the signal";
  EXPECT_EQ(menu.Raised.size(), 1u) << "no signal while it is off";
}

TEST_F(MMStats, ExtendedCellsTakeTheFirstUsableLimit) {
  fModule->CreateAccessors(fSession.fManager.get());
  TMMStatsExtTable* t = fModule->MMStatsExtTable();
  ASSERT_TRUE(fModule->MMStatsExtAvailable());
  struct Case {
    bool currency;
    std::initializer_list<std::pair<const char*, rtl::Variant>> values;
    const char* column;
    bool expect;
  };
  // Null and zero both mean that there is no limit. In the first case MAXSPREADPERC2 is 0 and
  // MAXSPREADPERC1 is null, so the spread of 2.0 is held against MAXSPREADPERC, 1.5, and is
  // coloured. With MAXSPREADPERC2 at 3.0 the search ends there and 2.0 is within it.
  const rtl::Variant null;
  // The market decides which limits count. On equities MAXSPREADPERC2 is passed over, so 2.0 is
  // held against 3.0 and not 1.0. For volumes, the other side's minimum counts on the currency
  // market: 100 bought is enough for its own 50 but short of the 200 for selling, so it is
  // coloured. On equities 80 bought with its own minimum at 0 stays plain, whatever the selling
  // side asks.
  const Case cases[] = {
      {true, {{"CURRENTSPREADPERC", 2.0}, {"MAXSPREADPERC2", 0.0}, {"MAXSPREADPERC1", null}, {"MAXSPREADPERC", 1.5}},
       "CURRENTSPREADPERC", true},
      {true, {{"CURRENTSPREADPERC", 2.0}, {"MAXSPREADPERC2", 3.0}, {"MAXSPREADPERC", 1.5}}, "CURRENTSPREADPERC", false},
      {false, {{"CURRENTSPREADPERC", 2.0}, {"MAXSPREADPERC2", 1.0}, {"MAXSPREADPERC", 3.0}}, "CURRENTSPREADPERC", false},
      {false, {{"CURRENTSPREADPERC", 2.0}, {"MAXSPREADPERC", 0.0}}, "CURRENTSPREADPERC", false},
      {false, {{"CURRENTSPREADPERC1", 2.0}, {"MAXSPREADPERC1", 1.0}}, "CURRENTSPREADPERC1", true},
      {false, {{"TOTALBUYVOLUME", 80}, {"MINSPREADVOLUMEBUY", 100}}, "TOTALBUYVOLUME", true},
      {false, {{"TOTALSELLVOLUME", 120}, {"MINSPREADVOLUMESELL", 100}}, "TOTALSELLVOLUME", false},
      {false, {{"TOTALBUYVOLUME", 80}, {"MINSPREADVOLUMEBUY", 0}, {"MINSPREADVOLUMESELL", 200}}, "TOTALBUYVOLUME",
       false},
      {true, {{"TOTALBUYVOLUME", 100}, {"MINSPREADVOLUMEBUY", 50}, {"MINSPREADVOLUMESELL", 200}}, "TOTALBUYVOLUME",
       true},
      {true, {{"TOTALSELLVOLUME", 100}, {"MINSPREADVOLUMEBUY", 150}, {"MINSPREADVOLUMESELL", 0}}, "TOTALSELLVOLUME",
       true},
      {false, {{"FACTKEEPPERCENT1", 40.0}, {"SECBREACHED", true}}, "FACTKEEPPERCENT1", true},
      {false, {{"FACTKEEPPERCENT1", 40.0}, {"SECBREACHED", false}}, "FACTKEEPPERCENT1", false},
  };
  int no = 0;
  for (const Case& c : cases) {
    // The module asks for the markets through this function, so each case can change them without
    // new accessors. It has to be set before Format is called.
    fModule->SetSessionMarkets([&c] {
      return c.currency ? table::TVyxMarketTypes{table::mktCurrency} : table::TVyxMarketTypes{table::mktEquities};
    });
    TVyxRecord* row = fExt->NewRow(false);
    row->SetDataN(QStringLiteral("FIRMID"), QStringLiteral("F1"));
    row->SetDataN(QStringLiteral("SECBOARD"), QStringLiteral("B"));
    // A number of its own for each case keeps the rows apart, as the other identifying columns are
    // the same throughout.
    row->SetDataN(QStringLiteral("SECCODE"), QString::number(++no));
    row->SetDataN(QStringLiteral("SCHEMANAME"), QStringLiteral("KV"));
    // Columns a case does not name stay unset, so only the listed limits can take part in the
    // choice.
    for (const auto& [name, value] : c.values) row->SetDataN(QString::fromLatin1(name), value);
    fExt->Records()->Add(row);
    EXPECT_EQ(Coloured(t, row, c.column), c.expect) << "case " << no;
  }
}

TEST_F(MMStats, ExtendedRowsSignalOnlyWhileBreachedAndQuietlyFromTheCacheWithoutSound) {
  fModule->CreateAccessors(fSession.fManager.get());
  TMMStatsExtTable* t = fModule->MMStatsExtTable();
  TVyxRecord* row = AddRow(fExt, {{"FIRMID", "F1"}, {"SECBOARD", "B"}, {"SECCODE", "A"}, {"SCHEMANAME", "KV"},
                                  {"PROCESSED", "N"}, {"UPDATETIME", rtl::Variant::FromDate(10 * kHour)},
                                  {"LEFTKEEPTIME", rtl::Variant::FromDate(1 * kHour)}});
  MMSignals& menu = fHost.fSignals;
  // Half an hour passes with the keep time unchanged, as in the classic test, but the event must
  // be raised under MMStatsExt.
  Refresh(t, row, {{"UPDATETIME", rtl::Variant::FromDate(10.5 * kHour)}});
  ASSERT_EQ(menu.Raised.size(), 1u);
  EXPECT_EQ(menu.Raised[0].Action, fModule->MMStatsExt());
  EXPECT_TRUE(Coloured(t, row, "LEFTKEEPTIME"));

  foundation::HBSettings()->Profile()->SignalSettings().SoundOn = false;
  // The row is still in breach, so reading it back raises its event a second time, now silent
  // because the sound is off.
  t->RowChanged(nullptr, row, marketdata::urInsert, marketdata::umCache, 0);
  ASSERT_EQ(menu.Raised.size(), 2u);
  EXPECT_TRUE(menu.Raised[1].Silent) << "read back from the cache without sound";
  // These settings are not part of the fixture, so the change would otherwise last beyond this
  // test.
  foundation::HBSettings()->Profile()->SignalSettings().SoundOn = true;

  // SECBREACHED is true but UPDATETIME is unset, and the missing time wins: the event is removed,
  // not raised.
  TVyxRecord* stale = AddRow(fExt, {{"FIRMID", "F1"}, {"SECBOARD", "B"}, {"SECCODE", "S"}, {"SCHEMANAME", "KV"},
                                    {"SECBREACHED", true}});
  t->RowChanged(nullptr, stale, marketdata::urInsert, marketdata::umAfter, 0);
  ASSERT_EQ(menu.Removed.size(), 1u) << "without an update time the row's event goes";
  EXPECT_EQ(menu.Removed[0].Row, stale);
}

TEST(MMStatsWithoutTables, NothingIsBoundOrColoured) {
  EnsureFormsApplication();
  zyntest::SimulatedSession session;
  session.Start();
  TmdlMMStats module;
  // Nothing has added MM_STATS or EXT_MMSTATS to this session's store, so the accessors find no
  // table to bind to.
  module.CreateAccessors(session.fManager.get());
  EXPECT_FALSE(module.MMStatsExtAvailable());
  // The accessor object is there even without its table, so a caller has to ask Exists; a null
  // check would not tell.
  ASSERT_NE(module.MMStatsTable(), nullptr);
  EXPECT_FALSE(module.MMStatsTable()->Exists());
  // Has to return without harm when no table is bound.
  module.MMStatsTable()->UpdateBreachTime();
  // Freed while the session still runs, the same order that the fixture's TearDown keeps.
  module.FreeAccessors();
  session.Stop();
}

}  // namespace
}  // namespace edition
