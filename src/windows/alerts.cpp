/*
 * Turns user-defined conditions on securities into alerts that fire, are logged and are reset
 * again. Each row of the alerts view has a filter at the same index in fFilters, and the view's
 * events keep the two lists in step. Broadcasts drive the life cycle: a session's tables are bound
 * first, the profile's alerts are copied and wait until the alerts table has loaded, and closing
 * the session unbinds everything. Changes to securities, changes to alerts and the session timer
 * all lead to CheckAlertAt, which compares what should hold now with what the row says and fires
 * or resets on a difference. fConfigured gates nearly all of this and is decided in BindTables.
 */
#include "windows/alerts.h"

#include <QApplication>
#include <QWidget>
#include <cmath>

#include "connection/session/facade.h"
#include "controls/actions/action_enabler.h"
#include "controls/actions/context_action.h"
#include "controls/actions/display_actions.h"
#include "controls/grid/grid_canvas.h"
#include "controls/tablegrid/table_grid.h"
#include "forms/task_dialog.h"
#include "foundation/application/signal_manager.h"
#include "marketdata/engine/engine_broadcasts.h"
#include "marketdata/library/facade_calls.h"
#include "marketdata/render/renderers.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "table/canonical_text.h"
#include "table/column.h"
#include "table/data_types.h"
#include "table/fixed/fixed_text.h"
#include "table/fixed/fixed_variant.h"
#include "table/grid_bookmarks.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_filter.h"
#include "table/view_link.h"
#include "table/view_storage.h"
#include "table_actions/action_group.h"
#include "table_actions/context.h"
#include "windows/filter_editors.h"

