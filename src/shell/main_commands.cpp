/*
 * Gives the main window's catalogue actions their behaviour. Bind looks the actions up by name and
 * attaches handlers, formatters and update rules; the handlers then find the active table window,
 * its current row and its selection when they run, and act through the window's own services. The
 * object keeps little state of its own: profile switches, the firm filter, waiting messages and
 * the parameters of a context live elsewhere and are changed in place. Commands on rows mostly
 * start from SelectedOrCurrent or the current row and give up quietly when there is none. Packets
 * and exports pass this object on as the host that asks the user and shows messages.
 * BindMainCommands makes the object and binds it, and has to run after the window has made its
 * actions, menus and status panels.
 */
#include "shell/main_commands.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <algorithm>

#include "connection/dialogs/about_dialog.h"
#include "connection/dialogs/server_info_dialog.h"
#include "connection/dialogs/setup_dialog.h"
#include "connection/library/jobs.h"
#include "connection/session/client.h"
#include "connection/session/facade.h"
#include "connection/update/versions.h"
#include "controls/actions/contexts.h"
#include "controls/actions/display_actions.h"
#include "controls/grid/grid_canvas.h"
#include "controls/tablegrid/grid_styles.h"
#include "controls/tablegrid/table_grid.h"
#include "elements/firm_filter_dialogs.h"
#include "elements/packet_frames.h"
#include "elements/time_event_dialogs.h"
#include "forms/application.h"
#include "forms/task_dialog.h"
#include "foundation/application/broadcasts.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/settings/global_settings.h"
#include "foundation/settings/settings_manager.h"
#include "foundation/tables/schedule_manager.h"
#include "foundation/tables/table_utils.h"
#include "foundation/telemetry/version_info.h"
#include "foundation/text/message_catalogue.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/market_types.h"
#include "marketdata/engine/engine_broadcasts.h"
#include "marketdata/reference/accessors.h"
#include "marketdata/render/transaction_texts.h"
#include "marketdata/valuesets/value_sets.h"
#include "rtl/date_time.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "shell/desktop_manager.h"
#include "shell/main_window.h"
#include "table/grid_bookmarks.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "table/xml_filters.h"
#include "table_actions/context.h"
#include "transactions/confirmation.h"
#include "transactions/event_times_change.h"
#include "transactions/mass_execution.h"
#include "transactions/message_viewer.h"
#include "transactions/packet_kinds.h"
#include "transactions/transaction_dialog.h"
#include "transactions/validation_setup_dialog.h"
#include "windows/base_browse.h"
#include "windows/browse_menus.h"
#include "windows/browse_orderbook.h"
#include "windows/signals.h"

