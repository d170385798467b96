// The store a session builds after logon, against the simulated library with
// small variants of its market (written into a temporary folder): the market
// set by system letter, an edition without the session's market, the user's
// role and visibility, the heartbeat, the session identifier and the language.
#include "connection/session/logon_store.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "connection/client_hooks_helpers.h"
#include "connection/session/client.h"
#include "connection/library/library_consts.h"
#include "connection/library/job_runner.h"
#include "connection/logon_test_setup.h"
#include "connection/sim_library_helpers.h"
#include "connection/core_application_helpers.h"
#include "foundation/rights/access_manager.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/settings/settings_manager.h"
#include "marketdata/reference/accessors.h"
#include "marketdata/description/cell_renderers.h"
#include "marketdata/config/config_documents.h"
#include "marketdata/library/facade_calls.h"
#include "marketdata/fake_facade.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "rtl/format.h"
#include "rtl/xml_document.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "zynsrl_sim_control.h"

namespace {

using namespace connection;
using table::TVyxMarketType;
using table::TVyxMarketTypes;
using zyntest::WaitUntil;

// Line edits of the default market: Replace swaps the first occurrence of a
// text (all of them with Every), Append adds lines at the end.
struct MarketEdit {
  // Each entry holds the text to find, its substitute and whether every occurrence is swapped.
  // LoadMarket applies them in the order they were added, so a later edit searches text that
  // earlier edits have already changed.
  std::vector<std::tuple<std::string, std::string, bool>> Replacements;
  std::string Appended;
  // Returns the object itself so that edits can be chained inside the expression that constructs a
  // LogonSession. The session's constructor uses the edit up at once and keeps no reference to it,
  // so a temporary is enough.
  MarketEdit& Replace(std::string From, std::string To, bool Every = false) {
    Replacements.emplace_back(std::move(From), std::move(To), Every);
    return *this;
  }
  // Consecutive calls are joined without a separator, so each block must end with its own newline.
  MarketEdit& Append(std::string Lines) {
    Appended += Lines;
    return *this;
  }
};

// The heartbeat monitor's columns in USERS.
const char* const kMonitorColumns = "out CODMODESUBSCR C1\nout CODMODE C1\n";
// An anchor for adding columns: a test replaces this line with itself plus further "out" lines,
// which puts the new columns directly behind it. Only the first occurrence is touched, since the
// callers leave Every at false.
const char* const kUsersLastColumn = "out USERGROUP C12 caption=\"Group\"\n";

// A file that cannot be opened gives an empty string, which then shows up in LoadMarket as edits
// whose text is not found.
std::string ReadFile(const char* Path) {
  std::ifstream f(Path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A logged-on principal session over the simulated library with a market
// variant; the logon store bound to its client.
class LogonSession {
public:
  // The order of the steps matters: the market is in place before anything can connect, both hook
  // sets exist before the objects that take their neighbours, and the client's callbacks are set
  // before a test calls Connect. The lambdas capture this, so the object must stay where it was
  // built.
  explicit LogonSession(const MarketEdit& Edit, zyntest::LogonSlots Services = {},
                        TVyxMarketTypes Supported = {TVyxMarketType::mktEquities, TVyxMarketType::mktClearing,
                                                     TVyxMarketType::mktFO, TVyxMarketType::mktAuction})
      : fSupported(Supported), fStore(new table::TVyxStore(QStringLiteral("HB"))) {
    // Uses fSim, which is already constructed here because it is the first member declared.
    LoadMarket(Edit);
    // Replaces whatever the caller put into this slot. The client's slot below answers from the
    // same field, so both sides judge a market by one set of supported types.
    Services.SupportedMarkets = [this] { return fSupported; };
    fLogonHooks = std::make_unique<zyntest::LogonHooks>(std::move(Services));
    fLogon = std::make_unique<TLogonStore>(fLogonHooks->Neighbours());
    zyntest::ClientSlots services;
    services.CreateVyxStore = [this](TZynClient& Client, TZarelConnectJob& Job) {
      // DataLen counts only the bytes behind the four-byte length field, so the copy takes four
      // more: a length of 100 gives 104 bytes. The copy is made before the store is built and is
      // therefore kept even if that step throws.
      if (const TZynMsg* data = Job.ZarelData())
        Description = QByteArray(reinterpret_cast<const char*>(data), int(data->DataLen) + 4);
      DescriptionVersion = Job.fVersion;
      fLogon->CreateVyxStore(Client, Job);
    };
    services.SupportedMarkets = [this] { return fSupported; };
    // The cast is unchecked and relies on this slot being called with table-loading jobs only.
    services.LoadTableDone = [this](TZynClient& Client, std::unique_ptr<TZarelJob>& Job) {
      fLogon->HandleLoadedTable(Client, static_cast<TZarelLoadTableJob&>(*Job));
    };
    // Records the report in place of a dialog and answers with the closing result. Connect also
    // watches Reports, so a fatal error ends its wait.
    services.ShowFatalReport = [this](const TFatalReport& R) {
      Reports << R.MainText + " | " + R.DetailText;
      return kFatalCloseResult;
    };
    const QString folder = zyntest::TestFolder();
    fHooks = std::make_unique<zyntest::ClientHooks>(std::move(services));
    fClient = std::make_unique<TZynClient>(
        "HB", "Trading System", foundation::wgMale, nullptr,
        [this, folder](rtl::Ref<foundation::IPostMessageListener> Window) {
          fThread = TZynThread::Create(Window, true, "Trading System", foundation::wgMale,
                                       std::make_unique<TZynJobRunner>([] { return false; }),
                                       std::make_unique<zyntest::TestEnvironment>(folder, &fTick));
          return fThread;
        },
        [](TZynThread* Thread) { return std::make_unique<zyntest::WorkerQueue>(Thread); }, fHooks->Neighbours(), 0);
    fClient->OnUserTypeKnown = [this](TZynClient*) { ++UserTypeKnownCount; };
    fClient->OnSessionUIDChange = [this](TZynClient*) { ++SessionUIDCount; };
    // A successful job leaves its bare type name and a failed one the name, a space and the error
    // text. Load depends on this difference to tell success from failure.
    fClient->OnJobDone = [this](TZynClient*, TZarelJob* Job) {
      Done << JobTypeName(Job->JobType()) + (Job->Success() ? QString() : " " + JobErrorText(*Job));
      if (!Job->Success()) Failures << Job->ErrorClass() + " | " + Job->ErrorSource();
    };
  }

  // Takes the session apart by hand, because the members' own destruction order would not do:
  // fTick is declared after fThread and would go while the worker could still read it. The client
  // goes first, then the thread is stopped, and the logon store, which the client's hooks call,
  // goes only after both.
  ~LogonSession() {
    fClient.reset();
    if (fThread) fThread->Stop(std::chrono::seconds(10));
    // The condition never holds, so this waits out its 20 ms and gives late messages time to
    // arrive while the logon store still exists.
    WaitUntil([] { return false; }, std::chrono::milliseconds(20));
    fLogon.reset();
    std::filesystem::remove(fMarketPath);
  }

  // Connects and waits for the connect job's end; whether the session is established.
  bool Connect() {
    // The same store is passed for both store arguments.
    fClient->Connect(foundation::dllLocal, "sim", fSim.ConnectParams(), fStore.get(), fStore.get());
    // Ends on the first of three events: a finished connect job, a fatal report or an established
    // session. Only the last one counts as success, and the other two merely keep a failed logon
    // from running into the timeout.
    WaitUntil([&] { return !Done.filter("mjtConnect").isEmpty() || !Reports.isEmpty() ||
                           fClient->ConnectEstablished(); });
    return fClient->ConnectEstablished();
  }

  // Loads a table through the worker and waits for its completion.
  bool Load(const char* Name) {
    // Needs a successful Connect first, since Iface() is null until a store has been built. A
    // table name the description does not know gives false without queueing a job.
    marketdata::TZarelMessage* message = fLogon->Iface()->Tables()->FindMessage(QString::fromLatin1(Name));
    if (!message) return false;
    // Counted before the job is queued, so that completions of earlier loads are not taken for
    // this one.
    const qsizetype before = Done.filter(QStringLiteral("mjtLoadTable")).size();
    fClient->JobQueue().Add(std::make_unique<TZarelLoadTableJob>(message, nullptr, true, marketdata::tltLoad),
                            jamDefault);
    // The count shows that a load has ended, and the exact comparison shows that it succeeded: a
    // failed load's entry contains the same name but has error text behind it, so it passes the
    // filter and fails the comparison.
    return WaitUntil([&] { return Done.filter(QStringLiteral("mjtLoadTable")).size() > before; }) &&
           Done.filter(QStringLiteral("mjtLoadTable")).last() == "mjtLoadTable";
  }

  // The arguments of the calls of entry points whose names start with Entry.
  QStringList Calls(const char* Entry) const {
    QStringList found;
    // Asks only for the part of the log after fLogStart, so calls made by earlier sessions in the
    // same process are not counted.
    const QString log = QString::fromUtf8(fCallLog(fLogStart));
    for (const QString& line : log.split(u'\n', Qt::SkipEmptyParts)) {
      const QStringList parts = line.split(u'\t');
      // Log fields are separated by tabs: field 0 is the line's number, field 1 the entry point
      // and field 3 the arguments. Shorter lines are skipped. The prefix match lets one name cover
      // several variants of an entry point.
      if (parts.size() > 3 && parts[1].startsWith(QLatin1String(Entry))) found << parts[3];
    }
    return found;
  }

  // The result codes of the calls of entry points whose names start with Entry
  // and whose arguments contain Argument.
  QStringList Results(const char* Entry, const char* Argument) const {
    QStringList found;
    const QString log = QString::fromUtf8(fCallLog(fLogStart));
    for (const QString& line : log.split(u'\n', Qt::SkipEmptyParts)) {
      const QStringList parts = line.split(u'\t');
      // The result code is field 4, so a line needs at least five fields here, one more than in
      // Calls.
      if (parts.size() > 4 && parts[1].startsWith(QLatin1String(Entry)) && parts[3].contains(QLatin1String(Argument)))
        found << parts[4];
    }
    return found;
  }

  // Waits the full time whatever happens. Tests use it before checking that something did not
  // occur, where there is no event to wait for.
  void Pump(int Ms) { WaitUntil([] { return false; }, std::chrono::milliseconds(Ms)); }

  TZynClient& Client() { return *fClient; }
  TLogonStore& Logon() { return *fLogon; }
  table::TVyxStore& Store() { return *fStore; }
  // Moves the clock that the worker's test environment reads through a pointer to fTick. No real
  // time has to pass for heartbeats to fall due.
  void SetTick(uint32_t Value) { fTick.store(Value); }

  // One entry for each finished job, in order of completion. Connect and Load search it, so old
  // entries matter: see the clearing between logons in ASecondLogonBuildsTheStoreAgain.
  QStringList Done;
  // The error class and error source of failed jobs only, joined by " | ".
  QStringList Failures;
  QStringList Reports;
  // The raw description including its four-byte length field, as the connect job delivered it. It
  // stays empty if the job carried no data.
  QByteArray Description;
  int DescriptionVersion = 0;
  int UserTypeKnownCount = 0;
  int SessionUIDCount = 0;

private:
  // Edits the default market, gives its users this session's password, writes the result to a
  // temporary file and has the loaded library read it. It also finds the point in the call log
  // where this session begins.
  void LoadMarket(const MarketEdit& Edit) {
    const QString params = fSim.ConnectParams().filter(QStringLiteral("Password=")).value(0);
    // Drops the nine characters of "Password=" to leave the bare value.
    const std::string password = params.mid(9).toStdString();
    // The verifier has the form algorithm, salt and hex digest, separated by colons. The digest is
    // taken over the salt followed directly by the password.
    const std::string verifier =
        "sha256:testsalt:" + QCryptographicHash::hash(QByteArray("testsalt") + QByteArray::fromStdString(password),
                                                      QCryptographicHash::Sha256)
                                 .toHex()
                                 .toStdString();
    std::string text = ReadFile(ZYNSRL_MARKET_FILE);
    for (const auto& [from, to, every] : Edit.Replacements) {
      size_t at = 0;
      bool once = false;
      // Without Every the loop stops after one swap.
      while ((at = text.find(from, at)) != std::string::npos && (every || !once)) {
        text.replace(at, from.size(), to);
        // Continues behind the inserted text. This matters where the substitute contains the
        // searched text, as with kUsersLastColumn: searching from the same place again with Every
        // set would match forever.
        at += to.size();
        once = true;
      }
      // An edit that matches nothing fails the test, so a changed market file cannot silently turn
      // a variant back into the default market.
      EXPECT_TRUE(once) << "not in the market: " << from;
    }
    // The newline in front keeps the first appended line separate even if the market file does not
    // end with one.
    text += "\n" + Edit.Appended;
    std::string out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      // Only lines that begin with "user " are rewritten, which makes every user of the market
      // accept this session's password.
      if (line.rfind("user ", 0) == 0) {
        const size_t p = line.find("password=");
        // Keeps the text before the password and everything from the next space on. The password
        // must therefore be followed by another field on its line.
        line = line.substr(0, p) + "password=" + verifier + line.substr(line.find(' ', p));
      }
      out += line + "\n";
    }
    // The password is part of the name, so sessions with different passwords write different
    // files.
    fMarketPath = (std::filesystem::temp_directory_path() / ("logon_market_" + password + ".txt")).string();
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before the library reads it.
    std::ofstream(fMarketPath) << out;
    // RTLD_NOLOAD returns a handle only if the library is already in the process. This reaches the
    // very instance the session will use and never loads a second one.
    void* handle = dlopen((zyntest::TestFolder() + "libzynsrl.so").toStdString().c_str(), RTLD_LAZY | RTLD_NOLOAD);
    EXPECT_NE(handle, nullptr);
    auto load = reinterpret_cast<int32_t (*)(const char*)>(dlsym(handle, "SimControlLoadMarket"));
    fCallLog = reinterpret_cast<const char* (*)(int64_t)>(dlsym(handle, "SimControlCallLog"));
    EXPECT_EQ(load(fMarketPath.c_str()), 0) << out;
    // The log goes on over every market of the process: this session's calls come after its last line.
    const QStringList earlier = QString::fromUtf8(fCallLog(0)).split(u'\n', Qt::SkipEmptyParts);
    // The first field of the last line is its number, which fCallLog later takes as the starting
    // point. With an empty log fLogStart stays 0.
    if (!earlier.isEmpty()) fLogStart = earlier.last().section(u'\t', 0, 0).toLongLong();
    // Gives back only the reference taken by dlopen above. fCallLog is used after this, so the
    // library has to stay loaded through its other users.
    dlclose(handle);
  }

  // Declared first because LoadMarket needs it during construction, and therefore destroyed last.
  zyntest::SimLibrary fSim{zyntest::TestFolder()};
  TVyxMarketTypes fSupported;
  table::VyxPtr<table::TVyxStore> fStore;
  std::unique_ptr<zyntest::LogonHooks> fLogonHooks;
  std::unique_ptr<TLogonStore> fLogon;
  std::shared_ptr<TZynThread> fThread;
  std::unique_ptr<zyntest::ClientHooks> fHooks;
  std::unique_ptr<TZynClient> fClient;
  // Atomic because the test thread writes it while the worker reads it. It starts at 1000, and
  // tests move it forward from there.
  std::atomic<uint32_t> fTick{1000};
  std::string fMarketPath;
  const char* (*fCallLog)(int64_t) = nullptr;
  int64_t fLogStart = 0;
};

// Sets up the process-wide state that a logon touches: roles, the facade and the settings. The
// facade and settings hooks point into the fixture, so TearDown has to clear them before its
// members go.
class LogonStoreTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    zyntest::RegisterTerminalConfiguration();
  }
  void SetUp() override {
    EnsureCoreApplication();
    zyntest::LoadRoles();
    marketdata::SetIvraFacade(&fFacade);
    fSettings.SetFolder(fSettingsFolder.path());
    foundation::OnGetSettings = [this] { return &fSettings; };
  }
  void TearDown() override {
    foundation::OnGetSettings = nullptr;
    marketdata::SetIvraFacade(nullptr);
    // Loads an empty set of roles, so that the next test does not inherit this one's permissions.
    zyntest::LoadRoles("<RolePerms><Roles/><Groups/><Actions/></RolePerms>");
  }
  // The securities' settlement codes reach the trading system through the facade.
  mdtest::FakeFacade fFacade;
  QTemporaryDir fSettingsFolder;
  foundation::THBDefaultSettingsManager fSettings{false};
};

