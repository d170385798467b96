// The connection and session lifecycle of the main window: logon, board
// selection, the two reports that open a session, the session's end, and the
// connection errors on screen.
//
// The password travels from the logon dialog into the parameter list and on
// to the facade. The main window keeps neither: right after Connect the
// dialog's copy is overwritten and the list's line let go (the client and its
// queued connect job share those characters and still need them), and no
// text it shows or raises holds the list.
#include "shell/main_window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QTime>

#include "connection/dialogs/logon_dialog.h"
#include "connection/dialogs/password_edit.h"
#include "connection/dialogs/secret_text.h"
#include "connection/dialogs/select_boards_dialog.h"
#include "connection/dialogs/server_info_dialog.h"
#include "connection/library/library_consts.h"
#include "connection/session/client.h"
#include "connection/session/client_factory.h"
#include "connection/session/client_statistics.h"
#include "connection/session/executor.h"
#include "connection/session/facade.h"
#include "connection/session/logon_store.h"
#include "connection/session/session_parts.h"
#include "connection/session/system_datetime.h"
#include "controls/actions/display_actions.h"
#include "controls/utils/form_utils.h"
#include "forms/dialog_parameters.h"
#include "forms/task_dialog.h"
#include "foundation/application/broadcasts.h"
#include "foundation/rights/access_manager.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/settings/ini_file.h"
#include "foundation/telemetry/version_info.h"
#include "foundation/text/message_catalogue.h"
#include "foundation/text/translator.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "rtl/command_line.h"
#include "rtl/delegate.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "shell/connect_params.h"
#include "shell/session_rules.h"
#include "shell/ui_customizer.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table_column_list.h"
#include "table/table.h"
#include "transactions/packet_dialog.h"
#include "transactions/packet_kinds.h"
#include "transactions/transaction_dialog.h"
#include "marketdata/reference/security_marks.h"
#include "transactions/value_sets_dialog.h"
#include "windows/relations.h"
#include "windows/signals.h"

namespace shell {

namespace session_detail {

// The modal result of the "Show Log..." button.
constexpr int kShowLogResult = 100;
// The boards a release asks every user to select once; none in this one.
const QString kBoardsToSelectOnce;
// The transactions whose failure never ends a session that is still opening.
const char16_t* const kHarmlessTransactions[] = {u"CHANGE_LANGUAGE", u"USER_HEARTBEAT"};

// A job passes only if it is an execute job, casts to the job type that carries a message name,
// and that name matches one of the two transactions in any letter case. ConnectionStatusChanged
// asks this before it disconnects a session that is still opening, so that a failed
// CHANGE_LANGUAGE does not cost the user the logon.
bool IsHarmlessExecution(const connection::TZarelJob& Job) {
  if (Job.JobType() != connection::mjtExecute) return false;
  const auto* execute = dynamic_cast<const connection::TZarelParamedJob*>(&Job);
  if (!execute) return false;
  for (const char16_t* name : kHarmlessTransactions)
    if (execute->MessageName().compare(QString::fromUtf16(name), Qt::CaseInsensitive) == 0) return true;
  return false;
}

// Lets go of the list's password lines. Where a line's characters are ours
// alone they are overwritten first; where the client or its connect job
// still shares them they are only released, as overwriting would take the
// password from under the connection.
void ReleaseSecretLines(QStringList& Params) {
  for (QString& line : Params) {
    // Lines have the form name=value and are split at the first sign only, so a password that
    // holds "=" itself is still found by its name: "NAME=a=b" gives "NAME". A line without "=" is
    // left for the final Clear.
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0 || !connection::IsPasswordParam(line.left(eq))) continue;
    if (line.isDetached()) connection::WipeText(line);
    line = QString();
  }
  Params.clear();
}

// Puts the settings file beside the program under the same name. For "/opt/app/main.exe" the
// suffix has 3 characters and 4 are chopped, which takes the dot too and gives
// "/opt/app/main.ini". A program without a suffix keeps its whole path.
QString ProgramIniPath() {
  const QFileInfo program(QCoreApplication::applicationFilePath());
  const QString suffix = program.suffix();
  const QString base = suffix.isEmpty() ? program.filePath() : program.filePath().chopped(suffix.size() + 1);
  return base + QStringLiteral(".ini");
}

// A value of the program's version data for the Feedback line. A program
// built without version data (a test program) reports none rather than
// refusing every logon over an informational line.
QString ProductInfo(foundation::TVerInfoData Data) {
  // Only the version data error is swallowed here. Any other exception still leaves through
  // ConnectExecute, whose guards then clear the password.
  try {
    return foundation::GetFileInfo(Data);
  } catch (const foundation::EFileVersionInfoError&) {
    return QString();
  }
}

QStringList ListOf(const foundation::StringList& List) {
  QStringList out;
  for (int i = 0; i < List.Count(); ++i) out << List.Get(i);
  return out;
}

controls::TVyxBrowseAction* BrowseAction(QAction* Action) { return dynamic_cast<controls::TVyxBrowseAction*>(Action); }

// A session error over Owner with a Close button and, while logging is on,
// "Show Log...", which opens the client library's log folder.
void ShowSessionError(QWidget* Owner, connection::TIvraManager& Facade, bool Logging, const QString& Text,
                      std::unique_ptr<forms::TDialogParameter> Visible, std::unique_ptr<forms::TDialogParameter> More,
                      const QString& Instruction, const QString& Footnote, forms::TDialogKind Kind) {
  // The two lists are filled in step: a caption must stand at the index of its button, so one may
  // not be extended without the other.
  QList<int> buttons{forms::mrClose};
  QStringList captions{QString()};
  if (Logging) {
    buttons << kShowLogResult;
    captions << foundation::ConstText(QStringLiteral("ShowLogButton"));
  }
  const int answer = forms::ExecuteTaskDialog(Owner, QString(), Text, buttons, captions, std::move(Visible),
                                              std::move(More), Instruction, Footnote, Kind, nullptr, 0,
                                              forms::mrClose, nullptr);
  // The folder opens only after the dialog has returned, so Facade and Owner must both outlive the
  // modal loop.
  if (answer == kShowLogResult) Facade.OpenLoggingFolder(Owner, true);
}

}  // namespace session_detail

using namespace session_detail;

// ---------------------------------------------------------------------------
// Logon

bool TfmBaseMain::ClearingConnectionEnabled() const { return ClearingEnabled; }

