// The main window's routines that act on many rows at once: the edition's
// order-packet kinds and their local tables, the accept-packet dialog of one
// kind, and the two ways of withdrawing selected negotiated deals in bulk
// (one transaction per deal through the mass-execution dialog, or one packet
// transaction of at most 99 deal numbers), with the comparers that put rows
// and parameter sets in number order. User-interface thread only.
#pragma once

#include <QString>

#include "transactions/packet_kinds.h"

class QObject;

namespace table {
class IVyxContext;
class TVyxGridBookmarks;
class TVyxParams;
class TVyxRecord;
}  // namespace table

namespace edition {

class TfmMain;

// Deals one packet withdrawal carries.
inline constexpr int kWdNegdealPktLimit = 99;
// Deals a member of the withdraw-all group withdraws one by one at once.
inline constexpr int kWdOneByOneLimit = 32;

// The user belongs to the withdraw-all group "WdAllHbOrders": he withdraws
// for every firm, and one by one at most kWdOneByOneLimit at once.
bool IsWdAllMember();

// Adds a packet kind of transaction Name to Manager at Position: an
// administrator's kind sends "OPR_" + Name, keeps its rows in
// "SYS_PKT_OPR_" + Name and carries USERFIRMID first; anyone else's sends
// Name from "SYS_PKT_" + Name. The manager drops a kind whose transaction
// the trading system does not offer.
void RegisterOrderPacket(TfmMain& Main, transactions::TOrderPacketManager* Manager, int Position,
                         const QString& Caption, const QString& Name, const transactions::THBDialogClass* DialogClass,
                         transactions::TIvraImporterClass ImporterClass, controls::TVyxContextAction* AcceptAction,
                         controls::TVyxContextAction* StoreAction, const transactions::THBDialogClass* AcceptClass,
                         const transactions::THBDialogClass* StoreClass, const QString& Columns,
                         transactions::TOrderPacketFrameClass FrameClass = {});

// Opens the accept-packet dialog DialogClass (a TdlgBaseAcceptPacket) on the
// packet kind of transaction Name ("OPR_" + Name for an administrator) with
// Params, modally; on OK the packet window opens on that kind's sheet. A
// kind the session lacks gives the "AcceptPacketMissing" warning. True when
// the dialog saved its rows.
bool ShowAcceptPacketDialog(TfmMain& Main, const QString& DialogClass, const QString& Name,
                            table::TVyxParams* Params);

// Withdraws (or, for the NegdealRejectPkt action, rejects) the withdrawable
// rows of Selection one WD_NEGDEAL_BY_NUMBER each, in deal-number order,
// after the limit question of the withdraw-all group and the confirmation.
// Action is the invoking action (its parameter templates are the sets').
void WithdrawOneByOne(TfmMain& Main, QObject* Action, table::IVyxContext* Context,
                      table::TVyxGridBookmarks* Selection);

// Withdraws the withdrawable rows of Selection in one WD_NEGDEAL_PKT of the
// 99 lowest deal numbers, after the too-many question and the confirmation;
// Params are the action's (the deal numbers replace DEALNO in a copy). Only
// rows of a table with STATUS and DEALNO columns are sent.
void WithdrawAsPacket(TfmMain& Main, QObject* Action, const table::TVyxParams* Params,
                      table::TVyxGridBookmarks* Selection);

// The same two roads for the main window's other bulk withdrawals: the
// selected orders in one WD_ORDERS_PKT of their ORDERNO values, and the
// selected legacy quotes one WD_QUOTE_BY_NUMBER each in QUOTENO order.
void WithdrawOrdersAsPacket(TfmMain& Main, const table::TVyxParams* Params, table::TVyxGridBookmarks* Selection);
void WithdrawQuotesOneByOne(TfmMain& Main, QObject* Action, table::IVyxContext* Context,
                            table::TVyxGridBookmarks* Selection);

// Confirms the selected unsettled trades in one CONFIRM_REPORT
// ("OPR_CONFIRM_REPORT" with the firm's user for an administrator, whose
// trades must all be of one firm): their TRADENO and BUYSELL lists in the
// order the trades arrived; 100 or more are refused with a warning.
void ConfirmSelectedTrades(TfmMain& Main, const table::TVyxParams* Params, table::TVyxGridBookmarks* Selection);

// Ascending orders: 1 when the first is greater, -1 when smaller, 0 when
// equal; the numbers are compared as 64-bit integers, the row position
// (RowID) as a 32-bit one.
int CompareByOrderNo(table::TVyxRecord* Left, table::TVyxRecord* Right);
int CompareByQuoteNo(const table::TVyxParams* Left, const table::TVyxParams* Right);
int CompareParamsByDealNo(const table::TVyxParams* Left, const table::TVyxParams* Right);
int CompareByDealNo(table::TVyxRecord* Left, table::TVyxRecord* Right);
int CompareByPosition(table::TVyxRecord* Left, table::TVyxRecord* Right);

}  // namespace edition
