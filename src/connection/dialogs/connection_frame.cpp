/*
 * Edits a connection profile whose sessions share one set of fields, with a tab for each session.
 * Load fills the fields from the active tab's session and SaveInto writes them back, so a tab
 * change must store the old tab before fActiveTab moves on. fConnection links the two: set by Load
 * and cleared by Save, it is the profile that tab changes and the clipboard work on. Copy and
 * paste also store the active tab first, then exchange the profile as text. A second dialog lets
 * the user choose which parts of a pasted text to take.
 */
#include "connection/dialogs/connection_frame.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdio>
#include <unistd.h>

#include "connection/dialogs/crypto_config_frame.h"
#include "connection/session/facade.h"
#include "forms/task_dialog.h"
#include "foundation/settings/connection_profiles.h"
#include "foundation/settings/global_settings.h"
#include "marketdata/description/market_types.h"
#include "rtl/format.h"

namespace connection {

namespace {

using foundation::THBConnection;
using foundation::THBSessionConfig;

// The designed tabs, which stand in when there is no facade to ask.
QList<TProfileSession> DesignedSessions() {
  // The order is the tab order, and it matters: the first tab is the one that carries the
  // confirmation box and the crypto settings.
  return {{QStringLiteral("HB"), QStringLiteral("Trading System"), TSessionRole::Trading},
          {QStringLiteral("RE"), QStringLiteral("Clearing System"), TSessionRole::Clearing}};
}

// The limit also cuts text set by the program, so a longer stored value is shown, and later saved,
// shortened.
QLineEdit* MakeEdit(QWidget* Parent, const char* Name, int MaxLength) {
  auto* edit = new QLineEdit(Parent);
  edit->setObjectName(QString::fromLatin1(Name));
  edit->setMaxLength(MaxLength);
  return edit;
}

// Keeps an edit's text in one letter case, whatever is typed or pasted.
void KeepCase(QLineEdit* Edit, bool Upper) {
  // Setting the text emits textChanged again; the nested call finds the case already right and
  // stops there. The cursor is restored because setText moves it to the end: typing "b" between
  // "A" and "C" gives "AbC" with the cursor at 2, then "ABC" with the cursor still at 2. The edit
  // is also the context object, so the connection ends with it.
  QObject::connect(Edit, &QLineEdit::textChanged, Edit, [Edit, Upper](const QString& Text) {
    const QString cased = Upper ? Text.toUpper() : Text.toLower();
    if (cased == Text) return;
    const int cursor = Edit->cursorPosition();
    Edit->setText(cased);
    Edit->setCursorPosition(cursor);
  });
}

// A panel of captioned fields whose fields take the spare width.
QFormLayout* FormPanel(QWidget* Panel, const char* Name) {
  Panel->setObjectName(QString::fromLatin1(Name));
  auto* form = new QFormLayout(Panel);
  form->setContentsMargins(0, 0, 0, 0);
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  return form;
}

// Plain ASCII ranges on purpose: Qt's own letter test would also let accented and Cyrillic letters
// through.
bool IsServerChar(QChar C) {
  const char16_t u = C.unicode();
  return u == u'/' || u == u'_' || (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

}  // namespace

// Rings on the first of the two streams that is a terminal and stays silent when both are
// redirected. The flush is needed because a buffered stream would hold the character back.
void TerminalBell() {
  if (isatty(fileno(stderr))) {
    std::fputc('\a', stderr);
    std::fflush(stderr);
  } else if (isatty(fileno(stdout))) {
    std::fputc('\a', stdout);
    std::fflush(stdout);
  }
}

// ---- The frame ------------------------------------------------------------------

TfrmConnection::TfrmConnection(QWidget* Parent) : TfrBase(Parent) {
  setObjectName(QStringLiteral("frmConnection"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);

  fpaName = new QWidget(this);
  fpaName->setObjectName(QStringLiteral("paName"));
  auto* nameRow = new QHBoxLayout(fpaName);
  nameRow->setContentsMargins(0, 0, 0, 0);
  auto* profile = new QLabel(QStringLiteral("Profile name:"), fpaName);
  profile->setObjectName(QStringLiteral("Profile"));
  fedName = MakeEdit(fpaName, "edName", 30);
  profile->setBuddy(fedName);
  nameRow->addWidget(profile);
  nameRow->addWidget(fedName, 1);
  outer->addWidget(fpaName);

  fDllKind = new QGroupBox(QStringLiteral(" Connection type "), this);
  fDllKind->setObjectName(QStringLiteral("DllKind"));
  auto* kinds = new QHBoxLayout(fDllKind);
  frbtnDirect = new QRadioButton(QStringLiteral("Direct connection"), fDllKind);
  frbtnDirect->setObjectName(QStringLiteral("rbtnDirect"));
  frbtnBridge = new QRadioButton(QStringLiteral("Bridged connection"), fDllKind);
  frbtnBridge->setObjectName(QStringLiteral("rbtnBridge"));
  kinds->addWidget(frbtnDirect);
  kinds->addWidget(frbtnBridge);
  outer->addWidget(fDllKind);

  fSessionTabs = new QTabBar(this);
  fSessionTabs->setObjectName(QStringLiteral("Sessions"));
  fSessionTabs->setExpanding(false);
  // These tabs only stand in until Loaded calls SetSessions. fSessions is still empty here, so
  // ActiveSession returns null and no session settings are loaded or saved before that.
  for (const TProfileSession& s : DesignedSessions()) fSessionTabs->addTab(s.Name);
  outer->addWidget(fSessionTabs);

  fpnContent = new QFrame(this);
  fpnContent->setObjectName(QStringLiteral("pnContent"));
  static_cast<QFrame*>(fpnContent)->setFrameShape(QFrame::StyledPanel);
  auto* content = new QVBoxLayout(fpnContent);
  fPasteError = new QLabel(QStringLiteral("There is no connection settings in the clipboard"), fpnContent);
  fPasteError->setObjectName(QStringLiteral("PasteError"));
  // Stays hidden: the label only holds the message that PasteFromClipboard shows in a dialog.
  fPasteError->hide();
  content->addWidget(fPasteError);

  fgbDirect = new QWidget(fpnContent);
  QFormLayout* direct = FormPanel(fgbDirect, "gbDirect");
  fedDirectServer = MakeEdit(fgbDirect, "edDirectServer", 32);
  fedDirectService = MakeEdit(fgbDirect, "edDirectService", 32);
  fedDirectBroadcast = MakeEdit(fgbDirect, "edDirectBroadcast", 1024);
  fedDirectPrefBcast = MakeEdit(fgbDirect, "edDirectPrefBcast", 255);
  // Only the direct server and service have a fixed case; the bridge fields keep what is typed.
  KeepCase(fedDirectServer, true);
  KeepCase(fedDirectService, false);
  direct->addRow(QStringLiteral("Server:"), fedDirectServer);
  direct->addRow(QStringLiteral("Service:"), fedDirectService);
  direct->addRow(QStringLiteral("Broadcast:"), fedDirectBroadcast);
  direct->addRow(QStringLiteral("Preferred gateway (network) address:"), fedDirectPrefBcast);
  content->addWidget(fgbDirect);

  fgbBridge = new QWidget(fpnContent);
  QFormLayout* bridge = FormPanel(fgbBridge, "gbBridge");
  fedBridgeHosts = MakeEdit(fgbBridge, "edBridgeHosts", 1024);
  fedBridgeServer = MakeEdit(fgbBridge, "edBridgeServer", 32);
  bridge->addRow(QStringLiteral("Host list:"), fedBridgeHosts);
  bridge->addRow(QStringLiteral("Server ID:"), fedBridgeServer);
  // An invisible marker for the row where Loaded inserts the bridge's crypto frame.
  fCryptoplace = new QLabel(fgbBridge);
  fCryptoplace->setObjectName(QStringLiteral("Cryptoplace"));
  fCryptoplace->hide();
  bridge->addRow(fCryptoplace);
  fConfirmConnection = new QCheckBox(QStringLiteral("Request connection confirmation"), fgbBridge);
  fConfirmConnection->setObjectName(QStringLiteral("ConfirmConnection"));
  bridge->addRow(fConfirmConnection);
  fgbBridge->hide();
  content->addWidget(fgbBridge);

  fpnConnectEnabled = new QWidget(fpnContent);
  fpnConnectEnabled->setObjectName(QStringLiteral("pnConnectEnabled"));
  auto* enabledRow = new QHBoxLayout(fpnConnectEnabled);
  enabledRow->setContentsMargins(0, 0, 0, 0);
  fConnectEnabled = new QCheckBox(QStringLiteral("Connect enabled"), fpnConnectEnabled);
  fConnectEnabled->setObjectName(QStringLiteral("ConnectEnabled"));
  enabledRow->addWidget(fConnectEnabled);
  content->addWidget(fpnConnectEnabled);
  content->addStretch(1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto makeButton = [this, buttons](const char* Name, const char* Hint, const char* Theme,
                                    QStyle::StandardPixmap Fallback) {
    auto* button = new QToolButton(fpnContent);
    button->setObjectName(QString::fromLatin1(Name));
    button->setToolTip(QString::fromLatin1(Hint));
    button->setAutoRaise(true);
    button->setIconSize(QSize(24, 24));
    // The style's standard icon steps in where the desktop theme lacks the named one.
    button->setIcon(QIcon::fromTheme(QString::fromLatin1(Theme), style()->standardIcon(Fallback)));
    buttons->addWidget(button);
    return button;
  };
  fCopyConfig = makeButton("CopyConfig", "Copy connection settings to the clipboard", "edit-copy",
                           QStyle::SP_DialogSaveButton);
  fPasteConfig = makeButton("PasteConfig", "Paste connection settings from the clipboard", "edit-paste",
                            QStyle::SP_DialogOpenButton);
  content->addLayout(buttons);
  outer->addWidget(fpnContent, 1);

  // The bridge's server ID is left out, so its keys pass without any filtering.
  for (QLineEdit* edit : {fedDirectServer, fedDirectService, fedDirectBroadcast, fedDirectPrefBcast, fedBridgeHosts})
    edit->installEventFilter(this);

  // The clicked signal answers the user only. Load can therefore check the buttons and boxes
  // without setting off these handlers, and sets the visibility itself.
  connect(frbtnDirect, &QRadioButton::clicked, this, [this] { rbtnDirectClick(); });
  connect(frbtnBridge, &QRadioButton::clicked, this, [this] { rbtnBridgeClick(); });
  connect(fConnectEnabled, &QCheckBox::clicked, this, [this] { ConnectEnabledClick(); });
  connect(fCopyConfig, &QToolButton::clicked, this, [this] { CopyToClipboard(); });
  connect(fPasteConfig, &QToolButton::clicked, this, [this] { PasteFromClipboard(); });
  connect(fSessionTabs, &QTabBar::currentChanged, this, [this](int Index) { SessionsChange(Index); });
  // The tab signal was connected after the tabs were added, so the index it would have reported is
  // read here.
  fActiveTab = fSessionTabs->currentIndex();
}

// Replaces the designed tabs with the sessions the facade reports, then creates the crypto frames.
// It must run before Load, which needs both.
void TfrmConnection::Loaded() {
  TfrBase::Loaded();
  QList<TProfileSession> sessions = FacadeSessions(TIvraManager::Instance());
  if (sessions.isEmpty()) sessions = DesignedSessions();
  SetSessions(ShownSessions(sessions, foundation::MultiConnectSupport,
                            marketdata::SupportedMarketTypes.Contains(table::mktClearing)));
  // Without a registered frame class the profile is edited with no crypto settings, and both frame
  // pointers stay null.
  if (!CryptoConfigFrameClass) return;
  // Each connection type has its own bit in the mask, so the direct and the bridge panel get their
  // frames independently. The layout casts hold because FormPanel gives both panels a form layout.
  if (CryptoConfigEnabledDll & DllTypeBit(foundation::dllLocal)) {
    frmQuvoCryptoConfig = CryptoConfigFrameClass(fgbDirect);
    frmQuvoCryptoConfig->setObjectName(QStringLiteral("QuvoCryptoConfig"));
    static_cast<QFormLayout*>(fgbDirect->layout())->addRow(frmQuvoCryptoConfig);
  }
  if (CryptoConfigEnabledDll & DllTypeBit(foundation::dllBridge)) {
    frmBridgeCryptoConfig = CryptoConfigFrameClass(fgbBridge);
    frmBridgeCryptoConfig->setObjectName(QStringLiteral("BridgeCryptoConfig"));
    // In the place kept for it, above the confirmation.
    auto* form = static_cast<QFormLayout*>(fgbBridge->layout());
    // The marker's current row is looked up and the frame inserted there, which pushes the marker
    // and the confirmation box down by one.
    int row = 0;
    QFormLayout::ItemRole role;
    form->getWidgetPosition(fCryptoplace, &row, &role);
    form->insertRow(row, frmBridgeCryptoConfig);
  }
}

// Reuses existing tabs, adds missing ones and removes the surplus from the end. From two tabs,
// three sessions rename two and add one; a single session renames the first and removes the
// second.
void TfrmConnection::SetSessions(const QList<TProfileSession>& Sessions) {
  // With signals on, a tab change in the middle would make SessionsChange store the fields under a
  // list that is just being replaced.
  const QSignalBlocker block(fSessionTabs);
  fSessions = Sessions;
  for (int i = 0; i < fSessions.size(); ++i) {
    if (i < fSessionTabs->count())
      fSessionTabs->setTabText(i, fSessions[i].Name);
    else
      fSessionTabs->addTab(fSessions[i].Name);
  }
  while (fSessionTabs->count() > fSessions.size()) fSessionTabs->removeTab(fSessionTabs->count() - 1);
  if (!fSessions.isEmpty()) fSessionTabs->setCurrentIndex(0);
  // The blocked signal did not update the index, so it is read back: 0 with sessions, -1 when no
  // tab is left.
  fActiveTab = fSessionTabs->currentIndex();
}

// Selecting another tab emits the change signal, so the old tab is stored and the new one loaded
// before this returns. An unknown ID leaves the tab as it is.
bool TfrmConnection::ActivateSession(const QString& EngineID) {
  for (int i = 0; i < fSessions.size(); ++i) {
    if (fSessions[i].ID.compare(EngineID, Qt::CaseInsensitive) != 0) continue;
    fSessionTabs->setCurrentIndex(i);
    return true;
  }
  return false;
}

QString TfrmConnection::ProfileName() const { return fedName->text(); }

// Setting an equal text would still move the cursor and clear the edit's undo history.
void TfrmConnection::SetProfileName(const QString& Value) {
  if (fedName->text() != Value) fedName->setText(Value);
}

// Asks isHidden and not isVisible, because the latter is also false while the surrounding dialog
// has not been shown yet.
bool TfrmConnection::Editable() const { return !fpaName->isHidden(); }
void TfrmConnection::SetEditable(bool Value) { fpaName->setVisible(Value); }

// The range check covers -1 for "no tab" and an index with no session behind it. The pointer leads
// into fSessions and lasts until the next SetSessions.
const TProfileSession* TfrmConnection::ActiveSession() const {
  return fActiveTab >= 0 && fActiveTab < fSessions.size() ? &fSessions[fActiveTab] : nullptr;
}

// Null when no profile is loaded, when the profile is of another class or when no session is
// active; callers must check.
THBSessionConfig* TfrmConnection::ActiveConfig() const {
  auto* profile = dynamic_cast<THBConnection*>(fConnection);
  const TProfileSession* session = ActiveSession();
  return profile && session ? SessionConfig(*profile, *session) : nullptr;
}

// Serves both the first display and each tab change. The connection is remembered even when it is
// null, which turns off storing on later tab changes.
void TfrmConnection::Load(foundation::TZarelConnection* aConnection) {
  fConnection = aConnection;
  if (!aConnection) return;
  SetProfileName(aConnection->Name());
  auto* profile = dynamic_cast<THBConnection*>(aConnection);
  const bool bridged = profile && profile->Kind() == foundation::dllBridge;
  (bridged ? frbtnBridge : frbtnDirect)->setChecked(true);
  fgbDirect->setVisible(!bridged);
  fgbBridge->setVisible(bridged);
  const bool first = fActiveTab == 0;
  fConfirmConnection->setVisible(first);
  THBSessionConfig* config = ActiveConfig();
  const TProfileSession* session = ActiveSession();
  const bool auxiliary = session && session->Role == TSessionRole::Auxiliary;
  fpnConnectEnabled->setVisible(auxiliary);
  // Name, connection type and visibility are set for any profile; the fields below need a
  // session's settings.
  if (!config) return;
  fConnectEnabled->setChecked(config->Enabled);
  // Only an auxiliary session can be switched off and so greyed out; the other roles stay editable
  // whatever Enabled says.
  EnableSettings(!auxiliary || config->Enabled);
  fedDirectServer->setText(config->QUVO()->Server());
  fedDirectService->setText(config->QUVO()->Service());
  fedDirectBroadcast->setText(config->QUVO()->Broadcast());
  fedDirectPrefBcast->setText(config->QUVO()->PrefBroadcast());
  fedBridgeHosts->setText(config->Bridge()->Hosts());
  fedBridgeServer->setText(config->Bridge()->Server());
  fConfirmConnection->setChecked(config->Bridge()->ConfirmConnection());
  // The crypto settings are the trading session's: they show on its tab only.
  for (auto [frame, part] : {std::pair<QWidget*, foundation::TZarelConnectionConfig*>{frmQuvoCryptoConfig, config->QUVO()},
                             {frmBridgeCryptoConfig, config->Bridge()}}) {
    if (!frame) continue;
    frame->setVisible(first);
    // On other tabs the frames are hidden but keep what was entered; SaveInto wrote it to the
    // profile when the first tab was left.
    if (auto* crypto = dynamic_cast<ICryptoConfig*>(frame); crypto && first) crypto->LoadConfig(part->CryptoConfig());
  }
}

// Writes the name, the connection type and the active tab's session only. The other sessions were
// written when their tabs were left, so together the whole profile is up to date.
void TfrmConnection::SaveInto(foundation::TZarelConnection* aConnection) {
  if (!aConnection) return;
  aConnection->SetName(ProfileName());
  auto* profile = dynamic_cast<THBConnection*>(aConnection);
  if (!profile) return;
  profile->SetKind(frbtnDirect->isChecked() ? foundation::dllLocal : foundation::dllBridge);
  const TProfileSession* session = ActiveSession();
  if (!session) return;
  THBSessionConfig* config = SessionConfig(*profile, *session);
  // The box is shown for auxiliary sessions only; for another role it could hold the state of a
  // different tab.
  if (session->Role == TSessionRole::Auxiliary) config->Enabled = fConnectEnabled->isChecked();
  config->QUVO()->SetServer(fedDirectServer->text());
  config->QUVO()->SetService(fedDirectService->text());
  config->QUVO()->SetBroadcast(fedDirectBroadcast->text());
  config->QUVO()->SetPrefBroadcast(fedDirectPrefBcast->text());
  config->Bridge()->SetHosts(fedBridgeHosts->text());
  config->Bridge()->SetServer(fedBridgeServer->text());
  // The confirmation and the crypto settings are visible on the first tab only. Storing them from
  // another tab would write the first session's values into a different one.
  if (fActiveTab != 0) return;
  config->Bridge()->SetConfirmConnection(fConfirmConnection->isChecked());
  // A frame that was never created is null; the cast then yields null too and the part is skipped.
  for (auto [frame, part] : {std::pair<QWidget*, foundation::TZarelConnectionConfig*>{frmQuvoCryptoConfig, config->QUVO()},
                             {frmBridgeCryptoConfig, config->Bridge()}})
    if (auto* crypto = dynamic_cast<ICryptoConfig*>(frame)) crypto->SaveConfig(part->CryptoConfig());
}

// Ends the editing: with fConnection cleared, later tab changes no longer write to the profile.
// Load must be called before the frame is used again.
void TfrmConnection::Save(foundation::TZarelConnection* aConnection) {
  SaveInto(aConnection);
  fConnection = nullptr;
}

void TfrmConnection::StoreActiveTab() { SaveInto(fConnection); }

void TfrmConnection::SessionsChange(int Index) {
  // The tab being left is stored first: its settings were shown, not saved.
  StoreActiveTab();
  // Moved on only after storing, because SaveInto finds its session through fActiveTab. With no
  // profile loaded the index changes and the fields stay.
  fActiveTab = Index;
  if (fConnection) Load(fConnection);
}

// The box that switches a session on lies outside both panels, so it can still be clicked while
// they are disabled.
void TfrmConnection::EnableSettings(bool Value) {
  for (QWidget* w : {fgbDirect, fgbBridge}) w->setEnabled(Value);
}

// Changes only what is visible. The chosen type reaches the profile when SaveInto reads the
// button, and the hidden panel's fields are saved as well, so switching back loses nothing.
void TfrmConnection::rbtnDirectClick() {
  fgbDirect->show();
  fgbBridge->hide();
}

void TfrmConnection::rbtnBridgeClick() {
  fgbBridge->show();
  fgbDirect->hide();
}

void TfrmConnection::ConnectEnabledClick() { EnableSettings(fConnectEnabled->isChecked()); }

// Returning true swallows the key, so the edit does not insert the character a second time or
// insert a refused one.
bool TfrmConnection::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::KeyPress) {
    auto* edit = qobject_cast<QLineEdit*>(Watched);
    if (edit && FilterKey(edit, static_cast<QKeyEvent*>(Event)->text())) return true;
  }
  return TfrBase::eventFilter(Watched, Event);
}

// Returns true when the key has been dealt with here, either refused with a bell or replaced by
// another character; false leaves it to the edit.
bool TfrmConnection::FilterKey(QLineEdit* Edit, const QString& Text) {
  // Keys that type no character (arrows, Tab, Enter) and the clipboard and
  // backspace keys belong to the edit.
  if (Text.size() != 1 || Text[0].unicode() < 0x20 || Text[0].unicode() == 0x7F) return false;
  QChar c = Text[0];
  // Replaced before the server test, so a space typed in the server field becomes "_" and passes.
  // A "?" becomes "," in the two broadcast fields, is refused in server and service, and stays as
  // it is in the host list.
  if (c == u' ') c = u'_';
  const bool broadcast = Edit == fedDirectBroadcast || Edit == fedDirectPrefBcast;
  if (broadcast && c == u'?') c = u',';
  const bool server = Edit == fedDirectServer || Edit == fedDirectService;
  if (server && !IsServerChar(c)) {
    TerminalBell();
    return true;
  }
  if (c == Text[0]) return false;
  // Inserting replaces the selection and respects the length limit, just as typing would.
  Edit->insert(QString(c));
  return true;
}

// ---- Clipboard ------------------------------------------------------------------

void TfrmConnection::CopyToClipboard() {
  // Stored first so that the copied text matches the screen and not the values last loaded.
  StoreActiveTab();
  auto* profile = dynamic_cast<THBConnection*>(fConnection);
  if (!profile) {
    TerminalBell();
    return;
  }
  QGuiApplication::clipboard()->setText(ProfileToText(*profile, fSessions));
}

// Stores the active tab first, since the final Load refills the fields from the profile and would
// otherwise drop what was just typed.
void TfrmConnection::PasteFromClipboard() {
  StoreActiveTab();
  auto* profile = dynamic_cast<THBConnection*>(fConnection);
  const QString text = QGuiApplication::clipboard()->text();
  // An unsuitable profile and an empty clipboard end in the same message as a text that holds no
  // settings.
  const TProfileTextScan scan = profile && !text.isEmpty() ? ScanProfileText(text, fSessions) : TProfileTextScan{};
  if (!scan.IsSettings) {
    forms::TaskMessageDlgFor(this, fPasteError->text(), forms::mtInformation, {forms::mrClose}, 0, forms::mrClose,
                             nullptr, QString());
    return;
  }
  auto dialog = forms::CreateForm<TdlgPasteConnection>();
  bool pasteName = false;
  // Goes in as the engines found in the text and comes back as those the user left ticked.
  // Cancelling returns before any pasted value reaches the profile.
  QStringList engines = scan.Engines;
  if (!dialog->Execute(Editable(), pasteName, engines)) return;
  ApplyProfileText(*profile, text, scan, fSessions, engines, pasteName);
  // Shows the pasted values at once; without it the next store would overwrite them with the old
  // fields.
  Load(profile);
}

// ---- The paste dialog -----------------------------------------------------------

TdlgPasteConnection::TdlgPasteConnection()
    : fPasteOptions(new QLabel(QStringLiteral("Paste the following connection settings from the clipboard:"), this)),
      fPasteName(new QCheckBox(QStringLiteral("Connection profile name"), this)),
      fPasteEngine(new QCheckBox(QStringLiteral("%s connection settings"), this)) {
  // The engine box has two uses: its text is the caption template and its position the start of
  // the list that Prepare builds.
  setObjectName(QStringLiteral("dlgPasteConnection"));
  SetCaption(QStringLiteral("Paste Connection Settings"));
  SetBorderStyle(forms::TFormBorderStyle::Single);
  resize(412, 150);
  fPasteOptions->setObjectName(QStringLiteral("PasteOptions"));
  fPasteName->setObjectName(QStringLiteral("PasteName"));
  fPasteEngine->setObjectName(QStringLiteral("PasteEngine"));
  fPasteOptions->setGeometry(12, 10, 388, 18);
  fPasteName->setGeometry(24, 36, 376, 20);
  fPasteEngine->setGeometry(24, 66, 376, 20);
}

void TdlgPasteConnection::FormCreate() {
  forms::TdlgBaseOkCancel::FormCreate();
  // The caption template as translated, before any box is captioned from it.
  fPastePrompt = fPasteEngine->text();
}

// The first engine takes the designed box and each further one gets a new box below it. The name
// box is ticked whenever it may be used, and each engine box starts ticked.
void TdlgPasteConnection::Prepare(bool CanPasteName, const QStringList& PasteEngines) {
  fPasteName->setEnabled(CanPasteName);
  fPasteName->setChecked(CanPasteName);
  const QRect first = fPasteEngine->geometry();
  // One and a half box heights: 20 gives 30, so three boxes stand at 66, 96 and 126, and the
  // dialog grows from 150 to 210.
  const int step = first.height() * 3 / 2;
  for (int i = 0; i < PasteEngines.size(); ++i) {
    QCheckBox* box = fPasteEngine;
    if (i > 0) {
      box = new QCheckBox(this);
      box->setObjectName(QStringLiteral("PasteEngine%1").arg(i));
      box->setGeometry(first.translated(0, step * i));
      box->show();
      resize(width(), height() + step);
    }
    box->setText(rtl::Format(fPastePrompt, PasteEngines[i]));
    box->setChecked(true);
    // Kept in the order of PasteEngines, because Execute matches the two lists by index. The list
    // is not cleared, so a dialog serves for one Execute.
    fEngines.append(box);
  }
}

// Both results change only on OK; after a cancel the caller's values are as before.
bool TdlgPasteConnection::Execute(bool CanPasteName, bool& DoPasteName, QStringList& PasteEngines) {
  Prepare(CanPasteName, PasteEngines);
  if (exec() != forms::mrOk) return false;
  DoPasteName = fPasteName->isChecked();
  // Gathered apart because PasteEngines is still read by index in the loop. From "HB" and "RE"
  // with the second box cleared, only "HB" remains; with none ticked the list comes back empty.
  QStringList chosen;
  for (int i = 0; i < fEngines.size(); ++i)
    if (fEngines[i]->isChecked()) chosen.append(PasteEngines[i]);
  PasteEngines = chosen;
  return true;
}

}  // namespace connection
