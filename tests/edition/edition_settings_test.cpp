/*
 * Tests how the edition's settings are saved, loaded and filled with defaults. The profile and
 * signal tests write a settings object into an in-memory XML element and then load it, usually
 * into a second object, so that a value seen there must have come through the XML. The connection
 * tests share a fixture that settles the process-wide test-build flag before a connection is made
 * and resets it afterwards. Tests that replace a global hook, such as the crypto factory or the
 * settings getter, put it back or clear it at the end, because later tests run in the same
 * process.
 */
#include "edition/edition_settings.h"

#include <gtest/gtest.h>

#include <QFile>

#include "rtl/exceptions.h"
#include "rtl/scope_guard.h"
#include "settings_test_helpers.h"
#include "xml_test_helpers.h"

namespace edition {
namespace {

using settings_test::SettingsSandbox;
using settings_test::WriteFile;
using xml_test::Parse;

// Names come in document order and repeats are kept, so the result can be compared against an
// expected key order.
QStringList ChildNames(rtl::XmlNode Node) {
  QStringList names;
  for (const rtl::XmlNode& child : Node.Elements()) names << child.Name();
  return names;
}

// ---- Profile options -------------------------------------------------------------

TEST(EditionProfile, EmptyOptionsGiveTheDefaults) {
  TKVProfile profile;
  // Starts from the opposite of two defaults (true for this flag, false for the next), so the
  // checks after the read show that an absent key rewrites the field instead of leaving it alone.
  profile.UrgentUsTrades = false;
  profile.MarketMakerFlag = true;
  profile.FkOrderLimits.CheckActivationTime = true;
  profile.FkOrderLimits.Reset();
  rtl::XmlDocument doc = Parse("<Options/>");
  profile.ReadOptions(doc.DocumentElement());
  EXPECT_TRUE(profile.UrgentUsTrades);
  EXPECT_TRUE(profile.CheckUsTradeDates);
  EXPECT_FALSE(profile.MarketMakerFlag);
  EXPECT_TRUE(profile.ShowWdAll);
  EXPECT_FALSE(profile.DoNotHideRecvNegdeals);
  EXPECT_FALSE(profile.RepoValueAsQuantity);
  EXPECT_FALSE(profile.SeparateNegdeals);
  EXPECT_TRUE(profile.LoadAllPositions);
  EXPECT_FALSE(profile.DPAuctsSignalFired);
  EXPECT_FALSE(profile.MMAuctsSignalFired);
  EXPECT_FALSE(profile.FkOrderLimits.CheckActivationTime);
  EXPECT_EQ(profile.FkOrderLimits.ActivationTimeFrom, 0.0);
  EXPECT_EQ(profile.FkOrderLimits.ActivationTimeTo, 0.0);
}

TEST(EditionProfile, WritesItsKeysInOrderBeforeTheBaseAndTheFiredFlagsOnlyWhenOn) {
  TKVProfile profile;
  rtl::XmlDocument doc = Parse("<Options/>");
  profile.WriteOptions(doc.DocumentElement());
  const QStringList names = ChildNames(doc.DocumentElement());
  const QStringList edition = {"UrgentUsTrades", "CheckUsTradeDates", "MarketMakerFlag", "ShowWdAll",
                               "DoNotHideRecvNegdeals", "RepoValueAsQuantity", "SeparateNegdeals",
                               "LoadAllPositions"};
  // Strictly greater: the edition's eight keys must be followed by at least one base key. As an
  // ASSERT it also stops the test before the slice below is compared with a list that is too
  // short.
  ASSERT_GT(names.size(), edition.size());
  EXPECT_EQ(names.mid(0, edition.size()), edition);
  EXPECT_FALSE(names.contains("DPAuctsSignalFired"));
  EXPECT_FALSE(names.contains("MMAuctsSignalFired"));
  EXPECT_FALSE(names.contains("FkOrderLimits"));
  // The base values follow.
  EXPECT_TRUE(names.contains("RefreshInterval"));

  profile.DPAuctsSignalFired = true;
  // Writes into the element that already holds the first save. The reader must then see the fired
  // flag from this second write, while the other flag, still off, reads as false.
  profile.WriteOptions(doc.DocumentElement());
  TKVProfile read;
  read.ReadOptions(doc.DocumentElement());
  EXPECT_TRUE(read.DPAuctsSignalFired);
  EXPECT_FALSE(read.MMAuctsSignalFired);
}

TEST(EditionProfile, FlagsSurviveASaveAndALoad) {
  TKVProfile profile;
  // Each of the four flags is set against its default (true, false, true, false in this order), so
  // a key lost in writing or reading would show up as the default in the second profile.
  profile.UrgentUsTrades = false;
  profile.RepoValueAsQuantity = true;
  profile.LoadAllPositions = false;
  profile.MMAuctsSignalFired = true;
  rtl::XmlDocument doc = Parse("<Options/>");
  profile.WriteOptions(doc.DocumentElement());
  TKVProfile read;
  read.ReadOptions(doc.DocumentElement());
  EXPECT_FALSE(read.UrgentUsTrades);
  EXPECT_TRUE(read.RepoValueAsQuantity);
  EXPECT_FALSE(read.LoadAllPositions);
  EXPECT_TRUE(read.MMAuctsSignalFired);
}

TEST(EditionProfile, MalformedValueGivesTheKeysDefault) {
  TKVProfile profile;
  // "maybe" is no boolean, so ShowWdAll falls back to true. The valid "1" after it differs from
  // its default of false, which proves that one bad value neither stops the read nor resets the
  // other keys.
  rtl::XmlDocument doc = Parse("<Options><ShowWdAll>maybe</ShowWdAll><MarketMakerFlag>1</MarketMakerFlag></Options>");
  profile.ReadOptions(doc.DocumentElement());
  EXPECT_TRUE(profile.ShowWdAll);
  EXPECT_TRUE(profile.MarketMakerFlag);
}

TEST(EditionProfile, OrderLimitsAreKeptOnlyWhileTheCheckIsOn) {
  TKVProfile profile;
  rtl::XmlDocument off = Parse("<Options/>");
  profile.WriteOptions(off.DocumentElement());
  EXPECT_FALSE(off.DocumentElement().FirstChild("FkOrderLimits"));

  profile.FkOrderLimits.CheckActivationTime = true;
  // Times are held as fractions of a day: 9:30 is 9.5 / 24, about 0.3958. With no date part the
  // value falls on day zero, which is why the attribute checked below carries the date 1899-12-30.
  profile.FkOrderLimits.ActivationTimeFrom = rtl::EncodeTime(9, 30, 0, 0);
  profile.FkOrderLimits.ActivationTimeTo = rtl::EncodeTime(18, 45, 0, 0);
  rtl::XmlDocument on = Parse("<Options/>");
  profile.WriteOptions(on.DocumentElement());
  const rtl::XmlNode limits = on.DocumentElement().FirstChild("FkOrderLimits");
  ASSERT_TRUE(limits);
  EXPECT_EQ(limits.Attribute("ActivationTimeFrom"), QString("1899-12-30T09:30:00"));

  TKVProfile read;
  read.ReadOptions(on.DocumentElement());
  EXPECT_TRUE(read.FkOrderLimits.CheckActivationTime);
  // The time goes through text and back, so it is compared with a tolerance; 1e-9 of a day is
  // under a tenth of a millisecond.
  EXPECT_NEAR(read.FkOrderLimits.ActivationTimeFrom, rtl::EncodeTime(9, 30, 0, 0), 1e-9);
  EXPECT_NEAR(read.FkOrderLimits.ActivationTimeTo, rtl::EncodeTime(18, 45, 0, 0), 1e-9);

  // A file without the element (written while the check was off, or another
  // user's) switches the check off rather than keeping the last one read.
  read.ReadOptions(off.DocumentElement());
  // The same object still held 9:30 to 18:45 from the previous read, so these zeros can only come
  // from the load clearing both times along with the switch.
  EXPECT_FALSE(read.FkOrderLimits.CheckActivationTime);
  EXPECT_EQ(read.FkOrderLimits.ActivationTimeFrom, 0.0);
  EXPECT_EQ(read.FkOrderLimits.ActivationTimeTo, 0.0);
}

TEST(EditionProfile, OneClickDealFirmIsKeptOnlyWhenChanged) {
  TKVProfile profile;
  EXPECT_EQ(profile.TurboDealCpFirmID, QString("MC0002000000"));
  rtl::XmlDocument unchanged = Parse("<Options/>");
  profile.WriteOptions(unchanged.DocumentElement());
  EXPECT_FALSE(unchanged.DocumentElement().FirstChild("TurboDealCpFirmID"));

  // Any value other than the default makes the option appear in the file. The reader is then
  // reused for the file without it, to show that the changed firm does not linger.
  profile.TurboDealCpFirmID = "MC0007700000";
  rtl::XmlDocument changed = Parse("<Options/>");
  profile.WriteOptions(changed.DocumentElement());
  TKVProfile read;
  read.ReadOptions(changed.DocumentElement());
  EXPECT_EQ(read.TurboDealCpFirmID, QString("MC0007700000"));
  // Another user's file without the option goes back to the default.
  read.ReadOptions(unchanged.DocumentElement());
  EXPECT_EQ(read.TurboDealCpFirmID, QString("MC0002000000"));
}

// ---- Signals ---------------------------------------------------------------------

TEST(EditionSignals, ListTheEditionsItemsAfterTheMessagesWithTheirKinds) {
  TKVProfile profile;
  TKVSignalSettings& items = profile.SignalSettings();
  struct Case {
    const char* name;
    const char* caption;
    bool enabled;
    bool remind;
    bool editable;
  };
  // Row order matters: row i is compared with the item at index i, so an item added or moved in
  // the edition's list needs the same change here. The last column stands for non-zero Options,
  // not for a particular value.
  const Case cases[] = {
      {"SignalBCMsgs", "Received messages", true, false, true},
      {"SignalNegdeals", "Received negdeals", true, false, true},
      {"SignalReports", "Received reports", true, false, true},
      {"SignalUsTrades", "Pending unsettled trades", true, true, true},
      {"SignalMgnCalls", "Pending margin calls", true, true, true},
      {"SignalMMStats", "Break of Market maker's liabilities", true, false, true},
      {"SignalMMStatsExt", "Break of Market maker's liabilities (extended)", true, false, true},
      {"SignalNonConf", "Pending trades to confirm", true, true, true},
      {"SignalDPAucts", "Dark pool auction start (Bonds)", true, false, false},
      {"SignalMMAucts", "Money market auction start", true, false, false},
      {"SignalSystemTrades", "Conclusion of market trades", false, false, false},
      {"SignalNegdealTrades", "Conclusion of negotiated trades", false, false, false},
  };
  // Must stop the test on a mismatch, since the loop runs over the item count and indexes the
  // table with it.
  ASSERT_EQ(items.Signals.Count(), int(std::size(cases)));
  for (int i = 0; i < items.Signals.Count(); ++i) {
    const foundation::TSignalItemSettings* item = items.Signals.GetItem(i);
    const Case& c = cases[i];
    EXPECT_EQ(item->Name, QString(c.name)) << i;
    EXPECT_EQ(item->Caption, QString(c.caption)) << c.name;
    EXPECT_EQ(item->Enabled, c.enabled) << c.name;
    EXPECT_EQ(item->Remind, c.remind) << c.name;
    EXPECT_EQ(item->Options != 0, c.editable) << c.name;
    EXPECT_NEAR(item->Startup, rtl::EncodeTime(17, 0, 0, 0), 1e-9) << c.name;
  }
  // The named members must point at the very objects in the list, not at equal copies, so that a
  // change through either is seen by both. Indexes 3 and 11 are the rows of those names in the
  // table above.
  EXPECT_EQ(items.SignalUsTrades, items.Signals.GetItem(3));
  EXPECT_EQ(items.SignalNegdealTrades, items.Signals.GetItem(11));
}

TEST(EditionSignals, AnItemMissingFromTheFileKeepsItsKindsDefaults) {
  TKVProfile profile;
  TKVSignalSettings& items = profile.SignalSettings();
  // All three items are moved away from their defaults. The two removed from the XML below must
  // come back as disabled and as reminding, while the reports item, still in the file, stays
  // disabled as saved.
  items.SignalSystemTrades->Enabled = true;
  items.SignalNonConf->Remind = false;
  items.SignalReports->Enabled = false;
  rtl::XmlDocument doc = Parse("<Signals/>");
  items.Save(doc.DocumentElement());
  // Only the reports survive in the file.
  doc.DocumentElement().RemoveChild("SignalSystemTrades");
  doc.DocumentElement().RemoveChild("SignalNonConf");
  TKVProfile read;
  read.SignalSettings().Load(doc.DocumentElement());
  EXPECT_FALSE(read.SignalSettings().SignalReports->Enabled);
  EXPECT_FALSE(read.SignalSettings().SignalSystemTrades->Enabled);
  EXPECT_TRUE(read.SignalSettings().SignalNonConf->Remind);
}

// ---- Connection profiles ---------------------------------------------------------

class EditionConnection : public ::testing::Test {
protected:
  // Fixes the test-build flag for the test: with "version.dat" a test build.
  void UseBuild(bool Test) {
    // The file has to be in place, or gone, before the manager is made: the flag is settled by
    // that step, and the tests rely on it straight after this call.
    if (Test) WriteFile(fBox.Program() + "version.dat", "1");
    else QFile::remove(fBox.Program() + "version.dat");
    fBox.MakeManager();
  }
  // The build flag outlives the test, so it goes back to a normal build here. The destructor body
  // runs before fBox is destroyed, so the sandbox directory can still be used.
  ~EditionConnection() override { UseBuild(false); }

