// Refresh scheduling over stand-in tables (a client without a worker, a fake
// tick source, a queue that may refuse), packet batching over header-only
// packets, and decoding of the simulated system's own refresh packets, sound
// and damaged, through a client's message handler.
#include "connection/session/refresh_packets.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <chrono>
#include <cstring>
#include <functional>

#include "connection/client_hooks_helpers.h"
#include "connection/session/client.h"
#include "connection/library/job_runner.h"
#include "connection/sim_library_helpers.h"
#include "connection/core_application_helpers.h"
#include "marketdata/decoding/data_decoding.h"
#include "marketdata/decoding/reply_decoding.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/decoding/opened_tables.h"
#include "marketdata/library/zyn_error.h"
#include "marketdata/store/store_builder.h"
#include "rtl/exceptions.h"
#include "marketdata/decoding/packet_framing.h"
#include "table/column.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"

namespace {

using namespace connection;
using namespace std::chrono_literals;
using marketdata::TOpenedTable;
using marketdata::TZarelMessage;

class NullQueue : public IZynJobQueue {
public:
  void Add(std::unique_ptr<TZarelJob> Job, TJobAddMode) override { Added.push_back(std::move(Job)); }
  void ReleaseWaiting() override {}
  void Clear(bool) override {}
  void JobDone(TZarelJob&) override {}
  void SetState(marketdata::TZarelClientState) override {}
  void DropListeners() override {}
  std::vector<std::unique_ptr<TZarelJob>> Added;
};

// A client without a worker that owns its neighbours: Refresh (none: a
// refresh that does nothing) and a fatal-report recorder.
struct ClientNeighbours {
  std::unique_ptr<IClientRefresh> refresh;
  std::unique_ptr<zyntest::ClientHooks> hooks;
};
class HookedClient : private ClientNeighbours, public TZynClient {
public:
  HookedClient(ClientNeighbours Neighbours, const TQueueFactory& MakeQueue)
      : ClientNeighbours(std::move(Neighbours)),
        TZynClient("HB", "Trading System", foundation::wgMale, nullptr, [](auto) { return nullptr; }, MakeQueue,
                   hooks->Neighbours(), 0) {}
};

std::unique_ptr<TZynClient> MakeClient(std::unique_ptr<IClientRefresh> Refresh, std::vector<TFatalReport>& Reports,
                                       NullQueue** Queue = nullptr) {
  zyntest::ClientSlots wiring;
  wiring.Refresh = Refresh.get();
  wiring.ShowFatalReport = [&Reports](const TFatalReport& R) {
    Reports.push_back(R);
    return kFatalCloseResult;
  };
  ClientNeighbours neighbours{std::move(Refresh), std::make_unique<zyntest::ClientHooks>(std::move(wiring))};
  return std::make_unique<HookedClient>(std::move(neighbours), [Queue](TZynThread*) {
    auto queue = std::make_unique<NullQueue>();
    if (Queue) *Queue = queue.get();
    return queue;
  });
}

void SendToClient(TZynClient& Client, uint32_t Msg, uint64_t WParam, int64_t LParam) {
  foundation::TMessage m{Msg, WParam, LParam, -1};
  Client.WndProc(m);
}

// A packet of N = 0 whose data length is Size (filled with zeroes after N).
QByteArray EmptyPacket(uint32_t Size) {
  QByteArray bytes(qsizetype(Size) + 4, '\0');
  std::memcpy(bytes.data(), &Size, 4);
  return bytes;
}

// ---- the order of a cycle ---------------------------------------------------

TEST(RefreshScheduling, IncompleteCyclesReorderOrdersTradesAndLoadingTables) {
  // A and C still complete their load; O is the orders table, T the trades table.
  struct Case {
    int cycle;
    const char* expect;
  };
  const Case cases[] = {
      {1, "TBOAC"},   // odd: swapped, loading tables last
      {2, "OBTAC"},   // even: only the loading tables move
      {7, "BOTAC"},   // swapped, both moved to the end, then the loading tables
      {14, "BTOAC"},  // not swapped, moved to the end from the end backwards
      {49, "ABCOT"},  // the loading tables stay
      {98, "ABCTO"},
  };
  TZarelMessage orders(true), trades(true), other(true);
  orders.SetTableType(marketdata::mttOrders);
  trades.SetTableType(marketdata::mttTrades);
  for (TZarelMessage* m : {&orders, &trades, &other}) {
    m->SetDefaultRefreshInterval(1000);
    marketdata::TZarelMessageFlags flags = m->Flags();
    flags.Include(marketdata::mmfCompleteLoad);
    m->SetFlags(flags);
  }
  marketdata::TTableList list;
  TOpenedTable* a = list.Add("X", "A", {}, &other);
  TOpenedTable* o = list.Add("ORDERS", "O", {}, &orders);
  TOpenedTable* b = list.Add("X", "B", {}, &other);
  TOpenedTable* t = list.Add("TRADES", "T", {}, &trades);
  TOpenedTable* c = list.Add("X", "C", {}, &other);
  a->SetLoadingInProgress(true);
  c->SetLoadingInProgress(true);
  for (const Case& k : cases) {
    std::vector<TOpenedTable*> tables{a, o, b, t, c};
    ReorderRefreshTables(tables, k.cycle);
    QString order;
    for (TOpenedTable* x : tables) order += x->Params();
    EXPECT_EQ(order, QString::fromLatin1(k.expect)) << k.cycle;
  }
  // Without a trades table nothing swaps.
  std::vector<TOpenedTable*> noTrades{o, b};
  ReorderRefreshTables(noTrades, 1);
  EXPECT_EQ(noTrades, (std::vector<TOpenedTable*>{o, b}));
}

// ---- the executor's side ----------------------------------------------------

class SchedulerTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureCoreApplication();
    fClient = MakeClient(nullptr, fReports, &fQueue);
    fClient->Connect(foundation::dllLocal, "P", {}, nullptr, nullptr);
    SendToClient(*fClient, kZynMsgStateChanged, marketdata::mcsConnected, 0);
    fQueue->Added.clear();
    fOrders.SetTableType(marketdata::mttOrders);
    fOrders.SetDefaultRefreshInterval(1000);
    fOrders.Rename("ORDERS");
    fTrades.SetTableType(marketdata::mttTrades);
    fTrades.SetDefaultRefreshInterval(1000);
    fTrades.Rename("TRADES");
    for (TZarelMessage* m : {&fOrders, &fTrades}) m->AppendObserver(fObserver);
    fOrdersTable = Opened(&fOrders, 11);
    fTradesTable = Opened(&fTrades, 12);
  }

  TOpenedTable* Opened(TZarelMessage* Message, int32_t Handle) {
    TOpenedTable* t = fTables.Add(Message->Name(), {}, {}, Message);
    t->SetStatus(marketdata::tosOpened);
    t->SetHandle(Handle);
    t->SetTimeStamp(0);
    return t;
  }

  // The refresh jobs handed to the queue since the last call: each job's handles.
  std::vector<std::vector<int32_t>> Jobs() {
    std::vector<std::vector<int32_t>> out;
    for (auto& j : fQueue->Added) {
      std::vector<int32_t> handles;
      for (const TRefreshInfo& i : static_cast<TZarelRefreshJob&>(*j).Packet()) handles.push_back(i.Handle);
      out.push_back(handles);
    }
    fQueue->Added.clear();
    return out;
  }

  std::vector<TFatalReport> fReports;
  NullQueue* fQueue = nullptr;
  std::unique_ptr<TZynClient> fClient;
  TZarelMessage fOrders{true}, fTrades{true};
  rtl::Ref<marketdata::IMessageObserver> fObserver{new marketdata::TMessageObserver({}, true)};
  marketdata::TTableList fTables;
  TOpenedTable* fOrdersTable = nullptr;
  TOpenedTable* fTradesTable = nullptr;
  uint32_t fNow = 100000;
  bool fHand = true;
  // The test's clock; the queue takes every job and hands it on when fHand.
  class Loop : public IRefreshSchedulerLoop {
  public:
    explicit Loop(SchedulerTest& T) : t(T) {}
    uint32_t TickCount() override { return t.fNow; }
    bool QueueJob(TZynClient& C, std::unique_ptr<TZarelJob> J) override {
      C.JobQueue().Add(std::move(J), jamDefault);
      return t.fHand;
    }

  private:
    SchedulerTest& t;
  } fLoop{*this};
  TRefreshScheduler fScheduler{{&fTables, fLoop}};
};

