// The check of selected orders before they become an order packet, as one
// table of selections over a small orders table: which column identifies the
// rows, the one transaction they share, the statuses accept mode takes, the
// rows a module handles itself, and the question about different securities
// that only boards with the mixed-packet order method ask.
#include "shell/selection_packets.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "browser_double.h"
#include "table/grid_bookmarks.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace shell {
namespace selection_packets_test {

// Feeds small selections of order rows to AnalyseSelectionForPacket and checks its verdict, the
// info it fills in and the messages it shows. Orders builds the table, the browser double holds
// the selected records, and FakeHost answers what the analysis asks about transactions, rows taken
// by a module, order methods and the user's choice. The main test walks a table of cases; shorter
// ones cover the reason texts, the missing selection and the choice of columns. The last test
// stands apart and checks how a table is named relative to a store.
QString S(const char* Text) { return QString::fromUtf8(Text); }
rtl::Variant V(const char* Text) { return rtl::Variant(S(Text)); }

// Orders of two boards: board A offers the transaction ORDER, board B offers
// ORDER only when the case says so; board C offers two transactions, board D none.
struct Orders {
  // The columns are added in the order in which Add lists its values, so the two must change
  // together. Key and direction names are parameters because a later test varies them.
  explicit Orders(const char* KeyColumn = "ORDERNO", const char* Direction = "BUYSELL") {
    orders = store->Tables()->Add(S("ORDERS"));
    orders->Columns()->Add(S(KeyColumn), table::dtInteger);
    orders->Columns()->Add(S("SECBOARD"), table::dtAnsiString)->SetLength(4);
    orders->Columns()->Add(S("SECCODE"), table::dtAnsiString)->SetLength(12);
    orders->Columns()->Add(S(Direction), table::dtAnsiString)->SetLength(1);
    orders->Columns()->Add(S("STATUS"), table::dtAnsiString)->SetLength(1);
    orders->SetPrimaryKey(S(KeyColumn));
  }
  // The running number gives the rows the keys 1, 2 and so on, unique within one Orders object.
  table::TVyxRecord* Add(const char* Board, const char* Code, const char* Side, const char* Status) {
    return orders->Insert({rtl::Variant(++number), V(Board), V(Code), V(Side), V(Status)});
  }
  table::VyxPtr<table::TVyxStore> store{new table::TVyxStore(S("PacketsTest"))};
  table::TVyxTable* orders;
  int number = 0;
};

// The main window as the analysis sees it: order types by board, the rows a
// module takes, the board's order methods and the user's answers.
struct FakeHost : IPacketSelectionHost {
  // Boards B and D have no entry here: the lookup in EnumOrderTypes then creates an empty list,
  // which means no transaction. B gets an entry where a case asks for it.
  std::map<QString, QStringList> Types{{S("A"), {S("ORDER")}}, {S("C"), {S("ORDER"), S("NEG")}}};
  std::set<table::TVyxRecord*> Handled;
  bool MixedMethod = false;
  int Answer = forms::mrYes;
  QStringList Shown;
  int Asked = 0;

