// The provider's profiles file as the terminal reads it (where it is found,
// the profile list with its section numbers, the current profile, the OID
// table) and the connect parameters the crypto settings of a connection add.
#include "connection/library/validata_settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "connection/library/crypto_api.h"
#include "rtl/exceptions.h"

namespace {

using namespace connection;

// A home folder and a provider root of the test's own, each with or without a profiles file.
class ValidataSettingsTest : public ::testing::Test {
protected:
  // The home folder and the provider root are settings of the whole process, so both are pointed
  // into the temporary folder before each test. The subfolders are made here because Write creates
  // files but no folders.
  void SetUp() override {
    ASSERT_TRUE(fDir.isValid());
    fSavedRoot = TVCERTApi::ProviderRoot();
    QDir(fDir.path()).mkpath(QStringLiteral("home/.Validata"));
    QDir(fDir.path()).mkpath(QStringLiteral("root/etc"));
    TValidataSettings::SetHomeFolder(fDir.filePath(QStringLiteral("home")));
    TVCERTApi::SetProviderRoot(fDir.filePath(QStringLiteral("root")));
  }
  // The root goes back to its saved value, the home folder to the user's real one. Without this,
  // later tests in the process would look into a deleted folder.
  void TearDown() override {
    TVCERTApi::SetProviderRoot(fSavedRoot);
    TValidataSettings::SetHomeFolder(QDir::homePath());
  }