namespace shell {

namespace {

QString L(const char* Text) { return QString::fromLatin1(Text); }

// The first eight kinds of value sets: those the data-sets switch governs.
marketdata::TValueSetTypes SwitchedValueSetKinds() {
  marketdata::TValueSetTypes kinds;
  // Walks the numeric values with the upper end included, so the switched kinds must stay next to
  // each other in the enumeration. A kind inserted between these two would be switched as well.
  for (int kind = marketdata::vstSecs; kind <= marketdata::vstCpTrdAccs; ++kind)
    kinds.Include(marketdata::TValueSetType(kind));
  return kinds;
}

// The check-mark enumeration's last row is "no mark".
constexpr int kClearMarkTag = -100;
// The mark in row i of the enumeration takes image 60 + i, so row 2 shows image 62. The images in
// the list have to keep the order of the rows.
constexpr int kFirstMarkImage = 60;

// Accepts a null row and answers false, so callers may pass the result of GetCurrent() without a
// test of their own.
bool HasColumn(table::TVyxRecord* Row, const char* Name) {
  return Row && Row->Table()->Columns()->Find(L(Name));
}

// A null row, a missing column and an empty value all give an empty string. Where the difference
// matters, as in FilterByFirmExecute, the caller asks HasColumn as well.
QString FieldText(table::TVyxRecord* Row, const char* Name) {
  return HasColumn(Row, Name) ? rtl::VarToStr(Row->GetDataN(L(Name))) : QString();
}

// The parameters of a transaction reply: its "NAME=value" lines.
void ParamsFromReply(const connection::TZarelExecuteReply& Reply, table::TVyxParams& Params) {
  // Splits at the first equals sign only, so a value may hold more of them: "A=B=C" gives the name
  // A and the value "B=C". A line without the sign (index -1) or with an empty name (index 0) is
  // dropped.
  for (const QString& line : Reply.Params()) {
    const qsizetype equals = line.indexOf(u'=');
    if (equals > 0) Params.Put(line.left(equals), rtl::Variant(line.mid(equals + 1)));
  }
}

// Kept by hand beside Bind, which does not read it: a command bound there has to be added here
// too. Actions that only get a grid formatter, such as TransLog, TradeTime and Schedule, are not
// listed.
const char* const kCommandNames[] = {
    "UseValueSets",      "ExcludeSecsFromValueSet", "IncludeSecsInValueSet", "Secs",
    "FoundSecurities",   "AggTradesChart",          "ViewTransParams",       "BCMessages",
    "SendMsg",           "MessageView",             "Preferences",           "HelpAbout",
    "FirmFilterList",    "FilterByFirm",            "ScheduleAppend",        "ScheduleModify",
    "ScheduleRemove",    "ValidationSetup",         "ValidationEdit",        "ValidationAdd",
    "ValidationDelete",  "ValidationDeleteAll",     "AcceptPacket",          "SaveToPacket",
    "AdminMsgPacket",    "AdminTimeSet",            "AdminTimeEdit",         "AdminTimeConfirm",
    "AdminTimeReset",    "AdminTimeChangeTime",     "RefreshTable",          "OneOrderInfo",
    "ExportToFile",      "ExportToClipboard",       "CopyCell",              "CopyObject",
    "FilterActive",      "FilterBuilder",           "FilterColumn",          "TableFind",
    "SetupStyles",       "NewSheet",              "NextSheet",
    "PrevSheet",         "FirstSheet",              "LastSheet",             "BackSheet",
    "CopyWindow",        "CloseWindow",             "AlwaysOnTop",
    "ServerInfo",        "ChangePwd",               "BoardTotals",           "SecTotals",
    "Full_Screen",       "FullScreenRestore",       "FullScreenClose",       "UpdateReminder",
    "SecondaryFailure",  "SecondaryUnavail",
};

}  // namespace

QStringList MainCommandNames() {
  QStringList names;
  for (const char* name : kCommandNames) names << L(name);
  return names;
}

// The window becomes the QObject parent and so deletes this object. No action is touched here;
// until Bind has run the commands do nothing.
TMainCommands::TMainCommands(TfmBaseMain& Window) : QObject(&Window), fWindow(Window) {
  setObjectName(QStringLiteral("MainCommands"));
}

TMainCommands::~TMainCommands() = default;

// Null when there is no manager or no active layer, so callers test only the result.
controls::TMDIFrame* TMainCommands::ActiveFrame() {
  TMDIManager* manager = fWindow.MDIManager();
  TRKLayer* layer = manager ? manager->ActiveLayer() : nullptr;
  return layer ? layer->ActiveFrame() : nullptr;
}

QAction* TMainCommands::Action(const char* Name) { return fWindow.MainAction(L(Name)); }

table::IVyxBrowser* TMainCommands::Browser() { return fWindow.ActiveBrowser(); }

// Null both when no browser is active and when the active one is of another class, since
// dynamic_cast passes a null pointer through.
windows::TfrBaseBrowse* TMainCommands::BrowseWindow() { return dynamic_cast<windows::TfrBaseBrowse*>(Browser()); }

// The span only points at the name, so the string sits in a local that lives until the call
// returns.
bool TMainCommands::BrowserShows(const char* Table) {
  const QString name = L(Table);
  return foundation::SourceInList(Browser(), std::span<const QString>(&name, 1));
}

table::TVyxTable* TMainCommands::StoreTable(const char* Name) {
  table::TVyxStore* store = fWindow.MainStore();
  return store ? store->Tables()->FindTable(L(Name)) : nullptr;
}

// A selection wins over the current row: with three rows selected and the cursor on a fourth, the
// result is the three. The current row counts only when nothing is selected, and without a browser
// or a row the result is empty. The vector is a snapshot, so a handler may change rows without
// walking a selection that moves under it; the records themselves stay owned by their table.
std::vector<table::TVyxRecord*> TMainCommands::SelectedOrCurrent() {
  std::vector<table::TVyxRecord*> rows;
  table::IVyxBrowser* browser = Browser();
  if (!browser) return rows;
  table::TVyxGridBookmarks* selection = browser->GetSelection();
  if (selection && selection->Count() > 0) {
    for (int i = 0; i < selection->Count(); ++i) rows.push_back(selection->GetItem(i));
  } else if (table::TVyxRecord* current = browser->GetCurrent()) {
    rows.push_back(current);
  }
  return rows;
}

// ---- Binding ----

void TMainCommands::Bind() {
  // Bind is meant to run once, when the window's parts exist. An action, button, menu or panel
  // missing at that moment is passed over without an error and stays unbound. A second run would
  // connect the ordinary actions again, and each use of them would then run the handler twice.
  transactions::RegisterOrderValidationSetupDialog();
  // The program's options dialog and about box, unless the edition gave its own.
  if (!fWindow.fSetupClass)
    fWindow.fSetupClass = [](QWidget*) -> std::unique_ptr<QDialog> {
      // SetupDialogClass is read when the dialog is asked for, not here, so it may be set after
      // Bind. While it is empty the result is null and PreferencesExecute shows nothing.
      return connection::SetupDialogClass ? connection::SetupDialogClass() : nullptr;
    };
  if (!fWindow.fAboutClass)
    fWindow.fAboutClass = [](QWidget* Owner) -> std::unique_ptr<QDialog> {
      return std::make_unique<connection::TdlgAbout>(Owner);
    };
  // A context action runs its handler in place of the host's context
  // handler, which knows only the window and transaction contexts.
  const auto plain = [this](const char* Name, auto Handler) {
    // Assigning OnExecute replaces whatever handler the action had, while the connect below adds
    // one. The ordinary action runs its handler through forms::Reported because an exception must
    // not leave a Qt slot.
    if (auto* context = qobject_cast<controls::TVyxContextAction*>(Action(Name)))
      context->OnExecute = [Handler](QObject*, const rtl::Ref<table::IVyxContext>&) { Handler(); };
    else if (QAction* action = Action(Name))
      connect(action, &QAction::triggered, this, [Handler] { forms::Reported(Handler); });
  };
  // Like plain, but the handler also gets the sender and the context. An action that is not a
  // context action has neither, so its handler is called with a null sender and an empty context;
  // that is why the handlers test Context before they use it.
  const auto execute = [this](const char* Name, auto Handler) {
    if (auto* action = qobject_cast<controls::TVyxContextAction*>(Action(Name)))
      action->OnExecute = [Handler](QObject* Sender, const rtl::Ref<table::IVyxContext>& Context) {
        Handler(Sender, Context);
      };
    else if (QAction* other = Action(Name))
      connect(other, &QAction::triggered, this,
              [Handler] { forms::Reported([&Handler] { Handler(nullptr, rtl::Ref<table::IVyxContext>()); }); });
  };
  // Only context actions have a prepare event, so any other action of that name is passed over.
  // The handler adjusts the context's parameters in place and returns nothing.
  const auto prepare = [this](const char* Name, auto Handler) {
    if (auto* action = qobject_cast<controls::TVyxContextAction*>(Action(Name)))
      action->OnPrepare = [Handler](QObject*, const rtl::Ref<table::IVyxContext>& Context) { Handler(Context); };
  };
  using Ctx = const rtl::Ref<table::IVyxContext>&;

  // Data sets and securities.
  plain("UseValueSets", [this] { UseValueSetsExecute(); });
  plain("ExcludeSecsFromValueSet", [this] { ExcludeSecsFromValueSetExecute(); });
  plain("IncludeSecsInValueSet", [this] { IncludeSecsInValueSetExecute(); });
  execute("Secs", [this](QObject*, Ctx Context) { SecsExecute(Context); });
  prepare("FoundSecurities", [this](Ctx Context) { FoundSecuritiesPrepare(Context); });
  prepare("AggTradesChart", [this](Ctx Context) { AggTradesChartPrepare(Context); });
  if (auto* chart = qobject_cast<controls::TVyxContextAction*>(Action("AggTradesChart")))
    chart->OnUpdate = [this](table::TContainedAction* Sender) { Sender->setEnabled(AggTradesChartEnabled()); };

  // Log, messages, preferences, about.
  plain("ViewTransParams", [this] { ViewTransParamsExecute(); });
  execute("BCMessages", [this](QObject* Sender, Ctx Context) { BCMessagesExecute(Sender, Context); });
  prepare("SendMsg", [this](Ctx Context) { SendMsgPrepare(Context); });
  // A missing context becomes a null parameter list here. When there is one, SendMsgPrepare may
  // have emptied its parameters beforehand.
  execute("SendMsg", [this](QObject*, Ctx Context) { fWindow.SendBCMessage(Context ? Context->GetParams() : nullptr); });
  execute("MessageView", [this](QObject*, Ctx) { MessageViewExecute(); });
  plain("Preferences", [this] { PreferencesExecute(); });
  plain("HelpAbout", [this] { HelpAboutExecute(); });

  // Firm filter.
  execute("FirmFilterList", [this](QObject*, Ctx) { FirmFilterListExecute(); });
  execute("FilterByFirm", [this](QObject*, Ctx) { FilterByFirmExecute(); });
  // This one update serves two actions: FilterByFirmUpdate also sets the check state of
  // FirmFilterList, which gets no update handler of its own.
  if (auto* filterByFirm = qobject_cast<table::TContainedAction*>(Action("FilterByFirm")))
    filterByFirm->OnUpdate = [this](table::TContainedAction*) { FilterByFirmUpdate(); };
  // The signal is clicked and not toggled: Qt does not send clicked for a setChecked made by the
  // program, so showing the filter's state on the button does not change the filter again.
  if (fWindow.FirmApply) connect(fWindow.FirmApply, &QToolButton::clicked, this, [this] { FirmApplyClick(); });

  // Schedule.
  plain("ScheduleAppend", [this] { ScheduleAppendExecute(); });
  plain("ScheduleModify", [this] { ScheduleModifyExecute(); });
  plain("ScheduleRemove", [this] { ScheduleRemoveExecute(); });

  // Order validation.
  for (const char* name : {"ValidationSetup", "ValidationEdit", "ValidationAdd"})
    execute(name, [this](QObject*, Ctx Context) { ValidationSetupExecute(Context); });
  plain("ValidationDelete", [this] { DeleteValidationRows(true); });
  execute("ValidationDeleteAll", [this](QObject*, Ctx Context) {
    // The cast gives null for a context that is not an execute context, and the confirmation is
    // then empty. With an empty confirmation the rows are deleted without a question. A text that
    // is not empty proves run is set, which makes the later run->GetTransaction() valid.
    auto* run = dynamic_cast<table::IVyxExecuteContext*>(Context.get());
    const QString confirmation = run ? run->GetConfirmation() : QString();
    if (!confirmation.isEmpty() &&
        !transactions::ConfirmTransactionOk(&fWindow, confirmation, run->GetTransaction(), nullptr,
                                            transactions::TConfirmFlags{transactions::cfForce}))
      return;
    DeleteValidationRows(false);
  });

  // Order packets.
  execute("AcceptPacket", [this](QObject*, Ctx) { MakeAPacket(true); });
  execute("SaveToPacket", [this](QObject*, Ctx) { MakeAPacket(false); });
  execute("AdminMsgPacket", [this](QObject*, Ctx) { fWindow.OrderPacketExecute(); });

  // Time events.
  prepare("AdminTimeSet", [this](Ctx Context) { AdminTimeSetPrepare(Context); });
  // AdminTimeEdit and AdminTimeConfirm get this preparation but no execute handler, so the host's
  // context handler runs them. AdminTimeReset is also given its own execute handler below.
  for (const char* name : {"AdminTimeEdit", "AdminTimeReset", "AdminTimeConfirm"})
    prepare(name, [this](Ctx Context) { AdminTimeEventPrepare(Context); });
  // Runs when the edit transaction's job has ended, with success or without. The event hands the
  // job over as a void pointer, so the cast is right only while the sender passes a TZarelJob.
  if (auto* edit = qobject_cast<controls::TVyxExecuteAction*>(Action("AdminTimeEdit")))
    edit->OnExecuted = [this](QObject*, void* Job) { AdminTimeEditExecuted(static_cast<connection::TZarelJob*>(Job)); };
  execute("AdminTimeReset", [this](QObject*, Ctx Context) { AdminTimeResetExecute(Context); });
  execute("AdminTimeChangeTime", [this](QObject*, Ctx Context) { AdminTimeChangeTimeExecute(Context); });

  // Refresh and order information.
  plain("RefreshTable", [this] { RefreshTableExecute(); });
  if (auto* refresh = qobject_cast<table::TContainedAction*>(Action("RefreshTable")))
    refresh->OnUpdate = [this](table::TContainedAction* Sender) { Sender->setEnabled(RefreshTableEnabled()); };
  execute("OneOrderInfo", [this](QObject*, Ctx Context) { OneOrderInfoExecute(Context); });

  // Export and copy.
  plain("ExportToFile", [this] { ExportToFileExecute(); });
  plain("ExportToClipboard", [this] { CopyExecute(1); });
  // CopyCell and CopyObject pass the same kind, so what they copy depends on the display that is
  // active.
  plain("CopyCell", [this] { CopyExecute(0); });
  plain("CopyObject", [this] { CopyExecute(0); });

  // The active table window's own commands: the items of its own menu.
  const auto windowItem = [this, &plain](const char* Name, QAction* windows::TBrowseMenus::*Item) {
    plain(Name, [this, Item] {
      windows::TfrBaseBrowse* window = BrowseWindow();
      windows::TBrowseMenus* menus = window ? window->Menus() : nullptr;
      if (QAction* item = menus ? menus->*Item : nullptr) item->trigger();
    });
  };
  windowItem("FilterActive", &windows::TBrowseMenus::FilterActive);
  windowItem("FilterBuilder", &windows::TBrowseMenus::FilterBuilder);
  windowItem("FilterColumn", &windows::TBrowseMenus::FilterColumn);
  windowItem("TableFind", &windows::TBrowseMenus::FindMenu);
  windowItem("SetupStyles", &windows::TBrowseMenus::StylesSetup);

  // Sheets and windows.
  plain("NewSheet", [this] {
    if (TMDIManager* manager = fWindow.MDIManager()) manager->AppendLayer(manager->ActiveBoard(), -1);
  });
  for (const char* name : {"NextSheet", "PrevSheet", "FirstSheet", "LastSheet", "BackSheet"}) {
    QAction* action = Action(name);
    // The five sheet commands differ only in the integer kept as the action's data, the
    // catalogue's "tag", which tells ChooseLayer where to go. The captured action cannot be null
    // when this runs, since plain binds nothing for a name without an action.
    plain(name, [this, action] {
      if (TMDIManager* manager = fWindow.MDIManager()) manager->ChooseLayer(action->data().toInt());
    });
  }
  plain("CopyWindow", [this] {
    if (TMDIManager* manager = fWindow.MDIManager()) {
      // A failed copy goes to the window's ExceptionHook here and not to the code that ran the
      // action. Only exceptions derived from std::exception are caught.
      try {
        manager->CopyChild();
      } catch (const std::exception& E) {
        fWindow.ExceptionHook(E);
      }
    }
  });
  plain("CloseWindow", [this] {
    if (controls::TMDIFrame* frame = ActiveFrame()) frame->Close();
  });
  plain("AlwaysOnTop", [this] {
    TMDIManager* manager = fWindow.MDIManager();
    controls::TMDIFrame* frame = ActiveFrame();
    // The test of frame comes first for a reason: ActiveFrame gives a frame only when there is a
    // manager, so manager may be used after it. The frame is moved to the first layer of the
    // active board, and a board without layers leaves it where it is.
    if (frame && manager->ActiveBoard() && manager->ActiveBoard()->Count() > 0)
      manager->MoveToLayer(frame, manager->ActiveBoard()->GetItem(0));
  });

  // Session, queries, full screen.
  plain("ServerInfo", [this] {
    if (connection::TIvraManager* facade = fWindow.IvraManagerObject()) connection::ShowServerInfo(facade->Principal());
  });
  // Both actions do what a double click on the clearing-state panel does.
  for (const char* name : {"SecondaryFailure", "SecondaryUnavail"})
    execute(name, [this](QObject*, Ctx) { SecondaryStateDblClick(); });
  execute("ChangePwd", [this](QObject*, Ctx Context) {
    fWindow.ExecuteTransactionDialog(fWindow.ResolveDialogClass(QStringLiteral("TdlgChangePwd")),
                                     Context ? Context->GetParams() : nullptr, transactions::dmEnter);
  });
  execute("BoardTotals", [this](QObject*, Ctx Context) {
    fWindow.ExecuteTransactionDialog(fWindow.ResolveDialogClass(QStringLiteral("TdlgBoardTotals")),
                                     Context ? Context->GetParams() : nullptr, transactions::dmEnter);
  });
  execute("SecTotals", [this](QObject*, Ctx Context) {
    fWindow.ExecuteTransactionDialog(fWindow.ResolveDialogClass(QStringLiteral("TdlgSecTotals")),
                                     Context ? Context->GetParams() : nullptr, transactions::dmEnter);
  });
  // The mode is read when the command is used, so one action both enters and leaves full screen.
  plain("Full_Screen", [this] { fWindow.SetFullScreenMode(!fWindow.FullScreenMode()); });
  plain("FullScreenRestore", [this] { fWindow.SetFullScreenMode(!fWindow.FullScreenMode()); });
  plain("FullScreenClose", [this] { fWindow.close(); });
  execute("UpdateReminder", [this](QObject*, Ctx) {
    if (connection::TIvraManager* facade = fWindow.IvraManagerObject()) facade->Principal()->RemindAboutUpdate(true);
  });

  // The grid formatters of the catalogue's table windows.
  const auto formats = [this](const char* Name, TGridRule Rule) {
    auto* action = qobject_cast<controls::TVyxBrowseAction*>(Action(Name));
    if (!action) return;
    action->OnFormat = [this, Rule](controls::TCustomDrunGrid* Grid, controls::TZarelGridStyles* Styles,
                                    controls::TDrunCanvas& Canvas, controls::TRect&, controls::TPoint Cell,
                                    controls::TZarelDrawStates States) {
      auto* grid = dynamic_cast<controls::TCustomVyxGrid*>(Grid);
      if (!grid) return;
      // Cell.X may lie outside the columns, in which case FormatCell gets a null column. Rules for
      // a whole row still work then, and rules for one column do not apply. Cell.Y is turned into
      // the record, and FormatCell leaves the cell alone when there is none.
      controls::TVyxGridColumns* columns = grid->Columns();
      table::TVyxColumn* column =
          Cell.X >= 0 && Cell.X < columns->Count() ? columns->Items(Cell.X)->Binding() : nullptr;
      FormatCell(Rule, Styles, Canvas, grid->RecordAt(Cell.Y), column, States);
    };
    if (Rule == TGridRule::BCMessages || Rule == TGridRule::TradeTime)
      action->OnGetText = [this, Rule](controls::TCustomVyxGrid*, controls::TVyxGridColumn* Column,
                                       table::TVyxRecord* Row, QString& Text) {
        CellText(Rule, Column ? Column->Binding() : nullptr, Row, Text);
      };
  };
  formats("TransLog", TGridRule::TransLog);
  formats("Secs", TGridRule::Secs);
  formats("BCMessages", TGridRule::BCMessages);
  formats("FoundSecurities", TGridRule::FoundSecurities);
  formats("TradeTime", TGridRule::TradeTime);
  formats("Schedule", TGridRule::Schedule);

  // The check marks' sub-menu of "&Data" ("MarkWithMenu"), when the menu bar has it.
  QMenu* marks = fWindow.findChild<QMenu*>(QStringLiteral("MarkWithMenu"));
  // Used when no menu carries the objectName. The titles are compared with the ampersand included,
  // so a menu under another caption is found by its objectName only. If several titles match, the
  // last one is taken.
  if (!marks && fWindow.DataMenu)
    for (QAction* item : fWindow.DataMenu->actions())
      if (QMenu* sub = item->menu(); sub && sub->title() == QLatin1String("&Mark With")) marks = sub;
  if (marks) {
    fMarkMenu = marks;
    // The entries are built each time the menu is about to open, so they follow the rows the
    // enumeration table holds at that moment and not those it held during Bind.
    connect(marks, &QMenu::aboutToShow, this, [this, marks] { forms::Reported([this, marks] { CheckMarkPopup(marks); }); });
  }

  // Clicks on the status bar's clock and clearing-state panels.
  if (fWindow.SysTime) fWindow.SysTime->installEventFilter(this);
  if (fWindow.SecondaryState) fWindow.SecondaryState->installEventFilter(this);
}

// The double click is acted on but not swallowed: the base class returns false, so the panel still
// receives the event. Other events of the two panels pass straight through.
bool TMainCommands::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::MouseButtonDblClick) {
    if (Watched == fWindow.SysTime) forms::Reported([this] { SysTimeDblClick(); });
    if (Watched == fWindow.SecondaryState) forms::Reported([this] { SecondaryStateDblClick(); });
  }
  return QObject::eventFilter(Watched, Event);
}