  void EnumOrderTypes(QStringList& List, table::TVyxRecord* Row) override {
    List += Types[rtl::VarToStr(Row->GetDataN(S("SECBOARD")))];
  }
  bool RowHandledByModule(const QString&, table::TVyxRecord* Row) override { return Handled.count(Row) > 0; }
  // Answers for the mixed-packet bit alone; a query for other methods gets false even when
  // MixedMethod is set.
  bool HasOrderMethod(table::TVyxRecord*, uint32_t Methods) override {
    return MixedMethod && (Methods & kMixedSecurityPacketMethod);
  }
  // A message with one button is a notice and returns that button. With two or more it is a
  // question: it is counted in Asked and gets the prepared Answer. Both kinds are recorded in
  // Shown as message | details.
  int ShowMessage(const QString& Message, const QString& Details, forms::TMsgDlgTypeEx,
                  const QList<int>& Buttons) override {
    Shown << Message + S(" | ") + Details;
    if (Buttons.size() < 2) return Buttons.value(0);
    ++Asked;
    return Answer;
  }
};

struct Row {
  const char* Board;
  const char* Code;
  const char* Side;
  const char* Status;
  bool HandledByModule = false;
};

// The cases fill this by position, so a field inserted in the middle shifts the meaning of the
// values after it.
struct Case {
  const char* Name;
  std::vector<Row> Rows;
  bool AcceptMode = false;
  bool MixedMethod = false;
  int Answer = forms::mrYes;
  bool BoardBOffersOrder = false;
  // Expected.
  bool Result;
  std::vector<int> Kept;  // positions in Rows
  // Compared only when Result is true, since a refused case ends before this check.
  bool SameSecurity = true;
  const char* Message = "";  // the one message shown, "" for none
  // Counts questions, not notices: when every row is handled by a module, a message appears and
  // this stays 0.
  int Asked = 0;
};

TEST(AnalyseSelectionForPacket, EachSelectionIsJudgedAsTheUserExpects) {
  const char* mismatch =
      "Select compatible order (of the same board, type etc). The securities in all chosen orders should be in "
      "primary mode or in secondary mode.";
  // In the case with one handled row, row 0 is left out after Yes and Kept is {1}, so RowIds holds
  // the id of the second row alone. The question about different securities needs accept mode and
  // the method together; the cases with one of the two pass without it. Two SBER orders with sides
  // B and S already count as different securities. An Answer of 0 stands in cases that expect no
  // question.
  const Case cases[] = {
      {"two orders of one security", {{"A", "SBER", "B", "O"}, {"A", "SBER", "B", "O"}}, false, false, 0, false,
       true, {0, 1}},
      {"another direction is another security",
       {{"A", "SBER", "B", "O"}, {"A", "SBER", "S", "O"}}, false, false, 0, false, true, {0, 1}, false},
      {"no transaction for the first row", {{"D", "SBER", "B", "O"}}, false, false, 0, false, false, {}, true,
       "Can't create packet for selected orders | %m"},
      {"two transactions for the first row", {{"C", "SBER", "B", "O"}}, false, false, 0, false, false, {}, true,
       "Can't create packet for selected orders | %m"},
      {"accept takes active, open and partly filled orders",
       {{"A", "SBER", "B", "E"}, {"A", "SBER", "B", "O"}, {"A", "SBER", "B", "T"}}, true, false, 0, false, true,
       {0, 1, 2}},
      {"accept refuses a matched order", {{"A", "SBER", "B", "O"}, {"A", "SBER", "B", "M"}}, true, false, 0, false,
       false, {}, true, "Can't create accept packet for selected orders | Choose only active orders"},
      {"saving ignores the status", {{"A", "SBER", "B", "M"}}, false, false, 0, false, true, {0}},
      {"another board without the transaction", {{"A", "SBER", "B", "O"}, {"B", "GAZP", "B", "O"}}, false, false, 0,
       false, false, {}, true, "Can't create packet for selected orders | %m"},
      {"another board with the transaction", {{"A", "SBER", "B", "O"}, {"B", "GAZP", "B", "O"}}, false, false, 0,
       true, true, {0, 1}, false},
      {"every row handled by a module",
       {{"A", "SBER", "B", "O", true}, {"A", "SBER", "B", "O", true}}, false, false, 0, false, false, {}, true,
       "Can't save 2 orders: unable to handle in batch mode. | There are no orders that can be saved"},
      {"one row handled, the rest saved",
       {{"A", "SBER", "B", "O", true}, {"A", "SBER", "B", "O"}}, false, false, forms::mrYes, false, true, {1}, true,
       "Can't save 1 order: unable to handle in batch mode. | Save not all selected orders?", 1},
      {"one row handled, the user cancels",
       {{"A", "SBER", "B", "O", true}, {"A", "SBER", "B", "O"}}, true, false, forms::mrCancel, false, false, {},
       true, "Can't accept 1 order: unable to handle in batch mode. | Save not all selected orders?", 1},
      {"two securities in accept mode without the method",
       {{"A", "SBER", "B", "O"}, {"A", "GAZP", "B", "O"}}, true, false, forms::mrNo, false, true, {0, 1}, false},
      {"two securities in accept mode with the method, answered Yes",
       {{"A", "SBER", "B", "O"}, {"A", "GAZP", "B", "O"}}, true, true, forms::mrYes, false, true, {0, 1}, false,
       "Create accept packet for different security? | The chosen orders contain different securities and/or "
       "direction. Partial negotiation will be disabled",
       1},
      {"two securities in accept mode with the method, answered No",
       {{"A", "SBER", "B", "O"}, {"A", "GAZP", "B", "O"}}, true, true, forms::mrNo, false, false, {}, false,
       "Create accept packet for different security? | The chosen orders contain different securities and/or "
       "direction. Partial negotiation will be disabled",
       1},
      {"two securities saved with the method ask nothing",
       {{"A", "SBER", "B", "O"}, {"A", "GAZP", "B", "O"}}, false, true, forms::mrNo, false, true, {0, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Orders orders;
    svctest::BrowserDouble browser("Orders");
    FakeHost host;
    host.MixedMethod = c.MixedMethod;
    host.Answer = c.Answer;
    if (c.BoardBOffersOrder) host.Types[S("B")] = {S("ORDER")};
    std::vector<table::TVyxRecord*> rows;
    for (const Row& r : c.Rows) {
      // rows keeps the order of c.Rows, so that the positions in Kept can index it.
      rows.push_back(orders.Add(r.Board, r.Code, r.Side, r.Status));
      browser.Selection.Append(rows.back());
      if (r.HandledByModule) host.Handled.insert(rows.back());
    }
    TPacketSelectionInfo info;
    info.AcceptMode = c.AcceptMode;
    EXPECT_EQ(AnalyseSelectionForPacket(info, &browser, host), c.Result);
    QString expected = S(c.Message);
    expected.replace(S("%m"), S(mismatch));
    // Joined into one text, so a second message, or one where none is expected, also fails the
    // case.
    EXPECT_EQ(host.Shown.join(S("\n")), expected);
    EXPECT_EQ(host.Asked, c.Asked);
    if (!c.Result) continue;
    EXPECT_EQ(info.KeyColumn, S("ORDERNO"));
    EXPECT_EQ(info.TransactionText, S("ORDER"));
    EXPECT_EQ(info.SameSecurity, c.SameSecurity);
    std::vector<uint32_t> kept;
    // The analysis hands rows on by RowID, not by key value or position, and the comparison
    // includes their order.
    for (int position : c.Kept) kept.push_back(rows[size_t(position)]->RowID());
    EXPECT_EQ(info.RowIds, kept);
  }
}

// TransactionText holds the transaction's name on success and the reason on failure: board D has
// no order type, board C has two, ORDER and NEG.
TEST(AnalyseSelectionForPacket, TheTransactionTextTellsWhyThereIsNone) {
  // The first element spells out std::pair to fix the list's type; the second is converted to it.
  for (const auto& [board, text] : {std::pair{"D", "No transaction found"}, {"C", "Too many transactions found"}}) {
    Orders orders;
    svctest::BrowserDouble browser("Orders");
    browser.Selection.Append(orders.Add(board, "SBER", "B", "O"));
    FakeHost host;
    TPacketSelectionInfo info;
    EXPECT_FALSE(AnalyseSelectionForPacket(info, &browser, host));
    EXPECT_EQ(info.TransactionText, S(text));
  }
}

TEST(AnalyseSelectionForPacket, NothingHappensWithoutASelection) {
  Orders orders;
  svctest::BrowserDouble browser("Orders");
  // A current row without a selection is not taken as a selected one.
  browser.Current = orders.Add("A", "SBER", "B", "O");
  FakeHost host;
  TPacketSelectionInfo info;
  EXPECT_FALSE(AnalyseSelectionForPacket(info, &browser, host));
  EXPECT_TRUE(host.Shown.isEmpty());
  EXPECT_FALSE(AnalyseSelectionForPacket(info, nullptr, host));
}

TEST(AnalyseSelectionForPacket, TheKeyAndDirectionColumnsAreTheFirstTheTableHas) {
  struct KeyCase {
    const char* Key;
    const char* Direction;
  };
  for (const KeyCase& c : {KeyCase{"DEALNO", "LONGSHORT"}, KeyCase{"QUOTENO", "BUYSELL"}, KeyCase{"TRADENO", "BUYSELL"}}) {
    SCOPED_TRACE(c.Key);
    Orders orders(c.Key, c.Direction);
    svctest::BrowserDouble browser("Deals");
    // Apart from the key, the two rows differ in side alone, so SameSecurity can turn false only
    // through the direction column.
    browser.Selection.Append(orders.Add("A", "SBER", "B", "O"));
    browser.Selection.Append(orders.Add("A", "SBER", "S", "O"));
    FakeHost host;
    TPacketSelectionInfo info;
    ASSERT_TRUE(AnalyseSelectionForPacket(info, &browser, host));
    EXPECT_EQ(info.KeyColumn, S(c.Key));
    // The direction column of either kind tells the sides apart.
    EXPECT_FALSE(info.SameSecurity);
  }
}

// The store's name is put in front when the table's store is not the one passed in: DEALS of the
// other store gives AuxIdTest:DEALS, while ORDERS of the main one stays bare.
TEST(TableIdText, ATableOutsideTheMainStoreIsNamedWithItsStore) {
  table::VyxPtr<table::TVyxStore> main{new table::TVyxStore(S("MainIdTest"))};
  table::VyxPtr<table::TVyxStore> other{new table::TVyxStore(S("AuxIdTest"))};
  table::TVyxTable* own = main->Tables()->Add(S("ORDERS"));
  table::TVyxTable* foreign = other->Tables()->Add(S("DEALS"));
  EXPECT_EQ(TableIdText(own, main.get()), S("ORDERS"));
  EXPECT_EQ(TableIdText(foreign, main.get()), S("AuxIdTest:DEALS"));
}

}  // namespace selection_packets_test
}  // namespace shell
