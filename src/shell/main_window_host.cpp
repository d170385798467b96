// The main window at run time: the interfaces it answers (modules, desktop
// manager, signal manager, windows, dialogs), the update timer and clock,
// the caption, closing, the posted messages and the application's exception
// and action hooks.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>

#include "connection/dialogs/splash_form.h"
#include "connection/dialogs/status_indicator.h"
#include "connection/library/job_runner.h"
#include "connection/session/client.h"
#include "connection/session/facade.h"
#include "controls/actions/context_action.h"
#include "controls/actions/display_actions.h"
#include "table/grid_bookmarks.h"
#include "table_actions/action_group.h"
#include "controls/tablegrid/grid_styles.h"
#include "forms/application.h"
#include "shell/plugin_panel.h"
#include "forms/task_dialog.h"
#include "foundation/style/color_schemes.h"
#include "forms/toolbar_classes.h"
#include "foundation/application/broadcasts.h"
#include "foundation/rights/access_manager.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/settings/global_settings.h"
#include "foundation/settings/settings_manager.h"
#include "foundation/settings/user_profile.h"
#include "foundation/tables/change_highlighter.h"
#include "foundation/telemetry/usage_telemetry.h"
#include "foundation/text/message_catalogue.h"
#include "foundation/text/translator.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/table_kinds.h"
#include "marketdata/library/zyn_error.h"
#include "rtl/command_line.h"
#include "rtl/date_time.h"
#include "rtl/format.h"
#include "rtl/format_settings.h"
#include "shell/main_actions.h"
#include "shell/main_window.h"
#include "rtl/scope_guard.h"
#include "shell/open_window.h"
#include "table/params.h"
#include "table/table.h"
#include "table_actions/context.h"
#include "windows/base_child.h"
#include "windows/signals.h"

