// The terminal's main window: owner of every long-lived manager (the broadcast
// bus, the desktop manager, the store "HB", the trading clients and the
// facade, the signal, highlight, schedule, key-map and toolbar managers, the
// value sets and the row filters). It builds them in a fixed order when it is
// created and frees them in a fixed order when it is destroyed, runs the
// update timer that drives the clock and the per-tick session work, and
// answers the interfaces through which modules, windows and dialogs reach it.
//
// An edition derives from TfmBaseMain and overrides its hooks; a hook's
// calling contract holds for every override. The connection and session
// lifecycle lives in main_window_session.cpp, the hooks in
// main_window_hooks.cpp. User-interface thread only; other threads reach the
// window only through posted messages. One main window per process.
#pragma once

#include <QByteArray>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "connection/library/jobs.h"
#include "controls/desktop/mdi_types.h"
#include "forms/base_form.h"
#include "foundation/application/action_lists.h"
#include "foundation/application/feature_module.h"
#include "foundation/application/main_window_services.h"
#include "foundation/application/posted_messages.h"
#include "foundation/application/signal_manager.h"
#include "marketdata/description/message.h"
#include "marketdata/library/facade_calls.h"
#include "marketdata/reference/account_calculators.h"
#include "marketdata/valuesets/value_sets.h"
#include "rtl/date_time.h"
#include "rtl/enum_set.h"
#include "rtl/xml_document.h"
#include "shell/desktop_manager.h"
#include "shell/main_action_states.h"
#include "table/error.h"
#include "table/item.h"
#include "table_actions/context.h"
#include "table_actions/market_type.h"
#include "transactions/main_window.h"
#include "transactions/transaction_dialog.h"
#include "windows/base_display.h"
#include "windows/desktop_host.h"
#include "windows/signals.h"

class QAbstractItemModel;
class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QProgressBar;
class QTimer;
class QToolBar;
class QToolButton;
class QLineEdit;

namespace shell {
class TPluginStatusPanel;
}

namespace connection {
class IFacadeRights;
class TIvraClientFactory;
class TIvraManager;
class TStatusIndicator;
class TZynClient;
class TZarelJob;
}  // namespace connection
namespace transactions {
class TOrderPacketManager;
}  // namespace transactions
namespace controls {
class TZarelFileDialog;
class TCustomImageList;
class TVyxBrowseAction;
class TVyxContextAction;
class TZarelGridScheme;
}  // namespace controls
namespace foundation {
class TActionLists;
class TAnalyticsManager;
class TBroardcastManager;
class TDrunAnalytics;
class TScheduleManager;
class TShaderManager;
class TSortedStringList;
class StringList;
class TZarelSettingsManager;
class TZarelSimpleScheme;
class TZarelCustomScheme;
class TSignalItemSettings;
class THBProfile;
class TmdlBaseMainFormImages;
}  // namespace foundation
namespace forms {
class TTBXDock;
class TTBXMenuBar;
class TTBXToolbar;
class TTBXToolWindow;
class TTBXPopupMenu;
}  // namespace forms
namespace marketdata {
class TSecurityPropertyList;
class TZarelMessage;
class TZynLibrary;
}  // namespace marketdata
namespace table {
class TVyxAccept;
class TVyxColumn;
class TVyxParam;
class TVyxParams;
class TVyxRecord;
class TVyxStore;
class TVyxTable;
class TVyxView;
}  // namespace table
namespace windows {
class TMasterPeer;
class TRelationsManager;
class TSignalButton;
class TSignalHighlight;
class TSignalManager;
}  // namespace windows

