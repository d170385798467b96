// The main window's table observers without a window: a small market whose
// tables are bound to a store made here, a host that records what the
// observers ask and post, and rows fed through the wired observers at each
// moment and reason.
#include <gtest/gtest.h>


#include <atomic>
#include <map>
#include <set>

#include "connection/session/client_factory.h"
#include "connection/session/facade.h"
#include "controls/actions/display_actions.h"
#include "edition/edition_settings.h"
#include "edition/table_observers.h"
#include "forms/forms_test_helpers.h"
#include "edition_program_kit.h"
#include "edition/edition_texts.h"
#include "foundation/settings/user_documents.h"
#include "foundation/text/message_catalogue.h"
#include "kept_job_answers.h"
#include "transactions/transactions_test_kit.h"
#include "windows/base_browse.h"
#include "windows/signals.h"
#include "foundation/application/signal_manager.h"
#include "marketdata/description/fields.h"
#include "marketdata/render/cell_formatters.h"
#include "marketdata/valuesets/value_sets.h"
#include "risk/trading/risk_tables.h"
#include "rtl/date_time.h"
#include "support/description_builder.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/table_helpers.h"

namespace edition {
namespace observers_test {
namespace {

using marketdata::TUpdateMoment;
using marketdata::TUpdateReason;
using marketdata::TZarelMessage;
using marketdata::umAfter;
using marketdata::umBefore;
using marketdata::umCache;
using marketdata::urInsert;
using marketdata::urUpdate;
using sim::FieldType;
using table::TVyxRecord;

// Passed as the Flags of the described fields that identify a row; Bind joins the names of fields
// flagged mffKey into the table's primary key.
constexpr int kKey = sim::kFieldKey;
// Host::FirmID answers this firm, so a deal whose CPFIRMID equals it is one addressed to us.
const QString kOwnFirm = QStringLiteral("MC0001000000");
const QString kOtherFirm = QStringLiteral("MC0002000000");

QString L(const char* Text) { return QString::fromLatin1(Text); }

// What the signal manager was told, by action code: rows waiting (not
// silent) and rows counted.
class RecordingSignals : public foundation::ISignalManager {
public:
  // Accepts the registration without recording it; the tests look at which rows are signalled, not
  // at how the items are laid out.
  bool AppendEvent(controls::TVyxBrowseAction*, foundation::TCaptionStyle, foundation::TSignalItemSettings*, int,
                   foundation::TSignalSeparator, bool) override {
    return true;
  }
  void DeleteEvent(controls::TVyxBrowseAction*) override {}
  // Rows are kept in sets by pointer, so signalling the same row twice still counts once. A silent
  // signal reaches Counted but not Waiting, which is how the tests tell a quiet row from one that
  // lights the item.
  void SignalEvent(controls::TVyxBrowseAction* Action, TVyxRecord* Row, bool Silent) override {
    Counted[Action->objectName()].insert(Row);
    if (!Silent) Waiting[Action->objectName()].insert(Row);
  }
  // The row stops waiting in either case but stays counted unless Forget is set. A test that sees
  // Count fall back to 0 after an update therefore also proves that the observers asked for the
  // row to be forgotten.
  void RemoveEvent(controls::TVyxBrowseAction* Action, TVyxRecord* Row, bool Forget) override {
    Waiting[Action->objectName()].erase(Row);
    if (Forget) Counted[Action->objectName()].erase(Row);
  }
  // Clearing records nothing here; tests start afresh by assigning a new object to host.Menu.
  void ClearEvents(controls::TVyxBrowseAction*) override {}
  void ClearEvents() override {}

  // Looking up a code that was never signalled creates an empty set and gives 0, which is why this
  // method and Lit cannot be const.
  int Count(const char* Code) { return int(Counted[L(Code)].size()); }
  int Lit(const char* Code) { return int(Waiting[L(Code)].size()); }

  // The row pointers serve as identities and are not dereferenced here, so a set may keep a
  // pointer without owning the row.
  std::map<QString, std::set<TVyxRecord*>> Counted, Waiting;
};

// The market: the observed tables with the columns the rules read, the
// users and trading accounts they look up, and the formatted transactions.
struct Market {
  Market() {
    // The order of the columns below matters: Bind creates the store's columns in field order, and
    // the fixture's Insert fills them by position. Moving or inserting a column here shifts the
    // values in the tests that insert into that table.
    sim::InterfaceDef d;
    // Shorthands for the field kinds used below: c is text with a chosen width and optional flags,
    // n is an integer key of width 9, t is a time.
    auto c = [](const char* Name, int Size, int Flags = 0) { return mdtest::Field(Name, FieldType::Char, Size, Flags); };
    auto n = [](const char* Name) { return mdtest::Field(Name, FieldType::Integer, 9, kKey); };
    auto t = [](const char* Name) { return mdtest::Field(Name, FieldType::Time, 6); };
    d.Tables.push_back(mdtest::Table("NEGDEALS", {n("DEALNO"), c("STATUS", 1), c("USERID", 12), c("CPFIRMID", 12),
                                                  c("FROMFIRMID", 12)}));
    // Insert calls on this table list their values in this order: number, urgency, status, type,
    // confirmation, firm, settlement code, trading account, settlement account, bank. Later
    // columns may be left off the end of the list.
    d.Tables.push_back(mdtest::Table(
        "USTRADES", {n("TRADENO"), c("URGENCYFLAG", 1), c("STATUS", 1), c("TYPE", 1), c("CONFIRMED", 1),
                     c("FIRMID", 12), c("SETTLECODE", 12), c("TRDACCID", 12), c("SETTLETRDACCID", 12), c("BANKID", 12),
                     c("SETTLEBANKID", 12), c("DEPACCID", 20), c("FIRMUSE", 1)}));
    d.Tables.push_back(
        mdtest::Table("TRADES", {n("TRADENO"), c("TRADETYPE", 1), c("BUYSELL", 1), c("DEPOSITINTENT", 1)}));
    d.Tables.push_back(mdtest::Table("TRADETIME", {n("EVENTNO"), c("TYPE", 1), c("STATUS", 1), t("TIME")}));
    d.Tables.push_back(mdtest::Table("AUCTSTATS", {c("SECBOARD", 4, kKey), c("SECCODE", 12, kKey), c("PERIOD", 1, kKey),
                                                   c("STATUS", 1), t("STARTTIME")}));
    d.Tables.push_back(mdtest::Table("USERS", {c("USERID", 12, kKey), c("FIRMID", 12)}));
    d.Tables.push_back(mdtest::Table("TRDACC", {c("TRDACCID", 12, kKey), c("FIRMID", 12, kKey), c("BANKACCID", 12),
                                                c("DEPACCID", 20), c("FIRMUSE", 1)}));
    d.Tables.push_back(mdtest::Table("TRANSFERS", {n("TRANSFERNO"), c("TRANINFO", 200)}));
    // Unlike TRANSFERS this table has no TRANINFO, which gives the transfer information test a
    // table that lacks the column.
    d.Tables.push_back(mdtest::Table("TRANSFERORDERS", {n("TRANSFERNO"), c("STATUS", 1)}));
    d.Tables.push_back(mdtest::Table("INDEXES", {c("INDEXCODE", 12, kKey)}));
    // ORDER carries PRICE and PRICEYIELDENTERTYPE besides the broker reference, while NEGDEAL has
    // the reference alone, so the formatter tests can tell the two sorts of formatter apart.
    d.Transactions.push_back(mdtest::Transaction(
        "ORDER", {c("BROKERREF", 20), mdtest::Field("PRICE", FieldType::Fixed, 12, 0, 4), c("PRICEYIELDENTERTYPE", 1)}));
    d.Transactions.push_back(mdtest::Transaction("NEGDEAL", {c("BROKERREF", 20)}));
    iface = mdtest::Load(d, 3, &sets);
    // The fixture builds a new Market for each test, so a running number gives each store of the
    // process its own name, starting with TableObservers1.
    static std::atomic<int> stores{0};
    store.reset(new table::TVyxStore(QStringLiteral("TableObservers%1").arg(++stores)));
    // Binding has to wait for both the loaded description and the store, since Bind links a
    // message of the one to a table of the other.
    for (int i = 0; i < iface->Tables()->Count(); ++i) Bind(iface->Tables()->GetMessage(i));
    // The computed column the terminal adds to its trades.
    Table("TRADES")->Columns()->Add(QStringLiteral("CORPINTENT"), table::dtBoolean);
  }