namespace shell {

// A connected session is not enough: the start-up after the connection must have reached
// isInitialized too, so actions stay off while the tables are still being prepared.
bool TfmBaseMain::FacadeOnline() const {
  return fIvraManager && fIvraManager->State() == marketdata::mcsConnected && fInitState == isInitialized;
}

table::TVyxMarketTypes TfmBaseMain::SessionMarkets() const {
  // Callers get an empty set both without a session object and when MarketType raises, so asking
  // during start-up does not throw EZynError at them.
  if (!fIvraManager) return {};
  try {
    return fIvraManager->MarketType();
  } catch (const marketdata::EZynError&) {
    // No session has told its market types yet.
    return {};
  }
}

bool TfmBaseMain::ServerTestData() { return connection::ServerHasTestData().load(); }

// ---- Properties ----

table::IProgressIndicator* TfmBaseMain::ProgressIndicator() const { return fStatusIndicator.get(); }

table::IVyxDisplay* TfmBaseMain::ActiveDisplay() { return ActiveBrowser(); }

// ---- IActionsModuleHost ----

void TfmBaseMain::ModuleActionUpdate(QAction* Action, const foundation::TActionEnabledFunc& EnabledFunc,
                                     bool& Handled) {
  // An action of another class leaves Handled untouched, which tells the caller that nothing was
  // decided here.
  auto* context = qobject_cast<controls::TVyxContextAction*>(Action);
  if (!context) return;
  bool applicable = false;
  if (context->isVisible()) {
    bool decided = false;
    // The answer of EnabledFunc counts only if it also sets decided. Otherwise the session rule
    // below overwrites applicable, whatever the function returned.
    if (EnabledFunc) applicable = EnabledFunc(context, decided);
    if (!decided) {
      // Inside UpdateActions the two session answers come from fPassSession, so one pass judges
      // its actions by the same state. Outside a pass they are asked afresh.
      const bool online = fPassSession.Valid ? fPassSession.Online : FacadeOnline();
      const bool offline = fOfflineMode && fOfflineActions && fOfflineActions->contains(Action);
      const bool noJobs =
          fPassSession.Valid ? fPassSession.NoJobs : fIvraManager && fIvraManager->PendingJobCount() == 0;
      // Pending work blocks both routes: online with one job waiting gives (true || false) &&
      // false, so the action is disabled. An action listed in fOfflineActions passes without a
      // connection, but it still needs the job count to be zero.
      applicable = (online || offline) && noJobs;
    }
  }
  // An applicable action with its own OnUpdate or activator is left undecided: Handled stays as it
  // was and the action's own update may still refuse. An inapplicable one is disabled here and
  // marked handled, so its own rule cannot switch it back on.
  if (applicable && (context->OnUpdate || context->Activator())) return;
  context->setEnabled(applicable);
  Handled = true;
}

bool TfmBaseMain::IsAdministrator() { return false; }

// The action is enabled when the active window shows one of the tables the action is tied to and,
// where the item demands a record, exactly one is chosen. Without an active browser it ends up
// disabled.
void TfmBaseMain::VyxExecuteActionUpdate(QObject* Sender) {
  auto* action = qobject_cast<controls::TVyxExecuteAction*>(Sender);
  if (!action) return;
  bool enabled = false;
  if (table::IVyxBrowser* browser = ActiveBrowser()) {
    const rtl::Ref<table::IVyxContext> context = browser->GetContext();
    const QString code = context ? context->GetCode() : QString();
    table::TVyxActionItems* items = action->Browsers();
    for (int i = 0; items && i < items->Count(); ++i) {
      const table::TVyxActionItem* item = items->GetItem(i);
      auto* browse = qobject_cast<controls::TVyxContextAction*>(item->Action());
      // Codes are matched without regard to case. An item whose action is missing or of another
      // class is passed over, as is one for another table.
      if (!browse || browse->Code().compare(code, Qt::CaseInsensitive) != 0) continue;
      // A window without multiple selection keeps no bookmarks: its current
      // row is the record.
      table::TVyxGridBookmarks* selection = browser->GetSelection();
      const bool oneRecord = selection ? selection->Count() == 1 : browser->GetCurrent() != nullptr;
      // With aoRequireRecord, two bookmarked rows give Count() == 2 and the item does not enable
      // the action; without the option the selection is irrelevant. A failed item does not end the
      // search, as a later one with the same code may ask for less.
      if (!item->Options().Contains(table::aoRequireRecord) || oneRecord) {
        enabled = true;
        break;
      }
    }
  }
  action->setEnabled(enabled);
}

bool TfmBaseMain::ActionAccessible(QAction* Action) {
  if (!Action) return false;
  const table::TVyxMarketTypes markets = SessionMarkets();
  // The interface description lists no order methods yet: none restricts,
  // so every method counts as offered (an empty set would refuse every
  // action that names methods).
  const uint32_t methods = ~uint32_t(0);
  return foundation::AccessManager().Accessible(Action, markets, methods);
}

table::IVyxBrowser* TfmBaseMain::ActiveBrowser() {
  if (!fMDIManager) return nullptr;
  windows::TfrBaseChild* child = fMDIManager->ActiveChild();
  // The browser interface is looked for on the child itself, so an active window that shows no
  // table yields null just as an empty desktop does. Callers have to test the result.
  return child ? dynamic_cast<table::IVyxBrowser*>(child) : nullptr;
}

foundation::ISignalManager* TfmBaseMain::SignalManager() { return fSignalManager.get(); }
foundation::IShaderManager* TfmBaseMain::ShaderManager() { return fShaderManager.get(); }
foundation::IBroadcastManager* TfmBaseMain::BroadcastManager() { return fBrdMgr.get(); }
table::TVyxStore* TfmBaseMain::MainStore() { return fMainStore.get(); }

void TfmBaseMain::UpdateStatusText(const QString& Text) {
  if (fStatusIndicator) fStatusIndicator->SetStatusText(Text);
}

void TfmBaseMain::SignalManagerBeginUpdate() {
  // The flag lets many callers open the batch while BeginUpdate runs once. ReminderFired and the
  // message handler call this for their signals and leave the closing to SignalManagerEndUpdate.
  if (fSignalManagerChanged || !fSignalManager) return;
  fSignalManager->BeginUpdate();
  fSignalManagerChanged = true;
}

void TfmBaseMain::SignalManagerEndUpdate() {
  if (!fSignalManagerChanged || !fSignalManager) return;
  // Cleared before EndUpdate, so a signal raised while the batch is being closed opens a new batch
  // instead of being taken for part of the old one.
  fSignalManagerChanged = false;
  fSignalManager->EndUpdate();
}

void TfmBaseMain::NotifySettingsChanged() {
  // The broadcast goes out first, then the desktop's windows are told, then the visible forms.
  // This window is left out of the last loop, and hidden forms are not told at all.
  if (fBrdMgr) fBrdMgr->Broadcast(new foundation::TBroadcast(foundation::irSettingsChanged), true);
  if (fMDIManager)
    for (controls::TMDIFrame* frame : fMDIManager->Frames()) NotifySettingsObserver(ChildOfFrame(frame));
  for (forms::TZarelForm* form : forms::Forms())
    if (form != this && form->isVisible()) NotifySettingsObserver(form);
}

// ---- IMDIManagerHost ----

controls::TVyxContextAction* TfmBaseMain::FindContextAction(QObject* Owner, const QString& Code) {
  if (!fBrdMgr) return nullptr;
  // Without an owner the search starts at the main window. An action found under the code but of
  // another class comes back as null.
  return qobject_cast<controls::TVyxContextAction*>(fBrdMgr->FindAction(Owner ? Owner : this, Code));
}

controls::TCustomImageList* TfmBaseMain::PageImages() { return fPageImages; }
QAction* TfmBaseMain::GoToWindowAction() { return MainAction(QStringLiteral("GoToWindow")); }
controls::TCustomImageList* TfmBaseMain::Images() { return fImages; }

// The sheet buttons follow miSheetBack: with it at position 2 the first one is at 3. Were it not
// on the toolbar, indexOf would give -1 and the result would be 0, the start of the bar.
int TfmBaseMain::FirstSheetButtonIndex() { return SheetsToolbar->actions().indexOf(miSheetBack) + 1; }

int TfmBaseMain::PageImagesCount() {
  return fStandardPageImages + static_cast<int>(fNeighbours.AdditionalSheetIcons.size());
}

// Both conversions must be given the same fStandardPageImages, the count that PageImagesCount also
// starts from; otherwise an index turned into an icon would not come back as the same index.
int TfmBaseMain::IndexToIcon(int Index) { return SheetIndexToIcon(Index, fStandardPageImages); }
int TfmBaseMain::IconToIndex(int Icon) { return SheetIconToIndex(Icon, fStandardPageImages); }

rtl::XmlNode TfmBaseMain::FindTemplate(const QString&, const QString&) { return {}; }

bool TfmBaseMain::ShowLayerCaptions() {
  foundation::THBProfile* profile = detail::HBProfile();
  // Captions are shown when there is no profile. The setter below has nowhere to keep a value in
  // that case and drops it.
  return profile ? profile->ShowLayerCaptions : true;
}

void TfmBaseMain::SetShowLayerCaptions(bool Value) {
  if (foundation::THBProfile* profile = detail::HBProfile()) profile->ShowLayerCaptions = Value;
}

// ---- ISignalManagerHost and ISystemInfo ----

rtl::TDateTime TfmBaseMain::SystemDateTime() { return fIvraManager ? fIvraManager->SystemDateTime() : 0; }

QString TfmBaseMain::SignalPrefixByAction(controls::TVyxBrowseAction* Action) {
  if (!Action) return {};
  const table::TVyxMarketType market = Action->Market();
  // An action that belongs to no particular market gets no prefix, so its signal text does not
  // begin with a bare dash.
  if (market == table::mktAnything) return {};
  return table::MarketTypeName(market) + QStringLiteral(" - ");
}

// ---- IDesktopHost ----

QAction* TfmBaseMain::MainAction(const QString& Name) {
  return fActionsList ? FindMainAction(*fActionsList, Name) : nullptr;
}

void TfmBaseMain::FirmPositionsUpdate(QObject* Sender) {
  auto* action = qobject_cast<QAction*>(Sender);
  if (!action) return;
  table::IVyxBrowser* browser = ActiveBrowser();
  action->setEnabled(IsCounterpartyFirmSelected(browser) || IsCounterpartyFirmRow(browser));
}

controls::TMDISystem& TfmBaseMain::Desktop() {
  VYX_ASSERT(fMDIManager, "the desktop exists while the main window lives");
  return *fMDIManager;
}

bool TfmBaseMain::DesktopRegular() { return fMDIManager && fMDIManager->Status() == mdiRegular; }

table::TVyxMarketType TfmBaseMain::BoardMarket(const controls::TMDIBoard* Board) {
  auto* board = dynamic_cast<const TRKBoard*>(Board);
  // A board that is not a TRKBoard, or a null one, counts as belonging to no particular market.
  return board ? board->Market() : table::mktAnything;
}

void TfmBaseMain::SwitchToMarket(table::TVyxMarketType Market) {
  if (fMDIManager) fMDIManager->SwitchToMarket(Market);
}

bool TfmBaseMain::SheetDeleted(const QString& ID) { return fMDIManager && fMDIManager->IsDeletedLayer(ID); }

// A module's default sheets join the desktop: a sheet of the same identifier
// is emptied and refilled, every other sheet stays.
void TfmBaseMain::LoadDesktopLayout(const rtl::XmlNode& Layout, windows::TLayoutMode) {
  if (fMDIManager) fMDIManager->Load(Layout, mdiReplaceExisting);
}

void TfmBaseMain::DeleteSheet(controls::TMDILayer* Sheet) {
  if (fMDIManager) fMDIManager->DeleteLayer(Sheet);
}

void TfmBaseMain::PopulateMoveToSheet(QMenu* Menu, controls::TMDIFrame* Frame) {
  if (fMDIManager) fMDIManager->PopulateMoveToLayerMenu(Menu, Frame);
}

// ---- IBrowseHost ----

void TfmBaseMain::BeginWindowUpdate(QWidget* Window) {
  // Qt does not count these calls: a single EndWindowUpdate turns the widget's painting back on
  // however many times BeginWindowUpdate ran, so nested pairs on the same window end at the inner
  // one.
  if (Window) Window->setUpdatesEnabled(false);
}

void TfmBaseMain::EndWindowUpdate(QWidget* Window) {
  if (Window) Window->setUpdatesEnabled(true);
}

// ---- IMainWindowServices ----

// GetEntryColors and RenderImages: main_window_services.cpp.

// ---- IVyxHandler ----

void TfmBaseMain::PrepareContext(const rtl::Ref<table::IVyxContext>& Context) {
  // The active window fills the references to its current row and to its own
  // parameters; it adds none of its own, or a window opened beside another
  // would inherit that window's criteria with its rows.
  if (fMDIManager && fMDIManager->Status() != mdiLoading)
    if (table::IVyxBrowser* browser = ActiveBrowser()) browser->FillParams(Context->GetParams());
  // Runs in every case, including while the desktop is loading or when no browser is active and
  // the step above was skipped.
  MergeContext(Context.get());
}

void TfmBaseMain::ExecuteContext(const rtl::Ref<table::IVyxContext>& Context) {
  if (!Context) return;
  // The layout name is tested first, so a context that names a window is opened as one even if it
  // could also be executed. Without a desktop such a context is dropped quietly; only a context
  // that is neither kind raises.
  if (!WindowLayoutName(Context.get()).isEmpty()) {
    if (fMDIManager) OpenWindowContext(*fMDIManager, Context.get());
    return;
  }
  if (auto* execute = dynamic_cast<table::IVyxExecuteContext*>(Context.get())) {
    ExecuteTransactionContext(execute);
    return;
  }
  throw rtl::Exception(QStringLiteral("Context type unknown! It`s time to implement"));
}

TPluginStatusPanel* TfmBaseMain::AddStatusPanel(const QString& Name, const QString& Description) {
  auto* panel = new TPluginStatusPanel(StatusToolbar, Name, Description);  // owned by the status bar
  // Taken from the built-in panel's size hint so that added panels line up with it whatever the
  // font. The pointer returned to the caller is a borrowed one.
  panel->setFixedHeight(StatusPanel->sizeHint().height());
  connect(panel, &TPluginStatusPanel::Clicked, this, [](TPluginStatusPanel* Sender) { PluginPanelClick(Sender); });
  StatusToolbar->addWidget(panel);
  return panel;
}

QAction* TfmBaseMain::CreateFormMenuItem(QWidget* Form) {
  auto* item = new QAction(Form ? Form->windowTitle() : QString(), this);
  // The menu item belongs to the main window and may outlive the form. The guarded pointer turns
  // null when the form is destroyed, and a click then does nothing.
  QPointer<QWidget> target = Form;
  connect(item, &QAction::triggered, this, [target] {
    if (!target) return;
    // Only a form that is a top-level window at the time of the click is brought forward; one that
    // has since been placed inside another widget is left alone.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w == target) {
        target->raise();
        target->activateWindow();
      }
  });
  return item;
}

