/*
 * Gives each logon test a settings manager and logon state of its own, and lets a test start this
 * same executable again to run one test in a child process. SetUp publishes the manager through
 * the OnGetSettings hook, the profile helpers write into that manager and its folder, and TearDown
 * takes both away.
 */
#include "logon_test_helpers.h"

#include "forms/forms_test_helpers.h"
#include "foundation/settings/settings_manager.h"

#include <QDir>
#include <QFile>
#include <QProcess>

void LogonTest::SetUp() {
  EnsureFormsApplication();
  connection::RegisterHBLogonDialog();
  connection::ResetLogonCommandLineCount();
  connection::LogonMainWindow() = {};
  fManager = std::make_unique<foundation::THBDefaultSettingsManager>(true);
  fManager->SetFolder(fManager->GetAppDataFolder(foundation::upfRoaming));
  foundation::OnGetSettings = [this] { return fManager.get(); };
}

void LogonTest::TearDown() {
  // The hook reads fManager on each call, so from here until it is cleared it answers null and not
  // a dangling pointer.
  fManager.reset();
  foundation::OnGetSettings = nullptr;
  connection::LogonMainWindow() = {};
}

foundation::THBGlobals* LogonTest::Globals() const { return fManager->TypedGlobals(); }

QString LogonTest::MakeUserFolder(const QString& User) const {
  const QString folder = fManager->BasePath() + "Profiles/" + User;
  settings_test::WriteFile(folder + "/profile.xml", "<profile/>");
  return folder;
}

foundation::THBConnection* LogonTest::AddProfile(const QString& Name, const QStringList& Users) {
  foundation::THBConnection* profile = fManager->TypedGlobals()->TypedConnections()->Add();
  profile->SetName(Name);
  for (const QString& user : Users) profile->SetUser(user);
  return profile;
}

std::unique_ptr<connection::TdlgHBLogon> LogonTest::CreateDialog() {
  return std::unique_ptr<connection::TdlgHBLogon>(connection::HBLogonDialog(true));
}

QStringList Argv(const QStringList& Arguments) { return QStringList{QStringLiteral("drun_trade_kv")} + Arguments; }

bool RunChildTest(const QString& Test, const QStringList& Arguments, QString* Output) {
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("VYX_CHILD_ROLE"), QStringLiteral("1"));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  // A sharded run's shard would hide the one test the child is asked to run.
  for (const char* name : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE"})
    environment.remove(QString::fromLatin1(name));
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
  // The link leads to the running binary, so the child is this same test program wherever it was
  // started from.
  child.start(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")),
              QStringList{QStringLiteral("--gtest_filter=") + Test} + Arguments);
  // A child that does not start or runs past 60 seconds gives false with no failure recorded and
  // Output untouched, so callers must check the result.
  if (!child.waitForFinished(60000)) return false;
  const QString output = QString::fromLocal8Bit(child.readAll());
  if (Output) *Output = output;
  // Exit code 0 alone proves little: GoogleTest also returns it when the filter matches nothing or
  // the test skips itself.
  const bool passed = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
                      output.contains(QStringLiteral("[  PASSED  ] 1 test")) && !output.contains(QStringLiteral("SKIPPED"));
  if (!passed) ADD_FAILURE() << output.toStdString();
  return passed;
}