// ---- Data sets ----

void TMainCommands::UseValueSetsExecute() {
  // Flips the switch in the profile and then announces the change, in that order, so that whoever
  // reacts reads the new value. Without a profile there is nothing to flip and no announcement is
  // made.
  foundation::THBProfile* profile = detail::HBProfile();
  if (!profile) return;
  profile->UseValueSets = !profile->UseValueSets;
  fWindow.NotifyValueSetsChanged(SwitchedValueSetKinds());
}

// Excludes the chosen securities, announces the change and, if the data sets were switched off,
// switches them on and tells the user so. The message can be silenced by its own check box.
void TMainCommands::ExcludeSecsFromValueSetExecute() {
  marketdata::TValueSets* sets = fWindow.ValueSets();
  if (!sets || !sets->GetSet(marketdata::vstSecs)) return;
  {
    TBusyCursor busy;
    for (table::TVyxRecord* row : SelectedOrCurrent()) fWindow.ExcludeSecurity(row);
  }
  // Called once after the loop, so a selection of 50 rows leads to one call and not to 50. It also
  // comes before the switch below is touched.
  sets->Changed();
  foundation::THBProfile* profile = detail::HBProfile();
  if (!profile || profile->UseValueSets) return;
  // UseValueSetsExecute is a toggle. It may be called here only because the line above has made
  // sure the switch is off; otherwise it would turn the data sets off.
  UseValueSetsExecute();
  if (fWindow.fDontWarnValueSetActivation) return;
  bool dontShow = false;
  forms::TaskMessageDlgFor(&fWindow, foundation::ConstText(QStringLiteral("ValueSetsActivated")), forms::mtInformation,
                           {forms::mrClose}, 0, forms::mrClose, &dontShow,
                           foundation::ConstText(QStringLiteral("ValueSetsInfo")));
  // The window's flag is only ever raised here. Leaving the box empty keeps the message for the
  // next time.
  if (dontShow) fWindow.fDontWarnValueSetActivation = true;
}