namespace shell {

class TKeyMapManager;
class TMainCommands;
class TToolbarManager;

enum TInitializationState : uint8_t { isNone, isInitializing, isInitializingStep2, isInitialized };
enum TInitialLoadTable : uint8_t { iltMarkets, iltBoards };
using TInitialLoadTables = rtl::EnumSet<TInitialLoadTable, uint8_t>;
using foundation::TInterfaceBehaviour;
using foundation::TInterfaceBehaviourOption;

// The messages the main window queues to itself or receives from the bus and
// the table layer.
inline constexpr uint32_t kMsgBroadcastFailure = 2018;
inline constexpr uint32_t kMsgClearingNotice = 2019;
inline constexpr uint32_t kMsgUpdateReminder = 2020;
inline constexpr uint32_t kMsgTableOverflow = 2021;
inline constexpr uint32_t kMsgLogonAgain = 2022;
inline constexpr uint32_t kMsgClearDesktop = 2023;

inline constexpr int kUpdateTimerInterval = 500;
// Ticks between two update reminders (compared after the increment).
inline constexpr int kUpdateReminderTicks = 1200;
inline constexpr uint32_t kClockClickShowsDate = 2500;
inline constexpr uint32_t kInitialTradesChartMask = 0x1000003;
inline constexpr int kMaxStandardSheetIcons = 100;
inline constexpr int kFirstAdditionalSheetIcon = 100;

// Set by the edition's start-up and read by the logon: the trading and
// clearing interfaces with their versions (a negative version: none), the
// program's identifier for the trading system, and the sheet that receives
// order packets.
inline QString InterfaceID;
inline int32_t InterfaceVersion = -1;
inline QString RiskIfaceID;
inline int32_t RiskIfaceVersion = -1;
inline int32_t PrevInterfaceVersion = -1;
inline int32_t PrevRiskIfaceVersion = -1;
inline QString SoftwareID;
inline QString OrderPacketActiveSheetName;
// The switch "allowsnapshot", read when the first main window is made.
inline bool AllowSnapshot = false;
// The clearing connection may be used: a clearing interface is set and the
// switch "noclearing" is not given; decided as the main window is loaded.
inline bool ClearingEnabled = false;

// Class references of dialogs a later issue builds: a factory of the dialog,
// empty until then.
using TDialogClass = std::function<std::unique_ptr<QDialog>(QWidget* Owner)>;
// The plug-in manager is made by its class with the main window as owner.
using TPluginManagerClass = std::function<std::unique_ptr<QObject>(QObject* Owner)>;

// The next interval of the update timer for the server time's milliseconds,
// so that ticks fall near the server's whole and half seconds.
int NextTimerInterval(int ServerMilliseconds);

// Sheet-icon numbering: standard icons keep their list index, additional
// icons are numbered from 100. Standard is the number of standard icons.
int SheetIndexToIcon(int Index, int Standard);
int SheetIconToIndex(int Icon, int Standard);

// What the main window is composed with beside its own content: the
// trading-system clients' factory and the program's rights (both as the
// program makes them; tests give the simulated ones), and the clock and trace
// a test may replace.
struct TMainWindowNeighbours {
  // Makes the client factory the facade is composed from.
  std::function<std::unique_ptr<connection::TIvraClientFactory>()> MakeClientFactory;
  // Must outlive the window.
  connection::IFacadeRights* Rights = nullptr;
  // Tick count in milliseconds; unassigned: the process's monotonic clock.
  std::function<uint32_t()> TickCount;
  // The local time (the exception hook's stamp); unassigned: now.
  std::function<rtl::TDateTime()> Now;
  // Where the exception hook hands its text (what it raises is ignored);
  // unassigned: the run-time's assertion-failure routine.
  std::function<void(const QString& Text)> AssertionReport;
  // Told the name of every creation and destruction step, in order.
  std::function<void(const QString& Step)> Trace;
  // The images module's sheet icons: at most 100 standard ones, and the
  // additional ones numbered from 100.
  QList<QIcon> StandardSheetIcons;
  QList<QIcon> AdditionalSheetIcons;
  // The first show leads to the logon; off for a window a test shows.
  bool LogonOnFirstShow = true;
};

// What the program composes its main window with: the client factory over
// the trading system's library with its own workers, and the program's rights.
TMainWindowNeighbours ProgramMainWindowNeighbours();

namespace detail {
// The user's trading profile; none while the settings know no user.
foundation::THBProfile* HBProfile();
// The shared catalogue's text of Key ("Consts"), Default untranslated.
QString ConstsText(const char* Key, const char* Default);
// The column Name of Table; none without the table or the column.
table::TVyxColumn* TableColumn(table::TVyxTable* Table, const char* Name);
}  // namespace detail

// ---- The pieces of the main window's services that need no window ----
// (main_window_services.cpp, main_window_messages.cpp,
// main_window_actions_file.cpp). The window's services compose them with its
// own session; tests call them on a store of their own.

// How far a security search goes: the indices table too, the search results
// of "SYS_SEARCHRESULTS" too, or only securities found outside the store.
enum TFindSecurityOption : uint8_t { fsoIndexes, fsoOZT, fsoButVYX };
using TFindSecurityOptions = rtl::EnumSet<TFindSecurityOption, uint8_t>;
// What a window offers as securities.
enum TSecuritiesSource : uint8_t { ssFoundInWeb, ssFoundInVYX, ssSingleRec, ssMultipleRec };
using TSecuritiesSources = rtl::EnumSet<TSecuritiesSource, uint8_t>;

// The tables a security search reads; any of them may be none.
struct TSecuritySearchTables {
  table::TVyxTable* Securities = nullptr;
  table::TVyxTable* Indexes = nullptr;
  table::TVyxTable* Instruments = nullptr;
  table::TVyxTable* SearchResults = nullptr;
  // LOCATION of the search results: "2" and "3" mean found outside the store.
  table::TVyxColumn* Location = nullptr;
};

// The security (SecBoard, SecCode): the securities table by key, then the
// indices with fsoIndexes, then the search results with fsoOZT; fsoButVYX
// skips both store tables and takes a search result only when it was found
// outside the store. None when nothing matches.
table::TVyxRecord* FindSecurityIn(const TSecuritySearchTables& Tables, const QString& SecBoard,
                                  const QString& SecCode, TFindSecurityOptions Options);
// A row of the securities table (with fsoIndexes, of the indices table) is
// its own answer unless fsoButVYX; any other row with SECBOARD and SECCODE
// is searched by them.
table::TVyxRecord* FindSecurityIn(const TSecuritySearchTables& Tables, table::TVyxRecord* Row,
                                  TFindSecurityOptions Options);
// By the parameters SECBOARD and SECCODE, both non-empty.
table::TVyxRecord* FindSecurityIn(const TSecuritySearchTables& Tables, const table::TVyxParams* Params,
                                  TFindSecurityOptions Options);
// The browser's current row, else its context's parameters.
table::TVyxRecord* FindSecurityIn(const TSecuritySearchTables& Tables, table::IVyxBrowser* Browser,
                                  TFindSecurityOptions Options);
// A display that is a browser as a browser, else by its context's parameters.
table::TVyxRecord* FindSecurityIn(const TSecuritySearchTables& Tables, table::IVyxDisplay* Display,
                                  TFindSecurityOptions Options);
// The instrument type letter of a security row: its INSTRTYPE, else that of
// its INSTRID in the instruments table; '?' when there is none.
char16_t InstrumentTypeOf(const TSecuritySearchTables& Tables, table::TVyxRecord* Security);
// What Display offers as securities; FoundCode is the code of the
// found-securities window, whose rows tell where they were found.
TSecuritiesSources SecuritiesSourceOf(table::IVyxDisplay* Display, const QString& FoundCode);

// The market id of the "%%MARKETID" defaults: "GKO", "DEPZ", "???" for the
// other trading markets, empty for mktAnything and mktNone.
QString MarketIdOf(table::TVyxMarketType Market);
// Text with every "<NAME>" of a parameter (letter case ignored, every
// occurrence) replaced by that parameter's value, parameters in order.
QString SubstituteParamsInText(const QString& Text, const table::TVyxParams* Params);

// What the "%" and "%%" defaults of parameters are resolved from.
struct TParamDefaultSources {
  // "%%NAME": a parameter of this set (the main window's global parameters).
  const table::TVyxParams* Globals = nullptr;
  // "%NAME": the firm filter, when enabled and of that name.
  const table::TVyxParam* FirmFilter = nullptr;
  // While a desktop loads an unresolved "%NAME" stays as written.
  bool DesktopLoading = false;
  // Asked for a parameter none of whose values resolves; true when it did.
  std::function<bool(table::TVyxParam* Param)> Unresolved;
};
// Resolves the enabled parameters of Params, last to first, each by its
// values in order; a parameter that nothing resolves is deleted.
void ResolveParamDefaultsFrom(table::TVyxParams* Params, const TParamDefaultSources& Sources);

// The broker reference RefParam split into a client code (CodeParam, at most
// 12 characters, only when none is given) and a reference (at most 20) at its
// first "/"; a reference that begins with "//" loses its first character.
void SplitBrokerRef(table::TVyxParams* Params, const QString& RefParam, const QString& CodeParam);
// The way back for display: client code, "/" and reference; a lone "/" is
// empty; cut or padded with blanks to Size characters (Size < 0: as it is).
QString JoinBrokerRef(const QString& ClientCode, const QString& BrokerRef, int Size);

// The user-type bits of traders who may pass a withdraw parameter.
inline constexpr uint32_t kTraderWithdrawUserTypes = 0x08080002;
// Deletes ParamName from Params unless the user is an administrator or of
// one of the user types above.
void PrepareWithdrawParams(table::TVyxParams* Params, const QString& ParamName, bool Administrator,
                           uint32_t UserType);

// The decision of the messages-table handler for one received row.
struct TBCMessageVerdict {
  bool Urgent = false;
  bool Quiet = false;
  bool Highlight = false;
};
// Kind 1 or 2; Seen: the row's seen flag (after kind 1 set it); Replay: the
// signal settings' Replay; Filter: the message-filter hook's answer (0, 1 or 2).
TBCMessageVerdict DecideBCMessage(int Kind, bool Urgent, bool Seen, bool Replay, int Filter);

// Texts of the firm lists and relations: the 1-based place of Item as a
// whole item of the ";"-separated Text in ASCII upper case (0: absent), and
// Text with its first whole item Old replaced by New (unchanged when New is
// at least as long as Old and is an item already).
int FindListItem(const QString& Item, const QString& Text);
QString ReplaceListItem(const QString& Text, const QString& Old, const QString& New);
// A text longer than two characters ending with a slash and an apostrophe
// gets a full stop in place of the slash.
QString FixTrailingSlashQuote(const QString& Text);
// The lower-level firms of the firm filter: the user's own firm, then every
// FIRMID of the query's reply (Reply may be none), each once.
QStringList LowerLevelFirmsOf(const QString& OwnFirm, table::TVyxTable* Reply);
// Old replaced by New (ReplaceListItem) in the fields of every detail of
// Master whose action's table in Store has the column Field; the number of
// details whose fields changed.
int ReplaceFirmInDetails(windows::TMasterPeer* Master, table::TVyxStore* Store, const QString& Old,
                         const QString& New, const QString& Field);

// "Actions.xml": every context action of Lists by its component name
// (ordinal, letter case ignored) under the root "Actions" with "Product";
// the file's other root children are replaced. False when it cannot be saved.
bool WriteActionsFile(const QString& Path, const QString& Product, const QList<QAction*>& Actions);

class TfmBaseMain : public forms::TfmBase,
                    public foundation::IActionsModuleHost,
                    public foundation::ISystemInfo,
                    public IMDIManagerHost,
                    public windows::ISignalManagerHost,
                    public windows::IDesktopHost,
                    public windows::IBrowseHost,
                    public transactions::ITransactionMainWindow,
                    public table::IVyxHandler,
                    public controls::IMDIObserver,
                    public IActionStateHost {
  Q_OBJECT
  // The catalogue's Execute handlers (main_commands.h) work on the window's state.
  friend class TMainCommands;

public:
  explicit TfmBaseMain(TMainWindowNeighbours aNeighbours);
  ~TfmBaseMain() override;

  // The main window while it exists, else none. (MainForm is taken by the
  // host interfaces, which answer the same object.)
  static TfmBaseMain* Instance();

  // Class references an edition sets before the window is created.
  static void SetPluginManagerClassBeforeCreation(TPluginManagerClass Value);

  // rtl::IInterface: the window lives by its owner.
  void AddRef() const noexcept override {}
  void Release() const noexcept override {}

  // ---- Properties ----
  table::IProgressIndicator* ProgressIndicator() const;
  connection::TStatusIndicator* StatusIndicator() const { return fStatusIndicator.get(); }
  TMDIManager* MDIManager() const { return fMDIManager; }
  table::IVyxDisplay* ActiveDisplay();
  QStringList* Schemes() const { return fSchemes.get(); }
  bool FullScreenMode() const { return fFullScreenMode; }
  const TDialogClass& SetupClass() const { return fSetupClass; }
  void SetSetupClass(TDialogClass Value) { fSetupClass = std::move(Value); }
  const TDialogClass& AboutClass() const { return fAboutClass; }
  void SetAboutClass(TDialogClass Value) { fAboutClass = std::move(Value); }
  const TPluginManagerClass& PluginManagerClass() const { return fPluginManagerClass; }
  void SetPluginManagerClass(TPluginManagerClass Value) { fPluginManagerClass = std::move(Value); }
  TKeyMapManager* KeyMapManager() const { return fKeyMapManager; }
  TToolbarManager* ToolbarManager() const { return fToolbarManager; }
  TInterfaceBehaviour GUIBehaviour() const override { return fGUIBehaviour; }
  void SetGUIBehaviour(TInterfaceBehaviour Value) { fGUIBehaviour = Value; }
  bool LastUsedLayout() const { return fLastUsedLayout; }
  // The logon dialog's NoLayout box, for a session opened without the dialog.
  void SetLastUsedLayout(bool Value) { fLastUsedLayout = Value; }
  table::TVyxParams* GlobalParams() const { return fGlobalParams.get(); }
  connection::TIvraManager* IvraManagerObject() const { return fIvraManager.get(); }
  QStringList* PendingTables() const { return fPendingTables.get(); }
  windows::TRelationsManager* RelationsManager() const { return fRelationsManager; }
  foundation::TShaderManager* ShaderManagerObject() const { return fShaderManager.get(); }
  marketdata::TValueSets* ValueSets() const { return fValueSets.get(); }
  foundation::TBroardcastManager* BrdMgr() const { return fBrdMgr.get(); }
  table::TVyxParam* FirmFilter() const { return fFirmFilter; }
  windows::TSignalManager* SignalManagerObject() const { return fSignalManager.get(); }
  foundation::TScheduleManager* ScheduleManager() const { return fScheduleManager; }
  QList<QAction*>* OfflineActions() const { return fOfflineActions.get(); }
  foundation::TAnalyticsManager* AnalyticsManager() const { return fAnalyticsManager.get(); }
  // The usage telemetry, made and configured from the settings on first use.
  foundation::TDrunAnalytics* DrunAnalytics();
  foundation::TActionList* Actions() const { return fActionsList; }
  TInitializationState InitState() const { return fInitState; }
  bool SessionOpenedFlag() const { return fSessionOpened; }
  bool OfflineMode() const { return fOfflineMode; }
  bool QuitPending() const { return fQuitPending; }
  int StandardPageImages() const { return fStandardPageImages; }
  int TotalPageImages() const { return fTotalPageImages; }

  // ---- IActionsModuleHost ----
  void ModuleActionUpdate(QAction* Action, const foundation::TActionEnabledFunc& EnabledFunc,
                          bool& Handled) override;
  bool IsAdministrator() override;
  const table::TVyxParam* MainFirmFilter() override { return fFirmFilter; }
  void VyxExecuteActionUpdate(QObject* Sender) override;
  bool ActionAccessible(QAction* Action) override;
  table::IVyxBrowser* ActiveBrowser() override;
  foundation::ISignalManager* SignalManager() override;
  foundation::IShaderManager* ShaderManager() override;
  foundation::IBroadcastManager* BroadcastManager() override;
  table::TVyxStore* MainStore() override;
  void UpdateStatusText(const QString& Text) override;
  void SignalManagerBeginUpdate() override;
  void NotifySettingsChanged() override;
  void SignalManagerEndUpdate();

  // ---- IMDIManagerHost ----
  controls::TVyxContextAction* FindContextAction(QObject* Owner, const QString& Code) override;
  controls::TCustomImageList* PageImages() override;
  QAction* GoToWindowAction() override;
  controls::TCustomImageList* Images() override;
  int FirstSheetButtonIndex() override;
  int PageImagesCount() override;
  int IndexToIcon(int Index) override;
  int IconToIndex(int Icon) override;
  // Both IMDIManagerHost's and IDesktopHost's.
  QWidget* MainForm() override { return this; }
  rtl::XmlNode FindTemplate(const QString& LayoutName, const QString& LayoutCode) override;
  bool ShowLayerCaptions() override;
  void SetShowLayerCaptions(bool Value) override;

  // ---- ISignalManagerHost and ISystemInfo ----
  rtl::TDateTime SystemDateTime() override;
  QString SignalPrefixByAction(controls::TVyxBrowseAction* Action) override;
  windows::IDesktopHost* WindowManager() override { return this; }

  // ---- IDesktopHost ----
  QAction* MainAction(const QString& Name) override;
  connection::TIvraManager* IvraManager() override { return fIvraManager.get(); }
  void FirmPositionsUpdate(QObject* Sender) override;
  controls::TMDISystem& Desktop() override;
  bool DesktopRegular() override;
  table::TVyxMarketType BoardMarket(const controls::TMDIBoard* Board) override;
  void SwitchToMarket(table::TVyxMarketType Market) override;
  bool SheetDeleted(const QString& ID) override;
  void LoadDesktopLayout(const rtl::XmlNode& Layout, windows::TLayoutMode Mode) override;
  void DeleteSheet(controls::TMDILayer* Sheet) override;
  void PopulateMoveToSheet(QMenu* Menu, controls::TMDIFrame* Frame) override;

  // ---- IBrowseHost ----
  controls::TZarelGridScheme* BrowseScheme() override { return fBrowseScheme; }
  windows::TMasterPeer* FirmMaster() override { return fFirmMaster; }
  void BeginWindowUpdate(QWidget* Window) override;
  void EndWindowUpdate(QWidget* Window) override;

  // ---- ITransactionMainWindow / IMainWindowServices ----
  foundation::TZarelColors* GetEntryColors(char16_t Kind) override;
  const foundation::TRenderImageList* RenderImages() const override;

  // ---- IVyxHandler ----
  void PrepareContext(const rtl::Ref<table::IVyxContext>& Context) override;
  void ExecuteContext(const rtl::Ref<table::IVyxContext>& Context) override;

  // ---- IMDIObserver ----
  void MDIChanged(const controls::TMDIEvent& Event) override { HandleMDIEvent(Event); }

  // A plug-in's panel (IPluginStatusPanelHost), placed behind the status
  // bar's last control; its click goes to PluginPanelClick.
  TPluginStatusPanel* AddStatusPanel(const QString& Name, const QString& Description);
  // A menu item showing Form's caption that brings Form to the front.
  QAction* CreateFormMenuItem(QWidget* Form);

  // ---- Services for the modules, windows, dialogs and frames
  // (main_window_services.cpp) ----
  // The market of the active board.
  table::TVyxMarketType CurrentMarket() const;
  // The child window of the active frame as a chart; none otherwise.
  table::IVyxChart* ActiveChart();
  table::IVyxContext* ActiveContext();
  // The order methods the user has on Market.
  uint32_t AvailableOrderMethods(table::TVyxMarketType Market);
  // The order methods of the source's board share a bit with Methods.
  bool HasAnyOrderMethod(table::IVyxBrowser* Browser, uint32_t Methods);
  bool HasAnyOrderMethod(table::IVyxDisplay* Display, uint32_t Methods);
  bool HasAnyOrderMethod(table::TVyxParams* Params, uint32_t Methods);
  bool HasAnyOrderMethod(table::TVyxRecord* Row, uint32_t Methods);
  // The tables of the principal session a security search reads.
  TSecuritySearchTables SecuritySearchTables() const;
  table::TVyxRecord* FindSecurity(const QString& SecBoard, const QString& SecCode, TFindSecurityOptions Options = {});
  table::TVyxRecord* FindSecurity(table::TVyxRecord* Row, TFindSecurityOptions Options = {});
  table::TVyxRecord* FindSecurity(table::TVyxParams* Params, TFindSecurityOptions Options = {});
  table::TVyxRecord* FindSecurity(table::IVyxBrowser* Browser, TFindSecurityOptions Options = {});
  table::TVyxRecord* FindSecurity(table::IVyxDisplay* Display, TFindSecurityOptions Options = {});
  char16_t GetInstrumentType(table::IVyxDisplay* Display);
  char16_t GetInstrumentType(table::TVyxParams* Params);
  char16_t GetInstrumentType(table::TVyxRecord* Row) override;
  TSecuritiesSources SecuritiesSource(table::IVyxDisplay* Display);
  // The context's parameter MARKET; none when absent.
  table::TVyxParam* ResolveOztMarket(table::IVyxContext* Context);
  // Sends the transaction through the facade for the principal client.
  // Without a completion handler the job reports its error (ReportJobError)
  // and carries mjfEmergentRefresh; with one it has no flags.
  void ExecuteNoUI(const QString& AName, const table::TVyxParams* AParams,
                   const connection::TZarelJobDoneEvent& AOnDone = {}, int64_t AUserRef = 0);
  // Opens a trading-engine dialog of DialogClass; without a class, tells the
  // user no board suits and answers 2 (cancel).
  int ExecuteTransactionDialog(const transactions::TTransactionDialogClass* DialogClass, table::TVyxParams* Params,
                               transactions::TDialogMode Mode, const QString& ConfirmMessage = QString());
  // The send-message dialog with Params (none: empty).
  void SendBCMessage(table::TVyxParams* Params);
  // The class of the send-message dialog; the framework's by default.
  QString SendMessageClass = QStringLiteral("TdlgSendMessage");
  // The dialog of an execute context, or its transaction sent after the
  // confirmation the context asks for; a refusal sends nothing.
  void ExecuteTransactionContext(table::IVyxExecuteContext* Context);
  // Fills MARKETID of the global parameters and the context's defaults.
  void MergeContext(table::IVyxContext* Context);
  void ResolveParamDefaults(table::TVyxParams* Params, table::TVyxParams* Source);
  // The dialog class an execute action or context names: with several market
  // types the class of the name and the current market's id first.
  const transactions::TTransactionDialogClass* ResolveDialogClass(const QString& Name);
  void CheckActionPresence(controls::TVyxContextAction* Action, bool Enable);
  void CheckActionPresence(controls::TVyxBrowseAction* Action, const QStringList& Columns);
  // Asks the modules to run or to enable a named command.
  bool ExecuteHostAction(const QString& Command, table::TVyxParams* Params);
  bool ExecuteHostAction(const QString& Command, table::TVyxRecord* Row);
  bool HostActionEnabled(const QString& Command);
  QAction* FindAction(QObject* Owner, const QString& Name);
  // Binds a signal of SignalSettings to Action; with AllowResignal the rows
  // already in the action's table are counted again through OnUpdate.
  void SetupSignal(controls::TVyxBrowseAction* Action, foundation::TSignalItemSettings* SignalSettings,
                   table::TVyxParams* Params, const marketdata::TUpdateEvent& OnUpdate, bool AllowResignal,
                   int Position, foundation::TSignalSeparator Separator);
  void ReplaySignalRows(table::TVyxStore* Store, const QString& Table, table::TVyxParams* Params,
                        const marketdata::TUpdateEvent& OnUpdate);
  void PrepareTraderWithdrawParams(table::TVyxParams* Params, const QString& ParamName);
  // Splits BROKERREF and CPBROKERREF into client codes when the market and
  // the profile use the slash.
  void SetupClientCodeParams(table::TVyxParams* Params);
  // The text of a transaction parameter as shown: broker references joined
  // with their client codes under the same conditions.
  bool FormatParamValue(const QString& TransName, const table::TVyxParams* Params, const QString& Name,
                        QString& Text) override;
  bool IsCounterpartyFirmRow(table::IVyxBrowser* Browser);
  bool IsCounterpartyFirmSelected(table::IVyxBrowser* Browser);
  // True, after telling the user, when the interface language is to change.
  bool PromptLanguageRestart();
  bool IsSessionReady() const;
  // Customises the interface for the user's role; the role hook follows a change.
  void ApplyRoleCustomization();
  // The caption of the window and the application's title alike.
  void SetMainCaption(const QString& Text);
  // An offline session ends (as abnormally) and the wish to stay offline goes.
  void LeaveOfflineMode();
  // With the global AutoLogon on, the logon comes by itself.
  void ShowAutoLogonDialog();
  void SetFullScreenMode(bool Value);
  // The settings-changed method of a window or form that observes settings.
  void NotifySettingsObserver(QObject* Window);
  // The main window for the component name "fmBaseMain"; none while it goes.
  QObject* FindMainFormByName(const QString& Name);
  // The user's marks of securities read from and written to a profile node;
  // writing takes the marks of the securities table first.
  void LoadSecurityMarks(const rtl::XmlNode& Node);
  void SaveSecurityMarks(const rtl::XmlNode& Node);
  // A security (SECBOARD, SECCODE of Row) hidden from, or shown again in, the
  // securities value set of its board; a board without a list gets one that
  // hides nothing else.
  void ExcludeSecurity(table::TVyxRecord* Row);
  void IncludeSecurity(table::TVyxRecord* Row);
  // A further connection's indicator, coloured as the principal's panels.
  void PaintConnectionIndicator(connection::TZynClient* Client, QWidget* Panel, QLabel* Caption);
  // Writes "Actions.xml" to the program's folder and tells the user.
  void MakeActionsListExecute();
  // The messages-table handler: Updated (Reason urUpdate), and Kind 0 before
  // a row is posted, 1 after, 2 for a row already there.
  void BCMessagesRowHandler(table::TVyxRecord* Row, bool Updated, int Kind);
  // The trade-account tables' handlers (the same flag and kind): a new row
  // gets its clearing bank account and first-level flag.
  void TrdAccRowHandler(table::TVyxRecord* Row, bool Updated, int Kind);
  void RiskTrdAccRowHandler(table::TVyxRecord* Row, bool Updated, int Kind);
  table::TVyxRecord* PendingUrgentMessage() const { return fPendingUrgentMessage; }
  const QList<table::TVyxRecord*>& NotUrgentBCMessages() const { return *fNotUrgentBCMessages; }

  // ---- Firm lists and relations, external value-set files, the offline
  // folder and the modules' small helpers (main_window_relations.cpp) ----
  // The fields of the firm master's details: Old becomes New where the
  // detail's table has the column Field.
  void ReplaceFirmInRelations(const QString& Old, const QString& New, const QString& Field);
  // The completion of the lower-level firms query: the firm lookup's list
  // becomes the user's firm and the reply's firms, and the filter the user's
  // firm, switched off.
  void LowerLevelFirmsLoaded(QObject* Sender, connection::TZarelJob* Job);
  // Every external value set with a file marked for automatic loading reads
  // its file again into the main store.
  void ReloadExternalValueSets();
  // The loads of the tables the external value sets check their files
  // against: each queued load counts, and the completion of the last one
  // reloads the files. Reset starts a new round.
  void ExternalValueSetTableQueued();
  void ExternalValueSetTableLoaded();
  void ResetExternalValueSetLoads();
  int PendingValueSetLoads() const { return fPendingValueSetLoads; }
  // After a settings change: the offline folder of an offline session whose
  // connection is still configured is checked again.
  void OfflineFolderSettingChanged();
  // True when any row of the list's model is checked.
  static bool AnyItemChecked(const QAbstractItemModel* List);
  // Sets or clears bit Bit (0 to 15) of a 16-bit option set.
  static void SetComponentOptionBit(uint16_t& Options, int Bit, bool On);
  // The click of a plug-in's status panel: the plug-in stored with the panel.
  static void PluginPanelClick(QWidget* Panel);

  // ---- Operations ----
  // The caption: with the profile's title elements or without them.
  void UpdateCaption(bool WithElements);
  // Refreshes the clock panel; the milliseconds of the server time (0 before it is known).
  int RefreshClock();
  // The clock panel was clicked: the date shows for 2500 ms.
  void SysTimeClick();
  // The update timer's tick.
  void UpdateTimerTimer();
  // The idle step: every action list's actions, the main window's first.
  void UpdateActions() override;
  // What the state pass of the catalogue reads of the window (main_window_action_states.cpp).
  void ReadActionStates(TActionStateInputs& Inputs) override;
  // The catalogue's menu bar and the state pass bound to it.
  void BuildCatalogueMenus();
  // The main window's action list's update event (the idle step).
  void ActionsUpdate(QAction* Action, bool& Handled);
  // The application's exception event.
  void ExceptionHook(const std::exception& E);
  // The application's action-executed event.
  void ActionExecutedHook(QAction* Action);
  // The value sets' change event.
  void ValueSetsChanged(marketdata::TValueSets* Sets);
  // The schedule manager's fired event.
  void ReminderFired(table::TVyxRecord* Row);
  // ApplyActionPermissions with the remembered role and market (Always: even without one).
  void ApplyPermissionsForMarket(bool Always);
  bool FinderAccepts(table::TVyxRecord* Row);
  void BoardsAccept(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);
  void MarketsAccept(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);
  void FinderAccept(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);
  void SearchResultAccept(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);
  bool SearchResultAccepts(table::TVyxRecord* Row);

  // ---- Components the code relies on ----
  forms::TTBXDock* dkTop = nullptr;
  forms::TTBXDock* dkBottom = nullptr;
  forms::TTBXDock* dkLeft = nullptr;
  forms::TTBXDock* dkRight = nullptr;
  forms::TTBXMenuBar* MainMenu = nullptr;
  QMenu* SessionMenu = nullptr;
  QMenu* ViewMenu = nullptr;
  QMenu* ToolbarsMenu = nullptr;
  QMenu* AdminMenu = nullptr;
  QMenu* ActionMenu = nullptr;
  QMenu* ClassicTableMenu = nullptr;
  QMenu* TableMenu = nullptr;
  QMenu* QueryMenu = nullptr;
  QMenu* ToolsMenu = nullptr;
  QMenu* DataMenu = nullptr;
  QMenu* WindowMenu = nullptr;
  QMenu* HelpMenu = nullptr;
  QMenu* PluginsMenu = nullptr;
  forms::TTBXToolbar* StandardToolbar = nullptr;
  forms::TTBXToolbar* FullScreenToolbar = nullptr;
  forms::TTBXToolWindow* SecFinderToolbar = nullptr;
  QLineEdit* eSecFinder = nullptr;
  QToolButton* btSecFind = nullptr;
  forms::TTBXToolWindow* StatusToolbar = nullptr;
  QWidget* StatusPanel = nullptr;
  QLabel* StatusText = nullptr;
  QProgressBar* ProgressBar = nullptr;
  QWidget* SysTime = nullptr;
  QLabel* SysTimeCaption = nullptr;
  QWidget* SecondaryState = nullptr;
  QLabel* SecondaryStateCaption = nullptr;
  forms::TTBXToolbar* SignalsToolbar = nullptr;
  windows::TSignalButton* SignalsMenu = nullptr;
  QMenu* SignalsSubmenu = nullptr;
  windows::TSignalHighlight* SignalsHighlight = nullptr;
  forms::TTBXToolbar* SheetsToolbar = nullptr;
  QAction* miSheetBack = nullptr;
  forms::TTBXToolWindow* FirmFilterToolbar = nullptr;
  QToolButton* FirmApply = nullptr;
  QWidget* lcFirmFilter = nullptr;
  QToolButton* FirmLowerLevel = nullptr;
  // The tool bar's item of FirmLowerLevel: it decides whether the button shows.
  QAction* FirmLowerLevelItem = nullptr;
  QWidget* DefaultSheet = nullptr;
  forms::TTBXToolbar* OztToolbar = nullptr;
  forms::TTBXToolbar* ChartsToolbar = nullptr;
  QTimer* UpdateTimer = nullptr;
  forms::TTBXPopupMenu* ToolbarPopup = nullptr;
  forms::TTBXPopupMenu* SheetsPopup = nullptr;
  forms::TTBXPopupMenu* StatusPanelMenu = nullptr;

  // ---- Connection and session lifecycle (main_window_session.cpp) ----
  // The actions Connect and Disconnect and their update handlers.
  void ConnectExecute();
  void ConnectUpdate();
  void DisconnectExecute();
  void DisconnectUpdate();
  // The value-sets command: the user's sets in the value sets dialog, taken
  // back after OK.
  void EditValueSetsExecute();
  // Opens the packet dialog with the session's packet kinds.
  void OrderPacketExecute();
  // The principal client's events.
  void ConnectionStatusChanged(connection::TZynClient* Sender, connection::TZarelJob* Job);
  // The principal's job-done event: ConnectionStatusChanged.
  void JobDone(connection::TZynClient* Sender, connection::TZarelJob* Job) { ConnectionStatusChanged(Sender, Job); }
  void ClientStateChanged(connection::TZynClient* Sender, marketdata::TZarelClientState State,
                          connection::TZarelJob* Job);
  void UserTypeKnown(connection::TZynClient* Sender);
  void ClientProblems(connection::TZynClient* Sender);
  void TableOverflow(marketdata::TZarelMessage* Table);
  void CanConnect(connection::TZynClient* Sender, bool& Allow);
  // The clearing client's events.
  void ClearingJobDone(connection::TZynClient* Sender, connection::TZarelJob* Job);
  void ClearingStateChanged(connection::TZynClient* Sender, marketdata::TZarelClientState State,
                            connection::TZarelJob* Job);
  void ClearingProblems(connection::TZynClient* Sender);
  // Either of the two reports that open the session; the second one opens it.
  void ZarelSessionOpened();
  // False when the role is unknown (the session is then disconnected).
  bool CheckUserRole();
  void BoardSelection();
  // True when a new logon is needed.
  bool PasswordExpiry(const connection::TZarelConnectJob& Job);
  void SessionClosedWork(bool Abnormal);
  // True when the windows are to be kept (offline mode).
  bool HandleServerUnavailable(connection::TZarelJob* Job);
  void ClearSessionDesktop(bool CloseModal, bool WithWindows, bool ResetRole);
  void UpdateMarketAndRole(bool Reset = false);
  void ShowConnectionError(connection::TZynClient* Sender, connection::TZarelJob* Job);
  void ColourConnectionPanel(connection::TZynClient* Client, QWidget* Panel, QLabel* Caption);
  // The clock panel for the principal client, the clearing-system panel for the clearing client.
  void ColourConnectionPanel(connection::TZynClient* Client);
  // False (after a warning and a new logon queued) unless Folder is a saved
  // offline session of User in the current market.
  bool CheckOfflineFolder(const QString& User, const QString& Folder);
  void PostAutoLogon();
  // After a refused session: the logon dialog returns once the disconnect is done.
  void LogonAgainAfterDisconnect();
  void TidyWhatsNew();
  // Loads MARKETS or BOARDS so that its completion reaches InitialTableLoaded.
  void LoadInitialTable(const QString& TableName);
  void InitialTableLoaded(QObject* Sender, connection::TZarelJob* Job);
  // The same for a load through the facade, whose report names neither the
  // table nor the failed job (LoadInitialTable keeps both).
  void InitialTableLoaded(void* Sender, marketdata::TZarelParamedJob* Job);
  // The clearing-connection notice (message 2019); Error may be none.
  void ClearingNotice(connection::TZarelJob* Error);
  // The clearing connection is enabled (no "noclearing" switch).
  bool ClearingConnectionEnabled() const;
  // A refresh error was shown since the logon (fLastRefreshErrorTime is then meaningful).
  bool fRefreshErrorShown = false;
  // ---- end of the connection and session lifecycle ----

  // ---- Hooks, in their order ----
  virtual void AfterSessionClosed();
  virtual void GetConnectionInfo(bool& Problem, int& State, QString& Text);
  virtual void HandleMDIEvent(const controls::TMDIEvent& Event);
  // Resolved: set when the hook gave the parameter a value.
  virtual void ResolveParamDefault(table::TVyxParam* Param, bool& Resolved);
  // Asked for a received message: 0 highlight as usual, 1 never, 2 always.
  virtual int FilterBCMessage(const QString& FromUser, const QString& Text);
  virtual void ResetDesktop();
  virtual void ListRoleNames(QStringList& Names);
  virtual void RoleDisplayName(QString& Text);
  virtual void RequestInitialTables();
  virtual void InitializeDataHandlers(connection::TIvraManager* Facade, table::TVyxStore* Store);
  virtual void StoreDestroyed(connection::TZynClient* Client, table::TVyxStore* Store);
  virtual void StoreCreated(connection::TZynClient* Client, table::TVyxStore* Store);
  virtual void SetupUserInterface(connection::TZynClient* Principal);
  virtual void SessionUIDChanged(connection::TZynClient* Client);
  virtual void ReportJobError(connection::TZarelJob* Job);
  virtual void CustomizeForRole();
  virtual void ReloadTables();
  virtual void CompleteConnectParams(QStringList& Params);
  virtual bool IsSecuritySource(QObject* Object);
  virtual QString GetTimeSetDialogClass();
  virtual void EnumOrderTypes(QStringList* List, table::TVyxRecord* Row, QObject* Window);
  virtual void PrepareBoardsSelection(bool& NeedToChoose);
  virtual void AfterBoardsSelected();
  virtual void SelectBoards(const QStringList& BoardList);
  virtual void SessionOpened();
  virtual void SessionClosed(bool Abnormal);
  virtual void CancelOperations();
  virtual void SessionOnline(bool Online, bool Abnormal);
  virtual bool AdminMightTrade();
  virtual void PrepareDrawing();
  virtual void SessionClosedState();
  virtual void SecuritiesRecordChanged(marketdata::TZarelMessage* Message, table::TVyxRecord* Row,
                                       marketdata::TUpdateReason Reason, marketdata::TUpdateMoment Moment,
                                       uint32_t ChangedFields);
  virtual void RegisterValueSets(marketdata::TValueSets* Sets);
  virtual void ApplyActionPermissions(const QString* UserRole, table::TVyxMarketTypes Markets,
                                      uint32_t OrderMethods);
  virtual void UpdateOrderMethods();
  virtual void SetupOptions();
  virtual void ApplyFirmFilter();
  virtual void GetFirmLookupFields(QString& Order, QString& ListFields);
  virtual void ApplyBankAccFilter();
  bool FirmAcceptedForFilter(table::TVyxRecord* Row) override;
  virtual QString GetBankAccFilter();
  virtual void SessionTimer(int Tick);
  virtual void SetupSignals(bool AllowResignal);
  virtual void LoadSignalTables();
  virtual void SettingsChanged(QDialog* Preferences);
  virtual void ValidateWobkParams(QAction* Action, table::TVyxParams* Params);
  virtual void GetOrderPackets(transactions::TOrderPacketManager* PacketManager);
  virtual void CalculateOrderPacketProvision();
  virtual void PrepareLookupFilter();

  // ---- The second group of overridables ----
  virtual void UpdateModeStatus(QString& Text);
  virtual void ResetAppearance();
  virtual void RegisterToolbars();
  // The catalogue's actions into List, once at creation; an edition loads
  // its own catalogue over the shared one.
  virtual void LoadCatalogue(foundation::TActionList& List);
  // The menu bar from the catalogue; an edition builds its own menus over
  // the shared ones. MakeToggle makes the tool bars' visibility items.
  virtual void BuildCatalogueMenuBar(
      const std::function<QAction*(const QString& Name, const QString& Caption, QObject* Parent)>& MakeToggle);
  virtual void RegisterSchemes();
  virtual void ToolbarsHook();
  virtual void AfterLoadedHook();
  virtual void ClearGlobalSettingsNode();
  virtual void LoadProfileValues();
  virtual void SaveProfileValues();
  virtual void LoadDesktop(const rtl::XmlNode& Desktop);
  virtual void SaveDesktop(rtl::XmlNode& Desktop);

  // The board-value totals of a securities row (Update: the row is being updated).
  void UpdateBoardValueTotals(table::TVyxRecord* Row, bool Update);
  // ---- The desktop document and where desktops come from ----
  // The desktop at session open: the offline folder's "layout.xml", the
  // default desktop when the user ticked NoLayout, the file of the switch
  // "layout", the profile's session desktop, with Fallback a desktop of the
  // "Layouts" folder chosen for the role, else the default desktop. Errors
  // of a desktop file reach the caller.
  void RestoreDesktop(bool Fallback = true);
  // The desktop into the profile's session entry, made when missing.
  void SaveSessionDesktop();
  // Not ExternalOnly (session open, once the sets are registered): the sets
  // read from the user's data sets storage, cut to this session's boards.
  // ExternalOnly (profile load): the tables the external-file sets are
  // checked against requested, the sets reloaded when the last arrives, or at
  // once when none is needed.
  void LoadValueSets(bool ExternalOnly);
  // The "Desktop" element: 1 when read, 2 without an element.
  int ReadMainWindowLayout(const rtl::XmlNode& Element);
  void WriteMainWindowLayout(const rtl::XmlNode& Element);
  // A desktop document's root element: raises "Invalid desktop file format"
  // unless it is named "Layout" in any letter case, leaving the desktop as it was.
  bool LoadDesktopFile(const rtl::XmlNode& Root);
  void SaveDesktopFile(const QString& FileName);
  // The parsed file; an empty document when it cannot be read or parsed.
  rtl::XmlDocument OpenDesktopDocument(const QString& FileName);
  bool LoadLayoutsFolderDesktop();
  // The file of Files named after the role, or the only one named after no
  // known role; empty when there is none.
  QString ChooseRoleDesktop(const QStringList& Files);
  void DesktopImport(QWidget* Caller, const QString& Folder);
  void DesktopExport(QWidget* Caller);
  void SaveNamedDesktop(const QString& Name);
  void DropNamedDesktop(const QString& Name);
  void LoadNamedDesktop(QWidget* Caller, const QString& Name);
  // The desktop-name dialog in load or save mode over the routines above.
  void DesktopNameExecute(bool SaveMode);
  // The sheet setup dialog for the desktop manager.
  void SetupSheetsExecute();
  // The marks of every security record renewed from the marks list.
  void ApplySecurityMarks();
  // The row's mark from the marks list (none: no mark).
  void RenewSecurityMark(table::TVyxRecord* Row);
  bool ImportAccepted() const { return fImportAccepted; }
  // Runs a desktop file dialog; tests answer for the user here.
  virtual bool ExecuteDesktopFileDialog(controls::TZarelFileDialog& Dialog);
  // At session open: the firm filter becomes a relation master (of the
  // catalogue's "Firms" table) and every listener registers its relations.
  void RegisterSessionRelations();
  // At session close: every relation goes, the firm master with them.
  void ClearSessionRelations();
  // The modules and table windows hear which kinds of value sets changed.
  void NotifyValueSetsChanged(marketdata::TValueSetTypes Kinds);

protected:
  // ---- Form events ----
  void Loaded() override;
  void AfterConstruction() override;
  void FormCreate() override;
  void FormShow() override;
  void FormShowingChanged(bool Showing) override;
  void Localize() override;
  virtual void FormDestroy();
  virtual bool FormCloseQuery();
  virtual void FormClose();
  void closeEvent(QCloseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  bool event(QEvent* Event) override;
  // The posted messages 2018 to 2023.
  void HandleMessage(foundation::TMessage& Message);
  // An empty bounds routine, as the base keeps no bounds.
  virtual void RestoreBounds(const rtl::XmlNode& Root);
  virtual void SaveBounds(const rtl::XmlNode& Root);

  uint32_t TickCount() const;
  void Trace(const QString& Step) const;
  // The steps of the session-opened hook, for the same trace.
  void HookTrace(const QString& Step) const { Trace(QStringLiteral("session opened: ") + Step); }
  // The facade connected and the session initialised.
  bool FacadeOnline() const;
  // The market types of the session; none before a session told them.
  table::TVyxMarketTypes SessionMarkets() const;
  // The server reported that its data are test data.
  static bool ServerTestData();
  QString ActionTable(const char* Action, const char* Fallback);
  void BuildLayout();
  // The "&Session" menu's items and the handlers of its commands.
  void BindSessionCommands();
  void SetupSheetIcons();
  void SetActionColours();
  // The colours the schemes have by design: the current row, entry fields.
  void SetDesignColours();
  bool eventFilter(QObject* Watched, QEvent* Event) override;

  TMainWindowNeighbours fNeighbours;

  // ---- Fields, in declaration order ----
  bool AlreadyVisible = false;
  bool fAppClosed = false;
  std::unique_ptr<QObject> PluginManager;
  std::unique_ptr<QList<QPointer<QWidget>>> MinimizedWindows;
  std::function<void(const std::exception&)> fOldExceptionHandler;
  bool fHooksInstalled = false;
  bool fInException = false;
  std::unique_ptr<connection::TStatusIndicator> fStatusIndicator;
  TMDIManager* fMDIManager = nullptr;
  bool fFullScreenMode = false;
  bool fQuitPending = false;
  bool fShowHelpContent = false;
  TDialogClass fAboutClass;
  TDialogClass fSetupClass;
  TPluginManagerClass fPluginManagerClass;
  TKeyMapManager* fKeyMapManager = nullptr;
  TToolbarManager* fToolbarManager = nullptr;
  std::unique_ptr<QStringList> fSchemes;
  uint32_t fTradesChartMask = 0;
  QString fSysTimeCaption;
  uint32_t fSysTimeClickTime = 0;
  bool fSysTimeClicked = false;
  bool fRelogonPending = false;
  TInterfaceBehaviour fGUIBehaviour;
  bool fImportAccepted = false;
  bool fLastUsedLayout = false;
  bool fChildrenUpdate = false;
  std::unique_ptr<table::TVyxParams> fGlobalParams;
  TInitializationState fInitState = isNone;
  TInitialLoadTables fLoadedTables;
  marketdata::TZynLibrary* fLibrary = nullptr;
  table::VyxPtr<table::TVyxStore> fMainStore;
  bool fOfflineMode = false;
  bool fSessionOpened = false;
  bool fSessionGood = false;
  // What the window offers its sessions' stores; outlives the facade.
  class TWindowLogonProgram;
  std::unique_ptr<TWindowLogonProgram> fLogonProgram;
  std::unique_ptr<connection::TIvraManager> fIvraManager;
  table::TVyxColumn* fLocationColumn = nullptr;
  bool fLoggingTurnedOn = false;
  QString fLoggingFolder;
  bool fWantOffline = false;
  QString fOfflinePath;
  std::unique_ptr<QStringList> fPendingTables;
  table::TVyxAccept* fBoardsFilter = nullptr;
  table::TVyxAccept* fMarketFilter = nullptr;
  table::TVyxColumn* fBoardsFilterCol = nullptr;
  table::TVyxColumn* fMarketFilterCol = nullptr;
  bool fSessionClosing = false;
  windows::TRelationsManager* fRelationsManager = nullptr;
  std::unique_ptr<foundation::TShaderManager> fShaderManager;
  std::unique_ptr<QList<table::TVyxRecord*>> fNotUrgentBCMessages;
  table::TVyxRecord* fPendingUrgentMessage = nullptr;
  std::unique_ptr<marketdata::TValueSets> fValueSets;
  table::TVyxTable* fFinderTable = nullptr;
  table::TVyxTable* fSearchTable = nullptr;
  table::TVyxColumn* cFinderSecCode = nullptr;
  table::TVyxColumn* cSearchSecBoard = nullptr;
  table::TVyxColumn* cSearchSecCode = nullptr;
  std::unique_ptr<table::TVyxAccept> fSearchGlobalFilter;
  std::unique_ptr<table::TVyxAccept> fFinderGlobalFilter;
  table::TVyxMarketType LastMarket = table::mktAnything;
  QString LastRole;
  std::unique_ptr<foundation::TBroardcastManager> fBrdMgr;
  std::unique_ptr<foundation::TActionLists> FActionLists;
  TMainActionStates fActionStates;
  QAction* fConnectAction = nullptr;
  QAction* fDisconnectAction = nullptr;
  // The session facts of the generic action rule, read once per idle pass
  // rather than once per action; Valid only while a pass runs.
  struct TPassSession {
    bool Valid = false;
    bool Online = false;
    bool NoJobs = false;
  } fPassSession;
  bool fHandlingShortCut = false;
  QString FilterByFirmCaption;
  bool FirmReordering = false;
  table::TVyxParam* fFirmFilter = nullptr;
  std::unique_ptr<table::TVyxParams> fFirmFilterOwner;
  windows::TMasterPeer* fFirmMaster = nullptr;
  std::unique_ptr<QStringList> fLowerLevelFirms;
  QString FirmFilterParams;
  bool fApplicationOutDated = false;
  int fUpdateReminderCount = 0;
  int fIntervalCounter = 0;
  uint32_t SecondaryFailureTime = 0;
  bool fNoSecondaryFired = false;
  std::unique_ptr<windows::TSignalManager> fSignalManager;
  foundation::TScheduleManager* fScheduleManager = nullptr;
  bool fSignalManagerChanged = false;
  std::unique_ptr<QList<QAction*>> fOfflineActions;
  connection::TZarelJob* fAbnormalTerminationJob = nullptr;
  bool fNamesInsteadOfIds = false;
  bool fShortFirmIDs = false;
  QString fInterfaceLanguage;
  std::unique_ptr<marketdata::TSecurityPropertyList> fSecurityConfig;
  bool fDontWarnValueSetActivation = false;
  bool fDisplayingRefreshError = false;
  uint32_t fLastRefreshErrorTime = 0;
  bool fSecMustBeShown = false;
  QString fBaseHelpFileName;
  int fStandardPageImages = 0;
  int fTotalPageImages = 0;
  std::unique_ptr<foundation::TAnalyticsManager> fAnalyticsManager;
  std::unique_ptr<foundation::TDrunAnalytics> fDrunAnalytics;

  // The main window's own action list (first in FActionLists).
  foundation::TActionList* fActionsList = nullptr;
  controls::TZarelGridScheme* fBrowseScheme = nullptr;
  foundation::TZarelSimpleScheme* fEntryScheme = nullptr;
  bool fDestroying = false;
  controls::TCustomImageList* fPageImages = nullptr;
  controls::TCustomImageList* fImages = nullptr;
  // The securities table's observer while a session's data handlers are set up.
  rtl::Ref<marketdata::TMessageObserver> fSecuritiesObserver;
  // The column handles PrepareDrawing caches for the value totals and marks.
  struct TSecuritiesColumns {
    table::TVyxColumn* LastChange = nullptr;
    table::TVyxColumn* SecBoard = nullptr;
    table::TVyxColumn* SecCode = nullptr;
    table::TVyxColumn* ValToday = nullptr;
    table::TVyxColumn* CrossRate = nullptr;
    table::TVyxColumn* CurrencyID = nullptr;
    table::TVyxColumn* CheckMark = nullptr;
    table::TVyxTable* Boards = nullptr;
    table::TVyxColumn* BoardId = nullptr;
    table::TVyxColumn* BoardValToday = nullptr;
  } fSecCols;
  // The broadcast messages' columns the messages handler reads and writes,
  // bound once per session so that a row costs key lookups only.
  struct TBCMessageColumns {
    table::TVyxColumn* FromUser = nullptr;
    table::TVyxColumn* Urgency = nullptr;
    table::TVyxColumn* MsgText = nullptr;
    table::TVyxColumn* SentRecv = nullptr;
    table::TVyxColumn* ToAll = nullptr;
    table::TVyxColumn* ToUser = nullptr;
    table::TVyxColumn* ToFirm = nullptr;
    table::TVyxColumn* ToExchange = nullptr;
  } fBCCols;
  rtl::Ref<marketdata::TMessageObserver> fBCMessagesObserver;
  // The logged-on user as the messages table stores FROMUSER.
  QByteArray fBCUser;
  marketdata::TZarelMessage* fBCMessagesTable = nullptr;
  // Binds the handler to the session's messages table (none: unbinds).
  void BindBCMessages(connection::TIvraManager* Facade);
  // The observer's call: the handler with the update flag and the kind.
  void BCMessagesUpdated(marketdata::TZarelMessage* Sender, table::TVyxRecord* Row, marketdata::TUpdateReason Reason,
                         marketdata::TUpdateMoment Moment, uint32_t ChangedFields);
  // The completion of a transaction sent without a handler of the caller's.
  void ReportJobErrorDone(QObject* Sender, connection::TZarelJob* Job);
  // The completion of an execute context's transaction: its handler, by the
  // job's user reference.
  void ContextJobDone(QObject* Sender, connection::TZarelJob* Job);
  std::map<int64_t, table::TExecuteDoneEvent> fContextJobHandlers;
  int64_t fLastContextJob = 0;
  // The firm-filter lookup's row: the FIRMS row of the filter's firm.
  table::TVyxRecord* FirmFilterRow() const;
  // The derived columns of a trade-account table, filled before each new row
  // is stored: its calculator and the observer bound to the table.
  struct TAccountHandler {
    marketdata::TTrdAccCalculator Calculator;
    rtl::Ref<marketdata::TMessageObserver> Observer;
    marketdata::TZarelMessage* Table = nullptr;
    bool Bound = false;
  };
  TAccountHandler fTrdAccHandler;
  TAccountHandler fRiskTrdAccHandler;
  void BindAccountHandler(TAccountHandler& Handler, connection::TIvraManager* Facade, const QString& Table);
  // The image list of the renderers, made on first use.
  mutable std::unique_ptr<foundation::TmdlBaseMainFormImages> fRenderImages;
  // How many times the update reminder came round again.
  int fUpdateRemindersSignalled = 0;
  // The scheme objects of fSchemes, by index.
  QList<foundation::TZarelCustomScheme*> fSchemeObjects;
  // Loads of the external value sets' tables not yet completed.
  int fPendingValueSetLoads = 0;
};

}  // namespace shell
