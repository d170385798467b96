/*
 * Sends the mass operations on selected table rows: withdrawing orders, negotiated deals and
 * quotes, confirming trades, and accepting order packets. A withdrawal runs either as a queue with
 * one transaction per row or as one transaction that lists the row numbers. Both ways drop rows
 * that cannot be withdrawn, sort the rest, apply a size limit, ask the user and then execute.
 * Confirmations work on the same pattern but refuse a selection that is too large. Administrators
 * use OPR_ variants of the packet and confirmation transactions, which also name the firm's user.
 */
#include "edition/wd_packets.h"

#include <QAction>
#include <algorithm>
#include <vector>

#include "connection/session/facade.h"
#include "controls/actions/context_action.h"
#include "edition/edition_main.h"
#include "edition/row_dialogs.h"
#include "elements/member_frames.h"
#include "elements/packet_frames.h"
#include "forms/task_dialog.h"
#include "foundation/rights/access_manager.h"
#include "foundation/text/message_catalogue.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "shell/main_window.h"
#include "shell/table_export.h"
#include "table/column.h"
#include "table/grid_bookmarks.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table_actions/context.h"
#include "transactions/confirmation.h"
#include "transactions/engine_dialog.h"
#include "transactions/mass_execution.h"

namespace edition {
namespace {

QString S(const char* Text) { return QString::fromLatin1(Text); }

// Compares instead of subtracting, because a difference of two 64-bit numbers could overflow or
// lose its sign when narrowed to int.
int CompareInt64(int64_t Left, int64_t Right) { return Left > Right ? 1 : Left < Right ? -1 : 0; }

// A null row counts as 0 and so sorts before positive numbers.
int64_t RowNumber(table::TVyxRecord* Row, const char* Name) {
  return Row ? Row->GetDataN(S(Name)).ToInt64() : 0;
}

// The counterpart of RowNumber for queued transactions, which hold parameters and no longer a
// table row.
int64_t ParamNumber(const table::TVyxParams* Params, const char* Name) {
  return Params ? Params->Get(S(Name)).ToInt64() : 0;
}

void WarnEmptySelection(TfmMain& Main) {
  forms::TaskMessageDlgFor(&Main, foundation::ConstText(S("EmptyWdOrdersPkt")), forms::mtWarning, {forms::mrClose}, 0,
                           forms::mrClose, nullptr, QString());
}

// The limit question: "not more than Limit" with the count selected; true on Yes.
bool AgreeToFirst(TfmMain& Main, int Count, int Limit) {
  // Each text takes its plural form from its own number: the message from Limit, the details from
  // Count.
  const QString message = rtl::Format(foundation::Pluralize(foundation::ConstText(S("TooManyWdOrdersPktM")), Limit), Limit);
  const QString details = rtl::Format(
      foundation::Pluralize(foundation::ConstText(S("TooManyWdOrdersPktT")), Count), Count, Limit);
  // No is the default button, so going on with a shortened selection takes a deliberate Yes.
  return forms::TaskMessageDlgFor(&Main, message, forms::mtWarning, {forms::mrYes, forms::mrNo}, 0, forms::mrNo,
                                  nullptr, details) == forms::mrYes;
}

}  // namespace

// A roles configuration without the group has no members of it.
bool IsWdAllMember() {
  // The group is looked up before membership is asked, so a configuration without it gives false.
  const foundation::TAccessManager& access = foundation::AccessManager();
  return access.HasGroup(S("WdAllHbOrders")) && access.MemberOf(S("WdAllHbOrders"));
}

// ---- Packet kinds ----

void RegisterOrderPacket(TfmMain& Main, transactions::TOrderPacketManager* Manager, int Position,
                         const QString& Caption, const QString& Name, const transactions::THBDialogClass* DialogClass,
                         transactions::TIvraImporterClass ImporterClass, controls::TVyxContextAction* AcceptAction,
                         controls::TVyxContextAction* StoreAction, const transactions::THBDialogClass* AcceptClass,
                         const transactions::THBDialogClass* StoreClass, const QString& Columns,
                         transactions::TOrderPacketFrameClass FrameClass) {
  // Without a manager there is nowhere to register, and the call does nothing.
  if (!Manager) return;
  const bool admin = Main.IsAdministrator();
  // An administrator's kind differs in three strings. With the name X the transaction becomes
  // OPR_X, the key built from it SYS_PKT_OPR_X, and the column list starts with USERFIRMID; for
  // other users they are X, SYS_PKT_X and the list as given.
  const QString transaction = admin ? S("OPR_") + Name : Name;
  const QString columns = admin ? S("USERFIRMID,") + Columns : Columns;
  Manager->Add(Position, std::make_unique<transactions::TOrderPacket>(
                             Caption, transaction, S("SYS_PKT_") + transaction, DialogClass, std::move(ImporterClass),
                             AcceptAction, StoreAction, AcceptClass, StoreClass, columns, std::move(FrameClass)));
}

bool ShowAcceptPacketDialog(TfmMain& Main, const QString& DialogClass, const QString& Name,
                            table::TVyxParams* Params) {
  // The kinds live as long as this registry: the dialog is modal.
  transactions::TOrderPacketManager kinds(Main.MainStore(), Main.IvraManagerObject());
  Main.GetOrderPackets(&kinds);
  // The key needs the administrator's prefix because RegisterOrderPacket puts it into the
  // transaction name.
  transactions::TOrderPacket* kind = kinds.Find(Main.AdminPrefix() + Name);
  if (!kind) {
    forms::TaskMessageDlgFor(&Main, foundation::ConstText(S("AcceptPacketMissing")), forms::mtWarning,
                             {forms::mrClose}, 0, forms::mrClose, nullptr, QString());
    return false;
  }
  transactions::TdlgBaseHB* dialog =  // closing it frees it
      transactions::CreateHBDialog(DialogClass, &Main, Main.IvraManagerObject(), Main.MainStore(), Main.ValueSets(),
                                   transactions::dmEnter, Main.CurrentMarket());
  if (!dialog) return false;
  // The dialog class is chosen by name at run time, so the packet kind is passed on only if the
  // dialog turns out to be an accepting one.
  if (auto* accept = dynamic_cast<elements::TdlgBaseAcceptPacket*>(dialog)) accept->SetOrderPacket(kind);
  table::TVyxParams none;
  // A null Params is replaced by an empty set, so the dialog is restored in either case.
  dialog->RestoreParams(Params ? Params : &none);
  if (dialog->ShowModal() != forms::mrOk) return false;
  // The sheet name is set before the packet window is opened, and a cancelled dialog leaves it
  // unchanged.
  shell::OrderPacketActiveSheetName = kind->TransName();
  Main.OrderPacketExecute();
  return true;
}

// ---- Withdrawals ----

namespace {

// One transaction per withdrawable row of Selection through the
// mass-execution dialog, in the order Compare gives, after the limit
// question of the withdraw-all group and the confirmation Prompt (a text
// with one count).
void ExecuteOneByOne(TfmMain& Main, QObject* Action, table::IVyxContext* Context,
                     table::TVyxGridBookmarks* Selection, transactions::TVyxParamsCompare Compare,
                     const QString& Transaction, const QString& Prompt) {
  // Any other kind of sender, or none, is accepted and simply adds no parameters.
  auto* action = qobject_cast<controls::TVyxContextAction*>(Action);
  table::TVyxParams params;
  if (action && action->Params()) params.Assign(action->Params());
  // Membership is asked once and used twice: it removes the side restriction here and brings in
  // the size limit below.
  const bool member = IsWdAllMember();
  // The group withdraws whichever side sent them.
  if (member) params.Delete(S("SENTRECV"));
  transactions::TdlgMultipleExecute job(&Main, Main.IvraManagerObject());
  table::TVyxParams* more = Context ? Context->GetParams() : nullptr;
  // The predicate is tested per row, so a mixed selection is reduced to its withdrawable rows
  // instead of being refused.
  for (int i = 0; Selection && i < Selection->Count(); ++i)
    job.Add(&params, more, Selection->GetItem(i), [](table::TVyxRecord* Row) { return IsRowWithdrawable(Row); });
  // Sorting has to come before the cut below, so that the rows kept are the first ones in
  // Compare's order and not the first ones selected.
  job.SortTransactions(Compare);
  // A reference to the job's own queue: shortening it shortens what Execute will send.
  auto& queue = job.TransList();
  if (queue.empty()) {
    WarnEmptySelection(Main);
    return;
  }
  // The limit binds members of the withdraw-all group; other users can send a queue of any length.
  if (member && int(queue.size()) > kWdOneByOneLimit) {
    if (!AgreeToFirst(Main, int(queue.size()), kWdOneByOneLimit)) return;
    queue.resize(kWdOneByOneLimit);
  }
  // Counted after the cut, so the confirmation names the number of transactions that will really
  // be sent.
  const int count = int(queue.size());
  if (!transactions::ConfirmTransactionOk(&Main, rtl::Format(foundation::Pluralize(Prompt, count), count), Transaction,
                                          nullptr, {}))
    return;
  job.Execute(Transaction, false);
}

// One Transaction whose parameter Column lists the numbers of at most 99
// withdrawable rows of Selection, the lowest first, after the too-many
// question and the confirmation Prompt. A row is sent only when its table
// has STATUS and Column: without a status it cannot be told active, without
// the number it cannot be named.
using TRowCompare = int (*)(table::TVyxRecord* Left, table::TVyxRecord* Right);

void ExecuteAsPacket(TfmMain& Main, const table::TVyxParams* Params, table::TVyxGridBookmarks* Selection,
                     const char* Column, TRowCompare Compare, const QString& Transaction, const QString& Prompt) {
  std::vector<table::TVyxRecord*> rows;
  table::TVyxColumn* number = nullptr;
  {
    // The busy cursor ends with this block, before a message box can wait for the user.
    shell::TBusyCursor busy;
    for (int i = 0; Selection && i < Selection->Count(); ++i) {
      table::TVyxRecord* row = Selection->GetItem(i);
      if (!IsRowWithdrawable(row)) continue;
      table::TVyxColumn* column = row->Table()->Columns()->Find(S(Column));
      if (!column || row->GetDataC(column).IsNull()) continue;
      // The column of the last accepted row is later used to read all rows, so the selection must
      // come from one table.
      number = column;
      rows.push_back(row);
    }
  }
  if (rows.empty()) {
    WarnEmptySelection(Main);
    return;
  }
  const int count = int(rows.size());
  // The rows are not cut here. Declining ends the call, and agreeing lets n below limit the list:
  // of 120 rows the 99 lowest numbers are sent.
  if (count > kWdNegdealPktLimit && !AgreeToFirst(Main, count, kWdNegdealPktLimit)) return;
  const int n = std::min(count, kWdNegdealPktLimit);
  table::TVyxParams params;
  {
    shell::TBusyCursor busy;
    // All rows are sorted, including those beyond the limit, because which ones belong to the
    // lowest n is known only afterwards.
    std::stable_sort(rows.begin(), rows.end(),
                     [Compare](table::TVyxRecord* A, table::TVyxRecord* B) { return Compare(A, B) < 0; });
    // The caller's parameters are copied first and the number list is emptied after that;
    // otherwise numbers brought along in Params would be withdrawn as well.
    if (Params) params.Assign(Params);
    table::TVyxParam* list = params.Need(S(Column));
    list->Items()->Clear();
    for (int i = 0; i < n; ++i) list->Items()->Add()->SetValue(rows[size_t(i)]->GetDataC(number));
  }
  if (!transactions::ConfirmTransactionOk(&Main, rtl::Format(foundation::Pluralize(Prompt, n), n), Transaction,
                                          &params, {}))
    return;
  Main.ExecuteNoUI(Transaction, &params);
}

// "reject %d ..." for the reject action, "withdraw %d ..." otherwise.
QString NegdealPrompt(QObject* Action) {
  // The two actions share the same transactions and differ in wording alone, so the action's
  // object name decides the text; a null action gets the withdrawal text.
  const bool reject = Action && Action->objectName() == QLatin1String("NegdealRejectPkt");
  return foundation::ConstText(S(reject ? "ConfirmNegdealRejectPkt" : "ConfirmWdNegdealPkt"));
}

}  // namespace

// Each deal is a transaction of its own, so the queue is compared by parameters; WithdrawAsPacket
// sorts table rows instead.
void WithdrawOneByOne(TfmMain& Main, QObject* Action, table::IVyxContext* Context,
                      table::TVyxGridBookmarks* Selection) {
  ExecuteOneByOne(Main, Action, Context, Selection, CompareParamsByDealNo, S("WD_NEGDEAL_BY_NUMBER"),
                  NegdealPrompt(Action));
}

// Sends the deals in a single transaction. Action affects only the wording of the question.
void WithdrawAsPacket(TfmMain& Main, QObject* Action, const table::TVyxParams* Params,
                      table::TVyxGridBookmarks* Selection) {
  ExecuteAsPacket(Main, Params, Selection, "DEALNO", CompareByDealNo, S("WD_NEGDEAL_PKT"), NegdealPrompt(Action));
}

// Uses the same path and the same limit as the deals, with ORDERNO as the listed number.
void WithdrawOrdersAsPacket(TfmMain& Main, const table::TVyxParams* Params, table::TVyxGridBookmarks* Selection) {
  ExecuteAsPacket(Main, Params, Selection, "ORDERNO", CompareByOrderNo, S("WD_ORDERS_PKT"), foundation::ConstText(S("ConfirmWdOrdersPkt")));
}

// Quotes go through the queue, so the withdraw-all group's limit applies to them too.
void WithdrawQuotesOneByOne(TfmMain& Main, QObject* Action, table::IVyxContext* Context,
                            table::TVyxGridBookmarks* Selection) {
  ExecuteOneByOne(Main, Action, Context, Selection, CompareByQuoteNo, S("WD_QUOTE_BY_NUMBER"),
                  foundation::ConstText(S("ConfirmWdQuotePkt")));
}

// ---- Trade confirmations ----

void ConfirmSelectedTrades(TfmMain& Main, const table::TVyxParams* Params, table::TVyxGridBookmarks* Selection) {
  const int count = Selection ? Selection->Count() : 0;
  if (count == 0) return;
  // Unlike the withdrawals, this does not offer to send a first part: the user has to reduce the
  // selection.
  if (count > kWdNegdealPktLimit) {
    forms::TaskMessageDlgFor(
        &Main,
        rtl::Format(foundation::Pluralize(foundation::ConstText(S("TooManyConfirmTradesM")), kWdNegdealPktLimit),
                    kWdNegdealPktLimit),
        forms::mtWarning, {forms::mrClose}, 0, forms::mrClose, nullptr,
        rtl::Format(foundation::Pluralize(foundation::ConstText(S("TooManyConfirmTradesT")), count), count));
    return;
  }
  table::TVyxParams params;
  if (Params) params.Assign(Params);
  // Must equal the number of entries in the TRADENO and BUYSELL lists filled below; both get one
  // entry per selected row.
  params.Put(S("NUMTRADES"), rtl::Variant(int32_t(count)));
  std::vector<table::TVyxRecord*> trades;
  for (int i = 0; i < count; ++i) trades.push_back(Selection->GetItem(i));
  // In the order the trades arrived in the table.
  std::stable_sort(trades.begin(), trades.end(),
                   [](table::TVyxRecord* A, table::TVyxRecord* B) { return CompareByPosition(A, B) < 0; });
  const bool admin = Main.IsAdministrator();
  QString firm;
  table::TVyxParam* numbers = params.Need(S("TRADENO"));
  table::TVyxParam* sides = params.Need(S("BUYSELL"));
  // The lists are emptied because Params may have brought values of its own. They run in parallel:
  // entry i of both belongs to the same trade, so they have to be filled together.
  numbers->Items()->Clear();
  sides->Items()->Clear();
  for (size_t i = 0; i < trades.size(); ++i) {
    table::TVyxRecord* trade = trades[i];
    if (admin) {
      // One transaction carries a single USERFIRMID, so an administrator's trades must all belong
      // to one firm. The first trade sets it and a different one ends the call before anything is
      // sent. Trimming keeps padded codes from counting as different.
      const QString rowFirm = rtl::VarToStr(trade->GetDataN(S("FIRMID"))).trimmed();
      if (i == 0) firm = rowFirm;
      else if (rowFirm != firm) {
        forms::TaskMessageDlgFor(&Main, foundation::ConstText(S("OprConfirmTradesError")), forms::mtInformation,
                                 {forms::mrClose}, 0, forms::mrClose, nullptr, QString());
        return;
      }
    }
    numbers->Items()->Add()->SetValue(trade->GetDataN(S("TRADENO")));
    sides->Items()->Add()->SetValue(trade->GetDataN(S("BUYSELL")));
  }
  // The user is derived from the firm found above; without the junction object the parameter stays
  // as the caller gave it.
  if (admin)
    if (elements::TUserFirmJunction* join = elements::TUserFirmJunction::Instance())
      params.Put(S("USERFIRMID"), join->UserOfFirm(firm));
  const QString transaction = admin ? S("OPR_CONFIRM_REPORT") : S("CONFIRM_REPORT");
  const QString prompt = rtl::Format(foundation::Pluralize(foundation::ConstText(S("ConfirmConfirmTrades")), count), count);
  // The question is shown with the finished parameters, and the same set is then executed.
  if (!transactions::ConfirmTransactionOk(&Main, prompt, transaction, &params, {})) return;
  Main.ExecuteNoUI(transaction, &params);
}

// ---- Comparers ----

int CompareByOrderNo(table::TVyxRecord* Left, table::TVyxRecord* Right) {
  return CompareInt64(RowNumber(Left, "ORDERNO"), RowNumber(Right, "ORDERNO"));
}

// Takes parameter sets because ExecuteOneByOne sorts its queue after the rows have been turned
// into transactions.
int CompareByQuoteNo(const table::TVyxParams* Left, const table::TVyxParams* Right) {
  return CompareInt64(ParamNumber(Left, "QUOTENO"), ParamNumber(Right, "QUOTENO"));
}

int CompareParamsByDealNo(const table::TVyxParams* Left, const table::TVyxParams* Right) {
  return CompareInt64(ParamNumber(Left, "DEALNO"), ParamNumber(Right, "DEALNO"));
}

// The row version of CompareParamsByDealNo, for the packet path, which sorts records before it
// builds the list.
int CompareByDealNo(table::TVyxRecord* Left, table::TVyxRecord* Right) {
  return CompareInt64(RowNumber(Left, "DEALNO"), RowNumber(Right, "DEALNO"));
}

// Row IDs are compared as signed 32-bit values, and a null record counts as 0.
int CompareByPosition(table::TVyxRecord* Left, table::TVyxRecord* Right) {
  const int32_t left = Left ? int32_t(Left->RowID()) : 0;
  const int32_t right = Right ? int32_t(Right->RowID()) : 0;
  return CompareInt64(left, right);
}

}  // namespace edition