// Works on the current row alone, even when more rows are selected, and then opens the securities
// window.
void TMainCommands::IncludeSecsInValueSetExecute() {
  table::IVyxBrowser* browser = Browser();
  table::TVyxRecord* row = browser ? browser->GetCurrent() : nullptr;
  if (!row) return;
  fWindow.IncludeSecurity(row);
  if (marketdata::TValueSets* sets = fWindow.ValueSets()) sets->Changed();
  // While this flag is up, SecsExecute warns when it cannot find the security. The guard lowers it
  // again on every way out, exceptions included, so that later openings of the window stay silent.
  fWindow.fSecMustBeShown = true;
  const rtl::ScopeGuard done([this] { fWindow.fSecMustBeShown = false; });
  QAction* secs = Action("Secs");
  // With more than one market the action looked for is "Secs" followed by the market's id; an id
  // of "ABC" would give "SecsABC". When the id is empty or the window has no such action, the
  // plain "Secs" is used.
  if (marketdata::SupportedMarketCount() > 1) {
    const QString market = MarketIdOf(fWindow.CurrentMarket());
    if (!market.isEmpty())
      if (QAction* own = fWindow.MainAction(QStringLiteral("Secs") + market)) secs = own;
  }
  // Execute is the way in for the program's own actions; an ordinary QAction can only be
  // triggered.
  if (auto* action = qobject_cast<table::TContainedAction*>(secs))
    action->Execute();
  else if (secs)
    secs->trigger();
}

// ---- Securities ----

void TMainCommands::SecsExecute(const rtl::Ref<table::IVyxContext>& Context) {
  // Opens the securities window and moves it to the security the user was standing on. The board
  // and code are taken from the old window before the context runs, because afterwards Browser()
  // answers with the new one.
  QString board, code;
  table::IVyxBrowser* from = Browser();
  rtl::Ref<table::IVyxContext> fromContext = from ? from->GetContext() : rtl::Ref<table::IVyxContext>();
  // Equal context codes mean the active window is already the one asked for. Board and code then
  // stay empty and the window's current row is left alone.
  const bool alreadyThere = fromContext && Context && fromContext->GetCode() == Context->GetCode();
  if (!alreadyThere && from) {
    // The "%SECBOARD" and "%SECCODE" defaults: the fields of the current row.
    table::TVyxRecord* row = from->GetCurrent();
    board = FieldText(row, "SECBOARD");
    code = FieldText(row, "SECCODE");
  }
  fWindow.ExecuteContext(Context);
  // Either key missing, or another table in the active window after the call, ends the work here.
  // That covers a start without any window and a context that did not open the securities.
  if (board.isEmpty() || code.isEmpty() || !BrowserShows("SECURITIES")) return;
  table::IVyxBrowser* secs = Browser();
  // Focus and selection address the rows as the grid shows them.
  table::TVyxView* view = secs->GetGridView() ? secs->GetGridView() : secs->GetDataSet();
  // The values are matched to the field list by position, so both have to keep the order board,
  // code. No view and no match both come out as -1.
  const int index = view ? view->Find(table::TVyxRowValues{rtl::Variant(board), rtl::Variant(code)},
                                      QStringLiteral("SECBOARD,SECCODE"))
                         : -1;
  if (index >= 0) {
    // A selection that was already there is replaced by the found row; otherwise commands that
    // prefer the selection would go on working on the old rows. Without one, none is made.
    if (table::TVyxGridBookmarks* selection = secs->GetSelection(); selection && selection->Count() > 0) {
      selection->Clear();
      selection->Append(view->Records()->GetItem(index));
    }
    // Only the row changes. With the focus at column 3 and the security found at index 12, the
    // focus goes to column 3 of row 12.
    secs->SetFocused(QPoint(secs->GetFocused().x(), index));
    return;
  }
  if (fWindow.fSecMustBeShown)
    forms::TaskMessageDlgFor(&fWindow, foundation::ConstText(QStringLiteral("CantLocateSecMsg")), forms::mtWarning,
                             {forms::mrOk}, 0, forms::mrOk, nullptr,
                             foundation::ConstText(QStringLiteral("CantLocateSecText")));
}

void TMainCommands::FoundSecuritiesPrepare(const rtl::Ref<table::IVyxContext>& Context) {
  auto* browse = dynamic_cast<table::IVyxBrowseContext*>(Context.get());
  if (!browse) return;
  // The list belongs to the context and is changed in place. Looking for the name first, without
  // regard to case, keeps repeated preparations from adding it twice.
  if (QStringList* hidden = browse->GetHiddenFields())
    for (const QString& name : {QStringLiteral("LOCATION"), QStringLiteral("IS_TRADED")})
      if (!hidden->contains(name, Qt::CaseInsensitive)) hidden->append(name);
  browse->SetOrder(QStringLiteral("SECBOARD"));
  // The order is set on the action as well as on this context, so both carry the same sorting.
  if (auto* action = qobject_cast<controls::TVyxBrowseAction*>(Action("FoundSecurities")))
    action->SetOrder(QStringLiteral("SECBOARD"));
  browse->GetParams()->Put(QStringLiteral("SECCODE"), rtl::Variant::Null());
}

// ---- Check marks ----

void TMainCommands::CheckMarkPopup(QMenu* Menu) {
  if (!Menu) return;
  // QMenu::clear deletes the actions the menu owns, and their connections go with them, so opening
  // the menu again does not pile up entries or handlers.
  Menu->clear();
  table::TVyxTable* marks = StoreTable("ENUM_CHECKMARK");
  if (!marks) return;
  table::TVyxTableRecordList* records = marks->Records();
  const int count = records ? records->GetCount() : 0;
  for (int i = 0; i < count; ++i) {
    auto* row = static_cast<table::TVyxRecord*>(records->Get(i));
    const bool last = i == count - 1;
    if (last) Menu->addSeparator();
    // The tag is the row's position, except for the last row, which gets the value for "no mark".
    // Four rows give the tags 0, 1, 2 and -100.
    const int tag = last ? kClearMarkTag : i;
    QAction* item = Menu->addAction(FieldText(row, "DESCRIPTION"));
    item->setData(tag);
    // Tag 0 asks for image 60 and tag 2 for image 62, while the last row asks for 60 - 100 = -40,
    // which is no position in the list.
    if (controls::TCustomImageList* images = fWindow.Images()) item->setIcon(images->Icon(kFirstMarkImage + tag));
    // The handler keeps the number and not the record, so it does not depend on the enumeration
    // row still being there when the entry is chosen.
    connect(item, &QAction::triggered, this, [this, tag] { forms::Reported([this, tag] { CheckMarkClick(tag); }); });
  }
}

// Writes the mark into the chosen rows and then makes the mark column visible. The column is
// looked up once, in the first row's table, so the rows must all come from one table, as the rows
// of one window do.
void TMainCommands::CheckMarkClick(int Tag) {
  const std::vector<table::TVyxRecord*> rows = SelectedOrCurrent();
  if (rows.empty()) return;
  table::TVyxTable* secs = rows.front()->Table();
  table::TVyxColumn* mark = secs->Columns()->Find(QStringLiteral("SYS_CHECKMARK"));
  if (!mark) return;
  {
    TBusyCursor busy;
    // Controls stay frozen while the rows are changed, and the guard releases them even when a row
    // throws.
    secs->FreezeControls();
    const rtl::ScopeGuard unlock([secs] { secs->UnlockControls(); });
    // The mark is stored as a letter counted from A: tag 0 is written as "A" and tag 2 as "C". A
    // negative tag stores null, which removes the mark.
    const rtl::Variant value = Tag < 0 ? rtl::Variant::Null() : rtl::Variant(QString(QChar(u'A' + Tag)));
    for (table::TVyxRecord* row : rows) {
      row->Edit();
      // If setting or posting the value throws, the guard cancels the edit and the row is not left
      // half changed. It is disarmed after Post, when there is nothing left to cancel. Rows posted
      // before the failure keep their new mark.
      rtl::ScopeGuard cancel([row] { row->Cancel(); });
      row->SetDataC(mark, value);
      row->Post();
      cancel.Cancel();
    }
  }
  if (windows::TfrBaseBrowse* window = BrowseWindow()) window->ShowCheckMarkColumn();
  fWindow.NotifySettingsChanged();
}

// ---- Trades chart ----

void TMainCommands::AggTradesChartPrepare(const rtl::Ref<table::IVyxContext>& Context) {
  // Access to the AllTrades action decides this: a user who has it gets the chart without the
  // BUYSELL parameter, for any other user the parameter stays as it was prepared.
  if (Context && fWindow.ActionAccessible(Action("AllTrades"))) Context->GetParams()->Delete(QStringLiteral("BUYSELL"));
}

// Tries its reasons in turn and stops at the first that holds: an order method of the security
// that is in the chart mask, a row of the Indexes table, then a security found by the wider search
// whose market allows charts.
bool TMainCommands::AggTradesChartEnabled() {
  table::IVyxBrowser* browser = Browser();
  table::TVyxRecord* row = browser ? browser->GetCurrent() : nullptr;
  if (!row) return false;
  // Exactly one current row: a multiple selection of other rows disables the chart.
  if (table::TVyxGridBookmarks* selection = browser->GetSelection();
      selection && selection->Count() > 0 && !(selection->Count() == 1 && selection->Contains(row)))
    return false;
  const TFindSecurityOptions options =
      fWindow.CurrentMarket() == table::mktDeposits ? TFindSecurityOptions{fsoButVYX} : TFindSecurityOptions{};
  // Finding the security is not enough here; one without a fitting order method goes on to the
  // later tests.
  if (table::TVyxRecord* security = fWindow.FindSecurity(row, options))
    if (fWindow.HasAnyOrderMethod(security, fWindow.fTradesChartMask)) return true;
  if (row->Table()->Name().compare(QLatin1String("Indexes"), Qt::CaseInsensitive) == 0) return true;
  // A security found through the information server, outside the chartless markets.
  table::TVyxRecord* found = fWindow.FindSecurity(row, TFindSecurityOptions{fsoButVYX, fsoOZT});
  if (!found) return false;
  // Lower case makes the comparison independent of how the market is written, so "REPO" is refused
  // like "repo". A table without the column has nothing to exclude by and enables the chart, as
  // does an empty market.
  const QString market = FieldText(found, "OZTMARKET").toLower();
  return !found->Table()->Columns()->Find(QStringLiteral("OZTMARKET")) ||
         (market != QLatin1String("repo") && market != QLatin1String("ndm") && market != QLatin1String("grain"));
}