// Runs one logon from the dialog to the facade's Connect. The guards fire in reverse order on
// every way out, including the refused offline folder and exceptions: first the parameter list,
// then the input's password, then the results and the dialog's field, and last the dialog's
// result.
void TfmBaseMain::ConnectExecute() {
  connection::TdlgHBLogon* dialog = connection::HBLogonDialog(true);
  // HBLogonDialog hands out a dialog that is not destroyed here. An mrOk left in it would make the
  // next call take it for an automatic logon and connect without asking.
  rtl::ScopeGuard resetResult([dialog] { dialog->setResult(forms::mrNone); });
  // An automatic logon finds the dialog accepted already.
  if (dialog->result() != forms::mrOk && dialog->exec() != forms::mrOk) return;

  connection::TLogonResults logon = dialog->Results();
  // The results share the password field's characters: both are overwritten
  // and the field emptied, so that nothing of the password stays behind.
  rtl::ScopeGuard wipePassword([&logon, dialog] {
    connection::WipeText(logon.Password);
    dialog->edPassword()->ClearSecret();
  });
  foundation::THBSettingsManager* hb = foundation::HBSettings();
  auto* manager = dynamic_cast<foundation::TZarelSettingsManager*>(hb);
  hb->Globals()->SetLastUser(logon.UserID);
  // The results carry the profile under a more general type. Everything below dereferences the
  // cast pointer, so a logon without a connection profile has to stop here.
  auto* profile = dynamic_cast<foundation::THBConnection*>(logon.Profile);
  VYX_ASSERT(profile, "The logon dialog chose no connection profile");
  hb->Globals()->Connections()->InitCurrent(profile);
  fLastUsedLayout = logon.RestoreDesktop;
  fLoggingTurnedOn = logon.Logging;

  TConnectParamsInput in;
  const bool bridge = profile->Kind() == foundation::dllBridge;
  // The section is chosen by the kind of the profile: a bridge connection reads "HBAP", every
  // other kind "QUVO", both from the file beside the program.
  in.IniSection = foundation::IniFile(ProgramIniPath()).SectionValues(bridge ? QStringLiteral("HBAP") : QStringLiteral("QUVO"));
  in.Profile = profile;
  const bool testBuild = foundation::IsTestVersion();
  in.TradingInterface = TradingInterfaceID(logon.InterfaceID, InterfaceID, InterfaceVersion, PrevInterfaceVersion, testBuild);
  in.LoggingTicked = logon.Logging;
  // With another kind of settings manager the cast above gave null. The base and user folders then
  // stay empty and the logon goes on.
  const QString base = manager ? manager->BasePath() : QString();
  in.UserFolder = manager ? manager->UserPath(base, logon.UserID) : QString();
  in.CurrentFolder = QDir::currentPath();
  in.ProgramFolder = QCoreApplication::applicationDirPath();
  in.AppDataFolder = base;
  in.ClearingEnabled = ClearingConnectionEnabled();
  in.HasAuxiliaryConnections = fIvraManager->HasAuxiliaryConnects();
  in.UserId = logon.UserID;
  in.Password = logon.Password;
  in.ProductName = ProductInfo(foundation::viProductName);
  in.ProductVersion = ProductInfo(foundation::viProductVersion);
  in.Language = QString::fromLatin1(foundation::Translator().LocaleId());
  in.SoftwareID = SoftwareID;
  in.CompleteConnectParams = [this](QStringList& Params) { CompleteConnectParams(Params); };
  rtl::ScopeGuard wipeInput([&in] { connection::WipeText(in.Password); });

  // The overrides of the other clients come first: a client replaces its
  // list's values when it connects.
  QStringList auxiliary;
  // Auxiliary sessions are those left once the principal and the secondary client are taken out.
  // Their IDs let BuildClientOverrides address them by name.
  for (connection::TZynClient* client : fIvraManager->Sessions())
    if (client != fIvraManager->Principal() && client != fIvraManager->Secondary()) auxiliary << client->ID();
  const QString clearingIface =
      ClearingInterfaceID(logon.RiskIfaceID, RiskIfaceID, RiskIfaceVersion, PrevRiskIfaceVersion, testBuild);
  for (const TClientOverrides& overrides : BuildClientOverrides(*profile, in.ClearingEnabled, clearingIface, auxiliary)) {
    // The ID "RE" is mapped to the facade's secondary client, whatever ID that client bears. Other
    // IDs are looked up among the sessions, and overrides for a client that does not exist are
    // dropped.
    connection::TZynClient* client =
        overrides.ClientID == QLatin1String("RE") ? fIvraManager->Secondary() : fIvraManager->FindSession(overrides.ClientID);
    if (!client) continue;
    for (const TConnectParamOverride& p : overrides.Params) client->RegisterConnectParam(p.Name, p.Value, false);
  }

  // Both values feed RefreshErrorMayShow. Starting them afresh keeps a refresh error of the last
  // session from holding back the first one of this session.
  fLastRefreshErrorTime = 0;
  fRefreshErrorShown = false;
  fOfflinePath = dialog->OfflinePath();
  // The path is taken out of the dialog once read, so that a later logon does not go offline again
  // by itself. If the folder is refused, the method returns before Connect; CheckOfflineFolder has
  // then already warned the user and asked for a new logon.
  dialog->SetOfflinePath(QString());
  fWantOffline = false;
  if (!fOfflinePath.isEmpty()) {
    if (!CheckOfflineFolder(logon.UserID, fOfflinePath)) {
      fOfflinePath.clear();
      return;
    }
    // This is only a wish at this point: ZarelSessionOpened acts on it with GoOffline once the
    // session is fully open.
    fWantOffline = true;
    // Keeps the parent folder for next time. cleanPath first removes a trailing slash:
    // "/data/snap/20/" becomes "/data/snap/20" and path() gives "/data/snap". Without it path()
    // would only strip the slash and return the session's own folder.
    hb->Globals()->OfflineDir = QFileInfo(QDir::cleanPath(fOfflinePath)).path();
  }
  in.OfflinePath = fOfflinePath;

  TConnectParams params = BuildConnectParams(in);
  rtl::ScopeGuard releaseList([&params] { ReleaseSecretLines(params.Lines); });
  // The tick in the dialog is only an input. What BuildConnectParams settled on replaces it, and
  // this value later decides whether error dialogs offer the log button.
  fLoggingTurnedOn = params.LoggingOn;
  fLoggingFolder = params.LogFolder;
  // The folder is made before Connect so that it is there when the connection starts.
  if (fLoggingTurnedOn) CreatePrivateFolder(fLoggingFolder);
  // The last argument has the opposite sense of the dialog's option: NoCache ticked passes false.
  fIvraManager->Connect(profile->Kind(), profile->Name(), params.Lines, fMainStore.get(), !logon.NoCache);
}

// After a lost server the facade is disconnected too, so the state alone is not enough. While
// fOfflineMode holds, the kept session must first be ended through DisconnectExecute.
void TfmBaseMain::ConnectUpdate() {
  if (QAction* action = fConnectAction ? fConnectAction : MainAction(QStringLiteral("Connect")))
    action->setEnabled(fIvraManager && fIvraManager->State() == marketdata::mcsDisconnected && !fOfflineMode);
}