  // Makes the store's table for a message and links both levels: message to table and field to
  // column. The observers and the fixture can then go from a message to its rows. Since columns
  // are added in field order to a new table, field i and column i are the same datum.
  void Bind(TZarelMessage* Message) {
    table::TVyxTable* t = store->Tables()->Add(Message->Name());
    Message->SetVyxTable(t);
    QStringList key;
    for (int i = 0; i < Message->Output()->Count(); ++i) {
      marketdata::TZarelField* f = Message->Output()->GetField(i);
      table::TVyxColumn* col = t->Columns()->Add(f->Name(), f->VyxDataType());
      col->SetLength(f->Size());
      f->SetVyxColumn(col);
      // Key names are gathered in field order: AUCTSTATS gets the key SECBOARD,SECCODE,PERIOD and
      // NEGDEALS just DEALNO.
      if (f->Flags().Contains(marketdata::mffKey)) key << f->Name();
    }
    t->SetPrimaryKey(key.join(QLatin1Char(',')));
  }

  TZarelMessage* Message(const char* Name) const { return iface->Tables()->FindMessage(L(Name)); }
  table::TVyxTable* Table(const char* Name) const { return store->Tables()->FindTable(L(Name)); }

  // Declared before iface, which is loaded with its address, so the value sets are destroyed after
  // the description.
  marketdata::TValueSets sets;
  std::unique_ptr<marketdata::TZarelIface> iface;
  table::VyxPtr<table::TVyxStore> store;
};

// Plays the main window for the observers. Questions are answered from the public fields, which a
// test changes before feeding a row, and what the observers ask or post is recorded in the other
// fields for checking afterwards.
class Host : public ITableObserversHost {
public:
  explicit Host(Market& aMarket) : fMarket(aMarket) {
    // Codes and tables are not one to one: USTrades, MarginCalls and NonConfirmedTrades all show
    // USTRADES, so that table is reached through three actions and must still be observed once.
    for (auto [code, table] : {std::pair{"ReceivedNegdeals", "NEGDEALS"}, std::pair{"USTrades", "USTRADES"},
                               std::pair{"MarginCalls", "USTRADES"}, std::pair{"NonConfirmedTrades", "USTRADES"},
                               std::pair{"Trades", "TRADES"}, std::pair{"Indexes", "INDEXES"},
                               std::pair{"TradeTime", "TRADETIME"}, std::pair{"AuctStatsMoneyMarket", "AUCTSTATS"},
                               std::pair{"Transfers", "TRANSFERS"}, std::pair{"TransferOrders", "TRANSFERORDERS"}}) {
      auto action = std::make_unique<controls::TVyxBrowseAction>();
      // The object name is what RecordingSignals files its rows under and what ActionAccessible
      // looks up, so it has to equal the code.
      action->setObjectName(L(code));
      action->SetTable(L(table));
      fActions[L(code)] = std::move(action);
    }
    // A plain QAction with no table behind it; the tests follow its presence through
    // CheckActionPresence.
    auto info = std::make_unique<QAction>();
    info->setObjectName(QStringLiteral("TransferInfo"));
    fActions[info->objectName()] = std::move(info);
    // The signals these tests rely on start enabled, so a test needs to switch off just what it
    // wants silent.
    for (auto* item : {Signals.SignalNegdeals, Signals.SignalUsTrades, Signals.SignalMgnCalls, Signals.SignalNonConf,
                       Signals.SignalSystemTrades, Signals.SignalNegdealTrades, Signals.SignalMMAucts})
      item->Enabled = true;
    Signals.Replay = false;
  }

  // An unknown code gives nullptr rather than an empty action.
  QAction* MainAction(const QString& Code) override {
    auto it = fActions.find(Code);
    return it == fActions.end() ? nullptr : it->second.get();
  }
  bool ActionAccessible(QAction* Action) override { return !Inaccessible.contains(Action->objectName()); }
  // The last answer for an action wins, so a test that wants to see a new one clears Presence
  // first.
  void CheckActionPresence(QAction* Action, bool Present) override { Presence[Action->objectName()] = Present; }
  TZarelMessage* FindTable(const QString& Name) override { return fMarket.iface->Tables()->FindMessage(Name); }
  TZarelMessage* FindTransaction(const QString& Name) override {
    return fMarket.iface->Transactions()->FindMessage(Name);
  }
  QString FirmID() override { return kOwnFirm; }
  TKVSignalSettings* SignalSettings() override { return &Signals; }
  foundation::ISignalManager* SignalManager() override { return &Menu; }
  void SignalManagerBeginUpdate() override { ++Batches; }
  rtl::TDateTime SystemDateTime() override { return Now; }
  void PostToMainWindow(uint32_t Msg) override { Posted.push_back(Msg); }
  bool IsReportable(TVyxRecord*) override { return Reportable; }
  bool ReportsMarked() override { return Marked; }
  // Returns a fixed account and notes the arguments as firm/account. A test can check with it both
  // what was asked and how many times, for example MC0001000000/SIMTA01 once.
  rtl::Variant CpCollateralAccount(const rtl::Variant& FirmID, const rtl::Variant& TradingAccount) override {
    Collateral << rtl::VarToStr(FirmID) + L("/") + rtl::VarToStr(TradingAccount);
    return QStringLiteral("COLL01");
  }
  risk::TTrdAccTable* TrdAccs() override { return Accounts; }
  bool FormatParamValue(const QString& TransName, const table::TVyxParams*, const QString& Name,
                        QString& Text) override {
    // False leaves Text untouched and means the host has no value of its own for this parameter.
    // For BROKERREF the answer contains the transaction name, so a test can see which transaction
    // the formatter passed on.
    if (Name != QLatin1String("BROKERREF")) return false;
    Text = TransName + L(":ref");
    return true;
  }