namespace windows {

namespace {

QString AlertLatin(const char* Text) { return QString::fromLatin1(Text); }

constexpr double kAlertMsPerDay = 86400000.0;
constexpr double kAlertSecondsPerDay = 86400.0;
// 23:59:59, the end of a window the profile does not give.
constexpr double kAlertDayEnd = (86400.0 - 1.0) / kAlertSecondsPerDay;

// The relations offered, in the order the user sees them.
constexpr table::TVyxRelation kAlertRelationOrder[] = {table::prEQ, table::prNE, table::prGT, table::prGE, table::prLT,
                                                     table::prLE, table::prEN, table::prNN, table::prBW};

// Process-wide list, refilled by the module's constructor and emptied by its destructor, so
// captions can be looked up only while a module exists.
std::vector<TAlertRelation>& AlertRelationList() {
  static std::vector<TAlertRelation> list;
  return list;
}

// Consulted when tables are bound, so a change made during a session has no effect until the next
// binding.
bool gAlertsSupported = false;
// Empty until RegisterAlertEditDialog is called; EditAlert tests for that and reports an
// unconfirmed edit.
TAlertEditDialogClass& AlertEditDialogClass() {
  static TAlertEditDialogClass dialogClass;
  return dialogClass;
}
// Held in a function-local static, so it is constructed on first use and registration does not
// depend on the order of static initialisation across translation units.
TAlertViewerInstance& AlertViewerInstance() {
  static TAlertViewerInstance instance;
  return instance;
}

// The SECURITIES columns an alert may watch: the visible numeric ones, in column order.
std::vector<table::TVyxColumn*> AlertWatchableColumns(table::TVyxTable* Securities) {
  std::vector<table::TVyxColumn*> result;
  // Without a securities table there is nothing to watch, and the empty result leaves callers with
  // a loop that does nothing.
  if (!Securities) return result;
  table::TVyxTableColumnList* columns = Securities->Columns();
  for (int i = 0; i < columns->Count(); ++i) {
    table::TVyxColumn* column = columns->GetItem(i);
    if (column->Visible() && table::IsNumericType(column->DataType())) result.push_back(column);
  }
  return result;
}

QString AlertCell(table::TVyxRecord* Row, table::TVyxColumn* Column) { return table::AsString(Row, Column); }
// Only the exact text Y counts as yes; any other content, lower case included, is a no.
bool AlertYes(table::TVyxRecord* Row, table::TVyxColumn* Column) { return AlertCell(Row, Column) == QLatin1String("Y"); }

// Times of day compared to the millisecond.
int64_t AlertMsOfDay(double Value) {
  // Drops the day part, so 45000.25 and a bare 0.25 both give 21600000. Rounding, not truncating,
  // hides the binary error that a large day number leaves in the fraction, which would otherwise
  // make equal times differ by a millisecond.
  double whole = 0;
  return std::llround(std::modf(Value, &whole) * kAlertMsPerDay);
}
// Date values count days in the whole part and time of day in the fraction: 45000.75 splits here
// into 45000 and, in the next function, 0.75.
double AlertDay(double Value) { return std::floor(Value); }
double AlertTimeOfDay(double Value) { return Value - std::floor(Value); }

void SetAlertFlag(table::TVyxRecord* Row, table::TVyxRecordFlag Flag, bool On) {
  // The flags are changed in a local copy, so the other flags of the row survive and the set has
  // to be written back to take effect.
  table::TVyxRecordFlags flags = Row->RowFlags();
  if (On) flags.Include(Flag);
  else flags.Exclude(Flag);
  Row->SetRowFlags(flags);
}

// Wraps the number in the custom fixed-point variant type, so it reaches the VALUE and LIMIT
// columns without passing through a double.
rtl::Variant AlertFixed(const table::TFixed& Value) {
  return rtl::Variant::FromCustom(table::VarFixedType(), Value);
}

}  // namespace

// ---- process-wide values ---------------------------------------------------------

const std::vector<TAlertRelation>& AlertRelations() { return AlertRelationList(); }

// The match is exact, so callers trim the code first. An unknown code gives an empty caption.
QString AlertRelationCaption(const QString& Code) {
  for (const TAlertRelation& r : AlertRelationList())
    if (r.Code == Code) return r.Caption;
  return {};
}

bool AlertsSupported() { return gAlertsSupported; }
void SetAlertsSupported(bool Value) { gAlertsSupported = Value; }

// Relies on the relations being numbered from 0 to kRelationCount - 1 without gaps. An unknown or
// blank code falls back to prEQ, so a caller cannot tell it from a real equality.
table::TVyxRelation RelationByCode(const QString& Code) {
  for (int r = 0; r < table::kRelationCount; ++r)
    if (Code == QLatin1String(FilterRelationCode(table::TVyxRelation(r)))) return table::TVyxRelation(r);
  return table::prEQ;
}

QString RelationCode(table::TVyxRelation Relation) { return QString::fromLatin1(FilterRelationCode(Relation)); }

void RegisterAlertEditDialog(TAlertEditDialogClass DialogClass) { AlertEditDialogClass() = std::move(DialogClass); }
void RegisterAlertViewer(TAlertViewerInstance Instance) { AlertViewerInstance() = std::move(Instance); }

// ---- formatters ------------------------------------------------------------------

class TRelationFormatter : public marketdata::TBaseFormatter {
public:
  QString Format(table::TVyxColumn*, table::TVyxRecord*, const rtl::Variant& Value) override {
    // A null or empty value is turned into an empty string before the lookup, and trimming lets a
    // padded code still match.
    return AlertRelationCaption(Value.IsNull() || Value.IsEmpty() ? QString() : Value.ToString().trimmed());
  }
};

// Shows a stored column name as the label of that column in the securities table. The table is
// borrowed, not owned, so it must outlive the formatter.
class TFieldNameFormatter : public marketdata::TBaseFormatter {
public:
  explicit TFieldNameFormatter(table::TVyxTable* Securities) : fSecurities(Securities) {}
  QString Format(table::TVyxColumn*, table::TVyxRecord*, const rtl::Variant& Value) override {
    if (!fSecurities || Value.IsNull() || Value.IsEmpty()) return {};
    table::TVyxColumn* column = fSecurities->Columns()->Find(Value.ToString().trimmed());
    // A name the securities table does not have is shown as empty text.
    return column ? column->DisplayLabel() : QString();
  }

private:
  table::TVyxTable* fSecurities;
};

// ---- the module ------------------------------------------------------------------

TmdlAlerts::TmdlAlerts(QObject* Owner)
    : TmdlHBBaseActions(Owner),
      fBetweenSuffix(AlertLatin(" and ")),
      fAlertWarning(AlertLatin("Alert")),
      fClearLogQuery(AlertLatin("Clear alert log?")),
      fDelAlertQuery(AlertLatin("Delete selected alerts?")),
      fEditCaption(AlertLatin("Edit Alert")) {
  setObjectName(AlertLatin("mdlAlerts"));
  // Default receiver for the messages ReadAlerts collects. It is an ordinary member, tested before
  // the call, so it can be replaced or emptied.
  fOnReadError = [](const QString& Message) {
    forms::TaskMessageDlg(Message, forms::mtWarning, {forms::mrClose}, 0, forms::mrClose, nullptr, QString());
  };
  CreateActions();
  std::vector<TAlertRelation>& relations = AlertRelationList();
  // The list is shared by the process, so without this a second module would append the same
  // relations again.
  relations.clear();
  for (table::TVyxRelation r : kAlertRelationOrder) relations.push_back({RelationCode(r), FilterRelationName(r), r});
  // Both handlers start without a view; BindTables attaches them once a session supplies the
  // tables.
  fSecHandler = std::make_unique<table::TVyxViewHandler>();
  fSecHandler->SetOnHandle(table::TVyxViewEvent(this, &TmdlAlerts::SecuritiesChanged));
  fAltHandler = std::make_unique<table::TVyxViewHandler>();
  fAltHandler->SetOnHandle(table::TVyxViewEvent(this, &TmdlAlerts::AlertsChanged));
}

TmdlAlerts::~TmdlAlerts() {
  // The handlers go before the filters and the view, so that tearing those down cannot call back
  // into AlertsChanged on a half-destroyed module.
  fAltHandler.reset();
  fSecHandler.reset();
  fFilters.clear();
  fAlertsView.reset();
  AlertRelationList().clear();
}

void TmdlAlerts::CreateActions() {
  const QString category = AlertLatin("Alerts");
  // Gives an action its name, caption and category and enters it in the module's action list;
  // every action made below passes through here once.
  const auto place = [this, &category](QAction* Action, const char* Name, const char* Caption) {
    Action->setObjectName(AlertLatin(Name));
    Action->setText(AlertLatin(Caption));
    Action->setProperty("Category", category);
    Actions()->Add(Action);
  };
  // Builds an enabler with one item that covers all the given sources under one set of options.
  const auto enabler = [this](const char* Name, std::initializer_list<const char*> Sources,
                              controls::TActivatorOptions Options) {
    auto* made = new controls::TVyxActionEnabler(this);  // owned by the module
    made->setObjectName(AlertLatin(Name));
    controls::TVyxEnablerItem* item = made->Items()->Add();
    QStringList sources;
    for (const char* s : Sources) sources << AlertLatin(s);
    item->SetSources(sources);
    item->SetOptions(Options);
    return made;
  };
  const controls::TActivatorOptions single{controls::aoCurrentRecord, controls::aoSingleRecord};
  fAlertModifyEnabler = enabler("AlertModifyEnabler", {"Alerts"}, single);
  fAlertDeleteEnabler =
      enabler("AlertDeleteEnabler", {"Alerts"}, {controls::aoCurrentRecord, controls::aoMultiRecords});
  fAlertDisplayEnabler = enabler("AlertDisplayEnabler", {"AlertLog"}, single);
  fAlertAppendEnabler = enabler("AlertAppendEnabler", {"Secs", "FoundSecurities"}, single);
  fAlertAppendEnabler->Items()->Add()->SetSources({AlertLatin("Alerts")});

  const auto simple = [this](controls::TVyxExecuteEvent Execute) {
    auto* made = new controls::TVyxSimpleAction(this);  // owned by the module
    made->OnExecute = std::move(Execute);
    return made;
  };
  // A missing context becomes null parameters, which AlertAppendPrepare tests for and
  // AlertAppendExecute replaces with a set of its own.
  const auto params = [](const rtl::Ref<table::IVyxContext>& Context) {
    return Context ? Context->GetParams() : nullptr;
  };
  fAlertAppend = simple([this, params](QObject*, const rtl::Ref<table::IVyxContext>& C) { AlertAppendExecute(params(C)); });
  fAlertAppend->OnPrepare = [this, params](QObject*, const rtl::Ref<table::IVyxContext>& C) {
    AlertAppendPrepare(params(C));
  };
  {
    table::TVyxParams p;
    p.Add(AlertLatin("SECBOARD"), AlertLatin("%SECBOARD"));
    p.Add(AlertLatin("SECCODE"), AlertLatin("%SECCODE"));
    fAlertAppend->SetParams(&p);
  }
  fAlertAppend->SetImageIndex(32);
  place(fAlertAppend, "AlertAppend", "&Setup Alert...");

  fAlertModify = simple([this, params](QObject*, const rtl::Ref<table::IVyxContext>& C) { AlertModifyExecute(params(C)); });
  fAlertModify->SetActivator(fAlertModifyEnabler);
  {
    table::TVyxParams p;
    for (const char* name : {"NAME", "SECBOARD", "SECCODE", "ENABLED", "STARTTIME", "STOPTIME", "FIREMODE", "URGENCY",
                             "FIELD", "RELATION", "VALUE", "LIMIT"})
      p.Add(AlertLatin(name), AlertLatin("%") + AlertLatin(name));
    fAlertModify->SetParams(&p);
  }
  place(fAlertModify, "AlertModify", "&Edit...");

  // The parameters are ignored here, as they are for Display: both take their rows from the active
  // browser when they run.
  fAlertDelete = simple([this](QObject*, const rtl::Ref<table::IVyxContext>&) { AlertDeleteExecute(); });
  fAlertDelete->SetActivator(fAlertDeleteEnabler);
  fAlertDelete->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
  place(fAlertDelete, "AlertDelete", "&Delete...");

  fAlertDisplay = simple([this](QObject*, const rtl::Ref<table::IVyxContext>&) { AlertDisplayExecute(); });
  fAlertDisplay->SetActivator(fAlertDisplayEnabler);
  place(fAlertDisplay, "AlertDisplay", "D&isplay...");

  // A plain contained action, not a context action, so SetActionsConfigured leaves it alone.
  // AlertLogClearExecute therefore tests for the log table itself.
  fAlertLogClear = new table::TContainedAction(this);  // owned by the module
  connect(fAlertLogClear, &QAction::triggered, this, [this] { AlertLogClearExecute(); });
  place(fAlertLogClear, "AlertLogClear", "&Clear...");

  // Draws rows carrying rfHighlight in bold. FireAlert, LogAlert and ResetAlert set or clear that
  // flag, so the style follows the alert state with no further bookkeeping. A cell with no record
  // under it is left as it is.
  const auto bold = [](controls::TCustomDrunGrid* Grid, controls::TZarelGridStyles*, controls::TDrunCanvas& Canvas,
                       controls::TRect&, controls::TPoint Cell, controls::TZarelDrawStates) {
    auto* grid = dynamic_cast<controls::TCustomVyxGrid*>(Grid);
    table::TVyxRecord* row = grid ? grid->RecordAt(Cell.Y) : nullptr;
    if (!row || !row->RowFlags().Contains(table::rfHighlight)) return;
    QFont font = Canvas.Font();
    font.setBold(true);
    Canvas.SetFont(font);
  };

  fAlerts = new controls::TVyxBrowseAction(this);  // owned by the module
  fAlerts->SetStore(AlertLatin("HB"));
  fAlerts->SetTable(AlertLatin("SYS_ALERTS"));
  fAlerts->SetFields({AlertLatin("SECCODE"), AlertLatin("SECBOARD"), AlertLatin("FIELD"), AlertLatin("RELATION"), AlertLatin("VALUE"), AlertLatin("LIMIT"), AlertLatin("FIREMODE"),
                      AlertLatin("URGENCY"), AlertLatin("ENABLED"), AlertLatin("STARTTIME"), AlertLatin("STOPTIME"), AlertLatin("ISACTIVE"), AlertLatin("NAME")});
  fAlerts->SetOrder(AlertLatin("SECCODE,SECBOARD"));
  {
    // A hidden condition of the browser keeps rows whose RELATION is CS out of the list. It
    // belongs to this browse action alone; the checks run over fAlertsView, which BindTables
    // selects separately.
    table::TVyxParams p;
    table::TVyxParam* relation = p.Add(AlertLatin("RELATION"), AlertLatin("CS"));
    relation->SetRelation(table::prNE);
    relation->SetVisible(false);
    fAlerts->SetParams(&p);
  }
  fAlerts->SetOptions({table::boRowHilight, table::boMultiSelect});
  fAlerts->OnFormat = bold;
  fAlerts->SetHelpContext(10550);
  fAlerts->SetImageIndex(32);

  fAlertLog = new controls::TVyxBrowseAction(this);  // owned by the module
  fAlertLog->SetStore(AlertLatin("HB"));
  fAlertLog->SetTable(AlertLatin("SYS_ALERTLOG"));
  fAlertLog->SetFields({AlertLatin("URGENCY"), AlertLatin("TIME"), AlertLatin("SECCODE"), AlertLatin("SECBOARD"), AlertLatin("TEXT"), AlertLatin("NAME")});
  fAlertLog->SetOrder(AlertLatin("TIME,SECCODE,SECBOARD"));
  fAlertLog->SetOptions({table::boKeepOnLast, table::boRowHilight, table::boNoFilters});
  fAlertLog->OnFormat = bold;
  fAlertLog->SetHelpContext(10560);
  fAlertLog->SetImageIndex(33);

  const auto addItem = [](table::TVyxActionGroup* Group, table::TContainedAction* Action,
                          table::TVyxActionOptions Options) {
    table::TVyxActionItem* item = Group->Items()->Add();
    item->SetAction(Action);
    item->SetOptions(Options);
  };
  fCtxAlerts = new table::TVyxActionGroup(this);  // owned by the module
  fCtxAlerts->setObjectName(AlertLatin("ctxAlerts"));
  addItem(fCtxAlerts, fAlertAppend, {});
  addItem(fCtxAlerts, fAlertModify, {table::aoRequireRecord, table::aoDefault});
  addItem(fCtxAlerts, fAlertDelete, {table::aoRequireRecord});
  addItem(fCtxAlerts, nullptr, {});
  addItem(fCtxAlerts, fAlertLog, {});
  fCtxAlertLog = new table::TVyxActionGroup(this);  // owned by the module
  fCtxAlertLog->setObjectName(AlertLatin("ctxAlertLog"));
  addItem(fCtxAlertLog, fAlertDisplay, {table::aoRequireRecord, table::aoDefault});
  addItem(fCtxAlertLog, fAlertLogClear, {table::aoRequireRecord});
  fAlerts->SetActions(fCtxAlerts);
  fAlertLog->SetActions(fCtxAlertLog);

  place(fAlerts, "Alerts", "Alert &Manager");
  place(fAlertLog, "AlertLog", "Alert &Log");
  // Nothing works before a session binds the tables.
  SetActionsConfigured(false);
}

// Switches the context actions together through their market type, mktNone meaning none fits. The
// two browse actions are enabled or disabled directly as well. BindTables passes fConfigured here
// on each binding.
void TmdlAlerts::SetActionsConfigured(bool Value) {
  const table::TVyxMarketType market = Value ? table::mktAnything : table::mktNone;
  // The casts give the list a single element type; the browse and simple actions are different
  // classes, so it could not be deduced without them.
  for (controls::TVyxContextAction* a : {static_cast<controls::TVyxContextAction*>(fAlerts),
                                         static_cast<controls::TVyxContextAction*>(fAlertLog),
                                         static_cast<controls::TVyxContextAction*>(fAlertAppend),
                                         static_cast<controls::TVyxContextAction*>(fAlertModify),
                                         static_cast<controls::TVyxContextAction*>(fAlertDelete),
                                         static_cast<controls::TVyxContextAction*>(fAlertDisplay)})
    a->SetMarket(market);
  fAlerts->setEnabled(Value);
  fAlertLog->setEnabled(Value);
}

// Null has two sources: an index outside the list, or a row whose filter was made without a
// securities table. CheckAlertAt accepts both.
table::TParamsFilter* TmdlAlerts::Filter(int Index) const {
  return Index >= 0 && Index < int(fFilters.size()) ? fFilters[size_t(Index)].get() : nullptr;
}

// ---- broadcasts and messages -------------------------------------------------------

void TmdlAlerts::HandleBroadcast(foundation::TBroadcast* Broadcast) {
  TmdlHBBaseActions::HandleBroadcast(Broadcast);
  switch (Broadcast->Reason()) {
  case foundation::irInitializeDataHandlers: {
    // The reason code is what vouches for the broadcast's real class; the static_cast checks
    // nothing.
    auto* init = static_cast<marketdata::TInitializeDataHandlersBroadcast*>(Broadcast);
    fManager = init->Manager();
    table::TVyxStore* store = init->Store();
    table::TVyxTable* alerts = store ? store->Tables()->FindTable(AlertLatin("SYS_ALERTS")) : nullptr;
    table::TVyxTable* log = store ? store->Tables()->FindTable(AlertLatin("SYS_ALERTLOG")) : nullptr;
    // The securities table is not tested here. If it is missing, BindTables leaves fConfigured
    // false and the field list stays unfilled.
    if (AlertsSupported() && alerts && log) {
      BindTables(store->Tables()->FindTable(AlertLatin("SECURITIES")), alerts);
      if (fConfigured) FillAlertFields();
    } else {
      BindTables(nullptr, nullptr);
    }
    break;
  }
  case foundation::irProfileValuesLoad:
    if (fConfigured) {
      const rtl::XmlNode& node = static_cast<foundation::TOperateProfileValuesBroadcast*>(Broadcast)->Node();
      const rtl::XmlNode alerts = node ? node.FirstChild(AlertLatin(kProfileElement)) : rtl::XmlNode();
      // A copy: the profile's document may change before the alerts table is loaded.
      fHasConfigRoot = static_cast<bool>(alerts);
      // A profile without the element also overwrites an earlier copy, so alerts of a previously
      // read profile cannot turn up in this session.
      fConfigRoot = fHasConfigRoot ? alerts.Clone() : rtl::XmlDocument();
    }
    break;
  case foundation::irZarelSessionOpened:
    if (fConfigured && fManager) {
      // AlertsLoaded walks the log's rows to signal them, so the log is requested before the
      // alerts.
      fManager->LoadTable(AlertLatin("SYS_ALERTLOG"), nullptr, false, {}, marketdata::tltLoad, 0);
      // The load may finish after the module is gone; the QPointer then reads null and the
      // callback does nothing.
      fManager->LoadTable(
          AlertLatin("SYS_ALERTS"), nullptr, true,
          [guard = QPointer<TmdlAlerts>(this)](void* Sender, marketdata::TZarelParamedJob* Job) {
            if (guard) guard->AlertsLoaded(Sender, Job);
          },
          marketdata::tltLoad, 0);
    }
    break;
  case foundation::irZarelSessionTimer:
    if (static_cast<connection::TZarelSessionTimerBroadcast*>(Broadcast)->Online() && fConfigured) {
      const rtl::TDateTime now = Now();
      // Whole seconds are compared. The small addend makes up for the precision lost when two day
      // numbers are subtracted: 4.9999999 seconds would floor to 4, but with it floors to 5.
      if (std::floor((now - fLastTimer) * kAlertSecondsPerDay + 1e-6) >= kAlertTimerSeconds) {
        fLastTimer = now;
        // Posted, so the check runs from the event loop and not in the middle of delivering this
        // broadcast.
        foundation::PostMessage(this, kCheckAllAlertsMessage, 0, 0);
      }
    }
    break;
  case foundation::irProfileValuesSave:
    if (fConfigured) {
      const rtl::XmlNode& node = static_cast<foundation::TOperateProfileValuesBroadcast*>(Broadcast)->Node();
      if (node) {
        // The profile's root outlives a session: the element of the last
        // save goes, or the next reading would find the older alerts first.
        while (node.RemoveChild(AlertLatin(kProfileElement))) {
        }
        WriteAlerts(node.AppendElement(AlertLatin(kProfileElement)));
      }
    }
    break;
  case foundation::irZarelSessionClosed:
    // Clears fConfigured, after which a save broadcast writes nothing. A profile has to be saved
    // before the session closes for its alerts to be updated.
    BindTables(nullptr, nullptr);
    break;
  default:
    break;
  }
}

bool TmdlAlerts::event(QEvent* Event) {
  if (Event->type() == foundation::TMessageEvent::EventType()) {
    // Posted messages arrive as a Qt event of a private type. They are handled completely here;
    // the rest goes to the base class.
    WndProc(static_cast<foundation::TMessageEvent*>(Event)->Message());
    return true;
  }
  return TmdlHBBaseActions::event(Event);
}

void TmdlAlerts::WndProc(foundation::TMessage& Message) {
  // A message that is not one of the two checks still leaves with a defined result.
  Message.Result = 0;
  if (Message.Msg == kCheckAlertMessage)
    CheckAlert(reinterpret_cast<table::TVyxRecord*>(Message.WParam),
               reinterpret_cast<table::TParamsFilter*>(Message.LParam), Now());
  else if (Message.Msg == kCheckAllAlertsMessage)
    CheckAll();
}

// Sends the two addresses as integers, with no ownership. The row or the filter may be deleted
// before the message arrives, so the receiver must not dereference either before it has found the
// row again.
void TmdlAlerts::PostCheck(table::TVyxRecord* Row, table::TParamsFilter* Filter) {
  foundation::PostMessage(this, kCheckAlertMessage, uint64_t(reinterpret_cast<uintptr_t>(Row)),
                          int64_t(reinterpret_cast<intptr_t>(Filter)));
}

// ---- binding -------------------------------------------------------------------------

void TmdlAlerts::BindTables(table::TVyxTable* Securities, table::TVyxTable* Alerts) {
  // Two nulls unbind. A repeated call with the same alerts table keeps the view and its filters
  // and only refreshes the securities view, the log table and the flags below.
  fSecurities = Securities;
  fSecHandler->SetView(Securities ? Securities->DefaultView() : nullptr);
  if (Alerts != fAlertTable) {
    if (fAlertTable) {
      // The handler is detached first, so no view event can reach fFilters while it is being
      // emptied and the view destroyed.
      fAltHandler->SetView(nullptr);
      fFilters.clear();
      fAlertsView.reset();
    }
    fAlertTable = Alerts;
    if (Alerts) {
      // The column pointers are looked up once per table and used without further tests, so they
      // are valid only while this alerts table is bound.
      table::TVyxTableColumnList* c = Alerts->Columns();
      cSecCode = c->GetName(AlertLatin("SECCODE"));
      cSecBoard = c->GetName(AlertLatin("SECBOARD"));
      cEnabled = c->GetName(AlertLatin("ENABLED"));
      cStartTime = c->GetName(AlertLatin("STARTTIME"));
      cStopTime = c->GetName(AlertLatin("STOPTIME"));
      cFireMode = c->GetName(AlertLatin("FIREMODE"));
      cUrgency = c->GetName(AlertLatin("URGENCY"));
      cIsActive = c->GetName(AlertLatin("ISACTIVE"));
      cFireDate = c->GetName(AlertLatin("FIREDATE"));
      cFireTime = c->GetName(AlertLatin("FIRETIME"));
      cField = c->GetName(AlertLatin("FIELD"));
      cRelation = c->GetName(AlertLatin("RELATION"));
      cValue = c->GetName(AlertLatin("VALUE"));
      cLimit = c->GetName(AlertLatin("LIMIT"));
      cName = c->GetName(AlertLatin("NAME"));
      cRelation->SetFormatter(rtl::Ref<table::IVyxFormat>(new TRelationFormatter));
      cField->SetFormatter(rtl::Ref<table::IVyxFormat>(new TFieldNameFormatter(Securities)));
      fAlertsView.reset(Alerts->Select(QString(), QString()));
      fAltHandler->SetView(fAlertsView.get());
      // A view that is live already tells no status change: its rows get their filters here.
      if (fAlertsView->Actual() && fFilters.empty()) {
        // Filters are added only to an empty list: if attaching the handler already built them, a
        // second set would break the match of indexes.
        table::TVyxViewRecords* rows = fAlertsView->Records();
        for (int i = 0; i < rows->Count(); ++i) fFilters.push_back(NewFilter(rows->GetItem(i)));
      }
    }
  }
  // The log is taken from the store that holds the alerts, so both belong to the same session.
  table::TVyxStore* store = Alerts ? Alerts->Store() : nullptr;
  fAlertsLog = store ? store->Tables()->FindTable(AlertLatin("SYS_ALERTLOG")) : nullptr;
  // All three are needed: support switched on, a view of alerts to check and securities to check
  // them against.
  fConfigured = AlertsSupported() && fAlertsView && Securities;
  // Restarts the interval, so the first timed check comes a full kAlertTimerSeconds after binding.
  fLastTimer = Now();

  SetActionsConfigured(fConfigured);

  // The log action serves as the key of the signal event. LogAlert, AlertsLoaded and
  // AlertLogClearExecute pass the same pointer, so it must be registered here before they signal.
  if (foundation::ISignalManager* manager = Host() ? Host()->SignalManager() : nullptr) {
    if (fConfigured)
      manager->AppendEvent(fAlertLog, foundation::csBothActiveTotal, nullptr, 15, foundation::spNone, true);
    else
      manager->DeleteEvent(fAlertLog);
  }
}

void TmdlAlerts::FillAlertFields() {
  table::TVyxStore* store = fAlertTable ? fAlertTable->Store() : nullptr;
  table::TVyxTable* fields = store ? store->Tables()->FindTable(AlertLatin("SYS_ALERTFIELDS")) : nullptr;
  if (!fields) return;
  // The list is rebuilt from nothing, since the tables can be initialised more than once and the
  // fields would otherwise be repeated.
  fields->Records()->Clear();
  // Values are inserted by position, the column name first and then its label cut to 64
  // characters, so the order must match the columns of the fields table.
  for (table::TVyxColumn* column : AlertWatchableColumns(fSecurities))
    fields->Insert({rtl::Variant(column->Name()), rtl::Variant(column->DisplayLabel().left(64))});
}

// ---- filters -------------------------------------------------------------------------

void TmdlAlerts::SetupFilter(table::TParamsFilter* Filter, table::TVyxRecord* AlertRow) const {
  // There is no filter when the row was handled without a securities table.
  if (!Filter) return;
  table::TVyxParams params;
  const QString field = AlertCell(AlertRow, cField).trimmed();
  const table::TVyxRelation relation = RelationByCode(AlertCell(AlertRow, cRelation).trimmed());
  // prEN and prNN compare with nothing, so the condition is built even if VALUE is null. For the
  // other relations a null VALUE leaves the filter without a condition.
  const bool noValue = relation == table::prEN || relation == table::prNN;
  if (!field.isEmpty() && (noValue || !AlertRow->GetIsNullC(cValue))) {
    table::TVyxParam* p = params.Add(field, noValue ? rtl::Variant::Null() : AlertRow->GetDataC(cValue));
    p->SetRelation(relation);
    // Between needs two bounds: VALUE is the parameter's own value and LIMIT travels as its addon.
    // With VALUE 10 and LIMIT 20 the range runs from 10 to 20.
    if (relation == table::prBW) p->SetAddon(AlertRow->GetDataC(cLimit));
  }
  params.SetEnabled(AlertYes(AlertRow, cEnabled));
  try {
    Filter->Setup(&params);
  } catch (const rtl::Exception&) {
    // A field the securities cannot compare this way watches nothing: the
    // alert keeps its place beside its filter, which then has no conditions.
    Filter->Clear();
  }
}

// The caller owns the result. It is null without securities, and AlertsChanged stores even a null,
// because each row needs its place in fFilters.
std::unique_ptr<table::TParamsFilter> TmdlAlerts::NewFilter(table::TVyxRecord* AlertRow) const {
  if (!fSecurities) return nullptr;
  auto filter = std::make_unique<table::TParamsFilter>(fSecurities);
  SetupFilter(filter.get(), AlertRow);
  return filter;
}

// Repeats each change of the view on fFilters at the same index. An event applied at a wrong
// position would pair every later row with another alert's filter.
void TmdlAlerts::AlertsChanged(table::TVyxView* Sender, table::PVyxEvent Event) {
  // Linking and unlinking tell the source change; BindTables keeps the filters then.
  if (!Sender || Event->Reason == table::evSourceChange) return;
  table::TVyxViewRecords* rows = Sender->Records();
  switch (Event->Reason) {
  case table::evStatusChange:
    // A status change can replace all the rows, so the filters are rebuilt. While the view is not
    // actual the list stays empty.
    fFilters.clear();
    if (Sender->Actual()) {
      for (int i = 0; i < rows->Count(); ++i) fFilters.push_back(NewFilter(rows->GetItem(i)));
      foundation::PostMessage(this, kCheckAllAlertsMessage, 0, 0);
    }
    break;
  case table::evRecordInsert: {
    const int index = Event->NewRow;
    // An index equal to the size is allowed and appends: with three filters, 0 to 3 are accepted.
    // Other positions do not fit the list and are ignored.
    if (index < 0 || index > int(fFilters.size())) break;
    table::TVyxRecord* row = rows->GetItem(index);
    auto filter = NewFilter(row);
    table::TParamsFilter* kept = filter.get();
    fFilters.insert(fFilters.begin() + index, std::move(filter));
    // During a check the row changes come from the check itself, and posting another one for them
    // would be needless.
    if (!fIsChecking) PostCheck(row, kept);
    break;
  }
  case table::evRecordUpdate: {
    const int from = Event->OldRow;
    const int to = Event->NewRow;
    if (from < 0 || from >= int(fFilters.size()) || to < 0 || to >= int(fFilters.size())) break;
    table::TVyxRecord* row = rows->GetItem(to);
    // The filter still sits at the old index while the view already has the row at the new one, so
    // it is set up from the new row first and moved afterwards.
    SetupFilter(fFilters[size_t(from)].get(), row);
    if (from != to) {
      // The target index counts after the removal, as erase and insert do here. Moving 1 to 3 in A
      // B C D leaves A C D, then A C D B; moving 3 to 1 gives A D B C.
      std::unique_ptr<table::TParamsFilter> moved = std::move(fFilters[size_t(from)]);
      fFilters.erase(fFilters.begin() + from);
      fFilters.insert(fFilters.begin() + to, std::move(moved));
    }
    if (!fIsChecking) PostCheck(row, fFilters[size_t(to)].get());
    break;
  }
  case table::evRecordDelete:
    if (Event->OldRow >= 0 && Event->OldRow < int(fFilters.size())) fFilters.erase(fFilters.begin() + Event->OldRow);
    break;
  default:
    break;
  }
}

void TmdlAlerts::SecuritiesChanged(table::TVyxView* Sender, table::PVyxEvent Event) {
  // A refresh packet reaches the securities as one upload, which the view
  // tells as a status change once the rows are in: that is a change too.
  const bool uploaded = Event->Reason == table::evStatusChange && Sender && Sender->Actual();
  // Single-row changes count too. The check runs at once and covers every alert, not just those on
  // the changed security, so its cost grows with the number of alerts for each event.
  if (uploaded || Event->Reason == table::evRecordInsert || Event->Reason == table::evRecordDelete ||
      Event->Reason == table::evRecordUpdate)
    CheckAll();
}

// ---- checking ------------------------------------------------------------------------

void TmdlAlerts::CheckAll() {
  // A posted check can arrive after the tables were unbound.
  if (!fConfigured || !fAlertsView) return;
  // One reading of the clock serves the whole pass, so all alerts are judged against the same
  // moment.
  const rtl::TDateTime now = Now();
  table::TVyxViewRecords* rows = fAlertsView->Records();
  // Only the alert being checked can leave the view (a once-only alert that
  // fires): then the next one has moved into its place.
  for (int i = 0; i < rows->Count();) {
    table::TVyxRecord* row = rows->GetItem(i);
    CheckAlertAt(row, Filter(i), now);
    // Steps on only if the row is still in its place. With A, B, C and B deleted at index 1, C is
    // now at 1 and is checked next. If the last row was deleted, the count test keeps GetItem
    // within range.
    if (i < rows->Count() && rows->GetItem(i) == row) ++i;
  }
}

void TmdlAlerts::CheckAlert(table::TVyxRecord* Row, table::TParamsFilter* Filter, rtl::TDateTime Now) {
  if (!fConfigured || !fAlertsView || !Row) return;
  // A posted check may outlive its row: the row is looked for by its address
  // alone, and its filter is the one kept beside it now.
  table::TVyxViewRecords* rows = fAlertsView->Records();
  // Addresses are compared without reading through the posted pointer. Should a newer row have
  // taken the same address, it is that row which gets checked, with its own filter.
  int index = -1;
  for (int i = 0; i < rows->Count() && index < 0; ++i)
    if (rows->GetItem(i) == Row) index = i;
  if (index < 0) return;
  (void)Filter;
  CheckAlertAt(Row, this->Filter(index), Now);
}

void TmdlAlerts::CheckAlertAt(table::TVyxRecord* Row, table::TParamsFilter* Filter, rtl::TDateTime Now) {
  // Firing and resetting edit the row, and AlertsChanged hears of it. The flag stops it from
  // posting a new check for each of those edits, and the guard clears the flag on every way out,
  // exceptions included.
  fIsChecking = true;
  const rtl::ScopeGuard done([this] { fIsChecking = false; });
  try {
    // An alert counts as fired only on the day it fired. One fired on day 45000 is seen as not
    // fired at 45001.4, so it fires again if its condition holds then.
    const bool fired = AlertYes(Row, cIsActive) && !Row->GetIsNullC(cFireDate) &&
                       AlertDay(Row->GetDataC(cFireDate).ToDouble()) == AlertDay(Now);
    table::TVyxRecord* security = FindSecurity(Row);
    bool holds = false;
    // With an unknown security or a disabled alert the condition cannot hold, so an alert that
    // fired today is reset.
    if (security && AlertYes(Row, cEnabled)) {
      const int64_t now = AlertMsOfDay(Now);
      // Both ends belong to the window: 10:00 to 18:45 holds from 36000000 up to and including
      // 67500000 milliseconds. A start later than the stop leaves no time that holds.
      holds = AlertMsOfDay(Row->GetDataC(cStartTime).ToDouble()) <= now && now <= AlertMsOfDay(Row->GetDataC(cStopTime).ToDouble());
    }
    // Narrows the result only when there is an active filter; otherwise the enabled flag and the
    // time window decide alone.
    if (holds && Filter && Filter->Active()) holds = Filter->Match(security);
    // Acts on a change, not on a state. A condition that stays true is logged once that day, and
    // it must first fail and be reset before it can fire again on the same day.
    if (holds != fired) {
      if (holds) FireAlert(Row, Now);
      else ResetAlert(Row);
    }
  } catch (...) {
    // A check that fails leaves the alert as it was and never stops the
    // others; an edit it opened is given up.
    if (Row->State() == table::rsEditing) Row->Cancel();
  }
}

table::TVyxRecord* TmdlAlerts::FindSecurity(table::TVyxRecord* AlertRow) const {
  if (!fSecurities) return nullptr;
  // The key is board first, then code, the same order as in ListedSecurity. The record found
  // belongs to the securities table.
  return fSecurities->Records()->Find({AlertRow->GetDataC(cSecBoard), AlertRow->GetDataC(cSecCode)});
}

// The order matters: the row is posted before it is logged, and a once-only alert is deleted last
// because LogAlert still reads from it.
void TmdlAlerts::FireAlert(table::TVyxRecord* Row, rtl::TDateTime Now) {
  Row->Edit();
  Row->SetDataC(cIsActive, AlertLatin("Y"));
  // The moment is split over two columns, the day in FIREDATE and the fraction in FIRETIME.
  // CheckAlertAt needs the day alone, and WriteAlerts adds the two together again.
  Row->SetDataC(cFireDate, rtl::VarFromDateTime(AlertDay(Now)));
  Row->SetDataC(cFireTime, rtl::VarFromDateTime(AlertTimeOfDay(Now)));
  SetAlertFlag(Row, table::rfHighlight, true);
  Row->Post();
  LogAlert(Row);
  // Deleting the row also removes its filter through AlertsChanged, so callers may use neither
  // afterwards. CheckAll allows for this by comparing the row at the index again.
  if (AlertCell(Row, cFireMode) == QLatin1String("1")) Row->Delete();
}

void TmdlAlerts::LogAlert(table::TVyxRecord* Row) {
  if (!fAlertsLog) return;
  QString suffix;
  // Only a between relation has a second bound to mention in the text.
  if (RelationByCode(AlertCell(Row, cRelation).trimmed()) == table::prBW)
    suffix = rtl::Format("%s %s", fBetweenSuffix, Row->Format(cLimit));
  table::VyxPtr<table::TVyxRecord> log(fAlertsLog->NewRow(true));
  // The entry refers to its alert by row number, not by pointer, as a once-only alert is deleted
  // right after being logged.
  log->SetDataN(AlertLatin("ALERT"), rtl::Variant(int64_t(Row->RowID())));
  log->SetDataN(AlertLatin("SECBOARD"), Row->GetDataC(cSecBoard));
  log->SetDataN(AlertLatin("SECCODE"), Row->GetDataC(cSecCode));
  log->SetDataN(AlertLatin("URGENCY"), Row->GetDataC(cUrgency));
  log->SetDataN(AlertLatin("NAME"), Row->GetDataC(cName));
  log->SetDataN(AlertLatin("TIME"), rtl::VarFromDateTime(AlertTimeOfDay(this->Now())));
  // Format applies the formatters set in BindTables, so the text holds the field label and the
  // relation caption in place of the codes. It is stored as text and does not follow later edits
  // of the alert.
  log->SetDataN(AlertLatin("TEXT"), rtl::Format("\"%s\" %s %s%s", Row->Format(cField), Row->Format(cRelation),
                                       Row->Format(cValue), suffix));
  SetAlertFlag(log.get(), table::rfHighlight, true);
  // Ownership passes to the log table here; the plain pointer it returns is what the signal
  // manager and the viewer receive.
  table::TVyxRecord* added = fAlertsLog->Records()->Add(std::move(log));
  if (Host()) {
    Host()->SignalManagerBeginUpdate();
    if (foundation::ISignalManager* manager = Host()->SignalManager()) manager->SignalEvent(fAlertLog, added, false);
  }
  // Urgency U opens the viewer at once. Both a missing registration and a factory that returns
  // null are tolerated, and the entry is logged in either case.
  if (AlertCell(Row, cUrgency) == QLatin1String("U") && AlertViewerInstance())
    if (IAlertViewer* viewer = AlertViewerInstance()()) viewer->Display(added, true);
}

// Undoes what FireAlert set on the alert row. The log entry stays, with its own highlight.
void TmdlAlerts::ResetAlert(table::TVyxRecord* Row) {
  Row->Edit();
  Row->SetDataC(cIsActive, AlertLatin("N"));
  Row->SetNullC(cFireDate);
  Row->SetNullC(cFireTime);
  SetAlertFlag(Row, table::rfHighlight, false);
  Row->Post();
}

// ---- the profile -----------------------------------------------------------------------

void TmdlAlerts::WriteAlerts(const rtl::XmlNode& Root) {
  if (!Root || !fAlertsView) return;
  table::TVyxViewRecords* rows = fAlertsView->Records();
  for (int i = 0; i < rows->Count(); ++i) {
    table::TVyxRecord* row = rows->GetItem(i);
    const rtl::XmlNode alert = Root.AppendElement(AlertLatin("alert"));
    alert.SetAttribute(AlertLatin("name"), AlertCell(row, cName));
    alert.SetAttribute(AlertLatin("board"), AlertCell(row, cSecBoard));
    alert.SetAttribute(AlertLatin("security"), AlertCell(row, cSecCode));
    alert.SetBoolAttribute(AlertLatin("enabled"), AlertYes(row, cEnabled));
    // Times are written in canonical text because ReadAlerts parses them with CanonicalTextToVar;
    // the two sides have to change together.
    alert.SetAttribute(AlertLatin("start"), table::VarToCanonicalText(row->GetDataC(cStartTime)));
    alert.SetAttribute(AlertLatin("stop"), table::VarToCanonicalText(row->GetDataC(cStopTime)));
    alert.SetAttribute(AlertLatin("mode"), AlertCell(row, cFireMode));
    alert.SetAttribute(AlertLatin("urgency"), AlertCell(row, cUrgency));
    alert.SetAttribute(AlertLatin("field"), AlertCell(row, cField));
    alert.SetAttribute(AlertLatin("relation"), AlertCell(row, cRelation));
    // A null is written as no attribute at all, which ReadAlerts takes as a column to leave unset.
    if (!row->GetIsNullC(cValue)) alert.SetAttribute(AlertLatin("value"), table::FixedToStr(table::AsFixed(row, cValue)));
    if (!row->GetIsNullC(cLimit)) alert.SetAttribute(AlertLatin("limit"), table::FixedToStr(table::AsFixed(row, cLimit)));
    if (AlertYes(row, cIsActive)) {
      alert.SetBoolAttribute(AlertLatin("active"), true);
      // Joins day and time into one number: 45000 and 0.5 become 45000.5. A missing part counts as
      // zero.
      const double last = (row->GetIsNullC(cFireDate) ? 0.0 : row->GetDataC(cFireDate).ToDouble()) +
                          (row->GetIsNullC(cFireTime) ? 0.0 : row->GetDataC(cFireTime).ToDouble());
      alert.SetAttribute(AlertLatin("last"), table::VarToCanonicalText(rtl::VarFromDateTime(last)));
    }
  }
  // The alerts ReadAlerts set aside have no row, so they are copied back here; without this a save
  // would lose them.
  if (const rtl::XmlNode kept = fKeptAlerts.DocumentElement())
    for (const rtl::XmlNode& alert : kept.Elements(AlertLatin("alert"))) Root.AppendCopy(alert);
}

bool TmdlAlerts::ListedSecurity(const QString& Board, const QString& Code) const {
  if (!fSecurities) return false;
  try {
    // The two values must be in the same key order as in FindSecurity.
    return fSecurities->Records()->Find({rtl::Variant(Board), rtl::Variant(Code)}) != nullptr;
  } catch (const rtl::Exception&) {
    // A board or code longer than the columns hold names no security.
    return false;
  }
}

void TmdlAlerts::ReadAlerts(const rtl::XmlNode& Root) {
  if (!Root || !fAlertTable) return;
  QStringList refused;
  // Started afresh on each reading, or alerts set aside earlier would be written twice by the next
  // save.
  fKeptAlerts = rtl::XmlDocument(AlertLatin(kProfileElement));
  for (const rtl::XmlNode& alert : Root.Elements(AlertLatin("alert"))) {
    const auto text = [&alert](const char* Name) { return alert.Attribute(AlertLatin(Name)); };
    // A missing time falls back to the given default, so an alert without start and stop is
    // watched from 0.0 to 23:59:59.
    const auto time = [&alert](const char* Name, double Absent) {
      return alert.HasAttribute(AlertLatin(Name)) ? table::CanonicalTextToVar(alert.Attribute(AlertLatin(Name)))
                                         : rtl::VarFromDateTime(Absent);
    };
    // An alert on a security this session does not list is kept as it was
    // read, so that the next save writes it back: as a row its board and code
    // would not survive the lookups of the alerts table.
    if (!ListedSecurity(text("board"), text("security"))) {
      fKeptAlerts.DocumentElement().AppendCopy(alert);
      continue;
    }
    // Each alert has its own try block: one with an unreadable number or a refused value is
    // reported by name, and the rest still load.
    try {
      table::VyxPtr<table::TVyxRecord> row(fAlertTable->NewRow(true));
      row->SetDataC(cName, text("name"));
      row->SetDataC(cSecBoard, text("board"));
      row->SetDataC(cSecCode, text("security"));
      // An alert that does not say whether it is enabled comes in switched off.
      row->SetDataC(cEnabled, alert.BoolAttribute(AlertLatin("enabled"), false) ? AlertLatin("Y") : AlertLatin("N"));
      row->SetDataC(cStartTime, time("start", 0.0));
      row->SetDataC(cStopTime, time("stop", kAlertDayEnd));
      row->SetDataC(cFireMode, alert.Attribute(AlertLatin("mode"), AlertLatin(" ")));
      row->SetDataC(cUrgency, alert.Attribute(AlertLatin("urgency"), AlertLatin(" ")));
      row->SetDataC(cField, text("field"));
      row->SetDataC(cRelation, text("relation"));
      if (alert.HasAttribute(AlertLatin("value"))) row->SetDataC(cValue, AlertFixed(table::StrToFixed(text("value"))));
      if (alert.HasAttribute(AlertLatin("limit"))) row->SetDataC(cLimit, AlertFixed(table::StrToFixed(text("limit"))));
      if (alert.HasAttribute(AlertLatin("active"))) {
        row->SetDataC(cIsActive, alert.BoolAttribute(AlertLatin("active"), false) ? AlertLatin("Y") : AlertLatin("N"));
        if (alert.HasAttribute(AlertLatin("last"))) {
          // Reverses the sum made in WriteAlerts: 45000.5 becomes day 45000 and time 0.5.
          const double last = table::CanonicalTextToVar(text("last")).ToDouble();
          row->SetDataC(cFireDate, rtl::VarFromDateTime(AlertDay(last)));
          row->SetDataC(cFireTime, rtl::VarFromDateTime(AlertTimeOfDay(last)));
        }
        SetAlertFlag(row.get(), table::rfHighlight, true);
      }
      // The table takes the row over. The view then reports an insert, and AlertsChanged makes the
      // filter and posts the first check.
      fAlertTable->Records()->Add(std::move(row));
    } catch (const rtl::Exception& e) {
      refused << rtl::Format("\"%s\": %s", text("name"), e.Message());
    }
  }
  // All refusals go out as one message, a line for each alert, instead of a dialog for each.
  if (!refused.isEmpty() && fOnReadError) fOnReadError(refused.join(u'\n'));
}

void TmdlAlerts::AlertsLoaded(void*, marketdata::TZarelParamedJob* Job) {
  const bool success = Job && Job->Success();
  // The copy is taken out and the members are cleared before success is tested, so after a failed
  // load it cannot be applied to a later session.
  rtl::XmlDocument config = std::move(fConfigRoot);
  const bool hasConfig = fHasConfigRoot;
  fConfigRoot = rtl::XmlDocument();
  fHasConfigRoot = false;
  if (!success) return;
  if (hasConfig) ReadAlerts(config.DocumentElement());
  if (!fAlertsLog || !Host()) return;
  // Announces the entries the log already holds. The last argument is true for a row without
  // highlight, in line with LogAlert, which passes false for the row it has just highlighted.
  table::TVyxTableRecordList* rows = fAlertsLog->Records();
  for (int i = 0; i < rows->Count(); ++i) {
    table::TVyxRecord* row = rows->GetRecord(i);
    Host()->SignalManagerBeginUpdate();
    if (foundation::ISignalManager* manager = Host()->SignalManager())
      manager->SignalEvent(fAlertLog, row, !row->RowFlags().Contains(table::rfHighlight));
  }
}

// ---- actions ---------------------------------------------------------------------------

table::IVyxBrowser* TmdlAlerts::ActiveBrowser() const { return Host() ? Host()->ActiveBrowser() : nullptr; }

bool TmdlAlerts::Ask(const QString& Text) const {
  // mrNo is passed as the default button, and anything but an explicit yes counts as a refusal.
  return forms::TaskMessageDlg(Text, forms::mtConfirmation, {forms::mrYes, forms::mrNo}, 0, forms::mrNo, nullptr,
                               QString()) == forms::mrYes;
}

void TmdlAlerts::NotifySecurity(table::TVyxRecord* Security) const {
  // Callers pass the result of FindSecurity directly, and that may be null.
  if (Security) Security->Notify(table::acStatusChanged, nullptr, 0);
}

void TmdlAlerts::AlertAppendPrepare(table::TVyxParams* Params) {
  table::IVyxBrowser* browser = ActiveBrowser();
  rtl::Ref<table::IVyxContext> context = browser ? browser->GetContext() : nullptr;
  // When the active browser is the alerts list itself, the board and code are dropped, so the new
  // alert is not preset from the alert that happens to be current.
  if (Params && context && context->GetCode() == fAlerts->Code()) Params->Clear();
}

void TmdlAlerts::AlertAppendExecute(table::TVyxParams* Params) {
  table::TVyxParams own;
  table::TVyxParams* params = Params ? Params : &own;
  const int count = fAlertsView ? fAlertsView->Records()->Count() : 0;
  // The proposed name counts the rows in the view: with two alerts it is <Alert 3>. After a
  // deletion the same name can be proposed again, so names are no key.
  params->Put(AlertLatin("NAME"), rtl::Format("<%s %d>", fAlertWarning, count + 1));
  EditAlert(0, params, nullptr);
}

void TmdlAlerts::AlertModifyExecute(table::TVyxParams* Params) {
  table::IVyxBrowser* browser = ActiveBrowser();
  table::TVyxRecord* row = browser ? browser->GetCurrent() : nullptr;
  if (!row) return;
  // Looked up before the edit, which may move the alert to another security. EditAlert notifies
  // the security the alert ends up on, and this one is told that it may have lost it.
  table::TVyxRecord* before = FindSecurity(row);
  if (EditAlert(1, Params, row)) NotifySecurity(before);
}

void TmdlAlerts::AlertDeleteExecute() {
  table::IVyxBrowser* browser = ActiveBrowser();
  if (!browser || !Ask(fDelAlertQuery)) return;
  // The records are gathered before anything is deleted, since the selection refers to row indexes
  // and each deletion shifts them.
  std::vector<table::TVyxRecord*> chosen;
  table::TVyxGridBookmarks* selection = browser->GetSelection();
  table::TVyxView* grid = browser->GetGridView();
  if (selection && grid && selection->Count() > 0) {
    table::TVyxViewRecords* rows = grid->Records();
    for (int i = 0; i < rows->Count(); ++i)
      if (selection->Contains(i)) chosen.push_back(rows->GetItem(i));
  } else if (table::TVyxRecord* current = browser->GetCurrent()) {
    chosen.push_back(current);
  }
  for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) {
    // The security is found through the row's own board and code, so this has to come before the
    // deletion, and the notification after it.
    table::TVyxRecord* security = FindSecurity(*it);
    (*it)->Delete();
    NotifySecurity(security);
  }
}

