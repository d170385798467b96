// The connection strip: the server's name, a security icon and one line on the
// state of the connection of one client, with a button to the certificates
// for bridge connections. It sits at the top of the server information and
// board selection dialogs and keeps itself current from the client's
// statistics. User-interface thread only.
#pragma once

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "connection/session/client.h"
#include "forms/base_form.h"
#include "forms/task_dialog.h"
#include "foundation/settings/connection_profiles.h"
#include "zynsrl/zynsrl_api.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace connection {


enum TConnectionStatus : uint8_t { csError, csReconnecting, csNotSecure, csSecure, csSecureErrors };

// The colour (alpha-RGB) of the state line by the client's kind and state.
uint32_t ConnectionHintColor(foundation::TZynSrlDllType Kind, TConnectionStatus Status);

// The icon of a state: a picture of the shared lock collection (Picture >= 0),
// else a task-dialog icon.
struct TConnectionIcon {
  int Picture = -1;
  forms::TTaskDialogIconName TaskIcon = forms::TTaskDialogIconName::None;
  friend bool operator==(const TConnectionIcon&, const TConnectionIcon&) = default;
};
TConnectionIcon ConnectionIcon(foundation::TZynSrlDllType Kind, TConnectionStatus Status);

// The statistics' server name (up to 64 characters), or "ZAREL Bridge" when blank.
QString StatsServerName(const TZynConnStats& Stats);

// The shared lock pictures, 32 × 32: 0 an open lock, 1 a closed one.
QPixmap SecurityPicture(int Index);

class TfrmConnectionInfo : public forms::TfrBase {
  Q_OBJECT

public:
  explicit TfrmConnectionInfo(QWidget* Parent = nullptr);
  ~TfrmConnectionInfo() override;

  // Attaches the frame to a client, shows its state at once and keeps it current.
  void Init(TZynClient* TradeEngine);
  // Reads the statistics and shows the state, the server's name and the icon.
  void UpdateState();
  // The periodic step: enables the certificate button and updates the state.
  void UpdateActions();

  TZynClient* TradeEngine() const { return fTradeEngine; }
  TConnectionStatus SecureConnect() const { return fSecureConnect; }
  bool DigitalSignature() const { return fDigitalSignature; }
  TConnectionIcon Icon() const { return fIcon; }
  // How often the icon was set; it changes only with the state.
  int IconChanges() const { return fIconChanges; }

  QLabel* SecureIcon;
  QLabel* ServerName;
  QPushButton* ShowCerts;
  QLabel* SecondaryNotConfigured;
  QLabel* UsingDigitalSignature;
  QPlainTextEdit* SecureHint;
  QFrame* CommandLine;

protected:
  void Loaded() override;
  void resizeEvent(QResizeEvent* Event) override;

private:
  void SetIcon(const TConnectionIcon& Icon);
  void ShowCertsClick();
  void Arrange();

  QPointer<TZynClient> fTradeEngine;
  TConnectionStatus fSecureConnect = csError;
  bool fStateShown = false;
  bool fDigitalSignature = false;
  QStringList fStatusPrompts;
  QString sUnknownServer;
  TConnectionIcon fIcon;
  int fIconChanges = 0;
  QTimer* fUpdateTimer;
};

}  // namespace connection
