/*
 * Decides whether the marked rows of a table window can form one packet, and collects their row
 * identifiers. The rows are put in window order and the first becomes the reference: its order
 * types must come to exactly one transaction, and later rows are measured against it. Rows a
 * module handles are set aside, then the user is asked about those and about mixed securities.
 * Info is filled along the way, so a refusal leaves it partly written.
 */
#include "shell/selection_packets.h"

#include <algorithm>

#include "foundation/text/message_catalogue.h"
#include "rtl/format.h"
#include "rtl/variant.h"
#include "shell/main_window.h"
#include "table/grid_bookmarks.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table_actions/context.h"

namespace shell {

namespace {

// The order of Names is the priority: a table with both ORDERNO and TRADENO yields ORDERNO.
table::TVyxColumn* FirstColumn(table::TVyxTable* Table, std::initializer_list<const char*> Names) {
  for (const char* name : Names)
    if (table::TVyxColumn* column = Table->Columns()->Find(QString::fromLatin1(name))) return column;
  return nullptr;
}

// A missing column reads as empty text for every row, so it can never make two rows differ.
QString TextOf(table::TVyxRecord* Row, table::TVyxColumn* Column) {
  return Column ? rtl::VarToStr(Row->GetDataC(Column)) : QString();
}

// The board, security and direction that decide whether two rows are of one security.
struct TRowSecurity {
  QString Board, Code, Direction;
  bool SameInstrument(const TRowSecurity& Other) const { return Board == Other.Board && Code == Other.Code; }
  bool operator==(const TRowSecurity& Other) const = default;
};

// The marked rows as the window shows them: the bookmarks keep no order of
// their own, so the window's view decides, else the table's (row id) order.
std::vector<table::TVyxRecord*> RowsInWindowOrder(table::TVyxGridBookmarks& Selection, table::TVyxView* View) {
  std::vector<std::pair<int, table::TVyxRecord*>> ranked;
  ranked.reserve(size_t(Selection.Count()));
  for (int i = 0; i < Selection.Count(); ++i) {
    table::TVyxRecord* row = Selection.GetItem(i);
    const int place = View ? View->IndexOf(row) : -1;
    // The rank is the row's place in the view, or its row id when there is no view or the view
    // lacks the row. Without a view, rows marked in the order 7, 3 come out as 3, 7.
    ranked.emplace_back(place >= 0 ? place : int(row->RowID()), row);
  }
  // Stable, so rows of equal rank keep the order in which the bookmarks gave them.
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
  std::vector<table::TVyxRecord*> rows;
  rows.reserve(ranked.size());
  for (const auto& entry : ranked) rows.push_back(entry.second);
  return rows;
}

}  // namespace

bool AnalyseSelectionForPacket(TPacketSelectionInfo& Info, table::IVyxBrowser* Browser,
                               IPacketSelectionHost& Host) {
  table::TVyxGridBookmarks* selection = Browser ? Browser->GetSelection() : nullptr;
  // This guarantees at least one row, which rows.front() below depends on.
  if (!selection || selection->Count() < 1) return false;
  const std::vector<table::TVyxRecord*> rows = RowsInWindowOrder(*selection, Browser->GetDataSet());
  Info.SameSecurity = true;
  table::TVyxRecord* reference = rows.front();
  table::TVyxTable* table = reference->Table();

  table::TVyxColumn* key = FirstColumn(table, {"ORDERNO", "DEALNO", "QUOTENO", "TRADENO"});
  Info.KeyColumn = key ? key->Name() : QString();
  table::TVyxColumn* direction = FirstColumn(table, {"LONGSHORT", "BUYSELL"});
  // Left null when saving, which switches off the state check in the loop; an accept on a table
  // without STATUS skips it too.
  table::TVyxColumn* status = Info.AcceptMode ? FirstColumn(table, {"STATUS"}) : nullptr;
  table::TVyxColumn* board = FirstColumn(table, {"SECBOARD"});
  table::TVyxColumn* code = FirstColumn(table, {"SECCODE"});
  const auto securityOf = [&](table::TVyxRecord* Row) {
    return TRowSecurity{TextOf(Row, board), TextOf(Row, code), TextOf(Row, direction)};
  };
  const TRowSecurity referenceSecurity = securityOf(reference);

  const QString failure = foundation::ConstText(Info.AcceptMode ? QStringLiteral("AcceptPacketError")
                                                                : QStringLiteral("SaveToPacketError"));
  // Returns false so that a caller can show the message and leave in one statement.
  const auto refuse = [&](const QString& Details) {
    Host.ShowMessage(failure, Details, forms::mtError, {forms::mrOk});
    return false;
  };
  const QString mismatch = foundation::ConstText(QStringLiteral("AcceptPacketMismatch"));

  QStringList types;
  Host.EnumOrderTypes(types, reference);
  if (types.isEmpty())
    Info.TransactionText = detail::ConstsText("NoTransactionFound", "No transaction found");
  else if (types.size() == 1)
    Info.TransactionText = types.first();
  else
    Info.TransactionText = detail::ConstsText("TooManyTransactions", "Too many transactions found");
  // TransactionText is already set here, so after this refusal it still says whether none or too
  // many were found.
  if (types.size() != 1) return refuse(mismatch);

  const QString command = Info.AcceptMode ? QStringLiteral("AcceptPacket") : QStringLiteral("SavePacket");
  Info.RowIds.clear();
  Info.RowIds.reserve(rows.size());
  int skipped = 0;
  for (table::TVyxRecord* row : rows) {
    // Tested before the state and the security, so a row that a module takes can neither refuse
    // the packet nor clear SameSecurity.
    if (Host.RowHandledByModule(command, row)) {
      ++skipped;
      continue;
    }
    if (status) {
      const QString state = TextOf(row, status);
      // One row in another state refuses the whole packet; it is not skipped.
      if (state != QLatin1String("E") && state != QLatin1String("O") && state != QLatin1String("T"))
        return refuse(foundation::ConstText(QStringLiteral("AcceptPacketErrState")));
    }
    const TRowSecurity security = securityOf(row);
    // A row of the reference's board and code is taken to share its transaction without asking the
    // host. A row of another instrument may have several order types, as long as the shared one is
    // among them.
    if (!security.SameInstrument(referenceSecurity)) {
      QStringList rowTypes;
      Host.EnumOrderTypes(rowTypes, row);
      if (!rowTypes.contains(Info.TransactionText)) return refuse(mismatch);
    }
    // Direction counts here but not above: a buy and a sell of one security pass the transaction
    // check, yet SameSecurity becomes false and stays so.
    if (Info.SameSecurity && !(security == referenceSecurity)) Info.SameSecurity = false;
    Info.RowIds.push_back(row->RowID());
  }

  // With 5 rows marked and 2 handled by a module, the caption counts 2 and Yes goes on with the
  // other 3. With all 5 handled there is nothing to continue with, so an error replaces the
  // question.
  if (skipped > 0) {
    const QString caption = rtl::Format(
        foundation::Pluralize(foundation::ConstText(Info.AcceptMode ? QStringLiteral("AcceptOrderUnsuitW")
                                                                    : QStringLiteral("SaveToOrderUnsuitW")),
                              skipped),
        skipped);
    if (Info.RowIds.empty()) {
      Host.ShowMessage(caption, foundation::ConstText(QStringLiteral("AcceptNoOrder")), forms::mtError,
                       {forms::mrOk});
      return false;
    }
    if (Host.ShowMessage(caption, foundation::ConstText(QStringLiteral("AcceptOrderBadQtyT")), forms::mtConfirmation,
                         {forms::mrYes, forms::mrCancel}) != forms::mrYes)
      return false;
  }

  // The order of the conditions matters, as the question must come last: it appears only for an
  // accept of mixed rows on a board with the method. Without the method the result is true with no
  // question, and the caller learns of the mix from SameSecurity.
  if (Info.AcceptMode && !Info.SameSecurity && Host.HasOrderMethod(reference, kMixedSecurityPacketMethod) &&
      Host.ShowMessage(foundation::ConstText(QStringLiteral("AcceptPacketWrnSec")),
                       foundation::ConstText(QStringLiteral("AcceptPacketWrnSecHint")), forms::mtConfirmation,
                       {forms::mrYes, forms::mrNo}) != forms::mrYes)
    return false;
  Info.RowIds.shrink_to_fit();
  return true;
}

QString TableIdText(table::TVyxTable* Table, const table::TVyxStore* MainStore) {
  if (!Table) return QString();
  table::TVyxStore* store = Table->Store();
  // A table without a store gets its bare name. For a table ORDERS in a store S2 other than
  // MainStore the result is "S2:ORDERS".
  if (!store || store == MainStore) return Table->Name();
  return rtl::Format(QStringLiteral("%s:%s"), store->Name(), Table->Name());
}

}  // namespace shell