TEST_F(SchedulerTest, RegularRefreshIsDueWhenFiftyMillisecondsOrLessRemain) {
  fScheduler.Refresh(*fClient, true);
  // In the opened-tables order: the newer of two equal tables first.
  ASSERT_EQ(Jobs(), (std::vector<std::vector<int32_t>>{{12, 11}}));
  EXPECT_EQ(fOrdersTable->TimeStamp(), fNow);
  const uint32_t last = fNow;
  struct Case {
    uint32_t after;
    double interval;
    bool refreshed;
  };
  const Case cases[] = {{949, 1.0, false}, {950, 1.0, true}, {4949, 5.0, false}, {4950, 5.0, true}};
  for (const Case& c : cases) {
    fScheduler.Session(*fClient).LastRefreshTime = last;
    fNow = last + c.after;
    fScheduler.RefreshIfDue(*fClient, c.interval);
    EXPECT_EQ(fScheduler.Session(*fClient).LastRefreshTime == fNow, c.refreshed) << c.after;
    Jobs();
  }
  // The tick count wraps in between.
  fScheduler.Session(*fClient).LastRefreshTime = 0xFFFFFF00u;
  fNow = 0xFFFFFF00u + 949;
  fScheduler.RefreshIfDue(*fClient, 1.0);
  EXPECT_EQ(fScheduler.Session(*fClient).LastRefreshTime, 0xFFFFFF00u);
}

TEST_F(SchedulerTest, NothingIsBuiltWithoutAConnectionOrAfterAFatalError) {
  fClient->SetFatalError(true);
  fScheduler.Refresh(*fClient, true);
  EXPECT_TRUE(Jobs().empty());
  EXPECT_EQ(fScheduler.Session(*fClient).LastRefreshTime, 0u);
  fClient->SetFatalError(false);
  SendToClient(*fClient, kZynMsgStateChanged, marketdata::mcsDisconnected, 0);
  fScheduler.Refresh(*fClient, true);
  EXPECT_TRUE(Jobs().empty());
}

TEST_F(SchedulerTest, ARefusedJobIsRetriedOnTheNextTick) {
  fHand = false;
  fScheduler.Refresh(*fClient, true);
  EXPECT_TRUE(fScheduler.Session(*fClient).RefreshPending);
  Jobs();
  fHand = true;
  // Pending: the next tick refreshes although the interval has not passed;
  // the tables were stamped by the dropped job and are not due yet.
  fNow += 100;
  fScheduler.RefreshIfDue(*fClient, 1.0);
  EXPECT_EQ(fScheduler.Session(*fClient).LastRefreshTime, fNow);
  EXPECT_TRUE(Jobs().empty());
  EXPECT_TRUE(fScheduler.Session(*fClient).RefreshPending);
  fNow += 950;
  fScheduler.RefreshIfDue(*fClient, 1.0);
  EXPECT_EQ(Jobs().size(), 1u);
  EXPECT_FALSE(fScheduler.Session(*fClient).RefreshPending);
  // Marked pending from outside (a table restored from the cache).
  fNow += 100;
  fOrdersTable->SetTimeStamp(0);
  fScheduler.MarkRefreshPending(*fClient);
  fScheduler.RefreshIfDue(*fClient, 1.0);
  EXPECT_EQ(Jobs(), (std::vector<std::vector<int32_t>>{{11}}));
}

