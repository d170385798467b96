// The filters the edition's easy-to-mistype table windows receive: each
// entry's parameters resolved as the main window resolves them for a window
// it opens (the current row of the window the entry is invoked from, then the
// session's values), and the rows of a small table those parameters let
// through: the unsettled trades and trades to confirm, the received and sent
// negotiated deals (the sent ones by either of two firm columns), the
// clearing system's trades, the face value and accrued interest of the
// security in focus and the REPO quote book of the board in focus.
#include "edition/edition_actions.h"
#include "edition_test_text.h"

#include <QObject>
#include <QStringList>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>

#include "controls/actions/context_action.h"
#include "foundation/application/action_lists.h"
#include "forms/forms_test_helpers.h"
#include "foundation/tables/param_refs.h"
#include "shell/main_actions.h"
#include "shell/main_window.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view_filter.h"

namespace edition {
namespace edition_tables_filter_test {

using test::S;

const char* const kOwnFirm = "MC0001000000";
const char* const kOtherFirm = "MC0002000000";
const char* const kThirdFirm = "MC0003000000";

rtl::Variant V(const char* Text) { return Text ? rtl::Variant(S(Text)) : rtl::Variant::Null(); }

class TableWindowFilters : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    shell::AddMainActions(&fOwner, fList);
    QList<shell::TCatalogueItemRef> moduleItems;
    shell::LoadActionCatalogues(EditionCatalogues(), &fOwner, fList, moduleItems);
    fSession.Put(S("FIRMID"), V(kOwnFirm));
    fSession.Put(S("USERID"), V("SIMTRADER01"));
    fSession.Put(S("MARKETID"), V("EQ"));
  }

  table::TVyxTable* AddTable(const char* Name, std::initializer_list<std::pair<const char*, table::TVyxDataType>> Columns) {
    table::TVyxTable* result = fStore.Tables()->Add(S(Name));
    for (const auto& [name, type] : Columns) {
      table::TVyxColumn* column = result->Columns()->Add(S(name), type);
      if (type == table::dtChar) column->SetLength(1);
      if (type == table::dtAnsiString) column->SetLength(12);
    }
    return result;
  }

  // The parameters of a window the entry opens from a window whose current
  // row is Row (none: from the menu), as the main window completes them.
  std::unique_ptr<table::TVyxParams> WindowParams(const char* Entry, table::TVyxRecord* Row = nullptr) {
    auto* action = qobject_cast<controls::TVyxContextAction*>(shell::FindMainAction(fList, S(Entry)));
    EXPECT_NE(action, nullptr) << Entry;
    auto params = std::make_unique<table::TVyxParams>();
    if (!action) return params;
    params->Assign(action->Params());
    if (Row) foundation::LoadParamsFromRecord(params.get(), Row, false);
    shell::ResolveParamDefaultsFrom(params.get(), shell::TParamDefaultSources{&fSession, nullptr, false, {}});
    return params;
  }

  // The key column's values of the rows a window filter made of Params lets through.
  static QStringList Shown(table::TVyxTable* Table, const table::TVyxParams& Params, const char* Key) {
    table::TParamsFilter filter(Table);
    filter.Setup(&Params);
    QStringList shown;
    for (int i = 0; i < Table->Records()->Count(); ++i)
      if (filter.Match(Table->Records()->GetRecord(i))) shown << table::AsString(Table->Records()->GetRecord(i), S(Key));
    return shown;
  }

  QObject fOwner;
  foundation::TActionList fList;
  table::TVyxParams fSession;
  table::TVyxStore fStore{S("EditionTablesTest")};
};

