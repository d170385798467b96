// The main window's hooks and second group of overridables: what the base
// does in each, in the order the session lifecycle calls them. An edition's
// override keeps the calling contract written at each hook in the header.
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include "connection/dialogs/status_indicator.h"
#include "connection/session/client.h"
#include "connection/session/facade.h"
#include "connection/session/session_coordinator.h"
#include "controls/actions/context_action.h"
#include "controls/actions/display_actions.h"
#include "forms/toolbar_classes.h"
#include "foundation/application/broadcasts.h"
#include "foundation/rights/access_manager.h"
#include "shell/main_actions.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/settings/settings_manager.h"
#include "foundation/style/color_schemes.h"
#include "foundation/tables/change_highlighter.h"
#include "foundation/tables/schedule_manager.h"
#include "foundation/telemetry/usage_telemetry.h"
#include "foundation/text/message_catalogue.h"
#include "foundation/text/translator.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/engine/engine_broadcasts.h"
#include "transactions/message_dialog.h"
#include "transactions/packet_kinds.h"
#include "marketdata/reference/accessors.h"
#include "marketdata/reference/security_marks.h"
#include "rtl/format.h"
#include "shell/key_maps.h"
#include "shell/main_window.h"
#include "shell/toolbar_registry.h"
#include "table/params.h"
#include "table/column.h"
#include "table/table_column_list.h"
#include "table/record.h"
#include "table/table.h"
#include "table/view_filter.h"
#include "table/view_link.h"
#include "rtl/scope_guard.h"
#include "windows/relations.h"
#include "windows/signals.h"
#include "transactions/validation_manager.h"