  QString HomeFile() const { return fDir.filePath(QStringLiteral("home/.Validata/zpki.ini")); }
  QString RootFile() const { return fDir.filePath(QStringLiteral("root/etc/zpki.ini")); }
  // A failed ASSERT leaves only this helper, not the test that called it; it also requires a
  // function returning void.
  static void Write(const QString& Path, const QByteArray& Text) {
    QFile file(Path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(Text);
  }
  // A file that cannot be opened reads as empty, so comparing against an expected text also
  // catches a missing file.
  static QByteArray Read(const QString& Path) {
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // Drops the OID tables read from an earlier file.
  void Reread() { TValidataSettings::SetHomeFolder(fDir.filePath(QStringLiteral("home"))); }

  // Each test gets its own fixture object and so a fresh folder, which is removed along with it.
  QTemporaryDir fDir;
  QString fSavedRoot;
};

// Three sections of which the second has no name, the third current.
const char kThreeProfiles[] =
    "[Profile]\nCount=3\nCurSel=2\n[Profile_0]\nName=Main\nstore_0=/pse\n[Profile_1]\nstore_0=/x\n"
    "[Profile_2]\nName=Backup\n";

TEST_F(ValidataSettingsTest, ProfilesAndCurrentProfileFromEitherPlace) {
  enum Where { kNone, kHome, kRoot, kBoth };
  struct Case {
    const char* name;
    Where where;
    const char* text;
    QStringList profiles;
    QList<int> sections;
    const char* current;
  };
  // The sections matter because list positions and section numbers drift apart: with [Profile_1]
  // nameless, Backup is second in the list but section 2, and CurSel=2 means the section. The
  // current profile does not depend on Count: "count=three" lists nothing, yet cursel=0 still
  // finds Main. Sections and keys match in any letter case.
  const Case cases[] = {
      {"a section without a name is passed over", kHome, kThreeProfiles, {"zpki:Main", "zpki:Backup"}, {0, 2},
       "zpki:Backup"},
      {"no file in either place", kNone, "", {}, {}, ""},
      {"the provider root's file", kRoot, kThreeProfiles, {"zpki:Main", "zpki:Backup"}, {0, 2}, "zpki:Backup"},
      {"the home folder's file first", kBoth, "[Profile]\nCount=1\n[Profile_0]\nName=Mine\n", {"zpki:Mine"}, {0}, ""},
      {"a count that is no number", kHome, "[profile]\ncount=three\ncursel=0\n[PROFILE_0]\nNAME=Main\n", {}, {},
       "zpki:Main"},
      {"a hexadecimal count", kHome, "[Profile]\nCount=$2\n[Profile_0]\nName=Main\n", {}, {}, ""},
      {"a current profile that is no number", kHome, "[Profile]\nCount=1\nCurSel=first\n[Profile_0]\nName=Main\n",
       {"zpki:Main"}, {0}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both files go first, or one left by the case before would answer in place of this one.
    QFile::remove(HomeFile());
    QFile::remove(RootFile());
    if (c.where == kHome || c.where == kBoth) Write(HomeFile(), c.text);
    if (c.where == kRoot) Write(RootFile(), c.text);
    // For kBoth the root's file differs from the home one: getting "Mine" alone shows that the
    // lists are not merged.
    if (c.where == kBoth) Write(RootFile(), kThreeProfiles);
    QStringList profiles;
    QList<int> sections;
    EXPECT_EQ(TValidataSettings::GetProfiles(1, profiles, &sections), c.profiles.size());
    EXPECT_EQ(profiles, c.profiles);
    EXPECT_EQ(sections, c.sections);
    // The second PKI kind's library lists none of the file's profiles.
    QStringList second;
    EXPECT_EQ(TValidataSettings::GetProfiles(2, second), 0);
    QStringList all;
    // This overload does not return the number of profiles: with two of them listed it still gives
    // 1.
    EXPECT_EQ(TValidataSettings::GetProfiles(all), c.profiles.isEmpty() ? 0 : 1);
    EXPECT_EQ(TValidataSettings::GetCurrentProfile(1), QString::fromLatin1(c.current));
  }
}

TEST_F(ValidataSettingsTest, PrefixesKindsAndEnsureProfileExists) {
  // The prefix counts in any letter case; an unknown one, or none at all, falls back to kind 1.
  EXPECT_EQ(TValidataSettings::GetPkiType(QStringLiteral("RPKI:x")), 2);
  EXPECT_EQ(TValidataSettings::GetPkiType(QStringLiteral("Xpki:x")), 1);
  EXPECT_EQ(TValidataSettings::GetPkiType(QStringLiteral("plain")), 1);
  EXPECT_EQ(TValidataSettings::GetPkiPrefix(1), QStringLiteral("zpki:"));
  EXPECT_EQ(TValidataSettings::GetPkiPrefix(2), QStringLiteral("rpki:"));
  QString name;
  EXPECT_EQ(TValidataSettings::SplitProfileName(QStringLiteral("ZPKI:Main"), &name), dllZPKI);
  EXPECT_EQ(name, QStringLiteral("Main"));

  struct Case {
    const char* file;
    const char* name;
    const char* expect;
  };
  const char* noCurrent = "[Profile]\nCount=2\n[Profile_0]\nName=Main\n[Profile_1]\nName=Backup\n";
  // The order of choice is the profile itself, then the current one, then the first listed, then
  // nothing. The result has the file's spelling, not the caller's.
  const Case cases[] = {
      {kThreeProfiles, "zpki:backup", "zpki:Backup"},  // listed, letter case ignored
      {kThreeProfiles, "zpki:Gone", "zpki:Backup"},    // gone: the current one
      {noCurrent, "zpki:Gone", "zpki:Main"},           // no current one: the first
      {"[Profile]\nCount=0\n", "zpki:Gone", ""},       // none listed
      {kThreeProfiles, "", ""},                        // no profile stays none
      {kThreeProfiles, "rpki:Main", ""},               // the second kind lists none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No Reread is needed between the cases: the profiles are read from the file at every call,
    // unlike the OID tables.
    Write(HomeFile(), c.file);
    EXPECT_EQ(TValidataSettings::EnsureProfileExists(QString::fromLatin1(c.name)), QString::fromLatin1(c.expect));
  }
}

TEST_F(ValidataSettingsTest, SetCurrentProfileWritesOnlyCurSel) {
  Write(HomeFile(), "; provider's comment\r\n[Profile]\r\nCount=3\r\nCurSel=0\r\n[Profile_0]\r\nName=Main\r\n"
                    "[Profile_2]\r\nName=Backup\r\n");
  // Backup is second in the list but stands in [Profile_2], so CurSel must become 2. The comment
  // and the line ends of the provider's file have to survive the change, which is why whole files
  // are compared.
  TValidataSettings::SetCurrentProfile(1, QStringLiteral("ZPKI:backup"));
  EXPECT_EQ(Read(HomeFile()), QByteArray("; provider's comment\r\n[Profile]\r\nCount=3\r\nCurSel=2\r\n[Profile_0]\r\n"
                                         "Name=Main\r\n[Profile_2]\r\nName=Backup\r\n"));
  EXPECT_EQ(TValidataSettings::GetCurrentProfile(1), QStringLiteral("zpki:Backup"));

  // A name the file does not list changes nothing; a missing key is added to its section.
  const QByteArray before = Read(HomeFile());
  TValidataSettings::SetCurrentProfile(1, QStringLiteral("zpki:Gone"));
  EXPECT_EQ(Read(HomeFile()), before);
  Write(HomeFile(), "[Profile]\nCount=1\n[Profile_0]\nName=Main\n");
  TValidataSettings::SetCurrentProfile(1, QStringLiteral("zpki:Main"));
  // The added key goes directly below the section's heading, ahead of Count.
  EXPECT_EQ(Read(HomeFile()), QByteArray("[Profile]\nCurSel=0\nCount=1\n[Profile_0]\nName=Main\n"));
}

TEST_F(ValidataSettingsTest, OidTableReadsUpToCountInclusive) {
  // Count=1 means that sections 0 and 1 are both read. [OIDs_2] is filled with values that are not
  // numbers, so reading one section too far would raise an error as well as change the count.
  Write(HomeFile(),
        "[OIDs]\nCount=1\n[OIDs_0]\nAsn1Type=6\nLN=TLS Web Client Authentication\nOID=1.3.6.1.5.5.7.3.2\n"
        "SN=clientAuth\nUsage=2\nValue=v0\n[OIDs_1]\nAsn1Type=6\nLN=Trading Signature\nOID=1.2.643.9\n"
        "SN=tradeSign\nUsage=4\nValue=v1\n[OIDs_2]\nOID=9.9\nAsn1Type=x\nUsage=x\n");
  Reread();
  // Refers to the table kept by the settings; since Reread drops those tables, the reference must
  // not be used after the next one.
  const TValidataExtKeyUsages& table = TValidataSettings::Get_ExtKeyUsages(1);
  ASSERT_EQ(table.Count(), 2);
  int index = 0;
  ASSERT_TRUE(table.Find(QStringLiteral("1.2.643.9"), index));
  EXPECT_EQ(table.GetKeyUsage(index)->Usage, 4);
  EXPECT_EQ(table.GetKeyUsage(index)->Value, QStringLiteral("v1"));
  // With true the long name (LN) is returned, while the joined list below uses the short ones
  // (SN). An OID the table does not know, such as 7.7, stands for itself.
  EXPECT_EQ(TValidataSettings::GetExtKeyUsage(1, QStringLiteral("1.3.6.1.5.5.7.3.2"), true),
            QStringLiteral("TLS Web Client Authentication"));
  EXPECT_EQ(TValidataSettings::GetExtKeyUsages(
                1, {QStringLiteral("1.3.6.1.5.5.7.3.2"), QStringLiteral("1.2.643.9"), QStringLiteral("7.7")},
                QStringLiteral(", ")),
            QStringLiteral("clientAuth, tradeSign, 7.7"));
  // The second PKI kind reads the same file's table.
  EXPECT_EQ(TValidataSettings::Get_ExtKeyUsages(2).Count(), 2);

  struct Bad {
    const char* text;
    bool conversion;
  };
  // The first text repeats an OID, which the table refuses as a list error. The others have a word
  // where a number belongs. In the second, Count=0 still reads section 0, so its Usage=all raises.
  const Bad bad[] = {
      {"[OIDs]\nCount=1\n[OIDs_0]\nOID=1.2\nAsn1Type=6\nUsage=1\n[OIDs_1]\nOID=1.2\nAsn1Type=6\nUsage=1\n", false},
      {"[OIDs]\nCount=0\n[OIDs_0]\nOID=1.2\nAsn1Type=6\nUsage=all\n", true},
      {"[OIDs]\nCount=many\n", true},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.text);
    Write(HomeFile(), b.text);
    // The table is kept after its first reading; without this the new text would not be looked at.
    Reread();
    if (b.conversion)
      EXPECT_THROW(TValidataSettings::Get_ExtKeyUsages(1), rtl::EConvertError);
    else
      EXPECT_THROW(TValidataSettings::Get_ExtKeyUsages(1), rtl::EListError);
  }
  // No file in either place: an empty table, nothing raised.
  QFile::remove(HomeFile());
  Reread();
  EXPECT_EQ(TValidataSettings::Get_ExtKeyUsages(1).Count(), 0);
}

TEST_F(ValidataSettingsTest, ExecAddsTheSigningAndEncryptionLines) {
  Write(HomeFile(), "[Profile]\nCount=2\nCurSel=1\n[Profile_0]\nName=Main\n[Profile_1]\nName=Desk \"A\"\n");
  struct Case {
    const char* name;
    const char* profile;
    bool noLdap, noCrl, secure;
    QStringList expect;
  };
  // InitFlags is a sum: NoLDAP gives 4 and NoCRLUpdate gives 1, so both make 5, NoLDAP alone 4 and
  // neither 0. A connection that is not secure keeps the Encrypt key with an empty value.
  const Case cases[] = {
      {"no profile: stale signing lines go, the line is encrypted", "", true, false, true, {"Server=S", "Encrypt=Any"}},
      {"not secure: an empty value", "", true, false, false, {"Server=S", "Encrypt="}},
      {"both flags", "zpki:main", true, true, true,
       {"Server=S", "Signing.ProfileName=zpki:Main", "Signing=Validata", "Signing.InitFlags=5", "Encrypt=Any"}},
      {"neither flag", "zpki:Main", false, false, true,
       {"Server=S", "Signing.ProfileName=zpki:Main", "Signing=Validata", "Signing.InitFlags=0", "Encrypt=Any"}},
      {"a profile gone from the file: the current one, quoted", "zpki:Old", true, false, true,
       {"Server=S", "Signing.ProfileName=\"zpki:Desk \"\"A\"\"\"", "Signing=Validata", "Signing.InitFlags=4",
        "Encrypt=Any"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TValidataConnectConfig config;
    config.ProfileName = QString::fromLatin1(c.profile);
    config.NoLDAP = c.noLdap;
    config.NoCRLUpdate = c.noCrl;
    config.Secure = c.secure;
    // The list starts with lines of an earlier setup. Exec has to take out the old Signing and
    // Encrypt lines and append the new ones, leaving Server alone; otherwise keys would appear
    // twice.
    QStringList params{"Signing=Validata", "Server=S", "Signing.InitFlags=5", "Encrypt=Any"};
    config.Exec(params);
    EXPECT_EQ(params, c.expect);
  }

  struct Quote {
    const char* name;
    const char* sent;
  };
  // A name is quoted when it starts or ends with a space or contains a quote, and inner quotes are
  // doubled. So zpki:Desk "A" above ends in three quotes: two for the inner one and one that
  // closes the value.
  const Quote quotes[] = {{"zpki:Main", "zpki:Main"},
                          {" zpki:Main", "\" zpki:Main\""},
                          {"zpki:Main ", "\"zpki:Main \""},
                          {"zpki:a\"b", "\"zpki:a\"\"b\""}};
  for (const Quote& q : quotes)
    EXPECT_EQ(QuoteProfileName(QString::fromLatin1(q.name)), QString::fromLatin1(q.sent)) << q.name;
}

TEST_F(ValidataSettingsTest, RegisteredClassMakesEveryKindsCryptoSettings) {
  // The class is a global that other tests share, so it is saved here and put back before the
  // checks. The session must be built in between, while the registered class is in force.
  const foundation::TCryptoConfigClass saved = foundation::CryptoConfigClass;
  RegisterValidataConfig();
  foundation::THBSessionConfig session(QStringLiteral("HB"));
  foundation::CryptoConfigClass = saved;
  // The cast gives null for settings of another class, so this checks the type actually made for
  // each kind of connection.
  EXPECT_TRUE(dynamic_cast<TValidataConnectConfig*>(session.QUVO()->CryptoConfig()));
  EXPECT_TRUE(dynamic_cast<TValidataConnectConfig*>(session.Bridge()->CryptoConfig()));
}

}  // namespace