// ---- Caption, clock, timer ----

void TfmBaseMain::UpdateCaption(bool WithElements) {
  // The caption is built from left to right: the visible elements of the profile in their stored
  // order, the application title, then the mode text. With UserName and MarketName visible it
  // reads "name - market - title" followed by the mode.
  QString caption;
  foundation::TZarelSettingsManager* settings = foundation::SettingsManager();
  if (WithElements && settings && settings->Profile()) {
    const foundation::TAppTitleConstants& elements = settings->Profile()->AppTitleConstants();
    for (int i = 0; i < elements.Count(); ++i) {
      const foundation::TAppTitleConstant* element = elements.GetItem(i);
      if (!element->Visible) continue;
      const QString key = element->Key();
      QString value;
      bool known = true;
      if (key == QLatin1String("UserId"))
        value = fIvraManager ? fIvraManager->UserID() : QString();
      else if (key == QLatin1String("UserName"))
        value = fIvraManager ? fIvraManager->UserName() : QString();
      else if (key == QLatin1String("UserRole")) {
        const QString role = foundation::AccessManager().UserRoleSafe();
        const foundation::TUserRole* known_role = foundation::AccessManager().Roles().Find(role);
        // A role the access manager does not know is left out together with its separator.
        if (!known_role) continue;
        value = known_role->Description();
      } else if (key == QLatin1String("ProfileName"))
        value = fIvraManager ? fIvraManager->ProfileName() : QString();
      else if (key == QLatin1String("MarketName"))
        value = table::MarketTypeName(LastMarket);
      else
        known = false;
      // A known key adds its separator even when the value is empty, as UserName is without a
      // session. An unrecognised key adds nothing.
      if (known) caption += value + QStringLiteral(" - ");
    }
  }
  if (settings) caption += settings->ApplicationTitle();
  QString mode;
  // The mode text is returned through the argument, which starts empty, so a call that sets
  // nothing leaves the caption ending with the title.
  UpdateModeStatus(mode);
  caption += mode;
  setWindowTitle(caption);
}

