/*
 * Checks the text lines built for opening a trading-system connection, and the per-client
 * overrides laid over them, against literal expected lists. MakeProfile fills a profile for both
 * connection kinds, BaseInput wraps it with fixed folders and credentials, and a test changes what
 * it needs before calling BuildConnectParams or BuildClientOverrides. Order is part of the result:
 * lists are compared whole or as slices at a known position, so a moved line fails like a missing
 * one. Two tests change settings shared by the whole process and put them back through scope
 * guards. The last tests cover how interface names are formed and chosen.
 */
#include "shell/connect_params.h"

#include <gtest/gtest.h>

#include <memory>

#include "foundation/settings/connection_profiles.h"
#include "rtl/exceptions.h"
#include "rtl/scope_guard.h"

namespace shell {
namespace {

using foundation::dllBridge;
using foundation::dllLocal;
using foundation::THBConnection;

// Fills the direct (QUVO) and the bridge servers whatever Kind is, with different names, so a
// builder that reads the wrong set shows up as srv1 in place of bsrv. It also lets a test switch
// the kind later with SetKind and keep the same profile.
std::unique_ptr<THBConnection> MakeProfile(foundation::TZynSrlDllType Kind, bool Empty) {
  auto profile = std::make_unique<THBConnection>();
  profile->SetKind(Kind);
  // With Empty set every setting becomes an empty string. The expected lists then still hold
  // "Server=" and "Service=" (or "Host=" and "Server=" on the bridge), while the Broadcast and
  // PrefBroadcast lines drop out altogether.
  const auto text = [Empty](const char* Value) { return Empty ? QString() : QString::fromLatin1(Value); };
  profile->Ivra()->QUVO()->SetServer(text("srv1"));
  profile->Ivra()->QUVO()->SetService(text("svc1"));
  profile->Ivra()->QUVO()->SetBroadcast(text("bc1"));
  profile->Ivra()->QUVO()->SetPrefBroadcast(text("pbc1"));
  profile->Ivra()->Bridge()->SetHosts(text("h1:7000,h2:7000"));
  profile->Ivra()->Bridge()->SetServer(text("bsrv"));
  return profile;
}

// The input keeps only the address of Profile, so the profile must outlive the returned value and
// every BuildConnectParams call made with it.
TConnectParamsInput BaseInput(const THBConnection& Profile) {
  TConnectParamsInput in;
  in.Profile = &Profile;
  in.TradingInterface = QStringLiteral("IFC_Trade7");
  in.UserFolder = QStringLiteral("/data/users/TRADER1");
  // Base for a relative LogFolder from the ini: "logs" becomes "/work/cur/logs/".
  in.CurrentFolder = QStringLiteral("/work/cur");
  // Takes the log folder's place when UserFolder is empty, giving "LogFolder=/opt/prog/".
  in.ProgramFolder = QStringLiteral("/opt/prog");
  in.AppDataFolder = QStringLiteral("/data");
  in.UserId = QStringLiteral("TRADER1");
  in.Password = QStringLiteral("s3cret");
  // Name and version are joined into one line, "Feedback=Terminal 1.2.3 x64".
  in.ProductName = QStringLiteral("Terminal");
  in.ProductVersion = QStringLiteral("1.2.3");
  in.Language = QStringLiteral("en");
  return in;
}

struct ListCase {
  const char* name;
  foundation::TZynSrlDllType kind;
  bool emptyProfile;
  // A list and not a map, because the order of the ini's keys and their duplicates, also in
  // another case, affect the result.
  QList<foundation::IniFile::Entry> ini;
  // Ticked gives "Logging=4,2" whatever the ini says. Unticked leaves the ini's own value, and
  // "Logging=0,0" is written only when the ini has none.
  bool loggingTicked;
  bool clearing;
  // In these rows either clearing or auxiliary sessions bring in "LogPrefix=HB_"; the rows with
  // neither have no such line.
  bool auxiliary;
  const char* userFolder;
  const char* softwareId;
  const char* offlinePath;
  QStringList expect;
  // Not a copy of loggingTicked: in the third row the box is unticked, yet the ini's "4,2" makes
  // this true.
  bool loggingOn;
  const char* logFolder;
};

// Each row runs the whole build, so the rows cover how the sources combine: surviving ini lines
// first in their own order, then the program's lines, then the user's.
TEST(BuildConnectParams, BuildsTheWholeListInOrder) {
  // In the second row, of seven ini entries only "PacketSize=32000" survives in place. Accept,
  // IfaceName, Password and Logging go, including the copies spelled "password" and "accept", and
  // the program's values follow. "LogLevel=30" is expected for a direct connection with logging
  // on, but not for the bridge, and it replaces the ini's 10. A bridge gets "Timeout=60000" only
  // when the ini has no Timeout.
  const ListCase cases[] = {
      {"direct, empty ini, logging off",
       dllLocal, false, {}, false, false, false, "/data/users/TRADER1", "", "",
       {"Accept=NewStructure,AutoUpdate,CompactTraffic", "PacketSize=60000", "Transport=Pellor", "JumboSize=2",
        "Interface=IFC_Trade7", "Logging=0,0", "LogFolder=/data/users/TRADER1/", "Server=srv1", "Service=svc1",
        "Broadcast=bc1", "PrefBroadcast=pbc1", "CacheFolder=/data/IfaceCache", "UserId=TRADER1",
        "Password=s3cret", "Feedback=Terminal 1.2.3 x64", "Language=en"},
       false, "/data/users/TRADER1/"},
      // The program's keys leave the ini's place (every duplicate too) and stand at the end.
      {"direct, logging ticked, clearing enabled, ini PacketSize and Logging",
       dllLocal, false,
       {{"Accept", "Old"}, {"PacketSize", "32000"}, {"IfaceName", "IFC_Old"}, {"Password", "ini1"},
        {"Logging", "1,1"}, {"password", "ini2"}, {"accept", "Older"}},
       true, true, false, "/data/users/TRADER1", "SW-1", "/off/FOND-TRADER1-01",
       {"PacketSize=32000", "Accept=NewStructure,AutoUpdate,CompactTraffic", "Transport=Pellor", "JumboSize=2",
        "Interface=IFC_Trade7", "Logging=4,2", "LogFolder=/data/users/TRADER1/", "LogPrefix=HB_", "Server=srv1",
        "Service=svc1", "Broadcast=bc1", "PrefBroadcast=pbc1", "CacheFolder=/data/IfaceCache", "LogLevel=30",
        "UserId=TRADER1", "Password=s3cret", "Feedback=Terminal 1.2.3 x64", "Language=en", "SoftwareID=SW-1",
        "OfflinePath=/off/FOND-TRADER1-01"},
       true, "/data/users/TRADER1/"},
      // Unticked, the ini's Logging stands and turns logging on; a relative
      // LogFolder is expanded in place; an empty PacketSize gets the default.
      {"direct, ini keeps its Logging, LogFolder, Transport and Timeout; empty profile",
       dllLocal, true,
       {{"PacketSize", ""}, {"Logging", "4,2"}, {"LogFolder", "logs"}, {"Transport", "Tcp"}, {"JumboSize", "0"},
        {"Timeout", "5000"}, {"Broadcast", "old"}, {"LogLevel", "10"}},
       false, false, false, "/data/users/TRADER1", "", "",
       {"Logging=4,2", "LogFolder=/work/cur/logs/", "Transport=Tcp", "JumboSize=0", "Timeout=5000",
        "Accept=NewStructure,AutoUpdate,CompactTraffic", "PacketSize=60000", "Interface=IFC_Trade7", "Server=",
        "Service=", "CacheFolder=/data/IfaceCache", "LogLevel=30", "UserId=TRADER1", "Password=s3cret",
        "Feedback=Terminal 1.2.3 x64", "Language=en"},
       true, "/work/cur/logs/"},
      {"bridge, empty ini, no user folder, logging ticked",
       dllBridge, false, {}, true, false, false, "", "", "",
       {"Accept=NewStructure,AutoUpdate,CompactTraffic", "PacketSize=60000", "Transport=Pellor", "JumboSize=2",
        "Interface=IFC_Trade7", "Logging=4,2", "LogFolder=/opt/prog/", "Host=h1:7000,h2:7000", "Server=bsrv",
        "Timeout=60000", "UserId=TRADER1", "Password=s3cret", "Feedback=Terminal 1.2.3 x64", "Language=en"},
       true, "/opt/prog/"},
      {"bridge, ini Host, Server and Timeout, empty profile, auxiliary sessions",
       dllBridge, true, {{"Host", "old"}, {"Timeout", "5000"}, {"Server", "old"}, {"CacheFolder", "/c"}},
       false, false, true, "/data/users/TRADER1", "", "",
       {"Timeout=5000", "CacheFolder=/c", "Accept=NewStructure,AutoUpdate,CompactTraffic", "PacketSize=60000",
        "Transport=Pellor", "JumboSize=2", "Interface=IFC_Trade7", "Logging=0,0", "LogFolder=/data/users/TRADER1/",
        "LogPrefix=HB_", "Host=", "Server=", "UserId=TRADER1", "Password=s3cret", "Feedback=Terminal 1.2.3 x64",
        "Language=en"},
       false, "/data/users/TRADER1/"},
  };
  for (const ListCase& c : cases) {
    // Adds the row's name to any failure below; otherwise the same few lines would report for
    // every row.
    SCOPED_TRACE(c.name);
    const auto profile = MakeProfile(c.kind, c.emptyProfile);
    TConnectParamsInput in = BaseInput(*profile);
    in.IniSection = c.ini;
    in.LoggingTicked = c.loggingTicked;
    in.ClearingEnabled = c.clearing;
    in.HasAuxiliaryConnections = c.auxiliary;
    // Replaces the folder from BaseInput, which is how the bridge row comes to have no user
    // folder.
    in.UserFolder = QString::fromLatin1(c.userFolder);
    in.SoftwareID = QString::fromLatin1(c.softwareId);
    in.OfflinePath = QString::fromLatin1(c.offlinePath);
    const TConnectParams out = BuildConnectParams(in);
    EXPECT_EQ(out.Lines, c.expect);
    EXPECT_EQ(out.LoggingOn, c.loggingOn);
    // Returned apart from the lines, but it must equal the value in the "LogFolder=" line, closing
    // slash included.
    EXPECT_EQ(out.LogFolder, QString::fromLatin1(c.logFolder));
  }
}

// The crypto lines of the kind's own configuration come right after its
// servers, before the bridge's Timeout and the user's lines.
TEST(BuildConnectParams, CryptoLinesFollowTheServers) {
  // The factory is a global used by the whole process, so it is saved here and the guard puts it
  // back even when an ASSERT leaves the test early.
  const foundation::TCryptoConfigClass saved = foundation::CryptoConfigClass;
  rtl::ScopeGuard restore([saved] { foundation::CryptoConfigClass = saved; });
  // Has to be set before the profile is made: the unchecked static_casts below are valid only if
  // the profile's crypto configurations come from this factory.
  foundation::CryptoConfigClass = foundation::MakeCryptoConfig<foundation::TValidataConfig>;
  const auto profile = MakeProfile(dllBridge, false);
  static_cast<foundation::TValidataConfig*>(profile->Ivra()->Bridge()->CryptoConfig())->ProfileName =
      QStringLiteral("prof");
  // A different name from the bridge's "prof", so the output tells which kind's configuration was
  // read.
  static_cast<foundation::TValidataConfig*>(profile->Ivra()->QUVO()->CryptoConfig())->ProfileName =
      QStringLiteral("quvo");
  const QStringList bridge = BuildConnectParams(BaseInput(*profile)).Lines;
  const qsizetype server = bridge.indexOf(QStringLiteral("Server=bsrv"));
  // Fatal because indexOf gives -1 for a missing line, and mid(server + 1, 4) would then compare
  // the first four lines of the list.
  ASSERT_GE(server, 0);
  EXPECT_EQ(bridge.mid(server + 1, 4),
            (QStringList{QStringLiteral("Signing.ProfileName=prof"), QStringLiteral("Signing=Validata"),
                         QStringLiteral("Encrypt=Any"), QStringLiteral("Timeout=60000")}));

  // The same profile serves again, since each kind keeps its own servers and crypto configuration
  // when the kind changes.
  profile->SetKind(dllLocal);
  const QStringList direct = BuildConnectParams(BaseInput(*profile)).Lines;
  // With logging off, CacheFolder is the last line before the crypto lines of a direct connection.
  // There is no Timeout here, so the user's lines follow at once.
  const qsizetype cache = direct.indexOf(QStringLiteral("CacheFolder=/data/IfaceCache"));
  ASSERT_GE(cache, 0);
  EXPECT_EQ(direct.mid(cache + 1, 4),
            (QStringList{QStringLiteral("Signing.ProfileName=quvo"), QStringLiteral("Signing=Validata"),
                         QStringLiteral("Encrypt=Any"), QStringLiteral("UserId=TRADER1")}));
}

// The hook may add lines of its own, but OfflinePath belongs to the input: a value the hook wrote
// is removed, and the input's value, if there is one, goes after everything the hook added.
TEST(BuildConnectParams, OfflinePathFollowsTheEditionsHook) {
  const auto profile = MakeProfile(dllLocal, false);
  TConnectParamsInput in = BaseInput(*profile);
  in.CompleteConnectParams = [](QStringList& Params) {
    Params.append(QStringLiteral("Extra=1"));
    Params.append(QStringLiteral("OfflinePath=/stale"));
  };
  QStringList lines = BuildConnectParams(in).Lines;
  // The hook appended "OfflinePath=/stale" after "Extra=1", so "Extra=1" is last only if the
  // removal runs after the hook.
  EXPECT_EQ(lines.last(), QStringLiteral("Extra=1"));
  EXPECT_FALSE(lines.contains(QStringLiteral("OfflinePath=/stale")));

  in.OfflinePath = QStringLiteral("/off/FOND-TRADER1-01");
  lines = BuildConnectParams(in).Lines;
  EXPECT_EQ(lines.mid(lines.size() - 2),
            (QStringList{QStringLiteral("Extra=1"), QStringLiteral("OfflinePath=/off/FOND-TRADER1-01")}));
}

TEST(BuildConnectParams, UnknownKindFailsWithoutThePassword) {
  const auto profile = MakeProfile(dllLocal, false);
  TConnectParamsInput in = BaseInput(*profile);
  // The override outranks the kind in the profile, which is a valid dllLocal, and 2 is neither of
  // the kinds the builder accepts.
  in.KindOverride = 2;
  in.IniSection = {{"Password", "fromini"}};
  try {
    BuildConnectParams(in);
    // Reached only if nothing was thrown; the failure must not pass for the expected exception.
    FAIL() << "no exception";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Unknown connection type"));
    EXPECT_FALSE(e.Message().contains(QStringLiteral("s3cret")));
  }
}

// Every matching line is masked, not just the first, and the key is compared whole and without
// case. "password=a" keeps its spelling and becomes "password=***", while "PasswordHint=x" is
// another key and stays.
TEST(BuildConnectParams, LogFormHidesEveryPassword) {
  const QStringList params{QStringLiteral("UserId=TRADER1"), QStringLiteral("password=a"),
                           QStringLiteral("Password=s3cret"), QStringLiteral("PasswordHint=x")};
  EXPECT_EQ(ConnectParamsForLog(params),
            (QStringList{QStringLiteral("UserId=TRADER1"), QStringLiteral("password=***"),
                         QStringLiteral("Password=***"), QStringLiteral("PasswordHint=x")}));
}

// Overrides come in a fixed order: clearing first under "RE", then the auxiliary sessions in the
// order they were asked for. Each starts by removing the main connection's servers, so that a
// client cannot inherit them.
TEST(BuildClientOverrides, ClearingAndAuxiliarySessionsTakeTheirOwnServers) {
  auto profile = MakeProfile(dllLocal, false);
  profile->Risk()->QUVO()->SetServer(QStringLiteral("rsrv"));
  profile->Risk()->QUVO()->SetService(QStringLiteral("rsvc"));
  profile->Risk()->QUVO()->SetBroadcast(QStringLiteral("rbc"));
  auto enabled = std::make_unique<foundation::THBSessionConfig>(QStringLiteral("AUX"));
  enabled->Enabled = true;
  enabled->QUVO()->SetServer(QStringLiteral("asrv"));
  profile->Sessions().Add(QStringLiteral("aux"), std::move(enabled));
  auto disabled = std::make_unique<foundation::THBSessionConfig>(QStringLiteral("OFF"));
  // A session that is switched off still gets an entry, but its own server "osrv" must not appear
  // in it.
  disabled->Enabled = false;
  disabled->QUVO()->SetServer(QStringLiteral("osrv"));
  profile->Sessions().Add(QStringLiteral("off"), std::move(disabled));

  // An empty value stands for removing the key. The Host of a bridge is in the list too, although
  // this profile is direct.
  const QList<TConnectParamOverride> removals{
      {"Server", ""}, {"Service", ""}, {"Broadcast", ""}, {"PrefBroadcast", ""}, {"Host", ""}};
  const QList<TClientOverrides> got =
      BuildClientOverrides(*profile, true, QStringLiteral("IFC_Trade7R"), {QStringLiteral("AUX"), QStringLiteral("OFF")});
  ASSERT_EQ(got.size(), 3);
  EXPECT_EQ(got[0].ClientID, QStringLiteral("RE"));
  // The clearing client also takes its own interface, an empty Password and its own log prefix.
  // PrefBroadcast is empty because the clearing servers above set none.
  const QList<TConnectParamOverride> clearingTail{{"Server", "rsrv"}, {"Service", "rsvc"},   {"Broadcast", "rbc"},
                                                 {"PrefBroadcast", ""},  {"Interface", "IFC_Trade7R"},
                                                 {"Password", ""},       {"LogPrefix", "RE_"}};
  // A key may stand twice: Server is first empty, then "rsrv". The removals therefore have to come
  // before the tail.
  EXPECT_EQ(got[0].Params, removals + clearingTail);
  EXPECT_EQ(got[1].ClientID, QStringLiteral("AUX"));
  const QList<TConnectParamOverride> auxTail{
      {"Server", "asrv"}, {"Service", ""}, {"Broadcast", ""}, {"PrefBroadcast", ""}};
  EXPECT_EQ(got[1].Params, removals + auxTail);
  EXPECT_EQ(got[2].Params, removals);

  profile->SetKind(dllBridge);
  profile->Risk()->Bridge()->SetHosts(QStringLiteral("rh"));
  profile->Risk()->Bridge()->SetServer(QStringLiteral("rb"));
  const QList<TClientOverrides> bridge = BuildClientOverrides(*profile, true, QStringLiteral("I"), {});
  ASSERT_EQ(bridge.size(), 1);
  // Position 5 skips the five removals and lands on the clearing client's bridge servers.
  EXPECT_EQ(bridge[0].Params.mid(5, 2), (QList<TConnectParamOverride>{{"Host", "rh"}, {"Server", "rb"}}));
  // With neither clearing nor auxiliary sessions there is nothing to override, not even the
  // removals.
  EXPECT_TRUE(BuildClientOverrides(*profile, false, QStringLiteral("I"), {}).isEmpty());
}

TEST(BuildClientOverrides, AProfileWithoutTheAuxiliarySessionTakesItsEngineDefaults) {
  using foundation::TDefaultHBConfigManager;
  const QString id = QStringLiteral("AUX");
  // Production and test tables get the same entries, so the result does not depend on which of
  // them is in use.
  for (auto* table : {&TDefaultHBConfigManager::QuvoDefaultServerProd(), &TDefaultHBConfigManager::QuvoDefaultServerTest()})
    table->SetItem(id, QStringLiteral("AUXGATEWAY"));
  for (auto* table : {&TDefaultHBConfigManager::QuvoDefaultServiceProd(), &TDefaultHBConfigManager::QuvoDefaultServiceTest()})
    table->SetItem(id, QStringLiteral("8227/8228"));
  foundation::QuvoBroadcastManager().SetDefaultBroadcastProd(id, QStringLiteral("10.1.0.255"));
  foundation::QuvoBroadcastManager().SetDefaultBroadcastTest(id, QStringLiteral("10.1.0.255"));
  // These tables are shared by the process, so the entries are emptied however the test ends. The
  // guard captures id by reference, which is sound because id is declared earlier and destroyed
  // later.
  const rtl::ScopeGuard restore([&] {
    for (auto* table : {&TDefaultHBConfigManager::QuvoDefaultServerProd(), &TDefaultHBConfigManager::QuvoDefaultServerTest(),
                        &TDefaultHBConfigManager::QuvoDefaultServiceProd(), &TDefaultHBConfigManager::QuvoDefaultServiceTest()})
      table->SetItem(id, QString());
    foundation::QuvoBroadcastManager().SetDefaultBroadcastProd(id, QString());
    foundation::QuvoBroadcastManager().SetDefaultBroadcastTest(id, QString());
  });

  auto profile = MakeProfile(dllLocal, false);
  const QList<TClientOverrides> got = BuildClientOverrides(*profile, false, QString(), {id});
  ASSERT_EQ(got.size(), 1);
  EXPECT_EQ(got[0].Params.mid(5), (QList<TConnectParamOverride>{{"Server", "AUXGATEWAY"},
                                                                 {"Service", "8227/8228"},
                                                                 {"Broadcast", "10.1.0.255"},
                                                                 {"PrefBroadcast", ""}}));
  EXPECT_EQ(profile->Sessions().Count(), 0);  // the stored profile is not changed

  // A session the profile switched off stays off.
  auto off = std::make_unique<foundation::THBSessionConfig>(id);
  // The engine's defaults are still in the tables, so this shows that a stored but disabled
  // session outranks them: only the five removals remain.
  off->Enabled = false;
  profile->Sessions().Add(QStringLiteral("aux"), std::move(off));
  EXPECT_EQ(BuildClientOverrides(*profile, false, QString(), {id})[0].Params.size(), 5);
}

TEST(InterfaceNames, FormedFromBaseAndVersion) {
  struct Case {
    const char* base;
    // Below zero means no version, and the base name then comes back unchanged. Zero is a real
    // version: "IFC_Clear" gives "IFC_Clear0".
    int32_t version;
    const char* suffix;
    const char* expect;
  };
  // A known beginning is matched without case, whatever follows it is replaced, and its usual
  // spelling is restored: "ifc_riskABC" with 12 and "R" gives "IFC_Risk12R". An unknown base such
  // as "MyIface" is kept whole and gets "3R" added.
  const Case cases[] = {
      {"IFC_TradeXX", 7, "", "IFC_Trade7"},     {"IFC_TradeXXR", 7, "R", "IFC_Trade7R"},
      {"IFC_TradeXX", -1, "", "IFC_TradeXX"},   {"IFC_TradeXXR", -1, "R", "IFC_TradeXXR"},
      {"ifc_riskABC", 12, "R", "IFC_Risk12R"},  {"IFC_Clear", 0, "", "IFC_Clear0"},
      {"MyIface", 3, "R", "MyIface3R"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormInterfaceName(QString::fromLatin1(c.base), c.version, QString::fromLatin1(c.suffix)),
              QString::fromLatin1(c.expect))
        << c.base << " " << c.version;
}

TEST(InterfaceNames, ChosenInterfaceWinsAndTestBuildsAddThePreviousVersion) {
  struct Case {
    const char* chosen;
    // Added after a comma in test builds only, and 0 means there is no previous version.
    int32_t prev;
    bool testBuild;
    const char* trading;
    const char* clearing;
  };
  const Case cases[] = {
      {"", 6, false, "IFC_Trade7", "IFC_Trade7R"},
      {"", 6, true, "IFC_Trade7,IFC_Trade6", "IFC_Trade7R,IFC_Trade6R"},
      {"", 0, true, "IFC_Trade7", "IFC_Trade7R"},
      {"IFC_Chosen", 6, true, "IFC_Chosen", "IFC_Chosen"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TradingInterfaceID(QString::fromLatin1(c.chosen), QStringLiteral("IFC_TradeXX"), 7, c.prev, c.testBuild),
              QString::fromLatin1(c.trading));
    // A chosen interface is used as it stands for clearing too, with no "R" and no previous
    // version, even in a test build.
    EXPECT_EQ(ClearingInterfaceID(QString::fromLatin1(c.chosen), QStringLiteral("IFC_TradeXXR"), 7, c.prev, c.testBuild),
              QString::fromLatin1(c.clearing));
  }
}

}  // namespace
}  // namespace shell