  SettingsSandbox fBox;
};

TEST_F(EditionConnection, DerivesTheClearingRouterFromTheTradingOne) {
  struct Case {
    const char* server;
    const char* service;
    bool testBuild;
    const char* expectServer;  // nullptr: the clearing server stays as it was
    const char* expectService;
  };
  // The server rows show that the first GATEWAY and the first ENGINE each gain the RISK prefix,
  // independently and with case respected: A_GATEWAY_B_GATEWAY changes once, X_GATEWAY_ENGINE in
  // both places, main_gateway not at all. The service rows show that the ports are replaced only
  // in a test build and only on an exact match; a trailing space is enough to leave them as they
  // were.
  const Case cases[] = {
      {"MAIN_GATEWAY", "8011/8012", false, "MAIN_RISKGATEWAY", nullptr},
      {"A_GATEWAY_B_GATEWAY", "8011/8012", false, "A_RISKGATEWAY_B_GATEWAY", nullptr},
      {"X_GATEWAY_ENGINE", "8011/8012", false, "X_RISKGATEWAY_RISKENGINE", nullptr},
      {"EQ_ENGINE", "8011/8012", false, "EQ_RISKENGINE", nullptr},
      {"main_gateway", "8011/8012", false, nullptr, nullptr},
      {"PLAIN", "8011/8012", false, nullptr, nullptr},
      {"T_GATEWAY", "16411/16412", true, "T_RISKGATEWAY", "26411/26412"},
      {"T_GATEWAY", "16411/16412", false, "T_RISKGATEWAY", nullptr},
      {"T_GATEWAY", "16411/16412 ", true, "T_RISKGATEWAY", nullptr},
  };
  for (const Case& c : cases) {
    UseBuild(c.testBuild);
    ASSERT_EQ(foundation::IsTestVersion(), c.testBuild);
    TKVConnection p;
    // Taken before the derivation, as the expected value for rows with nullptr. They are read
    // afresh for each row from a connection made under that row's build.
    const QString riskServer = p.Risk()->QUVO()->Server(), riskService = p.Risk()->QUVO()->Service();
    p.Ivra()->QUVO()->SetServer(c.server);
    p.Ivra()->QUVO()->SetService(c.service);
    p.DeriveRiskConfigFromIvra();
    EXPECT_EQ(p.Risk()->QUVO()->Server(), c.expectServer ? QString(c.expectServer) : riskServer) << c.server;
    EXPECT_EQ(p.Risk()->QUVO()->Service(), c.expectService ? QString(c.expectService) : riskService)
        << c.server << " " << c.service << " " << c.testBuild;
  }
}

TEST_F(EditionConnection, NeverOverwritesAConfiguredClearingSession) {
  UseBuild(true);
  TKVConnection p;
  p.Ivra()->QUVO()->SetServer("MAIN_GATEWAY");
  // The same pair that a test build turns into 26411/26412 in the table above. Here the clearing
  // server is already set, so the service must not be derived either.
  p.Ivra()->QUVO()->SetService("16411/16412");
  p.Ivra()->Bridge()->SetHosts("h1:1,h2:2");
  p.Risk()->QUVO()->SetServer("OWN");
  p.Risk()->Bridge()->SetHosts("own:3");
  p.DeriveRiskConfigFromIvra();
  EXPECT_EQ(p.Risk()->QUVO()->Server(), QString("OWN"));
  EXPECT_NE(p.Risk()->QUVO()->Service(), QString("26411/26412"));
  EXPECT_EQ(p.Risk()->Bridge()->Hosts(), QString("own:3"));

  TKVConnection fresh;
  // With no clearing hosts set by the test, the trading list is taken over whole and unchanged,
  // unlike the server name, which is rewritten.
  fresh.Ivra()->Bridge()->SetHosts("h1:1,h2:2");
  fresh.DeriveRiskConfigFromIvra();
  EXPECT_EQ(fresh.Risk()->Bridge()->Hosts(), QString("h1:1,h2:2"));
}

// Fails to load from an element marked "broken", as a damaged provider setting would.
class BrokenCryptoConfig : public foundation::TCryptoConfig {
public:
  // The node is tested first because an element may be absent. Only a marked element throws, so
  // other networks in the same document load normally with this class installed.
  void Load(rtl::XmlNode Source) override {
    if (Source && Source.HasAttribute("broken")) throw rtl::Exception(QStringLiteral("damaged"));
  }
};

TEST_F(EditionConnection, ABrokenNetworkLosesOnlyItsOwnProfile) {
  UseBuild(false);
  // The factory is global and must be set before the list is loaded, as the profiles create their
  // crypto settings through it. The guard below resets it even when an ASSERT leaves the test
  // early.
  foundation::CryptoConfigClass = &foundation::MakeCryptoConfig<BrokenCryptoConfig>;
  const rtl::ScopeGuard restore([] { foundation::CryptoConfigClass = nullptr; });
  rtl::XmlDocument doc = Parse(
      "<config><network name=\"A\"/><network name=\"B\"><quvo broken=\"1\"/></network>"
      "<network name=\"C\" active=\"true\"/></config>");
  TKVConnections list;
  list.Load(doc.DocumentElement());
  // Three networks are read and B throws, leaving A and C. C moves from third place in the file to
  // index 1, so the active mark has to follow the profile and not its position in the file.
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetItem(0)->Name(), QString("A"));
  EXPECT_EQ(list.GetItem(1)->Name(), QString("C"));
  EXPECT_EQ(list.Current()->Name(), QString("C"));
}

TEST_F(EditionConnection, ConfigWithoutNetworksGetsTheActiveDefault) {
  UseBuild(false);
  rtl::XmlDocument doc = Parse("<config/>");
  TKVConnections list;
  list.Load(doc.DocumentElement());
  // Asserted first because the checks below need a current profile. An empty config yields one
  // profile named Default, at index 0 and already active.
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Current()->Name(), QString("Default"));
  EXPECT_EQ(list.Active(), 0);
}

