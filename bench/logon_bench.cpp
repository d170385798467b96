// Logon to an open session of the simulated library: connect, the store built
// from the interface description, MARKETS and BOARDS loaded, a board selection,
// and the disconnect. Ours: the client with its worker thread and the logon
// store (configuration applied, every described table created, user data).
// Peer: the same library calls made directly on this thread, the description
// read by the description decoder alone and the two tables' blocks decoded by
// the data-block decoder into their bare tables.
// Target: ours within 2 times the peer. Ratios (ours / peer) print at the end.
// The counter store_ms is the store's share of ours: building the whole
// configured store (every described and configured table, their columns,
// lookups and renderers, the enumeration tables) is nearly all of a logon, and
// most of it is the table library's change notifications while tables and
// columns are made and the previous store's are freed; the rest of a logon
// (worker, connect, two loads, board selection, disconnect) stays near the peer.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <dlfcn.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "connection/session/logon_store.h"
#include "connection/session/session_prompts.h"
#include "connection/session/client.h"
#include "connection/library/job_runner.h"
#include "connection/library/worker_thread.h"
#include "foundation/rights/access_manager.h"
#include "foundation/application/posted_messages.h"
#include "marketdata/decoding/data_decoding.h"
#include "marketdata/description/cell_renderers.h"
#include "marketdata/config/config_documents.h"
#include "marketdata/library/facade_calls.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/interface_buffer.h"
#include "marketdata/description/market_types.h"
#include "marketdata/description/message.h"
#include "marketdata/store/store_builder.h"
#include "ratio_reporter.h"
#include "rtl/xml_document.h"
#include "table/column.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace {

using namespace connection;

const char* const kParams[] = {"UserId=SIMTRADER01", "Password=simtrade", "Logging=0,0", "Interface=IFC_Trade56"};
const char* const kBoards = "SMST,SMBD";

QString LibraryFolder() { return QStringLiteral(ZYNSRL_DIR "/"); }

// Settlement codes reach the trading system through the facade; nothing is loaded here.
class QuietFacade : public marketdata::IIvraFacade {
public:
  intptr_t LoadTable(const QString&, const table::TVyxParams*, bool, marketdata::TZarelJobDoneEvent,
                     marketdata::TTableLoadType, intptr_t) override {
    return 0;
  }
  bool LoadTableFromCache(table::TVyxTable*) override { return false; }
  void ClearTableForParams(table::TVyxTable*, const table::TVyxParams*) override {}
  marketdata::TZarelClientState State() const override { return marketdata::mcsConnected; }
  rtl::TDateTime SystemDateTime() const override { return 0; }
  rtl::TDateTime TradeSessionDate() const override { return 0; }
  void ShowBusyCursor(bool) override {}
};

QString LastError;

void Pump(const char* Stage, const std::function<bool()>& Done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!Done()) {
    if (std::chrono::steady_clock::now() > end) throw std::runtime_error(std::string("the session did not answer: ") + Stage + " " + LastError.toStdString());
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    std::this_thread::yield();
  }
}

class Queue : public IZynJobQueue {
public:
  explicit Queue(TZynThread* Thread) : fThread(Thread) {}
  void Add(std::unique_ptr<TZarelJob> Job, TJobAddMode) override { fThread->AddJob(std::move(Job)); }
  void ReleaseWaiting() override {}
  void Clear(bool) override { fThread->ClearJobQueue(true); }
  void JobDone(TZarelJob&) override {}
  void SetState(marketdata::TZarelClientState) override {}
  void DropListeners() override {}

private:
  TZynThread* fThread;
};

// A failed logon prints its report; nothing else is asked of the user here.
class BenchPrompts : public IConnectionPrompts {
public:
  int FatalReport(const TZynClient&, const TFatalReport& R) override {
    std::fprintf(stderr, "%s\n%s\n", qPrintable(R.MainText), qPrintable(R.DetailText));
    return kFatalCloseResult;
  }
  bool TimeSyncFailed(const QString&) override { return false; }
  void JobAnswered(QWidget*, const QString&, bool, const QString&) override {}
  void JobFailed(QWidget*, const QString&, const QString&, const QString&) override {}
  void LoggingFolder(QWidget*, const QString&) override {}
};