// Checks the mapping alone, without a session. Among these rows only X depends on the second
// argument: with the flag it means FO and commodities, without it the same three markets as a
// missing letter, given as 0.
TEST(LogonStoreMarkets, MarketSetBySystemLetter) {
  using enum TVyxMarketType;
  struct Case {
    char Letter;
    bool FOSecTypes;
    TVyxMarketTypes Expect;
  };
  const Case cases[] = {
      {'A', false, {mktClearing}},
      {'C', true, {mktCurrency, mktClearing}},
      {'F', false, {mktFO}},
      {'P', true, {mktEquities, mktGko, mktDeposits, mktClearing}},
      {'U', false, {mktAuction}},
      {'Z', false, {mktCommodity}},
      {'X', true, {mktFO, mktCommodity}},
      {'X', false, {mktEquities, mktGko, mktDeposits}},
      {0, false, {mktEquities, mktGko, mktDeposits}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MarketsOfSystem(c.Letter, c.FOSecTypes).Bits(), c.Expect.Bits()) << c.Letter << c.FOSecTypes;
}

// Follows one plain logon in two stages: connecting gives the store, the markets, the role and the
// user ID, while the user's name and the store's visibility are checked only after USERS has been
// loaded.
TEST_F(LogonStoreTest, LogonBuildsTheStoreAndTheUserData) {
  QStringList statusTexts;
  zyntest::LogonSlots services;
  services.StatusText = [&](const QString& Text) { statusTexts << Text; };
  services.ProfileRefreshInterval = [] { return 3.0; };
  LogonSession session{MarketEdit{}, std::move(services)};
  ASSERT_TRUE(session.Connect()) << session.Client().ErrorMessage().toStdString() << session.Reports.join("\n").toStdString();
  // The text is shown while the store is built and then cleared with an empty one.
  EXPECT_EQ(statusTexts, QStringList({"Creating data store...", ""}));
  EXPECT_EQ(session.Client().RefreshInterval(), 3.0);
  ASSERT_NE(session.Logon().Iface(), nullptr);
  EXPECT_NE(session.Store().Tables()->FindTable(QStringLiteral("SECURITIES")), nullptr);
  EXPECT_NE(session.Store().Tables()->FindTable(QStringLiteral("USERS")), nullptr);
  // The default market has the letter P. The client gets all four of its types, including the two
  // that are not in the session's supported set, so the result is not cut down to what is
  // supported.
  EXPECT_EQ(session.Client().MarketType().Bits(),
            (TVyxMarketTypes{TVyxMarketType::mktEquities, TVyxMarketType::mktGko, TVyxMarketType::mktDeposits,
                             TVyxMarketType::mktClearing})
                .Bits());
  EXPECT_EQ(foundation::AccessManager().UserRole(), "Trader");
  EXPECT_EQ(fSettings.UserID(), "SIMTRADER01");

  ASSERT_TRUE(session.Load("USERS")) << session.Done.join(";").toStdString() << session.Reports.join(";").toStdString();
  ASSERT_TRUE(WaitUntil([&] { return session.UserTypeKnownCount == 1; }));
  EXPECT_EQ(session.Client().UserName(), "Sim Trader");
  EXPECT_EQ(session.Store().Visibility(), table::viRegular);
  // The market has no session identifiers and no monitor: no 2032.
  session.Pump(30);
  EXPECT_EQ(session.SessionUIDCount, 0);
}

}  // namespace

