// Provider certificates: extended key usage checks, private-key validity,
// subject rules, shared lists, and the searches that drop expired, unwanted
// and repeated certificates while keeping two issuers' equal serial numbers.
#include "connection/library/validata_certificates.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QProcess>
#include <cstdlib>
#include <cstring>

#include "connection/library/validata_test_support.h"

namespace {

using namespace connection;
using namespace validatatest;

class ValidataCertificates : public ValidataFixture {};

// Writable arrays, because the record takes char pointers. They are static storage, unlike the
// issuer and serial, and must not be freed.
char kClientAuth[] = "1.3.6.1.5.5.7.3.2";
char* kOneUsage[] = {kClientAuth};

// A free-standing record: issuer and serial (which the certificate frees),
// the given times and usages.
TCertificate RecordOf(TVcertTime NotBefore, TVcertTime NotAfter, char** Usages, int UsageCount) {
  // Zeroed, so the private-key times count as absent until a test sets them.
  TCertificate record{};
  // The flags tell which fields are filled, so the usage flag is set only when usages are given.
  record.Fields = ciIssuer | ciSerialNumber | (Usages ? uint32_t(ciExtKeyUsage) : 0u);
  // A fresh heap copy for each record, because the certificate frees it. A plain literal here
  // would be passed to free.
  record.Issuer = strdup("CN=Test CA");
  record.SerialNumber = strdup("01");
  record.NotBefore = NotBefore;
  record.NotAfter = NotAfter;
  record.ExtKeyUsage = Usages;
  record.ExtKeyUsageNum = UsageCount;
  return record;
}

// Local time, because the cut-off is tested as a calendar day in the machine's own time zone.
TVcertTime LocalMidnight(int Year, int Month, int Day) {
  return TVcertTime(QDateTime(QDate(Year, Month, Day), QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch());
}

// Without usages a certificate confirms nothing, with one exception: when the legacy switch is on
// and it begins on 1 July 2020 or later. One that begins on 30 June 2020 is still refused. With
// the switch off, only a listed usage confirms.
TEST_F(ValidataCertificates, ExtendedKeyUsagesAreCheckedUnlessTheLegacyCutoffApplies) {
  const TVcertTime end = TVcertTime(Stores::Now() + 86400);
  struct Case {
    TVcertTime notBefore;
    bool legacy;
    bool hasUsage;
    bool confirmed;
  } cases[] = {
      {LocalMidnight(2020, 6, 30), false, false, false}, {LocalMidnight(2020, 7, 1), false, false, false},
      {LocalMidnight(2020, 6, 30), true, false, false},  {LocalMidnight(2020, 7, 1), true, false, true},
      {LocalMidnight(2020, 7, 1), false, true, true},
  };
  for (const Case& c : cases) {
    // The switch is static and outlives the test. The last row sets it to false, so no later test
    // inherits it turned on.
    TValidataCertificate::SetLegacyExtKeyUsageCutoff(c.legacy);
    const TCertificate record = RecordOf(c.notBefore, end, c.hasUsage ? kOneUsage : nullptr, c.hasUsage ? 1 : 0);
    TValidataCertificate cert(nullptr, &record);
    const QString trace = QStringLiteral("begins %1 legacy %2 usage %3")
                              .arg(QDateTime::fromSecsSinceEpoch(c.notBefore).toString(Qt::ISODate))
                              .arg(c.legacy)
                              .arg(c.hasUsage);
    EXPECT_EQ(cert.ConfirmsExtKeyUsage(QLatin1String(kClientAuth)), c.confirmed) << trace.toStdString();
    // The list may be split by semicolons and line breaks. With false as the second argument one
    // confirmed usage is enough, so the second, missing usage changes nothing.
    EXPECT_EQ(cert.ConfirmsExtKeyUsages(QStringLiteral("1.3.6.1.5.5.7.3.2;\r\n1.3.6.1.5.5.7.3.4"), false), c.confirmed)
        << trace.toStdString();
    // An empty list asks for nothing and is confirmed in every row, even when all usages are
    // required.
    EXPECT_TRUE(cert.ConfirmsExtKeyUsages(QString(), true));
  }
}

// The certificate has one of the two usages, so it fails when all are required and passes when one
// is enough.
TEST_F(ValidataCertificates, ConfirmAllNeedsEveryUsage) {
  const TCertificate record = RecordOf(TVcertTime(Stores::Now() - 10), TVcertTime(Stores::Now() + 10), kOneUsage, 1);
  TValidataCertificate cert(nullptr, &record);
  const QStringList both{QLatin1String(kClientAuth), QStringLiteral("1.3.6.1.5.5.7.3.4")};
  EXPECT_FALSE(cert.ConfirmsExtKeyUsages(both, true));
  EXPECT_TRUE(cert.ConfirmsExtKeyUsages(both, false));
  EXPECT_TRUE(cert.ConfirmsExtKeyUsages(QStringList{QLatin1String(kClientAuth)}, true));
}

// The private key's own times take precedence, and zeros fall back to the certificate's. In the
// third row the certificate is valid but its key ended a second ago, so it is expired. In the last
// row the certificate ended but the key is good for 50 more seconds, so it is not. A certificate
// that hasn't begun also counts as expired.
TEST_F(ValidataCertificates, PrivateKeyTimesFallBackToTheCertificates) {
  const TVcertTime now = TVcertTime(Stores::Now());
  struct Case {
    TVcertTime notBefore, notAfter, privateFrom, privateTo;
    bool expired;
  } cases[] = {
      {now - 100, now - 10, 0, 0, true},          {now - 100, now + 100, 0, 0, false},
      {now - 100, now + 100, now - 50, now - 1, true}, {now + 10, now + 100, 0, 0, true},
      {now - 100, now - 10, now - 50, now + 50, false},
  };
  for (const Case& c : cases) {
    TCertificate record = RecordOf(c.notBefore, c.notAfter, nullptr, 0);
    record.NotBeforePrivate = c.privateFrom;
    record.NotAfterPrivate = c.privateTo;
    TValidataCertificate cert(nullptr, &record);
    // The failure text shows offsets from now, which identify the row better than absolute times.
    EXPECT_EQ(cert.IsExpired(), c.expired) << c.notBefore - now << " " << c.privateTo - now;
  }
}

// Each part named in the pattern must equal the same part of the value, and parts the pattern
// leaves out are ignored, except INN. "CN=Ivan Petrov" alone fails because the value has an INN
// and the pattern has none.
TEST_F(ValidataCertificates, SubjectRules) {
  auto alice = Open("alice");
  TValidataCertificate* cert = alice->SessionCertificate();
  const QString value = QStringLiteral("INN=7701234567,CN=Ivan Petrov,O=Firm");
  struct Case {
    const char* pattern;
    bool matches;
  } cases[] = {
      {"INN=7701234567", true},           {"inn=7701234567", false},  // the part's key is case-sensitive
      {"INN=7701234567,CN=Ivan Petrov", true}, {"INN=7701234567,CN=Other", false},
      {"INN=7701234568", false},          {"CN=Ivan Petrov", false},  // the INN parts differ
      {"INN=7701234567,O=Firm", true},    {"INN=7701234567,O=Other", false},
  };
  for (const Case& c : cases) EXPECT_EQ(cert->Matches(value, QLatin1String(c.pattern)), c.matches) << c.pattern;
  EXPECT_TRUE(cert->MatchesSubject(QStringLiteral("INN=7701234567,CN=Alice Trader")));

  // A certificate made from issuer and serial alone answers false even for the pair that matched
  // on Alice's.
  const std::unique_ptr<TValidataCertificate> loose = TValidataCertificate::FreeStanding("CN=CA", "01");
  EXPECT_FALSE(loose->Matches(value, QStringLiteral("INN=7701234567")));

  struct Short {
    const char* subject;
    const char* expect;
  } shorts[] = {
      {"CN=Ivan,O=Firm", "CN=Ivan,O=Firm"},
      {"C=RU,L=Moscow", ""},
      {"O=Firm,SNILS=123,CN=Ivan,INN=77", "INN=77,SNILS=123,CN=Ivan,O=Firm"},
  };
  // The short form keeps INN, SNILS, CN and O, in that order whatever the order of the input, and
  // drops the rest. "C=RU,L=Moscow" has none of them and becomes empty.
  for (const Short& s : shorts)
    EXPECT_EQ(TValidataCertificate::GetShortSubject(1, QLatin1String(s.subject)), QLatin1String(s.expect)) << s.subject;
  EXPECT_EQ(cert->ShortSubject(), QStringLiteral("INN=7701234567,CN=Alice Trader,O=First Firm"));
  // A part that is not present gives an empty string, not an error.
  EXPECT_EQ(TValidataCertificate::NameSubstr(QStringLiteral("CN=A,O=B"), QStringLiteral("X=")), QString());
}

TEST_F(ValidataCertificates, IdentityCapabilitiesAndAlgorithms) {
  auto alice = Open("alice");
  auto bob = Open("bob");
  TValidataCertificate* a = alice->SessionCertificate();
  // A certificate from a store is identified by its hash. The free-standing one below has only
  // issuer and serial, and is identified by those.
  EXPECT_EQ(a->CertId().ChoiceType, idCertHash);
  // The argument goes between the label and the quoted value: "=" gives key="...", and a space
  // gives serial "01" further down.
  EXPECT_EQ(a->CertificateID(QStringLiteral("=")), QStringLiteral("key=\"") + a->KeyId() + u'"');
  EXPECT_EQ(a->SerialNumber(), QStringLiteral("0A11CE"));
  EXPECT_EQ(a->Capabilities(), TValidataCapabilities({vcpSigning, vcpEncryption}));
  EXPECT_EQ(a->AlgorithmFamily(), vafValidata);
  EXPECT_TRUE(a->MatchesAlgorithm(QStringLiteral("RSA")));
  EXPECT_FALSE(a->MatchesAlgorithm(QStringLiteral("GOST R 34.10-2001")));
  EXPECT_TRUE(bob->SessionCertificate()->MatchesAlgorithm(QStringLiteral("GOST R 34.10-2001")));
  EXPECT_EQ(a->OIDs(QStringLiteral(";")), QStringLiteral("1.3.6.1.5.5.7.3.2;1.3.6.1.5.5.7.3.4"));

  const std::unique_ptr<TValidataCertificate> loose = TValidataCertificate::FreeStanding("CN=CA", "01");
  EXPECT_EQ(loose->CertId().ChoiceType, idIssuerAndSerial);
  EXPECT_EQ(loose->CertificateID(QStringLiteral(" ")), QStringLiteral("serial \"01\""));
  // A free-standing certificate can be compared and named, but showing it or adding it to a store
  // raises an error.
  EXPECT_EQ(RaisedBy([&] { loose->Show(); }).ErrorCode(), 3u);
  EXPECT_EQ(RaisedBy([&] { alice->AddCertificate(*loose); }).SourceName(),
            QStringLiteral("TValidataCryptoProvider.AddCertificate"));

  // With no issuer or serial flag set there is nothing to identify the certificate by, so the
  // constructor itself raises.
  TCertificate bare{};
  EXPECT_EQ(RaisedBy([&] { TValidataCertificate cert(nullptr, &bare); }).ErrorCode(), 1u);
}

TEST_F(ValidataCertificates, VerifyShowAndRevocation) {
  auto carol = Open("carol");
  TValidataCertificate* cert = carol->SessionCertificate();
  // Passing here means not raising: Verify reports failure by exception only.
  cert->Verify(0, QString(), {vcpSigning});
  // Carol's certificate can sign but not encrypt. The certificate's own check catches this, as the
  // source name shows, while a missing usage is reported under the name of the library function.
  const EValidataError noEncryption = RaisedBy([&] { cert->Verify(0, QString(), {vcpEncryption}); });
  EXPECT_EQ(noEncryption.ErrorCode(), kVcertNoCapability);
  EXPECT_EQ(noEncryption.SourceName(), QStringLiteral("TValidataCertificate.Verify"));
  // A usage the certificate lacks fails the provider's policy check.
  EXPECT_EQ(RaisedBy([&] { cert->Verify(0, QStringLiteral("1.3.6.1.5.5.7.3.4"), {}); }).SourceName(),
            QStringLiteral("VCERT_VerifyCertificatePolicy"));
  EXPECT_FALSE(cert->IsRevoked());
  // The stand-in's display is always closed unseen.
  EXPECT_FALSE(cert->Show());
  auto copy = cert->Duplicate();
  EXPECT_TRUE(copy->SameIssuerAndSerial(*cert));

  // An own certificate of a signing-only store refuses a provider that must encrypt.
  const EValidataError refused = RaisedBy([] {
    // The required capabilities are checked while the provider is created, so the caller never
    // gets a provider that can't do the work.
    TValidataCryptoProvider::CreateLocalEx(1, Stores::Get().Folder("carol"), QString(), 0, nullptr, {vcpEncryption});
  });
  EXPECT_EQ(refused.ErrorCode(), kVcertNoCapability);
}

TEST_F(ValidataCertificates, ListsShareTheirCertificates) {
  auto alice = Open("alice");
  // Created with a bare new because the lists take it over: ListCount counts the lists that hold
  // it, and the last one to let go deletes it. It must not be deleted by hand.
  auto* cert = new TValidataCertificate(alice.get(), alice->SessionCertificate()->CertEncoded());
  // On the heap so that the test can end this list at a chosen moment, after the first one is
  // gone.
  auto second = std::make_unique<TValidataCertificates>();
  {
    TValidataCertificates first;
    first.Add(cert);
    second->Add(first);
    EXPECT_EQ(cert->ListCount(), 2);
    // The count falls from 2 to 1, and the certificate lives on in the second list.
    first.Clear();
    EXPECT_EQ(cert->ListCount(), 1);
    EXPECT_EQ(second->GetCertificate(0), cert);
    first.Add(cert);
    // Remove returns the position the certificate had, and -1 when it isn't in the list. The
    // second list still holds it, so the pointer stays valid for the next line.
    EXPECT_EQ(first.Remove(cert), 0);
    EXPECT_EQ(first.Remove(cert), -1);
  }
  // Find compares identity and not addresses: it is given Alice's session certificate and returns
  // the separate object made from the same bytes.
  EXPECT_EQ(second->Find(*alice->SessionCertificate()), cert);
  second.reset();  // the last holder ends it (the sanitizer build sees a leak or a double free)
}

// The DER of a store's own certificate, through the command line.
QByteArray StoreDer(const char* Name) {
  QProcess process;
  process.start(QStringLiteral("openssl"),
                {"x509", "-in", Stores::Get().Folder(Name) + "/cert.pem", "-outform", "DER"});
  // Waits up to a minute. If the tool is missing or fails, the output is empty, and the caller
  // checks for that.
  process.waitForFinished(60000);
  return process.readAllStandardOutput();
}

TEST_F(ValidataCertificates, SearchDropsRepeatsButKeepsEqualSerialsOfTwoIssuers) {
  // Two certificates of one subject and serial from the first CA, a third
  // with that serial from a CA of another name, and an expired one.
  const int64_t now = Stores::Now();
  auto setCa = vcert_standin_symbol<TVcertStandinSetCaSubject>(StandinPath().constData(), "vcert_standin_set_ca_subject");
  ASSERT_NE(setCa, nullptr);
  Stores& stores = Stores::Get();
  const char* subject = "CN=Erin Exchange,O=Third Firm";
  stores.Make("erin1", {nullptr, nullptr, subject, 0, now - 86400, now + 86400 * 30, 0x1D, nullptr, 0xE1});
  // Valid a day longer than erin1, so the two certificates differ although their issuer and serial
  // are equal.
  stores.Make("erin2", {nullptr, nullptr, subject, 0, now - 86400, now + 86400 * 31, 0x1D, nullptr, 0xE1});
  setCa("CN=Second CA,O=Stand-in");
  stores.Make("erin3", {nullptr, nullptr, subject, 0, now - 86400, now + 86400 * 30, 0x1D, nullptr, 0xE1}, "ca2");
  // Back to the default name, so that erin4 and frank come from the first CA.
  setCa(nullptr);
  // Ended a day ago and has its own serial, so it is dropped for its date and not as a repeat.
  stores.Make("erin4", {nullptr, nullptr, subject, 0, now - 86400 * 30, now - 86400, 0x1D, nullptr, 0xE4});
  stores.Make("frank", {nullptr, nullptr, "CN=Frank Finder,O=First Firm", 0, now - 86400, now + 86400 * 30, 0x1D,
                        nullptr, 0});
  auto frank = Open("frank");
  // All four certificates go into Frank's store. Of these the search drops one of erin1 and erin2
  // as a repeat and erin4 as expired, which leaves two.
  for (const char* name : {"erin1", "erin2", "erin3", "erin4"}) {
    const QByteArray der = StoreDer(name);
    ASSERT_FALSE(der.isEmpty()) << name;
    frank->AddCertificate(ViewOf(der));
  }

  std::unique_ptr<TValidataCertificates> found;
  EXPECT_EQ(frank->FindAllCertificates(found, QStringLiteral("Erin Exchange"), false, QString(), false, false, true,
                                       true),
            2);
  ASSERT_EQ(found->Count(), 2);
  EXPECT_EQ(found->GetCertificate(0)->SerialNumber(), found->GetCertificate(1)->SerialNumber());
  EXPECT_NE(found->GetCertificate(0)->Issuer(), found->GetCertificate(1)->Issuer());
  // Entries naming the same certificates again add nothing.
  EXPECT_EQ(frank->FindAllCertificates(found, QStringLiteral("Erin Exchange\r\nerin exchange;Third Firm"), false,
                                       QString(), false, false, false, false),
            0);
  EXPECT_EQ(found->Count(), 2);

  // A usage list filters them, unless the legacy cut-off lets new certificates through.
  std::unique_ptr<TValidataCertificates> filtered;
  // Neither certificate lists this usage, so nothing passes the filter.
  EXPECT_EQ(frank->FindAllCertificates(filtered, QStringLiteral("Erin Exchange"), false,
                                       QStringLiteral("1.3.6.1.5.5.7.3.2"), false, false, false, false),
            0);
  // Both certificates began yesterday, well after the cut-off day, so the switch now lets both
  // through without the usage.
  TValidataCertificate::SetLegacyExtKeyUsageCutoff(true);
  EXPECT_EQ(frank->FindAllCertificates(filtered, QStringLiteral("Erin Exchange"), false,
                                       QStringLiteral("1.3.6.1.5.5.7.3.2"), false, false, false, false),
            2);
  // Switched off again, because the setting is static and would carry over into later tests.
  TValidataCertificate::SetLegacyExtKeyUsageCutoff(false);

  // By identity, an expired certificate is found too.
  std::unique_ptr<TValidataCertificates> byId;
  // erin4 came from the first CA, so this relies on the first hit being the one from that CA.
  const QString issuer = found->GetCertificate(0)->Issuer();
  // The two lists run in parallel: type 1 goes with the issuer and type 0 with the serial, written
  // in hex.
  EXPECT_EQ(frank->FindAllCertificates(byId, {1, 0}, {issuer, QStringLiteral("E4")}, false, false, true, false), 1);
  EXPECT_TRUE(byId->GetCertificate(0)->IsExpired());

  // Nothing found: raised with the search's status, no list left behind.
  std::unique_ptr<TValidataCertificates> none;
  const EValidataError e = RaisedBy([&] {
    // The seventh argument makes an empty result raise. The same search with false there, further
    // down, returns 0.
    frank->FindAllCertificates(none, QStringLiteral("Nobody"), false, QString(), false, false, true, false);
  });
  EXPECT_EQ(e.ErrorCode(), kVcertNotFound);
  EXPECT_EQ(e.SourceName(), QStringLiteral("TValidataCryptoProvider.FindAllCertificates"));
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(frank->FindAllCertificates(none, QStringLiteral("Nobody"), false, QString(), false, false, false, false), 0);
  // The search by identity follows the same rule and returns 0 when it isn't asked to raise.
  EXPECT_EQ(frank->FindAllCertificates(none, {2}, {QStringLiteral("Nobody")}, false, false, false, false), 0);
}

}  // namespace
