/*
 * Shows the connection state of one client as a coloured text line, an icon and a server name, and
 * refreshes them from a timer. Init attaches the client, takes the state texts from the widgets
 * and starts the timer; each tick runs UpdateActions, which sets the certificate button and then
 * calls UpdateState. UpdateState reduces the client's statistics and channel status to one
 * TConnectionStatus, which the free functions turn into a colour and an icon. That status stays in
 * fSecureConnect, where the next tick's button check and the icon's change test read it.
 */
#include "connection/dialogs/connection_info.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <array>

#include "connection/dialogs/certificate_info_dialog.h"
#include "connection/session/client.h"
#include "connection/library/job_runner.h"
#include "foundation/text/message_catalogue.h"
#include "foundation/text/translator.h"
#include "rtl/code_page.h"
#include "rtl/format.h"

namespace connection {

namespace {

// How often the strip looks at its client again.
constexpr int kUpdateInterval = 500;
constexpr int kServerNameLength = 64;

QString ColorName(uint32_t Argb) { return QColor::fromRgba(Argb).name(QColor::HexRgb); }

}  // namespace

// Both tables are indexed by TConnectionStatus in its declared order, so a new status needs an
// entry in each, as well as in kIcons and kStateNames. For a bridge only csSecure is grey;
// csNotSecure, for example, is maroon there but grey for the other kind.
uint32_t ConnectionHintColor(foundation::TZynSrlDllType Kind, TConnectionStatus Status) {
  constexpr uint32_t kMaroon = 0xFF800000, kGrey = 0xFF808080;
  static constexpr std::array<uint32_t, 5> kLocal = {kMaroon, kMaroon, kGrey, kGrey, kGrey};
  static constexpr std::array<uint32_t, 5> kBridge = {kMaroon, kMaroon, kMaroon, kGrey, kMaroon};
  return (Kind == foundation::dllBridge ? kBridge : kLocal)[Status];
}

TConnectionIcon ConnectionIcon(foundation::TZynSrlDllType Kind, TConnectionStatus Status) {
  using forms::TTaskDialogIconName;
  // Relies on csNotSecure, csSecure and csSecureErrors being the last three values. A bridge in
  // csError or csReconnecting falls through to the task-dialog icons below.
  if (Kind == foundation::dllBridge && Status >= csNotSecure) return {Status == csSecure ? 1 : 0};
  static constexpr std::array<TTaskDialogIconName, 5> kIcons = {
      TTaskDialogIconName::Error, TTaskDialogIconName::Warning, TTaskDialogIconName::Information,
      TTaskDialogIconName::Information, TTaskDialogIconName::Warning};
  return {-1, kIcons[Status]};
}

QString StatsServerName(const TZynConnStats& Stats) {
  // The length is bounded by the field's size, so a name that fills it without a terminating zero
  // is not read past its end. The 64 limit applies to characters after decoding.
  const QString name =
      rtl::AnsiToUnicode(Stats.ServerName, qsizetype(qstrnlen(Stats.ServerName, sizeof Stats.ServerName)))
          .left(kServerNameLength);
  return name.trimmed().isEmpty() ? QStringLiteral("ZAREL Bridge") : name;
}

QPixmap SecurityPicture(int Index) {
  QPixmap picture(32, 32);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  // Any index other than 1 draws the open lock.
  const bool closed = Index == 1;
  const QColor body = closed ? QColor(0x2E, 0x7D, 0x32) : QColor(0xB7, 0x1C, 0x1C);
  // The shackle: closed it enters the body on both sides, open it swings up on the right.
  p.setPen(QPen(QColor(0x60, 0x60, 0x60), 3));
  p.setBrush(Qt::NoBrush);
  QPainterPath shackle;
  shackle.moveTo(9, 16);
  shackle.lineTo(9, 10);
  // The arc starts at the left (180 degrees) and sweeps clockwise over the top, from (9, 10) to
  // (23, 10).
  shackle.arcTo(9, 3, 14, 14, 180, -180);
  shackle.lineTo(23, closed ? 16 : 8);
  if (!closed) shackle.translate(0, -3);
  p.drawPath(shackle);
  p.setPen(Qt::NoPen);
  p.setBrush(body);
  // Painted after the shackle: the closed legs reach y = 16 and the body starts at 15, so it
  // covers their ends.
  p.drawRoundedRect(QRectF(5, 15, 22, 15), 3, 3);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(16, 21.5), 2.5, 2.5);
  p.drawRect(QRectF(15, 22, 2, 5));
  return picture;
}

