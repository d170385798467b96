/*
 * Binds the catalogue names of the main window's edition handlers to members of TfmMain and
 * implements many of those members. A lookup by event kind and name returns a callback tied to one
 * window, or an empty one for an unknown name. Execute handlers take the parameters in the
 * action's context, drop what does not suit the active window or its board, and then open a dialog
 * or window, or send a transaction. Prepare handlers rewrite those parameters, and update handlers
 * switch the sending action on or off from the active window's code, rows and order methods. Edits
 * of orders, quotes, deals and trades withdraw the old entry first and continue in a completion
 * member. Grid callbacks pass cells to shared formatters that work from fCellFormats.
 */
#include "edition/edition_handlers.h"

#include <QAction>
#include <QPointer>

#include "admin/netting_dialog.h"
#include "connection/library/jobs.h"
#include "connection/session/facade.h"
#include "connection/session/session_coordinator.h"
#include "controls/actions/context_action.h"
#include "edition/calculators_risk_change.h"
#include "edition/cell_formats.h"
#include "edition/calculators_withdraw.h"
#include "edition/planned_ops.h"
#include "edition/window_prepare.h"
#include "edition/edition_main.h"
#include "edition/exchange_packet.h"
#include "edition/handler_facts.h"
#include "edition/wd_packets.h"
#include "edition/ccp_deposit_limits.h"
#include "edition/fk_order_limits.h"
#include "edition/market_helpers.h"
#include "edition/mm_stats.h"
#include "edition/positions_module.h"
#include "edition/price_limit_dialogs.h"
#include "edition/primary_dist.h"
#include "edition/quote_dialogs.h"
#include "edition/repo_baskets.h"
#include "edition/row_dialogs.h"
#include "edition/auction_packet.h"
#include "edition/wd_packets.h"
#include "elements/reminder_dialogs.h"
#include "forms/task_dialog.h"
#include "foundation/rights/access_manager.h"
#include "foundation/text/message_catalogue.h"
#include "foundation/text/translator.h"
#include "rtl/format.h"
#include "foundation/application/data_modules.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/security_math.h"
#include "marketdata/library/facade_calls.h"
#include "risk/trading/risk_tables.h"
#include "shell/utl_display.h"
#include "rtl/format.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/grid_bookmarks.h"
#include "table_actions/context.h"
#include "transactions/confirmation.h"
#include "transactions/transaction_dialog.h"
#include "windows/base_browse.h"

namespace edition {

namespace {

// A calculator opens with the action's FIRMID and BANKACCID (the current
// row's); an open one comes back instead.
void OpenCalculator(TfmMain& Window, const char* ClassName, const rtl::Ref<table::IVyxContext>& Context) {
  // The empty local set stands in when there is no context or the context has no parameters, so
  // the dialog call receives a valid pointer either way. It lives until this function returns.
  table::TVyxParams none;
  table::TVyxParams* params = Context && Context->GetParams() ? Context->GetParams() : &none;
  Window.ExecuteTransactionDialog(transactions::FindTransactionDialogClass(QString::fromLatin1(ClassName)), params,
                                  transactions::dmEnter);
}

// What a handler not written yet answers for its action.
void LeaveDisabled(QObject* Sender) {
  if (auto* action = qobject_cast<QAction*>(Sender)) action->setEnabled(false);
}

using TContextMember = void (TfmMain::*)(QObject*, const rtl::Ref<table::IVyxContext>&);
using TUpdateMember = void (TfmMain::*)(QObject*);
using TFormatMember = void (TfmMain::*)(controls::TCustomDrunGrid*, controls::TZarelGridStyles*, controls::TDrunCanvas&,
                                        controls::TRect&, controls::TPoint, controls::TZarelDrawStates);
using TGetTextMember = void (TfmMain::*)(controls::TCustomVyxGrid*, controls::TVyxGridColumn*, table::TVyxRecord*,
                                         QString&);

// One row of a handler table. The template lets tables with different member signatures share Find
// and AddNames; execute and prepare handlers have the same signature, so those two tables have the
// same row type but stay separate arrays. Name points to a string literal and is not owned.
template <class Member>
struct THandlerEntry {
  const char* Name;
  Member Handler;
};

// Writes one name both as text and as a member pointer, so the two cannot drift apart, and a
// listed name without a matching member does not compile. For OrderbookUpdate it yields
// {"OrderbookUpdate", &TfmMain::OrderbookUpdate}, with the comma included. That trailing comma is
// why the update table below can add its two further rows directly after the macro list.
#define VYX_EDITION_HANDLER_ENTRY(Name) {#Name, &TfmMain::Name},
const THandlerEntry<TContextMember> kExecuteHandlers[] = {VYX_EDITION_EXECUTE_HANDLERS(VYX_EDITION_HANDLER_ENTRY)};
const THandlerEntry<TContextMember> kPrepareHandlers[] = {VYX_EDITION_PREPARE_HANDLERS(VYX_EDITION_HANDLER_ENTRY)};
// The shell's window has two handlers of the catalogue's names already.
const THandlerEntry<TUpdateMember> kUpdateHandlers[] = {
    VYX_EDITION_UPDATE_HANDLERS(VYX_EDITION_HANDLER_ENTRY){"VyxExecuteActionUpdate", &TfmMain::VyxExecuteActionUpdate},
    {"FirmPositionsUpdate", &TfmMain::FirmPositionsUpdate}};
const THandlerEntry<TFormatMember> kFormatHandlers[] = {VYX_EDITION_FORMAT_HANDLERS(VYX_EDITION_HANDLER_ENTRY)};
const THandlerEntry<TGetTextMember> kGetTextHandlers[] = {VYX_EDITION_GETTEXT_HANDLERS(VYX_EDITION_HANDLER_ENTRY)};
#undef VYX_EDITION_HANDLER_ENTRY

// The transfer dialogs open with the parameters of the action's context.
void OpenTransferDialog(TfmMain& Window, const char* ClassName, const rtl::Ref<table::IVyxContext>& Context) {
  // The context's own parameter set goes to the dialog, not a copy, so changes a caller made just
  // before, as SecTransferComplexExecute does, reach it. An empty set replaces a missing one.
  const transactions::TTransactionDialogClass* dialogClass =
      transactions::FindTransactionDialogClass(QString::fromLatin1(ClassName));
  table::TVyxParams none;
  table::TVyxParams* params = Context ? Context->GetParams() : nullptr;
  Window.ExecuteTransactionDialog(dialogClass, params ? params : &none, transactions::dmEnter);
}

// Takes the table by reference to a fixed-size array, so its length N is deduced and cannot be
// passed wrongly. The search is linear and case-sensitive, and the first match wins. An unknown
// name gives a null member pointer, which the lookup functions below turn into an empty callback.
template <class Member, size_t N>
Member Find(const THandlerEntry<Member> (&Entries)[N], const QString& Name) {
  for (const auto& entry : Entries)
    if (Name == QLatin1String(entry.Name)) return entry.Handler;
  return nullptr;
}

// Appends the names in table order and does not remove duplicates; the list passed in keeps what
// it already held.
template <class Member, size_t N>
void AddNames(const THandlerEntry<Member> (&Entries)[N], QStringList& Names) {
  for (const auto& entry : Entries) Names << QString::fromLatin1(entry.Name);
}

}  // namespace

// Execute and prepare handlers share one signature, so one function serves both and the event kind
// chooses the table. Any other event kind gives an empty callback, as an unknown name does. The
// callback keeps a reference to Window, not a guarded pointer, so it must not be called after the
// window is gone.
controls::TVyxExecuteEvent ContextHandler(TfmMain& Window, THandlerEvent Event, const QString& Name) {
  const TContextMember member =
      Event == heExecute ? Find(kExecuteHandlers, Name) : Event == hePrepare ? Find(kPrepareHandlers, Name) : nullptr;
  if (!member) return {};
  return [&Window, member](QObject* Sender, const rtl::Ref<table::IVyxContext>& Context) {
    (Window.*member)(Sender, Context);
  };
}

// The callback receives a contained action and hands it to the member as a plain QObject. The
// members cast it back to QAction in EnableWhen, and some compare its object name or address to
// tell which entry is asking.
table::TContainedAction::TUpdateEvent UpdateHandler(TfmMain& Window, const QString& Name) {
  const TUpdateMember member = Find(kUpdateHandlers, Name);
  if (!member) return {};
  return [&Window, member](table::TContainedAction* Sender) { (Window.*member)(Sender); };
}

// Binds a cell formatter to the window. The canvas, the rectangle and the text of the sister
// function below are passed by reference, so what the member changes is seen by the grid that
// called.
controls::TVyxFormatEvent FormatHandler(TfmMain& Window, const QString& Name) {
  const TFormatMember member = Find(kFormatHandlers, Name);
  if (!member) return {};
  return [&Window, member](controls::TCustomDrunGrid* Grid, controls::TZarelGridStyles* Styles,
                           controls::TDrunCanvas& Canvas, controls::TRect& Rect, controls::TPoint Cell,
                           controls::TZarelDrawStates States) {
    (Window.*member)(Grid, Styles, Canvas, Rect, Cell, States);
  };
}

// The member edits Text in place. A handler that returns early therefore leaves the grid's default
// text standing.
controls::TVyxGridTextEvent GetTextHandler(TfmMain& Window, const QString& Name) {
  const TGetTextMember member = Find(kGetTextHandlers, Name);
  if (!member) return {};
  return [&Window, member](controls::TCustomVyxGrid* Grid, controls::TVyxGridColumn* Column, table::TVyxRecord* Row,
                           QString& Text) { (Window.*member)(Grid, Column, Row, Text); };
}

// Reads the same tables as the lookups above, so each name listed for an event is also found by
// the lookup for that event. An event kind without a case gives an empty list.
QStringList HandlerNames(THandlerEvent Event) {
  QStringList names;
  switch (Event) {
    case heExecute: AddNames(kExecuteHandlers, names); break;
    case heUpdate: AddNames(kUpdateHandlers, names); break;
    case hePrepare: AddNames(kPrepareHandlers, names); break;
    case heFormat: AddNames(kFormatHandlers, names); break;
    case heGetText: AddNames(kGetTextHandlers, names); break;
  }
  return names;
}

// ---- Handlers whose work later changes bring ----------------------------------------

void TfmMain::AuctionPacketExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  // Hands over the context's own parameters, as nothing is changed in them here.
  // ExchangePacketExecute below works on a copy instead, because it may replace the board.
  table::TVyxParams none;
  table::TVyxParams* params = Context && Context->GetParams() ? Context->GetParams() : &none;
  ShowAcceptPacketDialog(*this, QString::fromLatin1(TdlgAuctionPacket::kClassName), QStringLiteral("BKT_REPO_NEGDEAL"),
                         params);
}
void TfmMain::CalcPlannedOpsExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  OpenCalculator(*this, TdlgPlannedOpsEx::kClassName, Context);
}
void TfmMain::CalcRiskChangeProvisionExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  OpenCalculator(*this, TdlgRiskChangeProvision::kClassName, Context);
}
void TfmMain::CalcWdAssetsMultipleCurrsExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  OpenCalculator(*this, TdlgWdAssetsMultipleCurrs::kClassName, Context);
}
void TfmMain::CalcWdAssetsSingleCurrExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  OpenCalculator(*this, TdlgWdAssetsSingleCurr::kClassName, Context);
}
void TfmMain::CcpDepositLimitsExecute(QObject*, const rtl::Ref<table::IVyxContext>&) { ShowCcpDepositLimits(this); }
// The selection is handed on as the browser gives it, without a test for an empty one here;
// ConfirmTradesUpdate enables the entry when more than one row is selected.
void TfmMain::ConfirmTradesExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::IVyxBrowser* browser = ActiveBrowser();
  if (!browser) return;
  ConfirmSelectedTrades(*this, Context ? Context->GetParams() : nullptr, browser->GetSelection());
}
void TfmMain::DisplayUTLExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  OpenCalculator(*this, shell::TdlgDisplayUTL::kClassName, Context);
}
void TfmMain::ExchangePacketExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  // The exchange sells on a board of "BB": another current board gives way.
  table::TVyxParams params;
  if (Context) params.Assign(Context->GetParams());
  connection::TIvraManager* session = IvraManagerObject();
  // The board is changed in the local copy, so the context of the action keeps the board of the
  // current row. Without a session there is no BOARDS table and a null table is passed.
  ChooseExchangeSellBoard(&params, session ? session->FindVyxTable(QStringLiteral("BOARDS")) : nullptr);
  ShowAcceptPacketDialog(*this, QString::fromLatin1(TdlgExchangePacket::kClassName), QStringLiteral("NEGDEAL"), &params);
}
void TfmMain::FkOrderLimitsExecute(QObject*, const rtl::Ref<table::IVyxContext>&) { ShowFkOrderLimits(this); }
// ---- The look-up windows of the current row ----

void TfmMain::PriceLimitsExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::TVyxParams* params = Context ? Context->GetParams() : nullptr;
  // Gives a string variant in each case: without parameters the three values are empty strings,
  // not null variants. The parameter is read by name at the time of the call.
  auto text = [params](const char* Name) {
    return rtl::Variant(params ? rtl::VarToStr(params->Get(QString::fromLatin1(Name))) : QString());
  };
  TdlgPriceLimit::Display(text("SECBOARD"), text("SECCODE"), text("SETTLECODE"));
}

// Asks for the table with the row's parameters and returns; the window is shown later from the
// completion. Nothing is requested without parameters or a session.
void TfmMain::IssuerConcLimitsExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::TVyxParams* params = Context ? Context->GetParams() : nullptr;
  connection::TIvraManager* manager = IvraManagerObject();
  if (!params || !manager) return;
  // The callback holds the main window in a QPointer, which turns null when the window is
  // destroyed. An answer arriving after that is dropped; a plain captured pointer would then be
  // dangling.
  manager->LoadTable(QStringLiteral("ISSUERCONCLIMITS"), params, false,
                     [window = QPointer<TfmMain>(this)](void*, marketdata::TZarelParamedJob* Job) {
                       if (window) window->IssuerConcLimitsLoaded(Job);
                     },
                     marketdata::tltInfoRequest, 0);
}

