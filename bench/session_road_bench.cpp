// The whole road of a busy session, composed as the running terminal is: the
// simulated library beside this program, a real session logged on through the
// facade, the main window offscreen (the shell tests' kit) with ten table
// windows open (SECURITIES, ORDERS newest first, TRADES and the order book of
// SIMA on the first sheet; the same with the book of SIMB on a second sheet),
// over a market of 2,006 securities and N resting orders of the session's own
// firm (N = 10,000, 50,000, 200,000). A second trader moves the book from a
// thread of its own through the simulator's control entry points. Paced
// stages (about 25,000 and 100,000 rows a second reaching the tables, refresh
// interval 1 s; the lag stage again at 25,000 with the 0.2 s interval) run
// sweeps: ten one-lot orders of the session's firm seeded on each side
// (SimControlSeedOrders), then the other firm's ten-lot buy through the
// offers and ten-lot sell through the bids (SimControlExecAs), so the book
// keeps its size; the pace is set from the rows a sweep brings, measured
// first. The "max" stage crosses as fast as one thread can: an own one-lot
// sell resting at the best offer (entered as the session's user, outside the
// session) and the other firm's one-lot buy that fills the oldest order there.
// Where the simulator cannot keep a pace, the stage prints what it reached.
//
// Per N it reports:
// - logon to all tables loaded: from the facade's Connect to the moment no
//   opened table of the session is loading or completing its load and every
//   seeded order is in ORDERS (the windows are opened as soon as the session
//   is open, as a restored desktop opens them);
// - the user-interface thread's stalls: the gaps between the firings of a
//   1 ms precise QTimer (a gap is time in which no event was processed), p99
//   and longest, per stage;
// - rows a second reaching the tables: row notifications (after the change)
//   of ORDERS, TRADES, SECURITIES and EXT_ORDERBOOK, counted by an observer
//   on each of them;
// - lag: a marker order (its BROKERREF numbered) is entered every 50 ms as
//   the session's user through the simulator (SimControlExecAs); from the
//   return of that call to its row arriving in ORDERS (the observer) and to
//   the next paint event of the first sheet's ORDERS grid after that (an
//   event filter on the grid and its viewport; the time the paint starts);
//   the grid shows the newest order first, so the marker is in sight;
// - resident memory of the process (/proc/self/statm) once loaded (earlier
//   sizes' sessions leave heap behind), and heap bytes per ORDERS row:
//   mallinfo2 (arena and mapped blocks in use) after the load less before the
//   logon, over the ORDERS rows; with two sizes or more also the slope between
//   the two largest, which sets the session's fixed heap aside.
// The peer, measured in the same run: the table library's own insertion of
// the same number of rows into a bare table with a primary key and two sorted
// views (as bench/table_bench.cpp builds it); the ratio logon-to-loaded at
// 200,000 against it is printed.
// Targets, printed beside the figures: stalls p99 <= 16 ms and longest
// <= 50 ms at 25k rows/s; p99 <= 50 ms at 100k rows/s; logon to loaded at
// 200,000 <= 1.2 s; heap per ORDERS row <= 300 B; lag p99 <= interval + 50 ms.
//
// Environment: VYX_ROAD_ORDERS="10000,50000" picks the sizes, VYX_ROAD_SECONDS
// the length of each paced stage (default 6), VYX_ROAD_STAGES a comma list of
// the stages to run (peer, load, 25k, 100k, max, lag; default all; the
// logon and load always run): "load" alone profiles the logon, "25k" alone
// a refresh under the paced feed.
// VYX_ROAD_SHORT=1 is a quick check: 10,000 orders, stages of 2 s.
// VYX_ROAD_DEBUG=1 prints the tables' rows and the session's state after each
// stage, and saves a picture of the main window once loaded.
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCryptographicHash>
#include <QEvent>
#include <QEventLoop>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "connection/session/executor.h"
#include "connection/session/facade.h"
#include "connection/session/session_parts.h"
#include "controls/actions/display_actions.h"
#include "controls/desktop/mdi_frame.h"
#include "controls/desktop/mdi_layer.h"
#include "controls/tablegrid/table_grid.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/settings/user_documents.h"
#include "foundation/settings/user_profile.h"
#include "marketdata/decoding/opened_tables.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "rtl/scope_guard.h"
#include "shell/desktop_manager.h"
#include "shell/main_actions.h"
#include "shell/main_window.h"
#include "shell/main_window_test_kit.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "windows/base_browse.h"