// A live connection is only asked to end; the closing work follows from ClientStateChanged and
// ConnectionStatusChanged when the client reports. A kept session has no connection left to report
// anything, so its closing work runs here directly. In every other state the call does nothing.
void TfmBaseMain::DisconnectExecute() {
  if (fIvraManager->State() == marketdata::mcsConnected)
    fIvraManager->Disconnect();
  else if (fOfflineMode) {
    // The session kept after a lost server ends as a requested one.
    fOfflineMode = false;
    SessionClosedWork(false);
    UpdateCaption(true);
  }
}

void TfmBaseMain::DisconnectUpdate() {
  QAction* action = fDisconnectAction ? fDisconnectAction : MainAction(QStringLiteral("Disconnect"));
  if (!action) return;
  // Being connected is not enough: until fInitState reaches isInitialized the opening steps are
  // still running, and the action stays disabled for them.
  const bool connected = fIvraManager && fIvraManager->State() == marketdata::mcsConnected &&
                         fIvraManager->Principal()->ConnectAttempted() && fInitState == isInitialized;
  action->setEnabled(connected || fOfflineMode);
}

// The sheet name is a request for one opening only. If a packet kind of that name exists, its
// index becomes the page to show. The name is cleared even when nothing was found, so the next
// opening does not jump there again.
void TfmBaseMain::OrderPacketExecute() {
  transactions::TOrderPacketManager kinds(fMainStore.get(), fIvraManager.get());
  GetOrderPackets(&kinds);
  if (!OrderPacketActiveSheetName.isEmpty()) {
    if (const transactions::TOrderPacket* kind = kinds.Find(OrderPacketActiveSheetName))
      transactions::LastPacketPage = kind->Index();
    OrderPacketActiveSheetName.clear();
  }
  transactions::OpenOrderPacketDialog(kinds, this, fIvraManager.get(), fMainStore.get(), table::mktAnything);
}

void TfmBaseMain::EditValueSetsExecute() {
  if (fValueSets) transactions::EditValueSets(this, fValueSets.get(), fIvraManager.get(), fMainStore.get(), nullptr);
}

// Accepts a folder that fits the user and the market of the active board. Otherwise the user is
// warned and a new logon is queued. An empty folder is refused silently, with neither warning nor
// logon.
bool TfmBaseMain::CheckOfflineFolder(const QString& User, const QString& Folder) {
  if (Folder.isEmpty()) return false;
  if (IsOfflineSessionFolder(Folder, BoardMarket(fMDIManager ? fMDIManager->ActiveBoard() : nullptr), User))
    return true;
  forms::TaskMessageDlgFor(this, rtl::Format(foundation::ConstText(QStringLiteral("InvalidSnapshotPath")), Folder),
                           forms::mtWarning, {forms::mrClose}, 0, forms::mrClose, nullptr, QString());
  PostAutoLogon();
  return false;
}

// The logon is posted, not called, because callers may still be inside ConnectExecute. Its guards
// must first clear the password and reset the dialog's result before the same dialog is shown
// again.
void TfmBaseMain::PostAutoLogon() { foundation::PostMessage(this, kMsgLogonAgain, 0, 0); }

void TfmBaseMain::LogonAgainAfterDisconnect() {
  // The end of the disconnect closes the modal forms: a logon dialog shown
  // before it would be closed under the user's hands.
  if (fIvraManager->State() == marketdata::mcsDisconnected)
    PostAutoLogon();
  else
    fRelogonPending = true;
}

void TfmBaseMain::TidyWhatsNew() {
  auto* manager = dynamic_cast<foundation::TZarelSettingsManager*>(foundation::HBSettings());
  if (!manager) return;
  // The file name is appended without a separator, so BasePath has to end with one.
  TidyWhatsNewFile(manager->BasePath() + QStringLiteral("whatsnew.txt"), QCoreApplication::applicationFilePath());
}

// ---------------------------------------------------------------------------
// The principal client's events

void TfmBaseMain::CanConnect(connection::TZynClient* Sender, bool& Allow) {
  Allow = connection::ConfirmConnection(Sender);
}

// The disconnected state has three ways out: a lost server whose session the user keeps, an open
// session that closes, and a logon that never got as far as an open session. All three pass the
// same resets first, so a new logon starts from isNone.
void TfmBaseMain::ClientStateChanged(connection::TZynClient* Sender, marketdata::TZarelClientState State,
                                     connection::TZarelJob* Job) {
  UpdateStatusText(QString());
  ColourConnectionPanel(Sender, SysTime, SysTimeCaption);
  switch (State) {
    case marketdata::mcsDisconnected: {
      if (fSignalManager) fSignalManager->ClearEvents();
      if (SignalsMenu) SignalsMenu->setEnabled(false);
      // Only a disconnect job counts as a wanted end. A state change without a job, or one brought
      // about by a failed refresh for example, is abnormal and may lead to the question whether to
      // keep the session.
      const bool abnormal = !Job || Job->JobType() != connection::mjtDisconnect;
      fInitState = isNone;
      // Lets ClearingNotice speak once more in the next session.
      fNoSecondaryFired = false;
      SessionOnline(false, abnormal);
      if (fSessionOpened) {
        // Cleared before the question below, because that runs a modal dialog during which further
        // events can arrive. They must not find the session marked as open.
        fSessionOpened = false;
        // The tests stand in this order so that the user is asked only after an abnormal end and
        // never while quitting. If the session is kept, the return skips SessionClosedWork, and
        // windows and data stay until DisconnectExecute ends it.
        if (abnormal && !fQuitPending && HandleServerUnavailable(Job)) {
          fOfflineMode = true;
          // Messages on screen stay: an error of the ending session is still to be read.
          controls::CloseModalForms(false, fSessionGood);
          UpdateCaption(true);
          fSessionGood = false;
          return;
        }
        SessionClosedWork(abnormal);
        fSessionGood = false;
      } else {
        // SessionClosedWork does not run for a session that never opened, so whatever the logon
        // had built up by then is dropped here.
        if (fValueSets) fValueSets->Clear();
        fSecurityConfig.reset();
        // When quitting, the window is not closed here but marked: ConnectionStatusChanged reads
        // fAppClosed at its end and closes it with the principal's next job report.
        if (fQuitPending)
          fAppClosed = true;
        else
          controls::CloseModalForms(false, false);
        CancelOperations();
        TUICustomizer::Reset(this);
      }
      break;
    }
    case marketdata::mcsConnected:
      // A quit asked for while the connection was being made is honoured as soon as the connection
      // stands.
      if (fQuitPending) fIvraManager->Disconnect();
      if (fGlobalParams) {
        fGlobalParams->Put(QStringLiteral("FIRMID"), rtl::Variant(Sender->FirmId()));
        fGlobalParams->Put(QStringLiteral("USERID"), rtl::Variant(Sender->UserId()));
      }
      if (SignalsMenu) SignalsMenu->setEnabled(true);
      SessionOnline(true, false);
      break;
    case marketdata::mcsConnecting:
    case marketdata::mcsLoadingMetadata:
    case marketdata::mcsRestoringSeqNums:
    // Every state in between counts as initializing. This keeps the Disconnect action disabled and
    // makes a failing job of the principal end the attempt.
    case marketdata::mcsDisconnecting: fInitState = isInitializing; break;
  }
}