void TfmMain::TrdAccInfoExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::TVyxParams* params = Context ? Context->GetParams() : nullptr;
  connection::TIvraManager* manager = IvraManagerObject();
  TmdlPositions* positions = TmdlPositions::Instance();
  // The holdings table supplies the name of the table to request. Each step is tested, because the
  // positions module, its holdings or their table may be absent; in that case nothing is
  // requested.
  table::TVyxTable* holdings = positions && positions->Holdings() ? positions->Holdings()->Table() : nullptr;
  if (!params || !manager || !holdings) return;
  table::TVyxParams request;
  request.Assign(params);
  // The clearing account is worked out from the row's firm, account and settlement code, and must
  // be read before ACCOUNT is overwritten below. The change is made in the local request, so the
  // action's context keeps the account the row showed.
  const rtl::Variant account =
      positions->GetClearingAccount(request.Get(QStringLiteral("FIRMID")), request.Get(QStringLiteral("ACCOUNT")),
                                    rtl::VarToStr(request.Get(QStringLiteral("SETTLECODE"))));
  request.Put(QStringLiteral("ACCOUNT"), account);
  manager->LoadTable(holdings->Name(), &request, false,
                     [window = QPointer<TfmMain>(this)](void*, marketdata::TZarelParamedJob* Job) {
                       if (window) window->TrdAccInfoLoaded(Job);
                     },
                     marketdata::tltInfoRequest, 0);
}

// Common end of a row look-up: a failed job shows its error text in a message box, a successful
// one calls Show with the parameters the job was started with. A missing job is ignored. Show is a
// plain function pointer, so the caller chooses the window without a separate completion body for
// each.
void TfmMain::RowInfoLoaded(marketdata::TZarelParamedJob* Job,
                            void (*Show)(QWidget*, table::TVyxStore*, table::TVyxParams*)) {
  if (!Job) return;
  if (!Job->Success()) {
    forms::TaskMessageDlgFor(this, Job->ErrorMsg(), forms::mtError, {forms::mrClose}, 0, 0, nullptr, QString());
    return;
  }
  Show(this, MainStore(), Job->Params());
}

namespace {

// Without a browser or a context the code is empty and equals none of the window names compared
// here. Handlers rely on this: once the code has matched a name, the browser is known to be
// non-null and may be dereferenced without another test.
QString ActiveWindowCode(table::IVyxBrowser* Browser) {
  rtl::Ref<table::IVyxContext> context = Browser ? Browser->GetContext() : nullptr;
  return context ? context->GetCode() : QString();
}

// Nothing selected but the current row.
bool SingleRowContext(table::IVyxBrowser* Browser) {
  // True also guarantees a browser and a current row, and callers dereference both on the strength
  // of it. With no rows selected the current row is enough; with one selected it must be the
  // current row itself. One selected row elsewhere, or two selected rows, gives false.
  table::TVyxRecord* current = Browser ? Browser->GetCurrent() : nullptr;
  table::TVyxGridBookmarks* selection = Browser ? Browser->GetSelection() : nullptr;
  return current &&
         (!selection || selection->Count() == 0 || (selection->Count() == 1 && selection->Contains(current)));
}

// More than one row is required, so a single selected row leaves the packet entries off; the
// entries for one row use SingleRowContext instead.
bool SeveralRowsSelected(table::IVyxBrowser* Browser) {
  table::TVyxGridBookmarks* selection = Browser ? Browser->GetSelection() : nullptr;
  return selection && selection->Count() > 1;
}

bool AnyRowSelected(table::IVyxBrowser* Browser) {
  table::TVyxGridBookmarks* selection = Browser ? Browser->GetSelection() : nullptr;
  return selection && selection->Count() > 0;
}

// The row's Column holds Value; false without the row or the column.
bool CellIs(table::TVyxRecord* Row, const char* Column, const char* Value) {
  // Looks the column up first, so a table without it gives false and is not read. The cell's text
  // is trimmed but Value is not: a cell of " A " matches "A", while "a" does not, as the
  // comparison is case-sensitive.
  table::TVyxColumn* column = Row ? Row->Table()->Columns()->Find(QString::fromLatin1(Column)) : nullptr;
  return column && rtl::VarToStr(Row->GetDataC(column)).trimmed() == QLatin1String(Value);
}

// The last step of the update handlers here. A sender that is null or not a QAction is ignored,
// because qobject_cast gives null for both.
void EnableWhen(QObject* Sender, bool Enabled) {
  if (auto* action = qobject_cast<QAction*>(Sender)) action->setEnabled(Enabled);
}

// Any of the negotiated-deal order methods: RPS, external REPO, CCP REPO, REPO with basket.
constexpr uint32_t kAnyNegdealMethods = omNegdeals | omExtRepo | omCcpRepoNegdeals | omBktRepo;

// The context of the active table window, browse or display; none without one.
rtl::Ref<table::IVyxContext> ActiveDisplayContext(TfmMain& Window) {
  table::IVyxDisplay* display = Window.ActiveDisplay();
  return display ? display->GetContext() : nullptr;
}

// The window offers exactly one security row of the store.
bool OneFoundSecurity(TfmMain& Window, table::IVyxDisplay* Display) {
  // Both flags must be set: a single security that is not in the store does not count, nor do
  // several that are.
  const shell::TSecuritiesSources sources = Window.SecuritiesSource(Display);
  return sources.Contains(shell::ssFoundInVYX) && sources.Contains(shell::ssSingleRec);
}

// The row's FIRMID is the user's firm; false without a row or the column.
bool IsOwnFirmRow(TfmMain& Window, table::TVyxRecord* Row) {
  // An empty firm code of the session is refused before the comparison. Without that test a row
  // with a blank FIRMID would equal it and be taken for an own row. Both sides are trimmed, so
  // padding in either does not matter.
  table::TVyxColumn* firm = Row ? Row->Table()->Columns()->Find(QStringLiteral("FIRMID")) : nullptr;
  connection::TIvraManager* session = Window.IvraManagerObject();
  return firm && session && !session->FirmID().isEmpty() &&
         rtl::VarToStr(Row->GetDataC(firm)).trimmed() == session->FirmID().trimmed();
}

}  // namespace

// A current row in one of the two windows is enough here; unlike the entries that use
// SingleRowContext, other selected rows do not switch this one off.
void TfmMain::PriceLimitsUpdate(QObject* Sender) {
  table::IVyxBrowser* browser = ActiveBrowser();
  const QString code = ActiveWindowCode(browser);
  EnableWhen(Sender, browser && browser->GetCurrent() &&
                         (code == QLatin1String("Secs") || code == QLatin1String("SecUniq")));
}

void TfmMain::IssuerConcLimitsUpdate(QObject* Sender) {
  table::IVyxBrowser* browser = ActiveBrowser();
  const QString code = ActiveWindowCode(browser);
  EnableWhen(Sender, SingleRowContext(browser) &&
                         (code == QLatin1String("BankAcc") || code == QLatin1String("FirmBankAcc")));
}

void TfmMain::TrdAccInfoUpdate(QObject* Sender) {
  // Built once, on the first call, and kept for later updates. The text is split at commas and not
  // trimmed, so a space after a comma would become part of a window code and that window would no
  // longer match.
  static const QStringList kWindows =
      QStringLiteral("Orders,SecOrders,SentNegdeals,Negdeals,TransferOrders,Transfers,USTrades,MarginCalls,Offers,"
                     "Trades,SecTrades,RiskTrades")
          .split(u',');
  table::IVyxBrowser* browser = ActiveBrowser();
  // The order of the tests matters: SingleRowContext proves that the browser and its current row
  // exist before the row's instrument type is read.
  EnableWhen(Sender, SingleRowContext(browser) && kWindows.contains(ActiveWindowCode(browser)) &&
                         GetInstrumentType(browser->GetCurrent()) != u'C');
}

// ---- Quotes and withdrawals by condition ----

namespace {

// An exact, case-sensitive comparison with each name. An empty code, as given when no table window
// is active, matches none of the lists used here, so callers need no separate test for it.
bool IsOneOf(const QString& Code, std::initializer_list<const char*> Codes) {
  for (const char* code : Codes)
    if (Code == QLatin1String(code)) return true;
  return false;
}

// Several handlers serve more than one action and tell them apart by the action's object name.
// Renaming an action therefore changes what such a handler does. A null sender gives an empty
// name, which leads to the handler's default branch.
QString SenderName(QObject* Sender) { return Sender ? Sender->objectName() : QString(); }

// The dialog of ClassName over the action's parameters, or none.
void OpenWithParams(TfmMain& Window, const QString& ClassName, table::TVyxParams* Params) {
  // The caller's set is passed as it is and may be null; an empty one then takes its place, so the
  // dialog opens blank instead of receiving a null pointer.
  table::TVyxParams none;
  Window.ExecuteTransactionDialog(transactions::FindTransactionDialogClass(ClassName), Params ? Params : &none,
                                  transactions::dmEnter);
}

}  // namespace

// Decides whether the row's values may fill the quote dialog. A quote book is accepted by its code
// alone, whereas a securities window also needs a board with RPS quote methods. From an orders
// window, for example, neither holds.
void TfmMain::QuoteExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::TVyxParams* params = Context ? Context->GetParams() : nullptr;
  const QString code = ActiveWindowCode(ActiveBrowser());
  // A security's row gives its quote only on a board of RPS quotes.
  const bool keep = params && ((IsOneOf(code, {"Secs", "FoundSecurities"}) &&
                                (BoardOrderMethods(params) & kRpsQuoteOrderMethods)) ||
                               code == QLatin1String("Quotebook"));
  // Clears the context's own set, not a copy. The dialog still opens, but without the values of an
  // unrelated row.
  if (params && !keep) params->Clear();
  OpenWithParams(*this, GetQuoteDialogClass(kRpsQuoteOrderMethods), params);
}

void TfmMain::RepoQuoteExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::TVyxParams* params = Context ? Context->GetParams() : nullptr;
  table::IVyxBrowser* browser = ActiveBrowser();
  const QString code = ActiveWindowCode(browser);
  // For a securities window the methods are asked of the browser, while the book below is judged
  // by the parameters its own context was opened with. Both need the action to have parameters;
  // otherwise there is nothing to keep.
  const bool fromSecurity = params && IsOneOf(code, {"Secs", "FoundSecurities"}) &&
                            HasAnyOrderMethod(browser, kExtRepoQuoteOrderMethods);
  // The book's own board, as its window was opened for.
  rtl::Ref<table::IVyxContext> book = code == QLatin1String("RepoQuotebook") ? browser->GetContext() : nullptr;
  // A REPO quote book whose board takes no external REPO quotes fails this test. With a securities
  // window ruled out by the code, the parameters are then cleared on the next line and the dialog
  // opens empty.
  const bool fromBook = params && book && (BoardOrderMethods(book->GetParams()) & kExtRepoQuoteOrderMethods);
  if (params && !fromSecurity && !fromBook) params->Clear();
  // Without the book's own entry the book's security is not offered either.
  if (fromBook && !ActionAccessible(MainAction(QStringLiteral("ExtRepoQuoteFromBook"))))
    params->Delete(QStringLiteral("SECCODE"));
  // A security's row knows no settlement code of a quote.
  if (params && fromSecurity) params->Delete(QStringLiteral("SETTLECODE"));
  // The dialog class follows from the fixed external REPO quote methods, not from the row. The row
  // thus decides the values offered and not which dialog opens.
  OpenWithParams(*this, GetQuoteDialogClass(kExtRepoQuoteOrderMethods), params);
}

// ---- External REPO, REPO-with-basket and credit deals ----

void TfmMain::ExtRepoNegdealExecute(QObject* Sender, const rtl::Ref<table::IVyxContext>& Context) {
  // Serves the external REPO, basket and credit entries. It finds the dialog the entry stands for,
  // checks whether the active row's board leads to that same dialog, and if so offers the row's
  // values. Otherwise the parameters are emptied and the same dialog opens blank.
  const QString sender = SenderName(Sender);
  const char16_t kind =
      IsOneOf(sender, {"CreditNegdealFromMenu", "CreditNegdealFromToolbar"}) ? kDepositInstrument : u'\0';
  // The entry's own methods choose the dialog: external REPO, its buy and
  // sell forms, REPO with basket, credit.
  auto* action = dynamic_cast<controls::TVyxContextAction*>(Sender);
  // A sender that is not a context action carries no methods of its own, so external REPO is
  // assumed. The result is the reference against which the row's board is compared further down.
  const QString dialogClass = GetNegdealDialogClass(kind, action ? action->OrderMethods() : uint32_t(omExtRepo));
  table::TVyxParams none;
  table::TVyxParams* params = Context && Context->GetParams() ? Context->GetParams() : &none;
  table::IVyxBrowser* browser = ActiveBrowser();
  const QString code = ActiveWindowCode(browser);
  // Without an active table window the methods count as none, so parameters left in the context
  // cannot qualify by their board.
  const uint32_t methods = browser ? BoardOrderMethods(params) : 0;
  // The two REPO books qualify by their code. The other windows also need a board with the right
  // method: external REPO for one group, REPO with basket for another. Secs stands in both groups,
  // so either method is enough there.
  const bool fromRow = IsOneOf(code, {"RepoQuotebook", "RepoNegdealbook"}) ||
                       (IsOneOf(code, {"Secs", "FoundSecurities", "FirmQuotes", "USTrades"}) && (methods & omExtRepo)) ||
                       (IsOneOf(code, {"Secs", "Baskets"}) && (methods & omBktRepo));
  // Being a suitable window is not enough. A row whose board leads to another dialog than the
  // entry's would fill fields meant for a different kind of deal, so its values go the way of the
  // else branch and are cleared.
  if (fromRow && GetNegdealDialogClass(kind, methods) == dialogClass) {
    if (IsOneOf(code, {"Secs", "FoundSecurities"})) {
      // A security's row names no settlement code for the new deal, so the code in the parameters
      // is taken out and the dialog starts without one.
      params->Delete(QStringLiteral("SETTLECODE"));
    } else if (code == QLatin1String("USTrades")) {
      // These four values belong to the trade already made, not to the new deal. The settlement
      // code is then set to S0; NegdealExecute does the same for its deals but sets Y0.
      for (const char* name : {"REPOTERM", "REPORATE", "STARTDISCOUNT", "DEALNO"})
        params->Delete(QString::fromLatin1(name));
      params->Put(QStringLiteral("SETTLECODE"), rtl::Variant(QStringLiteral("S0")));
    } else if (LoadOneNegdeal(params, false)) {
      // The dialog opens with the deal when its row arrives.
      return;
    }
  } else {
    // Empties the context's own parameters, so that the two calls below start from a blank set and
    // what they add is not lost.
    params->Clear();
  }
  // Both calls come after the choice between row and blank, so they apply to either. Made earlier,
  // their values would be wiped by the clearing above.
  SetupClientCodeParams(params);
  admin::TdlgLiquidationNetting::UpdateParams(params);
  // No dialog name is turned into a null class here instead of being looked up; the execution call
  // is still made.
  ExecuteTransactionDialog(dialogClass.isEmpty() ? nullptr : transactions::FindTransactionDialogClass(dialogClass),
                           params, transactions::dmEnter);
}