  TKVSignalSettings Signals;
  RecordingSignals Menu;
  QSet<QString> Inaccessible;
  std::map<QString, bool> Presence;
  std::vector<uint32_t> Posted;
  QStringList Collateral;
  // The clock stands still at 10:00 unless a test moves it, so a start at 10:10 is exactly ten
  // minutes away however long the test runs.
  rtl::TDateTime Now = rtl::EncodeDate(2026, 3, 2) + rtl::EncodeTime(10, 0, 0, 0);
  bool Reportable = true;
  bool Marked = false;
  int Batches = 0;
  // Null until a test supplies an accessor. The host does not own it, so the test must reset it
  // before the accessor goes.
  risk::TTrdAccTable* Accounts = nullptr;

private:
  Market& fMarket;
  // Owns the actions that MainAction hands out as raw pointers; they live as long as the host.
  std::map<QString, std::unique_ptr<QAction>> fActions;
};

// Each test gets its own market, host and observers, already wired and with their columns found,
// and drives them through Insert and Update as the data side would.
class TableObservers : public ::testing::Test {
protected:
  // The comma expression makes sure the application exists before Host creates its actions. The
  // market is already built by then, as it is the earlier member.
  TableObservers() : host((EnsureFormsApplication(), market)), observers(host) {
    // First the observers are attached to the tables, then the columns are looked up in the same
    // store. Both calls are needed before rows are fed.
    observers.InitializeDataHandlers(market.store.get());
    observers.FindColumns(market.store.get());
  }

  // A new row of the table through its observers: before, stored, after
  // (or once from the cache).
  TVyxRecord* Insert(const char* Table, std::vector<rtl::Variant> Values, bool FromCache = false) {
    // Values are matched to columns by position, and a short list leaves the remaining columns
    // unset. The returned pointer refers to the row now held by the table, so a test can go on to
    // update it.
    TZarelMessage* message = market.Message(Table);
    table::TVyxTable* table = message->VyxTable();
    table::VyxPtr<TVyxRecord> fresh(table->NewRow(true));
    // An empty Variant is skipped, so the column stays as NewRow left it. That is how a test
    // leaves a value for the observers to compute.
    for (size_t i = 0; i < Values.size(); ++i)
      if (!Values[i].IsEmpty()) fresh->SetDataI(int(i), Values[i]);
    // Taken before fresh is moved into the table, because fresh no longer holds the row
    // afterwards.
    TVyxRecord* row = fresh.get();
    // A cached row is stored first and announced once with umCache; it never passes through
    // umBefore or umAfter.
    if (FromCache) {
      table->Records()->Add(std::move(fresh));
      message->NotifyObservers(row, urInsert, umCache, 0);
      return row;
    }
    // At this moment the row is filled but not yet in the table, so observers can still complete
    // its columns before it is stored.
    message->NotifyObservers(row, urInsert, umBefore, 0);
    table->Records()->Add(std::move(fresh));
    message->NotifyObservers(row, urInsert, umAfter, 0);
    return row;
  }
  // An update of one column through the observers.
  void Update(const char* Table, TVyxRecord* Row, const char* Column, const rtl::Variant& Value) {
    TZarelMessage* message = market.Message(Table);
    Row->Edit();
    Row->SetDataN(L(Column), Value);
    message->NotifyObservers(Row, urUpdate, umBefore, 0);
    Row->Post();
    message->NotifyObservers(Row, urUpdate, umAfter, 0);
  }