// One of the two reports that open the session. The other is the finished selection of boards.
void TfmBaseMain::UserTypeKnown(connection::TZynClient*) { ZarelSessionOpened(); }

void TfmBaseMain::ClientProblems(connection::TZynClient* Sender) { ColourConnectionPanel(Sender, SysTime, SysTimeCaption); }

// The handling is posted, with the table as a bare pointer that the message does not own. The flag
// is read now, so the message tells the state at the time of the event even if it changes before
// delivery.
void TfmBaseMain::TableOverflow(marketdata::TZarelMessage* Table) {
  const bool overflow = Table->Flags().Contains(marketdata::mmfOverflow);
  foundation::PostMessage(this, kMsgTableOverflow, overflow ? 1 : 0, reinterpret_cast<int64_t>(Table));
}

// Takes the results of jobs in three parts: a success moves the opening on, a failure may end the
// session and show an error, and a finished disconnect closes the window or logs on again.
// InitialTableLoaded and ClearingJobDone send jobs here too, so Sender need not be the principal.
void TfmBaseMain::ConnectionStatusChanged(connection::TZynClient* Sender, connection::TZarelJob* Job) {
  if (!Job) return;
  const connection::TZarelJobType kind = Job->JobType();
  const TZynResult code = Job->ErrorCode();
  if (Job->Success() && !fQuitPending) {
    if (kind == connection::mjtConnect) {
      // Password expiry is looked at before any table is requested. If it returns true the
      // connection is dropped, and the disconnect's own report brings the logon back. Otherwise
      // the initial tables lead on to BoardSelection.
      if (PasswordExpiry(static_cast<const connection::TZarelConnectJob&>(*Job))) {
        fIvraManager->Disconnect();
        fRelogonPending = true;
      } else {
        RequestInitialTables();
      }
    } else if (kind == connection::mjtSelectBoards) {
      ZarelSessionOpened();
    } else if (kind == connection::mjtLoadTable) {
      const auto& load = static_cast<const connection::TZarelLoadTableJob&>(*Job);
      if (load.fHBAccessed && load.ZarelMsg() && load.ZarelMsg()->Flags().Contains(marketdata::mmfLookup))
        fChildrenUpdate = true;
    }
  } else if (!Job->Success() && !fQuitPending) {
    // This code turns into a quit: no error is shown for it below, and the end of the disconnect
    // closes the window.
    if (code == -101) fQuitPending = true;
    // The trading session's own client: an auxiliary session leads its own
    // group (and so counts as a principal client), yet its failure must not
    // end the trading session.
    const bool principal = Sender && Sender == fIvraManager->Principal();
    // Whether a disconnect job of the principal will report its end.
    bool disconnectQueued = false;
    // Only a failure of the principal during the opening ends the session. Once fInitState is
    // isInitialized the same failure is merely shown, and a kept session has no connection to end.
    if (principal && fInitState != isInitialized && !fOfflineMode && !IsHarmlessExecution(*Job)) {
      disconnectQueued = Sender->ConnectAttempted();
      fIvraManager->Disconnect();
    }
    // The pointer is set by HandleServerUnavailable and cleared by SessionClosedWork. In between
    // the user has already been told of the lost server, so jobs that fail in its wake raise no
    // dialogs and no new logon.
    if (!fAbnormalTerminationJob) {
      const bool refresh = kind == connection::mjtRefresh;
      const bool show = refresh ? RefreshErrorMayShow(fDisplayingRefreshError, fRefreshErrorShown,
                                                      fLastRefreshErrorTime, TickCount())
                                : code != connection::kZynConnectRejected && code != -101;
      if (show) {
        // The waiting views are told before the error appears, since the dialog is modal and would
        // hold them up until it is closed.
        if (kind == connection::mjtLoadTable && fMDIManager) {
          const auto& load = static_cast<const connection::TZarelLoadTableJob&>(*Job);
          if (load.fViewId) fMDIManager->FailViews(load.fViewId);
        }
        if (refresh) fDisplayingRefreshError = true;
        // The flag goes down however the display ends.
        rtl::ScopeGuard displayed([this, refresh] {
          if (!refresh) return;
          // The time is taken when the dialog has closed, not when the error came. Otherwise a
          // dialog left open for long would use up the pause, and the next refresh error could
          // follow at once.
          fLastRefreshErrorTime = TickCount();
          fRefreshErrorShown = true;
          fDisplayingRefreshError = false;
        });
        // A silent job is not displayed, but a silent refresh still passes through the guard and
        // so counts as shown.
        if (!Job->Silent()) ShowConnectionError(Sender, Job);
      }
      // A failed connect brings the logon dialog back, except for these two codes, where the user
      // has to start the logon again.
      if (kind == connection::mjtConnect && code != connection::kZynNotSupported &&
          code != connection::kZynUnexpectedError) {
        // The end of that disconnect closes the modal forms: the logon
        // dialog comes back after it, not before.
        if (disconnectQueued)
          fRelogonPending = true;
        else
          PostAutoLogon();
      }
    }
  }
  // This part runs for successful and failed disconnects alike. Quitting goes before a pending
  // logon, and the flag is cleared in both cases so that it cannot start a logon after some later
  // disconnect.
  if (kind == connection::mjtDisconnect) {
    if (auto* manager = dynamic_cast<foundation::TZarelSettingsManager*>(foundation::HBSettings())) manager->Save(false);
    if (fQuitPending)
      close();
    else if (fRelogonPending)
      PostAutoLogon();
    fRelogonPending = false;
  } else if (Sender && Sender->IsPrincipal() && fAppClosed) {
    close();
  }
}

// Returns true when the connection must not go on. A negative value means there is nothing to
// tell. With 0 the password has expired, only the change button is offered and the result is
// always true. With 5 both buttons appear: "later" returns false and the session opens, "now"
// returns true.
bool TfmBaseMain::PasswordExpiry(const connection::TZarelConnectJob& Job) {
  if (Job.fPwdExpIn < 0) return false;
  const bool expired = Job.fPwdExpIn == 0;
  const QString text = PasswordExpiryText(Job.ErrorMsg());
  const QString changeNow = foundation::ConstText(QStringLiteral("PwdChangeNow"));
  QList<int> buttons{forms::mrYes};
  QStringList captions{changeNow};
  if (!expired) {
    buttons << forms::mrNo;
    captions << foundation::ConstText(QStringLiteral("PwdChangeLater"));
  }
  const int answer = forms::ExecuteTaskDialog(this, QString(), QString(), buttons, captions, nullptr, nullptr, text,
                                              QString(), expired ? forms::mtWarning : forms::mtInformation, nullptr, 0,
                                              forms::mrYes, nullptr);
  // The password dialog is not part of this release: asking for it cannot
  // end with a changed password, so the user logs on again.
  const bool changeFailed = answer == forms::mrYes;
  return expired || changeFailed;
}

