// The main window's table observers on the refresh path: 3 packets, each one
// 10,000-row block of unsettled trades, one of negotiated deals and one of
// trades (30,000 rows of each table), decoded and applied through the
// client's packet handler with the observers wired to the three tables
// (every signal on: the received deals, urgent trades and trades of the
// signalled kinds counted, the settlement accounts, the deal's firm and the
// corporate intent computed on every new row), against the same packets
// without the observers. The observers' own work per new row (reading a few
// letters, the firm compared in place, constant texts written in place) is
// nearly free; what remains is the specified interfaces' share: the
// positions module's collateral account asked with the firm and account as
// values for every clearing-centre trade, and the user row found by its key
// for every deal that names a user.
// Target: ratio <= 1.25.

#include <benchmark/benchmark.h>

#include <QAction>
#include <QGuiApplication>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "connection/session/refresh_packets.h"
#include "controls/actions/display_actions.h"
#include "edition/edition_settings.h"
#include "edition/table_observers.h"
#include "foundation/application/signal_manager.h"
#include "marketdata/decoding/opened_tables.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/store/store_builder.h"
#include "ratio_reporter.h"
#include "refresh_blocks.h"
#include "support/description_builder.h"
#include "table/column.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "wire/data_block.h"
#include "wire/interface_model.h"

using namespace marketdata;
using mdtest::Field;
using sim::FieldType;

