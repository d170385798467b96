// The editor of one connection profile (TfrmConnection): its name, the
// connection kind and, per session of the facade, the direct or bridged
// servers, with the crypto settings frame on the trading session's tab.
// Its settings travel to and from the clipboard as text (profile_text.h);
// TdlgPasteConnection asks which parts of a pasted text to take. The options
// dialog embeds the frame; the profile dialog (connection_dialog.h) wraps one.
// The profile is the caller's: the frame edits it in place on Save.
// User-interface thread only.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "connection/session/profile_text.h"
#include "forms/base_dialog.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabBar;
class QToolButton;

namespace foundation {
class TZarelConnection;
class THBConnection;
class THBSessionConfig;
}  // namespace foundation

namespace connection {

class IBaseConnectionFrame {
public:
  virtual ~IBaseConnectionFrame() = default;
  virtual QString ProfileName() const = 0;
  virtual void SetProfileName(const QString& Value) = 0;
  virtual void Load(foundation::TZarelConnection* aConnection) = 0;
  virtual void Save(foundation::TZarelConnection* aConnection) = 0;
};

// The terminal bell: a BEL on the standard error stream when it is a
// terminal, else on standard output when that is one; nothing otherwise.
void TerminalBell();

class TfrmConnection : public forms::TfrBase, public IBaseConnectionFrame {
  Q_OBJECT

public:
  explicit TfrmConnection(QWidget* Parent = nullptr);

  QString ProfileName() const override;
  void SetProfileName(const QString& Value) override;
  void Load(foundation::TZarelConnection* aConnection) override;
  void Save(foundation::TZarelConnection* aConnection) override;
  foundation::TZarelConnection* Connection() const { return fConnection; }
  bool Editable() const;
  void SetEditable(bool Value);

  // The tabs become these sessions, in this order (Loaded takes the facade's).
  void SetSessions(const QList<TProfileSession>& Sessions);
  const QList<TProfileSession>& Sessions() const { return fSessions; }
  // Activates the tab of that engine (letter case ignored); false when there is none.
  bool ActivateSession(const QString& EngineID);

  void CopyToClipboard();
  void PasteFromClipboard();

  void rbtnDirectClick();
  void rbtnBridgeClick();
  void ConnectEnabledClick();

  QLineEdit* edName() const { return fedName; }
  QRadioButton* rbtnDirect() const { return frbtnDirect; }
  QRadioButton* rbtnBridge() const { return frbtnBridge; }
  QTabBar* SessionTabs() const { return fSessionTabs; }
  QWidget* gbDirect() const { return fgbDirect; }
  QWidget* gbBridge() const { return fgbBridge; }
  QLineEdit* edDirectServer() const { return fedDirectServer; }
  QLineEdit* edDirectService() const { return fedDirectService; }
  QLineEdit* edDirectBroadcast() const { return fedDirectBroadcast; }
  QLineEdit* edDirectPrefBcast() const { return fedDirectPrefBcast; }
  QLineEdit* edBridgeHosts() const { return fedBridgeHosts; }
  QLineEdit* edBridgeServer() const { return fedBridgeServer; }
  QCheckBox* ConfirmConnection() const { return fConfirmConnection; }
  QWidget* pnConnectEnabled() const { return fpnConnectEnabled; }
  QCheckBox* ConnectEnabled() const { return fConnectEnabled; }
  QToolButton* CopyConfig() const { return fCopyConfig; }
  QToolButton* PasteConfig() const { return fPasteConfig; }
  QWidget* QuvoCryptoConfig() const { return frmQuvoCryptoConfig; }
  QWidget* BridgeCryptoConfig() const { return frmBridgeCryptoConfig; }

protected:
  // The tabs take the facade's sessions; the crypto frames are made.
  void Loaded() override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  const TProfileSession* ActiveSession() const;
  foundation::THBSessionConfig* ActiveConfig() const;
  void StoreActiveTab();
  void SaveInto(foundation::TZarelConnection* aConnection);
  void SessionsChange(int Index);
  void EnableSettings(bool Value);
  // Whether the key filter took the key press out of the edit's hands.
  bool FilterKey(QLineEdit* Edit, const QString& Text);

  foundation::TZarelConnection* fConnection = nullptr;
  QList<TProfileSession> fSessions;
  int fActiveTab = -1;

  QWidget* fpaName;
  QLineEdit* fedName;
  QGroupBox* fDllKind;
  QRadioButton* frbtnDirect;
  QRadioButton* frbtnBridge;
  QTabBar* fSessionTabs;
  QWidget* fpnContent;
  QLabel* fPasteError;
  QWidget* fgbDirect;
  QLineEdit* fedDirectServer;
  QLineEdit* fedDirectService;
  QLineEdit* fedDirectBroadcast;
  QLineEdit* fedDirectPrefBcast;
  QWidget* fgbBridge;
  QLineEdit* fedBridgeHosts;
  QLineEdit* fedBridgeServer;
  QLabel* fCryptoplace;
  QCheckBox* fConfirmConnection;
  QWidget* fpnConnectEnabled;
  QCheckBox* fConnectEnabled;
  QToolButton* fCopyConfig;
  QToolButton* fPasteConfig;
  QWidget* frmQuvoCryptoConfig = nullptr;
  QWidget* frmBridgeCryptoConfig = nullptr;
};

class TdlgPasteConnection : public forms::TdlgBaseOkCancel {
  Q_OBJECT

public:
  TdlgPasteConnection();

  // True when confirmed. PasteEngines comes in as the engines found and goes
  // out as those ticked; DoPasteName says whether the name is taken.
  bool Execute(bool CanPasteName, bool& DoPasteName, QStringList& PasteEngines);

  QLabel* PasteOptions() const { return fPasteOptions; }
  QCheckBox* PasteName() const { return fPasteName; }
  // One box per engine, the first being PasteEngine.
  const QList<QCheckBox*>& Engines() const { return fEngines; }

protected:
  void FormCreate() override;

private:
  // Boxes for the engines, each captioned by the prompt, ticked.
  void Prepare(bool CanPasteName, const QStringList& PasteEngines);

  QLabel* fPasteOptions;
  QCheckBox* fPasteName;
  QCheckBox* fPasteEngine;
  QString fPastePrompt;
  QList<QCheckBox*> fEngines;
};

}  // namespace connection
