/*
 * Gives the settings tests an isolated environment and a minimal connection type to fill the
 * manager with. The sandbox redirects HOME and the program folder to temporary folders, and
 * MakeManager builds a manager on top of them. Both redirections and the hooks are global to the
 * process, so a manager should not outlive its sandbox and two sandboxes should not overlap.
 */
#include "settings_test_helpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "foundation/settings/user_documents.h"

namespace settings_test {

void TestConnection::Load(rtl::XmlNode Source) {
  SetName(Source.Attribute("Name"));
  Server = Source.Attribute("Server");
}

void TestConnection::Save(rtl::XmlNode Target) {
  Target.SetAttribute("Name", Name());
  Target.SetAttribute("Server", Server);
}

// The base class copies its own part first. Copies are counted on the target, and only while the
// reload flag is set, so a test can tell an updated profile from one that was recreated.
void TestConnection::AssignTo(rtl::TPersistent* Dest) const {
  foundation::TZarelConnection::AssignTo(Dest);
  if (auto* target = dynamic_cast<TestConnection*>(Dest)) {
    target->Server = Server;
    if (foundation::ReloadingZarelConnections) ++target->ReloadCopies;
  }
}

TestConnections::TestConnections(rtl::TPersistent* AOwner)
    : foundation::TZarelConnections(AOwner, FactoryOf<TestConnection>()) {}

std::unique_ptr<foundation::TZarelConnections> TestConnections::Create() const {
  return std::make_unique<TestConnections>();
}

void TestConnections::Load(rtl::XmlNode Source) {
  const QList<rtl::XmlNode> networks = Source.Elements("network");
  // A source without any network elements leaves the present list untouched instead of emptying
  // it.
  if (networks.isEmpty()) return;
  BeginUpdate();
  Clear();
  // The first profile is active when none is marked; if several are marked, the last one wins.
  int active = 0;
  for (const rtl::XmlNode& n : networks) {
    TestConnection* c = static_cast<TestConnection*>(Add());
    c->Load(n);
    if (n.BoolAttribute("Active", false)) active = c->Index();
  }
  EndUpdate();
  SetActive(active);
}

void TestConnections::Save(rtl::XmlNode Target) {
  // Removes the old elements first, since the loop below appends and a second save would otherwise
  // double them.
  while (Target.RemoveChild(QString("network"))) {
  }
  for (int i = 0; i < Count(); ++i) {
    rtl::XmlNode n = Target.AppendElement("network");
    Item(i)->Save(n);
    if (i == Active()) n.SetBoolAttribute("Active", true);
  }
}

QString TestConnections::Names() const {
  QStringList names;
  for (int i = 0; i < Count(); ++i) names << GetItem(i)->Name();
  return names.join(',');
}

// The old HOME is captured in the initialiser, before the body overwrites it, so that the
// destructor can put it back.
SettingsSandbox::SettingsSandbox() : fSavedHome(qgetenv("HOME")) {
  qputenv("HOME", fHome.path().toUtf8());
  QCoreApplication::setApplicationName("DRUN Trade KV");
  foundation::SetProgramFolder(fProgram.path());
  foundation::MainBplInstance = &foundation::FoundationResources();
}

SettingsSandbox::~SettingsSandbox() {
  foundation::SetProgramFolder(QString());
  foundation::OnSettingsSaveError = nullptr;
  foundation::OnAfterCreateSettingsProfile = nullptr;
  foundation::SetApplicationTerminating(false);
  qputenv("HOME", fSavedHome);
}

QString SettingsSandbox::Base() const { return Home() + "/ZAREL/Trade KV/"; }

std::unique_ptr<TestManager> SettingsSandbox::MakeManager() const {
  auto manager = std::make_unique<TestManager>(true);
  manager->SetFolder(manager->GetAppDataFolder(foundation::upfRoaming));
  return manager;
}

void WriteFile(const QString& Path, const QByteArray& Bytes) {
  // The folder of a user such as Profiles/U may not exist yet, and opening a file does not create
  // its parents.
  QDir().mkpath(QFileInfo(Path).absolutePath());
  QFile f(Path);
  if (f.open(QIODevice::WriteOnly)) f.write(Bytes);
}

QString XmlLint(const QString& Path, bool* Skipped) {
  *Skipped = QStandardPaths::findExecutable("xmllint").isEmpty();
  if (*Skipped) return {};
  QProcess lint;
  lint.start("xmllint", {"--noout", Path});
  lint.waitForFinished(30000);
  if (lint.exitStatus() == QProcess::NormalExit && lint.exitCode() == 0) return {};
  return QString::fromLocal8Bit(lint.readAllStandardError());
}

}  // namespace settings_test
