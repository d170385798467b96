// The deposit module's services to the dialogs and the quotes module (dialogs,
// transactions, loads, validation, suitable boards, the deposit tests), the
// user's roles and the access verdict, and the catalogue's handlers.
#include <QLoggingCategory>
#include <QMenu>

#include "connection/session/client.h"
#include "connection/session/client_factory.h"
#include "connection/session/facade.h"
#include "controls/actions/display_actions.h"
#include "forms/base_form.h"
#include "forms/task_dialog.h"
#include "foundation/application/broadcasts.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/description/security_math.h"
#include "marketdata/reference/accessors.h"
#include "quotes/deposit_dialogs.h"
#include "quotes/deposit_module.h"
#include "rtl/format.h"
#include "shell/desktop_manager.h"
#include "shell/main_window.h"
#include "table/grid_bookmarks.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view_storage.h"
#include "table/view.h"
#include "table/view_filter.h"
#include "table_actions/context.h"
#include "transactions/engine_dialog.h"
#include "transactions/security_frame.h"
#include "transactions/transaction_dialog.h"
#include "transactions/validation_manager.h"

namespace quotes {

Q_DECLARE_LOGGING_CATEGORY(lcDeposit)

namespace {

QString ActText(const char* Text) { return QString::fromLatin1(Text); }

// An empty string still counts as a value here: nothing but an unset or a null Variant is turned
// away.
bool HoldsValue(const rtl::Variant& Value) { return !Value.IsEmpty() && !Value.IsNull(); }

// A missing parameter list and a missing name give the same default-made Variant, so callers pass
// the result straight to HoldsValue or ToString without a lookup of their own.
rtl::Variant ParamValue(const table::TVyxParams* Params, const char* Name) {
  const table::TVyxParam* param = Params ? Params->Find(ActText(Name)) : nullptr;
  return param ? param->Value() : rtl::Variant();
}

// A null row answers false, so a true result also proves that Row may be dereferenced. Several
// callers below rely on this instead of testing the row themselves.
bool HasColumn(table::TVyxRecord* Row, const char* Name) { return Row && Row->Table()->Columns()->Find(ActText(Name)); }

}  // namespace

// ---- Dialogs, transactions and loads ----

int TmdlDeposit::ShowDialog(QObject* AOwner, const QString& ADialogClass, table::TVyxParams* AParams,
                            transactions::TDialogMode AMode, const QString& aConfirmMessage,
                            const QString& aTransactionName, int aHelpContext) {
  // An empty or unregistered dialog class is reported as having no suitable boards. This comes
  // before the connection test, so that message wins even when there is no connection.
  if (ADialogClass.isEmpty() || !transactions::FindTransactionDialogClass(ADialogClass)) {
    transactions::TfrmTransElemSec::NoSuitableBoardsError();
    return forms::mrCancel;
  }
  // The result is mrCancel here too, so a caller cannot tell a lost connection from a user who
  // closed the dialog.
  if (!fConnected) {
    NotConnectedError();
    return forms::mrCancel;
  }
  shell::TfmBaseMain* main = MainWindow();
  transactions::TdlgBaseHB* dialog =
      transactions::CreateHBDialog(ADialogClass, AOwner, fManager, fManager ? fManager->MainStore() : nullptr,
                                   main ? main->ValueSets() : nullptr, AMode, table::mktAnything);
  // An empty text or a help context of -1 means that the dialog keeps what it set up for itself.
  if (!aConfirmMessage.isEmpty()) dialog->SetConfirmMessage(aConfirmMessage);
  if (!aTransactionName.isEmpty()) dialog->SetTransactionName(aTransactionName);
  if (aHelpContext != -1) dialog->SetHelpContext(aHelpContext);
  // AParams can be null at this point: the menu handlers pass null when they are run without a
  // context.
  dialog->RestoreParams(AParams);
  return dialog->ShowModal();
}

// Finds the session whose client is this module's own, compared by pointer. Null means that there
// is no such session, and Execute then falls back to the facade.
connection::IIvraExecutor* TmdlDeposit::AuxExecutor() const {
  if (!fManager) return nullptr;
  for (const auto& session : fManager->Coordinator().Sessions())
    if (session->Client() == fClient.get()) return session->Executor();
  return nullptr;
}

// Sends the transaction through the module's own session when that session's interface lists it,
// and through the facade otherwise.
void TmdlDeposit::Execute(const QString& aTransName, const table::TVyxParams* aParams,
                          const connection::TZarelJobDoneEvent& aOnDone) {
  connection::TZarelJobFlags flags;
  // The flag goes along with a callback; without one the flags stay empty.
  if (aOnDone) flags.Include(connection::mjfEmergentRefresh);
  marketdata::TZarelIface* aux = fClient && fManager ? fManager->ClientFactory().Market(*fClient) : nullptr;
  marketdata::TZarelMessage* known = aux ? aux->Transactions()->FindMessage(aTransName) : nullptr;
  // The name is compared again after the lookup, so a message that FindMessage returned under
  // another spelling does not divert the transaction.
  if (known && known->Name() == aTransName) {
    // A known message without an executor is not an error: control drops out of both conditions
    // and the facade gets the transaction.
    if (connection::IIvraExecutor* executor = AuxExecutor()) {
      executor->Execute(aTransName, aParams, aOnDone, 0, flags, nullptr);
      return;
    }
  }
  VYX_ASSERT(fManager, "The deposit module has no facade");
  fManager->Execute(aTransName, aParams, aOnDone, 0, flags, nullptr);
}

// The name passes through AuxTableName before the facade sees it, so callers use the plain table
// name. The result is the facade's own, handed back unchanged.
intptr_t TmdlDeposit::LoadTable(const QString& aTableName, const table::TVyxParams* aParams, bool aComplete,
                                marketdata::TZarelJobDoneEvent aOnDone, marketdata::TTableLoadType aLoadType) {
  VYX_ASSERT(fManager, "The deposit module has no facade");
  return fManager->LoadTable(AuxTableName(aTableName), aParams, aComplete, std::move(aOnDone), aLoadType, 0);
}

// Maps the name the same way as LoadTable, so both calls reach the same table for one name. The
// target view goes to the facade as given.
void TmdlDeposit::LoadTableAndRefresh(const QString& aTableName, const table::TVyxParams* aParams, bool aComplete,
                                      table::TVyxView* aTargetView) {
  VYX_ASSERT(fManager, "The deposit module has no facade");
  fManager->LoadTableAndRefresh(AuxTableName(aTableName), aParams, aComplete, aTargetView);
}

// Validation works on a copy, so whatever it does to the parameters does not reach the caller's
// list. A null list is validated as an empty one, and any answer other than mrYes, or a missing
// facade, counts as a refusal.
bool TmdlDeposit::ValidateTransaction(QWidget* APopupParent, const QString& Name, table::TVyxParams* Params) {
  if (!fManager) return false;
  table::TVyxParams copy;
  if (Params) copy.Assign(Params);
  return fManager->ValidateTransaction(APopupParent, Name, &copy, transactions::tvmBatch, false) == forms::mrYes;
}

// This just informs the user and returns nothing, so the caller has to stop by itself afterwards,
// as ShowDialog does.
void TmdlDeposit::NotConnectedError() {
  forms::TaskMessageDlg(sConnectionDrop, forms::mtInformation, {forms::mrClose}, 0, forms::mrClose, nullptr, QString());
}

// ---- Suitable boards ----

table::TVyxView* TmdlDeposit::GetSuitableBoards(const rtl::Variant& SecCode, const QString& CurrencyID,
                                                std::unique_ptr<table::TParamsFilter>& Filter) {
  // The old filter is dropped first, so the caller is not left with one that belongs to an earlier
  // view. The storage's view tests rows through a raw pointer to the new filter: the caller must
  // keep Filter alive for as long as the view.
  Filter.reset();
  return fStorage ? fStorage->SuitableBoards(SecCode, rtl::Variant(CurrencyID), Filter) : nullptr;
}

table::TVyxView* TmdlDeposit::GetSuitableBoards(table::TVyxRecord* DepositRow,
                                                std::unique_ptr<table::TParamsFilter>& Filter) {
  // Without a row the filter is cleared as well, which keeps the rule that a null view comes with
  // a null filter.
  if (!DepositRow) {
    Filter.reset();
    return nullptr;
  }
  return GetSuitableBoards(DepositRow->GetDataN(ActText("SECCODE")), DepositRow->GetDataN(ActText("CURRENCYID")).ToString(),
                           Filter);
}

// Builds the right-hand part of a menu caption; Qt shows the text after a tab in the menu's
// shortcut column. If the columns format the amount as 100 and the rate as 7.5, the result is a
// tab followed by "100   7.5%".
QString TmdlDeposit::OfferText(table::TVyxRecord* Row) {
  if (!HasColumn(Row, "OFFER") || !HasColumn(Row, "OFFERAMOUNT")) return QString();
  table::TVyxColumn* offer = Row->Table()->Columns()->Find(ActText("OFFER"));
  table::TVyxColumn* amount = Row->Table()->Columns()->Find(ActText("OFFERAMOUNT"));
  // One null value suppresses the whole text, so the menu does not show an amount without its rate
  // or the reverse.
  if (Row->GetIsNullC(offer) || Row->GetIsNullC(amount)) return QString();
  return rtl::Format("\t%s   %s%%", Row->Format(amount), Row->Format(offer));
}

// Rebuilds the menu from scratch each time. It is cleared before the row is tested, so a missing
// row leaves an empty menu and not the boards of the previous deposit.
void TmdlDeposit::UpdateBoardsMenu(table::TVyxRecord* DepositRow, QMenu* Menu) {
  if (!Menu) return;
  Menu->clear();
  if (!DepositRow) return;
  // The filter is declared before the view because locals are destroyed in reverse order: the
  // view, whose row test points into the filter, has to go first.
  std::unique_ptr<table::TParamsFilter> filter;
  table::VyxPtr<table::TVyxView> boards(GetSuitableBoards(DepositRow, filter));
  if (!boards) return;
  // The term name may be missing from the table; the caption is then the offer text alone.
  table::TVyxColumn* termName = boards->Table()->Columns()->Find(ActText("REPOTERMNAME"));
  for (int i = 0; i < boards->Records()->Count(); ++i) {
    table::TVyxRecord* row = boards->Records()->GetItem(i);
    const QString caption = (termName ? row->GetDataC(termName).ToString() : QString()) + OfferText(row);
    QAction* item = Menu->addAction(caption);
    const rtl::Variant board = row->GetDataN(ActText("SECBOARD"));
    const rtl::Variant code = row->GetDataN(ActText("SECCODE"));
    // The view is released when this method returns, so the click handler holds the table instead.
    // The table therefore has to outlive the menu items.
    table::TVyxTable* table = boards->Table();
    // The item keeps the row by its key: the row may be gone when it is clicked.
    connect(item, &QAction::triggered, this, [this, table, board, code] {
      // The table is scanned anew at the click and the first row with both key values wins. If the
      // row has gone in the meantime, the click does nothing.
      for (int r = 0; r < table->Records()->Count(); ++r) {
        table::TVyxRecord* candidate = table->Records()->GetRecord(r);
        if (candidate->GetDataN(ActText("SECBOARD")) == board && candidate->GetDataN(ActText("SECCODE")) == code) {
          BoardItemClick(candidate);
          return;
        }
      }
    });
  }
}

// Opens the order book for one board by reusing the DepOrderbook action: its parameters are
// copied, three of them are replaced from the row, and the action is run with the result.
void TmdlDeposit::BoardItemClick(table::TVyxRecord* Row) {
  controls::TVyxContextAction* orderbook = Action(ActText("DepOrderbook"));
  if (!orderbook || !Row) return;
  table::TVyxParams params;
  // Starting from the action's own parameters keeps those that the three lines below do not name.
  params.Assign(orderbook->Params());
  table::TVyxParam* board = params.Put(ActText("SECBOARD"), Row->GetDataN(ActText("SECBOARD")));
  // The board gets its two options explicitly, while the code and the currency have theirs
  // cleared, so options carried over in the copy do not survive for these three names.
  table::TVyxParamOptions boardOptions;
  boardOptions.Include(table::poStorable);
  boardOptions.Include(table::poNoCompare);
  board->SetOptions(boardOptions);
  params.Put(ActText("SECCODE"), Row->GetDataN(ActText("SECCODE")))->SetOptions({});
  params.Put(ActText("CURRENCYID"), Row->GetDataN(ActText("CURRENCYID")))->SetOptions({});
  // The parameters must be set before Execute, or the action would run with those of its last use.
  orderbook->SetParams(&params);
  orderbook->Execute();
}

// ---- Deposit accounts and orders ----

bool TmdlDeposit::IsDepositAccount(table::TVyxRecord* TrdAccRow) const {
  // Needs the market's account type reference to decide. While the facade, the market or that
  // reference is absent, no account counts as a deposit account.
  marketdata::TZarelIface* market = fManager ? fManager->Market() : nullptr;
  if (!TrdAccRow || !market || !market->TrdAccTypes()) return false;
  return market->TrdAccTypes()->IsDepositAccount(TrdAccRow, TrdAccRow->Table()->Columns()->Find(ActText("TRDACCTYPE")));
}

// Looks the account up in TRDACC by account and firm, in that key order. Both parts must hold a
// value, and an account that is not found reaches the row overload as null, which answers false.
bool TmdlDeposit::IsDepositAccount(const rtl::Variant& Account, const rtl::Variant& FirmID) const {
  table::TVyxStore* main = fManager ? fManager->MainStore() : nullptr;
  table::TVyxTable* accounts = main ? main->Tables()->FindTable(ActText("TRDACC")) : nullptr;
  if (!accounts || !HoldsValue(Account) || !HoldsValue(FirmID)) return false;
  return IsDepositAccount(accounts->Records()->Find({Account, FirmID}));
}

// An order is a deposit order when it buys, refers to a deposit through SYSTEMREF and uses a
// deposit account. In parameters the firm is TRDACCFIRMID, and a BUYSELL text that merely begins
// with B is enough.
bool TmdlDeposit::IsDepositOrder(table::TVyxParams* Params) const {
  if (!Params) return false;
  return ParamValue(Params, "BUYSELL").ToString().startsWith(u'B') && HoldsValue(ParamValue(Params, "SYSTEMREF")) &&
         IsDepositAccount(ParamValue(Params, "ACCOUNT"), ParamValue(Params, "TRDACCFIRMID"));
}

// The same decision for a table row, where the firm is in FIRMID and BUYSELL must be exactly B.
// All four columns are checked first, so rows of unrelated tables, and a null row, are turned away
// before any value is read.
bool TmdlDeposit::IsDepositOrder(table::TVyxRecord* Row) const {
  for (const char* column : {"SYSTEMREF", "ACCOUNT", "FIRMID", "BUYSELL"})
    if (!HasColumn(Row, column)) return false;
  return Row->GetDataN(ActText("BUYSELL")).ToString() == QLatin1String("B") && !Row->GetDataN(ActText("SYSTEMREF")).IsNull() &&
         IsDepositAccount(Row->GetDataN(ActText("ACCOUNT")), Row->GetDataN(ActText("FIRMID")));
}

// ---- Roles and access ----

controls::TVyxActionRoles TmdlDeposit::UserRoleSet(const QString& RoleName) {
  // The last role name and its set are remembered. An unknown name is remembered too, with an
  // empty set, so repeated updates of the actions do not search the table again.
  if (RoleName == fCachedRoleStr) return fCachedRole;
  fCachedRoleStr = RoleName;
  struct TRoleName {
    const char* Name;
    controls::TVyxActionRole Role;
  };
  // Names are matched with case. RegRorede and ObserverExch lead to the same role, so nothing
  // downstream can tell them apart.
  static const TRoleName kRoles[] = {
      {"TechAdmin", controls::apTechAdmin},     {"Rorede", controls::apRorede},
      {"ClearAdmin", controls::apClearingAdmin}, {"RegRorede", controls::apRegRorede},
      {"ObserverExch", controls::apRegRorede},  {"CentralBank", controls::apCentralBank},
      {"FirmManager", controls::apFirmManager}, {"Trader", controls::apTrader},
      {"Investor", controls::apInvestor}};
  // Emptied before the search, or an unknown role would inherit the set of the role asked about
  // before it.
  fCachedRole = {};
  for (const TRoleName& known : kRoles)
    if (RoleName == QLatin1String(known.Name)) {
      fCachedRole.Include(known.Role);
      return fCachedRole;
    }
  // A role the module does not know gets none of its roles: counting an
  // unknown administrator as a market supervisor would open the exchange's
  // actions to whoever the role file names so.
  if (!RoleName.isEmpty() && !fUnknownRoles.contains(RoleName)) {
    // Kept so that each unknown name is logged once, even when the cache has moved on to another
    // role in between.
    fUnknownRoles << RoleName;
    qCWarning(lcDeposit).noquote() << "The role" << RoleName << "has no deposit-service roles";
  }
  return fCachedRole;
}

// Judged by fUserRole and not by the cached set, which belongs to whatever role name was asked
// about last. The clearing administrator and the central bank do not count as exchange roles here.
bool TmdlDeposit::IsExchangeRole() const {
  return fUserRole.Contains(controls::apTechAdmin) || fUserRole.Contains(controls::apRorede) ||
         fUserRole.Contains(controls::apRegRorede);
}

// An action has to pass two gates: the client must be configured, and the role must share at least
// one role with the action. The first gate is lifted while a desktop is loading; the second holds
// even then.
bool TmdlDeposit::ActionAllowed(QAction* Action, const QString& RoleName) {
  shell::TfmBaseMain* main = MainWindow();
  const bool loading = main && main->MDIManager() && main->MDIManager()->Status() == shell::mdiLoading;
  if (!loading && !ClientConfigured()) return false;
  // A plain QAction, or a context action without roles, is open to every role.
  if (auto* context = qobject_cast<controls::TVyxContextAction*>(Action)) {
    const controls::TVyxActionRoles roles = context->Roles();
    if (!roles.IsEmpty() && !roles.Intersects(UserRoleSet(RoleName))) return false;
  }
  // Allowed only because a desktop is loading: decided again once it has loaded.
  if (loading && !ClientConfigured() && !fAllowedWhileLoading.contains(Action)) fAllowedWhileLoading << Action;
  return true;
}

// Does nothing until an action was let through during loading and the loading has ended, so it may
// be called at any time.
void TmdlDeposit::RecheckAllowedAfterLoad() {
  if (fAllowedWhileLoading.isEmpty()) return;
  shell::TfmBaseMain* main = MainWindow();
  if (main && main->MDIManager() && main->MDIManager()->Status() == shell::mdiLoading) return;
  // The list is taken out and emptied before the loop because ActionAllowed can append to the same
  // member while the loop runs.
  const QList<QPointer<QAction>> pending = std::exchange(fAllowedWhileLoading, {});
  const QString role = foundation::AccessManager().UserRoleSafe();
  // An action destroyed since it was noted leaves a null QPointer and is skipped.
  for (const QPointer<QAction>& action : pending)
    if (action) foundation::AccessManager().UpdateAccessible(action, ActionAllowed(action, role));
}

// ---- The active window ----

table::IVyxBrowser* TmdlDeposit::ActiveBrowser() const { return Host() ? Host()->ActiveBrowser() : nullptr; }

// True when the command can only mean the current row: nothing is selected, or the current row is
// the whole selection. Two selected rows, or one that is not the current row, give false.
bool TmdlDeposit::OneCurrentRow(table::IVyxBrowser* Browser) const {
  table::TVyxRecord* current = Browser ? Browser->GetCurrent() : nullptr;
  if (!current) return false;
  table::TVyxGridBookmarks* selection = Browser->GetSelection();
  return !selection || selection->Count() == 0 || (selection->Count() == 1 && selection->Contains(current));
}

// Without an active window or context the code is empty. The Ref keeps the context alive while its
// code is read.
QString TmdlDeposit::ActiveCode() const {
  table::IVyxBrowser* browser = ActiveBrowser();
  const rtl::Ref<table::IVyxContext> context = browser ? browser->GetContext() : nullptr;
  return context ? context->GetCode() : QString();
}

// ---- Handlers ----

void TmdlDeposit::DepDefaultLayoutExecute() { LoadDefaultLayout(true); }

// The order book is offered in the windows of four actions, recognised by comparing the active
// window's code with each action's code without regard to case. An action that does not exist is
// passed over.
void TmdlDeposit::DepOrderbookUpdate(table::TContainedAction* Sender) {
  const QString code = ActiveCode();
  bool enabled = false;
  for (const char* name : {"DepDeposits", "DepDepositDetl", "DepDepositTrades", "DepSecs"})
    if (controls::TVyxContextAction* action = Action(ActText(name)); action && action->Code().compare(code, Qt::CaseInsensitive) == 0)
      enabled = true;
  Sender->setEnabled(enabled && OneCurrentRow(ActiveBrowser()));
}

// Details are offered in the window of the DepDeposits action alone, with one row to take the
// deposit from.
void TmdlDeposit::DepDepositDetlUpdate(table::TContainedAction* Sender) {
  controls::TVyxContextAction* deposits = Action(ActText("DepDeposits"));
  Sender->setEnabled(deposits && deposits->Code().compare(ActiveCode(), Qt::CaseInsensitive) == 0 &&
                     OneCurrentRow(ActiveBrowser()));
}

void TmdlDeposit::DepDepositDetlPrepare(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::TVyxParams* params = Context ? Context->GetParams() : nullptr;
  if (!params) return;
  for (int i = params->Count() - 1; i >= 0; --i) {
    table::TVyxParam* param = params->GetItem(i);
    // An unfilled parameter still holds its own name behind a percent sign: DEPOSITNO with the
    // value "%DEPOSITNO". Any other value was filled and is left alone.
    if (param->Value().ToString() != u'%' + param->Name()) continue;
    // A macro the source row did not fill: no deposit is shown rather than all.
    params->Clear();
    table::TVyxParam* none = params->Add(ActText("DEPOSITNO"), rtl::Variant(int32_t(-1)));
    table::TVyxParamOptions options;
    options.Include(table::poNoCompare);
    none->SetOptions(options);
    // The loop must end here: the list has been cleared and refilled, so the index no longer fits
    // it.
    return;
  }
}

// One current row is enough unless it names a deposit with a floating rate. A row without a
// DEPOSITNO column or value, and a module without storage, leave the action enabled.
void TmdlDeposit::DepOrderEnterCtxUpdate(table::TContainedAction* Sender) {
  table::IVyxBrowser* browser = ActiveBrowser();
  bool enabled = OneCurrentRow(browser);
  if (enabled && fStorage) {
    table::TVyxRecord* row = browser->GetCurrent();
    if (HasColumn(row, "DEPOSITNO") && !row->GetDataN(ActText("DEPOSITNO")).IsNull())
      enabled = !fStorage->FloatingRateDeposit(row->GetDataN(ActText("DEPOSITNO")).ToInt64());
  }
  Sender->setEnabled(enabled);
}

// The action stays disabled unless the whole chain holds: the received deals window, one open sell
// row, its security, the CCP REPO order method and the board's market code. Anything missing on
// the way leaves enabled at false.
void TmdlDeposit::DepNegdealAcceptUpdate(table::TContainedAction* Sender) {
  bool enabled = false;
  table::IVyxBrowser* browser = ActiveBrowser();
  shell::TfmBaseMain* main = MainWindow();
  if (ActiveCode().compare(ActText("ReceivedNegdeals"), Qt::CaseInsensitive) == 0 && OneCurrentRow(browser) && main) {
    table::TVyxRecord* row = browser->GetCurrent();
    // The columns are tested before the values, since GetDataN is asked for them by name. Both
    // letters must match exactly.
    if (HasColumn(row, "BUYSELL") && HasColumn(row, "STATUS") &&
        row->GetDataN(ActText("BUYSELL")).ToString() == QLatin1String("S") &&
        row->GetDataN(ActText("STATUS")).ToString() == QLatin1String("O")) {
      table::TVyxRecord* security = main->FindSecurity(row);
      marketdata::TZarelIface* market = fManager ? fManager->Market() : nullptr;
      if (security && market && market->SecurityArithmetic()) {
        const uint32_t methods = market->SecurityArithmetic()->GetBoardOrderMethods(security, 0);
        table::TVyxTable* boards = market->BoardTable() ? market->BoardTable()->VyxTable() : nullptr;
        // The board comes from the security that was found, not from the deal's row.
        table::TVyxRecord* board =
            boards ? boards->Records()->Find({security->GetDataN(ActText("SECBOARD"))}) : nullptr;
        // HasColumn also covers a board that was not found, so its place before GetDataN matters.
        // The bit test is for any non-zero result.
        enabled = (methods & kCcpRepoNegdealBit) && HasColumn(board, "MARKETCODE") &&
                  board->GetDataN(ActText("MARKETCODE")).ToString() == QLatin1String("GCDP");
      }
    }
  }
  Sender->setEnabled(enabled);
}

// The dialog's result is not used: cancelling and failing to open both just end the command.
void TmdlDeposit::DepOrderEnterExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  ShowDialog(this, kDepositOrderDialog, Context ? Context->GetParams() : nullptr, transactions::dmEnter);
}

