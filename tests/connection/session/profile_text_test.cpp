// A connection profile's settings as clipboard text: the text a profile
// gives, which texts are refused, and what a paste changes; also which of
// the facade's sessions the editor shows.
#include "connection/session/profile_text.h"

#include <gtest/gtest.h>

#include "connection/profile_sessions.h"

#include "foundation/settings/connection_profiles.h"

namespace {

using namespace connection;
using foundation::THBConnection;

// The expected strings below rely on the order of this list, which starts with HB, RE, AUX; taking
// its first n entries gives the smaller session sets.
const QList<TProfileSession>& kSessions = zyntest::kProfileSessions;

// Fills the fields unevenly on purpose for the tests that follow: HB has no preferred broadcast
// while RE has one, and RE carries a bridge host although the kind is direct. A paste of direct
// settings that touched the bridge fields would therefore show up. Changing a value here means
// changing the expected strings of both the copy and the paste tests.
std::unique_ptr<THBConnection> DirectProfile() {
  auto p = std::make_unique<THBConnection>();
  p->SetName(QStringLiteral("Office"));
  p->SetKind(foundation::dllLocal);
  p->Ivra()->QUVO()->SetServer(QStringLiteral("HB_GATEWAY"));
  p->Ivra()->QUVO()->SetService(QStringLiteral("hb_gateway"));
  p->Ivra()->QUVO()->SetBroadcast(QStringLiteral("10.0.0.1,10.0.0.2"));
  p->Ivra()->QUVO()->SetPrefBroadcast(QString());
  p->Risk()->QUVO()->SetServer(QStringLiteral("RE_GATEWAY"));
  p->Risk()->QUVO()->SetService(QStringLiteral("re_gateway"));
  p->Risk()->QUVO()->SetBroadcast(QStringLiteral("10.0.1.1"));
  p->Risk()->QUVO()->SetPrefBroadcast(QStringLiteral("10.0.1.0"));
  p->Risk()->Bridge()->SetHosts(QStringLiteral("bridge.re:9000"));
  p->Sessions().Get(QStringLiteral("AUX"))->Enabled = true;
  p->Sessions().Get(QStringLiteral("AUX"))->QUVO()->SetServer(QStringLiteral("AUX1"));
  return p;
}

QString Fields(THBConnection& P) {
  QStringList out{P.Name(), P.Kind() == foundation::dllBridge ? "bridge" : "direct"};
  for (const TProfileSession& s : kSessions) {
    const foundation::THBSessionConfig* c = SessionConfig(P, s);
    out << s.ID + u':' + (c->Enabled ? "on" : "off") << c->QUVO()->Server() << c->QUVO()->Service()
        << c->QUVO()->Broadcast() << c->QUVO()->PrefBroadcast() << c->Bridge()->Hosts() << c->Bridge()->Server();
  }
  return out.join(u'|');
}

// An empty PrefBroadcast gives no line, as for HB and AUX, whereas an empty Broadcast or Service
// still gives "Broadcast=" or "Service=". Of the three sessions only AUX gets an Enabled line.
TEST(ProfileText, CopyWritesTheLinesOfEachShownSession) {
  const auto profile = DirectProfile();
  EXPECT_EQ(ProfileToText(*profile, kSessions),
            "Config=Office\n\nEngine=HB\n-----------\nBroadcast=10.0.0.1,10.0.0.2\nServer=HB_GATEWAY\n"
            "Service=hb_gateway\n\nEngine=RE\n-----------\nBroadcast=10.0.1.1\nServer=RE_GATEWAY\nService=re_gateway\n"
            "PrefBroadcast=10.0.1.0\n\nEngine=AUX\n-----------\nEnabled=1\nBroadcast=\nServer=AUX1\nService=");
  // The direct values stay set in the profile, yet the text must now hold only Host and Server for
  // the engine.
  profile->SetKind(foundation::dllBridge);
  profile->Ivra()->Bridge()->SetHosts(QStringLiteral("h1:1,h2:2"));
  profile->Ivra()->Bridge()->SetServer(QStringLiteral("SRV"));
  EXPECT_EQ(ProfileToText(*profile, kSessions.mid(0, 1)),
            "Config=Office\n\nEngine=HB\n-----------\nHost=h1:1,h2:2\nServer=SRV");
}

TEST(ProfileText, CopyThenPasteChangesNothing) {
  // The text carries the values of one kind only, so the round trip also proves that the values of
  // the other kind survive a paste.
  for (auto kind : {foundation::dllLocal, foundation::dllBridge}) {
    const auto profile = DirectProfile();
    profile->SetKind(kind);
    profile->Ivra()->Bridge()->SetHosts(QStringLiteral("h1:1"));
    const QString before = Fields(*profile);
    const QString text = ProfileToText(*profile, kSessions);
    const TProfileTextScan scan = ScanProfileText(text, kSessions);
    // Stops the test here on a refused text, since applying its scan would have no meaning.
    ASSERT_TRUE(scan.IsSettings);
    ApplyProfileText(*profile, text, scan, kSessions, scan.Engines, true);
    EXPECT_EQ(Fields(*profile), before);
  }
}

TEST(ProfileText, PasteRulesAndRefusals) {
  struct Case {
    const char* name;
    const char* text;
    QStringList chosen;  // empty: every engine found
    bool pasteName;
    const char* expect;  // empty: refused
  };
  // The fields start as DirectProfile's.
  const Case cases[] = {
      {"two profile names", "Config=A\nEngine=HB\nServer=X\nConfig=B\n", {}, true, ""},
      {"a host before the first engine", "Config=A\nHost=h\nEngine=HB\n", {}, true, ""},
      {"a name after an engine", "Engine=HB\nConfig=A\n", {}, true, ""},
      {"no engine the terminal runs", "Config=A\nEngine=ZZ\nServer=X\n", {}, true, ""},
      {"no settings at all", "just some words\nand more", {}, true, ""},
      {"an unknown engine is ignored with its lines",
       "config=New\nEngine=ZZ\nServer=LOST\nENGINE=hb\nServer=NEW_HB\nservice=svc\nBroadcast=1.1.1.1\n", {}, true,
       "New|direct|HB:off|NEW_HB|svc|1.1.1.1||||RE:off|RE_GATEWAY|re_gateway|10.0.1.1|10.0.1.0|bridge.re:9000||"
       "AUX:on|AUX1|||||"},
      {"one of two engines; the kind follows the text",
       "Config=B\nEngine=HB\nHost=hb.host:1\nServer=HBS\nEngine=RE\nHost=re.host:2\nServer=RES\n", {"RE"}, false,
       "Office|bridge|HB:off|HB_GATEWAY|hb_gateway|10.0.0.1,10.0.0.2||||RE:off|RE_GATEWAY|re_gateway|10.0.1.1|"
       "10.0.1.0|re.host:2|RES|AUX:on|AUX1|||||"},
      {"no preferred broadcast line clears it", "Engine=RE\nServer=R2\nService=r2\nBroadcast=2.2.2.2\n", {}, true,
       "Office|direct|HB:off|HB_GATEWAY|hb_gateway|10.0.0.1,10.0.0.2||||RE:off|R2|r2|2.2.2.2||bridge.re:9000||"
       "AUX:on|AUX1|||||"},
      {"a word for Enabled is false; a value ends at a further =",
       "Engine=AUX\nEnabled=True\nServer=A2=junk\nEngine=HB\nEnabled=1\n", {"AUX"}, true,
       "Office|direct|HB:off|HB_GATEWAY|hb_gateway|10.0.0.1,10.0.0.2||||RE:off|RE_GATEWAY|re_gateway|10.0.1.1|"
       "10.0.1.0|bridge.re:9000||AUX:off|A2|||||"},
  };
  // A fresh profile per case keeps one paste from leaking into the next expectation.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto profile = DirectProfile();
    const QString text = QString::fromLatin1(c.text);
    const TProfileTextScan scan = ScanProfileText(text, kSessions);
    // A refusal is decided by the scan alone, so these cases end before anything is applied.
    if (*c.expect == 0) {
      EXPECT_FALSE(scan.IsSettings);
      continue;
    }
    ASSERT_TRUE(scan.IsSettings);
    // With pasteName false the name stays: "Config=B" leaves "Office" while the kind still turns
    // to bridge. A text without a Config line also keeps the name, even with pasteName true.
    ApplyProfileText(*profile, text, scan, kSessions, c.chosen.isEmpty() ? scan.Engines : c.chosen, c.pasteName);
    EXPECT_EQ(Fields(*profile).toStdString(), c.expect);
  }
}

// Without multiple connections, RE is left out normally and HB when clearing is set: two sessions
// with clearing give just RE. A single session is kept even then, so the list does not become
// empty.
TEST(ProfileText, ShownSessionsLeaveOneOutWithoutMultipleConnections) {
  struct Case {
    int count;
    bool multi, clearing;
    QStringList expect;
  };
  const Case cases[] = {
      {3, true, false, {"HB", "RE", "AUX"}},
      {3, false, false, {"HB", "AUX"}},
      {2, false, true, {"RE"}},
      {1, false, true, {"HB"}},
  };
  for (const Case& c : cases) {
    QStringList ids;
    for (const TProfileSession& s : ShownSessions(kSessions.mid(0, c.count), c.multi, c.clearing)) ids << s.ID;
    EXPECT_EQ(ids, c.expect) << c.count << c.multi << c.clearing;
  }
}

}  // namespace