void TfmMain::ExtRepoComplexNegdealExecute(QObject* Sender, const rtl::Ref<table::IVyxContext>&) {
  // Pairs the object name of each entry with its dialog class. The names must equal those of the
  // actions exactly; a sender not listed leaves the class name empty, and a null class is then
  // passed on.
  static const std::pair<const char*, const char*> kClasses[] = {
      {"ExtRepoComplexNegdeal", "TdlgTransExtRepoNegdealComplexA"},
      {"ExtRepoComplexNegdealCP", "TdlgTransExtRepoNegdealComplexCP"},
      {"CcpRepoNegdealComplex", "TdlgTransCcpRepoNegdealComplex"},
      {"CcpRepoNegdealComplexCP", "TdlgTransCcpRepoNegdealComplexCP"}};
  const QString sender = SenderName(Sender);
  QString dialogClass;
  for (const auto& [name, className] : kClasses)
    if (sender == QLatin1String(name)) dialogClass = QString::fromLatin1(className);
  // The entries carry no parameters: a security's row gives its board and code.
  table::TVyxParams params;
  // The values are taken from the current row directly, as the context is not used by this
  // handler. Without a row, in another window or on a board with neither method, the set stays
  // empty and the dialog opens blank.
  table::IVyxBrowser* browser = ActiveBrowser();
  table::TVyxRecord* row = browser ? browser->GetCurrent() : nullptr;
  if (row && IsOneOf(ActiveWindowCode(browser), {"Secs", "FoundSecurities"}) &&
      (BoardOrderMethods(row) & (omExtRepo | omCcpRepoNegdeals))) {
    params.Put(QStringLiteral("SECBOARD"), row->GetDataN(QStringLiteral("SECBOARD")));
    params.Put(QStringLiteral("SECCODE"), row->GetDataN(QStringLiteral("SECCODE")));
  }
  ExecuteTransactionDialog(dialogClass.isEmpty() ? nullptr : transactions::FindTransactionDialogClass(dialogClass),
                           &params, transactions::dmEnter);
}

void TfmMain::ExtRepoNegdealBuyUpdate(QObject* Sender) {
  const TActiveWindowFacts& facts = ActiveWindowFacts(*this);
  EnableWhen(Sender, IsOneOf(facts.Code, {"RepoQuotebook", "RepoNegdealbook"}) && facts.OffersAny(omExtRepo));
}

// One handler for the plain and the credit entry of the tool bar. It first decides whether the
// window suits either of them, then lets the instrument type pick which one is enabled.
void TfmMain::ExtRepoNegdealFromToolbarUpdate(QObject* Sender) {
  const TActiveWindowFacts& facts = ActiveWindowFacts(*this);
  table::TVyxRecord* security = facts.Security;
  const bool securityWindow = IsOneOf(facts.Code, {"Secs", "FoundSecurities", "FirmQuotes", "RepoNegdealbook"});
  // Zero when the window is not one of the listed ones or has no security, so the board is looked
  // up just where a security row can be expected.
  const uint32_t methods = securityWindow && security ? BoardOrderMethods(security) : 0;
  // A board that also takes CCP REPO deals is left out here, even when it takes external REPO. The
  // REPO quote book is accepted by its code, without looking at its methods.
  const bool window = (securityWindow && security && (methods & omExtRepo) && !(methods & omCcpRepoNegdeals)) ||
                      facts.Code == QLatin1String("RepoQuotebook");
  const bool credit = window && SenderName(Sender) == QLatin1String("CreditNegdealFromToolbar");
  // The two sides must agree. On a deposit security the credit entry gives true == true and is
  // enabled, while the plain one gives false == true and is not; on any other security it is the
  // reverse. In a REPO quote book without a security the plain entry is enabled.
  EnableWhen(Sender, window && credit == (security && GetInstrumentType(security) == kDepositInstrument));
}

void TfmMain::ExtRepoNegdealUsTradesUpdate(QObject* Sender) {
  const TActiveWindowFacts& facts = ActiveWindowFacts(*this);
  EnableWhen(Sender, facts.Code == QLatin1String("USTrades") && facts.OffersAny(omExtRepo));
}

void TfmMain::WdOrdersConditionExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::TVyxParams* params = Context ? Context->GetParams() : nullptr;
  // An order's own price is no condition for the others.
  if (params && IsOneOf(ActiveWindowCode(ActiveBrowser()), {"Orders", "SecOrders"})) {
    // Works on the context's own set, and just for orders windows; from an order book the price
    // and relation pass through to the dialog.
    params->Delete(QStringLiteral("RELATION"));
    params->Delete(QStringLiteral("PRICE"));
  }
  OpenWithParams(*this, QStringLiteral("TdlgTransWdOrdersA"), params);
}

void TfmMain::WdQuotesConditionExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  OpenWithParams(*this, QStringLiteral("TdlgTransWdQuotesA"), Context ? Context->GetParams() : nullptr);
}

// Withdrawing own deals and rejecting received ones use the same parameters and differ in the
// dialog class alone. Any sender other than the reject entry gets the withdrawal dialog.
void TfmMain::NegdealWdConditionExecute(QObject* Sender, const rtl::Ref<table::IVyxContext>& Context) {
  const bool reject = SenderName(Sender) == QLatin1String("NegdealRejectCondition");
  OpenWithParams(*this, reject ? QStringLiteral("TdlgTransRejectNegdealsA") : QStringLiteral("TdlgTransWdNegdealsA"),
                 Context ? Context->GetParams() : nullptr);
}

// A trader withdraws only his own, unless the user type lets him name another.
void TfmMain::WdOrdersConditionPrepare(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  if (Context && Context->GetParams()) PrepareTraderWithdrawParams(Context->GetParams(), QStringLiteral("TRADERID"));
}

void TfmMain::WdQuotesConditionPrepare(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  // Quotes and orders name their owner in TRADERID; the prepare handlers of deals and
  // over-the-counter trades further down pass USERID. The name must be the one the transaction's
  // parameters use.
  if (Context && Context->GetParams()) PrepareTraderWithdrawParams(Context->GetParams(), QStringLiteral("TRADERID"));
}

void TfmMain::WdOrdersConditionUpdate(QObject* Sender) {
  // An order book needs a current row, whereas an orders window is enough by itself, even with no
  // row in it, because the conditions are typed in the dialog.
  const TActiveWindowFacts& facts = ActiveWindowFacts(*this);
  EnableWhen(Sender, (IsOneOf(facts.Code, {"Orderbook", "OrderbookEQ"}) && facts.Current) ||
                         IsOneOf(facts.Code, {"Orders", "SecOrders"}));
}


// The active display is the active browser: its context's code is the facts'.
void TfmMain::NegdealWdOwnUpdate(QObject* Sender) {
  // Shared by several withdrawal entries. In the two deal books just the one named
  // NegdealWdCondition is enabled; the others need a window of own deals.
  const QString& code = ActiveWindowFacts(*this).Code;
  EnableWhen(Sender, IsOneOf(code, {"Negdeals", "SentNegdeals"}) ||
                         (IsOneOf(code, {"Negdealbook", "RepoNegdealbook"}) &&
                          SenderName(Sender) == QLatin1String("NegdealWdCondition")));
}

void TfmMain::NegdealRejectConditionUpdate(QObject* Sender) {
  EnableWhen(Sender, ActiveWindowFacts(*this).Code == QLatin1String("ReceivedNegdeals"));
}

// ---- Edits from the current row: withdrawn first, reopened by the completions ----

void TfmMain::EditOrderExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  // First half of an edit: the firm is filled in, then the order is withdrawn by its number
  // without a confirmation. The second half runs in OrderEditWithdrawn when the job ends, so
  // nothing after this call may assume that the order is already gone.
  table::TVyxParams* params = Context ? Context->GetParams() : nullptr;
  if (!params) return;
  EnsureUserFirmID(params);
  ExecuteNoUI(QStringLiteral("WD_ORDER_BY_NUMBER"), params,
              connection::TZarelJobDoneEvent(this, &TfmMain::OrderEditWithdrawn));
}

// Same two-step path as for an order, with its own completion. The counterparty is adjusted before
// the withdrawal is sent, as NegdealCopyExecute also does before it opens its dialog.
void TfmMain::NegdealEditExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::TVyxParams* params = Context ? Context->GetParams() : nullptr;
  if (!params) return;
  EnsureUserFirmID(params);
  SetCpFirmToAll(params, QStringLiteral("CPFIRMID"), false);
  ExecuteNoUI(QStringLiteral("WD_NEGDEAL_BY_NUMBER"), params,
              connection::TZarelJobDoneEvent(this, &TfmMain::NegdealEditWithdrawn));
}

// ---- Over-the-counter trades ----

// A security's row gives its board and security; anything else opens empty.
void TfmMain::ExtTradeEnterExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::TVyxParams* params = Context ? Context->GetParams() : nullptr;
  if (params && !IsOneOf(ActiveWindowCode(ActiveBrowser()), {"Secs", "FoundSecurities"})) params->Clear();
  OpenWithParams(*this, ExtTradeDialogClass(), params);
}

void TfmMain::ExtTradeCopyExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  OpenWithParams(*this, ExtTradeDialogClass(), Context ? Context->GetParams() : nullptr);
}

// The trade is withdrawn at once, without asking; the dialog then opens
// with it for the new registration.
void TfmMain::ExtTradeEditExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::TVyxParams* params = Context ? Context->GetParams() : nullptr;
  if (!params) return;
  // The job carries the trade's parameters to ExtTradeEditWithdrawn, which opens the edit dialog
  // from them. They are thus the link between the two steps.
  ExecuteNoUI(QStringLiteral("WD_EXT_TRADE"), params,
              connection::TZarelJobDoneEvent(this, &TfmMain::ExtTradeEditWithdrawn));
}

void TfmMain::ExtTradeEditWithdrawn(QObject*, connection::TZarelJob* Job) {
  // A dynamic_cast of a null job gives null, so the order of this line and the test below does not
  // matter. If the withdrawal fails, its error is shown and no dialog opens: the trade still
  // stands and must not be registered again.
  auto* paramed = dynamic_cast<connection::TZarelParamedJob*>(Job);
  if (!Job || !Job->Success() || !paramed || !paramed->Params()) {
    if (Job) connection::ShowJobError(this, *Job, QString());
    return;
  }
  // Opens from the parameters the finished job carried, not from the active row, which may have
  // changed or vanished since the withdrawal was sent. The edit mode distinguishes this from
  // ExtTradeCopyExecute, which enters a new trade.
  ExecuteTransactionDialog(transactions::FindTransactionDialogClass(ExtTradeDialogClass()), paramed->Params(),
                           transactions::dmEdit);
}

// The status is read only in the trades' own window: the other windows'
// tables have no EXTTRADESTATUS, and reading it there throws.
void TfmMain::ExtTradeWDUpdate(QObject* Sender) {
  table::IVyxBrowser* browser = ActiveBrowser();
  const bool tradeRow = SingleRowContext(browser) && ActiveWindowCode(browser) == QLatin1String("ExtTrades");
  EnableWhen(Sender, tradeRow && CellIs(browser->GetCurrent(), "EXTTRADESTATUS", "A"));
}

void TfmMain::ExtTradeCopyUpdate(QObject* Sender) {
  table::IVyxBrowser* browser = ActiveBrowser();
  EnableWhen(Sender, SingleRowContext(browser) && ActiveWindowCode(browser) == QLatin1String("ExtTrades"));
}

// A basket (or basket list) security of a basket REPO board. The type is
// read only in the securities' windows: other windows' rows have no
// SECTYPE, and reading it there throws.
void TfmMain::BktRepoNegdealFromToolbarUpdate(QObject* Sender) {
  // Two security types qualify, G and H, and the board must also take REPO with basket. The window
  // code is tested before the type is read.
  const TActiveWindowFacts& facts = ActiveWindowFacts(*this);
  table::TVyxRecord* row = facts.Current;
  EnableWhen(Sender, row && IsOneOf(facts.Code, {"Secs", "Baskets"}) && facts.OffersAny(omBktRepo) &&
                         (CellIs(row, "SECTYPE", "G") || CellIs(row, "SECTYPE", "H")));
}

void TfmMain::NegdealbookAcceptExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::TVyxParams* params = Context ? Context->GetParams() : nullptr;
  // The result is ignored, unlike in NegdealExecute: there a false answer leads to a dialog filled
  // from the row, here there is no such fallback.
  if (params) LoadOneNegdeal(params, true);
}

// An order row made into the parameters of a new order: its market-maker
// and market-order flags in the entry's terms, its price (a yield when
// entered by yield), and its quantity or value by how it was entered.
void TfmMain::CopyOrderPrepare(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  // Rewrites the context's own set step by step, and later steps read what earlier ones wrote. At
  // the end at most one of QUANTITY and ORDERVALUE is left, since every branch below deletes one
  // of them.
  table::TVyxParams* params = Context ? Context->GetParams() : nullptr;
  if (!params) return;
  // Reads the current value at each call and does not cache it. A value replaced further up is
  // therefore seen in its new form by the tests further down.
  auto text = [params](const char* Name) { return rtl::VarToStr(params->Get(QString::fromLatin1(Name))); };
  // Both flags are read before MMORDER is changed, so the chain below compares the order's
  // original values.
  const QString maker = text("MMORDER"), stab = text("STABORDER");
  // The order's two flags become one entry value. MMORDER Y gives M; N with STABORDER Y gives S; N
  // with N gives a single space; any other combination removes the parameter, so that no unknown
  // flag is carried into the new order.
  if (maker == QLatin1String("Y")) params->Put(QStringLiteral("MMORDER"), QStringLiteral("M"));
  else if (maker == QLatin1String("N") && stab == QLatin1String("Y")) params->Put(QStringLiteral("MMORDER"), QStringLiteral("S"));
  else if (maker == QLatin1String("N") && stab == QLatin1String("N")) params->Put(QStringLiteral("MMORDER"), QStringLiteral(" "));
  else params->Delete(QStringLiteral("MMORDER"));
  // The new value counts in the primary branch below: an order with C becomes M here, is then not
  // L, and so loses its price and quantity.
  if (text("MKTLIMIT") == QLatin1String("C")) params->Put(QStringLiteral("MKTLIMIT"), QStringLiteral("M"));
  // Must run before YIELD is deleted on the next line, otherwise an order entered by yield would
  // lose its price. YIELD is removed in either case, as PRICE now holds the entered figure.
  if (text("PRICEYIELDENTERTYPE") == QLatin1String("Y")) params->Put(QStringLiteral("PRICE"), params->Get(QStringLiteral("YIELD")));
  params->Delete(QStringLiteral("YIELD"));
  // For a security in primary distribution the MKTLIMIT flag decides, not VALUEENTRYTYPE. With L
  // the price and quantity stay and the value goes; with anything else the value stays and the
  // price and quantity go.
  if (IsPrimarySecurity(TransactionSecurity(params))) {
    if (text("MKTLIMIT") != QLatin1String("L")) {
      params->Delete(QStringLiteral("PRICE"));
      params->Delete(QStringLiteral("QUANTITY"));
    } else {
      params->Delete(QStringLiteral("ORDERVALUE"));
    }
  } else if (text("VALUEENTRYTYPE") == QLatin1String("V")) {
    // An order entered by value drops its quantity. On a board of CCP REPO orders the amount comes
    // from REPOVALUE and overwrites the ORDERVALUE of the row; on other boards ORDERVALUE stays as
    // it was.
    params->Delete(QStringLiteral("QUANTITY"));
    if (BoardOrderMethods(params) & omCcpRepoOrders) params->Put(QStringLiteral("ORDERVALUE"), params->Get(QStringLiteral("REPOVALUE")));
  } else {
    // Entered by quantity, or with no known entry type: the quantity rules and the value is
    // dropped.
    params->Delete(QStringLiteral("ORDERVALUE"));
  }
  SetupClientCodeParams(params);
  AdjustUserFirmID(params);
}