// ---- Transaction log and messages ----

void TMainCommands::ViewTransParamsExecute() {
  table::IVyxBrowser* browser = Browser();
  table::TVyxRecord* row = browser ? browser->GetCurrent() : nullptr;
  if (!row || !BrowserShows("SYS_TRANSLOG")) return;
  // Stays empty when the row has no stored parameters; the dialog is shown all the same, with the
  // other fields.
  table::TVyxParams params;
  if (HasColumn(row, "PARAMS") && !row->GetIsNullN(QStringLiteral("PARAMS")))
    table::ParamsFromXmlText(FieldText(row, "PARAMS"), &params);
  const double time =
      HasColumn(row, "TIME") && !row->GetIsNullN(QStringLiteral("TIME")) ? row->GetDataN(QStringLiteral("TIME")).ToDouble() : 0;
  const QString status = FieldText(row, "STATUS");
  // "N" gives 0 and "Y" gives 1. Anything else gives 2, an empty or missing status included.
  const int kind = status == QLatin1String("N") ? 0 : status == QLatin1String("Y") ? 1 : 2;
  transactions::ShowTransactionParams(&fWindow, FieldText(row, "TRANSACTION"), &params, kind,
                                      FieldText(row, "MESSAGE"), time);
}

// Clears the waiting signals of messages that are not urgent, opens the message window and, if the
// command came from a signal, shows an urgent message at once.
void TMainCommands::BCMessagesExecute(QObject* Sender, const rtl::Ref<table::IVyxContext>& Context) {
  windows::TSignalManager* signalManager = fWindow.SignalManagerObject();
  QList<table::TVyxRecord*>& waiting = *fWindow.fNotUrgentBCMessages;
  auto* action = qobject_cast<controls::TVyxBrowseAction*>(Action("BCMessages"));
  // The list belongs to the window and is held by reference, so clearing it here empties the
  // window's own. Without a signal manager or the action the rows stay waiting, because their
  // signals could not be removed.
  if (!waiting.isEmpty() && signalManager && action) {
    signalManager->BeginUpdate();
    const rtl::ScopeGuard end([signalManager] { signalManager->EndUpdate(); });
    for (table::TVyxRecord* row : waiting) signalManager->RemoveEvent(action, row, true);
    waiting.clear();
  }
  fWindow.ExecuteContext(Context);
  // Only a start from a signal goes further. When no sender is passed, the component the action
  // remembers is asked instead.
  if (!action || !dynamic_cast<windows::TSignalItem*>(Sender ? Sender : action->ActionComponent())) return;
  table::TVyxTable* messages = StoreTable("BCMESSAGES");
  table::TVyxTableRecordList* records = messages ? messages->Records() : nullptr;
  for (int i = 0; records && i < records->GetCount(); ++i) {
    auto* row = static_cast<table::TVyxRecord*>(records->Get(i));
    // The first urgent message still highlighted is shown, and the return after the viewer closes
    // leaves any others for later. One use of the command therefore opens at most one message.
    if (FieldText(row, "URGENCY") == QLatin1String("U") && row->RowFlags().Contains(table::rfHighlight)) {
      transactions::TdlgViewMessage* viewer = transactions::TdlgViewMessage::Instance(&fWindow);
      viewer->Display(row, true);
      viewer->ShowModal();
      return;
    }
  }
}

void TMainCommands::SendMsgPrepare(const rtl::Ref<table::IVyxContext>& Context) {
  // Away from the message table the prepared parameters are left as they are.
  if (!Context || !BrowserShows("BCMESSAGES")) return;
  table::TVyxRecord* row = Browser()->GetCurrent();
  // A message sent to all has no addressee to answer.
  if (row && HasColumn(row, "TOALL") && rtl::VarToStr(row->GetDataN(QStringLiteral("TOALL"))) == QLatin1String("Y"))
    Context->GetParams()->Clear();
}

void TMainCommands::MessageViewExecute() {
  table::IVyxBrowser* browser = Browser();
  table::TVyxRecord* row = browser ? browser->GetCurrent() : nullptr;
  if (!row) return;
  // Takes its viewer from the same Instance call as BCMessagesExecute. The row has to be given
  // before ShowModal, which returns only when the viewer is closed.
  transactions::TdlgViewMessage* viewer = transactions::TdlgViewMessage::Instance(&fWindow);
  viewer->Display(row, true);
  viewer->ShowModal();
}

// ---- Preferences and about ----

void TMainCommands::PreferencesExecute() {
  if (!fWindow.fSetupClass) return;
  std::unique_ptr<QDialog> dialog = fWindow.fSetupClass(&fWindow);
  if (!dialog) return;
  // The user's own options are offered only with a ready session or in offline mode. In any other
  // state the dialog opens without them.
  const bool ready = fWindow.IsSessionReady() || fWindow.OfflineMode();
  auto* setup = dynamic_cast<connection::TdlgBaseSetup*>(dialog.get());
  if (setup) setup->SetShowUserOptions(ready);
  if (ready) {
    if (foundation::THBProfile* profile = detail::HBProfile()) {
      // These copies hold the values from before the dialog. They have to be taken before exec,
      // because the dialog may change the profile itself.
      fWindow.fNamesInsteadOfIds = profile->NamesInsteadOfIds;
      fWindow.fShortFirmIDs = profile->ShortFirmID;
    }
    if (foundation::TZarelSettingsManager* settings = foundation::SettingsManager())
      fWindow.fInterfaceLanguage = settings->Globals()->Language();
  }
  // The modules add their pages.
  if (foundation::TBroardcastManager* bus = fWindow.BrdMgr(); bus && setup)
    bus->Broadcast(new marketdata::TPreferencesExecuteBroadcast(setup), true);
  if (dialog->exec() == QDialog::Accepted) fWindow.SettingsChanged(dialog.get());
}

void TMainCommands::HelpAboutExecute() {
  if (!fWindow.fAboutClass) return;
  connection::TIvraManager* facade = fWindow.IvraManagerObject();
  connection::TZynClient* principal = facade ? facade->Principal() : nullptr;
  const bool online = principal && principal->State() == marketdata::mcsConnected;
  // The user's name is given only while connected or offline. Otherwise the box shows none, even
  // if the client still holds an id.
  const QString user = principal && (online || fWindow.OfflineMode()) ? principal->UserId() : QString();
  QString version = connection::FormatVersion(QCoreApplication::applicationVersion());
  if (foundation::IsTestVersion())
    version += rtl::Format(QStringLiteral(" (%s)"), detail::ConstsText("TestVersion", "test version"));
  std::unique_ptr<QDialog> dialog = fWindow.fAboutClass(&fWindow);
  if (!dialog) return;
  // A dialog of another class is shown as it is, without the version and user filled in.
  if (auto* about = dynamic_cast<connection::TdlgAbout*>(dialog.get())) about->Fill(version, user);
  dialog->exec();
}

// ---- Firm filter ----

void TMainCommands::FilterByFirmUpdate() {
  foundation::THBProfile* profile = detail::HBProfile();
  if (QAction* list = Action("FirmFilterList")) {
    list->setCheckable(true);
    list->setChecked(profile && profile->FirmFilterList().Enabled());
  }
  QAction* filterByFirm = Action("FilterByFirm");
  if (!filterByFirm) return;
  table::TVyxParam* filter = fWindow.FirmFilter();
  const bool on = filter && filter->Enabled();
  // With the filter on, the command is always enabled, so that it can be switched off from any
  // window. With it off, the current row has to hold a firm the filter accepts.
  bool enabled = on;
  if (!enabled) {
    table::IVyxBrowser* browser = Browser();
    table::TVyxRecord* row = browser ? browser->GetCurrent() : nullptr;
    enabled = HasColumn(row, "FIRMID") && fWindow.FirmAcceptedForFilter(row);
  }
  filterByFirm->setEnabled(enabled);
  filterByFirm->setCheckable(true);
  // The check follows the tool bar's button and not the filter itself, so the menu and the tool
  // bar show the same state.
  filterByFirm->setChecked(fWindow.FirmApply && fWindow.FirmApply->isChecked());
  QString caption = fWindow.FilterByFirmCaption;
  if (on) {
    // The lookup field's text is preferred because it is what the user sees there. When the widget
    // is no line edit, the filter's raw value follows the caption.
    auto* lookup = qobject_cast<QLineEdit*>(fWindow.lcFirmFilter);
    caption += u' ' + (lookup ? lookup->text() : rtl::VarToStr(filter->Value()));
  }
  if (filterByFirm->text() != caption) filterByFirm->setText(caption);
}

