// The edition's plug-in manager over stand-in packages built beside the
// tests: the known packages, the deposit module it makes, the set-up order
// and texts, the credentials chosen by build kind and switch, and the
// credential files it refuses.
#include "edition/kv_plugins.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <exception>
#include <memory>

#include <gtest/gtest.h>

#include "forms/application.h"
#include "forms/forms_test_helpers.h"
#include "plugins/kv_stand_in_log.h"
#include "quotes/deposit_module.h"
#include "rtl/command_line.h"
#include "rtl/exceptions.h"
#include "settings_test_helpers.h"

namespace kvplugintest {

QStringList& Log() {
  static QStringList log;
  return log;
}

}  // namespace kvplugintest

namespace edition {
namespace {

using settings_test::SettingsSandbox;

// Values with a quotation mark and a backslash, which the set-up text must keep inside their quotes.
const char kPqlTestId[] = "pql_tst";
const char kPqlTestSecret[] = "Pq1\"Secret\\Test0123456789abcdefgh";
// The pairs all differ, so a logged set-up text shows exactly which credentials were chosen.
const char kPqlProdId[] = "pql_production_x";
const char kPqlProdSecret[] = "ProdSecret0123456789abcdefghijkl";
const char kRudurTestId[] = "11111111-2222-3333-4444-555555555555";
const char kRudurTestSecret[] = "66666666-7777-8888-9999-000000000000";
const char kChatTestId[] = "chat_tester_";
const char kChatTestSecret[] = "ChatSecret0123456789abcdefghijkl";

// The two key names are the ones each plug-in's entry has in the credential file.
QJsonObject Pair(const char* Id, const char* Secret) {
  return QJsonObject{{"ClientID", QString::fromUtf8(Id)}, {"ClientSecret", QString::fromUtf8(Secret)}};
}

// Expected texts are built with the manager's own function. Its exact output is pinned separately
// by the KvPluginSetupText test, so the other tests need to check only which values were used.
QString Text(const char* GrantType, const char* Id, const char* Secret) {
  return TKvPluginManager::SetupText(QString::fromUtf8(GrantType), QString::fromUtf8(Id), QString::fromUtf8(Secret));
}

class KvPluginManager : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    kvplugintest::Log().clear();
    // The handler is global to the program, so the old one is kept and put back in TearDown. The
    // new one captures this fixture and must not outlive it.
    fPrevious = forms::OnException;
    forms::OnException = [this](const std::exception& E) {
      // The program's own exceptions carry their message as a QString. Others offer only the bytes
      // of what().
      const auto* own = dynamic_cast<const rtl::Exception*>(&E);
      Reports << (own ? own->Message() : QString::fromUtf8(E.what()));
    };
    TPqlFeatureFlag::ReadCommandLine();
  }
  void TearDown() override {
    forms::OnException = fPrevious;
    // The marker file goes first, then the settings manager is made again, and then the switch is
    // read again. In this order no build kind or command line is carried into the next test.
    QFile::remove(fBox.Program() + "version.dat");
    fBox.MakeManager();
    TPqlFeatureFlag::ReadCommandLine();
  }