// ---------------------------------------------------------------------------
// Initial tables and board selection

void TfmBaseMain::LoadInitialTable(const QString& TableName) {
  // The load goes to the executor of the principal's own group instead of the facade's LoadTable.
  // If the client has no parts or no group, nothing is queued and no report will come.
  connection::TZynClient* principal = fIvraManager->Principal();
  connection::TIvraClientParts* parts = fIvraManager->ClientFactory().Parts(principal);
  if (!parts || !parts->Group) return;
  // InitialTableLoaded has two overloads; the cast picks the one that takes a QObject and a plain
  // job.
  parts->Group->Executor().LoadTable(TableName, nullptr, false, rtl::MakeDelegate(this, static_cast<void (TfmBaseMain::*)(QObject*, connection::TZarelJob*)>(&TfmBaseMain::InitialTableLoaded)),
                                     marketdata::tltLoad, 0);
}

// This overload tells the tables apart by message name, so they may finish in either order; the
// second one to arrive starts BoardSelection. A failure takes the common path through
// ConnectionStatusChanged, which disconnects a session that is still opening.
void TfmBaseMain::InitialTableLoaded(QObject* Sender, connection::TZarelJob* Job) {
  if (!Job) return;
  if (!Job->Success()) {
    ConnectionStatusChanged(dynamic_cast<connection::TZynClient*>(Sender), Job);
    return;
  }
  const auto* load = dynamic_cast<const connection::TZarelParamedJob*>(Job);
  const QString name = load ? load->MessageName() : QString();
  if (name.compare(QLatin1String("MARKETS"), Qt::CaseInsensitive) == 0) fLoadedTables.Include(iltMarkets);
  if (name.compare(QLatin1String("BOARDS"), Qt::CaseInsensitive) == 0) fLoadedTables.Include(iltBoards);
  if (fLoadedTables.Contains(iltMarkets) && fLoadedTables.Contains(iltBoards)) BoardSelection();
}

// This overload does not look at the table's name and relies on order instead. The first completed
// load sets iltMarkets, the second iltBoards. If iltMarkets is already set, the first load counts
// as BOARDS and goes straight on to the selection. Queuing the loads the other way round would
// mark them wrongly.
void TfmBaseMain::InitialTableLoaded(void*, marketdata::TZarelParamedJob* Job) {
  if (!Job) return;
  if (!Job->Success()) {
    // The error itself went with the job; the opening session ends as a
    // failed initial load ends it.
    if (fInitState != isInitialized) fIvraManager->Disconnect();
    return;
  }
  // The one worker completes the loads in the order they were queued:
  // MARKETS (unless it is made locally) before BOARDS.
  fLoadedTables.Include(fLoadedTables.Contains(iltMarkets) ? iltBoards : iltMarkets);
  if (fLoadedTables.Contains(iltMarkets) && fLoadedTables.Contains(iltBoards)) BoardSelection();
}

void TfmBaseMain::BoardSelection() {
  // Back to isNone so that ZarelSessionOpened counts its two reports from the start.
  fInitState = isNone;
  // The connection may have ended between the load and this call; there is then nothing to select
  // from.
  if (fIvraManager->State() != marketdata::mcsConnected) return;
  connection::TZynClient* principal = fIvraManager->Principal();
  table::TVyxTable* boards = fIvraManager->FindVyxTable(QStringLiteral("BOARDS"));
  // A missing table and an empty one are treated alike: no session without boards. The disconnect
  // is requested before the modal error, and the logon follows by whichever way the state allows
  // after the user has closed it.
  if (!boards || boards->Records()->Count() == 0) {
    fIvraManager->Disconnect();
    ShowSessionError(this, *fIvraManager, fLoggingTurnedOn, foundation::ConstText(QStringLiteral("NoBoardsText")),
                     nullptr, nullptr, foundation::ConstText(QStringLiteral("NoBoardsError")),
                     principal->SupportInfo.HelpText, forms::mtError);
    LogonAgainAfterDisconnect();
    return;
  }
  const foundation::TAccessManager& access = foundation::AccessManager();
  // The role can be judged here only if both types are known already. If either is 0, the check
  // waits for ZarelSessionOpened. A plain return is enough on failure, since CheckUserRole has
  // itself disconnected, told the user and arranged the logon.
  if (access.UserType() != 0 && access.FirmType() != 0 && !CheckUserRole()) return;
  ApplyRoleCustomization();

  foundation::THBProfile* profile = foundation::HBSettings()->Profile();
  if (fGUIBehaviour.Contains(foundation::ibNoSelectBoards)) {
    // This branch runs no SelectBoards, so the report that its job would bring is given here by
    // hand. Without it the session would stay one report short and never open.
    ZarelSessionOpened();
    QStringList all;
    table::TVyxColumn* boardId = boards->Columns()->Find(QStringLiteral("BOARDID"));
    // The column pointer is part of the loop condition: without a BOARDID column the list stays
    // empty instead of a null column being read.
    for (int i = 0; boardId && i < boards->Records()->Count(); ++i)
      all << table::AsString(boards->Records()->GetRecord(i), boardId);
    connection::MarkSelectedBoards(boards, nullptr, all.join(u','));
    AfterBoardsSelected();
  } else {
    bool needToChoose = true;
    PrepareBoardsSelection(needToChoose);
    table::TVyxColumn* boardId = boards->Columns()->Find(QStringLiteral("BOARDID"));
    QStringList held;
    for (int i = 0; boardId && i < boards->Records()->Count(); ++i)
      held << table::AsString(boards->Records()->GetRecord(i), boardId);
    // A copy is needed, because the profile's own list is cleared further down before it is filled
    // with the new choice, and the comparison needs both.
    const QStringList previous = ListOf(profile->SelectedBoards());
    const TBoardCandidates start =
        BoardCandidates(previous, ListOf(profile->UnavailableBoards()),
                        profile->SelectBoardsOnce(kBoardsToSelectOnce, false),
                        [&held](const QString& Board) { return held.contains(Board); });
    // The list is rebuilt at every logon from the boards the server holds now, so a board that has
    // come back does not stay listed as unavailable.
    profile->UnavailableBoards().Clear();
    for (const QString& board : start.Unavailable) profile->UnavailableBoards().Add(board);
    QStringList choice = start.Candidates;
    // The command line switch only saves the user the question when there is something to select.
    // With no candidate left the dialog appears in spite of the switch, as a session needs at
    // least one board to start from.
    if ((needToChoose && !rtl::FindCmdLineSwitch(QStringLiteral("noselectboards"))) || choice.isEmpty()) {
      connection::TSelectBoardsSession session;
      session.Client = principal;
      session.Store = fMainStore.get();
      // The callbacks hold the bare facade pointer and this window. That holds as long as the
      // dialog is local to this branch and ends before either of them.
      connection::TIvraManager* facade = fIvraManager.get();
      session.MultiConnectRequired = [facade] { return facade->MultiConnectRequired(); };
      session.ClearingEnabled = [this] { return ClearingConnectionEnabled(); };
      session.IsSecondaryConfigured = [facade] { return facade->IsSecondaryConfigured(); };
      auto dialog = forms::CreateForm<connection::TdlgSelectBoards>(this, std::move(session));
      dialog->SelectedBoards() = choice;
      // Cancelling ends the connection without asking for a new logon, unlike the error paths
      // above.
      if (dialog->exec() != forms::mrOk) {
        fIvraManager->Disconnect();
        return;
      }
      choice = dialog->SelectedBoards();
    }
    const TBoardChoiceChange change = CompareBoardChoice(previous, choice);
    profile->SelectedBoards().Clear();
    for (const QString& board : choice) profile->SelectedBoards().Add(board);
    profile->SelectBoardsOnce(kBoardsToSelectOnce, true);
    // The job behind this call reports as mjtSelectBoards, and ConnectionStatusChanged turns its
    // success into one of the two reports that open the session. The choice is stored in the
    // profile beforehand.
    SelectBoards(choice);
    if (change.Differs) fIvraManager->ClearBoardSensitiveData(change.Dropped);
    AfterBoardsSelected();
  }

  // The firm's users tables.
  table::TVyxParams params;
  // Restricts the users tables to the user's own firm. Loading them is also what makes the user
  // type known, and so brings the other report for ZarelSessionOpened.
  params.Add(QStringLiteral("FIRMID"), rtl::Variant(fIvraManager->FirmID()));
  fIvraManager->LoadTable(QStringLiteral("USERS"), &params, fIvraManager->MarketType().Contains(table::mktFO), {},
                          marketdata::tltLoad, 0);
  if (marketdata::TZarelIface* market = fIvraManager->Market()) {
    for (int i = 0; i < market->Tables()->Count(); ++i) {
      marketdata::TZarelMessage* table = market->Tables()->GetMessage(i);
      // The description keeps no reload mark of its own: every further table
      // of the users' interface name is such a table.
      if (table->IfaceName().compare(QLatin1String("USERS"), Qt::CaseInsensitive) == 0 &&
          table->Name().compare(QLatin1String("USERS"), Qt::CaseInsensitive) != 0)
        fIvraManager->LoadTable(table->Name(), &params, false, {}, marketdata::tltLoad, 0);
    }
  }
}