namespace {

using Clock = std::chrono::steady_clock;

QString S(const char* Text) { return QString::fromLatin1(Text); }

double Ms(Clock::duration D) { return std::chrono::duration<double, std::milli>(D).count(); }

// ---- settings of the run ---------------------------------------------------------------------

struct RunSettings {
  std::vector<int> Orders{10'000, 50'000, 200'000};
  double StageSeconds = 6;
  std::vector<std::string> Stages{"peer", "load", "25k", "100k", "max", "lag"};

  bool Runs(const std::string& Stage) const { return std::find(Stages.begin(), Stages.end(), Stage) != Stages.end(); }
};

std::vector<std::string> SplitList(const char* Text) {
  std::vector<std::string> items;
  std::string item;
  for (const char* p = Text;; ++p) {
    if (*p == ',' || *p == 0) {
      if (!item.empty()) items.push_back(item);
      item.clear();
      if (*p == 0) break;
    } else if (*p != ' ') {
      item += *p;
    }
  }
  return items;
}

const RunSettings& Settings() {
  static const RunSettings settings = [] {
    RunSettings s;
    if (const char* quick = std::getenv("VYX_ROAD_SHORT"); quick && *quick && *quick != '0') {
      s.Orders = {10'000};
      s.StageSeconds = 2;
    }
    if (const char* orders = std::getenv("VYX_ROAD_ORDERS")) {
      std::vector<int> sizes;
      for (const std::string& n : SplitList(orders))
        if (std::atoi(n.c_str()) > 0) sizes.push_back(std::atoi(n.c_str()));
      if (!sizes.empty()) s.Orders = sizes;
    }
    if (const char* seconds = std::getenv("VYX_ROAD_SECONDS"); seconds && std::atof(seconds) > 0)
      s.StageSeconds = std::atof(seconds);
    if (const char* stages = std::getenv("VYX_ROAD_STAGES")) {
      const std::vector<std::string> chosen = SplitList(stages);
      if (!chosen.empty()) s.Stages = chosen;
    }
    return s;
  }();
  return settings;
}

// ---- the simulated market --------------------------------------------------------------------

constexpr int kExtraSecurities = 2'000;  // beside the default market's six

// The simulator's control entry points, from the very library the session loads.
class SimControl {
public:
  SimControl() {
    const std::string path = (zyntest::TestFolder() + S("libzynsrl.so")).toStdString();
    fHandle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!fHandle) throw std::runtime_error(dlerror());
    fLoadMarket = Entry<int32_t (*)(const char*)>("SimControlLoadMarket");
    fSeedOrders = Entry<int32_t (*)(const char*, const char*, int32_t)>("SimControlSeedOrders");
    fExecAs = Entry<int32_t (*)(const char*, const char*, const char*)>("SimControlExecAs");
    fLastError = Entry<const char* (*)()>("SimControlLastError");
  }
  ~SimControl() { dlclose(fHandle); }
  SimControl(const SimControl&) = delete;
  SimControl& operator=(const SimControl&) = delete;

  void LoadMarket(const std::string& Path) const { Check(fLoadMarket(Path.c_str()), "loading the market"); }
  void SeedOrders(const char* Board, const char* Code, int Count) const {
    Check(fSeedOrders(Board, Code, Count), "seeding the orders");
  }
  // Any thread. The result code as the library's transaction gives it.
  int ExecAs(const char* User, const char* Transaction, const std::string& Params) const {
    return fExecAs(User, Transaction, Params.c_str());
  }
  std::string LastError() const { return fLastError(); }

private:
  template <class F>
  F Entry(const char* Name) {
    auto f = reinterpret_cast<F>(dlsym(fHandle, Name));
    if (!f) throw std::runtime_error(std::string("no control entry ") + Name);
    return f;
  }
  void Check(int32_t Code, const char* What) const {
    if (Code != 0) throw std::runtime_error(std::string(What) + ": " + fLastError());
  }

  void* fHandle = nullptr;
  int32_t (*fLoadMarket)(const char*) = nullptr;
  int32_t (*fSeedOrders)(const char*, const char*, int32_t) = nullptr;
  int32_t (*fExecAs)(const char*, const char*, const char*) = nullptr;
  const char* (*fLastError)() = nullptr;
};

// The password of the kit's market, from the parameters the kit logs on with.
std::string KitPassword(mwtest::MainWindowKit& Kit) {
  for (const QString& p : Kit.Sim().ConnectParams())
    if (p.startsWith(S("Password="))) return p.mid(9).toStdString();
  throw std::runtime_error("the kit logs on without a password");
}

// The default market with every user's password the kit's, the session's
// own firm seeding the books, and a layer of 2,000 more securities, written
// into Folder; the path of the market file.
std::string WriteMarket(const std::filesystem::path& Folder, const std::string& Password) {
  const QByteArray hash = QCryptographicHash::hash(QByteArray("benchsalt") + QByteArray::fromStdString(Password),
                                                   QCryptographicHash::Sha256);
  const std::string verifier = "sha256:benchsalt:" + hash.toHex().toStdString();
  std::ifstream in(ZYNSRL_MARKET_FILE);
  if (!in) throw std::runtime_error("no market file " ZYNSRL_MARKET_FILE);
  std::string line, text;
  while (std::getline(in, line)) {
    if (line.rfind("user ", 0) == 0) {
      const size_t p = line.find("password=");
      line = line.substr(0, p) + "password=" + verifier + line.substr(line.find(' ', p));
    } else if (line.rfind("seeder user=SIMTRADER02", 0) == 0) {
      line = "seeder user=SIMTRADER01 account=SIMTA0000001";
    }
    text += line + "\n";
  }
  const std::filesystem::path market = Folder / "market.txt";
  std::ofstream(market) << text;
  std::filesystem::create_directories(Folder / "markets");
  std::ofstream layer(Folder / "markets" / "securities.txt");
  layer << "extend table SECURITIES\n";
  for (int i = 0; i < kExtraSecurities; ++i) {
    char row[512];
    std::snprintf(row, sizeof row,
                  "row SECBOARD=SMST SECCODE=SX%04d DECIMALS=2 MINSTEP=0.01 LOTSIZE=10 MARKETCODE=FNDT "
                  "SHORTNAME=\"Extra %d\" SECNAME=\"Extra security %d\" LATNAME=\"Extra %d\" FACEVALUE=1 "
                  "FACEUNIT=SUR CURRENCYID=SUR SECTYPE=E TRADINGSTATUS=N LAST=%d.00 PREVPRICE=%d.00 VOLTODAY=0 "
                  "VALTODAY=0 CROSSRATE=1\n",
                  i, i, i, i, 10 + i % 500, 10 + i % 500);
    layer << row;
  }
  return market.string();
}

std::string Pad(const std::string& Text, size_t Width) { return (Text + std::string(Width, ' ')).substr(0, Width); }
std::string Zeros(const std::string& Digits, size_t Width) {
  return std::string(Width > Digits.size() ? Width - Digits.size() : 0, '0') + Digits;
}

// An ORDER's parameter string: a limit order of Lots at Price (in hundredths).
std::string OrderParams(const char* Code, char Side, int Price, int Lots, const char* Account,
                        const std::string& BrokerRef = {}) {
  return "SMST" + Pad(Code, 12) + Side + "L" + " " + " " + Zeros(std::to_string(Price), 9) +
         Zeros(std::to_string(Lots), 10) + std::string(10, ' ') + Pad(Account, 12) + std::string(12, ' ') +
         Pad(BrokerRef, 20) + std::string(1 + 1 + 6 + 12 + 16, ' ');
}

// ---- the crossing feed -----------------------------------------------------------------------

struct Security {
  const char* Code;
  int BestOffer;  // in hundredths: the seeded offers start one step above the last price
};
const Security kCrossed[] = {{"SIMA", 10001}, {"SIMB", 5001}};

// How the feed moves the market, one cycle at a time.
enum class FeedKind {
  // An own sell resting at the best offer and the other firm's buy of one
  // lot that fills the oldest order there: two transactions a cycle.
  Crossing,
  // Sweeps: kSweepLots new one-lot orders of the session's firm seeded on
  // each side (the simulator's SimControlSeedOrders), then the other firm's
  // buy of kSweepLots lots through the offers and its sell through the bids;
  // the book keeps its size, and each cycle brings many rows for three calls.
  Sweep,
};
constexpr int kSweepLots = 10;

// A second trader moving the book from its own thread at a pace, and a
// marker order of the session's user every 50 ms for the lag.
class CrossingFeed {
public:
  explicit CrossingFeed(const SimControl& Sim) : fSim(Sim) {}
  ~CrossingFeed() { Stop(); }

