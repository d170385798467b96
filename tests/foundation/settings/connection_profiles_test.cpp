/*
 * Checks how connection profiles are filled from default tables and a legacy ini, read from XML
 * network elements, upgraded, copied and saved back. The fixture makes a sandboxed program folder
 * and fills process-wide default tables before a test builds a profile, because a profile takes
 * its defaults when it is constructed; the destructor clears the tables again. A typical test
 * parses a document, loads a profile or a list, and compares the getters or the saved XML. Flags
 * such as MultiConnectSupport are global too, so a test sets them before the step they affect.
 */
#include "foundation/settings/connection_profiles.h"
#include "foundation/settings_test_helpers.h"
#include "foundation/xml_test_helpers.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

#include "foundation/text/translator.h"
#include <QFile>

#include "rtl/command_line.h"

namespace foundation {
using namespace settings_test;
using xml_test::Parse;

namespace {

using Connections = THBConnections<THBConnection>;

// A sandbox whose program is "drun.exe" in the sandbox's program folder, so
// that the legacy ini is "drun.ini" there, with known default tables for "HB".
class HBConnectionTest : public ::testing::Test {
protected:
  HBConnectionTest() : fCommand({fBox.Program() + "drun.exe"}) {
    // Fixes the test-build flag (off: no "version.dat") for this test.
    fBox.MakeManager();
    TDefaultHBConfigManager::QuvoDefaultServerProd().SetItem("HB", "DEF_SRV");
    TDefaultHBConfigManager::QuvoDefaultServiceProd().SetItem("HB", "DEF_SVC");
    // The blank after the comma is deliberate: a later test expects the profile to hold the list
    // without it.
    QuvoBroadcastManager().SetDefaultBroadcastProd("HB", "10.0.0.255, 10.0.1.255");
    BridgeHostsManager().SetDefaultHostsProd("HB", "gw1:7001");
    TDefaultHBConfigManager::BridgeDefaultServerProd().SetItem("HB", "DEF_GATE");
  }
  ~HBConnectionTest() override {
    // The tables, hooks and flags are process-wide and outlive the fixture, so they are reset
    // here, including those that only some tests set. A leftover would change the defaults of the
    // next test's profiles.
    for (auto* t : {&TDefaultHBConfigManager::QuvoDefaultServerProd(), &TDefaultHBConfigManager::QuvoDefaultServiceProd(),
                    &TDefaultHBConfigManager::BridgeDefaultServerProd()})
      t->SetItem("HB", QString());
    QuvoBroadcastManager().SetDefaultBroadcastProd("HB", QString());
    BridgeHostsManager().SetDefaultHostsProd("HB", QString());
    QuvoBroadcastManager().Today = nullptr;
    MultiConnectSupport = false;
    ReloadingZarelConnections = false;
    CryptoConfigClass = nullptr;
  }

  // Call this before building a profile, since the ini values are expected right after
  // construction.
  void WriteIni(const QByteArray& Text) { WriteFile(fBox.Program() + "drun.ini", Text); }