// Redraws the clock and its tooltip and returns the milliseconds already passed in the current
// second, from which UpdateTimerTimer sets the next tick. Without a known time the texts are empty
// and the result is 0.
int TfmBaseMain::RefreshClock() {
  const rtl::TDateTime t = fIvraManager ? fIvraManager->SystemDateTime() : 0;
  QString hint, timeText, dateText;
  int a = 0;
  if (t != 0) {
    const rtl::TFormatSettings& fs = rtl::FormatSettings();
    QString longDate = fs.LongDateFormat;
    // A format that closes with a slash inside its quoted text gets a full stop there instead: "d
    // MMMM yyyy 'y/'" loses its last two characters and ends as "d MMMM yyyy 'y.'".
    if (longDate.endsWith(QLatin1String("/'"))) longDate = longDate.left(longDate.size() - 2) + QStringLiteral(".'");
    hint = rtl::FormatDateTime(longDate, t);
    timeText = rtl::FormatDateTime(fs.LongTimeFormat, t);
    dateText = rtl::FormatDateTime(fs.ShortDateFormat, t);
    int h, m, s, ms;
    rtl::DecodeTime(t, h, m, s, ms);
    a = ms;
    // The whole part of a TDateTime is the day and the fraction the time, so 45000.75 becomes
    // 45000. The comparisons below are therefore by day and ignore the hour.
    const double day = static_cast<double>(static_cast<int64_t>(t));
    // A rate date of 0 means there is none. The tooltip mentions the date only when it falls on
    // another day than the clock.
    const rtl::TDateTime rateDate = fIvraManager->RateDate();
    if (rateDate != 0 && static_cast<int64_t>(rateDate) != static_cast<int64_t>(day))
      hint = rtl::Format(foundation::ConstText(QStringLiteral("RateDate")), hint,
                         rtl::FormatDateTime(fs.LongDateFormat, rateDate));
    // The trade session date is handled the same way, and its text receives the hint built so far,
    // so a rate date added just before is passed along with it.
    const rtl::TDateTime tradeDate = fIvraManager->TradeSessionDate();
    if (tradeDate != 0 && static_cast<int64_t>(tradeDate) != static_cast<int64_t>(day))
      hint = rtl::Format(foundation::ConstText(QStringLiteral("TradeSessionDate")), hint,
                         rtl::FormatDateTime(fs.LongDateFormat, tradeDate));
  }
  SysTime->setToolTip(hint);
  // After a click the caption shows the date until kClockClickShowsDate has elapsed. Then the flag
  // is dropped, so the age of that click is not considered again.
  const bool showDate = fSysTimeClicked && TickCount() - fSysTimeClickTime < kClockClickShowsDate;
  if (!showDate) fSysTimeClicked = false;
  SysTimeCaption->setText(showDate ? dateText : timeText);
  // The time is compared, not what the caption shows, so switching to the date does not reload the
  // tables. Two ticks with the same formatted time reload them once.
  if (timeText != fSysTimeCaption) {
    fSysTimeCaption = timeText;
    ReloadTables();
  }
  return a;
}