void TfmMain::EditOrderUpdate(QObject* Sender) {
  const TActiveWindowFacts& facts = ActiveWindowFacts(*this);
  // The window must offer an order method and the order must still be withdrawable, because
  // editing starts with its withdrawal.
  EnableWhen(Sender, facts.SingleRow() && IsOneOf(facts.Code, {"Orders", "SecOrders"}) &&
                         facts.OffersAny(omOrders) && facts.CurrentWithdrawable);
}

// The status is read only in the deal windows: other windows' tables have
// no STATUS column, and reading one there throws.
void TfmMain::NegdealEditUpdate(QObject* Sender) {
  const TActiveWindowFacts& facts = ActiveWindowFacts(*this);
  const bool dealRow = facts.SingleRow() && IsOneOf(facts.Code, {"Negdeals", "SentNegdeals"});
  const QString status = dealRow ? rtl::VarToStr(facts.Current->GetDataN(QStringLiteral("STATUS"))) : QString();
  // E, O and T are the same three statuses for which SentNegdealsGetText marks a deal. The status
  // is an empty string outside the deal windows and equals none of them.
  EnableWhen(Sender, dealRow && facts.OffersAny(kAnyNegdealMethods) && IsOneOf(status, {"E", "O", "T"}));
}

void TfmMain::NegdealbookAcceptUpdate(QObject* Sender) {
  const TActiveWindowFacts& facts = ActiveWindowFacts(*this);
  EnableWhen(Sender, facts.SingleRow() && IsOneOf(facts.Code, {"Negdealbook", "RepoNegdealbook"}));
}

// Netting stops a member's trading for the rest of the session: an
// administrator's work on the live session only, never on a saved offline one.
void TfmMain::LiqNettingUpdate(QObject* Sender) {
  EnableWhen(Sender, IsAdministrator() && IsSessionReady() && !OfflineMode());
}

void TfmMain::LiqNettingExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  // Checked again here: a context menu or a hot key may run the handler
  // without the action's update having run first.
  if (!IsAdministrator() || !IsSessionReady() || OfflineMode()) {
    forms::TaskMessageDlg(
        foundation::Translator().Translate(
            QStringLiteral("LiquidationNetting"), QStringLiteral("LiqNettingOnlineAdminsOnly"),
            QStringLiteral("Liquidation netting is for administrators of a connected session only.")),
        forms::mtError, {forms::mrOk}, 0, forms::mrOk, nullptr, QString());
    return;
  }
  // A missing firm becomes an empty variant and the dialog still opens. The caption is refreshed
  // just when the dialog reports success.
  table::TVyxParams* params = Context ? Context->GetParams() : nullptr;
  const rtl::Variant firm = params ? params->Get(QStringLiteral("FIRMID")) : rtl::Variant();
  // The caption carries the netting status.
  if (admin::TdlgLiquidationNetting::Execute(MainStore(), firm)) UpdateCaption(true);
}
void TfmMain::MoneyTransferComplexExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  OpenTransferDialog(*this, "TdlgTransMoneyTransferComplex", Context);
}
void TfmMain::MoneyTransferExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  OpenTransferDialog(*this, "TdlgTransMoneyTransferA", Context);
}
// A received deal answered: accepted, or edited for its sender.
void TfmMain::NegdealAcceptExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::TVyxParams* params = Context ? Context->GetParams() : nullptr;
  // A true answer from the host action means that the deal has been taken over, so the standard
  // dialog must not open as well. Without parameters nothing is asked at all.
  if (!params || ExecuteHostAction(QStringLiteral("NegdealAccept"), params)) return;
  OpenReceivedNegdeal(params, transactions::dmAccept);
}
// A copy of an own deal, offered to all when it named no counterparty.
void TfmMain::NegdealCopyExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::TVyxParams* params = Context ? Context->GetParams() : nullptr;
  if (!params) return;
  // Set before the host action is tried, so a module that takes the copy sees the same
  // counterparty as the standard dialog would.
  SetCpFirmToAll(params, QStringLiteral("CPFIRMID"), false);
  if (!ExecuteHostAction(QStringLiteral("NegdealCopy"), params)) ShowNegdealDialog(params, transactions::dmEnter);
}
void TfmMain::NegdealCpEditExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::TVyxParams* params = Context ? Context->GetParams() : nullptr;
  if (params) OpenReceivedNegdeal(params, transactions::dmCpEdit);
}

void TfmMain::OpenReceivedNegdeal(table::TVyxParams* Params, transactions::TDialogMode Mode) {
  // The dialog follows from the deal itself, by its instrument type and the methods of its board,
  // and not from the entry that was clicked. If no dialog fits, nothing opens; the mode tells
  // acceptance from a counter-edit.
  const QString name = GetNegdealDialogClass(TransactionInstrumentType(Params), BoardOrderMethods(Params));
  if (name.isEmpty()) return;
  ExecuteTransactionDialog(transactions::FindTransactionDialogClass(name), Params, Mode);
}

// A new negotiated deal of the sender's family: the window's row gives its
// values when its board opens the same dialog, else the dialog opens empty.
void TfmMain::NegdealExecute(QObject* Sender, const rtl::Ref<table::IVyxContext>& Context) {
  const QString sender = SenderName(Sender);
  // The entry's name gives the kind of instrument: swap, deposit or none in particular. Together
  // with ccpRepo below it fixes which dialog this entry may open, whatever row is current.
  const char16_t kind = IsOneOf(sender, {"SwapNegdealFromMenu", "SwapNegdealFromToolbar"}) ? kSwapInstrument
                        : sender == QLatin1String("CcpDepositNegdealFromMenu")           ? kDepositInstrument
                                                                                         : u'\0';
  const bool ccpRepo = IsOneOf(sender, {"CcpRepoNegdealFromMenu", "CcpRepoNegdealFromToolbar", "CcpRepoNegdealBuy",
                                        "CcpRepoNegdealSell", "CcpRepoNegdealUsTrades", "CcpDepositNegdealFromMenu"});
  const QString dialogClass = GetNegdealDialogClass(kind, ccpRepo ? omCcpRepoNegdeals : omNegdeals);
  table::IVyxBrowser* browser = ActiveBrowser();
  const QString code = ActiveWindowCode(browser);
  table::TVyxParams params;
  // Works on a copy, so clearing or deleting values below leaves the action's context untouched.
  // ExtRepoNegdealExecute above changes the context's own set instead.
  if (Context && Context->GetParams()) params.Assign(Context->GetParams());
  const uint32_t methods = browser ? BoardOrderMethods(&params) : 0;
  // The three books qualify by their code; the other windows need a board taking RPS or CCP REPO
  // deals. The methods are zero without an active window, so such a call ends in the blank dialog.
  const bool fromRow = IsOneOf(code, {"Quotebook", "Negdealbook", "RepoNegdealbook"}) ||
                       (IsOneOf(code, {"Secs", "FoundSecurities", "ReceivedQuotes", "FirmQuotes", "USTrades"}) &&
                        (methods & (omNegdeals | omCcpRepoNegdeals)));
  char16_t instrType = browser && browser->GetCurrent() ? GetInstrumentType(browser->GetCurrent()) : u'\0';
  // For the deposit entry, a row of type S, or one with no deal instrument of its own, is counted
  // as a deposit. Without this the class found for the row could not equal the one of the deposit
  // entry, and the row's values would be thrown away.
  if (kind == kDepositInstrument && (instrType == kNoNegdealInstrument || instrType == u'S'))
    instrType = kDepositInstrument;
  // The row's values are used just when its instrument and board lead to the very dialog of the
  // entry. A swap row under the plain entry, for instance, opens the plain dialog empty if the two
  // classes differ.
  if (fromRow && GetNegdealDialogClass(instrType, methods) == dialogClass) {
    if (IsOneOf(code, {"Secs", "FoundSecurities"})) {
      params.Delete(QStringLiteral("SETTLECODE"));
    } else if (code == QLatin1String("USTrades")) {
      // The terms of the finished trade are not offered for the new deal, and a fixed settlement
      // code replaces the one of the trade.
      for (const char* name : {"REPOTERM", "REPORATE", "STARTDISCOUNT", "DEALNO"}) params.Delete(QString::fromLatin1(name));
      params.Put(QStringLiteral("SETTLECODE"), QStringLiteral("Y0"));
    } else if (LoadOneNegdeal(&params, false)) {
      return;  // the dialog opens with the deal's answer
    }
  } else {
    params.Clear();
  }
  // Runs last before the dialog, after any clearing, so the netting values are present both for a
  // row's deal and for a blank one. It is skipped when LoadOneNegdeal has taken over above.
  admin::TdlgLiquidationNetting::UpdateParams(&params);
  ExecuteTransactionDialog(transactions::FindTransactionDialogClass(dialogClass), &params, transactions::dmEnter);
}

namespace {

// Asks Prompt about Transaction (its parameters shown when Shown) and runs it
// on Yes, without a completion: errors are the execution service's.
void ConfirmAndRun(TfmMain& Window, const QString& Prompt, const QString& Transaction, table::TVyxParams* Params,
                   bool Shown, transactions::TConfirmFlags Flags = {}) {
  // Without parameters nothing is asked and nothing is sent. ConfirmAndSend further down differs
  // on this point: it replaces a missing set with an empty one and goes on. Shown affects just the
  // question; the transaction gets the parameters either way.
  if (!Params) return;
  if (!transactions::ConfirmTransactionOk(&Window, Prompt, Transaction, Shown ? Params : nullptr, Flags)) return;
  Window.ExecuteNoUI(Transaction, Params);
}

// Inserts the deal number into the text stored under Key. Without parameters the number is blank,
// but ConfirmAndRun then returns before the text is shown.
QString DealNoPrompt(const char* Key, table::TVyxParams* Params) {
  return rtl::Format(foundation::ConstText(QString::fromLatin1(Key)),
                     Params ? rtl::VarToStr(Params->Get(QStringLiteral("DEALNO"))) : QString());
}

}  // namespace

void TfmMain::NegdealRejectExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::TVyxParams* params = Context ? Context->GetParams() : nullptr;
  // Rejecting a received deal sends the same transaction as withdrawing an own one by number; just
  // the question differs.
  ConfirmAndRun(*this, DealNoPrompt("ConfirmNegdealReject", params), QStringLiteral("WD_NEGDEAL_BY_NUMBER"), params,
                false);
}

// One own deal from the deal windows; from any other window all deals of the
// security, but never by the shortcut key there: the key meant for one deal
// must not withdraw a whole security's.
void TfmMain::NegdealWdExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  // The active window decides how much is withdrawn: one deal by number in a deal window, or all
  // deals of a security elsewhere. The question for the larger scope also shows the parameters, so
  // that the user can see which security is meant.
  rtl::Ref<table::IVyxContext> active = ActiveDisplayContext(*this);
  table::TVyxParams* params = Context ? Context->GetParams() : nullptr;
  if (!active || !params) return;
  if (IsOneOf(active->GetCode(), {"SentNegdeals", "Negdeals"}))
    ConfirmAndRun(*this, DealNoPrompt("ConfirmWdNegdeal", params), QStringLiteral("WD_NEGDEAL_BY_NUMBER"), params,
                  false);
  else if (!StartedByShortCut())
    ConfirmAndRun(*this, foundation::ConstText(QStringLiteral("ConfirmWdSecNegdeals")), QStringLiteral("WD_NEGDEAL"),
                  params, true);
}

void TfmMain::NegdealWdOwnExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  // The transaction is the same WD_NEGDEAL that withdraws a security's deals, so the parameters
  // alone limit it to own deals. They are not shown in the question.
  ConfirmAndRun(*this, foundation::ConstText(QStringLiteral("ConfirmWdOwnNegdeals")), QStringLiteral("WD_NEGDEAL"),
                Context ? Context->GetParams() : nullptr, false);
}
// The trading system that takes a packet withdrawal gets one; any other one
// transaction per deal.
void TfmMain::NegdealWdPktExecute(QObject* Sender, const rtl::Ref<table::IVyxContext>& Context) {
  table::IVyxBrowser* browser = ActiveBrowser();
  table::TVyxGridBookmarks* selection = browser ? browser->GetSelection() : nullptr;
  if (!selection || selection->Count() == 0) return;
  connection::TIvraManager* manager = IvraManagerObject();
  // Whether the session knows the packet transaction decides the path. With no session object the
  // one-by-one path is taken. The packet gets the parameters, while the one-by-one path gets the
  // whole context, and both work on the selection.
  if (manager && manager->FindTransaction(QStringLiteral("WD_NEGDEAL_PKT")))
    WithdrawAsPacket(*this, Sender, Context ? Context->GetParams() : nullptr, selection);
  else
    WithdrawOneByOne(*this, Sender, Context.get(), selection);
}
// All sent deals withdrawn or all received ones rejected; the withdraw-all
// group does it on the whole market and is always asked twice.
void TfmMain::NegdealWdSentExecute(QObject* Sender, const rtl::Ref<table::IVyxContext>& Context) {
  const bool sent = SenderName(Sender) == QLatin1String("NegdealWdSent");
  const bool member = IsWdAllMember();
  // Membership of the withdraw-all group is tested first, so for a member the question is the same
  // whichever of the two entries was used. For other users the sender's name chooses between sent
  // and received.
  const char* key = member ? "ConfirmWdAllHBNegdeals" : sent ? "ConfirmWdSentNegdeals" : "ConfirmWdRecvNegdeals";
  ConfirmAndRun(*this, foundation::ConstText(QString::fromLatin1(key)), QStringLiteral("WD_NEGDEAL"),
                Context ? Context->GetParams() : nullptr, false,
                member ? transactions::TConfirmFlags{transactions::cfForce, transactions::cfConfirm}
                       : transactions::TConfirmFlags{});
}
void TfmMain::NegdealbookLinkExecute(QObject*, const rtl::Ref<table::IVyxContext>&) {
  ExecuteMainAction("Negdealbook");
}
// ---- Primary distribution ----

