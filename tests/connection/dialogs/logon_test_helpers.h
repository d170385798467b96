// What the logon tests share: a home folder of their own with the engine's
// settings manager over it, the trading engine's logon dialog registered, the
// command-line count started again, and nothing injected of the main window.
#pragma once

#include "connection/dialogs/logon_dialog.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/settings_test_helpers.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <memory>

class LogonTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  foundation::THBGlobals* Globals() const;
  // The folder of one user's settings, made with a file in it.
  QString MakeUserFolder(const QString& User) const;
  // A profile named Name listing Users (none: it has never been used).
  foundation::THBConnection* AddProfile(const QString& Name, const QStringList& Users);
  // A dialog made through the shared instance, owned by the test.
  std::unique_ptr<connection::TdlgHBLogon> CreateDialog();

  settings_test::SettingsSandbox fSandbox;
  std::unique_ptr<foundation::THBDefaultSettingsManager> fManager;
};

// The program name followed by Arguments.
QStringList Argv(const QStringList& Arguments);

// Runs one test of this program in a child process with VYX_CHILD_ROLE set
// and Arguments after the test filter; true when it ran and passed. The
// child's output goes to Output when given.
bool RunChildTest(const QString& Test, const QStringList& Arguments, QString* Output = nullptr);