void TfmBaseMain::SysTimeClick() {
  // Both the moment and the flag are set before RefreshClock, which reads them to choose the date;
  // the click thus shows at once instead of at the next tick.
  fSysTimeClickTime = TickCount();
  fSysTimeClicked = true;
  RefreshClock();
}

void TfmBaseMain::UpdateTimerTimer() {
  if (!fIvraManager) return;
  const int a = RefreshClock();
  // The interval is set anew on each tick from the position within the second, which keeps a late
  // tick from shifting those that follow. The counter is raised before SessionTimer gets it.
  UpdateTimer->setInterval(NextTimerInterval(a));
  ++fIntervalCounter;
  SessionTimer(fIntervalCounter);
}

void TfmBaseMain::ActionsUpdate(QAction* Action, bool& Handled) {
  // The session commands decide their own state.
  if (Action && Action == fConnectAction) {
    ConnectUpdate();
    Handled = true;
    return;
  }
  if (Action && Action == fDisconnectAction) {
    DisconnectUpdate();
    Handled = true;
    return;
  }
  // Any other action is judged without a function of its own, so the session rule in
  // ModuleActionUpdate applies: online or allowed offline, with no pending jobs. The null tests
  // above keep a null action from matching a session command that has not been created.
  ModuleActionUpdate(Action, {}, Handled);
}

void TfmBaseMain::UpdateActions() {
  if (!FActionLists) return;
  // The session is asked once here, and ModuleActionUpdate reads the stored answers for as long as
  // Valid is set.
  fPassSession = {true, FacadeOnline(), fIvraManager && fIvraManager->PendingJobCount() == 0};
  // Clears the flag on any way out, an exception from an action's update included. Left set, it
  // would make later calls outside a pass judge by outdated answers.
  const rtl::ScopeGuard endPass([this] { fPassSession.Valid = false; });
  // The main window's own list first, then every module's. The catalogue's
  // actions with rules of their own are left to the state pass.
  for (int i = 0, count = FActionLists->Count(); i < count; ++i) {
    foundation::TActionList* list = FActionLists->Item(i);
    if (!list) continue;
    const QList<QAction*>& actions = list->Actions();
    const bool own = list == fActionsList;
    for (int j = 0; j < actions.size(); ++j) {
      // Decides goes by the position in the main window's own list, so the same number in a
      // module's list means a different action. Hence the test on own, and hence the order of that
      // list matters.
      if (own && fActionStates.Decides(j)) continue;
      // An action the list leaves to itself runs its own update, a module's
      // and the main window's own alike (the edition binds most of those).
      if (!list->UpdateAction(actions[j]))
        if (auto* contained = qobject_cast<table::TContainedAction*>(actions[j])) contained->Update();
    }
    // Still within the pass, after the other actions of the own list and before the modules' lists
    // that follow it.
    if (own) fActionStates.Refresh(*this);
  }
}