namespace {

// Runs the same mapping through a real logon. The flag is now derived from the market: it is set
// when the description has a FOSECTYPES table, which the test appends for that case.
TEST_F(LogonStoreTest, TheSystemLetterAndFOSecTypesGiveTheSessionsMarkets) {
  using enum TVyxMarketType;
  const std::string fosectypes = "table FOSECTYPES flags=1 caption=\"Security types\"\nout SECTYPE C1 k\nrow SECTYPE=F\n";
  struct Case {
    const char* Letter;
    bool FOSecTypes;
    TVyxMarketTypes Expect;
  };
  const Case cases[] = {
      {"P", false, {mktEquities, mktGko, mktDeposits, mktClearing}},
      {"U", false, {mktAuction}},
      {"X", true, {mktFO, mktCommodity}},
      {"X", false, {mktEquities, mktGko, mktDeposits}},
  };
  for (const Case& c : cases) {
    MarketEdit edit;
    edit.Replace("system=P", std::string("system=") + c.Letter);
    if (c.FOSecTypes) edit.Append(fosectypes);
    // A new session for each case; the previous one has been destroyed by then, along with its
    // market file.
    LogonSession session{edit};
    ASSERT_TRUE(session.Connect()) << c.Letter << session.Reports.join("\n").toStdString();
    EXPECT_EQ(session.Client().MarketType().Bits(), c.Expect.Bits()) << c.Letter << c.FOSecTypes;
    EXPECT_EQ(session.Logon().Iface()->MarketType().Bits(), c.Expect.Bits()) << c.Letter << c.FOSecTypes;
  }
}

// The letter F makes this an FO market while only currency is supported. This ends as an ordinary
// job failure with code -21 and not as a fatal report, which the last expectation checks.
TEST_F(LogonStoreTest, AnEditionWithoutTheSessionsMarketFailsTheConnect) {
  LogonSession session{MarketEdit{}.Replace("system=P", "system=F"), {}, {TVyxMarketType::mktCurrency}};
  EXPECT_FALSE(session.Connect());
  const QString expect = QStringLiteral("mjtConnect (-21) ") +
                         rtl::Format("Supported markets: %s\r\n\r\nYou're connecting to: %s.",
                                     MarketNames({TVyxMarketType::mktCurrency}),
                                     connection::MarketTypeName(TVyxMarketType::mktFO));
  // value(0) gives an empty string when no job has finished, so the comparison fails cleanly where
  // an index would assert.
  EXPECT_EQ(session.Done.value(0), expect);
  EXPECT_EQ(session.Failures.value(0), "Unsupported market type | JobConnected");
  EXPECT_TRUE(session.Reports.isEmpty());
}

// The search is case-sensitive, so the user's lower-case role and the ROLE column of the logged-on
// row need separate edits. Both must name the administrator for the logon and the USERS data to
// agree.
TEST_F(LogonStoreTest, AnAdministratorSeesTheSpecialVisibility) {
  LogonSession session{
      MarketEdit{}.Replace("role=Trader", "role=TechAdmin").Replace("ROLE=Trader LOGGEDON=1", "ROLE=TechAdmin LOGGEDON=1")};
  ASSERT_TRUE(session.Connect()) << session.Reports.join("\n").toStdString();
  ASSERT_TRUE(session.Load("USERS"));
  ASSERT_TRUE(WaitUntil([&] { return session.UserTypeKnownCount == 1; }));
  EXPECT_EQ(foundation::AccessManager().UserRole(), "TechAdmin");
  EXPECT_EQ(session.Store().Visibility(), table::viSpecial);
  // An equities session hides the renderers administrators may not see.
  EXPECT_TRUE(session.Logon().Iface()->NotAdminRenderers().empty());
}

// With the monitor's columns in USERS the logon also requires the USER_HEARTBEAT transaction. The
// first session has both and sends heartbeats; the second has only the columns and ends in a fatal
// report.
TEST_F(LogonStoreTest, TheMonitorNeedsTheHeartbeatTransaction) {
  const std::string columns = std::string(kUsersLastColumn) + kMonitorColumns;
  {
    LogonSession session{MarketEdit{}
                             .Replace(kUsersLastColumn, columns)
                             .Append("transaction USER_HEARTBEAT caption=\"Heartbeat\"\n")};
    ASSERT_TRUE(session.Connect()) << session.Reports.join("\n").toStdString();
    // The tick still stands at 1000, so nothing is due yet. Moving it to 5000 brings the first
    // heartbeat, and 20000 brings at least one more.
    EXPECT_TRUE(session.Calls("ZynExecTrans").filter("USER_HEARTBEAT").isEmpty());
    session.SetTick(5000);
    EXPECT_TRUE(WaitUntil([&] { return !session.Calls("ZynExecTrans").filter("USER_HEARTBEAT").isEmpty(); }));
    session.SetTick(20000);
    EXPECT_TRUE(WaitUntil([&] { return session.Calls("ZynExecTrans").filter("USER_HEARTBEAT").size() >= 2; }));
    // The market answers each heartbeat.
    const QStringList results = session.Results("ZynExecTrans", "USER_HEARTBEAT");
    // Comparing the number of "0" results with the number of all results demands that every
    // heartbeat succeeded, however many were sent.
    EXPECT_EQ(results.count(QStringLiteral("0")), results.size()) << results.join(",").toStdString();
  }
  {
    LogonSession session{MarketEdit{}.Replace(kUsersLastColumn, columns)};
    EXPECT_FALSE(session.Connect());
    ASSERT_EQ(session.Reports.size(), 1);
    EXPECT_TRUE(session.Reports[0].contains("No USER_HEARTBEAT transaction")) << session.Reports[0].toStdString();
    EXPECT_TRUE(session.Reports[0].contains(
        "Trading system interface does not support some functionality required by the application."));
  }
}

// Loading USERS reports the identifier U1 once. The second load brings the same value, so the
// counter must stay at 1.
TEST_F(LogonStoreTest, AChangedSessionIdentifierIsAnnouncedOnce) {
  LogonSession session{MarketEdit{}
                           .Replace(kUsersLastColumn, std::string(kUsersLastColumn) + "out SESSION_UID C20\n")
                           .Replace("ROLE=Trader LOGGEDON=1", "ROLE=Trader LOGGEDON=1 SESSION_UID=U1")};
  ASSERT_TRUE(session.Connect()) << session.Reports.join("\n").toStdString();
  ASSERT_TRUE(session.Load("USERS"));
  ASSERT_TRUE(WaitUntil([&] { return session.SessionUIDCount == 1; }));
  EXPECT_EQ(session.Client().SessionUID(), "U1");
  // The same identifier again, and another user's row without one, post nothing.
  ASSERT_TRUE(session.Load("USERS"));
  // Gives a wrong second announcement time to arrive; checking at once could pass too early.
  session.Pump(50);
  EXPECT_EQ(session.SessionUIDCount, 1);
}

// The session starts in E. Wanting R must cause one CHANGE_LANGUAGE, although HBSYSTIME is loaded
// twice, and wanting E must cause none.
TEST_F(LogonStoreTest, TheTradingSystemLanguageFollowsTheTerminalsOnce) {
  struct Case {
    char16_t Desired;
    int Changes;
  };
  for (const Case c : {Case{u'R', 1}, Case{u'E', 0}}) {
    zyntest::LogonSlots services;
    // Captures the loop's case by reference, which holds because the session is destroyed before
    // the iteration ends.
    services.DesiredHBLanguage = [&c] { return c.Desired; };
    // Accepts each row without using it, so the clock plays no part in this test.
    services.UpdateClockFromRow = [](TZynClient&, table::TVyxRecord*, int) { return true; };
    LogonSession session{
        MarketEdit{}.Append("transaction CHANGE_LANGUAGE caption=\"Change language\"\nin LANGUAGEID C1\n"),
        std::move(services)};
    ASSERT_TRUE(session.Connect()) << session.Reports.join("\n").toStdString();
    EXPECT_EQ(session.Client().HBLanguage(), u'E');
    ASSERT_TRUE(session.Load("HBSYSTIME")) << session.Done.join("\n").toStdString();
    ASSERT_TRUE(session.Load("HBSYSTIME")) << session.Done.join("\n").toStdString();
    session.Pump(50);
    const QStringList changes = session.Calls("ZynExecTrans").filter("CHANGE_LANGUAGE");
    EXPECT_EQ(changes.size(), c.Changes) << session.Done.join("\n").toStdString() << session.Reports.join("\n").toStdString();
    if (c.Changes) {
      EXPECT_TRUE(changes[0].contains("R")) << changes[0].toStdString();
      // The market takes the change: the call succeeds and so does the job.
      EXPECT_EQ(session.Results("ZynExecTrans", "CHANGE_LANGUAGE"), QStringList{QStringLiteral("0")});
      EXPECT_TRUE(session.Done.contains(QStringLiteral("mjtExecute"))) << session.Done.join("\n").toStdString();
    }
    EXPECT_EQ(session.Client().HBLanguage(), c.Desired);
  }
}

}  // namespace