TEST_F(SchedulerTest, EmergentRefreshAsksForTheAffectedTablesOnlyAndKeepsTheTimers) {
  TZarelMessage order(false);
  order.Rename("NEW_ORDER");
  order.AffectTable(&fOrders);
  auto executed = [&](bool Success, bool Flag) {
    TZarelJobFlags flags;
    if (Flag) flags.Include(mjfEmergentRefresh);
    auto job = std::make_unique<TZarelExecuteJob>(&order, QString(), 0, nullptr, flags);
    job->SetResult(Success, 0, {}, {}, {});
    return job;
  };
  fScheduler.Refresh(*fClient, true);
  Jobs();
  const uint32_t last = fNow;
  // The regular refresh must not be due within 200 ms.
  struct Case {
    uint32_t after;
    bool success, flag, wanted;
  };
  const Case cases[] = {{799, true, true, true}, {800, true, true, false}, {10, false, true, false}, {10, true, false, false}};
  for (const Case& c : cases) {
    fNow = last + c.after;
    auto job = executed(c.success, c.flag);
    EXPECT_EQ(fScheduler.EmergentRefreshWanted(*fClient, *job, 1.0), c.wanted) << c.after;
    fScheduler.Session(*fClient).EmergentRefreshTransaction = nullptr;
  }
  fNow = last + 300;
  auto job = executed(true, true);
  ASSERT_TRUE(fScheduler.EmergentRefreshWanted(*fClient, *job, 1.0));
  fScheduler.Refresh(*fClient, true);
  EXPECT_EQ(Jobs(), (std::vector<std::vector<int32_t>>{{11}}));
  EXPECT_EQ(fScheduler.Session(*fClient).LastRefreshTime, last);
  EXPECT_EQ(fOrdersTable->TimeStamp(), last);
  EXPECT_EQ(fScheduler.Session(*fClient).EmergentRefreshTransaction, nullptr);
}

TEST_F(SchedulerTest, AnIncompleteCycleIsFollowedAtOnceByAReorderedOne) {
  // The trades table is listed first: the first incomplete cycle swaps the two.
  fScheduler.Refresh(*fClient, true);
  ASSERT_EQ(Jobs(), (std::vector<std::vector<int32_t>>{{12, 11}}));
  fNow += 1000;
  TZarelRefreshJob incomplete(0, 0, 2);
  incomplete.AddTable(12, fTradesTable->ID());
  incomplete.AddTable(11, fOrdersTable->ID());
  QByteArray big = EmptyPacket(15000);  // a full buffer: more follows
  incomplete.SetZarelData(reinterpret_cast<const TZynMsg*>(big.constData()));
  fTradesTable->SetLoadingInProgress(true);
  EXPECT_FALSE(fScheduler.RefreshDone(*fClient, incomplete));
  EXPECT_EQ(Jobs(), (std::vector<std::vector<int32_t>>{{11, 12}}));
  EXPECT_EQ(fScheduler.Session(*fClient).RefreshCount, 1);
  EXPECT_TRUE(fTradesTable->LoadingInProgress());
  // A complete cycle ends the loading and builds nothing more.
  TZarelRefreshJob complete(0, 0, 1);
  complete.AddTable(12, fTradesTable->ID());
  EXPECT_TRUE(fScheduler.RefreshDone(*fClient, complete));
  EXPECT_FALSE(fTradesTable->LoadingInProgress());
  EXPECT_TRUE(Jobs().empty());
  fScheduler.ResetSession(*fClient);
  EXPECT_EQ(fScheduler.Session(*fClient).RefreshCount, 0);
}

TEST_F(SchedulerTest, TheClientsTimersReachTheRegularAndTheEmergentRefresh) {
  TNullRefreshClientParts parts;
  TNullRefreshBookkeeping bookkeeping;
  TRefreshPacketHandler packets({parts, bookkeeping});
  TClientRefreshLink link(packets, fScheduler);
  fClient->SetRefreshInterval(1.0);
  fScheduler.Refresh(*fClient, true);
  Jobs();
  fNow += 500;
  link.QueueRefresh(*fClient, false);  // timer 1: not due yet
  EXPECT_TRUE(Jobs().empty());
  fOrdersTable->SetTimeStamp(0);
  link.QueueRefresh(*fClient, true);  // timer 2: at once
  EXPECT_EQ(Jobs(), (std::vector<std::vector<int32_t>>{{11}}));
  fNow += 950;
  link.QueueRefresh(*fClient, false);
  EXPECT_EQ(Jobs().size(), 1u);
}

// ---- batching ---------------------------------------------------------------

class BatchTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureCoreApplication();
    fPackets = std::make_unique<TRefreshPacketHandler>(TRefreshPacketNeighbours{fParts, fBookkeeping, &fTables});
    fClient = MakeClient(std::make_unique<TClientRefreshLink>(*fPackets, fScheduler), fReports);
  }

  void Queue(uint32_t Size, bool AllDataGot) {
    fAllDataGot = AllDataGot;
    auto job = std::make_unique<TZarelRefreshJob>(0, 0, 0);
    const QByteArray bytes = EmptyPacket(Size);
    job->SetZarelData(reinterpret_cast<const TZynMsg*>(bytes.constData()));
    job->SetResult(true, 0, {}, {}, {});
    fPackets->QueueRefreshPacket(*fClient, *job);
    EXPECT_EQ(job->ZarelData(), nullptr);  // the packet took the buffer
  }
  int Waiting() const { return fPackets->RefreshPacketList() ? fPackets->RefreshPacketList()->Count() : 0; }

  // Each decoded packet is logged; the cycle brought all data when fAllDataGot.
  class Parts : public TNullRefreshClientParts {
  public:
    explicit Parts(BatchTest& T) : t(T) {}
    void RecordRefreshPacket(bool, const table::TVyxTable*) override {
      t.fLog << QStringLiteral("packet");
      if (t.OnPacket) t.OnPacket();
    }

  private:
    BatchTest& t;
  } fParts{*this};
  class Bookkeeping : public IRefreshBookkeeping {
  public:
    explicit Bookkeeping(BatchTest& T) : t(T) {}
    bool RefreshDone(TZynClient&, TZarelJob&) override { return t.fAllDataGot; }

  private:
    BatchTest& t;
  } fBookkeeping{*this};
  marketdata::TTableList fTables;
  TPlainRefreshLoop fLoop;
  TRefreshScheduler fScheduler{{&fTables, fLoop}};
  std::unique_ptr<TRefreshPacketHandler> fPackets;
  std::unique_ptr<TZynClient> fClient;
  std::vector<TFatalReport> fReports;
  bool fAllDataGot = false;
  QStringList fLog;
  std::function<void()> OnPacket;
};

TEST_F(BatchTest, PacketsWaitUntilTheCycleIsCompleteOrMoreThanOneMebibyteIsQueued) {
  Queue(1048576 - 100, false);
  Queue(100, false);  // exactly 1 MiB waits
  EXPECT_EQ(Waiting(), 2);
  EXPECT_EQ(fPackets->RefreshPacketList()->Size(), 1048576u);
  Queue(4, false);
  EXPECT_EQ(Waiting(), 0);
  EXPECT_EQ(fLog.size(), 3);
  Queue(4, false);
  Queue(4, true);
  EXPECT_EQ(Waiting(), 0);
  EXPECT_EQ(fLog.size(), 5);
  EXPECT_EQ(fPackets->RefreshPacketList()->Size(), 0u);
}

TEST_F(BatchTest, ANestedApplicationReturnsAtOnceAndTheBatchGoesOnInOrder) {
  Queue(4, false);
  Queue(8, false);
  int nested = 0;
  OnPacket = [&] {
    fLog << QStringLiteral("nested");
    if (nested++ == 0) fPackets->ApplyRefreshPackets(*fClient);
  };
  fPackets->ApplyRefreshPackets(*fClient);
  EXPECT_EQ(fLog, (QStringList{"packet", "nested", "packet", "nested"}));
  EXPECT_FALSE(fPackets->RefreshPacketList()->ProcessingUpdates());
}

TEST_F(BatchTest, AFailingPacketIsFreedTheRestWaitAndNothingAppliesAfterAFatalError) {
  Queue(4, false);
  Queue(8, false);
  OnPacket = [] { throw rtl::Exception(QStringLiteral("listener failed")); };
  EXPECT_THROW(fPackets->ApplyRefreshPackets(*fClient), rtl::Exception);
  EXPECT_EQ(Waiting(), 1);
  EXPECT_EQ(fPackets->RefreshPacketList()->Size(), 8u);
  EXPECT_FALSE(fPackets->RefreshPacketList()->ProcessingUpdates());
  OnPacket = nullptr;
  fClient->SetFatalError(true);
  fPackets->ApplyRefreshPackets(*fClient);
  EXPECT_EQ(Waiting(), 1);
  // A connect frees the packets.
  fClient->SetFatalError(false);
  fClient->Connect(foundation::dllLocal, "P", {}, nullptr, nullptr);
  EXPECT_EQ(fPackets->RefreshPacketList(), nullptr);
}

// ---- the simulated system's packets -----------------------------------------

class Host : public rtl::RefCounted, public marketdata::IZarelIfaceHost {
public:
  marketdata::TZarelIface* Own = nullptr;
  TZarelMessage* FindTable(const QString& Name) override { return Own->Tables()->FindMessage(Name); }
};

class SimPacketTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureCoreApplication();
    ServerIsTest().store(false);
    ServerHasTestData().store(false);
    const QString folder = zyntest::TestFolder();
    fSim = std::make_unique<zyntest::SimLibrary>(folder);
    fSim->Scenario("clock 2026-03-02T10:00:00 frozen");
    fThread = TZynThread::Create(rtl::Ref<foundation::IPostMessageListener>(fSink), false, "Trading System",
                                 foundation::wgMale, std::make_unique<TZynJobRunner>([] { return false; }),
                                 std::make_unique<zyntest::TestEnvironment>(folder));
    fSink->Worker = fThread;
    auto* connect =
        Run(std::make_unique<TZarelConnectJob>(fSim->ConnectParams(), 0, QByteArray(), foundation::dllLocal, 0, true));
    ASSERT_TRUE(connect->Success()) << connect->ErrorMsg().toStdString();
    fIface = std::make_unique<marketdata::TZarelIface>(rtl::Ref<marketdata::IZarelIfaceHost>(fHost.get()), nullptr,
                                                      nullptr, QStringList());
    fHost->Own = fIface.get();
    const TZynMsg* description = connect->ZarelData();
    fIface->LoadStructureBlock(description, int64_t(description->DataLen) + 4, connect->fVersion);
    fStore.reset(new table::TVyxStore(QStringLiteral("RefreshPackets")));

    fPackets = std::make_unique<TRefreshPacketHandler>(TRefreshPacketNeighbours{fParts, fBookkeeping, &fTables});
    fClient = MakeClient(std::make_unique<TClientRefreshLink>(*fPackets, fScheduler), fReports);
  }

  void TearDown() override {
    if (fSim) {
      fSim->ClearFaults();
      fSim->Scenario("clock system");
    }
    if (fThread) {
      fThread->Stop(10s);
      zyntest::WaitUntil([this] { return fThread->Finished(); });
    }
    fPackets.reset();
  }

  // Runs the job on the worker; only entries after the start count, since a
  // job freed earlier may have had the same address.
  template <class J>
  J* Run(std::unique_ptr<J> Job) {
    J* raw = Job.get();
    const size_t start = fSink->Entries.size();
    EXPECT_TRUE(fThread->AddJob(std::move(Job)));
    EXPECT_TRUE(zyntest::WaitUntil([&] {
      for (size_t i = start; i < fSink->Entries.size(); ++i)
        if (fSink->Entries[i].Msg == kZynMsgJobDone && fSink->Entries[i].Job == raw) return true;
      return false;
    }));
    return raw;
  }

  // Opens the table at the simulator and loads its first reply.
  TOpenedTable* Open(const char* Name) {
    TZarelMessage* m = fIface->Tables()->FindMessage(QString::fromLatin1(Name));
    marketdata::TStoreBuilder::CreateVyxTable(*m, m->Name(), m->Output(), fStore.get());
    auto* load = Run(std::make_unique<TZarelLoadTableJob>(m, nullptr, false, marketdata::tltLoad));
    EXPECT_TRUE(load->Success()) << load->ErrorMsg().toStdString();
    TOpenedTable* t = fTables.Add(m->Name(), {}, {}, m);
    const TZynMsg* reply = load->ZarelData();
    marketdata::DecodeTableReply(t, load->ErrorCode(), reinterpret_cast<const char*>(reply),
                                 int64_t(reply->DataLen) + 4, 0);
    return t;
  }

  // A refresh of the opened tables at the simulator; the job as it came back.
  std::unique_ptr<TZarelJob> Refresh(const char* Clock) {
    fSim->Scenario((std::string("clock 2026-03-02T") + Clock + " frozen").c_str());
    auto job = std::make_unique<TZarelRefreshJob>(0, fThread->LastOpenTableJob().load(), fTables.Count());
    for (int i = 0; i < fTables.Count(); ++i) job->AddTable(fTables.GetTable(i)->Handle(), fTables.GetTable(i)->ID());
    TZarelJob* raw = Run(std::move(job));
    EXPECT_TRUE(raw->Success()) << raw->ErrorMsg().toStdString();
    for (auto it = fSink->Owned.begin(); it != fSink->Owned.end(); ++it)
      if (it->get() == raw) {
        std::unique_ptr<TZarelJob> job = std::move(*it);
        fSink->Owned.erase(it);
        return job;
      }
    ADD_FAILURE() << "the refresh job did not come back";
    return nullptr;
  }

  // Hands a finished job to the client as the worker posts it.
  void Complete(std::unique_ptr<TZarelJob> Job) {
    ASSERT_TRUE(Job);
    foundation::TMessagePayload payload(std::move(Job));
    foundation::TMessage m{kZynMsgJobDone, 0, 0, -1, &payload};
    fClient->WndProc(m);
  }

  // Loads the table at the simulator without decoding its reply: the reply's
  // block, its Ref made the opened table's, as a refresh packet brings it.
  std::string LoadedBlock(const char* Name) {
    TZarelMessage* m = fIface->Tables()->FindMessage(QString::fromLatin1(Name));
    marketdata::TStoreBuilder::CreateVyxTable(*m, m->Name(), m->Output(), fStore.get());
    auto* load = Run(std::make_unique<TZarelLoadTableJob>(m, nullptr, false, marketdata::tltLoad));
    EXPECT_TRUE(load->Success()) << load->ErrorMsg().toStdString();
    TOpenedTable* t = fTables.Add(m->Name(), {}, {}, m);
    t->SetStatus(marketdata::tosOpened);
    const TZynMsg* reply = load->ZarelData();
    const marketdata::TBlockSpan block =
        marketdata::TableReplyBlock(reinterpret_cast<const char*>(reply), int64_t(reply->DataLen) + 4);
    std::string bytes(block.Begin, block.End);
    const int32_t ref = t->ID();
    std::memcpy(bytes.data(), &ref, 4);
    return bytes;
  }

  static QByteArray PacketOf(const std::vector<std::string>& Blocks) {
    QByteArray packet(8, '\0');
    for (const std::string& b : Blocks) packet.append(b.data(), qsizetype(b.size()));
    const uint32_t length = uint32_t(packet.size() - 4);
    const int32_t count = int32_t(Blocks.size());
    std::memcpy(packet.data(), &length, 4);
    std::memcpy(packet.data() + 4, &count, 4);
    return packet;
  }

  // Hands the packet to the client as a refresh job's completion brings it.
  void CompletePacket(const QByteArray& Packet) {
    auto job = std::make_unique<TZarelRefreshJob>(0, 0, 0);
    job->SetZarelData(reinterpret_cast<const TZynMsg*>(Packet.constData()));
    job->SetResult(true, 0, {}, {}, {});
    Complete(std::move(job));
  }

  // Each row the observers of the named tables hear, as "TABLE reason moment".
  void Observe(const std::vector<const char*>& Names, QStringList& Heard) {
    for (const char* name : Names)
      fIface->Tables()->FindMessage(QString::fromLatin1(name))->AppendObserver(
          rtl::Ref<marketdata::IMessageObserver>(new marketdata::TMessageObserver(
              [&Heard](TZarelMessage* M, table::TVyxRecord*, marketdata::TUpdateReason Reason,
                       marketdata::TUpdateMoment Moment, uint32_t) {
                Heard << QStringLiteral("%1 %2 %3")
                             .arg(M->Name(), QLatin1String(Reason == marketdata::urInsert ? "insert" : "update"),
                                  QLatin1String(Moment == marketdata::umBefore ? "before" : "after"));
              },
              true)));
  }

  // Every value of every row of the table.
  QStringList Rows(const char* Name) {
    table::TVyxTable* t = fIface->Tables()->FindMessage(QString::fromLatin1(Name))->VyxTable();
    QStringList out;
    for (int i = 0; i < t->Records()->Count(); ++i) {
      QStringList values;
      for (int c = 0; c < t->Columns()->Count(); ++c)
        values << table::AsString(t->Records()->GetRecord(i), t->Columns()->GetItem(c));
      out << values.join(u'|');
    }
    return out;
  }

  QString SysTime() {
    table::TVyxTable* t = fIface->Tables()->FindMessage(QStringLiteral("HBSYSTIME"))->VyxTable();
    return t->Records()->Count() > 0 ? table::AsString(t->Records()->First(), QStringLiteral("TIME")) : QString();
  }

  rtl::Ref<zyntest::MessageSink> fSink{new zyntest::MessageSink};
  std::unique_ptr<zyntest::SimLibrary> fSim;
  std::shared_ptr<TZynThread> fThread;
  rtl::Ref<Host> fHost{new Host};
  std::unique_ptr<marketdata::TZarelIface> fIface;
  table::VyxPtr<table::TVyxStore> fStore;
  marketdata::TTableList fTables;
  TPlainRefreshLoop fLoop;
  TRefreshScheduler fScheduler{{&fTables, fLoop}};
  // The description loaded from the simulator; each packet's largest table is kept.
  class Parts : public IRefreshClientParts {
  public:
    explicit Parts(SimPacketTest& T) : t(T) {}
    marketdata::TZarelIface* Iface() override { return t.fIface.get(); }
    void RecordRefreshPacket(bool, const table::TVyxTable* Largest) override { t.fDecoded.push_back(Largest); }

  private:
    SimPacketTest& t;
  } fParts{*this};
  TNullRefreshBookkeeping fBookkeeping;
  std::unique_ptr<TRefreshPacketHandler> fPackets;
  std::unique_ptr<TZynClient> fClient;
  std::vector<TFatalReport> fReports;
  std::vector<const table::TVyxTable*> fDecoded;
};