// ---- Hooks of the application ----

void TfmBaseMain::ExceptionHook(const std::exception& E) {
  // An exception raised while a report is being made comes back through this hook. The flag then
  // skips a second report, which could otherwise recurse, but the previous handler is still
  // called.
  if (!fInException) {
    fInException = true;
    const rtl::TDateTime now = fNeighbours.Now ? fNeighbours.Now() : rtl::Now();
    const QString text = rtl::Format("%s\r\n%s", rtl::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss.zzz"), now),
                                     rtl::ExceptionMessage(E));
    try {
      if (fNeighbours.AssertionReport)
        fNeighbours.AssertionReport(text);
      else
        rtl::RaiseAssertion("main_window.cpp", 1, text);
    } catch (...) {
      // The report is the assertion routine's; what it raises must not leave the hook.
    }
    fInException = false;
  }
  if (fOldExceptionHandler) fOldExceptionHandler(E);
}

foundation::TDrunAnalytics* TfmBaseMain::DrunAnalytics() {
  // Created on first use and configured from the settings manager if there is one at that moment;
  // later calls return the same object without configuring it again.
  if (!fDrunAnalytics) {
    fDrunAnalytics = std::make_unique<foundation::TDrunAnalytics>();
    if (foundation::TZarelSettingsManager* settings = foundation::SettingsManager())
      foundation::ConfigureDrunAnalytics(*fDrunAnalytics, *settings);
  }
  return fDrunAnalytics.get();
}

void TfmBaseMain::ActionExecutedHook(QAction* Action) {
  // Actions without an object name have nothing to be counted under. The fDestroying test also
  // keeps DrunAnalytics() from creating its object while the window is being torn down.
  if (!Action || Action->objectName().isEmpty() || fDestroying) return;
  QString detail;
  if (auto* browse = qobject_cast<controls::TVyxBrowseAction*>(Action))
    detail = rtl::Format("%s:%s", browse->Store(), browse->Table());
  else if (auto* execute = qobject_cast<controls::TVyxExecuteAction*>(Action))
    detail = rtl::Format("%s:%s", execute->Store(), execute->Transaction());
  DrunAnalytics()->TrackEvent(QStringLiteral("Action"), Action->objectName(), detail);
}

void TfmBaseMain::ValueSetsChanged(marketdata::TValueSets* Sets) {
  // Changes that arrive before the session is open are ignored. Afterwards only the sets marked as
  // modified are collected, so observers hear which kinds changed.
  if (!Sets || !fSessionOpened) return;
  marketdata::TValueSetTypes kinds;
  for (int i = 0; i < Sets->Count(); ++i)
    if (Sets->GetByIndex(i)->Modified()) kinds.Include(Sets->GetByIndex(i)->Id());
  // These flags are refreshed even when the profile does not use value sets; the profile decides
  // only about the notification below.
  if ((kinds.Contains(marketdata::vstSecs) || kinds.Contains(marketdata::vstBrokerRefs)) && fIvraManager)
    fIvraManager->UpdateValueSetFlags();
  foundation::THBSettingsManager* settings = foundation::HBSettings();
  if (settings && settings->Profile() && settings->Profile()->UseValueSets && !kinds.IsEmpty())
    NotifyValueSetsChanged(kinds);
}

void TfmBaseMain::NotifyValueSetsChanged(marketdata::TValueSetTypes Kinds) {
  foundation::THBSettingsManager* settings = foundation::HBSettings();
  // Read again here and passed on, so that a direct call can also tell the observers that value
  // sets are switched off. ValueSetsChanged itself calls only when they are in use.
  const bool used = settings && settings->Profile() && settings->Profile()->UseValueSets;
  if (fMDIManager)
    for (controls::TMDIFrame* frame : fMDIManager->Frames())
      if (auto* observer = dynamic_cast<marketdata::IValueSetObserver*>(ChildOfFrame(frame)))
        observer->ValueSetChanged(used, Kinds);
  // Then the open forms (the transaction dialogs among them).
  for (forms::TZarelForm* form : forms::Forms())
    if (form != this)
      if (auto* observer = dynamic_cast<marketdata::IValueSetObserver*>(form)) observer->ValueSetChanged(used, Kinds);
}

void TfmBaseMain::ReminderFired(table::TVyxRecord* Row) {
  if (!Row || !fSignalManager) return;
  // The signal joins the batch that SignalManagerEndUpdate closes; this method does not close it.
  SignalManagerBeginUpdate();
  if (auto* schedule = qobject_cast<controls::TVyxBrowseAction*>(MainAction(QStringLiteral("Schedule"))))
    fSignalManager->SignalEvent(schedule, Row, false);
}


// ---- Form events ----