  // CyclesPerSecond 0: as fast as the thread can.
  void Start(FeedKind Kind, double CyclesPerSecond, bool Markers) {
    Stop();
    fStop = false;
    Cycles = 0;
    fThread = std::thread([this, Kind, CyclesPerSecond, Markers] { Run(Kind, CyclesPerSecond, Markers); });
  }
  // The seconds the feed ran.
  double Stop() {
    fStop = true;
    if (fThread.joinable()) fThread.join();
    return fRan;
  }

  std::atomic<int64_t> Cycles{0};
  std::atomic<int64_t> Failures{0};
  std::string FirstFailure;  // read after Stop

  // The time each marker's ORDER returned, by its number.
  std::mutex MarkersLock;
  std::map<int, Clock::time_point> MarkerSent;

private:
  bool Cycle(FeedKind Kind, const Security& Sec) {
    if (Kind == FeedKind::Crossing) {
      const int sell = fSim.ExecAs("SIMTRADER01", "ORDER", OrderParams(Sec.Code, 'S', Sec.BestOffer, 1, "SIMTA0000001"));
      const int buy = fSim.ExecAs("SIMTRADER02", "ORDER", OrderParams(Sec.Code, 'B', Sec.BestOffer, 1, "SIMTA0000002"));
      return sell == 0 && buy == 0;
    }
    fSim.SeedOrders("SMST", Sec.Code, 2 * kSweepLots);
    // The seeded levels lie one step apart from the last price, one above the best offer.
    const int last = Sec.BestOffer - 1, top = last + kSweepLots, bottom = last - kSweepLots;
    const int buy = fSim.ExecAs("SIMTRADER02", "ORDER", OrderParams(Sec.Code, 'B', top, kSweepLots, "SIMTA0000002"));
    const int sell = fSim.ExecAs("SIMTRADER02", "ORDER", OrderParams(Sec.Code, 'S', bottom, kSweepLots, "SIMTA0000002"));
    return sell == 0 && buy == 0;
  }

  void Run(FeedKind Kind, double CyclesPerSecond, bool Markers) {
    const auto start = Clock::now();
    auto nextMarker = start;
    int64_t done = 0;
    while (!fStop) {
      bool ok = false;
      try {
        ok = Cycle(Kind, kCrossed[done % 2]);
      } catch (const std::exception& e) {
        if (Failures == 0) FirstFailure = e.what();
      }
      if (!ok && Failures++ == 0 && FirstFailure.empty()) FirstFailure = fSim.LastError();
      Cycles = ++done;
      const auto now = Clock::now();
      if (Markers && now >= nextMarker) {
        const int number = ++fMarker;
        // Far below the bids: it rests and moves nothing else.
        if (fSim.ExecAs("SIMTRADER01", "ORDER",
                        OrderParams("SIMA", 'B', 9000, 1, "SIMTA0000001", "M" + std::to_string(number))) == 0) {
          const auto sent = Clock::now();
          std::lock_guard lock(MarkersLock);
          MarkerSent[number] = sent;
        }
        nextMarker = now + std::chrono::milliseconds(50);
      }
      if (CyclesPerSecond > 0) {
        const auto due = start + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(double(done) / CyclesPerSecond));
        while (!fStop && Clock::now() < due)
          std::this_thread::sleep_until(std::min(due, Clock::now() + std::chrono::milliseconds(5)));
      }
    }
    fRan = std::chrono::duration<double>(Clock::now() - start).count();
  }