TfrmConnectionInfo::TfrmConnectionInfo(QWidget* Parent) : forms::TfrBase(Parent) {
  setObjectName(QStringLiteral("frmConnectionInfo"));
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
  // The widget is still hidden, so Qt holds the resize event back until it is shown; Arrange must
  // not run before the children below exist.
  resize(480, 64);

  SecureIcon = new QLabel(this);
  SecureIcon->setObjectName(QStringLiteral("SecureIcon"));
  SecureIcon->setGeometry(8, 8, 32, 32);

  // The text doubles as the template for an unreadable client: it is kept in sUnknownServer before
  // UpdateState overwrites the label.
  ServerName = new QLabel(QStringLiteral("%s is temporarily unavailable"), this);
  ServerName->setObjectName(QStringLiteral("ServerName"));
  QFont bold = ServerName->font();
  bold.setBold(true);
  ServerName->setFont(bold);

  ShowCerts = new QPushButton(QStringLiteral("&Show Certificates..."), this);
  ShowCerts->setObjectName(QStringLiteral("ShowCerts"));
  connect(ShowCerts, &QPushButton::clicked, this, &TfrmConnectionInfo::ShowCertsClick);

  // This label and the next stay hidden; they only carry texts that UpdateState adds to the state
  // line.
  SecondaryNotConfigured = new QLabel(QStringLiteral("Connection is not configured"), this);
  SecondaryNotConfigured->setObjectName(QStringLiteral("SecondaryNotConfigured"));
  SecondaryNotConfigured->hide();
  UsingDigitalSignature = new QLabel(QStringLiteral("digitally signed"), this);
  UsingDigitalSignature->setObjectName(QStringLiteral("UsingDigitalSignature"));
  UsingDigitalSignature->hide();

  SecureHint = new QPlainTextEdit(this);
  SecureHint->setObjectName(QStringLiteral("SecureHint"));
  SecureHint->setReadOnly(true);
  SecureHint->setFrameShape(QFrame::NoFrame);
  SecureHint->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  SecureHint->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  SecureHint->viewport()->setAutoFillBackground(false);
  SecureHint->setStyleSheet(QStringLiteral("background: transparent;"));
  // UpdateState picks these lines by position, 0 to 6, so a translation must keep their number and
  // order.
  SecureHint->setPlainText(QStringLiteral("No connection\nReconnecting to server...\nNon-secure connection\n"
                                          "Secure connection\nServer certificate is not valid\n"
                                          "Server certificate is revoked\nServer certificate is expired"));

  CommandLine = new QFrame(this);
  CommandLine->setObjectName(QStringLiteral("CommandLine"));
  CommandLine->setFrameShape(QFrame::HLine);
  CommandLine->setFrameShadow(QFrame::Plain);
  CommandLine->setStyleSheet(QStringLiteral("color: #C0C0C0;"));

  fUpdateTimer = new QTimer(this);
  fUpdateTimer->setInterval(kUpdateInterval);
  connect(fUpdateTimer, &QTimer::timeout, this, &TfrmConnectionInfo::UpdateActions);
  Arrange();
}

TfrmConnectionInfo::~TfrmConnectionInfo() = default;

void TfrmConnectionInfo::Loaded() {
  forms::TfrBase::Loaded();
  sUnknownServer = ServerName->text();
}

void TfrmConnectionInfo::Arrange() {
  const int w = width();
  ShowCerts->adjustSize();
  ShowCerts->move(w - ShowCerts->width() - 8, 8);
  ServerName->setGeometry(48, 6, ShowCerts->x() - 48 - 8, 20);
  int hintWidth = ShowCerts->x() - ServerName->x() - 8;
  // Without the button the text may use its room. At width 480 with a button 120 wide, the hint
  // grows from 296 to 424 and ends 8 short of the right edge.
  if (ShowCerts->isHidden() && fTradeEngine && fTradeEngine->Connected()) hintWidth += ShowCerts->width() + 8;
  SecureHint->setGeometry(ServerName->x() - 4, 26, hintWidth + 4, height() - 26 - 2);
  CommandLine->setGeometry(0, height() - 1, w, 1);
}

void TfrmConnectionInfo::resizeEvent(QResizeEvent* Event) {
  forms::TfrBase::resizeEvent(Event);
  Arrange();
}

void TfrmConnectionInfo::Init(TZynClient* TradeEngine) {
  fTradeEngine = TradeEngine;
  // Another client may be of another kind: its icon is shown at once.
  fStateShown = false;
  // The state texts are the hint's lines as translated; taken once.
  if (fStatusPrompts.isEmpty()) fStatusPrompts = SecureHint->toPlainText().split(u'\n');
  // Covers a frame whose Loaded has not run; it must come before UpdateState replaces the label's
  // text.
  if (sUnknownServer.isEmpty()) sUnknownServer = ServerName->text();
  // Set before Arrange, which reads the button's hidden flag. With a null client the button is
  // hidden and the later ticks do nothing.
  ShowCerts->setVisible(TradeEngine && TradeEngine->DllKind() == foundation::dllBridge);
  Arrange();
  UpdateState();
  fUpdateTimer->start();
}

