/*
 * Loads the report actions from a JSON catalogue, ties them to their commands and enables them by
 * the active window's code, the selection and the letters in the current row. The constructor
 * prepares the actions, but the rules start to answer yes only after the form-creation broadcast
 * has built the window sets. Later broadcasts settle which actions are present, link windows to
 * the chosen firm and cache what drawing needs. Before a command runs, its action's parameters
 * replace those of the context. Changes in received reports raise or remove signals. The host, the
 * sets and the cached table pointers are shared by all these steps.
 */
#include "admin/reports_module.h"

#include <QFile>

#include "admin/report_entry.h"
#include "admin/settlement_dialogs.h"
#include "controls/actions/browse_styler.h"
#include "controls/actions/display_actions.h"
#include "controls/grid/data_grid.h"
#include "controls/tablegrid/grid_styles.h"
#include "controls/tablegrid/table_grid.h"
#include "foundation/application/action_lists.h"
#include "foundation/application/signal_manager.h"
#include "foundation/style/color_schemes.h"
#include "foundation/tables/table_utils.h"
#include "marketdata/engine/engine_broadcasts.h"
#include "rtl/exceptions.h"
#include "shell/main_actions.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table_actions/action_group.h"
#include "table_actions/context.h"
#include "windows/relations.h"

// The catalogue resource; rcc defines the initialiser in the global namespace.
static void InitReportsActionResources() { Q_INIT_RESOURCE(reports_actions); }