namespace {

// The dialog of ClassName over parameters already checked.
void OpenPrimaryDist(TfmMain& Window, const char* ClassName, table::TVyxParams& Params) {
  Window.ExecuteTransactionDialog(transactions::FindTransactionDialogClass(QString::fromLatin1(ClassName)), &Params,
                                  transactions::dmEnter);
}

}  // namespace

// The context's parameters, kept only when a securities or order-book window
// offered a security in primary distribution; else the dialog opens empty.
void TfmMain::PrimaryDistParams(const rtl::Ref<table::IVyxContext>& Context, table::TVyxParams& Params) {
  // Fills the caller's own set and leaves the context as it was. It can therefore be called again
  // to get a fresh start, as PrimaryDistExecute does.
  if (Context && Context->GetParams()) Params.Assign(Context->GetParams());
  CheckPrimaryDistParams(&Params);
}

void TfmMain::PrimaryDistAgentExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::TVyxParams params;
  PrimaryDistParams(Context, params);
  OpenPrimaryDist(*this, TdlgTransPrimaryDistAgentA::kClassName, params);
}
void TfmMain::PrimaryDistCompetitiveExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::TVyxParams params;
  PrimaryDistParams(Context, params);
  OpenPrimaryDist(*this, TdlgTransPrimaryDistCompetitiveA::kClassName, params);
}
void TfmMain::PrimaryDistNonCompetitiveExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::TVyxParams params;
  PrimaryDistParams(Context, params);
  OpenPrimaryDist(*this, TdlgTransPrimaryDistNonCompetitiveA::kClassName, params);
}
void TfmMain::PrimaryDistUniversalExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::TVyxParams params;
  PrimaryDistParams(Context, params);
  OpenPrimaryDist(*this, TdlgTransPrimaryDistA::kClassName, params);
}
// The order of a row: the dialog its firm and kind call for.
void TfmMain::PrimaryDistExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::TVyxParams params;
  PrimaryDistParams(Context, params);
  // ShowOrderDialog receives the set by pointer and may change it. When it opens nothing, the
  // universal dialog starts from newly taken parameters and not from whatever the failed attempt
  // left behind.
  if (!ShowOrderDialog(&params, transactions::dmEnter)) {
    table::TVyxParams fresh;
    PrimaryDistParams(Context, fresh);
    OpenPrimaryDist(*this, TdlgTransPrimaryDistA::kClassName, fresh);
  }
}
void TfmMain::QuotebookLinkExecute(QObject*, const rtl::Ref<table::IVyxContext>&) { ExecuteMainAction("Quotebook"); }
void TfmMain::RepoNegdealbookLinkExecute(QObject*, const rtl::Ref<table::IVyxContext>&) {
  ExecuteMainAction("RepoNegdealbook");
}
void TfmMain::RepoQuotebookLinkExecute(QObject*, const rtl::Ref<table::IVyxContext>&) {
  ExecuteMainAction("RepoQuotebook");
}
// A complex deal opens on the security of a securities window whose board takes RPS deals.
void TfmMain::RpsComplexNegdealExecute(QObject* Sender, const rtl::Ref<table::IVyxContext>&) {
  table::IVyxBrowser* browser = ActiveBrowser();
  table::TVyxRecord* row = browser ? browser->GetCurrent() : nullptr;
  table::TVyxParams params;
  // The loop belongs to the condition: either both board and code are taken from the row, or
  // neither is. The context is not used, so any other window leads to an empty dialog.
  if (row && IsOneOf(ActiveWindowCode(browser), {"Secs", "FoundSecurities"}) && (BoardOrderMethods(row) & omNegdeals))
    for (const char* name : {"SECBOARD", "SECCODE"})
      params.Put(QString::fromLatin1(name), row->GetDataN(QString::fromLatin1(name)));
  // The two entries differ in the dialog class alone; a sender other than the CP one gets the A
  // form.
  const bool chooser = SenderName(Sender) == QLatin1String("RpsComplexNegdealCP");
  ExecuteTransactionDialog(transactions::FindTransactionDialogClass(chooser ? QStringLiteral("TdlgTransRpsNegdealComplexCP")
                                                                            : QStringLiteral("TdlgTransRpsNegdealComplexA")),
                           &params, transactions::dmEnter);
}
void TfmMain::SecTransferChpoComplexExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  OpenTransferDialog(*this, "TdlgTransSecTransferChpoComplex", Context);
}
void TfmMain::SecTransferChpoExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  OpenTransferDialog(*this, "TdlgTransSecTransferChpoA", Context);
}
// From a security of a transfer board the dialog opens on that security.
void TfmMain::SecTransferComplexExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::IVyxBrowser* browser = ActiveBrowser();
  table::TVyxParams* params = Context ? Context->GetParams() : nullptr;
  if (params && browser && browser->GetCurrent() && IsOneOf(ActiveWindowCode(browser), {"Secs", "FoundSecurities"}) &&
      (BoardOrderMethods(browser->GetCurrent()) & omTransfers)) {
    // These are references by column name, not values. PrepareContext has to run after both are
    // set and before the dialog opens, otherwise the dialog would receive the literal text
    // %SECBOARD and %SECCODE.
    params->Put(QStringLiteral("SECBOARD"), QStringLiteral("%SECBOARD"));
    params->Put(QStringLiteral("SECCODE"), QStringLiteral("%SECCODE"));
    PrepareContext(Context);
  }
  // Reached from any window. When the condition above does not hold, the dialog opens with the
  // parameters the action already had.
  OpenTransferDialog(*this, "TdlgTransSecTransferComplexA", Context);
}
void TfmMain::WdOrdersPktExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::IVyxBrowser* browser = ActiveBrowser();
  if (!browser) return;
  WithdrawOrdersAsPacket(*this, Context ? Context->GetParams() : nullptr, browser->GetSelection());
}
void TfmMain::WdQuotePktExecute(QObject* Sender, const rtl::Ref<table::IVyxContext>& Context) {
  table::IVyxBrowser* browser = ActiveBrowser();
  table::TVyxGridBookmarks* selection = browser ? browser->GetSelection() : nullptr;
  if (!selection || selection->Count() == 0) return;
  // The whole context and the sender are handed on with the selection; the loop over the quotes is
  // in the helper. An empty selection has already ended the handler above.
  WithdrawQuotesOneByOne(*this, Sender, Context.get(), selection);
}
void TfmMain::acSecTransferExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  OpenTransferDialog(*this, "TdlgTransSecTransferA", Context);
}
// A copied or edited quote keeps the REPO fields of an external REPO quote only.
void TfmMain::CopyQuotePrepare(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  if (Context && Context->GetParams()) AdjustRepoParams(Context->GetParams(), omExtRepoQuotes);
}
void TfmMain::ExtTradeWdOwnPrepare(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  if (Context && Context->GetParams()) PrepareTraderWithdrawParams(Context->GetParams(), QStringLiteral("USERID"));
}
void TfmMain::NegdealAcceptPrepare(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  RemoveBenchmarkParam(Context ? Context->GetParams() : nullptr);
}
// An own deal's row made into a new deal's parameters (edit, copy, counter-edit).
void TfmMain::NegdealCopyPrepare(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::TVyxParams* params = Context ? Context->GetParams() : nullptr;
  if (!params) return;
  RemoveBenchmarkParam(params);
  // The board's own methods decide which REPO fields stay. CopyQuotePrepare above passes a fixed
  // mask instead, since it serves quotes and not deals.
  AdjustRepoParams(params, BoardOrderMethods(params));
  SetupClientCodeParams(params);
  AdjustUserFirmID(params);
}
// The withdraw-all group answers deals of either side.
void TfmMain::NegdealRejectPrepare(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::TVyxParams* params = Context ? Context->GetParams() : nullptr;
  // Without SENTRECV the rejection is no longer limited to one direction. For users outside the
  // group the parameter stays.
  if (params && IsWdAllMember()) params->Delete(QStringLiteral("SENTRECV"));
}
void TfmMain::NegdealWdConditionPrepare(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::TVyxParams* params = Context ? Context->GetParams() : nullptr;
  if (!params) return;
  // Members keep FIRMID but lose the user and the direction; other users lose FIRMID and keep the
  // rest. The trader rule below runs after the deletions, so whatever it sets under USERID is not
  // removed again.
  if (IsWdAllMember()) {
    params->Delete(QStringLiteral("USERID"));
    params->Delete(QStringLiteral("SENTRECV"));
  } else {
    params->Delete(QStringLiteral("FIRMID"));
  }
  PrepareTraderWithdrawParams(params, QStringLiteral("USERID"));
}
void TfmMain::NegdealWdNBPrepare(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  if (Context && Context->GetParams()) PrepareTraderWithdrawParams(Context->GetParams(), QStringLiteral("USERID"));
}
void TfmMain::NegdealWdOwnPrepare(QObject* Sender, const rtl::Ref<table::IVyxContext>& Context) {
  // Withdrawing own deals follows the same trader rule as withdrawing from a deal book; a change
  // there applies here too.
  NegdealWdNBPrepare(Sender, Context);
}
void TfmMain::NegdealWdPrepare(QObject* Sender, const rtl::Ref<table::IVyxContext>& Context) {
  // Withdrawal shares the rule of rejection: members of the withdraw-all group are not limited to
  // one direction.
  NegdealRejectPrepare(Sender, Context);
}
// A basket board's security shows the book of the board's basket.
void TfmMain::OrderbookPrepare(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  if (Context) ApplyBasketSecurity(Context->GetParams());
}
// An administrator's quotes window shows every firm's quotes.
void TfmMain::QuotesPrepare(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::TVyxParams* params = Context ? Context->GetParams() : nullptr;
  if (params && IsAdministrator()) params->Clear();
}
namespace {

// A corporate user's deal lists leave the special boards out.
void ExcludeSpecialBoardsOfCorporate(table::TVyxParams* Params) {
  if (foundation::AccessManager().FirmKind() == foundation::fkCorporate) ExcludeSpecialBoards(Params);
}

}  // namespace

// An administrator sees the deals of every firm.
void TfmMain::ReceivedNegdealsPrepare(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::TVyxParams* params = Context ? Context->GetParams() : nullptr;
  if (!params) return;
  // The firm column depends on the list: received deals name the own firm in CPFIRMID, whereas
  // SentNegdealsPrepare passes the pair FROMFIRMID;FIRMID, written as one text with a semicolon.
  PrepareNegdealListParams(params, QStringLiteral("CPFIRMID"));
  ExcludeSpecialBoardsOfCorporate(params);
}
void TfmMain::ReceivedQuotesPrepare(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  if (Context) PrepareQuoteListParams(Context->GetParams(), QStringLiteral("FIRMID"));
}
void TfmMain::SecOrdersPrepare(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  if (Context) ApplyBasketSecurity(Context->GetParams());
}
void TfmMain::SentNegdealsPrepare(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::TVyxParams* params = Context ? Context->GetParams() : nullptr;
  if (!params) return;
  PrepareNegdealListParams(params, QStringLiteral("FROMFIRMID;FIRMID"));
  ExcludeSpecialBoardsOfCorporate(params);
}
void TfmMain::SentQuotesPrepare(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  if (Context) PrepareQuoteListParams(Context->GetParams(), QStringLiteral("FIRMID"));
}
// A trader withdraws only his own, unless the user type lets him name another.
void TfmMain::WdOrdersOBPrepare(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  if (Context && Context->GetParams()) PrepareTraderWithdrawParams(Context->GetParams(), QStringLiteral("TRADERID"));
}
void TfmMain::WdOrdersOwnPrepare(QObject* Sender, const rtl::Ref<table::IVyxContext>& Context) {
  WdOrdersOBPrepare(Sender, Context);
}
// The withdraw-all group withdraws a security's orders of every trader; a
// basket board's security those of the board's basket.
void TfmMain::WdOrdersPrepare(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::TVyxParams* params = Context ? Context->GetParams() : nullptr;
  if (!params) return;
  // Removing the trader lifts the limit to one trader's orders for members of the group. The
  // basket replacement below applies to everybody.
  if (IsWdAllMember()) params->Delete(QStringLiteral("TRADERID"));
  ApplyBasketSecurity(params);
}
void TfmMain::WdOwnQuotesPrepare(QObject* Sender, const rtl::Ref<table::IVyxContext>& Context) {
  WdOrdersOBPrepare(Sender, Context);
}
void TfmMain::WdQuoteQBPrepare(QObject* Sender, const rtl::Ref<table::IVyxContext>& Context) {
  WdOrdersOBPrepare(Sender, Context);
}
// ---- The market books ----

namespace {

}  // namespace

// Returns a copy, so the caller's facts stay as they were taken. Most handlers below read the same
// facts through a reference instead.
TBookWindowFacts TfmMain::BookWindowFacts() { return ActiveWindowFacts(*this).Book; }

// Looks the book actions up by name once and keeps the pointers for later updates, which run
// often. The copy under OrderbookEQ is taken from its own member, not looked up by name.
const TBookEntries& TfmMain::BookEntries() {
  if (fBookEntriesFound) return fBookEntries;
  const auto find = [this](const char* Name) { return MainAction(QString::fromLatin1(Name)); };
  fBookEntries.Orderbook = find("Orderbook");
  fBookEntries.OrderbookEQ = fOrderbookEQ;
  fBookEntries.Quotebook = find("Quotebook");
  fBookEntries.QuotebookLink = find("QuotebookLink");
  fBookEntries.QuoteLink = find("QuoteLink");
  fBookEntries.RepoQuotebook = find("RepoQuotebook");
  fBookEntries.RepoQuotebookLink = find("RepoQuotebookLink");
  fBookEntries.Negdealbook = find("Negdealbook");
  fBookEntries.NegdealbookLink = find("NegdealbookLink");
  fBookEntries.RepoNegdealbook = find("RepoNegdealbook");
  fBookEntries.RepoNegdealbookLink = find("RepoNegdealbookLink");
  // The cache counts as filled once the window has its action list. A call made earlier returns
  // whatever was found, and the next call searches again; setting the flag too soon would freeze
  // null entries for good.
  fBookEntriesFound = Actions() != nullptr;
  return fBookEntries;
}

void TfmMain::UpdateBook(TBookEntry Entry, QObject* Sender) {
  // A sender that is not a QAction reaches the helper as null. The helper also gets all the
  // related entries, not just the sender.
  UpdateBookEntry(Entry, qobject_cast<QAction*>(Sender), ActiveWindowFacts(*this).Book, BookEntries());
}

// The copy made under "OrderbookEQ" shares this handler and tells itself by
// the sender.
void TfmMain::OrderbookUpdate(QObject* Sender) {
  // The test for a null sender is needed: while fOrderbookEQ is itself null, a null sender would
  // otherwise equal it and be treated as the copy.
  UpdateBook(Sender && Sender == fOrderbookEQ ? beOrderbookEQ : beOrderbook, Sender);
}
void TfmMain::QuotebookUpdate(QObject* Sender) {
  UpdateBook(beQuotebook, Sender);
  // The quote modules set their own quote entries as they hear this.
  HostActionEnabled(QStringLiteral("QuoteLink"));
}
void TfmMain::RepoQuotebookUpdate(QObject* Sender) { UpdateBook(beRepoQuotebook, Sender); }
void TfmMain::NegdealbookUpdate(QObject* Sender) { UpdateBook(beNegdealbook, Sender); }
void TfmMain::RepoNegdealbookUpdate(QObject* Sender) { UpdateBook(beRepoNegdealbook, Sender); }