void TmdlDeposit::DepNegdealEnterExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  ShowDialog(this, kDepositNegdealDialog, Context ? Context->GetParams() : nullptr, transactions::dmEnter);
}

// The main window gets the first chance to accept the deal. The module's own dialog opens when the
// host action reports that it did not run.
void TmdlDeposit::DepNegdealAcceptExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::TVyxParams* params = Context ? Context->GetParams() : nullptr;
  if (shell::TfmBaseMain* main = MainWindow(); main && main->ExecuteHostAction(ActText("NegdealAccept"), params)) return;
  ShowDialog(this, kDepositNegdealDialog, params, transactions::dmAccept);
}

// Without an active browser the menu keeps its items; with a browser but no current row
// UpdateBoardsMenu empties it.
void TmdlDeposit::miDepOrderbookMenuPopup(QMenu* Sender) {
  table::IVyxBrowser* browser = ActiveBrowser();
  if (!browser) return;
  UpdateBoardsMenu(browser->GetCurrent(), Sender);
}

// ---- The main window's host actions ----

void TmdlDeposit::PrepareCopyParams(table::TVyxParams* Params, bool WithValue) {
  // Changes the caller's list in place, giving the dialog its own names for the order's data: an
  // order with SYSTEMREF 123 gets DEPOSITNO 123. ExecuteAction has already checked through
  // IsDepositOrder that both sources hold values.
  Params->Put(ActText("DEPOSITNO"), ParamValue(Params, "SYSTEMREF"));
  Params->Put(ActText("TRDACCID"), ParamValue(Params, "ACCOUNT"));
  if (!WithValue) return;
  table::IVyxBrowser* browser = ActiveBrowser();
  table::TVyxRecord* row = browser ? browser->GetCurrent() : nullptr;
  // The amount is read from the active window's current row, not from the broadcast, and VALUE
  // stays untouched when that row has no REPOVALUE column.
  if (HasColumn(row, "REPOVALUE")) Params->Put(ActText("VALUE"), row->GetDataN(ActText("REPOVALUE")));
}