void TfrmConnectionInfo::UpdateActions() {
  // The QPointer turns null when the client is destroyed; the strip then keeps what it last
  // showed.
  if (!fTradeEngine) return;
  // The status and signature flag are those of the previous update, so the button follows a change
  // of state one tick later.
  ShowCerts->setEnabled(fTradeEngine->DllKind() == foundation::dllBridge && fTradeEngine->Connected() &&
                        fTradeEngine->ConnectAttempted() &&
                        (fSecureConnect == csSecure || fSecureConnect == csSecureErrors || fDigitalSignature));
  UpdateState();
}

void TfrmConnectionInfo::UpdateState() {
  TZynClient* client = fTradeEngine;
  if (!client) return;
  TZynConnStats stats{};
  bool read = true;
  try {
    client->GetConnectionStats(stats, true);
  } catch (const std::exception&) {
    // An unreadable statistics record is the unavailable state, not an error to report.
    read = false;
  }
  const foundation::TZynSrlDllType kind = client->DllKind();
  TConnectionStatus status;
  if (!read) {
    status = csError;
    fDigitalSignature = false;
    ServerName->setText(rtl::Format(foundation::Genderize(sUnknownServer, client->NameGender()), client->Name()));
  } else {
    // Reconnecting is tested first and wins over the other bits. With bit 2 set the client's
    // channel status decides between secure and faulty; without it the connection counts as not
    // secure.
    if (stats.Properties & kBridgeReconnecting) status = csReconnecting;
    else if (stats.Properties & 2) status = client->ChannelStatus() == mchSecure ? csSecure : csSecureErrors;
    else status = csNotSecure;
    fDigitalSignature = (stats.Properties & 4) != 0;
    QString name = StatsServerName(stats);
    if (kind == foundation::dllLocal && ServerIsTest().load())
      name = rtl::Format("%s (%s)", name,
                         foundation::Translator().Translate(QStringLiteral("Consts"), QStringLiteral("TestVersion"),
                                                            QStringLiteral("test version")));
    ServerName->setText(name);
  }

  // Certificate error, revoked and expired give texts 4, 5 and 6; a channel
  // that was not secure at logon has the non-secure text.
  int index = int(status);
  // Only the text changes here: colour and icon still follow csSecureErrors, even when the
  // non-secure text is chosen.
  if (status == csSecureErrors)
    index = client->ChannelStatus() == mchNotSecure ? int(csNotSecure) : 3 + int(client->ChannelStatus());
  static const char* const kStateNames[] = {"csError", "csReconnecting", "csNotSecure", "csSecure", "csSecureErrors"};
  // A translation with too few lines falls back to the status's own name, looked up by status and
  // not by the adjusted index.
  QString hint = index < fStatusPrompts.size() ? fStatusPrompts[index] : QString::fromLatin1(kStateNames[status]);
  if (fDigitalSignature) hint = rtl::Format("%s, %s", hint, UsingDigitalSignature->text());
  if (status == csError) {
    // A client that is neither principal nor configured gets the "not configured" text in place of
    // an error message.
    if (client->IsPrincipal() || client->IsConnectParamsConfigured()) {
      if (!client->ErrorMessage().isEmpty()) hint += QStringLiteral(": ") + client->ErrorMessage();
    } else {
      hint += QStringLiteral(": ") + SecondaryNotConfigured->text();
    }
  }
  SecureHint->setPlainText(hint);
  // Each call replaces the whole style sheet, so the transparent background has to be repeated
  // with the colour.
  SecureHint->setStyleSheet(
      QStringLiteral("background: transparent; color: %1;").arg(ColorName(ConnectionHintColor(kind, status))));

  // fSecureConnect starts as csError, so without fStateShown a first state of csError would leave
  // the icon empty. The comparison needs the old status, hence the assignment after it.
  if (!fStateShown || status != fSecureConnect) SetIcon(ConnectionIcon(kind, status));
  fSecureConnect = status;
  fStateShown = true;
}

void TfrmConnectionInfo::SetIcon(const TConnectionIcon& Icon) {
  fIcon = Icon;
  ++fIconChanges;
  // Picture 0 is a valid picture, the open lock; only a negative value selects the task-dialog
  // icon.
  if (Icon.Picture >= 0) SecureIcon->setPixmap(SecurityPicture(Icon.Picture));
  else forms::LoadTaskDialogIcon(SecureIcon, Icon.TaskIcon);
}

void TfrmConnectionInfo::ShowCertsClick() { ShowCertificates(fTradeEngine); }

}  // namespace connection