namespace admin {

namespace {

using table::TVyxRecord;

// Holds the module constructed last. It does not own it.
TmdlReports* gInstance = nullptr;

QString Latin(const char* Text) { return QString::fromLatin1(Text); }

// Null stands for a missing row, a row without a table and an unknown column name alike.
table::TVyxColumn* ColumnOf(TVyxRecord* Row, const char* Name) {
  return Row && Row->Table() ? Row->Table()->Columns()->Find(Latin(Name)) : nullptr;
}

// The first letter of a column of the row; Fallback when the table has no
// such column, 0 for a null or empty value.
char16_t Letter(TVyxRecord* Row, const char* Name, char16_t Fallback = 0) {
  table::TVyxColumn* column = ColumnOf(Row, Name);
  // A null row ends here too and yields Fallback. With Fallback 'C', a table without the column
  // gives 'C', while a column holding null gives 0.
  if (!column) return Fallback;
  if (Row->GetIsNullC(column)) return 0;
  const QString text = table::AsString(Row, column);
  return text.isEmpty() ? char16_t(0) : text.at(0).unicode();
}

// The comparison is case-sensitive, so 'J' and 'j' are different types. A Letter of 0 matches
// nothing, because the loop stops at the terminator; rows without a value therefore fail the rules
// built on it.
bool LetterIn(char16_t Letter, const char* Letters) {
  for (const char* c = Letters; *c; ++c)
    if (Letter == char16_t(*c)) return true;
  return false;
}

// A report number that is there: the column exists and holds neither null nor 0.
bool HasNumber(TVyxRecord* Row, const char* Name) {
  table::TVyxColumn* column = ColumnOf(Row, Name);
  return column && !Row->GetIsNullC(column) && table::AsInt64(Row, column) != 0;
}

}  // namespace

// ---- Unsettled trades ----

bool UsTradesHaveBankAccounts(table::TVyxStore* Store) {
  // The column's presence serves as a feature test: a null store or a missing table counts as
  // having no bank accounts.
  table::TVyxTable* trades = Store ? Store->Tables()->FindTable(Latin("USTRADES")) : nullptr;
  return trades && trades->Columns()->Find(Latin("BANKACCID"));
}

// A table without the column counts as 344, so the rules that ask still work there. Surrounding
// blanks are ignored: " 344 " matches.
bool IsTranType344(TVyxRecord* Row) {
  table::TVyxColumn* column = ColumnOf(Row, "TRANTYPE");
  return !column || table::AsString(Row, column).trimmed() == QLatin1String("344");
}

// ---- The module ----

TmdlReports::TmdlReports(QObject* Owner) : windows::TmdlHBBaseActions(Owner) {
  setObjectName(Latin("mdlReports"));
  RegisterReportsTexts();
  // The report entry dialog may stay open beside the windows it reports from.
  transactions::RegisterNonModalDialogs({Latin("TdlgTransReport")});
  // The catalogue has to be loaded first, because BindHandlers looks the actions up by name and
  // asserts that they exist.
  LoadCatalogue();
  BindHandlers();
  // The module is published only after its actions are loaded and bound. A module constructed
  // later takes the place of this one.
  gInstance = this;
  SetSettlementReports(this);
}

TmdlReports::~TmdlReports() {
  // Each pointer is cleared only while it still refers to this module, so destroying an older
  // module leaves a newer one registered.
  if (gInstance == this) gInstance = nullptr;
  if (SettlementReports() == this) SetSettlementReports(nullptr);
}

TmdlReports* TmdlReports::Instance() { return gInstance; }

QByteArray TmdlReports::Catalogue() {
  // The resource must be registered before the file under ":/" is opened, since it cannot be found
  // otherwise.
  InitReportsActionResources();
  QFile file(QStringLiteral(":/admin/reports_actions.json"));
  VYX_ASSERT(file.open(QIODevice::ReadOnly), "the reports catalogue resource is missing");
  return file.readAll();
}

void TmdlReports::LoadCatalogue() { shell::LoadActionCatalogue(Catalogue(), this, *Actions()); }

QList<QAction*> TmdlReports::ActionList() const { return Actions()->Actions(); }

QAction* TmdlReports::FindReportsAction(const QString& Name) const { return shell::FindMainAction(*Actions(), Name); }

// Gives null both for an unknown name and for an action of another class.
controls::TVyxContextAction* TmdlReports::ContextAction(const char* Name) const {
  return qobject_cast<controls::TVyxContextAction*>(FindReportsAction(Latin(Name)));
}

// Attaches update, execute, prepare and format handlers through tables that pair action names with
// rules or methods. An action added to the catalogue needs its row here as well, and a rule name
// must match one that RuleEnabled tests.
void TmdlReports::BindHandlers() {
  // Update handlers by action, as the catalogue names them.
  const std::pair<const char*, const char*> updates[] = {
      {"Report", "ReportUpdate"},
      {"ReportComplex", "ReportUpdate"},
      {"SimpleReport", "SimpleReportUpdate"},
      {"SimpleReportIntermidiate", "SimpleReportUpdate"},
      {"ReportWd", "ReportWdUpdate"},
      {"ReportWdPkt", "ReportWdPktUpdate"},
      {"ReportWdOwn", "ReportWdAllUpdate"},
      {"ReportWdAll", "ReportWdAllUpdate"},
      {"ReportEdit", "ReportEditUpdate"},
      {"ReportAccept", "ReportAcceptUpdate"},
      {"ReportAcceptPkt", "ReportAcceptPktUpdate"},
      {"UsTradesAccept", "UsTradesAcceptUpdate"},
      {"ReportView", "ReportViewUpdate"},
      {"ReportViewSent", "ReportViewSentUpdate"},
      {"ReportViewRecv", "ReportViewRecvUpdate"},
      {"CancelMarginCall", "CancelMarginCallUpdate"},
      {"CancelUsTrade", "CancelUsTradeUpdate"},
      {"EarlySettleUsTrade", "EarlySettleUsTradeUpdate"},
      {"OpenRepoSettleUsTrade", "OpenRepoSettleUsTradeUpdate"},
      {"TransferSettleUsTrade", "TransferSettleUsTradeUpdate"},
      {"CustodianConfirm", "CustodianConfirmUpdate"},
      {"CustodianDecline", "CustodianConfirmUpdate"},
      {"CustodianConfirmPkt", "CustodianConfirmPktUpdate"},
      {"CustodianDeclinePkt", "CustodianConfirmPktUpdate"},
  };
  for (const auto& [name, handler] : updates) {
    controls::TVyxContextAction* action = ContextAction(name);
    VYX_ASSERT(action, "the reports catalogue lacks an action");
    // The name is copied into a QString that the lambda keeps, because the handler is called long
    // after the table has gone.
    const QString rule = Latin(handler);
    action->OnUpdate = [this, rule](table::TContainedAction* Sender) {
      // The action is passed along with the rule because some actions share one. ReportUpdate, for
      // instance, treats ReportComplex differently from Report.
      auto* context = qobject_cast<controls::TVyxContextAction*>(Sender);
      Sender->setEnabled(RuleEnabled(rule, context));
    };
  }
  // This action takes its enabled state from VyxExecuteActionUpdate and not from the rules below.
  if (auto* execute = ContextAction("AdminWdFirmReports"))
    execute->OnUpdate = [this](table::TContainedAction* Sender) { VyxExecuteActionUpdate(Sender); };

  using Handler = void (TmdlReports::*)(table::IVyxContext*);
  // These methods each serve one action and so need only the context.
  const std::pair<const char*, Handler> plain[] = {
      {"ReportWd", &TmdlReports::ReportWdExecute},
      {"ReportWdPkt", &TmdlReports::ReportWdPktExecute},
      {"ReportWdOwn", &TmdlReports::ReportWdOwnExecute},
      {"ReportWdAll", &TmdlReports::ReportWdAllExecute},
      {"ReportEdit", &TmdlReports::ReportEditExecute},
      {"SimpleReport", &TmdlReports::SimpleReportExecute},
      {"CancelMarginCall", &TmdlReports::CancelMarginCallExecute},
      {"ReportAcceptPkt", &TmdlReports::ReportAcceptPktExecute},
      {"CancelUsTrade", &TmdlReports::CancelUsTradeExecute},
      {"EarlySettleUsTrade", &TmdlReports::EarlySettleUsTradeExecute},
      {"OpenRepoSettleUsTrade", &TmdlReports::OpenRepoSettleUsTradeExecute},
      {"TransferSettleUsTrade", &TmdlReports::TransferSettleUsTradeExecute},
  };
  for (const auto& [name, handler] : plain) {
    controls::TVyxContextAction* action = ContextAction(name);
    // The structured binding is copied into a named capture, since C++17 does not let a lambda
    // capture the binding itself. The parameters are replaced before the method runs, so it sees
    // those of its action.
    action->OnExecute = [this, handler = handler, action](QObject*, const rtl::Ref<table::IVyxContext>& Context) {
      TakeActionParams(action, Context.get());
      (this->*handler)(Context.get());
    };
  }
  using SenderHandler = void (TmdlReports::*)(QObject*, table::IVyxContext*);
  // These methods take the action as well, because several actions share them. ReportViewExecute,
  // for instance, serves the combined, sent and received windows.
  const std::pair<const char*, SenderHandler> withSender[] = {
      {"Report", &TmdlReports::ReportExecute},
      {"ReportComplex", &TmdlReports::ReportExecute},
      {"SimpleReportIntermidiate", &TmdlReports::ReportExecute},
      {"ReportAccept", &TmdlReports::ReportAcceptExecute},
      {"UsTradesAccept", &TmdlReports::ReportAcceptExecute},
      {"ReportView", &TmdlReports::ReportViewExecute},
      {"ReportViewSent", &TmdlReports::ReportViewExecute},
      {"ReportViewRecv", &TmdlReports::ReportViewExecute},
      {"CustodianConfirmPkt", &TmdlReports::CustodianConfirmPktExecute},
      {"CustodianDeclinePkt", &TmdlReports::CustodianConfirmPktExecute},
  };
  for (const auto& [name, handler] : withSender) {
    controls::TVyxContextAction* action = ContextAction(name);
    action->OnExecute = [this, handler = handler, action](QObject*, const rtl::Ref<table::IVyxContext>& Context) {
      TakeActionParams(action, Context.get());
      (this->*handler)(action, Context.get());
    };
  }
  // OnPrepare is set on three actions whose pointers are used directly, so the catalogue must hold
  // them under these names.
  ContextAction("ReportWdOwn")->OnPrepare = [this](QObject*, const rtl::Ref<table::IVyxContext>& Context) {
    ReportWdOwnPrepare(Context.get());
  };
  ContextAction("SentReports")->OnPrepare = [this](QObject*, const rtl::Ref<table::IVyxContext>& Context) {
    SentReportsPrepare(Context.get());
  };
  ContextAction("ReceivedReports")->OnPrepare = [this](QObject*, const rtl::Ref<table::IVyxContext>& Context) {
    ReceivedReportsPrepare(Context.get());
  };
  // OnFormat belongs to browse actions, hence the cast. The handler colours the user's own rows in
  // the sent reports.
  if (auto* sent = qobject_cast<controls::TVyxBrowseAction*>(ContextAction("SentReports")))
    sent->OnFormat = [this](controls::TCustomDrunGrid* Grid, controls::TZarelGridStyles* Styles,
                            controls::TDrunCanvas& Canvas, controls::TRect& Rect, controls::TPoint Cell,
                            controls::TZarelDrawStates) { SentReportsFormat(Grid, Styles, Canvas, Rect, Cell); };
}

void TmdlReports::GatherAdminParams(table::TVyxParams*, const rtl::Variant&) {}

void TmdlReports::TakeActionParams(controls::TVyxContextAction* Action, table::IVyxContext* Context) {
  // The main window fills a context with the parameters of the window it
  // comes from; the module's handlers act on their action's own parameters.
  table::TVyxParams* params = Context ? Context->GetParams() : nullptr;
  if (!params || !Action) return;
  // Assign comes before ResolveParams, so that the row's values and the defaults are worked out
  // for the action's parameters and not for those the window had supplied.
  params->Assign(Action->Params());
  if (fReportsHost) fReportsHost->ResolveParams(params, CurrentRow());
}

// Fills the window sets that RuleEnabled tests. An entry may be null when its action is missing,
// and InSet passes over it.
void TmdlReports::BuildActionSets() {
  const auto browse = [this](const char* Name) { return ContextAction(Name); };
  fReportsSet = {browse("Reports")};
  fReceivedReportsSet = {browse("ReceivedReports")};
  fSentReportsSet = {browse("SentReports")};
  fReportEditUpdateSet = {UsTrades()};
  // This is a copy taken before margin calls are added, so the edit set keeps the trades window
  // alone while the report set has both.
  fReportUpdateSet = fReportEditUpdateSet;
  fReportUpdateSet.push_back(MarginCalls());
  fReportWdAllUpdateSet = {browse("SentReports"), browse("Reports")};
}

bool TmdlReports::InSet(const TActionSet& Set, const QString& Code) const {
  // With no active window the code is empty and matches nothing, not even an action whose own code
  // is empty. Rules based on a set are then off.
  if (Code.isEmpty()) return false;
  for (controls::TVyxContextAction* action : Set)
    if (action && action->Code().compare(Code, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// The same test as InSet for a single action, with the same handling of case and empty codes.
bool TmdlReports::IsWindowOf(controls::TVyxContextAction* Action, const QString& Code) const {
  return Action && !Code.isEmpty() && Action->Code().compare(Code, Qt::CaseInsensitive) == 0;
}

QString TmdlReports::WindowCode() const {
  // Looks at the active browser, whereas the host's ActiveDisplayCode asks the main window for its
  // active display. The two need not give the same code.
  table::IVyxBrowser* window = Host() ? Host()->ActiveBrowser() : nullptr;
  rtl::Ref<table::IVyxContext> context = window ? window->GetContext() : nullptr;
  return context ? context->GetCode() : QString();
}

TVyxRecord* TmdlReports::CurrentRow() const {
  table::IVyxBrowser* window = Host() ? Host()->ActiveBrowser() : nullptr;
  return window ? window->GetCurrent() : nullptr;
}

// ---- The reportability rule ----

bool TmdlReports::CanReportTrade(TVyxRecord* Row, bool, bool Special) {
  // The second parameter is unnamed and has no effect, so a simple and a full report get the same
  // answer for a row.
  if (!Row) return false;
  const char16_t type = Letter(Row, "TYPE");
  const char16_t side = Letter(Row, "BUYSELL");
  // For users other than administrators the special report is narrow: type 'D' always passes, and
  // type 'r' passes only on side 'B' with instrument type 'Z'. Administrators fall through to the
  // general rule.
  if (Special && !IsAdministrator()) {
    if (type == u'D') return true;
    if (type == u'r') return side == u'B' && fReportsHost && fReportsHost->InstrumentType(Row) == u'Z';
    return false;
  }
  // Type 'F' with transaction type 344 is reportable from side 'S' only: 344 with 'B' gives false,
  // 344 with 'S' gives true, and any other transaction type gives true for both sides.
  if (type == u'F') return !IsTranType344(Row) || side == u'S';
  // Everything else passes except 'H' and 'h', including a row whose type is empty or missing.
  return type != u'H' && type != u'h';
}

bool TmdlReports::IsReportable(TVyxRecord* Row) {
  // A row counts as reportable when any one form of report would accept it.
  return CanReportTrade(Row, false, false) || CanReportTrade(Row, true, false) || CanReportTrade(Row, false, true);
}

// ---- Update rules ----

bool TmdlReports::RuleEnabled(const QString& Handler, const controls::TVyxContextAction* Action) {
  // Window, selection and row are read once, and then the rule whose name matches is evaluated.
  // With no window, single and several are both false and the letters are 0.
  table::IVyxBrowser* window = Host() ? Host()->ActiveBrowser() : nullptr;
  const QString code = WindowCode();
  const bool single = window && foundation::IsSingleRowContext(window, true);
  // Exactly one row counts as single and not as several, so single-row and packet commands are not
  // enabled by the same selection.
  const bool several = window && foundation::IsMultiRowContext(window, true) && !single;
  TVyxRecord* row = window ? window->GetCurrent() : nullptr;
  const char16_t status = Letter(row, "STATUS");
  const char16_t type = Letter(row, "TYPE");
  const auto is = [&Handler](const char* Name) { return Handler == QLatin1String(Name); };
  controls::TVyxContextAction* usTrades = UsTrades();
  controls::TVyxContextAction* marginCalls = MarginCalls();

  if (is("ReportUpdate")) {
    // The special form applies to the complex report action in either window, and to both report
    // actions in the margin calls window.
    const bool special = (Action && Action->Code() == QLatin1String("ReportComplex")) || IsWindowOf(marginCalls, code);
    // Type 'F' is refused here although CanReportTrade may accept it, so such trades do not get
    // the ordinary report. TransferSettleUsTradeUpdate below is the rule that asks for type 'F'.
    return single && InSet(fReportUpdateSet, code) && LetterIn(status, "GNU") && type != u'F' &&
           CanReportTrade(row, false, special);
  }
  if (is("SimpleReportUpdate"))
    return single && InSet(fReportEditUpdateSet, code) && LetterIn(status, "GU") && type != u'F' &&
           CanReportTrade(row, true, false);
  if (is("ReportWdUpdate")) {
    if (!single) return false;
    // A missing STATUS column reads as 'C', which matches none of the letters tested below. A
    // trade can then still pass through its early settlement status.
    const char16_t statusC = Letter(row, "STATUS", u'C');
    if (InSet(fReportUpdateSet, code) && (LetterIn(statusC, "NP") || Letter(row, "EARLYSETTLESTATUS", u'N') == u'P'))
      return true;
    // In the report windows only status 'O' can be withdrawn. Trades and margin calls go by 'N' or
    // 'P' above.
    return (InSet(fSentReportsSet, code) || InSet(fReportsSet, code)) && statusC == u'O';
  }
  if (is("ReportWdPktUpdate")) return InSet(fReportWdAllUpdateSet, code) && several;
  // Withdrawing all needs no selected row, only a suitable active display, so this rule asks the
  // host for the display's code and ignores the browser.
  if (is("ReportWdAllUpdate"))
    return fReportsHost && InSet(fReportWdAllUpdateSet, fReportsHost->ActiveDisplayCode());
  // In the trades window a pending 'P' is enough. In the report windows the row must have status
  // 'O' and report type 'S' together.
  if (is("ReportEditUpdate")) {
    if (!single) return false;
    if (InSet(fReportEditUpdateSet, code) && status == u'P') return true;
    return (InSet(fSentReportsSet, code) || InSet(fReportsSet, code)) && status == u'O' &&
           Letter(row, "REPORTTYPE") == u'S';
  }
  if (is("ReportAcceptUpdate")) return single && InSet(fReceivedReportsSet, code);
  // Accepting a packet also needs the BANKACCID column in the trades table, besides several
  // selected rows.
  if (is("ReportAcceptPktUpdate"))
    return UsTradesHaveBankAccounts(MainStore()) && InSet(fReceivedReportsSet, code) && several;
  // Either report number will do, but it must be neither null nor 0. With CPREPORTNO 0 and
  // EARLYSETTLECPREPORTNO 15 the rule still holds.
  if (is("UsTradesAcceptUpdate"))
    return single && InSet(fReportUpdateSet, code) && status == u'U' &&
           (HasNumber(row, "CPREPORTNO") || HasNumber(row, "EARLYSETTLECPREPORTNO"));
  if (is("ReportViewUpdate")) return single && InSet(fReportsSet, code) && LetterIn(status, "MO");
  if (is("ReportViewSentUpdate")) return single && InSet(fSentReportsSet, code) && LetterIn(status, "MO");
  if (is("ReportViewRecvUpdate")) return single && InSet(fReceivedReportsSet, code);
  if (is("CancelMarginCallUpdate")) return single && IsWindowOf(marginCalls, code) && status == u'U';
  const bool tradesWindow = IsWindowOf(usTrades, code);
  if (is("CancelUsTradeUpdate")) return single && tradesWindow && status == u'U' && LetterIn(type, "JNR");
  if (is("EarlySettleUsTradeUpdate"))
    return single && tradesWindow && Letter(row, "URGENCYFLAG") != u'Y' && status == u'U' && type == u'j';
  // A table without OPENREPOSTATUS reads as a blank, which is not 'Y', so the action stays off
  // there.
  if (is("OpenRepoSettleUsTradeUpdate"))
    return single && tradesWindow && status == u'U' && Letter(row, "OPENREPOSTATUS", u' ') == u'Y' &&
           LetterIn(type, "jr");
  // Only side 'S' qualifies, in line with the side CanReportTrade demands for type 'F' and
  // transaction type 344.
  if (is("TransferSettleUsTradeUpdate"))
    return single && tradesWindow && Letter(row, "BUYSELL") == u'S' && status == u'U' && type == u'F' &&
           IsTranType344(row);
  if (is("CustodianConfirmUpdate")) {
    // A missing column gives a blank and a null or empty value gives 0. Both mean there is nothing
    // to confirm, and any other letter enables the action.
    const char16_t custodian = Letter(row, "CUSTODIANCONFIRM", u' ');
    return single && tradesWindow && custodian != 0 && custodian != u' ';
  }
  if (is("CustodianConfirmPktUpdate")) return tradesWindow && several;
  // A name that matches no rule leaves its action disabled.
  return false;
}

// ---- Broadcasts ----

void TmdlReports::HandleBroadcast(foundation::TBroadcast* Broadcast) {
  // The base class handles each broadcast before the module does.
  windows::TmdlHBBaseActions::HandleBroadcast(Broadcast);
  switch (Broadcast->Reason()) {
  case foundation::irFormCreate:
    // The settlement dialogs and the report entry dialog are opened by their class names.
    RegisterSettlementDialogs();
    RegisterReportEntryDialog();
    // A host supplied earlier is kept. Otherwise fOwnHost owns the new one and fReportsHost only
    // points at it; it may be null when the form is not the main window, which is why later code
    // tests it.
    if (!fReportsHost) {
      fOwnHost = MainWindowReportsHost(BaseMainForm());
      fReportsHost = fOwnHost.get();
    }
    BuildActionSets();
    break;
  case foundation::irLoadSignalTables:
    // Received reports are loaded early only when signals need them and the user can reach that
    // window.
    if (fReportsHost && ActionAccessible(ContextAction("ReceivedReports")) && SignalReportsEnabled())
      fReportsHost->LoadTable(qobject_cast<controls::TVyxBrowseAction*>(ContextAction("ReceivedReports"))->Table());
    break;
  case foundation::irPrepareDrawing: {
    auto* sent = qobject_cast<controls::TVyxBrowseAction*>(ContextAction("SentReports"));
    table::TVyxTable* table = MainStore() ? MainStore()->Tables()->FindTable(sent->Table()) : nullptr;
    // The column and the colour index are looked up once here because SentReportsFormat runs for
    // each cell drawn. Both are set anew each time, so nothing stale is left from an earlier
    // store.
    fSentUserID = table ? table->Columns()->Find(Latin("USERID")) : nullptr;
    VYX_ASSERT(!table || fSentUserID, "the sent reports have no USERID");
    fOwnOrdersIndex = -1;
    // If several entries bear the name, the last one is used. With none the index stays -1 and the
    // formatter does nothing.
    for (int i = 0; i < sent->Colors()->Count(); ++i)
      if (sent->Colors()->GetItem(i)->Name() == QLatin1String("OwnOrders")) fOwnOrdersIndex = i;
    break;
  }
  case foundation::irInitializeDataHandlers:
    InitializeDataHandlers(Broadcast);
    break;
  case foundation::irRegisterRelations:
    RegisterRelations(Broadcast);
    break;
  case foundation::irZarelStoreCreated:
    HideBankAccountColumns();
    break;
  default:
    break;
  }
}

void TmdlReports::InitializeDataHandlers(foundation::TBroadcast* Broadcast) {
  if (!fReportsHost) return;
  IReportsHost& host = *fReportsHost;
  // The report windows: the separate sent and received ones, or the combined one.
  const bool separate = !IsAdministrator() || SeparateAdminReports();
  // The two arrangements exclude each other. An administrator without SeparateAdminReports gets
  // the combined window, and everyone else gets the sent and received pair.
  host.CheckActionPresence(ContextAction("SentReports"), separate);
  host.CheckActionPresence(ContextAction("ReceivedReports"), separate);
  host.CheckActionPresence(ContextAction("Reports"), !separate);
  // These actions need a market other than clearing, so one answer decides for the whole list.
  const bool trading = host.TradingMarkets();
  for (const char* name : {"ReportView", "ReportViewSent", "ReportViewRecv", "Report", "ReportComplex", "SimpleReport",
                           "CancelMarginCall", "CancelUsTrade", "ReportEdit", "ReportAccept", "UsTradesAccept",
                           "SimpleReportIntermidiate", "ReportAcceptPkt", "ReportWd", "ReportWdOwn", "ReportWdAll",
                           "ReportWdPkt"})
    host.CheckActionPresence(ContextAction(name), trading);
  host.CheckActionPresence(ContextAction("AdminWdFirmReports"), true);
  // The settlement reports exist where the interface has their transaction
  // in the name form of this user.
  const QString prefix = IsAdministrator() ? Latin("OPR_") : QString();
  // An administrator's lookup is for "OPR_EARLY_SETTLE", another user's for "EARLY_SETTLE".
  host.CheckActionPresence(ContextAction("EarlySettleUsTrade"), host.HasTransaction(prefix + Latin("EARLY_SETTLE")));
  host.CheckActionPresence(ContextAction("OpenRepoSettleUsTrade"), host.HasTransaction(prefix + Latin("OPENREPO_SETTLE")));
  host.CheckActionPresence(ContextAction("TransferSettleUsTrade"), host.HasTransaction(prefix + Latin("COMPLEX_REPORT")));
  // The test is on one bit: firm type 6 has it (6 & 4 = 4) and firm type 3 does not (3 & 4 = 0).
  // Administrators pass regardless.
  const bool custodian = IsAdministrator() || (host.FirmType() & 4) != 0;
  controls::TVyxContextAction* confirm = ContextAction("CustodianConfirm");
  controls::TVyxContextAction* decline = ContextAction("CustodianDecline");
  host.CheckActionPresence(confirm, custodian);
  host.CheckActionPresence(decline, custodian);
  // The packet actions follow the market of the single-row actions, so those must have been
  // checked first.
  host.CheckActionPresence(ContextAction("CustodianConfirmPkt"), confirm->Market() != table::mktNone);
  host.CheckActionPresence(ContextAction("CustodianDeclinePkt"), decline->Market() != table::mktNone);

  controls::TVyxBrowseAction* usTrades = UsTrades();
  // Kept for OnReportsRefresh, which asks whether the trades are on view. It is null without a
  // store or the action.
  fUsTradesTable = MainStore() && usTrades ? MainStore()->Tables()->FindTable(usTrades->Table()) : nullptr;

  auto* received = qobject_cast<controls::TVyxBrowseAction*>(ContextAction("ReceivedReports"));
  // The cast relies on HandleBroadcast calling this method for irInitializeDataHandlers alone. The
  // handlers capture this module and pass the events on to its methods.
  if (ActionAccessible(received))
    static_cast<marketdata::TInitializeDataHandlersBroadcast*>(Broadcast)->AddTableHandler(
        received,
        [this](marketdata::TZarelMessage* Sender, TVyxRecord* Row, marketdata::TUpdateReason Reason,
               marketdata::TUpdateMoment Moment, uint32_t Changed) {
          OnReportsRowChanged(Sender, Row, Reason, Moment, Changed);
        },
        [this](marketdata::TZarelMessage* Sender, intptr_t ViewID, bool& Required) {
          OnReportsRefresh(Sender, ViewID, Required);
        });
  // Several trades are selectable only where custodian packets exist.
  if (usTrades) {
    // The options are changed in a local copy, so they take effect only through SetOptions.
    table::TVyxBrowseOptions options = usTrades->Options();
    if (confirm->Market() == table::mktNone)
      options.Exclude(table::boMultiSelect);
    else
      options.Include(table::boMultiSelect);
    usTrades->SetOptions(options);
  }
}

void TmdlReports::RegisterRelations(foundation::TBroadcast* Broadcast) {
  // As above, the cast holds because this method is reached only for irRegisterRelations.
  windows::TMasterPeer* firms = static_cast<windows::TRegisterRelationsBroadcast*>(Broadcast)->FirmMaster();
  if (!firms) return;
  const table::TVyxParamOptions options{table::poStorable, table::poFirmId};
  // Received reports are linked by CPFIRMID, the others by FIRMID, so choosing a firm filters each
  // window by the column that suits it.
  const std::pair<const char*, const char*> links[] = {
      {"Reports", "FIRMID"}, {"SentReports", "FIRMID"}, {"ReceivedReports", "CPFIRMID"}};
  for (const auto& [name, field] : links) {
    controls::TVyxContextAction* action = ContextAction(name);
    // A window already linked is skipped, so a repeated broadcast adds no second link.
    if (firms->Find(action->Code())) continue;
    windows::TDetailPeer* detail = firms->Add(action, Latin(field), windows::rkImplicit, options, table::prEQ);
    if (IsAdministrator() && QLatin1String(name) == QLatin1String("ReceivedReports")) {
      // An administrator sees no received reports until a firm is chosen.
      table::TVyxParam* faker = detail->Fakers()->Add(Latin("REPORTNO"), rtl::Variant(int32_t(-1)));
      faker->SetVisible(false);
      // The options are read, changed and written back. The filter is hidden and not storable
      // because it is a placeholder and not a choice of the user.
      table::TVyxParamOptions fakerOptions = faker->Options();
      fakerOptions.Exclude(table::poStorable);
      faker->SetOptions(fakerOptions);
    }
  }
}

void TmdlReports::HideBankAccountColumns() {
  table::TVyxStore* store = MainStore();
  // The columns are hidden only where the trades table has BANKACCID. Elsewhere they stay visible.
  if (!UsTradesHaveBankAccounts(store)) return;
  table::TVyxTable* reports = store->Tables()->FindTable(Latin("REPORTS"));
  if (!reports) return;
  // Columns absent from this store are passed over.
  for (const char* name : {"TRDACCID", "CPTRDACCID", "VALUE"})
    if (table::TVyxColumn* column = reports->Columns()->Find(Latin(name))) column->SetVisibility(table::viNothing);
}

// ---- Drawing ----

void TmdlReports::SentReportsFormat(controls::TCustomDrunGrid* Grid, controls::TZarelGridStyles* Styles,
                                    controls::TDrunCanvas& Canvas, controls::TRect&, controls::TPoint Cell) {
  // Runs during painting and gives the user's own rows their colours. Whenever something it needs
  // is missing, it leaves the canvas as it was.
  auto* grid = dynamic_cast<controls::TCustomVyxGrid*>(Grid);
  if (!grid || !fSentUserID || !fReportsHost || !Styles || !Styles->Items()) return;
  // The index was taken from the action's colours but is used on the grid's styles, so it is
  // checked against their count.
  if (fOwnOrdersIndex < 0 || fOwnOrdersIndex >= Styles->Items()->Count()) return;
  TVyxRecord* row = grid->RecordAt(Cell.Y);
  // The cached column belongs to one table and may only be read from rows of that table.
  if (!row || row->Table() != fSentUserID->Table()) return;
  if (table::AsString(row, fSentUserID) != fReportsHost->UserID()) return;
  const foundation::TZarelCustomColors* own = Styles->Items()->GetItem(fOwnOrdersIndex);
  // Each colour is applied only if the style defines it. A style with just a background keeps the
  // text colour already set.
  if (own->HasBackColor()) Canvas.FillColor = own->GetColor(foundation::zcvBackColor);
  if (own->HasForeColor()) Canvas.StrokeColor = own->GetColor(foundation::zcvForeColor);
}

// ---- The received-reports signal ----

void TmdlReports::OnReportsRefresh(marketdata::TZarelMessage*, intptr_t, bool& Required) {
  // The reports are needed for signals, or while a view of the trades table is in use. Otherwise
  // the refresh is not required.
  Required = SignalReportsEnabled() || (fReportsHost && fUsTradesTable && fReportsHost->TableInUse(fUsTradesTable));
}

void TmdlReports::OnReportsRowChanged(marketdata::TZarelMessage*, TVyxRecord* Row, marketdata::TUpdateReason,
                                      marketdata::TUpdateMoment Moment, uint32_t) {
  // Rows are handled after a change or when they come from the cache. Other moments are ignored,
  // so one change is not handled twice.
  if (Moment != marketdata::umAfter && Moment != marketdata::umCache) return;
  if (!Row || !SignalReportsEnabled() || !fReportsHost || !Host()) return;
  auto* key = qobject_cast<controls::TVyxBrowseAction*>(SignalReportsAction(Row));
  foundation::ISignalManager* signalMenu = Host()->SignalManager();
  if (!key || !signalMenu) return;
  // Only reports whose CPFIRMID is the user's own firm concern the signal list. This matters where
  // the table holds other firms' rows as well.
  if (table::AsString(Row, Latin("CPFIRMID")) != fReportsHost->FirmID()) return;
  Host()->SignalManagerBeginUpdate();
  // Status 'O' raises the signal and any other status removes it, so a report that has been dealt
  // with leaves the list. The last argument of SignalEvent is true only for a cached row with
  // replay off; a live change, or a cached row with replay on, passes false.
  if (Letter(Row, "STATUS") == u'O')
    signalMenu->SignalEvent(key, Row, Moment == marketdata::umCache && !fReportsHost->SignalReplay());
  else
    signalMenu->RemoveEvent(key, Row, true);
}

}  // namespace admin