// ---- Access ----------------------------------------------------------------------

TEST_F(EditionConnection, EditionSettingsRefusesAnotherKindOfManager) {
  auto other = fBox.MakeManager();
  const auto saved = foundation::OnGetSettings;
  const rtl::ScopeGuard restore([saved] { foundation::OnGetSettings = saved; });
  // The hook returns the base type, so a manager of the wrong kind gets through the compiler and
  // can be refused only at run time, inside EditionSettings.
  foundation::OnGetSettings = [&other] { return static_cast<foundation::TZarelSettingsManager*>(other.get()); };
  try {
    EditionSettings();
    // Reached only if the call above returned. Without it the test would pass silently when no
    // exception is thrown.
    FAIL() << "no assertion";
  } catch (const rtl::Exception& e) {
    EXPECT_TRUE(e.Message().contains("Type Cast Error: Incompatible Settings Generics")) << e.Message().toStdString();
  }
  TKVSettingsManager own(true);
  foundation::OnGetSettings = [&own] { return static_cast<foundation::TZarelSettingsManager*>(&own); };
  // Compares addresses: the caller gets the hooked manager itself, so changes made through the
  // result reach the real settings.
  EXPECT_EQ(EditionSettings(), &own);
}

TEST(EditionSettingsStartUp, FillsTheDefaultEndpointsOfBothEngines) {
  InstallEditionSettings();
  using foundation::TDefaultHBConfigManager;
  // The default tables are keyed by engine code, RE and HB here, and kept separately for
  // production and test; the checks sample both engines and both kinds.
  EXPECT_EQ(TDefaultHBConfigManager::QuvoDefaultServerProd().GetItem("RE"), QString("RISKGATEWAY"));
  EXPECT_EQ(TDefaultHBConfigManager::QuvoDefaultServiceTest().GetItem("RE"), QString("27111/27112"));
  EXPECT_EQ(TDefaultHBConfigManager::BridgeDefaultServerProd().GetItem("HB"), QString("EQ"));
  // Both engines share one production broadcast default, so the two entries are compared with each
  // other rather than with a literal.
  EXPECT_EQ(foundation::QuvoBroadcastManager().GetDefaultBroadcastProd("RE"),
            foundation::QuvoBroadcastManager().GetDefaultBroadcastProd("HB"));
  EXPECT_TRUE(foundation::BridgeHostsManager().GetDefaultHostsProd("HB").endsWith(":15004"));
  EXPECT_TRUE(foundation::BridgeHostsManager().GetDefaultHostsTest("RE").isEmpty());
  // Clears the global settings hook so that tests running later in this process do not start with
  // one already installed.
  foundation::OnGetSettings = nullptr;
}

}  // namespace
}  // namespace edition
