// The edition's plug-in manager: the five packages it knows, the deposit
// module it makes between them (TmdlDeposit::Instance while it lives), and
// the set-up that hands the clearing-centre and chat plug-ins the credentials
// they sign on with.
// The credentials are the deployment's: a JSON file beside "config.xml" that
// only its owner may read (a file others may read, or that belongs to someone
// else, is refused). They are never logged or shown; a plug-in without them
// is not set up, and the report says which and why.
// A set-up text is handed to a module's "PluginsSetup" as a NUL-terminated
// UTF-16 text that lives for the call only; a plug-in set up without a text
// gets nullptr. User-interface thread only.
#pragma once

#include <QString>

#include "shell/plugin_manager.h"

namespace edition {

// The clearing-centre credentials of this build kind, chosen by the variant
// switch "RUDUR" ("-" or "/", any letter case), read once.
class TPqlFeatureFlag {
public:
  TPqlFeatureFlag() = delete;

  static QString ClientID();
  static QString ClientSecret();
  // True when the variant switch is not on the command line.
  static bool SwitchAbsent();
  // Reads the command line again; the start-up's first use does it otherwise.
  static void ReadCommandLine();
};

// The deployment's file of plug-in credentials, in ProgramFolder.
QString PluginCredentialsFile(const QString& ProgramFolder = QString());

class TKvPluginManager : public shell::TPluginManager {
  Q_OBJECT

public:
  explicit TKvPluginManager(QObject* Owner, const QString& ProgramFolder = QString());

  void Setup() override;

  // The set-up text of the three name-value pairs, each value written by the
  // JSON writer, so that a quotation mark or a backslash stays inside it.
  static QString SetupText(const QString& GrantType, const QString& ClientID, const QString& ClientSecret);

protected:
  void RegisterKnownPlugins() override;

private:
  // Runs the set-up of Name with its credentials' text; a loaded plug-in
  // without credentials is reported and skipped.
  void SetupWithCredentials(const QString& Name, const QString& GrantType, const QString& Key);

  QString fProgramFolder;
};

// Makes the main window create the edition's manager.
void InstallKvPluginManager();

}  // namespace edition