TEST_F(TableWindowFilters, UnsettledTradesLeaveOutMarginCallsAndExcludedKindsByExactLetter) {
  table::TVyxTable* trades = AddTable("USTRADES", {{"TRADENO", table::dtInt64},
                                                   {"TYPE", table::dtChar},
                                                   {"CONFIRMED", table::dtChar},
                                                   {"FIRMUSE", table::dtChar}});
  const struct {
    int No;
    const char* Type;
    const char* Confirmed;
    const char* FirmUse;
  } rows[] = {{1, "T", "Y", "C"}, {2, "D", "Y", "C"}, {3, "C", "Y", "C"}, {4, "c", "Y", "C"},
              {5, "r", "Y", "C"}, {6, "T", "N", "C"}, {7, "c", "N", "C"}, {8, "T", "Y", "U"}};
  for (const auto& r : rows) trades->Insert({rtl::Variant(int64_t(r.No)), V(r.Type), V(r.Confirmed), V(r.FirmUse)});

  const struct {
    const char* window;
    QStringList shown;
  } cases[] = {{"USTrades", {"1", "5", "8"}}, {"NonConfirmedTrades", {"6"}}, {"MarginCalls", {"2"}}};
  for (const auto& c : cases) {
    const std::unique_ptr<table::TVyxParams> params = WindowParams(c.window);
    EXPECT_EQ(Shown(trades, *params, "TRADENO"), c.shown) << c.window;
  }

  // The firm-use criterion comes hidden and switched off, ready for the
  // user's filter; switched on it leaves out the rows of firm use "U".
  const std::unique_ptr<table::TVyxParams> params = WindowParams("USTrades");
  table::TVyxParam* firmUse = params->Find(S("FIRMUSE"));
  ASSERT_NE(firmUse, nullptr);
  EXPECT_FALSE(firmUse->Enabled());
  EXPECT_FALSE(firmUse->Visible());
  EXPECT_EQ(firmUse->Relation(), table::prNE);
  EXPECT_TRUE(firmUse->Options().Contains(table::poCriteria));
  firmUse->SetEnabled(true);
  EXPECT_EQ(Shown(trades, *params, "TRADENO"), QStringList({"1", "5"}));
}

TEST_F(TableWindowFilters, NegotiatedDealsSplitIntoReceivedAndSentByTheSessionsFirm) {
  table::TVyxTable* deals = AddTable("NEGDEALS", {{"DEALNO", table::dtInt64},
                                                  {"FROMFIRMID", table::dtAnsiString},
                                                  {"FIRMID", table::dtAnsiString},
                                                  {"CPFIRMID", table::dtAnsiString},
                                                  {"STATUS", table::dtChar},
                                                  {"SYS_VISIBLE", table::dtBoolean},
                                                  {"FIRMUSE", table::dtChar}});
  const struct {
    int No;
    const char* From;
    const char* Firm;
    const char* Counterparty;
    const char* Status;
    bool Visible;
  } rows[] = {
      {1, nullptr, kOtherFirm, kOwnFirm, "O", true},     // received, active
      {2, nullptr, kOtherFirm, kOwnFirm, "T", true},     // received, matched in part
      {3, nullptr, kOtherFirm, kOwnFirm, "M", true},     // received, matched
      {4, nullptr, kOwnFirm, kOtherFirm, "O", true},     // sent by the firm
      {5, nullptr, kOtherFirm, kOwnFirm, "O", false},    // received, hidden by the trading system
      {6, kOwnFirm, kOtherFirm, kThirdFirm, "O", true},  // sent by the firm for another firm
      {7, kOtherFirm, kOtherFirm, kThirdFirm, "O", true},
  };
  for (const auto& r : rows)
    deals->Insert({rtl::Variant(int64_t(r.No)), V(r.From), V(r.Firm), V(r.Counterparty), V(r.Status),
                   rtl::Variant(r.Visible), V("C")});

  const struct {
    const char* window;
    QStringList shown;
  } cases[] = {{"ReceivedNegdeals", {"1", "2"}}, {"SentNegdeals", {"4", "6"}}};
  for (const auto& c : cases) {
    const std::unique_ptr<table::TVyxParams> params = WindowParams(c.window);
    EXPECT_EQ(Shown(deals, *params, "DEALNO"), c.shown) << c.window;
  }
  // One parameter over the two firm columns, not two that must both hold.
  const std::unique_ptr<table::TVyxParams> sent = WindowParams("SentNegdeals");
  const table::TVyxParam* firms = sent->Find(S("FROMFIRMID;FIRMID"));
  ASSERT_NE(firms, nullptr);
  EXPECT_EQ(firms->Value().ToString(), S(kOwnFirm));
  EXPECT_EQ(sent->Find(S("FIRMID")), nullptr);
}

