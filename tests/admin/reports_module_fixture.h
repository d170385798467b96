// The reports module over a small store of unsettled trades and reports, a
// table window the test points at, and the program double.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "forms/forms_test_helpers.h"
#include "reports_doubles.h"
#include "table/grid_bookmarks.h"
#include "table/table.h"

namespace admin {
namespace reportstest {

// Runs the module's action handlers with no real window and no trading system behind them. SetUp
// builds two in-memory tables and introduces the store, the host and the program double to the
// module through two broadcasts, so it has to finish before any row is added. A test then fills
// the tables with Trade and Report, puts a window under the host with Show and calls Run, which
// turns the focused row into the action's parameters. What the module asked, confirmed, sent or
// opened is read back from fProgram.
class ReportsFixture : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    using table::dtAnsiString;
    using table::dtChar;
    using table::dtDouble;
    using table::dtInt64;
    // Number and side together identify a trade, so 90/B and 90/S can stand in the table side by
    // side.
    fTrades = mdtest::AddTable(
        fStore.get(), "USTRADES",
        {{"TRADENO", dtInt64},          {"BUYSELL", dtChar, 1},         {"TYPE", dtChar, 1},
         {"STATUS", dtChar, 1},         {"URGENCYFLAG", dtChar, 1},     {"TRANTYPE", dtAnsiString, 3},
         {"REPORTNO", dtInt64},         {"CPREPORTNO", dtInt64},        {"EARLYSETTLEREPORTNO", dtInt64},
         {"EARLYSETTLECPREPORTNO", dtInt64}, {"EARLYSETTLESTATUS", dtChar, 1}, {"OPENREPOSTATUS", dtChar, 1},
         {"CUSTODIANCONFIRM", dtAnsiString, 1}, {"FIRMID", dtAnsiString, 12}, {"CPFIRMID", dtAnsiString, 12},
         {"SECCODE", dtAnsiString, 12}, {"BANKACCID", dtAnsiString, 12}},
        "TRADENO,BUYSELL");
    fReports = mdtest::AddTable(fStore.get(), "REPORTS",
                                {{"REPORTNO", dtInt64},
                                 {"STATUS", dtChar, 1},
                                 {"REPORTTYPE", dtChar, 1},
                                 {"REPORTKIND", dtChar, 1},
                                 {"FIRMID", dtAnsiString, 12},
                                 {"CPFIRMID", dtAnsiString, 12},
                                 {"USERID", dtAnsiString, 12},
                                 {"COMPBS", dtChar, 1},
                                 {"COMPVAL", dtDouble}},
                                "REPORTNO");
    // The store and the program double are in place before the first broadcast, because handlers
    // may reach for either.
    fHost.fStore = fStore.get();
    fModule = std::make_unique<TestReports>();
    fModule->SetReportsHost(&fProgram);
    foundation::TFormCreateBroadcast created(&fHost);
    fModule->HandleBroadcast(&created);
    // The session's handlers find the unsettled trades.
    marketdata::TInitializeDataHandlersBroadcast init(nullptr, fStore.get());
    // The module takes its unsettled-trades table from the store in this broadcast; sending it
    // again with another store replaces that table.
    fModule->HandleBroadcast(&init);
  }

  // The window of that code, focused on Row, with Marked check-marked.
  ReportsWindow& Show(const char* Code, table::TVyxRecord* Row,
                               std::initializer_list<table::TVyxRecord*> Marked = {}) {
    // Each call destroys the window of the call before, so a reference returned earlier must not
    // be kept.
    fWindow = std::make_unique<ReportsWindow>(Code);
    fWindow->Current = Row;
    for (table::TVyxRecord* row : Marked) fWindow->Marked.Append(row);
    fHost.Window = fWindow.get();
    return *fWindow;
  }

  // A context of the action as the main window builds it for the focused row.
  rtl::Ref<svctest::CodeContext> ContextOf(const char* Action, table::TVyxRecord* Row) {
    rtl::Ref<svctest::CodeContext> context(new svctest::CodeContext(S(Action)));
    if (controls::TVyxContextAction* action = fModule->ContextAction(Action))
      context->GetParams()->Assign(action->Params());
    // The row's values go in after the action's own parameters. Packet actions pass a null row and
    // get the action's parameters alone.
    if (Row) foundation::LoadParamsFromRecord(context->GetParams(), Row, false);
    return context;
  }

  // Runs the action's Execute handler on the focused row of the window.
  void Run(const char* Action, table::TVyxRecord* Row) {
    rtl::Ref<svctest::CodeContext> context = ContextOf(Action, Row);
    // Action has to name an action of the module, since the lookup is used at once. The handler is
    // called directly, without going through Execute.
    fModule->ContextAction(Action)->OnExecute(fModule->ContextAction(Action), rtl::Ref<table::IVyxContext>(context.get()));
  }

  table::TVyxRecord* Trade(int64_t TradeNo, const char* BuySell,
                           std::initializer_list<std::pair<const char*, rtl::Variant>> More = {}) {
    table::TVyxRecord* row = mdtest::AddRow(fTrades, {{"TRADENO", rtl::Variant(TradeNo)}, {"BUYSELL", rtl::Variant(S(BuySell))}});
    for (const auto& [name, value] : More) mdtest::SetValue(row, name, value);
    return row;
  }
  table::TVyxRecord* Report(int64_t ReportNo, const char* Status, const char* Type,
                            std::initializer_list<std::pair<const char*, rtl::Variant>> More = {}) {
    table::TVyxRecord* row = mdtest::AddRow(fReports, {{"REPORTNO", rtl::Variant(ReportNo)},
                                                       {"STATUS", rtl::Variant(S(Status))},
                                                       {"REPORTTYPE", rtl::Variant(S(Type))}});
    for (const auto& [name, value] : More) mdtest::SetValue(row, name, value);
    return row;
  }

  // Members are destroyed in reverse order, so the window and the module go before the doubles and
  // the store they point to.
  mdtest::Store fStore;
  table::TVyxTable* fTrades = nullptr;
  table::TVyxTable* fReports = nullptr;
  WindowHost fHost;
  ReportsHost fProgram;
  std::unique_ptr<TestReports> fModule;
  std::unique_ptr<ReportsWindow> fWindow;
};

inline rtl::Variant V(const char* Text) { return rtl::Variant(S(Text)); }
// Widens an int literal to int64_t, the type of the number columns.
inline rtl::Variant N(int64_t Number) { return rtl::Variant(Number); }

}  // namespace reportstest
}  // namespace admin