namespace shell {

namespace {

// The counterparty firm types offered by default (all of them until the
// edition narrows them).
constexpr uint32_t kDefaultCpFirmTypeMask = 0xFFFFFFFFu;

using detail::HBProfile;

// Whether the user belongs to the group; a role file without that group says no.
bool InGroup(const char* Group) {
  const QString name = QString::fromLatin1(Group);
  foundation::TAccessManager& access = foundation::AccessManager();
  // HasGroup is asked first, so MemberOf is not reached for a group that the access manager does
  // not have.
  return access.HasGroup(name) && access.MemberOf(name);
}

// A null store gives a null table, and TableColumn turns a null table into a null column, so
// callers can chain the two lookups and test only the final result.
table::TVyxTable* StoreTable(table::TVyxStore* Store, const QString& Name) {
  return Store ? Store->Tables()->FindTable(Name) : nullptr;
}

using detail::TableColumn;

}  // namespace

// A missing table and a missing column look the same to the caller: both give null. StoreCreated
// and PrepareDrawing keep such nulls in members, and the code that reads those members tests them
// before use.
table::TVyxColumn* detail::TableColumn(table::TVyxTable* Table, const char* Name) {
  return Table ? Table->Columns()->Find(QString::fromLatin1(Name)) : nullptr;
}

foundation::THBProfile* detail::HBProfile() {
  foundation::THBSettingsManager* settings = foundation::HBSettings();
  return settings ? settings->Profile() : nullptr;
}

// The table a browse action of the catalogue shows, or Fallback while the
// catalogue does not offer that action.
QString TfmBaseMain::ActionTable(const char* Action, const char* Fallback) {
  // The catalogue's table wins only when the action exists, is a browse action and names a table.
  // ActionTable("Secs", "SECURITIES") therefore gives "SECURITIES" when any of the three fails.
  if (auto* browse = qobject_cast<controls::TVyxBrowseAction*>(MainAction(QString::fromLatin1(Action))))
    if (!browse->Table().isEmpty()) return browse->Table();
  return QString::fromLatin1(Fallback);
}

void TfmBaseMain::AfterSessionClosed() {
  // SessionClosed raised this flag; it is lowered before the broadcast goes out, so receivers find
  // the closing already finished.
  fSessionClosing = false;
  if (fBrdMgr) fBrdMgr->Broadcast(new foundation::TBroadcast(foundation::irAfterSessionClosed), true);
  UpdateStatusText(QString());
  // Sheet icons added during the session would go here; nothing adds any yet.
}

void TfmBaseMain::GetConnectionInfo(bool& Problem, int& State, QString& Text) {
  Text.clear();
  connection::TZynClient* hb = fIvraManager ? fIvraManager->Principal() : nullptr;
  // Without a client the state reported is disconnected, the same as for a client that is not
  // connected.
  State = hb ? static_cast<int>(hb->State()) : static_cast<int>(marketdata::mcsDisconnected);
  // Problem is both input and output. False on entry stays false; true on entry survives only if a
  // client exists and its state is neither disconnected nor connected, that is, somewhere in
  // between.
  if (Problem)
    Problem = hb && hb->State() != marketdata::mcsDisconnected && hb->State() != marketdata::mcsConnected;
}

void TfmBaseMain::HandleMDIEvent(const controls::TMDIEvent& Event) {
  if (Event.Event == controls::TMDIEventType::mdiBoardSwitch) UpdateMarketAndRole(false);
}

void TfmBaseMain::ResolveParamDefault(table::TVyxParam*, bool&) {}

int TfmBaseMain::FilterBCMessage(const QString&, const QString&) { return 0; }

void TfmBaseMain::ResetDesktop() {
  ClearSessionDesktop(false, false, false);
  ResetAppearance();
  UpdateMarketAndRole(false);
  if (fMDIManager) fMDIManager->Empty();
}

void TfmBaseMain::ListRoleNames(QStringList& Names) {
  const foundation::TUserRoles& roles = foundation::AccessManager().Roles();
  for (int i = 0; i < roles.Count(); ++i) Names << roles.GetItem(i)->Name();
}

void TfmBaseMain::RoleDisplayName(QString& Text) { Text.clear(); }

void TfmBaseMain::RequestInitialTables() {
  foundation::THBProfile* profile = HBProfile();
  // The order of these two checks matters. Without a last used layout the value sets are switched
  // off, but a read-only storage switches them on again, so with both conditions met UseValueSets
  // ends up true.
  if (profile && !fLastUsedLayout) profile->UseValueSets = false;
  if (profile && fValueSets && fValueSets->StorageReadOnly()) profile->UseValueSets = true;
  // Emptied before the loads are requested, so tables counted for an earlier session do not count
  // for this one.
  fLoadedTables = {};
  if (fIvraManager) fIvraManager->Principal()->SynchronizeTime(true);
  auto done = [this](void* Sender, marketdata::TZarelParamedJob* Job) { InitialTableLoaded(Sender, Job); };
  if (fGUIBehaviour.Contains(foundation::ibNoMarkets)) {
    // With ibNoMarkets no MARKETS load is requested, so no completion will report it. The table is
    // marked as loaded by hand and given one placeholder row, with the id NONE and the name "-",
    // so that it is not left empty.
    fLoadedTables.Include(iltMarkets);
    if (table::TVyxTable* markets = StoreTable(fMainStore.get(), QStringLiteral("MARKETS"))) {
      table::VyxPtr<table::TVyxRecord> row(markets->NewRow(true));
      row->SetDataN(QStringLiteral("MARKETID"), QStringLiteral("NONE"));
      row->SetDataN(QStringLiteral("MARKETNAME"), QStringLiteral("-"));
      row->SetDataN(QStringLiteral("STATUS"), QStringLiteral("A"));
      markets->Records()->Add(std::move(row));
    }
  } else if (fIvraManager) {
    fIvraManager->LoadTable(QStringLiteral("MARKETS"), nullptr, true, done, marketdata::tltLoad, 0);
  }
  // BOARDS is requested whichever branch was taken above, and its completion goes through the same
  // callback to InitialTableLoaded.
  if (fIvraManager) fIvraManager->LoadTable(QStringLiteral("BOARDS"), nullptr, true, done, marketdata::tltLoad, 0);
}

void TfmBaseMain::InitializeDataHandlers(connection::TIvraManager* Facade, table::TVyxStore* Store) {
  if (!Facade) return;
  if (marketdata::TZarelMessage* secs = Facade->FindTable(ActionTable("Secs", "SECURITIES"))) {
    // The observer of an earlier call is taken off before a new one is made. Otherwise a repeated
    // call would leave two observers on the table, and SecuritiesRecordChanged would add the same
    // turnover to the board totals twice.
    if (fSecuritiesObserver) secs->RemoveObserver(fSecuritiesObserver);
    fSecuritiesObserver = rtl::MakeRef<marketdata::TMessageObserver>(
        [this](marketdata::TZarelMessage* Sender, table::TVyxRecord* Row, marketdata::TUpdateReason Reason,
               marketdata::TUpdateMoment Moment, uint32_t Changed) {
          SecuritiesRecordChanged(Sender, Row, Reason, Moment, Changed);
        },
        false);
    secs->AppendObserver(fSecuritiesObserver);
  }
  BindBCMessages(Facade);
  BindAccountHandler(fTrdAccHandler, Facade, QStringLiteral("TRDACC"));
  BindAccountHandler(fRiskTrdAccHandler, Facade, QStringLiteral("RISK_TRDACC"));
  // Sent after the window has attached its own handlers, so modules that react to it find those in
  // place; the signals are set up last.
  if (fBrdMgr) fBrdMgr->Broadcast(new marketdata::TInitializeDataHandlersBroadcast(Facade, Store), true);
  SetupSignals(false);
}

void TfmBaseMain::StoreDestroyed(connection::TZynClient*, table::TVyxStore* Store) {
  // The window lets go here of what it holds from the ending store: filter tables, the observer,
  // and cached tables and columns. Those are plain pointers, so a new member that points into the
  // store has to be cleared here too, or it would dangle after the session.
  ClearSessionDesktop(true, true, false);
  if (fScheduleManager) fScheduleManager->SetTable(nullptr);
  for (table::TVyxAccept* filter : {fBoardsFilter, fMarketFilter, fSearchGlobalFilter.get(), fFinderGlobalFilter.get()})
    if (filter) {
      // Disabled before the table is detached, so a filter is at no point enabled without a table.
      // SessionOpened does the reverse for the boards and market filters: table first, then
      // enabled.
      filter->SetEnabled(false);
      filter->SetTable(nullptr);
    }
  fSecuritiesObserver = nullptr;
  // The rows of the ended session's messages go with its store; the
  // handler stays bound to its table (BindBCMessages) but reads nothing.
  fBCCols = {};
  fTrdAccHandler.Bound = fRiskTrdAccHandler.Bound = false;
  fPendingUrgentMessage = nullptr;
  if (fNotUrgentBCMessages) fNotUrgentBCMessages->clear();
  fLocationColumn = nullptr;
  fFinderTable = fSearchTable = nullptr;
  cFinderSecCode = cSearchSecBoard = cSearchSecCode = nullptr;
  fBoardsFilterCol = fMarketFilterCol = nullptr;
  fSecCols = {};
  // The message group chosen belongs to the session that ended.
  transactions::TdlgSendMessage::Reset();
  (void)Store;
  // Goes out last, when the window's own pointers into the store are already cleared.
  if (fBrdMgr) fBrdMgr->Broadcast(new foundation::TBroadcast(foundation::irZarelStoreDestroyed), true);
}

void TfmBaseMain::StoreCreated(connection::TZynClient*, table::TVyxStore* Store) {
  if (table::TVyxColumn* loggedOn = TableColumn(StoreTable(Store, QStringLiteral("USERS")), "LOGGEDON"))
    loggedOn->SetDefaultValue(QStringLiteral("0"));
  // The columns are looked up by name once per store and kept, because FinderAccepts and
  // SearchResultAccepts read them for each row they are asked about. StoreDestroyed resets them.
  fFinderTable = StoreTable(Store, QStringLiteral("SYS_FINDER"));
  cFinderSecCode = TableColumn(fFinderTable, "SECCODE");
  fSearchTable = StoreTable(Store, QStringLiteral("SYS_SEARCHRESULTS"));
  cSearchSecBoard = TableColumn(fSearchTable, "SECBOARD");
  cSearchSecCode = TableColumn(fSearchTable, "SECCODE");
  fLocationColumn = TableColumn(fSearchTable, "LOCATION");
  // The column members are set before the filters get their tables, since a filter that runs its
  // accept function on attachment would need them. Without the table the filter is not attached.
  if (fFinderTable && fFinderGlobalFilter) fFinderGlobalFilter->SetTable(fFinderTable);
  if (fSearchTable && fSearchGlobalFilter) fSearchGlobalFilter->SetTable(fSearchTable);
  // The principal session's tables report reaching their limits to the main window.
  if (marketdata::TZarelIface* market = fIvraManager ? fIvraManager->Market() : nullptr)
    market->SetOnTableOverflow([this](marketdata::TZarelMessage* Table) { TableOverflow(Table); });
  if (fBrdMgr) fBrdMgr->Broadcast(new foundation::TBroadcast(foundation::irZarelStoreCreated), true);
}

void TfmBaseMain::SetupUserInterface(connection::TZynClient*) { ApplyRoleCustomization(); }

void TfmBaseMain::SessionUIDChanged(connection::TZynClient* Client) {
  if (fBrdMgr) fBrdMgr->Broadcast(new connection::TSessionUIDChangeBroadcast(Client), true);
}

void TfmBaseMain::ReportJobError(connection::TZarelJob* Job) {
  if (!Job) return;
  foundation::THBProfile* profile = HBProfile();
  // A successful job passes silently only when asynchronous transactions are switched on. A failed
  // job is shown whatever the setting, and without a profile successes are shown as well.
  if (Job->Success() && profile && profile->AsyncTransactions) return;
  connection::ShowJobError(this, *Job, QString());
}
void TfmBaseMain::CustomizeForRole() {}

void TfmBaseMain::ReloadTables() {
  if (fChildrenUpdate) {
    // Lowered before the update runs, so a request raised while the children update is kept for
    // the next call.
    fChildrenUpdate = false;
    if (fMDIManager) fMDIManager->UpdateChildren();
  }
  if (!fPendingTables || fPendingTables->isEmpty()) return;
  // The names are copied and the pending list emptied before the first load. A name queued while
  // these loads run then lands in the list for the next call and does not disturb the loop.
  const QStringList tables = *fPendingTables;
  fPendingTables->clear();
  if (fIvraManager)
    for (const QString& name : tables) fIvraManager->LoadTable(name, nullptr, true, {}, marketdata::tltLoad, 0);
}

void TfmBaseMain::CompleteConnectParams(QStringList&) {}
bool TfmBaseMain::IsSecuritySource(QObject*) { return false; }
QString TfmBaseMain::GetTimeSetDialogClass() { return QStringLiteral("TdlgTimeSet"); }

void TfmBaseMain::EnumOrderTypes(QStringList* List, table::TVyxRecord* Row, QObject* Window) {
  // The cast gives null for a null window or one that is not a display, so receivers of this
  // broadcast have to expect a null display.
  if (fBrdMgr)
    fBrdMgr->Broadcast(new foundation::TEnumOrderTypesBroadcast(List, Row, dynamic_cast<table::IVyxDisplay*>(Window)),
                       true);
}

void TfmBaseMain::PrepareBoardsSelection(bool& NeedToChoose) {
  if (fIvraManager) fIvraManager->LoadTable(QStringLiteral("CURRENCY"), nullptr, true, {}, marketdata::tltLoad, 0);
  // A market with a single board leaves nothing to choose, so the profile's selection is replaced
  // by that one board and the question is dropped.
  if (fIvraManager && fIvraManager->SingleBoardMarket()) {
    if (foundation::THBProfile* profile = HBProfile()) {
      profile->SelectedBoards().Clear();
      profile->SelectedBoards().Add(fIvraManager->SingleBoardId());
    }
    NeedToChoose = false;
  }
  // NeedToChoose is only ever lowered here, never raised; the caller has to pass in true for the
  // user to be asked. Offline work suppresses the question whatever the number of boards.
  if (fWantOffline || fOfflineMode) NeedToChoose = false;
}

void TfmBaseMain::AfterBoardsSelected() {}

void TfmBaseMain::SelectBoards(const QStringList& BoardList) {
  // Set before the request is sent, so the state pass already sees the window as initializing
  // while the boards are being selected.
  fInitState = isInitializing;
  UpdateStatusText(foundation::Translator().Translate(QStringLiteral("Consts"), QStringLiteral("SelectingBoards"),
                                                      QStringLiteral("Selecting boards...")));
  if (fIvraManager) fIvraManager->SelectBoards(BoardList);
}

// The steps depend on each other. Row filters are attached before data handlers; role and caption
// are settled before the profile values restore the desktop; the signal tables come last, after
// the batch of signal changes is closed. Moving a step means checking which members the later ones
// read.
void TfmBaseMain::SessionOpened() {
  HookTrace(QStringLiteral("SetupOptions"));
  SetupOptions();

  HookTrace(QStringLiteral("row filters"));
  table::TVyxTable* boards = StoreTable(fMainStore.get(), QStringLiteral("BOARDS"));
  fBoardsFilterCol = TableColumn(boards, "SYS_USERSTATUS");
  if (boards && fBoardsFilter) {
    fBoardsFilter->SetTable(boards);
    fBoardsFilter->SetEnabled(true);
  }
  // With ibNoMarkets the MARKETS table holds only the placeholder row added by
  // RequestInitialTables, so it is not filtered.
  if (!fGUIBehaviour.Contains(foundation::ibNoMarkets) && fMarketFilter) {
    table::TVyxTable* markets = StoreTable(fMainStore.get(), QStringLiteral("MARKETS"));
    fMarketFilterCol = TableColumn(markets, "SYS_USERSTATUS");
    if (markets) {
      fMarketFilter->SetTable(markets);
      fMarketFilter->SetEnabled(true);
    }
  }

  HookTrace(QStringLiteral("signal batch"));
  SignalManagerBeginUpdate();
  // The guard closes the batch if a step below throws. On the normal path the batch is also closed
  // explicitly before LoadSignalTables, so the guard's call comes second; SignalManagerEndUpdate
  // therefore has to accept a call with no batch open, as SessionTimer also requires.
  const rtl::ScopeGuard batch([this] { SignalManagerEndUpdate(); });

  HookTrace(QStringLiteral("firm filter"));
  // The firm value and the lower level firms of an earlier session are dropped before the tool bar
  // is shown. FirmAcceptedForFilter reads that list, so for a user who is not an administrator it
  // starts by accepting no firm.
  fFirmFilter->SetValue(rtl::Variant());
  fLowerLevelFirms->clear();
  const bool admin = IsAdministrator();
  // Enabled and visible are separate here. A user with ibClearingFirmFilter who is not an
  // administrator gets the filter enabled but its tool bar hidden; an administrator gets both.
  const bool firmFilterEnabled = admin || fGUIBehaviour.Contains(foundation::ibClearingFirmFilter);
  FirmFilterToolbar->setVisible(admin);
  FirmFilterToolbar->setEnabled(firmFilterEnabled);
  fToolbarManager->SetVisible(FirmFilterToolbar, admin);

  HookTrace(QStringLiteral("firm lookup"));
  if (firmFilterEnabled) {
    if (foundation::THBProfile* profile = HBProfile())
      profile->FirmFilterList().SetEnabled(profile->FirmFilterList().Count() > 0);
  }

  HookTrace(QStringLiteral("schedule"));
  if (admin && fIvraManager) {
    // Only administrators get the schedule. The manager is handed the table object right after the
    // request, without a completion callback.
    fIvraManager->LoadTable(QStringLiteral("SYS_SCHEDULE"), nullptr, true, {}, marketdata::tltLoad, 0);
    fScheduleManager->SetTable(StoreTable(fMainStore.get(), QStringLiteral("SYS_SCHEDULE")));
  }

  // The table actions of every action list, as the user's role may open
  // them; before the desktop's market applies the permissions to the menus.
  QList<QAction*> tableActions;
  for (int i = 0; FActionLists && i < FActionLists->Count(); ++i) tableActions += FActionLists->Item(i)->Actions();
  FillTableMenu(*TableMenu, tableActions, foundation::AccessManager().UserRole());
  fActionStates.SetUserRole(foundation::AccessManager().UserRole());

  HookTrace(QStringLiteral("caption"));
  UpdateCaption(true);

  HookTrace(QStringLiteral("data handlers"));
  InitializeDataHandlers(fIvraManager.get(), fMainStore.get());
  // Fills fSecCols. Until this has run the columns are null, and the security marks, the
  // highlighting and the board totals in SecuritiesRecordChanged are skipped for incoming rows.
  PrepareDrawing();

  HookTrace(QStringLiteral("broadcast messages"));
  // Making the broadcast messages' table available is the message module's.

  HookTrace(QStringLiteral("profile values"));
  // SessionClosed hid this bar. It is shown again and the defaults are updated before
  // LoadProfileValues restores the saved desktop, so the user's own arrangement is applied last.
  SheetsToolbar->show();
  fToolbarManager->SetVisible(SheetsToolbar, true);
  fToolbarManager->UpdateDefaults();
  LoadProfileValues();

  HookTrace(QStringLiteral("validation"));
  if (fIvraManager) {
    // The rules file is read once the rules' lookups (boards, securities)
    // are there, which is when the load completes.
    connection::TIvraManager* facade = fIvraManager.get();
    fIvraManager->LoadTable(
        QStringLiteral("SYS_VALIDATION"), nullptr, true,
        [facade](void*, marketdata::TZarelParamedJob*) {
          // The validator may be absent or of another class; the cast then gives null and no
          // session rules are opened.
          if (auto* validation = dynamic_cast<transactions::TValidationManager*>(facade->Validator()))
            validation->SessionRulesOpened();
        },
        marketdata::tltLoad, 0);
  }

  HookTrace(QStringLiteral("signals tool bar"));
  SignalsToolbar->show();
  fToolbarManager->SetVisible(SignalsToolbar, true);
  for (const char* name : {"DesktopSave", "DesktopLoad"})
    if (QAction* a = MainAction(QString::fromLatin1(name))) a->setVisible(true);

  HookTrace(QStringLiteral("update reminder"));
  connection::TZynClient* hb = fIvraManager ? fIvraManager->Principal() : nullptr;
  // An outdated client gets a reminder event and an immediate message, and the flag makes
  // SessionTimer repeat the reminder. The counter starts at 0, so the first repeat comes a full
  // interval after opening.
  if (hb && !hb->UpToDate()) {
    if (auto* reminder = qobject_cast<controls::TVyxBrowseAction*>(MainAction(QStringLiteral("UpdateReminder"))))
      fSignalManager->AppendEvent(reminder, foundation::csJustText, nullptr, -1, foundation::spAfter, true);
    foundation::PostMessage(this, kMsgUpdateReminder, 0, 0);
    fApplicationOutDated = true;
    fUpdateReminderCount = 0;
  }

  HookTrace(QStringLiteral("clearing notice"));
  if (fIvraManager && fIvraManager->MultiConnectRequired()) {
    connection::TZynClient* re = fIvraManager->Secondary();
    // The notice is posted when a second connection is required but its client is missing, is not
    // configured or has failed for good. One of the three is enough.
    if (!re || !fIvraManager->IsSecondaryConfigured() || re->FatalError())
      foundation::PostMessage(this, kMsgClearingNotice, 0, 0);
  }

  HookTrace(QStringLiteral("signal tables"));
  // Closed before the tables are loaded, so the signals set up above are already in effect when
  // the first table arrives.
  SignalManagerEndUpdate();
  LoadSignalTables();
}

void TfmBaseMain::SessionClosed(bool) {
  fApplicationOutDated = false;
  if (auto* reminder = qobject_cast<controls::TVyxBrowseAction*>(MainAction(QStringLiteral("UpdateReminder"))))
    if (fSignalManager) fSignalManager->DeleteEvent(reminder);
  // Saved before anything is cleared. After ClearSessionDesktop there would be no session desktop
  // left to store, and after fValueSets->Clear() further down the sets would be written empty.
  SaveProfileValues();
  // Stays raised until AfterSessionClosed, so code that runs in between can tell a closing session
  // from an open one.
  fSessionClosing = true;
  ClearSessionDesktop(fSessionGood, true, true);
  UpdateCaption(false);
  SessionClosedState();
  for (const char* name : {"DesktopSave", "DesktopLoad"})
    if (QAction* a = MainAction(QString::fromLatin1(name))) a->setVisible(false);
  ResetAppearance();
  if (fValueSets) fValueSets->Clear();
  // The bars that belong to a session are hidden directly, after ResetAppearance has put the tool
  // bars back to their defaults; the other order could show them again.
  for (QToolBar* bar : std::initializer_list<QToolBar*>{ChartsToolbar, OztToolbar, SheetsToolbar, SignalsToolbar,
                                                        FirmFilterToolbar, SecFinderToolbar})
    bar->hide();
  eSecFinder->clear();
  if (fNotUrgentBCMessages) fNotUrgentBCMessages->clear();
  if (auto* firm = qobject_cast<QLineEdit*>(lcFirmFilter)) firm->clear();
}

void TfmBaseMain::CancelOperations() {}

void TfmBaseMain::SessionOnline(bool Online, bool Abnormal) {
  if (fBrdMgr) fBrdMgr->Broadcast(new marketdata::TZarelSessionOnlineBroadcast(Online, Abnormal), true);
}

bool TfmBaseMain::AdminMightTrade() { return false; }

void TfmBaseMain::PrepareDrawing() {
  // The name is resolved the same way as in InitializeDataHandlers, so these columns belong to the
  // table whose changes are observed. A catalogue action that names another table moves both
  // together.
  table::TVyxTable* secs = StoreTable(fMainStore.get(), ActionTable("Secs", "SECURITIES"));
  fSecCols.LastChange = TableColumn(secs, "LASTCHANGE");
  fSecCols.SecBoard = TableColumn(secs, "SECBOARD");
  fSecCols.SecCode = TableColumn(secs, "SECCODE");
  fSecCols.ValToday = TableColumn(secs, "VALTODAY");
  fSecCols.CrossRate = TableColumn(secs, "CROSSRATE");
  fSecCols.CurrencyID = TableColumn(secs, "CURRENCYID");
  fSecCols.CheckMark = TableColumn(secs, "SYS_CHECKMARK");
  fSecCols.Boards = StoreTable(fMainStore.get(), QStringLiteral("BOARDS"));
  fSecCols.BoardId = TableColumn(fSecCols.Boards, "BOARDID");
  fSecCols.BoardValToday = TableColumn(fSecCols.Boards, "VALTODAY");
  if (fBrdMgr) fBrdMgr->Broadcast(new foundation::TBroadcast(foundation::irPrepareDrawing), true);
}

void TfmBaseMain::SessionClosedState() {}

void TfmBaseMain::RenewSecurityMark(table::TVyxRecord* Row) {
  // Without the mark column there is nowhere to write, so the row is left alone.
  if (!Row || !fSecCols.CheckMark) return;
  const marketdata::TSecurityProperties* mark =
      fSecurityConfig && fSecCols.SecBoard && fSecCols.SecCode
          ? fSecurityConfig->Find(Row->GetDataC(fSecCols.SecBoard).ToString(),
                                  Row->GetDataC(fSecCols.SecCode).ToString())
          : nullptr;
  // A security found by board and code gets its configured mark. One without a configuration has
  // its mark set to null only if it holds one, which spares unmarked rows a needless write.
  if (mark)
    Row->SetDataC(fSecCols.CheckMark, mark->CheckMark());
  else if (!Row->GetDataC(fSecCols.CheckMark).IsNull())
    Row->SetDataC(fSecCols.CheckMark, rtl::Variant::Null());
}

void TfmBaseMain::SecuritiesRecordChanged(marketdata::TZarelMessage*, table::TVyxRecord* Row,
                                          marketdata::TUpdateReason Reason, marketdata::TUpdateMoment Moment,
                                          uint32_t ChangedFields) {
  if (!Row) return;
  const bool update = Reason == marketdata::urUpdate;
  // ChangedFields is a bit mask, and each bit opens one branch of an update: 1 the validation
  // flag, 2 the highlight, 4 the board totals. An update with mask 5 at umBefore therefore runs
  // the flag and the totals, while the highlight waits for umAfter and bit 2.
  if (update && Moment == marketdata::umBefore && (ChangedFields & 1u) && fIvraManager)
    fIvraManager->UpdateSecsValidationFlag(Row, nullptr, false);
  if (update && Moment == marketdata::umAfter && (ChangedFields & 2u) && fSecCols.LastChange && fShaderManager &&
      !Row->GetIsNullC(fSecCols.LastChange))
    fShaderManager->Highlight(Row);
  // Rows that are not updates add their full turnover once they are in, or when they come from the
  // cache. Updates are handled at umBefore, because UpdateBoardValueTotals needs the previous
  // value to work out the difference.
  if ((!update && (Moment == marketdata::umAfter || Moment == marketdata::umCache)) ||
      (update && Moment == marketdata::umBefore && (ChangedFields & 4u)))
    UpdateBoardValueTotals(Row, update);
  // The mark is written before the row goes in, so it is there when the row first appears. Updates
  // do not renew it.
  if (!update && (Moment == marketdata::umBefore || Moment == marketdata::umCache)) RenewSecurityMark(Row);
  if (!update && Moment == marketdata::umBefore && fMainStore) {
    marketdata::TSecuritiesTable secs(fMainStore.get(), Row->Table(), true);
    secs.UpdateLotSize(Row);
  }
}

void TfmBaseMain::UpdateBoardValueTotals(table::TVyxRecord* Row, bool Update) {
  // All five columns and tables are needed, and a store that lacks one gets no totals. CrossRate
  // and CurrencyID are not in this list because the rate can do without them.
  if (!Row || !fSecCols.ValToday || !fSecCols.SecBoard || !fSecCols.Boards || !fSecCols.BoardId ||
      !fSecCols.BoardValToday)
    return;
  const rtl::Variant now = Row->GetDataC(fSecCols.ValToday);
  if (now.IsNull() || now.IsEmpty()) return;
  int64_t d = now.ToInt64();
  // For an update only the growth counts. Turnover going from 1000 to 1500 gives d = 500, and at a
  // rate of 2 the board total rises by 1000. A new row with 1500 counts in full and adds 3000.
  if (Update) {
    const rtl::Variant old = Row->GetOldC(fSecCols.ValToday);
    if (!old.IsNull() && !old.IsEmpty()) d -= old.ToInt64();
  }
  // A value that stays equal or falls changes nothing, so the board total only grows through this
  // method.
  if (d <= 0) return;
  double rate = 1;
  const rtl::Variant cross = fSecCols.CrossRate ? Row->GetDataC(fSecCols.CrossRate) : rtl::Variant::Null();
  // A filled cross rate is used as it stands. Otherwise the rate comes from the currency table and
  // is written back to the row, so the next change of the same row needs no lookup. With neither
  // column the rate stays 1.
  if (fSecCols.CrossRate && !cross.IsNull() && !cross.IsEmpty()) {
    rate = cross.ToDouble();
  } else if (fSecCols.CurrencyID) {
    marketdata::TCurrencyTable currencies(fMainStore.get(), nullptr, true);
    rate = currencies.GetRate(Row->GetDataC(fSecCols.CurrencyID));
    if (fSecCols.CrossRate) Row->SetDataC(fSecCols.CrossRate, rate);
  }
  table::TVyxTableRecordList* rows = fSecCols.Boards->Records();
  for (int i = 0; i < rows->Count(); ++i) {
    table::TVyxRecord* boardRow = rows->GetRecord(i);
    // The security's board is matched against the board's id. Only the first matching row is
    // changed and the loop ends there; if none matches, the turnover is not added anywhere.
    if (!boardRow->SameValueC(fSecCols.BoardId, Row, fSecCols.SecBoard)) continue;
    const rtl::Variant total = boardRow->GetDataC(fSecCols.BoardValToday);
    // An empty total counts as 0, so the first security of a board starts the sum.
    const double before = total.IsNull() || total.IsEmpty() ? 0.0 : total.ToDouble();
    boardRow->Edit();
    boardRow->SetDataC(fSecCols.BoardValToday, before + static_cast<double>(d) * rate);
    boardRow->Post();
    break;
  }
}

void TfmBaseMain::RegisterValueSets(marketdata::TValueSets* Sets) {
  if (!Sets) return;
  auto consts = [](const char* Key, const char* Default) {
    return foundation::Translator().Translate(QStringLiteral("Consts"), QString::fromLatin1(Key),
                                              QString::fromLatin1(Default));
  };
  Sets->Add(std::make_unique<marketdata::TValueSet>(marketdata::vstSecs, consts("ValueSetSecs", "Security"),
                                                    ActionTable("Secs", "SECURITIES"), QStringLiteral("SECCODE"),
                                                    QStringLiteral("SHORTNAME"), QStringLiteral("SHORTNAME,SECCODE"),
                                                    QString(), true));
  foundation::TAccessManager& access = foundation::AccessManager();
  // Only traders get a set of counterparties. The mask is widened to 64 bits before it is
  // formatted into the filter, because as a signed 32-bit number all bits set would read as -1.
  if (InGroup("Traders"))
    Sets->Add(std::make_unique<marketdata::TValueSet>(
        marketdata::vstFirms, consts("ValueSetFirms", "Counterparty"), QStringLiteral("FIRMS"),
        QStringLiteral("FIRMID"), QStringLiteral("FIRMNAME"), QStringLiteral("FIRMNAME,FIRMID"),
        rtl::Format("TYPE & %d != 0", static_cast<int64_t>(kDefaultCpFirmTypeMask)), true));
  const bool currency = SessionMarkets().Contains(table::mktCurrency);
  const bool clientCodes =
      fIvraManager && fIvraManager->Market() && fIvraManager->Market()->Options().Contains(marketdata::mmoClientCode);
  // On a currency market without client codes registration ends here, so only securities and, for
  // traders, counterparties are offered. The sets below are registered on other markets, or on a
  // currency market that has client codes.
  if (currency && !clientCodes) return;
  // A set is registered only if its table is in the main store, so this method has to run after
  // the store has been filled with its tables.
  auto has = [this](const char* Name) { return StoreTable(fMainStore.get(), QString::fromLatin1(Name)) != nullptr; };
  if (has("SETTLECODES"))
    Sets->Add(std::make_unique<marketdata::TValueSet>(
        marketdata::vstSettleCodes, consts("ValueSetSettleCodes", "SettleCode"), QStringLiteral("SETTLECODES"),
        QStringLiteral("SETTLECODE"), QStringLiteral("SETTLECODE"),
        QStringLiteral("SETTLECODE,SETTLEDATE,SETTLEDATE2"), QString(), true));
  if (has("TRDACC"))
    Sets->Add(std::make_unique<marketdata::TValueSet>(marketdata::vstTrdAccs, consts("ValueSetTrdAccs", "Account"),
                                                      QStringLiteral("TRDACC"), QStringLiteral("TRDACCID"),
                                                      QStringLiteral("TRDACCID"), QStringLiteral("TRDACCID"),
                                                      QString(), true));
  if (has("CLIENTCODES") && access.FirmKind() != foundation::fkCorporate)
    Sets->Add(std::make_unique<marketdata::TValueSet>(
        marketdata::vstClientCodes, consts("ValueSetClients", "Client"), QStringLiteral("CLIENTCODES"),
        QStringLiteral("CLIENTCODE"), QStringLiteral("CLIENTCODE,DETAILS"), QStringLiteral("CLIENTCODE,DETAILS"),
        QString(), true));
}

void TfmBaseMain::ApplyActionPermissions(const QString* UserRole, table::TVyxMarketTypes Markets,
                                         uint32_t OrderMethods) {
  const bool enabled = FacadeOnline() || fOfflineMode;
  foundation::TAccessManager& access = foundation::AccessManager();
  // Only actions the access manager calls sensitive are touched; the others keep their visibility.
  // When neither online nor offline mode holds, sensitive actions are hidden whatever the rights
  // say. A null UserRole selects the check that takes no role.
  if (FActionLists)
    for (int i = 0; i < FActionLists->Count(); ++i)
      for (QAction* action : FActionLists->Item(i)->Actions())
        if (access.Sensitive(action))
          action->setVisible(enabled && (UserRole ? access.Accessible(action, *UserRole, Markets, OrderMethods)
                                                  : access.Accessible(action, Markets, OrderMethods)));
  // The catalogue's role limits hold whatever the rights say.
  fActionStates.HideForeignRoles();
  fActionStates.RightsApplied();
  if (fBrdMgr) fBrdMgr->Broadcast(new foundation::TGrantActionPermissionsBroadcast(enabled), true);
  // Runs after the rights, the role limits and the broadcast, since it reads the visibility they
  // leave behind. A menu with nothing but separators and hidden items is hidden itself, and one
  // visible item brings it back.
  for (QAction* menu : MainMenu->actions())
    if (QMenu* sub = menu->menu()) {
      bool visibleItem = false;
      for (QAction* item : sub->actions()) visibleItem = visibleItem || (item->isVisible() && !item->isSeparator());
      menu->setVisible(visibleItem);
    }
  // These lines only hide, so they must follow the loop above, which could make the same menus
  // visible again. Members of Admins lose the action menu and everyone else loses the
  // administrator's menu.
  if (!fGUIBehaviour.Contains(foundation::ibControlActionsMenu) && UserRole) {
    if (InGroup("Admins"))
      ActionMenu->menuAction()->setVisible(false);
    else
      AdminMenu->menuAction()->setVisible(false);
  }
  if (UserRole) {
    foundation::THBProfile* profile = HBProfile();
    // The two table menus are alternatives: the profile setting or membership of the group picks
    // the classic one, and the other is hidden. The chosen menu keeps the visibility that the loop
    // gave it.
    const bool classic = (profile && profile->SimpleTablesMenu) || InGroup("ClassicTableMenu");
    (classic ? TableMenu : ClassicTableMenu)->menuAction()->setVisible(false);
  }
  bool statusItems = false;
  for (QAction* item : StatusPanelMenu->actions()) statusItems = statusItems || item->isVisible();
  // Without a visible item the clock offers no context menu, which avoids opening an empty one.
  SysTime->setContextMenuPolicy(statusItems ? Qt::ActionsContextMenu : Qt::NoContextMenu);
}

void TfmBaseMain::UpdateOrderMethods() { ApplyPermissionsForMarket(true); }

void TfmBaseMain::ApplyPermissionsForMarket(bool Always) {
  // An empty LastRole means no role has been recorded yet, so an unforced call, such as the one
  // from SettingsChanged, does nothing. UpdateOrderMethods forces the pass.
  if (!Always && LastRole.isEmpty()) return;
  table::TVyxMarketTypes markets;
  markets.Include(LastMarket);
  // The session's order methods are not read yet: every method counts as
  // offered, as ActionAccessible counts them.
  ApplyActionPermissions(&LastRole, markets, ~uint32_t(0));
}

void TfmBaseMain::SetupOptions() {
  if (fBrdMgr) fBrdMgr->Broadcast(new foundation::TSetupOptionsBroadcast(false), true);
  if (auto* tradeTime = qobject_cast<controls::TVyxBrowseAction*>(MainAction(QStringLiteral("TradeTime")))) {
    table::TVyxBrowseOptions options = tradeTime->Options();
    // The options are copied, changed and set back, so those already on the action are kept.
    // Selecting several rows is given only to users who may reset times; the others get row
    // highlighting instead.
    if (ActionAccessible(MainAction(QStringLiteral("AdminTimeReset"))))
      options.Include(table::boMultiSelect);
    else
      options.Include(table::boRowHilight);
    tradeTime->SetOptions(options);
  }
}

void TfmBaseMain::ApplyFirmFilter() {
  const QString value = fFirmFilter->Value().IsNull() || fFirmFilter->Value().IsEmpty()
                            ? QString()
                            : fFirmFilter->Value().ToString();
  // The text is set only if it differs, since QLineEdit::setText also moves the cursor and drops
  // the undo history of a user who is typing.
  if (auto* lookup = qobject_cast<QLineEdit*>(lcFirmFilter))
    if (lookup->text() != value) lookup->setText(value);
  // An empty value cannot filter, so the filter is switched off before the button below takes its
  // checked state from it.
  if (value.isEmpty()) fFirmFilter->SetEnabled(false);
  FirmApply->setChecked(fFirmFilter->Enabled());
  FirmApply->setEnabled(!value.isEmpty());
  FirmLowerLevel->setChecked(false);
  // Usable only while a value is present and the filter is on. The lower level choice is cleared
  // on each call, so it has to be made again after the filter changes.
  FirmLowerLevel->setEnabled(FirmApply->isEnabled() && FirmApply->isChecked());
  if (fFirmMaster && fFirmMaster->Filter()) {
    table::TVyxFilter* filter = fFirmMaster->Filter();
    filter->EnterChanges();
    // The guard closes the change bracket even if setting the parameters throws. The filter
    // becomes active only if the parameters leave it filled.
    const rtl::ScopeGuard leave([filter] { filter->LeaveChanges(); });
    filter->SetParams(fFirmFilterOwner.get());
    filter->SetActive(filter->Filled());
  }
}

void TfmBaseMain::GetFirmLookupFields(QString& Order, QString& ListFields) {
  foundation::THBProfile* profile = HBProfile();
  const bool names = profile && profile->NamesInsteadOfIds;
  const bool shortIds = profile && profile->ShortFirmID;
  // The order field is also the first of the list fields in all four cases. With names off and
  // short ids on, for example, the order is FIRMCODE and the list is "FIRMCODE;FIRMNAME".
  if (!names) {
    Order = shortIds ? QStringLiteral("FIRMCODE") : QStringLiteral("FIRMID");
    ListFields = shortIds ? QStringLiteral("FIRMCODE;FIRMNAME") : QStringLiteral("FIRMID;FIRMNAME");
  } else {
    Order = QStringLiteral("FIRMNAME");
    ListFields = shortIds ? QStringLiteral("FIRMNAME;FIRMCODE") : QStringLiteral("FIRMNAME;FIRMID");
  }
}

void TfmBaseMain::ApplyBankAccFilter() {}

bool TfmBaseMain::FirmAcceptedForFilter(table::TVyxRecord* Row) {
  if (!Row) return false;
  // Administrators see all firms. Other users see only those in fLowerLevelFirms, so an empty or
  // missing list hides every row from them.
  if (IsAdministrator()) return true;
  return fLowerLevelFirms && fLowerLevelFirms->contains(Row->GetDataN(QStringLiteral("FIRMID")).ToString());
}

QString TfmBaseMain::GetBankAccFilter() { return {}; }

void TfmBaseMain::SessionTimer(int Tick) {
  connection::TZynClient* hb = fIvraManager ? fIvraManager->Principal() : nullptr;
  const bool online = fIvraManager && fIvraManager->State() == marketdata::mcsConnected && fIvraManager->Market();
  if (online) {
    // Closes a batch that may still be open before the signal menu is refreshed.
    SignalManagerEndUpdate();
    if (fSignalManager) fSignalManager->UpdateMenu(false);
    if (fApplicationOutDated) {
      ++fUpdateReminderCount;
      // The counter is raised first and then compared, so the reminder falls on the tick after the
      // limit: with a limit of 3 it would come on the fourth tick and then start again from 0.
      if (fUpdateReminderCount > kUpdateReminderTicks) {
        fUpdateReminderCount = 0;
        ++fUpdateRemindersSignalled;
        // When the client has reminders turned off, the counter and the signalled count still
        // advance; only the event itself is withheld.
        if (hb && !hb->UpdateReminderOff())
          if (auto* reminder =
                  qobject_cast<controls::TVyxBrowseAction*>(MainAction(QStringLiteral("UpdateReminder")))) {
            // The earlier reminder is removed before the new one is signalled, so repeats do not
            // pile up.
            fSignalManager->RemoveEvent(reminder, nullptr, true);
            fSignalManager->SignalEvent(reminder, nullptr, false);
          }
      }
    }
  }
  if (fBrdMgr) fBrdMgr->Broadcast(new connection::TZarelSessionTimerBroadcast(online), true);
  // The schedule clock is set on every second tick only, and a time of 0 is treated as no time
  // known and not passed on.
  if (Tick % 2 == 0 && fScheduleManager) {
    const rtl::TDateTime now = SystemDateTime();
    if (now != 0) fScheduleManager->SetClock(now);
  }
  SecondaryState->setVisible(fIvraManager && fIvraManager->MultiConnected());
}

void TfmBaseMain::SetupSignals(bool AllowResignal) {
  foundation::THBProfile* profile = HBProfile();
  foundation::TSignalItemSettings* messages = profile ? profile->SignalSettings().SignalBCMsgs : nullptr;
  auto* action = qobject_cast<controls::TVyxBrowseAction*>(MainAction(QStringLiteral("BCMessages")));
  if (messages && action && !fGUIBehaviour.Contains(foundation::ibNoBCMessages)) {
    SetupSignal(
        action, messages, nullptr,
        [this](marketdata::TZarelMessage* Sender, table::TVyxRecord* Row, marketdata::TUpdateReason Reason,
               marketdata::TUpdateMoment Moment, uint32_t Changed) { BCMessagesUpdated(Sender, Row, Reason, Moment, Changed); },
        AllowResignal, 10, foundation::spNone);
    // When the message signal is switched off, messages already collected for it are dropped, so
    // they do not turn up when it is switched on again.
    if ((!messages->Visible || !messages->Enabled) && fNotUrgentBCMessages) fNotUrgentBCMessages->clear();
  }
  if (fBrdMgr) fBrdMgr->Broadcast(new foundation::TSetupSignalsBroadcast(AllowResignal), true);
}

void TfmBaseMain::LoadSignalTables() {
  if (fBrdMgr) fBrdMgr->Broadcast(new foundation::TBroadcast(foundation::irLoadSignalTables), true);
}

void TfmBaseMain::SettingsChanged(QDialog*) {
  if (foundation::THBProfile* profile = HBProfile()) {
    if (fIvraManager) fIvraManager->SetRefreshInterval(profile->RefreshInterval);
    // The setting and the group decide together, as in ApplyActionPermissions, but here both menus
    // are set, because a change of setting has to bring back the one hidden before.
    const bool classic = profile->SimpleTablesMenu || InGroup("ClassicTableMenu");
    ClassicTableMenu->menuAction()->setVisible(classic);
    TableMenu->menuAction()->setVisible(!classic);
    UpdateCaption(fSessionOpened);
    // The children are refreshed only if the way firms are shown has changed. The new values are
    // stored first, so the next change is compared with them.
    if (profile->NamesInsteadOfIds != fNamesInsteadOfIds || profile->ShortFirmID != fShortFirmIDs) {
      FirmReordering = true;
      fNamesInsteadOfIds = profile->NamesInsteadOfIds;
      fShortFirmIDs = profile->ShortFirmID;
      FirmReordering = false;
      if (fMDIManager) fMDIManager->UpdateChildren();
    }
    SignalManagerBeginUpdate();
    // Called with true here, where InitializeDataHandlers passes false at session start. The batch
    // around it gathers the signal changes and the table loads into one update.
    SetupSignals(true);
    LoadSignalTables();
    SignalManagerEndUpdate();
  }
  ApplyPermissionsForMarket(false);
  ClearGlobalSettingsNode();
  NotifySettingsChanged();
  OfflineFolderSettingChanged();
}

void TfmBaseMain::ValidateWobkParams(QAction* Action, table::TVyxParams* Params) {
  // Only this one action is adjusted; others keep their parameters. STATUS is looked up first, so
  // Delete is not called for a parameter that is not there.
  if (!Action || !Params || Action->objectName() != QLatin1String("ReceivedNegdeals")) return;
  if (Params->Find(QStringLiteral("STATUS"))) Params->Delete(QStringLiteral("STATUS"));
}

void TfmBaseMain::GetOrderPackets(transactions::TOrderPacketManager* PacketManager) {
  // Emptied first, so the kinds added by an earlier call are not listed twice. The caller must
  // pass a manager, as it is used without a check.
  PacketManager->Clear();
  // The feature modules add their own kinds.
  if (fBrdMgr) fBrdMgr->Broadcast(new marketdata::TGetOrderPacketsBroadcast(PacketManager), true);
}
void TfmBaseMain::CalculateOrderPacketProvision() {}
void TfmBaseMain::PrepareLookupFilter() {}

// ---- The second group of overridables ----

void TfmBaseMain::UpdateModeStatus(QString& Text) {
  // Cleared first, so a closed session or a test version leaves an empty text. An offline session
  // on production data reads as the ProdData text followed by the OfflineMode text, with the
  // DemoMode text between them in demo mode.
  Text.clear();
  // A session kept offline after a lost server counts as open.
  if ((!fSessionOpened && !fOfflineMode) || foundation::IsTestVersion()) return;
  Text = foundation::ConstText(ServerTestData() ? QStringLiteral("TestData") : QStringLiteral("ProdData"));
  if (foundation::IsDemoMode()) Text += foundation::ConstText(QStringLiteral("DemoMode"));
  if (fOfflineMode) Text += foundation::ConstText(QStringLiteral("OfflineMode"));
}

void TfmBaseMain::ResetAppearance() {
  if (fToolbarManager) fToolbarManager->ResetToDefault(table::mktAnything);
  for (foundation::TZarelCustomScheme* scheme : fSchemeObjects) {
    // Recalling the scheme is not a change made by the user, so its modified flag is lowered
    // afterwards.
    scheme->Recall();
    scheme->SetModified(false);
  }
  QPalette p = palette();
  // The colour is given as alpha, red, green, blue: opaque, with 245 in each channel. The default
  // sheet and the MDI manager get the same value below, so the three have to be changed together.
  p.setColor(QPalette::Window, QColor::fromRgba(0xFFF5F5F5));
  setPalette(p);
  if (DefaultSheet) DefaultSheet->setPalette(p);
  if (fMDIManager) fMDIManager->SetColor(0xFFF5F5F5u);
}

void TfmBaseMain::RegisterToolbars() {
  auto reg = [this](forms::TTBXToolbar* Bar, bool Customizable, bool Visible) {
    // The bar's caption is read here, so a bar has to be created before it is registered.
    fToolbarManager->Register(Bar, Bar->Caption, Customizable, Visible);
  };
  reg(StatusToolbar, true, true);
  reg(StandardToolbar, true, true);
  reg(SheetsToolbar, false, true);
  reg(SignalsToolbar, false, true);
  if (!fGUIBehaviour.Contains(foundation::ibNoChartsToolbar)) reg(ChartsToolbar, false, false);
  reg(FirmFilterToolbar, false, true);
  if (fGUIBehaviour.Contains(foundation::ibSecFinderToolbar)) reg(SecFinderToolbar, false, true);
}

void TfmBaseMain::RegisterSchemes() {
  *fSchemes << QStringLiteral("Browse") << QStringLiteral("Entry");
  // The scheme names and the scheme objects are added in the same order, so one index fits both
  // lists; a new scheme has to go into both at the same place.
  fSchemeObjects << fBrowseScheme << fEntryScheme;
}

void TfmBaseMain::ToolbarsHook() {}
void TfmBaseMain::AfterLoadedHook() {}

void TfmBaseMain::ClearGlobalSettingsNode() {}

namespace {
// Without a profile this returns an empty node, which callers test or pass on rather than read
// from.
rtl::XmlNode ProfileRoot() {
  foundation::THBProfile* profile = HBProfile();
  return profile ? profile->Document().DocumentElement() : rtl::XmlNode();
}
}  // namespace

// The modules keep their values under the profile's root; the desktop lives
// in the user's layouts storage ("layout.xml") and the value sets in the data
// sets storage ("datasets.xml"). Snapping is not stored yet, so nothing here
// empties the root; the key map keeps its own element "KeyMap".
void TfmBaseMain::LoadProfileValues() {
  // The marks are loaded before the desktop is restored, so that windows opened by it can already
  // find them.
  LoadSecurityMarks(ProfileRoot());
  if (fBrdMgr)
    fBrdMgr->Broadcast(new foundation::TOperateProfileValuesBroadcast(ProfileRoot(), foundation::pvLoad), true);
  RestoreDesktop(true);
  LoadValueSets(true);
  if (fKeyMapManager) {
    const rtl::XmlNode root = ProfileRoot();
    // If the root or its KeyMap element is missing, the key map is still loaded, from an empty
    // node, so the manager gets its call in either case.
    fKeyMapManager->Load(root ? root.FirstChild(QStringLiteral("KeyMap")) : rtl::XmlNode());
  }
}

void TfmBaseMain::SaveProfileValues() {
  // An offline session's desktop belongs to its folder, not to the profile.
  if (!fWantOffline) SaveSessionDesktop();
  // Sets never read from a storage have none and write nothing.
  if (fValueSets && !fValueSets->StorageReadOnly()) fValueSets->SaveToStorage();
  // EnsureElement supplies the KeyMap element for a profile that has none yet. Without a root
  // nothing is written.
  if (const rtl::XmlNode root = ProfileRoot(); root && fKeyMapManager)
    fKeyMapManager->Save(root.EnsureElement(QStringLiteral("KeyMap")));
  // The security configuration ends with the session; from here RenewSecurityMark finds none until
  // LoadProfileValues reads the marks again.
  fSecurityConfig.reset();
  if (fBrdMgr)
    fBrdMgr->Broadcast(new foundation::TOperateProfileValuesBroadcast(ProfileRoot(), foundation::pvSave), true);
}

bool TfmBaseMain::FinderAccepts(table::TVyxRecord* Row) {
  // The finder is limited only when the value sets come from a read-only storage. Whatever is
  // missing on the way (the set, its list or the column) accepts the row, so an incomplete setup
  // shows too much rather than nothing.
  if (!fValueSets || !fValueSets->StorageReadOnly()) return true;
  marketdata::TValueSet* secs = fValueSets->GetSet(marketdata::vstSecs);
  if (!secs) return true;
  marketdata::TValueList* list = secs->WholeList();
  if (!list || list->Empty() || !cFinderSecCode) return true;
  return list->Contains(Row->GetDataC(cFinderSecCode).ToString());
}

bool TfmBaseMain::SearchResultAccepts(table::TVyxRecord* Row) {
  if (!fValueSets || !fValueSets->StorageReadOnly()) return true;
  marketdata::TValueSet* secs = fValueSets->GetSet(marketdata::vstSecs);
  if (!secs || !cSearchSecBoard || !cSearchSecCode) return true;
  // Unlike FinderAccepts, which uses the whole list, this takes the list of the row's own board. A
  // code listed for one board is still refused on another whose list is filled but lacks it, while
  // a board with an empty list accepts all codes.
  marketdata::TValueList* list = secs->GetList(Row->GetDataC(cSearchSecBoard).ToString());
  if (!list || list->Empty()) return true;
  return list->Contains(Row->GetDataC(cSearchSecCode).ToString());
}

}  // namespace shell