// Offered while the active table window has rows selected; which of them
// can be accepted is checked when it runs.
void TfmMain::AcceptPacketUpdate(QObject* Sender) {
  table::IVyxBrowser* browser = ActiveBrowser();
  EnableWhen(Sender, IsOneOf(ActiveWindowCode(browser), {"ReceivedNegdeals", "ReceivedQuotes"}) && AnyRowSelected(browser));
}
void TfmMain::CcpRepoNegdealBuyUpdate(QObject* Sender) {
  const TActiveWindowFacts& facts = ActiveWindowFacts(*this);
  EnableWhen(Sender, IsOneOf(facts.Code, {"RepoQuotebook", "RepoNegdealbook"}) && facts.OffersAny(omCcpRepoNegdeals));
}
void TfmMain::CcpRepoNegdealFromToolbarUpdate(QObject* Sender) {
  const TActiveWindowFacts& facts = ActiveWindowFacts(*this);
  // The methods come from the board of the found security, so the entry follows the row and not
  // the window's own board. A missing security ends the test before the board is read.
  EnableWhen(Sender, IsOneOf(facts.Code, {"Secs", "FoundSecurities", "Quotebook", "Negdealbook"}) && facts.Security &&
                         (BoardOrderMethods(facts.Security) & omCcpRepoNegdeals));
}
void TfmMain::CcpRepoNegdealUsTradesUpdate(QObject* Sender) {
  const TActiveWindowFacts& facts = ActiveWindowFacts(*this);
  EnableWhen(Sender, facts.Code == QLatin1String("USTrades") && facts.OffersAny(omCcpRepoNegdeals));
}
void TfmMain::ConfirmTradesUpdate(QObject* Sender) {
  table::IVyxBrowser* browser = ActiveBrowser();
  EnableWhen(Sender, ActiveWindowCode(browser) == QLatin1String("NonConfirmedTrades") && SeveralRowsSelected(browser));
}
// The tool bar's over-the-counter entry is never offered; the menu's is.
void TfmMain::ExtTradeEnterToolbarUpdate(QObject* Sender) { EnableWhen(Sender, false); }
void TfmMain::FirmPermsUpdate(QObject* Sender) {
  table::IVyxBrowser* browser = ActiveBrowser();
  // An active firm filter is enough by itself and needs no suitable window or row. Without it, the
  // user must stand on one row in a window of firms.
  EnableWhen(Sender, FirmFilterOn() ||
                         (IsOneOf(ActiveWindowCode(browser), {"Firms", "RiskFirms"}) && SingleRowContext(browser)));
}
void TfmMain::FirmRmHoldUpdate(QObject* Sender) {
  table::IVyxBrowser* browser = ActiveBrowser();
  EnableWhen(Sender, IsCounterpartyFirmSelected(browser) || IsCounterpartyFirmRow(browser));
}
void TfmMain::FirmTrdAccUpdate(QObject* Sender) {
  table::IVyxBrowser* browser = ActiveBrowser();
  // Three separate ways lead to the entry. In the two position windows any current row will do;
  // elsewhere the browser must have a counterparty firm selected or stand on the row of one.
  EnableWhen(Sender, IsCounterpartyFirmSelected(browser) ||
                         (browser && browser->GetCurrent() &&
                          IsOneOf(ActiveWindowCode(browser), {"FirmSecAccountPos", "FirmSecAccountPosAll"})) ||
                         IsCounterpartyFirmRow(browser));
}
void TfmMain::NegdealAcceptUpdate(QObject* Sender) {
  const TActiveWindowFacts& facts = ActiveWindowFacts(*this);
  // The row and the window are checked before STATUS is read, as other tables lack that column.
  // Status O is required, and the user must also be allowed to accept deals.
  EnableWhen(Sender, facts.SingleRow() && facts.Code == QLatin1String("ReceivedNegdeals") &&
                         rtl::VarToStr(facts.Current->GetDataN(QStringLiteral("STATUS"))) == QLatin1String("O") &&
                         CanAcceptNegdeal());
}
// A book whose own board takes RPS deals.
void TfmMain::NegdealBuyUpdate(QObject* Sender) {
  const TActiveWindowFacts& facts = ActiveWindowFacts(*this);
  rtl::Ref<table::IVyxContext> context =
      IsOneOf(facts.Code, {"Quotebook", "Negdealbook"}) ? ActiveDisplayContext(*this) : nullptr;
  // The methods are those of the book's own parameters and not of the current row, so the entry
  // works in an empty book too. Any other window leaves the context null and the entry off.
  EnableWhen(Sender, context && (BoardOrderMethods(context->GetParams()) & omNegdeals));
}
void TfmMain::NegdealCopyUpdate(QObject* Sender) {
  const TActiveWindowFacts& facts = ActiveWindowFacts(*this);
  EnableWhen(Sender, facts.SingleRow() && IsOneOf(facts.Code, {"Negdeals", "SentNegdeals"}) &&
                         facts.OffersAny(kAnyNegdealMethods));
}
// One security of an RPS board; the swap entry only for a swap, the plain
// one for anything else.
void TfmMain::NegdealFromToolbarUpdate(QObject* Sender) {
  const TActiveWindowFacts& facts = ActiveWindowFacts(*this);
  // Window, row and board are judged together first. If one of them fails, both tool bar entries
  // are off, and the comparison of the swap flag below has no effect.
  const bool window =
      IsOneOf(facts.Code, {"Secs", "FoundSecurities", "ReceivedQuotes", "FirmQuotes", "Quotebook", "Negdealbook"}) &&
      facts.Book.OneSecurityRow && facts.OffersAny(omNegdeals);
  const bool swap = window && SenderName(Sender) == QLatin1String("SwapNegdealFromToolbar");
  // Enabled when the entry and the instrument agree. For a swap security the swap entry gives true
  // == true and the plain one false == true; for another instrument it is the other way round, so
  // the two are not enabled together.
  EnableWhen(Sender, window && swap == (GetInstrumentType(ActiveDisplay()) == kSwapInstrument));
}
void TfmMain::NegdealRejectPktUpdate(QObject* Sender) {
  const TActiveWindowFacts& facts = ActiveWindowFacts(*this);
  EnableWhen(Sender, facts.Code == QLatin1String("ReceivedNegdeals") && facts.SeveralSelected());
}
// Only an own deal of the book is withdrawn from it.
void TfmMain::NegdealWdNBUpdate(QObject* Sender) {
  const TActiveWindowFacts& facts = ActiveWindowFacts(*this);
  EnableWhen(Sender,
             IsOneOf(facts.Code, {"Negdealbook", "RepoNegdealbook"}) && IsOwnFirmRow(*this, facts.Current));
}
void TfmMain::NegdealWdPktUpdate(QObject* Sender) {
  const TActiveWindowFacts& facts = ActiveWindowFacts(*this);
  EnableWhen(Sender, IsOneOf(facts.Code, {"Negdeals", "SentNegdeals"}) && facts.SeveralSelected());
}
void TfmMain::NegdealWdSentUpdate(QObject* Sender) {
  const QString& code = ActiveWindowFacts(*this).Code;
  // One handler for two entries with opposite windows: the sent one needs a list of own deals, the
  // other the list of received deals. A single row is not required, as the withdrawal works on the
  // whole list.
  EnableWhen(Sender, SenderName(Sender) == QLatin1String("NegdealWdSent") ? IsOneOf(code, {"SentNegdeals", "Negdeals"})
                                                                          : code == QLatin1String("ReceivedNegdeals"));
}
// All deals of a security from its row, or one active own deal.
void TfmMain::NegdealWdUpdate(QObject* Sender) {
  const TActiveWindowFacts& facts = ActiveWindowFacts(*this);
  // The single security row is needed in both cases. A securities window is then judged by the
  // board's methods, a deal window by the status of its current deal.
  EnableWhen(Sender, facts.Book.OneSecurityRow &&
                         ((IsOneOf(facts.Code, {"Secs", "FoundSecurities", "Baskets"}) &&
                           facts.OffersAny(kAnyNegdealMethods)) ||
                          (IsOneOf(facts.Code, {"SentNegdeals", "Negdeals"}) && IsRowStatusWithdrawable(facts.Current))));
}
void TfmMain::PercentPeriodsUpdate(QObject* Sender) {
  table::IVyxBrowser* browser = ActiveBrowser();
  // The code comparison comes first and proves that there is a browser, so its current row can be
  // read directly afterwards.
  EnableWhen(Sender, ActiveWindowCode(browser) == QLatin1String("USTrades") && browser->GetCurrent() &&
                         HasPercentPeriods(browser->GetCurrent()));
}
void TfmMain::RiskFirmUsersUpdate(QObject* Sender) {
  table::IVyxBrowser* browser = ActiveBrowser();
  EnableWhen(Sender, FirmFilterOn() || (ActiveWindowCode(browser) == QLatin1String("RiskFirms") &&
                                        browser->GetCurrent() && FirmAcceptedForFilter(browser->GetCurrent())));
}
void TfmMain::SecAccIntUpdate(QObject* Sender) {
  table::IVyxDisplay* display = ActiveDisplay();
  const rtl::Ref<table::IVyxContext> context = display ? display->GetContext() : nullptr;
  const QString code = context ? context->GetCode() : QString();
  // Works on the active display, not the browser, so a window that offers a security without a
  // table also counts. The security is fetched after the test that exactly one was found.
  EnableWhen(Sender, IsOneOf(code, {"Secs", "FoundSecurities", "SecUniq"}) && OneFoundSecurity(*this, display) &&
                         AccruedInterestShown(SecurityDescription(FindSecurity(display))));
}
void TfmMain::UserPermsUpdate(QObject* Sender) {
  table::IVyxBrowser* browser = ActiveBrowser();
  EnableWhen(Sender, IsOneOf(ActiveWindowCode(browser), {"Users", "FirmUsers", "RiskUsers", "RiskFirmUsers"}) &&
                         SingleRowContext(browser));
}
void TfmMain::WdOrdersPktUpdate(QObject* Sender) {
  const TActiveWindowFacts& facts = ActiveWindowFacts(*this);
  EnableWhen(Sender, IsOneOf(facts.Code, {"Orders", "SecOrders"}) && facts.SeveralSelected());
}
void TfmMain::WdQuotePktUpdate(QObject* Sender) {
  table::IVyxBrowser* browser = ActiveBrowser();
  EnableWhen(Sender, IsOneOf(ActiveWindowCode(browser), {"SentQuotes", "Quotes"}) && SeveralRowsSelected(browser));
}
void TfmMain::AuctStatsFormat(controls::TCustomDrunGrid* Grid, controls::TZarelGridStyles* Styles,
                       controls::TDrunCanvas& Canvas, controls::TRect&, controls::TPoint Cell,
                       controls::TZarelDrawStates States) {
  // Unlike most formatters here, this one also needs the cell's draw states, so they are passed
  // on.
  FormatAuctions(fCellFormats, Grid, Styles, Canvas, Cell, States);
}
void TfmMain::ExtTradesFormat(controls::TCustomDrunGrid* Grid, controls::TZarelGridStyles* Styles,
                       controls::TDrunCanvas& Canvas, controls::TRect&, controls::TPoint Cell,
                       controls::TZarelDrawStates) {
  // FormatOwnRow serves several windows; what differs is the pair of column set and colour. The
  // two must belong to the same table, because the column set tells the helper where to look in
  // that table's rows.
  FormatOwnRow(fCellFormats, fCellFormats.ExtTrades, fCellFormats.Colours.ExtTradesOwn, Grid, Styles, Canvas, Cell);
}
void TfmMain::IndexesFormat(controls::TCustomDrunGrid* Grid, controls::TZarelGridStyles* Styles,
                       controls::TDrunCanvas& Canvas, controls::TRect&, controls::TPoint Cell,
                       controls::TZarelDrawStates) {
  FormatIndexes(fCellFormats, Grid, Styles, Canvas, Cell);
}
void TfmMain::OrdersFormat(controls::TCustomDrunGrid* Grid, controls::TZarelGridStyles* Styles,
                       controls::TDrunCanvas& Canvas, controls::TRect&, controls::TPoint Cell,
                       controls::TZarelDrawStates) {
  FormatOwnRow(fCellFormats, fCellFormats.Orders, fCellFormats.Colours.OrdersOwn, Grid, Styles, Canvas, Cell);
}
void TfmMain::PositionsFormat(controls::TCustomDrunGrid* Grid, controls::TZarelGridStyles* Styles,
                       controls::TDrunCanvas& Canvas, controls::TRect&, controls::TPoint Cell,
                       controls::TZarelDrawStates) {
  // The one place where negative amounts are coloured for positions. RmHoldFormat, RmPosnFormat
  // and SecAccountPosFormat call this member, so a change here shows in all four windows.
  FormatNegative(fCellFormats, Grid, Styles, Canvas, Cell);
}
void TfmMain::QuotesFormat(controls::TCustomDrunGrid* Grid, controls::TZarelGridStyles* Styles,
                       controls::TDrunCanvas& Canvas, controls::TRect&, controls::TPoint Cell,
                       controls::TZarelDrawStates) {
  FormatOwnRow(fCellFormats, fCellFormats.Quotes, fCellFormats.Colours.QuotesOwn, Grid, Styles, Canvas, Cell);
}
// The holdings and risk positions colour their negative amounts as the money positions do.
void TfmMain::RmHoldFormat(controls::TCustomDrunGrid* Grid, controls::TZarelGridStyles* Styles,
                       controls::TDrunCanvas& Canvas, controls::TRect& Rect, controls::TPoint Cell,
                       controls::TZarelDrawStates States) {
  PositionsFormat(Grid, Styles, Canvas, Rect, Cell, States);
}
void TfmMain::RmPosnFormat(controls::TCustomDrunGrid* Grid, controls::TZarelGridStyles* Styles,
                       controls::TDrunCanvas& Canvas, controls::TRect& Rect, controls::TPoint Cell,
                       controls::TZarelDrawStates States) {
  PositionsFormat(Grid, Styles, Canvas, Rect, Cell, States);
}
void TfmMain::SecAccountPosFormat(controls::TCustomDrunGrid* Grid, controls::TZarelGridStyles* Styles,
                       controls::TDrunCanvas& Canvas, controls::TRect& Rect, controls::TPoint Cell,
                       controls::TZarelDrawStates States) {
  PositionsFormat(Grid, Styles, Canvas, Rect, Cell, States);
}
void TfmMain::SentNegdealsFormat(controls::TCustomDrunGrid* Grid, controls::TZarelGridStyles* Styles,
                       controls::TDrunCanvas& Canvas, controls::TRect&, controls::TPoint Cell,
                       controls::TZarelDrawStates) {
  FormatOwnRow(fCellFormats, fCellFormats.SentNegdeals, fCellFormats.Colours.SentNegdealsOwn, Grid, Styles, Canvas,
               Cell);
}
void TfmMain::TradesFormat(controls::TCustomDrunGrid* Grid, controls::TZarelGridStyles* Styles,
                       controls::TDrunCanvas& Canvas, controls::TRect&, controls::TPoint Cell,
                       controls::TZarelDrawStates) {
  FormatOwnRow(fCellFormats, fCellFormats.Trades, fCellFormats.Colours.TradesOwn, Grid, Styles, Canvas, Cell);
}
void TfmMain::USTradesFormat(controls::TCustomDrunGrid* Grid, controls::TZarelGridStyles* Styles,
                       controls::TDrunCanvas& Canvas, controls::TRect&, controls::TPoint Cell,
                       controls::TZarelDrawStates) {
  FormatUsTrades(fCellFormats, Grid, Styles, Canvas, Cell);
}
// A deal entered against a quote shows "*" after its status.
void TfmMain::SentNegdealsGetText(controls::TCustomVyxGrid*, controls::TVyxGridColumn* Column, table::TVyxRecord* Row,
                                  QString& Text) {
  // Other columns keep their text. The mapping is compared without regard to case, so "Status"
  // counts as STATUS.
  if (!Column || !Row || Column->Mapping().compare(QLatin1String("STATUS"), Qt::CaseInsensitive) != 0) return;
  // A table without QUOTENO is no error: the status simply stays unmarked. The column found here
  // is reused below, which saves a second search by name.
  table::TVyxColumn* quote = Row->Table()->Columns()->Find(QStringLiteral("QUOTENO"));
  if (!quote) return;
  const QString status = rtl::VarToStr(Row->GetDataN(QStringLiteral("STATUS")));
  const rtl::Variant number = Row->GetDataC(quote);
  // Null and empty are ruled out before the number is converted. Status O with QUOTENO 125 gains
  // the star; with QUOTENO 0, or with a status outside these three, the text stays as it was.
  if (IsOneOf(status, {"E", "O", "T"}) && !number.IsNull() && !number.IsEmpty() && number.ToInt64() != 0)
    Text += u'*';
}
void TfmMain::TrdAccGetText(controls::TCustomVyxGrid*, controls::TVyxGridColumn* Column, table::TVyxRecord* Row,
                            QString& Text) {
  // The column is recognised by the identity of its binding and not by its name. While the cached
  // column is null the text is left alone. When it matches, the whole text is replaced, not
  // extended.
  table::TVyxColumn* orderType = fCellFormats.TrdAcc.OrderType;
  if (!Column || !Row || !orderType || Column->Binding() != orderType) return;
  Text = OrderTypeText(Text, table::AsInt64(Row, orderType), fTrdAccOrderTypes);
}