void TfmBaseMain::Loaded() {
  // Clearing needs both a risk interface identifier and the absence of the "noclearing" switch.
  // The language is chosen next, ahead of the base class's Loaded, so that whatever text is
  // prepared there is already in that language.
  ClearingEnabled = !RiskIfaceID.isEmpty() && !rtl::FindCmdLineSwitch(QStringLiteral("noclearing"));
  if (foundation::TZarelSettingsManager* settings = foundation::SettingsManager())
    if (!settings->Globals()->Language().isEmpty()) foundation::Translator().SetLanguage(settings->Globals()->Language());
  forms::TfmBase::Loaded();
  SetDesignColours();
  ResetAppearance();
  AfterLoadedHook();
}

void TfmBaseMain::SetDesignColours() {
  fBrowseScheme->Styles()->Current()->SetValue(foundation::zcvBackColor, 0xFFAAD5FF);
  foundation::TZarelCustomStyles* entry = fEntryScheme->Styles();
  entry->SetColor(0xFFD3D3D3);
  foundation::TZarelColorsCollection* items = entry->Items();
  while (items->Count() < 3) items->Add();
  const std::pair<foundation::TZarelColorValue, foundation::TAlphaColor> colours[] = {
      {foundation::zcvBackColor, 0xFFD3F1D3}, {foundation::zcvBackColor, 0xFFF9CCCC}, {foundation::zcvForeColor, 0xFFA9A9A9}};
  // The first two items receive a background and the third a text colour. The property joins the
  // item's available ones before its value is set, and existing items past the third are left as
  // they are.
  for (int i = 0; i < 3; ++i) {
    foundation::TZarelCustomColors* item = items->GetItem(i);
    foundation::TZarelColorValues available = item->Available();
    available.Include(colours[i].first);
    item->SetAvailable(available);
    item->SetValue(colours[i].first, colours[i].second);
  }
}

void TfmBaseMain::FormShow() { UpdateTimer->start(); }

void TfmBaseMain::FormShowingChanged(bool Showing) {
  forms::TfmBase::FormShowingChanged(Showing);
  // Hiding the window and showing it again stops here: the steps below belong to the first showing
  // only.
  if (!Showing || AlreadyVisible) return;
  AlreadyVisible = true;
  TidyWhatsNew();
  if (!fNeighbours.LogonOnFirstShow) return;
  // The splash comes first and hands over to the logon as it goes; with
  // "nss" the logon comes at once.
  if (rtl::FindCmdLineSwitch(QStringLiteral("nss"))) {
    PostAutoLogon();
    return;
  }
  std::unique_ptr<connection::TfmSplash> splash =
      forms::CreateForm<connection::TfmSplash>(0, QStringLiteral("SplashImage"), QStringLiteral("SplashMask"));
  // The splash may hand over after the main window has gone; the guarded pointer makes that call
  // do nothing.
  splash->OnHandOver = [self = QPointer<TfmBaseMain>(this)] {
    if (self) self->PostAutoLogon();
  };
  splash->show();
  // The splash frees itself when it closes.
  connection::SetSplash(splash.release());
  // Has to follow SetSplash, which registers the splash that this call is to hide. By then the
  // splash is no longer owned here.
  connection::HideSplash(2500);
}

void TfmBaseMain::Localize() {
  forms::TfmBase::Localize();
  // The base class localises first, so the two menu commands take over the toolbars' titles as
  // they stand after that.
  if (QAction* a = MainAction(QStringLiteral("ViewStatusBar"))) a->setText(StatusToolbar->windowTitle());
  if (QAction* a = MainAction(QStringLiteral("ViewSheets"))) a->setText(SheetsToolbar->windowTitle());
}

// Closing with a live session takes two requests. The first asks the user, starts the
// disconnection and refuses; a later one finds fQuitPending set and the state disconnected, and is
// let through without another question.
bool TfmBaseMain::FormCloseQuery() {
  if (fQuitPending && fIvraManager && fIvraManager->State() == marketdata::mcsDisconnected) return true;
  if (!fQuitPending) {
    foundation::TZarelSettingsManager* settings = foundation::SettingsManager();
    foundation::TZarelGlobals* globals = settings ? settings->Globals() : nullptr;
    if (globals && globals->ConfirmQuit() && !fAppClosed) {
      bool dontAsk = false;
      const int answer = forms::TaskMessageDlgFor(
          this, foundation::Translator().Translate(QStringLiteral("Consts"), QStringLiteral("ConfirmQuit"),
                                                   QStringLiteral("Are you sure you want to quit?")),
          forms::mtConfirmation, {forms::mrYes, forms::mrNo}, 0, forms::mrYes, &dontAsk, QString());
      if (answer != forms::mrYes) return false;
      // The wish not to be asked again is stored only together with a "yes"; answering "no" with
      // the box ticked returns earlier and keeps the question.
      if (dontAsk) globals->SetConfirmQuit(false);
    }
  }
  // Offline mode is left before the state is read, so if the disconnection takes effect at once,
  // the window can close on this same request.
  if (fOfflineMode && fIvraManager) fIvraManager->Disconnect();
  if (fIvraManager && fIvraManager->State() != marketdata::mcsDisconnected) {
    fQuitPending = true;
    // In states between connected and disconnected no Disconnect is sent; the request is only
    // remembered in fQuitPending and the window stays open.
    if (fIvraManager->State() == marketdata::mcsConnected) fIvraManager->Disconnect();
    return false;
  }
  return true;
}