namespace {

// The simulated market's description as its logon returns it, and its version.
std::pair<QByteArray, int> SimulatedDescription() {
  // The description and version are copied into the returned pair, so they outlive this session.
  LogonSession session{MarketEdit{}};
  EXPECT_TRUE(session.Connect());
  return {session.Description, session.DescriptionVersion};
}

TEST_F(LogonStoreTest, TheDescriptionIsReadToTheExactEndOfItsBuffer) {
  const auto [whole, version] = SimulatedDescription();
  ASSERT_GT(whole.size(), 16);
  // The length field does not count its own four bytes.
  const uint32_t length = whole.size() - 4;
  struct Case {
    const char* Name;
    int64_t Change;     // bytes added to (or cut from) the description
    const char* Error;  // in the job's message; nullptr: the store is built
  };
  const Case cases[] = {
      {"whole", 0, nullptr},
      {"cut short", -8, "Trading system interface does not support some functionality"},
      {"trailing bytes", 4, "ZynStructure parsed incorrectly"},
  };
  for (const Case& c : cases) {
    QByteArray bytes = whole;
    // The length field is changed together with the buffer, so the two still agree and only the
    // content is too short or too long. With a length of 1000, the cut case gives 992 and the
    // trailing case 1004.
    const uint32_t changed = uint32_t(int64_t(length) + c.Change);
    if (c.Change > 0) bytes.append(QByteArray(int(c.Change), '\0'));
    if (c.Change < 0) bytes.chop(int(-c.Change));
    // Writes the new length over the first four bytes. data() detaches the byte array, so the
    // shared original in whole stays intact for the next case.
    std::memcpy(bytes.data(), &changed, 4);

    table::VyxPtr<table::TVyxStore> store(new table::TVyxStore(QStringLiteral("HB")));
    zyntest::LogonSlots services;
    services.SupportedMarkets = [] { return TVyxMarketTypes{TVyxMarketType::mktEquities}; };
    // Passed as a copy, because the slots are needed again for the client below.
    zyntest::LogonHooks logonHooks(services);
    TLogonStore logon(logonHooks.Neighbours());
    zyntest::ClientSlots clientServices;
    clientServices.SupportedMarkets = services.SupportedMarkets;
    zyntest::ClientHooks hooks(std::move(clientServices));
    // The thread factory returns null, so no worker runs. The test calls CreateVyxStore itself
    // with a job made by hand.
    TZynClient client("HB", "Trading System", foundation::wgMale, nullptr, [](auto) { return nullptr; },
                      [](TZynThread*) { return std::make_unique<zyntest::WorkerQueue>(); }, hooks.Neighbours(), 0);
    client.Connect(foundation::dllLocal, "sim", {}, store.get(), store.get());
    TZarelConnectJob job({}, 0, {}, foundation::dllLocal, 0, true);
    // The job starts out successful, so a failure seen later can only come from CreateVyxStore.
    job.SetResult(true, 0, {}, {}, {});
    job.fVersion = version;
    // The logon data of the market's trader, as the first logon of the run gave them.
    job.fUserType = 1;
    job.fFirmType = 1;
    job.fUserRole = QStringLiteral("Trader");
    // Points into bytes, which must stay unchanged and alive until CreateVyxStore has returned.
    job.SetZarelData(reinterpret_cast<const TZynMsg*>(bytes.constData()));

    if (!c.Error) {
      EXPECT_NO_THROW(logon.CreateVyxStore(client, job)) << c.Name;
      EXPECT_TRUE(job.Success()) << c.Name;
      EXPECT_NE(store->Tables()->FindTable(QStringLiteral("USERS")), nullptr) << c.Name;
      continue;
    }
    // A bad description is reported twice: the exception leaves the call, and the job is marked as
    // failed with the same cause. The general sentence comes first in the job's message, with the
    // parser's detail behind it.
    EXPECT_THROW(logon.CreateVyxStore(client, job), rtl::Exception) << c.Name;
    EXPECT_FALSE(job.Success()) << c.Name;
    EXPECT_EQ(job.ErrorCode(), -13) << c.Name;
    EXPECT_EQ(job.ErrorClass(), "CreateVyxStore() fatal error") << c.Name;
    EXPECT_TRUE(job.ErrorMsg().startsWith(
        "Trading system interface does not support some functionality required by the application.\n\n"))
        << c.Name;
    EXPECT_TRUE(job.ErrorMsg().contains(QString::fromLatin1(c.Error))) << c.Name << job.ErrorMsg().toStdString();
    EXPECT_EQ(logon.Iface(), nullptr) << c.Name;
  }
}

// The handler refuses the connection after a logon that itself succeeded. The job must then turn
// into a failure with code -100, and neither a store nor a reset may follow.
TEST_F(LogonStoreTest, ARejectedConnectionBuildsNothing) {
  table::VyxPtr<table::TVyxStore> store(new table::TVyxStore(QStringLiteral("HB")));
  TLogonStoreAlone alone;
  TLogonStore logon(alone.Neighbours());
  TZynClient client("HB", "Trading System", foundation::wgMale, nullptr, [](auto) { return nullptr; },
                    [](TZynThread*) { return std::make_unique<zyntest::WorkerQueue>(); }, zyntest::NoNeighbours(), 0);
  client.Connect(foundation::dllLocal, "sim", {}, store.get(), store.get());
  int resets = 0;
  client.OnCanConnect = [](TZynClient*, bool& Allow) { Allow = false; };
  client.OnStoreReset = [&](TZynClient*, table::TVyxStore*) { ++resets; };
  TZarelConnectJob job({}, 0, {}, foundation::dllLocal, 0, true);
  // The job is given no logon data, so the refusal has to take effect before a description would
  // be read.
  job.SetResult(true, 0, {}, {}, {});
  logon.CreateVyxStore(client, job);
  EXPECT_EQ(job.ErrorCode(), -100);
  EXPECT_EQ(job.ErrorClass(), "Connection rejected by the user");
  EXPECT_EQ(job.ErrorMsg(), job.ErrorClass());  // a job without a message shows its class
  EXPECT_EQ(job.ErrorSource(), "OnCanConnectEvent");
  EXPECT_EQ(resets, 0);
  EXPECT_EQ(logon.Iface(), nullptr);
}

}  // namespace