  const SimControl& fSim;
  std::thread fThread;
  std::atomic<bool> fStop{false};
  double fRan = 0;
  int fMarker = 0;
};

// ---- what the user-interface thread sees -----------------------------------------------------

// The gaps between the firings of a 1 ms precise timer.
class StallProbe {
public:
  StallProbe() {
    fTimer.setTimerType(Qt::PreciseTimer);
    fTimer.setInterval(1);
    QObject::connect(&fTimer, &QTimer::timeout, [this] {
      const auto now = Clock::now();
      if (fRunning) Gaps.push_back(Ms(now - fLast));
      fLast = now;
      fRunning = true;
    });
  }
  void Start() {
    Gaps.clear();
    fRunning = false;
    fTimer.start();
  }
  void Stop() { fTimer.stop(); }

  std::vector<double> Gaps;

private:
  QTimer fTimer;
  Clock::time_point fLast;
  bool fRunning = false;
};

double Percentile(std::vector<double> Values, double P) {
  if (Values.empty()) return 0;
  std::sort(Values.begin(), Values.end());
  return Values[std::min(Values.size() - 1, size_t(P * double(Values.size())))];
}
double Longest(const std::vector<double>& Values) {
  return Values.empty() ? 0 : *std::max_element(Values.begin(), Values.end());
}

// Paint events of a grid and its viewport.
class PaintWatch : public QObject {
public:
  explicit PaintWatch(QWidget* Grid) {
    Grid->installEventFilter(this);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(Grid)) area->viewport()->installEventFilter(this);
  }
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Paint) {
      ++Paints;
      LastPaint = Clock::now();
      if (OnPaint) OnPaint(LastPaint);
    }
    return QObject::eventFilter(Watched, Event);
  }
  int64_t Paints = 0;
  Clock::time_point LastPaint;
  std::function<void(Clock::time_point)> OnPaint;
};

// ---- one session -----------------------------------------------------------------------------

size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