  // Must stay declared before fCommand, whose initialiser asks it for the program folder; members
  // are built in declaration order.
  SettingsSandbox fBox;
  rtl::ScopedCommandLine fCommand;
};

// The document's text after loading it into a list and saving the list back.
QString Resaved(const QString& Text) {
  // The list is saved under a new, empty root, so the result holds only what the list itself
  // remembered. Anything the load dropped is missing from the text.
  rtl::XmlDocument doc = Parse(Text);
  Connections list;
  list.Load(doc.DocumentElement());
  rtl::XmlDocument out = Parse("<config/>");
  list.Save(out.DocumentElement());
  return out.Text();
}

// The attribute is named after the first two letters of the locale, so a locale "en_US" gives
// "en-name".
QString LocalizedNameAttribute() { return Translator().LocaleName().left(2) + "-name"; }

}  // namespace

TEST_F(HBConnectionTest, ConfigRoundTripsWithNetworkElementsAndDepositBecomesAux) {
  const QString stored =
      "<config>"
      "<network name=\"Main\" active=\"1\">"
      "<quvo active=\"1\"><broadcast>10.0.0.255,10.0.1.255</broadcast><prefbroadcast>10.0.1.255</prefbroadcast>"
      "<server>HBSRV</server><service>hb_service</service></quvo>"
      "<Users><Id>alice</Id><Id>BOB</Id></Users>"
      "<risk><quvo><broadcast>10.0.2.255</broadcast><server>RESRV</server><service>re_service</service></quvo></risk>"
      "<deposit Enabled=\"1\"><quvo><broadcast>10.0.3.255</broadcast><server>AUXSRV</server>"
      "<service>aux_service</service></quvo></deposit>"
      "</network>"
      "<network name=\"Gate\">"
      "<bridge confirmconnection=\"0\" active=\"1\"><hosts>gw1:7001,gw2:7001</hosts><server>GATE</server></bridge>"
      "</network>"
      "</config>";
  // Only the element's name changes; its attributes and children stay. The closing tag needs its
  // own replacement because "</deposit>" does not contain "<deposit".
  QString expected = stored;
  expected.replace("<deposit", "<aux").replace("</deposit>", "</aux>");
  // The expected text goes through the parser as well, so both sides are written by the same code
  // and layout differences do not count.
  EXPECT_EQ(Resaved(stored), Parse(expected).Text());
  // What was written reads back to the same document.
  EXPECT_EQ(Resaved(Resaved(stored)), Parse(expected).Text());
}

TEST_F(HBConnectionTest, KindFollowsTheActiveMarksWithBridgeWinning) {
  struct Case {
    const char* element;
    TZynSrlDllType kind;
  };
  // The first two rows swap the elements to show that document order does not matter. A bridge
  // without an active mark loses to an active quvo. When neither is active the defaults decide.
  const Case cases[] = {
      {"<network><quvo active=\"1\"/><bridge active=\"1\"/></network>", dllBridge},
      {"<network><bridge active=\"1\"/><quvo active=\"1\"/></network>", dllBridge},
      {"<network><quvo active=\"1\"/><bridge/></network>", dllLocal},
      {"<network><bridge active=\"0\"/></network>", dllLocal},  // the default has a broadcast list
  };
  for (const Case& c : cases) {
    rtl::XmlDocument doc = Parse(c.element);
    THBConnection p;
    p.Load(doc.DocumentElement());
    EXPECT_EQ(p.Kind(), c.kind) << c.element;
  }
}

TEST_F(HBConnectionTest, DefaultsWithHostsButNoBroadcastMakeABridgeProfile) {
  // This has to happen before the profile is built. The default hosts are then the only hint left,
  // and the kind becomes bridge.
  QuvoBroadcastManager().SetDefaultBroadcastProd("HB", QString());
  rtl::XmlDocument doc = Parse("<network name=\"N\"/>");
  THBConnection p;
  p.Load(doc.DocumentElement());
  EXPECT_EQ(p.Kind(), dllBridge);
  EXPECT_EQ(p.Ivra()->Bridge()->Hosts(), QString("gw1:7001"));
  // The hosts came from the defaults, so they are usable but do not count as configured.
  EXPECT_FALSE(p.Ivra()->Bridge()->Configured());
}

TEST_F(HBConnectionTest, OnlyElementsWithAConfigurationAreSessions) {
  // RISK and users are reserved names whatever their case, and notes holds neither quvo nor
  // bridge, so none of the three becomes a session. Deposit is taken in under the name aux, and
  // Extra keeps its spelling.
  rtl::XmlDocument doc = Parse(
      "<network name=\"N\"><RISK><quvo/></RISK><users><quvo/></users><Deposit><bridge/></Deposit>"
      "<notes>text</notes><Extra><quvo><server>X</server></quvo></Extra></network>");
  THBConnection p;
  p.Load(doc.DocumentElement());
  ASSERT_EQ(p.Sessions().Count(), 2);
  EXPECT_EQ(p.Sessions().GetName(0), QString("aux"));
  EXPECT_TRUE(p.Sessions().GetSession(0)->Enabled);  // aux is on by default
  EXPECT_EQ(p.Sessions().GetName(1), QString("Extra"));
  EXPECT_FALSE(p.Sessions().GetSession(1)->Enabled);
  EXPECT_EQ(p.Sessions().GetSession(1)->QUVO()->Server(), QString("X"));
  // A session that is off by default and switched off leaves no "Enabled" behind.
  rtl::XmlDocument out = Parse("<network/>");
  p.Save(out.DocumentElement());
  EXPECT_FALSE(out.DocumentElement().FirstChild("Extra").HasAttribute("Enabled"));
  // The fallback is false, so a true answer proves that the attribute was written.
  EXPECT_TRUE(out.DocumentElement().FirstChild("aux").BoolAttribute("Enabled", false));
  EXPECT_TRUE(out.DocumentElement().FirstChild("RISK").IsNull());
}

TEST_F(HBConnectionTest, SessionsGetFindsIgnoringCaseAndAddsInLowerCase) {
  THBConnection p;
  // Asking for a missing session creates it. The name is stored as "aux", and this one starts
  // enabled, while "Quotes" below starts disabled.
  THBSessionConfig* added = p.Sessions().Get("AUX");
  EXPECT_TRUE(added->Enabled);
  EXPECT_EQ(p.Sessions().GetName(0), QString("aux"));
  // The same object comes back for another spelling. A second copy would also break the count of
  // two at the end.
  EXPECT_EQ(p.Sessions().Get("Aux"), added);
  EXPECT_FALSE(p.Sessions().Get("Quotes")->Enabled);
  EXPECT_EQ(p.Sessions().Count(), 2);
}

TEST_F(HBConnectionTest, ProfileNamesOfEveryLanguageSurviveASave) {
  const QString own = LocalizedNameAttribute();
  // Picks a language other than the current one, so the second attribute is foreign on any
  // machine.
  const QString other = own == "de-name" ? "fr-name" : "de-name";
  rtl::XmlDocument doc = Parse("<network name=\"Main\" " + own + "=\"Local\" " + other + "=\"Foreign\"/>");
  THBConnection p;
  p.Load(doc.DocumentElement());
  // This language's name is shown in preference to the plain one, but all three must be kept for
  // the save.
  EXPECT_EQ(p.Name(), QString("Local"));

  rtl::XmlDocument out = Parse("<network/>");
  p.Save(out.DocumentElement());
  EXPECT_EQ(out.DocumentElement().Attribute("name"), QString("Main"));
  EXPECT_EQ(out.DocumentElement().Attribute(own), QString("Local"));
  EXPECT_EQ(out.DocumentElement().Attribute(other), QString("Foreign"));

  // A rename in this language renames this language's name only.
  p.SetName("Renamed");
  // Saves over the element already written, so the old localized name has to be replaced there.
  p.Save(out.DocumentElement());
  EXPECT_EQ(out.DocumentElement().Attribute("name"), QString("Main"));
  EXPECT_EQ(out.DocumentElement().Attribute(own), QString("Renamed"));
  EXPECT_EQ(out.DocumentElement().Attribute(other), QString("Foreign"));

  // Copies made by the editor and by the merge keep the names too.
  THBConnection copy;
  copy.Assign(&p);
  rtl::XmlDocument copied = Parse("<network/>");
  copy.Save(copied.DocumentElement());
  // Comparing whole documents catches any name that the copy lost, including the foreign one no
  // getter here shows.
  EXPECT_EQ(copied.Text(), out.Text());
}

TEST_F(HBConnectionTest, ProfileWithoutAnyNameIsDefault) {
  const QString own = LocalizedNameAttribute();
  struct Case {
    QString element;
    const char* name;
  };
  // The name falls back from the localized attribute to the plain one and then to "Default". An
  // empty attribute counts as missing at both steps.
  const Case cases[] = {
      {"<network/>", "Default"},
      {"<network name=\"\" " + own + "=\"\"/>", "Default"},
      {"<network name=\"Plain\" " + own + "=\"\"/>", "Plain"},
  };
  for (const Case& c : cases) {
    rtl::XmlDocument doc = Parse(c.element);
    THBConnection p;
    p.Load(doc.DocumentElement());
    EXPECT_EQ(p.Name(), QString(c.name)) << c.element.toStdString();
  }
}

TEST_F(HBConnectionTest, IniSectionsOverrideTheDefaults) {
  // The [quvo] section feeds the main configuration and [QUVO-RE] the clearing one. Keys that a
  // section leaves out keep their defaults, so Service stays DEF_SVC. The Host key fills the
  // bridge's host list.
  WriteIni("; written by an older release\r\n"
           "[quvo]\r\nServer=INI_SRV\r\nBroadcast=1.1.1.255\r\nHost=gwA,gwB\r\n"
           "[QUVO-RE]\r\nService=RE_SVC\r\nPrefBroadcast=2.2.2.255\r\n");
  THBConnection p;
  EXPECT_EQ(p.Ivra()->QUVO()->Server(), QString("INI_SRV"));
  EXPECT_EQ(p.Ivra()->QUVO()->Service(), QString("DEF_SVC"));
  EXPECT_EQ(p.Ivra()->QUVO()->Broadcast(), QString("1.1.1.255"));
  EXPECT_EQ(p.Ivra()->Bridge()->Hosts(), QString("gwA,gwB"));
  EXPECT_EQ(p.Ivra()->Bridge()->Server(), QString("INI_SRV"));  // the bridge reads "Server" too
  EXPECT_EQ(p.Risk()->QUVO()->Service(), QString("RE_SVC"));
  EXPECT_EQ(p.Risk()->QUVO()->PrefBroadcast(), QString("2.2.2.255"));
  EXPECT_EQ(p.Risk()->QUVO()->Server(), QString());  // no default for "RE"
  // Values from defaults and the ini are not the user's: they are not configured.
  EXPECT_FALSE(p.Ivra()->QUVO()->Configured());
  EXPECT_FALSE(p.Risk()->QUVO()->Configured());
  // Confirmation is on unless something switches it off, and neither the ini nor the defaults
  // mention it.
  EXPECT_TRUE(p.Ivra()->Bridge()->ConfirmConnection());
}

TEST_F(HBConnectionTest, DefaultsApplyWithoutAnIniAndLoseTheirBlanks) {
  THBConnection p;
  EXPECT_EQ(p.Ivra()->QUVO()->Server(), QString("DEF_SRV"));
  EXPECT_EQ(p.Ivra()->QUVO()->Broadcast(), QString("10.0.0.255,10.0.1.255"));
  EXPECT_EQ(p.Ivra()->Bridge()->Server(), QString("DEF_GATE"));
  // The fixture supplies both a broadcast list and bridge hosts, and the broadcast list decides;
  // without it the kind would be bridge.
  EXPECT_EQ(p.Kind(), dllLocal);
}

TEST_F(HBConnectionTest, UpgradeBroadcastRemovesBlanksAndReplacesRetiredListsFromTheDate) {
  TQuvoBroadcastManager& m = QuvoBroadcastManager();
  // Taken from the manager, so the test follows the table when its entries change.
  const QString retired = m.RetiredBroadcasts.at(2);
  QString spaced = retired;
  spaced.replace(",", " , ");
  struct Case {
    QDate today;
    QString source;
    QString expect;
  };
  // The change takes effect on 12 September 2016 itself; a day earlier the retired list only loses
  // its blanks. The match is on the whole list, so a retired list with one more address is left
  // alone.
  const Case cases[] = {
      {QDate(2016, 9, 12), spaced, m.ReplacementBroadcast},
      {QDate(2024, 1, 1), retired, m.ReplacementBroadcast},
      {QDate(2016, 9, 11), spaced, retired},
      {QDate(2024, 1, 1), " 1.2.3.255 ,4.5.6.255", "1.2.3.255,4.5.6.255"},
      {QDate(2024, 1, 1), retired + ",1.2.3.255", retired + ",1.2.3.255"},
  };
  for (const Case& c : cases) {
    // Replaces the clock with the row's date. The lambda refers to the loop variable, so it is
    // good for this round only; the next round or the fixture's destructor replaces it.
    m.Today = [&c] { return c.today; };
    EXPECT_EQ(m.UpgradeBroadcast(c.source), c.expect) << c.source.toStdString() << " " << c.today.toString(Qt::ISODate).toStdString();
  }
}

TEST_F(HBConnectionTest, UpgradeHostsReplacesTheRetiredListKeepingTheLastPort) {
  TBridgeHostsManager& m = BridgeHostsManager();
  const QStringList retired = m.RetiredHosts.split(',');
  QStringList ported;
  // Gives each host a different port, counting up from 7000, so the test can tell whose port
  // survives. With three hosts the last one would be 7002.
  for (int i = 0; i < retired.size(); ++i) ported << retired[i] + ":" + QString::number(7000 + i);
  QStringList reordered = retired;
  // Needs at least two retired hosts. The same hosts in another order do not match and stay as
  // they are.
  std::swap(reordered[0], reordered[1]);
  struct Case {
    QString source;
    QString expect;
  };
  const Case cases[] = {
      {ported.join(','), m.ReplacementHost + ":" + QString::number(7000 + retired.size() - 1)},
      {m.RetiredHosts, m.ReplacementHost},
      {reordered.join(','), reordered.join(',')},
      {"gw1:7001,gw2:7002", "gw1:7001,gw2:7002"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(m.UpgradeHosts(c.source), c.expect) << c.source.toStdString();
}

TEST_F(HBConnectionTest, LoadedConfigurationsUpgradeTheirLists) {
  // The date lies after the changeover, so the retired broadcast list is due for replacement; the
  // host list needs no date.
  QuvoBroadcastManager().Today = [] { return QDate(2020, 1, 1); };
  const QString retired = QuvoBroadcastManager().RetiredBroadcasts.at(0);
  rtl::XmlDocument doc = Parse("<network><quvo><broadcast>" + retired + "</broadcast></quvo>"
                               "<bridge><hosts>" + BridgeHostsManager().RetiredHosts + "</hosts></bridge></network>");
  THBConnection p;
  p.Load(doc.DocumentElement());
  EXPECT_EQ(p.Ivra()->QUVO()->Broadcast(), QuvoBroadcastManager().ReplacementBroadcast);
  EXPECT_EQ(p.Ivra()->Bridge()->Hosts(), BridgeHostsManager().ReplacementHost);
}

TEST_F(HBConnectionTest, UsersAndUserAcceptanceServers) {
  THBConnection p;
  // An empty user list admits everyone. As soon as one user is set, others are refused.
  EXPECT_TRUE(p.HasUser("anyone"));
  p.SetUser("Alice");
  p.SetUser("alice");
  // Names are compared ignoring case, so the second spelling adds nothing.
  EXPECT_EQ(p.Users().Count(), 1);
  EXPECT_TRUE(p.HasUser("ALICE"));
  EXPECT_FALSE(p.HasUser("bob"));
  p.DeleteUser("ALICE");
  // Deleting the last user empties the list, which opens the profile to everyone again.
  EXPECT_TRUE(p.HasUser("bob"));

  struct Case {
    TZynSrlDllType kind;
    const char* quvoServer;
    const char* bridgeServer;
    bool uat;
  };
  // Only the server of the current kind counts: "GATE_UAT" is ignored for a local profile. The
  // match is case-sensitive, so "HB_uat" fails, and "UAT1" shows that the mark need not be at the
  // end.
  const Case cases[] = {
      {dllLocal, "HB_UAT", "GATE", true},
      {dllLocal, "HB_uat", "GATE_UAT", false},
      {dllBridge, "HB_UAT", "GATE", false},
      {dllBridge, "HB", "UAT1", true},
  };
  for (const Case& c : cases) {
    p.SetKind(c.kind);
    p.Ivra()->QUVO()->SetServer(c.quvoServer);
    p.Ivra()->Bridge()->SetServer(c.bridgeServer);
    EXPECT_EQ(p.IsUAT(), c.uat) << c.quvoServer << " " << c.bridgeServer;
  }
}

TEST_F(HBConnectionTest, ConfirmConnectionIsStoredOnlyWhenOffAndSavingTwiceIsStable) {
  THBConnection p;
  p.SetName("P");
  p.SetKind(dllBridge);
  rtl::XmlDocument out = Parse("<network/>");
  p.Save(out.DocumentElement());
  // The option is on by default, and only the exception is written.
  EXPECT_FALSE(out.DocumentElement().FirstChild("bridge").HasAttribute("confirmconnection"));
  EXPECT_TRUE(out.DocumentElement().FirstChild("quvo").IsNull());  // neither configured nor current

  p.Ivra()->Bridge()->SetConfirmConnection(false);
  p.Save(out.DocumentElement());
  const QString once = out.Text();
  // Saving into an element that already has content must replace the old children; appending would
  // give a second bridge element and change the text.
  p.Save(out.DocumentElement());
  EXPECT_EQ(out.Text(), once);
  EXPECT_EQ(out.DocumentElement().FirstChild("bridge").Attribute("confirmconnection"), QString("0"));
}

TEST_F(HBConnectionTest, CopyWhileReloadingKeepsUsersAndConfirmation) {
  THBConnection source;
  source.SetName("S");
  source.SetUser("fromfile");
  source.Ivra()->QUVO()->SetServer("NEW");
  source.Ivra()->Bridge()->SetConfirmConnection(true);
  // Creates the session in the source only, so the target must receive it through the copy.
  source.Sessions().Get("aux")->QUVO()->SetServer("AUX");

  for (bool reloading : {false, true}) {
    THBConnection target;
    target.SetUser("local");
    target.Ivra()->Bridge()->SetConfirmConnection(false);
    // The flag is on only around the copy, so it cannot affect the next target or later tests.
    ReloadingZarelConnections = reloading;
    target.Assign(&source);
    ReloadingZarelConnections = false;
    EXPECT_EQ(target.Name(), QString("S"));
    EXPECT_EQ(target.Ivra()->QUVO()->Server(), QString("NEW"));
    EXPECT_EQ(target.Sessions().Get("aux")->QUVO()->Server(), QString("AUX"));
    // Users and the confirmation option belong to the local side while reloading. With the flag
    // on, the target keeps "local" and its false; without it, both are taken from the source.
    // Everything else is copied either way.
    EXPECT_EQ(target.HasUser("local"), reloading) << reloading;
    EXPECT_EQ(target.Ivra()->Bridge()->ConfirmConnection(), !reloading) << reloading;
  }
}

TEST_F(HBConnectionTest, ListWithoutNetworksHoldsTheDefaultProfile) {
  rtl::XmlDocument doc = Parse("<config><options/></config>");
  Connections list;
  // Leaves an old profile and another active position behind, so the load has to replace both
  // before Current can give the default profile.
  list.Add()->SetName("Old");
  list.SetActive(1);
  list.Load(doc.DocumentElement());
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Current()->Name(), QString("Default"));

  rtl::XmlDocument two = Parse("<config><network name=\"A\"/><network name=\"B\" active=\"1\"/></config>");
  list.Load(two.DocumentElement());
  EXPECT_EQ(list.Current()->Name(), QString("B"));
  // Profile names are case-sensitive, unlike user and session names.
  EXPECT_EQ(list.Find("b"), nullptr);
  // Passes if it does not fail: no profile in the list has this user.
  list.DeleteUser("nobody");
}

TEST_F(HBConnectionTest, CryptoOptionsAreStoredAndSwitchedOffEncryptionWarns) {
  // Set before any profile is built, since the quvo configurations get their crypto options
  // through this factory. The fixture's destructor clears it.
  CryptoConfigClass = &MakeCryptoConfig<TValidataConfig>;
  const QString stored =
      "<config><network name=\"Plain\" active=\"1\">"
      "<quvo secure=\"0\" active=\"1\"><validata profilename=\"Key1\" noldap=\"0\" nocrlupdate=\"1\"/>"
      "<broadcast>1.1.1.255</broadcast><server>S</server><service>V</service></quvo>"
      "</network></config>";
  // Zeros survive as well as ones, so a stored "off" is not dropped as if it were the default.
  EXPECT_EQ(Resaved(stored), Parse(stored).Text());

  rtl::XmlDocument doc = Parse(stored);
  Connections list;
  list.Load(doc.DocumentElement());
  const auto* crypto = dynamic_cast<const TValidataConfig*>(list.Current()->Ivra()->QUVO()->CryptoConfig());
  ASSERT_NE(crypto, nullptr);
  EXPECT_FALSE(crypto->Secure);
  EXPECT_FALSE(crypto->NoLDAP);
  EXPECT_TRUE(crypto->NoCRLUpdate);
  // The warning comes from secure="0" and names the profile, so the user can tell which connection
  // it concerns.
  EXPECT_TRUE(list.Current()->SecurityWarning().contains("\"Plain\"")) << list.Current()->SecurityWarning().toStdString();

  QStringList params{"Encrypt=Any"};
  // Exec edits the list in place. Because encryption is off, "Encrypt=Any" is taken out, and the
  // signing parameters are put in with the stored key name.
  list.Current()->Ivra()->QUVO()->CryptoConfig()->Exec(params);
  EXPECT_EQ(params, QStringList({"Signing.ProfileName=Key1", "Signing=Validata"}));

  THBConnection secure;
  // A new profile has encryption nowhere switched off, so there is nothing to warn about.
  EXPECT_TRUE(secure.SecurityWarning().isEmpty());
}

namespace {

// Counts the calls to the derivation hook and gives the clearing server a recognisable value: HB1
// becomes HB1_RE.
class DerivingConnection : public THBConnection {
public:
  void DeriveRiskConfigFromIvra() override {
    ++derived;
    Risk()->QUVO()->SetServer(Ivra()->QUVO()->Server() + "_RE");
  }
  int derived = 0;
};

}  // namespace

TEST_F(HBConnectionTest, ClearingSessionWithMultiConnectSupport) {
  rtl::XmlDocument doc = Parse("<network name=\"N\"><quvo active=\"1\"><server>HB1</server></quvo></network>");
  DerivingConnection plain;
  plain.Load(doc.DocumentElement());
  // Without multi-connect support the hook is not called, and the untouched clearing session is
  // not written.
  EXPECT_EQ(plain.derived, 0);
  rtl::XmlDocument out = Parse("<network/>");
  plain.Save(out.DocumentElement());
  EXPECT_TRUE(out.DocumentElement().FirstChild("risk").IsNull());

  // Switched on before the profile is built and loaded, since the load is what calls the hook.
  MultiConnectSupport = true;
  DerivingConnection multi;
  multi.Load(doc.DocumentElement());
  EXPECT_EQ(multi.derived, 1);
  // Written over the plain profile's output, which was just shown to have no risk element, so what
  // follows comes from this save.
  multi.Save(out.DocumentElement());
  // Forced for the current kind, never marked active.
  const rtl::XmlNode riskQuvo = out.DocumentElement().FirstChild("risk").FirstChild("quvo");
  EXPECT_EQ(riskQuvo.FirstChild("server").Text(), QString("HB1_RE"));
  EXPECT_FALSE(riskQuvo.HasAttribute("active"));
  EXPECT_TRUE(out.DocumentElement().FirstChild("risk").FirstChild("bridge").IsNull());

  // A stored clearing session is read, not derived.
  rtl::XmlDocument stored = Parse("<network><risk><quvo><server>R</server></quvo></risk></network>");
  // Multi-connect support is still on here, so the zero count is due to the stored element alone.
  DerivingConnection read;
  read.Load(stored.DocumentElement());
  EXPECT_EQ(read.derived, 0);
  EXPECT_EQ(read.Risk()->QUVO()->Server(), QString("R"));
}

TEST_F(HBConnectionTest, TestBuildUsesTestTablesAndEnablesSessionsOutsideUserAcceptance) {
  WriteFile(fBox.Program() + "version.dat", "1");
  // The test-build flag is fixed when a manager is made, so the file must exist first and a second
  // manager is needed to notice it.
  fBox.MakeManager();
  ASSERT_TRUE(IsTestVersion());
  TDefaultHBConfigManager::QuvoDefaultServerTest().SetItem("HB", "TEST_SRV");
  THBConnection p;
  // The profile took its server during construction, so clearing the shared table at once does not
  // affect it and leaves nothing behind if a check fails.
  TDefaultHBConfigManager::QuvoDefaultServerTest().SetItem("HB", QString());
  EXPECT_EQ(p.Ivra()->QUVO()->Server(), QString("TEST_SRV"));
  EXPECT_TRUE(p.DefaultSessionEnabled("quotes"));
  p.Ivra()->QUVO()->SetServer("TEST_UAT");
  // A user-acceptance server turns off the test build's default for sessions; aux is on
  // regardless.
  EXPECT_FALSE(p.DefaultSessionEnabled("quotes"));
  EXPECT_TRUE(p.DefaultSessionEnabled("AUX"));
  QFile::remove(fBox.Program() + "version.dat");
  // Removing the file is not enough; a new manager has to be made for the flag to go off again.
  fBox.MakeManager();
}

}  // namespace foundation