namespace {

constexpr int kPackets = 3;
constexpr int kBatch = 10'000;
// The first kStreamed tables of the description receive packets. Session relies on this when it
// matches messages to its tables array by index.
constexpr int kStreamed = 3;
const char* const kOwnFirm = "MC0001000000";

std::vector<sim::FieldDef> UsTradesFields() {
  return {Field("TRADENO", FieldType::Integer, 10, sim::kFieldKey), Field("BUYSELL", FieldType::Char, 1),
          Field("TYPE", FieldType::Char, 1), Field("STATUS", FieldType::Char, 1),
          Field("URGENCYFLAG", FieldType::Char, 1), Field("CONFIRMED", FieldType::Char, 1),
          Field("FIRMID", FieldType::Char, 12), Field("TRDACCID", FieldType::Char, 12),
          Field("CPFIRMID", FieldType::Char, 12), Field("SECBOARD", FieldType::Char, 4),
          Field("SECCODE", FieldType::Char, 12), Field("PRICE", FieldType::Float, 9),
          Field("BALANCE", FieldType::Integer, 8), Field("AMOUNT", FieldType::Fixed, 16, 0, 2),
          Field("SETTLEDATE", FieldType::Date, 8), Field("SETTLECODE", FieldType::Char, 12),
          Field("BANKID", FieldType::Char, 12), Field("SETTLETRDACCID", FieldType::Char, 12),
          Field("SETTLEBANKID", FieldType::Char, 12)};
}

std::vector<sim::FieldDef> NegdealsFields() {
  return {Field("DEALNO", FieldType::Integer, 10, sim::kFieldKey), Field("DEALTIME", FieldType::Time, 6),
          Field("STATUS", FieldType::Char, 1), Field("FIRMID", FieldType::Char, 12),
          Field("CPFIRMID", FieldType::Char, 12), Field("USERID", FieldType::Char, 12),
          Field("SECBOARD", FieldType::Char, 4), Field("SECCODE", FieldType::Char, 12),
          Field("BUYSELL", FieldType::Char, 1), Field("PRICE", FieldType::Float, 9),
          Field("QUANTITY", FieldType::Integer, 8), Field("MATCHREF", FieldType::Char, 10),
          Field("SETTLECODE", FieldType::Char, 12), Field("FROMFIRMID", FieldType::Char, 12)};
}

std::vector<sim::FieldDef> TradesFields() {
  return {Field("TRADENO", FieldType::Integer, 10, sim::kFieldKey), Field("ORDERNO", FieldType::Integer, 10),
          Field("SECBOARD", FieldType::Char, 4), Field("SECCODE", FieldType::Char, 12),
          Field("BUYSELL", FieldType::Char, 1), Field("TRADETYPE", FieldType::Char, 1),
          Field("DEPOSITINTENT", FieldType::Char, 1), Field("PRICE", FieldType::Float, 9),
          Field("QUANTITY", FieldType::Integer, 8), Field("VALUE", FieldType::Fixed, 14, 0, 2),
          Field("TRADETIME", FieldType::Time, 6), Field("ACCOUNT", FieldType::Char, 12),
          Field("FIRMID", FieldType::Char, 12), Field("SETTLEDATE", FieldType::Date, 8)};
}

// Ties one table's field list to the objects that carry it through a refresh. The pointers are
// borrowed: the Session holding this struct also holds the interface, store and list they come
// from.
struct Streamed {
  std::vector<sim::FieldDef> output;
  TZarelMessage* message = nullptr;
  table::TVyxTable* vyx = nullptr;
  TOpenedTable* opened = nullptr;
};

// Counts, as the signals menu would, without the menu.
struct CountingSignals : foundation::ISignalManager {
  bool AppendEvent(controls::TVyxBrowseAction*, foundation::TCaptionStyle, foundation::TSignalItemSettings*, int,
                   foundation::TSignalSeparator, bool) override {
    return true;
  }
  void DeleteEvent(controls::TVyxBrowseAction*) override {}
  // Only counts. Refresh later reads Signalled to prove that the observers really ran.
  void SignalEvent(controls::TVyxBrowseAction*, table::TVyxRecord*, bool) override { ++Signalled; }
  void RemoveEvent(controls::TVyxBrowseAction*, table::TVyxRecord*, bool) override { ++Removed; }
  void ClearEvents(controls::TVyxBrowseAction*) override {}
  void ClearEvents() override {}
  int64_t Signalled = 0, Removed = 0;
};

// Declared ahead because BenchHost refers to a Session while Session holds a BenchHost. The two
// BenchHost members that need its full definition are therefore defined after Session.
struct Session;

// The main window as the observers see it: every action accessible, every signal on.
class BenchHost : public edition::ITableObserversHost {
public:
  explicit BenchHost(Session& S);
  QAction* MainAction(const QString& Code) override {
    auto it = fActions.find(Code);
    return it == fActions.end() ? nullptr : it->second.get();
  }
  bool ActionAccessible(QAction*) override { return true; }
  void CheckActionPresence(QAction*, bool) override {}
  TZarelMessage* FindTable(const QString& Name) override;
  TZarelMessage* FindTransaction(const QString&) override { return nullptr; }
  QString FirmID() override { return QString::fromLatin1(kOwnFirm); }
  edition::TKVSignalSettings* SignalSettings() override { return &fSettings; }
  foundation::ISignalManager* SignalManager() override { return &Signals; }
  void SignalManagerBeginUpdate() override {}
  // A constant, so that observer work depending on the clock is the same in every run.
  rtl::TDateTime SystemDateTime() override { return 46083.42; }
  void PostToMainWindow(uint32_t) override {}
  bool IsReportable(table::TVyxRecord*) override { return true; }
  bool ReportsMarked() override { return false; }
  // Returns a copy of one prepared value whatever the arguments, so the measurement includes the
  // cost of the call and its variants but no real account search.
  rtl::Variant CpCollateralAccount(const rtl::Variant&, const rtl::Variant&) override { return fCollateral; }
  risk::TTrdAccTable* TrdAccs() override { return nullptr; }
  bool FormatParamValue(const QString&, const table::TVyxParams*, const QString&, QString&) override { return false; }

  CountingSignals Signals;

private:
  Session& fSession;
  edition::TKVSignalSettings fSettings;
  std::map<QString, std::unique_ptr<QAction>> fActions;
  rtl::Variant fCollateral{QStringLiteral("SIMCOLL01")};
};

// One client session in miniature: interface, store, opened tables, packet handler and, if asked
// for, the observers. Parts and BenchHost keep references to the Session itself, so it must stay
// at one address, and Refresh creates it on the heap.
struct Session {
  rtl::Ref<mdtest::SelfHost> host{new mdtest::SelfHost};
  std::unique_ptr<TZarelIface> iface;
  table::VyxPtr<table::TVyxStore> store;
  TTableList list;
  Streamed tables[kStreamed];
  struct Parts : connection::TNullRefreshClientParts {
    explicit Parts(Session& S) : s(S) {}
    // Reads iface at the time of the call. The parts member is built before the constructor body
    // loads the interface, so a pointer taken at construction would be null.
    TZarelIface* Iface() override { return s.iface.get(); }
    Session& s;
  } parts{*this};
  connection::TNullRefreshBookkeeping bookkeeping;
  std::unique_ptr<connection::TRefreshPacketHandler> packets;
  std::unique_ptr<BenchHost> observersHost;
  std::unique_ptr<edition::TTableObservers> observers;

