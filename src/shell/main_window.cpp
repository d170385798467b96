// The main window's creation, destruction, update timer, clock, caption,
// closing and posted messages, and the interfaces it offers.
#include "shell/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QResizeEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "connection/dialogs/status_indicator.h"
#include "connection/session/client.h"
#include "connection/session/client_factory.h"
#include "connection/session/facade.h"
#include "controls/actions/context_action.h"
#include "controls/actions/display_actions.h"
#include "controls/tablegrid/grid_styles.h"
#include "forms/application.h"
#include "forms/task_dialog.h"
#include "forms/toolbar_classes.h"
#include "foundation/application/broadcasts.h"
#include "foundation/settings/global_settings.h"
#include "foundation/settings/settings_manager.h"
#include "foundation/style/color_schemes.h"
#include "foundation/tables/change_highlighter.h"
#include "foundation/tables/schedule_manager.h"
#include "foundation/telemetry/app_analytics.h"
#include "foundation/telemetry/usage_telemetry.h"
#include "foundation/text/message_catalogue.h"
#include "foundation/text/translator.h"
#include "marketdata/description/market_types.h"
#include "marketdata/reference/security_marks.h"
#include "rtl/command_line.h"
#include "rtl/format.h"
#include "shell/key_maps.h"
#include "shell/key_map_editor.h"
#include "connection/dialogs/base_logon_dialog.h"
#include "connection/dialogs/setup_dialog.h"
#include "marketdata/engine/engine_broadcasts.h"
#include "connection/session/logon_store.h"
#include "shell/main_actions.h"
#include "shell/main_commands.h"
#include "shell/sheet_dialogs.h"
#include "shell/toolbar_registry.h"
#include "shell/window_arrange.h"
#include "table/params.h"
#include "table/table.h"
#include "table/view_link.h"
#include "windows/base_browse.h"
#include "windows/browse_orderbook.h"
#include "windows/found_securities.h"
#include "windows/negdeal_books.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/style/render_images.h"
#include "windows/orderbook_window.h"
#include "windows/relations.h"
#include "transactions/validation_manager.h"

