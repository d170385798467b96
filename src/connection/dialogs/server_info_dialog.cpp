/*
 * Builds and runs the connection information dialog in a modal confirm mode and a non-modal mode.
 * ShowServerInfo and ConfirmConnection both go through Display, which attaches the client and
 * applies the options before showing, because FormShow picks the captions, message and buttons
 * from them. While the details are expanded, a one-second timer has RefreshValues read the
 * client's statistics again. Everything outside the dialog is reached through one set of
 * callbacks, each tested before it is called. Closing the non-modal window deletes it, whereas the
 * modal one stays alive for its caller to read.
 */
#include "connection/dialogs/server_info_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>

#include "connection/dialogs/connection_info.h"
#include "connection/session/client.h"
#include "forms/task_dialog.h"
#include "foundation/settings/connection_profiles.h"
#include "foundation/settings/global_settings.h"
#include "foundation/settings/settings_manager.h"
#include "rtl/command_line.h"
#include "rtl/date_time.h"
#include "rtl/format.h"
#include "rtl/number_format.h"

namespace connection {

namespace {

// One set for the whole program, made on first use. It is looked up at each call, so a set
// installed later also applies to a dialog that is already open.
TServerInfoServices& ServerInfoServices() {
  static TServerInfoServices services;
  return services;
}

// The pointer clears itself when the dialog is deleted, which is how ShowServerInfo knows that it
// has to make a new one.
QPointer<TdlgServerInfo>& SharedInstance() {
  static QPointer<TdlgServerInfo> instance;
  return instance;
}

// Whether the details of the non-modal dialog were collapsed when it last closed.
bool gDetailsCollapsed = false;
// Set while ShowServerInfo makes the shared instance.
bool gCreatingShared = false;

// Height of the session tab strip, and also the amount by which SetOptions grows or shrinks the
// dialog when the strip comes or goes.
constexpr int kSessionHeight = 26;

QString Thousands(double Value) { return rtl::FormatFloat(QStringLiteral("#,##0"), Value); }

}  // namespace

// Replaces the whole set: a member left unassigned in Value is unassigned afterwards, even if the
// previous set had it.
void SetServerInfoServices(TServerInfoServices Value) { ServerInfoServices() = std::move(Value); }

// Works only on the record passed in. For example, 3000 bytes sent and 6000 received show as 3,000
// and 6,000 on a bridge, but as 1,000 and 1,000 otherwise.
TServerInfoValues ServerInfoValues(const TZynConnStats& Stats, bool Bridge) {
  TServerInfoValues v;
  if (Stats.ServerIpAddress == 0 || Stats.ServerIpAddress == 0xFFFFFFFFu) {
    v.ServerIp = QStringLiteral("-");
  } else {
    // Reads the address byte by byte, so the first byte in memory is the first number shown,
    // whatever the byte order of the machine.
    const auto* b = reinterpret_cast<const uint8_t*>(&Stats.ServerIpAddress);
    v.ServerIp = rtl::Format("%d.%d.%d.%d", int(b[0]), int(b[1]), int(b[2]), int(b[3]));
  }
  if (Bridge) {
    v.BytesSent = Thousands(Stats.SentBytes);
    v.BytesRead = Thousands(Stats.RecvBytes);
  } else {
    // The divisors are floating point, so the fraction survives until the number format rounds it
    // to a whole number.
    v.BytesSent = Thousands(Stats.SentBytes / 3.0);
    v.BytesRead = Thousands(Stats.RecvBytes / 6.0);
  }
  v.Reconnects = QString::number(Stats.ReconnectCount);
  return v;
}

// A message set of 0 or below counts as unknown and leaves the version alone; version 6.1 with
// message set 32 gives "6.1 (msgset 32)".
QString LibraryVersionText(const QString& Version, int32_t MessageSet) {
  return MessageSet > 0 ? rtl::Format("%s (msgset %d)", Version, MessageSet) : Version;
}

// The options start with sioMultipleConnections because the dialog is built with the tab strip
// showing and its height included. SetOptions compares against this state, so the two must agree.
// The shared flag is taken from gCreatingShared, which has to be set before construction.
TdlgServerInfo::TdlgServerInfo() : fOptions{sioMultipleConnections}, fShared(gCreatingShared) {
  setObjectName(QStringLiteral("dlgServerInfo"));
  SetCaption(QStringLiteral("Connection Confirmation|Connection Information"));
  resize(498, 318);
  OkButton()->setText(QStringLiteral("Connect"));

  Close = new QPushButton(QStringLiteral("Close"), this);
  Close->setObjectName(QStringLiteral("Close"));
  SetModalResult(Close, forms::mrCancel);
  DontAsk = new QCheckBox(QStringLiteral("Don't ask anymore for this server"), this);
  DontAsk->setObjectName(QStringLiteral("DontAsk"));

  pnSession = new QWidget(this);
  pnSession->setObjectName(QStringLiteral("pnSession"));
  Sessions = new QTabBar(pnSession);
  Sessions->setObjectName(QStringLiteral("Sessions"));
  Sessions->setGeometry(4, 2, 490, kSessionHeight - 2);

  frmConnInfo = new TfrmConnectionInfo(this);

  MsgPanel = new QWidget(this);
  MsgPanel->setObjectName(QStringLiteral("MsgPanel"));
  MsgPanel->setAutoFillBackground(true);
  QPalette white = MsgPanel->palette();
  white.setColor(QPalette::Window, Qt::white);
  MsgPanel->setPalette(white);
  // The three messages occupy the same rectangle. FormShow makes exactly one of them visible,
  // depending on the mode and on the kind of connection.
  auto msg = [&](const char* Name, const char* Text) {
    auto* label = new QLabel(QString::fromLatin1(Text), MsgPanel);
    label->setObjectName(QString::fromLatin1(Name));
    label->setWordWrap(true);
    label->setGeometry(48, 6, 440, 44);
    return label;
  };
  BridgeMsg = msg("BridgeMsg", "Connection through public network established with the server:");
  WarningMsg = msg("WarningMsg",
                   "You're about to connect through public network. The connection can be not safe. Are you sure to "
                   "start session on the specified server?");
  QuvoMsg = msg("QuvoMsg", "Connection through private network established with the server:");

  auto* grid = new QGridLayout(OptionsPanel());
  // Adds one row to the details and returns its value label. The caption label is handed out only
  // on request; the reconnect row needs it because FormShow hides caption and value together.
  auto value = [&](int Row, const char* Caption, const char* Name, QLabel** Label = nullptr) {
    auto* caption = new QLabel(QString::fromLatin1(Caption), OptionsPanel());
    auto* v = new QLabel(QStringLiteral("-"), OptionsPanel());
    v->setObjectName(QString::fromLatin1(Name));
    grid->addWidget(caption, Row, 0);
    grid->addWidget(v, Row, 1);
    if (Label) *Label = caption;
    return v;
  };
  lbServerIp = value(0, "Server address:", "lbServerIp");
  lbBytesSent = value(1, "Bytes sent:", "lbBytesSent");
  lbBytesRead = value(2, "Bytes received:", "lbBytesRead");
  lbReconnects = value(3, "Reconnect count:", "lbReconnects", &lbReconnectsCaption);
  lbConnectionTime = value(4, "Connection time:", "lbConnectionTime");
  lbDllVersion = value(5, "zynsrl.dll:", "lbDllVersion");
  lbUserID = value(6, "User ID:", "lbUserID");
  TrafficHint = new QLabel(QStringLiteral("* Pellor-traffic is estimated"), OptionsPanel());
  TrafficHint->setObjectName(QStringLiteral("TrafficHint"));
  grid->addWidget(TrafficHint, 7, 0, 1, 2);
  btnConnSetup = new QPushButton(QStringLiteral("Setup Connection..."), OptionsPanel());
  btnConnSetup->setObjectName(QStringLiteral("btnConnSetup"));
  ShowLog = new QPushButton(QStringLiteral("Show Log..."), OptionsPanel());
  ShowLog->setObjectName(QStringLiteral("ShowLog"));
  ShowLog->hide();
  grid->addWidget(btnConnSetup, 0, 2);
  grid->addWidget(ShowLog, 1, 2);
  grid->setColumnStretch(1, 1);

  Timer = new QTimer(this);
  Timer->setObjectName(QStringLiteral("Timer"));
  Timer->setInterval(1000);
  connect(Timer, &QTimer::timeout, this, &TdlgServerInfo::RefreshValues);
  connect(Sessions, &QTabBar::currentChanged, this, &TdlgServerInfo::SessionsChange);
  connect(btnConnSetup, &QPushButton::clicked, this, [this] {
    // The client pointer clears itself when the client is deleted, so a click after that does
    // nothing.
    if (ServerInfoServices().Preferences && fTradeEngine) ServerInfoServices().Preferences(fTradeEngine->ID());
  });
  connect(ShowLog, &QPushButton::clicked, this, [] {
    if (ServerInfoServices().OpenLoggingFolder) ServerInfoServices().OpenLoggingFolder();
  });

  Arrange();
  for (QWidget* w : {static_cast<QWidget*>(Close), static_cast<QWidget*>(DontAsk),
                     static_cast<QWidget*>(OptionsButton())})
    AnchorBottom(w);
}

TdlgServerInfo::~TdlgServerInfo() = default;

// Places the parts from the top down, moved by the strip's height when it is shown: the frame,
// message and details start at 26, 90 and 148 with the strip, and at 0, 64 and 122 without it.
void TdlgServerInfo::Arrange() {
  // Asks isHidden and not isVisible, because no child is visible before the dialog itself is
  // shown, and the strip would then be left out of the layout.
  const int top = pnSession->isHidden() ? 0 : kSessionHeight;
  pnSession->setGeometry(0, 0, 498, kSessionHeight);
  frmConnInfo->setGeometry(0, top, 498, 64);
  MsgPanel->setGeometry(0, top + 64, 498, 56);
  OptionsPanel()->setGeometry(8, top + 122, 482, 150);
  OptionsButton()->setGeometry(8, height() - 36, 120, 25);
  // Shares its place with the options button. That works because ConfirmConnection enables the
  // check box only in confirm mode, where FormShow hides the button.
  DontAsk->setGeometry(8, height() - 36, 250, 25);
  Close->setGeometry(width() - 92, height() - 36, 75, 25);
}

void TdlgServerInfo::FormCreate() {
  TdlgBaseMoreOptions::FormCreate();
  // Keeps both halves of the caption, since FormShow overwrites the dialog's caption with one of
  // them.
  fCaptions = Caption();
  const QList<TZynClient*> sessions = ServerInfoServices().Sessions ? ServerInfoServices().Sessions() : QList<TZynClient*>();
  for (TZynClient* client : sessions) {
    // The first tab added becomes current and signals SessionsChange at once. The client list is
    // still empty then, so the index check there ignores it and no client is attached yet.
    Sessions->addTab(client->Name());
    fSessionClients.append(client);
  }
  if (rtl::FindCmdLineSwitch(QStringLiteral("noclearing")) && Sessions->count() > 1) {
    const int removed = ServerInfoServices().ClearingSupported && ServerInfoServices().ClearingSupported() ? 0 : 1;
    // Removing the current tab selects another one. Without the block SessionsChange would run
    // while the client list still has its old order, and could attach the client being removed.
    // Tab and client go at the same index to keep both lists parallel.
    const QSignalBlocker block(Sessions);
    Sessions->removeTab(removed);
    fSessionClients.removeAt(removed);
  }
}

void TdlgServerInfo::SetOptions(TServerInfoOptions Value) {
  const bool multipleChanged =
      Value.Contains(sioMultipleConnections) != fOptions.Contains(sioMultipleConnections);
  fOptions = Value;
  // Only the tab strip affects the size; the other options are stored here and take effect in
  // FormShow.
  if (!multipleChanged) return;
  const bool show = Value.Contains(sioMultipleConnections);
  pnSession->setVisible(show);
  // Resized before Arrange, which places the bottom buttons from the current height. Dropping the
  // strip from the initial layout takes the height from 318 to 292.
  resize(width(), height() + (show ? kSessionHeight : -kSessionHeight));
  Arrange();
}

// Attaching the same client again does nothing. A client without a tab is still attached, and the
// tab selection then stays as it was.
void TdlgServerInfo::SetTradeEngine(TZynClient* Value) {
  if (Value == fTradeEngine) return;
  fTradeEngine = Value;
  const int index = fSessionClients.indexOf(QPointer<TZynClient>(Value));
  if (index >= 0) {
    // Without the block, selecting the tab would call back into this method through
    // SessionsChange.
    const QSignalBlocker block(Sessions);
    Sessions->setCurrentIndex(index);
  }
  frmConnInfo->Init(Value);
  RefreshValues();
}

// The index is -1 when the bar has no tabs, and a listed client may have been deleted since its
// tab was made; both cases are ignored.
void TdlgServerInfo::SessionsChange(int Index) {
  if (Index >= 0 && Index < fSessionClients.size() && fSessionClients[Index])
    SetTradeEngine(fSessionClients[Index]);
}

int TdlgServerInfo::Display(TZynClient* TradeEngine, TServerInfoOptions Options) {
  SetTradeEngine(TradeEngine);
  SetOptions(Options);
  if (fOptions.Contains(sioConfirmMode)) return exec();
  show();
  raise();
  return 0;
}

void TdlgServerInfo::FormShow() {
  TdlgBaseMoreOptions::FormShow();
  const bool confirm = fOptions.Contains(sioConfirmMode);
  if (!confirm) SetPopupParent(forms::MainForm());
  // Confirm mode always starts with the details hidden; the information window returns as it was
  // last closed. This must come before RefreshValues below, which does nothing while the details
  // are hidden.
  SetOptionsHidden(confirm || gDetailsCollapsed);
  const qsizetype bar = fCaptions.indexOf(u'|');
  // The part before the bar is for confirm mode, the part after it for the information window. A
  // caption without a bar is used whole.
  SetCaption(bar < 0 ? fCaptions : confirm ? fCaptions.left(bar) : fCaptions.mid(bar + 1));

  const bool bridge = fTradeEngine && fTradeEngine->DllKind() == foundation::dllBridge;
  WarningMsg->setVisible(confirm);
  OkButton()->setVisible(confirm);
  CancelButtonControl()->setVisible(confirm);
  OptionsButton()->setVisible(!confirm);
  Close->setVisible(!confirm);
  // The cancel role goes to whichever of the two buttons this mode shows.
  SetCancelButton(confirm ? static_cast<QAbstractButton*>(CancelButtonControl()) : Close);
  BridgeMsg->setVisible(!confirm && bridge);
  QuvoMsg->setVisible(!confirm && !bridge);
  DontAsk->setVisible(fOptions.Contains(sioDontAskEnabled));
  // Reconnects are shown for a bridge only, and the note about estimated traffic only for the
  // others, whose byte counts ServerInfoValues divides.
  lbReconnectsCaption->setVisible(bridge);
  lbReconnects->setVisible(bridge);
  TrafficHint->setVisible(!bridge);
  QFont small = font();
  if (small.pointSizeF() > 1) small.setPointSizeF(small.pointSizeF() - 1);
  TrafficHint->setFont(small);
  TrafficHint->setStyleSheet(QStringLiteral("color: #808080;"));
  ShowLog->setVisible(!confirm && ServerInfoServices().LoggingTurnedOn && ServerInfoServices().LoggingTurnedOn());
  RefreshValues();
  Timer->start();
}

void TdlgServerInfo::RefreshValues() {
  TZynClient* client = fTradeEngine;
  if (!client || OptionsHidden()) return;
  // Done before the statistics are read, so the button follows the connection state even when
  // reading fails.
  btnConnSetup->setVisible(!client->Connected());
  TZynConnStats stats{};
  TZynResult result;
  try {
    result = client->GetConnectionStats(stats, false);
  } catch (const std::exception&) {
    // The values stay as they are when the statistics cannot be read.
    return;
  }
  // Any other result is treated like an exception: the labels keep their last texts.
  if (result != 0 && result != -2 && result != -4 && result != kZynNoMoreData) return;
  const bool bridge = client->DllKind() == foundation::dllBridge;
  const TServerInfoValues v = ServerInfoValues(stats, bridge);
  lbServerIp->setText(v.ServerIp);
  lbBytesSent->setText(v.BytesSent);
  lbBytesRead->setText(v.BytesRead);
  if (bridge) lbReconnects->setText(v.Reconnects);
  // The duration is in days, so 0.25 stands for six hours; without the callback it is 0.
  const rtl::TDateTime duration = ServerInfoServices().ConnectionDuration ? ServerInfoServices().ConnectionDuration(*client) : 0;
  lbConnectionTime->setText(rtl::FormatDateTime(QStringLiteral("tt"), duration));
  lbDllVersion->setText(LibraryVersionText(client->DllVersion(), client->MessageSet()));
  lbUserID->setText(client->UserId());
}

// In confirm mode the dialog must survive closing, because ConfirmConnection still reads the check
// box. Otherwise the timer stops, the state of the details is kept for the next window, and the
// dialog is deleted once control is back in the event loop.
void TdlgServerInfo::done(int Result) {
  if (fOptions.Contains(sioConfirmMode)) {
    TdlgBaseMoreOptions::done(Result);
    return;
  }
  Timer->stop();
  gDetailsCollapsed = OptionsHidden();
  TdlgBaseMoreOptions::done(Result);
  deleteLater();
}

TdlgServerInfo* SharedServerInfo() { return SharedInstance().data(); }

void ShowServerInfo(TZynClient* TradeEngine) {
  QPointer<TdlgServerInfo>& shared = SharedInstance();
  if (!shared) {
    // Raised only around the construction, so that this dialog alone answers true to
    // StoresPosition and confirmation dialogs do not.
    gCreatingShared = true;
    auto made = forms::CreateForm<TdlgServerInfo>();
    gCreatingShared = false;
    shared = made.release();  // frees itself when closed
    // The window flags are passed along because setParent without them resets them, and the dialog
    // would become a child area inside the main window.
    if (QWidget* main = forms::MainForm()) shared->setParent(main, shared->windowFlags());
  }
  TServerInfoOptions options;
  // The tabs also appear for a client that is not the principal one, even when MultiConnected does
  // not report several connections.
  if ((ServerInfoServices().MultiConnected && ServerInfoServices().MultiConnected()) || (TradeEngine && !TradeEngine->IsPrincipal()))
    options.Include(sioMultipleConnections);
  shared->Display(TradeEngine, options);
}

bool ChannelNeedsAttention(TZarelChannelStatus Status) {
  // Whether or not encryption was asked for, a channel that is not secure is
  // the user's decision: a plain-text channel counts as much as a certificate
  // the server cannot prove, so no stored answer silences it.
  return Status != mchSecure;
}

// Refusal comes first and applies to every kind of connection. After that only a bridge can lead
// to a question, and the answer is true only if the user presses Connect.
bool ConfirmConnection(TZynClient* TradeEngine) {
  if (!TradeEngine) return true;
  const TZarelChannelStatus status = TradeEngine->ChannelStatus();
  if (status == mchCertRevoked) {
    const QString text = QStringLiteral("Server certificate is revoked");
    if (ServerInfoServices().ConnectionRefused) ServerInfoServices().ConnectionRefused(text);
    else forms::TaskMessageDlg(text, forms::mtError, {forms::mrOk}, 0, forms::mrOk, nullptr, QString());
    return false;
  }
  if (TradeEngine->DllKind() != foundation::dllBridge) return true;
  const bool attention = ChannelNeedsAttention(status);
  // Any missing link on the way to the profile leaves the bridge settings null. The question then
  // depends on the channel alone: a secure one passes without a dialog.
  foundation::THBConnection* profile = nullptr;
  if (foundation::TZarelSettingsManager* manager = foundation::SettingsManager())
    if (foundation::TZarelConnections* list = manager->Globals()->Connections())
      profile = dynamic_cast<foundation::THBConnection*>(list->Find(TradeEngine->ProfileName()));
  foundation::TZarelBridgeConfig* bridge = profile ? profile->Ivra()->Bridge() : nullptr;
  if (!attention && !(bridge && bridge->ConfirmConnection())) return true;

  auto dialog = forms::CreateForm<TdlgServerInfo>();
  TServerInfoOptions options{sioConfirmMode};
  if (!attention) options.Include(sioDontAskEnabled);
  const int result = dialog->Display(TradeEngine, options);
  // Stored only when the check box was offered. With a channel that needs attention it was hidden,
  // and writing its unchecked state would turn the profile's question back on.
  if (!attention && bridge) bridge->SetConfirmConnection(!dialog->DontAsk->isChecked());
  return result == forms::mrOk;
}

}  // namespace connection