double ResidentMiB() {
  long pages = 0, resident = 0;
  std::ifstream statm("/proc/self/statm");
  statm >> pages >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct StageFigures {
  std::string Name;
  double TargetRows = 0;  // rows a second asked; 0 as fast as one thread can
  double Interval = 1;
  double RowsPerSecond = 0;
  double CyclesPerSecond = 0;
  FeedKind Kind = FeedKind::Sweep;
  double StallP99 = 0, StallMax = 0;
  int64_t Paints = 0;  // paint events of the first sheet's ORDERS grid
  double LagTableMean = 0, LagTableP99 = 0;
  double LagPaintMean = 0, LagPaintP99 = 0;
  int Markers = 0, MarkersSeen = 0;
  int64_t Failures = 0;
};

struct SessionFigures {
  int Orders = 0;
  double LogonMs = 0, LoadedMs = 0;
  int OrdersRows = 0;
  double HeapPerOrderRow = 0, ResidentMiB = 0;
  std::vector<StageFigures> Stages;
  std::string Error;
};
std::map<int, SessionFigures> gSessions;
double gPeerInsertMs = 0;
int gPeerRows = 0;

const char* const kCountedTables[] = {"ORDERS", "TRADES", "SECURITIES", "EXT_ORDERBOOK"};

class RoadSession {
public:
  RoadSession(int Orders, SessionFigures& Figures) : fOrders(Orders), fFigures(Figures) {}
  ~RoadSession() {
    fFeed.reset();
    DetachObservers();
    fPaints.clear();
    fKit.Finish();
    std::error_code ignored;
    std::filesystem::remove_all(fFolder, ignored);
  }

  void Run() {
    Prepare();
    LogOnAndLoad();
    AttachObservers();
    fFeed = std::make_unique<CrossingFeed>(*fSim);
    const double seconds = Settings().StageSeconds;
    // A first guess of the rows a sweep brings; each paced stage measures it
    // again in its warm-up.
    double rowsPerCycle = 4.5 * kSweepLots;
    struct Plan {
      const char* Name;
      FeedKind Kind;
      double Rows;
      double Interval;
    };
    const Plan plans[] = {{"25k", FeedKind::Sweep, 25'000, 1.0},
                          {"100k", FeedKind::Sweep, 100'000, 1.0},
                          {"max", FeedKind::Crossing, 0, 1.0},
                          {"lag", FeedKind::Sweep, 25'000, 0.2}};
    for (const Plan& p : plans)
      if (Settings().Runs(p.Name))
        fFigures.Stages.push_back(Stage(p.Name, p.Kind, p.Rows, p.Interval, seconds, rowsPerCycle));
  }

private:
  void Prepare() {
    fKit.Start();
    fWindow = fKit.Window.get();
    fWindow->resize(2400, 1400);
    fWindow->show();
    fSim = std::make_unique<SimControl>();
    fFolder = std::filesystem::temp_directory_path() / ("road_bench_" + std::to_string(getpid()) + "_" +
                                                         std::to_string(fOrders));
    std::filesystem::create_directories(fFolder);
    fSim->LoadMarket(WriteMarket(fFolder, KitPassword(fKit)));
    fSim->SeedOrders("SMST", "SIMA", fOrders / 2);
    fSim->SeedOrders("SMST", "SIMB", fOrders - fOrders / 2);
  }

  connection::TIvraManager* Facade() const { return fWindow->IvraManagerObject(); }

  marketdata::TTableList& OpenedTables() const {
    return Facade()->ClientFactory().Parts(Facade()->Principal())->Group->Executor().OpenedTables();
  }

  table::TVyxTable* StoreTable(const char* Name) const {
    marketdata::TZarelIface* market = Facade()->Market();
    marketdata::TZarelMessage* message = market ? market->Tables()->FindMessage(S(Name)) : nullptr;
    return message ? message->VyxTable() : nullptr;
  }

  // Runs the event loop as the program does, which wakes at once for a posted
  // event (a sleeping poll would add its sleep to every hand-off between the
  // worker and this thread), until Done or the timeout; whether Done.
  static bool RunUntil(const std::function<bool()>& Done, std::chrono::milliseconds Timeout) {
    if (Done()) return true;
    QEventLoop loop;
    QTimer check;
    check.setTimerType(Qt::PreciseTimer);
    check.setInterval(1);
    bool done = false;
    const auto end = Clock::now() + Timeout;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
      if (Done()) {
        done = true;
        loop.quit();
      } else if (Clock::now() > end) {
        loop.quit();
      }
    });
    check.start();
    loop.exec();
    return done;
  }

  bool AllLoaded() const {
    marketdata::TTableList& list = OpenedTables();
    if (list.Count() == 0) return false;
    if (std::getenv("VYX_ROAD_TRACE")) {
      static QString last;
      QString now;
      for (int i = 0; i < list.Count(); ++i) {
        const marketdata::TOpenedTable* t = list.GetTable(i);
        now += QStringLiteral("%1:%2%3%4 ").arg(t->Message()->Name()).arg(int(t->Status())).arg(t->LoadingInProgress() ? "L" : "").arg(t->CompleteLoadingInProgress() ? "C" : "");
      }
      table::TVyxTable* o = StoreTable("ORDERS");
      now += QString::number(o ? o->Records()->Count() / 10000 : -1);
      if (now != last) {
        static const auto t0 = Clock::now();
        std::fprintf(stderr, "%6.0f %s\n", Ms(Clock::now() - t0), qPrintable(now));
        last = now;
      }
    }
    for (int i = 0; i < list.Count(); ++i) {
      const marketdata::TOpenedTable* t = list.GetTable(i);
      if (t->Status() != marketdata::tosOpened || t->LoadingInProgress() || t->CompleteLoadingInProgress()) return false;
    }
    table::TVyxTable* orders = StoreTable("ORDERS");
    return orders && orders->Records()->Count() >= fOrders;
  }

  void LogOnAndLoad() {
    const size_t heapBefore = HeapInUse();
    const auto start = Clock::now();
    if (!fKit.Logon()) throw std::runtime_error("the session did not open: " + fKit.Reports.join(u'\n').toStdString());
    fFigures.LogonMs = Ms(Clock::now() - start);
    foundation::THBProfile* profile = foundation::HBSettings()->Profile();
    if (profile) profile->UseValueSets = false;
    Facade()->Principal()->SetRefreshInterval(1.0);
    OpenWindows();
    if (!RunUntil([this] { return AllLoaded(); }, std::chrono::seconds(120)))
      throw std::runtime_error("the tables did not load: " + std::to_string(StoreTable("ORDERS") ? StoreTable("ORDERS")->Records()->Count() : -1) +
                               " ORDERS rows");
    fFigures.LoadedMs = Ms(Clock::now() - start);
    QApplication::processEvents();
    if (std::getenv("VYX_ROAD_DEBUG")) {
      const std::string shot = (std::filesystem::temp_directory_path() / "road_bench_window.png").string();
      fWindow->grab().save(QString::fromStdString(shot));
      std::fprintf(stderr, "the main window once loaded: %s\n", shot.c_str());
    }
    fFigures.OrdersRows = StoreTable("ORDERS")->Records()->Count();
    fFigures.HeapPerOrderRow = double(HeapInUse() - heapBefore) / std::max(1, fFigures.OrdersRows);
    fFigures.ResidentMiB = ResidentMiB();
  }

  // Code tells the window apart: a context with the code and parameters of
  // an open window's only activates that window.
  windows::TfrBaseBrowse* Open(const QString& Code, const char* Table, const char* Order, const char* BookCode) {
    auto* action = new controls::TVyxBrowseAction(fWindow);  // owned by the window
    action->setObjectName(Code);
    action->SetStore(S(shell::kMainStoreName));
    action->SetTable(S(Table));
    if (*Order) action->SetOrder(S(Order));
    if (BookCode) {
      table::TVyxParams params;
      params.Add(S("SECBOARD"), S("SMST"));
      params.Add(S("SECCODE"), S(BookCode));
      action->SetParams(&params);
    }
    const QList<windows::TfrBaseBrowse*> before = fWindow->findChildren<windows::TfrBaseBrowse*>();
    action->Execute();
    for (windows::TfrBaseBrowse* w : fWindow->findChildren<windows::TfrBaseBrowse*>())
      if (!before.contains(w)) return w;
    throw std::runtime_error(std::string("no window opened for ") + Table);
  }

  // Five windows on each of two sheets, each big enough for 20-30 rows.
  void OpenWindows() {
    shell::TMDIManager* manager = fWindow->MDIManager();
    for (int sheet = 0; sheet < 2; ++sheet) {
      const char* book = sheet == 0 ? "SIMA" : "SIMB";
      const char* tables[][2] = {{"SECURITIES", ""}, {"ORDERS", "ORDERNO desc"}, {"TRADES", "TRADENO desc"},
                                 {"EXT_ORDERBOOK", ""}, {"ORDERS", "ORDERNO desc"}};
      for (int i = 0; i < 5; ++i) {
        windows::TfrBaseBrowse* w = Open(S("Road") + S(tables[i][0]) + QString::number(sheet * 5 + i),
                                         tables[i][0], tables[i][1], i == 3 ? book : nullptr);
        controls::TMDIFrame* frame = w->Frame();
        if (sheet == 1 && i == 0 && frame) {
          manager->MoveToLayer(frame, nullptr);
          controls::TMDIBoard* board = frame->Layer()->Owner();
          board->SetActive(board->IndexOf(frame->Layer()));
        }
        if (sheet == 0 && i == 0 && frame) fFirstSheet = frame->Layer();
        if (frame) frame->setGeometry(QRect((i % 3) * 780, (i / 3) * 640, 770, 630));
        if (sheet == 0 && i == 1) {
          fOrdersGrid = w->Grid();
        }
      }
    }
    if (fFirstSheet) {
      controls::TMDIBoard* board = fFirstSheet->Owner();
      board->SetActive(board->IndexOf(fFirstSheet));
    }
    if (!fOrdersGrid) throw std::runtime_error("no ORDERS grid");
    fPaints.push_back(std::make_unique<PaintWatch>(fOrdersGrid));
    fPaints.back()->OnPaint = [this](Clock::time_point At) { MarkersPainted(At); };
  }

  void AttachObservers() {
    for (const char* name : kCountedTables) {
      marketdata::TZarelMessage* message = Facade()->Market()->Tables()->FindMessage(S(name));
      if (!message) continue;
      const bool orders = std::string(name) == "ORDERS";
      table::TVyxColumn* ref = orders ? message->VyxTable()->Columns()->Find(S("BROKERREF")) : nullptr;
      rtl::Ref<marketdata::IMessageObserver> observer = new marketdata::TMessageObserver(
          [this, ref](marketdata::TZarelMessage*, table::TVyxRecord* Row, marketdata::TUpdateReason Reason,
                      marketdata::TUpdateMoment Moment, uint32_t) {
            if (Moment != marketdata::umAfter) return;
            ++fRows;
            if (ref && Reason == marketdata::urInsert) MarkerArrived(Row, ref);
          },
          false);
      message->AppendObserver(observer);
      fObservers.emplace_back(message, observer);
    }
  }
  void DetachObservers() {
    for (auto& [message, observer] : fObservers) message->RemoveObserver(observer);
    fObservers.clear();
  }

  void MarkerArrived(table::TVyxRecord* Row, table::TVyxColumn* Ref) {
    const rtl::Variant value = Row->GetDataC(Ref);
    if (value.IsNull() || value.IsEmpty()) return;
    const QString text = value.ToString().trimmed();
    if (!text.startsWith(u'M') || !fFeed) return;
    const int number = text.mid(1).toInt();
    std::lock_guard lock(fFeed->MarkersLock);
    const auto sent = fFeed->MarkerSent.find(number);
    if (sent == fFeed->MarkerSent.end()) return;
    const auto now = Clock::now();
    fLagTable.push_back(Ms(now - sent->second));
    fAwaitingPaint.push_back(sent->second);
  }
  void MarkersPainted(Clock::time_point At) {
    for (const Clock::time_point sent : fAwaitingPaint) fLagPaint.push_back(Ms(At - sent));
    fAwaitingPaint.clear();
  }

  static void Pump(double Seconds) {
    QEventLoop loop;
    QTimer::singleShot(int(Seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
  }

  // RowsPerCycle: the rows a cycle of the feed brings, a guess that the
  // warm-up of a paced stage corrects.
  StageFigures Stage(const char* Name, FeedKind Kind, double Rows, double Interval, double Seconds,
                     double& RowsPerCycle) {
    StageFigures f;
    f.Name = Name;
    f.TargetRows = Rows;
    f.Interval = Interval;
    f.Kind = Kind;
    Facade()->Principal()->SetRefreshInterval(Interval);
    Pump(Interval + 0.3);  // the earlier stage's last refresh
    {
      std::lock_guard lock(fFeed->MarkersLock);
      fFeed->MarkerSent.clear();
    }
    fLagTable.clear();
    fLagPaint.clear();
    fAwaitingPaint.clear();
    const int64_t paintsBefore = fPaints.front()->Paints;
    if (Rows > 0) {
      // A warm-up at the asked pace: the rows a cycle brings depend on the
      // pace (a refresh carries a row changed twice once).
      const int64_t warmRows = fRows;
      fFeed->Start(Kind, Rows / RowsPerCycle, false);
      Pump(1.5);
      fFeed->Stop();
      const int64_t cycles = fFeed->Cycles;
      Pump(Interval + 0.6);
      if (cycles > 0 && fRows > warmRows) RowsPerCycle = double(fRows - warmRows) / double(cycles);
    }
    const int64_t rowsBefore = fRows;
    fProbe.Start();
    fFeed->Start(Kind, Rows > 0 ? Rows / RowsPerCycle : 0, true);
    Pump(Seconds);
    const double ran = fFeed->Stop();
    fProbe.Stop();
    f.CyclesPerSecond = double(fFeed->Cycles) / ran;
    f.StallP99 = Percentile(fProbe.Gaps, 0.99);
    f.StallMax = Longest(fProbe.Gaps);
    f.Paints = fPaints.front()->Paints - paintsBefore;
    f.Failures = fFeed->Failures;
    if (std::getenv("VYX_ROAD_DEBUG")) {
      std::fprintf(stderr, "%s: ORDERS %d rows, TRADES %d rows, rows seen %lld\n", Name,
                   StoreTable("ORDERS")->Records()->Count(), StoreTable("TRADES") ? StoreTable("TRADES")->Records()->Count() : -1,
                   (long long)fRows);
      std::fprintf(stderr, "  connected %d state %d reports: %s\n", int(Facade()->Principal()->Connected()),
                   int(Facade()->Principal()->State()), qPrintable(fKit.Reports.join(u'|')));
      marketdata::TTableList& list = OpenedTables();
      for (int i = 0; i < list.Count(); ++i)
        std::fprintf(stderr, "  %s %s status %d\n", qPrintable(list.GetTable(i)->TableName()),
                     qPrintable(list.GetTable(i)->Params()), int(list.GetTable(i)->Status()));
    }
    if (f.Failures > 0) std::fprintf(stderr, "%s: %lld crossings failed: %s\n", Name, (long long)f.Failures,
                                     fFeed->FirstFailure.c_str());
    Pump(Interval + 0.5);  // the rows and markers still on their way
    f.RowsPerSecond = double(fRows - rowsBefore) / ran;
    {
      std::lock_guard lock(fFeed->MarkersLock);
      f.Markers = int(fFeed->MarkerSent.size());
    }
    f.MarkersSeen = int(fLagTable.size());
    const auto mean = [](const std::vector<double>& V) {
      double sum = 0;
      for (double v : V) sum += v;
      return V.empty() ? 0 : sum / double(V.size());
    };
    f.LagTableMean = mean(fLagTable);
    f.LagTableP99 = Percentile(fLagTable, 0.99);
    f.LagPaintMean = mean(fLagPaint);
    f.LagPaintP99 = Percentile(fLagPaint, 0.99);
    return f;
  }

  const int fOrders;
  SessionFigures& fFigures;
  mwtest::MainWindowKit fKit;
  shell::TfmBaseMain* fWindow = nullptr;
  std::unique_ptr<SimControl> fSim;
  std::filesystem::path fFolder;
  std::unique_ptr<CrossingFeed> fFeed;
  StallProbe fProbe;
  QPointer<QWidget> fOrdersGrid;
  controls::TMDILayer* fFirstSheet = nullptr;
  std::vector<std::unique_ptr<PaintWatch>> fPaints;
  std::vector<std::pair<marketdata::TZarelMessage*, rtl::Ref<marketdata::IMessageObserver>>> fObservers;
  int64_t fRows = 0;
  std::vector<double> fLagTable, fLagPaint;
  std::vector<Clock::time_point> fAwaitingPaint;
};

// ---- the benchmarks --------------------------------------------------------------------------

void BM_SessionRoad(benchmark::State& State) {
  const int orders = int(State.range(0));
  SessionFigures& figures = gSessions[orders];
  figures = {};
  figures.Orders = orders;
  for (auto _ : State) {
    try {
      RoadSession session(orders, figures);
      session.Run();
    } catch (const std::exception& e) {
      figures.Error = e.what();
      State.SkipWithError(e.what());
      break;
    }
    State.SetIterationTime(figures.LoadedMs / 1000);
  }
  State.counters["logon_ms"] = figures.LogonMs;
  State.counters["loaded_ms"] = figures.LoadedMs;
  State.counters["heap_per_order_row"] = figures.HeapPerOrderRow;
  State.counters["rss_mib"] = figures.ResidentMiB;
}

// The table library's own insertion: a bare table with its primary key and two sorted views.
void BM_BareTableInsert(benchmark::State& State) {
  const int rows = int(State.range(0));
  for (auto _ : State) {
    table::VyxPtr<table::TVyxTable> t(new table::TVyxTable(S("Orders")));
    table::TVyxTableColumnList* columns = t->Columns();
    columns->Add(S("ID"), table::dtInteger);
    table::TVyxColumn* code = columns->Add(S("Code"), table::dtAnsiString);
    code->SetLength(12);
    columns->Add(S("Price"), table::dtDouble);
    columns->Add(S("Qty"), table::dtInteger);
    t->SetPrimaryKey(S("ID"));
    table::VyxPtr<table::TVyxView> byPrice(t->Select(S("Price"), QString()));
    table::VyxPtr<table::TVyxView> byCode(t->Select(S("Code,Qty"), QString()));
    const auto start = Clock::now();
    try {
      // A prime to the number of rows spreads the keys over every one of them once.
      for (int i = 0; i < rows; ++i) {
        char text[16];
        const int n = std::snprintf(text, sizeof text, "SEC%05d", (i * 7919) % 20000);
        t->Insert({int((int64_t(i) * 104729) % rows), QByteArray(text, n), double((i * 31) % 100000) / 100, i % 1000});
      }
    } catch (const std::exception& e) {
      State.SkipWithError(e.what());
      break;
    }
    const double ms = Ms(Clock::now() - start);
    State.SetIterationTime(ms / 1000);
    gPeerInsertMs = ms;
    gPeerRows = rows;
    if (byPrice->Records()->Count() != rows) State.SkipWithError("views out of step");
  }
}

void PrintFigures(const bench::TimesReporter&) {
  const rtl::ScopeGuard flush([] { std::fflush(stdout); });
  std::printf("\nThe whole road: 2,006 securities, ten table windows, figures per number of resting orders\n");
  std::printf("(stalls: gaps between a 1 ms timer's firings; lag: SimControlExecAs's return to the row in ORDERS,\n"
              " and to the next paint event of the ORDERS grid)\n");
  for (const auto& [orders, s] : gSessions) {
    std::printf("\n== %d resting orders\n", orders);
    if (!s.Error.empty()) {
      std::printf("  failed: %s\n", s.Error.c_str());
      continue;
    }
    std::printf("  %-40s %10.0f ms\n", "logon (session open)", s.LogonMs);
    std::printf("  %-40s %10.0f ms%s\n", "logon to all tables loaded", s.LoadedMs,
                orders == 200'000 ? "   (target <= 1200 ms)" : "");
    std::printf("  %-40s %10d\n", "ORDERS rows", s.OrdersRows);
    std::printf("  %-40s %10.0f B    (target <= 300 B)\n", "heap per ORDERS row", s.HeapPerOrderRow);
    std::printf("  %-40s %10.0f MiB\n", "resident memory", s.ResidentMiB);
    for (const StageFigures& f : s.Stages) {
      char pace[64];
      if (f.TargetRows > 0)
        std::snprintf(pace, sizeof pace, "%.0fk rows/s asked", f.TargetRows / 1000);
      else
        std::snprintf(pace, sizeof pace, "as fast as one thread can");
      std::printf("  -- stage %s: %s, refresh interval %.1f s\n", f.Name.c_str(), pace, f.Interval);
      std::printf("     %-37s %10.0f  (%.0f %s/s%s)\n", "rows/s reaching the tables", f.RowsPerSecond,
                  f.CyclesPerSecond, f.Kind == FeedKind::Crossing ? "crossings" : "sweeps",
                  f.Failures ? ", some failed" : "");
      const char* stallTarget = f.Name == "25k" ? "   (target p99 <= 16, longest <= 50)"
                                : f.Name == "100k" ? "   (target p99 <= 50)" : "";
      std::printf("     %-37s %10.1f / %.1f ms%s\n", "UI stall p99 / longest", f.StallP99, f.StallMax, stallTarget);
      std::printf("     %-37s %10.0f / %.0f ms  (%d of %d markers)\n", "lag to table mean / p99", f.LagTableMean,
                  f.LagTableP99, f.MarkersSeen, f.Markers);
      std::printf("     %-37s %10.0f / %.0f ms  (target p99 <= %.0f)\n", "lag to painted mean / p99", f.LagPaintMean,
                  f.LagPaintP99, f.Interval * 1000 + 50);
      std::printf("     %-37s %10lld\n", "ORDERS grid paint events", (long long)f.Paints);
    }
  }
  // What one more ORDERS row costs, the session's fixed heap set aside: the
  // slope of the heap over the two largest sizes.
  const SessionFigures* large[2] = {};
  for (const auto& [orders, s] : gSessions)
    if (s.Error.empty() && s.OrdersRows > 0) {
      large[0] = large[1];
      large[1] = &s;
    }
  if (large[0] && large[1]->OrdersRows > large[0]->OrdersRows) {
    const double heap0 = large[0]->HeapPerOrderRow * large[0]->OrdersRows;
    const double heap1 = large[1]->HeapPerOrderRow * large[1]->OrdersRows;
    std::printf("\n  %-40s %10.0f B    (%d to %d rows; target <= 300 B)\n", "heap per further ORDERS row",
                (heap1 - heap0) / (large[1]->OrdersRows - large[0]->OrdersRows), large[0]->OrdersRows,
                large[1]->OrdersRows);
  }
  if (gPeerRows > 0) {
    std::printf("\n  %-40s %10.0f ms  (%d rows, primary key + two views)\n", "bare table insertion (peer)",
                gPeerInsertMs, gPeerRows);
    const auto it = gSessions.find(gPeerRows);
    if (it != gSessions.end() && it->second.Error.empty() && gPeerInsertMs > 0)
      std::printf("  %-40s %10.1f\n", "logon-to-loaded / bare insertion", it->second.LoadedMs / gPeerInsertMs);
  }
}

}  // namespace

int main(int argc, char** argv) {
  EnsureFormsApplication();
  // The program's built-in documents, as its start-up sets them: the windows'
  // template menus read the user's files written from them.
  const foundation::IResourceModule* previousResources = foundation::MainBplInstance;
  foundation::MainBplInstance = &foundation::FoundationResources();
  const rtl::ScopeGuard restoreResources([previousResources] { foundation::MainBplInstance = previousResources; });
  const std::vector<int>& sizes = Settings().Orders;
  // The peer first, on a heap the sessions have not yet worked.
  const int peerRows = std::find(sizes.begin(), sizes.end(), 200'000) != sizes.end() ? 200'000 : sizes.back();
  if (Settings().Runs("peer"))
    benchmark::RegisterBenchmark("BM_BareTableInsert", BM_BareTableInsert)
        ->Arg(peerRows)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  for (int n : sizes)
    benchmark::RegisterBenchmark("BM_SessionRoad", BM_SessionRoad)
        ->Arg(n)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  return bench::RunAndReport(argc, argv, PrintFigures);
}