  // The order of the members matters: host keeps a reference to market and observers one to host,
  // so they are built in this order and destroyed in reverse.
  Market market;
  Host host;
  TTableObservers observers;
};

// ---- Wiring ----

TEST_F(TableObservers, EachTableIsObservedOnceAndOnlyWhileItsActionIsAccessible) {
  // The expected list also fixes the order of the tables, and USTRADES is in it once although
  // three actions lead to it.
  std::vector<QString> names;
  for (TZarelMessage* m : observers.ObservedTables()) names.push_back(m->Name());
  EXPECT_EQ(names, (std::vector<QString>{L("NEGDEALS"), L("USTRADES"), L("INDEXES"), L("TRADES"), L("TRADETIME"),
                                         L("AUCTSTATS")}));
  for (TZarelMessage* m : observers.ObservedTables()) EXPECT_EQ(m->Observers().size(), 1u) << m->Name().toStdString();

  // A second connection replaces the observers; inaccessible actions wire nothing,
  // but the unsettled trades stay watched while any of their three windows is open to the user.
  host.Inaccessible = {L("ReceivedNegdeals"), L("USTrades"), L("MarginCalls"), L("Trades"), L("TradeTime")};
  observers.InitializeDataHandlers(market.store.get());
  names.clear();
  for (TZarelMessage* m : observers.ObservedTables()) names.push_back(m->Name());
  EXPECT_EQ(names, (std::vector<QString>{L("USTRADES"), L("INDEXES"), L("AUCTSTATS")}));
  EXPECT_TRUE(market.Message("NEGDEALS")->Observers().empty());
  // Still one observer after the second initialization, so the earlier one was replaced and not
  // joined by another.
  EXPECT_EQ(market.Message("USTRADES")->Observers().size(), 1u);
  // With the last of the three actions barred too, nothing is left that needs the unsettled
  // trades.
  host.Inaccessible << L("NonConfirmedTrades");
  observers.InitializeDataHandlers(market.store.get());
  EXPECT_TRUE(market.Message("USTRADES")->Observers().empty());
}

TEST_F(TableObservers, AnActionWhoseTableTheDescriptionLacksWiresNothing) {
  // An action may name a table the description lacks, or be null itself. Both must pass without
  // adding to the observed tables.
  auto stray = std::make_unique<controls::TVyxBrowseAction>();
  stray->SetTable(QStringLiteral("NO_SUCH_TABLE"));
  const size_t before = observers.ObservedTables().size();
  observers.ObserveTable(stray.get(), nullptr, nullptr);
  observers.ObserveTableAuto(stray.get(), nullptr, true);
  observers.ObserveTable(nullptr, nullptr, nullptr);
  EXPECT_EQ(observers.ObservedTables().size(), before);
}

TEST_F(TableObservers, RefreshPredicatesFollowTheirSignals) {
  // Asks whether any observer of the table wants it kept refreshed. The answer is computed at the
  // moment of the call, so changing a signal takes effect without wiring the tables again.
  auto required = [this](const char* Table) { return market.Message(Table)->ObserversRequireRefresh(0); };
  // Everything on: every observed table stays refreshed; the schedule always,
  // the indexes never.
  for (const char* t : {"NEGDEALS", "USTRADES", "TRADES", "TRADETIME", "AUCTSTATS"}) EXPECT_TRUE(required(t)) << t;
  EXPECT_FALSE(required("INDEXES"));

  // Goes through the whole signal list rather than the named items, so that no signal can keep a
  // table refreshed in the checks that follow.
  for (int i = 0; i < host.Signals.Signals.Count(); ++i) host.Signals.Signals.GetItem(i)->Enabled = false;
  for (const char* t : {"NEGDEALS", "USTRADES", "TRADES", "AUCTSTATS"}) EXPECT_FALSE(required(t)) << t;
  EXPECT_TRUE(required("TRADETIME"));

  // Each signal alone keeps its table refreshed; a marked report row keeps the unsettled trades.
  struct One {
    // Pairs a signal with the table it should keep refreshed. Three signals map to USTRADES and
    // two to TRADES, and any one of them has to be enough.
    foundation::TSignalItemSettings* Item;
    const char* Table;
  };
  const One ones[] = {{host.Signals.SignalNegdeals, "NEGDEALS"},    {host.Signals.SignalUsTrades, "USTRADES"},
                      {host.Signals.SignalMgnCalls, "USTRADES"},    {host.Signals.SignalNonConf, "USTRADES"},
                      {host.Signals.SignalSystemTrades, "TRADES"},  {host.Signals.SignalNegdealTrades, "TRADES"},
                      {host.Signals.SignalMMAucts, "AUCTSTATS"}};
  for (const One& one : ones) {
    one.Item->Enabled = true;
    EXPECT_TRUE(required(one.Table)) << one.Table;
    // Switched off again so that the next signal is tested alone.
    one.Item->Enabled = false;
  }
  // All signals are off here, so the marked report is the sole reason left to refresh USTRADES.
  host.Marked = true;
  EXPECT_TRUE(required("USTRADES"));
}

// ---- Received negotiated deals ----

TEST_F(TableObservers, AReceivedDealRaisesTheCounterAndItsMatchLowersIt) {
  // Status O, another user and our firm as counterparty make this a deal waiting for our answer.
  TVyxRecord* deal = Insert("NEGDEALS", {1, L("O"), L("SIMTRADER02"), kOwnFirm, L("")});
  EXPECT_EQ(host.Menu.Count("ReceivedNegdeals"), 1);
  EXPECT_EQ(host.Menu.Lit("ReceivedNegdeals"), 1);
  // The signal manager's batch was opened at least once; the exact number is left free.
  EXPECT_GT(host.Batches, 0);
  // Status M ends the wait. Both figures return to 0, so the row is forgotten and not merely
  // marked as seen.
  Update("NEGDEALS", deal, "STATUS", L("M"));
  EXPECT_EQ(host.Menu.Count("ReceivedNegdeals"), 0);
  EXPECT_EQ(host.Menu.Lit("ReceivedNegdeals"), 0);

  // A deal addressed to another firm, or with the signal off, counts nothing.
  Insert("NEGDEALS", {2, L("O"), L("SIMTRADER01"), kOtherFirm, L("")});
  host.Signals.SignalNegdeals->Enabled = false;
  Insert("NEGDEALS", {3, L("O"), L("SIMTRADER02"), kOwnFirm, L("")});
  EXPECT_EQ(host.Menu.Count("ReceivedNegdeals"), 0);
}

TEST_F(TableObservers, RowsFromTheCacheSignalSilentlyUnlessReplayIsOn) {
  // Lit is the number of rows expected to be waiting. The counted number is expected to be 1 in
  // every case, whether the row is silent or not.
  struct Case {
    const char* Table;
    bool Replay;
    const char* Action;
    int Lit;
  };
  // Trades from the cache are silent whatever Replay says.
  const Case cases[] = {{"NEGDEALS", false, "ReceivedNegdeals", 0}, {"NEGDEALS", true, "ReceivedNegdeals", 1},
                        {"USTRADES", false, "USTrades", 0},         {"USTRADES", true, "USTrades", 1},
                        {"TRADES", false, "Trades", 0},             {"TRADES", true, "Trades", 0}};
  int no = 100;
  for (const Case& c : cases) {
    // Assigned in place, so the pointer that SignalManager gives out stays valid while the rows of
    // the previous case disappear.
    host.Menu = {};
    host.Signals.Replay = c.Replay;
    const QString table = L(c.Table);
    if (table == QLatin1String("NEGDEALS"))
      Insert(c.Table, {++no, L("O"), L("SIMTRADER02"), kOwnFirm, L("")}, true);
    else if (table == QLatin1String("USTRADES"))
      Insert(c.Table, {++no, L("Y"), L("A"), L("R"), L("Y"), kOwnFirm, L("T0")}, true);
    else
      Insert(c.Table, {++no, L("N"), L("B"), L("")}, true);
    EXPECT_EQ(host.Menu.Count(c.Action), 1) << c.Table << c.Replay;
    EXPECT_EQ(host.Menu.Lit(c.Action), c.Lit) << c.Table << c.Replay;
  }
}

TEST_F(TableObservers, ANewDealGetsTheFirmItComesFrom) {
  // The observers look up the sender's firm in USERS, so this row must be there before the deals
  // arrive.
  market.Table("USERS")->Insert({L("SIMTRADER07"), L("MC0007000000")});
  struct Case {
    rtl::Variant User;
    QString CpFirm;
    QString From;
  };
  const Case cases[] = {
      // Our own deal to another firm, sent without a user: from us.
      {rtl::Variant(), kOtherFirm, kOwnFirm},
      // A known user's deal: from that user's firm.
      {L("SIMTRADER07"), kOwnFirm, L("MC0007000000")},
      {L("SIMTRADER07"), kOtherFirm, L("MC0007000000")},
      // An unknown user, or no user on a deal to us: left as it came.
      {L("NOSUCHUSER"), kOwnFirm, L("")},
      {rtl::Variant(), kOwnFirm, L("")},
  };
  int no = 10;
  for (const Case& c : cases) {
    // FROMFIRMID is passed empty; whatever is read back afterwards was filled in by the observers
    // during the insert.
    TVyxRecord* row = Insert("NEGDEALS", {++no, L("M"), c.User, c.CpFirm, rtl::Variant()});
    EXPECT_EQ(table::AsString(row, L("FROMFIRMID")), c.From) << rtl::VarToStr(c.User).toStdString();
  }
}

// ---- Unsettled trades ----

TEST_F(TableObservers, UnsettledTradesGoToTheirWindowsSignal) {
  // Each row gives the fields the rule reads and the single action that should count the trade,
  // with nullptr when none should.
  struct Case {
    const char* Urgency;
    const char* Status;
    const char* Type;
    const char* Confirmed;
    bool Reportable;
    const char* Counted;  // the action that counts the trade, or none
  };
  // The order of the rules shows where two could apply: an urgent trade of type D would be a
  // margin call, but with Confirmed N it goes to NonConfirmedTrades instead. A closing status such
  // as W outranks even that, as the last row shows.
  const Case cases[] = {
      {"Y", "A", "R", "Y", true, "USTrades"},
      {"Y", "A", "R", "Y", false, nullptr},  // not reportable
      {"N", "A", "R", "Y", true, nullptr},   // not urgent
      {"Y", "A", "D", "Y", true, "MarginCalls"},
      {"Y", "A", "D", "Y", false, "MarginCalls"},  // margin calls need no report
      {"Y", "C", "R", "Y", true, nullptr},         // settled, matched or withdrawn: forgotten
      {"Y", "M", "D", "Y", true, nullptr},
      {"Y", "W", "R", "Y", true, nullptr},
      {"N", "A", "R", "N", true, "NonConfirmedTrades"},
      {"Y", "A", "D", "N", true, "NonConfirmedTrades"},
      {"N", "W", "R", "N", true, nullptr},
  };
  int no = 0;
  for (const Case& c : cases) {
    host.Menu = {};
    host.Reportable = c.Reportable;
    Insert("USTRADES", {++no, L(c.Urgency), L(c.Status), L(c.Type), L(c.Confirmed), kOwnFirm, L("T0")});
    // The sum over the three actions catches a trade counted in the wrong window or in two windows
    // at once, which a check of the expected action alone would miss.
    int total = 0;
    for (const char* action : {"USTrades", "MarginCalls", "NonConfirmedTrades"}) {
      total += host.Menu.Count(action);
      if (c.Counted && L(c.Counted) == L(action)) {
        EXPECT_EQ(host.Menu.Count(action), 1) << no;
      }
    }
    EXPECT_EQ(total, c.Counted ? 1 : 0) << no;
  }
}

TEST_F(TableObservers, ATradeToConfirmCountsOnItsInsertOnlyAndLeavesWhenConfirmed) {
  TVyxRecord* trade = Insert("USTRADES", {1, L("N"), L("A"), L("R"), L("N"), kOwnFirm, L("T0")});
  EXPECT_EQ(host.Menu.Count("NonConfirmedTrades"), 1);
  // Emptied so that a signal raised by the following update could not be mistaken for the one from
  // the insert.
  host.Menu = {};
  Update("USTRADES", trade, "STATUS", L("B"));
  EXPECT_EQ(host.Menu.Count("NonConfirmedTrades"), 0);
  // The reset above also dropped the row, so it is put back by hand. Without it the count would be
  // 0 before the confirmation and its removal could not be seen.
  host.Menu.Counted[L("NonConfirmedTrades")].insert(trade);
  Update("USTRADES", trade, "CONFIRMED", L("Y"));
  EXPECT_EQ(host.Menu.Count("NonConfirmedTrades"), 0);
}

TEST_F(TableObservers, ANewUnsettledTradeGetsItsSettlementAccountAndBank) {
  // Settlement code Y0 takes the account from CpCollateralAccount and a fixed bank. The settlement
  // account is passed empty and the settlement bank left off, so both values read below come from
  // the observers.
  TVyxRecord* y = Insert("USTRADES", {1, L("N"), L("A"), L("R"), L("Y"), kOwnFirm, L("Y0"), L("SIMTA01"),
                                      rtl::Variant(), L("SIMBANK")});
  EXPECT_EQ(table::AsString(y, L("SETTLETRDACCID")), L("COLL01"));
  EXPECT_EQ(table::AsString(y, L("SETTLEBANKID")), risk::BANKID_Tp);
  EXPECT_EQ(host.Collateral, QStringList{kOwnFirm + L("/SIMTA01")});

  // With T0 the trade settles on its own account and bank, both copied from the row itself.
  TVyxRecord* t = Insert("USTRADES", {2, L("N"), L("A"), L("R"), L("Y"), kOwnFirm, L("T0"), L("SIMTA01"),
                                      rtl::Variant(), L("SIMBANK")});
  EXPECT_EQ(table::AsString(t, L("SETTLETRDACCID")), L("SIMTA01"));
  EXPECT_EQ(table::AsString(t, L("SETTLEBANKID")), L("SIMBANK"));
  // Still the one request made for the Y0 trade: T0 does not ask for a collateral account.
  EXPECT_EQ(host.Collateral.size(), 1);

  // An update computes nothing.
  Update("USTRADES", t, "SETTLECODE", L("Y1"));
  EXPECT_EQ(table::AsString(t, L("SETTLETRDACCID")), L("SIMTA01"));
}

TEST_F(TableObservers, ANewUnsettledTradeCopiesItsTradingAccountsDepositoryAccount) {
  table::TVyxTable* accounts = market.Table("TRDACC");
  // The values follow the TRDACC columns: account, firm, bank account, depository account, firm
  // use. The last two are what the new trade should receive.
  accounts->Insert({L("SIMTA01"), kOwnFirm, L("SIMBANK"), L("DEPO-01"), L("U")});
  // The positions module's accessor, over a facade of this store.
  struct Rights : connection::IFacadeRights {
    bool RoleKnown() override { return true; }
  } rights;
  test::KeptJobAnswers answers;
  // Declared after answers, which it points to, so the scope ends before the answers are
  // destroyed.
  const connection::TScopedConnectionPrompts prompts(&answers);
  // The thread maker returns an empty pointer: the accessor needs a manager over the store but no
  // connection.
  auto factory = std::make_unique<connection::TIvraClientFactory>(
      [](rtl::Ref<foundation::IPostMessageListener>) -> std::shared_ptr<connection::TZynThread> { return {}; });
  auto manager = connection::ComposeIvraManager(nullptr, market.store.get(), std::move(factory), nullptr, rights);
  // Reads the same TRDACC table that was filled above, so the lookup finds the account by the
  // trade's account and firm.
  auto helper = table::CreateHelper<risk::TTrdAccTable>(manager.get(), accounts, nullptr);
  host.Accounts = helper.get();
  TVyxRecord* found = Insert("USTRADES", {1, L("N"), L("A"), L("R"), L("Y"), kOwnFirm, L("T0"), L("SIMTA01")});
  EXPECT_EQ(table::AsString(found, L("DEPACCID")), L("DEPO-01"));
  EXPECT_EQ(table::AsString(found, L("FIRMUSE")), L("U"));
  // SIMTA99 has no row in TRDACC. The trade is still stored, with its depository account left
  // null.
  TVyxRecord* missing = Insert("USTRADES", {2, L("N"), L("A"), L("R"), L("Y"), kOwnFirm, L("T0"), L("SIMTA99")});
  EXPECT_TRUE(missing->GetIsNullN(L("DEPACCID")));
  // The helper is destroyed when this body ends, before the fixture's host and observers, so the
  // host must not keep a pointer to it.
  host.Accounts = nullptr;
}

// ---- Trades ----

TEST_F(TableObservers, NewTradesSignalByTheirKind) {
  struct Case {
    const char* Type;
    bool NegdealTrades, SystemTrades;
    int Counted;
  };
  const Case cases[] = {{"N", true, false, 1}, {"N", false, true, 0}, {"I", true, false, 1}, {"P", true, false, 1},
                        {"G", false, true, 1}, {"G", true, false, 0}, {"T", false, true, 1}, {"X", true, true, 0},
                        {"", true, true, 0}};
  int no = 0;
  for (const Case& c : cases) {
    host.Menu = {};
    host.Signals.SignalNegdealTrades->Enabled = c.NegdealTrades;
    host.Signals.SignalSystemTrades->Enabled = c.SystemTrades;
    TVyxRecord* row = Insert("TRADES", {++no, L(c.Type), L("B"), L("")});
    EXPECT_EQ(host.Menu.Count("Trades"), c.Counted) << c.Type;
    // An update of a trade never signals.
    host.Menu = {};
    Update("TRADES", row, "BUYSELL", L("S"));
    EXPECT_EQ(host.Menu.Count("Trades"), 0);
  }
}

TEST_F(TableObservers, ANewTradeKnowsWhetherItIsACorporateIntent) {
  struct Case {
    const char* Intent;
    const char* Side;
    bool Corporate;
  };
  const Case cases[] = {{"I", "S", true}, {"R", "B", true}, {"I", "B", false},
                        {"R", "S", false}, {"", "S", false}, {"X", "B", false}};
  int no = 0;
  for (const Case& c : cases) {
    TVyxRecord* row = Insert("TRADES", {++no, L("N"), L(c.Side), L(c.Intent)});
    // The computed column must hold a value even when the answer is no; reading it as a boolean
    // alone would not show whether false was written.
    ASSERT_FALSE(row->GetIsNullN(L("CORPINTENT"))) << c.Intent << c.Side;
    EXPECT_EQ(table::AsBoolean(row, L("CORPINTENT")), c.Corporate) << c.Intent << c.Side;
  }
}

// ---- Auction starts ----

TEST(AuctionStart, WholeMinutesCountAcrossMidnight) {
  const rtl::TDateTime day = rtl::EncodeDate(2026, 3, 2);
  auto at = [](int H, int M, int S) { return rtl::EncodeTime(H, M, S, 0); };
  struct Case {
    rtl::TDateTime Now, Moment;
    int64_t Minutes;
  };
  // Seconds are cut off, not rounded: from 10:00:00 to 10:14:59 is 14 minutes. The distance has no
  // sign, so 9:46 seen from 10:00 is 14 as well.
  const Case cases[] = {
      {day + at(10, 0, 0), at(10, 14, 59), 14},
      {day + at(10, 0, 0), at(10, 15, 0), 15},
      {day + at(10, 0, 0), at(9, 46, 0), 14},
      // A time of day just after midnight is minutes away from a clock just before it.
      {day + at(23, 55, 0), at(0, 5, 0), 10},
      {day + at(0, 3, 0), at(23, 58, 0), 5},
      // Full date-times compare as they are.
      {day + at(23, 55, 0), day + 1 + at(0, 5, 0), 10},
      {day + at(23, 55, 0), day + at(0, 5, 0), 1430},
  };
  // Cases that are close across midnight as bare times give the short way round: 23:55 to 0:05 is
  // 10. With full dates on the same day the identical times are 23 hours 50 minutes apart, hence
  // 1430.
  for (const Case& c : cases) EXPECT_EQ(WholeMinutesBetween(c.Now, c.Moment), c.Minutes) << c.Now << " " << c.Moment;
}

TEST_F(TableObservers, ADarkPoolEventBecomingLivePostsItsStartOnce) {
  // Ten minutes after the host's clock, inside the span in which a live event announces its start.
  const rtl::TDateTime soon = rtl::EncodeTime(10, 10, 0, 0);
  TVyxRecord* event = Insert("TRADETIME", {1, L("y"), L("N"), rtl::VarFromDateTime(soon)});
  // Near enough in time but with status N, so the insert posts nothing. The later change to L is
  // what triggers the message.
  EXPECT_TRUE(host.Posted.empty());
  Update("TRADETIME", event, "STATUS", L("L"));
  EXPECT_EQ(host.Posted, std::vector<uint32_t>{kMsgDpAuctionStart});
  // Still live: nothing more.
  Update("TRADETIME", event, "STATUS", L("L"));
  EXPECT_EQ(host.Posted.size(), 1u);
}

TEST_F(TableObservers, ScheduleEventsPostByKindStateAndTime) {
  struct Case {
    const char* Type;
    const char* Status;
    int Hour, Minute;
    rtl::TDateTime Now;
    bool Posts;
  };
  const rtl::TDateTime ten = rtl::EncodeDate(2026, 3, 2) + rtl::EncodeTime(10, 0, 0, 0);
  const rtl::TDateTime lateEvening = rtl::EncodeDate(2026, 3, 2) + rtl::EncodeTime(23, 55, 0, 0);
  // The limit lies between 14 and 15 whole minutes, and a start ten minutes past still posts. From
  // 23:55, 0:05 is 10 minutes away and posts, while 0:15 is 20 and does not.
  const Case cases[] = {
      {"y", "L", 10, 14, ten, true},       {"y", "L", 10, 15, ten, false},
      {"y", "L", 9, 50, ten, true},        {"j", "L", 10, 5, ten, false},
      {"y", "N", 10, 5, ten, false},       {"y", "L", 0, 5, lateEvening, true},
      {"y", "L", 0, 15, lateEvening, false},
  };
  int no = 0;
  for (const Case& c : cases) {
    host.Posted.clear();
    // Set before the insert because the observers read the clock while they handle the row.
    host.Now = c.Now;
    Insert("TRADETIME", {++no, L(c.Type), L(c.Status), rtl::VarFromDateTime(rtl::EncodeTime(c.Hour, c.Minute, 0, 0))});
    EXPECT_EQ(!host.Posted.empty(), c.Posts) << no;
  }
}

TEST_F(TableObservers, AMoneyMarketAuctionPostsItsStartWhenInsertedNearIt) {
  struct Case {
    const char* Period;
    const char* Status;
    int Minutes;  // from now to the start
    bool Posts;
  };
  // Period K is required, and the start must be less than 15 whole minutes away. Statuses H and N
  // hold the message back, whereas A and an empty status let it through.
  const Case cases[] = {{"K", "A", 10, true},  {"K", "A", 14, true}, {"K", "A", 15, false}, {"K", "A", 20, false},
                        {"K", "H", 10, false}, {"K", "N", 10, false}, {"O", "A", 10, false}, {"K", "", 10, true}};
  int no = 0;
  for (const Case& c : cases) {
    host.Posted.clear();
    // Works as an offset because the host's clock stands at 10:00; values have to stay below 60.
    const rtl::TDateTime start = rtl::EncodeTime(10, c.Minutes, 0, 0);
    // The running number goes into SECCODE, part of the key, so the auctions do not collide in the
    // table.
    Insert("AUCTSTATS", {L("SIMM"), L("SEC%1").arg(++no), L(c.Period), L(c.Status), rtl::VarFromDateTime(start)});
    // Compares the whole list, so a second message or a different one fails the case as well.
    EXPECT_EQ(host.Posted == std::vector<uint32_t>{kMsgMMAuctionStart}, c.Posts) << no;
  }
  // Just after midnight, with the clock just before it.
  host.Posted.clear();
  // From 23:52 to 0:02 is ten minutes across midnight, although the start is a bare time of day
  // without a date.
  host.Now = rtl::EncodeDate(2026, 3, 2) + rtl::EncodeTime(23, 52, 0, 0);
  TVyxRecord* row = Insert("AUCTSTATS", {L("SIMM"), L("NIGHT"), L("K"), L("A"),
                                         rtl::VarFromDateTime(rtl::EncodeTime(0, 2, 0, 0))});
  EXPECT_EQ(host.Posted, std::vector<uint32_t>{kMsgMMAuctionStart});
  // An update of a known auction posts nothing.
  host.Posted.clear();
  Update("AUCTSTATS", row, "STATUS", L("B"));
  EXPECT_TRUE(host.Posted.empty());
}

TEST_F(TableObservers, RowsOfAnotherStoreOrBeforeTheColumnsAreFoundAreLeftAlone) {
  // Drops what the fixture's setup had found. The deal and the auction below have the values that
  // raise a signal and post a start in the tests above.
  observers.Clear();
  TVyxRecord* deal = Insert("NEGDEALS", {1, L("O"), rtl::Variant(), kOwnFirm, rtl::Variant()});
  Insert("AUCTSTATS", {L("SIMM"), L("SEC1"), L("K"), L("A"), rtl::VarFromDateTime(rtl::EncodeTime(10, 5, 0, 0))});
  EXPECT_EQ(host.Menu.Count("ReceivedNegdeals"), 0);
  EXPECT_TRUE(host.Posted.empty());
  EXPECT_TRUE(deal->GetIsNullN(L("FROMFIRMID")));
}

// ---- Formatters ----

TEST_F(TableObservers, FormattersGoOnTheNamedTransactionsAndTables) {
  TZarelMessage* order = market.iface->Transactions()->FindMessage(L("ORDER"));
  TZarelMessage* negdeal = market.iface->Transactions()->FindMessage(L("NEGDEAL"));
  // ORDER: the broker reference and the price-yield formatters; NEGDEAL the first only.
  EXPECT_EQ(order->ValueFormatters().size(), 2u);
  EXPECT_EQ(negdeal->ValueFormatters().size(), 1u);
  // A second connection adds none again.
  observers.InitializeDataHandlers(market.store.get());
  EXPECT_EQ(order->ValueFormatters().size(), 2u);

  table::TVyxParams params;
  QString text = L("      PLAIN");
  marketdata::TZarelField* ref = order->Input()->FindField(L("BROKERREF"));
  // Called directly with the formatter's full arguments. The starting text is overwritten by the
  // host's answer, which names NEGDEAL and so proves that the transaction's own name was passed
  // on.
  negdeal->ValueFormatters()[0]->FormatValue(negdeal, ref, rtl::Variant(), 0, &params, text);
  EXPECT_EQ(text, L("NEGDEAL:ref"));

  // Fixes the size of both lists, so adding or removing a transaction there has to be matched
  // here.
  EXPECT_EQ(TTableObservers::BrokerRefTransactions().size(), 22);
  EXPECT_EQ(TTableObservers::PriceYieldTransactions().size(), 6);
}

TEST_F(TableObservers, APriceEnteredAsYieldIsSentWithTwoDecimals) {
  TZarelMessage* order = market.iface->Transactions()->FindMessage(L("ORDER"));
  marketdata::TZarelField* price = order->Input()->FindField(L("PRICE"));
  marketdata::TZarelField* ref = order->Input()->FindField(L("BROKERREF"));
  const rtl::Variant value(12.345);
  // A marker that no formatting would produce. When it is still there afterwards, the formatter
  // left the text alone.
  const QString asSent = L("keep");
  struct Case {
    const char* Kind;  // nullptr: no PRICEYIELDENTERTYPE
    marketdata::TZarelField* Field;
    bool TwoDecimals;
  };
  // Two decimals need both conditions at once: the kind Y and the PRICE field. The missing
  // parameter is a case of its own, because the formatter must cope with not finding it.
  const Case cases[] = {{"Y", price, true}, {"P", price, false}, {nullptr, price, false}, {"Y", ref, false}};
  for (const Case& c : cases) {
    table::TVyxParams params;
    if (c.Kind) params.Add(L("PRICEYIELDENTERTYPE"), L(c.Kind));
    QString text = asSent;
    TTableObservers::FormatPriceYield(order, c.Field, value, 4, &params, text);
    // The expected text comes from the field's own formatting of 12.345 with 2 decimals, although
    // the call passes 4.
    EXPECT_EQ(text, c.TwoDecimals ? price->FormatValue(value, 2) : asSent) << (c.Kind ? c.Kind : "none");
  }
}

TEST_F(TableObservers, TransferInformationIsPresentOnlyWhereATableCarriesIt) {
  table::TVyxColumn* info = market.Table("TRANSFERS")->Columns()->Find(L("TRANINFO"));
  // The wiring in the fixture replaced the column's formatter with the multiline one, and the
  // action was reported present for the same reason.
  EXPECT_NE(dynamic_cast<marketdata::TMultilineFormatter*>(info->Formatter().get()), nullptr);
  EXPECT_TRUE(host.Presence[L("TransferInfo")]);

  host.Presence.clear();
  // Runs again for the transfer orders alone, whose table has no TRANINFO, so the action is
  // reported absent.
  observers.AddTranInfoFormatters({host.MainAction(L("TransferOrders"))}, market.store.get());
  EXPECT_FALSE(host.Presence[L("TransferInfo")]);
  EXPECT_EQ(host.Presence.count(L("TransferInfo")), 1u);
}

// ---- In the running program ----

// The edition's main window logged on to the simulated market as SIMTRADER01
// of MC0001000000, under the edition's own settings (whose profile carries
// the signals), with the positions module the program makes.
class TableObserversInTheProgram : public ::testing::Test {
protected:
  void SetUp() override {
    // The edition's table windows and texts come with the program's resources.
    fPreviousResources = foundation::MainBplInstance;
    // Set before the texts and windows are created, which take their resources from this module.
    // It is a global, so the previous value is kept for TearDown.
    foundation::MainBplInstance = &foundation::FoundationResources();
    EnsureFormsApplication();
    marketdata::ApplyEditionStoreSettings();
    InitEditionTexts();
    // Made before the window kit starts and released after it finishes, so the window has the
    // positions module for its whole life.
    Positions = std::make_unique<TmdlPositions>();
    Positions->CompleteCreation();
    Kit.Markets = {table::mktEquities};
    Kit.MakeWindow = [](shell::TMainWindowNeighbours Neighbours) -> std::unique_ptr<shell::TfmBaseMain> {
      return forms::CreateForm<TfmMain>(std::move(Neighbours));
    };
    Kit.Start();
    // The kit's folder is known once it has started; using it here gives the edition's settings
    // the same place as the kit's own.
    Settings.SetFolder(Kit.Settings().Folder());
    Settings.GetGlobals()->SetConfirmQuit(true);
    foundation::OnGetSettings = [this] { return static_cast<foundation::TZarelSettingsManager*>(&Settings); };
    // The frozen clock keeps distances to auction starts fixed, and with market activity stopped
    // the deal counters move only through what a test sends.
    Kit.Sim().Scenario("clock 2026-03-02T10:00:00 frozen\nactivity stop");
    // A failed logon is fatal here, so the test body does not run; TearDown still does.
    ASSERT_TRUE(Kit.Logon()) << Kit.Reports.join(u'\n').toStdString();
    Kit.Window->show();
  }
  void TearDown() override {
    Kit.Finish();
    Positions.reset();
    foundation::MainBplInstance = fPreviousResources;
  }

