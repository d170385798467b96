/*
 * Prepares the parameters and the selection that transfer, packet and message actions start with.
 * The free functions hold the decisions and work on what they are handed; the TfmMain handlers
 * fetch the session, the tables and the active browser, call them and write the outcome into the
 * context's parameters or the grid. A missing context, table or selection ends the work without an
 * error. SendMsgPrepare takes effect through BindSendMsgPrepare, which stores it in the action's
 * OnPrepare and keeps the earlier handler to be called first.
 */
#include "edition/transfer_handlers.h"

#include "connection/session/facade.h"
#include "controls/actions/context_action.h"
#include "edition/edition_main.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/description/security_math.h"
#include "rtl/variant.h"
#include "table/column.h"
#include "table/grid_bookmarks.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table_actions/context.h"
#include "controls/tablegrid/table_grid.h"
#include "windows/base_browse.h"

namespace edition {

namespace {

// A null row and a table without the column both read as empty text, so callers compare without
// checking first. Trimming lets a padded value such as "S " match "S".
QString CellText(table::TVyxRecord* Row, const QString& Name) {
  table::TVyxColumn* column = Row ? Row->Table()->Columns()->Find(Name) : nullptr;
  return column ? rtl::VarToStr(Row->GetDataC(column)).trimmed() : QString();
}

QString ParamText(table::TVyxParams* Params, const char* Name) {
  return Params ? rtl::VarToStr(Params->Get(QString::fromLatin1(Name))).trimmed() : QString();
}

}  // namespace

// For order 100 a sale gives {101, 99} and a purchase {99, 101}.
std::array<int64_t, 2> TransferCounterpartNumbers(int64_t OrderNo, bool Sale) {
  return Sale ? std::array<int64_t, 2>{OrderNo + 1, OrderNo - 1} : std::array<int64_t, 2>{OrderNo - 1, OrderNo + 1};
}

bool KeepSellLegsSelected(table::TVyxGridBookmarks* Selection) {
  if (!Selection || Selection->Count() <= 1) return false;
  bool removed = false;
  // Counting down keeps the indices still to be visited unchanged when the row at i is removed.
  for (int i = Selection->Count() - 1; i >= 0; --i) {
    table::TVyxRecord* row = Selection->GetItem(i);
    // A row whose table has no BUYSELL column reads as empty here and leaves the selection too.
    if (CellText(row, QStringLiteral("BUYSELL")) == QLatin1String("S")) continue;
    Selection->Remove(static_cast<void*>(row));
    removed = true;
  }
  return removed;
}

QString FirstTransferBoard(table::TVyxTable* Boards, const std::function<uint32_t(const QString& BoardId)>& Methods) {
  table::TVyxColumn* id = Boards ? Boards->Columns()->Find(QStringLiteral("BOARDID")) : nullptr;
  // A missing BOARDID column or an empty Methods function gives the same empty answer as a table
  // with no transfer board.
  if (!id || !Methods) return QString();
  for (int i = 0; i < Boards->Records()->Count(); ++i) {
    const QString board = rtl::VarToStr(Boards->Records()->GetRecord(i)->GetDataC(id)).trimmed();
    if (Methods(board) & omTransfers) return board;
  }
  return QString();
}

// ---- The handlers whose rules are longer than a line or two ----

// A transfer security named without its board goes to the first board that
// takes transfers; with none, the security is no use either.
void TfmMain::SecTransferChpoSecPrepare(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::TVyxParams* params = Context ? Context->GetParams() : nullptr;
  // Only a security code without a board needs work; a board made of spaces counts as missing,
  // because ParamText trims.
  if (!params || !ParamText(params, "SECBOARD").isEmpty() || ParamText(params, "SECCODE").isEmpty()) return;
  connection::TIvraManager* session = IvraManagerObject();
  marketdata::TZarelIface* iface = session ? session->Market() : nullptr;
  marketdata::TSecurityArithmetic* math = iface ? iface->SecurityArithmetic() : nullptr;
  table::TVyxTable* boards =
      iface && iface->BoardTable() ? session->FindVyxTable(iface->BoardTable()->TableName()) : nullptr;
  // Falls back to the fixed table name when the market interface gives no board table or its table
  // is not found.
  if (!boards && session) boards = session->FindVyxTable(QStringLiteral("BOARDS"));
  // Without the arithmetic object each board reports no methods, so no board is found and SECCODE
  // is cleared below.
  const QString board = FirstTransferBoard(
      boards, [math](const QString& BoardId) { return math ? math->GetBoardOrderMethods(BoardId, 0) : 0u; });
  if (board.isEmpty())
    params->Put(QStringLiteral("SECCODE"), QString());
  else
    params->Put(QStringLiteral("SECBOARD"), board);
}

// The copy of one leg of a complex transfer takes the other leg's account,
// client code and broker reference as its counterpart's.
void TfmMain::SecTransferComplexCopyPrepare(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::TVyxParams* params = Context ? Context->GetParams() : nullptr;
  if (!params) return;
  const bool sale = ParamText(params, "BUYSELL") == QLatin1String("S");
  bool number = false;
  const int64_t orderNo = ParamText(params, "ORDERNO").toLongLong(&number);
  // Text that is not a number leaves the flag false, and then the counterpart's parameters stay as
  // they were.
  if (number && orderNo != 0) {
    const char16_t other = sale ? u'B' : u'S';
    table::TVyxRecord* counterpart = nullptr;
    // The first match wins. Copying sale 500 asks for purchase 501, and for 499 only if that finds
    // nothing.
    for (int64_t candidate : TransferCounterpartNumbers(orderNo, sale))
      if (!counterpart) counterpart = FindTransferOrder(candidate, other, params);
    if (counterpart) {
      params->Put(QStringLiteral("CPACCOUNT"), counterpart->GetDataN(QStringLiteral("ACCOUNT")));
      params->Put(QStringLiteral("CPCLIENTCODE"), counterpart->GetDataN(QStringLiteral("CLIENTCODE")));
      params->Put(QStringLiteral("CPBROKERREF"), counterpart->GetDataN(QStringLiteral("BROKERREF")));
    }
  }
  // These two steps run whether or not a counterpart was found.
  SetupClientCodeParams(params);
  AdjustUserFirmID(params);
}

// Only the transfer orders' window: a packet of complex transfers is saved
// from their sell legs.
void TfmMain::SaveToPacketPrepare(QObject*, const rtl::Ref<table::IVyxContext>&) {
  table::IVyxBrowser* browser = ActiveBrowser();
  rtl::Ref<table::IVyxContext> context = browser ? browser->GetContext() : nullptr;
  if (!context || context->GetCode() != QLatin1String("TransferOrders")) return;
  // False means no row left the selection, so there is nothing to repaint.
  if (!KeepSellLegsSelected(browser->GetSelection())) return;
  if (auto* window = dynamic_cast<windows::TfrBaseBrowse*>(browser))
    if (window->Grid()) window->Grid()->viewport()->update();
}

void TfmMain::BindSendMsgPrepare() {
  auto* action = qobject_cast<controls::TVyxContextAction*>(MainAction(QStringLiteral("SendMsg")));
  // A base handler already kept shows that the action is wrapped. Wrapping it again would keep
  // this lambda as the base, and SendMsgPrepare would then call itself without end.
  if (!action || fBaseSendMsgPrepare) return;
  fBaseSendMsgPrepare = action->OnPrepare;
  action->OnPrepare = [this](QObject* Sender, const rtl::Ref<table::IVyxContext>& Context) {
    SendMsgPrepare(Sender, Context);
  };
}

void TfmMain::SendMsgPrepare(QObject* Sender, const rtl::Ref<table::IVyxContext>& Context) {
  // The base handler comes first, so the clearing below also drops what it put into the
  // parameters.
  if (fBaseSendMsgPrepare) fBaseSendMsgPrepare(Sender, Context);
  table::TVyxParams* params = Context ? Context->GetParams() : nullptr;
  if (!params) return;
  static const char* const kAddresseeWindows[] = {"BCMessages", "ReceivedNegdeals", "ReceivedReports", "Users",
                                                  "FirmUsers",  "RiskUsers",        "RiskFirmUsers",   "Firms",
                                                  "RiskFirms"};
  table::IVyxBrowser* browser = ActiveBrowser();
  rtl::Ref<table::IVyxContext> active = browser ? browser->GetContext() : nullptr;
  const QString code = active ? active->GetCode() : QString();
  // From one of these windows the parameters survive; from another window, or with none active,
  // they are cleared.
  for (const char* window : kAddresseeWindows)
    if (!code.isEmpty() && code == QLatin1String(window)) return;
  params->Clear();
}

}  // namespace edition
