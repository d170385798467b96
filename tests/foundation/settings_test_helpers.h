// What the settings tests share: a home folder of their own, a program folder
// for "version.dat" and the default "config.xml", a small connection profile
// kept as a "network" element, and the application's manager over them.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "file_test_helpers.h"
#include "foundation/settings/global_settings.h"
#include "foundation/settings/settings_manager.h"
#include "foundation/settings/user_profile.h"

namespace settings_test {

class TestConnection : public foundation::TZarelConnection {
public:
  void Load(rtl::XmlNode Source) override;
  void Save(rtl::XmlNode Target) override;
  void AssignTo(rtl::TPersistent* Dest) const override;
  QString Server;
  // How often this profile was updated while the list was being reloaded.
  int ReloadCopies = 0;
};

// Profiles as "network" elements with "Name", "Server" and "Active".
class TestConnections : public foundation::TZarelConnections {
public:
  explicit TestConnections(rtl::TPersistent* AOwner = nullptr);
  std::unique_ptr<foundation::TZarelConnections> Create() const override;
  void Load(rtl::XmlNode Source) override;
  void Save(rtl::XmlNode Target) override;
  TestConnection* Item(int I) const { return static_cast<TestConnection*>(GetItem(I)); }
  QString Names() const;  // "A,B,C"
};

using TestGlobals = foundation::TZarelGlobalsOf<TestConnections>;
using TestManager = foundation::TZarelSettingsManagerOf<TestGlobals, foundation::TZarelProfile>;

// HOME and the program folder point into a temporary folder for the life of
// the object; the application is "DRUN Trade KV".
class SettingsSandbox {
public:
  SettingsSandbox();
  ~SettingsSandbox();

  QString Home() const { return fHome.path(); }
  QString Program() const { return fProgram.path() + "/"; }
  // Home + "/ZAREL/Trade KV/".
  QString Base() const;
  // A manager as the edition makes it: per-user folders, the roaming folder.
  std::unique_ptr<TestManager> MakeManager() const;

private:
  QTemporaryDir fHome;
  QTemporaryDir fProgram;
  QByteArray fSavedHome;
};

using filetest::ReadFile;
// What the settings write before their document element: a byte-order mark
// and the UTF-8 declaration.
inline const QByteArray kUtf8XmlHead = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
void WriteFile(const QString& Path, const QByteArray& Bytes);
// Empty when xmllint accepts the file (or is missing: then *skipped is set).
QString XmlLint(const QString& Path, bool* Skipped);

}  // namespace settings_test