// Takes over copying and editing of deposit orders from a broadcast command. A broadcast that is
// already handled is left alone, and setting Handled claims it for this module.
void TmdlDeposit::ExecuteAction(foundation::TExecuteActionBroadcast* Broadcast) {
  if (!Broadcast || Broadcast->Handled) return;
  const QString& command = Broadcast->Command();
  if (table::TVyxParams* params = Broadcast->Params()) {
    struct TRule {
      const char* Command;
      const QString& Dialog;
      bool WithValue;
      transactions::TDialogMode Mode;
    };
    // Editing differs from the two copies in both mode and value: it alone asks PrepareCopyParams
    // for the amount. Dialog is a reference, so the named strings must live as long as this static
    // table.
    static const TRule kRules[] = {{"OrderCopy", kDepositOrderDialog, false, transactions::dmEnter},
                                   {"NegdealCopy", kDepositNegdealDialog, false, transactions::dmEnter},
                                   {"NegdealEdit", kDepositNegdealDialog, true, transactions::dmEdit}};
    for (const TRule& rule : kRules) {
      // An order that is not a deposit order leaves Handled false, so another receiver can still
      // take the command.
      if (command != QLatin1String(rule.Command) || !IsDepositOrder(params)) continue;
      // Set before the modal dialog opens, so the command counts as handled while the dialog is up
      // and also if the user cancels it.
      Broadcast->Handled = true;
      PrepareCopyParams(params, rule.WithValue);
      ShowDialog(this, rule.Dialog, params, rule.Mode);
      return;
    }
    // A broadcast with parameters ends here, so the row test below applies to broadcasts without
    // them.
    return;
  }
  // A deposit order is not saved into an order packet.
  if (command == QLatin1String("SavePacket") && IsDepositOrder(Broadcast->Row())) Broadcast->Handled = true;
}

}  // namespace quotes