// ---------------------------------------------------------------------------
// Session opened

bool TfmBaseMain::CheckUserRole() {
  foundation::TAccessManager& access = foundation::AccessManager();
  // A role that could be derived is enough. Otherwise the session ends, and the raw role and both
  // types go into the details of the message so that the cause can be told from the screen.
  if (!access.UserRoleSafe().isEmpty()) return true;
  fIvraManager->Disconnect();
  const QString details = rtl::Format(foundation::ConstText(QStringLiteral("InvalidUserTypeText")), fIvraManager->UserID(),
                                      fIvraManager->FirmID(), access.UserType(), access.FirmType(), access.RawRole());
  ShowSessionError(this, *fIvraManager, fLoggingTurnedOn, QString(), nullptr,
                   std::make_unique<forms::TdpMemo>(details, false), foundation::ConstText(QStringLiteral("InvalidUserTypeMain")),
                   QString(), forms::mtError);
  LogonAgainAfterDisconnect();
  return false;
}

// Waits for two reports, the user type and the selected boards, in either order. From isNone the
// first call only moves to isInitializingStep2 and returns; the second finds that step and opens
// the session; a third returns at once because the state is isInitialized.
void TfmBaseMain::ZarelSessionOpened() {
  // Every later load of a users table tells the user type again: an open
  // session stays open, and is not taken back to its opening step.
  if (fInitState == isInitialized) return;
  if (fInitState != isInitializingStep2) {
    fInitState = isInitializingStep2;
    return;
  }
  // BoardSelection may have skipped this check for want of the user type, which is known by now.
  if (!CheckUserRole()) return;
  connection::TZynClient* principal = fIvraManager->Principal();
  // The sets have to be registered before they can be loaded, and both come before the interface
  // is set up.
  RegisterValueSets(fValueSets.get());
  LoadValueSets(false);
  SetupUserInterface(principal);
  if (marketdata::TZarelIface* market = fIvraManager->Market())
    if (market->BuildOwnOrderBook() && market->OrdersTable())
      fIvraManager->LoadTable(market->OrdersTable()->Name(), nullptr, false, {}, marketdata::tltLoad, 0);
  // From here a failed job no longer ends the session, and Disconnect becomes available. Together
  // with fSessionOpened this is set before the risky part below, so that an exception there still
  // leads through the full SessionClosedWork.
  fInitState = isInitialized;
  UpdateStatusText(QString());
  fSessionOpened = true;

  try {
    // The master must be registered before the relations broadcast, which carries it to the
    // listeners. For other users fFirmMaster is passed on as it is.
    if (IsAdministrator() || fGUIBehaviour.Contains(foundation::ibClearingFirmFilter))
      if (controls::TVyxBrowseAction* firms = BrowseAction(MainAction(QStringLiteral("Firms"))); firms && fRelationsManager)
        fFirmMaster = fRelationsManager->RegisterMaster(firms, QStringLiteral("FIRMID"));
    if (fBrdMgr) {
      windows::TRegisterRelationsBroadcast relations(fRelationsManager, IsAdministrator(), fFirmMaster);
      fBrdMgr->Broadcast(&relations, false);
    }
    // The window does its own opening work first; the listeners of the broadcast below can rely on
    // it being done.
    SessionOpened();
    if (fBrdMgr) {
      foundation::TBroadcast opened(foundation::irZarelSessionOpened);
      fBrdMgr->Broadcast(&opened, false);
    }
    if (PluginsMenu) {
      // The menu is shown only if at least one of its actions is visible. This is worked out after
      // the broadcast, so changes made by its listeners are counted.
      bool visible = false;
      for (QAction* item : PluginsMenu->actions()) visible = visible || item->isVisible();
      PluginsMenu->menuAction()->setVisible(visible);
    }
    if (fWantOffline) fIvraManager->GoOffline();
    // Set last, so it stays false for a session whose opening threw. ClientStateChanged hands it
    // to CloseModalForms when it decides about messages still on screen.
    fSessionGood = true;
  } catch (const std::exception& e) {
    fIvraManager->Disconnect();
    // An EAbort ends the session just as any other exception does, but without a message.
    if (dynamic_cast<const rtl::EAbort*>(&e)) return;
    const QString message = rtl::ExceptionMessage(e);
    forms::ExecuteTaskDialog(this, QString(), QString(), {forms::mrClose}, QStringList(), nullptr,
                             std::make_unique<forms::TdpMemo>(
                                 rtl::Format("ZarelSessionOpened() raised %s exception.", rtl::ExceptionClassName(e)), false),
                             message, QString(), forms::mtError, nullptr, 0, forms::mrClose, nullptr);
  }
}