TEST_F(SimPacketTest, APacketOfEveryOpenedTableIsDecodedIntoTheTables) {
  Open("MARKETS");
  Open("HBSYSTIME");
  const QString before = SysTime();
  Complete(Refresh("10:00:05"));
  EXPECT_TRUE(fReports.empty()) << (fReports.empty() ? "" : fReports[0].MainText.toStdString());
  ASSERT_EQ(fDecoded.size(), 1u);
  EXPECT_EQ(fDecoded[0], fIface->Tables()->FindMessage(QStringLiteral("HBSYSTIME"))->VyxTable());
  EXPECT_NE(SysTime(), before);
  EXPECT_TRUE(fIface->FreezedTables().empty());
}

TEST_F(SimPacketTest, DamagedPacketsEndInTheFatalReportAndNoLaterPacketApplies) {
  struct Case {
    const char* fault;
    const char* text;
  };
  const Case cases[] = {
      {"too-many-tables", "Invalid number of tables (2) returned by TS on market \"%1\""},
      {"unknown-ref", "Unknown Ref = $7FFF0001 on market \"%1\""},
      {"short-block", "Data block of HBSYSTIME is damaged"},
  };
  Open("HBSYSTIME");
  int second = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    fReports.clear();
    fDecoded.clear();
    fClient->SetFatalError(false);
    fSim->Scenario((std::string("fault entry=ZynRefresh packet=") + c.fault).c_str());
    Complete(Refresh(QStringLiteral("10:01:%1").arg(second++, 2, 10, QChar(u'0')).toLatin1().constData()));
    ASSERT_EQ(fReports.size(), 1u);
    EXPECT_TRUE(fReports[0].MainText.contains(QString::fromLatin1(c.text).replace(QStringLiteral("%1"), fIface->Name())))
        << fReports[0].MainText.toStdString();
    EXPECT_TRUE(fClient->FatalError());
    EXPECT_TRUE(fIface->FreezedTables().empty());
    // A sound packet after the report stays queued.
    const QString shown = SysTime();
    Complete(Refresh(QStringLiteral("10:01:%1").arg(second++, 2, 10, QChar(u'0')).toLatin1().constData()));
    EXPECT_EQ(SysTime(), shown);
    EXPECT_TRUE(fDecoded.empty());
    EXPECT_EQ(fReports.size(), 1u);
    fPackets->FreePackets();
  }
}

TEST_F(SimPacketTest, TheLengthIsCheckedBeforeAnyBlockIsDecoded) {
  TOpenedTable* systime = Open("HBSYSTIME");
  std::unique_ptr<TZarelJob> job = Refresh("10:02:00");
  const TZynMsg* data = job->ZarelData();
  const QByteArray sound(reinterpret_cast<const char*>(data), qsizetype(data->DataLen) + 4);
  const QString before = SysTime();
  // One byte fewer than the length says: nothing is read.
  TRefreshPacket cut(sound.left(sound.size() - 1), true);
  try {
    fPackets->HandleRefreshPacket(cut);
    ADD_FAILURE() << "a cut packet was accepted";
  } catch (const rtl::EAssertionFailed& e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("zyn buffer parsing error"))) << e.Message().toStdString();
  }
  EXPECT_EQ(SysTime(), before);
  // A length short of the blocks fails after them.
  QByteArray shortLength = sound + QByteArray(1, '\0');
  const uint32_t longer = data->DataLen + 1;
  std::memcpy(shortLength.data(), &longer, 4);
  TRefreshPacket trailing(shortLength, true);
  EXPECT_THROW(fPackets->HandleRefreshPacket(trailing), rtl::EAssertionFailed);
  fIface->UnlockTables();
  // N = 0 is accepted whatever follows; N = the number of opened tables too.
  QByteArray none = EmptyPacket(12);
  TRefreshPacket empty(none, true);
  EXPECT_NO_THROW(fPackets->HandleRefreshPacket(empty));
  TRefreshPacket whole(sound, false);
  EXPECT_NO_THROW(fPackets->HandleRefreshPacket(whole));
  EXPECT_TRUE(systime->LoadingInProgress());  // the packet did not bring all data
  fIface->UnlockTables();
}

