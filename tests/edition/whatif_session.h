// The positions module over the simulated market on a fixed trade date, for
// the tests of what-if orders: securities, central prices and benchmarks of
// the test's own, and what-if orders on them.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "edition/edition_main.h"
#include "edition/positions_module.h"
#include "forms/forms_test_helpers.h"
#include "foundation/application/broadcasts.h"
#include "main_window_test_kit.h"
#include "marketdata/description/security_math.h"
#include "risk/trading/order_handler.h"
#include "risk/trading/risk_tables.h"
#include "rtl/date_time.h"
#include "table/column.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "edition_test_text.h"

namespace edition::whatif_test {

using ::edition::test::S;

using Fields = std::vector<std::pair<const char*, rtl::Variant>>;

class WhatIfSession : public ::testing::Test {
public:
  static constexpr const char* kFirm = "MC0001000000";
  // A trading account whose central settlement goes to its collateral partner.
  static constexpr const char* kTrading = "SIMTA0005T01";
  static constexpr const char* kCollateral = "SIMTA0005C01";
  // A trading account without a collateral partner.
  static constexpr const char* kUnpaired = "SIMTA0005T02";

  void SetUp() override {
    EnsureFormsApplication();
    marketdata::ApplyEditionStoreSettings();
    module = std::make_unique<TmdlPositions>();
    module->CompleteCreation();
    kit.MakeWindow = [](shell::TMainWindowNeighbours Neighbours) -> std::unique_ptr<shell::TfmBaseMain> {
      return forms::CreateForm<TfmMain>(std::move(Neighbours));
    };
    kit.Start();
    // The year fractions of the expected figures count from this date.
    kit.Sim().Scenario("clock 2026-03-02T10:00:00 frozen");
    ASSERT_TRUE(kit.Logon());
    kit.Window->IvraManagerObject()->LoadTableAndRefresh(S("SETTLECODES"), nullptr, true, nullptr);
    ASSERT_TRUE(zyntest::WaitUntil([this] {
      return Table("TRDACC")->Records()->Find({S(kCollateral), S(kFirm)}) && Table("ASSETS")->Records()->Count() > 0 &&
             Table("SETTLECODES")->Records()->Find({S("N5")});
    }));
  }
  void TearDown() override {
    kit.Finish();
    module.reset();
  }

  table::TVyxTable* Table(const char* Name) { return kit.Window->IvraManagerObject()->FindVyxTable(S(Name)); }
  rtl::TDateTime Today() { return kit.Window->IvraManagerObject()->TradeSessionDate(); }

  table::TVyxRecord* AddRow(table::TVyxTable* Into, const Fields& Values) {
    table::TVyxRecord* row = Into->NewRow(true);
    for (const auto& [name, value] : Values) row->SetDataN(S(name), value);
    Into->Records()->Add(row);
    return row;
  }

  // A security of the test's own on board AMTB, priced in roubles, quoted
  // per unit; Extra fields are set after the defaults.
  table::TVyxRecord* Security(const char* Code, int Decimals, const Fields& Extra = {}) {
    Fields values{{"SECBOARD", S("AMTB")},  {"SECCODE", S(Code)}, {"QUOTEBASIS", S(" ")},
                  {"CURRENCYID", S("SUR")}, {"ASSET", S(Code)},   {"DECIMALS", Decimals},
                  {"LOTSIZE", 1},           {"FACEVALUE", 1.0}};
    values.insert(values.end(), Extra.begin(), Extra.end());
    // A security's ASSET names a row of ASSETS.
    QString asset = S(Code);
    for (const auto& [name, value] : Extra)
      if (QByteArray(name) == "ASSET") asset = value.ToString();
    if (!Table("ASSETS")->Records()->Find({asset}))
      AddRow(Table("ASSETS"), {{"ASSET", asset}, {"ASSETTYPE", S("S")}, {"DECIMALS", Decimals}, {"ISCURR", S("N")}});
    table::TVyxRecord* row = AddRow(Table("SECURITIES"), values);
    row->SetDecimals(Decimals);
    return row;
  }

  // The central price of a CCP REPO's collateral for today.
  void CentralPrice(const char* Asset, double RcRub) {
    AddRow(Table("RM_INDICATIVE"),
           {{"ASSET", S(Asset)}, {"DATE", rtl::Variant::FromDate(Today())}, {"NUM", 1}, {"RCRUB", RcRub}});
  }

  // The simulated BENCHMARKS has no OVERNIGHT column: its DESCRIPTION
  // stands in for it ("Y" or "N"), so that a test can add both kinds.
  table::TVyxTable* Benchmarks() {
    risk::TBenchmarksTable* helper = module->DomainBuilder()->Benchmarks();
    helper->cOvernight = helper->cName;
    return helper->Table();
  }
  void AddBenchmark(const char* ID, double Value, bool Overnight) {
    AddRow(Benchmarks(), {{"BENCHMARK", S(ID)},
                          {"DESCRIPTION", S(Overnight ? "Y" : "N")},
                          {"VALUE", Value},
                          {"ASSET", S("SUR")}});
  }

  // Changes cells of a row already in its table.
  void Change(table::TVyxRecord* Row, const Fields& Values) {
    Row->Edit();
    for (const auto& [name, value] : Values) Row->SetDataN(S(name), value);
    Row->Post();
  }

  // A two-leg order settling today and Term days later.
  std::unique_ptr<risk::TRMOrder> RepoOrder(table::TVyxRecord* SecRow, risk::TCommissionManager::TCcpRepoFlag Flag,
                                            int Term, int64_t Lot = 1) {
    auto order = std::make_unique<risk::TRMOrder>(false, SecRow, table::FixedFromInt64(Lot));
    order->RepoFlag = Flag;
    order->SetSettleCode(S("Y0"));
    order->SetSettleDate1(Today());
    order->SetSettleDate2(Today() + Term);
    return order;
  }

  std::unique_ptr<TmdlPositions> module;
  mwtest::MainWindowKit kit;
};

}  // namespace edition::whatif_test
