// The server information dialog in its two uses: the non-modal "Connection
// Information" window of the main window (one shared instance, ShowServerInfo)
// and the modal "Connection Confirmation" the connect sequence shows for
// connections through the public network (ConfirmConnection). Its details
// show the server address, traffic, reconnects, connection time, library
// version and user of the attached client, refreshed every second.
// User-interface thread only.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <functional>

#include "connection/session/client.h"
#include "connection/dialogs/more_options_dialog.h"
#include "connection/library/jobs.h"
#include "rtl/date_time.h"
#include "rtl/enum_set.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTabBar;
class QTimer;

namespace connection {

class TfrmConnectionInfo;

enum TServerInfoOption : uint8_t { sioConfirmMode, sioMultipleConnections, sioDontAskEnabled };
using TServerInfoOptions = rtl::EnumSet<TServerInfoOption, uint8_t>;

// What the dialog asks of the facade and the main window. An unassigned member
// does nothing (or answers none, false, 0).
struct TServerInfoServices {
  // The sessions of the facade, trading first.
  std::function<QList<TZynClient*>()> Sessions;
  std::function<bool()> MultiConnected;
  std::function<bool()> LoggingTurnedOn;
  std::function<void()> OpenLoggingFolder;
  // The options dialog on its general page with the session's engine selected.
  std::function<void(const QString& EngineID)> Preferences;
  // The clearing market is among the markets this build supports.
  std::function<bool()> ClearingSupported;
  // The client's connection time, in days.
  std::function<rtl::TDateTime(TZynClient& Client)> ConnectionDuration;
  // Tells the user why a connect was refused. Default: an error task dialog.
  std::function<void(const QString& Text)> ConnectionRefused;
};
void SetServerInfoServices(TServerInfoServices Services);

// The dialog's texts of one statistics record.
struct TServerInfoValues {
  QString ServerIp, BytesSent, BytesRead, Reconnects;
};
// Server address ("-" for 0 and FFFFFFFF, else its bytes in memory order) and
// traffic: a private network's estimate is a third of the bytes sent and a
// sixth of those received.
TServerInfoValues ServerInfoValues(const TZynConnStats& Stats, bool Bridge);
// "%s (msgset %d)" when the message set is known.
QString LibraryVersionText(const QString& Version, int32_t MessageSet);

class TdlgServerInfo : public TdlgBaseMoreOptions {
  Q_OBJECT

public:
  TdlgServerInfo();
  ~TdlgServerInfo() override;

  // Attaches the client and applies the options; in confirm mode shows the
  // dialog modally and returns the modal result, else shows it and returns 0.
  int Display(TZynClient* TradeEngine, TServerInfoOptions Options);
  void SetTradeEngine(TZynClient* Value);
  TZynClient* TradeEngine() const { return fTradeEngine; }
  TServerInfoOptions Options() const { return fOptions; }
  void SetOptions(TServerInfoOptions Value);
  // Reads the statistics and shows the values (details expanded only).
  void RefreshValues();

  bool StoresPosition() const override { return fShared; }
  bool CanWorkOffline() const override { return true; }
  void done(int Result) override;

  QPushButton* Close;
  QCheckBox* DontAsk;
  TfrmConnectionInfo* frmConnInfo;
  QWidget* MsgPanel;
  QLabel* BridgeMsg;
  QLabel* WarningMsg;
  QLabel* QuvoMsg;
  QWidget* pnSession;
  QTabBar* Sessions;
  QLabel* lbServerIp;
  QLabel* lbBytesSent;
  QLabel* lbBytesRead;
  QLabel* lbReconnectsCaption;
  QLabel* lbReconnects;
  QLabel* lbConnectionTime;
  QLabel* lbDllVersion;
  QLabel* lbUserID;
  QLabel* TrafficHint;
  QPushButton* btnConnSetup;
  QPushButton* ShowLog;
  QTimer* Timer;

protected:
  void FormCreate() override;
  void FormShow() override;

private:
  friend void ShowServerInfo(TZynClient*);
  void SessionsChange(int Index);
  void Arrange();

  QPointer<TZynClient> fTradeEngine;
  QList<QPointer<TZynClient>> fSessionClients;
  TServerInfoOptions fOptions;
  QString fCaptions;
  bool fShared = false;
};

// The shared non-modal dialog for the client, made on first use.
void ShowServerInfo(TZynClient* TradeEngine);
// The shared non-modal dialog; none while it is not open.
TdlgServerInfo* SharedServerInfo();

// The channel of a bridged connection needs the user's attention: anything but
// a secure channel, plain text included, whatever encryption was asked for.
bool ChannelNeedsAttention(TZarelChannelStatus Status);
// Whether the connect may go on: a revoked server certificate is refused for
// every kind; a bridged connection is confirmed when its profile asks or its
// channel needs attention ("Don't ask anymore" only when it does not).
bool ConfirmConnection(TZynClient* TradeEngine);

}  // namespace connection