namespace shell {

namespace {

// Set by the constructor before the layout is built, so code reached from there can already find
// the window through Instance(); the destructor clears it.
TfmBaseMain* gMainForm = nullptr;
// Copied into the window by the constructor. A class set after that affects only windows
// constructed later.
TPluginManagerClass gPluginManagerClassBeforeCreation;

using detail::ConstsText;

// Milliseconds since the first call, not since the machine or program started. The 32-bit result
// wraps to 0 after about 49.7 days, so compare two readings by their unsigned difference, not by
// which is larger.
uint32_t MonotonicTicks() {
  static QElapsedTimer timer = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return static_cast<uint32_t>(timer.elapsed());
}

// Clears a field before its object goes, so nothing reached from the
// destructor finds a half-freed object through the field.
template <class T>
void FreeField(std::unique_ptr<T>& Field) {
  // The move has already emptied the field when reset() runs the destructor, so code called from
  // there sees null.
  std::unique_ptr<T> object = std::move(Field);
  object.reset();
}
// The overload for plain pointers, used for objects that are mostly also Qt children of the
// window. Deleting such a child takes it out of its parent's list, so Qt does not delete it again.
// A null field is allowed: delete then does nothing.
template <class T>
void FreeField(T*& Field) {
  T* object = Field;
  Field = nullptr;
  delete object;
}

}  // namespace

// Key is read as Latin-1 and Default as UTF-8, so only the default text may hold characters
// outside Latin-1.
QString detail::ConstsText(const char* Key, const char* Default) {
  return foundation::Translator().Translate(QStringLiteral("Consts"), QString::fromLatin1(Key),
                                            QString::fromUtf8(Default));
}

// Chooses the next timer delay so that ticks settle on the server's whole and half seconds. At 700
// ms, a becomes 200 and the delay 300, which lands on the full second. At 300 ms the delay is 700,
// which also lands on the full second. Values below 0 or from 1000 up fail the range test, except
// 1000 itself and the few whose remainder still fits, so pass the millisecond part of a time.
int NextTimerInterval(int ServerMilliseconds) {
  int a = ServerMilliseconds;
  if (a >= 500) a -= 500;
  // Within about 50 ms of a half-second mark the timer counts as aligned and keeps its regular
  // interval, which avoids constant small corrections.
  if (a < 51 || a > 449) return kUpdateTimerInterval;
  // With 250 ms or less left to the next mark, that mark is skipped for the one after it. A
  // correcting delay therefore lies between 251 ms (a = 249) and 750 ms (a = 250).
  return a > 249 ? 1000 - a : 500 - a;
}

// Icon numbers of additional sheets start at a fixed base, so they do not shift when the count of
// standard icons changes. With Standard = 10, index 4 stays 4 and index 12 becomes
// kFirstAdditionalSheetIcon + 2.
int SheetIndexToIcon(int Index, int Standard) {
  return Index < Standard ? Index : Index - Standard + kFirstAdditionalSheetIcon;
}

// Inverse of SheetIndexToIcon. With Standard = 10, icon kFirstAdditionalSheetIcon + 2 gives index
// 12 again. A number in the gap between the standard icons and the additional base belongs to no
// image and gives -2; negative numbers pass through unchanged.
int SheetIconToIndex(int Icon, int Standard) {
  if (Icon < Standard) return Icon;
  if (Icon < kFirstAdditionalSheetIcon) return -2;
  return Icon - kFirstAdditionalSheetIcon + Standard;
}

// The program's defaults for a session's store, with the window's value sets.
class TfmBaseMain::TWindowLogonProgram : public connection::TNullLogonProgram {
public:
  // Both arguments are borrowed. The window keeps this object in fLogonProgram, and FormDestroy
  // frees the facade before the value sets, so the sessions are gone before the pointer goes
  // stale.
  TWindowLogonProgram(TfmBaseMain& Window, marketdata::TValueSets* Sets) : fWindow(Window), fSets(Sets) {}
  marketdata::TValueSets* ValueSets() override { return fSets; }
  // The session refreshes and watches the gateway as the user's trading profile says.
  std::optional<double> ProfileRefreshInterval() override {
    foundation::THBSettingsManager* settings = foundation::HBSettings();
    // An empty optional means there is no profile to ask, which the caller can tell apart from an
    // interval the user has set.
    if (!settings || !settings->Profile()) return std::nullopt;
    return settings->Profile()->RefreshInterval;
  }
  std::optional<bool> ProfileCheckGWSlowdown() override {
    foundation::THBSettingsManager* settings = foundation::HBSettings();
    // Three answers are possible: no profile, switched on and switched off. Returning false here
    // instead would turn a missing profile into a user's choice.
    if (!settings || !settings->Profile()) return std::nullopt;
    return settings->Profile()->CheckGWSlowdown;
  }
  void TableOverflow(marketdata::TZarelMessage* Table) override { fWindow.TableOverflow(Table); }
  // The cache's copy of the validation rules is completed by the validation manager.
  void UpdateValidationFlags(marketdata::TZarelMessage* Table) override {
    // The manager is looked up at each call, so the rules are left as they came when no manager
    // exists at that moment.
    if (transactions::TValidationManager* manager = transactions::TValidationManager::Instance())
      manager->CachedRulesLoaded(Table);
  }

private:
  TfmBaseMain& fWindow;
  marketdata::TValueSets* fSets;
};

// The program's real neighbours. TickCount and Trace stay unset, so the window uses its own
// monotonic clock and traces nothing; a test can fill them in.
TMainWindowNeighbours ProgramMainWindowNeighbours() {
  // Static because the neighbours carry only a pointer to it: it must outlive each window built
  // from them.
  static connection::TProgramFacadeRights rights;
  TMainWindowNeighbours neighbours;
  neighbours.MakeClientFactory = [] {
    auto factory = std::make_unique<connection::TIvraClientFactory>(nullptr);
    factory->SetLoadRolePermissions(true);
    return factory;
  };
  neighbours.Rights = &rights;
  return neighbours;
}

// Builds only the widgets and the image lists. The bus, stores, facade and managers come later in
// FormCreate, so until that has run most fields are still empty.
TfmBaseMain::TfmBaseMain(TMainWindowNeighbours aNeighbours) : fNeighbours(std::move(aNeighbours)) {
  // FormCreate calls the factory maker and dereferences Rights without testing them again, so both
  // must be present from the start. The other neighbours are optional or may be empty.
  VYX_ASSERT(fNeighbours.MakeClientFactory && fNeighbours.Rights,
             "the main window needs the client factory and the program's rights");
  gMainForm = this;
  // A static initialiser runs once per process, so the command line is read for the first window
  // only and later windows do not overwrite AllowSnapshot.
  static const bool switchesRead = [] {
    AllowSnapshot = rtl::FindCmdLineSwitch(QStringLiteral("allowsnapshot"));
    return true;
  }();
  (void)switchesRead;
  setObjectName(QStringLiteral("fmBaseMain"));
  fPluginManagerClass = gPluginManagerClassBeforeCreation;
  fPageImages = new controls::TCustomImageList(this);
  fImages = new controls::TCustomImageList(this);
  BuildLayout();
}

TfmBaseMain::~TfmBaseMain() {
  // The plug-in manager goes first, before any of the window's content.
  FreeField(PluginManager);
  // Raised before FormDestroy starts freeing the content, so code reached during the teardown can
  // tell that the window is going.
  fDestroying = true;
  // Runs here, in the destructor's body, while the members and child widgets still exist; C++ and
  // Qt destroy those only after the body ends.
  FormDestroy();
  // The logon and setup hooks are global and their lambdas capture this window. Replacing them
  // with empty ones stops a dialog from calling into a destroyed window.
  connection::LogonMainWindow() = connection::TLogonMainWindow{};
  connection::SetupMainWindow() = connection::TSetupMainWindow{};
  // Another window may have taken the place since; its entry must not be wiped.
  if (gMainForm == this) gMainForm = nullptr;
}

TfmBaseMain* TfmBaseMain::Instance() { return gMainForm; }

void TfmBaseMain::SetPluginManagerClassBeforeCreation(TPluginManagerClass Value) {
  gPluginManagerClassBeforeCreation = std::move(Value);
}

// An injected clock wins over the real one, which lets a test control time.
uint32_t TfmBaseMain::TickCount() const {
  return fNeighbours.TickCount ? fNeighbours.TickCount() : MonotonicTicks();
}

// FormCreate and FormDestroy name each step just before it runs, so the hook shows their order and
// the last step reached. Without a hook the calls do nothing.
void TfmBaseMain::Trace(const QString& Step) const {
  if (fNeighbours.Trace) fNeighbours.Trace(Step);
}

// ---- Layout ----

void TfmBaseMain::SetupSheetsExecute() {
  // The dialog works on the desktop manager, which exists only between FormCreate and FormDestroy.
  if (fMDIManager == nullptr) return;
  const std::unique_ptr<TdlgSetupSheets> dialog = forms::CreateForm<TdlgSetupSheets>(fMDIManager);
  dialog->exec();
}

// Runs in FormCreate once the catalogue is loaded, but before the desktop manager, bus, key map
// and facade exist. That works because the lambdas capture this and read the fields when they are
// called; do not capture the field values here.
void TfmBaseMain::BindSessionCommands() {
  // A name the catalogue lacks is skipped silently. The window is the connection's context object,
  // so Qt drops the connection when the window is destroyed.
  const auto bind = [this](const char* Name, auto Handler) {
    if (QAction* action = MainAction(QString::fromLatin1(Name)))
      connect(action, &QAction::triggered, this, Handler);
  };
  bind("Connect", [this] { ConnectExecute(); });
  bind("Disconnect", [this] { DisconnectExecute(); });
  // Goes through close(), so the window's close event can still refuse, just as with the title
  // bar's button.
  bind("Quit", [this] { close(); });
  bind("EditValueSets", [this] { EditValueSetsExecute(); });
  bind("OrderPacket", [this] { OrderPacketExecute(); });
  bind("MakeActionsList", [this] { MakeActionsListExecute(); });
  // The active sheet's windows rearranged, at once or through the dialog with its preview.
  bind("TileWindows", [this] { TdlgWindowsRearrange::ArrangeWithoutDialog(fMDIManager, fMDIManager->ActiveLayer(), true); });
  // Differs from the tile command only in the last argument: true tiles, false cascades.
  bind("CascadeWindows",
       [this] { TdlgWindowsRearrange::ArrangeWithoutDialog(fMDIManager, fMDIManager->ActiveLayer(), false); });
  bind("RearrangeWindows", [this] { TdlgWindowsRearrange::Display(fMDIManager, fMDIManager->ActiveLayer()); });
  // One handler serves both desktop commands; the flag is false for loading and true for saving.
  bind("DesktopLoad", [this] { DesktopNameExecute(false); });
  bind("DesktopSave", [this] { DesktopNameExecute(true); });
  bind("SetupSheets", [this] { SetupSheetsExecute(); });
  bind("GoToWindow", [this] {
    if (fMDIManager) fMDIManager->SelectFrameClick();
  });
  // The sheet tool bar's button runs the catalogue's command.
  if (QAction* setup = MainAction(QStringLiteral("SetupSheets")))
    if (QAction* button = SheetsToolbar->findChild<QAction*>(QStringLiteral("miSetupSheets")))
      connect(button, &QAction::triggered, setup, &QAction::trigger);
  BuildCatalogueMenus();
  // What the logon dialog asks of the window.
  connection::TLogonMainWindow& logon = connection::LogonMainWindow();
  // The hooks query the window at each call, so they follow later changes in behaviour flags and
  // actions.
  logon.LimitPasswordLength = [this] { return fGUIBehaviour.Contains(foundation::ibLimitPasswordLength); };
  logon.SupportCaption = [this] {
    // Without a HelpSupport action the caption is empty, and the Support hook below does nothing.
    QAction* support = MainAction(QStringLiteral("HelpSupport"));
    return support ? support->text() : QString();
  };
  logon.Support = [this] {
    if (QAction* support = MainAction(QStringLiteral("HelpSupport"))) support->trigger();
  };
  // The options dialog: made by its class, announced on the bus so that
  // modules add their pages, shown modally.
  logon.Preferences = [this](const QString& InitialPage) {
    // Must be set before the dialog is made, so that the dialog can read it while being created.
    connection::InitialSetupPage = InitialPage;
    std::unique_ptr<connection::TdlgBaseSetup> dialog = connection::SetupDialogClass();
    // The user's own options appear only once a user ID is known, that is, not before the first
    // logon has supplied one.
    dialog->SetShowUserOptions(!foundation::SettingsManager()->UserID().isEmpty());
    // Has to come before exec(), which returns only when the dialog closes; pages added after that
    // would never be seen.
    if (fBrdMgr) fBrdMgr->Broadcast(new marketdata::TPreferencesExecuteBroadcast(dialog.get()), true);
    dialog->exec();
  };
  connection::TSetupMainWindow& setup = connection::SetupMainWindow();
  setup.ColorSchemes = [this] { return fSchemeObjects; };
  // The setup hooks also answer when there is no desktop manager: null snapping, colour 0, and a
  // colour change that is ignored.
  setup.Snapping = [this] { return fMDIManager ? &fMDIManager->Snapping() : nullptr; };
  setup.DesktopColor = [this] { return fMDIManager ? fMDIManager->Color() : 0u; };
  setup.SetDesktopColor = [this](uint32_t Color) {
    if (fMDIManager) fMDIManager->SetColor(Color);
  };
  setup.IsAdministrator = [this] { return IsAdministrator(); };
  setup.MakeKeyMapEditor = [this](QWidget* Parent) {
    // The two closures returned below keep this plain pointer, while Parent owns the editor. They
    // may be called only as long as the parent widget lives.
    auto* editor = new TfrKeyMapEditor(Parent);
    editor->CompleteCreation();
    editor->SetDefaults(&fKeyMapManager->DefaultMap());
    editor->SetMainMenu(MainMenu);
    // The actions take the new keys at once; the user's map follows them
    // and reaches the profile when the session closes.
    return connection::TSetupKeyMapEditor{editor, [editor] { return editor->Modified(); },
                                          [this, editor] {
                                            // Save puts the edited keys on the actions, and
                                            // ReloadFromMenu then reads the map back from the
                                            // menu. In the reverse order the map would keep the
                                            // old keys.
                                            editor->Save();
                                            fKeyMapManager->ReloadFromMenu();
                                          }};
  };
  setup.AdminMightTrade = [this] { return AdminMightTrade(); };
  setup.CanGWSlowdown = [this] { return fIvraManager && fIvraManager->CanGWSlowdown(); };
}

// Creates the whole widget tree with its object names but connects hardly anything. FormCreate
// later hands many of these widgets to managers, so each must exist once the constructor returns.
void TfmBaseMain::BuildLayout() {
  resize(878, 606);
  setMinimumSize(460, 240);
  setWindowFlag(Qt::Window);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  // Top: the menu bar and the tool bars.
  dkTop = new forms::TTBXDock(nullptr);
  dkTop->setObjectName(QStringLiteral("dkTop"));
  auto* top = new QVBoxLayout(dkTop);
  top->setContentsMargins(0, 0, 0, 0);
  top->setSpacing(0);
  MainMenu = new forms::TTBXMenuBar(dkTop);
  MainMenu->setObjectName(QStringLiteral("MainMenu"));
  // Keeps the menu bar inside the top dock; on platforms with a global menu bar Qt would otherwise
  // take it out of the window.
  MainMenu->setNativeMenuBar(false);
  auto addMenu = [this](const char* Name, const char* Caption) {
    QMenu* menu = MainMenu->addMenu(QString::fromUtf8(Caption));
    menu->setObjectName(QString::fromLatin1(Name));
    return menu;
  };
  SessionMenu = addMenu("SessionMenu", "&Session");
  ViewMenu = addMenu("ViewMenu", "&View");
  // Stays empty here. FormCreate moves the tool bars' toggle items into it from ToolbarPopup.
  ToolbarsMenu = ViewMenu->addMenu(QStringLiteral("Toolbars"));
  ToolbarsMenu->setObjectName(QStringLiteral("ToolbarsMenu"));
  AdminMenu = addMenu("AdminMenu", "A&dminAction");
  ActionMenu = addMenu("ActionMenu", "&Action");
  ClassicTableMenu = addMenu("ClassicTableMenu", "&ClassicTable");
  TableMenu = addMenu("TableMenu", "&Table");
  QueryMenu = addMenu("QueryMenu", "&Query");
  ToolsMenu = addMenu("ToolsMenu", "Too&ls");
  // AfterConstruction hides this menu's entry when it holds no visible action.
  PluginsMenu = ToolsMenu->addMenu(QStringLiteral("Plugins"));
  PluginsMenu->setObjectName(QStringLiteral("PluginsMenu"));
  DataMenu = addMenu("DataMenu", "&Data");
  WindowMenu = addMenu("WindowMenu", "&Window");
  HelpMenu = addMenu("HelpMenu", "&Help");
  top->addWidget(MainMenu);
  auto* topBars = new QHBoxLayout;
  topBars->setContentsMargins(0, 0, 0, 0);
  topBars->setSpacing(2);
  top->addLayout(topBars);
  // Generic over tool bars and tool windows, and returns the same pointer type it got. Object
  // names matter beyond lookup: the toggle items further down build their own names from them.
  auto makeBar = [](auto* Bar, const char* Name, const char* Caption) {
    Bar->setObjectName(QString::fromLatin1(Name));
    Bar->Caption = QString::fromUtf8(Caption);
    Bar->setWindowTitle(Bar->Caption);
    return Bar;
  };
  StandardToolbar = makeBar(new forms::TTBXToolbar(dkTop), "StandardToolbar", "Standard");
  FullScreenToolbar = makeBar(new forms::TTBXToolbar(dkTop), "FullScreenToolbar", "Full Screen");
  SecFinderToolbar = makeBar(new forms::TTBXToolWindow(dkTop), "SecFinderToolbar", "Security Finder");
  SecFinderToolbar->addWidget(new QLabel(QStringLiteral("Security:"), SecFinderToolbar));
  eSecFinder = new QLineEdit(SecFinderToolbar);
  eSecFinder->setObjectName(QStringLiteral("eSecFinder"));
  SecFinderToolbar->addWidget(eSecFinder);
  btSecFind = new forms::TTBXToolButton(SecFinderToolbar);
  btSecFind->setObjectName(QStringLiteral("btSecFind"));
  SecFinderToolbar->addWidget(btSecFind);
  OztToolbar = makeBar(new forms::TTBXToolbar(dkTop), "OztToolbar", "OZT");
  ChartsToolbar = makeBar(new forms::TTBXToolbar(dkTop), "ChartsToolbar", "Charts");
  for (QWidget* bar : {static_cast<QWidget*>(StandardToolbar), static_cast<QWidget*>(FullScreenToolbar),
                       static_cast<QWidget*>(SecFinderToolbar), static_cast<QWidget*>(OztToolbar),
                       static_cast<QWidget*>(ChartsToolbar)})
    topBars->addWidget(bar);
  topBars->addStretch(1);
  // The dock was created without a parent; adding it to the window's layout makes it the window's
  // child, so Qt deletes it with the window. The other docks work the same way.
  outer->addWidget(dkTop);

  // The client area between the side docks.
  auto* middle = new QHBoxLayout;
  middle->setContentsMargins(0, 0, 0, 0);
  middle->setSpacing(0);
  dkLeft = new forms::TTBXDock(nullptr);
  dkLeft->setObjectName(QStringLiteral("dkLeft"));
  // Both side docks start hidden, so the sheet area takes the full width.
  dkLeft->hide();
  dkRight = new forms::TTBXDock(nullptr);
  dkRight->setObjectName(QStringLiteral("dkRight"));
  dkRight->hide();
  // The plain area that FormCreate gives the desktop manager as its first sheet.
  DefaultSheet = new QWidget(this);
  DefaultSheet->setObjectName(QStringLiteral("DefaultSheet"));
  middle->addWidget(dkLeft);
  middle->addWidget(DefaultSheet, 1);
  middle->addWidget(dkRight);
  outer->addLayout(middle, 1);

  // Bottom: status bar, signals, sheets, firm filter.
  dkBottom = new forms::TTBXDock(nullptr);
  dkBottom->setObjectName(QStringLiteral("dkBottom"));
  auto* bottom = new QHBoxLayout(dkBottom);
  bottom->setContentsMargins(0, 0, 0, 0);
  bottom->setSpacing(2);
  StatusToolbar = makeBar(new forms::TTBXToolWindow(dkBottom), "StatusToolbar", "Status Bar");
  StatusPanel = new QWidget(StatusToolbar);
  StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
  auto* statusRow = new QHBoxLayout(StatusPanel);
  statusRow->setContentsMargins(2, 0, 2, 0);
  StatusText = new QLabel(StatusPanel);
  StatusText->setObjectName(QStringLiteral("StatusText"));
  ProgressBar = new QProgressBar(StatusPanel);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->hide();
  statusRow->addWidget(StatusText, 1);
  statusRow->addWidget(ProgressBar);
  StatusToolbar->addWidget(StatusPanel);
  SysTime = new QWidget(StatusToolbar);
  SysTime->setObjectName(QStringLiteral("SysTime"));
  auto* timeRow = new QHBoxLayout(SysTime);
  timeRow->setContentsMargins(2, 0, 2, 0);
  SysTimeCaption = new QLabel(QStringLiteral("00:00:00"), SysTime);
  SysTimeCaption->setObjectName(QStringLiteral("SysTimeCaption"));
  timeRow->addWidget(SysTimeCaption);
  // Sends SysTime's events through the window's eventFilter first, because a plain QWidget has no
  // signals for mouse clicks.
  SysTime->installEventFilter(this);
  StatusToolbar->addWidget(SysTime);
  SecondaryState = new QWidget(StatusToolbar);
  SecondaryState->setObjectName(QStringLiteral("SecondaryState"));
  SecondaryState->setToolTip(QStringLiteral("Clearing System"));
  auto* secondaryRow = new QHBoxLayout(SecondaryState);
  secondaryRow->setContentsMargins(2, 0, 2, 0);
  SecondaryStateCaption = new QLabel(QStringLiteral("RE"), SecondaryState);
  SecondaryStateCaption->setObjectName(QStringLiteral("SecondaryStateCaption"));
  secondaryRow->addWidget(SecondaryStateCaption);
  StatusToolbar->addWidget(SecondaryState);

  SignalsToolbar = makeBar(new forms::TTBXToolbar(dkBottom), "SignalsToolbar", "Signals");
  SignalsHighlight = new windows::TSignalHighlight(SignalsToolbar);
  SignalsHighlight->setObjectName(QStringLiteral("SignalsHighlight"));
  SignalsMenu = new windows::TSignalButton(SignalsHighlight);
  SignalsMenu->setObjectName(QStringLiteral("SignalsMenu"));
  SignalsMenu->setText(QStringLiteral("Signals"));
  auto* highlightRow = new QHBoxLayout(SignalsHighlight);
  // The margin of one pixel leaves a rim of the highlight widget visible around the button, which
  // would otherwise cover it completely.
  highlightRow->setContentsMargins(1, 1, 1, 1);
  highlightRow->addWidget(SignalsMenu);
  // The menu lives under the main window, which answers the signal manager's host.
  SignalsSubmenu = new QMenu(this);
  SignalsSubmenu->setObjectName(QStringLiteral("SignalsSubmenu"));
  SignalsToolbar->addWidget(SignalsHighlight);

  SheetsToolbar = makeBar(new forms::TTBXToolbar(dkBottom), "SheetsToolbar", "Sheets");
  QAction* setupSheets = SheetsToolbar->addAction(QStringLiteral("Sheets..."));
  setupSheets->setObjectName(QStringLiteral("miSetupSheets"));
  miSheetBack = SheetsToolbar->addAction(QStringLiteral("Back"));
  miSheetBack->setObjectName(QStringLiteral("miSheetBack"));
  SheetsToolbar->addSeparator();

  FirmFilterToolbar = makeBar(new forms::TTBXToolWindow(dkBottom), "FirmFilterToolbar", "Firm Filter");
  FirmFilterToolbar->addWidget(new QLabel(QStringLiteral("Firm:"), FirmFilterToolbar));
  FirmApply = new forms::TTBXToolButton(FirmFilterToolbar);
  FirmApply->setObjectName(QStringLiteral("FirmApply"));
  FirmApply->setToolTip(QStringLiteral("Apply/clear firm filter"));
  FirmApply->setCheckable(true);
  FirmFilterToolbar->addWidget(FirmApply);
  lcFirmFilter = new QLineEdit(FirmFilterToolbar);
  lcFirmFilter->setObjectName(QStringLiteral("lcFirmFilter"));
  FirmFilterToolbar->addWidget(lcFirmFilter);
  FirmLowerLevel = new forms::TTBXToolButton(FirmFilterToolbar);
  FirmLowerLevel->setObjectName(QStringLiteral("FirmLowerLevel"));
  FirmLowerLevel->setToolTip(
      QStringLiteral("Show/hide lower level firms (for which the selected one is a clearing firm)"));
  FirmLowerLevel->setCheckable(true);
  // The action that addWidget returns is kept because Qt shows or hides a tool bar's widget
  // through that action, not through the widget itself. FormCreate relies on this.
  FirmLowerLevelItem = FirmFilterToolbar->addWidget(FirmLowerLevel);

  for (QWidget* bar : {static_cast<QWidget*>(StatusToolbar), static_cast<QWidget*>(SignalsToolbar),
                       static_cast<QWidget*>(SheetsToolbar), static_cast<QWidget*>(FirmFilterToolbar)})
    bottom->addWidget(bar);
  bottom->addStretch(1);
  outer->addWidget(dkBottom);

  UpdateTimer = new QTimer(this);
  UpdateTimer->setObjectName(QStringLiteral("UpdateTimer"));
  // Sets the interval without starting the timer.
  UpdateTimer->setInterval(kUpdateTimerInterval);
  connect(UpdateTimer, &QTimer::timeout, this, [this] { UpdateTimerTimer(); });

  ToolbarPopup = new forms::TTBXPopupMenu(this);
  ToolbarPopup->setObjectName(QStringLiteral("ToolbarPopup"));
  // Numbers the toggle items from 0 (StatusToolbar) to 6 (SecFinderToolbar) in the order of the
  // list below. FormCreate sorts the items by this number, so the list's order is the menu's
  // order.
  int tag = 0;
  // FullScreenToolbar and OztToolbar are absent, so they get no toggle item here.
  const std::initializer_list<forms::TTBXToolbar*> toggled = {StatusToolbar,  StandardToolbar,   SheetsToolbar,
                                                               SignalsToolbar, ChartsToolbar,     FirmFilterToolbar,
                                                               SecFinderToolbar};
  for (forms::TTBXToolbar* bar : toggled) {
    auto* item = new forms::TTBXVisibilityToggleItem(ToolbarPopup);
    // Yields names such as "ViewStatusToolbar", so renaming a tool bar renames its toggle item
    // too.
    item->setObjectName(QStringLiteral("View") + bar->objectName());
    item->setData(tag++);
    item->SetControl(bar);
    ToolbarPopup->addAction(item);
  }
  SheetsPopup = new forms::TTBXPopupMenu(this);
  SheetsPopup->setObjectName(QStringLiteral("SheetsPopup"));
  StatusPanelMenu = new forms::TTBXPopupMenu(this);
  StatusPanelMenu->setObjectName(QStringLiteral("StatusPanelMenu"));

  fBrowseScheme = new controls::TZarelGridScheme(this);
  fBrowseScheme->setObjectName(QStringLiteral("BrowseScheme"));
  fEntryScheme = new foundation::TZarelSimpleScheme(this);
  fEntryScheme->setObjectName(QStringLiteral("EntryScheme"));
}

// ---- Creation ----

void TfmBaseMain::FormCreate() {
  // May be null; the uses below test for that. The steps of this method depend on each other: the
  // catalogue precedes the bindings, the stores and the bus precede the facade, and the global
  // host pointers are published last.
  foundation::TZarelSettingsManager* settings = foundation::SettingsManager();

  Trace(QStringLiteral("telemetry"));
  fAnalyticsManager = std::make_unique<foundation::TAnalyticsManager>();
  // Analytics stay off unless settings exist and allow them.
  if (fDrunAnalytics) fDrunAnalytics->SetEnabled(settings && settings->Globals()->AnalyticsEnabled());

  Trace(QStringLiteral("hide session tool bars"));
  SignalsToolbar->hide();
  SheetsToolbar->hide();
  FirmFilterToolbar->hide();
  // Also covers tool windows such as the security finder, which derive from the tool bar class. Of
  // the bars made in BuildLayout, only the status bar is left showing.
  for (forms::TTBXToolbar* bar : dkTop->findChildren<forms::TTBXToolbar*>()) bar->hide();

  Trace(QStringLiteral("action lists"));
  // Must exist before the bus, which is built over it; FormDestroy frees the two in the opposite
  // order.
  FActionLists = std::make_unique<foundation::TActionLists>();
  fActionsList = new foundation::TActionList(this);
  fActionsList->setObjectName(QStringLiteral("Actions"));
  fActionsList->OnUpdate = [this](QAction* Action, bool& Handled) { ActionsUpdate(Action, Handled); };
  // Has to precede both binding calls. They skip names they do not find, so with an empty
  // catalogue they would bind nothing and report nothing.
  LoadCatalogue(*fActionsList);
  FActionLists->Add(fActionsList);
  BindSessionCommands();
  // The result can be dropped because the window owns the command object as its child.
  BindMainCommands(*this);

  Trace(QStringLiteral("status indicator"));
  fStatusIndicator = std::make_unique<connection::TStatusIndicator>(StatusPanel, StatusText, ProgressBar,
                                                                    fNeighbours.TickCount);
  fStatusIndicator->SetOnGetDataSourceState(
      [this](bool& Problem, int& State, QString& Text) { GetConnectionInfo(Problem, State, Text); });

  Trace(QStringLiteral("plug-in manager"));
  // Made before the bus, the stores and the facade, so a plug-in manager must not reach for them
  // in its constructor.
  if (fPluginManagerClass) PluginManager = fPluginManagerClass(this);

  Trace(QStringLiteral("broadcast bus"));
  fBrdMgr = std::make_unique<foundation::TBroardcastManager>(FActionLists.get(), this, kMsgBroadcastFailure);
  // The context menus' items that are other modules' actions (the alerts').
  BindGroupItems(MainActionCatalogue(), this, [this](const QString& Name) {
    // Looks the name up on the bus when asked, so actions that modules add later can be found. An
    // action of another class gives null.
    return qobject_cast<table::TContainedAction*>(fBrdMgr->FindAction(nullptr, Name));
  });

  Trace(QStringLiteral("captions"));
  if (settings) forms::TaskDialogDefaultCaption = settings->ApplicationTitle();
  // The caption is saved before anything changes it, because FilterByFirmUpdate later rewrites the
  // action's text.
  if (QAction* filterByFirm = MainAction(QStringLiteral("FilterByFirm"))) FilterByFirmCaption = filterByFirm->text();
  UpdateCaption(false);

  Trace(QStringLiteral("exception and action hooks"));
  // Kept so that FormDestroy can put the earlier handler back; the lambda installed next captures
  // this window.
  fOldExceptionHandler = forms::OnException;
  forms::OnException = [this](const std::exception& E) { ExceptionHook(E); };
  // Tells FormDestroy that there is a handler to restore. Without the flag, a window destroyed
  // before FormCreate would replace the program's handler with an empty one.
  fHooksInstalled = true;
  // Qt calls slots in the order they were connected, so for plain actions the handlers bound above
  // run before this hook. Actions added to the list later do not get it.
  for (QAction* action : fActionsList->Actions())
    connect(action, &QAction::triggered, this, [this, action] { ActionExecutedHook(action); });

  Trace(QStringLiteral("sheet navigation tags"));
  // The position in this array becomes the action's data: NextSheet 0, PrevSheet 1, FirstSheet 2,
  // LastSheet 3, BackSheet 4. Reordering the names changes what each action carries.
  const char* const sheetActions[] = {"NextSheet", "PrevSheet", "FirstSheet", "LastSheet", "BackSheet"};
  for (int i = 0; i < 5; ++i)
    if (QAction* a = MainAction(QString::fromLatin1(sheetActions[i]))) a->setData(i);

  Trace(QStringLiteral("child-window factory"));
  // The general browse window is registered as the factory, then the special window classes are
  // each added under a name.
  windows::TfrBaseChild::RegisterFactory(windows::ClassOf<windows::TfrBaseBrowse>());
  windows::ClassOf<windows::TfrBrowseOrderbook>()->RegisterChild(QStringLiteral("Orderbook"),
                                                              windows::ClassOf<windows::TfrBrowseOrderbook>());
  windows::ClassOf<windows::TfrBrowseNegdealbook>()->RegisterChild(QStringLiteral("Negdealbook"),
                                                                windows::ClassOf<windows::TfrBrowseNegdealbook>());
  windows::ClassOf<windows::TfrBrowseRepoNegdealbook>()->RegisterChild(
      QStringLiteral("RepoNegdealbook"), windows::ClassOf<windows::TfrBrowseRepoNegdealbook>());
  windows::ClassOf<windows::TfrFoundSecsBrowse>()->RegisterChild(QStringLiteral("FoundSecurities"),
                                                               windows::ClassOf<windows::TfrFoundSecsBrowse>());
  // Both commands are shown in test versions only.
  for (const char* name : {"ExploreVyx", "MakeActionsList"})
    if (QAction* a = MainAction(QString::fromLatin1(name))) a->setVisible(foundation::IsTestVersion());

  Trace(QStringLiteral("desktop manager"));
  // Needs DefaultSheet and SheetsToolbar from BuildLayout. It comes before the relations manager,
  // which attaches to it.
  fMDIManager = new TMDIManager(this, this, DefaultSheet, marketdata::SupportedMarketTypes, SheetsToolbar);
  fMDIManager->Attach(this);
  // Evaluated at each request, so boards follow the markets of the current session. A board of
  // market mktAnything is visible in each session.
  fMDIManager->OnGetBoardVisible = [this](table::TVyxMarketType Market, bool& Visible) {
    Visible = Market == table::mktAnything || SessionMarkets().Contains(Market);
  };
  windows::SetDesktopHost(this);
  // The setup, about and plug-in manager classes are the later dialogs'; none yet.

  Trace(QStringLiteral("parameters and store"));
  fGlobalParams = std::make_unique<table::TVyxParams>();
  // Created before the facade, which is composed over it and is freed before it.
  fMainStore.reset(new table::TVyxStore(QStringLiteral("HB")));

  Trace(QStringLiteral("signal manager"));
  fSignalManager = std::make_unique<windows::TSignalManager>(SignalsSubmenu, SignalsMenu);
  // The reminder event is added only if the catalogue holds Schedule as a browse action.
  if (auto* schedule = qobject_cast<controls::TVyxBrowseAction*>(MainAction(QStringLiteral("Schedule"))))
    fSignalManager->AppendEvent(schedule, foundation::csBothActiveTotal, nullptr, 20, foundation::spAfter, true);

  Trace(QStringLiteral("highlight timer and value sets"));
  fShaderManager = std::make_unique<foundation::TShaderManager>();
  // Precedes the logon program below, which passes this pointer on to the sessions' stores.
  fValueSets = std::make_unique<marketdata::TValueSets>();
  fValueSets->SetOnChange([this](marketdata::TValueSets* Sets) { ValueSetsChanged(Sets); });

  Trace(QStringLiteral("pending messages"));
  fNotUrgentBCMessages = std::make_unique<QList<table::TVyxRecord*>>();

  Trace(QStringLiteral("row filters"));
  fBoardsFilter = new table::TVyxAccept(this);
  fBoardsFilter->SetOnAccept(rtl::MakeDelegate(this, &TfmBaseMain::BoardsAccept));
  // With ibNoMarkets set no market filter is made, so code using fMarketFilter has to allow for
  // its absence.
  if (!fGUIBehaviour.Contains(foundation::ibNoMarkets)) {
    fMarketFilter = new table::TVyxAccept(this);
    fMarketFilter->SetOnAccept(rtl::MakeDelegate(this, &TfmBaseMain::MarketsAccept));
  }
  fFinderGlobalFilter = std::make_unique<table::TVyxAccept>();
  fFinderGlobalFilter->SetOnAccept(rtl::MakeDelegate(this, &TfmBaseMain::FinderAccept));
  fSearchGlobalFilter = std::make_unique<table::TVyxAccept>();
  fSearchGlobalFilter->SetOnAccept(rtl::MakeDelegate(this, &TfmBaseMain::SearchResultAccept));

  Trace(QStringLiteral("relations manager"));
  fOfflineActions = std::make_unique<QList<QAction*>>();
  // QPointer entries turn null by themselves when a minimised window is destroyed elsewhere.
  MinimizedWindows = std::make_unique<QList<QPointer<QWidget>>>();
  fRelationsManager = new windows::TRelationsManager(this);
  fRelationsManager->Attach(*fMDIManager);
  windows::SetRelations(fRelationsManager);

  Trace(QStringLiteral("firm filter"));
  fFirmFilterOwner = std::make_unique<table::TVyxParams>();
  // The owner holds the parameter and fFirmFilter only points into it, which is why FormDestroy
  // clears the pointer before freeing the owner.
  fFirmFilter = fFirmFilterOwner->Add(QStringLiteral("FIRMID"), rtl::Variant());
  fFirmFilter->SetEnabled(false);
  // Attached after the filter has been disabled, so this initial set-up does not itself run
  // ApplyFirmFilter while the facade is still missing.
  fFirmFilter->SetOnChange([this](rtl::TPersistent*) { ApplyFirmFilter(); });
  fLowerLevelFirms = std::make_unique<QStringList>();
  if (!fGUIBehaviour.Contains(foundation::ibClearingFirmFilter)) FirmLowerLevelItem->setVisible(false);

  Trace(QStringLiteral("key map"));
  fKeyMapManager = new TKeyMapManager(this);
  fKeyMapManager->SetMainMenu(MainMenu);
  {
    // Sheet switching and column-width adjusting own these keys.
    using controls::scAlt;
    using controls::scCtrl;
    const QString sheetKeyText = ConstsText("SheetsResShortcut", "Hot key already used for sheet switching");
    // Reserves Alt with the left and right arrows, Home and End. The key map editor shows the
    // given text when a user tries to assign one of them.
    for (TShortCut key : {controls::detail::vkLeft, controls::detail::vkRight, controls::detail::vkHome,
                          controls::detail::vkEnd})
      TfrKeyMapEditor::RegisterReservedShortCut(TShortCut(scAlt | key), sheetKeyText);
    // The character codes '0' to '9' equal the virtual key codes of the digit row, so the loop
    // reserves Alt+0 to Alt+9.
    for (int digit = '0'; digit <= '9'; ++digit)
      TfrKeyMapEditor::RegisterReservedShortCut(TShortCut(scAlt | digit), sheetKeyText);
    TfrKeyMapEditor::RegisterReservedShortCut(TShortCut(scCtrl | 'W'),
                                              foundation::ConstText(QStringLiteral("ReservedCtrlW")));
  }

  Trace(QStringLiteral("schedule and toolbar managers"));
  fScheduleManager = new foundation::TScheduleManager(this);
  fScheduleManager->SetOnFired([this](table::TVyxRecord* Row) { ReminderFired(Row); });
  fToolbarManager = new TToolbarManager(this);

  Trace(QStringLiteral("trading client"));
  Trace(QStringLiteral("facade"));
  {
    // The stores of the window's sessions mark their rows by the window's value sets.
    auto factory = fNeighbours.MakeClientFactory();
    // The factory receives only a plain pointer, so the window keeps the object in a field for as
    // long as the sessions may use it.
    fLogonProgram = std::make_unique<TWindowLogonProgram>(*this, fValueSets.get());
    factory->SetLogonProgram(fLogonProgram.get());
    // Takes over the factory, so the logon program had to be set on it before. The bus, store and
    // status indicator are only borrowed, which is why FormDestroy frees the facade ahead of all
    // three.
    fIvraManager = connection::ComposeIvraManager(fBrdMgr.get(), fMainStore.get(), std::move(factory),
                                                  fStatusIndicator.get(), *fNeighbours.Rights);
  }
  // Decided before the clearing session is asked for below.
  fIvraManager->SetClearingAllowed(!rtl::FindCmdLineSwitch(QStringLiteral("noclearing")));
  // The callbacks capture the window. They stay valid during shutdown because FormDestroy frees
  // the facade while the window's members still exist.
  if (connection::TZynClient* hb = fIvraManager->Principal()) {
    hb->OnJobDone = [this](connection::TZynClient* S, connection::TZarelJob* J) { JobDone(S, J); };
    hb->OnStateChanged = [this](connection::TZynClient* S, marketdata::TZarelClientState St,
                                connection::TZarelJob* J) { ClientStateChanged(S, St, J); };
    hb->OnUserTypeKnown = [this](connection::TZynClient* S) { UserTypeKnown(S); };
    hb->OnProblems = [this](connection::TZynClient* S) { ClientProblems(S); };
    hb->OnCanConnect = [this](connection::TZynClient* S, bool& Allow) { CanConnect(S, Allow); };
    hb->OnStoreReset = [this](connection::TZynClient* S, table::TVyxStore* St) { StoreDestroyed(S, St); };
    hb->OnStoreCreate = [this](connection::TZynClient* S, table::TVyxStore* St) { StoreCreated(S, St); };
    hb->OnSessionUIDChange = [this](connection::TZynClient* S) { SessionUIDChanged(S); };
  }
  // The clearing session may be absent. It gets handlers of its own for jobs, states and problems,
  // shares the session ID handler, and has none for stores, user type or permission to connect.
  if (connection::TZynClient* re = fIvraManager->Secondary()) {
    re->OnJobDone = [this](connection::TZynClient* S, connection::TZarelJob* J) { ClearingJobDone(S, J); };
    re->OnStateChanged = [this](connection::TZynClient* S, marketdata::TZarelClientState St,
                                connection::TZarelJob* J) { ClearingStateChanged(S, St, J); };
    re->OnProblems = [this](connection::TZynClient* S) { ClearingProblems(S); };
    re->OnSessionUIDChange = [this](connection::TZynClient* S) { SessionUIDChanged(S); };
  }

  Trace(QStringLiteral("bus listener"));
  // The facade registered itself on the bus as it was composed.

  Trace(QStringLiteral("expression library"));
  // Composing the facade registered the expression-function library over the store.

  Trace(QStringLiteral("status panels"));
  fStatusIndicator->SetStatusText(QString());
  // Gives both panels their first colours, before a state change has arrived from either session.
  ColourConnectionPanel(fIvraManager->Principal());
  ColourConnectionPanel(fIvraManager->Secondary());

  Trace(QStringLiteral("form created"));
  // Sent once the facade exists, so that modules can add their sessions to it. FormDestroy sends
  // the counterpart before freeing the facade.
  fBrdMgr->Broadcast(new foundation::TFormCreateBroadcast(this), true);

  Trace(QStringLiteral("action permissions"));
  ApplyActionPermissions(nullptr, {}, 0);

  Trace(QStringLiteral("offline actions"));
  // The list refers to the catalogue's actions without owning them; names the catalogue lacks are
  // skipped.
  for (const char* name : {"TransLog", "OrderPacket", "AcceptPacket", "SaveToPacket", "BoardTotals", "SecTotals",
                           "EditValueSets", "FoundSecurities", "AggTradesChart", "ViewPurgedOrders", "ServerInfo"})
    if (QAction* a = MainAction(QString::fromLatin1(name))) fOfflineActions->append(a);

  Trace(QStringLiteral("action colours"));
  SetActionColours();

  Trace(QStringLiteral("tool bars"));
  // Must run before the loop below, which takes captions only from registered tool bars.
  RegisterToolbars();
  QList<QAction*> items = ToolbarPopup->actions();
  for (QAction* item : items)
    if (auto* toggle = qobject_cast<forms::TTBXVisibilityToggleItem*>(item))
      if (auto* bar = qobject_cast<QToolBar*>(toggle->Control()))
        if (fToolbarManager->IsRegistered(bar)) toggle->setText(fToolbarManager->Caption(bar));
  // Restores the order numbered in BuildLayout; being stable, the sort leaves items with equal
  // numbers in place.
  std::stable_sort(items.begin(), items.end(),
                   [](QAction* A, QAction* B) { return A->data().toInt() < B->data().toInt(); });
  // The loop walks a copy of the list, so removing items from the popup does not disturb it. Only
  // the menu membership moves: ToolbarPopup remains the items' parent and must stay alive.
  for (QAction* item : items) {
    ToolbarPopup->removeAction(item);
    ToolbarsMenu->addAction(item);
  }
  ToolbarsHook();

  Trace(QStringLiteral("colour schemes"));
  fSchemes = std::make_unique<QStringList>();
  RegisterSchemes();
  // Runs after RegisterSchemes has filled the list, so each registered scheme saves its initial
  // state before anything alters it.
  for (foundation::TZarelCustomScheme* scheme : fSchemeObjects) scheme->Backup();

  Trace(QStringLiteral("found securities window"));
  // The found-securities window class registers with the window classes that exist.

  Trace(QStringLiteral("bounds"));
  // Passes an empty node, since no desktop has been loaded yet.
  RestoreBounds(rtl::XmlNode());

  Trace(QStringLiteral("charts and images"));
  fTradesChartMask = kInitialTradesChartMask;
  if (QAction* chart = MainAction(QStringLiteral("AggTradesChart")))
    if (auto* browse = qobject_cast<controls::TVyxContextAction*>(chart))
      if (table::TVyxParam* board = browse->Params()->Find(QStringLiteral("SECBOARD")))
        board->SetVisible(!fGUIBehaviour.Contains(foundation::ibHideBoardInCaptions));

  Trace(QStringLiteral("pending tables"));
  fPendingTables = std::make_unique<QStringList>();
  // Counted from the neighbours, not from fPageImages, so the number does not depend on whether
  // SetupSheetIcons has run or on its fillers.
  fStandardPageImages = static_cast<int>(fNeighbours.StandardSheetIcons.size());

  // Published last, so whoever reaches the window through these three globals finds it fully
  // created. FormDestroy withdraws each of them.
  foundation::SetMainWindowServices(this);
  windows::SetBrowseHost(this);
  forms::SetMainForm(this);
}

void TfmBaseMain::SetActionColours() {
  struct TActionColour {
    const char* Action;
    const char* Item;
    foundation::TAlphaColor Back, Fore;
  };
  // One row per colour item. An action may appear several times, as Secs does with separate items
  // for Up and Down.
  const TActionColour colours[] = {{"TransLog", "Errors", 0xFFFF2B05, 0xFFFFFFFF},
                                   {"Secs", "Up", 0xFF00FB9E, 0xFF000000},
                                   {"Secs", "Down", 0xFFFF2B05, 0xFFFFFFFF},
                                   {"TradeTime", "Confirm", 0xFFFF2B05, 0xFFFFFFFF}};
  for (const TActionColour& c : colours) {
    auto* action = qobject_cast<controls::TVyxStyledAction*>(MainAction(QString::fromLatin1(c.Action)));
    // Skips actions that are missing from the catalogue, are not styled actions or carry no colour
    // collection.
    if (!action || !action->Colors()) continue;
    const QString name = QString::fromLatin1(c.Item);
    foundation::TZarelCustomColors* item = action->Colors()->Find(name);
    // An existing item is reused, so a second run overwrites its colours and does not add a
    // duplicate of the same name.
    if (!item) {
      item = action->Colors()->Add();
      item->SetName(name);
    }
    item->SetAvailable({foundation::zcvBackColor, foundation::zcvForeColor});
    item->SetValue(foundation::zcvBackColor, c.Back);
    item->SetValue(foundation::zcvForeColor, c.Fore);
  }
}

void TfmBaseMain::RegisterSessionRelations() {
  if (!fRelationsManager) return;
  // Cleared first, so that a catalogue without the Firms action leaves null and not the master of
  // an earlier session.
  fFirmMaster = nullptr;
  if (auto* firms = qobject_cast<controls::TVyxBrowseAction*>(MainAction(QStringLiteral("Firms"))))
    fFirmMaster = fRelationsManager->RegisterMaster(firms, QStringLiteral("FIRMID"));
  // Sent after the firm master is registered, because modules receive it in the message to hang
  // their relations on; it may be null.
  if (fBrdMgr)
    fBrdMgr->Broadcast(new windows::TRegisterRelationsBroadcast(fRelationsManager, IsAdministrator(), fFirmMaster),
                       true);
}

void TfmBaseMain::ClearSessionRelations() {
  // The pointer came from the relations manager, so it is dropped before the manager clears its
  // relations.
  fFirmMaster = nullptr;
  if (fRelationsManager) fRelationsManager->ClearRelations();
}

namespace {
// Shared by the board and market filters. A missing row or column counts as not set.
bool UserStatusSet(table::TVyxRecord* Row, table::TVyxColumn* Column) {
  if (!Row || !Column) return false;
  const rtl::Variant v = Row->GetDataC(Column);
  // Null and Empty are ruled out before the conversion, so a status that was never filled in reads
  // as false.
  return !v.IsNull() && !v.IsEmpty() && v.ToBoolean();
}
}  // namespace

void TfmBaseMain::BoardsAccept(table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
  // As long as fBoardsFilterCol is unset this rejects each row, so the column has to be known
  // before the filter is put to use.
  Accept = UserStatusSet(Row, fBoardsFilterCol);
}

void TfmBaseMain::MarketsAccept(table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
  // Works like BoardsAccept: without fMarketFilterCol no row passes.
  Accept = UserStatusSet(Row, fMarketFilterCol);
}

void TfmBaseMain::FinderAccept(table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
  Accept = FinderAccepts(Row);
}

void TfmBaseMain::SearchResultAccept(table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
  Accept = SearchResultAccepts(Row);
}

void TfmBaseMain::AfterConstruction() {
  forms::TfmBase::AfterConstruction();
  // One visible action is enough to show the Plugins entry. Actions that exist but are hidden do
  // not count.
  bool anyPlugin = false;
  for (QAction* a : PluginsMenu->actions()) anyPlugin = anyPlugin || a->isVisible();
  // Visibility is set on the menu's action, since that is the entry in the Tools menu; hiding the
  // QMenu would only close its popup.
  PluginsMenu->menuAction()->setVisible(anyPlugin);
  SetupSheetIcons();
}

// Fills the page images so that the additional icons begin at position kMaxStandardSheetIcons,
// however many standard ones there are.
void TfmBaseMain::SetupSheetIcons() {
  const auto& standard = fNeighbours.StandardSheetIcons;
  const auto& additional = fNeighbours.AdditionalSheetIcons;
  // More standard icons than this would push the additional ones past their fixed starting
  // position.
  VYX_ASSERT(standard.size() <= kMaxStandardSheetIcons, "Assertion failure");
  for (const QIcon& icon : standard) fPageImages->Add(icon);
  // Fillers take up the unused standard places. With 10 standard icons, kMaxStandardSheetIcons -
  // 10 of them are added; without additional icons none are needed.
  if (!additional.empty()) {
    while (fPageImages->Count() < kMaxStandardSheetIcons) fPageImages->Add(fImages->Icon(131));
    for (const QIcon& icon : additional) fPageImages->Add(icon);
  }
  // Includes the fillers, so it can exceed the number of icons supplied.
  fTotalPageImages = fPageImages->Count();
}

// ---- Destruction ----

void TfmBaseMain::FormDestroy() {
  // The teardown frees users before what they use: desktop and relations, then the facade, the
  // store, the bus and finally telemetry. Its steps accept empty fields, so a window whose
  // FormCreate never ran can be destroyed as well.
  Trace(QStringLiteral("free pending tables"));
  FreeField(fPendingTables);
  if (fMDIManager) {
    Trace(QStringLiteral("free desktop manager"));
    // The relations manager is attached to the desktop manager, so it lets go before that object
    // is deleted.
    if (fRelationsManager) fRelationsManager->Detach();
    fMDIManager->Detach(this);
    // The same guard is used for the other globals here: an entry is withdrawn only if it still
    // names this object, so a successor's registration survives.
    if (windows::DesktopHost() == this) windows::SetDesktopHost(nullptr);
    FreeField(fMDIManager);
  }
  Trace(QStringLiteral("stop update timer"));
  // Keeps a tick from running into fields that the following steps empty.
  UpdateTimer->stop();
  Trace(QStringLiteral("free relations manager"));
  // Compared before the free, because FreeField sets fRelationsManager to null.
  if (windows::Relations() == fRelationsManager) windows::SetRelations(nullptr);
  FreeField(fRelationsManager);
  FreeField(MinimizedWindows);
  FreeField(fOfflineActions);
  // The modules let go of the sessions they added while the facade still holds them.
  Trace(QStringLiteral("form destroyed"));
  if (fBrdMgr) fBrdMgr->Broadcast(new foundation::TBroadcast(foundation::irFormDestroy), true);
  Trace(QStringLiteral("free facade"));
  // Must come before the store, value sets, bus and status indicator go, since the facade and its
  // sessions hold plain pointers to them.
  FreeField(fIvraManager);
  Trace(QStringLiteral("free highlight timer"));
  FreeField(fShaderManager);
  Trace(QStringLiteral("free signal manager"));
  FreeField(fSignalManager);
  FreeField(fNotUrgentBCMessages);
  Trace(QStringLiteral("free row filters"));
  // These two filters are also Qt children of the window. They are deleted here so that they go
  // before the store and not with the window.
  FreeField(fMarketFilter);
  FreeField(fBoardsFilter);
  FreeField(fFinderGlobalFilter);
  FreeField(fSearchGlobalFilter);
  // The schedule manager goes with the form, after the store: it lets go of its table first.
  if (fScheduleManager) fScheduleManager->SetTable(nullptr);
  Trace(QStringLiteral("store destroyed"));
  // Sent while the store still exists, so that listeners can release their tables and rows first.
  if (fBrdMgr) fBrdMgr->Broadcast(new foundation::TBroadcast(foundation::irZarelStoreDestroyed), true);
  Trace(QStringLiteral("free store"));
  {
    // Moving into a local empties the field first; the store is let go at the end of this block,
    // when code it calls can no longer reach it through fMainStore.
    table::VyxPtr<table::TVyxStore> store = std::move(fMainStore);
  }
  Trace(QStringLiteral("restore exception handler"));
  if (fHooksInstalled) {
    forms::OnException = fOldExceptionHandler;
    fHooksInstalled = false;
  }
  Trace(QStringLiteral("free parameters and value sets"));
  FreeField(fGlobalParams);
  // The sessions that marked rows by these sets went with the facade above.
  FreeField(fValueSets);
  FreeField(fLowerLevelFirms);
  fFirmFilter = nullptr;
  FreeField(fFirmFilterOwner);
  // Holds plain pointers, so clearing it deletes no scheme.
  fSchemeObjects.clear();
  FreeField(fSchemes);
  if (foundation::MainWindowServices() == this) foundation::SetMainWindowServices(nullptr);
  if (windows::BrowseHost() == this) windows::SetBrowseHost(nullptr);
  if (forms::MainForm() == this) forms::SetMainForm(nullptr);
  Trace(QStringLiteral("free broadcast bus"));
  // Stays until the last broadcast above has been sent, and goes before the action lists it was
  // built over.
  FreeField(fBrdMgr);
  Trace(QStringLiteral("free status indicator"));
  // Its label and progress bar are child widgets, which Qt deletes only after the destructor's
  // body has finished.
  FreeField(fStatusIndicator);
  FreeField(FActionLists);
  Trace(QStringLiteral("free telemetry"));
  FreeField(fDrunAnalytics);
  FreeField(fAnalyticsManager);
}

}  // namespace shell