void TfmBaseMain::FormClose() { SaveBounds(rtl::XmlNode()); }

void TfmBaseMain::closeEvent(QCloseEvent* Event) {
  if (!FormCloseQuery()) {
    Event->ignore();
    return;
  }
  // Set only once the query has agreed, and before anything is saved: a further close request then
  // skips the confirmation.
  fAppClosed = true;
  FormClose();
  forms::TfmBase::closeEvent(Event);
}

void TfmBaseMain::keyPressEvent(QKeyEvent* Event) {
  // The desktop gets the key first. If it uses the key, the event is accepted, so neither the base
  // class nor a parent widget sees it.
  if (fMDIManager && Event->key() != 0 && fMDIManager->DialogKey(Event->key(), Event->modifiers())) {
    Event->accept();
    return;
  }
  forms::TfmBase::keyPressEvent(Event);
}

bool TfmBaseMain::eventFilter(QObject* Watched, QEvent* Event) {
  // The click is noted but not consumed: the event still goes on to the base class.
  if (Watched == SysTime && Event->type() == QEvent::MouseButtonPress) SysTimeClick();
  return forms::TfmBase::eventFilter(Watched, Event);
}

bool TfmBaseMain::event(QEvent* Event) {
  if (Event->type() == foundation::TMessageEvent::EventType()) {
    foundation::TMessage& message = static_cast<foundation::TMessageEvent*>(Event)->Message();
    // The window's own messages are recognised by range, so a new one needs a number between these
    // two bounds. A number inside the range without a case in HandleMessage is swallowed here.
    if (message.Msg >= kMsgBroadcastFailure && message.Msg <= kMsgClearDesktop) {
      HandleMessage(message);
      return true;
    }
  }
  return forms::TfmBase::event(Event);
}

void TfmBaseMain::HandleMessage(foundation::TMessage& Message) {
  switch (Message.Msg) {
    case kMsgBroadcastFailure: {
      std::exception_ptr failure = foundation::TakePostedFailure(Message);
      if (!failure) return;
      try {
        // Rethrown only to get back the exception object that the common handler needs; it was
        // carried over from where the broadcast failed.
        std::rethrow_exception(failure);
      } catch (const std::exception& E) {
        forms::HandleException(E);
      }
      return;
    }
    case kMsgClearingNotice: {
      // The payload is owned here and freed on return, so ClearingNotice must not keep the pointer
      // it is given.
      std::unique_ptr<connection::TZarelJob> error = Message.TakePayload<connection::TZarelJob>();
      ClearingNotice(error.get());
      return;
    }
    case kMsgUpdateReminder:
      if (fIvraManager && fIvraManager->Principal()) fIvraManager->Principal()->RemindAboutUpdate(false);
      return;
    case kMsgTableOverflow: {
      auto* table = reinterpret_cast<marketdata::TZarelMessage*>(Message.LParam);
      // Set before the null test, so the windows are marked for an update even when the message
      // names no table.
      fChildrenUpdate = true;
      if (!table) return;
      // A non-zero WParam means the table is full, zero that memory is low; the caption and the
      // details are both chosen by it.
      const bool overflow = Message.WParam != 0;
      const QString caption = rtl::Format(
          foundation::ConstText(overflow ? QStringLiteral("TableOverflowCaption") : QStringLiteral("TableLowMemCaption")),
          table->IfaceName());
      const QString details =
          rtl::Format(foundation::ConstText(overflow ? QStringLiteral("TableOverflowDescrip")
                                                     : QStringLiteral("TableLowMemDescrip")),
                      table->VyxTable() ? table->VyxTable()->MaxRecords() : 0);
      forms::TaskMessageDlgFor(this, caption, forms::mtWarning, {forms::mrOk}, 0, forms::mrOk, nullptr, details);
      return;
    }
    case kMsgLogonAgain:
      ConnectExecute();
      return;
    case kMsgClearDesktop:
      // LParam names the session object the message was posted for and is only compared, not
      // followed. A message left over from an earlier session thus does not clear the desktop of
      // the current one.
      if (fMDIManager && fIvraManager && Message.LParam == reinterpret_cast<intptr_t>(fIvraManager.get()))
        fMDIManager->Clear();
      if (Message.WParam != 0) UpdateMarketAndRole(true);
      // Done whether or not the desktop was cleared, and last, so that the work after a closed
      // session finds the desktop, market and role already dealt with.
      if (fSessionClosing) AfterSessionClosed();
      return;
    default:
      return;
  }
}

void TfmBaseMain::RestoreBounds(const rtl::XmlNode&) {}
void TfmBaseMain::SaveBounds(const rtl::XmlNode&) {}

}  // namespace shell