namespace {

// Connects, loads and disconnects twice with the same client and store, to show that nothing left
// from the first round hinders the second.
TEST_F(LogonStoreTest, ASecondLogonBuildsTheStoreAgain) {
  LogonSession session{MarketEdit{}};
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(session.Connect()) << round << session.Reports.join("\n").toStdString();
    ASSERT_TRUE(session.Load("USERS")) << round;
    EXPECT_NE(session.Store().Tables()->FindTable(QStringLiteral("USERS")), nullptr) << round;
    session.Client().Disconnect(false);
    ASSERT_TRUE(WaitUntil([&] { return session.Client().State() == marketdata::mcsDisconnected; })) << round;
    // Needed for the next round: Connect stops waiting as soon as Done holds a connect entry, so
    // the old one would end the second wait at once.
    session.Done.clear();
  }
  EXPECT_TRUE(session.Reports.isEmpty()) << session.Reports.join("\n").toStdString();
}

}  // namespace

namespace {

// The values need more than 16 bits: 65537 is 65536 + 1 and 65538 is 65536 + 2. A type cut to 16
// bits would read as 1 or 2, so the exact comparison shows that the wide column was used for the
// session's own row and for the other user's.
TEST_F(LogonStoreTest, EveryUsersRowTakesItsTypeFromTheWideColumn) {
  LogonSession session{MarketEdit{}
                           .Replace(kUsersLastColumn, std::string(kUsersLastColumn) + "out TYPE32 I10\n")
                           // The logon's user type is the wide one too.
                           .Replace("ut=1 ft=1", "ut=65537 ft=1")
                           .Replace("ROLE=Trader LOGGEDON=1", "ROLE=Trader LOGGEDON=1 TYPE32=65537")
                           .Replace("ROLE=Trader LOGGEDON=0", "ROLE=Trader LOGGEDON=0 TYPE32=65538")};
  ASSERT_TRUE(session.Connect()) << session.Reports.join("\n").toStdString();
  ASSERT_TRUE(session.Load("USERS")) << session.Reports.join("\n").toStdString() << session.Done.join(";").toStdString();
  table::TVyxTable* users = session.Store().Tables()->FindTable(QStringLiteral("USERS"));
  ASSERT_NE(users, nullptr);
  marketdata::TUsersTable* helper = session.Logon().Iface()->UsersTable();
  ASSERT_NE(helper, nullptr);
  EXPECT_EQ(table::AsInteger(helper->FindUser("SIMTRADER01"), helper->cUserType), 65537);
  EXPECT_EQ(table::AsInteger(helper->FindUser("SIMTRADER02"), helper->cUserType), 65538);
}

}  // namespace