// Works as a toggle that depends on the row. With the filter on for firm A, a row of firm A
// switches it off and a row of firm B moves it to B. With the filter off, the row's firm is set
// and the filter switched on. A row without a FIRMID column can only switch it off.
void TMainCommands::FilterByFirmExecute() {
  table::TVyxParam* filter = fWindow.FirmFilter();
  if (!filter) return;
  table::IVyxBrowser* browser = Browser();
  table::TVyxRecord* row = browser ? browser->GetCurrent() : nullptr;
  const QString firm = FieldText(row, "FIRMID");
  if (HasColumn(row, "FIRMID") && (!filter->Enabled() || rtl::VarToStr(filter->Value()) != firm)) {
    // The value and the enabled state change together between Freeze and Unlock, so that the new
    // firm and the switch count as one step. The guard unlocks on the early return as well.
    filter->Freeze();
    const rtl::ScopeGuard unlock([filter] { filter->Unlock(); });
    if (foundation::THBProfile* profile = detail::HBProfile()) {
      foundation::TEnabledStringList& list = profile->FirmFilterList();
      // When the user's own list of firms is in force, a firm missing from it is added first, so
      // that the filter's value is one of the listed firms. A disabled list is left untouched.
      if (list.Enabled() && list.IndexOf(firm) < 0) list.Add(firm);
    }
    filter->SetValue(rtl::Variant(firm));
    filter->SetEnabled(true);
    return;
  }
  filter->SetEnabled(false);
}

void TMainCommands::FirmApplyClick() {
  // Qt changes a checkable button's state before it sends clicked, so isChecked() already gives
  // the state the user asked for.
  if (table::TVyxParam* filter = fWindow.FirmFilter()) filter->SetEnabled(fWindow.FirmApply->isChecked());
}

void TMainCommands::FirmFilterListExecute() { elements::ShowFirmFilter(&fWindow, fWindow.MainStore()); }

// ---- Reminder schedule ----

void TMainCommands::ForgetScheduleSignal(table::TVyxRecord* Row) {
  // Ends a reminder's alert in both places that show it: the highlight flag, which FormatCell
  // draws in bold, and the waiting signal. The flags are copied, changed and set back, so the
  // row's other flags survive.
  if (Row->RowFlags().Contains(table::rfHighlight)) {
    table::TVyxRecordFlags flags = Row->RowFlags();
    flags.Exclude(table::rfHighlight);
    Row->SetRowFlags(flags);
  }
  auto* schedule = qobject_cast<controls::TVyxBrowseAction*>(Action("Schedule"));
  if (windows::TSignalManager* signalManager = fWindow.SignalManagerObject(); signalManager && schedule)
    signalManager->RemoveEvent(schedule, Row, true);
}

void TMainCommands::ScheduleAppendExecute() {
  foundation::TScheduleManager* manager = fWindow.ScheduleManager();
  // The null row asks the dialog for a new event; ScheduleModifyExecute passes the existing one.
  if (manager && manager->Table()) elements::TdlgEventEdit::Execute(manager->Table(), nullptr, &fWindow);
}

void TMainCommands::ScheduleModifyExecute() {
  foundation::TScheduleManager* manager = fWindow.ScheduleManager();
  table::IVyxBrowser* browser = Browser();
  table::TVyxRecord* row = browser ? browser->GetCurrent() : nullptr;
  if (!manager || !manager->Table() || !row) return;
  // The alert is dropped before the dialog opens, so it is gone even when the user cancels the
  // change.
  ForgetScheduleSignal(row);
  elements::TdlgEventEdit::Execute(manager->Table(), row, &fWindow);
}

void TMainCommands::ScheduleRemoveExecute() {
  foundation::TScheduleManager* manager = fWindow.ScheduleManager();
  table::IVyxBrowser* browser = Browser();
  table::TVyxRecord* row = browser ? browser->GetCurrent() : nullptr;
  if (!manager || !manager->Table() || !row) return;
  // A row without the FireTime column still gets the question, with an empty time in it. "No" is
  // the default answer, and closing the dialog any other way than with "Yes" keeps the event.
  const QString when = HasColumn(row, "FireTime") ? rtl::DateTimeToStr(row->GetDataN(QStringLiteral("FireTime")).ToDouble())
                                                  : QString();
  const QString question =
      rtl::Format(detail::ConstsText("ConfirmDeleteEvent", "Remove event scheduled at %s?"), when);
  if (forms::TaskMessageDlgFor(&fWindow, question, forms::mtConfirmation, {forms::mrYes, forms::mrNo}, 0, forms::mrNo,
                               nullptr, QString()) != forms::mrYes)
    return;
  // Has to come before Delete, since both the flag and the signal are reached through the row.
  ForgetScheduleSignal(row);
  row->Delete();
}

// ---- Order validation ----

void TMainCommands::ValidationSetupExecute(const rtl::Ref<table::IVyxContext>& Context) {
  // Stands in for the parameters when there is no context. It is a local and lives until the
  // dialog call below has returned.
  table::TVyxParams own;
  table::TVyxParams* params = Context ? Context->GetParams() : &own;
  // Started from the securities window, the dialog gets the price as its parameter. The value goes
  // into the context's own list and replaces one already there.
  if (BrowserShows("SECURITIES")) params->Put(QStringLiteral("PARAMETER"), rtl::Variant(QStringLiteral("PRICE")));
  fWindow.ExecuteTransactionDialog(fWindow.ResolveDialogClass(QStringLiteral("TdlgOrderValidationSetup")), params,
                                   transactions::dmEnter);
}

// Deletes the chosen rows or all rows of the validation table's window, depending on SelectedOnly.
// It asks nothing itself; the question for the "all" case is put in Bind before the call.
void TMainCommands::DeleteValidationRows(bool SelectedOnly) {
  table::IVyxBrowser* browser = Browser();
  table::TVyxView* view = browser && BrowserShows("SYS_VALIDATION") ? browser->GetDataSet() : nullptr;
  if (!view) return;
  table::TVyxGridBookmarks* selection = browser->GetSelection();
  table::TVyxRecord* current = browser->GetCurrent();
  // The same rule as in SelectedOrCurrent, put as a test on one row: a selection decides when
  // there is one, otherwise only the current row matches.
  const auto chosen = [&](table::TVyxRecord* Row) {
    if (!SelectedOnly) return true;
    return selection && selection->Count() > 0 ? selection->Contains(Row) : Row == current;
  };
  // The rows to go, last to first, gathered before the first deletion moves the view.
  std::vector<table::TVyxRecord*> doomed;
  for (int i = view->Records()->Count() - 1; i >= 0; --i)
    if (table::TVyxRecord* row = view->Records()->GetItem(i); chosen(row)) doomed.push_back(row);
  if (doomed.empty()) return;
  table::TVyxTable* validation = view->Table();
  connection::TIvraManager* facade = fWindow.IvraManagerObject();
  {
    validation->FreezeControls();
    const rtl::ScopeGuard unlock([validation] { validation->UnlockControls(); });
    for (table::TVyxRecord* row : doomed) {
      // The security's validation flag is worked out from the row, so this must come before the
      // row is deleted.
      if (facade) facade->UpdateSecsValidationFlag(fWindow.FindSecurity(row), row, true);
      row->Delete();
    }
  }
  const int remaining = view->Records()->Count();
  if (remaining > 0) {
    // Puts the focus back on an existing row. With the focus on row 7 and 5 rows left, it goes to
    // row 4, the last one. With no rows left there is no valid position, and the focus is not set.
    const QPoint focused = browser->GetFocused();
    browser->SetFocused(QPoint(focused.x(), std::clamp(focused.y(), 0, remaining - 1)));
  }
}

// ---- Order packets ----

void TMainCommands::EnumOrderTypes(QStringList& List, table::TVyxRecord* Row) {
  // The active browser is passed as the source object. The cast goes sideways from the interface
  // to QObject and gives null when no browser is active.
  fWindow.EnumOrderTypes(&List, Row, dynamic_cast<QObject*>(Browser()));
}

bool TMainCommands::RowHandledByModule(const QString& Command, table::TVyxRecord* Row) {
  return fWindow.ExecuteHostAction(Command, Row);
}

bool TMainCommands::HasOrderMethod(table::TVyxRecord* Row, uint32_t Methods) {
  return fWindow.HasAnyOrderMethod(Row, Methods);
}

int TMainCommands::ShowMessage(const QString& Message, const QString& Details, forms::TMsgDlgTypeEx Kind,
                               const QList<int>& Buttons) {
  // The first button is also the default one. QList::value gives 0 for an empty list, where an
  // index would fail.
  return forms::TaskMessageDlgFor(&fWindow, Message, Kind, Buttons, 0, Buttons.value(0), nullptr, Details);
}