// ---- Orders and quotes: entries enabled for the window in use ----

namespace {

// The code of the active window as table display or context.
QString ActiveCode(TfmMain& Window) {
  // Tries the sources in order: the code already gathered, the browser's context, the display's
  // context if there is no browser, and last the window's active context. The display is not asked
  // when a browser exists, even if that browser has no context. An empty code means that none was
  // found.
  const TActiveWindowFacts& facts = ActiveWindowFacts(Window);
  if (facts.Browser && !facts.Code.isEmpty()) return facts.Code;
  table::IVyxBrowser* browser = facts.Browser;
  table::IVyxDisplay* display = Window.ActiveDisplay();
  rtl::Ref<table::IVyxContext> context =
      browser ? browser->GetContext() : display ? display->GetContext() : nullptr;
  if (!context) context = Window.ActiveContext();
  return context ? context->GetCode() : QString();
}

// Treats the order book and its copy under the second code as one window. Handlers that compare
// with one of the codes alone would miss the other.
bool IsOrderBook(const QString& Code) { return IsOneOf(Code, {"Orderbook", "OrderbookEQ"}); }
bool IsOrdersWindow(const QString& Code) { return IsOneOf(Code, {"Orders", "SecOrders"}); }
bool IsQuotesWindow(const QString& Code) { return IsOneOf(Code, {"SentQuotes", "Quotes"}); }
bool IsSecuritiesWindow(const QString& Code) { return IsOneOf(Code, {"Secs", "FoundSecurities"}); }

// Reads the column without first looking whether the table has it, unlike CellIs above. Call it
// just for a window whose table is known to have the column; a missing row gives an empty text.
QString RowText(table::TVyxRecord* Row, const char* Name) {
  return Row ? rtl::VarToStr(Row->GetDataN(QString::fromLatin1(Name))).trimmed() : QString();
}

}  // namespace

void TfmMain::OrderBuyUpdate(QObject* Sender) {
  const TActiveWindowFacts& window = ActiveWindowFacts(*this);
  const TBookWindowFacts& facts = window.Book;
  // An order book is enough by itself. A market-maker window also needs a board that takes orders
  // and a security that is not in primary distribution.
  EnableWhen(Sender, IsOrderBook(facts.Code) ||
                         (facts.MarketMaker && (facts.Methods & omOrders) && !IsPrimarySecurity(window.Security)));
}

void TfmMain::OrderFromToolbarUpdate(QObject* Sender) {
  const TActiveWindowFacts& active = ActiveWindowFacts(*this);
  const TBookWindowFacts& facts = active.Book;
  // An auction's row offers its security only while the auction runs.
  const bool window = facts.MarketMaker || IsSecuritiesWindow(facts.Code) || IsOrderBook(facts.Code) ||
                      (IsOneOf(facts.Code, {"DPAuctions", "DPBondAuctions", "AuctStats"}) &&
                       IsNotHNStatus(active.Current, QStringLiteral("STATUS")));
  // Divides the work between entries: boards of CCP REPO orders are left to
  // CcpRepoOrderFromToolbarUpdate, and securities in primary distribution to PrimaryDistUpdate.
  // The plain order entry is therefore off for both.
  EnableWhen(Sender, window && facts.OneSecurityRow && (facts.Methods & omOrders) &&
                         !(facts.Methods & omCcpRepoOrders) && !IsPrimarySecurity(active.Security));
}

void TfmMain::WdOrdersUpdate(QObject* Sender) {
  const TActiveWindowFacts& window = ActiveWindowFacts(*this);
  const TBookWindowFacts& facts = window.Book;
  // From a securities window the board's methods count, as all orders of the security are meant;
  // from an orders window the state of the current order counts, as that one order is meant.
  EnableWhen(Sender, facts.OneSecurityRow && ((IsSecuritiesWindow(facts.Code) && (facts.Methods & omOrders)) ||
                                              (IsOrdersWindow(facts.Code) && window.CurrentWithdrawable)));
}

// Only the book's own orders at the focused price can be withdrawn from it.
void TfmMain::WdOrdersOBUpdate(QObject* Sender) {
  const TActiveWindowFacts& facts = ActiveWindowFacts(*this);
  table::TVyxRecord* current = facts.Current;
  // The cast reaches the window's grid, which the browser interface is not used for here. It is
  // tried just for an order book with a current row, so a non-null window below also proves that
  // the row exists.
  auto* window = current && IsOrderBook(facts.Code) ? dynamic_cast<windows::TfrBaseBrowse*>(facts.Browser) : nullptr;
  table::TVyxColumn* mine = window ? current->Table()->Columns()->Find(QStringLiteral("MYORDERS")) : nullptr;
  // The focus test keeps the entry off while the user is elsewhere in the window, such as in
  // another control. A null MYORDERS means that no own orders stand at this price.
  EnableWhen(Sender, window && window->Grid() && window->Grid()->hasFocus() && mine && !current->GetDataC(mine).IsNull());
}

void TfmMain::WdOrdersAllUpdate(QObject* Sender) { EnableWhen(Sender, IsOrdersWindow(ActiveCode(*this))); }

void TfmMain::CopyOrderUpdate(QObject* Sender) {
  const TActiveWindowFacts& facts = ActiveWindowFacts(*this);
  EnableWhen(Sender, facts.SingleRow() && IsOrdersWindow(facts.Code) && facts.OffersAny(omOrders));
}

void TfmMain::SecOrdersUpdate(QObject* Sender) {
  const TBookWindowFacts& facts = ActiveWindowFacts(*this).Book;
  // An order book needs no further test. Elsewhere one security row and a board that takes orders
  // are required, and the window must be a market-maker or securities window.
  EnableWhen(Sender, IsOrderBook(facts.Code) ||
                         (facts.OneSecurityRow && (facts.MarketMaker || IsSecuritiesWindow(facts.Code)) &&
                          (facts.Methods & omOrders)));
}

void TfmMain::SecTradesUpdate(QObject* Sender) {
  const TActiveWindowFacts& active = ActiveWindowFacts(*this);
  const TBookWindowFacts& facts = active.Book;
  // An order book counts without a row check; the other windows need exactly one security row. The
  // board's methods do not matter here, since trades can be listed whatever orders the board
  // takes.
  const bool window =
      IsOrderBook(facts.Code) ||
      (facts.OneSecurityRow &&
       (facts.MarketMaker || IsOneOf(facts.Code, {"Secs", "FoundSecurities", "Orders", "SecOrders", "SentQuotes",
                                                  "ReceivedQuotes", "Quotes", "SentNegdeals", "ReceivedNegdeals",
                                                  "Negdeals"})));
  // A basket security is never traded itself.
  EnableWhen(Sender, window && !TRepoBasketManager::IsBasketSec(active.Security));
}

void TfmMain::SettleCodesUpdate(QObject* Sender) {
  const TBookWindowFacts& facts = ActiveWindowFacts(*this).Book;
  EnableWhen(Sender, IsSecuritiesWindow(facts.Code) && facts.OneSecurityRow);
}

void TfmMain::FirmQuotesUpdate(QObject* Sender) {
  table::IVyxBrowser* browser = ActiveWindowFacts(*this).Browser;
  EnableWhen(Sender, browser && (IsCounterpartyFirmSelected(browser) || IsCounterpartyFirmRow(browser)));
}

void TfmMain::FirmSecAccountPosAllUpdate(QObject* Sender) { FirmQuotesUpdate(Sender); }

void TfmMain::SecAccountPosUpdate(QObject* Sender) {
  const TActiveWindowFacts& facts = ActiveWindowFacts(*this);
  EnableWhen(Sender, facts.Current && IsOneOf(facts.Code, {"SecPos", "FirmSecPos", "RmHoldDetl", "FirmRmHoldDetl"}));
}

void TfmMain::FirmSecAccountPosUpdate(QObject* Sender) {
  const TActiveWindowFacts& facts = ActiveWindowFacts(*this);
  // The current row in a suitable window is not enough: the firm must also be a counterparty,
  // either selected or on the current row. SecAccountPosUpdate above has the same windows without
  // that last condition.
  EnableWhen(Sender, facts.Current && IsOneOf(facts.Code, {"SecPos", "FirmSecPos", "RmHoldDetl", "FirmRmHoldDetl"}) &&
                         (IsCounterpartyFirmSelected(facts.Browser) || IsCounterpartyFirmRow(facts.Browser)));
}

// EditQuote and WdQuote: a quote still offered.
void TfmMain::EditQuoteUpdate(QObject* Sender) {
  const TActiveWindowFacts& facts = ActiveWindowFacts(*this);
  // The status is read last, after the window code has shown that the table is one of quotes. The
  // methods of ordinary and external REPO quotes both qualify.
  EnableWhen(Sender, facts.SingleRow() && IsQuotesWindow(facts.Code) && facts.OffersAny(omQuotes | omExtRepoQuotes) &&
                         RowText(facts.Current, "STATUS") == QLatin1String("O"));
}

// WdQuotesCondition, WdOwnQuotes, WdAllQuotes; the condition also from the quote books.
void TfmMain::WdAllQuotesUpdate(QObject* Sender) {
  // Uses the wider search for the active code, so an entry can also be enabled where no browser is
  // active but another context is. The sender's name extends the condition entry alone to the
  // quote books.
  const QString code = ActiveCode(*this);
  EnableWhen(Sender, IsQuotesWindow(code) || (SenderName(Sender) == QLatin1String("WdQuotesCondition") &&
                                              IsOneOf(code, {"Quotebook", "RepoQuotebook"})));
}

// ---- Orders and quotes: copies, edits and withdrawals ----

namespace {

// Always asked, even with confirmations off, and asked twice.
const transactions::TConfirmFlags kAskTwice{transactions::cfForce, transactions::cfConfirm};

// Text confirmed for Transaction with Params, then Transaction sent with them.
void ConfirmAndSend(TfmMain& Window, const QString& Text, const QString& Transaction, table::TVyxParams* Params,
                    transactions::TConfirmFlags Flags = {}) {
  // An empty set takes the place of a missing one in both the question and the transaction. The
  // callers that withdraw everything depend on this: they pass null on purpose, and the
  // transaction then goes out without any condition. For the one-row case, where missing
  // parameters must stop the call, use ConfirmAndRun.
  table::TVyxParams none;
  table::TVyxParams* params = Params ? Params : &none;
  if (!transactions::ConfirmTransactionOk(&Window, Text, Transaction, params, Flags)) return;
  Window.ExecuteNoUI(Transaction, params);
}

QString TextOf(const char* Key) { return foundation::ConstText(QString::fromLatin1(Key)); }

}  // namespace

void TfmMain::CopyOrderExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::TVyxParams* params = Context ? Context->GetParams() : nullptr;
  // The host action is offered the copy first, with its parameters as they stand. The netting firm
  // is filled in just when no module has taken it.
  if (!params || ExecuteHostAction(QStringLiteral("OrderCopy"), params)) return;
  // A copy is a new order: while netting, it goes in the netting firm's name.
  admin::TdlgLiquidationNetting::UpdateParams(params);
  ShowOrderDialog(params, transactions::dmEnter);
}

// A quote has neither order bit: the completion reopens it in the quote dialog.
void TfmMain::EditQuoteExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::TVyxParams* params = Context ? Context->GetParams() : nullptr;
  if (!params) return;
  // Shares its completion with EditOrderExecute, so a change to OrderEditWithdrawn affects quotes
  // as well as orders. The quote is withdrawn without a question.
  ExecuteNoUI(QStringLiteral("WD_QUOTE_BY_NUMBER"), params,
              connection::TZarelJobDoneEvent(this, &TfmMain::OrderEditWithdrawn));
}

