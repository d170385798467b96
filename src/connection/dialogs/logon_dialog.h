// The trading engine's logon dialog: the user list of the chosen profile,
// the password, client-library logging, the link that opens a saved offline
// session, and the logon switches of the command line. Only the first dialog
// of a run reads "user", "password", "interface", "riskiface" and "config";
// when both a user and a password are given it is accepted at creation and
// the caller never shows it. A password given on the command line is
// overwritten in the process's arguments as soon as it is read; "-password
// @file" reads it from a file only its owner may read.
// User-interface thread only.
#pragma once

#include "connection/dialogs/base_logon_dialog.h"

#include <QString>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QToolButton;

namespace foundation {
class TZarelConnection;
}

namespace connection {

class TZarelPasswordEdit;

// What the main window reads of an accepted dialog.
struct TLogonResults {
  foundation::TZarelConnection* Profile = nullptr;
  QString UserID;
  // Shares the field's memory: wiping it (WipeText) wipes the field's copy too.
  QString Password;
  bool RestoreDesktop = true;
  bool Logging = false;
  bool NoCache = false;
  QString OfflinePath;
  QString InterfaceID;
  QString RiskIfaceID;
};

// Chooses a folder: (parent, title, starting folder) -> the folder, empty
// when cancelled. The platform's folder dialog unless replaced (tests).
using TSelectFolder = std::function<QString(QWidget* Parent, const QString& Title, const QString& Start)>;
extern TSelectFolder SelectSnapshotFolder;

class TdlgHBLogon : public TdlgBaseLogon {
  Q_OBJECT
  Q_PROPERTY(QString OfflinePath READ OfflinePath WRITE SetOfflinePath)

public:
  TdlgHBLogon();
  ~TdlgHBLogon() override;

  void SetOptionsHidden(bool Value) override;
  // Also reloads the user list.
  void ProfileChanged() override;
  bool ApplyCommandLine() override;
  // A user is given.
  bool CanLogon() override;
  void UpdateActions() override;

  // The values of the switches "interface" and "riskiface"; empty when absent.
  static QString InterfaceID();
  static QString RiskIfaceID();

  // Lists the per-user folders that the current profile knows, sorted, and
  // keeps the user field's text.
  void LoadUsers();
  // Not empty, at most 12 characters, beginning with a Latin letter or "_",
  // and listed by the current connection profile.
  static bool IsKnownUser(const QString& Name);

  const QString& OfflinePath() const { return fOfflinePath; }
  void SetOfflinePath(const QString& Value) { fOfflinePath = Value; }

  TLogonResults Results() const;

  QLabel* UserId() const { return fUserId; }
  QLabel* Password() const { return fPassword; }
  QComboBox* cbUser() const { return fcbUser; }
  TZarelPasswordEdit* edPassword() const { return fedPassword; }
  QToolButton* DeleteUser() const { return fDeleteUser; }
  QCheckBox* TurnOnLogging() const { return fTurnOnLogging; }
  QLabel* LoadOffline() const { return fLoadOffline; }

  void DeleteUserClick();
  void LoadOfflineClick();

protected:
  void FormCreate() override;
  void FormShow() override;

private:
  // A listed user is chosen: the list's entry is the field's text.
  bool ListedUserChosen() const;
  // Selects the list entry equal to the field's text, keeping the text.
  void SelectUserEntry(const QString& Text);

  QLabel* fUserId;
  QLabel* fPassword;
  QComboBox* fcbUser;
  TZarelPasswordEdit* fedPassword;
  QToolButton* fDeleteUser;
  QCheckBox* fTurnOnLogging;
  detail::TClickLabel* fLoadOffline;
  QString fOfflinePath;
};

// The shared instance as the trading engine's dialog.
TdlgHBLogon* HBLogonDialog(bool Create);

// Removes a user's settings: the per-user folder (unless it is the user now
// logged on) and the user's entry in every connection profile.
void DeleteUserProfile(const QString& UserID);

// At start-up: the texts of the logon dialogs and TdlgHBLogon as the class of
// the shared instance.
void RegisterHBLogonDialog();

}  // namespace connection
