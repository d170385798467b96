/*
 * Prepares parameters for the order, deal and transfer dialogs of the main window and decides
 * which rows and windows offer those actions. Editing starts from a finished withdrawal: the
 * handler takes the job's parameters, offers them to a host action, and then either reloads the
 * order or opens the dialog at once. Reloads are asynchronous, so LoadOneOrder and LoadOneNegdeal
 * only start them, and the matching Loaded method finds the row by its key, completes the
 * parameters and opens the dialog. The predicates read rows and order methods without changing
 * them.
 */
#include "edition/row_dialogs.h"

#include <QAction>
#include <QPointer>

#include "connection/library/jobs.h"
#include "connection/session/facade.h"
#include "connection/session/session_coordinator.h"
#include "controls/actions/context_action.h"
#include "controls/actions/display_actions.h"
#include "edition/edition_main.h"
#include "edition/edition_startup.h"
#include "edition/market_helpers.h"
#include "edition/mm_stats.h"
#include "edition/positions_module.h"
#include "edition/price_limit_dialogs.h"
#include "edition/primary_dist.h"
#include "edition/repo_baskets.h"
#include "edition/repo_iceberg.h"
#include "foundation/rights/access_manager.h"
#include "foundation/tables/param_refs.h"
#include "foundation/text/message_catalogue.h"
#include "forms/task_dialog.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/security_math.h"
#include "marketdata/library/facade_calls.h"
#include "rtl/format.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table_actions/context.h"
#include "transactions/quantity_frames.h"
#include "transactions/transaction_dialog.h"