// One order from an orders window; a security's orders only when chosen
// from a menu or button, never by the key meant for one order.
void TfmMain::WdOrdersExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  const QString code = ActiveCode(*this);
  if (code.isEmpty()) return;
  table::TVyxParams* params = Context ? Context->GetParams() : nullptr;
  // Handled before the shortcut test below, so the key still withdraws a single order here. The
  // order's number is put into the question, and the transaction goes by number.
  if (IsOrdersWindow(code)) {
    const QString number = params ? rtl::VarToStr(params->Get(QStringLiteral("ORDERNO"))).trimmed() : QString();
    ConfirmAndSend(*this, rtl::Format(TextOf("ConfirmWdOrder"), number), QStringLiteral("WD_ORDER_BY_NUMBER"), params);
    return;
  }
  // From here on a whole security's orders are meant, and a key press ends the handler without a
  // message.
  if (StartedByShortCut()) return;
  ConfirmAndSend(*this, TextOf("ConfirmWdSecOrders"), QStringLiteral("WD_ORDERS"), params);
}

void TfmMain::WdOrdersOwnExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  // Sends the same WD_ORDERS as the wider withdrawals; the parameters from the context are what
  // limits it to own orders, and they are shown in the question.
  ConfirmAndSend(*this, TextOf("ConfirmWdOwnOrders"), QStringLiteral("WD_ORDERS"),
                 Context ? Context->GetParams() : nullptr);
}

void TfmMain::WdOrdersAllExecute(QObject*, const rtl::Ref<table::IVyxContext>&) {
  // The context is ignored and null is passed, so no row narrows the withdrawal. The second
  // question is asked of every user, while WdAllQuotesExecute below asks it of members of the
  // withdraw-all group alone.
  ConfirmAndSend(*this, TextOf(IsWdAllMember() ? "ConfirmWdAllHBOrders" : "ConfirmWdAllOrders"),
                 QStringLiteral("WD_ORDERS"), nullptr, kAskTwice);
}

void TfmMain::WdQuoteExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::TVyxParams* params = Context ? Context->GetParams() : nullptr;
  const QString number = params ? rtl::VarToStr(params->Get(QStringLiteral("QUOTENO"))).trimmed() : QString();
  ConfirmAndSend(*this, rtl::Format(TextOf("ConfirmWdQuote"), number), QStringLiteral("WD_QUOTE_BY_NUMBER"), params);
}

void TfmMain::WdOwnQuotesExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  ConfirmAndSend(*this, TextOf("ConfirmWdOwnQuotes"), QStringLiteral("WD_QUOTE"),
                 Context ? Context->GetParams() : nullptr);
}

void TfmMain::WdAllQuotesExecute(QObject*, const rtl::Ref<table::IVyxContext>&) {
  const bool member = IsWdAllMember();
  // Null parameters again mean no condition. For users outside the group the normal confirmation
  // rules apply, as the flag set is empty.
  ConfirmAndSend(*this, TextOf(member ? "ConfirmWdAllHBQuotes" : "ConfirmWdAllQuotes"), QStringLiteral("WD_QUOTE"),
                 nullptr, member ? kAskTwice : transactions::TConfirmFlags{});
}

// ---- Transfers, over-the-counter trades and quotes ----

void TfmMain::ExtTradeWDExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::TVyxParams* params = Context ? Context->GetParams() : nullptr;
  const QString number = params ? rtl::VarToStr(params->Get(QStringLiteral("TRADENO"))).trimmed() : QString();
  // Goes through ConfirmAndRun, so without parameters the call ends before any question. The
  // parameters are not listed in the question, as the trade number already names the trade.
  ConfirmAndRun(*this, rtl::Format(TextOf("ConfirmWdExtTrade"), number), QStringLiteral("WD_EXT_TRADE"), params,
                false);
}

void TfmMain::SecTransferWdExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  ConfirmAndRun(*this, DealNoPrompt("ConfirmSecTransferWd", Context ? Context->GetParams() : nullptr),
                QStringLiteral("WD_TRANSFER"), Context ? Context->GetParams() : nullptr, false);
}

void TfmMain::TransferInfoExecute(QObject*, const rtl::Ref<table::IVyxContext>&) {
  table::IVyxBrowser* browser = ActiveBrowser();
  if (table::TVyxRecord* row = browser ? browser->GetCurrent() : nullptr) elements::ShowTransferInfo(this, row);
}

// A copy of one leg of a complex transfer: another member's counterpart
// takes the complex form, the own firm the plain one.
void TfmMain::SecTransferComplexCopyExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::TVyxParams* params = Context ? Context->GetParams() : nullptr;
  connection::TIvraManager* session = IvraManagerObject();
  const QString cpFirm = params ? rtl::VarToStr(params->Get(QStringLiteral("CPFIRMID"))).trimmed() : QString();
  // Without a session the own firm is unknown and the counterparty counts as another member, which
  // leads to the complex form. Both codes are trimmed before they are compared.
  const bool other = !session || cpFirm != session->FirmID().trimmed();
  const bool money = params && GetInstrumentType(params) == kMoneyInstrument;
  // Two questions give four dialogs. A money leg whose CPFIRMID equals the own firm opens
  // TdlgTransMoneyTransferA; the same leg with another firm opens TdlgTransMoneyTransferComplex.
  // Securities follow the same pattern with the two Chpo forms.
  const char* dialog = money ? (other ? "TdlgTransMoneyTransferComplex" : "TdlgTransMoneyTransferA")
                             : (other ? "TdlgTransSecTransferChpoComplex" : "TdlgTransSecTransferChpoA");
  OpenTransferDialog(*this, dialog, Context);
}

// The quote dialog is chosen by the board's methods.
void TfmMain::CopyQuoteExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  // Without parameters nothing opens. CopyQuotePrepare has its counterpart in this step: it trims
  // the REPO fields that this dialog would otherwise be offered.
  if (table::TVyxParams* params = Context ? Context->GetParams() : nullptr) ShowOrderDialog(params, transactions::dmEnter);
}

// ---- Transfers, over-the-counter trades, quotes and packets: entries enabled ----

void TfmMain::SecTransferSecUpdate(QObject* Sender) {
  table::IVyxBrowser* browser = ActiveBrowser();
  // The same window object seen through its other interface, which the found-security test needs.
  // The cast gives null when there is no browser or the window does not have that interface, and
  // the entry is then off.
  auto* display = dynamic_cast<table::IVyxDisplay*>(browser);
  EnableWhen(Sender, display && IsSecuritiesWindow(ActiveWindowCode(browser)) && OneFoundSecurity(*this, display) &&
                         HasAnyOrderMethod(browser, omTransfers));
}

void TfmMain::SecTransferChpoSecUpdate(QObject* Sender) {
  table::IVyxBrowser* browser = ActiveBrowser();
  auto* display = dynamic_cast<table::IVyxDisplay*>(browser);
  const QString code = ActiveWindowCode(browser);
  // Two independent ways in. A securities window must offer one security that is not money, on a
  // board with transfers; a position window needs just a single row, since its rows already are
  // holdings.
  EnableWhen(Sender, (display && IsSecuritiesWindow(code) && OneFoundSecurity(*this, display) &&
                      GetInstrumentType(display) != kMoneyInstrument && HasAnyOrderMethod(browser, omTransfers)) ||
                         (IsOneOf(code, {"SecAccountPos", "SecAccountPosAll", "RmHoldDetl"}) && SingleRowContext(browser)));
}

void TfmMain::MoneyTransferSecUpdate(QObject* Sender) {
  table::IVyxBrowser* browser = ActiveBrowser();
  auto* display = dynamic_cast<table::IVyxDisplay*>(browser);
  const QString code = ActiveWindowCode(browser);
  // The money counterpart of the entry above: the instrument must be money instead of must not be,
  // and RmPosn takes the place of the holdings windows. FoundSecurities is not accepted here.
  EnableWhen(Sender, (display && code == QLatin1String("Secs") && GetInstrumentType(display) == kMoneyInstrument &&
                      HasAnyOrderMethod(browser, omTransfers)) ||
                         (code == QLatin1String("RmPosn") && SingleRowContext(browser)));
}

void TfmMain::SecTransferWdUpdate(QObject* Sender) {
  table::IVyxBrowser* browser = ActiveBrowser();
  // The row is read after the single-row test has shown that it exists, and O is the one status in
  // which a transfer can still be taken back.
  EnableWhen(Sender, SingleRowContext(browser) && ActiveWindowCode(browser) == QLatin1String("TransferOrders") &&
                         CellIs(browser->GetCurrent(), "STATUS", "O"));
}

void TfmMain::SecTransferComplexCopyUpdate(QObject* Sender) {
  table::IVyxBrowser* browser = ActiveBrowser();
  EnableWhen(Sender, SingleRowContext(browser) && ActiveWindowCode(browser) == QLatin1String("TransferOrders") &&
                         HasAnyOrderMethod(browser, omTransfers));
}

void TfmMain::TransferInfoUpdate(QObject* Sender) {
  table::IVyxBrowser* browser = ActiveBrowser();
  table::TVyxRecord* row = browser ? browser->GetCurrent() : nullptr;
  // The table must have a TRANINFO column, as there would be nothing to show without it.
  // Dereferencing the row is allowed because SingleRowContext has already proved that it is not
  // null.
  EnableWhen(Sender, SingleRowContext(browser) && IsOneOf(ActiveWindowCode(browser), {"TransferOrders", "Transfers"}) &&
                         row->Table()->Columns()->Find(QStringLiteral("TRANINFO")));
}

void TfmMain::QuoteFromBookUpdate(QObject* Sender) {
  table::IVyxDisplay* display = ActiveDisplay();
  const QString code = ActiveCode(*this);
  // The quote book is accepted by its code, but a securities window also needs one found security
  // and a board with quotes. ExtRepoQuoteFromBookUpdate below follows the same pattern for
  // external REPO quotes and their book.
  EnableWhen(Sender, display && (code == QLatin1String("Quotebook") ||
                                 (IsSecuritiesWindow(code) && OneFoundSecurity(*this, display) &&
                                  HasAnyOrderMethod(display, omQuotes))));
}

void TfmMain::ExtRepoQuoteFromBookUpdate(QObject* Sender) {
  table::IVyxDisplay* display = ActiveDisplay();
  const QString code = ActiveCode(*this);
  EnableWhen(Sender, display && (code == QLatin1String("RepoQuotebook") ||
                                 (IsSecuritiesWindow(code) && OneFoundSecurity(*this, display) &&
                                  HasAnyOrderMethod(display, omExtRepoQuotes))));
}

void TfmMain::CopyQuoteUpdate(QObject* Sender) {
  table::IVyxBrowser* browser = ActiveBrowser();
  // Looks at the window, the single row and the board, but not at the status: a quote no longer
  // offered can still be copied, while EditQuoteUpdate above requires status O.
  EnableWhen(Sender, SingleRowContext(browser) && IsQuotesWindow(ActiveWindowCode(browser)) &&
                         HasAnyOrderMethod(browser, omQuotes | omExtRepoQuotes));
}

// Only an own quote of the book is withdrawn from it.
void TfmMain::WdQuoteQBUpdate(QObject* Sender) {
  table::IVyxBrowser* browser = ActiveBrowser();
  // The code match comes first and guarantees a browser. The row itself may still be missing, and
  // IsOwnFirmRow then answers false.
  EnableWhen(Sender, IsOneOf(ActiveWindowCode(browser), {"Quotebook", "RepoQuotebook"}) &&
                         IsOwnFirmRow(*this, browser->GetCurrent()));
}

void TfmMain::ListOrderRefsUpdate(QObject* Sender) {
  table::IVyxBrowser* browser = ActiveBrowser();
  EnableWhen(Sender, SingleRowContext(browser) && IsOrdersWindow(ActiveWindowCode(browser)) &&
                         GetInstrumentType(browser->GetCurrent()) == u'L');
}

// A CCP REPO order from a security, a book or a running auction of the money
// market (a treasury firm places none there).
void TfmMain::CcpRepoOrderFromToolbarUpdate(QObject* Sender) {
  table::IVyxBrowser* browser = ActiveBrowser();
  auto* display = dynamic_cast<table::IVyxDisplay*>(browser);
  const QString code = ActiveWindowCode(browser);
  // The status and treasury conditions apply to the money-market auction window alone; a treasury
  // firm is not kept out of the other windows here.
  const bool window =
      IsOneOf(code, {"Secs", "FoundSecurities", "Orderbook", "OrderbookEQ", "Baskets"}) ||
      (code == QLatin1String("AuctStatsMoneyMarket") && CellIs(browser->GetCurrent(), "STATUS", "A") && !IsKazna());
  // Two separate calls, because the board must have both methods; one call with a joined mask
  // would be satisfied by either. The primary security is excluded as in OrderFromToolbarUpdate.
  EnableWhen(Sender, window && display && OneFoundSecurity(*this, display) && HasAnyOrderMethod(browser, omOrders) &&
                         HasAnyOrderMethod(browser, omCcpRepoOrders) && !IsPrimarySecurity(FindSecurity(browser)));
}

void TfmMain::CcpRepoListOrderFromToolbarUpdate(QObject* Sender) {
  table::IVyxBrowser* browser = ActiveBrowser();
  // The row's security type L is what sets the list entry apart from the one above; the board
  // needs the same two methods.
  EnableWhen(Sender, IsOneOf(ActiveWindowCode(browser), {"Secs", "Baskets"}) && HasAnyOrderMethod(browser, omOrders) &&
                         HasAnyOrderMethod(browser, omCcpRepoOrders) && CellIs(browser->GetCurrent(), "SECTYPE", "L"));
}

void TfmMain::PrimaryDistUpdate(QObject* Sender) {
  const TBookWindowFacts facts = BookWindowFacts();
  table::IVyxBrowser* browser = ActiveBrowser();
  const bool window = facts.MarketMaker || IsSecuritiesWindow(facts.Code) || IsOrderBook(facts.Code);
  // The mirror of OrderFromToolbarUpdate: a primary security is required here and refused there.
  // The windows are the same except for the auctions, which do not count here.
  EnableWhen(Sender, window && facts.OneSecurityRow && (facts.Methods & omOrders) &&
                         IsPrimarySecurity(browser ? FindSecurity(browser) : nullptr));
}

// The lists whose rows make order packets; any other window when a feature
// module saves its rows.
void TfmMain::SaveToPacketUpdate(QObject* Sender) {
  table::IVyxBrowser* browser = ActiveBrowser();
  // Without selected rows the answer is settled at once and the feature modules are not asked.
  if (!AnyRowSelected(browser)) return EnableWhen(Sender, false);
  // The modules are asked just when the window is not one of the listed ones, as the first true
  // side ends the test.
  EnableWhen(Sender, IsOneOf(ActiveWindowCode(browser), {"Orders", "SecOrders", "SentNegdeals", "Negdeals", "ExtTrades",
                                                         "TransferOrders", "SentQuotes", "Quotes"}) ||
                         HostActionEnabled(QStringLiteral("SavePacket")));
}

}  // namespace edition