TEST_F(TableWindowFilters, ClearingTradesShowOnlyNegativeNumbersAndAskForClearingTrades) {
  table::TVyxTable* trades = AddTable("RISK_TRADES", {{"TRADENO", table::dtInt64}, {"FIRMID", table::dtAnsiString}});
  for (int no : {-3, 0, 5}) trades->Insert({rtl::Variant(int64_t(no)), V(kOwnFirm)});
  const std::unique_ptr<table::TVyxParams> params = WindowParams("RiskTrades");
  EXPECT_EQ(Shown(trades, *params, "TRADENO"), QStringList({"-3"}));
  // The clearing-only switch is no column: it goes with the table's load.
  const table::TVyxParam* only = params->Find(S("CLEARINGTRADESONLY"));
  ASSERT_NE(only, nullptr);
  EXPECT_EQ(only->Value().ToString(), S("Y"));
  EXPECT_FALSE(only->Visible());
}

TEST_F(TableWindowFilters, AccruedInterestTakesTheSecurityInFocusAndItsFixedInputs) {
  table::TVyxTable* securities = AddTable("SECURITIES", {{"SECBOARD", table::dtAnsiString}, {"SECCODE", table::dtAnsiString}});
  table::TVyxRecord* bond = securities->Insert({V("SMBD"), V("SIMB01")});
  struct Expect {
    const char* name;
    const char* value;
    bool visible;
  };
  const struct {
    const char* from;
    table::TVyxRecord* row;
    std::vector<Expect> params;
  } cases[] = {
      {"a securities window", bond,
       {{"SECCODE", "SIMB01", true}, {"SECBOARD", "SMBD", false}, {"DECIMALS", "6", false}, {"CURRCODE", "SUR", true}}},
      // Opened from the menu the security is not known: only the fixed inputs stay.
      {"the menu", nullptr, {{"DECIMALS", "6", false}, {"CURRCODE", "SUR", true}}},
  };
  for (const auto& c : cases) {
    const std::unique_ptr<table::TVyxParams> params = WindowParams("SecAccInt", c.row);
    ASSERT_EQ(params->Count(), int(c.params.size())) << c.from;
    for (int i = 0; i < params->Count(); ++i) {
      const table::TVyxParam* p = params->GetItem(i);
      EXPECT_EQ(p->Name(), S(c.params[i].name)) << c.from;
      EXPECT_EQ(p->Value().ToString(), S(c.params[i].value)) << c.from << " " << c.params[i].name;
      EXPECT_EQ(p->Visible(), c.params[i].visible) << c.from << " " << c.params[i].name;
    }
  }
}

TEST_F(TableWindowFilters, RepoQuoteBookTakesTheBoardOfABoardsRowOrOfASecurityRow) {
  table::TVyxTable* boards = AddTable("BOARDS", {{"BOARDID", table::dtAnsiString}, {"BOARDNAME", table::dtAnsiString}});
  table::TVyxTable* securities = AddTable("SECURITIES", {{"SECBOARD", table::dtAnsiString}, {"SECCODE", table::dtAnsiString}});
  table::TVyxTable* book = AddTable("REPO_QUOTEBOOK", {{"SECBOARD", table::dtAnsiString}, {"REPORATE", table::dtDouble}});
  book->Insert({V("SMRP"), rtl::Variant(7.5)});
  book->Insert({V("SMRE"), rtl::Variant(8.0)});
  const struct {
    const char* from;
    table::TVyxRecord* row;
    const char* board;
  } cases[] = {{"a boards window", boards->Insert({V("SMRP"), V("REPO")}), "SMRP"},
               {"a securities window", securities->Insert({V("SMRE"), V("SIMR01")}), "SMRE"}};
  for (const auto& c : cases) {
    const std::unique_ptr<table::TVyxParams> params = WindowParams("RepoQuotebook", c.row);
    const table::TVyxParam* board = params->Find(S("SECBOARD"));
    ASSERT_NE(board, nullptr) << c.from;
    EXPECT_EQ(board->Alias(), S("BOARDID"));
    EXPECT_EQ(board->Items()->Count(), 0) << "one board, not the list of references";
    EXPECT_EQ(Shown(book, *params, "SECBOARD"), QStringList({S(c.board)})) << c.from;
    // The book's steering parameters reach the window beside its filter.
    EXPECT_EQ(params->Get(S("$PRICE")).ToString(), S("REPORATE"));
    EXPECT_TRUE(params->Get(S("$BestB")).ToBoolean());
  }
}

}  // namespace edition_tables_filter_test
}  // namespace edition