TEST_F(SimPacketTest, ADescriptionOfAnotherSessionIsBoundToItsTwinHere) {
  TZarelMessage* markets = fIface->Tables()->FindMessage(QStringLiteral("MARKETS"));
  EXPECT_EQ(fPackets->BindMessage(markets), markets);
  TZarelMessage foreign(true);
  foreign.Rename("MARKETS");
  EXPECT_THROW(fPackets->BindMessage(&foreign), rtl::EAssertionFailed);  // not its twin
  foreign.SetSecondaryMsg(markets);
  EXPECT_EQ(fPackets->BindMessage(&foreign), markets);
  TZarelMessage unknown(true);
  unknown.Rename("NO_SUCH_TABLE");
  try {
    fPackets->BindMessage(&unknown);
    ADD_FAILURE();
  } catch (const marketdata::EZynError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Message NO_SUCH_TABLE not found on market %1").arg(fIface->Name()));
    EXPECT_EQ(e.Source(), QStringLiteral("TZynClient.BindMessage"));
  }
}

// ---- batches in slices -------------------------------------------------------

// A batch cut after every row (or every three) applies the rows the batch in
// one piece applies, in the same order to the observers; the event loop turns
// between its slices while its tables stay frozen, and a packet queued
// meanwhile waits behind the batch.
TEST_F(SimPacketTest, ABatchInSlicesAppliesWhatOnePieceAppliesWithTheEventLoopTurningBetween) {
  const QByteArray packet = PacketOf({LoadedBlock("FIRMS"), LoadedBlock("USERS")});
  QStringList heard;
  Observe({"FIRMS", "USERS"}, heard);
  struct Case {
    int rows;  // per slice
    bool sliced;
  };
  const Case cases[] = {{1 << 30, false}, {1, true}, {3, true}};
  QStringList whole;
  QStringList wholeRows;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    for (const char* name : {"FIRMS", "USERS"})
      fIface->Tables()->FindMessage(QString::fromLatin1(name))->VyxTable()->Clear();
    heard.clear();
    fDecoded.clear();
    fPackets->SetSliceLimits({std::chrono::nanoseconds(0), c.rows});
    // Posted before the batch starts: it runs at the first turn of the loop.
    QObject probe;
    int heardAtProbe = -1;
    size_t frozenAtProbe = 0;
    QMetaObject::invokeMethod(
        &probe,
        [&] {
          heardAtProbe = int(heard.size());
          frozenAtProbe = fIface->FreezedTables().size();
        },
        Qt::QueuedConnection);
    CompletePacket(packet);   // inserts
    CompletePacket(packet);   // the same rows again: updates, behind the first
    EXPECT_EQ(fPackets->BatchRunning(), c.sliced);
    ASSERT_TRUE(zyntest::WaitUntil([&] { return !fPackets->BatchRunning() && heardAtProbe >= 0; }));
    EXPECT_TRUE(fReports.empty()) << (fReports.empty() ? "" : fReports[0].MainText.toStdString());
    EXPECT_TRUE(fIface->FreezedTables().empty());
    EXPECT_EQ(fDecoded.size(), 2u);
    if (!c.sliced) {
      whole = heard;
      wholeRows = Rows("FIRMS") + Rows("USERS");
      ASSERT_GT(whole.size(), 8);
      EXPECT_EQ(heardAtProbe, whole.size());
      continue;
    }
    EXPECT_EQ(heard, whole);
    EXPECT_EQ(Rows("FIRMS") + Rows("USERS"), wholeRows);
    // The probe ran after the first slice's rows, the tables still frozen.
    EXPECT_EQ(heardAtProbe, 2 * c.rows);
    EXPECT_GT(frozenAtProbe, 0u);
  }
}

// A table streamed in over several cycles: the cycle that completes it
// brings no row of it, and its completion is known before the earlier
// packets, cut while it was still loading, are applied behind it. Once they
// are, the table is no longer loading; a later incomplete cycle loads again.
TEST_F(SimPacketTest, ATableCompletedByARowlessLastCycleStopsLoadingOnceTheEarlierPacketsApply) {
  const std::string block = LoadedBlock("FIRMS");
  TOpenedTable* table = fTables.GetTable(fTables.Count() - 1);
  TRefreshPacketHandler packets(TRefreshPacketNeighbours{fParts, fScheduler, &fTables});
  std::vector<TFatalReport> reports;
  std::unique_ptr<TZynClient> client = MakeClient(std::make_unique<TClientRefreshLink>(packets, fScheduler), reports);
  auto hand = [&](const QByteArray& Packet, bool Complete) {
    auto job = std::make_unique<TZarelRefreshJob>(0, 0, 1);
    job->AddTable(table->Handle(), table->ID());
    job->SetZarelData(reinterpret_cast<const TZynMsg*>(Packet.constData()));
    job->SetQuvoPacketSize(8192);
    job->SetQuvoDataSize(Complete ? 0 : 8000);
    job->SetResult(true, 0, {}, {}, {});
    packets.QueueRefreshPacket(*client, *job);
    EXPECT_TRUE(zyntest::WaitUntil([&] { return !packets.BatchRunning(); }));
  };
  hand(PacketOf({block}), false);
  hand(PacketOf({block}), false);
  hand(PacketOf({}), true);
  EXPECT_TRUE(reports.empty()) << (reports.empty() ? "" : reports[0].MainText.toStdString());
  EXPECT_FALSE(table->LoadingInProgress());
  hand(PacketOf({block}), false);
  packets.ApplyRefreshPackets(*client);
  EXPECT_TRUE(table->LoadingInProgress());
}