// Turns the selected rows into an order packet: analyse the selection, find the packet kind for
// its transaction, show that kind's dialog and, after OK, open the packet window. AcceptMode
// chooses between accepting and storing own orders, and with it the action, the dialog class and
// the error text.
void TMainCommands::MakeAPacket(bool AcceptMode) {
  windows::TfrBaseBrowse* window = BrowseWindow();
  if (!window) return;
  TPacketSelectionInfo info;
  info.AcceptMode = AcceptMode;
  info.Host = &fWindow;
  if (!AnalyseSelectionForPacket(info, window, *this)) return;
  transactions::TOrderPacketManager kinds(fWindow.MainStore(), fWindow.IvraManagerObject());
  // The manager starts without the window's packet kinds, so this has to come before Find. The
  // kind found is used until the end of the method, which is why the manager stays in the same
  // scope.
  fWindow.GetOrderPackets(&kinds);
  const transactions::TAcceptMode mode = AcceptMode ? transactions::amAccept : transactions::amStoreOwn;
  transactions::TOrderPacket* kind = kinds.Find(info.TransactionText);
  // A kind may support one mode and not the other. It is usable here only when it has both an
  // action and a dialog class for the mode asked for.
  if (!kind || !kind->GetAction(mode) || !kind->GetAcceptClass(mode)) {
    ShowMessage(foundation::ConstText(AcceptMode ? QStringLiteral("AcceptPacketError")
                                                 : QStringLiteral("SaveToPacketError")),
                foundation::ConstText(QStringLiteral("AcceptPacketBadType")), forms::mtError, {forms::mrOk});
    return;
  }
  rtl::Ref<table::IVyxContext> context = window->GetContext();
  table::TVyxParams params;
  // The parameters are copied, so the two entries added below do not end up in the table window's
  // own context.
  if (context) params.Assign(context->GetParams());
  table::TVyxTable* source = window->GetDataSet() ? window->GetDataSet()->Table() : nullptr;
  params.Put(QStringLiteral("$TableId"), rtl::Variant(TableIdText(source, fWindow.MainStore())));
  params.Put(QStringLiteral("$TableName"), rtl::Variant(window->windowTitle()));
  // The dialog learns the kind and the selected rows before it shows them.
  transactions::TdlgBaseHB* dialog =  // closing it frees it
      transactions::CreateHBDialog(kind->GetAcceptClass(mode)->ClassName(), &fWindow, fWindow.IvraManagerObject(),
                                   fWindow.MainStore(), fWindow.ValueSets(), transactions::dmEnter,
                                   fWindow.CurrentMarket());
  // Only dialogs of this family take the packet data; another class is shown with the parameters
  // alone. The key column is set only when the analysis found one, which otherwise leaves the
  // dialog's own choice in place.
  if (auto* accept = dynamic_cast<elements::TdlgBaseAcceptPacket*>(dialog)) {
    accept->SetOrderPacket(kind);
    if (!info.KeyColumn.isEmpty()) accept->SetRecNoColumnName(info.KeyColumn);
    accept->SetSingleSecMode(info.SameSecurity);
    accept->SetDeals(info.RowIds);
  }
  dialog->RestoreParams(&params);
  // Closing frees the dialog, so it must not be touched after this line. What follows uses only
  // the packet kind.
  if (dialog->ShowModal() != forms::mrOk) return;
  // Set before the packet window is opened, so the name of this transaction's sheet is known by
  // then.
  OrderPacketActiveSheetName = kind->TransName();
  fWindow.OrderPacketExecute();
}

// ---- Time events ----

void TMainCommands::AdminTimeSetPrepare(const rtl::Ref<table::IVyxContext>& Context) {
  if (!Context) return;
  QObject* active = fWindow.MDIManager() ? fWindow.MDIManager()->ActiveChild() : nullptr;
  // When the active window does not show securities, the parameters filled from its row have no
  // use here and are dropped.
  if (!fWindow.IsSecuritySource(active)) Context->GetParams()->Clear();
}

void TMainCommands::AdminTimeEventPrepare(const rtl::Ref<table::IVyxContext>& Context) {
  connection::TIvraManager* facade = fWindow.IvraManagerObject();
  // Needs the facade, its market and the market's time table. If one is missing the parameters
  // stay as they were prepared.
  marketdata::TTradeTimeTable* schedule = facade && facade->Market() ? facade->Market()->TradeTimeTable() : nullptr;
  if (Context && schedule) schedule->PrepareEventTime(Context->GetParams());
}

// Second half of editing a time event: the first transaction's reply carries the event's values,
// and these fill the dialog opened here in edit mode. A failed job is reported and ends the
// matter, and a job without a reply opens no dialog.
void TMainCommands::AdminTimeEditExecuted(connection::TZarelJob* Job) {
  if (!Job) return;
  auto* run = dynamic_cast<connection::TZarelExecuteJob*>(Job);
  if (!Job->Success()) {
    fWindow.ReportJobError(Job);
    return;
  }
  if (!run || !run->HasReply()) return;
  table::TVyxParams params;
  ParamsFromReply(*run->Reply(), params);
  // The dialog sends what AdminTimeSet would send, so it borrows that action's confirmation text.
  // Without the action the text is empty.
  auto* set = qobject_cast<controls::TVyxExecuteAction*>(Action("AdminTimeSet"));
  fWindow.ExecuteTransactionDialog(fWindow.ResolveDialogClass(fWindow.GetTimeSetDialogClass()), &params,
                                   transactions::dmEdit, set ? set->Confirmation() : QString());
}

void TMainCommands::AdminTimeResetExecute(const rtl::Ref<table::IVyxContext>& Context) {
  table::IVyxBrowser* browser = Browser();
  table::TVyxGridBookmarks* selection = browser ? browser->GetSelection() : nullptr;
  auto* action = qobject_cast<controls::TVyxContextAction*>(Action("AdminTimeReset"));
  // One selected row or none is an ordinary transaction and goes the usual way. From two rows on
  // they are run together after a single question.
  if (!selection || selection->Count() <= 1 || !action) {
    fWindow.ExecuteContext(Context);
    return;
  }
  const QString transaction = QStringLiteral("OPR_TIME_RESET");
  transactions::TdlgMultipleExecute job(&fWindow, fWindow.IvraManagerObject());
  // The job is filled before the question, because the prompt states the number of transactions it
  // really holds, which need not be the number of rows selected.
  job.Add(action, Context.get(), selection);
  const int count = int(job.TransList().size());
  const QString prompt =
      rtl::Format(foundation::Pluralize(foundation::ConstText(QStringLiteral("ConfirmTimeResetPkt")), count), count);
  // A refusal drops the job with the method's locals, and nothing has been sent.
  if (!transactions::ConfirmTransactionOk(&fWindow, prompt, transaction, nullptr, {})) return;
  job.Execute(transaction, false);
}

void TMainCommands::AdminTimeChangeTimeExecute(const rtl::Ref<table::IVyxContext>& Context) {
  if (!BrowserShows("TRADETIME")) return;
  const std::vector<table::TVyxRecord*> events = SelectedOrCurrent();
  if (events.empty()) return;
  auto* run = dynamic_cast<table::IVyxExecuteContext*>(Context.get());
  transactions::ChangeScheduleEventTimes(&fWindow, fWindow.IvraManagerObject(), events,
                                         run ? run->GetConfirmation() : QString());
}

// ---- Refresh, order information ----

bool TMainCommands::RefreshTableEnabled() {
  if (!fWindow.IsSessionReady()) return false;
  table::IVyxBrowser* browser = Browser();
  rtl::Ref<table::IVyxBrowseContext> context = browser ? browser->GetBrowseContext() : nullptr;
  if (!context || !context->GetStore()) return false;
  // The window has to allow refreshing and must not be marked as one whose table is never loaded.
  // Either option alone can forbid the command.
  const table::TVyxBrowseOptions options = context->GetOptions();
  return options.Contains(table::boRefreshable) && !options.Contains(table::boNoLoadTable);
}

void TMainCommands::RefreshTableExecute() {
  // The same test as for the enabled state, repeated because the command may be run without an
  // update just before. It also proves that the browser and its context exist for the lines below.
  if (!RefreshTableEnabled()) return;
  rtl::Ref<table::IVyxBrowseContext> context = Browser()->GetBrowseContext();
  // A window may show one table and load another; the one named for loading takes precedence.
  table::TVyxTable* table = context->GetTableToLoad() ? context->GetTableToLoad() : context->GetTable();
  if (!table) return;
  fWindow.IvraManagerObject()->LoadTable(TableIdText(table, fWindow.MainStore()), context->GetParams(), true, {},
                                         marketdata::tltReload, 0);
}

void TMainCommands::OneOrderInfoExecute(const rtl::Ref<table::IVyxContext>& Context) {
  table::TVyxParams own;
  table::TVyxParams* params = Context ? Context->GetParams() : &own;
  // False means the user gave no number, and nothing is opened. On true the rest relies on ORDERNO
  // being among the parameters, since its value is read below without a test.
  if (!elements::AskOrderNumber(&fWindow, params)) return;
  auto* browse = qobject_cast<controls::TVyxContextAction*>(Action("OneOrderBrowse"));
  if (!browse) return;
  // The order window gets a fresh context of its own, into which only the number is copied. The
  // other parameters of the calling context do not reach it.
  rtl::Ref<table::IVyxContext> order = browse->Prepare();
  if (!order) return;
  order->GetParams()->Put(QStringLiteral("ORDERNO"), params->Find(QStringLiteral("ORDERNO"))->Value());
  browse->ExecuteContext(order);
}

// ---- Status bar ----

void TMainCommands::SysTimeDblClick() {
  // The window's note of a single click on the clock is dropped first, also when no session is
  // open and no dialog follows.
  fWindow.fSysTimeClickTime = 0;
  fWindow.fSysTimeClicked = false;
  connection::TIvraManager* facade = fWindow.IvraManagerObject();
  if (fWindow.SessionOpenedFlag() && facade) connection::ShowServerInfo(facade->Principal());
}

void TMainCommands::SecondaryStateDblClick() {
  connection::TIvraManager* facade = fWindow.IvraManagerObject();
  // Shows the clearing connection, where SysTimeDblClick shows the principal one. Without a
  // clearing connection the double click has no effect.
  if (fWindow.SessionOpenedFlag() && facade && facade->Clearing()) connection::ShowServerInfo(facade->Clearing());
}

// ---- Grid formatters ----

