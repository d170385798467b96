// The engine-independent logon dialog: the connection profile, the options
// "do not load cached tables" and "do not restore the desktop", the setup
// button, the picture and the support footnote, and the one shared instance
// that the main window's Connect action obtains through LogonDialog. The
// dialog never connects by itself; the main window reads its controls.
// What it needs of the main window (the setup dialog, the support action,
// the image list, the interface behaviour) is injected through
// LogonMainWindow until the desktop shell provides it.
// User-interface thread only.
#pragma once

#include "connection/dialogs/more_options_dialog.h"
#include "foundation/settings/settings_manager.h"

#include <QIcon>
#include <QLabel>
#include <QString>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QToolButton;

namespace foundation {
class TZarelConnection;
}

namespace connection {

// What the logon dialogs ask of the main window; an unset member does nothing
// (or answers empty, false, a null icon).
struct TLogonMainWindow {
  // The Preferences action: the setup dialog, opened at the named page.
  std::function<void(const QString& InitialPage)> Preferences;
  // The support action HelpSupport: its caption, and running it.
  std::function<QString()> SupportCaption;
  std::function<void()> Support;
  // An image of the main window's image list.
  std::function<QIcon(int Index)> Image;
  // The interface behaviour holds ibLimitPasswordLength.
  std::function<bool()> LimitPasswordLength;
};
TLogonMainWindow& LogonMainWindow();

namespace detail {

// A label that acts as a link: a hand cursor and a click handler.
class TClickLabel : public QLabel {
public:
  using QLabel::QLabel;
  std::function<void()> OnClick;

protected:
  void mouseReleaseEvent(QMouseEvent* Event) override;
};

}  // namespace detail

class TdlgBaseLogon : public TdlgBaseMoreOptions, public foundation::ISettingsObserver {
  Q_OBJECT

public:
  TdlgBaseLogon();
  ~TdlgBaseLogon() override;

  // Settings changes need nothing of a logon dialog.
  void SettingsChanged() override {}
  void SetOptionsHidden(bool Value) override;
  // Shows the current profile's name; descendants reload what hangs on it.
  virtual void ProfileChanged();
  // Fills the dialog from the command line; true when it may log on without
  // being shown. False here.
  virtual bool ApplyCommandLine();
  virtual bool CanLogon();
  // OK is enabled only while a logon is possible.
  void UpdateActions() override;

  // Lists the profiles of the global settings, sorted, and selects the
  // current one. Nothing while the application shuts down.
  void ReloadProfiles();
  // The profile of cbProfile's chosen item; none when nothing is chosen.
  foundation::TZarelConnection* SelectedProfile() const;

  QLabel* Image() const { return fImage; }
  QCheckBox* NoCache() const { return fNoCache; }
  QCheckBox* NoLayout() const { return fNoLayout; }
  QComboBox* cbProfile() const { return fcbProfile; }
  QLabel* ConnectTo() const { return fConnectTo; }
  QLabel* lbConnectTo() const { return flbConnectTo; }
  QToolButton* SetupConn() const { return fSetupConn; }
  QWidget* FootnotePane() const { return fFootnotePane; }
  QLabel* FootnoteIcon() const { return fFootnoteIcon; }
  QLabel* FootnoteText() const { return fFootnoteText; }

  void cbProfileChange();
  void SetupConnClick();
  void FootnoteTextClick();

protected:
  void FormCreate() override;

private:
  QLabel* fImage;
  QCheckBox* fNoCache;
  QCheckBox* fNoLayout;
  QComboBox* fcbProfile;
  QLabel* fConnectTo;
  QLabel* flbConnectTo;
  QToolButton* fSetupConn;
  QWidget* fFootnotePane;
  QLabel* fFootnoteIcon;
  detail::TClickLabel* fFootnoteText;
};

// Makes a logon dialog of one class, created and completed.
using TLogonDialogClass = std::unique_ptr<TdlgBaseLogon> (*)();
template <class T>
std::unique_ptr<TdlgBaseLogon> MakeLogonDialog() {
  return forms::CreateForm<T>();
}

// Remembers the class of the shared instance; a null class is ignored.
void SetLogonDialogClass(TLogonDialogClass Class);
// The shared instance. With Create and no instance, one of the registered
// class is made, owned by the main form when there is one (else by the
// caller). An assertion fails when no class was registered.
TdlgBaseLogon* LogonDialog(bool Create);

// How many logon dialogs have applied the command line; the logon switches
// are read only while it is 0.
int LogonCommandLineCount();
void IncrementLogonCommandLineCount();
// Starts the count again, as a new run would; for tests.
void ResetLogonCommandLineCount();

}  // namespace connection