// Whatever must see the earlier packets applied finishes the batch under way
// at once: a job's completion (before its caller hears of it) and the
// disconnect.
TEST_F(SimPacketTest, AJobCompletionOrADisconnectBetweenSlicesFinishesTheBatchFirst) {
  const QByteArray packet = PacketOf({LoadedBlock("FIRMS"), LoadedBlock("USERS")});
  fPackets->SetSliceLimits({std::chrono::nanoseconds(0), 1});
  struct Case {
    const char* what;
    std::function<void()> interrupt;
  };
  bool finishedWhenHeard = false;
  fClient->OnJobDone = [&](TZynClient*, TZarelJob*) {
    finishedWhenHeard = !fPackets->BatchRunning() && fIface->FreezedTables().empty();
  };
  const Case cases[] = {
      {"select boards completed",
       [&] {
         auto job = std::make_unique<TZarelSelectBoardsJob>(QStringLiteral("TQBR"));
         job->SetResult(true, 0, {}, {}, {});
         Complete(std::move(job));
         EXPECT_TRUE(finishedWhenHeard);
       }},
      {"disconnected", [&] { SendToClient(*fClient, kZynMsgStateChanged, marketdata::mcsDisconnected, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SendToClient(*fClient, kZynMsgStateChanged, marketdata::mcsConnected, 0);
    for (const char* name : {"FIRMS", "USERS"})
      fIface->Tables()->FindMessage(QString::fromLatin1(name))->VyxTable()->Clear();
    fDecoded.clear();
    CompletePacket(packet);
    ASSERT_TRUE(fPackets->BatchRunning());
    c.interrupt();
    EXPECT_FALSE(fPackets->BatchRunning());
    EXPECT_EQ(fDecoded.size(), 1u);
    EXPECT_TRUE(fIface->FreezedTables().empty());
    EXPECT_GT(Rows("USERS").size(), 0);
  }
  EXPECT_TRUE(fReports.empty());
}

// A connect, the end of the handler or of the client while a batch is half
// applied: the tables are released at once (or at the next turn of the loop
// for the client), the rest is not applied, and no slice runs afterwards.
TEST_F(SimPacketTest, ABatchHalfAppliedEndsCleanlyWhenItsSessionGoes) {
  const QByteArray packet = PacketOf({LoadedBlock("FIRMS"), LoadedBlock("USERS")});
  struct Case {
    const char* what;
    std::function<void()> end;
  };
  const Case cases[] = {
      {"connect", [&] { fClient->Connect(foundation::dllLocal, "P", {}, nullptr, nullptr); }},
      {"handler freed", [&] { fPackets.reset(); }},
      {"client freed", [&] { fClient.reset(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!fPackets || !fClient) {
      fClient.reset();
      fPackets = std::make_unique<TRefreshPacketHandler>(TRefreshPacketNeighbours{fParts, fBookkeeping, &fTables});
      fClient = MakeClient(std::make_unique<TClientRefreshLink>(*fPackets, fScheduler), fReports);
    }
    fPackets->SetSliceLimits({std::chrono::nanoseconds(0), 1});
    for (const char* name : {"FIRMS", "USERS"})
      fIface->Tables()->FindMessage(QString::fromLatin1(name))->VyxTable()->Clear();
    fDecoded.clear();
    CompletePacket(packet);
    ASSERT_TRUE(fPackets->BatchRunning());
    c.end();
    // The slice posted before the end finds nothing to go on with.
    zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(fIface->FreezedTables().empty());
    EXPECT_TRUE(fDecoded.empty());
    EXPECT_EQ(Rows("FIRMS").size() + Rows("USERS").size(), 1);
    if (fPackets) EXPECT_FALSE(fPackets->BatchRunning());
  }
  EXPECT_TRUE(fReports.empty());
}

// A damaged block met in a later slice ends in the same fatal report as in
// one piece: the tables released, the packets behind it kept, nothing more
// applied.
TEST_F(SimPacketTest, ADamagedBlockInALaterSliceReachesTheFatalReportAsInOnePiece) {
  const std::string firms = LoadedBlock("FIRMS");
  std::string users = LoadedBlock("USERS");
  // One row more than the block holds: the block ends too early.
  int32_t rows;
  std::memcpy(&rows, users.data() + 4, 4);
  ASSERT_GT(rows, 0);
  ++rows;
  std::memcpy(users.data() + 4, &rows, 4);
  users += std::string(5, '\xff');  // a row header with a negative length
  const QByteArray damaged = PacketOf({firms, users});
  const QByteArray sound = PacketOf({firms});
  struct Case {
    int rows;  // per slice
  };
  const Case cases[] = {{1 << 30}, {1}};
  QStringList reports;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    fReports.clear();
    fClient->SetFatalError(false);
    fPackets->FreePackets();
    fPackets->SetSliceLimits({std::chrono::nanoseconds(0), c.rows});
    CompletePacket(damaged);
    fPackets->RefreshPacketList()->Add(std::make_unique<TRefreshPacket>(sound, true));
    ASSERT_TRUE(zyntest::WaitUntil([&] { return !fPackets->BatchRunning(); }));
    ASSERT_EQ(fReports.size(), 1u);
    EXPECT_TRUE(fReports[0].MainText.contains(QStringLiteral("Data block of USERS is damaged")))
        << fReports[0].MainText.toStdString();
    reports << fReports[0].ClassLines + fReports[0].MainText.section(u'\n', 1);
    EXPECT_TRUE(fClient->FatalError());
    EXPECT_TRUE(fIface->FreezedTables().empty());
    EXPECT_EQ(fPackets->RefreshPacketList()->Count(), 1);
    EXPECT_TRUE(fDecoded.empty());
  }
  EXPECT_EQ(reports[0], reports[1]);
}

}  // namespace