// ---------------------------------------------------------------------------
// Session end

void TfmBaseMain::SessionClosedWork(bool Abnormal) {
  // Shared end of an open session, called by ClientStateChanged and, for a kept session, by
  // DisconnectExecute. The window's own closing work comes first, then the relations are cleared,
  // and only then are the listeners told.
  FirmFilterParams = QStringLiteral("FIRMID");
  SessionClosed(Abnormal);
  if (fRelationsManager) fRelationsManager->ClearRelations();
  // The master came from the relations just cleared and must not be used any longer.
  fFirmMaster = nullptr;
  if (fBrdMgr) {
    foundation::TZarelSessionClosedBroadcast closed(Abnormal);
    fBrdMgr->Broadcast(&closed, false);
  }
  if (PluginsMenu) {
    bool visible = false;
    for (QAction* item : PluginsMenu->actions()) visible = visible || item->isVisible();
    PluginsMenu->menuAction()->setVisible(visible);
  }
  // With the pointer gone, ConnectionStatusChanged shows errors and offers the logon again.
  fAbnormalTerminationJob = nullptr;
  if (Abnormal) {
    // A wanted end saves the settings and closes the window in ConnectionStatusChanged when the
    // disconnect job reports. An abnormal end has no such job, so both are done here.
    if (auto* manager = dynamic_cast<foundation::TZarelSettingsManager*>(foundation::HBSettings())) manager->Save(false);
    if (fQuitPending) close();
  }
  CancelOperations();
  TUICustomizer::Reset(this);
}

// Returns whether the session is to be kept on screen. The job is remembered first, so that errors
// arriving while the question is open raise no dialogs of their own. Going offline was asked for
// by the user and is kept without a question.
bool TfmBaseMain::HandleServerUnavailable(connection::TZarelJob* Job) {
  fAbnormalTerminationJob = Job;
  if (Job && Job->JobType() == connection::mjtGoOffline) return true;
  // The checkbox writes its answer through this address, so the variable must live until the
  // dialog has returned. It starts ticked. Without a job the dialog has no details to show.
  bool keep = true;
  ShowSessionError(
      this, *fIvraManager, fLoggingTurnedOn, QString(),
      std::make_unique<forms::TdpCheckbox>(foundation::ConstText(QStringLiteral("ServerUnavailMain")), &keep, true),
      Job ? std::make_unique<forms::TdpMemo>(Job->ErrorDetails(), false) : nullptr,
      rtl::Format(foundation::ConstText(QStringLiteral("ServerUnavailText")), QTime::currentTime().toString(QStringLiteral("hh:mm:ss"))),
      foundation::ConstText(QStringLiteral("ServerUnavailFoot")), forms::mtError);
  return keep;
}

void TfmBaseMain::ClearSessionDesktop(bool CloseModal, bool WithWindows, bool ResetRole) {
  // If modal forms had to be closed, their event loops are still on the stack and the windows
  // below must not be cleared under them. The work is posted to run again once they have unwound.
  if (CloseModal && controls::CloseModalForms(true, WithWindows) > 0) {
    foundation::PostMessage(this, kMsgClearDesktop, ResetRole ? 1 : 0, reinterpret_cast<int64_t>(fIvraManager.get()));
    return;
  }
  if (fMDIManager) fMDIManager->Clear();
  if (ResetRole) UpdateMarketAndRole(true);
  if (fSessionClosing) AfterSessionClosed();
}

void TfmBaseMain::UpdateMarketAndRole(bool Reset) {
  const foundation::TAccessManager& access = foundation::AccessManager();
  // Without a role nothing happens, not even a reset.
  if (access.UserRoleSafe().isEmpty()) return;
  if (Reset) {
    // These values match no ordinary state, so the next call without Reset sees a difference and
    // works everything out anew, even for the same market and role as before.
    LastMarket = table::mktAnything;
    LastRole.clear();
    UpdateOrderMethods();
    return;
  }
  // While the desktop is loading, the active board is still changing. Acting on each of them would
  // make dialogs and methods flicker through markets.
  if (fMDIManager && fMDIManager->Status() == mdiLoading) return;
  const table::TVyxMarketType market = BoardMarket(fMDIManager ? fMDIManager->ActiveBoard() : nullptr);
  const QString role = access.UserRoleSafe();
  if (market == LastMarket && role == LastRole) return;
  // Tells a real change of market or role from the first one after a reset. Only the former is
  // announced as changed settings at the end.
  const bool hadMarket = LastMarket != table::mktAnything;
  LastMarket = market;
  LastRole = role;
  UpdateCaption(true);
  // Non-modal transaction dialogs of another market hide while this one is current.
  for (QWidget* form : QApplication::topLevelWidgets()) {
    auto* dialog = dynamic_cast<transactions::TdlgBaseTransaction*>(form);
    if (!dialog || dialog->isModal()) continue;
    // Dialogs bound to no market always stay visible. The others are shown as well as hidden here,
    // so one that was hidden comes back when its market is current again.
    dialog->setVisible(dialog->MarketType() == table::mktAnything || dialog->MarketType() == market);
  }
  UpdateOrderMethods();
  if (hadMarket) NotifySettingsChanged();
}

// ---------------------------------------------------------------------------
// Errors and panels

void TfmBaseMain::ShowConnectionError(connection::TZynClient* Sender, connection::TZarelJob* Job) {
  // The window only gathers the facts; ConnectionErrorText decides the wording and whether it is a
  // warning or an error. Jobs without a message name leave the table name empty.
  TConnectionErrorFacts facts;
  facts.JobType = Job->JobType();
  facts.ErrorCode = Job->ErrorCode();
  facts.MsgCode = Job->ErrorMsgCode();
  facts.ErrorMsg = Job->ErrorMsg();
  facts.ErrorClass = Job->ErrorClass();
  if (const auto* paramed = dynamic_cast<const connection::TZarelParamedJob*>(Job)) facts.TableName = paramed->MessageName();
  // A connect that failed has no market yet.
  facts.FOMarket = fIvraManager->Market() && fIvraManager->MarketType().Contains(table::mktFO);
  facts.SingleBoardMarket = fIvraManager->Market() && fIvraManager->SingleBoardMarket();
  const TConnectionErrorText text = ConnectionErrorText(facts);
  connection::TZynClient* principal = fIvraManager->Principal();
  (void)Sender;
  // The footnote comes from the principal's support information even when another client failed,
  // and is left empty if there is no principal.
  ShowSessionError(this, *fIvraManager, fLoggingTurnedOn, text.Text, nullptr,
                   std::make_unique<forms::TdpMemo>(Job->ErrorDetails(), false), text.Instruction,
                   principal ? principal->SupportInfo.HelpText : QString(),
                   text.Warning ? forms::mtWarning : forms::mtError);
}