namespace edition {

namespace {

QString S(const char* Text) { return QString::fromLatin1(Text); }

// Null and empty values both give an empty text, so callers need a single test for either.
QString ParamText(table::TVyxParams* Params, const QString& Name) {
  if (!Params) return QString();
  const rtl::Variant value = Params->Get(Name);
  return value.IsNull() || value.IsEmpty() ? QString() : rtl::VarToStr(value);
}

// A column's text by name; empty without the row or the column.
QString Text(table::TVyxRecord* Row, const QString& Name) {
  table::TVyxColumn* column = Row ? Row->Table()->Columns()->Find(Name) : nullptr;
  return column ? table::AsString(Row, column) : QString();
}

// An empty text gives the zero character, which matches none of the status or type letters tested
// here.
char16_t FirstLetter(const QString& Text) { return Text.isEmpty() ? u'\0' : Text.at(0).unicode(); }

bool HasColumn(table::TVyxRecord* Row, const char* Name) {
  return Row && Row->Table()->Columns()->Find(S(Name)) != nullptr;
}

// The code of the window's browse action (its context's code is its name).
QString WindowCode(table::IVyxBrowser* Browser) {
  rtl::Ref<table::IVyxContext> context = Browser ? Browser->GetContext() : nullptr;
  return context ? context->GetCode() : QString();
}

bool CodeIsOneOf(const QString& Code, std::initializer_list<const char*> Names) {
  for (const char* name : Names)
    if (Code.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return true;
  return false;
}

// The job of a finished load in the form the connection's error report takes.
void ReportLoadJob(QWidget* Owner, marketdata::TZarelParamedJob* Job) {
  // A failed job is built by hand, because the error report takes a job of this type. A missing
  // job or an empty message is reported as "No answer".
  connection::TZarelJob report(connection::mjtLoadTable, false);
  const QString text = Job && !Job->ErrorMsg().isEmpty() ? Job->ErrorMsg() : S("No answer");
  report.Failed(-1, S("Error"), text, QString());
  connection::ShowJobError(Owner, report, QString());
}

// A cell compared with a parameter of the parameters' own type: an empty
// or null parameter matches a column holding 0.
bool PairMatches(table::TVyxParams* Params, const char* Param, table::TVyxRecord* Row, const char* Column) {
  const rtl::Variant given = Params->Get(S(Param));
  const rtl::Variant cell = Row->GetDataN(S(Column));
  // An empty parameter is satisfied only by a cell that holds the number 0; an empty cell does not
  // match it.
  if (given.IsNull() || given.IsEmpty() || rtl::VarToStr(given).isEmpty()) {
    if (cell.IsNull() || cell.IsEmpty()) return false;
    bool number = false;
    const double value = rtl::VarToStr(cell).toDouble(&number);
    return number && value == 0;
  }
  if (cell.IsNull() || cell.IsEmpty()) return false;
  bool givenNumber = false, cellNumber = false;
  const double givenValue = rtl::VarToStr(given).toDouble(&givenNumber);
  const double cellValue = rtl::VarToStr(cell).toDouble(&cellNumber);
  // Two numbers are compared by value, so "10" equals "10.00"; anything else must be the same
  // text.
  if (givenNumber && cellNumber) return givenValue == cellValue;
  return rtl::VarToStr(given) == rtl::VarToStr(cell);
}

// The row of Table whose primary-key columns hold the parameters' values.
table::TVyxRecord* RowByKey(table::TVyxTable* Table, table::TVyxParams* Params) {
  if (!Table || !Params) return nullptr;
  // The key may name several columns, separated by semicolons or commas, and all of them have to
  // match.
  const QStringList key = Table->PrimaryKey().split(QRegularExpression(S("[;,]")), Qt::SkipEmptyParts);
  // Without this return an empty key would let the first row pass, since no column could tell it
  // apart.
  if (key.isEmpty()) return nullptr;
  for (int i = 0; i < Table->Records()->Count(); ++i) {
    table::TVyxRecord* row = Table->Records()->GetRecord(i);
    bool same = true;
    for (const QString& name : key) {
      const QString given = ParamText(Params, name.trimmed());
      const QString held = Text(row, name.trimmed());
      bool a = false, b = false;
      const double x = given.toDouble(&a), y = held.toDouble(&b);
      // Values that both read as numbers are compared as numbers and others as text, so formatting
      // such as "7" against "7.0" does not hide the row.
      if (!(a && b ? x == y : given == held)) {
        same = false;
        break;
      }
    }
    if (same) return row;
  }
  return nullptr;
}

// The parameters a finished withdrawal carries; none, once its error is
// shown, when it failed or carries none.
table::TVyxParams* WithdrawnParams(QWidget* Owner, connection::TZarelJob* Job) {
  // A job that carries no parameters fails this cast and is treated like a failed one. Without a
  // job there is nothing to report and the result is simply null.
  auto* paramed = dynamic_cast<connection::TZarelParamedJob*>(Job);
  if (Job && Job->Success() && paramed && paramed->Params()) return paramed->Params();
  if (Job) connection::ShowJobError(Owner, *Job, QString());
  return nullptr;
}

// An order's rest as the dialog of its new order takes it. BALANCE is the
// visible rest and HIDDEN the hidden rest, while the hidden frame reads
// BALANCE as the whole rest and QUANTITY as its visible part: so the new
// order covers exactly what is left, never the lots already traded and never
// a negative hidden part.
void TakeOrderRest(table::TVyxParams* Params, int64_t Visible, const rtl::Variant& Hidden, bool HasHidden) {
  // A missing hidden rest counts as 0, so the visible rest is then the whole rest.
  const int64_t hidden = Hidden.IsNull() || Hidden.IsEmpty() ? 0 : Hidden.ToInt64();
  // With 40 visible and 60 hidden lots left, BALANCE becomes 100, QUANTITY 40 and HIDDEN 60.
  // HIDDEN is written only where the order has that field.
  Params->Put(S("BALANCE"), Visible + hidden);
  Params->Put(S("QUANTITY"), Visible);
  if (HasHidden) Params->Put(S("HIDDEN"), hidden);
  // The frame is made without a parent just to run its conversion of the parameters, and it goes
  // away with this call.
  transactions::TfrmTransElemHidden balanceFrame;
  balanceFrame.UpdateOrderBalance(Params);
  // This comes after BALANCE is put, because on a CCP REPO order board it copies BALANCE into
  // QUANTITY: the iceberg frame takes the total there, not the visible part.
  TfrmTransElemRepoIceberg::UpdateOrderQuantity(Params, true);
}

}  // namespace

// ---- Parameters ------------------------------------------------------------------

void SetCpFirmToAll(table::TVyxParams* Params, const QString& Name, bool Force) {
  if (!Params) return;
  // Without Force a firm already given is kept, and only an empty one is filled in.
  if (Force || ParamText(Params, Name).isEmpty()) Params->Put(Name, kCpFirmToAll);
}

// A parameter marked to store null stays in the set with a null value; any other is deleted.
// Callers must not assume that the name is gone afterwards.
void RemoveOrNullParam(table::TVyxParams* Params, const QString& Name) {
  table::TVyxParam* param = Params ? Params->Find(Name) : nullptr;
  if (!param) return;
  if (param->Options().Contains(table::poStoreNull)) param->SetValue(rtl::Variant::Null());
  else Params->Delete(Name);
}

// Bit i of Value shows the letter at position i, and a clear bit shows an underscore: 5 with "ABC"
// gives "A_C". The limit of 32 keeps the shift within the width of Value, so further letters stay
// underscores.
QString TrdAccOrderTypeText(uint32_t Value, const QString& Letters) {
  QString text(Letters.size(), u'_');
  for (qsizetype i = 0; i < Letters.size() && i < 32; ++i)
    if (Value & (uint32_t(1) << i)) text[i] = Letters.at(i);
  return text;
}

// ---- Predicates ------------------------------------------------------------------

bool IsWithdrawableStatus(char16_t Status) {
  return Status == u'E' || Status == u'O' || Status == u'Q' || Status == u'T';
}

// Reads the cell's value, whereas IsRowStatusWithdrawable reads its text as a string. A missing
// row, column or value means the row cannot be withdrawn.
bool IsRowWithdrawable(table::TVyxRecord* Row) {
  table::TVyxColumn* status = Row ? Row->Table()->Columns()->Find(S("STATUS")) : nullptr;
  if (!status) return false;
  const rtl::Variant value = Row->GetDataC(status);
  return !value.IsNull() && IsWithdrawableStatus(FirstLetter(rtl::VarToStr(value)));
}

bool IsRowStatusWithdrawable(table::TVyxRecord* Row) {
  return Row && IsWithdrawableStatus(FirstLetter(Text(Row, S("STATUS"))));
}

// The defaults differ: no row gives false, but a table without the column gives true, as nothing
// there marks the row H or N. An empty status also gives true.
bool IsNotHNStatus(table::TVyxRecord* Row, const QString& Column) {
  if (!Row) return false;
  table::TVyxColumn* column = Row->Table()->Columns()->Find(Column);
  if (!column) return true;
  const char16_t letter = FirstLetter(table::AsString(Row, column));
  return letter != u'H' && letter != u'N';
}

// Together with IsCcpRepoOrderBoard this divides the boards that take orders: one with any
// omOrders bit satisfies exactly one of the two, depending on omCcpRepoOrders.
bool IsPlainOrderBoard(uint32_t OrderMethods) {
  return (OrderMethods & omOrders) != 0 && (OrderMethods & omCcpRepoOrders) == 0;
}

bool IsCcpRepoOrderBoard(uint32_t OrderMethods) {
  return (OrderMethods & omOrders) != 0 && (OrderMethods & omCcpRepoOrders) != 0;
}

// Either of the two deal methods is enough, but the book method is needed as well.
bool IsRepoNegdealBookBoard(uint32_t OrderMethods) {
  return (OrderMethods & (omExtRepo | omCcpRepoNegdeals)) != 0 && (OrderMethods & omRepoBook) != 0;
}

bool HasPercentPeriod(table::TVyxRecord* Row) {
  // The column is checked before GetDataN asks for it by name. A period of 0 counts as none.
  if (!Row || FirstLetter(Text(Row, S("TYPE"))) != u'j' || !HasColumn(Row, "PERCENTPERIOD")) return false;
  const rtl::Variant period = Row->GetDataN(S("PERCENTPERIOD"));
  return !period.IsNull() && !period.IsEmpty() && rtl::VarToStr(period).toDouble() > 0;
}

// ---- Completing the parameters ----------------------------------------------------

void TfmMain::ApplyBasketSecurity(table::TVyxParams* Params) {
  // A desktop being loaded or closed restores its windows' own parameters.
  if (!Params || !DesktopRegular()) return;
  table::TVyxRecord* security = FindSecurity(Params);
  // The parameters are left alone if the security is unknown, its board has no baskets, or it is
  // already the basket itself; the last case keeps a second call from changing anything.
  if (!security || !TRepoBasketManager::IsBasketBoard(security) || TRepoBasketManager::IsBasketSec(security)) return;
  table::TVyxRecord* basket = TRepoBasketManager::GetBasketSec(security);
  if (!basket) return;
  // The order is placed in the basket, so SECCODE becomes the basket's code, and the security the
  // user chose moves to LSECCODE.
  const QString chosen = Text(security, S("SECCODE"));
  Params->Put(S("SECCODE"), Text(basket, S("SECCODE")));
  Params->Put(S("LSECCODE"), chosen)->SetOptions({});
}

// Both the firm and the security must be known; an empty FIRMID is answered with false before the
// underwriters' table is asked.
bool TfmMain::IsUnderwriterFirm(table::TVyxParams* Params) {
  if (!Params || !Params->Find(S("FIRMID"))) return false;
  table::TVyxRecord* security = TransactionSecurity(Params);
  const QString firm = ParamText(Params, S("FIRMID"));
  return security && !firm.isEmpty() && TUnderWritersTable::IsAgent(security, firm, true);
}

// BENCHMARK survives only where the methods asked for with the argument 1 include bit 0x2. Without
// the market data they are 0, so it is deleted then too.
void TfmMain::RemoveBenchmarkParam(table::TVyxParams* Params) {
  if (!Params) return;
  marketdata::TZarelIface* iface = IvraManagerObject() ? IvraManagerObject()->Market() : nullptr;
  marketdata::TSecurityArithmetic* math = iface ? iface->SecurityArithmetic() : nullptr;
  const uint32_t methods2 = math ? math->GetBoardOrderMethods(Params, 1) : 0;
  if ((methods2 & 0x2) == 0) Params->Delete(S("BENCHMARK"));
}

// Clears the whole set unless the active window is one of the four listed and the security is a
// primary one. A missing window or missing market data clears it as well.
void TfmMain::CheckPrimaryDistParams(table::TVyxParams* Params) {
  if (!Params) return;
  table::IVyxBrowser* browser = ActiveBrowser();
  marketdata::TZarelIface* iface = IvraManagerObject() ? IvraManagerObject()->Market() : nullptr;
  marketdata::TSecurityArithmetic* math = iface ? iface->SecurityArithmetic() : nullptr;
  const bool keep = browser && math && math->IsPrimarySec(Params) &&
                    CodeIsOneOf(WindowCode(browser), {"Secs", "FoundSecurities", "Orderbook", "OrderbookEQ"});
  if (!keep) Params->Clear();
}

table::TVyxRecord* TfmMain::FindTransferOrder(int64_t Number, char16_t Direction, table::TVyxParams* Params) {
  auto* orders = qobject_cast<controls::TVyxBrowseAction*>(FindAction(this, S("TransferOrders")));
  table::TVyxStore* store = MainStore();
  // The table is the one the TransferOrders action shows, with SECTRANSFERS as the fallback when
  // there is no such action.
  table::TVyxTable* table =
      store ? store->Tables()->FindTable(orders ? orders->Table() : S("SECTRANSFERS")) : nullptr;
  if (!table || !Params) return nullptr;
  // The lookup uses a set of its own with the order number, which the caller passes apart from
  // Params.
  table::TVyxParams key;
  key.Put(S("ORDERNO"), Number);
  table::TVyxRecord* row = RowByKey(table, &key);
  if (!row || FirstLetter(Text(row, S("BUYSELL"))) != Direction) return nullptr;
  // The number alone is not enough: firms, board, security and amounts must agree too. The names
  // differ on the two sides, as USERFIRMID is held against USERID and CPFIRMID against FIRMID. An
  // amount left empty in Params matches a row that holds 0.
  const bool matches = PairMatches(Params, "USERFIRMID", row, "USERID") && PairMatches(Params, "CPFIRMID", row, "FIRMID") &&
                       PairMatches(Params, "SECBOARD", row, "SECBOARD") && PairMatches(Params, "SECCODE", row, "SECCODE") &&
                       PairMatches(Params, "QUANTITY", row, "QUANTITY") && PairMatches(Params, "VALUE", row, "VALUE");
  return matches ? row : nullptr;
}

// For administrators the named parameter is removed, while other users keep it.
void TfmMain::PrepareNegdealListParams(table::TVyxParams* Params, const QString& Name) {
  if (Params && IsAdministrator()) Params->Delete(Name);
}

void TfmMain::PrepareQuoteListParams(table::TVyxParams* Params, const QString& Name) {
  if (Params && IsAdministrator()) Params->Delete(Name);
}

// ---- Editing an order -------------------------------------------------------------

void TfmMain::OrderEditWithdrawn(QObject*, connection::TZarelJob* Job) {
  table::TVyxParams* params = WithdrawnParams(this, Job);
  if (!params) return;
  // A host action that handles the edit ends it here, and no dialog is opened.
  if (ExecuteHostAction(S("OrderEdit"), params)) return;
  // True means only that the load has started; OneOrderLoaded opens the dialog later. If it cannot
  // start, the code falls through and opens the dialog with the withdrawn order's parameters.
  if ((BoardOrderMethods(params) & omOrders) != 0 && LoadOneOrder(params)) return;
  if (!ShowOrderDialog(params, transactions::dmEdit)) connection::ShowJobError(this, *Job, QString());
}

// Needs ORDERNO in the parameters and a connection manager, and otherwise returns false without
// starting anything.
bool TfmMain::LoadOneOrder(table::TVyxParams* Params) {
  connection::TIvraManager* manager = IvraManagerObject();
  if (!Params || !Params->Find(S("ORDERNO")) || !manager) return false;
  // The order is withdrawn by now: its parameters are kept here too, for a
  // failed load that comes back without them.
  auto withdrawn = std::make_shared<table::TVyxParams>();
  withdrawn->Assign(Params);
  // The answer can arrive after the window has closed. The guarded pointer is null then and the
  // answer is dropped, while the shared copy lives as long as the callback.
  manager->LoadTable(S("ONEORDER"), Params, true,
                     [window = QPointer<TfmMain>(this), withdrawn](void*, marketdata::TZarelParamedJob* Job) {
                       if (!window) return;
                       if (Job && !Job->Params()->Count()) Job->Params()->Assign(withdrawn.get());
                       window->OneOrderLoaded(Job);
                     },
                     marketdata::tltInfoRequest, 0);
  return true;
}

void TfmMain::OneOrderLoaded(marketdata::TZarelParamedJob* Job) {
  // Without parameters there is no order to fill a dialog with, so only the error is shown.
  if (!Job || !Job->Params()) {
    ReportLoadJob(this, Job);
    return;
  }
  table::TVyxParams* params = Job->Params();
  if (!Job->Success()) {
    // The order is withdrawn already: after the load's error the dialog
    // still opens with the rest the withdrawn row showed, so the trader can
    // enter it again instead of losing it.
    ReportLoadJob(this, Job);
    const rtl::Variant balance = params->Get(S("BALANCE"));
    // An order entered by value is left as it is, since its rest is not counted in lots.
    if (!balance.IsNull() && !balance.IsEmpty() && ParamText(params, S("VALUEENTRYTYPE")) != QLatin1String("V"))
      TakeOrderRest(params, balance.ToInt64(), params->Get(S("HIDDEN")), params->Find(S("HIDDEN")) != nullptr);
  } else {
    table::TVyxStore* store = MainStore();
    table::TVyxTable* orders = store ? store->Tables()->FindTable(S("ONEORDER")) : nullptr;
    // If the loaded table has no such row, the dialog opens with the parameters unchanged.
    if (table::TVyxRecord* row = RowByKey(orders, params)) UseOrderRow(params, row);
  }
  if (!ShowOrderDialog(params, transactions::dmEdit)) ReportLoadJob(this, Job);
}

// Replaces the order's original size with what is left of it. An order entered by value is changed
// only if it is a REPO, and its rest goes to ORDERVALUE; one entered by quantity passes through
// TakeOrderRest.
void TfmMain::UseOrderRow(table::TVyxParams* Params, table::TVyxRecord* Row) {
  table::TVyxTableColumnList* columns = Row->Table()->Columns();
  const bool byValue = Text(Row, S("VALUEENTRYTYPE")) == QLatin1String("V");
  if (byValue) {
    if (!columns->Find(S("REPOFLAG")) || Text(Row, S("REPOFLAG")) != QLatin1String("R")) return;
    table::TVyxColumn* rest = columns->Find(S("REPOVALUEBALANCE"));
    const rtl::Variant restValue = rest ? Row->GetDataC(rest) : rtl::Variant();
    // The rest is used once it differs from the full value: with REPOVALUE 1000 and
    // REPOVALUEBALANCE 400, ORDERVALUE becomes 400. Otherwise the REPOVALUE parameter is taken
    // over.
    if (rest && !restValue.IsNull() && rtl::VarToStr(restValue).toDouble() != Text(Row, S("REPOVALUE")).toDouble())
      Params->Put(S("ORDERVALUE"), restValue);
    else
      Params->Put(S("ORDERVALUE"), Params->Get(S("REPOVALUE")));
    return;
  }
  const rtl::Variant balance = Row->GetDataN(S("BALANCE"));
  if (balance.IsNull()) return;
  table::TVyxColumn* hiddenColumn = columns->Find(S("HIDDEN"));
  // The hidden rest is optional: without the column the value stays empty and HIDDEN is not
  // written.
  const rtl::Variant hiddenValue = hiddenColumn ? Row->GetDataC(hiddenColumn) : rtl::Variant();
  TakeOrderRest(Params, balance.ToInt64(), hiddenValue, hiddenColumn != nullptr);
}

// ---- Editing a negotiated deal ------------------------------------------------------

void TfmMain::NegdealEditWithdrawn(QObject*, connection::TZarelJob* Job) {
  table::TVyxParams* params = WithdrawnParams(this, Job);
  if (!params) return;
  // This follows the path of an order edit without the reload: the withdrawn deal's own parameters
  // fill the dialog.
  if (ExecuteHostAction(S("NegdealEdit"), params)) return;
  if (!ShowNegdealDialog(params, transactions::dmEdit)) connection::ShowJobError(this, *Job, QString());
}

// ---- A deal from the book: accept or copy -----------------------------------------

bool TfmMain::LoadOneNegdeal(table::TVyxParams* Params, bool Accept) {
  connection::TIvraManager* manager = IvraManagerObject();
  if (!Params || !Params->Find(S("DEALNO")) || !manager) return false;
  // The choice between accepting and copying travels with the request, and OneNegdealLoaded reads
  // it back from the job's parameters.
  Params->Put(S("$ACCEPT"), Accept);
  manager->LoadTable(S("ONENEGDEAL"), Params, true,
                     [window = QPointer<TfmMain>(this)](void*, marketdata::TZarelParamedJob* Job) {
                       if (window) window->OneNegdealLoaded(Job);
                     },
                     marketdata::tltInfoRequest, 0);
  return true;
}

// Turns a loaded deal into a dialog that accepts it or enters a copy. The parameters are built in
// layers: the accept action's own set, the side requested, then the deal's row, followed by the
// corrections to the firms.
void TfmMain::OneNegdealLoaded(marketdata::TZarelParamedJob* Job) {
  if (!Job || !Job->Success() || !Job->Params()) {
    ReportLoadJob(this, Job);
    return;
  }
  table::TVyxParams* params = Job->Params();
  table::TVyxStore* store = MainStore();
  table::TVyxTable* deals = store ? store->Tables()->FindTable(S("ONENEGDEAL")) : nullptr;
  table::TVyxParams key;
  key.Put(S("DEALNO"), params->Get(S("DEALNO")));
  table::TVyxRecord* row = RowByKey(deals, &key);
  // The load can succeed and still bring no such deal; the user is then told its number.
  if (!row) {
    forms::TaskMessageDlgFor(this, rtl::Format(foundation::ConstText(S("OneNegdealFailedMsg")), ParamText(params, S("DEALNO"))),
                             forms::mtError, {forms::mrClose}, 0, 0, nullptr,
                             foundation::ConstText(S("OneNegdealFailedText")));
    return;
  }
  // A missing or empty flag means a copy.
  const rtl::Variant acceptValue = params->Get(S("$ACCEPT"));
  const bool accept = params->Find(S("$ACCEPT")) && !acceptValue.IsNull() && !acceptValue.IsEmpty() &&
                      acceptValue.ToBoolean();
  // The side is saved before Assign below replaces the parameters, and put back after it. The
  // accept flag is read early for the same reason.
  const QString buySell = ParamText(params, S("BUYSELL"));
  const uint32_t methods = BoardOrderMethods(row);
  auto* acceptAction = qobject_cast<controls::TVyxContextAction*>(FindAction(this, S("NegdealAccept")));
  if (acceptAction && acceptAction->Params()) params->Assign(acceptAction->Params());
  if (!buySell.isEmpty()) params->Put(S("BUYSELL"), buySell);
  foundation::LoadParamsFromRecord(params, row, false);
  if (!accept) {
    // A copy is a new deal and must not carry the number of the old one.
    params->Delete(S("DEALNO"));
    AdjustRepoParams(params, methods);
  }
  // Forcing replaces a counterparty firm already present. It is the rule for a central settle
  // code; with an empty or non-central one, only a board with CCP REPO deals forces it, and
  // elsewhere just an empty firm is filled in.
  bool toAll = true;
  const QString settleCode = ParamText(params, S("SETTLECODE"));
  TmdlPositions* positions = TmdlPositions::Instance();
  if (settleCode.isEmpty() || (positions && positions->NotCentral(settleCode)))
    toAll = HasAnyOrderMethod(params, omCcpRepoNegdeals);
  SetCpFirmToAll(params, S("CPFIRMID"), toAll);
  const QString tradeFirm = ParamText(params, S("TRDACCFIRMID"));
  // These two values are general codes and not the firm of a particular account, so they are not
  // passed on as one.
  if (tradeFirm == kCpFirmToAll || tradeFirm == kCpFirmClearing) params->Delete(S("TRDACCFIRMID"));
  // A deposit account decides the kind before the row's own instrument type is considered.
  const char16_t kind =
      positions && positions->IsDepositAccount(params) ? kDepositInstrument : GetInstrumentType(row);
  const QString name = GetNegdealDialogClass(kind, methods);
  const transactions::TTransactionDialogClass* dialogClass =
      name.isEmpty() ? nullptr : transactions::FindTransactionDialogClass(name);
  // A board without a deal dialog opens nothing.
  if (!dialogClass) return;
  // A deal being accepted opens in accept mode, a copy as a new entry.
  ExecuteTransactionDialog(dialogClass, params, accept ? transactions::dmAccept : transactions::dmEnter);
}

// ---- Look-up completions ---------------------------------------------------------

void TfmMain::ExtTradeLoaded(marketdata::TZarelParamedJob* Job) {
  // A failed load stops here with its error, so the dialog opens only with parameters that a
  // successful one returned.
  if (!Job || !Job->Success() || !Job->Params()) {
    ReportLoadJob(this, Job);
    return;
  }
  ExecuteTransactionDialog(transactions::FindTransactionDialogClass(ExtTradeDialogClass()), Job->Params(),
                           transactions::dmEdit);
}

// Shares RowInfoLoaded with TrdAccInfoLoaded; the two differ only in the function that shows the
// result.
void TfmMain::IssuerConcLimitsLoaded(marketdata::TZarelParamedJob* Job) { RowInfoLoaded(Job, &ShowIssuerConcLimits); }

void TfmMain::TrdAccInfoLoaded(marketdata::TZarelParamedJob* Job) { RowInfoLoaded(Job, &ShowTrdAccInfo); }

// ---- Predicates of the window ----------------------------------------------------

bool TfmMain::CanOrderFromContext() {
  table::IVyxBrowser* browser = ActiveBrowser();
  if (!browser) return false;
  const QString code = WindowCode(browser);
  // The module's windows are recognised by comparing the window's code with the names of its
  // browse actions, ignoring case.
  if (auto* stats = qobject_cast<TmdlMMStats*>(ProgramForm(S("mdlMMStats"))))
    for (controls::TVyxContextAction* action : stats->Browsers())
      if (action && code.compare(action->objectName(), Qt::CaseInsensitive) == 0) return true;
  if (CodeIsOneOf(code, {"Secs", "FoundSecurities", "Orderbook", "OrderbookEQ"})) return true;
  // Auction windows depend on the current row as well: with no row, or with status H or N, no
  // order can be entered.
  return CodeIsOneOf(code, {"DPAuctions", "DPBondAuctions", "AuctStats"}) &&
         IsNotHNStatus(browser->GetCurrent(), S("STATUS"));
}

bool TfmMain::CanAcceptNegdeal() {
  table::IVyxBrowser* browser = ActiveBrowser();
  if (!browser) return false;
  // A corporate firm on a board with CCP REPO deals may accept only rows whose side is B. For
  // everyone else any one of the four deal methods is enough.
  if (foundation::AccessManager().FirmKind() == foundation::fkCorporate &&
      HasAnyOrderMethod(browser, omCcpRepoNegdeals))
    return FirstLetter(Text(browser->GetCurrent(), S("BUYSELL"))) == u'B';
  return HasAnyOrderMethod(browser, omNegdeals | omExtRepo | omCcpRepoNegdeals | omBktRepo);
}

// The status text must be exactly "A", and the answer is false for every row when IsKazna holds.
bool TfmMain::IsActiveNonTreasuryRow(table::TVyxRecord* Row) {
  return Row && Text(Row, S("STATUS")) == QLatin1String("A") && !IsKazna();
}

bool TfmMain::IsAccruedInterestSec(table::TVyxRecord* Row) {
  // This test also covers a null row, so the row can be read below.
  if (!HasColumn(Row, "SECCODE")) return false;
  table::TVyxStore* store = MainStore();
  table::TVyxTable* unique = store ? store->Tables()->FindTable(S("SECUNIQ")) : nullptr;
  // The idle update asks for every action: the table's own key index, no scan.
  if (!unique || unique->PrimaryKey().isEmpty()) return false;
  table::TVyxRecord* security = unique->Records()->Find({Row->GetDataN(S("SECCODE"))});
  if (!security) return false;
  // Basis F alone does not decide it: securities of type G or O are excluded even with that basis.
  const QString type = Text(security, S("SECTYPE"));
  return Text(security, S("QUOTEBASIS")) == QLatin1String("F") && type != QLatin1String("G") &&
         type != QLatin1String("O");
}

}  // namespace edition