void TmdlAlerts::AlertDisplayExecute() {
  table::IVyxBrowser* browser = ActiveBrowser();
  table::TVyxRecord* row = browser ? browser->GetCurrent() : nullptr;
  if (row && AlertViewerInstance())
    if (IAlertViewer* viewer = AlertViewerInstance()()) viewer->Display(row, true);
}

void TmdlAlerts::AlertLogClearExecute() {
  if (!fAlertsLog || !Ask(fClearLogQuery)) return;
  if (Host()) {
    Host()->SignalManagerBeginUpdate();
    if (foundation::ISignalManager* manager = Host()->SignalManager()) {
      table::TVyxTableRecordList* rows = fAlertsLog->Records();
      // The events refer to the log's records, so they are withdrawn while those records still
      // exist; the table is cleared only afterwards.
      for (int i = 0; i < rows->Count(); ++i) manager->RemoveEvent(fAlertLog, rows->GetRecord(i), true);
    }
  }
  fAlertsLog->Records()->Clear();
}

// Mode 1 changes no more than the caption; whether an alert is new or edited follows from Row,
// which is null for a new one. No row is written here: the dialog receives the table and the row,
// and hands the result back through AlertRow.
bool TmdlAlerts::EditAlert(int Mode, table::TVyxParams* Params, table::TVyxRecord* Row) {
  if (!AlertEditDialogClass() || !fAlertTable) return false;
  QWidget* parent = qobject_cast<QWidget*>(BaseMainForm());
  std::unique_ptr<IAlertEditDialog> dialog = AlertEditDialogClass()(parent, fAlertTable, Row);
  if (!dialog) return false;
  for (table::TVyxColumn* column : AlertWatchableColumns(fSecurities)) dialog->AddField(column->DisplayLabel(), column);
  if (Mode == 1) dialog->SetCaption(fEditCaption);
  dialog->RestoreParams(Params);
  const int result = dialog->ExecModal();
  // Either button result counts as confirmation. AlertModifyExecute relies on the returned value
  // to decide whether the former security is notified.
  const bool confirmed = result == forms::mrOk || result == forms::mrYes;
  if (confirmed)
    if (table::TVyxRecord* written = dialog->AlertRow()) NotifySecurity(FindSecurity(written));
  return confirmed;
}

// Creation takes two steps, and CompleteCreation has to follow the constructor, so modules are
// made through this function. Owner deletes the result.
TmdlAlerts* CreateAlertsModule(QObject* Owner) {
  auto* module = new TmdlAlerts(Owner);  // owned by Owner
  module->CompleteCreation();
  return module;
}

}  // namespace windows