void BM_ClientLogon(benchmark::State& State) {
  table::VyxPtr<table::TVyxStore> store(new table::TVyxStore(QStringLiteral("HB")));
  TLogonStoreAlone alone;
  TLogonStore logon(alone.Neighbours());
  // The store's share of a logon: the description read, the store reset and
  // every configured and described table created.
  double storeSeconds = 0;
  struct TimedStore : TNullClientStore {
    TLogonStore& logon;
    double& seconds;
    TimedStore(TLogonStore& L, double& S) : logon(L), seconds(S) {}
    void CreateVyxStore(TZynClient& Client, TZarelConnectJob& Job) override {
      const auto start = std::chrono::steady_clock::now();
      logon.CreateVyxStore(Client, Job);
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
  } timedStore(logon, storeSeconds);
  int loads = 0, selects = 0, disconnects = 0;
  struct LoadingExecutor : TNullClientExecutor {
    TLogonStore& logon;
    explicit LoadingExecutor(TLogonStore& L) : logon(L) {}
    void LoadTableDone(TZynClient& Client, std::unique_ptr<TZarelJob>& Job) override {
      logon.HandleLoadedTable(Client, static_cast<TZarelLoadTableJob&>(*Job));
    }
  } executor(logon);
  TNullClientRefresh refresh;
  TNullClientCache cache;
  TNullClientClock clock;
  TNullClientHost host;
  BenchPrompts prompts;
  const TZynClientNeighbours neighbours{refresh, executor, cache, clock, timedStore, host, prompts};
  std::shared_ptr<TZynThread> thread;
  const QString folder = LibraryFolder();
  TZynClient client(
      "HB", "Trading System", foundation::wgMale, nullptr,
      [&](rtl::Ref<foundation::IPostMessageListener> Window) {
        thread = TZynThread::Create(Window, true, "Trading System", foundation::wgMale,
                                    std::make_unique<TZynJobRunner>([] { return false; }),
                                    std::make_unique<connection::TProgramZynEnvironment>(folder));
        return thread;
      },
      [](TZynThread* Thread) { return std::make_unique<Queue>(Thread); }, neighbours, 0);
  client.OnJobDone = [&](TZynClient*, TZarelJob* Job) {
    if (Job->JobType() == mjtLoadTable) ++loads;
    if (Job->JobType() == mjtSelectBoards) ++selects;
    if (Job->JobType() == mjtDisconnect) ++disconnects;
    if (!Job->Success()) LastError = JobErrorText(*Job);
  };
  QStringList params;
  for (const char* p : kParams) params << QString::fromLatin1(p);

  for (auto _ : State) {
    loads = selects = disconnects = 0;
    client.Connect(foundation::dllLocal, "sim", params, store.get(), store.get());
    Pump("connect", [&] { return client.ConnectEstablished() || client.FatalError(); });
    if (!client.ConnectEstablished()) throw std::runtime_error(client.ErrorMessage().toStdString());
    for (const char* name : {"MARKETS", "BOARDS"})
      client.JobQueue().Add(std::make_unique<TZarelLoadTableJob>(logon.Iface()->Tables()->FindMessage(name), nullptr,
                                                                 true, marketdata::tltLoad),
                            jamDefault);
    // From the second logon on the client sends the last selection again itself.
    client.JobQueue().Add(std::make_unique<TZarelSelectBoardsJob>(QString::fromLatin1(kBoards)), jamDefault);
    Pump("tables", [&] { return loads == 2 && selects >= 1; });
    client.Disconnect(false);
    Pump("disconnect", [&] { return disconnects >= 1 && client.State() == marketdata::mcsDisconnected; });
  }
  State.counters["tables"] = double(store->Tables()->Count());
  State.counters["store_ms"] = benchmark::Counter(storeSeconds * 1000, benchmark::Counter::kAvgIterations);
  thread->Stop(std::chrono::seconds(10));
}

// The library's entry points, looked up once.
struct Library {
  Library() {
    handle = dlopen((LibraryFolder() + "libzynsrl.so").toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw std::runtime_error(dlerror());
    connect = reinterpret_cast<decltype(connect)>(dlsym(handle, "ZynConnect"));
    disconnect = reinterpret_cast<decltype(disconnect)>(dlsym(handle, "ZynDisconnect"));
    structure = reinterpret_cast<decltype(structure)>(dlsym(handle, "ZynStructureEx"));
    openTable = reinterpret_cast<decltype(openTable)>(dlsym(handle, "ZynOpenTable"));
    selectBoards = reinterpret_cast<decltype(selectBoards)>(dlsym(handle, "ZynSelectBoards"));
  }
  void* handle;
  TZynResult (*connect)(const char*, char*);
  TZynResult (*disconnect)(int32_t);
  TZynResult (*structure)(int32_t, int32_t, TZynMsg**);
  TZynResult (*openTable)(int32_t, const char*, const char*, int32_t, TZynMsg**);
  TZynResult (*selectBoards)(int32_t, const char*, char*);
};

class NoHost : public rtl::RefCounted, public marketdata::IZarelIfaceHost {
public:
  marketdata::TZarelMessage* FindTable(const QString&) override { return nullptr; }
};

void BM_DirectCalls(benchmark::State& State) {
  static Library lib;
  std::string params;
  for (const char* p : kParams) params += std::string(p) + "\r\n";
  rtl::Ref<NoHost> host(new NoHost);
  for (auto _ : State) {
    char text[256] = {};
    const int32_t idx = lib.connect(params.c_str(), text);
    if (idx < 0) throw std::runtime_error(text);
    TZynMsg* msg = nullptr;
    if (lib.structure(idx, 3, &msg) != 0) throw std::runtime_error("no structure");
    marketdata::TZarelIface iface(rtl::Ref<marketdata::IZarelIfaceHost>(host.get()), nullptr, nullptr, {});
    marketdata::TZynBuf buf(msg->Data, msg->DataLen);
    iface.LoadFromBuf(buf, 3);
    table::VyxPtr<table::TVyxStore> store(new table::TVyxStore(QStringLiteral("DIRECT")));
    // Enumerated columns look their texts up: each type gets a bare ID/TEXT table.
    for (int i = 0; i < iface.Types()->Count(); ++i) {
      table::TVyxTable* type = store->Tables()->Add(iface.Types()->GetEnumType(i)->VyxName());
      type->Columns()->Add(QStringLiteral("ID"), table::dtAnsiString)->SetLength(8);
      type->Columns()->Add(QStringLiteral("TEXT"), table::dtAnsiString)->SetLength(60);
      type->SetPrimaryKey(QStringLiteral("ID"));
    }
    for (const char* name : {"MARKETS", "BOARDS"}) {
      marketdata::TZarelMessage* message = iface.Tables()->FindMessage(QString::fromLatin1(name));
      marketdata::TStoreBuilder::CreateVyxTable(*message, message->Name(), message->Output(), store.get());
      TZynMsg* data = nullptr;
      const TZynResult handle = lib.openTable(idx, name, "", 1, &data);
      if (handle < 0) throw std::runtime_error("no table");
      const char* at = reinterpret_cast<const char*>(data->Data);
      marketdata::TDataDecoder::ParseData(message, at, at + data->DataLen, 0);
      iface.UnlockTables();
    }
    if (lib.selectBoards(idx, kBoards, text) != 0) throw std::runtime_error(text);
    lib.disconnect(idx);
  }
}

BENCHMARK(BM_ClientLogon)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectCalls)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  marketdata::RegisterBaseConfiguration();
  marketdata::RegisterEditionConfiguration();
  marketdata::RegisterAuxConfiguration();
  marketdata::RegisterStoreRenderers();
  marketdata::SetEditionMarketTypes(QStringLiteral("IFC_Trade56"));
  rtl::XmlDocument roles;
  roles.LoadFromBytes(foundation::BuiltInUserRoles());
  foundation::AccessManager().LoadFromXML(&roles);
  QuietFacade facade;
  marketdata::SetIvraFacade(&facade);
  return bench::RunAndReport(argc, argv, [](const bench::TimesReporter& R) {
    const double ours = R.Time("BM_ClientLogon");
    const double peer = R.Time("BM_DirectCalls");
    std::printf("\nlogon, client and store / direct calls and decoders: %.2f (target 2.00)\n", ours / peer);
  });
}