void TfmBaseMain::ColourConnectionPanel(connection::TZynClient* Client, QWidget* Panel, QLabel* Caption) {
  if (!Client || !Panel) return;
  connection::TIvraClientFactory& factory = fIvraManager->ClientFactory();
  const connection::TZynSystemDateTime* clock = factory.Clock(Client);
  const connection::TZynClientStatistics* stats = factory.Statistics(Client);
  // A client without a clock or statistics counts as running normally, and its colour then follows
  // from its state alone.
  const TPanelColours colours = ConnectionPanelColours(clock && clock->GWSlowdown(),
                                                       stats && (stats->Stalled() || stats->Reconnecting()),
                                                       Client->State());
  // A child widget does not paint its own background by default, so without this the Window colour
  // would have no effect.
  Panel->setAutoFillBackground(true);
  QPalette palette = Panel->palette();
  palette.setColor(QPalette::Window, QColor::fromRgba(colours.Fill));
  palette.setColor(QPalette::WindowText, QColor::fromRgba(colours.Text));
  Panel->setPalette(palette);
  if (Caption) Caption->setPalette(palette);
}

void TfmBaseMain::ColourConnectionPanel(connection::TZynClient* Client) {
  if (!Client) return;
  if (Client->IsPrincipal())
    ColourConnectionPanel(Client, SysTime, SysTimeCaption);
  else
    ColourConnectionPanel(Client, SecondaryState, SecondaryStateCaption);
}

// ---------------------------------------------------------------------------
// The clearing client

void TfmBaseMain::ClearingJobDone(connection::TZynClient* Sender, connection::TZarelJob* Job) {
  if (!Job) return;
  const connection::TZarelJobType kind = Job->JobType();
  // The clearing client's connect and disconnect jobs are held back on purpose. Passed on, the end
  // of its disconnect would save the settings and could close the window or start a logon, as if
  // the trading session had ended.
  if (kind == connection::mjtLoadTable || kind == connection::mjtExecute ||
      (kind == connection::mjtRefresh && Sender && Sender->Connected()))
    ConnectionStatusChanged(Sender, Job);
}

void TfmBaseMain::ClearingStateChanged(connection::TZynClient* Sender, marketdata::TZarelClientState State,
                                       connection::TZarelJob* Job) {
  ColourConnectionPanel(Sender, SecondaryState, SecondaryStateCaption);
  controls::TVyxBrowseAction* failure = BrowseAction(MainAction(QStringLiteral("SecondaryFailure")));
  controls::TVyxBrowseAction* unavailable = BrowseAction(MainAction(QStringLiteral("SecondaryUnavail")));
  if (State == marketdata::mcsConnected) {
    if (fSignalManager) {
      // Both events are removed, since either may have been raised before the connection came
      // back.
      fSignalManager->DeleteEvent(failure);
      fSignalManager->DeleteEvent(unavailable);
    }
    return;
  }
  if (State != marketdata::mcsDisconnected) return;
  const bool requested = Job && Job->JobType() == connection::mjtDisconnect;
  // No notice if the disconnect was asked for, and none while the principal is down, as its own
  // messages then tell the user.
  if (requested || !fIvraManager->Principal()->Connected()) return;
  if (fSignalManager) {
    // A fatal error and a passing one have separate events. The other one is deleted first, so
    // that only one of them stands at a time.
    controls::TVyxBrowseAction* event = Sender->FatalError() ? failure : unavailable;
    fSignalManager->DeleteEvent(event == failure ? unavailable : failure);
    if (fSignalManager->AppendEvent(event, foundation::csJustText, nullptr, -1, foundation::spAfter, true))
      SecondaryFailureTime = TickCount();
    const uint32_t now = TickCount();
    // The unsigned difference stays right when the tick count wraps: from 4294967000 to 704 it
    // gives 1000. Beyond 600000 the old event is removed and the count starts anew before the
    // event is signalled again.
    if (now - SecondaryFailureTime > 600000u) {
      fSignalManager->RemoveEvent(event, nullptr, true);
      SecondaryFailureTime = now;
    }
    fSignalManager->SignalEvent(event, nullptr, false);
  }
  if (!Job) {
    foundation::PostMessage(this, kMsgClearingNotice, 0, 0);
    return;
  }
  // The message is handled after this call, when the client's job may be gone, so the notice gets
  // a job of its own. It keeps type, code, class and source, but its text names the client that is
  // not connected.
  auto notice = std::make_unique<connection::TZarelJob>(Job->JobType(), false);
  notice->Failed(Job->ErrorCode(), Job->ErrorClass(),
                 rtl::Format(foundation::Genderize(connection::ZynConst(QStringLiteral("ClearingNotConnected")),
                                                   Sender->NameGender()),
                             Sender->Name()),
                 Job->ErrorSource());
  // The address must be read before the next statement moves the pointer into the payload. Within
  // a single call the order of evaluation would be open, and get() could already return null.
  const int64_t lParam = reinterpret_cast<int64_t>(notice.get());
  foundation::PostMessage(this, kMsgClearingNotice, 0, lParam, foundation::TMessagePayload(std::move(notice)));
}

void TfmBaseMain::ClearingProblems(connection::TZynClient* Sender) {
  ColourConnectionPanel(Sender, SecondaryState, SecondaryStateCaption);
}

void TfmBaseMain::ClearingNotice(connection::TZarelJob* Error) {
  // The notice is given once for each session. It was posted, so the session may have closed in
  // the meantime; it is then dropped without using up the one chance.
  if (!fSessionOpened || fNoSecondaryFired) return;
  fNoSecondaryFired = true;
  connection::TZynClient* clearing = fIvraManager->Secondary();
  // Explains a notice that came without a job: clearing is not enabled, or it is configured and
  // the client's own message tells more, or it is not configured. With a job, ShowConnectionError
  // takes the details from there instead.
  QString details;
  if (!ClearingConnectionEnabled())
    details = connection::ZynConst(QStringLiteral("ClearingNotSupported"));
  else if (fIvraManager->IsSecondaryConfigured())
    details = clearing ? clearing->ErrorMessage() : QString();
  else
    details = connection::ZynConst(QStringLiteral("ClearingNotConfigured"));
  if (Error) {
    ShowConnectionError(clearing, Error);
    return;
  }
  const QString name = clearing ? clearing->Name() : QString();
  const QString instruction = rtl::Format(
      foundation::Genderize(connection::ZynConst(QStringLiteral("ClearingNotConnected")),
                            clearing ? clearing->NameGender() : foundation::wgMale),
      name);
  forms::ExecuteTaskDialog(this, QString(), QString(), {forms::mrClose}, QStringList(), nullptr,
                           std::make_unique<forms::TdpMemo>(details, false), instruction, QString(), forms::mtError,
                           nullptr, 0, forms::mrClose, nullptr);
}

}  // namespace shell