  // A deal of 4 SIMA at 101.00 on SMNG, as another terminal sends it: the
  // fields of NEGDEAL in their order and widths.
  static std::string Deal(const char* Side, const char* Account, const char* CpFirm) {
    // Widths are fixed and fields have no separators, so the receiver finds each by its offset;
    // the whole text is 162 characters. The price 000010100 stands for 101.00, its last two digits
    // being the decimals.
    const std::pair<const char*, int> layout[] = {{"SMNG", 4}, {"SIMA", 12}, {Side, 1}, {Account, 12}, {CpFirm, 12},
                                                  {"000010100", 9}, {"0000000004", 10}, {"", 10}, {"T0", 12},
                                                  {"", 12}, {"", 20}, {"", 12}, {"", 12}, {"", 12}, {"", 12}};
    std::string text;
    for (const auto& [value, size] : layout) {
      std::string field = value;
      // Pads with blanks up to the width. A longer value would be cut, which keeps the following
      // fields at their offsets.
      field.resize(size_t(size), ' ');
      text += field;
    }
    return text;
  }

  // Null when the code has no browse action, the window has no signal manager or the manager has
  // no such item, so callers check it first.
  windows::TSignalItem* Item(const char* Code) {
    auto* action = qobject_cast<controls::TVyxBrowseAction*>(Kit.Window->MainAction(L(Code)));
    return action && Kit.Window->SignalManagerObject() ? Kit.Window->SignalManagerObject()->FindItem(action) : nullptr;
  }