  explicit Session(bool Observed) {
    // Numbers the stores, so that each Session in the run gets a store name of its own.
    static int stores = 0;
    tables[0].output = UsTradesFields();
    tables[1].output = NegdealsFields();
    tables[2].output = TradesFields();
    sim::InterfaceDef d;
    d.Name = "BENCH";
    int i = 0;
    // The names must stand in the same order as the tables array filled above, since i pairs them
    // here and the index m pairs them again in the loop below.
    for (const char* name : {"USTRADES", "NEGDEALS", "TRADES"})
      d.Tables.push_back(mdtest::Table(name, tables[i++].output, sim::kTableUpdateable));
    // Comes after the streamed tables, so its index 3 is not below kStreamed. It gets a store
    // table but is not opened for packets.
    d.Tables.push_back(mdtest::Table("USERS", {Field("USERID", FieldType::Char, 12, sim::kFieldKey),
                                               Field("FIRMID", FieldType::Char, 12)}));
    iface = mdtest::Load(d, 3, nullptr, host.get());
    store.reset(new table::TVyxStore(QStringLiteral("TableObserversBench%1").arg(++stores)));
    // Creates a store table for every message, then records and opens only the streamed ones. The
    // handle is the table's index, 0 to 2.
    for (int m = 0; m < iface->Tables()->Count(); ++m) {
      TZarelMessage* message = iface->Tables()->GetMessage(m);
      table::TVyxTable* vyx = TStoreBuilder::CreateVyxTable(*message, message->Name(), message->Output(), store.get());
      if (m < kStreamed) {
        Streamed& t = tables[m];
        t.message = message;
        t.vyx = vyx;
        t.opened = list.Add(message->Name(), QString(), QString(), message);
        t.opened->SetStatus(tosOpened);
        t.opened->SetHandle(m);
      }
    }
    // The trades' computed column, as the configuration adds it.
    tables[2].vyx->Columns()->Add(QStringLiteral("CORPINTENT"), table::dtBoolean);
    table::TVyxTable* users = store->Tables()->FindTable(QStringLiteral("USERS"));
    // The ids SIMUSER0 to SIMUSER9 are the ones CellFor writes into USERID, so a deal that names a
    // user finds a row here. They are inserted before the observers exist and so cause them no
    // work.
    for (int u = 0; u < 10; ++u) users->Insert({QStringLiteral("SIMUSER%1").arg(u), QStringLiteral("MC000%1000000").arg(u)});
    packets = std::make_unique<connection::TRefreshPacketHandler>(
        connection::TRefreshPacketNeighbours{parts, bookkeeping, &list});
    // Comes last because the observers look up columns and actions: the three tables, the
    // CORPINTENT column and the host's actions must exist before FindColumns runs. The plain
    // session skips only this step, so the two runs differ in nothing else.
    if (Observed) {
      observersHost = std::make_unique<BenchHost>(*this);
      observers = std::make_unique<edition::TTableObservers>(*observersHost);
      observers->InitializeDataHandlers(store.get());
      observers->FindColumns(store.get());
    }
  }
  ~Session() {
    // The order matters. The observers let go of the store's tables first, then the packet handler
    // goes, then the messages are reset, and only then is the store released. The interface, a
    // member declared before the store, lives until after this body because the messages belong to
    // it.
    if (observers) observers->Detach();
    observers.reset();
    packets.reset();
    for (int i = 0; i < iface->Tables()->Count(); ++i) iface->Tables()->GetMessage(i)->Reset();
    store.reset();
  }
};

BenchHost::BenchHost(Session& S) : fSession(S) {
  // Pairs each action code with the table it shows. Three of the five codes share USTRADES, so one
  // unsettled trade may concern several signals.
  for (auto [code, name] : {std::pair{"ReceivedNegdeals", "NEGDEALS"}, std::pair{"USTrades", "USTRADES"},
                            std::pair{"MarginCalls", "USTRADES"}, std::pair{"NonConfirmedTrades", "USTRADES"},
                            std::pair{"Trades", "TRADES"}}) {
    auto action = std::make_unique<controls::TVyxBrowseAction>();
    action->setObjectName(QString::fromLatin1(code));
    action->SetTable(QString::fromLatin1(name));
    // The move assignment happens only after both operands are evaluated, so reading the name from
    // action in the same statement is sound. The key equals the code set above, which is what
    // MainAction looks up.
    fActions[action->objectName()] = std::move(action);
  }
  for (auto* item : {fSettings.SignalNegdeals, fSettings.SignalUsTrades, fSettings.SignalMgnCalls,
                     fSettings.SignalNonConf, fSettings.SignalSystemTrades, fSettings.SignalNegdealTrades})
    item->Enabled = true;
}

TZarelMessage* BenchHost::FindTable(const QString& Name) { return fSession.iface->Tables()->FindMessage(Name); }

sim::Cell CellFor(const sim::FieldDef& F, int I) {
  switch (F.Type) {
    case FieldType::Integer: return F.Size < 4 ? std::to_string(1 + I % 9) : std::to_string(100 + I % 1000);
    case FieldType::Float: return "1" + std::to_string(I % 90) + ".25";
    case FieldType::Fixed: return std::to_string(1000 + I) + ".50";
    case FieldType::Time: return std::string("101500");
    case FieldType::Date: return std::string("20240105");
    default:
      // Half the deals are addressed to the firm and waiting, half the
      // unsettled trades urgent, settled through the clearing centre every
      // other row; the trades of every kind and intent.
      if (F.Name == "CPFIRMID") return std::string(I % 2 ? kOwnFirm : "MC0002000000");
      if (F.Name == "FIRMID") return std::string(I % 2 ? "MC0002000000" : kOwnFirm);
      // Every third row leaves the user empty, so both paths are taken. The others name one of the
      // ten seeded users; I = 14 gives SIMUSER4.
      if (F.Name == "USERID") return I % 3 ? "SIMUSER" + std::to_string(I % 10) : std::string();
      if (F.Name == "STATUS") return std::string(I % 4 ? "O" : "M");
      if (F.Name == "URGENCYFLAG") return std::string(I % 2 ? "Y" : "N");
      if (F.Name == "CONFIRMED") return std::string(I % 5 ? "Y" : "N");
      if (F.Name == "TYPE") return std::string(I % 7 ? "N" : "D");
      if (F.Name == "SETTLECODE") return std::string(I % 2 ? "Y0" : "T0");
      // Picks one letter by position and makes a string of length one: I = 8 gives index 2, "T".
      if (F.Name == "TRADETYPE") return std::string(1, "NGTIPX"[I % 6]);
      // The third choice is a blank, so a third of the trades carry no intent letter.
      if (F.Name == "DEPOSITINTENT") return std::string(1, "IR "[I % 3]);
      if (F.Name == "BUYSELL") return std::string(I % 2 ? "B" : "S");
      // SETTLETRDACCID has to arrive empty: Refresh takes a filled value in the store as proof
      // that the observers computed it.
      if (F.Name == "SETTLETRDACCID" || F.Name == "SETTLEBANKID" || F.Name == "FROMFIRMID") return std::string();
      if (F.Name == "SECBOARD") return std::string("SMST");
      if (F.Name == "SECCODE") return "SEC" + std::to_string(I % 50);
      // The fallback yields a name such as "ACC3" for ACCOUNT with I = 100. It is at least four
      // characters long, so a one-character field needs its own line above, as the present ones
      // have.
      return F.Name.substr(0, 3) + std::to_string(I % 97);
  }
}

// Each packet one block of each streamed table, the keys counting up.
std::vector<QByteArray> Packets(const Session& S) {
  std::vector<QByteArray> out;
  for (int p = 0; p < kPackets; ++p) {
    // The first keys are 1, 10001 and 20001, so the packets never overlap and their rows are
    // inserts rather than updates.
    const int64_t first = int64_t(p) * kBatch + 1;
    std::vector<std::string> blocks;
    for (const Streamed& t : S.tables) blocks.push_back(benchdata::RefreshBlock(t, first, kBatch, CellFor));
    const std::string packet = sim::EncodePacket(blocks);
    // Copies the bytes with an explicit length, so zero bytes inside the packet survive and the
    // local string may go away.
    out.emplace_back(packet.data(), qsizetype(packet.size()));
  }
  return out;
}

// Shared by both benchmarks so that they time exactly the same steps. Each iteration starts from a
// new session, since replaying the packets into a filled store would measure updates instead of
// new rows.
void Refresh(benchmark::State& State, bool Observed) {
  const char* error = nullptr;
  for (auto _ : State) {
    State.PauseTiming();
    auto session = std::make_unique<Session>(Observed);
    std::vector<QByteArray> packets = Packets(*session);
    State.ResumeTiming();
    for (int p = 0; p < kPackets; ++p) {
      // The packet takes over the bytes, so each prepared buffer serves once; they are encoded
      // anew for the next iteration while the timing is paused.
      connection::TRefreshPacket packet(std::move(packets[size_t(p)]), true);
      session->packets->HandleRefreshPacket(packet);
    }
    // Kept inside the timing so that work held back while the tables were locked is charged to the
    // run that caused it.
    session->iface->UnlockTables();
    State.PauseTiming();
    // Each streamed table must hold 3 * 10,000 = 30,000 rows, otherwise the time would describe a
    // smaller job.
    for (const Streamed& t : session->tables)
      if (t.vyx->Records()->Count() != kPackets * kBatch) error = "rows lost";
    if (Observed) {
      // Checks two separate effects, a settlement account filled in the store and at least one
      // signal counted. Without them a session whose observers were not wired up would look
      // impressively fast.
      table::TVyxRecord* trade = session->tables[0].vyx->Records()->GetRecord(1);
      if (trade->GetIsNullN(QStringLiteral("SETTLETRDACCID")) || session->observersHost->Signals.Signalled == 0)
        error = "the observers did not see the rows";
    }
    session.reset();
    State.ResumeTiming();
  }
  // A failed check is reported after the loop and marks the run as failed, so its time is not
  // taken for a result.
  if (error) State.SkipWithError(error);
  // One iteration counts 3 * 10,000 * 3 = 90,000 rows over the three tables.
  State.SetItemsProcessed(int64_t(State.iterations()) * kPackets * kBatch * kStreamed);
}

void BM_RefreshWithObservers(benchmark::State& State) { Refresh(State, true); }
void BM_RefreshPlain(benchmark::State& State) { Refresh(State, false); }

}  // namespace

// The machine is shared: the median of five runs of each stands for it.
BENCHMARK(BM_RefreshWithObservers)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true);
// The iteration and repetition counts here become part of the benchmark's name, and the names
// looked up in main must change with them.
BENCHMARK(BM_RefreshPlain)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
  // The observers find the main window's actions, which need a GUI application.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt keeps a reference to the count and may change it, so it gets a variable of its own that
  // lives as long as the application. With a count of 1 it sees only the program name, and the
  // benchmark flags stay untouched for RunAndReport.
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  return bench::RunAndReport(argc, argv, [](const bench::TimesReporter& R) {
    const char* ours = "BM_RefreshWithObservers/iterations:3/repeats:5";
    const char* peer = "BM_RefreshPlain/iterations:3/repeats:5";
    // The ratio needs both results, so nothing is printed when a benchmark filter leaves one of
    // them out.
    if (R.Has(ours) && R.Has(peer))
      std::printf("%-60s %6.2f  (target <= 1.25)\n", (std::string(ours) + " / " + peer).c_str(),
                  R.Time(ours) / R.Time(peer));
  });
}