namespace {

// The colours of the item Name on the canvas; true when it gave a fore colour.
bool ApplyColorItem(controls::TZarelGridStyles* Styles, controls::TDrunCanvas& Canvas, const char* Name) {
  // The two colours are applied independently, and a missing item leaves the canvas as it was. An
  // item with only a back colour fills the cell but returns false, so a caller may still choose
  // the text colour.
  const foundation::TZarelCustomColors* item = Styles ? Styles->Items()->Find(L(Name)) : nullptr;
  if (!item) return false;
  if (item->HasBackColor()) Canvas.FillColor = item->ActualBack();
  if (item->HasForeColor()) Canvas.StrokeColor = item->ActualFore();
  return item->HasForeColor();
}

void MakeBold(controls::TDrunCanvas& Canvas) {
  QFont font = Canvas.Font();
  font.setBold(true);
  Canvas.SetFont(font);
}

bool IsHighlighted(table::TVyxRecord* Row) { return Row->RowFlags().Contains(table::rfHighlight); }

// False for a null column, so rules for one column need no test of their own.
bool IsColumn(table::TVyxColumn* Column, const char* Name) {
  return Column && Column->Name().compare(L(Name), Qt::CaseInsensitive) == 0;
}

// Opaque mid grey: FF is the alpha part, and the three colour parts are 80 each.
constexpr foundation::TAlphaColor kContinuedMessageColor = 0xFF808080;

}  // namespace

// Changes only the canvas, before the cell is drawn; the text itself is the business of CellText.
// A rule without a matching condition leaves the grid's own look in place.
void TMainCommands::FormatCell(TGridRule Rule, controls::TZarelGridStyles* Styles, controls::TDrunCanvas& Canvas,
                               table::TVyxRecord* Row, table::TVyxColumn* Column, controls::TZarelDrawStates States) {
  if (!Row) return;
  // Cells of the focused or current row keep the grid's own colours, so the cursor stays visible.
  // Bold type is still applied to them.
  const bool selected = States.Contains(controls::vyxFocused) || States.Contains(controls::vyxCurrent);
  switch (Rule) {
    case TGridRule::TransLog:
      if (!selected && FieldText(Row, "STATUS") == QLatin1String("N")) ApplyColorItem(Styles, Canvas, "Errors");
      return;
    case TGridRule::Secs: {
      // Only highlighted rows with a known last change are coloured. A change of exactly zero
      // passes both tests below and stays uncoloured.
      if (selected || !IsHighlighted(Row) || !HasColumn(Row, "LASTCHANGE") || Row->GetIsNullN(L("LASTCHANGE"))) return;
      const double change = Row->GetDataN(L("LASTCHANGE")).ToDouble();
      if (change > 0) ApplyColorItem(Styles, Canvas, "Up");
      if (change < 0) ApplyColorItem(Styles, Canvas, "Down");
      return;
    }
    case TGridRule::BCMessages: {
      connection::TIvraManager* facade = fWindow.IvraManagerObject();
      const QString user = facade ? facade->Principal()->UserId() : QString();
      bool foreApplied = false;
      // Both names are trimmed because either may be padded with blanks. The test for an empty
      // user matters: without it, a row with a blank sender would count as the user's own message
      // when no user is known.
      if (!selected && !user.isEmpty() && FieldText(Row, "FROMUSER").trimmed() == user.trimmed())
        foreApplied = ApplyColorItem(Styles, Canvas, "SentMessages");
      if (IsHighlighted(Row)) MakeBold(Canvas);
      // The later slices of a long message are drawn paler than its first.
      if (!selected && !foreApplied && fWindow.GUIBehaviour().Contains(foundation::ibAllowLongBCMessages) &&
          marketdata::TMessageSlice::Create(FieldText(Row, "MSGTEXT")).Index > 0)
        Canvas.StrokeColor = kContinuedMessageColor;
      return;
    }
    case TGridRule::FoundSecurities:
      // The column is checked first, because the window may show a table without it; such rows are
      // treated as traded.
      if (!selected && HasColumn(Row, "IS_TRADED") && !Row->GetDataN(L("IS_TRADED")).ToBoolean())
        ApplyColorItem(Styles, Canvas, "NotTraded");
      return;
    case TGridRule::TradeTime: {
      connection::TIvraManager* facade = fWindow.IvraManagerObject();
      marketdata::TTradeTimeTable* schedule = facade && facade->Market() ? facade->Market()->TradeTimeTable() : nullptr;
      // Only the time cell is marked, and only with a time table at hand to say whether the event
      // is confirmed.
      if (!selected && schedule && IsColumn(Column, "TIME") && schedule->IsEventUnconfirmed(Row))
        ApplyColorItem(Styles, Canvas, "Confirm");
      return;
    }
    case TGridRule::Schedule:
      if (IsHighlighted(Row)) MakeBold(Canvas);
      return;
  }
}

// Changes Text only in the cases named here; otherwise the text the grid has prepared stays.
void TMainCommands::CellText(TGridRule Rule, table::TVyxColumn* Column, table::TVyxRecord* Row, QString& Text) {
  if (!Row || !Column) return;
  if (Rule == TGridRule::BCMessages) {
    // The exchange's name is shown only for a message to an exchange.
    table::TVyxColumn* key = Column->IsReference() ? Column->SourceField() : nullptr;
    // Acts on a column that shows a field of another table through a reference. Its source field
    // is compared, so the rule holds whatever the shown column is called.
    if (key && IsColumn(key, "TOEXCHANGE") && FieldText(Row, "TOEXCHANGE").trimmed().isEmpty()) Text.clear();
    return;
  }
  if (Rule != TGridRule::TradeTime || !IsColumn(Column, "TIME")) return;
  connection::TIvraManager* facade = fWindow.IvraManagerObject();
  marketdata::TTradeTimeTable* schedule = facade && facade->Market() ? facade->Market()->TradeTimeTable() : nullptr;
  if (!schedule) return;
  // The order matters: an event without a time is blanked before its confirmation is asked about.
  // An unconfirmed one shows the time worked out from the current system time, and a confirmed one
  // keeps its stored text.
  if (schedule->IsEventWithoutTime(Row))
    Text.clear();
  else if (schedule->IsEventUnconfirmed(Row))
    Text = rtl::TimeToStr(schedule->GetEventLifeTime(fWindow.SystemDateTime(), Row));
}

// ---- Export and copy ----

bool TMainCommands::ExecuteExportDialog(const QStringList& Filters, QString& FileName, int& FilterIndex) {
  // A handler set here replaces the file dialog completely and has to follow the same contract:
  // true with FileName and FilterIndex filled in, false for a cancelled export.
  if (OnExportDialog) return OnExportDialog(Filters, FileName, FilterIndex);
  QFileDialog dialog(&fWindow);
  dialog.setObjectName(QStringLiteral("ExportDialog"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters(Filters);
  dialog.selectFile(FileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  FileName = dialog.selectedFiles().first();
  // The index counts from 1, so the first filter gives 1. A filter not found in the list gives -1
  // + 1 = 0.
  FilterIndex = int(Filters.indexOf(dialog.selectedNameFilter())) + 1;
  return true;
}

void TMainCommands::ShowExportMessage(const QString& Text) {
  forms::TaskMessageDlgFor(&fWindow, Text, forms::mtWarning, {forms::mrOk}, 0, forms::mrOk, nullptr, QString());
}

table::IProgressIndicator* TMainCommands::ExportIndicator() { return fWindow.ProgressIndicator(); }

void TMainCommands::ExportToFileExecute() {
  // A chart has nothing to write to a file.
  windows::TfrBaseBrowse* window = BrowseWindow();
  if (!window || fWindow.ActiveChart()) return;
  TExportSource source;
  source.View = window->GetDataSet();
  if (!source.View) return;
  rtl::Ref<table::IVyxContext> context = window->GetContext();
  source.ActionCode = context ? context->GetCode() : QString();
  // The title is the caption of the action that opened the window. When the code leads to no
  // browse action, the cast gives null and the table's own caption is used.
  controls::TVyxContextAction* action = fWindow.FindContextAction(&fWindow, source.ActionCode);
  source.Title = qobject_cast<controls::TVyxBrowseAction*>(action) ? action->DisplayCaption()
                                                                   : source.View->Table()->Caption();
  if (controls::TVyxGrid* grid = window->Grid()) {
    controls::TVyxGridColumns* columns = grid->Columns();
    // Takes the columns in the order the grid shows them and leaves out hidden ones and those not
    // bound to a table column.
    for (int i = 0; i < columns->Count(); ++i)
      if (controls::TVyxGridColumn* column = columns->Items(i); column->Visible() && column->Binding())
        source.GridColumns.push_back(column->Binding());
  }
  if (auto* book = dynamic_cast<windows::TfrBrowseOrderbook*>(window))
    source.ClassicMode = book->ClassicModeItem() && book->ClassicModeItem()->isChecked();
  TExportSettings settings;
  // Without a profile the settings keep the defaults of TExportSettings.
  if (foundation::THBProfile* profile = detail::HBProfile()) {
    settings.FieldsFromWindow = profile->FieldsFromWindow;
    settings.ReferenceKeyMode = profile->ReferenceKeyMode;
    settings.QelCompatibility = profile->QelCompatibility;
    settings.PrettyColumnNames = profile->PrettyColumnNames;
  }
  // This object goes along as the host, so the file dialog, the messages and the progress
  // indicator come from the methods above.
  ExportActiveTable(source, settings, *this);
}

void TMainCommands::CopyExecute(int Kind) { CopyActiveDisplay(fWindow.ActiveDisplay(), Kind); }

// The caller gets a borrowed pointer that is good for as long as the window lives. It should be
// called once per window, since each call makes and binds another object.
TMainCommands* BindMainCommands(TfmBaseMain& Window) {
  auto* commands = new TMainCommands(Window);  // owned by the window
  commands->Bind();
  return commands;
}

}  // namespace shell