  TKVSettingsManager Settings{false};
  const foundation::IResourceModule* fPreviousResources = nullptr;
  std::unique_ptr<TmdlPositions> Positions;
  mwtest::MainWindowKit Kit;
};

TEST_F(TableObserversInTheProgram, AReceivedDealRaisesTheSignalsCounterAndItsMatchLowersIt) {
  windows::TSignalItem* received = Item("ReceivedNegdeals");
  ASSERT_NE(received, nullptr);
  EXPECT_EQ(received->Position, 100);
  // The deals the market's other firms have sent the firm count once they
  // arrive, with no window open.
  ASSERT_TRUE(zyntest::WaitUntil([received] { return received->EverSignalled.Count() > 0; }));
  // The simulated market already has deals for the firm, so the checks below compare against these
  // figures and not against 0 and 1.
  const int counted = received->EverSignalled.Count();
  const int waiting = received->CurrentActive.Count();

  std::string reply;
  // Another firm's trader buys and names our firm as counterparty, which makes the deal one we
  // have received.
  ASSERT_EQ(Kit.Sim().ExecAs("SIMTRADER02", "NEGDEAL", Deal("B", "SIMTA0000002", "MC0001000000"), &reply), 0) << reply;
  ASSERT_TRUE(zyntest::WaitUntil([&] { return received->EverSignalled.Count() == counted + 1; }));
  EXPECT_EQ(received->CurrentActive.Count(), waiting + 1);

  // The firm answers it on its terms: both deals match and the counter goes back.
  ASSERT_EQ(Kit.Sim().ExecAs("SIMTRADER01", "NEGDEAL", Deal("S", "SIMTA0000001", "MC0002000000"), &reply), 0) << reply;
  EXPECT_TRUE(zyntest::WaitUntil([&] { return received->EverSignalled.Count() == counted; }));
  EXPECT_EQ(received->CurrentActive.Count(), waiting);
}

TEST_F(TableObserversInTheProgram, ADarkPoolAuctionStartingInTenMinutesOpensItsWindowOnce) {
  // Answers the notice with OK and records it; a modal notice would otherwise hold up the test.
  txtest::ModalScript notice{forms::mrOk};
  // The window may already have browse frames, so the check is for one more than before.
  const qsizetype before = Kit.Window->findChildren<windows::TfrBaseBrowse*>().size();
  std::string reply;
  // The argument 0010 sets the start ten minutes ahead, within the span that posts the message.
  ASSERT_EQ(Kit.Sim().ExecAs("SIMTRADER01", "SIM_DPAUCTION_START", "0010", &reply), 0) << reply;
  // Waits for both effects, since the window and the notice need not appear together.
  ASSERT_TRUE(zyntest::WaitUntil(
      [&] { return Kit.Window->findChildren<windows::TfrBaseBrowse*>().size() > before && !notice.Shown.empty(); }));
  // The schedule goes on refreshing: the live event opens nothing more.
  zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(1500));
  const QList<windows::TfrBaseBrowse*> opened = Kit.Window->findChildren<windows::TfrBaseBrowse*>();
  EXPECT_EQ(opened.size(), before + 1);
  // A fatal check, because the next line reads the first notice.
  ASSERT_EQ(notice.Shown.size(), 1u);
  EXPECT_EQ(notice.Shown[0].Text, foundation::ConstText(L("DpAuctionStart")));
}

}  // namespace
}  // namespace observers_test
}  // namespace edition