  // The test-build flag as the settings manager decides it: "version.dat" beside the program.
  void UseBuild(bool Test) {
    // The file is written before the manager is made, since that is when the flag is decided.
    // Passing false does not remove a marker left by an earlier call, so the caller has to delete
    // it before switching to production.
    if (Test) settings_test::WriteFile(fBox.Program() + "version.dat", "1");
    fBox.MakeManager();
  }
  void InstallStandIns() {
    const QString plugins = fBox.Program() + "Plugins";
    QDir().mkpath(plugins);
    const std::pair<const char*, const char*> modules[] = {
        {"PqlPlugin", "rkPQL.so"}, {"OztPlugin", "rkOZTA.so"}, {"ChatPlugin", "rkChat.so"}};
    for (const auto& [module, name] : modules) {
      const QString target = plugins + '/' + QLatin1String(name);
      ASSERT_TRUE(QFile::copy(QStringLiteral(VYX_KV_TEST_PLUGINS "/test_kv_%1.so").arg(QLatin1String(module)), target));
      QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
  }
  // The deployment's credentials, readable by their owner only unless Permissions say otherwise.
  void WriteCredentials(const QJsonObject& Document,
                        QFile::Permissions Permissions = QFile::ReadOwner | QFile::WriteOwner) {
    const QString path = PluginCredentialsFile();
    settings_test::WriteFile(path, QJsonDocument(Document).toJson());
    QFile::setPermissions(path, Permissions);
  }
  // Production deliberately has an entry for PqlPlugin only. The missing ChatPlugin entry lets a
  // test see one set-up skipped while the others go on.
  QJsonObject AllCredentials() const {
    return QJsonObject{
        {"test", QJsonObject{{"PqlPlugin", Pair(kPqlTestId, kPqlTestSecret)},
                             {"PqlPluginRudur", Pair(kRudurTestId, kRudurTestSecret)},
                             {"ChatPlugin", Pair(kChatTestId, kChatTestSecret)}}},
        {"production", QJsonObject{{"PqlPlugin", Pair(kPqlProdId, kPqlProdSecret)}}}};
  }
  // Loads a manager owned by a stand-in main window, as the window's creation does.
  void Load() {
    // The owner is made first because the deposit module becomes its child. It stands in for the
    // main window and must stay alive for as long as the manager.
    fOwner = std::make_unique<QObject>();
    fManager = std::make_unique<TKvPluginManager>(fOwner.get());
    fManager->Load();
  }
  // The manager goes before its owner. Deleting the owner also deletes the deposit module, after
  // which its Instance is null again.
  void Unload() {
    fManager.reset();
    fOwner.reset();
  }

  // Members are destroyed in reverse order, so a test that ends early still drops the manager
  // before the owner, and both before the sandbox.
  SettingsSandbox fBox;
  QStringList Reports;
  std::unique_ptr<QObject> fOwner;
  std::unique_ptr<TKvPluginManager> fManager;

private:
  forms::TExceptionEvent fPrevious;
};

TEST(KvPluginSetupText, WritesThreeQuotedPairsWithTheValuesEscaped) {
  EXPECT_EQ(TKvPluginManager::SetupText("password", "chat_user", "abc"),
            QStringLiteral(R"("GrantType": "password", "ClientID": "chat_user", "ClientSecret": "abc")"));
  // A value cannot end its quotes early or add a pair of its own.
  EXPECT_EQ(TKvPluginManager::SetupText("password", "a\"b", "c\\d\", \"GrantType\": \"x"),
            QStringLiteral(R"("GrantType": "password", "ClientID": "a\"b", "ClientSecret": "c\\d\", \"GrantType\": \"x")"));
}

TEST_F(KvPluginManager, WithoutPackagesTheDepositModuleStillExistsAndNothingIsReported) {
  Load();
  for (const char* name : {"rkVRG.so", "rkPQL.so", "rkOZTA.so", "rkChat.so", "rkDeposit.so"})
    EXPECT_TRUE(shell::TPluginManager::IsKnownPlugin(QString::fromLatin1(name))) << name;
  // The module comes from the manager itself and not from a package file, so it exists while the
  // plug-in count is 0.
  ASSERT_NE(quotes::TmdlDeposit::Instance(), nullptr);
  EXPECT_EQ(quotes::TmdlDeposit::Instance()->parent(), fOwner.get());
  EXPECT_EQ(fManager->PluginCount(), 0);
  EXPECT_TRUE(kvplugintest::Log().isEmpty());
  EXPECT_TRUE(Reports.isEmpty()) << Reports.join('\n').toStdString();
  Unload();
  EXPECT_EQ(quotes::TmdlDeposit::Instance(), nullptr);
}

TEST_F(KvPluginManager, SetsUpTheThreePluginsInOrderWithTheCredentialsOfTheBuildAndSwitch) {
  InstallStandIns();
  WriteCredentials(AllCredentials());
  struct Case {
    bool testBuild;
    QStringList arguments;
    QString pql;
  };
  // The switch is found with either a dash or a slash and in any letter case. It selects the
  // PqlPluginRudur entry in place of PqlPlugin.
  const Case cases[] = {
      {true, {}, Text("terminal_ivra_eq", kPqlTestId, kPqlTestSecret)},
      {true, {"-rudur"}, Text("terminal_ivra_eq", kRudurTestId, kRudurTestSecret)},
      {true, {"/RuDuR"}, Text("terminal_ivra_eq", kRudurTestId, kRudurTestSecret)},
      {false, {}, Text("terminal_ivra_eq", kPqlProdId, kPqlProdSecret)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString() + (c.testBuild ? " test" : " production"));
    UseBuild(c.testBuild);
    // This replaces the command line until the end of the loop pass, so it has to be in place
    // before the switch is read and the manager loads.
    const rtl::ScopedCommandLine line(QStringList{"drun"} + c.arguments);
    TPqlFeatureFlag::ReadCommandLine();
    EXPECT_EQ(TPqlFeatureFlag::SwitchAbsent(), c.arguments.isEmpty());
    kvplugintest::Log().clear();
    Reports.clear();
    Load();
    // The count covers loaded packages, not completed set-ups: it is 3 in production too, where
    // the chat set-up is skipped.
    ASSERT_EQ(fManager->PluginCount(), 3);
    QStringList expect{"PqlPlugin:" + c.pql, "OztPlugin:<none>"};
    if (c.testBuild) {
      expect << "ChatPlugin:" + Text("password", kChatTestId, kChatTestSecret);
      EXPECT_TRUE(Reports.isEmpty()) << Reports.join('\n').toStdString();
    } else {
      // The production build has no chat credentials here: skipped, and said so without any value.
      ASSERT_EQ(Reports.size(), 1);
      EXPECT_TRUE(Reports[0].startsWith("ChatPlugin was not set up: ")) << Reports[0].toStdString();
      EXPECT_FALSE(Reports[0].contains(kPqlProdSecret));
    }
    EXPECT_EQ(kvplugintest::Log(), expect);
    Unload();
    // The marker has to go before the next pass, because UseBuild(false) would otherwise still
    // find a test build.
    QFile::remove(fBox.Program() + "version.dat");
  }
}

TEST_F(KvPluginManager, RefusesACredentialFileOthersMayReadAndSkipsTheSetUps) {
  InstallStandIns();
  // All credentials exist for the test build, so a skipped set-up can come only from the state of
  // the file.
  UseBuild(true);
  struct Case {
    const char* what;
    bool write;
    QFile::Permissions permissions;
    const char* reason;
  };
  const Case cases[] = {
      {"readable by the group", true, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup, "other users may read"},
      {"readable by all", true, QFile::ReadOwner | QFile::ReadOther, "other users may read"},
      {"missing", false, {}, "does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removing the file each time gives the "missing" case nothing to find and the other cases a
    // file with fresh permissions.
    QFile::remove(PluginCredentialsFile());
    if (c.write) WriteCredentials(AllCredentials(), c.permissions);
    kvplugintest::Log().clear();
    Reports.clear();
    Load();
    // The statistics plug-in needs no credentials and is set up all the same.
    EXPECT_EQ(kvplugintest::Log(), QStringList{"OztPlugin:<none>"});
    ASSERT_EQ(Reports.size(), 2);
    EXPECT_TRUE(Reports[0].startsWith("PqlPlugin was not set up: ")) << Reports[0].toStdString();
    EXPECT_TRUE(Reports[1].startsWith("ChatPlugin was not set up: ")) << Reports[1].toStdString();
    for (const QString& report : Reports) {
      EXPECT_TRUE(report.contains(c.reason)) << report.toStdString();
      // A report may state the reason but must not repeat a secret or the client ID, as it can be
      // shown to the user.
      EXPECT_FALSE(report.contains(kPqlTestSecret) || report.contains(kChatTestSecret) || report.contains(kPqlTestId));
    }
    Unload();
  }
  // The last case left no file behind, so the secret is empty and no exception is thrown.
  EXPECT_TRUE(TPqlFeatureFlag::ClientSecret().isEmpty());
  // The values appear without another Load, so an earlier failure to read the file must not be
  // remembered.
  WriteCredentials(AllCredentials());
  EXPECT_EQ(TPqlFeatureFlag::ClientID(), QString::fromUtf8(kPqlTestId));
  EXPECT_EQ(TPqlFeatureFlag::ClientSecret(), QString::fromUtf8(kPqlTestSecret));
}

}  // namespace
}  // namespace edition
