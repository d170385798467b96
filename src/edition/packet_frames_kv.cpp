/*
 * Fills, checks and holds back packet rows by the columns their table really has. SetupGrid looks
 * the columns up by name and keeps the pointers, and the later steps skip what belongs to a column
 * that is null. A row loaded from a file gets its user first, then the defaults and the
 * linked-security check, and last the base class check, which so sees the completed row. Any fault
 * leaves this path as an exception. The functions at the end build the two pages for the packet
 * dialog.
 */
#include "edition/packet_frames_kv.h"

#include "admin/netting_dialog.h"
#include "connection/session/facade.h"
#include "edition/edition_main.h"
#include "elements/member_frames.h"
#include "foundation/text/message_catalogue.h"
#include "foundation/text/translator.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/security_math.h"
#include "marketdata/import/text_import.h"
#include "rtl/format.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "controls/tablegrid/table_grid.h"
#include "transactions/engine_dialog.h"
#include "transactions/main_window.h"
#include "transactions/packet_texts.h"

namespace edition {

namespace {

QString S(const char* Text) { return QString::fromLatin1(Text); }

// Null, unassigned and blank-only cells all count as empty, so a cell holding " " is empty too.
// The column is passed straight to the record, so callers test it for null first.
bool IsEmptyCell(table::TVyxRecord* Row, table::TVyxColumn* Column) {
  const rtl::Variant value = Row->GetDataC(Column);
  return value.IsNull() || value.IsEmpty() || value.ToString().trimmed().isEmpty();
}

QString CellText(table::TVyxRecord* Row, table::TVyxColumn* Column) {
  return Column ? table::AsString(Row, Column).trimmed() : QString();
}

// Without a main window the user counts as a trader, which is the stricter path in CheckUserFirm.
bool IsAdministratorUser() {
  transactions::ITransactionMainWindow* host = transactions::TransactionMainWindow();
  return host && host->IsAdministrator();
}

// The facade of the page's dialog, else the program's.
connection::TIvraManager* PageManager(const transactions::TfrmBaseOrderPacket* Page) {
  if (Page->ParentDialog() && Page->ParentDialog()->Manager()) return Page->ParentDialog()->Manager();
  // The cast gives null when the program's facade is missing or of another type, so callers must
  // test the result.
  return dynamic_cast<connection::TIvraManager*>(marketdata::IvraFacade());
}

// With a parent dialog its market is the answer even when that is null; the program's facade is
// asked only for a page without a dialog.
marketdata::TZarelIface* PageMarket(const transactions::TfrmBaseOrderPacket* Page) {
  if (Page->ParentDialog()) return Page->ParentDialog()->Market();
  marketdata::IIvraFacade* facade = marketdata::IvraFacade();
  return facade ? facade->Market() : nullptr;
}

// Never returns, so callers can rely on the tested condition in the lines that follow.
[[noreturn]] void RefuseRow(const QString& Text) { throw marketdata::EImportLineError(Text); }

// Packet kinds whose rows name a linked security that may stay empty.
bool TakesOptionalLinkedSecurity(const QString& TransName) {
  for (const char* name : {"BKT_REPO_NEGDEAL", "OPR_BKT_REPO_NEGDEAL", "CCP_REPO_ORDER", "OPR_CCP_REPO_ORDER"})
    if (TransName.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return true;
  return false;
}

}  // namespace

// ---- TfrmOrderPacketKV ----

void TfrmOrderPacketKV::InitNewParams(table::TVyxParams* Params) {
  // The base class goes first, so the netting works on parameters that already hold the ordinary
  // values.
  TfrmClientCodeOrderPacket::InitNewParams(Params);
  admin::TdlgLiquidationNetting::UpdateParams(Params);
}

void TfrmOrderPacketKV::SetupGrid(table::TVyxTable* aTable) {
  TfrmClientCodeOrderPacket::SetupGrid(aTable);
  table::TVyxTableColumnList* columns = aTable->Columns();
  cID = columns->Find(S("USERFIRMID"));
  cTransferType = columns->Find(S("TRANSFERTYPE"));
  cBuySell = columns->Find(S("BUYSELL"));
  cTrdAccFirm = columns->Find(S("TRDACCFIRMID"));
  cLSecCode = columns->Find(S("LSECCODE"));
  cCcpTradeType = columns->Find(S("CCPTRADETYPE"));
  cLiquidityType = columns->Find(S("LIQUIDITYTYPE"));
  cWithdrawFlag = columns->Find(S("WITHDRAWFLAG"));
  cBenchmark = columns->Find(S("BENCHMARK"));
}

void TfrmOrderPacketKV::SetupColumns(const QStringList& Fields) {
  TfrmClientCodeOrderPacket::SetupColumns(Fields);
  // Lists a column once: null columns are skipped, and so is one that is already listed, for
  // example by the base class.
  auto allowNull = [this](table::TVyxColumn* Column) {
    if (Column && std::find(fAllowNullColumns.begin(), fAllowNullColumns.end(), Column) == fAllowNullColumns.end())
      fAllowNullColumns.push_back(Column);
  };
  for (table::TVyxColumn* column : {cTrdAccFirm, cWithdrawFlag, cBenchmark, cCcpTradeType}) allowNull(column);
  // LSECCODE may be empty in these kinds only as far as the column goes; whether a given row needs
  // it is decided by CheckLinkedSecurity.
  if (TakesOptionalLinkedSecurity(TransName())) allowNull(cLSecCode);
}

// Settles the row's user. A trader's row is overwritten whatever the file says, while an
// administrator's row keeps its own user, which must be known, or the row is refused.
void TfrmOrderPacketKV::CheckUserFirm(table::TVyxRecord* Row, bool Administrator) {
  if (!cID) return;
  if (!Administrator) {
    // A trader's file must not decide the user a row is entered under: the
    // row gets the user the program itself gives a trader's rows, the firm
    // filter's special user, or none.
    const QString own = MainFirmFilterUser();
    // Null marks a row without a user. CheckImportRecord refuses such a row further on, so with a
    // user column in the table a trader can load rows only while the firm filter yields a user.
    Row->SetDataC(cID, own.isEmpty() ? rtl::Variant::Null() : rtl::Variant(own));
    return;
  }
  const QString user = CellText(Row, cID);
  elements::TUserFirmJunction* join = elements::TUserFirmJunction::Instance();
  // The junction must give back exactly the same text; a user it would answer with a different
  // spelling is refused, as is an empty one.
  if (user.isEmpty() || !join || join->GetValidUser(user) != user)
    RefuseRow(foundation::ConstText(S("UserFirmMismatchPktLoad")));
}

// On boards with CCP REPO orders, a buy of a security of type "O" must name a linked security, and
// other rows must not. So side "B", type "O" and an empty LSECCODE is refused, and so is side "S"
// with LSECCODE filled. Where the columns or the market are missing, the row passes unchecked
// here.
void TfrmOrderPacketKV::CheckLinkedSecurity(table::TVyxRecord* Row) {
  if (!cLSecCode || !cBuySell) return;
  marketdata::TZarelIface* market = PageMarket(this);
  marketdata::TSecurityArithmetic* math = market ? market->SecurityArithmetic() : nullptr;
  if (!math) return;
  table::TVyxTableColumnList* columns = Row->Table()->Columns();
  if (!(math->GetBoardOrderMethods(Row, 0) & omCcpRepoOrders)) return;
  const QString side = CellText(Row, cBuySell);
  const bool filled = !IsEmptyCell(Row, cLSecCode);
  bool mustFill = false;
  if (side == u"B") {
    table::TVyxRecord* security =
        math->FindSecurity(CellText(Row, columns->Find(S("SECBOARD"))), CellText(Row, columns->Find(S("SECCODE"))));
    // A security that is not found counts as one that needs no link, so a filled LSECCODE is then
    // refused.
    mustFill = security && table::AsString(security, S("SECTYPE")).trimmed() == u"O";
  }
  if (mustFill && !filled)
    RefuseRow(rtl::Format(foundation::ConstText(S("CcpRepoOrderLSecCodeNull")), cLSecCode->DisplayLabel()));
  if (!mustFill && filled)
    RefuseRow(rtl::Format(foundation::ConstText(S("CcpRepoOrderLSecCodeFill")), cLSecCode->DisplayLabel()));
}

void TfrmOrderPacketKV::CheckImportRecord(table::TVyxRecord* Row) {
  const bool administrator = IsAdministratorUser();
  // Must come first: the firm below is derived from the user that this call may replace.
  CheckUserFirm(Row, administrator);
  if (cTrdAccFirm && IsEmptyCell(Row, cTrdAccFirm)) {
    QString firm;
    // An administrator's row takes the firm of the row's own user, since such rows may belong to
    // different firms; other rows take the firm of the connection. If neither source answers, the
    // cell gets an empty text.
    if (cID && administrator) {
      if (elements::TUserFirmJunction* join = elements::TUserFirmJunction::Instance())
        firm = join->FirmOfUser(CellText(Row, cID));
    } else if (connection::TIvraManager* manager = PageManager(this)) {
      firm = manager->FirmID();
    }
    Row->SetDataC(cTrdAccFirm, firm);
  }
  // The default is a single space, a value in its own right although IsEmptyCell still reads it as
  // empty. It is set only in tables that also have a side column.
  if (cTransferType && cBuySell && IsEmptyCell(Row, cTransferType)) Row->SetDataC(cTransferType, S(" "));
  CheckLinkedSecurity(Row);
  if (cLiquidityType && IsEmptyCell(Row, cLiquidityType)) Row->SetDataC(cLiquidityType, S(" "));
  if (cWithdrawFlag && IsEmptyCell(Row, cWithdrawFlag)) Row->SetDataC(cWithdrawFlag, S("N"));
  // The special user is required in every row, ahead of the page's own columns.
  if (cID && IsEmptyCell(Row, cID))
    RefuseRow(rtl::Format(transactions::detail::CatalogueText(transactions::detail::kImportMissingCol),
                          cID->DisplayLabel()));
  TfrmClientCodeOrderPacket::CheckImportRecord(Row);
}

// Once the base class agrees, one row without a user is enough to refuse. With Selected only the
// selected rows are looked at, so a gap in an unselected row does not block the others; an empty
// packet is left to the base class's answer.
bool TfrmOrderPacketKV::CanExecute(bool Selected) {
  if (!TfrmClientCodeOrderPacket::CanExecute(Selected)) return false;
  table::TVyxView* view = Grid() ? Grid()->View() : nullptr;
  if (!cID || !view) return true;
  table::TVyxGridBookmarks* selection = Grid()->Selection();
  for (int i = 0; i < view->Records()->Count(); ++i) {
    table::TVyxRecord* row = view->Records()->GetItem(i);
    if (Selected && !(selection && selection->Contains(row))) continue;
    if (IsEmptyCell(row, cID)) return false;
  }
  return true;
}

// ---- TfrmConfirmReportPacket ----

QString TfrmConfirmReportPacket::ConfirmPrompt() {
  return foundation::Translator().Translate(S("Consts"), S("ConfirmReportPrompt"), S("confirm an OTC trade"));
}

void TfrmConfirmReportPacket::BeforeExecute(table::TVyxParams* Params) {
  TfrmBaseOrderPacket::BeforeExecute(Params);
  table::TVyxParam* count = Params->Put(S("NUMTRADES"), rtl::Variant(int32_t(1)));
  count->SetVisible(false);
}

// The filter is read from the main window at each call, so switching it takes effect on the next
// row. A disabled filter, one without a value and one holding only blanks all give an empty text.
QString MainFirmFilterFirm() {
  transactions::ITransactionMainWindow* host = transactions::TransactionMainWindow();
  const table::TVyxParam* filter = host ? host->MainFirmFilter() : nullptr;
  if (!filter || !filter->Enabled() || filter->Value().IsNull() || filter->Value().IsEmpty()) return QString();
  return filter->Value().ToString().trimmed();
}

QString MainFirmFilterUser() {
  const QString firm = MainFirmFilterFirm();
  elements::TUserFirmJunction* join = elements::TUserFirmJunction::Instance();
  return firm.isEmpty() || !join ? QString() : join->UserOfFirm(firm);
}

// ---- The page classes ----

transactions::TOrderPacketFrameClass OrderPacketKVFrameClass() {
  // The lambda captures nothing, and its stated return type turns the new page into a pointer to
  // the base page, as the factory type expects.
  return [](transactions::TdlgBaseHB* Parent, const transactions::THBDialogClass* DialogClass, const QString& TransName,
            const transactions::TIvraImporterClass& Importer) -> transactions::TfrmBaseOrderPacket* {
    return new TfrmOrderPacketKV(Parent, DialogClass, TransName, Importer);  // owned by the packet dialog
  };
}

transactions::TOrderPacketFrameClass ConfirmReportPacketFrameClass() {
  return [](transactions::TdlgBaseHB* Parent, const transactions::THBDialogClass* DialogClass, const QString& TransName,
            const transactions::TIvraImporterClass& Importer) -> transactions::TfrmBaseOrderPacket* {
    return new TfrmConfirmReportPacket(Parent, DialogClass, TransName, Importer);  // owned by the packet dialog
  };
}

}  // namespace edition
